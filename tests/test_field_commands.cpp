// tamarak diff, get and set on real saves and maps, and every way they
// refuse.
#include <memory>
#include <vector>

#include "game_test_support.h"
#include "program_runner.h"
#include "tamarak/files.h"
#include "tables/table_records.h"

namespace {

using test::Outcome;

// Runs the command line program on files put in a scratch game folder and checks its exit status,
// both output streams and the files it leaves, down to the exact text. A test puts its files in
// place first, then calls Run, then looks at the folder with Read and Exists or loads the result
// with the library. Run, Read, Exists and Copy share the folder game_, so a bare name means the
// same file to the program and to the test. The corpus test makes a folder for each save instead.
class FieldCommands : public test::ProgramsTest {
 protected:
  // File names in args are bare or relative, so the tests count on the program running in the
  // folder of game_.
  Outcome Run(const std::string& args) { return Execute(TAMARAK_TAMARAK, args, ""); }
  // Gives the content as one string, so == can show that a refused command left a file as it was.
  std::string Read(const std::string& name) const { return test::ReadFile(game_.File(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(game_.File(name)); }
  // from is a full path, name one inside game_. Tests edit the copy, so the source stays as it is
  // for the next run.
  void Copy(const std::string& from, const std::string& name) { test::CopyWritable(from, game_.File(name)); }
};

// The corpus saves and the game each was made with ("" for none here).
struct CorpusSave {
  // The name inside the corpus folder "real".
  const char* file;
  // With "" the test uses encoding 1252 and puts no database beside the save, so it expects paths
  // without names.
  const char* game;
};
// Two of the entries name a game and so cover names taken from a database; the other three cover
// ids shown alone.
const CorpusSave kSaves[] = {
    {"off-Save01.lsd", ""},           {"off-Save01-panorama.lsd", ""}, {"reversestone-Save01.lsd", "reversestone"},
    {"yume-nikki-Save01.lsd", ""},    {"zounds-Save01.lsd", "zounds"},
};

// The space before the quotes is part of the result, so an empty name adds nothing at all and
// callers can join it straight to a path: "Coins" gives a space and then "Coins" in quotes.
std::string Quoted(const std::string& name) { return name.empty() ? "" : " \"" + name + "\""; }

// On every save of the corpus: a save is the same as itself and as its own
// document; one set of gold, a switch and a variable shows as exactly those
// three paths, with the database's names where the game is there; get reads
// the new values back and the .bak is the old file.
TEST_F(FieldCommands, SetDiffAndGetAgreeOnEveryCorpusSave) {
  const std::string real = std::string(TAMARAK_CORPUS_DIR) + "/real/";
  // Skipping returns from the test here, so a machine without the corpus reports a skip and not a
  // failure.
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
  for (const CorpusSave& corpus : kSaves) {
    SCOPED_TRACE(corpus.file);
    // A new folder for each save keeps the .bak, the document and the database of one round away
    // from the next.
    test::ScratchDir folder(false);
    const std::string game = corpus.game;
    const std::string encoding = game.empty() ? "1252" : test::CorpusEncoding(game);
    // None of the commands below names an encoding, so the program has this file to learn it from.
    // The test loads with the same encoding, or the names it expects could differ from those
    // printed.
    test::WriteFile(folder.File("RPG_RT.ini"), "[Tamarak]\nEncoding=" + encoding + "\n");
    tamarak::Database database;
    // The program finds these two files beside the save. The test loads the database as well, just
    // to know which names to expect.
    if (!game.empty()) {
      for (const char* name : {"RPG_RT.ldb", "RPG_RT.lmt"})
        test::CopyWritable(test::CorpusGame(game) + "/" + name, folder.File(name));
      tamarak::Options options;
      options.encoding = encoding;
      ASSERT_TRUE(tamarak::LoadBinary(folder.File("RPG_RT.ldb"), database, options));
    }
    // The set edits Save01.lsd, while before.lsd stays untouched as the old side of the later
    // diff.
    const std::string save = folder.File("Save01.lsd"), before = folder.File("before.lsd");
    test::CopyWritable(real + corpus.file, save);
    test::CopyWritable(real + corpus.file, before);
    const std::string original = test::ReadFile(save);
    auto run = [&](const std::string& args) { return test::RunProgram(TAMARAK_TAMARAK, test::ShellWords(args), folder.path(), ""); };

    Outcome same = run("diff Save01.lsd before.lsd");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    // This writes Save01.lsd.xml, which the next diff reads, so the two steps must stay in this
    // order.
    ASSERT_EQ(run("unpack Save01.lsd").status, 0);
    Outcome document = run("diff Save01.lsd Save01.lsd.xml");
    EXPECT_EQ(document.status, 0) << document.err;
    EXPECT_EQ(document.out, "");

    // Loaded before the set, so record keeps the old values from which the expected text is built.
    tamarak::Save record;
    tamarak::Options options;
    options.encoding = encoding;
    ASSERT_TRUE(tamarak::LoadBinary(save, record, options));
    // The next lines read switches[0], which an empty array does not have.
    ASSERT_FALSE(record.system.switches.empty());
    // One more than the old gold, so the set is a real change whatever the save holds; the old
    // amount is later written as gold - 1.
    const int32_t gold = record.inventory.gold + 1;
    // The opposite of the stored switch, so that this too is a change.
    const char* flag = record.system.switches[0] ? "F" : "T";
    // A save of a game that uses no variables holds none: the first one
    // set makes the array and its stored size.
    const int32_t old_variable = record.system.variables.empty() ? 0 : record.system.variables[0];
    // -17 unless the save already holds -17, then 17. Setting the same value again would leave no
    // line for the diff to show.
    const int32_t variable = old_variable == -17 ? 17 : -17;
    // Setting element 1 needs a stored size of at least 1. A save with size 0 therefore shows one
    // more line, from 0 to 1; a save with size 1 or more shows none, and this stays empty.
    const std::string variables_size =
        record.system.variables_size >= 1
            ? ""
            : "system.variables_size: " + std::to_string(record.system.variables_size) + " \xE2\x86\x92 1\n";
    // Paths count from 1, so system.switches[1] is switches[0] of the record.
    Outcome set = run("set Save01.lsd inventory.gold=" + std::to_string(gold) + " system.switches[1]=" + flag +
                      " system.variables[1]=" + std::to_string(variable));
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(test::ReadFile(save + ".bak"), original);

    // The first entry of each database list names element 1 of the save's array.
    const std::string switch_name = database.switches.empty() ? "" : database.switches[0].name;
    const std::string variable_name = database.variables.empty() ? "" : database.variables[0].name;
    if (!game.empty()) {
      // At least one of the two must have a name, or a save with a game would pass without a
      // single name having been checked.
      EXPECT_FALSE(switch_name.empty() && variable_name.empty()) << "names to show";
    }
    Outcome diff = run("diff before.lsd Save01.lsd");
    // Status 1 from diff says that the files differ; trouble has its own status, 2.
    EXPECT_EQ(diff.status, 1) << diff.err;
    const std::string arrow = " \xE2\x86\x92 ";
    // The variable the set made is new to the file, not changed from 0.
    const std::string variable_change = record.system.variables.empty()
                                            ? "added " + std::to_string(variable)
                                            : std::to_string(old_variable) + arrow + std::to_string(variable);
    // The lines follow the order of the fields in the record, not that of the assignments: gold
    // was set first and comes last. The old switch is written as the opposite of flag.
    EXPECT_EQ(diff.out, "system.switches[1]" + Quoted(switch_name) + ": " + (flag[0] == 'T' ? "F" : "T") + arrow +
                            flag + "\n" + variables_size + "system.variables[1]" + Quoted(variable_name) + ": " +
                            variable_change + "\ninventory.gold: " + std::to_string(gold - 1) + arrow +
                            std::to_string(gold) + "\n");

    // Unlike diff, get answers in the order the paths were asked for, so gold comes first here.
    Outcome get = run("get Save01.lsd inventory.gold system.switches[1] system.variables[1]");
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "inventory.gold: " + std::to_string(gold) + "\nsystem.switches[1]" + Quoted(switch_name) +
                           ": " + flag + "\nsystem.variables[1]" + Quoted(variable_name) + ": " +
                           std::to_string(variable) + "\n");
  }
}

// The names of ids come from the database beside the save, or the one
// --database names, with the map names of the map tree beside that.
TEST_F(FieldCommands, IdsAreShownWithTheirNamesFromTheDatabase) {
  PutBinary("Save01.lsd");
  tamarak::Database database;
  // Appends an entry with just an id and a name. The list is auto& because switches, actors, items
  // and maps are lists of different types.
  auto named = [](auto& list, int32_t id, const char* name) {
    list.emplace_back();
    list.back().id = id;
    list.back().name = name;
  };
  named(database.switches, 1, "Door open");
  named(database.variables, 1, "Coins");
  named(database.actors, 1, "Alex the Bold");
  // Id 4 stands at position 2 of the list, so a lookup by position would not find Bea for actor 4.
  named(database.actors, 4, "Bea");
  named(database.items, 2, "Potion");
  named(database.skills, 2, "Heal");
  tamarak::TreeMap tree;
  named(tree.maps, 1, "Village");
  // The database goes in a folder below the save, so that the first get finds none beside
  // Save01.lsd.
  std::filesystem::create_directory(game_.File("game"));
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("game/RPG_RT.ldb"), database));
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("game/RPG_RT.lmt"), tree));
  // In some of these paths the index is the id that has a name (switches, variables, item,
  // actors), in others the value is (party, item_ids, skills, map_id). Gold has neither and must
  // stay bare.
  const std::string paths = " system.switches[1] system.variables[1] inventory.party[2] inventory.item_ids[2] "
                            "inventory.item[2] actors[1].skills[2] actors[4].level party_location.map_id "
                            "inventory.gold";
  Outcome bare = Run("get Save01.lsd" + paths);
  EXPECT_EQ(bare.status, 0) << bare.err;
  // None of the values asked for is a text, so a quote mark could come from nothing but a name.
  EXPECT_EQ(bare.out.find('"'), std::string::npos) << "no names without a database: " << bare.out;
  Outcome get = Run("get --database game/RPG_RT.ldb Save01.lsd" + paths);
  EXPECT_EQ(get.status, 0) << get.err;
  // Element 2 of the party holds 4, and actor 4 is Bea. For items, item_ids[2] shows the id stored
  // at position 2, while item[2] shows the count of the item with id 2, which is 99.
  EXPECT_EQ(get.out, "system.switches[1] \"Door open\": T\n"
                     "system.variables[1] \"Coins\": 7\n"
                     "inventory.party[2] \"Bea\": 4\n"
                     "inventory.item_ids[2] \"Potion\": 2\n"
                     "inventory.item[2] \"Potion\": 99\n"
                     "actors[1].skills[2] \"Heal\": 2\n"
                     "actors[4].level \"Bea\": -1\n"
                     "party_location.map_id \"Village\": 1\n"
                     "inventory.gold: 1000000\n");
  // Beside the save, the database needs no option.
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("game/Save01.lsd"), test::SampleSave()));
  EXPECT_EQ(Run("get game/Save01.lsd inventory.item[2]").out, "inventory.item[2] \"Potion\": 99\n");
}

