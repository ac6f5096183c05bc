#include "spreadsheet/dialogs/spreadsheet_protection_dialogs.h"

#include "platform/core/resource_strings.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using P = ThxSpreadSheetSheetProtectionOptions;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The password dialog

void ThxSpreadSheetPasswordDialogForm::Initialize(ThxCustomSpreadSheet* ASpreadSheet, ThxPasswordDialogFormMode AMode)
{
  ThxPasswordDialogForm::Initialize(AMode);
  FSpreadSheet = ASpreadSheet;
}

bool ThxSpreadSheetPasswordDialogForm::Execute(QWidget* AOwner, ThxCustomSpreadSheet* ASpreadSheet, ThxPasswordDialogFormMode AMode,
                                               QString& APassword)
{
  APassword.clear();
  ThxSpreadSheetPasswordDialogForm dialog(AOwner);
  dialog.Initialize(ASpreadSheet, AMode);
  if (OnShowModal()) OnShowModal()(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  APassword = dialog.Password();
  return true;
}

bool ThxSpreadSheetPasswordDialogForm::ExecuteConfirmation(QWidget* AOwner, ThxCustomSpreadSheet*, const QString& APassword)
{
  return ThxPasswordDialogForm::ExecuteConfirmation(AOwner, APassword);
}

bool hxSpreadSheetExecutePasswordDialog(ThxCustomSpreadSheet* ASpreadSheet, ThxPasswordDialogFormMode AMode, QString& APassword)
{
  return ThxSpreadSheetPasswordDialogForm::Execute(hxSpreadSheetDialogOwner(ASpreadSheet), ASpreadSheet, AMode, APassword);
}

// ---------------------------------------------------------------------------------------------
// What both protection dialogs share

ThxSpreadSheetCustomProtectionDialogForm::ThxSpreadSheetCustomProtectionDialogForm(QWidget* AOwner) : QDialog(AOwner)
{
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

QWidget* ThxSpreadSheetCustomProtectionDialogForm::CreatePasswordEdit()
{
  auto* item = new QWidget(this);
  auto* layout = new QVBoxLayout(item);
  layout->setContentsMargins(0, 0, 0, 0);
  liPassword = new QLabel(item);
  edPassword = new QLineEdit(item);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  liPassword->setBuddy(edPassword);
  QAction* reveal = edPassword->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), QLineEdit::TrailingPosition);
  reveal->setObjectName(QStringLiteral("actReveal"));
  reveal->setCheckable(true);
  connect(reveal, &QAction::toggled, edPassword,
          [this](bool AOn) { edPassword->setEchoMode(AOn ? QLineEdit::Normal : QLineEdit::Password); });
  layout->addWidget(liPassword);
  layout->addWidget(edPassword);
  return item;
}

void ThxSpreadSheetCustomProtectionDialogForm::SetPasswordVisible(bool AValue)
{
  liPassword->parentWidget()->setVisible(AValue);
}

void ThxSpreadSheetCustomProtectionDialogForm::done(int AResult)
{
  if (AResult == QDialog::Accepted && !edPassword->text().isEmpty() &&
      !ThxSpreadSheetPasswordDialogForm::ExecuteConfirmation(this, SpreadSheet(), edPassword->text()))
    return;  // the confirmation told of a mismatch already
  QDialog::done(AResult);
}

void ThxSpreadSheetCustomProtectionDialogForm::SavePassword(ThxSpreadSheetCustomProtectionOptions& AOptions) const
{
  if (edPassword->text().isEmpty())
    AOptions.SetProtectionInfo(nullptr);
  else
    AOptions.SetProtectionInfo(ThxSpreadSheetStandardProtectionInfo::Create(edPassword->text()));
}

// ---------------------------------------------------------------------------------------------
// Protect Sheet

