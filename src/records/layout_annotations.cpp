#include "records/layout_annotations.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <deque>
#include <map>

namespace tamarak {
namespace record_core {
namespace {

using Rows = std::bitset<TableIndex::kMaxRows>;

bool IsSizeChunk(const TableIndex& index, const StoredChunk& chunk) {
  return chunk.field >= 0 && index.counted[static_cast<size_t>(chunk.field)] >= 0;
}

// Whether the field of the stored chunk `chunk` (no size chunk, with no
// stored bytes) holds its default. A plain number is compared here, by the
// member's offset: a document's writer asks this of every stored field.
bool StoredAtDefault(const RecordDescriptor& type, const TableIndex& index, const void* record,
                     const void* defaults, size_t field) {
  // The row's facts lie side by side, where the check of its chunk found
  // them.
  const TableIndex::RowFacts& facts = index.facts[field];
  const char* value = static_cast<const char*>(record) + facts.offset;
  const char* default_value = static_cast<const char*>(defaults) + facts.offset;
  const uint8_t flags = facts.flags;
  if (flags & TableIndex::kPlainInt) {
    int32_t a, b;
    std::memcpy(&a, value, sizeof a);
    std::memcpy(&b, default_value, sizeof b);
    return a == b;
  }
  if (flags & TableIndex::kPlainByte) return *value == *default_value;
  return type.fields[field]->ops->same(value, default_value);
}

// Whether chunk `i`, of a field counted by a size field, comes without
// the size chunk the canonical form puts before it.
bool WithoutSize(const TableIndex& index, const RecordLayout& layout, size_t i) {
  const int16_t size_row = index.size_of[static_cast<size_t>(layout.chunks[i].field)];
  return size_row >= 0 && (i == 0 || layout.chunks[i - 1].field != size_row);
}

// Calls `not_stored` with each field always written in the canonical form
// that the layout (holding the fields `in_layout`) leaves out at its default.
template <class Rows, class NotStored>
void ForEachNotStored(const RecordDescriptor& type, const void* record, const Rows& in_layout,
                      NotStored&& not_stored) {
  const void* defaults = type.defaults();
  for (int16_t row : type.index().always_written)
    if (!in_layout[static_cast<size_t>(row)] && type.fields[row]->IsDefaultAt(record, defaults)) not_stored(row);
}

// The order, stored defaults and missing size chunks, from the chunks in
// file order; the fields the layout holds go to `in_layout`.
void AnnotateChunks(const RecordDescriptor& type, const void* record, const RecordLayout& layout,
                    LayoutAnnotations& notes, Rows& in_layout) {
  const TableIndex& index = type.index();
  const void* defaults = type.defaults();
  bool first = true;
  uint32_t previous = 0;
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const StoredChunk& chunk = layout.chunks[i];
    // Size chunks are computed, and placed with the fields they count.
    if (IsSizeChunk(index, chunk)) continue;
    if (!first && static_cast<uint32_t>(chunk.id) <= previous) notes.reordered = true;
    first = false;
    previous = static_cast<uint32_t>(chunk.id);
    if (chunk.field < 0) continue;
    in_layout.set(static_cast<size_t>(chunk.field));
    if (!chunk.has_bytes && StoredAtDefault(type, index, record, defaults, static_cast<size_t>(chunk.field)))
      notes.stored_defaults.push_back(chunk.field);
    if (WithoutSize(index, layout, i)) notes.without_size.push_back(chunk.field);
  }
  // Listed only for the few records stored out of order.
  if (!notes.reordered) return;
  for (const StoredChunk& chunk : layout.chunks)
    if (!IsSizeChunk(index, chunk)) notes.order.push_back({chunk.field, chunk.id});
}

// The stored bytes of fields by row, and the kept chunks by id, each placed
// before the first field whose id is not lower.
void AnnotateBytes(const RecordDescriptor& type, const RecordLayout& layout, LayoutAnnotations& notes) {
  const size_t rows = type.index().counted.size();
  const auto has_bytes = [](const StoredChunk& chunk) { return chunk.field < 0 || chunk.has_bytes; };
  if (std::none_of(layout.chunks.begin(), layout.chunks.end(), has_bytes)) return;
  std::vector<const StoredChunk*> by_row(rows, nullptr);
  for (const StoredChunk& chunk : layout.chunks) {
    if (chunk.field < 0) notes.kept.push_back({chunk.id, std::string(layout.BytesOf(chunk))});
    if (chunk.field >= 0 && static_cast<size_t>(chunk.field) < rows) by_row[static_cast<size_t>(chunk.field)] = &chunk;
  }
  for (size_t row = 0; row < rows; ++row)
    if (by_row[row] && by_row[row]->has_bytes)
      notes.field_bytes.push_back({static_cast<int16_t>(row), std::string(layout.BytesOf(*by_row[row]))});
  std::stable_sort(notes.kept.begin(), notes.kept.end(), [](const auto& a, const auto& b) {
    return static_cast<uint32_t>(a.id) < static_cast<uint32_t>(b.id);
  });
  size_t row = 0;
  for (LayoutAnnotations::Kept& kept : notes.kept) {
    while (row < rows && static_cast<uint32_t>(type.fields[row]->id) < static_cast<uint32_t>(kept.id)) ++row;
    kept.before_row = row;
  }
}

// What building a layout from annotations works with.
struct Building {
  const RecordDescriptor& type;
  // The bytes of each row's chunk, where the annotations give some.
  std::vector<const std::string*> bytes_of;
  RecordLayout layout;

