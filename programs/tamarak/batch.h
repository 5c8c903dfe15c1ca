// One run of tamarak over its planned files: the refusals first, then the
// conversions on several threads, then the summary line.
#pragma once

#include <vector>

#include "batch_plan.h"
#include "options.h"

#include <cstddef>

// Exit statuses: every file converted, some file failed.
constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;

// The memory that the files converted at once may take together (their
// records, their input and its texts); --help and the README state it.
// A file waits while the others hold it. One file's records may take at
// most the library's limit (256 MiB), so that several always fit.
constexpr size_t kBatchMemory = size_t(1) << 30;

// Converts every planned file that was not refused, each failure reported
// in one line naming its file; no failure of one file (running out of
// memory included) stops the others. Returns the exit status.
int RunBatch(const Invocation& invocation, const std::vector<PlannedFile>& planned);
