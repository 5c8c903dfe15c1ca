// The record framework: field descriptors, the per-type descriptor
// StructInfo<S>, and the generic chunk codec that reads, writes and sizes
// any record type from its field table.
#pragma once

#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tamarak/reader_lcf.h"
#include "tamarak/record_layout.h"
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

  // Whether `stored`, bytes of this field's chunk, read back (in code page
  // `encoding`) as the value the record holds now. Bytes that the field's
  // rule cannot read, and no bytes at all, stand for the default, as they
  // do when a file is read.
  virtual bool StoredBytesHold(const S& record, const S& defaults, std::string_view stored,
                               const std::string& encoding) const = 0;
  // Puts the default value back, so that a field stored twice takes the
  // value of its later chunk alone.
  virtual void ResetValue(S& record, const S& defaults) const = 0;
  // The member of `record` the field stands for (for a size field, the
  // member it counts).
  virtual const void* Member(const S& record) const = 0;
  virtual bool IsSize() const { return false; }
  // For a size field, the value it holds when the field it counts takes
  // `length` bytes.
  virtual int32_t SizeForLength(int32_t length) const { return length; }
  // Whether the value is the default's, by value: unlike MatchesDefault
  // also for the kinds that are always written (nested records, flag sets,
  // fixed layouts). A record with a layout leaves such a field out when its
  // file did and the value is still the default.
  virtual bool IsDefault(const S& record, const S& defaults) const = 0;
  // Nested records and record lists remember their own layouts; the chunk
  // that holds them never keeps bytes of its own.
  virtual bool HoldsRecords() const = 0;

  const int32_t id;
  const char* const name;
};

// The value codec of kind T; specialised per kind (value_codecs.h and the
// hand-written kinds). The primary template is the nested record.
template <class T, class = void>
struct ValueCodec;

// True for the codecs of nested records and record lists.
template <class Codec, class = void>
struct HoldsRecordsCodec : std::false_type {};
template <class Codec>
struct HoldsRecordsCodec<Codec, std::void_t<decltype(Codec::holds_records)>> : std::true_type {};

// Values compare with ==, doubles by their bits: the document carries a
// NaN's sign but not its payload, so any NaN of the same sign counts as the
// same value.
template <class T>
bool SameValue(const T& a, const T& b) {
  return a == b;
}
inline bool SameValue(double a, double b) {
  if (a != a && b != b) return std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether stored bytes read back as `value` (see FieldInfo::StoredBytesHold).
template <class T>
bool StoredBytesGive(const T& value, const T& defaults, std::string_view stored, const std::string& encoding) {
  T read = defaults;
  if (!stored.empty()) {
    LcfInputStream in(LcfInputStream::FromMemory{}, std::string(stored), encoding);
    try {
      ValueCodec<T>::ReadValue(read, in, static_cast<uint32_t>(stored.size()));
    } catch (const ChunkLengthError&) {
      read = defaults;
    } catch (const LcfError&) {
      return false;
    }
  }
  return SameValue(read, value);
}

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
  bool StoredBytesHold(const S& record, const S& defaults, std::string_view stored,
                       const std::string& encoding) const override {
    return StoredBytesGive(record.*member, defaults.*member, stored, encoding);
  }
  void ResetValue(S& record, const S& defaults) const override { record.*member = defaults.*member; }
  const void* Member(const S& record) const override { return &(record.*member); }
  bool IsDefault(const S& record, const S& defaults) const override {
    return SameValue(record.*member, defaults.*member);
  }
  bool HoldsRecords() const override { return HoldsRecordsCodec<ValueCodec<T>>::value; }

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

// True for the codecs of arrays, whose size chunks count elements.
template <class Codec, class = void>
struct CountsElements : std::false_type {};
template <class Codec>
struct CountsElements<Codec, std::void_t<decltype(Codec::kWidth)>> : std::true_type {};

// The computed size of the field that follows it (same member): the number
// of elements of an array, the byte length of anything else. It has no XML
// form; the value read is dropped, the value written is computed.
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
    stream.WriteInt(SizeForLength(ValueCodec<T>::ValueSize(record.*member, stream)));
  }
  int32_t ValueSize(const S& record, LcfOutputStream& stream) const override {
    return BerSize(SizeForLength(ValueCodec<T>::ValueSize(record.*member, stream)));
  }
  int32_t SizeForLength(int32_t length) const override {
    if constexpr (CountsElements<ValueCodec<T>>::value) return length / static_cast<int32_t>(ValueCodec<T>::kWidth);
    return length;
  }
  // Left out exactly when the field it counts is left out, so a size chunk
  // never stands without its data.
  bool MatchesDefault(const S& record, const S& defaults) const override {
    return ValueCodec<T>::MatchesDefault(record.*member, defaults.*member);
  }
  void WriteValueXml(const S&, XmlOutput&) const override {}
  void BeginValueXml(S&, XmlInput&) const override {}
  bool ParseValueXml(S&, const std::string&) const override { return true; }
  // A size chunk is always computed from the field it counts.
  bool StoredBytesHold(const S&, const S&, std::string_view, const std::string&) const override { return false; }
  void ResetValue(S&, const S&) const override {}
  const void* Member(const S& record) const override { return &(record.*member); }
  bool IsSize() const override { return true; }
  bool IsDefault(const S& record, const S& defaults) const override {
    return SameValue(record.*member, defaults.*member);
  }
  bool HoldsRecords() const override { return false; }

  T S::*const member;
};

