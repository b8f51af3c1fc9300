#pragma once

#include <span>
#include <string>

#include "plugin/imodeprocessor.h"
#include "refdata/referencedata.h"

namespace hrg {

// Why a preparation failed on an exception other than a LoadError.
inline constexpr const char* kOutOfMemoryMessage = "out of memory during preparation";
inline constexpr const char* kUnknownPreparationError = "unknown error during preparation";

// The steps of preparation, apart from the Processor that owns their objects.

// Loads the six table files of `directory` into `spare` (emptied first, with
// the key of `current`) and, only when every file was read, exchanges it with
// `current`. `spare` then holds the tables that the modes are still bound to:
// keep it until they are initialised again. On failure, or when an exception
// (a LoadError, memory exhausted) passes through, `current` is untouched, so
// the modes of an earlier preparation keep grouping with the tables they were
// bound to. `problems` as for ReferenceData::Load.
bool LoadFreshTables(ReferenceData& current, ReferenceData& spare, const std::string& directory,
                     std::string* problems = nullptr);

// Registers each mode under the name its GetName returns, in the order given.
// An existing entry is never replaced, so a repeated preparation keeps the
// entries of the first.
void RegisterModes(ModeRegistry& registry, std::span<IModeProcessor* const> modes);

// Calls Init with `data` on every registered mode in name order, also after
// an earlier mode failed; true when every Init succeeded.
bool InitialiseModes(const ModeRegistry& registry, const ReferenceData& data);

// Registers `modes` and initialises them with `current`, which LoadFreshTables
// has just filled; `previous` holds the tables they were bound to before. An
// exception on the way (memory exhausted) is passed on after the earlier
// state is put back: `previous` becomes `current` again and the modes are
// initialised with it, so they group as before; on a first preparation (the
// registry was empty) the registry is emptied again instead. Should that
// initialisation throw as well, the registry is emptied, so no request
// reaches a mode that may still point into the tables about to be freed.
bool SetUpModes(ModeRegistry& registry, std::span<IModeProcessor* const> modes,
                ReferenceData& current, ReferenceData& previous);

}  // namespace hrg
