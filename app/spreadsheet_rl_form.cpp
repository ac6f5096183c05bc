#include "app/spreadsheet_rl_form.h"

#include "app/application.h"
#include "app/user_prompts.h"
#include "app/work_progress.h"
#include "platform/core/hx_exception.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

const QString SingleCellPrintAreaWarning = QStringLiteral(
  "You've selected a single cell for print area.\n\nIf this is correct, click OK.\nIf you selected single cell by "
  "mistake, click Cancel, select the cell you want to include, and then click Set Print Area again.");

const QString SaveChangesQuestion = QStringLiteral("Do you want to save the changes you made to the workbook?");

// The titles of the progress of long work: the work and the file.
const QString OpeningTitle = QStringLiteral("Opening %1");
const QString SavingTitle = QStringLiteral("Saving %1");
const QString ExportingTitle = QStringLiteral("Exporting %1 as PDF");
const QString PrintingTitle = QStringLiteral("Printing %1");
// A workbook without a file is named so in those titles.
const QString UnnamedWorkbook = QStringLiteral("the workbook");

// Saving under the extension of a format that is read only: %1 its description, %2 its extension,
// %3 the formats the program saves, one a line.
const QString ReadOnlyFormatMessage = QStringLiteral(
  "%1 files (%2) can be opened but not saved: the workbook was not saved.\n\n"
  "Save it in one of these formats:\n%3");

// The progress of the control's reads and writes goes to AProgress while the scope lasts.
class TSpreadSheetProgressScope {
public:
  TSpreadSheetProgressScope(ThxCustomSpreadSheet& ASpreadSheet, ThxWorkProgress& AProgress)
    : FSpreadSheet(ASpreadSheet), FPrevious(ASpreadSheet.OnProgress)
  {
    ASpreadSheet.OnProgress = [&AProgress](ThxCustomSpreadSheet*, int APercent) { AProgress.Percent(APercent); };
  }
  ~TSpreadSheetProgressScope() { FSpreadSheet.OnProgress = FPrevious; }
  TSpreadSheetProgressScope(const TSpreadSheetProgressScope&) = delete;
  TSpreadSheetProgressScope& operator=(const TSpreadSheetProgressScope&) = delete;

private:
  ThxCustomSpreadSheet& FSpreadSheet;
  TkxProgressEvent FPrevious;
};

// The progress of building a report link's pages and of writing or printing them goes to
// AProgress while the scope lasts. Cancel while the pages are built stops the build (the export or
// print then does nothing); Cancel while they are written raises from the page report.
class TReportProgressScope {
public:
  TReportProgressScope(TBasehxReportLink& ALink, ThxWorkProgress& AProgress)
    : FLink(ALink), FPreviousProgress(ALink.OnProgress), FPreviousPageProgress(ALink.OnPageProgress)
  {
    ALink.OnProgress = [&ALink, &AProgress](int APercent) {
      try {
        AProgress.Percent(APercent);
      } catch (const EhxAbort&) {
        ALink.AbortBuilding = true;
      }
    };
    ALink.OnPageProgress = [&AProgress](int APage, int ACount) { AProgress.Page(APage, ACount); };
  }
  ~TReportProgressScope()
  {
    FLink.OnProgress = FPreviousProgress;
    FLink.OnPageProgress = FPreviousPageProgress;
  }
  TReportProgressScope(const TReportProgressScope&) = delete;
  TReportProgressScope& operator=(const TReportProgressScope&) = delete;

private:
  TBasehxReportLink& FLink;
  std::function<void(int)> FPreviousProgress;
  std::function<void(int, int)> FPreviousPageProgress;
};

// The formats the program saves, one a line: "Excel Workbook (*.xlsx)".
QString SavedFormatsList()
{
  QStringList lines;
  if (const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository())
    for (int i = 0; i < repository->Count(); ++i) {
      const ThxSpreadSheetCustomFormatClass format = repository->GetItem(i);
      const QString line = QStringLiteral("%1 (*%2)").arg(format->GetDescription(), format->GetExt());
      if (format->GetWriter() && !format->GetDescription().isEmpty() && !lines.contains(line)) lines << line;
    }
  lines << QStringLiteral("PDF Document (*.pdf)");
  return lines.join(u'\n');
}

// The longest folder name "/PP=" may give.
constexpr int MaxSettingsPathLength = 260;

