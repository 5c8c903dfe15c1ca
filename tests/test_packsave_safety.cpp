// What keeps a user's save safe from a mistake in the document: packsave
// refuses a document with problems or made for another code page, warns
// when the save changed since the unpack, and keeps the save it replaces
// as SaveNN.lsd.bak. unpacksave says which code page it assumed.
#include "program_runner.h"

namespace {

using tamarak::Save;
using test::kFullTrace;
using test::kPackBanner;
using test::kUnpackBanner;
using test::Outcome;
using test::ProgramsTest;

// `document` with its first element `name` (start tag to end tag) replaced
// by `replacement`.
std::string WithElement(std::string document, const std::string& name, const std::string& replacement) {
  size_t start = document.find("<" + name + ">");
  size_t end = document.find("</" + name + ">", start);
  EXPECT_NE(end, std::string::npos) << "no element " << name;
  if (end == std::string::npos) return document;
  return document.replace(start, end + name.size() + 3 - start, replacement);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// `document` with the attributes of its root element replaced by `attributes`
// (" encoding=\"932\"", or "" for none).
std::string WithRootAttributes(std::string document, const std::string& attributes) {
  size_t start = document.find("<LSD");
  size_t end = document.find('>', start);
  return document.replace(start, end + 1 - start, "<LSD" + attributes + ">");
}

const char kHead[] = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n";

class PacksaveSafetyTest : public ProgramsTest {
 protected:
  // The sample save as the old Save05.lsd and `document` as Save05.xml;
  // packs them, expecting a refusal that changes nothing.
  Outcome ExpectRefused(const std::string& document) {
    PutBinary("Save05.lsd");
    PutFile("Save05.xml", document);
    const auto before = Files();
    Outcome run = Pack("5", "k");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, std::string(kPackBanner) + "Loading Save Save05.xml failed!\n" + test::kKeyPrompt);
    EXPECT_EQ(run.rest, "") << "waits for a key";
    EXPECT_EQ(Files(), before) << "the old save stays byte for byte, and no .bak is made";
    return run;
  }
  // The last line of standard error.
  static std::string LastLine(const std::string& err) {
    size_t end = err.size() > 0 ? err.size() - 1 : 0;
    size_t start = err.rfind('\n', end > 0 ? end - 1 : 0);
    return err.substr(start == std::string::npos || end == 0 ? 0 : start + 1);
  }
};

}  // namespace

// Each of these would have packed a default value, or an empty save, over
// the user's real one. The problem is named on its own line, then one line
// says what to fix.
TEST_F(PacksaveSafetyTest, DocumentWithAProblemIsNotPacked) {
  std::string good;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), good));
  struct Case {
    const char* what;
    std::string document;
    std::string named;  // a part of the problem's own line
  };
  const std::vector<Case> cases = {
      {"typo in a tag", WithElement(good, "gold", "<gld>965</gld>"), "'gld'"},
      {"wrong case of a tag", WithElement(good, "gold", "<Gold>965</Gold>"), "'Gold'"},
      {"text for a number", WithElement(good, "gold", "<gold>lots</gold>"), "lots"},
      {"text after a number", WithElement(good, "gold", "<gold>12abc</gold>"), "12abc"},
      {"number beyond 32 bits", WithElement(good, "gold", "<gold>99999999999</gold>"), "99999999999"},
      {"number beyond a byte", WithElement(good, "transition_out", "<transition_out>300</transition_out>"), "300"},
      {"text for a flag", WithElement(good, "save_allowed", "<save_allowed>maybe</save_allowed>"), "maybe"},
      {"foreign element beside Save", Replaced(good, "</LSD>", "<notes/>\n</LSD>"), "notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome run = ExpectRefused(c.document);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line "), std::string::npos) << "a problem line says where it is: " << run.err;
    EXPECT_EQ(LastLine(run.err), "Save05.xml has 1 problem; Save05.lsd was left as it was.\n") << run.err;
  }
}

