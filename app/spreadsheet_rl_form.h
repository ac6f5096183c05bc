// The program's main window: the printing shell around one spreadsheet control, with the strip of
// the cell reference panel and the cell edit box, the file, clipboard and cell commands, the
// start-up from the command line and the printing settings file.
#pragma once

#include "app/hx5_preview_main_form.h"
#include "app/printing_settings_stream.h"
#include "platform/core/geometry.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"

#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class ThxSpreadSheetCustomReportLink;
class ThxCustomSpreadSheet;
class ThxSpreadSheetCell;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetTableView;


class TSpreadSheetRLForm : public THX5PreviewMainForm {
public:
  // AParameters: the command line, the program's own path first. The window is created with the
  // built-in one-sheet workbook and then starts up (FormCreate) before it is shown.
  explicit TSpreadSheetRLForm(const QStringList& AParameters, QWidget* AParent = nullptr);
  // Saves the printing settings (errors are ignored).
  ~TSpreadSheetRLForm() override;

  ThxCustomSpreadSheet& SpreadSheet() const;
  ThxSpreadSheetControlWidget* hxSpreadSheet1 = nullptr;

  // --- The strip ---
  QToolBar* ToolBar2 = nullptr;
  QLabel* pnCellsRect = nullptr;
  QLabel* Panel2 = nullptr;
  QLineEdit* edtCellEdit = nullptr;

  // --- Commands ---
  QAction* actOpen = nullptr;
  QAction* actSave = nullptr;
  QAction* actCut = nullptr;
  QAction* actCopy = nullptr;
  QAction* actPaste = nullptr;
  QAction* actFormatCells = nullptr;
  QAction* actDeleteCells = nullptr;
  QAction* actInsertCells = nullptr;
  QAction* actSetPrintArea = nullptr;
  QAction* actClearPrintArea = nullptr;
  // Protect the active sheet or the workbook's structure; each lifts its protection instead while
  // it is on (the caption says which).
  QAction* actPasteSpecial = nullptr;
  QAction* actFind = nullptr;
  QAction* actReplace = nullptr;
  QAction* actProtectSheet = nullptr;
  QAction* actProtectWorkbook = nullptr;
  QMenu* miEdit = nullptr;
  QMenu* miProtection = nullptr;
  QMenu* miCells = nullptr;
  QMenu* miPrintArea = nullptr;

  void actOpenExecute();
  void actSaveExecute();
  void actCutExecute();
  void actCopyExecute();
  void actPasteExecute();
  void actDeleteCellsExecute();
  void actInsertCellsExecute();
  void actSetPrintAreaExecute();
  // Report link 0 in landscape, previewed modally; Print shows the print dialog.
  void actPreviewExecute() override;
  void actPrintExecute() override;

  // Report link 0 of the component printer, looked up anew on each use (loading the settings
  // replaces the printer's links): the spreadsheet link over the window's control.
  ThxSpreadSheetCustomReportLink& ReportLink0() const;

  void actProtectSheetExecute();
  void actProtectWorkbookExecute();

  // Saves the workbook under AFileName in the format its extension names; a workbook format
  // resets the Modified state. A ".pdf" name (in any case) exports the printed pages of report
  // link 0 instead.
  void SaveWorkbookAs(const QString& AFileName);

  // Where Set Print Area puts the area: report link 0 unless replaced; without one the print-area
  // commands are disabled.
  void SetPrintAreaTarget(std::function<void(const TRect&)> ATarget);

  // --- The printing settings file ---
  static QString SettingsFileName() { return QStringLiteral("HX5Preview.pso"); }
  // The user's own configuration folder for the program, created (owner-only) when missing.
  static QString GetSettingsFolder();
  // The text after the first "/PP=" (in any case) among AParameters, from the program's path on,
  // with its case kept and cut to 260 characters; empty when none holds it.
  static QString GetSettingsPathParameter(const QStringList& AParameters);
  // Chooses the settings file and loads it when it exists.
  void LoadSettings();
  // Writes the settings file chosen by LoadSettings; nothing when none was chosen.
  void SaveSettings();
  // The full name of the settings file; empty until LoadSettings chose it.
  const QString& SettingsIniFilename() const { return FSettingsIniFilename; }
  ThxPrintingSettingsStream& PrintingSettings() { return FPrintingSettings; }

  // The file the workbook was opened from or last saved to (empty for a new one).
  const QString& WorkbookFileName() const { return FWorkbookFileName; }

  // Asks to save a modified workbook: True when the window may close or open another workbook.
  bool CanCloseWorkbook();

protected:
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void FormCreate();
  void LoadBuiltInWorkbook();
  // Opens a workbook file and shows its active cell in the edit box; then, when the load left
  // parts of the file out, one warning that lists them.
  void LoadWorkbook(const QString& AFileName);
  // Shows the edit box's cell in the box, or the text being typed in it while it is edited in place.
  void RefreshCellEdit();
  // The cell the edit box shows and writes into: the one a keystroke in the grid changes, the
  // active sheet's focused cell (the top-left cell of its merged area). False without one.
  bool CellEditTarget(TPoint& ACell) const;
  // The existing cell of the active sheet there, never creating one.
  ThxSpreadSheetCell* FindActiveSheetCell(int ARow, int AColumn) const;
  // What the edit box shows for a cell of the active sheet.
  QString CellEditText(int ARow, int AColumn) const;
  void hxSpreadSheet1SelectionChanged(ThxSpreadSheetCustomView* AView);
  void edtCellEditChange(const QString& AText);
  ThxSpreadSheetTableView& ActiveSheet() const;
  // The workbook's file name as the progress titles show it; without one, AOtherwise's name (or
  // "the workbook").
  QString WorkbookTitleName(const QString& AOtherwise = QString()) const;
  // The protection items' captions follow the protection of the active sheet and the workbook.
  void UpdateProtectionActions();

  QStringList FParameters;
  // The edit box is writing its text into the cell: the change does not refresh the box.
  bool FWritingCellEdit = false;
  // The file the workbook was opened from or last saved to (empty for a new one).
  QString FWorkbookFileName;
  // What the load in progress let pass, told when it is done.
  QString FLoadWarnings;
  QString FSettingsIniFilename;
  ThxPrintingSettingsStream FPrintingSettings{hxComponentPrinter()};
  std::function<void(const TRect&)> FPrintAreaTarget;
};
