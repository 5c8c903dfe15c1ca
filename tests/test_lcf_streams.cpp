// The binary streams: BER integers, raw values, arrays, text, positions,
// reads past the end, failed writes, and the last-failure text.
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "files/error_message.h"
#include "streams/lcf_error.h"
#include "tamarak/lsd_file.h"
#include "streams/input_stream.h"
#include "streams/output_stream.h"
#include "test_support.h"

using tamarak::LcfError;
using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;

namespace {

// Decodes spaced hex into a memory stream, so a test can state its input the way the expected
// output is written. With the encoding left empty, text is read as code page 1252, as the text
// test below relies on.
LcfInputStream Input(const std::string& hex, const std::string& encoding = "") {
  return LcfInputStream(LcfInputStream::FromMemory{}, test::FromHex(hex), encoding);
}

// Runs `write` on a fresh memory stream and returns what it wrote as hex. The result is compared
// as plain text, so an expected string has to use the spelling Hex gives: uppercase digit pairs
// with one space between bytes.
template <class Fn>
std::string Output(Fn write, const std::string& encoding = "") {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  write(out);
  return test::Hex(out.Bytes());
}

// A value, its shortest BER form and the length of that form in bytes. `hex` serves both as input
// to the reader and as text compared with the writer's output, so it must be spelled as Hex spells
// it.
struct BerCase {
  int32_t value;
  const char* hex;
  int32_t size;
};

// Each byte carries seven bits, highest group first, with 0x80 set on those that are followed by
// another. 128 is one 128 and no rest, hence 81 00. The values sit on both sides of each change of
// length. Negative numbers are written as their unsigned 32-bit pattern: -1 is FFFFFFFF, whose top
// four bits give 8F and whose other 28 give FF FF FF 7F.
const BerCase kBerCases[] = {
    {0, "00", 1},
    {1, "01", 1},
    {127, "7F", 1},
    {128, "81 00", 2},
    {16383, "FF 7F", 2},
    {16384, "81 80 00", 3},
    {2097151, "FF FF 7F", 3},
    {2097152, "81 80 80 00", 4},
    {268435455, "FF FF FF 7F", 4},
    {268435456, "81 80 80 80 00", 5},
    {2147483647, "87 FF FF FF 7F", 5},
    {-1, "8F FF FF FF 7F", 5},
    {-2, "8F FF FF FF 7E", 5},
    {INT32_MIN, "88 80 80 80 00", 5},
};

// Ties three things that must stay in step: the bytes WriteInt produces, the size BerSize predicts
// without writing, and what ReadInt consumes. A wrong BerSize would give a wrong length wherever a
// size is computed ahead of the body.
TEST(LcfStreamBer, WriteSizeAndReadAgree) {
  for (const BerCase& c : kBerCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Output([&](LcfOutputStream& out) { out.WriteInt(c.value); }), c.hex);
    EXPECT_EQ(tamarak::BerSize(c.value), c.size);
    LcfInputStream in = Input(c.hex);
    EXPECT_EQ(in.ReadInt(), c.value);
    EXPECT_EQ(in.Tell(), c.size);
    // The read ends on the last byte without trying for another, so the end of the file is not yet
    // noticed.
    EXPECT_FALSE(in.Eof());
  }
}

