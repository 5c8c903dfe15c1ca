// Conversion of text between the game's code pages and UTF-8.
#include <climits>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "text/text_encoding.h"
#include "test_support.h"

using tamarak::TextEncoding;

namespace {

// Encodes by hand, so the expected bytes do not come from the converter under test. It has no
// four-byte form, so the code must not exceed 0xFFFF, which holds for what Cp1252 returns. For
// example 0x20AC gives 0xE0|2, 0x80|0x02 and 0x80|0x2C, that is E2 82 AC.
std::string Utf8(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The characters of code page 1252 from 0x80 to 0x9F; the five bytes that
// the code page leaves undefined stand for the characters of the same value.
const uint32_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Only 0x80 to 0x9F go through the table, at indexes 0 to 31; other bytes are their own character,
// so 0x80 gives 0x20AC and 0xE9 stays 0xE9. The parameter is an int from 0 to 255: a signed char
// would be negative for high bytes and miss the table.
uint32_t Cp1252(int byte) { return byte >= 0x80 && byte < 0xA0 ? k1252High[byte - 0x80] : byte; }

TEST(TextEncoding1252, EveryByteConvertsToItsCharacterAndBack) {
  // The empty name is run through the same 256 bytes and is held to the same 1252 table as the
  // explicit one.
  for (const char* page : {"1252", ""}) {
    SCOPED_TRACE(std::string("code page '") + page + "'");
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(byte);
      // The count constructor keeps byte 0 as a string of length one; built from a C string it
      // would be empty.
      std::string one(1, static_cast<char>(byte));
      std::string utf8 = TextEncoding::Convert(one, page, "65001");
      EXPECT_EQ(test::Hex(utf8), test::Hex(Utf8(Cp1252(byte))));
      EXPECT_EQ(test::Hex(TextEncoding::Convert(utf8, "65001", page)), test::Hex(one));
    }
  }
}

// Puts all the bytes side by side, so a byte that is taken together with its neighbour shows up
// here although it passes alone. The string begins with a zero byte, so nothing after it would
// survive if the length were taken from a terminator.
TEST(TextEncoding1252, AllBytesInOneStringRoundTrip) {
  std::string all;
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
    expected += Utf8(Cp1252(byte));
  }
  std::string utf8 = TextEncoding::Convert(all, "1252", "65001");
  EXPECT_EQ(utf8, expected);
  EXPECT_EQ(TextEncoding::Convert(utf8, "65001", "1252"), all);
}

struct RoundTrip {
  const char* page;
  // Must be written just as test::Hex prints it, in upper-case pairs with one space between them,
  // because the way back is compared with this text directly.
  std::string game_hex;
  std::string utf8;
};

