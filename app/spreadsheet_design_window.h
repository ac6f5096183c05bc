// The design window of the spreadsheet report link: its view options (headings, grid lines, the
// sheet's own formats suppressed) and row auto height, with a sample grid that follows them. The
// Colors, Fonts and Behaviors pages (transparency, colours, fonts, the header row on every page,
// only the selection) are made and work, but neither they nor their controls are shown: the window
// offers the four boxes of the Options page only.
#pragma once

#include "app/ps_design_window.h"

#include "platform/core/canvas.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class ThxColorComboBox;
class ThxSpreadSheetCustomReportLink;

class TfmhxSpreadSheet2DesignWindow : public ThxPSReportLinkDesignWindow {
public:
  TfmhxSpreadSheet2DesignWindow(ThxSpreadSheetCustomReportLink& ALink, QWidget* AParent = nullptr);
  ThxSpreadSheetCustomReportLink& ReportLink() const { return FLink; }

  QTabWidget* pcMain = nullptr;
  QWidget* tshOptions = nullptr;
  QWidget* tshColors = nullptr;
  QWidget* tshFonts = nullptr;
  QWidget* tshBehaviors = nullptr;
  QCheckBox* chbxShowRowAndColumnHeadings = nullptr;
  QCheckBox* chbxShowGridlines = nullptr;
  QCheckBox* chbxRowAutoHeight = nullptr;
  QCheckBox* chbxSuppressSourceFormats = nullptr;
  QCheckBox* chbxTransparent = nullptr;
  QCheckBox* chbxFixedTransparent = nullptr;
  QCheckBox* chbxFixedRowsOnEveryPage = nullptr;
  QCheckBox* chbxOnlySelected = nullptr;
  // A transparency box's caption is a label of its own; clicking it toggles the box.
  QLabel* stTransparent = nullptr;
  QLabel* stFixedTransparent = nullptr;
  ThxColorComboBox* ccbxColor = nullptr;
  ThxColorComboBox* ccbxFixedColor = nullptr;
  ThxColorComboBox* ccbxLineColor = nullptr;
  QLabel* lblColor = nullptr;
  QLabel* lblFixedColor = nullptr;
  QLabel* lblGridLineColor = nullptr;
  QPushButton* btnFont = nullptr;
  QPushButton* btnFixedFont = nullptr;
  QLineEdit* edFont = nullptr;
  QLineEdit* edFixedFont = nullptr;
  // The groups' icons: Show and Miscellaneous on the Options page, On Every Page and Selection on
  // the Behaviors page.
  QLabel* imgShow = nullptr;
  QLabel* imgFraming = nullptr;
  QLabel* imgOnEveryPage = nullptr;
  QLabel* imgSelection = nullptr;
  // The sample (a paint panel without edges).
  QWidget* FPreviewBox = nullptr;
  // How often the sample was painted (tests watch it follow the options).
  int SamplePaintCount() const { return FSamplePaintCount; }

  // The printing system's font dialog: shows AFont and on OK changes it and answers true (the tests
  // replace it).
  static std::function<bool(QWidget* AParent, ThxCanvasFont& AFont)>& ChooseFont();
  // How a font edit describes its font: "Calibri, 11 pt, Bold Italic".
  static QString FontDescription(const ThxCanvasFont& AFont);

protected:
  void LoadControls() override;
  void UpdateControlsState() override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  friend class TSamplePanel;
  void OptionsViewChanged(QCheckBox* ABox);
  void TransparentChanged(QCheckBox* ABox);
  void ColorChanged(ThxColorComboBox* ABox);
  void FontClicked(QPushButton* AButton);
  void Changed(bool ARepaint);
  ThxSpreadSheetCustomReportLink& FLink;
  int FSamplePaintCount = 0;
};

// Registers the window as the designer of the program's spreadsheet link.
void RegisterSpreadSheetDesignWindow();
void UnregisterSpreadSheetDesignWindow();
