// The example of using the library (examples/consumer, shown in the
// README): built against the library alone, run on the sample save.
#include <filesystem>

#include "run_program.h"
#include "tamarak/files.h"
#include "tamarak/rpg_save.h"
#include "test_support.h"

namespace {

// The example writes in text mode, as a consumer's program would: the C
// library of Windows ends its lines with CR LF.
#ifdef _WIN32
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

TEST(ConsumerExample, GivesThePartyOfTheSampleSaveItsGold) {
  test::ScratchDir dir(false);
  const std::string path = dir.File("Save01.lsd");
  const std::string original = test::ReadFile(TAMARAK_EXAMPLES_DIR "/Save01.lsd");
  test::WriteFile(path, original);

  test::ProgramRun run = test::RunProgram(TAMARAK_CONSUMER, {path, "1252"}, dir.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, path + ": the party has 9999 gold" + kLineEnd);
  EXPECT_EQ(run.err, "");

  tamarak::Save before, after;
  ASSERT_TRUE(tamarak::ReadBinary(original, before));
  ASSERT_TRUE(tamarak::LoadBinary(path, after));
  EXPECT_EQ(after.inventory.gold, 9999);
  after.inventory.gold = before.inventory.gold;
  EXPECT_TRUE(after == before) << "only the gold changed";
}

TEST(ConsumerExample, SaysWhatFailed) {
  test::ScratchDir dir(false);
  test::ProgramRun run = test::RunProgram(TAMARAK_CONSUMER, {dir.File("Save09.lsd"), "1252"}, dir.path(), "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Couldn't find " + dir.File("Save09.lsd") + " save file." + kLineEnd);
}

// The README's section "Using the library" shows the example's source as
// it is, so that what a reader copies is what the tests run.
TEST(ConsumerExample, IsTheCodeTheReadmeShows) {
  const std::string readme = test::ReadFile(TAMARAK_SOURCE_DIR "/README.md");
  const std::string source = test::ReadFile(TAMARAK_SOURCE_DIR "/examples/consumer/main.cpp");
  ASSERT_FALSE(source.empty());
  size_t section = readme.find("\n## Using the library\n");
  ASSERT_NE(section, std::string::npos);
  size_t start = readme.find("```cpp\n", section);
  ASSERT_NE(start, std::string::npos);
  start += 7;
  size_t end = readme.find("```\n", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(start, end - start), source);
}

}  // namespace
