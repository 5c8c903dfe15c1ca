// The memory that the files converted at once may hold together. Each
// conversion takes its share before it starts and gives it back at its
// end; one that does not fit waits until the others have given enough.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class MemoryPool {
 public:
  explicit MemoryPool(size_t total) : total_(total), free_(total) {}

  size_t total() const { return total_; }
  // How many takers wait now.
  size_t waiting();

  // Waits until `bytes` (at most the total) are free, then takes them.
  // Takers are served in the order they came, so a large share is not
  // put off for ever by small ones.
  size_t Take(size_t bytes);
  void Give(size_t bytes);

 private:
  const size_t total_;
  size_t free_;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// A share of a pool for the lifetime of the object.
class PoolShare {
 public:
  PoolShare(MemoryPool& pool, size_t bytes) : pool_(pool), bytes_(pool.Take(bytes)) {}
  ~PoolShare() { pool_.Give(bytes_); }
  PoolShare(const PoolShare&) = delete;
  PoolShare& operator=(const PoolShare&) = delete;

 private:
  MemoryPool& pool_;
  size_t bytes_;
};
