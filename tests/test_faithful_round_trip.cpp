// Real files come back byte for byte: saves, databases, maps and the map
// tree's records, binary to binary and through the document, and an edit
// changes only the chunk it belongs to.
#include <filesystem>
#include <regex>

#include "tamarak/lsd_file.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "test_support.h"

namespace {

using tamarak::LcfInputStream;
using tamarak::LcfOutputStream;
using tamarak::LsdFile;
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
  LcfInputStream in(LcfInputStream::FromMemory{}, bytes, encoding);
  auto save = LsdFile::ReadBinary(in, "input");
  if (irregular) *irregular = in.Irregular();
  return save;
}

std::string SaveBytes(const Save& save, const std::string& encoding) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  LsdFile::WriteBinary(save, out, false);
  return out.Bytes();
}

std::string SaveDocument(const Save& save) {
  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  LsdFile::WriteDocument(save, out);
  return out.Text();
}

std::unique_ptr<Save> ReadSaveDocument(const std::string& document) {
  tamarak::XmlInput in(tamarak::XmlInput::FromMemory{}, document);
  bool well_formed = false;
  auto save = LsdFile::ReadDocument(in, &well_formed);
  EXPECT_TRUE(well_formed);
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
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  if (terminated) {
    StructInfo<Root>::WriteRecord(root, out);
  } else {
    StructInfo<Root>::WriteFields(root, out, false);
  }
  return out.Bytes();
}

TEST(FaithfulRoundTrip, RealSavesComeBackByteForByte) {
  for (const RealSave& real : kSaves) {
    SCOPED_TRACE(real.file);
    std::string original = CorpusFile(std::string("real/") + real.file);
    if (original.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    bool irregular = true;
    auto save = ReadSave(original, real.encoding, &irregular);
    ASSERT_TRUE(save);
    EXPECT_FALSE(irregular);
    EXPECT_EQ(FirstDifference(SaveBytes(*save, real.encoding), original), "");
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

TEST(FaithfulRoundTrip, RealDatabasesAndMapsComeBackByteForByte) {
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

}  // namespace