TEST_F(FieldCommands, ARefusedAssignmentWritesNothingAndSaysWhich) {
  PutBinary("Save01.lsd");
  const std::string original = Read("Save01.lsd");
  // The first assignment is good and the other three are wrong. One bad assignment must hold back
  // the good one too.
  Outcome set = Run("set Save01.lsd inventory.gold=5 system.transition_out=300 inventory.glod=1 "
                    "system.switches[1]=maybe");
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.out, "");
  // Every wrong assignment gets its own line, in the order given, so the check goes on past the
  // first. One closing line then speaks for the whole command.
  EXPECT_EQ(set.err,
            "tamarak set: system.transition_out=300: 300 is out of range: this field (uint8) takes 0 to 255\n"
            "tamarak set: no field inventory.glod; did you mean inventory.gold?\n"
            "tamarak set: system.switches[1]=maybe: a flag takes T or F (also on/off, true/false), not \"maybe\"\n"
            "tamarak set: nothing was written; Save01.lsd was left as it was\n");
  EXPECT_EQ(Read("Save01.lsd"), original);
  // No backup either: a .bak would mean that writing had begun.
  EXPECT_FALSE(Exists("Save01.lsd.bak"));
}

TEST_F(FieldCommands, AVariableIsSignedInTheDocumentInGetAndInDiff) {
  PutBinary("Save01.lsd");
  Outcome set = Run("set Save01.lsd system.variables[1]=-17");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "system.variables[1]: 7 \xE2\x86\x92 -17\nWrote Save01.lsd; the old file is kept as "
                     "Save01.lsd.bak.\n");
  EXPECT_EQ(Run("get Save01.lsd system.variables[1]").out, "system.variables[1]: -17\n");
  ASSERT_EQ(Run("unpack Save01.lsd").status, 0);
  const std::string document = Read("Save01.lsd.xml");
  // The sample's variables are 7, -1 and 1200, and the set replaced the first. Negative values
  // must keep their sign in the document.
  EXPECT_NE(document.find("<variables>-17 -1 1200</variables>"), std::string::npos);
  // The document was made after the set, so it agrees with the edited save; the .bak differs from
  // it in the one variable.
  EXPECT_EQ(Run("diff Save01.lsd Save01.lsd.xml").status, 0);
  EXPECT_EQ(Run("diff Save01.lsd.bak Save01.lsd.xml").out, "system.variables[1]: 7 \xE2\x86\x92 -17\n");
}

