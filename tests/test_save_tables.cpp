// The save record tables: defaults, chunk ids, kinds and element names of
// the rows that are easy to get wrong, and the records whose binary form
// follows from the default rules.
#include <functional>
#include <vector>

#include "tables/table_records.h"
#include "test_support.h"

namespace {

using namespace tamarak;

// Splits a record body (chunks, then the terminating 0) into its chunks.
// Ids and lengths are BER integers.
std::vector<std::string> SplitChunks(const std::string& body) {
  std::vector<std::string> chunks;
  size_t pos = 0;
  // Each byte adds seven bits, high group first, and a set top bit means another byte follows: 81
  // 03 gives (1 << 7) | 3 = 0x83. If the body ends inside an integer, at() throws instead of
  // reading past the end.
  auto ber = [&]() {
    uint32_t value = 0;
    for (;;) {
      unsigned char byte = static_cast<unsigned char>(body.at(pos++));
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return value;
    }
  };
  for (;;) {
    // Taken before the id is read, so a stored chunk keeps its id and length bytes and InsertChunk
    // can join chunks back together unchanged.
    size_t start = pos;
    // An id of 0 ends the record and has no length after it, so pos is left just behind the
    // terminator, which the size check below relies on.
    if (ber() == 0) break;
    uint32_t length = ber();
    // The length is not compared with the body here. If it runs past the end, substr cuts the
    // chunk short and the next ber() call throws.
    pos += length;
    chunks.push_back(body.substr(start, pos - start));
  }
  EXPECT_EQ(pos, body.size()) << "bytes after the terminator";
  return chunks;
}

// Decodes just the leading id of a chunk and ignores its length and payload, so 81 03 02 82 2C
// gives 0x83. An empty string gives 0.
uint32_t ChunkId(const std::string& chunk) {
  uint32_t value = 0;
  for (unsigned char byte : chunk) {
    value = (value << 7) | (byte & 0x7F);
    if (!(byte & 0x80)) break;
  }
  return value;
}

// The body of `record` as it should be when it differs from `defaults`
// by exactly the field whose chunk is given: that chunk in its place by
// ascending chunk id among the chunks the defaults write.
std::string InsertChunk(const std::string& default_body, const std::string& chunk) {
  std::string body;
  bool placed = false;
  // SplitChunks drops the terminator of the default body, so it has to be added again after the
  // last chunk.
  for (const std::string& existing : SplitChunks(default_body)) {
    // The new chunk goes in front of the first larger id and replaces nothing. A chunk whose id
    // the defaults already write would therefore appear twice, so the rows must use fields that
    // are absent from the default body.
    if (!placed && ChunkId(existing) > ChunkId(chunk)) {
      body += chunk;
      placed = true;
    }
    body += existing;
  }
  // No default chunk has a larger id, as with background (0x7D) in SaveSystem, whose default
  // chunks end at 0x66. The new chunk then goes last.
  if (!placed) body += chunk;
  return body + '\0';
}

// One row of a record table, checked in every direction: the default of a
// fresh record, the chunk written for another value (and nothing else
// changing), reading that chunk back, and the element of the XML form.
template <class S>
struct Row {
  // Used both in the failure trace and as the XML tag, so it must be spelled exactly like the
  // element name.
  const char* field;
  std::function<bool(const S&)> at_default;  // the listed default; null when the table leaves it open
  // Must change one field and nothing else, because the expected body is the default body plus a
  // single chunk.
  std::function<void(S&)> set;               // a value other than the default
  // Holds id, length and payload but not the record's terminator, which CheckRows adds where it
  // needs one.
  const char* chunk;                         // hex of the chunk written for it
  const char* xml;                           // the element's text
};

// Takes each row through the binary and the XML form, starting from a fresh S each time. S must be
// default constructible and comparable with ==, and StructInfo<S> must supply its name.
template <class S>
void CheckRows(const std::vector<Row<S>>& rows) {
  // The default body is the same for all rows of a table, so it is written once and each row's
  // chunk is inserted into it.
  const std::string defaults = test::WriteRecordBytes(S{});
  for (const Row<S>& row : rows) {
    // The rows hold unnamed lambdas, so without this trace a failed check would not tell which
    // field it belongs to.
    SCOPED_TRACE(std::string(StructInfo<S>::name) + "." + row.field);
    if (row.at_default) {
      EXPECT_TRUE(row.at_default(S{}));
    }

    // A new record for each row keeps the value set by one row out of the bytes expected for the
    // next.
    S record;
    row.set(record);
    const std::string chunk = test::FromHex(row.chunk);
    // Compared as hex so that a mismatch prints readable bytes. Any second chunk that changes
    // along with the field also fails here.
    EXPECT_EQ(test::Hex(test::WriteRecordBytes(record)), test::Hex(InsertChunk(defaults, chunk)));

    S from_binary;
    // The input is this one chunk and a terminator, not the full body. Equality with record
    // therefore also needs the fields without a chunk to stay at their defaults.
    test::ReadRecordBytes(chunk + '\0', from_binary);
    EXPECT_TRUE(from_binary == record) << "reading the chunk back";

    const std::string document = test::RecordXml(record);
    // The newline and single space pin the element to the level directly below the root, and the
    // closing newline makes the match cover the whole line.
    const std::string element = std::string("\n <") + row.field + ">" + row.xml + "</" + row.field + ">\n";
    EXPECT_NE(document.find(element), std::string::npos) << document;

    S from_xml;
    test::ReadRecordXml(document, from_xml);
    EXPECT_TRUE(from_xml == record) << "reading the document back";
  }
}

}  // namespace

