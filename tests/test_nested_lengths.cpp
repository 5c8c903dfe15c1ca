// The length of a nested record or list is written after its body: the
// bytes are those of sizing it first, whatever the length takes, in memory
// and in a file whose buffer the body outgrows, and the size limit counts
// the bytes the length adds.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::EntryRecord;
using tamarak::HolderRecord;
using tamarak::LcfError;
using tamarak::LcfOutputStream;
using tamarak::StructInfo;

std::string Written(const HolderRecord& holder, bool lengths_after) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  out.SetLengthsAfterBodies(lengths_after);
  StructInfo<HolderRecord>::WriteRecord(holder, out);
  return out.Bytes();
}

// A holder whose list takes about `bytes`, in entries of 100-byte texts,
// with a nested record before it and a number behind it.
HolderRecord HolderOf(size_t bytes) {
  HolderRecord holder;
  holder.pair.number = 3;
  holder.pair.text = std::string(bytes % 200, 'p');
  for (size_t taken = 0; taken + 100 <= bytes; taken += 105) {
    EntryRecord entry;
    entry.id = static_cast<int32_t>(holder.entries.size() + 1);
    entry.text = std::string(100, 'a' + static_cast<char>(entry.id % 26));
    holder.entries.push_back(entry);
  }
  holder.after = 7;
  return holder;
}

TEST(NestedLengths, AreTheBytesOfSizingFirstWhateverTheyTake) {
  // Lists of nothing, and of lengths that take one, two, three and four
  // bytes.
  for (size_t bytes : {size_t(0), size_t(100), size_t(127), size_t(128), size_t(300), size_t(16383),
                       size_t(16384), size_t(70000), size_t(2100000)}) {
    SCOPED_TRACE(bytes);
    const HolderRecord holder = HolderOf(bytes);
    const std::string written = Written(holder, true);
    EXPECT_EQ(written, Written(holder, false));
    EXPECT_EQ(static_cast<int32_t>(written.size()), test::RecordSizeOf(holder));
    HolderRecord back;
    test::ReadRecordBytes(written, back);
    EXPECT_EQ(back, holder);
  }
}

// A file's stream writes out its buffer when full, but not while a length
// before its bytes is still to come (a file stream sizes first unless
// asked otherwise).
TEST(NestedLengths, AFileGetsTheBytesOfMemoryWhenTheBodyOutgrowsItsBuffer) {
  const HolderRecord holder = HolderOf(300000);
  test::ScratchDir scratch;
  const std::string path = scratch.File("holder.bin");
  {
    LcfOutputStream out(path, "");
    ASSERT_TRUE(out.IsOk());
    out.SetLengthsAfterBodies(true);
    StructInfo<HolderRecord>::WriteRecord(holder, out);
    StructInfo<HolderRecord>::WriteRecord(holder, out);
    out.Close();
  }
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string once = Written(holder, false);
  EXPECT_TRUE(file == once + once) << "the file holds " << file.size() << " bytes, not " << 2 * once.size();
}

// A file is written as it goes: with its lengths sized first, a record far
// larger than the stream's buffer is on disk, most of it, before it ends,
// rather than held until its length is known.
TEST(NestedLengths, AFileStreamWritesALargeRecordAsItGoes) {
  const HolderRecord holder = HolderOf(300000);
  test::ScratchDir scratch;
  const std::string path = scratch.File("holder.bin");
  LcfOutputStream out(path, "");
  ASSERT_TRUE(out.IsOk());
  StructInfo<HolderRecord>::WriteRecord(holder, out);
  std::error_code error;
  const uintmax_t on_disk = std::filesystem::file_size(path, error);
  ASSERT_FALSE(error);
  const size_t whole = Written(holder, false).size();
  EXPECT_GT(on_disk, whole / 2) << "of " << whole << " bytes";
  out.Close();
  EXPECT_EQ(std::filesystem::file_size(path), whole);
}

TEST(NestedLengths, TheSizeLimitCountsTheBytesALengthAdds) {
  const HolderRecord holder = HolderOf(300);
  const size_t size = Written(holder, false).size();
  for (bool lengths_after : {true, false}) {
    SCOPED_TRACE(lengths_after);
    LcfOutputStream fits(LcfOutputStream::ToMemory{}, "");
    fits.SetLengthsAfterBodies(lengths_after);
    fits.SetSizeLimit(size);
    StructInfo<HolderRecord>::WriteRecord(holder, fits);
    EXPECT_EQ(fits.Bytes().size(), size);
    // One byte less: written with lengths after their bodies, the bytes
    // that lengths take beyond their first come last.
    LcfOutputStream short_of_one(LcfOutputStream::ToMemory{}, "");
    short_of_one.SetLengthsAfterBodies(lengths_after);
    short_of_one.SetSizeLimit(size - 1);
    EXPECT_THROW(StructInfo<HolderRecord>::WriteRecord(holder, short_of_one), LcfError);
  }
}

}  // namespace
