// The codec of move command lists (record_kinds.h), packed one after
// another in the body of a move route's chunk.
#pragma once

#include "records/record_codec.h"
#include "tamarak/record_kinds.h"

namespace tamarak {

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
