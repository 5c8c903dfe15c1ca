// The tamarak command: the game's files by path through both forms, its
// naming rules, its options, and every way a run can fail.
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "game_test_support.h"
#include "program_runner.h"
#include "tamarak/files.h"
#include "tables/table_records.h"

namespace {

using namespace tamarak;
using test::Outcome;

// `text` without its lines that start with `start` and contain `part`.
std::string WithoutLines(const std::string& text, const std::string& start, const std::string& part) {
  std::istringstream lines(text);
  std::string rest;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) != 0 || line.find(part) == std::string::npos) rest += line + "\n";
  return rest;
}

class TamarakCommand : public test::ProgramsTest {
 protected:
  Outcome Run(const std::string& args, const std::string& input = "") {
    return Execute(TAMARAK_TAMARAK, args, input);
  }
  // Copies files of a corpus game into the game folder.
  bool PutCorpus(const std::string& game, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      std::string source = test::CorpusGame(game) + "/" + name;
      if (!std::filesystem::exists(source)) return false;
      test::CopyWritable(source, game_.File(name));
    }
    return true;
  }
  std::string Read(const std::string& name) const { return test::ReadFile(game_.File(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(game_.File(name)); }
};

// Every file of both games: unpacked into documents beside them, packed
// into another folder whose RPG_RT.ini names the code page, and the packed
// files hold exactly what the library writes from the originals.
TEST_F(TamarakCommand, ConvertsWholeGamesBothWays) {
  for (const char* game : {"zounds", "reversestone"}) {
    SCOPED_TRACE(game);
    const std::string encoding = test::CorpusEncoding(game);
    std::vector<std::string> names = test::CorpusFiles(game);
    if (names.empty()) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
    ASSERT_TRUE(PutCorpus(game, names));
    PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=" + encoding + "\n");
    std::string files;
    for (const std::string& name : names) files += " " + name;

    Outcome unpack = Run("unpack -j 4" + files);
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(unpack.err, "");
    EXPECT_NE(unpack.out.find("Converted " + std::to_string(names.size()) + " of "), std::string::npos) << unpack.out;

    std::filesystem::create_directory(game_.File("packed"));
    PutFile("packed/RPG_RT.ini", "[Tamarak]\nEncoding=" + encoding + "\n");
    std::string documents;
    for (const std::string& name : names) documents += " " + name + ".xml";
    Outcome pack = Run("pack -d packed" + documents);
    EXPECT_EQ(pack.status, 0) << pack.err;
    // Text in bytes that 950 does not define came out of reversestone's
    // database as U+FFFD and goes back as '?', which packing says, naming
    // the file; until such text keeps its bytes that is the only line.
    EXPECT_EQ(WithoutLines(pack.err, "RPG_RT.ldb.xml: ", "that code page 950 lacks were written as '?'"), "");

    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      // Byte for byte once the layouts are remembered; until then the
      // library's own rewrite of the original is what must come back.
      EXPECT_EQ(Read("packed/" + name), test::RewrittenByLibrary(game_.File(name), encoding));
    }
    std::filesystem::remove_all(game_.File("packed"));
    for (const std::string& name : names) {
      std::filesystem::remove(game_.File(name));
      std::filesystem::remove(game_.File(name + ".xml"));
    }
  }
}

