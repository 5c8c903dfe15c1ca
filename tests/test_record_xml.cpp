// The XML form of generic records: type elements, field elements, list
// elements with ids, and how reading copes with edited documents.
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace {

using tamarak::MoveCommand;
using tamarak::MoveRoute;
using tamarak::Music;
using tamarak::Save;
using tamarak::SaveTarget;
using tamarak::StructInfo;
using tamarak::XmlOutput;

// Expected records further down use this too. There -1 and false are what a target holds in a
// field its XML does not give, so Target(1, -1, 4, -1, false, -1) means that map_x alone was read.
SaveTarget Target(int32_t id, int32_t map_id, int32_t map_x, int32_t map_y, bool switch_on, int32_t switch_id) {
  SaveTarget target;
  target.id = id;
  target.map_id = map_id;
  target.map_x = map_x;
  target.map_y = map_y;
  target.switch_on = switch_on;
  target.switch_id = switch_id;
  return target;
}

// The save written as the document writes it: inside an "LSD" element.
std::string SaveXml(const Save& save) {
  // The LSD element pushes everything in one level. The fields of the save are indented by two
  // spaces here, but by one in the text of test::RecordXml, where Save is the root.
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement("LSD");
  WriteRecordXml(save, out);
  out.EndElement("LSD");
  return out.Text();
}

std::string SaveDocument(const std::string& save_content) { return "<Save>" + save_content + "</Save>"; }

// Keeps list order and repeated ids, so a comparison also shows whether the reader sorted or
// merged records.
std::vector<int32_t> TargetIds(const Save& save) {
  std::vector<int32_t> ids;
  for (const SaveTarget& target : save.targets) ids.push_back(target.id);
  return ids;
}

// The id is an attribute padded with zeros to four digits, not an element among the fields. The
// expected text is a fragment found anywhere in the save, so fields before and after it may change
// freely.
TEST(RecordXml, RecordOfAListIsWrittenWithItsId) {
  Save save;
  save.targets = {Target(1, 5, 10, 7, false, 0)};
  const std::string expected =
      "  <targets>\n"
      "   <SaveTarget id=\"0001\">\n"
      "    <map_id>5</map_id>\n"
      "    <map_x>10</map_x>\n"
      "    <map_y>7</map_y>\n"
      "    <switch_on>F</switch_on>\n"
      "    <switch_id>0</switch_id>\n"
      "   </SaveTarget>\n"
      "  </targets>\n";
  EXPECT_NE(SaveXml(save).find(expected), std::string::npos) << SaveXml(save);
}

// A nested record takes two elements, one for the field and one for its type, so it goes two
// levels deeper. LSD stands at 0 spaces, Save at 1, system at 2, SaveSystem at 3, current_music at
// 4 and Music at 5. The test sets just the name; the other four values are the defaults of Music.
TEST(RecordXml, NestedRecordIsWrittenInsideItsFieldElement) {
  Save save;
  save.system.current_music.name = "Theme";
  const std::string expected =
      "    <current_music>\n"
      "     <Music>\n"
      "      <name>Theme</name>\n"
      "      <fadein>0</fadein>\n"
      "      <volume>100</volume>\n"
      "      <tempo>100</tempo>\n"
      "      <balance>50</balance>\n"
      "     </Music>\n"
      "    </current_music>\n";
  std::string xml = SaveXml(save);
  EXPECT_NE(xml.find(expected), std::string::npos) << xml;
  // An empty list is one line.
  EXPECT_NE(xml.find("\n  <pictures></pictures>\n"), std::string::npos);
  // The line breaks on both sides are part of the search: they prove that the two tags share a
  // line and sit at the level of the save's own fields.
  EXPECT_NE(xml.find("\n  <targets></targets>\n"), std::string::npos);
}

TEST(RecordXml, EveryFieldIsWrittenEvenAtItsDefault) {
  EXPECT_EQ(test::RecordXml(Music{}),
            "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
            "<Music>\n"
            " <name></name>\n"
            " <fadein>0</fadein>\n"
            " <volume>100</volume>\n"
            " <tempo>100</tempo>\n"
            " <balance>50</balance>\n"
            "</Music>\n");
  // And every field of the whole save has its element.
  std::string xml = test::RecordXml(Save{});
  // The field table is an array of pointers ended by a null one. Searching for a line break, a
  // single space and the name matches direct fields of Save alone, since fields of nested records
  // are indented further.
  for (const auto* const* field = StructInfo<Save>::fields; *field; ++field)
    EXPECT_NE(xml.find(std::string("\n <") + (*field)->name + ">"), std::string::npos) << (*field)->name;
}

// The expected text has no size element beside move_commands, and the same text must read back as
// the same route. The command shows just its command_id, because parameters are written only for
// codes that carry them. The route never sets repeat, so its T is the default.
TEST(RecordXml, SizeFieldsHaveNoElementAndAreNotNeededToRead) {
  MoveRoute route;
  MoveCommand command;
  command.command_id = 2;
  route.move_commands = {command};
  route.skippable = true;
  std::string xml = test::RecordXml(route);
  EXPECT_EQ(xml,
            "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
            "<MoveRoute>\n"
            " <move_commands>\n"
            "  <MoveCommand>\n"
            "   <command_id>2</command_id>\n"
            "  </MoveCommand>\n"
            " </move_commands>\n"
            " <repeat>T</repeat>\n"
            " <skippable>T</skippable>\n"
            "</MoveRoute>\n");
  test::ExpectXmlReadsBack(xml, route);
}

TEST(RecordXml, WrittenSaveReadsBack) {
  Save save;
  // The second target covers the edges of number writing: an id longer than the four padded
  // digits, and a negative map_id.
  save.targets = {Target(1, 5, 10, 7, false, 0), Target(12345, -1, 0, 3, true, 9)};
  // The characters & < > have meaning in XML, so this name comes back unchanged only if the writer
  // escapes them and the reader undoes it.
  save.system.current_music.name = "Theme & <Battle>";
  save.system.current_music.volume = 80;
  save.title.hero_name = "Alex";
  Save back;
  // Without a sink of the caller's, diagnostics go to stderr. The capture has to start before the
  // read, and fetching the text ends it; googletest allows one capture of a stream at a time.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml(test::RecordXml(save), back));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(back, save);
}

TEST(RecordXml, ListRecordsLoadInDocumentOrderWithTheirIds) {
  struct Case {
    const char* name;
    std::string targets;  // content of the "targets" element
    std::vector<int32_t> ids;
    std::vector<int32_t> map_ids;
  };
  // A position in ids and the same position in map_ids describe one record, so a reader that put
  // ids in order without moving their fields would fail. Cases whose element has no map_id expect
  // -1, the default, and a missing id attribute gives 0.
  const std::vector<Case> cases = {
      {"edited order 3 1 2",
       "<SaveTarget id=\"0003\"><map_id>30</map_id></SaveTarget>"
       "<SaveTarget id=\"0001\"><map_id>10</map_id></SaveTarget>"
       "<SaveTarget id=\"0002\"><map_id>20</map_id></SaveTarget>",
       {3, 1, 2},
       {30, 10, 20}},
      {"duplicate ids",
       "<SaveTarget id=\"0004\"><map_id>1</map_id></SaveTarget><SaveTarget id=\"0004\"><map_id>2</map_id></SaveTarget>",
       {4, 4},
       {1, 2}},
      {"white space and sign", "<SaveTarget id=\"  -7\"/>", {-7}, {-1}},
      {"no id attribute, other attributes ignored", "<SaveTarget name=\"a\"><map_id>8</map_id></SaveTarget>", {0}, {8}},
      {"id after another attribute", "<SaveTarget name=\"a\" id=\"0009\"/>", {9}, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save save;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(SaveDocument("<targets>" + c.targets + "</targets>"), save));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TargetIds(save), c.ids);
    std::vector<int32_t> map_ids;
    for (const SaveTarget& target : save.targets) map_ids.push_back(target.map_id);
    EXPECT_EQ(map_ids, c.map_ids);
  }
}

