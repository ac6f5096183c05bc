#include "spreadsheet/dialogs/spreadsheet_container_customization_dialog.h"

#include "platform/core/mul_div.h"
#include "platform/core/resource_strings.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"
#include "spreadsheet/dialogs/spreadsheet_gradient_stops_edit.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTabBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

QString T(const hxResourceString& AText) { return hxCoreLoadLocalizedResString(AText); }

constexpr int MaxSize = 1 << 24;
// The colour a colour button holds, kept as a property of the button.
const char* const ColorPropertyName = "hxAlphaColor";

QSpinBox* NewSpin(QWidget* AParent, const char* AName, int AMin, int AMax, const QString& ASuffix = QString())
{
  auto* edit = new QSpinBox(AParent);
  edit->setObjectName(QString::fromLatin1(AName));
  edit->setRange(AMin, AMax);
  edit->setSuffix(ASuffix);
  return edit;
}

QRadioButton* NewRadio(QWidget* AParent, const char* AName, const hxResourceString& AText)
{
  auto* button = new QRadioButton(T(AText), AParent);
  button->setObjectName(QString::fromLatin1(AName));
  return button;
}

QPushButton* NewButton(QWidget* AParent, const char* AName, const hxResourceString& AText)
{
  auto* button = new QPushButton(T(AText), AParent);
  button->setObjectName(QString::fromLatin1(AName));
  return button;
}

QComboBox* NewList(QWidget* AParent, const char* AName, std::initializer_list<std::pair<const hxResourceString*, int>> AItems)
{
  auto* list = new QComboBox(AParent);
  list->setObjectName(QString::fromLatin1(AName));
  for (const auto& [text, value] : AItems) list->addItem(T(*text), value);
  list->setCurrentIndex(0);
  return list;
}

QComboBox* NewDirectionList(QWidget* AParent, const char* AName)
{
  return NewList(AParent, AName,
                 {{&shxGradientModeHorizontal, gpbgmHorizontal}, {&shxGradientModeVertical, gpbgmVertical},
                  {&shxGradientModeForwardDiagonal, gpbgmForwardDiagonal}, {&shxGradientModeBackwardDiagonal, gpbgmBackwardDiagonal}});
}

void SelectValue(QComboBox* AList, int AValue)
{
  const int index = AList->findData(AValue);
  AList->setCurrentIndex(index >= 0 ? index : 0);
}

int SelectedValue(const QComboBox* AList) { return AList->currentData().toInt(); }

// The angle with up to five decimals and no trailing zeros ("12.5 °").
class TRotationEdit : public QDoubleSpinBox {
public:
  using QDoubleSpinBox::QDoubleSpinBox;

protected:
  QString textFromValue(double AValue) const override
  {
    QString text = locale().toString(AValue, 'f', decimals());
    const QChar point = locale().decimalPoint().front();
    if (text.contains(point)) {
      while (text.endsWith(u'0')) text.chop(1);
      if (text.endsWith(point)) text.chop(1);
    }
    return text;
  }
};

// The image types the image readers know, as an open dialog's filter.
QString ReadableImagesFilter()
{
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Choosers

std::function<bool(QWidget*, ThxAlphaColor&)>& ThxSpreadSheetContainerCustomizationDialogForm::ChooseColor()
{
  static std::function<bool(QWidget*, ThxAlphaColor&)> chooser = [](QWidget* AParent, ThxAlphaColor& AColor) {
    const QColor chosen = QColorDialog::getColor(QColor::fromRgba(AColor), AParent, QString(), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid()) return false;
    AColor = chosen.rgba();
    return true;
  };
  return chooser;
}

std::function<bool(QWidget*, QFont&)>& ThxSpreadSheetContainerCustomizationDialogForm::ChooseFont()
{
  static std::function<bool(QWidget*, QFont&)> chooser = [](QWidget* AParent, QFont& AFont) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, AFont, AParent);
    if (ok) AFont = chosen;
    return ok;
  };
  return chooser;
}

std::function<QString(QWidget*, const QString&)>& ThxSpreadSheetContainerCustomizationDialogForm::ChooseOpenFileName()
{
  static std::function<QString(QWidget*, const QString&)> chooser = [](QWidget* AParent, const QString& AFilter) {
    return QFileDialog::getOpenFileName(AParent, QString(), QString(), AFilter);
  };
  return chooser;
}

std::function<QString(QWidget*, const QString&, const QString&)>& ThxSpreadSheetContainerCustomizationDialogForm::ChooseSaveFileName()
{
  static std::function<QString(QWidget*, const QString&, const QString&)> chooser = [](QWidget* AParent, const QString& AFilter,
                                                                                     const QString& /*ADefaultSuffix*/) {
    // The overwrite question comes once the extension is settled.
    return QFileDialog::getSaveFileName(AParent, QString(), QString(), AFilter, nullptr, QFileDialog::DontConfirmOverwrite);
  };
  return chooser;
}

std::function<bool(QWidget*, const QString&)>& ThxSpreadSheetContainerCustomizationDialogForm::ConfirmOverwrite()
{
  static std::function<bool(QWidget*, const QString&)> confirm = [](QWidget* AParent, const QString& AFileName) {
    return QMessageBox::question(AParent, QString(), QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(AFileName)) ==
           QMessageBox::Yes;
  };
  return confirm;
}

// ---------------------------------------------------------------------------------------------
// The form

