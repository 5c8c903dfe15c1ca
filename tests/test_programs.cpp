// The two converter programs: slot choice, the files they write, and every
// way a run can fail, with its message and exit status.
#include "program_runner.h"

namespace {

using tamarak::Save;
using test::kFullTrace;
using test::kPackBanner;
using test::kPrompt;
using test::kUnpackBanner;
using test::Outcome;
using test::ProgramsTest;

}  // namespace

TEST_F(ProgramsTest, PacksaveWritesTheBinarySaveOfTheSlot) {
  PutDocument("Save03.xml");
  Outcome run = Pack("3", "unread\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kPackBanner) + kFullTrace + "Wrote Save to Save03.lsd, enjoy!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.rest, "unread\n") << "a successful run does not wait";

  Save packed;
  ASSERT_TRUE(tamarak::LoadBinary(game_.File("Save03.lsd"), packed));
  Save expected = test::SampleSave();
  EXPECT_NE(packed.title.timestamp, expected.title.timestamp) << "packsave stamps the save";
  expected.title.timestamp = packed.title.timestamp;
  EXPECT_TRUE(packed == expected);
  EXPECT_EQ(Files().size(), 2u) << "no .bak without an old save";
}

TEST_F(ProgramsTest, UnpacksaveWritesTheDocumentOfTheSlot) {
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=1252\n");
  PutBinary("Save12.lsd");
  Outcome run = Unpack("12", "unread\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kUnpackBanner) + "Wrote Save to Save12.xml, enjoy!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.rest, "unread\n") << "a successful run does not wait";

  Save unpacked;
  tamarak::Result loaded = tamarak::LoadDocument(game_.File("Save12.xml"), unpacked);
  ASSERT_TRUE(loaded) << loaded.message;
  EXPECT_EQ(loaded.encoding, "1252");
  EXPECT_TRUE(unpacked == test::SampleSave());
  EXPECT_EQ(Files().size(), 3u);
}

TEST_F(ProgramsTest, SlotOutOfRangeIsRefusedAfterOneKey) {
  struct Case {
    const char* argument;
    const char* said;  // after "Invalid Savegame ID: "
  };
  const std::vector<Case> cases = {
      {"0", "0 (must be in range 1-15)"},
      {"16", "16 (must be in range 1-15)"},
      {"-2", "-2 (must be in range 1-15)"},
      {"0016x", "16 (must be in range 1-15)"},
      // Past 32 bits: refused as typed, not wrapped into the range (slot 1).
      {"4294967297", "4294967297 (must be in range 1-15)"},
      {"-4294967295", "-4294967295 (must be in range 1-15)"},
      {"99999999999999999999999", "99999999999999999999999 (must be in range 1-15)"},
      {"abc", "\"abc\" (must be a number in range 1-15)"},
      {"''", "\"\" (must be a number in range 1-15)"},
      {"--version", "\"--version\" (must be a number in range 1-15)"},
  };
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string message = std::string("Invalid Savegame ID: ") + c.said + "\n" + test::kKeyPrompt;
    Outcome pack = Pack(c.argument, "xy\n");
    EXPECT_EQ(pack.status, 1);
    EXPECT_EQ(pack.out, kPackBanner + message);
    EXPECT_EQ(pack.err, "");
    EXPECT_EQ(pack.rest, "y\n") << "waits for exactly one character";
    Outcome unpack = Unpack(c.argument, "xy\n");
    EXPECT_EQ(unpack.status, 1);
    EXPECT_EQ(unpack.out, kUnpackBanner + message);
    EXPECT_EQ(unpack.rest, "y\n");
    EXPECT_EQ(Files(), before);
  }
  // With nothing to read the wait ends at once.
  Outcome closed = Pack("0", "");
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out,
            std::string(kPackBanner) + "Invalid Savegame ID: 0 (must be in range 1-15)\n" + test::kKeyPrompt);
}

