#include "xml/xml_records.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "xml/xml_values.h"
#include "xml/xml_write_plans.h"

namespace tamarak {

namespace {

const RecordDescriptor* RecordsOf(const FieldRow& row) { return row.ops->records ? &row.ops->records() : nullptr; }

// The value at `value` of the field in row `row`, which is no size row.
void WriteRowValueXml(const FieldRow& row, const void* value, XmlOutput& out) {
  WriteValueXml(row.name, row.ops->type(), RecordsOf(row), value, out);
}

}  // namespace

void WriteFieldXml(const FieldRow& row, const void* record, XmlOutput& out) {
  if (!row.IsSize()) WriteRowValueXml(row, row.Member(record), out);
}

bool ParseFieldXml(const FieldRow& row, void* record, std::string_view text) {
  return row.IsSize() || ParseValueXml(row.ops->type(), row.Member(record), text);
}

void WriteRecordXml(const RecordDescriptor& type, const void* record, XmlOutput& out) {
  WritePlannedRecord(RecordWritePlanOf(type), record, out);
}

namespace {
constexpr std::string_view kUnequalKeptAttribute = " unequal=\"kept\"";

// The record's element when its layout, if it has one, is in order: its
// attributes go straight into the document.
void WriteRecordPlainlyXml(const RecordWritePlan& plan, const void* record, const OrderedAnnotations* annotations,
                           bool unequal, XmlOutput& out) {
  const int32_t* id = plan.type->id(const_cast<void*>(record));
  // The id, the layout's lists and unequal.
  char* at = out.BeginStartTag(plan.tag, 32 + plan.plain_layout_bytes + kUnequalKeptAttribute.size());
  if (id) at = XmlOutput::PutIdAttribute(at, *id);
  if (annotations) at = PutPlainLayoutAttributes(at, plan, *annotations);
  if (unequal) {
    std::memcpy(at, kUnequalKeptAttribute.data(), kUnequalKeptAttribute.size());
    at += kUnequalKeptAttribute.size();
  }
  out.EndStartTag(at);
  if (annotations && annotations->bytes) {
    WriteFieldsInOrder(plan, record, *plan.type->LayoutOf(record), out);
  } else {
    const char* base = static_cast<const char*>(record);
    for (const RecordWritePlan::Field& field : plan.fields) WritePlannedValue(field.value, base + field.offset, out);
  }
  out.EndElement(plan.tag);
}
}  // namespace

void WriteRecordWithAdditionsXml(const RecordWritePlan& plan, const void* record, bool unequal, XmlOutput& out) {
  const RecordDescriptor& type = *plan.type;
  const StoredLayout& layout = type.LayoutOf(record);
  if (!layout) return WriteRecordPlainlyXml(plan, record, nullptr, unequal, out);
  OrderedAnnotations ordered;
  if (record_core::AnnotateInOrder(type, record, ordered))
    return WriteRecordPlainlyXml(plan, record, &ordered, unequal, out);
  // Out of order: a few records in a game.
  const int32_t* id = type.id(const_cast<void*>(record));
  record_core::CheckLayout(type, *layout);
  const LayoutAnnotations annotations = record_core::Annotate(type, record);
  std::string& attributes = out.NextAttributes();
  if (id) XmlOutput::AppendIdAttribute(attributes, *id);
  AppendLayoutAttributes(attributes, plan, annotations);
  if (unequal) XmlOutput::AppendAttribute(attributes, xml_layout::kUnequal, xml_layout::kUnequalKept);
  out.BeginElement(plan.tag);
  WriteFieldsWithLayout(plan, record, annotations, out);
  out.EndElement(plan.tag);
}

// A row's reading by its value's type: a size row reads nothing and takes
// any text.
struct RecordReadPlan {
  const RecordDescriptor* type;
  std::vector<ValueReadPlan> rows;
};

namespace {

RecordReadPlan MakeReadPlan(const RecordDescriptor& type) {
  RecordReadPlan plan{&type, {}};
  for (const FieldRow* const* field = type.fields; *field; ++field)
    plan.rows.push_back((*field)->IsSize() ? ValueReadPlan() : PlanValueRead((*field)->ops->type(), RecordsOf(**field)));
  return plan;
}

}  // namespace

// Made on first use, once for all readers of every thread; looked up when
// a field holding records begins, not for each record in it.
const RecordReadPlan& RecordReadPlanOf(const RecordDescriptor& type) {
  static std::mutex lock;
  static std::unordered_map<const RecordDescriptor*, std::unique_ptr<RecordReadPlan>> plans;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = plans.find(&type);
    if (found != plans.end()) return *found->second;
  }
  // Made outside the lock (a row's type may take others' locks on first
  // use); a plan made twice at once is the same plan, the first one kept.
  auto made = std::make_unique<RecordReadPlan>(MakeReadPlan(type));
  std::lock_guard<std::mutex> hold(lock);
  return *plans.emplace(&type, std::move(made)).first->second;
}

RecordFieldsXmlHandler::RecordFieldsXmlHandler(const RecordReadPlan& plan, void* record, XmlInput& reader,
                                               const char** attributes)
    : type_(*plan.type), plan_(plan), by_name_(type_.by_name()), index_(type_.index()), record_(record) {
  // Most records have no attribute but their id.
  const bool beyond_id = attributes && attributes[0] && (attributes[2] || std::strcmp(attributes[0], "id") != 0);
  const xml_layout::RecordAttributes found =
      beyond_id ? xml_layout::FindRecordAttributes(attributes) : xml_layout::RecordAttributes();
  if (found.AnyAddition()) Additions().ReadAttributes(reader, found);
  if (const char* unequal = found.unequal) {
    unequal_kept_ = std::strcmp(unequal, xml_layout::kUnequalKept) == 0;
    if (!unequal_kept_)
      reader.Error("Unreadable %s '%s' in %s: expected \"%s\", or no %s at all", xml_layout::kUnequal, unequal,
                   type_.name, xml_layout::kUnequalKept, xml_layout::kUnequal);
  }
}

