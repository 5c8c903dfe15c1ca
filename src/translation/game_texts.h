// The walk over a game's records that finds its translatable texts, and
// where in the files each one is stored, for the template and the import.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tamarak/record_kinds.h"
#include "tamarak/result.h"
#include "tamarak/translation.h"

namespace tamarak {
namespace translation {

// The lines a message box of the game engine shows.
constexpr size_t kBoxLines = 4;

// What an event command's string is to the player (game_texts.def).
enum class CommandText { kNone, kMessage, kMessageLine, kChoices, kChoice };
CommandText TextOfCommand(int32_t code);
// Whether the code is one whose string is known not to be shown.
bool CommandLeftOut(int32_t code);

// The branch of a choice list taken on cancel: it holds no choice.
template <class Command>
bool IsCancelBranch(const Command& command) {
  return !command.parameters.empty() && command.parameters[0] == 4;
}

// The branches of the choice list at `at`: the choice commands at its
// indentation up to the command that ends the list.
template <class Command>
std::vector<size_t> ChoiceBranches(const std::vector<Command>& commands, size_t at) {
  std::vector<size_t> branches;
  const int32_t indent = commands[at].indent;
  for (size_t j = at + 1; j < commands.size() && commands[j].indent >= indent; ++j) {
    if (commands[j].indent != indent) continue;
    if (commands[j].code == 20141) break;
    if (commands[j].code == 20140) branches.push_back(j);
  }
  return branches;
}

// One step from a record to a chunk inside it: the chunk's id and, for a
// chunk that holds a list of records, the id of the element to go into.
struct ChunkStep {
  int32_t chunk = 0;
  int32_t element = -1;
};

struct TextSite {
  enum class Role { kField, kMessage, kChoice };
  TranslatableText text;
  Role role = Role::kField;
  // From the file's root record to the string field's chunk or, for event
  // commands, to the chunk of the command list.
  std::vector<ChunkStep> steps;
  // The id of the chunk that counts the command list's length, 0 for none.
  int32_t size_chunk = 0;
  // Message: its first command and the number of its commands. Choice:
  // its branch command, and the command that holds all choices.
  size_t command = 0;
  size_t lines = 0;
  size_t choices_command = 0;
};

struct FileTexts {
  std::string file;
  std::vector<TextSite> sites;
  // Commands with a string whose code game_texts.def does not list:
  // "code 10610 at <context>".
  std::vector<std::string> unknown_commands;
};

// The game's files: RPG_RT.ldb first, then the maps by number (names as
// found in the folder), then RPG_RT.lmt when present.
std::vector<std::string> GameFiles(const std::string& folder);

// Reads the database, map tree and maps of the game in `folder`, in code
// page `encoding`, and lists the texts of the database and of each map.
Result CollectTexts(const std::string& folder, const std::string& encoding, DiagnosticSink* diagnostics,
                    std::vector<FileTexts>& out);

// Every string field of the database and map tables, and what the
// translation does with it.
struct StringField {
  std::string record;
  std::string field;
  bool exported = false;
  bool left_out = false;
};
std::vector<StringField> StringFields();

}  // namespace translation
}  // namespace tamarak
