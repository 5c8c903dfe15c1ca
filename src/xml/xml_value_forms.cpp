// The walker of xml_values.h: one switch on the value's type.
#include <stdexcept>

#include "model/record_model_types.h"
#include "xml/xml_member_handlers.h"
#include "xml/xml_records.h"
#include "xml/xml_values.h"

namespace tamarak {

namespace {

// How a value whose element holds text is written and read.
struct TextForm {
  const ValueType* type;
  void (*write)(const char* name, const void* value, XmlOutput& out);
  bool (*parse)(void* value, std::string_view text);
};

template <class T>
void WriteText(const char* name, const void* value, XmlOutput& out) {
  out.WriteElement(name, *static_cast<const T*>(value));
}

template <class T>
bool ParseText(void* value, std::string_view text) {
  return XmlInput::Read(text, *static_cast<T*>(value));
}

// Signed 32-bit arrays read the unsigned form too (-2147483648 to
// 4294967295, keeping the bits), so that documents written when they were
// shown unsigned give the same bytes.
bool ParseSignedOrUnsigned(void* value, std::string_view text) {
  std::vector<uint32_t> bits;
  bool read = XmlInput::Read(text, bits);
  static_cast<std::vector<int32_t>*>(value)->assign(bits.begin(), bits.end());
  return read;
}

template <class T>
TextForm FormOf() {
  return {&ModelType<T>::Get(), &WriteText<T>, &ParseText<T>};
}

// The forms by the value's kind, so that a field's form is found among
// the few of its kind rather than among all.
struct TextForms {
  TextForm flag = FormOf<bool>();
  TextForm text = FormOf<std::string>();
  TextForm real = FormOf<double>();
  TextForm integers[4] = {FormOf<int32_t>(), FormOf<uint8_t>(), FormOf<int16_t>(), FormOf<uint32_t>()};
  TextForm arrays[5] = {
      {&ModelType<std::vector<int32_t>>::Get(), &WriteText<std::vector<int32_t>>, &ParseSignedOrUnsigned},
      FormOf<std::vector<int16_t>>(),
      FormOf<std::vector<bool>>(),
      FormOf<std::vector<uint8_t>>(),
      FormOf<std::vector<uint32_t>>(),
  };
};

template <size_t N>
const TextForm* Among(const TextForm (&forms)[N], const ValueType& type) {
  for (const TextForm& form : forms)
    if (form.type == &type) return &form;
  return nullptr;
}

const TextForm& TextFormOf(const ValueType& type) {
  // Built once, on first use, even when several threads start at once.
  static const TextForms forms;
  const TextForm* found = nullptr;
  switch (type.kind) {
    case ValueKind::kFlag: found = forms.flag.type == &type ? &forms.flag : nullptr; break;
    case ValueKind::kText: found = forms.text.type == &type ? &forms.text : nullptr; break;
    case ValueKind::kReal: found = forms.real.type == &type ? &forms.real : nullptr; break;
    case ValueKind::kInteger: found = Among(forms.integers, type); break;
    case ValueKind::kArray: found = Among(forms.arrays, type); break;
    case ValueKind::kRecord:
    case ValueKind::kList: break;
  }
  if (found) return *found;
  // Every kind of value a table or kind declares has a form: a fault of the
  // program, not of any document.
  throw std::logic_error(std::string("no document form for values of type ") + type.name);
}

void WriteRecordsXml(const char* name, const ValueType& type, const RecordDescriptor& records, const void* value,
                     XmlOutput& out) {
  out.BeginElement(name);
  if (type.kind == ValueKind::kList) {
    const size_t count = records.list_size(value);
    for (size_t i = 0; i < count; ++i) WriteRecordXml(records, records.list_at(const_cast<void*>(value), i), out);
  } else {
    WriteRecordXml(records, value, out);
  }
  out.EndElement(name);
}

// A table record, or a list of them, met where no row names its
// descriptor (inside a hand-written kind): only their types have a layout
// or ids.
const RecordDescriptor* TableRecordsOf(const ValueType& type) {
  if (type.layout || type.has_ids) return TableDescriptorOf(type);
  return nullptr;
}

}  // namespace

void WriteValueXml(const char* name, const ValueType& type, const RecordDescriptor* records, const void* value,
                   XmlOutput& out) {
  if (!records) records = TableRecordsOf(type);
  if (records) return WriteRecordsXml(name, type, *records, value, out);
  if (type.kind == ValueKind::kRecord) {
    out.BeginElement(name);
    WriteMembersXml(type, value, out);
    out.EndElement(name);
  } else if (type.kind == ValueKind::kList) {
    out.BeginElement(name);
    const size_t count = type.size(value);
    for (size_t i = 0; i < count; ++i) WriteMembersXml(*type.element, type.at(value, i), out);
    out.EndElement(name);
  } else {
    TextFormOf(type).write(name, value, out);
  }
}

void BeginValueXml(const ValueType& type, const RecordDescriptor* records, void* value, XmlInput& in) {
  if (!records && (type.kind == ValueKind::kRecord || type.kind == ValueKind::kList)) records = TableRecordsOf(type);
  if (records) {
    if (type.kind == ValueKind::kList) {
      in.Install<RecordListElementXmlHandler>(*records, value);
    } else {
      in.Install<RecordElementXmlHandler>(*records, value, nullptr);
    }
  } else if (type.kind == ValueKind::kRecord) {
    BeginMembersXml(type, value, in, nullptr);
  } else if (type.kind == ValueKind::kList) {
    in.Install<MemberListXmlHandler>(type, value);
  }
}

ValueReadPlan PlanValueRead(const ValueType& type, const RecordDescriptor* records) {
  ValueReadPlan plan;
  const bool holds_elements = type.kind == ValueKind::kRecord || type.kind == ValueKind::kList;
  if (!records && holds_elements) records = TableRecordsOf(type);
  plan.type = &type;
  plan.records = records;
  if (records) {
    plan.form = type.kind == ValueKind::kList ? ValueReadPlan::Form::kRecordList : ValueReadPlan::Form::kRecord;
  } else if (holds_elements) {
    plan.form = type.kind == ValueKind::kList ? ValueReadPlan::Form::kKindList : ValueReadPlan::Form::kKind;
  } else {
    plan.form = ValueReadPlan::Form::kText;
    plan.parse = TextFormOf(type).parse;
  }
  return plan;
}

void BeginPlannedValue(const ValueReadPlan& plan, void* value, XmlInput& in) {
  switch (plan.form) {
    case ValueReadPlan::Form::kNothing:
    case ValueReadPlan::Form::kText: return;
    case ValueReadPlan::Form::kRecord: in.Install<RecordElementXmlHandler>(*plan.records, value, nullptr); return;
    case ValueReadPlan::Form::kRecordList: in.Install<RecordListElementXmlHandler>(*plan.records, value); return;
    case ValueReadPlan::Form::kKind: BeginMembersXml(*plan.type, value, in, nullptr); return;
    case ValueReadPlan::Form::kKindList: in.Install<MemberListXmlHandler>(*plan.type, value); return;
  }
}

bool ParseValueXml(const ValueType& type, void* value, std::string_view text) {
  if (type.kind == ValueKind::kRecord || type.kind == ValueKind::kList) return true;
  return TextFormOf(type).parse(value, text);
}

}  // namespace tamarak
