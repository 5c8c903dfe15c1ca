// Reading XML documents with Expat through a stack of element handlers.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "streams/input_limits.h"
#include "tamarak/result.h"

typedef struct XML_ParserStruct* XML_Parser;

namespace tamarak {

class XmlInput;

// Stands for the element being read. The handler on top of the stack gets
// every start tag and may install a handler for that element's content.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(XmlInput& reader, const char* name, const char** attributes) = 0;
  // The text of the element this handler served, when it ends: all of it
  // for an element that holds no other, none for one that does. Text
  // after an end tag (white space before the next tag, as a rule) is no
  // handler's.
  virtual void CharacterData(XmlInput& reader, std::string_view text);
  // A child element of the one this handler serves has ended.
  virtual void EndElement(XmlInput& reader, const char* name);
};

// One document being read. Problems met in it (an element that is not the
// one expected, a value that cannot be read, the parser's error) are
// counted and go to a diagnostics sink with the document line they are on;
// a reader belongs to one thread.
class XmlInput {
  // What the largest handler takes (one with a line per row of a record).
  static constexpr size_t kRoomBytes = 4352;

 public:
  // A file is read and parsed this many bytes at a time: enough that the
  // parser's calls cost nothing to speak of, little beside the records
  // being read. A document in memory is given in slices of kMemorySlice.
  // Each is short of a power of two by more than the parser keeps of what
  // it was given before, so that its buffer, which it doubles, holds a
  // slice in 1 MiB (8 MiB).
  static constexpr size_t kFileSlice = (size_t(1) << 20) - (size_t(64) << 10);
  static constexpr size_t kMemorySlice = (size_t(8) << 20) - (size_t(64) << 10);
  // A reader over an open file, which it closes; `name` is how diagnostics
  // name the document. A null `diagnostics` means standard error.
  XmlInput(std::FILE* stream, std::string name, DiagnosticSink* diagnostics = nullptr);
  // Opens the document; IsOk() tells whether that worked and OpenResult()
  // why not (missing, unreadable, not a file, too large).
  explicit XmlInput(const std::string& filename, DiagnosticSink* diagnostics = nullptr);
  // A reader over a document already in memory.
  struct FromMemory {};
  XmlInput(FromMemory, std::string document, DiagnosticSink* diagnostics = nullptr,
           std::string name = "(memory)");
  // A reader over the caller's document, not copied: it must outlive the
  // reader.
  struct Viewing {};
  XmlInput(Viewing, std::string_view document, DiagnosticSink* diagnostics = nullptr,
           std::string name = "(memory)");
  ~XmlInput();
  XmlInput(const XmlInput&) = delete;
  XmlInput& operator=(const XmlInput&) = delete;

  bool IsOk() const;
  const Result& OpenResult() const { return open_result_; }
  // At most `limit` problems reach the sink; the rest are only counted, and
  // one more diagnostic at the end of Parse() says how many they were.
  void LimitProblemsReported(int limit) { limit_ = limit; }
  // Puts `handler` on top of the stack in place of the entry there; the
  // reader owns it from now on.
  void InstallHandler(XmlHandler* handler);
  // The same for a handler of type H made of `args`, in room the reader
  // keeps for the depth of the element being started: every element at
  // that depth uses the same room again, so serving one allocates nothing.
  template <class H, class... Args>
  H& Install(Args&&... args) {
    static_assert(sizeof(H) <= kRoomBytes && alignof(H) <= alignof(std::max_align_t),
                  "a handler that fits the room of a depth");
    void* room = TopRoom();
    H* handler = new (room) H(std::forward<Args>(args)...);
    handlers_.back() = {handler, true};
    return *handler;
  }
  // Reads the whole document. Returns false when it was not well-formed:
  // the parser's message went to the sink once, with its line and column,
  // and reading stopped there.
  bool Parse();

  // Problems met so far, the parser's error included.
  int Problems() const { return problems_; }
  // The line where the document stopped being well-formed; 0 while it is.
  int ErrorLine() const { return error_line_; }
  // Whether the document stopped being well-formed at a byte that is no
  // UTF-8 (a document saved in an ANSI code page).
  bool NotUtf8() const { return not_utf8_; }

  // Makes room for one more `element` record of `size` bytes in a list
  // that holds `held`. Where the document would make its records take far
  // more memory than any real one could (see input_limits.h), reading is
  // refused and stops, and the answer is false.
  bool TakeListElement(size_t held, size_t size, const char* element);
  // Whether reading stopped at one of the bounds of input_limits.h. Parse()
  // has then returned false, as for a document that is not well-formed,
  // after one problem that says which bound, with its line (ErrorLine()).
  bool Refused() const { return refused_; }