// Which file each way of calling writes. The kinds come from the contents:
// "odd.xml" below is a binary map, "notes.txt" a map's document.
TEST_F(TamarakCommand, NamesOutputsByKindAndOptions) {
  if (!PutCorpus("zounds", {"RPG_RT.ldb", "RPG_RT.lmt", "Map0001.lmu"})) GTEST_SKIP() << "no corpus";
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=1252\n");
  test::CopyWritable(game_.File("Map0001.lmu"), game_.File("odd.xml"));
  ASSERT_EQ(Run("unpack Map0001.lmu").status, 0);
  test::CopyWritable(game_.File("Map0001.lmu.xml"), game_.File("Map0001.xml"));
  test::CopyWritable(game_.File("Map0001.lmu.xml"), game_.File("notes.txt"));
  PutDocument("Save03.xml");
  std::filesystem::create_directory(game_.File("out"));
  struct Case {
    const char* args;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"unpack RPG_RT.ldb", "RPG_RT.ldb.xml"},
      {"RPG_RT.lmt", "RPG_RT.lmt.xml"},
      {"pack RPG_RT.ldb.xml", "RPG_RT.ldb"},
      {"pack Map0001.xml", "Map0001.lmu"},
      {"Map0001.lmu.xml", "Map0001.lmu"},
      {"Save03.xml", "Save03.lsd"},
      {"notes.txt", "notes.txt.lmu"},
      {"odd.xml", "odd.xml.xml"},
      {"-o tree.xml RPG_RT.lmt", "tree.xml"},
      {"RPG_RT.lmt -o out/tree-of-game.xml", "out/tree-of-game.xml"},
      {"-d out RPG_RT.lmt", "out/RPG_RT.lmt.xml"},
      {"-d out/ pack Map0001.xml", nullptr},  // the verb comes first
      {"pack -d out/ Map0001.xml", "out/Map0001.lmu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    if (c.written) std::filesystem::remove(game_.File(c.written));
    Outcome run = Run(c.args);
    if (!c.written) {
      EXPECT_NE(run.status, 0);
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Exists(c.written));
    FileKind kind;
    bool is_document = false;
    EXPECT_TRUE(DetectKind(Read(c.written), kind, is_document));
  }
}

// Failures: the status, one line naming the file and the reason, and no
// file touched that should not be.
TEST_F(TamarakCommand, FailuresSayWhatAndLeaveFilesAlone) {
  if (!PutCorpus("zounds", {"Map0001.lmu"})) GTEST_SKIP() << "no corpus";
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=1252\n");
  ASSERT_EQ(Run("unpack Map0001.lmu").status, 0);
  const std::string document = Read("Map0001.lmu.xml");
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = document;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  PutFile("problem.lmu.xml", edited("<width>20</width>", "<widht>20</widht>"));
  PutFile("unreadable.lmu.xml", edited("<width>20</width>", "<width>wide</width>"));
  PutFile("broken.lmu.xml", edited("</Map>", "</Mop>"));
  PutFile("empty.lmu.xml", "<?xml version=\"1.0\"?>\n<LMU></LMU>\n");
  PutFile("text.lmu", "not a game file at all\n");
  PutFile("cut.lmu", Read("Map0001.lmu").substr(0, 200));
  const std::string old_binary = "the old file";
  for (const char* name : {"problem.lmu", "unreadable.lmu", "broken.lmu", "empty.lmu"}) PutFile(name, old_binary);

  struct Case {
    const char* args;
    int status;
    const char* says;  // in the one line on standard error, once
  };
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::vector<Case> cases = {
      {"missing.lmu", 1, "missing.lmu"},
      {"text.lmu", 1, "text.lmu is not a save, database, map or map tree"},
      {"cut.lmu", 1, "cut.lmu is damaged at byte"},
      {"problem.lmu.xml", 1, "problem.lmu.xml has 1 problem; problem.lmu was left as it was.\n"},
      {"unreadable.lmu.xml", 1, "unreadable.lmu.xml has 1 problem; unreadable.lmu was left as it was.\n"},
      {"broken.lmu.xml", 1, "broken.lmu.xml is not well-formed XML"},
      {"empty.lmu.xml", 1, "holds no Map"},
      {"unpack Map0001.lmu.xml", 1, "Map0001.lmu.xml is already the document of a map"},
      {"pack Map0001.lmu", 1, "Map0001.lmu is a binary map file"},
      {"-o a.xml Map0001.lmu text.lmu", 2, "-o names one output file"},
      {"-o a.xml -d out Map0001.lmu", 2, "-o and -d cannot be used together"},
      {"--frobnicate Map0001.lmu", 2, "unknown option --frobnicate"},
      {"-j 0 Map0001.lmu", 2, "-j needs a number"},
      {"-j", 2, "-j needs a value"},
      {"unpack", 2, "no files given"},
      {"-o Map0001.lmu Map0001.lmu", 1, "would be replaced by its own conversion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto before = Files();
    Outcome run = Run(c.args, "unread\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(count(run.err, c.says), 1u) << run.err;
    EXPECT_EQ(run.rest, "unread\n") << "never waits outside a console window of its own";
    EXPECT_TRUE(Files() == before) << "nothing written or changed";
    if (c.status == 1) {
      // The failure line, after any diagnostics, names the input.
      std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
      EXPECT_EQ(last.back(), '\n');
      EXPECT_NE(last.find(std::string(c.args).substr(std::string(c.args).rfind(' ') + 1)), std::string::npos) << last;
    }
  }
}

TEST_F(TamarakCommand, OneFailureDoesNotStopTheOthers) {
  if (!PutCorpus("zounds", {"Map0001.lmu", "Map0100.lmu"})) GTEST_SKIP() << "no corpus";
  Outcome run = Run("-j 2 Map0001.lmu missing.lmu Map0100.lmu");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Exists("Map0001.lmu.xml"));
  EXPECT_TRUE(Exists("Map0100.lmu.xml"));
  EXPECT_NE(run.out.find("Converted 2 of 3 files, 1 failed, in "), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.find('['), std::string::npos) << "no progress line when standard error is no terminal";
}

TEST_F(TamarakCommand, WithSeveralFilesEachDiagnosticNamesItsFile) {
  if (!PutCorpus("zounds", {"Map0001.lmu", "Map0100.lmu"})) GTEST_SKIP() << "no corpus";
  ASSERT_EQ(Run("Map0001.lmu Map0100.lmu").status, 0);
  for (const char* name : {"Map0001.lmu.xml", "Map0100.lmu.xml"}) {
    std::string text = Read(name);
    text.replace(text.find("<scroll_type>"), 13, "<scroll_tipe>");
    text.replace(text.find("</scroll_type>"), 14, "</scroll_tipe>");
    PutFile(name, text);
  }
  Outcome run = Run("Map0001.lmu.xml Map0100.lmu.xml");
  EXPECT_EQ(run.status, 1);
  std::istringstream lines(run.err);
  int named = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.rfind("Map0001.lmu.xml", 0) == 0 || line.rfind("Map0100.lmu.xml", 0) == 0) << line;
    if (line.find("scroll_tipe") != std::string::npos) ++named;
  }
  EXPECT_EQ(named, 2) << run.err;
}

