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

#include "tamarak/file_access.h"
#include "platform/temporary_names.h"
#include "test_support.h"

using tamarak::ReplacementFile;

namespace {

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
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Save01.lsd"}));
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
       "a.lsd", [](const std::string&) { return "it leads through a loop of links that never reaches a file"; }},
#endif
  };
  std::error_code ignored;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    c.make(dir.path());
    const auto before = test::FolderNames(dir.path());
    const std::string old_bytes = test::ReadFile(dir.File("Save01.lsd"));
    EXPECT_EQ(Replace(dir.File(c.target), "new"), c.cause(dir.path()));
    EXPECT_EQ(test::FolderNames(dir.path()), before);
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
  EXPECT_EQ(test::FolderNames(folder), (std::set<std::string>{"Save01.lsd"}));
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
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Save01.lsd"}));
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
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Save01.lsd"}));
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
    EXPECT_EQ(test::FolderNames(dir.File("saves")), (std::set<std::string>{"Save01.lsd"}));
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

tamarak::ReplacementRules Guarded() {
  tamarak::ReplacementRules rules;
  rules.guarded = true;
  return rules;
}

std::string ReplaceGuarded(const std::string& target, const std::string& bytes) {
  ReplacementFile file(target, Guarded());
  if (!file.Ok()) return file.Error();
  test::WriteFile(file.TempPath(), bytes);
  if (!file.Commit()) return file.Error();
  return "";
}

// Guarded, a link is followed only to a file of its own folder (existing
// or not); one that leads anywhere else is refused, naming where it leads,
// and nothing is written on either side.
TEST(ReplacementFile, GuardedLinksAreFollowedOnlyWithinTheirFolder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name in game/, the link's text
    std::string written;  // within the scratch folder; "" when refused
    std::string leads_to;  // when refused: within the scratch folder
  };
  const std::vector<Case> cases = {
      {"to a file beside it", {{"Save01.lsd", "real.lsd"}}, "game/real.lsd", ""},
      {"to a file beside it, the long way", {{"Save01.lsd", "../game/real.lsd"}}, "game/real.lsd", ""},
      {"dangling, beside it", {{"Save01.lsd", "new.lsd"}}, "game/new.lsd", ""},
      {"a chain that stays", {{"Save01.lsd", "second.lsd"}, {"second.lsd", "real.lsd"}}, "game/real.lsd", ""},
      {"to another folder", {{"Save01.lsd", "../outside/real.lsd"}}, "", "outside/real.lsd"},
      {"dangling, to another folder", {{"Save01.lsd", "../outside/new.lsd"}}, "", "outside/new.lsd"},
      {"into a folder within", {{"Save01.lsd", "sub/real.lsd"}}, "", "game/sub/real.lsd"},
      {"a chain that leaves", {{"Save01.lsd", "second.lsd"}, {"second.lsd", "../outside/real.lsd"}}, "",
       "outside/real.lsd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    for (const char* folder : {"game", "game/sub", "outside"}) std::filesystem::create_directory(dir.File(folder));
    for (const char* file : {"game/real.lsd", "game/sub/real.lsd", "outside/real.lsd"}) test::WriteFile(dir.File(file), "old");
    for (const auto& link : c.links) std::filesystem::create_symlink(link.second, dir.File("game/" + link.first));
    const auto outside = test::FolderNames(dir.File("outside"));
    const auto game = test::FolderNames(dir.File("game"));
    const std::string target = dir.File("game/Save01.lsd");
    if (c.written.empty()) {
      EXPECT_EQ(ReplaceGuarded(target, "new"), "it is a link to " + dir.File(c.leads_to) + ", outside the folder " +
                                                   dir.File("game") +
                                                   ", so it was not followed; delete the link to write a file in its place");
      EXPECT_EQ(test::FolderNames(dir.File("game")), game);
    } else {
      EXPECT_EQ(ReplaceGuarded(target, "new"), "");
      EXPECT_EQ(test::ReadFile(dir.File(c.written)), "new");
      EXPECT_TRUE(std::filesystem::is_symlink(target));
    }
    EXPECT_EQ(test::FolderNames(dir.File("outside")), outside);
    EXPECT_EQ(test::ReadFile(dir.File("outside/real.lsd")), "old");
    EXPECT_EQ(test::ReadFile(dir.File("game/sub/real.lsd")), "old");
  }
}

