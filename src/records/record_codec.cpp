#include <cstdio>

#include "records/record_codec.h"
#include "records/read_context.h"

namespace tamarak {

int32_t ReadChunkInt(LcfInputStream& stream, uint32_t length, const char* rule) {
  if (length < 1 || length > 5) throw ChunkLengthError(rule);
  if (stream.Remaining() >= length) {
    // The chunk's bytes are all there (as the record reader has already
    // seen): read without a check a byte, leaving the position where the
    // loop below would.
    const uint8_t* bytes = stream.Ahead();
    uint32_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
      value = value << 7 | (bytes[i] & 0x7F);
      if (bytes[i] & 0x80) continue;
      stream.Skip(i + 1);
      if (i + 1 != length) throw ChunkLengthError(rule);
      return static_cast<int32_t>(value);
    }
    stream.Skip(length);
    throw ChunkLengthError(rule);
  }
  uint32_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t byte;
    stream.Read(byte);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) {
      // The integer must end exactly where the chunk ends; anything else is
      // a chunk this field cannot hold (for example a record of a later
      // engine version in place of a number).
      if (i + 1 != length) throw ChunkLengthError(rule);
      return static_cast<int32_t>(value);
    }
  }
  throw ChunkLengthError(rule);
}

}  // namespace tamarak

