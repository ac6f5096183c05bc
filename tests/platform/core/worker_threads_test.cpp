#include "platform/core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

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
