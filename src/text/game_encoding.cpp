// The game's code page, from the key "Encoding" of the section "Tamarak"
// in the RPG_RT.ini of its folder.
#include <filesystem>
#include <string>
#include <system_error>

#include "tamarak/files.h"
#include "files/ini_file.h"
#include "text/text_encoding.h"

namespace tamarak {

namespace {

const char kIniName[] = "RPG_RT.ini";

// The code page that a hand-written value starts with ("932x" is 932); 0
// when it starts with none. Such a value is used with a warning rather
// than dropped: a game whose RPG_RT.ini always worked keeps working.
int LeadingCodePage(const std::string& value) {
  int number = TextEncoding::LeadingNumber(value);
  return number > 0 && CodePage::Numbered(number).IsNumber() ? number : 0;
}

// A result's message without its final full stop and line end.
std::string Sentence(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
  return message;
}

std::string DefaultNote() {
  return "the default code page " + std::to_string(CodePage::DefaultNumber()) + " is used instead.";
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

std::string GameSettingsPath(const std::string& folder) {
  if (folder.empty()) return kIniName;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + kIniName;
  return folder + "/" + kIniName;
}

bool HasGameSettings(const std::string& folder) {
  std::error_code error;
  std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(GameSettingsPath(folder)), error);
  return std::filesystem::exists(status);
}

CodePage GameEncoding(const std::string& folder, DiagnosticSink* diagnostics) {
  std::string path = GameSettingsPath(folder);
  IniFile ini(path);
  if (ini.ErrorLine() == -1) {
    // No RPG_RT.ini is normal: the game uses the default code page.
    const Result& opened = ini.OpenResult();
    if (opened.status != Status::kMissing) Warn(diagnostics, path, Sentence(opened.message) + "; " + DefaultNote());
    return CodePage();
  }
  // An empty value, like a missing key, asks for the default code page;
  // so does "0", as it does wherever a code page is named.
  std::string value = ini.Get("Tamarak", "Encoding", "");
  CodePage page(value);
  if (page.IsNumber()) return page;
  const std::string said = "The Encoding value \"" + value + "\" in " + kIniName;
  if (int leading = LeadingCodePage(value)) {
    const std::string number_text = std::to_string(leading);
    Warn(diagnostics, path,
         said + " is no code page number; the number it starts with, " + number_text +
             ", is used. Write it as Encoding=" + number_text + ", or as the game's code page if that is another.");
    return CodePage::Numbered(leading);
  }
  Warn(diagnostics, path,
       said + " is no code page number; " + DefaultNote() + " Set it to the game's code page, for example Encoding=932 for a Japanese game.");
  return CodePage();
}

}  // namespace tamarak
