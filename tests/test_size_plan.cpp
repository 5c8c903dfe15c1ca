// Lengths written after their bodies must give exactly the bytes of sizing
// every chunk before it is written.
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using namespace tamarak;

// The save's root record, with or without the plan.
std::string Written(const Save& save, bool planning) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "932");
  out.SetLengthsAfterBodies(planning);
  StructInfo<Save>::WriteFields(save, out);
  return out.Bytes();
}

// A save with every kind of nesting: lists inside records inside lists,
// records that sit at the address of their first member, empty and default
// records, and text whose length changes in the code page.
Save DeepSave() {
  Save save;
  save.title.hero_name = "\xE3\x81\x82\xE3\x81\x84";  // two kana: 4 bytes in 932
  for (int e = 1; e <= 3; ++e) {
    SaveMapEvent event;
    event.id = e * 7;
    event.move_route.move_commands = {{34, "\xE3\x81\x86", 1, 0, 0}, {2, "", 0, 0, 0}};
    for (int f = 0; f < e; ++f) {
      SaveEventCommands frame;
      frame.id = f + 1;
      frame.commands = {{10110, f, "text", {1, 2}}, {12010, 0, "", {}}};
      event.event_data.commands.push_back(frame);
    }
    save.map_info.events.push_back(event);
  }
  save.map_info.events.push_back(SaveMapEvent{});
  SaveCommonEvent common;
  common.id = 2;
  common.event_data.commands.resize(2);
  common.event_data.commands[1].commands = {{11410, 0, "", {60}}};
  save.common_events = {common, SaveCommonEvent{}};
  save.events.events.resize(1);
  save.events.events[0].commands = {{10, 0, "", {}}};
  save.pictures.resize(2);
  save.pictures[1].name = "p";
  return save;
}

TEST(SizePlan, GivesTheSameBytesAsSizingEveryChunk) {
  Save save = DeepSave();
  EXPECT_EQ(test::Hex(Written(save, true)), test::Hex(Written(save, false)));
}

TEST(SizePlan, SurvivesTheSameStreamWritingTwice) {
  Save save = DeepSave();
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "932");
  StructInfo<Save>::WriteRecord(save, out);
  save.map_info.events[0].event_data.commands.clear();
  StructInfo<Save>::WriteRecord(save, out);
  std::string expected = test::WriteRecordBytes(DeepSave(), "932") + test::WriteRecordBytes(save, "932");
  EXPECT_EQ(test::Hex(out.Bytes()), test::Hex(expected));
}

}  // namespace

namespace {

TEST(SizePlan, RealSavesGiveTheSameBytes) {
  std::string folder = TAMARAK_CORPUS_DIR "/real";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real saves at " << folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    test::RecordingSink warnings;  // about chunks of later engine versions
    Options options;
    options.diagnostics = &warnings;
    Save save;
    ASSERT_TRUE(tamarak::LoadBinary(entry.path().string(), save, options));
    EXPECT_EQ(Written(save, true), Written(save, false));
  }
}

}  // namespace
