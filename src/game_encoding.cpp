// The game's code page, from the key "Encoding" of the section "Tamarak"
// in the RPG_RT.ini of its folder.
#include <string>

#include "tamarak/files.h"
#include "tamarak/ini_file.h"
#include "tamarak/text_encoding.h"

namespace tamarak {

namespace {

const char kIniName[] = "RPG_RT.ini";

std::string IniPath(const std::string& folder) {
  if (folder.empty()) return kIniName;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + kIniName;
  return folder + "/" + kIniName;
}

// Whether `value` starts with a positive number, as atoi reads it; the
// converter reads code page names that way ("932abc" is 932).
bool StartsWithPositiveNumber(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  if (i < value.size() && value[i] == '+') ++i;
  while (i < value.size() && value[i] == '0') ++i;
  return i < value.size() && value[i] >= '1' && value[i] <= '9';
}

// Whether `value` is the number 0, which names no code page at all.
bool IsZero(const std::string& value) {
  size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  if (value[i] == '+') ++i;
  size_t end = value.find_last_not_of(" \t") + 1;
  return i < end && value.find_first_not_of('0', i) >= end;
}

// A result's message without its final full stop and line end.
std::string Sentence(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
  return message;
}

std::string DefaultNote() {
  return "the default code page " + std::to_string(TextEncoding::DefaultCodePage()) + " is used instead.";
}

void Warn(DiagnosticSink* diagnostics, const std::string& path, const std::string& text) {
  Diagnostic diagnostic;
  diagnostic.severity = Diagnostic::Severity::kWarning;
  diagnostic.file = path;
  diagnostic.text = text;
  if (diagnostics) {
    diagnostics->Report(diagnostic);
  } else {
    StderrDiagnostics().Report(diagnostic);
  }
}

}  // namespace

std::string GameEncoding(const std::string& folder, DiagnosticSink* diagnostics) {
  std::string path = IniPath(folder);
  IniFile ini(path);
  if (ini.ErrorLine() == -1) {
    // No RPG_RT.ini is normal: the game uses the default code page.
    const Result& opened = ini.OpenResult();
    if (opened.status != Status::kMissing) Warn(diagnostics, path, Sentence(opened.message) + "; " + DefaultNote());
    return "";
  }
  // An empty value, like a missing key, asks for the default code page.
  std::string value = ini.Get("Tamarak", "Encoding", "");
  if (value.empty()) return "";
  if (StartsWithPositiveNumber(value)) return value;
  const char* what = IsZero(value) ? " is not a code page; " : " is no code page number; ";
  Warn(diagnostics, path,
       "The Encoding value \"" + value + "\" in " + kIniName + what + DefaultNote() +
           " Set it to the game's code page, for example Encoding=932 for a Japanese game.");
  return "";
}

}  // namespace tamarak
