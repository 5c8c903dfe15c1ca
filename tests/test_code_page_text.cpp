// A code page resolved once for many strings gives what converting each
// string by the code page's name gives, and the streams' shortcuts for
// ASCII text keep the bytes and the findings of the slow path.
#include <string>
#include <vector>

#include "streams/input_stream.h"
#include "streams/output_stream.h"
#include "test_support.h"
#include "text/text_encoding.h"

using tamarak::CodePageText;
using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::TextEncoding;

namespace {

struct Text {
  const char* code_page;
  std::string text;
};

// Text in every form the converter distinguishes: ASCII of every length
// around a word, characters of single- and double-byte code pages, bytes
// no code page defines, invalid UTF-8, noncharacters, and code pages that
// convert nothing.
const std::vector<Text>& Texts() {
  static const std::vector<Text> texts = {
      {"1252", ""},
      {"1252", "Alex"},
      {"1252", "a plain ASCII line longer than one word of eight bytes"},
      {"1252", "caf\xC3\xA9 \xE2\x82\xAC"},         // UTF-8: e acute, euro sign
      {"1252", "caf\xE9 \x80"},                     // the same in code page 1252
      {"1252", "\xE3\x81\x82"},                     // a kana the code page lacks
      {"1252", "bad \xC3 utf-8 \xFF\xFE"},          // invalid UTF-8
      {"", "\xC3\xA9t\xC3\xA9"},                    // the default code page
      {"932", "\xE3\x82\xA2\xE3\x82\xA4 x"},        // katakana in UTF-8
      {"932", "\x82\xA0\x82\xA2"},                  // hiragana in code page 932
      {"932", "\x82"},                              // a lead byte without its trail
      {"932", "\x80\xA0\xFD"},                      // bytes the code page leaves undefined
      {"65001", "\xE3\x81\x82 \xEF\xBF\xBE"},       // UTF-8 with U+FFFE
      {"65001", "cut \xE3\x81"},                    // UTF-8 cut inside a character
      {"12345", "\xE9t\xE9"},                       // a number with no table
      {"shift_jis", "\x82\xA0"},                    // no code page at all
  };
  return texts;
}

std::string Trace(const Text& t) { return std::string("code page '") + t.code_page + "': " + test::Hex(t.text); }

TEST(CodePageText, GivesWhatConvertingByNameGivesBothWays) {
  for (const Text& t : Texts()) {
    SCOPED_TRACE(Trace(t));
    const CodePageText page(t.code_page);
    size_t replaced_by_name = 99;
    size_t replaced = 99;
    std::string out = "previous";
    const std::string decoded = TextEncoding::Convert(t.text, t.code_page, "65001", &replaced_by_name);
    page.ToUtf8(t.text, out, &replaced);
    EXPECT_EQ(test::Hex(out), test::Hex(decoded));
    EXPECT_EQ(replaced, replaced_by_name);

    const std::string encoded = TextEncoding::Convert(t.text, "65001", t.code_page, &replaced_by_name);
    page.FromUtf8(t.text, out, &replaced);
    EXPECT_EQ(test::Hex(out), test::Hex(encoded));
    EXPECT_EQ(replaced, replaced_by_name);
    EXPECT_EQ(page.EncodedSize(t.text), encoded.size());
  }
}

// A chunk's length is sized before its body is written: the two must agree
// whatever the text holds, or the file is damaged.
TEST(CodePageText, TheSizeOfAStringIsWhatTheStreamWrites) {
  for (const Text& t : Texts()) {
    SCOPED_TRACE(Trace(t));
    LcfOutputStream out(LcfOutputStream::ToMemory{}, t.code_page);
    out.WriteString(t.text);
    EXPECT_EQ(static_cast<size_t>(out.EncodedSize(t.text)), out.Bytes().size());
    EXPECT_EQ(out.Encode(t.text), out.Bytes());

    LcfOutputStream with_length(LcfOutputStream::ToMemory{}, t.code_page);
    with_length.WriteLengthAndString(t.text);
    LcfOutputStream expected(LcfOutputStream::ToMemory{}, t.code_page);
    expected.WriteInt(static_cast<int32_t>(out.Bytes().size()));
    expected.WriteBytes(out.Bytes());
    EXPECT_EQ(test::Hex(with_length.Bytes()), test::Hex(expected.Bytes()));
  }
}

TEST(CodePageText, ReplacedCharactersAreCountedOnEveryPath) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "1252");
  out.WriteString("plain");
  out.WriteLengthAndString("also plain");
  EXPECT_EQ(out.Replacements(), 0);
  out.WriteString("\xE3\x81\x82\xE3\x81\x84");  // two kana
  out.WriteLengthAndString("\xE3\x81\x82");
  EXPECT_EQ(out.Replacements(), 3);
}

