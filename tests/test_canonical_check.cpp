// Whether a chunk keeps its bytes is decided by the record reader alone: it
// writes each value it read again and compares. Forms that no codec says
// anything about come back byte for byte, through the binary form and the
// document, and the codec's own forms give no layout at all.
#include <cmath>
#include <limits>

#include "records/read_context.h"
#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::FixedRecord;
using tamarak::KindsRecord;
using tamarak::ScriptRecord;
using tamarak::StructInfo;
using tamarak::TroopPageCondition;
using test::FromHex;
using test::Hex;

// The stored bytes of chunk `id` in the layout `bytes` gave the record
// read from them, or "none" when it has no such bytes.
template <class S>
std::string KeptBytes(const S& record, int32_t id) {
  if (!record.layout) return "none";
  for (const tamarak::StoredChunk& chunk : record.layout->chunks)
    if (chunk.id == id && chunk.field >= 0 && chunk.has_bytes) return Hex(std::string(record.layout->BytesOf(chunk)));
  return "none";
}

struct Form {
  const char* name;
  // Reads the bytes and gives the stored bytes of the chunk that holds the
  // form, checking on the way that the bytes come back through both forms.
  std::function<std::string()> kept;
  std::string expected_kept;
};

template <class S>
Form Kept(const char* name, const std::string& hex, int32_t id, const std::string& kept_hex) {
  return {name,
          [hex, id] {
            const std::string bytes = FromHex(hex);
            S record;
            test::ReadRecordBytes(bytes, record);
            EXPECT_EQ(Hex(test::WriteRecordBytes(record)), Hex(bytes)) << "binary to binary";
            S back;
            EXPECT_TRUE(test::ReadRecordXml(test::RecordXml(record), back));
            EXPECT_EQ(Hex(test::WriteRecordBytes(back)), Hex(bytes)) << "through the document";
            return KeptBytes(record, id);
          },
          kept_hex == "none" ? kept_hex : Hex(FromHex(kept_hex))};
}

TEST(CanonicalCheck, FormsNoCodecReportsKeepTheirBytes) {
  const std::vector<Form> cases = {
      Kept<KindsRecord>("a bool stored as 2", "02 01 02 00", 0x02, "02"),
      Kept<KindsRecord>("an integer with a leading zero group", "01 02 80 05 00", 0x01, "80 05"),
      Kept<KindsRecord>("an integer in five bytes with a leading zero group", "01 05 80 80 80 81 00 00", 0x01,
                        "80 80 80 81 00"),
      Kept<KindsRecord>("an integer in two bytes, its own form", "01 02 81 00 00", 0x01, "none"),
      Kept<KindsRecord>("an integer beyond 32 bits in five bytes", "01 05 9F FF FF FF 7F 00", 0x01,
                        "9F FF FF FF 7F"),
      Kept<KindsRecord>("an integer that ends before its chunk does", "01 02 05 06 00", 0x01, "05 06"),
      Kept<KindsRecord>("an integer that does not end in its chunk", "01 02 81 82 00", 0x01, "81 82"),
      Kept<KindsRecord>("an integer chunk of six bytes", "01 06 81 80 80 80 80 00 00", 0x01, "81 80 80 80 80 00"),
      Kept<KindsRecord>("a NaN with a payload", "04 08 01 00 00 00 00 00 F8 7F 00", 0x04,
                        "01 00 00 00 00 00 F8 7F"),
      // Written again, a NaN gives its own bytes back; the document keeps
      // only its sign, so its bytes are kept all the same.
      Kept<KindsRecord>("a NaN without a payload", "04 08 00 00 00 00 00 00 F8 FF 00", 0x04,
                        "00 00 00 00 00 00 F8 FF"),
      Kept<KindsRecord>("an int16 array with an odd byte", "06 03 01 00 FF 00", 0x06, "01 00 FF"),
      Kept<KindsRecord>("a bool array byte other than 0 and 1", "09 02 01 02 00", 0x09, "01 02"),
      Kept<KindsRecord>("text after a 0 byte", "05 04 61 00 62 63 00", 0x05, "61 00 62 63"),
      Kept<TroopPageCondition>("a flag set with a bit no flag has", "01 02 01 80 00", 0x01, "01 80"),
      Kept<TroopPageCondition>("a flag set with a byte no flag is set in", "01 02 01 00 00", 0x01, "01 00"),
      Kept<FixedRecord>("parameters with a byte beyond the lists",
                        "01 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                        "02 0D 01 00 02 00 03 00 04 00 05 00 06 00 FF 03 0A 00 00 00 00 00 00 00 00 00 00 00",
                        0x02,
                        "01 00 02 00 03 00 04 00 05 00 06 00 FF"),
      Kept<ScriptRecord>("an event command with a negative parameter count",
                         "01 01 0E 02 0E 81 16 00 01 41 8F FF FF FF 7F 00 00 00 00 00", 0x02,
                         "81 16 00 01 41 8F FF FF FF 7F 00 00 00 00"),
      Kept<ScriptRecord>("an event command list ended by other bytes than zeros",
                         "01 01 0C 02 0C 81 16 00 01 41 02 00 01 00 01 02 03 00", 0x02,
                         "81 16 00 01 41 02 00 01 00 01 02 03"),
  };
  for (const Form& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kept(), c.expected_kept);
  }
}

