// The generic chunk codec's part that deals with stored layouts: the table
// index it looks fields up in, how reading notes a record's chunks, and how
// a record with a layout is written and sized. Included by records/record_codec.h.
#pragma once

#include "records/record_codec.h"

namespace tamarak {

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
    built.flags.assign(rows, 0);
    const S& defaults = Defaults();
    LcfOutputStream sizing(LcfOutputStream::ToMemory{}, "");
    for (size_t row = 0; row < rows; ++row) {
      const FieldInfo<S>& info = *fields[row];
      if (info.id >= 0 && info.id < TableIndex::kSmallIds) {
        built.small_ids[static_cast<size_t>(info.id)] = static_cast<int16_t>(row);
      } else {
        built.large_ids[info.id] = static_cast<int16_t>(row);
      }
      uint8_t& flags = built.flags[row];
      if (info.IsSize()) flags |= TableIndex::kSize;
      if (info.HoldsRecords()) flags |= TableIndex::kHoldsRecords;
      if (!info.IsSize() && info.ValueSize(defaults, sizing) == 0) flags |= TableIndex::kEmptyDefault;
      if (!info.IsSize() && !info.MatchesDefault(defaults, defaults)) {
        built.always_written.push_back(static_cast<int16_t>(row));
        flags |= TableIndex::kAlwaysWritten;
      }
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
void StructInfo<S>::ReadChunk(S& record, LcfInputStream& stream, LayoutRecorder& recorder, const TableIndex& index,
                              int32_t id, uint32_t length) {
  const uint32_t start = static_cast<uint32_t>(stream.Tell());
  const int row = index.Row(id);
  const bool ascending = recorder.Ascending(id);
  if (row < 0) {
    recorder.Keep(id, start, length);
    stream.Seek(length);
    return;
  }
  const FieldInfo<S>& info = *fields[row];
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
        info.ReadValue(record, stream, length);
      } catch (const ChunkLengthError&) {
        stream.Seek(int64_t(start) + length - stream.Tell());
      }
    }
    recorder.Field(id, row16, start, length, false, false);
    return;
  }
  // A field stored twice: its earlier chunk is kept as bytes, and the value
  // is the later chunk's alone.
  if (!ascending && recorder.KeepEarlier(row16)) info.ResetValue(record, Defaults());
  if (length == 0) {
    // The value keeps its default; bytes are needed when the default's own
    // form is not empty.
    recorder.Field(id, row16, start, 0, !(flags & TableIndex::kEmptyDefault), true);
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
  const bool holds_records = flags & TableIndex::kHoldsRecords;
  const bool keep_bytes = stream.Noncanonical() && !holds_records;
  // A nested record reads to its own end, which need not be its chunk's;
  // should the chunk be kept as bytes later, these are its bytes.
  if (holds_records) length = static_cast<uint32_t>(stream.Tell()) - start;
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
  stream.MarkIrregularSizes();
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
void StructInfo<S>::CheckLayout(const RecordLayout& layout) {
  const size_t rows = Index().counted.size();
  std::bitset<TableIndex::kMaxRows> seen;
  for (const StoredChunk& chunk : layout.chunks) {
    const bool is_row = chunk.field >= 0 && static_cast<size_t>(chunk.field) < rows;
    const bool valid = chunk.id != 0 && (chunk.field == StoredChunk::kKept ||
                                         (is_row && fields[chunk.field]->id == chunk.id && !seen[chunk.field]));
    if (!valid) throw LcfError(std::string("the layout of a ") + name + " names a chunk no file could hold");
    if (is_row) seen.set(static_cast<size_t>(chunk.field));
    if (chunk.has_bytes) layout.BytesOf(chunk);
  }
}

template <class S>
template <class Visit, class Skip>
void StructInfo<S>::ForEachStoredChunk(const S& record, LcfOutputStream& stream, Visit&& visit, Skip&& skip) {
  const RecordLayout& layout = *record.layout;
  CheckLayout(layout);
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

}  // namespace tamarak
