// Translating a game: the template of its texts, and translations put back
// into its files with nothing else changed. A small game made here shows
// each rule; the corpus games show it on real files, with gettext's tools
// as the reference for the PO side.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "game_test_support.h"
#include "gettext_tools.h"
#include "run_program.h"
#include "tamarak/files.h"
#include "tamarak/record_model.h"
#include "tamarak/translation.h"
#include "text/text_encoding.h"
#include "test_support.h"
#include "translation/game_texts.h"
#include "translation/po_file.h"

namespace {

using tamarak::PoEntry;
using tamarak::PoFile;
using tamarak::TranslatableText;

// The options hold the sink by its address, so the sink must outlive each call made with them. The
// helpers below keep it in a local variable of the function that makes the call.
tamarak::Options InCodePage(const std::string& code_page, tamarak::DiagnosticSink* sink) {
  tamarak::Options options;
  options.encoding = code_page;
  options.diagnostics = sink;
  return options;
}

// The text comes before the parameters here, and both trailing arguments may be left out, so that
// a command list reads as a table: Command(20110, "Welcome!") has no parameters and indent 0.
tamarak::EventCommand Command(int32_t code, const std::string& text, std::vector<int32_t> parameters = {},
                              int32_t indent = 0) {
  tamarak::EventCommand command;
  command.code = code;
  command.indent = indent;
  command.string = text;
  command.parameters = std::move(parameters);
  return command;
}

// A game of one item, two terms, a common event with a face, a message and
// a choice, and one map whose event says one line and plays a sound.
void MakeGame(const std::string& folder) {
  // Parent folders are made too, and a folder that exists already is no error, so the caller need
  // not prepare the path.
  std::filesystem::create_directories(folder);
  test::RecordingSink quiet;
  const tamarak::Options options = InCodePage("1252", &quiet);
  tamarak::Database db;
  tamarak::Item item;
  item.id = 1;
  item.name = "Potion";
  item.description = "Heals 50 HP";
  db.items.push_back(item);
  db.terms.yes = "Yes";
  db.terms.no = "No";
  tamarak::CommonEvent intro;
  intro.id = 1;
  intro.name = "Intro";
  // Contexts count these commands from 1, while the tests index the vector from 0: the message at
  // index 1 is event_commands[2], the choice list at index 3 is event_commands[4], and its
  // branches are [5] and [6]. Adding or removing a command here shifts the contexts, the command
  // counts and the indexes that the tests below spell out.
  intro.event_commands = {Command(10130, "Faces", {2, 0, 0}), Command(10110, "\\c[2]Guide:\\c[0]"),
                          Command(20110, "Welcome!"),          Command(10140, "Yes/No", {0}),
                          Command(20140, "Yes", {0}),          Command(20140, "No", {1}),
                          Command(20141, ""),                  Command(10, "")};
  db.commonevents.push_back(intro);
  // ASSERT_TRUE returns from the function it stands in, so MakeGame has to stay void. A failed
  // write ends MakeGame and marks the running test as failed.
  ASSERT_TRUE(tamarak::SaveBinary(folder + "/RPG_RT.ldb", db, options));
  tamarak::Map map;
  tamarak::Event guard;
  guard.id = 1;
  guard.name = "Guard";
  tamarak::EventPage page;
  page.id = 1;
  // The sound command holds a string that no player reads. The export test lists the expected
  // texts in full, so "Blow4" turning up among them would fail there.
  page.event_commands = {Command(10110, "Halt!"), Command(11550, "Blow4", {100, 100, 50}), Command(10, "")};
  guard.pages.push_back(page);
  map.events.push_back(guard);
  ASSERT_TRUE(tamarak::SaveBinary(folder + "/Map0001.lmu", map, options));
  tamarak::TreeMap tree;
  tamarak::MapInfo town;
  // The id 1 ties this entry to Map0001.lmu. It is where the "Town" in the reference of that map's
  // texts comes from.
  town.id = 1;
  town.name = "Town";
  tree.maps.push_back(town);
  ASSERT_TRUE(tamarak::SaveBinary(folder + "/RPG_RT.lmt", tree, options));
  // The helpers Texts and Import name no input code page of their own, so this Encoding entry is
  // what tells the library how to read the game. The [RPG_RT] part gives the import tests
  // something that must survive when the entry changes.
  test::WriteFile(folder + "/RPG_RT.ini", "[RPG_RT]\r\nGameTitle=Test\r\n\r\n[Tamarak]\r\nEncoding=1252\r\n");
}

// The corpus game copied where the test may write, with the RPG_RT.ini
// that names its code page; false without the corpus.
bool CopyGame(const std::string& game, const std::string& folder) {
  if (!std::filesystem::exists(test::CorpusGame(game))) return false;
  std::filesystem::create_directories(folder);
  // Only the files the corpus lists are copied. The settings are written after them, so the text
  // written here stands whatever was copied before.
  for (const std::string& name : test::CorpusFiles(game))
    test::CopyWritable(test::CorpusGame(game) + "/" + name, folder + "/" + name);
  test::WriteFile(folder + "/RPG_RT.ini", "[Tamarak]\r\nEncoding=" + test::CorpusEncoding(game) + "\r\n");
  return true;
}

// Lists the texts in the code page that the game's own settings name, as no encoding is set here.
// A failure is recorded with EXPECT, since a function that returns a value cannot use ASSERT, and
// the caller gets whatever was listed until then.
std::vector<TranslatableText> Texts(const std::string& folder, tamarak::DiagnosticSink* sink = nullptr) {
  test::RecordingSink quiet;
  tamarak::TranslationOptions options;
  // Without a sink from the caller the diagnostics go to a local one and are dropped with it.
  options.diagnostics = sink ? sink : &quiet;
  std::vector<TranslatableText> texts;
  tamarak::Result result = tamarak::ListTexts(folder, texts, options);
  EXPECT_TRUE(result.ok()) << result.message;
  return texts;
}

// The result points into the vector passed in, so it holds only while that vector lives unchanged.
// Calling it on a temporary works within a single expression, as in Find(Texts(folder),
// context)->text. A context that is not listed gives a null pointer.
const TranslatableText* Find(const std::vector<TranslatableText>& texts, const std::string& context) {
  for (const TranslatableText& text : texts)
    if (text.context == context) return &text;
  return nullptr;
}

// A PO file of the game's texts with the translations given by context;
// `fuzzy` entries are marked so.
std::string Catalogue(const std::vector<TranslatableText>& texts, const std::map<std::string, std::string>& translated,
                      const std::set<std::string>& fuzzy = {}) {
  // The catalogue is made by reading the game's own template back, so each msgid equals the game's
  // present text and nothing is stale unless a test edits the result. The entries follow the
  // template: a context in `translated` that the template lacks is dropped without a word.
  PoFile po;
  EXPECT_TRUE(tamarak::ReadPo(tamarak::TemplateText(texts), po, "game.pot"));
  for (PoEntry& entry : po.entries) {
    // The header loses whatever flags the template gave it, as a translator's finished file would
    // have it. Otherwise a flag on the header would travel into every catalogue made here.
    if (entry.IsHeader()) entry.flags.clear();
    auto found = translated.find(entry.context);
    // The list of strings is replaced as a whole, leaving one translation. An entry not named
    // keeps what the template gave it, which the import counts as untranslated.
    if (found != translated.end()) entry.strings = {found->second};
    if (fuzzy.count(entry.context)) entry.flags.push_back("fuzzy");
  }
  return tamarak::WritePo(po);
}

// All that an import leaves behind, held by value: the diagnostics are copied out of the sink,
// which is gone by the time a test looks at them.
struct Imported {
  tamarak::Result result;
  tamarak::ImportSummary summary;
  std::vector<std::string> diagnostics;
};

// Runs one import from a catalogue given as text. An empty `code_page` asks for no particular
// output code page, so the game's own is kept, and `lossy` lets characters the code page lacks
// become '?'.
Imported Import(const std::string& folder, const std::string& po_text, const std::string& out,
                const std::string& code_page = "", bool lossy = false) {
  // The catalogue is put beside the output folder, not in it: for "out" it is "out.po". Writing it
  // inside would create the folder, and the tests that expect a refused import to leave no output
  // folder would fail.
  const std::string po = out + ".po";
  test::WriteFile(po, po_text);
  test::RecordingSink sink;
  tamarak::ImportOptions options;
  options.output_encoding = code_page;
  options.lossy = lossy;
  options.diagnostics = &sink;
  Imported imported;
  imported.result = tamarak::ImportTranslations(folder, po, out, options, &imported.summary);
  imported.diagnostics = sink.Lines();
  return imported;
}

// Looks for the part inside single lines, so the tests can name the telling words of a diagnostic
// without its full wording. No lines at all gives false.
bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Reads a file back in the code page the test expects it to be in, independent of what the game's
// settings say. On failure the test is marked as failed with the path, and the caller gets the
// record as far as it was filled.
template <class Root>
Root Load(const std::string& path, const std::string& code_page) {
  test::RecordingSink quiet;
  Root root;
  EXPECT_TRUE(tamarak::LoadBinary(path, root, InCodePage(code_page, &quiet))) << path;
  return root;
}

// The expected table is the complete list in its order: database before map, fields before event
// commands. Names of events, the face and the sound are absent from it, so exporting one of them
// would change the count and fail.
TEST(TranslationExport, ListsWhatThePlayerSeesWithContextsReferencesAndComments) {
  test::ScratchDir dir(false);
  const std::string game = dir.File("game");
  MakeGame(game);
  const std::vector<TranslatableText> texts = Texts(game);
  struct Expected {
    const char* context;
    const char* text;
    const char* kind;
  } expected[] = {
      {"RPG_RT.ldb:items[1].name", "Potion", "items"},
      {"RPG_RT.ldb:items[1].description", "Heals 50 HP", "items"},
      {"RPG_RT.ldb:terms.yes", "Yes", "terms"},
      {"RPG_RT.ldb:terms.no", "No", "terms"},
      {"RPG_RT.ldb:commonevents[1].event_commands[2]", "\\c[2]Guide:\\c[0]\nWelcome!", "message"},
      {"RPG_RT.ldb:commonevents[1].event_commands[5]", "Yes", "choice"},
      {"RPG_RT.ldb:commonevents[1].event_commands[6]", "No", "choice"},
      {"Map0001.lmu:events[1].pages[1].event_commands[1]", "Halt!", "message"},
  };
  // This has to be an ASSERT: the loop indexes `expected` by the size of `texts`, and the checks
  // after it use texts[4], [5] and [7].
  ASSERT_EQ(texts.size(), std::size(expected));
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].context, expected[i].context);
    EXPECT_EQ(texts[i].text, expected[i].text) << expected[i].context;
    EXPECT_EQ(texts[i].kind, expected[i].kind) << expected[i].context;
  }
  // This one entry stands for two commands, 10110 and its continuation 20110, joined by a line
  // break under the context of the first. That is why event_commands[3] does not occur in the
  // table.
  const TranslatableText& message = texts[4];
  // The face comes from command 10130 before the message, whose first parameter is 2, and the line
  // count from the message command and its one continuation.
  EXPECT_EQ(message.comments, (std::vector<std::string>{"face: Faces #2", "message box: 2 lines (a box shows 4)"}));
  // The reference counts commands from 1 as the context does: the face command is command 1, the
  // message command 2.
  EXPECT_EQ(message.reference, "RPG_RT.ldb commonevents[1] \"Intro\" command 2");
  // A choice is shown with the whole list it belongs to, so that a translator sees the other
  // answers beside it.
  EXPECT_EQ(texts[5].comments, std::vector<std::string>{"choice 1 of 2: \"Yes/No\""});
  EXPECT_EQ(texts[7].reference, "Map0001.lmu \"Town\" events[1] \"Guard\" pages[1] command 1");
  EXPECT_EQ(texts[7].comments, std::vector<std::string>{"message box: 1 line (a box shows 4)"});
}

