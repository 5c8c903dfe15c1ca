// Event command lists: the packed binary form with its terminator, sizes,
// code pages, damaged lists, and the XML form.
#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
// The macro has to be set before the include below, and the include stands inside the namespace so
// that what it declares lands in tamarak, where the using lines further down look for it.
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::EventCommand;
using tamarak::LcfError;
using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::ScriptRecord;
using tamarak::ValueCodec;
using test::FromHex;
using test::Hex;
using Codec = ValueCodec<std::vector<EventCommand>>;

const char kKana[] = "\xE3\x82\xA2\xE3\x82\xA4";  // two katakana, 6 bytes of UTF-8

EventCommand Command(int32_t code, int32_t indent, const std::string& text, std::vector<int32_t> parameters) {
  EventCommand command;
  command.code = code;
  command.indent = indent;
  command.string = text;
  command.parameters = std::move(parameters);
  return command;
}

// The bare value as the codec writes it, terminator included but with no chunk id or length in
// front; those come from the record around it.
std::string ListBytes(const std::vector<EventCommand>& list, const std::string& encoding = "") {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  Codec::WriteValue(list, out);
  return out.Bytes();
}

// The size depends on the code page, so the codec is handed a stream that carries the encoding:
// kKana is 6 bytes in memory but 4 once written in code page 932.
int32_t ListSize(const std::vector<EventCommand>& list, const std::string& encoding = "") {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  return Codec::ValueSize(list, out);
}

