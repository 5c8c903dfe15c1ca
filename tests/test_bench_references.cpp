// The references the benchmarks measure each stage against must do the
// whole of the stage's work on the same bytes: a decode loop that skipped
// bytes, or a writer that wrote less than the document, would make a
// stage look slower than it is against it.
#include <filesystem>

#include "game_test_support.h"
#include "references.h"

namespace {

struct BerCase {
  const char* name;
  const char* hex;
  size_t numbers;
  uint64_t sum;
};

class BerReference : public ::testing::TestWithParam<BerCase> {};

TEST_P(BerReference, DecodesEveryByteAndEncodesThemBack) {
  const BerCase& c = GetParam();
  std::string bytes = test::FromHex(c.hex);
  size_t count = 0;
  EXPECT_EQ(bench::BerDecodeSum(bytes, count), c.sum);
  EXPECT_EQ(count, c.numbers);
  std::vector<bench::BerValue> values = bench::BerValues(bytes);
  EXPECT_EQ(values.size(), c.numbers);
  std::string encoded;
  bench::BerEncode(values, encoded);
  EXPECT_EQ(test::Hex(encoded), test::Hex(bytes));
}

INSTANTIATE_TEST_SUITE_P(Bytes, BerReference,
                         ::testing::Values(BerCase{"Empty", "", 0, 0}, BerCase{"OneByte", "7f", 1, 127},
                                           BerCase{"TwoBytes", "81 00", 1, 128},
                                           BerCase{"Several", "0a 81 00 02 03", 4, 10 + 128 + 2 + 3},
                                           BerCase{"FiveBytes", "8f ff ff ff 7f", 1, 0xFFFFFFFF},
                                           // a run of high bytes (text) is cut after five, as the codec cuts it
                                           BerCase{"CutAfterFive", "ff ff ff ff ff 01", 2, 0x7FFFFFFFFull + 1},
                                           // leading zero groups, which the engine's own writer never makes
                                           BerCase{"NotShortest", "80 80 00", 1, 0},
                                           BerCase{"EndsInsideANumber", "05 81", 2, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The corpus files the benchmarks read, with the code page of each.
std::vector<std::pair<std::string, std::string>> CorpusBinaries() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* game : {"zounds", "reversestone"})
    for (const std::string& name : test::CorpusFiles(game))
      files.push_back({test::CorpusGame(game) + "/" + name, test::CorpusEncoding(game)});
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TAMARAK_CORPUS_DIR) + "/real", missing)) {
    std::string name = entry.path().filename().string();
    std::string encoding = name.rfind("reversestone", 0) == 0 ? "950" : name.rfind("yume", 0) == 0 ? "932" : "1252";
    files.push_back({entry.path().string(), encoding});
  }
  return files;
}

TEST(BerReference, WritesBackEveryCorpusFileByteForByte) {
  auto files = CorpusBinaries();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (const auto& file : files) {
    std::string bytes = test::ReadFile(file.first);
    std::string encoded;
    bench::BerEncode(bench::BerValues(bytes), encoded);
    EXPECT_TRUE(encoded == bytes) << file.first;
  }
}

// The library's document of `bytes`, "" when they do not load.
std::string DocumentOf(const std::string& bytes, const std::string& encoding) {
  tamarak::FileKind kind;
  bool is_document = false;
  if (!tamarak::DetectKind(bytes, kind, is_document) || is_document) return "";
  test::RecordingSink quiet;
  tamarak::Options options;
  options.encoding = encoding;
  options.diagnostics = &quiet;
  return tamarak::WithRootOf(kind, [&](auto tag) {
    typename decltype(tag)::type root;
    std::string text;
    if (!tamarak::ReadBinary(bytes, root, options) || !tamarak::WriteDocument(root, text, options)) return std::string();
    return text;
  });
}

void ExpectPiecesWriteTheDocument(const std::string& document, const std::string& where) {
  bench::PreparedDocument prepared;
  ASSERT_TRUE(bench::PrepareDocument(document, prepared)) << where;
  std::string written;
  bench::WritePieces(prepared, written);
  EXPECT_TRUE(written == document) << where << ": the pieces write " << written.size() << " bytes of "
                                   << document.size();
  EXPECT_TRUE(bench::ExpatParse(document)) << where;
}

TEST(DocumentReference, WritesTheWritersDocumentOfTextThatNeedsEscaping) {
  tamarak::Save save = test::SampleSave();
  // markup characters, control bytes, and a character the writer marks
  save.title.hero_name = "a&b<c>d\te\x01\nf\xEE\x80\x81g";
  save.title.face1_name = "\xEE\x80\xBF";
  tamarak::Options options;
  options.encoding = "1252";
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(save, document, options));
  for (const char* escaped : {"&amp;", "&lt;", "&gt;", "&#xe001;", "&#xe00a;", "&#xe03f;"})
    ASSERT_NE(document.find(escaped), std::string::npos) << escaped;
  ExpectPiecesWriteTheDocument(document, "sample save");
}

TEST(DocumentReference, WritesEveryCorpusDocumentByteForByte) {
  auto files = CorpusBinaries();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (const auto& file : files) {
    std::string document = DocumentOf(test::ReadFile(file.first), file.second);
    EXPECT_FALSE(document.empty()) << file.first << " does not convert";
    if (!document.empty()) ExpectPiecesWriteTheDocument(document, file.first);
  }
}

TEST(DocumentReference, ExpatRefusesWhatIsNotADocument) {
  EXPECT_TRUE(bench::ExpatParse("<a><b>1</b></a>"));
  EXPECT_FALSE(bench::ExpatParse("<a><b>1</a>"));
  EXPECT_FALSE(bench::ExpatParse(""));
}

}  // namespace
