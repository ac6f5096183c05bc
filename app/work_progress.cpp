#include "app/work_progress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>

ThxWorkProgress::ThxWorkProgress(QWidget* AWindow, const QString& ATitle, bool AStartNow)
  : FWindow(AWindow), FTitle(ATitle)
{
  ++GDepth;
  if (AStartNow) Start();
}

ThxWorkProgress::~ThxWorkProgress()
{
  --GDepth;
  if (FDialog) {
    FDialog->hide();
    delete FDialog.data();
  }
}

void ThxWorkProgress::Start()
{
  if (FCursor) return;
  FCursor.emplace();
  FClock.start();
  FLastEvents = 0;
}

void ThxWorkProgress::CheckCancelled() const
{
  if (FCancelled) throw EhxWorkCancelled();
}

void ThxWorkProgress::Percent(int APercent)
{
  // The bar shows the percentage; the label says what is being done.
  Report(std::clamp(APercent, 0, 100), 100, FTitle);
}

void ThxWorkProgress::Page(int APage, int ACount)
{
  const int count = std::max(ACount, 1);
  const int page = std::clamp(APage, 0, count);
  Report(page, count, QStringLiteral("Page %1 of %2").arg(page).arg(count));
}

void ThxWorkProgress::Report(int AValue, int AMaximum, const QString& ALabel)
{
  CheckCancelled();
  Start();
  FValue = AValue;
  FMaximum = AMaximum;
  FLabel = ALabel;
  const qint64 now = FClock.elapsed();
  if (now - FLastEvents < EventIntervalMs) return;
  FLastEvents = now;
  if (!FDialog && now >= ShowAfterMs) ShowDialog();
  if (FDialog) {
    FDialog->setMaximum(FMaximum);
    FDialog->setValue(FValue);
    FDialog->setLabelText(FLabel);
  }
  // Before the dialog shows, what the user types or clicks waits for the end of the work; once it
  // shows, the window is blocked and only the dialog takes input.
  QCoreApplication::processEvents(FDialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  CheckCancelled();
}

void ThxWorkProgress::ShowDialog()
{
  auto* dialog = new QProgressDialog(FLabel, QStringLiteral("Cancel"), 0, FMaximum, FWindow);
  dialog->setObjectName(QStringLiteral("hxWorkProgress"));
  dialog->setWindowTitle(FTitle);
  dialog->setWindowModality(Qt::WindowModal);
  // Shown and closed here, never by the dialog's own timing.
  dialog->setMinimumDuration(0);
  dialog->setAutoReset(false);
  dialog->setAutoClose(false);
  dialog->setMinimumWidth(360);
  if (FCancellable)
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { FCancelled = true; });
  else
    dialog->setCancelButton(nullptr);
  FDialog = dialog;
  dialog->setValue(FValue);
  dialog->show();
  // Cancel can be clicked: the pointer says busy rather than wait.
  QGuiApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
}
