#include "app/spreadsheet_design_window.h"

#include "printing/ps_component_printer.h"
#include "printing/ps_texts.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"

#include "platform/widgets/color_combo_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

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

// The side of a group icon in device-independent pixels.
constexpr int GroupIconSize = 32;

// A group's icon image and its double-size one for high-density screens.
QIcon GroupIcon(const char* AImage)
{
  QIcon icon;
  for (const char* suffix : {".png", "@2x.png"}) {
    const QString path = QStringLiteral(":/hxspreadsheet/printing/") + QLatin1String(AImage) + QLatin1String(suffix);
    if (QFile::exists(path)) icon.addFile(path);
  }
  return icon;
}

// Lays out a group: its icon at the top left, its controls in a column beside it. Answers the column.
QVBoxLayout* GroupLayout(QGroupBox* AGroup, QLabel*& AIcon, const char* AName, const char* AImage)
{
  auto* row = new QHBoxLayout(AGroup);
  AIcon = new QLabel(AGroup);
  AIcon->setObjectName(QString::fromLatin1(AName));
  AIcon->setPixmap(GroupIcon(AImage).pixmap(QSize(GroupIconSize, GroupIconSize), AGroup->devicePixelRatioF()));
  AIcon->setFixedSize(GroupIconSize, GroupIconSize);
  row->addWidget(AIcon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  row->addLayout(column, 1);
  return column;
}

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
  auto* showLayout = GroupLayout(show, imgShow, "imgShow", "IDB_HXPSGROUPICON_SHOW");
  chbxShowRowAndColumnHeadings = box(hxCoreLoadLocalizedResString(shxShowRowAndColumnHeadings), "chbxShowRowAndColumnHeadings", show, 0);
  chbxShowGridlines = box(hxCoreLoadLocalizedResString(shxShowGridLines), "chbxShowGridlines", show, 1);
  showLayout->addWidget(chbxShowRowAndColumnHeadings);
  showLayout->addWidget(chbxShowGridlines);
  auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), tshOptions);
  auto* miscLayout = GroupLayout(misc, imgFraming, "imgFraming", "IDB_HXPSGROUPICON_FRAMING");
  chbxRowAutoHeight = box(QStringLiteral("Ro&w AutoHeight"), "chbxRowAutoHeight", misc);
  chbxSuppressSourceFormats = box(hxCoreLoadLocalizedResString(shxSuppressSourceFormats), "chbxSuppressSourceFormats", misc, 2);
  miscLayout->addWidget(chbxRowAutoHeight);
  miscLayout->addWidget(chbxSuppressSourceFormats);
  options->addWidget(show);
  options->addWidget(misc);
  options->addStretch(1);
  pcMain->addTab(tshOptions, QStringLiteral("Options"));

  // Colors, Fonts and Behaviors: made and working, not shown.
  tshColors = new QWidget(pcMain);
  auto* colors = new QGridLayout(tshColors);
  auto label = [](const QString& ACaption, const char* AName, QWidget* AParentWidget, QWidget* ABuddy) {
    auto* result = new QLabel(ACaption, AParentWidget);
    result->setObjectName(QString::fromLatin1(AName));
    result->setBuddy(ABuddy);
    return result;
  };
  auto colorBox = [](const char* AName, QWidget* AParentWidget, int ATag) {
    auto* result = new ThxColorComboBox(AParentWidget);
    result->setObjectName(QString::fromLatin1(AName));
    result->setProperty(TagProperty, ATag);
    return result;
  };
  chbxTransparent = box(QString(), "chbxTransparent", tshColors, 0);
  stTransparent = label(QStringLiteral(" &Transparent "), "stTransparent", tshColors, chbxTransparent);
  ccbxColor = colorBox("ccbxColor", tshColors, 0);
  lblColor = label(QStringLiteral("Co&lor:"), "lblColor", tshColors, ccbxColor);
  chbxFixedTransparent = box(QString(), "chbxFixedTransparent", tshColors, 1);
  stFixedTransparent = label(QStringLiteral(" Fi&xed Transparent "), "stFixedTransparent", tshColors, chbxFixedTransparent);
  ccbxFixedColor = colorBox("ccbxFixedColor", tshColors, 1);
  lblFixedColor = label(QStringLiteral("F&ixed Color:"), "lblFixedColor", tshColors, ccbxFixedColor);
  ccbxLineColor = colorBox("ccbxLineColor", tshColors, 2);
  lblGridLineColor = label(QStringLiteral("Gri&d Line Color:"), "lblGridLineColor", tshColors, ccbxLineColor);
  int gridRow = 0;
  for (auto [first, second] : std::initializer_list<std::pair<QWidget*, QWidget*>>{{chbxTransparent, stTransparent},
                                                                                {lblColor, ccbxColor},
                                                                                {chbxFixedTransparent, stFixedTransparent},
                                                                                {lblFixedColor, ccbxFixedColor},
                                                                                {lblGridLineColor, ccbxLineColor}}) {
    colors->addWidget(first, gridRow, 0);
    colors->addWidget(second, gridRow++, 1);
  }
  for (QLabel* caption : {stTransparent, stFixedTransparent}) caption->installEventFilter(this);

  tshFonts = new QWidget(pcMain);
  auto* fonts = new QGridLayout(tshFonts);
  auto fontButton = [this](const QString& ACaption, const char* AName, int ATag) {
    auto* result = new QPushButton(ACaption, tshFonts);
    result->setObjectName(QString::fromLatin1(AName));
    result->setProperty(TagProperty, ATag);
    result->setAutoDefault(false);
    return result;
  };
  btnFont = fontButton(QStringLiteral("Fo&nt..."), "btnFont", 0);
  btnFixedFont = fontButton(QStringLiteral("F&ixed Font..."), "btnFixedFont", 1);
  edFont = new QLineEdit(tshFonts);
  edFont->setObjectName(QStringLiteral("edFont"));
  edFixedFont = new QLineEdit(tshFonts);
  edFixedFont->setObjectName(QStringLiteral("edFixedFont"));
  for (QLineEdit* edit : {edFont, edFixedFont}) edit->setReadOnly(true);
  fonts->addWidget(btnFont, 0, 0);
  fonts->addWidget(edFont, 0, 1);
  fonts->addWidget(btnFixedFont, 1, 0);
  fonts->addWidget(edFixedFont, 1, 1);

  tshBehaviors = new QWidget(pcMain);
  auto* behaviors = new QVBoxLayout(tshBehaviors);
  auto* onEveryPage = new QGroupBox(QStringLiteral("On Every Page"), tshBehaviors);
  chbxFixedRowsOnEveryPage = box(hxCoreLoadLocalizedResString(shxRepeatHeaderRowAtTop), "chbxFixedRowsOnEveryPage", onEveryPage);
  GroupLayout(onEveryPage, imgOnEveryPage, "imgOnEveryPage", "IDB_HXPSGROUPICON_ONEVERYPAGE")->addWidget(chbxFixedRowsOnEveryPage);
  auto* selection = new QGroupBox(QStringLiteral("Selection"), tshBehaviors);
  chbxOnlySelected = box(QStringLiteral("Only &Selected"), "chbxOnlySelected", selection);
  GroupLayout(selection, imgSelection, "imgSelection", "IDB_HXPSGROUPICON_SELECTION")->addWidget(chbxOnlySelected);
  behaviors->addWidget(onEveryPage);
  behaviors->addWidget(selection);
  behaviors->addStretch(1);

  for (QWidget* hidden : std::initializer_list<QWidget*>{chbxTransparent, stTransparent, ccbxColor, lblColor, chbxFixedTransparent,
                                                          stFixedTransparent, ccbxFixedColor, lblFixedColor, ccbxLineColor,
                                                          lblGridLineColor, btnFont, edFont, btnFixedFont, edFixedFont,
                                                          chbxFixedRowsOnEveryPage, chbxOnlySelected})
    hidden->setVisible(false);
  pcMain->addTab(tshColors, QStringLiteral("Colors"));
  pcMain->addTab(tshFonts, QStringLiteral("Fonts"));
  pcMain->addTab(tshBehaviors, QStringLiteral("Behaviors"));
  // Nothing on these pages shows, so neither do the pages.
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
  for (QCheckBox* transparent : {chbxTransparent, chbxFixedTransparent})
    connect(transparent, &QCheckBox::toggled, this, [this, transparent] { TransparentChanged(transparent); });
  for (ThxColorComboBox* color : {ccbxColor, ccbxFixedColor, ccbxLineColor}) color->OnChanged = [this, color] { ColorChanged(color); };
  for (QPushButton* font : {btnFont, btnFixedFont}) connect(font, &QPushButton::clicked, this, [this, font] { FontClicked(font); });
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
  ccbxColor->SetColor(FLink.Color);
  ccbxFixedColor->SetColor(FLink.FixedColor);
  ccbxLineColor->SetColor(FLink.GridLineColor);
  edFont->setText(FontDescription(FLink.Font));
  edFixedFont->setText(FontDescription(FLink.FixedFont));
  FPreviewBox->update();
}

