// The generic chunk codec: record bodies, record lists, skipped and empty
// chunks, the end of the file, the field-order check and record sizes.
#include <climits>
#include <functional>
#include <stdexcept>

#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
// The descriptors and members of the test-only record types live in this
// unit alone.
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tables/record_descriptors.h"
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tables/record_members.h"
}  // namespace tamarak

namespace {

using tamarak::EntryRecord;
using tamarak::HolderRecord;
using tamarak::KindsRecord;
using tamarak::LcfError;
using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::PairRecord;
using tamarak::ShuffledRecord;
using tamarak::StructInfo;
using test::FromHex;
using test::Hex;

PairRecord Pair(int32_t number, const std::string& text) {
  PairRecord pair;
  pair.number = number;
  pair.text = text;
  return pair;
}

EntryRecord Entry(int32_t id, int32_t number = 0, const std::string& text = "") {
  EntryRecord entry;
  entry.id = id;
  entry.number = number;
  entry.text = text;
  return entry;
}

// Reads one BER integer from `bytes` at `pos`; false when it runs off the end.
bool TakeBer(const std::string& bytes, size_t& pos, uint32_t& value) {
  value = 0;
  while (pos < bytes.size()) {
    uint8_t byte = static_cast<uint8_t>(bytes[pos++]);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// True when `bytes` is a sequence of chunks (id, length, body) whose
// lengths lead exactly onto one terminating 0 at the very end.
bool ChunksTileTheBody(const std::string& bytes) {
  size_t pos = 0;
  for (;;) {
    uint32_t id, length;
    if (!TakeBer(bytes, pos, id)) return false;
    if (id == 0) return pos == bytes.size();
    if (!TakeBer(bytes, pos, length) || length > bytes.size() - pos) return false;
    pos += length;
  }
}

TEST(RecordCodec, WorkedExamplesOfTheTwoFieldRecord) {
  struct Case {
    PairRecord record;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {Pair(5, "ab"), "01 01 05 02 02 61 62 00"},
      {Pair(0, ""), "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    std::string bytes = test::WriteRecordBytes(c.record);
    EXPECT_EQ(Hex(bytes), c.hex);
    EXPECT_EQ(test::RecordSizeOf(c.record), static_cast<int32_t>(FromHex(c.hex).size()));
    PairRecord back;
    test::ReadRecordBytes(bytes, back);
    EXPECT_EQ(back, c.record);
  }
}

TEST(RecordCodec, WorkedExampleOfAList) {
  std::vector<EntryRecord> list = {Entry(1), Entry(3)};
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  StructInfo<EntryRecord>::WriteRecordList(list, out);
  EXPECT_EQ(Hex(out.Bytes()), "02 01 00 03 00");
  EXPECT_EQ(StructInfo<EntryRecord>::RecordListSize(list, out), 5);

  std::vector<EntryRecord> back;
  LcfInputStream in(LcfInputStream::FromMemory{}, out.Bytes(), "");
  StructInfo<EntryRecord>::ReadRecordList(back, in);
  EXPECT_EQ(back, list);
  EXPECT_EQ(in.Tell(), 5);
}

TEST(RecordCodec, UndeclaredChunkIsSkippedAndReadingStopsAtTheTerminator) {
  // Chunk 99 (0x63) is no field of PairRecord; the byte after the
  // terminator belongs to whatever follows the record.
  LcfInputStream in(LcfInputStream::FromMemory{}, FromHex("01 01 05 63 02 AA BB 00 7F"), "");
  PairRecord record = Pair(0, "keep");
  StructInfo<PairRecord>::ReadRecord(record, in);
  EXPECT_EQ(record.number, 5);
  EXPECT_EQ(record.text, "keep");
  EXPECT_EQ(in.Tell(), 8);
}

TEST(RecordCodec, DeclaredChunkOfLengthZeroChangesNothing) {
  for (const std::string hex : {"02 00 00", "01 00 00", "01 00 02 00 00"}) {
    SCOPED_TRACE(hex);
    PairRecord record = Pair(9, "keep");
    test::ReadRecordBytes(FromHex(hex), record);
    EXPECT_EQ(record, Pair(9, "keep"));
  }
}

TEST(RecordCodec, ChunkIdsOf128AndMoreTakeTwoBytes) {
  KindsRecord record;
  record.high = 5;  // field 0x83 = 131
  std::string bytes = test::WriteRecordBytes(record);
  EXPECT_EQ(Hex(bytes), "81 03 01 05 00");
  EXPECT_EQ(test::RecordSizeOf(record), 5);
  KindsRecord back;
  test::ReadRecordBytes(bytes, back);
  EXPECT_EQ(back.high, 5);
}

TEST(RecordCodec, ListWithCountZeroReadsNoElements) {
  // entries: count 0; then after = 7. Were an element id read, `after`
  // would be lost.
  HolderRecord record;
  test::ReadRecordBytes(FromHex("02 01 00 03 01 07 00"), record);
  EXPECT_TRUE(record.entries.empty());
  EXPECT_EQ(record.after, 7);
}

TEST(RecordCodec, ListElementIdsAreKeptAsStored) {
  HolderRecord record;
  record.entries = {Entry(7, 1), Entry(7, 2), Entry(2, 3)};
  std::string bytes = test::WriteRecordBytes(record);
  // pair (always written), then the list: count 3, then id and body each.
  EXPECT_EQ(Hex(bytes), "01 01 00 02 10 03 07 01 01 01 00 07 01 01 02 00 02 01 01 03 00 00");
  HolderRecord back;
  test::ReadRecordBytes(bytes, back);
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[0].id, 7);
  EXPECT_EQ(back.entries[1].id, 7);
  EXPECT_EQ(back.entries[2].id, 2);
  EXPECT_EQ(back, record);
}

TEST(RecordCodec, BytesAfterANestedTerminatorBelongToTheEnclosingRecord) {
  // Chunk 1 claims 3 bytes, but the nested PairRecord ends after its first
  // byte (00); the remaining 03 01 07 are read as chunk 3 of the holder.
  HolderRecord record;
  test::ReadRecordBytes(FromHex("01 03 00 03 01 07 00"), record);
  EXPECT_EQ(record.pair, PairRecord{});
  EXPECT_EQ(record.after, 7);
}

TEST(RecordCodec, EndOfFileAfterACompleteChunkEndsTheRecord) {
  PairRecord record = Pair(0, "keep");
  EXPECT_NO_THROW(test::ReadRecordBytes(FromHex("01 01 05"), record));
  EXPECT_EQ(record, Pair(5, "keep"));

  PairRecord empty;
  EXPECT_NO_THROW(test::ReadRecordBytes("", empty));
  EXPECT_EQ(empty, PairRecord{});
}

TEST(RecordCodec, EndOfFileInsideAChunkIsAnError) {
  for (const std::string hex : {
           "02 05 61 62",  // body cut short
           "81",           // chunk id cut inside its BER bytes
           "01 81",        // length cut inside its BER bytes
       }) {
    SCOPED_TRACE(hex);
    PairRecord record;
    EXPECT_THROW(test::ReadRecordBytes(FromHex(hex), record), LcfError);
  }
}

// A table out of chunk id order is a fault of the table: its index, which
// reading and the layouts need, refuses it, naming the first row out of
// order, instead of writing a diagnostic for each record.
TEST(RecordCodec, FieldOrderMismatchIsRefusedWhenTheIndexIsBuilt) {
  const char* const expected = "field order mismatch: 5 after 7 in struct ShuffledRecord";
  try {
    StructInfo<ShuffledRecord>::Index();
    ADD_FAILURE() << "the index of a table out of order was built";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), expected);
  }
  ShuffledRecord back;
  EXPECT_THROW(test::ReadRecordBytes(FromHex("01 01 01 00"), back), std::logic_error) << "reading needs the index";
}

TEST(RecordCodec, OrderedTablesWriteNoDiagnostic) {
  HolderRecord holder;
  holder.entries = {Entry(1, 2, "x")};
  testing::internal::CaptureStderr();
  test::WriteRecordBytes(Pair(5, "ab"));
  test::WriteRecordBytes(holder);
  test::WriteRecordBytes(tamarak::Save{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RecordCodec, RecordSizeEqualsTheBytesWritten) {
  const std::vector<int32_t> numbers = {0,       1,       127,       128,     16383,    16384,  2097151,
                                        2097152, 1 << 28, INT32_MAX, -1,      INT32_MIN, -128,  300};
  std::vector<std::string> texts = {"", "a", std::string(127, 'x'), std::string(128, 'y'),
                                    std::string(20000, 'z')};
  const std::vector<size_t> counts = {0, 1, 2, 127, 128, 9000};

  std::vector<std::function<void(KindsRecord&, size_t)>> kinds_variants = {
      [&](KindsRecord& r, size_t i) { r.number = numbers[i % numbers.size()]; },
      [&](KindsRecord& r, size_t i) { r.level = numbers[i % numbers.size()]; },
      [&](KindsRecord& r, size_t i) { r.high = numbers[i % numbers.size()]; },
      [&](KindsRecord& r, size_t i) { r.text = texts[i % texts.size()]; },
      [&](KindsRecord& r, size_t i) { r.switches.assign(counts[i % counts.size()], true); },
      [&](KindsRecord& r, size_t i) { r.layer.assign(counts[i % counts.size()], -3); },
      [&](KindsRecord& r, size_t i) { r.words.assign(counts[i % counts.size()], 0xFFFFFFFFu); },
      [&](KindsRecord& r, size_t i) { r.real = 0.1 * static_cast<double>(i); },
      [&](KindsRecord& r, size_t i) { r.flag = i % 2 == 1; },
  };
  for (const std::string encoding : {"", "932", "65001"}) {
    // Kana only where the code page holds them, so the text reads back.
    if (encoding == "932") texts.push_back("\xE3\x82\xA2\xE3\x82\xA4");
    for (size_t i = 0; i < 24; ++i) {
      SCOPED_TRACE("encoding " + encoding + ", variant " + std::to_string(i));
      KindsRecord kinds;
      for (size_t v = 0; v < kinds_variants.size(); ++v)
        if ((i + v) % 3 != 0) kinds_variants[v](kinds, i + v);
      std::string bytes = test::WriteRecordBytes(kinds, encoding);
      EXPECT_EQ(test::RecordSizeOf(kinds, encoding), static_cast<int32_t>(bytes.size()));
      EXPECT_TRUE(ChunksTileTheBody(bytes));
      KindsRecord back;
      test::ReadRecordBytes(bytes, back, encoding);
      EXPECT_EQ(back, kinds);

      HolderRecord holder;
      holder.pair = Pair(numbers[i % numbers.size()], texts[(i + 1) % texts.size()]);
      for (size_t e = 0; e < i; ++e)
        holder.entries.push_back(Entry(numbers[(e + i) % numbers.size()], static_cast<int32_t>(e),
                                       texts[e % texts.size()].substr(0, 300)));
      holder.after = numbers[(i + 3) % numbers.size()];
      bytes = test::WriteRecordBytes(holder, encoding);
      EXPECT_EQ(test::RecordSizeOf(holder, encoding), static_cast<int32_t>(bytes.size()));
      EXPECT_TRUE(ChunksTileTheBody(bytes));
      HolderRecord holder_back;
      test::ReadRecordBytes(bytes, holder_back, encoding);
      EXPECT_EQ(holder_back, holder);
    }
  }
}

TEST(RecordCodec, NestedChunkLengthsAreTheNestedSizes) {
  // The pair chunk's length must be the nested record's own size, so that
  // the chunk after it is found where it starts.
  HolderRecord holder;
  holder.pair = Pair(300, std::string(200, 'q'));
  holder.after = 4;
  std::string bytes = test::WriteRecordBytes(holder);
  int32_t pair_size = test::RecordSizeOf(holder.pair);
  EXPECT_EQ(pair_size, (1 + 1 + 2) + (1 + 2 + 200) + 1);
  // 01, BER(208) = 81 50, the pair's body, then chunk 3, terminator.
  EXPECT_EQ(Hex(bytes.substr(0, 3)), "01 81 50");
  EXPECT_EQ(bytes.substr(3, pair_size), test::WriteRecordBytes(holder.pair));
  EXPECT_EQ(Hex(bytes.substr(3 + pair_size)), "03 01 04 00");
}

}  // namespace
