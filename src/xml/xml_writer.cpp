#include "xml/xml_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/file_system.h"
#include "streams/input_limits.h"
#include "streams/lcf_error.h"

namespace tamarak {

namespace {
constexpr size_t kBlock = 1 << 16;
const char kHeader[] = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n";

// Six significant digits ("%g") when they give the value back exactly;
// otherwise as many more as it takes, so a double read back from the
// document is the double that was written.
std::string FormatDouble(double value) {
  char text[64];
  for (int precision = 6; precision <= 17; ++precision) {
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr;
    double back = 0;
    std::from_chars(text[0] == '-' ? text + 1 : text, end, back);
    if (text[0] == '-') back = -back;
    if (back == value || value != value || precision == 17) return std::string(text, end);
  }
  return "0";
}

// Indentation is copied from a run of spaces as deep as elements may nest.
struct Spaces {
  char text[kMaxElementDepth];
  constexpr Spaces() : text() {
    for (char& c : text) c = ' ';
  }
};
constexpr Spaces kSpaces;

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
}  // namespace

XmlOutput::XmlOutput(const std::string& filename) : filename_(filename), stream_(OpenFile(filename, "wb")) {
  // Binary mode: LF line ends on every system, so documents are the same
  // bytes wherever they were written.
  buffer_.resize(kBlock);
  if (stream_) Put(kHeader, sizeof kHeader - 1);
}

XmlOutput::XmlOutput(ToMemory) : filename_("(memory)"), memory_(true) {
  buffer_.resize(kBlock);
  Put(kHeader, sizeof kHeader - 1);
}

XmlOutput::~XmlOutput() {
  if (stream_) {
    Flush();
    std::fclose(stream_);
  }
}

bool XmlOutput::IsOk() const { return memory_ || (stream_ && !failed_ && !std::ferror(stream_)); }

void XmlOutput::Flush() {
  if (memory_ || !stream_ || used_ == 0) return;
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, used_, stream_) != used_) Fail(errno);
  flushed_ += used_;
  used_ = 0;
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
// doubling, so that its copies add up to less than the document.
void XmlOutput::MakeRoom(size_t length) {
  if (!memory_ && stream_) Flush();
  if (length <= buffer_.size() - used_) return;
  buffer_.resize(std::max(buffer_.size() * 2, used_ + length));
}

void XmlOutput::PutNumber(int64_t value) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  Put(text, end - text);
}

void XmlOutput::Indent() {
  if (!at_line_start_) return;
  for (size_t left = static_cast<size_t>(depth_); left > 0;) {
    const size_t run = std::min(left, sizeof kSpaces.text);
    Put(kSpaces.text, run);
    left -= run;
  }
  at_line_start_ = false;
}

// A start tag begins a line of its own, at the current depth; `attributes`
// stands between the name and the closing ">".
void XmlOutput::StartTag(std::string_view name, const char* attributes, size_t length) {
  if (static_cast<size_t>(depth_) >= kMaxElementDepth)
    throw LcfError("elements would be nested more than " + std::to_string(kMaxElementDepth) +
                   " deep, more than a document may hold");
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

void XmlOutput::BeginElement(std::string_view name, int32_t id) {
  char text[32];
  StartTag(name, text, FormatIdAttribute(id, text));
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

void XmlOutput::AppendAttribute(std::string& attributes, const char* name, const std::string& value) {
  attributes += ' ';
  attributes += name;
  attributes += "=\"";
  for (char c : value) {
    switch (c) {
      case '&': attributes += "&amp;"; break;
      case '<': attributes += "&lt;"; break;
      case '>': attributes += "&gt;"; break;
      case '"': attributes += "&quot;"; break;
      default: attributes += c;
    }
  }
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

void XmlOutput::CountText(uint64_t bytes) {
  text_bytes_ += bytes;
  if (text_bytes_ > kMaxTextBytes)
    throw LcfError("the text of <" + std::string(element_) + "> would be longer than " + DescribeSize(kMaxTextBytes) +
                   ", more than a document may hold");
}

void XmlOutput::CheckDocumentSize() const {
  if (Position() > kMaxDocumentFileSize)
    throw LcfError("the document would be larger than " + DescribeSize(kMaxDocumentFileSize) +
                   ", more than a document file may be");
}

void XmlOutput::Write(bool value) {
  Indent();
  Put(value ? 'T' : 'F');
}

void XmlOutput::Write(int32_t value) {
  Indent();
  PutNumber(value);
}

void XmlOutput::Write(uint8_t value) {
  Indent();
  PutNumber(value);
}

void XmlOutput::Write(int16_t value) {
  Indent();
  PutNumber(value);
}

void XmlOutput::Write(uint32_t value) {
  Indent();
  PutNumber(value);
}

void XmlOutput::Write(double value) {
  Indent();
  Put(FormatDouble(value));
}

// Markup characters become entities. Control characters travel as the
// private-use characters U+E000 to U+E01F, which the reader turns back into
// the bytes; real characters of that range get a marker in front. Line feed and carriage return go the same way: written as
// themselves, the parser would fold CR into LF, and a line break would pick
// up the indentation of the next line.
void XmlOutput::Write(const std::string& value) {
  Indent();
  const char* text = value.data();
  size_t length = value.size();
  size_t plain = 0;
  // What the reader gets back: each control byte as a character of three
  // bytes, each marker as three more; entities as the one byte they stand for.
  uint64_t read_back = length;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xEE && i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0x80) {
      read_back += 3;
      // A real character from U+E000 to U+E03F (a user-defined character
      // of some code pages) would read back as a control byte: the marker
      // U+E03F in front of it says it is meant as itself.
      Put(text + plain, i - plain);
      plain = i;
      Put("&#xe03f;", 8);
      i += 2;
      continue;
    }
    if (c >= 0x20 && c != '&' && c != '<' && c != '>') continue;
    if (c == '\t') continue;
    Put(text + plain, i - plain);
    plain = i + 1;
    if (c == '&') {
      Put("&amp;", 5);
    } else if (c == '<') {
      Put("&lt;", 4);
    } else if (c == '>') {
      Put("&gt;", 4);
    } else {
      read_back += 2;
      char reference[16];
      int n = std::snprintf(reference, sizeof reference, "&#x%04x;", 0xE000 + c);
      Put(reference, static_cast<size_t>(n));
    }
  }
  Put(text + plain, length - plain);
  CountText(read_back);
}

template <class T>
void XmlOutput::WriteList(const std::vector<T>& values) {
  Indent();
  const uint64_t start = Position();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) Put(' ');
    if constexpr (std::is_same_v<T, bool>) {
      Put(values[i] ? 'T' : 'F');
    } else {
      PutNumber(values[i]);
    }
  }
  CountText(Position() - start);
}

void XmlOutput::Write(const std::vector<bool>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<int32_t>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<uint8_t>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<int16_t>& values) { WriteList(values); }
void XmlOutput::Write(const std::vector<uint32_t>& values) { WriteList(values); }

}  // namespace tamarak
