// The code page tables: characters of every supported page, both ways, and
// the properties that the whole of each table must have.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "text/text_encoding.h"
#include "test_support.h"

using tamarak::TextEncoding;

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

const char* const kSingleBytePages[] = {"874",  "1250", "1251", "1252", "1253",
                                        "1254", "1255", "1256", "1257", "1258"};

std::string Decode(const std::string& bytes, const std::string& page, size_t* replaced = nullptr) {
  return TextEncoding::Convert(bytes, page, "65001", replaced);
}
std::string Encode(const std::string& utf8, const std::string& page, size_t* replaced = nullptr) {
  return TextEncoding::Convert(utf8, "65001", page, replaced);
}

TEST(CodePages, AsciiIsItselfInEveryPage) {
  // A character of each page, so that the text is not all ASCII and goes
  // through the tables.
  const char* const pages[][3] = {
      {"874", "A1", "E0 B8 81"},    {"1250", "8A", "C5 A0"}, {"1251", "C0", "D0 90"},
      {"1252", "9F", "C5 B8"},      {"1253", "C1", "CE 91"}, {"1254", "D0", "C4 9E"},
      {"1255", "E0", "D7 90"},      {"1256", "C7", "D8 A7"}, {"1257", "C0", "C4 84"},
      {"1258", "F0", "C4 91"},      {"932", "82 A0", "E3 81 82"}, {"936", "C4 E3", "E4 BD A0"},
      {"949", "B0 A1", "EA B0 80"}, {"950", "A4 40", "E4 B8 80"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page[0]);
    std::string game, utf8;
    for (int byte = 0; byte < 0x80; ++byte) {
      game += static_cast<char>(byte) + test::FromHex(page[1]);
      utf8 += static_cast<char>(byte) + test::FromHex(page[2]);
    }
    EXPECT_TRUE(TextEncoding::IsSupported(page[0]));
    EXPECT_EQ(test::Hex(Decode(game, page[0])), test::Hex(utf8));
    EXPECT_EQ(test::Hex(Encode(utf8, page[0])), test::Hex(game));
  }
}

struct CharacterCase {
  const char* page;
  const char* bytes;  // hex
  const char* utf8;   // hex of the character the bytes decode to
  const char* back;   // hex of what the character encodes to; null: `bytes`
};

