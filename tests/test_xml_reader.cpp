// The XML reader: the handler stack, collected text, parse errors and the
// reading of value texts.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tamarak/xml_reader.h"
#include "tamarak/xml_writer.h"
#include "test_support.h"

using tamarak::XmlHandler;
using tamarak::XmlInput;
using tamarak::XmlOutput;

namespace {

// Logs every call it gets. When an element named in `installs` starts, it
// installs a new handler of the given name for that element.
class LogHandler : public XmlHandler {
 public:
  using Installs = std::vector<std::pair<std::string, std::string>>;  // element -> handler name
  LogHandler(std::string name, std::vector<std::string>& log, Installs installs = {})
      : name_(std::move(name)), log_(log), installs_(std::move(installs)) {}
  ~LogHandler() override { log_.push_back("~" + name_); }

  void StartElement(XmlInput& reader, const char* element, const char** attributes) override {
    std::string entry = name_ + " start " + element;
    for (const char** a = attributes; *a; a += 2) entry += std::string(" ") + a[0] + "=" + a[1];
    log_.push_back(entry);
    for (const auto& install : installs_)
      if (install.first == element) reader.InstallHandler(new LogHandler(install.second, log_, installs_));
  }
  void CharacterData(XmlInput&, const std::string& text) override {
    log_.push_back(name_ + " text '" + text + "'");
  }
  void EndElement(XmlInput&, const char* element) override { log_.push_back(name_ + " end " + element); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  Installs installs_;
};

// Serves the document element: keeps the text of its last child element.
class TextHandler : public XmlHandler {
 public:
  explicit TextHandler(std::string* out) : out_(out) {}
  void StartElement(XmlInput& reader, const char*, const char**) override {
    reader.InstallHandler(new Leaf(out_));
  }

