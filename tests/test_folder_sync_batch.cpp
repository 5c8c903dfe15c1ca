// A batch of replacements syncs each folder once, at its end: the files are
// in place and alone in their folders as without it, a failed commit still
// keeps the old file, and a replacement made outside any batch, on a thread
// that is no member of it, or one that must be on disk at once (a backup)
// syncs its own folder as before.
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "platform/folder_syncs.h"
#include "tamarak/file_access.h"
#include "test_support.h"

using tamarak::FolderSyncBatch;
using tamarak::FolderSyncCount;
using tamarak::ReplacementFile;

namespace {

// Replaces `target` with `bytes`; the failure's cause, or "" on success.
std::string Replace(const std::string& target, const std::string& bytes,
                    const tamarak::ReplacementRules& rules = tamarak::ReplacementRules()) {
  ReplacementFile file(target, rules);
  if (!file.Ok()) return file.Error();
  test::WriteFile(file.TempPath(), bytes);
  if (!file.Commit()) return file.Error();
  return "";
}

// On Windows the move is written through and no folder is ever synced.
#ifdef _WIN32
constexpr uint64_t kSyncsPerFolder = 0;
#else
constexpr uint64_t kSyncsPerFolder = 1;
#endif

// Files written on several threads into two folders, as a batch of the
// tamarak command writes them.
TEST(FolderSyncBatch, SyncsEachFolderOnceAtItsEnd) {
  test::ScratchDir dir(false);
  const std::string maps = dir.File("maps");
  const std::string saves = dir.File("saves");
  std::filesystem::create_directory(maps);
  std::filesystem::create_directory(saves);
  const std::vector<std::string> targets = {maps + "/Map0001.lmu", maps + "/Map0002.lmu", maps + "/Map0003.lmu",
                                            saves + "/Save01.lsd", saves + "/Save02.lsd"};
  for (const std::string& target : targets) test::WriteFile(target, "old");
  const uint64_t before = FolderSyncCount();
  {
    FolderSyncBatch batch;
    std::vector<std::string> errors(targets.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < targets.size(); ++i)
      threads.emplace_back([&, i] {
        const FolderSyncBatch::Member member(&batch);
        errors[i] = Replace(targets[i], "new " + std::to_string(i));
      });
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(errors[i], "") << targets[i];
      EXPECT_EQ(test::ReadFile(targets[i]), "new " + std::to_string(i));
    }
    EXPECT_EQ(FolderSyncCount(), before) << "a folder was synced before the batch's end";
    EXPECT_EQ(batch.SyncFolders(), 2 * kSyncsPerFolder);
    EXPECT_EQ(FolderSyncCount(), before + 2 * kSyncsPerFolder);
    EXPECT_EQ(batch.SyncFolders(), 0u) << "nothing was written since";
  }
  EXPECT_EQ(FolderSyncCount(), before + 2 * kSyncsPerFolder);
  EXPECT_EQ(test::FolderNames(maps), (std::set<std::string>{"Map0001.lmu", "Map0002.lmu", "Map0003.lmu"}));
  EXPECT_EQ(test::FolderNames(saves), (std::set<std::string>{"Save01.lsd", "Save02.lsd"}));
}

// What is still waiting when the batch ends is synced then; after it, each
// replacement syncs its own folder again.
TEST(FolderSyncBatch, ItsEndSyncsWhatWaitsAndLaterFilesSyncThemselves) {
  test::ScratchDir dir(false);
  const uint64_t before = FolderSyncCount();
  {
    FolderSyncBatch batch;
    ASSERT_EQ(Replace(dir.File("Map0001.lmu"), "one"), "");
    ASSERT_EQ(Replace(dir.File("Map0002.lmu"), "two"), "");
    EXPECT_EQ(FolderSyncCount(), before);
  }
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder);
  ASSERT_EQ(Replace(dir.File("Map0003.lmu"), "three"), "");
  ASSERT_EQ(Replace(dir.File("Map0004.lmu"), "four"), "");
  EXPECT_EQ(FolderSyncCount(), before + 3 * kSyncsPerFolder);
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Map0001.lmu", "Map0002.lmu", "Map0003.lmu", "Map0004.lmu"}));
}

