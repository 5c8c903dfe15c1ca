// The writer's short ways give what its general ones give: stored bytes of
// a plain field are told to hold a value as reading them would tell it, an
// event command list written before its length gives the bytes of sizing
// it first, and a memory write into a caller's string gives the same bytes
// whatever the string held.
#include <cmath>
#include <limits>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using test::FromHex;

// Stored bytes of the shapes a file gives a field's chunk: none, the
// value's own form, a longer form of it, bytes its rule refuses.
const char* const kStored[] = {
    "",    "00", "01", "02", "7F", "80", "FF", "80 00", "81 00", "80 80 00", "81 7F", "8F FF FF FF 7F",
    "FF FF FF FF 7F", "80 80 80 80 00", "80 80 80 80 80 00", "00 00", "01 02 03 04 05 06 07",
    "00 00 00 00 00 00 04 40", "00 00 00 00 00 00 F8 7F", "00 00 00 00 00 00 F8 FF", "01 00 00 00 00 00 F8 7F",
    "00 00 00 00 00 00 00 80", "00 00 00 00 00 00 04 40 00"};

template <class T>
void ExpectSameAnswers(const std::vector<T>& values) {
  for (const char* hex : kStored) {
    const std::string stored = FromHex(hex);
    for (const T& value : values) {
      for (const T& defaults : values) {
        SCOPED_TRACE(std::string("stored ") + hex);
        // The general form reads the bytes through a stream, as a file is read.
        EXPECT_EQ(tamarak::StoredBytesGive(value, defaults, stored, ""),
                  tamarak::StoredBytesGive<T>(value, defaults, stored, ""))
            << "value " << +value << ", default " << +defaults;
      }
    }
  }
}

TEST(SaveFastPaths, StoredBytesOfAPlainFieldAreToldAsReadingThemTells) {
  ExpectSameAnswers<int32_t>({0, 1, 2, 127, -1, 128, std::numeric_limits<int32_t>::min()});
  ExpectSameAnswers<double>({0.0, -0.0, 2.5, std::nan(""), -std::nan(""), 1.0});
  ExpectSameAnswers<bool>({false, true});
  ExpectSameAnswers<uint8_t>({0, 1, 2, 127, 128, 255});
}

TEST(SaveFastPaths, StoredBytesTheRuleRefusesStandForTheDefault) {
  // A number stored in two bytes where one would do still reads as it.
  EXPECT_TRUE(tamarak::StoredBytesGive(int32_t(0), int32_t(7), FromHex("80 00"), ""));
  // Six bytes are no number: the default.
  EXPECT_TRUE(tamarak::StoredBytesGive(int32_t(7), int32_t(7), FromHex("80 80 80 80 80 00"), ""));
  EXPECT_FALSE(tamarak::StoredBytesGive(int32_t(0), int32_t(7), FromHex("80 80 80 80 80 00"), ""));
  // A flag's byte with its high bit is no number either.
  EXPECT_TRUE(tamarak::StoredBytesGive(true, true, FromHex("80"), ""));
  EXPECT_FALSE(tamarak::StoredBytesGive(true, false, FromHex("80"), ""));
  // A double of another length is its default.
  EXPECT_TRUE(tamarak::StoredBytesGive(1.0, 1.0, FromHex("00 00 00 00 00 00 04 40 00"), ""));
}

template <class S>
std::string Written(const S& record, bool lengths_after) {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, "1252");
  out.SetLengthsAfterBodies(lengths_after);
  tamarak::StructInfo<S>::WriteRecord(record, out);
  return out.Bytes();
}

