// The map record tables: the bytes of default and edited map records, event
// list elements, and how their chunks read back.
#include <functional>
#include <string>
#include <vector>

#include "tables/table_records.h"
#include "test_support.h"

namespace {

using namespace tamarak;

// Code 150, indent 0, text "A", parameters 0 and 1, then the terminator:
// 12 bytes.
using test::BytesCase;
using test::Case;
using test::Default;
using test::kOneCommandHex;
using test::OneCommand;

// condition (its flags chunk and terminator) and move_route (an empty
// MoveRoute): the two chunks every EventPage writes.
const char* const kConditionHex = "02 04 01 01 00 00";
const char* const kMoveRouteHex = "29 01 00";

// The first part gets no leading space. Spacing is only for readability here, as the expected text
// goes through FromHex and Hex before it is compared.
std::string Cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

// A chunk is a code, a length and that many bytes; a zero code ends the record. A field equal to
// its default is normally left out, so an expected string shows the chunks that the edited fields
// add.
TEST(MapTables, RecordsWriteTheExpectedChunks) {
  const std::vector<BytesCase> cases = {
      Case<EventPage>("default EventPage", Default<EventPage>, "02 04 01 01 00 00 29 01 00 00"),
      Case<EventPage>("EventPage with the movement values at their defaults",
                      [](EventPage& r) {
                        // A new page already has these values. The bytes match the default page's,
                        // so a chunk is left out because of its value, not because the field was
                        // left alone.
                        r.character_direction = 2;
                        r.character_pattern = 1;
                        r.move_type = 1;
                        r.move_frequency = 3;
                        r.move_speed = 3;
                      },
                      "02 04 01 01 00 00 29 01 00 00"),
      Case<EventPage>("EventPage with move_speed 4", [](EventPage& r) { r.move_speed = 4; },
                      Cat({kConditionHex, "25 01 04", kMoveRouteHex, "00"})),
      Case<EventPage>("EventPage with character_direction 0 and move_type 0",
                      [](EventPage& r) {
                        // Zero is not the default here (2 and 1 are), so both fields must be
                        // stored. Left out, they would come back as 2 and 1.
                        r.character_direction = 0;
                        r.move_type = 0;
                      },
                      Cat({kConditionHex, "17 01 00 1F 01 00", kMoveRouteHex, "00"})),
      Case<EventPage>("EventPage with a command: size chunk 0x33 holds the length of chunk 0x34",
                      [](EventPage& r) { r.event_commands = OneCommand(); },
                      Cat({kConditionHex, kMoveRouteHex, "33 01 0C 34 0C", kOneCommandHex, "00"})),
      Case<EventPage>("EventPage whose condition has switch_a set",
                      [](EventPage& r) { r.condition.flags.switch_a = true; },
                      Cat({"02 04 01 01 01 00", kMoveRouteHex, "00"})),
      Case<EventPage>("EventPage whose move route has two commands",
                      [](EventPage& r) {
                        // Command 32 takes two bytes (20 05) and command 2 takes one (02), so
                        // chunk 0x0B holds 3. The route's length is 9: 3 bytes for chunk 0x0B, 5
                        // for chunk 0x0C, 1 for the terminator.
                        MoveCommand step;
                        step.command_id = 32;
                        step.parameter_a = 5;
                        MoveCommand turn;
                        turn.command_id = 2;
                        r.move_route.move_commands = {step, turn};
                      },
                      Cat({kConditionHex, "29 09 0B 01 03 0C 03 20 05 02 00", "00"})),
      Case<EventPageCondition>("default EventPageCondition", Default<EventPageCondition>, "01 01 00 00"),
      Case<EventPageCondition>("EventPageCondition with compare_operator 0",
                               [](EventPageCondition& r) { r.compare_operator = 0; }, "01 01 00 0A 01 00 00"),
      Case<EventPageCondition>("EventPageCondition with compare_operator 1",
                               [](EventPageCondition& r) { r.compare_operator = 1; }, "01 01 00 00"),
      Case<EventPageCondition>("EventPageCondition with switch_a and timer2",
                               [](EventPageCondition& r) {
                                 // switch_a is bit 0 and timer2 bit 6 of the flags byte: 0x01 +
                                 // 0x40 = 0x41.
                                 r.flags.switch_a = true;
                                 r.flags.timer2 = true;
                                 // Such numbers are stored seven bits to a byte, high group first,
                                 // with the top bit set on all but the last byte: 300 = 2 * 128 +
                                 // 44 gives 82 2C, so the chunk's length is 2.
                                 r.switch_a_id = 300;
                               },
                               "01 01 41 02 02 82 2C 00"),
      Case<Event>("default Event", Default<Event>, "00"),
      Case<Event>("Event with one default page",
                  [](Event& r) {
                    // The list's length 0x0C is 12: one byte for the count, one for the page's id
                    // and ten for the default page with its terminator. The id stands before the
                    // record and has no chunk code.
                    r.pages.resize(1);
                    r.pages[0].id = 1;
                  },
                  "05 0C 01 01 02 04 01 01 00 00 29 01 00 00 00"),
      Case<Map>("default Map", Default<Map>, "00"),
      Case<Map>("Map with one event of id 7 named A",
                [](Map& r) {
                  r.events.resize(1);
                  r.events[0].id = 7;
                  r.events[0].name = "A";
                },
                "51 06 01 07 01 01 41 00 00"),
      Case<Map>("Map with a lower layer and generator coordinates",
                [](Map& r) {
                  // Layer cells are 16-bit little-endian: 1 and -2 become 01 00 FE FF. The
                  // generator value is 32-bit and above the signed maximum, and has to survive as
                  // 00 28 6B EE. Its chunk 0x3C comes first although it is set second, so the
                  // order of assignment does not matter.
                  r.lower_layer = {1, -2};
                  r.generator_x = {4000000000u};
                },
                "3C 04 00 28 6B EE 47 04 01 00 FE FF 00"),
      Case<Map>("Map with its size and save_times",
                [](Map& r) {
                  r.width = 30;
                  r.height = 40;
                  r.save_times = 300;
                },
                "02 01 1E 03 01 28 5B 02 82 2C 00"),
      // The game engine's own default size and chipset, as most real maps.
      Case<Map>("Map of 20 x 15 with the first chipset stores neither",
                [](Map& r) {
                  // These equal the defaults of Map, so just the terminator is left. Changing a
                  // default would change what existing files without the chunk mean.
                  r.chipset_id = 1;
                  r.width = 20;
                  r.height = 15;
                },
                "00"),
      Case<Map>("Map with only a height of 30", [](Map& r) { r.height = 30; }, "03 01 1E 00"),
      // music and area_rect are always written.
      Case<MapInfo>("default MapInfo", Default<MapInfo>,
                    "0C 01 00 33 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
      Case<MapInfo>("MapInfo with an area and one encounter",
                    [](MapInfo& r) {
                      // The rectangle is four fixed 32-bit little-endian numbers, not the
                      // variable-length form: 20 is 14 00 00 00 and 15 is 0F 00 00 00, hence the
                      // length 0x10.
                      r.area_rect = {0, 0, 20, 15};
                      r.encounters.resize(1);
                      // The encounter chunk's 6 bytes are the count 1, the id 3, troop_id as 01 01
                      // 02, and the terminator.
                      r.encounters[0].id = 3;
                      r.encounters[0].troop_id = 2;
                    },
                    "0C 01 00 29 06 01 03 01 01 02 00 33 10 00 00 00 00 00 00 00 00 14 00 00 00 0F 00 00 00 00"),
      Case<PartyVehicleLocations>("default PartyVehicleLocations", Default<PartyVehicleLocations>, "00"),
      Case<PartyVehicleLocations>("PartyVehicleLocations with a boat position",
                                  [](PartyVehicleLocations& r) {
                                    r.boat_map_id = 2;
                                    r.boat_x = 300;
                                    // A negative number is stored as its 32-bit pattern: FFFFFFFF
                                    // splits into 4 bits and four groups of 7, which gives the
                                    // five bytes 8F FF FF FF 7F.
                                    r.airship_y = -1;
                                  },
                                  "0B 01 02 0C 02 82 2C 21 05 8F FF FF FF 7F 00"),
      Case<Encounter>("default Encounter", Default<Encounter>, "00"),
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.write();
    EXPECT_EQ(test::Hex(bytes), test::Hex(test::FromHex(c.expected_hex)));
    // Sizing must agree with writing to the byte, since a nested record's length can be worked out
    // before its body is written.
    EXPECT_EQ(c.size(), static_cast<int32_t>(bytes.size()));
  }
}

TEST(MapTables, EventListElementIsItsIdThenItsRecord) {
  Event event;
  event.id = 7;
  event.name = "A";
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, "");
  StructInfo<Event>::WriteRecordList({event}, out);
  // The count, then the element: id 7, chunk 0x01 with "A", terminator.
  EXPECT_EQ(test::Hex(out.Bytes()), "01 07 01 01 41 00");
  EXPECT_EQ(StructInfo<Event>::RecordListSize({event}, out), 6);

  tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, out.Bytes(), "");
  std::vector<Event> back;
  StructInfo<Event>::ReadRecordList(back, in);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0] == event);
  // The reader must take the terminator too; a byte left over would be read as the start of
  // whatever follows the list.
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(MapTables, RecordsReadTheirChunks) {
  // The size chunk in the first row claims 127 bytes where the command chunk's own length is 12,
  // and reading goes by the latter. The undeclared chunk 0x01 is passed over by its length 2,
  // which lands on the next code, 0x19.
  const std::vector<test::ReadCase> cases = {
      test::ReadsAs<EventPage>("EventPage ignores the value of its size chunk",
                         std::string("33 01 7F 34 0C ") + kOneCommandHex + " 00",
                         [](EventPage& r) { r.event_commands = OneCommand(); }),
      test::ReadsAs<EventPage>("EventPage without condition and move_route keeps their defaults", "25 01 04 00",
                         [](EventPage& r) { r.move_speed = 4; }),
      test::ReadsAs<EventPage>("EventPage skips chunk 0x01, which it does not declare", "01 02 AA BB 19 01 01 00",
                         [](EventPage& r) { r.translucent = true; }),
      test::ReadsAs<EventPageCondition>("EventPageCondition reads its flags byte", "01 01 41 0A 01 00 00",
                                  [](EventPageCondition& r) {
                                    r.flags.switch_a = true;
                                    r.flags.timer2 = true;
                                    r.compare_operator = 0;
                                  }),
      test::ReadsAs<Map>("Map reads its event list", "51 06 01 07 01 01 41 00 00",
                   [](Map& r) {
                     r.events.resize(1);
                     r.events[0].id = 7;
                     r.events[0].name = "A";
                   }),
      test::ReadsAs<MapInfo>("MapInfo reads its area", "33 10 FF FF FF FF 00 00 00 00 14 00 00 00 0F 00 00 00 00",
                       [](MapInfo& r) { r.area_rect = {-1, 0, 20, 15}; }),
      test::ReadsAs<PartyVehicleLocations>("PartyVehicleLocations skips an unknown chunk", "04 01 09 15 01 03 00",
                                     [](PartyVehicleLocations& r) { r.ship_map_id = 3; }),
  };
  for (const test::ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Captured per case, so that output is tied to the row named in the trace. Skipped chunks and
    // ignored sizes are normal input and must print nothing.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.reads_as_expected(test::FromHex(c.input_hex)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A chunk missing from the data leaves the constructor's value in place, so these numbers must be
// the ones that the writer leaves out.
TEST(MapTables, DefaultConstructorsSetTheTableDefaults) {
  EventPage page;
  EXPECT_EQ(page.character_direction, 2);
  EXPECT_EQ(page.character_pattern, 1);
  EXPECT_EQ(page.move_type, 1);
  EXPECT_EQ(page.move_frequency, 3);
  EXPECT_EQ(page.move_speed, 3);
  EXPECT_TRUE(page.move_route.repeat);
  EXPECT_EQ(page.condition.switch_a_id, 1);
  EXPECT_EQ(page.condition.compare_operator, 1);
  EXPECT_EQ(page.condition.flags, EventPageCondition_Flags{});
  EXPECT_TRUE(page.event_commands.empty());
}

}  // namespace
