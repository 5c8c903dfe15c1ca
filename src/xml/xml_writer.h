// Writing XML documents one element per line, one space of indentation per
// level of nesting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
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

  void BeginElement(const std::string& name);
  // The element with the attribute id, formatted "%04d".
  void BeginElement(const std::string& name, int32_t id);
  // The element with one attribute; the value is escaped as needed.
  void BeginElement(const std::string& name, const char* attribute, const std::string& value);
  // The element with attributes made by AppendAttribute.
  void BeginElementWithAttributes(const std::string& name, const std::string& attributes);
  // Attributes (made by AppendAttribute) for the next start tag, whichever
  // routine writes it.
  void SetNextAttributes(std::string attributes) { next_attributes_ = std::move(attributes); }
  // Appends ` name="value"` with the value's markup characters escaped.
  static void AppendAttribute(std::string& attributes, const char* name, const std::string& value);
  // The text of the id attribute that BeginElement(name, id) writes.
  static std::string IdAttribute(int32_t id);
  void EndElement(const std::string& name);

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
  void WriteElement(const std::string& name, const T& value) {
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
  const std::string& Text() const { return buffer_; }

 private:
  void Indent();
  void StartTag(const std::string& name, const char* attributes, size_t length);
  void Put(const char* text, size_t length);
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  void Put(char c);
  void PutNumber(int64_t value);
  void Flush();
  void Fail(int error);
  template <class T>
  void WriteList(const std::vector<T>& values);
  // Bytes written so far, flushed or buffered.
  uint64_t Position() const { return flushed_ + buffer_.size(); }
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
  std::string buffer_;
  std::string next_attributes_;
  uint64_t flushed_ = 0;
  uint64_t text_bytes_ = 0;
  std::string element_;
};

}  // namespace tamarak
