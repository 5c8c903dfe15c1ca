#include "batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "console_window.h"
#include "tamarak/file_access.h"
#include "job_runner.h"
#include "left_as_it_was.h"
#include "memory_pool.h"
#include "messages.h"
#include "tamarak/read_limits.h"

namespace {

// A failure is reported in one line, whatever the library's message held.
std::string OneLine(std::string message) {
  while (!message.empty() && message.back() == '\n') message.pop_back();
  for (char& c : message)
    if (c == '\n') c = ' ';
  return message + "\n";
}

// Keeps a conversion's diagnostics until it is known whether they stand:
// those of a read refused for its allowance are said again by the read
// that follows, or were about that refusal. Past a few hundred, or where no
// read follows, they go on as they come, so that holding them stays small.
class HeldDiagnostics : public tamarak::DiagnosticSink {
 public:
  HeldDiagnostics(tamarak::DiagnosticSink& sink, bool hold) : sink_(sink), passing_(!hold) {}
  void Report(const tamarak::Diagnostic& diagnostic) override {
    if (passing_) {
      sink_.Report(diagnostic);
      return;
    }
    held_.push_back(diagnostic);
    if (held_.size() >= kMaxHeld) PassOn();
  }
  void PassOn() {
    for (const tamarak::Diagnostic& diagnostic : held_) sink_.Report(diagnostic);
    held_.clear();
    passing_ = true;
  }

 private:
  static constexpr size_t kMaxHeld = 500;
  tamarak::DiagnosticSink& sink_;
  bool passing_;
  std::vector<tamarak::Diagnostic> held_;
};

size_t FileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
  return error ? 0 : static_cast<size_t>(std::min<uintmax_t>(size, std::numeric_limits<size_t>::max() / 4));
}

// The records of real files take a few times their file's size at most
// (the largest database, about 5 MiB); so much, and at least 32 MiB, is
// what a file may take at first. Only hostile or broken files need more.
size_t FirstAllowance(size_t file_size) {
  const size_t floor = size_t(32) << 20;
  if (file_size > tamarak::kMaxRecordBytes / 8) return tamarak::kMaxRecordBytes;
  return std::min(tamarak::kMaxRecordBytes, std::max(floor, 8 * file_size));
}

tamarak::Result ConvertAllowed(const Invocation& invocation, const Job& job, size_t allowance,
                               tamarak::DiagnosticSink& sink, bool& exceeded) {
  tamarak::RecordAllowance records(allowance);
  tamarak::Result result = ConvertPlanned(invocation, job, sink);
  exceeded = records.Exceeded();
  return result;
}

// The C library keeps what a thread freed for that thread's next use; with
// many threads that would hold far more than the shares of the pool. It is
// given back after a file whose share was larger than kGiveBackAfter, not
// after every file: giving it back walks every thread's heap, and the
// pages given back are faulted in again by the next file, which took a
// fifth of the time of packing a game of 400 maps with 15 jobs. After a
// large file it pays: 30 made 2 MB saves (documents of 13.6 MB, shares of
// 136 MB) packed with 15 jobs peak at 46-50 MB giving back after each,
// 67-79 MB not.
// Under a sanitizer the C library's allocator is not the one in use, and
// trimming its empty heaps would crash.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAMARAK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TAMARAK_OWN_ALLOCATOR 1
#endif
#endif
constexpr size_t kGiveBackAfter = size_t(128) << 20;
void GiveBackFreedMemory() {
#if defined(__GLIBC__) && !defined(TAMARAK_OWN_ALLOCATOR)
  malloc_trim(0);
#endif
}

