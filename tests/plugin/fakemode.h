/*
 * Gives tests a mode without grouping logic of its own. The getters read public fields, so a test
 * can change them after the mode was registered, and Process only forwards to the function given
 * at construction. Init logs and counts the call, then throws if told to, and otherwise binds to
 * the data and returns the chosen result.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "plugin/imodeprocessor.h"
#include "records/datarecord.h"

namespace hrg::testing {

// A mode whose lists and behaviour a test sets; it records its Init calls.
class FakeMode : public IModeProcessor {
 public:
  using Grouping = std::function<bool(Spell&)>;

  explicit FakeMode(
      std::string name, Grouping grouping = [](Spell&) { return true; })
      : name_(std::move(name)), description_(name_ + " description"), grouping_(grouping) {}

  const char* GetName() const override { return name_.c_str(); }
  const char* GetDescription() const override { return description_.c_str(); }
  bool Init(const ReferenceData& data) override {
    if (initLog) initLog->push_back(name_);
    ++initCount;
    // The call is already logged and counted here, so throwing calls use up numbers too: {4, 5}
    // fails two calls in a row.
    if (std::find(throwingInits.begin(), throwingInits.end(), initCount) != throwingInits.end()) {
      throw std::bad_alloc();
    }
    // A false initResult still binds; only a throw leaves the earlier pointer.
    boundTo = &data;
    return initResult;
  }
  bool Process(Spell& spell) const override { return grouping_(spell); }
  const FieldList& GetOutputSpellFields() const override { return outputSpellFields; }
  const FieldList& GetOutputEpisodeFields() const override { return outputEpisodeFields; }
  const FieldList& GetInputSpellFields() const override { return inputSpellFields; }
  const FieldList& GetInputEpisodeFields() const override { return inputEpisodeFields; }
  int GetMaxEpisodes() const override { return maxEpisodes; }
  bool GetHideSpellOutput() const override { return hideSpellOutput; }

  FieldList outputSpellFields;
  FieldList outputEpisodeFields;
  FieldList inputSpellFields;
  FieldList inputEpisodeFields;
  int maxEpisodes = 1;
  bool hideSpellOutput = true;
  bool initResult = true;
  int initCount = 0;
  std::vector<int> throwingInits;  // the Init calls (counted from 1) that throw std::bad_alloc
  const ReferenceData* boundTo = nullptr;  // the data of the last Init that returned
  std::vector<std::string>* initLog = nullptr;

 private:
  // Must stay before description_, whose initialiser reads it.
  std::string name_;
  std::string description_;
  Grouping grouping_;
};

}  // namespace hrg::testing
