// Writing the game's binary files: the twin of LcfInputStream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "streams/lcf_error.h"
#include "text/text_encoding.h"

namespace tamarak {

// Bytes that WriteInt(value) writes: 1 for 0..127, up to 5 for large and
// negative values.
inline int32_t BerSize(uint32_t value) {
  int32_t count = 1;
  while (value >= 128) {
    value >>= 7;
    ++count;
  }
  return count;
}
inline int32_t BerSize(int32_t value) { return BerSize(static_cast<uint32_t>(value)); }

class LcfOutputStream {
 public:
  // Opens (creates or truncates) the file; IsOk() tells whether that worked.
  LcfOutputStream(const std::string& filename, const std::string& encoding);

  // A stream that collects the bytes in memory (see Bytes()).
  struct ToMemory {};
  LcfOutputStream(ToMemory, const std::string& encoding);

  ~LcfOutputStream();
  LcfOutputStream(const LcfOutputStream&) = delete;
  LcfOutputStream& operator=(const LcfOutputStream&) = delete;

  bool IsOk() const;
  const std::string& Encoding() const { return encoding_; }
  const CodePageText& Text() const { return text_; }
  // The most bytes the stream takes, the largest binary file that reading
  // accepts (kMaxBinaryFileSize) unless set otherwise; a write beyond it
  // throws LcfError, so no file is written that could not be read back.
  void SetSizeLimit(uint64_t bytes) { limit_ = bytes; }

  void WriteInt(int32_t value) {
    // Ids, lengths and most values take one byte: written here, into room
    // the buffer has; the rest out of line.
    if (static_cast<uint32_t>(value) < 0x80 && used_ < buffer_.size() && written_ < limit_) {
      buffer_[used_++] = static_cast<char>(value);
      ++written_;
      return;
    }
    WriteLongInt(value);
  }
  // A chunk that holds one BER number: its id, its length and the number,
  // with one check for room instead of one for each.
  void WriteIntChunk(int32_t id, int32_t value) {
    constexpr size_t kLongest = 11;  // two 5-byte numbers and a length
    if (kLongest <= buffer_.size() - used_ && kLongest <= limit_ - written_) {
      char* const start = &buffer_[used_];
      char* out = PutBer(start, static_cast<uint32_t>(id));
      *out++ = static_cast<char>(BerSize(value));
      out = PutBer(out, static_cast<uint32_t>(value));
      used_ += static_cast<size_t>(out - start);
      written_ += static_cast<size_t>(out - start);
      return;
    }
    WriteInt(id);
    WriteInt(BerSize(value));
    WriteInt(value);
  }
  // A chunk of a double (its 8 bytes, little-endian) or of one byte (a
  // flag's 0 or 1), likewise with one check for room.
  void WriteDoubleChunk(int32_t id, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
    WriteFixedChunk(id, bytes, 8);
  }
  void WriteByteChunk(int32_t id, uint8_t value) {
    const char byte = static_cast<char>(value);
    WriteFixedChunk(id, &byte, 1);
  }
  // Room for `count` bytes at once, for a writer that puts many small
  // values with one check (an event command): where they go, or null when
  // the buffer or the size limit has less (or the stream compares); then
  // Commit with the end of what was put there.
  char* Room(size_t count) {
    if (count <= buffer_.size() - used_ && count <= limit_ - written_) return &buffer_[used_];
    return nullptr;
  }
  void Commit(const char* end) {
    const size_t count = static_cast<size_t>(end - &buffer_[used_]);
    used_ += count;
    written_ += count;
  }
  // Writes the BER form of `value` at `out`, which has room for 5 bytes;
  // gives the end.
  static char* PutBer(char* out, uint32_t value) {
    if (value < 0x80) {
      *out = static_cast<char>(value);
      return out + 1;
    }
    for (int shift = 28; shift > 0; shift -= 7)
      if (value >= (1u << shift)) *out++ = static_cast<char>(((value >> shift) & 0x7F) | 0x80);
    *out = static_cast<char>(value & 0x7F);
    return out + 1;
  }
  void Write(uint8_t value);
  void Write(int16_t value);
  void Write(int32_t value);
  void Write(double value);
  void Write(bool value);
  void Write(const std::vector<bool>& values);
  void Write(const std::vector<uint8_t>& values);
  void Write(const std::vector<int16_t>& values);
  void Write(const std::vector<uint32_t>& values);

