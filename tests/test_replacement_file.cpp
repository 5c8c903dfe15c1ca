// Replacing a file: the causes of failure in words, the old file kept
// whatever fails, links followed even when dangling, and the leftovers of
// interrupted writes cleared by the next write of the same target only.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "tamarak/replacement_file.h"
#include "temporary_names.h"
#include "test_support.h"

using tamarak::ReplacementFile;

namespace {

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Replaces `target` with `bytes`; the failure's cause, or "" on success.
std::string Replace(const std::string& target, const std::string& bytes) {
  ReplacementFile file(target);
  if (!file.Ok()) return file.Error();
  test::WriteFile(file.TempPath(), bytes);
  if (!file.Commit()) return file.Error();
  return "";
}

void SetAge(const std::string& path, int seconds) {
  auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
  std::filesystem::last_write_time(path, when);
}

void MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TEST(ReplacementFile, ReplacesTheTargetAndLeavesNothingElse) {
  test::ScratchDir dir(false);
  std::string target = dir.File("Save01.lsd");
  test::WriteFile(target, "old");
  EXPECT_EQ(Replace(target, "new"), "");
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Save01.lsd"}));
}

// Whatever the cause, the old file stays as it was and no temporary file is
// left behind.
TEST(ReplacementFile, RefusalsSayWhyAndKeepTheOldFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> make;
    std::string target;  // within the scratch folder
    std::function<std::string(const std::string& dir)> cause;
  };
  const Case cases[] = {
      {"directory", [](const std::string& d) { std::filesystem::create_directory(d + "/Save01.lsd"); }, "Save01.lsd",
       [](const std::string&) { return "it is a directory"; }},
      {"read-only file",
       [](const std::string& d) {
         test::WriteFile(d + "/Save01.lsd", "old");
         MakeReadOnly(d + "/Save01.lsd");
       },
       "Save01.lsd", [](const std::string&) { return "the file is read-only"; }},
      {"missing folder", [](const std::string&) {}, "gone/Save01.lsd",
       [](const std::string& d) { return "the folder " + d + "/gone does not exist"; }},
      {"folder is a file", [](const std::string& d) { test::WriteFile(d + "/gone", "a file"); }, "gone/Save01.lsd",
       [](const std::string& d) { return "the folder " + d + "/gone does not exist"; }},
#ifndef _WIN32
      {"link loop",
       [](const std::string& d) {
         std::filesystem::create_symlink("b.lsd", d + "/a.lsd");
         std::filesystem::create_symlink("a.lsd", d + "/b.lsd");
       },
       "a.lsd", [](const std::string&) { return "too many levels of symbolic links"; }},
#endif
  };
  std::error_code ignored;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    c.make(dir.path());
    const auto before = Entries(dir.path());
    const std::string old_bytes = test::ReadFile(dir.File("Save01.lsd"));
    EXPECT_EQ(Replace(dir.File(c.target), "new"), c.cause(dir.path()));
    EXPECT_EQ(Entries(dir.path()), before);
    EXPECT_EQ(test::ReadFile(dir.File("Save01.lsd")), old_bytes);
    std::filesystem::permissions(dir.File("Save01.lsd"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
}

#ifndef _WIN32
// Permissions, immutable files and links as POSIX systems have them.

TEST(ReplacementFile, AReadOnlyFolderIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, who may write into any folder";
  test::ScratchDir dir(false);
  std::string folder = dir.File("locked");
  std::filesystem::create_directory(folder);
  test::WriteFile(folder + "/Save01.lsd", "old");
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  EXPECT_EQ(Replace(folder + "/Save01.lsd", "new"), "permission denied in the folder " + folder);
  EXPECT_EQ(Replace(folder + "/Save02.lsd", "new"), "permission denied in the folder " + folder);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"Save01.lsd"}));
  EXPECT_EQ(test::ReadFile(folder + "/Save01.lsd"), "old");
}

TEST(ReplacementFile, AFileThisUserMayNotWriteIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, who may write any file";
  test::ScratchDir dir(false);
  // Read-only for everyone, then writable by the group but not its owner.
  std::string target = dir.File("Save01.lsd");
  test::WriteFile(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0044), 0);
  EXPECT_EQ(Replace(target, "new"), "the file is read-only");
  ASSERT_EQ(chmod(target.c_str(), 0064), 0);
  EXPECT_EQ(Replace(target, "new"), "permission denied");
  chmod(target.c_str(), 0644);
  EXPECT_EQ(test::ReadFile(target), "old");
}

