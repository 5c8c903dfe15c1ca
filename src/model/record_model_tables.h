// The record model's types of the table records and their lists
// (record_model_types.h), built on first use from each record's
// descriptor (records/record_codec.h): the rows give the members, so the
// model and the codec read one description of the data. Included by the
// tables' descriptors (record_descriptors.h), inside namespace tamarak as
// they are, which instantiate them for every record type.
#pragma once

// A list of table records with ids.
template <class R>
const ValueType& ModelType<std::vector<R>, void>::Get() {
  static const ValueType type = [] {
    ValueType list{ValueKind::kList, StructInfo<R>::name};
    list.element = &ModelType<R>::Get();
    list.size = &RecordAccess<R>::ListSize;
    list.resize = &RecordAccess<R>::ListResize;
    list.at = &RecordAccess<R>::ListElement;
    list.has_ids = true;
    list.id = &RecordAccess<R>::GetId;
    list.set_id = &RecordAccess<R>::SetId;
    return list;
  }();
  return type;
}

template <class T, class U>
const ValueType& ModelType<T, U>::Get() {
  // Built once, on first use, even when several threads start at once.
  static const ValueType& type = MakeTableRecordType(StructInfo<T>::Descriptor());
  return type;
}