// "The same folder" is the folder after its own links are resolved: a game
// folder reached through a link is the folder it leads to.
TEST(ReplacementFile, AFolderReachedThroughALinkIsItsOwnFolder) {
  test::ScratchDir dir(false);
  std::filesystem::create_directory(dir.File("game"));
  std::filesystem::create_directory_symlink("game", dir.File("shortcut"));
  std::filesystem::create_symlink(dir.File("shortcut/real.lsd"), dir.File("game/Save01.lsd"));
  EXPECT_EQ(ReplaceGuarded(dir.File("shortcut/Save01.lsd"), "through the link"), "");
  EXPECT_EQ(test::ReadFile(dir.File("game/real.lsd")), "through the link");
  EXPECT_EQ(ReplaceGuarded(dir.File("shortcut/Save02.lsd"), "a new file"), "");
  EXPECT_EQ(test::ReadFile(dir.File("game/Save02.lsd")), "a new file");
}

// Guarded, what is no regular file is refused before it is opened: opening
// a FIFO for writing would wait for a reader for ever. Unguarded, a device
// is still written to (the library's callers may mean it).
TEST(ReplacementFile, GuardedOutputsThatAreNoRegularFileAreRefused) {
  test::ScratchDir dir(false);
  ASSERT_EQ(mkfifo(dir.File("Save01.xml").c_str(), 0644), 0);
  std::filesystem::create_symlink("Save01.xml", dir.File("Save02.xml"));
  for (const char* name : {"Save01.xml", "Save02.xml"}) {
    SCOPED_TRACE(name);
    ReplacementFile file(dir.File(name), Guarded());
    EXPECT_FALSE(file.Ok());
    EXPECT_EQ(file.Error(), "it is a FIFO (a named pipe), not a file");
  }
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Save01.xml", "Save02.xml"}));
  ReplacementFile device("/dev/null");
  EXPECT_TRUE(device.Ok());
  EXPECT_EQ(device.TempPath(), "/dev/null");
}

// A file of the program's own (a backup) replaces a link in its place
// instead of following it, and takes the mode of the file it copies, also
// one that leaves its owner no write permission.
TEST(ReplacementFile, AFileLikeAnotherReplacesALinkAndTakesItsMode) {
  test::ScratchDir dir(false);
  std::filesystem::create_directory(dir.File("outside"));
  test::WriteFile(dir.File("outside/theirs"), "theirs");
  std::filesystem::create_symlink(dir.File("outside/theirs"), dir.File("Save01.lsd.bak"));
  test::WriteFile(dir.File("Save01.lsd"), "save");
  for (mode_t mode : {mode_t(0600), mode_t(0440)}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(dir.File("Save01.lsd").c_str(), mode), 0);
    tamarak::ReplacementRules rules = Guarded();
    rules.replace_links = true;
    rules.like = dir.File("Save01.lsd");
    ReplacementFile file(dir.File("Save01.lsd.bak"), rules);
    ASSERT_TRUE(file.Ok()) << file.Error();
    test::WriteFile(file.TempPath(), "kept");
    ASSERT_TRUE(file.Commit()) << file.Error();
    struct stat info;
    ASSERT_EQ(lstat(dir.File("Save01.lsd.bak").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(test::ReadFile(dir.File("Save01.lsd.bak")), "kept");
    chmod(dir.File("Save01.lsd.bak").c_str(), 0600);
  }
  EXPECT_EQ(test::ReadFile(dir.File("outside/theirs")), "theirs");
}

// Replaced by the super-user, a file stays its owner's, with its mode
// (set-group-ID included, which a change of owner clears).
TEST(ReplacementFile, GuardedTheOwnerOfTheFileReplacedIsKept) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can give a file to another user";
  test::ScratchDir dir(false);
  const std::string target = dir.File("Save01.lsd");
  test::WriteFile(target, "old");
  ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(target.c_str(), 02640), 0);
  EXPECT_EQ(ReplaceGuarded(target, "new"), "");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 02640u);
  EXPECT_EQ(test::ReadFile(target), "new");
}

