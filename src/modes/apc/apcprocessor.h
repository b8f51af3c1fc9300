#pragma once

#include "plugin/imodeprocessor.h"

namespace hrg {

class APCProcessor : public IModeProcessor {
 public:
  const char* GetName() const override { return "APC"; }
  const char* GetDescription() const override { return "Admitted Patient Care (APC)"; }
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  const FieldList& GetOutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& GetOutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& GetInputSpellFields() const override { return inputSpellFields_; }
  const FieldList& GetInputEpisodeFields() const override { return inputEpisodeFields_; }
  int GetMaxEpisodes() const override { return 87; }
  bool GetHideSpellOutput() const override { return false; }

 private:
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

}  // namespace hrg
