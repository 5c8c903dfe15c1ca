// Bounds on what one input may make the reader hold. Memory follows the
// input closely except where a few bytes stand for much more: an empty list
// element becomes a whole record of defaults (a hundred bytes and more), a
// nested element costs a handler, an unfinished text or tag is buffered
// until it ends. Each bound lies far beyond the largest real files (a
// database of 7.3 MB as a document, 1,000 pictures in a save, a map layer
// of 240 KB of text, elements nested 14 deep), so only damaged or hostile
// input meets one, and it is refused before the memory is spent.
#pragma once

#include <cstddef>
#include <string>

#include "tamarak/read_limits.h"

namespace tamarak {

// Elements of one list of records (pictures, events, event commands).
constexpr size_t kMaxListElements = 100000;

// Bytes of the text of one element, and of one tag with its attributes.
constexpr size_t kMaxTextBytes = size_t(16) << 20;

// Elements open at once, the document element included.
constexpr size_t kMaxElementDepth = 64;

// Counts what the list elements of one file take as records: each
// element's size and what its defaults hold (held_bytes.h), up to
// kMaxRecordBytes or the allowance of the thread that made the budget.
class RecordBudget {
 public:
  RecordBudget();

  // Takes `count` more records of `size` bytes; false, taking none, when
  // that would go beyond the limit.
  bool Take(size_t count, size_t size);
  size_t limit() const { return limit_; }

 private:
  size_t used_ = 0;
  size_t limit_;
  RecordAllowance* allowance_;
};

// Lets a list that holds `held` elements take `count` more, each of `size`
// bytes as a record, from `budget`. Returns why it may not (naming the
// `element`, when given), or an empty text when it may.
std::string TakeListElements(RecordBudget& budget, size_t held, size_t count, size_t size,
                             const char* element = nullptr);
// Why such a list may not grow, once a take has been refused (the budget
// was not enough when the count was within kMaxListElements).
std::string ListRefusal(const RecordBudget& budget, size_t held, size_t count, const char* element);

}  // namespace tamarak