TEST_F(PacksaveSafetyTest, ProblemsAreCountedInTheLastLine) {
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document));
  document = WithElement(document, "gold", "<gld>1</gld>");
  document = WithElement(document, "steps", "<steps>many</steps>");
  document = WithElement(document, "hero_level", "<hero_level>1x</hero_level>");
  Outcome run = ExpectRefused(document);
  EXPECT_EQ(LastLine(run.err), "Save05.xml has 3 problems; Save05.lsd was left as it was.\n") << run.err;
}

// A save's element misnamed, or no save at all: packing would put an
// empty save in place of the real one.
TEST_F(PacksaveSafetyTest, DocumentWithoutItsSaveIsNotPacked) {
  std::string good;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), good));
  struct Case {
    const char* what;
    std::string document;
  };
  const std::vector<Case> cases = {
      {"lower-case save", std::string(kHead) + "<LSD><save/></LSD>\n"},
      {"upper-case save", std::string(kHead) + "<LSD><SAVE/></LSD>\n"},
      {"foreign element", std::string(kHead) + "<LSD><foo/></LSD>\n"},
      {"whole save misnamed", Replaced(Replaced(good, "<Save>", "<save>"), "</Save>", "</save>")},
      {"root is not LSD", Replaced(WithRootAttributes(good, ""), "LSD>", "LDB>")},
      {"another document", std::string(kHead) + "<notes>my todo list</notes>\n"},
      {"no Save element", std::string(kHead) + "<LSD>\n</LSD>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome run = ExpectRefused(c.document);
    const std::string last = LastLine(run.err);
    EXPECT_NE(last.find("Save05.xml "), std::string::npos) << run.err;
    EXPECT_NE(last.find("; Save05.lsd was left as it was.\n"), std::string::npos) << run.err;
  }
}

TEST_F(PacksaveSafetyTest, DocumentThatIsNotXmlIsNotPacked) {
  std::string good;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), good));
  struct Case {
    const char* what;
    std::string document;
  };
  const std::vector<Case> cases = {
      {"unescaped ampersand", std::string(good).replace(good.find("<hero_name>") + 11, 0, "Tom & ")},
      {"cut off halfway", good.substr(0, good.size() / 2)},
      {"cut off before the last end tag", good.substr(0, good.rfind("</LSD>"))},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome run = ExpectRefused(c.document);
    const std::string last = LastLine(run.err);
    EXPECT_EQ(last.rfind("Save05.xml is not well-formed XML (line ", 0), 0u) << run.err;
    EXPECT_NE(last.find("); Save05.lsd was left as it was.\n"), std::string::npos) << run.err;
  }
}

TEST_F(PacksaveSafetyTest, CleanDocumentIsPacked) {
  PutDocument("Save05.xml");
  Outcome run = Pack("5");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kPackBanner) + kFullTrace + "Wrote Save to Save05.lsd, enjoy!\n");
  EXPECT_EQ(run.err, "");
}

// The document says which code page its text was made for; packing it for
// a game with another one would turn its text into other characters.
TEST_F(PacksaveSafetyTest, DocumentOfAnotherCodePageIsNotPacked) {
  tamarak::Options made_for_932;
  made_for_932.encoding = "932";
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document, made_for_932));
  struct Case {
    const char* what;
    const char* ini;  // RPG_RT.ini, or none
    const char* game;
  };
  // Where there is no RPG_RT.ini at all, the document's code page is taken
  // as the game's (test_code_page_programs.cpp).
  const std::vector<Case> cases = {
      {"no key", "[Tamarak]\n", "1252"},
      {"another code page", "[Tamarak]\nEncoding=1250\n", "1250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(game_.File("RPG_RT.ini"));
    if (c.ini) PutFile("RPG_RT.ini", c.ini);
    Outcome run = ExpectRefused(document);
    EXPECT_NE(run.err.find("Save05.xml was made with code page 932, but the game's code page is " +
                           std::string(c.game)),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Save05.lsd was left as it was."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("set Encoding=932 in the [Tamarak] section of RPG_RT.ini"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("remove encoding=\"932\""), std::string::npos) << run.err;
  }
}

