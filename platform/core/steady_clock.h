// Stands in for the system tick count behind timers: the engine reads milliseconds from a monotonic
// clock through hxClock(), and tests swap in a FakeClock they advance by hand.
#pragma once

#include <QtGlobal>

class IhxClock {
public:
  virtual ~IhxClock() = default;
  // Milliseconds since an arbitrary fixed start; never decreases.
  virtual qint64 NowMilliseconds() = 0;
};

// The monotonic system clock (std::chrono::steady_clock).
class SystemClock : public IhxClock {
public:
  qint64 NowMilliseconds() override;
};

// A clock that moves only when told to.
class FakeClock : public IhxClock {
public:
  explicit FakeClock(qint64 start = 0) : FNow(start) {}
  qint64 NowMilliseconds() override { return FNow; }
  void Advance(qint64 ms) { FNow += ms; }

private:
  qint64 FNow;
};

// The process-wide current clock: the system clock unless a test installed another.
IhxClock& hxClock();
// Installs a clock (not owned; must outlive its use); nullptr restores the system clock.
void hxSetClock(IhxClock* clock);

// Installs a clock for the lifetime of the object and restores the previous one afterwards.
class ScopedClock {
public:
  explicit ScopedClock(IhxClock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  IhxClock* FPrevious;
};
