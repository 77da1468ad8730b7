/*
 * Tests pin down four things: how the opener reads its arguments, how a drive root that lost its
 * backslash is repaired, which program path is chosen beside the opener, and the exact texts shown
 * to the user. Each case runs through the real function under SCOPED_TRACE, so a failure names its
 * input.
 */
#include "shell/launcher/open_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brenwick {
namespace {

// One row of the argument table; HasFolder and Folder are compared only when Action is not
// UsageError.
struct TCase {
  std::vector<std::string> Args;
  TOpenAction Action;
  bool HasFolder;
  std::string Folder;
  std::string Problem;  // UsageError only
};

// The rows fix these rules: "--" ends option reading, so a dashed word after it is a folder;
// --help wins over --version and over a folder, yet an unknown option anywhere still gives a usage
// error; a second folder is an error even across "--"; an empty argument still counts as a folder.
TEST(ReadOpenArguments, Table) {
  using A = TOpenAction;
  const TCase cases[] = {
      {{}, A::Start, false, "", ""},
      {{"work space #1"}, A::Start, true, "work space #1", ""},
      {{"Arbeitsfl\xC3\xA4" "che \xE6\x97\xA5\xE6\x9C\xAC"}, A::Start, true,
       "Arbeitsfl\xC3\xA4" "che \xE6\x97\xA5\xE6\x9C\xAC", ""},
      {{"../rel/dir"}, A::Start, true, "../rel/dir", ""},
      {{"100%"}, A::Start, true, "100%", ""},
      {{""}, A::Start, true, "", ""},  // entering it fails: an empty name names no folder
      {{"--help"}, A::Help, false, "", ""},
      {{"--version"}, A::Version, false, "", ""},
      {{"--version", "--help"}, A::Help, false, "", ""},
      {{"dir", "--help"}, A::Help, true, "dir", ""},
      {{"-x"}, A::UsageError, false, "", "unknown option \"-x\""},
      {{"-"}, A::UsageError, false, "", "unknown option \"-\""},
      {{"--help=all"}, A::UsageError, false, "", "unknown option \"--help=all\""},
      {{"-h"}, A::UsageError, false, "", "unknown option \"-h\""},
      {{"--help", "-x"}, A::UsageError, false, "", "unknown option \"-x\""},
      {{"one", "two"}, A::UsageError, false, "", "more than one folder: \"one\" and \"two\""},
      {{"--", "-dash folder"}, A::Start, true, "-dash folder", ""},
      {{"--", "--help"}, A::Start, true, "--help", ""},
      {{"--", "--"}, A::Start, true, "--", ""},
      {{"--"}, A::Start, false, "", ""},
      {{"one", "--", "two"}, A::UsageError, false, "", "more than one folder: \"one\" and \"two\""},
  };
  for (const TCase& c : cases) {
    std::string shown;
    // Brackets keep empty and spaced arguments visible in the trace: {"", "a b"} shows as [][a b].
    for (const auto& a : c.Args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const TOpenRequest r = ReadOpenArguments(c.Args);
    EXPECT_EQ(r.Action, c.Action);
    // A usage error leaves HasFolder and Folder unchecked, so those rows' false and empty values
    // there are not compared.
    if (c.Action == A::UsageError) {
      EXPECT_EQ(r.Problem, c.Problem);
    } else {
      EXPECT_EQ(r.HasFolder, c.HasFolder);
      EXPECT_EQ(r.Folder, c.Folder);
      EXPECT_EQ(r.Problem, "");
    }
  }
}

// Only Explorer's drive root, X:" , is repaired; a quote anywhere else is
// left for entering the folder to refuse.
TEST(RepairQuotedRoot, RepairsOnlyTheDriveRootThatLostItsBackslash) {
  // Only a whole string of one ASCII letter, a colon and one quote becomes letter, colon,
  // backslash; a digit, two letters, no letter or a second quote leave the text as given.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\"", "C:\\"},
      {"z:\"", "z:\\"},
      {"C:\\", "C:\\"},
      {"D:\\work space #1", "D:\\work space #1"},
      {"D:\\work space #1\"", "D:\\work space #1\""},  // a folder's "%V" never ends in a quote
      {"notes\"", "notes\""},
      {"\"", "\""},
      {":\"", ":\""},
      {"1:\"", "1:\""},
      {"CD:\"", "CD:\""},
      {"C:\"\"", "C:\"\""},
      {"", ""},
  };
  for (const auto& [given, entered] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(RepairQuotedRoot(given), entered);
  }
}

// The program is started only by its full path beside the opener; without a
// full folder nothing is started, never a bare name that the system would
// look for in the folder being opened.
TEST(ProgramBeside, NeedsTheOpenersFolderAsAFullPath) {
  // The name is joined to the folder only when the folder is a full path (a leading slash, a drive
  // with its backslash, or a server share); relative and empty folders give the empty string,
  // which callers take as no program.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"bin/", ""},
      {"./", ""},
#ifdef _WIN32
      {"C:\\Program Files\\Skelmar IDE\\", "C:\\Program Files\\Skelmar IDE\\skelmar-ide"},
      {"\\\\server\\apps\\", "\\\\server\\apps\\skelmar-ide"},
      {"C:apps\\", ""},   // relative to drive C's current folder
      {"\\apps\\", ""},  // relative to the current drive
#else
      {"/opt/skelmar ide/", "/opt/skelmar ide/skelmar-ide"},
      {"/", "/skelmar-ide"},
#endif
  };
  for (const auto& [folder, program] : cases) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ProgramBeside(folder, "skelmar-ide"), program);
  }
}

// Texts are compared whole, so any change to their wording or quoting must be made here too.
TEST(OpenTexts, SayWhatAndWhy) {
  EXPECT_EQ(OpenFolderErrorText("/no/such", TFolderProblem::Missing),
            "skelmar-ide-open: cannot open the workspace folder \"/no/such\": it does not exist.");
  EXPECT_EQ(OpenFolderErrorText("notes.txt", TFolderProblem::NotAFolder),
            "skelmar-ide-open: cannot open the workspace folder \"notes.txt\": it is not a folder.");
  EXPECT_EQ(OpenFolderErrorText("locked", TFolderProblem::NotEnterable, "Permission denied"),
            "skelmar-ide-open: cannot open the workspace folder \"locked\": it cannot be entered (Permission "
            "denied).");
  EXPECT_EQ(OpenVersionText("1.2.3"), "skelmar-ide-open (Skelmar IDE) 1.2.3");
  const std::string usage = OpenUsageText();
  // rfind starting at 0 can only match at position 0, so this checks that the usage text begins
  // with that line.
  EXPECT_EQ(usage.rfind("Usage: skelmar-ide-open [FOLDER]\n", 0), 0u) << usage;
  for (const char* option : {"--help", "--version", "--"}) EXPECT_NE(usage.find(option), std::string::npos);
  // A usage error is the problem line, one empty line, then the full usage text.
  EXPECT_EQ(OpenUsageErrorText("unknown option \"-x\""), "skelmar-ide-open: unknown option \"-x\"\n\n" + usage);
  EXPECT_EQ(OpenNoProgramFolderText(),
            "skelmar-ide-open: cannot start Skelmar IDE: the system does not say which folder this program lies in, "
            "and the program is started only from there.");
}

}  // namespace
}  // namespace brenwick