ThxSpreadSheetContainerCustomizationDialogForm::ThxSpreadSheetContainerCustomizationDialogForm(QWidget* AParent) : QDialog(AParent)
{
  setWindowTitle(T(shxContainerCustomizationDialogCaption));
  auto* layout = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  FGradientFillStops = new ThxSpreadSheetGradientStopsEdit(this);
  FGradientFillStops->setObjectName(QStringLiteral("GradientFillStops"));
  FGradientLineStops = new ThxSpreadSheetGradientStopsEdit(this);
  FGradientLineStops->setObjectName(QStringLiteral("GradientLineStops"));
  for (ThxSpreadSheetGradientStopsEdit* stops : {FGradientFillStops, FGradientLineStops}) stops->setFixedHeight(20);
  pcMain->addTab(CreateSizePage(), T(shxContainerCustomizationDialogGroupSize));
  pcMain->addTab(CreatePropertiesPage(), T(shxContainerCustomizationDialogGroupProperties));
  pcMain->addTab(CreateFillPage(), T(shxContainerCustomizationDialogGroupFill));
  pcMain->addTab(CreateLinePage(), T(shxContainerCustomizationDialogLine));
  pcMain->addTab(CreateTextPage(), T(shxContainerCustomizationDialogTextCaption));
  pcMain->addTab(CreateTextBoxPage(), T(shxContainerCustomizationDialogTextBoxCaption));
  layout->addWidget(pcMain);
  hxSpreadSheetAddDialogButtons(this, layout, btnOK, btnCancel, "btnOK", QSize());
  btnOK->setText(T(shxContainerCustomizationDialogButtonOK));
  btnCancel->setText(T(shxContainerCustomizationDialogButtonCancel));

  FGradientFillStops->OnSelectionChanged = [this] { UpdateGradientButtons(FGradientFillStops, btnGradientFillColor, btnGradientFillRemoveStop); };
  FGradientLineStops->OnSelectionChanged = [this] { UpdateGradientButtons(FGradientLineStops, btnGradientLineColor, btnGradientLineRemoveStop); };
  FGradientFillStops->OnDblClick = [this] { if (btnGradientFillColor->isEnabled()) btnGradientFillColor->click(); };
  FGradientLineStops->OnDblClick = [this] { if (btnGradientLineColor->isEnabled()) btnGradientLineColor->click(); };
  UpdateGradientButtons(FGradientFillStops, btnGradientFillColor, btnGradientFillRemoveStop);
  UpdateGradientButtons(FGradientLineStops, btnGradientLineColor, btnGradientLineRemoveStop);
}

