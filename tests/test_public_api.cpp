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

// A file of each kind, in each form, detected and read through the
// dispatch: the root it is read into is that of its kind, and it writes
// back the same bytes, so it was read as itself and not merely accepted.
struct DispatchCase {
  const char* name;
  FileKind kind;
  std::string binary;
  std::string document;
};

template <class Root>
DispatchCase Dispatched(const char* name, const Root& record) {
  DispatchCase c{name, tamarak::FileKindOf<Root>::value, {}, {}};
  EXPECT_TRUE(tamarak::WriteBinary(record, c.binary)) << name;
  EXPECT_TRUE(tamarak::WriteDocument(record, c.document)) << name;
  return c;
}

struct DispatchedRead {
  FileKind kind = FileKind::kSave;
  tamarak::Result read;
  std::string written;
};

DispatchedRead ReadThroughDispatch(const std::string& bytes) {
  FileKind kind = FileKind::kSave;
  bool is_document = false;
  DispatchedRead out;
  if (!tamarak::DetectKind(bytes, kind, is_document)) {
    out.read.status = tamarak::Status::kWrongKind;
    return out;
  }
  return tamarak::WithRootOf(kind, [&](auto tag) {
    using Root = typename decltype(tag)::type;
    Root root;
    out.kind = tamarak::FileKindOf<Root>::value;
    out.read = is_document ? tamarak::ReadDocument(bytes, root) : tamarak::ReadBinary(bytes, root);
    if (!out.read) return out;
    tamarak::Result wrote =
        is_document ? tamarak::WriteDocument(root, out.written) : tamarak::WriteBinary(root, out.written);
    if (!wrote) out.read = wrote;
    return out;
  });
}

TEST(FileKinds, DispatchReadsEachKindAsItself) {
  tamarak::Database database;
  database.terms.yes = "Yes";
  tamarak::Map map;
  map.parallax_name = "sky";
  tamarak::TreeMap tree;
  tree.active_node = 3;
  const DispatchCase cases[] = {
      Dispatched("save", test::SampleSave()),
      Dispatched("database", database),
      Dispatched("map", map),
      Dispatched("map tree", tree),
  };
  for (const DispatchCase& c : cases) {
    for (const std::string* form : {&c.binary, &c.document}) {
      SCOPED_TRACE(std::string(c.name) + (form == &c.document ? ", document" : ", binary"));
      const DispatchedRead read = ReadThroughDispatch(*form);
      ASSERT_TRUE(read.read) << read.read.message;
      EXPECT_EQ(read.kind, c.kind);
      EXPECT_EQ(read.written, *form);
    }
  }
}

}  // namespace
