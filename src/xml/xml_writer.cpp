#include "xml/xml_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_system.h"
#include "streams/input_limits.h"
#include "streams/lcf_error.h"

namespace tamarak {

namespace {
constexpr size_t kBlock = 1 << 16;
const char kHeader[] = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n";

// Indentation is copied from a run of spaces as deep as elements may nest,
// with room for the fixed-size copies past it.
struct Spaces {
  char text[kMaxElementDepth + 32];
  constexpr Spaces() : text() {
    for (char& c : text) c = ' ';
  }
};
constexpr Spaces kSpaces;

// Copies `length` bytes from a source that may be read kSlack bytes past
// them to room as long: up to 32 bytes go as two fixed copies, which the
// compiler makes two moves, where a copy of a length it cannot see is a
// call.
inline char* CopyPadded(char* to, const char* from, size_t length) {
  if (length <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 16);
  } else {
    std::memcpy(to, from, length);
  }
  return to + length;
}

// "00" to "99".
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kPairs;

inline char* PutPair(char* at, uint32_t pair) {
  std::memcpy(at, kPairs.text + 2 * pair, 2);
  return at + 2;
}

// The digits of a number below 100000, the most a tile or a field usually
// holds, by pairs: no division loop, no count of digits first.
inline char* PutSmall(char* at, uint32_t value) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value < 100) return PutPair(at, value);
  if (value < 1000) {
    *at = static_cast<char>('0' + value / 100);
    return PutPair(at + 1, value % 100);
  }
  if (value < 10000) return PutPair(PutPair(at, value / 100), value % 100);
  *at = static_cast<char>('0' + value / 10000);
  return PutPair(PutPair(at + 1, value / 100 % 100), value % 100);
}

// "0000" to "9999".
struct FourDigits {
  char text[4 * 10000];
  FourDigits() : text() {
    for (int i = 0; i < 10000; ++i) {
      text[4 * i] = static_cast<char>('0' + i / 1000);
      text[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
      text[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
      text[4 * i + 3] = static_cast<char>('0' + i % 10);
    }
  }
};

// Made once, on first use, even when several threads start at once.
const FourDigits& TheFourDigits() {
  static const FourDigits four;
  return four;
}

// The digits of a number that fits in 16 bits, the tiles of a layer: four
// bytes from the table, started past the leading zeros, and the first
// digit of a fifth; no branch but on the number's width.
inline char* PutShort(char* at, const FourDigits& four, int32_t value) {
  *at = '-';
  at += value < 0;
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
  if (magnitude < 10000) {
    const unsigned width = 1u + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000);
    std::memcpy(at, four.text + 4 * magnitude + (4 - width), 4);
    return at + width;
  }
  const uint32_t high = magnitude / 10000;
  *at = static_cast<char>('0' + high);
  std::memcpy(at + 1, four.text + 4 * (magnitude - high * 10000), 4);
  return at + 5;
}

// A markup character's entity, or a control character's private-use
// character.
inline char* PutEscaped(char* at, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  switch (c) {
    case '&': std::memcpy(at, "&amp;", 5); return at + 5;
    case '<': std::memcpy(at, "&lt;", 4); return at + 4;
    case '>': std::memcpy(at, "&gt;", 4); return at + 4;
    default: {
      const char reference[8] = {'&', '#', 'x', 'e', '0', kHex[c >> 4], kHex[c & 15], ';'};
      std::memcpy(at, reference, sizeof reference);
      return at + sizeof reference;
    }
  }
}

// A number's digits at `at`, which has room for 20 of them and a sign.
inline char* PutDigits(char* at, int64_t value) {
  if (value >= 0 && value < 100000) return PutSmall(at, static_cast<uint32_t>(value));
  if (value < 0 && value > -100000) {
    *at = '-';
    return PutSmall(at + 1, static_cast<uint32_t>(-value));
  }
  return std::to_chars(at, at + 24, value).ptr;
}

// " id=\"%04d\"" without the formatting machinery: at least four digits,
// the sign counted among them.
size_t FormatIdAttribute(int32_t id, char* text) {
  std::memcpy(text, " id=\"", 5);
  char* at = text + 5;
  int64_t magnitude = id;
  int width = 4;
  if (id < 0) {
    *at++ = '-';
    magnitude = -magnitude;
    width = 3;
  }
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) *at++ = '0';
  std::memcpy(at, digits, static_cast<size_t>(end - digits));
  at += end - digits;
  *at++ = '"';
  return static_cast<size_t>(at - text);
}
// The significant digits of a finite double's shortest form that reads
// back as it, and that form in scientific notation at `text`.
size_t ShortestDigits(double value, char* text, char*& end) {
  end = std::to_chars(text, text + 64, value, std::chars_format::scientific).ptr;
  size_t digits = 0;
  for (const char* at = text; at < end && *at != 'e'; ++at) digits += *at >= '0' && *at <= '9';
  return digits;
}

