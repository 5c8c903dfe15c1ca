#include "xml/xml_layout.h"

#include <cstdio>
#include <cstdlib>

#include "xml/xml_reader.h"
#include "xml/xml_records.h"
#include "xml/xml_write_plans.h"

namespace tamarak {
namespace xml_layout {

// "0x%02X", without the formatting machinery: a save keeps a few such
// chunks in many of its records.
std::string ChunkIdText(int32_t id) {
  static const char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  size_t count = 0;
  for (uint32_t bits = static_cast<uint32_t>(id); bits != 0 || count < 2; bits >>= 4) digits[count++] = kDigits[bits & 15];
  std::string text = "0x";
  while (count > 0) text += digits[--count];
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

// Most records have no attribute or an id alone: a name is compared in
// full only where its first letter is that of an addition's.
RecordAttributes FindRecordAttributes(const char** attributes) {
  RecordAttributes found;
  for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2) {
    const char* name = attribute[0];
    const char*& at = name[0] == 's' && std::strcmp(name, kStoredDefaults) == 0 ? found.stored_defaults
                      : name[0] == 'c' && std::strcmp(name, kChunkOrder) == 0  ? found.chunk_order
                      : name[0] == 'w' && std::strcmp(name, kWithoutSize) == 0 ? found.without_size
                      : name[0] == 'n' && std::strcmp(name, kNotStored) == 0   ? found.not_stored
                      : name[0] == 'u' && std::strcmp(name, kUnequal) == 0     ? found.unequal
                                                                                : name;
    // The first of two attributes of one name stands, as FindAttribute finds it.
    if (&at != &name && !at) at = attribute[1];
  }
  return found;
}

void ReportBadAddition(XmlInput& reader, const char* where, const char* addition, const std::string& text,
                       const char* why) {
  // Long texts (a whole chunk) are shortened; the record names them.
  const size_t kShown = 40;
  std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
  reader.Error("Unreadable %s '%s' in %s: %s", addition, shown.c_str(), where, why);
}

}  // namespace xml_layout

namespace {
// ` addition="a b"`: the names of the fields in `rows`, separated by
// spaces. Field names are the tables' identifiers, with nothing to escape.
void AppendNames(std::string& attributes, std::string_view addition, const RecordWritePlan& plan,
                 const std::vector<int16_t>& rows) {
  if (rows.empty()) return;
  attributes += ' ';
  attributes += addition;
  attributes += "=\"";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) attributes += ' ';
    attributes += plan.names[static_cast<size_t>(rows[i])];
  }
  attributes += '"';
}
// ` addition="01 0A FF"`, as HexPairs spells the bytes; hex digits need
// no escaping.
void AppendHexPairs(std::string& attributes, std::string_view addition, std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  attributes += ' ';
  attributes += addition;
  attributes += "=\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (i) attributes += ' ';
    attributes += kDigits[c >> 4];
    attributes += kDigits[c & 15];
  }
  attributes += '"';
}
}  // namespace

void AppendLayoutAttributes(std::string& attributes, const RecordWritePlan& plan,
                            const LayoutAnnotations& annotations) {
  using namespace xml_layout;
  const RecordDescriptor& type = *plan.type;
  AppendNames(attributes, kStoredDefaults, plan, annotations.stored_defaults);
  // Built only for a record stored out of order, a few in a game.
  if (annotations.reordered) {
    std::string order;
    for (const LayoutAnnotations::Ordered& chunk : annotations.order)
      order += (order.empty() ? "" : " ") +
               (chunk.row >= 0 ? std::string(type.fields[chunk.row]->name) : ChunkIdText(chunk.id));
    XmlOutput::AppendAttribute(attributes, kChunkOrder, order);
  }
  AppendNames(attributes, kWithoutSize, plan, annotations.without_size);
  AppendNames(attributes, kNotStored, plan, annotations.not_stored);
}

namespace {
// The attributes' names with the space before them and the '=' after.
constexpr std::string_view kStoredDefaultsIs = " stored_defaults=";
constexpr std::string_view kWithoutSizeIs = " without_size=";
constexpr std::string_view kNotStoredIs = " not_stored=";

// ` addition="a b"` for the rows in `rows`, as AppendNames writes it: each
// name comes with the space before it, and the first one's space becomes
// the opening quote.
char* PutNames(char* at, std::string_view addition, const RecordWritePlan& plan, const RowMarks& rows) {
  if (rows.Empty()) return at;
  std::memcpy(at, addition.data(), addition.size());
  char* quote = at += addition.size();
  const char* names = plan.spaced_names.data();
  rows.ForEach([&](size_t row) {
    const uint32_t from = plan.name_at[row];
    const size_t length = plan.name_at[row + 1] - from;
    // Most names, and the padding after the last, cover a copy of 32.
    if (length <= 32) {
      std::memcpy(at, names + from, 16);
      std::memcpy(at + 16, names + from + 16, 16);
    } else {
      std::memcpy(at, names + from, length);
    }
    at += length;
  });
  *quote = '"';
  *at++ = '"';
  return at;
}
}  // namespace

