// The code page names and the rule for packing a document, which both
// programs that pack follow.
#include <string>

#include <gtest/gtest.h>

#include "tamarak/code_page.h"
#include "tamarak/pack_policy.h"

namespace {

using tamarak::CodePage;
using tamarak::PackCodePage;
using tamarak::PackDecision;
using tamarak::Result;
using tamarak::Status;

// Asked for at run time, since the default code page differs by system; the tables below compare
// with it rather than with a fixed number.
const int kDefault = CodePage::DefaultNumber();

// Blanks around the digits and leading zeros do not matter, and a zero of whatever length means
// the default. 65001 is in range and 65536 is not, so the latter is treated like a text that is no
// number.
TEST(CodePage, ReadsNamesOnce) {
  struct Case {
    const char* name;
    bool number;
    bool is_default;
    // A text that is no number gives 0, while the default gives its actual number, so a 0 here
    // does not mean the default.
    int used;            // Number()
    const char* passed;  // Name()
  } cases[] = {
      {"", true, true, kDefault, ""},
      {"0", true, true, kDefault, ""},
      {"000", true, true, kDefault, ""},
      {" 932\t", true, false, 932, "932"},
      {"0932", true, false, 932, "932"},
      {"65001", true, false, 65001, "65001"},
      {"65536", false, false, 0, "65536"},
      {"932x", false, false, 0, "932x"},
      {"shift_jis", false, false, 0, "shift_jis"},
      {"-5", false, false, 0, "-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodePage page(c.name);
    EXPECT_EQ(page.IsNumber(), c.number);
    EXPECT_EQ(page.IsDefault(), c.is_default);
    EXPECT_EQ(page.Number(), c.used);
    EXPECT_EQ(page.Name(), c.passed);
    // Written() keeps the text as given: 0932 has the Name() 932 but is still written 0932.
    EXPECT_EQ(page.Written(), c.name);
  }
}

TEST(CodePage, EqualWhenTheSameSetting) {
  EXPECT_EQ(CodePage("0"), CodePage());
  EXPECT_EQ(CodePage("0932"), CodePage::Numbered(932));
  EXPECT_NE(CodePage(), CodePage::Numbered(kDefault)) << "the default differs by system, its number does not";
  // Texts that are no number are compared as text, so letter case counts.
  EXPECT_NE(CodePage("abc"), CodePage("ABC"));
  EXPECT_NE(CodePage("abc"), CodePage());
}

TEST(CodePage, CheckSaysWhatIsWrong) {
  EXPECT_TRUE(CodePage("0").Check());
  EXPECT_TRUE(CodePage("932").Check());
  Result none = CodePage("shift_jis").Check();
  EXPECT_EQ(none.status, Status::kUnsupportedCodePage);
  // rfind with position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(none.message.rfind("\"shift_jis\" is no code page: a code page is named by its number", 0), 0u)
      << none.message;
  EXPECT_NE(none.message.find(CodePage::SupportedList()), std::string::npos) << none.message;
  // A proper number, but one that cannot be converted: the status is the same as above and the
  // message tells the two apart.
  Result no_table = CodePage("12345").Check();
  EXPECT_EQ(no_table.status, Status::kUnsupportedCodePage);
  EXPECT_EQ(no_table.message, "The code page 12345 cannot be converted here.\n");
}

TEST(PackPolicy, RefusesDocumentsThatWouldLoseWhatTheUserWrote) {
  struct Case {
    Status status;
    bool refused;
  } cases[] = {
      {Status::kProblems, true},  {Status::kNotWellFormed, true}, {Status::kNoRecord, true},
      {Status::kWrongKind, true}, {Status::kMissing, false},      {Status::kUnreadable, false},
      {Status::kOk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tamarak::StatusName(c.status));
    Result loaded;
    loaded.status = c.status;
    loaded.message = "Save01.xml has 2 problems.\n";
    EXPECT_EQ(tamarak::IsRefusedDocument(loaded), c.refused);
    // Also called for statuses that are not refused, whose message must pass through unchanged.
    // For the others the final full stop gives way to the added clause, so the result is still one
    // sentence.
    Result refused = tamarak::RefuseDocument(loaded, "Save01.lsd");
    EXPECT_EQ(refused.status, c.status);
    EXPECT_EQ(refused.message, c.refused ? "Save01.xml has 2 problems; Save01.lsd was left as it was.\n"
                                         : loaded.message);
  }
}

// game is the code page of the game, game_settings tells whether the game has settings to go by,
// and chosen that the user picked the code page, which then wins over the document's record.
PackCodePage Facts(const char* game, bool game_settings, bool chosen = false) {
  return PackCodePage{"Save01.xml", "Save01.lsd", CodePage(game), game_settings, chosen};
}

TEST(PackPolicy, ChoosesTheCodePageToPackIn) {
  // Must outlive the table, which keeps the pointer from c_str().
  const std::string default_number = std::to_string(kDefault);
  struct Case {
    const char* what;
    PackCodePage facts;
    const char* recorded;
    bool packed;
    CodePage code_page;  // packed: the one chosen
  } cases[] = {
      {"a document that records none: the game's", Facts("932", true), "", true, CodePage("932")},
      {"the same code page", Facts("932", true), "932", true, CodePage("932")},
      {"no RPG_RT.ini: the document's", Facts("", false), "932", true, CodePage("932")},
      {"the user's choice wins", Facts("1252", true, true), "932", true, CodePage("1252")},
      {"\"0\" agrees with a game that names none", Facts("", true), "0", true, CodePage()},
      {"the default by its number agrees with the default", Facts("", true), default_number.c_str(),
       true, CodePage()},
      {"a game's code page without a table is left to the write", Facts("12345", true), "932", true,
       CodePage("12345")},
      {"another code page", Facts("932", true), "1252", false, CodePage()},
      {"\"0\" in a game of another code page", Facts("932", true), "0", false, CodePage()},
  };
  // Agreement is wider than ==: CodePage() and the default's own number are unequal in the test
  // above, yet a document recording that number packs in a game that names none, and the result is
  // CodePage(). A game's code page without a table wins even over a differing record, which leaves
  // the failure to the write.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackDecision decision = tamarak::ChoosePackCodePage(c.facts, c.recorded);
    EXPECT_EQ(decision.result.ok(), c.packed) << decision.result.message;
    if (c.packed) {
      EXPECT_EQ(decision.code_page, c.code_page);
      continue;
    }
    EXPECT_EQ(decision.result.status, Status::kUnsupportedCodePage);
    // Tells a clash of two code pages from a record that names none; both have the same status.
    EXPECT_TRUE(decision.another_code_page);
    EXPECT_EQ(decision.made_with, CodePage(c.recorded));
  }
}

// The advice names the number the document was made with, never "0".
TEST(PackPolicy, ADocumentRecordingZeroIsRefusedByTheNumberItStandsFor) {
  const std::string number = std::to_string(kDefault);
  PackDecision decision = tamarak::ChoosePackCodePage(Facts("932", true), "0");
  EXPECT_EQ(decision.made_with.Number(), kDefault);
  EXPECT_EQ(decision.result.message, "Save01.xml was made with code page " + number +
                                         ", but the game's code page is 932; Save01.lsd was left as it was.\nIf " +
                                         number + " is the game's, set Encoding=" + number +
                                         " in the [Tamarak] section of RPG_RT.ini.\n");
}

TEST(PackPolicy, ARecordThatNamesNoCodePageIsRefusedWhateverTheGame) {
  for (bool game_settings : {false, true}) {
    SCOPED_TRACE(game_settings);
    // Without game settings the document's code page would be used, and with them it would be
    // compared with the game's. A record that is no number allows neither, so both rounds expect
    // the same refusal, with advice to correct the document rather than the game's settings.
    PackDecision decision = tamarak::ChoosePackCodePage(Facts("1252", game_settings), "shift_jis");
    EXPECT_EQ(decision.result.status, Status::kUnsupportedCodePage);
    EXPECT_FALSE(decision.another_code_page);
    EXPECT_EQ(decision.result.message,
              "Save01.xml records encoding=\"shift_jis\", which is no code page number; Save01.lsd was left as it "
              "was.\nCorrect it to the game's code page (such as 932 or 1252), or remove it to use the game's.\n");
  }
}

}  // namespace