// Six significant digits ("%g") when they give the value back exactly;
// otherwise as many more as it takes, so a double read back from the
// document is the double that was written. Writes at `at`, which has room
// for 64 bytes, and returns the end.
//
// That is the shortest form's digit count n when n > 6, found without
// reading numbers back: fewer than n digits never give the value back, and
// n digits rounded from the value do exactly when they are the shortest
// form's own (which is the closest among the forms that give it back).
// Six digits give back a value whose shortest form has fewer: the next
// six-digit number is a millionth away, the value a rounding error.
// Only where rounding to n digits lands elsewhere are more digits tried
// by reading them back, as before.
char* FormatDouble(double value, char* at) {
  // Whole numbers below a million, most of a save's doubles (a picture's
  // place, size and colours), are their digits in six digits or fewer.
  if (value > -1e6 && value < 1e6) {
    const int32_t whole = static_cast<int32_t>(value);
    if (whole == value && (whole != 0 || !std::signbit(value))) return PutDigits(at, whole);
  }
  if (!std::isfinite(value)) return std::to_chars(at, at + 64, value, std::chars_format::general, 6).ptr;
  char shortest[64];
  char* shortest_end = nullptr;
  const int digits = static_cast<int>(ShortestDigits(value, shortest, shortest_end));
  if (digits <= 6) return std::to_chars(at, at + 64, value, std::chars_format::general, 6).ptr;
  char rounded[64];
  char* rounded_end = std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::scientific, digits - 1).ptr;
  if (std::string_view(rounded, rounded_end - rounded) == std::string_view(shortest, shortest_end - shortest))
    return std::to_chars(at, at + 64, value, std::chars_format::general, digits).ptr;
  char* end = at;
  for (int precision = digits + 1; precision <= 17; ++precision) {
    end = std::to_chars(at, at + 64, value, std::chars_format::general, precision).ptr;
    double back = 0;
    std::from_chars(at[0] == '-' ? at + 1 : at, end, back);
    if (at[0] == '-') back = -back;
    if (back == value) break;
  }
  return end;
}

}  // namespace

XmlTag::XmlTag(std::string_view name) : name_size_(name.size()) {
  bytes_.reserve(2 * name.size() + 6 + 32);
  bytes_ += '<';
  bytes_ += name;
  bytes_ += "></";
  bytes_ += name;
  bytes_ += ">\n";
  bytes_.append(32, '\0');
}

XmlOutput::XmlOutput(const std::string& filename) : filename_(filename), stream_(OpenFile(filename, "wb")) {
  // Binary mode: LF line ends on every system, so documents are the same
  // bytes wherever they were written.
  buffer_.resize(kBlock);
  Rebase(0);
  if (stream_) Put(kHeader, sizeof kHeader - 1);
}

XmlOutput::XmlOutput(ToMemory) : XmlOutput(ToMemory{}, std::string()) {}

XmlOutput::XmlOutput(ToMemory, std::string&& room) : filename_("(memory)"), memory_(true), buffer_(std::move(room)) {
  // Its old bytes are room already; a string only fills what it grows by.
  buffer_.resize(std::max(buffer_.size(), kBlock));
  Rebase(0);
  Put(kHeader, sizeof kHeader - 1);
}

XmlOutput::~XmlOutput() {
  if (stream_) {
    Flush();
    std::fclose(stream_);
  }
}

bool XmlOutput::IsOk() const { return memory_ || (stream_ && !failed_ && !std::ferror(stream_)); }

void XmlOutput::Rebase(size_t used) const {
  at_ = &buffer_[0] + used;
  end_ = &buffer_[0] + buffer_.size();
}

std::string XmlOutput::TakeText() {
  buffer_.resize(Used());
  std::string text = std::move(buffer_);
  buffer_.clear();
  Rebase(0);
  return text;
}

void XmlOutput::Flush() {
  const size_t used = Used();
  if (memory_ || !stream_ || used == 0) return;
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, used, stream_) != used) Fail(errno);
  flushed_ += used;
  Rebase(0);
}

