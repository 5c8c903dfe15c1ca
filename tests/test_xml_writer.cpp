// The XML writer: layout, value spellings, escaping, ids and doubles.
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "text/hex_pairs.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"
#include "test_support.h"

using tamarak::XmlInput;
using tamarak::XmlOutput;

namespace {

// The tests drive the XML writer through its public calls and compare the bytes it produces with
// expected strings. A document is a run of BeginElement and EndElement calls that must pair up
// innermost first, with values written between them, and most tests collect it in memory and read
// it through Text(). Layout tests compare whole documents, while value tests pass one write
// through ValueText, which strips the header and the surrounding tags so that only the value's
// spelling remains. The round-trip tests for doubles feed that spelling to XmlInput::Read and
// compare numbers.
const std::string kHeader = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n";

// Shared by the memory and file tests, so one expected string serves both. The three leaf values
// sit inside four open elements, which gives them an indentation of four spaces.
void WriteWorkedExample(XmlOutput& out) {
  out.BeginElement("LSD");
  out.BeginElement("Save");
  out.BeginElement("title");
  out.BeginElement("SaveTitle");
  out.WriteElement("timestamp", 40000.5);
  out.WriteElement("hero_name", std::string("Alex & Co"));
  out.WriteElement("hero_level", int32_t{12});
  out.EndElement("SaveTitle");
  out.EndElement("title");
  out.EndElement("Save");
  out.EndElement("LSD");
}

// Built from kHeader during static initialization, which runs in order of definition within one
// source file. Moving it above kHeader would read a string that is not constructed yet.
const std::string kWorkedExample = kHeader +
                                   "<LSD>\n"
                                   " <Save>\n"
                                   "  <title>\n"
                                   "   <SaveTitle>\n"
                                   "    <timestamp>40000.5</timestamp>\n"
                                   "    <hero_name>Alex &amp; Co</hero_name>\n"
                                   "    <hero_level>12</hero_level>\n"
                                   "   </SaveTitle>\n"
                                   "  </title>\n"
                                   " </Save>\n"
                                   "</LSD>\n";

TEST(XmlWriterLayout, WorkedExampleInMemory) {
  XmlOutput out(XmlOutput::ToMemory{});
  EXPECT_TRUE(out.IsOk());
  // The header is already there before the first element, so a document with no elements still has
  // its declaration line.
  EXPECT_EQ(out.Text(), kHeader);
  WriteWorkedExample(out);
  EXPECT_EQ(out.Text(), kWorkedExample);
}

// The worked example through tags made once, as the record walker writes:
// the same bytes, also where a text needs escaping, an element takes
// attributes set for it, or the text is long.
TEST(XmlWriterLayout, PreparedTagsWriteWhatNamesWrite) {
  // One tag object serves the begin and the end of its element, and the leaf tags are reused for
  // several values further down.
  const tamarak::XmlTag lsd("LSD"), save("Save"), title("title"), save_title("SaveTitle"), timestamp("timestamp"),
      hero_name("hero_name"), hero_level("hero_level"), flag("flag"), list("list");
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement(lsd);
  out.BeginElement(save);
  out.BeginElement(title);
  out.BeginElement(save_title);
  out.WriteRealElement(timestamp, 40000.5);
  out.WriteTextElement(hero_name, std::string("Alex & Co"));
  out.WriteNumberElement(hero_level, 12);
  out.EndElement(save_title);
  out.EndElement(title);
  out.EndElement(save);
  out.EndElement(lsd);
  EXPECT_EQ(out.Text(), kWorkedExample);

  // Two writers run in step, one through tags and one through names, and only their final texts
  // are compared. A call added to one needs its counterpart on the other, in the same place.
  XmlOutput tags(XmlOutput::ToMemory{}), names(XmlOutput::ToMemory{});
  // 5000 bytes go past 4096, so the text cannot fit in a single block of that size.
  const std::string long_text(5000, 'x');
  tags.BeginElement(save_title, 7);
  names.BeginElement("SaveTitle", 7);
  tags.WriteTextElement(hero_name, "plain");
  names.WriteElement("hero_name", std::string("plain"));
  tags.WriteTextElement(hero_name, long_text);
  names.WriteElement("hero_name", long_text);
  tags.WriteTextElement(hero_name, "line\nbreak");
  names.WriteElement("hero_name", std::string("line\nbreak"));
  // Attributes are set before the element they belong to. The tag side passes name and value
  // separately, while the name side hands over finished markup, including the leading space that
  // parts it from the element name.
  XmlOutput::AppendAttribute(tags.NextAttributes(), "stored_bytes", "01");
  names.SetNextAttributes(" stored_bytes=\"01\"");
  // 2147483648 does not fit a 32-bit int, so the smallest value is reached by a subtraction that
  // stays in range.
  tags.WriteNumberElement(hero_level, -2147483647 - 1);
  names.WriteElement("hero_level", int32_t{-2147483647 - 1});
  XmlOutput::AppendAttribute(tags.NextAttributes(), "stored_bytes", "00");
  names.SetNextAttributes(" stored_bytes=\"00\"");
  tags.WriteFlagElement(flag, true);
  names.WriteElement("flag", true);
  tags.WriteRealElement(timestamp, -0.0);
  names.WriteElement("timestamp", -0.0);
  tags.WriteRealElement(timestamp, 1.0 / 3.0);
  names.WriteElement("timestamp", 1.0 / 3.0);
  tags.WriteElement(list, std::vector<int16_t>{1, -2});
  names.WriteElement("list", std::vector<int16_t>{1, -2});
  tags.EndElement(save_title);
  names.EndElement("SaveTitle");
  EXPECT_EQ(tags.Text(), names.Text());
  // Equal texts would not reveal a mistake that both writers share, so one line is also checked
  // literally: the attribute stands inside the opening tag, and the smallest int32 keeps all its
  // digits.
  EXPECT_NE(tags.Text().find("<hero_level stored_bytes=\"01\">-2147483648</hero_level>"), std::string::npos);
}

TEST(XmlWriterLayout, WorkedExampleInAFile) {
  test::ScratchDir dir(false);
  const std::string path = dir.File("Save01.xml");
  {
    XmlOutput out(path);
    ASSERT_TRUE(out.IsOk());
    WriteWorkedExample(out);
    // Close reports whether the document was written out. The file is read only after the inner
    // scope has ended the writer.
    EXPECT_TRUE(out.Close());
  }
  EXPECT_EQ(test::ReadFile(path), kWorkedExample);
}

// No Close here: the destructor alone has to finish the file. The inner scope matters, since
// reading while the writer is alive could miss text it still holds.
TEST(XmlWriterLayout, DestroyingTheWriterKeepsTheDocument) {
  test::ScratchDir dir(false);
  const std::string path = dir.File("Save01.xml");
  {
    XmlOutput out(path);
    WriteWorkedExample(out);
  }
  EXPECT_EQ(test::ReadFile(path), kWorkedExample);
}

TEST(XmlWriterLayout, ListRecordsCarryAFourDigitId) {
  struct Case {
    int32_t id;
    const char* text;
  };
  // The sign counts towards the four characters, so -1 becomes "-001" with two zeros of padding,
  // not three. Wider numbers are not cut: 12345 keeps five digits and INT32_MIN its full eleven
  // characters.
  const Case cases[] = {{1, "0001"},   {7, "0007"},         {0, "0000"},
                        {-1, "-001"},  {12345, "12345"},    {-12345, "-12345"},
                        {9999, "9999"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    XmlOutput out(XmlOutput::ToMemory{});
    out.BeginElement("LSD");
    out.BeginElement("Save");
    out.BeginElement("actors");
    out.BeginElement("SaveActor", c.id);
    out.WriteElement("name", std::string("Alex"));
    out.EndElement("SaveActor");
    out.EndElement("actors");
    out.EndElement("Save");
    out.EndElement("LSD");
    EXPECT_EQ(out.Text(), kHeader + "<LSD>\n <Save>\n  <actors>\n   <SaveActor id=\"" + c.text +
                              "\">\n    <name>Alex</name>\n   </SaveActor>\n  </actors>\n </Save>\n</LSD>\n");
  }
}

// An element without child elements closes on its opening line, whether it was begun and ended
// directly or written from an empty list or string. One with children gets its end tag on a line
// of its own, at the indentation of its start tag. The element "after" checks that the depth drops
// back to one once "b" has closed.
TEST(XmlWriterLayout, EmptyElementsAndSiblingsAfterChildren) {
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement("a");
  out.BeginElement("empty");
  out.EndElement("empty");
  out.WriteElement("list", std::vector<int16_t>{});
  out.WriteElement("text", std::string());
  out.BeginElement("b");
  out.BeginElement("c", 3);
  out.EndElement("c");
  out.EndElement("b");
  out.WriteElement("after", true);
  out.EndElement("a");
  EXPECT_EQ(out.Text(), kHeader +
                            "<a>\n"
                            " <empty></empty>\n"
                            " <list></list>\n"
                            " <text></text>\n"
                            " <b>\n"
                            "  <c id=\"0003\"></c>\n"
                            " </b>\n"
                            " <after>T</after>\n"
                            "</a>\n");
}

// The parent directory does not exist and the writer does not create it. The failure shows at once
// in IsOk, and Close returns false as well, so a caller that checks only Close still learns of it.
TEST(XmlWriterLayout, FileThatCannotBeCreated) {
  XmlOutput out("/nonexistent-tamarak-dir/Save01.xml");
  EXPECT_FALSE(out.IsOk());
  EXPECT_FALSE(out.Close());
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-tamarak-dir/Save01.xml"));
}

TEST(XmlWriterLayout, DiskFullMakesCloseFail) {
  // On Linux, /dev/full opens normally but fails writes with a "no space" error. Where the device
  // is missing or not writable, the test is skipped.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  XmlOutput out("/dev/full");
  ASSERT_TRUE(out.IsOk());
  WriteWorkedExample(out);
  // The example is short enough that no failure has surfaced yet; it appears in Close. A much
  // longer document could fail earlier and break this expectation.
  EXPECT_EQ(out.Error(), "");
  EXPECT_FALSE(out.Close());
  EXPECT_EQ(out.Error(), "the disk is full");
}

// The text one WriteElement("v", ...) puts between the tags.
using WriteFn = std::function<void(XmlOutput&)>;
// Runs one write inside a lone element "v" and returns what lies between the tags: a document
// ending in "<v>T</v>" and a line feed yields "T". Any other layout comes back as a message
// holding the whole text, so the caller's comparison fails and prints it.
std::string ValueText(const WriteFn& write) {
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement("v");
  write(out);
  out.EndElement("v");
  std::string text = out.Text();
  const std::string open = kHeader + "<v>";
  const std::string close = "</v>\n";
  // The size check has to come before the second compare, whose start position is an unsigned
  // subtraction. On a text shorter than the end tag it would wrap round and compare would throw.
  if (text.compare(0, open.size(), open) != 0 || text.size() < open.size() + close.size() ||
      text.compare(text.size() - close.size(), close.size(), close) != 0)
    return "unexpected layout: " + text;
  return text.substr(open.size(), text.size() - open.size() - close.size());
}

// Wraps a value as a deferred write, so tables can hold values of different types. The type T
// selects the Write overload, which is why the cases spell out types such as uint8_t{255}.
template <class T>
WriteFn Value(T value) {
  // Captured by copy, because the returned function runs after the argument is gone.
  return [value](XmlOutput& out) { out.Write(value); };
}

// One row of a spelling table: the label shown when the case fails, the write to run, and the text
// expected between the tags.
struct SpellingCase {
  const char* what;
  WriteFn write;
  std::string text;
};

TEST(XmlWriterValues, EveryKindIsSpelledAsDefined) {
  // List items are parted by one space, with none at either end, and an empty list gives no text.
  // A uint8 is written as a number, not as a character. The long int16 list steps across the
  // points where the digit count changes, such as 9 to 10 and 9999 to 10000, on both sides of
  // zero.
  const SpellingCase cases[] = {
      {"bool true", Value(true), "T"},
      {"bool false", Value(false), "F"},
      {"int32", Value(int32_t{-5}), "-5"},
      {"int32 min", Value(int32_t{INT32_MIN}), "-2147483648"},
      {"int32 max", Value(int32_t{INT32_MAX}), "2147483647"},
      {"uint8", Value(uint8_t{255}), "255"},
      {"uint8 zero", Value(uint8_t{0}), "0"},
      {"int16", Value(int16_t{-32768}), "-32768"},
      {"uint32", Value(uint32_t{4294967295u}), "4294967295"},
      {"vector<bool>", Value(std::vector<bool>{true, false, true}), "T F T"},
      {"vector<int16>", Value(std::vector<int16_t>{-1, 2}), "-1 2"},
      {"vector<int16> of every width", Value(std::vector<int16_t>{0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767,
                                                                    -1, -10, -9999, -10000, -32768}),
       "0 9 10 99 100 999 1000 9999 10000 32767 -1 -10 -9999 -10000 -32768"},
      {"vector<uint32>", Value(std::vector<uint32_t>{4294967295u}), "4294967295"},
      {"vector<uint8>", Value(std::vector<uint8_t>{255}), "255"},
      {"vector<uint8> several", Value(std::vector<uint8_t>{0, 128, 7}), "0 128 7"},
      {"vector<int32>", Value(std::vector<int32_t>{-2147483647 - 1, 0, 5}), "-2147483648 0 5"},
      {"empty vector<bool>", Value(std::vector<bool>{}), ""},
      {"empty vector<int32>", Value(std::vector<int32_t>{}), ""},
      {"empty vector<uint32>", Value(std::vector<uint32_t>{}), ""},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValueText(c.write), c.text);
  }
}

// A layer is written a block of tiles at a time: every tile of every
// width, across the blocks' ends, as its digits.
TEST(XmlWriterValues, EveryTileOfALayerIsItsNumber) {
  std::vector<int16_t> tiles;
  // The counter is wider than a tile, since an int16 could never pass 32767 to end the loop. Steps
  // of 7 give 9363 tiles, from -32768 to 32766.
  for (int32_t tile = -32768; tile <= 32767; tile += 7) tiles.push_back(static_cast<int16_t>(tile));
  std::string expected;
  for (int16_t tile : tiles) expected += (expected.empty() ? "" : " ") + std::to_string(tile);
  EXPECT_EQ(ValueText(Value(tiles)), expected);
}

// A control byte other than tab becomes a reference to U+E000 plus its value, so 0x0D is written
// as &#xe00d;. A text that already holds such a character, like U+E001 (bytes EE 80 81), gets
// &#xe03f; in front, which keeps it distinct from an escaped 0x01.
TEST(XmlWriterValues, StringEscaping) {
  // The case with a NUL passes its length, as the string would otherwise end at that byte. With
  // 4095 letters ahead of it, the three-byte character has its first byte at the end of the first
  // 4096 and the other two beyond. EE 81 80 is U+E040, just past the characters that EE 80 can
  // start, and stays unmarked.
  const SpellingCase cases[] = {
      {"empty", Value(std::string()), ""},
      {"markup", Value(std::string("<a & b>")), "&lt;a &amp; b&gt;"},
      {"quotes and apostrophes stay", Value(std::string("\"it's\"")), "\"it's\""},
      {"0x7F stays", Value(std::string("\x7F")), "\x7F"},
      {"UTF-8 stays", Value(std::string("\xC3\xA9\xE3\x81\x82")), "\xC3\xA9\xE3\x81\x82"},
      {"tab stays", Value(std::string("a\tb")), "a\tb"},
      {"carriage return", Value(std::string("a\rb")), "a&#xe00d;b"},
      {"line feed", Value(std::string("a\nb")), "a&#xe00a;b"},
      {"0x00", Value(std::string("a\0b", 3)), "a&#xe000;b"},
      {"0x01", Value(std::string("\x01")), "&#xe001;"},
      {"0x1B", Value(std::string("\x1B[0m")), "&#xe01b;[0m"},
      {"0x1F", Value(std::string("\x1F")), "&#xe01f;"},
      {"space is no control character", Value(std::string(" x ")), " x "},
      {"bytes from 0x80 up stay, even when not UTF-8", Value(std::string("\x80\xFF")), "\x80\xFF"},
      {"markup after runs of plain text", Value(std::string(33, 'y') + "&" + std::string(16, 'z') + ">"),
       std::string(33, 'y') + "&amp;" + std::string(16, 'z') + "&gt;"},
      {"a private-use character at the end of a long text's first 4096 bytes",
       Value(std::string(4095, 'x') + "\xEE\x80\x81" + "a<b\x01"),
       std::string(4095, 'x') + "&#xe03f;\xEE\x80\x81" + "a&lt;b&#xe001;"},
      {"0xEE that starts no private-use character", Value(std::string("\xEE\x81\x80\xEE")), "\xEE\x81\x80\xEE"},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValueText(c.write), c.text);
  }
}

