// The XML form of any record type: a record is an element named after its
// type, each field an element named after the field. Written once over a
// record's address and its type's descriptor (xml_records.cpp); the
// templates here only name the descriptor.
#pragma once

#include <memory>
#include <vector>

#include "records/record_codec.h"
#include "xml/xml_layout.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace tamarak {

// Writes field `row` of the record at `record` as its element.
void WriteFieldXml(const FieldRow& row, const void* record, XmlOutput& out);
// Reads `text` into field `row` of the record at `record`; false when the
// text held no value of the field's kind (a size row takes any text).
bool ParseFieldXml(const FieldRow& row, void* record, std::string_view text);
// The record's type element with its fields.
void WriteRecordXml(const RecordDescriptor& type, const void* record, XmlOutput& out);

// How each row of a record type is read (xml_records.cpp), made once per
// type.
struct RecordReadPlan;
const RecordReadPlan& RecordReadPlanOf(const RecordDescriptor& type);

// Serves a record's type element: its children are the record's fields,
// and the layout additions (xml_layout.h) give it the layout it was stored
// with. Each field is given once; when the element ends, the rules between
// its fields (record_agreements.h) are checked.
class RecordFieldsXmlHandler : public XmlHandler {
 public:
  // `attributes` are those of the record's own start tag; `plan` is the
  // type's.
  RecordFieldsXmlHandler(const RecordReadPlan& plan, void* record, XmlInput& reader, const char** attributes);
  void StartElement(XmlInput& reader, const char* name, const char** attributes) override;
  void CharacterData(XmlInput& reader, std::string_view text) override;
  void EndElement(XmlInput&, const char*) override;

 private:
  LayoutAdditions& Additions();
  int RowOf(const FieldRow* field) const { return index_.Row(field->id); }
  void* MemberAt(int row) const { return static_cast<char*>(record_) + index_.offsets[static_cast<size_t>(row)]; }
  // Notes the place of field `row`'s element; false when it was given
  // before.
  bool NotePlace(XmlInput& reader, int row);
  // The line of the field's element; 0 when the document leaves it out.
  int LineOf(const XmlInput& reader, const char* field) const;
  // The rules between the record's fields (record_agreements.h), checked
  // when its element ends.
  void CheckRules(XmlInput& reader) const;

  const RecordDescriptor& type_;
  const RecordReadPlan& plan_;
  // The type's tables, taken once for the record rather than per field.
  const FieldNames& by_name_;
  const TableIndex& index_;
  void* record_;
  const FieldRow* field_ = nullptr;
  int row_ = 0;  // field_'s
  bool in_child_ = false;
  // The record's element says its file broke a rule between its fields.
  bool unequal_kept_ = false;
  bool chunk_ = false;
  std::unique_ptr<LayoutAdditions> additions_;
  // By row, the place of the field's element (XmlInput::Place), 0 for a
  // field not met yet; set to 0 for the record's rows when its first field
  // is met. Held in the handler, which the reader keeps in the room of its
  // depth, so a record costs no allocation for it.
  int64_t places_[TableIndex::kMaxRows];
  bool places_begun_ = false;
};

// Serves a field element that holds one record. `found`, when given,
// learns whether the record's element occurred at all.
class RecordElementXmlHandler : public XmlHandler {
 public:
  RecordElementXmlHandler(const RecordDescriptor& type, void* record, bool* found)
      : type_(type), plan_(RecordReadPlanOf(type)), record_(record), found_(found) {}
  void StartElement(XmlInput& reader, const char* name, const char** attributes) override;

 private:
  const RecordDescriptor& type_;
  const RecordReadPlan& plan_;
  void* record_;
  bool* found_;
  int64_t first_place_ = 0;
};

// Serves a field element that holds a list of records.
class RecordListElementXmlHandler : public XmlHandler {
 public:
  RecordListElementXmlHandler(const RecordDescriptor& type, void* list)
      : type_(type), plan_(RecordReadPlanOf(type)), list_(list) {}
  void StartElement(XmlInput& reader, const char* name, const char** attributes) override;

 private:
  const RecordDescriptor& type_;
  const RecordReadPlan& plan_;
  void* list_;
};

// The same for a record of type S.
template <class S>
class RecordXmlHandler : public RecordElementXmlHandler {
 public:
  explicit RecordXmlHandler(S& record, bool* found = nullptr)
      : RecordElementXmlHandler(StructInfo<S>::Descriptor(), &record, found) {}
};

// The XML form of a record of type S.
template <class S>
void WriteRecordXml(const S& record, XmlOutput& out) {
  WriteRecordXml(StructInfo<S>::Descriptor(), &record, out);
}

}  // namespace tamarak
