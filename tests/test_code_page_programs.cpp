// The game's code page as the three programs settle it: --encoding must
// name a code page, "0" is the default one everywhere, and where the
// binary file's folder has no RPG_RT.ini the code page a document records
// is the game's.
#include "program_runner.h"
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "text/text_encoding.h"

namespace {

using tamarak::Options;
using tamarak::Save;
using test::Outcome;

const char kKana[] = "\xE3\x81\x82\xE3\x81\x84";  // two hiragana: 82 A0 82 A2 in code page 932

Options InCodePage(const std::string& name) {
  Options options;
  options.encoding = name;
  return options;
}

Save JapaneseSave() {
  Save save;
  save.title.hero_name = kKana;
  save.title.timestamp = 41234.5;
  return save;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The document of JapaneseSave() whose root records `encoding` (as written,
// also when it is no code page).
std::string DocumentRecording(const std::string& encoding) {
  std::string document;
  EXPECT_TRUE(tamarak::WriteDocument(JapaneseSave(), document, InCodePage("932")));
  return Replaced(document, "<LSD encoding=\"932\">", "<LSD encoding=\"" + encoding + "\">");
}

class CodePagePrograms : public test::ProgramsTest {
 protected:
  Outcome Tamarak(const std::string& args) { return Execute(TAMARAK_TAMARAK, args, ""); }
  std::string Read(const std::string& name) const { return test::ReadFile(game_.File(name)); }
  std::string HeroNameIn(const std::string& name, const std::string& code_page) {
    Save save;
    tamarak::Result loaded = tamarak::LoadBinary(game_.File(name), save, InCodePage(code_page));
    EXPECT_TRUE(loaded) << loaded.message;
    return save.title.hero_name;
  }
};

TEST_F(CodePagePrograms, AnEncodingThatIsNoCodePageMakesTheCommandLineUnusable) {
  std::string binary;
  ASSERT_TRUE(tamarak::WriteBinary(JapaneseSave(), binary, InCodePage("932")));
  PutFile("Save01.lsd", binary);
  const auto before = Files();
  for (const char* name : {"shift_jis", "abc", "0x3A4", "932x", "-5", "12345"}) {
    for (const std::string& form : {std::string("--encoding ") + name, std::string("'--encoding=") + name + "'"}) {
      SCOPED_TRACE(form);
      Outcome run = Tamarak(form + " Save01.lsd");
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind(std::string("tamarak: --encoding ") + name + ": ", 0), 0u) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      EXPECT_EQ(Files(), before);
    }
  }
  EXPECT_NE(Tamarak("--encoding shift_jis Save01.lsd").err.find("is no code page: a code page is named by its number"),
            std::string::npos);
  EXPECT_NE(Tamarak("--encoding 12345 Save01.lsd").err.find("the code page 12345 cannot be converted here"),
            std::string::npos);
}

TEST_F(CodePagePrograms, EncodingZeroIsTheDefaultCodePage) {
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("Save01.lsd"), Save{}));
  Outcome run = Tamarak("--encoding 0 Save01.lsd");
  ASSERT_EQ(run.status, 0) << run.err;
  Save unpacked;
  tamarak::Result loaded = tamarak::LoadDocument(game_.File("Save01.lsd.xml"), unpacked);
  ASSERT_TRUE(loaded) << loaded.message;
  EXPECT_EQ(loaded.encoding, std::to_string(tamarak::TextEncoding::DefaultCodePage()));
}

// Unpacked into a folder of its own in a game of code page 932, the
// documents pack there again in 932: that folder has no RPG_RT.ini, so
// the code page the documents record is the game's. An RPG_RT.ini there
// that names another one is the game's, and the document is refused.
TEST_F(CodePagePrograms, WithoutRpgRtIniTheDocumentsCodePageIsTheGames) {
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=932\n");
  std::string binary;
  ASSERT_TRUE(tamarak::WriteBinary(JapaneseSave(), binary, InCodePage("932")));
  PutFile("Save01.lsd", binary);
  std::filesystem::create_directory(game_.File("tr"));
  ASSERT_EQ(Tamarak("unpack -d tr Save01.lsd").status, 0);

  Outcome packed = Tamarak("pack tr/Save01.lsd.xml");
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  EXPECT_EQ(test::Hex(Read("tr/Save01.lsd")), test::Hex(binary)) << "byte for byte, in 932";

  PutFile("tr/RPG_RT.ini", "[Tamarak]\nEncoding=1252\n");
  const auto before = Files();
  const std::string kept = Read("tr/Save01.lsd");
  Outcome refused = Tamarak("pack tr/Save01.lsd.xml");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("tr/Save01.lsd.xml was made with code page 932, but the game's is 1252 (from "
                             "tr/RPG_RT.ini); tr/Save01.lsd was left as it was."),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("Give --encoding 932"), std::string::npos) << refused.err;
  EXPECT_EQ(Read("tr/Save01.lsd"), kept);
  // The option still wins over both.
  Outcome forced = Tamarak("pack --encoding 932 tr/Save01.lsd.xml");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(test::Hex(Read("tr/Save01.lsd")), test::Hex(binary));
}

