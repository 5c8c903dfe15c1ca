/*
 * Runs the translate command: export turns a game folder's texts into a PO template, import puts a
 * translated PO file back into game files. RunTranslate parses the arguments into one
 * TranslateInvocation and hands it, read-only, to Export or Import. Those two check the operands,
 * fill in the library's options, let the library do the work and turn its Result into messages and
 * an exit status. Nothing is kept between runs. Results go to stdout, errors to stderr, so a
 * script can tell them apart.
 */
#include "translate_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "tamarak/files.h"
#include "tamarak/translation.h"

namespace {

// The exit statuses of Export, Import and RunTranslate. The last paragraph of kHelp promises these
// numbers to users, so both have to change together.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

const char kHelp[] =
    "Usage: tamarak translate export GAME_FOLDER [-o FILE.pot] [--encoding N]\n"
    "       tamarak translate import GAME_FOLDER FILE.po (-d OUT_FOLDER | --in-place)\n"
    "                                [--encoding N] [--lossy]\n"
    "\n"
    "export writes a PO template (UTF-8) of every text the player sees: the database's\n"
    "names, descriptions, battle messages and terms, and the message boxes and choices\n"
    "of the maps, common events and troop battles. Without -o it is GAME_FOLDER's name\n"
    "with .pot. Translate it with any PO editor (msginit makes the first FILE.po).\n"
    "\n"
    "import puts the translations of FILE.po into the game's RPG_RT.ldb and MapNNNN.lmu\n"
    "and writes them, with RPG_RT.lmt and RPG_RT.ini, into OUT_FOLDER (created when\n"
    "missing). Only the translated texts and the lengths around them change: entries\n"
    "without a translation or marked fuzzy, and entries whose msgid is no longer the\n"
    "game's text, keep the original. A message of more than 4 lines (what a box shows)\n"
    "continues in further boxes; a choice keeps the number of '/' of its original,\n"
    "since '/' separates the choices of a list.\n"
    "\n"
    "Options:\n"
    "  -o FILE.pot     export: where to write the template\n"
    "  -d OUT_FOLDER   import: the folder of the translated files\n"
    "  --in-place      import: replace the game's own files (OUT_FOLDER is GAME_FOLDER),\n"
    "                  each kept as FILE.bak; a FILE.bak already there, from an earlier\n"
    "                  import, is left as it is, so it keeps the untranslated file\n"
    "  --encoding N    import: the code page of the translated texts, e.g. 1252, 932;\n"
    "                  the game's own otherwise. Untranslated texts and file names keep\n"
    "                  their bytes; RPG_RT.ini in OUT_FOLDER names the new code page.\n"
    "                  export: the game's code page, as --game-encoding\n"
    "  --game-encoding N  the game's code page, where its RPG_RT.ini names none\n"
    "  --lossy         import: write ? for characters the code page lacks, instead of\n"
    "                  writing nothing\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing written, unless the message lists the files\n"
    "already replaced), 2 the command line cannot be used.\n";

// An empty string means that the option was not given; Export and Import test for it with empty()
// to pick their defaults.
struct TranslateInvocation {
  std::string action;
  std::vector<std::string> operands;
  std::string output;
  std::string out_folder;
  std::string encoding;
  std::string game_encoding;
  bool in_place = false;
  bool lossy = false;
  bool help = false;
};

// Options and operands may come in any order. On false, `out` may be partly filled and only
// `error` is meant to be used.
bool Parse(const std::vector<std::string>& arguments, TranslateInvocation& out, std::string& error) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    const size_t equals = name.find('=');
    // Only long options carry a value after '='. --encoding=932 splits into the name --encoding
    // and the value 932, while an operand such as a=b.po stays whole.
    const bool inline_value = name.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inline_value) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // Takes the value after '=' when there is one, otherwise the next argument. i is captured by
    // reference, so that argument is stepped over and not read again as an operand. False when the
    // command line ends first.
    auto take = [&](std::string& into) {
      if (!inline_value) {
        if (i + 1 >= arguments.size()) return false;
        value = arguments[++i];
      }
      into = value;
      return true;
    };
    bool ok = true;
    if (name == "--help" || name == "-h") {
      out.help = true;
    } else if (name == "--in-place") {
      out.in_place = true;
    } else if (name == "--lossy") {
      out.lossy = true;
    } else if (name == "-o") {
      ok = take(out.output);
    } else if (name == "-d") {
      ok = take(out.out_folder);
    } else if (name == "--encoding") {
      ok = take(out.encoding);
    } else if (name == "--game-encoding") {
      ok = take(out.game_encoding);
    } else if (name.size() > 1 && name[0] == '-') {
      error = "unknown option " + name + " (see tamarak translate --help)";
      return false;
    } else if (out.action.empty()) {
      out.action = name;
    } else {
      out.operands.push_back(name);
    }
    if (!ok) {
      error = name + " needs a value";
      return false;
    }
  }
  return true;
}

