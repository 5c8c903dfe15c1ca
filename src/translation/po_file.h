// PO files, the form translators' tools read and write: a small reader and
// writer of our own, for UTF-8 files only. The reader takes every form that
// the PO tools write (strings continued over several lines, escapes,
// contexts, flags, previous strings, obsolete entries, plural forms); the
// writer writes the forms those tools read back unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tamarak/result.h"

namespace tamarak {

struct PoEntry {
  // Comment lines without their marks: "# " (the translator's), "#." (from
  // the program that made the template), "#:" (references, one per line
  // as written) and "#," (flags, one per item: "fuzzy", "c-format").
  std::vector<std::string> translator_comments;
  std::vector<std::string> extracted_comments;
  std::vector<std::string> references;
  std::vector<std::string> flags;
  // "#| msgctxt" and "#| msgid": what the entry held before msgmerge
  // matched it fuzzily; kept so that writing gives them back.
  bool has_previous_context = false;
  std::string previous_context;
  std::string previous_id;

  bool has_context = false;
  std::string context;
  std::string id;
  bool has_plural = false;
  std::string id_plural;
  // msgstr, or msgstr[0], msgstr[1]... for an entry with plural forms.
  std::vector<std::string> strings;
  // An entry that the catalogue keeps only for reference ("#~").
  bool obsolete = false;
  // The line its first keyword stood on; 0 for an entry made in memory.
  int line = 0;

  bool HasFlag(std::string_view flag) const;
  bool fuzzy() const { return HasFlag("fuzzy"); }
  // The translation; empty when there is none.
  const std::string& translation() const;
  // Whether it is the catalogue's header: the entry of the empty msgid
  // without a context.
  bool IsHeader() const { return id.empty() && !has_context && !obsolete; }
};

struct PoFile {
  std::vector<PoEntry> entries;

  // The header entry, or null.
  const PoEntry* Header() const;
  // A field of the header ("Content-Type", "Language"), or "" when the
  // header has none.
  std::string HeaderField(std::string_view name) const;
};

// Reads a PO or POT file. `name` is the file's name for messages. Fails
// (kNotWellFormed, with the line) on text that is no PO syntax, and
// (kUnsupportedCodePage) on a catalogue in any charset but UTF-8, with the
// advice to convert it.
Result ReadPo(std::string_view text, PoFile& out, const std::string& name);

// The file's text: entries separated by a blank line, strings with a line
// break in them written one line per line, as the PO tools write them.
std::string WritePo(const PoFile& file);

// `text` as a quoted PO string with its escapes.
std::string QuotePo(std::string_view text);

}  // namespace tamarak