// A leading 80 adds seven zero bits, which leave the value as it is, so forms longer than needed
// are accepted up to five bytes. In the last case the groups are 0, 0F, 7F, 7F, 7F: 0F shifted
// left by 21 plus 1FFFFF gives 1FFFFFF.
TEST(LcfStreamBer, ReadsLeadingZeroGroups) {
  struct Case {
    const char* hex;
    int32_t value;
  };
  const Case cases[] = {
      {"80 80 05", 5},
      {"80 00", 0},
      {"80 80 80 80 05", 5},
      {"80 8F FF FF 7F", 0x1FFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    LcfInputStream in = Input(c.hex);
    EXPECT_EQ(in.ReadInt(), c.value);
    EXPECT_FALSE(in.Eof());
  }
}

// More than five bytes or more than 32 bits is damage where the integer
// starts, never a value wrapped around (a six-byte length of 2^35 read as 0
// made a damaged save load as one full of defaults).
TEST(LcfStreamBer, LongerThanFiveBytesOrBeyond32BitsIsDamage) {
  struct Case {
    const char* hex;
    const char* what;
  };
  // Five groups hold 35 bits, so the first of five may be at most 0F. With 90 it is 10 hex, and
  // shifted left by 28 that is 2^32, one bit too many. The A0 case is both too large and
  // unfinished after five bytes, and must be reported as too large. The five 80s run into the 07
  // appended below, which would be a sixth byte.
  const Case cases[] = {
      {"81 80 80 80 80 00", "a compressed integer of more than five bytes"},
      {"80 80 80 80 80 05", "a compressed integer of more than five bytes"},
      {"8F FF FF FF FF 7F", "a compressed integer of more than five bytes"},
      {"80 80 80 80 80", "a compressed integer of more than five bytes"},
      {"90 80 80 80 00", "a compressed integer larger than 32 bits"},
      {"FF FF FF FF 7F", "a compressed integer larger than 32 bits"},
      {"A0 80 80 80 80", "a compressed integer larger than 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    // Two good bytes first, so the position shows where the damage begins.
    LcfInputStream in = Input("05 06 " + std::string(c.hex) + " 07");
    in.Seek(2);
    try {
      in.ReadInt();
      // ADD_FAILURE records the failure but does not leave the test, so the position is still
      // checked and the remaining cases still run.
      ADD_FAILURE() << "read a value";
    } catch (const LcfError& error) {
      EXPECT_STREQ(error.what(), c.what);
    }
    // ReadInt has to go back to the integer's first byte before it throws; otherwise the reported
    // position would lie somewhere inside the damage.
    EXPECT_EQ(in.Tell(), 2);
  }
}

// An integer is read alike whether the file ends with it or goes on: with
// five bytes ahead it is read without a check a byte, and must give the
// same value, position and finding of a longer form as at the end.
TEST(LcfStreamBer, ReadsAlikeWhereTheFileGoesOnAndWhereItEnds) {
  // Longer forms and two short ones; the canonical forms of kBerCases are added next, so both
  // kinds are compared.
  std::vector<std::string> forms = {"80 80 05", "80 00", "80 80 80 80 05", "80 8F FF FF 7F", "05", "81 00"};
  for (const BerCase& c : kBerCases) forms.push_back(c.hex);
  for (const std::string& hex : forms) {
    SCOPED_TRACE(hex);
    LcfInputStream at_end = Input(hex);
    // Five more bytes guarantee that at least five lie ahead even for a one-byte integer, which is
    // what selects the unchecked read.
    LcfInputStream going_on = Input(hex + " 01 02 03 04 05");
    EXPECT_EQ(going_on.ReadInt(), at_end.ReadInt());
    EXPECT_EQ(going_on.Tell(), at_end.Tell());
    EXPECT_EQ(going_on.Noncanonical(), at_end.Noncanonical());
    // rfind with position 0 tests only whether the text begins with "80 ". That is what makes a
    // form longer than needed: its first group is empty. An 80 further in, as in 81 80 00, is an
    // ordinary zero group.
    EXPECT_EQ(going_on.Noncanonical(), hex.rfind("80 ", 0) == 0);
  }
}

// The single integer of a chunk, read where its bytes are all there (with
// more after them or not) and where the file ends first: the value, or the
// refusal, and the position it leaves.
TEST(LcfStreamBer, AChunkIntegerIsReadAlikeWhereTheFileGoesOn) {
  // `length` is what the chunk declares, which may disagree with the integer's own end. `read`
  // joins the outcome and the position afterwards, so one comparison covers both.
  struct Case {
    const char* hex;
    uint32_t length;
    const char* read;
  };
  // The integer must end exactly on the chunk's last byte. 05 06 with length 2 ends one byte early
  // and is refused at 1; 81 00 with length 1 wants a byte beyond the chunk and is refused at 1
  // too. Length 6 exceeds the longest integer, so it is refused before a byte is read. Where the
  // file itself ends inside the chunk, as for 81 with length 2, the result is damage instead of a
  // refusal.
  const Case cases[] = {
      {"05", 1, "5 at 1"},           {"81 00", 2, "128 at 2"},       {"8F FF FF FF 7F", 5, "-1 at 5"},
      {"80 05", 2, "5 at 2"},        {"05 06", 2, "refused at 1"},  {"81 82", 2, "refused at 2"},
      {"81 80 80 80 80", 5, "refused at 5"}, {"81 00", 1, "refused at 1"}, {"05", 6, "refused at 0"},
      {"81", 2, "damaged at 1"},     {"", 1, "damaged at 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    auto read = [&](const std::string& hex) {
      LcfInputStream in = Input(hex);
      std::string got;
      try {
        got = std::to_string(tamarak::ReadChunkInt(in, c.length, "rule"));
      } catch (const tamarak::ChunkLengthError&) {
        // The length refusal is caught ahead of the general LcfError, which keeps the two outcomes
        // apart even if one type derives from the other. Keep this order.
        got = "refused";
      } catch (const LcfError&) {
        got = "damaged";
      }
      return got + " at " + std::to_string(in.Tell());
    };
    EXPECT_EQ(read(c.hex), c.read);
    // More bytes may be appended only when the chunk is already complete. After 81 with length 2
    // the added 07 would finish the integer as 135, and the case would no longer be about a file
    // that ends early.
    if (test::FromHex(c.hex).size() >= c.length) {
      EXPECT_EQ(read(std::string(c.hex) + " 07 08 09 0A 0B"), c.read);
    }
  }
}

// ReadInt returning 0 at the end lets a caller look at Eof to see that the file is over. Once a
// value bit has been read, the same end means a cut-off integer and must throw, or a partial value
// would pass for a real one.
TEST(LcfStreamBer, EndOfFileGivesZeroOnlyWhenNoBitsWereGathered) {
  {
    LcfInputStream in = Input("");
    EXPECT_EQ(in.ReadInt(), 0);
    EXPECT_TRUE(in.Eof());
  }
  {
    // A lone continuation byte with no value bits.
    LcfInputStream in = Input("80");
    EXPECT_EQ(in.ReadInt(), 0);
    EXPECT_TRUE(in.Eof());
  }
  // In each of these at least one byte carries a set value bit: 81 holds a 1, and in 80 81 it is
  // the second byte that does.
  for (const char* hex : {"81", "FF", "80 81", "8F FF FF FF"}) {
    SCOPED_TRACE(hex);
    LcfInputStream in = Input(hex);
    EXPECT_THROW(in.ReadInt(), LcfError);
  }
}

// The braced types choose the overload and with it the width: int16_t{-2} takes two bytes, while a
// plain -2 would be an int and take four. Doubles are their IEEE 754 bits, lowest byte first, so
// 1.0, which is 3FF0000000000000, ends in F0 3F.
TEST(LcfStreamRaw, FixedWidthValuesAreLittleEndian) {
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(uint8_t{0xAB}); }), "AB");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(int16_t{-2}); }), "FE FF");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(int16_t{0x1234}); }), "34 12");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(int32_t{0x12345678}); }), "78 56 34 12");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(int32_t{-1}); }), "FF FF FF FF");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(1.0); }), "00 00 00 00 00 00 F0 3F");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(-2.5); }), "00 00 00 00 00 00 04 C0");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(true); }), "01");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(false); }), "00");

  // The widths 1, 2, 4 and 8 add up to the 15 bytes Tell reports below. With no padding or tags
  // between the values, reading one at the wrong width would shift the ones after it.
  LcfInputStream in = Input("AB FE FF 78 56 34 12 00 00 00 00 00 00 04 C0");
  uint8_t byte = 0;
  int16_t word = 0;
  int32_t dword = 0;
  double real = 0;
  in.Read(byte);
  in.Read(word);
  in.Read(dword);
  in.Read(real);
  EXPECT_EQ(byte, 0xAB);
  EXPECT_EQ(word, -2);
  EXPECT_EQ(dword, 0x12345678);
  EXPECT_EQ(real, -2.5);
  EXPECT_EQ(in.Tell(), 15);
  EXPECT_FALSE(in.Eof());
}

