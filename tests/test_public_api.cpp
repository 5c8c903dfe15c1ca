// What the installed headers give a program beyond the file operations:
// reading from memory it keeps, and dispatching on a detected kind.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "streams/input_stream.h"
#include "tamarak/files.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"
#include "test_support.h"

namespace {

using tamarak::FileKind;

// The bytes in the middle of a larger buffer: a view reads exactly them,
// with no terminator or copy of its own to lean on.
TEST(MemoryReads, ReadExactlyTheCallersView) {
  const tamarak::Save save = test::SampleSave();
  std::string binary, document;
  ASSERT_TRUE(tamarak::WriteBinary(save, binary));
  ASSERT_TRUE(tamarak::WriteDocument(save, document));
  for (const std::string* form : {&binary, &document}) {
    const std::string buffer = "JUNK" + *form + "TRAILING";
    const std::string_view view = std::string_view(buffer).substr(4, form->size());
    tamarak::Save back;
    tamarak::Result read = form == &binary ? tamarak::ReadBinary(view, back) : tamarak::ReadDocument(view, back);
    ASSERT_TRUE(read) << read.message;
    EXPECT_TRUE(back == save);
    tamarak::Save spoiled;
    EXPECT_FALSE(form == &binary ? tamarak::ReadBinary(std::string_view(buffer).substr(4), spoiled)
                                 : tamarak::ReadDocument(std::string_view(buffer).substr(4), spoiled))
        << "the bytes after the view are not part of it";
  }
}

// An empty view, with no bytes behind it at all, is refused like an empty
// file, never read through its null pointer.
TEST(MemoryReads, AnEmptyViewIsRefused) {
  tamarak::Save save;
  EXPECT_FALSE(tamarak::ReadBinary(std::string_view(), save));
  EXPECT_FALSE(tamarak::ReadDocument(std::string_view(), save));
}

// A reader that gives back another byte than it read changes its own
// copy, never the caller's bytes.
TEST(MemoryReads, PushingBackAnotherByteLeavesTheCallersBytes) {
  const std::string bytes = test::FromHex("05 06");
  tamarak::LcfInputStream in(tamarak::LcfInputStream::Viewing{}, bytes, "");
  EXPECT_EQ(in.ReadInt(), 5);
  in.PushBack(0x07);
  EXPECT_EQ(in.ReadInt(), 7);
  EXPECT_EQ(in.ReadInt(), 6);
  EXPECT_EQ(bytes, test::FromHex("05 06"));
}

// Detection and dispatch come from the one list of kinds: each kind's
// header leads WithRootOf to the root record whose kind it is.
TEST(FileKinds, DetectionAndDispatchAgree) {
  struct Case {
    FileKind kind;
    const char* header;
    const char* root;
    const char* name;
  } cases[] = {
      {FileKind::kSave, "\x0b" "LcfSaveData", "<LSD>", "save"},
      {FileKind::kDatabase, "\x0b" "LcfDataBase", "<LDB>", "database"},
      {FileKind::kMap, "\x0a" "LcfMapUnit", "<LMU>", "map"},
      {FileKind::kMapTree, "\x0a" "LcfMapTree", "<LMT>", "map tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* head : {c.header, c.root}) {
      FileKind kind = FileKind::kSave;
      bool is_document = false;
      ASSERT_TRUE(tamarak::DetectKind(head, kind, is_document));
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(is_document, head == c.root);
    }
    EXPECT_STREQ(tamarak::FileKindName(c.kind), c.name);
    FileKind dispatched = tamarak::WithRootOf(c.kind, [](auto tag) {
      using Root = typename decltype(tag)::type;
      return tamarak::FileKindOf<Root>::value;
    });
    EXPECT_EQ(dispatched, c.kind);
  }
}

// A document read through the dispatch is read as its own kind.
TEST(FileKinds, DispatchReadsEachKindAsItself) {
  std::string document;
  ASSERT_TRUE(tamarak::WriteDocument(tamarak::Map(), document));
  FileKind kind = FileKind::kSave;
  bool is_document = false;
  ASSERT_TRUE(tamarak::DetectKind(document, kind, is_document));
  tamarak::Result read = tamarak::WithRootOf(kind, [&](auto tag) {
    typename decltype(tag)::type root;
    return tamarak::ReadDocument(document, root);
  });
  EXPECT_TRUE(read) << read.message;
}

}  // namespace
