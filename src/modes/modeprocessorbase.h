#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/imodeprocessor.h"
#include "records/episodevalidator.h"
#include "refdata/requirement.h"

namespace hrg {

class Episode;
class Spell;

// The four item lists of a mode: the spell and episode items it reads, and
// those it writes to the response.
struct ModeFieldLists {
  FieldList inputSpell{};
  FieldList inputEpisode{};
  FieldList outputSpell{};
  FieldList outputEpisode{};
};

// What every mode shares: it keeps the mode's own item lists and answers the
// four list operations from them; it states what the mode's Init needs of the
// reference data and why the last Init failed.
//
// A mode fills its lists in an Init that succeeds; the references handed out
// stay valid for the object's lifetime, and a later SetFieldLists changes
// what they refer to, not where. Every Init starts with CheckRequirements,
// so that it fails on exactly the entries requirements() declares, then
// builds its bindings afresh: nothing of the tables of an earlier load stays
// bound, whether it succeeds or not.
class ModeProcessorBase : public IModeProcessor {
 public:
  const FieldList& GetOutputSpellFields() const override { return fields_.outputSpell; }
  const FieldList& GetOutputEpisodeFields() const override { return fields_.outputEpisode; }
  const FieldList& GetInputSpellFields() const override { return fields_.inputSpell; }
  const FieldList& GetInputEpisodeFields() const override { return fields_.inputEpisode; }

  // What Init looks up in the reference data, in the order it binds them,
  // each entry once: the one declaration that Init checks and `hrg check`
  // prints.
  virtual std::span<const Requirement> requirements() const = 0;

  // Why the last Init failed, as "<mode>: <entry> missing from <file>", e.g.
  // "APC: trigger kind Core1/ICD missing from TriggerAndRulesToHrg.csv.enc";
  // empty when it succeeded or never ran.
  const std::string& initFailure() const { return initFailure_; }

 protected:
  // Replaces every list, so a repeated Init lists each name once.
  void SetFieldLists(ModeFieldLists fields) { fields_ = std::move(fields); }

  // The first step of every Init. False, with initFailure naming the first
  // requirement that `data` lacks and Init cannot do without; true (and
  // initFailure empty) when Init may bind.
  bool CheckRequirements(const ReferenceData& data);

  // For a binding that failed although CheckRequirements passed, which means
  // that requirements() lacks an entry Init looks up. Returns false.
  bool FailUndeclared();

  // The frame of an Init whose bindings are one struct: drops the bindings of
  // an earlier load, checks requirements(), then builds Bindings(data,
  // args...) and keeps it only when its Bind(data) succeeds.
  template <typename Bindings, typename... Args>
  bool Rebind(std::unique_ptr<const Bindings>& bindings, const ReferenceData& data,
              const Args&... args) {
    bindings.reset();
    if (!CheckRequirements(data)) return false;
    auto fresh = std::make_unique<Bindings>(data, args...);
    if (!fresh->Bind(data)) return FailUndeclared();
    bindings = std::move(fresh);
    return true;
  }

 private:
  ModeFieldLists fields_;
  std::string initFailure_;
};

// The validation lists of a mode's rule table, one requirement per rule that
// names a list; `Count` is CountListed(rules).
constexpr size_t CountListed(std::span<const ValidationRuleSpec> rules) {
  size_t count = 0;
  for (const ValidationRuleSpec& rule : rules) count += rule.list.empty() ? 0 : 1;
  return count;
}
template <size_t Count>
constexpr std::array<Requirement, Count> ValidationNeeds(
    std::span<const ValidationRuleSpec> rules) {
  std::array<Requirement, Count> needs{};
  size_t at = 0;
  for (const ValidationRuleSpec& rule : rules) {
    if (!rule.list.empty()) needs[at++] = NeedValidationList(rule.list, rule.name);
  }
  return needs;
}

// The names as an owned list, in their order.
inline FieldList ToFieldList(std::initializer_list<std::string_view> names) {
  return FieldList(names.begin(), names.end());
}
template <typename Names>
FieldList ToFieldList(const Names& names) {
  return FieldList(std::begin(names), std::end(names));
}

// What a mode does when asked to group before an Init has succeeded: the
// spell fails and carries the free-text error `message` against the plug-in
// field. Returns false, the result Process gives then, so that the request
// reports an internal failure instead of an ungrouped spell.
bool FailNotInitialised(Spell& spell, std::string_view message);

// Settles an episode after grouping: one without errors succeeds, one with
// errors gets the ungrouped "HRG" "UZ01Z". Returns whether it succeeded.
bool SettleEpisode(Episode& episode);

}  // namespace hrg
