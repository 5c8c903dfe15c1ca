/*
 * Reads, compares and edits single values of the game's files by field path, for the commands
 * diff, get and set. RunFieldCommand parses the arguments into a Command and hands it to Diff, Get
 * or Set, which load each file into a GameFile; its type-erased root lets the same code serve
 * whichever kind was found. Names are loaded after the file, since they depend on its kind and
 * folder. Results are gathered in a string and written to standard output at the end, while
 * failures go to standard error. Set changes the record in memory and writes the file only once
 * every assignment was accepted.
 */
#include "field_commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "backup_copy.h"
#include "field_names.h"
#include "file_head.h"
#include "naming.h"
#include "tamarak/field_paths.h"
#include "tamarak/files.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"

namespace {

using tamarak::Result;
using tamarak::Status;

// Two of these share the value 1 because they belong to different commands; 2 means that the
// command line or a file could not be used.
constexpr int kDone = 0;
constexpr int kDifferent = 1;  // diff: the files differ
constexpr int kRefused = 1;    // get, set: a path or value was refused
constexpr int kTrouble = 2;

// The parsed command line. Operands keep their order: two files for diff, otherwise the file first
// and its paths or assignments after it.
struct Command {
  std::string verb;
  std::vector<std::string> operands;
  std::string database;
  std::string encoding;
  bool encoding_given = false;
  bool json = false;
  bool layout = false;
  bool help = false;
};

// These options are accepted in both spellings, --database F and --database=F.
bool TakesValue(const std::string& name) { return name == "--database" || name == "--encoding"; }

// Takes arguments[0] as the verb without a check, so there must be at least one argument. Options
// and operands may be mixed in any order. On failure `error` holds one line without the program's
// name, which RunFieldCommand puts in front.
bool ParseCommand(const std::vector<std::string>& arguments, Command& command, std::string& error) {
  command.verb = arguments[0];
  bool options_done = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    // A lone "-" is too short for an option and counts as an operand; after "--" everything does,
    // even a name that starts with a dash.
    if (options_done || name.size() < 2 || name[0] != '-') {
      command.operands.push_back(name);
      continue;
    }
    if (name == "--") {
      options_done = true;
      continue;
    }
    std::string value;
    size_t equals = name.find('=');
    // Only names with two dashes are split at "=": --encoding=1252 becomes the name --encoding and
    // the value 1252. The message for an unknown option quotes arguments[i] instead, the argument
    // as it was typed.
    bool inline_value = name.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inline_value) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (TakesValue(name)) {
      // Advancing i here keeps the value from being read again as an operand. As the last
      // argument, the option leaves `value` empty and is refused just as "--encoding=" is.
      if (!inline_value && i + 1 < arguments.size()) value = arguments[++i];
      if (value.empty()) {
        error = "option " + name + " needs a value";
        return false;
      }
      (name == "--database" ? command.database : command.encoding) = value;
      // The flag is or-ed in, so a --database that follows --encoding does not clear it.
      command.encoding_given |= name == "--encoding";
    } else if (name == "--json" && !inline_value && command.verb != "set") {
      // For set the condition fails and --json ends up among the unknown options, as --json=x does
      // for every verb.
      command.json = true;
    } else if (name == "--layout" && !inline_value && command.verb == "diff") {
      command.layout = true;
    } else if ((name == "--help" || name == "-h") && !inline_value) {
      command.help = true;
    } else {
      error = "unknown option " + arguments[i] + " for tamarak " + command.verb + " (tamarak --help lists them)";
      return false;
    }
  }
  // Help goes before the operand count, so "tamarak get --help" needs no file. An unknown option
  // has already failed in the loop, with or without --help.
  if (command.help) return true;
  if (command.operands.size() < 2 || (command.verb == "diff" && command.operands.size() != 2)) {
    error = command.verb == "diff"   ? "diff compares two files: tamarak diff A B"
            : command.verb == "get" ? "get needs a file and a path: tamarak get FILE PATH..."
                                    : "set needs a file and an assignment: tamarak set FILE PATH=VALUE...";
    return false;
  }
  return true;
}