TEST_F(CodePagePrograms, PacksaveWithoutRpgRtIniPacksInTheDocumentsCodePage) {
  PutFile("Save02.xml", DocumentRecording("932"));
  Outcome run = Pack("2");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(Read("Save02.lsd").find("\x82\xA0\x82\xA2"), std::string::npos) << "the kana in 932";
  EXPECT_EQ(HeroNameIn("Save02.lsd", "932"), kKana);
}

// "0" records the default code page, so it agrees with a game that names
// none, and the advice for another game names the number, not "0".
TEST_F(CodePagePrograms, ADocumentRecordingZeroIsOfTheDefaultCodePage) {
  const std::string number = std::to_string(tamarak::TextEncoding::DefaultCodePage());
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document));
  document = Replaced(document, "<LSD encoding=\"" + number + "\">", "<LSD encoding=\"0\">");
  ASSERT_NE(document.find("<LSD encoding=\"0\">"), std::string::npos);
  PutFile("Save03.xml", document);

  PutFile("RPG_RT.ini", "[Tamarak]\n");
  Outcome agreed = Pack("3");
  EXPECT_EQ(agreed.status, 0) << agreed.err;
  EXPECT_EQ(agreed.err, "");
  Outcome by_tamarak = Tamarak("pack -o Save04.lsd Save03.xml");
  EXPECT_EQ(by_tamarak.status, 0) << by_tamarak.err;

  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=932\n");
  const auto before = Files();
  Outcome refused = Pack("3", "k");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Save03.xml was made with code page " + number + ", but the game's code page is 932"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("set Encoding=" + number + " in the [Tamarak] section"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("remove encoding=\"0\" from the LSD element"), std::string::npos) << refused.err;
  EXPECT_EQ(Files(), before);
}

// Encoding=0 names the default code page: the refusal says so, rather than
// that RPG_RT.ini names none.
TEST_F(CodePagePrograms, AGameNamingTheDefaultIsSaidToNameIt) {
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=0\n");
  PutFile("Save05.xml", DocumentRecording("932"));
  PutBinary("Save05.lsd");
  const auto before = Files();
  Outcome pack = Pack("5", "k");
  EXPECT_EQ(pack.status, 1);
  EXPECT_NE(pack.err.find("made with code page 932, but the game's code page is 1252 (the default, from RPG_RT.ini)"),
            std::string::npos)
      << pack.err;
  EXPECT_EQ(Files(), before);
}

TEST_F(CodePagePrograms, ADocumentRecordingNoCodePageIsRefused) {
  for (const char* ini : {"", "[Tamarak]\nEncoding=1252\n"}) {
    SCOPED_TRACE(ini);
    std::filesystem::remove(game_.File("RPG_RT.ini"));
    if (*ini) PutFile("RPG_RT.ini", ini);
    PutFile("Save05.xml", DocumentRecording("shift_jis"));
    PutBinary("Save05.lsd");
    const auto before = Files();
    const std::string said =
        "records encoding=\"shift_jis\", which is no code page number; Save05.lsd was left as it was.";
    Outcome pack = Pack("5", "k");
    EXPECT_EQ(pack.status, 1);
    EXPECT_NE(pack.err.find("Save05.xml " + said), std::string::npos) << pack.err;
    Outcome by_tamarak = Tamarak("pack Save05.xml");
    EXPECT_EQ(by_tamarak.status, 1);
    EXPECT_NE(by_tamarak.err.find("Save05.xml " + said), std::string::npos) << by_tamarak.err;
    EXPECT_EQ(Files(), before);
  }
}

// RPG_RT.ini is written by hand, so its value is read leniently, as it
// always was, but no longer silently: "932x" is 932, with a warning.
TEST_F(CodePagePrograms, AnRpgRtIniValueThatOnlyStartsWithANumberIsWarnedAbout) {
  PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=932x\n");
  std::string binary;
  ASSERT_TRUE(tamarak::WriteBinary(JapaneseSave(), binary, InCodePage("932")));
  PutFile("Save06.lsd", binary);
  Outcome run = Unpack("6");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("The Encoding value \"932x\" in RPG_RT.ini is no code page number; the number it starts "
                         "with, 932, is used."),
            std::string::npos)
      << run.err;
  Save unpacked;
  tamarak::Result loaded = tamarak::LoadDocument(game_.File("Save06.xml"), unpacked);
  ASSERT_TRUE(loaded) << loaded.message;
  EXPECT_EQ(loaded.encoding, "932");
  EXPECT_EQ(unpacked.title.hero_name, kKana);
}

}  // namespace
