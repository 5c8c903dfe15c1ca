// The Windows console: its code page, the arguments in UTF-8, binary
// standard streams and a wait for any key.
#include <windows.h>
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"

namespace {

UINT previous_output_code_page = 0;

// The console outlives the program when it was started from one: leave its
// code page as it was found.
void RestoreOutputCodePage() {
  if (previous_output_code_page != 0) SetConsoleOutputCP(previous_output_code_page);
}

std::string Utf8(const wchar_t* wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

// Replaces argv with the same arguments in UTF-8, taken from the wide
// command line. If the system's split of the command line does not give
// the same number of arguments as the C library's, argv is left alone
// rather than shifted.
void UseUtf8Arguments(int& argc, char**& argv) {
  static std::vector<std::string> storage;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return;
  if (count == argc) {
    for (int i = 0; i < count; ++i) storage.push_back(Utf8(wide[i]));
    for (std::string& argument : storage) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argv = pointers.data();
  }
  LocalFree(wide);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void PrepareConsole(int& argc, char**& argv) {
  if (UINT current = GetConsoleOutputCP(); current != 0 && current != CP_UTF8) {
    if (SetConsoleOutputCP(CP_UTF8)) {
      previous_output_code_page = current;
      std::atexit(RestoreOutputCodePage);
    }
  }
  UseUtf8Arguments(argc, argv);
  // The messages end lines with LF as on every other system; the console
  // shows LF as a new line, and redirected output is byte for byte the
  // same as elsewhere.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The C library reads ahead a buffer of standard input and does not give
  // back what it did not use; without the buffer the program takes only
  // the characters it reads.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void WaitForKey() {
  std::fflush(stdout);
  std::fflush(stderr);
  // In a console window any key will do; the Enter key a line read would
  // need is not what "press a key" means to someone who double-clicked.
  if (IsConsole(GetStdHandle(STD_INPUT_HANDLE))) {
    _getch();
    return;
  }
  std::getchar();
}