// One file of the game, of whichever kind, held by its root record.
struct GameFile {
  std::string path;
  tamarak::FileKind kind = tamarak::FileKind::kSave;
  bool is_document = false;
  // Taken from the result of loading; WriteKeepingBackup uses it to explain why more bytes changed
  // than the values set.
  bool irregular = false;
  // Owns the record. Made from a shared_ptr to the real type, it still runs the right destructor
  // although its own type is void.
  std::shared_ptr<void> holder;
  const tamarak::ValueType* type = nullptr;
  // Points to the record that `holder` owns, so it must not be used after the last GameFile
  // sharing that holder is gone.
  void* root = nullptr;
  // Casts the root back to the type it was loaded as, so it may only be given this file's own
  // root. Null until LoadAs succeeds.
  Result (*save_binary)(const std::string& path, const void* root, const tamarak::Options& options) = nullptr;

  // The form in which the library's path and compare functions take the record; meaningful only
  // after a successful load.
  tamarak::ValueRef Ref() const { return {type, root}; }
};

// The one status serves for every failure made here, because the commands only test whether a
// result is good and print its message.
Result Failure(const std::string& message) {
  Result result;
  result.status = Status::kProblems;
  result.message = message;
  return result;
}

// Fills in the kind and the form (binary or document), by which Load and LoadAs then choose how to
// read. A file that cannot be read and one of no known kind both fail here.
Result DetectFile(GameFile& file) {
  const FileHead head = ReadFileHead(file.path);
  if (!head.read) return head.read;
  if (!head.known) return Failure(OfNoKind(file.path));
  file.kind = head.kind;
  file.is_document = head.is_document;
  return head.read;
}

// Loads the file as a Root and then forgets the type: what stays is the address, the type's
// description and a saver that knows Root. On failure those three remain null, so the result must
// be checked before the file is used.
template <class Root>
Result LoadAs(GameFile& file, const tamarak::Options& options) {
  auto root = std::make_shared<Root>();
  Result read = file.is_document ? tamarak::LoadDocument(file.path, *root, options)
                                 : tamarak::LoadBinary(file.path, *root, options);
  if (!read) return read;
  file.irregular = read.irregular;
  file.type = &tamarak::RootType<Root>();
  // The address is taken before the move below, which empties `root` but leaves the record where
  // it is.
  file.root = root.get();
  file.holder = std::move(root);
  // The lambda captures nothing, which is what lets it become a plain function pointer.
  file.save_binary = [](const std::string& path, const void* record, const tamarak::Options& how) {
    return tamarak::SaveBinary(path, *static_cast<const Root*>(record), how);
  };
  return read;
}

// The code page of the game: --encoding, or RPG_RT.ini beside the file.
tamarak::CodePage Encoding(const Command& command, const std::string& path, tamarak::DiagnosticSink& sink) {
  // With the option given, the folder is not consulted at all.
  return command.encoding_given ? tamarak::CodePage(command.encoding) : tamarak::GameEncoding(FolderOf(path), &sink);
}

// Detection has to come first, since the kind selects the record type and the code page must be
// known before any text is read.
Result Load(const Command& command, GameFile& file, tamarak::DiagnosticSink& sink) {
  Result detected = DetectFile(file);
  if (!detected) return detected;
  tamarak::Options options;
  options.encoding = Encoding(command, file.path, sink);
  options.diagnostics = &sink;
  // The lambda's argument only carries a type; its ::type names the record that LoadAs is to
  // create.
  return tamarak::WithRootOf(file.kind, [&](auto root) { return LoadAs<typename decltype(root)::type>(file, options); });
}

// Names for a save's ids: from --database, or the RPG_RT.ldb beside the
// file. False only when --database was given and cannot be read.
bool LoadNames(const Command& command, const GameFile& file, GameNames& names, bool& have_names,
               tamarak::DiagnosticSink& sink) {
  // Cleared first, because the early returns below report success without having loaded any names.
  have_names = false;
  // Other kinds of file are shown without names, and --database is then ignored rather than
  // refused.
  if (file.kind != tamarak::FileKind::kSave) return true;
  std::string database = command.database;
  if (database.empty()) {
    std::filesystem::path beside = std::filesystem::u8path(FolderOf(file.path)) / "RPG_RT.ldb";
    std::error_code missing;
    // No database beside the file is an ordinary case and passes without a message. The error code
    // keeps the check from throwing.
    if (!std::filesystem::is_regular_file(beside, missing)) return true;
    database = beside.u8string();
  }
  std::string why;
  // Without --encoding, the code page comes from the database's own folder, which may differ from
  // the save's when --database points elsewhere.
  have_names = names.Load(database, Encoding(command, database, sink), why);
  // A database that was asked for is required; one merely found beside the save is a help, so its
  // failure costs only the names and the command goes on.
  if (!have_names && !command.database.empty()) {
    std::fprintf(stderr, "tamarak %s: the database %s gives no names: %s\n", command.verb.c_str(), database.c_str(),
                 why.c_str());
    return false;
  }
  if (!have_names) std::fprintf(stderr, "tamarak %s: shown without names: %s\n", command.verb.c_str(), why.c_str());
  return true;
}

