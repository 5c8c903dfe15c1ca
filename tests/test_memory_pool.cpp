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

// Both shares together do not fit: the one that came first is served
// first, and the other only once the first is given back.
TEST(MemoryPool, TakersAreServedInTheOrderTheyCame) {
  MemoryPool pool(100);
  pool.Take(100);
  std::atomic<int> order{0};
  std::atomic<int> first_at{0};
  std::atomic<int> second_at{0};
  std::thread first([&] {
    pool.Take(80);
    first_at = ++order;
    pool.Give(80);
  });
  UntilWaiting(pool, 1);
  std::thread second([&] {
    pool.Take(30);
    second_at = ++order;
    pool.Give(30);
  });
  UntilWaiting(pool, 2);
  pool.Give(100);
  first.join();
  second.join();
  EXPECT_EQ(first_at, 1);
  EXPECT_EQ(second_at, 2);
}

TEST(MemoryPool, AShareLargerThanTheWholeIsTheWhole) {
  MemoryPool pool(100);
  EXPECT_EQ(pool.Take(1000), 100u);
  pool.Give(100);
  EXPECT_EQ(pool.Take(100), 100u);
}

}  // namespace
