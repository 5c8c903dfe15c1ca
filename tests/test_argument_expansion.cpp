// The file arguments made whole before tamarak reads its options: response
// files everywhere, wildcards where the system hands them over as typed
// (Windows), and never in an option's value.
#include "argument_expansion.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include "program_runner.h"
#include "test_support.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(ArgumentExpansion, WildcardsMatchAsInAShellButLettersOfEitherCase) {
  const MatchCase cases[] = {
      {"Map*.lmu", "Map0001.lmu", true},
      {"Map*.lmu", "map0001.LMU", true},
      {"Map*.lmu", "Map0001.lmu.xml", false},
      {"Map*.lmu", "Map.lmu", true},
      {"*.lmu", "Map0001.lmx", false},
      {"Save0?.lsd", "Save03.lsd", true},
      {"Save0?.lsd", "Save10.lsd", false},
      {"Save0?.lsd", "Save0.lsd", false},
      {"?.lsd", "\xC3\xA9.lsd", true},  // one character of two bytes
      {"??.lsd", "\xC3\xA9.lsd", false},
      {"*a*b", "xaybzb", true},
      {"*a*b", "xaybzc", false},
      {"*", "RPG_RT.ldb", true},
      {"RPG_RT.ldb", "rpg_rt.ldb", true},
      {"RPG_RT.ldb", "RPG_RT.ldbx", false},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
}

class ExpansionFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Map0002.lmu", "Map0001.lmu", "map0003.LMU", "Map0001.lmu.xml", ".Map0009.lmu",
                             "-dash.lmu", "Save01.lsd", "my map.lmu", "sub/Map0004.lmu", "sub/Save02.lsd",
                             "other/Map0005.txt"}) {
      std::filesystem::create_directories(std::filesystem::path(folder_.File(name)).parent_path());
      test::WriteFile(folder_.File(name), "x");
    }
  }
  // The arguments after expansion, or "error: ..." alone.
  std::vector<std::string> Expand(std::vector<std::string> arguments, bool wildcards = true) {
    CommandLineShape shape{{"unpack", "pack"}, {"-o", "-d", "-j", "--encoding"}};
    shape.expand_wildcards = wildcards;
    std::string error;
    if (!ExpandFileArguments(arguments, shape, error)) return {"error: " + error};
    return arguments;
  }
  test::ScratchDir folder_;  // the current folder
};

using Paths = std::vector<std::string>;
using test::Outcome;

TEST_F(ExpansionFolder, WildcardsGiveTheExistingPathsInNameOrder) {
  EXPECT_EQ(ExpandWildcards("Map*.lmu"), (Paths{"Map0001.lmu", "Map0002.lmu", "map0003.LMU"}));
  EXPECT_EQ(ExpandWildcards("*/Map*.lmu"), (Paths{"sub/Map0004.lmu"}));
  EXPECT_EQ(ExpandWildcards("s*/*"), (Paths{"sub/Map0004.lmu", "sub/Save02.lsd"}));
  EXPECT_EQ(ExpandWildcards("*/Save02.lsd"), (Paths{"sub/Save02.lsd"}));
  EXPECT_EQ(ExpandWildcards(".M*"), (Paths{".Map0009.lmu"}));  // a leading dot only when asked for
  EXPECT_EQ(ExpandWildcards("Save1?.lsd"), Paths{});
  EXPECT_EQ(ExpandWildcards(folder_.path() + "/Save0?.lsd"), (Paths{folder_.path() + "/Save01.lsd"}));
}

TEST_F(ExpansionFolder, OnlyFileArgumentsAreExpandedNeverOptionValues) {
  EXPECT_EQ(Expand({"unpack", "-d", "ou*", "Map*.lmu", "--encoding", "9?2", "-j", "4", "Save*"}),
            (Paths{"unpack", "-d", "ou*", "Map0001.lmu", "Map0002.lmu", "map0003.LMU", "--encoding", "9?2", "-j",
                   "4", "Save01.lsd"}));
  // A verb is only one in first place; a match that looks like an option is
  // given as a path; after "--" every argument is a file.
  EXPECT_EQ(Expand({"*dash.lmu", "pack"}), (Paths{"./-dash.lmu", "pack"}));
  EXPECT_EQ(Expand({"-o", "x.xml", "--", "-*"}), (Paths{"-o", "x.xml", "--", "./-dash.lmu"}));
  // What matches nothing stays as typed, for the conversion to name.
  EXPECT_EQ(Expand({"unpack", "Save1?.lsd"}), (Paths{"unpack", "Save1?.lsd"}));
}

TEST_F(ExpansionFolder, WhereTheShellExpandedWildcardsTheyStayAsGiven) {
  EXPECT_EQ(Expand({"unpack", "Map*.lmu", "my map.lmu"}, false), (Paths{"unpack", "Map*.lmu", "my map.lmu"}));
}

struct ListCase {
  const char* what;
  std::string bytes;
  Paths paths;
};

