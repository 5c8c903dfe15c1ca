/*
 * Shares out a fixed number of bytes in ticket order; waiting takers sleep on one condition
 * variable that both Take and Give signal.
 */
#include "memory_pool.h"

#include <algorithm>

size_t MemoryPool::Take(size_t bytes) {
  // Without this cap, a request above the total would wait for ever.
  bytes = std::min(bytes, total_);
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  changed_.wait(lock, [&] { return serving_ == ticket && free_ >= bytes; });
  free_ -= bytes;
  ++serving_;
  changed_.notify_all();  // the next taker may fit in what is left
  return bytes;
}

void MemoryPool::Give(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_ += bytes;
  }
  changed_.notify_all();
}

size_t MemoryPool::waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(next_ticket_ - serving_);
}