// Messages may come with or without a final line break, so those at the end are cut and exactly
// one is printed.
void PrintFailure(const Command& command, const Result& result) {
  std::string message = result.message;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  std::fprintf(stderr, "tamarak %s: %s\n", command.verb.c_str(), message.c_str());
}

// Loads the file at `path` for a command; a failure is printed, and the
// command ends with kTrouble.
bool LoadOperand(const Command& command, const std::string& path, GameFile& file, tamarak::DiagnosticSink& sink) {
  file.path = path;
  Result loaded = Load(command, file, sink);
  if (!loaded) PrintFailure(command, loaded);
  return static_cast<bool>(loaded);
}

// Text values are quoted, with the characters that would break the line
// escaped as in JSON; numbers and flags stand as they are.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken
        // for control characters. They pass through unchanged, which keeps UTF-8 text whole.
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out;
}
std::string Quoted(const std::string& text) { return "\"" + Escaped(text) + "\""; }

// Only for the plain text output; the JSON output quotes every value. A null type leaves the value
// unquoted.
std::string Shown(const tamarak::ValueType* type, const std::string& value) {
  return type && type->kind == tamarak::ValueKind::kText ? Quoted(value) : value;
}

// "path" or "path \"Name\"".
std::string Named(const std::string& path, const std::string& name) {
  return name.empty() ? path : path + " " + Quoted(name);
}

const char kArrow[] = " \xE2\x86\x92 ";  // " → "

// --- diff -------------------------------------------------------------------

const char* ChangeName(tamarak::Difference::Change change) {
  // These words are also the "change" values of the JSON output, so a script that reads it depends
  // on them.
  switch (change) {
    case tamarak::Difference::Change::kValue: return "value";
    case tamarak::Difference::Change::kAdded: return "added";
    case tamarak::Difference::Change::kRemoved: return "removed";
    case tamarak::Difference::Change::kPositions: return "positions";
    case tamarak::Difference::Change::kLayout: return "layout";
  }
  // Reached only by a value outside the enumeration. Without a default case, a compiler can warn
  // when a new change is not handled above.
  return "";
}

// The lookup uses the new value, or the old one when `after` is empty. Without names, or for a
// path that has none, the result is empty and the callers leave the name out.
std::string NameFor(const tamarak::Difference& d, const GameNames* names) {
  return names ? names->NameOf(d.path, d.after.empty() ? d.before : d.after) : "";
}

// One line without its line break, which Diff adds. Every change returns from within the switch
// except kPositions, whose list is put together below it.
std::string DifferenceLine(const tamarak::Difference& d, const GameNames* names) {
  std::string line = Named(d.path, NameFor(d, names)) + ": ";
  using Change = tamarak::Difference::Change;
  switch (d.change) {
    case Change::kValue:
      return line + Shown(d.type, d.before) + kArrow + Shown(d.type, d.after);
    case Change::kAdded:
    case Change::kRemoved: {
      // An array element carries its value; a list element is a whole record.
      const std::string& value = d.change == Change::kAdded ? d.after : d.before;
      return line + ChangeName(d.change) + (d.type ? " " + Shown(d.type, value) : "");
    }
    case Change::kLayout:
      return line + "stored as " + d.before + kArrow + d.after;
    case Change::kPositions:
      break;
  }
  // With two changes this gives, after the path, "2 positions changed: (x 3, y 4) 10 → 12, (x 5, y
  // 4) 10 → 12".
  line += std::to_string(d.changed) + (d.changed == 1 ? " position" : " positions") + " changed:";
  for (size_t i = 0; i < d.positions.size(); ++i) {
    const auto& p = d.positions[i];
    line += (i ? ", " : " ") + std::string("(x ") + std::to_string(p.x) + ", y " + std::to_string(p.y) + ") " +
            p.before + kArrow + p.after;
  }
  // `changed` is the full count while `positions` may list fewer; with 40 changed and 10 listed,
  // the dots stand for the other 30.
  if (d.changed > d.positions.size()) line += ", ...";
  return line;
}