// A name the file system takes gets written however near its limit, and
// its leftovers are still found; one past the limit is refused for what
// it is, and nothing is left.
TEST(ReplacementFile, NamesNearTheLengthLimitAreWritten) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit < 64 || limit > 1000) GTEST_SKIP() << "this file system's name limit is " << limit;
  std::string kana;
  while (kana.size() + 3 + 4 <= static_cast<size_t>(limit)) kana += "\xE3\x82\xBB";
  for (const std::string& name : {std::string(static_cast<size_t>(limit) - 4, 'a') + ".lsd", kana + ".lsd"}) {
    SCOPED_TRACE(name.size());
    // Each in its own folder: a folder is listed for leftovers once in ten
    // minutes.
    test::ScratchDir dir(false);
    const std::string leftover = tamarak::NewTemporaryName(name, static_cast<size_t>(limit));
    test::WriteFile(dir.File(leftover), "killed");
    SetAge(dir.File(leftover), 11 * 60);
    EXPECT_EQ(Replace(dir.File(name), "new"), "");
    EXPECT_EQ(test::ReadFile(dir.File(name)), "new");
    EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{name}));
  }
  test::ScratchDir dir(false);
  const std::string too_long(static_cast<size_t>(limit) + 1, 'a');
  EXPECT_EQ(Replace(dir.File(too_long), "new"), "its name is " + std::to_string(limit + 1) +
                                                    " bytes long, and the file system takes " + std::to_string(limit) +
                                                    " at most");
  EXPECT_TRUE(test::FolderNames(dir.path()).empty());
}
#endif