 private:
  struct Leaf : XmlHandler {
    explicit Leaf(std::string* out) : out(out) {}
    void StartElement(XmlInput&, const char*, const char**) override {}
    void CharacterData(XmlInput&, const std::string& text) override { *out = text; }
    std::string* out;
  };
  std::string* out_;
};

// Parses `document`, with a TextHandler root. Returns what Parse() returned,
// the text of the root's child element, and what went to standard error.
struct ParseResult {
  bool well_formed;
  std::string text;
  std::string errors;
};

enum class Source { kMemory, kFile };

std::unique_ptr<XmlInput> OpenDocument(const std::string& document, Source source, const test::ScratchDir& dir) {
  if (source == Source::kMemory) return std::make_unique<XmlInput>(XmlInput::FromMemory{}, document);
  test::WriteFile(dir.File("doc.xml"), document);
  return std::make_unique<XmlInput>(dir.File("doc.xml"));
}

ParseResult ParseText(const std::string& document, Source source = Source::kMemory) {
  ParseResult result;
  test::ScratchDir dir(false);
  std::unique_ptr<XmlInput> reader = OpenDocument(document, source, dir);
  XmlInput& in = *reader;
  EXPECT_TRUE(in.IsOk());
  // The root handler reads the children of the document element.
  struct Root : XmlHandler {
    explicit Root(std::string* out) : out(out) {}
    void StartElement(XmlInput& reader, const char*, const char**) override {
      reader.InstallHandler(new TextHandler(out));
    }
    std::string* out;
  };
  in.InstallHandler(new Root(&result.text));
  testing::internal::CaptureStderr();
  result.well_formed = in.Parse();
  result.errors = testing::internal::GetCapturedStderr();
  return result;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(XmlReaderStack, HandlersAreCalledAndDestroyedInStackOrder) {
  std::vector<std::string> log;
  {
    XmlInput in(XmlInput::FromMemory{},
                "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
                "<r><a id=\"0001\" x=\"&amp;\">x</a><b><c>y</c></b></r>");
    ASSERT_TRUE(in.IsOk());
    // R installs A for <r>; A installs B for <b> and nothing for <a> or <c>.
    in.InstallHandler(new LogHandler("R", log, {{"r", "A"}, {"b", "B"}}));
    EXPECT_TRUE(in.Parse());
    log.push_back("parsed");
  }
  const std::vector<std::string> expected = {
      "R start r",
      "A start a id=0001 x=&",
      "A text 'x'",
      "A end a",
      "A start b",
      "B start c",
      "B text 'y'",
      "B end c",
      "B text 'y'",
      "~B",
      "A end b",
      "A text 'y'",
      "~A",
      "R end r",
      "parsed",
      "~R",
  };
  EXPECT_EQ(log, expected);
}

TEST(XmlReaderStack, HandlersLeftByABrokenDocumentAreDestroyedOnce) {
  std::vector<std::string> log;
  {
    XmlInput in(XmlInput::FromMemory{}, "<r><b><c><d>text");
    in.InstallHandler(new LogHandler("R", log, {{"r", "A"}, {"b", "B"}}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(in.Parse());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    log.push_back("parsed");
  }
  // Nothing was destroyed during the parse: the stack was R A B B B when the
  // text ran out. Afterwards each handler goes exactly once.
  auto parsed = std::find(log.begin(), log.end(), "parsed");
  ASSERT_NE(parsed, log.end());
  EXPECT_EQ(std::count(log.begin(), parsed, "~A") + std::count(log.begin(), parsed, "~B"), 0);
  std::vector<std::string> after(parsed + 1, log.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"~A", "~B", "~R"}));
}

TEST(XmlReaderText, ValueTextIsUntrimmedAndReferencesAreReplaced) {
  struct Case {
    std::string content;
    std::string text;
  };
  const Case cases[] = {
      {" a b ", " a b "},
      {"", ""},
      {"\n  T\n", "\n  T\n"},
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#xe001;&#xe020;&#x41;", "\xEE\x80\x81\xEE\x80\xA0" "A"},
      {"<![CDATA[<x>]]>", "<x>"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ParseResult result = ParseText("<r><v>" + c.content + "</v></r>");
    EXPECT_TRUE(result.well_formed) << result.errors;
    EXPECT_EQ(result.text, c.text);
  }
}

// A document far larger than one 4096-byte block whose one text runs across
// several blocks, with references and multi-byte characters on the way.
std::string LongText() {
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) text += "line " + std::to_string(i) + " \xE3\x81\x82 & ";
  return text;
}

std::string LongDocument(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  return "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<r>\n <v>" + escaped + "</v>\n</r>\n";
}

TEST(XmlReaderText, TextInPiecesIsJoined) {
  const std::string text = LongText();
  const std::string document = LongDocument(text);
  ASSERT_GT(document.size(), 3 * 4096u);

  for (Source source : {Source::kMemory, Source::kFile}) {
    ParseResult result = ParseText(document, source);
    EXPECT_TRUE(result.well_formed) << result.errors;
    EXPECT_EQ(result.text, text);
  }
}

TEST(XmlReaderText, DocumentIsReadAsUtf8WhateverItDeclares) {
  ParseResult result = ParseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v>\xC3\xA9</v></r>");
  EXPECT_TRUE(result.well_formed) << result.errors;
  EXPECT_EQ(result.text, "\xC3\xA9");
}

TEST(XmlReaderText, VersionOnePointOneHeaderIsAccepted) {
  ParseResult result = ParseText("<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<r><v>x</v></r>\n");
  EXPECT_TRUE(result.well_formed);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.text, "x");
}

TEST(XmlReaderErrors, MalformedDocumentsAreReported) {
  struct Case {
    const char* what;
    std::string document;
    std::string message;
  };
  const Case cases[] = {
      {"mismatched tag", "<r><v>x</w></r>", "mismatched tag"},
      {"junk after the document element", "<r></r><r></r>", "junk after document element"},
      {"bare ampersand", "<r><v>a & b</v></r>", "not well-formed"},
      {"end tags missing", "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<r><v>x</v>", "no element found"},
      {"empty document", "", "no element found"},
      {"undefined entity", "<r><v>&nope;</v></r>", "undefined entity"},
      // Cut short exactly at the end of the second block.
      {"end tags missing at a block boundary", "<r><v>x</v>" + std::string(8192 - 11, ' '), "no element found"},
      {"end tags missing after one block", "<r><v>x</v>" + std::string(4096, ' '), "no element found"},
  };
  for (Source source : {Source::kMemory, Source::kFile}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (source == Source::kFile ? " (file)" : " (memory)"));
      ParseResult result = ParseText(c.document, source);
      EXPECT_FALSE(result.well_formed);
      EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
      ASSERT_FALSE(result.errors.empty());
      EXPECT_EQ(result.errors.back(), '\n');
    }
  }
}