// One object on one line. Values are strings whatever their type, so 5 is written as "5", and a
// key that does not apply is left out instead of being null.
std::string DifferenceJson(const tamarak::Difference& d, const GameNames* names) {
  std::string json = "{\"path\": " + Quoted(d.path);
  std::string name = NameFor(d, names);
  if (!name.empty()) json += ", \"name\": " + Quoted(name);
  json += ", \"change\": \"" + std::string(ChangeName(d.change)) + "\"";
  if (d.change == tamarak::Difference::Change::kValue || d.change == tamarak::Difference::Change::kLayout)
    json += ", \"before\": " + Quoted(d.before) + ", \"after\": " + Quoted(d.after);
  // Without a type there is no single value to show, so a whole record added or removed gets only
  // its path and change.
  if (d.type && d.change == tamarak::Difference::Change::kAdded) json += ", \"value\": " + Quoted(d.after);
  if (d.type && d.change == tamarak::Difference::Change::kRemoved) json += ", \"value\": " + Quoted(d.before);
  if (d.change == tamarak::Difference::Change::kPositions) {
    json += ", \"changed\": " + std::to_string(d.changed) + ", \"positions\": [";
    for (size_t i = 0; i < d.positions.size(); ++i) {
      const auto& p = d.positions[i];
      json += std::string(i ? ", " : "") + "{\"index\": " + std::to_string(p.index) + ", \"x\": " +
              std::to_string(p.x) + ", \"y\": " + std::to_string(p.y) + ", \"before\": " + Quoted(p.before) +
              ", \"after\": " + Quoted(p.after) + "}";
    }
    json += "]";
  }
  return json + "}";
}

// Compares the loaded records and not the bytes, which is why a binary file and a document can be
// compared with each other.
int Diff(const Command& command) {
  tamarak::StderrDiagnostics sink(true);
  GameFile a, b;
  // The second file is not tried when the first fails, so only one failure is printed.
  if (!LoadOperand(command, command.operands[0], a, sink) || !LoadOperand(command, command.operands[1], b, sink))
    return kTrouble;
  // Files of different kinds have different root types, so this is settled before Compare gets the
  // two roots.
  if (a.kind != b.kind) {
    std::fprintf(stderr, "tamarak diff: %s is a %s and %s a %s; diff compares two files of one kind\n",
                 a.path.c_str(), tamarak::FileKindName(a.kind), b.path.c_str(), tamarak::FileKindName(b.kind));
    return kTrouble;
  }
  GameNames names;
  bool have_names = false;
  // Only the first file is asked: without --database, the names for both sides come from the
  // folder of A.
  if (!LoadNames(command, a, names, have_names, sink)) return kTrouble;
  tamarak::CompareOptions options;
  options.layout = command.layout;
  std::vector<tamarak::Difference> differences = tamarak::Compare(a.Ref(), b.Ref(), options);
  const GameNames* named = have_names ? &names : nullptr;
  std::string out;
  if (command.json) {
    out = "[";
    for (size_t i = 0; i < differences.size(); ++i)
      out += std::string(i ? ",\n " : "\n ") + DifferenceJson(differences[i], named);
    // No differences give "[]" on one line; otherwise the closing bracket stands on a line of its
    // own.
    out += differences.empty() ? "]\n" : "\n]\n";
  } else {
    for (const auto& d : differences) out += DifferenceLine(d, named) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return differences.empty() ? kDone : kDifferent;
}

// --- get --------------------------------------------------------------------

int Get(const Command& command) {
  tamarak::StderrDiagnostics sink(true);
  GameFile file;
  if (!LoadOperand(command, command.operands[0], file, sink)) return kTrouble;
  GameNames names;
  bool have_names = false;
  if (!LoadNames(command, file, names, have_names, sink)) return kTrouble;
  std::vector<tamarak::FieldEntry> entries;
  // A refused path does not stop the others: their values are still printed, and the status tells
  // that something was missing.
  int status = kDone;
  // Operand 0 is the file, so the paths start at 1.
  for (size_t i = 1; i < command.operands.size(); ++i) {
    tamarak::FieldPlace place;
    Result found = tamarak::FindField(file.Ref(), command.operands[i], place);
    if (!found) {
      PrintFailure(command, found);
      status = kRefused;
      continue;
    }
    // A path to a whole record or list is replaced by the entries that ListFields gives for it. A
    // place marked as an element is shown as one value, whatever the kind of its type.
    bool holds_fields = !place.element && (place.type->kind == tamarak::ValueKind::kRecord ||
                                           place.type->kind == tamarak::ValueKind::kList);
    if (holds_fields) {
      for (auto& entry : tamarak::ListFields({place.type, place.address}, place.path)) entries.push_back(entry);
    } else {
      entries.push_back({place.path, place.type, tamarak::ValueText(place)});
    }
  }
  std::string out = command.json ? "[" : "";
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    std::string name = have_names ? names.NameOf(entry.path, entry.value) : "";
    if (command.json) {
      out += std::string(i ? ",\n " : "\n ") + "{\"path\": " + Quoted(entry.path) +
             (name.empty() ? "" : ", \"name\": " + Quoted(name)) + ", \"value\": " + Quoted(entry.value) + "}";
    } else {
      out += Named(entry.path, name) + ": " + Shown(entry.type, entry.value) + "\n";
    }
  }
  if (command.json) out += entries.empty() ? "]\n" : "\n]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return status;
}

