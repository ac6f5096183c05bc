// Customize Object: edits one drawing object of a worksheet (picture, shape, text box or comment)
// on the pages its kind has: Size (size, rotation, scale, aspect lock, the picture's crop and
// reset), Properties (how it moves and sizes with the cells), Fill and Line (brush and pen of a
// shape), Text and Text Box (a text box's or comment's text, font and layout). Nothing changes
// before OK, which writes everything as one undo step.
#pragma once

#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class ThxSpreadSheetGradientStopsEdit;

enum ThxSpreadSheetContainerCustomizationPage { ccpSize, ccpProperties, ccpFill, ccpLine, ccpText, ccpTextBox };

class ThxSpreadSheetContainerCustomizationDialogForm : public QDialog {
public:
  explicit ThxSpreadSheetContainerCustomizationDialogForm(QWidget* AParent = nullptr);
  ~ThxSpreadSheetContainerCustomizationDialogForm() override;

  void Initialize(ThxSpreadSheetContainer* AContainer);
  // A negative page: the Text page for an object with a text, else the Size page.
  void SetActivePage(int APage);
  int ActivePage() const;
  bool IsPageVisible(int APage) const;
  void Load();
  // One undo step.
  void Save();

  ThxSpreadSheetContainer* Container() const { return FContainer; }
  ThxSpreadSheetCommentContainer* ContainerAsComment() const;
  ThxSpreadSheetPictureContainer* ContainerAsPicture() const;
  ThxSpreadSheetShapeContainer* ContainerAsShape() const;
  ThxSpreadSheetTextBoxContainer* ContainerAsTextBox() const;
  ThxSpreadSheetCustomTextBox* TextBox() const;
  TRect CropMargins() const;
  void SetCropMargins(const TRect& AValue);
  ThxGPBrush& GradientFillStops();
  ThxGPBrush& GradientLineStops();

  // Where the dialog asks the user for a colour (with alpha), a font and file names; tests
  // replace them. A chooser returns False when the user cancelled.
  static std::function<bool(QWidget* AParent, ThxAlphaColor& AColor)>& ChooseColor();
  static std::function<bool(QWidget* AParent, QFont& AFont)>& ChooseFont();
  // The name of an image file to open (empty: cancelled).
  static std::function<QString(QWidget* AParent, const QString& AFilter)>& ChooseOpenFileName();
  // The name to save under (empty: cancelled); the dialog asks about overwriting itself.
  static std::function<QString(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix)>& ChooseSaveFileName();
  // Whether an existing file may be replaced.
  static std::function<bool(QWidget* AParent, const QString& AFileName)>& ConfirmOverwrite();

  // Size and Properties
  QSpinBox* seHeight;
  QSpinBox* seWidth;
  QDoubleSpinBox* seRotation;
  QLabel* lblRotation;
  QLabel* lblSize;
  QSpinBox* seScaleHeight;
  QSpinBox* seScaleWidth;
  QCheckBox* cbLockAspectRatio;
  QCheckBox* cbRelativeToPictureSize;
  QWidget* gbCrop;
  QSpinBox* seCropLeft;
  QSpinBox* seCropRight;
  QSpinBox* seCropTop;
  QSpinBox* seCropBottom;
  QWidget* gbOriginalSize;
  QLabel* lblOriginalSize;
  QPushButton* btnReset;
  QRadioButton* rbTwoCells;
  QRadioButton* rbOneCell;
  QRadioButton* rbAbsolute;
  // Fill
  QRadioButton* rbNoFill;
  QRadioButton* rbSolidFill;
  QRadioButton* rbGradientFill;
  QRadioButton* rbTextureFill;
  QWidget* pnlSolidFill;
  QWidget* pnlGradientFill;
  QWidget* pnlTextureFill;
  QPushButton* btnSolidFillColor;
  QComboBox* ccbGradientFillDirection;
  QPushButton* btnGradientFillColor;
  QPushButton* btnGradientFillAddStop;
  QPushButton* btnGradientFillRemoveStop;
  QLabel* imTextureFill;
  QPushButton* btnTextureFillLoad;
  QPushButton* btnTextureFillSave;
  // Line
  QRadioButton* rbNoLine;
  QRadioButton* rbSolidLine;
  QRadioButton* rbGradientLine;
  QComboBox* ccbLineStyle;
  QDoubleSpinBox* ceLineWidth;
  QWidget* pnlLineStyle;
  QWidget* pnlSolidLine;
  QWidget* pnlGradientLine;
  QPushButton* btnSolidLineColor;
  QComboBox* ccbGradientLineDirection;
  QPushButton* btnGradientLineColor;
  QPushButton* btnGradientLineAddStop;
  QPushButton* btnGradientLineRemoveStop;
  // Text and Text Box
  QPlainTextEdit* meText;
  QPushButton* btnTextFont;
  QComboBox* cbTextBoxHorzAlign;
  QComboBox* cbTextBoxVertAlign;
  QSpinBox* seTextPaddingLeft;
  QSpinBox* seTextPaddingRight;
  QSpinBox* seTextPaddingTop;
  QSpinBox* seTextPaddingBottom;
  QCheckBox* cbTextBoxAutoSize;
  QCheckBox* cbTextBoxWordWrap;
  QTabWidget* pcMain;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // The colour a colour button holds.
  static ThxAlphaColor ButtonColor(const QPushButton* AButton);

