/*
 * Counts the open scopes in one shared depth and touches Qt's override cursor only when that depth
 * leaves 0 or returns to it.
 */
#include "platform/core/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

int GWaitCursorDepth = 0;

bool OnGuiThread()
{
  const QCoreApplication* application = QCoreApplication::instance();
  return qobject_cast<const QGuiApplication*>(application) && QThread::currentThread() == application->thread();
}

}  // namespace

hxWaitCursor::hxWaitCursor()
{
  if (!OnGuiThread()) return;
  // Remembered per scope, so the destructor takes back only what this constructor counted.
  FShown = true;
  if (GWaitCursorDepth++ == 0) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

hxWaitCursor::~hxWaitCursor()
{
  if (!FShown) return;
  if (--GWaitCursorDepth == 0) QGuiApplication::restoreOverrideCursor();
}

int hxWaitCursor::Depth() { return GWaitCursorDepth; }
