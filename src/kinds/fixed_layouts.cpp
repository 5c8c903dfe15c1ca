// Rect, Parameters and Equipment: fixed-layout chunk bodies.
#include "kinds/fixed_layouts.h"

#include <cstring>
#include <string>

#include "records/record_agreements.h"
#include "xml/xml_member_handlers.h"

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
// of its member table; the table also names each member's element, so the
// binary form, writing and reading all follow it.
namespace {

template <class Record, class T>
struct TableMember {
  const char* name;
  T Record::*member;
};

// The table entry of member NAME of RECORD; the element is named after it.
#define TAMARAK_TABLE_MEMBER(RECORD, NAME) \
  { #NAME, &RECORD::NAME }

// The member whose element is `name`, or null.
template <class Record, class T, size_t N>
T* FindMember(const TableMember<Record, T> (&table)[N], Record& record, const char* name) {
  for (const TableMember<Record, T>& entry : table)
    if (std::strcmp(entry.name, name) == 0) return &(record.*entry.member);
  return nullptr;
}

// `field` holding the record's element, which holds one element per member.
template <class Record, class T, size_t N>
void WriteMembers(const TableMember<Record, T> (&table)[N], const char* field, const char* element,
                  const Record& record, XmlOutput& out) {
  out.BeginElement(field);
  out.BeginElement(element);
  for (const TableMember<Record, T>& entry : table) out.WriteElement(entry.name, record.*entry.member);
  out.EndElement(element);
  out.EndElement(field);
}

const char kRectElement[] = "Rect";
const TableMember<Rect, int32_t> kRectSides[] = {
    TAMARAK_TABLE_MEMBER(Rect, l), TAMARAK_TABLE_MEMBER(Rect, t), TAMARAK_TABLE_MEMBER(Rect, r),
    TAMARAK_TABLE_MEMBER(Rect, b)};

const char kParametersElement[] = "Parameters";
const TableMember<Parameters, std::vector<int16_t>> kParameterLists[] = {
    TAMARAK_TABLE_MEMBER(Parameters, maxhp),   TAMARAK_TABLE_MEMBER(Parameters, maxsp),
    TAMARAK_TABLE_MEMBER(Parameters, attack),  TAMARAK_TABLE_MEMBER(Parameters, defense),
    TAMARAK_TABLE_MEMBER(Parameters, spirit),  TAMARAK_TABLE_MEMBER(Parameters, agility)};

const char kEquipmentElement[] = "Equipment";
const TableMember<Equipment, int16_t> kEquipmentIds[] = {
    TAMARAK_TABLE_MEMBER(Equipment, weapon_id), TAMARAK_TABLE_MEMBER(Equipment, shield_id),
    TAMARAK_TABLE_MEMBER(Equipment, armor_id),  TAMARAK_TABLE_MEMBER(Equipment, helmet_id),
    TAMARAK_TABLE_MEMBER(Equipment, accessory_id)};

#undef TAMARAK_TABLE_MEMBER

}  // namespace

// --- Rect ---------------------------------------------------------------

void ValueCodec<Rect>::ReadValue(Rect& value, LcfInputStream& stream, uint32_t length) {
  if (length != 16) throw ChunkLengthError("length == 16");
  for (const auto& side : kRectSides) stream.Read(value.*side.member);
}

void ValueCodec<Rect>::WriteValue(const Rect& value, LcfOutputStream& stream) {
  for (const auto& side : kRectSides) stream.Write(value.*side.member);
}

void ValueCodec<Rect>::WriteValueXml(const char* name, const Rect& value, XmlOutput& out) {
  WriteMembers(kRectSides, name, kRectElement, value, out);
}

namespace {
// Rect members are read as unsigned 32-bit numbers and keep the bits, so
// -1 and 4294967295 both give -1.
XmlTarget RectSide(int32_t& side) {
  return {&side, [](const std::string& text, void* member) {
            uint32_t bits = static_cast<uint32_t>(*static_cast<int32_t*>(member));
            bool read = XmlInput::Read(text, bits);
            *static_cast<int32_t*>(member) = static_cast<int32_t>(bits);
            return read;
          }};
}

XmlTarget RectMember(Rect& rect, const char* name) {
  int32_t* side = FindMember(kRectSides, rect, name);
  return side ? RectSide(*side) : XmlTarget{};
}
}  // namespace

void ValueCodec<Rect>::BeginValueXml(Rect& value, XmlInput& in) {
  in.InstallHandler(new SingleElementXmlHandler(
      kRectElement, [&value] { return new MemberFieldsXmlHandler<Rect>(value, &RectMember); }));
}

// --- Parameters ---------------------------------------------------------

namespace {
XmlTarget ParametersMember(Parameters& parameters, const char* name) {
  std::vector<int16_t>* list = FindMember(kParameterLists, parameters, name);
  return list ? TargetOf(*list) : XmlTarget{};
}

// The six lists hold one entry per level each, and the binary form has
// room for one length only: a list shorter or longer than maxhp would be
// padded with zeros or cut when written, so a document must keep them
// equally long.
class ParametersXmlHandler : public MemberFieldsXmlHandler<Parameters> {
 public:
  explicit ParametersXmlHandler(Parameters& parameters)
      : MemberFieldsXmlHandler<Parameters>(parameters, &ParametersMember) {}

