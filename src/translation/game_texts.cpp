/*
 * Lists the texts of a game as sites, each with its wording, a context, a reference for people and
 * the chunk steps that lead to it. CollectTexts takes the files in the order GameFiles gives,
 * reads the map tree first for the maps' names, then sends the database and each map through
 * AddFile to a TextWalk. The walk recurses through the record model, carrying a CommandsPlace that
 * grows by a step per level, and hands strings to Text and command lists to AddCommands. Tables
 * built from the .def files supply the chunk ids and decide which fields and commands count as
 * text.
 */
#include "game_texts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

#include "tamarak/files.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/record_model.h"
#include "tamarak/rpg_map_tree.h"

namespace tamarak {
namespace translation {

namespace {

// Every field of the tables with its kind and chunk id, a record's row
// before its fields; a size field is named "size_" and the field it counts.
// The record model names the fields; their chunks, which the import goes
// into, are the tables' alone.
struct FieldRow {
  const char* record;
  const char* field;
  const char* kind;
  int32_t id;
};
// Row order carries meaning: a field row names no record, so it belongs to the last record row
// above it. ChunkId and StringFields both depend on this when they read the table from top to
// bottom.
const FieldRow kFieldRows[] = {
#define TAMARAK_RECORD(T) {#T, nullptr, nullptr, 0},
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) {nullptr, #NAME, #KIND, ID},
#define TAMARAK_SIZE(ID, NAME) {nullptr, "size_" #NAME, "size", ID},
#include "tamarak/tables/shared.def"
#define TAMARAK_RECORD(T) {#T, nullptr, nullptr, 0},
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) {nullptr, #NAME, #KIND, ID},
#define TAMARAK_SIZE(ID, NAME) {nullptr, "size_" #NAME, "size", ID},
#include "tamarak/tables/database.def"
#define TAMARAK_RECORD(T) {#T, nullptr, nullptr, 0},
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) {nullptr, #NAME, #KIND, ID},
#define TAMARAK_SIZE(ID, NAME) {nullptr, "size_" #NAME, "size", ID},
#include "tamarak/tables/map.def"
};

// The chunk id of `field` of `record`, 0 for a member that is no table
// field (the members of the hand-written kinds).
int32_t ChunkId(const std::string& record, const std::string& field) {
  // Built once, on the first call, since the walk asks for an id at each member it meets.
  static const std::map<std::string, int32_t> ids = [] {
    std::map<std::string, int32_t> built;
    const char* owner = "";
    for (const FieldRow& row : kFieldRows) {
      if (!row.field) {
        owner = row.record;
      } else {
        // Size rows go in under their prefixed name, so the chunk that counts a list is found with
        // the same lookup as the list itself.
        built[std::string(owner) + "." + row.field] = row.id;
      }
    }
    return built;
  }();
  auto found = ids.find(record + "." + field);
  return found == ids.end() ? 0 : found->second;
}

struct FieldRule {
  const char* record;
  const char* field;  // null: every string field of the record
  // False records a decision to leave the field out, which StringFields reports differently from a
  // field that has no rule.
  bool exported;
};
// RuleOf takes the first match, so a rule for a single field has to stand above a rule for its
// whole record, or it is never reached.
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

// A field without a rule gives false, just like one that is left out; only StringFields tells the
// two apart.
bool Exported(const char* record, const char* field) {
  const FieldRule* rule = RuleOf(record, field);
  return rule && rule->exported;
}

const char kDatabase[] = "RPG_RT.ldb";
const char kMapTree[] = "RPG_RT.lmt";

// The leading space is part of the result, so callers append it directly and an empty name leaves
// no trace.
std::string Quoted(const std::string& name) { return name.empty() ? "" : " \"" + name + "\""; }

// Where a command list is: its file, its field path and how a person
// finds it.
struct CommandsPlace {
  std::string file;
  std::string path;
  std::string reference;
  std::vector<ChunkStep> steps;
  // Filled in by TextWalk::Record just before it hands the list to AddCommands; 0 when the table
  // has no size row for the list.
  int32_t size_chunk = 0;
};

// People count from 1, so index 0 reads "1". The indexes stored in a TextSite stay counted from 0.
std::string Position(size_t index) { return std::to_string(index + 1); }

// Fills what message and choice sites share; the caller adds role, text and command indexes. With
// file Map0001.lmu, path "p" and index 4, the context is "Map0001.lmu:p[5]".
TextSite CommandSite(const CommandsPlace& place, size_t index, const char* kind) {
  TextSite site;
  site.text.file = place.file;
  site.text.context = place.file + ":" + place.path + "[" + Position(index) + "]";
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
  // The opening command is the first line and each 20110 directly after it adds one. An opening
  // command followed by two of them gives 3 lines joined by two line breaks; a command of another
  // code ends the run.
  size_t lines = 1;
  while (at + lines < commands.size() && commands[at + lines].code == 20110) ++lines;
  std::string text;
  for (size_t k = 0; k < lines; ++k) text += (k ? "\n" : "") + commands[at + k].string;
  // A box whose lines are all empty yields no site. Spaces do count as text here.
  if (text.find_first_not_of('\n') == std::string::npos) return;
  TextSite site = CommandSite(place, at, "message");
  site.role = TextSite::Role::kMessage;
  site.text.text = text;
  site.command = at;
  site.lines = lines;
  if (!face.empty()) site.text.comments.push_back("face: " + face);
  // The count is only a hint for the translator: a run longer than kBoxLines is still exported
  // whole.
  site.text.comments.push_back("message box: " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                               " (a box shows " + std::to_string(kBoxLines) + ")");
  out.sites.push_back(std::move(site));
}

void AddChoices(const std::vector<EventCommand>& commands, size_t at, const CommandsPlace& place, FileTexts& out) {
  std::vector<size_t> branches = ChoiceBranches(commands, at);
  size_t count = 0;
  // The total is needed before the first comment is written, hence a separate pass. It leaves out
  // the cancel branch but includes choices with an empty string.
  for (size_t branch : branches) count += IsCancelBranch(commands[branch]) ? 0 : 1;
  size_t number = 0;
  for (size_t branch : branches) {
    if (IsCancelBranch(commands[branch])) continue;
    ++number;
    // Skipped after the number has gone up, so later choices keep their place in the list.
    // Branches "Yes", "", "No" and cancel give two sites, "choice 1 of 3" and "choice 3 of 3".
    if (commands[branch].string.empty()) continue;
    TextSite site = CommandSite(place, branch, "choice");
    site.role = TextSite::Role::kChoice;
    site.text.text = commands[branch].string;
    site.command = branch;
    // Kept beside the branch because the command that opens the list holds the choices too, as one
    // string.
    site.choices_command = at;
    site.text.comments.push_back("choice " + std::to_string(number) + " of " + std::to_string(count) + ": \"" +
                                 commands[at].string + "\"");
    out.sites.push_back(std::move(site));
  }
}

// The list is flat, with nesting shown by indentation alone. A choice list inside a branch is met
// by this same loop at its own index, and ChoiceBranches keeps to one indentation, so its choices
// are not counted with the outer ones.
void AddCommands(const std::vector<EventCommand>& commands, const CommandsPlace& place, FileTexts& out) {
  std::string face;
  for (size_t i = 0; i < commands.size(); ++i) {
    const EventCommand& command = commands[i];
    // The face stays beside the messages that follow until it changes.
    if (command.code == 10130) {
      face = command.string;
      // A face "Hero" with first parameter 2 reads "Hero #2". An empty name clears the face, and
      // then no number may be added, or AddMessage would take it for a face.
      if (!face.empty() && !command.parameters.empty()) face += " #" + std::to_string(command.parameters[0]);
      continue;
    }
    switch (TextOfCommand(command.code)) {
      case CommandText::kMessage: AddMessage(commands, i, place, face, out); break;
      case CommandText::kChoices: AddChoices(commands, i, place, out); break;
      // AddMessage and AddChoices collect these from the command that opens the box or list, so
      // listing them here would give the same text twice.
      case CommandText::kMessageLine:
      case CommandText::kChoice: break;
      case CommandText::kNone:
        // Separates a code without a rule from one listed as not shown, as TextOfCommand gives
        // kNone for both. Empty strings are not worth reporting.
        if (!command.string.empty() && !CommandLeftOut(command.code))
          out.unknown_commands.push_back("code " + std::to_string(command.code) + " at " + place.file + ":" +
                                         place.path + "[" + Position(i) + "]");
    }
  }
}

// The walk over a file's root record through the record model: every
// text member the table exports, and every command list, with the field
// path, the reference and the chunks that lead to it.
class TextWalk {
 public:
  TextWalk(const std::string& file, FileTexts& out) : file_(file), out_(out) {}