namespace tamarak {

const ValueType& FieldRow::Type() const { return is_size ? ModelType<int32_t>::Get() : ops->type(); }

namespace record_core {
namespace {

// The value of row `row` of the record at `record`.
const void* ValueAt(const TableIndex& index, const void* record, size_t row) {
  return static_cast<const char*>(record) + index.offsets[row];
}
void* ValueAt(const TableIndex& index, void* record, size_t row) {
  return static_cast<char*>(record) + index.offsets[row];
}

// A row's chunk body by its value: a size row's is the count of the value
// it counts.
int32_t BodySizeOf(const FieldRow& row, const void* value, LcfOutputStream& stream) {
  const int32_t size = row.ops->size(value, stream);
  return row.is_size ? BerSize(row.SizeForLength(size)) : size;
}

// What OpsOf<int32_t> answers, for a row with kPlainInt.
bool IntMatches(const void* value, const void* defaults) {
  return *static_cast<const int32_t*>(value) == *static_cast<const int32_t*>(defaults);
}
int32_t IntOf(const void* value) { return *static_cast<const int32_t*>(value); }

constexpr uint8_t kPlainKinds = TableIndex::kPlainInt | TableIndex::kPlainDouble | TableIndex::kPlainByte;

// What the codec of a row with one of kPlainKinds answers to MatchesDefault
// (a double by ==, so that a NaN is always written).
bool PlainMatchesDefault(uint8_t flags, const void* value, const void* defaults) {
  if (flags & TableIndex::kPlainInt) return IntMatches(value, defaults);
  if (flags & TableIndex::kPlainDouble) return *static_cast<const double*>(value) == *static_cast<const double*>(defaults);
  return *static_cast<const uint8_t*>(value) == *static_cast<const uint8_t*>(defaults);
}

// FieldRow::IsDefaultAt by the row's flags: a record with a layout asks it
// of every field its layout lacks, most of them numbers.
bool IsDefaultRow(const RecordDescriptor& type, const TableIndex& index, const void* record, const void* defaults,
                  size_t row) {
  const void* value = ValueAt(index, record, row);
  const void* default_value = ValueAt(index, defaults, row);
  const uint8_t flags = index.flags[row];
  if (flags & TableIndex::kPlainInt) return IntMatches(value, default_value);
  if (flags & TableIndex::kPlainDouble)
    return SameValue(*static_cast<const double*>(value), *static_cast<const double*>(default_value));
  if (flags & TableIndex::kPlainByte)
    return *static_cast<const uint8_t*>(value) == *static_cast<const uint8_t*>(default_value);
  return type.fields[row]->ops->same(value, default_value);
}

// The BER integer that fills the chunk's `length` bytes at `bytes` exactly,
// as ReadChunkInt reads it; false where ReadChunkInt refuses the chunk.
bool IntFillsChunk(const uint8_t* bytes, uint32_t length, int32_t& number) {
  if (length < 1 || length > 5) return false;
  uint32_t value = 0;
  for (uint32_t i = 0; i + 1 < length; ++i) {
    if (!(bytes[i] & 0x80)) return false;
    value = value << 7 | (bytes[i] & 0x7F);
  }
  if (bytes[length - 1] & 0x80) return false;
  number = static_cast<int32_t>(value << 7 | bytes[length - 1]);
  return true;
}

// Whether the `length` bytes that IntFillsChunk read a number from are
// that number's shortest form, the one WriteInt writes: one byte always is;
// a longer one unless it begins with a zero group or holds more than 32
// bits (five bytes whose first holds more than four).
bool IsShortestInt(const uint8_t* bytes, uint32_t length) {
  return length == 1 || (bytes[0] != 0x80 && (length < 5 || bytes[0] <= 0x8F));
}

size_t RowCount(const RecordDescriptor& type) {
  size_t rows = 0;
  while (type.fields[rows]) ++rows;
  return rows;
}

// A table whose ids do not ascend would be written out of order, and
// looked up wrongly by the layout code: a fault of the table, not of any
// file.
void CheckOrder(const RecordDescriptor& type, size_t rows) {
  for (size_t row = 1; row < rows; ++row)
    if (type.fields[row]->id < type.fields[row - 1]->id)
      throw std::logic_error("field order mismatch: " + std::to_string(type.fields[row]->id) + " after " +
                             std::to_string(type.fields[row - 1]->id) + " in struct " + type.name);
}

// The bytes a plain field takes, 0 for the other kinds.
uint32_t PlainWidth(uint8_t flags) {
  if (flags & TableIndex::kPlainInt) return sizeof(int32_t);
  if (flags & TableIndex::kPlainDouble) return sizeof(double);
  if (flags & TableIndex::kPlainByte) return 1;
  return 0;
}

// The masks of the words that the plain fields fill: padding and the
// other fields are never compared.
void MaskPlainBytes(TableIndex& index, size_t offset, uint32_t width) {
  index.plain_end = std::max(index.plain_end, offset + width);
  const size_t word = offset / 8;
  if (index.plain_masks.empty()) index.plain_first_word = word;
  if (word < index.plain_first_word) {
    index.plain_masks.insert(index.plain_masks.begin(), index.plain_first_word - word, 0);
    index.plain_first_word = word;
  }
  for (size_t byte = offset; byte < offset + width; ++byte) {
    const size_t at = byte / 8 - index.plain_first_word;
    if (at >= index.plain_masks.size()) index.plain_masks.resize(at + 1, 0);
    unsigned char bytes[8];
    std::memcpy(bytes, &index.plain_masks[at], 8);
    bytes[byte % 8] = 0xFF;
    std::memcpy(&index.plain_masks[at], bytes, 8);
  }
}

// Whether a record of `type`, or a record it holds, has rules between its
// fields; `open` holds the types being asked about further out, so that a
// type that holds itself is asked once.
bool HasRulesWithin(const RecordDescriptor& type, std::vector<const RecordDescriptor*>& open) {
  if (type.rules->kind != RecordRule::kEnd) return true;
  if (std::find(open.begin(), open.end(), &type) != open.end()) return false;
  open.push_back(&type);
  bool found = false;
  for (auto field = type.fields; *field && !found; ++field)
    found = (*field)->HoldsRecords() && HasRulesWithin((*field)->ops->records(), open);
  open.pop_back();
  return found;
}

// Which rows Disagreement must walk into: most record types have no rules
// and hold none that have, and it runs over every record read.
void FindRules(const RecordDescriptor& type, TableIndex& built) {
  std::vector<const RecordDescriptor*> open = {&type};
  for (size_t row = 0; type.fields[row]; ++row)
    if (type.fields[row]->HoldsRecords() && HasRulesWithin(type.fields[row]->ops->records(), open))
      built.rows_with_rules.push_back(static_cast<int16_t>(row));
  built.has_rules = type.rules->kind != RecordRule::kEnd || !built.rows_with_rules.empty();
}

}  // namespace

TableIndex BuildIndex(const RecordDescriptor& type) {
  TableIndex built;
  const size_t rows = RowCount(type);
  if (rows > TableIndex::kMaxRows) throw std::logic_error(std::string("too many fields in ") + type.name);
  CheckOrder(type, rows);
  built.small_ids.assign(TableIndex::kSmallIds, -1);
  built.counted.assign(rows, -1);
  built.size_of.assign(rows, -1);
  built.flags.assign(rows, 0);
  built.offsets.assign(rows, 0);
  const void* defaults = type.defaults();
  LcfOutputStream sizing(LcfOutputStream::ToMemory{}, "");
  for (size_t row = 0; row < rows; ++row) {
    const FieldRow& info = *type.fields[row];
    if (info.id >= 0 && info.id < TableIndex::kSmallIds) {
      built.small_ids[static_cast<size_t>(info.id)] = static_cast<int16_t>(row);
    } else {
      built.large_ids[info.id] = static_cast<int16_t>(row);
    }
    built.offsets[row] =
        static_cast<size_t>(static_cast<const char*>(info.Member(defaults)) - static_cast<const char*>(defaults));
    uint8_t& flags = built.flags[row];
    if (info.IsSize()) flags |= TableIndex::kSize;
    if (info.HoldsRecords()) flags |= TableIndex::kHoldsRecords;
    if (!info.IsSize() && info.ops == &OpsOf<int32_t>::ops) flags |= TableIndex::kPlainInt;
    if (!info.IsSize() && info.ops == &OpsOf<double>::ops) flags |= TableIndex::kPlainDouble;
    if (!info.IsSize() && (info.ops == &OpsOf<bool>::ops || info.ops == &OpsOf<uint8_t>::ops))
      flags |= TableIndex::kPlainByte;
    if (!info.IsSize() && info.ops == &OpsOf<std::string>::ops) flags |= TableIndex::kText;
    if (const uint32_t width = PlainWidth(flags)) {
      built.plain_rows[row / 64] |= uint64_t(1) << (row % 64);
      ++built.plain_count;
      MaskPlainBytes(built, built.offsets[row], width);
    }
    if (!info.IsSize() && info.SizeAt(defaults, sizing) == 0) flags |= TableIndex::kEmptyDefault;
    if (!info.IsSize() && !info.MatchesDefaultAt(defaults, defaults)) {
      built.always_written.push_back(static_cast<int16_t>(row));
      flags |= TableIndex::kAlwaysWritten;
    }
    if (!info.IsSize()) continue;
    for (size_t other = 0; other < rows; ++other)
      if (other != row && !type.fields[other]->IsSize() &&
          type.fields[other]->Member(defaults) == info.Member(defaults)) {
        built.counted[row] = static_cast<int16_t>(other);
        built.size_of[other] = static_cast<int16_t>(row);
        built.has_sizes = true;
      }
  }
  void* any = const_cast<void*>(defaults);
  built.layout_offset = static_cast<size_t>(reinterpret_cast<const char*>(&type.layout(any)) -
                                            static_cast<const char*>(defaults));
  if (const int32_t* id = type.id(any))
    built.id_offset = reinterpret_cast<const char*>(id) - static_cast<const char*>(defaults);
  for (size_t row = 0; row < rows; ++row)
    built.facts.push_back({static_cast<uint32_t>(built.offsets[row]), type.fields[row]->id, built.flags[row],
                           static_cast<uint8_t>(BerSize(type.fields[row]->id))});
  FindRules(type, built);
  return built;
}

namespace {

// `defaults`: the type's, taken once per record rather than once a chunk.
void ReadChunk(const RecordDescriptor& type, void* record, const void* defaults, LcfInputStream& stream,
               ReadContext& context, LayoutRecorder& recorder, const TableIndex& index, int32_t id, uint32_t length) {
  const uint32_t start = static_cast<uint32_t>(stream.Tell());
  const int row = index.Row(id);
  const bool ascending = recorder.Ascending(id);
  if (row < 0) {
    recorder.Keep(id, start, length);
    stream.Seek(length);
    return;
  }
  // The row's own entry is looked at only where the index cannot answer:
  // most chunks are numbers, read and checked by the index alone.
  const FieldRow* const* info = type.fields + row;
  const int16_t row16 = static_cast<int16_t>(row);
  const uint8_t flags = index.flags[static_cast<size_t>(row)];
  if (flags & TableIndex::kAlwaysWritten) recorder.SawAlwaysWritten();
  if (flags & TableIndex::kSize) {
    // Size chunks are computed when writing; one that disagrees with its
    // field is checked with the record's other chunks. One stored twice is
    // not kept as bytes like other fields: read again, a kept chunk of this
    // id would be a size chunk once more, and the regular form, which puts
    // size chunks only before the chunks they count, would drop it then.
    if (length > 0) {
      try {
        (*info)->ReadAt(record, stream, length);
      } catch (const ChunkLengthError&) {
        stream.Seek(int64_t(start) + length - stream.Tell());
      }
    }
    recorder.Field(id, row16, start, length, false, false);
    return;
  }
  // A field stored twice: its earlier chunk is kept as bytes, and the value
  // is the later chunk's alone.
  if (!ascending && recorder.KeepEarlier(row16)) (*info)->ResetAt(record, defaults);
  if (length == 0) {
    // The value keeps its default; bytes are needed when the default's own
    // form is not empty.
    recorder.Field(id, row16, start, 0, !(flags & TableIndex::kEmptyDefault), true);
    return;
  }
  void* value = ValueAt(index, record, static_cast<size_t>(row));
  int32_t number = 0;
  if ((flags & TableIndex::kPlainInt) && IntFillsChunk(stream.Ahead(), length, number)) {
    // Most chunks of most records: read and checked as ValueCodec<int32_t>
    // and its own form would, but without the calls; one byte is always
    // its own form. A chunk this cannot read goes the common way, which
    // refuses it.
    const bool keep_bytes = !IsShortestInt(stream.Ahead(), length);
    stream.Skip(length);
    *static_cast<int32_t*>(value) = number;
    recorder.Field(id, row16, start, length, keep_bytes,
                   IntMatches(value, ValueAt(index, defaults, static_cast<size_t>(row))));
    return;
  }
  const ValueOps& ops = *(*info)->ops;
  stream.ClearNoncanonical();
  try {
    ops.read(value, stream, length);
  } catch (const ChunkLengthError&) {
    // Bytes the field's rule cannot read leave the default and are kept.
    stream.Seek(int64_t(start) + length - stream.Tell());
    recorder.Field(id, row16, start, length, true, true);
    return;
  }
  const bool holds_records = flags & TableIndex::kHoldsRecords;
  // Records keep layouts of their own and are not written again here.
  const bool keep_bytes =
      !holds_records && (ops.read_shows_form ? stream.Noncanonical()
                                             : !context.WritesAs(ops, value, stream.Bytes(start, length)));
  // A nested record reads to its own end, which need not be its chunk's;
  // should the chunk be kept as bytes later, these are its bytes.
  if (holds_records) length = static_cast<uint32_t>(stream.Tell()) - start;
  recorder.Field(id, row16, start, length, keep_bytes,
                 ops.matches_default(value, ValueAt(index, defaults, static_cast<size_t>(row))));
}

// The chunk most chunks are, read as ReadChunk reads it but without its
// other cases: a number of a row that holds one, after the record's chunks
// before it, in bytes that hold it exactly (`length` of them, all within
// the stream). False, with nothing read, for any other chunk.
inline bool ReadPlainInt(const TableIndex& index, void* record, const void* defaults, LcfInputStream& stream,
                         LayoutRecorder& recorder, int32_t id, uint32_t length) {
  if (id >= TableIndex::kSmallIds) return false;
  const int row = index.small_ids[static_cast<size_t>(id)];
  int32_t number;
  if (row < 0 || index.flags[static_cast<size_t>(row)] != TableIndex::kPlainInt || !recorder.Follows(id) ||
      !IntFillsChunk(stream.Ahead(), length, number))
    return false;
  recorder.Ascending(id);
  const uint32_t start = static_cast<uint32_t>(stream.Tell());
  const bool keep_bytes = !IsShortestInt(stream.Ahead(), length);
  stream.Skip(length);
  void* value = ValueAt(index, record, static_cast<size_t>(row));
  *static_cast<int32_t*>(value) = number;
  recorder.Field(id, static_cast<int16_t>(row), start, length, keep_bytes,
                 IntMatches(value, ValueAt(index, defaults, static_cast<size_t>(row))));
  return true;
}

void CheckSizeChunks(const RecordDescriptor& type, const TableIndex& index, LayoutRecorder& recorder,
                     LcfInputStream& stream) {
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
              IsBerOf(stream.Bytes(chunk->offset, chunk->length),
                      static_cast<uint32_t>(
                          type.fields[chunk->field]->SizeForLength(static_cast<int32_t>(next->length))));
  }
  if (regular) return;
  stream.MarkIrregularSizes();
  recorder.Replace(PlaceSizeChunks(type, std::vector<StoredChunk>(recorder.begin(), recorder.end()), sized));
}

// One chunk as a record with a layout writes it: from the field of row
// `row`, or (`from_stored`, and always for a kept chunk) as its stored bytes.
struct Chunk {
  int32_t id;
  int row;
  std::string_view stored;
  bool from_stored;
};

// Rows of a record, as a set that is walked in ascending order.
class RowSet {
 public:
  explicit RowSet(size_t rows) : used_((rows + 63) / 64) {
    for (size_t word = 0; word < used_; ++word)
      words_[word] = rows - word * 64 >= 64 ? ~uint64_t(0) : (uint64_t(1) << (rows - word * 64)) - 1;
  }
  // None of a record's `rows`.
  struct Empty {};
  RowSet(size_t rows, Empty) : used_((rows + 63) / 64) {
    for (size_t word = 0; word < used_; ++word) words_[word] = 0;
  }
  void Add(size_t row) { words_[row / 64] |= uint64_t(1) << (row % 64); }
  bool Has(size_t row) const { return (words_[row / 64] >> (row % 64)) & 1; }
  void Remove(size_t row) { words_[row / 64] &= ~(uint64_t(1) << (row % 64)); }
  void RemoveAll(const std::array<uint64_t, TableIndex::kMaxRows / 64>& rows) {
    for (size_t word = 0; word < used_; ++word) words_[word] &= ~rows[word];
  }
  // The first row in the set from `row` on, or kMaxRows.
  size_t Next(size_t row) const {
    size_t word = row / 64;
    if (word >= used_) return TableIndex::kMaxRows;
    uint64_t bits = words_[word] & (~uint64_t(0) << (row % 64));
    while (!bits) {
      if (++word == used_) return TableIndex::kMaxRows;
      bits = words_[word];
    }
    return word * 64 + LowestBit(bits);
  }