bool XmlOutput::Close() {
  if (memory_) return true;
  if (!stream_) return false;
  Flush();
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) Fail(errno);
  errno = 0;
  if (std::fclose(stream_) != 0) Fail(errno);
  stream_ = nullptr;
  return !failed_;
}

void XmlOutput::Fail(int error) {
  // The first failure is the cause; later ones follow from it.
  if (!failed_) error_ = error ? DescribeError(error) : "the system refused the write";
  failed_ = true;
}

// A file's buffer is written out when full; a memory document grows, by
// doubling, so that its copies add up to less than the document. Within
// the room the string has, it grows a block at a time: growing fills what
// it adds, and a string that held a long document has room far past a
// short one.
void XmlOutput::MakeRoom(size_t length) {
  if (!memory_ && stream_) Flush();
  if (length <= Room()) return;
  const size_t used = Used();
  const size_t needed = used + length;
  if (needed + kBlock <= buffer_.capacity()) {
    buffer_.resize(needed + kBlock);
  } else {
    buffer_.resize(std::max({buffer_.size() * 2, needed, kBlock}));
  }
  Rebase(used);
}

// A document rarely nests 32 deep: one fixed copy, which the room's slack
// holds, for the indentation of nearly every line.
char* XmlOutput::PutIndent(char* at) const {
  std::memcpy(at, kSpaces.text, 32);
  for (int32_t done = 32; done < depth_; done += 32) std::memcpy(at + done, kSpaces.text, 32);
  return at + depth_;
}

void XmlOutput::Indent() {
  if (!at_line_start_) return;
  at_ = PutIndent(Reserve(static_cast<size_t>(depth_) + kSlack));
  at_line_start_ = false;
}

void XmlOutput::TooDeep() const {
  throw LcfError("elements would be nested more than " + std::to_string(kMaxElementDepth) +
                 " deep, more than a document may hold");
}

// A start tag begins a line of its own, at the current depth; `attributes`
// stands between the name and the closing ">".
void XmlOutput::StartTag(std::string_view name, const char* attributes, size_t length) {
  CheckDepth();
  const size_t tag = name.size() + length + next_attributes_.size() + 2;
  if (tag > kMaxTextBytes)
    throw LcfError("the start tag of <" + std::string(name) + "> would be longer than " + DescribeSize(kMaxTextBytes) +
                   ", more than a document may hold");
  element_ = name;
  text_bytes_ = 0;
  if (!at_line_start_) {
    Put('\n');
    at_line_start_ = true;
  }
  Indent();
  Put('<');
  Put(name);
  Put(attributes, length);
  if (!next_attributes_.empty()) {
    Put(next_attributes_);
    next_attributes_.clear();
  }
  Put('>');
  ++depth_;
}

void XmlOutput::BeginElement(std::string_view name) { StartTag(name, "", 0); }

// A prepared tag: the line's start in one step, with the attributes set
// for it between the name and the '>'.
void XmlOutput::BeginElement(const XmlTag& tag) {
  const size_t attributes = next_attributes_.size();
  // A start tag too long to read back is refused there.
  if (tag.Name().size() + attributes + 2 > kMaxTextBytes) return StartTag(tag.Name(), "", 0);
  CheckDepth();
  element_ = tag.Name();
  text_bytes_ = 0;
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + attributes + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  at = PutIndent(at);
  if (attributes == 0) {
    at_ = CopyPadded(at, tag.Open(), tag.OpenSize());
  } else {
    at = CopyPadded(at, tag.Open(), tag.OpenSize() - 1);
    std::memcpy(at, next_attributes_.data(), attributes);
    at += attributes;
    *at++ = '>';
    at_ = at;
    next_attributes_.clear();
  }
  at_line_start_ = false;
  ++depth_;
}

char* XmlOutput::BeginStartTag(const XmlTag& tag, size_t room) {
  CheckDepth();
  element_ = tag.Name();
  text_bytes_ = 0;
  const size_t attributes = next_attributes_.size();
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + attributes + room + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  tag_begin_ = at = PutIndent(at);
  // The start tag's name without its '>'.
  at = CopyPadded(at, tag.Open(), tag.OpenSize() - 1);
  std::memcpy(at, next_attributes_.data(), attributes);
  next_attributes_.clear();
  return at + attributes;
}