TEST(ReplacementFile, AnImmutableFileIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can mark a file immutable";
  test::ScratchDir dir(false);
  std::string target = dir.File("Save01.lsd");
  test::WriteFile(target, "old");
  int fd = open(target.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  bool marked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= FS_IMMUTABLE_FL;
  marked = marked && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (!marked) {
    close(fd);
    GTEST_SKIP() << "this file system has no immutable files";
  }
  std::string cause = Replace(target, "new");
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(cause, "operation not permitted");
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Save01.lsd"}));
}

// The replacement keeps the mode of the file it replaces; a new file gets
// the mode any new file gets, the umask applied, and the umask is as it was.
TEST(ReplacementFile, TheModeOfTheOldFileIsKept) {
  test::ScratchDir dir(false);
  const mode_t old_mask = umask(022);
  std::string target = dir.File("Save01.lsd");
  test::WriteFile(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  EXPECT_EQ(Replace(target, "new"), "");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // A file its owner may write but not read.
  ASSERT_EQ(chmod(target.c_str(), 0200), 0);
  EXPECT_EQ(Replace(target, "newer"), "");
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0200u);
  EXPECT_EQ(info.st_size, 5);

  std::string fresh = dir.File("Save02.lsd");
  EXPECT_EQ(Replace(fresh, "new"), "");
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(umask(old_mask), 022u);
}

#endif

// The finished file cannot take the target's place (here a directory put
// there after the temporary file was made): the old one stays, the
// temporary file goes.
TEST(ReplacementFile, AFailedCommitKeepsTheOldFileAndRemovesTheTemporary) {
  test::ScratchDir dir(false);
  std::string target = dir.File("Save01.lsd");
  {
    ReplacementFile file(target);
    ASSERT_TRUE(file.Ok()) << file.Error();
    test::WriteFile(file.TempPath(), "new");
    std::filesystem::create_directory(target);
    test::WriteFile(target + "/inside", "kept");
    EXPECT_FALSE(file.Commit());
#ifdef _WIN32
    EXPECT_EQ(file.Error(), "the finished file could not replace the old one (permission denied)");
#else
    EXPECT_EQ(file.Error(), "the finished file could not replace the old one (is a directory)");
#endif
  }
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Save01.lsd"}));
  EXPECT_EQ(test::ReadFile(target + "/inside"), "kept");
}

#ifndef _WIN32
// A link whose file does not exist yet: that file is created and the link
// stays, as it does for a link to an existing file.
TEST(ReplacementFile, ADanglingLinkGetsTheFileItNames) {
  struct Case {
    const char* name;
    const char* link;                                             // within the scratch folder
    std::function<std::string(const std::string& dir)> link_to;  // the link's text
  };
  const Case cases[] = {
      {"relative", "game/Save01.lsd", [](const std::string&) { return "../saves/Save01.lsd"; }},
      {"absolute", "game/Save01.lsd", [](const std::string& d) { return d + "/saves/Save01.lsd"; }},
      {"a bare name's", "Save01.lsd", [](const std::string&) { return "saves/Save01.lsd"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    std::filesystem::create_directory(dir.File("saves"));
    std::filesystem::create_directory(dir.File("game"));
    std::string link = dir.File(c.link);
    std::filesystem::create_symlink(c.link_to(dir.path()), link);
    EXPECT_EQ(Replace(link, "new"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::ReadFile(dir.File("saves/Save01.lsd")), "new");
    EXPECT_EQ(Entries(dir.File("saves")), (std::set<std::string>{"Save01.lsd"}));
  }
  // A bare name, relative to the current folder.
  test::ScratchDir here;
  std::filesystem::create_directory("saves");
  std::filesystem::create_symlink("saves/Save01.lsd", "Save01.lsd");
  EXPECT_EQ(Replace("Save01.lsd", "new"), "");
  EXPECT_TRUE(std::filesystem::is_symlink("Save01.lsd"));
  EXPECT_EQ(test::ReadFile("saves/Save01.lsd"), "new");
}

TEST(ReplacementFile, AChainOfLinksEndingNowhereIsFollowedToItsEnd) {
  test::ScratchDir dir(false);
  std::filesystem::create_symlink("second.lsd", dir.File("Save01.lsd"));
  std::filesystem::create_symlink("real.lsd", dir.File("second.lsd"));
  EXPECT_EQ(Replace(dir.File("Save01.lsd"), "new"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("Save01.lsd")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("second.lsd")));
  EXPECT_EQ(test::ReadFile(dir.File("real.lsd")), "new");
}
#endif

// A write killed part way leaves its temporary file; the next successful
// write of the same target removes it once it is old, and touches nothing
// that may belong to anyone else.
TEST(ReplacementFile, StaleTemporariesOfTheTargetAreRemovedByTheNextWrite) {
  test::ScratchDir dir(false);
  const int kOld = 11 * 60;
  std::set<std::string> kept_old = {
      "Save01.xml.tmp-Ab12Cd",     // another target's
      "XSave01.lsd.tmp-Ab12Cd",    // another target's, with ours inside its name
      "Save01.lsd.tmp-Ab12Cde",    // not six characters
      "Save01.lsd.tmp-Ab12C",      // not six characters
      "Save01.lsd.tmp-Ab_2Cd",     // not letters and digits
      "Save01.lsd.tmp-",           // nothing after the suffix
      "Save01.lsd.bak",            // a backup
      "Save01.lsd.tmp-LinkTo",     // a link, not a file
      "Save01.lsd.tmp-Folder",     // a folder, not a file
  };
  for (const std::string& name : kept_old) {
    if (name == "Save01.lsd.tmp-Folder") {
      std::filesystem::create_directory(dir.File(name));
#ifdef _WIN32
      continue;  // the standard library cannot set a folder's time there
#endif
    } else if (name != "Save01.lsd.tmp-LinkTo") {
      test::WriteFile(dir.File(name), "someone's");
    } else {
      continue;
    }
    SetAge(dir.File(name), kOld);
  }
#ifdef _WIN32
  kept_old.erase("Save01.lsd.tmp-LinkTo");
#else
  // The link's own time, not its target's.
  std::filesystem::create_symlink("Save01.lsd.bak", dir.File("Save01.lsd.tmp-LinkTo"));
  struct timeval old[2] = {{time(nullptr) - kOld, 0}, {time(nullptr) - kOld, 0}};
  ASSERT_EQ(lutimes(dir.File("Save01.lsd.tmp-LinkTo").c_str(), old), 0);
#endif
  test::WriteFile(dir.File("Save01.lsd.tmp-Zz9Yy8"), "a write going on now");
  SetAge(dir.File("Save01.lsd.tmp-Zz9Yy8"), 9 * 60);
  test::WriteFile(dir.File("Save01.lsd.tmp-Old123"), "killed");
  SetAge(dir.File("Save01.lsd.tmp-Old123"), kOld);
  test::WriteFile(dir.File("Save01.lsd.tmp-a1B2c3"), "killed long ago");
  SetAge(dir.File("Save01.lsd.tmp-a1B2c3"), 30 * 24 * 3600);

  // A write that fails removes nothing.
  {
    ReplacementFile failed(dir.File("Save01.lsd"));
    ASSERT_TRUE(failed.Ok());
  }
  EXPECT_EQ(Entries(dir.path()).count("Save01.lsd.tmp-Old123"), 1u);

  EXPECT_EQ(Replace(dir.File("Save01.lsd"), "new"), "");
  std::set<std::string> expected = kept_old;
  expected.insert({"Save01.lsd", "Save01.lsd.tmp-Zz9Yy8"});
  EXPECT_EQ(Entries(dir.path()), expected);
  EXPECT_EQ(test::ReadFile(dir.File("Save01.lsd.tmp-Zz9Yy8")), "a write going on now");
}

// Many files written into one folder (a whole game converted at once):
// each write removes its own target's leftovers and no other's.
TEST(ReplacementFile, EachTargetsStaleTemporariesGoWithItsOwnWrite) {
  test::ScratchDir dir(false);
  for (const char* name : {"Map0001.lmu.tmp-Old111", "Map0002.lmu.tmp-Old222", "Map0002.lmu.tmp-Old333"}) {
    test::WriteFile(dir.File(name), "killed");
    SetAge(dir.File(name), 11 * 60);
  }
  EXPECT_EQ(Replace(dir.File("Map0001.lmu"), "first"), "");
  EXPECT_EQ(Entries(dir.path()),
            (std::set<std::string>{"Map0001.lmu", "Map0002.lmu.tmp-Old222", "Map0002.lmu.tmp-Old333"}));
  EXPECT_EQ(Replace(dir.File("Map0001.lmu"), "again"), "");
  EXPECT_EQ(Replace(dir.File("Map0002.lmu"), "second"), "");
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Map0001.lmu", "Map0002.lmu"}));
}

// A bare name is in the current folder of the moment: after a change of
// directory, the same name's leftovers are those of the new folder.
TEST(ReplacementFile, ABareNamesLeftoversAreThoseOfTheCurrentFolder) {
  {
    test::ScratchDir first;
    EXPECT_EQ(Replace("Save01.lsd", "first"), "");
  }
  test::ScratchDir second;
  test::WriteFile("Save01.lsd.tmp-Old111", "killed");
  SetAge("Save01.lsd.tmp-Old111", 11 * 60);
  EXPECT_EQ(Replace("Save01.lsd", "second"), "");
  EXPECT_EQ(Entries("."), (std::set<std::string>{"Save01.lsd"}));
}

// What a write of a bare name found in its folder is that folder's, also
// for a write by full path after a change of directory.
TEST(ReplacementFile, LeftoversFoundThroughABareNameStayThoseOfTheirFolder) {
  test::ScratchDir first(false);
  test::ScratchDir second(false);
  for (const test::ScratchDir* dir : {&first, &second}) {
    test::WriteFile(dir->File("Old.lmu.tmp-abc123"), "killed");
    SetAge(dir->File("Old.lmu.tmp-abc123"), 11 * 60);
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(first.path());
  EXPECT_EQ(Replace("New.lmu", "new"), "");
  std::filesystem::current_path(second.path());
  EXPECT_EQ(Replace(first.File("Old.lmu"), "old"), "");
  std::filesystem::current_path(previous);
  EXPECT_EQ(Entries(first.path()), (std::set<std::string>{"New.lmu", "Old.lmu"}));
  EXPECT_EQ(Entries(second.path()), (std::set<std::string>{"Old.lmu.tmp-abc123"}));
}

TEST(ReplacementFile, TemporaryNamesAreRecognisedExactly) {
  EXPECT_TRUE(tamarak::IsTemporaryOf("Save01.lsd.tmp-aZ09xY", "Save01.lsd"));
  EXPECT_FALSE(tamarak::IsTemporaryOf("Save01.lsd.tmp-aZ09x", "Save01.lsd"));
  EXPECT_FALSE(tamarak::IsTemporaryOf("Save01.lsd.tmp-aZ09xY", "Save01.xml"));
  EXPECT_FALSE(tamarak::IsTemporaryOf("Save01.lsd.TMP-aZ09xY", "Save01.lsd"));
  EXPECT_FALSE(tamarak::IsTemporaryOf(".tmp-aZ09xY", ""));
  EXPECT_EQ(tamarak::FolderOf("Save01.lsd"), ".");
  EXPECT_EQ(tamarak::FolderOf("/Save01.lsd"), "/");
  EXPECT_EQ(tamarak::FolderOf("game/saves/Save01.lsd"), "game/saves");
  EXPECT_EQ(tamarak::NameOf("game/saves/Save01.lsd"), "Save01.lsd");
  // A message about a bare name's folder does not end in ". ." .
  EXPECT_EQ(tamarak::FolderPhrase("."), "the current folder");
  EXPECT_EQ(tamarak::FolderPhrase("game/saves"), "the folder game/saves");
  // A temporary file's own path, also beside a file at the root, where
  // joining the folder and the name with a separator would double it.
  EXPECT_EQ(tamarak::SiblingPath("game/saves/Save01.lsd", "x"), "game/saves/x");
  EXPECT_EQ(tamarak::SiblingPath("/Save01.lsd", "x"), "/x");
  EXPECT_EQ(tamarak::SiblingPath("Save01.lsd", "x"), "x");
#ifdef _WIN32
  EXPECT_EQ(tamarak::SiblingPath("\\Save01.lsd", "x"), "\\x");
  EXPECT_EQ(tamarak::SiblingPath("C:\\Save01.lsd", "x"), "C:\\x");
#endif
  // Two names for the same target are not the same name.
  EXPECT_NE(tamarak::RandomTemporaryLetters(), tamarak::RandomTemporaryLetters());
  EXPECT_TRUE(tamarak::IsTemporaryOf("Save01.lsd.tmp-" + tamarak::RandomTemporaryLetters(), "Save01.lsd"));
}

}  // namespace
