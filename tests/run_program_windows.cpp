// Starting a program on Windows: CreateProcessW with the three files as
// its inherited standard handles.
#include <windows.h>

#include "run_program.h"

namespace test {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// One argument quoted so that the C runtime's command-line parser gives it
// back unchanged: backslashes are literal except before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

HANDLE OpenInherited(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The exit status, or -1 when the program had to be stopped.
int Wait(HANDLE process, int timeout_seconds) {
  if (WaitForSingleObject(process, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    return -1;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return -1;
  return static_cast<int>(code);
}

}  // namespace

Started StartAndWait(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                     const std::string& input_path, const std::string& out_path, const std::string& err_path,
                     int timeout_seconds) {
  Started started;
  // The child gets this same open file, so its reading moves our position.
  HANDLE in = OpenInherited(input_path, GENERIC_READ, OPEN_EXISTING);
  HANDLE out = OpenInherited(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = OpenInherited(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
    std::wstring line;
    AppendQuoted(line, Wide(program));
    for (const std::string& argument : arguments) {
      line += L' ';
      AppendQuoted(line, Wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, Wide(folder).c_str(), &startup,
                       &process)) {
      CloseHandle(process.hThread);
      started.status = Wait(process.hProcess, timeout_seconds);
      CloseHandle(process.hProcess);
      LARGE_INTEGER position{};
      if (SetFilePointerEx(in, LARGE_INTEGER{}, &position, FILE_CURRENT)) started.consumed = position.QuadPart;
    }
  }
  for (HANDLE h : {in, out, err})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return started;
}

}  // namespace test
