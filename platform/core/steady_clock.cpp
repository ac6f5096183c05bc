/*
 * Keeps one process-wide clock pointer that starts at the system clock. ScopedClock saves the
 * current pointer before replacing it, so nested scopes must end in reverse order to unwind
 * correctly.
 */
#include "platform/core/steady_clock.h"

#include <chrono>

namespace {

SystemClock gSystemClock;
IhxClock* gCurrentClock = &gSystemClock;

}  // namespace

qint64 SystemClock::NowMilliseconds()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

IhxClock& hxClock()
{
  return *gCurrentClock;
}

void hxSetClock(IhxClock* clock)
{
  gCurrentClock = clock ? clock : &gSystemClock;
}

ScopedClock::ScopedClock(IhxClock& clock) : FPrevious(&hxClock())
{
  hxSetClock(&clock);
}

ScopedClock::~ScopedClock()
{
  hxSetClock(FPrevious);
}