// timestamp has no listed default, so its null at_default skips that check. 0.5 is
// 0x3FE0000000000000, stored low byte first after the length 08, hence the E0 3F at the end.
TEST(SaveTables, SaveTitleRows) {
  CheckRows<SaveTitle>({
      {"timestamp", nullptr, [](SaveTitle& r) { r.timestamp = 0.5; }, "01 08 00 00 00 00 00 00 E0 3F", "0.5"},
      {"hero_name", [](const SaveTitle& r) { return r.hero_name.empty(); }, [](SaveTitle& r) { r.hero_name = "Al"; },
       "0B 02 41 6C", "Al"},
      {"face4_id", [](const SaveTitle& r) { return r.face4_id == 0; }, [](SaveTitle& r) { r.face4_id = 7; }, "1C 01 07",
       "7"},
  });
}

// Fields that default to -1 are set to 0 here, which shows that 0 is written like any other value
// when it is not the default. For save_count, 300 = 2 * 128 + 44 gives 82 2C.
TEST(SaveTables, SaveSystemRows) {
  CheckRows<SaveSystem>({
      {"graphics_name", [](const SaveSystem& r) { return r.graphics_name.empty(); },
       [](SaveSystem& r) { r.graphics_name = "W"; }, "15 01 57", "W"},
      {"message_continue", [](const SaveSystem& r) { return r.message_continue == -1; },
       [](SaveSystem& r) { r.message_continue = 0; }, "2C 01 00", "0"},
      {"face_id", [](const SaveSystem& r) { return r.face_id == 0; }, [](SaveSystem& r) { r.face_id = 3; }, "34 01 03",
       "3"},
      {"unknown_3d", [](const SaveSystem& r) { return r.unknown_3d == -1; }, [](SaveSystem& r) { r.unknown_3d = 2; },
       "3D 01 02", "2"},
      {"background", [](const SaveSystem& r) { return r.background.empty(); },
       [](SaveSystem& r) { r.background = "B"; }, "7D 01 42", "B"},
      // 0x83 needs two bytes as a chunk id; 300 needs two as a value.
      {"save_count", [](const SaveSystem& r) { return r.save_count == 0; }, [](SaveSystem& r) { r.save_count = 300; },
       "81 03 02 82 2C", "300"},
      {"switches", [](const SaveSystem& r) { return r.switches.empty(); },
       [](SaveSystem& r) {
         // One byte per switch, 01 or 00, and T or F in the XML. switches_size is left alone, and
         // since a single chunk is expected, filling the list must not bring a count chunk with
         // it.
         r.switches = {true, false};
       },
       "20 02 01 00", "T F"},
  });
}

// Negative integers are written as their unsigned 32-bit pattern: -1 is 0xFFFFFFFF, whose top four
// bits give 8F and whose other 28 bits give FF FF FF 7F, five bytes in all.
TEST(SaveTables, SaveScreenRows) {
  CheckRows<SaveScreen>({
      {"tint_current_sat", [](const SaveScreen& r) { return r.tint_current_sat == -1.0; },
       [](SaveScreen& r) { r.tint_current_sat = 0.5; }, "0E 08 00 00 00 00 00 00 E0 3F", "0.5"},
      // The one shake field whose default is 0 rather than -1.
      {"shake_position", [](const SaveScreen& r) { return r.shake_position == 0; },
       [](SaveScreen& r) { r.shake_position = -1; }, "21 05 8F FF FF FF 7F", "-1"},
      {"shake_time_left", [](const SaveScreen& r) { return r.shake_time_left == -1; },
       [](SaveScreen& r) { r.shake_time_left = 0; }, "23 01 00", "0"},
      {"battleanim_unk_2d", [](const SaveScreen& r) { return r.battleanim_unk_2d == -1; },
       [](SaveScreen& r) { r.battleanim_unk_2d = 4; }, "2D 01 04", "4"},
      {"battleanim_global", [](const SaveScreen& r) { return !r.battleanim_global; },
       [](SaveScreen& r) { r.battleanim_global = true; }, "2F 01 01", "T"},
      {"weather_strength", [](const SaveScreen& r) { return r.weather_strength == 0; },
       [](SaveScreen& r) { r.weather_strength = 2; }, "31 01 02", "2"},
  });
}