  void AddField(size_t row) {
    const int32_t id = type.fields[row]->id;
    if (bytes_of[row]) {
      layout.AddBytes(id, static_cast<int16_t>(row), *bytes_of[row]);
    } else {
      layout.AddField(id, static_cast<int16_t>(row));
    }
  }
};

// The chunks the order names, in its order; false, with the problem, when
// a kept chunk is missing from it.
bool AddInOrder(Building& building, const LayoutAnnotations& notes, Rows& stored, AnnotationProblem& problem) {
  std::map<int32_t, std::deque<const std::string*>> kept_by_id;
  for (const auto& kept : notes.kept) kept_by_id[kept.id].push_back(&kept.bytes);
  for (const LayoutAnnotations::Ordered& entry : notes.order) {
    if (entry.row == StoredChunk::kKept) {
      auto& queue = kept_by_id[entry.id];
      // The person deleted the chunk: it is just gone.
      if (queue.empty()) continue;
      building.layout.AddBytes(entry.id, StoredChunk::kKept, *queue.front());
      queue.pop_front();
      continue;
    }
    const size_t row = static_cast<size_t>(entry.row);
    if (stored[row]) building.AddField(row);
    stored.reset(row);
  }
  for (const auto& queue : kept_by_id)
    if (!queue.second.empty()) {
      problem.kind = AnnotationProblem::kKeptChunkNotOrdered;
      problem.id = queue.first;
      return false;
    }
  return true;
}

// The remaining stored fields and kept chunks (`kept`), each before the
// first chunk of the layout with a higher id.
void AddAscending(Building& building, const Rows& stored, const std::vector<LayoutAnnotations::Kept>* kept) {
  const RecordDescriptor& type = building.type;
  std::vector<std::pair<int32_t, int>> pending;  // chunk id, row or -1 - index into kept
  const size_t kept_count = kept ? kept->size() : 0;
  pending.reserve(stored.count() + kept_count);
  for (size_t row = 0; row < building.bytes_of.size(); ++row)
    if (stored[row]) pending.push_back({type.fields[row]->id, static_cast<int>(row)});
  for (size_t i = 0; i < kept_count; ++i) pending.push_back({(*kept)[i].id, -1 - static_cast<int>(i)});
  // Kept chunks first among equal ids: the earlier chunk of a field stored
  // twice. Rows alone come in the table's order, ascending already.
  const auto before = [](const std::pair<int32_t, int>& a, const std::pair<int32_t, int>& b) {
    if (a.first != b.first) return static_cast<uint32_t>(a.first) < static_cast<uint32_t>(b.first);
    return a.second < 0 && b.second >= 0;
  };
  if (!std::is_sorted(pending.begin(), pending.end(), before)) std::stable_sort(pending.begin(), pending.end(), before);
  RecordLayout ordered = std::move(building.layout);
  building.layout = RecordLayout();
  // Where the chunks placed so far keep their bytes; nothing else reads them.
  building.layout.bytes = std::move(ordered.bytes);
  size_t next = 0;
  auto pending_before = [&](uint64_t limit) {
    for (; next < pending.size() && static_cast<uint32_t>(pending[next].first) < limit; ++next) {
      if (pending[next].second >= 0) {
        building.AddField(static_cast<size_t>(pending[next].second));
      } else {
        const auto& chunk = (*kept)[static_cast<size_t>(-1 - pending[next].second)];
        building.layout.AddBytes(chunk.id, StoredChunk::kKept, chunk.bytes);
      }
    }
  };
  for (const StoredChunk& chunk : ordered.chunks) {
    pending_before(static_cast<uint32_t>(chunk.id));
    building.layout.chunks.push_back(chunk);
  }
  pending_before(UINT64_MAX);
}

}  // namespace

LayoutAnnotations Annotate(const RecordDescriptor& type, const void* record) {
  const RecordLayout& layout = *type.LayoutOf(record);
  LayoutAnnotations notes;
  Rows in_layout;
  AnnotateChunks(type, record, layout, notes, in_layout);
  AnnotateBytes(type, layout, notes);
  bool other_annotations = !notes.stored_defaults.empty() || notes.reordered || !notes.without_size.empty();
  for (const StoredChunk& chunk : layout.chunks) other_annotations = other_annotations || chunk.has_bytes;
  if (other_annotations) return notes;
  // Nothing else would give the record a layout when it is read back.
  ForEachNotStored(type, record, in_layout, [&](int16_t row) { notes.not_stored.push_back(row); });
  return notes;
}

// One pass, as AnnotateChunks makes over any layout, that gives up at the
// first chunk a layout in order has not; the chunks are checked as
// CheckLayout checks them, in the same pass, and their bytes as Annotate
// takes them.
bool AnnotateInOrder(const RecordDescriptor& type, const void* record, OrderedAnnotations& notes) {
  const RecordLayout& layout = *type.LayoutOf(record);
  const TableIndex& index = type.index();
  const void* defaults = type.defaults();
  const size_t rows = index.counted.size();
  Rows seen, in_layout;
  uint32_t previous = 0;
  bool stored_bytes = false;
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const StoredChunk& chunk = layout.chunks[i];
    if (chunk.id == 0) return false;
    // The first chunk's id is above 0.
    const bool ascends = static_cast<uint32_t>(chunk.id) > previous;
    if (chunk.field == StoredChunk::kKept) {
      if (!ascends) return false;
      previous = static_cast<uint32_t>(chunk.id);
      // Only bytes it holds are checked, as the binary writer and
      // CheckLayout check them, so that a layout that is wrong in more than
      // one way fails with the same message whichever form is written.
      if (chunk.has_bytes) layout.BytesOf(chunk);
      notes.bytes = true;
      stored_bytes = stored_bytes || chunk.has_bytes;
      continue;
    }
    if (chunk.field < 0 || static_cast<size_t>(chunk.field) >= rows) return false;
    const size_t field = static_cast<size_t>(chunk.field);
    const TableIndex::RowFacts& facts = index.facts[field];
    if (facts.id != chunk.id || seen[field]) return false;
    seen.set(field);
    if (IsSizeChunk(index, chunk)) {
      // Its bytes would go to the element after it.
      if (chunk.has_bytes) return false;
      continue;
    }
    if (!ascends) return false;
    previous = static_cast<uint32_t>(chunk.id);
    in_layout.set(field);
    if (chunk.has_bytes) {
      if (chunk.has_bytes) layout.BytesOf(chunk);
      notes.bytes = stored_bytes = true;
    } else if (StoredAtDefault(type, index, record, defaults, field)) {
      notes.stored_defaults.Set(field);
    }
    if (WithoutSize(index, layout, i)) notes.without_size.Set(field);
  }
  if (notes.stored_defaults.Empty() && notes.without_size.Empty() && !stored_bytes)
    ForEachNotStored(type, record, in_layout, [&](int16_t row) { notes.not_stored.Set(static_cast<size_t>(row)); });
  return true;
}