TEST(XmlReaderErrors, WellFormedDocumentsAtBlockBoundaries) {
  for (size_t size : {size_t{4096}, size_t{4097}, size_t{8192}}) {
    std::string document = "<r><v>x</v>" + std::string(size - 15, ' ') + "</r>";
    ASSERT_EQ(document.size(), size);
    for (Source source : {Source::kMemory, Source::kFile}) {
      SCOPED_TRACE(size);
      ParseResult result = ParseText(document, source);
      EXPECT_TRUE(result.well_formed);
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(result.text, "x");
    }
  }
}

TEST(XmlReaderErrors, WhatWasReadBeforeTheErrorStays) {
  ParseResult result = ParseText("<r><v>kept</v><w>oops</x></r>");
  EXPECT_FALSE(result.well_formed);
  EXPECT_EQ(result.text, "kept");
}

TEST(XmlReaderErrors, EveryBlockAfterTheErrorReportsItAgain) {
  // The error lies in the first of three blocks.
  std::string document = "<r><v>x</w>" + std::string(10000, ' ') + "</r>";
  for (Source source : {Source::kMemory, Source::kFile}) {
    ParseResult result = ParseText(document, source);
    EXPECT_FALSE(result.well_formed);
    EXPECT_EQ(Count(result.errors, "mismatched tag\n"), 3u) << result.errors;
  }
}

TEST(XmlReaderErrors, EntityExpansionIsStopped) {
  std::string document =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n <!ENTITY l0 \"lollollollollollollollollollol\">\n";
  for (int i = 1; i <= 9; ++i) {
    document += " <!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) document += "&l" + std::to_string(i - 1) + ";";
    document += "\">\n";
  }
  document += "]>\n<r><v>&l9;</v></r>\n";
  ParseResult result = ParseText(document);
  EXPECT_FALSE(result.well_formed);
  EXPECT_NE(result.errors, "");
  // The full expansion would be 30 * 10^9 bytes.
  EXPECT_LT(result.text.size(), size_t{1} << 30);
}

TEST(XmlReaderErrors, MissingFileIsNotOk) {
  XmlInput in("/nonexistent-tamarak-dir/Save01.xml");
  EXPECT_FALSE(in.IsOk());
}

TEST(XmlReaderErrors, ErrorWritesOneLine) {
  testing::internal::CaptureStderr();
  XmlInput::Error("Unrecognized field '%s'", "hero");
  XmlInput::Error("Expecting %s but got %s", "Save", "LSD");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unrecognized field 'hero'\nExpecting Save but got LSD\n");
}

template <class T>
struct ReadCase {
  std::string text;
  T start;
  T expected;
};

template <class T>
void CheckReads(const std::vector<ReadCase<T>>& cases) {
  for (const ReadCase<T>& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    T value = c.start;
    XmlInput::Read(c.text, value);
    EXPECT_EQ(value, c.expected);
  }
}

