// Unpacking over a document edited since its binary file was saved keeps
// the edited one as NAME.bak and says so; both unpacking programs.
#include <filesystem>

#include "program_runner.h"

namespace {

using test::Outcome;
namespace fs = std::filesystem;

struct Unpacker {
  const char* program;
  const char* args;
  const char* document;  // what it writes from Save01.lsd
};

const Unpacker kUnpackers[] = {
    {TAMARAK_TAMARAK, "unpack Save01.lsd", "Save01.lsd.xml"},
    {TAMARAK_UNPACKSAVE, "1", "Save01.xml"},
};

class DocumentBackupTest : public test::ProgramsTest {
 protected:
  // The binary save, and a document beside it `edited` or as unpacking
  // writes it, saved `seconds` after the binary (before it when negative).
  void PutPair(const std::string& document, bool edited, int seconds) {
    PutFile("RPG_RT.ini", "[Tamarak]\nEncoding=1252\n");  // no hint about the code page
    PutBinary("Save01.lsd");
    tamarak::Save save = test::SampleSave();
    if (edited) save.title.hero_name = "Edited";
    PutDocument(document, save);
    const fs::path binary = game_.File("Save01.lsd");
    fs::last_write_time(game_.File(document), fs::last_write_time(binary) + std::chrono::seconds(seconds));
  }
  std::string Read(const std::string& name) const { return test::ReadFile(game_.File(name)); }
  bool Exists(const std::string& name) const { return fs::exists(game_.File(name)); }
};

TEST_F(DocumentBackupTest, AnEditedNewerDocumentIsKeptBeforeItIsReplaced) {
  for (const Unpacker& unpacker : kUnpackers) {
    SCOPED_TRACE(unpacker.program);
    const std::string document = unpacker.document;
    const std::string backup = document + ".bak";
    std::string fresh;
    ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), fresh));
    struct Case {
      bool edited;
      int seconds;  // the document's time after the binary's
      bool kept;
    };
    for (const Case& c : {Case{true, 60, true}, Case{false, 60, false}, Case{true, -60, false}}) {
      SCOPED_TRACE(std::string(c.edited ? "edited" : "as unpacked") + ", " + std::to_string(c.seconds) + " s");
      fs::remove(game_.File(backup));
      PutPair(document, c.edited, c.seconds);
      const std::string old_document = Read(document);
      Outcome run = Execute(unpacker.program, unpacker.args, "");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Read(document), fresh) << "the document is replaced";
      EXPECT_EQ(Exists(backup), c.kept);
      if (c.kept) {
        EXPECT_EQ(Read(backup), old_document);
        EXPECT_EQ(run.err, document + " was newer than Save01.lsd and held other contents (an edit?); it was kept as " +
                               backup + " before being replaced.\n");
      } else {
        EXPECT_EQ(run.err, "");
      }
    }
  }
}

// Where the copy cannot be made, the edited document is not replaced.
TEST_F(DocumentBackupTest, AnEditThatCannotBeKeptIsNotReplaced) {
  for (const Unpacker& unpacker : kUnpackers) {
    SCOPED_TRACE(unpacker.program);
    const std::string document = unpacker.document;
    PutPair(document, true, 60);
    // A folder where the copy would go: no file can be put in its place.
    fs::create_directory(game_.File(document + ".bak"));
    PutFile(document + ".bak/inside", "keeps the folder from being replaced");
    const auto before = Files();
    Outcome run = Execute(unpacker.program, unpacker.args, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Couldn't keep the old " + document + " as " + document + ".bak"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(document + " was left as it was, since it is newer than Save01.lsd"), std::string::npos)
        << run.err;
    EXPECT_TRUE(Files() == before);
    fs::remove_all(game_.File(document + ".bak"));
  }
}

#ifndef _WIN32
// A document that is a link out of the folder is not written, and its
// target's contents are not brought into the folder as a copy either.
TEST_F(DocumentBackupTest, ALinkOutOfTheFolderIsNotCopied) {
  test::ScratchDir elsewhere(false);
  for (const Unpacker& unpacker : kUnpackers) {
    SCOPED_TRACE(unpacker.program);
    const std::string document = unpacker.document;
    PutPair(document, false, 0);
    fs::remove(game_.File(document));
    test::WriteFile(elsewhere.File("somefile"), "the user's own file");
    const auto later = fs::last_write_time(game_.File("Save01.lsd")) + std::chrono::hours(1);
    fs::last_write_time(elsewhere.File("somefile"), later);
    fs::create_symlink(elsewhere.File("somefile"), game_.File(document));
    Outcome run = Execute(unpacker.program, unpacker.args, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("outside the current folder"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("was kept as"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(document + ".bak"));
    EXPECT_EQ(test::ReadFile(elsewhere.File("somefile")), "the user's own file");
    fs::remove(game_.File(document));
  }
}
#endif

}  // namespace