// A batch inside another: the folders of both wait for the first sync, and
// the outer one still gathers after the inner one ended.
TEST(FolderSyncBatch, NestedBatchesShareTheirFolders) {
  test::ScratchDir dir(false);
  const uint64_t before = FolderSyncCount();
  FolderSyncBatch outer;
  ASSERT_EQ(Replace(dir.File("Save01.lsd"), "one"), "");
  {
    FolderSyncBatch inner;
    ASSERT_EQ(Replace(dir.File("Save02.lsd"), "two"), "");
  }
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder);
  ASSERT_EQ(Replace(dir.File("Save03.lsd"), "three"), "");
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder);
  EXPECT_EQ(outer.SyncFolders(), kSyncsPerFolder);
}

// The finished file cannot take the target's place (a directory put there
// after the temporary file was made): within a batch too, the old one
// stays, the temporary file goes, and no folder waits for a sync.
TEST(FolderSyncBatch, AFailedCommitKeepsTheOldFileAndLeavesNothingToSync) {
  test::ScratchDir dir(false);
  const std::string target = dir.File("Save01.lsd");
  FolderSyncBatch batch;
  {
    ReplacementFile file(target);
    ASSERT_TRUE(file.Ok()) << file.Error();
    test::WriteFile(file.TempPath(), "new");
    std::filesystem::create_directory(target);
    test::WriteFile(target + "/inside", "kept");
    EXPECT_FALSE(file.Commit());
    EXPECT_NE(file.Error(), "");
  }
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Save01.lsd"}));
  EXPECT_EQ(test::ReadFile(target + "/inside"), "kept");
  EXPECT_EQ(batch.SyncFolders(), 0u);
}

// A thread that is no member of the batch, such as another part of a
// program using the library while a batch runs, syncs its own folders.
TEST(FolderSyncBatch, AThreadThatIsNoMemberSyncsItsOwnFolder) {
  test::ScratchDir dir(false);
  FolderSyncBatch batch;
  const uint64_t before = FolderSyncCount();
  std::string error = "not run";
  std::thread other([&] { error = Replace(dir.File("Save01.lsd"), "saved"); });
  other.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder);
  EXPECT_EQ(batch.SyncFolders(), 0u);
}

// A backup is on disk, its folder included, before the file it keeps is
// replaced: its replacement syncs at once inside a batch too, and the file
// replaced after it waits for the batch.
TEST(FolderSyncBatch, AReplacementToSyncAtOnceDoesNotWait) {
  test::ScratchDir dir(false);
  test::WriteFile(dir.File("Map0001.lmu.xml"), "edited");
  FolderSyncBatch batch;
  const uint64_t before = FolderSyncCount();
  tamarak::ReplacementRules backup;
  backup.sync_at_once = true;
  ASSERT_EQ(Replace(dir.File("Map0001.lmu.xml.bak"), "edited", backup), "");
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder) << "the backup waited for the batch";
  ASSERT_EQ(Replace(dir.File("Map0001.lmu.xml"), "unpacked"), "");
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder);
  EXPECT_EQ(batch.SyncFolders(), kSyncsPerFolder);
}

// Outside any batch, as for the conversion of one file, each replacement
// syncs its folder before Commit() returns.
TEST(FolderSyncBatch, WithoutOneEachReplacementSyncsItsFolder) {
  test::ScratchDir dir(false);
  const uint64_t before = FolderSyncCount();
  ASSERT_EQ(Replace(dir.File("RPG_RT.ldb"), "database"), "");
  EXPECT_EQ(FolderSyncCount(), before + kSyncsPerFolder);
  ASSERT_EQ(Replace(dir.File("RPG_RT.ldb"), "again"), "");
  EXPECT_EQ(FolderSyncCount(), before + 2 * kSyncsPerFolder);
  EXPECT_EQ(test::ReadFile(dir.File("RPG_RT.ldb")), "again");
}

}  // namespace