 private:
  static size_t LowestBit(uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<size_t>(__builtin_ctzll(bits));
#else
    size_t bit = 0;
    while (!(bits & 1)) {
      bits >>= 1;
      ++bit;
    }
    return bit;
#endif
  }

  size_t used_;
  std::array<uint64_t, TableIndex::kMaxRows / 64> words_;
};

// Whether every plain field holds its default's very bytes (which
// IsDefaultRow then says too; a NaN of another payload is left to it).
// `whole_last_word`: the record holds all of the last word (its layout
// lies beyond), which is then compared in one load.
bool PlainFieldsAtDefault(const TableIndex& index, const void* record, const void* defaults, bool whole_last_word) {
  const char* value = static_cast<const char*>(record) + index.plain_first_word * 8;
  const char* default_value = static_cast<const char*>(defaults) + index.plain_first_word * 8;
  const size_t words = index.plain_masks.size();
  if (words == 0) return true;
  uint64_t differ = 0;
  for (size_t word = 0; word + 1 < words; ++word) {
    uint64_t a, b;
    std::memcpy(&a, value + word * 8, 8);
    std::memcpy(&b, default_value + word * 8, 8);
    differ |= (a ^ b) & index.plain_masks[word];
  }
  // The last word only as far as the last field, which may be the end of
  // the record.
  const size_t last = words - 1;
  const size_t tail = whole_last_word ? 8 : index.plain_end - (index.plain_first_word + last) * 8;
  uint64_t a = 0, b = 0;
  if (tail == 8) {
    std::memcpy(&a, value + last * 8, 8);
    std::memcpy(&b, default_value + last * 8, 8);
  } else {
    std::memcpy(&a, value + last * 8, tail);
    std::memcpy(&b, default_value + last * 8, tail);
  }
  differ |= (a ^ b) & index.plain_masks[last];
  return differ == 0;
}

// What writing a record of one type takes from the type, found once for
// all the elements of a list rather than through calls for each.
struct RecordWriting {
  explicit RecordWriting(const RecordDescriptor& of)
      : type(of),
        index(of.index()),
        defaults(static_cast<const char*>(of.defaults())),
        whole_last_word(index.layout_offset >= index.plain_end) {}
  const StoredLayout& LayoutOf(const void* record) const {
    return *reinterpret_cast<const StoredLayout*>(static_cast<const char*>(record) + index.layout_offset);
  }

