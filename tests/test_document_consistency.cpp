// A document that would pack into a file the game engine misreads is
// refused: counts that disagree with their lists, lists that go side by
// side with other lengths, map layers of the wrong size, fields and records
// given twice, a document of another kind.
#include <cstring>

#include "program_runner.h"
#include "tamarak/files.h"
#include "tamarak/rpg_map_tree.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::Map;
using tamarak::Result;
using tamarak::Save;
using tamarak::Status;

// `text` with its first `from` replaced by `to`; fails the test when it
// holds no `from`.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  // A fatal ASSERT cannot stand in a function that returns a value, so the test goes on after a
  // miss. The check for npos below therefore has to stay: replace at npos would throw.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The line of the document on which `part` starts.
int LineOf(const std::string& text, const std::string& part) {
  size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Expected messages take their line from the edited text itself, so a record that gains or loses
// lines elsewhere does not break them.
std::string At(const std::string& text, const std::string& part) { return std::to_string(LineOf(text, part)); }

// The text without the line that holds `element` (only spaces before it).
std::string WithoutLine(const std::string& text, const std::string& element) {
  const size_t at = text.find(element);
  if (at == std::string::npos) return text;
  const size_t start = text.rfind('\n', at);
  // Text comes back unchanged when the element is on the first line or shares its line with
  // something before it. A caller that needs the removal must compare the result with its input.
  if (start == std::string::npos || text.find_first_not_of(' ', start + 1) != at) return text;
  // The cut starts at the newline before the element and ends right behind the element, so one of
  // the two newlines around it stays: "a\n  X\nb" becomes "a\nb".
  return text.substr(0, start) + text.substr(at + element.size());
}

// Tests edit this text instead of keeping documents of their own, so the cases follow the writer's
// present layout and each differs from a written document by its edit alone.
template <class Root>
std::string DocumentOf(const Root& root) {
  std::string text;
  EXPECT_TRUE(tamarak::WriteDocument(root, text));
  return text;
}

// The problems reading `text` reports, as "line N: text" lines.
template <class Root>
std::vector<std::string> Problems(const std::string& text, Result* result = nullptr) {
  // The sink is handed over by address and has to outlive the read. The record read is dropped; a
  // caller that needs the outcome as well passes `result`, and null leaves it out.
  test::RecordingSink sink;
  tamarak::Options options;
  options.diagnostics = &sink;
  Root root;
  Result read = tamarak::ReadDocument(text, root, options);
  if (result) *result = read;
  std::vector<std::string> lines;
  // The order in which problems were reported is kept, so a test that compares the list also pins
  // that order.
  for (const tamarak::Diagnostic& d : sink.diagnostics)
    lines.push_back("line " + std::to_string(d.line) + ": " + d.text);
  return lines;
}

// The problems are whole texts compared for equality, so a changed word in a message fails the
// case just as a missing problem does.
struct Case {
  const char* name;
  std::string document;
  std::vector<std::string> problems;  // empty: the document is read without any
};

// Root appears in no parameter, so each call has to name it. A case is read once, and the texts,
// the status and the count are all taken from that one read.
template <class Root>
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result result;
    EXPECT_EQ(Problems<Root>(c.document, &result), c.problems);
    EXPECT_EQ(result.status, c.problems.empty() ? Status::kOk : Status::kProblems) << result.message;
    // The count in the result and the diagnostics sent to the sink are separate outputs. This ties
    // them together: two reported problems with a count of 1 would fail.
    EXPECT_EQ(result.problems, static_cast<int>(c.problems.size()));
  }
}