TEST(CodePageText, IsAsciiTextFindsAHighByteAnywhere) {
  for (size_t length = 1; length <= 19; ++length) {
    std::string text(length, 'a');
    EXPECT_TRUE(tamarak::IsAsciiText(text)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string high = text;
      high[at] = '\x80';
      EXPECT_FALSE(tamarak::IsAsciiText(high)) << length << " at " << at;
    }
  }
  EXPECT_TRUE(tamarak::IsAsciiText(""));
  EXPECT_TRUE(tamarak::IsAsciiText(std::string("\0\x7F", 2)));
}

// Text that does not come back as it was stored makes its chunk keep its
// bytes; the shortcut for ASCII must not lose that finding.
TEST(CodePageText, ReadingSaysWhetherTheStoredBytesComeBack) {
  struct Case {
    const char* code_page;
    std::string stored;
    std::string text;
    bool noncanonical;
  };
  const Case cases[] = {
      {"1252", "Alex", "Alex", false},
      {"1252", std::string("Al\0ex", 5), "Al", true},         // text after a 0 byte
      {"1252", std::string("\xE9\0", 2), "\xC3\xA9", true},   // a 0 after non-ASCII
      {"1252", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9", false},
      {"932", "\x82\xA0", "\xE3\x81\x82", false},
      {"932", "a\x82", "a\xEF\xBF\xBD", true},                 // a lead byte without its trail
      {"65001", "\xEF\xBF\xBE", "\xEF\xBF\xBD", true},         // U+FFFE stands in no document
      {"65001", "\xE3\x81\x82", "\xE3\x81\x82", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code_page) + ": " + test::Hex(c.stored));
    LcfInputStream in(LcfInputStream::FromMemory{}, c.stored, c.code_page);
    std::string out = "previous";
    in.ReadString(static_cast<uint32_t>(c.stored.size()), out);
    EXPECT_EQ(test::Hex(out), test::Hex(c.text));
    EXPECT_EQ(in.Noncanonical(), c.noncanonical);
    EXPECT_EQ(in.NonAsciiText(), !tamarak::IsAsciiText(c.text));
    EXPECT_EQ(in.Tell(), static_cast<int32_t>(c.stored.size()));
  }
}

}  // namespace

namespace {

// What reading decided by encoding the text again: whether FromUtf8 of
// the text, noncharacters made U+FFFD, gives the bytes back.
bool GivesBackByEncoding(const CodePageText& page, const std::string& bytes, const std::string& utf8) {
  std::string shown = utf8;
  for (size_t at = shown.find("\xEF\xBF"); at != std::string::npos; at = shown.find("\xEF\xBF", at + 1))
    if (at + 2 < shown.size() && (shown[at + 2] == '\xBE' || shown[at + 2] == '\xBF')) shown[at + 2] = '\xBD';
  std::string back;
  page.FromUtf8(shown, back);
  return back == bytes;
}

// Every byte and every pair of a code page, alone and after a character,
// and every form UTF-8 may take that the tables give a meaning to.
std::vector<std::string> EveryCode(const std::string& code_page) {
  std::vector<std::string> codes;
  for (int first = 0x80; first <= 0xFF; ++first) {
    codes.push_back(std::string(1, static_cast<char>(first)));
    codes.push_back("a" + std::string(1, static_cast<char>(first)));
    if (code_page == "65001") continue;
    for (int second = 0; second <= 0xFF; ++second)
      codes.push_back(std::string{static_cast<char>(first), static_cast<char>(second)});
  }
  if (code_page == "65001")
    for (const char* hex : {"E3 81 82", "EF BF BE", "EF BF BF", "EF BF BD", "C0 80", "ED A0 80", "F4 90 80 80",
                            "F0 9F 98 80", "E3 81", "E3 81 82 80"})
      codes.push_back(test::FromHex(hex));
  return codes;
}

}  // namespace

