#pragma once

#include <cstddef>

#include "refdata/rules.h"
#include "refdata/triggers.h"

namespace hrg {

// Told, while a trigger search or a rule evaluation runs, what was tried and
// with what outcome, so that a caller can explain afterwards why a record
// grouped as it did. Every callback does nothing by default; an observer
// overrides those it needs. Callbacks run on the evaluating thread, in
// evaluation order; the references they receive point into the reference data
// and stay valid until the next ReferenceData::Load. An observer belongs to
// one request and must not be shared between threads without its own locking.
class EvaluationObserver {
 public:
  virtual ~EvaluationObserver() = default;

  // A trigger search starts over `groups` (the groups of one trigger value).
  virtual void OnTriggerSearch(const TriggerGroupList& groups) { (void)groups; }
  // The gate of the group at `groupIndex` was evaluated.
  virtual void OnGate(const TriggerGroup& group, size_t groupIndex, bool holds) {
    (void)group, (void)groupIndex, (void)holds;
  }
  // The rule of `entry` (in the group whose gate held) was evaluated.
  virtual void OnEntry(const TriggerGroup& group, const TriggerEntry& entry, bool holds) {
    (void)group, (void)entry, (void)holds;
  }
  // A trigger search ended; `entry` is null when nothing matched.
  virtual void OnTriggerResult(const TriggerGroup* group, const TriggerEntry* entry) {
    (void)group, (void)entry;
  }

  // One definition of `rule` was decided. Definitions after the first one
  // that fails are not evaluated and not reported.
  virtual void OnDefinition(const Rule& rule, const RuleDefinition& definition, bool holds) {
    (void)rule, (void)definition, (void)holds;
  }
  // A rule was decided; `rule` is null for a missing rule (which never holds).
  virtual void OnRule(const Rule* rule, bool holds) { (void)rule, (void)holds; }
};

}  // namespace hrg