// A code page that cannot be converted is the fault to fix first, whatever
// the document records: the refusal is the same as for a document that
// records none.
TEST_F(PacksaveSafetyTest, AGameCodePageThatCannotBeConvertedIsSaidFirst) {
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=99\n");
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document));
  std::vector<Outcome> runs;
  for (const char* recorded : {"", " encoding=\"932\""}) {
    SCOPED_TRACE(recorded);
    PutBinary("Save05.lsd");
    PutFile("Save05.xml", Replaced(document, "<LSD encoding=\"1252\">", std::string("<LSD") + recorded + ">"));
    const auto before = Files();
    runs.push_back(Pack("5", "k"));
    EXPECT_EQ(runs.back().status, 1);
    EXPECT_NE(runs.back().err.find("The code page 99 cannot be converted"), std::string::npos) << runs.back().err;
    EXPECT_EQ(runs.back().err.find("was made with code page"), std::string::npos) << runs.back().err;
    EXPECT_EQ(Files(), before);
  }
  EXPECT_EQ(runs[0].out, runs[1].out);
  EXPECT_EQ(runs[0].err, runs[1].err);
}

TEST_F(PacksaveSafetyTest, DocumentOfTheGamesCodePageIsPacked) {
  struct Case {
    const char* what;
    const char* attribute;
    const char* ini;
  };
  const std::vector<Case> cases = {
      {"the key names it", " encoding=\"1250\"", "[Tamarak]\nEncoding=1250\n"},
      {"the default", " encoding=\"1252\"", nullptr},
      {"the document records none", "", "[Tamarak]\nEncoding=1250\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(game_.File("RPG_RT.ini"));
    if (c.ini) PutFile("RPG_RT.ini", c.ini);
    std::string document;
    ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document));
    PutFile("Save05.xml", Replaced(document, "<LSD encoding=\"1252\">", std::string("<LSD") + c.attribute + ">"));
    Outcome run = Pack("5");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

// unpacksave wrote the document after it read the save, so a save that is
// newer was written since: by the game, most likely.
TEST_F(PacksaveSafetyTest, SaveNewerThanItsDocumentIsWarnedAbout) {
  PutDocument("Save07.xml");
  PutBinary("Save07.lsd", Save{});
  const auto document_time = std::filesystem::last_write_time(game_.File("Save07.xml"));
  std::filesystem::last_write_time(game_.File("Save07.lsd"), document_time + std::chrono::hours(1));
  Outcome newer = Pack("7");
  EXPECT_EQ(newer.status, 0);
  EXPECT_EQ(newer.err,
            "Warning: Save07.lsd is newer than Save07.xml: the game may have saved since the document was made; "
            "the save it replaces is kept as Save07.lsd.bak.\n");
  std::string old_save;
  ASSERT_TRUE(tamarak::WriteBinary(Save{}, old_save));
  EXPECT_EQ(test::ReadFile(game_.File("Save07.lsd.bak")), old_save);

  std::filesystem::last_write_time(game_.File("Save07.lsd"), document_time - std::chrono::hours(1));
  Outcome older = Pack("7");
  EXPECT_EQ(older.status, 0);
  EXPECT_EQ(older.err, "") << "a save older than its document is the normal case";
}

// A folder in the save's place is no save that a .bak could keep: the pack
// fails, and says so without a warning that promises one.
TEST_F(PacksaveSafetyTest, AFolderNewerThanTheDocumentIsNoSaveToKeep) {
  PutDocument("Save08.xml");
  std::filesystem::create_directory(game_.File("Save08.lsd"));
  const auto document_time = std::filesystem::last_write_time(game_.File("Save08.xml"));
  std::error_code error;
  std::filesystem::last_write_time(game_.File("Save08.lsd"), document_time + std::chrono::hours(1), error);
  if (error) GTEST_SKIP() << "this system cannot set a folder's time: " << error.message();
  const auto before = Files();
  Outcome run = Pack("8", "k");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Saving Save Save08.lsd failed!"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find(".bak"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("is newer than"), std::string::npos) << run.err;
  EXPECT_EQ(Files(), before);
}

// One generation: each successful pack keeps the save it replaced; a
// failed one leaves both the save and the older .bak as they were.
TEST_F(PacksaveSafetyTest, ReplacedSaveIsKeptAsBak) {
  Save first;
  first.inventory.gold = 1;
  PutBinary("Save09.lsd", first);
  const std::string first_bytes = test::ReadFile(game_.File("Save09.lsd"));

  PutDocument("Save09.xml");
  ASSERT_EQ(Pack("9").status, 0);
  EXPECT_EQ(test::ReadFile(game_.File("Save09.lsd.bak")), first_bytes);
  const std::string second_bytes = test::ReadFile(game_.File("Save09.lsd"));
  ASSERT_NE(second_bytes, first_bytes);

  ASSERT_EQ(Pack("9").status, 0);
  EXPECT_EQ(test::ReadFile(game_.File("Save09.lsd.bak")), second_bytes) << "the .bak is replaced each time";

  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document));
  PutFile("Save09.xml", WithElement(document, "gold", "<gld>1</gld>"));
  auto expected = Files();
  EXPECT_EQ(Pack("9", "k").status, 1);
  EXPECT_EQ(Files(), expected) << "a refused document touches neither the save nor its .bak";
  EXPECT_EQ(Files().size(), 3u) << "and leaves no temporary file";

  Save unwritable = test::SampleSave();
  unwritable.events.events.at(0).commands.push_back(tamarak::EventCommand{});
  PutDocument("Save09.xml", unwritable);
  expected = Files();
  EXPECT_EQ(Pack("9", "k").status, 1);
  EXPECT_EQ(Files(), expected) << "a failed write touches neither the save nor its .bak";
}

