// The XML form of the hand-written kinds (flag sets, Rect, Parameters,
// Equipment, event and move commands), read through the record model's
// member table of each kind: a record is an element named after its type
// holding one element per member, named after the member.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tamarak/record_model.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace tamarak {

// The content of a field element that holds exactly one hand-written
// record's element (a flag set, a Rect, Parameters, Equipment).
class SingleElementXmlHandler : public XmlHandler {
 public:
  // The handler of the element's content is made anew each time such an
  // element starts, so an element that occurs twice, or not at all, is
  // read into the same record. `found`, when given, learns whether any
  // element occurred at all.
  SingleElementXmlHandler(const ValueType& type, void* record, bool* found = nullptr)
      : type_(type), record_(record), found_(found) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override;

 private:
  const ValueType& type_;
  void* record_;
  bool* found_;
  int64_t first_place_ = 0;
};

// What a hand-written kind's document does beyond "one element per member,
// each read as its type reads": the irregular parts, as data and small
// hooks, looked up by the kind's type (xml_kinds.cpp).
struct KindXmlForm {
  // Whether `member` is written for `record`; null: always.
  bool (*written)(const void* record, const MemberInfo& member) = nullptr;
  // Reads `text` into the member at `at`; null: as the member's type reads.
  // False when the text held no value of the member's kind.
  bool (*parse)(const MemberInfo& member, void* at, std::string_view text) = nullptr;
  // Checks the members together when the record's element ends; `line_of`
  // gives the line of a member's element (0: left out).
  void (*finished)(XmlInput& reader, const ValueType& type, const void* record,
                   const std::function<int(const void* member)>& line_of) = nullptr;
  // For a list of the kind: what one element takes, to bound a list the
  // document makes long.
  size_t element_bytes = 0;
  // Whether the problem of a member given twice names the record's type
  // (a root record's does).
  bool twice_names_type = false;
};

// The form of hand-written kind `type`; the plain one for a kind with none.
const KindXmlForm& KindFormOf(const ValueType& type);

// Serves the children of a hand-written record's element: each child names
// a member, whose text is parsed when the child ends. Each member is given
// once; the kind's `finished` hook runs when the element ends.
class MemberFieldsXmlHandler : public XmlHandler {
 public:
  MemberFieldsXmlHandler(const ValueType& type, void* record) : type_(type), form_(KindFormOf(type)), record_(record) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override;
  void CharacterData(XmlInput& reader, std::string_view text) override;
  void EndElement(XmlInput&, const char*) override {
    member_ = nullptr;
    in_child_ = false;
  }

 private:
  // The place (XmlInput::Place) of the element of the member at `at`; 0
  // when the document leaves it out.
  int64_t PlaceOf(const void* at) const;
  void NotePlace(const void* at, int64_t place);

  const ValueType& type_;
  const KindXmlForm& form_;
  void* record_;
  const MemberInfo* member_ = nullptr;
  bool in_child_ = false;
  // The members met so far, with the places of their elements; a record
  // has a handful, which are kept in the handler itself.
  static constexpr size_t kHeldPlaces = 8;
  std::pair<const void*, int64_t> places_[kHeldPlaces];
  size_t place_count_ = 0;
  std::vector<std::pair<const void*, int64_t>> more_places_;
};

// Serves a list of hand-written records (event or move commands): each
// child element is one record; a child of another name is reported and read
// as a record all the same.
class MemberListXmlHandler : public XmlHandler {
 public:
  MemberListXmlHandler(const ValueType& list_type, void* list) : type_(list_type), list_(list) {}
  void StartElement(XmlInput& reader, const char* name, const char**) override;

 private:
  const ValueType& type_;
  void* list_;
};

// The hand-written record at `record` as its type's element.
void WriteMembersXml(const ValueType& type, const void* record, XmlOutput& out);
// Installs the handler of an element that holds the hand-written record's
// element; `found`, when given, learns whether it occurred.
void BeginMembersXml(const ValueType& type, void* record, XmlInput& in, bool* found);

}  // namespace tamarak
