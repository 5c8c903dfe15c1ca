// Damaged record bodies: lengths and counts that the data cannot hold are
// rejected before anything is allocated for them, and reading stops.
#include <functional>

#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
// Names the table that the header below reads, so it must be defined before the include, which
// sits inside the namespace so that what it declares lands in tamarak.
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::HolderRecord;
using tamarak::KindsRecord;
using tamarak::LcfError;
using tamarak::LcfInputStream;
using tamarak::ScriptRecord;
using tamarak::StructInfo;
using test::FromHex;

// 2^31 and 2^32 - 1 as 5-byte BER integers: negative as int32.
const std::string kBer2Pow31 = "88 80 80 80 00";
// The first byte gives 0x0F << 28 and the other four give seven set bits each: 0xFFFFFFFF, which
// is -1 as int32.
const std::string kBerMinus1 = "8F FF FF FF 7F";

// Gives readers of different record types one signature, so that a single case table can hold
// them. The record is dropped; only whether the read throws matters.
template <class S>
void ReadAs(const std::string& bytes) {
  S record;
  LcfInputStream in(LcfInputStream::FromMemory{}, bytes, "");
  StructInfo<S>::ReadRecord(record, in);
}

TEST(DamagedRecord, MalformedInputIsRejected) {
  struct Case {
    const char* name;
    std::string hex;
    std::function<void(const std::string&)> read;
  };
  // Each input is kept well formed up to the fault it names. In the nested case the outer length 7
  // covers the id 05, five length bytes and a terminator, so only the inner length is wrong. In
  // "02 02 83 00 00" the count is 3 * 128 = 384 with one byte left.
  const std::vector<Case> cases = {
      {"negative chunk length (2^31)", "01 " + kBer2Pow31 + " 00", ReadAs<HolderRecord>},
      {"negative chunk length (-1) of an undeclared chunk", "63 " + kBerMinus1 + " 00", ReadAs<HolderRecord>},
      {"negative chunk length inside a nested record", "01 07 05 " + kBer2Pow31 + " 00 00", ReadAs<HolderRecord>},
      {"negative list count", "02 05 " + kBer2Pow31 + " 00", ReadAs<HolderRecord>},
      {"list count larger than the file", "02 02 83 00 00", ReadAs<HolderRecord>},
      {"list count 2^31 - 1", "02 05 87 FF FF FF 7F 00", ReadAs<HolderRecord>},
      {"list count larger than the file in a save", "6E 03 82 00 00 00", ReadAs<tamarak::Save>},
      {"read past the end inside a nested record", "01 01 02 05 61", ReadAs<HolderRecord>},
      {"read past the end inside an event command", "02 05 81 16 00 05 41", ReadAs<ScriptRecord>},
      {"chunk length past the end for an undeclared chunk", "63 10 01 02", ReadAs<HolderRecord>},
      {"chunk length past the end for a string", "05 7F 61 62 63", ReadAs<KindsRecord>},
      {"chunk length past the end for an array", "0B 81 00 01 01", ReadAs<KindsRecord>},
      {"huge chunk length for an array", "06 87 FF FF FF 7F 01 00", ReadAs<KindsRecord>},
      {"chunk length past the end in the root record", "64 20 00", ReadAs<tamarak::Save>},
      {"the file ends right after a chunk id", "03 01 05 01", ReadAs<HolderRecord>},
      {"the file ends after a chunk id and zero groups of its length", "03 01 05 03 80", ReadAs<HolderRecord>},
      {"the file ends in zero groups of a chunk id", "03 01 05 80 80", ReadAs<HolderRecord>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Another exception type, such as std::bad_alloc from an oversized resize, fails the case too.
    EXPECT_THROW(c.read(FromHex(c.hex)), LcfError);
  }
}

TEST(DamagedRecord, RejectedListIsNotGrown) {
  // Each element takes at least one byte, so a count above the bytes left
  // is refused before the list is resized to it.
  for (const std::string& count : {std::string("87 FF FF FF 7F"), std::string("84 00"), kBer2Pow31}) {
    SCOPED_TRACE(count);
    std::vector<tamarak::EntryRecord> list;
    // Two bytes follow each count, fewer than the smallest of the positive ones, 84 00 = 4 * 128 =
    // 512.
    LcfInputStream in(LcfInputStream::FromMemory{}, FromHex(count + " 01 00"), "");
    EXPECT_THROW(StructInfo<tamarak::EntryRecord>::ReadRecordList(list, in), LcfError);
    EXPECT_TRUE(list.empty());
    // An empty list alone would not prove this: a vector that was resized and then cleared keeps
    // its capacity.
    EXPECT_EQ(list.capacity(), 0u);
  }
}

TEST(DamagedRecord, CountThatFitsTheRemainingBytesIsRead) {
  // Three elements in exactly the bytes left: id and terminator each.
  std::vector<tamarak::EntryRecord> list;
  LcfInputStream in(LcfInputStream::FromMemory{}, FromHex("03 01 00 02 00 03 00"), "");
  StructInfo<tamarak::EntryRecord>::ReadRecordList(list, in);
  // Stops the test here on a wrong size, since the next line indexes the third element.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].id, 3);
}

}  // namespace
