#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/datarecord.h"
#include "records/itemnames.h"
#include "refdata/codelists.h"
#include "refdata/rules.h"

namespace hrg {

class EvaluationObserver;  // refdata/evaluationobserver.h

// Rule evaluation reads, besides a definition's own item, the gate items and
// "DGVP" (records/itemnames.h), which callers of a trigger search set first.

// Suffix of the array kept from before codes were blanked ("ProcedureOld").
inline constexpr const char* kOldItemSuffix = "Old";

// Decides one rule for one record: true when every definition holds (a rule
// without definitions holds; a null rule does not). Reads the record's items,
// the code lists and the qualifier lists; reading an item may create it empty.
// `observer`, when set, is told of every definition and rule decided.
bool EvaluateRule(const QualifierLists& qualifiers, DataRecord& record, const Rule* rule,
                  bool excludeDgvp, EvaluationObserver* observer = nullptr);

// What rule evaluation reads of a record besides each definition's own item:
// "DGVP" and the gate items. A trigger search evaluates many rules on a
// record it does not change, so it reads these once for all of them, each
// when first needed. Valid while the record is neither changed nor
// destroyed.
class RecordReads {
 public:
  explicit RecordReads(const DataRecord& record) : record_(record) {}
  const DataRecord& record() const { return record_; }
  // "DGVP", empty when absent.
  std::string_view dgvp();
  // "GateTriggerField", null when absent.
  const std::string* gateField() {
    if (!gateRead_) ReadGate();
    return gateField_;
  }
  // "GateTriggerPos" read as a strict decimal; none when it is absent or not
  // one, or when "GateTriggerField" is absent.
  std::optional<int32_t> gatePosition() {
    if (!gateRead_) ReadGate();
    return gatePosition_;
  }

 private:
  void ReadGate();

  const DataRecord& record_;
  bool dgvpRead_ = false;
  std::string_view dgvp_;
  bool gateRead_ = false;
  const std::string* gateField_ = nullptr;
  std::optional<int32_t> gatePosition_;
};

// EvaluateRule with the reads of a search.
bool EvaluateRule(const QualifierLists& qualifiers, RecordReads& reads, const Rule* rule,
                  bool excludeDgvp, EvaluationObserver* observer = nullptr);

// What a rule needs of any record before it can hold, for searches that rule
// out many rules in one pass over a record's codes (TriggerPrefilter).
struct ListedCodeNeed {
  enum class Kind {
    Unknown,     // nothing known: the rule must be evaluated
    Never,       // the rule holds for no record
    ListedCode,  // the rule holds only when an item has a code of a list
  };
  Kind kind = Kind::Unknown;
  // ListedCode: the definition whose list must hold one of the codes of its
  // dataItem, read as an array item (`array`) or as a single text; with
  // `alsoOld` a code of the array dataItem + "Old" counts too.
  const RuleDefinition* definition = nullptr;
  bool array = false;
  bool alsoOld = false;
};

// What `rule` needs: whichever of its definitions fails, the rule fails, so
// any one of them may speak for it. Never when one of them never holds;
// otherwise the need of its first definition on an array item, else of its
// first on a single text (a search passes over array rules for the most:
// each costs a scan of the array), else Unknown. Derived from the same tests
// EvaluateRule makes, whatever the record.
ListedCodeNeed NeedOfRule(const Rule* rule);

}  // namespace hrg
