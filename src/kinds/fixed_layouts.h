// The codecs of the fixed-layout records (record_kinds.h): Rect,
// Parameters and Equipment, each stored as one chunk body of raw
// little-endian numbers.
#pragma once

#include "records/record_codec.h"
#include "tamarak/record_kinds.h"

namespace tamarak {

// Their value codecs; none of the three is ever left out when writing.
template <>
struct ValueCodec<Rect> {
  // The only chunk it reads is sixteen bytes, four numbers that are written
  // as those bytes again: every form it reads is its own.
  static constexpr bool kReadShowsForm = true;
  static void ReadValue(Rect& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const Rect& value, LcfOutputStream& stream);
  static int32_t ValueSize(const Rect&, LcfOutputStream&) { return 16; }
  static bool MatchesDefault(const Rect&, const Rect&) { return false; }
};

template <>
struct ValueCodec<Parameters> {
  static void ReadValue(Parameters& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const Parameters& value, LcfOutputStream& stream);
  static int32_t ValueSize(const Parameters& value, LcfOutputStream&) {
    return static_cast<int32_t>(12 * value.maxhp.size());
  }
  static bool MatchesDefault(const Parameters&, const Parameters&) { return false; }
};

// Actors' parameters fill much of a database: each list is compared
// where it stands, in the order and the length WriteValue writes it (as
// many entries as maxhp has, a shorter list padded with 0, a longer one
// cut), without writing it.
template <>
struct OwnForm<Parameters> {
  static bool Is(const Parameters& value, std::string_view stored, LcfOutputStream&) {
    const size_t count = value.maxhp.size();
    size_t at = 0;
    for (const MemberInfo& list : ModelType<Parameters>::Get()) {
      const std::vector<int16_t>& entries = MemberValue<std::vector<int16_t>>(list, &value);
      auto entry = [&entries](size_t i) { return static_cast<uint16_t>(i < entries.size() ? entries[i] : 0); };
      if (stored.size() - at < 2 * count || !IsLittleEndian<2>(stored.substr(at, 2 * count), count, entry))
        return false;
      at += 2 * count;
    }
    return at == stored.size();
  }
};

template <>
struct ValueCodec<Equipment> {
  // Ten bytes, five numbers written as those bytes again (as a Rect).
  static constexpr bool kReadShowsForm = true;
  static void ReadValue(Equipment& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const Equipment& value, LcfOutputStream& stream);
  static int32_t ValueSize(const Equipment&, LcfOutputStream&) { return 10; }
  static bool MatchesDefault(const Equipment&, const Equipment&) { return false; }
};

}  // namespace tamarak
