// Documents as editors save them: in UTF-16 (with or without a byte order
// mark), with an internal document type subset, or in an ANSI code page by
// mistake. The first two are read by every program alike; the last is
// refused with a line that says what to do.
#include "program_runner.h"
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::FileKind;
using test::Outcome;

// `utf8` in UTF-16, little or big endian, optionally behind a byte order mark.
std::string Utf16(const std::string& utf8, bool little, bool mark) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow: none below 0x80, one below 0xE0, two below 0xF0,
    // otherwise three. The input must be valid UTF-8, since neither the lead nor the bytes behind
    // it are checked.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The shifted mask drops the length bits of the lead byte: 0x1F for one following byte, 0x0F
    // for two, 0x07 for three. For C3 A9 this leaves 3, and the loop makes 3 << 6 | 0x29 = 0xE9.
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    // A code beyond 16 bits becomes two units with ten bits each. U+1F600 less 0x10000 is 0xF600,
    // which gives 0xD83D and then 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (code >> 10));
      units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
  }
  // The mark is added as a unit, before the split into bytes, so it comes out in the chosen order
  // by itself: FF FE for little endian, FE FF for big.
  if (mark) units.insert(units.begin(), u'\xFEFF');
  std::string bytes;
  for (char16_t unit : units) {
    // Shifts give the same two bytes on any machine; copying the units from memory would follow
    // the byte order of the host.
    char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

// A document's own declaration names UTF-16 when it is saved so.
std::string AsUtf16(const std::string& document, bool little, bool mark) {
  std::string text = document;
  const std::string utf8 = "encoding=\"UTF-8\"";
  size_t at = text.find(utf8);
  // A declaration that names no encoding is left as it is, which the save head in the sniffing
  // test relies on.
  if (at != std::string::npos) text.replace(at, utf8.size(), "encoding=\"UTF-16\"");
  return Utf16(text, little, mark);
}

// An internal subset that declares an entity, placed after the XML
// declaration; the hero's name then uses it.
std::string WithInternalSubset(const std::string& document) {
  std::string text = document;
  // The document type has to stand before the root element. The root is matched without ">"
  // because attributes may follow its name.
  size_t root = text.find("<LSD");
  // Both the "]>" in the comment and the ">" in the entity's value come before the real end of the
  // subset, so a reader that stops at the first of them would take the rest of the subset for the
  // document.
  text.insert(root, "<!DOCTYPE LSD [\n  <!-- a note with ]> in it -->\n  <!ENTITY hero \"Alex > all\">\n]>\n");
  return text;
}

std::string SaveDocumentText(const tamarak::Save& save) {
  std::string text;
  EXPECT_TRUE(tamarak::WriteDocument(save, text));
  return text;
}

TEST(DocumentSniffing, UnicodeFormsAndInternalSubsetsAreDocuments) {
  struct Case {
    const char* name;
    std::string head;
    bool detected;
    FileKind kind;
  };
  // These are beginnings without closing tags: the kind has to be told from the first part of a
  // document, before it could be parsed as a whole.
  const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LMU>\n <Map>";
  const std::string save = "<?xml version=\"1.0\"?>\n<LSD encoding=\"932\">";
  const std::string subset = "<!DOCTYPE LDB [ <!ENTITY a \"x>y\"> <!-- ]> --> <?pi ]>?> ]>\n<LDB>";
  const std::vector<Case> cases = {
      {"UTF-16 little endian with its mark", AsUtf16(map, true, true), true, FileKind::kMap},
      {"UTF-16 big endian with its mark", AsUtf16(map, false, true), true, FileKind::kMap},
      {"UTF-16 little endian without a mark", AsUtf16(save, true, false), true, FileKind::kSave},
      {"UTF-16 big endian without a mark", AsUtf16(save, false, false), true, FileKind::kSave},
      {"UTF-16 with non-ASCII text before the root", Utf16("<!-- Caf\xC3\xA9 --><LMT/>", true, true), true,
       FileKind::kMapTree},
      {"an internal subset with '>' and ']' in quotes, comments and instructions", subset, true,
       FileKind::kDatabase},
      {"an internal subset in UTF-16", Utf16(subset, true, true), true, FileKind::kDatabase},
      {"an internal subset cut short", "<!DOCTYPE LDB [ <!ENTITY a \"x\">", false, FileKind::kSave},
      {"another root in UTF-16", Utf16("<notes/>", true, true), false, FileKind::kSave},
      {"a longer root name in UTF-16", Utf16("<LSDX>", false, true), false, FileKind::kSave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileKind kind = FileKind::kSave;
    bool is_document = false;
    ASSERT_EQ(tamarak::DetectKind(c.head, kind, is_document), c.detected);
    // When no kind is found, what the call leaves in `kind` and `is_document` is not pinned.
    if (!c.detected) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_TRUE(is_document);
  }
}

TEST(DocumentEncodings, UnicodeFormsReadAsTheirUtf8Original) {
  const tamarak::Save original = test::SampleSave();
  const std::string document = SaveDocumentText(original);
  // Four forms of one document are read: either byte order, with and without the mark. Without it
  // the byte order has to be found from the text itself.
  for (bool little : {true, false}) {
    for (bool mark : {true, false}) {
      SCOPED_TRACE(std::string(little ? "little" : "big") + " endian" + (mark ? " with its mark" : ""));
      tamarak::Save read;
      tamarak::Result result = tamarak::ReadDocument(AsUtf16(document, little, mark), read);
      ASSERT_TRUE(result) << result.message;
      EXPECT_TRUE(read == original);
    }
  }
}

TEST(DocumentEncodings, InternalSubsetEntitiesAreExpanded) {
  tamarak::Save original = test::SampleSave();
  original.title.hero_name = "&hero;";
  std::string document = SaveDocumentText(original);
  const std::string escaped = "&amp;hero;";
  // The writer escapes the ampersand, so the name set above arrives as plain text. Turning
  // &amp;hero; back into &hero; makes it a real reference, which the subset then resolves.
  document.replace(document.find(escaped), escaped.size(), "&hero;");
  tamarak::Save read;
  tamarak::Result result = tamarak::ReadDocument(WithInternalSubset(document), read);
  ASSERT_TRUE(result) << result.message;
  EXPECT_EQ(read.title.hero_name, "Alex > all");
}

// In an ANSI code page, the first byte beyond ASCII is no UTF-8.
TEST(DocumentEncodings, AnAnsiDocumentIsNamedAsNotUtf8) {
  const std::string document = SaveDocumentText(test::SampleSave());
  const std::string utf8_name = "Caf\xC3\xA9";
  std::string ansi = document;
  // One byte takes the place of two. In UTF-8, E9 opens a character of three bytes, so it cannot
  // stand for a letter by itself.
  ansi.replace(ansi.find(utf8_name), utf8_name.size(), "Caf\xE9");
  const int line = 1 + static_cast<int>(std::count(ansi.begin(), ansi.begin() + ansi.find("Caf\xE9"), '\n'));
  test::RecordingSink sink;
  tamarak::Options options;
  options.diagnostics = &sink;
  tamarak::Save read;
  tamarak::Result result = tamarak::ReadDocument(ansi, read, options);
  EXPECT_EQ(result.status, tamarak::Status::kNotWellFormed);
  // The line is expected in three places, the result, its message and the diagnostic, and all
  // three must name the line where the bad byte stands.
  EXPECT_EQ(result.line, line);
  EXPECT_EQ(result.message, "(memory) is not UTF-8 text at line " + std::to_string(line) +
                                "; documents are UTF-8: save it as UTF-8 in your editor.\n");
  ASSERT_EQ(sink.diagnostics.size(), 1u);
  EXPECT_NE(sink.diagnostics[0].text.find("not UTF-8"), std::string::npos) << sink.diagnostics[0].text;
  EXPECT_EQ(sink.diagnostics[0].line, line);
}

// Malformed markup that is valid UTF-8 keeps its own message.
TEST(DocumentEncodings, OtherMalformedDocumentsKeepTheParsersWords) {
  struct Case {
    const char* name;
    std::string document;
  };
  // The last document ends on C3, the first byte of a two-byte character. That counts as a
  // document cut short, so the advice to save it as UTF-8 must not appear in place of the parser's
  // message.
  const std::vector<Case> cases = {
      {"a bare ampersand", "<LSD><Save>&</Save></LSD>"},
      {"a character that may not stand in a name", "<LSD><Sa\xC3\xA9ve/ x></LSD>"},
      {"cut short in a character", "<LSD><Save>Caf\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tamarak::Save read;
    // No sink is passed here, so anything printed to stderr is caught and dropped. GoogleTest
    // allows one capture at a time, so it has to be ended before the next case starts one.
    testing::internal::CaptureStderr();
    tamarak::Result result = tamarak::ReadDocument(c.document, read);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.status, tamarak::Status::kNotWellFormed);
    EXPECT_NE(result.message.find("is not well-formed XML"), std::string::npos) << result.message;
  }
}

class DocumentEncodingPrograms : public test::ProgramsTest {};

// Both programs pack what either one accepts, and the same bytes come out.
TEST_F(DocumentEncodingPrograms, BothProgramsPackUtf16AndInternalSubsets) {
  const std::string document = SaveDocumentText(test::SampleSave());
  std::string expected;
  // The bytes are made directly from the record, without a document, so they are an independent
  // measure for what the programs pack.
  ASSERT_TRUE(tamarak::WriteBinary(test::SampleSave(), expected));
  struct Case {
    const char* name;
    std::string document;
  };
  const std::vector<Case> cases = {
      {"UTF-16 with its mark", AsUtf16(document, true, true)},
      {"UTF-16 big endian without a mark", AsUtf16(document, false, false)},
      {"an internal subset", WithInternalSubset(document)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile("Save01.xml", c.document);
    Outcome packsave = Pack("1");
    EXPECT_EQ(packsave.status, 0) << packsave.out << packsave.err;
    // packsave stamps the time of the pack; all else is the document's.
    tamarak::Save packed;
    ASSERT_TRUE(tamarak::LoadBinary(game_.File("Save01.lsd"), packed));
    // The timestamp is put back before comparing, or the records would differ by the moment the
    // test ran. This is also why packsave's result is compared as a record and not by its bytes.
    packed.title.timestamp = test::SampleSave().title.timestamp;
    EXPECT_TRUE(packed == test::SampleSave());
    // Without removing it, a second program that wrote nothing could be judged by the first one's
    // file.
    std::filesystem::remove(game_.File("Save01.lsd"));
    Outcome tamarak = Execute(TAMARAK_TAMARAK, "pack Save01.xml", "");
    EXPECT_EQ(tamarak.status, 0) << tamarak.out << tamarak.err;
    EXPECT_TRUE(test::ReadFile(game_.File("Save01.lsd")) == expected) << "tamarak pack writes the original's bytes";
    std::filesystem::remove(game_.File("Save01.lsd"));
  }
}

// The same mistake is made through the program, where the advice has to reach stderr and the save
// already in the folder has to survive the refusal byte for byte.
TEST_F(DocumentEncodingPrograms, AnAnsiDocumentIsRefusedWithWhatToDo) {
  std::string document = SaveDocumentText(test::SampleSave());
  const std::string utf8_name = "Caf\xC3\xA9";
  document.replace(document.find(utf8_name), utf8_name.size(), "Caf\xE9");
  PutFile("Save01.xml", document);
  PutBinary("Save01.lsd");
  const std::string before = test::ReadFile(game_.File("Save01.lsd"));
  Outcome run = Execute(TAMARAK_TAMARAK, "pack Save01.xml", "");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("is not UTF-8 text at line"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("save it as UTF-8 in your editor"), std::string::npos) << run.err;
  EXPECT_EQ(test::ReadFile(game_.File("Save01.lsd")), before);
}

}  // namespace