ThxSpreadSheetProtectSheetDialogForm::ThxSpreadSheetProtectSheetDialogForm(QWidget* AOwner)
  : ThxSpreadSheetCustomProtectionDialogForm(AOwner), FOptions(std::make_unique<ThxSpreadSheetSheetProtectionOptions>())
{
  setObjectName(QStringLiteral("ThxSpreadSheetProtectSheetDialogForm"));
  setMinimumSize(280, 360);
  auto* layout = new QVBoxLayout(this);
  cbProtected = new QCheckBox(this);
  cbProtected->setObjectName(QStringLiteral("cbProtected"));
  cbProtected->setChecked(true);
  layout->addWidget(cbProtected);
  layout->addWidget(CreatePasswordEdit());
  liPermissions = new QLabel(this);
  clbPermissions = new QListWidget(this);
  clbPermissions->setObjectName(QStringLiteral("clbPermissions"));
  liPermissions->setBuddy(clbPermissions);
  layout->addWidget(liPermissions);
  layout->addWidget(clbPermissions, 1);
  hxSpreadSheetAddDialogButtons(this, layout, btnOK, btnCancel, "btnOK", QSize());
  connect(cbProtected, &QCheckBox::toggled, btnOK, &QPushButton::setEnabled);
  connect(clbPermissions, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) {
    if (!FLoading) PermissionChanged(clbPermissions->row(AItem), AItem->checkState() == Qt::Checked);
  });
  FPermissions = {{P::pAllowSelectLockedCells, &shxProtectSheetDialogAllowSelectLockedCells},
                  {P::pAllowSelectUnlockedCells, &shxProtectSheetDialogAllowSelectUnlockedCells},
                  {P::pAllowFormatCells, &shxProtectSheetDialogAllowFormatCells},
                  {P::pAllowResizeColumns, &shxProtectSheetDialogAllowResizeColumns},
                  {P::pAllowResizeRows, &shxProtectSheetDialogAllowResizeRows},
                  {P::pAllowEditContainers, &shxProtectSheetDialogAllowEditContainers},
                  {P::pAllowEditHyperlinks, &shxProtectSheetDialogAllowEditHyperlinks},
                  {P::pAllowInsertColumns, &shxProtectSheetDialogAllowInsertColumns},
                  {P::pAllowInsertRows, &shxProtectSheetDialogAllowInsertRows},
                  {P::pAllowDeleteColumns, &shxProtectSheetDialogAllowDeleteColumns},
                  {P::pAllowDeleteRows, &shxProtectSheetDialogAllowDeleteRows},
                  {P::pAllowSort, &shxProtectSheetDialogAllowSort}};
}

ThxSpreadSheetProtectSheetDialogForm::~ThxSpreadSheetProtectSheetDialogForm() = default;

ThxCustomSpreadSheet* ThxSpreadSheetProtectSheetDialogForm::SpreadSheet() const { return FSheet ? FSheet->SpreadSheet() : nullptr; }

void ThxSpreadSheetProtectSheetDialogForm::LoadTranslation()
{
  setWindowTitle(Text(shxProtectSheetDialogCaption));
  btnOK->setText(Text(shxProtectSheetDialogButtonOK));
  btnCancel->setText(Text(shxProtectSheetDialogButtonCancel));
  liPassword->setText(Text(shxProtectSheetDialogPassword));
  liPermissions->setText(Text(shxProtectSheetDialogPermissions));
  cbProtected->setText(Text(shxProtectSheetDialogProtect));
  for (int i = 0; i < clbPermissions->count(); ++i) clbPermissions->item(i)->setText(Text(*FPermissions[std::size_t(i)].second));
}

