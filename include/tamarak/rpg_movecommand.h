// Move commands: a command code with the parameters that code carries,
// packed one after another in the body of a move route's chunk.
#pragma once

#include "tamarak/reader_struct.h"

namespace tamarak {

struct MoveCommand {
  int32_t command_id = 0;
  std::string parameter_string;
  int32_t parameter_a = 0;
  int32_t parameter_b = 0;
  int32_t parameter_c = 0;
};

bool operator==(const MoveCommand& a, const MoveCommand& b);
inline bool operator!=(const MoveCommand& a, const MoveCommand& b) { return !(a == b); }

template <>
struct ValueCodec<std::vector<MoveCommand>> {
  static void ReadValue(std::vector<MoveCommand>& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const std::vector<MoveCommand>& value, LcfOutputStream& stream);
  static int32_t ValueSize(const std::vector<MoveCommand>& value, LcfOutputStream& stream);
  static bool MatchesDefault(const std::vector<MoveCommand>& value, const std::vector<MoveCommand>& defaults) {
    return value.empty() && defaults.empty();
  }
  static void WriteValueXml(const char* name, const std::vector<MoveCommand>& value, XmlOutput& out);
  static void BeginValueXml(std::vector<MoveCommand>& value, XmlInput& in);
  static bool ParseValueXml(std::vector<MoveCommand>&, const std::string&) { return true; }
};

}  // namespace tamarak
