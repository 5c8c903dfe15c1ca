// Replays the inputs the fuzzers found (tests/fixtures/fuzz) and the seeds
// they start from: binary saves through every binary check, documents
// through the document check.
#include <filesystem>

#include "fuzz_checks.h"
#include "test_support.h"

namespace {

void CheckFolder(const std::string& folder) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string path = entry.path().string();
    std::string bytes = test::ReadFile(path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    SCOPED_TRACE(path);
    if (entry.path().extension() == ".xml") {
      EXPECT_EQ(fuzz::CheckLoadDocument(data, bytes.size()), "");
    } else {
      EXPECT_EQ(fuzz::CheckLoadBinary(data, bytes.size()), "");
      EXPECT_EQ(fuzz::CheckRoundTrip(data, bytes.size()), "");
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no inputs in " << folder;
}

}  // namespace

TEST(FuzzRegressions, FoundInputsStaySound) { CheckFolder(TAMARAK_FIXTURES_DIR "/fuzz"); }

TEST(FuzzRegressions, SeedsAreSound) {
  CheckFolder(TAMARAK_FIXTURES_DIR "/../../fuzz/seeds/binary");
  CheckFolder(TAMARAK_FIXTURES_DIR "/../../fuzz/seeds/xml");
}
