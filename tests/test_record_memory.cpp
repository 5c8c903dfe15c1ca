// What the records of one file may take in memory: each list element
// counts with what its defaults hold, and a caller reading several files
// at once may give each read a smaller allowance.
#include <gtest/gtest.h>

#include <string>

#include "tamarak/files.h"
#include "streams/input_limits.h"
#include "records/record_codec.h"
#include "tamarak/rpg_database.h"
#include "tables/table_records.h"
#include "game_test_support.h"
#include "test_support.h"

namespace {

using namespace tamarak;

constexpr size_t kMiB = size_t(1) << 20;

// A database document of `count` empty actors: a few bytes each in the
// file, a record of about a kilobyte each in memory.
std::string EmptyActors(size_t count) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LDB><Database><actors>";
  for (size_t i = 1; i <= count; ++i) text += "<Actor id=\"" + std::to_string(i) + "\"/>";
  return text + "</actors></Database></LDB>\n";
}

std::string BinaryOfDefaultChipsets(size_t count) {
  Database database;
  database.chipsets.resize(count);
  for (size_t i = 0; i < count; ++i) database.chipsets[i].id = static_cast<int32_t>(i + 1);
  std::string bytes;
  EXPECT_TRUE(WriteBinary(database, bytes));
  return bytes;
}

TEST(RecordMemory, AnElementCountsWhatItsDefaultsHold) {
  // An actor's six parameter lists hold 51 entries each by default, a
  // chipset's terrain and passability lists 162 each.
  EXPECT_GE(ElementBytes<Actor>(), sizeof(Actor) + 6 * 51 * sizeof(int16_t));
  EXPECT_GE(ElementBytes<Chipset>(), sizeof(Chipset) + 162 * (sizeof(int16_t) + 2 * sizeof(uint8_t)));
  EXPECT_EQ(ElementBytes<Switch>(), sizeof(Switch)) << "an empty name holds nothing more";
}

// 20,000 empty actors take about 10 MiB by their size alone but over
// 20 MiB with their parameter lists; 100,000 default chipsets take 16 MiB
// by their size and about 80 MiB in all. Both kinds of input are counted
// as they really are.
TEST(RecordMemory, ReadsAreRefusedByWhatTheRecordsReallyTake) {
  test::RecordingSink quiet;
  Options options;
  options.diagnostics = &quiet;
  const std::string actors = EmptyActors(20000);
  const std::string chipsets = BinaryOfDefaultChipsets(100000);
  ASSERT_LT(chipsets.size(), 1 * kMiB);
  struct Case {
    size_t allowance;
    bool read;
  };
  for (const Case& c : {Case{20 * kMiB, false}, Case{40 * kMiB, true}}) {
    SCOPED_TRACE(c.allowance);
    RecordAllowance allowance(c.allowance);
    Database database;
    Result result = ReadDocument(actors, database, options);
    EXPECT_EQ(result.ok(), c.read) << result.message;
    EXPECT_EQ(allowance.Exceeded(), !c.read);
  }
  for (const Case& c : {Case{60 * kMiB, false}, Case{100 * kMiB, true}}) {
    SCOPED_TRACE(c.allowance);
    RecordAllowance allowance(c.allowance);
    Database database;
    Result result = ReadBinary(chipsets, database, options);
    EXPECT_EQ(result.ok(), c.read) << result.message;
    if (!c.read) {
      EXPECT_NE(result.message.find("more than 60 MiB of memory"), std::string::npos) << result.message;
    }
    EXPECT_EQ(allowance.Exceeded(), !c.read);
  }
}

// An allowance says it was the cause only where the whole limit would
// have let the read go on; it covers the budgets made while it lives.
TEST(RecordMemory, AnAllowanceSaysWhetherItWasTheCause) {
  RecordAllowance allowance(kMaxRecordBytes / 4);
  RecordBudget budget;
  EXPECT_TRUE(budget.Take(kMaxRecordBytes / 8, 1));
  EXPECT_FALSE(budget.Take(kMaxRecordBytes, 1)) << "beyond any limit";
  EXPECT_FALSE(allowance.Exceeded());
  EXPECT_FALSE(budget.Take(kMaxRecordBytes / 4, 1)) << "beyond the allowance alone";
  EXPECT_TRUE(allowance.Exceeded());
  {
    RecordAllowance inner(kMaxRecordBytes * 2);
    EXPECT_EQ(inner.bytes(), kMaxRecordBytes) << "never more than the limit";
  }
  RecordBudget after_inner;
  EXPECT_EQ(after_inner.limit(), kMaxRecordBytes / 4) << "the outer allowance holds again";
}

template <class Root>
void ExpectWithinAllowance(const std::string& path, const std::string& encoding, size_t allowance) {
  test::RecordingSink quiet;
  Options options;
  options.encoding = encoding;
  options.diagnostics = &quiet;
  RecordAllowance records(allowance);
  Root root;
  ASSERT_TRUE(LoadBinary(path, root, options));
  std::string document;
  ASSERT_TRUE(WriteDocument(root, document, options));
  Root again;
  EXPECT_TRUE(ReadDocument(document, again, options));
  EXPECT_FALSE(records.Exceeded());
}

// The tamarak command gives each file at least 32 MiB at first: every real
// file, binary and document, needs less.
TEST(RecordMemory, RealFilesNeedLessThanTheFirstShare) {
  std::vector<std::pair<std::string, std::string>> files;  // path, code page
  for (const char* game : {"zounds", "reversestone"})
    for (const std::string& name : test::CorpusFiles(game))
      files.emplace_back(test::CorpusGame(game) + "/" + name, test::CorpusEncoding(game));
  if (files.empty()) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
  for (const auto& file : files) {
    SCOPED_TRACE(file.first);
    FileKind kind;
    bool is_document = false;
    ASSERT_TRUE(DetectKind(test::ReadFile(file.first), kind, is_document));
    if (kind == FileKind::kDatabase) ExpectWithinAllowance<Database>(file.first, file.second, 32 * kMiB);
    if (kind == FileKind::kMap) ExpectWithinAllowance<Map>(file.first, file.second, 32 * kMiB);
    if (kind == FileKind::kMapTree) ExpectWithinAllowance<TreeMap>(file.first, file.second, 32 * kMiB);
    if (kind == FileKind::kSave) ExpectWithinAllowance<Save>(file.first, file.second, 32 * kMiB);
  }
}

TEST(RecordMemory, WithoutAnAllowanceTheWholeLimitHolds) {
  RecordBudget budget;
  EXPECT_EQ(budget.limit(), kMaxRecordBytes);
}

}  // namespace