// Each case is checked in both directions. Literals such as "\xA2" "B" are split because a hex
// escape takes in every hex digit after it: joined, the B would become part of the escape.
TEST(TextEncodingRoundTrip, MultiByteAndOtherSingleByteCodePages) {
  const RoundTrip cases[] = {
      // Hiragana, katakana, half-width katakana, a kanji, ASCII in between.
      {"932", "82 A0 82 A2 82 A4", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"},
      {"932", "83 41 83 43", "\xE3\x82\xA2\xE3\x82\xA4"},
      {"932", "B1 B2", "\xEF\xBD\xB1\xEF\xBD\xB2"},
      {"932", "41 8A BF 42", "A\xE6\xBC\xA2" "B"},
      {"932", "41 42 43", "ABC"},
      {"1251", "CF F0 E8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"1250", "8A", "\xC5\xA0"},
      {"65001", "E2 82 AC", "\xE2\x82\xAC"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.game_hex);
    std::string game = test::FromHex(c.game_hex);
    std::string utf8 = TextEncoding::Convert(game, c.page, "65001");
    EXPECT_EQ(test::Hex(utf8), test::Hex(c.utf8));
    EXPECT_EQ(test::Hex(TextEncoding::Convert(utf8, "65001", c.page)), c.game_hex);
  }
}

TEST(TextEncodingRoundTrip, ZeroBytesStayInside) {
  std::string game = test::FromHex("82 A0 00 41 00");
  std::string utf8 = TextEncoding::Convert(game, "932", "65001");
  // The explicit length of 6 counts three bytes of kana, a zero, the A and the last zero. Without
  // it the expected string would end before the first zero.
  EXPECT_EQ(utf8, std::string("\xE3\x81\x82\0A\0", 6));
  EXPECT_EQ(TextEncoding::Convert(utf8, "65001", "932"), game);
}

// Into UTF-8 the mark is U+FFFD, into a code page it is '?'. A bad lead byte must not swallow what
// follows: in "A\x81 B" only 81 is replaced and the space stays. A four-byte character gives one
// '?', not one for each half of a surrogate pair.
TEST(TextEncodingReplacement, BadInputIsReplacedAndConversionGoesOn) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"932 lead byte with a bad trail byte", "932", "65001", "A\x81 B", std::string("A") + kReplacement + " B"},
      {"932 lead byte at the end", "932", "65001", "A\x82", std::string("A") + kReplacement},
      {"932 bad sequence between kana", "932", "65001", "\x82\xA0\x81 \x82\xA2",
       std::string("\xE3\x81\x82") + kReplacement + " \xE3\x81\x84"},
      {"UTF-8 to UTF-8 keeps valid text", "65001", "65001", "\xE3\x81\x82z", "\xE3\x81\x82z"},
      {"UTF-8 to UTF-8 replaces a stray byte", "65001", "65001", "A\xFF" "B",
       std::string("A") + kReplacement + "B"},
      {"kana missing from 1252", "65001", "1252", "x\xE3\x81\x82y", "x?y"},
      {"euro sign missing from 932", "65001", "932", "\xE2\x82\xAC\xE3\x81\x82", "?\x82\xA0"},
      {"kanji missing from 1251", "65001", "1251", "\xE6\xBC\xA2", "?"},
      {"character beyond U+FFFF is one '?' in 1252", "65001", "1252", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"character beyond U+FFFF is one '?' in 932", "65001", "932", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"invalid UTF-8 to 1252", "65001", "1252", "A\xFF" "B", "A?B"},
      {"invalid UTF-8 to 932", "65001", "932", "A\xC3" "B", "A?B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::Hex(TextEncoding::Convert(c.text, c.from, c.to)), test::Hex(c.expected));
  }
}