  const RecordDescriptor& type;
  const TableIndex& index;
  const char* defaults;
  // The layout lies after the plain fields, 8-byte aligned: the word that
  // holds the last of them lies within the record.
  bool whole_last_word;
};

[[noreturn]] void ThrowNoFileCouldHold(const RecordDescriptor& type) {
  throw LcfError(std::string("the layout of a ") + type.name + " names a chunk no file could hold");
}

// `skip` hears each field the layout lacks that is left out; `trace`: it
// must hear all of them, even those that are plainly left out.
template <class Visit, class Skip>
void ForEachStoredChunk(const RecordWriting& writing, const RecordLayout& layout, const void* record,
                        LcfOutputStream& stream, bool trace, Visit&& visit, Skip&& skip) {
  const RecordDescriptor& type = writing.type;
  const void* defaults = writing.defaults;
  const TableIndex& index = writing.index;
  const size_t rows = index.counted.size();
  // The fields the layout lacks, of which those that differ from their
  // defaults are written.
  RowSet lacking(rows);
  RowSet in_layout(rows, RowSet::Empty{});
  size_t plain_in_layout = 0;
  // Checked as CheckLayout checks it, in the same pass, before anything is
  // written.
  for (const StoredChunk& chunk : layout.chunks) {
    if (chunk.id == 0) ThrowNoFileCouldHold(type);
    if (chunk.field == StoredChunk::kKept) {
      if (chunk.has_bytes) layout.BytesOf(chunk);
      continue;
    }
    if (chunk.field < 0 || static_cast<size_t>(chunk.field) >= rows || index.facts[chunk.field].id != chunk.id ||
        in_layout.Has(static_cast<size_t>(chunk.field)))
      ThrowNoFileCouldHold(type);
    if (chunk.has_bytes) layout.BytesOf(chunk);
    in_layout.Add(static_cast<size_t>(chunk.field));
    plain_in_layout += (index.facts[chunk.field].flags & kPlainKinds) != 0;
    lacking.Remove(static_cast<size_t>(chunk.field));
    // A size chunk goes with its field: a stored field keeps the size
    // chunk it had or had not.
    const int16_t size_row = index.size_of[static_cast<size_t>(chunk.field)];
    if (size_row >= 0 && !trace) lacking.Remove(static_cast<size_t>(size_row));
  }
  // One pass over the words of the plain fields pays only where it spares
  // asking many of them one by one: a record whose layout holds nearly all
  // of its fields (a picture holds all 29) lacks few.
  if (!trace && (index.plain_count - plain_in_layout) * 4 > index.plain_masks.size() &&
      PlainFieldsAtDefault(index, record, defaults, writing.whole_last_word))
    lacking.RemoveAll(index.plain_rows);
  // A field the layout lacks is written when it differs from its default,
  // before the first stored chunk with a higher id.
  size_t row = lacking.Next(0);
  auto fields_before = [&](uint64_t limit) {
    for (; row < rows && static_cast<uint32_t>(index.facts[row].id) < limit; row = lacking.Next(row + 1)) {
      const int16_t counted = index.counted[row];
      if ((counted >= 0 && in_layout.Has(static_cast<size_t>(counted))) ||
          IsDefaultRow(type, index, record, defaults, row)) {
        skip(static_cast<int>(row));
      } else {
        visit(Chunk{type.fields[row]->id, static_cast<int>(row), {}, false});
      }
    }
  };
  for (const StoredChunk& chunk : layout.chunks) {
    fields_before(static_cast<uint32_t>(chunk.id));
    // Within `bytes`: checked above.
    std::string_view stored =
        chunk.has_bytes ? std::string_view(layout.bytes.data() + chunk.offset, chunk.length) : std::string_view();
    bool from_stored =
        chunk.field < 0 ||
        (chunk.has_bytes && type.fields[chunk.field]->StoredBytesHoldAt(record, defaults, stored, stream.Encoding()));
    visit(Chunk{chunk.id, chunk.field, stored, from_stored});
  }
  fields_before(UINT64_MAX);
}

// The length of the chunk that field `row` is written as.
int32_t WrittenLength(const RecordWriting& writing, const void* record, int row, LcfOutputStream& stream) {
  const RecordDescriptor& type = writing.type;
  const StoredLayout& layout = writing.LayoutOf(record);
  const StoredChunk* chunk = layout ? layout->FindField(row) : nullptr;
  if (chunk && chunk->has_bytes &&
      type.fields[row]->StoredBytesHoldAt(record, writing.defaults, layout->BytesOf(*chunk), stream.Encoding()))
    return static_cast<int32_t>(chunk->length);
  return type.fields[row]->SizeAt(record, stream);
}

// A chunk of a plain field, written by the stream without a call through
// the field's operations; false for the other kinds.
inline bool WritePlainChunk(uint8_t flags, int32_t id, const void* value, LcfOutputStream& stream) {
  if (flags & TableIndex::kPlainInt) {
    stream.WriteIntChunk(id, IntOf(value));
    return true;
  }
  if (flags & TableIndex::kPlainDouble) {
    stream.WriteDoubleChunk(id, *static_cast<const double*>(value));
    return true;
  }
  if (flags & TableIndex::kPlainByte) {
    // A bool's byte is its 0 or 1, as ValueCodec<bool> writes it.
    stream.WriteByteChunk(id, *static_cast<const uint8_t*>(value));
    return true;
  }
  return false;
}

// A value's chunk length and its body. A nested record or list puts its
// body first and its length after it (LcfOutputStream::BeginLength), so
// that nothing is sized twice; so does every other kind but the arrays,
// whose size is their length (an event command list would convert each
// of its texts once to size them, once to write them).
void WriteLengthAndBody(const FieldRow& row, const void* value, bool holds_records, LcfOutputStream& stream) {
  if ((holds_records || row.ops->element_width == 0) && stream.LengthsAfterBodies()) {
    const size_t at = stream.BeginLength();
    row.ops->write(value, stream);
    stream.EndLength(at);
    return;
  }
  stream.WriteInt(row.ops->size(value, stream));
  row.ops->write(value, stream);
}

// A size chunk: the count of the value it counts, `length` bytes long.
void WriteSizeChunkBody(const FieldRow& row, int32_t length, LcfOutputStream& stream) {
  const int32_t count = row.SizeForLength(length);
  stream.WriteInt(BerSize(count));
  stream.WriteInt(count);
}

// The length of a chunk as a record with a layout writes it.
int32_t ChunkLength(const RecordWriting& writing, const void* record, const Chunk& chunk, LcfOutputStream& stream) {
  if (chunk.from_stored) return static_cast<int32_t>(chunk.stored.size());
  const FieldRow& row = *writing.type.fields[chunk.row];
  const int counted = writing.index.counted[static_cast<size_t>(chunk.row)];
  if (counted >= 0) return BerSize(row.SizeForLength(WrittenLength(writing, record, counted, stream)));
  return row.SizeAt(record, stream);
}

void WriteChunk(const RecordWriting& writing, const void* record, const Chunk& chunk, LcfOutputStream& stream) {
  if (chunk.from_stored) {
    stream.WriteBytesChunk(chunk.id, chunk.stored);
    return;
  }
  const RecordDescriptor& type = writing.type;
  const TableIndex& index = writing.index;
  const uint8_t flags = index.flags[static_cast<size_t>(chunk.row)];
  const void* value = ValueAt(index, record, static_cast<size_t>(chunk.row));
  // Most chunks of a layout are numbers and texts, as in the canonical form.
  if (WritePlainChunk(flags, chunk.id, value, stream)) return;
  stream.WriteInt(chunk.id);
  const FieldRow& row = *type.fields[chunk.row];
  if (flags & TableIndex::kText) {
    stream.SetField(type.name, row.name);
    stream.WriteLengthAndString(*static_cast<const std::string*>(value));
    return;
  }
  const int counted = index.counted[static_cast<size_t>(chunk.row)];
  if (counted >= 0) {
    WriteSizeChunkBody(row, WrittenLength(writing, record, counted, stream), stream);
    return;
  }
  stream.SetField(type.name, row.name);
  WriteLengthAndBody(row, value, flags & TableIndex::kHoldsRecords, stream);
}

void TraceKept(const FieldTrace* trace, int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "chunk 0x%02X", static_cast<unsigned>(id));
  (*trace)(text, false);
}

void WriteStoredFields(const RecordWriting& writing, const RecordLayout& layout, const void* record,
                       LcfOutputStream& stream, const FieldTrace* trace) {
  const RecordDescriptor& type = writing.type;
  ForEachStoredChunk(
      writing, layout, record, stream, trace != nullptr,
      [&](const Chunk& chunk) {
        if (trace && chunk.row >= 0) (*trace)(type.fields[chunk.row]->name, false);
        if (trace && chunk.row < 0) TraceKept(trace, chunk.id);
        WriteChunk(writing, record, chunk, stream);
      },
      [&](int row) {
        if (trace) (*trace)(type.fields[row]->name, true);
      });
}

}  // namespace

