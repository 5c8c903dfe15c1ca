// A walker over the record model that gives every value under a record a
// value of its own, for tests that need a record with every field set.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "tamarak/record_model.h"

namespace test {

using tamarak::ValueKind;
using tamarak::ValueType;

// Gives every value under a record a value unlike its default and unlike
// every other (within the kind's range), and remembers each by path.
class Filler {
 public:
  std::map<std::string, std::string> set;
  // "Type.member" of every member reached.
  std::set<std::string> members;

  void Record(const ValueType& type, void* record, const std::string& path) {
    for (const tamarak::MemberInfo& member : type) {
      members.insert(std::string(type.name) + "." + member.name);
      Value(*member.type, member.In(record), path + "." + member.name);
    }
    KeepRules(type, record, path);
  }

 private:
  int64_t next_ = 0;

  void SetInteger(const ValueType& record_type, void* record, const std::string& path, const char* name,
                  int64_t number) {
    const tamarak::MemberInfo* member = record_type.Member(name);
    member->type->set(member->In(record), number);
    set[path + "." + name] = std::to_string(number);
  }

  // A file holds its records together: each NAME_size counts its list (the
  // inventory's items_size its item ids, which like every array here hold
  // two), and a map's layers are width x height tiles.
  void KeepRules(const ValueType& type, void* record, const std::string& path) {
    for (const tamarak::MemberInfo& member : type) {
      std::string name = member.name;
      if (name.size() < 6 || name.compare(name.size() - 5, 5, "_size") != 0) continue;
      const tamarak::MemberInfo* list = type.Member(name.substr(0, name.size() - 5).c_str());
      SetInteger(type, record, path, member.name,
                 list ? static_cast<int64_t>(list->type->size(list->In(record))) : 2);
    }
    if (type.disagreement && !type.disagreement(record).empty() && type.Member("width") && type.Member("height")) {
      SetInteger(type, record, path, "width", 2);
      SetInteger(type, record, path, "height", 1);
    }
  }

  int64_t Number(const ValueType& type) {
    ++next_;
    if (type.kind == ValueKind::kFlag) return 1;
    // Small positive values fit every integer kind; one that happens to be
    // its field's default is left out of the file and still reads back.
    return 1 + next_ % 100;
  }

  void Value(const ValueType& type, void* at, const std::string& path) {
    switch (type.kind) {
      case ValueKind::kInteger:
      case ValueKind::kFlag: {
        int64_t number = Number(type);
        type.set(at, number);
        set[path] = std::to_string(number);
        break;
      }
      case ValueKind::kReal:
        *static_cast<double*>(at) = static_cast<double>(++next_) + 0.5;
        set[path] = std::to_string(*static_cast<double*>(at));
        break;
      case ValueKind::kText:
        *static_cast<std::string*>(at) = "text " + std::to_string(++next_);
        set[path] = *static_cast<std::string*>(at);
        break;
      case ValueKind::kArray:
        type.resize(at, 2);
        for (size_t i = 0; i < 2; ++i) {
          int64_t number = Number(*type.element);
          type.set_at(at, i, number);
          set[path + "[" + std::to_string(i + 1) + "]"] = std::to_string(number);
        }
        break;
      case ValueKind::kRecord:
        Record(type, at, path);
        break;
      case ValueKind::kList:
        type.resize(at, 1);
        void* element = const_cast<void*>(type.at(at, 0));
        if (type.has_ids) type.set_id(element, 7);
        Record(*type.element, element, path + "[" + (type.has_ids ? "7" : "1") + "]");
        break;
    }
  }
};

}  // namespace test
