// The application object: QApplication with the exception handler of the program's commands.
// An exception that leaves a command (an action, a key press in the edit box, a dialog) is shown in
// a message box and the program goes on; the silent abort (EhxAbort: a cancelled password request
// or a declined confirmation) shows nothing.
#pragma once

#include <QApplication>

#include <exception>
#include <utility>

class ThxApplication : public QApplication {
public:
  ThxApplication(int& argc, char** argv);

  // Sets the organisation and application names that place the per-user settings folder, and
  // the title of the program's message boxes.
  static void SetUpNames();

  // Shows the exception in AException (the current one when not given) through the installed
  // user prompts: EhxException by its message, any other std::exception by its what(), and
  // nothing for EhxAbort. Never throws.
  static void HandleException(QWidget* AParent, std::exception_ptr AException = std::current_exception());

  // The last line for exceptions that left an event handler without passing a command guard.
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

// The width a window needs for its whole title bar text (its title, the program's name that the
// window system adds, the title bar's buttons). A dialog narrower than that is widened when shown.
int hxWindowTitleWidth(const QWidget& AWindow);

// Start-up registration of what the program looks up later, in this order: the spreadsheet units,
// the spreadsheet dialogs, the printing system's units, the spreadsheet report link classes and the
// PDF export. The unregistration undoes it in reverse.
void hxRegisterProgramUnits();
void hxUnregisterProgramUnits();

// Runs a command; an exception that leaves it goes to ThxApplication::HandleException. True when
// the command ended without one.
template <class F>
bool hxRunCommand(QWidget* AParent, F&& ACommand)
{
  try {
    std::forward<F>(ACommand)();
    return true;
  } catch (...) {
    ThxApplication::HandleException(AParent, std::current_exception());
    return false;
  }
}