TEST_F(FieldCommands, AnItemIsAddedByIdAndASwitchPastTheEndExtendsTheArray) {
  PutBinary("Save01.lsd");
  // The 12 is an item id, the 6 a position. The sample holds two items and four switches, so the
  // item becomes the third entry and the switches grow by two, [5] being filled with F.
  Outcome set = Run("set Save01.lsd inventory.item[12]=5 system.switches[6]=on");
  ASSERT_EQ(set.status, 0) << set.err;
  // Read back from the file, so this checks what was written and not just what set printed.
  tamarak::Save save;
  ASSERT_TRUE(tamarak::LoadBinary(game_.File("Save01.lsd"), save));
  const tamarak::Save before = test::SampleSave();
  EXPECT_EQ(save.inventory.item_ids.back(), 12);
  EXPECT_EQ(save.inventory.item_counts.back(), 5);
  EXPECT_EQ(save.inventory.items_size, before.inventory.items_size + 1);
  EXPECT_EQ(save.system.switches.size(), 6u);
  EXPECT_EQ(save.system.switches_size, 6);
  // The timestamp stays the save's own.
  EXPECT_EQ(save.title.timestamp, before.title.timestamp);
  // The item is stored at position 3 and still found by its id 12.
  EXPECT_EQ(Run("get Save01.lsd inventory.item[12]").out, "inventory.item[12]: 5\n");
  // The new item is in each of the three parallel lists, and the switches
  // past the old end are new too, though the game would read [5] as off.
  Outcome diff = Run("diff Save01.lsd.bak Save01.lsd");
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out,
            "system.switches_size: 4 \xE2\x86\x92 6\n"
            "system.switches[5]: added F\n"
            "system.switches[6]: added T\n"
            "inventory.items_size: 2 \xE2\x86\x92 3\n"
            "inventory.item_ids[3]: added 12\n"
            "inventory.item_counts[3]: added 5\n"
            "inventory.item_usage[3]: added 0\n");
  // A switch past the end still reads as the game reads it.
  EXPECT_EQ(Run("get Save01.lsd.bak system.switches[6]").out, "system.switches[6]: F\n");
}

