// Objects each thread owns until it ends: the first interface's
// ErrorMessage and the notes kept while records are read. Worker threads
// of a batch make and end them many times over.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "files/error_message.h"
#include "tamarak/lsd_file.h"
#include "platform/thread_owned.h"

namespace {

std::atomic<int> counted_alive{0};

// Counts how many of it exist, so the test sees when threads end them.
struct Counted {
  Counted() { ++counted_alive; }
  ~Counted() { --counted_alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int uses = 0;
};

TEST(ThreadOwned, EachThreadHasItsOwnObjectUntilItEnds) {
  const int before = counted_alive.load();
  Counted& mine = tamarak::ThreadOwned<Counted>();
  ++mine.uses;
  ASSERT_EQ(&tamarak::ThreadOwned<Counted>(), &mine);
  const int alive_with_mine = counted_alive.load();
  EXPECT_LE(alive_with_mine, before + 1);

  constexpr int kThreads = 6;
  std::vector<const Counted*> seen(kThreads);
  std::vector<int> uses(kThreads);
  std::vector<std::thread> pool;
  for (int i = 0; i < kThreads; ++i)
    pool.emplace_back([&, i] {
      Counted& own = tamarak::ThreadOwned<Counted>();
      for (int k = 0; k <= i; ++k) ++tamarak::ThreadOwned<Counted>().uses;
      seen[i] = &own;
      uses[i] = own.uses;
    });
  for (std::thread& thread : pool) thread.join();

  for (int i = 0; i < kThreads; ++i) {
    EXPECT_NE(seen[i], &mine) << "thread " << i;
    EXPECT_EQ(uses[i], i + 1) << "thread " << i << " saw another thread's object";
  }
  EXPECT_EQ(counted_alive.load(), alive_with_mine) << "an ended thread's object was not destroyed";
  EXPECT_EQ(tamarak::ThreadOwned<Counted>().uses, mine.uses);
}

// What one thread saw of ErrorMessage: at its start, after its own failure.
struct Seen {
  std::string at_start;
  std::string after_failure;
};

TEST(ThreadOwned, EachThreadSeesItsOwnErrorMessage) {
  tamarak::SetErrorMessage("the main thread's message");
  constexpr int kThreads = 8;
  std::vector<Seen> seen(kThreads);
  // Twice: threads started after others ended begin with no message too.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> pool;
    for (int i = 0; i < kThreads; ++i)
      pool.emplace_back([&seen, i] {
        seen[i].at_start = tamarak::ErrorMessage;
        // A real failure of the first interface, long enough to be on the heap.
        std::string missing = "no-such-folder-" + std::to_string(i) + "/Save01.lsd";
        EXPECT_EQ(tamarak::LsdFile::LoadBinary(missing), nullptr);
        seen[i].after_failure = tamarak::ErrorMessage;
      });
    for (std::thread& thread : pool) thread.join();
    for (int i = 0; i < kThreads; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", thread " + std::to_string(i));
      EXPECT_EQ(seen[i].at_start, "");
      EXPECT_NE(seen[i].after_failure.find("no-such-folder-" + std::to_string(i) + "/"), std::string::npos)
          << seen[i].after_failure;
    }
  }
  EXPECT_EQ(tamarak::ErrorMessage, "the main thread's message");
}

}  // namespace