namespace {

// What reading a record of one type takes from the type and the read,
// found once for all the elements of a list.
struct RecordReading {
  const RecordDescriptor& type;
  const TableIndex& index;
  const void* defaults;
  ReadContext& context;
};

bool ReadFields(const RecordReading& reading, void* record, LcfInputStream& stream) {
  const RecordDescriptor& type = reading.type;
  const TableIndex& index = reading.index;
  const void* defaults = reading.defaults;
  LayoutRecorder recorder(reading.context.notes);
  bool terminated = false;
  while (!stream.Eof()) {
    // Most chunk headers are an id and a length of one byte each, which
    // hold nothing to check beyond the length; and a 0 where the file goes
    // on ends the record.
    if (stream.Remaining() >= 1 && *stream.Ahead() == 0) {
      stream.Skip(1);
      terminated = true;
      break;
    }
    if (stream.Remaining() >= 2) {
      const uint8_t* header = stream.Ahead();
      if (header[0] - 1u < 0x7Fu && header[1] < 0x80 && header[1] <= stream.Remaining() - 2) {
        stream.Skip(2);
        if (!ReadPlainInt(index, record, defaults, stream, recorder, header[0], header[1]))
          ReadChunk(type, record, defaults, stream, reading.context, recorder, index, header[0], header[1]);
        continue;
      }
    }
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
    ReadChunk(type, record, defaults, stream, reading.context, recorder, index, id, static_cast<uint32_t>(length));
  }
  CheckSizeChunks(type, index, recorder, stream);
  // Without a deviation so far each chunk is a field's, stored once.
  if (recorder.AlwaysWrittenSeen() < index.always_written.size()) recorder.MarkDeviating();
  recorder.Finish(stream, &type, type.layout(record));
  return terminated;
}

}  // namespace

