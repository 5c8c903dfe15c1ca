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

  // Sizes of nested records and lists, planned once per write. A chunk's
  // length is needed before its body, and the body needs the lengths of its
  // own chunks again, so without a plan content nested k levels deep would
  // be sized k times. The first sizing of a record inside a write records
  // the sizes of it and everything nested in it, in the order the writer
  // then asks for them; each entry names its value (address and per-type
  // tag), and an entry that does not match the value asked for drops the
  // plan, so a plan can only save work, never change a length.
  class WriteScope {
   public:
    explicit WriteScope(LcfOutputStream& stream) : stream_(stream) {
      if (stream_.write_depth_++ == 0) stream_.DropPlan();
    }
    ~WriteScope() {
      if (--stream_.write_depth_ == 0) stream_.DropPlan();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

   private:
    LcfOutputStream& stream_;
  };
  // Planning is on by default; off, every size is computed where it is
  // needed (the bytes are the same, only slower).
  void SetPlanning(bool on) { planning_ = on; }
  // The planned size of the value, or -1 when it must be computed.
  int32_t PlannedSize(const void* value, const void* tag) {
    if (!planning_ || write_depth_ == 0 || sizing_ > 0) return -1;
    if (cursor_ < plan_.size() && plan_[cursor_].value == value && plan_[cursor_].tag == tag)
      return plan_[cursor_++].size;
    DropPlan();
    return -1;
  }
  // Steps over the value's own entry, if it is next (a list element, whose
  // size was planned with its list but is not asked for when it is written);
  // true when it did, so the value was sized earlier in this write.
  bool SkipPlanned(const void* value, const void* tag) {
    if (sizing_ == 0 && cursor_ < plan_.size() && plan_[cursor_].value == value && plan_[cursor_].tag == tag) {
      ++cursor_;
      return true;
    }
    return false;
  }
  // Brackets the computation of a size that PlannedSize did not have.
  size_t BeginSizing(const void* value, const void* tag) {
    if (!planning_ || write_depth_ == 0) return SIZE_MAX;
    plan_.push_back({value, tag, -1});
    ++sizing_;
    return plan_.size() - 1;
  }
  void EndSizing(size_t slot, int32_t size) {
    if (slot == SIZE_MAX) return;
    plan_[slot].size = size;
    // The outermost sizing has just been answered; what follows in the plan
    // is what its body will ask for.
    if (--sizing_ == 0) cursor_ = slot + 1;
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

  struct Planned {
    const void* value;
    const void* tag;
    int32_t size;
  };
  void DropPlan() {
    plan_.clear();
    cursor_ = 0;
  }
  bool planning_ = true;
  int write_depth_ = 0;
  int sizing_ = 0;
  std::vector<Planned> plan_;
  size_t cursor_ = 0;

  // See BeginComparing.
  bool comparing_ = false;
  bool differs_ = false;
  std::string_view expected_;
  size_t compared_ = 0;
};

}  // namespace tamarak
