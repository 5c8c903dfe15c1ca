// Translating a game: every text its player sees, listed with a context
// that names it, written as a PO template for translators' tools; and the
// translations of a PO file put back into the game's files, changing only
// the texts translated and the lengths that enclose them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tamarak/result.h"

namespace tamarak {

// One text of the game as the template holds it.
struct TranslatableText {
  // The game file that holds it: "RPG_RT.ldb", "Map0001.lmu".
  std::string file;
  // Unique within the game and the same for every export of an unchanged
  // game: the file and the field path ("RPG_RT.ldb:items[12].name",
  // "Map0001.lmu:events[2].pages[1].event_commands[5]"; lists with ids by
  // id, commands by position from 1).
  std::string context;
  // The text, decoded from the game's code page, exactly as stored: the
  // lines of a message box joined by '\n'.
  std::string text;
  // "message", "choice", or the database part the text is from ("items",
  // "terms").
  std::string kind;
  // Where a person finds it, with the map and event names the files hold.
  std::string reference;
  // Help for the translator: the face shown beside a message, the lines a
  // message box shows.
  std::vector<std::string> comments;
};

struct TranslationOptions {
  // The game's code page; empty to take it from the game's RPG_RT.ini
  // (GameEncoding() in files.h).
  std::string encoding;
  DiagnosticSink* diagnostics = nullptr;
};

// Every translatable text of the game in `folder` (its RPG_RT.ldb and each
// MapNNNN.lmu, map names from RPG_RT.lmt), database texts first, then the
// maps in the order of their numbers.
Result ListTexts(const std::string& folder, std::vector<TranslatableText>& out, const TranslationOptions& options = {});

// The PO template of those texts (UTF-8, empty translations), its header
// naming the game `project`.
std::string TemplateText(const std::vector<TranslatableText>& texts, const std::string& project = "PACKAGE");

struct ImportOptions {
  // The game's code page, as for ListTexts.
  std::string encoding;
  // The code page of the translated files; empty for the game's own.
  std::string output_encoding;
  // Write '?' for characters that the output code page lacks, instead of
  // refusing to write anything.
  bool lossy = false;
  // The programs' rules for the folder written, as Options::guard_writes
  // (result.h): a link there is followed only to a file of that folder, an
  // output that is no regular file (a FIFO, a device) is refused before
  // anything is written. Whichever the rules, two outputs that a link
  // makes one file are refused. The FILE.bak of an import into the game's own
  // folder never follows a link, whichever the rules.
  bool guard_writes = false;
  DiagnosticSink* diagnostics = nullptr;
};

// What an import did, per entry of the PO file.
struct ImportSummary {
  int translated = 0;    // texts replaced by their translation
  int untranslated = 0;  // texts with no entry or an empty translation
  int fuzzy = 0;         // entries marked fuzzy: the original kept
  int stale = 0;         // entries whose msgid is no longer the game's text
  int unknown = 0;       // entries whose context the game does not have
  int split = 0;         // message boxes split because they had more lines than a box shows
  // The problems that stopped an import: translations with characters the
  // output code page lacks (none with `lossy`), and choices whose '/'
  // would change the number of choices of their list.
  int lacking = 0;
  int separators = 0;
  // An import into the game's own folder: the files kept now as FILE.bak,
  // and those whose FILE.bak was there already and was left as it was,
  // since it may hold the game before its first translation.
  std::vector<std::string> backed_up;
  std::vector<std::string> backups_kept;
  // Per game file, whether it changed: a file that did not is copied.
  std::map<std::string, bool> changed;
};

// Puts the translations of the PO file at `po_path` into the game in
// `folder` and writes the game's files (RPG_RT.ldb, RPG_RT.lmt, every
// MapNNNN.lmu and RPG_RT.ini, with the output code page) into
// `out_folder`, creating it. Each file is replaced safely; an import into
// the game's own folder replaces only the files that change, each kept
// first as FILE.bak unless a FILE.bak is there already. Nothing is written
// when the PO file cannot be read, a game file does not load, a
// translation holds a character the output code page lacks (unless
// `lossy`), a translated choice holds a '/' its original does not, or an
// output may not be replaced; every file is written beside its place
// before the first replaces one, and when a replacement still fails, the
// message names the files already replaced. Warnings (stale entries,
// control sequences dropped or added) go to the diagnostics sink. The
// summary is filled also when problems stop the import.
Result ImportTranslations(const std::string& folder, const std::string& po_path, const std::string& out_folder,
                          const ImportOptions& options = {}, ImportSummary* summary = nullptr);

}  // namespace tamarak
