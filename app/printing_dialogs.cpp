/*
 * Carries out the user commands of a report link: print, page setup, design and preview. Printing
 * and preview first have the link rebuild its report if needed, so page counts and output come
 * from current content; both printing paths then end in one routine that turns a printer failure
 * into an exception. Page setup fills a dialog's controls from the link's page settings and writes
 * them back only after OK. A result of false from printing or page setup means the user cancelled,
 * while a missing printer or a missing designer is raised as an exception.
 */
#include "app/printing_dialogs.h"

#include "app/ps_preview_window.h"
#include "app/user_prompts.h"
#include "printing/ps_texts.h"

#include "platform/core/hx_exception.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Pairs of paper id and display name, in the order the combo box lists them. Only the id travels
// between the page settings and the dialog, so a name can be reworded freely but an id cannot.
const std::vector<std::pair<int, const char*>>& PaperChoices()
{
  static const std::vector<std::pair<int, const char*>> choices = {
    {1, "Letter"}, {5, "Legal"}, {7, "Executive"}, {8, "A3"}, {9, "A4"}, {11, "A5"}, {13, "B5"}, {3, "Tabloid"}};
  return choices;
}

}  // namespace

// PrinterInstalled, when set, decides alone; the system's printer list is asked only without it.
bool ThxPSPrintingDialogs::HasPrinter() const
{
  if (PrinterInstalled) return PrinterInstalled();
  return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// Sends the pages to the printer, then checks its state, because a failed job shows there and not
// as a return value. An aborted job throws just as a failed one does.
void ThxPSPrintingDialogs::PrintTo(TBasehxReportLink& ALink, QPrinter& APrinter, const std::vector<int>& APages)
{
  // Full page puts the painter's origin at the paper's edge instead of at the printable area's
  // corner, so it has to be set before painting starts.
  APrinter.setFullPage(true);
  hxPSPrintPages(ALink, APrinter, APages);
  if (APrinter.printerState() == QPrinter::Error || APrinter.printerState() == QPrinter::Aborted)
    throw EhxException(hxFormatResString(shxPrintingFailed, {QStringLiteral("the printer reported an error")}));
}

// Returns true once the pages were handed over and false only when the print dialog is cancelled.
// The printer check comes first and applies even when TargetPrinter is set.
bool ThxPSPrintingDialogs::Print(TBasehxReportLink& ALink, bool AShowDialog)
{
  if (!HasPrinter()) throw EhxException(hxCoreLoadLocalizedResString(shxNoPrinterInstalled));
  ALink.CheckRebuildReport();
  if (!AShowDialog) {
    // TargetPrinter serves only this path without a dialog; otherwise a new QPrinter stands for
    // the system's default printer.
    if (TargetPrinter) {
      PrintTo(ALink, *TargetPrinter);
    } else {
      QPrinter printer(QPrinter::HighResolution);
      PrintTo(ALink, printer);
    }
    return true;
  }
  QPrinter printer(QPrinter::HighResolution);
  // Paper size and orientation go onto the printer before the dialog is built on it, so the dialog
  // opens with the report's own settings.
  printer.setPageSize(ALink.PrinterPage().QtPageSize());
  printer.setPageOrientation(ALink.PrinterPage().Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setFromTo(1, ALink.PageCount());
  QPrintDialog dialog(&printer, Parent);
  // The lower bound of 1 keeps the range valid for a report with no pages.
  dialog.setMinMax(1, std::max(1, ALink.PageCount()));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Stays empty unless the user picked a page range. Page numbers count from 1 and both ends are
  // included: from 3 to 5 gives 3, 4, 5.
  std::vector<int> pages;
  if (printer.printRange() == QPrinter::PageRange)
    for (int page = printer.fromPage(); page <= printer.toPage(); ++page) pages.push_back(page);
  PrintTo(ALink, printer, pages);
  return true;
}

// The link's page stays untouched until OK. True means OK was pressed, even if no value differs.
bool ThxPSPrintingDialogs::PageSetup(TBasehxReportLink& ALink)
{
  ThxPSPageSetupDialog dialog(ALink.PrinterPage(), Parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  ALink.PrinterPage().Assign(dialog.Page());
  return true;
}

// Designers are found by the link's class name, and the result is whatever the designer returns.
bool ThxPSPrintingDialogs::DesignReport(TBasehxReportLink& ALink)
{
  const TCustomhxComponentPrinter::TDesignerProc designer = TCustomhxComponentPrinter::LinkDesigner(ALink.ClassName());
  if (!designer) throw EhxException(hxCoreLoadLocalizedResString(shxDesignerNotAvailable));
  return designer(ALink);
}

// exec() returns only when the window is closed, which is why the window can be a local that
// refers to the link and to this object.
bool ThxPSPrintingDialogs::Preview(TBasehxReportLink& ALink, bool AModal)
{
  ALink.CheckRebuildReport();
  ThxPSPreviewWindow window(ALink, *this, Parent);
  window.setModal(AModal);
  window.exec();
  return true;
}

// --- Page Setup

ThxPSPageSetupDialog::ThxPSPageSetupDialog(const ThxPrinterPage& APage, QWidget* AParent)
  : QDialog(AParent), FPage(APage)
{
  setWindowTitle(QStringLiteral("Page Setup"));
  auto* layout = new QVBoxLayout(this);

  auto* paperBox = new QGroupBox(QStringLiteral("Paper"), this);
  auto* paperLayout = new QFormLayout(paperBox);
  cbPaper = new QComboBox(paperBox);
  for (const auto& [id, name] : PaperChoices()) cbPaper->addItem(QString::fromLatin1(name), id);
  // An id outside the list gets a row of its own, so the lookup below always finds one and OK
  // hands the same id back: 70 would show as "Custom" and return as 70.
  if (cbPaper->findData(APage.PaperId) < 0) cbPaper->addItem(QStringLiteral("Custom"), APage.PaperId);
  cbPaper->setCurrentIndex(cbPaper->findData(APage.PaperId));
  paperLayout->addRow(QStringLiteral("&Size:"), cbPaper);
  // These two exclude each other simply by sharing a parent, as the only radio buttons in this
  // box.
  rbPortrait = new QRadioButton(QStringLiteral("&Portrait"), paperBox);
  rbLandscape = new QRadioButton(QStringLiteral("&Landscape"), paperBox);
  (APage.Orientation == poLandscape ? rbLandscape : rbPortrait)->setChecked(true);
  auto* orientation = new QHBoxLayout;
  orientation->addWidget(rbPortrait);
  orientation->addWidget(rbLandscape);
  paperLayout->addRow(QStringLiteral("Orientation:"), orientation);
  chbGrayShading = new QCheckBox(QStringLiteral("&Gray shading"), paperBox);
  chbGrayShading->setChecked(APage.GrayShading);
  paperLayout->addRow(chbGrayShading);
  layout->addWidget(paperBox);

  auto* marginsBox = new QGroupBox(QStringLiteral("Margins (inches)"), this);
  auto* marginsLayout = new QFormLayout(marginsBox);
  // The order left, top, right, bottom must match marginNames here and the pointer array in
  // Page(), since all three are joined by index.
  const int margins[4] = {APage.MarginLeft, APage.MarginTop, APage.MarginRight, APage.MarginBottom};
  const char* marginNames[4] = {"Left:", "Top:", "Right:", "Bottom:"};
  // The page stores thousandths of an inch and the box shows inches: 1250 appears as 1.25. Values
  // outside 0 to 20 inches are clamped.
  auto inches = [&](int AValue, QWidget* AParentWidget) {
    auto* spin = new QDoubleSpinBox(AParentWidget);
    spin->setDecimals(2);
    spin->setRange(0, 20);
    spin->setSingleStep(0.1);
    spin->setValue(AValue / 1000.0);
    return spin;
  };
  for (int i = 0; i < 4; ++i) {
    seMargins[i] = inches(margins[i], marginsBox);
    marginsLayout->addRow(QString::fromLatin1(marginNames[i]), seMargins[i]);
  }
  seHeader = inches(APage.HeaderDistance, marginsBox);
  seFooter = inches(APage.FooterDistance, marginsBox);
  marginsLayout->addRow(QStringLiteral("Header:"), seHeader);
  marginsLayout->addRow(QStringLiteral("Footer:"), seFooter);
  layout->addWidget(marginsBox);

  auto* scaleBox = new QGroupBox(QStringLiteral("Scaling"), this);
  auto* scaleLayout = new QFormLayout(scaleBox);
  rbAdjust = new QRadioButton(QStringLiteral("&Adjust to (%):"), scaleBox);
  seScale = new QSpinBox(scaleBox);
  // The range must precede the value: a spin box starts with a maximum of 99, so a scale of 150
  // would be cut to 99.
  seScale->setRange(10, 400);
  seScale->setValue(APage.ScaleFactor);
  scaleLayout->addRow(rbAdjust, seScale);
  rbFit = new QRadioButton(QStringLiteral("&Fit to pages wide by tall:"), scaleBox);
  seFitWide = new QSpinBox(scaleBox);
  seFitTall = new QSpinBox(scaleBox);
  for (QSpinBox* spin : {seFitWide, seFitTall}) spin->setRange(0, 10000);
  seFitWide->setValue(APage.FitToPagesHorizontally);
  seFitTall->setValue(APage.FitToPagesVertically);
  auto* fit = new QHBoxLayout;
  fit->addWidget(seFitWide);
  fit->addWidget(seFitTall);
  scaleLayout->addRow(rbFit, fit);
  // Each pair of choices in the box is a group of its own: one choice of the page order must not
  // clear the scaling's.
  auto* scaling = new QButtonGroup(scaleBox);
  scaling->addButton(rbAdjust);
  scaling->addButton(rbFit);
  (APage.ScaleMode == smFit ? rbFit : rbAdjust)->setChecked(true);
  chbCenterH = new QCheckBox(QStringLiteral("Center &horizontally"), scaleBox);
  chbCenterV = new QCheckBox(QStringLiteral("Center &vertically"), scaleBox);
  chbCenterH->setChecked(APage.CenterOnPageH);
  chbCenterV->setChecked(APage.CenterOnPageV);
  scaleLayout->addRow(chbCenterH, chbCenterV);
  rbOverThenDown = new QRadioButton(QStringLiteral("&Over, then down"), scaleBox);
  rbDownThenOver = new QRadioButton(QStringLiteral("&Down, then over"), scaleBox);
  auto* order = new QButtonGroup(scaleBox);
  order->addButton(rbOverThenDown);
  order->addButton(rbDownThenOver);
  (APage.PageOrder == poDownThenOver ? rbDownThenOver : rbOverThenDown)->setChecked(true);
  scaleLayout->addRow(rbOverThenDown, rbDownThenOver);
  layout->addWidget(scaleBox);

  auto* titlesBox = new QGroupBox(QStringLiteral("Header and footer (left, center, right)"), this);
  auto* titlesLayout = new QFormLayout(titlesBox);
  // Index 0 is left, 1 center, 2 right, and Page() reads the edits back in that order. The
  // pointers are needed only while the edits copy their texts.
  const QString* header[3] = {&APage.PageHeader.LeftTitle, &APage.PageHeader.CenterTitle, &APage.PageHeader.RightTitle};
  const QString* footer[3] = {&APage.PageFooter.LeftTitle, &APage.PageFooter.CenterTitle, &APage.PageFooter.RightTitle};
  auto* headerRow = new QHBoxLayout;
  auto* footerRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    edHeader[i] = new QLineEdit(*header[i], titlesBox);
    edFooter[i] = new QLineEdit(*footer[i], titlesBox);
    headerRow->addWidget(edHeader[i]);
    footerRow->addWidget(edFooter[i]);
  }
  titlesLayout->addRow(QStringLiteral("Header:"), headerRow);
  titlesLayout->addRow(QStringLiteral("Footer:"), footerRow);
  layout->addWidget(titlesBox);

  // The buttons merely end exec() with a result; the caller fetches the choices through Page()
  // afterwards.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Starts from the page the dialog was opened with, so settings that have no control here keep
// their values.
ThxPrinterPage ThxPSPageSetupDialog::Page() const
{
  ThxPrinterPage page = FPage;
  page.PaperId = cbPaper->currentData().toInt();
  page.Orientation = rbLandscape->isChecked() ? poLandscape : poPortrait;
  int* margins[4] = {&page.MarginLeft, &page.MarginTop, &page.MarginRight, &page.MarginBottom};
  // Rounds because a decimal times 1000 can land just under the whole number, and plain truncation
  // would lose one. 1.25 becomes 1250.
  for (int i = 0; i < 4; ++i) *margins[i] = int(std::lround(seMargins[i]->value() * 1000));
  page.HeaderDistance = int(std::lround(seHeader->value() * 1000));
  page.FooterDistance = int(std::lround(seFooter->value() * 1000));
  // The scale and both fit counts are stored whichever mode is chosen, so the numbers of the
  // inactive mode survive a later switch.
  page.ScaleMode = rbFit->isChecked() ? smFit : smAdjust;
  page.ScaleFactor = seScale->value();
  page.FitToPagesHorizontally = seFitWide->value();
  page.FitToPagesVertically = seFitTall->value();
  page.CenterOnPageH = chbCenterH->isChecked();
  page.GrayShading = chbGrayShading->isChecked();
  page.CenterOnPageV = chbCenterV->isChecked();
  page.PageOrder = rbDownThenOver->isChecked() ? poDownThenOver : poOverThenDown;
  page.PageHeader.SetTexts(edHeader[0]->text(), edHeader[1]->text(), edHeader[2]->text());
  page.PageFooter.SetTexts(edFooter[0]->text(), edFooter[1]->text(), edFooter[2]->text());
  return page;
}
