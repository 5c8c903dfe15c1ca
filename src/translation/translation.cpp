// The template of a game's texts and the import of its translations: the
// walk of game_texts.cpp finds the texts, the PO unit reads and writes the
// catalogue, and the translated texts go into the files' own bytes
// (chunk_splice.cpp), so that everything else stays as the game had it.
#include "tamarak/translation.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "platform/file_system.h"
#include "text/text_encoding_utf8.h"
#include "chunk_splice.h"
#include "game_texts.h"
#include "po_file.h"
#include "tamarak/code_page.h"
#include "tamarak/files.h"
#include "tamarak/file_access.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "text/text_encoding.h"

namespace tamarak {

using translation::ChunkEdit;
using translation::FileTexts;
using translation::RawCommand;
using translation::TextSite;

namespace {

void Report(DiagnosticSink* sink, Diagnostic::Severity severity, const std::string& file, const std::string& text) {
  Diagnostic diagnostic;
  diagnostic.severity = severity;
  diagnostic.file = file;
  diagnostic.text = text;
  if (sink) {
    sink->Report(diagnostic);
  } else {
    StderrDiagnostics(true).Report(diagnostic);
  }
}

void Warn(DiagnosticSink* sink, const std::string& file, const std::string& text) {
  Report(sink, Diagnostic::Severity::kWarning, file, text);
}

std::string GameCodePage(const std::string& folder, const std::string& encoding, DiagnosticSink* sink) {
  return encoding.empty() ? GameEncoding(folder, sink).Name() : encoding;
}

Result Failure(Status status, const std::string& message) {
  Result result;
  result.status = status;
  result.message = message;
  return result;
}

Result Collect(const std::string& folder, const std::string& code_page, DiagnosticSink* sink,
               std::vector<FileTexts>& files) {
  Result result = translation::CollectTexts(folder, code_page, sink, files);
  if (!result) return result;
  for (const FileTexts& file : files)
    for (const std::string& command : file.unknown_commands)
      Warn(sink, file.file,
           "the event command of " + command +
               " holds a text of a kind this version does not know; it is not in the template");
  return result;
}

}  // namespace

Result ListTexts(const std::string& folder, std::vector<TranslatableText>& out, const TranslationOptions& options) {
  out.clear();
  std::vector<FileTexts> files;
  Result result = Collect(folder, GameCodePage(folder, options.encoding, options.diagnostics), options.diagnostics,
                          files);
  for (const FileTexts& file : files)
    for (const TextSite& site : file.sites) out.push_back(site.text);
  return result;
}

std::string TemplateText(const std::vector<TranslatableText>& texts, const std::string& project) {
  PoFile file;
  PoEntry header;
  header.flags = {"fuzzy"};
  header.strings = {
      "Project-Id-Version: " + project + "\n"
      "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
      "Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
      "Language-Team: LANGUAGE <LL@li.org>\n"
      "Language: \n"
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=UTF-8\n"
      "Content-Transfer-Encoding: 8bit\n"};
  file.entries.push_back(header);
  for (const TranslatableText& text : texts) {
    PoEntry entry;
    entry.extracted_comments = text.comments;
    entry.references = {text.reference};
    entry.has_context = true;
    entry.context = text.context;
    entry.id = text.text;
    entry.strings = {""};
    file.entries.push_back(std::move(entry));
  }
  return WritePo(file);
}

namespace {

// The engine's control sequences in a text: a backslash and the character
// after it, with the bracketed argument that follows ("\c[5]", "\$").
std::multiset<std::string> ControlSequences(const std::string& text) {
  std::multiset<std::string> found;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    size_t end = i + 2;
    if (end < text.size() && text[end] == '[') {
      size_t close = text.find(']', end);
      if (close != std::string::npos) end = close + 1;
    }
    found.insert(text.substr(i, end - i));
    i = end - 1;
  }
  return found;
}

std::string Listed(const std::multiset<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

void CheckControlSequences(const TextSite& site, const std::string& translation, DiagnosticSink* sink) {
  const std::multiset<std::string> before = ControlSequences(site.text.text);
  const std::multiset<std::string> after = ControlSequences(translation);
  if (before == after) return;
  std::multiset<std::string> dropped, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(dropped, dropped.end()));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  std::string what;
  if (!dropped.empty()) what += "drops " + Listed(dropped);
  if (!added.empty()) what += std::string(what.empty() ? "" : " and ") + "adds " + Listed(added);
  Warn(sink, site.text.file,
       site.text.context + ": the translation " + what +
           "; the game engine reads these as control sequences (colours, variables, names), so check them");
}

// The characters of `text` that code page `code_page` lacks, each once.
std::string LackedCharacters(const std::string& text, const std::string& code_page) {
  std::string lacked;
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    size_t length = DecodeUtf8(text, i, code);
    if (length == 0) length = 1;
    const std::string character = text.substr(i, length);
    size_t replaced = 0;
    TextEncoding::Convert(character, "65001", code_page, &replaced);
    if (replaced && lacked.find(character) == std::string::npos) lacked += (lacked.empty() ? "" : " ") + character;
    i += length;
  }
  return lacked;
}

