#include "game_texts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

#include "tamarak/files.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"

namespace tamarak {
namespace translation {

namespace {

// The chunk id of every field, by record and field name: Item_chunk::name.
#define TAMARAK_RECORD(T) namespace T##_chunk {
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) [[maybe_unused]] constexpr int32_t NAME = ID;
#define TAMARAK_SIZE(ID, NAME) [[maybe_unused]] constexpr int32_t size_##NAME = ID;
#define TAMARAK_END(T) }
#include "tamarak/tables/database.def"
#define TAMARAK_RECORD(T) namespace T##_chunk {
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) [[maybe_unused]] constexpr int32_t NAME = ID;
#define TAMARAK_SIZE(ID, NAME) [[maybe_unused]] constexpr int32_t size_##NAME = ID;
#define TAMARAK_END(T) }
#include "tamarak/tables/map.def"

// Calls f(field name, chunk id, value) for each string field of a record.
template <class F>
void VisitString(const char* name, int32_t id, std::string& value, F& f) {
  f(name, id, value);
}
template <class T, class F>
void VisitString(const char*, int32_t, T&, F&) {}

#define TAMARAK_RECORD(T)                        \
  template <class F>                             \
  [[maybe_unused]] void ForEachStringField(T& record, F&& f) {
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) VisitString(#NAME, ID, record.NAME, f);
#define TAMARAK_END(T) \
  (void)record;        \
  (void)f;             \
  }
#include "tamarak/tables/database.def"

// Every field of the tables with its kind, a record's row before its fields.
struct FieldRow {
  const char* record;
  const char* field;
  const char* kind;
};
const FieldRow kFieldRows[] = {
#define TAMARAK_RECORD(T) {#T, nullptr, nullptr},
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) {nullptr, #NAME, #KIND},
#include "tamarak/tables/shared.def"
#define TAMARAK_RECORD(T) {#T, nullptr, nullptr},
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) {nullptr, #NAME, #KIND},
#include "tamarak/tables/database.def"
#define TAMARAK_RECORD(T) {#T, nullptr, nullptr},
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) {nullptr, #NAME, #KIND},
#include "tamarak/tables/map.def"
};

struct FieldRule {
  const char* record;
  const char* field;  // null: every string field of the record
  bool exported;
};
const FieldRule kFieldRules[] = {
#define TAMARAK_TEXT_RECORD(R) {#R, nullptr, true},
#define TAMARAK_TEXT_FIELD(R, F) {#R, #F, true},
#define TAMARAK_OTHER_FIELD(R, F) {#R, #F, false},
#include "game_texts.def"
};

struct CommandRule {
  int32_t code;
  CommandText text;
};
const CommandRule kCommandRules[] = {
#define TAMARAK_TEXT_COMMAND(CODE, ROLE) {CODE, CommandText::ROLE},
#define TAMARAK_OTHER_COMMAND(CODE) {CODE, CommandText::kNone},
#include "game_texts.def"
};

const FieldRule* RuleOf(const std::string& record, const std::string& field) {
  for (const FieldRule& rule : kFieldRules)
    if (record == rule.record && (!rule.field || field == rule.field)) return &rule;
  return nullptr;
}

bool Exported(const char* record, const char* field) {
  const FieldRule* rule = RuleOf(record, field);
  return rule && rule->exported;
}

const char kDatabase[] = "RPG_RT.ldb";
const char kMapTree[] = "RPG_RT.lmt";

std::string Quoted(const std::string& name) { return name.empty() ? "" : " \"" + name + "\""; }

// The database texts of one list: the exported string fields of each
// element, with the element's name in the reference.
template <class R>
void AddFields(const char* record, const char* list, std::vector<ChunkStep> steps, R& element, FileTexts& out,
               const std::string& path) {
  const std::string owner = element.name;
  ForEachStringField(element, [&](const char* name, int32_t id, std::string& value) {
    if (value.empty() || !Exported(record, name)) return;
    TextSite site;
    site.text.file = kDatabase;
    site.text.context = std::string(kDatabase) + ":" + path + "." + name;
    site.text.text = value;
    site.text.kind = list;
    site.text.reference = std::string(kDatabase) + " " + path + Quoted(owner);
    site.steps = steps;
    site.steps.push_back({id, -1});
    out.sites.push_back(std::move(site));
  });
}

template <class R>
void AddList(const char* record, const char* list, int32_t chunk, std::vector<R>& elements, FileTexts& out) {
  for (R& element : elements)
    AddFields(record, list, {{chunk, element.id}}, element, out,
              std::string(list) + "[" + std::to_string(element.id) + "]");
}

void AddTerms(Terms& terms, FileTexts& out) {
  ForEachStringField(terms, [&](const char* name, int32_t id, std::string& value) {
    if (value.empty() || !Exported("Terms", name)) return;
    TextSite site;
    site.text.file = kDatabase;
    site.text.context = std::string(kDatabase) + ":terms." + name;
    site.text.text = value;
    site.text.kind = "terms";
    site.text.reference = std::string(kDatabase) + " terms " + name;
    site.steps = {{Database_chunk::terms, -1}, {id, -1}};
    out.sites.push_back(std::move(site));
  });
}

// Where a command list is: its file, its field path and how a person
// finds it.
struct CommandsPlace {
  std::string file;
  std::string path;
  std::string reference;
  std::vector<ChunkStep> steps;
  int32_t size_chunk = 0;
};

std::string Position(size_t index) { return std::to_string(index + 1); }

TextSite CommandSite(const CommandsPlace& place, size_t index, const char* kind) {
  TextSite site;
  site.text.file = place.file;
  site.text.context = place.file + ":" + place.path + ".event_commands[" + Position(index) + "]";
  site.text.kind = kind;
  site.text.reference = place.reference + " command " + Position(index);
  site.steps = place.steps;
  site.size_chunk = place.size_chunk;
  return site;
}

}  // namespace

