// The command's look at a file before converting or editing it: the kind
// comes from the first bytes, and a file it cannot look at says why.
#include "file_head.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"
#include "test_support.h"

namespace {

using tamarak::FileKind;
using tamarak::Status;

TEST(FileHead, TheKindComesFromTheContents) {
  std::string save, database, tree;
  ASSERT_TRUE(tamarak::WriteBinary(test::SampleSave(), save));
  ASSERT_TRUE(tamarak::WriteDocument(tamarak::Database(), database));
  ASSERT_TRUE(tamarak::WriteBinary(tamarak::TreeMap(), tree));
  struct Case {
    const char* name;  // named against its kind: the name says nothing
    std::string bytes;
    bool known;
    FileKind kind;
    bool is_document;
  } cases[] = {
      {"a.xml", save, true, FileKind::kSave, false},
      {"b.lsd", database, true, FileKind::kDatabase, true},
      {"c.ldb", tree, true, FileKind::kMapTree, false},
      {"d.lsd", "not a file of the game", false, FileKind::kSave, false},
      {"e.lsd", "", false, FileKind::kSave, false},
      // The header alone, cut where the head would be: still that kind.
      {"f.lmt", save.substr(0, 12), true, FileKind::kSave, false},
  };
  test::ScratchDir dir(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dir.File(c.name), c.bytes);
    const FileHead head = ReadFileHead(dir.File(c.name));
    ASSERT_TRUE(head.read) << head.read.message;
    EXPECT_EQ(head.known, c.known);
    if (!c.known) continue;
    EXPECT_EQ(head.kind, c.kind);
    EXPECT_EQ(head.is_document, c.is_document);
  }
}

// What cannot be looked at is refused by the open's own checks, naming the
// file; no kind is claimed for it.
TEST(FileHead, AFileThatCannotBeReadSaysWhy) {
  test::ScratchDir dir(false);
  std::filesystem::create_directory(dir.File("Save01.lsd"));
  struct Case {
    std::string path;
    Status status;
  } cases[] = {
      {dir.File("Save02.lsd"), Status::kMissing},
      {dir.File("Save01.lsd"), Status::kNotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileHead head = ReadFileHead(c.path);
    EXPECT_EQ(head.read.status, c.status);
    EXPECT_NE(head.read.message.find(c.path), std::string::npos) << head.read.message;
    EXPECT_FALSE(head.known);
  }
}

}  // namespace
