// Flag sets: bits in a chunk body, length limits, and the XML form with
// its diagnostics.
#include <algorithm>
#include <functional>

#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::EventPageCondition;
using tamarak::EventPageCondition_Flags;
using tamarak::LcfOutputStream;
using tamarak::Terrain;
using tamarak::Terrain_Flags;
using tamarak::TroopPageCondition;
using tamarak::TroopPageCondition_Flags;
using tamarak::ValueCodec;
using test::FromHex;
using test::Hex;

// A document holding one EventPageCondition whose "flags" field element
// has `content`.
std::string ConditionDocument(const std::string& content) {
  return "<EventPageCondition><flags>" + content + "</flags></EventPageCondition>";
}

TEST(Flags, EventPageConditionFlagsTakeOneByteAndAreAlwaysWritten) {
  struct Case {
    const char* name;
    // Changes the flags in place on a default condition, so the bytes after the flags chunk are
    // just the 00 that ends the record.
    std::function<void(EventPageCondition_Flags&)> set;
    std::string hex;  // the whole EventPageCondition body
  };
  const std::vector<Case> cases = {
      {"switch_a and timer2",
       [](EventPageCondition_Flags& f) {
         // The first flag is bit 0 and the seventh is bit 6: 01 + 40 = 41 in hex. With all seven
         // set the byte is 7F, and the top bit stays 0.
         f.switch_a = true;
         f.timer2 = true;
       },
       "01 01 41 00"},
      {"none", [](EventPageCondition_Flags&) {}, "01 01 00 00"},
      {"all", [](EventPageCondition_Flags& f) { f = {true, true, true, true, true, true, true}; }, "01 01 7F 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventPageCondition condition;
    c.set(condition.flags);
    test::ExpectBinaryForm(condition, c.hex);
  }
}

// Flags from the ninth on lie in a second byte, which is left out when it would be 0. The first
// byte is written even when it is 0, so command_actor alone gives 00 02 and no flags at all give
// 00.
TEST(Flags, TroopPageConditionFlagsTakeASecondByteOnlyWhenNeeded) {
  struct Case {
    const char* name;
    std::function<void(TroopPageCondition_Flags&)> set;
    // The flag bytes alone, without the chunk's id and length, which the second half of the loop
    // puts in front.
    std::string body;
  };
  const std::vector<Case> cases = {
      {"command_actor", [](TroopPageCondition_Flags& f) { f.command_actor = true; }, "00 02"},
      {"switch_a", [](TroopPageCondition_Flags& f) { f.switch_a = true; }, "01"},
      {"turn_enemy and turn_actor",
       [](TroopPageCondition_Flags& f) {
         // These two sit on either side of the byte border: turn_enemy is the top bit of the first
         // byte, 80, and turn_actor the lowest bit of the second, 01.
         f.turn_enemy = true;
         f.turn_actor = true;
       },
       "80 01"},
      {"none", [](TroopPageCondition_Flags&) {}, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TroopPageCondition condition;
    c.set(condition.flags);
    LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
    ValueCodec<TroopPageCondition_Flags>::WriteValue(condition.flags, out);
    EXPECT_EQ(Hex(out.Bytes()), c.body);
    // The size has to make the same choice between one and two bytes as the writer. FromHex turns
    // the text into bytes first, as the length of the hex text itself would count digits and
    // spaces.
    EXPECT_EQ(ValueCodec<TroopPageCondition_Flags>::ValueSize(condition.flags, out),
              static_cast<int32_t>(FromHex(c.body).size()));

    // In the record: chunk 1 with that body, the other fields at defaults.
    std::string bytes = test::WriteRecordBytes(condition);
    std::string length = FromHex(c.body).size() == 2 ? "02" : "01";
    EXPECT_EQ(Hex(bytes), "01 " + length + " " + c.body + " 00");
    TroopPageCondition back;
    test::ReadRecordBytes(bytes, back);
    EXPECT_EQ(back, condition);
  }
}

// The body is one byte, so nothing is known about the flags of the second. They are not cleared:
// turn_actor keeps the true it had and command_actor its false. A fresh record therefore gets
// false for both, which matches a writer that leaves out a second byte of 0.
TEST(Flags, ShortChunkLeavesTheFlagsOfTheMissingByteAlone) {
  TroopPageCondition condition;
  condition.flags.turn_actor = true;
  test::ReadRecordBytes(FromHex("01 01 FF 00"), condition);
  const auto& f = condition.flags;
  for (bool flag : {f.switch_a, f.switch_b, f.variable, f.turn, f.fatigue, f.enemy_hp, f.actor_hp, f.turn_enemy})
    EXPECT_TRUE(flag);
  EXPECT_TRUE(f.turn_actor);
  EXPECT_FALSE(f.command_actor);
}

TEST(Flags, UnusedBitsAreIgnored) {
  Terrain terrain;
  // Set beforehand so that the zero bits are seen to clear them; from a default record the two
  // checks for false would prove nothing.
  terrain.special_flags.lateral_party = true;
  terrain.special_flags.lateral_enemies = true;
  // Chunk hex 28 with one byte, F3 = 1111 0011. The lower four bits are the flags: bits 0 and 1
  // set the back pair, bits 2 and 3 clear the lateral pair. The upper four belong to no flag.
  test::ReadRecordBytes(FromHex("28 01 F3 00"), terrain);
  EXPECT_TRUE(terrain.special_flags.back_party);
  EXPECT_TRUE(terrain.special_flags.back_enemies);
  EXPECT_FALSE(terrain.special_flags.lateral_party);
  EXPECT_FALSE(terrain.special_flags.lateral_enemies);

  // Written back, the upper four bits are 0.
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  ValueCodec<Terrain_Flags>::WriteValue(terrain.special_flags, out);
  EXPECT_EQ(Hex(out.Bytes()), "03");
}

// The limit is the number of bytes the set can fill: one for EventPageCondition_Flags, two for
// TroopPageCondition_Flags. A body one byte longer is not read in part, unlike a short one, whose
// bytes are used.
TEST(Flags, ChunkLongerThanTheFlagSetIsKeptAsItsBytesWithoutWarning) {
  struct Case {
    const char* name;
    const char* record;
    // Reads the bytes (the bad flags chunk, then switch_a_id = 5) and checks
    // that the flags kept their values and reading went on after the chunk.
    std::function<void(const std::string&)> read_and_check;
    std::string hex;
    // Both checks are held as functions because the record type differs from case to case; the
    // lambdas fix the type and the loop need not know it.
    std::function<void(const std::string&)> bytes_come_back;
  };
  const std::vector<Case> cases = {
      {"EventPageCondition_Flags of 2 bytes", "EventPageCondition",
       [](const std::string& bytes) {
         EventPageCondition condition;
         // A flag that the chunk's byte 41 leaves at 0, so applying that byte would clear it and
         // show up as a change.
         condition.flags.item = true;
         EventPageCondition_Flags before = condition.flags;
         test::ReadRecordBytes(bytes, condition);
         EXPECT_EQ(condition.flags, before);
         EXPECT_EQ(condition.switch_a_id, 5);
       },
       "01 02 41 00 02 01 05 00", [](const std::string& hex) { test::ExpectBytesComeBack<EventPageCondition>(hex); }},
      {"TroopPageCondition_Flags of 3 bytes", "TroopPageCondition",
       [](const std::string& bytes) {
         TroopPageCondition condition;
         // Here the chunk has all bits set, so applying any of it would turn on flags besides this
         // one.
         condition.flags.turn = true;
         TroopPageCondition_Flags before = condition.flags;
         test::ReadRecordBytes(bytes, condition);
         EXPECT_EQ(condition.flags, before);
         EXPECT_EQ(condition.switch_a_id, 5);
       },
       "01 03 FF FF FF 02 01 05 00", [](const std::string& hex) { test::ExpectBytesComeBack<TroopPageCondition>(hex); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture covers the read alone. It is ended before bytes_come_back runs, so what that
    // check prints is not taken for a warning.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(c.read_and_check(FromHex(c.hex)));
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warning, "");
    c.bytes_come_back(c.hex);
  }
}

TEST(Flags, XmlFormListsEveryFlagInsideTheSetElement) {
  EventPageCondition condition;
  condition.flags.switch_a = true;
  std::string xml = test::RecordXml(condition);
  // The comparison below cuts one character before the switch_a_id element, which drops that
  // line's indent of one space. What is left ends with the newline after the flags field, as this
  // text does.
  const std::string field =
      " <flags>\n"
      "  <EventPageCondition_Flags>\n"
      "   <switch_a>T</switch_a>\n"
      "   <switch_b>F</switch_b>\n"
      "   <variable>F</variable>\n"
      "   <item>F</item>\n"
      "   <actor>F</actor>\n"
      "   <timer>F</timer>\n"
      "   <timer2>F</timer2>\n"
      "  </EventPageCondition_Flags>\n"
      " </flags>\n";
  // The flags field comes first, right after the record's start tag.
  EXPECT_EQ(xml.substr(0, xml.find("<switch_a_id>") - 1),
            "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<EventPageCondition>\n" + field);
}

TEST(Flags, XmlRoundTripOfEachFlagSet) {
  TroopPageCondition troop;
  // One flag from each of the two binary bytes; in XML the flags are told apart by name, so the
  // byte border plays no part.
  troop.flags.turn = true;
  troop.flags.command_actor = true;
  TroopPageCondition troop_back;
  EXPECT_TRUE(test::ReadRecordXml(test::RecordXml(troop), troop_back));
  EXPECT_EQ(troop_back, troop);

  Terrain terrain;
  terrain.special_flags.back_enemies = true;
  terrain.special_flags.lateral_enemies = true;
  Terrain terrain_back;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml(test::RecordXml(terrain), terrain_back));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Compares the flag set alone, not the rest of the Terrain.
  EXPECT_EQ(terrain_back.special_flags, terrain.special_flags);
}

// T or F; anything else is reported and leaves the flag as it was.
TEST(Flags, XmlFlagIsTOrF) {
  struct Case {
    std::string text;
    // In the readable cases this is the opposite of the expected value, so the flag has to change;
    // in the others it equals the expected value, so the flag has to stay.
    bool before;
    bool expected;
    // False when a message is expected. Blanks around a T are accepted, while an empty element, a
    // longer word or two letters are not.
    bool readable;
  };
  const std::vector<Case> cases = {{"T", false, true, true},   {" T ", false, true, true}, {"F", true, false, true},
                                   {"true", true, true, false}, {"", true, true, false},   {"T F", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EventPageCondition condition;
    condition.flags.switch_a = c.before;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(
        ConditionDocument("<EventPageCondition_Flags><switch_a>" + c.text + "</switch_a></EventPageCondition_Flags>"),
        condition));
    std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(condition.flags.switch_a, c.expected);
    // The message quotes the text as it stood in the element, so the empty one appears as two
    // quotes with nothing between them.
    EXPECT_EQ(diagnostics, c.readable ? "" : "line 1: Unreadable value '" + c.text + "' in field 'switch_a'\n");
  }
}

TEST(Flags, XmlDiagnostics) {
  struct Case {
    const char* name;
    std::string content;           // of the "flags" field element
    std::string diagnostics;       // on standard error
    EventPageCondition_Flags expected;
  };
  // Expected by two cases: neither an unknown flag beside switch_b nor a wrong name on the set
  // element keeps switch_b from being read.
  EventPageCondition_Flags switch_b_only;
  switch_b_only.switch_b = true;
  // The result of two set elements, one with each flag: the second adds to the first instead of
  // replacing it.
  EventPageCondition_Flags a_and_timer;
  a_and_timer.switch_a = true;
  a_and_timer.timer = true;
  const std::vector<Case> cases = {
      {"unknown flag", "<EventPageCondition_Flags><lever>T</lever></EventPageCondition_Flags>",
       "line 1: Unrecognized field 'lever'\n", {}},
      {"unknown flag beside a known one",
       "<EventPageCondition_Flags><lever>T</lever><switch_b>T</switch_b></EventPageCondition_Flags>",
       "line 1: Unrecognized field 'lever'\n", switch_b_only},
      {"wrong set element", "<Flags><switch_b>T</switch_b></Flags>",
       "line 1: Expecting EventPageCondition_Flags but got Flags\n", switch_b_only},
      {"set element twice",
       "<EventPageCondition_Flags><switch_a>T</switch_a></EventPageCondition_Flags>"
       "<EventPageCondition_Flags><timer>T</timer></EventPageCondition_Flags>",
       "line 1: A second EventPageCondition_Flags element where one belongs (the first is on line 1); keep one\n",
       a_and_timer},
      {"set element missing", "", "", {}},
      {"text instead of the set element", "T", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventPageCondition condition;
    EventPageCondition expected;
    // The rest of the expected record stays at its defaults, so the comparison also shows that a
    // problem inside the flags touches no other field.
    expected.flags = c.expected;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(ConditionDocument(c.content), condition));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
    EXPECT_EQ(condition, expected);
  }
}

TEST(Flags, FieldsAfterTheFlagsAreStillRead) {
  EventPageCondition condition;
  // The set element and the field element both have to be closed before the record takes its next
  // field. If the flags reader held on to the elements that follow, switch_a_id would not get its
  // 12.
  EXPECT_TRUE(test::ReadRecordXml(
      "<EventPageCondition><flags><EventPageCondition_Flags><item>T</item></EventPageCondition_Flags></flags>"
      "<switch_a_id>12</switch_a_id></EventPageCondition>",
      condition));
  EXPECT_TRUE(condition.flags.item);
  EXPECT_EQ(condition.switch_a_id, 12);
}

}  // namespace
