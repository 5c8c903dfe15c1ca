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

}  // namespace tamarak
