// The printing system's windows on Qt Widgets: the modal print preview (app/ps_preview_window.h),
// printing through Qt's print dialog and printer (CUPS through Qt's print plugin), and the Page Setup
// dialog. Installed as the printing system's dialogs by the main window; their entry points let no
// exception cross Qt's event loop.
#pragma once

#include "printing/ps_component_printer.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;

class ThxPSPrintingDialogs : public IhxPSPrintingDialogs {
public:
  QWidget* Parent = nullptr;
  // Whether a printer is installed (the tests replace it).
  std::function<bool()> PrinterInstalled;
  // The printer Print uses when it shows no dialog (the tests point it at a PDF file); else the
  // default printer.
  QPrinter* TargetPrinter = nullptr;

  bool Preview(TBasehxReportLink& ALink, bool AModal) override;
  bool Print(TBasehxReportLink& ALink, bool AShowDialog) override;
  bool PageSetup(TBasehxReportLink& ALink) override;
  bool DesignReport(TBasehxReportLink& ALink) override;

  // Prints the pages (1-based, all when empty) on APrinter.
  static void PrintTo(TBasehxReportLink& ALink, QPrinter& APrinter, const std::vector<int>& APages = {});
  bool HasPrinter() const;
};

class ThxPSPageSetupDialog : public QDialog {
public:
  ThxPSPageSetupDialog(const ThxPrinterPage& APage, QWidget* AParent = nullptr);
  // The settings as the dialog shows them.
  ThxPrinterPage Page() const;

  QComboBox* cbPaper = nullptr;
  QRadioButton* rbPortrait = nullptr;
  QRadioButton* rbLandscape = nullptr;
  QDoubleSpinBox* seMargins[4] = {};  // left, top, right, bottom (inches)
  QDoubleSpinBox* seHeader = nullptr;
  QDoubleSpinBox* seFooter = nullptr;
  QRadioButton* rbAdjust = nullptr;
  QRadioButton* rbFit = nullptr;
  QSpinBox* seScale = nullptr;
  QSpinBox* seFitWide = nullptr;
  QSpinBox* seFitTall = nullptr;
  QCheckBox* chbCenterH = nullptr;
  QCheckBox* chbGrayShading = nullptr;
  QCheckBox* chbCenterV = nullptr;
  QRadioButton* rbOverThenDown = nullptr;
  QRadioButton* rbDownThenOver = nullptr;
  QLineEdit* edHeader[3] = {};
  QLineEdit* edFooter[3] = {};

private:
  ThxPrinterPage FPage;
};
