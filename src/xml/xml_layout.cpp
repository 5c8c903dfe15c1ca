#include "xml/xml_layout.h"

#include <cstdio>
#include <cstdlib>

#include "xml/xml_reader.h"
#include "xml/xml_records.h"

namespace tamarak {
namespace xml_layout {

std::string ChunkIdText(int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(id));
  return text;
}

bool ReadChunkId(const std::string& text, int32_t& id) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t start = hex ? 2 : 0;
  if (text.size() == start || text.size() - start > 10) return false;
  uint64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  // Every 32-bit id the binary reader can meet is written, as unsigned hex,
  // those that come out negative in an int32 included.
  if (value == 0 || value > UINT32_MAX) return false;
  id = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

const char* FindAttribute(const char** attributes, const char* name) {
  for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
    if (std::strcmp(attribute[0], name) == 0) return attribute[1];
  return nullptr;
}

bool HasRecordAdditions(const char** attributes) {
  for (const char* name : {kStoredDefaults, kChunkOrder, kWithoutSize, kNotStored})
    if (FindAttribute(attributes, name)) return true;
  return false;
}

void ReportBadAddition(XmlInput& reader, const char* where, const char* addition, const std::string& text,
                       const char* why) {
  // Long texts (a whole chunk) are shortened; the record names them.
  const size_t kShown = 40;
  std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
  reader.Error("Unreadable %s '%s' in %s: %s", addition, shown.c_str(), where, why);
}

}  // namespace xml_layout

// The record-level attributes of a record with a layout.
std::string LayoutAttributes(const RecordDescriptor& type, const void* record) {
  using namespace xml_layout;
  const RecordLayout& layout = *type.LayoutOf(record);
  const auto fields = type.fields;
  const TableIndex& index = type.index();
  const void* defaults = type.defaults();
  std::string stored_defaults, order, without_size;
  bool ascending = true;
  bool first = true;
  uint32_t previous = 0;
  std::bitset<TableIndex::kMaxRows> in_layout;
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const StoredChunk& chunk = layout.chunks[i];
    const bool is_size = chunk.field >= 0 && index.counted[static_cast<size_t>(chunk.field)] >= 0;
    if (is_size) continue;
    if (!first && static_cast<uint32_t>(chunk.id) <= previous) ascending = false;
    first = false;
    previous = static_cast<uint32_t>(chunk.id);
    std::string word = chunk.field >= 0 ? fields[chunk.field]->name : ChunkIdText(chunk.id);
    order += (order.empty() ? "" : " ") + word;
    if (chunk.field < 0) continue;
    in_layout.set(static_cast<size_t>(chunk.field));
    if (!chunk.has_bytes && fields[chunk.field]->IsDefaultAt(record, defaults))
      stored_defaults += (stored_defaults.empty() ? "" : " ") + word;
    const int16_t size_row = index.size_of[static_cast<size_t>(chunk.field)];
    if (size_row >= 0 && (i == 0 || layout.chunks[i - 1].field != size_row))
      without_size += (without_size.empty() ? "" : " ") + word;
  }
  std::string attributes;
  if (!stored_defaults.empty()) XmlOutput::AppendAttribute(attributes, kStoredDefaults, stored_defaults);
  if (!ascending) XmlOutput::AppendAttribute(attributes, kChunkOrder, order);
  if (!without_size.empty()) XmlOutput::AppendAttribute(attributes, kWithoutSize, without_size);
  bool other_additions = !attributes.empty();
  for (const StoredChunk& chunk : layout.chunks) other_additions = other_additions || chunk.has_bytes;
  if (!other_additions) {
    // Nothing else would give the record a layout when it is read back.
    std::string not_stored;
    for (int16_t row : index.always_written)
      if (!in_layout[static_cast<size_t>(row)] && fields[row]->IsDefaultAt(record, defaults))
        not_stored += (not_stored.empty() ? "" : " ") + std::string(fields[row]->name);
    if (!not_stored.empty()) XmlOutput::AppendAttribute(attributes, kNotStored, not_stored);
  }
  return attributes;
}

