// Writing XML documents one element per line, one space of indentation per
// level of nesting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "streams/input_limits.h"
#include "tamarak/file_access.h"

namespace tamarak {

// An element name made ready once (for a field of a record type) and used
// for every element of that name: its start and end tags are held side by
// side, with room after them, so that the writer copies them in pieces of
// a fixed size rather than byte counts it learns per element.
class XmlTag {
 public:
  explicit XmlTag(std::string_view name);
  // A view of the name inside the tag's own bytes: valid while the tag is.
  std::string_view Name() const { return {bytes_.data() + 1, name_size_}; }

 private:
  friend class XmlOutput;
  const char* Open() const { return bytes_.data(); }
  size_t OpenSize() const { return name_size_ + 2; }
  const char* Close() const { return bytes_.data() + OpenSize(); }
  size_t CloseSize() const { return name_size_ + 4; }
  // "<name></name>\n", then padding the fixed-size copies may read.
  std::string bytes_;
  size_t name_size_;
};

// Keeps the bounds that reading puts on a document (input_limits.h) while
// writing, so that every document written can be read back: an element
// whose text, or a tag whose attributes, would go beyond one, elements
// nested deeper, or a document larger than a document file may be, throw
// LcfError before the document is finished.
class XmlOutput {
 public:
  // Opens (creates or truncates) the file and writes the XML header line.
  explicit XmlOutput(const std::string& filename);
  // Collects the document in memory (see Text()).
  struct ToMemory {};
  explicit XmlOutput(ToMemory);
  // The same in the room `room` already has (what it holds is written
  // over): a caller writing document after document into one string makes
  // that room once.
  XmlOutput(ToMemory, std::string&& room);
  ~XmlOutput();
  XmlOutput(const XmlOutput&) = delete;
  XmlOutput& operator=(const XmlOutput&) = delete;

  bool IsOk() const;

  // An element's name must stay valid until the element ends (the tables'
  // names do): a message about its text names it.
  void BeginElement(std::string_view name);
  void BeginElement(const XmlTag& tag);
  // The element with the attribute id, formatted "%04d".
  void BeginElement(std::string_view name, int32_t id);
  void BeginElement(const XmlTag& tag, int32_t id);
  // The element with one attribute; the value is escaped as needed.
  void BeginElement(std::string_view name, const char* attribute, const std::string& value);
  // The element with attributes made by AppendAttribute.
  void BeginElementWithAttributes(std::string_view name, const std::string& attributes);
  // Attributes (made by AppendAttribute) for the next start tag, whichever
  // routine writes it.
  void SetNextAttributes(std::string attributes) { next_attributes_ = std::move(attributes); }
  // The same, appended to in place: the room stays from one tag to the next.
  std::string& NextAttributes() { return next_attributes_; }
  // A start tag whose attributes are put straight into the buffer, by a
  // caller that knows how long they may be: BeginStartTag writes the line's
  // start, "<name" and any attributes set for the tag, and returns where
  // more go, with room for `room` bytes and kSlack more; EndStartTag takes
  // the end of what was put there and closes the tag.
  char* BeginStartTag(const XmlTag& tag, size_t room);
  void EndStartTag(char* end);
  // Puts the id attribute that BeginElement(name, id) writes at `at`, which
  // has room for 32 bytes; returns its end.
  static char* PutIdAttribute(char* at, int32_t id);
  // What a piece written in one step may need beyond its own bytes: the
  // copies of fixed size write (and the tags' padding lets them read) up
  // to this far past the end of what they mean.
  static constexpr size_t kSlack = 32;
  // Appends ` name="value"` with the value's markup characters escaped.
  static void AppendAttribute(std::string& attributes, const char* name, const std::string& value);
  // The text of the id attribute that BeginElement(name, id) writes.
  static std::string IdAttribute(int32_t id);
  static void AppendIdAttribute(std::string& attributes, int32_t id);
  void EndElement(std::string_view name);
  void EndElement(const XmlTag& tag);