void RecordFieldsXmlHandler::StartElement(XmlInput& reader, const char* name, const char** attributes) {
  in_child_ = true;
  auto found = by_name_.find(name);
  if (found == by_name_.end()) {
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
  row_ = row;
  if (!NotePlace(reader, row)) {
    // The last of two would silently win over the first.
    reader.Error("Field '%s' is given twice in %s (first on line %d); keep one", name, type_.name,
                 reader.LineAt(places_[static_cast<size_t>(row)]));
  }
  // Most fields have no attributes at all.
  const bool any_attribute = attributes && attributes[0];
  if (const char* stored = any_attribute ? xml_layout::FindAttribute(attributes, xml_layout::kStoredBytes) : nullptr)
    Additions().FieldBytes(reader, row, stored);
  const ValueReadPlan& value = plan_.rows[static_cast<size_t>(row)];
  if (value.form > ValueReadPlan::Form::kText) BeginPlannedValue(value, MemberAt(row), reader);
}

void RecordFieldsXmlHandler::CharacterData(XmlInput& reader, std::string_view text) {
  if (!in_child_) {
    // The record's own element ends: every value is known.
    if (!unequal_kept_) CheckRules(reader);
    if (additions_) type_.layout(record_).reset(additions_->Build(reader, record_));
  } else if (chunk_) {
    Additions().ChunkBytes(reader, std::string(text));
  } else if (field_ && !ParsePlannedValue(plan_.rows[static_cast<size_t>(row_)], MemberAt(row_), text)) {
    reader.WarnUnreadable(text, field_->name);
  }
}

void RecordFieldsXmlHandler::EndElement(XmlInput&, const char*) {
  field_ = nullptr;
  chunk_ = false;
  in_child_ = false;
}

// Reports each rule that the record breaks. The problem goes to the line
// of the rule's first field the document holds (a count's problem is the
// count's, the others' the list's), or to the current line (the record's
// end).
void RecordFieldsXmlHandler::CheckRules(XmlInput& reader) const {
  const std::function<std::string(const char*)> where = [this, &reader](const char* field) {
    return agreements::Where(LineOf(reader, field));
  };
  for (const RecordRule* rule = type_.rules; rule->kind != RecordRule::kEnd; ++rule) {
    std::string why = Disagreement(*rule, record_, type_.defaults(), where);
    if (why.empty()) continue;
    const int first = rule->kind == RecordRule::kCount ? 1 : 0;
    int line = LineOf(reader, rule->names[first]);
    if (line == 0) line = LineOf(reader, rule->names[1 - first]);
    reader.ErrorAt(line > 0 ? line : reader.CurrentLine(), "%s", why.c_str());
  }
}

LayoutAdditions& RecordFieldsXmlHandler::Additions() {
  if (!additions_) additions_ = std::make_unique<LayoutAdditions>(type_);
  return *additions_;
}

bool RecordFieldsXmlHandler::NotePlace(XmlInput& reader, int row) {
  if (!places_begun_) {
    std::fill_n(places_, index_.counted.size(), 0);
    places_begun_ = true;
  }
  int64_t& place = places_[static_cast<size_t>(row)];
  if (place != 0) return false;
  place = reader.Place();
  return true;
}

int RecordFieldsXmlHandler::LineOf(const XmlInput& reader, const char* field) const {
  if (!places_begun_) return 0;
  auto found = by_name_.find(field);
  if (found == by_name_.end()) return 0;
  const int64_t place = places_[static_cast<size_t>(RowOf(found->second))];
  return place == 0 ? 0 : reader.LineAt(place);
}

void RecordElementXmlHandler::StartElement(XmlInput& reader, const char* name, const char** attributes) {
  if (found_) *found_ = true;
  if (std::strcmp(name, type_.name) != 0) reader.Error("Expecting %s but got %s", type_.name, name);
  if (std::strcmp(name, type_.name) != 0) {
    // Reported above; a foreign element is no second one.
  } else if (first_place_ != 0) {
    // A second would be read into the same record, the last value of
    // each field winning.
    reader.Error("A second %s element where one belongs (the first is on line %d); keep one", name,
                 reader.LineAt(first_place_));
  } else {
    first_place_ = reader.Place();
  }
  reader.Install<RecordFieldsXmlHandler>(plan_, record_, reader, attributes);
}

void RecordListElementXmlHandler::StartElement(XmlInput& reader, const char* name, const char** attributes) {
  if (std::strcmp(name, type_.name) != 0) reader.Error("Expecting %s but got %s", type_.name, name);
  const size_t count = type_.list_size(list_);
  if (!reader.TakeListElement(count, type_.element_bytes(), type_.name)) return;
  type_.list_resize(list_, count + 1);
  void* record = type_.list_at(list_, count);
  if (int32_t* id = type_.id(record)) {
    for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
      if (std::strcmp(attribute[0], "id") == 0 && !XmlInput::Read(attribute[1], *id))
        reader.WarnUnreadable(attribute[1], "id");
  }
  reader.Install<RecordFieldsXmlHandler>(plan_, record, reader, attributes);
}

}  // namespace tamarak