TEST(TranslationExport, TemplateIsAcceptedByMsgfmtAndMsginit) {
  TAMARAK_REQUIRE_GETTEXT("msginit");
  test::ScratchDir dir(false);
  MakeGame(dir.File("game"));
  test::WriteFile(dir.File("game.pot"), tamarak::TemplateText(Texts(dir.File("game")), "game"));
  // The compiled output goes to /dev/null, as only the verdict of --check is wanted.
  test::ProgramRun check = test::RunGettext("msgfmt", "--check -o /dev/null game.pot", dir.path());
  EXPECT_EQ(check.status, 0) << check.err;
  // With --no-translator msginit asks for nothing, so it can run unattended.
  test::ProgramRun init = test::RunGettext("msginit", "--no-translator -l de_DE.UTF-8 -i game.pot -o de.po", dir.path());
  ASSERT_EQ(init.status, 0) << init.err;
  PoFile de;
  ASSERT_TRUE(tamarak::ReadPo(test::ReadFile(dir.File("de.po")), de, "de.po"));
  // The eight texts of the small game and the header entry make nine.
  EXPECT_EQ(de.entries.size(), 9u);
  // msginit derives this field from the locale given with -l, so de_DE.UTF-8 becomes "de".
  EXPECT_EQ(de.HeaderField("Language"), "de");
}

// Compares two lists that are kept apart: the table of string fields the translation uses, and the
// record model. A new text field in the model fails here until the table says whether it is
// exported or left out.
TEST(TranslationTables, EveryStringFieldIsExportedOrLeftOut) {
  std::set<std::string> accounted;
  for (const tamarak::translation::StringField& field : tamarak::translation::StringFields()) {
    // For two booleans, being unequal means that exactly one of them is true. A field marked both
    // ways fails, and so does one marked neither way.
    EXPECT_NE(field.exported, field.left_out) << field.record << "." << field.field;
    accounted.insert(field.record + "." + field.field);
  }
  // The same from the record model: every text member reachable from the
  // database and a map, other than the commands' own strings, which the
  // command table decides.
  std::set<const tamarak::ValueType*> walked;
  // Collects type names only to show, should the walk stop short, how far it got.
  std::set<std::string> seen;
  // A std::function held in a named variable, because the lambda has to call itself; it captures
  // itself by reference, so the variable must outlive the walk.
  std::function<void(const tamarak::ValueType&)> walk = [&](const tamarak::ValueType& type) {
    // Types are told apart by address and each is walked once. This ends the walk for records that
    // contain themselves, directly or through a list, and saves repeating records that several
    // others share.
    if (!walked.insert(&type).second) return;
    seen.insert(type.name);
    // A list or an array has no members of its own, so the walk goes on with its element type and
    // then leaves at the next line.
    if (type.kind == tamarak::ValueKind::kList || type.kind == tamarak::ValueKind::kArray) walk(*type.element);
    if (type.kind != tamarak::ValueKind::kRecord) return;
    for (const tamarak::MemberInfo& member : type) {
      const std::string name = std::string(type.name) + "." + member.name;
      // These two members hold strings whose meaning depends on the command's code, so a decision
      // per field could not cover them.
      const bool command = name == "EventCommand.string" || name == "MoveCommand.parameter_string";
      if (member.type->kind == tamarak::ValueKind::kText && !command) {
        EXPECT_TRUE(accounted.count(name)) << name << " is neither exported nor left out";
      }
      // Every member is followed, also those that are no text, since text fields may sit several
      // records deep.
      walk(*member.type);
    }
  };
  walk(tamarak::RootType<tamarak::Database>());
  walk(tamarak::RootType<tamarak::Map>());
  // Guards against passing for nothing: if the walk ended early, the checks inside it would hardly
  // run and could not fail. Event commands lie deep in both roots, so reaching them shows that
  // lists and nested records were followed.
  EXPECT_TRUE(seen.count("EventCommand")) << "the walk reached no event command: " << testing::PrintToString(seen);
}

TEST(TranslationImport, EmptyTranslationsGiveTheFilesAsTheyWere) {
  test::ScratchDir dir(false);
  const std::string game = dir.File("game");
  MakeGame(game);
  Imported imported = Import(game, Catalogue(Texts(game), {}), dir.File("out"));
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  EXPECT_EQ(imported.summary.translated, 0);
  // All eight texts of MakeGame count as untranslated. That is no error, and the files, settings
  // included, come out byte for byte as they went in.
  EXPECT_EQ(imported.summary.untranslated, 8);
  for (const char* name : {"RPG_RT.ldb", "Map0001.lmu", "RPG_RT.lmt", "RPG_RT.ini"})
    EXPECT_EQ(test::ReadFile(dir.File("out/") + name), test::ReadFile(game + "/" + name)) << name;
}

// Each case: translations by context (those named in `fuzzy` marked so),
// what the import counts, what it warns about, and a check of the output.
struct ImportCase {
  const char* name;
  // Keyed by context. A context the game does not have is ignored by Catalogue, so the case about
  // one needs its entry appended by hand.
  std::map<std::string, std::string> translated;
  std::set<std::string> fuzzy;
  // Compared with the summary's count of translated entries. A fuzzy entry does not count, and a
  // message of several commands counts once.
  int applied;
  // Part of one diagnostic. An empty string is the stricter demand: the import must then give no
  // diagnostic at all.
  const char* warning;  // "" for none
  // Gets the output game twice, as the texts exported from it again and as its database, so a case
  // can check both the text and the commands that hold it. A null function means there is nothing
  // more to check.
  std::function<void(const std::vector<TranslatableText>& out, const tamarak::Database& db)> check;
};

// The message at index 1 of the commands, together with its continuation at index 2.
const char kMessage[] = "RPG_RT.ldb:commonevents[1].event_commands[2]";
// The first branch, "Yes", at index 4. Its list is the command before it, at index 3.
const char kChoice[] = "RPG_RT.ldb:commonevents[1].event_commands[5]";
const char kMapMessage[] = "Map0001.lmu:events[1].pages[1].event_commands[1]";

