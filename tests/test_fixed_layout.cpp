// Rect, Parameters and Equipment: raw fixed-layout chunk bodies, length
// checks, uneven parameter lists, and the XML form.
#include <algorithm>
#include <climits>
#include <functional>

#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
// The macro has to be defined before the include below it, which picks up the table through it.
// That include stands inside namespace tamarak so that what it expands to lands in that namespace,
// beside the library's own types.
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::Equipment;
using tamarak::FixedRecord;
using tamarak::LcfOutputStream;
using tamarak::Parameters;
using tamarak::Rect;
using tamarak::ValueCodec;
using test::FromHex;
using test::Hex;

// The default body of a Rect as hex text: four 32-bit numbers. There is no space at either end, so
// the places that join it to other text add their own; the comparisons are on exact strings.
const std::string kZeros16 = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
// The default body of an Equipment: five 16-bit ids, again without outer spaces.
const std::string kZeros10 = "00 00 00 00 00 00 00 00 00 00";

// Counts newline characters, so text after the last newline adds nothing. The cast turns the
// signed count into an unsigned one that compares cleanly with 0u.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(FixedLayout, FieldsAreWrittenEvenAtTheirDefaults) {
  // Rect: 16 zero bytes; Parameters: empty lists, length 0; Equipment: 10
  // zero bytes.
  FixedRecord record;
  std::string bytes = test::WriteRecordBytes(record);
  // Each chunk is an id, a length and a body: 01 with hex 10 = 16 bytes, 02 with none, 03 with hex
  // 0A = 10 bytes. The last 00 ends the record. The field `after`, chunk 4, is absent because it
  // is at its default, unlike the three fixed-layout fields.
  EXPECT_EQ(Hex(bytes), "01 10 " + kZeros16 + " 02 00 03 0A " + kZeros10 + " 00");
  // The computed size counts the closing 00 too: 18 + 2 + 12 + 1 = 33 bytes.
  EXPECT_EQ(test::RecordSizeOf(record), static_cast<int32_t>(bytes.size()));
}

