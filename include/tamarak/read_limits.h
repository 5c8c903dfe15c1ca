// How much memory the reading of one file may take for its records, and how
// a program that reads several files at once shares that out.
#pragma once

#include <cstddef>

namespace tamarak {

// Memory that the list elements of one file may take as records, all
// lists together, their defaults' texts and lists included; the largest
// real database needs about 5 MiB.
constexpr size_t kMaxRecordBytes = size_t(256) << 20;

class RecordBudget;

// A program that reads several files at once lets each read give its
// records less than kMaxRecordBytes, so that all of them together stay
// within the memory it has; one that needs more can then be read again
// with the whole limit once the others are done. While an allowance
// lives, the budgets made on its thread count against it; it must outlive
// the reads that use them.
class RecordAllowance {
 public:
  // At most kMaxRecordBytes.
  explicit RecordAllowance(size_t bytes);
  ~RecordAllowance();
  RecordAllowance(const RecordAllowance&) = delete;
  RecordAllowance& operator=(const RecordAllowance&) = delete;

  size_t bytes() const { return bytes_; }
  // Whether a budget was refused for this allowance where kMaxRecordBytes
  // would have let it go on.
  bool Exceeded() const { return exceeded_; }

 private:
  friend class RecordBudget;
  size_t bytes_;
  bool exceeded_ = false;
  RecordAllowance* previous_;
};

}  // namespace tamarak