template <class S, class = void>
struct HasIdMember : std::false_type {};
template <class S>
struct HasIdMember<S, std::void_t<decltype(&S::id)>> : std::true_type {};

// What the record reader and writer look up by chunk id or by row of a
// record type's table, built once from the table.
struct TableIndex {
  // Rows are indexed with an int16_t and marked in a bitset while writing.
  static constexpr size_t kMaxRows = 512;
  // Chunk ids below this are looked up directly, the rest in `large_ids`.
  static constexpr int32_t kSmallIds = 512;

  std::vector<int16_t> small_ids;
  std::map<int32_t, int16_t> large_ids;
  // For a size field's row, the row of the field it counts; -1 elsewhere.
  std::vector<int16_t> counted;
  // For a counted field's row, the row of its size field; -1 elsewhere.
  std::vector<int16_t> size_of;
  // Whether the codec's form of the field's default takes no bytes at all,
  // so that a zero-length chunk is that default's own form.
  std::vector<bool> empty_default;
  // The rows written even at their default (see FieldInfo::IsDefault).
  std::vector<int16_t> always_written;
  bool has_sizes = false;

  // The row of chunk id `id`, or -1 when the table does not declare it.
  int Row(int32_t id) const {
    if (id >= 0 && id < kSmallIds) return small_ids[static_cast<size_t>(id)];
    auto found = large_ids.find(id);
    return found == large_ids.end() ? -1 : found->second;
  }
};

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

  static const TableIndex& Index();

  // Reads chunks up to a terminating 0 or the end of the file, and gives
  // the record the layout it was stored with when that is not the
  // canonical one. True when a terminating 0 ended the record.
  static bool ReadRecord(S& record, LcfInputStream& stream);
  // The root record of a file, which runs to the end of the file.
  static void ReadRootRecord(S& record, LcfInputStream& stream);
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

  // Puts a size chunk directly before each chunk of `chunks` whose row is
  // in `sized`, and nowhere else: where reading a file and reading a
  // document both leave them.
  static std::vector<StoredChunk> PlaceSizeChunks(const std::vector<StoredChunk>& chunks,
                                                  const std::bitset<TableIndex::kMaxRows>& sized);

 private:
  static void ReadChunk(S& record, LcfInputStream& stream, LayoutRecorder& recorder, int32_t id, uint32_t length);
  static void CheckSizeChunks(LayoutRecorder& recorder, LcfInputStream& stream);
  // Whether the record lacks a chunk that the canonical form always writes.
  static bool LacksAlwaysWritten(LayoutRecorder& recorder);

  // One chunk as a record with a layout writes it: from the field of row
  // `row`, or (`from_stored`, and always for a kept chunk) as its stored bytes.
  struct Chunk {
    int32_t id;
    int row;
    std::string_view stored;
    bool from_stored;
  };
  template <class Visit, class Skip>
  static void ForEachStoredChunk(const S& record, LcfOutputStream& stream, Visit&& visit, Skip&& skip);
  static int32_t BodySize(const S& record, const Chunk& chunk, LcfOutputStream& stream);
  static void WriteBody(const S& record, const Chunk& chunk, LcfOutputStream& stream);
  // The length of the chunk that field `row` is written as.
  static int32_t WrittenLength(const S& record, int row, LcfOutputStream& stream);
  static void WriteStoredFields(const S& record, LcfOutputStream& stream, bool trace);

 public:

  static void WriteRecordXml(const S& record, XmlOutput& out);
  static void WriteRecordListXml(const std::vector<S>& list, XmlOutput& out);
  static void BeginRecordXml(S& record, XmlInput& in);
  static void BeginRecordListXml(std::vector<S>& list, XmlInput& in);
};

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
const TableIndex& StructInfo<S>::Index() {
  static const TableIndex index = [] {
    TableIndex built;
    size_t rows = 0;
    while (fields[rows]) ++rows;
    if (rows > TableIndex::kMaxRows) throw std::logic_error(std::string("too many fields in ") + name);
    built.small_ids.assign(TableIndex::kSmallIds, -1);
    built.counted.assign(rows, -1);
    built.size_of.assign(rows, -1);
    built.empty_default.assign(rows, false);
    const S& defaults = Defaults();
    LcfOutputStream sizing(LcfOutputStream::ToMemory{}, "");
    for (size_t row = 0; row < rows; ++row) {
      const FieldInfo<S>& info = *fields[row];
      if (info.id >= 0 && info.id < TableIndex::kSmallIds) {
        built.small_ids[static_cast<size_t>(info.id)] = static_cast<int16_t>(row);
      } else {
        built.large_ids[info.id] = static_cast<int16_t>(row);
      }
      built.empty_default[row] = !info.IsSize() && info.ValueSize(defaults, sizing) == 0;
      if (!info.IsSize() && !info.MatchesDefault(defaults, defaults))
        built.always_written.push_back(static_cast<int16_t>(row));
      if (!info.IsSize()) continue;
      for (size_t other = 0; other < rows; ++other)
        if (other != row && !fields[other]->IsSize() && fields[other]->Member(defaults) == info.Member(defaults)) {
          built.counted[row] = static_cast<int16_t>(other);
          built.size_of[other] = static_cast<int16_t>(row);
          built.has_sizes = true;
        }
    }
    return built;
  }();
  return index;
}