// Whether text gives its bytes back is found while decoding it, with no
// encoding to compare: for every code the tables hold, the answer is the
// one encoding gives, including a character stored in a second form (its
// code page's duplicates) and one the code page encodes one way only.
TEST(CodePageText, DecodingFindsWhatEncodingAgainWouldFind) {
  for (const char* code_page : {"932", "936", "949", "950", "1252", "1258", "874", "65001"}) {
    SCOPED_TRACE(code_page);
    const CodePageText page(code_page);
    size_t exact = 0;
    for (const std::string& bytes : EveryCode(code_page)) {
      std::string expected, out = "previous";
      page.ToUtf8(bytes, expected);
      const bool gives_back = GivesBackByEncoding(page, bytes, expected);
      ASSERT_EQ(page.ToUtf8Exactly(bytes, out), gives_back) << test::Hex(bytes);
      ASSERT_EQ(out, expected) << test::Hex(bytes);
      // Shown by decoding only where encoding agrees, and found for every
      // text that gives its bytes back.
      ASSERT_EQ(page.DecodesExactlyTo(bytes, expected), gives_back) << test::Hex(bytes);
      EXPECT_FALSE(page.DecodesExactlyTo(bytes, expected + "x")) << test::Hex(bytes);
      exact += gives_back;
    }
    EXPECT_GT(exact, std::string(code_page) == "65001" ? 2u : 100u);
  }
}

// A character stored in the form that its code page does not write back,
// and a character the code page writes one way only: decoding cannot show
// either, and neither is taken for its own form.
TEST(CodePageText, ASecondFormIsNotShownByDecoding) {
  const CodePageText japanese("932");
  std::string text;
  // U+2252 stands at 81 E0 and again at 87 90; only one is written.
  const bool first = japanese.ToUtf8Exactly(test::FromHex("81 E0"), text);
  const bool second = japanese.ToUtf8Exactly(test::FromHex("87 90"), text);
  EXPECT_EQ(text, "\xE2\x89\x92");
  EXPECT_NE(first, second);
  EXPECT_EQ(japanese.DecodesExactlyTo(test::FromHex("81 E0"), text), first);
  EXPECT_EQ(japanese.DecodesExactlyTo(test::FromHex("87 90"), text), second);
  // The minus sign U+2212 is written as 81 7C, which reads as U+FF0D.
  std::string minus;
  japanese.FromUtf8("\xE2\x88\x92", minus);
  EXPECT_EQ(test::Hex(minus), "81 7C");
  EXPECT_FALSE(japanese.DecodesExactlyTo(minus, "\xE2\x88\x92"));
  EXPECT_TRUE(japanese.ToUtf8Exactly(minus, text));
  EXPECT_EQ(text, "\xEF\xBC\x8D");
}

// Text longer than the block the decoder gathers characters in comes out
// whole, and a second form at its very end is still found.
TEST(CodePageText, LongTextIsDecodedWholeAndCheckedToItsEnd) {
  const CodePageText japanese("932");
  std::string kana;
  for (int i = 0; i < 300; ++i) kana += test::FromHex("82 A0");
  std::string expected, out;
  japanese.ToUtf8(kana, expected);
  EXPECT_TRUE(japanese.ToUtf8Exactly(kana, out));
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.size(), 900u);
  EXPECT_TRUE(japanese.DecodesExactlyTo(kana, out));
  const std::string ends_apart = kana + test::FromHex("87 90") + test::FromHex("81 E0");
  japanese.ToUtf8(ends_apart, expected);
  EXPECT_FALSE(japanese.ToUtf8Exactly(ends_apart, out));
  EXPECT_EQ(out, expected);
  EXPECT_FALSE(japanese.DecodesExactlyTo(ends_apart, out));
}
