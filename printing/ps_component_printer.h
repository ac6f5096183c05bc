// The component printer: the report links of a program, the current one, the link classes it can
// create by name, and the commands (preview, print, page setup, designer, PDF export). The commands
// go through seams that the widget side and the PDF library fill; without them they raise an
// EhxException that says so. The printer's settings (its links' and its own published properties)
// are kept in one versioned file.
#pragma once

#include "printing/ps_report_link.h"

#include <QPagedPaintDevice>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// What the widget side brings: the preview window, the print and page setup dialogs, the designer.
class IhxPSPrintingDialogs {
public:
  virtual ~IhxPSPrintingDialogs() = default;
  virtual bool Preview(TBasehxReportLink& ALink, bool AModal) = 0;
  virtual bool Print(TBasehxReportLink& ALink, bool AShowDialog) = 0;
  virtual bool PageSetup(TBasehxReportLink& ALink) = 0;
  virtual bool DesignReport(TBasehxReportLink& ALink) = 0;
};

// What the PDF library brings.
class IhxPSPDFExporter {
public:
  virtual ~IhxPSPDFExporter() = default;
  virtual bool ExportToPDF(TBasehxReportLink& ALink, const QString& AFileName, bool AShowDialog) = 0;
  // The options dialog on the link's own settings first, then AGetFileName with the proposed file
  // name (empty: cancelled); false when nothing was written.
  virtual bool ExportWithSaveDialog(TBasehxReportLink& ALink, const std::function<QString(const QString&)>& AGetFileName) = 0;
};

// The process-wide seams (not owned; nullptr: none).
void hxSetPSPrintingDialogs(IhxPSPrintingDialogs* ADialogs);
IhxPSPrintingDialogs* hxPSPrintingDialogs();
void hxSetPSPDFExporter(IhxPSPDFExporter* AExporter);
IhxPSPDFExporter* hxPSPDFExporter();

// The warning an export or a print gives the user once it is done (the widget side installs it;
// without one nothing is shown).
using ThxPSShowWarningProc = std::function<void(const QString& AText)>;
ThxPSShowWarningProc& hxPSShowWarningProc();
// Tells the user, once, that ACount damaged records of the pictures an export or a print played
// were skipped; nothing when there were none.
void hxPSReportSkippedMetaFileRecords(int ACount);

// Paints pages APages (1-based; all when empty) of the link onto a paged device (a printer, a PDF
// writer): the device takes the link's paper and orientation without margins (the report places its
// own). Raises EhxException when the device cannot start or fails on a page. Damaged records of
// the pictures it played are reported once the pages are done.
// On a print engine (PDF) the pages are built on the calling thread while a thread of their own
// paints the ones before (ThxPSPaintQueue); hxSetPSPrintOnThread(false) paints them all on the
// calling thread, into the same document.
void hxPSPrintPages(TBasehxReportLink& ALink, QPagedPaintDevice& ADevice, const std::vector<int>& APages = {});
void hxSetPSPrintOnThread(bool AValue);

class TCustomhxComponentPrinter {
public:
  // The printer's version: a settings file of another version is ignored.
  static constexpr int Version = 0;

  TCustomhxComponentPrinter();
  ~TCustomhxComponentPrinter();

  // Link classes by name, with the factory that makes one.
  using TLinkFactory = std::function<std::unique_ptr<TBasehxReportLink>()>;
  static void RegisterLinkClass(const QString& AClassName, TLinkFactory AFactory);
  static void UnregisterLinkClass(const QString& AClassName);
  static bool IsLinkClassRegistered(const QString& AClassName);
  // The design window of a link class (the widget side registers it): shows it for the link and
  // returns true when the link was changed. A link whose class has one can be designed.
  using TDesignerProc = std::function<bool(TBasehxReportLink&)>;
  static void RegisterLinkDesigner(const QString& ALinkClassName, TDesignerProc AProc);
  static void UnregisterLinkDesigner(const QString& ALinkClassName);
  static TDesignerProc LinkDesigner(const QString& ALinkClassName);

  TBasehxReportLink* AddLink(std::unique_ptr<TBasehxReportLink> ALink);
  void DeleteLink(int AIndex);
  int LinkCount() const { return int(FLinks.size()); }
  TBasehxReportLink* GetReportLink(int AIndex) const;
  TBasehxReportLink* CurrentLink() const { return GetReportLink(FCurrentLinkIndex); }
  void SetCurrentLinkIndex(int AIndex) { FCurrentLinkIndex = AIndex; }
  int CurrentLinkIndex() const { return FCurrentLinkIndex; }

  // Runs before an export; clearing the flag refuses it.
  std::function<void(TBasehxReportLink&, bool& AAllow)> OnBeforeExportToPDF;
  // Image anti-aliasing of the pages (the canvases' smoothing).
  bool ImageAntiAliasing = true;

  bool Preview(bool AModal = true, TBasehxReportLink* ALink = nullptr);
  bool Print(bool AShowDialog = true, TBasehxReportLink* ALink = nullptr);
  bool PageSetup(TBasehxReportLink* ALink = nullptr);
  bool DesignReport(TBasehxReportLink* ALink = nullptr);
  bool ExportToPDF(const QString& AFileName, bool AShowDialog = true, TBasehxReportLink* ALink = nullptr);

  // The settings: written to a temporary file beside the target that replaces it only when complete
  // (a name that is empty after trimming or holds one of < > " [ ] | writes nothing). Reading checks
  // the whole file before anything changes: a damaged or foreign file raises EhxStreamError and
  // leaves every setting as it was; a file of another version is ignored.
  void SaveToFile(const QString& AFileName) const;
  void LoadFromFile(const QString& AFileName);
  QByteArray SaveToBytes() const;
  void LoadFromBytes(const QByteArray& AData, const QString& AFileName = QString());

private:
  TBasehxReportLink& LinkOrCurrent(TBasehxReportLink* ALink) const;

  std::vector<std::unique_ptr<TBasehxReportLink>> FLinks;
  int FCurrentLinkIndex = 0;
};
