// The XML form of whole documents, through the interface the file
// operations call: what reading a document finds (the facts the operations
// word their messages from), the root record written and read back by its
// model type alone, and the document element found in a file's first bytes.
#include <filesystem>
#include <string>
#include <vector>

#include "tables/table_records.h"
#include "tamarak/record_model.h"
#include "tamarak/rpg_map_tree.h"
#include "test_support.h"
#include "xml/xml_document.h"

namespace {

using tamarak::DocumentFindings;
using tamarak::DocumentRoot;
using tamarak::DocumentSource;
using tamarak::DocumentWritten;
using tamarak::XmlDocumentForm;

bool IsMapTreeRoot(const char* element) { return std::string(element) == "LMT"; }

const DocumentRoot kSaveRoot{"LSD", &tamarak::RootType<tamarak::Save>()};
const DocumentRoot kTreeRoot{"LMT", &tamarak::RootType<tamarak::TreeMap>()};

DocumentFindings ReadSave(const std::string& text, tamarak::Save& save, test::RecordingSink& sink) {
  tamarak::Options options;
  options.diagnostics = &sink;
  DocumentSource source;
  source.text = text;
  return XmlDocumentForm().Read(source, kSaveRoot, &save, &IsMapTreeRoot, options);
}

TEST(XmlDocument, ReadingTellsWhatItFound) {
  struct Case {
    const char* what;
    std::string text;
    bool well_formed;
    bool found;
    int problems;
    int error_line;
    bool not_utf8;
    std::string other_root;
    std::string encoding;
  };
  const std::vector<Case> cases = {
      {"a save's document", "<LSD encoding=\"932\">\n <Save/>\n</LSD>\n", true, true, 0, 0, false, "", "932"},
      {"no code page recorded", "<LSD><Save/></LSD>", true, true, 0, 0, false, "", ""},
      {"no root record", "<LSD encoding=\"1252\"></LSD>", true, false, 0, 0, false, "", "1252"},
      // Another kind's content is not read: its elements are no problems.
      {"another kind's document", "<LMT>\n <TreeMap>\n  <active_node>x</active_node>\n </TreeMap>\n</LMT>", true,
       false, 0, 0, false, "LMT", ""},
      {"an unknown document element", "<Notes>\n<Save/>\n</Notes>", true, true, 1, 0, false, "", ""},
      {"cut short", "<LSD>\n <Save>\n", false, true, 1, 3, false, "", ""},
      {"text in another code page", "<LSD>\n<Save>\n<!-- caf\xE9 -->", false, true, 1, 3, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tamarak::Save save;
    test::RecordingSink sink;
    const DocumentFindings found = ReadSave(c.text, save, sink);
    EXPECT_EQ(found.well_formed, c.well_formed);
    EXPECT_EQ(found.found, c.found);
    EXPECT_EQ(found.problems, c.problems);
    EXPECT_EQ(static_cast<int>(sink.diagnostics.size()), c.problems);
    EXPECT_EQ(found.error_line, c.error_line);
    EXPECT_EQ(found.not_utf8, c.not_utf8);
    EXPECT_FALSE(found.refused);
    EXPECT_EQ(found.other_root, c.other_root);
    EXPECT_EQ(found.encoding, c.encoding);
  }
}

TEST(XmlDocument, ProblemsBeyondTheLimitAreCountedNotReported) {
  tamarak::Options options;
  test::RecordingSink sink;
  options.diagnostics = &sink;
  options.max_problems_reported = 1;
  const std::string text = "<LSD><Save><nope/><nor_this/><nor_that/></Save></LSD>";
  DocumentSource source;
  source.text = text;
  tamarak::Save save;
  const DocumentFindings found = XmlDocumentForm().Read(source, kSaveRoot, &save, &IsMapTreeRoot, options);
  EXPECT_EQ(found.problems, 3);
  // One reported, and one line that says how many were left out.
  EXPECT_EQ(sink.diagnostics.size(), 2u);
}

// Both shapes of root: a table record (the save) and the map tree, which has
// only its member table.
TEST(XmlDocument, RootRecordsComeBackThroughTheirTypesAlone) {
  tamarak::Save save;
  save.inventory.gold = 1234;
  std::string save_text;
  ASSERT_EQ(XmlDocumentForm().WriteText(kSaveRoot, &save, "932", save_text).outcome,
            DocumentWritten::Outcome::kWritten);
  EXPECT_NE(save_text.find("<LSD encoding=\"932\">\n <Save>"), std::string::npos) << save_text;
  EXPECT_NE(save_text.find("<gold>1234</gold>"), std::string::npos) << save_text;

  tamarak::TreeMap tree;
  tree.active_node = 7;
  tree.tree_order = {0, 7};
  std::string tree_text;
  ASSERT_EQ(XmlDocumentForm().WriteText(kTreeRoot, &tree, "1252", tree_text).outcome,
            DocumentWritten::Outcome::kWritten);
  EXPECT_NE(tree_text.find("<LMT encoding=\"1252\">\n <TreeMap>"), std::string::npos) << tree_text;

  tamarak::Options options;
  test::RecordingSink sink;
  options.diagnostics = &sink;
  tamarak::TreeMap tree_back;
  DocumentSource source;
  source.text = tree_text;
  const DocumentFindings found = XmlDocumentForm().Read(
      source, kTreeRoot, &tree_back, [](const char*) { return false; }, options);
  EXPECT_TRUE(found.well_formed && found.found);
  EXPECT_EQ(found.problems, 0);
  EXPECT_EQ(found.encoding, "1252");
  EXPECT_EQ(tree_back, tree);

  tamarak::Save save_back;
  EXPECT_TRUE(ReadSave(save_text, save_back, sink).found);
  EXPECT_EQ(save_back.inventory.gold, 1234);
  EXPECT_TRUE(sink.diagnostics.empty());
}

TEST(XmlDocument, WritingAFileSaysWhetherItCouldBeCreated) {
  test::ScratchDir dir(false);
  tamarak::Save save;
  const std::string missing_folder = dir.File("no such folder/Save01.xml");
  EXPECT_EQ(XmlDocumentForm().WriteFile(kSaveRoot, &save, "1252", missing_folder).outcome,
            DocumentWritten::Outcome::kNotOpened);
  EXPECT_FALSE(std::filesystem::exists(missing_folder));

  const std::string path = dir.File("Save01.xml");
  ASSERT_EQ(XmlDocumentForm().WriteFile(kSaveRoot, &save, "1252", path).outcome, DocumentWritten::Outcome::kWritten);
  std::string text;
  ASSERT_EQ(XmlDocumentForm().WriteText(kSaveRoot, &save, "1252", text).outcome, DocumentWritten::Outcome::kWritten);
  EXPECT_EQ(test::ReadFile(path), text);
}

TEST(XmlDocument, TheDocumentElementIsFoundInTheFirstBytes) {
  struct Case {
    const char* what;
    std::string head;
    std::string element;
  };
  const std::vector<Case> cases = {
      {"after the declaration", "<?xml version=\"1.0\"?>\n<LSD encoding=\"932\">", "LSD"},
      {"after a mark, a comment and a doctype", "\xEF\xBB\xBF<!-- x --><!DOCTYPE notes [ <!-- > --> ]><notes/>",
       "notes"},
      {"a head cut within the name", "<LD", "LD"},
      {"text, not a document", "LcfSaveData", ""},
      {"a comment cut short", "<!-- LSD", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(XmlDocumentForm().RootElementOf(c.head), c.element);
  }
}

// The XML reader and writer, their handlers and the record walkers reach
// the rest of the library only through the form: a file outside a path
// that names xml neither includes them nor names their types, so that
// another form can stand beside this one.
TEST(XmlDocument, XmlSyntaxStaysInFilesNamedForIt) {
  const std::vector<std::string> markers = {"xml/xml_reader.h", "xml/xml_writer.h", "xml/xml_records.h",
                                            "xml/xml_member_handlers.h", "XmlInput", "XmlOutput", "XmlHandler"};
  const std::filesystem::path source = std::filesystem::u8path(TAMARAK_SOURCE_DIR);
  int files = 0;
  for (const char* folder : {"src", "include", "programs"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
      // Within the project, so that where it was cloned does not count.
      const std::string path = entry.path().lexically_relative(source).generic_u8string();
      if (!entry.is_regular_file() || path.find("xml") != std::string::npos) continue;
      ++files;
      const std::string text = test::ReadFile(entry.path().u8string());
      for (const std::string& marker : markers)
        EXPECT_EQ(text.find(marker), std::string::npos) << path << " names " << marker;
    }
  }
  // The walk saw the library's sources, not an empty folder.
  EXPECT_GT(files, 50);
}

}  // namespace