ThxSpreadSheetContainerCustomizationDialogForm::~ThxSpreadSheetContainerCustomizationDialogForm() = default;

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreateSizePage()
{
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  lblSize = new QLabel(T(shxContainerCustomizationDialogSizeAndRotate), page);
  layout->addWidget(lblSize);
  auto* size = new QFormLayout;
  seHeight = NewSpin(page, "seHeight", 0, MaxSize);
  seWidth = NewSpin(page, "seWidth", 0, MaxSize);
  seRotation = new TRotationEdit(page);
  seRotation->setObjectName(QStringLiteral("seRotation"));
  seRotation->setDecimals(5);
  seRotation->setRange(-360, 360);
  seRotation->setSuffix(QStringLiteral(" \u00B0"));
  lblRotation = new QLabel(T(shxContainerCustomizationDialogRotation), page);
  lblRotation->setBuddy(seRotation);
  size->addRow(T(shxContainerCustomizationDialogHeight), seHeight);
  size->addRow(T(shxContainerCustomizationDialogWidth), seWidth);
  size->addRow(lblRotation, seRotation);
  layout->addLayout(size);
  layout->addWidget(new QLabel(T(shxContainerCustomizationDialogScale), page));
  auto* scale = new QFormLayout;
  seScaleHeight = NewSpin(page, "seScaleHeight", 0, std::numeric_limits<int>::max(), QStringLiteral(" %"));
  seScaleWidth = NewSpin(page, "seScaleWidth", 0, std::numeric_limits<int>::max(), QStringLiteral(" %"));
  scale->addRow(T(shxContainerCustomizationDialogScaleHeight), seScaleHeight);
  scale->addRow(T(shxContainerCustomizationDialogScaleWidth), seScaleWidth);
  layout->addLayout(scale);
  cbLockAspectRatio = new QCheckBox(T(shxContainerCustomizationDialogLockAspectRatio), page);
  cbLockAspectRatio->setObjectName(QStringLiteral("cbLockAspectRatio"));
  cbRelativeToPictureSize = new QCheckBox(T(shxContainerCustomizationDialogRelativeToPictureSize), page);
  cbRelativeToPictureSize->setObjectName(QStringLiteral("cbRelativeToPictureSize"));
  layout->addWidget(cbLockAspectRatio);
  layout->addWidget(cbRelativeToPictureSize);
  auto* crop = new QGroupBox(T(shxContainerCustomizationDialogCropFrom), page);
  gbCrop = crop;
  auto* cropLayout = new QFormLayout(crop);
  seCropLeft = NewSpin(crop, "seCropLeft", -MaxSize, MaxSize);
  seCropRight = NewSpin(crop, "seCropRight", -MaxSize, MaxSize);
  seCropTop = NewSpin(crop, "seCropTop", -MaxSize, MaxSize);
  seCropBottom = NewSpin(crop, "seCropBottom", -MaxSize, MaxSize);
  cropLayout->addRow(T(shxContainerCustomizationDialogCropLeft), seCropLeft);
  cropLayout->addRow(T(shxContainerCustomizationDialogCropRight), seCropRight);
  cropLayout->addRow(T(shxContainerCustomizationDialogCropTop), seCropTop);
  cropLayout->addRow(T(shxContainerCustomizationDialogCropBottom), seCropBottom);
  layout->addWidget(crop);
  auto* original = new QGroupBox(T(shxContainerCustomizationDialogOriginalSize), page);
  gbOriginalSize = original;
  auto* originalLayout = new QHBoxLayout(original);
  lblOriginalSize = new QLabel(original);
  lblOriginalSize->setObjectName(QStringLiteral("lblOriginalSize"));
  btnReset = NewButton(original, "btnReset", shxContainerCustomizationDialogReset);
  originalLayout->addWidget(lblOriginalSize, 1);
  originalLayout->addWidget(btnReset);
  layout->addWidget(original);
  layout->addStretch();

  connect(seHeight, &QSpinBox::valueChanged, this, [this] { HeightChanged(); });
  connect(seWidth, &QSpinBox::valueChanged, this, [this] { WidthChanged(); });
  connect(seScaleHeight, &QSpinBox::valueChanged, this, [this] { ScaleHeightChanged(); });
  connect(seScaleWidth, &QSpinBox::valueChanged, this, [this] { ScaleWidthChanged(); });
  for (QSpinBox* edit : {seCropLeft, seCropRight, seCropTop, seCropBottom})
    connect(edit, &QSpinBox::valueChanged, this, [this, edit] { CropChanged(edit); });
  connect(cbLockAspectRatio, &QCheckBox::toggled, this, [this] { LockAspectRatioChanged(); });
  connect(cbRelativeToPictureSize, &QCheckBox::toggled, this, [this] { RelativeToPictureSizeChanged(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { Reset(); });
  return page;
}

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreatePropertiesPage()
{
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(T(shxContainerCustomizationDialogPositioning), page));
  rbTwoCells = NewRadio(page, "rbTwoCells", shxContainerCustomizationDialogTwoCells);
  rbOneCell = NewRadio(page, "rbOneCell", shxContainerCustomizationDialogOneCells);
  rbAbsolute = NewRadio(page, "rbAbsolute", shxContainerCustomizationDialogAbsolute);
  for (QRadioButton* button : {rbTwoCells, rbOneCell, rbAbsolute}) layout->addWidget(button);
  layout->addStretch();
  return page;
}

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreateGradientPanel(QWidget* AParent, const char* AKind,
                                                                            ThxSpreadSheetGradientStopsEdit* AStops, QComboBox*& ADirection,
                                                                            QPushButton*& AColor, QPushButton*& AAdd, QPushButton*& ARemove)
{
  const auto name = [AKind](const char* APrefix, const char* ASuffix) {
    return (QByteArray(APrefix) + "Gradient" + AKind + ASuffix);
  };
  auto* panel = new QWidget(AParent);
  auto* layout = new QFormLayout(panel);
  ADirection = NewDirectionList(panel, name("ccb", "Direction").constData());
  layout->addRow(T(shxContainerCustomizationDialogDirection), ADirection);
  AStops->setParent(panel);
  layout->addRow(T(shxContainerCustomizationDialogStops), AStops);
  auto* buttons = new QHBoxLayout;
  AColor = NewButton(panel, name("btn", "Color").constData(), shxContainerCustomizationDialogButtonColor);
  AAdd = NewButton(panel, name("btn", "AddStop").constData(), shxContainerCustomizationDialogButtonAdd);
  ARemove = NewButton(panel, name("btn", "RemoveStop").constData(), shxContainerCustomizationDialogButtonRemove);
  for (QPushButton* button : {AColor, AAdd, ARemove}) buttons->addWidget(button);
  layout->addRow(buttons);
  QPushButton* color = AColor;
  connect(AColor, &QPushButton::clicked, this, [this, color, AStops] { ChooseButtonColor(color, AStops); });
  connect(AAdd, &QPushButton::clicked, this, [AStops] { AStops->Add(); });
  connect(ARemove, &QPushButton::clicked, this, [AStops] { AStops->DeleteSelected(); });
  return panel;
}

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreateFillPage()
{
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  rbNoFill = NewRadio(page, "rbNoFill", shxContainerCustomizationDialogNoFill);
  rbSolidFill = NewRadio(page, "rbSolidFill", shxContainerCustomizationDialogSolidFill);
  rbGradientFill = NewRadio(page, "rbGradientFill", shxContainerCustomizationDialogGradientFill);
  rbTextureFill = NewRadio(page, "rbTextureFill", shxContainerCustomizationDialogTextureFill);
  for (QRadioButton* button : {rbNoFill, rbSolidFill, rbGradientFill, rbTextureFill}) {
    layout->addWidget(button);
    connect(button, &QRadioButton::toggled, this, [this] { UpdatePanels(); });
  }
  pnlSolidFill = new QWidget(page);
  auto* solid = new QHBoxLayout(pnlSolidFill);
  btnSolidFillColor = NewButton(pnlSolidFill, "btnSolidFillColor", shxContainerCustomizationDialogButtonColor);
  solid->addWidget(btnSolidFillColor);
  solid->addStretch();
  layout->addWidget(pnlSolidFill);

  pnlGradientFill = CreateGradientPanel(page, "Fill", FGradientFillStops, ccbGradientFillDirection, btnGradientFillColor,
                                        btnGradientFillAddStop, btnGradientFillRemoveStop);
  layout->addWidget(pnlGradientFill);

  pnlTextureFill = new QWidget(page);
  auto* texture = new QHBoxLayout(pnlTextureFill);
  imTextureFill = new QLabel(pnlTextureFill);
  imTextureFill->setObjectName(QStringLiteral("imTextureFill"));
  imTextureFill->setFixedSize(64, 64);
  imTextureFill->setFrameShape(QFrame::Box);
  btnTextureFillLoad = NewButton(pnlTextureFill, "btnTextureFillLoad", shxContainerCustomizationDialogButtonLoad);
  btnTextureFillSave = NewButton(pnlTextureFill, "btnTextureFillSave", shxContainerCustomizationDialogButtonSave);
  texture->addWidget(imTextureFill);
  texture->addWidget(btnTextureFillLoad);
  texture->addWidget(btnTextureFillSave);
  texture->addStretch();
  layout->addWidget(pnlTextureFill);
  layout->addStretch();

  connect(btnSolidFillColor, &QPushButton::clicked, this, [this] { ChooseButtonColor(btnSolidFillColor, nullptr); });
  connect(btnTextureFillLoad, &QPushButton::clicked, this, [this] { LoadTexture(); });
  connect(btnTextureFillSave, &QPushButton::clicked, this, [this] { SaveTexture(); });
  return page;
}

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreateLinePage()
{
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  rbNoLine = NewRadio(page, "rbNoLine", shxContainerCustomizationDialogNoLine);
  rbSolidLine = NewRadio(page, "rbSolidLine", shxContainerCustomizationDialogSolidLine);
  rbGradientLine = NewRadio(page, "rbGradientLine", shxContainerCustomizationDialogGradientLine);
  for (QRadioButton* button : {rbNoLine, rbSolidLine, rbGradientLine}) {
    layout->addWidget(button);
    connect(button, &QRadioButton::toggled, this, [this] { UpdatePanels(); });
  }
  pnlLineStyle = new QWidget(page);
  auto* style = new QFormLayout(pnlLineStyle);
  ccbLineStyle = NewList(pnlLineStyle, "ccbLineStyle",
                         {{&shxPenStyleSolid, gppsSolid}, {&shxPenStyleDash, gppsDash}, {&shxPenStyleDot, gppsDot},
                          {&shxPenStyleDashDot, gppsDashDot}, {&shxPenStyleDashDotDot, gppsDashDotDot}});
  ceLineWidth = new QDoubleSpinBox(pnlLineStyle);
  ceLineWidth->setObjectName(QStringLiteral("ceLineWidth"));
  ceLineWidth->setRange(0, 1000);
  ceLineWidth->setDecimals(2);
  style->addRow(T(shxContainerCustomizationDialogLineStyle), ccbLineStyle);
  style->addRow(T(shxContainerCustomizationDialogLineWidth), ceLineWidth);
  layout->addWidget(pnlLineStyle);
  pnlSolidLine = new QWidget(page);
  auto* solid = new QHBoxLayout(pnlSolidLine);
  btnSolidLineColor = NewButton(pnlSolidLine, "btnSolidLineColor", shxContainerCustomizationDialogButtonColor);
  solid->addWidget(btnSolidLineColor);
  solid->addStretch();
  layout->addWidget(pnlSolidLine);
  pnlGradientLine = CreateGradientPanel(page, "Line", FGradientLineStops, ccbGradientLineDirection, btnGradientLineColor,
                                        btnGradientLineAddStop, btnGradientLineRemoveStop);
  layout->addWidget(pnlGradientLine);
  layout->addStretch();

  connect(btnSolidLineColor, &QPushButton::clicked, this, [this] { ChooseButtonColor(btnSolidLineColor, nullptr); });
  return page;
}

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreateTextPage()
{
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  meText = new QPlainTextEdit(page);
  meText->setObjectName(QStringLiteral("meText"));
  meText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btnTextFont = NewButton(page, "btnTextFont", shxContainerCustomizationDialogTextButtonFont);
  layout->addWidget(meText, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(btnTextFont);
  layout->addLayout(row);
  connect(btnTextFont, &QPushButton::clicked, this, [this] {
    if (!FFont) return;
    QFont font(FFont->Name());
    if (FFont->Size() > 0) font.setPointSize(FFont->Size());
    font.setBold(FFont->Style().Contains(fsBold));
    font.setItalic(FFont->Style().Contains(fsItalic));
    font.setUnderline(FFont->Style().Contains(fsUnderline));
    font.setStrikeOut(FFont->Style().Contains(fsStrikeOut));
    if (!ChooseFont()(this, font)) return;
    FFont->SetName(font.family());
    if (font.pointSize() > 0) FFont->SetSize(font.pointSize());
    TFontStyles styles;
    if (font.bold()) styles += fsBold;
    if (font.italic()) styles += fsItalic;
    if (font.underline()) styles += fsUnderline;
    if (font.strikeOut()) styles += fsStrikeOut;
    FFont->SetStyle(styles);
  });
  return page;
}

QWidget* ThxSpreadSheetContainerCustomizationDialogForm::CreateTextBoxPage()
{
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(T(shxContainerCustomizationDialogTextBoxAlignment), page));
  auto* alignment = new QFormLayout;
  cbTextBoxHorzAlign = NewList(page, "cbTextBoxHorzAlign",
                               {{&shxContainerCustomizationDialogTextBoxAlignmentLeft, taLeftJustify},
                                {&shxContainerCustomizationDialogTextBoxAlignmentRight, taRightJustify},
                                {&shxContainerCustomizationDialogTextBoxAlignmentCenter, taCenter}});
  cbTextBoxVertAlign = NewList(page, "cbTextBoxVertAlign",
                               {{&shxContainerCustomizationDialogTextBoxAlignmentTop, taAlignTop},
                                {&shxContainerCustomizationDialogTextBoxAlignmentBottom, taAlignBottom},
                                {&shxContainerCustomizationDialogTextBoxAlignmentCenter, taVerticalCenter}});
  alignment->addRow(T(shxContainerCustomizationDialogTextBoxHorizontal), cbTextBoxHorzAlign);
  alignment->addRow(T(shxContainerCustomizationDialogTextBoxVertical), cbTextBoxVertAlign);
  layout->addLayout(alignment);
  layout->addWidget(new QLabel(T(shxContainerCustomizationDialogTextBoxPadding), page));
  auto* padding = new QFormLayout;
  seTextPaddingLeft = NewSpin(page, "seTextPaddingLeft", 0, MaxSize);
  seTextPaddingRight = NewSpin(page, "seTextPaddingRight", 0, MaxSize);
  seTextPaddingTop = NewSpin(page, "seTextPaddingTop", 0, MaxSize);
  seTextPaddingBottom = NewSpin(page, "seTextPaddingBottom", 0, MaxSize);
  padding->addRow(T(shxContainerCustomizationDialogTextBoxPaddingLeft), seTextPaddingLeft);
  padding->addRow(T(shxContainerCustomizationDialogTextBoxPaddingRight), seTextPaddingRight);
  padding->addRow(T(shxContainerCustomizationDialogTextBoxPaddingTop), seTextPaddingTop);
  padding->addRow(T(shxContainerCustomizationDialogTextBoxPaddingBottom), seTextPaddingBottom);
  layout->addLayout(padding);
  cbTextBoxAutoSize = new QCheckBox(T(shxContainerCustomizationDialogTextBoxAutoSize), page);
  cbTextBoxAutoSize->setObjectName(QStringLiteral("cbTextBoxAutoSize"));
  cbTextBoxWordWrap = new QCheckBox(T(shxContainerCustomizationDialogTextBoxWordWrap), page);
  cbTextBoxWordWrap->setObjectName(QStringLiteral("cbTextBoxWordWrap"));
  layout->addWidget(cbTextBoxAutoSize);
  layout->addWidget(cbTextBoxWordWrap);
  layout->addStretch();
  return page;
}

// --- Kinds

ThxSpreadSheetCommentContainer* ThxSpreadSheetContainerCustomizationDialogForm::ContainerAsComment() const
{
  return dynamic_cast<ThxSpreadSheetCommentContainer*>(FContainer);
}

ThxSpreadSheetPictureContainer* ThxSpreadSheetContainerCustomizationDialogForm::ContainerAsPicture() const
{
  return dynamic_cast<ThxSpreadSheetPictureContainer*>(FContainer);
}

ThxSpreadSheetShapeContainer* ThxSpreadSheetContainerCustomizationDialogForm::ContainerAsShape() const
{
  return dynamic_cast<ThxSpreadSheetShapeContainer*>(FContainer);
}

ThxSpreadSheetTextBoxContainer* ThxSpreadSheetContainerCustomizationDialogForm::ContainerAsTextBox() const
{
  return dynamic_cast<ThxSpreadSheetTextBoxContainer*>(FContainer);
}

ThxSpreadSheetCustomTextBox* ThxSpreadSheetContainerCustomizationDialogForm::TextBox() const
{
  auto* container = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(FContainer);
  return container ? &container->TextBox() : nullptr;
}

TRect ThxSpreadSheetContainerCustomizationDialogForm::CropMargins() const
{
  return TRect(seCropLeft->value(), seCropTop->value(), seCropRight->value(), seCropBottom->value());
}

void ThxSpreadSheetContainerCustomizationDialogForm::SetCropMargins(const TRect& AValue)
{
  seCropLeft->setValue(AValue.Left);
  seCropTop->setValue(AValue.Top);
  seCropRight->setValue(AValue.Right);
  seCropBottom->setValue(AValue.Bottom);
}

ThxGPBrush& ThxSpreadSheetContainerCustomizationDialogForm::GradientFillStops() { return FGradientFillStops->Brush(); }
ThxGPBrush& ThxSpreadSheetContainerCustomizationDialogForm::GradientLineStops() { return FGradientLineStops->Brush(); }

bool ThxSpreadSheetContainerCustomizationDialogForm::IsPageVisible(int APage) const { return pcMain->isTabVisible(APage); }

int ThxSpreadSheetContainerCustomizationDialogForm::ActivePage() const { return pcMain->currentIndex(); }

void ThxSpreadSheetContainerCustomizationDialogForm::SetActivePage(int APage)
{
  if (APage < 0) APage = TextBox() ? ccpText : ccpSize;
  if (APage < pcMain->count() && IsPageVisible(APage)) pcMain->setCurrentIndex(APage);
}

void ThxSpreadSheetContainerCustomizationDialogForm::Initialize(ThxSpreadSheetContainer* AContainer)
{
  FContainer = AContainer;
  const bool isComment = ContainerAsComment() != nullptr;
  const bool isPicture = ContainerAsPicture() != nullptr;
  const bool isShape = ContainerAsShape() != nullptr;
  const bool hasText = TextBox() != nullptr;
  const bool rotates = AContainer->IsRotationSupported();
  lblRotation->setVisible(rotates);
  seRotation->setVisible(rotates);
  lblSize->setText(T(rotates ? shxContainerCustomizationDialogSizeAndRotate : shxContainerCustomizationDialogSize));
  cbRelativeToPictureSize->setVisible(isPicture);
  gbCrop->setVisible(isPicture);
  gbOriginalSize->setVisible(isPicture);
  pcMain->setTabVisible(ccpFill, isShape);
  pcMain->setTabVisible(ccpLine, isShape);
  pcMain->setTabVisible(ccpText, hasText);
  pcMain->setTabVisible(ccpTextBox, hasText);
  // Wide enough for every shown tab, so that the bar needs no scroll arrows.
  pcMain->setMinimumWidth(pcMain->tabBar()->sizeHint().width() + 2 * pcMain->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, pcMain) + 8);
  for (QWidget* widget : {static_cast<QWidget*>(rbNoLine), static_cast<QWidget*>(rbSolidLine), static_cast<QWidget*>(rbGradientLine),
                          static_cast<QWidget*>(btnGradientFillAddStop), static_cast<QWidget*>(btnGradientFillRemoveStop)})
    widget->setVisible(!isComment);
  // A comment's fill gradient has its two ends only: they can be recoloured, not moved.
  FGradientFillStops->SetAllowModifySchema(!isComment);
  FGradientFillStops->Brush().SetGradientPoints(isComment ? std::vector<ThxGPGradientPoint>{{0, 0}, {1, 0}} : std::vector<ThxGPGradientPoint>{});
  SetButtonColor(btnSolidFillColor, 0);
  SetButtonColor(btnGradientFillColor, 0);
  SetButtonColor(btnSolidLineColor, 0);
  SetButtonColor(btnGradientLineColor, 0);
  UpdatePanels();
}

