// The progress of long work in the window (opening, saving, exporting as PDF, printing): a busy
// cursor from the start of the work to its end, and, when the work lasts more than half a second,
// one window-modal dialog whose title names the work and the file, with the percentage (or the
// page being done) and Cancel.
//
// The work reports through Percent or Page. Those calls keep the window alive but not workable:
// at most every EventIntervalMs they let repaint, timers and the dialog be served; before the
// dialog shows, input waits; once it shows, the window takes none (the dialog is modal to it).
// After Cancel, the next report raises EhxWorkCancelled (a silent EhxAbort), which stops the work
// without a message.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/wait_cursor.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <optional>

class QWidget;

// What a report raises after Cancel: a silent abort that says the user stopped the work.
class EhxWorkCancelled : public EhxAbort {};

class ThxWorkProgress {
public:
  // The dialog shows once the work has lasted this long.
  static constexpr int ShowAfterMs = 500;
  // Events are served at most this often.
  static constexpr int EventIntervalMs = 50;

  // AStartNow False: the work starts with the first report (a command that asks the user
  // something before its long part).
  ThxWorkProgress(QWidget* AWindow, const QString& ATitle, bool AStartNow = true);
  ~ThxWorkProgress();
  ThxWorkProgress(const ThxWorkProgress&) = delete;
  ThxWorkProgress& operator=(const ThxWorkProgress&) = delete;

  // APercent of the work is done (0 to 100).
  void Percent(int APercent);
  // Page APage of ACount is being done (1-based).
  void Page(int APage, int ACount);
  // Cancel was pressed (the work may have stopped already).
  bool Cancelled() const { return FCancelled; }
  // Raises EhxWorkCancelled after Cancel.
  void CheckCancelled() const;
  // The dialog, once it shows.
  QProgressDialog* Dialog() const { return FDialog; }
  // Work that cannot be taken back once it runs (pages sent to a printer) shows no Cancel.
  void SetCancellable(bool AValue) { FCancellable = AValue; }
  // Whether any work of the window is in progress (the commands that would start another do nothing).
  static bool Busy() { return GDepth > 0; }

private:
  void Start();
  void Report(int AValue, int AMaximum, const QString& ALabel);
  void ShowDialog();

  QWidget* FWindow;
  QString FTitle;
  std::optional<hxWaitCursor> FCursor;
  QElapsedTimer FClock;
  qint64 FLastEvents = -1;
  QPointer<QProgressDialog> FDialog;
  int FValue = 0, FMaximum = 100;
  QString FLabel;
  bool FCancelled = false;
  bool FCancellable = true;
  static inline int GDepth = 0;
};