TEST_F(ProgramsTest, HelpIsAnsweredWithoutWaiting) {
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  const auto before = Files();
  for (const char* argument : {"--help", "-h", "'/?'"}) {
    SCOPED_TRACE(argument);
    Outcome pack = Pack(argument, "unread\n");
    Outcome unpack = Unpack(argument, "unread\n");
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(pack.out.rfind(std::string(kPackBanner) + "Usage: packsave [SLOT]\n\n", 0), 0u) << pack.out;
    EXPECT_EQ(unpack.out.rfind(std::string(kUnpackBanner) + "Usage: unpacksave [SLOT]\n\n", 0), 0u) << unpack.out;
    for (const Outcome* run : {&pack, &unpack}) {
      EXPECT_NE(run->out.find("SaveNN.xml"), std::string::npos) << run->out;
      EXPECT_NE(run->out.find("\nExit status: 0 when the slot was"), std::string::npos) << run->out;
      EXPECT_EQ(run->out.back(), '\n');
      EXPECT_EQ(run->err, "");
      EXPECT_EQ(run->rest, "unread\n") << "no prompt, no wait";
    }
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(ProgramsTest, SlotArgumentIsReadLikeAtoi) {
  struct Case {
    const char* arguments;
    int slot;
    const char* ignored;  // the warning about further arguments; "" for none
  };
  const std::vector<Case> cases = {
      {"7x", 7, ""},
      {"' 7'", 7, ""},
      {"015", 15, ""},
      {"+2", 2, ""},
      {"3 99", 3, "The argument \"99\" after the slot is ignored: one slot is converted per run.\n"},
      {"4 Save05.xml 'a b'", 4,
       "The arguments \"Save05.xml\" \"a b\" after the slot are ignored: one slot is converted per run.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string name = test::SlotName(c.slot);
    PutDocument(name + ".xml");
    Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kPackBanner) + kFullTrace + "Wrote Save to " + name + ".lsd, enjoy!\n");
    EXPECT_EQ(run.err, c.ignored);
    EXPECT_TRUE(std::filesystem::exists(game_.File(name + ".lsd")));
    std::filesystem::remove(game_.File(name + ".lsd"));
    std::filesystem::remove(game_.File(name + ".xml"));
  }
  EXPECT_TRUE(Files().empty());
}

// What a rejected entry at the prompt is told before the prompt comes again.
std::string Rejected(const std::string& said) { return "Invalid Savegame ID: " + said + "\n"; }
const char kRange[] = " (must be in range 1-15)";

TEST_F(ProgramsTest, PromptAsksUntilASlotIsEntered) {
  struct Case {
    std::string input;
    std::string between;  // what stands between the banner and the final line
    int slot;
    const char* rest;
  };
  const std::string p = kPrompt;
  const std::vector<Case> cases = {
      // The bad line is discarded whole, and said to be no number.
      {"abc\n5\n", p + Rejected("\"abc\" (must be a number in range 1-15)") + p, 5, ""},
      {"5 6\nnext\n", p, 5, "next\n"},  // the rest of the line goes too
      {"\n\n4\n", p, 4, ""},            // blank lines do not end the scan
      {"0\n16\n-3\n9\n",
       p + Rejected(std::string("0") + kRange) + p + Rejected(std::string("16") + kRange) + p +
           Rejected(std::string("-3") + kRange) + p,
       9, ""},
      // Past 32 bits: not slot 1, as a wrapped number would be.
      {"4294967297\n2\n", p + Rejected(std::string("4294967297") + kRange) + p, 2, ""},
      {"  11  \nafter", p, 11, "after"},
      // A long entry is shown cut short; the whole line is discarded.
      {std::string(100, 'z') + "\n3\n",
       p + Rejected("\"" + std::string(40, 'z') + "...\" (must be a number in range 1-15)") + p, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string name = test::SlotName(c.slot);
    PutBinary(name + ".lsd", Save{});
    Outcome run = Unpack("", c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kUnpackBanner + c.between + "Wrote Save to " + name + ".xml, enjoy!\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.rest, c.rest);
    EXPECT_TRUE(std::filesystem::exists(game_.File(name + ".xml")));
    std::filesystem::remove(game_.File(name + ".xml"));
    std::filesystem::remove(game_.File(name + ".lsd"));
  }
}

TEST_F(ProgramsTest, EndOfInputAtThePromptEndsTheProgram) {
  struct Case {
    const char* input;
    std::string out;  // after the banner
    const char* err;
  };
  const std::string p = kPrompt;
  const char kOpenLine[] = "\nNo savegame ID was entered; nothing was converted.\n";
  const char kClosedLine[] = "No savegame ID was entered; nothing was converted.\n";
  const std::string abc = Rejected("\"abc\" (must be a number in range 1-15)");
  const std::vector<Case> cases = {
      {"", p, kOpenLine},
      {"abc", p + abc, kClosedLine},  // the entry is judged; its line was ended by the message
      {"abc\n", p + abc + p, kOpenLine},
      {"\n\n", p, kOpenLine},
      {"0\n", p + Rejected(std::string("0") + kRange) + p, kOpenLine},
      {"x\ny\n", p + Rejected("\"x\" (must be a number in range 1-15)") + p +
                     Rejected("\"y\" (must be a number in range 1-15)") + p,
       kOpenLine},
  };
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Outcome pack = Pack("", c.input);
    EXPECT_EQ(pack.status, 1);
    EXPECT_EQ(pack.out, kPackBanner + c.out);
    EXPECT_EQ(pack.err, c.err);
    Outcome unpack = Unpack("", c.input);
    EXPECT_EQ(unpack.status, 1);
    EXPECT_EQ(unpack.out, kUnpackBanner + c.out);
    EXPECT_EQ(unpack.err, c.err);
    EXPECT_EQ(Files(), before);
  }
}

// Every way a run can fail: the first line on standard output, a part of
// the reason on standard error, exit status 1, one key waited for, and no
// file of the game folder changed, added or removed.
TEST_F(ProgramsTest, EveryFailureExitsWithStatusOneAndChangesNothing) {
  std::string sample;
  ASSERT_TRUE(tamarak::WriteBinary(test::SampleSave(), sample));
  Save unwritable = test::SampleSave();
  // An event command with code 0 cannot be written: it would read back as
  // the end of its list.
  unwritable.events.events.at(0).commands.push_back(tamarak::EventCommand{});
  struct Case {
    const char* what;
    bool pack;  // packsave, or unpacksave
    std::function<void()> prepare;
    std::string first_line;
    std::string reason;  // a part of standard error
  };
  auto folder = [this](const char* name) { return [=] { std::filesystem::create_directory(game_.File(name)); }; };
  auto put = [this](const char* name, std::string bytes) { return [=] { PutFile(name, bytes); }; };
  std::string typo;
  ASSERT_TRUE(tamarak::WriteDocument(Save{}, typo));
  typo.replace(typo.find("<Save>") + 6, 0, "<gld>965</gld>");
  const std::vector<Case> cases = {
      {"document missing", true, [] {}, "Loading Save Save04.xml failed!\n",
       "Couldn't find the document Save04.xml; unpacksave makes it from Save04.lsd.\n"},
      {"document is a folder", true, folder("Save04.xml"), "Loading Save Save04.xml failed!\n", "Save04.xml"},
      {"document not well-formed", true, put("Save04.xml", "<LSD><Save>"), "Loading Save Save04.xml failed!\n",
       "Save04.xml is not well-formed XML (line 1); Save04.lsd was left as it was.\n"},
      {"document with a problem", true, put("Save04.xml", typo), "Loading Save Save04.xml failed!\n",
       "Save04.xml has 1 problem; Save04.lsd was left as it was.\n"},
      {"code page that cannot be converted", true,
       [&] {
         PutDocument("Save04.xml");
         PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=12345\n");
       },
       "Saving Save Save04.lsd failed!\n", "12345"},
      {"save cannot be written", true, [&] { PutDocument("Save04.xml", unwritable); }, "Saving Save Save04.lsd failed!\n",
       "Save04.lsd"},
      {"a folder in the save's place", true,
       [&] {
         PutDocument("Save04.xml");
         std::filesystem::create_directory(game_.File("Save04.lsd"));
       },
       "Saving Save Save04.lsd failed!\n", "Save04.lsd"},
      {"save missing", false, [] {}, "Loading Save Save04.lsd failed!\n", "Save04.lsd"},
      {"save is a folder", false, folder("Save04.lsd"), "Loading Save Save04.lsd failed!\n", "Save04.lsd"},
      {"save cut short", false, put("Save04.lsd", sample.substr(0, sample.size() - 7)),
       "Loading Save Save04.lsd failed!\n", "Save04.lsd"},
      {"not a save", false, put("Save04.lsd", "Hello, world!"), "Loading Save Save04.lsd failed!\n", "Save04.lsd"},
      {"save with an unconvertible code page", false,
       [&] {
         PutBinary("Save04.lsd");
         PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=12345\n");
       },
       "Loading Save Save04.lsd failed!\n", "12345"},
      {"a folder in the document's place", false,
       [&] {
         PutBinary("Save04.lsd");
         std::filesystem::create_directory(game_.File("Save04.xml"));
       },
       "Saving Save Save04.xml failed!\n", "Save04.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(game_.path())) std::filesystem::remove_all(entry);
    c.prepare();
    const auto before = Files();
    Outcome run = c.pack ? Pack("4", "k\n") : Unpack("4", "k\n");
    EXPECT_EQ(run.status, 1);
    const std::string banner = c.pack ? kPackBanner : kUnpackBanner;
    EXPECT_EQ(run.out.substr(0, banner.size()), banner);
    // The first line starts a line of its own, also after the field trace.
    EXPECT_NE(run.out.find("\n" + c.first_line), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("enjoy"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    if (c.pack) {
      EXPECT_EQ(run.err.find("save file"), std::string::npos) << "a document is no save file: " << run.err;
    }
    const std::string prompt = test::kKeyPrompt;
    ASSERT_GE(run.out.size(), prompt.size());
    EXPECT_EQ(run.out.substr(run.out.size() - prompt.size()), prompt) << "says that it waits";
    EXPECT_EQ(run.rest, "\n") << "waits for one key";
    EXPECT_EQ(Files(), before);
  }
}

// Memory that runs out is reported like any other failure of its step,
// not by the end of a program that did not catch it.
TEST_F(ProgramsTest, MemoryThatRunsOutIsAFailureWithStatusOne) {
#ifdef _WIN32
  GTEST_SKIP() << "no shell here to limit a program's address space";
#endif
  if (test::kSanitizerReservesAddressSpace) GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
  // 20 MiB of text, in an address space of 40 MB; more than a document
  // may hold, so it is put in by hand.
  Save big = test::SampleSave();
  big.title.hero_name = "BIG";
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(big, document));
  document.replace(document.find(">BIG<") + 1, 3, std::string(20 << 20, 'a'));
  PutFile("Save03.xml", document);
  PutBinary("Save03.lsd");
  const auto before = Files();
  // The shell sets the limit and then becomes packsave.
  Outcome run = test::RunProgram("/bin/sh", {"-c", "ulimit -v 40000 && exec \"$0\" 3", TAMARAK_PACKSAVE},
                                 game_.path(), "k");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string(kPackBanner) + "Loading Save Save03.xml failed!\n" + test::kKeyPrompt);
  EXPECT_EQ(run.err, "There was not enough memory to convert Save03.xml.\n");
  EXPECT_EQ(run.rest, "");
  EXPECT_TRUE(Files() == before) << "the old save stays, and no .bak is made";
}

// A file that is there but may not be opened is reported with the
// system's reason, not as missing.
TEST_F(ProgramsTest, UnreadableInputIsReportedWithItsCause) {
  if (test::PermissionsAreBypassed()) GTEST_SKIP() << "this user reads files without read permission";
  PutDocument("Save02.xml");
  PutBinary("Save02.lsd");
  for (const char* name : {"Save02.xml", "Save02.lsd"}) {
    std::filesystem::permissions(game_.File(name), std::filesystem::perms::none);
  }
  const auto before = Files();
  Outcome pack = Pack("2", "k");
  Outcome unpack = Unpack("2", "k");
  for (const Outcome* run : {&pack, &unpack}) {
    EXPECT_EQ(run->status, 1);
    EXPECT_NE(run->err.find("ermission denied"), std::string::npos) << run->err;
    EXPECT_EQ(run->err.find("Couldn't find"), std::string::npos) << run->err;
    EXPECT_EQ(run->rest, "");
  }
  EXPECT_NE(pack.out.find("Loading Save Save02.xml failed!\n"), std::string::npos) << pack.out;
  EXPECT_NE(unpack.out.find("Loading Save Save02.lsd failed!\n"), std::string::npos) << unpack.out;
  EXPECT_EQ(Files(), before);
}

TEST_F(ProgramsTest, ReadOnlyFolderFailsAndKeepsEveryFile) {
  if (test::PermissionsAreBypassed()) GTEST_SKIP() << "this user writes into read-only folders";
  PutDocument("Save02.xml");
  PutBinary("Save02.lsd", Save{});
  PutBinary("Save03.lsd", Save{});
  const auto before = Files();
  std::filesystem::permissions(game_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Outcome pack = Pack("2", "k");
  Outcome unpack = Unpack("2", "k");
  Outcome fresh = Unpack("3", "k");
  std::filesystem::permissions(game_.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(pack.status, 1);
  EXPECT_NE(pack.out.find("Saving Save Save02.lsd failed!\n"), std::string::npos) << pack.out;
  EXPECT_EQ(unpack.status, 1);
  EXPECT_NE(unpack.out.find("Saving Save Save02.xml failed!\n"), std::string::npos) << unpack.out;
  // A new file's name has no folder: it goes into the current one.
  EXPECT_NE(fresh.err.find("Couldn't write Save03.xml: permission denied in the current folder.\n"),
            std::string::npos)
      << fresh.err;
  EXPECT_EQ(Files(), before) << "no .bak, no temporary file";
}
