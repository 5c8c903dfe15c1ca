// The XML form of any record type: a record is an element named after its
// type, each field an element named after the field.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "records/record_codec.h"
#include "xml/xml_layout.h"

namespace tamarak {

// Serves a record's type element: its children are the record's fields,
// and the layout additions (xml_layout.h) give it the layout it was stored
// with. Each field is given once; when the element ends, the rules between
// its fields (record_agreements.h) are checked.
template <class S>
class RecordFieldsXmlHandler : public XmlHandler {
 public:
  explicit RecordFieldsXmlHandler(S& record) : record_(record) {}
  // `attributes` are those of the record's own start tag.
  RecordFieldsXmlHandler(S& record, XmlInput& reader, const char** attributes) : record_(record) {
    if (xml_layout::HasRecordAdditions(attributes)) Additions().ReadAttributes(reader, attributes);
    if (const char* unequal = xml_layout::FindAttribute(attributes, xml_layout::kUnequal)) {
      unequal_kept_ = std::strcmp(unequal, xml_layout::kUnequalKept) == 0;
      if (!unequal_kept_)
        reader.Error("Unreadable %s '%s' in %s: expected \"%s\", or no %s at all", xml_layout::kUnequal, unequal,
                     StructInfo<S>::name, xml_layout::kUnequalKept, xml_layout::kUnequal);
    }
  }

  void StartElement(XmlInput& reader, const char* name, const char** attributes) override {
    in_child_ = true;
    const auto& by_name = StructInfo<S>::FieldsByName();
    auto found = by_name.find(name);
    if (found == by_name.end()) {
      field_ = nullptr;
      chunk_ = std::strcmp(name, xml_layout::kChunk) == 0;
      if (chunk_) {
        Additions().BeginChunk(reader, attributes);
      } else {
        reader.Error("Unrecognized field '%s'", name);
      }
      return;
    }
    field_ = found->second;
    const int row = RowOf(field_);
    if (!NoteLine(reader, row)) {
      // The last of two would silently win over the first.
      reader.Error("Field '%s' is given twice in %s (first on line %d); keep one", name, StructInfo<S>::name,
                   lines_[static_cast<size_t>(row)]);
    }
    if (const char* stored = xml_layout::FindAttribute(attributes, xml_layout::kStoredBytes))
      Additions().FieldBytes(reader, row, stored);
    field_->BeginValueXml(record_, reader);
  }
  void CharacterData(XmlInput& reader, const std::string& text) override {
    if (!in_child_) {
      // The record's own element ends: every value is known.
      if (!unequal_kept_)
        CheckAgreements(reader, record_, StructInfo<S>::Defaults(), StructInfo<S>::agreements,
                        [this](const char* field) { return LineOf(field); });
      if (additions_) record_.layout.reset(additions_->Build(reader, record_));
    } else if (chunk_) {
      Additions().ChunkBytes(reader, text);
    } else if (field_ && !field_->ParseValueXml(record_, text)) {
      reader.WarnUnreadable(text, field_->name);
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
  static int RowOf(const FieldInfo<S>* field) { return StructInfo<S>::Index().Row(field->id); }
  // Notes the line of field `row`'s element; false when it was given before.
  bool NoteLine(XmlInput& reader, int row) {
    if (lines_.empty()) lines_.assign(StructInfo<S>::Index().counted.size(), 0);
    int& line = lines_[static_cast<size_t>(row)];
    if (line > 0) return false;
    line = std::max(reader.CurrentLine(), 1);
    return true;
  }
  // The line of the field's element; 0 when the document leaves it out.
  int LineOf(const char* field) const {
    if (lines_.empty()) return 0;
    const auto& by_name = StructInfo<S>::FieldsByName();
    auto found = by_name.find(field);
    return found == by_name.end() ? 0 : lines_[static_cast<size_t>(RowOf(found->second))];
  }

  S& record_;
  const FieldInfo<S>* field_ = nullptr;
  bool in_child_ = false;
  // The record's element says its file broke a rule between its fields.
  bool unequal_kept_ = false;
  bool chunk_ = false;
  std::unique_ptr<LayoutAdditions<S>> additions_;
  std::vector<int> lines_;  // by row; 0 for a field not met yet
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
      reader.Error("Expecting %s but got %s", StructInfo<S>::name, name);
    if (std::strcmp(name, StructInfo<S>::name) != 0) {
      // Reported above; a foreign element is no second one.
    } else if (first_line_ > 0) {
      // A second would be read into the same record, the last value of
      // each field winning.
      reader.Error("A second %s element where one belongs (the first is on line %d); keep one", name, first_line_);
    } else {
      first_line_ = std::max(reader.CurrentLine(), 1);
    }
    StructInfo<S>::FieldsByName();
    reader.InstallHandler(new RecordFieldsXmlHandler<S>(record_, reader, attributes));
  }

 private:
  S& record_;
  bool* found_;
  int first_line_ = 0;
};

// Serves a field element that holds a list of records of type S.
template <class S>
class RecordListXmlHandler : public XmlHandler {
 public:
  explicit RecordListXmlHandler(std::vector<S>& list) : list_(list) {}

  void StartElement(XmlInput& reader, const char* name, const char** attributes) override {
    if (std::strcmp(name, StructInfo<S>::name) != 0)
      reader.Error("Expecting %s but got %s", StructInfo<S>::name, name);
    if (!reader.TakeListElement(list_.size(), ElementBytes<S>(), StructInfo<S>::name)) return;
    list_.emplace_back();
    S& record = list_.back();
    if constexpr (StructInfo<S>::has_id) {
      for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
        if (std::strcmp(attribute[0], "id") == 0 && !XmlInput::Read(attribute[1], record.id))
          reader.WarnUnreadable(attribute[1], "id");
    }
    StructInfo<S>::FieldsByName();
    reader.InstallHandler(new RecordFieldsXmlHandler<S>(record, reader, attributes));
  }

 private:
  std::vector<S>& list_;
};

template <class S>
void StructInfo<S>::WriteRecordXml(const S& record, XmlOutput& out) {
  // A file may break a rule between fields that a document is held to: its
  // document says so, so that it packs to the same file again.
  const bool unequal = agreements->kind != Agreement<S>::kEnd && !FirstDisagreement(record, Defaults(), agreements).empty();
  if (record.layout || unequal) {
    if (record.layout) CheckLayout(*record.layout);
    std::string attributes;
    if constexpr (has_id) attributes = XmlOutput::IdAttribute(record.id);
    if (record.layout) attributes += LayoutAttributes(record);
    if (unequal) XmlOutput::AppendAttribute(attributes, xml_layout::kUnequal, xml_layout::kUnequalKept);
    out.BeginElementWithAttributes(name, attributes);
    if (record.layout) {
      WriteFieldsWithLayout(record, out);
    } else {
      for (auto field = fields; *field; ++field) (*field)->WriteValueXml(record, out);
    }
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
