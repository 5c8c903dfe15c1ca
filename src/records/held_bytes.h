// What a value holds in memory beyond its own size: the allocations of its
// texts and lists, those of their elements included. The reader counts a
// new list element by this, since an element that takes two bytes of a
// file can hold a kilobyte of defaults (an actor's parameter lists).
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tamarak/record_kinds.h"

namespace tamarak {

// Records are the types with a `layout` member (record_tables.h); their
// fields are summed in records/record_codec.h.
template <class T, class = void>
struct IsTableRecord : std::false_type {};
template <class T>
struct IsTableRecord<T, std::void_t<decltype(std::declval<const T&>().layout)>> : std::true_type {};

inline size_t HeldBytes(const std::string& text) {
  // A short text lives inside the string itself.
  static const size_t in_place = std::string().capacity();
  return text.capacity() > in_place ? text.capacity() + 1 : 0;
}
inline size_t HeldBytes(const std::vector<bool>& bits) { return (bits.capacity() + 7) / 8; }
size_t HeldBytes(const EventCommand& command);
size_t HeldBytes(const MoveCommand& command);
size_t HeldBytes(const Parameters& parameters);
// Numbers, flag sets and the fixed records without lists hold nothing more.
template <class T>
std::enable_if_t<std::is_trivially_copyable<T>::value && !IsTableRecord<T>::value, size_t> HeldBytes(const T&) {
  return 0;
}
template <class S>
std::enable_if_t<IsTableRecord<S>::value, size_t> HeldBytes(const S& record);

template <class T>
size_t HeldBytes(const std::vector<T>& list) {
  size_t held = list.capacity() * sizeof(T);
  for (const T& element : list) held += HeldBytes(element);
  return held;
}

inline size_t HeldBytes(const EventCommand& command) {
  return HeldBytes(command.string) + HeldBytes(command.parameters);
}
inline size_t HeldBytes(const MoveCommand& command) { return HeldBytes(command.parameter_string); }
inline size_t HeldBytes(const Parameters& p) {
  return HeldBytes(p.maxhp) + HeldBytes(p.maxsp) + HeldBytes(p.attack) + HeldBytes(p.defense) +
         HeldBytes(p.spirit) + HeldBytes(p.agility);
}

}  // namespace tamarak
