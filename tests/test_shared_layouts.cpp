// Records stored alike share one layout: each is still written as it was
// stored, and a change to one record's layout, or to a copy's, reaches no
// other record.
#include <string>

#include "tables/table_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::EntryRecord;
using tamarak::HolderRecord;
using tamarak::StoredChunk;
using test::FromHex;
using test::Hex;

// Three entries, each with a chunk its table does not declare: the first
// two keep the same bytes (AA) around different numbers, the third others
// (BB).
const char kEntries[] =
    "02 16 03"
    " 01 09 01 AA 01 01 05 00"
    " 02 09 01 AA 01 01 06 00"
    " 03 09 01 BB 00"
    " 00";

HolderRecord ReadEntries() {
  HolderRecord holder;
  test::ReadRecordBytes(FromHex(kEntries), holder);
  return holder;
}

TEST(SharedLayouts, RecordsStoredAlikeShareOneLayoutAndAreWrittenAsStored) {
  const HolderRecord holder = ReadEntries();
  ASSERT_EQ(holder.entries.size(), 3u);
  EXPECT_TRUE(holder.entries[0].layout.SharesWith(holder.entries[1].layout));
  EXPECT_FALSE(holder.entries[1].layout.SharesWith(holder.entries[2].layout));
  EXPECT_EQ(holder.entries[1].number, 6);
  EXPECT_EQ(Hex(test::WriteRecordBytes(holder)), Hex(FromHex(kEntries)));
}

TEST(SharedLayouts, AChangeToOneRecordsLayoutLeavesTheOthersAsStored) {
  HolderRecord holder = ReadEntries();
  holder.entries[1].layout->AddBytes(0x0A, StoredChunk::kKept, "\xCC");
  EXPECT_FALSE(holder.entries[0].layout.SharesWith(holder.entries[1].layout));
  EXPECT_EQ(Hex(test::WriteRecordBytes(holder.entries[0])), "09 01 AA 01 01 05 00");
  EXPECT_EQ(Hex(test::WriteRecordBytes(holder.entries[1])), "09 01 AA 01 01 06 0A 01 CC 00");
}

TEST(SharedLayouts, ACopyIsWrittenLikeItsOriginalUntilEitherChanges) {
  const HolderRecord holder = ReadEntries();
  EntryRecord copy = holder.entries[2];
  EXPECT_TRUE(copy.layout.SharesWith(holder.entries[2].layout));
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)), "09 01 BB 00");
  copy.layout->chunks.clear();
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)), "00");
  EXPECT_EQ(Hex(test::WriteRecordBytes(holder.entries[2])), "09 01 BB 00");
  // Forgetting a shared layout forgets it for that record alone.
  EntryRecord other = holder.entries[0];
  other.layout.reset();
  EXPECT_FALSE(other.layout);
  EXPECT_TRUE(holder.entries[0].layout.SharesWith(holder.entries[1].layout));
}

// A pointer kept from a record's layout changes that record alone, even
// after the record is copied: the copy takes a layout of its own.
TEST(SharedLayouts, APointerKeptFromALayoutChangesItsRecordAloneAfterACopy) {
  HolderRecord holder = ReadEntries();
  tamarak::RecordLayout* kept = holder.entries[2].layout.operator->();
  EntryRecord copy = holder.entries[2];
  EntryRecord assigned;
  assigned = holder.entries[2];
  kept->AddBytes(0x0A, StoredChunk::kKept, "\xCC");
  EXPECT_EQ(Hex(test::WriteRecordBytes(holder.entries[2])), "09 01 BB 0A 01 CC 00");
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)), "09 01 BB 00");
  EXPECT_EQ(Hex(test::WriteRecordBytes(assigned)), "09 01 BB 00");
  // So does a layout made in place to be filled.
  EntryRecord made;
  tamarak::RecordLayout& filled = made.layout.emplace();
  EntryRecord made_copy = made;
  filled.AddBytes(0x0B, StoredChunk::kKept, "\xDD");
  EXPECT_EQ(made.layout->chunks.size(), 1u);
  EXPECT_TRUE(made_copy.layout->chunks.empty());
}

}  // namespace
