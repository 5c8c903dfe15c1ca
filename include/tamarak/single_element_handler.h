// The content of a field element that holds exactly one element of a known
// name (a flag set, a Rect, Parameters, Equipment).
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "tamarak/xml_reader.h"

namespace tamarak {

class SingleElementXmlHandler : public XmlHandler {
 public:
  // `make_inner` creates the handler of the element's content. It is
  // created anew each time such an element starts, so an element that
  // occurs twice, or not at all, is neither freed twice nor leaked.
  SingleElementXmlHandler(const char* expected, std::function<XmlHandler*()> make_inner)
      : expected_(expected), make_inner_(std::move(make_inner)) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    if (std::strcmp(name, expected_) != 0) reader.Error("Expecting %s but got %s", expected_, name);
    reader.InstallHandler(make_inner_());
  }

 private:
  const char* expected_;
  std::function<XmlHandler*()> make_inner_;
};

// The member that the current child element of a hand-written record
// targets, and how its text is parsed into it.
struct XmlTarget {
  void* member = nullptr;
  // False when the text held no value of the member's kind.
  bool (*parse)(const std::string& text, void* member) = nullptr;
};

// A target parsed with XmlInput::Read for the member's own kind.
template <class T>
XmlTarget TargetOf(T& member) {
  return {&member, [](const std::string& text, void* m) { return XmlInput::Read(text, *static_cast<T*>(m)); }};
}

// Serves the children of a hand-written record's element: each child names
// a member, found by `lookup` (no member: an empty target), whose text is
// parsed when the child ends.
template <class Record>
class MemberFieldsXmlHandler : public XmlHandler {
 public:
  using Lookup = XmlTarget (*)(Record& record, const char* name);
  MemberFieldsXmlHandler(Record& record, Lookup lookup) : record_(record), lookup_(lookup) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    target_ = lookup_(record_, name);
    if (!target_.member) reader.Error("Unrecognized field '%s'", name);
    target_name_ = name;
  }
  void CharacterData(XmlInput& reader, const std::string& text) override {
    if (target_.member && !target_.parse(text, target_.member)) reader.WarnUnreadable(text, target_name_.c_str());
  }
  void EndElement(XmlInput&, const char*) override { target_ = XmlTarget{}; }

 private:
  Record& record_;
  Lookup lookup_;
  XmlTarget target_;
  std::string target_name_;
};

// Serves a list of hand-written records (event or move commands): each
// child element is one record; a child of another name is reported and read
// as a record all the same.
template <class Record>
class MemberListXmlHandler : public XmlHandler {
 public:
  MemberListXmlHandler(std::vector<Record>& list, const char* element,
                       typename MemberFieldsXmlHandler<Record>::Lookup lookup)
      : list_(list), element_(element), lookup_(lookup) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    if (std::strcmp(name, element_) != 0) reader.Error("Expecting %s but got %s", element_, name);
    if (!reader.TakeListElement(list_.size(), sizeof(Record), element_)) return;
    list_.emplace_back();
    reader.InstallHandler(new MemberFieldsXmlHandler<Record>(list_.back(), lookup_));
  }

 private:
  std::vector<Record>& list_;
  const char* element_;
  typename MemberFieldsXmlHandler<Record>::Lookup lookup_;
};

}  // namespace tamarak
