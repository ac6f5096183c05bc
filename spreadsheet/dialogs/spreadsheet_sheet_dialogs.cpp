#include "spreadsheet/dialogs/spreadsheet_sheet_dialogs.h"

#include "platform/core/resource_strings.h"
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Unhide

ThxSpreadSheetUnhideSheetDialogForm::ThxSpreadSheetUnhideSheetDialogForm(QWidget* AOwner) : QDialog(AOwner)
{
  setObjectName(QStringLiteral("ThxSpreadSheetUnhideSheetDialogForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumSize(400, 300);
  resize(400, 300);
  auto* layout = new QVBoxLayout(this);
  lciHiddenSheets = new QLabel(this);
  lbHiddenSheets = new QListWidget(this);
  lbHiddenSheets->setObjectName(QStringLiteral("lbHiddenSheets"));
  lciHiddenSheets->setBuddy(lbHiddenSheets);
  layout->addWidget(lciHiddenSheets);
  layout->addWidget(lbHiddenSheets, 1);
  hxSpreadSheetAddDialogButtons(this, layout, btnOk, btnCancel, "btnOk", QSize(85, 25));
  // A double-click chooses the sheet and closes the dialog.
  connect(lbHiddenSheets, &QListWidget::itemDoubleClicked, btnOk, [this] { btnOk->click(); });
}

void ThxSpreadSheetUnhideSheetDialogForm::Initialize(ThxCustomSpreadSheet* ASpreadSheet)
{
  FSpreadSheet = ASpreadSheet;
  PopulateHiddenSheets();
  ApplyLocalization();
}

void ThxSpreadSheetUnhideSheetDialogForm::PopulateHiddenSheets()
{
  lbHiddenSheets->clear();
  FSheets.clear();
  for (int i = 0; FSpreadSheet && i < FSpreadSheet->SheetCount(); ++i) {
    ThxSpreadSheetCustomView* sheet = FSpreadSheet->Sheet(i);
    if (sheet->Visible()) continue;
    FSheets.push_back(sheet);
    lbHiddenSheets->addItem(sheet->Caption());
  }
  if (lbHiddenSheets->count() > 0) lbHiddenSheets->setCurrentRow(0);
}

void ThxSpreadSheetUnhideSheetDialogForm::ApplyLocalization()
{
  setWindowTitle(Text(shxUnhideSheetDialogCaption));
  lciHiddenSheets->setText(Text(shxUnhideSheetDialogHiddenSheets));
  btnOk->setText(Text(shxContainerCustomizationDialogButtonOK));
  btnCancel->setText(Text(shxContainerCustomizationDialogButtonCancel));
}

void ThxSpreadSheetUnhideSheetDialogForm::Apply()
{
  const int row = lbHiddenSheets->currentRow();
  if (row < 0 || row >= int(FSheets.size()) || !lbHiddenSheets->item(row)->isSelected()) return;
  ThxSpreadSheetCustomView* sheet = FSheets[std::size_t(row)];
  sheet->SetVisible(true);
  FSpreadSheet->SetActiveSheet(sheet);
}

void hxSpreadSheetExecuteUnhideSheetDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (!ASpreadSheet) return;
  ThxSpreadSheetUnhideSheetDialogForm form(hxSpreadSheetDialogOwner(ASpreadSheet));
  form.Initialize(ASpreadSheet);
  if (hxSpreadSheetExecuteDialog(form) == QDialog::Accepted) form.Apply();
}

// ---------------------------------------------------------------------------------------------
// Paste Special

ThxSpreadSheetPasteSpecialDialogForm::ThxSpreadSheetPasteSpecialDialogForm(QWidget* AOwner) : QDialog(AOwner)
{
  setObjectName(QStringLiteral("ThxSpreadSheetPasteSpecialDialogForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(320, 320);
  auto* layout = new QVBoxLayout(this);

  lgPasteOptions = new QWidget(this);
  auto* options = new QVBoxLayout(lgPasteOptions);
  options->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  lbPasteOptions = new QLabel(lgPasteOptions);
  auto* line = new QFrame(lgPasteOptions);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  header->addWidget(lbPasteOptions);
  header->addWidget(line, 1);
  options->addLayout(header);
  auto addOption = [&](auto* AControl, const char* AName, int AIndent) {
    AControl->setObjectName(QString::fromLatin1(AName));
    auto* row = new QHBoxLayout;
    row->addSpacing(AIndent);
    row->addWidget(AControl);
    options->addLayout(row);
    return AControl;
  };
  cbValues = addOption(new QCheckBox(lgPasteOptions), "cbValues", 0);
  cbFormulas = addOption(new QCheckBox(lgPasteOptions), "cbFormulas", 20);
  cbComments = addOption(new QCheckBox(lgPasteOptions), "cbComments", 0);
  cbStyles = addOption(new QCheckBox(lgPasteOptions), "cbStyles", 0);
  rbAll = addOption(new QRadioButton(lgPasteOptions), "rbAll", 20);
  rbNumberFormatting = addOption(new QRadioButton(lgPasteOptions), "rbNumberFormatting", 20);
  cbColumnWidths = addOption(new QCheckBox(lgPasteOptions), "cbColumnWidths", 0);
  auto* separator = new QFrame(lgPasteOptions);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  options->addWidget(separator);
  cbSkipBlanks = addOption(new QCheckBox(lgPasteOptions), "cbSkipBlanks", 0);
  options->addStretch();
  for (QCheckBox* box : {cbValues, cbFormulas, cbComments, cbStyles}) box->setChecked(true);
  rbAll->setChecked(true);
  layout->addWidget(lgPasteOptions, 1);

  lgPasteFormats = new QWidget(this);
  auto* formats = new QVBoxLayout(lgPasteFormats);
  formats->setContentsMargins(0, 0, 0, 0);
  liPasteFormat = new QLabel(lgPasteFormats);
  lbFormats = new QListWidget(lgPasteFormats);
  lbFormats->setObjectName(QStringLiteral("lbFormats"));
  liPasteFormat->setBuddy(lbFormats);
  formats->addWidget(liPasteFormat);
  formats->addWidget(lbFormats, 1);
  layout->addWidget(lgPasteFormats, 1);

  hxSpreadSheetAddDialogButtons(this, layout, btnOk, btnCancel, "btnOk", QSize(85, 25));
  for (QCheckBox* box : {cbValues, cbFormulas, cbComments, cbStyles, cbColumnWidths, cbSkipBlanks})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(lbFormats, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
  connect(lbFormats, &QListWidget::itemDoubleClicked, this, [this] {
    if (btnOk->isEnabled()) accept();
  });
}

void ThxSpreadSheetPasteSpecialDialogForm::Initialize(ThxCustomSpreadSheet* ASpreadSheet)
{
  FSpreadSheet = ASpreadSheet;
  ThxSpreadSheetTableView* sheet = ASpreadSheet ? ASpreadSheet->ActiveSheetAsTable() : nullptr;
  // The options need data that takes them (the control's own).
  FPasteOptionsVisible = sheet && sheet->CanPasteFromClipboard(ThxSpreadSheetClipboardPasteOptions());
  lgPasteOptions->setVisible(FPasteOptionsVisible);
  lgPasteFormats->setVisible(!FPasteOptionsVisible);
  PopulatePasteFormats();
  ApplyLocalization();
  UpdateControls();
}

void ThxSpreadSheetPasteSpecialDialogForm::PopulatePasteFormats()
{
  lbFormats->clear();
  FFormats.clear();
  ThxSpreadSheetTableViewClipboardHelper::EnumFormatsForPaste(
    [this](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
      FFormats.push_back(&AFormat);
      lbFormats->addItem(AFormat.GetDescription());
    },
    FPasteOptionsVisible);
  if (lbFormats->count() > 0) lbFormats->setCurrentRow(0);
}

void ThxSpreadSheetPasteSpecialDialogForm::ApplyLocalization()
{
  setWindowTitle(Text(shxPasteSpecialDialogCaption));
  btnCancel->setText(Text(shxPasteSpecialDialogButtonCancel));
  btnOk->setText(Text(shxPasteSpecialDialogButtonOK));
  liPasteFormat->setText(Text(shxPasteSpecialDialogPasteFormat));
  lbPasteOptions->setText(Text(shxPasteSpecialDialogPasteOptions));
  cbColumnWidths->setText(Text(shxPasteSpecialDialogPasteColumnWidths));
  cbComments->setText(Text(shxPasteSpecialDialogPasteComments));
  cbFormulas->setText(Text(shxPasteSpecialDialogPasteFormulas));
  cbSkipBlanks->setText(Text(shxPasteSpecialDialogPasteSkinBlanks));
  cbStyles->setText(Text(shxPasteSpecialDialogPasteStyles));
  cbValues->setText(Text(shxPasteSpecialDialogPasteValues));
  rbAll->setText(Text(shxPasteSpecialDialogPasteStylesAll));
  rbNumberFormatting->setText(Text(shxPasteSpecialDialogPasteStylesNumberFormatting));
}

const ThxSpreadSheetCustomClipboardFormat* ThxSpreadSheetPasteSpecialDialogForm::SelectedFormat() const
{
  const int row = lbFormats->currentRow();
  return row >= 0 && row < int(FFormats.size()) ? FFormats[std::size_t(row)] : nullptr;
}

void ThxSpreadSheetPasteSpecialDialogForm::UpdateControls()
{
  rbAll->setEnabled(cbStyles->isChecked());
  rbNumberFormatting->setEnabled(cbStyles->isChecked());
  cbFormulas->setEnabled(cbValues->isChecked());
  ThxSpreadSheetClipboardPasteOptions options = GetPasteOptions();
  options.Exclude(cpoSkipBlanks);
  btnOk->setEnabled(SelectedFormat() != nullptr && !options.Empty());
}

ThxSpreadSheetClipboardPasteOptions ThxSpreadSheetPasteSpecialDialogForm::GetPasteOptions() const
{
  if (!FPasteOptionsVisible) return hxSpreadSheetStandardPasteOptions();
  ThxSpreadSheetClipboardPasteOptions result;
  if (cbComments->isChecked()) result.Include(cpoComments);
  if (cbValues->isChecked()) result.Include(cpoValues);
  if (cbValues->isChecked() && cbFormulas->isChecked()) result.Include(cpoFormulas);
  if (cbSkipBlanks->isChecked()) result.Include(cpoSkipBlanks);
  if (cbColumnWidths->isChecked()) result.Include(cpoColumnWidths);
  if (cbStyles->isChecked()) result.Include(rbAll->isChecked() ? cpoStyles : cpoNumberFormatting);
  return result;
}

void ThxSpreadSheetPasteSpecialDialogForm::Apply()
{
  const ThxSpreadSheetCustomClipboardFormat* format = SelectedFormat();
  const ThxSpreadSheetClipboardPasteOptions options = GetPasteOptions();
  ThxSpreadSheetTableView* sheet = FSpreadSheet ? FSpreadSheet->ActiveSheetAsTable() : nullptr;
  if (!format || options.Empty() || !sheet) return;
  if (ThxSpreadSheetClipboardDataRef data = format->LoadFromClipboard(hxSpreadSheetClipboardStore().MimeData(), FSpreadSheet))
    sheet->PasteFromClipboardData(options, data);
}

void hxSpreadSheetExecutePasteSpecialDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (!ASpreadSheet) return;
  ThxSpreadSheetPasteSpecialDialogForm form(hxSpreadSheetDialogOwner(ASpreadSheet));
  form.Initialize(ASpreadSheet);
  if (hxSpreadSheetExecuteDialog(form) == QDialog::Accepted) form.Apply();
}
