#include "streams/output_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "text/text_encoding.h"

namespace tamarak {

namespace {
const char kNotOpen[] = "the file could not be opened";

// Why a write failed, in words ("the disk is full"); thrown so that no
// caller goes on as if the file held everything.
[[noreturn]] void ThrowWriteFailure(int error) {
  throw LcfError(error ? DescribeError(error) : "the system refused the write");
}
// Bytes collected before one fwrite; small writes are the common case.
constexpr size_t kBlock = 1 << 16;
}  // namespace

LcfOutputStream::LcfOutputStream(const std::string& filename, const std::string& encoding)
    : filename_(filename), encoding_(encoding), text_(encoding), limit_(kMaxBinaryFileSize), file_(OpenFile(filename, "wb")) {
  buffer_.resize(kBlock);
  // A file is written as it goes, a block at a time: with lengths after
  // bodies it would hold its largest chunk until that chunk's length is
  // known (a 20 MB save's pack peaked at 84 MB that way, 60 MB sizing
  // first), and sizing first costs a pack no time that can be measured.
  lengths_after_ = false;
}

LcfOutputStream::LcfOutputStream(ToMemory, const std::string& encoding)
    : filename_("(memory)"), encoding_(encoding), text_(encoding), limit_(kMaxBinaryFileSize), memory_(true) {}

LcfOutputStream::~LcfOutputStream() {
  if (!file_) return;
  // A stream destroyed without Close() still hands over what it buffered;
  // a failure can no longer be reported here, Close() is the place for that.
  try {
    Flush();
  } catch (const LcfError&) {
  }
  std::fclose(file_);
}

bool LcfOutputStream::IsOk() const { return memory_ || (file_ && !std::ferror(file_)); }

void LcfOutputStream::Flush() {
  if (memory_ || used_ == 0) return;
  if (!file_) throw LcfError(kNotOpen);
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, used_, file_) != used_) ThrowWriteFailure(errno);
  used_ = 0;
}

void LcfOutputStream::ThrowTooLarge() const {
  throw LcfError("the file would be larger than " + DescribeSize(limit_) + ", larger than any real file of its kind");
}

// A file's buffer is written out when full, unless a length is still to
// come back to (BeginLength); a memory stream grows, by doubling, so that
// its copies add up to less than the file.
void LcfOutputStream::MakeRoom(size_t count) {
  if (held_ == 0) Flush();
  if (count <= buffer_.size() - used_) return;
  buffer_.resize(std::max({buffer_.size() * 2, used_ + count, size_t(256)}));
}

void LcfOutputStream::PutBeyondRoom(const void* bytes, size_t count) {
  if (comparing_) {
    if (differs_) return;
    if (count > expected_.size() - compared_ ||
        (count != 0 && std::memcmp(expected_.data() + compared_, bytes, count) != 0)) {
      differs_ = true;
      return;
    }
    compared_ += count;
    return;
  }
  MakeRoom(count);
  if (count) std::memcpy(&buffer_[used_], bytes, count);
  used_ += count;
}

// The length takes more than its one byte of room: the body moves along.
// The bytes are still held (held_ counts this length), so nothing is
// flushed under it.
void LcfOutputStream::MoveBody(size_t at, size_t length) {
  if (length > static_cast<size_t>(INT32_MAX)) ThrowTooLarge();
  const int32_t value = static_cast<int32_t>(length);
  const size_t extra = static_cast<size_t>(BerSize(value)) - 1;
  written_ += extra;
  if (written_ > limit_) ThrowTooLarge();
  if (extra > buffer_.size() - used_) MakeRoom(extra);
  std::memmove(&buffer_[at + 1 + extra], &buffer_[at + 1], length);
  used_ += extra;
  PutBer(&buffer_[at], static_cast<uint32_t>(value));
}

void LcfOutputStream::Close() {
  if (memory_) return;
  Flush();
  FILE* file = file_;
  file_ = nullptr;
  if (!file) throw LcfError(kNotOpen);
  errno = 0;
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  int error = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) ThrowWriteFailure(error);
}

