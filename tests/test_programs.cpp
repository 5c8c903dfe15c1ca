// The two converter programs, run as a user runs them: in the game's
// folder, with a slot on the command line or typed at the prompt.
//
// Standard input comes from a file. What the program left unread of it
// shows whether it waited: a run that waits for a key consumes exactly one
// character and a run that does not wait consumes nothing.
#include <map>

#include "program_runner.h"
#include "tamarak/lsd_file.h"
#include "test_support.h"

namespace {

using tamarak::LsdFile;
using tamarak::Save;

const char kPackBanner[] = "Tamarak Project\nXML to LSD-Converter\n\n";
const char kUnpackBanner[] = "Tamarak Project\nLSD to XML-Converter\n\n";
const char kPrompt[] = "Input Savegame ID (1-15): ";
// packsave's trace for a save in which no top-level field is at its default.
const char kFullTrace[] =
    "\ntitle\nsystem\nscreen\npictures\nparty_location\nboat_location\nship_location\nairship_location\nactors"
    "\ninventory\ntargets\nmap_info\nunknown_70\nevents\ncommon_events";

using Outcome = test::ProgramRun;

class ProgramsTest : public ::testing::Test {
 protected:
  // Runs `program` in the game folder with the shell words `args`.
  Outcome Execute(const char* program, const std::string& args, const std::string& input) {
    return test::RunProgram(program, test::ShellWords(args), game_.path(), input);
  }
  Outcome Pack(const std::string& args, const std::string& input = "") {
    return Execute(TAMARAK_PACKSAVE, args, input);
  }
  Outcome Unpack(const std::string& args, const std::string& input = "") {
    return Execute(TAMARAK_UNPACKSAVE, args, input);
  }

  // The game folder's files and their contents.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(game_.path()))
      files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
    return files;
  }

  static std::string Binary(const Save& save) {
    tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, "");
    LsdFile::WriteBinary(save, out, false);
    return out.Bytes();
  }
  static std::string Document(const Save& save) {
    tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
    LsdFile::WriteDocument(save, out);
    return out.Text();
  }
  void PutDocument(const std::string& name, const Save& save = test::SampleSave()) {
    test::WriteFile(game_.File(name), Document(save));
  }
  void PutBinary(const std::string& name, const Save& save = test::SampleSave()) {
    test::WriteFile(game_.File(name), Binary(save));
  }

  test::ScratchDir game_;  // the current folder, as for the programs
};

}  // namespace

TEST_F(ProgramsTest, PacksaveWritesTheBinarySaveOfTheSlot) {
  PutDocument("Save03.xml");
  Outcome run = Pack("3", "unread\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kPackBanner) + kFullTrace + "Wrote Save to Save03.lsd, enjoy!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.rest, "unread\n") << "a successful run does not wait";

  auto packed = LsdFile::LoadBinary(game_.File("Save03.lsd"));
  ASSERT_TRUE(packed) << tamarak::ErrorMessage;
  Save expected = test::SampleSave();
  EXPECT_NE(packed->title.timestamp, expected.title.timestamp) << "packsave stamps the save";
  expected.title.timestamp = packed->title.timestamp;
  EXPECT_TRUE(*packed == expected);
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(ProgramsTest, UnpacksaveWritesTheDocumentOfTheSlot) {
  PutBinary("Save12.lsd");
  Outcome run = Unpack("12", "unread\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kUnpackBanner) + "Wrote Save to Save12.xml, enjoy!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.rest, "unread\n") << "a successful run does not wait";

  bool well_formed = false;
  auto unpacked = LsdFile::LoadDocument(game_.File("Save12.xml"), &well_formed);
  ASSERT_TRUE(unpacked);
  EXPECT_TRUE(well_formed);
  EXPECT_TRUE(*unpacked == test::SampleSave());
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(ProgramsTest, SlotOutOfRangeIsRefusedAfterOneKey) {
  struct Case {
    const char* argument;
    int shown;
  };
  const std::vector<Case> cases = {{"0", 0}, {"16", 16}, {"-2", -2}, {"abc", 0}, {"''", 0}};
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string message = "Invalid Savegame ID: " + std::to_string(c.shown) + " (must be in range 1-15)";
    Outcome pack = Pack(c.argument, "xy\n");
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(pack.out, kPackBanner + message);
    EXPECT_EQ(pack.rest, "y\n") << "waits for exactly one character";
    Outcome unpack = Unpack(c.argument, "xy\n");
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.out, kUnpackBanner + message);
    EXPECT_EQ(unpack.rest, "y\n");
    EXPECT_EQ(Files(), before);
  }
  // With nothing to read the wait ends at once.
  Outcome closed = Pack("0", "");
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.out, std::string(kPackBanner) + "Invalid Savegame ID: 0 (must be in range 1-15)");
}