// The payload length tells the two number types apart: a double takes eight bytes whatever its
// value, while the integer 100 takes the single byte 64.
TEST(SaveTables, SavePictureRows) {
  CheckRows<SavePicture>({
      {"current_y", [](const SavePicture& r) { return r.current_y == 120.0; },
       [](SavePicture& r) { r.current_y = 0.5; }, "05 08 00 00 00 00 00 00 E0 3F", "0.5"},
      {"current_bot_trans", [](const SavePicture& r) { return r.current_bot_trans == -1.0; },
       [](SavePicture& r) { r.current_bot_trans = 0.5; }, "12 08 00 00 00 00 00 00 E0 3F", "0.5"},
      // An int32 among the doubles.
      {"finish_magnify", [](const SavePicture& r) { return r.finish_magnify == -1; },
       [](SavePicture& r) { r.finish_magnify = 100; }, "21 01 64", "100"},
      {"finish_top_trans", [](const SavePicture& r) { return r.finish_top_trans == 0; },
       [](SavePicture& r) { r.finish_top_trans = 5; }, "22 01 05", "5"},
      {"current_rotation", [](const SavePicture& r) { return r.current_rotation == -1.0; },
       [](SavePicture& r) { r.current_rotation = 0.5; }, "34 08 00 00 00 00 00 00 E0 3F", "0.5"},
      {"current_waver", [](const SavePicture& r) { return r.current_waver == -1; },
       [](SavePicture& r) { r.current_waver = 0; }, "35 01 00", "0"},
  });
}

// Ids up to 0x7F fit in one byte, so 0x7C is written as it is, while unknown_84 has the id 0x84 =
// 128 + 4 and becomes 81 04.
TEST(SaveTables, SavePartyLocationRows) {
  CheckRows<SavePartyLocation>({
      {"sprite_transparent", [](const SavePartyLocation& r) { return !r.sprite_transparent; },
       [](SavePartyLocation& r) { r.sprite_transparent = true; }, "2E 01 01", "T"},
      {"sprite_name", [](const SavePartyLocation& r) { return r.sprite_name.empty(); },
       [](SavePartyLocation& r) { r.sprite_name = "h"; }, "49 01 68", "h"},
      {"encounter_steps", [](const SavePartyLocation& r) { return r.encounter_steps == -1; },
       [](SavePartyLocation& r) { r.encounter_steps = 0; }, "7C 01 00", "0"},
      {"unknown_84", [](const SavePartyLocation& r) { return r.unknown_84 == -1; },
       [](SavePartyLocation& r) { r.unknown_84 = 0; }, "81 04 01 00", "0"},
  });
}

// The default body holds just chunk 0x29, and all four ids here are larger, so each chunk lands
// between it and the terminator.
TEST(SaveTables, SaveVehicleLocationRows) {
  CheckRows<SaveVehicleLocation>({
      {"unknown_2b", [](const SaveVehicleLocation& r) { return r.unknown_2b == -1; },
       [](SaveVehicleLocation& r) { r.unknown_2b = 0; }, "2B 01 00", "0"},
      {"unknown_65", [](const SaveVehicleLocation& r) { return r.unknown_65 == -1; },
       [](SaveVehicleLocation& r) { r.unknown_65 = 0; }, "65 01 00", "0"},
      {"sprite2_name", [](const SaveVehicleLocation& r) { return r.sprite2_name.empty(); },
       [](SaveVehicleLocation& r) { r.sprite2_name = "s"; }, "6F 01 73", "s"},
      {"sprite2_id", [](const SaveVehicleLocation& r) { return r.sprite2_id == -1; },
       [](SaveVehicleLocation& r) { r.sprite2_id = 0; }, "70 01 00", "0"},
  });
}

TEST(SaveTables, SaveActorRows) {
  CheckRows<SaveActor>({
      {"title", [](const SaveActor& r) { return r.title.empty(); }, [](SaveActor& r) { r.title = "T"; }, "02 01 54",
       "T"},
      {"hp_mod", [](const SaveActor& r) { return r.hp_mod == 0; }, [](SaveActor& r) { r.hp_mod = -1; },
       "21 05 8F FF FF FF 7F", "-1"},
      {"skills_size", [](const SaveActor& r) { return r.skills_size == -1; }, [](SaveActor& r) { r.skills_size = 0; },
       "33 01 00", "0"},
      {"skills", [](const SaveActor& r) { return r.skills.empty(); },
       [](SaveActor& r) {
         // Skills are 16-bit values, low byte first: 1 is 01 00 and -2 is FE FF, so two of them
         // make a length of 04. skills_size keeps its default and adds no chunk.
         r.skills = {1, -2};
       },
       "34 04 01 00 FE FF", "1 -2"},
      {"battle_commands", [](const SaveActor& r) { return r.battle_commands.empty(); },
       [](SaveActor& r) {
         // Battle commands are unsigned 32-bit values, four bytes each with the low byte first.
         // The largest one appears in XML as 4294967295, whereas the variables of SaveSystem are
         // shown signed.
         r.battle_commands = {0xFFFFFFFFu, 2};
       },
       "50 08 FF FF FF FF 02 00 00 00", "4294967295 2"},
      {"mighty_guard", [](const SaveActor& r) { return !r.mighty_guard; }, [](SaveActor& r) { r.mighty_guard = true; },
       "5F 01 01", "T"},
      {"unknown_60", [](const SaveActor& r) { return r.unknown_60 == -1; }, [](SaveActor& r) { r.unknown_60 = 0; },
       "60 01 00", "0"},
  });
}