// One translated text, as it goes into the file.
struct Change {
  const TextSite* site;
  std::string bytes;  // the translation in the output code page
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

RawCommand ContinuationLine(const RawCommand& first) {
  RawCommand line;
  line.code = 20110;
  line.indent = first.indent;
  line.head = translation::Ber(20110) + translation::Ber(static_cast<uint32_t>(first.indent));
  line.tail = translation::Ber(0);
  return line;
}

// The message box at `at` with `count` commands replaced by the lines of
// its translation: a box of more lines than the engine shows is continued
// in further boxes, each its first line's command and continuation lines.
int ReplaceMessage(std::vector<RawCommand>& commands, size_t at, size_t count, const std::string& bytes) {
  const RawCommand first = commands[at];
  const RawCommand line = count > 1 ? commands[at + 1] : ContinuationLine(first);
  std::vector<RawCommand> made;
  for (const std::string& text : Lines(bytes)) {
    made.push_back(made.size() % translation::kBoxLines == 0 ? first : line);
    made.back().text = text;
  }
  commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(at),
                 commands.begin() + static_cast<std::ptrdiff_t>(at + count));
  commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(at), made.begin(), made.end());
  return made.size() > translation::kBoxLines ? 1 : 0;
}

// The translated command list: choices first, which keep every position,
// then the message boxes from the last, whose lines may grow or shrink.
bool EditCommands(std::vector<RawCommand>& commands, std::vector<const Change*> changes, int& split) {
  std::set<size_t> lists;
  for (const Change* change : changes) {
    const TextSite& site = *change->site;
    const int32_t expected = site.role == TextSite::Role::kMessage ? 10110 : 20140;
    if (site.command >= commands.size() || commands[site.command].code != expected) return false;
    if (site.role != TextSite::Role::kChoice) continue;
    commands[site.command].text = change->bytes;
    lists.insert(site.choices_command);
  }
  for (size_t list : lists) {
    std::string joined;
    bool first = true;
    for (size_t branch : translation::ChoiceBranches(commands, list)) {
      if (translation::IsCancelBranch(commands[branch])) continue;
      joined += (first ? "" : "/") + commands[branch].text;
      first = false;
    }
    commands[list].text = joined;
  }
  std::sort(changes.begin(), changes.end(),
            [](const Change* a, const Change* b) { return a->site->command > b->site->command; });
  for (const Change* change : changes)
    if (change->site->role == TextSite::Role::kMessage)
      split += ReplaceMessage(commands, change->site->command, change->site->lines, change->bytes);
  return true;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return (std::filesystem::u8path(folder) / std::filesystem::u8path(name)).u8string();
}

template <class Root>
bool Loads(const std::string& bytes, const std::string& code_page) {
  struct Quiet : DiagnosticSink {
    void Report(const Diagnostic&) override {}
  } quiet;
  Options options;
  options.encoding = code_page;
  options.diagnostics = &quiet;
  Root root;
  return ReadBinary(bytes, root, options).ok();
}