void XmlOutput::EndStartTag(char* end) {
  // The '<', the name and the attributes, and the '>' to come.
  if (static_cast<size_t>(end - tag_begin_) + 1 > kMaxTextBytes)
    throw LcfError("the start tag of <" + std::string(element_) + "> would be longer than " +
                   DescribeSize(kMaxTextBytes) + ", more than a document may hold");
  *end++ = '>';
  at_ = end;
  at_line_start_ = false;
  ++depth_;
}

char* XmlOutput::PutIdAttribute(char* at, int32_t id) { return at + FormatIdAttribute(id, at); }

void XmlOutput::BeginElement(std::string_view name, int32_t id) {
  char text[32];
  StartTag(name, text, FormatIdAttribute(id, text));
}

void XmlOutput::BeginElement(const XmlTag& tag, int32_t id) {
  if (!next_attributes_.empty()) return BeginElement(tag.Name(), id);
  CheckDepth();
  element_ = tag.Name();
  text_bytes_ = 0;
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + 32 + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  // The start tag's name without its '>', the attribute, then the '>'.
  at = CopyPadded(PutIndent(at), tag.Open(), tag.OpenSize() - 1);
  at += FormatIdAttribute(id, at);
  *at++ = '>';
  at_ = at;
  at_line_start_ = false;
  ++depth_;
}

void XmlOutput::BeginElement(std::string_view name, const char* attribute, const std::string& value) {
  std::string text = std::string(" ") + attribute + "=\"";
  for (char c : value) {
    if (c == '&') {
      text += "&amp;";
    } else if (c == '<') {
      text += "&lt;";
    } else if (c == '"') {
      text += "&quot;";
    } else {
      text += c;
    }
  }
  text += '"';
  StartTag(name, text.data(), text.size());
}

void XmlOutput::BeginElementWithAttributes(std::string_view name, const std::string& attributes) {
  StartTag(name, attributes.data(), attributes.size());
}

std::string XmlOutput::IdAttribute(int32_t id) {
  char text[32];
  return std::string(text, FormatIdAttribute(id, text));
}

void XmlOutput::AppendIdAttribute(std::string& attributes, int32_t id) {
  char text[32];
  attributes.append(text, FormatIdAttribute(id, text));
}

void XmlOutput::AppendAttribute(std::string& attributes, const char* name, const std::string& value) {
  attributes += ' ';
  attributes += name;
  attributes += "=\"";
  // Runs without markup are appended whole.
  size_t plain = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char* entity = nullptr;
    switch (value[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: continue;
    }
    attributes.append(value, plain, i - plain);
    attributes += entity;
    plain = i + 1;
  }
  attributes.append(value, plain, std::string::npos);
  attributes += '"';
}

void XmlOutput::EndElement(std::string_view name) {
  --depth_;
  Indent();
  Put("</", 2);
  Put(name);
  Put(">\n", 2);
  at_line_start_ = true;
  CheckDocumentSize();
}

void XmlOutput::EndElement(const XmlTag& tag) {
  --depth_;
  char* at = Reserve(static_cast<size_t>(depth_) + tag.CloseSize() + 2 * kSlack);
  if (at_line_start_) at = PutIndent(at);
  at_ = CopyPadded(at, tag.Close(), tag.CloseSize());
  at_line_start_ = true;
  CheckDocumentSize();
}

// The whole line: the end of the line before it when that is open, the
// indentation, both tags and the digits between them.
void XmlOutput::WriteNumberElement(const XmlTag& tag, int64_t value) {
  if (!next_attributes_.empty()) {
    StartTag(tag.Name(), "", 0);
    at_ = PutDigits(Reserve(24), value);
    return EndElement(tag);
  }
  CheckDepth();
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + tag.CloseSize() + 24 + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  at = CopyPadded(PutIndent(at), tag.Open(), tag.OpenSize());
  at = PutDigits(at, value);
  at_ = CopyPadded(at, tag.Close(), tag.CloseSize());
  at_line_start_ = true;
  CheckDocumentSize();
}

void XmlOutput::WriteRealElement(const XmlTag& tag, double value) {
  if (!next_attributes_.empty()) return WriteElement(tag, value);
  CheckDepth();
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + tag.CloseSize() + 64 + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  at = CopyPadded(PutIndent(at), tag.Open(), tag.OpenSize());
  at = FormatDouble(value, at);
  at_ = CopyPadded(at, tag.Close(), tag.CloseSize());
  at_line_start_ = true;
  CheckDocumentSize();
}

