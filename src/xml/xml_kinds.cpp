// The document forms of the hand-written kinds: the generic handlers over
// a kind's member table, and the few irregular parts of single kinds.
#include <algorithm>
#include <cstring>

#include "kinds/move_commands.h"
#include "model/record_model_types.h"
#include "records/record_agreements.h"
#include "tamarak/rpg_map_tree.h"
#include "xml/xml_member_handlers.h"
#include "xml/xml_values.h"
#include "xml/xml_write_plans.h"

namespace tamarak {

namespace {

// The members a move command may leave out, found by name once: the
// writer asks for every member of every command.
struct MoveParameters {
  const MemberInfo* string;
  const MemberInfo* a;
  const MemberInfo* b;
  const MemberInfo* c;
};

const MoveParameters& MoveParameterMembers() {
  static const MoveParameters members = [] {
    const ValueType& type = *ModelType<std::vector<MoveCommand>>::Get().element;
    return MoveParameters{type.Member("parameter_string"), type.Member("parameter_a"), type.Member("parameter_b"),
                          type.Member("parameter_c")};
  }();
  return members;
}

// A move command shows only the parameters its code carries.
bool MoveMemberWritten(const void* record, const MemberInfo& member) {
  const int32_t code = static_cast<const MoveCommand*>(record)->command_id;
  const MoveParameters& parameters = MoveParameterMembers();
  if (&member == parameters.string) return move_codes::CarriesString(code);
  if (&member == parameters.a) return move_codes::CarriesA(code);
  if (&member == parameters.b || &member == parameters.c) return move_codes::CarriesBC(code);
  return true;
}

// Rect members are read as unsigned 32-bit numbers and keep the bits, so
// -1 and 4294967295 both give -1.
bool ParseRectSide(const MemberInfo&, void* at, std::string_view text) {
  uint32_t bits = static_cast<uint32_t>(*static_cast<int32_t*>(at));
  bool read = XmlInput::Read(text, bits);
  *static_cast<int32_t*>(at) = static_cast<int32_t>(bits);
  return read;
}

// An event command's parameters, and the map tree's order, take the
// signed form only.
bool ParseSignedArrays(const MemberInfo& member, void* at, std::string_view text) {
  if (member.type == &ModelType<std::vector<int32_t>>::Get())
    return XmlInput::Read(text, *static_cast<std::vector<int32_t>*>(at));
  return ParseValueXml(*member.type, at, text);
}

// The six lists hold one entry per level each, and the binary form has
// room for one length only: a list shorter or longer than maxhp would be
// padded with zeros or cut when written, so a document must keep them
// equally long.
void CheckParameterLevels(XmlInput& reader, const ValueType& type, const void* record,
                          const std::function<int(const void*)>& line_of) {
  const MemberInfo& first = *type.begin();
  const size_t levels = MemberValue<std::vector<int16_t>>(first, record).size();
  for (const MemberInfo& list : type) {
    const std::vector<int16_t>& entries = MemberValue<std::vector<int16_t>>(list, record);
    if (entries.size() == levels) continue;
    // Lines are counted only for a problem.
    const int first_line = line_of(first.In(record));
    const int line = line_of(&entries);
    const int64_t held = static_cast<int64_t>(entries.size());
    const int64_t needed = static_cast<int64_t>(levels);
    reader.ErrorAt(line > 0 ? line : first_line > 0 ? first_line : reader.CurrentLine(),
                   "%s%s holds %s, but %s%s holds %lld; the lists go side by side, so %s in %s would agree",
                   list.name, agreements::Where(line).c_str(), agreements::Entries(held).c_str(), first.name,
                   agreements::Where(first_line).c_str(), static_cast<long long>(needed),
                   agreements::Entries(needed).c_str(), list.name);
  }
}

KindXmlForm EventForm() {
  KindXmlForm form;
  form.parse = &ParseSignedArrays;
  form.element_bytes = sizeof(EventCommand);
  return form;
}

KindXmlForm MoveForm() {
  KindXmlForm form;
  form.written = &MoveMemberWritten;
  form.element_bytes = sizeof(MoveCommand);
  return form;
}

KindXmlForm RectForm() {
  KindXmlForm form;
  form.parse = &ParseRectSide;
  return form;
}

KindXmlForm ParametersForm() {
  KindXmlForm form;
  form.finished = &CheckParameterLevels;
  return form;
}

KindXmlForm TreeMapForm() {
  KindXmlForm form;
  form.parse = &ParseSignedArrays;
  form.twice_names_type = true;
  return form;
}

}  // namespace

const KindXmlForm& KindFormOf(const ValueType& type) {
  // Built once, on first use, even when several threads start at once.
  static const std::pair<const ValueType*, KindXmlForm> forms[] = {
      {ModelType<std::vector<EventCommand>>::Get().element, EventForm()},
      {ModelType<std::vector<MoveCommand>>::Get().element, MoveForm()},
      {&ModelType<Rect>::Get(), RectForm()},
      {&ModelType<Parameters>::Get(), ParametersForm()},
      {&RootType<TreeMap>(), TreeMapForm()},
  };
  static const KindXmlForm plain;
  for (const auto& form : forms)
    if (form.first == &type) return form.second;
  return plain;
}

void WriteMembersXml(const ValueType& type, const void* record, XmlOutput& out) {
  WritePlannedKind(KindWritePlanOf(type), record, out);
}

void BeginMembersXml(const ValueType& type, void* record, XmlInput& in, bool* found) {
  in.Install<SingleElementXmlHandler>(type, record, found);
}

void SingleElementXmlHandler::StartElement(XmlInput& reader, const char* name, const char**) {
  const char* expected = type_.name;
  if (found_) *found_ = true;
  if (std::strcmp(name, expected) != 0) reader.Error("Expecting %s but got %s", expected, name);
  if (std::strcmp(name, expected) != 0) {
    // Reported above; a foreign element is no second one.
  } else if (first_place_ != 0) {
    // A second would be read into the same value, the last one winning.
    reader.Error("A second %s element where one belongs (the first is on line %d); keep one", name,
                 reader.LineAt(first_place_));
  } else {
    first_place_ = reader.Place();
  }
  reader.Install<MemberFieldsXmlHandler>(type_, record_);
}

void MemberFieldsXmlHandler::StartElement(XmlInput& reader, const char* name, const char**) {
  in_child_ = true;
  member_ = type_.Member(name);
  if (!member_) {
    reader.Error("Unrecognized field '%s'", name);
    return;
  }
  const void* at = member_->In(static_cast<const void*>(record_));
  if (const int64_t first_place = PlaceOf(at)) {
    const int first = reader.LineAt(first_place);
    // The last of two would silently win over the first.
    if (form_.twice_names_type) {
      reader.Error("Field '%s' is given twice in %s (first on line %d); keep one", name, type_.name, first);
    } else {
      reader.Error("Field '%s' is given twice (first on line %d); keep one", name, first);
    }
  } else {
    NotePlace(at, reader.Place());
  }
  BeginValueXml(*member_->type, nullptr, member_->In(record_), reader);
}

void MemberFieldsXmlHandler::CharacterData(XmlInput& reader, std::string_view text) {
  if (!in_child_) {
    // The record's element has ended: every member is known.
    if (form_.finished)
      form_.finished(reader, type_, record_, [this, &reader](const void* at) {
        const int64_t place = PlaceOf(at);
        return place == 0 ? 0 : reader.LineAt(place);
      });
    return;
  }
  if (!member_) return;
  void* at = member_->In(record_);
  const bool read = form_.parse ? form_.parse(*member_, at, text) : ParseValueXml(*member_->type, at, text);
  if (!read) reader.WarnUnreadable(text, member_->name);
}

int64_t MemberFieldsXmlHandler::PlaceOf(const void* at) const {
  for (size_t i = 0; i < std::min(place_count_, kHeldPlaces); ++i)
    if (places_[i].first == at) return places_[i].second;
  for (const auto& seen : more_places_)
    if (seen.first == at) return seen.second;
  return 0;
}

void MemberFieldsXmlHandler::NotePlace(const void* at, int64_t place) {
  if (place_count_ < kHeldPlaces) {
    places_[place_count_] = {at, place};
  } else {
    more_places_.push_back({at, place});
  }
  ++place_count_;
}

void MemberListXmlHandler::StartElement(XmlInput& reader, const char* name, const char**) {
  const ValueType& element = *type_.element;
  if (std::strcmp(name, element.name) != 0) reader.Error("Expecting %s but got %s", element.name, name);
  const size_t count = type_.size(list_);
  if (!reader.TakeListElement(count, KindFormOf(element).element_bytes, element.name)) return;
  type_.resize(list_, count + 1);
  reader.Install<MemberFieldsXmlHandler>(element, const_cast<void*>(type_.at(list_, count)));
}

}  // namespace tamarak