// Each byte that a text cannot hold as it is, wherever it stands among 16
// bytes that are looked at together or in the bytes after them, through
// both ways a text is written: each is escaped, every other byte stays.
TEST(XmlWriterValues, EveryByteIsEscapedWhereverItStands) {
  // An independent statement of the escaping rule for a single byte. The hex branch sees only
  // values below 0x20, so 0x1B gives the digits 1 and b. A lone 0xEE passes through, since it
  // needs its following bytes to form a private-use character.
  const auto escaped = [](unsigned char c) -> std::string {
    static const char kHex[] = "0123456789abcdef";
    if (c == '&') return "&amp;";
    if (c == '<') return "&lt;";
    if (c == '>') return "&gt;";
    if (c < 0x20 && c != '\t') return std::string("&#xe0") + kHex[c >> 4] + kHex[c & 15] + ";";
    return std::string(1, static_cast<char>(c));
  };
  const tamarak::XmlTag tag("v");
  for (int byte = 0; byte < 256; ++byte) {
    // 35 bytes make two groups of 16 and three left over. The positions cover the start, middle
    // and end of the first group, both ends of the second, and the last leftover byte.
    for (size_t at : {0, 7, 15, 16, 31, 34}) {
      std::string text(35, 'x');
      text[at] = static_cast<char>(byte);
      const unsigned char c = static_cast<unsigned char>(byte);
      const std::string expected = std::string(at, 'x') + escaped(c) + std::string(34 - at, 'x');
      SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at));
      EXPECT_EQ(ValueText(Value(text)), expected);
      // The second way of writing: a prepared tag and a text in one call, on a fresh writer so
      // that the output is the header and this element alone.
      XmlOutput out(XmlOutput::ToMemory{});
      out.WriteTextElement(tag, text);
      EXPECT_EQ(out.Text(), kHeader + "<v>" + expected + "</v>\n");
    }
  }
  // A private-use character gets its marker wherever it stands.
  for (size_t at : {0, 14, 15, 16, 32}) {
    SCOPED_TRACE(at);
    std::string text(35, 'x');
    // Three bytes replace three, so the length stays 35. At 14 and 15 the character straddles the
    // end of the first 16 bytes, and at 32 it fills the last three of the text.
    text.replace(at, 3, "\xEE\x80\x81");
    std::string expected = text;
    expected.insert(at, "&#xe03f;");
    EXPECT_EQ(ValueText(Value(text)), expected);
    XmlOutput out(XmlOutput::ToMemory{});
    out.WriteTextElement(tag, text);
    EXPECT_EQ(out.Text(), kHeader + "<v>" + expected + "</v>\n");
  }
}

