/*
 * Turns the command line into an Invocation and builds the help text. ParseArguments takes an
 * optional verb, then walks the remaining arguments, handing options to ParseOption and collecting
 * the others as files. Rules that involve several options are checked only after the walk, so
 * options and files may come in any order. A failure returns false with the reason in `error`, and
 * the Invocation may then be partly filled.
 */
#include "options.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "field_commands.h"
#include "tamarak/code_page.h"

namespace {

// A whole positive number, nothing else.
bool ReadCount(const std::string& text, int& out) {
  // Six digits at most keep the number within int, so atoi cannot overflow: 999999 is the largest
  // accepted. "000" passes this test but is refused below as not positive.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::atoi(text.c_str());
  return out > 0;
}

// The value of an option: the next argument, or what follows "=" in
// "--name=value".
bool TakeValue(const std::vector<std::string>& arguments, size_t& i, const std::string& inline_value,
               bool has_inline, std::string& value) {
  if (has_inline) {
    value = inline_value;
    return true;
  }
  if (i + 1 >= arguments.size()) return false;
  // Moves the caller's index onto the value, so that the loop in ParseArguments steps past it and
  // does not take it for a file.
  value = arguments[++i];
  return true;
}

// The code page of --encoding, checked here: a name that is no code page,
// or one that cannot be converted, makes the command line unusable rather
// than every file fail for the same reason.
bool ReadEncoding(const std::string& value, std::string& error) {
  tamarak::Result checked = tamarak::CodePage(value).Check();
  if (checked) return true;
  // The message becomes the tail of a longer line, so its closing full stops and line ends are
  // removed and a leading ASCII capital is lowered: "Not known.\n" would end up as "not known".
  std::string reason = checked.message;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  error = "--encoding " + value + ": " + reason;
  return false;
}

// Handles the option at `i`. On return `i` is at the last argument used: the option itself, or its
// value when that was a separate argument.
bool ParseOption(const std::vector<std::string>& arguments, size_t& i, Invocation& invocation, std::string& error) {
  std::string name = arguments[i];
  std::string inline_value;
  size_t equals = name.find('=');
  // Only names with two dashes are split at "=": "--encoding=932" gives "--encoding" and "932",
  // while "-j=4" stays whole and is refused as unknown. The first "=" counts, so a value may
  // contain others.
  bool has_inline = name.compare(0, 2, "--") == 0 && equals != std::string::npos;
  if (has_inline) {
    inline_value = name.substr(equals + 1);
    name.resize(equals);
  }
  bool* flag = name == "--help" || name == "-h" ? &invocation.help
               : name == "--version"              ? &invocation.version
               : name == "--stamp"                ? &invocation.stamp
                                                  : nullptr;
  if (flag) {
    *flag = true;
    return true;
  }
  std::string value;
  // Checked before a value is taken, while `i` is still at the option, so the message can quote
  // the argument as it was typed.
  if (name != "-o" && name != "-d" && name != "-j" && name != "--encoding") {
    error = "unknown option " + arguments[i] + " (tamarak --help lists the options)";
    return false;
  }
  // An empty value, as in "--encoding=" or an empty argument after -d, is refused as well: an
  // empty output or directory means elsewhere that the option was not given.
  if (!TakeValue(arguments, i, inline_value, has_inline, value) || value.empty()) {
    error = "option " + name + " needs a value";
    return false;
  }
  // A repeated option replaces the earlier value, so the last one counts.
  if (name == "-o") invocation.output = value;
  if (name == "-d") invocation.directory = value;
  if (name == "--encoding") {
    // Checked before it is stored, so a refused name never reaches the Invocation.
    if (!ReadEncoding(value, error)) return false;
    invocation.encoding = value;
    invocation.encoding_given = true;
  }
  if (name == "-j" && !ReadCount(value, invocation.jobs)) {
    error = "-j needs a number of files at once, 1 or more, not " + value;
    return false;
  }
  return true;
}

bool CheckCombination(const Invocation& invocation, std::string& error) {
  // Help and version need no files, so they pass before the checks that would refuse such a
  // command line.
  if (invocation.help || invocation.version) return true;
  if (invocation.files.empty()) {
    error = "no files given (tamarak --help says how to use it)";
    return false;
  }
  // main expands the file arguments before they are parsed, so this counts the resulting files:
  // one pattern that matched three files is refused with -o.
  if (!invocation.output.empty() && invocation.files.size() > 1) {
    error = "-o names one output file, but " + std::to_string(invocation.files.size()) +
            " files were given; use -d DIR for several";
    return false;
  }
  if (!invocation.output.empty() && !invocation.directory.empty()) {
    error = "-o and -d cannot be used together; give the folder in the path of -o";
    return false;
  }
  return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments, Invocation& invocation, std::string& error) {
  size_t i = 0;
  // The verb is recognised only as the very first argument. In "-j 4 pack", the word "pack" is
  // taken as a file.
  if (!arguments.empty() && (arguments[0] == "unpack" || arguments[0] == "pack")) {
    invocation.verb = arguments[0] == "unpack" ? Verb::kUnpack : Verb::kPack;
    i = 1;
  }
  bool options_done = false;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The first "--" ends the options and is itself dropped. Whatever follows is a file, even a
    // name such as "-old.lmu" or a second "--". A lone "-" counts as a file anywhere.
    if (!options_done && argument == "--") {
      options_done = true;
    } else if (!options_done && argument.size() > 1 && argument[0] == '-') {
      if (!ParseOption(arguments, i, invocation, error)) return false;
    } else {
      invocation.files.push_back(argument);
    }
  }
  // ReadCount accepts no 0, so a 0 here cannot come from -j. hardware_concurrency may return 0
  // when the number of cores is unknown, hence the minimum of one; 1u matches its unsigned type,
  // as std::max needs both arguments alike.
  if (invocation.jobs == 0) invocation.jobs = std::max(1u, std::thread::hardware_concurrency());
  return CheckCombination(invocation, error);
}

