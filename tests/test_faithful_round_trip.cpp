// Real files come back byte for byte: saves, databases, maps and the map
// tree's records, binary to binary and through the document, and an edit
// changes only the chunk it belongs to.
#include <algorithm>
#include <filesystem>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::Save;
using tamarak::StructInfo;

const std::string kCorpus = TAMARAK_CORPUS_DIR;

struct RealSave {
  const char* file;
  const char* encoding;
};

// The real saves with their games' code pages.
const RealSave kSaves[] = {
    {"reversestone-Save01.lsd", "950"}, {"yume-nikki-Save01.lsd", "932"}, {"zounds-Save01.lsd", "1252"},
    {"off-Save01.lsd", "1252"},         {"off-Save01-panorama.lsd", "1252"},
};

std::unique_ptr<Save> ReadSave(const std::string& bytes, const std::string& encoding, bool* irregular = nullptr) {
  auto save = std::make_unique<Save>();
  tamarak::Options options;
  options.encoding = encoding;
  tamarak::Result result = tamarak::ReadBinary(bytes, *save, options);
  EXPECT_TRUE(result) << result.message;
  if (irregular) *irregular = result.irregular;
  return result ? std::move(save) : nullptr;
}

std::string SaveBytes(const Save& save, const std::string& encoding) {
  tamarak::Options options;
  options.encoding = encoding;
  std::string bytes;
  EXPECT_TRUE(tamarak::WriteBinary(save, bytes, options));
  return bytes;
}

std::string DocumentOf(const Save& save) {
  std::string text;
  EXPECT_TRUE(tamarak::WriteDocument(save, text));
  return text;
}

std::unique_ptr<Save> ReadSaveDocument(const std::string& document) {
  auto save = std::make_unique<Save>();
  tamarak::Result result = tamarak::ReadDocument(document, *save);
  EXPECT_TRUE(result) << result.message;
  return save;
}

// Where two byte strings first differ, with the bytes around it.
std::string FirstDifference(const std::string& written, const std::string& original) {
  if (written == original) return "";
  size_t at = static_cast<size_t>(
      std::mismatch(written.begin(), written.end(), original.begin(), original.end()).first - written.begin());
  size_t from = at < 16 ? 0 : at - 16;
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(original.size()) +
         "\n written:  " + test::Hex(written.substr(from, 48)) + "\n original: " + test::Hex(original.substr(from, 48));
}

// A file of the corpus, or empty when the corpus is not there.
std::string CorpusFile(const std::string& path) {
  std::string full = kCorpus + "/" + path;
  if (!std::filesystem::exists(full)) return "";
  return test::ReadFile(full);
}

// The offset where the body of a game file starts: after its header, a
// BER length and that many bytes.
size_t BodyStart(const std::string& bytes) { return 1 + static_cast<unsigned char>(bytes[0]); }

// The body of a database or map written from its root record: a map's
// record ends with a terminating 0, a database's runs to the end.
template <class Root>
std::string BodyBytes(const Root& root, const std::string& encoding) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  if (std::is_same_v<Root, tamarak::Map>) {
    StructInfo<Root>::WriteRecord(root, out);
  } else {
    StructInfo<Root>::WriteFields(root, out);
  }
  return out.Bytes();
}

// The root record of a database or map, read after the header and written
// again. A database runs to the end of the file, like a save; a map ends
// with a terminating 0.
template <class Root>
std::string RootBodyRoundTrip(const std::string& body, const std::string& encoding, bool& irregular) {
  constexpr bool terminated = std::is_same_v<Root, tamarak::Map>;
  LcfInputStream in(LcfInputStream::FromMemory{}, body, encoding);
  Root root;
  if (terminated) {
    EXPECT_TRUE(StructInfo<Root>::ReadRecord(root, in));
  } else {
    StructInfo<Root>::ReadRootRecord(root, in);
  }
  EXPECT_EQ(in.Remaining(), 0u);
  irregular = in.Irregular();
  return BodyBytes(root, encoding);
}

// The same, with a trip through the root record's document between.
template <class Root>
std::string ThroughTheDocument(const std::string& body, const std::string& encoding) {
  LcfInputStream in(LcfInputStream::FromMemory{}, body, encoding);
  Root root;
  StructInfo<Root>::ReadRecord(root, in);
  Root back;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml(test::RecordXml(root), back));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  return BodyBytes(back, encoding);
}

// Each real save in its game's code page, and in UTF-8, which most of
// their text is not: such text must still come back as its bytes.
TEST(FaithfulRoundTrip, RealSavesComeBackByteForByte) {
  for (const RealSave& real : kSaves) {
    for (const std::string encoding : {real.encoding, "65001"}) {
      SCOPED_TRACE(std::string(real.file) + " in code page " + encoding);
      std::string original = CorpusFile(std::string("real/") + real.file);
      if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
      bool irregular = true;
      auto save = ReadSave(original, encoding, &irregular);
      ASSERT_TRUE(save);
      EXPECT_FALSE(irregular);
      EXPECT_EQ(FirstDifference(SaveBytes(*save, encoding), original), "");
    }
  }
}

