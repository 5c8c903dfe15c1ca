// What the record reader keeps while one file (or one buffer of stored
// bytes) is read: it belongs to that read alone, so reads on several
// threads, or a read nested in the checks of a write, share nothing.
#pragma once

#include <optional>

#include "records/layout_recorder.h"
#include "streams/input_stream.h"

namespace tamarak {

struct ReadContext {
  LayoutNotes notes;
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
    context_ = &own_.emplace();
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
