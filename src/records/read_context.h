// What the record reader keeps while one file (or one buffer of stored
// bytes) is read: it belongs to that read alone, so reads on several
// threads, or a read nested in the checks of a write, share nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/layout_recorder.h"
#include "streams/input_stream.h"
#include "streams/output_stream.h"

namespace tamarak {

struct ValueOps;

class ReadContext {
 public:
  explicit ReadContext(const std::string& encoding) : encoding_(encoding) {}

  LayoutNotes notes;

  // Whether `stored`, the bytes of a chunk that `value` was just read from,
  // are what its type writes for it: the one test of whether a chunk must
  // keep its bytes, so that no codec has to say when it read a form other
  // than its own.
  bool WritesAs(const ValueOps& ops, const void* value, std::string_view stored);

 private:
  // Where values are written again: one memory stream for the whole read,
  // comparing each value's writes with its stored bytes as they come.
  LcfOutputStream& Scratch();

  std::string encoding_;
  std::optional<LcfOutputStream> scratch_;
};

// Gives the records read from `stream` within its lifetime one context:
// the one the stream already carries, when an outer read set it, or one of
// its own, which it takes back from the stream at its end (also when the
// read fails, so that the stream carries nothing dangling).
class ReadScope {
 public:
  explicit ReadScope(LcfInputStream& stream)
      : stream_(stream), context_(static_cast<ReadContext*>(stream.ReaderState())) {
    if (context_) return;
    context_ = &own_.emplace(stream.Encoding());
    stream_.SetReaderState(context_);
  }
  ~ReadScope() {
    if (own_) stream_.SetReaderState(nullptr);
  }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

  ReadContext& Context() { return *context_; }

 private:
  LcfInputStream& stream_;
  ReadContext* context_;
  std::optional<ReadContext> own_;
};

}  // namespace tamarak
