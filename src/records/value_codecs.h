// The value codecs of the primitive kinds, the arrays, nested records and
// record lists: how a value is read from a chunk body, written, sized,
// and compared with its default.
#pragma once

#include "records/record_codec.h"

namespace tamarak {

// The chunk length of a single value of a fixed-size kind.
template <class T>
struct LcfSizeT;
template <>
struct LcfSizeT<bool> : std::integral_constant<uint32_t, 1> {};
template <>
struct LcfSizeT<uint8_t> : std::integral_constant<uint32_t, 1> {};
template <>
struct LcfSizeT<double> : std::integral_constant<uint32_t, 8> {};

template <>
struct ValueCodec<int32_t> {
  static void ReadValue(int32_t& value, LcfInputStream& stream, uint32_t length) {
    value = ReadChunkInt(stream, length, "length >= 1 && length <= 5");
  }
  static void WriteValue(int32_t value, LcfOutputStream& stream) { stream.WriteInt(value); }
  static int32_t ValueSize(int32_t value, LcfOutputStream&) { return BerSize(value); }
  static bool MatchesDefault(int32_t value, int32_t defaults) { return value == defaults; }
};

template <>
struct ValueCodec<bool> {
  // Read as a BER integer, written as a raw byte: the two agree on 00 and 01.
  static void ReadValue(bool& value, LcfInputStream& stream, uint32_t length) {
    if (length != LcfSizeT<bool>::value) throw ChunkLengthError("length == LcfSizeT<T>::value");
    value = ReadChunkInt(stream, length, "length == LcfSizeT<T>::value") > 0;
  }
  static void WriteValue(bool value, LcfOutputStream& stream) { stream.Write(value); }
  static int32_t ValueSize(bool, LcfOutputStream&) { return 1; }
  static bool MatchesDefault(bool value, bool defaults) { return value == defaults; }
};

template <>
struct ValueCodec<uint8_t> {
  static void ReadValue(uint8_t& value, LcfInputStream& stream, uint32_t length) {
    if (length != LcfSizeT<uint8_t>::value) throw ChunkLengthError("length == LcfSizeT<T>::value");
    stream.Read(value);
  }
  static void WriteValue(uint8_t value, LcfOutputStream& stream) { stream.Write(value); }
  static int32_t ValueSize(uint8_t, LcfOutputStream&) { return 1; }
  static bool MatchesDefault(uint8_t value, uint8_t defaults) { return value == defaults; }
};

template <>
struct ValueCodec<double> {
  static void ReadValue(double& value, LcfInputStream& stream, uint32_t length) {
    if (length != LcfSizeT<double>::value) throw ChunkLengthError("length == LcfSizeT<T>::value");
    stream.Read(value);
  }
  static void WriteValue(double value, LcfOutputStream& stream) { stream.Write(value); }
  static int32_t ValueSize(double, LcfOutputStream&) { return 8; }
  // A NaN never matches, so it is always written.
  static bool MatchesDefault(double value, double defaults) { return value == defaults; }
};

template <>
struct ValueCodec<std::string> {
  // Text after a 0 byte and text that does not come back from its code
  // page are all the forms besides its own, and ReadString notes both.
  static constexpr bool kReadShowsForm = true;
  static void ReadValue(std::string& value, LcfInputStream& stream, uint32_t length) {
    stream.ReadString(length, value);
  }
  static void WriteValue(const std::string& value, LcfOutputStream& stream) { stream.WriteString(value); }
  static int32_t ValueSize(const std::string& value, LcfOutputStream& stream) {
    return stream.EncodedSize(value);
  }
  static bool MatchesDefault(const std::string& value, const std::string& defaults) { return value == defaults; }
};

// The primitive arrays: no count, the chunk length says how many elements.
template <class E>
struct ArrayCodec {
  static constexpr uint32_t kWidth = std::is_same_v<E, bool> ? 1 : sizeof(E);
  // A length that is no multiple of the element width leaves 1 to 3 bytes
  // that hold no element; they are stepped over, so that the next chunk is
  // read where it starts (and kept with the chunk's stored bytes).
  static void ReadValue(std::vector<E>& value, LcfInputStream& stream, uint32_t length) {
    stream.Read(value, length);
    if (length % kWidth) stream.Seek(length % kWidth);
  }
  static void WriteValue(const std::vector<E>& value, LcfOutputStream& stream) { stream.Write(value); }
  static int32_t ValueSize(const std::vector<E>& value, LcfOutputStream&) {
    return static_cast<int32_t>(value.size() * kWidth);
  }
  static bool MatchesDefault(const std::vector<E>& value, const std::vector<E>& defaults) {
    return value == defaults;
  }
};

template <>
struct ValueCodec<std::vector<int16_t>> : ArrayCodec<int16_t> {};
template <>
struct ValueCodec<std::vector<uint32_t>> : ArrayCodec<uint32_t> {};
template <>
struct ValueCodec<std::vector<uint8_t>> : ArrayCodec<uint8_t> {};
template <>
struct ValueCodec<std::vector<bool>> : ArrayCodec<bool> {};

// Signed 32-bit numbers, stored as the unsigned ones are; the game takes
// them as signed.
template <>
struct ValueCodec<std::vector<int32_t>> : ArrayCodec<int32_t> {
  static void ReadValue(std::vector<int32_t>& value, LcfInputStream& stream, uint32_t length) {
    std::vector<uint32_t> bits;
    ValueCodec<std::vector<uint32_t>>::ReadValue(bits, stream, length);
    value.assign(bits.begin(), bits.end());
  }
  static void WriteValue(const std::vector<int32_t>& value, LcfOutputStream& stream) {
    stream.Write(std::vector<uint32_t>(value.begin(), value.end()));
  }
};

// A record body that does not fill its chunk exactly (or ends at the end of
// the file) is read as it is, but cannot be written again the same way.
inline void CheckNestedLength(LcfInputStream& stream, int32_t start, uint32_t length, bool terminated,
                              const char* what = "a record") {
  stream.CheckNestedEnd(start, length, terminated, what);
}

// A nested record: its own record body inside the chunk, always written.
template <class R, class>
struct ValueCodec {
  static constexpr bool holds_records = true;
  static void ReadValue(R& value, LcfInputStream& stream, uint32_t length) {
    int32_t start = stream.Tell();
    CheckNestedLength(stream, start, length, StructInfo<R>::ReadRecord(value, stream));
  }
  static void WriteValue(const R& value, LcfOutputStream& stream) { StructInfo<R>::WriteRecord(value, stream); }
  static int32_t ValueSize(const R& value, LcfOutputStream& stream) { return StructInfo<R>::RecordSize(value, stream); }
  static bool MatchesDefault(const R&, const R&) { return false; }
};

// A list of records with ids; left out when empty.
template <class R>
struct ValueCodec<std::vector<R>, void> {
  static_assert(HasIdMember<R>::value, "only record types with an id occur in record lists");
  static constexpr bool record_list = true;
  static constexpr bool holds_records = true;
  static void ReadValue(std::vector<R>& value, LcfInputStream& stream, uint32_t length) {
    int32_t start = stream.Tell();
    StructInfo<R>::ReadRecordList(value, stream);
    CheckNestedLength(stream, start, length, true, "a list of records");
  }
  static void WriteValue(const std::vector<R>& value, LcfOutputStream& stream) {
    StructInfo<R>::WriteRecordList(value, stream);
  }
  static int32_t ValueSize(const std::vector<R>& value, LcfOutputStream& stream) {
    return StructInfo<R>::RecordListSize(value, stream);
  }
  static bool MatchesDefault(const std::vector<R>& value, const std::vector<R>& defaults) {
    return value.empty() && defaults.empty();
  }
};

}  // namespace tamarak
