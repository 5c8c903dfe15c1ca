// The record framework: field descriptors, the per-type descriptor
// StructInfo<S>, and the generic chunk codec that reads, writes and sizes
// any record type from its field table.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/held_bytes.h"
#include "records/own_forms.h"
#include "streams/input_stream.h"
#include "tamarak/record_layout.h"
#include "records/record_agreements.h"
#include "model/record_model_types.h"
#include "streams/output_stream.h"

namespace tamarak {

struct RecordDescriptor;

// What the framework does with a value of one C++ type, whatever record
// holds it: one table of operations per type, shared by every field of that
// type, so that the reader, writer and sizer are written once over an
// address and need no code per field.
struct ValueOps {
  void (*read)(void* value, LcfInputStream& stream, uint32_t length);
  void (*write)(const void* value, LcfOutputStream& stream);
  // Whether `stored` is what writing the value gives (own_forms.h), and the
  // value has no other form; `scratch` is where it may be written.
  bool (*own_form)(const void* value, std::string_view stored, LcfOutputStream& scratch);
  int32_t (*size)(const void* value, LcfOutputStream& stream);
  // Whether the canonical form leaves the value out (see FieldRow).
  bool (*matches_default)(const void* value, const void* defaults);
  bool (*same)(const void* a, const void* b);
  void (*assign)(void* value, const void* from);
  bool (*stored_bytes_give)(const void* value, const void* defaults, std::string_view stored,
                            const std::string& encoding);
  size_t (*held_bytes)(const void* value);
  std::string (*disagreement)(const void* value);
  const ValueType& (*type)();
  // For a nested record, its type's descriptor; for a record list, its
  // elements'; null for every other kind. A walker that meets records
  // reaches their fields through it.
  const RecordDescriptor& (*records)();
  // A size chunk of an array counts elements of this many bytes; 0 where
  // it counts bytes.
  uint32_t element_width;
  // Nested records and record lists remember their own layouts; the chunk
  // that holds them never keeps bytes of its own.
  bool holds_records;
  // Whether reading a value from a chunk's bytes tells (by the stream's
  // Noncanonical flag) whether they are its own form, as own_form would:
  // the kinds whose every stored form besides their own is one the stream
  // notices anyway, read without writing or decoding them twice.
  bool read_shows_form;
};

// One row of a record type's table: its chunk id, its name, the operations
// of its value's type and the one thing instantiated per field, the typed
// accessor that finds the member in a record. A size row names the member
// it counts and stands for an int32 count computed from it.
struct FieldRow {
  int32_t id;
  const char* name;
  const ValueOps* ops;
  void* (*member)(void* record);
  bool is_size;

  void* Member(void* record) const { return member(record); }
  const void* Member(const void* record) const { return member(const_cast<void*>(record)); }
  bool IsSize() const { return is_size; }
  bool HoldsRecords() const { return !is_size && ops->holds_records; }
  // For a size field, the value it holds when the field it counts takes
  // `length` bytes.
  int32_t SizeForLength(int32_t length) const {
    return is_size && ops->element_width ? length / static_cast<int32_t>(ops->element_width) : length;
  }

  // The binary form. A size row reads and drops its count and writes the
  // computed one.
  void ReadAt(void* record, LcfInputStream& stream, uint32_t length) const;
  void WriteAt(const void* record, LcfOutputStream& stream) const;
  int32_t SizeAt(const void* record, LcfOutputStream& stream) const;
  // Whether the canonical form leaves the field out: a size row exactly
  // when the field it counts is left out, so a size chunk never stands
  // without its data.
  bool MatchesDefaultAt(const void* record, const void* defaults) const {
    return ops->matches_default(Member(record), Member(defaults));
  }
  // Whether the value is the default's, by value: unlike MatchesDefault
  // also for the kinds that are always written (nested records, flag sets,
  // fixed layouts). A record with a layout leaves such a field out when its
  // file did and the value is still the default.
  bool IsDefaultAt(const void* record, const void* defaults) const {
    return ops->same(Member(record), Member(defaults));
  }
  // Puts the default value back, so that a field stored twice takes the
  // value of its later chunk alone.
  void ResetAt(void* record, const void* defaults) const {
    if (!is_size) ops->assign(Member(record), Member(defaults));
  }
  // Whether `stored`, bytes of this field's chunk, read back (in code page
  // `encoding`) as the value the record holds now. Bytes that the field's
  // rule cannot read, and no bytes at all, stand for the default, as they
  // do when a file is read. A size chunk is always computed.
  bool StoredBytesHoldAt(const void* record, const void* defaults, std::string_view stored,
                         const std::string& encoding) const {
    return !is_size && ops->stored_bytes_give(Member(record), Member(defaults), stored, encoding);
  }
  // The type of the value, for walkers of the record model
  // (record_model.h); a size field gives its int32 count's.
  const ValueType& Type() const;

