/*
 * Notes a record's chunks while it is read and makes a RecordLayout of them only if something
 * deviated. Recorders on one thread stack their notes in a single list, each owning the part from
 * its begin_ on, so they must end in reverse order of creation. Until Finish copies them, stored
 * bytes are only offsets, so Finish needs the stream those offsets refer to.
 */
#include "tamarak/record_layout.h"

#include "tamarak/reader_lcf.h"

namespace tamarak {

namespace {
// The notes of the records being read on this thread, innermost last.
std::vector<StoredChunk>& Notes() {
  thread_local std::vector<StoredChunk> notes;
  return notes;
}
}  // namespace

const StoredChunk* RecordLayout::FindField(int field) const {
  for (const StoredChunk& chunk : chunks)
    if (chunk.field == field) return &chunk;
  return nullptr;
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
  chunk.offset = static_cast<uint32_t>(bytes.size());
  chunk.length = static_cast<uint32_t>(stored.size());
  bytes.append(stored);
  chunks.push_back(chunk);
}

LayoutRecorder::LayoutRecorder() : begin_(Notes().size()) {}

// Also on the way out of a failed read, so the next read starts clean.
LayoutRecorder::~LayoutRecorder() { Notes().resize(begin_); }

bool LayoutRecorder::Ascending(int32_t id) {
  uint32_t key = static_cast<uint32_t>(id);
  bool ascending = !any_ || key > last_id_;
  if (!ascending) deviates_ = true;
  // A step back leaves the highest id in place: of 1, 5, 3, 4 both 3 and 4 fail, each compared
  // with 5.
  if (ascending) last_id_ = key;
  any_ = true;
  return ascending;
}

void LayoutRecorder::Keep(int32_t id, uint32_t start, uint32_t length) {
  StoredChunk chunk;
  chunk.id = id;
  chunk.has_bytes = true;
  chunk.offset = start;
  chunk.length = length;
  Notes().push_back(chunk);
  deviates_ = true;
}

void LayoutRecorder::Field(int32_t id, int16_t field, uint32_t start, uint32_t length, bool keep_bytes,
                           bool deviates) {
  StoredChunk chunk;
  chunk.id = id;
  chunk.field = field;
  chunk.has_bytes = keep_bytes;
  // Recorded even without keep_bytes, as KeepEarlier may ask for these bytes later.
  chunk.offset = start;
  chunk.length = length;
  Notes().push_back(chunk);
  if (deviates || keep_bytes) deviates_ = true;
}

// Searches from the newest note back and turns the latest one of this field into a kept chunk with
// its original bytes. It leaves deviates_ alone; a repeated id sets that when it goes through
// Ascending.
bool LayoutRecorder::KeepEarlier(int16_t field) {
  for (StoredChunk* chunk = end(); chunk != begin();) {
    --chunk;
    if (chunk->field != field) continue;
    chunk->field = StoredChunk::kKept;
    chunk->has_bytes = true;
    return true;
  }
  return false;
}

// Both pointers go stale when a note is added, since the list may move. The range is this
// recorder's alone only while no inner recorder holds notes.
StoredChunk* LayoutRecorder::begin() { return Notes().data() + begin_; }
StoredChunk* LayoutRecorder::end() { return Notes().data() + Notes().size(); }

void LayoutRecorder::Replace(const std::vector<StoredChunk>& chunks) {
  Notes().resize(begin_);
  Notes().insert(Notes().end(), chunks.begin(), chunks.end());
}

std::unique_ptr<RecordLayout> LayoutRecorder::Finish(const LcfInputStream& stream) {
  if (!deviates_) return nullptr;
  auto layout = std::make_unique<RecordLayout>();
  layout->chunks.reserve(static_cast<size_t>(end() - begin()));
  for (const StoredChunk* chunk = begin(); chunk != end(); ++chunk) {
    if (chunk->has_bytes) {
      // AddBytes gives the copy a new offset: chunks of 3 and 2 bytes at 100 and 110 in the stream
      // land at 0 and 3 in the layout.
      layout->AddBytes(chunk->id, chunk->field, stream.Bytes(chunk->offset, chunk->length));
    } else {
      layout->AddField(chunk->id, chunk->field);
    }
  }
  return layout;
}

std::string HexPairs(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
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

// White space may stand between pairs but not inside one: "4A 0f" and "4A0f" give the same two
// bytes, "4 A" fails. On failure `bytes` holds the pairs before the bad one; empty text succeeds
// with no bytes.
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