// Because nothing in the bytes tells where an array ends, the caller has to store its size
// elsewhere and pass it back to Read. Elements are of fixed width, unlike WriteInt: 4294967295 is
// four bytes here, not a five-byte BER integer.
TEST(LcfStreamArrays, WriteHasNoCountOrLength) {
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(std::vector<bool>{true, false, true}); }), "01 00 01");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(std::vector<uint8_t>{0, 255, 7}); }), "00 FF 07");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(std::vector<int16_t>{-1, 2}); }), "FF FF 02 00");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(std::vector<uint32_t>{4294967295u, 1}); }),
            "FF FF FF FF 01 00 00 00");
  EXPECT_EQ(Output([](LcfOutputStream& o) { o.Write(std::vector<int16_t>{}); }), "");
}

TEST(LcfStreamArrays, OddSizesLeaveTheRemainderUnread) {
  // `size` counts bytes, not elements. Read takes size / 2 whole elements: 5 bytes give 2 words
  // and leave the position at 4, and 1 byte gives none and moves nothing.
  struct Case {
    const char* hex;
    uint32_t size;
    std::vector<int16_t> words;  // for the int16 read
    int32_t tell_after;
  };
  const Case int16_cases[] = {
      {"01 00 FF FF 07", 5, {1, -1}, 4},
      {"01 00 FF FF 07", 1, {}, 0},
      {"01 00 FF FF 07", 0, {}, 0},
      {"01 00 FF FF", 4, {1, -1}, 4},
  };
  for (const Case& c : int16_cases) {
    SCOPED_TRACE(c.size);
    LcfInputStream in = Input(c.hex);
    // Filled beforehand to show that Read replaces the contents. If it appended, or returned early
    // for a size of 0 or 1, the nines would still be there.
    std::vector<int16_t> words = {9, 9, 9};
    in.Read(words, c.size);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(in.Tell(), c.tell_after);
  }

  struct WideCase {
    uint32_t size;
    std::vector<uint32_t> values;
    int32_t tell_after;
  };
  // The same rule with four-byte elements: 7 bytes hold one whole number and leave three bytes
  // unread, and 3 bytes hold none.
  const WideCase uint32_cases[] = {
      {3, {}, 0},
      {7, {0x04030201u}, 4},
      {8, {0x04030201u, 0xFFFFFFFFu}, 8},
  };
  for (const WideCase& c : uint32_cases) {
    SCOPED_TRACE(c.size);
    LcfInputStream in = Input("01 02 03 04 FF FF FF FF");
    std::vector<uint32_t> values = {5};
    in.Read(values, c.size);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(in.Tell(), c.tell_after);
  }

  // The byte left over by an odd size is the next one read.
  LcfInputStream in = Input("01 00 FF FF 07");
  std::vector<int16_t> words;
  in.Read(words, 5);
  uint8_t rest = 0;
  in.Read(rest);
  EXPECT_EQ(rest, 7);
}

