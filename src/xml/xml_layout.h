// How a record's stored layout travels in its document: as additions a
// person never needs to touch, written only for what differs from the
// canonical form.
//
// On the record's element:
//   stored_defaults="a b"  fields the file stores although they hold their
//                          default (left out otherwise)
//   chunk_order="a 0x17 b" the file's chunk order, when it is not ascending
//                          (field names, and chunk ids of kept chunks)
//   without_size="a"       fields stored without the size chunk that the
//                          canonical form puts before them
//   not_stored="a"         fields always written in the canonical form that
//                          the file leaves out (only when nothing else says
//                          that the record has a layout)
// On a field's element:
//   stored_bytes="01 00"   the chunk's bytes when they are not the codec's
//                          own form of the value; written again as long as
//                          the value is the one they read back as
// Among the fields, at the place of its chunk id:
//   <chunk id="0x17">0A 0B</chunk>  a chunk the table does not declare, or
//                          the earlier chunk of a field stored twice
#pragma once

#include <algorithm>
#include <bitset>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text/hex_pairs.h"
#include "records/record_codec.h"

namespace tamarak {

namespace xml_layout {
// The attribute and element names of the additions.
constexpr const char* kStoredDefaults = "stored_defaults";
constexpr const char* kChunkOrder = "chunk_order";
// On a record whose file broke a rule between its fields (a count unequal
// to its list, record_agreements.h): the document keeps the values as the
// file stored them, and reading it does not hold the rules against them.
constexpr const char* kUnequal = "unequal";
constexpr const char* kUnequalKept = "kept";
constexpr const char* kWithoutSize = "without_size";
constexpr const char* kNotStored = "not_stored";
constexpr const char* kStoredBytes = "stored_bytes";
constexpr const char* kChunk = "chunk";

// "0x17".
std::string ChunkIdText(int32_t id);
// A chunk id written as 0x17 or 23: 1 to 2^32 - 1 (0 ends a record).
bool ReadChunkId(const std::string& text, int32_t& id);
// The words of a list attribute, split at white space.
std::vector<std::string> Words(const char* text);
// The value of attribute `name`, or null.
const char* FindAttribute(const char** attributes, const char* name);
// Whether the attributes hold any record-level addition.
bool HasRecordAdditions(const char** attributes);
// Reports an addition that cannot be used as a problem of the document.
void ReportBadAddition(XmlInput& reader, const char* where, const char* addition, const std::string& text,
                       const char* why);
}  // namespace xml_layout

// The record-level attributes of a record with a layout.
template <class S>
std::string LayoutAttributes(const S& record) {
  using namespace xml_layout;
  const RecordLayout& layout = *record.layout;
  const auto fields = StructInfo<S>::fields;
  const TableIndex& index = StructInfo<S>::Index();
  const S& defaults = StructInfo<S>::Defaults();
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
    if (!chunk.has_bytes && fields[chunk.field]->IsDefault(record, defaults))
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
      if (!in_layout[static_cast<size_t>(row)] && fields[row]->IsDefault(record, defaults))
        not_stored += (not_stored.empty() ? "" : " ") + std::string(fields[row]->name);
    if (!not_stored.empty()) XmlOutput::AppendAttribute(attributes, kNotStored, not_stored);
  }
  return attributes;
}

// The fields of a record with a layout: each with its stored bytes, and the
// kept chunks among them by chunk id.
template <class S>
void WriteFieldsWithLayout(const S& record, XmlOutput& out) {
  using namespace xml_layout;
  const RecordLayout& layout = *record.layout;
  const auto fields = StructInfo<S>::fields;
  std::vector<const StoredChunk*> kept;
  std::vector<const StoredChunk*> by_row(StructInfo<S>::Index().counted.size(), nullptr);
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
    fields[row]->WriteValueXml(record, out);
  }
  kept_up_to(UINT64_MAX);
}

