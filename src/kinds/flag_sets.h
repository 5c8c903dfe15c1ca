// The codec of the flag sets (record_kinds.h): named booleans packed into
// the bits of one chunk body.
#pragma once

#include "records/record_codec.h"
#include "tamarak/record_kinds.h"

namespace tamarak {

template <class S>
struct FlagInfo {
  bool S::*member;
  const char* name;
};

// The value codec of flag set S: flag i is bit (i mod 8) of byte (i div 8).
// Its table of flags is the flag set's member table in the record model
// too (record_model_types.cpp), so every form names them from it.
template <class S>
struct FlagsCodec {
  using Set = S;
  static const char* const name;
  // In bit order, ended by an entry whose name is null.
  static const FlagInfo<S> flags[];
  static int32_t Count() {
    int32_t count = 0;
    while (flags[count].name) ++count;
    return count;
  }
  static int32_t MaxSize() { return (Count() + 7) / 8; }
  // Flag sets of up to 64 flags.
  static constexpr int32_t kMaxBytes = 8;

  // The codec's own bytes of the value; returns how many.
  static int32_t Encode(const S& value, uint8_t* bytes) {
    int32_t size = 0;
    for (int32_t i = 0; flags[i].name; ++i)
      if (value.*flags[i].member) size = i / 8 + 1;
    if (size == 0) size = 1;
    for (int32_t index = 0; index < size; ++index) {
      uint8_t byte = 0;
      for (int32_t i = index * 8; i < index * 8 + 8 && flags[i].name; ++i)
        if (value.*flags[i].member) byte |= static_cast<uint8_t>(1 << (i % 8));
      bytes[index] = byte;
    }
    return size;
  }

  // Bits beyond the last flag are dropped, and so is a byte that holds no
  // flag set (the chunk keeps its bytes).
  static void ReadValue(S& value, LcfInputStream& stream, uint32_t length) {
    if (length < 1 || length > static_cast<uint32_t>(MaxSize()))
      throw ChunkLengthError("length >= 1 && length <= max_size");
    uint8_t stored[kMaxBytes] = {};
    for (uint32_t i = 0; i < length; ++i) stream.Read(stored[i]);
    for (int32_t i = 0; flags[i].name; ++i)
      if (static_cast<uint32_t>(i / 8) < length) value.*flags[i].member = (stored[i / 8] >> (i % 8)) & 1;
  }

  // Bytes up to the one that holds the last flag set, at least one.
  static int32_t ValueSize(const S& value, LcfOutputStream&) {
    int32_t last = 0;
    for (int32_t i = 0; flags[i].name; ++i)
      if (value.*flags[i].member) last = i / 8;
    return last + 1;
  }

  static void WriteValue(const S& value, LcfOutputStream& stream) {
    uint8_t bytes[kMaxBytes];
    int32_t size = Encode(value, bytes);
    for (int32_t i = 0; i < size; ++i) stream.Write(bytes[i]);
  }

  // A flag set is always written, like a nested record.
  static bool MatchesDefault(const S&, const S&) { return false; }
};

#define TAMARAK_FLAG_SET(T)                        \
  template <>                                      \
  const char* const FlagsCodec<T>::name;           \
  template <>                                      \
  const FlagInfo<T> FlagsCodec<T>::flags[];        \
  template <>                                      \
  struct ValueCodec<T> : FlagsCodec<T> {};
#include "tamarak/tables/flags.def"

}  // namespace tamarak