// Counts for the person who runs it: texts per file and per kind.
void PrintCounts(const std::vector<tamarak::TranslatableText>& texts, const std::string& path) {
  // Maps keep their keys sorted, so the kinds print in a stable order; `files` serves only to
  // count the distinct file names.
  std::map<std::string, int> files, kinds;
  for (const tamarak::TranslatableText& text : texts) {
    ++files[text.file];
    ++kinds[text.kind];
  }
  std::printf("Wrote %zu texts to %s:", texts.size(), path.c_str());
  for (const auto& kind : kinds) std::printf(" %s %d,", kind.first.c_str(), kind.second);
  std::printf(" in %zu files.\n", files.size());
}

// The name of the game's folder ("." and a trailing slash resolved).
std::string GameName(const std::string& folder) {
  // Made absolute first so that "." has a name to give: in /games/quest it becomes /games/quest/.
  // and, normalized, /games/quest/.
  std::filesystem::path game = std::filesystem::absolute(std::filesystem::u8path(folder)).lexically_normal();
  // A path ending in a slash has an empty last part; its parent here is /games/quest, whose last
  // part is quest.
  if (!game.has_filename()) game = game.parent_path();
  return game.filename().u8string();
}

// Lists the texts before opening the output, so a game that cannot be read leaves an existing
// template untouched.
int Export(const TranslateInvocation& invocation) {
  if (invocation.operands.size() != 1) {
    std::fprintf(stderr, "tamarak translate export: give one game folder (see tamarak translate --help)\n");
    return kUsageError;
  }
  const std::string folder = invocation.operands[0];
  tamarak::TranslationOptions options;
  // Export writes no game file, so its --encoding can only mean the game's.
  options.encoding = invocation.game_encoding.empty() ? invocation.encoding : invocation.game_encoding;
  tamarak::StderrDiagnostics diagnostics(true);
  options.diagnostics = &diagnostics;
  std::vector<tamarak::TranslatableText> texts;
  tamarak::Result result = tamarak::ListTexts(folder, texts, options);
  if (!result) {
    std::fputs(result.message.c_str(), stderr);
    return kFailed;
  }
  std::string path = invocation.output;
  if (path.empty()) path = GameName(folder) + ".pot";
  const std::string text = tamarak::TemplateText(texts, GameName(folder));
  // Binary mode keeps the line ends of TemplateText as they are on Windows too.
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes what is still buffered, so the test below also catches a disk that fills up at
  // the last write; a failed open shows there as well.
  out.close();
  if (!out) {
    std::fprintf(stderr, "Couldn't write %s.\n", path.c_str());
    return kFailed;
  }
  PrintCounts(texts, path);
  return kDone;
}

// Compares what the paths lead to, not their spelling, so "." or a link to the folder matches.
// With the error_code form a missing folder gives false instead of an exception, which lets an
// OUT_FOLDER yet to be created pass.
bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error);
}

