// Unpacking writes a document over the one already there. When that one
// is newer than its binary file and says something else, the user edited
// it after the last unpack; replacing it without a copy would lose the
// edit, so it is kept as NAME.bak first.
#pragma once

#include <functional>
#include <string>

#include "tamarak/files.h"
#include "tamarak/result.h"

struct DocumentBackup {
  // False when an edited document could not be kept; `reason` then says
  // why and that it was left alone (whole lines), and the unpack must not
  // write it.
  bool ok = true;
  std::string reason;
  // When a copy was kept: one line without its end, saying so and where.
  std::string warning;
};

// Whether `name` is that of a document (ends in .xml, in any case).
bool NamesDocument(const std::string& name);

// Keeps `document` as `document`.bak when it is newer than `binary` and
// its bytes differ from what `write` makes (the document this unpack
// writes; called only then, since it is seldom needed). The copy is put in
// place before the caller replaces the document, so the edit survives
// whatever happens next.
DocumentBackup KeepEditedDocument(const std::string& binary, const std::string& document,
                                  const std::function<bool(std::string&)>& write);

// The same for a record about to be written as `document` in `encoding`.
template <class Root>
DocumentBackup KeepEditedDocument(const std::string& binary, const std::string& document, const Root& root,
                                  const tamarak::CodePage& encoding) {
  return KeepEditedDocument(binary, document, [&](std::string& text) {
    class Quiet : public tamarak::DiagnosticSink {
      void Report(const tamarak::Diagnostic&) override {}
    } quiet;  // the real write says whatever there is to say
    tamarak::Options options;
    options.encoding = encoding;
    options.diagnostics = &quiet;
    return tamarak::WriteDocument(root, text, options).ok();
  });
}
