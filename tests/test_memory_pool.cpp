// The memory that a batch's conversions hold together: a share that does
// not fit waits, takers are served in the order they came, and a share
// larger than the whole is the whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "memory_pool.h"

namespace {

// Until `count` takers wait (no clock: the pool says how many).
void UntilWaiting(MemoryPool& pool, size_t count) {
  while (pool.waiting() != count) std::this_thread::yield();
}

TEST(MemoryPool, AShareThatDoesNotFitWaitsUntilItIsGivenBack) {
  MemoryPool pool(100);
  EXPECT_EQ(pool.Take(70), 70u);
  std::atomic<bool> taken{false};
  std::thread second([&] {
    pool.Take(50);
    taken = true;
  });
  UntilWaiting(pool, 1);
  EXPECT_FALSE(taken);
  pool.Give(70);
  second.join();
  EXPECT_TRUE(taken);
  pool.Give(50);
}

TEST(MemoryPool, TakersAreServedInTheOrderTheyCame) {
  MemoryPool pool(100);
  pool.Take(100);
  std::atomic<int> order{0};
  std::atomic<int> large_at{0};
  std::atomic<int> small_at{0};
  std::thread large([&] {
    pool.Take(80);
    large_at = ++order;
    pool.Give(80);
  });
  UntilWaiting(pool, 1);
  std::thread small([&] {
    pool.Take(10);
    small_at = ++order;
    pool.Give(10);
  });
  UntilWaiting(pool, 2);
  pool.Give(20);  // enough for the small share, not for the large one before it
  EXPECT_EQ(order, 0) << "the small share does not pass the large one";
  pool.Give(80);
  large.join();
  small.join();
  EXPECT_EQ(large_at, 1);
  EXPECT_EQ(small_at, 2);
}

TEST(MemoryPool, AShareLargerThanTheWholeIsTheWhole) {
  MemoryPool pool(100);
  EXPECT_EQ(pool.Take(1000), 100u);
  pool.Give(100);
  EXPECT_EQ(pool.Take(100), 100u);
}

}  // namespace