TEST(CanonicalCheck, TheCodecsOwnFormsGiveNoLayout) {
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> has_layout;
    std::string hex;
  };
  auto read = [](auto record) {
    return [record](const std::string& bytes) mutable {
      test::ReadRecordBytes(bytes, record);
      EXPECT_EQ(Hex(test::WriteRecordBytes(record)), Hex(bytes));
      return static_cast<bool>(record.layout);
    };
  };
  const std::vector<Case> cases = {
      {"every kind of value in its own form", read(KindsRecord{}),
       "01 05 8F FF FF FF 7F 02 01 01 03 01 FF 04 08 00 00 00 00 00 00 E0 3F 05 02 61 62 "
       "06 02 01 80 07 04 01 02 03 04 08 01 07 09 02 01 00 10 01 02 81 03 01 05 00"},
      {"a flag set in two bytes, the second one used", read(TroopPageCondition{}), "01 02 01 02 00"},
      {"an event command list", read(ScriptRecord{}), "01 01 0C 02 0C 81 16 00 01 41 02 00 01 00 00 00 00 00"},
      {"the fixed layouts", read(FixedRecord{}),
       "01 10 01 00 00 00 02 00 00 00 03 00 00 00 FF FF FF FF 02 0C 01 00 02 00 03 00 04 00 05 00 06 00 "
       "03 0A 01 00 02 00 03 00 04 00 05 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.has_layout(FromHex(c.hex)));
  }
}

// The check itself, over a value's operations: the bytes a value came from
// are its own form only when writing it gives them back and nothing else
// stands for the same value.
TEST(CanonicalCheck, AValueIsItsBytesWhenWritingItGivesThemBack) {
  tamarak::ReadContext context("");
  const tamarak::ValueOps& numbers = tamarak::OpsOf<int32_t>::ops;
  const tamarak::ValueOps& reals = tamarak::OpsOf<double>::ops;
  const int32_t five = 5;
  const double half = 0.5, nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(context.WritesAs(numbers, &five, FromHex("05")));
  EXPECT_FALSE(context.WritesAs(numbers, &five, FromHex("80 05")));
  EXPECT_FALSE(context.WritesAs(numbers, &five, FromHex("06")));
  EXPECT_FALSE(context.WritesAs(numbers, &five, ""));
  EXPECT_TRUE(context.WritesAs(reals, &half, FromHex("00 00 00 00 00 00 E0 3F")));
  std::string nan_bytes(sizeof nan, '\0');
  std::memcpy(&nan_bytes[0], &nan, sizeof nan);
  EXPECT_FALSE(context.WritesAs(reals, &nan, nan_bytes));
  // Many checks in one read, of text written through its code page: each
  // compares only what its own value wrote.
  tamarak::ReadContext western("1252");
  const std::string text = "caf\xC3\xA9";
  const std::string stored = FromHex("63 61 66 E9");
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(western.WritesAs(tamarak::OpsOf<std::string>::ops, &text, stored));
  EXPECT_FALSE(western.WritesAs(tamarak::OpsOf<std::string>::ops, &text, FromHex("63 61 66 3F")));
}