  // The same for a record given by its type.
  template <class S>
  void ReadValue(S& record, LcfInputStream& stream, uint32_t length) const {
    ReadAt(&record, stream, length);
  }
  template <class S>
  void WriteValue(const S& record, LcfOutputStream& stream) const {
    WriteAt(&record, stream);
  }
  template <class S>
  int32_t ValueSize(const S& record, LcfOutputStream& stream) const {
    return SizeAt(&record, stream);
  }
  template <class S>
  bool MatchesDefault(const S& record, const S& defaults) const {
    return MatchesDefaultAt(&record, &defaults);
  }
  template <class S>
  bool IsDefault(const S& record, const S& defaults) const {
    return IsDefaultAt(&record, &defaults);
  }
  template <class S>
  bool StoredBytesHold(const S& record, const S& defaults, std::string_view stored,
                       const std::string& encoding) const {
    return StoredBytesHoldAt(&record, &defaults, stored, encoding);
  }
  template <class S>
  void ResetValue(S& record, const S& defaults) const {
    ResetAt(&record, &defaults);
  }
  template <class S>
  const void* Member(const S& record) const {
    return Member(static_cast<const void*>(&record));
  }
  // What the member holds beyond its own size (held_bytes.h).
  template <class S>
  size_t MemberHeldBytes(const S& record) const {
    return is_size ? 0 : ops->held_bytes(Member(static_cast<const void*>(&record)));
  }
  // The first rule between fields (record_agreements.h) that the records
  // the field holds break; empty when they keep them or it holds none.
  template <class S>
  std::string DisagreementInside(const S& record) const {
    return is_size ? std::string() : ops->disagreement(Member(static_cast<const void*>(&record)));
  }
};

int32_t ReadChunkInt(LcfInputStream& stream, uint32_t length, const char* rule);

// Reads, writes and sizes a row's value; inline, since the reader and the
// writer call them for every chunk.
inline void FieldRow::ReadAt(void* record, LcfInputStream& stream, uint32_t length) const {
  if (is_size) {
    ReadChunkInt(stream, length, "length >= 1 && length <= 5");
    return;
  }
  ops->read(Member(record), stream, length);
}

inline void FieldRow::WriteAt(const void* record, LcfOutputStream& stream) const {
  if (is_size) {
    stream.WriteInt(SizeForLength(ops->size(Member(record), stream)));
    return;
  }
  ops->write(Member(record), stream);
}

inline int32_t FieldRow::SizeAt(const void* record, LcfOutputStream& stream) const {
  if (is_size) return BerSize(SizeForLength(ops->size(Member(record), stream)));
  return ops->size(Member(record), stream);
}

// The rows of record type S, whatever S: the tables' readers and writers
// look at a row and never at its record type.
template <class S>
using FieldInfo = FieldRow;

// The value codec of kind T; specialised per kind (value_codecs.h and the
// hand-written kinds). The primary template is the nested record.
template <class T, class = void>
struct ValueCodec;

// True for the codecs of nested records and record lists.
template <class Codec, class = void>
struct HoldsRecordsCodec : std::false_type {};
template <class Codec>
struct HoldsRecordsCodec<Codec, std::void_t<decltype(Codec::holds_records)>> : std::true_type {};

// True for the codecs whose reads show the form they read (see
// ValueOps::read_shows_form); they say so with `kReadShowsForm`.
template <class Codec, class = void>
struct ReadShowsFormCodec : std::false_type {};
template <class Codec>
struct ReadShowsFormCodec<Codec, std::void_t<decltype(Codec::kReadShowsForm)>>
    : std::bool_constant<Codec::kReadShowsForm> {};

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

// Whether stored bytes read back as `value` (see FieldRow::StoredBytesHoldAt).
template <class T>
bool StoredBytesGive(const T& value, const T& defaults, std::string_view stored, const std::string& encoding) {
  T read = defaults;
  if (!stored.empty()) {
    LcfInputStream in(LcfInputStream::Viewing{}, stored, encoding);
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

// The same for the plain kinds, read where the bytes lie: no stream is
// made, and bytes their rule refuses are told without an exception (a
// chunk the table declares but a file stores otherwise is met in every
// record of its type).
bool StoredBytesGive(const int32_t& value, const int32_t& defaults, std::string_view stored, const std::string&);
bool StoredBytesGive(const double& value, const double& defaults, std::string_view stored, const std::string&);
bool StoredBytesGive(const bool& value, const bool& defaults, std::string_view stored, const std::string&);
bool StoredBytesGive(const uint8_t& value, const uint8_t& defaults, std::string_view stored, const std::string&);

template <class T>
std::string RecordsDisagreement(const T& value);

// True for the codecs of arrays, whose size chunks count elements.
template <class Codec, class = void>
struct CountsElements : std::false_type {};
template <class Codec>
struct CountsElements<Codec, std::void_t<decltype(Codec::kWidth)>> : std::true_type {};

// True for the codec of a list of records (it says so with `record_list`).
template <class Codec, class = void>
struct IsRecordListCodec : std::false_type {};
template <class Codec>
struct IsRecordListCodec<Codec, std::void_t<decltype(Codec::record_list)>> : std::true_type {};

// The operations of value type T, from its codec.
template <class T>
struct OpsOf {
  using Codec = ValueCodec<T>;
  static void Read(void* value, LcfInputStream& stream, uint32_t length) {
    Codec::ReadValue(*static_cast<T*>(value), stream, length);
  }
  static void Write(const void* value, LcfOutputStream& stream) {
    Codec::WriteValue(*static_cast<const T*>(value), stream);
  }
  static bool IsOwnForm(const void* value, std::string_view stored, LcfOutputStream& scratch) {
    return OwnForm<T>::Is(*static_cast<const T*>(value), stored, scratch);
  }
  static int32_t Size(const void* value, LcfOutputStream& stream) {
    return Codec::ValueSize(*static_cast<const T*>(value), stream);
  }
  static bool MatchesDefault(const void* value, const void* defaults) {
    return Codec::MatchesDefault(*static_cast<const T*>(value), *static_cast<const T*>(defaults));
  }
  static bool Same(const void* a, const void* b) {
    return SameValue(*static_cast<const T*>(a), *static_cast<const T*>(b));
  }
  static void Assign(void* value, const void* from) { *static_cast<T*>(value) = *static_cast<const T*>(from); }
  static bool StoredGive(const void* value, const void* defaults, std::string_view stored,
                         const std::string& encoding) {
    return StoredBytesGive(*static_cast<const T*>(value), *static_cast<const T*>(defaults), stored, encoding);
  }
  static size_t Held(const void* value) { return HeldBytes(*static_cast<const T*>(value)); }
  static std::string Disagreement(const void* value) { return RecordsDisagreement(*static_cast<const T*>(value)); }
  using DescriptorOf = const RecordDescriptor& (*)();
  static constexpr DescriptorOf Records() {
    if constexpr (IsRecordListCodec<Codec>::value) {
      return &StructInfo<typename T::value_type>::Descriptor;
    } else if constexpr (HoldsRecordsCodec<Codec>::value) {
      return &StructInfo<T>::Descriptor;
    } else {
      return nullptr;
    }
  }
  static constexpr uint32_t Width() {
    if constexpr (CountsElements<Codec>::value) {
      return Codec::kWidth;
    } else {
      return 0;
    }
  }
  static constexpr ValueOps ops = {&Read,        &Write,      &IsOwnForm, &Size,     &MatchesDefault,
                                   &Same,        &Assign,     &StoredGive, &Held,
                                   &Disagreement, &ModelType<T>::Get, Records(), Width(),
                                   HoldsRecordsCodec<Codec>::value, ReadShowsFormCodec<Codec>::value};
};

// The typed accessor of field M of record type S.
template <class S, class T, T S::*M>
void* MemberOf(void* record) {
  return &(static_cast<S*>(record)->*M);
}


// Why a file cut short in a chunk header is damaged.
constexpr const char* kCutInChunkId = "the file ends inside a chunk id: it was cut short";
constexpr const char* kCutAfterChunkId = "the file ends after a chunk id, where its length should be: it was cut short";

// Reads the single BER integer that must fill a chunk of `length` bytes
// exactly; a chunk that holds anything else breaks `rule`.
int32_t ReadChunkInt(LcfInputStream& stream, uint32_t length, const char* rule);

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
    kPlainInt = 16,      // an int32 field (not a size): most fields of most
                         // records, compared, sized and written without a call
    kPlainDouble = 32,   // a double field, compared without a call
    kPlainByte = 64,     // a bool or uint8_t field, compared without a call
    kText = 128,         // a string field, converted once when it is written
  };
  std::vector<uint8_t> flags;
  // Where each row's member lies within the record, taken once from its
  // accessor: the reader and writer reach values without a call per field.
  std::vector<size_t> offsets;
  // The rows with kAlwaysWritten.
  std::vector<int16_t> always_written;
  // What the canonical writer and sizer ask of every row, side by side in
  // one array.
  struct RowFacts {
    uint32_t offset;
    int32_t id;
    uint8_t flags;
    uint8_t id_size;  // BerSize(id)
  };
  std::vector<RowFacts> facts;
  // The rows with kPlainInt, kPlainDouble or kPlainByte, and the bytes of
  // the record they fill, as a mask for each 8-byte word from word
  // `plain_first_word` on: a record at its defaults in all of them is told
  // by one pass over a few words.
  std::array<uint64_t, kMaxRows / 64> plain_rows{};
  size_t plain_first_word = 0;
  size_t plain_count = 0;  // the rows with kPlainInt, kPlainDouble or kPlainByte
  size_t plain_end = 0;  // the offset just past the last of them
  std::vector<uint64_t> plain_masks;
  // The rows holding records in which a rule between fields
  // (record_agreements.h) may be broken, and whether the record's own
  // rules or those rows may break one at all.
  std::vector<int16_t> rows_with_rules;
  bool has_rules = false;
  bool has_sizes = false;
  // Where a record's layout and its id lie within it (the id at -1 for a
  // type without one): the writer reaches them without a call a record.
  size_t layout_offset = 0;
  std::ptrdiff_t id_offset = -1;

  // The row of chunk id `id`, or -1 when the table does not declare it.
  int Row(int32_t id) const {
    if (id >= 0 && id < kSmallIds) return small_ids[static_cast<size_t>(id)];
    auto found = large_ids.find(id);
    return found == large_ids.end() ? -1 : found->second;
  }
};

// Receives the save's field trace: each top-level field's name as it is
// written, `left_out` when the canonical form leaves it out (a kept chunk
// is named "chunk 0x.."). Set through Options (result.h).
using FieldTrace = std::function<void(const char* field, bool left_out)>;

// The rows of one record type by name, size rows under "". A document's
// reader looks a name up for every element it meets, with the name as the
// parser gives it: each name has its slot in a table made for the type,
// found by hashing the name's length and its first, middle and last eight
// bytes with a multiplier tried until no two names share a slot, so that a
// name is found by one comparison. The names stay sorted by length, then
// bytes; a type whose names no multiplier tells apart (none does) is
// searched in that order instead.
class FieldNames {
 public:
  using Entry = std::pair<std::string_view, const FieldRow*>;
  using const_iterator = const Entry*;

