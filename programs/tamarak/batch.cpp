#include "batch.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "console_window.h"
#include "file_system.h"
#include "job_runner.h"
#include "messages.h"

namespace {

// A failure is reported in one line, whatever the library's message held.
std::string OneLine(std::string message) {
  while (!message.empty() && message.back() == '\n') message.pop_back();
  for (char& c : message)
    if (c == '\n') c = ' ';
  return message + "\n";
}

// Converts one file; an exception fails that file alone, said in its line.
// Running out of memory is the usual one where the system does not
// overcommit (Windows), and the rest of the batch still converts.
std::string Attempt(const Invocation& invocation, const Job& job, Messages& messages) {
  const std::string stopped = job.input + " could not be converted: ";
  try {
    FileDiagnostics sink(messages, job.input);
    tamarak::Result result = ConvertPlanned(invocation, job, sink);
    return result ? std::string() : result.message;
  } catch (const std::bad_alloc&) {
    return stopped + "there was not enough memory for it; " + job.output + " was left as it was.\n";
  } catch (const std::length_error&) {
    return stopped + "there was not enough memory for it; " + job.output + " was left as it was.\n";
  } catch (const std::exception& error) {
    return stopped + "an unexpected error stopped its conversion (" + error.what() + ").\n";
  } catch (...) {
    return stopped + "an unexpected error stopped its conversion.\n";
  }
}

// -d names a folder that may not exist yet: it is made, with its parents,
// once there is something to write into it.
std::string MakeOutputFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::u8path(folder), error);
  if (!error) return "";
  return "Couldn't create the folder " + folder + ": " +
         tamarak::DescribeError(error.default_error_condition().value()) + "; nothing was converted.\n";
}

void Summary(size_t converted, size_t total, size_t failed, double seconds) {
  std::printf("Converted %zu of %zu file%s, %zu failed, in %.2f s.\n", converted, total, total == 1 ? "" : "s",
              failed, seconds);
  std::fflush(stdout);
}

}  // namespace

int RunBatch(const Invocation& invocation, const std::vector<PlannedFile>& planned) {
  const bool several = planned.size() > 1;
  Messages messages(several && StderrIsTerminal(), several);
  auto start = std::chrono::steady_clock::now();
  std::vector<const Job*> jobs;
  std::vector<std::string> names;
  for (const PlannedFile& file : planned) {
    if (!file.refusal.ok()) {
      messages.Lines(OneLine(file.refusal.message));
      continue;
    }
    jobs.push_back(&file.job);
    names.push_back(file.job.input);
  }
  RunCounts counts;
  std::string unmade = jobs.empty() || invocation.directory.empty() ? "" : MakeOutputFolder(invocation.directory);
  if (!unmade.empty()) {
    messages.Lines(OneLine(unmade));
  } else {
    counts = RunJobs(names, invocation.jobs, messages, [&](size_t i) {
      std::string failure = Attempt(invocation, *jobs[i], messages);
      if (!failure.empty()) messages.Lines(OneLine(failure));
      return failure.empty();
    });
  }
  const size_t failed = planned.size() - counts.converted;
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  Summary(counts.converted, planned.size(), failed, seconds.count());
  if (failed > 0 && HasOwnConsoleWindow()) WaitForKeyPress();
  return failed > 0 ? kSomeFailed : kAllConverted;
}