// The file with its changes made on its own bytes.
Result ApplyChanges(const std::string& file, const std::string& original, const std::vector<Change>& changes,
                    const std::string& code_page, std::string& out, int& split) {
  std::vector<ChunkEdit> edits;
  std::map<std::vector<std::pair<int32_t, int32_t>>, std::vector<const Change*>> lists;
  std::map<std::vector<std::pair<int32_t, int32_t>>, const TextSite*> list_sites;
  for (const Change& change : changes) {
    if (change.site->role == TextSite::Role::kField) {
      edits.push_back({change.site->steps, change.bytes, 0});
      continue;
    }
    std::vector<std::pair<int32_t, int32_t>> key;
    for (const translation::ChunkStep& step : change.site->steps) key.emplace_back(step.chunk, step.element);
    lists[key].push_back(&change);
    list_sites[key] = change.site;
  }
  std::string error;
  for (auto& list : lists) {
    const TextSite& site = *list_sites[list.first];
    std::string body, end;
    std::vector<RawCommand> commands;
    if (!translation::FindChunk(original, site.steps, body, error) ||
        !translation::ParseCommands(body, commands, end) || !EditCommands(commands, list.second, split))
      return Failure(Status::kDamaged, file + ": the commands of " + site.text.context +
                                           " are not where the file was read to have them" +
                                           (error.empty() ? "" : " (" + error + ")") + "; nothing was written.\n");
    edits.push_back({site.steps, translation::WriteCommands(commands, end), site.size_chunk});
  }
  if (!translation::SpliceChunks(original, edits, out, error))
    return Failure(Status::kDamaged, file + ": " + error + "; nothing was written.\n");
  const bool database = file.size() > 4 && (file.substr(file.size() - 4) == ".ldb" || file.substr(file.size() - 4) == ".LDB");
  if (!(database ? Loads<Database>(out, code_page) : Loads<Map>(out, code_page)))
    return Failure(Status::kDamaged, file + ": the translated file would not read back; nothing was written.\n");
  return Result();
}

// RPG_RT.ini with the key Encoding of the section Tamarak set to the
// output's code page (added, with the section where missing), the rest as
// it was; unchanged unless `change`.
std::string TranslatedIni(const std::string& original, const std::string& code_page, bool change) {
  if (!change) return original;
  const std::string eol = original.find("\r\n") != std::string::npos || original.empty() ? "\r\n" : "\n";
  std::vector<std::string> lines;
  for (size_t start = 0; start < original.size();) {
    size_t end = original.find('\n', start);
    if (end == std::string::npos) end = original.size();
    std::string line = original.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  bool in_section = false, done = false;
  size_t section_end = std::string::npos;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    const std::string line = lower(lines[i]);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '[') {
      if (in_section) section_end = i;
      in_section = line.compare(first, 9, "[tamarak]") == 0;
      if (in_section) section_end = i + 1;
      continue;
    }
    if (!in_section) continue;
    section_end = i + 1;
    const size_t equals = line.find('=');
    if (equals != std::string::npos && line.substr(first, line.find_last_not_of(" \t", equals - 1) + 1 - first) == "encoding") {
      lines[i] = lines[i].substr(0, equals + 1) + code_page;
      done = true;
    }
  }
  if (!done && section_end != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end), "Encoding=" + code_page);
  } else if (!done) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (!lines.empty()) lines.push_back("");
    lines.push_back("[Tamarak]");
    lines.push_back("Encoding=" + code_page);
  }
  std::string out;
  for (const std::string& line : lines) out += line + eol;
  return out;
}

// `bytes` written into a new file beside `path`, which `file` puts in its
// place at its Commit(); empty, or why not as the end of a sentence.
std::string WriteBeside(const std::string& path, const std::string& bytes, const ReplacementRules& rules,
                        std::unique_ptr<ReplacementFile>& file) {
  file = std::make_unique<ReplacementFile>(path, rules);
  if (!file->Ok()) return file->Error();
  std::FILE* stream = OpenFile(file->TempPath(), "wb");
  bool written = stream && std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  const int error = errno;
  if (stream && std::fclose(stream) != 0) written = false;
  return written ? std::string() : DescribeError(error);
}

// Whether a regular file (not a link to one) is at `path`.
bool RegularFileAt(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(std::filesystem::u8path(path), error).type() ==
         std::filesystem::file_type::regular;
}