TEST(TranslationImport, AppliesTranslationsAsEachRuleSays) {
  const ImportCase cases[] = {
      {"item and term",
       {{"RPG_RT.ldb:items[1].name", "Trank"}, {"RPG_RT.ldb:terms.yes", "Ja"}},
       {},
       2,
       "",
       [](const std::vector<TranslatableText>& out, const tamarak::Database& db) {
         EXPECT_EQ(db.items[0].name, "Trank");
         EXPECT_EQ(db.items[0].description, "Heals 50 HP");
         EXPECT_EQ(db.terms.yes, "Ja");
         EXPECT_EQ(Find(out, "RPG_RT.ldb:items[1].name")->text, "Trank");
       }},
      {"a choice rebuilds its list",
       {{kChoice, "Ja"}},
       {},
       1,
       "",
       [](const std::vector<TranslatableText>&, const tamarak::Database& db) {
         // Only "Yes" was translated, yet the list holds every choice joined by '/', so it must
         // follow: "Yes/No" becomes "Ja/No". The branch itself, one further on, holds the same new
         // text.
         EXPECT_EQ(db.commonevents[0].event_commands[3].string, "Ja/No");
         EXPECT_EQ(db.commonevents[0].event_commands[4].string, "Ja");
         EXPECT_EQ(db.commonevents[0].event_commands.size(), 8u);
       }},
      {"a message of six lines continues in a second box",
       {{kMessage, "\\c[2]Guide:\\c[0]\n2\n3\n4\n5\n6"}},
       {},
       1,
       "",
       [](const std::vector<TranslatableText>& out, const tamarak::Database& db) {
         EXPECT_EQ(Find(out, kMessage)->text, "\\c[2]Guide:\\c[0]\n2\n3\n4");
         // The first box now takes indexes 1 to 4, one message command and three continuations.
         // The second box starts at index 5, which is event_commands[6] when counted from 1, the
         // context that was the choice "No" before.
         const TranslatableText* second = Find(out, "RPG_RT.ldb:commonevents[1].event_commands[6]");
         ASSERT_NE(second, nullptr);
         EXPECT_EQ(second->text, "5\n6");
         // The two commands of the original message give way to six: 8 - 2 + 6 = 12.
         EXPECT_EQ(db.commonevents[0].event_commands.size(), 12u);
         // The fifth line must open a message of its own with 10110. A further 20110 would only
         // continue the full box.
         EXPECT_EQ(db.commonevents[0].event_commands[5].code, 10110);
       }},
      {"a message of one line drops its continuation",
       {{kMessage, "\\c[2]Guide: welcome!\\c[0]"}},
       {},
       1,
       "",
       [](const std::vector<TranslatableText>&, const tamarak::Database& db) {
         // Two commands shrink to one, 8 - 1 = 7, so no empty continuation is left behind and the
         // choice list moves up from index 3 to index 2.
         EXPECT_EQ(db.commonevents[0].event_commands.size(), 7u);
         EXPECT_EQ(db.commonevents[0].event_commands[2].code, 10140);
       }},
      {"a map's message",
       {{kMapMessage, "Stehen bleiben!"}},
       {},
       1,
       "",
       [](const std::vector<TranslatableText>& out, const tamarak::Database&) {
         EXPECT_EQ(Find(out, kMapMessage)->text, "Stehen bleiben!");
         // A text of the other file is looked up too, to show that a change to the map leaves the
         // database as it was.
         EXPECT_EQ(Find(out, "RPG_RT.ldb:items[1].name")->text, "Potion");
       }},
      {"fuzzy keeps the original",
       {{"RPG_RT.ldb:items[1].name", "Trank"}},
       {"RPG_RT.ldb:items[1].name"},
       0,
       "",
       [](const std::vector<TranslatableText>&, const tamarak::Database& db) { EXPECT_EQ(db.items[0].name, "Potion"); }},
      {"dropped control sequences are warned about",
       {{kMessage, "Guide:\nWillkommen!"}},
       {},
       1,
       "drops \\c[0] \\c[2]",
       [](const std::vector<TranslatableText>& out, const tamarak::Database&) {
         // Leaving control sequences out is a warning only: the translation is applied as written
         // and counted.
         EXPECT_EQ(Find(out, kMessage)->text, "Guide:\nWillkommen!");
       }},
      {"an unknown context is warned about",
       {{"RPG_RT.ldb:items[9].name", "Nichts"}},
       {},
       0,
       "the game has no text RPG_RT.ldb:items[9].name",
       nullptr},
  };
  // Each case gets a new folder and a new game, so no case sees what another one wrote.
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    const std::string game = dir.File("game");
    MakeGame(game);
    std::vector<TranslatableText> texts = Texts(game);
    std::string po = Catalogue(texts, c.translated, c.fuzzy);
    // Catalogue can hold only entries of the game's own template, so the entry with the unknown
    // context is added to its text here.
    if (std::string(c.name).find("unknown") != std::string::npos)
      po += "\nmsgctxt \"RPG_RT.ldb:items[9].name\"\nmsgid \"Nothing\"\nmsgstr \"Nichts\"\n";
    Imported imported = Import(game, po, dir.File("out"));
    ASSERT_TRUE(imported.result.ok()) << imported.result.message;
    EXPECT_EQ(imported.summary.translated, c.applied);
    if (*c.warning) {
      EXPECT_TRUE(Mentions(imported.diagnostics, c.warning)) << testing::PrintToString(imported.diagnostics);
    } else {
      EXPECT_TRUE(imported.diagnostics.empty()) << testing::PrintToString(imported.diagnostics);
    }
    // Untouched files are copies, byte for byte; changed ones are in the
    // regular form, their size chunks counting what they count.
    for (const char* file : {"RPG_RT.ldb", "Map0001.lmu"}) {
      const std::string bytes = test::ReadFile(dir.File("out/") + file);
      // Looking up a file that the import did not list adds it as false, so such a file counts as
      // unchanged. This is also why `imported` is not const.
      if (!imported.summary.changed[file]) {
        EXPECT_EQ(bytes, test::ReadFile(game + "/" + file)) << file;
      }
      test::RecordingSink quiet;
      tamarak::Map map;
      tamarak::Database db;
      // The two files have different roots, so the name decides which one is read into; the other
      // root stays empty.
      const tamarak::Result read = std::string(file) == "Map0001.lmu"
                                       ? tamarak::ReadBinary(bytes, map, InCodePage("1252", &quiet))
                                       : tamarak::ReadBinary(bytes, db, InCodePage("1252", &quiet));
      EXPECT_TRUE(read.ok()) << file;
      EXPECT_FALSE(read.irregular) << file;
    }
    // The map may count as changed only in the case that translates the map's message. A
    // translation in the database must not cause the map to be rewritten.
    EXPECT_EQ(imported.summary.changed["Map0001.lmu"], c.translated.count(kMapMessage) == 1);
    // Both arguments are read from the output folder, not from the import's own memory, so the
    // checks see what was really written.
    if (c.check) c.check(Texts(dir.File("out")), Load<tamarak::Database>(dir.File("out/RPG_RT.ldb"), "1252"));
  }
}

TEST(TranslationImport, AStaleEntryIsNamedAndNotApplied) {
  test::ScratchDir dir(false);
  const std::string game = dir.File("game");
  MakeGame(game);
  std::string po = Catalogue(Texts(game), {{"RPG_RT.ldb:items[1].name", "Trank"}});
  // The 14 characters are the whole of msgid "Potion". The context still names the item, but the
  // original text no longer agrees with the game, as when the game changed after the catalogue was
  // made.
  po.replace(po.find("msgid \"Potion\""), 14, "msgid \"Elixir\"");
  Imported imported = Import(game, po, dir.File("out"));
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  // A stale entry has its own count and is not among the translated ones. It does not fail the
  // import: the result is ok and the item keeps its text.
  EXPECT_EQ(imported.summary.stale, 1);
  EXPECT_EQ(imported.summary.translated, 0);
  EXPECT_TRUE(Mentions(imported.diagnostics, "RPG_RT.ldb:items[1].name")) << testing::PrintToString(imported.diagnostics);
  EXPECT_TRUE(Mentions(imported.diagnostics, "no longer the game's text"));
  // The stale entry was the only one with a translation, so nothing is left to apply and the
  // database is a plain copy.
  EXPECT_EQ(test::ReadFile(dir.File("out/RPG_RT.ldb")), test::ReadFile(game + "/RPG_RT.ldb"));
}

TEST(TranslationImport, ACharacterTheCodePageLacksStopsTheWholeImport) {
  test::ScratchDir dir(false);
  const std::string game = dir.File("game");
  MakeGame(game);
  // One entry that cannot be written beside one that can. The good one must not be applied either,
  // since half a translation would be left in the output.
  const std::string po = Catalogue(Texts(game), {{"RPG_RT.ldb:terms.yes", "是"}, {"RPG_RT.ldb:items[1].name", "Trank"}});
  Imported refused = Import(game, po, dir.File("out"));
  EXPECT_EQ(refused.result.status, tamarak::Status::kProblems);
  EXPECT_NE(refused.result.message.find("RPG_RT.ldb:terms.yes: 是"), std::string::npos) << refused.result.message;
  // The whole game is checked before anything is written, so not even the folder is made.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

  Imported lossy = Import(game, po, dir.File("lossy"), "", true);
  ASSERT_TRUE(lossy.result.ok()) << lossy.result.message;
  // The same catalogue passes once losses are allowed, and the one character becomes one '?'.
  EXPECT_EQ(Load<tamarak::Database>(dir.File("lossy/RPG_RT.ldb"), "1252").terms.yes, "?");
}