template <class S>
bool StructInfo<S>::ReadRecord(S& record, LcfInputStream& stream) {
  LayoutRecorder recorder;
  bool terminated = false;
  while (!stream.Eof()) {
    stream.ClearNoncanonical();
    int32_t id = stream.ReadInt();
    if (id == 0) {
      terminated = !stream.Eof();
      if (stream.Noncanonical()) stream.MarkIrregular();
      break;
    }
    int32_t length = stream.ReadInt();
    // A chunk header in a longer form than the writer's, or cut off by the
    // end of the file, cannot be written again as it was.
    if (stream.Noncanonical() || stream.Eof()) stream.MarkIrregular();
    if (length < 0) throw LcfError("negative chunk length");
    if (static_cast<size_t>(length) > stream.Remaining()) throw LcfError("chunk runs past the end of the file");
    ReadChunk(record, stream, recorder, id, static_cast<uint32_t>(length));
  }
  CheckSizeChunks(recorder, stream);
  if (!recorder.Deviates() && LacksAlwaysWritten(recorder)) recorder.MarkDeviating();
  record.layout.reset(recorder.Finish(stream));
  return terminated;
}

template <class S>
bool StructInfo<S>::LacksAlwaysWritten(LayoutRecorder& recorder) {
  const std::vector<int16_t>& always = Index().always_written;
  if (always.empty()) return false;
  std::bitset<TableIndex::kMaxRows> stored;
  for (const StoredChunk* chunk = recorder.begin(); chunk != recorder.end(); ++chunk)
    if (chunk->field >= 0) stored.set(static_cast<size_t>(chunk->field));
  for (int16_t row : always)
    if (!stored[static_cast<size_t>(row)]) return true;
  return false;
}

