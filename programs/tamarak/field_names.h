// The names a save's ids stand for, from the game's database and map tree:
// switches and variables by number, items, actors, skills and maps by id.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tamarak/code_page.h"

class GameNames {
 public:
  // Reads `database` (RPG_RT.ldb) and the map tree RPG_RT.lmt beside it,
  // with the game's code page `encoding`. False, with `why` in one line,
  // when the database cannot be read; a missing map tree only leaves the
  // maps without names.
  bool Load(const std::string& database, const tamarak::CodePage& encoding, std::string& why);

  // The name for the value at `path` of a save, "" where none is known:
  // the switch or variable a position stands for, the item, actor, skill or
  // map an id names, the actor an `actors[ID]` path is about.
  std::string NameOf(const std::string& path, const std::string& value) const;

 private:
  using Names = std::map<int32_t, std::string>;
  static std::string Find(const Names& names, const std::string& id);

  Names switches_, variables_, items_, actors_, skills_, maps_;
};
