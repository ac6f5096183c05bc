/*
 * Coalesces a burst of changes into one handler call: a change only moves a timestamp, and the
 * ticks of a repeating timer compare it with the wait interval. Flush drops a pending call,
 * ForceProcess makes it at once.
 */
#include "spreadsheet/core/model/workbook/spreadsheet_changes.h"

#include "platform/core/steady_clock.h"

#include <QTimer>

ThxSpreadSheetChangeAggregator::ThxSpreadSheetChangeAggregator(std::function<void()> AHandler, quint32 AWaitInterval)
  : FHandler(std::move(AHandler)), FWaitInterval(AWaitInterval)
{
}

ThxSpreadSheetChangeAggregator::~ThxSpreadSheetChangeAggregator() = default;

void ThxSpreadSheetChangeAggregator::Changed()
{
  FLastChangeTimestamp = hxClock().NowMilliseconds();
  if (FPending) return;
  FPending = true;
  if (!FTimer) {
    FTimer = std::make_unique<QTimer>();
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { TimerTick(); });
  }
  FTimer->start(int(FWaitInterval));
}

void ThxSpreadSheetChangeAggregator::Flush()
{
  FPending = false;
  if (FTimer) FTimer->stop();
}

void ThxSpreadSheetChangeAggregator::ForceProcess()
{
  if (!FPending) return;
  Flush();
  if (FHandler) FHandler();
}

bool ThxSpreadSheetChangeAggregator::IsPending() const { return FPending; }

void ThxSpreadSheetChangeAggregator::TimerTick()
{
  if (!FPending) return;
  // The clock is monotonic, so the difference never goes negative.
  if (hxClock().NowMilliseconds() - FLastChangeTimestamp < qint64(FWaitInterval)) return;
  // The pending state is cleared before the handler runs, so a change reported by the handler
  // itself starts a new wait instead of being lost.
  Flush();
  if (FHandler) FHandler();
}
