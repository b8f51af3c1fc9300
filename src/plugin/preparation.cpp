#include "plugin/preparation.h"

namespace hrg {

bool LoadFreshTables(ReferenceData& current, ReferenceData& spare, const std::string& directory,
                     std::string* failure) {
  ReferenceData empty;
  spare.swap(empty);
  spare.tableKey = current.tableKey;
  if (!spare.Load(directory, failure)) return false;
  current.swap(spare);
  return true;
}

void RegisterModes(ModeRegistry& registry, std::span<IModeProcessor* const> modes) {
  for (IModeProcessor* mode : modes) registry.emplace(std::string(mode->GetName()), mode);
}

bool InitialiseModes(const ModeRegistry& registry, const ReferenceData& data) {
  bool result = true;
  for (const auto& [name, mode] : registry) result = mode->Init(data) && result;
  return result;
}

}  // namespace hrg