// The file a write of `path` replaces: on POSIX systems a link there is
// followed (unless `follow` is false: a link to be replaced itself), also
// to a file that does not exist yet.
std::string Landing(const std::string& path, bool follow) {
  std::filesystem::path at = std::filesystem::u8path(path);
  std::error_code error;
#ifndef _WIN32
  for (int hops = 0; follow && hops < 40 && std::filesystem::is_symlink(at, error); ++hops) {
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
#else
  (void)follow;
#endif
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(at, error);
  return (error ? at.lexically_normal() : resolved).u8string();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

struct Catalogue {
  PoFile po;
  std::map<std::string, const PoEntry*> by_context;
};

Result ReadCatalogue(const std::string& po_path, Catalogue& catalogue, ImportSummary& summary, DiagnosticSink* sink) {
  std::string text;
  Result read = ReadWholeFile(po_path, kMaxDocumentFileSize, text);
  if (!read) return read;
  const std::string name = std::filesystem::u8path(po_path).filename().u8string();
  read = ReadPo(text, catalogue.po, name);
  if (!read) return read;
  for (const PoEntry& entry : catalogue.po.entries) {
    if (entry.obsolete || entry.IsHeader()) continue;
    if (!entry.has_context) {
      ++summary.unknown;
      Warn(sink, name, "line " + std::to_string(entry.line) + ": an entry without msgctxt names no text of the game; not applied");
      continue;
    }
    catalogue.by_context[entry.context] = &entry;
  }
  return read;
}

// What to do with a text: no change (its original stays), or its
// translation.
bool Translation(const TextSite& site, const PoEntry* entry, ImportSummary& summary, DiagnosticSink* sink) {
  if (!entry || entry->translation().empty()) {
    ++summary.untranslated;
    return false;
  }
  if (entry->fuzzy()) {
    ++summary.fuzzy;
    return false;
  }
  if (entry->id != site.text.text) {
    ++summary.stale;
    Warn(sink, site.text.file,
         site.text.context + " (line " + std::to_string(entry->line) +
             "): its msgid is no longer the game's text, so the game changed since the export; not applied "
             "(merge the translation with a new template: msgmerge)");
    return false;
  }
  if (entry->has_plural) {
    ++summary.untranslated;
    Warn(sink, site.text.file, site.text.context + ": an entry with plural forms; the game has none, not applied");
    return false;
  }
  return true;
}

const char kIniName[] = "RPG_RT.ini";

// One import, step by step: what each text becomes, the translated files in
// memory, and then the files written.
class ImportRun {
 public:
  ImportRun(const std::string& folder, const std::string& po_path, const ImportOptions& options)
      : folder_(folder), po_path_(po_path), options_(options), sink_(options.diagnostics) {}

  Result Run(const std::string& out_folder) {
    const std::string game_code_page = GameCodePage(folder_, options_.encoding, sink_);
    const CodePage output(options_.output_encoding.empty() ? game_code_page : options_.output_encoding);
    Result result = output.Check();
    if (!result) return result;
    // The messages and the copied settings name the number, the default
    // code page's too.
    code_page_ = std::to_string(output.Number());
    result = ReadCatalogue(po_path_, catalogue_, summary_, sink_);
    if (!result) return result;
    result = Collect(folder_, game_code_page, sink_, files_);
    if (!result) return result;
    result = Plan();
    if (!result) return result;
    result = Build();
    if (!result) return result;
    return Write(out_folder);
  }

  const ImportSummary& summary() const { return summary_; }

 private:
  // Which texts change, and the problems that stop the import.
  Result Plan() {
    std::string lacking, separated;
    std::set<std::string> known;
    for (const FileTexts& file : files_)
      for (const TextSite& site : file.sites) {
        known.insert(site.text.context);
        auto found = catalogue_.by_context.find(site.text.context);
        const PoEntry* entry = found == catalogue_.by_context.end() ? nullptr : found->second;
        if (Translation(site, entry, summary_, sink_)) Accept(site, *entry, lacking, separated);
      }
    for (const auto& context : catalogue_.by_context)
      if (!known.count(context.first) && !context.second->translation().empty()) {
        ++summary_.unknown;
        Warn(sink_, std::filesystem::u8path(po_path_).filename().u8string(),
             "line " + std::to_string(context.second->line) + ": the game has no text " + context.first +
                 "; not applied");
      }
    if (lacking.empty() && separated.empty()) return Result();
    std::string message;
    if (!lacking.empty())
      message += "Code page " + code_page_ + " lacks characters of these translations:\n" + lacking;
    if (!separated.empty())
      message += "These translated choices hold another number of '/' than their originals; '/' separates the "
                 "choices of a list, which must keep its number of choices:\n" +
                 separated;
    return Failure(Status::kProblems, message + "Nothing was written.\n");
  }

  // Takes the translation of `site`. A problem that stops the import adds
  // a line naming the entry to `lacking` (characters the output code page
  // lacks, unless '?' may stand in) or `separated` (a choice whose '/'
  // would change the number of choices of its list).
  void Accept(const TextSite& site, const PoEntry& entry, std::string& lacking, std::string& separated) {
    const std::string& text = entry.translation();
    const std::string where = site.text.context + " (line " + std::to_string(entry.line) + ")";
    CheckControlSequences(site, text, sink_);
    changes_[site.text.file].push_back({&site, TextEncoding::Convert(text, "65001", code_page_)});
    ++summary_.translated;
    if (site.role == TextSite::Role::kChoice) {
      // The list's own text is its choices joined by '/', so every '/' of a
      // choice is one more choice there.
      const auto slashes = [](const std::string& of) { return std::count(of.begin(), of.end(), '/'); };
      if (slashes(text) != slashes(site.text.text)) {
        ++summary_.separators;
        Report(sink_, Diagnostic::Severity::kProblem, site.text.file,
               where + ": the choice holds " + std::to_string(slashes(text)) + " '/' where its original holds " +
                   std::to_string(slashes(site.text.text)) +
                   "; '/' separates the choices of the list, which would have another number of choices");
        separated += "  " + site.text.context + ": " + text + "\n";
      }
    }
    const std::string lacked = LackedCharacters(text, code_page_);
    if (lacked.empty()) return;
    Report(sink_, options_.lossy ? Diagnostic::Severity::kWarning : Diagnostic::Severity::kProblem, site.text.file,
           where + ": code page " + code_page_ + " has no " + lacked + (options_.lossy ? "; written as ?" : ""));
    if (options_.lossy) return;
    ++summary_.lacking;
    lacking += "  " + site.text.context + ": " + lacked + "\n";
  }

  // Every file is made in memory before the first is written.
  Result Build() {
    for (const std::string& file : translation::GameFiles(folder_)) {
      std::string original;
      Result result = ReadWholeFile(InFolder(folder_, file), kMaxBinaryFileSize, original);
      if (!result) return result;
      auto found = changes_.find(file);
      summary_.changed[file] = found != changes_.end();
      if (found == changes_.end()) {
        outputs_.push_back({file, std::move(original), true, true, std::string()});
        continue;
      }
      std::string translated;
      result = ApplyChanges(file, original, found->second, code_page_, translated, summary_.split);
      if (!result) return result;
      const bool same = translated == original;
      outputs_.push_back({file, std::move(translated), true, same, same ? std::string() : std::move(original)});
    }
    return BuildIni();
  }

  Result BuildIni() {
    std::string ini;
    Result read = ReadWholeFile(InFolder(folder_, kIniName), kMaxBinaryFileSize, ini);
    if (!read && read.status != Status::kMissing) return read;
    // A code page the caller named is recorded, so that the library and
    // the programs read the output in it; otherwise the settings stay.
    const bool set_code_page = !options_.output_encoding.empty() || !options_.encoding.empty();
    if (!read && !set_code_page) return Result();
    std::string translated = TranslatedIni(ini, code_page_, set_code_page);
    const bool same = read && translated == ini;
    outputs_.push_back({kIniName, std::move(translated), read.ok(), same, same ? std::string() : std::move(ini)});
    return Result();
  }

  // Every file is written beside its place before the first replaces
  // one, so that an output that may not be replaced (a link leading out of
  // the folder, a FIFO) stops the import with nothing changed. Into the
  // game's own folder, only the files that change are written, each after
  // its old form was kept as FILE.bak, unless a FILE.bak is there already:
  // that one holds the game as it was before an earlier import, which may
  // be the untranslated original.
  Result Write(const std::string& out_folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(out_folder), error);
    if (error)
      return Failure(Status::kCannotWrite, "Couldn't create the folder " + out_folder + ": " + error.message() + ".\n");
    const bool in_place =
        std::filesystem::equivalent(std::filesystem::u8path(folder_), std::filesystem::u8path(out_folder), error);
    ReplacementRules rules;
    rules.guarded = options_.guard_writes;
    struct Step {
      std::string path;
      std::string file;  // the game file it writes or keeps
      bool backup;
      std::unique_ptr<ReplacementFile> replacement;
    };
    std::vector<Step> steps;
    // Two writes into one file (a map linked to the database) would leave
    // it holding the last of them.
    std::map<std::string, std::string> landings;
    auto clash = [&landings](const std::string& path, bool follow) {
      const auto added = landings.emplace(Landing(path, follow), path);
      return added.second ? std::string()
                          : added.first->second +
                                ", written too, is the same file, through a link; delete the link so that each "
                                "is a file of its own";
    };
    for (const Output& output : outputs_) {
      if (in_place && output.existed && output.unchanged) continue;
      const std::string path = InFolder(out_folder, output.name);
      Step write{path, output.name, false, nullptr};
      std::string why = clash(path, true);
      if (why.empty()) why = WriteBeside(path, output.bytes, rules, write.replacement);
      if (!why.empty())
        return Failure(Status::kCannotWrite, "Couldn't write " + path + ": " + why + ".\nNothing was written.\n");
      if (in_place && output.existed && RegularFileAt(path + ".bak")) {
        summary_.backups_kept.push_back(output.name);
      } else if (in_place && output.existed) {
        // The backup is the program's own file: a link in its place is
        // replaced, not followed, and it gets the mode of the file it keeps.
        ReplacementRules backup = rules;
        backup.replace_links = true;
        backup.like = path;
        backup.sync_at_once = true;
        Step keep{path + ".bak", output.name, true, nullptr};
        why = clash(keep.path, false);
        if (why.empty()) why = WriteBeside(keep.path, output.original, backup, keep.replacement);
        if (!why.empty())
          return Failure(Status::kCannotWrite, "Couldn't keep the old " + path + " as " + keep.path + ": " + why +
                                                   ".\nNothing was written.\n");
        steps.push_back(std::move(keep));
      }
      steps.push_back(std::move(write));
    }
    std::vector<std::string> replaced;
    for (Step& step : steps) {
      if (step.replacement->Commit()) {
        (step.backup ? summary_.backed_up : replaced).push_back(step.file);
        continue;
      }
      std::string message = "Couldn't " +
                            (step.backup ? "keep the old " + InFolder(out_folder, step.file) + " as " + step.path
                                         : "write " + step.path) +
                            ": " + step.replacement->Error() + ".\n";
      if (replaced.empty()) {
        message += in_place ? "No file of the game was replaced.\n" : "No file was written.\n";
      } else {
        message += (in_place ? "These files were replaced already: " : "These files were written already: ") +
                   Joined(replaced) + "; the others were not.\n";
      }
      if (!summary_.backed_up.empty())
        message += "Kept as FILE.bak before that: " + Joined(summary_.backed_up) + ".\n";
      return Failure(Status::kCannotWrite, message);
    }
    return Result();
  }

  // A file to write: its bytes and, where they differ, those of the game's
  // file they replace, which an import into the game's folder keeps.
  struct Output {
    std::string name;
    std::string bytes;
    bool existed;    // the game has the file
    bool unchanged;  // the bytes are the game's file's
    std::string original;
  };

  const std::string& folder_;
  const std::string& po_path_;
  const ImportOptions& options_;
  DiagnosticSink* sink_;
  std::string code_page_;
  Catalogue catalogue_;
  std::vector<FileTexts> files_;
  std::map<std::string, std::vector<Change>> changes_;
  std::vector<Output> outputs_;
  ImportSummary summary_;
};

}  // namespace

Result ImportTranslations(const std::string& folder, const std::string& po_path, const std::string& out_folder,
                          const ImportOptions& options, ImportSummary* summary) {
  ImportRun run(folder, po_path, options);
  Result result = run.Run(out_folder);
  if (summary) *summary = run.summary();
  return result;
}

}  // namespace tamarak
