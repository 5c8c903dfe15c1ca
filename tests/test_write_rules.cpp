// The programs' rules for what they write into a game folder that may hold
// anything an archive brought: links are followed only within the folder,
// an output that is no regular file is refused without waiting on it, a
// file replaced keeps its owner and mode and the .bak gets the save's, and
// the clean-up of interrupted writes removes only the program's own files.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "program_runner.h"

namespace {

using test::kPackBanner;
using test::kUnpackBanner;
using test::Outcome;

class WriteRulesTest : public test::ProgramsTest {
 protected:
  Outcome Tamarak(const std::string& args) { return Execute(TAMARAK_TAMARAK, args, "k"); }

  static std::map<std::string, std::string> Listing(const std::string& folder) { return test::FolderListing(folder); }
  std::map<std::string, std::string> Game() const { return Listing(game_.path()); }

  // A folder beside the game, for files that no write of the game's may
  // reach.
  test::ScratchDir elsewhere_{false};
};

std::string LinkRefusal(const std::string& link, const std::string& leads_to) {
  return "Couldn't write " + link + ": it is a link to " + leads_to +
         ", outside the current folder, so it was not followed; delete the link to write a file in its place.\n";
}

// The message ends the error output; warnings that are not about the
// write (an assumed code page, a newer save) may come before it.
::testing::AssertionResult EndsWith(const std::string& err, const std::string& message) {
  if (err.size() >= message.size() && err.compare(err.size() - message.size(), message.size(), message) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the error output\n" << err << "does not end with\n" << message;
}

struct ModeAndOwner {
  unsigned mode = 0;
  long long owner = -1;
  long long group = -1;
  bool regular = false;
};

ModeAndOwner Of(const std::string& path) {
  struct stat info;
  ModeAndOwner of;
  if (lstat(path.c_str(), &info) != 0) return of;
  of.mode = info.st_mode & 07777;
  of.owner = info.st_uid;
  of.group = info.st_gid;
  of.regular = S_ISREG(info.st_mode);
  return of;
}

}  // namespace

// A document linked to a file outside the game folder (as an archive can
// bring it) is not written through, whether that file exists or not: the
// user's file stays, nothing is made there, and the message names both.
TEST_F(WriteRulesTest, UnpacksaveRefusesALinkOutOfTheFolder) {
  struct Case {
    const char* what;
    const char* outside_file;  // the link's target in the folder beside the game
    bool exists;
  };
  const Case cases[] = {{"to an existing file", "somefile", true}, {"dangling", "new.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBinary("Save01.lsd");
    const std::string outside = elsewhere_.File(c.outside_file);
    if (c.exists) test::WriteFile(outside, "the user's own file");
    std::filesystem::remove(game_.File("Save01.xml"));
    std::filesystem::create_symlink(outside, game_.File("Save01.xml"));
    const auto game = Game();
    const auto beside = Listing(elsewhere_.path());

    Outcome run = Unpack("1", "k");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, std::string(kUnpackBanner) + "Saving Save Save01.xml failed!\n" + test::kKeyPrompt);
    EXPECT_TRUE(EndsWith(run.err, LinkRefusal("Save01.xml", outside)));
    EXPECT_EQ(Game(), game);
    EXPECT_EQ(Listing(elsewhere_.path()), beside);
  }
}

// Within the folder a link is followed as before, also one that names a
// file yet to be made; and a game folder reached through a link is that
// folder, for the links in it too.
TEST_F(WriteRulesTest, LinksWithinTheFolderAreFollowed) {
  PutBinary("Save01.lsd");
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), document));
  std::filesystem::create_symlink("Save01.mine.xml", game_.File("Save01.xml"));
  Outcome created = Unpack("1");
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(test::ReadFile(game_.File("Save01.mine.xml")), document);
  test::WriteFile(game_.File("Save01.mine.xml"), "edited");
  Outcome replaced = Unpack("1");
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(test::ReadFile(game_.File("Save01.mine.xml")), document);
  EXPECT_TRUE(std::filesystem::is_symlink(game_.File("Save01.xml")));

  const std::string shortcut = elsewhere_.File("game");
  std::filesystem::create_directory_symlink(game_.path(), shortcut);
  std::filesystem::create_symlink("Save01.lsd.mine.xml", game_.File("Save01.lsd.xml"));
  Outcome through = Tamarak("unpack " + shortcut + "/Save01.lsd");
  EXPECT_EQ(through.status, 0) << through.err;
  Outcome back = Tamarak("pack " + shortcut + "/Save01.lsd.xml -o " + shortcut + "/Save02.lsd");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(test::ReadFile(game_.File("Save02.lsd")), test::ReadFile(game_.File("Save01.lsd")));
}

