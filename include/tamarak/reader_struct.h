// The record framework: field descriptors, the per-type descriptor
// StructInfo<S>, and the generic chunk codec that reads, writes and sizes
// any record type from its field table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "tamarak/reader_lcf.h"
#include "tamarak/writer_lcf.h"
#include "tamarak/xml_reader.h"
#include "tamarak/xml_writer.h"

namespace tamarak {

// The names of the value kinds, as the record tables spell them.
using int32 = int32_t;
using int16 = int16_t;
using uint8 = uint8_t;
using uint32 = uint32_t;
using string = std::string;
template <class T>
using vector = std::vector<T>;

// One field of record type S: its chunk id, its XML element name, and the
// codec of its value kind.
template <class S>
class FieldInfo {
 public:
  constexpr FieldInfo(int32_t field_id, const char* field_name) : id(field_id), name(field_name) {}

  virtual void ReadValue(S& record, LcfInputStream& stream, uint32_t length) const = 0;
  virtual void WriteValue(const S& record, LcfOutputStream& stream) const = 0;
  virtual int32_t ValueSize(const S& record, LcfOutputStream& stream) const = 0;
  virtual bool MatchesDefault(const S& record, const S& defaults) const = 0;
  virtual void WriteValueXml(const S& record, XmlOutput& out) const = 0;
  virtual void BeginValueXml(S& record, XmlInput& in) const = 0;
  // False when the text held no value of the field's kind.
  virtual bool ParseValueXml(S& record, const std::string& text) const = 0;

  const int32_t id;
  const char* const name;
};

// The value codec of kind T; specialised per kind (value_codecs.h and the
// hand-written kinds). The primary template is the nested record.
template <class T, class = void>
struct ValueCodec;

template <class S, class T>
class TypedFieldInfo final : public FieldInfo<S> {
 public:
  constexpr TypedFieldInfo(int32_t field_id, const char* field_name, T S::*field_member)
      : FieldInfo<S>(field_id, field_name), member(field_member) {}

  void ReadValue(S& record, LcfInputStream& stream, uint32_t length) const override {
    ValueCodec<T>::ReadValue(record.*member, stream, length);
  }
  void WriteValue(const S& record, LcfOutputStream& stream) const override {
    ValueCodec<T>::WriteValue(record.*member, stream);
  }
  int32_t ValueSize(const S& record, LcfOutputStream& stream) const override {
    return ValueCodec<T>::ValueSize(record.*member, stream);
  }
  bool MatchesDefault(const S& record, const S& defaults) const override {
    return ValueCodec<T>::MatchesDefault(record.*member, defaults.*member);
  }
  void WriteValueXml(const S& record, XmlOutput& out) const override {
    ValueCodec<T>::WriteValueXml(this->name, record.*member, out);
  }
  void BeginValueXml(S& record, XmlInput& in) const override { ValueCodec<T>::BeginValueXml(record.*member, in); }
  bool ParseValueXml(S& record, const std::string& text) const override {
    return ValueCodec<T>::ParseValueXml(record.*member, text);
  }

  T S::*const member;
};

// True for the codec of a list of records (it says so with `record_list`).
template <class Codec, class = void>
struct IsRecordListCodec : std::false_type {};
template <class Codec>
struct IsRecordListCodec<Codec, std::void_t<decltype(Codec::record_list)>> : std::true_type {};

// Reads the single BER integer that must fill a chunk of `length` bytes
// exactly; a chunk that holds anything else breaks `rule`.
int32_t ReadChunkInt(LcfInputStream& stream, uint32_t length, const char* rule);

// The computed byte size of the field that follows it (same member). It
// has no XML form; the value read is dropped, the value written is computed.
template <class S, class T>
class SizeFieldInfo final : public FieldInfo<S> {
 public:
  constexpr SizeFieldInfo(int32_t field_id, T S::*counted) : FieldInfo<S>(field_id, ""), member(counted) {}
  // It sizes the counted field once more, which a record list's planned
  // sizes would not expect; size fields count arrays and command lists.
  static_assert(!IsRecordListCodec<ValueCodec<T>>::value, "a size field cannot count a record list");

