// The codec of event command lists (record_kinds.h): the commands packed
// one after another in a chunk body and ended by four 0 bytes.
#pragma once

#include "records/record_codec.h"
#include "tamarak/record_kinds.h"

namespace tamarak {

template <>
struct ValueCodec<std::vector<EventCommand>> {
  // Besides the numbers and texts the stream notes, a list has two forms
  // of its own: a negative parameter count and other bytes than 0 after
  // its end, which ReadValue notes.
  static constexpr bool kReadShowsForm = true;
  // Throws LcfError, at the command's first byte, for a code 0 stored in
  // more than one byte: no list could be written with it.
  static void ReadValue(std::vector<EventCommand>& value, LcfInputStream& stream, uint32_t length);
  // Throws LcfError, before writing anything, when a command has code 0:
  // it would read back as the end of the list.
  static void WriteValue(const std::vector<EventCommand>& value, LcfOutputStream& stream);
  static int32_t ValueSize(const std::vector<EventCommand>& value, LcfOutputStream& stream);
  static bool MatchesDefault(const std::vector<EventCommand>& value, const std::vector<EventCommand>& defaults) {
    return value.empty() && defaults.empty();
  }
};

}  // namespace tamarak