TEST_F(TamarakCommand, TheCodePageComesFromTheBinaryFilesFolderOrTheOption) {
  if (!PutCorpus("reversestone", {"RPG_RT.lmt"})) GTEST_SKIP() << "no corpus";
  std::filesystem::create_directory(game_.File("game"));
  std::filesystem::rename(game_.File("RPG_RT.lmt"), game_.File("game/RPG_RT.lmt"));
  PutFile("game/RPG_RT.ini", "[Tamarak]\nEncoding=950\n");
  // Run from the folder above the game: its RPG_RT.ini is the one that counts.
  ASSERT_EQ(Run("game/RPG_RT.lmt").status, 0);
  TreeMap tree;
  ASSERT_TRUE(LoadDocument(game_.File("game/RPG_RT.lmt.xml"), tree));
  ASSERT_EQ(tree.maps.size(), 9u);
  TreeMap expected;
  Options in_950;
  in_950.encoding = "950";
  ASSERT_TRUE(LoadBinary(game_.File("game/RPG_RT.lmt"), expected, in_950));
  EXPECT_TRUE(tree == expected);
  // The option wins over RPG_RT.ini.
  ASSERT_EQ(Run("--encoding 1252 -o in1252.xml game/RPG_RT.lmt").status, 0);
  EXPECT_NE(Read("in1252.xml"), Read("game/RPG_RT.lmt.xml"));
}

// A game's code page that cannot be converted is refused as such, whatever
// code page the document records.
TEST_F(TamarakCommand, AGameCodePageThatCannotBeConvertedIsSaidFirst) {
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=99\n");
  Options in_932;
  in_932.encoding = "932";
  std::string document;
  ASSERT_TRUE(WriteDocument(test::SampleSave(), document, in_932));
  PutFile("Save01.xml", document);
  const auto before = Files();
  Outcome run = Run("Save01.xml");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("The code page 99 cannot be converted"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("was made with code page"), std::string::npos) << run.err;
  EXPECT_TRUE(Files() == before);
}