// Stored bytes as hex pairs, spelled as HexPairs spells them, across the
// blocks the writer makes room for.
TEST(XmlWriterValues, BytesAsHexPairs) {
  for (size_t size : {0, 1, 2, 4095, 4096, 4097, 9000}) {
    SCOPED_TRACE(size);
    std::string bytes;
    // The cast keeps the low eight bits, and because 37 is odd they take all 256 values before
    // repeating.
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 37 + 11);
    EXPECT_EQ(ValueText([&](XmlOutput& out) { out.WriteHexPairs(bytes); }), tamarak::HexPairs(bytes));
  }
}

TEST(XmlWriterValues, LineFeedsDoNotBreakTheLayout) {
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement("a");
  out.BeginElement("b");
  out.BeginElement("c");
  out.BeginElement("d");
  // The carriage return and the line feed after it are escaped separately, not merged into one
  // line end, and the element stays on a single line.
  out.WriteElement("text", std::string("one\ntwo\r\n"));
  out.EndElement("d");
  out.EndElement("c");
  out.EndElement("b");
  out.EndElement("a");
  EXPECT_EQ(out.Text(), kHeader + "<a>\n <b>\n  <c>\n   <d>\n    <text>one&#xe00a;two&#xe00d;&#xe00a;</text>\n"
                                  "   </d>\n  </c>\n </b>\n</a>\n");
}