  // A problem at the current line of the document: counted, and reported
  // unless the limit was reached.
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same at line `line`, for a problem found after reading on: one
  // between two fields is reported once both are known.
  void ErrorAt(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The line the parser is at: that of the start tag being served.
  int CurrentLine() const;
  // The same place, to be told as a line (LineAt) only when a problem
  // needs it: counting the lines up to every element costs more than
  // reading most elements. Never 0, which LineAt tells as line 0.
  int64_t Place() const;
  // The line of a place taken in this document.
  int LineAt(int64_t place) const;
  // The problem of a value text that could not be read into `field`.
  void WarnUnreadable(std::string_view text, const char* field);

  // The text of one value read back: the value alone, with white space
  // around it at most. False, with `out` unchanged, when the text is no
  // value of the kind: no number, a number with other text after it
  // ("12abc"), or a number outside the kind's range (300 for a uint8).
  // A bool is T or F. A list reads every white-space separated entry; an
  // entry that cannot be read stands as 0 (false) so the entries after it
  // keep their places, and the result is false.
  static bool Read(std::string_view text, bool& out);
  static bool Read(std::string_view text, int32_t& out);
  static bool Read(std::string_view text, int16_t& out);
  static bool Read(std::string_view text, uint32_t& out);
  static bool Read(std::string_view text, uint8_t& out);
  static bool Read(std::string_view text, double& out);
  static bool Read(std::string_view text, std::string& out);
  static bool Read(std::string_view text, std::vector<bool>& out);
  static bool Read(std::string_view text, std::vector<int32_t>& out);
  static bool Read(std::string_view text, std::vector<uint8_t>& out);
  static bool Read(std::string_view text, std::vector<int16_t>& out);
  static bool Read(std::string_view text, std::vector<uint32_t>& out);

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  static void OnText(void* self, const char* text, int length);
  void CreateParser();
  // Give the parser its next slice of the document in memory or of the
  // file; false when it stopped at an error.
  bool FeedMemorySlice(bool& finished, size_t& count);
  bool FeedFileSlice(bool& finished, size_t& count);
  static bool EndsWithReturn(const char* bytes, size_t count);
  size_t FirstSlice();
  int LineBreaks(size_t from, size_t to) const;
  // Whether the line of byte `at` is counted here rather than by the
  // parser, and the count's start there.
  bool CountsAt(int64_t at) const;
  void BeginCounting(size_t at) const;
  void ReportParserError();
  void Report(Diagnostic::Severity severity, int line, int column, std::string text);
  void Problem(int line, std::string text);
  void Refuse(const std::string& why);
  void RefuseLongMarkup();
  void RefuseLongText();
  void RefuseDeepNesting();
  bool TagTooLong(size_t fed);
  bool IsNotUtf8Here() const;

  std::string filename_;
  FILE* stream_ = nullptr;
  XML_Parser parser_ = nullptr;
  // A handler on the stack, standing for the element at its depth and for
  // the ones below that installed none; `in_room` when it was made in the
  // room of its depth rather than given.
  struct Entry {
    XmlHandler* handler = nullptr;
    bool in_room = false;
  };
  struct Room {
    alignas(std::max_align_t) unsigned char bytes[kRoomBytes];
  };
  // Ends the handler of the top entry where it is that entry's own (not one
  // it shares with the entry below), and returns the room of its depth.
  void* TopRoom();
  void ReleaseTop();
  static void Release(const Entry& entry);

  // The text since the latest start tag: what text_ holds, then the pieces
  // the parser gave that are still where it gave them, in its buffer.
  // Most elements have their text in one piece, handed on where it lies.
  std::string_view Text();
  void AddText(const char* text, size_t length);
  void KeepPiece(const char* text, size_t size);
  // Moves the pieces into text_, before the parser's buffer changes.
  void KeepText();
  bool InParserBuffer(const char* text, size_t length);

  std::vector<Entry> handlers_;
  std::vector<std::unique_ptr<Room>> rooms_;  // by depth, made when first used
  std::string text_;
  static constexpr size_t kPieces = 4;
  std::string_view pieces_[kPieces];
  size_t piece_count_ = 0;
  size_t text_size_ = 0;  // text_ and the pieces, and what followed an end tag
  // An end tag came after the latest start tag: the text from here on is
  // only measured against the bound.
  bool after_end_ = false;
  // Where in the text the text under the length bound begins.
  size_t text_bound_from_ = 0;
  // The parser's buffer during the current call to it; found on first use.
  const char* parser_buffer_ = nullptr;
  size_t parser_buffer_size_ = 0;
  bool parser_buffer_known_ = false;
  bool memory_ = false;
  std::string owned_document_;  // the document, where the reader holds it
  std::string_view document_;
  size_t document_pos_ = 0;
  size_t file_fed_ = 0;  // bytes of the file given to the parser
  // The file could not be read to its end: what was read is not all. It
  // is said once the slice that was read has been parsed.
  bool cut_short_ = false;
  // A carriage return that ended a slice, to begin the next one.
  bool carried_return_ = false;
  // The bytes the parser is at: bytes [from, from + size) of the document
  // (all of a document in memory, the latest slice of a file).
  struct Window {
    const char* bytes = nullptr;
    size_t from = 0;
    size_t size = 0;
  };
  Window window_;
  // The slice being parsed is the document's last (or only) one.
  bool in_last_slice_ = false;
  // The whole document is no longer than a tag may be.
  bool tags_fit_ = false;
  // CurrentLine()'s count so far, in the last slice: the line at byte
  // `counted_to_`, once `counting_`.
  mutable bool counting_ = false;
  mutable size_t counted_to_ = 0;
  mutable int counted_lines_ = 1;
  Result open_result_;

  StderrDiagnostics standard_error_;
  DiagnosticSink* sink_;
  int limit_ = 100;
  int problems_ = 0;
  int shown_ = 0;
  int unshown_ = 0;
  int error_line_ = 0;

  RecordBudget budget_;
  bool refused_ = false;
  size_t stopped_at_ = 0;
  bool utf16_ = false;
  bool not_utf8_ = false;
};

}  // namespace tamarak
