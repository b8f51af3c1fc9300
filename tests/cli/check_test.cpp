// hrg check on damaged reference data: every fault in one run, what follows
// from what, then whether the plug-in's preparation succeeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clirun.h"

namespace hrg::testing {
namespace {

// Takes out only the lines that begin with "Renal,", so the table still loads and the fault shows
// up later, when mode NRD looks for its trigger kind.
std::string DropRenalTriggers(const std::string& text) {
  return WithoutLinesStarting(text, "Renal,");
}

// A rule naming a list that does not exist before every other rule, so the
// plug-in's rules table stays empty.
std::string BrokenFirstRule(const std::string& text) {
  return "Broken,DataItemInList,Age,1,1,0,NoList\n" + text;
}

// The quote before UZ99Z has no partner, so the quoted stretch takes in the final line end and
// runs to the end of the text. The record therefore starts on a known line but never closes.
std::string OpenQuote(const std::string& text) { return text + "HRG6,x,\"UZ99Z,text\n"; }

// A last line of two fields without a line end, which packing keeps as it
// is when the text fills whole blocks.
std::string HalfRecord(const std::string& text) {
  // "HRG6,x" adds 6 bytes, and the loop then fills up to a multiple of 8: a text of 100 bytes
  // becomes 106 and gets six more, 112. The filler holds no comma and no line end, so it only
  // lengthens the second field and the record still has two.
  std::string cut = text + "HRG6,x";
  while (cut.size() % 8 != 0) cut.push_back('y');
  return cut;
}

std::string BlankFourthLine(const std::string& text) {
  std::string edited = text;
  size_t position = 0;
  for (int line = 0; line < 3; ++line) position = edited.find('\n', position) + 1;
  return edited.insert(position, "\n");
}

// For the rows whose fault is not in a table's text. PackEditedSample calls its edit without a
// null check, so these rows need a function that does nothing.
std::string Unchanged(const std::string& text) { return text; }

// The directory name must end with '/', since the file name is appended as it is. The modes do not
// depend on this file: its row expects them all to be reported ok.
void RemoveCodeTexts(const std::string& packed) {
  std::filesystem::remove(packed + "Code.csv.enc");
}
// Unlike the code texts, the lists are referred to by other tables and by the modes, so this one
// removal is expected to bring LoadErrors and failed modes marked as following from it.
void RemoveCodeLists(const std::string& packed) {
  std::filesystem::remove(packed + "Lists.csv.enc");
}
// Leaves a file that is no longer whole 8-byte blocks: 80 bytes would become 77, which is 9 blocks
// and 5 bytes over. It works on the packed file because the fault is in the file's size, not in
// the deciphered text.
void CutThreeBytes(const std::string& packed) {
  const std::string path = packed + "Code.csv.enc";
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
}

// Every row starts from the sound sample tables and brings in one kind of fault, by an edit before
// packing, by damage after it, or by the way the tool is called. The run must still get to its
// result line, so a row can expect messages about files and modes that come after the first fault.
TEST(CheckCommand, NamesEveryFaultInOneRunAndWhatFollowsFromIt) {
  const struct {
    const char* name;
    const char* table;  // the plain table edited before packing
    std::string (*edit)(const std::string&);
    void (*damage)(const std::string& packed);  // then done to the packed tables; may be null
    std::vector<std::string> options;
    // PackEditedSample leaves the plain tables in the directory itself and the packed ones in
    // "packed/" below it, so both kinds are there to choose from.
    bool plain;                         // check the plain tables instead of the packed ones
    std::vector<std::string> expected;  // parts of the output, in this order
  } cases[] = {
      {"a missing file: every mode is checked all the same",
       "Code.csv",
       Unchanged,
       RemoveCodeTexts,
       {},
       false,
       {"Code.csv.enc                   MISSING (",
        "modes (the plug-in sets up none, its preparation stops first; each is checked against "
        "the tables read here):\n  ACC  ok\n  APC  ok\n  EM   ok\n  NAC  ok\n  NCC  ok\n  NRD  ok\n"
        "  PCC  ok\n",
        "result: NOT usable: the plug-in's preparation fails (it cannot read Code.csv.enc)\n"}},
      {"a fault of a mode behind a missing file",
       "TriggerAndRulesToHrg.csv",
       DropRenalTriggers,
       RemoveCodeTexts,
       {},
       false,
       {"  NRD  FAILED: trigger kind Renal/RenalMod missing from TriggerAndRulesToHrg.csv.enc\n",
        "result: NOT usable: the plug-in's preparation fails (it cannot read Code.csv.enc); mode "
        "NRD cannot be initialised\n"}},
      {"what follows from a missing file",
       "Lists.csv",
       Unchanged,
       RemoveCodeLists,
       {},
       false,
       {"Lists.csv.enc                  MISSING (",
        "LoadError: InputRules - Rule list missing from list database\n",
        "which Lists.csv.enc lacks (follows from the missing Lists.csv.enc)\n",
        "more records whose missing entry follows from the missing Lists.csv.enc\n",
        "(the plug-in stops loading here and reads none of the files below; this check reads them "
        "all the same)\n",
        "LoadError: ImportTriggers  - Rule missing from table\n",
        "LoadError: ImportCombination - Rule missing from table\n",
        "  ACC  FAILED: code list Approach missing from Lists.csv.enc (follows from the missing "
        "Lists.csv.enc)\n",
        "result: NOT usable: the plug-in's preparation fails (it cannot read Lists.csv.enc; a "
        "LoadError in RuleDefs.csv.enc stops it); modes ACC, APC, EM, NAC, NCC, NRD, PCC cannot "
        "be initialised\n"}},
      {"every record behind a LoadError, and those that follow from it",
       "RuleDefs.csv",
       BrokenFirstRule,
       nullptr,
       {},
       false,
       {"      at line 1: rule \"Broken\" names code list \"NoList\", which Lists.csv.enc lacks\n"
        "      record: Broken,DataItemInList,Age,1,1,0,NoList\n",
        "TriggerAndRulesToHrg.csv.enc", "(follows from the LoadError in RuleDefs.csv.enc)\n",
        "more records whose missing entry follows from the LoadError in RuleDefs.csv.enc\n",
        "a LoadError in RuleDefs.csv.enc stops it"}},
      {"a file of part blocks",
       "Code.csv",
       Unchanged,
       CutThreeBytes,
       {},
       false,
       {"Code.csv.enc", " bytes  TRUNCATED OR DAMAGED: its size, ",
        " bytes, is not a whole number of 8-byte blocks: the file is truncated or damaged\n",
        "result: NOT usable: the tables of Code.csv.enc are not whole\n"}},
      {"a text that ends inside a quoted stretch",
       "Code.csv",
       OpenQuote,
       nullptr,
       {},
       false,
       {"Code.csv.enc",
        "TRUNCATED OR DAMAGED: its text ends inside a quoted stretch, in the "
        "record that starts at line ",
        "result: NOT usable: the tables of Code.csv.enc are not whole\n"}},
      {"a text that ends in the middle of a record",
       "Code.csv",
       HalfRecord,
       nullptr,
       {},
       false,
       {"TRUNCATED OR DAMAGED: its text ends in the middle of a record: line ",
        " has 2 fields and no line end (records of this table have 4): the file is truncated or "
        "damaged\n"}},
      {"a blank line that ends a table early, and what follows from it",
       "Lists.csv",
       BlankFourthLine,
       nullptr,
       {},
       false,
       {"Lists.csv.enc", "ENDS EARLY: its table ends at line 4, which is blank: the ",
        " records after it are not loaded\n", "(follows from the early end of Lists.csv.enc)",
        "the tables of Lists.csv.enc are not whole"}},
      {"plain CSV tables",
       "Code.csv",
       Unchanged,
       nullptr,
       {},
       true,
       {"MISSING", "  hint: ",
        " holds the six tables as plain CSV where the plug-in reads "
        "enciphered ones: encipher them with `hrg pack "}},
      {"the wrong key",
       "Code.csv",
       Unchanged,
       nullptr,
       {"--key", "not-the-key"},
       false,
       {"Lists.csv.enc", "NO TEXT: it deciphers to no text (",
        "  ACC  FAILED: code list Approach missing from Lists.csv.enc (follows from the "
        "undecipherable Lists.csv.enc)\n  APC  FAILED",
        "no file deciphers to text: is the table key right (--key, HRG_TABLE_KEY)?"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // A new directory for each row, so that damage done for one row cannot reach the next.
    TempDir dir;
    // Packing has to come between the edit and the damage: the edit works on plain text, the
    // damage on the enciphered files that packing writes.
    const std::string packed = PackEditedSample(dir, each.table, each.edit);
    if (each.damage != nullptr) each.damage(packed);
    std::vector<std::string> arguments{"check", each.plain ? dir.path() : packed};
    arguments.insert(arguments.end(), each.options.begin(), each.options.end());
    const CliResult run = RunCli(arguments);
    // RunCli gives -1 for a tool that did not exit by itself, so a crash is not mistaken for a
    // reported fault.
    EXPECT_EQ(run.exitCode, 1);
    size_t at = 0;
    for (const std::string& part : each.expected) {
      const size_t found = run.out.find(part, at);
      // An EXPECT rather than an ASSERT, so one run of the test names all the parts that are
      // missing.
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << part << "\nin:\n"
                                          << run.out;
      // The next search starts behind this part, which is what enforces the order. After a miss
      // the position stays where it was; adding to npos would wrap round and start the later
      // searches from a wrong place.
      if (found != std::string::npos) at = found + part.size();
    }
  }
}

}  // namespace
}  // namespace hrg::testing