TEST_F(TamarakCommand, StampsSavesOnlyWhenAsked) {
  PutDocument("Save01.xml");
  ASSERT_EQ(Run("Save01.xml").status, 0);
  Save plain;
  ASSERT_TRUE(LoadBinary(game_.File("Save01.lsd"), plain));
  EXPECT_EQ(plain.title.timestamp, test::SampleSave().title.timestamp);
  ASSERT_EQ(Run("pack --stamp Save01.xml").status, 0);
  Save stamped;
  ASSERT_TRUE(LoadBinary(game_.File("Save01.lsd"), stamped));
  EXPECT_GT(stamped.title.timestamp, 40000.0);
  EXPECT_NE(stamped.title.timestamp, test::SampleSave().title.timestamp);
}

TEST_F(TamarakCommand, HelpListsEveryOptionAndNoArgumentsShowIt) {
  Outcome help = Run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"unpack", "pack", "-o OUT", "-d DIR", "--encoding N", "-j N", "--stamp", "--help",
                             "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  Outcome bare = Run("", "unread\n");
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, help.out);
  EXPECT_EQ(bare.rest, "unread\n");
  Outcome version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tamarak ") + TAMARAK_VERSION + "\n");
}

}  // namespace

// In one run, an output that is another input, or two inputs with one
// output, would lose a file's contents: those inputs are refused by name,
// nothing is written for them, and the rest of the run goes on.
TEST_F(TamarakCommand, InputsWhoseOutputsCollideAreRefusedByName) {
  for (const char* folder : {"a", "b", "c"}) std::filesystem::create_directory(game_.File(folder));
  PutBinary("Save01.lsd");
  PutBinary("Save02.lsd");
  PutBinary("a/Save01.lsd");
  PutBinary("b/Save01.lsd");
  Save edited = test::SampleSave();
  edited.title.hero_name = "Edited";
  PutDocument("Save01.lsd.xml", edited);
  PutDocument("Save03.xml");
  PutDocument("Save03.lsd.xml", edited);
  PutDocument("Save04.xml");
  PutDocument("c/Save02.lsd.xml", edited);
  PutBinary("Save05.lsd");
  PutFile("Save05.lsd.xml", "an edit gone wrong\n");
  const std::string edited_document = Read("c/Save02.lsd.xml");
  struct Case {
    const char* args;
    std::vector<const char*> refusals;  // a line on standard error each
    const char* written;                // by the one input that converts
    const char* summary;
  };
  const std::vector<Case> cases = {
      {"Save01.lsd Save01.lsd.xml Save02.lsd",
       {"Save01.lsd was not converted: it and Save01.lsd.xml would replace each other",
        "Save01.lsd.xml was not converted: it and Save01.lsd would replace each other"},
       "Save02.lsd.xml",
       "Converted 1 of 3 files, 2 failed"},
      {"-d c Save02.lsd c/Save02.lsd.xml Save04.xml",
       {"Save02.lsd was not converted: its output c/Save02.lsd.xml is also an input of this run",
        "c/Save02.lsd.xml was not converted: it is also the output of Save02.lsd in this run"},
       "c/Save04.lsd",
       "Converted 1 of 3 files, 2 failed"},
      {"Save05.lsd Save05.lsd.xml Save04.xml",
       {"Save05.lsd was not converted: its output Save05.lsd.xml is also an input of this run",
        "Save05.lsd.xml is not a save, database, map or map tree"},
       "Save04.lsd",
       "Converted 1 of 3 files, 2 failed"},
      {"-d out a/Save01.lsd b/Save01.lsd Save02.lsd",
       {"a/Save01.lsd was not converted: b/Save01.lsd would also be written as out/Save01.lsd.xml",
        "b/Save01.lsd was not converted: a/Save01.lsd would also be written as out/Save01.lsd.xml"},
       "out/Save02.lsd.xml",
       "Converted 1 of 3 files, 2 failed"},
      {"pack Save03.xml Save03.lsd.xml Save04.xml",
       {"Save03.xml was not converted: Save03.lsd.xml would also be written as Save03.lsd",
        "Save03.lsd.xml was not converted: Save03.xml would also be written as Save03.lsd"},
       "Save04.lsd",
       "Converted 1 of 3 files, 2 failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto before = Files();
    Outcome run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), static_cast<long>(c.refusals.size())) << run.err;
    for (const char* refusal : c.refusals) EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
    EXPECT_TRUE(Exists(c.written));
    auto after = Files();
    for (auto* files : {&before, &after}) {
      files->erase(c.written);
      files->erase("out");
    }
    EXPECT_TRUE(after == before) << "only the output of the input that converts is written";
    EXPECT_FALSE(Exists("out/Save01.lsd.xml"));
    EXPECT_FALSE(Exists("Save03.lsd"));
    EXPECT_FALSE(Exists("c/Save02.lsd"));
    EXPECT_EQ(Read("c/Save02.lsd.xml"), edited_document);
  }
}

