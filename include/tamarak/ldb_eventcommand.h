// Event commands: the game's scripts, packed one after another in a chunk
// body and ended by four 0 bytes.
#pragma once

#include "tamarak/reader_struct.h"

namespace tamarak {

struct EventCommand {
  int32_t code = 0;
  int32_t indent = 0;
  std::string string;
  std::vector<int32_t> parameters;
};

bool operator==(const EventCommand& a, const EventCommand& b);
inline bool operator!=(const EventCommand& a, const EventCommand& b) { return !(a == b); }

template <>
struct ValueCodec<std::vector<EventCommand>> {
  static void ReadValue(std::vector<EventCommand>& value, LcfInputStream& stream, uint32_t length);
  // Throws LcfError, before writing anything, when a command has code 0:
  // it would read back as the end of the list.
  static void WriteValue(const std::vector<EventCommand>& value, LcfOutputStream& stream);
  static int32_t ValueSize(const std::vector<EventCommand>& value, LcfOutputStream& stream);
  static bool MatchesDefault(const std::vector<EventCommand>& value, const std::vector<EventCommand>& defaults) {
    return value.empty() && defaults.empty();
  }
  static void WriteValueXml(const char* name, const std::vector<EventCommand>& value, XmlOutput& out);
  static void BeginValueXml(std::vector<EventCommand>& value, XmlInput& in);
  static bool ParseValueXml(std::vector<EventCommand>&, const std::string&) { return true; }
};

}  // namespace tamarak
