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

#include "records/held_bytes.h"
#include "streams/input_stream.h"
#include "records/layout_recorder.h"
#include "records/record_agreements.h"
#include "model/record_model_types.h"
#include "streams/output_stream.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace tamarak {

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
  // What the member holds beyond its own size (held_bytes.h).
  virtual size_t MemberHeldBytes(const S&) const { return 0; }
  // The first rule between fields (record_agreements.h) that the records
  // the field holds break; empty when they keep them or it holds none.
  virtual std::string DisagreementInside(const S&) const { return ""; }
  // The type of the value, for walkers of the record model
  // (record_model.h); a size field gives its int32 count's.
  virtual const ValueType& Type() const = 0;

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
    DiscardDiagnostics quiet;
    in.SetDiagnostics(&quiet, "(stored bytes)");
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

template <class T>
std::string RecordsDisagreement(const T& value);

template <class S, class T>
class TypedFieldInfo final : public FieldInfo<S> {
 public:
  constexpr TypedFieldInfo(int32_t field_id, const char* field_name, T S::*field_member)
      : FieldInfo<S>(field_id, field_name), member(field_member) {}

  size_t MemberHeldBytes(const S& record) const override { return HeldBytes(record.*member); }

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
  std::string DisagreementInside(const S& record) const override { return RecordsDisagreement(record.*member); }
  const ValueType& Type() const override { return ModelType<T>::Get(); }

  T S::*const member;
};

// True for the codec of a list of records (it says so with `record_list`).
template <class Codec, class = void>
struct IsRecordListCodec : std::false_type {};
template <class Codec>
struct IsRecordListCodec<Codec, std::void_t<decltype(Codec::record_list)>> : std::true_type {};

// Why a file cut short in a chunk header is damaged.
constexpr const char* kCutInChunkId = "the file ends inside a chunk id: it was cut short";
constexpr const char* kCutAfterChunkId = "the file ends after a chunk id, where its length should be: it was cut short";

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
  const ValueType& Type() const override { return ModelType<int32_t>::Get(); }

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
  // What the reader asks of each row, looked up once per chunk.
  enum RowFlag : uint8_t {
    kSize = 1,           // a size field
    kHoldsRecords = 2,   // a nested record or record list (FieldInfo::HoldsRecords)
    kAlwaysWritten = 4,  // written even at its default (see FieldInfo::IsDefault)
    kEmptyDefault = 8,   // the codec's form of the default takes no bytes, so a
                         // zero-length chunk is that default's own form
  };
  std::vector<uint8_t> flags;
  // The rows with kAlwaysWritten.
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
  static void ReadChunk(S& record, LcfInputStream& stream, LayoutRecorder& recorder, const TableIndex& index,
                        int32_t id, uint32_t length);
  static void CheckSizeChunks(LayoutRecorder& recorder, LcfInputStream& stream);

  // One chunk as a record with a layout writes it: from the field of row
  // `row`, or (`from_stored`, and always for a kept chunk) as its stored bytes.
  struct Chunk {
    int32_t id;
    int row;
    std::string_view stored;
    bool from_stored;
  };
  // Throws LcfError for a layout no reading gives (one changed by hand):
  // a chunk id 0, a row the table does not have or that holds another
  // chunk id, a row twice, stored bytes outside the layout's.
  static void CheckLayout(const RecordLayout& layout);
  template <class Visit, class Skip>
  static void ForEachStoredChunk(const S& record, LcfOutputStream& stream, Visit&& visit, Skip&& skip);
  static int32_t BodySize(const S& record, const Chunk& chunk, LcfOutputStream& stream);
  static void WriteBody(const S& record, const Chunk& chunk, LcfOutputStream& stream);
  // The length of the chunk that field `row` is written as.
  static int32_t WrittenLength(const S& record, int row, LcfOutputStream& stream);
  static void WriteStoredFields(const S& record, LcfOutputStream& stream, bool trace);

 public:

  // The rules between fields that a document of the record must keep
  // (record_agreements.h), ended by kEnd.
  static const Agreement<S>* const agreements;
  // The first rule that the record or a record it holds breaks, with the
  // name of the record type; empty when they keep them all.
  static std::string Disagreement(const S& record);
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
std::enable_if_t<IsTableRecord<S>::value, size_t> HeldBytes(const S& record) {
  size_t held = 0;
  for (auto field = StructInfo<S>::fields; *field; ++field) held += (*field)->MemberHeldBytes(record);
  return held;
}