  explicit FieldNames(const FieldRow* const* fields) {
    for (auto field = fields; *field; ++field) entries_.emplace_back((*field)->name, *field);
    // Of rows sharing a name (the size rows), the last in the table stands.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return Before(a.first, b.first); });
    auto last = std::unique(entries_.rbegin(), entries_.rend(),
                            [](const Entry& a, const Entry& b) { return a.first == b.first; });
    entries_.erase(entries_.begin(), last.base());
    MakeSlots();
  }

  const_iterator begin() const { return entries_.data(); }
  const_iterator end() const { return entries_.data() + entries_.size(); }
  size_t size() const { return entries_.size(); }
  const_iterator find(std::string_view name) const {
    if (!slots_.empty()) {
      const Key key = KeyOf(name);
      const uint16_t slot = slots_[Slot(key, multiplier_, shift_)];
      if (slot == 0) return end();
      // A name of up to 24 bytes is all in its three words: equal words
      // and length are equal names, without a call to compare them.
      const Key& held = keys_[slot - 1u];
      const bool same = held.size == key.size && held.head == key.head && held.middle == key.middle &&
                        held.tail == key.tail && (key.size <= 24 || entries_[slot - 1u].first == name);
      return same ? begin() + (slot - 1u) : end();
    }
    const_iterator found = std::lower_bound(begin(), end(), name,
                                            [](const Entry& entry, std::string_view key) { return Before(entry.first, key); });
    return found != end() && found->first == name ? found : end();
  }
  const FieldRow* at(std::string_view name) const {
    const_iterator found = find(name);
    if (found == end()) throw std::out_of_range("no field named " + std::string(name));
    return found->second;
  }