void TfmhxSpreadSheet2DesignWindow::UpdateControlsState()
{
  // A colour counts only while its cells are not transparent.
  for (QWidget* color : std::initializer_list<QWidget*>{ccbxColor, lblColor}) color->setEnabled(!chbxTransparent->isChecked());
  for (QWidget* color : std::initializer_list<QWidget*>{ccbxFixedColor, lblFixedColor})
    color->setEnabled(!chbxFixedTransparent->isChecked());
  // The header-row box is off while the link is part of a composition (never in this program).
  chbxFixedRowsOnEveryPage->setEnabled(true);
}

bool TfmhxSpreadSheet2DesignWindow::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // A click on a transparency caption works as a click on its box.
  if (AEvent->type() == QEvent::MouseButtonRelease && (AWatched == stTransparent || AWatched == stFixedTransparent)) {
    QCheckBox* target = AWatched == stTransparent ? chbxTransparent : chbxFixedTransparent;
    if (target->isEnabled()) {
      if (target->isVisible() && target->focusPolicy() != Qt::NoFocus) target->setFocus(Qt::MouseFocusReason);
      target->toggle();
    }
    return true;
  }
  return ThxPSReportLinkDesignWindow::eventFilter(AWatched, AEvent);
}

void TfmhxSpreadSheet2DesignWindow::TransparentChanged(QCheckBox* ABox)
{
  if (Loading()) return;
  (ABox->property(TagProperty).toInt() == 0 ? FLink.Transparent : FLink.FixedTransparent) = ABox->isChecked();
  FLink.LinkModified(true);
  Changed(true);
}