TEST(TranslationImport, AnotherCodePageIsNamedInTheCopiedSettings) {
  test::ScratchDir dir(false);
  const std::string game = dir.File("game");
  MakeGame(game);
  Imported imported = Import(game, Catalogue(Texts(game), {{"RPG_RT.ldb:terms.yes", "Áno"}}), dir.File("out"), "1250");
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  // Only the number in the Encoding line differs from what MakeGame wrote; the other section, the
  // blank line and the CRLF line ends stay as they were.
  EXPECT_EQ(test::ReadFile(dir.File("out/RPG_RT.ini")), "[RPG_RT]\r\nGameTitle=Test\r\n\r\n[Tamarak]\r\nEncoding=1250\r\n");
  EXPECT_EQ(Load<tamarak::Database>(dir.File("out/RPG_RT.ldb"), "1250").terms.yes, "Áno");
}

// The output code page is read as every other code page of the library:
// a name that is no number is refused as such, before anything is read,
// and a number however written is named as its number.
TEST(TranslationImport, TheOutputCodePageIsReadAsAnyCodePage) {
  struct Case {
    const char* output;
    // Two kinds of refusal share one status and differ in their message: a value that is no
    // number, "932x" included, and a number such as 12345 that has no conversion. The two accepted
    // values differ from "1250" only by a leading zero or by spaces around it.
    const char* refusal;  // the start of the message; null: imported
  } cases[] = {
      {"shift_jis", "\"shift_jis\" is no code page: a code page is named by its number"},
      {"932x", "\"932x\" is no code page: a code page is named by its number"},
      {"12345", "The code page 12345 cannot be converted here.\n"},
      {"01250", nullptr},
      {" 1250 ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    test::ScratchDir dir(false);
    const std::string game = dir.File("game");
    MakeGame(game);
    Imported imported =
        Import(game, Catalogue(Texts(game), {{"RPG_RT.ldb:terms.yes", "Áno"}}), dir.File("out"), c.output);
    if (c.refusal) {
      EXPECT_EQ(imported.result.status, tamarak::Status::kUnsupportedCodePage);
      // rfind with position 0 looks only at the start of the message, so 0 means that the message
      // begins with the expected words.
      EXPECT_EQ(imported.result.message.rfind(c.refusal, 0), 0u) << imported.result.message;
      EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
      continue;
    }
    ASSERT_TRUE(imported.result.ok()) << imported.result.message;
    // The settings get the number in its plain form, 1250, and not "01250" or " 1250 " as it was
    // asked for.
    EXPECT_EQ(test::ReadFile(dir.File("out/RPG_RT.ini")),
              "[RPG_RT]\r\nGameTitle=Test\r\n\r\n[Tamarak]\r\nEncoding=1250\r\n");
    EXPECT_EQ(Load<tamarak::Database>(dir.File("out/RPG_RT.ldb"), "1250").terms.yes, "Áno");
  }
}

TEST(TranslationImport, TheCopiedSettingsNameTheOutputsCodePage) {
  struct Case {
    // The cases go through the places where the entry can land: no [Tamarak] section, a section
    // without the entry, an entry to change, and no file at all.
    const char* before;  // null: the game has no RPG_RT.ini
    // A missing section is appended after a blank line. A missing entry goes to the end of its
    // section, before [Other], with the file's own LF line ends. Section names match in any case,
    // and an existing entry keeps its text up to the '=', so " Encoding = 1252" becomes " Encoding
    // =1250". Without a file, a new one holds just the section.
    const char* after;
  } cases[] = {
      {"[RPG_RT]\r\nGameTitle=Test\r\n", "[RPG_RT]\r\nGameTitle=Test\r\n\r\n[Tamarak]\r\nEncoding=1250\r\n"},
      {"[Tamarak]\nFoo=1\n[Other]\nX=2\n", "[Tamarak]\nFoo=1\nEncoding=1250\n[Other]\nX=2\n"},
      {"[tamarak]\r\n Encoding = 1252\r\n", "[tamarak]\r\n Encoding =1250\r\n"},
      {nullptr, "[Tamarak]\r\nEncoding=1250\r\n"},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir(false);
    const std::string game = dir.File("game");
    MakeGame(game);
    // The settings from MakeGame go first, so the case without any really has no file.
    std::filesystem::remove(game + "/RPG_RT.ini");
    if (c.before) test::WriteFile(game + "/RPG_RT.ini", c.before);
    tamarak::ImportOptions options;
    // Most of these settings do not say how the game is encoded, so the caller names its code page
    // here.
    options.encoding = "1252";
    options.output_encoding = "1250";
    test::RecordingSink sink;
    options.diagnostics = &sink;
    // No entry is translated, which shows that the settings follow the output code page even when
    // no text changes.
    test::WriteFile(dir.File("empty.po"), Catalogue(Texts(game), {}));
    ASSERT_TRUE(tamarak::ImportTranslations(game, dir.File("empty.po"), dir.File("out"), options));
    EXPECT_EQ(test::ReadFile(dir.File("out/RPG_RT.ini")), c.after) << (c.before ? c.before : "(none)");
  }
}

// The command: its refusals, and the two steps as a translator runs them.
TEST(TranslateCommand, ExportsImportsAndRefusesToOverwriteTheGameUnasked) {
  test::ScratchDir dir(false);
  MakeGame(dir.File("game"));
  const std::string tamarak = TAMARAK_TAMARAK;
  // The program runs in the scratch folder, so "game" and the "game.pot" it writes are relative to
  // it.
  test::ProgramRun run = test::RunProgram(tamarak, {"translate", "export", "game"}, dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Wrote 8 texts to game.pot"), std::string::npos) << run.out;
  std::string po = test::ReadFile(dir.File("game.pot"));
  // The msgid and the line after it are replaced together. An empty msgstr alone occurs in many
  // entries, and the first one found would belong to another.
  const std::string untranslated = "msgid \"Potion\"\nmsgstr \"\"";
  po.replace(po.find(untranslated), untranslated.size(), "msgid \"Potion\"\nmsgstr \"Trank\"");
  test::WriteFile(dir.File("de.po"), po);

  struct Case {
    const char* arguments;
    // The exit status tells the kinds apart: 2 for a command line that cannot be carried out as
    // written, 1 for a run that failed, such as a missing catalogue, and 0 for success.
    int status;
    const char* says;
  } cases[] = {
      {"translate import game de.po", 2, "-d OUT_FOLDER"},
      {"translate import game de.po -d game", 2, "--in-place"},
      {"translate import game missing.po -d out", 1, "missing.po"},
      {"translate frobnicate", 2, "neither export nor import"},
      {"translate import game de.po -d out --encoding 1252", 0, "Translated 1 texts"},
  };
  // The cases share one folder and run in order. The refused ones come first; the last one
  // succeeds and leaves the output that the checks after the loop read.
  for (const Case& c : cases) {
    run = test::RunProgram(tamarak, test::ShellWords(c.arguments), dir.path(), "");
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    // Both outputs are searched together, so a case need not say which of the two carries its
    // message.
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << c.arguments << "\n" << run.out << run.err;
  }
  EXPECT_EQ(Load<tamarak::Database>(dir.File("out/RPG_RT.ldb"), "1252").items[0].name, "Trank");
  // The game itself must still hold the original after an import into another folder.
  EXPECT_EQ(Load<tamarak::Database>(dir.File("game/RPG_RT.ldb"), "1252").items[0].name, "Potion");

  // Taken before the import in place, because afterwards the .bak is the one file that should
  // still hold these bytes.
  const std::string original = test::ReadFile(dir.File("game/RPG_RT.ldb"));
  run = test::RunProgram(tamarak, test::ShellWords("translate import game de.po --in-place"), dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Load<tamarak::Database>(dir.File("game/RPG_RT.ldb"), "1252").items[0].name, "Trank");
  EXPECT_EQ(test::ReadFile(dir.File("game/RPG_RT.ldb.bak")), original);
  // The map had no translation, so it was not replaced, and there is nothing to keep a .bak of.
  EXPECT_FALSE(std::filesystem::exists(dir.File("game/Map0001.lmu.bak")));
}

// A translated choice with another number of '/' than its original would
// give its list another number of choices: a problem of that entry, which
// stops the import like a character the code page lacks.
TEST(TranslationImport, AChoiceKeepsTheNumberOfChoicesOfItsList) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> translated;
    // Entries refused for their '/'. With "Ja/Jawohl" for "Yes", the list "Yes/No" would turn into
    // "Ja/Jawohl/No": three choices, but only two branches to follow them.
    int separators;
    // Entries refused for characters the code page lacks, counted apart from the separators. One
    // entry can count in both, as "Ja/是" does.
    int lacking;
    std::vector<std::string> says;  // in the message
  } cases[] = {
      {"a '/' in a choice", {{kChoice, "Ja/Jawohl"}}, 1, 0,
       {"'/' separates the choices", std::string(kChoice) + ": Ja/Jawohl"}},
      {"two choices, one with '/'", {{kChoice, "Ja"}, {"RPG_RT.ldb:commonevents[1].event_commands[6]", "N/A"}}, 1, 0,
       {"RPG_RT.ldb:commonevents[1].event_commands[6]: N/A"}},
      {"with a character the code page lacks", {{kChoice, "Ja/是"}}, 1, 1,
       {"Code page 1252 lacks", std::string(kChoice) + ": 是", std::string(kChoice) + ": Ja/是"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    const std::string game = dir.File("game");
    MakeGame(game);
    Imported refused = Import(game, Catalogue(Texts(game), c.translated), dir.File("out"));
    EXPECT_EQ(refused.result.status, tamarak::Status::kProblems);
    EXPECT_EQ(refused.summary.separators, c.separators);
    EXPECT_EQ(refused.summary.lacking, c.lacking);
    // In the last case the same entry is named twice, with 是 alone under the code page and with
    // the whole translation under the separator, so one run shows every problem there is to
    // correct.
    for (const std::string& part : c.says) EXPECT_NE(refused.result.message.find(part), std::string::npos) << part << "\n" << refused.result.message;
    EXPECT_NE(refused.result.message.find("Nothing was written."), std::string::npos);
    EXPECT_TRUE(Mentions(refused.diagnostics, "holds 1 '/' where its original holds 0")) << testing::PrintToString(refused.diagnostics);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  }
  // A '/' in a message is just a character.
  test::ScratchDir dir(false);
  // Messages are not joined into a list, so the number of '/' in them is free.
  MakeGame(dir.File("game"));
  Imported message = Import(dir.File("game"), Catalogue(Texts(dir.File("game")), {{kMapMessage, "Halt/Stopp!"}}), dir.File("out"));
  ASSERT_TRUE(message.result.ok()) << message.result.message;
  EXPECT_EQ(Find(Texts(dir.File("out")), kMapMessage)->text, "Halt/Stopp!");
}

// The messages name the code page also where neither the game's settings
// nor the caller name one: the default's number, not an empty name.
TEST(TranslationImport, TheMessagesNameTheDefaultCodePage) {
  // Asked of the library instead of written out, so the test holds whatever the default is.
  const std::string standard = std::to_string(tamarak::TextEncoding::DefaultCodePage());
  struct Case {
    const char* name;
    bool settings;           // the game keeps its RPG_RT.ini
    // An empty string and "0" both mean that no particular code page is asked for. Without
    // settings either one leads to the default.
    const char* output;      // the output code page asked for
    std::string code_page;   // what the messages name
  } cases[] = {
      {"the settings name it", true, "", "1252"},
      {"no settings, none asked for", false, "", standard},
      {"\"0\" asked for", false, "0", standard},
      {"1250 asked for", false, "1250", "1250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    const std::string game = dir.File("game");
    MakeGame(game);
    // Removed before Texts runs below, so the export and the import both work without settings.
    if (!c.settings) std::filesystem::remove(game + "/RPG_RT.ini");
    Imported refused = Import(game, Catalogue(Texts(game), {{"RPG_RT.ldb:terms.yes", "是"}}), dir.File("out"), c.output);
    EXPECT_EQ(refused.result.status, tamarak::Status::kProblems);
    // The number is looked for in two places, the message of the result and the diagnostic of the
    // entry, as each is put together on its own.
    EXPECT_NE(refused.result.message.find("Code page " + c.code_page + " lacks characters"), std::string::npos)
        << refused.result.message;
    EXPECT_TRUE(Mentions(refused.diagnostics, "code page " + c.code_page + " has no 是"))
        << testing::PrintToString(refused.diagnostics);
  }
}

// An escape of the PO file that gives bytes that are no UTF-8 is named as
// its entry's problem, not read as a character that stands for them.
TEST(TranslationImport, AnEscapeThatIsNoUtf8IsNamed) {
  struct Case {
    // The escapes are octal or hexadecimal. \377 and \xff give a byte that UTF-8 does not use,
    // \xc3 is the start of a sequence that does not go on, and \200 is a continuation without a
    // start. They stand in a translation, in an original and in an obsolete entry, and each is
    // refused. \303\251 together form one character.
    const char* entry;
    int line;  // 0: the file reads
  } cases[] = {
      {"msgctxt \"a\"\nmsgid \"Yes\"\nmsgstr \"J\\377\"\n", 3},
      {"msgid \"Yes\"\nmsgstr \"J\\xff\"\n", 3},
      {"msgid \"\\xc3\"\nmsgstr \"\"\n", 3},
      {"#~ msgid \"a\"\n#~ msgstr \"\\200\"\n", 3},
      {"msgid \"Yes\"\nmsgstr \"J\\303\\251\"\n", 0},  // é, written as its bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    PoFile po;
    const tamarak::Result read =
        tamarak::ReadPo(std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n") + c.entry,
                        po, "de.po");
    if (c.line == 0) {
      ASSERT_TRUE(read.ok()) << read.message;
      // The header comes first, so the entry under test is the last one.
      EXPECT_EQ(po.entries.back().translation(), "Jé");
      continue;
    }
    EXPECT_EQ(read.status, tamarak::Status::kNotWellFormed);
    EXPECT_EQ(read.line, 4);
    EXPECT_NE(read.message.find("de.po, line 4: the entry is not UTF-8"), std::string::npos) << read.message;
  }
  // And the import stops there, writing nothing.
  test::ScratchDir dir(false);
  MakeGame(dir.File("game"));
  std::string po = Catalogue(Texts(dir.File("game")), {{"RPG_RT.ldb:terms.yes", "Ja"}});
  // The 11 characters are the whole of msgstr "Ja", which becomes J and the byte 0xFF.
  po.replace(po.find("msgstr \"Ja\""), 11, "msgstr \"J\\377\"");
  Imported refused = Import(dir.File("game"), po, dir.File("out"));
  EXPECT_EQ(refused.result.status, tamarak::Status::kNotWellFormed);
  EXPECT_NE(refused.result.message.find("the entry is not UTF-8"), std::string::npos) << refused.result.message;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

// Repeated imports into the game's own folder: the first keeps each file
// it replaces as FILE.bak, and the later ones leave that .bak alone, so it
// still holds the game before its translation.
TEST(TranslateCommand, AnInPlaceImportKeepsTheFirstBak) {
  test::ScratchDir dir(false);
  MakeGame(dir.File("game"));
  const std::string tamarak = TAMARAK_TAMARAK;
  // Both originals are read before the first import, as later there is only the .bak to compare
  // with.
  const std::string original_db = test::ReadFile(dir.File("game/RPG_RT.ldb"));
  const std::string original_map = test::ReadFile(dir.File("game/Map0001.lmu"));
  struct Case {
    // Each case translates the item, and the check below relies on that: at() throws for a missing
    // context.
    std::map<std::string, std::string> translated;
    // The first run makes the database's .bak. The second replaces the map for the first time and
    // finds the database's .bak in place, so it reports one of each kind. The third finds both.
    const char* says;
  } cases[] = {
      {{{"RPG_RT.ldb:items[1].name", "Trank"}}, "Kept the replaced files as they were: RPG_RT.ldb.bak.\n"},
      {{{"RPG_RT.ldb:items[1].name", "Heiltrank"}, {kMapMessage, "Stopp!"}},
       "Kept the replaced files as they were: Map0001.lmu.bak.\n"
       "Left as they were, from before an earlier import: RPG_RT.ldb.bak.\n"},
      {{{"RPG_RT.ldb:items[1].name", "Elixier"}, {kMapMessage, "Halt, sage ich!"}},
       "Left as they were, from before an earlier import: RPG_RT.ldb.bak, Map0001.lmu.bak.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // From the game as the last import left it, so that no msgid is stale.
    test::WriteFile(dir.File("de.po"), Catalogue(Texts(dir.File("game")), c.translated));
    test::ProgramRun run = test::RunProgram(tamarak, test::ShellWords("translate import game de.po --in-place"), dir.path(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_EQ(Load<tamarak::Database>(dir.File("game/RPG_RT.ldb"), "1252").items[0].name,
              c.translated.at("RPG_RT.ldb:items[1].name"));
    // Checked after every run: from the second on, a .bak written again would hold the previous
    // translation instead of the original.
    EXPECT_EQ(test::ReadFile(dir.File("game/RPG_RT.ldb.bak")), original_db);
  }
  // The map was first replaced in the second run, so its .bak holds the map of MakeGame as well.
  EXPECT_EQ(test::ReadFile(dir.File("game/Map0001.lmu.bak")), original_map);
  EXPECT_FALSE(std::filesystem::exists(dir.File("game/RPG_RT.lmt.bak")));
}

// The command's advice fits the problems that stopped the import.
TEST(TranslateCommand, AdvisesWhatFitsTheProblems) {
  // Each flag says whether one piece of advice must appear. When it is false the advice must be
  // absent, so advice that does not fit fails the test too. The last case has both problems in one
  // entry and needs both pieces.
  struct Case {
    std::map<std::string, std::string> translated;
    bool code_page_advice;
    bool separator_advice;
  } cases[] = {
      {{{"RPG_RT.ldb:terms.yes", "是"}}, true, false},
      {{{kChoice, "Ja/Jawohl"}}, false, true},
      {{{kChoice, "是/Jawohl"}}, true, true},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir(false);
    MakeGame(dir.File("game"));
    test::WriteFile(dir.File("de.po"), Catalogue(Texts(dir.File("game")), c.translated));
    test::ProgramRun run =
        test::RunProgram(TAMARAK_TAMARAK, test::ShellWords("translate import game de.po -d out"), dir.path(), "");
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("allow ? in their place with --lossy") != std::string::npos, c.code_page_advice);
    EXPECT_EQ(run.err.find("as many '/' as its original") != std::string::npos, c.separator_advice);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  }
}

#ifndef _WIN32
// The state of a folder as a map from file name to contents. Two of them taken before and after a
// run show whether anything was added, removed or changed.
std::map<std::string, std::string> Listing(const std::string& folder) { return test::FolderListing(folder); }

// The output folder may be one an archive brought: a link there that
// leads out of it, or a FIFO where a file goes, is refused before any file
// is written, naming both ends of the link; a .bak is the command's own
// file, so a link in its place is replaced, never followed.
TEST(TranslateCommand, NeverWritesOutOfTheFolderNorWaitsOnAFifo) {
  struct Case {
    const char* what;
    const char* arguments;
    const char* folder;  // where the link or FIFO is put
    const char* name;
    bool fifo;
    int status;
    // Two uses: the error output must end with this text, and for a FIFO it is also the whole
    // message looked for. For a refused link the message itself is put together in the loop, as it
    // holds the path of a scratch folder.
    const char* says;  // the end of the error output
  } cases[] = {
      {"the translated database", "-d out", "out", "RPG_RT.ldb", false, 1, "Nothing was written.\n"},
      {"a copied map", "-d out", "out", "Map0001.lmu", false, 1, "Nothing was written.\n"},
      {"the settings", "-d out", "out", "RPG_RT.ini", false, 1, "Nothing was written.\n"},
      {"the .bak of an import in place", "--in-place", "game", "RPG_RT.ldb.bak", false, 0, ""},
      {"a FIFO as the database", "-d out", "out", "RPG_RT.ldb", true, 1,
       "Couldn't write out/RPG_RT.ldb: it is a FIFO (a named pipe), not a file.\nNothing was written.\n"},
      {"a FIFO as a copied map", "-d out", "out", "Map0001.lmu", true, 1,
       "Couldn't write out/Map0001.lmu: it is a FIFO (a named pipe), not a file.\nNothing was written.\n"},
      {"a FIFO as the .bak", "--in-place", "game", "RPG_RT.ldb.bak", true, 1,
       "Couldn't keep the old game/RPG_RT.ldb as game/RPG_RT.ldb.bak: it is a FIFO (a named pipe), not a "
       "file.\nNothing was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(false);
    // A second folder beside the first, so that the link really leads out of the folder the
    // command may write to.
    test::ScratchDir elsewhere(false);
    MakeGame(dir.File("game"));
    const std::string original_db = test::ReadFile(dir.File("game/RPG_RT.ldb"));
    test::WriteFile(dir.File("de.po"), Catalogue(Texts(dir.File("game")), {{"RPG_RT.ldb:items[1].name", "Trank"}}));
    // The folder "out" is new and has to exist before something can be placed in it. For "game"
    // this does nothing.
    std::filesystem::create_directories(dir.File(c.folder));
    const std::string placed = dir.File(std::string(c.folder) + "/" + c.name);
    const std::string theirs = elsewhere.File("theirs");
    // The link's target exists and has known contents, so writing through the link would show as a
    // change.
    test::WriteFile(theirs, "the user's own file");
    if (c.fifo) {
      ASSERT_EQ(mkfifo(placed.c_str(), 0644), 0);
    } else {
      std::filesystem::create_symlink(theirs, placed);
    }
    // Both listings are taken after the link or FIFO was placed, so they include it and show that
    // a refused run left it there.
    const auto game = Listing(dir.File("game"));
    const auto out = Listing(dir.File(c.folder));
    // Opening a FIFO to write waits until someone reads it, and nobody does here. The limit of 20
    // ends such a run, which then shows as status -1 instead of hanging the tests.
    test::ProgramRun run = test::RunProgram(TAMARAK_TAMARAK, test::ShellWords(std::string("translate import game de.po ") + c.arguments),
                                            dir.path(), "", 20);
    EXPECT_NE(run.status, -1) << "stopped after waiting on the FIFO";
    EXPECT_EQ(run.status, c.status) << run.err;
    // A refused link must be reported with both its ends: the path in the output folder and the
    // file outside that it leads to.
    const std::string says = c.fifo || c.status == 0
                                 ? std::string(c.says)
                                 : "Couldn't write " + std::string(c.folder) + "/" + c.name + ": it is a link to " +
                                       theirs + ", outside the folder " + c.folder + ", so it was not followed";
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    if (*c.says) {
      // The end of the output is compared, so nothing may follow "Nothing was written." The
      // minimum keeps the subtraction from going below zero when the output is shorter than the
      // expected text.
      EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), std::strlen(c.says))), c.says) << run.err;
    }
    EXPECT_EQ(test::ReadFile(theirs), "the user's own file");
    EXPECT_EQ(Listing(elsewhere.path()), (std::map<std::string, std::string>{{"theirs", "the user's own file"}}));
    // A refusal must leave both folders as they were, also when the obstacle concerns only one of
    // several files: the checks come before the first write.
    if (c.status != 0) {
      EXPECT_EQ(Listing(dir.File("game")), game);
      EXPECT_EQ(Listing(dir.File(c.folder)), out);
    } else {
      // The link was in the way of the .bak and is now a plain file holding the original database,
      // while the file it pointed to is unchanged.
      EXPECT_FALSE(std::filesystem::is_symlink(placed));
      EXPECT_EQ(test::ReadFile(placed), original_db);
      EXPECT_EQ(Load<tamarak::Database>(dir.File("game/RPG_RT.ldb"), "1252").items[0].name, "Trank");
    }
  }
}

// A link within the output folder is followed, but not into a file that
// another output goes to: that file would hold only the last of them.
TEST(TranslateCommand, TwoOutputsIntoOneFileAreRefused) {
  struct Case {
    const char* link;
    // Relative to the folder of the link, so it stays within "out". The second case spells its
    // target "./RPG_RT.ini", so comparing the paths as text would not notice that both lead to one
    // file.
    const char* to;
    const char* says;
  } cases[] = {
      {"Map0001.lmu", "RPG_RT.ldb", "Couldn't write out/Map0001.lmu: out/RPG_RT.ldb, written too, is the same file"},
      {"RPG_RT.lmt", "./RPG_RT.ini", "Couldn't write out/RPG_RT.ini: out/RPG_RT.lmt, written too, is the same file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    test::ScratchDir dir(false);
    MakeGame(dir.File("game"));
    test::WriteFile(dir.File("de.po"), Catalogue(Texts(dir.File("game")), {{"RPG_RT.ldb:items[1].name", "Trank"}}));
    std::filesystem::create_directories(dir.File("out"));
    // The folder is still empty, so the link points to a file that does not exist yet. The clash
    // has to be found all the same, since the import itself would create the target.
    std::filesystem::create_symlink(c.to, dir.File(std::string("out/") + c.link));
    const auto out = Listing(dir.File("out"));
    test::ProgramRun run =
        test::RunProgram(TAMARAK_TAMARAK, test::ShellWords("translate import game de.po -d out"), dir.path(), "", 20);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was written.\n"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir.File("out")), out);
  }
}
#endif

// --- The corpus games ---

class CorpusTranslation : public testing::TestWithParam<std::string> {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests below can rely on a copied
  // game.
  void SetUp() override {
    if (!CopyGame(GetParam(), dir_.File("game"))) GTEST_SKIP() << "no corpus at " << TAMARAK_CORPUS_DIR;
  }
  std::string Game() const { return dir_.File("game"); }
  // googletest makes a new fixture object for each test, so each one has its own folder and its
  // own copy of the game.
  test::ScratchDir dir_{false};
};

TEST_P(CorpusTranslation, TemplateIsAcceptedByMsginitAndMsgfmt) {
  TAMARAK_REQUIRE_GETTEXT("msginit");
  const std::vector<TranslatableText> texts = Texts(Game());
  // A lower limit that both games exceed, so an export that finds only a small part of the texts
  // does not pass as a valid template.
  ASSERT_GT(texts.size(), 900u);
  test::WriteFile(dir_.File("game.pot"), tamarak::TemplateText(texts, GetParam()));
  test::ProgramRun check = test::RunGettext("msgfmt", "--check -o /dev/null game.pot", dir_.path());
  EXPECT_EQ(check.status, 0) << check.err;
  test::ProgramRun init = test::RunGettext("msginit", "--no-translator -l fr_FR.UTF-8 -i game.pot -o fr.po", dir_.path());
  ASSERT_EQ(init.status, 0) << init.err;
  PoFile fr;
  ASSERT_TRUE(tamarak::ReadPo(test::ReadFile(dir_.File("fr.po")), fr, "fr.po"));
  // msginit must carry over each entry and the header: none may be merged with another, even where
  // two texts are alike, because their contexts differ.
  EXPECT_EQ(fr.entries.size(), texts.size() + 1);

  // And the translation msginit made, still empty, gives the game back.
  Imported imported = Import(Game(), test::ReadFile(dir_.File("fr.po")), dir_.File("out"));
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  EXPECT_EQ(static_cast<size_t>(imported.summary.untranslated), texts.size());
  // Every corpus file of the game is compared, not just those with texts.
  for (const std::string& name : test::CorpusFiles(GetParam()))
    EXPECT_EQ(test::ReadFile(dir_.File("out/") + name), test::ReadFile(Game() + "/" + name)) << name;
}

// Every command whose text the player reads is in the template: each
// string of a message or choice command is in an entry of its file, and no
// command with a string has a code the table does not list.
TEST_P(CorpusTranslation, NoTextThePlayerSeesIsMissing) {
  std::vector<tamarak::translation::FileTexts> files;
  test::RecordingSink quiet;
  ASSERT_TRUE(tamarak::translation::CollectTexts(Game(), test::CorpusEncoding(GetParam()), &quiet, files));
  // The exported texts of each file in one string. The line break after each keeps the end of one
  // text and the start of the next from reading as a match.
  std::map<std::string, std::string> joined;
  for (const auto& file : files) {
    // Lists commands that carry a string under a code the table does not know. It must be empty,
    // or the checks below could pass over a text without noticing.
    EXPECT_TRUE(file.unknown_commands.empty()) << testing::PrintToString(file.unknown_commands);
    for (const auto& site : file.sites) joined[file.file] += site.text.text + "\n";
  }
  auto check = [&](const std::string& file, const std::vector<tamarak::EventCommand>& commands) {
    for (size_t i = 0; i < commands.size(); ++i) {
      const tamarak::EventCommand& command = commands[i];
      // Passes over commands without a string and those the table says hold no text for the
      // player, such as a sound's file name.
      if (command.string.empty() || tamarak::translation::TextOfCommand(command.code) ==
                                        tamarak::translation::CommandText::kNone)
        continue;
      // A message command holds one line of an exported text, so it is enough to find it inside
      // the joined string. The choice list has no entry of its own and takes the way below.
      if (command.code != 10140) {
        EXPECT_NE(joined[file].find(command.string), std::string::npos) << file << ": " << command.string;
        continue;
      }
      // The list's string is what import rebuilds: its choices joined.
      std::string choices;
      // Rebuilds the list from its branches, leaving out the branch for cancelling, which is no
      // choice on the screen. For the small game this would give "Yes" + "/" + "No".
      for (size_t branch : tamarak::translation::ChoiceBranches(commands, i))
        if (!tamarak::translation::IsCancelBranch(commands[branch]))
          choices += (choices.empty() ? "" : "/") + commands[branch].string;
      EXPECT_EQ(choices, command.string) << file;
    }
  };
  const std::string code_page = test::CorpusEncoding(GetParam());
  tamarak::Database db = Load<tamarak::Database>(Game() + "/RPG_RT.ldb", code_page);
  for (const auto& event : db.commonevents) check("RPG_RT.ldb", event.event_commands);
  // Battle events are kept in the pages of troops, so the database has event commands in two
  // places.
  for (const auto& troop : db.troops)
    for (const auto& page : troop.pages) check("RPG_RT.ldb", page.event_commands);
  for (const std::string& name : test::CorpusFiles(GetParam())) {
    // The other corpus files are no maps and would not read as one.
    if (name.compare(0, 3, "Map") != 0) continue;
    tamarak::Map map = Load<tamarak::Map>(Game() + "/" + name, code_page);
    for (const auto& event : map.events)
      for (const auto& page : event.pages) check(name, page.event_commands);
  }
}

// The first text of `kind` in `file` that satisfies `fits`.
const TranslatableText* First(const std::vector<TranslatableText>& texts, const std::string& kind,
                              const std::function<bool(const TranslatableText&)>& fits) {
  // Returns a pointer into the list passed in, with the same limits as Find. A condition on the
  // file goes into `fits`.
  for (const TranslatableText& text : texts)
    if (text.kind == kind && fits(text)) return &text;
  return nullptr;
}

// Turns a binary file into its document text, where fields stand on lines of their own, so that a
// change can be found and counted line by line.
std::string Document(const std::string& path, const std::string& code_page) {
  std::string text;
  tamarak::FileKind kind;
  bool is_document = false;
  std::string bytes = test::ReadFile(path);
  EXPECT_TRUE(tamarak::DetectKind(bytes, kind, is_document));
  test::RecordingSink quiet;
  const tamarak::Options options = InCodePage(code_page, &quiet);
  // The kind was read from the bytes themselves, not from the name. What is no database is taken
  // to be a map.
  if (kind == tamarak::FileKind::kDatabase) {
    tamarak::Database root;
    EXPECT_TRUE(tamarak::ReadBinary(bytes, root, options));
    EXPECT_TRUE(tamarak::WriteDocument(root, text, options));
  } else {
    tamarak::Map root;
    EXPECT_TRUE(tamarak::ReadBinary(bytes, root, options));
    EXPECT_TRUE(tamarak::WriteDocument(root, text, options));
  }
  return text;
}

// The lines of `after` that differ from `before`, which has as many.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
  // Compares line by line at the same position, so one added line would make all that follow
  // differ. The markers for a shorter or longer text make a different line count show in the
  // result.
  std::istringstream a(before), b(after);
  std::string x, y;
  std::vector<std::string> changed;
  while (std::getline(a, x)) {
    if (!std::getline(b, y)) return {"(shorter)"};
    // The changed line is given as it is afterwards, without its indentation.
    if (x != y) changed.push_back(y.substr(y.find_first_not_of(' ')));
  }
  if (std::getline(b, y)) changed.push_back("(longer)");
  return changed;
}

TEST_P(CorpusTranslation, AFewTranslationsChangeOnlyTheirTexts) {
  const std::vector<TranslatableText> texts = Texts(Game());
  // A message of a map, if possible one with several lines, so that continuations are tested as
  // well. If the game has none, any message of a map will do.
  const TranslatableText* message = First(texts, "message", [](const TranslatableText& t) {
    return t.file != "RPG_RT.ldb" && t.text.find('\n') != std::string::npos;
  });
  if (!message) message = First(texts, "message", [](const TranslatableText& t) { return t.file != "RPG_RT.ldb"; });
  const TranslatableText* choice = First(texts, "choice", [](const TranslatableText&) { return true; });
  // Only an item whose description is exported too will do. The 4 is the length of "name":
  // "items[1].name" loses its last four characters and gets "description" instead.
  const TranslatableText* name = First(texts, "items", [&](const TranslatableText& t) {
    return t.context.find(".name") != std::string::npos &&
           Find(texts, t.context.substr(0, t.context.size() - 4) + "description");
  });
  const TranslatableText* term = First(texts, "terms", [](const TranslatableText&) { return true; });
  ASSERT_TRUE(message && choice && name && term);
  const std::string description = name->context.substr(0, name->context.size() - 4) + "description";
  // As many lines as the original, so that the documents keep their lines;
  // in ASCII, which both games' code pages hold.
  std::string lines = "Premiere ligne";
  // One "Suite" for each line break of the original: a message of three lines becomes "Premiere
  // ligne", "Suite", "Suite".
  for (size_t n = std::count(message->text.begin(), message->text.end(), '\n'); n > 0; --n) lines += "\nSuite";
  const std::map<std::string, std::string> translated = {{message->context, lines},
                                                         {choice->context, "Repeter"},
                                                         {name->context, "Lunettes"},
                                                         {description, "Protegent du vent"},
                                                         {term->context, "Rencontre"}};
  Imported imported = Import(Game(), Catalogue(texts, translated), dir_.File("out"));
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  // The message counts as one, however many lines it has; the choice, name, description and term
  // make five.
  EXPECT_EQ(imported.summary.translated, 5);

  const std::string code_page = test::CorpusEncoding(GetParam());
  std::vector<std::string> changed;
  for (const std::string& file : {std::string("RPG_RT.ldb"), message->file, choice->file}) {
    // The message and the choice may be in the same file, or the choice in the database. A file
    // counted twice would double its changes.
    if (std::find(changed.begin(), changed.end(), "file " + file) != changed.end()) continue;
    changed.push_back("file " + file);
    for (const std::string& line :
         ChangedLines(Document(Game() + "/" + file, code_page), Document(dir_.File("out/") + file, code_page)))
      changed.push_back(line);
  }
  // Each translation once (the choice also in its list), nothing else.
  std::string all;
  for (const std::string& line : changed) all += line + "\n";
  // The message's lines, the choice and its list, the item's two, the term.
  size_t expected_lines = std::count(lines.begin(), lines.end(), '\n') + 1 + 2 + 2 + 1;
  // The list of changes also holds one "file ..." line for each file compared, which has to be
  // added. With a message of two lines in one map and a choice in the same map, that is 2 + 2 + 2
  // + 1 = 7 changed lines and 2 files, so 9.
  size_t files = std::set<std::string>{"RPG_RT.ldb", message->file, choice->file}.size();
  EXPECT_EQ(changed.size(), expected_lines + files) << all;
  // "Repeter/" finds the list: the first choice of the game also opens its list, so the separator
  // follows it directly.
  for (const char* text : {"Premiere ligne", "<string>Repeter</string>", "Repeter/", "Lunettes", "Protegent du vent",
                           "Rencontre"})
    EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
  // Files without a translation are copies; the others are regular, their
  // size chunks and lengths counting what they hold.
  for (const std::string& name_of_file : test::CorpusFiles(GetParam())) {
    // As in the test of the small game, a file that the summary does not mention reads as
    // unchanged.
    if (!imported.summary.changed[name_of_file]) {
      EXPECT_EQ(test::ReadFile(dir_.File("out/") + name_of_file), test::ReadFile(Game() + "/" + name_of_file));
      continue;
    }
    const std::string bytes = test::ReadFile(dir_.File("out/") + name_of_file);
    test::RecordingSink quiet;
    tamarak::Map map;
    tamarak::Database db;
    const tamarak::Result read = name_of_file == "RPG_RT.ldb"
                                     ? tamarak::ReadBinary(bytes, db, InCodePage(code_page, &quiet))
                                     : tamarak::ReadBinary(bytes, map, InCodePage(code_page, &quiet));
    EXPECT_TRUE(read.ok() && !read.irregular) << name_of_file;
  }

  // Exported again, the translated game lists the translations as its texts.
  const std::vector<TranslatableText> again = Texts(dir_.File("out"));
  // The message kept its number of lines, so it needed no second box, and the list has as many
  // entries under the same contexts.
  ASSERT_EQ(again.size(), texts.size());
  for (const auto& entry : translated) EXPECT_EQ(Find(again, entry.first)->text, entry.second) << entry.first;
}

TEST_P(CorpusTranslation, MsgmergeCarriesTranslationsOverToAChangedGame) {
  TAMARAK_REQUIRE_GETTEXT("msgmerge");
  const std::vector<TranslatableText> texts = Texts(Game());
  // From a map, and used twice: it is translated in the old catalogue and then rewritten in the
  // new version of the game.
  const TranslatableText* changed = First(texts, "message", [](const TranslatableText& t) { return t.file != "RPG_RT.ldb"; });
  // Compares addresses, which works because First hands over the elements of `texts` themselves.
  // It makes sure the two messages are different entries even if they have the same text.
  const TranslatableText* kept = First(texts, "message", [&](const TranslatableText& t) { return &t != changed; });
  const TranslatableText* item = First(texts, "items", [](const TranslatableText&) { return true; });
  ASSERT_TRUE(changed && kept && item);
  const std::string changed_context = changed->context, kept_context = kept->context, item_context = item->context;
  test::WriteFile(dir_.File("fr.po"),
                  Catalogue(texts, {{changed_context, "Change"}, {kept_context, "Garde"}, {item_context, "Objet"}}));
  // The new version of the game: one message rewritten by its developer.
  Imported edit = Import(Game(), Catalogue(texts, {{changed_context, changed->text + " (v2)"}}), dir_.File("v2"));
  ASSERT_TRUE(edit.result.ok()) << edit.result.message;
  const std::vector<TranslatableText> v2 = Texts(dir_.File("v2"));
  test::WriteFile(dir_.File("v2.pot"), tamarak::TemplateText(v2));
  // fr.po has the old translations and v2.pot the new texts. The rewritten message has the same
  // context but another msgid, so msgmerge finds only a similar entry and marks what it carries
  // over as fuzzy.
  test::ProgramRun merge = test::RunGettext("msgmerge", "-o merged.po fr.po v2.pot", dir_.path());
  ASSERT_EQ(merge.status, 0) << merge.err;
  PoFile merged;
  ASSERT_TRUE(tamarak::ReadPo(test::ReadFile(dir_.File("merged.po")), merged, "merged.po"));
  size_t fuzzy = 0;
  // The header is left out, because a fuzzy flag there says nothing about a translation.
  for (const PoEntry& entry : merged.entries) fuzzy += entry.fuzzy() && !entry.IsHeader() ? 1 : 0;
  EXPECT_EQ(fuzzy, 1u);

  Imported imported = Import(dir_.File("v2"), test::ReadFile(dir_.File("merged.po")), dir_.File("fr"));
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  // Three entries have a translation. The fuzzy one is counted apart and not applied, which leaves
  // two.
  EXPECT_EQ(imported.summary.translated, 2);
  EXPECT_EQ(imported.summary.fuzzy, 1);
  const std::vector<TranslatableText> fr = Texts(dir_.File("fr"));
  EXPECT_EQ(Find(fr, kept_context)->text, "Garde");
  EXPECT_EQ(Find(fr, item_context)->text, "Objet");
  // The player sees the developer's new text here, not "Change", which translated the earlier one.
  EXPECT_EQ(Find(fr, changed_context)->text, changed->text + " (v2)");
}

// Runs every TEST_P above once for each game. The game's name becomes part of the test's name, so
// a new one may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Games, CorpusTranslation, testing::Values("zounds", "reversestone"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The search goes on one byte after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& bytes, const std::string& part) {
  size_t count = 0;
  for (size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
  return count;
}

TEST(CorpusTranslationCodePage, ReversestoneInFrenchIsWrittenInCodePage1252) {
  test::ScratchDir dir(false);
  const std::string game = dir.File("game");
  if (!CopyGame("reversestone", game)) GTEST_SKIP() << "no corpus";
  const std::vector<TranslatableText> texts = Texts(game);
  const TranslatableText* choice = First(texts, "choice", [](const TranslatableText&) { return true; });
  const TranslatableText* term = First(texts, "terms", [](const TranslatableText&) { return true; });
  ASSERT_TRUE(choice && term);
  const std::map<std::string, std::string> french = {{term->context, "Oui, été"}, {choice->context, "Répéter"}};
  Imported imported = Import(game, Catalogue(texts, french), dir.File("out"), "1252");
  ASSERT_TRUE(imported.result.ok()) << imported.result.message;
  // This game's settings have only this section, as CopyGame wrote them, and now name the output's
  // code page.
  EXPECT_EQ(test::ReadFile(dir.File("out/RPG_RT.ini")), "[Tamarak]\r\nEncoding=1252\r\n");
  const std::string database = test::ReadFile(dir.File("out/RPG_RT.ldb"));
  // é is the single byte 0xE9 in code page 1252.
  EXPECT_NE(database.find("Oui, \xE9t\xE9"), std::string::npos);
  const std::string map = test::ReadFile(dir.File("out/") + choice->file);
  EXPECT_EQ(Occurrences(map, "R\xE9p\xE9ter"), 2u);  // the choice and its list
  // Every other text, and the file names, keep their bytes in code page 950.
  const std::string original_map = test::ReadFile(game + "/" + choice->file);
  // The literal is split before the "2" because a hexadecimal escape takes every digit that
  // follows: \xA42 would be read as one number.
  for (const char* name : {"\xA5\x44\xA8\xA4" "2", "\xBA\x56"}) {  // 主角2 (a face), 敲 (a sound)
    EXPECT_EQ(Occurrences(map, name), Occurrences(original_map, name)) << name;
  }
  std::vector<TranslatableText> read_back;
  test::RecordingSink quiet;
  tamarak::TranslationOptions in_950;
  // The copied settings now say 1252, but the texts without a translation still hold bytes of code
  // page 950, so the code page is named here to read them.
  in_950.encoding = "950";
  in_950.diagnostics = &quiet;
  ASSERT_TRUE(tamarak::ListTexts(dir.File("out"), read_back, in_950));
  ASSERT_EQ(read_back.size(), texts.size());
  // The two translated texts are passed over: their bytes are in code page 1252 and would not read
  // as the same text in 950.
  for (size_t i = 0; i < texts.size(); ++i)
    if (!french.count(texts[i].context)) {
      EXPECT_EQ(read_back[i].text, texts[i].text) << texts[i].context;
    }

  // A character 1252 lacks: refused, the entry named, nothing written.
  Imported refused = Import(game, Catalogue(texts, {{term->context, "Oui 是"}}), dir.File("none"), "1252");
  EXPECT_EQ(refused.result.status, tamarak::Status::kProblems);
  // Names the entry by its context and shows only the character that does not fit, without the
  // "Oui " before it.
  EXPECT_NE(refused.result.message.find(term->context + ": 是"), std::string::npos) << refused.result.message;
  EXPECT_FALSE(std::filesystem::exists(dir.File("none")));
}

}  // namespace
