// Writing XML documents one element per line, one space of indentation per
// level of nesting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tamarak {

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
  ~XmlOutput();
  XmlOutput(const XmlOutput&) = delete;
  XmlOutput& operator=(const XmlOutput&) = delete;

  bool IsOk() const;

  // An element's name must stay valid until the element ends (the tables'
  // names do): a message about its text names it.
  void BeginElement(std::string_view name);
  // The element with the attribute id, formatted "%04d".
  void BeginElement(std::string_view name, int32_t id);
  // The element with one attribute; the value is escaped as needed.
  void BeginElement(std::string_view name, const char* attribute, const std::string& value);
  // The element with attributes made by AppendAttribute.
  void BeginElementWithAttributes(std::string_view name, const std::string& attributes);
  // Attributes (made by AppendAttribute) for the next start tag, whichever
  // routine writes it.
  void SetNextAttributes(std::string attributes) { next_attributes_ = std::move(attributes); }
  // Appends ` name="value"` with the value's markup characters escaped.
  static void AppendAttribute(std::string& attributes, const char* name, const std::string& value);
  // The text of the id attribute that BeginElement(name, id) writes.
  static std::string IdAttribute(int32_t id);
  void EndElement(std::string_view name);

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

  template <class T>
  void WriteElement(std::string_view name, const T& value) {
    BeginElement(name);
    Write(value);
    EndElement(name);
  }

  // Writes out what is buffered and closes the file; false when anything
  // failed to reach the file since it was opened.
  bool Close();
  // Why writing failed, in words ("the disk is full"); empty while nothing
  // failed.
  const std::string& Error() const { return error_; }

  // The document written so far to a memory writer.
  const std::string& Text() const {
    buffer_.resize(used_);
    return buffer_;
  }

 private:
  void Indent();
  void StartTag(std::string_view name, const char* attributes, size_t length);
  // Every piece of a document goes through here, most of them a few bytes
  // long: a copy into room the buffer already has, without a call.
  void Put(const char* text, size_t length) {
    if (length > buffer_.size() - used_) MakeRoom(length);
    std::memcpy(&buffer_[used_], text, length);
    used_ += length;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  void Put(char c) { Put(&c, 1); }
  void MakeRoom(size_t length);
  void PutNumber(int64_t value);
  void Flush();
  void Fail(int error);
  template <class T>
  void WriteList(const std::vector<T>& values);
  // Bytes written so far, flushed or buffered.
  uint64_t Position() const { return flushed_ + used_; }
  // Counts `bytes` more of the current element's text, as a reader gets it.
  void CountText(uint64_t bytes);
  void CheckDocumentSize() const;

  std::string filename_;
  FILE* stream_ = nullptr;
  int32_t depth_ = 0;
  bool at_line_start_ = true;
  bool memory_ = false;
  bool failed_ = false;
  std::string error_;
  // The bytes not yet flushed are the first used_; the rest is room. Text()
  // cuts the room off, and the next Put makes it again.
  mutable std::string buffer_;
  size_t used_ = 0;
  std::string next_attributes_;
  uint64_t flushed_ = 0;
  uint64_t text_bytes_ = 0;
  std::string_view element_;
};

}  // namespace tamarak
