/*
 * Checks the JSON document that WriteSchema makes from a mode registry, and the length it returns.
 * FakeMode objects supply the field names and limits, and Schema runs the writer in a roomy buffer
 * and hands back text and result. Whole documents are compared, first for a filled registry and
 * then for an empty one. The last test calls WriteSchema directly with a buffer that is too small,
 * of size zero or null.
 */
#include "plugin/schema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/fakemode.h"

namespace hrg {
namespace {

using testing::FakeMode;

constexpr const char* kEmptySchema =
    R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
// Has no enclosing brackets, so the expected text can close the list right after it or go on with
// a comma and the mode's own fields.
constexpr const char* kFixedOutputFields =
    R"({"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"})";

// Reading through c_str() stops at the first NUL, so WriteSchema has to end the text itself.
// Without that NUL the '#' filling would follow the document.
std::string Schema(const ModeRegistry& registry, int* result = nullptr) {
  std::string buffer(1 << 16, '#');
  const int written = WriteSchema(registry, buffer.data(), buffer.size());
  if (result) *result = written;
  return std::string(buffer.c_str());
}

TEST(SchemaTest, ModesInFixedOrderWithKindsAndInputAttributes) {
  FakeMode apc("APC");
  apc.maxEpisodes = 87;
  apc.hideSpellOutput = false;
  apc.inputSpellFields = {"Age"};  // never published
  apc.inputEpisodeFields = {"Diagnosis", "Invest", "Age"};
  apc.outputSpellFields = {"HRG", "NotRegistered"};
  apc.outputEpisodeFields = {"UnbundledHRG", "Diagnosis"};
  FakeMode em("EM");
  em.inputEpisodeFields = {"Age"};
  FakeMode pcc("PCC");
  pcc.maxEpisodes = 99;
  pcc.inputEpisodeFields = {"Diagnosis"};
  FakeMode other("XYZ");
  // The entries stand as PCC, XYZ, EM, APC, while the document must list APC, EM, PCC and nothing
  // for XYZ.
  const ModeRegistry registry = {{"PCC", &pcc}, {"XYZ", &other}, {"EM", &em}, {"APC", &apc}};

  int result = 0;
  const std::string schema = Schema(registry, &result);
  // One field can carry different attributes per mode: Diagnosis is required in APC but only
  // uppercase in PCC, and Age has a default in APC but not in EM. Output fields show name and type
  // alone.
  const std::string expected =
      std::string(R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},)"
                  R"("SpellEpisode":{"Modes":[)"
                  R"({"Name":"APC","Description":"APC description","MaxEpisodes":87,)"
                  R"("HideSpellOutput":false,"InputSpellFields":[{"Name":"Id","Type":"string",)"
                  R"("required":"true","persistOnCopy":"true"}],)"
                  R"("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},)"
                  R"({"Name":"Diagnosis","Type":"stringarray","required":"true",)"
                  R"("requiredLimit":"1","uppercase":"true","persistOnCopy":"true",)"
                  R"("persistOnCopyLimit":"1"},{"Name":"Invest","Type":"stringarray"},)"
                  R"({"Name":"Age","Type":"string","required":"true","persistOnCopy":"true",)"
                  R"("default":"25"}],"OutputSpellFields":[)") +
      kFixedOutputFields +
      R"(,{"Name":"HRG","Type":"string"},{"Name":"NotRegistered","Type":"default"}],)"
      R"("OutputEpisodeFields":[)" +
      kFixedOutputFields +
      R"(,{"Name":"UnbundledHRG","Type":"stringarray"},{"Name":"Diagnosis","Type":"stringarray"}]},)"
      R"({"Name":"EM","Description":"EM description","MaxEpisodes":1,"HideSpellOutput":true,)"
      R"("InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"}],)"
      R"("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},)"
      R"({"Name":"Age","Type":"string","required":"true"}],"OutputSpellFields":[)" +
      kFixedOutputFields + R"(],"OutputEpisodeFields":[)" + kFixedOutputFields +
      R"(]},{"Name":"PCC","Description":"PCC description","MaxEpisodes":99,)"
      R"("HideSpellOutput":true,"InputSpellFields":[{"Name":"Id","Type":"string",)"
      R"("persistOnCopy":"true"}],"InputEpisodeFields":[{"Name":"Id","Type":"string",)"
      R"("required":"true"},{"Name":"Diagnosis","Type":"stringarray","uppercase":"true"}],)"
      R"("OutputSpellFields":[)" +
      kFixedOutputFields + R"(],"OutputEpisodeFields":[)" + kFixedOutputFields + "]}]}}";
  EXPECT_EQ(schema, expected);
  // With room to spare, the result counts the closing NUL too.
  EXPECT_EQ(result, static_cast<int>(expected.size()) + 1);
}

TEST(SchemaTest, BeforePreparationModesIsEmpty) {
  int result = 0;
  EXPECT_EQ(Schema(ModeRegistry(), &result), kEmptySchema);
  EXPECT_EQ(result, static_cast<int>(std::strlen(kEmptySchema)) + 1);
}

// The empty document has 86 characters. With room the result is 87, but a cut document returns 86,
// without the NUL.
TEST(SchemaTest, SmallBuffersGetTheCutDocumentAndItsFullLength) {
  const ModeRegistry registry;
  const int length = static_cast<int>(std::strlen(kEmptySchema));
  std::string buffer(16, '#');
  EXPECT_EQ(WriteSchema(registry, buffer.data(), 10), length);
  // Capacity 10 holds nine characters and the NUL. The six places behind it must stay '#'.
  EXPECT_EQ(buffer, std::string(kEmptySchema, 9) + '\0' + "######");
  EXPECT_EQ(WriteSchema(registry, buffer.data(), 1), length);
  // The call before left '{' here, so this shows that the NUL is written even into a single place.
  EXPECT_EQ(buffer[0], '\0');

  std::string untouched(16, '#');
  EXPECT_EQ(WriteSchema(registry, untouched.data(), 0), 0);
  EXPECT_EQ(untouched, std::string(16, '#'));
  EXPECT_EQ(WriteSchema(registry, nullptr, 4096), 0);
}

}  // namespace
}  // namespace hrg
