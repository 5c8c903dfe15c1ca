// tamarak: converts the game's files, given by path, to XML documents and
// back, many at once.
#include <chrono>
#include <cstdio>

#include "argument_expansion.h"
#include "arguments.h"
#include "console.h"
#include "console_window.h"
#include "conversion.h"
#include "field_commands.h"
#include "job_runner.h"
#include "options.h"
#include "translate_command.h"

namespace {

// Exit statuses: every file converted, some file failed, unusable command line.
constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

int Usage(const std::string& error) {
  if (error.empty()) {
    std::fputs(HelpText(), stdout);
  } else {
    std::fprintf(stderr, "tamarak: %s\n", error.c_str());
  }
  if (HasOwnConsoleWindow()) WaitForKeyPress();
  return kUsageError;
}

// A failure is reported in one line, whatever the library's message held.
std::string OneLine(std::string message) {
  while (!message.empty() && message.back() == '\n') message.pop_back();
  for (char& c : message)
    if (c == '\n') c = ' ';
  return message + "\n";
}

int Convert(const Invocation& invocation) {
  const bool several = invocation.files.size() > 1;
  Messages messages(several && StderrIsTerminal(), several);
  auto start = std::chrono::steady_clock::now();
  RunCounts counts = RunJobs(invocation.files, invocation.jobs, messages, [&](const std::string& file) {
    FileDiagnostics sink(messages, file);
    tamarak::Result result = ConvertFile(invocation, file, sink);
    if (!result) messages.Lines(OneLine(result.message));
    return result.ok();
  });
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("Converted %zu of %zu file%s, %zu failed, in %.2f s.\n", counts.converted, invocation.files.size(),
              invocation.files.size() == 1 ? "" : "s", counts.failed, seconds.count());
  std::fflush(stdout);
  if (counts.failed > 0 && HasOwnConsoleWindow()) WaitForKeyPress();
  return counts.failed > 0 ? kSomeFailed : kAllConverted;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  if (arguments.empty()) return Usage("");
  // Field paths, values and the translation's folders are no file patterns:
  // they are never expanded.
  if (arguments[0] == "translate") return RunTranslate(arguments);
  if (IsFieldCommand(arguments)) return RunFieldCommand(arguments);
  std::string error;
  const CommandLineShape shape{{"unpack", "pack"}, {"-o", "-d", "-j", "--encoding"}};
  if (!ExpandFileArguments(arguments, shape, error)) return Usage(error);
  Invocation invocation;
  if (!ParseArguments(arguments, invocation, error)) return Usage(error);
  if (invocation.help) {
    std::fputs(HelpText(), stdout);
    return kAllConverted;
  }
  if (invocation.version) {
    std::printf("tamarak %s\n", TAMARAK_VERSION);
    return kAllConverted;
  }
  return Convert(invocation);
}