  // Bytes exactly as given (a chunk's stored bytes).
  void WriteBytes(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
  // A chunk of stored bytes: its id, their length and the bytes, with one
  // check for room where they are few (most kept chunks take a few bytes).
  void WriteBytesChunk(int32_t id, std::string_view bytes) {
    constexpr size_t kHeader = 10;  // two 5-byte numbers
    if (bytes.size() <= 64 && kHeader + 64 <= buffer_.size() - used_ && kHeader + 64 <= limit_ - written_) {
      char* const start = &buffer_[used_];
      char* out = PutBer(start, static_cast<uint32_t>(id));
      out = PutBer(out, static_cast<uint32_t>(bytes.size()));
      if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
      out += bytes.size();
      used_ += static_cast<size_t>(out - start);
      written_ += static_cast<size_t>(out - start);
      return;
    }
    WriteInt(id);
    WriteInt(static_cast<int32_t>(bytes.size()));
    WriteBytes(bytes);
  }

  // The text converted to the game's code page, without length or end mark.
  void WriteString(const std::string& text);
  // The bytes that WriteString(text) writes.
  std::string Encode(const std::string& text) const;
  // Their number, without building them.
  int32_t EncodedSize(const std::string& text) const { return static_cast<int32_t>(text_.EncodedSize(text)); }
  // The text's byte length in the game's code page, then its bytes: the
  // form of text inside event and move commands. Converts the text once.
  void WriteLengthAndString(const std::string& text);

  // The field whose value is being written (the record framework says so
  // before each field), so that a replaced character can be placed.
  void SetField(const char* record, const char* field) {
    record_ = record;
    field_ = field;
  }
  // Characters of the text written so far that the code page lacks; each
  // was written as '?'.
  int Replacements() const { return replacements_; }
  // Where the first of them was ("SaveActor.name"); empty when none was.
  const std::string& FirstReplacementField() const { return first_replacement_; }

  // Writes out everything buffered and closes the file; throws LcfError when
  // the data did not all reach the file. A memory stream just keeps its bytes.
  void Close();

  // Empties a memory stream but keeps its room, for a stream written to
  // again and again (the record reader's scratch).
  void Clear() {
    used_ = 0;
    written_ = 0;
    held_ = 0;
  }

  // Makes a memory stream compare what is written with `expected`
  // instead of keeping it, until EndComparing says whether it was exactly
  // that: the record reader's question of whether a value's bytes are its
  // own form, without a copy, and with nothing more compared after the
  // first difference. `expected` must outlive the comparison.
  void BeginComparing(std::string_view expected) {
    Clear();
    // With no room, every write takes the way that compares.
    buffer_.clear();
    expected_ = expected;
    compared_ = 0;
    differs_ = false;
    comparing_ = true;
  }
  bool EndComparing() {
    comparing_ = false;
    return !differs_ && compared_ == expected_.size();
  }

  // The bytes written so far to a memory stream.
  const std::string& Bytes() const {
    buffer_.resize(used_);
    return buffer_;
  }
  // Gives the bytes written to a memory stream to `out`, without a copy;
  // the stream is left empty.
  void TakeBytes(std::string& out) {
    buffer_.resize(used_);
    out.swap(buffer_);
    buffer_.clear();
    Clear();
  }
  // Makes room for `bytes` in a memory stream at once, for a caller who
  // knows about how much will be written (the size of the last write).
  void Reserve(size_t bytes) {
    if (memory_ && !comparing_ && buffer_.size() < bytes) buffer_.resize(bytes);
  }
  // Takes `room`, a string that a caller writes into again and again, as
  // the room of an empty memory stream, and leaves it empty: what it held
  // is written over rather than cleared, so that room the size of the last
  // write is neither allocated nor filled again (TakeBytes gives it back).
  void TakeRoom(std::string& room) {
    if (!memory_ || comparing_ || used_ != 0) return;
    buffer_.swap(room);
    room.clear();
    buffer_.resize(buffer_.capacity());
  }

  // A chunk's length comes before its body, and the body of a nested
  // record needs the lengths of its own chunks: sized first, content nested
  // k levels deep would be sized k times. Instead the writer puts the body
  // first, behind one byte of room, and the length in that room afterwards,
  // moving the body along when the length takes more bytes. The stream
  // keeps everything from the first such room on until the last length is
  // in place. A comparing stream has no room to come back to, and a file
  // stream would hold its largest chunk: their writers size a body first.
  bool LengthsAfterBodies() const { return lengths_after_ && !comparing_; }
  // Off, every nested length is sized before its body (the bytes are the
  // same, only slower).
  void SetLengthsAfterBodies(bool on) { lengths_after_ = on; }
  // Makes the room for a length; gives where it is, for EndLength.
  size_t BeginLength() {
    WriteInt(0);
    ++held_;
    return used_ - 1;
  }
  // Writes the length of everything after the room made at `at`.
  void EndLength(size_t at) {
    const size_t length = used_ - at - 1;
    if (length >= 0x80) {
      MoveBody(at, length);
    } else {
      buffer_[at] = static_cast<char>(length);
    }
    --held_;
  }

 private:
  // Every value goes through here, most of them one to five bytes: a copy
  // into room the buffer already has, without a call.
  void Put(const void* bytes, size_t count) {
    written_ += count;
    if (written_ > limit_) ThrowTooLarge();
    if (count > buffer_.size() - used_) {
      PutBeyondRoom(bytes, count);
      return;
    }
    if (count) std::memcpy(&buffer_[used_], bytes, count);
    used_ += count;
  }
  void PutBeyondRoom(const void* bytes, size_t count);
  // A chunk whose body takes `length` bytes, at most 8.
  void WriteFixedChunk(int32_t id, const char* body, size_t length) {
    constexpr size_t kLongest = 5 + 1 + 8;
    if (kLongest <= buffer_.size() - used_ && kLongest <= limit_ - written_) {
      char* const start = &buffer_[used_];
      char* out = PutBer(start, static_cast<uint32_t>(id));
      *out++ = static_cast<char>(length);
      std::memcpy(out, body, length);
      out += length;
      used_ += static_cast<size_t>(out - start);
      written_ += static_cast<size_t>(out - start);
      return;
    }
    WriteInt(id);
    WriteInt(static_cast<int32_t>(length));
    Put(body, length);
  }
  void WriteLongInt(int32_t value);
  [[noreturn]] void ThrowTooLarge() const;
  void MakeRoom(size_t count);
  template <class T, size_t kWidth, class ToBytes>
  void PutArray(const std::vector<T>& values, ToBytes&& bytes_of);
  void Flush();
  void CountReplacements(size_t replaced);

  std::string filename_;
  std::string encoding_;
  CodePageText text_;    // encoding_, resolved once for every string
  std::string encoded_;  // a string's bytes, kept for its capacity
  uint64_t limit_;
  uint64_t written_ = 0;
  FILE* file_ = nullptr;
  bool memory_ = false;
  // The bytes not yet flushed are the first used_; the rest is room. Bytes()
  // cuts the room off, and the next Put makes it again.
  mutable std::string buffer_;
  size_t used_ = 0;
  const char* record_ = nullptr;
  const char* field_ = nullptr;
  int replacements_ = 0;
  std::string first_replacement_;

  // See BeginLength.
  void MoveBody(size_t at, size_t length);
  bool lengths_after_ = true;
  int held_ = 0;

  // See BeginComparing.
  bool comparing_ = false;
  bool differs_ = false;
  std::string_view expected_;
  size_t compared_ = 0;
};

}  // namespace tamarak
