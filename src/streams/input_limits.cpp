#include "streams/input_limits.h"

#include <algorithm>

#include "platform/file_system.h"

namespace tamarak {

namespace {

// A plain pointer, so that no thread has anything to destroy at its end.
thread_local RecordAllowance* current_allowance = nullptr;

}  // namespace

RecordBudget::RecordBudget()
    : limit_(current_allowance ? current_allowance->bytes() : kMaxRecordBytes), allowance_(current_allowance) {}

bool RecordBudget::Take(size_t count, size_t size) {
  // One element at a time (an event command's) needs no division.
  if (count == 1 ? size > limit_ - used_ : size != 0 && count > (limit_ - used_) / size) {
    if (allowance_ && count <= (kMaxRecordBytes - used_) / size) allowance_->exceeded_ = true;
    return false;
  }
  used_ += count * size;
  return true;
}

RecordAllowance::RecordAllowance(size_t bytes)
    : bytes_(std::min(bytes, kMaxRecordBytes)), previous_(current_allowance) {
  current_allowance = this;
}

RecordAllowance::~RecordAllowance() { current_allowance = previous_; }

// Runs once per event command: the refusal's text is built only when there
// is a refusal.
std::string TakeListElements(RecordBudget& budget, size_t held, size_t count, size_t size, const char* element) {
  if (count > kMaxListElements - std::min(held, kMaxListElements) || !budget.Take(count, size))
    return ListRefusal(budget, held, count, element);
  return std::string();
}

std::string ListRefusal(const RecordBudget& budget, size_t held, size_t count, const char* element) {
  if (count > kMaxListElements - std::min(held, kMaxListElements)) {
    const std::string what = element ? std::string(element) + " elements" : std::string("elements");
    return "a list of more than " + std::to_string(kMaxListElements) + " " + what +
           ", far more than any real file holds";
  }
  return "lists whose records would take more than " + DescribeSize(budget.limit()) +
         " of memory, far more than any real file needs";
}

}  // namespace tamarak