TEST_F(ProgramsTest, SlotArgumentIsReadLikeAtoi) {
  struct Case {
    const char* arguments;
    int slot;
  };
  const std::vector<Case> cases = {{"7x", 7}, {"' 7'", 7}, {"015", 15}, {"+2", 2}, {"3 99", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    char name[16];
    std::snprintf(name, sizeof name, "Save%02d", c.slot);
    PutDocument(std::string(name) + ".xml");
    Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kPackBanner) + kFullTrace + "Wrote Save to " + name + ".lsd, enjoy!\n");
    EXPECT_TRUE(std::filesystem::exists(game_.File(std::string(name) + ".lsd")));
    std::filesystem::remove(game_.File(std::string(name) + ".lsd"));
    std::filesystem::remove(game_.File(std::string(name) + ".xml"));
  }
  EXPECT_TRUE(Files().empty());
}

TEST_F(ProgramsTest, PromptAsksUntilASlotIsEntered) {
  struct Case {
    const char* input;
    int prompts;
    int slot;
    const char* rest;
  };
  const std::vector<Case> cases = {
      {"abc\n5\n", 2, 5, ""},           // the bad line is discarded whole
      {"5 6\nnext\n", 1, 5, "next\n"},  // the rest of the line goes too
      {"\n\n4\n", 1, 4, ""},            // blank lines do not end the scan
      {"0\n16\n-3\n9\n", 4, 9, ""},     // out of range asks again, silently
      {"  11  \nafter", 1, 11, "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    char name[16];
    std::snprintf(name, sizeof name, "Save%02d", c.slot);
    PutBinary(std::string(name) + ".lsd");
    Outcome run = Unpack("", c.input);
    EXPECT_EQ(run.status, 0);
    std::string prompts;
    for (int i = 0; i < c.prompts; ++i) prompts += kPrompt;
    EXPECT_EQ(run.out, kUnpackBanner + prompts + "Wrote Save to " + name + ".xml, enjoy!\n");
    EXPECT_EQ(run.rest, c.rest);
    EXPECT_TRUE(std::filesystem::exists(game_.File(std::string(name) + ".xml")));
    std::filesystem::remove(game_.File(std::string(name) + ".xml"));
    std::filesystem::remove(game_.File(std::string(name) + ".lsd"));
  }
}

TEST_F(ProgramsTest, EndOfInputAtThePromptEndsTheProgram) {
  struct Case {
    const char* input;
    int prompts;
  };
  const std::vector<Case> cases = {{"", 1}, {"abc", 1}, {"abc\n", 2}, {"\n\n", 1}, {"0\n", 2}, {"x\ny\n", 3}};
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string prompts;
    for (int i = 0; i < c.prompts; ++i) prompts += kPrompt;
    Outcome pack = Pack("", c.input);
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(pack.out, kPackBanner + prompts);
    Outcome unpack = Unpack("", c.input);
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.out, kUnpackBanner + prompts);
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(ProgramsTest, MissingInputFileIsReported) {
  Outcome pack = Pack("4", "xy");
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.out, std::string(kPackBanner) + "Loading Save Save04.xml failed!\n");
  EXPECT_EQ(pack.err, "Couldn't find Save04.xml save file.\n");
  EXPECT_EQ(pack.rest, "y") << "waits for one character";

  Outcome unpack = Unpack("", "4\nxy");
  EXPECT_EQ(unpack.status, 0);
  EXPECT_EQ(unpack.out, std::string(kUnpackBanner) + kPrompt + "Loading Save Save04.lsd failed!\n");
  EXPECT_EQ(unpack.err, "Couldn't find Save04.lsd save file.\n");
  EXPECT_EQ(unpack.rest, "y");
  EXPECT_TRUE(Files().empty());
}