TEST(LcfStreamArrays, BytesAndFlags) {
  LcfInputStream in = Input("00 01 02 FF 80");
  // Six flags go in and three must come out, so the vector is resized to the bytes read. A flag is
  // true for a nonzero byte, as 02 shows, not just for 01.
  std::vector<bool> flags = {true, true, true, true, true, true};
  in.Read(flags, 3);
  EXPECT_EQ(flags, (std::vector<bool>{false, true, true}));
  std::vector<uint8_t> bytes = {1, 2, 3, 4};
  in.Read(bytes, 2);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0x80}));
  EXPECT_EQ(in.Tell(), 5);
  // Even at the very end a read of size 0 touches no byte: it empties the vector and leaves Eof
  // unset.
  in.Read(bytes, 0);
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(in.Eof());
}

// The size comes from the chunk, so the stream must move past all of it even when the text stops
// earlier; otherwise the next read would start in the leftover bytes. For 61 62 00 63 64 the text
// is "ab" and the position 5.
TEST(LcfStreamText, ZeroByteEndsTheTextButTheWholeSizeIsConsumed) {
  struct Case {
    const char* hex;
    uint32_t size;
    std::string text;
    int32_t tell_after;
  };
  const Case cases[] = {
      {"61 62 00 63 64", 5, "ab", 5},
      {"00 63 64", 3, "", 3},
      {"61 62 63 64", 2, "ab", 2},
      {"61 62", 0, "", 0},
      // Past the first eight bytes, and a 0 among them.
      {"61 62 63 64 65 66 67 68 69 00 6A", 11, "abcdefghi", 11},
      {"61 62 63 64 65 66 67 68 00", 9, "abcdefgh", 9},
      {"61 00 62 63 64 65 66 67 68 69", 10, "a", 10},
      {"61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71", 17, "abcdefghijklmnopq", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    LcfInputStream in = Input(c.hex);
    // Earlier contents must be replaced, also where the size is 0 and there is nothing to read.
    std::string out = "previous";
    in.ReadString(c.size, out);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(in.Tell(), c.tell_after);
  }
}

TEST(LcfStreamText, ConvertsBetweenTheGameCodePageAndUtf8) {
  struct Case {
    std::string encoding;
    std::string game_hex;
    std::string utf8;
  };
  // In 1252 the one byte E9 becomes two bytes of UTF-8, and 80 becomes the three of the euro sign.
  // In 932 two bytes become three. 65001 is UTF-8 itself, so its bytes come through unchanged.
  const Case cases[] = {
      {"1252", "E9 74 E9", "\xC3\xA9t\xC3\xA9"},
      {"", "41 80", "A\xE2\x82\xAC"},  // the default code page is 1252
      {"932", "82 A0 82 A2", "\xE3\x81\x82\xE3\x81\x84"},
      {"65001", "E3 81 82", "\xE3\x81\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding + ": " + c.game_hex);
    std::string game = test::FromHex(c.game_hex);
    LcfInputStream in(LcfInputStream::FromMemory{}, game, c.encoding);
    std::string out;
    // The size passed is that of the encoded bytes in the file, not of the UTF-8 text that
    // results.
    in.ReadString(static_cast<uint32_t>(game.size()), out);
    EXPECT_EQ(out, c.utf8);

    LcfOutputStream writer(LcfOutputStream::ToMemory{}, c.encoding);
    // Encode hands back the converted bytes without writing them: after the WriteString below, the
    // stream holds the text once, not twice.
    EXPECT_EQ(writer.Encode(c.utf8), game);
    writer.WriteString(c.utf8);
    EXPECT_EQ(test::Hex(writer.Bytes()), test::Hex(game));
  }
}

// WriteString adds neither a length nor a terminating 0, so an empty text leaves no trace in the
// stream.
TEST(LcfStreamText, EmptyTextWritesNothing) {
  for (const char* encoding : {"", "932", "65001"}) {
    LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
    EXPECT_EQ(out.Encode(""), "");
    out.WriteString("");
    EXPECT_EQ(out.Bytes(), "");
  }
}

// A length written ahead of a text has to be taken from the encoded bytes: here 4, where the UTF-8
// string would give 6.
TEST(LcfStreamText, KanaTakeTwoBytesEachIn932) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "932");
  const std::string kana = "\xE3\x82\xA2\xE3\x82\xA4";  // two katakana, 6 bytes of UTF-8
  EXPECT_EQ(out.Encode(kana).size(), 4u);
}