TEST(SaveTables, SaveInventoryRows) {
  CheckRows<SaveInventory>({
      // Unlike SaveActor's counts, these default to 0.
      {"party_size", [](const SaveInventory& r) { return r.party_size == 0; },
       [](SaveInventory& r) { r.party_size = 1; }, "01 01 01", "1"},
      {"item_counts", [](const SaveInventory& r) { return r.item_counts.empty(); },
       [](SaveInventory& r) {
         // Counts are single unsigned bytes. 255 is stored as FF and has to come back as 255, not
         // as -1.
         r.item_counts = {2, 255};
       },
       "0D 02 02 FF", "2 255"},
      {"timer2_battle", [](const SaveInventory& r) { return !r.timer2_battle; },
       [](SaveInventory& r) { r.timer2_battle = true; }, "1E 01 01", "T"},
      {"unknown_29", [](const SaveInventory& r) { return r.unknown_29 == -1; },
       [](SaveInventory& r) { r.unknown_29 = 0; }, "29 01 00", "0"},
      {"steps", [](const SaveInventory& r) { return r.steps == 0; }, [](SaveInventory& r) { r.steps = 9; }, "2A 01 09",
       "9"},
  });
}

// switch_id defaults to -1, so a target pointing at id 0 still gets its chunk, while one left at
// -1 gets none.
TEST(SaveTables, SaveTargetRows) {
  CheckRows<SaveTarget>({
      {"switch_on", [](const SaveTarget& r) { return !r.switch_on; }, [](SaveTarget& r) { r.switch_on = true; },
       "04 01 01", "T"},
      {"switch_id", [](const SaveTarget& r) { return r.switch_id == -1; }, [](SaveTarget& r) { r.switch_id = 0; },
       "05 01 00", "0"},
  });
}

TEST(SaveTables, SaveMapInfoRows) {
  CheckRows<SaveMapInfo>({
      {"encounter_rate", [](const SaveMapInfo& r) { return r.encounter_rate == -1; },
       [](SaveMapInfo& r) { r.encounter_rate = 0; }, "03 01 00", "0"},
      {"chipset_id", [](const SaveMapInfo& r) { return r.chipset_id == -1; }, [](SaveMapInfo& r) { r.chipset_id = 0; },
       "05 01 00", "0"},
      {"upper_tiles", [](const SaveMapInfo& r) { return r.upper_tiles.empty(); },
       [](SaveMapInfo& r) {
         // 200 is above 127 but still takes the single byte C8. List elements are raw bytes here,
         // not BER integers, which would have made it 81 48.
         r.upper_tiles = {1, 200};
       },
       "16 02 01 C8", "1 200"},
      {"parallax_vert_speed", [](const SaveMapInfo& r) { return r.parallax_vert_speed == 0; },
       [](SaveMapInfo& r) { r.parallax_vert_speed = 1; }, "26 01 01", "1"},
  });
}

// The default body holds chunks 0x29 and 0x6C, so these rows exercise InsertChunk at both ends of
// it: 0x01 goes in front of 0x29, and 0x30 to 0x67 go between the two.
TEST(SaveTables, SaveMapEventRows) {
  CheckRows<SaveMapEvent>({
      {"unknown_01", [](const SaveMapEvent& r) { return r.unknown_01 == -1; },
       [](SaveMapEvent& r) { r.unknown_01 = 0; }, "01 01 00", "0"},
      {"anim_paused", [](const SaveMapEvent& r) { return r.anim_paused == 0; },
       [](SaveMapEvent& r) { r.anim_paused = 1; }, "30 01 01", "1"},
      {"unknown_47", [](const SaveMapEvent& r) { return r.unknown_47 == -1; },
       [](SaveMapEvent& r) { r.unknown_47 = 0; }, "47 01 00", "0"},
      {"flash_time_left", [](const SaveMapEvent& r) { return r.flash_time_left == 0; },
       [](SaveMapEvent& r) { r.flash_time_left = 1; }, "55 01 01", "1"},
      {"unknown_67", [](const SaveMapEvent& r) { return r.unknown_67 == -1; },
       [](SaveMapEvent& r) { r.unknown_67 = 0; }, "67 01 00", "0"},
  });
}