namespace {

void AddMessage(const std::vector<EventCommand>& commands, size_t at, const CommandsPlace& place,
                const std::string& face, FileTexts& out) {
  size_t lines = 1;
  while (at + lines < commands.size() && commands[at + lines].code == 20110) ++lines;
  std::string text;
  for (size_t k = 0; k < lines; ++k) text += (k ? "\n" : "") + commands[at + k].string;
  if (text.find_first_not_of('\n') == std::string::npos) return;
  TextSite site = CommandSite(place, at, "message");
  site.role = TextSite::Role::kMessage;
  site.text.text = text;
  site.command = at;
  site.lines = lines;
  if (!face.empty()) site.text.comments.push_back("face: " + face);
  site.text.comments.push_back("message box: " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                               " (a box shows " + std::to_string(kBoxLines) + ")");
  out.sites.push_back(std::move(site));
}

void AddChoices(const std::vector<EventCommand>& commands, size_t at, const CommandsPlace& place, FileTexts& out) {
  std::vector<size_t> branches = ChoiceBranches(commands, at);
  size_t count = 0;
  for (size_t branch : branches) count += IsCancelBranch(commands[branch]) ? 0 : 1;
  size_t number = 0;
  for (size_t branch : branches) {
    if (IsCancelBranch(commands[branch])) continue;
    ++number;
    if (commands[branch].string.empty()) continue;
    TextSite site = CommandSite(place, branch, "choice");
    site.role = TextSite::Role::kChoice;
    site.text.text = commands[branch].string;
    site.command = branch;
    site.choices_command = at;
    site.text.comments.push_back("choice " + std::to_string(number) + " of " + std::to_string(count) + ": \"" +
                                 commands[at].string + "\"");
    out.sites.push_back(std::move(site));
  }
}

void AddCommands(const std::vector<EventCommand>& commands, const CommandsPlace& place, FileTexts& out) {
  std::string face;
  for (size_t i = 0; i < commands.size(); ++i) {
    const EventCommand& command = commands[i];
    // The face stays beside the messages that follow until it changes.
    if (command.code == 10130) {
      face = command.string;
      if (!face.empty() && !command.parameters.empty()) face += " #" + std::to_string(command.parameters[0]);
      continue;
    }
    switch (TextOfCommand(command.code)) {
      case CommandText::kMessage: AddMessage(commands, i, place, face, out); break;
      case CommandText::kChoices: AddChoices(commands, i, place, out); break;
      case CommandText::kMessageLine:
      case CommandText::kChoice: break;
      case CommandText::kNone:
        if (!command.string.empty() && !CommandLeftOut(command.code))
          out.unknown_commands.push_back("code " + std::to_string(command.code) + " at " + place.file + ":" +
                                         place.path + ".event_commands[" + Position(i) + "]");
    }
  }
}

void AddDatabase(Database& db, FileTexts& out) {
  AddList("Actor", "actors", Database_chunk::actors, db.actors, out);
  AddList("Class", "classes", Database_chunk::classes, db.classes, out);
  AddList("Skill", "skills", Database_chunk::skills, db.skills, out);
  AddList("Item", "items", Database_chunk::items, db.items, out);
  AddList("Enemy", "enemies", Database_chunk::enemies, db.enemies, out);
  AddList("State", "states", Database_chunk::states, db.states, out);
  AddList("Attribute", "attributes", Database_chunk::attributes, db.attributes, out);
  AddList("Terrain", "terrains", Database_chunk::terrains, db.terrains, out);
  for (BattleCommand& command : db.battlecommands.commands)
    AddFields("BattleCommand", "battlecommands",
              {{Database_chunk::battlecommands, -1}, {BattleCommands_chunk::commands, command.id}}, command, out,
              "battlecommands.commands[" + std::to_string(command.id) + "]");
  AddTerms(db.terms, out);
  for (const CommonEvent& event : db.commonevents) {
    CommandsPlace place;
    place.file = kDatabase;
    place.path = "commonevents[" + std::to_string(event.id) + "]";
    place.reference = std::string(kDatabase) + " common event " + std::to_string(event.id) + Quoted(event.name);
    place.steps = {{Database_chunk::commonevents, event.id}, {CommonEvent_chunk::event_commands, -1}};
    place.size_chunk = CommonEvent_chunk::size_event_commands;
    AddCommands(event.event_commands, place, out);
  }
  for (const Troop& troop : db.troops)
    for (const TroopPage& page : troop.pages) {
      CommandsPlace place;
      place.file = kDatabase;
      place.path = "troops[" + std::to_string(troop.id) + "].pages[" + std::to_string(page.id) + "]";
      place.reference = std::string(kDatabase) + " troop " + std::to_string(troop.id) + Quoted(troop.name) +
                        " page " + std::to_string(page.id);
      place.steps = {{Database_chunk::troops, troop.id},
                     {Troop_chunk::pages, page.id},
                     {TroopPage_chunk::event_commands, -1}};
      place.size_chunk = TroopPage_chunk::size_event_commands;
      AddCommands(page.event_commands, place, out);
    }
}

void AddMap(const Map& map, const std::string& file, const std::string& map_name, FileTexts& out) {
  for (const Event& event : map.events)
    for (const EventPage& page : event.pages) {
      CommandsPlace place;
      place.file = file;
      place.path = "events[" + std::to_string(event.id) + "].pages[" + std::to_string(page.id) + "]";
      place.reference = file + Quoted(map_name) + " event " + std::to_string(event.id) + Quoted(event.name) +
                        " page " + std::to_string(page.id);
      place.steps = {{Map_chunk::events, event.id}, {Event_chunk::pages, page.id}, {EventPage_chunk::event_commands, -1}};
      place.size_chunk = EventPage_chunk::size_event_commands;
      AddCommands(page.event_commands, place, out);
    }
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The map's number from its file name, MapNNNN.lmu; -1 for other names.
int MapNumber(const std::string& name) {
  if (name.size() != 11 || !SameIgnoringCase(name.substr(0, 3), "map") || !SameIgnoringCase(name.substr(7), ".lmu"))
    return -1;
  for (size_t i = 3; i < 7; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  return std::stoi(name.substr(3, 4));
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return (std::filesystem::u8path(folder) / std::filesystem::u8path(name)).u8string();
}

}  // namespace

CommandText TextOfCommand(int32_t code) {
  for (const CommandRule& rule : kCommandRules)
    if (rule.code == code) return rule.text;
  return CommandText::kNone;
}

bool CommandLeftOut(int32_t code) {
  for (const CommandRule& rule : kCommandRules)
    if (rule.code == code) return rule.text == CommandText::kNone;
  return false;
}

std::vector<std::string> GameFiles(const std::string& folder) {
  std::string database, tree;
  std::vector<std::pair<int, std::string>> maps;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), error)) {
    const std::string name = entry.path().filename().u8string();
    if (SameIgnoringCase(name, kDatabase)) database = name;
    if (SameIgnoringCase(name, kMapTree)) tree = name;
    if (MapNumber(name) >= 0) maps.emplace_back(MapNumber(name), name);
  }
  std::sort(maps.begin(), maps.end());
  std::vector<std::string> files;
  if (!database.empty()) files.push_back(database);
  for (const auto& map : maps) files.push_back(map.second);
  if (!tree.empty()) files.push_back(tree);
  return files;
}