// --- Colour buttons

ThxAlphaColor ThxSpreadSheetContainerCustomizationDialogForm::ButtonColor(const QPushButton* AButton)
{
  return ThxAlphaColor(AButton->property(ColorPropertyName).toUInt());
}

void ThxSpreadSheetContainerCustomizationDialogForm::SetButtonColor(QPushButton* AButton, ThxAlphaColor AColor)
{
  AButton->setProperty(ColorPropertyName, uint(AColor));
  // A checkerboard of 4-pixel squares under the colour, so that its alpha shows.
  const qreal ratio = devicePixelRatioF();
  const int side = int(18 * ratio + 0.5);
  QImage glyph(side, side, QImage::Format_ARGB32);
  glyph.setDevicePixelRatio(ratio);
  QPainter painter(&glyph);
  for (int y = 0; y < 18; y += 4)
    for (int x = 0; x < 18; x += 4) painter.fillRect(QRectF(x, y, 4, 4), ((x + y) / 4) % 2 ? Qt::lightGray : Qt::white);
  painter.setPen(Qt::black);
  painter.setBrush(QColor::fromRgba(AColor));
  painter.drawRect(QRectF(0.5, 0.5, 17, 17));
  painter.end();
  AButton->setIcon(QIcon(QPixmap::fromImage(glyph)));
  AButton->setIconSize(QSize(18, 18));
}