// Each case changes one number or list of a document that reads without problems, except the last
// faulty one, which combines two edits to show that the first problem does not hide the second.
TEST(DocumentConsistency, SaveCountsAndParallelListsMustAgree) {
  const std::string good = DocumentOf(test::SampleSave());
  // This has to be fatal: a problem already in the unedited document would turn up in every case
  // below and blur what the edit caused.
  ASSERT_EQ(Problems<Save>(good), std::vector<std::string>{});
  // The edits and the expected figures rest on two items in the sample save. If the sample
  // changes, this stops the test with the document printed, before the cases fail one by one.
  ASSERT_NE(good.find("<item_ids>1 2</item_ids>"), std::string::npos) << good;
  const std::string more_items = Edited(good, "<items_size>2</items_size>", "<items_size>3</items_size>");
  const std::string short_counts = Edited(good, "<item_counts>3 99</item_counts>", "<item_counts>3</item_counts>");
  const std::string switches = Edited(good, "<switches_size>4</switches_size>", "<switches_size>5</switches_size>");
  // The element goes but its line stays, blank, so the lines of the other elements do not move.
  // With no line of its own, the missing list is reported on the line of item_ids.
  const std::string no_usage = Edited(good, "<item_usage>0 1</item_usage>", "");
  const std::string status = Edited(good, "<status_size>0</status_size>", "<status_size>-1</status_size>");
  // The document stays free of problems with 700 here, which shows that the rule does not go by
  // the ending _size in a field's name.
  const std::string bytes = Edited(good, "<commands_size>2</commands_size>", "<commands_size>700</commands_size>");
  const std::string no_count = Edited(good, "<items_size>2</items_size>", "");
  // Built on the text that already has items_size 3, so one record breaks both rules: 3 against 2
  // ids, and 1 count against 2 ids. The problem of the count is expected first.
  const std::string both = Edited(more_items, "<item_counts>3 99</item_counts>", "<item_counts>3</item_counts>");
  ExpectCases<Save>({
      {"a count larger than its list", more_items,
       {"line " + At(more_items, "<items_size>") + ": items_size is 3, but item_ids on line " +
        At(more_items, "<item_ids>") + " holds 2 entries; items_size 2 would agree"}},
      {"a count changed by itself", switches,
       {"line " + At(switches, "<switches_size>") + ": switches_size is 5, but switches on line " +
        At(switches, "<switches>") + " holds 4 entries; switches_size 4 would agree"}},
      {"a parallel list shorter", short_counts,
       {"line " + At(short_counts, "<item_counts>") + ": item_counts on line " + At(short_counts, "<item_counts>") +
        " holds 1 entry, but item_ids on line " + At(short_counts, "<item_ids>") +
        " holds 2; they go side by side, so 2 entries in item_counts would agree"}},
      {"a parallel list left out", no_usage,
       {"line " + At(no_usage, "<item_ids>") +
        ": item_usage (not in the document) holds 0 entries, but item_ids on line " + At(no_usage, "<item_ids>") +
        " holds 2; they go side by side, so 2 entries in item_usage would agree"}},
      {"both at once, each named", both,
       {"line " + At(both, "<items_size>") + ": items_size is 3, but item_ids on line " + At(both, "<item_ids>") +
            " holds 2 entries; items_size 2 would agree",
        "line " + At(both, "<item_counts>") + ": item_counts on line " + At(both, "<item_counts>") +
            " holds 1 entry, but item_ids on line " + At(both, "<item_ids>") +
            " holds 2; they go side by side, so 2 entries in item_counts would agree"}},
      // A count at its default is one the file left out: it agrees with any list.
      {"a count at its default -1", status, {}},
      {"a count left out (its default 0)", no_count, {}},
      // A byte size is no count.
      {"a byte size changed", bytes, {}},
  });
}

// 20 x 15 unless the document says otherwise; `layer` tiles in the lower
// layer.
Map MapWithLayers(int width, int height, size_t tiles) {
  Map map;
  map.width = width;
  map.height = height;
  map.lower_layer.assign(tiles, 1);
  // The upper layer always fits the size, so a wrong `tiles` breaks the lower layer alone. The
  // product is cast to an unsigned type, so width and height must not be negative here; the case
  // with a negative height edits the text instead.
  map.upper_layer.assign(static_cast<size_t>(width * height), 10000);
  return map;
}