TEST_F(ProgramsTest, MalformedDocumentLeavesTheSaveAlone) {
  const std::string good = Document(test::SampleSave());
  struct Case {
    const char* what;
    std::string document;
  };
  const std::vector<Case> cases = {
      {"unescaped ampersand", std::string(good).replace(good.find("<hero_name>") + 11, 0, "Tom & ")},
      {"cut off halfway", good.substr(0, good.size() / 2)},
      {"cut off before the last end tag", good.substr(0, good.rfind("</LSD>"))},
      {"empty", ""},
      // Well-formed, but no save: writing it would put an empty save in
      // place of the real one.
      {"another document", "<?xml version=\"1.0\"?><notes>my todo list</notes>\n"},
      {"no Save element", "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LSD>\n</LSD>\n"},
  };
  const std::string old_save = Binary(Save{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(game_.File("Save05.xml"), c.document);
    test::WriteFile(game_.File("Save05.lsd"), old_save);
    const auto before = Files();
    Outcome run = Pack("5", "k");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kPackBanner) + "Loading Save Save05.xml failed!\n");
    EXPECT_NE(run.err, "") << "the parser's message and the reason";
    EXPECT_EQ(run.rest, "");
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(ProgramsTest, DamagedSaveLeavesTheDocumentAlone) {
  const std::string bytes = Binary(test::SampleSave());
  test::WriteFile(game_.File("Save06.lsd"), bytes.substr(0, bytes.size() - 7));
  test::WriteFile(game_.File("Save06.xml"), "my edits");
  const auto before = Files();
  Outcome run = Unpack("6", "k");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kUnpackBanner) + "Loading Save Save06.lsd failed!\n");
  EXPECT_NE(run.err.find("Save06.lsd"), std::string::npos) << run.err;
  EXPECT_EQ(run.rest, "");
  EXPECT_EQ(Files(), before);
}

TEST_F(ProgramsTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  // An event command with code 0 cannot be written: it would read back as
  // the end of its list.
  Save bad = test::SampleSave();
  bad.events.events.at(0).commands.push_back(tamarak::EventCommand{});
  PutDocument("Save08.xml", bad);
  PutBinary("Save08.lsd", Save{});
  auto before = Files();
  Outcome pack = Pack("8", "k");
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.out.substr(0, sizeof kPackBanner - 1), kPackBanner);
  const std::string failed = "Saving Save Save08.lsd failed!\n";
  ASSERT_GE(pack.out.size(), failed.size());
  EXPECT_EQ(pack.out.substr(pack.out.size() - failed.size()), failed);
  EXPECT_EQ(pack.out.find("enjoy"), std::string::npos);
  EXPECT_NE(pack.err.find("Save08.lsd"), std::string::npos) << pack.err;
  EXPECT_EQ(pack.rest, "");
  EXPECT_EQ(Files(), before);

  // A folder where the document should go.
  PutBinary("Save09.lsd");
  std::filesystem::create_directory(game_.File("Save09.xml"));
  before = Files();
  Outcome unpack = Unpack("9", "k");
  EXPECT_EQ(unpack.status, 0);
  EXPECT_EQ(unpack.out, std::string(kUnpackBanner) + "Saving Save Save09.xml failed!\n");
  EXPECT_NE(unpack.err.find("Save09.xml"), std::string::npos) << unpack.err;
  EXPECT_EQ(unpack.rest, "");
  EXPECT_EQ(Files(), before);
}
