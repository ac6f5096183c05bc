#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"

#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

QWidget* hxSpreadSheetDialogOwner(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (ASpreadSheet)
    if (ThxSpreadSheetTableView* view = ASpreadSheet->ActiveSheetAsTable())
      if (ThxSpreadSheetTableViewController* controller = hxSpreadSheetTableViewController(view))
        if (QWidget* host = controller->HostWidget()) return host->window();
  return QApplication::activeWindow();
}

std::function<void(QDialog*)>& hxSpreadSheetDialogOnShowModal()
{
  static std::function<void(QDialog*)> hook;
  return hook;
}

int hxSpreadSheetExecuteDialog(QDialog& ADialog)
{
  if (hxSpreadSheetDialogOnShowModal()) hxSpreadSheetDialogOnShowModal()(&ADialog);
  return ADialog.exec();
}

void hxSpreadSheetAddDialogButtons(QDialog* ADialog, QBoxLayout* ALayout, QPushButton*& AOk, QPushButton*& ACancel,
                                   const char* AOkName, const QSize& ASize)
{
  auto* row = new QHBoxLayout;
  row->addStretch();
  AOk = new QPushButton(ADialog);
  AOk->setObjectName(QString::fromLatin1(AOkName));
  AOk->setDefault(true);
  ACancel = new QPushButton(ADialog);
  ACancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* button : {AOk, ACancel}) {
    if (ASize.isValid()) button->setFixedSize(ASize);
    row->addWidget(button);
  }
  ALayout->addLayout(row);
  QObject::connect(AOk, &QPushButton::clicked, ADialog, &QDialog::accept);
  QObject::connect(ACancel, &QPushButton::clicked, ADialog, &QDialog::reject);
}

namespace {

// Titled with the program's name as it is shown (the system adds no second name to that title).
ThxSpreadSheetDialogMessages StandardMessages()
{
  return {[](QWidget* AParent, const QString& AText) { QMessageBox::warning(AParent, QApplication::applicationDisplayName(), AText); },
          [](QWidget* AParent, const QString& AText) { QMessageBox::information(AParent, QApplication::applicationDisplayName(), AText); }};
}

}  // namespace

ThxSpreadSheetDialogMessages& hxSpreadSheetDialogMessages()
{
  static ThxSpreadSheetDialogMessages messages = StandardMessages();
  return messages;
}

void hxSpreadSheetResetDialogMessages() { hxSpreadSheetDialogMessages() = StandardMessages(); }
