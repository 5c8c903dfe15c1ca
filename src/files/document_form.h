// What the whole-file operations need of a document form: a root record
// written as a document and read back, with what reading found told as
// plain facts. The operations keep all that is not about the form (the
// file read whole, its limits, the safe replacement, the code-page check)
// and word the messages of Result from these facts, so that they stay the
// same whichever form a document has. The XML form is xml/xml_document.h.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "tamarak/record_model.h"
#include "tamarak/result.h"

namespace tamarak {

// The document's own element, named in the kind's row (file_kinds.cpp), and
// the type of the root record it holds.
struct DocumentRoot {
  const char* element;
  const ValueType* type;
};

// Where a document is read from: an open file, which the form closes, or
// (file null) text in memory that must outlive the read. `name` is how
// diagnostics name the document.
struct DocumentSource {
  std::FILE* file = nullptr;
  std::string_view text;
  std::string name = "(memory)";
};

// What reading a document found.
struct DocumentFindings {
  bool well_formed = false;
  // Reading stopped at a bound of input_limits.h; what was read is not to
  // be used.
  bool refused = false;
  // The document stopped being well-formed at a byte that is no UTF-8.
  bool not_utf8 = false;
  // Where the document stopped being well-formed (or was refused); 0 when
  // it ended before any line could be read.
  int error_line = 0;
  int problems = 0;
  // Whether the root record's element occurred.
  bool found = false;
  // The document element of another kind's document, met in place of this
  // kind's; its content was left unread. Empty for this kind's document.
  std::string other_root;
  // The code page the document element records; empty when it records none.
  std::string encoding;
};

// How writing a document ended.
struct DocumentWritten {
  enum class Outcome { kWritten, kNotOpened, kFailed };
  Outcome outcome = Outcome::kWritten;
  // kFailed: why, in words ("the disk is full").
  std::string why;
};

class DocumentForm {
 public:
  virtual ~DocumentForm() = default;
  // What messages call the form: "XML".
  virtual const char* Name() const = 0;
  // The name of the document element that a file's first bytes start,
  // for telling the kinds apart; empty when they start no document of this
  // form. A head cut short within the name gives the part it holds.
  virtual std::string RootElementOf(const std::string& head) const = 0;
  // Reads the document into `record`, of `root.type`, which the caller has
  // reset. `is_other_root` tells whether an element met in place of
  // root.element is the document element of another kind. Problems go to
  // options.diagnostics, at most options.max_problems_reported of them.
  virtual DocumentFindings Read(DocumentSource source, const DocumentRoot& root, void* record,
                                bool (*is_other_root)(const char* element), const Options& options) const = 0;
  // Writes the document of `record`, recording code page `encoding` (its
  // number), into a new file at `path`, or into `text`.
  virtual DocumentWritten WriteFile(const DocumentRoot& root, const void* record, const std::string& encoding,
                                    const std::string& path) const = 0;
  virtual DocumentWritten WriteText(const DocumentRoot& root, const void* record, const std::string& encoding,
                                    std::string& text) const = 0;
};

}  // namespace tamarak