  // Calls itself for nested records and, through List, for list elements. `kind` is empty only at
  // the root, so the name of the root's member becomes the kind of all texts below it.
  void Record(const ValueType& type, const void* record, const CommandsPlace& at, const std::string& kind) {
    for (const MemberInfo& member : type) {
      const ValueType& member_type = *member.type;
      const int32_t chunk = ChunkId(type.name, member.name);
      if (chunk == 0) continue;
      // A fresh copy for each member keeps one member's path and steps out of the next one's.
      CommandsPlace inner = at;
      inner.path += (at.path.empty() ? "" : ".") + std::string(member.name);
      // Element -1 means the chunk itself; List puts an element's id in its place when the walk
      // goes into a list.
      inner.steps.push_back({chunk, -1});
      const std::string& part = kind.empty() ? std::string(member.name) : kind;
      if (member_type.kind == ValueKind::kText) {
        Text(type.name, member.name, *static_cast<const std::string*>(member.In(record)), inner, at.reference, part);
      } else if (std::strcmp(member_type.name, "vector<EventCommand>") == 0) {
        inner.size_chunk = ChunkId(type.name, "size_" + std::string(member.name));
        AddCommands(*static_cast<const std::vector<EventCommand>*>(member.In(record)), inner, out_);
      } else if (member_type.kind == ValueKind::kRecord) {
        inner.reference += " " + std::string(member.name);
        // Lists without ids are passed over, since a ChunkStep can name an element only by its id.
        Record(member_type, member.In(record), inner, part);
      } else if (member_type.kind == ValueKind::kList && member_type.has_ids &&
                 member_type.element->kind == ValueKind::kRecord) {
        List(member_type, member.In(record), inner, part);
      }
    }
  }

