// The worker threads: one batch of tasks at a time, handed out by a shared counter.
#include "platform/core/worker_threads.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int GMaxThreads = 8;

thread_local bool GOnWorkerThread = false;
thread_local bool GRunningTasks = false;

class TWorkerPool {
public:
  static TWorkerPool& Instance()
  {
    // Never destroyed: its threads wait for work until the process ends.
    static TWorkerPool* pool = new TWorkerPool;
    return *pool;
  }

  int ThreadCount()
  {
    const int limit = FLimit.load(std::memory_order_relaxed);
    // The processors the process may run on (a process held to some of the machine's, by taskset
    // or a container's processor set, gains nothing from more threads and loses the switching
    // between them), counted once: the callers size their per-worker state by the count and then
    // run tasks, which must not find more workers than that.
    static const int machine = std::clamp(QThread::idealThreadCount(), 1, GMaxThreads);
    return limit > 0 ? std::min(limit, GMaxThreads) : machine;
  }

  void SetLimit(int ALimit) { FLimit.store(std::max(ALimit, 0), std::memory_order_relaxed); }

  // AEach: every thread of ATaskCount runs AProc(0, worker) once instead of taking tasks.
  void Run(int ATaskCount, const std::function<void(int, int)>& AProc, bool AEach = false)
  {
    const int threads = std::min(ThreadCount(), ATaskCount);
    if (threads <= 1 || GRunningTasks) {
      if (AEach)
        AProc(0, 0);
      else
        for (int task = 0; task < ATaskCount; ++task) AProc(task, 0);
      return;
    }
    std::lock_guard<std::mutex> run(FRunLock);
    GRunningTasks = true;
    {
      std::lock_guard<std::mutex> lock(FLock);
      while (int(FThreads.size()) < threads - 1) {
        const int worker = int(FThreads.size()) + 1;
        FThreads.emplace_back([this, worker] { WorkLoop(worker); });
        FThreads.back().detach();
      }
      FProc = &AProc;
      FEach = AEach;
      FTaskCount = ATaskCount;
      FNextTask.store(0, std::memory_order_relaxed);
      FActive = threads - 1;  // the workers that take part, the caller aside
      FBusy = FActive;
      ++FBatch;
    }
    FWake.notify_all();
    Work(0);
    std::unique_lock<std::mutex> lock(FLock);
    FDone.wait(lock, [this] { return FBusy == 0; });
    FProc = nullptr;
    GRunningTasks = false;
    // The first failure of a task (memory running out on a worker) reaches the caller, on its own
    // thread, once every thread has left the batch.
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  }

private:
  // A thread's part of the batch: its tasks, or its one call. A task that throws stops the
  // handing-out of the tasks not begun; the first exception is kept for the caller.
  void Work(int AWorker) noexcept
  {
    try {
      if (FEach) {
        (*FProc)(0, AWorker);
        return;
      }
      for (;;) {
        const int task = FNextTask.fetch_add(1, std::memory_order_relaxed);
        if (task >= FTaskCount) return;
        (*FProc)(task, AWorker);
      }
    } catch (...) {
      FNextTask.store(FTaskCount, std::memory_order_relaxed);
      std::lock_guard<std::mutex> lock(FLock);
      if (!FError) FError = std::current_exception();
    }
  }

  void WorkLoop(int AWorker)
  {
    GOnWorkerThread = true;
    GRunningTasks = true;
    unsigned seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [&] { return FBatch != seen; });
        seen = FBatch;
        // A worker past the batch's count sits it out.
        if (AWorker > FActive) continue;
      }
      Work(AWorker);
      std::lock_guard<std::mutex> lock(FLock);
      if (--FBusy == 0) FDone.notify_one();
    }
  }

  std::atomic<int> FLimit{0};
  std::mutex FRunLock;  // one batch at a time
  std::mutex FLock;
  std::condition_variable FWake, FDone;
  std::vector<std::thread> FThreads;
  const std::function<void(int, int)>* FProc = nullptr;
  bool FEach = false;
  int FTaskCount = 0;
  std::atomic<int> FNextTask{0};
  int FActive = 0;
  int FBusy = 0;
  unsigned FBatch = 0;
  std::exception_ptr FError;  // under FLock
};

}  // namespace

int hxWorkerThreadCount() { return TWorkerPool::Instance().ThreadCount(); }

void hxSetWorkerThreadLimit(int ALimit) { TWorkerPool::Instance().SetLimit(ALimit); }

void hxRunTasks(int ATaskCount, const std::function<void(int ATask, int AWorker)>& AProc)
{
  if (ATaskCount <= 0) return;
  TWorkerPool::Instance().Run(ATaskCount, AProc);
}

void hxRunOnEachWorker(int AWorkerCount, const std::function<void(int AWorker)>& AProc)
{
  if (AWorkerCount <= 0) return;
  TWorkerPool::Instance().Run(AWorkerCount, [&AProc](int, int AWorker) { AProc(AWorker); }, true);
}

bool hxOnWorkerThread() { return GOnWorkerThread; }