// Creates AFolder with its missing parents; every folder made here is readable, writable and
// searchable by its owner only.
void CreateOwnerOnlyFolder(const QString& AFolder)
{
  QStringList missing;
  for (QString folder = QDir::cleanPath(QDir(AFolder).absolutePath()); !QFileInfo::exists(folder);) {
    missing.prepend(folder);
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) break;
    folder = parent;
  }
  for (const QString& folder : missing) {
    if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
      throw EhxException(QStringLiteral("Cannot create the folder \"%1\"").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

// The name the settings file binds report link 0 to the control by.
const QString SpreadSheetComponentName = QStringLiteral("hxSpreadSheet1");

// Report link 0 as the window's form stores it: the spreadsheet link on Letter paper with half-inch
// margins, header and footer 0.2 inch from the edges, gray shading on.
std::unique_ptr<ThxSpreadSheetReportLnk> CreateBuiltInReportLink(ThxCustomSpreadSheet& ASpreadSheet)
{
  auto link = std::make_unique<ThxSpreadSheetReportLnk>();
  link->Name = QStringLiteral("hxComponentPrinterLink1");
  link->SetSpreadSheet(&ASpreadSheet, SpreadSheetComponentName);
  ThxPrinterPage& page = link->PrinterPage();
  page.PaperId = DMPAPER_LETTER;
  page.MarginLeft = page.MarginTop = page.MarginRight = page.MarginBottom = 500;
  page.HeaderDistance = page.FooterDistance = 200;
  page.GrayShading = true;
  return link;
}

}  // namespace

TSpreadSheetRLForm::TSpreadSheetRLForm(const QStringList& AParameters, QWidget* AParent)
  : THX5PreviewMainForm(AParent), FParameters(AParameters)
{
  hxSpreadSheet1 = new ThxSpreadSheetControlWidget(this);
  hxSpreadSheet1->setObjectName(QStringLiteral("hxSpreadSheet1"));
  setCentralWidget(hxSpreadSheet1);
  // What the sheet itself tells or asks the user goes through the window's prompts as well.
  ThxSpreadSheetInputPrompts& sheetPrompts = hxSpreadSheetInputPrompts();
  sheetPrompts.ShowMessage = [](const QString& AText) { hxUserPrompts().ShowMessage(QApplication::activeWindow(), AText); };
  sheetPrompts.Confirm = [](const QString& AText) { return hxUserPrompts().ConfirmWarning(QApplication::activeWindow(), AText); };

  // --- Commands ---
  actOpen = CreateAction("actOpen", QStringLiteral("&Open"), {}, {}, QStringLiteral("open"), [this] { actOpenExecute(); });
  actSave = CreateAction("actSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, QStringLiteral("save"),
                         [this] { actSaveExecute(); });
  actCut = CreateAction("actCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), QStringLiteral("Cut"),
                        QStringLiteral("cut"), [this] { actCutExecute(); });
  actCopy = CreateAction("actCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("Copy"),
                         QStringLiteral("copy"), [this] { actCopyExecute(); });
  actPaste = CreateAction("actPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), QStringLiteral("Paste"),
                          QStringLiteral("paste"), [this] { actPasteExecute(); });
  actFormatCells = CreateAction("actFormatCells", QStringLiteral("Format Cells..."), {}, {}, QStringLiteral("format_cells"),
                                [this] { hxSpreadSheetShowFormatCellsDialog(&ActiveSheet(), -1); });
  actDeleteCells = CreateAction("actDeleteCells", QStringLiteral("Delete..."), {}, {}, QStringLiteral("delete_cells"),
                                [this] { actDeleteCellsExecute(); });
  actInsertCells = CreateAction("actInsertCells", QStringLiteral("Insert..."), {}, {}, QStringLiteral("insert_cells"),
                                [this] { actInsertCellsExecute(); });
  actSetPrintArea = CreateAction("actSetPrintArea", QStringLiteral("&Set Print Area"), {}, {}, {},
                                 [this] { actSetPrintAreaExecute(); });
  actClearPrintArea = CreateAction("actClearPrintArea", QStringLiteral("&Clear Print Area"), {}, {}, {}, [this] {
    if (FPrintAreaTarget) FPrintAreaTarget(TRect(-1, -1, -1, -1));
  });
  actPasteSpecial = CreateAction("actPasteSpecial", QStringLiteral("Paste &Special..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), {},
                                 {}, [this] { hxSpreadSheetShowPasteSpecialDialog(&SpreadSheet()); });
  actFind = CreateAction("actFind", QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), {}, {},
                         [this] { hxSpreadSheetShowFindAndReplaceDialog(&SpreadSheet(), 0); });
  actReplace = CreateAction("actReplace", QStringLiteral("R&eplace..."), QKeySequence(Qt::CTRL | Qt::Key_H), {}, {},
                            [this] { hxSpreadSheetShowFindAndReplaceDialog(&SpreadSheet(), 1); });
  actProtectSheet = CreateAction("actProtectSheet", QStringLiteral("Protect &Sheet..."), {}, {}, {},
                                 [this] { actProtectSheetExecute(); });
  actProtectWorkbook = CreateAction("actProtectWorkbook", QStringLiteral("Protect &Workbook..."), {}, {}, {},
                                    [this] { actProtectWorkbookExecute(); });
  // Format Cells is on once the spreadsheet dialogs are installed.
  actFormatCells->setEnabled(hxSpreadSheetDialogs() != nullptr);

  // --- Printing: report link 0 prints the active sheet; the print area goes to it.
  hxComponentPrinter().AddLink(CreateBuiltInReportLink(SpreadSheet()));
  hxComponentPrinter().SetCurrentLinkIndex(0);
  SetPrintAreaTarget([this](const TRect& AArea) { ReportLink0().SetPrintArea(AArea); });

  // --- Toolbar and menus ---
  for (QAction* action : {actOpen, actSave, actCut, actCopy, actPaste}) ToolBar1->addAction(action);

  miFile->insertAction(actPageSetup, actOpen);
  miFile->insertAction(actPageSetup, actSave);
  miFile->insertSeparator(actPageSetup);
  miPrintArea = new QMenu(QStringLiteral("Print &Area"), miFile);
  miPrintArea->setObjectName(QStringLiteral("miPrintArea"));
  miPrintArea->addAction(actSetPrintArea);
  miPrintArea->addAction(actClearPrintArea);
  miFile->insertMenu(actPageSetup, miPrintArea);
  miPrintArea->menuAction()->setVisible(false);

  miEdit = new QMenu(QStringLiteral("&Edit"), this);
  miEdit->setObjectName(QStringLiteral("miEdit"));
  miEdit->addAction(actCut);
  miEdit->addAction(actCopy);
  miEdit->addAction(actPaste);
  miEdit->addAction(actPasteSpecial);
  miEdit->addSeparator();
  miEdit->addAction(actFind);
  miEdit->addAction(actReplace);
  miEdit->addSeparator();
  miCells = miEdit->addMenu(QStringLiteral("C&ells"));
  miCells->setObjectName(QStringLiteral("miCells"));
  miCells->addAction(actFormatCells);
  miCells->addAction(actDeleteCells);
  miCells->addAction(actInsertCells);
  miEdit->addSeparator();
  miProtection = miEdit->addMenu(QStringLiteral("Pr&otection"));
  miProtection->setObjectName(QStringLiteral("miProtection"));
  miProtection->addAction(actProtectSheet);
  miProtection->addAction(actProtectWorkbook);
  connect(miProtection, &QMenu::aboutToShow, this, [this] { UpdateProtectionActions(); });
  menuBar()->insertMenu(miOptions->menuAction(), miEdit);

  // --- The strip: cell reference panel, label and edit box ---
  addToolBarBreak(Qt::TopToolBarArea);
  ToolBar2 = new QToolBar(QStringLiteral("ToolBar2"), this);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setMovable(false);
  ToolBar2->setMinimumHeight(29);
  addToolBar(Qt::TopToolBarArea, ToolBar2);

  pnCellsRect = new QLabel(QStringLiteral("A1"), ToolBar2);
  pnCellsRect->setObjectName(QStringLiteral("pnCellsRect"));
  pnCellsRect->setFixedWidth(81);
  pnCellsRect->setAlignment(Qt::AlignCenter);
  pnCellsRect->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnCellsRect->setAutoFillBackground(true);
  pnCellsRect->setBackgroundRole(QPalette::Highlight);
  pnCellsRect->setForegroundRole(QPalette::HighlightedText);
  ToolBar2->addWidget(pnCellsRect);

  Panel2 = new QLabel(QStringLiteral("Cell text = "), ToolBar2);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Panel2->setMinimumWidth(std::max(56, Panel2->sizeHint().width()));
  ToolBar2->addWidget(Panel2);

  edtCellEdit = new QLineEdit(ToolBar2);
  edtCellEdit->setObjectName(QStringLiteral("edtCellEdit"));
  edtCellEdit->setMinimumWidth(120);
  edtCellEdit->resize(571, edtCellEdit->height());
  edtCellEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  edtCellEdit->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  ToolBar2->addWidget(edtCellEdit);
  // textEdited comes from the user's typing only, never from the refresh's setText.
  connect(edtCellEdit, &QLineEdit::textEdited, this,
          [this](const QString& AText) { hxRunCommand(this, [&] { edtCellEditChange(AText); }); });

  // The box shows the cell it writes into, the focused cell: every change of the selection shows it
  // again (a move of the active cell, Shift with the arrows, a mouse drag).
  SpreadSheet().OnSelectionChanged = [this](ThxSpreadSheetCustomView* AView) { hxSpreadSheet1SelectionChanged(AView); };
  // While the cell is edited in place the box shows what is being typed; once the editor closes
  // (the text taken or dropped) it shows the cell again.
  const auto refreshWhileEditing = [this](ThxSpreadSheetCustomView* AView) {
    if (AView == SpreadSheet().ActiveSheet()) hxRunCommand(this, [this] { RefreshCellEdit(); });
  };
  SpreadSheet().OnEditChanged = refreshWhileEditing;
  SpreadSheet().OnEdited = refreshWhileEditing;

  // Another sheet brings its own active cell.
  SpreadSheet().OnActiveSheetChanged = [this](ThxCustomSpreadSheet*) {
    if (!SpreadSheet().State().Contains(sssReading)) hxRunCommand(this, [this] { RefreshCellEdit(); });
  };

  // Whatever changes the cells (insert, delete, merge, paste, fill, sort, replace, a dialog) may
  // change what the active cell holds: the box shows it again, so that the next keystroke in the
  // box never writes back a stale text. The box's own writes keep what the user is typing.
  SpreadSheet().OnDataChanged = [this](ThxCustomSpreadSheet*) {
    if (FWritingCellEdit || SpreadSheet().State().Contains(sssReading)) return;
    hxRunCommand(this, [this] { RefreshCellEdit(); });
  };

  SpreadSheet().OnLoadWarnings = [this](ThxCustomSpreadSheet*, const QString& AMessage) { FLoadWarnings = AMessage; };

  LoadBuiltInWorkbook();
  FormCreate();
}

TSpreadSheetRLForm::~TSpreadSheetRLForm()
{
  SpreadSheet().OnSelectionChanged = nullptr;
  SpreadSheet().OnActiveSheetChanged = nullptr;
  SpreadSheet().OnDataChanged = nullptr;
  SpreadSheet().OnLoadWarnings = nullptr;
  SpreadSheet().OnEditChanged = nullptr;
  SpreadSheet().OnEdited = nullptr;
  try {
    SaveSettings();
  } catch (...) {
    // Nothing to tell at this point; the previous settings file stays as it was.
  }
}

ThxCustomSpreadSheet& TSpreadSheetRLForm::SpreadSheet() const { return hxSpreadSheet1->SpreadSheet(); }

ThxSpreadSheetTableView& TSpreadSheetRLForm::ActiveSheet() const
{
  ThxSpreadSheetTableView* sheet = SpreadSheet().ActiveSheetAsTable();
  if (!sheet) throw EhxException(QStringLiteral("The workbook has no active worksheet."));
  return *sheet;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TSpreadSheetRLForm::LoadBuiltInWorkbook()
{
  // The workbook the window starts with: one empty sheet, Sheet1, in the native format.
  hxMemoryStream data;
  {
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->SaveToStream(data);
  }
  data.SetPosition(0);
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  SpreadSheet().LoadFromStream(data, repository ? repository->NativeFormat() : nullptr);
  RefreshCellEdit();
}

void TSpreadSheetRLForm::FormCreate()
{
  // A workbook that cannot be opened is reported; the window keeps the built-in workbook and
  // neither loads nor later saves the printing settings.
  // A first parameter that is the settings folder option names no workbook.
  const bool hasWorkbook =
    FParameters.size() >= 2 && !FParameters[1].startsWith(QStringLiteral("/PP="), Qt::CaseInsensitive);
  // An open the user cancelled failed in nothing: the start-up goes on.
  if (hasWorkbook && !hxRunCommand(this, [this] {
        try {
          LoadWorkbook(FParameters[1]);
        } catch (const EhxWorkCancelled&) {
        }
      }))
    return;
  try {
    LoadSettings();
  } catch (...) {
    // The window opens with the printing settings it has.
  }
  // "/PREVIEW" (exactly) as the second parameter opens the print preview before the window shows.
  try {
    if (FParameters.size() >= 3 && FParameters[2] == QLatin1String("/PREVIEW")) actPreviewExecute();
  } catch (...) {
    // The window opens all the same.
  }
}

// ---------------------------------------------------------------------------------------------
// The printing settings file

QString TSpreadSheetRLForm::GetSettingsFolder()
{
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (folder.isEmpty()) throw EhxException(QStringLiteral("There is no configuration folder for this user."));
  CreateOwnerOnlyFolder(folder);
  return QDir::cleanPath(folder);
}

QString TSpreadSheetRLForm::GetSettingsPathParameter(const QStringList& AParameters)
{
  static const QString option = QStringLiteral("/PP=");
  for (const QString& parameter : AParameters) {
    const qsizetype position = parameter.indexOf(option, 0, Qt::CaseInsensitive);
    if (position >= 0) return parameter.mid(position + option.size()).left(MaxSettingsPathLength);
  }
  return QString();
}

void TSpreadSheetRLForm::LoadSettings()
{
  QString fileName = GetSettingsFolder() + QLatin1Char('/') + SettingsFileName();
  const QString folder = GetSettingsPathParameter(FParameters);
  // The "/PP=" folder is taken as it is; it is not created.
  if (!folder.isEmpty()) fileName = QDir::cleanPath(folder + QLatin1Char('/') + SettingsFileName());
  FSettingsIniFilename = fileName;
  if (!QFileInfo::exists(fileName)) return;
  try {
    FPrintingSettings.LoadFromFile(fileName);
  } catch (const EhxException&) {
    ThxApplication::HandleException(this);
  }
  // A file without our link (or with other links first) gets the built-in one back as link 0.
  TCustomhxComponentPrinter& printer = hxComponentPrinter();
  auto* link = dynamic_cast<ThxSpreadSheetCustomReportLink*>(printer.GetReportLink(0));
  if (!link || link->SpreadSheet() != &SpreadSheet()) {
    while (printer.LinkCount() > 0) printer.DeleteLink(0);
    printer.AddLink(CreateBuiltInReportLink(SpreadSheet()));
    printer.SetCurrentLinkIndex(0);
  }
}

void TSpreadSheetRLForm::SaveSettings()
{
  if (FSettingsIniFilename.isEmpty()) return;
  FPrintingSettings.SaveToFile(FSettingsIniFilename);
}

// ---------------------------------------------------------------------------------------------
// The edit box

ThxSpreadSheetCell* TSpreadSheetRLForm::FindActiveSheetCell(int ARow, int AColumn) const
{
  ThxSpreadSheetTableView* sheet = SpreadSheet().ActiveSheetAsTable();
  return sheet ? sheet->GetCell(ARow, AColumn) : nullptr;
}

QString TSpreadSheetRLForm::CellEditText(int ARow, int AColumn) const
{
  const ThxSpreadSheetCell* cell = FindActiveSheetCell(ARow, AColumn);
  if (!cell) return QString();
  if (cell->HasQuotePrefix()) return QLatin1Char('\'') + cell->AsString();
  if (!cell->IsFormula()) return cell->AsString();
  // A hidden formula on a protected sheet is not shown at all.
  const ThxSpreadSheetTableView* sheet = cell->View();
  if (sheet->OptionsProtection().Protected() &&
      sheet->GetActualCellStyleHandle(ARow, AColumn, cell)->States().Contains(csHidden))
    return QString();
  return cell->AsFormula()->AsText();
}

void TSpreadSheetRLForm::hxSpreadSheet1SelectionChanged(ThxSpreadSheetCustomView* AView)
{
  // A reader placing the selection moves through cells of a workbook that is not complete yet; the
  // box shows its cell once the load is over.
  if (SpreadSheet().State().Contains(sssReading) || AView != SpreadSheet().ActiveSheet()) return;
  RefreshCellEdit();
}

bool TSpreadSheetRLForm::CellEditTarget(TPoint& ACell) const
{
  const ThxSpreadSheetTableView* sheet = SpreadSheet().ActiveSheetAsTable();
  if (!sheet) return false;
  const TPoint focused = sheet->Selection().FocusedCellPosition();
  if (focused.X < 0 || focused.Y < 0) return false;
  ACell = focused;
  return true;
}

void TSpreadSheetRLForm::RefreshCellEdit()
{
  ThxSpreadSheetTableView* sheet = SpreadSheet().ActiveSheetAsTable();
  TPoint cell;
  const bool hasTarget = CellEditTarget(cell);
  // The panel before the box names the cell the box shows and writes, the one typing changes.
  const QString cellName =
    hasTarget ? hxSpreadSheetCellReference(cell.Y, cell.X, SpreadSheet().OptionsView().R1C1Reference()) : QString();
  if (cellName != pnCellsRect->text()) pnCellsRect->setText(cellName);
  ThxSpreadSheetTableViewController* controller = sheet ? hxSpreadSheetTableViewController(sheet) : nullptr;
  if (controller && controller->EditingController().IsEditing()) {
    const QString typed = controller->EditingController().EditingText();
    if (typed != edtCellEdit->text()) edtCellEdit->setText(typed);
    return;
  }
  const QString text = hasTarget ? CellEditText(cell.Y, cell.X) : QString();
  // The same text again leaves the box as it is, its cursor with it.
  if (text != edtCellEdit->text()) edtCellEdit->setText(text);
}

void TSpreadSheetRLForm::LoadWorkbook(const QString& AFileName)
{
  // The box shows the active cell of whichever workbook the window holds afterwards, also when the
  // load failed and the previous one came back.
  FLoadWarnings.clear();
  try {
    ThxWorkProgress progress(this, OpeningTitle.arg(QFileInfo(AFileName).fileName()));
    TSpreadSheetProgressScope progressScope(SpreadSheet(), progress);
    SpreadSheet().LoadFromFile(AFileName);
  } catch (...) {
    FLoadWarnings.clear();
    RefreshCellEdit();
    throw;
  }
  FWorkbookFileName = AFileName;
  RefreshCellEdit();
  // The workbook is there, whatever the file held that it could not take.
  if (!FLoadWarnings.isEmpty()) hxUserPrompts().ShowWarning(this, std::exchange(FLoadWarnings, QString()));
}

void TSpreadSheetRLForm::edtCellEditChange(const QString& AText)
{
  TPoint cell;
  if (!CellEditTarget(cell)) return;
  ThxSpreadSheetTableView& sheet = ActiveSheet();
  try {
    sheet.CheckCanModifyDataInArea(cmmReplace, TRect(cell.X, cell.Y, cell.X, cell.Y));
    FWritingCellEdit = true;
    struct TDone { bool& Flag; ~TDone() { Flag = false; } } done{FWritingCellEdit};
    sheet.CreateCell(cell.Y, cell.X)->SetText(AText, true);
  } catch (...) {
    // The cell keeps what it held, and the box shows it again.
    edtCellEdit->setText(CellEditText(cell.Y, cell.X));
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TSpreadSheetRLForm::actOpenExecute()
{
  // Another workbook replaces this one: its unsaved edits are offered for saving first, as on
  // closing; Cancel keeps it and opens nothing.
  if (ThxWorkProgress::Busy() || !CanCloseWorkbook()) return;
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  const QString filter = repository ? hxSpreadSheetDialogFilterToQtFilter(repository->GetOpenDialogFilter()) : QString();
  const QString fileName = hxUserPrompts().GetOpenFileName(this, filter);
  if (fileName.isEmpty()) return;
  LoadWorkbook(fileName);
}

void TSpreadSheetRLForm::actSaveExecute()
{
  if (ThxWorkProgress::Busy()) return;
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  // PDF is the last entry.
  const QString filter = hxSpreadSheetDialogFilterToQtFilter(
    (repository ? repository->GetSaveDialogFilter() : QString()) + QStringLiteral("PDF Document (*.pdf)|*.pdf|"));
  // The dialog opens on the Excel 97-2003 entry, the extension a bare name gets unless the user
  // chooses another entry; a name typed without an extension takes the chosen entry's.
  QString chosen;
  for (const QString& entry : filter.split(QStringLiteral(";;")))
    if (hxFilterEntrySuffix(entry) == QLatin1String("xls")) chosen = entry;
  QString fileName = hxUserPrompts().GetSaveFileName(this, filter, QStringLiteral("xls"), &chosen);
  if (fileName.isEmpty()) return;
  if (hxSpreadSheetFileExt(QFileInfo(fileName).fileName()).isEmpty()) {
    const QString suffix = hxFilterEntrySuffix(chosen);
    fileName += u'.' + (suffix.isEmpty() ? QStringLiteral("xls") : suffix);
  }
  SaveWorkbookAs(fileName);
}

void TSpreadSheetRLForm::SaveWorkbookAs(const QString& AFileName)
{
  if (hxSpreadSheetFileExt(AFileName).toUpper() == QLatin1String(".PDF")) {
    ThxSpreadSheetCustomReportLink& link = ReportLink0();
    link.LinkModified(true);
    link.DocumentFileName = FWorkbookFileName;
    // The work starts once the export's own dialog is closed.
    ThxWorkProgress progress(this, ExportingTitle.arg(WorkbookTitleName(AFileName)), false);
    TReportProgressScope progressScope(link, progress);
    hxComponentPrinter().ExportToPDF(AFileName, true, &link);
    return;
  }
  // A format that is only read (OpenDocument) says so, and what the program saves instead.
  ThxSpreadSheetCustomFormatClass format = nullptr;
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  if (repository && repository->Find(AFileName, format) && format->GetReader() && !format->GetWriter())
    throw EhxException(ReadOnlyFormatMessage.arg(format->GetDescription(), format->GetExt(), SavedFormatsList()));
  // What the format cannot hold (cells beyond its grid, cut texts, formulas kept as results) is
  // said once the file is written, each thing once.
  ThxCustomSpreadSheet& book = SpreadSheet();
  QStringList warnings;
  const auto previous = book.OnFileWarning;
  book.OnFileWarning = [&warnings, previous](ThxCustomSpreadSheet* ASender, const QString& AMessage) {
    if (!warnings.contains(AMessage)) warnings << AMessage;
    if (previous) previous(ASender, AMessage);
  };
  try {
    ThxWorkProgress progress(this, SavingTitle.arg(QFileInfo(AFileName).fileName()));
    TSpreadSheetProgressScope progressScope(book, progress);
    book.SaveToFile(AFileName);
  } catch (...) {
    book.OnFileWarning = previous;
    throw;
  }
  book.OnFileWarning = previous;
  book.ClearModified();
  FWorkbookFileName = AFileName;
  if (warnings.isEmpty()) return;
  constexpr int MaxListed = 10;
  QString text = QStringLiteral("The workbook was saved, but its file format cannot hold all of it:");
  for (int i = 0; i < std::min(int(warnings.size()), MaxListed); ++i) text += u'\n' + warnings[i];
  if (warnings.size() > MaxListed) text += QStringLiteral("\nand %1 more").arg(warnings.size() - MaxListed);
  hxUserPrompts().ShowWarning(this, text);
}

void TSpreadSheetRLForm::actCutExecute() { ActiveSheet().CutToClipboard(); }

void TSpreadSheetRLForm::actCopyExecute() { ActiveSheet().CopyToClipboard(); }

void TSpreadSheetRLForm::actPasteExecute() { ActiveSheet().PasteFromClipboard(); }

// The sheet asks how to shift the cells.
void TSpreadSheetRLForm::actDeleteCellsExecute() { ActiveSheet().DeleteCells(); }

void TSpreadSheetRLForm::actInsertCellsExecute() { ActiveSheet().InsertCells(); }

ThxSpreadSheetCustomReportLink& TSpreadSheetRLForm::ReportLink0() const
{
  auto* link = dynamic_cast<ThxSpreadSheetCustomReportLink*>(hxComponentPrinter().GetReportLink(0));
  if (!link) throw EhxException(QStringLiteral("The window has no report link for the workbook."));
  return *link;
}

void TSpreadSheetRLForm::actPreviewExecute()
{
  ThxSpreadSheetCustomReportLink& link = ReportLink0();
  // The workbook may have changed since the last build.
  link.LinkModified(true);
  link.DocumentFileName = FWorkbookFileName;
  hxComponentPrinter().Preview(true, &link);
}

void TSpreadSheetRLForm::actPrintExecute()
{
  if (ThxWorkProgress::Busy()) return;
  ThxSpreadSheetCustomReportLink& link = ReportLink0();
  link.LinkModified(true);
  const QString title = PrintingTitle.arg(WorkbookTitleName());
  // (Without a printer the print says so at once.)
  if (PrintingDialogs().HasPrinter()) {
    // The pages are built before the print dialog asks which of them to print; Cancel here
    // prints nothing.
    ThxWorkProgress progress(this, title);
    TReportProgressScope progressScope(link, progress);
    link.CheckRebuildReport();
    if (!link.ReportCells()) progress.CheckCancelled();
  }
  // Pages handed to the printer cannot be taken back: their progress has no Cancel.
  ThxWorkProgress progress(this, title, false);
  progress.SetCancellable(false);
  TReportProgressScope progressScope(link, progress);
  hxComponentPrinter().Print(true, &link);
}

QString TSpreadSheetRLForm::WorkbookTitleName(const QString& AOtherwise) const
{
  if (!FWorkbookFileName.isEmpty()) return QFileInfo(FWorkbookFileName).fileName();
  return AOtherwise.isEmpty() ? UnnamedWorkbook : QFileInfo(AOtherwise).fileName();
}

void TSpreadSheetRLForm::UpdateProtectionActions()
{
  const ThxSpreadSheetTableView* sheet = SpreadSheet().ActiveSheetAsTable();
  const bool sheetProtected = sheet && sheet->OptionsProtection().Protected();
  actProtectSheet->setEnabled(sheet != nullptr);
  actProtectSheet->setText(sheetProtected ? QStringLiteral("Unprotect &Sheet...") : QStringLiteral("Protect &Sheet..."));
  actProtectWorkbook->setText(SpreadSheet().OptionsProtection().Protected() ? QStringLiteral("Unprotect &Workbook...")
                                                                           : QStringLiteral("Protect &Workbook..."));
}

void TSpreadSheetRLForm::actProtectSheetExecute()
{
  ThxSpreadSheetTableView& sheet = ActiveSheet();
  if (sheet.OptionsProtection().Protected())
    hxSpreadSheetInputCommands().Unprotect(&sheet);
  else
    hxSpreadSheetInputCommands().Protect(&sheet);
  UpdateProtectionActions();
}

void TSpreadSheetRLForm::actProtectWorkbookExecute()
{
  if (SpreadSheet().OptionsProtection().Protected())
    SpreadSheet().Unprotect();
  else
    SpreadSheet().Protect();
  UpdateProtectionActions();
}

void TSpreadSheetRLForm::SetPrintAreaTarget(std::function<void(const TRect&)> ATarget)
{
  FPrintAreaTarget = std::move(ATarget);
  actSetPrintArea->setEnabled(bool(FPrintAreaTarget));
  actClearPrintArea->setEnabled(bool(FPrintAreaTarget));
}

void TSpreadSheetRLForm::actSetPrintAreaExecute()
{
  if (!FPrintAreaTarget) return;
  const TRect area = ActiveSheet().Selection().Area();
  if (area.Left == area.Right && area.Top == area.Bottom &&
      !hxUserPrompts().ConfirmWarning(this, SingleCellPrintAreaWarning))
    return;
  FPrintAreaTarget(area);
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TSpreadSheetRLForm::CanCloseWorkbook()
{
  if (!SpreadSheet().Modified()) return true;
  switch (hxUserPrompts().AskSaveChanges(this, SaveChangesQuestion)) {
    case scaSave:
      // Closes only when the workbook was saved (a cancelled dialog or a failed save keeps it open).
      hxRunCommand(this, [this] { actSaveExecute(); });
      return !SpreadSheet().Modified();
    case scaDontSave: return true;
    case scaCancel: break;
  }
  return false;
}

void TSpreadSheetRLForm::closeEvent(QCloseEvent* AEvent)
{
  if (CanCloseWorkbook())
    AEvent->accept();
  else
    AEvent->ignore();
}