// Each quick answer (own_forms.h) against writing the value: for the bytes
// it writes, those bytes changed at either end or in their first byte, no
// bytes, and the forms a file can hold besides.
template <class T>
void ExpectQuickAnswersAsWritten(const std::vector<T>& values, const std::vector<std::string>& other_hex,
                                 const std::string& code_page = "1252") {
  for (const T& value : values) {
    tamarak::LcfOutputStream written(tamarak::LcfOutputStream::ToMemory{}, code_page);
    tamarak::ValueCodec<T>::WriteValue(value, written);
    const std::string own = written.Bytes();
    std::vector<std::string> candidates = {own, own + '\0', ""};
    if (!own.empty()) {
      candidates.push_back(own.substr(0, own.size() - 1));
      candidates.push_back(std::string(1, static_cast<char>(own[0] ^ 0x80)) + own.substr(1));
    }
    for (const std::string& hex : other_hex) candidates.push_back(FromHex(hex));
    for (const std::string& stored : candidates) {
      SCOPED_TRACE("stored " + Hex(stored) + ", value written as " + Hex(own));
      tamarak::LcfOutputStream quick(tamarak::LcfOutputStream::ToMemory{}, code_page);
      tamarak::LcfOutputStream slow(tamarak::LcfOutputStream::ToMemory{}, code_page);
      EXPECT_EQ(tamarak::OwnForm<T>::Is(value, stored, quick), tamarak::WrittenAs(value, stored, slow));
    }
  }
}

TEST(CanonicalCheck, QuickAnswersAreThoseThatWritingGives) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ExpectQuickAnswersAsWritten<int32_t>({0, 5, 127, 128, -1, std::numeric_limits<int32_t>::min()},
                                       {"80 05", "8F FF FF FF 7F", "80 80 80 80 05"});
  ExpectQuickAnswersAsWritten<bool>({false, true}, {"02", "01", "00"});
  ExpectQuickAnswersAsWritten<uint8_t>({0, 255}, {"FF"});
  ExpectQuickAnswersAsWritten<double>({0.5, -0.0, nan, -nan, std::numeric_limits<double>::infinity()},
                                      {"00 00 00 00 00 00 F8 7F", "01 00 00 00 00 00 F8 7F"});
  ExpectQuickAnswersAsWritten<std::string>({"", "abc", "caf\xC3\xA9"}, {"61 62 63", "63 61 66 E9", "61 00 62"});
  ExpectQuickAnswersAsWritten<std::vector<uint8_t>>({{}, {1, 2}}, {"01 02"});
  ExpectQuickAnswersAsWritten<std::vector<bool>>({{}, {true, false}}, {"01 02", "01 00"});
  ExpectQuickAnswersAsWritten<std::vector<int16_t>>({{}, {-1, 256}}, {"FF FF 00 01", "FF FF 00 01 00"});
  ExpectQuickAnswersAsWritten<std::vector<uint32_t>>({{0xFFFFFFFFu, 1}}, {"FF FF FF FF 01 00 00 00"});
  ExpectQuickAnswersAsWritten<std::vector<int32_t>>({{-5}}, {"FB FF FF FF"});
  tamarak::Parameters uneven = tamarak::Parameters::WithSetup(1);
  uneven.attack = {-1, 300, 7};  // longer than maxhp: cut
  uneven.spirit = {5};           // shorter: padded with 0
  ExpectQuickAnswersAsWritten<tamarak::Parameters>(
      {tamarak::Parameters{}, tamarak::Parameters::WithSetup(1), uneven},
      {"01 00 01 00", "01 00 01 00 00 00 00 00 01 00 01 00 FF FF 2C 01 01 00 01 00 05 00 00 00 01 00 01 00",
       "01 00 01 00 00 00 00 00 01 00 01 00 FF FF 2C 01 01 00 01 00 05 00 00 00 01 00 01 00 00",
       "01 00 01 00 00 00 00 00 FF FF 2C 01 01 00 01 00 01 00 01 00 05 00 00 00 01 00 01 00"});
  using Commands = std::vector<tamarak::EventCommand>;
  ExpectQuickAnswersAsWritten<Commands>(
      {{}, {{150, 0, "A", {0, 1}}}, {{10, 2, "caf\xC3\xA9", {}}, {150, 1, "", {-1, 300}}}},
      {"00 00 00 00", "81 16 00 01 41 02 00 01 00 00 00 00", "81 16 00 01 41 02 00 01 00 01 02 03",
       "80 81 16 00 01 41 02 00 01 00 00 00 00", "81 16 00 01 41 8F FF FF FF 7F 00 00 00 00",
       "81 16 00 02 41 00 02 00 01 00 00 00 00", "81 16 00 01 41 02 00 01"});
}

