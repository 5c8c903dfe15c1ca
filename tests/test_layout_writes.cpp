// A record with a layout, nested in another: the fields its layout lacks
// are written exactly when they differ from their defaults, whatever their
// kind, and the same bytes come with its length written after its body or
// sized before it.
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::KindsHolder;
using tamarak::KindsRecord;
using tamarak::LcfOutputStream;
using tamarak::StructInfo;
using test::FromHex;
using test::Hex;

std::string Written(const KindsHolder& holder, bool lengths_after) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  out.SetLengthsAfterBodies(lengths_after);
  StructInfo<KindsHolder>::WriteRecord(holder, out);
  return Hex(out.Bytes());
}

// The holder of `inner_hex`, a KindsRecord body with its terminating 0.
std::string Holder(const std::string& inner_hex) {
  const std::string inner = FromHex(inner_hex);
  char length[3];
  std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(inner.size()));
  return std::string("01 ") + length + " " + inner_hex + " 00";
}

struct LayoutWrite {
  const char* name;
  // Stored with a layout: a number at its default, a chunk the table does
  // not declare, or an array without its size chunk.
  std::string stored_hex;
  std::function<void(KindsRecord&)> edit;
  std::string written_hex;
};

TEST(LayoutWrites, FieldsTheLayoutLacksAreWrittenWhenTheyDiffer) {
  const std::vector<LayoutWrite> cases = {
      {"nothing edited", "01 01 00 00", [](KindsRecord&) {}, "01 01 00 00"},
      {"a number", "01 01 00 00", [](KindsRecord& r) { r.level = 5; }, "01 01 00 10 01 05 00"},
      {"a number back at its default", "01 01 00 00", [](KindsRecord& r) { r.level = 1; }, "01 01 00 00"},
      {"a bool", "01 01 00 00", [](KindsRecord& r) { r.flag = true; }, "01 01 00 02 01 01 00"},
      {"a byte", "01 01 00 00", [](KindsRecord& r) { r.byte = 200; }, "01 01 00 03 01 C8 00"},
      {"a double", "01 01 00 00", [](KindsRecord& r) { r.real = 2.5; },
       "01 01 00 04 08 00 00 00 00 00 00 04 40 00"},
      // Equal to 0.0 by value, but another value to the file.
      {"minus zero", "01 01 00 00", [](KindsRecord& r) { r.real = -0.0; },
       "01 01 00 04 08 00 00 00 00 00 00 00 80 00"},
      {"a text", "01 01 00 00", [](KindsRecord& r) { r.text = "a"; }, "01 01 00 05 01 61 00"},
      {"a number with a two-byte chunk id", "01 01 00 00", [](KindsRecord& r) { r.high = 1; },
       "01 01 00 81 03 01 01 00"},
      {"before a kept chunk", "20 01 07 00", [](KindsRecord& r) { r.number = 3; }, "01 01 03 20 01 07 00"},
      {"after a kept chunk", "20 01 07 00", [](KindsRecord& r) { r.level = 2; }, "10 01 02 20 01 07 00"},
      {"an array the layout lacks, with its size", "01 01 00 00", [](KindsRecord& r) { r.switches = {true}; },
       "01 01 00 0A 01 01 0B 01 01 00"},
      {"an array stored without its size stays without", "0B 01 01 00",
       [](KindsRecord& r) { r.switches = {true, false}; }, "0B 02 01 00 00"},
      {"every kind at once", "01 01 00 00",
       [](KindsRecord& r) {
         r.flag = true;
         r.real = 1.0;
         r.text = "b";
         r.level = 0;
       },
       "01 01 00 02 01 01 04 08 00 00 00 00 00 00 F0 3F 05 01 62 10 01 00 00"},
  };
  for (const LayoutWrite& c : cases) {
    SCOPED_TRACE(c.name);
    KindsHolder holder;
    test::ReadRecordBytes(FromHex(Holder(c.stored_hex)), holder);
    ASSERT_TRUE(holder.kinds.layout) << "the case must store a layout";
    c.edit(holder.kinds);
    const std::string expected = Hex(FromHex(Holder(c.written_hex)));
    EXPECT_EQ(Written(holder, true), expected);
    EXPECT_EQ(Written(holder, false), expected);
    EXPECT_EQ(test::RecordSizeOf(holder), static_cast<int32_t>(FromHex(expected).size()));
  }
}

// A nested record with a layout edited between two writes on one stream is
// written as it is at each.
TEST(LayoutWrites, AStreamWrittenTwiceDecidesAgain) {
  KindsHolder holder;
  test::ReadRecordBytes(FromHex(Holder("20 01 07 00")), holder);
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  StructInfo<KindsHolder>::WriteRecord(holder, out);
  holder.kinds.text = "c";
  StructInfo<KindsHolder>::WriteRecord(holder, out);
  EXPECT_EQ(Hex(out.Bytes()), Hex(FromHex(Holder("20 01 07 00") + " " + Holder("05 01 63 20 01 07 00"))));
}

}  // namespace