TEST(CodePages, KnownCharactersConvertBothWays) {
  const CharacterCase cases[] = {
      // Single-byte pages, one defined character or two each.
      {"874", "A1", "E0 B8 81", nullptr},  // THAI CHARACTER KO KAI
      {"874", "80", "E2 82 AC", nullptr},  // euro sign
      {"1250", "8A", "C5 A0", nullptr},    // S with caron
      {"1250", "A5", "C4 84", nullptr},    // A with ogonek
      {"1251", "C0", "D0 90", nullptr},    // Cyrillic A
      {"1252", "9F", "C5 B8", nullptr},    // Y with diaeresis
      {"1253", "C1", "CE 91", nullptr},    // Greek Alpha
      {"1254", "D0", "C4 9E", nullptr},    // G with breve
      {"1255", "E0", "D7 90", nullptr},    // Hebrew alef
      {"1256", "C7", "D8 A7", nullptr},    // Arabic alef
      {"1256", "81", "D9 BE", nullptr},    // Arabic peh: 1256 defines every byte
      {"1257", "C0", "C4 84", nullptr},    // A with ogonek
      {"1258", "D2", "CC 89", nullptr},    // combining hook above
      {"1258", "F0", "C4 91", nullptr},    // d with stroke
      // Undefined bytes of single-byte pages stand for the character of the
      // same value, so they still come back.
      {"874", "DB", "C3 9B", nullptr},
      {"1250", "81", "C2 81", nullptr},
      {"1251", "98", "C2 98", nullptr},
      {"1253", "AA", "C2 AA", nullptr},
      {"1255", "CA", "C3 8A", nullptr},
      {"1257", "A1", "C2 A1", nullptr},
      // Double-byte pages: kana, kanji, half-width kana, single bytes that
      // stand for private-use characters, the user-defined area.
      {"932", "82 A0", "E3 81 82", nullptr},
      {"932", "8A BF", "E6 BC A2", nullptr},
      {"932", "B1", "EF BD B1", nullptr},
      {"932", "80", "C2 80", nullptr},
      {"932", "A0", "EF A3 B0", nullptr},
      {"932", "FD", "EF A3 B1", nullptr},
      {"932", "F0 40", "EE 80 80", nullptr},
      {"936", "C4 E3", "E4 BD A0", nullptr},
      {"936", "81 40", "E4 B8 82", nullptr},
      {"936", "A1 A1", "E3 80 80", nullptr},
      {"949", "B0 A1", "EA B0 80", nullptr},
      {"949", "81 41", "EA B0 82", nullptr},
      {"950", "A4 40", "E4 B8 80", nullptr},
      {"950", "A1 40", "E3 80 80", nullptr},
      // Characters with two codes decode from both and encode to one.
      {"932", "87 90", "E2 89 92", "81 E0"},
      {"932", "81 E0", "E2 89 92", nullptr},
      // The IBM extension rather than its NEC-selected copy, as the game
      // engine's converter writes it.
      {"932", "EE EF", "E2 85 B0", "FA 40"},
      {"932", "FA 40", "E2 85 B0", nullptr},
      {"932", "ED 4C", "E4 B8 A8", "FA 68"},
      {"950", "F9 F9", "E2 95 90", "A2 A4"},
      {"950", "A2 CC", "E5 8D 81", "A4 51"},
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.bytes);
    std::string bytes = test::FromHex(c.bytes);
    size_t replaced = 99;
    std::string utf8 = Decode(bytes, c.page, &replaced);
    EXPECT_EQ(test::Hex(utf8), c.utf8);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(test::Hex(Encode(utf8, c.page)), c.back ? c.back : c.bytes);
    EXPECT_EQ(TextEncoding::RoundTrips(bytes, c.page), c.back == nullptr);
  }
}

TEST(CodePages, SomeCharactersEncodeToTheCodeOfALookalike) {
  // As the code page's own encoder does: the cent sign becomes the
  // full-width cent sign's code, the minus sign the full-width hyphen-minus.
  EXPECT_EQ(test::Hex(Encode("\xC2\xA2", "932")), "81 91");
  EXPECT_EQ(test::Hex(Encode("\xE2\x88\x92", "932")), "81 7C");
  EXPECT_EQ(test::Hex(Encode("\xC2\xA5", "950")), "A2 44");
}

struct UndefinedCase {
  const char* page;
  const char* bytes;     // hex
  std::string expected;  // UTF-8
};

TEST(CodePages, UndefinedAndTruncatedSequencesBecomeReplacementCharacters) {
  const UndefinedCase cases[] = {
      {"932", "85 40", std::string(kReplacement) + "@"},  // 0x85 starts nothing
      {"932", "81 20", std::string(kReplacement) + " "},  // a trail byte out of range
      {"932", "81 7F 82 A0", std::string(kReplacement) + "\x7F\xE3\x81\x82"},
      {"936", "80", kReplacement},
      {"936", "A2 AB", std::string(kReplacement) + kReplacement},  // user-defined; 0xAB alone is a lead byte
      {"949", "C9 41", std::string(kReplacement) + "A"},
      {"950", "80", kReplacement},
      {"950", "C8 41", std::string(kReplacement) + "A"},
      // A lead byte at the end of the text.
      {"932", "41 82", std::string("A") + kReplacement},
      {"936", "41 81", std::string("A") + kReplacement},
      {"949", "41 B0", std::string("A") + kReplacement},
      {"950", "41 A4", std::string("A") + kReplacement},
  };
  for (const UndefinedCase& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.bytes);
    std::string bytes = test::FromHex(c.bytes);
    size_t replaced = 0;
    EXPECT_EQ(test::Hex(Decode(bytes, c.page, &replaced)), test::Hex(c.expected));
    EXPECT_GE(replaced, 1u);
    EXPECT_FALSE(TextEncoding::RoundTrips(bytes, c.page));
  }
}