void ThxSpreadSheetContainerCustomizationDialogForm::ChooseButtonColor(QPushButton* AButton, ThxSpreadSheetGradientStopsEdit* AStops)
{
  ThxAlphaColor color = ButtonColor(AButton);
  if (!ChooseColor()(this, color)) return;
  SetButtonColor(AButton, color);
  if (AStops) AStops->SetSelectedStopColor(color);
}

void ThxSpreadSheetContainerCustomizationDialogForm::UpdateGradientButtons(ThxSpreadSheetGradientStopsEdit* AStops, QPushButton* AColor,
                                                                           QPushButton* ARemove)
{
  const bool selected = AStops->SelectedStopIndex() >= 0;
  AColor->setEnabled(selected);
  ARemove->setEnabled(selected && AStops->AllowModifySchema());
  SetButtonColor(AColor, AStops->SelectedStopColor());
}

void ThxSpreadSheetContainerCustomizationDialogForm::UpdatePanels()
{
  pnlSolidFill->setVisible(rbSolidFill->isChecked());
  pnlGradientFill->setVisible(rbGradientFill->isChecked());
  pnlTextureFill->setVisible(rbTextureFill->isChecked());
  pnlLineStyle->setVisible(!rbNoLine->isChecked());
  pnlSolidLine->setVisible(rbSolidLine->isChecked());
  pnlGradientLine->setVisible(rbGradientLine->isChecked());
  btnTextureFillSave->setEnabled(rbTextureFill->isChecked() && !FTexture.isNull());
}