TEST_F(ExpansionFolder, AResponseFileGivesOnePathALineAsWritten) {
  const ListCase cases[] = {
      {"UTF-8, LF", "Map0001.lmu\nsub/Save02.lsd\n", {"Map0001.lmu", "sub/Save02.lsd"}},
      {"UTF-8 with its mark, CR LF, no last line end, blank lines",
       "\xEF\xBB\xBFMap0001.lmu\r\n\r\n   \r\nmy map.lmu",
       {"Map0001.lmu", "my map.lmu"}},
      {"UTF-16 little-endian",
       std::string("\xFF\xFEM\0a\0p\0*\0\r\0\n\0\xE9\0.\0l\0s\0d\0", 24),
       {"Map*", "\xC3\xA9.lsd"}},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0@\0x\0\n", 8), {"@x"}},
      {"a path like an option", "-dash.lmu\n", {"./-dash.lmu"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(folder_.File("list.txt"), c.bytes);
    Paths expected = c.paths;
    expected.insert(expected.begin(), "unpack");
    expected.push_back("Save01.lsd");
    // Wildcards and lists inside the list are not expanded again.
    EXPECT_EQ(Expand({"unpack", "@list.txt", "Save01.lsd"}), expected);
  }
  // As an option's value "@" is no list.
  EXPECT_EQ(Expand({"-o", "@list.txt", "Map0001.lmu"}), (Paths{"-o", "@list.txt", "Map0001.lmu"}));
}

struct BadListCase {
  const char* argument;
  std::string bytes;  // of list.txt
  const char* error;
};

TEST_F(ExpansionFolder, AListThatCannotBeUsedIsSaidByName) {
  const BadListCase cases[] = {
      {"@missing.txt", "", "the list @missing.txt cannot be read: no such file"},
      {"@list.txt", "\r\n\n  \n", "the list @list.txt lists no file"},
      {"@list.txt", "Map0001.lmu\nMap\xE9.lmu\n", "the list @list.txt is not UTF-8 text (line 2); save it as UTF-8"},
      {"@list.txt", std::string("\xFF\xFE\0\xD8\n\0", 6),
       "the list @list.txt is not whole UTF-16 text; save it as UTF-8"},
      {"@sub", "", "the list @sub is a folder, not a file with one path a line"},
  };
  for (BadListCase c : cases) {
    // The command prompt's own code page takes text that is not UTF-8.
    if (kSystemLeavesWildcards && c.bytes.find('\xE9') != std::string::npos) continue;
    SCOPED_TRACE(c.error);
    test::WriteFile(folder_.File("list.txt"), c.bytes);
    EXPECT_EQ(Expand({"unpack", c.argument}), Paths{std::string("error: ") + c.error});
  }
}

TEST_F(ExpansionFolder, PathsJoinedInOneArgumentAreSaidToBeSo) {
  EXPECT_EQ(Expand({"unpack", "Map0001.lmu Map0002.lmu Save01.lsd"}),
            Paths{"error: one argument holds 3 paths separated by spaces (Map0001.lmu, Map0002.lmu, ...); give each "
                  "path as an argument of its own, or list them one a line in a file and give that file as @FILE"});
  EXPECT_EQ(Expand({"Map0001.lmu\r\nSave01.lsd\r\n"}, false).front().substr(0, 52),
            "error: one argument holds 2 paths separated by line ");
  // A name with a space that exists, or one whose pieces are no files.
  EXPECT_EQ(Expand({"my map.lmu", "no such.lmu"}), (Paths{"my map.lmu", "no such.lmu"}));
}

class TamarakArguments : public test::ProgramsTest {};

TEST_F(TamarakArguments, AResponseFileListsTheFilesToConvert) {
  PutBinary("Save01.lsd");
  PutBinary("Save02.lsd");
  PutFile("list.txt", "Save01.lsd\r\nSave02.lsd\r\n");
  Outcome run = Execute(TAMARAK_TAMARAK, "unpack @list.txt", "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Converted 2 of 2 files, 0 failed"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(game_.File("Save02.lsd.xml")));

  Outcome missing = Execute(TAMARAK_TAMARAK, "unpack @lost.txt", "");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tamarak: the list @lost.txt cannot be read: no such file\n");
  EXPECT_EQ(missing.out, "");
}

#ifdef _WIN32
// What "dir /b > list.txt" writes at a prompt: the console's code page.
TEST_F(ExpansionFolder, OnWindowsAListInTheConsoleCodePageIsRead) {
  ASSERT_EQ(GetOEMCP(), 437u) << "the prompt's code page under the test's locale";
  test::WriteFile(folder_.File("list.txt"), "Map\x81.lmu\r\nSave01.lsd\r\n");  // 0x81 is u with diaeresis
  EXPECT_EQ(Expand({"@list.txt"}), (Paths{"Map\xC3\xBC.lmu", "Save01.lsd"}));
}

// The README's own example, as typed at a Windows prompt.
TEST_F(TamarakArguments, WindowsExpandsWildcardsInFileArgumentsOnly) {
  PutBinary("Save01.lsd");
  PutBinary("Save02.lsd");
  PutBinary("Save12.lsd");
  Outcome run = Execute(TAMARAK_TAMARAK, "unpack Save0?.lsd", "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Converted 2 of 2 files, 0 failed"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(game_.File("Save02.lsd.xml")));
  EXPECT_FALSE(std::filesystem::exists(game_.File("Save12.lsd.xml")));

  Outcome none = Execute(TAMARAK_TAMARAK, "unpack Map*.lmu", "");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Map*.lmu"), std::string::npos) << none.err;
}
#endif

}  // namespace
