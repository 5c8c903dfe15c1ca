// What a whole-file operation tells its caller: a result with a status, a
// message and, where it applies, a byte offset or a document line; and the
// diagnostics sink that receives the problems met while reading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tamarak/code_page.h"

namespace tamarak {

enum class Status {
  kOk,
  kMissing,              // the file does not exist
  kUnreadable,           // it exists but cannot be read (permissions, I/O error)
  kNotRegularFile,       // a directory, a device, a FIFO
  kTooLarge,             // larger than any real file of its kind could be
  kWrongKind,            // not a file of the kind asked for
  kDamaged,              // binary data that breaks the format (see offset)
  kNotWellFormed,        // the document is not well-formed XML (see line)
  kNoRecord,             // a well-formed document without the expected record
  kProblems,             // the document was read, but parts of it could not be used
  kUnsupportedCodePage,  // the code page cannot be converted here
  kCannotWrite,          // the output could not be written or put in place
};

// A short name for the status ("damaged", "cannot write").
const char* StatusName(Status status);

struct [[nodiscard]] Result {
  Status status = Status::kOk;
  // What happened, for a person: one or more lines, each ended by '\n';
  // empty on success.
  std::string message;
  // The byte of a binary input where the damage was found; -1 where it
  // does not apply.
  int64_t offset = -1;
  // The line of a document where it stopped being well-formed; 0 where it
  // does not apply.
  int line = 0;
  // Problems met in a document (each also went to the diagnostics sink).
  // With kProblems the record was still read as far as it could be.
  int problems = 0;
  // Reading a document: the code page it records on its root (the
  // attribute "encoding"), empty when it records none.
  std::string encoding;
  // Reading a binary file: whether any of its text went beyond ASCII, so
  // that the code page mattered.
  bool non_ascii_text = false;
  // Reading a binary file: whether it had structure that reading tolerates
  // but writing cannot repeat (a nested record that does not fill its
  // chunk, a size chunk that disagrees with what it counts, a chunk header
  // in a longer form than needed). Such a file is written in the regular
  // form; every other file comes back byte for byte. The first such place
  // (but for size chunks) is also a warning to the sink, with its byte.
  bool irregular = false;

  bool ok() const { return status == Status::kOk; }
  explicit operator bool() const { return ok(); }
};

// One problem or warning met while reading or writing.
struct Diagnostic {
  enum class Severity { kWarning, kProblem };
  Severity severity = Severity::kWarning;
  std::string file;  // the input's name as the caller gave it ("(memory)" for bytes)
  int line = 0;      // the document line; 0 for binary input and whole-file remarks
  int column = 0;    // the column in that line, counted from 1; 0 where it does not apply
  std::string text;  // the message itself, without position or newline
};

// Receives diagnostics; a caller may pass its own. Calls come from the
// thread that runs the operation.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void Report(const Diagnostic& diagnostic) = 0;
};

// The default sink: one line per diagnostic on standard error, the way the
// programs print them ("line 12: Unrecognized field 'gld'", "line 3, column
// 9: not well-formed (invalid token)", "Warning: skipped chunk ..."); with
// `name_files`, each line starts with the file's name and a colon.
// Prints the field trace on standard output, one field a line, each line
// begun before its field and ended by the next ("\ntitle\npictures -> default").
void PrintFieldTrace(const char* field, bool left_out);

class StderrDiagnostics : public DiagnosticSink {
 public:
  explicit StderrDiagnostics(bool name_files = false) : name_files_(name_files) {}
  void Report(const Diagnostic& diagnostic) override;

 private:
  bool name_files_;
};

// How an operation runs. Every field has a default that suits a library
// caller: nothing printed but diagnostics, nothing stamped.
struct Options {
  // The game's code page for the text of a binary file ("932", "65001");
  // the default code page unless set; a name that is no code page number
  // fails the operation (code_page.h). See GameEncoding() in files.h.
  CodePage encoding;
  // Where diagnostics go; null sends them to a StderrDiagnostics.
  DiagnosticSink* diagnostics = nullptr;
  // At most this many problems of one document reach the sink; then one
  // more diagnostic says how many were left out.
  int max_problems_reported = 100;
  // Saving a binary save: hears the name of each top-level field as it is
  // written, with `left_out` when it holds its default and is not stored
  // (packsave prints them); a chunk kept as read is named "chunk 0x..".
  std::function<void(const char* field, bool left_out)> trace_field;
  // Saving a binary save without trace_field: the default sink's printer
  // (PrintFieldTrace) hears the fields, for the callers that asked for the
  // trace before there was a callback.
  bool trace = false;
  // Saving a binary save: store the current time as its timestamp (the
  // caller's record is not changed).
  bool stamp = false;
  // Writing a file: the programs' rules for a folder that may hold anything
  // an archive brought. A link is followed only where the file it names is
  // in the output's own folder (a link that leads elsewhere is refused,
  // naming both); an output that is no regular file (a FIFO, a device) is
  // refused without being opened; the file replaced keeps its owner. Off,
  // a link is followed wherever it leads and a device is written to.
  bool guard_writes = false;
};

}  // namespace tamarak
