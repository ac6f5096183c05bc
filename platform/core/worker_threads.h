// A small pool of worker threads for work that splits into independent tasks: the threads start on
// first use and wait for work until the process ends (worker_threads.cpp).
#pragma once

#include <functional>

// How many threads hxRunTasks spreads tasks over, the caller's included (at least 1).
int hxWorkerThreadCount();
// Limits the threads hxRunTasks uses (1: the caller alone; 0: as many as there are processors the
// process may run on, at most 8). For tests and benchmarks.
void hxSetWorkerThreadLimit(int ALimit);
// Runs AProc(task, worker) for every task of 0 .. ATaskCount - 1 and returns when all are done.
// Tasks go to the threads in turn as each finishes its last; worker is 0 for the calling thread
// and 1 .. hxWorkerThreadCount() - 1 for the others, so that per-worker state needs no lock.
// A task that throws (memory running out) stops the tasks not begun yet, and its exception is
// raised to the caller once the others are done; one call at a time (a call from within a task
// runs its tasks in place).
void hxRunTasks(int ATaskCount, const std::function<void(int ATask, int AWorker)>& AProc);
// Runs AProc(worker) once on each of the threads hxRunTasks gives the workers 0 .. AWorkerCount - 1
// (as many as there are), for what a worker's thread must do itself (free what it allocated).
void hxRunOnEachWorker(int AWorkerCount, const std::function<void(int AWorker)>& AProc);
// Whether the calling thread is one of the pool's.
bool hxOnWorkerThread();
