#include <gtest/gtest.h>

#include "engine/diagnosishrgderiver.h"
#include "engine/procedurehrgderiver.h"
#include "refdata/referencedata.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

// `expected` null: the item must be absent.
void ExpectItem(const DataRecord& record, const char* name, const char* expected) {
  const std::string* value = record.findItem(name);
  // Once presence agrees, a value that was found implies a non-null `expected`, so the comparison
  // below cannot read a null string. A failed ASSERT leaves this helper only, and the calling test
  // goes on.
  ASSERT_EQ(value != nullptr, expected != nullptr) << name;
  if (value != nullptr) {
    EXPECT_EQ(*value, expected) << name;
  }
}

class HrgDeriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // P2 and P3 share rank 9 to test ties, and PN has -1, which must not be chosen. In each
    // trigger the optional last argument is the error code.
    testing::RefDataBuilder(data)
        .qualifiers({{"Y1", 0}}, {{"Z1", 0}})
        .codes("ProcHier",
               {{"P1", 5}, {"P2", 9}, {"P3", 9}, {"PN", -1}, {"PU", 7}, {"PL", 8}, {"P6", 6}})
        .codes("HasP1", {{"P1", 1}})
        .trueRule("Holds")
        .rule("OtherP1", RuleType::DataItemInList, "Procedure", 1, 99, 0, "HasP1")
        .trigger("Core1", "ICD", "A00", "Holds", "AA11A", "Holds", "UZ01")
        .trigger("Core1", "ICD", "R69", "Holds", "UZ01Z", "Holds", "UZ02")
        .trigger("Core1", "ICD", "T30", "Holds", "UZ01Z", "Holds", "UZ15")
        .trigger("Core1", "ICD", "Q00", "Holds", "UZ01Z", "Holds", "UZ02X")
        .trigger("Core1", "OPCS", "P2", "Holds", "BB22B", "Holds")
        .trigger("Core1", "OPCS", "P3", "Holds", "CC33C", "Holds")
        .trigger("Core1", "OPCS", "PU", "Holds", "UZ01Z", "Holds", "UZ05")
        .trigger("Core1", "OPCS", "PL", "Holds", "UZ01Z", "Holds", "UZ05X")
        .trigger("Core1", "OPCS", "P6", "Holds", "EE55E", "Holds", "UZ06")
        .trigger("Core1", "OPCS", "P1", "OtherP1", "DD44D", "Holds");
    ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
    // Binding comes last, after the reference data and the qualifier lists are complete.
    ASSERT_TRUE(diagnosis.Init(qualifiers, data));
    ASSERT_TRUE(procedure.Init(qualifiers, data));
  }

  ReferenceData data;
  QualifierLists qualifiers;
  DiagnosisHrgDeriver diagnosis;
  ProcedureHrgDeriver procedure;
};

