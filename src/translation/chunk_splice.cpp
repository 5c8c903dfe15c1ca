/*
 * Replaces chunk bodies deep inside nested records and lists, copying the chunks that edits don't
 * touch as they are stored. A record is a run of id, length and body, closed by a zero id.
 * SpliceChunks skips the header, then RewriteRecord, NewBody and RewriteList call each other down
 * the edits' paths, with `depth` as the index of the current step; each level returns its rebuilt
 * bytes, so enclosing lengths are counted anew on the way up. FindChunk follows such a path only
 * to read. Broken structure travels as SpliceError and becomes false in the public functions.
 */
#include "chunk_splice.h"

#include <stdexcept>

namespace tamarak {
namespace translation {

namespace {

// Thrown where the bytes break the structure the edit's path expects; the
// file loaded before it was edited, so this means the path is wrong.
struct SpliceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads forward through data_ from pos_ to end_, both offsets into the whole of data_. pos_ must
// not pass end_, because Take and Rest subtract the two.
class Cursor {
 public:
  Cursor(std::string_view data, size_t pos, size_t end) : data_(data), pos_(pos), end_(end) {}

  // Seven bits a byte, high group first, the top bit meaning that more follow: 81 48 is 1 * 128 +
  // 72 = 200.
  uint32_t Ber() {
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
      if (pos_ >= end_) throw SpliceError("the data ends inside a number");
      const uint8_t byte = static_cast<uint8_t>(data_[pos_++]);
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return value;
    }
    throw SpliceError("a number longer than five bytes");
  }
  std::string_view Take(size_t length) {
    // Compared with what remains, since pos_ + length could wrap where size_t has 32 bits.
    if (length > end_ - pos_) throw SpliceError("a chunk runs past its end");
    std::string_view taken = data_.substr(pos_, length);
    pos_ += length;
    return taken;
  }
  bool AtEnd() const { return pos_ >= end_; }
  size_t pos() const { return pos_; }
  size_t end() const { return end_; }
  std::string_view From(size_t start) const { return data_.substr(start, pos_ - start); }
  std::string_view Rest() const { return data_.substr(pos_, end_ - pos_); }

