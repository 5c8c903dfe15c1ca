// Reading XML documents with Expat through a stack of element handlers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tamarak/input_limits.h"

typedef struct XML_ParserStruct* XML_Parser;

namespace tamarak {

class XmlInput;

// Stands for the element being read. The handler on top of the stack gets
// every start tag and may install a handler for that element's content.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(XmlInput& reader, const char* name, const char** attributes) = 0;
  // The text collected since the latest start tag, when the element this
  // handler served ends.
  virtual void CharacterData(XmlInput& reader, const std::string& text);
  // A child element of the one this handler serves has ended.
  virtual void EndElement(XmlInput& reader, const char* name);
};

class XmlInput {
 public:
  explicit XmlInput(const std::string& filename);
  // A reader over a document already in memory (tests, fuzzing, benchmarks).
  struct FromMemory {};
  XmlInput(FromMemory, std::string document);
  ~XmlInput();
  XmlInput(const XmlInput&) = delete;
  XmlInput& operator=(const XmlInput&) = delete;

  bool IsOk() const;
  // Puts `handler` on top of the stack in place of the entry there; the
  // reader owns it from now on.
  void InstallHandler(XmlHandler* handler);
  // Reads the whole document. Returns false when it was not well-formed
  // (the parser's message has then been written to standard error).
  bool Parse();

  // Makes room for one more `element` record of `size` bytes in a list
  // that holds `held`. Where the document would make its records take far
  // more memory than any real one could (see input_limits.h), reading is
  // refused and stops, and the answer is false.
  bool TakeListElement(size_t held, size_t size, const char* element);
  // Whether reading stopped at one of the bounds of input_limits.h; Parse()
  // has then returned false after one line on standard error saying which.
  bool Refused() const { return refused_; }

  // The warning for a value text that could not be read into `field`.
  static void WarnUnreadable(const std::string& text, const char* field);

  // One diagnostic line on standard error.
  static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // The text of one value read back; numbers that cannot be read leave
  // `out` unchanged. False when the text held no value of the kind (for a
  // bool, neither T nor F; for a list, any such element).
  static bool Read(const std::string& text, bool& out);
  static bool Read(const std::string& text, int32_t& out);
  static bool Read(const std::string& text, int16_t& out);
  static bool Read(const std::string& text, uint32_t& out);
  static bool Read(const std::string& text, uint8_t& out);
  static bool Read(const std::string& text, double& out);
  static bool Read(const std::string& text, std::string& out);
  static bool Read(const std::string& text, std::vector<bool>& out);
  static bool Read(const std::string& text, std::vector<int32_t>& out);
  static bool Read(const std::string& text, std::vector<uint8_t>& out);
  static bool Read(const std::string& text, std::vector<int16_t>& out);
  static bool Read(const std::string& text, std::vector<uint32_t>& out);

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  static void OnText(void* self, const char* text, int length);
  void CreateParser();
  size_t Fill(void* buffer, size_t size);
  void Refuse(const std::string& why);
  bool TagTooLong(size_t fed);

  std::string filename_;
  FILE* stream_ = nullptr;
  XML_Parser parser_ = nullptr;
  std::vector<XmlHandler*> handlers_;
  std::string text_;
  bool memory_ = false;
  std::string document_;
  size_t document_pos_ = 0;
  RecordBudget budget_;
  bool refused_ = false;
  size_t stopped_at_ = 0;
};

}  // namespace tamarak
