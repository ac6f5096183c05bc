#include "app/spreadsheet_design_window.h"

#include "printing/ps_component_printer.h"
#include "printing/ps_texts.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const char* const TagProperty = "Tag";

// The option an option box edits, by its Tag.
ThxPSSpreadSheetReportLinkOptionView OptionOfTag(int ATag)
{
  switch (ATag) {
  case 0: return ssovRowAndColumnHeadings;
  case 1: return ssovGridLines;
  default: return ssovSuppressSourceFormats;
  }
}

QString WithoutAmpersands(QString AText) { return AText.remove(QLatin1Char('&')); }

}  // namespace

// Paints the link's sample grid.
class TSamplePanel final : public QWidget {
public:
  TSamplePanel(TfmhxSpreadSheet2DesignWindow& AWindow, QWidget* AParent) : QWidget(AParent), FWindow(AWindow) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    ++FWindow.FSamplePaintCount;
    const ThxSpreadSheetCustomReportLink& link = FWindow.ReportLink();
    link.PaintSample(painter, rect(), link.GetShowHeadings(), link.GetShowGridLines());
  }

private:
  TfmhxSpreadSheet2DesignWindow& FWindow;
};

TfmhxSpreadSheet2DesignWindow::TfmhxSpreadSheet2DesignWindow(ThxSpreadSheetCustomReportLink& ALink, QWidget* AParent)
  : ThxPSReportLinkDesignWindow(ALink, AParent), FLink(ALink)
{
  setObjectName(QStringLiteral("fmhxSpreadSheet2DesignWindow"));
  setWindowTitle(QStringLiteral("SpreadSheet DesignWindow"));
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  ClientLayout()->addWidget(pcMain, 3);

  auto box = [this](const QString& ACaption, const char* AName, QWidget* AParentWidget, int ATag = -1) {
    auto* result = new QCheckBox(ACaption, AParentWidget);
    result->setObjectName(QString::fromLatin1(AName));
    if (ATag >= 0) result->setProperty(TagProperty, ATag);
    return result;
  };
  // Options: what shows, and the rest.
  tshOptions = new QWidget(pcMain);
  auto* options = new QVBoxLayout(tshOptions);
  auto* show = new QGroupBox(QStringLiteral("Show"), tshOptions);
  auto* showLayout = new QVBoxLayout(show);
  chbxShowRowAndColumnHeadings = box(hxCoreLoadLocalizedResString(shxShowRowAndColumnHeadings), "chbxShowRowAndColumnHeadings", show, 0);
  chbxShowGridlines = box(hxCoreLoadLocalizedResString(shxShowGridLines), "chbxShowGridlines", show, 1);
  showLayout->addWidget(chbxShowRowAndColumnHeadings);
  showLayout->addWidget(chbxShowGridlines);
  auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), tshOptions);
  auto* miscLayout = new QVBoxLayout(misc);
  chbxRowAutoHeight = box(QStringLiteral("Ro&w AutoHeight"), "chbxRowAutoHeight", misc);
  chbxSuppressSourceFormats = box(hxCoreLoadLocalizedResString(shxSuppressSourceFormats), "chbxSuppressSourceFormats", misc, 2);
  miscLayout->addWidget(chbxRowAutoHeight);
  miscLayout->addWidget(chbxSuppressSourceFormats);
  options->addWidget(show);
  options->addWidget(misc);
  options->addStretch(1);
  pcMain->addTab(tshOptions, QStringLiteral("Options"));

  // Colors, Fonts and Behaviors: made, not shown.
  tshColors = new QWidget(pcMain);
  chbxTransparent = box(QStringLiteral(" &Transparent "), "chbxTransparent", tshColors, 0);
  chbxFixedTransparent = box(QStringLiteral(" Fi&xed Transparent "), "chbxFixedTransparent", tshColors, 1);
  tshFonts = new QWidget(pcMain);
  edFont = new QLineEdit(tshFonts);
  edFixedFont = new QLineEdit(tshFonts);
  for (QLineEdit* edit : {edFont, edFixedFont}) edit->setReadOnly(true);
  tshBehaviors = new QWidget(pcMain);
  chbxFixedRowsOnEveryPage = box(hxCoreLoadLocalizedResString(shxRepeatHeaderRowAtTop), "chbxFixedRowsOnEveryPage", tshBehaviors);
  chbxOnlySelected = box(QStringLiteral("Only &Selected"), "chbxOnlySelected", tshBehaviors);
  for (QWidget* hidden : std::initializer_list<QWidget*>{chbxTransparent, chbxFixedTransparent, edFont, edFixedFont,
                                                          chbxFixedRowsOnEveryPage, chbxOnlySelected})
    hidden->setVisible(false);
  pcMain->addTab(tshColors, QStringLiteral("Colors"));
  pcMain->addTab(tshFonts, QStringLiteral("Fonts"));
  pcMain->addTab(tshBehaviors, QStringLiteral("Behaviors"));
  for (int i = 1; i < pcMain->count(); ++i) pcMain->setTabVisible(i, false);

  auto* preview = new QGroupBox(WithoutAmpersands(QStringLiteral("Previe&w")), this);
  auto* previewLayout = new QVBoxLayout(preview);
  FPreviewBox = new TSamplePanel(*this, preview);
  FPreviewBox->setObjectName(QStringLiteral("FPreviewBox"));
  previewLayout->addWidget(FPreviewBox);
  ClientLayout()->addWidget(preview, 4);

  for (QCheckBox* option : {chbxShowRowAndColumnHeadings, chbxShowGridlines, chbxSuppressSourceFormats})
    connect(option, &QCheckBox::toggled, this, [this, option] { OptionsViewChanged(option); });
  // The other boxes each write one property; those that change the look repaint the sample.
  auto edits = [this](QCheckBox* ABox, bool ARepaint, std::function<void(bool)> AWrite) {
    connect(ABox, &QCheckBox::toggled, this, [this, ARepaint, write = std::move(AWrite)](bool AValue) {
      if (Loading()) return;
      write(AValue);
      FLink.LinkModified(true);
      Changed(ARepaint);
    });
  };
  edits(chbxRowAutoHeight, false, [this](bool AValue) { FLink.RowAutoHeight = AValue; });
  edits(chbxTransparent, true, [this](bool AValue) { FLink.Transparent = AValue; });
  edits(chbxFixedTransparent, true, [this](bool AValue) { FLink.FixedTransparent = AValue; });
  edits(chbxFixedRowsOnEveryPage, false, [this](bool AValue) { FLink.HeadersOnEveryPage = AValue; });
  edits(chbxOnlySelected, false, [this](bool AValue) { FLink.SetOnlySelected(AValue); });

  // 577 x 400 client pixels, centred on the screen.
  resize(577, 400);
  if (const QScreen* screen = AParent ? AParent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfmhxSpreadSheet2DesignWindow::LoadControls()
{
  const ThxPSSpreadSheetReportLinkOptionsView view = FLink.OptionsView();
  chbxShowRowAndColumnHeadings->setChecked(view.Contains(ssovRowAndColumnHeadings));
  chbxShowGridlines->setChecked(view.Contains(ssovGridLines));
  chbxSuppressSourceFormats->setChecked(view.Contains(ssovSuppressSourceFormats));
  chbxRowAutoHeight->setChecked(FLink.RowAutoHeight);
  chbxTransparent->setChecked(FLink.Transparent);
  chbxFixedTransparent->setChecked(FLink.FixedTransparent);
  chbxFixedRowsOnEveryPage->setChecked(FLink.HeadersOnEveryPage);
  chbxOnlySelected->setChecked(FLink.OnlySelected());
  edFont->setText(FLink.Font.ToQFont().toString());
  edFixedFont->setText(FLink.FixedFont.ToQFont().toString());
  FPreviewBox->update();
}

void TfmhxSpreadSheet2DesignWindow::UpdateControlsState()
{
  // The header-row box is off while the link is part of a composition (never in this program).
  chbxFixedRowsOnEveryPage->setEnabled(true);
}

void TfmhxSpreadSheet2DesignWindow::OptionsViewChanged(QCheckBox* ABox)
{
  if (Loading()) return;
  ThxPSSpreadSheetReportLinkOptionsView view = FLink.OptionsView();
  const ThxPSSpreadSheetReportLinkOptionView option = OptionOfTag(ABox->property(TagProperty).toInt());
  if (ABox->isChecked())
    view += ThxPSSpreadSheetReportLinkOptionsView{option};
  else
    view -= ThxPSSpreadSheetReportLinkOptionsView{option};
  FLink.SetOptionsView(view);
  Changed(true);
}

void TfmhxSpreadSheet2DesignWindow::Changed(bool ARepaint)
{
  SetModified(true);
  UpdateControlsState();
  if (ARepaint) FPreviewBox->update();
}

void RegisterSpreadSheetDesignWindow()
{
  TCustomhxComponentPrinter::RegisterLinkDesigner(QStringLiteral("ThxSpreadSheetReportLnk"), [](TBasehxReportLink& ALink) {
    auto* link = dynamic_cast<ThxSpreadSheetCustomReportLink*>(&ALink);
    if (!link) return false;
    TfmhxSpreadSheet2DesignWindow window(*link, QApplication::activeWindow());
    return window.Execute();
  });
}

void UnregisterSpreadSheetDesignWindow() { TCustomhxComponentPrinter::UnregisterLinkDesigner(QStringLiteral("ThxSpreadSheetReportLnk")); }