 private:
  std::string_view data_;
  size_t pos_;
  size_t end_;
};

// Each edit must have more than `depth` steps. Below the root this holds because NewBody returns
// as soon as a path ends at its chunk, so only longer paths go deeper.
std::vector<const ChunkEdit*> EditsAt(const std::vector<const ChunkEdit*>& edits, size_t depth, int32_t chunk) {
  std::vector<const ChunkEdit*> found;
  for (const ChunkEdit* edit : edits)
    if (edit->steps[depth].chunk == chunk) found.push_back(edit);
  return found;
}

std::string RewriteRecord(Cursor& in, const std::vector<const ChunkEdit*>& edits, size_t depth, bool root);

// A list of records: its count, then each element's id and chunks.
std::string RewriteList(Cursor& in, const std::vector<const ChunkEdit*>& edits, size_t depth) {
  const size_t start = in.pos();
  const uint32_t count = in.Ber();
  std::string out(in.From(start));
  for (uint32_t i = 0; i < count; ++i) {
    const size_t element_start = in.pos();
    const int32_t id = static_cast<int32_t>(in.Ber());
    std::vector<const ChunkEdit*> mine;
    for (const ChunkEdit* edit : edits)
      if (edit->steps[depth].element == id) mine.push_back(edit);
    if (mine.empty()) {
      // An element stores no length, so it has to be walked to its end mark to find the next one;
      // the result is dropped and the stored bytes are copied.
      RewriteRecord(in, {}, depth + 1, false);
      out += in.From(element_start);
    } else {
      // Must come before the call, while the cursor stands just past the id; afterwards From would
      // include the old record.
      out += in.From(element_start);
      out += RewriteRecord(in, mine, depth + 1, false);
    }
  }
  out += in.Rest();
  in.Take(in.Rest().size());
  return out;
}

// The views point into the bytes being read, which must outlive the chunk.
struct Chunk {
  int32_t id;
  std::string_view stored;  // the whole chunk as the file has it
  std::string_view body;
  bool changed = false;
  std::string new_body;
};

// The first path that ends here wins over paths going deeper into the same chunk. Otherwise the
// front edit alone decides between list and record, so edits sharing a chunk must agree on that.
std::string NewBody(const Chunk& chunk, const std::vector<const ChunkEdit*>& edits, size_t depth) {
  for (const ChunkEdit* edit : edits)
    if (edit->steps.size() == depth + 1) return edit->body;
  Cursor inner(chunk.body, 0, chunk.body.size());
  if (edits.front()->steps[depth].element >= 0) return RewriteList(inner, edits, depth);
  std::string out = RewriteRecord(inner, edits, depth + 1, false);
  // A nested record need not fill its chunk: what follows its end stays.
  return out + std::string(inner.Rest());
}

// A size chunk before an edited chunk counts its new length, where it
// counted the old one.
void FixSizes(std::vector<Chunk>& chunks, const std::vector<const ChunkEdit*>& edits, size_t depth) {
  for (size_t i = 1; i < chunks.size(); ++i) {
    if (!chunks[i].changed) continue;
    for (const ChunkEdit* edit : edits) {
      if (edit->steps.size() != depth + 1 || edit->steps[depth].chunk != chunks[i].id) continue;
      Chunk& size = chunks[i - 1];
      if (edit->size_chunk == 0 || size.id != edit->size_chunk) continue;
      // Only a size that matched the old length is updated: when a body grows from 5 to 200 bytes,
      // a stored 05 becomes 81 48.
      if (size.body != Ber(static_cast<uint32_t>(chunks[i].body.size()))) continue;
      size.changed = true;
      size.new_body = Ber(static_cast<uint32_t>(chunks[i].new_body.size()));
    }
  }
}

// A record's chunks up to its end mark (0) or, for the root, to the end of
// the file; the chunks that edits reach are rebuilt, the others copied.
std::string RewriteRecord(Cursor& in, const std::vector<const ChunkEdit*>& edits, size_t depth, bool root) {
  std::vector<Chunk> chunks;
  std::string_view end_mark;
  while (!in.AtEnd()) {
    const size_t start = in.pos();
    const int32_t id = static_cast<int32_t>(in.Ber());
    // A map's root record ends with the mark too; whatever follows a
    // root's mark stays as it is.
    if (id == 0) {
      if (root) in.Take(in.Rest().size());
      end_mark = in.From(start);
      break;
    }
    const uint32_t length = in.Ber();
    Chunk chunk{id, {}, in.Take(length), false, {}};
    chunk.stored = in.From(start);
    std::vector<const ChunkEdit*> mine = EditsAt(edits, depth, id);
    if (!mine.empty()) {
      chunk.new_body = NewBody(chunk, mine, depth);
      chunk.changed = true;
    }
    chunks.push_back(std::move(chunk));
  }
  // A record that is only walked past may lack its mark; one being edited may not.
  if (end_mark.empty() && !root && !edits.empty()) throw SpliceError("a record without its end");
  // Needs all new bodies in place, and precedes the output loop because it marks size chunks as
  // changed.
  FixSizes(chunks, edits, depth);
  std::string out;
  for (const Chunk& chunk : chunks) {
    if (!chunk.changed) {
      out += chunk.stored;
      continue;
    }
    out += Ber(static_cast<uint32_t>(chunk.id));
    out += Ber(static_cast<uint32_t>(chunk.new_body.size()));
    out += chunk.new_body;
  }
  for (const ChunkEdit* edit : edits) {
    bool found = false;
    for (const Chunk& chunk : chunks) found = found || (chunk.changed && chunk.id == edit->steps[depth].chunk);
    if (!found) throw SpliceError("chunk " + std::to_string(edit->steps[depth].chunk) + " is not in its record");
  }
  return out + std::string(end_mark);
}

// The header string, which the root record follows.
size_t SkipHeader(std::string_view file) {
  Cursor in(file, 0, file.size());
  const uint32_t length = in.Ber();
  in.Take(length);
  return in.pos();
}

}  // namespace

// Gives the shortest form: leading zero groups are left out, and the last byte is written even for
// 0.
std::string Ber(uint32_t value) {
  std::string out;
  for (int shift = 28; shift > 0; shift -= 7)
    if (value >= (1u << shift)) out += static_cast<char>(((value >> shift) & 0x7F) | 0x80);
  out += static_cast<char>(value & 0x7F);
  return out;
}

// `out` is assigned after the whole rewrite has succeeded, so a failure leaves it as it was.
bool SpliceChunks(std::string_view file, const std::vector<ChunkEdit>& edits, std::string& out, std::string& error) {
  try {
    std::vector<const ChunkEdit*> all;
    for (const ChunkEdit& edit : edits) all.push_back(&edit);
    const size_t header = SkipHeader(file);
    Cursor in(file, header, file.size());
    out = std::string(file.substr(0, header)) + RewriteRecord(in, all, 0, true);
    return true;
  } catch (const SpliceError& e) {
    error = e.what();
    return false;
  }
}

// Each step narrows `in` to the chunk it found, past the id of the element if one is named, so the
// next step searches inside it. `body` receives the last chunk's whole body even when that step
// names an element.
bool FindChunk(std::string_view file, const std::vector<ChunkStep>& steps, std::string& body, std::string& error) {
  try {
    Cursor in(file, SkipHeader(file), file.size());
    for (size_t depth = 0; depth < steps.size(); ++depth) {
      bool found = false;
      while (!in.AtEnd()) {
        const int32_t id = static_cast<int32_t>(in.Ber());
        if (id == 0) break;
        const uint32_t length = in.Ber();
        const size_t start = in.pos();
        in.Take(length);
        if (id != steps[depth].chunk) continue;
        found = true;
        Cursor chunk(file, start, start + length);
        if (steps[depth].element >= 0) {
          const uint32_t count = chunk.Ber();
          bool element = false;
          for (uint32_t i = 0; i < count && !element; ++i) {
            element = static_cast<int32_t>(chunk.Ber()) == steps[depth].element;
            if (!element) {
              std::vector<const ChunkEdit*> none;
              RewriteRecord(chunk, none, 0, false);
            }
          }
          if (!element) throw SpliceError("element " + std::to_string(steps[depth].element) + " is not in its list");
        }
        if (depth + 1 == steps.size()) body = std::string(file.substr(start, length));
        in = chunk;
        break;
      }
      if (!found) throw SpliceError("chunk " + std::to_string(steps[depth].chunk) + " is not in its record");
    }
    return true;
  } catch (const SpliceError& e) {
    error = e.what();
    return false;
  }
}

// Stops at a zero byte where a code would start; `end` keeps that byte and everything after it. On
// false, `commands` may hold what was read before the error.
bool ParseCommands(std::string_view body, std::vector<RawCommand>& commands, std::string& end) {
  commands.clear();
  try {
    Cursor in(body, 0, body.size());
    while (!in.AtEnd() && body[in.pos()] != 0) {
      RawCommand command;
      size_t start = in.pos();
      command.code = static_cast<int32_t>(in.Ber());
      command.indent = static_cast<int32_t>(in.Ber());
      command.head = std::string(in.From(start));
      command.text = std::string(in.Take(in.Ber()));
      start = in.pos();
      const int32_t count = static_cast<int32_t>(in.Ber());
      for (int32_t i = 0; i < count; ++i) command.parameters.push_back(static_cast<int32_t>(in.Ber()));
      command.tail = std::string(in.From(start));
      commands.push_back(std::move(command));
    }
    end = std::string(in.Rest());
    return true;
  } catch (const SpliceError&) {
    return false;
  }
}

// Only `text` is encoded anew. Code, indent and parameters come from the stored `head` and `tail`,
// so changing those fields has no effect here.
std::string WriteCommands(const std::vector<RawCommand>& commands, const std::string& end) {
  std::string out;
  for (const RawCommand& command : commands)
    out += command.head + Ber(static_cast<uint32_t>(command.text.size())) + command.text + command.tail;
  return out + end;
}

}  // namespace translation
}  // namespace tamarak