// --- Size arithmetic

void ThxSpreadSheetContainerCustomizationDialogForm::SetValue(QSpinBox* AEdit, int AValue)
{
  AEdit->setValue(std::clamp(AValue, AEdit->minimum(), AEdit->maximum()));
}

void ThxSpreadSheetContainerCustomizationDialogForm::HeightChanged()
{
  const TRect crop = CropMargins();
  const int croppedHeight = seHeight->value() + crop.Top + crop.Bottom;
  if (cbLockAspectRatio->isChecked() && !FIsLoading && !FIsSizeChangeLocked)
    SetValue(seWidth, MulDiv(croppedHeight, FScaleNumerator, FScaleDenominator) - crop.Left - crop.Right);
  if (!seScaleHeight->hasFocus() && !FIsSizeChangeLocked) SetValue(seScaleHeight, MulDiv(100, croppedHeight, FBaseHeight));
}

void ThxSpreadSheetContainerCustomizationDialogForm::WidthChanged()
{
  const TRect crop = CropMargins();
  const int croppedWidth = seWidth->value() + crop.Left + crop.Right;
  if (cbLockAspectRatio->isChecked() && !FIsLoading && !FIsSizeChangeLocked)
    SetValue(seHeight, MulDiv(croppedWidth, FScaleDenominator, FScaleNumerator) - crop.Top - crop.Bottom);
  if (!seScaleWidth->hasFocus() && !FIsSizeChangeLocked) SetValue(seScaleWidth, MulDiv(100, croppedWidth, FBaseWidth));
}

void ThxSpreadSheetContainerCustomizationDialogForm::ScaleHeightChanged()
{
  if (!seScaleHeight->hasFocus()) return;
  const TRect crop = CropMargins();
  SetValue(seHeight, MulDiv(FBaseHeight, seScaleHeight->value(), 100) - crop.Top - crop.Bottom);
}

void ThxSpreadSheetContainerCustomizationDialogForm::ScaleWidthChanged()
{
  if (!seScaleWidth->hasFocus()) return;
  const TRect crop = CropMargins();
  SetValue(seWidth, MulDiv(FBaseWidth, seScaleWidth->value(), 100) - crop.Left - crop.Right);
}

void ThxSpreadSheetContainerCustomizationDialogForm::CropChanged(QSpinBox* AEdit)
{
  const TRect crop = CropMargins();
  if (AEdit->hasFocus()) {
    if (AEdit == seCropLeft || AEdit == seCropRight)
      SetValue(seWidth, seWidth->value() + FPrevCropMargins.Left + FPrevCropMargins.Right - crop.Left - crop.Right);
    else
      SetValue(seHeight, seHeight->value() + FPrevCropMargins.Top + FPrevCropMargins.Bottom - crop.Top - crop.Bottom);
  }
  FPrevCropMargins = crop;
}

void ThxSpreadSheetContainerCustomizationDialogForm::LockAspectRatioChanged()
{
  // The ratio the lock keeps; the restriction itself is written on OK.
  FScaleNumerator = 1;
  FScaleDenominator = 1;
  const ThxSpreadSheetPictureContainer* picture = ContainerAsPicture();
  if (!cbRelativeToPictureSize->isChecked()) {
    FScaleNumerator = seWidth->value();
    FScaleDenominator = seHeight->value();
  } else if (picture && !picture->Picture().Image().isNull()) {
    FScaleNumerator = picture->Picture().Image().width();
    FScaleDenominator = picture->Picture().Image().height();
  }
}

void ThxSpreadSheetContainerCustomizationDialogForm::RelativeToPictureSizeChanged()
{
  const ThxSpreadSheetPictureContainer* picture = ContainerAsPicture();
  if (cbRelativeToPictureSize->isChecked()) {
    const QImage image = picture ? picture->Picture().Image() : QImage();
    FBaseHeight = image.height();
    FBaseWidth = image.width();
  } else {
    const TRect bounds = FContainer->Calculator().CalculateBounds();
    const TRect margins = picture ? picture->Picture().CropMargins() : TRect(0, 0, 0, 0);
    FBaseHeight = bounds.Height() + margins.Top + margins.Bottom;
    FBaseWidth = bounds.Width() + margins.Left + margins.Right;
  }
  LockAspectRatioChanged();
  HeightChanged();
  WidthChanged();
}

void ThxSpreadSheetContainerCustomizationDialogForm::Reset()
{
  SetCropMargins(TRect(0, 0, 0, 0));
  FIsSizeChangeLocked = true;
  const ThxSpreadSheetPictureContainer* picture = ContainerAsPicture();
  if (picture && !picture->Picture().Image().isNull()) {
    FBaseHeight = picture->Picture().Image().height();
    FBaseWidth = picture->Picture().Image().width();
  }
  SetValue(seHeight, FBaseHeight);
  SetValue(seWidth, FBaseWidth);
  seScaleHeight->setValue(100);
  seScaleWidth->setValue(100);
  seRotation->setValue(0);
  FIsSizeChangeLocked = false;
}

// --- Load

