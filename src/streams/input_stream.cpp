#include "streams/input_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"
#include "tamarak/result.h"
#include "text/text_encoding.h"

namespace tamarak {

namespace {
const char kReadInvariant[] = "Read0(ptr, size, nmemb) == nmemb";
const char kBerCutShort[] = "the file ends inside a compressed integer";
const char kBerTooLong[] = "a compressed integer of more than five bytes";
const char kBerTooLarge[] = "a compressed integer larger than 32 bits";
// Five groups of seven bits hold the 32 bits the format allows.
constexpr int kMaxBerBytes = 5;

// U+FFFE and U+FFFF may stand in no document, not even as references:
// text that holds them (from UTF-8 bytes) shows U+FFFD instead, and so does
// not give its bytes back, which the document then keeps beside it.
void ReplaceNoncharacters(std::string& text) {
  for (size_t at = text.find("\xEF\xBF"); at != std::string::npos; at = text.find("\xEF\xBF", at + 1)) {
    if (at + 2 < text.size() && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) text[at + 2] = '\xBD';
  }
}

// The length of the text at `text` up to its first 0 byte, at most `size`,
// and whether all of that is ASCII: one pass, eight bytes at a time while
// no 0 byte is among them.
size_t TextLength(const char* text, size_t size, bool& ascii) {
  constexpr uint64_t kLow = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  uint64_t bits = 0;
  size_t at = 0;
  for (; size - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    if ((word - kLow) & ~word & kHigh) break;
    bits |= word;
  }
  for (; at < size && text[at] != 0; ++at) bits |= static_cast<unsigned char>(text[at]);
  ascii = (bits & kHigh) == 0;
  return at;
}
}  // namespace

LcfInputStream::LcfInputStream(const std::string& filename, const std::string& encoding)
    : filename_(filename), encoding_(encoding), text_(encoding) {
  // The whole file is read at once: the game's files are small, and knowing
  // the size bounds every length and count read later.
  open_result_ = ReadWholeFile(filename, kMaxBinaryFileSize, owned_);
  data_ = owned_;
  ok_ = open_result_.ok();
}

LcfInputStream::LcfInputStream(FromMemory, std::string bytes, const std::string& encoding)
    : filename_("(memory)"), encoding_(encoding), text_(encoding), owned_(std::move(bytes)), data_(owned_), ok_(true) {}

LcfInputStream::LcfInputStream(Viewing, std::string_view bytes, const std::string& encoding)
    : filename_("(memory)"), encoding_(encoding), text_(encoding), data_(bytes), ok_(true) {}

void LcfInputStream::SetDiagnostics(DiagnosticSink* sink, const std::string& name) {
  sink_ = sink;
  filename_ = name;
}

void LcfInputStream::Warn(const std::string& text) {
  StderrDiagnostics standard_error;
  Diagnostic warning;
  warning.file = filename_;
  warning.text = text;
  (sink_ ? *sink_ : standard_error).Report(warning);
}

void LcfInputStream::MarkIrregular(int64_t offset, const std::string& found, const std::string& correction) {
  irregular_ = true;
  if (warned_irregular_) return;
  warned_irregular_ = true;
  Warn(found + " (byte " + std::to_string(offset) + "): a pack will " + correction +
       ", so the packed file will not be this one byte for byte");
}

void LcfInputStream::CheckNestedEnd(int64_t start, uint32_t length, bool terminated, const char* what) {
  const int64_t taken = static_cast<int64_t>(pos_) - start;
  if (!terminated) {
    MarkIrregular(start, std::string(what) + " runs to the end of the file without the 0 that ends it", "add the 0");
  } else if (taken != length) {
    MarkIrregular(start,
                  std::string(what) + " takes " + std::to_string(taken) + " bytes where the length of its chunk says " +
                      std::to_string(length),
                  "correct the length");
  }
}

void LcfInputStream::Need(size_t bytes, const char* invariant) {
  if (Remaining() < bytes) {
    // The position stays where the failing read began, so that a message
    // can say where the data runs out.
    eof_ = true;
    throw LcfError(invariant);
  }
}

void LcfInputStream::Read0(void* buffer, size_t size, size_t count) {
  if (size != 0 && count > Remaining() / size) Need(SIZE_MAX, kReadInvariant);
  size_t bytes = size * count;
  if (bytes) std::memcpy(buffer, data_.data() + pos_, bytes);
  pos_ += bytes;
}

void LcfInputStream::Read(uint8_t& value) {
  Need(1, kReadInvariant);
  value = static_cast<uint8_t>(data_[pos_++]);
}

void LcfInputStream::Read(int16_t& value) {
  Need(2, kReadInvariant);
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  value = static_cast<int16_t>(p[0] | (p[1] << 8));
  pos_ += 2;
}

void LcfInputStream::Read(int32_t& value) {
  Need(4, kReadInvariant);
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  value = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                               uint32_t(p[3]) << 24);
  pos_ += 4;
}

