// The printing-oriented main window shell: the toolbar with the printing commands, the File,
// Options and Help menus, the status bar and the commands that need no spreadsheet (Exit, About,
// the printing commands). TSpreadSheetRLForm adds the spreadsheet and its commands.
#pragma once

#include "app/printing_dialogs.h"
#include "printing/ps_component_printer.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QStatusBar;
class QToolBar;

class THX5PreviewMainForm : public QMainWindow {
public:
  explicit THX5PreviewMainForm(QWidget* AParent = nullptr);
  ~THX5PreviewMainForm() override;

  // The text of the About message box.
  static QString AboutText() { return QStringLiteral("HX5Preview v3.52"); }

  QStatusBar* sbMain = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QMenu* miFile = nullptr;
  QMenu* miOptions = nullptr;
  QMenu* miHelp = nullptr;
  QMenu* miPreviewDialogStyle = nullptr;
  QMenu* miDialogsLookAndFeel = nullptr;
  QAction* actPageSetup = nullptr;
  QAction* actPreview = nullptr;
  QAction* actPrint = nullptr;
  QAction* actDesigner = nullptr;
  QAction* actImageAntiAliasing = nullptr;
  QAction* actExit = nullptr;
  QAction* actAbout = nullptr;
  // The Help menu's item for actAbout, which shows its own caption.
  QAction* miAbout = nullptr;
  // The Options menu's item for actDesigner (not visible).
  QAction* miDesigner = nullptr;
  // The separator before Exit in the File menu.
  QAction* miFileExitSeparator = nullptr;

  // The printing system of the window: its component printer (the report links) and the printing
  // windows, installed as the printing system's dialogs while the window lives.
  TCustomhxComponentPrinter& hxComponentPrinter() const { return *FComponentPrinter; }
  ThxPSPrintingDialogs& PrintingDialogs() { return FPrintingDialogs; }

  // Exit: closes the window, which ends the message loop.
  virtual void actExitExecute();
  virtual void actAboutExecute();
  // The printing commands of the printer's current link; Image Anti-Aliasing copies the action's
  // state into the printer's smoothing of resized images.
  virtual void actPageSetupExecute();
  virtual void actPreviewExecute();
  virtual void actPrintExecute();
  virtual void actDesignerExecute();
  virtual void actImageAntiAliasingExecute();

protected:
  // A command of the window: caption, shortcut, hint (tool tip and status tip; none when empty)
  // and image (a resource under :/app/images, none when empty). Triggering runs AExecute under the
  // application's exception handler.
  template <class F>
  QAction* CreateAction(const char* AName, const QString& ACaption, const QKeySequence& AShortcut,
                        const QString& AHint, const QString& AImage, F&& AExecute);
  QAction* CreateActionCore(const char* AName, const QString& ACaption, const QKeySequence& AShortcut,
                            const QString& AHint, const QString& AImage);
  void BindCommand(QAction* AAction, std::function<void()> AExecute);

private:
  std::unique_ptr<TCustomhxComponentPrinter> FComponentPrinter = std::make_unique<TCustomhxComponentPrinter>();
  ThxPSPrintingDialogs FPrintingDialogs;
  IhxPSPrintingDialogs* FPreviousPrintingDialogs = nullptr;
};

template <class F>
QAction* THX5PreviewMainForm::CreateAction(const char* AName, const QString& ACaption, const QKeySequence& AShortcut,
                                           const QString& AHint, const QString& AImage, F&& AExecute)
{
  QAction* action = CreateActionCore(AName, ACaption, AShortcut, AHint, AImage);
  BindCommand(action, std::function<void()>(std::forward<F>(AExecute)));
  return action;
}