// --- set --------------------------------------------------------------------

// Makes each assignment in memory, after checking it; false when any was
// refused (each refusal has its line on the error output). `report` gets
// a line per change.
bool Assign(const Command& command, GameFile& file, const GameNames* names, const tamarak::CodePage& encoding,
            std::string& report) {
  // The loop goes on after a refusal so that one run shows every bad assignment. Those already
  // made stay in the record, so it must not be written when this returns false.
  bool all_made = true;
  for (size_t i = 1; i < command.operands.size(); ++i) {
    const std::string& assignment = command.operands[i];
    // The first "=" ends the path, so a value may contain more of them: title=a=b gives title the
    // value a=b. An empty value is passed on to SetField as well.
    size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "tamarak set: %s: give PATH=VALUE\n", assignment.c_str());
      all_made = false;
      continue;
    }
    const std::string path = assignment.substr(0, equals);
    tamarak::FieldPlace place;
    std::string before;
    // Read before SetField changes it. A path that is not found yet leaves `before` empty without
    // being refused here; SetField decides about it. Assignments build on each other: after
    // gold=5, a second gold=7 is reported as 5 → 7.
    if (tamarak::FindField(file.Ref(), path, place)) before = tamarak::ValueText(place);
    Result set = tamarak::SetField(*file.type, file.root, path, assignment.substr(equals + 1), encoding.Name());
    if (!set) {
      PrintFailure(command, set);
      all_made = false;
      continue;
    }
    (void)tamarak::FindField(file.Ref(), path, place);  // the path was just set, so it is there
    std::string after = tamarak::ValueText(place);
    std::string name = names ? names->NameOf(place.path, after) : "";
    report += Named(place.path, name) + ": " + Shown(place.type, before) + kArrow + Shown(place.type, after) + "\n";
  }
  return all_made;
}

// Replaces the file with the record, keeping the old one as FILE.bak.
bool WriteKeepingBackup(const Command& command, const GameFile& file, const tamarak::CodePage& encoding,
                        tamarak::DiagnosticSink& sink, std::string& report) {
  // Set up and checked before save_binary replaces the file, since the old contents can no longer
  // be read from it afterwards. If this fails, nothing is written.
  BackupCopy backup(file.path);
  if (!backup.Ok()) {
    std::fprintf(stderr, "tamarak set: %s%s was left as it was\n", backup.Reason().c_str(), file.path.c_str());
    return false;
  }
  tamarak::Options options;
  options.encoding = encoding;
  options.diagnostics = &sink;
  // The same code page has to be used here as in Assign, which passed it to SetField with each
  // value.
  Result written = file.save_binary(file.path, file.root, options);
  if (!written) {
    PrintFailure(command, written);
    return false;
  }
  // Keep() is called only after the write succeeded. If it fails, the new file stays and the
  // command still counts as done; the report just says that the old contents were not kept.
  report += "Wrote " + file.path +
            (backup.Keep() ? "; the old file is kept as " : "; its old contents could not be kept as ") +
            backup.Name() + ".\n";
  if (file.irregular)
    report += "Note: " + file.path + " had a structure the game reads but writing does not repeat, so more "
              "bytes changed than the values set.\n";
  return true;
}