bool ReadRecord(const RecordDescriptor& type, void* record, LcfInputStream& stream) {
  ReadScope scope(stream);
  return ReadFields({type, type.index(), type.defaults(), scope.Context()}, record, stream);
}

void ReadRootRecord(const RecordDescriptor& type, void* record, LcfInputStream& stream) {
  // The root is written without a terminating 0.
  if (ReadRecord(type, record, stream))
    stream.MarkIrregular(stream.Tell() - 1, "the file ends with a 0 that files of this kind leave out",
                         "leave it out");
}

void ReadRecordList(const RecordDescriptor& type, void* list, LcfInputStream& stream) {
  // The elements, read one after another, share the list's context.
  ReadScope scope(stream);
  stream.ClearNoncanonical();
  const int32_t at = stream.Tell();
  int32_t count = stream.ReadInt();
  if (stream.Noncanonical()) stream.MarkIrregular(at, "a list count takes more bytes than needed", "shorten it");
  if (count < 0) throw LcfError("negative list count");
  // Each element takes at least one byte, so a count larger than what is
  // left of the file cannot be right.
  if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("list count larger than the file");
  stream.TakeListElements(type.list_size(list), static_cast<size_t>(count), type.element_bytes(), type.name);
  type.list_resize(list, static_cast<size_t>(count));
  const RecordReading reading{type, type.index(), type.defaults(), scope.Context()};
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    void* element = type.list_at(list, i);
    // At the end of the file ReadInt gives 0, which would invent elements.
    if (stream.Remaining() == 0) throw LcfError("list ends before its count");
    if (int32_t* id = type.id(element)) {
      stream.ClearNoncanonical();
      const int32_t id_at = stream.Tell();
      *id = stream.ReadInt();
      if (stream.Noncanonical()) stream.MarkIrregular(id_at, "a record id takes more bytes than needed", "shorten it");
    }
    if (!ReadFields(reading, element, stream))
      stream.MarkIrregular(stream.Tell(), "a list ends with the file, without the 0 that ends its last record",
                           "add the 0");
  }
}