// The kinds whose reads show the form they read (ValueOps::read_shows_form)
// against writing what was read: over the bytes each value writes, those
// bytes changed as above, and the forms a file can hold besides. A chunk
// that its kind cannot read keeps its bytes whatever it holds, and no
// chunk of no bytes is read.
template <class T>
void ExpectReadsShowFormAsWritten(const std::vector<T>& values, const std::vector<std::string>& other_hex,
                                  const std::string& code_page = "1252") {
  ASSERT_TRUE(tamarak::OpsOf<T>::ops.read_shows_form);
  std::vector<std::string> candidates;
  for (const T& value : values) {
    tamarak::LcfOutputStream written(tamarak::LcfOutputStream::ToMemory{}, code_page);
    tamarak::ValueCodec<T>::WriteValue(value, written);
    const std::string own = written.Bytes();
    candidates.insert(candidates.end(), {own, own + '\0', own.substr(0, own.size() - 1),
                                         std::string(1, static_cast<char>(own[0] ^ 0x80)) + own.substr(1)});
  }
  for (const std::string& hex : other_hex) candidates.push_back(FromHex(hex));
  size_t read = 0;
  for (const std::string& stored : candidates) {
    if (stored.empty()) continue;
    SCOPED_TRACE("stored " + Hex(stored));
    T value{};
    tamarak::LcfInputStream in(tamarak::LcfInputStream::Viewing{}, stored, code_page);
    try {
      tamarak::ValueCodec<T>::ReadValue(value, in, static_cast<uint32_t>(stored.size()));
    } catch (const tamarak::LcfError&) {
      continue;
    }
    ++read;
    EXPECT_EQ(in.Tell(), static_cast<int32_t>(stored.size()));
    tamarak::LcfOutputStream scratch(tamarak::LcfOutputStream::ToMemory{}, code_page);
    EXPECT_EQ(!in.Noncanonical(), tamarak::WrittenAs(value, stored, scratch));
  }
  EXPECT_GE(read, values.size());
}

TEST(CanonicalCheck, ReadsThatShowTheirFormShowWhatWritingGives) {
  ExpectReadsShowFormAsWritten<std::string>(
      {"abc", "caf\xC3\xA9", "a\x7F", "abcdefghijklmnop\xC3\xA9"},
      {"61 00 62", "63 61 66 E9 00 00", "61 62 63 64 65 66 67 68 E9 61", "61 62 63 64 65 66 67 68 69 00 6A"});
  ExpectReadsShowFormAsWritten<std::string>(
      {"\xE3\x81\x82", "a\xE2\x89\x92", "\xEF\xBC\x8D", "\xEF\xBF\xBD"},
      {"82 A0", "61 81 E0", "61 87 90", "81 7C", "82", "3F", "82 A0 00", "A0 82"}, "932");
  ExpectReadsShowFormAsWritten<std::string>({"\xE3\x81\x82", "\xEF\xBF\xBD"},
                                            {"E3 81 82", "EF BF BE", "EF BF BF", "EF BF BD", "E3 81", "C0 80"},
                                            "65001");
  ExpectReadsShowFormAsWritten<std::string>({"abc"}, {"E9 61", "EF BF BE"}, "");
  using Commands = std::vector<tamarak::EventCommand>;
  ExpectReadsShowFormAsWritten<Commands>(
      {{{150, 0, "A", {0, 1}}}, {{10, 2, "caf\xC3\xA9", {}}, {150, 1, "", {-1, 300}}}},
      {"00 00 00 00", "81 16 00 01 41 02 00 01 00 01 02 03", "81 16 00 01 41 02 00 01 00 00 00 01",
       "80 81 16 00 01 41 02 00 01 00 00 00 00", "81 16 00 01 41 8F FF FF FF 7F 00 00 00 00",
       "81 16 80 00 01 41 02 00 01 00 00 00 00", "81 16 00 81 00 41 02 00 01 00 00 00 00",
       "81 16 00 01 41 02 80 00 01 00 00 00 00", "81 16 00 01 41 82 00 00 01 00 00 00 00",
       "81 16 00 02 41 00 02 00 01 00 00 00 00", "81 16 00 01 41 02 00 01"});
  ExpectReadsShowFormAsWritten<Commands>(
      {{{10, 0, "\xE3\x81\x82", {}}}, {{10, 0, "a\xE2\x89\x92", {7}}, {20, 1, "b", {}}}},
      {"0A 00 02 82 A0 00 00 00 00 00", "0A 00 03 61 81 E0 01 07 14 01 01 62 00 00 00 00 00",
       "0A 00 03 61 87 90 01 07 14 01 01 62 00 00 00 00 00", "0A 00 02 81 7C 00 00 00 00 00",
       "0A 00 03 82 A0 00 00 00 00 00 00"},
      "932");
  ExpectReadsShowFormAsWritten<tamarak::Rect>({{1, -2, 300, 0x7FFFFFFF}},
                                              {"FF FF FF FF 00 00 00 80 01 00 00 00 00 00 00 00"});
  ExpectReadsShowFormAsWritten<tamarak::Equipment>({{1, -2, 300, 0, 7}}, {"FF FF 00 80 01 00 00 00 FF 7F"});
  using Moves = std::vector<tamarak::MoveCommand>;
  ExpectReadsShowFormAsWritten<Moves>(
      {{{1, "", 0, 0, 0}}, {{32, "", 5, 0, 0}, {35, "caf\xC3\xA9", 1, 2, 300}, {34, "b", -1, 0, 0}}},
      {"80 01", "20 80 05", "23 04 63 61 66 E9 01 02 82 2C", "23 05 63 61 66 E9 00 01 02 82 2C",
       "23 04 63 61 66 E9 80 01 02 82 2C", "22 81 00 00 7F",
       // Cut short by the end of the data, which reads as a 0 without
       // moving on: writing adds the numbers missing.
       "20", "22", "23 00", "23 01 61 01 02"});
}

