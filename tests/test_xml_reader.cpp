// The XML reader: the handler stack, collected text, parse errors and the
// reading of value texts.
#include <cstring>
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

#include "xml/xml_reader.h"
#include "xml/xml_writer.h"
#include "test_support.h"

using tamarak::XmlHandler;
using tamarak::XmlInput;
using tamarak::XmlOutput;

namespace {

// How a handler installs the next: given to the reader, or made in the
// room the reader keeps for its depth.
enum class Made { kGiven, kInRoom };

// Logs every call it gets. When an element named in `installs` starts, it
// installs a new handler of the given name for that element.
class LogHandler : public XmlHandler {
 public:
  using Installs = std::vector<std::pair<std::string, std::string>>;  // element -> handler name
  LogHandler(std::string name, std::vector<std::string>& log, Installs installs = {}, Made made = Made::kGiven)
      : name_(std::move(name)), log_(log), installs_(std::move(installs)), made_(made) {}
  ~LogHandler() override { log_.push_back("~" + name_); }

  void StartElement(XmlInput& reader, const char* element, const char** attributes) override {
    std::string entry = name_ + " start " + element;
    for (const char** a = attributes; *a; a += 2) entry += std::string(" ") + a[0] + "=" + a[1];
    log_.push_back(entry);
    for (const auto& install : installs_) {
      if (install.first != element) continue;
      if (made_ == Made::kInRoom) {
        reader.Install<LogHandler>(install.second, log_, installs_, made_);
      } else {
        reader.InstallHandler(new LogHandler(install.second, log_, installs_, made_));
      }
    }
  }
  void CharacterData(XmlInput&, std::string_view text) override {
    log_.push_back(name_ + " text '" + std::string(text) + "'");
  }
  void EndElement(XmlInput&, const char* element) override { log_.push_back(name_ + " end " + element); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  Installs installs_;
  Made made_;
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
    void CharacterData(XmlInput&, std::string_view text) override { *out = text; }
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

// The document from memory or from the file doc.xml in `dir`; its problems
// go to `sink` (standard error when null), named doc.xml either way.
std::unique_ptr<XmlInput> OpenDocument(const std::string& document, Source source, const test::ScratchDir& dir,
                                       tamarak::DiagnosticSink* sink = nullptr) {
  if (source == Source::kMemory) return std::make_unique<XmlInput>(XmlInput::FromMemory{}, document, sink, "doc.xml");
  test::WriteFile(dir.File("doc.xml"), document);
  return std::make_unique<XmlInput>(dir.File("doc.xml"), sink);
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

TEST(XmlReaderStack, HandlersAreCalledAndDestroyedInStackOrder) {
  for (Made made : {Made::kGiven, Made::kInRoom}) {
    SCOPED_TRACE(made == Made::kInRoom ? "in room" : "given");
    std::vector<std::string> log;
    {
      XmlInput in(XmlInput::FromMemory{},
                  "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
                  "<r><a id=\"0001\" x=\"&amp;\">x</a><b><c>y</c></b></r>");
      ASSERT_TRUE(in.IsOk());
      // R installs A for <r>; A installs B for <b> and nothing for <a> or <c>.
      in.InstallHandler(new LogHandler("R", log, {{"r", "A"}, {"b", "B"}}, made));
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
        "B text ''",
        "~B",
        "A end b",
        "A text ''",
        "~A",
        "R end r",
        "parsed",
        "~R",
    };
    EXPECT_EQ(log, expected);
  }
}

// An element that holds others is given no text: neither its last child's
// nor the text after the child's end, which is no handler's.
TEST(XmlReaderStack, TextAfterAnEndTagIsNoElementsText) {
  std::vector<std::string> log;
  {
    XmlInput in(XmlInput::FromMemory{}, "<r><a>x</a>after a<b>y</b>\n after b\n</r>");
    in.InstallHandler(new LogHandler("R", log, {{"r", "A"}}));
    EXPECT_TRUE(in.Parse());
  }
  const std::vector<std::string> expected = {
      "R start r", "A start a", "A text 'x'", "A end a", "A start b", "A text 'y'", "A end b",
      "A text ''", "~A", "R end r", "~R",
  };
  EXPECT_EQ(log, expected);
}

// Siblings take turns in the room of their depth: each handler ends with
// its element, before the next one is made there.
TEST(XmlReaderStack, HandlersMadeInTheRoomOfADepthEndWithTheirElement) {
  std::vector<std::string> log;
  {
    XmlInput in(XmlInput::FromMemory{}, "<r><b><c/></b><b>x</b><b/></r>");
    in.InstallHandler(new LogHandler("R", log, {{"r", "A"}, {"b", "B"}, {"c", "C"}}, Made::kInRoom));
    EXPECT_TRUE(in.Parse());
    log.push_back("parsed");
  }
  const std::vector<std::string> expected = {
      "R start r", "A start b", "B start c",  "C text ''", "~C",      "B end c",   "B text ''", "~B",
      "A end b",   "A start b", "B text 'x'", "~B",        "A end b", "A start b", "B text ''", "~B",
      "A end b",   "A text ''", "~A",         "R end r",   "parsed",  "~R",
  };
  EXPECT_EQ(log, expected);
}

TEST(XmlReaderStack, HandlersLeftByABrokenDocumentAreDestroyedOnce) {
  for (Made made : {Made::kGiven, Made::kInRoom}) {
    SCOPED_TRACE(made == Made::kInRoom ? "in room" : "given");
    std::vector<std::string> log;
    {
      XmlInput in(XmlInput::FromMemory{}, "<r><b><c><d>text");
      in.InstallHandler(new LogHandler("R", log, {{"r", "A"}, {"b", "B"}}, made));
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

// An element's text comes in pieces: runs of characters, each line break,
// each reference. It reads whole however many pieces there are, and where
// its pieces lie on both sides of where one slice of the document given to
// the parser ends and the next begins (a file's, or a large document's in
// memory), or end right there. A full slice after it (in a comment) takes
// the place in the parser's buffer where the slice before lay.
TEST(XmlReaderText, TextIsWholeWhereverItsPiecesLie) {
  const size_t file_slice = XmlInput::kFileSlice;
  const size_t memory_slice = (size_t(8) << 20) - (size_t(64) << 10);
  struct Case {
    const char* what;
    size_t text_at;  // where in the document the text begins; 0: anywhere
    size_t after;    // bytes of comment after the text's element
    std::string content;
    std::string text;
  };
  const std::string many = "1\n2\n3\n4\n5\n6 &amp; 7\r\n8\r9&#x41;<![CDATA[<c>]]>\n\n\n\n\n\n10";
  const std::string many_text = "1\n2\n3\n4\n5\n6 & 7\n8\n9A<c>\n\n\n\n\n\n10";
  const Case cases[] = {
      {"many pieces", 0, 0, many, many_text},
      {"across a file's slices", 2 * file_slice - 20, file_slice, many, many_text},
      {"up to the end of a file's slice", file_slice - 5, 0, "abcde", "abcde"},
      {"from the start of a file's slice", file_slice, 0, "abcde\nf", "abcde\nf"},
      {"across the slices of a document in memory", memory_slice - 20, memory_slice, many, many_text},
      {"up to the end of a slice in memory", memory_slice - 5, 0, "abcde", "abcde"},
  };
  for (Source source : {Source::kMemory, Source::kFile}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (source == Source::kFile ? " (file)" : " (memory)"));
      const std::string head = "<r><pad>", middle = "</pad>\n<v>";
      const size_t pad = c.text_at > 0 ? c.text_at - head.size() - middle.size() : 0;
      const std::string document = head + std::string(pad, 'p') + middle + c.content + "</v>\n<!--" +
                                   std::string(c.after, 'c') + "-->\n</r>\n";
      ASSERT_TRUE(c.text_at == 0 || document.compare(c.text_at, c.content.size(), c.content) == 0);
      ParseResult result = ParseText(document, source);
      EXPECT_TRUE(result.well_formed) << result.errors;
      EXPECT_EQ(result.text, c.text);
    }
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

// After an error the parser would only repeat it for every block that
// follows; it is reported once, where it is, and reading stops there.
TEST(XmlReaderErrors, ParserErrorIsReportedOnceWithItsLineAndColumn) {
  // The error lies on line 3 of the first of three blocks.
  std::string document = "<r>\n<v>x</v>\n<w>y</x>" + std::string(10000, ' ') + "</r>";
  for (Source source : {Source::kMemory, Source::kFile}) {
    ParseResult result = ParseText(document, source);
    EXPECT_FALSE(result.well_formed);
    EXPECT_EQ(result.errors, "line 3, column 7: mismatched tag\n");
  }
  XmlInput in(XmlInput::FromMemory{}, "<r>\n<v>a & b</v>\n" + std::string(100000, '&') + "</r>");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(in.Parse());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 2, column 7: not well-formed (invalid token)\n");
  EXPECT_EQ(in.ErrorLine(), 2);
  EXPECT_EQ(in.Problems(), 1);
}

// The first problems reach the sink, the rest only the count: a document
// full of mistakes gives a readable report.
TEST(XmlReaderErrors, ProblemsPastTheLimitAreCountedInOneLine) {
  struct Case {
    int problems;
    int limit;
    std::vector<std::string> last_lines;
  };
  const std::vector<Case> cases = {
      {3, 100, {"(memory):2: x", "(memory):3: x", "(memory):4: x"}},
      {150, 100, {"(memory):101: x", "(memory): 50 more problems were not shown"}},
      {2, 1, {"(memory):2: x", "(memory): 1 more problem was not shown"}},
      {2, 0, {"(memory): 2 more problems were not shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problems);
    std::string document = "<r>\n";
    for (int i = 0; i < c.problems; ++i) document += "<x/>\n";
    document += "</r>";
    test::RecordingSink sink;
    XmlInput in(XmlInput::FromMemory{}, document, &sink);
    in.LimitProblemsReported(c.limit);
    struct Complainer : XmlHandler {
      void StartElement(XmlInput& reader, const char* name, const char**) override {
        if (std::string(name) == "x") reader.Error("x");
      }
    };
    in.InstallHandler(new Complainer);
    EXPECT_TRUE(in.Parse());
    EXPECT_EQ(in.Problems(), c.problems);
    std::vector<std::string> lines = sink.Lines();
    ASSERT_GE(lines.size(), c.last_lines.size());
    EXPECT_EQ(lines.size(), std::min(c.problems, c.limit) + size_t(c.problems > c.limit));
    EXPECT_EQ(std::vector<std::string>(lines.end() - c.last_lines.size(), lines.end()), c.last_lines);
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

TEST(XmlReaderErrors, ProblemsGoToTheSinkWithTheirLine) {
  test::RecordingSink sink;
  XmlInput in(XmlInput::FromMemory{}, "<r>\n<a/>\n\n<b/></r>", &sink, "doc.xml");
  struct Complainer : XmlHandler {
    void StartElement(XmlInput& reader, const char* name, const char**) override {
      reader.Error("Unrecognized field '%s'", name);
    }
  };
  in.InstallHandler(new Complainer);
  EXPECT_TRUE(in.Parse());
  EXPECT_EQ(in.Problems(), 3);
  EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"doc.xml:1: Unrecognized field 'r'", "doc.xml:2: Unrecognized field 'a'",
                                                    "doc.xml:4: Unrecognized field 'b'"}));
}

// The lines of problems are those the parser counts, whatever ends the
// lines: a line feed, a carriage return, or both, mixed in one document,
// within a tag, a text and a comment; from memory and from a file.
TEST(XmlReaderErrors, ProblemsHaveTheirLineWhateverEndsTheLines) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"line feeds", "<r>\n<x/>\n\n<y>a\nb</y><x/>\n</r>", {"1: r", "2: x", "4: y", "5: x"}},
      {"carriage returns", "<r>\r<x/>\r\r<y>a\rb</y><x/>\r</r>", {"1: r", "2: x", "4: y", "5: x"}},
      {"both", "<r>\r\n<x/>\r\n\r\n<y>a\r\nb</y><x/>\r\n</r>", {"1: r", "2: x", "4: y", "5: x"}},
      {"mixed", "\n<r>\r\n\r<x\r\n a='1'/>\n\r\n<!-- \r\r -->\r\n<x/>\r</r>", {"2: r", "4: x", "10: x"}},
  };
  for (const Case& c : cases) {
    for (Source source : {Source::kMemory, Source::kFile}) {
      SCOPED_TRACE(std::string(c.name) + (source == Source::kFile ? ", file" : ", memory"));
      test::ScratchDir dir(false);
      test::RecordingSink sink;
      std::unique_ptr<XmlInput> in = OpenDocument(c.document, source, dir, &sink);
      struct Complainer : XmlHandler {
        void StartElement(XmlInput& reader, const char* name, const char**) override {
          reader.Error("%s", name);
          reader.InstallHandler(new Complainer);
        }
      };
      in->InstallHandler(new Complainer);
      EXPECT_TRUE(in->Parse());
      std::vector<std::string> problems;
      for (const std::string& line : sink.Lines()) problems.push_back(line.substr(line.rfind(".xml:") + 5));
      EXPECT_EQ(problems, c.problems);
    }
  }
}

// A file is read in slices, and a line is counted by the parser in every
// slice but the last and by the reader in the last: the lines stay right
// where a slice ends between a carriage return and its line feed, inside a
// start tag running on into the next slice, at a tag that begins the last
// slice and after lines of every kind within it, in a document of four
// slices (and of one, read from memory).
TEST(XmlReaderErrors, ProblemsHaveTheirLineAcrossTheSlicesOfAFile) {
  const size_t slice = XmlInput::kFileSlice;
  std::string document = "<r>\n";
  std::vector<std::string> expected;
  int line = 2;
  auto pad_to = [&](size_t at) { document.append(at - document.size(), ' '); };
  auto element = [&](const std::string& text, int breaks_before_name) {
    expected.push_back(std::to_string(line) + ": x");
    document += text;
    line += breaks_before_name;
  };
  auto breaks = [&](const std::string& text, int count) {
    document += text;
    line += count;
  };
  // A carriage return ends the first slice, its line feed begins the next.
  pad_to(slice - 1);
  breaks("\r\n", 1);
  element("<x/>", 0);
  // A start tag begun in the second slice, its lines running on into the
  // third; the tag's line is the one it begins on.
  pad_to(2 * slice - 6);
  element("<x\r\na='1'\n\rb='2'/>", 3);
  breaks("\n", 1);
  element("<x/>", 0);
  breaks("\n\r\r\n", 3);
  // The last slice begins with a tag and holds lines of every kind.
  pad_to(3 * slice);
  element("<x/>", 0);
  breaks("\r\n\r", 2);
  element("<x/>", 0);
  breaks("\n\r\n", 2);
  element("<x\n/>", 1);
  breaks("\r", 1);
  element("<x/>", 0);
  document += "</r>";
  for (Source source : {Source::kMemory, Source::kFile}) {
    SCOPED_TRACE(source == Source::kFile ? "file" : "memory");
    test::ScratchDir dir(false);
    test::RecordingSink sink;
    std::unique_ptr<XmlInput> in = OpenDocument(document, source, dir, &sink);
    struct Complainer : XmlHandler {
      void StartElement(XmlInput& reader, const char* name, const char**) override {
        if (std::string(name) == "x") reader.Error("x");
      }
    };
    in->InstallHandler(new Complainer);
    EXPECT_TRUE(in->Parse());
    std::vector<std::string> problems;
    for (const std::string& text : sink.Lines()) problems.push_back(text.substr(text.rfind(".xml:") + 5));
    EXPECT_EQ(problems, expected);
  }
}

// A carriage return that ends a slice after the document element, its line
// feed beginning the next: the parser would count the two as two lines
// there. The junk after the element is on line 4, from a file and from a
// document in memory, each with its slice ending between the two.
TEST(XmlReaderErrors, ALineEndSplitBySlicesAfterTheDocumentElementIsOneLine) {
  for (Source source : {Source::kMemory, Source::kFile}) {
    SCOPED_TRACE(source == Source::kFile ? "file" : "memory");
    const size_t slice = source == Source::kFile ? XmlInput::kFileSlice : XmlInput::kMemorySlice;
    std::string document = "<r>\n<x/>\n";
    document.append(slice - 1 - std::strlen("</r>") - document.size(), ' ');
    document += "</r>\r\n<junk/>";
    ASSERT_EQ(document[slice - 1], '\r');
    test::ScratchDir dir(false);
    test::RecordingSink sink;
    std::unique_ptr<XmlInput> in = OpenDocument(document, source, dir, &sink);
    struct Quiet : XmlHandler {
      void StartElement(XmlInput&, const char*, const char**) override {}
    };
    in->InstallHandler(new Quiet);
    EXPECT_FALSE(in->Parse());
    EXPECT_EQ(in->ErrorLine(), 4);
    ASSERT_EQ(sink.Lines().size(), 1u);
    EXPECT_NE(sink.Lines()[0].find("doc.xml:4:"), std::string::npos) << sink.Lines()[0];
    EXPECT_EQ(in->CurrentLine(), 4);
  }
}

// A place taken at a start tag tells that tag's line when asked later,
// in any order: in a document of one slice or of several, whatever its
// line ends (a carriage return and line feed, either alone).
TEST(XmlReaderLines, APlaceTellsItsTagsLineWhenAskedLater) {
  std::string document = "<r>";
  int line = 1;
  for (int i = 0; i < 40; ++i) {
    const char* ends[] = {"\n", "\r\n", "\r", "\n\n"};
    const std::string end = ends[i % 4];
    // Long runs of white space between the tags, so that the document
    // takes several slices of a file.
    document += std::string(static_cast<size_t>(60000 + i * 7), ' ') + end;
    line += end == "\r\n" ? 1 : static_cast<int>(end.size());
    document += "<e line=\"" + std::to_string(line) + "\"/>";
  }
  document += "</r>";
  ASSERT_GT(document.size(), 2 * XmlInput::kFileSlice);
  struct Places : XmlHandler {
    std::vector<std::pair<int64_t, int>> taken;  // place, line the tag is on
    std::vector<int> told_later;
    std::vector<int> told_at_once;
    void StartElement(XmlInput& reader, const char*, const char** attributes) override {
      if (!attributes[0]) return;
      taken.push_back({reader.Place(), std::stoi(attributes[1])});
      told_at_once.push_back(reader.LineAt(taken.back().first));
    }
    void CharacterData(XmlInput& reader, std::string_view) override {
      // Once the last tag is met, every place is asked for, the last first.
      if (taken.size() < 40 || !told_later.empty()) return;
      for (auto place = taken.rbegin(); place != taken.rend(); ++place)
        told_later.insert(told_later.begin(), reader.LineAt(place->first));
    }
  };
  for (Source source : {Source::kMemory, Source::kFile}) {
    SCOPED_TRACE(source == Source::kFile ? "file" : "memory");
    test::ScratchDir dir(false);
    std::unique_ptr<XmlInput> in = OpenDocument(document, source, dir);
    auto* places = new Places;
    in->InstallHandler(places);
    ASSERT_TRUE(in->Parse());
    ASSERT_EQ(places->taken.size(), 40u);
    std::vector<int> lines;
    for (size_t i = 0; i < 40; ++i) {
      EXPECT_NE(places->taken[i].first, 0);
      lines.push_back(places->taken[i].second);
    }
    EXPECT_EQ(places->told_at_once, lines);
    EXPECT_EQ(places->told_later, lines);
  }
}

// A text, the value the target held before, the value after, and whether
// the text was read (an unreadable text leaves the value as it was).
template <class T>
struct ReadCase {
  std::string text;
  T start;
  T expected;
  bool readable = true;
};

template <class T>
void CheckReads(const std::vector<ReadCase<T>>& cases) {
  for (const ReadCase<T>& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    T value = c.start;
    EXPECT_EQ(XmlInput::Read(c.text, value), c.readable);
    EXPECT_EQ(value, c.expected);
  }
}

constexpr bool kUnreadable = false;

TEST(XmlReaderValues, Int32) {
  CheckReads<int32_t>({
      {"12", 0, 12},
      {"12abc", 7, 7, kUnreadable},
      {"abc", 7, 7, kUnreadable},
      {"", 7, 7, kUnreadable},
      {"   ", 7, 7, kUnreadable},
      {"  -7 ", 0, -7},
      {"\n\t 42\n", 0, 42},
      {"+5", 0, 5},
      {"-", 7, 7, kUnreadable},
      {"- 5", 7, 7, kUnreadable},
      {"1.9", 7, 7, kUnreadable},
      {"0x10", 7, 7, kUnreadable},
      {"1 2", 7, 7, kUnreadable},
      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, INT32_MIN},
      {"2147483648", 7, 7, kUnreadable},
      {"-2147483649", 7, 7, kUnreadable},
      {"99999999999999999999", 7, 7, kUnreadable},
  });
}

TEST(XmlReaderValues, Int16) {
  CheckReads<int16_t>({
      {"-1", 0, -1},
      {"70000", 7, 7, kUnreadable},
      {"32767", 0, 32767},
      {"32768", 7, 7, kUnreadable},
      {"-32768", 0, -32768},
      {"-32769", 7, 7, kUnreadable},
      {" 12 ", 0, 12},
      {" 12x", 7, 7, kUnreadable},
      {"x", 7, 7, kUnreadable},
  });
}

// Negative numbers down to -2^31 stand for their 32 bits.
TEST(XmlReaderValues, Uint32) {
  CheckReads<uint32_t>({
      {"4294967295", 0, 4294967295u},
      {"-1", 0, 4294967295u},
      {"-2147483648", 0, 2147483648u},
      {"-2147483649", 7, 7, kUnreadable},
      {"-4294967295", 7, 7, kUnreadable},
      {"4294967296", 7, 7, kUnreadable},
      {"abc", 7, 7, kUnreadable},
      {"  7 8", 7, 7, kUnreadable},
      {"-0", 7, 0},
  });
}

TEST(XmlReaderValues, Uint8IsZeroTo255) {
  CheckReads<uint8_t>({
      {"255", 0, 255},
      {"0", 7, 0},
      {" 12 ", 0, 12},
      {"300", 7, 7, kUnreadable},
      {"256", 7, 7, kUnreadable},
      {"-1", 7, 7, kUnreadable},
      {"1e2", 7, 7, kUnreadable},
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
      {" 3.25\n", 0, 3.25},
      {"  3.25xyz", 7, 7, kUnreadable},
      {".5", 0, 0.5},
      {"5.", 0, 5},
      {"+2", 0, 2},
      {"1,5", 7, 7, kUnreadable},
      {"1e", 7, 7, kUnreadable},
      {"abc", 7, 7, kUnreadable},
      {"", 7, 7, kUnreadable},
      {"-", 7, 7, kUnreadable},
      {".", 7, 7, kUnreadable},
      {"1e400", 7, 7, kUnreadable},
      // The writer's spellings of infinities.
      {"inf", 7, std::numeric_limits<double>::infinity()},
      {" -inf", 7, -std::numeric_limits<double>::infinity()},
      {"infinite", 7, 7, kUnreadable},
  });
  double nan = 7;
  EXPECT_TRUE(XmlInput::Read("nan", nan));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(XmlInput::Read("-nan", nan));
  EXPECT_TRUE(std::isnan(nan));
}

TEST(XmlReaderValues, BoolIsTOrF) {
  CheckReads<bool>({
      {"T", false, true},
      {" T\n", false, true},
      {"F", true, false},
      {"T F", false, false, kUnreadable},
      {"t", true, true, kUnreadable},
      {"1", true, true, kUnreadable},
      {"true", false, false, kUnreadable},
      {"TT", true, true, kUnreadable},
      {"", true, true, kUnreadable},
      {"  \n ", true, true, kUnreadable},
  });
}

// An entry that cannot be read stands as 0, so the ones after it keep
// their places; the list as a whole is then reported.
TEST(XmlReaderValues, ListsSplitOnWhiteSpace) {
  CheckReads<std::vector<int32_t>>({
      {"1 2  3", {9}, {1, 2, 3}},
      {"1 2 3 ", {}, {1, 2, 3}},
      {"  1", {}, {1}},
      {"\t-4\n5\r\n", {}, {-4, 5}},
      {"", {9, 9}, {}},
      {"   ", {9, 9}, {}},
      {"1 2x 3", {}, {1, 0, 3}, kUnreadable},
  });
  CheckReads<std::vector<int16_t>>({
      {"-1 2", {}, {-1, 2}},
      {"", {1}, {}},
      {"40000 1", {}, {0, 1}, kUnreadable},
      // The bounds of the kind, and tokens just past them.
      {"-32768 32767", {}, {-32768, 32767}},
      {"32768 -32769 5", {}, {0, 0, 5}, kUnreadable},
      // Signs, zeros in front and every white space between entries.
      {"+5 007 -0", {}, {5, 7, 0}},
      {"1\v2\f3\t4", {}, {1, 2, 3, 4}},
      {"- 5- --5 1", {}, {0, 0, 0, 1}, kUnreadable},
      // Long runs of digits: too large however many, but zeros in front
      // do not count.
      {"99999999999999999999 1", {}, {0, 1}, kUnreadable},
      {"18446744073709551621 1", {}, {0, 1}, kUnreadable},
      {"0000000000000000000000012 1", {}, {12, 1}},
      {std::string("1\0 2", 4), {}, {0, 2}, kUnreadable},
  });
  CheckReads<std::vector<uint32_t>>({{"4294967295 -1 0", {}, {4294967295u, 4294967295u, 0}}});
  CheckReads<std::vector<uint8_t>>({{"255 0 7", {}, {255, 0, 7}}, {"255 300 -1 0", {}, {255, 0, 0, 0}, kUnreadable}});
  CheckReads<std::vector<bool>>({
      {"T F T", {}, {true, false, true}},
      {" T  F ", {}, {true, false}},
      {"T t 1", {}, {true, false, false}, kUnreadable},
      {"", {true}, {}},
  });
}

// A list reads the same whether its tokens stand near the end of the text
// or have more text after them, white space at the start or none.
template <class T>
void CheckListWherever(const std::vector<ReadCase<std::vector<T>>>& cases) {
  for (const ReadCase<std::vector<T>>& c : cases) {
    for (const char* before : {"", "  "}) {
      for (const char* after : {"", " ", "        ", "\t\n\t\n\t\n\t\n\t"}) {
        const std::string text = before + c.text + after;
        SCOPED_TRACE("'" + text + "'");
        std::vector<T> value = c.start;
        EXPECT_EQ(XmlInput::Read(text, value), c.readable);
        EXPECT_EQ(value, c.expected);
      }
    }
  }
}

TEST(XmlReaderValues, IntegerListsReadAlikeWhereverTheirTokensStand) {
  CheckListWherever<int32_t>({
      // Every count of digits from one to ten.
      {"1 12 123 1234 12345 123456 1234567 12345678 123456789 2147483647", {},
       {1, 12, 123, 1234, 12345, 123456, 1234567, 12345678, 123456789, 2147483647}},
      {"2147483648 -2147483648 0", {}, {0, INT32_MIN, 0}, kUnreadable},
      {"0000001 00000012 000000123 0", {}, {1, 12, 123, 0}},
      // Bytes just past the digits, and bytes that overflow a byte when 6
      // is added to them, right after digits.
      {"12: 12/ 3", {}, {0, 0, 3}, kUnreadable},
      {"9\xFA 9\xFF 99999\xFF 4", {}, {0, 0, 0, 4}, kUnreadable},
      {"5\t6\n7\r8\v9\f10 11", {}, {5, 6, 7, 8, 9, 10, 11}},
      {"+5 -5 --5 7", {}, {5, -5, 0, 7}, kUnreadable},
  });
  CheckListWherever<int16_t>({
      {"5143 4000 0 32767 7", {}, {5143, 4000, 0, 32767, 7}},
      {"32768 99999 1234567 -32768 3", {}, {0, 0, 0, -32768, 3}, kUnreadable},
  });
  CheckListWherever<uint8_t>({
      {"255 0 7 1", {}, {255, 0, 7, 1}},
      {"256 1000 0255 2", {}, {0, 0, 255, 2}, kUnreadable},
  });
}

// A long list in the writer's form (one space after each entry), broken
// here and there by an entry of another form or other white space, reads
// as its entries read one by one: an entry that is no value stands as 0.
template <class T>
void CheckLongListAgainstEntries(const std::vector<std::string>& odd_entries) {
  std::vector<std::string> entries;
  for (int i = 0; i < 400; ++i) entries.push_back(std::to_string((i * 7919) % 10007 % (i % 3 == 0 ? 100 : 256)));
  for (size_t i = 0; i < odd_entries.size(); ++i) entries[13 + i * 29] = odd_entries[i];
  const char* separators[] = {" ", " ", " ", "  ", "\n", " \t "};
  std::string text;
  std::vector<T> expected;
  bool all_read = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += entries[i] + separators[i % 17 == 0 ? 3 + i / 17 % 3 : 0];
    T value{};
    if (!XmlInput::Read(entries[i], value)) {
      value = T{};
      all_read = false;
    }
    expected.push_back(value);
  }
  // With the last separator and without: the last entries are within
  // eight bytes of the end.
  for (size_t cut : {text.size(), text.size() - 1}) {
    SCOPED_TRACE(cut);
    std::vector<T> read;
    EXPECT_EQ(XmlInput::Read(text.substr(0, cut), read), all_read);
    EXPECT_EQ(read, expected);
  }
}

TEST(XmlReaderValues, LongListsReadAsTheirEntriesOneByOne) {
  CheckLongListAgainstEntries<int16_t>({"32767", "32768", "1234567", "12345678", "-7", "+7", "007", "x1", "0"});
  CheckLongListAgainstEntries<uint8_t>({"255", "256", "0255", "-1", "1234567"});
  CheckLongListAgainstEntries<int32_t>({"2147483647", "2147483648", "-2147483648", "99999999", "1.5"});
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
  EXPECT_FALSE(XmlInput::Read("1,25", real));
  EXPECT_EQ(real, 0.5);
  int32_t number = 0;
  EXPECT_FALSE(XmlInput::Read("1.234", number));
  EXPECT_TRUE(XmlInput::Read("1234", number));
  EXPECT_EQ(number, 1234);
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
