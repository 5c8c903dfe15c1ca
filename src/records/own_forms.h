// Whether the bytes a value was read from are the form its type writes for
// it (read_context.h): found by writing the value again and comparing, and
// for the kinds that nearly every chunk holds found without writing, with
// the answer writing would give (tests/test_canonical_check.cpp holds each
// quick answer against the written one). A kind without a quick answer (the
// flag sets, fixed layouts, move commands) is always written: none can get
// it wrong by leaving something out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "streams/output_stream.h"
#include "tamarak/record_kinds.h"
#include "text/text_encoding.h"

namespace tamarak {

template <class T, class>
struct ValueCodec;

// Whether the value is the only one of those SameValue (record_codec.h)
// takes for it: a NaN stands for every NaN of its sign, so its bytes are
// kept whatever they are.
template <class T>
bool HasOneForm(const T&) {
  return true;
}
inline bool HasOneForm(double value) { return value == value; }

// Writes the value into `scratch`, a memory stream that compares each
// write with `stored` as it comes.
template <class T>
bool WrittenAs(const T& value, std::string_view stored, LcfOutputStream& scratch) {
  scratch.BeginComparing(stored);
  ValueCodec<T, void>::WriteValue(value, scratch);
  return scratch.EndComparing() && HasOneForm(value);
}

// Whether `stored` holds the shortest BER form of `value`, the one
// WriteInt writes, at `at`; moves `at` past it when it does.
inline bool IsBerAt(std::string_view stored, size_t& at, uint32_t value) {
  // Byte by byte: most numbers take one or two, too few for a memcmp call.
  const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
  int shift = 28;
  while (shift > 0 && value < (1u << shift)) shift -= 7;
  size_t i = at;
  for (; shift > 0; shift -= 7, ++i)
    if (i >= stored.size() || bytes[i] != (((value >> shift) & 0x7F) | 0x80)) return false;
  if (i >= stored.size() || bytes[i] != (value & 0x7F)) return false;
  at = i + 1;
  return true;
}
// Whether `stored` is exactly that form.
inline bool IsBerOf(std::string_view stored, uint32_t value) {
  size_t at = 0;
  return IsBerAt(stored, at, value) && at == stored.size();
}

// Whether `stored` holds `count` little-endian numbers of `width` bytes
// that `at(i)` gives.
// Made a block of bytes at a time and compared with memcmp: a map's tile
// layers hold tens of thousands of values, and a comparison per byte
// cost more than reading them.
template <size_t width, class At>
bool IsLittleEndian(std::string_view stored, size_t count, At&& at) {
  if (stored.size() != count * width) return false;
  constexpr size_t kPerBlock = 256;
  uint8_t block[kPerBlock * width];
  for (size_t begin = 0; begin < count; begin += kPerBlock) {
    const size_t in_block = count - begin < kPerBlock ? count - begin : kPerBlock;
    for (size_t i = 0; i < in_block; ++i) {
      const uint64_t bits = at(begin + i);
      for (size_t k = 0; k < width; ++k) block[i * width + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    if (std::memcmp(block, stored.data() + begin * width, in_block * width) != 0) return false;
  }
  return true;
}

template <class T>
struct OwnForm {
  static bool Is(const T& value, std::string_view stored, LcfOutputStream& scratch) {
    return WrittenAs(value, stored, scratch);
  }
};

template <>
struct OwnForm<int32_t> {
  static bool Is(int32_t value, std::string_view stored, LcfOutputStream&) {
    return IsBerOf(stored, static_cast<uint32_t>(value));
  }
};

template <>
struct OwnForm<bool> {
  static bool Is(bool value, std::string_view stored, LcfOutputStream&) {
    return stored.size() == 1 && stored[0] == (value ? 1 : 0);
  }
};

template <>
struct OwnForm<uint8_t> {
  static bool Is(uint8_t value, std::string_view stored, LcfOutputStream&) {
    return stored.size() == 1 && static_cast<uint8_t>(stored[0]) == value;
  }
};

template <>
struct OwnForm<double> {
  static bool Is(double value, std::string_view stored, LcfOutputStream&) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return HasOneForm(value) && IsLittleEndian<8>(stored, 1, [bits](size_t) { return bits; });
  }
};

// Whether `text`, not ASCII, is written as `stored`: shown by decoding
// `stored` (a look-up a character) where that shows it, else written.
inline bool EncodesAs(const std::string& text, std::string_view stored, LcfOutputStream& scratch) {
  return scratch.Text().DecodesExactlyTo(stored, text) || WrittenAs(text, stored, scratch);
}

template <>
struct OwnForm<std::string> {
  // Every code page of the game agrees with ASCII, so ASCII text is written
  // as itself; other text goes through its code page.
  static bool Is(const std::string& value, std::string_view stored, LcfOutputStream& scratch) {
    return IsAsciiText(value) ? stored == value : EncodesAs(value, stored, scratch);
  }
};

template <>
struct OwnForm<std::vector<uint8_t>> {
  static bool Is(const std::vector<uint8_t>& value, std::string_view stored, LcfOutputStream&) {
    return stored.size() == value.size() &&
           (value.empty() || std::memcmp(stored.data(), value.data(), value.size()) == 0);
  }
};

template <>
struct OwnForm<std::vector<bool>> {
  static bool Is(const std::vector<bool>& value, std::string_view stored, LcfOutputStream&) {
    return IsLittleEndian<1>(stored, value.size(), [&value](size_t i) { return value[i] ? 1u : 0u; });
  }
};

template <class E>
struct OwnFormOfNumbers {
  static bool Is(const std::vector<E>& value, std::string_view stored, LcfOutputStream&) {
    using Bits = std::make_unsigned_t<E>;
    return IsLittleEndian<sizeof(E)>(stored, value.size(),
                                     [&value](size_t i) { return static_cast<Bits>(value[i]); });
  }
};
template <>
struct OwnForm<std::vector<int16_t>> : OwnFormOfNumbers<int16_t> {};
template <>
struct OwnForm<std::vector<uint32_t>> : OwnFormOfNumbers<uint32_t> {};
template <>
struct OwnForm<std::vector<int32_t>> : OwnFormOfNumbers<int32_t> {};

// The length of a command's text that is not ASCII, as `stored` holds it
// at `at` in its shortest form; moves `at` past it. False where there is
// none: the text's own length cannot be known without encoding it.
inline bool TextLengthAt(std::string_view stored, size_t& at, uint32_t& length) {
  uint32_t value = 0;
  for (size_t i = at; i < stored.size() && i < at + 5; ++i) {
    const auto byte = static_cast<uint8_t>(stored[i]);
    value = value << 7 | (byte & 0x7F);
    if (byte & 0x80) continue;
    length = value;
    return IsBerAt(stored, at, value) && stored.size() - at >= length;
  }
  return false;
}

// Event commands fill most of a map and many a save: each command's
// numbers and text are compared where they stand, in the order the writer
// writes them (code, indent, text length and text, parameter count and
// parameters; four 0 bytes at the end); text beyond ASCII by decoding its
// bytes (EncodesAs). A list whose text that does not show, or with a
// command of code 0 (which cannot be written), goes the written way.
template <class Command>
struct OwnFormOfCommands {
  static bool Is(const std::vector<Command>& value, std::string_view stored, LcfOutputStream& scratch) {
    size_t at = 0;
    for (const Command& command : value) {
      if (command.code == 0) return WrittenAs(value, stored, scratch);
      const std::string& text = command.string;
      if (!IsBerAt(stored, at, static_cast<uint32_t>(command.code)) ||
          !IsBerAt(stored, at, static_cast<uint32_t>(command.indent)))
        return false;
      uint32_t length = static_cast<uint32_t>(text.size());
      if (IsAsciiText(text)) {
        if (!IsBerAt(stored, at, length) || stored.size() - at < length || stored.compare(at, length, text) != 0)
          return false;
      } else if (!TextLengthAt(stored, at, length) ||
                 !scratch.Text().DecodesExactlyTo(stored.substr(at, length), text)) {
        return WrittenAs(value, stored, scratch);
      }
      at += length;
      if (!IsBerAt(stored, at, static_cast<uint32_t>(command.parameters.size()))) return false;
      for (int32_t parameter : command.parameters)
        if (!IsBerAt(stored, at, static_cast<uint32_t>(parameter))) return false;
    }
    return stored.size() - at == 4 && stored.compare(at, 4, std::string_view("\0\0\0\0", 4)) == 0;
  }
};
template <>
struct OwnForm<std::vector<EventCommand>> : OwnFormOfCommands<EventCommand> {};

}  // namespace tamarak