 private:
  // Relies on Record having just pushed the list's step, because each element writes its id into
  // the last one.
  void List(const ValueType& type, const void* list, const CommandsPlace& at, const std::string& kind) {
    const ValueType& element_type = *type.element;
    const MemberInfo* name = element_type.Member("name");
    for (size_t i = 0; i < type.size(list); ++i) {
      const void* element = type.at(list, i);
      const int32_t id = type.id(element);
      CommandsPlace inner = at;
      inner.path += "[" + std::to_string(id) + "]";
      inner.steps.back().element = id;
      // The reference takes just the newest part of the path: "a[2].b[5]" adds "b[5]". Without a
      // dot, npos + 1 wraps to 0 and the whole path is used.
      const std::string last = inner.path.substr(inner.path.find_last_of('.') + 1);
      inner.reference += " " + last;
      if (name && name->type->kind == ValueKind::kText)
        inner.reference += Quoted(*static_cast<const std::string*>(name->In(element)));
      Record(element_type, element, inner, kind);
    }
  }

  void Text(const char* record, const char* field, const std::string& value, const CommandsPlace& at,
            const std::string& reference, const std::string& kind) {
    // Checked per value, as a record's fields may be exported one by one. The site's role stays at
    // its default, kField.
    if (value.empty() || !Exported(record, field)) return;
    TextSite site;
    site.text.file = file_;
    site.text.context = file_ + ":" + at.path;
    site.text.text = value;
    site.text.kind = kind;
    site.text.reference = reference;
    site.steps = at.steps;
    out_.sites.push_back(std::move(site));
  }

