// The game's own files: every database, map tree and map of the test games
// through both forms, the values their documents hold, files of one kind
// given as another, damaged files, and the document of the map tree.
#include "game_test_support.h"

namespace {

using namespace tamarak;
using test::RecordingSink;

// Callers give code pages by number as text, such as "1252" or "950". The sink goes in as a bare
// pointer, so it must outlive the options returned here.
Options InCodePage(const std::string& encoding, DiagnosticSink* sink = nullptr) {
  Options options;
  options.encoding = encoding;
  options.diagnostics = sink;
  return options;
}

// EXPECT rather than ASSERT, since a fatal assertion can only return from a function returning
// void. A failed write marks the test as failed and still hands back whatever bytes were produced,
// so a caller may go on to report a second mismatch.
template <class Root>
std::string Binary(const Root& root, const std::string& encoding = "") {
  std::string bytes;
  EXPECT_TRUE(WriteBinary(root, bytes, InCodePage(encoding)));
  return bytes;
}

template <class Root>
std::string Document(const Root& root, const std::string& encoding = "") {
  std::string text;
  EXPECT_TRUE(WriteDocument(root, text, InCodePage(encoding)));
  return text;
}

// One row of the corpus table. `game` is the key for both the folder and the code page of the
// game, and the extension in `file` decides which record type the test loads.
struct GameFile {
  const char* game;
  const char* file;
};

// GoogleTest takes only letters, digits and underscores in a parameter's name, and the names must
// differ from each other. {"zounds", "RPG_RT.ldb"} becomes zounds_RPG_RT_ldb.
std::string Name(const testing::TestParamInfo<GameFile>& info) {
  std::string name = std::string(info.param.game) + "_" + info.param.file;
  // The cast matters because std::isalnum is undefined for a negative char value.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Each row becomes a test of its own. A file whose name holds neither .ldb nor .lmt is loaded as a
// map.
const GameFile kGameFiles[] = {
    {"zounds", "RPG_RT.ldb"},       {"zounds", "RPG_RT.lmt"},       {"zounds", "Map0001.lmu"},
    {"zounds", "Map0002.lmu"},      {"zounds", "Map0030.lmu"},      {"zounds", "Map0047.lmu"},
    {"zounds", "Map0100.lmu"},      {"zounds", "Map0183.lmu"},      {"reversestone", "RPG_RT.ldb"},
    {"reversestone", "RPG_RT.lmt"}, {"reversestone", "Map0001.lmu"}, {"reversestone", "Map0002.lmu"},
    {"reversestone", "Map0003.lmu"}, {"reversestone", "Map0004.lmu"}, {"reversestone", "Map0005.lmu"},
    {"reversestone", "Map0006.lmu"}, {"reversestone", "Map0008.lmu"}, {"reversestone", "Map0009.lmu"},
};

class GameFileRoundTrip : public testing::TestWithParam<GameFile> {
 protected:
  // A template because the record type is known only once the parameter has been read. The ASSERT
  // and skip macros return from this function and not from the test that calls it, so the caller
  // must have nothing left to do afterwards.
  template <class Root>
  void ExpectBothWays() {
    const std::string path = test::CorpusGame(GetParam().game) + "/" + GetParam().file;
    // Looks for the single file, so a partly filled corpus still tests the files it has.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
    RecordingSink sink;
    const Options options = InCodePage(test::CorpusEncoding(GetParam().game), &sink);
    Root loaded;
    Result read = LoadBinary(path, loaded, options);
    ASSERT_TRUE(read) << read.message;
    // The text after << is evaluated only when the check fails, and then there is at least one
    // line, so the index 0 is valid.
    EXPECT_TRUE(sink.Lines().empty()) << sink.Lines()[0];

    // Binary to binary: the file comes back byte for byte (the records
    // remember how it stored them), and it means what it meant.
    std::string rewritten;
    ASSERT_TRUE(WriteBinary(loaded, rewritten, options));
    // The comparison sits inside EXPECT_TRUE so that a mismatch prints this sentence and not the
    // contents of two binary files.
    EXPECT_TRUE(rewritten == test::ReadFile(path)) << "the file does not come back byte for byte";
    // Reading the rewritten bytes must give the same meaning. Both records are turned into
    // documents with the same default options and compared as text, where an empty difference
    // means they agree.
    Root reloaded;
    ASSERT_TRUE(ReadBinary(rewritten, reloaded, options));
    EXPECT_EQ(test::DifferenceBeyondUndefinedText(Document(loaded), Document(reloaded)), "");
    // Writing what was just read must change nothing more, or repeated conversions would drift.
    std::string again;
    ASSERT_TRUE(WriteBinary(reloaded, again, options));
    EXPECT_EQ(again, rewritten);

    // Binary to document to binary, without a single diagnostic.
    sink.diagnostics.clear();
    std::string document;
    ASSERT_TRUE(WriteDocument(loaded, document, options));
    Root from_document;
    Result back = ReadDocument(document, from_document, options);
    EXPECT_TRUE(back) << back.message;
    // The sink was emptied after the binary half, so a line found here comes from writing or
    // reading the document.
    EXPECT_TRUE(sink.Lines().empty()) << sink.Lines()[0];
    EXPECT_TRUE(from_document == loaded);
    std::string packed;
    // The code page is passed on by its name and no sink is given. The bytes must match the first
    // rewrite, so a detour through the document costs nothing compared with going straight to
    // binary.
    ASSERT_TRUE(WriteBinary(from_document, packed, InCodePage(options.encoding.Name())));
    EXPECT_EQ(packed, rewritten);
  }
};

TEST_P(GameFileRoundTrip, ConvertsBothWaysWithoutLoss) {
  std::string file = GetParam().file;
  // The parameter is a runtime value and the record type a compile-time one, so this chain is
  // where one becomes the other.
  if (file.find(".ldb") != std::string::npos) {
    ExpectBothWays<Database>();
  } else if (file.find(".lmt") != std::string::npos) {
    ExpectBothWays<TreeMap>();
  } else {
    ExpectBothWays<Map>();
  }
}

// The last argument builds the readable ending of each test's name, which would otherwise be a
// plain index.
INSTANTIATE_TEST_SUITE_P(Corpus, GameFileRoundTrip, testing::ValuesIn(kGameFiles), Name);

// Loads one corpus file, or skips the test without the corpus.
#define LOAD_OR_SKIP(Root, var, game, file)                                                        \
  Root var;                                                                                        \
  if (!std::filesystem::exists(test::CorpusGame(game))) GTEST_SKIP() << "no corpus";              \
  ASSERT_TRUE(LoadBinary(test::CorpusGame(game) + "/" + file, var, InCodePage(test::CorpusEncoding(game))))

TEST(GameFileValues, DocumentsHoldWhatTheFilesDeclare) {
  // LOAD_OR_SKIP declares the record in the test's own scope and may return from the test, so it
  // comes first. It looks only for the game's folder: when that exists, a file that does not load
  // fails the test instead of skipping it.
  LOAD_OR_SKIP(Database, zounds, "zounds", "RPG_RT.ldb");
  LOAD_OR_SKIP(Database, reversestone, "reversestone", "RPG_RT.ldb");
  // The record's element may carry how the file stored it (README).
  const std::string document = Document(zounds, "1252");
  size_t actor = document.find("<LDB encoding=\"1252\">\n <Database>\n  <actors>\n   <Actor id=\"0001\"");
  // The match begins at the root element, whose own start tag also ends in a quote, a bracket and
  // a line break. Moving on to <Actor keeps the searches below from stopping there.
  if (actor != std::string::npos) actor = document.find("<Actor", actor);
  ASSERT_NE(actor, std::string::npos);
  // The right side finds the end of the Actor start tag, whatever attributes it carries. The left
  // side finds the same spot only if the name follows at once, so equal positions prove that the
  // name is the first child. The two bytes C3 AB are the UTF-8 form of the accented last letter.
  EXPECT_EQ(document.find("\">\n    <name>Unam\xC3\xAB</name>", actor), document.find("\">\n", actor));
  // Fatal, because the next check indexes the first actor.
  ASSERT_FALSE(reversestone.actors.empty());
  EXPECT_EQ(reversestone.actors[0].name, "\xE8\x96\xA9\xE5\x85\x8B");  // two Chinese characters, from 950
}

TEST(GameFileValues, MapsShowTheirSizeStoredOrNot) {
  LOAD_OR_SKIP(Map, large, "zounds", "Map0030.lmu");
  LOAD_OR_SKIP(Map, small, "zounds", "Map0001.lmu");
  EXPECT_EQ(large.width, 200);
  EXPECT_EQ(large.height, 200);
  EXPECT_EQ(large.chipset_id, 124);
  // One entry for each tile: 200 x 200 is 40000.
  EXPECT_EQ(large.lower_layer.size(), 200u * 200u);
  // Map0001 stores no size: the game engine's 20 x 15, which its 300 tiles fill.
  std::string document = Document(small);
  const size_t map = document.find("\">\n <Map");
  ASSERT_NE(map, std::string::npos);
  // The match at `map` starts with the quote that closes the root's tag, so its bracket is at map
  // + 1. Starting at map + 6, inside the word <Map, skips that bracket and finds the end of the
  // Map tag itself. Equal positions again mean that chipset_id is the first child, with no width
  // or height before it.
  EXPECT_EQ(document.find(">\n  <chipset_id>", map + 6), document.find(">\n", map + 6));
  // The size is written into the document although the file stores none, so a reader of the
  // document need not know the default.
  EXPECT_NE(document.find("\n  <width>20</width>\n  <height>15</height>\n"), std::string::npos);
  EXPECT_EQ(small.lower_layer.size(), 300u);
}

TEST(GameFileValues, TheMapTreeHoldsEntriesOrderAndStart) {
  LOAD_OR_SKIP(TreeMap, tree, "zounds", "RPG_RT.lmt");
  // Fatal, because the entry at index 1 is read next. Index 0 holds the entry with id 0, which the
  // document check below finds under the name Zounds.
  ASSERT_EQ(tree.maps.size(), 194u);
  EXPECT_EQ(tree.maps[1].id, 1);
  EXPECT_EQ(tree.maps[1].name, "Intro (Start Here)");
  EXPECT_EQ(tree.tree_order.size(), 194u);
  EXPECT_EQ(tree.active_node, 177);
  EXPECT_EQ(tree.start.party_map_id, 183);
  EXPECT_EQ(tree.start.boat_map_id, 187);
  std::string document = Document(tree, "1252");
  size_t entry = document.find("<LMT encoding=\"1252\">\n <TreeMap>\n  <maps>\n   <MapInfo id=\"0000\"");
  // As with the actor above, this steps past the root's start tag so that the next search ends at
  // the entry's own tag.
  if (entry != std::string::npos) entry = document.find("<MapInfo", entry);
  ASSERT_NE(entry, std::string::npos);
  EXPECT_EQ(document.find("\">\n    <name>Zounds</name>", entry), document.find("\">\n", entry));
  EXPECT_NE(document.find("\n  <tree_order>0 1 22 3 4 "), std::string::npos);
  // One search across the line breaks also proves the order: active node directly after the tree
  // order, then the start positions.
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
// Its entries: count, id, the MapInfo chunks (music and area always stored).
const char* const kSmallTreeEntries =
    "01 03 01 01 41 0C 01 00 33 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
// This begins with a space and the headers below end with one, so the pieces can be joined in any
// of the tests with their hex pairs still apart.
const char* const kSmallTreeRest = " 02 03 01 03 01 01 03 00";
const char* const kMapTreeHeader = "0A 4C 63 66 4D 61 70 54 72 65 65 ";
const char* const kMapHeader = "0A 4C 63 66 4D 61 70 55 6E 69 74 ";
const char* const kDatabaseHeader = "0B 4C 63 66 44 61 74 61 42 61 73 65 ";

TEST(MapTreeFile, PartsFollowEachOtherWithoutChunks) {
  std::string bytes = Binary(SmallTree());
  // Both sides pass through Hex, so the spacing of the constants does not matter and a failure
  // shows readable bytes.
  EXPECT_EQ(test::Hex(bytes),
            test::Hex(test::FromHex(std::string(kMapTreeHeader) + kSmallTreeEntries + kSmallTreeRest)));
  TreeMap back;
  ASSERT_TRUE(ReadBinary(bytes, back));
  EXPECT_TRUE(back == SmallTree());
}

TEST(MapTreeFile, FilesCutShortOrRunningOnAreDamagedAtTheirByte) {
  const std::string entries = std::string(kMapTreeHeader) + kSmallTreeEntries;
  // The header takes 11 bytes and the entries 27, so the tree order's count is at byte 38. The
  // offsets in the table are counted from there.
  const int after_entries = 11 + 27;
  struct Case {
    const char* name;
    std::string hex;
    int offset;
    const char* reason;
  };
  // Input that merely stops is reported at its end: with " 02 03 01" after the entries, that is 38
  // + 3 = 41. A count that is too large is reported just behind the count itself, as in " 05 03",
  // where 5 ids are promised, one byte is left, and the offset is 39. A surplus byte is reported
  // at its own place, 38 + 8 = 46.
  const std::vector<Case> cases = {
      {"nothing after the header", kMapTreeHeader, 11, "the file ends before the map entries"},
      {"nothing after the entries", entries, after_entries, "the file ends before the tree order"},
      {"a tree order longer than the file", entries + " 05 03", after_entries + 1,
       "tree order count larger than the file"},
      {"no active node", entries + " 02 03 01", after_entries + 3, "the file ends before the active node"},
      {"no start positions", entries + " 02 03 01 03", after_entries + 4, "the file ends before the start positions"},
      {"a byte after the start positions", entries + kSmallTreeRest + " 07", after_entries + 8,
       "data after the start positions"},
      {"an entry list longer than the file", std::string(kMapTreeHeader) + "40 03", 12,
       "list count larger than the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeMap tree;
    Result result = ReadBinary(test::FromHex(c.hex), tree);
    EXPECT_EQ(result.status, Status::kDamaged);
    EXPECT_EQ(result.offset, c.offset);
    // Input read from a string has no path, so messages call it (memory). The offset in the text
    // must be the one in the result.
    EXPECT_EQ(result.message, "(memory) is damaged at byte " + std::to_string(c.offset) + " (" + c.reason + ").\n");
  }
}

TEST(GameFiles, TheMapEndsWithItsZeroAndTheDatabaseWithoutOne) {
  Map map;
  map.width = 30;
  // Only the width, 30 or 1E, differs from a new map, so it is the only field stored before the
  // closing zero.
  EXPECT_EQ(test::Hex(Binary(map)), test::Hex(test::FromHex(std::string(kMapHeader) + "02 01 1E 00")));
  // A database ends with its last chunk: here the battle commands (0x1D),
  // an empty record, after the switches.
  Database database;
  database.switches.resize(1);
  database.switches[0].id = 1;
  std::string bytes = test::Hex(Binary(database));
  const std::string end = "17 03 01 01 00 1D 01 00";
  // Without this check a shorter result would make the unsigned subtraction below wrap around.
  ASSERT_GE(bytes.size(), end.size());
  EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);

  // Data behind the end would be dropped, so it is damage.
  Map read_map;
  EXPECT_TRUE(ReadBinary(test::FromHex(std::string(kMapHeader) + "02 01 1E 00"), read_map));
  EXPECT_EQ(read_map.width, 30);
  // The bytes give no height, so the record keeps its default of 15.
  EXPECT_EQ(read_map.height, 15);
  // The same map with one byte too many, and even a zero is refused there.
  EXPECT_EQ(ReadBinary(test::FromHex(std::string(kMapHeader) + "02 01 1E 00 00"), read_map).status,
            Status::kDamaged);
  Database read_database;
  EXPECT_EQ(ReadBinary(test::FromHex(std::string(kDatabaseHeader) + "00 16 00"), read_database).status,
            Status::kDamaged);
}

// Each kind's bytes and document given as every other kind.
template <class Root>
Result LoadAs(const std::string& input, bool document) {
  // The record is thrown away, since only the result counts. The local sink takes the diagnostics
  // that a wrong document is bound to cause.
  Root root;
  RecordingSink quiet;
  Options options;
  options.diagnostics = &quiet;
  return document ? ReadDocument(input, root, options) : ReadBinary(input, root, options);
}

// Turns a kind known at run time into the template argument of the overload above. A new kind
// needs its case here, or it ends in the empty result below the switch.
Result LoadAs(FileKind kind, const std::string& input, bool document) {
  switch (kind) {
    case FileKind::kSave:
      return LoadAs<Save>(input, document);
    case FileKind::kDatabase:
      return LoadAs<Database>(input, document);
    case FileKind::kMap:
      return LoadAs<Map>(input, document);
    case FileKind::kMapTree:
      return LoadAs<TreeMap>(input, document);
  }
  return {};
}

TEST(GameFiles, AFileOfOneKindNeverLoadsAsAnother) {
  struct Sample {
    FileKind kind;
    std::string binary, document;
  };
  Map map;
  map.width = 30;
  const std::vector<Sample> samples = {
      {FileKind::kSave, Binary(test::SampleSave(), "1252"), Document(test::SampleSave(), "1252")},
      {FileKind::kDatabase, Binary(Database()), Document(Database())},
      {FileKind::kMap, Binary(map), Document(map)},
      {FileKind::kMapTree, Binary(SmallTree()), Document(SmallTree())},
  };
  // Indexed by the numeric value of the kind, so the sentences must stay in the order of the enum:
  // save, database, map, map tree.
  const char* const wrong_kind[] = {" is not a valid game save.\n", " is not a valid database file.\n",
                                    " is not a valid map file.\n", " is not a valid map tree file.\n"};
  for (const Sample& sample : samples) {
    // Four samples read as four kinds make 16 pairs, of which the 4 matching ones must succeed.
    for (FileKind as : {FileKind::kSave, FileKind::kDatabase, FileKind::kMap, FileKind::kMapTree}) {
      SCOPED_TRACE(std::string(FileKindName(sample.kind)) + " as " + FileKindName(as));
      Result binary = LoadAs(as, sample.binary, false);
      Result document = LoadAs(as, sample.document, true);
      if (as == sample.kind) {
        EXPECT_TRUE(binary) << binary.message;
        EXPECT_TRUE(document) << document.message;
        continue;
      }
      EXPECT_EQ(binary.status, Status::kWrongKind);
      // The message names the kind that was asked for, not the one the bytes hold: a map read as a
      // save reports "(memory) is not a valid game save."
      EXPECT_EQ(binary.message, std::string("(memory)") + wrong_kind[static_cast<int>(as)]);
      // For a document only the failure is required, not a particular status.
      EXPECT_FALSE(document);
    }
  }
}

TEST(FileKinds, AreToldByHeaderOrRootElement) {
  struct Case {
    const char* name;
    std::string head;
    bool detected;
    FileKind kind;
    bool is_document;
  };
  // In rows that are not detected, the kind and the last flag are placeholders that nothing
  // checks. The near misses matter most: a root name cut off by the end of the input still counts,
  // as in <LDB, while <LSDX> does not pass for LSD, and a root named inside a comment is ignored.
  const std::vector<Case> cases = {
      {"save", test::FromHex("0B 4C 63 66 53 61 76 65 44 61 74 61 0B"), true, FileKind::kSave, false},
      {"database", test::FromHex(kDatabaseHeader), true, FileKind::kDatabase, false},
      {"map", test::FromHex(kMapHeader) + "\x01", true, FileKind::kMap, false},
      {"map tree", test::FromHex(kMapTreeHeader), true, FileKind::kMapTree, false},
      {"header cut short", test::FromHex("0A 4C 63 66 4D 61 70"), false, FileKind::kSave, false},
      {"header of another length", test::FromHex("0B 4C 63 66 4D 61 70 55 6E 69 74 00"), false, FileKind::kSave,
       false},
      {"save document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LSD encoding=\"932\">\n", true,
       FileKind::kSave, true},
      {"map document after a mark, a comment and a type", "\xEF\xBB\xBF<!-- a <LSD> -->\n<!DOCTYPE x>\r\n<LMU>",
       true, FileKind::kMap, true},
      {"empty map tree document", "<LMT/>", true, FileKind::kMapTree, true},
      {"database document cut after its name", "<LDB", true, FileKind::kDatabase, true},
      {"a longer root name", "<LSDX>", false, FileKind::kSave, false},
      {"another root", "<?xml version=\"1.0\"?><Save>", false, FileKind::kSave, false},
      {"text", "LcfMapUnit", false, FileKind::kSave, false},
      {"nothing", "", false, FileKind::kSave, false},
      {"a comment never closed", "<!-- <LMU>", false, FileKind::kSave, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileKind kind = FileKind::kSave;
    bool is_document = false;
    ASSERT_EQ(DetectKind(c.head, kind, is_document), c.detected);
    // What the two outputs hold after a failed detection is left open, so they are compared only
    // on success.
    if (!c.detected) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(is_document, c.is_document);
  }
  EXPECT_STREQ(FileKindName(FileKind::kMapTree), "map tree");
  EXPECT_STREQ(FileKindExtension(FileKind::kDatabase), ".ldb");
}

TEST(MapTreeDocument, ReadsBackAndReportsWhatItCannotUse) {
  const std::string document = Document(SmallTree());
  // Pins the exact text that the cases below search for and replace.
  EXPECT_NE(document.find("  <tree_order>3 1</tree_order>\n  <active_node>3</active_node>\n"), std::string::npos);
  struct Case {
    const char* name;
    // Each case replaces the first occurrence of `from` with `to`, and an empty `from` leaves the
    // document as written.
    std::string from, to;
    Status status;
    const char* diagnostic;  // the one diagnostic expected, if any
  };
  const std::vector<Case> cases = {
      {"as written", "", "", Status::kOk, nullptr},
      {"an unknown child", "  <active_node>", "  <spare>1</spare>\n  <active_node>", Status::kProblems,
       "Unrecognized field 'spare'"},
      {"a tree order that is no list of numbers", "<tree_order>3 1<", "<tree_order>3 x<", Status::kProblems,
       "tree_order"},
      {"an active node that is no number", "<active_node>3<", "<active_node>three<", Status::kProblems,
       "active_node"},
      {"no TreeMap in the root", "<TreeMap>", "<TreeMop>", Status::kProblems, "Expecting TreeMap but got TreeMop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = document;
    if (!c.from.empty()) {
      size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, c.from.size(), c.to);
      // The closing tag, 10 characters long, has to be renamed along with the opening one.
      // Otherwise the document would be malformed XML and would not test a wrong element name.
      if (c.from == "<TreeMap>") text.replace(text.find("</TreeMap>"), 10, "</TreeMop>");
    }
    TreeMap back;
    RecordingSink sink;
    Options options;
    options.diagnostics = &sink;
    Result result = ReadDocument(text, back, options);
    EXPECT_EQ(result.status, c.status) << result.message;
    if (!c.diagnostic) {
      EXPECT_TRUE(sink.Lines().empty());
      EXPECT_TRUE(back == SmallTree());
      continue;
    }
    // One fault must give exactly one diagnostic, with no follow-up messages from the rest of the
    // document.
    ASSERT_EQ(sink.Lines().size(), 1u);
    EXPECT_NE(sink.Lines()[0].find(c.diagnostic), std::string::npos) << sink.Lines()[0];
  }
  TreeMap empty;
  // A root without a record is an error of its own, while an empty TreeMap element is a record
  // with nothing but defaults and loads.
  EXPECT_EQ(ReadDocument("<LMT></LMT>", empty).status, Status::kNoRecord);
  EXPECT_TRUE(ReadDocument("<LMT><TreeMap/></LMT>", empty));
}

}  // namespace