TEST(XmlWriterDoubles, SixDigitsWhenThatIsExact) {
  // Six significant digits without trailing zeros. The exponent form starts at 10^6 and below
  // 0.0001, with at least two exponent digits, and zero keeps its sign.
  const SpellingCase cases[] = {
      {"40000.5", Value(40000.5), "40000.5"},
      {"160", Value(160.0), "160"},
      {"0.5", Value(0.5), "0.5"},
      {"zero", Value(0.0), "0"},
      {"negative zero", Value(-0.0), "-0"},
      {"minus one", Value(-1.0), "-1"},
      {"the largest whole number of six digits", Value(999999.0), "999999"},
      {"the smallest", Value(-999999.0), "-999999"},
      {"negative", Value(-0.25), "-0.25"},
      {"123456", Value(123456.0), "123456"},
      {"exponent from 10^6", Value(1000000.0), "1e+06"},
      {"small exponent", Value(0.00001), "1e-05"},
      {"0.0001 stays fixed", Value(0.0001), "0.0001"},
      {"large", Value(2.5e20), "2.5e+20"},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValueText(c.write), c.text);
  }
}

TEST(XmlWriterDoubles, MoreDigitsWhenSixWouldLoseTheValue) {
  // Six digits would turn 41234.56789 into 41234.6, so digits are added until the text reads back
  // as the same double. The limit for the exponent form moves along: 1234567 has seven digits and
  // stays fixed. One third takes 16 digits, the two powers of two take 17.
  const SpellingCase cases[] = {
      {"41234.56789", Value(41234.56789), "41234.56789"},
      {"40000.123456", Value(40000.123456), "40000.123456"},
      {"0.1", Value(0.1), "0.1"},
      {"1234567", Value(1234567.0), "1234567"},
      {"one third", Value(1.0 / 3.0), "0.3333333333333333"},
      {"a timestamp with seconds", Value(45927.28894675926), "45927.28894675926"},
      // A power of two, whose lower neighbour is nearer: its shortest form's
      // digit count, rounded from the value, reads back as another double.
      {"2^-1017", Value(std::ldexp(1.0, -1017)), "7.1202363472230444e-307"},
      {"2^-808", Value(-std::ldexp(1.0, -808)), "-5.8581906792798084e-244"},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValueText(c.write), c.text);
  }
}

