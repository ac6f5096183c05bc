#include "platform/core/worker_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <sched.h>

// A task that fails (memory running out on a worker) reaches the caller as its exception, on the
// caller's thread, once the batch is over; the pool then runs the next batch whole.
TEST(WorkerThreads, ATaskThatThrowsReachesTheCallerAndThePoolGoesOn)
{
  hxSetWorkerThreadLimit(4);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Every task fails, whichever thread takes it; then only those of the workers.
    EXPECT_THROW(hxRunTasks(64, [](int, int) { throw std::bad_alloc(); }), std::bad_alloc);
    std::atomic<int> onWorkers{0};
    try {
      hxRunTasks(64, [&](int, int AWorker) {
        if (AWorker == 0) return;
        ++onWorkers;
        throw std::bad_alloc();
      });
    } catch (const std::bad_alloc&) {
      EXPECT_GT(onWorkers.load(), 0);
    }
    EXPECT_THROW(hxRunOnEachWorker(hxWorkerThreadCount(), [](int AWorker) {
                   if (AWorker == 1) throw std::bad_alloc();
                 }),
                 std::bad_alloc);
    std::atomic<int> ran{0};
    hxRunTasks(64, [&](int, int) { ++ran; });
    EXPECT_EQ(ran.load(), 64);
  }
  hxSetWorkerThreadLimit(0);
}

namespace {

// Holds the process to one processor, then runs tasks: exits with 0 when they all ran on the
// caller's thread.
[[noreturn]] void RunTasksHeldToOneProcessor()
{
  cpu_set_t all;
  if (sched_getaffinity(0, sizeof all, &all) != 0) std::exit(2);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) std::exit(3);
  hxSetWorkerThreadLimit(0);
  if (hxWorkerThreadCount() != 1) std::exit(4);
  std::atomic<int> ran{0};
  std::atomic<int> elsewhere{0};
  hxRunTasks(64, [&](int, int AWorker) {
    ++ran;
    if (AWorker != 0) ++elsewhere;
  });
  std::exit(ran.load() == 64 && elsewhere.load() == 0 ? 0 : 5);
}

}  // namespace

// A process held to fewer processors than the machine has (taskset, a container's processor set)
// spreads its tasks over that many threads: held to one, it runs them all on the caller's. The
// count is taken once, so that part runs in a process of its own, held to one processor before
// it asks.
TEST(WorkerThreads, ThreadsAreAsManyAsTheProcessorsTheProcessMayRunOn)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunTasksHeldToOneProcessor(), testing::ExitedWithCode(0), "");
  // Not held, the process takes the processors it may run on (at most 8).
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  hxSetWorkerThreadLimit(0);
  EXPECT_EQ(hxWorkerThreadCount(), std::min(CPU_COUNT(&all), 8));
}