std::unique_ptr<RecordLayout> LayoutFromAnnotations(const RecordDescriptor& type, const void* record,
                                                    const LayoutAnnotations& annotations,
                                                    AnnotationProblem& problem) {
  problem = AnnotationProblem();
  const TableIndex& index = type.index();
  const void* defaults = type.defaults();
  const size_t rows = index.counted.size();
  Building building{type, std::vector<const std::string*>(rows, nullptr), RecordLayout()};
  // A field given twice takes its last bytes, as it takes its last value.
  for (const auto& field : annotations.field_bytes)
    if (field.row >= 0 && static_cast<size_t>(field.row) < rows)
      building.bytes_of[static_cast<size_t>(field.row)] = &field.bytes;
  Rows stored_defaults, without_size;
  for (int16_t row : annotations.stored_defaults) stored_defaults.set(static_cast<size_t>(row));
  for (int16_t row : annotations.without_size) without_size.set(static_cast<size_t>(row));
  // The fields in the layout: those with stored bytes or named as stored
  // at their default, and every other that holds no default.
  Rows stored;
  for (size_t row = 0; row < rows; ++row)
    if (index.counted[row] < 0 && (building.bytes_of[row] || stored_defaults[row] || without_size[row] ||
                                   !type.fields[row]->IsDefaultAt(record, defaults)))
      stored.set(row);
  if (annotations.reordered && !AddInOrder(building, annotations, stored, problem)) return nullptr;
  // Kept chunks the order placed are in the layout already.
  AddAscending(building, stored, annotations.reordered ? nullptr : &annotations.kept);
  Rows sized;
  for (const StoredChunk& chunk : building.layout.chunks)
    if (chunk.field >= 0 && index.size_of[static_cast<size_t>(chunk.field)] >= 0 &&
        !without_size[static_cast<size_t>(chunk.field)])
      sized.set(static_cast<size_t>(chunk.field));
  auto layout = std::make_unique<RecordLayout>(std::move(building.layout));
  layout->chunks = PlaceSizeChunks(type, layout->chunks, sized);
  return layout;
}

}  // namespace record_core
}  // namespace tamarak