TEST(FixedLayout, BinaryForms) {
  struct Case {
    const char* name;
    FixedRecord record;
    // The whole record, not just the field under test: the other two fixed-layout chunks appear at
    // their defaults, and the closing 00 is included.
    std::string hex;
  };
  FixedRecord rect;
  rect.area = {0, 0, 20, 15};
  FixedRecord negative;
  // Shows the byte order and the sign: -1 becomes FF FF FF FF, 256 becomes 00 01 00 00 and
  // INT32_MIN becomes 00 00 00 80, lowest byte first in two's complement.
  negative.area = {-1, 1, 256, INT32_MIN};
  FixedRecord equipment;
  equipment.equipment = {1, 0, 0, 0, 7};
  FixedRecord parameters;
  parameters.parameters.Setup(1);
  // Setup(1) leaves two entries in each list, so the length is 6 lists * 2 entries * 2 bytes = 24,
  // hex 18. The second pair, maxsp, is 0 0 and the other five pairs are 1 1.
  const std::string setup1 = "02 18 01 00 01 00 00 00 00 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00";
  const std::vector<Case> cases = {
      {"Rect 0 0 20 15", rect,
       "01 10 00 00 00 00 00 00 00 00 14 00 00 00 0F 00 00 00 02 00 03 0A " + kZeros10 + " 00"},
      {"Rect with negative and large numbers", negative,
       "01 10 FF FF FF FF 01 00 00 00 00 01 00 00 00 00 00 80 02 00 03 0A " + kZeros10 + " 00"},
      {"Equipment 1 0 0 0 7", equipment, "01 10 " + kZeros16 + " 02 00 03 0A 01 00 00 00 00 00 00 00 07 00 00"},
      {"Parameters after Setup(1)", parameters, "01 10 " + kZeros16 + " " + setup1 + " 03 0A " + kZeros10 + " 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ExpectBinaryForm(c.record, c.hex);
  }
}

TEST(FixedLayout, ParametersAreSplitIntoSixEqualParts) {
  FixedRecord record;
  // 24 bytes divided by 12 give two entries per list. The numbers run from 1 to 12 so that the
  // layout shows: the lists lie one after another, and maxhp gets 1 and 2. Were the lists
  // interleaved, it would get 1 and 7.
  test::ReadRecordBytes(FromHex("02 18 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 00"),
                        record);
  const Parameters& p = record.parameters;
  EXPECT_EQ(p.maxhp, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(p.maxsp, (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(p.attack, (std::vector<int16_t>{5, 6}));
  EXPECT_EQ(p.defense, (std::vector<int16_t>{7, 8}));
  EXPECT_EQ(p.spirit, (std::vector<int16_t>{9, 10}));
  EXPECT_EQ(p.agility, (std::vector<int16_t>{11, 12}));
}

// A length that is no multiple of 12 (here 14: k = 2, one entry per list,
// two bytes left) must not make the reader take those bytes for chunks.
TEST(FixedLayout, ParametersOfAnUnevenLengthKeepTheReaderOnTheChunks) {
  FixedRecord record;
  // The two bytes left over, 04 01, are chosen to look like the start of chunk 4 with length 1. A
  // reader that stopped after 12 bytes would take 04 01 04 for that chunk and set `after` to 4.
  // The real chunk follows as 04 01 07, so 7 proves that the rest of the body was skipped.
  test::ReadRecordBytes(FromHex("02 0E 01 00 02 00 03 00 04 00 05 00 06 00 04 01 04 01 07 00"), record);
  EXPECT_EQ(record.parameters.maxhp, (std::vector<int16_t>{1}));
  EXPECT_EQ(record.parameters.agility, (std::vector<int16_t>{6}));
  EXPECT_EQ(record.after, 7);
}

// The length of maxhp decides how many entries every list gets in the file, because the reader
// splits the body into six equal parts and has no other sign of where a list ends.
TEST(FixedLayout, ParameterListsOfDifferentLengthsAreWrittenToTheLengthOfMaxhp) {
  Parameters p;
  p.maxhp = {10, 20};
  p.maxsp = {30};               // padded with 0
  p.attack = {40, 50, 60};      // cut to two
  p.defense = {};               // all padding
  p.spirit = {70, 80};
  p.agility = {90, 100, 110, 120};
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  ValueCodec<Parameters>::WriteValue(p, out);
  // WriteValue gives the body alone, without id or length. With two entries in maxhp it is 6 * 2 *
  // 2 = 24 bytes: attack keeps 28 00 32 00 (40 and 50) and loses 60, and defense becomes four zero
  // bytes.
  EXPECT_EQ(Hex(out.Bytes()), "0A 00 14 00 1E 00 00 00 28 00 32 00 00 00 00 00 46 00 50 00 5A 00 64 00");
  // The size has to follow the same padding and cutting as the writer, since it is what the
  // chunk's length is checked against here. A size counted from the lists as they stand would give
  // 1 + 2 + 3 + 0 + 2 + 4 = 12 entries, which happens to be the same total, so the record below
  // checks the layout as well.
  EXPECT_EQ(ValueCodec<Parameters>::ValueSize(p, out), static_cast<int32_t>(out.Bytes().size()));

  FixedRecord record;
  record.parameters = p;
  // A value other than the default, so that chunk 4 is written and can show whether the length
  // before it was right.
  record.after = 3;
  std::string bytes = test::WriteRecordBytes(record);
  EXPECT_EQ(test::RecordSizeOf(record), static_cast<int32_t>(bytes.size()));
  FixedRecord back;
  test::ReadRecordBytes(bytes, back);
  EXPECT_EQ(back.after, 3);  // the chunk after the parameters is found where it is
  // The padding and cutting survive the round trip: the record read back holds lists of two, not
  // the uneven ones it was written from.
  EXPECT_EQ(back.parameters.maxsp, (std::vector<int16_t>{30, 0}));
  EXPECT_EQ(back.parameters.attack, (std::vector<int16_t>{40, 50}));
}

// A Rect body must be exactly 16 bytes and an Equipment body exactly 10. Each type is tried once
// too short and once too long, and in neither direction may a part of the body reach the field.
TEST(FixedLayout, ChunkOfTheWrongLengthIsKeptAsItsBytesWithoutWarning) {
  struct Case {
    const char* name;
    int32_t id;
    std::string chunk;
  };
  const std::vector<Case> cases = {
      {"Rect of 12 bytes", 0x01, "01 0C 01 00 00 00 02 00 00 00 03 00 00 00"},
      {"Rect of 20 bytes", 0x01, "01 14 " + kZeros16 + " 01 02 03 04"},
      {"Equipment of 8 bytes", 0x03, "03 08 01 00 02 00 03 00 04 00"},
      {"Equipment of 12 bytes", 0x03, "03 0C 01 00 02 00 03 00 04 00 05 00 06 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedRecord record;
    // These values are neither the defaults nor those in the chunks, so a field that was partly
    // read or reset would differ from `expected`.
    record.area = {5, 6, 7, 8};
    record.equipment = {9, 9, 9, 9, 9};
    FixedRecord expected = record;
    expected.after = 4;
    // The capture has to be ended by GetCapturedStderr before the next round starts another, as
    // GoogleTest allows one at a time. EXPECT_NO_THROW catches an exception, so that line is
    // reached even when reading throws.
    testing::internal::CaptureStderr();
    // The added bytes are chunk 4 with length 1 and value 4, then the end of the record. Finding 4
    // in `after` shows that reading went on at the right place.
    EXPECT_NO_THROW(test::ReadRecordBytes(FromHex(c.chunk + " 04 01 04 00"), record));
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(record, expected);
    EXPECT_EQ(Lines(warning), 0u) << warning;
    test::ExpectBytesComeBack<FixedRecord>(c.chunk + " 04 01 04 00");
  }
}

// A field element holds an element named after the type, which holds one element per member. Lists
// are numbers parted by spaces. Unlike the binary form, the XML also writes `after` at its default
// of 0.
TEST(FixedLayout, XmlForm) {
  FixedRecord record;
  record.area = {-1, 0, 20, 15};
  record.parameters.Setup(1);
  record.equipment = {1, 0, 0, 0, -7};
  const std::string expected =
      "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
      "<FixedRecord>\n"
      " <area>\n"
      "  <Rect>\n"
      "   <l>-1</l>\n"
      "   <t>0</t>\n"
      "   <r>20</r>\n"
      "   <b>15</b>\n"
      "  </Rect>\n"
      " </area>\n"
      " <parameters>\n"
      "  <Parameters>\n"
      "   <maxhp>1 1</maxhp>\n"
      "   <maxsp>0 0</maxsp>\n"
      "   <attack>1 1</attack>\n"
      "   <defense>1 1</defense>\n"
      "   <spirit>1 1</spirit>\n"
      "   <agility>1 1</agility>\n"
      "  </Parameters>\n"
      " </parameters>\n"
      " <equipment>\n"
      "  <Equipment>\n"
      "   <weapon_id>1</weapon_id>\n"
      "   <shield_id>0</shield_id>\n"
      "   <armor_id>0</armor_id>\n"
      "   <helmet_id>0</helmet_id>\n"
      "   <accessory_id>-7</accessory_id>\n"
      "  </Equipment>\n"
      " </equipment>\n"
      " <after>0</after>\n"
      "</FixedRecord>\n";
  std::string xml = test::RecordXml(record);
  EXPECT_EQ(xml, expected);

  test::ExpectXmlReadsBack(xml, record);
}

// A side may be written signed or unsigned as long as it fits 32 bits. 4294967295 has the same
// bits as -1, and 2147483648 the same as INT32_MIN. 4294967296 needs a 33rd bit and is refused
// like the text x.
TEST(FixedLayout, XmlRectSidesKeepTheir32Bits) {
  struct Case {
    std::string text;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"-1", -1}, {"4294967295", -1}, {"2147483648", INT32_MIN}, {"15", 15}, {"x", 99}, {"4294967296", 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FixedRecord record;
    // The starting value stands for "left alone": the two refused texts expect 99 back.
    record.area.l = 99;
    // The read returns true for the refused texts as well; a bad value costs its field, not the
    // document.
    EXPECT_TRUE(test::ReadRecordXml("<FixedRecord><area><Rect><l>" + c.text + "</l></Rect></area></FixedRecord>",
                                    record));
    EXPECT_EQ(record.area.l, c.expected);
  }
}

// Equipment ids have no unsigned reading, unlike the sides of a Rect: 40000 is above 32767 and is
// dropped rather than wrapped to -25536, so the 4 set beforehand stays. -32768, the lowest 16-bit
// number, is still taken.
TEST(FixedLayout, XmlEquipmentIdsOutOfRangeAreIgnored) {
  FixedRecord record;
  record.equipment.weapon_id = 4;
  EXPECT_TRUE(test::ReadRecordXml(
      "<FixedRecord><equipment><Equipment><weapon_id>40000</weapon_id><shield_id>-32768</shield_id>"
      "</Equipment></equipment></FixedRecord>",
      record));
  EXPECT_EQ(record.equipment.weapon_id, 4);
  EXPECT_EQ(record.equipment.shield_id, -32768);
}

TEST(FixedLayout, XmlDiagnosticsAndRepeatedOrMissingElements) {
  struct Case {
    const char* name;
    std::string document;
    std::string diagnostics;
    std::function<void(FixedRecord&)> expect;  // turns a default record into the expected one
  };
  const std::vector<Case> cases = {
      {"extra child of Parameters",
       "<FixedRecord><parameters><Parameters><maxhp>5 6</maxhp><luck>7</luck><maxsp>1 2</maxsp></Parameters>"
       "</parameters></FixedRecord>",
       // The lists left out are shorter than maxhp: each is a problem.
       "line 1: Unrecognized field 'luck'\n"
       "line 1: attack (not in the document) holds 0 entries, but maxhp on line 1 holds 2; the lists go side by "
       "side, so 2 entries in attack would agree\n"
       "line 1: defense (not in the document) holds 0 entries, but maxhp on line 1 holds 2; the lists go side by "
       "side, so 2 entries in defense would agree\n"
       "line 1: spirit (not in the document) holds 0 entries, but maxhp on line 1 holds 2; the lists go side by "
       "side, so 2 entries in spirit would agree\n"
       "line 1: agility (not in the document) holds 0 entries, but maxhp on line 1 holds 2; the lists go side by "
       "side, so 2 entries in agility would agree\n",
       [](FixedRecord& r) {
         // The unknown element between the two lists does not stop the reading of maxsp. The four
         // absent lists stay empty in the record: they are reported, not padded as the binary
         // writer would do.
         r.parameters.maxhp = {5, 6};
         r.parameters.maxsp = {1, 2};
       }},
      {"extra child of Rect", "<FixedRecord><area><Rect><w>3</w><t>4</t></Rect></area></FixedRecord>",
       "line 1: Unrecognized field 'w'\n", [](FixedRecord& r) { r.area.t = 4; }},
      {"wrong element name", "<FixedRecord><equipment><Equip><armor_id>2</armor_id></Equip></equipment></FixedRecord>",
       "line 1: Expecting Equipment but got Equip\n", [](FixedRecord& r) { r.equipment.armor_id = 2; }},
      {"element twice",
       "<FixedRecord><area><Rect><l>1</l></Rect><Rect><t>2</t></Rect></area>"
       "<equipment><Equipment><weapon_id>3</weapon_id></Equipment><Equipment><helmet_id>4</helmet_id></Equipment>"
       "</equipment></FixedRecord>",
       "line 1: A second Rect element where one belongs (the first is on line 1); keep one\n"
       "line 1: A second Equipment element where one belongs (the first is on line 1); keep one\n",
       [](FixedRecord& r) {
         // Both elements are read into the same object and the second does not reset it, so l from
         // the first Rect and t from the second are both kept. The same holds for the two
         // Equipment elements.
         r.area.l = 1;
         r.area.t = 2;
         r.equipment.weapon_id = 3;
         r.equipment.helmet_id = 4;
       }},
      {"element missing", "<FixedRecord><area></area><parameters>text</parameters><equipment/></FixedRecord>", "",
       [](FixedRecord&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedRecord record;
    FixedRecord expected;
    c.expect(expected);
    testing::internal::CaptureStderr();
    // None of these problems makes the read fail: it returns true, and the messages are the sign
    // that something was odd. A wholly missing element gives no message.
    EXPECT_TRUE(test::ReadRecordXml(c.document, record));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
    EXPECT_EQ(record, expected);
  }
}

}  // namespace
