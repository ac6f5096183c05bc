// The report link base: what a link prints (its report, built by ConstructReport), its page settings,
// title and footnotes, its renderer and the published properties the component printer keeps.
#pragma once

#include "printing/ps_printer_page.h"
#include "printing/ps_properties.h"
#include "printing/ps_renderer.h"
#include "printing/ps_report_items.h"

#include "platform/core/flag_set.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCustomhxComponentPrinter;

enum TdxReportTitleMode { tmNone, tmOnFirstPage, tmOnEveryTopPage };
enum TdxFootnotesMode { fmNone, fmOnLastPage, fmOnEveryBottomPage };

// The report's title (above the content) or footnotes (below it).
struct ThxReportTitle {
  QString Text;
  ThxCanvasFont Font;
  TkxTextAlignX TextAlignX = taCenterX;
  int Mode = 0;  // TdxReportTitleMode or TdxFootnotesMode
};

enum TdxReportLinkCapability { rlcPageSetup, rlcDesigner, rlcExportToPDF, rlcPreview, rlcPrint };
using TdxReportLinkCapabilities = FlagSet<TdxReportLinkCapability>;

// What the PDF export keeps with every link (its options); the PDF library fills the slot.
class ThxPSLinkOptionsSlot : public ThxPSPersistent {
public:
  virtual std::unique_ptr<ThxPSLinkOptionsSlot> Clone() const = 0;
};

class TBasehxReportLink : public ThxPSPersistent {
public:
  TBasehxReportLink();
  ~TBasehxReportLink() override;

  // The class name the settings file stores.
  virtual QString ClassName() const { return QStringLiteral("TBasehxReportLink"); }

  QString Name;
  // The printed component (not owned) and its name, by which the settings file binds a link again.
  void* Component() const { return FComponent; }
  const QString& ComponentName() const { return FComponentName; }
  virtual void SetComponent(void* AComponent, const QString& AName);
  TCustomhxComponentPrinter* ComponentPrinter() const { return FComponentPrinter; }

  ThxPrinterPage& PrinterPage() { return FPrinterPage; }
  const ThxPrinterPage& PrinterPage() const { return FPrinterPage; }
  ThxReportTitle ReportTitle;
  ThxReportTitle Footnotes;
  ThxCanvasFont Font;
  TColor Color = clWhite;
  // The number printed on the first page.
  virtual int StartPageIndex() const { return FStartPageIndex; }
  virtual void SetStartPageIndex(int AValue) { FStartPageIndex = AValue; }
  // The page a preview shows (1-based): what a "current page" export writes.
  int CurrentPage = 1;
  // The file of the printed document, when it has one: the PDF export's proposed file name and its
  // title (not stored with the link).
  QString DocumentFileName;
  // Report coordinates where a page must end (x for columns, y for rows), besides the automatic ones.
  std::vector<int> HardVertDelimiters, HardHorzDelimiters;
  // Page setup, preview, print and export; the designer when the link's class has one.
  virtual TdxReportLinkCapabilities Capabilities() const;

  ThxPSLinkOptionsSlot* PDFExportOptions() const { return FPDFExportOptions.get(); }
  void SetPDFExportOptions(std::unique_ptr<ThxPSLinkOptionsSlot> AOptions) { FPDFExportOptions = std::move(AOptions); }

  // Called after pagination with the render info, to adjust it (custom page sizes, counts).
  std::function<void(ThxPSRenderInfo&)> OnRenderInfo;
  // Progress while building (percent) and the abort request it may answer.
  std::function<void(int)> OnProgress;
  bool AbortBuilding = false;
  // While pages are exported or printed: the page being done (1-based, in the order they are
  // written) and how many there are. Raising from it stops an export, which then writes nothing;
  // a print it stops has handed the pages before to the device.
  std::function<void(int APage, int ACount)> OnPageProgress;

  // Whether there is anything to print; the activation error says why not.
  virtual bool DataProviderPresent() const { return FComponent != nullptr; }
  virtual QString GetActivationErrorText() const;

  // Marks the report as outdated; the next use rebuilds it.
  void LinkModified(bool AValue) { FRebuildNeeded = AValue; }
  bool RebuildNeeded() const { return FRebuildNeeded; }
  // Builds the report and paginates it. EhxException with the activation error when there is
  // nothing to print. A build that was aborted leaves no report.
  void RebuildReport();
  // Rebuilds when needed.
  void CheckRebuildReport();
  // Paginates the built report again (after a page setup change); a built report that is outdated
  // (LinkModified) is rebuilt instead.
  void Repaginate();
  ThxReportCells* ReportCells() const { return FReportCells.get(); }
  // When the report was last built (the PDF export's creation date); invalid before the first build.
  const QDateTime& ReportCreated() const { return FReportCreated; }
  ThxPSReportRenderer& Renderer() { return *FRenderer; }
  const ThxPSRenderInfo& RenderInfo() const { return FRenderer->RenderInfo(); }
  int PageCount() const { return FRenderer->RenderInfo().PageCount(); }

  virtual void RestoreDefaults();
  void WriteProperties(ThxPSPropertyWriter& AWriter) const override;
  void ReadProperties(const ThxPSPropertyReader& AReader) override;

protected:
  virtual void InternalRestoreDefaults();
  virtual void ConstructReport(ThxReportCells& AReportCells) = 0;
  // Called when the printer page tells of a change (ThxPrinterPage::Changed).
  virtual void PrinterPageChanged() {}
  // Called after printing.
  virtual void AfterPrinting() {}

private:
  friend class TCustomhxComponentPrinter;
  void* FComponent = nullptr;
  QString FComponentName;
  TCustomhxComponentPrinter* FComponentPrinter = nullptr;
  ThxPrinterPage FPrinterPage;
  int FStartPageIndex = 1;
  std::unique_ptr<ThxPSLinkOptionsSlot> FPDFExportOptions;
  std::unique_ptr<ThxReportCells> FReportCells;
  std::unique_ptr<ThxPSReportRenderer> FRenderer;
  bool FRebuildNeeded = true;
  QDateTime FReportCreated;
};