// Files whose arrays differ only in length are different files, and diff
// says which elements one of them alone holds, with their values.
TEST_F(FieldCommands, AnArrayGrownOrShrunkShowsItsAddedOrRemovedElements) {
  struct Case {
    const char* name;
    std::vector<int16_t> equipped;  // of the first actor, {1, 0, 0, 0, 0} in the sample
    // The expected lines of the plain diff, the same with and without --layout.
    const char* text;
    const char* json;
  };
  // In the last case {2, 0} stands against {1, 0, 0, 0, 0}: [1] changed, [2] is 0 in both and
  // gives no line, and [3] to [5] are gone.
  const Case cases[] = {
      {"grown by a zero", {1, 0, 0, 0, 0, 0}, "actors[1].equipped[6]: added 0\n",
       "[\n {\"path\": \"actors[1].equipped[6]\", \"change\": \"added\", \"value\": \"0\"}\n]\n"},
      {"shrunk", {1, 0, 0, 0}, "actors[1].equipped[5]: removed 0\n",
       "[\n {\"path\": \"actors[1].equipped[5]\", \"change\": \"removed\", \"value\": \"0\"}\n]\n"},
      {"changed and shrunk", {2, 0},
       "actors[1].equipped[1]: 1 \xE2\x86\x92 2\nactors[1].equipped[3]: removed 0\nactors[1].equipped[4]: "
       "removed 0\nactors[1].equipped[5]: removed 0\n",
       "[\n {\"path\": \"actors[1].equipped[1]\", \"change\": \"value\", \"before\": \"1\", \"after\": \"2\"},\n"
       " {\"path\": \"actors[1].equipped[3]\", \"change\": \"removed\", \"value\": \"0\"},\n"
       " {\"path\": \"actors[1].equipped[4]\", \"change\": \"removed\", \"value\": \"0\"},\n"
       " {\"path\": \"actors[1].equipped[5]\", \"change\": \"removed\", \"value\": \"0\"}\n]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tamarak::Save save = test::SampleSave();
    PutBinary("before.lsd", save);
    save.actors[0].equipped = c.equipped;
    PutBinary("after.lsd", save);
    // If both files came out alike, diff would be right to show nothing and the case would prove
    // nothing.
    ASSERT_NE(Read("before.lsd"), Read("after.lsd"));
    // Neither file was given a layout of its own, so --layout must add no line to the values.
    for (const char* options : {"", "--layout "}) {
      Outcome diff = Run(std::string("diff ") + options + "before.lsd after.lsd");
      EXPECT_EQ(diff.status, 1) << options << diff.err;
      EXPECT_EQ(diff.out, c.text) << options;
    }
    Outcome json = Run("diff --json before.lsd after.lsd");
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json.out, c.json);
  }
}