TEST(SaveTables, SaveEventListRows) {
  CheckRows<SaveEvents>({
      {"events_size", [](const SaveEvents& r) { return r.events_size == -1; }, [](SaveEvents& r) { r.events_size = 0; },
       "04 01 00", "0"},
      {"unknown_1c", [](const SaveEvents& r) { return r.unknown_1c == -1; }, [](SaveEvents& r) { r.unknown_1c = 0; },
       "1C 01 00", "0"},
  });
  CheckRows<SaveEventData>({
      {"time_left", [](const SaveEventData& r) { return r.time_left == -1; }, [](SaveEventData& r) { r.time_left = 0; },
       "1F 01 00", "0"},
      {"unknown_20", [](const SaveEventData& r) { return r.unknown_20 == -1; },
       [](SaveEventData& r) { r.unknown_20 = 0; }, "20 01 00", "0"},
  });
  // commands_size is set to 2 while the command list stays empty, and the count is still written
  // and read back as 2.
  CheckRows<SaveEventCommands>({
      {"commands_size", [](const SaveEventCommands& r) { return r.commands_size == 0; },
       [](SaveEventCommands& r) { r.commands_size = 2; }, "01 01 02", "2"},
      {"current_command", [](const SaveEventCommands& r) { return r.current_command == -1; },
       [](SaveEventCommands& r) { r.current_command = 0; }, "0B 01 00", "0"},
      {"unknown_16", [](const SaveEventCommands& r) { return r.unknown_16.empty(); },
       [](SaveEventCommands& r) {
         r.unknown_16 = {1, 2};
       },
       "16 02 01 02", "1 2"},
  });
}

// unknown_70 is inserted into the middle of the default Save body, between the nested chunks 0x6F
// and 0x71.
TEST(SaveTables, SaveRootAndSharedRows) {
  CheckRows<Save>({
      {"unknown_70", [](const Save& r) { return r.unknown_70 == -1; }, [](Save& r) { r.unknown_70 = 0; }, "70 01 00",
       "0"},
  });
  // balance defaults to 50, and tempo below to 100, so 0 is an ordinary value for both and needs a
  // chunk of its own.
  CheckRows<Music>({
      {"fadein", [](const Music& r) { return r.fadein == 0; }, [](Music& r) { r.fadein = 5; }, "02 01 05", "5"},
      {"balance", [](const Music& r) { return r.balance == 50; }, [](Music& r) { r.balance = 0; }, "05 01 00", "0"},
  });
  CheckRows<Sound>({
      {"tempo", [](const Sound& r) { return r.tempo == 100; }, [](Sound& r) { r.tempo = 0; }, "04 01 00", "0"},
  });
}

// The payload 00 of chunk 0x29 is the terminator of an empty move route, and the last 00 ends the
// location itself. The size of 4 therefore includes that final terminator.
TEST(SaveTables, DefaultVehicleLocationWritesOnlyItsMoveRoute) {
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(SaveVehicleLocation{})), "29 01 00 00");
  EXPECT_EQ(test::RecordSizeOf(SaveVehicleLocation{}), 4);
}

namespace {
// The body of a default Save. Every nested record is written even at its
// defaults; SaveSystem's 24 Music and Sound fields each cost id 01 00.
std::string DefaultSaveBody() {
  std::string system;
  // Both ranges include their last id and hold 12 ids each. The payload 00 is the terminator of a
  // nested record that is entirely at its defaults.
  for (int id = 0x47; id <= 0x52; ++id) system += std::string{char(id), 0x01, 0x00};
  for (int id = 0x5B; id <= 0x66; ++id) system += std::string{char(id), 0x01, 0x00};
  system += '\0';
  // 24 chunks of three bytes and one terminator make 73 = 0x49. That number is spelled out as the
  // length of chunk 0x65 below, so a change to the loops needs a change there too.
  EXPECT_EQ(system.size(), 0x49u);
  // The ids of empty lists, such as 0x67, 0x6C, 0x6E and 0x72, do not occur here, which is what
  // lets the list tests add them with InsertChunk. Chunks 0x68 to 0x6B each hold the four bytes 29
  // 01 00 00.
  return test::FromHex("64 01 00 65 49") + system +
         test::FromHex(
             "66 01 00 68 04 29 01 00 00 69 04 29 01 00 00 6A 04 29 01 00 00 6B 04 29 01 00 00"
             " 6D 01 00 6F 01 00 71 01 00 00");
}
}  // namespace

TEST(SaveTables, ListsOfDefaultElementsCarryCountIdAndTerminator) {
  // Checked first because the later expectations are built on this body. If it fails, the failures
  // below it follow from the same cause.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(Save{})), test::Hex(DefaultSaveBody()));

  Save pictures;
  pictures.pictures.emplace_back();
  // The expected payload 01 01 00 is the element count 1, the element's id 1 and the element's
  // terminator. The id stands in front of the element without a chunk of its own.
  pictures.pictures.back().id = 1;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(pictures)),
            test::Hex(InsertChunk(DefaultSaveBody(), test::FromHex("67 03 01 01 00"))));

  Save actors;
  actors.actors.emplace_back();
  actors.actors.back().id = 1;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(actors)),
            test::Hex(InsertChunk(DefaultSaveBody(), test::FromHex("6C 03 01 01 00"))));

  // id 3, event_data (a nested record, always written) holding only its
  // terminator, then the element's own terminator.
  Save common;
  common.common_events.emplace_back();
  common.common_events.back().id = 3;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(common)),
            test::Hex(InsertChunk(DefaultSaveBody(), test::FromHex("72 06 01 03 01 01 00 00"))));

  // Reads each list back as well, so the ids and the nested event_data have to survive the round
  // trip.
  for (Save* save : {&pictures, &actors, &common}) {
    Save back;
    test::ReadRecordBytes(test::WriteRecordBytes(*save), back);
    EXPECT_TRUE(back == *save);
  }
}