TEST(LcfStreamEof, SetOnlyAfterAReadRunsIntoTheEnd) {
  test::ScratchDir dir(false);
  test::WriteFile(dir.File("two.bin"), test::FromHex("01 02"));
  LcfInputStream from_file(dir.File("two.bin"), "");
  LcfInputStream from_memory(LcfInputStream::FromMemory{}, test::FromHex("01 02"), "");
  ASSERT_TRUE(from_file.IsOk());
  // The file stream and the memory stream go through the same steps, since callers depend on both
  // noticing the end at the same moment.
  for (LcfInputStream* in : {&from_file, &from_memory}) {
    EXPECT_FALSE(in->Eof());
    uint8_t byte;
    in->Read(byte);
    in->Read(byte);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(in->Tell(), 2);
    EXPECT_FALSE(in->Eof()) << "the position at the end is not yet the end of the file";
    EXPECT_EQ(in->ReadInt(), 0);
    EXPECT_TRUE(in->Eof());
  }
}

// Neither constructor throws when the file cannot be opened, so callers have to ask IsOk before
// using the stream. The missing directory keeps the output stream from creating the file.
TEST(LcfStreamEof, MissingFileIsNotOk) {
  LcfInputStream in("/nonexistent-tamarak-dir/Save01.lsd", "");
  EXPECT_FALSE(in.IsOk());
  LcfOutputStream out("/nonexistent-tamarak-dir/Save01.lsd", "");
  EXPECT_FALSE(out.IsOk());
}

// Seek moves from the current position: +2 leads to 2, the read to 3, -3 back to 0, the next read
// to 1. Seek(0) stays there, and -2 would lead to -1, before the start, which throws.
TEST(LcfStreamPosition, SeekIsRelativeAndTellCountsFromTheStart) {
  LcfInputStream in = Input("0A 0B 0C 0D");
  uint8_t byte = 0;
  in.Seek(2);
  EXPECT_EQ(in.Tell(), 2);
  in.Read(byte);
  EXPECT_EQ(byte, 0x0C);
  in.Seek(-3);
  EXPECT_EQ(in.Tell(), 0);
  in.Read(byte);
  EXPECT_EQ(byte, 0x0A);
  in.Seek(0);
  EXPECT_EQ(in.Tell(), 1);
  EXPECT_THROW(in.Seek(-2), LcfError);
}

// The read that met the end must not move the position: it stays at 2, so stepping back by one
// reaches the 0B.
TEST(LcfStreamPosition, SeekBackClearsEndOfFile) {
  LcfInputStream in = Input("0A 0B");
  in.Seek(2);
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_TRUE(in.Eof());
  in.Seek(-1);
  EXPECT_FALSE(in.Eof());
  uint8_t byte = 0;
  in.Read(byte);
  EXPECT_EQ(byte, 0x0B);
}

