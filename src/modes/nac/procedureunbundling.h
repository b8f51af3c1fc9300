#pragma once

#include <string_view>
#include <vector>

#include "engine/codedeletelogic.h"
#include "modes/outpatienttexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/triggers.h"

namespace hrg {

// Unbundled HRGs of an attendance's procedures: each non-blank code is looked
// up in the unbundling categories in a fixed order, and the first category
// whose triggers match gives its one unbundled HRG; the codes the match
// consumed are then blanked, so later positions do not unbundle them again.
//
// Init binds the categories' value maps (valid until the next
// ReferenceData::Load); until it has succeeded Apply does nothing.
class ProcedureUnbundling {
 public:
  // What Init binds, in order.
  static constexpr const auto& kRequirements = kUnbundlingCategoryNeeds;

  // Unbinds, then binds every category; false, and not ready, when one is
  // missing.
  bool Init(const QualifierLists& qualifiers, const CodeDeleteLogic& codeDeleteLogic,
            const ReferenceData& data);
  bool ready() const { return ready_; }

  // False when a procedure unbundled as "UZ01Z" (or when not ready); true
  // otherwise.
  bool Apply(Episode& episode) const;

 private:
  struct Category {
    std::string_view name;
    const TriggerValueMap* values = nullptr;
  };

  // Unbundles the code at `position`; false when it unbundled as "UZ01Z".
  bool UnbundleCode(Episode& episode, StringList& procedures, size_t position) const;

  bool ready_ = false;
  std::vector<Category> categories_;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
};

}  // namespace hrg
