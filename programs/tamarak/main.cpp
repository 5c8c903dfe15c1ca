// tamarak: converts the game's files, given by path, to XML documents and
// back, many at once.
#include <cstdio>
#include <exception>

#include "argument_expansion.h"
#include "arguments.h"
#include "batch.h"
#include "batch_plan.h"
#include "console.h"
#include "console_window.h"
#include "field_commands.h"
#include "options.h"
#include "translate_command.h"

namespace {

// The exit status of a command line that cannot be used (batch.h has the
// others).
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

int Convert(const Invocation& invocation) {
  // Each file's conversion catches its own exceptions; this is for the
  // planning around them, so that nothing ends the run with a crash's status.
  try {
    std::string error;
    std::vector<PlannedFile> planned = PlanBatch(invocation, error);
    if (!error.empty()) return Usage(error);
    return RunBatch(invocation, planned);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tamarak: nothing more was converted: %s.\n", error.what());
  }
  return kSomeFailed;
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