// Going past the end is allowed and changes Tell; it is the next raw read that fails and sets Eof.
// A skip over a damaged length is therefore noticed only when something is read after it.
TEST(LcfStreamPosition, ReadAfterSeekingPastTheEndFails) {
  LcfInputStream in = Input("0A 0B");
  in.Seek(10);
  EXPECT_EQ(in.Tell(), 10);
  uint8_t byte;
  EXPECT_THROW(in.Read(byte), LcfError);
  EXPECT_TRUE(in.Eof());
}

TEST(LcfStreamPosition, PushBackMakesTheByteTheNextOneRead) {
  // The event command reader peeks at the first byte of a command this way.
  LcfInputStream in = Input("81 00 05");
  uint8_t first = 0;
  in.Read0(&first, 1, 1);
  EXPECT_EQ(first, 0x81);
  // Takes the position back to 0, so that ReadInt sees the whole integer 81 00 and not just its
  // last byte.
  in.PushBack(first);
  EXPECT_EQ(in.Tell(), 0);
  EXPECT_EQ(in.ReadInt(), 128);
  EXPECT_EQ(in.ReadInt(), 5);

  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_TRUE(in.Eof());
  // The byte given here differs from the 05 that ends the input, and it is the 7 that is read. So
  // PushBack delivers the byte it is handed and does not merely step back, and it clears Eof as
  // well.
  in.PushBack(0x07);
  EXPECT_FALSE(in.Eof());
  EXPECT_EQ(in.ReadInt(), 7);
}