// A file named twice, itself and through another spelling, is one input.
TEST_F(TamarakCommand, AFileNamedTwiceIsConvertedOnce) {
  PutBinary("Save02.lsd");
  Outcome run = Run("Save02.lsd ./Save02.lsd");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Converted 1 of 1 file, 0 failed"), std::string::npos) << run.out;
  EXPECT_TRUE(Exists("Save02.lsd.xml"));
}

// A folder stands for its binary files when unpacking (or with no verb)
// and for its documents when packing; not for what its folders hold.
TEST_F(TamarakCommand, AFolderStandsForItsFilesOfTheVerb) {
  for (const char* folder : {"game", "game/sub", "empty"}) std::filesystem::create_directory(game_.File(folder));
  PutBinary("game/Save01.lsd");
  PutBinary("game/SAVE02.LSD");
  PutBinary("game/sub/Save03.lsd");
  PutDocument("game/Save05.xml");
  PutFile("game/notes.txt", "not a game file\n");
  struct Case {
    const char* args;
    int status;
    std::vector<const char*> written;
    const char* says;  // on standard error, or on standard output when status is 0
  };
  const std::vector<Case> cases = {
      {"game", 0, {"game/Save01.lsd.xml", "game/SAVE02.LSD.xml"}, "Converted 2 of 2 files"},
      {"unpack -d out game/", 0, {"out/Save01.lsd.xml", "out/SAVE02.LSD.xml"}, "Converted 2 of 2 files"},
      {"pack -d packed game", 0, {"packed/Save05.lsd"}, "Converted 1 of 1 file"},
      {"empty", 1, {}, "empty is a folder without game files (.lsd, .ldb, .lmu, .lmt)."},
      {"pack empty", 1, {}, "empty is a folder without documents (.xml)."},
      {"-o one.xml game", 2, {}, "-o names one output file, but game holds 2 files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    for (const char* name : {"game/Save01.lsd.xml", "game/SAVE02.LSD.xml"}) std::filesystem::remove(game_.File(name));
    Outcome run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.says), std::string::npos) << run.out << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
    }
    for (const char* name : c.written) EXPECT_TRUE(Exists(name)) << name;
    EXPECT_FALSE(Exists("game/sub/Save03.lsd.xml"));
    EXPECT_FALSE(Exists("game/notes.txt.xml"));
    EXPECT_FALSE(Exists("one.xml"));
  }
}

// -d makes its folder, parents included; where it cannot, nothing is
// converted and the line says why.
TEST_F(TamarakCommand, TheOutputFolderIsMadeWithItsParents) {
  PutBinary("Save01.lsd");
  Outcome made = Run("-d out/deeper/still Save01.lsd");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(Exists("out/deeper/still/Save01.lsd.xml"));

  PutFile("plain", "a file, not a folder\n");
  const auto before = Files();
  Outcome blocked = Run("-d plain/out Save01.lsd");
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find("Couldn't create the folder plain/out: "), std::string::npos) << blocked.err;
  EXPECT_NE(blocked.out.find("Converted 0 of 1 file, 1 failed"), std::string::npos) << blocked.out;
  EXPECT_TRUE(Files() == before);
}

// Memory that runs out fails that file alone, said in its line; the other
// files convert and the summary comes as always.
TEST_F(TamarakCommand, MemoryThatRunsOutFailsOnlyItsFile) {
#ifdef _WIN32
  GTEST_SKIP() << "no shell here to limit a program's address space";
#endif
  if (test::kSanitizerReservesAddressSpace) GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
  // 20 MiB of text, in an address space of 40 MB; more than a document
  // may hold, so it is put in by hand.
  Save big = test::SampleSave();
  big.title.hero_name = "BIG";
  std::string document;
  ASSERT_TRUE(WriteDocument(big, document));
  document.replace(document.find(">BIG<") + 1, 3, std::string(20 << 20, 'a'));
  PutFile("Save03.xml", document);
  PutDocument("Save04.xml");
  PutBinary("Save03.lsd");
  const std::string old_save = Read("Save03.lsd");
  Outcome run = test::RunProgram("/bin/sh", {"-c", "ulimit -v 40000 && exec \"$0\" -j 2 Save03.xml Save04.xml",
                                 TAMARAK_TAMARAK}, game_.path(), "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Save03.xml could not be converted: there was not enough memory for it; Save03.lsd was left "
                     "as it was.\n");
  EXPECT_NE(run.out.find("Converted 1 of 2 files, 1 failed"), std::string::npos) << run.out;
  EXPECT_EQ(Read("Save03.lsd"), old_save);
  EXPECT_TRUE(Exists("Save04.lsd"));
}