  void ReadValue(S&, LcfInputStream& stream, uint32_t length) const override {
    ReadChunkInt(stream, length, "length >= 1 && length <= 5");
  }
  void WriteValue(const S& record, LcfOutputStream& stream) const override {
    stream.WriteInt(ValueCodec<T>::ValueSize(record.*member, stream));
  }
  int32_t ValueSize(const S& record, LcfOutputStream& stream) const override {
    return BerSize(ValueCodec<T>::ValueSize(record.*member, stream));
  }
  // Left out exactly when the field it counts is left out, so a size chunk
  // never stands without its data.
  bool MatchesDefault(const S& record, const S& defaults) const override {
    return ValueCodec<T>::MatchesDefault(record.*member, defaults.*member);
  }
  void WriteValueXml(const S&, XmlOutput&) const override {}
  void BeginValueXml(S&, XmlInput&) const override {}
  bool ParseValueXml(S&, const std::string&) const override { return true; }

  T S::*const member;
};

template <class S, class = void>
struct HasIdMember : std::false_type {};
template <class S>
struct HasIdMember<S, std::void_t<decltype(&S::id)>> : std::true_type {};

// The descriptor of record type S. `name` and `fields` are defined with the
// record's table; everything else is generic.
template <class S>
struct StructInfo {
  static const char* const name;
  // In ascending chunk id order, ended by a null pointer.
  static const FieldInfo<S>* const* const fields;
  static constexpr bool has_id = HasIdMember<S>::value;

  using IdMap = std::map<int32_t, const FieldInfo<S>*>;
  using NameMap = std::map<std::string, const FieldInfo<S>*>;
  static const IdMap& FieldsById();
  static const NameMap& FieldsByName();
  // A default-constructed record, kept for comparing against.
  static const S& Defaults();

  static void ReadRecord(S& record, LcfInputStream& stream);
  // The list operations serve record types with an id only (the list
  // codec checks that at compile time).
  static void ReadRecordList(std::vector<S>& list, LcfInputStream& stream);
  static void WriteRecord(const S& record, LcfOutputStream& stream);
  static void WriteRecordList(const std::vector<S>& list, LcfOutputStream& stream);
  static int32_t RecordSize(const S& record, LcfOutputStream& stream);
  static int32_t RecordListSize(const std::vector<S>& list, LcfOutputStream& stream);
  // The chunks of every field that differs from the defaults, without the
  // terminating 0. With `trace`, each field name is printed on standard
  // output, followed by " -> default" when the field is left out.
  static void WriteFields(const S& record, LcfOutputStream& stream, bool trace);

