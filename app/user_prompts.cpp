/*
 * Puts messages and questions to the user through one replaceable prompts object, with Qt's modal
 * dialogs as the fallback. The pointer is looked up on every hxUserPrompts call, so a swap takes
 * effect from the next call, while a reference fetched earlier still means the old object. The
 * save dialog leans on hxFilterEntrySuffix to keep the extension it adds in step with the chosen
 * filter.
 */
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
  // A caller can pass the returned pointer back in later to restore the earlier state, so
  // replacements may nest; nullptr stands for the standard dialogs.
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
    // Escape or closing the box also counts as Cancel, so only an explicit Discard gives up the
    // changes.
    default: return scaCancel;
  }
}

QString ThxStandardUserPrompts::GetOpenFileName(QWidget* AParent, const QString& AFilter)
{
  return QFileDialog::getOpenFileName(AParent, QString(), QString(), AFilter);
}

QString ThxStandardUserPrompts::GetSaveFileName(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                                                QString* ASelectedFilter, const QString& AProposed)
{
  QFileDialog dialog(AParent, QString(), QString(), AFilter);
  if (!AProposed.isEmpty()) dialog.selectFile(AProposed);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Must come before followFilter first runs, which reads the selected entry.
  if (ASelectedFilter && !ASelectedFilter->isEmpty()) dialog.selectNameFilter(*ASelectedFilter);
  // The extension added to a bare name is the chosen entry's, so the format saved is the one chosen.
  const auto followFilter = [&dialog, ADefaultSuffix](const QString& AEntry) {
    const QString suffix = hxFilterEntrySuffix(AEntry);
    dialog.setDefaultSuffix(suffix.isEmpty() ? ADefaultSuffix : suffix);
  };
  // The signal is connected only afterwards, so the starting entry's suffix is set by hand.
  followFilter(dialog.selectedNameFilter());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
  // Returning here leaves ASelectedFilter as the caller set it.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  if (ASelectedFilter) *ASelectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().constFirst();
}

QString hxFilterEntrySuffix(const QString& AEntry)
{
  // Qt reads the patterns from the entry's last parenthesis.
  const qsizetype close = AEntry.lastIndexOf(QLatin1Char(')'));
  // A start of -1 would make lastIndexOf search from the last character, hence the separate case.
  const qsizetype open = close < 0 ? -1 : AEntry.lastIndexOf(QLatin1Char('('), close);
  const QString patterns = open < 0 ? AEntry : AEntry.mid(open + 1, close - open - 1);
  for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!pattern.startsWith(QLatin1String("*."))) continue;
    const QString suffix = pattern.mid(2);
    // For "Archives (*.* *.tar.gz)" the first pattern leaves "*" and is passed over, and the
    // second gives "tar.gz".
    if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*')) && !suffix.contains(QLatin1Char('?'))) return suffix;
  }
  return QString();
}
