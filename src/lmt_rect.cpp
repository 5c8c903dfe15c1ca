// Rect, Parameters and Equipment: fixed-layout chunk bodies.
#include "tamarak/lmt_rect.h"

#include <cstring>

#include "tamarak/single_element_handler.h"

namespace tamarak {

// Reads and writes three small records whose chunk bodies are bare runs of numbers, and gives them
// a document form as well. In binary, the order of the stream calls or of a member-pointer table
// is the layout, so reading and writing have to go through the members in the same order. In a
// document the members are found by name instead: a handler for the single wrapping element makes
// a second one, which asks a lookup function here where the text of a child element goes.
bool operator==(const Rect& a, const Rect& b) { return a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b; }

// Vectors compare by length too, so a short list and the same list padded with zeros by a write
// are not equal.
bool operator==(const Parameters& a, const Parameters& b) {
  return a.maxhp == b.maxhp && a.maxsp == b.maxsp && a.attack == b.attack && a.defense == b.defense &&
         a.spirit == b.spirit && a.agility == b.agility;
}

bool operator==(const Equipment& a, const Equipment& b) {
  return a.weapon_id == b.weapon_id && a.shield_id == b.shield_id && a.armor_id == b.armor_id &&
         a.helmet_id == b.helmet_id && a.accessory_id == b.accessory_id;
}

// Fills the entries 0 to n, so n + 1 of them: Setup(99) leaves 100 in each list, replacing what
// was there. n must not be below -1, since the cast would turn it into a huge count.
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

// --- Rect ---------------------------------------------------------------

void ValueCodec<Rect>::ReadValue(Rect& value, LcfInputStream& stream, uint32_t length) {
  // Four 32-bit members make 16 bytes. The check comes before the first Read, so a wrong length
  // leaves value untouched.
  if (length != 16) throw ChunkLengthError("length == 16");
  stream.Read(value.l);
  stream.Read(value.t);
  stream.Read(value.r);
  stream.Read(value.b);
}

void ValueCodec<Rect>::WriteValue(const Rect& value, LcfOutputStream& stream) {
  stream.Write(value.l);
  stream.Write(value.t);
  stream.Write(value.r);
  stream.Write(value.b);
}

void ValueCodec<Rect>::WriteValueXml(const char* name, const Rect& value, XmlOutput& out) {
  out.BeginElement(name);
  out.BeginElement("Rect");
  out.WriteElement("l", value.l);
  out.WriteElement("t", value.t);
  out.WriteElement("r", value.r);
  out.WriteElement("b", value.b);
  out.EndElement("Rect");
  out.EndElement(name);
}

namespace {
// Rect members are read as unsigned 32-bit numbers and keep the bits, so
// -1 and 4294967295 both give -1.
XmlTarget RectSide(int32_t& side) {
  return {&side, [](const std::string& text, void* member) {
            // bits starts from the present value, so if Read fails without storing a number, the
            // member is written back as it was.
            uint32_t bits = static_cast<uint32_t>(*static_cast<int32_t*>(member));
            bool read = XmlInput::Read(text, bits);
            *static_cast<int32_t*>(member) = static_cast<int32_t>(bits);
            return read;
          }};
}

XmlTarget RectMember(Rect& rect, const char* name) {
  if (!std::strcmp(name, "l")) return RectSide(rect.l);
  if (!std::strcmp(name, "t")) return RectSide(rect.t);
  if (!std::strcmp(name, "r")) return RectSide(rect.r);
  if (!std::strcmp(name, "b")) return RectSide(rect.b);
  // An unknown name gets an empty target, with no member to write to.
  return {};
}
}  // namespace

void ValueCodec<Rect>::BeginValueXml(Rect& value, XmlInput& in) {
  // The inner handler is made when the outer one calls the lambda, not here. The lambda holds
  // value by reference, so value has to stay in place until the element has been read.
  in.InstallHandler(new SingleElementXmlHandler(
      "Rect", [&value] { return new MemberFieldsXmlHandler<Rect>(value, &RectMember); }));
}

// --- Parameters ---------------------------------------------------------

namespace {
// In the order of the chunk body: all of maxhp, then all of maxsp and so on. kParameterNames runs
// parallel to this table, so the two must be changed together, along with the 6 in the loops and
// in the length arithmetic.
std::vector<int16_t> Parameters::*const kParameterLists[] = {
    &Parameters::maxhp,   &Parameters::maxsp,  &Parameters::attack,
    &Parameters::defense, &Parameters::spirit, &Parameters::agility};
const char* const kParameterNames[] = {"maxhp", "maxsp", "attack", "defense", "spirit", "agility"};

XmlTarget ParametersMember(Parameters& parameters, const char* name) {
  for (int i = 0; i < 6; ++i)
    if (!std::strcmp(name, kParameterNames[i])) return TargetOf(parameters.*kParameterLists[i]);
  return {};
}
}  // namespace

void ValueCodec<Parameters>::ReadValue(Parameters& value, LcfInputStream& stream, uint32_t length) {
  // Each list gets an equal sixth of the body, counted in bytes: a length of 24 gives 4 bytes, or
  // two 16-bit entries, per list.
  for (auto list : kParameterLists) stream.Read(value.*list, length / 6);
  // A length that is no multiple of 12 leaves bytes that belong to no list;
  // step over them so that the next chunk is read where it starts (the
  // chunk keeps them with its stored bytes).
  uint32_t used = 6 * 2 * (length / 6 / 2);
  // With length 20 a list has 20 / 6 = 3 bytes, room for one whole entry, so used is 6 * 2 * 1 =
  // 12 and 8 bytes are stepped over.
  if (used < length) {
    stream.Seek(length - used);
    stream.MarkNoncanonical();
  }
}

// The chunk length follows maxhp, so every list is written with exactly as
// many entries as maxhp: a shorter list is padded with zeros, a longer one
// cut. The bytes written always match the size given.
void ValueCodec<Parameters>::WriteValue(const Parameters& value, LcfOutputStream& stream) {
  size_t count = value.maxhp.size();
  for (auto list : kParameterLists) {
    const std::vector<int16_t>& entries = value.*list;
    // With three maxhp entries and an attack list of just 5, attack is written as 5, 0, 0.
    for (size_t i = 0; i < count; ++i) stream.Write(i < entries.size() ? entries[i] : int16_t{0});
  }
}

void ValueCodec<Parameters>::WriteValueXml(const char* name, const Parameters& value, XmlOutput& out) {
  out.BeginElement(name);
  out.BeginElement("Parameters");
  // Unlike in WriteValue, the lists are handed over as they are, neither padded nor cut to the
  // length of maxhp.
  for (int i = 0; i < 6; ++i) out.WriteElement(kParameterNames[i], value.*kParameterLists[i]);
  out.EndElement("Parameters");
  out.EndElement(name);
}

void ValueCodec<Parameters>::BeginValueXml(Parameters& value, XmlInput& in) {
  in.InstallHandler(new SingleElementXmlHandler(
      "Parameters", [&value] { return new MemberFieldsXmlHandler<Parameters>(value, &ParametersMember); }));
}

// --- Equipment ----------------------------------------------------------

namespace {
// The stored order of the five ids. Reading and writing both loop over this table, so reordering
// it changes the file layout, and kEquipmentNames has to follow the same order.
int16_t Equipment::*const kEquipmentIds[] = {&Equipment::weapon_id, &Equipment::shield_id, &Equipment::armor_id,
                                             &Equipment::helmet_id, &Equipment::accessory_id};
const char* const kEquipmentNames[] = {"weapon_id", "shield_id", "armor_id", "helmet_id", "accessory_id"};

XmlTarget EquipmentMember(Equipment& equipment, const char* name) {
  for (int i = 0; i < 5; ++i)
    if (!std::strcmp(name, kEquipmentNames[i])) return TargetOf(equipment.*kEquipmentIds[i]);
  return {};
}
}  // namespace

void ValueCodec<Equipment>::ReadValue(Equipment& value, LcfInputStream& stream, uint32_t length) {
  // Five ids of 2 bytes each; another length is refused before an id is read.
  if (length != 10) throw ChunkLengthError("length == 10");
  for (auto id : kEquipmentIds) stream.Read(value.*id);
}

void ValueCodec<Equipment>::WriteValue(const Equipment& value, LcfOutputStream& stream) {
  for (auto id : kEquipmentIds) stream.Write(value.*id);
}

void ValueCodec<Equipment>::WriteValueXml(const char* name, const Equipment& value, XmlOutput& out) {
  out.BeginElement(name);
  out.BeginElement("Equipment");
  for (int i = 0; i < 5; ++i) out.WriteElement(kEquipmentNames[i], value.*kEquipmentIds[i]);
  out.EndElement("Equipment");
  out.EndElement(name);
}

void ValueCodec<Equipment>::BeginValueXml(Equipment& value, XmlInput& in) {
  in.InstallHandler(new SingleElementXmlHandler(
      "Equipment", [&value] { return new MemberFieldsXmlHandler<Equipment>(value, &EquipmentMember); }));
}

}  // namespace tamarak