void ThxSpreadSheetProtectSheetDialogForm::Initialize(ThxSpreadSheetTableView* ASheet)
{
  FSheet = ASheet;
  // Protection information is always made from the password here (the standard kind).
  SetPasswordVisible(true);
  FLoading = true;
  clbPermissions->clear();
  for (std::size_t i = 0; i < FPermissions.size(); ++i) {
    auto* item = new QListWidgetItem(clbPermissions);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  FLoading = false;
  LoadTranslation();
}

void ThxSpreadSheetProtectSheetDialogForm::LoadPermissions()
{
  FLoading = true;
  for (int i = 0; i < clbPermissions->count(); ++i)
    clbPermissions->item(i)->setCheckState(FOptions->GetPermission(FPermissions[std::size_t(i)].first) ? Qt::Checked : Qt::Unchecked);
  FLoading = false;
}

void ThxSpreadSheetProtectSheetDialogForm::PermissionChanged(int AIndex, bool AChecked)
{
  if (AIndex < 0 || AIndex >= int(FPermissions.size())) return;
  // The options couple the two selection permissions; the list shows what they made of it.
  switch (const int permission = FPermissions[std::size_t(AIndex)].first) {
    case P::pAllowSelectLockedCells: FOptions->SetAllowSelectLockedCells(AChecked); break;
    case P::pAllowSelectUnlockedCells: FOptions->SetAllowSelectUnlockedCells(AChecked); break;
    default: FOptions->SetPermission(permission, AChecked);
  }
  LoadPermissions();
}

void ThxSpreadSheetProtectSheetDialogForm::Load(const ThxSpreadSheetSheetProtectionOptions& AOptions)
{
  FOptions->Assign(AOptions);
  LoadPermissions();
  edPassword->clear();
  cbProtected->setChecked(true);
}

void ThxSpreadSheetProtectSheetDialogForm::Save(ThxSpreadSheetSheetProtectionOptions& AOptions)
{
  // The password first: the change Protected reports finds the final options.
  SavePassword(*FOptions);
  FOptions->SetProtected(cbProtected->isChecked());
  AOptions.Assign(*FOptions);
}

void hxSpreadSheetExecuteProtectSheetDialog(ThxSpreadSheetTableView* ASheet)
{
  if (!ASheet) return;
  ThxSpreadSheetProtectSheetDialogForm form(hxSpreadSheetDialogOwner(ASheet->SpreadSheet()));
  form.Initialize(ASheet);
  form.Load(ASheet->OptionsProtection());
  if (hxSpreadSheetExecuteDialog(form) == QDialog::Accepted) form.Save(ASheet->OptionsProtection());
}

// ---------------------------------------------------------------------------------------------
// Protect Structure

ThxSpreadSheetProtectWorkbookDialogForm::ThxSpreadSheetProtectWorkbookDialogForm(QWidget* AOwner)
  : ThxSpreadSheetCustomProtectionDialogForm(AOwner)
{
  setObjectName(QStringLiteral("ThxSpreadSheetProtectWorkbookDialogForm"));
  setMinimumWidth(280);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  lbHeader = new QLabel(this);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  header->addWidget(lbHeader);
  header->addWidget(line, 1);
  layout->addLayout(header);
  cbProtectStructure = new QCheckBox(this);
  cbProtectStructure->setObjectName(QStringLiteral("cbProtectStructure"));
  cbProtectStructure->setChecked(true);
  layout->addWidget(cbProtectStructure);
  layout->addSpacing(10);
  layout->addWidget(CreatePasswordEdit());
  hxSpreadSheetAddDialogButtons(this, layout, btnOK, btnCancel, "btnOK", QSize());
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(cbProtectStructure, &QCheckBox::toggled, btnOK, &QPushButton::setEnabled);
}

void ThxSpreadSheetProtectWorkbookDialogForm::LoadTranslation()
{
  setWindowTitle(Text(shxProtectWorkbookDialogCaption));
  btnOK->setText(Text(shxProtectWorkbookDialogButtonOK));
  btnCancel->setText(Text(shxProtectWorkbookDialogButtonCancel));
  lbHeader->setText(Text(shxProtectWorkbookDialogProtectionOptions));
  cbProtectStructure->setText(Text(shxProtectWorkbookDialogProtectStructure));
  liPassword->setText(Text(shxProtectWorkbookDialogPassword));
}

void ThxSpreadSheetProtectWorkbookDialogForm::Initialize(ThxCustomSpreadSheet* ASpreadSheet)
{
  FSpreadSheet = ASpreadSheet;
  SetPasswordVisible(true);
  LoadTranslation();
}

void ThxSpreadSheetProtectWorkbookDialogForm::Load(const ThxSpreadSheetWorkbookProtectionOptions& AOptions)
{
  cbProtectStructure->setChecked(!(AOptions.Protected() && AOptions.AllowChangeStructure()));
  btnOK->setEnabled(cbProtectStructure->isChecked());
}

void ThxSpreadSheetProtectWorkbookDialogForm::Save(ThxSpreadSheetWorkbookProtectionOptions& AOptions)
{
  SavePassword(AOptions);
  AOptions.SetAllowChangeStructure(!cbProtectStructure->isChecked());
  AOptions.SetProtected(true);
}

void hxSpreadSheetExecuteProtectWorkbookDialog(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (!ASpreadSheet) return;
  ThxSpreadSheetProtectWorkbookDialogForm form(hxSpreadSheetDialogOwner(ASpreadSheet));
  form.Initialize(ASpreadSheet);
  form.Load(ASpreadSheet->OptionsProtection());
  if (hxSpreadSheetExecuteDialog(form) != QDialog::Accepted) return;
  ThxSpreadSheetUpdate update(*ASpreadSheet);
  form.Save(ASpreadSheet->OptionsProtection());
}