// UTF-8 that a document may hold but no encoder may accept: each byte of a
// sequence that is no character is replaced, so that a forbidden form never
// reaches the save as the character it pretends to be. Valid characters at
// the edges of the range pass.
TEST(TextEncodingReplacement, InvalidUtf8FormsAreReplacedBytewise) {
  struct Case {
    const char* what;
    std::string utf8;
    // Zero also marks the sequence as valid: the test then expects the bytes unchanged and
    // RoundTrips to say true.
    size_t bad_bytes;     // each one U+FFFD in UTF-8, '?' in a code page
    std::string encoded;  // in 1252 and in 932, which lack these characters
  };
  const Case cases[] = {
      {"overlong slash in two bytes", "\xC0\xAF", 2, "??"},
      {"overlong slash in three bytes", "\xE0\x80\xAF", 3, "???"},
      {"overlong slash in four bytes", "\xF0\x80\x80\xAF", 4, "????"},
      {"a surrogate half", "\xED\xA0\x80", 3, "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4, "????"},
      {"a lead byte no UTF-8 has", "\xF8\x88\x80\x80\x80", 5, "?????"},
      {"a lone continuation byte", "\x80", 1, "?"},
      {"a four-byte sequence cut short", "\xF0\x9F\x98", 3, "???"},
      {"U+10FFFF, the last character", "\xF4\x8F\xBF\xBF", 0, "?"},
      {"U+FFFF, a noncharacter", "\xEF\xBF\xBF", 0, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string cleaned;
    for (size_t i = 0; i < c.bad_bytes; ++i) cleaned += kReplacement;
    // With no bad bytes the loop above adds nothing, so the expected text is the sequence itself.
    if (c.bad_bytes == 0) cleaned = c.utf8;
    size_t replaced = 99;
    // The added "A" shows that reading resumes right after the bad bytes: F0 9F 98 followed by A
    // must give three marks and then A, not lose the A as a failed fourth byte.
    EXPECT_EQ(test::Hex(TextEncoding::Convert(c.utf8 + "A", "65001", "65001", &replaced)), test::Hex(cleaned + "A"));
    EXPECT_EQ(replaced, c.bad_bytes);
    EXPECT_EQ(TextEncoding::RoundTrips(c.utf8, "65001"), c.bad_bytes == 0);
    for (const char* page : {"1252", "932"}) {
      SCOPED_TRACE(page);
      EXPECT_EQ(TextEncoding::Convert(c.utf8 + "A", "65001", page, &replaced), c.encoded + "A");
      // The encoded text is nothing but '?', so its length is the count. It can differ from
      // bad_bytes: U+10FFFF is valid, with 0 bad bytes, yet its four bytes become one '?' and
      // count as 1. The variable is not reset between calls, so Convert has to set the count
      // rather than add to it.
      EXPECT_EQ(replaced, c.encoded.size());
    }
  }
}

// One unsupported side, source or target, is enough to leave the text alone. The first string is
// not valid UTF-8, yet it comes back without replacement marks even though UTF-8 is the target.
TEST(TextEncodingPassThrough, UnsupportedCodePageGivesTheTextBack) {
  const std::string sjis = "\x82\xA0";
  const std::string utf8 = "\xC3\xA9";
  EXPECT_EQ(TextEncoding::Convert(sjis, "12345", "65001"), sjis);
  EXPECT_EQ(TextEncoding::Convert(utf8, "65001", "12345"), utf8);
  EXPECT_EQ(TextEncoding::Convert("plain", "12345", "65001"), "plain");
}

TEST(TextEncodingPassThrough, NamesThatAreNoCodePageConvertNothing) {
  // A name that is no decimal number names no code page: nothing is
  // converted in a code page nobody chose. "0" is the default code page.
  for (const char* name : {"abc", "932abc", "0x3A4", "shift_jis", "-932", "+932", "9 32"}) {
    SCOPED_TRACE(name);
    // "932abc" must not be read as 932 by its leading digits: the kana bytes come back as they
    // went in.
    EXPECT_EQ(TextEncoding::Convert("\x82\xA0", name, "65001"), "\x82\xA0");
    EXPECT_FALSE(TextEncoding::IsSupported(name));
  }
  // Here a conversion does take place: the two bytes C3 A9 become the single byte E9, while an
  // unsupported name would have returned them unchanged.
  EXPECT_EQ(TextEncoding::Convert("\xC3\xA9", "65001", "0"), "\xE9");
}

TEST(TextEncodingNames, OneReadingOfACodePageName) {
  const int default_page = TextEncoding::DefaultCodePage();
  struct Case {
    const char* name;
    bool is_name;
    int number;  // when it is one
  };
  // Blanks around the digits and leading zeros are accepted; an empty, blank or all-zero name
  // gives the default page. The range ends at 65535, and 65536 is refused. ReadName judges only
  // the form of a name, so 12345 passes here although Check refuses it.
  const Case cases[] = {
      {"932", true, 932},          {"65001", true, 65001},   {" 1252\t", true, 1252},
      {"0932", true, 932},         {"12345", true, 12345},   {"65535", true, 65535},
      {"", true, default_page},    {"0", true, default_page}, {"000", true, default_page},
      {"65536", false, 0},         {"99999999999999999999", false, 0},
      {"932x", false, 0},          {"shift_jis", false, 0},  {"0x3A4", false, 0},
      {"abc", false, 0},           {"-5", false, 0},         {"+932", false, 0},
      {"9 32", false, 0},          {" ", true, default_page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "'");
    // No case expects -7, so a refused name passes only if ReadName itself writes 0 to the number.
    int number = -7;
    EXPECT_EQ(TextEncoding::ReadName(c.name, number), c.is_name);
    EXPECT_EQ(number, c.number);
  }
}

TEST(TextEncodingNames, CheckSaysWhatIsWrongWithAName) {
  EXPECT_TRUE(TextEncoding::Check("932"));
  EXPECT_TRUE(TextEncoding::Check(""));
  EXPECT_TRUE(TextEncoding::Check("0"));
  // A well-formed number without a table and a name that is no number share one status; only the
  // message tells them apart.
  tamarak::Result unsupported = TextEncoding::Check("12345");
  EXPECT_EQ(unsupported.status, tamarak::Status::kUnsupportedCodePage);
  EXPECT_EQ(unsupported.message, "The code page 12345 cannot be converted here.\n");
  for (const char* name : {"shift_jis", "abc", "0x3A4", "932x"}) {
    SCOPED_TRACE(name);
    tamarak::Result refused = TextEncoding::Check(name);
    EXPECT_EQ(refused.status, tamarak::Status::kUnsupportedCodePage);
    const std::string start = std::string("\"") + name + "\" is no code page: a code page is named by its number";
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text.
    EXPECT_EQ(refused.message.rfind(start, 0), 0u) << refused.message;
    EXPECT_NE(refused.message.find("932, 936, 949, 950, 1250 to 1258 and 65001 (UTF-8).\n"), std::string::npos)
        << refused.message;
  }
}

TEST(TextEncodingNames, SupportedCodePagesListsEveryTable) {
  // The whole text is compared, so any change to the list shows here. The Check test looks for the
  // same list from 932 onwards and may need the same change.
  EXPECT_EQ(TextEncoding::SupportedCodePages(), "874, 932, 936, 949, 950, 1250 to 1258 and 65001 (UTF-8)");
}

// More lenient than ReadName: digits are read up to the first other character, so "932x" gives 932
// where ReadName refuses it, and a sign is accepted. No digits give 0, a number too large stops at
// INT_MAX, and "015" is decimal 15, not octal.
TEST(TextEncodingNames, LeadingNumberReadsLikeAtoiWithoutOverflow) {
  const std::pair<const char*, int> cases[] = {
      {"932x", 932}, {" 7", 7}, {"+2", 2}, {"-5", -5}, {"abc", 0}, {"", 0}, {"99999999999999", INT_MAX}, {"015", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(TextEncoding::LeadingNumber(c.first), c.second);
  }
}

TEST(TextEncodingPassThrough, EmptyTextStaysEmpty) {
  const char* pairs[][2] = {{"932", "65001"}, {"65001", "932"}, {"", "65001"},
                            {"65001", ""},    {"12345", "65001"}, {"65001", "65001"}};
  for (const auto& pair : pairs) EXPECT_EQ(TextEncoding::Convert("", pair[0], pair[1]), "");
}

TEST(TextEncodingPassThrough, LongTextConvertsWhole) {
  // Many kana: the converted text is longer than the input in UTF-8.
  std::string game, utf8;
  // Each kana is two bytes in 932 and three in UTF-8, so 10000 bytes grow to 15000; an output
  // buffer sized by the input would cut the text short.
  for (int i = 0; i < 5000; ++i) {
    game += "\x82\xA0";
    utf8 += "\xE3\x81\x82";
  }
  EXPECT_EQ(TextEncoding::Convert(game, "932", "65001"), utf8);
  EXPECT_EQ(TextEncoding::Convert(utf8, "65001", "932"), game);
}

struct CountCase {
  const char* what;
  const char* from;
  const char* to;
  std::string text;
  size_t replaced;
};

// The count cannot be had by counting marks in the output: a '?' or U+FFFD already in the text is
// not a replacement. U+FFFD does count once it goes to 1252, which has no code for it. Between two
// code pages a bad byte is first undecodable and then unencodable, but still counts once.
TEST(TextEncodingReplacement, ReplacementsAreCounted) {
  const CountCase cases[] = {
      {"clean 932", "932", "65001", "\x82\xA0\x82\xA2", 0},
      {"ASCII", "932", "65001", "plain", 0},
      {"932 bad trail byte", "932", "65001", "A\x81 B", 1},
      {"932 lead byte at the end", "932", "65001", "\x82\xA0\x82", 1},
      {"two bad sequences", "932", "65001", "\x85\x40\x86\x40", 2},
      {"UTF-8 stray bytes", "65001", "65001", "A\xFF\xFE" "B", 2},
      {"a real U+FFFD is no replacement", "65001", "65001", kReplacement, 0},
      {"kana missing from 1252", "65001", "1252", "x\xE3\x81\x82\xE3\x81\x84y", 2},
      {"a '?' of the text is no replacement", "65001", "1252", "?\xC3\xA9?", 0},
      {"emoji missing from 932", "65001", "932", "\xF0\x9F\x98\x80\xE3\x81\x82", 1},
      {"invalid UTF-8 to 932", "65001", "932", "A\xC3" "B", 1},
      {"a real U+FFFD has no code in 1252", "65001", "1252", kReplacement, 1},
      {"932 to 1252: kana lost", "932", "1252", "\x82\xA0" "A", 1},
      {"932 to 1252: a bad byte is counted once", "932", "1252", "\x85" "A", 1},
      {"unsupported code page", "12345", "65001", "\x82\xA0", 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from 0 would let the cases that expect 0 pass even if Convert never wrote the
    // count, for instance for an unsupported page.
    size_t replaced = 99;
    TextEncoding::Convert(c.text, c.from, c.to, &replaced);
    EXPECT_EQ(replaced, c.replaced);
  }
}

struct RoundTripCase {
  const char* what;
  const char* page;
  std::string bytes;
  bool round_trips;
};

// Bytes fail to come back when they are invalid, or when two codes share a character: 87 90 and 81
// E0 both mean U+2252 in 932, and the way back picks 81 E0. Undefined bytes of 1252 and 1253 do
// return, while 80 in 936 does not.
TEST(TextEncodingRoundTrips, SaysWhetherBytesComeBack) {
  const RoundTripCase cases[] = {
      {"any bytes of a single-byte page", "1252", "\x81\x8D\x8F\x90\x9D\xFF", true},
      {"undefined bytes of 1253", "1253", "\xAA\xD2\xFF", true},
      {"kana", "932", "\x82\xA0\x82\xA2", true},
      {"ASCII", "932", "abc", true},
      {"empty", "932", "", true},
      {"the second code of a character", "932", "A\x87\x90", false},
      {"a lead byte at the end", "932", "\x82\xA0\x82", false},
      {"an undefined byte", "936", "\x80", false},
      {"an undefined pair", "949", "\xC9\xA1", false},
      {"valid UTF-8", "65001", "\xE3\x81\x82", true},
      {"invalid UTF-8", "65001", "\xE3\x81", false},
      {"a code page we do not convert passes bytes through", "12345", "\x85\x40", true},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextEncoding::RoundTrips(c.bytes, c.page), c.round_trips);
    // Makes the real trip through UTF-8 and back, so the answer of RoundTrips is held against what
    // Convert does and not only against the table of cases.
    std::string back = TextEncoding::Convert(TextEncoding::Convert(c.bytes, c.page, "65001"), "65001", c.page);
    EXPECT_EQ(back == c.bytes, c.round_trips);
  }
}

TEST(TextEncodingDefault, EmptyNameIsTheDefaultCodePage) {
#ifndef _WIN32
  EXPECT_EQ(TextEncoding::DefaultCodePage(), 1252);
#endif
  std::string bytes = "\x80\xE9";
  std::string page = std::to_string(TextEncoding::DefaultCodePage());
  // Compares the empty name with the number of the default page rather than with fixed bytes, so
  // the check holds whichever page Windows reports.
  EXPECT_EQ(TextEncoding::Convert(bytes, "", "65001"), TextEncoding::Convert(bytes, page, "65001"));
  EXPECT_EQ(TextEncoding::IsSupported(""), TextEncoding::IsSupported(page));
}

TEST(TextEncodingPassThrough, HugeNumbersAreNoCodePage) {
  // Too many digits for an int: no code page, not undefined behaviour.
  EXPECT_FALSE(TextEncoding::IsSupported("99999999999999999999"));
  // The sign alone rules the name out, since 932 is supported; a leading blank, as in the next
  // check, does not.
  EXPECT_FALSE(TextEncoding::IsSupported("-932"));
  EXPECT_TRUE(TextEncoding::IsSupported(" 932"));
}

}  // namespace
