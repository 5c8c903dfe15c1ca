#include "job_runner.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

// The name shown in the progress line: what follows the last separator.
std::string ShortName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RunCounts RunJobs(const std::vector<std::string>& files, int threads, Messages& messages,
                  const std::function<bool(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::atomic<size_t> converted{0};
  auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      if (job(i)) ++converted;
      messages.Progress(++done, files.size(), ShortName(files[i]));
    }
  };
  size_t count = std::min(files.size(), static_cast<size_t>(std::max(1, threads)));
  std::vector<std::thread> pool;
  // The calling thread is one of the workers.
  // A thread that cannot be started (no memory for its stack) leaves its
  // share to the others.
  try {
    for (size_t i = 1; i < count; ++i) pool.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& thread : pool) thread.join();
  messages.EndProgress();
  return {converted.load(), files.size() - converted.load()};
}
