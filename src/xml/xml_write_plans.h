// What the document writer works out once per record type rather than
// once per element: each field's tags, how its value is spelled, and, for
// a field that holds records, the plan of those records, so that the walk
// over a document looks nothing up by name or by type.
#pragma once

#include <vector>

#include "records/record_codec.h"
#include "tamarak/record_model.h"
#include "xml/xml_writer.h"

namespace tamarak {

struct RecordWritePlan;
struct KindWritePlan;

// One value's element.
struct ValueWritePlan {
  enum class Form : uint8_t {
    kNumber,   // an integer of any width
    kFlag,
    kReal,
    kText,
    kOther,    // an array: through its text form
    kRecords,  // a table record, or a list of them (`list`)
    kKind,     // a hand-written record, or a list of them (`list`)
  };
  // kNumber: the integer's width and sign.
  enum class Number : uint8_t { kInt32, kUint8, kInt16, kUint32 };
  XmlTag tag;
  const char* name;
  Form form = Form::kOther;
  Number number = Number::kInt32;
  bool list = false;
  const ValueType* type = nullptr;
  // kRecords: the records'; kKind: the kind's (of a list: its elements').
  const RecordWritePlan* records = nullptr;
  const KindWritePlan* kind = nullptr;
  // kOther: writes the element.
  void (*write_other)(const XmlTag& tag, const void* value, XmlOutput& out) = nullptr;

  explicit ValueWritePlan(const char* element) : tag(element), name(element) {}
};

struct RecordWritePlan {
  const RecordDescriptor* type;
  XmlTag tag;
  bool has_rules;
  // The fields that are no size rows, in table order, by their offset.
  struct Field {
    size_t offset;
    ValueWritePlan value;
  };
  std::vector<Field> fields;
  // Every row's field name, for the layout's attributes that name fields.
  std::vector<std::string_view> names;
  // The same after a space each, side by side (row r's from name_at[r] to
  // name_at[r + 1]), with room after them: a plain layout's attributes
  // copy them in pieces of a fixed size.
  std::string spaced_names;
  std::vector<uint32_t> name_at;
  // The most that a plain layout's attributes take (PutPlainLayoutAttributes).
  size_t plain_layout_bytes = 0;
  // By row, the index of its field in `fields`; -1 for a size row.
  std::vector<int16_t> field_of_row;

  explicit RecordWritePlan(const RecordDescriptor& descriptor)
      : type(&descriptor), tag(descriptor.name), has_rules(descriptor.rules->kind != RecordRule::kEnd) {}
};

// The plan of the records of type `type`, made on first use and kept.
const RecordWritePlan& RecordWritePlanOf(const RecordDescriptor& type);
// The plan of a hand-written kind's element.
const KindWritePlan& KindWritePlanOf(const ValueType& type);

// The element of a value, a record or a kind by its plan.
void WritePlannedValue(const ValueWritePlan& plan, const void* value, XmlOutput& out);
void WritePlannedRecord(const RecordWritePlan& plan, const void* record, XmlOutput& out);
void WritePlannedKind(const KindWritePlan& plan, const void* record, XmlOutput& out);

// The record's element when it carries layout additions or breaks a rule
// between its fields (xml_records.cpp); `unequal` says it breaks one.
void WriteRecordWithAdditionsXml(const RecordWritePlan& plan, const void* record, bool unequal, XmlOutput& out);

}  // namespace tamarak