void ThxSpreadSheetContainerCustomizationDialogForm::Load()
{
  FIsLoading = true;
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } end{FIsLoading};
  LoadPropertiesAndSize();
  if (ContainerAsShape()) {
    LoadFill();
    LoadLine();
  }
  if (TextBox()) LoadText();
  if (const ThxSpreadSheetPictureContainer* picture = ContainerAsPicture()) {
    const QImage image = picture->Picture().Image();
    // The two numbers: height first, then width.
    QString text = T(shxContainerCustomizationDialogOriginalSizeFormatString);
    const qsizetype first = text.indexOf(QStringLiteral("%d"));
    if (first >= 0) text.replace(first, 2, QString::number(image.height()));
    const qsizetype second = text.indexOf(QStringLiteral("%d"));
    if (second >= 0) text.replace(second, 2, QString::number(image.width()));
    lblOriginalSize->setText(text);
  }
  UpdatePanels();
}

void ThxSpreadSheetContainerCustomizationDialogForm::LoadPropertiesAndSize()
{
  ThxSpreadSheetContainer& C = *FContainer;
  switch (C.AnchorType()) {
    case catAbsolute: rbAbsolute->setChecked(true); break;
    case catOneCell: (C.AnchorPoint1().FixedToCell() ? rbOneCell : rbAbsolute)->setChecked(true); break;
    case catTwoCell:
      if (!C.AnchorPoint1().FixedToCell()) rbAbsolute->setChecked(true);
      else (C.AnchorPoint2().FixedToCell() ? rbTwoCells : rbOneCell)->setChecked(true);
      break;
  }
  seRotation->setValue(C.Transform().RotationAngle());
  const TRect bounds = C.Calculator().CalculateBounds();
  FBaseHeight = bounds.Height();
  FBaseWidth = bounds.Width();
  if (const ThxSpreadSheetPictureContainer* picture = ContainerAsPicture()) {
    const TRect margins = picture->Picture().CropMargins();
    SetCropMargins(margins);
    FPrevCropMargins = margins;
    FBaseHeight += margins.Top + margins.Bottom;
    FBaseWidth += margins.Left + margins.Right;
  }
  SetValue(seHeight, bounds.Height());
  SetValue(seWidth, bounds.Width());
  cbLockAspectRatio->setChecked(C.KeepAspectUsingCornerHandles());
  LockAspectRatioChanged();
  seScaleHeight->setValue(100);
  seScaleWidth->setValue(100);
  if (const ThxSpreadSheetPictureContainer* picture = ContainerAsPicture()) {
    cbRelativeToPictureSize->setChecked(picture->RelativeResize());
    RelativeToPictureSizeChanged();
  }
}

void ThxSpreadSheetContainerCustomizationDialogForm::LoadFill()
{
  const ThxGPBrush& brush = ContainerAsShape()->Shape().Brush();
  switch (brush.Style()) {
    case gpbsGradient: rbGradientFill->setChecked(true); break;
    case gpbsClear: rbNoFill->setChecked(true); break;
    case gpbsSolid: rbSolidFill->setChecked(true); break;
    case gpbsTexture: rbTextureFill->setChecked(true); break;
  }
  if (brush.Style() == gpbsSolid) SetButtonColor(btnSolidFillColor, brush.Color());
  if (brush.Style() == gpbsTexture) SetTextureImage(brush.Texture());
  if (brush.Style() == gpbsGradient) {
    SelectValue(ccbGradientFillDirection, brush.GradientMode());
    FGradientFillStops->Brush().SetGradientPoints(brush.GradientPoints());
  }
}

void ThxSpreadSheetContainerCustomizationDialogForm::LoadLine()
{
  const ThxGPPen& pen = ContainerAsShape()->Shape().Pen();
  ceLineWidth->setValue(pen.Width());
  SelectValue(ccbLineStyle, pen.Style());
  FLoadedLineStyle = pen.Brush().Style();
  rbSolidLine->setChecked(true);
  if (!ContainerAsComment()) {
    if (pen.Brush().Style() == gpbsClear) rbNoLine->setChecked(true);
    if (pen.Brush().Style() == gpbsGradient) rbGradientLine->setChecked(true);
  }
  if (rbSolidLine->isChecked()) SetButtonColor(btnSolidLineColor, pen.Brush().Color());
  if (pen.Brush().Style() == gpbsGradient) {
    SelectValue(ccbGradientLineDirection, pen.Brush().GradientMode());
    FGradientLineStops->Brush().SetGradientPoints(pen.Brush().GradientPoints());
  }
}

void ThxSpreadSheetContainerCustomizationDialogForm::LoadText()
{
  const ThxSpreadSheetCustomTextBox& box = *TextBox();
  meText->setPlainText(box.TextAsString());
  FFont = box.Font()->Clone();
  SelectValue(cbTextBoxHorzAlign, box.AlignHorz());
  SelectValue(cbTextBoxVertAlign, box.AlignVert());
  const TRect offsets = box.ContentOffsets();
  seTextPaddingLeft->setValue(offsets.Left);
  seTextPaddingRight->setValue(offsets.Right);
  seTextPaddingTop->setValue(offsets.Top);
  seTextPaddingBottom->setValue(offsets.Bottom);
  cbTextBoxAutoSize->setChecked(box.AutoSize());
  cbTextBoxWordWrap->setVisible(ContainerAsTextBox() != nullptr);
  if (ContainerAsTextBox()) cbTextBoxWordWrap->setChecked(box.WordWrap());
}

// --- Save

void ThxSpreadSheetContainerCustomizationDialogForm::Save()
{
  // One undo step holding the object as it was, content included.
  FContainer->BeginChanging();
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndChanging(); }
  } end{FContainer};
  SavePropertiesAndSize();
  if (ContainerAsShape()) {
    SaveFill();
    SaveLine();
  }
  if (TextBox()) SaveText();
}

void ThxSpreadSheetContainerCustomizationDialogForm::SavePropertiesAndSize()
{
  ThxSpreadSheetContainer& C = *FContainer;
  TRect bounds = C.Calculator().CalculateBounds();
  C.AnchorPoint1().SetFixedToCell(rbOneCell->isChecked() || rbTwoCells->isChecked());
  C.AnchorPoint2().SetFixedToCell(rbTwoCells->isChecked());
  if (C.AnchorPoint1().FixedToCell()) C.SetAnchorType(catTwoCell);
  if (ThxSpreadSheetPictureContainer* picture = ContainerAsPicture()) {
    picture->Picture().SetCropMargins(CropMargins());
    picture->SetRelativeResize(cbRelativeToPictureSize->isChecked());
  }
  if (seWidth->value() != bounds.Width() || seHeight->value() != bounds.Height())
    bounds = TRect(bounds.Left, bounds.Top, bounds.Left + seWidth->value(), bounds.Top + seHeight->value());
  C.Calculator().UpdateAnchors(bounds);
  C.Transform().SetRotationAngle(seRotation->value());
  // The aspect lock is written here, with the rest, so that Cancel leaves it as it was.
  ThxSpreadSheetContainerRestrictions restrictions = C.Restrictions();
  if (cbLockAspectRatio->isChecked()) restrictions += crNoChangeAspectUsingCornerHandles;
  else restrictions -= crNoChangeAspectUsingCornerHandles;
  C.SetRestrictions(restrictions);
}