template <class S>
void StructInfo<S>::ReadRootRecord(S& record, LcfInputStream& stream) {
  // The root is written without a terminating 0.
  if (ReadRecord(record, stream)) stream.MarkIrregular();
}

template <class S>
void StructInfo<S>::ReadChunk(S& record, LcfInputStream& stream, LayoutRecorder& recorder, int32_t id,
                              uint32_t length) {
  const uint32_t start = static_cast<uint32_t>(stream.Tell());
  const int row = Index().Row(id);
  const bool ascending = recorder.Ascending(id);
  if (row < 0) {
    recorder.Keep(id, start, length);
    stream.Seek(length);
    return;
  }
  const FieldInfo<S>& info = *fields[row];
  const int16_t row16 = static_cast<int16_t>(row);
  // A field stored twice: its earlier chunk is kept as bytes, and the value
  // is the later chunk's alone.
  if (!ascending && recorder.KeepEarlier(row16)) info.ResetValue(record, Defaults());
  if (info.IsSize()) {
    // Size chunks are computed when writing; one that disagrees with its
    // field is checked with the record's other chunks.
    if (length > 0) {
      try {
        info.ReadValue(record, stream, length);
      } catch (const ChunkLengthError&) {
        stream.Seek(int64_t(start) + length - stream.Tell());
      }
    }
    recorder.Field(id, row16, start, length, false, false);
    return;
  }
  if (length == 0) {
    // The value keeps its default; bytes are needed when the default's own
    // form is not empty.
    recorder.Field(id, row16, start, 0, !Index().empty_default[static_cast<size_t>(row)], true);
    return;
  }
  stream.ClearNoncanonical();
  try {
    info.ReadValue(record, stream, length);
  } catch (const ChunkLengthError&) {
    // Bytes the field's rule cannot read leave the default and are kept.
    stream.Seek(int64_t(start) + length - stream.Tell());
    recorder.Field(id, row16, start, length, true, true);
    return;
  }
  bool keep_bytes = stream.Noncanonical() && !info.HoldsRecords();
  // A nested record reads to its own end, which need not be its chunk's;
  // should the chunk be kept as bytes later, these are its bytes.
  if (info.HoldsRecords()) length = static_cast<uint32_t>(stream.Tell()) - start;
  recorder.Field(id, row16, start, length, keep_bytes, info.MatchesDefault(record, Defaults()));
}

namespace layout_detail {
// Whether the stored bytes of a size chunk are the writer's form of `size`.
inline bool IsBerOf(std::string_view stored, uint32_t size) {
  uint8_t bytes[5];
  int count = 0;
  for (int shift = 28; shift > 0; shift -= 7)
    if (size >= (1u << shift)) bytes[count++] = static_cast<uint8_t>(((size >> shift) & 0x7F) | 0x80);
  bytes[count++] = static_cast<uint8_t>(size & 0x7F);
  return stored == std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}
}  // namespace layout_detail