// Converts within a share of the pool: the records' allowance and twice
// the input (its bytes, and the texts made of them). A file whose records
// go beyond its first allowance is converted again with the library's
// whole limit, waiting until the others leave room for it; beyond that
// limit it fails alone.
tamarak::Result ConvertWithin(const Invocation& invocation, const Job& job, MemoryPool& pool,
                              tamarak::DiagnosticSink& sink) {
  const size_t size = FileSize(job.input);
  for (size_t allowance = FirstAllowance(size);; allowance = tamarak::kMaxRecordBytes) {
    const size_t share_bytes = allowance + 2 * size;
    PoolShare share(pool, share_bytes);
    const bool last = allowance >= tamarak::kMaxRecordBytes;
    HeldDiagnostics held(sink, !last);
    bool exceeded = false;
    tamarak::Result result = ConvertAllowed(invocation, job, allowance, held, exceeded);
    if (share_bytes > kGiveBackAfter || exceeded) GiveBackFreedMemory();
    if (!exceeded || last) {
      held.PassOn();
      return result;
    }
  }
}

// Converts one file; an exception fails that file alone, said in its line.
// Running out of memory is the usual one where the system does not
// overcommit (Windows), and the rest of the batch still converts.
std::string Attempt(const Invocation& invocation, const Job& job, MemoryPool& pool, Messages& messages) {
  const std::string stopped = job.input + " could not be converted: ";
  try {
    FileDiagnostics sink(messages, job.input);
    tamarak::Result result = ConvertWithin(invocation, job, pool, sink);
    return result ? std::string() : result.message;
  } catch (const std::bad_alloc&) {
    return stopped + "there was not enough memory for it; " + LeftAsItWas(job.output);
  } catch (const std::length_error&) {
    return stopped + "there was not enough memory for it; " + LeftAsItWas(job.output);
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

// With several threads the largest files are taken first, so that the
// batch does not wait at its end for one large file begun last: the
// database sorts after the maps by name, and a game of 400 maps with 15
// jobs packs in 0.83 of the time (unpacks in 0.89) this way. The lines of
// the files come in about that order. One thread keeps the order planned
// (by name within a folder), which costs it nothing.
void LargestFirst(std::vector<const Job*>& jobs) {
  std::vector<std::pair<size_t, const Job*>> sized;
  for (const Job* job : jobs) sized.emplace_back(FileSize(job->input), job);
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < jobs.size(); ++i) jobs[i] = sized[i].second;
}

}  // namespace

int RunBatch(const Invocation& invocation, const std::vector<PlannedFile>& planned) {
  const bool several = planned.size() > 1;
  Messages messages(several && StderrIsTerminal(), several);
  auto start = std::chrono::steady_clock::now();
  std::vector<const Job*> jobs;
  for (const PlannedFile& file : planned) {
    if (!file.refusal.ok()) {
      messages.Lines(OneLine(file.refusal.message));
      continue;
    }
    jobs.push_back(&file.job);
  }
  if (invocation.jobs > 1) LargestFirst(jobs);
  std::vector<std::string> names;
  for (const Job* job : jobs) names.push_back(job->input);
  RunCounts counts;
  std::string unmade = jobs.empty() || invocation.directory.empty() ? "" : MakeOutputFolder(invocation.directory);
  if (!unmade.empty()) {
    messages.Lines(OneLine(unmade));
  } else {
    MemoryPool pool(kBatchMemory);
    // Each folder of a batch synced once, at its end, rather than after
    // each file: half the syncs of a batch. One file keeps the
    // replacement's own sync, done before its line is printed.
    std::unique_ptr<tamarak::FolderSyncBatch> folder_syncs;
    if (several) folder_syncs = std::make_unique<tamarak::FolderSyncBatch>();
    counts = RunJobs(names, invocation.jobs, messages, [&](size_t i) {
      const tamarak::FolderSyncBatch::Member member(folder_syncs.get());
      std::string failure = Attempt(invocation, *jobs[i], pool, messages);
      if (!failure.empty()) messages.Lines(OneLine(failure));
      return failure.empty();
    });
    // Before the summary, so that what it reports is on disk.
    folder_syncs.reset();
  }
  const size_t failed = planned.size() - counts.converted;
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  Summary(counts.converted, planned.size(), failed, seconds.count());
  if (failed > 0 && HasOwnConsoleWindow()) WaitForKeyPress();
  return failed > 0 ? kSomeFailed : kAllConverted;
}
