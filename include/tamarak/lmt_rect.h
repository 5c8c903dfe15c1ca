// The fixed-layout records: Rect, Parameters and Equipment, each stored as
// one chunk body of raw little-endian numbers.
#pragma once

#include "tamarak/reader_struct.h"

namespace tamarak {

struct Rect {
  int32_t l = 0;
  int32_t t = 0;
  int32_t r = 0;
  int32_t b = 0;
};

struct Parameters {
  // ValueSize() measures this list alone, so the other five must have as many entries as it has.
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

// SameValue() calls these operators for IsDefault() and StoredBytesHold(). A member left out of
// the comparison could let an edited value pass for the default or for its stored bytes, and the
// edit would be lost on writing.
bool operator==(const Rect& a, const Rect& b);
bool operator==(const Parameters& a, const Parameters& b);
bool operator==(const Equipment& a, const Equipment& b);
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
inline bool operator!=(const Parameters& a, const Parameters& b) { return !(a == b); }
inline bool operator!=(const Equipment& a, const Equipment& b) { return !(a == b); }

// Their value codecs; none of the three is ever left out when writing.
template <>
struct ValueCodec<Rect> {
  // ReadChunk() does not reset the value after a ChunkLengthError, so a wrong length has to be
  // thrown before `value` is changed.
  static void ReadValue(Rect& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const Rect& value, LcfOutputStream& stream);
  static int32_t ValueSize(const Rect&, LcfOutputStream&) { return 16; }
  // False even for equal values puts the field's row into TableIndex::always_written; a record
  // read without this chunk then counts as deviating from the canonical form.
  static bool MatchesDefault(const Rect&, const Rect&) { return false; }
  static void WriteValueXml(const char* name, const Rect& value, XmlOutput& out);
  static void BeginValueXml(Rect& value, XmlInput& in);
  static bool ParseValueXml(Rect&, const std::string&) { return true; }
};

template <>
struct ValueCodec<Parameters> {
  static void ReadValue(Parameters& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const Parameters& value, LcfOutputStream& stream);
  static int32_t ValueSize(const Parameters& value, LcfOutputStream&) {
    // Six lists of 2-byte numbers: after Setup(99) each has 100 entries, giving 1200 bytes. The
    // length is written ahead of the body, so a mismatch would misplace every later chunk.
    return static_cast<int32_t>(12 * value.maxhp.size());
  }
  static bool MatchesDefault(const Parameters&, const Parameters&) { return false; }
  static void WriteValueXml(const char* name, const Parameters& value, XmlOutput& out);
  static void BeginValueXml(Parameters& value, XmlInput& in);
  static bool ParseValueXml(Parameters&, const std::string&) { return true; }
};

template <>
struct ValueCodec<Equipment> {
  static void ReadValue(Equipment& value, LcfInputStream& stream, uint32_t length);
  static void WriteValue(const Equipment& value, LcfOutputStream& stream);
  // Five 2-byte ids, with no padding counted.
  static int32_t ValueSize(const Equipment&, LcfOutputStream&) { return 10; }
  static bool MatchesDefault(const Equipment&, const Equipment&) { return false; }
  static void WriteValueXml(const char* name, const Equipment& value, XmlOutput& out);
  static void BeginValueXml(Equipment& value, XmlInput& in);
  // Element text is ignored and never reported as a bad value; only BeginValueXml() gets the
  // XmlInput.
  static bool ParseValueXml(Equipment&, const std::string&) { return true; }
};

}  // namespace tamarak