TEST_F(FieldCommands, AChangedTileIsNamedByLayerXAndY) {
  tamarak::Map map;
  // A layer holds width times height tiles, here 5 * 4 = 20, stored row by row.
  map.width = 5;
  map.height = 4;
  map.lower_layer.assign(20, 1000);
  map.upper_layer.assign(20, 10000);
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("Map0001.lmu"), map));
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("copy.lmu"), map));
  // Path index 14 is position 13 counted from 0: 13 % 5 gives x 3 and 13 / 5 gives y 2. The JSON
  // below gives the index counted from 0, so 13.
  Outcome set = Run("set copy.lmu lower_layer[14]=1010");
  ASSERT_EQ(set.status, 0) << set.err;
  Outcome diff = Run("diff Map0001.lmu copy.lmu");
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out, "lower_layer: 1 position changed: (x 3, y 2) 1000 \xE2\x86\x92 1010\n");
  Outcome json = Run("diff --json Map0001.lmu copy.lmu");
  EXPECT_EQ(json.out, "[\n {\"path\": \"lower_layer\", \"change\": \"positions\", \"changed\": 1, \"positions\": "
                      "[{\"index\": 13, \"x\": 3, \"y\": 2, \"before\": \"1000\", \"after\": \"1010\"}]}\n]\n");
}

TEST_F(FieldCommands, ACorpusMapWithOneTileChangedNamesThatTile) {
  const std::string source = test::CorpusGame("zounds") + "/Map0001.lmu";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
  Copy(source, "Map0001.lmu");
  Copy(source, "copy.lmu");
  tamarak::Map map;
  ASSERT_TRUE(tamarak::LoadBinary(game_.File("Map0001.lmu"), map));
  // The position counted from 0 is y * width + x. In a map 20 wide that is 22, which the path
  // writes as [23]; hence the + 1 in the set.
  const size_t position = static_cast<size_t>(map.width) + 2;  // x 2, y 1
  ASSERT_GT(map.upper_layer.size(), position);
  // Takes 10002 where the tile is already 10001, so the set changes the tile whatever the map
  // holds.
  const int16_t tile = map.upper_layer[position] == 10001 ? 10002 : 10001;
  ASSERT_EQ(Run("set copy.lmu upper_layer[" + std::to_string(position + 1) + "]=" + std::to_string(tile)).status, 0);
  EXPECT_EQ(Run("diff Map0001.lmu copy.lmu").out, "upper_layer: 1 position changed: (x 2, y 1) " +
                                                      std::to_string(map.upper_layer[position]) +
                                                      " \xE2\x86\x92 " + std::to_string(tile) + "\n");
}

TEST_F(FieldCommands, GetOfARecordListsItsFieldsAndJsonServesScripts) {
  PutBinary("Save01.lsd");
  Outcome get = Run("get Save01.lsd title");
  EXPECT_EQ(get.status, 0);
  // The first line with its line break takes 29 characters and the second up to "Caf" takes 21, so
  // 50 ends just there. Text values are shown in quotes, numbers are not.
  EXPECT_EQ(get.out.substr(0, 50), "title.timestamp: 41234.56789\ntitle.hero_name: \"Caf");
  // In JSON every value is written as a string, numbers too.
  Outcome json = Run("get --json Save01.lsd inventory.gold title.hero_level");
  EXPECT_EQ(json.out, "[\n {\"path\": \"inventory.gold\", \"value\": \"" +
                          std::to_string(test::SampleSave().inventory.gold) +
                          "\"},\n {\"path\": \"title.hero_level\", \"value\": \"12\"}\n]\n");
  // Unlike set, get still answers the good path when another is unknown; status 1 and the message
  // tell of the bad one.
  Outcome unknown = Run("get Save01.lsd gold title.hero_level");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "tamarak get: no field gold; did you mean inventory.gold?\n");
  EXPECT_EQ(unknown.out, "title.hero_level: 12\n");
}

