// The game's own files: every database, map tree and map of the test games
// through both forms, the values their documents hold, damaged files, and
// the document of the map tree.
#include <cstring>
#include <filesystem>

#include "game_formats.h"
#include "test_support.h"

namespace {

using namespace tamarak;

std::string CorpusGame(const std::string& game) { return std::string(TAMARAK_CORPUS_DIR) + "/game/" + game; }

// The header and body of a binary file through the kind's format; throws
// LcfError on damage, like the file operations see it.
template <class Root>
Root ReadGameFile(const std::string& bytes, const std::string& encoding) {
  LcfInputStream in(LcfInputStream::FromMemory{}, bytes, encoding);
  std::string header;
  int32_t length = in.ReadInt();
  in.ReadString(static_cast<uint32_t>(length), header);
  EXPECT_EQ(header, RootFormat<Root>::header);
  Root root;
  RootFormat<Root>::ReadBody(root, in);
  return root;
}

template <class Root>
std::string WriteGameFile(const Root& root, const std::string& encoding) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, encoding);
  out.WriteInt(static_cast<int32_t>(std::strlen(RootFormat<Root>::header)));
  out.WriteString(RootFormat<Root>::header);
  RootFormat<Root>::WriteBody(root, out, Options{});
  return out.Bytes();
}

template <class Root>
std::string GameDocument(const Root& root) {
  XmlOutput out(XmlOutput::ToMemory{});
  out.BeginElement(RootFormat<Root>::document_root);
  RootFormat<Root>::WriteXml(root, out);
  out.EndElement(RootFormat<Root>::document_root);
  return out.Text();
}

// The document root, whose content the kind's format reads.
template <class Root>
class DocumentHandler : public XmlHandler {
 public:
  DocumentHandler(Root& root, bool& found) : root_(root), found_(found) {}
  void StartElement(XmlInput& in, const char* name, const char**) override {
    if (std::strcmp(name, RootFormat<Root>::document_root) != 0) in.Error("Expecting root, got %s", name);
    RootFormat<Root>::BeginXml(root_, in, &found_);
  }

 private:
  Root& root_;
  bool& found_;
};

// Reads the document back; `found` says whether the root held the kind's
// record element. Diagnostics go to standard error.
template <class Root>
bool ReadGameDocument(const std::string& text, Root& root, bool& found) {
  XmlInput in(XmlInput::FromMemory{}, text);
  in.InstallHandler(new DocumentHandler<Root>(root, found));
  return in.Parse();
}

}  // namespace

