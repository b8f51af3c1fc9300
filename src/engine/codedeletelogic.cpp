#include "engine/codedeletelogic.h"

#include <cstdint>

#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/ruleevaluation.h"

namespace hrg {
namespace {

// Sets bit `index` when the marks cover it; a caller's bit set of another
// length never leads to a write outside it.
void Mark(PositionMarks& marks, size_t index) {
  if (index < marks.size()) marks.set(index);
}

bool InList(const RuleDefinition& definition, std::string_view code) {
  return definition.list != nullptr && FindCode(*definition.list, code) != nullptr;
}

bool HasValue(const RuleDefinition& definition, std::string_view code, int64_t value) {
  if (definition.list == nullptr) return false;
  const int32_t* found = FindCode(*definition.list, code);
  return found != nullptr && *found == value;
}

// The first index after the gate, or none when the gate is not a position of
// the array (negative, or beyond it).
bool FirstAfterGate(int gatePos, const StringList& procedures, size_t& index) {
  if (gatePos < 0 || static_cast<size_t>(gatePos) >= procedures.size()) return false;
  index = static_cast<size_t>(gatePos) + 1;
  return true;
}

void BlankMarked(const PositionMarks& marks, StringList& procedures) {
  for (size_t i = marks.find_first(); i != PositionMarks::npos && i < procedures.size();
       i = marks.find_next(i)) {
    procedures[i].clear();
  }
}

}  // namespace

bool CodeDeleteLogic::Init(const ReferenceData& data) {
  *this = CodeDeleteLogic();  // nothing of an earlier Init stays bound
  const CodeList* approach = FindCodeList(data, kApproachListNeed);
  if (approach == nullptr) return false;
  const CodeList* site = FindCodeList(data, kSiteListNeed);
  if (site == nullptr) return false;
  approachList_ = approach;
  siteList_ = site;
  enabled_ = true;
  return true;
}

bool CodeDeleteLogic::IsQualifier(std::string_view code) const {
  return (approachList_ != nullptr && FindCode(*approachList_, code) != nullptr) ||
         (siteList_ != nullptr && FindCode(*siteList_, code) != nullptr);
}

namespace {

// Marks the list members of the range; with markAll, stops after the first
// member that is not a qualifier code and the qualifier codes right after it.
void MarkInList(const CodeDeleteLogic& logic, const RuleDefinition& definition,
                const StringList& procedures, PositionMarks& marks, bool markAll) {
  bool inRun = false;
  for (size_t i = 0; i < procedures.size(); ++i) {
    const int64_t position = static_cast<int64_t>(i) + 1;
    const std::string& code = procedures[i];
    if (position < definition.from) continue;
    if (inRun) {
      if (!logic.IsQualifier(code)) return;
      Mark(marks, i);
      continue;
    }
    if (position > definition.to) return;
    if (InList(definition, code)) {
      Mark(marks, i);
      inRun = markAll && !logic.IsQualifier(code);
    }
  }
}

// Marks the last chain of a main code (value 1) and the qualifier codes after
// it; a code that is neither discards what was marked so far.
void MarkNested(const CodeDeleteLogic& logic, const RuleDefinition& definition,
                const StringList& procedures, PositionMarks& marks, bool markAll) {
  PositionMarks local(marks.size());
  int64_t level = 1;
  for (size_t i = 0; i < procedures.size(); ++i) {
    const int64_t position = static_cast<int64_t>(i) + 1;
    const std::string& code = procedures[i];
    if (position < definition.from) continue;
    if (position > definition.to) break;
    if (level > 1) {
      if (logic.IsQualifier(code)) {
        if (markAll || HasValue(definition, code, level)) Mark(local, i);
      } else {
        local.reset();
        level = 1;
      }
    }
    if (level == 1 && HasValue(definition, code, 1)) {
      Mark(local, i);
      level = 2;
    }
    if (level > definition.threshold) break;
  }
  marks |= local;
}

// Marks the first qualifier code after the gate that is in the list (any
// qualifier code with markAll), looking no further than the next other code.
void MarkRelative(const CodeDeleteLogic& logic, const RuleDefinition& definition, int gatePos,
                  const StringList& procedures, PositionMarks& marks, bool markAll) {
  size_t i = 0;
  if (!FirstAfterGate(gatePos, procedures, i)) return;
  for (; i < procedures.size(); ++i) {
    const std::string& code = procedures[i];
    if (!logic.IsQualifier(code)) return;
    if (markAll || InList(definition, code)) {
      Mark(marks, i);
      return;
    }
  }
}

void MarkNext(const RuleDefinition& definition, int gatePos, const StringList& procedures,
              PositionMarks& marks, bool markAll) {
  size_t next = 0;
  if (!FirstAfterGate(gatePos, procedures, next) || next >= procedures.size()) return;
  if (markAll || InList(definition, procedures[next])) Mark(marks, next);
}

}  // namespace

void CodeDeleteLogic::MarkRuleCodes(int gatePos, const Rule* rule, const StringList& procedures,
                                    PositionMarks& marks, bool markAll) const {
  if (!enabled_ || rule == nullptr) return;
  for (const RuleDefinition& definition : rule->definitions) {
    if (definition.dataItem != kItemProcedure) continue;
    switch (definition.type) {
      case RuleType::DataItemInList:
        MarkInList(*this, definition, procedures, marks, markAll);
        break;
      case RuleType::NestedDataItemInList:
        MarkNested(*this, definition, procedures, marks, markAll);
        break;
      case RuleType::RelDataItemInList:
        MarkRelative(*this, definition, gatePos, procedures, marks, markAll);
        break;
      case RuleType::NextDataItemInList:
        MarkNext(definition, gatePos, procedures, marks, markAll);
        break;
      case RuleType::AllDataItemInList:  // may hold through the "Old" array: claims nothing
      case RuleType::True:
      case RuleType::SumListValues:
      case RuleType::SumDistinctValues:
      case RuleType::DGVPInList:
      case RuleType::NestedDGVPInList:
        // These tests name no particular codes (a sum or a plain truth), or
        // have no defined meaning, so they claim no position: blanking codes
        // on a guess would lose data.
        break;
    }
  }
}

void CodeDeleteLogic::DeleteTriggerCodes(int gatePos, const TriggerMatch& match,
                                         StringList& procedures) const {
  if (!enabled_) return;
  PositionMarks marks(procedures.size());
  if (match.group != nullptr) MarkRuleCodes(gatePos, match.group->gate, procedures, marks, true);
  if (match.entry != nullptr) MarkRuleCodes(gatePos, match.entry->rule, procedures, marks, true);
  // The trigger itself and the qualifier codes that follow it; empty elements
  // do not end the run.
  if (gatePos >= 0 && static_cast<size_t>(gatePos) < procedures.size()) {
    const size_t gate = static_cast<size_t>(gatePos);
    Mark(marks, gate);
    for (size_t i = gate + 1; i < procedures.size(); ++i) {
      const std::string& code = procedures[i];
      if (code.empty()) continue;
      if (!IsQualifier(code)) break;
      Mark(marks, i);
    }
  }
  BlankMarked(marks, procedures);
}

bool CombinationLogic::Init(const CodeDeleteLogic& codeDeleteLogic,
                            const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = CombinationLogic();  // nothing of an earlier Init stays bound
  const CodeList* approach = FindCodeList(data, kApproachListNeed);
  const CodeList* site = FindCodeList(data, kSiteListNeed);
  if (approach == nullptr || site == nullptr) return false;
  approachList_ = approach;
  siteList_ = site;
  enabled_ = true;
  qualifierLists_ = &qualifiers;
  combinations_ = &data.combinations;
  codeDeleteLogic_ = &codeDeleteLogic;
  return true;
}

bool CombinationLogic::ApplyCombinations(DataRecord& record) const {
  if (!enabled_) return false;
  StringList& procedures = record.arrayItem(kItemProcedure);
  record.item(kItemGateTriggerField) = kItemProcedure;
  for (size_t index = 0; index < procedures.size(); ++index) {
    const CombinationEntryList* entries = FindTextPtr(*combinations_, procedures[index]);
    if (entries == nullptr) continue;
    record.item(kItemGateTriggerPos) = ToDecimal(static_cast<int64_t>(index));
    for (const CombinationEntry& entry : *entries) {
      if (!EvaluateRule(*qualifierLists_, record, entry.rule, false)) continue;
      PositionMarks marks(procedures.size());
      codeDeleteLogic_->MarkRuleCodes(static_cast<int>(index), entry.rule, procedures, marks,
                                      false);
      BlankMarked(marks, procedures);
      procedures[index] = entry.replacementCode;
      break;
    }
  }
  return true;
}

}  // namespace hrg