void XmlOutput::WriteFlagElement(const XmlTag& tag, bool value) {
  if (!next_attributes_.empty()) return WriteElement(tag, value);
  CheckDepth();
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + tag.CloseSize() + 1 + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  at = CopyPadded(PutIndent(at), tag.Open(), tag.OpenSize());
  *at++ = value ? 'T' : 'F';
  at_ = CopyPadded(at, tag.Close(), tag.CloseSize());
  at_line_start_ = true;
  CheckDocumentSize();
}

namespace {
// Whether the byte goes into a document as it is: no markup, no control
// character but tab, and no byte that may start a private-use character
// (see Write(const std::string&)).
inline unsigned Special(unsigned char c) {
  return static_cast<unsigned>((c < 0x20) & (c != '\t')) | (c == '&') | (c == '<') | (c == '>') | (c == 0xEE);
}

// Whether 16 bytes from `text` are all plain. Where the processor has
// 16-byte vectors they are compared at once: the compiler does not make
// vector code of the loop, which costs a tenth of a nanosecond a byte.
inline bool PlainBlock(const unsigned char* text) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Below 0x20 where the unsigned minimum with 0x1F is the byte itself.
  const __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')),
                                           _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block));
  const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')),
                                                   _mm_cmpeq_epi8(block, _mm_set1_epi8('<'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('>')),
                                                   _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xEE)))));
  return _mm_movemask_epi8(_mm_or_si128(control, markup)) == 0;
#else
  unsigned bad = 0;
  for (int i = 0; i < 16; ++i) bad |= Special(text[i]);
  return bad == 0;
#endif
}

// Whether the whole text is plain.
bool Plain(const std::string& value) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(value.data());
  const size_t length = value.size();
  size_t i = 0;
  for (; i + 16 <= length; i += 16)
    if (!PlainBlock(text + i)) return false;
  unsigned bad = 0;
  for (; i < length; ++i) bad |= Special(text[i]);
  return bad == 0;
}
}  // namespace

void XmlOutput::WriteTextElement(const XmlTag& tag, const std::string& value) {
  if (!next_attributes_.empty() || value.size() > 4096 || !Plain(value)) return WriteElement(tag, value);
  CheckDepth();
  element_ = tag.Name();
  text_bytes_ = 0;
  char* at = Reserve(1 + static_cast<size_t>(depth_) + tag.OpenSize() + tag.CloseSize() + value.size() + 2 * kSlack);
  *at = '\n';
  at += !at_line_start_;
  at = CopyPadded(PutIndent(at), tag.Open(), tag.OpenSize());
  std::memcpy(at, value.data(), value.size());
  at_ = CopyPadded(at + value.size(), tag.Close(), tag.CloseSize());
  at_line_start_ = true;
  CheckDocumentSize();
}

void XmlOutput::TextTooLong() const {
  throw LcfError("the text of <" + std::string(element_) + "> would be longer than " + DescribeSize(kMaxTextBytes) +
                 ", more than a document may hold");
}

void XmlOutput::DocumentTooLarge() const {
  throw LcfError("the document would be larger than " + DescribeSize(kMaxDocumentFileSize) +
                 ", more than a document file may be");
}

void XmlOutput::Write(bool value) {
  Indent();
  Put(value ? 'T' : 'F');
}

void XmlOutput::Write(int32_t value) {
  Indent();
  at_ = PutDigits(Reserve(24), value);
}

void XmlOutput::Write(uint8_t value) {
  Indent();
  at_ = PutDigits(Reserve(24), value);
}

void XmlOutput::Write(int16_t value) {
  Indent();
  at_ = PutDigits(Reserve(24), value);
}

void XmlOutput::Write(uint32_t value) {
  Indent();
  at_ = PutDigits(Reserve(24), value);
}

void XmlOutput::Write(double value) {
  Indent();
  char* at = Reserve(64);
  at_ = FormatDouble(value, at);
}

