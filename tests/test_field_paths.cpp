// Field paths: looking values up, listing, setting and comparing records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "record_filler.h"
#include "tamarak/field_paths.h"
#include "tamarak/record_layout.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"

namespace {

using tamarak::Difference;
using tamarak::FieldPlace;
using tamarak::ModelOf;

// Builds the small save that most tests of field paths start from, with values that the expected
// texts spell out. The tests call the library directly: FindField turns a path into a place,
// ValueText shows the value there, SetField changes one value after checking it, and Compare lists
// what differs. The record must hold together from the start, with sizes equal to lengths and the
// item lists equally long, since SetField refuses a result that does not. Each call returns a
// fresh record, so a changed one can be held against SmallSave().
tamarak::Save SmallSave() {
  tamarak::Save save;
  save.inventory.gold = 120;
  save.inventory.party = {1, 3};
  save.inventory.party_size = 2;
  // The three item lists run in parallel: position 2 is item 12 with count 9 and usage 0.
  save.inventory.item_ids = {4, 12};
  save.inventory.item_counts = {2, 9};
  save.inventory.item_usage = {0, 0};
  save.inventory.items_size = 2;
  save.system.switches = {false, true, false};
  save.system.switches_size = 3;
  save.system.variables = {5, -17};
  save.system.variables_size = 2;
  save.system.transition_out = 3;
  save.title.hero_name = "Alex";
  save.title.timestamp = 41234.5;
  // The ids are 1 and 3, so id 3 is at position 2 and a lookup by position would give another
  // answer than one by id.
  tamarak::SaveActor first, second;
  first.id = 1;
  first.current_hp = 40;
  second.id = 3;
  second.current_hp = 7;
  save.actors = {first, second};
  tamarak::SaveCommonEvent event;
  // The single common event has id 3, so its path is common_events[3] though it stands first.
  event.id = 3;
  tamarak::SaveEventCommands frame;
  frame.id = 1;
  // Two commands, told apart by their texts, so a path can be seen to reach the right one.
  frame.commands = {tamarak::EventCommand{10110, 0, "Hello", {1}}, tamarak::EventCommand{150, 0, "Bye", {}}};
  event.event_data.commands = {frame};
  save.common_events = {event};
  return save;
}

// Gives the value as text, or the message after "error: ". A failed lookup then shows its reason
// in the comparison of the test that called it.
std::string Get(const tamarak::Save& save, const std::string& path) {
  FieldPlace place;
  tamarak::Result found = tamarak::FindField(ModelOf(save), path, place);
  return found ? tamarak::ValueText(place) : "error: " + found.message;
}

TEST(FieldPaths, NameValuesFromTheRootByMemberIdAndPosition) {
  const tamarak::Save save = SmallSave();
  struct Case {
    const char* path;
    const char* value;
  };
  // The indexes in one path can differ in meaning: common_events[3] goes by id, the last
  // commands[2] by position, and inventory.item[12] looks up id 12 in item_ids and answers with
  // the count beside it.
  const Case cases[] = {
      {"inventory.gold", "120"},
      {"system.switches[2]", "T"},
      {"system.switches[1]", "F"},
      {"system.switches[40]", "F"},  // past the end: off, as the game reads it
      {"system.variables[2]", "-17"},
      {"system.variables", "5 -17"},
      {"actors[3].current_hp", "7"},  // by id, not by position
      {"actors[1].current_hp", "40"},
      {"common_events[3].event_data.commands[1].commands[2].string", "Bye"},
      {"common_events[3].event_data.commands[1].commands[1].parameters[1]", "1"},
      {"inventory.item[12]", "9"},  // the count of item 12
      {"inventory.item[5]", "0"},   // not held
      {"title.hero_name", "Alex"},
      {"title.timestamp", "41234.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(save, c.path), c.value) << c.path;
}

TEST(FieldPaths, AWrongPathSaysWhyAndSuggestsTheNearestOnes) {
  const tamarak::Save save = SmallSave();
  struct Case {
    const char* path;
    const char* message;
  };
  // Characters are counted from 1: in inventory..gold the second dot is character 11, and in
  // actors[x] the bracket before the absent number is character 7. For an id that is not held, the
  // message gives the lowest and highest id, so 1 to 3 does not mean that 2 exists.
  const Case cases[] = {
      {"gold", "no field gold; did you mean inventory.gold?\n"},
      {"inventory.glod", "no field inventory.glod; did you mean inventory.gold?\n"},
      {"inventroy.gold", "no field inventroy; did you mean inventory?\n"},
      {"actors[1].hp", "no field actors[1].hp; did you mean actors[1].hp_mod, actors[1].current_hp or actors[1].exp?\n"},
      {"actors[2].current_hp", "no actors[2]: actors has no element with id 2 (its ids are 1 to 3)\n"},
      {"system.switches[0]", "no system.switches[0]: elements are counted from 1\n"},
      {"inventory.gold[1]", "no inventory.gold[1]: inventory.gold is a single value, not a list\n"},
      {"inventory.gold.x", "no field x in inventory.gold, which is a single value\n"},
      {"common_events[3].event_data.commands[1].commands[3]",
       "no common_events[3].event_data.commands[1].commands[3]: common_events[3].event_data.commands[1].commands "
       "has 2 elements, counted from 1\n"},
      {"inventory..gold", "path inventory..gold: a field name is missing at character 11\n"},
      {"actors[x]", "path actors[x]: a number is missing in the brackets at character 7\n"},
      {"inventory gold", "path inventory gold: unexpected ' ' at character 10 (fields are joined by '.', indexes "
                         "are in [])\n"},
      {"inventory.item", "inventory.item needs an id, as inventory.item[1]\n"},
  };
  for (const Case& c : cases) {
    FieldPlace place;
    tamarak::Result found = tamarak::FindField(ModelOf(save), c.path, place);
    // The status is checked with the text, since a caller acts on the status and shows the
    // message.
    EXPECT_EQ(found.status, tamarak::Status::kProblems) << c.path;
    EXPECT_EQ(found.message, c.message) << c.path;
  }
}

TEST(FieldPaths, SettingChecksTheValueFirstAndChangesNothingWhenItFails) {
  struct Case {
    const char* path;
    const char* text;
    const char* message;
  };
  // Most messages begin with the path and the text as typed, joined by =. The path with an unknown
  // field does not, because it fails before its value is looked at. Item 40000 is refused because
  // item ids are stored as int16_t, which ends at 32767.
  const Case cases[] = {
      {"system.transition_out", "300", "system.transition_out=300: 300 is out of range: this field (uint8) takes 0 "
                                       "to 255\n"},
      {"system.switches[2]", "maybe",
       "system.switches[2]=maybe: a flag takes T or F (also on/off, true/false), not \"maybe\"\n"},
      {"inventory.gold", "12x", "inventory.gold=12x: this field takes a whole number from -2147483648 to "
                                "2147483647, not \"12x\"\n"},
      {"inventory.gold", "", "inventory.gold=: this field takes a whole number from -2147483648 to 2147483647, not "
                             "\"\"\n"},
      {"title.timestamp", "soon", "title.timestamp=soon: this field takes a number, as 1.5, not \"soon\"\n"},
      {"inventory", "1", "inventory=1: inventory holds fields of its own; set one of them\n"},
      {"system.switches", "T", "system.switches=T: system.switches is an array; set one element, as "
                               "system.switches[1]\n"},
      {"system.switches[200000]", "T", "system.switches[200000]=T: an array is extended to at most 100000 "
                                       "elements\n"},
      {"title.hero_name", "\xE6\x9D\xB1", "title.hero_name=\xE6\x9D\xB1: the game's code page (1252) cannot hold 1 "
                                          "of its characters\n"},
      {"inventory.item[40000]", "1", "inventory.item[40000]=1: there is no id 40000\n"},
      {"inventory.gld", "1", "no field inventory.gld; did you mean inventory.gold?\n"},
  };
  for (const Case& c : cases) {
    // A fresh save for each case, so that one case cannot hide or cause a change in the next.
    tamarak::Save save = SmallSave();
    // The last argument is the code page that the texts of the file must fit in. Numbers and flags
    // do not depend on it.
    tamarak::Result set = tamarak::SetField(save, c.path, c.text, "1252");
    EXPECT_EQ(set.status, tamarak::Status::kProblems) << c.path;
    EXPECT_EQ(set.message, c.message) << c.path;
    // Compares the whole record, so a change to some other field, such as a size, would show as
    // well.
    EXPECT_TRUE(save == SmallSave()) << c.path;
  }
}

TEST(FieldPaths, SettingChangesTheOneValueInEveryForm) {
  struct Case {
    const char* path;
    const char* text;
    const char* shown;
  };
  // Every value differs from the one in SmallSave(), because each case must leave exactly one
  // difference. The shown text can differ from the typed one: "+5" reads back as 5, "1e3" as 1000
  // and "on" as T.
  const Case cases[] = {
      {"inventory.gold", "9999", "9999"},   {"inventory.gold", "+5", "5"},
      {"system.switches[1]", "on", "T"},    {"system.switches[2]", "false", "F"},
      {"system.switches[3]", "T", "T"},     {"system.variables[1]", "-5", "-5"},
      {"system.transition_out", "255", "255"}, {"title.timestamp", "1e3", "1000"},
      {"title.hero_name", "Caf\xC3\xA9", "Caf\xC3\xA9"}, {"actors[3].current_hp", "0", "0"},
      {"common_events[3].event_data.commands[1].commands[1].string", "Hi", "Hi"},
  };
  for (const Case& c : cases) {
    tamarak::Save save = SmallSave();
    tamarak::Result set = tamarak::SetField(save, c.path, c.text, "1252");
    // Stops at a failed set, since the value and the differences would then tell nothing.
    ASSERT_TRUE(set) << c.path << ": " << set.message;
    EXPECT_EQ(Get(save, c.path), c.shown) << c.path;
    std::vector<Difference> differences = tamarak::Compare(ModelOf(SmallSave()), ModelOf(save));
    // Exactly one difference proves that no other field moved along with the one that was set.
    ASSERT_EQ(differences.size(), 1u) << c.path;
    EXPECT_EQ(differences[0].path, c.path);
  }
}

TEST(FieldPaths, ASwitchPastTheEndExtendsTheArrayAndItsSize) {
  tamarak::Save save = SmallSave();
  // The array has 3 switches. Setting the sixth fills [4] and [5] with F, and switches_size goes
  // from 3 to 6 by itself.
  ASSERT_TRUE(tamarak::SetField(save, "system.switches[6]", "T"));
  EXPECT_EQ(save.system.switches, (std::vector<bool>{false, true, false, false, false, true}));
  EXPECT_EQ(save.system.switches_size, 6);
  // Numbers are filled up with 0, so element 3 becomes 0 before element 4 gets -17.
  ASSERT_TRUE(tamarak::SetField(save, "system.variables[4]", "-17"));
  EXPECT_EQ(save.system.variables, (std::vector<int32_t>{5, -17, 0, -17}));
  EXPECT_EQ(save.system.variables_size, 4);
}

TEST(FieldPaths, AValueThatWouldBreakARuleBetweenFieldsIsRefused) {
  struct Case {
    const char* path;
    const char* text;
  };
  // Each value is fine for its field alone but breaks the agreement with another. A size cannot be
  // set apart from its array, and a third count would have no item id beside it.
  const Case cases[] = {
      {"system.switches_size", "7"},   // the count of 3 switches
      {"inventory.party_size", "1"},   // the count of a party of 2
      {"inventory.item_counts[3]", "1"},  // beside two item ids
  };
  for (const Case& c : cases) {
    tamarak::Save save = SmallSave();
    // No code page is given, as none of these values is a text.
    tamarak::Result set = tamarak::SetField(save, c.path, c.text);
    EXPECT_EQ(set.status, tamarak::Status::kProblems) << c.path;
    // Only the common beginning is checked; what follows it depends on the rule that was broken.
    EXPECT_NE(set.message.find("the file would no longer hold together: "), std::string::npos) << set.message;
    // The rule can be judged only with the new value in view, so this makes sure that nothing of
    // the attempt stays in the record.
    EXPECT_TRUE(save == SmallSave()) << c.path;
  }
  // A map's layer keeps the map's size, and the map its layers'.
  tamarak::Map map;
  // Both layers must hold width * height tiles, here 2 * 2 = 4.
  map.width = 2;
  map.height = 2;
  map.lower_layer.assign(4, 1);
  map.upper_layer.assign(4, 1);
  const tamarak::Map before = map;
  // A fifth tile does not fit a map of 2 by 2, so a layer is not extended as the switches are. A
  // width of 3 would need 6 tiles in each layer and is refused for the same rule.
  EXPECT_FALSE(tamarak::SetField(map, "lower_layer[5]", "3"));
  EXPECT_FALSE(tamarak::SetField(map, "width", "3"));
  EXPECT_TRUE(map == before);
  // Tile 4 already exists, so setting it keeps the size and succeeds: the refusals above are about
  // the length, not about layers as such.
  EXPECT_TRUE(tamarak::SetField(map, "lower_layer[4]", "3"));
}

TEST(FieldPaths, AnItemIsSetByItsIdInTheParallelLists) {
  tamarak::Save save = SmallSave();
  // Item 12 is at position 2, so its count goes from 9 to 5 and no list grows.
  ASSERT_TRUE(tamarak::SetField(save, "inventory.item[12]", "5"));
  EXPECT_EQ(save.inventory.item_counts, (std::vector<uint8_t>{2, 5}));
  // An item not held joins the lists, and their count follows.
  ASSERT_TRUE(tamarak::SetField(save, "inventory.item[7]", "3"));
  // The new item goes to the end, not into the order of the ids.
  EXPECT_EQ(save.inventory.item_ids, (std::vector<int16_t>{4, 12, 7}));
  EXPECT_EQ(save.inventory.item_counts, (std::vector<uint8_t>{2, 5, 3}));
  // The new entry starts with usage 0, which keeps this list as long as the other two.
  EXPECT_EQ(save.inventory.item_usage, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(save.inventory.items_size, 3);
  // None left: the game holds no entry for it.
  ASSERT_TRUE(tamarak::SetField(save, "inventory.item[4]", "0"));
  // The entry is taken out of all three lists at the same position. Otherwise the count of one
  // item would end up beside the id of another.
  EXPECT_EQ(save.inventory.item_ids, (std::vector<int16_t>{12, 7}));
  EXPECT_EQ(save.inventory.item_counts, (std::vector<uint8_t>{5, 3}));
  EXPECT_EQ(save.inventory.item_usage, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(save.inventory.items_size, 2);
  // Setting an item that is not held to 0 succeeds and adds no entry, so the size stays 2.
  ASSERT_TRUE(tamarak::SetField(save, "inventory.item[99]", "0"));
  EXPECT_EQ(save.inventory.items_size, 2);
  // Counts are stored as uint8_t, so 255 is the highest that fits.
  EXPECT_EQ(tamarak::SetField(save, "inventory.item[7]", "256").status, tamarak::Status::kProblems);
}

// A walker over the model lists every path of a record with every field
// set; each path reads back the listed value, and setting each plain value
// from its own text changes nothing.
template <class Root>
void ExpectEveryPathReadsBack() {
  Root root;
  // The filler sets the fields of root and records each path it has set. Those paths begin with a
  // dot, as it starts from an empty prefix, and that is why a dot is put before the listed paths
  // below.
  test::Filler filler;
  filler.Record(tamarak::RootType<Root>(), &root, "");
  std::vector<tamarak::FieldEntry> entries = tamarak::ListFields(ModelOf(root));
  std::set<std::string> listed;
  for (const tamarak::FieldEntry& entry : entries) {
    FieldPlace place;
    // place.address points into root, so root must stay alive and unchanged while the entries are
    // checked.
    ASSERT_TRUE(tamarak::FindField(ModelOf(root), entry.path, place)) << entry.path;
    EXPECT_EQ(tamarak::ValueText(place), entry.value) << entry.path;
    // The listing has one entry for a whole array, the filler one for each element. The entry is
    // spread out into [1] to [size] to match, and then left, because an array cannot be set as a
    // whole.
    if (entry.type->kind == tamarak::ValueKind::kArray) {
      for (size_t i = 1; i <= entry.type->size(place.address); ++i) listed.insert("." + entry.path + "[" + std::to_string(i) + "]");
      continue;
    }
    listed.insert("." + entry.path);
    // Set on a copy, so that root stays the reference for every entry.
    Root copy = root;
    // Code page 65001 is UTF-8, so no character of a filled text can be refused for the code page.
    ASSERT_TRUE(tamarak::SetField(copy, entry.path, entry.value, "65001")) << entry.path;
    EXPECT_TRUE(copy == root) << entry.path;
  }
  std::set<std::string> filled;
  for (const auto& value : filler.set) filled.insert(value.first);
  // Equal sets check both directions: a field that the listing leaves out fails, and so does a
  // listed path that the filler never set.
  EXPECT_EQ(listed, filled);
}

TEST(FieldPaths, EveryPathOfEveryKindReadsBackWhatTheListingShows) {
  // One call for each kind of root record. A failed ASSERT inside ends that call alone, and the
  // other kinds still run.
  ExpectEveryPathReadsBack<tamarak::Save>();
  ExpectEveryPathReadsBack<tamarak::Database>();
  ExpectEveryPathReadsBack<tamarak::Map>();
  ExpectEveryPathReadsBack<tamarak::TreeMap>();
}

TEST(FieldPaths, ListingARecordGivesItsFieldsWithTheirPaths) {
  const tamarak::Save save = SmallSave();
  FieldPlace place;
  ASSERT_TRUE(tamarak::FindField(ModelOf(save), "actors[3]", place));
  // The path of the place is handed on as the prefix. The entries then carry full paths from the
  // root, which FindField and SetField take as they are.
  std::vector<tamarak::FieldEntry> entries = tamarak::ListFields({place.type, place.address}, place.path);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].path, "actors[3].name");
  bool found = false;
  // Looks for the value 7 under id 3, which tells this actor from the one with id 1 and 40 points.
  for (const auto& entry : entries) found |= entry.path == "actors[3].current_hp" && entry.value == "7";
  EXPECT_TRUE(found);
}

// Turns a difference into one line of text, so that tests can compare whole lists.
std::string Describe(const Difference& d) {
  switch (d.change) {
    case Difference::Change::kAdded:
      // type is null when a whole record was added or removed. There is no single value to show
      // then, and the line ends after the word.
      return d.path + " added" + (d.type ? " " + d.after : "");
    case Difference::Change::kRemoved:
      return d.path + " removed" + (d.type ? " " + d.before : "");
    case Difference::Change::kLayout:
      return d.path + " layout " + d.before + " -> " + d.after;
    case Difference::Change::kPositions: {
      // changed counts all positions that differ, while positions holds no more than the
      // comparison was told to list, so the number can be higher than the pairs that follow.
      std::string text = d.path + " " + std::to_string(d.changed) + " changed:";
      for (const auto& p : d.positions)
        text += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") " + p.before + "->" + p.after;
      return text;
    }
    // Leaves the switch for the return below it, which gives the plain form of path, old value and
    // new value.
    case Difference::Change::kValue:
      break;
  }
  return d.path + " " + d.before + " -> " + d.after;
}

std::vector<std::string> Differences(tamarak::ValueRef a, tamarak::ValueRef b, bool layout = false) {
  tamarak::CompareOptions options;
  options.layout = layout;
  // A low limit, so that three changed tiles are enough to show the count going past the list.
  options.positions_listed = 2;
  std::vector<std::string> lines;
  for (const Difference& d : tamarak::Compare(a, b, options)) lines.push_back(Describe(d));
  return lines;
}

TEST(FieldPaths, ComparingTwoSavesListsEachChangedValueByPath) {
  const tamarak::Save before = SmallSave();
  EXPECT_EQ(Differences(ModelOf(before), ModelOf(before)), std::vector<std::string>{});
  tamarak::Save after = before;
  after.inventory.gold = 300;
  // switches_size is left at 3 on purpose of the comparison: it does not check whether a record
  // holds together, and an unchanged size gives no line.
  after.system.switches = {false, true, false, false, true};
  after.system.variables[1] = 4;
  // With the first actor gone, the one with id 3 moves to position 1, and it is actors[0] a few
  // lines down.
  after.actors.erase(after.actors.begin());
  tamarak::SaveActor added;
  added.id = 8;
  after.actors.push_back(added);
  after.actors[0].current_hp = 1;
  after.common_events[0].event_data.commands[0].commands.pop_back();
  after.title.hero_name = "Alexa";
  // The lines follow the fields of the record and not the order of the edits. Actors are paired by
  // id, so actor 3 shows just its changed points, although its position changed too.
  EXPECT_EQ(Differences(ModelOf(before), ModelOf(after)),
            (std::vector<std::string>{
                "title.hero_name Alex -> Alexa",
                "system.switches[4] added F",  // past the end of the old array
                "system.switches[5] added T",
                "system.variables[2] -17 -> 4",
                "actors[1] removed",
                "actors[3].current_hp 7 -> 1",
                "actors[8] added",
                "inventory.gold 120 -> 300",
                "common_events[3].event_data.commands[1].commands[2] removed",
            }));
}

// An element only one array has is that array's alone, even where it holds
// the default the game reads past the other's end: the files differ.
TEST(FieldPaths, AnArrayThatGrowsOrShrinksShowsEachElementAddedOrRemoved) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing and work on the save they are
    // given.
    void (*change)(tamarak::Save&);
    std::vector<std::string> expected;
  };
  // Cases that edit the arrays directly leave the stored size alone and show elements only. Those
  // that go through SetField show the size first, as it follows the array. An ASSERT inside a
  // lambda leaves that lambda, not the test.
  const Case cases[] = {
      {"grown by a zero", [](tamarak::Save& s) { s.system.variables.push_back(0); },
       {"system.variables[3] added 0"}},
      {"shrunk", [](tamarak::Save& s) { s.system.variables.pop_back(); }, {"system.variables[2] removed -17"}},
      {"emptied", [](tamarak::Save& s) { s.system.switches.clear(); },
       {"system.switches[1] removed F", "system.switches[2] removed T", "system.switches[3] removed F"}},
      {"changed and grown", [](tamarak::Save& s) { s.system.variables = {6, -17, 0}; },
       {"system.variables[1] 5 -> 6", "system.variables[3] added 0"}},
      {"a switch set past the end",
       [](tamarak::Save& s) { ASSERT_TRUE(tamarak::SetField(s, "system.switches[6]", "T")); },
       {"system.switches_size 3 -> 6", "system.switches[4] added F", "system.switches[5] added F",
        "system.switches[6] added T"}},
      {"an item set that the inventory did not hold",
       [](tamarak::Save& s) { ASSERT_TRUE(tamarak::SetField(s, "inventory.item[7]", "3")); },
       {"inventory.items_size 2 -> 3", "inventory.item_ids[3] added 7", "inventory.item_counts[3] added 3",
        "inventory.item_usage[3] added 0"}},
      {"an item taken out", [](tamarak::Save& s) { ASSERT_TRUE(tamarak::SetField(s, "inventory.item[12]", "0")); },
       {"inventory.items_size 2 -> 1", "inventory.item_ids[2] removed 12", "inventory.item_counts[2] removed 9",
        "inventory.item_usage[2] removed 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tamarak::Save after = SmallSave();
    c.change(after);
    EXPECT_EQ(Differences(ModelOf(SmallSave()), ModelOf(after)), c.expected);
    // Each way round: what one side added, the other removed.
    std::vector<std::string> reversed = Differences(ModelOf(after), ModelOf(SmallSave()));
    // The loop below uses one index for both lists, so they must be equally long.
    ASSERT_EQ(reversed.size(), c.expected.size());
    for (size_t i = 0; i < reversed.size(); ++i) {
      std::string expected = c.expected[i];
      // The words are searched for with a space on both sides, 7 characters for " added " and 9
      // for " removed ", which are the lengths replaced below. Each such line here has a value
      // after the word.
      size_t added = expected.find(" added "), removed = expected.find(" removed ");
      if (added != std::string::npos)
        expected.replace(added, 7, " removed ");
      else if (removed != std::string::npos)
        expected.replace(removed, 9, " added ");
      else
        continue;  // a changed value, its arrow the other way
      EXPECT_EQ(reversed[i], expected);
    }
  }
  // A grown array keeps its element's type, for the text a program shows.
  tamarak::Save after = SmallSave();
  after.system.variables.push_back(0);
  std::vector<Difference> differences = tamarak::Compare(ModelOf(SmallSave()), ModelOf(after));
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].change, Difference::Change::kAdded);
  // An element has a type even if one side alone holds it, unlike a whole record that was added or
  // removed.
  ASSERT_NE(differences[0].type, nullptr);
  EXPECT_EQ(differences[0].type->kind, tamarak::ValueKind::kInteger);
  // The old side has no such element, so its text is empty and not the 0 that a reader of the
  // array would assume.
  EXPECT_EQ(differences[0].before, "");
  EXPECT_EQ(differences[0].after, "0");
}

TEST(FieldPaths, RecordsOfTwoTypesDifferAsAWhole) {
  const tamarak::Save save;
  const tamarak::Map map;
  // Fields of two types cannot be paired, so there is one difference at the root, whose path is
  // empty, with the names of the types as its two values.
  std::vector<Difference> differences = tamarak::Compare(ModelOf(save), ModelOf(map));
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].path, "");
  EXPECT_EQ(differences[0].before, "Save");
  EXPECT_EQ(differences[0].after, "Map");
}