// The three ids fail in different ways: digits followed by letters, no digits at all, and a number
// above 2147483647, the largest an int32_t holds. The read still succeeds and the record stays in
// the list, so a bad id costs the id and not the record.
TEST(RecordXml, UnreadableIdIsReportedAndLeftAtZero) {
  for (const char* id : {"12ab", "x", "99999999999"}) {
    SCOPED_TRACE(id);
    Save save;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(SaveDocument(std::string("<targets><SaveTarget id=\"") + id + "\"/></targets>"), save));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("line 1: Unreadable value '") + id + "' in field 'id'\n");
    EXPECT_EQ(TargetIds(save), (std::vector<int32_t>{0}));
  }
}

// A list differs here from a value field: a second map_id in one record replaces the first and is
// reported, while a second targets element adds its records after those already read.
TEST(RecordXml, ListFieldGivenTwiceAppends) {
  Save save;
  EXPECT_TRUE(test::ReadRecordXml(SaveDocument("<targets><SaveTarget id=\"0001\"/></targets>"
                                               "<targets><SaveTarget id=\"0002\"/></targets>"),
                                  save));
  EXPECT_EQ(TargetIds(save), (std::vector<int32_t>{1, 2}));
}

TEST(RecordXml, EditedDocumentsAreReadWithDiagnostics) {
  struct Case {
    const char* name;
    std::string target_xml;  // one element inside "targets"
    std::string diagnostics;
    SaveTarget expected;
  };
  // An unknown element is reported, but its children are still matched against the fields of the
  // record around it: wrapper is named and its map_y of 6 is kept. A child inside a value field is
  // read the same way, yet the field around it loses its value: map_id stays -1 although the text
  // says 5, and nothing is reported. Stray text between fields is dropped silently.
  const std::vector<Case> cases = {
      {"unknown field", "<SaveTarget id=\"0001\"><color>red</color><map_x>4</map_x></SaveTarget>",
       "line 1: Unrecognized field 'color'\n", Target(1, -1, 4, -1, false, -1)},
      {"fields nested inside an unknown element belong to the record",
       "<SaveTarget id=\"0001\"><wrapper><map_y>6</map_y></wrapper></SaveTarget>", "line 1: Unrecognized field 'wrapper'\n",
       Target(1, -1, -1, 6, false, -1)},
      {"type element of another name", "<Target id=\"0002\"><map_id>3</map_id></Target>",
       "line 1: Expecting SaveTarget but got Target\n", Target(2, 3, -1, -1, false, -1)},
      {"fields in another order",
       "<SaveTarget id=\"0005\"><switch_id>4</switch_id><switch_on>T</switch_on><map_y>3</map_y>"
       "<map_x>2</map_x><map_id>1</map_id></SaveTarget>",
       "", Target(5, 1, 2, 3, true, 4)},
      {"value field twice: a problem, the later value read",
       "<SaveTarget id=\"0001\"><map_id>1</map_id><map_id>2</map_id></SaveTarget>",
       "line 1: Field 'map_id' is given twice in SaveTarget (first on line 1); keep one\n",
       Target(1, 2, -1, -1, false, -1)},
      {"element nested in a value field: the value is not parsed",
       "<SaveTarget id=\"0001\"><map_id>5<map_x>8</map_x></map_id></SaveTarget>", "",
       Target(1, -1, 8, -1, false, -1)},
      {"text directly inside the record element", "<SaveTarget id=\"0001\">stray<map_id>5</map_id>text</SaveTarget>",
       "", Target(1, 5, -1, -1, false, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save save;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(SaveDocument("<targets>" + c.target_xml + "</targets>"), save));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
    // An ASSERT, because the next check indexes the first target and must not run on an empty
    // list.
    ASSERT_EQ(save.targets.size(), 1u);
    EXPECT_EQ(save.targets[0], c.expected);
  }
}

// Reading changes a record in place. The name inside Song is stored despite the wrong type name,
// the tempo set beforehand survives, and volume still has its default of 100. Title is refused
// although Save has a member title, so field names are matched with their case.
TEST(RecordXml, NestedRecordDiagnosticsAndMissingFields) {
  Save save;
  save.system.current_music.tempo = 70;  // not in the document: kept
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml(
      SaveDocument("<system><SaveSystem><current_music><Song><name>A</name></Song></current_music>"
                   "</SaveSystem></system><Title/>"),
      save));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "line 1: Expecting Music but got Song\n"
            "line 1: Unrecognized field 'Title'\n");
  EXPECT_EQ(save.system.current_music.name, "A");
  EXPECT_EQ(save.system.current_music.tempo, 70);
  EXPECT_EQ(save.system.current_music.volume, 100);
}