// Text beyond ASCII is shown its own form by decoding its bytes: against
// writing it, in a double-byte code page (a character in its second form,
// one written one way only, a lead byte without its trail) and in UTF-8
// (a noncharacter, which no document holds).
TEST(CanonicalCheck, TextIsShownItsOwnFormByDecodingAsByWriting) {
  // U+3042, U+2252 (stored at 81 E0 and at 87 90), U+2212 (written 81 7C,
  // which reads as U+FF0D).
  ExpectQuickAnswersAsWritten<std::string>(
      {"\xE3\x81\x82", "a\xE2\x89\x92", "\xE2\x88\x92", "\xEF\xBC\x8D", "\xEF\xBF\xBD"},
      {"82 A0", "61 81 E0", "61 87 90", "81 7C", "82", "3F", "82 A0 00"}, "932");
  ExpectQuickAnswersAsWritten<std::string>({"\xE3\x81\x82", "\xEF\xBF\xBD"},
                                           {"E3 81 82", "EF BF BE", "EF BF BD", "E3 81"}, "65001");
  using Commands = std::vector<tamarak::EventCommand>;
  ExpectQuickAnswersAsWritten<Commands>(
      {{{10, 0, "\xE3\x81\x82", {}}},
       {{10, 0, "a\xE2\x89\x92", {7}}, {20, 1, "b", {}}},
       {{10, 0, "\xE2\x88\x92", {}}, {10, 0, "\xE3\x81\x82", {}}}},
      {"0A 00 02 82 A0 00 00 00 00 00", "0A 00 03 61 81 E0 01 07 14 01 01 62 00 00 00 00 00",
       "0A 00 03 61 87 90 01 07 14 01 01 62 00 00 00 00 00", "0A 00 80 02 82 A0 00 00 00 00 00",
       "0A 00 02 81 7C 00 0A 00 02 82 A0 00 00 00 00 00", "0A 00 03 82 A0 00 00 00 00 00"},
      "932");
}

// A tile layer longer than the blocks the quick answer compares in: a
// value of a later block that its bytes do not give is found.
TEST(CanonicalCheck, AnArrayIsComparedInEveryBlock) {
  std::vector<int16_t> layer(600);
  for (size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<int16_t>(static_cast<int>(i) * 37 - 5000);
  tamarak::LcfOutputStream written(tamarak::LcfOutputStream::ToMemory{}, "1252");
  tamarak::ValueCodec<std::vector<int16_t>>::WriteValue(layer, written);
  std::string stored = written.Bytes();
  tamarak::LcfOutputStream scratch(tamarak::LcfOutputStream::ToMemory{}, "1252");
  EXPECT_TRUE(tamarak::OwnForm<std::vector<int16_t>>::Is(layer, stored, scratch));
  stored[2 * 555 + 1] = static_cast<char>(stored[2 * 555 + 1] ^ 0x01);
  EXPECT_FALSE(tamarak::OwnForm<std::vector<int16_t>>::Is(layer, stored, scratch));
  EXPECT_FALSE(tamarak::WrittenAs(layer, stored, scratch));
}

}  // namespace