// The size is checked for each layer by itself: a wrong `tiles` gives one problem, while a changed
// width or height gives two, the lower layer's first.
TEST(DocumentConsistency, MapLayersHoldWidthTimesHeightTiles) {
  const std::string good = DocumentOf(MapWithLayers(3, 2, 6));
  ASSERT_EQ(Problems<Map>(good), std::vector<std::string>{});
  // Written from a record, the document marks what its record breaks; a
  // user's document without the mark is held to the rule.
  const std::string short_layer = Edited(DocumentOf(MapWithLayers(3, 2, 5)), " unequal=\"kept\"", "");
  // 4 x 2 makes 8 tiles while both layers still hold 3 x 2 = 6, so each of them is reported.
  const std::string wider = Edited(good, "<width>3</width>", "<width>4</width>");
  // Left out, the width is the table's 20: six tiles make no such map...
  const std::string no_width = Edited(good, "<width>3</width>", "");
  // ...but 20 x 2 tiles do.
  Map default_width = MapWithLayers(20, 2, 40);
  // 20 x 2 makes the 40 tiles that both layers hold, so this record breaks no rule and, unlike the
  // short layer above, has no mark to take out before the width goes.
  const std::string fits_default = Edited(DocumentOf(default_width), "<width>20</width>", "");
  // An empty lower layer is accepted although 3 x 2 asks for 6 tiles. One missing tile is a
  // problem, none at all is not.
  Map no_layer = MapWithLayers(3, 2, 0);
  // With a height of -2 there is no tile count to suggest, so the expected message ends in "is no
  // size" and offers no number that would agree.
  const std::string negative = Edited(good, "<height>2</height>", "<height>-2</height>");
  ExpectCases<Map>({
      {"a layer one tile short", short_layer,
       {"line " + At(short_layer, "<lower_layer>") + ": lower_layer on line " + At(short_layer, "<lower_layer>") +
        " holds 5 tiles, but width 3 on line " + At(short_layer, "<width>") + " x height 2 on line " +
        At(short_layer, "<height>") + " makes 6 tiles; 6 tiles would agree"}},
      {"a width changed, the layers not", wider,
       {"line " + At(wider, "<lower_layer>") + ": lower_layer on line " + At(wider, "<lower_layer>") +
            " holds 6 tiles, but width 4 on line " + At(wider, "<width>") + " x height 2 on line " +
            At(wider, "<height>") + " makes 8 tiles; 8 tiles would agree",
        "line " + At(wider, "<upper_layer>") + ": upper_layer on line " + At(wider, "<upper_layer>") +
            " holds 6 tiles, but width 4 on line " + At(wider, "<width>") + " x height 2 on line " +
            At(wider, "<height>") + " makes 8 tiles; 8 tiles would agree"}},
      {"a width left out stands for 20", no_width,
       {"line " + At(no_width, "<lower_layer>") + ": lower_layer on line " + At(no_width, "<lower_layer>") +
            " holds 6 tiles, but width 20 (not in the document) x height 2 on line " + At(no_width, "<height>") +
            " makes 40 tiles; 40 tiles would agree",
        "line " + At(no_width, "<upper_layer>") + ": upper_layer on line " + At(no_width, "<upper_layer>") +
            " holds 6 tiles, but width 20 (not in the document) x height 2 on line " + At(no_width, "<height>") +
            " makes 40 tiles; 40 tiles would agree"}},
      {"layers of the default width", fits_default, {}},
      {"a layer left out", DocumentOf(no_layer), {}},
      {"a negative height", negative,
       {"line " + At(negative, "<lower_layer>") +
            ": lower_layer holds 6 tiles, but width 3 on line " + At(negative, "<width>") + " x height -2 on line " +
            At(negative, "<height>") + " is no size",
        "line " + At(negative, "<upper_layer>") +
            ": upper_layer holds 6 tiles, but width 3 on line " + At(negative, "<width>") + " x height -2 on line " +
            At(negative, "<height>") + " is no size"}},
  });
}

// The lists of an actor's parameters are measured against maxhp, which both expected messages name
// as the list to agree with.
TEST(DocumentConsistency, ParameterListsOfOtherLengthsAreProblems) {
  tamarak::Database database;
  tamarak::Actor actor;
  actor.id = 1;
  actor.parameters = tamarak::Parameters::WithSetup(2);  // three levels
  database.actors = {actor};
  const std::string good = DocumentOf(database);
  ASSERT_EQ(Problems<tamarak::Database>(good), std::vector<std::string>{});
  const std::string shorter = Edited(good, "<maxsp>0 0 0</maxsp>", "<maxsp>0 0</maxsp>");
  // A missing list is not always an empty one: item_usage in a save counts as 0 entries when left
  // out, but agility falls back to its default of 51, which disagrees with the 3 of maxhp.
  const std::string no_agility = Edited(good, "<agility>1 1 1</agility>", "");
  ExpectCases<tamarak::Database>({
      {"one list shorter", shorter,
       {"line " + At(shorter, "<maxsp>") + ": maxsp on line " + At(shorter, "<maxsp>") +
        " holds 2 entries, but maxhp on line " + At(shorter, "<maxhp>") +
        " holds 3; the lists go side by side, so 3 entries in maxsp would agree"}},
      // Left out, a list keeps its default: one entry per level up to 50.
      {"one list left out", no_agility,
       {"line " + At(no_agility, "<maxhp>") + ": agility (not in the document) holds 51 entries, but maxhp on line " +
        At(no_agility, "<maxhp>") + " holds 3; the lists go side by side, so 3 entries in agility would agree"}},
  });
}

