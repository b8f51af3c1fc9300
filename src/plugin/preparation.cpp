#include "plugin/preparation.h"

namespace hrg {

bool LoadFreshTables(ReferenceData& current, ReferenceData& spare, const std::string& directory,
                     std::string* problems) {
  ReferenceData empty;
  spare.swap(empty);
  spare.tableKey = current.tableKey;
  if (!spare.Load(directory, problems)) return false;
  current.swap(spare);
  return true;
}

void RegisterModes(ModeRegistry& registry, std::span<IModeProcessor* const> modes) {
  for (IModeProcessor* mode : modes) registry.emplace(std::string(mode->GetName()), mode);
}

bool InitialiseModes(const ModeRegistry& registry, const ReferenceData& data) {
  bool result = true;
  // Init stands left of &&, so it runs even when result is already false.
  for (const auto& [name, mode] : registry) result = mode->Init(data) && result;
  return result;
}

bool SetUpModes(ModeRegistry& registry, std::span<IModeProcessor* const> modes,
                ReferenceData& current, ReferenceData& previous) {
  const bool firstPreparation = registry.empty();
  try {
    RegisterModes(registry, modes);
    return InitialiseModes(registry, current);
  } catch (...) {
    current.swap(previous);
    if (firstPreparation) {
      registry.clear();
      throw;
    }
    try {
      InitialiseModes(registry, current);
    } catch (...) {
      registry.clear();
    }
    throw;
  }
}

}  // namespace hrg
