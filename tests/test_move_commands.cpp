// Move commands and MoveRoute: which parameters each code carries, sizes,
// code pages, damaged lists, and the XML form.
#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace {

using tamarak::LcfError;
using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::MoveCommand;
using tamarak::MoveRoute;
using tamarak::ValueCodec;
using test::FromHex;
using test::Hex;
using Codec = ValueCodec<std::vector<MoveCommand>>;

const char kKana[] = "\xE3\x82\xA2\xE3\x82\xA4";  // two katakana, 6 bytes of UTF-8

// Parameters not given stay empty or zero, which is also what reading leaves in a parameter the
// code does not carry, so a Move value can serve as the expected result of a read.
MoveCommand Move(int32_t code, const std::string& text = "", int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  MoveCommand command;
  command.command_id = code;
  command.parameter_string = text;
  command.parameter_a = a;
  command.parameter_b = b;
  command.parameter_c = c;
  return command;
}

// The list has no separators: the code tells which parameters follow, so writing, sizing and
// reading must agree on it. Code 35 with ab, 100, 200 and 300 is 23, then 02 61 62, 64, 81 48 and
// 82 2C, nine bytes. A text's length counts bytes in the target code page, so the six UTF-8 bytes
// of kana are stored as 04 and four bytes.
TEST(MoveCommand, EachCodeCarriesItsOwnParameters) {
  struct Case {
    const char* name;
    std::vector<MoveCommand> list;
    std::string encoding;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {"32 with a = 5, then 2", {Move(32, "", 5), Move(2)}, "", "20 05 02"},
      {"33 with a = 200", {Move(33, "", 200)}, "", "21 81 48"},
      {"35 with ab, 100, 200, 300", {Move(35, "ab", 100, 200, 300)}, "", "23 02 61 62 64 81 48 82 2C"},
      {"34 with kana in code page 932", {Move(34, kKana, 1)}, "932", "22 04 83 41 83 43 01"},
      {"34 with an empty text", {Move(34, "", 7)}, "", "22 00 07"},
      {"a code of two BER bytes", {Move(200)}, "", "81 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LcfOutputStream out(LcfOutputStream::ToMemory{}, c.encoding);
    Codec::WriteValue(c.list, out);
    EXPECT_EQ(Hex(out.Bytes()), c.hex);
    EXPECT_EQ(Codec::ValueSize(c.list, out), static_cast<int32_t>(FromHex(c.hex).size()));

    // Read back as one chunk; what follows the chunk stays unread.
    std::string bytes = out.Bytes();
    // The added chunk code 0x15 would pass for another command if the reader went beyond the
    // length it is given.
    LcfInputStream in(LcfInputStream::FromMemory{}, bytes + FromHex("15 01 00"), c.encoding);
    std::vector<MoveCommand> back;
    Codec::ReadValue(back, in, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(back, c.list);
    EXPECT_EQ(in.Tell(), static_cast<int32_t>(bytes.size()));
  }
}

TEST(MoveCommand, ParametersACodeDoesNotCarryAreNeitherWrittenNorRead) {
  std::vector<MoveCommand> list = {Move(1, "x", 1, 2, 3), Move(32, "y", 4, 5, 6)};
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  Codec::WriteValue(list, out);
  EXPECT_EQ(Hex(out.Bytes()), "01 20 04");
  EXPECT_EQ(Codec::ValueSize(list, out), 3);
  LcfInputStream in(LcfInputStream::FromMemory{}, out.Bytes(), "");
  std::vector<MoveCommand> back;
  Codec::ReadValue(back, in, 3);
  // What was dropped comes back as empty text and zeros, so the list read differs from the one
  // written.
  EXPECT_EQ(back, (std::vector<MoveCommand>{Move(1), Move(32, "", 4)}));
}

TEST(MoveCommand, MoveRouteBinaryForms) {
  struct Case {
    const char* name;
    MoveRoute route;
    std::string hex;
  };
  // A command with code 0 still makes the list non-empty, so both chunks are written: size 1, then
  // the single byte 00, which is a command there and not the terminator.
  MoveRoute code_zero;
  code_zero.move_commands = {Move(0)};
  MoveRoute not_repeating;
  not_repeating.repeat = false;
  MoveRoute two;
  two.move_commands = {Move(32, "", 5), Move(2)};
  two.skippable = true;
  const std::vector<Case> cases = {
      {"defaults", MoveRoute{}, "00"},
      {"one command with code 0", code_zero, "0B 01 01 0C 01 00 00"},
      {"repeat false", not_repeating, "15 01 00 00"},
      {"two commands, skippable", two, "0B 01 03 0C 03 20 05 02 16 01 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ExpectBinaryForm(c.route, c.hex);
  }
}

TEST(MoveCommand, WrongSizeChunkIsIgnoredAndRecomputed) {
  // The sizes claim 9, 0 and 128 (81 00 is 1 * 128 + 0) for a list of 3 bytes. Reading goes by the
  // length of chunk 0x0C itself, and writing works the size out afresh. The loop variable is a
  // std::string so that + can join it to a literal.
  for (const std::string size_chunk : {"0B 01 09", "0B 01 00", "0B 02 81 00"}) {
    SCOPED_TRACE(size_chunk);
    MoveRoute route;
    test::ReadRecordBytes(FromHex(size_chunk + " 0C 03 20 05 02 00"), route);
    EXPECT_EQ(route.move_commands, (std::vector<MoveCommand>{Move(32, "", 5), Move(2)}));
    EXPECT_EQ(Hex(test::WriteRecordBytes(route)), "0B 01 03 0C 03 20 05 02 00");
  }
}

// In the first and last row the missing byte is there in the data, just behind the chunk, so
// running out of data cannot reveal the damage: the reader has to hold its position against the
// chunk's end.
TEST(MoveCommand, CommandRunningPastItsChunkIsAnError) {
  for (const std::string hex : {
           "0C 01 20 05 00",          // 32 needs parameter_a beyond the chunk
           "0C 02 23 05 61 62 63 64 65 00",  // 35's text runs past the chunk
           "0C 03 20 05 23 02 61 62 00",     // the second command starts inside, ends outside
           "0C 02 20 81 48 00",       // parameter_a's BER runs past the chunk
       }) {
    SCOPED_TRACE(hex);
    MoveRoute route;
    EXPECT_THROW(test::ReadRecordBytes(FromHex(hex), route), LcfError);
  }
}

TEST(MoveCommand, ChunkLengthBeyondTheDataIsAnErrorNotAHang) {
  // Called directly with a length that the stream cannot hold.
  LcfInputStream in(LcfInputStream::FromMemory{}, FromHex("02 02"), "");
  std::vector<MoveCommand> list;
  // Two commands of code 2 use up the data while 8 of the 10 bytes are still owed. A loop that
  // waited for the position to reach the length would not end, so the end of the data must throw.
  EXPECT_THROW(Codec::ReadValue(list, in, 10), LcfError);
}

TEST(MoveCommand, XmlFormShowsOnlyWhatTheCodeCarries) {
  MoveRoute route;
  // Code 1 carries nothing, so its text and number do not appear. The empty text of code 35 does,
  // as an empty element. repeat and skippable are shown at their defaults too, where the binary
  // form leaves them out.
  route.move_commands = {Move(1, "ignored", 9), Move(34, "a&b", 3), Move(35, "", 1, 2, 3)};
  const std::string expected =
      "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"
      "<MoveRoute>\n"
      " <move_commands>\n"
      "  <MoveCommand>\n"
      "   <command_id>1</command_id>\n"
      "  </MoveCommand>\n"
      "  <MoveCommand>\n"
      "   <command_id>34</command_id>\n"
      "   <parameter_string>a&amp;b</parameter_string>\n"
      "   <parameter_a>3</parameter_a>\n"
      "  </MoveCommand>\n"
      "  <MoveCommand>\n"
      "   <command_id>35</command_id>\n"
      "   <parameter_string></parameter_string>\n"
      "   <parameter_a>1</parameter_a>\n"
      "   <parameter_b>2</parameter_b>\n"
      "   <parameter_c>3</parameter_c>\n"
      "  </MoveCommand>\n"
      " </move_commands>\n"
      " <repeat>T</repeat>\n"
      " <skippable>F</skippable>\n"
      "</MoveRoute>\n";
  EXPECT_EQ(test::RecordXml(route), expected);
}

TEST(MoveCommand, XmlParameterOfACodeThatDoesNotCarryItStaysInMemoryOnly) {
  MoveRoute route;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml(
      "<MoveRoute><move_commands><MoveCommand><command_id>1</command_id><parameter_a>9</parameter_a>"
      "</MoveCommand></move_commands></MoveRoute>",
      route));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(route.move_commands.size(), 1u);
  // A parameter is kept whatever the code, as it may come before its command_id in the XML. The 9
  // is dropped when the route is written: the list is then the single byte 01.
  EXPECT_EQ(route.move_commands[0], Move(1, "", 9));
  EXPECT_EQ(Hex(test::WriteRecordBytes(route)), "0B 01 01 0C 01 01 00");
}

// A wrongly named element is still read as a command, and an unknown member is passed over. The
// second command_id, z, is reported both as a duplicate and as unreadable, and the earlier 2
// remains.
TEST(MoveCommand, XmlReadingReportsUnexpectedElementsAndGoesOn) {
  struct Case {
    const char* name;
    std::string commands;  // content of "move_commands"
    std::string diagnostics;
    std::vector<MoveCommand> expected;
  };
  const std::vector<Case> cases = {
      {"command element of another name", "<Move><command_id>32</command_id><parameter_a>4</parameter_a></Move>",
       "line 1: Expecting MoveCommand but got Move\n", {Move(32, "", 4)}},
      {"unknown member", "<MoveCommand><command_id>34</command_id><speed>3</speed></MoveCommand>",
       "line 1: Unrecognized field 'speed'\n", {Move(34)}},
      {"text and numbers in another order",
       "<MoveCommand><parameter_c>3</parameter_c><parameter_string>x</parameter_string>"
       "<command_id>35</command_id><parameter_b>2</parameter_b><parameter_a>1</parameter_a></MoveCommand>",
       "", {Move(35, "x", 1, 2, 3)}},
      {"number that does not parse", "<MoveCommand><command_id>2</command_id><command_id>z</command_id></MoveCommand>",
       "line 1: Field 'command_id' is given twice (first on line 1); keep one\n"
       "line 1: Unreadable value 'z' in field 'command_id'\n",
       {Move(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveRoute route;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(
        "<MoveRoute><move_commands>" + c.commands + "</move_commands><repeat>F</repeat></MoveRoute>", route));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
    EXPECT_EQ(route.move_commands, c.expected);
    // repeat comes after the faulty list and differs from its default, so this shows that reading
    // carried on to the end.
    EXPECT_FALSE(route.repeat);
  }
}

}  // namespace