TEST(DocumentConsistency, FieldsAndRecordsGivenTwiceAreProblems) {
  const std::string good = DocumentOf(test::SampleSave());
  // The new element goes in front, so the sample's own gold becomes the second one and sits one
  // line further down. That is why the problem is expected at the line of the first plus 1.
  const std::string gold = Edited(good, "<gold>", "<gold>5</gold>\n   <gold>");
  const size_t title_start = good.find("  <title>");
  // The end includes the newline behind the closing tag and the start includes the two spaces of
  // indent, so the piece is made of whole lines and can be repeated without running two elements
  // together.
  const size_t title_end = good.find("</title>") + std::strlen("</title>\n");
  const std::string title_element = good.substr(title_start, title_end - title_start);
  const std::string two_titles = Edited(good, title_element, title_element + title_element);
  const std::string save_start = good.substr(good.find(" <Save>"));
  // Cut just before the closing root tag, the piece holds the whole Save element and the newline
  // behind it. Doubling it puts two Save elements inside one root, and the document stays well
  // formed.
  const std::string save_element = save_start.substr(0, save_start.find("</LSD>"));
  const std::string two_saves = Edited(good, save_element, save_element + save_element);
  // The inner search finds the first title, and the outer one starts one character behind it, so
  // it cannot find the same one again.
  const size_t second_title = two_titles.find("<title>", two_titles.find("<title>") + 1);
  // LineOf finds the first occurrence, which would be the first title. The text is therefore cut
  // off before the second one and ended with "@", whose line is then the one wanted. This works as
  // long as the document holds no "@" earlier.
  const int second_title_line = LineOf(two_titles.substr(0, second_title) + "@", "@");
  const size_t second_save = two_saves.find("<Save>", two_saves.find("<Save>") + 1);
  const int second_save_line = LineOf(two_saves.substr(0, second_save) + "@", "@");
  ExpectCases<Save>({
      {"a field twice", gold,
       {"line " + std::to_string(LineOf(gold, "<gold>") + 1) +
        ": Field 'gold' is given twice in SaveInventory (first on line " + At(gold, "<gold>") + "); keep one"}},
      {"a nested record's field twice", two_titles,
       {"line " + std::to_string(second_title_line) + ": Field 'title' is given twice in Save (first on line " +
        At(two_titles, "<title>") + "); keep one"}},
      {"a second root record", two_saves,
       {"line " + std::to_string(second_save_line) + ": A second Save element where one belongs (the first is on line " +
        At(two_saves, "<Save>") + "); keep one"}},
  });
}

// The map tree gets the same two checks as the save, for a repeated field and a repeated root
// record, and has to use the same wording for both.
TEST(DocumentConsistency, TheMapTreesFieldsAndRecordGivenTwiceAreProblems) {
  tamarak::TreeMap tree;
  tree.tree_order = {0, 1};
  const std::string good = DocumentOf(tree);
  ASSERT_EQ(Problems<tamarak::TreeMap>(good), std::vector<std::string>{});
  // The second tree_order takes the place where active_node began, and the expected line is that
  // of the first plus 1. This holds while the writer puts active_node directly below tree_order.
  const std::string order = Edited(good, "<active_node>", "<tree_order>1</tree_order>\n<active_node>");
  const std::string tree_start = good.substr(good.find("<TreeMap>"));
  const std::string tree_element = tree_start.substr(0, tree_start.find("</TreeMap>") + std::strlen("</TreeMap>"));
  // This piece runs from tag to tag, without indent or newline, so a newline is put between the
  // copies to give the second tree a line of its own.
  const std::string two_trees = Edited(good, tree_element, tree_element + "\n" + tree_element);
  const size_t second_tree = two_trees.find("<TreeMap>", two_trees.find("<TreeMap>") + 1);
  ExpectCases<tamarak::TreeMap>({
      {"a field twice", order,
       {"line " + std::to_string(LineOf(order, "<tree_order>") + 1) +
        ": Field 'tree_order' is given twice in TreeMap (first on line " + At(order, "<tree_order>") + "); keep one"}},
      {"a second tree", two_trees,
       {"line " + std::to_string(LineOf(two_trees.substr(0, second_tree) + "@", "@")) +
        ": A second TreeMap element where one belongs (the first is on line " + At(two_trees, "<TreeMap>") +
        "); keep one"}},
  });
}

