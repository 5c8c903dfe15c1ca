// Rect, Parameters and Equipment: fixed-layout chunk bodies.
#include "kinds/fixed_layouts.h"

#include <string>

namespace tamarak {

bool operator==(const Rect& a, const Rect& b) { return a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b; }

bool operator==(const Parameters& a, const Parameters& b) {
  return a.maxhp == b.maxhp && a.maxsp == b.maxsp && a.attack == b.attack && a.defense == b.defense &&
         a.spirit == b.spirit && a.agility == b.agility;
}

bool operator==(const Equipment& a, const Equipment& b) {
  return a.weapon_id == b.weapon_id && a.shield_id == b.shield_id && a.armor_id == b.armor_id &&
         a.helmet_id == b.helmet_id && a.accessory_id == b.accessory_id;
}

void Parameters::Setup(int32_t n) {
  size_t count = static_cast<size_t>(n) + 1;
  maxhp.assign(count, 1);
  maxsp.assign(count, 0);
  attack.assign(count, 1);
  defense.assign(count, 1);
  spirit.assign(count, 1);
  agility.assign(count, 1);
}

Parameters Parameters::WithSetup(int32_t n) {
  Parameters parameters;
  parameters.Setup(n);
  return parameters;
}

// Each of the three records has members of one kind, stored in the order
// of its member table in the record model (record_model_types.cpp), which
// every form follows.

// --- Rect ---------------------------------------------------------------

void ValueCodec<Rect>::ReadValue(Rect& value, LcfInputStream& stream, uint32_t length) {
  if (length != 16) throw ChunkLengthError("length == 16");
  for (const MemberInfo& side : ModelType<Rect>::Get()) stream.Read(MemberValue<int32_t>(side, &value));
}

void ValueCodec<Rect>::WriteValue(const Rect& value, LcfOutputStream& stream) {
  for (const MemberInfo& side : ModelType<Rect>::Get()) stream.Write(MemberValue<int32_t>(side, &value));
}

// --- Parameters ---------------------------------------------------------

void ValueCodec<Parameters>::ReadValue(Parameters& value, LcfInputStream& stream, uint32_t length) {
  for (const MemberInfo& list : ModelType<Parameters>::Get())
    stream.Read(MemberValue<std::vector<int16_t>>(list, &value), length / 6);
  // A length that is no multiple of 12 leaves bytes that belong to no list;
  // step over them so that the next chunk is read where it starts (the
  // chunk keeps them with its stored bytes).
  uint32_t used = 6 * 2 * (length / 6 / 2);
  if (used < length) stream.Seek(length - used);
}

// The chunk length follows maxhp, so every list is written with exactly as
// many entries as maxhp: a shorter list is padded with zeros, a longer one
// cut. The bytes written always match the size given.
void ValueCodec<Parameters>::WriteValue(const Parameters& value, LcfOutputStream& stream) {
  size_t count = value.maxhp.size();
  for (const MemberInfo& list : ModelType<Parameters>::Get()) {
    const std::vector<int16_t>& entries = MemberValue<std::vector<int16_t>>(list, &value);
    for (size_t i = 0; i < count; ++i) stream.Write(i < entries.size() ? entries[i] : int16_t{0});
  }
}

// --- Equipment ----------------------------------------------------------

void ValueCodec<Equipment>::ReadValue(Equipment& value, LcfInputStream& stream, uint32_t length) {
  if (length != 10) throw ChunkLengthError("length == 10");
  for (const MemberInfo& id : ModelType<Equipment>::Get()) stream.Read(MemberValue<int16_t>(id, &value));
}

void ValueCodec<Equipment>::WriteValue(const Equipment& value, LcfOutputStream& stream) {
  for (const MemberInfo& id : ModelType<Equipment>::Get()) stream.Write(MemberValue<int16_t>(id, &value));
}

}  // namespace tamarak