struct GameFile {
  const char* path;
  const char* encoding;
};

const GameFile kGameFiles[] = {
    {"game/zounds/RPG_RT.ldb", "1252"},        {"game/zounds/Map0001.lmu", "1252"},
    {"game/zounds/Map0002.lmu", "1252"},       {"game/zounds/Map0030.lmu", "1252"},
    {"game/zounds/Map0047.lmu", "1252"},       {"game/zounds/Map0100.lmu", "1252"},
    {"game/zounds/Map0183.lmu", "1252"},       {"game/reversestone/RPG_RT.ldb", "950"},
    {"game/reversestone/Map0001.lmu", "950"},  {"game/reversestone/Map0002.lmu", "950"},
    {"game/reversestone/Map0003.lmu", "950"},  {"game/reversestone/Map0004.lmu", "950"},
    {"game/reversestone/Map0005.lmu", "950"},  {"game/reversestone/Map0006.lmu", "950"},
    {"game/reversestone/Map0008.lmu", "950"},  {"game/reversestone/Map0009.lmu", "950"},
};

TEST(FaithfulRoundTrip, RealDatabasesAndMapsComeBackByteForByteAlsoThroughTheDocument) {
  for (const GameFile& file : kGameFiles) {
    SCOPED_TRACE(file.path);
    std::string original = CorpusFile(file.path);
    if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    std::string body = original.substr(BodyStart(original));
    bool irregular = true;
    bool database = std::string(file.path).find(".ldb") != std::string::npos;
    std::string written = database ? RootBodyRoundTrip<tamarak::Database>(body, file.encoding, irregular)
                                   : RootBodyRoundTrip<tamarak::Map>(body, file.encoding, irregular);
    EXPECT_FALSE(irregular);
    EXPECT_EQ(FirstDifference(written, body), "");
    EXPECT_EQ(FirstDifference(database ? ThroughTheDocument<tamarak::Database>(body, file.encoding)
                                       : ThroughTheDocument<tamarak::Map>(body, file.encoding),
                              body),
              "");
  }
}

TEST(FaithfulRoundTrip, RealMapTreeEntriesComeBackByteForByte) {
  for (const char* game : {"zounds", "reversestone"}) {
    SCOPED_TRACE(game);
    std::string original = CorpusFile(std::string("game/") + game + "/RPG_RT.lmt");
    if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    const std::string encoding = std::string(game) == "zounds" ? "1252" : "950";
    // The map tree's body starts with the list of its entries.
    std::string body = original.substr(BodyStart(original));
    LcfInputStream in(LcfInputStream::FromMemory{}, body, encoding);
    std::vector<tamarak::MapInfo> entries;
    StructInfo<tamarak::MapInfo>::ReadRecordList(entries, in);
    EXPECT_FALSE(in.Irregular());
    LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
    StructInfo<tamarak::MapInfo>::WriteRecordList(entries, out);
    EXPECT_EQ(FirstDifference(out.Bytes(), body.substr(0, static_cast<size_t>(in.Tell()))), "");
  }
}

// The top-level chunks of a save: id and body, in file order.
std::vector<std::pair<uint32_t, std::string>> TopLevelChunks(const std::string& file) {
  std::vector<std::pair<uint32_t, std::string>> chunks;
  LcfInputStream in(LcfInputStream::FromMemory{}, file.substr(BodyStart(file)), "1252");
  while (in.Remaining() > 0) {
    uint32_t id = static_cast<uint32_t>(in.ReadInt());
    uint32_t length = static_cast<uint32_t>(in.ReadInt());
    chunks.push_back({id, std::string(in.Bytes(static_cast<size_t>(in.Tell()), length))});
    in.Seek(length);
  }
  return chunks;
}

// The body of the inventory chunk (0x6D) of a save file.
std::string InventoryBody(const std::string& file);

// Between the two saves, only the inventory's gold chunk differs.
void SaveInventoryCheck(const std::string& original, const std::string& edited, const std::string& encoding) {
  auto chunks = [&encoding](const std::string& body) {
    std::vector<std::pair<uint32_t, std::string>> list;
    LcfInputStream in(LcfInputStream::FromMemory{}, body, encoding);
    for (;;) {
      uint32_t id = static_cast<uint32_t>(in.ReadInt());
      if (id == 0) break;
      uint32_t length = static_cast<uint32_t>(in.ReadInt());
      list.push_back({id, std::string(in.Bytes(static_cast<size_t>(in.Tell()), length))});
      in.Seek(length);
    }
    return list;
  };
  // Where the file had no gold chunk (gold 0, the default), it appears at
  // its ascending place; every other chunk stays as it was, in its order.
  auto without_gold = [](std::vector<std::pair<uint32_t, std::string>> list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& chunk) { return chunk.first == 0x15; }),
               list.end());
    return list;
  };
  auto before = chunks(InventoryBody(original));
  auto after = chunks(InventoryBody(edited));
  EXPECT_TRUE(without_gold(before) == without_gold(after));
  auto gold = std::find_if(after.begin(), after.end(), [](const auto& chunk) { return chunk.first == 0x15; });
  ASSERT_NE(gold, after.end());
  EXPECT_EQ(test::Hex(gold->second), "87 C4 40");  // 123456
  EXPECT_TRUE(gold == after.begin() || (gold - 1)->first < 0x15);
}

