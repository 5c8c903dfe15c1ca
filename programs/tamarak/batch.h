// One run of tamarak over its planned files: the refusals first, then the
// conversions on several threads, then the summary line.
#pragma once

#include <vector>

#include "batch_plan.h"
#include "options.h"

// Exit statuses: every file converted, some file failed.
constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;

// Converts every planned file that was not refused, each failure reported
// in one line naming its file; no failure of one file (running out of
// memory included) stops the others. Returns the exit status.
int RunBatch(const Invocation& invocation, const std::vector<PlannedFile>& planned);