TEST_F(FieldCommands, LayoutDifferencesShowOnlyWhenAsked) {
  tamarak::Save save = test::SampleSave();
  PutBinary("canonical.lsd", save);
  // Field ids in the order they are to be stored. The values stay those of the sample, so the two
  // files differ in bytes alone.
  auto layout = std::make_unique<tamarak::RecordLayout>();
  layout->AddField(0x15, 6);  // gold before the party
  layout->AddField(0x02, 1);
  save.inventory.layout.reset(std::move(layout));
  PutBinary("stored.lsd", save);
  ASSERT_NE(Read("canonical.lsd"), Read("stored.lsd"));
  Outcome plain = Run("diff canonical.lsd stored.lsd");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "");
  Outcome layout_diff = Run("diff --layout canonical.lsd stored.lsd");
  EXPECT_EQ(layout_diff.status, 1);
  // Ids are shown as two hex digits in stored order, with 15 ahead of 02 as asked for above.
  EXPECT_EQ(layout_diff.out, "inventory: stored as canonical \xE2\x86\x92 01 0b 0c 0d 0e 15 02 2a\n");
}

TEST_F(FieldCommands, TroubleExitsWithTwo) {
  PutBinary("Save01.lsd");
  tamarak::Map map;
  ASSERT_TRUE(tamarak::SaveBinary(game_.File("Map0001.lmu"), map));
  PutFile("junk.lsd", "not a save");
  struct Case {
    const char* args;
    // "" leaves the wording open: the run must still exit with 2 and print something.
    const char* err;
  };
  // Three kinds of trouble: files that cannot be read or compared, a command without enough
  // arguments, and an option the command does not take, even where another command does.
  const Case cases[] = {
      {"diff Save01.lsd Map0001.lmu",
       "tamarak diff: Save01.lsd is a save and Map0001.lmu a map; diff compares two files of one kind\n"},
      {"diff Save01.lsd", "tamarak: diff compares two files: tamarak diff A B\n"},
      {"diff Save01.lsd missing.lsd", ""},
      {"diff Save01.lsd junk.lsd",
       "tamarak diff: junk.lsd is not a save, database, map or map tree of the game engine, nor the document of "
       "one.\n"},
      {"get Save01.lsd", "tamarak: get needs a file and a path: tamarak get FILE PATH...\n"},
      {"set Save01.lsd --stamp inventory.gold=1", "tamarak: unknown option --stamp for tamarak set (tamarak --help "
                                                  "lists them)\n"},
      {"get --database missing.ldb Save01.lsd inventory.gold", ""},
      {"set --json Save01.lsd inventory.gold=1", "tamarak: unknown option --json for tamarak set (tamarak --help "
                                                 "lists them)\n"},
      {"get --layout Save01.lsd inventory.gold", "tamarak: unknown option --layout for tamarak get (tamarak --help "
                                                 "lists them)\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    // Compares the text only where the case gives one; the check after it holds for every case.
    if (*c.err) {
      EXPECT_EQ(run.err, c.err) << c.args;
    }
    EXPECT_NE(run.err, "") << c.args;
  }
}

TEST_F(FieldCommands, SetRefusesADocument) {
  PutDocument("Save01.xml");
  Outcome set = Run("set Save01.xml inventory.gold=1");
  // This is a refusal by set, so the status is 1, as for a bad assignment, and not the 2 of
  // trouble.
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find("Save01.xml is a document; set edits binary files"), std::string::npos) << set.err;
  EXPECT_FALSE(Exists("Save01.xml.bak"));
}

TEST_F(FieldCommands, HelpSaysThePathGrammar) {
  Outcome help = Run("--help");
  for (const char* part : {"tamarak diff", "tamarak get", "tamarak set", "system.switches[137]", "inventory.item[12]",
                           "counted from 1", "FILE.bak"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  // The help is one text for all commands, so asking through diff or set must print the same.
  EXPECT_EQ(Run("diff --help").out, Run("set --help").out);
}

}  // namespace