void ThxSpreadSheetContainerCustomizationDialogForm::SaveBrush(ThxGPBrush& ABrush, bool ASolid, bool AGradient, bool ATexture,
                                                               ThxAlphaColor AColor, const ThxSpreadSheetGradientStopsEdit* AStops,
                                                               const QComboBox* ADirection)
{
  if (ASolid) {
    ABrush.SetColor(AColor);
    ABrush.SetStyle(gpbsSolid);
  } else if (ATexture && !FTexture.isNull()) {
    ABrush.SetTexture(FTexture.copy());
    ABrush.SetStyle(gpbsTexture);
  } else if (AGradient && AStops && !AStops->Brush().GradientPoints().empty()) {
    ABrush.SetStyle(gpbsGradient);
    ABrush.SetGradientPoints(AStops->Brush().GradientPoints());
    ABrush.SetGradientMode(ThxGPBrushGradientMode(SelectedValue(ADirection)));
  } else {
    ABrush.SetStyle(gpbsClear);
  }
}

void ThxSpreadSheetContainerCustomizationDialogForm::SaveFill()
{
  SaveBrush(ContainerAsShape()->Shape().Brush(), rbSolidFill->isChecked(), rbGradientFill->isChecked(), rbTextureFill->isChecked(),
            ButtonColor(btnSolidFillColor), FGradientFillStops, ccbGradientFillDirection);
}

void ThxSpreadSheetContainerCustomizationDialogForm::SaveLine()
{
  ThxGPPen& pen = ContainerAsShape()->Shape().Pen();
  pen.SetWidth(float(ceLineWidth->value()));
  pen.SetStyle(ThxGPPenStyle(SelectedValue(ccbLineStyle)));
  bool solid = rbSolidLine->isChecked();
  bool gradient = rbGradientLine->isChecked();
  // A comment offers no choice of line kind: it keeps the kind it had.
  if (ContainerAsComment()) {
    solid = FLoadedLineStyle == gpbsSolid;
    gradient = FLoadedLineStyle == gpbsGradient;
  }
  SaveBrush(pen.Brush(), solid, gradient, false, ButtonColor(btnSolidLineColor), FGradientLineStops, ccbGradientLineDirection);
}

void ThxSpreadSheetContainerCustomizationDialogForm::SaveText()
{
  ThxSpreadSheetCustomTextBox& box = *TextBox();
  if (FFont) box.SetFont(*FFont);
  box.SetTextAsString(meText->toPlainText());
  box.SetAlignHorz(TAlignment(SelectedValue(cbTextBoxHorzAlign)));
  box.SetAlignVert(TVerticalAlignment(SelectedValue(cbTextBoxVertAlign)));
  box.SetContentOffsets(TRect(seTextPaddingLeft->value(), seTextPaddingTop->value(), seTextPaddingRight->value(), seTextPaddingBottom->value()));
  box.SetAutoSize(cbTextBoxAutoSize->isChecked());
  if (ContainerAsTextBox()) box.SetWordWrap(cbTextBoxWordWrap->isChecked());
}

// --- Texture

void ThxSpreadSheetContainerCustomizationDialogForm::SetTextureImage(const QImage& AImage)
{
  FTexture = AImage;
  imTextureFill->setPixmap(AImage.isNull() ? QPixmap() : QPixmap::fromImage(AImage.scaled(imTextureFill->size(), Qt::KeepAspectRatio)));
  UpdatePanels();
}

void ThxSpreadSheetContainerCustomizationDialogForm::LoadTexture()
{
  const QString name = ChooseOpenFileName()(this, ReadableImagesFilter());
  if (name.isEmpty()) return;
  QImageReader reader(name);
  const QImage image = reader.read();
  if (image.isNull()) {
    hxSpreadSheetDialogMessages().Warning(this, reader.errorString());
    return;
  }
  SetTextureImage(image);
}

void ThxSpreadSheetContainerCustomizationDialogForm::SaveTexture()
{
  if (FTexture.isNull()) return;
  // Textures are kept as PNG, so they are saved as PNG files.
  const QString extension = QStringLiteral("png");
  const QString filter = QStringLiteral("%1 Image (*.%2)").arg(extension.toUpper(), extension);
  QString name = ChooseSaveFileName()(this, filter, extension);
  if (name.isEmpty()) return;
  // The extension is settled before the question, so the file asked about is the one written.
  const QFileInfo info(name);
  if (info.suffix().compare(extension, Qt::CaseInsensitive) != 0)
    name = info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + extension);
  if (QFileInfo::exists(name) && !ConfirmOverwrite()(this, name)) return;
  QImageWriter writer(name, extension.toLatin1());
  if (!writer.write(FTexture)) hxSpreadSheetDialogMessages().Warning(this, writer.errorString());
}

void ThxSpreadSheetContainerCustomizationDialogForm::showEvent(QShowEvent* AEvent)
{
  QDialog::showEvent(AEvent);
  if (pcMain->currentIndex() == ccpText && meText->isEnabled()) {
    meText->setFocus();
    meText->moveCursor(QTextCursor::End);
  }
}

// ---------------------------------------------------------------------------------------------

bool hxSpreadSheetExecuteContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int AActivePage)
{
  if (!AContainer) return false;
  ThxSpreadSheetContainerCustomizationDialogForm form(hxSpreadSheetDialogOwner(AContainer->SpreadSheet()));
  form.Initialize(AContainer);
  form.SetActivePage(AActivePage);
  form.Load();
  if (hxSpreadSheetExecuteDialog(form) != QDialog::Accepted) return false;
  form.Save();
  return true;
}
