// Real save files through both programs: unpack, pack again, and the
// packed file means what the original meant.
#include <filesystem>

#include "program_runner.h"
#include "run_program.h"
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::Result;
using tamarak::Save;
using Program = test::ProgramRun;

// Runs a program in the current folder with no input.
Program RunHere(const char* program, const std::string& args) {
  return test::RunProgram(program, test::ShellWords(args), std::filesystem::current_path().string(), "", 120);
}

// The first line where the two saves' documents differ, to say what went
// wrong when two saves are not equal.
std::string FirstDifference(const Save& a, const Save& b) {
  std::string first, second;
  EXPECT_TRUE(tamarak::WriteDocument(a, first));
  EXPECT_TRUE(tamarak::WriteDocument(b, second));
  std::istringstream left(first), right(second);
  std::string l, r;
  for (int line = 1; std::getline(left, l); ++line) {
    if (!std::getline(right, r)) return "second document ends at line " + std::to_string(line);
    if (l != r) return "line " + std::to_string(line) + ": " + l + " / " + r;
  }
  return "first document ends early";
}

void CopyWritable(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// The offset of the eight timestamp bytes of a save file: chunk 0x01 of
// the title (chunk 0x64), which comes first; npos when it is not there.
size_t TimestampOffset(const std::string& file) {
  const std::string title = std::string("\x64", 1);
  size_t at = 12;  // after the header
  if (file.compare(at, 1, title) != 0) return std::string::npos;
  at += 1;
  while (at < file.size() && (static_cast<unsigned char>(file[at]) & 0x80)) ++at;
  at += 1;
  return file.compare(at, 2, std::string("\x01\x08", 2)) == 0 ? at + 2 : std::string::npos;
}

// The code page of the game in the current folder, as the programs take it.
tamarak::Options GameOptions() {
  tamarak::Options options;
  options.encoding = tamarak::GameEncoding(".");
  return options;
}

// Unpacks and packs Save01.lsd of the current folder; the packed save must
// be the original byte for byte, apart from the timestamp packsave stamps.
void ExpectConvertsBothWays(bool expect_quiet_unpack) {
  Save original;
  Result loaded = tamarak::LoadBinary("Save01.lsd", original, GameOptions());
  ASSERT_TRUE(loaded) << loaded.message;
  const std::string original_bytes = test::ReadFile("Save01.lsd");

  Program unpack = RunHere(TAMARAK_UNPACKSAVE, "1");
  EXPECT_EQ(unpack.status, 0);
  EXPECT_EQ(unpack.out, "Tamarak Project\nLSD to XML-Converter\n\nWrote Save to Save01.xml, enjoy!\n");
  if (expect_quiet_unpack) {
    EXPECT_EQ(unpack.err, "");
  }

  std::filesystem::remove("Save01.lsd");
  Program pack = RunHere(TAMARAK_PACKSAVE, "1");
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.err, "");
  const std::string done = "Wrote Save to Save01.lsd, enjoy!\n";
  ASSERT_GE(pack.out.size(), done.size());
  EXPECT_EQ(pack.out.substr(pack.out.size() - done.size()), done);

  Save packed;
  loaded = tamarak::LoadBinary("Save01.lsd", packed, GameOptions());
  ASSERT_TRUE(loaded) << loaded.message;
  packed.title.timestamp = original.title.timestamp;
  EXPECT_TRUE(packed == original) << FirstDifference(original, packed);

  // A save that stored no timestamp gains one; the comparison above covers it.
  size_t timestamp = TimestampOffset(original_bytes);
  if (timestamp == std::string::npos) return;
  std::string packed_bytes = test::ReadFile("Save01.lsd");
  ASSERT_EQ(TimestampOffset(packed_bytes), timestamp);
  packed_bytes.replace(timestamp, 8, original_bytes, timestamp, 8);
  EXPECT_TRUE(packed_bytes == original_bytes) << "the packed save differs in more than its timestamp";
}

struct RealSave {
  const char* file;
  const char* encoding;    // nullptr: no RPG_RT.ini at all
  const char* face1_name;  // the title's face1_name in UTF-8; nullptr: not checked
};