TEST(SaveTables, PictureCoordinatesAreLeftOutOnlyAtTheirOwnDefaults) {
  SavePicture picture;
  // All four coordinates get the values 160 and 120, yet just the finish pair is written, as
  // chunks 0x1F and 0x20. For the start pair these values are the defaults, for the finish pair
  // they are not.
  picture.start_x = 160.0;
  picture.start_y = 120.0;
  picture.finish_x = 160.0;
  picture.finish_y = 120.0;
  // 160.0 is 0x4064000000000000, 120.0 is 0x405E000000000000.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(picture)),
            "1F 08 00 00 00 00 00 00 64 40 20 08 00 00 00 00 00 00 5E 40 00");
  SavePicture back;
  test::ReadRecordBytes(test::WriteRecordBytes(picture), back);
  EXPECT_TRUE(back == picture);
}

TEST(SaveTables, TransitionsAreLeftOutAt255AndWrittenAt0) {
  // A pointer to member lets one loop run the same checks on six fields, with the chunk id each of
  // them must use.
  struct Case {
    uint8_t SaveSystem::*member;
    int chunk;
  };
  const std::vector<Case> cases = {
      {&SaveSystem::transition_out, 0x6F},       {&SaveSystem::transition_in, 0x70},
      {&SaveSystem::battle_start_fadeout, 0x71}, {&SaveSystem::battle_start_fadein, 0x72},
      {&SaveSystem::battle_end_fadeout, 0x73},   {&SaveSystem::battle_end_fadein, 0x74},
  };
  const std::string defaults = test::WriteRecordBytes(SaveSystem{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    SaveSystem system;
    EXPECT_EQ(system.*c.member, 255);
    // Assigning 255 explicitly must give the same bytes as never touching the field: what counts
    // is the value, not whether it was set.
    system.*c.member = 255;
    EXPECT_EQ(test::Hex(test::WriteRecordBytes(system)), test::Hex(defaults));
    system.*c.member = 0;
    // Built from a list of characters because the chunk contains a zero byte, at which a plain
    // string literal would end.
    std::string chunk = {char(c.chunk), 1, 0};
    // They come after the last Sound field (0x66), right before the terminator.
    EXPECT_EQ(test::Hex(test::WriteRecordBytes(system)),
              test::Hex(defaults.substr(0, defaults.size() - 1) + chunk + '\0'));
    SaveSystem back;
    test::ReadRecordBytes(chunk + '\0', back);
    EXPECT_EQ(back.*c.member, 0);
  }
}

TEST(SaveTables, SaveSlotIsLeftOutAt1) {
  const std::string defaults = test::WriteRecordBytes(SaveSystem{});
  SaveSystem system;
  EXPECT_EQ(system.save_slot, 1);
  system.save_slot = 0;
  // Chunk id 0x84 takes two bytes: 81 04.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(system)),
            test::Hex(defaults.substr(0, defaults.size() - 1) + test::FromHex("81 04 01 00 00")));
  SaveSystem back;
  // 9 is neither the default 1 nor the stored 0, so finding 0 afterwards proves that it was read
  // from the bytes.
  back.save_slot = 9;
  test::ReadRecordBytes(test::FromHex("81 04 01 00 00"), back);
  EXPECT_EQ(back.save_slot, 0);
}

TEST(SaveTables, SwitchAndVariableCountsAreWrittenAsStored) {
  const std::string defaults = test::WriteRecordBytes(SaveSystem{});
  // The default body without its terminator. Its chunks start at 0x47, so the chunks 0x20 and 0x21
  // expected below belong in front of it.
  const std::string nested = defaults.substr(0, defaults.size() - 1);

  SaveSystem system;
  system.switches = {true, false, true, true, false};
  // Five switches with a stored count of 0. As 0 is the default for the count, no chunk is written
  // for it, and the writer must not put 5 there.
  system.switches_size = 0;
  system.variables_size = 3;  // with no variables at all
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(system)),
            test::Hex(test::FromHex("20 05 01 00 01 01 00 21 01 03") + nested + '\0'));

  SaveSystem back;
  test::ReadRecordBytes(test::WriteRecordBytes(system), back);
  // Reading does not repair the counts from the lists either: 0 stays beside five switches, and 3
  // beside no variables.
  EXPECT_EQ(back.switches_size, 0);
  EXPECT_EQ(back.variables_size, 3);
  EXPECT_TRUE(back.variables.empty());
  EXPECT_TRUE(back == system);

  // And in XML, as stored too.
  std::string document = test::RecordXml(system);
  // The XML form lists switches_size even though it is at its default and the binary form leaves
  // it out.
  EXPECT_NE(document.find("\n <switches_size>0</switches_size>\n"), std::string::npos);
  EXPECT_NE(document.find("\n <variables_size>3</variables_size>\n"), std::string::npos);
}

