// The Windows console: its code page, the arguments in UTF-8, binary
// standard streams, a wait for any key, and a last word when the program
// stops on a fault.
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

// The C runtime's own expansion of wildcards in argv stays off: tamarak
// expands them itself, only where an argument names files, and argv must
// keep the count of the wide command line's arguments (see below).
extern "C" {
int _dowildcard = 0;
}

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

// The program's name as the fault report gives it, kept from the start:
// when the fault comes, the heap may be unusable.
char program_name[64] = "the program";

void KeepProgramName(const char* argv0) {
  if (!argv0) return;
  const char* name = argv0;
  for (const char* c = argv0; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
  size_t length = 0;
  while (name[length] && name[length] != '.' && length + 1 < sizeof program_name) ++length;
  if (length == 0) return;
  for (size_t i = 0; i < length; ++i) program_name[i] = name[i];
  program_name[length] = '\0';
}

// Appends to a fixed buffer; no allocation, no C library state.
struct FixedText {
  char text[512];
  size_t size = 0;
  void Add(const char* part) {
    while (*part && size + 1 < sizeof text) text[size++] = *part++;
  }
  void AddHex(unsigned long value) {
    char digits[9];
    for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 0xF];
    digits[8] = '\0';
    Add(digits);
  }
};

void WriteToStderr(const FixedText& message) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.text, static_cast<DWORD>(message.size), &written, nullptr);
}

// Unless it is stopped here, a fault in any thread ends the process with
// whatever status the system's debugger gives it, which can be 0, and with
// no word of what happened. The report goes straight to the error handle
// (the C library's streams may be locked by the faulting thread), and a
// second fault in another thread waits for the first report to end the
// process.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
  static volatile LONG reporting = 0;
  if (InterlockedExchange(&reporting, 1) != 0) {
    Sleep(INFINITE);
  }
  FixedText message;
  message.Add("\n");
  message.Add(program_name);
  message.Add(" stopped on an internal fault (exception 0x");
  message.AddHex(fault && fault->ExceptionRecord ? fault->ExceptionRecord->ExceptionCode : 0);
  message.Add(") before it finished.\n"
              "Every file it had not finished writing was left as it was; unfinished temporary copies\n"
              "beside them may be deleted. Please report this fault with the files that caused it.\n");
  WriteToStderr(message);
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) {
    // The console window closes with the program: keep it readable.
    FixedText prompt;
    prompt.Add("Press Enter to close this window.\n");
    WriteToStderr(prompt);
    char line[16];
    DWORD read = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), line, sizeof line, &read, nullptr);
  }
  TerminateProcess(GetCurrentProcess(), kFaultStatus);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void PrepareConsole(int& argc, char**& argv) {
  KeepProgramName(argc > 0 ? argv[0] : nullptr);
  SetUnhandledExceptionFilter(ReportFault);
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
