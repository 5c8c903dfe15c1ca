// The INI reader and the lookup of the game's code page in RPG_RT.ini.
#include <string>
#include <vector>

#include "tamarak/files.h"
#include "files/ini_file.h"
#include "text/text_encoding.h"
#include "test_support.h"

using tamarak::IniFile;
using tamarak::TextEncoding;

namespace {

// Writes small INI texts into scratch folders and checks what IniFile and the GameEncoding lookup
// make of them. The parsing rules are rows of one table: each row is written to a file, parsed,
// then compared by its first error line and by a list of key lookups. The code page rows do the
// same through RPG_RT.ini and also check the warning handed to a sink. The remaining tests cover
// paths that can't be opened as files, how folder names are joined, and the call that takes no
// folder. In each test the files are put in place before the reader or the lookup runs.
const char kBom[] = "\xEF\xBB\xBF";

class IniFileTest : public ::testing::Test {
 protected:
  // Goes through a real file, so opening and line reading are tested along with the parsing. Every
  // call overwrites the same test.ini, so finish with one result before parsing the next text.
  IniFile Parse(const std::string& content) {
    test::WriteFile(dir_.File("test.ini"), content);
    return IniFile(dir_.File("test.ini"));
  }
  test::ScratchDir dir_{false};
};

struct Lookup {
  std::string section;
  std::string name;
  std::string value;  // kMissing when the key must be absent
};
// Passed to Get as the fallback, so getting it back shows that the key is absent, while an
// expected "" shows a key stored with an empty value. No row may use this text as a real value.
const char kMissing[] = "<missing>";

struct IniCase {
  const char* what;
  std::string content;
  // Counted from 1, and 0 when every line parsed. Only the first bad line is kept, so a row with
  // two bad lines expects the lower number.
  int32_t error_line;
  // May be empty; then the row checks only the error line.
  std::vector<Lookup> lookups;
};

const std::vector<IniCase>& Cases() {
  static const std::vector<IniCase> cases = {
      {"section and key match without regard to case; spaces around '='; ';' comment",
       "[TAMARAK]\nencoding = 932 ; the code page\n",
       0,
       {{"Tamarak", "Encoding", "932"}, {"tamarak", "ENCODING", "932"}, {"", "encoding", kMissing}}},
      {"tabs around name and value",
       "[s]\n\tkey\t=\t v a l \t\n",
       0,
       {{"s", "key", "v a l"}}},
      {"';' starts a comment only after white space",
       "[s]\na=1 ;c\nb=1;c\nc=1\t;c\nd=1 ; ; x\n",
       0,
       {{"s", "a", "1"}, {"s", "b", "1;c"}, {"s", "c", "1"}, {"s", "d", "1"}}},
      {"'#' never starts an inline comment",
       "[s]\na=932#x\nb=932 #x\n",
       0,
       {{"s", "a", "932#x"}, {"s", "b", "932 #x"}}},
      {"comment lines and blank lines",
       "; x=1\n# y=2\n   ; z=3\n\n \t \n[s]\nk=v\n",
       0,
       {{"", "x", kMissing}, {"", "y", kMissing}, {"", "z", kMissing}, {"", "; x", kMissing}, {"s", "k", "v"}}},
      {"a byte order mark at the start of the file is skipped",
       std::string(kBom) + "[Tamarak]\nEncoding=932\n",
       0,
       {{"Tamarak", "Encoding", "932"}, {"", "Encoding", kMissing}}},
      {"a byte order mark before a key is skipped too",
       std::string(kBom) + "Encoding=932\n",
       0,
       {{"", "Encoding", "932"}}},
      {"a byte order mark after the first line is part of its line",
       "[s]\n" + std::string(kBom) + "k=v\n",
       0,
       {{"s", "k", kMissing}, {"s", std::string(kBom) + "k", "v"}}},
      {"a file of only a byte order mark is empty", kBom, 0, {{"", "k", kMissing}}},
      {"an indented line continues the previous value",
       "[Tamarak]\nEncoding=1252\n  932\n",
       0,
       {{"Tamarak", "Encoding", "932"}}},
      {"an indented comment after a blank line is a continuation too, kept whole",
       "[Tamarak]\nEncoding=1252\n\n   ; note 1 ;x\n",
       0,
       {{"Tamarak", "Encoding", "; note 1 ;x"}}},
      {"a section line ends the continuation",
       "[a]\nk=1\n[b]\n  x=2\n",
       0,
       {{"a", "k", "1"}, {"b", "x", "2"}, {"b", "k", kMissing}}},
      {"an indented line without '=' and nothing to continue is an error",
       "[a]\n  x\n",
       2,
       {}},
      {"later values replace earlier ones",
       "[s]\nk=1\nK = 2\n[S]\nk=3\n",
       0,
       {{"s", "k", "3"}}},
      {"CR LF line ends",
       "[s]\r\nk = v\r\nj=w\r\n",
       0,
       {{"s", "k", "v"}, {"s", "j", "w"}}},
      {"empty value",
       "[s]\nk=\nj =  \n",
       0,
       {{"s", "k", ""}, {"s", "j", ""}}},
      {"':' is no separator",
       "[s]\nk: v\na:b=c\n",
       2,
       {{"s", "k", kMissing}, {"s", "a:b", "c"}}},
      {"first error line wins and parsing goes on",
       "[s]\nno equals\n[broken\nk=v\n",
       2,
       {{"s", "k", "v"}}},
      {"']' behind an inline comment is not found",
       "[a ;b]\nk=v\n",
       1,
       {{"", "k", "v"}}},
      {"';' without white space before it is part of the section name",
       "[a;b]\nk=v\n",
       0,
       {{"a;b", "k", "v"}}},
      {"section names are cut to 49 characters",
       "[" + std::string(49, 'S') + "XYZ]\nk=v\n",
       0,
       {{std::string(49, 'S'), "k", "v"}, {std::string(49, 'S') + "XYZ", "k", kMissing}}},
      {"spaces inside the brackets are kept",
       "[ s ]\nk=v\n",
       0,
       {{" s ", "k", "v"}, {"s", "k", kMissing}}},
      {"values keep their case",
       "[s]\nk=MiXeD Case\n",
       0,
       {{"s", "k", "MiXeD Case"}}},
      {"a continuation goes to the name as cut to 49 characters",
       "[s]\n" + std::string(60, 'n') + "=1\n  2\n",
       0,
       {{"s", std::string(60, 'n'), "1"}, {"s", std::string(49, 'n'), "2"}}},
      {"a value with '=' in it",
       "[s]\nk=a=b\n",
       0,
       {{"s", "k", "a=b"}}},
      // 2 + 197 characters fill the first read; the rest of the line is read
      // as line 2, and the bad line after it is line 3.
      {"lines longer than 199 characters are read as several lines",
       "k=" + std::string(197, 'a') + "m=5\nbad\n",
       3,
       {{"", "k", std::string(197, 'a')}, {"", "m", "5"}}},
      {"the rest of a long line without '=' is an error",
       "k=" + std::string(250, 'a') + "\nj=1\n",
       2,
       {{"", "k", std::string(197, 'a')}, {"", "j", "1"}}},
      {"empty file", "", 0, {{"", "k", kMissing}}},
  };
  return cases;
}

TEST_F(IniFileTest, ParsesEveryRule) {
  for (const IniCase& c : Cases()) {
    // All rows share the same assertions, so only this trace tells which row failed.
    SCOPED_TRACE(c.what);
    IniFile ini = Parse(c.content);
    // EXPECT rather than ASSERT, so the lookups of a row are still compared when its error line is
    // wrong.
    EXPECT_EQ(ini.ErrorLine(), c.error_line);
    for (const Lookup& lookup : c.lookups) {
      SCOPED_TRACE("[" + lookup.section + "] " + lookup.name);
      EXPECT_EQ(ini.Get(lookup.section, lookup.name, kMissing), lookup.value);
    }
  }
}

TEST_F(IniFileTest, MissingFileIsLineMinusOneAndHasNoValues) {
  IniFile ini(dir_.File("absent.ini"));
  // Minus one sets a file that couldn't be opened apart from 0, a file read without errors, and
  // from the positive numbers of bad lines.
  EXPECT_EQ(ini.ErrorLine(), -1);
  EXPECT_EQ(ini.Get("Tamarak", "Encoding", "fallback"), "fallback");
  EXPECT_EQ(ini.Get("", "", ""), "");
}

// A key with nothing after '=' counts as present: its empty value is returned, not the fallback.
TEST_F(IniFileTest, FallbackIsReturnedOnlyWhenTheKeyIsAbsent) {
  IniFile ini = Parse("[s]\nempty=\n");
  EXPECT_EQ(ini.Get("s", "empty", "fallback"), "");
  EXPECT_EQ(ini.Get("s", "other", "fallback"), "fallback");
}

TEST_F(IniFileTest, OpenResultSaysWhyThereAreNoValues) {
  EXPECT_EQ(IniFile(dir_.File("absent.ini")).OpenResult().status, tamarak::Status::kMissing);
  EXPECT_TRUE(Parse("[s]\nk=v\n").OpenResult().ok());
  // Something exists at this path, so the status must differ from that of an absent file, though
  // ErrorLine is -1 for both.
  std::filesystem::create_directory(dir_.File("folder.ini"));
  IniFile folder(dir_.File("folder.ini"));
  EXPECT_EQ(folder.ErrorLine(), -1);
  EXPECT_EQ(folder.OpenResult().status, tamarak::Status::kNotRegularFile);
  EXPECT_EQ(folder.Get("", "k", kMissing), kMissing);
}

// Keeps what the lookup reports.
class Collected : public tamarak::DiagnosticSink {
 public:
  // Stores a copy, so the diagnostics can be examined after the lookup has returned.
  void Report(const tamarak::Diagnostic& diagnostic) override { list.push_back(diagnostic); }
  std::vector<tamarak::Diagnostic> list;
};

struct EncodingCase {
  const char* what;
  // An empty text is not the same as null: it creates a file of no bytes.
  const char* content;  // null: no RPG_RT.ini at all
  // Empty when the lookup leaves the choice to the default code page, with or without a warning.
  std::string encoding;
  const char* warning;  // a part of the one warning expected; null: none
  // The part of the warning that says which code page is used; null: the
  // default one.
  const char* used = nullptr;
};

const char kDefaultUsed[] = "; the default code page 1252 is used instead.";
// Expected when the value has a usable number in front but is not purely a number, as in "932abc"
// or "+932". Values without one, such as "abc", expect kDefaultUsed instead.
const char kLeading932[] = "; the number it starts with, 932, is used. Write it as Encoding=932,";

TEST(IniFileGameEncoding, ReadsTheKeyFromRpgRtIni) {
  // Rows hold plain pointers, so the joined text needs a named string that outlives the table;
  // c_str() of a temporary would dangle once the table is built.
  static const std::string bom_file = std::string(kBom) + "[Tamarak]\nEncoding=932\n";
  // The value is judged after INI parsing. In "1252", then an indented "; comment", the second
  // line continues the key and replaces its value, so the lookup sees "; comment", warns and falls
  // back to the default. In "932 ; Japanese" the comment is cut off first, so 932 comes back
  // without a warning.
  const EncodingCase cases[] = {
      {"no file", nullptr, "", nullptr},
      {"empty file", "", "", nullptr},
      {"capital section, lower-case key, comment", "[TAMARAK]\nencoding = 932 ; Japanese\n", "932", nullptr},
      {"plain", "[Tamarak]\nEncoding=1251\n", "1251", nullptr},
      // "0" is the default code page here as wherever a code page is named.
      {"zero", "[Tamarak]\nEncoding=0\n", "", nullptr},
      {"zeros", "[Tamarak]\nEncoding=00\n", "", nullptr},
      {"negative", "[Tamarak]\nEncoding=-5\n", "", "\"-5\" in RPG_RT.ini is no code page number;"},
      {"a name instead of a number", "[Tamarak]\nEncoding=UTF-8\n", "",
       "\"UTF-8\" in RPG_RT.ini is no code page number;"},
      {"letters", "[Tamarak]\nEncoding=abc\n", "", "\"abc\" in RPG_RT.ini is no code page number;"},
      {"an iconv name", "[Tamarak]\nEncoding=shift_jis\n", "", "\"shift_jis\" in RPG_RT.ini is no code page number;"},
      {"empty value asks for the default", "[Tamarak]\nEncoding=\n", "", nullptr},
      {"digits followed by letters: a warning, and the number", "[Tamarak]\nEncoding=932abc\n", "932",
       "\"932abc\" in RPG_RT.ini is no code page number;", kLeading932},
      {"a number and a word", "[Tamarak]\nEncoding=932 Japanese\n", "932", "\"932 Japanese\"", kLeading932},
      {"a sign", "[Tamarak]\nEncoding=+932\n", "932", "\"+932\"", kLeading932},
      {"hexadecimal", "[Tamarak]\nEncoding=0x3A4\n", "", "\"0x3A4\" in RPG_RT.ini is no code page number;"},
      {"a number too large for any code page", "[Tamarak]\nEncoding=99999999999\n", "",
       "\"99999999999\" in RPG_RT.ini is no code page number;"},
      {"a number no code page has is returned for the caller to refuse", "[Tamarak]\nEncoding=12345\n", "12345",
       nullptr},
      {"'#' is kept, so the value is no number", "[Tamarak]\nEncoding=932#x\n", "932", "\"932#x\"", kLeading932},
      {"';' without white space is kept, so the value is no number", "[Tamarak]\nEncoding=932;x\n", "932",
       "\"932;x\"", kLeading932},
      {"byte order mark", bom_file.c_str(), "932", nullptr},
      {"continuation line", "[Tamarak]\nEncoding=1252\n  932\n", "932", nullptr},
      {"indented comment replaces the value", "[Tamarak]\nEncoding=1252\n\n  ; comment\n", "", "\"; comment\""},
      {"key in another section", "[Other]\nEncoding=932\n", "", nullptr},
      {"errors elsewhere do not matter", "garbage\n[Tamarak]\nEncoding=1250\n[broken\n", "1250", nullptr},
      {"65001", "[Tamarak]\nEncoding=65001\n", "65001", nullptr},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each row keeps the file of one row from being found by another, which
    // matters most for the row that expects no file.
    test::ScratchDir dir(false);
    if (c.content) test::WriteFile(dir.File("RPG_RT.ini"), c.content);
    Collected warnings;
    EXPECT_EQ(tamarak::GameEncoding(dir.path(), &warnings), c.encoding);
    // ASSERT, because list[0] is read below and must exist. A wrong count ends the whole test, so
    // later rows are not run.
    ASSERT_EQ(warnings.list.size(), c.warning ? 1u : 0u);
    if (!c.warning) continue;
    const tamarak::Diagnostic& warning = warnings.list[0];
    EXPECT_EQ(warning.severity, tamarak::Diagnostic::Severity::kWarning);
    EXPECT_EQ(warning.file, dir.File("RPG_RT.ini"));
    EXPECT_NE(warning.text.find(c.warning), std::string::npos) << warning.text;
    EXPECT_NE(warning.text.find(c.used ? c.used : kDefaultUsed), std::string::npos) << warning.text;
  }
}

TEST(IniFileGameEncoding, FolderNamesJoinWithOrWithoutSeparator) {
  test::ScratchDir dir(false);
  test::WriteFile(dir.File("RPG_RT.ini"), "[Tamarak]\nEncoding=949\n");
  EXPECT_EQ(tamarak::GameEncoding(dir.path()), "949");
  EXPECT_EQ(tamarak::GameEncoding(dir.path() + "/"), "949");
  // A folder that doesn't exist gives the same empty result as a folder without the file.
  EXPECT_EQ(tamarak::GameEncoding(dir.path() + "/absent"), "");
}

TEST(IniFileGameEncoding, TheOldCallReadsTheCurrentFolder) {
  // Unlike the other tests, this one needs the scratch folder to be the current one: the file is
  // written under a bare name and the lookup is given no folder.
  test::ScratchDir dir;
  test::WriteFile("RPG_RT.ini", "[Tamarak]\nEncoding=950\n");
  EXPECT_EQ(TextEncoding::GameEncoding(), "950");
}

TEST(IniFileGameEncoding, FileThatCannotBeReadIsReportedWithTheReason) {
  test::ScratchDir dir(false);
  // A folder under the file's name exists but can't be read as a file, so it is reported, whereas
  // an absent file gives no warning.
  std::filesystem::create_directory(dir.File("RPG_RT.ini"));
  Collected warnings;
  EXPECT_EQ(tamarak::GameEncoding(dir.path(), &warnings), "");
  ASSERT_EQ(warnings.list.size(), 1u);
  EXPECT_EQ(warnings.list[0].file, dir.File("RPG_RT.ini"));
  const std::string& text = warnings.list[0].text;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // text begins with the message and path.
  EXPECT_EQ(text.rfind("Couldn't read " + dir.File("RPG_RT.ini") + ": ", 0), 0u) << text;
  EXPECT_NE(text.find("; the default code page 1252 is used instead."), std::string::npos) << text;
}

TEST(IniFileGameEncoding, UnreadableFileIsReportedWithTheReason) {
  // Such a user, root for example, would read the file despite its permissions and get 932, so the
  // test could not hold.
  if (test::PermissionsAreBypassed()) GTEST_SKIP() << "this user reads files without read permission";
  test::ScratchDir dir(false);
  test::WriteFile(dir.File("RPG_RT.ini"), "[Tamarak]\nEncoding=932\n");
  // Taken away only after the content is written, as writing needs the permission too.
  std::filesystem::permissions(dir.File("RPG_RT.ini"), std::filesystem::perms::none);
  EXPECT_EQ(IniFile(dir.File("RPG_RT.ini")).ErrorLine(), -1);
  Collected warnings;
  EXPECT_EQ(tamarak::GameEncoding(dir.path(), &warnings), "");
  ASSERT_EQ(warnings.list.size(), 1u);
  // The reason must come through in the warning; the -1 of ErrorLine alone doesn't tell this case
  // from an absent file.
  EXPECT_NE(warnings.list[0].text.find("permission denied"), std::string::npos) << warnings.list[0].text;
}

}  // namespace