// A write killed part way leaves its temporary file; the next successful
// write of the same target removes it once it is old, and touches nothing
// that may belong to anyone else: only names that this program makes.
TEST(ReplacementFile, StaleTemporariesOfTheTargetAreRemovedByTheNextWrite) {
  test::ScratchDir dir(false);
  const int kOld = 11 * 60;
  std::set<std::string> kept_old = {
      "Save01.xml.~tamarak-Ab12Cd34Ef56.tmp",    // another target's
      "XSave01.lsd.~tamarak-Ab12Cd34Ef56.tmp",   // another target's, with ours inside its name
      "Save01.lsd.~tamarak-Ab12Cd34Ef567.tmp",   // not twelve characters
      "Save01.lsd.~tamarak-Ab12Cd34Ef5.tmp",     // not twelve characters
      "Save01.lsd.~tamarak-Ab12Cd3_Ef56.tmp",    // not letters and digits
      "Save01.lsd.~tamarak-Ab12Cd34Ef56",        // without the ending
      "Save01.lsd.~tamarak-Ab12Cd34Ef56.tmp2",   // another ending
      "Save01.lsd.~tamarak-.tmp",                // nothing between marker and ending
      "Save01.lsd.bak",                          // a backup
      "Save01.lsd.tmp-backup",                   // the user's own
      "Save01.lsd.tmp-Old123",                   // the older scheme's: no longer told from a user's
      "Save01.lsd.~tamarak-LinkToTheBak.tmp",    // a link, not a file
      "Save01.lsd.~tamarak-AFolderNamed.tmp",    // a folder, not a file
  };
  const std::string link = "Save01.lsd.~tamarak-LinkToTheBak.tmp";
  const std::string folder = "Save01.lsd.~tamarak-AFolderNamed.tmp";
  for (const std::string& name : kept_old) {
    if (name == folder) {
      std::filesystem::create_directory(dir.File(name));
#ifdef _WIN32
      continue;  // the standard library cannot set a folder's time there
#endif
    } else if (name != link) {
      test::WriteFile(dir.File(name), "someone's");
    } else {
      continue;
    }
    SetAge(dir.File(name), kOld);
  }
#ifdef _WIN32
  kept_old.erase(link);
#else
  // The link's own time, not its target's.
  std::filesystem::create_symlink("Save01.lsd.bak", dir.File(link));
  struct timeval old[2] = {{time(nullptr) - kOld, 0}, {time(nullptr) - kOld, 0}};
  ASSERT_EQ(lutimes(dir.File(link).c_str(), old), 0);
#endif
  const std::string young = "Save01.lsd.~tamarak-Zz9Yy8Xx7Ww6.tmp";
  test::WriteFile(dir.File(young), "a write going on now");
  SetAge(dir.File(young), 9 * 60);
  test::WriteFile(dir.File("Save01.lsd.~tamarak-Old123Old456.tmp"), "killed");
  SetAge(dir.File("Save01.lsd.~tamarak-Old123Old456.tmp"), kOld);
  test::WriteFile(dir.File("Save01.lsd.~tamarak-a1B2c3d4E5f6.tmp"), "killed long ago");
  SetAge(dir.File("Save01.lsd.~tamarak-a1B2c3d4E5f6.tmp"), 30 * 24 * 3600);

  // A write that fails removes nothing.
  {
    ReplacementFile failed(dir.File("Save01.lsd"));
    ASSERT_TRUE(failed.Ok());
  }
  EXPECT_EQ(test::FolderNames(dir.path()).count("Save01.lsd.~tamarak-Old123Old456.tmp"), 1u);

  EXPECT_EQ(Replace(dir.File("Save01.lsd"), "new"), "");
  std::set<std::string> expected = kept_old;
  expected.insert({"Save01.lsd", young});
  EXPECT_EQ(test::FolderNames(dir.path()), expected);
  EXPECT_EQ(test::ReadFile(dir.File(young)), "a write going on now");
}

// Many files written into one folder (a whole game converted at once):
// each write removes its own target's leftovers and no other's.
TEST(ReplacementFile, EachTargetsStaleTemporariesGoWithItsOwnWrite) {
  test::ScratchDir dir(false);
  for (const char* name : {"Map0001.lmu.~tamarak-Old111Old111.tmp", "Map0002.lmu.~tamarak-Old222Old222.tmp",
                           "Map0002.lmu.~tamarak-Old333Old333.tmp"}) {
    test::WriteFile(dir.File(name), "killed");
    SetAge(dir.File(name), 11 * 60);
  }
  EXPECT_EQ(Replace(dir.File("Map0001.lmu"), "first"), "");
  EXPECT_EQ(test::FolderNames(dir.path()),
            (std::set<std::string>{"Map0001.lmu", "Map0002.lmu.~tamarak-Old222Old222.tmp",
                                   "Map0002.lmu.~tamarak-Old333Old333.tmp"}));
  EXPECT_EQ(Replace(dir.File("Map0001.lmu"), "again"), "");
  EXPECT_EQ(Replace(dir.File("Map0002.lmu"), "second"), "");
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"Map0001.lmu", "Map0002.lmu"}));
}

// A bare name is in the current folder of the moment: after a change of
// directory, the same name's leftovers are those of the new folder.
TEST(ReplacementFile, ABareNamesLeftoversAreThoseOfTheCurrentFolder) {
  {
    test::ScratchDir first;
    EXPECT_EQ(Replace("Save01.lsd", "first"), "");
  }
  test::ScratchDir second;
  test::WriteFile("Save01.lsd.~tamarak-Old111Old111.tmp", "killed");
  SetAge("Save01.lsd.~tamarak-Old111Old111.tmp", 11 * 60);
  EXPECT_EQ(Replace("Save01.lsd", "second"), "");
  EXPECT_EQ(test::FolderNames("."), (std::set<std::string>{"Save01.lsd"}));
}