// The stored order still names a kept chunk the person deleted: the chunk
// is just gone from the file.
TEST(DocumentConsistency, AnOrderNamingADeletedKeptChunkLeavesItOut) {
  tamarak::SaveTarget target;
  const std::string bytes = test::FromHex("02 01 07 63 02 AA BB 01 01 05 00");  // map_x, chunk 0x63, map_id
  test::ReadRecordBytes(bytes, target);
  // The layout is what carries the stored chunk order into the document. Without it there would be
  // no chunk_order to go stale, and the rest of the test would prove nothing.
  ASSERT_TRUE(target.layout);
  Save save;
  save.targets = {target};
  const std::string text = DocumentOf(save);
  ASSERT_NE(text.find("chunk_order=\"map_x 0x63 map_id\""), std::string::npos) << text;
  const std::string deleted = WithoutLine(text, "<chunk id=\"0x63\">AA BB</chunk>");
  // WithoutLine returns its input when it cannot remove the element. Without this check, a change
  // in how chunks are written would leave the chunk in place and the failure would show up far
  // from its cause.
  ASSERT_NE(deleted, text);
  Save back;
  Result read = tamarak::ReadDocument(deleted, back);
  ASSERT_TRUE(read) << read.message;
  ASSERT_EQ(back.targets.size(), 1u);
  // Against the bytes read at the start, 63 02 AA BB is gone and nothing else: map_x still comes
  // before map_id, so the remaining chunks keep their stored order.
  EXPECT_EQ(test::Hex(test::WriteRecordBytes(back.targets[0])), "02 01 07 01 01 05 00");
}

// A binary file whose counts disagree would make a document that cannot be
// packed: it is refused as damaged, naming the record and the fields.
// A binary file read, written as a document, read back and packed.
struct Converted {
  // `again` holds the bytes packed from the document, to be compared with the bytes it came from.
  // The two problem lists come from the same document, first with its mark and then without it.
  Result read, packed;
  std::string document, again;
  std::vector<std::string> problems, problems_unmarked;
};
template <class Root>
Converted ThroughDocument(const std::string& bytes, const tamarak::Options& options) {
  Converted c;
  // Two records are used so that the packed bytes can come from the document alone; packing `back`
  // would pass even if the document had lost something.
  Root back, from_document;
  // The caller's options go to this read and to no other, so its sink collects what the binary
  // file gave rise to and nothing from the document reads below.
  c.read = tamarak::ReadBinary(bytes, back, options);
  EXPECT_TRUE(tamarak::WriteDocument(back, c.document));
  c.problems = Problems<Root>(c.document);
  EXPECT_TRUE(tamarak::ReadDocument(c.document, from_document));
  c.packed = tamarak::WriteBinary(from_document, c.again);
  // Edited fails the test when it finds no mark, so this also checks that the writer put one
  // there.
  c.problems_unmarked = Problems<Root>(Edited(c.document, " unequal=\"kept\"", ""));
  return c;
}

// A file that breaks a rule converts as it was stored, with a warning; its
// document marks the record and packs to the same bytes, while the same
// document without the mark is refused as one the user broke.
TEST(DocumentConsistency, AFileWhoseCountsDisagreeConvertsAsStored) {
  Save save = test::SampleSave();
  // The sample holds two item ids, so 3 is one too many. The map below is broken in the same small
  // way, with 5 tiles for 3 x 2.
  save.inventory.items_size = 3;
  Map map = MapWithLayers(3, 2, 5);
  struct FileCase {
    const char* name;
    std::string bytes;
    const char* warning;
    const char* record;
    bool is_save;
  };
  std::vector<FileCase> cases(2);
  cases[0] = {"a count", "", "SaveInventory: items_size is 3, but item_ids holds 2 entries; items_size 2 would agree",
              "<SaveInventory unequal=\"kept\">", true};
  cases[1] = {"a layer", "", "Map: lower_layer holds 5 tiles, but width 3 x height 2 makes 6 tiles",
              "<Map unequal=\"kept\">", false};
  // WriteBinary has to accept records that break the rules, or there would be no such file to read
  // back. The bytes go straight into the cases, which is why the vector is filled before this
  // point.
  ASSERT_TRUE(tamarak::WriteBinary(save, cases[0].bytes));
  ASSERT_TRUE(tamarak::WriteBinary(map, cases[1].bytes));
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingSink sink;
    tamarak::Options options;
    options.diagnostics = &sink;
    // The record type is a template argument and must be fixed at compile time, so a flag in the
    // case picks between the two calls.
    Converted converted = c.is_save ? ThroughDocument<Save>(c.bytes, options) : ThroughDocument<Map>(c.bytes, options);
    const Result& read = converted.read;
    const Result& packed = converted.packed;
    const std::string& document = converted.document;
    const std::string& again = converted.again;
    EXPECT_EQ(converted.problems, std::vector<std::string>{});
    EXPECT_FALSE(converted.problems_unmarked.empty());
    EXPECT_TRUE(read) << read.message;
    // Exactly one warning is expected for each file. The check is fatal because the next line
    // reads the first entry.
    ASSERT_EQ(sink.diagnostics.size(), 1u);
    EXPECT_NE(sink.diagnostics[0].text.find(c.warning), std::string::npos) << sink.diagnostics[0].text;
    EXPECT_NE(document.find(c.record), std::string::npos);
    EXPECT_TRUE(packed) << packed.message;
    EXPECT_EQ(again, c.bytes);
  }
}

