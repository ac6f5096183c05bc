#include "app/user_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

IhxUserPrompts* GInstalledPrompts = nullptr;

QString Title() { return QApplication::applicationDisplayName(); }

}  // namespace

IhxUserPrompts& hxUserPrompts()
{
  static ThxStandardUserPrompts standard;
  return GInstalledPrompts ? *GInstalledPrompts : standard;
}

IhxUserPrompts* hxSetUserPrompts(IhxUserPrompts* APrompts)
{
  IhxUserPrompts* previous = GInstalledPrompts;
  GInstalledPrompts = APrompts;
  return previous;
}

void ThxStandardUserPrompts::ShowError(QWidget* AParent, const QString& AText)
{
  QMessageBox::critical(AParent, Title(), AText);
}

void ThxStandardUserPrompts::ShowMessage(QWidget* AParent, const QString& AText)
{
  QMessageBox::information(AParent, Title(), AText);
}

void ThxStandardUserPrompts::ShowWarning(QWidget* AParent, const QString& AText)
{
  QMessageBox::warning(AParent, Title(), AText);
}

bool ThxStandardUserPrompts::ConfirmWarning(QWidget* AParent, const QString& AText)
{
  return QMessageBox::warning(AParent, Title(), AText, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

ThxSaveChangesAnswer ThxStandardUserPrompts::AskSaveChanges(QWidget* AParent, const QString& AText)
{
  switch (QMessageBox::question(AParent, Title(), AText, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                QMessageBox::Save)) {
    case QMessageBox::Save: return scaSave;
    case QMessageBox::Discard: return scaDontSave;
    default: return scaCancel;
  }
}

QString ThxStandardUserPrompts::GetOpenFileName(QWidget* AParent, const QString& AFilter)
{
  return QFileDialog::getOpenFileName(AParent, QString(), QString(), AFilter);
}

QString ThxStandardUserPrompts::GetSaveFileName(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                                                const QString& AProposed)
{
  QFileDialog dialog(AParent, QString(), QString(), AFilter);
  if (!AProposed.isEmpty()) dialog.selectFile(AProposed);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(ADefaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}
