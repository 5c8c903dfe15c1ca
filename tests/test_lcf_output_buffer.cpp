// The binary writer's buffer: arrays longer than one block of the writer
// and than its file buffer come out as their little-endian bytes, the same
// in memory and in a file, and taking the bytes midway keeps writing.
#include <string>
#include <vector>

#include "streams/output_stream.h"
#include "test_support.h"

using tamarak::LcfOutputStream;

namespace {

struct Arrays {
  std::vector<int16_t> tiles;
  std::vector<uint32_t> numbers;
  std::vector<bool> flags;
};

// A layer larger than the 64 KiB a file stream collects before writing,
// and arrays just past a block of 256 values.
Arrays Sample() {
  Arrays arrays;
  for (int i = 0; i < 40000; ++i) arrays.tiles.push_back(static_cast<int16_t>(i * 7919 - 30000));
  for (uint32_t i = 0; i < 257; ++i) arrays.numbers.push_back(i * 0x01020305u);
  for (int i = 0; i < 513; ++i) arrays.flags.push_back(i % 3 == 0);
  return arrays;
}

std::string LittleEndian(uint64_t value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string Expected(const Arrays& arrays) {
  std::string bytes;
  for (int16_t tile : arrays.tiles) bytes += LittleEndian(static_cast<uint16_t>(tile), 2);
  bytes += '\x2A';
  for (uint32_t number : arrays.numbers) bytes += LittleEndian(number, 4);
  for (bool flag : arrays.flags) bytes += flag ? '\1' : '\0';
  return bytes;
}

void WriteArrays(LcfOutputStream& out, const Arrays& arrays) {
  out.Write(arrays.tiles);
  out.WriteInt(42);
  out.Write(arrays.numbers);
  out.Write(arrays.flags);
}

TEST(LcfOutputBuffer, LongArraysAreTheirLittleEndianBytesInMemoryAndInAFile) {
  const Arrays arrays = Sample();
  const std::string expected = Expected(arrays);
  LcfOutputStream memory(LcfOutputStream::ToMemory{}, "1252");
  WriteArrays(memory, arrays);
  EXPECT_EQ(memory.Bytes(), expected);

  test::ScratchDir dir(false);
  const std::string path = dir.File("Map0001.lmu");
  {
    LcfOutputStream file(path, "1252");
    ASSERT_TRUE(file.IsOk());
    WriteArrays(file, arrays);
    file.Close();
  }
  EXPECT_EQ(test::ReadFile(path), expected);
}

TEST(LcfOutputBuffer, TakingTheBytesMidwayKeepsWriting) {
  const Arrays arrays = Sample();
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "1252");
  out.Write(arrays.tiles);
  EXPECT_EQ(out.Bytes().size(), arrays.tiles.size() * 2);
  out.WriteInt(42);
  EXPECT_EQ(out.Bytes().size(), arrays.tiles.size() * 2 + 1);
  out.Write(arrays.numbers);
  out.Write(arrays.flags);
  EXPECT_EQ(out.Bytes(), Expected(arrays));
}

TEST(LcfOutputBuffer, EmptyArraysWriteNothing) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "1252");
  WriteArrays(out, Arrays{});
  EXPECT_EQ(test::Hex(out.Bytes()), "2A");
}

}  // namespace
