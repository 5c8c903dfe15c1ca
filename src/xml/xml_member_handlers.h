// The content of a field element that holds exactly one element of a known
// name (a flag set, a Rect, Parameters, Equipment).
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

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
    if (std::strcmp(name, expected_) != 0) {
      // Reported above; a foreign element is no second one.
    } else if (first_line_ > 0) {
      // A second would be read into the same value, the last one winning.
      reader.Error("A second %s element where one belongs (the first is on line %d); keep one", name, first_line_);
    } else {
      first_line_ = std::max(reader.CurrentLine(), 1);
    }
    reader.InstallHandler(make_inner_());
  }

 private:
  const char* expected_;
  std::function<XmlHandler*()> make_inner_;
  int first_line_ = 0;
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

// One member of a hand-written record as its document sees it: the name
// of its child element, how the element's text is read into it, how it is
// written as that element, and (null: always) when it is written at all.
// Each kind lists its members once, in a table that both reading and
// writing go through, so its element names are stated once.
template <class Record>
struct XmlMember {
  const char* name;
  XmlTarget (*target)(Record& record);
  void (*write)(const Record& record, const char* name, XmlOutput& out);
  bool (*written)(const Record& record) = nullptr;
};

template <class Record, class T, T Record::*M>
XmlTarget MemberTarget(Record& record) {
  return TargetOf(record.*M);
}

template <class Record, class T, T Record::*M>
void WriteMember(const Record& record, const char* name, XmlOutput& out) {
  out.WriteElement(name, record.*M);
}

// The table entry of member NAME of RECORD; the element is named after it.
#define TAMARAK_XML_MEMBER(RECORD, NAME)                                                     \
  ::tamarak::XmlMember<RECORD> {                                                            \
    #NAME, &::tamarak::MemberTarget<RECORD, decltype(RECORD::NAME), &RECORD::NAME>,       \
        &::tamarak::WriteMember<RECORD, decltype(RECORD::NAME), &RECORD::NAME>            \
  }

// The target of the member whose element is `name`; empty for none.
template <class Record, size_t N>
XmlTarget FindXmlMember(const XmlMember<Record> (&table)[N], Record& record, const char* name) {
  for (const XmlMember<Record>& member : table)
    if (std::strcmp(member.name, name) == 0) return member.target(record);
  return {};
}

// The record's element `element` holding one child element per member.
template <class Record, size_t N>
void WriteXmlMembers(const XmlMember<Record> (&table)[N], const Record& record, const char* element, XmlOutput& out) {
  out.BeginElement(element);
  for (const XmlMember<Record>& member : table)
    if (!member.written || member.written(record)) member.write(record, member.name, out);
  out.EndElement(element);
}

// Serves the children of a hand-written record's element: each child names
// a member, found by `lookup` (no member: an empty target), whose text is
// parsed when the child ends. Each member is given once; a kind with rules
// between its members checks them in Finished, when the element ends.
template <class Record>
class MemberFieldsXmlHandler : public XmlHandler {
 public:
  using Lookup = XmlTarget (*)(Record& record, const char* name);
  MemberFieldsXmlHandler(Record& record, Lookup lookup) : record_(record), lookup_(lookup) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    in_child_ = true;
    target_ = lookup_(record_, name);
    target_name_ = name;
    if (!target_.member) {
      reader.Error("Unrecognized field '%s'", name);
      return;
    }
    if (int first = LineOf(target_.member)) {
      // The last of two would silently win over the first.
      reader.Error("Field '%s' is given twice (first on line %d); keep one", name, first);
    } else {
      lines_.push_back({target_.member, std::max(reader.CurrentLine(), 1)});
    }
  }
  void CharacterData(XmlInput& reader, const std::string& text) override {
    if (!in_child_) return Finished(reader, record_);
    if (target_.member && !target_.parse(text, target_.member)) reader.WarnUnreadable(text, target_name_.c_str());
  }
  void EndElement(XmlInput&, const char*) override {
    target_ = XmlTarget{};
    in_child_ = false;
  }

 protected:
  // The record's element has ended: every member is known.
  virtual void Finished(XmlInput&, const Record&) {}
  // The line of the element of `member`; 0 when the document leaves it out.
  int LineOf(const void* member) const {
    for (const auto& seen : lines_)
      if (seen.first == member) return seen.second;
    return 0;
  }

 private:
  Record& record_;
  Lookup lookup_;
  XmlTarget target_;
  std::string target_name_;
  bool in_child_ = false;
  // The members met so far, with the lines of their elements; a record has
  // a handful.
  std::vector<std::pair<const void*, int>> lines_;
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
