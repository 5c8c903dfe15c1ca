// The XML form of any value, by its type in the record model: a walker
// that dispatches on the value's ValueType, so that no codec and no kind
// carries XML code. Plain values and arrays are an element holding their
// text; a table record or list of them goes through its descriptor
// (xml_records.h); a hand-written kind through its member table
// (xml_member_handlers.h).
#pragma once

#include <string>
#include <string_view>

#include "tamarak/record_model.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace tamarak {

struct RecordDescriptor;

// Writes the value at `value` as element `name`. `records` is the
// descriptor of a nested table record or of a list's records (ValueOps),
// null for every other kind.
void WriteValueXml(const char* name, const ValueType& type, const RecordDescriptor* records, const void* value,
                   XmlOutput& out);
// Prepares reading the content of the value's element: kinds that hold
// elements install their handler; the others are read from the text.
void BeginValueXml(const ValueType& type, const RecordDescriptor* records, void* value, XmlInput& in);
// Reads a value whose element holds text; false when the text held no
// value of its kind. Kinds that hold elements take any text.
bool ParseValueXml(const ValueType& type, void* value, std::string_view text);

// What BeginValueXml and ParseValueXml find from a value's type, found
// once for a table's row instead of for every element of it.
struct ValueReadPlan {
  enum class Form : uint8_t { kNothing, kText, kRecord, kRecordList, kKind, kKindList };
  Form form = Form::kNothing;
  // The text's reading, for kText.
  bool (*parse)(void* value, std::string_view text) = nullptr;
  // The records, for kRecord and kRecordList; the kind, for kKind and
  // kKindList.
  const RecordDescriptor* records = nullptr;
  const ValueType* type = nullptr;
};
// `records` as for BeginValueXml.
ValueReadPlan PlanValueRead(const ValueType& type, const RecordDescriptor* records);
// BeginValueXml and ParseValueXml by the plan.
void BeginPlannedValue(const ValueReadPlan& plan, void* value, XmlInput& in);
inline bool ParsePlannedValue(const ValueReadPlan& plan, void* value, std::string_view text) {
  return plan.form != ValueReadPlan::Form::kText || plan.parse(value, text);
}

}  // namespace tamarak