TEST(XmlWriterDoubles, ReadBackExactly) {
  const double values[] = {41234.56789,
                           0.1,
                           0.2 + 0.1,
                           1.0 / 3.0,
                           -2.0 / 3.0,
                           3.141592653589793,
                           40000.5,
                           44561.999988425923,  // a timestamp with seconds
                           1e-300,
                           -1e300,
                           DBL_MAX,
                           DBL_MIN,
                           std::numeric_limits<double>::denorm_min(),
                           123456789012345678.0,
                           0.0,
                           -0.0};
  for (double value : values) {
    SCOPED_TRACE(value);
    std::string text = ValueText(Value(value));
    // A start value that is not in the table, so a Read that stores nothing is noticed.
    double back = 12345;
    XmlInput::Read(text, back);
    EXPECT_EQ(back, value) << text;
    // -0.0 and 0.0 compare equal, so a lost sign shows up only here.
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    // The standard parser must agree too, so a mistake shared by the writer and its own reader
    // does not go unseen.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

// Only the round trip is fixed here, not the spelling of these values.
TEST(XmlWriterDoubles, InfinitiesAndNanReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double value : {inf, -inf}) {
    double back = 0;
    XmlInput::Read(ValueText(Value(value)), back);
    EXPECT_EQ(back, value);
  }
  double back = 0;
  XmlInput::Read(ValueText(Value(std::numeric_limits<double>::quiet_NaN())), back);
  // NaN is unequal even to itself, so an equality check would fail on a correct result.
  EXPECT_TRUE(std::isnan(back));
}

}  // namespace