// Lists whose lengths take one, two and three bytes, with texts that the
// code page writes in fewer bytes than their UTF-8 (so that a length of
// the text's own bytes would be wrong), with and without a size chunk.
TEST(SaveFastPaths, AnEventCommandListWrittenBeforeItsLengthIsTheListSizedFirst) {
  for (size_t commands : {size_t(1), size_t(12), size_t(3000)}) {
    SCOPED_TRACE(std::to_string(commands) + " commands");
    tamarak::SaveEventCommands frame;
    frame.id = 3;
    frame.current_command = 2;
    tamarak::ScriptRecord script;
    script.after = 9;
    for (size_t i = 0; i < commands; ++i) {
      tamarak::EventCommand command{static_cast<int32_t>(10 + i % 200), static_cast<int32_t>(i % 3),
                                    i % 2 ? "caf\xC3\xA9" : "", {static_cast<int32_t>(i), -1}};
      frame.commands.push_back(command);
      script.commands.push_back(command);
    }
    EXPECT_EQ(Written(frame, true), Written(frame, false));
    EXPECT_EQ(Written(script, true), Written(script, false));
    // A comparing stream has no room: it takes the way of one call a value.
    tamarak::LcfOutputStream in_memory(tamarak::LcfOutputStream::ToMemory{}, "1252");
    tamarak::ValueCodec<std::vector<tamarak::EventCommand>>::WriteValue(frame.commands, in_memory);
    tamarak::LcfOutputStream comparing(tamarak::LcfOutputStream::ToMemory{}, "1252");
    comparing.BeginComparing(in_memory.Bytes());
    tamarak::ValueCodec<std::vector<tamarak::EventCommand>>::WriteValue(frame.commands, comparing);
    EXPECT_TRUE(comparing.EndComparing());
    tamarak::SaveEventCommands back;
    tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, Written(frame, true), "1252");
    tamarak::StructInfo<tamarak::SaveEventCommands>::ReadRecord(back, in);
    EXPECT_EQ(back.commands, frame.commands);
  }
}

// A kept chunk in one step is its id, its length and its bytes, whatever
// they take; the size limit holds for it as for any write.
TEST(SaveFastPaths, AChunkOfStoredBytesIsItsIdLengthAndBytes) {
  for (int32_t id : {1, 0x83, 0x4000}) {
    for (size_t size : {0, 1, 63, 64, 65, 127, 128, 300}) {
      SCOPED_TRACE("id " + std::to_string(id) + ", " + std::to_string(size) + " bytes");
      const std::string bytes(size, '\x9C');
      tamarak::LcfOutputStream one(tamarak::LcfOutputStream::ToMemory{}, "");
      tamarak::LcfOutputStream three(tamarak::LcfOutputStream::ToMemory{}, "");
      for (int twice = 0; twice < 2; ++twice) {  // the second into room the first made
        one.WriteBytesChunk(id, bytes);
        three.WriteInt(id);
        three.WriteInt(static_cast<int32_t>(size));
        three.WriteBytes(bytes);
      }
      EXPECT_EQ(test::Hex(one.Bytes()), test::Hex(three.Bytes()));
    }
  }
  tamarak::LcfOutputStream limited(tamarak::LcfOutputStream::ToMemory{}, "");
  limited.Reserve(1000);
  limited.SetSizeLimit(5);
  EXPECT_THROW(limited.WriteBytesChunk(1, "abcd"), tamarak::LcfError) << "6 bytes";
}

// A memory write lends the caller's string its room: the bytes are those
// of a write into an empty string, whether the string held a longer file,
// a shorter one or nothing, and a failed write leaves it empty.
TEST(SaveFastPaths, AMemoryWriteGivesTheSameBytesWhateverTheStringHeld) {
  tamarak::TreeMap tree;
  tree.maps.resize(3);
  for (size_t i = 0; i < tree.maps.size(); ++i) {
    tree.maps[i].id = static_cast<int32_t>(i);
    tree.maps[i].name = "map " + std::to_string(i);
  }
  std::string fresh;
  ASSERT_TRUE(tamarak::WriteBinary(tree, fresh));
  for (const std::string& held : {std::string(), std::string(fresh.size() * 3, '\xAA'), std::string(5, '\x55'),
                                  std::string(fresh.size(), '\0')}) {
    std::string bytes = held;
    bytes.reserve(held.size() + 100);
    ASSERT_TRUE(tamarak::WriteBinary(tree, bytes));
    EXPECT_EQ(bytes, fresh) << "held " << held.size() << " bytes";
  }
  // A layout no file could hold (a chunk id 0) fails the write.
  tamarak::TreeMap unwritable = tree;
  auto layout = std::make_unique<tamarak::RecordLayout>();
  layout->AddField(0, 0);
  unwritable.maps[1].layout.reset(std::move(layout));
  std::string bytes = fresh;
  EXPECT_FALSE(tamarak::WriteBinary(unwritable, bytes));
  EXPECT_TRUE(bytes.empty()) << "part of it was written over";
}

}  // namespace
