// The record model's types of the table records and their lists
// (record_model_types.h), built on first use from each record's field
// table. Included by the tables' descriptors (record_descriptors.h), inside
// namespace tamarak as they are, which instantiate them for every record
// type: elsewhere the types are only declared, since a record's table is
// defined in its own unit alone.
#pragma once

// A list of table records with ids.
template <class R>
const ValueType& ModelType<std::vector<R>, void>::Get() {
  static const ValueType type = [] {
    ValueType list{ValueKind::kList, StructInfo<R>::name};
    list.element = &ModelType<R>::Get();
    list.size = [](const void* at) { return static_cast<const std::vector<R>*>(at)->size(); };
    list.resize = [](void* at, size_t count) { static_cast<std::vector<R>*>(at)->resize(count); };
    list.at = [](const void* at, size_t index) -> const void* {
      return &(*static_cast<const std::vector<R>*>(at))[index];
    };
    list.has_ids = true;
    list.id = [](const void* element) { return static_cast<const R*>(element)->id; };
    list.set_id = [](void* element, int32_t id) { static_cast<R*>(element)->id = id; };
    return list;
  }();
  return type;
}

template <class T, class U>
const ValueType& ModelType<T, U>::Get() {
  // Built once, on first use, even when several threads start at once.
  static const ValueType& type = [] {
    std::vector<MemberInfo> members;
    for (auto field = StructInfo<T>::fields; *field; ++field) {
      if ((*field)->IsSize()) continue;
      members.push_back({(*field)->name, &(*field)->Type(),
                         [](const void* record, const void* context) {
                           return static_cast<const FieldInfo<T>*>(context)->Member(*static_cast<const T*>(record));
                         },
                         *field});
    }
    return MakeRecordType(
        StructInfo<T>::name, std::move(members),
        [](const void* record) -> const RecordLayout* {
          const auto& layout = static_cast<const T*>(record)->layout;
          return layout ? &*layout : nullptr;
        },
        [](const void* record) { return StructInfo<T>::Disagreement(*static_cast<const T*>(record)); });
  }();
  return type;
}