TEST(LcfStreamErrors, ReadsPastTheEndThrowAndSetEof) {
  using Op = std::function<void(LcfInputStream&)>;
  // Each operation needs at least four bytes where three are left. The array sizes are whole
  // numbers of elements, so this is a real shortage and not the odd remainder that Read leaves
  // alone.
  struct Case {
    const char* what;
    Op read;
  };
  const Case cases[] = {
      {"int32", [](LcfInputStream& in) { int32_t v; in.Read(v); }},
      {"double", [](LcfInputStream& in) { double v; in.Read(v); }},
      {"Read0 2x2", [](LcfInputStream& in) { char b[4]; in.Read0(b, 2, 2); }},
      {"string 4", [](LcfInputStream& in) { std::string s; in.ReadString(4, s); }},
      {"bytes 4", [](LcfInputStream& in) { std::vector<uint8_t> v; in.Read(v, 4); }},
      {"flags 4", [](LcfInputStream& in) { std::vector<bool> v; in.Read(v, 4); }},
      {"int16 x2", [](LcfInputStream& in) { std::vector<int16_t> v; in.Read(v, 4); }},
      {"uint32 x1", [](LcfInputStream& in) { std::vector<uint32_t> v; in.Read(v, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LcfInputStream in = Input("01 02 03");
    EXPECT_THROW(c.read(in), LcfError);
    EXPECT_TRUE(in.Eof());
  }

  // What fits exactly is read without complaint.
  LcfInputStream in = Input("01 02 03");
  int16_t word;
  uint8_t byte;
  in.Read(word);
  in.Read(byte);
  EXPECT_FALSE(in.Eof());
}

#ifndef _WIN32
// Sets an address-space limit a few hundred MiB above what the process uses
// now, so that an allocation of the size a damaged length asks for fails.
void LimitAddressSpace() {
  // The first number in statm is the size of the process's address space in pages, not in bytes,
  // hence the multiplication by the page size below.
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  // 3 marks a failed setup, here and after setrlimit. The caller expects exit code 0, so a limit
  // that could not be set fails the test instead of letting it pass without one.
  if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(3);
  std::fclose(statm);
  rlimit limit;
  // 512u << 20 is 512 MiB on top of present use, far less than a byte buffer of 2^31 - 1. Lowering
  // the hard limit too means an ordinary process cannot raise it again, so this must run in a
  // child process.
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (512u << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
}
#endif

TEST(LcfStreamErrors, HugeLengthInASmallFileThrowsWithoutAllocating) {
#ifdef _WIN32
  GTEST_SKIP() << "the address-space limit that makes the huge allocation fail is POSIX's setrlimit";
#else
  // The limit is worked out from this file, so without it the test is skipped before a child is
  // started.
  if (access("/proc/self/statm", R_OK) != 0) GTEST_SKIP() << "no /proc/self/statm";
  test::ScratchDir dir(false);
  // A BER length of 2^31 - 1 followed by 15 bytes: 20 bytes in all.
  std::string bytes = test::FromHex("87 FF FF FF 7F") + std::string(15, 'x');
  ASSERT_EQ(bytes.size(), 20u);
  const std::string path = dir.File("huge.lsd");
  test::WriteFile(path, bytes);

  using Read = std::function<void(LcfInputStream&, uint32_t)>;
  // Every kind of read that takes a length from the file. A new one that sizes a buffer by its
  // length belongs in this list.
  const Read reads[] = {
      [](LcfInputStream& in, uint32_t n) { std::string s; in.ReadString(n, s); },
      [](LcfInputStream& in, uint32_t n) { std::vector<uint8_t> v; in.Read(v, n); },
      [](LcfInputStream& in, uint32_t n) { std::vector<bool> v; in.Read(v, n); },
      [](LcfInputStream& in, uint32_t n) { std::vector<int16_t> v; in.Read(v, n); },
      [](LcfInputStream& in, uint32_t n) { std::vector<uint32_t> v; in.Read(v, n); },
  };
  for (size_t i = 0; i < sizeof reads / sizeof reads[0]; ++i) {
    SCOPED_TRACE(i);
    // The block runs in a child process, so the address-space limit ends with it and spares the
    // other tests. The exit code carries the result: 0 for the expected LcfError, 4 for a file
    // that did not open, 5 for a wrong length, 6 for an allocation that was tried and failed, 7
    // for a read that returned normally.
    EXPECT_EXIT(
        {
          LimitAddressSpace();
          LcfInputStream in(path, "");
          if (!in.IsOk()) std::_Exit(4);
          uint32_t length = static_cast<uint32_t>(in.ReadInt());
          if (length != 2147483647u) std::_Exit(5);
          try {
            reads[i](in, length);
          } catch (const LcfError&) {
            std::_Exit(0);
          } catch (const std::bad_alloc&) {
            // Reaching this means the buffer was requested before the length was compared with
            // what the file still holds.
            std::_Exit(6);
          }
          std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "");
  }
#endif
}

// /dev/full is a Linux device that opens for writing but answers each write with a full disk.
bool HaveDevFull() { return access("/dev/full", W_OK) == 0; }

TEST(LcfStreamWriteErrors, DiskFullIsReportedByCloseAtTheLatest) {
  if (!HaveDevFull()) GTEST_SKIP() << "no /dev/full";
  // Ten bytes stay in the stream's buffer, so the error appears at Close. 200000 exceed that
  // buffer and may fail within Write already. Both calls share one try because either may be the
  // one to throw.
  for (size_t size : {size_t{10}, size_t{200000}}) {
    SCOPED_TRACE(size);
    // Each pass also destroys the stream after its failure. The destructor must not throw then,
    // since that would end the whole test program.
    LcfOutputStream out("/dev/full", "");
    ASSERT_TRUE(out.IsOk());
    try {
      out.Write(std::vector<uint8_t>(size, 0x55));
      out.Close();
      ADD_FAILURE() << "the write went through";
    } catch (const LcfError& error) {
      EXPECT_STREQ(error.what(), "the disk is full");
    }
  }
  // A small write only fails when it reaches the device.
  LcfOutputStream out("/dev/full", "");
  EXPECT_NO_THROW(out.WriteInt(5));
  EXPECT_THROW(out.Close(), LcfError);
}

TEST(LcfStreamFile, CloseLeavesExactlyTheBytesWritten) {
  test::ScratchDir dir(false);
  const std::string path = dir.File("out.lsd");
  {
    // The inner block ends the stream's life before the file is read back. 128 gives 81 00, -2
    // gives FE FF, and the text its two bytes alone.
    LcfOutputStream out(path, "");
    ASSERT_TRUE(out.IsOk());
    out.WriteInt(128);
    out.Write(int16_t{-2});
    out.WriteString("ab");
    out.Close();
  }
  EXPECT_EQ(test::Hex(test::ReadFile(path)), "81 00 FE FF 61 62");
}

// There is no Close here on purpose: the destructor must write out what is still buffered. It
// cannot report a failed write by throwing, so code that needs to know has to call Close itself.
TEST(LcfStreamFile, DestroyingTheStreamKeepsWhatWasWritten) {
  test::ScratchDir dir(false);
  const std::string path = dir.File("out.lsd");
  {
    LcfOutputStream out(path, "");
    ASSERT_TRUE(out.IsOk());
    out.WriteInt(16384);
    out.Write(true);
  }
  EXPECT_EQ(test::Hex(test::ReadFile(path)), "81 80 00 01");
}

TEST(LcfStreamFile, WrittenFileReadsBack) {
  test::ScratchDir dir(false);
  const std::string path = dir.File("values.lsd");
  {
    LcfOutputStream out(path, "");
    // The integers follow one another without separators, 46 bytes for the 14 values. A reader
    // that took one byte too many or too few would get the following values wrong.
    for (const BerCase& c : kBerCases) out.WriteInt(c.value);
    out.Close();
  }
  LcfInputStream in(path, "");
  ASSERT_TRUE(in.IsOk());
  for (const BerCase& c : kBerCases) EXPECT_EQ(in.ReadInt(), c.value);
  EXPECT_FALSE(in.Eof());
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_TRUE(in.Eof());
}

// The arguments are formatted as by printf, and each call replaces the previous text, also with an
// empty one. ErrorMessage is shared by the whole program, so a test has to set it before checking
// it.
TEST(LcfStreamErrorMessage, FormatsAndReplaces) {
  tamarak::SetErrorMessage("Couldn't find %s save file.\n", "Save03.lsd");
  EXPECT_EQ(tamarak::ErrorMessage, "Couldn't find Save03.lsd save file.\n");
  tamarak::SetErrorMessage("slot %d", 12);
  EXPECT_EQ(tamarak::ErrorMessage, "slot 12");
  tamarak::SetErrorMessage("%s", "");
  EXPECT_EQ(tamarak::ErrorMessage, "");
}

// The fixed words add 26 characters, so a name of 255 already makes a text of 281. The message
// must grow with its arguments and not be cut at some buffer size.
TEST(LcfStreamErrorMessage, LongTextsAreKeptWhole) {
  for (size_t length : {size_t{255}, size_t{256}, size_t{1000}, size_t{70000}}) {
    SCOPED_TRACE(length);
    std::string name(length, 'n');
    // A different last character makes a name that lost its end show up in the comparison.
    name.back() = 'Z';
    tamarak::SetErrorMessage("Couldn't find %s save file.\n", name.c_str());
    EXPECT_EQ(tamarak::ErrorMessage, "Couldn't find " + name + " save file.\n");
  }
}

}  // namespace

namespace {

// Each case writes a 300 (82 2C), the text "ab" and a 5 against `expected`.
struct ComparingCase {
  // The bytes the sample's writes are compared with, as hex.
  const char* expected;
  bool same;
};

// 300 is 2 * 128 + 44, which gives 82 2C. The cases differ from the sample in length on either
// side, or in one byte that falls into the first, second or third write, so a difference found
// early must survive later writes that match.
const ComparingCase kComparingCases[] = {
    {"82 2C 61 62 05", true},
    {"82 2C 61 62", false},        // written goes on past the bytes
    {"82 2C 61 62 05 00", false},  // the bytes go on past what was written
    {"83 2C 61 62 05", false},     // first byte
    {"82 2C 61 63 05", false},     // inside the text
    {"82 2C 61 62 06", false},     // last byte
    {"", false},
};

void WriteComparingSample(LcfOutputStream& out) {
  out.WriteInt(300);
  out.WriteString("ab");
  out.WriteInt(5);
}

}  // namespace

TEST(LcfStreamComparing, SaysWhetherTheWritesWereExactlyTheBytes) {
  // One stream for every case, as the reader keeps one: a difference or a
  // longer comparison must not carry over to the next.
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  for (const ComparingCase& c : kComparingCases) {
    SCOPED_TRACE(c.expected);
    const std::string expected = test::FromHex(c.expected);
    // The bytes are in a named string that lives until EndComparing, so the comparison holds
    // whether or not the stream makes a copy. The order is BeginComparing, the writes, then
    // EndComparing for the verdict.
    out.BeginComparing(expected);
    WriteComparingSample(out);
    EXPECT_EQ(out.EndComparing(), c.same);
  }
}

TEST(LcfStreamComparing, NothingWrittenMatchesOnlyNoBytes) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  out.BeginComparing("");
  out.Write(std::vector<uint8_t>());
  EXPECT_TRUE(out.EndComparing());
  const std::string one = test::FromHex("00");
  out.BeginComparing(one);
  // Without a single write there is no byte that differs, so EndComparing itself has to notice
  // that expected bytes were left over.
  EXPECT_FALSE(out.EndComparing());
}

TEST(LcfStreamComparing, AStreamThatComparedKeepsWritesAfterClear) {
  // A memory stream that was comparing collects again once emptied.
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  const std::string expected = test::FromHex("01");
  out.BeginComparing(expected);
  out.WriteInt(1);
  EXPECT_TRUE(out.EndComparing());
  // Clear has to come before the writes that are to be collected. The 01 written while comparing
  // must not appear in front of the sample.
  out.Clear();
  WriteComparingSample(out);
  EXPECT_EQ(test::Hex(out.Bytes()), "82 2C 61 62 05");
}
