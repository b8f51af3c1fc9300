#pragma once

#include <boost/dynamic_bitset.hpp>

#include "engine/findtrigger.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"
#include "refdata/rules.h"

namespace hrg {

// One bit per element of a "Procedure" array: the positions to blank.
using PositionMarks = boost::dynamic_bitset<>;

// Blanks the procedure codes that an unbundled-HRG match consumed. Codes are
// set to the empty string, never removed, so every index stays valid.
class CodeDeleteLogic {
 public:
  // What Init binds, in order.
  static constexpr const auto& kRequirements = kQualifierListNeeds;

  // Unbinds, then binds "Approach" and "Site"; false, and disabled, when
  // either is missing.
  bool Init(const ReferenceData& data);

  // Blanks the trigger at gatePos, the qualifier codes after it and the codes
  // that the match's gate and entry rules used. A gatePos outside the array
  // names no trigger.
  void DeleteTriggerCodes(int gatePos, const TriggerMatch& match, StringList& procedures) const;
  // Sets the bits of the codes that the rule's "Procedure" definitions used;
  // never a bit beyond marks.size(). Sums, truths and the DGVP types claim no
  // codes and mark nothing.
  void MarkRuleCodes(int gatePos, const Rule* rule, const StringList& procedures,
                     PositionMarks& marks, bool markAll) const;

  bool enabled() const { return enabled_; }
  bool IsQualifier(std::string_view code) const;

 private:
  bool enabled_ = false;
  const CodeList* siteList_ = nullptr;
  const CodeList* approachList_ = nullptr;
};

// Replaces procedure codes by their combination codes when a rule holds, and
// blanks the codes the rule used.
class CombinationLogic {
 public:
  // What Init binds, in order (the combinations are a table of their own).
  static constexpr const auto& kRequirements = kQualifierListNeeds;

  // Unbinds, then binds the given objects (which must outlive this one), the
  // combinations and the lists "Approach" and "Site"; enabled when
  // everything was found.
  bool Init(const CodeDeleteLogic& codeDeleteLogic, const QualifierLists& qualifiers,
            const ReferenceData& data);

  // False when not enabled (the record is then untouched).
  bool ApplyCombinations(DataRecord& record) const;

  bool enabled() const { return enabled_; }

 private:
  bool enabled_ = false;
  const CodeList* siteList_ = nullptr;
  const CodeList* approachList_ = nullptr;
  const QualifierLists* qualifierLists_ = nullptr;
  const CombinationTable* combinations_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
};

}  // namespace hrg