// A wrong root name costs a diagnostic and nothing more: the fields inside are still read into the
// Save.
TEST(RecordXml, RootElementOfAnotherNameIsReportedAndReadAnyway) {
  Save save;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml("<Sav><unknown_70>4</unknown_70></Sav>", save));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 1: Expecting Save but got Sav\n");
  EXPECT_EQ(save.unknown_70, 4);
}

TEST(RecordXml, DocumentElementOfAnotherNameIsAProblem) {
  struct Case {
    std::string document;
    int problems;
    std::vector<std::string> diagnostics;
  };
  // Both documents hold the same record, so the name of the outer element is the sole cause of the
  // different result.
  const std::vector<Case> cases = {
      {"<LSD><Save><unknown_70>3</unknown_70></Save></LSD>", 0, {}},
      {"<LCF><Save><unknown_70>3</unknown_70></Save></LCF>", 1, {"(memory):1: Expecting LSD but got LCF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    Save save;
    test::RecordingSink sink;
    tamarak::Options options;
    // With a sink in the options, messages arrive there as lines that start with the source,
    // (memory), and the line number. The sink is declared before the options that point to it and
    // is still alive during the read.
    options.diagnostics = &sink;
    tamarak::Result result = tamarak::ReadDocument(c.document, save, options);
    EXPECT_EQ(result.problems, c.problems);
    EXPECT_EQ(result.status, c.problems ? tamarak::Status::kProblems : tamarak::Status::kOk);
    EXPECT_EQ(sink.Lines(), c.diagnostics);
    EXPECT_EQ(save.unknown_70, 3) << "read all the same";
  }
}

}  // namespace

namespace {

// A value that cannot be read keeps what the member held (or, in a list,
// stands as 0) and is reported with its field, so a typo does not pass
// unnoticed.
TEST(RecordXml, UnreadableValuesAreReportedWithTheirField) {
  struct Case {
    const char* what;
    const char* fields;
    const char* diagnostics;
  };
  // White space around a number is accepted, line breaks included, but an empty element is no
  // number and is reported. Text fields take anything, so 12abc is fine as a hero_name and
  // unreadable as a hero_level.
  const std::vector<Case> cases = {
      {"number", "<hero_level>twelve</hero_level>", "line 1: Unreadable value 'twelve' in field 'hero_level'\n"},
      {"number with trailing letters", "<hero_level>12abc</hero_level>",
       "line 1: Unreadable value '12abc' in field 'hero_level'\n"},
      {"number out of range", "<hero_level>99999999999</hero_level>",
       "line 1: Unreadable value '99999999999' in field 'hero_level'\n"},
      {"number with white space around it", "<hero_level>\n 12 \n</hero_level>", ""},
      {"empty number", "<hero_hp></hero_hp>", "line 1: Unreadable value '' in field 'hero_hp'\n"},
      {"double", "<timestamp>soon</timestamp>", "line 1: Unreadable value 'soon' in field 'timestamp'\n"},
      {"text is always readable", "<hero_name>12abc</hero_name>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tamarak::SaveTitle title;
    title.hero_level = 7;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(std::string("<SaveTitle>") + c.fields + "</SaveTitle>", title));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
  }
  // The loop above compares messages alone. This read checks the member itself: it held 7 before
  // the unreadable text and must hold 7 after it.
  tamarak::SaveTitle title;
  title.hero_level = 7;
  testing::internal::CaptureStderr();
  test::ReadRecordXml("<SaveTitle><hero_level>twelve</hero_level></SaveTitle>", title);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(title.hero_level, 7);

  tamarak::SaveSystem system;
  testing::internal::CaptureStderr();
  test::ReadRecordXml("<SaveSystem><switches>T F true T</switches><face_right>yes</face_right></SaveSystem>", system);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "line 1: Unreadable value 'T F true T' in field 'switches'\n"
            "line 1: Unreadable value 'yes' in field 'face_right'\n");
  // The unreadable third word becomes false instead of being skipped, which keeps the last T at
  // its own index: T F true T gives four entries, not three. The message quotes the whole list
  // once rather than the single bad word.
  EXPECT_EQ(system.switches, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
