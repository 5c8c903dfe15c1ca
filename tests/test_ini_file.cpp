// The INI reader and the lookup of the game's code page in RPG_RT.ini.
#include <string>
#include <vector>

#include "tamarak/ini_file.h"
#include "tamarak/text_encoding.h"
#include "test_support.h"

using tamarak::IniFile;
using tamarak::TextEncoding;

namespace {

const char kBom[] = "\xEF\xBB\xBF";

class IniFileTest : public ::testing::Test {
 protected:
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
const char kMissing[] = "<missing>";

struct IniCase {
  const char* what;
  std::string content;
  int32_t error_line;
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
      {"byte order mark makes line 1 an error; the key lands in the empty section",
       std::string(kBom) + "[Tamarak]\nEncoding=932\n",
       1,
       {{"Tamarak", "Encoding", kMissing}, {"", "Encoding", "932"}}},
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
    SCOPED_TRACE(c.what);
    IniFile ini = Parse(c.content);
    EXPECT_EQ(ini.ErrorLine(), c.error_line);
    for (const Lookup& lookup : c.lookups) {
      SCOPED_TRACE("[" + lookup.section + "] " + lookup.name);
      EXPECT_EQ(ini.Get(lookup.section, lookup.name, kMissing), lookup.value);
    }
  }
}

TEST_F(IniFileTest, MissingFileIsLineMinusOneAndHasNoValues) {
  IniFile ini(dir_.File("absent.ini"));
  EXPECT_EQ(ini.ErrorLine(), -1);
  EXPECT_EQ(ini.Get("Tamarak", "Encoding", "fallback"), "fallback");
  EXPECT_EQ(ini.Get("", "", ""), "");
}

TEST_F(IniFileTest, FallbackIsReturnedOnlyWhenTheKeyIsAbsent) {
  IniFile ini = Parse("[s]\nempty=\n");
  EXPECT_EQ(ini.Get("s", "empty", "fallback"), "");
  EXPECT_EQ(ini.Get("s", "other", "fallback"), "fallback");
}

struct EncodingCase {
  const char* what;
  const char* content;  // null: no RPG_RT.ini at all
  std::string encoding;
};

TEST(IniFileGameEncoding, ReadsTheKeyFromRpgRtIni) {
  static const std::string bom_file = std::string(kBom) + "[Tamarak]\nEncoding=932\n";
  const EncodingCase cases[] = {
      {"no file", nullptr, ""},
      {"empty file", "", ""},
      {"capital section, lower-case key, comment", "[TAMARAK]\nencoding = 932 ; Japanese\n", "932"},
      {"plain", "[Tamarak]\nEncoding=1251\n", "1251"},
      {"zero", "[Tamarak]\nEncoding=0\n", ""},
      {"negative", "[Tamarak]\nEncoding=-5\n", ""},
      {"a name instead of a number", "[Tamarak]\nEncoding=UTF-8\n", ""},
      {"empty value", "[Tamarak]\nEncoding=\n", ""},
      {"digits followed by letters are returned whole", "[Tamarak]\nEncoding=932abc\n", "932abc"},
      {"'#' is kept", "[Tamarak]\nEncoding=932#x\n", "932#x"},
      {"';' without white space is kept", "[Tamarak]\nEncoding=932;x\n", "932;x"},
      {"byte order mark", bom_file.c_str(), ""},
      {"continuation line", "[Tamarak]\nEncoding=1252\n  932\n", "932"},
      {"indented comment replaces the value", "[Tamarak]\nEncoding=1252\n\n  ; comment\n", ""},
      {"key in another section", "[Other]\nEncoding=932\n", ""},
      {"errors elsewhere do not matter", "garbage\n[Tamarak]\nEncoding=1250\n[broken\n", "1250"},
      {"65001", "[Tamarak]\nEncoding=65001\n", "65001"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    if (c.content) test::WriteFile("RPG_RT.ini", c.content);
    EXPECT_EQ(TextEncoding::GameEncoding(), c.encoding);
  }
}

TEST(IniFileGameEncoding, UnreadableFileCountsAsMissing) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no permission bits that make a file unreadable to its owner";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  test::ScratchDir dir;
  test::WriteFile("RPG_RT.ini", "[Tamarak]\nEncoding=932\n");
  std::filesystem::permissions("RPG_RT.ini", std::filesystem::perms::none);
  EXPECT_EQ(IniFile("RPG_RT.ini").ErrorLine(), -1);
  EXPECT_EQ(TextEncoding::GameEncoding(), "");
#endif
}

}  // namespace
