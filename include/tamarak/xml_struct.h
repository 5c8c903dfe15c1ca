// The XML form of any record type: a record is an element named after its
// type, each field an element named after the field.
#pragma once

#include <cstdlib>
#include <cstring>

#include "tamarak/reader_struct.h"
#include "tamarak/xml_layout.h"

namespace tamarak {

// Serves a record's type element: its children are the record's fields,
// and the layout additions (xml_layout.h) give it the layout it was stored
// with.
template <class S>
class RecordFieldsXmlHandler : public XmlHandler {
 public:
  // `attributes` are those of the record's own start tag.
  explicit RecordFieldsXmlHandler(S& record, const char** attributes = nullptr) : record_(record) {
    if (xml_layout::HasRecordAdditions(attributes)) Additions().ReadAttributes(attributes);
  }

  void StartElement(XmlInput& reader, const char* name, const char** attributes) override {
    in_child_ = true;
    const auto& by_name = StructInfo<S>::FieldsByName();
    auto found = by_name.find(name);
    if (found == by_name.end()) {
      field_ = nullptr;
      chunk_ = std::strcmp(name, xml_layout::kChunk) == 0;
      if (chunk_) {
        Additions().BeginChunk(attributes);
      } else {
        XmlInput::Error("Unrecognized field '%s'", name);
      }
      return;
    }
    field_ = found->second;
    if (const char* stored = xml_layout::FindAttribute(attributes, xml_layout::kStoredBytes))
      Additions().FieldBytes(RowOf(field_), stored);
    field_->BeginValueXml(record_, reader);
  }
  void CharacterData(XmlInput&, const std::string& text) override {
    if (!in_child_) {
      // The record's own element ends: every value is known.
      if (additions_) record_.layout.reset(additions_->Build(record_));
    } else if (chunk_) {
      Additions().ChunkBytes(text);
    } else if (field_) {
      field_->ParseValueXml(record_, text);
    }
  }
  void EndElement(XmlInput&, const char*) override {
    field_ = nullptr;
    chunk_ = false;
    in_child_ = false;
  }

 private:
  LayoutAdditions<S>& Additions() {
    if (!additions_) additions_ = std::make_unique<LayoutAdditions<S>>();
    return *additions_;
  }
  static int RowOf(const FieldInfo<S>* field) {
    int row = 0;
    while (StructInfo<S>::fields[row] != field) ++row;
    return row;
  }

  S& record_;
  const FieldInfo<S>* field_ = nullptr;
  bool in_child_ = false;
  bool chunk_ = false;
  std::unique_ptr<LayoutAdditions<S>> additions_;
};

// Serves a field element that holds one record of type S. `found`, when
// given, learns whether the record's element occurred at all.
template <class S>
class RecordXmlHandler : public XmlHandler {
 public:
  explicit RecordXmlHandler(S& record, bool* found = nullptr) : record_(record), found_(found) {}

  void StartElement(XmlInput& reader, const char* name, const char** attributes) override {
    if (found_) *found_ = true;
    if (std::strcmp(name, StructInfo<S>::name) != 0)
      XmlInput::Error("Expecting %s but got %s", StructInfo<S>::name, name);
    StructInfo<S>::FieldsByName();
    reader.InstallHandler(new RecordFieldsXmlHandler<S>(record_, attributes));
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
      XmlInput::Error("Expecting %s but got %s", StructInfo<S>::name, name);
    list_.emplace_back();
    S& record = list_.back();
    if constexpr (StructInfo<S>::has_id) {
      for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
        if (std::strcmp(attribute[0], "id") == 0) record.id = std::atoi(attribute[1]);
    }
    StructInfo<S>::FieldsByName();
    reader.InstallHandler(new RecordFieldsXmlHandler<S>(record, attributes));
  }

 private:
  std::vector<S>& list_;
};

// Serves the document element, which holds the root record; `found`, when
// given, learns whether it held a record element at all.
template <class S>
class DocumentXmlHandler : public XmlHandler {
 public:
  DocumentXmlHandler(S& record, const char* expected, bool* found = nullptr)
      : record_(record), expected_(expected), found_(found) {}

  void StartElement(XmlInput& reader, const char* name, const char**) override {
    if (std::strcmp(name, expected_) != 0) XmlInput::Error("Expecting %s but got %s", expected_, name);
    reader.InstallHandler(new RecordXmlHandler<S>(record_, found_));
  }

 private:
  S& record_;
  const char* expected_;
  bool* found_;
};

template <class S>
void StructInfo<S>::WriteRecordXml(const S& record, XmlOutput& out) {
  if (record.layout) {
    std::string attributes;
    if constexpr (has_id) attributes = XmlOutput::IdAttribute(record.id);
    attributes += LayoutAttributes(record);
    out.BeginElementWithAttributes(name, attributes);
    WriteFieldsWithLayout(record, out);
    out.EndElement(name);
    return;
  }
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