// What a write of a bare name found in its folder is that folder's, also
// for a write by full path after a change of directory.
TEST(ReplacementFile, LeftoversFoundThroughABareNameStayThoseOfTheirFolder) {
  test::ScratchDir first(false);
  test::ScratchDir second(false);
  for (const test::ScratchDir* dir : {&first, &second}) {
    test::WriteFile(dir->File("Old.lmu.~tamarak-abc123abc123.tmp"), "killed");
    SetAge(dir->File("Old.lmu.~tamarak-abc123abc123.tmp"), 11 * 60);
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(first.path());
  EXPECT_EQ(Replace("New.lmu", "new"), "");
  std::filesystem::current_path(second.path());
  EXPECT_EQ(Replace(first.File("Old.lmu"), "old"), "");
  std::filesystem::current_path(previous);
  EXPECT_EQ(test::FolderNames(first.path()), (std::set<std::string>{"New.lmu", "Old.lmu"}));
  EXPECT_EQ(test::FolderNames(second.path()), (std::set<std::string>{"Old.lmu.~tamarak-abc123abc123.tmp"}));
}

TEST(ReplacementFile, TemporaryNamesAreRecognisedExactly) {
  EXPECT_TRUE(tamarak::IsTemporaryOf("Save01.lsd.~tamarak-aZ09xYbC18wV.tmp", "Save01.lsd"));
  EXPECT_EQ(tamarak::TemporaryBaseOf("Save01.lsd.~tamarak-aZ09xYbC18wV.tmp"), "Save01.lsd");
  EXPECT_FALSE(tamarak::IsTemporaryOf("Save01.lsd.~tamarak-aZ09xYbC18w.tmp", "Save01.lsd"));
  EXPECT_FALSE(tamarak::IsTemporaryOf("Save01.lsd.~tamarak-aZ09xYbC18wV.tmp", "Save01.xml"));
  EXPECT_FALSE(tamarak::IsTemporaryOf("Save01.lsd.~TAMARAK-aZ09xYbC18wV.tmp", "Save01.lsd"));
  EXPECT_FALSE(tamarak::IsTemporaryOf(".~tamarak-aZ09xYbC18wV.tmp", ""));
  EXPECT_EQ(tamarak::TemporaryBaseOf(".~tamarak-aZ09xYbC18wV.tmp"), "");
  EXPECT_EQ(tamarak::TemporaryBaseOf("Save01.lsd.tmp-aZ09xY"), "");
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
  EXPECT_NE(tamarak::NewTemporaryName("Save01.lsd"), tamarak::NewTemporaryName("Save01.lsd"));
  EXPECT_TRUE(tamarak::IsTemporaryOf(tamarak::NewTemporaryName("Save01.lsd"), "Save01.lsd"));
}

// A name near the limit keeps only as much of itself in its temporary
// names as fits, cut between characters; the base is what they share.
TEST(ReplacementFile, TemporaryNamesOfLongNamesStayWithinTheLimit) {
  const std::string ascii(250, 'a');
  const std::string base = tamarak::TemporaryBase(ascii);
  EXPECT_EQ(base, std::string(229, 'a'));
  const std::string name = tamarak::NewTemporaryName(ascii);
  EXPECT_EQ(name.size(), tamarak::kMaxNameLength);
  EXPECT_TRUE(tamarak::IsTemporaryOf(name, base));
  // Three bytes a character: 229 would end inside the 77th.
  std::string kana;
  for (int i = 0; i < 83; ++i) kana += "\xE3\x82\xBB";
  EXPECT_EQ(tamarak::TemporaryBase(kana), kana.substr(0, 228));
  EXPECT_EQ(tamarak::TemporaryBase(kana, 100), kana.substr(0, 72));
  EXPECT_EQ(tamarak::TemporaryBase("Save01.lsd"), "Save01.lsd");
}

}  // namespace