// Every code of a page: one byte, or a lead byte that is no character of
// its own followed by any byte; `visit` gets the codes that decode to one
// character without replacement.
template <class Visit>
void ForEachDefinedCode(const std::string& page, Visit visit) {
  std::vector<std::string> codes;
  for (int byte = 0; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    size_t replaced;
    std::string utf8 = Decode(one, page, &replaced);
    if (replaced == 0) {
      visit(one, utf8);
      continue;
    }
    for (int trail = 0; trail < 256; ++trail) {
      std::string pair = one + static_cast<char>(trail);
      // The lead byte alone is undefined, so a pair without replacement
      // is one code.
      utf8 = Decode(pair, page, &replaced);
      if (replaced == 0) visit(pair, utf8);
    }
  }
}

struct TableSize {
  const char* page;
  int codes;         // defined codes, ASCII included
  int second_codes;  // codes of characters that encode to another code
};

TEST(CodePages, EveryDefinedCodeRoundTripsToItsCharacter) {
  std::vector<TableSize> sizes = {
      {"932", 9800, 398}, {"936", 21919, 0}, {"949", 17176, 0}, {"950", 13880, 10}};
  for (const char* page : kSingleBytePages) sizes.push_back({page, 256, 0});
  for (const TableSize& size : sizes) {
    SCOPED_TRACE(size.page);
    int codes = 0;
    int second_codes = 0;
    ForEachDefinedCode(size.page, [&](const std::string& code, const std::string& utf8) {
      ++codes;
      size_t replaced = 99;
      std::string back = Encode(utf8, size.page, &replaced);
      EXPECT_EQ(replaced, 0u) << test::Hex(code);
      EXPECT_EQ(Decode(back, size.page), utf8) << test::Hex(code);
      EXPECT_EQ(TextEncoding::RoundTrips(code, size.page), back == code) << test::Hex(code);
      if (back != code) ++second_codes;
    });
    EXPECT_EQ(codes, size.codes);
    EXPECT_EQ(second_codes, size.second_codes);
  }
}

TEST(CodePages, SingleBytePagesGiveEveryByteADistinctCharacter) {
  for (const char* page : kSingleBytePages) {
    SCOPED_TRACE(page);
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    size_t replaced = 99;
    std::string utf8 = Decode(all, page, &replaced);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(Encode(utf8, page), all);
    EXPECT_TRUE(TextEncoding::RoundTrips(all, page));
  }
}

TEST(CodePages, ThreadsConvertAtTheSameTime) {
  // Under ThreadSanitizer this shows that conversion shares no state.
  std::string japanese, korean;
  for (int i = 0; i < 2000; ++i) {
    japanese += "\x82\xA0\x8A\xBF" "A";
    korean += "\xB0\xA1\x81\x41" "B";
  }
  const std::string japanese_utf8 = Decode(japanese, "932");
  const std::string korean_utf8 = Decode(korean, "949");
  auto work = [](const std::string& bytes, const std::string& utf8, const char* page, bool* ok) {
    *ok = true;
    for (int i = 0; i < 50; ++i) {
      *ok = *ok && Decode(bytes, page) == utf8 && Encode(utf8, page) == bytes && Decode("\xE9", "") == "\xC3\xA9";
    }
  };
  bool ok_japanese = false, ok_korean = false;
  std::thread first(work, japanese, japanese_utf8, "932", &ok_japanese);
  std::thread second(work, korean, korean_utf8, "949", &ok_korean);
  first.join();
  second.join();
  EXPECT_TRUE(ok_japanese);
  EXPECT_TRUE(ok_korean);
}

}  // namespace
