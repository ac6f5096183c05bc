// Change flags of the workbook model and the delayed "last modified" stamp.
//
// Every change to the model is reported as a set of flags: objects of a sheet add them to the
// sheet, the sheet hands the workbook-wide ones to the control, and the control processes them
// once no update is pending (see ThxCustomSpreadSheet::ProcessChanges).
#pragma once

#include "platform/core/flag_set.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class QTimer;

enum ThxSpreadSheetChange {
  sscData,          // 0x0001 cell values or formulas
  sscLayout,        // 0x0002 sizes, positions, visibility
  sscZoom,          // 0x0004 a sheet's zoom (sheet only)
  sscStyle,         // 0x0008 cell styles
  sscDimension,     // 0x0010 a sheet's used range (sheet only)
  sscOptionsPrint,  // 0x0020 a sheet's print options (sheet only)
  sscModified,      // 0x0040 the workbook was modified
  sscBiDiMode,      // 0x0080 right-to-left mode
  sscMetadata       // 0x0100 document properties were edited (control only)
};
using ThxSpreadSheetChanges = FlagSet<ThxSpreadSheetChange>;

// The flags a sheet hands to the control (0x00C9); it keeps the others.
inline constexpr ThxSpreadSheetChanges hxSpreadSheetWorkbookChanges{sscData, sscStyle, sscModified, sscBiDiMode};

// Runs a handler once, a wait interval after the last of a burst of changes, on the UI thread.
// The timer repeats with the wait interval while a stamp is pending; on each tick the handler runs
// only when at least the wait interval has passed since the last Changed (measured on hxClock(),
// so tests drive it with a FakeClock and TimerTick).
class ThxSpreadSheetChangeAggregator {
public:
  ThxSpreadSheetChangeAggregator(std::function<void()> AHandler, quint32 AWaitInterval);
  ~ThxSpreadSheetChangeAggregator();
  ThxSpreadSheetChangeAggregator(const ThxSpreadSheetChangeAggregator&) = delete;
  ThxSpreadSheetChangeAggregator& operator=(const ThxSpreadSheetChangeAggregator&) = delete;

  // Remembers the time of the change; starts the timer when none runs.
  void Changed();
  // Drops the pending stamp without running the handler.
  void Flush();
  // Runs the pending handler at once (nothing when none is pending).
  void ForceProcess();

  // A stamp is pending (the timer runs).
  bool IsPending() const;
  quint32 WaitInterval() const { return FWaitInterval; }
  // What each timer tick does: the handler runs when the wait interval has passed.
  void TimerTick();

private:
  std::function<void()> FHandler;
  qint64 FLastChangeTimestamp = 0;
  std::unique_ptr<QTimer> FTimer;
  quint32 FWaitInterval;
  bool FPending = false;
};