namespace {

struct GameFile {
  const char* game;
  const char* file;
  const char* encoding;
};

std::string Name(const testing::TestParamInfo<GameFile>& info) {
  std::string name = std::string(info.param.game) + "_" + info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

const GameFile kGameFiles[] = {
    {"zounds", "RPG_RT.ldb", "1252"},       {"zounds", "RPG_RT.lmt", "1252"},
    {"zounds", "Map0001.lmu", "1252"},      {"zounds", "Map0002.lmu", "1252"},
    {"zounds", "Map0030.lmu", "1252"},      {"zounds", "Map0047.lmu", "1252"},
    {"zounds", "Map0100.lmu", "1252"},      {"zounds", "Map0183.lmu", "1252"},
    {"reversestone", "RPG_RT.ldb", "950"},  {"reversestone", "RPG_RT.lmt", "950"},
    {"reversestone", "Map0001.lmu", "950"}, {"reversestone", "Map0002.lmu", "950"},
    {"reversestone", "Map0003.lmu", "950"}, {"reversestone", "Map0004.lmu", "950"},
    {"reversestone", "Map0005.lmu", "950"}, {"reversestone", "Map0006.lmu", "950"},
    {"reversestone", "Map0008.lmu", "950"}, {"reversestone", "Map0009.lmu", "950"},
};

// The first line where the documents differ other than in text holding
// U+FFFD (bytes the code page does not define); "" when there is none.
std::string DifferenceBeyondUndefinedText(const std::string& original, const std::string& rewritten) {
  std::istringstream left(original), right(rewritten);
  std::string a, b;
  for (int line = 1; std::getline(left, a); ++line) {
    if (!std::getline(right, b)) return "the rewritten document ends at line " + std::to_string(line);
    if (a != b && a.find("\xEF\xBF\xBD") == std::string::npos) return "line " + std::to_string(line) + ": " + a + " / " + b;
  }
  return std::getline(right, b) ? "the rewritten document is longer" : "";
}

class GameFileRoundTrip : public testing::TestWithParam<GameFile> {
 protected:
  template <class Root>
  void ExpectBothWays() {
    const GameFile& param = GetParam();
    const std::string path = CorpusGame(param.game) + "/" + param.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
    const std::string original = test::ReadFile(path);
    Root loaded = ReadGameFile<Root>(original, param.encoding);

    // Binary to binary. The real files store fields at their defaults and
    // chunks the tables do not declare, which the bytes written from the
    // record alone leave out; so this compares what the files mean: the
    // rewritten file loads as the same record and rewrites to itself.
    // Text in bytes that the code page does not define (reversestone's
    // database has some) is read as U+FFFD and written as '?' until
    // multi-byte text keeps its bytes; every other value must come back.
    std::string rewritten = WriteGameFile(loaded, param.encoding);
    Root reloaded = ReadGameFile<Root>(rewritten, param.encoding);
    EXPECT_EQ(DifferenceBeyondUndefinedText(GameDocument(loaded), GameDocument(reloaded)), "");
    EXPECT_EQ(WriteGameFile(reloaded, param.encoding), rewritten);

    // Binary to document to binary, without a single diagnostic.
    std::string document = GameDocument(loaded);
    Root from_document;
    bool found = false;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadGameDocument(document, from_document, found));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(found);
    EXPECT_TRUE(from_document == loaded);
    EXPECT_EQ(WriteGameFile(from_document, param.encoding), rewritten);
  }
};

TEST_P(GameFileRoundTrip, ConvertsBothWaysWithoutLoss) {
  std::string file = GetParam().file;
  if (file.find(".ldb") != std::string::npos) {
    ExpectBothWays<Database>();
  } else if (file.find(".lmt") != std::string::npos) {
    ExpectBothWays<TreeMap>();
  } else {
    ExpectBothWays<Map>();
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, GameFileRoundTrip, testing::ValuesIn(kGameFiles), Name);

// Loads one corpus file, or skips the test without the corpus.
#define LOAD_OR_SKIP(Root, var, game, file, encoding)                                         \
  const std::string var##_path = CorpusGame(game) + "/" + file;                               \
  if (!std::filesystem::exists(var##_path)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR; \
  Root var = ReadGameFile<Root>(test::ReadFile(var##_path), encoding)

TEST(GameFileValues, DocumentsHoldWhatTheFilesDeclare) {
  LOAD_OR_SKIP(Database, zounds, "zounds", "RPG_RT.ldb", "1252");
  LOAD_OR_SKIP(Database, reversestone, "reversestone", "RPG_RT.ldb", "950");
  std::string document = GameDocument(zounds);
  EXPECT_NE(document.find("<LDB>\n <Database>\n  <actors>\n   <Actor id=\"0001\">\n    <name>Una"
                          "m\xC3\xAB</name>"),
            std::string::npos);
  ASSERT_FALSE(reversestone.actors.empty());
  EXPECT_EQ(reversestone.actors[0].name, "\xE8\x96\xA9\xE5\x85\x8B");  // two Chinese characters, from 950
}

TEST(GameFileValues, MapsShowTheirSizeStoredOrNot) {
  LOAD_OR_SKIP(Map, large, "zounds", "Map0030.lmu", "1252");
  LOAD_OR_SKIP(Map, small, "zounds", "Map0001.lmu", "1252");
  EXPECT_EQ(large.width, 200);
  EXPECT_EQ(large.height, 200);
  EXPECT_EQ(large.chipset_id, 124);
  EXPECT_EQ(large.lower_layer.size(), 200u * 200u);
  // Map0001 stores no size: the game engine's 20 x 15, which its 300 tiles fill.
  std::string document = GameDocument(small);
  EXPECT_NE(document.find("<LMU>\n <Map>\n  <chipset_id>"), std::string::npos);
  EXPECT_NE(document.find("\n  <width>20</width>\n  <height>15</height>\n"), std::string::npos);
  EXPECT_EQ(small.lower_layer.size(), 300u);
}

TEST(GameFileValues, TheMapTreeHoldsEntriesOrderAndStart) {
  LOAD_OR_SKIP(TreeMap, tree, "zounds", "RPG_RT.lmt", "1252");
  ASSERT_EQ(tree.maps.size(), 194u);
  EXPECT_EQ(tree.maps[1].id, 1);
  EXPECT_EQ(tree.maps[1].name, "Intro (Start Here)");
  EXPECT_EQ(tree.tree_order.size(), 194u);
  EXPECT_EQ(tree.active_node, 177);
  EXPECT_EQ(tree.start.party_map_id, 183);
  EXPECT_EQ(tree.start.boat_map_id, 187);
  std::string document = GameDocument(tree);
  EXPECT_NE(document.find("<LMT>\n <TreeMap>\n  <maps>\n   <MapInfo id=\"0000\">\n    <name>Zounds</name>"),
            std::string::npos);
  EXPECT_NE(document.find("\n  <tree_order>0 1 22 3 4 "), std::string::npos);
  EXPECT_NE(document.find("</tree_order>\n  <active_node>177</active_node>\n  <start>\n   <PartyVehicleLocations>\n"
                          "    <party_map_id>183</party_map_id>"),
            std::string::npos);
}

}  // namespace

namespace {

// A small map tree: one entry (id 3, named "A"), tree order 3 then 1,
// active node 3, the party starting on map 3.
TreeMap SmallTree() {
  TreeMap tree;
  tree.maps.resize(1);
  tree.maps[0].id = 3;
  tree.maps[0].name = "A";
  tree.tree_order = {3, 1};
  tree.active_node = 3;
  tree.start.party_map_id = 3;
  return tree;
}
const char* const kSmallTreeEntries =
    "01 03 01 01 41 0C 01 00 33 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
const char* const kSmallTreeRest = " 02 03 01 03 01 01 03 00";
const char* const kMapTreeHeader = "0A 4C 63 66 4D 61 70 54 72 65 65 ";

TEST(MapTreeFile, PartsFollowEachOtherWithoutChunks) {
  std::string bytes = WriteGameFile(SmallTree(), "");
  EXPECT_EQ(test::Hex(bytes), test::Hex(test::FromHex(std::string(kMapTreeHeader) + kSmallTreeEntries + kSmallTreeRest)));
  EXPECT_TRUE(ReadGameFile<TreeMap>(bytes, "") == SmallTree());
}

TEST(MapTreeFile, FilesCutShortOrRunningOnAreDamaged) {
  const std::string entries = std::string(kMapTreeHeader) + kSmallTreeEntries;
  struct Case {
    const char* name;
    std::string hex;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"nothing after the header", kMapTreeHeader, "the file ends before the map entries"},
      {"nothing after the entries", entries, "the file ends before the tree order"},
      {"a tree order longer than the file", entries + " 05 03", "tree order count larger than the file"},
      {"no active node", entries + " 02 03 01", "the file ends before the active node"},
      {"no start positions", entries + " 02 03 01 03", "the file ends before the start positions"},
      {"a byte after the start positions", entries + kSmallTreeRest + " 07", "data after the start positions"},
      {"an entry list longer than the file", std::string(kMapTreeHeader) + "40 03", "list count larger than the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadGameFile<TreeMap>(test::FromHex(c.hex), "");
      ADD_FAILURE() << "loaded";
    } catch (const LcfError& error) {
      EXPECT_STREQ(error.what(), c.reason);
    }
  }
}

TEST(GameFiles, DataAfterTheRecordIsDamage) {
  // A map ends with its record's 0; the database has none, so a 0 there
  // with data behind it would drop that data.
  EXPECT_THROW(ReadGameFile<Map>(test::FromHex("0A 4C 63 66 4D 61 70 55 6E 69 74 02 01 1E 00 00"), ""), LcfError);
  EXPECT_THROW(ReadGameFile<Database>(test::FromHex("0B 4C 63 66 44 61 74 61 42 61 73 65 00 16 00"), ""), LcfError);
  Map map = ReadGameFile<Map>(test::FromHex("0A 4C 63 66 4D 61 70 55 6E 69 74 02 01 1E 00"), "");
  EXPECT_EQ(map.width, 30);
  EXPECT_EQ(map.height, 15);
}

TEST(GameFiles, TheMapEndsWithItsZeroAndTheDatabaseWithoutOne) {
  Map map;
  map.width = 30;
  EXPECT_EQ(test::Hex(WriteGameFile(map, "")), "0A 4C 63 66 4D 61 70 55 6E 69 74 02 01 1E 00");
  // A database ends with its last chunk: here the battle commands (0x1D),
  // an empty record, after the switches.
  Database database;
  database.switches.resize(1);
  database.switches[0].id = 1;
  std::string bytes = test::Hex(WriteGameFile(database, ""));
  const std::string end = "17 03 01 01 00 1D 01 00";
  ASSERT_GE(bytes.size(), end.size());
  EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
}

TEST(MapTreeDocument, ReadsBackAndReportsWhatItCannotUse) {
  const std::string document = GameDocument(SmallTree());
  EXPECT_NE(document.find("  <tree_order>3 1</tree_order>\n  <active_node>3</active_node>\n"), std::string::npos);
  struct Case {
    const char* name;
    std::string from, to;
    const char* diagnostics;
    std::function<void(TreeMap&)> expected;
  };
  const std::vector<Case> cases = {
      {"as written", "", "", "", [](TreeMap&) {}},
      {"an unknown child", "  <active_node>", "  <spare>1</spare>\n  <active_node>",
       "line 41: Unrecognized field 'spare'\n", [](TreeMap&) {}},
      {"a tree order that is no list of numbers", "<tree_order>3 1<", "<tree_order>3 x<", nullptr,
       [](TreeMap&) {}},
      {"another active node", "<active_node>3<", "<active_node>9<", "", [](TreeMap& t) { t.active_node = 9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = document;
    if (!c.from.empty()) {
      size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, c.from.size(), c.to);
    }
    TreeMap back;
    bool found = false;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadGameDocument(text, back, found));
    std::string diagnostics = testing::internal::GetCapturedStderr();
    if (c.diagnostics) {
      EXPECT_EQ(diagnostics, c.diagnostics);
    } else {
      EXPECT_NE(diagnostics.find("tree_order"), std::string::npos) << diagnostics;
    }
    EXPECT_TRUE(found);
    TreeMap expected = SmallTree();
    c.expected(expected);
    if (c.diagnostics) {
      EXPECT_TRUE(back == expected);
    }
  }
}

TEST(MapTreeDocument, ARootWithoutTreeMapIsNoMapTree) {
  TreeMap back;
  bool found = false;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReadGameDocument("<LMT><TreeMap/></LMT>", back, found));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(found);
  found = false;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReadGameDocument("<LMT></LMT>", back, found));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(found);
}

}  // namespace