 private:
  static bool Before(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
  }
  static uint64_t EightBytes(const char* at) {
    uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    return bytes;
  }
  // A name's length and its first, middle and last eight bytes (a shorter
  // name's bytes, the rest zero, in all three).
  struct Key {
    size_t size;
    uint64_t head, middle, tail;
  };
  static Key KeyOf(std::string_view name) {
    const size_t n = name.size();
    uint64_t head = 0, middle, tail;
    if (n >= 8) {
      head = EightBytes(name.data());
      middle = EightBytes(name.data() + (n - 8) / 2);
      tail = EightBytes(name.data() + n - 8);
    } else {
      if (n > 0) std::memcpy(&head, name.data(), n);
      middle = tail = head;
    }
    return {n, head, middle, tail};
  }
  static size_t Slot(const Key& key, uint64_t multiplier, unsigned shift) {
    const uint64_t mixed = key.head ^ (key.tail * 0x9E3779B97F4A7C15u) ^ (key.middle * 0xC2B2AE3D27D4EB4Fu) ^ key.size;
    return static_cast<size_t>((mixed * multiplier) >> shift);
  }
  // A table of twice the names or more, its size a power of two; larger
  // ones are tried when no multiplier fits a smaller one.
  void MakeSlots() {
    keys_.clear();
    for (const Entry& entry : entries_) keys_.push_back(KeyOf(entry.first));
    unsigned bits = 3;
    while ((size_t(1) << bits) < 2 * entries_.size()) ++bits;
    for (const unsigned most = bits + 4; bits <= most; ++bits) {
      for (uint64_t seed = 1; seed <= 64; ++seed) {
        if (TrySlots(bits, (seed * 0xD6E8FEB86659FD93u) | 1)) return;
      }
    }
    slots_.clear();
  }
  bool TrySlots(unsigned bits, uint64_t multiplier) {
    slots_.assign(size_t(1) << bits, 0);
    multiplier_ = multiplier;
    shift_ = 64 - bits;
    for (size_t i = 0; i < entries_.size(); ++i) {
      uint16_t& slot = slots_[Slot(keys_[i], multiplier_, shift_)];
      if (slot != 0) return false;
      slot = static_cast<uint16_t>(i + 1);
    }
    return true;
  }