// The fields of a record with a layout: each with its stored bytes, and the
// kept chunks among them by chunk id.
void WriteFieldsWithLayout(const RecordDescriptor& type, const void* record, XmlOutput& out) {
  using namespace xml_layout;
  const RecordLayout& layout = *type.LayoutOf(record);
  const auto fields = type.fields;
  std::vector<const StoredChunk*> kept;
  std::vector<const StoredChunk*> by_row(type.index().counted.size(), nullptr);
  for (const StoredChunk& chunk : layout.chunks) {
    if (chunk.field < 0) kept.push_back(&chunk);
    if (chunk.field >= 0 && static_cast<size_t>(chunk.field) < by_row.size()) by_row[chunk.field] = &chunk;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const StoredChunk* a, const StoredChunk* b) {
    return static_cast<uint32_t>(a->id) < static_cast<uint32_t>(b->id);
  });
  size_t next_kept = 0;
  auto kept_up_to = [&](uint64_t limit) {
    for (; next_kept < kept.size() && static_cast<uint32_t>(kept[next_kept]->id) <= limit; ++next_kept) {
      std::string attributes;
      XmlOutput::AppendAttribute(attributes, "id", ChunkIdText(kept[next_kept]->id));
      out.BeginElementWithAttributes(kChunk, attributes);
      out.Write(HexPairs(layout.BytesOf(*kept[next_kept])));
      out.EndElement(kChunk);
    }
  };
  for (size_t row = 0; fields[row]; ++row) {
    kept_up_to(static_cast<uint32_t>(fields[row]->id));
    if (by_row[row] && by_row[row]->has_bytes) {
      std::string attributes;
      XmlOutput::AppendAttribute(attributes, kStoredBytes, HexPairs(layout.BytesOf(*by_row[row])));
      out.SetNextAttributes(attributes);
    }
    WriteFieldXml(*fields[row], record, out);
  }
  kept_up_to(UINT64_MAX);
}

// The record-level attributes of the record's start tag.
void LayoutAdditions::ReadAttributes(XmlInput& reader, const char** attributes) {
  using namespace xml_layout;
  ReadNames(reader, FindAttribute(attributes, kStoredDefaults), kStoredDefaults, stored_defaults_);
  ReadNames(reader, FindAttribute(attributes, kWithoutSize), kWithoutSize, without_size_);
  std::bitset<TableIndex::kMaxRows> ignored;
  ReadNames(reader, FindAttribute(attributes, kNotStored), kNotStored, ignored);
  if (const char* order = FindAttribute(attributes, kChunkOrder)) {
    has_order_ = true;
    order_ = Words(order);
  }
}
// The stored_bytes of the field in row `row`.
void LayoutAdditions::FieldBytes(XmlInput& reader, int row, const std::string& text) {
  std::string bytes;
  if (!ReadHexPairs(text, bytes)) {
    Bad(reader, std::string(type_.name) + "." + type_.fields[row]->name, xml_layout::kStoredBytes,
        text, "expected hex pairs such as 01 FF");
    return;
  }
  field_bytes_[row] = bytes;
}
// A chunk element's start tag, and its text.
void LayoutAdditions::BeginChunk(XmlInput& reader, const char** attributes) {
  const char* id_text = xml_layout::FindAttribute(attributes, "id");
  int32_t id = 0;
  chunk_ok_ = id_text && xml_layout::ReadChunkId(id_text, id);
  if (!chunk_ok_)
    Bad(reader, type_.name, "chunk id", id_text ? id_text : "", "expected a chunk id such as 0x17");
  chunk_id_ = id;
}
void LayoutAdditions::ChunkBytes(XmlInput& reader, const std::string& text) {
  if (!chunk_ok_) return;
  std::string bytes;
  if (!ReadHexPairs(text, bytes)) {
    Bad(reader, type_.name, "chunk", text, "expected hex pairs such as 01 FF");
    return;
  }
  kept_.push_back({chunk_id_, bytes});
}

// The layout, or null when an addition could not be used (the record is
// then written in the canonical form).
std::unique_ptr<RecordLayout> LayoutAdditions::Build(XmlInput& reader, const void* record) {
  if (bad_) return nullptr;
  const auto fields = type_.fields;
  const TableIndex& index = type_.index();
  const void* defaults = type_.defaults();
  const size_t rows = index.counted.size();
  // The fields in the layout: those with stored bytes or named as stored
  // at their default, and every other that holds no default.
  std::bitset<TableIndex::kMaxRows> stored;
  for (size_t row = 0; row < rows; ++row)
    if (index.counted[row] < 0 &&
        (field_bytes_.count(static_cast<int>(row)) || stored_defaults_[row] || without_size_[row] ||
         !fields[row]->IsDefaultAt(record, defaults)))
      stored.set(row);
  auto layout = std::make_unique<RecordLayout>();
  if (has_order_ && !AddInOrder(reader, *layout, stored)) return nullptr;
  AddAscending(*layout, stored);
  std::bitset<TableIndex::kMaxRows> sized;
  for (const StoredChunk& chunk : layout->chunks)
    if (chunk.field >= 0 && index.size_of[static_cast<size_t>(chunk.field)] >= 0 &&
        !without_size_[static_cast<size_t>(chunk.field)])
      sized.set(static_cast<size_t>(chunk.field));
  layout->chunks = record_core::PlaceSizeChunks(type_, layout->chunks, sized);
  return layout;
}