TEST_F(HrgDeriverTest, DiagnosisHrgFromPrimaryDiagnosis) {
  struct Case {
    const char* name;
    StringList diagnoses;
    const char* existingDiagHrg;  // null: none in the record
    bool applied;
    const char* diagHrg;   // null: item absent afterwards
    const char* hrgError;  // null: item absent afterwards
    int messageId;         // 0: no error
  };
  // `applied` means that there was a first diagnosis to use as the gate, not that a trigger
  // matched: B99 yields no HRG and still returns true. The error follows the trigger's HRG rather
  // than the stored one, so R69 reports UZ02 even where XX99X is kept. UZ02X is stored but adds no
  // entry, because the whole code is compared and not its beginning.
  const Case cases[] = {
      {"no diagnoses", {}, nullptr, false, nullptr, nullptr, 0},
      {"not a trigger", {"B99"}, nullptr, true, nullptr, nullptr, 0},
      {"non-U hrg ignores its error code", {"A00"}, nullptr, true, "AA11A", nullptr, 0},
      {"poorly coded",
       {"R69", "A00"},
       nullptr,
       true,
       "UZ01Z",
       "UZ02",
       kMsgUz02PoorlyCodedPrimaryDiagnosis},
      {"burns", {"T30"}, nullptr, true, "UZ01Z", "UZ15", kMsgUz15BurnsUnspecified},
      {"longer error code adds no error", {"Q00"}, nullptr, true, "UZ01Z", "UZ02X", 0},
      {"existing DiagHRG kept",
       {"R69"},
       "XX99X",
       true,
       "XX99X",
       "UZ02",
       kMsgUz02PoorlyCodedPrimaryDiagnosis},
      {"only element 0 triggers", {"B99", "A00"}, nullptr, true, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    record.arrayItem("Diagnosis") = c.diagnoses;
    // Set only when the case has a value, since item() would otherwise create the entry and the
    // test for an absent item could not pass.
    if (c.existingDiagHrg) record.item("DiagHRG") = c.existingDiagHrg;
    EXPECT_EQ(diagnosis.Apply(record), c.applied);
    ExpectItem(record, "DiagHRG", c.diagHrg);
    ExpectItem(record, "HRG_ERROR", c.hrgError);
    EXPECT_EQ(record.findItem("GateTriggerField") != nullptr, c.applied);
    if (c.applied) {
      EXPECT_EQ(record.itemOrEmpty("GateTriggerField"), "Diagnosis");
      EXPECT_EQ(record.itemOrEmpty("GateTriggerPos"), "0");
    }
    if (c.messageId == 0) {
      EXPECT_TRUE(record.errors.empty());
      continue;
    }
    // ASSERT rather than EXPECT, because the next line reads element 0.
    ASSERT_EQ(record.errors.size(), 1u);
    const ErrorEntry& error = record.errors[0];
    EXPECT_EQ(error.field, "Diagnosis");
    EXPECT_EQ(error.value, c.diagnoses[0]);
    EXPECT_EQ(error.index, "0");
    EXPECT_EQ(error.messageId, c.messageId);
    EXPECT_EQ(error.section, kSectionEpisode);
  }
}

TEST_F(HrgDeriverTest, ProcedureHrgFromDominantProcedure) {
  struct Case {
    const char* name;
    StringList procedures;
    bool applied;
    const char* dgvp;  // null: item absent afterwards
    const char* gatePos;
    const char* procHrg;  // null: item absent afterwards
    int messageId;        // 0: no error
  };
  // Positions count blanks, so P2 in {"P1", "", "P2"} is at 2. For P1 the gate rule looks for P1
  // itself, with the dominant occurrence passed over once: one P1 leaves nothing to find, two
  // leave the second and give DD44D. In the first of these Apply returns false, yet DGVP and the
  // gate items remain in the record. Unlike the diagnosis step, an error code is reported here
  // even beside an HRG that does not begin with U, as P6 shows.
  const Case cases[] = {
      {"greater rank later, blank counted", {"P1", "", "P2"}, true, "P2", "2", "BB22B", 0},
      {"equal ranks: first wins", {"P3", "P2"}, true, "P3", "0", "CC33C", 0},
      {"unranked and minus one never dominant", {"PN", "X"}, false, nullptr, nullptr, nullptr, 0},
      {"no procedures", {}, false, nullptr, nullptr, nullptr, 0},
      {"invalid procedure", {"P1", "PU"}, true, "PU", "1", "UZ01Z", kMsgUz05InvalidProcedure},
      {"error code alone reports", {"P6"}, true, "P6", "0", "EE55E", kMsgUz06PoorlyCodedProcedure},
      {"longer error code adds no error", {"PL"}, true, "PL", "0", "UZ01Z", 0},
      {"dominant code excluded once from its rules", {"P1"}, false, "P1", "0", nullptr, 0},
      {"second occurrence counts", {"P1", "P1"}, true, "P1", "0", "DD44D", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    record.arrayItem("Procedure") = c.procedures;
    EXPECT_EQ(procedure.Apply(record), c.applied);
    ExpectItem(record, "DGVP", c.dgvp);
    ExpectItem(record, "GateTriggerPos", c.gatePos);
    // The gate field is written exactly when a dominant procedure was found, whether or not a
    // trigger then matched.
    ExpectItem(record, "GateTriggerField", c.dgvp ? "Procedure" : nullptr);
    ExpectItem(record, "ProcHRG", c.procHrg);
    if (c.messageId == 0) {
      EXPECT_TRUE(record.errors.empty());
      continue;
    }
    ASSERT_EQ(record.errors.size(), 1u);
    const ErrorEntry& error = record.errors[0];
    EXPECT_EQ(error.field, "Procedure");
    EXPECT_EQ(error.value, c.dgvp);
    EXPECT_EQ(error.index, c.gatePos);
    EXPECT_EQ(error.messageId, c.messageId);
  }
}

TEST_F(HrgDeriverTest, ProcHrgReplacesAnExistingValue) {
  DataRecord record;
  record.arrayItem("Procedure") = {"P2"};
  // Unlike DiagHRG, which keeps a value already present, ProcHRG is overwritten by a match.
  record.item("ProcHRG") = "old";
  EXPECT_TRUE(procedure.Apply(record));
  EXPECT_EQ(record.itemOrEmpty("ProcHRG"), "BB22B");
}

TEST_F(HrgDeriverTest, FailedInitUnbindsAndApplyWritesNothing) {
  ReferenceData empty;
  EXPECT_FALSE(diagnosis.Init(qualifiers, empty));
  EXPECT_FALSE(procedure.Init(qualifiers, empty));
  DataRecord record;
  record.arrayItem("Diagnosis") = {"A00"};
  record.arrayItem("Procedure") = {"P2"};
  EXPECT_FALSE(diagnosis.Apply(record));
  EXPECT_FALSE(procedure.Apply(record));
  EXPECT_EQ(record.itemCount(), 0u);

  DiagnosisHrgDeriver neverBound;
  EXPECT_FALSE(neverBound.Apply(record));
  EXPECT_EQ(record.itemCount(), 0u);
}

}  // namespace
}  // namespace hrg