  // The texture image (null when none).
  const QImage& TextureImage() const { return FTexture; }
  void SetTextureImage(const QImage& AImage);
  void LoadTexture();
  void SaveTexture();
  const ThxSpreadSheetFontHandle* HeldFont() const { return FFont.get(); }

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  QWidget* CreateSizePage();
  QWidget* CreatePropertiesPage();
  QWidget* CreateFillPage();
  QWidget* CreateLinePage();
  QWidget* CreateTextPage();
  QWidget* CreateTextBoxPage();
  // The gradient panel of the Fill or Line page (AKind names its controls).
  QWidget* CreateGradientPanel(QWidget* AParent, const char* AKind, ThxSpreadSheetGradientStopsEdit* AStops, QComboBox*& ADirection,
                               QPushButton*& AColor, QPushButton*& AAdd, QPushButton*& ARemove);
  void SetButtonColor(QPushButton* AButton, ThxAlphaColor AColor);
  void ChooseButtonColor(QPushButton* AButton, ThxSpreadSheetGradientStopsEdit* AStops);
  void UpdateGradientButtons(ThxSpreadSheetGradientStopsEdit* AStops, QPushButton* AColor, QPushButton* ARemove);
  void UpdatePanels();
  // A computed value goes through the edit's own range.
  static void SetValue(QSpinBox* AEdit, int AValue);

  void HeightChanged();
  void WidthChanged();
  void ScaleHeightChanged();
  void ScaleWidthChanged();
  void CropChanged(QSpinBox* AEdit);
  void LockAspectRatioChanged();
  void RelativeToPictureSizeChanged();
  void Reset();

  void LoadPropertiesAndSize();
  void LoadFill();
  void LoadLine();
  void LoadText();
  void SavePropertiesAndSize();
  void SaveFill();
  void SaveLine();
  void SaveText();
  void SaveBrush(ThxGPBrush& ABrush, bool ASolid, bool AGradient, bool ATexture, ThxAlphaColor AColor,
                 const ThxSpreadSheetGradientStopsEdit* AStops, const QComboBox* ADirection);

  ThxSpreadSheetContainer* FContainer = nullptr;  // not owned
  ThxSpreadSheetGradientStopsEdit* FGradientFillStops;
  ThxSpreadSheetGradientStopsEdit* FGradientLineStops;
  bool FIsLoading = false;
  bool FIsSizeChangeLocked = false;
  TRect FPrevCropMargins{0, 0, 0, 0};
  int FScaleNumerator = 1;    // the aspect ratio the lock keeps: width
  int FScaleDenominator = 1;  // and height
  int FBaseHeight = 0;
  int FBaseWidth = 0;
  // A comment's line kind is not offered: it keeps the one it had.
  ThxGPBrushStyle FLoadedLineStyle = gpbsSolid;
  QImage FTexture;
  std::unique_ptr<ThxSpreadSheetFontHandle> FFont;
};

// Shows the dialog for the container on the page (see SetActivePage); True on OK.
bool hxSpreadSheetExecuteContainerCustomizationDialog(ThxSpreadSheetContainer* AContainer, int AActivePage);
