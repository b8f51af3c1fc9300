/*
 * Checks how EpisodeValidator applies its rules to a record: which values pass, which errors are
 * filed and how the record itself changes. The fixture fills three validation lists, the tests add
 * rules against them with addRule, and Validate runs those rules over an Episode, appending to its
 * errors and in some cases creating or repairing items. String fields come first, then array
 * fields, then several rules together and a derived class that files under another section.
 */
#include "records/episodevalidator.h"

#include <gtest/gtest.h>

#include <optional>

#include "refdata/referencedata.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

class EpisodeValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RefDataBuilder(data)
        .validation("SexList", {"1", "2"})
        .validation("DurList", {"1", "2", "3"})
        .validation("DiagList", {"A00", "B00"});
  }

  // Validators get a pointer to its validationLists, so it has to outlive them. As a fixture
  // member it does, and each test starts with a freshly filled one.
  ReferenceData data;
};

// A validator that files its errors under the spell section, as a derived
// spell-level validator does.
class SpellSectionValidator : public EpisodeValidator {
 public:
  using EpisodeValidator::EpisodeValidator;
  int GetSection() const override { return kSectionSpell; }
};

// The index is text: the position of the element for an array field, such as "2", and empty for a
// string field.
void ExpectError(const ErrorEntry& error, std::string_view field, std::string_view value,
                 std::string_view index, int messageId, int section = kSectionEpisode) {
  EXPECT_EQ(error.field, field);
  EXPECT_EQ(error.value, value);
  EXPECT_EQ(error.index, index);
  EXPECT_EQ(error.messageId, messageId);
  EXPECT_EQ(error.section, section);
}

TEST_F(EpisodeValidatorTest, AddRuleFailsForUnknownListAndAcceptsNoList) {
  EpisodeValidator validator(&data.validationLists);
  // An unknown list name refuses the rule and leaves rules() as it was, so callers have to check
  // the return value.
  EXPECT_FALSE(validator.addRule("SEX", "NoSuchList", 0));
  EXPECT_TRUE(validator.rules().empty());
  // An empty list name is not a failed lookup. The rule is stored with a null list.
  EXPECT_TRUE(validator.addRule("SEX", "", 0));
  ASSERT_EQ(validator.rules().size(), 1u);
  EXPECT_EQ(validator.rules()[0].list, nullptr);
  EXPECT_EQ(validator.rules()[0].kind, FieldType::String);
  // An unregistered field name is accepted too, with kind None, and Validate later passes over the
  // rule.
  EXPECT_TRUE(validator.addRule("Nonsense", "SexList", 0));
  EXPECT_EQ(validator.rules()[1].kind, FieldType::None);
}