// What one new element of a list of S takes: itself and its defaults.
template <class S>
size_t ElementBytes() {
  static const size_t bytes = sizeof(S) + HeldBytes(StructInfo<S>::Defaults());
  return bytes;
}

template <class S>
bool StructInfo<S>::ReadRecord(S& record, LcfInputStream& stream) {
  const TableIndex& index = Index();
  LayoutRecorder recorder;
  bool terminated = false;
  while (!stream.Eof()) {
    stream.ClearNoncanonical();
    const int32_t at = stream.Tell();
    int32_t id = stream.ReadInt();
    if (id == 0) {
      // Zero groups of an integer that the end of the file cut off are a
      // file cut short in a chunk id, not the end of a record.
      if (stream.Eof() && stream.Tell() > at) throw LcfError(kCutInChunkId);
      terminated = !stream.Eof();
      if (stream.Noncanonical())
        stream.MarkIrregular(at, "the 0 that ends a record takes more than one byte", "write it in one");
      break;
    }
    int32_t length = stream.ReadInt();
    // The game engine would read a missing length as 0, but no writer ends
    // a file there: it was cut short, and what followed is lost.
    if (stream.Eof()) throw LcfError(kCutAfterChunkId);
    if (stream.Noncanonical())
      stream.MarkIrregular(at, "a chunk header takes more bytes than needed", "write it in its shortest form");
    if (length < 0) throw LcfError("negative chunk length");
    if (static_cast<size_t>(length) > stream.Remaining()) throw LcfError("chunk runs past the end of the file");
    ReadChunk(record, stream, recorder, index, id, static_cast<uint32_t>(length));
  }
  CheckSizeChunks(recorder, stream);
  // Without a deviation so far each chunk is a field's, stored once.
  if (recorder.AlwaysWrittenSeen() < index.always_written.size()) recorder.MarkDeviating();
  record.layout.reset(recorder.Finish(stream));
  return terminated;
}

template <class S>
void StructInfo<S>::ReadRootRecord(S& record, LcfInputStream& stream) {
  // The root is written without a terminating 0.
  if (ReadRecord(record, stream))
    stream.MarkIrregular(stream.Tell() - 1, "the file ends with a 0 that files of this kind leave out",
                         "leave it out");
}

template <class S>
void StructInfo<S>::ReadRecordList(std::vector<S>& list, LcfInputStream& stream) {
  stream.ClearNoncanonical();
  const int32_t at = stream.Tell();
  int32_t count = stream.ReadInt();
  if (stream.Noncanonical()) stream.MarkIrregular(at, "a list count takes more bytes than needed", "shorten it");
  if (count < 0) throw LcfError("negative list count");
  // Each element takes at least one byte, so a count larger than what is
  // left of the file cannot be right.
  if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("list count larger than the file");
  stream.TakeListElements(list.size(), static_cast<size_t>(count), ElementBytes<S>(), name);
  list.resize(static_cast<size_t>(count));
  for (S& element : list) {
    // At the end of the file ReadInt gives 0, which would invent elements.
    if (stream.Remaining() == 0) throw LcfError("list ends before its count");
    if constexpr (has_id) {
      stream.ClearNoncanonical();
      const int32_t id_at = stream.Tell();
      element.id = stream.ReadInt();
      if (stream.Noncanonical()) stream.MarkIrregular(id_at, "a record id takes more bytes than needed", "shorten it");
    }
    if (!ReadRecord(element, stream))
      stream.MarkIrregular(stream.Tell(), "a list ends with the file, without the 0 that ends its last record",
                           "add the 0");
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

template <class S>
std::string StructInfo<S>::Disagreement(const S& record) {
  std::string why = FirstDisagreement(record, Defaults(), agreements);
  if (!why.empty()) return std::string(name) + ": " + why;
  for (auto field = fields; *field; ++field) {
    why = (*field)->DisagreementInside(record);
    if (!why.empty()) return why;
  }
  return "";
}

// A nested record or a list of records: the first rule they break.
template <class T>
std::string RecordsDisagreement(const T& value) {
  if constexpr (IsRecordListCodec<ValueCodec<T>>::value) {
    for (const auto& element : value) {
      std::string why = StructInfo<typename T::value_type>::Disagreement(element);
      if (!why.empty()) return why;
    }
    return "";
  } else if constexpr (HoldsRecordsCodec<ValueCodec<T>>::value) {
    return StructInfo<T>::Disagreement(value);
  } else {
    return "";
  }
}

}  // namespace tamarak

#include "records/record_layout_codec.h"
#include "records/value_codecs.h"