  std::string file_;
  // Not owned: the FileTexts passed in must outlive the walk.
  FileTexts& out_;
};

// The start has no path and no steps, which makes Record leave out the leading dot and name the
// kinds itself.
template <class Root>
void AddFile(const Root& root, const std::string& file, const std::string& map_name, FileTexts& out) {
  CommandsPlace start;
  start.file = file;
  start.reference = file + Quoted(map_name);
  TextWalk(file, out).Record(RootType<Root>(), &root, start, "");
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // The casts matter: std::tolower is undefined for a negative char, which a byte of a non-ASCII
  // name can be.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The map's number from its file name, MapNNNN.lmu; -1 for other names.
int MapNumber(const std::string& name) {
  // The length, 3 + 4 + 4 characters, is tested first, which keeps substr(7) in range.
  if (name.size() != 11 || !SameIgnoringCase(name.substr(0, 3), "map") || !SameIgnoringCase(name.substr(7), ".lmu"))
    return -1;
  for (size_t i = 3; i < 7; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  // Four checked digits can neither make stoi throw nor overflow: "Map0012.lmu" gives 12.
  return std::stoi(name.substr(3, 4));
}

// Both parts are taken as UTF-8, the form in which GameFiles returns names.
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
  // Given an error code, the iterator is empty instead of throwing when the folder cannot be
  // opened; CollectTexts then reports the database as missing.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), error)) {
    const std::string name = entry.path().filename().u8string();
    if (SameIgnoringCase(name, kDatabase)) database = name;
    if (SameIgnoringCase(name, kMapTree)) tree = name;
    if (MapNumber(name) >= 0) maps.emplace_back(MapNumber(name), name);
  }
  // Directory order is unspecified, so the sort makes the output stable: by number, then by name.
  std::sort(maps.begin(), maps.end());
  std::vector<std::string> files;
  if (!database.empty()) files.push_back(database);
  for (const auto& map : maps) files.push_back(map.second);
  if (!tree.empty()) files.push_back(tree);
  return files;
}

// Stops at the first file that cannot be read and returns its result; `out` then keeps the files
// finished before it.
Result CollectTexts(const std::string& folder, const std::string& encoding, DiagnosticSink* diagnostics,
                    std::vector<FileTexts>& out) {
  out.clear();
  Options options;
  options.encoding = encoding;
  options.diagnostics = diagnostics;
  const std::vector<std::string> files = GameFiles(folder);
  // Looking at the front is enough because GameFiles puts the database first whenever there is
  // one. In the same way the map tree can only be at the back.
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
    // The tree only lends its map names; its own strings are not listed.
    if (SameIgnoringCase(file, kMapTree)) continue;
    FileTexts texts;
    texts.file = file;
    if (SameIgnoringCase(file, kDatabase)) {
      Database db;
      Result read = LoadBinary(InFolder(folder, file), db, options);
      if (!read) return read;
      AddFile(db, file, "", texts);
    } else {
      Map map;
      Result read = LoadBinary(InFolder(folder, file), map, options);
      if (!read) return read;
      // A map that the tree does not name gets an empty string from operator[], and Quoted then
      // adds nothing to the reference.
      AddFile(map, file, map_names[MapNumber(file)], texts);
    }
    // Added even when the file has no texts, so each file walked has its entry.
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
    // The kind is compared as the table spells it, which also drops the size rows.
    if (std::strcmp(row.kind, "string") != 0) continue;
    StringField field;
    field.record = record;
    field.field = row.field;
    const FieldRule* rule = RuleOf(record, row.field);
    // Both flags stay false when no rule covers the field, which is how a caller can spot a string
    // nobody has decided on.
    field.exported = rule && rule->exported;
    field.left_out = rule && !rule->exported;
    fields.push_back(field);
  }
  return fields;
}

}  // namespace translation
}  // namespace tamarak
