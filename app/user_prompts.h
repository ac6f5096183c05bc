// The questions and messages the main window puts to the user, behind one interface so that they
// can be answered without a modal dialog (the tests install a scripted set). The installed
// prompts are used; without any, the standard Qt message boxes and file dialogs.
#pragma once

#include <QString>

class QWidget;

enum ThxSaveChangesAnswer { scaSave, scaDontSave, scaCancel };

class IhxUserPrompts {
public:
  virtual ~IhxUserPrompts() = default;
  // An error that ended a command.
  virtual void ShowError(QWidget* AParent, const QString& AText) = 0;
  // A plain message with an OK button.
  virtual void ShowMessage(QWidget* AParent, const QString& AText) = 0;
  // A warning with an OK button, about a command that went through all the same.
  virtual void ShowWarning(QWidget* AParent, const QString& AText) = 0;
  // A warning with OK and Cancel; True for OK.
  virtual bool ConfirmWarning(QWidget* AParent, const QString& AText) = 0;
  // Save / Don't Save / Cancel for a workbook with unsaved changes.
  virtual ThxSaveChangesAnswer AskSaveChanges(QWidget* AParent, const QString& AText) = 0;
  // The chosen file name, or an empty string when the user cancelled. AFilter is in Qt's form
  // ("Description (*.a *.b);;...").
  virtual QString GetOpenFileName(QWidget* AParent, const QString& AFilter) = 0;
  // Asks before overwriting. A name without an extension gets the one of the chosen filter entry
  // (ADefaultSuffix when that entry has none). ASelectedFilter, when given, names the entry shown
  // first (empty: the first one) and receives the entry the user chose. AProposed: the file (folder
  // and name) the dialog starts with.
  virtual QString GetSaveFileName(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                                  QString* ASelectedFilter = nullptr, const QString& AProposed = QString()) = 0;
};

// The extension of a filter entry in Qt's form without its dot: "xlsx" for "Excel Workbook
// (*.xlsx)", the first one when it names several; empty for "*" or none.
QString hxFilterEntrySuffix(const QString& AEntry);

// The installed prompts, else the standard dialogs (never nullptr).
IhxUserPrompts& hxUserPrompts();
// Installs APrompts (not owned; nullptr goes back to the standard dialogs); returns the previous.
IhxUserPrompts* hxSetUserPrompts(IhxUserPrompts* APrompts);

// The standard dialogs: QMessageBox and QFileDialog.
class ThxStandardUserPrompts : public IhxUserPrompts {
public:
  void ShowError(QWidget* AParent, const QString& AText) override;
  void ShowMessage(QWidget* AParent, const QString& AText) override;
  void ShowWarning(QWidget* AParent, const QString& AText) override;
  bool ConfirmWarning(QWidget* AParent, const QString& AText) override;
  ThxSaveChangesAnswer AskSaveChanges(QWidget* AParent, const QString& AText) override;
  QString GetOpenFileName(QWidget* AParent, const QString& AFilter) override;
  QString GetSaveFileName(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                          QString* ASelectedFilter = nullptr, const QString& AProposed = QString()) override;
};
