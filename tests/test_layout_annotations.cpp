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

std::vector<int16_t> RowsOf(const tamarak::RowMarks& marks) {
  std::vector<int16_t> rows;
  marks.ForEach([&](size_t row) { rows.push_back(static_cast<int16_t>(row)); });
  return rows;
}

// The annotations of a layout in order are the lists Annotate gives, as
// sets of rows; any other layout is left to Annotate.
TEST(LayoutAnnotations, ALayoutInOrderIsAnnotatedInOnePassAsAnnotateDoes) {
  struct Case {
    const char* name;
    const char* bytes;
    bool in_order;
    bool bytes_or_kept;
  };
  const std::vector<Case> cases = {
      {"a field at its default", "01 01 05 10 01 01 00", true, false},
      {"two at their defaults", "02 01 00 10 01 01 00", true, false},
      {"switches without their size", "0B 01 01 10 01 02 00", true, false},
      {"switches with their size", "0A 01 01 0B 01 01 10 01 01 00", true, false},
      {"a flag stored as 2", "02 01 02 00", true, true},
      {"a chunk the table lacks", "01 01 05 63 02 AA BB 00", true, true},
      {"a kept chunk and a default", "10 01 01 63 02 AA BB 00", true, true},
      {"out of order", "10 01 02 01 01 05 00", false, false},
      {"everything at once", kStoredOtherwise, false, false},
  };
  const auto& type = StructInfo<KindsRecord>::Descriptor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KindsRecord record;
    test::ReadRecordBytes(FromHex(c.bytes), record);
    ASSERT_TRUE(record.layout);
    tamarak::OrderedAnnotations ordered;
    ASSERT_EQ(tamarak::record_core::AnnotateInOrder(type, &record, ordered), c.in_order);
    if (!c.in_order) continue;
    const LayoutAnnotations notes = tamarak::record_core::Annotate(type, &record);
    EXPECT_EQ(RowsOf(ordered.stored_defaults), notes.stored_defaults);
    EXPECT_EQ(RowsOf(ordered.without_size), notes.without_size);
    EXPECT_EQ(RowsOf(ordered.not_stored), notes.not_stored);
    EXPECT_EQ(ordered.bytes, c.bytes_or_kept);
    EXPECT_EQ(ordered.bytes, !notes.field_bytes.empty() || !notes.kept.empty());
  }
  // Fields always written that the file left out, named when nothing else is.
  FixedRecord fixed;
  test::ReadRecordBytes(FromHex("04 01 07 00"), fixed);
  tamarak::OrderedAnnotations ordered;
  ASSERT_TRUE(tamarak::record_core::AnnotateInOrder(StructInfo<FixedRecord>::Descriptor(), &fixed, ordered));
  EXPECT_EQ(RowsOf(ordered.not_stored), (std::vector<int16_t>{0, 1, 2}));
}

// A layout no file could hold is not taken as one in order: the writer's
// check of it then refuses it. Nor is the size chunk with stored bytes.
TEST(LayoutAnnotations, ALayoutNoFileCouldHoldIsNotInOrder) {
  struct Case {
    const char* name;
    std::function<void(tamarak::RecordLayout&)> make;
    bool a_file_could_hold;
  };
  const std::vector<Case> cases = {
      {"chunk id 0", [](tamarak::RecordLayout& layout) { layout.AddField(0, 0); }, false},
      {"a row the table lacks", [](tamarak::RecordLayout& layout) { layout.AddField(0x7000, 500); }, false},
      {"a row under another id", [](tamarak::RecordLayout& layout) { layout.AddField(0x02, 0); }, false},
      {"a row twice",
       [](tamarak::RecordLayout& layout) {
         layout.AddField(0x01, 0);
         layout.AddField(0x01, 0);
       },
       false},
      {"a size chunk with stored bytes", [](tamarak::RecordLayout& layout) { layout.AddBytes(0x0A, 9, "\x01"); },
       true},
  };
  const auto& type = StructInfo<KindsRecord>::Descriptor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KindsRecord record;
    auto layout = std::make_unique<tamarak::RecordLayout>();
    c.make(*layout);
    record.layout.reset(std::move(layout));
    tamarak::OrderedAnnotations ordered;
    EXPECT_FALSE(tamarak::record_core::AnnotateInOrder(type, &record, ordered));
    if (c.a_file_could_hold) {
      EXPECT_NO_THROW(tamarak::record_core::CheckLayout(type, *record.layout));
    } else {
      EXPECT_THROW(tamarak::record_core::CheckLayout(type, *record.layout), std::exception);
    }
  }
}

}  // namespace