void LayoutAdditions::Bad(XmlInput& reader, const std::string& where, const char* addition, const std::string& text,
                          const char* why) {
  xml_layout::ReportBadAddition(reader, where.c_str(), addition, text, why);
  bad_ = true;
}

int LayoutAdditions::RowOf(const std::string& name) const {
  const auto& by_name = type_.by_name();
  auto found = by_name.find(name);
  if (found == by_name.end() || found->second->IsSize()) return -1;
  for (int row = 0; type_.fields[row]; ++row)
    if (type_.fields[row] == found->second) return row;
  return -1;
}

void LayoutAdditions::ReadNames(XmlInput& reader, const char* text, const char* addition,
                                std::bitset<TableIndex::kMaxRows>& rows) {
  if (!text) return;
  for (const std::string& word : xml_layout::Words(text)) {
    int row = RowOf(word);
    if (row < 0) {
      Bad(reader, type_.name, addition, word, "the record has no field of that name");
    } else {
      rows.set(static_cast<size_t>(row));
    }
  }
}

void LayoutAdditions::AddField(RecordLayout& layout, size_t row) {
  const int32_t id = type_.fields[row]->id;
  auto bytes = field_bytes_.find(static_cast<int>(row));
  if (bytes != field_bytes_.end()) {
    layout.AddBytes(id, static_cast<int16_t>(row), bytes->second);
  } else {
    layout.AddField(id, static_cast<int16_t>(row));
  }
}

// The chunks chunk_order names, in its order; the fields it names that
// are no longer stored (set to their default) and the kept chunks it
// names that no chunk element holds any more are left out.
bool LayoutAdditions::AddInOrder(XmlInput& reader, RecordLayout& layout, std::bitset<TableIndex::kMaxRows>& stored) {
  std::map<int32_t, std::deque<std::string>> kept_by_id;
  for (const auto& chunk : kept_) kept_by_id[chunk.first].push_back(chunk.second);
  std::bitset<TableIndex::kMaxRows> named;
  for (const std::string& word : order_) {
    int32_t id = 0;
    if (xml_layout::ReadChunkId(word, id)) {
      auto& queue = kept_by_id[id];
      // The person deleted the chunk: it is just gone.
      if (queue.empty()) continue;
      layout.AddBytes(id, StoredChunk::kKept, queue.front());
      queue.pop_front();
      continue;
    }
    int row = RowOf(word);
    if (row < 0 || named[static_cast<size_t>(row)]) {
      Bad(reader, type_.name, xml_layout::kChunkOrder, word,
          row < 0 ? "the record has no field of that name" : "the field is named twice");
      return false;
    }
    named.set(static_cast<size_t>(row));
    if (stored[static_cast<size_t>(row)]) AddField(layout, static_cast<size_t>(row));
    stored.reset(static_cast<size_t>(row));
  }
  for (const auto& queue : kept_by_id)
    if (!queue.second.empty()) {
      Bad(reader, type_.name, xml_layout::kChunkOrder, xml_layout::ChunkIdText(queue.first),
          "the chunk is missing from the order");
      return false;
    }
  kept_.clear();
  return true;
}

// The remaining stored fields and kept chunks, each before the first
// chunk of the layout with a higher id.
void LayoutAdditions::AddAscending(RecordLayout& layout, const std::bitset<TableIndex::kMaxRows>& stored) {
  std::vector<std::pair<int32_t, int>> pending;  // chunk id, row or -1 - index into kept_
  for (size_t row = 0; row < type_.index().counted.size(); ++row)
    if (stored[row]) pending.push_back({type_.fields[row]->id, static_cast<int>(row)});
  for (size_t i = 0; i < kept_.size(); ++i) pending.push_back({kept_[i].first, -1 - static_cast<int>(i)});
  // Kept chunks first among equal ids: the earlier chunk of a field stored twice.
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return static_cast<uint32_t>(a.first) < static_cast<uint32_t>(b.first);
    return a.second < 0 && b.second >= 0;
  });
  RecordLayout merged;
  merged.bytes = layout.bytes;
  size_t next = 0;
  auto pending_before = [&](uint64_t limit) {
    for (; next < pending.size() && static_cast<uint32_t>(pending[next].first) < limit; ++next) {
      if (pending[next].second >= 0) {
        AddField(merged, static_cast<size_t>(pending[next].second));
      } else {
        const auto& chunk = kept_[static_cast<size_t>(-1 - pending[next].second)];
        merged.AddBytes(chunk.first, StoredChunk::kKept, chunk.second);
      }
    }
  };
  for (const StoredChunk& chunk : layout.chunks) {
    pending_before(static_cast<uint32_t>(chunk.id));
    merged.chunks.push_back(chunk);
  }
  pending_before(UINT64_MAX);
  layout = std::move(merged);
}

}  // namespace tamarak
