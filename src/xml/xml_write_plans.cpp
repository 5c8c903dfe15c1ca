#include "xml/xml_write_plans.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/record_model_types.h"
#include "xml/xml_layout.h"
#include "xml/xml_member_handlers.h"
#include "xml/xml_values.h"

namespace tamarak {

struct KindWritePlan {
  const ValueType* type;
  XmlTag tag;
  const KindXmlForm* form;
  struct Member {
    const MemberInfo* info;
    ValueWritePlan value;
  };
  std::vector<Member> members;

  explicit KindWritePlan(const ValueType& kind) : type(&kind), tag(kind.name), form(&KindFormOf(kind)) {}
};

namespace {

template <class T>
void WriteOther(const XmlTag& tag, const void* value, XmlOutput& out) {
  out.WriteElement(tag, *static_cast<const T*>(value));
}

template <class T>
bool Is(const ValueType& type) {
  return &type == &ModelType<T>::Get();
}

// The plans of every type met so far. Made under the lock, each with the
// plans of all it holds, and never changed after: a plan holds pointers to
// the plans of its fields' records, so the walk looks none up.
class Plans {
  // A plan is entered before the plans it holds are made; where making one
  // fails (memory running out), every plan entered since the call began
  // goes again, so that no later write finds one half made and writes a
  // record without its fields. Plans made in earlier calls hold only plans
  // that were whole.
  template <class Make>
  decltype(auto) Whole(Make make) {
    added_records_.clear();
    added_kinds_.clear();
    try {
      return make();
    } catch (...) {
      for (const RecordDescriptor* type : added_records_) records_.erase(type);
      for (const ValueType* type : added_kinds_) kinds_.erase(type);
      throw;
    }
  }

 public:
  const RecordWritePlan& Record(const RecordDescriptor& type) {
    std::lock_guard<std::mutex> hold(lock_);
    return Whole([&]() -> const RecordWritePlan& { return RecordLocked(type); });
  }
  const KindWritePlan& Kind(const ValueType& type) {
    std::lock_guard<std::mutex> hold(lock_);
    return Whole([&]() -> const KindWritePlan& { return KindLocked(type); });
  }

 private:

  // Entered in the map before its fields are planned, so that a type that
  // holds records of its own type finds its plan.
  const RecordWritePlan& RecordLocked(const RecordDescriptor& type) {
    auto found = records_.find(&type);
    if (found != records_.end()) return *found->second;
    added_records_.push_back(&type);
    RecordWritePlan& plan = *(records_[&type] = std::make_unique<RecordWritePlan>(type));
    const TableIndex& index = type.index();
    for (size_t row = 0; type.fields[row]; ++row) {
      const FieldRow& field = *type.fields[row];
      plan.names.emplace_back(field.name);
      plan.field_of_row.push_back(field.IsSize() ? int16_t{-1} : static_cast<int16_t>(plan.fields.size()));
      if (field.IsSize()) continue;
      const RecordDescriptor* records = field.ops->records ? &field.ops->records() : nullptr;
      plan.fields.push_back({index.offsets[row], Value(field.name, field.ops->type(), records)});
    }
    SpaceNames(plan);
    return plan;
  }

  static void SpaceNames(RecordWritePlan& plan) {
    for (std::string_view name : plan.names) {
      plan.name_at.push_back(static_cast<uint32_t>(plan.spaced_names.size()));
      plan.spaced_names += ' ';
      plan.spaced_names += name;
    }
    plan.name_at.push_back(static_cast<uint32_t>(plan.spaced_names.size()));
    plan.plain_layout_bytes = PlainLayoutAttributesRoom(plan);
    plan.spaced_names.append(XmlOutput::kSlack, ' ');
  }

  const KindWritePlan& KindLocked(const ValueType& type) {
    auto found = kinds_.find(&type);
    if (found != kinds_.end()) return *found->second;
    added_kinds_.push_back(&type);
    KindWritePlan& plan = *(kinds_[&type] = std::make_unique<KindWritePlan>(type));
    for (const MemberInfo& member : type) plan.members.push_back({&member, Value(member.name, *member.type, nullptr)});
    return plan;
  }

  // The same choice as WriteValueXml's, made once.
  ValueWritePlan Value(const char* name, const ValueType& type, const RecordDescriptor* records) {
    using Form = ValueWritePlan::Form;
    ValueWritePlan plan(name);
    plan.type = &type;
    const bool holds = type.kind == ValueKind::kRecord || type.kind == ValueKind::kList;
    // Inside a hand-written kind only table records have a layout or ids.
    if (!records && holds && (type.layout || type.has_ids)) records = TableDescriptorOf(type);
    plan.list = type.kind == ValueKind::kList;
    if (records) {
      plan.form = Form::kRecords;
      plan.records = &RecordLocked(*records);
    } else if (holds) {
      plan.form = Form::kKind;
      plan.kind = &KindLocked(plan.list ? *type.element : type);
    } else if (Is<int32_t>(type) || Is<uint8_t>(type) || Is<int16_t>(type) || Is<uint32_t>(type)) {
      plan.form = Form::kNumber;
      plan.number = Is<int32_t>(type)  ? ValueWritePlan::Number::kInt32
                    : Is<uint8_t>(type) ? ValueWritePlan::Number::kUint8
                    : Is<int16_t>(type) ? ValueWritePlan::Number::kInt16
                                        : ValueWritePlan::Number::kUint32;
    } else if (Is<bool>(type)) {
      plan.form = Form::kFlag;
    } else if (Is<std::string>(type)) {
      plan.form = Form::kText;
    } else if (Is<double>(type)) {
      plan.form = Form::kReal;
    } else {
      plan.write_other = OtherWriter(type);
    }
    return plan;
  }

