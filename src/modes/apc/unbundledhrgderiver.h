#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/codedeletelogic.h"
#include "engine/unbundleddaycount.h"
#include "modes/apc/apctexts.h"
#include "modes/outpatienttexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// One unbundling category: a setting of the trigger table and the value map
// of the kind it is searched under.
struct UnbundlingCategory {
  std::string_view name;
  const TriggerValueMap* triggers = nullptr;
};

// The "UnbundledHRG" items driven by the procedure codes and the treatment
// specialty. A procedure that yields an unbundled HRG is consumed: the code
// delete logic blanks it and the codes its rules used. The specialty
// category ("UNPCC") is optional in the reference data. Apply returns false
// when an unbundled "UZ01Z" was found or the component is unbound. Holds
// pointers into the reference data and to the mode's qualifier lists and
// code delete logic.
class UnbundledHrgDeriver {
  // The procedure categories searched before the specialty category, and
  // those searched after it.
  static constexpr auto kFirstGroupNeeds = SliceRequirements<0, 5>(kUnbundlingCategoryNeeds);
  static constexpr auto kSecondGroupNeeds = SliceRequirements<5, 4>(kUnbundlingCategoryNeeds);

 public:
  // The specialty category is off when its setting is absent altogether.
  static constexpr Requirement kSpecialtyNeed =
      WhenSettingExists(NeedTriggerKind(apc::kSettingUnpcc, apc::kKindTretspef),
                        "no specialty-driven unbundled HRG is derived");
  // What Init binds, in order.
  static constexpr auto kRequirements =
      JoinRequirements(kFirstGroupNeeds, std::array{kSpecialtyNeed}, kSecondGroupNeeds);

  // Unbinds, then binds every category; false when one is missing (Apply
  // then derives nothing).
  bool Init(const CodeDeleteLogic& codeDeleteLogic, const QualifierLists& qualifiers,
            const ReferenceData& data);
  bool Apply(DataRecord& record) const;
  // The index lines of the set of every category's codes, which Apply
  // searches with every procedure (empty while unbound).
  IndexLines categoryCodeLines() const { return categoryCodes_.indexLines(); }

 private:
  using FirstGroup = std::array<UnbundlingCategory, 5>;
  using SecondGroup = std::array<UnbundlingCategory, 4>;

  template <typename Group>
  bool SearchGroup(const Group& group, DataRecord& record, const std::string& code,
                   const UnbundlingCategory*& category, TriggerMatch& match) const;
  bool SearchCategory(const UnbundlingCategory& category, DataRecord& record,
                      std::string_view value, TriggerMatch& match) const;
  // The specialty category; false when it yields "UZ01Z".
  bool SearchSpecialty(DataRecord& record) const;
  // Fills categoryCodes_ from the bound categories.
  void CollectCategoryCodes();
  // Whether `code` is a value of any procedure category (else no search can find it).
  bool InSomeCategory(std::string_view code) const;
  // Appends the HRG of a procedure match and consumes the codes behind it.
  void TakeProcedureMatch(DataRecord& record, StringList& procedures, size_t position,
                          const std::string& code, const UnbundlingCategory& category,
                          const TriggerMatch& match) const;

  bool ready_ = false;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
  FirstGroup firstGroup_{};
  UnbundlingCategory specialty_{};
  SecondGroup secondGroup_{};
  // Every value of the nine procedure categories.
  TextSet categoryCodes_;
};

}  // namespace hrg
