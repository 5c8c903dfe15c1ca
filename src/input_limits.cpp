/*
 * Checks a list's growth against the length limit, then the memory budget, and returns the reason
 * for refusal, or an empty string when both allow it.
 */
#include "tamarak/input_limits.h"

#include <algorithm>

#include "file_system.h"

namespace tamarak {

std::string TakeListElements(RecordBudget& budget, size_t held, size_t count, size_t size, const char* element) {
  std::string what = element ? std::string(element) + " elements" : std::string("elements");
  // Subtracting the capped held count, rather than adding count, keeps huge values from wrapping
  // around.
  if (count > kMaxListElements - std::min(held, kMaxListElements))
    return "a list of more than " + std::to_string(kMaxListElements) + " " + what +
           ", far more than any real file holds";
  if (!budget.Take(count, size))
    return "lists whose records would take more than " + DescribeSize(kMaxRecordBytes) +
           " of memory, far more than any real file needs";
  return "";
}

}  // namespace tamarak
