// The annotations of a stored layout, in the terms every document form
// renders: what a small record's file stored otherwise, and the layout the
// annotations give back, without any document in between.
#include "records/layout_annotations.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::FixedRecord;
using tamarak::KindsRecord;
using tamarak::LayoutAnnotations;
using tamarak::StoredChunk;
using tamarak::StructInfo;
using test::FromHex;
using test::Hex;

// Rows of KindsRecord (tests/fixtures/test_records.def).
constexpr int16_t kFlag = 1, kSwitches = 10, kLevel = 13, kHigh = 14;

// text, level at its default, a chunk the table lacks, a bool stored as
// 2, switches without their size chunk, number: out of order.
const char* const kStoredOtherwise = "05 01 61 10 01 01 63 02 AA BB 02 01 02 0B 01 01 01 01 05 00";

std::string OrderText(const LayoutAnnotations& notes) {
  std::string text;
  for (const auto& chunk : notes.order) text += std::to_string(chunk.row) + "/" + std::to_string(chunk.id) + " ";
  return text;
}

TEST(LayoutAnnotations, SayWhatTheFileStoredOtherwise) {
  KindsRecord record;
  test::ReadRecordBytes(FromHex(kStoredOtherwise), record);
  ASSERT_TRUE(record.layout);
  const LayoutAnnotations notes = tamarak::record_core::Annotate(StructInfo<KindsRecord>::Descriptor(), &record);
  EXPECT_TRUE(notes.reordered);
  EXPECT_EQ(OrderText(notes), "4/5 13/16 -1/99 1/2 10/11 0/1 ");
  EXPECT_EQ(notes.stored_defaults, std::vector<int16_t>{kLevel});
  EXPECT_EQ(notes.without_size, std::vector<int16_t>{kSwitches});
  // Something else already says the record has a layout.
  EXPECT_TRUE(notes.not_stored.empty());
  ASSERT_EQ(notes.field_bytes.size(), 1u);
  EXPECT_EQ(notes.field_bytes[0].row, kFlag);
  EXPECT_EQ(Hex(notes.field_bytes[0].bytes), "02");
  ASSERT_EQ(notes.kept.size(), 1u);
  EXPECT_EQ(notes.kept[0].id, 0x63);
  EXPECT_EQ(Hex(notes.kept[0].bytes), "AA BB");
  // Among the fields by chunk id: before the first field with a higher one.
  EXPECT_EQ(notes.kept[0].before_row, static_cast<size_t>(kHigh));
}

TEST(LayoutAnnotations, FieldsAlwaysWrittenThatTheFileLeftOutAreNamedWhenNothingElseIs) {
  FixedRecord record;
  test::ReadRecordBytes(FromHex("04 01 07 00"), record);
  ASSERT_TRUE(record.layout);
  const LayoutAnnotations notes = tamarak::record_core::Annotate(StructInfo<FixedRecord>::Descriptor(), &record);
  EXPECT_FALSE(notes.reordered);
  EXPECT_EQ(notes.not_stored, (std::vector<int16_t>{0, 1, 2}));
  EXPECT_TRUE(notes.stored_defaults.empty() && notes.without_size.empty() && notes.field_bytes.empty() &&
              notes.kept.empty());
}

TEST(LayoutAnnotations, GiveBackALayoutThatWritesTheFileAgain) {
  const auto& type = StructInfo<KindsRecord>::Descriptor();
  KindsRecord record;
  test::ReadRecordBytes(FromHex(kStoredOtherwise), record);
  const LayoutAnnotations notes = tamarak::record_core::Annotate(type, &record);
  KindsRecord copy = record;
  copy.layout.reset();
  tamarak::AnnotationProblem problem;
  copy.layout.reset(tamarak::record_core::LayoutFromAnnotations(type, &copy, notes, problem));
  EXPECT_EQ(problem.kind, tamarak::AnnotationProblem::kNone);
  ASSERT_TRUE(copy.layout);
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)), Hex(FromHex(kStoredOtherwise)));

  // An order that leaves out a kept chunk it has cannot be followed.
  LayoutAnnotations unordered = notes;
  unordered.order.erase(unordered.order.begin() + 2);
  EXPECT_EQ(tamarak::record_core::LayoutFromAnnotations(type, &copy, unordered, problem), nullptr);
  EXPECT_EQ(problem.kind, tamarak::AnnotationProblem::kKeptChunkNotOrdered);
  EXPECT_EQ(problem.id, 0x63);

  // Without an order, the stored chunks go by id, kept ones first among
  // equal ids; the stored default, the bytes and the missing size stay.
  LayoutAnnotations ascending = notes;
  ascending.reordered = false;
  ascending.order.clear();
  copy.layout.reset(tamarak::record_core::LayoutFromAnnotations(type, &copy, ascending, problem));
  ASSERT_TRUE(copy.layout);
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)),
            Hex(FromHex("01 01 05 02 01 02 05 01 61 0B 01 01 10 01 01 63 02 AA BB 00")));
}

}  // namespace
