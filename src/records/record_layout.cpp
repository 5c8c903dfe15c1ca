/*
 * Keeps how a record's chunks were stored, so that a record whose form deviates from the regular
 * one can be written back chunk by chunk. While a record is read, its notes fill the shared
 * `notes_` from `begin_` on and point into the input stream. Finishing turns them into a layout
 * with its own copy of the kept bytes, or into no layout when nothing deviates, and must happen
 * while the stream can still supply those bytes. The hex functions turn bytes into readable text
 * and back.
 */
#include "records/layout_recorder.h"

#include "records/read_context.h"
#include "records/record_codec.h"

#include "text/hex_pairs.h"
#include "streams/input_stream.h"

namespace tamarak {

bool ReadContext::WritesAs(const ValueOps& ops, const void* value, std::string_view stored) {
  try {
    return ops.own_form(value, stored, Scratch());
  } catch (const LcfError&) {
    // A value its type cannot write keeps the bytes it came from.
    return false;
  }
}

// Built on first use and then reused, so a read that compares no values never makes one.
LcfOutputStream& ReadContext::Scratch() {
  if (!scratch_) scratch_.emplace(LcfOutputStream::ToMemory{}, encoding_);
  return *scratch_;
}

// Each read starts with room for a few records' chunks, which a small file
// does not outgrow; a large one doubles it a few times.
void LayoutNotes::Grow() { chunks.resize(chunks.empty() ? 64 : chunks.size() * 2); }

// The pointer goes into `chunks`, so adding a chunk can invalidate it.
const StoredChunk* RecordLayout::FindField(int field) const {
  for (const StoredChunk& chunk : chunks)
    if (chunk.field == field) return &chunk;
  return nullptr;
}

std::string_view RecordLayout::BytesOf(const StoredChunk& chunk) const {
  // The offset is checked first so that the subtraction cannot wrap: with 10 bytes, offset 8 and
  // length 4, 4 > 2 throws.
  if (chunk.offset > bytes.size() || chunk.length > bytes.size() - chunk.offset)
    throw LcfError("the layout of a record names stored bytes it does not hold");
  return std::string_view(bytes).substr(chunk.offset, chunk.length);
}

void RecordLayout::AddField(int32_t id, int16_t field) {
  StoredChunk chunk;
  chunk.id = id;
  chunk.field = field;
  chunks.push_back(chunk);
}

void RecordLayout::AddBytes(int32_t id, int16_t field, std::string_view stored) {
  StoredChunk chunk;
  chunk.id = id;
  chunk.field = field;
  chunk.has_bytes = true;
  // Taken before the append: with 6 bytes held, 3 new ones get offset 6.
  chunk.offset = static_cast<uint32_t>(bytes.size());
  chunk.length = static_cast<uint32_t>(stored.size());
  bytes.append(stored);
  chunks.push_back(chunk);
}

bool LayoutRecorder::KeepEarlier(int16_t field) {
  // Searches from the newest note back. The note already has its offset and length, so marking it
  // is enough to keep its bytes.
  for (StoredChunk* chunk = end(); chunk != begin();) {
    --chunk;
    if (chunk->field != field) continue;
    chunk->field = StoredChunk::kKept;
    chunk->has_bytes = true;
    return true;
  }
  return false;
}

void LayoutRecorder::Replace(const std::vector<StoredChunk>& chunks) {
  // Drops this record's notes only; those before `begin_` stay. The pushes reuse the same places,
  // so `chunks` must be a separate copy.
  notes_.size = begin_;
  for (const StoredChunk& chunk : chunks) notes_.Push(chunk);
}

void LayoutRecorder::Finish(const LcfInputStream& stream, const void* type, StoredLayout& layout) {
  if (!deviates_) {
    layout.reset();
    return;
  }
  LastLayouts::Slot& last = notes_.last.For(type);
  // The slot can hold another type's layout, so the type is compared before the layout is used.
  if (last.type == type && Makes(*last.layout, stream)) {
    layout = last.layout;
    return;
  }
  MakeLayout(stream, layout.EmplaceShareable());
  last.type = type;
  last.layout = layout;
}

// Offsets are not compared, since one side counts in the stream and the other in the layout.
// Lengths matter only for chunks with bytes, as `MakeLayout` zeroes the others.
bool LayoutRecorder::Makes(const RecordLayout& layout, const LcfInputStream& stream) const {
  const size_t count = notes_.size - begin_;
  if (layout.chunks.size() != count) return false;
  const StoredChunk* note = notes_.chunks.data() + begin_;
  for (const StoredChunk& made : layout.chunks) {
    if (made.id != note->id || made.field != note->field || made.has_bytes != note->has_bytes) return false;
    // A shared layout is never changed in place, so its bytes are all
    // within `bytes`.
    if (note->has_bytes && (made.length != note->length ||
                            stream.Bytes(note->offset, note->length) !=
                                std::string_view(layout.bytes).substr(made.offset, made.length)))
      return false;
    ++note;
  }
  return true;
}

void LayoutRecorder::MakeLayout(const LcfInputStream& stream, RecordLayout& layout) const {
  // The notes are copied whole, then each kept chunk's place in the stream
  // becomes its place in the layout's bytes, which take one allocation.
  layout.chunks.assign(notes_.chunks.begin() + static_cast<std::ptrdiff_t>(begin_),
                       notes_.chunks.begin() + static_cast<std::ptrdiff_t>(notes_.size));
  size_t kept = 0;
  for (const StoredChunk& chunk : layout.chunks) kept += chunk.has_bytes ? chunk.length : 0;
  layout.bytes.reserve(kept);
  for (StoredChunk& chunk : layout.chunks) {
    if (!chunk.has_bytes) {
      chunk.offset = chunk.length = 0;
      continue;
    }
    // Fetched before the offset is overwritten: kept chunks of 3 and 2 bytes at 100 and 120 end up
    // at 0 and 3.
    const std::string_view stored = stream.Bytes(chunk.offset, chunk.length);
    chunk.offset = static_cast<uint32_t>(layout.bytes.size());
    chunk.length = static_cast<uint32_t>(stored.size());
    layout.bytes.append(stored);
  }
}

std::string HexPairs(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  // Unsigned, so that bytes from 0x80 up do not give a negative index.
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

// Space may separate pairs but not split one: "0aFF" and "0A FF" both give two bytes, while "0 A"
// or a lone last digit fails. After a failure `bytes` holds the pairs read so far; empty text
// succeeds with no bytes.
bool ReadHexPairs(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < text.size();) {
    if (IsSpace(text[i])) {
      ++i;
      continue;
    }
    int high = HexDigit(text[i]);
    int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

}  // namespace tamarak