  std::vector<Entry> entries_;
  std::vector<Key> keys_;  // by entry
  std::vector<uint16_t> slots_;  // an entry's index + 1; 0 for none
  uint64_t multiplier_ = 0;
  unsigned shift_ = 0;
};

// The plain description of one record type, from its table: what the codec
// core below reads, writes and sizes a record by, given its address.
struct RecordDescriptor {
  const char* name;
  // In ascending chunk id order, ended by a null pointer.
  const FieldRow* const* fields;
  // A default-constructed record, kept for comparing against.
  const void* (*defaults)();
  const TableIndex& (*index)();
  StoredLayout& (*layout)(void* record);
  // The record's id, for the types listed with one; null for the others.
  int32_t* (*id)(void* record);
  // The rules between the record's own fields (record_agreements.h),
  // ended by kEnd.
  const RecordRule* rules;
  // The rows by name, size rows under "".
  const FieldNames& (*by_name)();
  // A list of records of this type: its length, a new length (new
  // elements at their defaults) and element `index`.
  size_t (*list_size)(const void* list);
  void (*list_resize)(void* list, size_t count);
  void* (*list_at)(void* list, size_t index);
  // What one new element of a list takes: itself and its defaults.
  size_t (*element_bytes)();
  // The record model's view (ValueType::layout and ::disagreement).
  const RecordLayout* (*model_layout)(const void* record);
  std::string (*model_disagreement)(const void* record);

