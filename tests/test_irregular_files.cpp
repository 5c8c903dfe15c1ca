// Files whose structure a pack writes in the regular form: a nested length
// that disagrees with what its chunk holds, a record without its closing
// 0, a chunk header in more bytes than needed. They read, the result says
// they are irregular, and one warning names the first such place by its
// byte, so that no one expects the packed file to be the same bytes.
#include "program_runner.h"
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using test::FromHex;
using test::Hex;
using test::Outcome;

// The save header: its length byte, then "LcfSaveData"; 12 bytes.
const std::string kSaveHeader = "0B 4C 63 66 53 61 76 65 44 61 74 61";

struct Irregular {
  const char* name;
  std::string body;     // after the header
  std::string warning;  // the one warning's text starts with this
  std::string regular;  // the body a pack writes
};

TEST(IrregularFiles, ReadWithOneWarningAtTheFirstPlaceAndPackRegular) {
  // The title is a nested record (chunk 0x64) whose hero level (0x0C) is
  // 12; the pictures are a list of records (chunk 0x67).
  const std::vector<Irregular> cases = {
      {"a nested record longer than its chunk says", "64 02 0C 01 0C 00",
       "a record takes 4 bytes where the length of its chunk says 2 (byte 14): a pack will correct the length",
       "64 04 0C 01 0C 00"},
      {"a nested record shorter than its chunk says", "64 06 0C 01 0C 00 0C 00",
       "a record takes 4 bytes where the length of its chunk says 6 (byte 14)", "64 04 0C 01 0C 00 0C 00"},
      {"a list of records longer than its chunk says", "64 01 00 67 02 01 03 00",
       "a list of records takes 3 bytes where the length of its chunk says 2 (byte 17)",
       "64 01 00 67 03 01 03 00"},
      {"a nested record without its closing 0", "64 03 0C 01 0C",
       "a record runs to the end of the file without the 0 that ends it (byte 14): a pack will add the 0",
       "64 04 0C 01 0C 00"},
      {"a chunk header in more bytes than needed", "80 64 01 00",
       "a chunk header takes more bytes than needed (byte 12): a pack will write it in its shortest form",
       "64 01 00"},
      {"two places: only the first is named", "64 02 0C 01 0C 00 67 02 01 03 00",
       "a record takes 4 bytes where the length of its chunk says 2 (byte 14)", "64 04 0C 01 0C 00 67 03 01 03 00"},
  };
  for (const Irregular& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingSink sink;
    tamarak::Options options;
    options.diagnostics = &sink;
    tamarak::Save save;
    tamarak::Result read = tamarak::ReadBinary(FromHex(kSaveHeader + " " + c.body), save, options);
    ASSERT_TRUE(read) << read.message;
    EXPECT_TRUE(read.irregular);
    ASSERT_EQ(sink.diagnostics.size(), 1u) << testing::PrintToString(sink.Lines());
    const tamarak::Diagnostic& warning = sink.diagnostics[0];
    EXPECT_EQ(warning.severity, tamarak::Diagnostic::Severity::kWarning);
    EXPECT_EQ(warning.text.rfind(c.warning, 0), 0u) << warning.text;
    EXPECT_NE(warning.text.find("will not be this one byte for byte"), std::string::npos) << warning.text;

    std::string written;
    ASSERT_TRUE(tamarak::WriteBinary(save, written, options));
    EXPECT_EQ(Hex(written), Hex(FromHex(kSaveHeader + " " + c.regular)));
    // The regular form is the file's own from then on: it reads without a
    // word and comes back byte for byte.
    tamarak::Save again;
    tamarak::Result reread = tamarak::ReadBinary(written, again, options);
    EXPECT_FALSE(reread.irregular);
    EXPECT_EQ(sink.diagnostics.size(), 1u);
    EXPECT_TRUE(again == save);
  }
}

TEST(IrregularFiles, RegularFilesReadWithoutAWord) {
  test::RecordingSink sink;
  tamarak::Options options;
  options.diagnostics = &sink;
  std::string bytes;
  ASSERT_TRUE(tamarak::WriteBinary(test::SampleSave(), bytes));
  tamarak::Save save;
  tamarak::Result read = tamarak::ReadBinary(bytes, save, options);
  ASSERT_TRUE(read) << read.message;
  EXPECT_FALSE(read.irregular);
  EXPECT_EQ(sink.Lines(), std::vector<std::string>{});
}

// A file cut short in a chunk header cannot be a whole file: no writer
// ends one there. It is damaged, at the end of the file, and says so.
TEST(IrregularFiles, AFileCutShortInAChunkHeaderIsDamaged) {
  struct Cut {
    const char* name;
    std::string body;
    int64_t offset;
    const char* why;
  };
  const std::vector<Cut> cases = {
      {"right after a chunk id", "64 01 00 66", 16, "the file ends after a chunk id, where its length should be"},
      {"in the zero groups of a chunk length", "64 01 00 66 80", 17,
       "the file ends after a chunk id, where its length should be"},
      {"in the zero groups of a chunk id", "64 01 00 80", 16, "the file ends inside a chunk id"},
      {"right after a chunk id inside a nested record", "64 01 0C", 15,
       "the file ends after a chunk id, where its length should be"},
  };
  for (const Cut& c : cases) {
    SCOPED_TRACE(c.name);
    tamarak::Save save;
    tamarak::Result read = tamarak::ReadBinary(FromHex(kSaveHeader + " " + c.body), save);
    EXPECT_EQ(read.status, tamarak::Status::kDamaged);
    EXPECT_EQ(read.offset, c.offset);
    EXPECT_EQ(read.message, "(memory) is damaged at byte " + std::to_string(c.offset) + " (" + c.why +
                                ": it was cut short).\n");
  }
}

// The whole chunk before the end still reads: a record may end with the file.
TEST(IrregularFiles, AFileThatEndsAfterAWholeChunkReads) {
  tamarak::Save save;
  tamarak::Result read = tamarak::ReadBinary(FromHex(kSaveHeader + " 64 04 0C 01 0C 00"), save);
  ASSERT_TRUE(read) << read.message;
  EXPECT_FALSE(read.irregular);
  EXPECT_EQ(save.title.hero_level, 12);
}

class IrregularFilePrograms : public test::ProgramsTest {};

// Both programs say it, and still convert; a file cut short in a chunk
// header is not converted, and nothing is written for it.
TEST_F(IrregularFilePrograms, SayWhatAPackWillCorrect) {
  PutFile("Save01.lsd", FromHex(kSaveHeader + " 64 02 0C 01 0C 00"));
  const char* warning = "a record takes 4 bytes where the length of its chunk says 2 (byte 14): a pack will correct";
  Outcome unpacksave = Unpack("1");
  EXPECT_EQ(unpacksave.status, 0);
  EXPECT_NE(unpacksave.err.find(warning), std::string::npos) << unpacksave.err;
  EXPECT_TRUE(std::filesystem::exists(game_.File("Save01.xml")));
  Outcome tamarak = Execute(TAMARAK_TAMARAK, "unpack Save01.lsd", "");
  EXPECT_EQ(tamarak.status, 0);
  EXPECT_NE(tamarak.err.find(warning), std::string::npos) << tamarak.err;

  PutFile("Save02.lsd", FromHex(kSaveHeader + " 64 01 00 66"));
  Outcome cut = Unpack("2", "k");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("damaged at byte 16 (the file ends after a chunk id"), std::string::npos) << cut.err;
  EXPECT_FALSE(std::filesystem::exists(game_.File("Save02.xml")));
}

}  // namespace