TEST(SaveTables, VariablesAreSignedInXmlAndTheUnsignedFormReadsTheSame) {
  SaveSystem system;
  // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
  // Together with the highest int it covers both ends of the range.
  system.variables = {7, -17, 0, -2147483647 - 1, 2147483647};
  const std::string bytes = test::WriteRecordBytes(system);
  // The first 22 bytes are the id, the length 0x14 = 20 and five values of four bytes, low byte
  // first: -17 is 0xFFFFFFEF and becomes EF FF FF FF. The nested default chunks that follow are
  // not of interest here.
  EXPECT_EQ(test::Hex(bytes.substr(0, 22)), "22 14 07 00 00 00 EF FF FF FF 00 00 00 00 00 00 00 80 FF FF FF 7F");
  std::string document = test::RecordXml(system);
  EXPECT_NE(document.find("\n <variables>7 -17 0 -2147483648 2147483647</variables>\n"), std::string::npos)
      << document;
  SaveSystem back;
  EXPECT_TRUE(test::ReadRecordXml(document, back));
  EXPECT_EQ(back.variables, system.variables);

  // A document written when variables were shown unsigned packs to the
  // same bytes.
  std::string unsigned_form = document;
  // 17 is the length of the text being replaced. The new numbers are the same bit patterns read as
  // unsigned: 2^32 - 17 = 4294967279 and 2^31 = 2147483648.
  unsigned_form.replace(unsigned_form.find("-17 0 -2147483648"), 17, "4294967279 0 2147483648");
  SaveSystem old;
  EXPECT_TRUE(test::ReadRecordXml(unsigned_form, old));
  EXPECT_EQ(old.variables, system.variables);
  EXPECT_EQ(test::WriteRecordBytes(old), bytes);

  // Beyond both forms is no variable.
  std::string too_large = document;
  // The search includes the < so that it finds the last value of the list, but just the 10 digits
  // are replaced and the tag stays whole. 4294967296 is 2^32, one more than the largest unsigned
  // value.
  too_large.replace(too_large.find("2147483647<"), 10, "4294967296");
  SaveSystem refused;
  // Capturing has to start before the read, since the message goes to stderr while the document is
  // being parsed.
  testing::internal::CaptureStderr();
  test::ReadRecordXml(too_large, refused);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unreadable value"), std::string::npos);
}

TEST(SaveTables, EventCommandCountIsNotDerivedFromTheCommands) {
  SaveEventCommands frame;
  frame.id = 1;
  // The count contradicts the one command added below. The expected bytes start with chunk 0x02,
  // so the count is left out as a default, and the frame's id is missing too because a list writes
  // it, not the record.
  frame.commands_size = 0;
  EventCommand command;
  command.code = 10;
  frame.commands = {command};
  // code 0A, indent 00, text length 00, parameter count 00, then the
  // terminator 00 00 00 00; no chunk 0x01.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(frame)), "02 08 0A 00 00 00 00 00 00 00 00");
  SaveEventCommands back;
  // Reading changes just the fields that have a chunk and does not reset the others first, so a
  // reused record can keep old values. The fresh record below ends up with its default 0 instead.
  back.commands_size = 42;
  test::ReadRecordBytes(test::WriteRecordBytes(frame), back);
  EXPECT_EQ(back.commands_size, 42) << "no chunk 0x01: the member keeps what it held";
  SaveEventCommands fresh;
  test::ReadRecordBytes(test::WriteRecordBytes(frame), fresh);
  EXPECT_EQ(fresh.commands_size, 0);
  // Fatal on a mismatch, because the next line indexes the list and must not run when it is empty.
  ASSERT_EQ(fresh.commands.size(), 1u);
  EXPECT_EQ(fresh.commands[0].code, 10);
}

TEST(SaveTables, BothEventListsUseTheSameElementName) {
  SaveEventCommands frame;
  frame.id = 2;
  SaveEvents events;
  // The same frame goes into both lists, so the two documents can be searched for one string. Its
  // id 2 is padded to four digits, and the element sits one level below the list's own tag.
  events.events = {frame};
  SaveEventData data;
  data.commands = {frame};
  for (const std::string& document : {test::RecordXml(events), test::RecordXml(data)}) {
    EXPECT_NE(document.find("\n  <SaveEventCommands id=\"0002\">\n"), std::string::npos) << document;
  }
  SaveEvents events_back;
  test::ReadRecordXml(test::RecordXml(events), events_back);
  EXPECT_TRUE(events_back == events);
  SaveEventData data_back;
  test::ReadRecordXml(test::RecordXml(data), data_back);
  EXPECT_TRUE(data_back == data);
}