void LcfOutputStream::WriteLongInt(int32_t signed_value) {
  uint32_t value = static_cast<uint32_t>(signed_value);
  constexpr size_t kLongest = 5;
  if (kLongest <= buffer_.size() - used_ && kLongest <= limit_ - written_) {
    char* const start = &buffer_[used_];
    const size_t count = static_cast<size_t>(PutBer(start, value) - start);
    used_ += count;
    written_ += count;
    return;
  }
  uint8_t bytes[5];
  int count = 0;
  for (int shift = 28; shift > 0; shift -= 7)
    if (value >= (1u << shift)) bytes[count++] = static_cast<uint8_t>(((value >> shift) & 0x7F) | 0x80);
  bytes[count++] = static_cast<uint8_t>(value & 0x7F);
  Put(bytes, count);
}

void LcfOutputStream::Write(uint8_t value) { Put(&value, 1); }

void LcfOutputStream::Write(int16_t value) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(uint16_t(value) >> 8)};
  Put(bytes, 2);
}

void LcfOutputStream::Write(int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  Put(bytes, 4);
}

void LcfOutputStream::Write(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  Put(bytes, 8);
}

void LcfOutputStream::Write(bool value) { Write(static_cast<uint8_t>(value ? 1 : 0)); }

// Arrays (a map's tile layers hold tens of thousands of values) go out in
// blocks of little-endian bytes rather than one call per value.
template <class T, size_t kWidth, class ToBytes>
void LcfOutputStream::PutArray(const std::vector<T>& values, ToBytes&& bytes_of) {
  constexpr size_t kPerBlock = 256;
  uint8_t block[kPerBlock * kWidth];
  for (size_t begin = 0; begin < values.size(); begin += kPerBlock) {
    const size_t count = std::min(kPerBlock, values.size() - begin);
    for (size_t i = 0; i < count; ++i) bytes_of(values[begin + i], block + i * kWidth);
    Put(block, count * kWidth);
  }
}

void LcfOutputStream::Write(const std::vector<bool>& values) {
  PutArray<bool, 1>(values, [](bool value, uint8_t* out) { out[0] = value ? 1 : 0; });
}

void LcfOutputStream::Write(const std::vector<uint8_t>& values) { Put(values.data(), values.size()); }

void LcfOutputStream::Write(const std::vector<int16_t>& values) {
  PutArray<int16_t, 2>(values, [](int16_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(uint16_t(value) >> 8);
  });
}

void LcfOutputStream::Write(const std::vector<uint32_t>& values) {
  PutArray<uint32_t, 4>(values, [](uint32_t value, uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  });
}

std::string LcfOutputStream::Encode(const std::string& text) const {
  std::string bytes;
  text_.FromUtf8(text, bytes);
  return bytes;
}

// A character the code page lacks was written as '?'; the first one's
// field is kept for the warning that names it.
void LcfOutputStream::CountReplacements(size_t replaced) {
  if (replaced == 0) return;
  if (replacements_ == 0 && record_ && field_) first_replacement_ = std::string(record_) + "." + field_;
  replacements_ += static_cast<int>(replaced);
}

// ASCII text is its own bytes in every code page of the game, and is
// written as it is, without a copy.
void LcfOutputStream::WriteString(const std::string& text) {
  if (IsAsciiText(text)) {
    Put(text.data(), text.size());
    return;
  }
  size_t replaced = 0;
  text_.FromUtf8(text, encoded_, &replaced);
  CountReplacements(replaced);
  Put(encoded_.data(), encoded_.size());
}

void LcfOutputStream::WriteLengthAndString(const std::string& text) {
  if (IsAsciiText(text)) {
    WriteInt(static_cast<int32_t>(text.size()));
    Put(text.data(), text.size());
    return;
  }
  size_t replaced = 0;
  text_.FromUtf8(text, encoded_, &replaced);
  CountReplacements(replaced);
  WriteInt(static_cast<int32_t>(encoded_.size()));
  Put(encoded_.data(), encoded_.size());
}

}  // namespace tamarak