  void Write(bool value);
  void Write(int32_t value);
  void Write(uint8_t value);
  void Write(int16_t value);
  void Write(uint32_t value);
  void Write(double value);
  void Write(const std::string& value);
  void Write(const std::vector<bool>& values);
  void Write(const std::vector<int32_t>& values);
  void Write(const std::vector<uint8_t>& values);
  void Write(const std::vector<int16_t>& values);
  void Write(const std::vector<uint32_t>& values);
  // The bytes as hex pairs ("01 0A FF"), as HexPairs spells them.
  void WriteHexPairs(std::string_view bytes);

  template <class T>
  void WriteElement(std::string_view name, const T& value) {
    BeginElement(name);
    Write(value);
    EndElement(name);
  }
  template <class T>
  void WriteElement(const XmlTag& tag, const T& value) {
    BeginElement(tag);
    Write(value);
    EndElement(tag);
  }
  // An element holding one number or flag, as one line made in one step:
  // most elements of a document are these.
  void WriteNumberElement(const XmlTag& tag, int64_t value);
  void WriteFlagElement(const XmlTag& tag, bool value);
  void WriteRealElement(const XmlTag& tag, double value);
  // The same for a text; one that needs escaping goes the long way.
  void WriteTextElement(const XmlTag& tag, const std::string& value);

  // Writes out what is buffered and closes the file; false when anything
  // failed to reach the file since it was opened.
  bool Close();
  // Why writing failed, in words ("the disk is full"); empty while nothing
  // failed.
  const std::string& Error() const { return error_; }

  // The document written so far to a memory writer.
  const std::string& Text() const {
    buffer_.resize(Used());
    Rebase(Used());
    return buffer_;
  }
  // The document of a memory writer, moved out: the writer holds nothing
  // after it.
  std::string TakeText();

 private:
  void Indent();
  // The spaces of the current depth at `at`, which has room for them and
  // kSlack more; returns their end.
  char* PutIndent(char* at) const;
  void StartTag(std::string_view name, const char* attributes, size_t length);
  void CheckDepth() const {
    if (static_cast<size_t>(depth_) >= kMaxElementDepth) TooDeep();
  }
  [[noreturn]] void TooDeep() const;
  // Every piece of a document goes through here, most of them a few bytes
  // long: a copy into room the buffer already has, without a call.
  void Put(const char* text, size_t length) {
    if (length > Room()) MakeRoom(length);
    std::memcpy(at_, text, length);
    at_ += length;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  void Put(char c) {
    if (Room() == 0) MakeRoom(1);
    *at_++ = c;
  }
  // Room for `length` bytes at at_: where they go.
  char* Reserve(size_t length) {
    if (length > Room()) MakeRoom(length);
    return at_;
  }
  size_t Room() const { return static_cast<size_t>(end_ - at_); }
  size_t Used() const { return static_cast<size_t>(at_ - buffer_.data()); }
  // Points at_ and end_ into buffer_ again after it changed, `used` bytes
  // of it held.
  void Rebase(size_t used) const;
  void MakeRoom(size_t length);
  void Flush();
  void Fail(int error);
  template <class T>
  void WriteList(const std::vector<T>& values);
  // Bytes written so far, flushed or buffered.
  uint64_t Position() const { return flushed_ + Used(); }
  // Counts `bytes` more of the current element's text, as a reader gets it.
  void CountText(uint64_t bytes) {
    text_bytes_ += bytes;
    if (text_bytes_ > kMaxTextBytes) TextTooLong();
  }
  [[noreturn]] void TextTooLong() const;
  void CheckDocumentSize() const {
    if (Position() > kMaxDocumentFileSize) DocumentTooLarge();
  }
  [[noreturn]] void DocumentTooLarge() const;

  std::string filename_;
  FILE* stream_ = nullptr;
  int32_t depth_ = 0;
  bool at_line_start_ = true;
  bool memory_ = false;
  bool failed_ = false;
  std::string error_;
  // The bytes not yet flushed run from the start to at_; the rest, to
  // end_, is room. Text() cuts the room off, and the next piece makes it
  // again.
  mutable std::string buffer_;
  mutable char* at_ = nullptr;
  mutable char* end_ = nullptr;
  std::string next_attributes_;
  uint64_t flushed_ = 0;
  uint64_t text_bytes_ = 0;
  std::string_view element_;
  // The '<' of the start tag BeginStartTag began.
  char* tag_begin_ = nullptr;
};

}  // namespace tamarak