// Ends with kTrouble when the file or a requested database cannot be loaded, and with kRefused
// when an assignment or the write fails.
int Set(const Command& command) {
  tamarak::StderrDiagnostics sink(true);
  GameFile file;
  if (!LoadOperand(command, command.operands[0], file, sink)) return kTrouble;
  // save_binary knows only the binary form and would put it in place of the document, so a
  // document is turned away before anything is changed.
  if (file.is_document) {
    std::fprintf(stderr,
                 "tamarak set: %s is a document; set edits binary files (change the document in a text editor, "
                 "or pack it and set the binary file)\n",
                 file.path.c_str());
    return kRefused;
  }
  GameNames names;
  bool have_names = false;
  if (!LoadNames(command, file, names, have_names, sink)) return kTrouble;
  // Found once more because Load does not hand back the one it used; this copy serves both the
  // assignments and the write.
  const tamarak::CodePage encoding = Encoding(command, file.path, sink);
  // One refusal leaves the file as it was.
  std::string report;
  if (!Assign(command, file, have_names ? &names : nullptr, encoding, report)) {
    std::fprintf(stderr, "tamarak set: nothing was written; %s was left as it was\n", file.path.c_str());
    return kRefused;
  }
  if (!WriteKeepingBackup(command, file, encoding, sink, report)) return kRefused;
  // Printed only after the write, so that no change is reported that did not reach the file.
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  return kDone;
}

}  // namespace

// To be asked before RunFieldCommand, which does not check the verb. Only the first argument
// counts, so a file called "get" further along does not make a field command.
bool IsFieldCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && (arguments[0] == "diff" || arguments[0] == "get" || arguments[0] == "set");
}

// The arguments start with the verb, without the program's name. Returns the exit status of the
// command.
int RunFieldCommand(const std::vector<std::string>& arguments) {
  Command command;
  std::string error;
  if (!ParseCommand(arguments, command, error)) {
    std::fprintf(stderr, "tamarak: %s\n", error.c_str());
    return kTrouble;
  }
  if (command.help) {
    std::fputs(FieldCommandsHelp(), stdout);
    return kDone;
  }
  if (command.verb == "diff") return Diff(command);
  if (command.verb == "get") return Get(command);
  // Any verb but diff and get arrives here, which is right only for arguments that IsFieldCommand
  // accepted.
  return Set(command);
}

// A string literal, so the pointer stays valid for the whole run. The text repeats the options,
// defaults and exit statuses of the code above and has to change along with them.
const char* FieldCommandsHelp() {
  return "Values by field path:\n"
         "  tamarak diff [--layout] [--json] A B\n"
         "                 the values that differ between two files of one kind, binary or\n"
         "                 document in any mix; one line each: path, name, old -> new.\n"
         "                 --layout also shows records stored in another layout.\n"
         "                 Exit status: 0 the same, 1 different, 2 trouble.\n"
         "  tamarak get [--json] FILE PATH...\n"
         "                 the values the paths name; a record's fields one a line\n"
         "  tamarak set FILE PATH=VALUE...\n"
         "                 changes a binary file in place after checking every value;\n"
         "                 nothing is written if one is refused, and the old file is kept\n"
         "                 as FILE.bak. A save's timestamp is left as it was.\n"
         "  --database F   the game's database for names (otherwise RPG_RT.ldb beside the\n"
         "                 file, with RPG_RT.lmt for map names)\n"
         "  --encoding N   the game's code page, as for converting\n"
         "\n"
         "A path joins field names with dots from the file's root record; a list with ids\n"
         "is indexed by id, an array or a list without ids by position counted from 1:\n"
         "  inventory.gold   system.switches[137]   actors[2].current_hp\n"
         "  common_events[3].event_data.commands[1].commands[5].string\n"
         "  inventory.item[12]=5 sets the count of item 12, adding it when not held;\n"
         "  a switch or variable past the end extends the array and its _size.\n"
         "Flags take T/F, on/off or true/false. get and set exit with 0 when done, 1 when\n"
         "a path or value was refused (nothing written), 2 when a file cannot be read.\n";
}
