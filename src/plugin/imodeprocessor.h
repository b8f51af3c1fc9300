#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hrg {

class Spell;
class ReferenceData;

using FieldList = std::vector<std::string>;

// Field of the errors that concern the grouping itself rather than an item:
// an unknown mode, a failed mode, or a mode asked to group before it was
// bound to reference data.
inline constexpr std::string_view kPluginErrorField = "PLUGIN";

// One grouping mode (care setting). The Processor holds one object of each
// mode, registers it by GetName at preparation, calls Init at every
// preparation and Process for each request naming it. The four list
// operations return references to members that stay valid for the object's
// lifetime; Process may run on many threads at once and must keep every
// per-request value in the Spell or on its own stack.
class IModeProcessor {
 public:
  virtual ~IModeProcessor() = default;
  virtual const char* GetName() const = 0;
  virtual const char* GetDescription() const = 0;
  virtual bool Init(const ReferenceData& data) = 0;
  virtual bool Process(Spell& spell) const = 0;
  virtual const FieldList& GetOutputSpellFields() const = 0;
  virtual const FieldList& GetOutputEpisodeFields() const = 0;
  virtual const FieldList& GetInputSpellFields() const = 0;
  virtual const FieldList& GetInputEpisodeFields() const = 0;
  virtual int GetMaxEpisodes() const = 0;
  virtual bool GetHideSpellOutput() const = 0;
};

// Modes by name, ordered byte-wise; the pointers refer to the Processor's own
// members and own nothing.
using ModeRegistry = std::map<std::string, IModeProcessor*>;

}  // namespace hrg