void PrintTo(const RealSave& save, std::ostream* out) { *out << save.file; }

class CorpusRoundTrip : public ::testing::TestWithParam<RealSave> {};

}  // namespace

TEST_P(CorpusRoundTrip, ConvertsBothWaysWithoutLoss) {
  const std::string source = std::string(TAMARAK_CORPUS_DIR) + "/real/" + GetParam().file;
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
  test::ScratchDir game;
  CopyWritable(source, "Save01.lsd");
  if (GetParam().encoding)
    test::WriteFile("RPG_RT.ini",
                    std::string("[RPG_RT]\nGameTitle=x\n\n[Tamarak]\nEncoding=") + GetParam().encoding + "\n");
  // This one save has a chunk that breaks its field's length rule; it is
  // kept as its bytes, without a warning.
  const bool damaged_chunk = std::string(GetParam().file) == "off-Save01-panorama.lsd";
  ExpectConvertsBothWays(true);
  Save save;
  ASSERT_TRUE(tamarak::LoadBinary("Save01.lsd", save, GameOptions()));
  if (GetParam().face1_name) {
    EXPECT_EQ(save.title.face1_name, GetParam().face1_name) << "text decoded with the game's code page";
  }
  if (damaged_chunk) {
    EXPECT_EQ(save.unknown_70, -1) << "the kept chunk leaves the default";
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip,
                         // The face names are stored as A5 44 A8 A4 32 (950) and 8A E7 5F 30 30 31 (932).
                         ::testing::Values(RealSave{"reversestone-Save01.lsd", "950",
                                                    "\xE4\xB8\xBB\xE8\xA7\x92"
                                                    "2"},
                                           RealSave{"yume-nikki-Save01.lsd", "932", "\xE9\xA1\x94_001"},
                                           RealSave{"zounds-Save01.lsd", "1252", nullptr},
                                           RealSave{"off-Save01.lsd", nullptr, nullptr},
                                           RealSave{"off-Save01-panorama.lsd", "", nullptr}),
                         [](const ::testing::TestParamInfo<RealSave>& info) {
                           std::string name;
                           for (const char* c = info.param.file; *c && *c != '.'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(CorpusBad, PlaceholderTextIsNoSave) {
  const std::string source = std::string(TAMARAK_CORPUS_DIR) + "/bad/placeholder-text.lsd";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
  test::ScratchDir game;
  CopyWritable(source, "Save05.lsd");
  Save save;
  Result result = tamarak::LoadBinary("Save05.lsd", save);
  EXPECT_EQ(result.status, tamarak::Status::kWrongKind);
  EXPECT_EQ(result.message, "Save05.lsd is not a valid game save.\n");

  Program unpack = RunHere(TAMARAK_UNPACKSAVE, "5");
  EXPECT_EQ(unpack.status, 1);
  EXPECT_EQ(unpack.out, std::string("Tamarak Project\nLSD to XML-Converter\n\nLoading Save Save05.lsd failed!\n") +
                            test::kKeyPrompt);
  EXPECT_FALSE(std::filesystem::exists("Save05.xml"));
}

TEST(CorpusExample, SampleSaveConvertsBothWays) {
  test::ScratchDir game;
  CopyWritable(std::string(TAMARAK_EXAMPLES_DIR) + "/Save01.lsd", "Save01.lsd");
  CopyWritable(std::string(TAMARAK_EXAMPLES_DIR) + "/RPG_RT.ini", "RPG_RT.ini");
  ExpectConvertsBothWays(true);
  // Its hero's name is stored in code page 1252 (E9 for the accent).
  Save save;
  ASSERT_TRUE(tamarak::LoadBinary("Save01.lsd", save, GameOptions()));
  EXPECT_EQ(save.title.hero_name, "Caf\xC3\xA9 Alex");
  EXPECT_NE(test::ReadFile("Save01.xml").find("<hero_name>Caf\xC3\xA9 Alex</hero_name>"), std::string::npos);
}