// Only "kept" is a value of the mark.
TEST(DocumentConsistency, AnUnknownUnequalValueIsAProblem) {
  // The layers fit 3 x 2, so the bad value is the one thing that can be reported.
  const std::string document = Edited(DocumentOf(MapWithLayers(3, 2, 6)), "<Map>", "<Map unequal=\"yes\">");
  // The edited tag carries an attribute, so it is looked up with a space behind the name; "<Map>"
  // no longer occurs.
  EXPECT_EQ(Problems<Map>(document),
            std::vector<std::string>{"line " + At(document, "<Map ") +
                                     ": Unreadable unequal 'yes' in Map: expected \"kept\", or no unequal at all"});
}

TEST(DocumentConsistency, ADocumentOfAnotherKindIsSaidOnce) {
  const std::string map = DocumentOf(MapWithLayers(3, 2, 6));
  Result result;
  // No diagnostic is expected: the message of the result alone says what is wrong, instead of one
  // problem for each element that a save does not know.
  EXPECT_EQ(Problems<Save>(map, &result), std::vector<std::string>{});
  EXPECT_EQ(result.status, Status::kWrongKind);
  EXPECT_EQ(result.message,
            "(memory) is the document of a map, not of a save; tamarak pack turns it into its map file.\n");
  // A root of no kind is still read as the kind asked for.
  EXPECT_EQ(Problems<Save>(Edited(Edited(DocumentOf(Save{}), "<LSD", "<Root"), "</LSD>", "</Root>")),
            std::vector<std::string>{"line 2: Expecting LSD but got Root"});
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that run programs need a
// name of their own.
class DocumentConsistencyPrograms : public test::ProgramsTest {};

// packsave refuses both, changing nothing; tamarak pack packs the map
// document by its root element, as a map.
TEST_F(DocumentConsistencyPrograms, PacksaveRefusesAndTamarakPacksByTheRoot) {
  // The save has to exist beforehand, or the promise that it was left as it was could not be
  // checked.
  PutBinary("Save05.lsd");
  const std::string edited =
      Edited(DocumentOf(test::SampleSave()), "<items_size>2</items_size>", "<items_size>3</items_size>");
  struct Refusal {
    const char* name;
    std::string document;
    std::string last_line;
  };
  const std::vector<Refusal> refusals = {
      {"a count that disagrees", edited, "Save05.xml has 1 problem; Save05.lsd was left as it was.\n"},
      {"a map document", DocumentOf(MapWithLayers(3, 2, 6)),
       "Save05.xml is the document of a map, not of a save; tamarak pack turns it into its map file; Save05.lsd "
       "was left as it was.\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    PutFile("Save05.xml", r.document);
    // Taken after the document is put in place, so a difference found later was made by the
    // program.
    const auto before = Files();
    test::Outcome run = Pack("5", "k");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Files(), before);
    // The sizes are unsigned: with a shorter output the subtraction below would wrap around and
    // substr would throw, hiding the real output.
    ASSERT_GE(run.err.size(), r.last_line.size());
    EXPECT_EQ(run.err.substr(run.err.size() - r.last_line.size()), r.last_line) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
  // This packs the document the last refusal left in Save05.xml, the map, so the map case must
  // stay last in the list.
  test::Outcome run = Execute(TAMARAK_TAMARAK, "pack Save05.xml", "");
  EXPECT_EQ(run.status, 0) << run.err;
  Map packed;
  // The name of the document says save, yet the result is looked for under .lmu, as the root
  // element decides the kind of file.
  EXPECT_TRUE(tamarak::LoadBinary(game_.File("Save05.lmu"), packed));
  EXPECT_TRUE(packed == MapWithLayers(3, 2, 6));
}

}  // namespace