TEST(FieldPaths, AMapLayerChangeIsCountedWithThePositionsXAndY) {
  tamarak::Map before;
  // 4 * 3 = 12 tiles, so both layers fill the map and are compared by position.
  before.width = 4;
  before.height = 3;
  before.lower_layer.assign(12, 1000);
  before.upper_layer.assign(12, 10000);
  tamarak::Map after = before;
  after.lower_layer[6] = 1001;  // x 2, y 1
  // Position 11 is x 3, y 2, from 11 % 4 and 11 / 4.
  after.lower_layer[11] = 1002;
  after.lower_layer[0] = 1003;
  // All three changes are counted, but Differences lists two at most. They come in the order of
  // the positions, so the tile at (3,2) is the one left out, though it was changed before the one
  // at (0,0).
  EXPECT_EQ(Differences(ModelOf(before), ModelOf(after)),
            std::vector<std::string>{"lower_layer 3 changed: (0,0) 1000->1003 (2,1) 1000->1001"});
  // A layer that does not fill the map is compared element by element.
  after = before;
  // With 13 tiles the layer no longer matches 4 * 3, and x and y would mean nothing for the last
  // one.
  after.upper_layer.push_back(5);
  EXPECT_EQ(Differences(ModelOf(before), ModelOf(after)), std::vector<std::string>{"upper_layer[13] added 5"});
}

TEST(FieldPaths, HowAFileStoredTheValuesIsComparedOnlyWhenAsked) {
  const tamarak::Save before = SmallSave();
  tamarak::Save after = before;
  auto layout = std::make_unique<tamarak::RecordLayout>();
  // The layout says how the inventory was stored and not what it holds, so the values of the two
  // saves stay equal.
  layout->AddField(0x15, 6);
  layout->AddBytes(0x0B, 2, "\x02\x04\x0c");
  after.inventory.layout.reset(std::move(layout));
  EXPECT_EQ(Differences(ModelOf(before), ModelOf(after)), std::vector<std::string>{});
  // The ids appear as hex digits in the order they were added. The star stands at the id that was
  // added with its bytes.
  EXPECT_EQ(Differences(ModelOf(before), ModelOf(after), true),
            std::vector<std::string>{"inventory layout canonical -> 15 0b*"});
}

}  // namespace
