// The codec of move command lists (record_kinds.h), packed one after
// another in the body of a move route's chunk.
#pragma once

#include "records/record_codec.h"
#include "tamarak/record_kinds.h"

namespace tamarak {

// The codes that carry parameters, and which ones: a command stores, and
// its document shows, only the members its code carries.
namespace move_codes {
inline bool CarriesA(int32_t code) { return code >= 32 && code <= 35; }
inline bool CarriesString(int32_t code) { return code == 34 || code == 35; }
inline bool CarriesBC(int32_t code) { return code == 35; }
}  // namespace move_codes

template <>
struct ValueCodec<std::vector<MoveCommand>> {
  // A command stores exactly what its code carries, so that only its
  // numbers and text, which the stream notes, have other forms.
  static constexpr bool kReadShowsForm = true;
  static void ReadValue(std::vector<MoveCommand>& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const std::vector<MoveCommand>& value, LcfOutputStream& stream);
  static int32_t ValueSize(const std::vector<MoveCommand>& value, LcfOutputStream& stream);
  static bool MatchesDefault(const std::vector<MoveCommand>& value, const std::vector<MoveCommand>& defaults) {
    return value.empty() && defaults.empty();
  }
};

}  // namespace tamarak