TEST_F(PacksaveSafetyTest, NoBakWithoutAnOldSave) {
  PutDocument("Save10.xml");
  ASSERT_EQ(Pack("10").status, 0);
  EXPECT_FALSE(std::filesystem::exists(game_.File("Save10.lsd.bak")));
}

// Without the key, text beyond ASCII may be in any code page: one line
// says which one was assumed and how to name the right one.
TEST_F(PacksaveSafetyTest, UnpacksaveSaysWhichCodePageItAssumed) {
  Save ascii;
  ascii.title.hero_name = "Alex";
  struct Case {
    const char* what;
    Save save;
    const char* ini;
    bool hint;
  };
  const std::vector<Case> cases = {
      {"accents, no RPG_RT.ini", test::SampleSave(), nullptr, true},
      {"accents, no key", test::SampleSave(), "[Tamarak]\n", true},
      {"accents, the key set", test::SampleSave(), "[Tamarak]\nEncoding=1252\n", false},
      {"plain ASCII, no key", ascii, nullptr, false},
      // The warning about the value already says which code page is used.
      {"accents, a key that names no code page", test::SampleSave(), "[Tamarak]\nEncoding=abc\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(game_.File("RPG_RT.ini"));
    if (c.ini) PutFile("RPG_RT.ini", c.ini);
    PutBinary("Save11.lsd", c.save);
    Outcome run = Unpack("11");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kUnpackBanner) + "Wrote Save to Save11.xml, enjoy!\n");
    if (c.hint) {
      EXPECT_EQ(run.err,
                "Save11.lsd holds text beyond ASCII and RPG_RT.ini names no code page, so it was read as 1252 "
                "(Western European); if its text looks wrong in Save11.xml, set Encoding in the [Tamarak] section "
                "of RPG_RT.ini (for example Encoding=932 for Japanese) and unpack it again.\n");
    } else {
      EXPECT_EQ(run.err.find("holds text beyond ASCII"), std::string::npos) << run.err;
    }
  }
}
