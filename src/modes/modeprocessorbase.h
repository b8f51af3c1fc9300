#pragma once

#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#include "plugin/imodeprocessor.h"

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
// four list operations from them. A mode fills them in its Init; the
// references handed out stay valid for the object's lifetime, and a later
// SetFieldLists changes what they refer to, not where.
class ModeProcessorBase : public IModeProcessor {
 public:
  const FieldList& GetOutputSpellFields() const override { return fields_.outputSpell; }
  const FieldList& GetOutputEpisodeFields() const override { return fields_.outputEpisode; }
  const FieldList& GetInputSpellFields() const override { return fields_.inputSpell; }
  const FieldList& GetInputEpisodeFields() const override { return fields_.inputEpisode; }

 protected:
  // Replaces every list, so a repeated Init lists each name once.
  void SetFieldLists(ModeFieldLists fields) { fields_ = std::move(fields); }

 private:
  ModeFieldLists fields_;
};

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