// The additions read from one record's element, turned into its layout
// once the element ends and every value is known.
template <class S>
class LayoutAdditions {
 public:
  // The record-level attributes of the record's start tag.
  void ReadAttributes(XmlInput& reader, const char** attributes) {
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
  void FieldBytes(XmlInput& reader, int row, const std::string& text) {
    std::string bytes;
    if (!ReadHexPairs(text, bytes)) {
      Bad(reader, std::string(StructInfo<S>::name) + "." + StructInfo<S>::fields[row]->name, xml_layout::kStoredBytes,
          text, "expected hex pairs such as 01 FF");
      return;
    }
    field_bytes_[row] = bytes;
  }
  // A chunk element's start tag, and its text.
  void BeginChunk(XmlInput& reader, const char** attributes) {
    const char* id_text = xml_layout::FindAttribute(attributes, "id");
    int32_t id = 0;
    chunk_ok_ = id_text && xml_layout::ReadChunkId(id_text, id);
    if (!chunk_ok_)
      Bad(reader, StructInfo<S>::name, "chunk id", id_text ? id_text : "", "expected a chunk id such as 0x17");
    chunk_id_ = id;
  }
  void ChunkBytes(XmlInput& reader, const std::string& text) {
    if (!chunk_ok_) return;
    std::string bytes;
    if (!ReadHexPairs(text, bytes)) {
      Bad(reader, StructInfo<S>::name, "chunk", text, "expected hex pairs such as 01 FF");
      return;
    }
    kept_.push_back({chunk_id_, bytes});
  }

  // The layout, or null when an addition could not be used (the record is
  // then written in the canonical form).
  std::unique_ptr<RecordLayout> Build(XmlInput& reader, const S& record) {
    if (bad_) return nullptr;
    const auto fields = StructInfo<S>::fields;
    const TableIndex& index = StructInfo<S>::Index();
    const S& defaults = StructInfo<S>::Defaults();
    const size_t rows = index.counted.size();
    // The fields in the layout: those with stored bytes or named as stored
    // at their default, and every other that holds no default.
    std::bitset<TableIndex::kMaxRows> stored;
    for (size_t row = 0; row < rows; ++row)
      if (index.counted[row] < 0 &&
          (field_bytes_.count(static_cast<int>(row)) || stored_defaults_[row] || without_size_[row] ||
           !fields[row]->IsDefault(record, defaults)))
        stored.set(row);
    auto layout = std::make_unique<RecordLayout>();
    if (has_order_ && !AddInOrder(reader, *layout, stored)) return nullptr;
    AddAscending(*layout, stored);
    std::bitset<TableIndex::kMaxRows> sized;
    for (const StoredChunk& chunk : layout->chunks)
      if (chunk.field >= 0 && index.size_of[static_cast<size_t>(chunk.field)] >= 0 &&
          !without_size_[static_cast<size_t>(chunk.field)])
        sized.set(static_cast<size_t>(chunk.field));
    layout->chunks = StructInfo<S>::PlaceSizeChunks(layout->chunks, sized);
    return layout;
  }

 private:
  void Bad(XmlInput& reader, const std::string& where, const char* addition, const std::string& text,
           const char* why) {
    xml_layout::ReportBadAddition(reader, where.c_str(), addition, text, why);
    bad_ = true;
  }

  int RowOf(const std::string& name) const {
    const auto& by_name = StructInfo<S>::FieldsByName();
    auto found = by_name.find(name);
    if (found == by_name.end() || found->second->IsSize()) return -1;
    for (int row = 0; StructInfo<S>::fields[row]; ++row)
      if (StructInfo<S>::fields[row] == found->second) return row;
    return -1;
  }

  void ReadNames(XmlInput& reader, const char* text, const char* addition, std::bitset<TableIndex::kMaxRows>& rows) {
    if (!text) return;
    for (const std::string& word : xml_layout::Words(text)) {
      int row = RowOf(word);
      if (row < 0) {
        Bad(reader, StructInfo<S>::name, addition, word, "the record has no field of that name");
      } else {
        rows.set(static_cast<size_t>(row));
      }
    }
  }

  void AddField(RecordLayout& layout, size_t row) {
    const int32_t id = StructInfo<S>::fields[row]->id;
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
  bool AddInOrder(XmlInput& reader, RecordLayout& layout, std::bitset<TableIndex::kMaxRows>& stored) {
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
        Bad(reader, StructInfo<S>::name, xml_layout::kChunkOrder, word,
            row < 0 ? "the record has no field of that name" : "the field is named twice");
        return false;
      }
      named.set(static_cast<size_t>(row));
      if (stored[static_cast<size_t>(row)]) AddField(layout, static_cast<size_t>(row));
      stored.reset(static_cast<size_t>(row));
    }
    for (const auto& queue : kept_by_id)
      if (!queue.second.empty()) {
        Bad(reader, StructInfo<S>::name, xml_layout::kChunkOrder, xml_layout::ChunkIdText(queue.first),
            "the chunk is missing from the order");
        return false;
      }
    kept_.clear();
    return true;
  }

  // The remaining stored fields and kept chunks, each before the first
  // chunk of the layout with a higher id.
  void AddAscending(RecordLayout& layout, const std::bitset<TableIndex::kMaxRows>& stored) {
    std::vector<std::pair<int32_t, int>> pending;  // chunk id, row or -1 - index into kept_
    for (size_t row = 0; row < StructInfo<S>::Index().counted.size(); ++row)
      if (stored[row]) pending.push_back({StructInfo<S>::fields[row]->id, static_cast<int>(row)});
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

  bool bad_ = false;
  bool has_order_ = false;
  std::vector<std::string> order_;
  std::bitset<TableIndex::kMaxRows> stored_defaults_;
  std::bitset<TableIndex::kMaxRows> without_size_;
  std::map<int, std::string> field_bytes_;
  std::vector<std::pair<int32_t, std::string>> kept_;
  bool chunk_ok_ = false;
  int32_t chunk_id_ = 0;
};

}  // namespace tamarak