std::string InventoryBody(const std::string& file) {
  for (const auto& chunk : TopLevelChunks(file))
    if (chunk.first == 0x6D) return chunk.second;
  return "";
}

// The line without its attributes named `name` (name="...").
std::string WithoutAttribute(std::string line, const std::string& name) {
  const std::string start = " " + name + "=\"";
  for (size_t at = line.find(start); at != std::string::npos; at = line.find(start, at)) {
    const size_t close = line.find('"', at + start.size());
    if (close == std::string::npos) break;
    line.erase(at, close + 1 - at);
  }
  return line;
}

// The document without any layout addition: what today's documents are.
// Kept chunks stand on lines of their own.
std::string WithoutAdditions(const std::string& document) {
  std::string plain;
  for (size_t pos = 0; pos < document.size();) {
    size_t end = document.find('\n', pos);
    end = end == std::string::npos ? document.size() : end + 1;
    std::string line = document.substr(pos, end - pos);
    pos = end;
    const size_t first = line.find_first_not_of(' ');
    const bool kept_chunk = first != std::string::npos && line.compare(first, 11, "<chunk id=\"") == 0 &&
                            line.size() >= 9 && line.compare(line.size() - 9, 9, "</chunk>\n") == 0;
    if (kept_chunk) continue;
    for (const char* name : {"stored_defaults", "chunk_order", "without_size", "not_stored", "stored_bytes"})
      line = WithoutAttribute(line, name);
    plain += line;
  }
  return plain;
}

TEST(FaithfulRoundTrip, RealSavesComeBackByteForByteThroughTheDocument) {
  for (const RealSave& real : kSaves) {
    for (const std::string encoding : {real.encoding, "65001"}) {
      SCOPED_TRACE(std::string(real.file) + " in code page " + encoding);
      std::string original = CorpusFile(std::string("real/") + real.file);
      if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
      auto save = ReadSave(original, encoding);
      ASSERT_TRUE(save);
      testing::internal::CaptureStderr();
      auto back = ReadSaveDocument(DocumentOf(*save));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(FirstDifference(SaveBytes(*back, encoding), original), "");
    }
  }
}

TEST(FaithfulRoundTrip, ChangingGoldChangesOnlyTheInventoryChunk) {
  for (const RealSave& real : kSaves) {
    SCOPED_TRACE(real.file);
    std::string original = CorpusFile(std::string("real/") + real.file);
    if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    auto save = ReadSave(original, real.encoding);
    ASSERT_TRUE(save);
    std::string document = DocumentOf(*save);
    const size_t gold_at = document.find("<gold>");
    ASSERT_NE(gold_at, std::string::npos);
    const size_t gold_end = document.find("</gold>", gold_at);
    ASSERT_NE(gold_end, std::string::npos);
    document.replace(gold_at, gold_end - gold_at, "<gold>123456");
    auto edited = ReadSaveDocument(document);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->inventory.gold, 123456);

    auto before = TopLevelChunks(original);
    auto after = TopLevelChunks(SaveBytes(*edited, real.encoding));
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i].first, after[i].first);
      if (before[i].first != 0x6D) {
        EXPECT_TRUE(before[i].second == after[i].second) << "chunk " << before[i].first;
      }
    }
    // Inside the inventory, the gold chunk (0x15) alone changed.
    SaveInventoryCheck(original, SaveBytes(*edited, real.encoding), real.encoding);
  }
}

TEST(FaithfulRoundTrip, DocumentWithoutAdditionsPacksToTheCanonicalForm) {
  for (const RealSave& real : kSaves) {
    SCOPED_TRACE(real.file);
    std::string original = CorpusFile(std::string("real/") + real.file);
    if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    auto save = ReadSave(original, real.encoding);
    ASSERT_TRUE(save);
    const std::string plain = WithoutAdditions(DocumentOf(*save));
    ASSERT_NE(plain, DocumentOf(*save)) << "every real save has additions";
    auto from_plain = ReadSaveDocument(plain);
    ASSERT_TRUE(from_plain);
    // Read without additions, the save writes the document it came from...
    EXPECT_EQ(DocumentOf(*from_plain), plain);
    // ... and packs to bytes in which no record differs from the canonical
    // form: read again, nothing gives any record a layout, so the document
    // is the same once more.
    std::string canonical = SaveBytes(*from_plain, real.encoding);
    bool irregular = true;
    auto reread = ReadSave(canonical, real.encoding, &irregular);
    ASSERT_TRUE(reread);
    EXPECT_FALSE(irregular);
    EXPECT_EQ(DocumentOf(*reread), plain);
    EXPECT_LT(canonical.size(), original.size());
  }
}

}  // namespace