void LcfInputStream::Read(double& value) {
  Need(8, kReadInvariant);
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  std::memcpy(&value, &bits, sizeof value);
  pos_ += 8;
}

int32_t LcfInputStream::ReadLongInt() {
  const size_t start = pos_;
  if (data_.size() - std::min(pos_, data_.size()) >= kMaxBerBytes) {
    // Five bytes are there, all an integer may take: no check a byte for
    // the end of the file, and the edge cases decided as the loop below
    // decides them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data_.data()) + pos_;
    if (bytes[0] == 0x80) noncanonical_ = true;
    uint32_t value = 0;
    for (int i = 0; i < kMaxBerBytes; ++i) {
      if (value >> (32 - 7) != 0) throw LcfError(kBerTooLarge);
      value = value << 7 | (bytes[i] & 0x7F);
      if (bytes[i] & 0x80) continue;
      pos_ += static_cast<size_t>(i) + 1;
      return static_cast<int32_t>(value);
    }
    throw LcfError(kBerTooLong);
  }
  uint32_t value = 0;
  for (int count = 1;; ++count) {
    // Damage is reported at the integer's first byte; wrapping around
    // instead would turn a damaged length into a plausible one.
    if (count > kMaxBerBytes) {
      pos_ = start;
      throw LcfError(kBerTooLong);
    }
    if (pos_ >= data_.size()) {
      eof_ = true;
      // Bytes of an integer cut off by the end of the file are lost.
      if (pos_ > start) noncanonical_ = true;
      if (value == 0) return 0;
      throw LcfError(kBerCutShort);
    }
    if (value >> (32 - 7) != 0) {
      pos_ = start;
      throw LcfError(kBerTooLarge);
    }
    uint8_t byte = static_cast<uint8_t>(data_[pos_++]);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return static_cast<int32_t>(value);
    // Within five bytes and 32 bits, only a leading group of zeros makes
    // the form longer than the writer's.
    if (byte == 0x80 && count == 1) noncanonical_ = true;
  }
}

void LcfInputStream::Read(std::vector<bool>& out, uint32_t size) {
  out.clear();
  Need(size, kReadInvariant);
  out.reserve(size);
  bool other = false;
  for (uint32_t i = 0; i < size; ++i) {
    char byte = data_[pos_ + i];
    out.push_back(byte != 0);
    other |= byte != 0 && byte != 1;
  }
  if (other) noncanonical_ = true;
  pos_ += size;
}

void LcfInputStream::Read(std::vector<uint8_t>& out, uint32_t size) {
  out.clear();
  Need(size, kReadInvariant);
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  out.assign(p, p + size);
  pos_ += size;
}

void LcfInputStream::Read(std::vector<int16_t>& out, uint32_t size) {
  out.clear();
  size_t count = size / 2;
  Need(count * 2, kReadInvariant);
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  pos_ += count * 2;
}

void LcfInputStream::Read(std::vector<uint32_t>& out, uint32_t size) {
  out.clear();
  size_t count = size / 4;
  Need(count * 4, kReadInvariant);
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  out.resize(count);
  for (size_t i = 0; i < count; ++i, p += 4)
    out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  pos_ += count * 4;
}

void LcfInputStream::ReadString(uint32_t size, std::string& out) {
  Need(size, kReadInvariant);
  bool ascii;
  const std::string_view stored(data_.data() + pos_, TextLength(data_.data() + pos_, size, ascii));
  pos_ += size;
  if (stored.size() < size) noncanonical_ = true;
  // Every code page of the game agrees with ASCII, so such text (nearly
  // all of it) is its own UTF-8 and comes back as it was stored.
  if (ascii) {
    if (stored.empty()) {
      out.clear();
    } else {
      out.assign(stored);
    }
    return;
  }
  non_ascii_text_ = true;
  // Whether the text gives its bytes back is found while decoding it: an
  // encoding to compare would cost as much again.
  if (!text_.ToUtf8Exactly(stored, out)) noncanonical_ = true;
  ReplaceNoncharacters(out);
}

void LcfInputStream::Seek(int64_t offset) {
  int64_t target = static_cast<int64_t>(pos_) + offset;
  if (target < 0) throw LcfError("seek before the start of the file");
  pos_ = static_cast<size_t>(target);
  eof_ = false;
}

void LcfInputStream::PushBack(uint8_t byte) {
  if (pos_ == 0 || pos_ > data_.size()) throw LcfError("PushBack without a byte read before");
  --pos_;
  eof_ = false;
  if (static_cast<uint8_t>(data_[pos_]) == byte) return;
  // Another byte: the caller's bytes are not ours to change, so the
  // stream takes a copy of its own first (the readers only give back the
  // byte they read, so this is seldom).
  if (data_.data() != owned_.data()) {
    owned_.assign(data_);
    data_ = owned_;
  }
  owned_[pos_] = static_cast<char>(byte);
}

}  // namespace tamarak