// packsave's output through a link out of the folder is refused like
// unpacksave's; its .bak through such a link is made as a file of its
// own, and the file the link named stays as it was.
TEST_F(WriteRulesTest, PacksaveNeverWritesOutOfTheFolder) {
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd", tamarak::Save{});
  const std::string old_save = test::ReadFile(game_.File("Save01.lsd"));
  const std::string theirs = elsewhere_.File("theirs");
  test::WriteFile(theirs, "the user's own file");
  std::filesystem::create_symlink(theirs, game_.File("Save01.lsd.bak"));
  Outcome kept = Pack("1");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_TRUE(Of(game_.File("Save01.lsd.bak")).regular);
  EXPECT_EQ(test::ReadFile(game_.File("Save01.lsd.bak")), old_save);
  EXPECT_EQ(test::ReadFile(theirs), "the user's own file");

  std::filesystem::remove(game_.File("Save01.lsd"));
  std::filesystem::create_symlink(theirs, game_.File("Save01.lsd"));
  const auto game = Game();
  Outcome refused = Pack("1", "k");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, std::string(kPackBanner) + "\nSaving Save Save01.lsd failed!\n" + test::kKeyPrompt);
  EXPECT_TRUE(EndsWith(refused.err, LinkRefusal("Save01.lsd", theirs)));
  EXPECT_EQ(Game(), game);
  EXPECT_EQ(test::ReadFile(theirs), "the user's own file");
}

// A FIFO where an output goes would make the program wait for a reader for
// ever: each is refused at once, nothing else changes, and the message
// says what is in the way.
TEST_F(WriteRulesTest, AFifoInAnOutputsPlaceIsRefused) {
  struct Case {
    const char* what;
    const char* fifo;
    std::function<Outcome()> run;
    std::string err;
  };
  const std::string fifo = "it is a FIFO (a named pipe), not a file";
  const std::vector<Case> cases = {
      {"unpacksave's document", "Save01.xml", [this] { return Unpack("1", "k"); },
       "Couldn't write Save01.xml: " + fifo + ".\n"},
      {"packsave's save", "Save01.lsd", [this] { return Pack("1", "k"); },
       "Couldn't write Save01.lsd: " + fifo + ".\n"},
      {"packsave's backup", "Save01.lsd.bak", [this] { return Pack("1", "k"); },
       "Couldn't keep the old Save01.lsd as Save01.lsd.bak: " + fifo + ".\nSave01.lsd was left as it was.\n"},
      {"a batch output", "Save01.lsd.xml", [this] { return Tamarak("unpack Save01.lsd"); },
       "Couldn't write Save01.lsd.xml: " + fifo + ".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(game_.path())) std::filesystem::remove(entry.path());
    PutDocument("Save01.xml");
    if (std::string(c.fifo) != "Save01.lsd") PutBinary("Save01.lsd");
    std::filesystem::remove(game_.File(c.fifo));
    ASSERT_EQ(mkfifo(game_.File(c.fifo).c_str(), 0644), 0);
    const auto game = Game();
    Outcome run = c.run();
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, -1) << "stopped after waiting on the FIFO";
    EXPECT_TRUE(EndsWith(run.err, c.err));
    EXPECT_EQ(Game(), game);
  }
}

// The .bak gets the mode of the save it keeps (a private save stays
// private), and a .bak that cannot be made says why.
TEST_F(WriteRulesTest, TheBakTakesTheSavesModeAndSaysWhyItCouldNotBeMade) {
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  ASSERT_EQ(chmod(game_.File("Save01.lsd").c_str(), 0600), 0);
  Outcome packed = Pack("1");
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(Of(game_.File("Save01.lsd.bak")).mode, 0600u);
  EXPECT_EQ(Of(game_.File("Save01.lsd")).mode, 0600u);

  std::filesystem::remove(game_.File("Save01.lsd.bak"));
  std::filesystem::create_directory(game_.File("Save01.lsd.bak"));
  const auto game = Game();
  Outcome refused = Pack("1", "k");
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(EndsWith(refused.err,
                       "Couldn't keep the old Save01.lsd as Save01.lsd.bak: it is a directory.\n"
                       "Save01.lsd was left as it was.\n"));
  EXPECT_EQ(Game(), game);
}

// Run by the super-user (an installer, a server's game folder), a file
// replaced stays its owner's, and the .bak is the save owner's too.
TEST_F(WriteRulesTest, FilesReplacedKeepTheirOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can give a file to another user";
  PutDocument("Save01.xml");
  PutBinary("Save01.lsd");
  for (const char* name : {"Save01.xml", "Save01.lsd"}) {
    ASSERT_EQ(chown(game_.File(name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(game_.File(name).c_str(), 0640), 0);
  }
  EXPECT_EQ(Pack("1").status, 0);
  EXPECT_EQ(Unpack("1").status, 0);
  for (const char* name : {"Save01.xml", "Save01.lsd", "Save01.lsd.bak"}) {
    SCOPED_TRACE(name);
    const ModeAndOwner of = Of(game_.File(name));
    EXPECT_EQ(of.owner, 65534);
    EXPECT_EQ(of.group, 65534);
    EXPECT_EQ(of.mode, 0640u);
  }
}

// Only names that only the programs make are cleaned up: a user's file
// named like a temporary one stays, however old, while the program's own
// leftover goes.
TEST_F(WriteRulesTest, TheCleanUpLeavesTheUsersFiles) {
  PutDocument("Save01.xml");
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"Save01.lsd.tmp-backup", "Save01.lsd.~tamarak-k3J9xQ2mZ8aB.tmp"}) {
    PutFile(name, "someone's");
    std::filesystem::last_write_time(game_.File(name), old_time);
  }
  EXPECT_EQ(Pack("1").status, 0);
  EXPECT_TRUE(std::filesystem::exists(game_.File("Save01.lsd.tmp-backup")));
  EXPECT_FALSE(std::filesystem::exists(game_.File("Save01.lsd.~tamarak-k3J9xQ2mZ8aB.tmp")));
}

#endif