  const StoredLayout& LayoutOf(const void* record) const { return layout(const_cast<void*>(record)); }
};

// The codec core: written once over a record's address and its type's
// descriptor (record_codec.cpp, record_layout.cpp).
namespace record_core {
TableIndex BuildIndex(const RecordDescriptor& type);
bool ReadRecord(const RecordDescriptor& type, void* record, LcfInputStream& stream);
void ReadRootRecord(const RecordDescriptor& type, void* record, LcfInputStream& stream);
void ReadRecordList(const RecordDescriptor& type, void* list, LcfInputStream& stream);
void WriteFields(const RecordDescriptor& type, const void* record, LcfOutputStream& stream,
                 const FieldTrace* trace);
void WriteRecord(const RecordDescriptor& type, const void* record, LcfOutputStream& stream);
void WriteRecordList(const RecordDescriptor& type, const void* list, LcfOutputStream& stream);
int32_t RecordSize(const RecordDescriptor& type, const void* record, LcfOutputStream& stream);
int32_t RecordListSize(const RecordDescriptor& type, const void* list, LcfOutputStream& stream);
std::string Disagreement(const RecordDescriptor& type, const void* record);
size_t HeldBytes(const RecordDescriptor& type, const void* record);
void CheckLayout(const RecordDescriptor& type, const RecordLayout& layout);
std::vector<StoredChunk> PlaceSizeChunks(const RecordDescriptor& type, const std::vector<StoredChunk>& chunks,
                                         const std::bitset<TableIndex::kMaxRows>& sized);
}  // namespace record_core

// The descriptor of record type S. `name`, `fields` and `agreements` are
// defined with the record's table; every operation forwards to the codec
// core with the record's address.
template <class S>
struct StructInfo {
  static const char* const name;
  // In ascending chunk id order, ended by a null pointer.
  static const FieldInfo<S>* const* const fields;
  static constexpr bool has_id = HasIdMember<S>::value;
  // The rules between fields that a document of the record must keep
  // (record_agreements.h), ended by kEnd.
  static const Agreement<S>* const agreements;

  static const RecordDescriptor descriptor;
  static const RecordDescriptor& Descriptor() { return descriptor; }

  using NameMap = FieldNames;
  static const NameMap& FieldsByName();
  static const S& Defaults() {
    static const S defaults;
    return defaults;
  }
  static const TableIndex& Index() {
    // Built once, on first use, even when several threads start at once.
    static const TableIndex index = record_core::BuildIndex(Descriptor());
    return index;
  }

