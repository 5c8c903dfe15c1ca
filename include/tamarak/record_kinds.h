// The kinds that record tables use besides numbers, strings and lists,
// written by hand because their files store them in forms of their own:
// event and move commands, the fixed-layout records (Rect, Parameters,
// Equipment) and the flag sets of tables/flags.def.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamarak {

// One command of the game's scripts; a chunk body packs them one after
// another, ended by four 0 bytes.
struct EventCommand {
  int32_t code = 0;
  int32_t indent = 0;
  std::string string;
  std::vector<int32_t> parameters;
};

// A command code with the parameters that code carries, packed one after
// another in the body of a move route's chunk.
struct MoveCommand {
  int32_t command_id = 0;
  std::string parameter_string;
  int32_t parameter_a = 0;
  int32_t parameter_b = 0;
  int32_t parameter_c = 0;
};

// The fixed-layout records, each stored as one chunk body of raw
// little-endian numbers.
struct Rect {
  int32_t l = 0;
  int32_t t = 0;
  int32_t r = 0;
  int32_t b = 0;
};

struct Parameters {
  std::vector<int16_t> maxhp;
  std::vector<int16_t> maxsp;
  std::vector<int16_t> attack;
  std::vector<int16_t> defense;
  std::vector<int16_t> spirit;
  std::vector<int16_t> agility;

  // n + 1 entries in each list: 1 everywhere but in maxsp, which gets 0.
  void Setup(int32_t n);
  // A Parameters after Setup(n), for member defaults.
  static Parameters WithSetup(int32_t n);
};

struct Equipment {
  int16_t weapon_id = 0;
  int16_t shield_id = 0;
  int16_t armor_id = 0;
  int16_t helmet_id = 0;
  int16_t accessory_id = 0;
};

bool operator==(const EventCommand& a, const EventCommand& b);
bool operator==(const MoveCommand& a, const MoveCommand& b);
bool operator==(const Rect& a, const Rect& b);
bool operator==(const Parameters& a, const Parameters& b);
bool operator==(const Equipment& a, const Equipment& b);
inline bool operator!=(const EventCommand& a, const EventCommand& b) { return !(a == b); }
inline bool operator!=(const MoveCommand& a, const MoveCommand& b) { return !(a == b); }
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
inline bool operator!=(const Parameters& a, const Parameters& b) { return !(a == b); }
inline bool operator!=(const Equipment& a, const Equipment& b) { return !(a == b); }

// Flag sets: named booleans packed into the bits of one chunk body. Each is
// stated once in tables/flags.def; its struct follows from that statement.
#define TAMARAK_FLAG_SET(T) struct T {
#define TAMARAK_FLAG(NAME) bool NAME = false;
#define TAMARAK_FLAG_SET_END(T) };
#include "tamarak/tables/flags.def"

#define TAMARAK_FLAG_SET(T) inline bool operator==(const T& a, const T& b) { return true
#define TAMARAK_FLAG(NAME) && a.NAME == b.NAME
#define TAMARAK_FLAG_SET_END(T) \
  ;                             \
  }                             \
  inline bool operator!=(const T& a, const T& b) { return !(a == b); }
#include "tamarak/tables/flags.def"

}  // namespace tamarak
