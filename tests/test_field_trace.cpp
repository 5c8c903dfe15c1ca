// The save's field trace reaches the caller through Options::trace_field,
// and a table whose chunk ids do not ascend is refused when its index is
// built, before any record is written out of order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tables/table_records.h"
#include "tamarak/files.h"
#include "test_support.h"

namespace {

using tamarak::Options;
using tamarak::Save;

struct Heard {
  std::string field;
  bool left_out;
  bool operator==(const Heard& other) const { return field == other.field && left_out == other.left_out; }
};

std::vector<Heard> TraceOf(const Save& save) {
  std::vector<Heard> heard;
  Options options;
  options.trace_field = [&heard](const char* field, bool left_out) { heard.push_back({field, left_out}); };
  std::string bytes;
  tamarak::Result written = tamarak::WriteBinary(save, bytes, options);
  EXPECT_TRUE(written) << written.message;
  return heard;
}

TEST(FieldTrace, HearsEachTopLevelFieldAndWhetherItIsLeftOut) {
  Save save;
  save.actors.emplace_back();
  std::vector<Heard> heard = TraceOf(save);
  const std::vector<Heard> expected = {
      {"title", false},          {"system", false},        {"screen", false},        {"pictures", true},
      {"party_location", false}, {"boat_location", false}, {"ship_location", false}, {"airship_location", false},
      {"actors", false},         {"inventory", false},     {"targets", true},        {"map_info", false},
      {"unknown_70", true},      {"events", false},        {"common_events", true}};
  EXPECT_EQ(heard, expected);
}

TEST(FieldTrace, NamesAChunkKeptAsReadByItsId) {
  // The header, then an unknown chunk 0x7E of one byte: the save keeps it
  // and writes it back in its place.
  std::string file = test::FromHex("0B 4C 63 66 53 61 76 65 44 61 74 61 7E 01 05");
  Save save;
  tamarak::Result read = tamarak::ReadBinary(file, save);
  ASSERT_TRUE(read) << read.message;
  std::vector<Heard> heard = TraceOf(save);
  ASSERT_FALSE(heard.empty());
  bool named = false;
  for (const Heard& one : heard) named = named || one.field == "chunk 0x7E";
  EXPECT_TRUE(named);
  EXPECT_EQ(heard.front(), (Heard{"title", true})) << "the file left the title out";
}

TEST(FieldTrace, NoCallbackNoTrace) {
  // Without a callback the write succeeds and hears nothing: the library
  // has no trace of its own to give.
  Options options;
  std::string with, without;
  ASSERT_TRUE(tamarak::WriteBinary(Save{}, without, options));
  options.trace_field = [](const char*, bool) {};
  ASSERT_TRUE(tamarak::WriteBinary(Save{}, with, options));
  EXPECT_EQ(with, without) << "the trace changes no byte";
}

// Every table's index builds: each table's chunk ids ascend.
template <class T>
bool IndexBuilds() {
  try {
    tamarak::StructInfo<T>::Index();
    return true;
  } catch (const std::logic_error& error) {
    ADD_FAILURE() << error.what();
    return false;
  }
}

TEST(TableOrder, EveryTableIndexBuilds) {
  size_t built = 0, types = 0;
#define TAMARAK_RECORD(T) ++types, built += IndexBuilds<tamarak::T>();
#include "tamarak/tables/shared.def"
#define TAMARAK_RECORD(T) ++types, built += IndexBuilds<tamarak::T>();
#include "tamarak/tables/save.def"
#define TAMARAK_RECORD(T) ++types, built += IndexBuilds<tamarak::T>();
#include "tamarak/tables/database.def"
#define TAMARAK_RECORD(T) ++types, built += IndexBuilds<tamarak::T>();
#include "tamarak/tables/map.def"
  EXPECT_EQ(built, types);
  EXPECT_GT(types, 50u);
}

TEST(TableOrder, RowsOutOfOrderAreRefused) {
  using tamarak::FieldRow;
  using tamarak::Learning;
  static constexpr FieldRow skill{2, "skill_id", &tamarak::OpsOf<int32_t>::ops,
                                  &tamarak::MemberOf<Learning, int32_t, &Learning::skill_id>, false};
  static constexpr FieldRow level{1, "level", &tamarak::OpsOf<int32_t>::ops,
                                  &tamarak::MemberOf<Learning, int32_t, &Learning::level>, false};
  static const FieldRow* const rows[] = {&skill, &level, nullptr};
  tamarak::RecordDescriptor shuffled = tamarak::StructInfo<Learning>::Descriptor();
  shuffled.fields = rows;
  try {
    tamarak::record_core::BuildIndex(shuffled);
    ADD_FAILURE() << "a table out of order was taken";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "field order mismatch: 1 after 2 in struct Learning");
  }
}

}  // namespace
