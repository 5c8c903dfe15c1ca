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