TEST_F(EpisodeValidatorTest, StringRulePaths) {
  struct Case {
    const char* name;
    int optional;
    std::optional<std::string> value;  // nullopt: item absent
    bool passes;
    std::optional<std::string> valueAfter;  // nullopt: item still absent
    int messageId;                          // 0: no error
  };
  const Case cases[] = {
      {"valid value", 0, "1", true, "1", 0},
      {"mandatory absent is blank and creates the item", 0, std::nullopt, false, "", kMsgBlank},
      {"mandatory empty is blank", 0, "", false, "", kMsgBlank},
      {"optional absent passes without creating", 1, std::nullopt, true, std::nullopt, 0},
      {"optional empty passes", 1, "", true, "", 0},
      {"invalid value", 0, "9", false, "9", kMsgInvalid},
      {"optional does not excuse an invalid value", 1, "9", false, "9", kMsgInvalid},
      {"case differs", 0, "a", false, "a", kMsgInvalid},
      {"surrounding blank", 0, " 1", false, " 1", kMsgInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpisodeValidator validator(&data.validationLists);
    ASSERT_TRUE(validator.addRule("SEX", "SexList", c.optional));
    Episode record;
    // item() creates what it names, so it is called only when there is a value. Otherwise the
    // absent cases would start out as empty ones.
    if (c.value) record.item("SEX") = *c.value;
    EXPECT_EQ(validator.Validate(record), c.passes);
    const std::string* after = record.findItem("SEX");
    // Tells an absent item from an empty one: for a missing SEX a mandatory rule leaves "" behind,
    // an optional rule leaves nothing.
    ASSERT_EQ(after != nullptr, c.valueAfter.has_value());
    if (after) {
      EXPECT_EQ(*after, *c.valueAfter);
    }
    if (c.messageId == 0) {
      EXPECT_TRUE(record.errors.empty());
      continue;
    }
    ASSERT_EQ(record.errors.size(), 1u);
    // A blank error quotes no value. c.value is read only for the invalid cases, where it is set;
    // for an absent item it holds nothing to read.
    const std::string expectedValue = c.messageId == kMsgInvalid ? *c.value : "";
    ExpectError(record.errors[0], "SEX", expectedValue, "", c.messageId);
  }
}

TEST_F(EpisodeValidatorTest, StringRuleWithoutListChecksPresenceOnly) {
  EpisodeValidator validator(&data.validationLists);
  ASSERT_TRUE(validator.addRule("SEX", "", 0));
  Episode present;
  present.item("SEX") = "anything";
  EXPECT_TRUE(validator.Validate(present));
  Episode absent;
  EXPECT_FALSE(validator.Validate(absent));
  ASSERT_EQ(absent.errors.size(), 1u);
  EXPECT_EQ(absent.errors[0].messageId, kMsgBlank);
}

TEST_F(EpisodeValidatorTest, InvalidValueIsReportedThenRepairedAndFlagged) {
  EpisodeValidator validator(&data.validationLists);
  // The last three arguments are the replacement for an invalid value, the field name to show in
  // errors (empty keeps EpiDur) and the item to flag. The replacement "0" is not in DurList, so it
  // need not be a listed value.
  ASSERT_TRUE(validator.addRule("EpiDur", "DurList", 0, "0", "", "EpiDurV"));
  Episode record;
  record.item("EpiDur") = "x7";
  EXPECT_FALSE(validator.Validate(record));
  ASSERT_EQ(record.errors.size(), 1u);
  // The error keeps the value as it came in, "x7", although the item already holds "0".
  ExpectError(record.errors[0], "EpiDur", "x7", "", kMsgInvalid);
  EXPECT_EQ(record.item("EpiDur"), "0");
  EXPECT_EQ(record.item("EpiDurV"), "F");

  Episode flagged;
  flagged.item("EpiDur") = "x7";
  // A flag item that exists keeps its value. "F" is written only where there was none.
  flagged.item("EpiDurV") = "kept";
  EXPECT_FALSE(validator.Validate(flagged));
  EXPECT_EQ(flagged.item("EpiDurV"), "kept");
}

TEST_F(EpisodeValidatorTest, BlankValueGetsNoDefaultAndNoFlag) {
  EpisodeValidator validator(&data.validationLists);
  ASSERT_TRUE(validator.addRule("EpiDur", "DurList", 0, "0", "Duration", "EpiDurV"));
  Episode record;
  EXPECT_FALSE(validator.Validate(record));
  ASSERT_EQ(record.errors.size(), 1u);
  ExpectError(record.errors[0], "Duration", "", "", kMsgBlank);
  // The missing item is created as "" and not as the replacement "0". Replacement and flag belong
  // to invalid values, while the error name Duration applies to blank ones as well.
  EXPECT_EQ(*record.findItem("EpiDur"), "");
  EXPECT_EQ(record.findItem("EpiDurV"), nullptr);
}

TEST_F(EpisodeValidatorTest, ErrorFieldNamesTheInvalidError) {
  EpisodeValidator validator(&data.validationLists);
  ASSERT_TRUE(validator.addRule("SEX", "SexList", 0, "", "Gender"));
  Episode record;
  record.item("SEX") = "9";
  EXPECT_FALSE(validator.Validate(record));
  ASSERT_EQ(record.errors.size(), 1u);
  ExpectError(record.errors[0], "Gender", "9", "", kMsgInvalid);
}

TEST_F(EpisodeValidatorTest, ArrayRulePaths) {
  struct Case {
    const char* name;
    int optional;
    std::optional<StringList> elements;  // nullopt: item absent
    // Expected errors in element order. An empty vector means that Validate must pass.
    std::vector<std::string> errorIndexes;
    int messageId;
  };
  // Under a mandatory rule with a list, an empty element counts as invalid, not blank: "A00", "",
  // "Q99" gives errors at 1 and 2. Blank is filed when the whole item is absent, while an item
  // with no elements passes.
  const Case cases[] = {
      {"mandatory reports empty and invalid elements",
       0,
       StringList{"A00", "", "Q99"},
       {"1", "2"},
       kMsgInvalid},
      {"optional skips empty elements", 1, StringList{"A00", "", "Q99"}, {"2"}, kMsgInvalid},
      {"empty list passes a mandatory rule", 0, StringList{}, {}, 0},
      {"mandatory absent is blank at index 0", 0, std::nullopt, {"0"}, kMsgBlank},
      {"optional absent passes", 1, std::nullopt, {}, 0},
      {"case and blanks matter", 0, StringList{"a00", "A00 "}, {"0", "1"}, kMsgInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpisodeValidator validator(&data.validationLists);
    ASSERT_TRUE(validator.addRule("Diagnosis", "DiagList", c.optional));
    Episode record;
    if (c.elements) record.arrayItem("Diagnosis") = *c.elements;
    EXPECT_EQ(validator.Validate(record), c.errorIndexes.empty());
    ASSERT_EQ(record.errors.size(), c.errorIndexes.size());
    for (size_t i = 0; i < c.errorIndexes.size(); ++i) {
      // The index text is turned back into a position to find the value that the error should
      // quote. An absent item is reported at "0" with an empty value, so there is no list to read
      // from then.
      const size_t position = std::stoul(c.errorIndexes[i]);
      const std::string value = c.elements ? (*c.elements)[position] : "";
      ExpectError(record.errors[i], "Diagnosis", value, c.errorIndexes[i], c.messageId);
    }
    // A mandatory rule creates the absent array item as it does a string item, and an optional
    // rule leaves the record alone.
    const bool created = !c.optional || c.elements;
    EXPECT_EQ(record.findArrayItem("Diagnosis") != nullptr, created);
  }
}

TEST_F(EpisodeValidatorTest, ArrayRuleRepairsEachInvalidElement) {
  EpisodeValidator validator(&data.validationLists);
  ASSERT_TRUE(validator.addRule("Diagnosis", "DiagList", 0, "B00"));
  Episode record;
  record.arrayItem("Diagnosis") = {"X", "A00", "Y"};
  EXPECT_FALSE(validator.Validate(record));
  ASSERT_EQ(record.errors.size(), 2u);
  EXPECT_EQ(record.errors[0].value, "X");
  EXPECT_EQ(record.errors[1].value, "Y");
  // Elements 0 and 2 are replaced in place and the valid one between them is kept, so positions
  // don't shift. The first bad element does not end the rule.
  EXPECT_EQ(record.arrayItem("Diagnosis"), (StringList{"B00", "A00", "B00"}));
}

// A StringArray rule without a list checks presence only.
TEST_F(EpisodeValidatorTest, ArrayRuleWithoutListAcceptsEveryElement) {
  EpisodeValidator validator(&data.validationLists);
  ASSERT_TRUE(validator.addRule("Diagnosis", "", 0));
  Episode present;
  // The empty element passes here, although the same mandatory rule with DiagList would report it.
  present.arrayItem("Diagnosis") = {"", "anything"};
  EXPECT_TRUE(validator.Validate(present));
  Episode absent;
  EXPECT_FALSE(validator.Validate(absent));
  ASSERT_EQ(absent.errors.size(), 1u);
  EXPECT_EQ(absent.errors[0].messageId, kMsgBlank);
}

TEST_F(EpisodeValidatorTest, EveryRuleRunsInOrderAndUnregisteredNamesAreSkipped) {
  EpisodeValidator validator(&data.validationLists);
  ASSERT_TRUE(validator.addRule("SEX", "SexList", 0));
  ASSERT_TRUE(validator.addRule("Nonsense", "SexList", 0));
  ASSERT_TRUE(validator.addRule("Diagnosis", "DiagList", 0));
  Episode record;
  // SEX fails and Diagnosis is absent, so two errors show that a failed rule does not stop the
  // later ones. The rule between them is mandatory too, yet it files no error and creates no item.
  record.item("SEX") = "9";
  EXPECT_FALSE(validator.Validate(record));
  ASSERT_EQ(record.errors.size(), 2u);
  EXPECT_EQ(record.errors[0].field, "SEX");
  EXPECT_EQ(record.errors[1].field, "Diagnosis");
  EXPECT_EQ(record.findItem("Nonsense"), nullptr);
}

TEST_F(EpisodeValidatorTest, DerivedValidatorFilesItsOwnSection) {
  // Takes the validator by reference to the base class, so the GetSection of a derived one is
  // still called. A copy would cut it down to the base. at(1) throws if the second error is
  // missing.
  auto validateWith = [](const EpisodeValidator& validator) {
    Episode record;
    record.item("SEX") = "9";
    validator.Validate(record);
    return record.errors.at(1).section;  // the array rule's error
  };
  EpisodeValidator episode(&data.validationLists);
  SpellSectionValidator spell(&data.validationLists);
  // The cast gives both entries the same pointer type, without which the element type of the
  // braced list could not be deduced.
  for (EpisodeValidator* validator : {&episode, static_cast<EpisodeValidator*>(&spell)}) {
    ASSERT_TRUE(validator->addRule("SEX", "SexList", 0));
    ASSERT_TRUE(validator->addRule("Diagnosis", "DiagList", 0));
  }
  EXPECT_EQ(validateWith(episode), kSectionEpisode);
  EXPECT_EQ(validateWith(spell), kSectionSpell);
}

}  // namespace
}  // namespace hrg
