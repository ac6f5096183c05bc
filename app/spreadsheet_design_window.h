// The design window of the spreadsheet report link: its view options (headings, grid lines, the
// sheet's own formats suppressed) and row auto height, with a sample grid that follows them. The
// colour, font and behaviour controls are made but not shown, as in the link's designer of old.
#pragma once

#include "app/ps_design_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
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
  QLineEdit* edFont = nullptr;
  QLineEdit* edFixedFont = nullptr;
  // The sample (a paint panel without edges).
  QWidget* FPreviewBox = nullptr;
  // How often the sample was painted (tests watch it follow the options).
  int SamplePaintCount() const { return FSamplePaintCount; }

protected:
  void LoadControls() override;
  void UpdateControlsState() override;

private:
  friend class TSamplePanel;
  void OptionsViewChanged(QCheckBox* ABox);
  void Changed(bool ARepaint);
  ThxSpreadSheetCustomReportLink& FLink;
  int FSamplePaintCount = 0;
};

// Registers the window as the designer of the program's spreadsheet link.
void RegisterSpreadSheetDesignWindow();
void UnregisterSpreadSheetDesignWindow();