void TfmhxSpreadSheet2DesignWindow::ColorChanged(ThxColorComboBox* ABox)
{
  if (Loading()) return;
  switch (ABox->property(TagProperty).toInt()) {
  case 0: FLink.Color = ABox->Color(); break;
  case 1: FLink.FixedColor = ABox->Color(); break;
  default: FLink.GridLineColor = ABox->Color(); break;
  }
  FLink.LinkModified(true);
  Changed(true);
}

void TfmhxSpreadSheet2DesignWindow::FontClicked(QPushButton* AButton)
{
  const bool fixed = AButton->property(TagProperty).toInt() == 1;
  ThxCanvasFont font = fixed ? FLink.FixedFont : FLink.Font;
  if (!ChooseFont()(this, font)) return;
  (fixed ? FLink.FixedFont : FLink.Font) = font;
  (fixed ? edFixedFont : edFont)->setText(FontDescription(font));
  FLink.LinkModified(true);
  Changed(true);
}

std::function<bool(QWidget*, ThxCanvasFont&)>& TfmhxSpreadSheet2DesignWindow::ChooseFont()
{
  static std::function<bool(QWidget*, ThxCanvasFont&)> choose = [](QWidget* AParent, ThxCanvasFont& AFont) {
    QFont initial(AFont.Name, AFont.Size);
    initial.setBold(AFont.Style.Contains(fsBold));
    initial.setItalic(AFont.Style.Contains(fsItalic));
    initial.setUnderline(AFont.Style.Contains(fsUnderline));
    initial.setStrikeOut(AFont.Style.Contains(fsStrikeOut));
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, AParent);
    if (!ok) return false;
    AFont.Name = chosen.family();
    if (chosen.pointSize() > 0) AFont.Size = chosen.pointSize();
    TFontStyles style;
    if (chosen.bold()) style += TFontStyles{fsBold};
    if (chosen.italic()) style += TFontStyles{fsItalic};
    if (chosen.underline()) style += TFontStyles{fsUnderline};
    if (chosen.strikeOut()) style += TFontStyles{fsStrikeOut};
    AFont.Style = style;
    return true;
  };
  return choose;
}

QString TfmhxSpreadSheet2DesignWindow::FontDescription(const ThxCanvasFont& AFont)
{
  QString result = QStringLiteral("%1, %2 pt").arg(AFont.Name).arg(AFont.Size);
  QStringList styles;
  if (AFont.Style.Contains(fsBold)) styles << QStringLiteral("Bold");
  if (AFont.Style.Contains(fsItalic)) styles << QStringLiteral("Italic");
  if (AFont.Style.Contains(fsUnderline)) styles << QStringLiteral("Underline");
  if (AFont.Style.Contains(fsStrikeOut)) styles << QStringLiteral("Strikeout");
  if (!styles.isEmpty()) result += QStringLiteral(", ") + styles.join(QLatin1Char(' '));
  return result;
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