 private:
  void Finished(XmlInput& reader, const Parameters& parameters) override {
    const auto& first = kParameterLists[0];
    const size_t levels = (parameters.*first.member).size();
    const int first_line = LineOf(&(parameters.*first.member));
    for (const auto& list : kParameterLists) {
      const std::vector<int16_t>& entries = parameters.*list.member;
      if (entries.size() == levels) continue;
      const int line = LineOf(&entries);
      const int64_t held = static_cast<int64_t>(entries.size());
      const int64_t needed = static_cast<int64_t>(levels);
      reader.ErrorAt(line > 0 ? line : first_line > 0 ? first_line : reader.CurrentLine(),
                     "%s%s holds %s, but %s%s holds %lld; the lists go side by side, so %s in %s would agree",
                     list.name, agreements::Where(line).c_str(), agreements::Entries(held).c_str(), first.name,
                     agreements::Where(first_line).c_str(), static_cast<long long>(needed),
                     agreements::Entries(needed).c_str(), list.name);
    }
  }
};
}  // namespace

void ValueCodec<Parameters>::ReadValue(Parameters& value, LcfInputStream& stream, uint32_t length) {
  for (const auto& list : kParameterLists) stream.Read(value.*list.member, length / 6);
  // A length that is no multiple of 12 leaves bytes that belong to no list;
  // step over them so that the next chunk is read where it starts (the
  // chunk keeps them with its stored bytes).
  uint32_t used = 6 * 2 * (length / 6 / 2);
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
  for (const auto& list : kParameterLists) {
    const std::vector<int16_t>& entries = value.*list.member;
    for (size_t i = 0; i < count; ++i) stream.Write(i < entries.size() ? entries[i] : int16_t{0});
  }
}

void ValueCodec<Parameters>::WriteValueXml(const char* name, const Parameters& value, XmlOutput& out) {
  WriteMembers(kParameterLists, name, kParametersElement, value, out);
}

void ValueCodec<Parameters>::BeginValueXml(Parameters& value, XmlInput& in) {
  in.InstallHandler(new SingleElementXmlHandler(
      kParametersElement, [&value] { return new ParametersXmlHandler(value); }));
}

// --- Equipment ----------------------------------------------------------

namespace {
XmlTarget EquipmentMember(Equipment& equipment, const char* name) {
  int16_t* id = FindMember(kEquipmentIds, equipment, name);
  return id ? TargetOf(*id) : XmlTarget{};
}
}  // namespace

void ValueCodec<Equipment>::ReadValue(Equipment& value, LcfInputStream& stream, uint32_t length) {
  if (length != 10) throw ChunkLengthError("length == 10");
  for (const auto& id : kEquipmentIds) stream.Read(value.*id.member);
}

void ValueCodec<Equipment>::WriteValue(const Equipment& value, LcfOutputStream& stream) {
  for (const auto& id : kEquipmentIds) stream.Write(value.*id.member);
}

void ValueCodec<Equipment>::WriteValueXml(const char* name, const Equipment& value, XmlOutput& out) {
  WriteMembers(kEquipmentIds, name, kEquipmentElement, value, out);
}

void ValueCodec<Equipment>::BeginValueXml(Equipment& value, XmlInput& in) {
  in.InstallHandler(new SingleElementXmlHandler(
      kEquipmentElement, [&value] { return new MemberFieldsXmlHandler<Equipment>(value, &EquipmentMember); }));
}

}  // namespace tamarak
