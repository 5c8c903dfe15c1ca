// The value kinds as chunk bodies: encodings, sizes, defaults, code pages,
// computed sizes, nested records and lists, and chunks whose length does
// not fit their kind.
#include <algorithm>
#include <functional>
#include <limits>

#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::HolderRecord;
using tamarak::KindsRecord;
using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::ValueCodec;
using test::FromHex;
using test::Hex;

const char kKana[] = "\xE3\x82\xA2\xE3\x82\xA4";  // two katakana, 6 bytes of UTF-8

// The line count of a diagnostic text.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

std::string Repeat(const std::string& hex, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + hex;
  return out;
}

TEST(ValueCodec, EachKindIsWrittenAsItsChunkAndReadBack) {
  struct Case {
    const char* name;
    std::function<void(KindsRecord&)> set;
    std::string hex;  // the whole record body
  };
  const std::vector<Case> cases = {
      {"int32 0 (default 1)", [](KindsRecord& r) { r.level = 0; }, "10 01 00 00"},
      {"int32 -1", [](KindsRecord& r) { r.number = -1; }, "01 05 8F FF FF FF 7F 00"},
      {"int32 300", [](KindsRecord& r) { r.number = 300; }, "01 02 82 2C 00"},
      {"int32 127", [](KindsRecord& r) { r.number = 127; }, "01 01 7F 00"},
      {"int32 128", [](KindsRecord& r) { r.number = 128; }, "01 02 81 00 00"},
      {"bool true", [](KindsRecord& r) { r.flag = true; }, "02 01 01 00"},
      {"uint8 255", [](KindsRecord& r) { r.byte = 255; }, "03 01 FF 00"},
      {"double 0.5", [](KindsRecord& r) { r.real = 0.5; }, "04 08 00 00 00 00 00 00 E0 3F 00"},
      {"string ab", [](KindsRecord& r) { r.text = "ab"; }, "05 02 61 62 00"},
      {"vector<int16> 1 -2", [](KindsRecord& r) { r.shorts = {1, -2}; }, "06 04 01 00 FE FF 00"},
      {"vector<uint32>", [](KindsRecord& r) { r.words = {0xFFFFFFFFu, 1}; }, "07 08 FF FF FF FF 01 00 00 00 00"},
      {"vector<uint8>", [](KindsRecord& r) { r.octets = {255, 0}; }, "08 02 FF 00 00"},
      {"vector<bool> T F T", [](KindsRecord& r) { r.bits = {true, false, true}; }, "09 03 01 00 01 00"},
      {"vector<bool> with size", [](KindsRecord& r) { r.switches = {true, false, true}; },
       "0A 01 03 0B 03 01 00 01 00"},
      // The size of an array counts its entries.
      {"vector<int16> with size", [](KindsRecord& r) { r.layer = {1, -2}; }, "0C 01 02 0D 04 01 00 FE FF 00"},
      {"size of two BER bytes", [](KindsRecord& r) { r.switches.assign(200, false); },
       "0A 02 81 48 0B 81 48 " + Repeat("00", 200) + " 00"},
      {"all at their defaults", [](KindsRecord&) {}, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KindsRecord record;
    c.set(record);
    test::ExpectBinaryForm(record, c.hex);
  }
}

TEST(ValueCodec, BoolIsReadAsANumberAndWrittenAsOneOrZero) {
  struct Case {
    std::string body;
    bool before;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"02", false, true}, {"01", false, true}, {"7F", false, true}, {"00", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    KindsRecord record;
    record.flag = c.before;
    test::ReadRecordBytes(FromHex("02 01 " + c.body + " 00"), record);
    EXPECT_EQ(record.flag, c.expected);
    // A record made in memory gets only 01 or 00 (false is the default);
    // one that was read gives back its stored byte.
    KindsRecord made;
    made.flag = c.expected;
    EXPECT_EQ(Hex(test::WriteRecordBytes(made)), c.expected ? "02 01 01 00" : "00");
    test::ExpectBytesComeBack<KindsRecord>("02 01 " + c.body + " 00");
  }
}

TEST(ValueCodec, StringLengthIsCountedInTheGameCodePage) {
  struct Case {
    std::string encoding;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {"932", "05 04 83 41 83 43 00"},
      {"65001", "05 06 E3 82 A2 E3 82 A4 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    KindsRecord record;
    record.text = kKana;
    std::string bytes = test::WriteRecordBytes(record, c.encoding);
    EXPECT_EQ(Hex(bytes), c.hex);
    EXPECT_EQ(test::RecordSizeOf(record, c.encoding), static_cast<int32_t>(bytes.size()));
    KindsRecord back;
    test::ReadRecordBytes(bytes, back, c.encoding);
    EXPECT_EQ(back.text, kKana);
  }
}

// The byte that holds no element is stepped over, so the reader stays on
// the chunk boundaries.
TEST(ValueCodec, Int16ArrayOfOddLengthStepsOverTheLastByte) {
  LcfInputStream in(LcfInputStream::FromMemory{}, FromHex("01 00 FE FF 33"), "");
  std::vector<int16_t> values = {9, 9, 9};
  ValueCodec<std::vector<int16_t>>::ReadValue(values, in, 5);
  EXPECT_EQ(values, (std::vector<int16_t>{1, -2}));
  EXPECT_EQ(in.Tell(), 5);
}

TEST(ValueCodec, ChunkAfterAnOddLengthArrayIsReadWhereItStarts) {
  KindsRecord record;
  test::ReadRecordBytes(FromHex("06 05 01 00 FE FF 10 10 01 2A 00"), record);
  EXPECT_EQ(record.shorts, (std::vector<int16_t>{1, -2}));
  EXPECT_EQ(record.level, 42);
}

TEST(ValueCodec, EmptyArraysMatchTheirDefaultsAndNonEmptyOnesDoNot) {
  std::vector<bool> none, some = {false};
  EXPECT_TRUE(ValueCodec<std::vector<bool>>::MatchesDefault(none, none));
  EXPECT_FALSE(ValueCodec<std::vector<bool>>::MatchesDefault(some, none));
  EXPECT_FALSE(ValueCodec<std::vector<bool>>::MatchesDefault(none, some));
  std::vector<int16_t> a = {1, 2}, b = {1, 3};
  EXPECT_FALSE(ValueCodec<std::vector<int16_t>>::MatchesDefault(a, b));
  EXPECT_TRUE(ValueCodec<std::vector<int16_t>>::MatchesDefault(a, a));
  // A NaN never matches, so it is always written.
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(ValueCodec<double>::MatchesDefault(nan, nan));
}

TEST(ValueCodec, NestedRecordsAreAlwaysWrittenAndListsOnlyWhenNotEmpty) {
  struct Case {
    const char* name;
    std::function<void(HolderRecord&)> set;
    std::string hex;
  };
  const std::vector<Case> cases = {
      // The nested PairRecord at its defaults still takes its chunk: 01 01 00.
      {"all defaults", [](HolderRecord&) {}, "01 01 00 00"},
      {"one element with id 5",
       [](HolderRecord& r) {
         r.entries.emplace_back();
         r.entries.back().id = 5;
       },
       "01 01 00 02 03 01 05 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HolderRecord record;
    c.set(record);
    test::ExpectBinaryForm(record, c.hex);
  }
}

TEST(ValueCodec, ChunkThatBreaksItsLengthRuleIsKeptAsItsBytesWithoutWarning) {
  struct Case {
    const char* name;
    int32_t id;
    std::string chunk;
  };
  const std::vector<Case> cases = {
      {"int32 of 6 bytes", 0x01, "01 06 01 02 03 04 05 06"},
      {"int32 of 5 bytes holding a 1-byte number", 0x01, "01 05 05 AA BB CC DD"},
      {"int32 whose number runs past the chunk", 0x01, "01 02 81 82"},
      {"bool of 2 bytes", 0x02, "02 02 01 00"},
      {"uint8 of 2 bytes", 0x03, "03 02 FF FF"},
      {"double of 4 bytes", 0x04, "04 04 00 00 E0 3F"},
      {"size of 6 bytes", 0x0A, "0A 06 01 02 03 04 05 06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KindsRecord record;
    record.number = 42;
    record.flag = true;
    record.byte = 7;
    record.real = 2.5;
    KindsRecord expected = record;
    expected.text = "ab";

    testing::internal::CaptureStderr();
    // The bad chunk, then a good one: reading goes on right after the
    // bad chunk's body.
    EXPECT_NO_THROW(test::ReadRecordBytes(FromHex(c.chunk + " 05 02 61 62 00"), record));
    std::string warning = testing::internal::GetCapturedStderr();

    EXPECT_EQ(record, expected);
    EXPECT_EQ(Lines(warning), 0u) << warning;
    // A size chunk is computed from its field, so only the others come back.
    if (c.id != 0x0A) test::ExpectBytesComeBack<KindsRecord>(c.chunk + " 05 02 61 62 00");
  }
}

TEST(ValueCodec, ChunksThatFitTheirKindReadWithoutWarning) {
  // A BER number may carry leading 80 bytes; it still ends where its chunk
  // ends, so it fits.
  KindsRecord record;
  testing::internal::CaptureStderr();
  test::ReadRecordBytes(FromHex("01 02 80 05 0A 01 00 10 05 8F FF FF FF 7F 00"), record);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(record.number, 5);
  EXPECT_EQ(record.level, -1);
}

}  // namespace