  static void WriteRecordXml(const S& record, XmlOutput& out);
  static void WriteRecordListXml(const std::vector<S>& list, XmlOutput& out);
  static void BeginRecordXml(S& record, XmlInput& in);
  static void BeginRecordListXml(std::vector<S>& list, XmlInput& in);
};

// Warns, through the stream's diagnostics, about a chunk skipped because its
// length does not fit its field.
void WarnSkippedChunk(LcfInputStream& stream, const char* record_name, int32_t id, int32_t length, const char* rule);

template <class S>
const typename StructInfo<S>::IdMap& StructInfo<S>::FieldsById() {
  // Built once, on first use, even when several threads start at once.
  static const IdMap map = [] {
    IdMap by_id;
    for (auto field = fields; *field; ++field) by_id[(*field)->id] = *field;
    return by_id;
  }();
  return map;
}

template <class S>
const typename StructInfo<S>::NameMap& StructInfo<S>::FieldsByName() {
  static const NameMap map = [] {
    NameMap by_name;
    for (auto field = fields; *field; ++field) by_name[(*field)->name] = *field;
    return by_name;
  }();
  return map;
}

template <class S>
const S& StructInfo<S>::Defaults() {
  static const S defaults;
  return defaults;
}

template <class S>
void StructInfo<S>::ReadRecord(S& record, LcfInputStream& stream) {
  const IdMap& by_id = FieldsById();
  while (!stream.Eof()) {
    int32_t id = stream.ReadInt();
    if (id == 0) break;
    int32_t length = stream.ReadInt();
    if (length < 0) throw LcfError("negative chunk length");
    if (length == 0) continue;
    if (static_cast<size_t>(length) > stream.Remaining()) throw LcfError("chunk runs past the end of the file");
    auto found = by_id.find(id);
    if (found == by_id.end()) {
      stream.Seek(length);
      continue;
    }
    int32_t start = stream.Tell();
    try {
      found->second->ReadValue(record, stream, static_cast<uint32_t>(length));
    } catch (const ChunkLengthError& error) {
      WarnSkippedChunk(stream, name, id, length, error.what());
      stream.Seek(int64_t(start) + length - stream.Tell());
    }
  }
}

template <class S>
void StructInfo<S>::ReadRecordList(std::vector<S>& list, LcfInputStream& stream) {
  int32_t count = stream.ReadInt();
  if (count < 0) throw LcfError("negative list count");
  // Each element takes at least one byte, so a count larger than what is
  // left of the file cannot be right.
  if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("list count larger than the file");
  stream.TakeListElements(list.size(), static_cast<size_t>(count), sizeof(S), name);
  list.resize(static_cast<size_t>(count));
  for (S& element : list) {
    // At the end of the file ReadInt gives 0, which would invent elements.
    if (stream.Remaining() == 0) throw LcfError("list ends before its count");
    if constexpr (has_id) element.id = stream.ReadInt();
    ReadRecord(element, stream);
  }
}

template <class S>
void StructInfo<S>::WriteFields(const S& record, LcfOutputStream& stream, bool trace) {
  LcfOutputStream::WriteScope scope(stream);
  const S& defaults = Defaults();
  int32_t previous = -1;
  for (auto field = fields; *field; ++field) {
    const FieldInfo<S>& info = **field;
    if (info.id < previous) {
      std::fprintf(stderr, "field order mismatch: %d after %d in struct %s\n", info.id, previous, name);
      std::fflush(stderr);
    }
    previous = info.id;
    if (trace) std::printf("\n%s", info.name);
    if (info.MatchesDefault(record, defaults)) {
      if (trace) std::printf(" -> default");
      continue;
    }
    stream.WriteInt(info.id);
    stream.WriteInt(info.ValueSize(record, stream));
    stream.SetField(name, info.name);
    info.WriteValue(record, stream);
  }
}

template <class S>
void StructInfo<S>::WriteRecord(const S& record, LcfOutputStream& stream) {
  stream.SkipPlanned(&record, &name);
  WriteFields(record, stream, false);
  stream.WriteInt(0);
}

template <class S>
void StructInfo<S>::WriteRecordList(const std::vector<S>& list, LcfOutputStream& stream) {
  stream.WriteInt(static_cast<int32_t>(list.size()));
  for (const S& element : list) {
    if constexpr (has_id) stream.WriteInt(element.id);
    WriteRecord(element, stream);
  }
}

template <class S>
int32_t StructInfo<S>::RecordSize(const S& record, LcfOutputStream& stream) {
  int32_t planned = stream.PlannedSize(&record, &name);
  if (planned >= 0) return planned;
  size_t slot = stream.BeginSizing(&record, &name);
  const S& defaults = Defaults();
  int32_t size = 1;
  for (auto field = fields; *field; ++field) {
    const FieldInfo<S>& info = **field;
    if (info.MatchesDefault(record, defaults)) continue;
    int32_t value_size = info.ValueSize(record, stream);
    size += BerSize(info.id) + BerSize(value_size) + value_size;
  }
  stream.EndSizing(slot, size);
  return size;
}

template <class S>
int32_t StructInfo<S>::RecordListSize(const std::vector<S>& list, LcfOutputStream& stream) {
  int32_t planned = stream.PlannedSize(&list, &fields);
  if (planned >= 0) return planned;
  size_t slot = stream.BeginSizing(&list, &fields);
  int32_t size = BerSize(static_cast<int32_t>(list.size()));
  for (const S& element : list) {
    if constexpr (has_id) size += BerSize(element.id);
    size += RecordSize(element, stream);
  }
  stream.EndSizing(slot, size);
  return size;
}

}  // namespace tamarak

#include "tamarak/value_codecs.h"
