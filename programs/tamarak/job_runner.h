// Runs one job per file on a few threads, each taking the next file as it
// finishes the last, so that one large map does not hold up the others.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "messages.h"

struct RunCounts {
  size_t converted = 0;
  size_t failed = 0;
};

// Calls `job` once with the index of every one of `files`, at most
// `threads` at a time; a job returns whether its file converted. Progress
// goes to `messages`, naming the files.
RunCounts RunJobs(const std::vector<std::string>& files, int threads, Messages& messages,
                  const std::function<bool(size_t)>& job);
