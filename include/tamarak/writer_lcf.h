// Writing the game's binary files: the twin of LcfInputStream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tamarak/lcf_error.h"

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

  void WriteInt(int32_t value);
  void Write(uint8_t value);
  void Write(int16_t value);
  void Write(int32_t value);
  void Write(double value);
  void Write(bool value);
  void Write(const std::vector<bool>& values);
  void Write(const std::vector<uint8_t>& values);
  void Write(const std::vector<int16_t>& values);
  void Write(const std::vector<uint32_t>& values);

  // The text converted to the game's code page, without length or end mark.
  void WriteString(const std::string& text);
  // The bytes that WriteString(text) writes.
  std::string Encode(const std::string& text) const;

  // Writes out everything buffered and closes the file; throws LcfError when
  // the data did not all reach the file. A memory stream just keeps its bytes.
  void Close();

  // The bytes written so far to a memory stream.
  const std::string& Bytes() const { return buffer_; }

  // Sizes of nested records and lists, remembered while one record is
  // written: the chunk length of a record is needed before its body, and
  // its body again needs the lengths of its own chunks, so without this
  // content nested k levels deep would be sized k times. Entries are keyed
  // by the value's address and a per-type tag, and live only from the start
  // to the end of the outermost record written.
  class WriteScope {
   public:
    explicit WriteScope(LcfOutputStream& stream) : stream_(stream) {
      if (stream_.write_depth_++ == 0) stream_.sizes_.clear();
    }
    ~WriteScope() {
      if (--stream_.write_depth_ == 0) stream_.sizes_.clear();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

   private:
    LcfOutputStream& stream_;
  };
  // The remembered size, or -1 (outside a write nothing is remembered).
  int32_t KnownSize(const void* value, const void* tag) const {
    if (write_depth_ == 0) return -1;
    auto found = sizes_.find({value, tag});
    return found == sizes_.end() ? -1 : found->second;
  }
  void RememberSize(const void* value, const void* tag, int32_t size) {
    if (write_depth_ > 0) sizes_[{value, tag}] = size;
  }

 private:
  void Put(const void* bytes, size_t count);
  void Flush();

  std::string filename_;
  std::string encoding_;
  FILE* file_ = nullptr;
  bool memory_ = false;
  std::string buffer_;

  struct KeyHash {
    size_t operator()(const std::pair<const void*, const void*>& key) const {
      return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
    }
  };
  int write_depth_ = 0;
  std::unordered_map<std::pair<const void*, const void*>, int32_t, KeyHash> sizes_;
};

}  // namespace tamarak
