// Threads converting different files at the same time: each gets its own
// results, diagnostics and text, and none disturbs another. Run under
// ThreadSanitizer by .ci/run, where it fails on any data race.
#include <atomic>
#include <thread>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::Options;
using tamarak::Result;

// One thread's work: its own files, code page and record, converted both
// ways several times. What went wrong is collected, not asserted, so the
// main thread reports it.
template <class Root>
struct Job {
  std::string folder;
  std::string encoding;
  Root record;
  const char* typo_document;  // a document with one problem
  std::vector<std::string> failures;

  void Fail(const std::string& what, const Result& result) { failures.push_back(what + ": " + result.message); }

  void Run(const std::atomic<bool>& go) {
    while (!go.load()) std::this_thread::yield();
    test::RecordingSink sink;
    Options options;
    options.encoding = encoding;
    options.diagnostics = &sink;
    for (int round = 0; round < 10; ++round) {
      std::string binary = folder + "/file.bin", document = folder + "/file.xml";
      Root from_binary, from_document, typo;
      Result result = tamarak::SaveBinary(binary, record, options);
      if (!result) Fail("SaveBinary", result);
      result = tamarak::LoadBinary(binary, from_binary, options);
      if (!result || !(from_binary == record)) Fail("LoadBinary", result);
      result = tamarak::SaveDocument(document, from_binary, options);
      if (!result) Fail("SaveDocument", result);
      result = tamarak::LoadDocument(document, from_document, options);
      if (!result || !(from_document == record) || result.encoding != encoding) Fail("LoadDocument", result);
      result = tamarak::ReadDocument(typo_document, typo, options);
      if (result.problems != 1) Fail("ReadDocument of a typo", result);
    }
    if (sink.diagnostics.size() != 10) failures.push_back("expected one diagnostic per typo");
  }
};

TEST(Threads, ThreadsConvertDifferentFilesAtOnce) {
  test::ScratchDir first(false), second(false), third(false);
  Job<tamarak::Save> western{first.path(), "1252", test::SampleSave(),
                             "<LSD><Save><gld>1</gld></Save></LSD>", {}};
  tamarak::Save japanese_save = test::SampleSave();
  japanese_save.title.hero_name = "\xE3\x82\xA2\xE3\x83\xAC\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xB9";  // katakana
  japanese_save.actors.at(1).name = "\xE5\xAD\x90\xE7\x8C\xAB";                                   // kanji
  japanese_save.actors.at(0).name = "\xEF\xBD\xB1";                                            // half-width
  // The sample's accented letters are not in code page 932: they come back
  // as '?', and the threads compare with what comes back.
  std::string bytes;
  Options options;
  options.encoding = "932";
  test::RecordingSink replaced;
  options.diagnostics = &replaced;
  ASSERT_TRUE(tamarak::WriteBinary(japanese_save, bytes, options));
  ASSERT_TRUE(tamarak::ReadBinary(bytes, japanese_save, options));
  ASSERT_EQ(japanese_save.actors.at(1).name, "\xE5\xAD\x90\xE7\x8C\xAB");
  Job<tamarak::Save> japanese{second.path(), "932", japanese_save, "<LSD><save/></LSD>", {}};
  tamarak::Map map;
  map.parallax_name = "\xE5\xA4\xA9\xE7\xA9\xBA";  // in UTF-8 itself
  map.width = 40;
  Job<tamarak::Map> unicode{third.path(), "65001", map, "<LMU><Map><width>wide</width></Map></LMU>", {}};

  std::atomic<bool> go{false};
  std::thread a([&] { western.Run(go); });
  std::thread b([&] { japanese.Run(go); });
  std::thread c([&] { unicode.Run(go); });
  go = true;
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(western.failures, std::vector<std::string>{});
  EXPECT_EQ(japanese.failures, std::vector<std::string>{});
  EXPECT_EQ(unicode.failures, std::vector<std::string>{});
}

}  // namespace