TEST(EventCommand, ListsAreWrittenAsPackedCommandsAndATerminator) {
  struct Case {
    const char* name;
    std::vector<EventCommand> list;
    std::string encoding;
    std::string hex;
  };
  // Numbers are packed seven bits to a byte, high part first, with the top bit set on all but the
  // last: 150 is 1 * 128 + 22, so 81 16, and 300 is 2 * 128 + 44, so 82 2C. A negative number goes
  // out as its unsigned 32-bit pattern, which makes -1 five bytes long. A command is code, indent,
  // text length and text, parameter count and parameters; four zero bytes end the list.
  const std::vector<Case> cases = {
      {"code 150, text A, parameters 0 1", {Command(150, 0, "A", {0, 1})}, "",
       "81 16 00 01 41 02 00 01 00 00 00 00"},
      {"kana in code page 932", {Command(10, 0, kKana, {})}, "932", "0A 00 04 83 41 83 43 00 00 00 00 00"},
      {"no parameters", {Command(10, 1, "", {})}, "", "0A 01 00 00 00 00 00 00"},
      {"two commands, large numbers",
       {Command(10110, 2, "", {-1}), Command(12010, 0, "", {300, 0})},
       "",
       "CE 7E 02 00 01 8F FF FF FF 7F DD 6A 00 00 02 82 2C 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = ListBytes(c.list, c.encoding);
    EXPECT_EQ(Hex(bytes), c.hex);
    // A record puts the length ahead of the list, so a computed size that is off by one would
    // misplace each chunk behind it.
    EXPECT_EQ(ListSize(c.list, c.encoding), static_cast<int32_t>(bytes.size()));

    // Read back as one chunk; what follows the chunk stays unread.
    LcfInputStream in(LcfInputStream::FromMemory{}, bytes + FromHex("03 01 07"), c.encoding);
    std::vector<EventCommand> back;
    Codec::ReadValue(back, in, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(back, c.list);
    EXPECT_EQ(in.Tell(), static_cast<int32_t>(bytes.size()));
  }
}

// The element already in the vector survives, so a caller that wants just the stored list must
// pass an empty one. The 8 bytes are one command of four (0A 00 00 00) and the terminator.
TEST(EventCommand, ReadingAppendsToTheList) {
  std::vector<EventCommand> list = {Command(1, 0, "", {})};
  LcfInputStream in(LcfInputStream::FromMemory{}, FromHex("0A 00 00 00 00 00 00 00"), "");
  Codec::ReadValue(list, in, 8);
  EXPECT_EQ(list, (std::vector<EventCommand>{Command(1, 0, "", {}), Command(10, 0, "", {})}));
}

// The script never sets a size: the value 0C in chunk 1 is worked out from the commands and equals
// the length given for chunk 2.
TEST(EventCommand, ListFieldInARecordWithItsSize) {
  ScriptRecord script;
  script.commands = {Command(150, 0, "A", {0, 1})};
  script.after = 7;
  std::string bytes = test::WriteRecordBytes(script);
  // size chunk (12), the list chunk, then the field behind it.
  EXPECT_EQ(Hex(bytes), "01 01 0C 02 0C 81 16 00 01 41 02 00 01 00 00 00 00 03 01 07 00");
  // The record's size counts its closing 0 as well: 3 + 14 + 3 + 1 = 21 bytes.
  EXPECT_EQ(test::RecordSizeOf(script), static_cast<int32_t>(bytes.size()));
  ScriptRecord back;
  test::ReadRecordBytes(bytes, back);
  EXPECT_EQ(back, script);
}

TEST(EventCommand, EmptyListAndItsSizeAreNotWritten) {
  ScriptRecord script;
  EXPECT_EQ(Hex(test::WriteRecordBytes(script)), "00");
  // With a later field set, the record shows that leaving out chunks 1 and 2 puts no placeholder
  // before chunk 3.
  script.after = 7;
  EXPECT_EQ(Hex(test::WriteRecordBytes(script)), "03 01 07 00");
  EXPECT_TRUE(Codec::MatchesDefault({}, {}));
  EXPECT_FALSE(Codec::MatchesDefault({Command(10, 0, "", {})}, {}));
  // The empty list on its own is the terminator alone.
  EXPECT_EQ(Hex(ListBytes({})), "00 00 00 00");
}

TEST(EventCommand, CommandWithCodeZeroIsRefusedBeforeAnythingOfTheListIsWritten) {
  // A command with code 0 and nothing else packs to 00 00 00 00, the same bytes as the terminator,
  // so a reader would stop there and lose the rest. It stands second here to show that the whole
  // list is checked before the first command goes out.
  const std::vector<EventCommand> list = {Command(150, 0, "A", {}), Command(0, 0, "", {})};
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  EXPECT_THROW(Codec::WriteValue(list, out), LcfError);
  EXPECT_EQ(out.Bytes(), "");

  ScriptRecord script;
  script.commands = list;
  LcfOutputStream record_out(LcfOutputStream::ToMemory{}, "");
  // Computing the size does not refuse the list; writing it does. The length 0E is 6 bytes for the
  // first command, 4 for the one with code 0 and 4 for the terminator.
  EXPECT_THROW(tamarak::StructInfo<ScriptRecord>::WriteRecord(script, record_out), LcfError);
  // At most the size chunk and the list chunk's id and length got out.
  EXPECT_EQ(Hex(record_out.Bytes()), "01 01 0E 02 0E");
}

TEST(EventCommand, ListWhoseTerminatorDoesNotEndAtTheChunkEndIsAnError) {
  const std::string list = "81 16 00 01 41 02 00 01 00 00 00 00";  // 12 bytes
  struct Case {
    const char* name;
    std::string hex;  // a whole ScriptRecord body
  };
  // The second byte of each body is the chunk length, set against a list of 12 bytes. Length 04
  // stops after the text length, before the text itself. Where the terminator is missing, 03 01 07
  // would pass for a command with code 3, indent 1 and a text of 7 bytes. In the last case 85 00
  // announces 640 parameters with one byte left.
  const std::vector<Case> cases = {
      {"chunk one byte longer", "02 0D " + list + " 07 00"},
      {"chunk one byte shorter", "02 0B " + list + " 00"},
      {"chunk ends inside a command", "02 04 " + list + " 00"},
      {"terminator missing, next chunk follows", "02 08 81 16 00 01 41 02 00 01 03 01 07 00"},
      {"terminator cut by the end of the file", "02 0A 81 16 00 01 41 02 00 01 00 00"},
      {"parameter count beyond the file", "02 06 0A 00 00 85 00 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRecord script;
    EXPECT_THROW(test::ReadRecordBytes(FromHex(c.hex), script), LcfError);
  }
}

TEST(EventCommand, XmlFormHasFourElementsPerCommand) {
  // Unlike the binary form, the document spells out empty and default values, such as the empty
  // string and the 0 in "after", while the derived size of the list gets no element.
  ScriptRecord script;
  script.commands = {Command(150, 0, "A", {0, 1}), Command(10, 1, "", {})};
  const std::string expected =
      "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
      "<ScriptRecord>\n"
      " <commands>\n"
      "  <EventCommand>\n"
      "   <code>150</code>\n"
      "   <indent>0</indent>\n"
      "   <string>A</string>\n"
      "   <parameters>0 1</parameters>\n"
      "  </EventCommand>\n"
      "  <EventCommand>\n"
      "   <code>10</code>\n"
      "   <indent>1</indent>\n"
      "   <string></string>\n"
      "   <parameters></parameters>\n"
      "  </EventCommand>\n"
      " </commands>\n"
      " <after>0</after>\n"
      "</ScriptRecord>\n";
  std::string xml = test::RecordXml(script);
  EXPECT_EQ(xml, expected);

  test::ExpectXmlReadsBack(xml, script);
}

TEST(EventCommand, XmlReadingReportsUnexpectedElementsAndGoesOn) {
  struct Case {
    const char* name;
    std::string commands;  // content of the "commands" element
    std::string diagnostics;
    std::vector<EventCommand> expected;
  };
  // A misnamed command element is still read as a command, and a member that is absent keeps its
  // default. A repeated parameters element replaces the earlier list, so 9 stands alone instead of
  // following 1 2 3.
  const std::vector<Case> cases = {
      {"command element of another name",
       "<Command><code>20</code><parameters>4 5</parameters></Command>",
       "line 1: Expecting EventCommand but got Command\n",
       {Command(20, 0, "", {4, 5})}},
      {"unknown member",
       "<EventCommand><code>20</code><label>x</label><indent>3</indent></EventCommand>",
       "line 1: Unrecognized field 'label'\n",
       {Command(20, 3, "", {})}},
      {"members in another order, some missing",
       "<EventCommand><parameters>-1 7</parameters><string>hi</string><code>30</code></EventCommand>",
       "",
       {Command(30, 0, "hi", {-1, 7})}},
      {"parameters given twice: a problem, the later list read",
       "<EventCommand><code>40</code><parameters>1 2 3</parameters><parameters>9</parameters></EventCommand>",
       "line 1: Field 'parameters' is given twice (first on line 1); keep one\n",
       {Command(40, 0, "", {9})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRecord script;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(
        "<ScriptRecord><commands>" + c.commands + "</commands><after>5</after></ScriptRecord>", script));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
    EXPECT_EQ(script.commands, c.expected);
    // The element behind the commands still arrives, so a problem inside the list does not cost
    // the record its later fields.
    EXPECT_EQ(script.after, 5);
  }
}

}  // namespace