namespace {
// The bytes a text cannot hold as they are: markup, control characters
// but tab, and 0xEE, which may start a private-use character.
struct SpecialBytes {
  bool special[256];
  constexpr SpecialBytes() : special() {
    for (int c = 0; c < 0x20; ++c) special[c] = c != '\t';
    special[static_cast<unsigned char>('&')] = special[static_cast<unsigned char>('<')] = true;
    special[static_cast<unsigned char>('>')] = special[0xEE] = true;
  }
};
constexpr SpecialBytes kSpecial;

// Byte `i` of the text at `at`, or the marked character it starts;
// advances `i` past what it wrote.
inline char* PutTextByte(char* at, const unsigned char* text, size_t length, size_t& i, uint64_t& read_back) {
  const unsigned char c = text[i];
  if (!kSpecial.special[c]) {
    *at++ = static_cast<char>(c);
    ++i;
  } else if (c == 0xEE) {
    // A real character from U+E000 to U+E03F (a user-defined character of
    // some code pages) would read back as a control byte: the marker
    // U+E03F in front of it says it is meant as itself.
    const bool marked = i + 2 < length && text[i + 1] == 0x80;
    if (marked) {
      read_back += 3;
      std::memcpy(at, "&#xe03f;", 8);
      at += 8;
    }
    const size_t bytes = marked ? 3 : 1;
    std::memcpy(at, text + i, bytes);
    at += bytes;
    i += bytes;
  } else {
    at = PutEscaped(at, c);
    read_back += c < 0x20 ? 2 : 0;
    ++i;
  }
  return at;
}

// The most bytes one byte of a text becomes (a control character's
// reference).
constexpr size_t kMostPerByte = 8;
// Bytes of a text written between two checks for room.
constexpr size_t kTextBlock = 4096;
}  // namespace

// Markup characters become entities. Control characters travel as the
// private-use characters U+E000 to U+E01F, which the reader turns back into
// the bytes; real characters of that range get a marker in front. Line feed and carriage return go the same way: written as
// themselves, the parser would fold CR into LF, and a line break would pick
// up the indentation of the next line.
void XmlOutput::Write(const std::string& value) {
  Indent();
  const unsigned char* text = reinterpret_cast<const unsigned char*>(value.data());
  const size_t length = value.size();
  // What the reader gets back: each control byte as a character of three
  // bytes, each marker as three more; entities as the one byte they stand for.
  uint64_t read_back = length;
  size_t i = 0;
  while (i < length) {
    // Room for a block at its widest; a marked character may run two
    // bytes past the block, within the slack.
    const size_t stop = std::min(length, i + kTextBlock);
    char* at = Reserve((stop - i) * kMostPerByte + kSlack);
    while (i < stop) {
      if (i + 16 <= stop && PlainBlock(text + i)) {
        std::memcpy(at, text + i, 16);
        at += 16;
        i += 16;
        continue;
      }
      // A block with something to escape goes a byte at a time.
      const size_t block_end = std::min(stop, i + 16);
      while (i < block_end) at = PutTextByte(at, text, length, i, read_back);
    }
    at_ = at;
  }
  CountText(read_back);
}



namespace {
// The widest entry of each kind with the space before it.
template <class T>
constexpr size_t kEntryBytes = std::is_same<T, bool>::value ? 2 : std::numeric_limits<T>::digits10 + 3;
// Entries written between two checks for room.
constexpr size_t kBlockEntries = 256;
}  // namespace

// A block of entries at a time goes into room made for its widest form,
// each entry by a loop with no check in it.
template <class T>
void XmlOutput::WriteList(const std::vector<T>& values) {
  Indent();
  const FourDigits* four = nullptr;
  if constexpr (sizeof(T) <= 2 && !std::is_same<T, bool>::value) four = &TheFourDigits();
  const uint64_t start = Position();
  const size_t count = values.size();
  for (size_t first = 0; first < count; first += kBlockEntries) {
    const size_t last = std::min(count, first + kBlockEntries);
    char* at = Reserve((last - first) * kEntryBytes<T> + kSlack);
    for (size_t i = first; i < last; ++i) {
      *at = ' ';
      at += i != 0;
      if constexpr (std::is_same<T, bool>::value) {
        *at++ = values[i] ? 'T' : 'F';
      } else if constexpr (sizeof(T) <= 2) {
        at = PutShort(at, *four, values[i]);
      } else {
        at = PutDigits(at, values[i]);
      }
    }
    at_ = at;
  }
  CountText(Position() - start);
}

void XmlOutput::WriteHexPairs(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  Indent();
  const uint64_t start = Position();
  for (size_t first = 0; first < bytes.size(); first += kTextBlock) {
    const size_t last = std::min(bytes.size(), first + kTextBlock);
    char* at = Reserve(3 * (last - first) + kSlack);
    for (size_t i = first; i < last; ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      *at = ' ';
      at += i != 0;
      at[0] = kDigits[c >> 4];
      at[1] = kDigits[c & 15];
      at += 2;
    }
    at_ = at;
  }
  CountText(Position() - start);
}

void XmlOutput::Write(const std::vector<bool>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<int32_t>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<uint8_t>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<int16_t>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<uint32_t>& values) { WriteList(values); }

}  // namespace tamarak