// A database document of `count` empty elements in each of `lists`: a few
// bytes each in the file, whole records of defaults in memory.
std::string EmptyElements(const std::vector<std::pair<const char*, const char*>>& lists, size_t count) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LDB><Database>";
  for (const auto& list : lists) {
    text += std::string("<") + list.first + ">";
    for (size_t i = 1; i <= count; ++i) text += std::string("<") + list.second + " id=\"" + std::to_string(i) + "\"/>";
    text += std::string("</") + list.first + ">";
  }
  return text + "</Database></LDB>\n";
}

// Records beyond a file's first share of the batch's memory are read again
// with the whole limit; beyond that limit (counted with what their
// defaults hold) the file fails alone.
TEST_F(TamarakCommand, AFileBeyondTheRecordLimitFailsAlone) {
  std::filesystem::create_directory(game_.File("large"));
  std::filesystem::create_directory(game_.File("hostile"));
  // 60,000 chipsets take about 48 MiB; the five lists below over 256 MiB
  // (by the records' sizes alone, about 170 MiB).
  PutFile("large/RPG_RT.ldb.xml", EmptyElements({{"chipsets", "Chipset"}}, 60000));
  PutFile("hostile/RPG_RT.ldb.xml", EmptyElements({{"actors", "Actor"},
                                                    {"classes", "Class"},
                                                    {"items", "Item"},
                                                    {"terrains", "Terrain"},
                                                    {"chipsets", "Chipset"}},
                                                   100000));
  Outcome run = Run("pack -j 2 hostile/RPG_RT.ldb.xml large/RPG_RT.ldb.xml");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Converted 1 of 2 files, 1 failed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("hostile/RPG_RT.ldb.xml holds far more than any real document"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("large/"), std::string::npos) << "the retried file says nothing: " << run.err;
  EXPECT_FALSE(Exists("hostile/RPG_RT.ldb"));
  Database packed;
  ASSERT_TRUE(LoadBinary(game_.File("large/RPG_RT.ldb"), packed));
  EXPECT_EQ(packed.chipsets.size(), 60000u);
}

// Five files that each take the whole limit, converted at once, hold the
// batch's memory together (about 1.5 GiB before it was bounded); the
// largest child's peak is what getrusage reports for the children.
TEST_F(TamarakCommand, FilesConvertedAtOnceStayWithinTheBatchMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "no peak memory of a child process here";
#else
  if (test::kSanitizerReservesAddressSpace) GTEST_SKIP() << "the sanitizer's own memory would be counted";
  const std::string hostile = EmptyElements({{"actors", "Actor"},
                                             {"classes", "Class"},
                                             {"items", "Item"},
                                             {"terrains", "Terrain"},
                                             {"chipsets", "Chipset"}},
                                            100000);
  std::string files;
  for (int i = 1; i <= 5; ++i) {
    const std::string folder = "game" + std::to_string(i);
    std::filesystem::create_directory(game_.File(folder));
    PutFile(folder + "/RPG_RT.ldb.xml", hostile);
    files += " " + folder + "/RPG_RT.ldb.xml";
  }
  Outcome run = Run("pack -j 5" + files);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Converted 0 of 5 files, 5 failed"), std::string::npos) << run.out;
  struct rusage children {};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LE(children.ru_maxrss, 1L << 20) << "kilobytes at the peak of the largest child";
#endif
}

TEST_F(TamarakCommand, HelpStatesTheMemoryOfABatch) {
  Outcome help = Run("--help");
  EXPECT_NE(help.out.find("1 GiB"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("256 MiB"), std::string::npos) << help.out;
}