namespace {

// The canonical form: every field that differs from its default, in the
// order of the table. Made twice, so that a write without a trace (all but
// the top level of a traced save) asks nothing about one for each row.
template <bool kTraced>
void WriteCanonicalFields(const RecordWriting& writing, const void* record, LcfOutputStream& stream,
                          const FieldTrace* trace) {
  const RecordDescriptor& type = writing.type;
  const TableIndex& index = writing.index;
  const char* defaults = writing.defaults;
  const char* values = static_cast<const char*>(record);
  const size_t rows = index.facts.size();
  // A size chunk comes just before the field it counts, whose chunk length
  // it holds: sized once for both.
  size_t sized_row = rows;
  int32_t sized_length = 0;
  for (size_t row = 0; row < rows; ++row) {
    const TableIndex::RowFacts& facts = index.facts[row];
    const void* value = values + facts.offset;
    const void* default_value = defaults + facts.offset;
    if (facts.flags & TableIndex::kPlainInt) {
      const bool left_out = IntMatches(value, default_value);
      if (kTraced) (*trace)(type.fields[row]->name, left_out);
      if (!left_out) stream.WriteIntChunk(facts.id, IntOf(value));
      continue;
    }
    if (facts.flags & kPlainKinds) {
      const bool left_out = PlainMatchesDefault(facts.flags, value, default_value);
      if (kTraced) (*trace)(type.fields[row]->name, left_out);
      if (!left_out) WritePlainChunk(facts.flags, facts.id, value, stream);
      continue;
    }
    const FieldRow& info = *type.fields[row];
    const bool left_out = info.ops->matches_default(value, default_value);
    if (kTraced) (*trace)(info.name, left_out);
    if (left_out) continue;
    if (facts.flags & TableIndex::kText) {
      // Its length is the length of its bytes in the code page: converted
      // once, for both.
      stream.WriteInt(info.id);
      stream.SetField(type.name, info.name);
      stream.WriteLengthAndString(*static_cast<const std::string*>(value));
      continue;
    }
    stream.WriteInt(info.id);
    if (info.IsSize()) {
      sized_row = static_cast<size_t>(index.counted[row]);
      sized_length = info.ops->size(value, stream);
      WriteSizeChunkBody(info, sized_length, stream);
      continue;
    }
    stream.SetField(type.name, info.name);
    if (row == sized_row) {
      stream.WriteInt(sized_length);
      info.ops->write(value, stream);
      continue;
    }
    WriteLengthAndBody(info, value, facts.flags & TableIndex::kHoldsRecords, stream);
  }
}

void WriteFieldsOf(const RecordWriting& writing, const void* record, LcfOutputStream& stream,
                   const FieldTrace* trace) {
  const StoredLayout& layout = writing.LayoutOf(record);
  if (layout) {
    WriteStoredFields(writing, *layout, record, stream, trace);
    return;
  }
  if (trace)
    WriteCanonicalFields<true>(writing, record, stream, trace);
  else
    WriteCanonicalFields<false>(writing, record, stream, nullptr);
}

int32_t CanonicalSize(const RecordWriting& writing, const void* record, LcfOutputStream& stream) {
  const RecordDescriptor& type = writing.type;
  const TableIndex& index = writing.index;
  const char* defaults = writing.defaults;
  const char* values = static_cast<const char*>(record);
  const size_t rows = index.facts.size();
  int32_t size = 0;
  for (size_t row = 0; row < rows; ++row) {
    const TableIndex::RowFacts& facts = index.facts[row];
    const void* value = values + facts.offset;
    const void* default_value = defaults + facts.offset;
    if (facts.flags & TableIndex::kPlainInt) {
      if (IntMatches(value, default_value)) continue;
      // A number's length is one byte: it takes at most five.
      size += facts.id_size + 1 + BerSize(IntOf(value));
      continue;
    }
    const FieldRow& info = *type.fields[row];
    if (info.ops->matches_default(value, default_value)) continue;
    int32_t value_size = BodySizeOf(info, value, stream);
    size += facts.id_size + BerSize(value_size) + value_size;
  }
  return size;
}

// With its terminating 0.
int32_t SizeOf(const RecordWriting& writing, const void* record, LcfOutputStream& stream) {
  const StoredLayout& layout = writing.LayoutOf(record);
  if (!layout) return 1 + CanonicalSize(writing, record, stream);
  int32_t size = 1;
  ForEachStoredChunk(
      writing, *layout, record, stream, false,
      [&](const Chunk& chunk) {
        const int32_t length = ChunkLength(writing, record, chunk, stream);
        size += BerSize(chunk.id) + BerSize(length) + length;
      },
      [](int) {});
  return size;
}

// The elements of a list of `count` records, found by their distance from
// the first: a vector's elements lie one after another.
class ListElements {
 public:
  ListElements(const RecordDescriptor& type, const void* list, size_t count)
      : first_(count ? static_cast<const char*>(type.list_at(const_cast<void*>(list), 0)) : nullptr),
        stride_(count > 1 ? static_cast<size_t>(static_cast<const char*>(type.list_at(const_cast<void*>(list), 1)) -
                                                first_)
                          : 0) {}
  const void* operator[](size_t i) const { return first_ + i * stride_; }

 private:
  const char* first_;
  size_t stride_;
};

int32_t IdOf(const TableIndex& index, const void* record) {
  int32_t id;
  std::memcpy(&id, static_cast<const char*>(record) + index.id_offset, sizeof id);
  return id;
}

}  // namespace

void WriteFields(const RecordDescriptor& type, const void* record, LcfOutputStream& stream,
                 const FieldTrace* trace) {
  WriteFieldsOf(RecordWriting(type), record, stream, trace);
}