TEST(XmlReaderValues, Int32) {
  CheckReads<int32_t>({
      {"12", 0, 12},
      {"12abc", 0, 12},
      {"abc", 7, 7},
      {"", 7, 7},
      {"   ", 7, 7},
      {"  -7 ", 0, -7},
      {"\n\t 42\n", 0, 42},
      {"+5", 0, 5},
      {"-", 7, 7},
      {"- 5", 7, 7},
      {"1.9", 0, 1},
      {"0x10", 7, 0},
      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, INT32_MIN},
      {"2147483648", 7, 7},
      {"-2147483649", 7, 7},
      {"99999999999999999999", 7, 7},
  });
}

TEST(XmlReaderValues, Int16) {
  CheckReads<int16_t>({
      {"-1", 0, -1},
      {"70000", 7, 7},
      {"32767", 0, 32767},
      {"32768", 7, 7},
      {"-32768", 0, -32768},
      {"-32769", 7, 7},
      {" 12x", 0, 12},
      {"x", 7, 7},
  });
}

TEST(XmlReaderValues, Uint32) {
  CheckReads<uint32_t>({
      {"4294967295", 0, 4294967295u},
      {"-1", 0, 4294967295u},
      {"-4294967295", 0, 1},
      {"4294967296", 7, 7},
      {"-4294967296", 7, 7},
      {"abc", 7, 7},
      {"  7 8", 0, 7},
      {"-0", 7, 0},
  });
}

TEST(XmlReaderValues, Uint8KeepsTheLowByte) {
  CheckReads<uint8_t>({
      {"255", 0, 255},
      {"300", 0, 44},
      {"-1", 0, 255},
      {"256", 7, 0},
      {" 12 ", 0, 12},
  });
}

TEST(XmlReaderValues, Double) {
  CheckReads<double>({
      {"0.5", 0, 0.5},
      {"40000.5", 0, 40000.5},
      {"160", 0, 160},
      {"-2.5E-1", 0, -0.25},
      {"1e3", 0, 1000},
      {"1e+06", 0, 1e6},
      {"1e-05", 0, 1e-5},
      {"1e-005", 0, 1e-5},
      {"  3.25xyz", 0, 3.25},
      {".5", 0, 0.5},
      {"5.", 0, 5},
      {"+2", 0, 2},
      {"1,5", 0, 1},
      {"abc", 7, 7},
      {"", 7, 7},
      {"-", 7, 7},
      {".", 7, 7},
      {"1e400", 7, 7},
      // The writer's spellings of infinities.
      {"inf", 7, std::numeric_limits<double>::infinity()},
      {" -inf", 7, -std::numeric_limits<double>::infinity()},
  });
  double nan = 7;
  XmlInput::Read("nan", nan);
  EXPECT_TRUE(std::isnan(nan));
}

TEST(XmlReaderValues, BoolIsTrueOnlyForTheTokenT) {
  CheckReads<bool>({
      {"T", false, true},
      {" T\n", false, true},
      {"T F", false, true},
      {"F", true, false},
      {"t", true, false},
      {"1", true, false},
      {"true", true, false},
      {"TT", true, false},
      {"", true, false},
      {"  \n ", true, false},
  });
}

TEST(XmlReaderValues, ListsSplitOnWhiteSpace) {
  CheckReads<std::vector<int32_t>>({
      {"1 2  3", {9}, {1, 2, 3}},
      {"1 2 3 ", {}, {1, 2, 3}},
      {"  1", {}, {1}},
      {"\t-4\n5\r\n", {}, {-4, 5}},
      {"", {9, 9}, {}},
      {"   ", {9, 9}, {}},
  });
  CheckReads<std::vector<int16_t>>({{"-1 2", {}, {-1, 2}}, {"", {1}, {}}});
  CheckReads<std::vector<uint32_t>>({{"4294967295 -1 0", {}, {4294967295u, 4294967295u, 0}}});
  CheckReads<std::vector<uint8_t>>({{"255 300 -1 0", {}, {255, 44, 255, 0}}});
  CheckReads<std::vector<bool>>({
      {"T F T", {}, {true, false, true}},
      {" T  F ", {}, {true, false}},
      {"T t 1", {}, {true, false, false}},
      {"", {true}, {}},
  });
}

