// The notes a read takes of its records' layouts belong to that read: two
// reads at once, on two threads, each give their records their own
// layouts, and a read that fails leaves its stream carrying nothing.
#include <atomic>
#include <thread>

#include "tables/table_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::HolderRecord;
using tamarak::KindsRecord;
using test::FromHex;
using test::Hex;

// The chunks of a record's layout, nested records' included, as text that
// two reads can be compared by.
std::string Describe(const tamarak::StoredLayout& layout) {
  if (!layout) return "-";
  std::string text;
  for (const tamarak::StoredChunk& chunk : layout->chunks)
    text += std::to_string(chunk.id) + ":" + std::to_string(chunk.field) + (chunk.has_bytes ? "+" : "") + " ";
  return text + "[" + Hex(layout->bytes) + "]";
}
std::string Describe(const KindsRecord& record) { return Describe(record.layout); }
std::string Describe(const HolderRecord& record) {
  std::string text = Describe(record.layout) + " pair " + Describe(record.pair.layout);
  for (const auto& entry : record.entries) text += " entry " + Describe(entry.layout);
  return text;
}

template <class S>
std::string ReadAndDescribe(const std::string& bytes) {
  S record;
  test::ReadRecordBytes(bytes, record);
  return Describe(record);
}

// Reads `hex` over and over while another thread does the same with other
// bytes; every read must give what a read alone gives.
template <class S>
struct Reader {
  std::string bytes;
  std::string alone;
  int differing = 0;

  explicit Reader(const std::string& hex) : bytes(FromHex(hex)), alone(ReadAndDescribe<S>(bytes)) {}
  void Run(const std::atomic<bool>& go) {
    while (!go.load()) std::this_thread::yield();
    for (int round = 0; round < 2000; ++round)
      if (ReadAndDescribe<S>(bytes) != alone) ++differing;
  }
};

TEST(ReadContext, ReadsOnTwoThreadsAtOnceEachGiveTheirOwnLayouts) {
  // Out of order, a kept chunk and stored bytes on one side; nested records
  // with layouts of their own, one list element canonical, on the other.
  Reader<KindsRecord> kinds("05 01 61 63 02 AA BB 01 01 05 02 01 02 00");
  Reader<HolderRecord> holder(
      "01 07 02 01 62 01 01 03 00 02 09 02 01 00 02 01 02 01 01 00 03 01 01 00");
  ASSERT_NE(kinds.alone, "-");
  ASSERT_NE(holder.alone.find("pair 2:1"), std::string::npos) << holder.alone;
  std::atomic<bool> go{false};
  std::thread first([&] { kinds.Run(go); });
  std::thread second([&] { holder.Run(go); });
  go = true;
  first.join();
  second.join();
  EXPECT_EQ(kinds.differing, 0);
  EXPECT_EQ(holder.differing, 0);
}

TEST(ReadContext, AFailedReadLeavesItsStreamWithoutState) {
  // A nested record whose inner chunk runs past the end of the file.
  tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, FromHex("01 03 02 09 61"), "");
  HolderRecord record;
  EXPECT_THROW(tamarak::StructInfo<HolderRecord>::ReadRecord(record, in), tamarak::LcfError);
  EXPECT_EQ(in.ReaderState(), nullptr);
  // The next read on the same thread starts clean: its layout holds only
  // its own chunks.
  EXPECT_EQ(ReadAndDescribe<KindsRecord>(FromHex("05 01 61 01 01 05 00")), "5:4 1:0 []");
}

}  // namespace