Result CollectTexts(const std::string& folder, const std::string& encoding, DiagnosticSink* diagnostics,
                    std::vector<FileTexts>& out) {
  out.clear();
  Options options;
  options.encoding = encoding;
  options.diagnostics = diagnostics;
  const std::vector<std::string> files = GameFiles(folder);
  if (files.empty() || !SameIgnoringCase(files.front(), kDatabase)) {
    Result missing;
    missing.status = Status::kMissing;
    missing.message = "There is no " + std::string(kDatabase) + " in " + folder +
                      ": give the folder of the game, where its RPG_RT.ldb and MapNNNN.lmu files are.\n";
    return missing;
  }
  std::map<int, std::string> map_names;
  if (SameIgnoringCase(files.back(), kMapTree)) {
    TreeMap tree;
    Result read = LoadBinary(InFolder(folder, files.back()), tree, options);
    if (!read) return read;
    for (const MapInfo& info : tree.maps) map_names[info.id] = info.name;
  }
  for (const std::string& file : files) {
    if (SameIgnoringCase(file, kMapTree)) continue;
    FileTexts texts;
    texts.file = file;
    if (SameIgnoringCase(file, kDatabase)) {
      Database db;
      Result read = LoadBinary(InFolder(folder, file), db, options);
      if (!read) return read;
      AddDatabase(db, texts);
    } else {
      Map map;
      Result read = LoadBinary(InFolder(folder, file), map, options);
      if (!read) return read;
      AddMap(map, file, map_names[MapNumber(file)], texts);
    }
    out.push_back(std::move(texts));
  }
  return Result();
}

std::vector<StringField> StringFields() {
  std::vector<StringField> fields;
  const char* record = "";
  for (const FieldRow& row : kFieldRows) {
    if (!row.field) {
      record = row.record;
      continue;
    }
    if (std::strcmp(row.kind, "string") != 0) continue;
    StringField field;
    field.record = record;
    field.field = row.field;
    const FieldRule* rule = RuleOf(record, row.field);
    field.exported = rule && rule->exported;
    field.left_out = rule && !rule->exported;
    fields.push_back(field);
  }
  return fields;
}

}  // namespace translation
}  // namespace tamarak