  // Null for a type without a text form: WriteValueXml then says so.
  static void (*OtherWriter(const ValueType& type))(const XmlTag&, const void*, XmlOutput&) {
    if (Is<std::vector<int32_t>>(type)) return &WriteOther<std::vector<int32_t>>;
    if (Is<std::vector<int16_t>>(type)) return &WriteOther<std::vector<int16_t>>;
    if (Is<std::vector<bool>>(type)) return &WriteOther<std::vector<bool>>;
    if (Is<std::vector<uint8_t>>(type)) return &WriteOther<std::vector<uint8_t>>;
    if (Is<std::vector<uint32_t>>(type)) return &WriteOther<std::vector<uint32_t>>;
    return nullptr;
  }

  std::mutex lock_;
  std::unordered_map<const RecordDescriptor*, std::unique_ptr<RecordWritePlan>> records_;
  std::unordered_map<const ValueType*, std::unique_ptr<KindWritePlan>> kinds_;
  // The plans entered since the current call began.
  std::vector<const RecordDescriptor*> added_records_;
  std::vector<const ValueType*> added_kinds_;
};

Plans& AllPlans() {
  static Plans plans;
  return plans;
}

void WriteNumber(const ValueWritePlan& plan, const void* value, XmlOutput& out) {
  switch (plan.number) {
    case ValueWritePlan::Number::kInt32: return out.WriteNumberElement(plan.tag, *static_cast<const int32_t*>(value));
    case ValueWritePlan::Number::kUint8: return out.WriteNumberElement(plan.tag, *static_cast<const uint8_t*>(value));
    case ValueWritePlan::Number::kInt16: return out.WriteNumberElement(plan.tag, *static_cast<const int16_t*>(value));
    case ValueWritePlan::Number::kUint32:
      return out.WriteNumberElement(plan.tag, *static_cast<const uint32_t*>(value));
  }
}

void WriteHeld(const ValueWritePlan& plan, const void* value, XmlOutput& out) {
  out.BeginElement(plan.tag);
  if (plan.form == ValueWritePlan::Form::kRecords) {
    const RecordDescriptor& records = *plan.records->type;
    if (!plan.list) {
      WritePlannedRecord(*plan.records, value, out);
    } else {
      const size_t count = records.list_size(value);
      for (size_t i = 0; i < count; ++i)
        WritePlannedRecord(*plan.records, records.list_at(const_cast<void*>(value), i), out);
    }
  } else if (!plan.list) {
    WritePlannedKind(*plan.kind, value, out);
  } else {
    const size_t count = plan.type->size(value);
    for (size_t i = 0; i < count; ++i) WritePlannedKind(*plan.kind, plan.type->at(value, i), out);
  }
  out.EndElement(plan.tag);
}

}  // namespace

const RecordWritePlan& RecordWritePlanOf(const RecordDescriptor& type) { return AllPlans().Record(type); }
const KindWritePlan& KindWritePlanOf(const ValueType& type) { return AllPlans().Kind(type); }

void WritePlannedValue(const ValueWritePlan& plan, const void* value, XmlOutput& out) {
  switch (plan.form) {
    case ValueWritePlan::Form::kNumber: return WriteNumber(plan, value, out);
    case ValueWritePlan::Form::kFlag: return out.WriteFlagElement(plan.tag, *static_cast<const bool*>(value));
    case ValueWritePlan::Form::kReal: return out.WriteRealElement(plan.tag, *static_cast<const double*>(value));
    case ValueWritePlan::Form::kText:
      return out.WriteTextElement(plan.tag, *static_cast<const std::string*>(value));
    case ValueWritePlan::Form::kOther:
      if (plan.write_other) return plan.write_other(plan.tag, value, out);
      return WriteValueXml(plan.name, *plan.type, nullptr, value, out);
    case ValueWritePlan::Form::kRecords:
    case ValueWritePlan::Form::kKind: return WriteHeld(plan, value, out);
  }
}

void WritePlannedRecord(const RecordWritePlan& plan, const void* record, XmlOutput& out) {
  const RecordDescriptor& type = *plan.type;
  // A file may break a rule between fields that a document is held to: its
  // document says so, so that it packs to the same file again.
  const bool unequal = plan.has_rules && !FirstDisagreement(record, type.defaults(), type.rules).empty();
  if (unequal || type.LayoutOf(record)) return WriteRecordWithAdditionsXml(plan, record, unequal, out);
  if (const int32_t* id = type.id(const_cast<void*>(record))) {
    out.BeginElement(plan.tag, *id);
  } else {
    out.BeginElement(plan.tag);
  }
  const char* base = static_cast<const char*>(record);
  for (const RecordWritePlan::Field& field : plan.fields) WritePlannedValue(field.value, base + field.offset, out);
  out.EndElement(plan.tag);
}

void WritePlannedKind(const KindWritePlan& plan, const void* record, XmlOutput& out) {
  const KindXmlForm& form = *plan.form;
  out.BeginElement(plan.tag);
  for (const KindWritePlan::Member& member : plan.members)
    if (!form.written || form.written(record, *member.info)) WritePlannedValue(member.value, member.info->In(record), out);
  out.EndElement(plan.tag);
}

}  // namespace tamarak