template <class S>
void StructInfo<S>::CheckSizeChunks(LayoutRecorder& recorder, LcfInputStream& stream) {
  const TableIndex& index = Index();
  if (!index.has_sizes) return;
  // A size chunk must stand directly before the chunk it counts and hold
  // its length; a counted chunk may be stored without one.
  bool regular = true;
  std::bitset<TableIndex::kMaxRows> sized;
  for (StoredChunk* chunk = recorder.begin(); chunk != recorder.end(); ++chunk) {
    if (chunk->field < 0) continue;
    // The canonical form puts the size chunk before the chunk it counts.
    const int16_t size_row = index.size_of[static_cast<size_t>(chunk->field)];
    if (size_row >= 0 && (chunk == recorder.begin() || (chunk - 1)->field != size_row)) recorder.MarkDeviating();
    const int16_t counted = index.counted[static_cast<size_t>(chunk->field)];
    if (counted < 0) continue;
    sized.set(static_cast<size_t>(counted));
    const StoredChunk* next = chunk + 1 == recorder.end() ? nullptr : chunk + 1;
    regular = regular && next && next->field == counted &&
              layout_detail::IsBerOf(stream.Bytes(chunk->offset, chunk->length),
                                     static_cast<uint32_t>(fields[chunk->field]->SizeForLength(
                                         static_cast<int32_t>(next->length))));
  }
  if (regular) return;
  stream.MarkIrregular();
  recorder.Replace(PlaceSizeChunks(std::vector<StoredChunk>(recorder.begin(), recorder.end()), sized));
}

template <class S>
std::vector<StoredChunk> StructInfo<S>::PlaceSizeChunks(const std::vector<StoredChunk>& chunks,
                                                        const std::bitset<TableIndex::kMaxRows>& sized) {
  const TableIndex& index = Index();
  std::vector<StoredChunk> placed;
  placed.reserve(chunks.size());
  for (const StoredChunk& chunk : chunks) {
    if (chunk.field >= 0 && index.counted[static_cast<size_t>(chunk.field)] >= 0) continue;
    int16_t size_row = chunk.field >= 0 ? index.size_of[static_cast<size_t>(chunk.field)] : -1;
    if (size_row >= 0 && sized[static_cast<size_t>(chunk.field)]) {
      StoredChunk size;
      size.id = fields[size_row]->id;
      size.field = size_row;
      placed.push_back(size);
    }
    placed.push_back(chunk);
  }
  return placed;
}

template <class S>
void StructInfo<S>::ReadRecordList(std::vector<S>& list, LcfInputStream& stream) {
  stream.ClearNoncanonical();
  int32_t count = stream.ReadInt();
  if (stream.Noncanonical()) stream.MarkIrregular();
  if (count < 0) throw LcfError("negative list count");
  // Each element takes at least one byte, so a count larger than what is
  // left of the file cannot be right.
  if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("list count larger than the file");
  stream.TakeListElements(list.size(), static_cast<size_t>(count), sizeof(S), name);
  list.resize(static_cast<size_t>(count));
  for (S& element : list) {
    // At the end of the file ReadInt gives 0, which would invent elements.
    if (stream.Remaining() == 0) throw LcfError("list ends before its count");
    if constexpr (has_id) {
      stream.ClearNoncanonical();
      element.id = stream.ReadInt();
      if (stream.Noncanonical()) stream.MarkIrregular();
    }
    if (!ReadRecord(element, stream)) stream.MarkIrregular();
  }
}

