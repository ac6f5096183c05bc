#include "app/ps_design_window.h"

#include "printing/ps_report_link.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ThxPSReportLinkDesignWindow::ThxPSReportLinkDesignWindow(TBasehxReportLink& ALink, QWidget* AParent)
  : QDialog(AParent), FLink(ALink)
{
  FLink.WriteProperties(FOriginal);
  FApplied = FOriginal;
  auto* layout = new QVBoxLayout(this);
  FClient = new QHBoxLayout;
  layout->addLayout(FClient, 1);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const QString& ACaption, const char* AName) {
    auto* result = new QPushButton(ACaption, this);
    result->setObjectName(QString::fromLatin1(AName));
    result->setAutoDefault(false);
    buttons->addWidget(result);
    return result;
  };
  btnTitle = button(QStringLiteral("&Title..."), "btnTitle");
  btnFootnotes = button(QStringLiteral("&Footnotes..."), "btnFootnotes");
  btnRestoreOriginal = button(QStringLiteral("Restore &Original"), "btnRestoreOriginal");
  btnRestoreDefaults = button(QStringLiteral("&Restore Defaults"), "btnRestoreDefaults");
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // OK, Cancel and Apply on a row of their own, at the right.
  buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = button(QStringLiteral("OK"), "btnOK");
  btnOK->setDefault(true);
  btnCancel = button(QStringLiteral("Cancel"), "btnCancel");
  btnApply = button(QStringLiteral("&Apply"), "btnApply");
  btnApply->setEnabled(false);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnRestoreOriginal, &QPushButton::clicked, this, [this] {
    Restore(FOriginal);
    SetModified(true);
  });
  connect(btnRestoreDefaults, &QPushButton::clicked, this, [this] {
    FLink.RestoreDefaults();
    FLink.LinkModified(true);
    Load();
    SetModified(true);
  });
  connect(btnTitle, &QPushButton::clicked, this, [this] { EditTitle(false); });
  connect(btnFootnotes, &QPushButton::clicked, this, [this] { EditTitle(true); });
}

ThxPSReportLinkDesignWindow::~ThxPSReportLinkDesignWindow() = default;

bool ThxPSReportLinkDesignWindow::Execute()
{
  Load();
  const bool accepted = exec() == QDialog::Accepted;
  // Applied changes stay after Cancel too.
  return accepted ? FChangedSinceOpen : FAppliedSinceOpen;
}

void ThxPSReportLinkDesignWindow::done(int AResult)
{
  // Cancel (or closing the window) takes back what was not applied.
  if (AResult != QDialog::Accepted && FModified) Restore(FApplied);
  QDialog::done(AResult);
}

void ThxPSReportLinkDesignWindow::Load()
{
  FLoading = true;
  LoadControls();
  FLoading = false;
  UpdateControlsState();
}

void ThxPSReportLinkDesignWindow::SetModified(bool AValue)
{
  FModified = AValue;
  if (AValue) FChangedSinceOpen = true;
  btnApply->setEnabled(AValue);
}

void ThxPSReportLinkDesignWindow::Apply()
{
  FApplied = ThxPSPropertyWriter();
  FLink.WriteProperties(FApplied);
  FAppliedSinceOpen = true;
  SetModified(false);
}

void ThxPSReportLinkDesignWindow::Restore(const ThxPSPropertyWriter& ASettings)
{
  FLink.ReadProperties(ThxPSPropertyReader(ASettings));
  FLink.LinkModified(true);
  Load();
}

void ThxPSReportLinkDesignWindow::EditTitle(bool AFootnotes)
{
  ThxReportTitle& title = AFootnotes ? FLink.Footnotes : FLink.ReportTitle;
  ThxPSReportTitleDialog dialog(title, AFootnotes, this);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.AssignTo(title);
  FLink.LinkModified(true);
  SetModified(true);
}

// --- Title and footnotes

ThxPSReportTitleDialog::ThxPSReportTitleDialog(const ThxReportTitle& ATitle, bool AFootnotes, QWidget* AParent) : QDialog(AParent)
{
  setWindowTitle(AFootnotes ? QStringLiteral("Footnotes") : QStringLiteral("Title"));
  auto* layout = new QFormLayout(this);
  edText = new QPlainTextEdit(ATitle.Text, this);
  cbMode = new QComboBox(this);
  cbMode->addItem(QStringLiteral("None"));
  if (AFootnotes) {
    cbMode->addItem(QStringLiteral("On Last Page"));
    cbMode->addItem(QStringLiteral("On Every Bottom Page"));
  } else {
    cbMode->addItem(QStringLiteral("On First Page"));
    cbMode->addItem(QStringLiteral("On Every Top Page"));
  }
  cbMode->setCurrentIndex(std::clamp(ATitle.Mode, 0, 2));
  layout->addRow(QStringLiteral("&Text:"), edText);
  layout->addRow(QStringLiteral("&Mode:"), cbMode);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(buttons);
}

void ThxPSReportTitleDialog::AssignTo(ThxReportTitle& ATitle) const
{
  ATitle.Text = edText->toPlainText();
  ATitle.Mode = cbMode->currentIndex();
}