size_t PlainLayoutAttributesRoom(const RecordWritePlan& plan) {
  // Each list names every row at most; what a copy writes past its name
  // falls within the slack.
  const size_t names = plan.name_at.back();
  return kStoredDefaultsIs.size() + kWithoutSizeIs.size() + kNotStoredIs.size() + 3 * (names + 2);
}

char* PutPlainLayoutAttributes(char* at, const RecordWritePlan& plan, const OrderedAnnotations& annotations) {
  at = PutNames(at, kStoredDefaultsIs, plan, annotations.stored_defaults);
  at = PutNames(at, kWithoutSizeIs, plan, annotations.without_size);
  return PutNames(at, kNotStoredIs, plan, annotations.not_stored);
}

namespace {
// <chunk id="0x17">0A 0B</chunk>.
void WriteKeptChunk(int32_t id, std::string_view bytes, XmlOutput& out) {
  static const XmlTag tag(xml_layout::kChunk);
  static const char kDigits[] = "0123456789ABCDEF";
  char* at = out.BeginStartTag(tag, 16);
  std::memcpy(at, " id=\"0x", 7);
  at += 7;
  // As ChunkIdText spells it: two digits at least.
  int shift = 28;
  const uint32_t bits = static_cast<uint32_t>(id);
  while (shift > 4 && (bits >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) *at++ = kDigits[(bits >> shift) & 15];
  *at++ = '"';
  out.EndStartTag(at);
  out.WriteHexPairs(bytes);
  out.EndElement(tag);
}
}  // namespace

void WriteFieldsInOrder(const RecordWritePlan& plan, const void* record, const RecordLayout& layout, XmlOutput& out) {
  const std::vector<StoredChunk>& chunks = layout.chunks;
  const TableIndex& index = plan.type->index();
  // The next chunk that is kept or has stored bytes.
  size_t next = 0;
  const auto skip_plain = [&] {
    while (next < chunks.size() && chunks[next].field >= 0 && !chunks[next].has_bytes) ++next;
  };
  const auto write_kept = [&] {
    WriteKeptChunk(chunks[next].id, layout.BytesOf(chunks[next]), out);
    ++next;
    skip_plain();
  };
  skip_plain();
  const char* base = static_cast<const char*>(record);
  const size_t rows = plan.field_of_row.size();
  for (size_t row = 0; row < rows; ++row) {
    // A kept chunk goes before the first field whose id is not lower.
    const uint32_t id = static_cast<uint32_t>(index.facts[row].id);
    while (next < chunks.size() && chunks[next].field < 0 && static_cast<uint32_t>(chunks[next].id) <= id) write_kept();
    if (next < chunks.size() && static_cast<size_t>(chunks[next].field) == row) {
      std::string& attributes = out.NextAttributes();
      attributes.clear();
      AppendHexPairs(attributes, xml_layout::kStoredBytes, layout.BytesOf(chunks[next]));
      ++next;
      skip_plain();
    }
    const int16_t field = plan.field_of_row[row];
    if (field < 0) continue;
    const RecordWritePlan::Field& planned = plan.fields[static_cast<size_t>(field)];
    WritePlannedValue(planned.value, base + planned.offset, out);
  }
  // Every field chunk is behind.
  while (next < chunks.size()) write_kept();
}

void WriteFieldsWithLayout(const RecordWritePlan& plan, const void* record, const LayoutAnnotations& annotations,
                           XmlOutput& out) {
  using namespace xml_layout;
  size_t next_kept = 0;
  auto kept_before = [&](size_t row) {
    for (; next_kept < annotations.kept.size() && annotations.kept[next_kept].before_row <= row; ++next_kept) {
      std::string attributes;
      XmlOutput::AppendAttribute(attributes, "id", ChunkIdText(annotations.kept[next_kept].id));
      out.BeginElementWithAttributes(kChunk, attributes);
      out.Write(HexPairs(annotations.kept[next_kept].bytes));
      out.EndElement(kChunk);
    }
  };
  auto bytes = annotations.field_bytes.begin();
  const char* base = static_cast<const char*>(record);
  const size_t rows = plan.field_of_row.size();
  size_t row = 0;
  for (; row < rows; ++row) {
    if (!annotations.kept.empty()) kept_before(row);
    if (bytes != annotations.field_bytes.end() && static_cast<size_t>(bytes->row) == row) {
      // In place of any still waiting, as SetNextAttributes would.
      std::string& next = out.NextAttributes();
      next.clear();
      AppendHexPairs(next, kStoredBytes, bytes->bytes);
      ++bytes;
    }
    const int16_t field = plan.field_of_row[row];
    if (field < 0) continue;
    const RecordWritePlan::Field& planned = plan.fields[static_cast<size_t>(field)];
    WritePlannedValue(planned.value, base + planned.offset, out);
  }
  kept_before(row);
}

// The record-level attributes of the record's start tag.
void LayoutAdditions::ReadAttributes(XmlInput& reader, const char** attributes) {
  ReadAttributes(reader, xml_layout::FindRecordAttributes(attributes));
}

void LayoutAdditions::ReadAttributes(XmlInput& reader, const xml_layout::RecordAttributes& attributes) {
  using namespace xml_layout;
  ReadNames(reader, attributes.stored_defaults, kStoredDefaults, &annotations_.stored_defaults);
  ReadNames(reader, attributes.without_size, kWithoutSize, &annotations_.without_size);
  ReadNames(reader, attributes.not_stored, kNotStored, nullptr);
  if (attributes.chunk_order) {
    annotations_.reordered = true;
    order_ = Words(attributes.chunk_order);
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
  annotations_.field_bytes.push_back({static_cast<int16_t>(row), bytes});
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
  annotations_.kept.push_back({chunk_id_, bytes});
}

// The layout, or null when an addition could not be used (the record is
// then written in the canonical form).
std::unique_ptr<RecordLayout> LayoutAdditions::Build(XmlInput& reader, const void* record) {
  if (bad_ || (annotations_.reordered && !ReadOrder(reader))) return nullptr;
  AnnotationProblem problem;
  auto layout = record_core::LayoutFromAnnotations(type_, record, annotations_, problem);
  if (problem.kind == AnnotationProblem::kKeptChunkNotOrdered)
    Bad(reader, type_.name, xml_layout::kChunkOrder, xml_layout::ChunkIdText(problem.id),
        "the chunk is missing from the order");
  return layout;
}

void LayoutAdditions::Bad(XmlInput& reader, const std::string& where, const char* addition, const std::string& text,
                          const char* why) {
  xml_layout::ReportBadAddition(reader, where.c_str(), addition, text, why);
  bad_ = true;
}

int LayoutAdditions::RowOf(std::string_view name) const {
  const auto& by_name = type_.by_name();
  auto found = by_name.find(name);
  if (found == by_name.end() || found->second->IsSize()) return -1;
  return type_.index().Row(found->second->id);
}

// The names are taken where they stand in the attribute's text: a record
// with a layout names a field or two, and a string each cost more than
// finding its row.
void LayoutAdditions::ReadNames(XmlInput& reader, const char* text, const char* addition,
                                std::vector<int16_t>* rows) {
  if (!text) return;
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (const char* p = text; *p;) {
    while (*p && is_space(*p)) ++p;
    const char* start = p;
    while (*p && !is_space(*p)) ++p;
    if (p == start) break;
    const std::string_view word(start, static_cast<size_t>(p - start));
    const int row = RowOf(word);
    if (row < 0) {
      Bad(reader, type_.name, addition, std::string(word), "the record has no field of that name");
    } else if (rows) {
      rows->push_back(static_cast<int16_t>(row));
    }
  }
}

bool LayoutAdditions::ReadOrder(XmlInput& reader) {
  std::bitset<TableIndex::kMaxRows> named;
  for (const std::string& word : order_) {
    int32_t id = 0;
    if (xml_layout::ReadChunkId(word, id)) {
      annotations_.order.push_back({StoredChunk::kKept, id});
      continue;
    }
    int row = RowOf(word);
    if (row < 0 || named[static_cast<size_t>(row)]) {
      Bad(reader, type_.name, xml_layout::kChunkOrder, word,
          row < 0 ? "the record has no field of that name" : "the field is named twice");
      return false;
    }
    named.set(static_cast<size_t>(row));
    annotations_.order.push_back({static_cast<int16_t>(row), type_.fields[row]->id});
  }
  return true;
}

}  // namespace tamarak