TEST(XmlReaderValues, StringsTurnPrivateUseCharactersBackIntoBytes) {
  CheckReads<std::string>({
      {"plain \xC3\xA9 text", "x", "plain \xC3\xA9 text"},
      {"", "x", ""},
      {"a\xEE\x80\x81" "b", "", "a\x01" "b"},
      {"\xEE\x80\xA0", "", " "},
      {"\xEE\x80\x80", "", std::string(1, '\0')},
      {"\xEE\x80\x8A\xEE\x80\x8D", "", "\n\r"},
      {"\xEE\x80\x9F", "", "\x1F"},
      {"\xEE\x80\xBF", "", "?"},
      {"\xEE\x81\x80", "", "\xEE\x81\x80"},  // U+E040 is not mapped
      {"x\xEE\x80", "", "x\xEE\x80"},        // cut short: copied
      {"\xEE\xEE\x80\x81", "", "\xEE\x01"},
      // U+E03F in front of another such character marks a real one.
      {"\xEE\x80\xBF\xEE\x80\x81", "", "\xEE\x80\x81"},
      {"\xEE\x80\xBF\xEE\x80\xBF", "", "\xEE\x80\xBF"},
      {"\xEE\x80\xBF" "a", "", "?a"},
  });
}

TEST(XmlReaderValues, EveryControlByteAndPrivateUseCharacterSurvivesWriterAndReader) {
  std::string original;
  for (int byte = 0; byte < 0x80; ++byte) original += static_cast<char>(byte);
  original += "\xC3\xA9\xE3\x81\x82 &<>";
  // The private-use characters the writer uses for control bytes, as real
  // characters (user-defined characters of code page 932 land there).
  for (int low = 0x80; low <= 0xBF; ++low) original += std::string("\xEE\x80") + static_cast<char>(low) + "\x01";
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement("r");
  out.WriteElement("v", original);
  out.EndElement("r");
  ParseResult result = ParseText(out.Text());
  ASSERT_TRUE(result.well_formed) << result.errors;
  std::string back;
  XmlInput::Read(result.text, back);
  EXPECT_EQ(test::Hex(back), test::Hex(original));
}

// Switches the process to a locale whose decimal separator is a comma, if
// one is installed, and back at the end.
class CommaLocale {
 public:
  CommaLocale() {
    previous_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                             "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
      if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
        try {
          previous_global_ = std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
          continue;
        }
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_ALL, previous_.c_str());
  }
  ~CommaLocale() {
    if (!active_) return;
    std::locale::global(previous_global_);
    std::setlocale(LC_ALL, previous_.c_str());
  }
  bool active() const { return active_; }

 private:
  std::string previous_;
  std::locale previous_global_;
  bool active_ = false;
};

TEST(XmlReaderValues, NumbersIgnoreTheProcessLocale) {
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  double real = 0;
  XmlInput::Read("0.5", real);
  EXPECT_EQ(real, 0.5);
  XmlInput::Read("1,25", real);
  EXPECT_EQ(real, 1);
  int32_t number = 0;
  XmlInput::Read("1.234", number);
  EXPECT_EQ(number, 1);
  std::vector<int32_t> list;
  XmlInput::Read("1000 2000", list);
  EXPECT_EQ(list, (std::vector<int32_t>{1000, 2000}));

  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement("r");
  out.WriteElement("d", 40000.5);
  out.WriteElement("e", 41234.56789);
  out.WriteElement("i", int32_t{1234567});
  out.BeginElement("x", 1234);
  out.EndElement("x");
  out.EndElement("r");
  EXPECT_EQ(out.Text(),
            "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<r>\n <d>40000.5</d>\n <e>41234.56789</e>\n"
            " <i>1234567</i>\n <x id=\"1234\"></x>\n</r>\n");
}

}  // namespace