template <class S>
void StructInfo<S>::WriteFields(const S& record, LcfOutputStream& stream, bool trace) {
  LcfOutputStream::WriteScope scope(stream);
  if (record.layout) {
    WriteStoredFields(record, stream, trace);
    return;
  }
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
template <class Visit, class Skip>
void StructInfo<S>::ForEachStoredChunk(const S& record, LcfOutputStream& stream, Visit&& visit, Skip&& skip) {
  const RecordLayout& layout = *record.layout;
  const S& defaults = Defaults();
  const int rows = static_cast<int>(Index().counted.size());
  std::bitset<TableIndex::kMaxRows> in_layout;
  for (const StoredChunk& chunk : layout.chunks)
    if (chunk.field >= 0 && chunk.field < rows) in_layout.set(static_cast<size_t>(chunk.field));
  // A field the layout lacks is written when it differs from its default,
  // before the first stored chunk with a higher id.
  int row = 0;
  auto fields_before = [&](uint64_t limit) {
    for (; row < rows && static_cast<uint32_t>(fields[row]->id) < limit; ++row) {
      if (in_layout[static_cast<size_t>(row)]) continue;
      // A size chunk goes with its field: a stored field keeps the size
      // chunk it had or had not.
      const int16_t counted = Index().counted[static_cast<size_t>(row)];
      if ((counted >= 0 && in_layout[static_cast<size_t>(counted)]) || fields[row]->IsDefault(record, defaults)) {
        skip(row);
      } else {
        visit(Chunk{fields[row]->id, row, {}, false});
      }
    }
  };
  for (const StoredChunk& chunk : layout.chunks) {
    fields_before(static_cast<uint32_t>(chunk.id));
    if (chunk.field >= rows) continue;
    std::string_view stored = chunk.has_bytes ? layout.BytesOf(chunk) : std::string_view();
    bool from_stored = chunk.field < 0 || (chunk.has_bytes && fields[chunk.field]->StoredBytesHold(
                                                                   record, defaults, stored, stream.Encoding()));
    visit(Chunk{chunk.id, chunk.field, stored, from_stored});
  }
  fields_before(UINT64_MAX);
}

template <class S>
int32_t StructInfo<S>::WrittenLength(const S& record, int row, LcfOutputStream& stream) {
  const StoredChunk* chunk = record.layout ? record.layout->FindField(row) : nullptr;
  if (chunk && chunk->has_bytes &&
      fields[row]->StoredBytesHold(record, Defaults(), record.layout->BytesOf(*chunk), stream.Encoding()))
    return static_cast<int32_t>(chunk->length);
  return fields[row]->ValueSize(record, stream);
}

template <class S>
int32_t StructInfo<S>::BodySize(const S& record, const Chunk& chunk, LcfOutputStream& stream) {
  if (chunk.from_stored) return static_cast<int32_t>(chunk.stored.size());
  int counted = Index().counted[static_cast<size_t>(chunk.row)];
  if (counted >= 0) return BerSize(fields[chunk.row]->SizeForLength(WrittenLength(record, counted, stream)));
  return fields[chunk.row]->ValueSize(record, stream);
}

template <class S>
void StructInfo<S>::WriteBody(const S& record, const Chunk& chunk, LcfOutputStream& stream) {
  if (chunk.from_stored) {
    stream.WriteBytes(chunk.stored);
    return;
  }
  int counted = Index().counted[static_cast<size_t>(chunk.row)];
  if (counted >= 0) {
    stream.WriteInt(fields[chunk.row]->SizeForLength(WrittenLength(record, counted, stream)));
  } else {
    stream.SetField(name, fields[chunk.row]->name);
    fields[chunk.row]->WriteValue(record, stream);
  }
}

template <class S>
void StructInfo<S>::WriteStoredFields(const S& record, LcfOutputStream& stream, bool trace) {
  ForEachStoredChunk(
      record, stream,
      [&](const Chunk& chunk) {
        if (trace && chunk.row >= 0) std::printf("\n%s", fields[chunk.row]->name);
        if (trace && chunk.row < 0) std::printf("\nchunk 0x%02X", static_cast<unsigned>(chunk.id));
        stream.WriteInt(chunk.id);
        stream.WriteInt(BodySize(record, chunk, stream));
        WriteBody(record, chunk, stream);
      },
      [&](int row) {
        if (trace) std::printf("\n%s -> default", fields[row]->name);
      });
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
  int32_t size = 1;
  if (record.layout) {
    ForEachStoredChunk(
        record, stream,
        [&](const Chunk& chunk) {
          int32_t body = BodySize(record, chunk, stream);
          size += BerSize(chunk.id) + BerSize(body) + body;
        },
        [](int) {});
  } else {
    const S& defaults = Defaults();
    for (auto field = fields; *field; ++field) {
      const FieldInfo<S>& info = **field;
      if (info.MatchesDefault(record, defaults)) continue;
      int32_t value_size = info.ValueSize(record, stream);
      size += BerSize(info.id) + BerSize(value_size) + value_size;
    }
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