int Import(const TranslateInvocation& invocation) {
  if (invocation.operands.size() != 2) {
    std::fprintf(stderr, "tamarak translate import: give the game folder and the PO file (see tamarak translate --help)\n");
    return kUsageError;
  }
  const std::string folder = invocation.operands[0];
  std::string out_folder = invocation.out_folder;
  // A folder given with -d is kept even with --in-place; only without one does the game's own
  // folder become the output.
  if (invocation.in_place && out_folder.empty()) out_folder = folder;
  if (out_folder.empty()) {
    std::fprintf(stderr, "tamarak translate import: say where to write the translated game: -d OUT_FOLDER\n");
    return kUsageError;
  }
  if (SameFolder(folder, out_folder) && !invocation.in_place) {
    std::fprintf(stderr,
                 "tamarak translate import: %s is the game's own folder; its files would be replaced. Give another "
                 "folder with -d, or --in-place to replace them.\n",
                 out_folder.c_str());
    return kUsageError;
  }
  tamarak::ImportOptions options;
  // Two code pages are at work: this one is for the game as it is, output_encoding for the
  // translated texts. Unlike in Export, --encoding does not stand in for the game's.
  options.encoding = invocation.game_encoding;
  options.output_encoding = invocation.encoding;
  options.lossy = invocation.lossy;
  // OUT_FOLDER may be a folder an archive brought, with links and pipes
  // where the files go: the rules of the other programs' writes.
  options.guard_writes = true;
  tamarak::StderrDiagnostics diagnostics(true);
  options.diagnostics = &diagnostics;
  // Read after a failure too: its counts choose the hints below.
  tamarak::ImportSummary summary;
  tamarak::Result result = tamarak::ImportTranslations(folder, invocation.operands[1], out_folder, options, &summary);
  if (!result) {
    std::fputs(result.message.c_str(), stderr);
    if (result.status == tamarak::Status::kProblems && summary.lacking > 0)
      std::fputs("Change those translations, choose a code page that has the characters with --encoding, or allow "
                 "? in their place with --lossy.\n",
                 stderr);
    // Not an else: one import can meet both problems, and then both hints are printed.
    if (result.status == tamarak::Status::kProblems && summary.separators > 0)
      std::fputs("Give each of those choices as many '/' as its original has (none, mostly).\n", stderr);
    return kFailed;
  }
  // The second half of each entry tells whether that file changed: five entries, two of them true,
  // give 2 files changed and 3 copied unchanged.
  int changed = 0;
  for (const auto& file : summary.changed) changed += file.second ? 1 : 0;
  std::printf("Translated %d texts (%d untranslated, %d fuzzy kept, %d stale, %d unknown) into %s: %d files changed, "
              "%zu copied unchanged.\n",
              summary.translated, summary.untranslated, summary.fuzzy, summary.stale, summary.unknown,
              out_folder.c_str(), changed, summary.changed.size() - static_cast<size_t>(changed));
  auto baks = [](const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& file : files) out += (out.empty() ? "" : ", ") + file + ".bak";
    return out;
  };
  if (!summary.backed_up.empty())
    std::printf("Kept the replaced files as they were: %s.\n", baks(summary.backed_up).c_str());
  if (!summary.backups_kept.empty())
    std::printf("Left as they were, from before an earlier import: %s.\n", baks(summary.backups_kept).c_str());
  if (summary.split > 0)
    std::printf("%d message%s had more lines than a box shows and continue in further boxes.\n", summary.split,
                summary.split == 1 ? "" : "s");
  if (!invocation.encoding.empty())
    std::printf("RPG_RT.ini in %s names code page %s; the game engine shows it only on a system whose code page "
                "for programs that are not Unicode is %s.\n",
                out_folder.c_str(), invocation.encoding.c_str(), invocation.encoding.c_str());
  return kDone;
}

}  // namespace

int RunTranslate(const std::vector<std::string>& arguments) {
  TranslateInvocation invocation;
  std::string error;
  // An unusable option wins over --help, since parsing fails before the help flag is looked at.
  if (!Parse(arguments, invocation, error)) {
    std::fprintf(stderr, "tamarak translate: %s\n", error.c_str());
    return kUsageError;
  }
  if (invocation.help || invocation.action.empty()) {
    // Help that was asked for is a result, on stdout with status 0; help shown because no action
    // was given is an error, on stderr with status 2.
    std::fputs(kHelp, invocation.help ? stdout : stderr);
    return invocation.help ? kDone : kUsageError;
  }
  if (invocation.action == "export") return Export(invocation);
  if (invocation.action == "import") return Import(invocation);
  std::fprintf(stderr, "tamarak translate: %s is neither export nor import (see tamarak translate --help)\n",
               invocation.action.c_str());
  return kUsageError;
}
