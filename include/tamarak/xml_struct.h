// The XML form of any record type: a record is an element named after its
// type, each field an element named after the field.
#pragma once

#include <cstdlib>
#include <cstring>

#include "tamarak/reader_struct.h"

namespace tamarak {

// Serves a record's type element: its children are the record's fields.
template <class S>
class RecordFieldsXmlHandler : public XmlHandler {
 public:
  explicit RecordFieldsXmlHandler(S& record) : record_(record) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    const auto& by_name = StructInfo<S>::FieldsByName();
    auto found = by_name.find(name);
    if (found == by_name.end()) {
      reader.Error("Unrecognized field '%s'", name);
      field_ = nullptr;
      return;
    }
    field_ = found->second;
    field_->BeginValueXml(record_, reader);
  }
  void CharacterData(XmlInput& reader, const std::string& text) override {
    if (field_ && !field_->ParseValueXml(record_, text)) reader.WarnUnreadable(text, field_->name);
  }
  void EndElement(XmlInput&, const char*) override { field_ = nullptr; }

 private:
  S& record_;
  const FieldInfo<S>* field_ = nullptr;
};

// Serves a field element that holds one record of type S. `found`, when
// given, learns whether the record's element occurred at all.
template <class S>
class RecordXmlHandler : public XmlHandler {
 public:
  explicit RecordXmlHandler(S& record, bool* found = nullptr) : record_(record), found_(found) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    if (found_) *found_ = true;
    if (std::strcmp(name, StructInfo<S>::name) != 0)
      reader.Error("Expecting %s but got %s", StructInfo<S>::name, name);
    StructInfo<S>::FieldsByName();
    reader.InstallHandler(new RecordFieldsXmlHandler<S>(record_));
  }

 private:
  S& record_;
  bool* found_;
};

// Serves a field element that holds a list of records of type S.
template <class S>
class RecordListXmlHandler : public XmlHandler {
 public:
  explicit RecordListXmlHandler(std::vector<S>& list) : list_(list) {}

  void StartElement(XmlInput& reader, const char* name, const char** attributes) override {
    if (std::strcmp(name, StructInfo<S>::name) != 0)
      reader.Error("Expecting %s but got %s", StructInfo<S>::name, name);
    if (!reader.TakeListElement(list_.size(), sizeof(S), StructInfo<S>::name)) return;
    list_.emplace_back();
    S& record = list_.back();
    if constexpr (StructInfo<S>::has_id) {
      for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
        if (std::strcmp(attribute[0], "id") == 0 && !XmlInput::Read(attribute[1], record.id))
          reader.WarnUnreadable(attribute[1], "id");
    }
    StructInfo<S>::FieldsByName();
    reader.InstallHandler(new RecordFieldsXmlHandler<S>(record));
  }

 private:
  std::vector<S>& list_;
};

template <class S>
void StructInfo<S>::WriteRecordXml(const S& record, XmlOutput& out) {
  if constexpr (has_id) {
    out.BeginElement(name, record.id);
  } else {
    out.BeginElement(name);
  }
  for (auto field = fields; *field; ++field) (*field)->WriteValueXml(record, out);
  out.EndElement(name);
}

template <class S>
void StructInfo<S>::WriteRecordListXml(const std::vector<S>& list, XmlOutput& out) {
  for (const S& record : list) WriteRecordXml(record, out);
}

template <class S>
void StructInfo<S>::BeginRecordXml(S& record, XmlInput& in) {
  in.InstallHandler(new RecordXmlHandler<S>(record));
}

template <class S>
void StructInfo<S>::BeginRecordListXml(std::vector<S>& list, XmlInput& in) {
  in.InstallHandler(new RecordListXmlHandler<S>(list));
}

}  // namespace tamarak