void WriteRecord(const RecordDescriptor& type, const void* record, LcfOutputStream& stream) {
  WriteFieldsOf(RecordWriting(type), record, stream, nullptr);
  stream.WriteInt(0);
}

void WriteRecordList(const RecordDescriptor& type, const void* list, LcfOutputStream& stream) {
  const size_t count = type.list_size(list);
  stream.WriteInt(static_cast<int32_t>(count));
  if (count == 0) return;
  const RecordWriting writing(type);
  const ListElements elements(type, list, count);
  const bool has_id = writing.index.id_offset >= 0;
  for (size_t i = 0; i < count; ++i) {
    const void* element = elements[i];
    if (has_id) stream.WriteInt(IdOf(writing.index, element));
    WriteFieldsOf(writing, element, stream, nullptr);
    stream.WriteInt(0);
  }
}

int32_t RecordSize(const RecordDescriptor& type, const void* record, LcfOutputStream& stream) {
  return SizeOf(RecordWriting(type), record, stream);
}

int32_t RecordListSize(const RecordDescriptor& type, const void* list, LcfOutputStream& stream) {
  const size_t count = type.list_size(list);
  int32_t size = BerSize(static_cast<int32_t>(count));
  if (count == 0) return size;
  const RecordWriting writing(type);
  const ListElements elements(type, list, count);
  const bool has_id = writing.index.id_offset >= 0;
  for (size_t i = 0; i < count; ++i) {
    const void* element = elements[i];
    if (has_id) size += BerSize(IdOf(writing.index, element));
    size += SizeOf(writing, element, stream);
  }
  return size;
}

std::string Disagreement(const RecordDescriptor& type, const void* record) {
  // Most records have no rules and most fields hold no records: this runs
  // over every record read, so it asks only those that can answer.
  const TableIndex& index = type.index();
  if (!index.has_rules) return "";
  std::string why;
  if (type.rules->kind != RecordRule::kEnd) why = FirstDisagreement(record, type.defaults(), type.rules);
  if (!why.empty()) return std::string(type.name) + ": " + why;
  for (int16_t row : index.rows_with_rules) {
    why = type.fields[row]->ops->disagreement(ValueAt(index, record, static_cast<size_t>(row)));
    if (!why.empty()) return why;
  }
  return "";
}

size_t HeldBytes(const RecordDescriptor& type, const void* record) {
  size_t held = 0;
  for (auto field = type.fields; *field; ++field)
    if (!(*field)->IsSize()) held += (*field)->ops->held_bytes((*field)->Member(record));
  return held;
}

std::vector<StoredChunk> PlaceSizeChunks(const RecordDescriptor& type, const std::vector<StoredChunk>& chunks,
                                         const std::bitset<TableIndex::kMaxRows>& sized) {
  const TableIndex& index = type.index();
  std::vector<StoredChunk> placed;
  placed.reserve(chunks.size());
  for (const StoredChunk& chunk : chunks) {
    if (chunk.field >= 0 && index.counted[static_cast<size_t>(chunk.field)] >= 0) continue;
    int16_t size_row = chunk.field >= 0 ? index.size_of[static_cast<size_t>(chunk.field)] : -1;
    if (size_row >= 0 && sized[static_cast<size_t>(chunk.field)]) {
      StoredChunk size;
      size.id = type.fields[size_row]->id;
      size.field = size_row;
      placed.push_back(size);
    }
    placed.push_back(chunk);
  }
  return placed;
}

void CheckLayout(const RecordDescriptor& type, const RecordLayout& layout) {
  const size_t rows = type.index().counted.size();
  std::bitset<TableIndex::kMaxRows> seen;
  for (const StoredChunk& chunk : layout.chunks) {
    const bool is_row = chunk.field >= 0 && static_cast<size_t>(chunk.field) < rows;
    const bool valid = chunk.id != 0 && (chunk.field == StoredChunk::kKept ||
                                         (is_row && type.fields[chunk.field]->id == chunk.id && !seen[chunk.field]));
    if (!valid) ThrowNoFileCouldHold(type);
    if (is_row) seen.set(static_cast<size_t>(chunk.field));
    if (chunk.has_bytes) layout.BytesOf(chunk);
  }
}

}  // namespace record_core

namespace {
const uint8_t* BytesIn(std::string_view stored) { return reinterpret_cast<const uint8_t*>(stored.data()); }
}  // namespace

// As ValueCodec<int32_t> reads: a chunk that is not one number stands for
// the default.
bool StoredBytesGive(const int32_t& value, const int32_t& defaults, std::string_view stored, const std::string&) {
  int32_t read = defaults;
  if (!record_core::IntFillsChunk(BytesIn(stored), static_cast<uint32_t>(stored.size()), read)) read = defaults;
  return read == value;
}

// As ValueCodec<double> reads: 8 bytes, little-endian, or the default.
bool StoredBytesGive(const double& value, const double& defaults, std::string_view stored, const std::string&) {
  double read = defaults;
  if (stored.size() == 8) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | BytesIn(stored)[i];
    std::memcpy(&read, &bits, sizeof read);
  }
  return SameValue(read, value);
}

// As ValueCodec<bool> reads: one byte, a number (no high bit), true above 0.
bool StoredBytesGive(const bool& value, const bool& defaults, std::string_view stored, const std::string&) {
  bool read = defaults;
  if (stored.size() == 1 && !(BytesIn(stored)[0] & 0x80)) read = BytesIn(stored)[0] > 0;
  return read == value;
}

bool StoredBytesGive(const uint8_t& value, const uint8_t& defaults, std::string_view stored, const std::string&) {
  const uint8_t read = stored.size() == 1 ? BytesIn(stored)[0] : defaults;
  return read == value;
}

}  // namespace tamarak