// The code page used where RPG_RT.ini names none (the platform's choice in
// CodePage::DefaultNumber).
#ifdef _WIN32
#define TAMARAK_FALLBACK_CODE_PAGE "the system's code page (932 on a Japanese system)"
#else
#define TAMARAK_FALLBACK_CODE_PAGE "1252 (Western European)"
#endif

// The conversion's part of --help.
static const char* ConversionHelp() {
  // The compiler joins these adjacent literals into one string, so the fallback code page has to
  // be a macro for a literal; a variable could not stand in the middle. Each line brings its own
  // line end.
  return "Usage: tamarak [unpack | pack] [options] FILE...\n"
         "       tamarak diff | get | set ... (values by field path, below)\n"
         "\n"
         "Converts the files of a game made with the game engine to XML documents and back:\n"
         "saves (SaveNN.lsd), the database (RPG_RT.ldb), maps (MapNNNN.lmu) and the map\n"
         "tree (RPG_RT.lmt). The kind of each file is read from its contents, not its name.\n"
         "\n"
         "  tamarak unpack FILE...   writes the document FILE.xml beside each binary file\n"
         "                           (RPG_RT.ldb -> RPG_RT.ldb.xml)\n"
         "  tamarak pack FILE.xml... writes the binary file named by removing .xml, or by\n"
         "                           putting the kind's extension in its place\n"
         "                           (Map0001.lmu.xml -> Map0001.lmu, Save03.xml -> Save03.lsd)\n"
         "  tamarak FILE...          converts each file the way its kind implies: a binary\n"
         "                           file to its document, a document to its binary file\n"
         "  tamarak translate ...    a game's texts to a PO template and translations back\n"
         "                           (tamarak translate --help)\n"
         "\n"
         "A folder given as FILE stands for the game files in it (.lsd, .ldb, .lmu, .lmt),\n"
         "or for its documents (.xml) with pack; not for those of the folders inside it.\n"
         "An input whose output is another input, and two inputs with one output, are\n"
         "not converted (the others are), since one file's contents would be lost.\n"
         "\n"
         "Options:\n"
         "  -o OUT          write the output to OUT (one input file only)\n"
         "  -d DIR          write the outputs into the folder DIR, made if it is missing\n"
         "  --encoding N    the game's code page, e.g. 1252, 932, 950; otherwise the one\n"
         "                  RPG_RT.ini names in the folder of the binary file (the input's\n"
         "                  when unpacking, the output's when packing; with no RPG_RT.ini\n"
         "                  there, a document is packed in the code page it records),\n"
         "                  otherwise " TAMARAK_FALLBACK_CODE_PAGE "\n"
         "  -j N            convert N files at once (default: the number of cores)\n"
         "  --stamp         store the current time as the timestamp of packed saves\n"
         "                  (otherwise a save keeps the time its document holds)\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "\n"
         "The files converted at once take at most about 1 GiB of memory together: a file\n"
         "waits while the others hold it. A file whose records would take more than\n"
         "256 MiB is not converted (the others are); no real file comes near that.\n"
         "\n"
         "Nothing is written from a document that is not well-formed or has problems, and\n"
         "a file is only replaced once its new contents were written in full. A document\n"
         "edited since its binary file was saved is kept as FILE.xml.bak before unpack\n"
         "replaces it.\n"
         "Exit status: 0 when every file was converted, 1 when any failed, 2 when the\n"
         "command line cannot be used.\n";
}

// The text is static because the caller gets a pointer into it: it is joined on the first call and
// stays valid for later ones, and the caller must not free it.
const char* HelpText() {
  static const std::string text = std::string(ConversionHelp()) + "\n" + FieldCommandsHelp();
  return text.c_str();
}

#undef TAMARAK_FALLBACK_CODE_PAGE
