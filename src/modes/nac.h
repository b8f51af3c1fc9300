/*
 * Declares a mode that implements the plug-in interface directly, without the shared mode base,
 * and so owns its four field lists. Init does not fill them, so they stay empty, and the getters
 * hand out references that are valid only while the object lives.
 */
#pragma once

#include "plugin/imodeprocessor.h"

namespace hrg {

class NACProcessor : public IModeProcessor {
 public:
  const char* GetName() const override { return "NAC"; }
  const char* GetDescription() const override { return "Non-Admitted Consultations (NAC)"; }
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  const FieldList& GetOutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& GetOutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& GetInputSpellFields() const override { return inputSpellFields_; }
  const FieldList& GetInputEpisodeFields() const override { return inputEpisodeFields_; }
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

}  // namespace hrg