TEST(SaveTables, MapEventDefaultsDifferFromTheScreensFieldOfTheSameName) {
  // A default map event writes only its two nested records.
  const std::string nested = test::FromHex("29 01 00 6C 01 00");
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(SaveMapEvent{})), test::Hex(nested + '\0'));

  SaveMapEvent event;
  // 1 and 0.0 are the defaults of a map event, so setting them adds nothing to the nested chunks.
  // The values 0 and -1.0 further down are the ones that need chunks 0x17 and 0x54.
  event.anim_frame = 1;
  event.flash_current_level = 0.0;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(event)), test::Hex(nested + '\0'));
  event.anim_frame = 0;
  event.flash_current_level = -1.0;
  // -1.0 is 0xBFF0000000000000.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(event)),
            test::Hex(test::FromHex("17 01 00 29 01 00 54 08 00 00 00 00 00 00 F0 BF 6C 01 00 00")));
  SaveMapEvent back;
  test::ReadRecordBytes(test::WriteRecordBytes(event), back);
  EXPECT_TRUE(back == event);

  SaveScreen screen;
  EXPECT_EQ(screen.flash_current_level, -1.0);
  // For a screen the same 0.0 is not the default and must be written, as eight zero bytes in chunk
  // 0x18 and then the terminator.
  screen.flash_current_level = 0.0;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(screen)), "18 08 00 00 00 00 00 00 00 00 00");
}

TEST(SaveTables, ListIdsAreKeptAsTheyCome) {
  Save save;
  // Unsorted and with a duplicate, so any sorting or merging by id would show. The payload is the
  // count 3 followed by 05 00, 02 00 and 05 00, seven bytes in all.
  for (int id : {5, 2, 5}) {
    save.targets.emplace_back();
    save.targets.back().id = id;
  }
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(save)),
            test::Hex(InsertChunk(DefaultSaveBody(), test::FromHex("6E 07 03 05 00 02 00 05 00"))));

  Save from_binary;
  test::ReadRecordBytes(test::WriteRecordBytes(save), from_binary);
  ASSERT_EQ(from_binary.targets.size(), 3u);
  EXPECT_EQ(from_binary.targets[0].id, 5);
  EXPECT_EQ(from_binary.targets[1].id, 2);
  EXPECT_EQ(from_binary.targets[2].id, 5);

  std::string document = test::RecordXml(save);
  size_t first = document.find("<SaveTarget id=\"0005\">");
  size_t second = document.find("<SaveTarget id=\"0002\">");
  // Starts one character after the first match, as otherwise the same element with id 5 would be
  // found again.
  size_t third = document.find("<SaveTarget id=\"0005\">", first + 1);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  Save from_xml;
  test::ReadRecordXml(document, from_xml);
  EXPECT_TRUE(from_xml == save);
}

TEST(SaveTables, MusicAndSoundBodies) {
  // A default body is just its terminator, which is why a Music or Sound nested in SaveSystem has
  // length 01 and payload 00.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(Music{})), "00");
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(Sound{})), "00");
  Music music;
  music.volume = 80;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(music)), "03 01 50 00");
  Sound sound;
  sound.volume = 80;
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(sound)), "03 01 50 00");
}

TEST(SaveTables, SoundSkipsChunk2ThatMusicReads) {
  // Chunk 0x02 with the value 7, then chunk 0x03 with 0x50 = 80. Sound has to step over the first
  // one by its length to reach the volume, while Music takes it as fadein.
  const std::string bytes = test::FromHex("02 01 07 03 01 50 00");
  Sound sound;
  test::ReadRecordBytes(bytes, sound);
  // Comparing whole records shows that the skipped chunk left no trace in any other field.
  Sound expected;
  expected.volume = 80;
  EXPECT_TRUE(sound == expected);

  Music music;
  test::ReadRecordBytes(bytes, music);
  EXPECT_EQ(music.fadein, 7);
  EXPECT_EQ(music.volume, 80);

  // No fadein element in the XML form of a Sound either.
  EXPECT_EQ(test::RecordXml(Sound{}).find("fadein"), std::string::npos);
}

TEST(SaveTables, TitleWithoutHeroNameReadsEmpty) {
  SaveTitle title;
  // Holds hero_level (0x0C) and no hero_name chunk (0x0B), so the name keeps the empty default of
  // the fresh record.
  test::ReadRecordBytes(test::FromHex("0C 01 05 00"), title);
  EXPECT_EQ(title.hero_name, "");
  EXPECT_EQ(title.hero_level, 5);
  SaveTitle from_xml;
  // A handwritten document on one line, without the line breaks and indents of RecordXml. The
  // missing hero_name element has the same effect as the missing chunk above.
  test::ReadRecordXml("<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<SaveTitle><hero_level>5</hero_level></SaveTitle>",
                      from_xml);
  EXPECT_EQ(from_xml.hero_name, "");
  EXPECT_EQ(from_xml.hero_level, 5);
}