  // Reads chunks up to a terminating 0 or the end of the file, and gives
  // the record the layout it was stored with when that is not the
  // canonical one. True when a terminating 0 ended the record.
  static bool ReadRecord(S& record, LcfInputStream& stream) {
    return record_core::ReadRecord(Descriptor(), &record, stream);
  }
  // The root record of a file, which runs to the end of the file.
  static void ReadRootRecord(S& record, LcfInputStream& stream) {
    record_core::ReadRootRecord(Descriptor(), &record, stream);
  }
  // The list operations serve record types with an id only (the list
  // codec checks that at compile time).
  static void ReadRecordList(std::vector<S>& list, LcfInputStream& stream) {
    record_core::ReadRecordList(Descriptor(), &list, stream);
  }
  static void WriteRecord(const S& record, LcfOutputStream& stream) {
    record_core::WriteRecord(Descriptor(), &record, stream);
  }
  static void WriteRecordList(const std::vector<S>& list, LcfOutputStream& stream) {
    record_core::WriteRecordList(Descriptor(), &list, stream);
  }
  static int32_t RecordSize(const S& record, LcfOutputStream& stream) {
    return record_core::RecordSize(Descriptor(), &record, stream);
  }
  static int32_t RecordListSize(const std::vector<S>& list, LcfOutputStream& stream) {
    return record_core::RecordListSize(Descriptor(), &list, stream);
  }
  // The chunks of every field that differs from the defaults, without the
  // terminating 0; `trace`, when given, hears each field.
  static void WriteFields(const S& record, LcfOutputStream& stream, const FieldTrace* trace = nullptr) {
    record_core::WriteFields(Descriptor(), &record, stream, trace);
  }
  // Puts a size chunk directly before each chunk of `chunks` whose row is
  // in `sized`, and nowhere else: where reading a file and reading a
  // document both leave them.
  static std::vector<StoredChunk> PlaceSizeChunks(const std::vector<StoredChunk>& chunks,
                                                  const std::bitset<TableIndex::kMaxRows>& sized) {
    return record_core::PlaceSizeChunks(Descriptor(), chunks, sized);
  }
  // Throws LcfError for a layout no reading gives (one changed by hand).
  static void CheckLayout(const RecordLayout& layout) { record_core::CheckLayout(Descriptor(), layout); }
  // The first rule that the record or a record it holds breaks, with the
  // name of the record type; empty when they keep them all.
  static std::string Disagreement(const S& record) { return record_core::Disagreement(Descriptor(), &record); }
};

template <class S>
const typename StructInfo<S>::NameMap& StructInfo<S>::FieldsByName() {
  // Built once, on first use, even when several threads start at once.
  static const NameMap names(fields);
  return names;
}

template <class S>
std::enable_if_t<IsTableRecord<S>::value, size_t> HeldBytes(const S& record) {
  return record_core::HeldBytes(StructInfo<S>::Descriptor(), &record);
}

// What one new element of a list of S takes: itself and its defaults.
template <class S>
size_t ElementBytes() {
  static const size_t bytes = sizeof(S) + HeldBytes(StructInfo<S>::Defaults());
  return bytes;
}

// The typed pieces of record type S's descriptor, which the tables' units
// put together with the table (tables/record_descriptors.h).
template <class S>
struct RecordAccess {
  static const void* Defaults() { return &StructInfo<S>::Defaults(); }
  static StoredLayout& Layout(void* record) { return static_cast<S*>(record)->layout; }
  static int32_t* Id(void* record) {
    if constexpr (HasIdMember<S>::value) {
      return &static_cast<S*>(record)->id;
    } else {
      (void)record;
      return nullptr;
    }
  }
  static size_t ListSize(const void* list) { return static_cast<const std::vector<S>*>(list)->size(); }
  static void ListResize(void* list, size_t count) { static_cast<std::vector<S>*>(list)->resize(count); }
  static void* ListAt(void* list, size_t index) { return &(*static_cast<std::vector<S>*>(list))[index]; }
  static const void* ListElement(const void* list, size_t index) {
    return &(*static_cast<const std::vector<S>*>(list))[index];
  }
  static int32_t GetId(const void* record) { return static_cast<const S*>(record)->id; }
  static void SetId(void* record, int32_t id) { static_cast<S*>(record)->id = id; }
  static const RecordLayout* ModelLayout(const void* record) {
    const StoredLayout& layout = static_cast<const S*>(record)->layout;
    return layout ? &*layout : nullptr;
  }
  static std::string ModelDisagreement(const void* record) {
    return record_core::Disagreement(StructInfo<S>::Descriptor(), record);
  }
};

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

#include "records/value_codecs.h"
