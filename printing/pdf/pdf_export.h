// Exporting a report link's pages to a PDF file: each page becomes a PDF page of the paper's size
// (report units to points by MulDiv with 72 / 96), painted by the renderer onto a PDF canvas. The
// file is written to a temporary file beside the target that replaces it only when the whole
// document is written, so a failure leaves an existing file as it was. An export with no page to
// write is refused.
#pragma once

#include "printing/pdf/pdf_security.h"
#include "printing/pdf/pdf_signature.h"
#include "printing/ps_component_printer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct ThxPSPDFExportOptions {
  bool CompressStreams = true;
  // Pictures are written as JPEG files: those from JPEG files as they are, the others encoded at
  // JPEGQuality (0 to 100).
  bool UseJPEGCompression = true;
  int JPEGQuality = 90;
  bool EmbedFonts = true;
  // Composite fonts (glyph ids, subsets); off: simple fonts one byte a character where they can.
  bool UseCIDFonts = true;
  QString Title, Author, Subject, Keywords, Creator;
  // 1-based pages, in the order to write them; all when not set. A set list without a page of the
  // report (empty, or only pages beyond it) refuses the export.
  std::optional<std::vector<int>> Pages;
  ThxPSPDFSecurityOptions Security;
  ThxPSPDFSignatureOptions Signature;
  // The written file is opened afterwards (hxPSOpenExportedDocumentProc).
  bool OpenAfterExport = false;
};

// The options of a link's PDFExportOptions (a ThxPSPDFReportExportOptions; defaults without one):
// document information, compression, fonts, security, the signature and the pages (a range of pages, or none at all for a
// selection, which cannot be exported).
// The link's current page stands for "current page"; its document file names the title.
ThxPSPDFExportOptions hxPSPDFExportOptionsOf(const TBasehxReportLink& ALink);
class ThxPSPDFReportExportOptions;
ThxPSPDFExportOptions hxPSPDFExportOptionsOf(const ThxPSPDFReportExportOptions& AOptions, const TBasehxReportLink* ALink = nullptr);

// Opens an exported document with the desktop's application for PDF files (installed by the
// window; nothing when not set).
using ThxPSOpenDocumentProc = std::function<void(const QString& AFileName)>;
ThxPSOpenDocumentProc& hxPSOpenExportedDocumentProc();

// The options dialog an export shows when it may (installed by the window): it edits the options
// and returns false for Cancel. Without one, the options are used as they stand.
using ThxPSPDFExportDialogProc = std::function<bool(ThxPSPDFReportExportOptions& AOptions, bool AHidePageRanges)>;
ThxPSPDFExportDialogProc& hxPSShowPDFExportDialogProc();

// The document as bytes; ASkippedMetaFileRecords, when given, gets the number of damaged records
// skipped in the pictures of its pages.
QByteArray hxPSPDFExportToBytes(TBasehxReportLink& ALink, const ThxPSPDFExportOptions& AOptions = {},
                                int* ASkippedMetaFileRecords = nullptr);
// The document written to AFileName; damaged records of its pictures are reported once it is, and
// the file is opened when the options ask for it.
void hxPSPDFExportToFile(TBasehxReportLink& ALink, const QString& AFileName, const ThxPSPDFExportOptions& AOptions = {});

// The component printer's PDF export: with the dialog allowed, the dialog edits a private copy of
// the link's settings (what the user chooses applies to this export only; its passwords are wiped
// afterwards); Cancel exports nothing.
// hxPSPDFExportWithSaveDialog (the preview's road): the dialog edits the link's own settings, which
// keep the choices; then the save dialog proposes their DefaultFileName, and the chosen file is
// written with them. False when either dialog was cancelled.
class ThxPSPDFReportExporter final : public IhxPSPDFExporter {
public:
  bool ExportToPDF(TBasehxReportLink& ALink, const QString& AFileName, bool AShowDialog) override;
  bool ExportWithSaveDialog(TBasehxReportLink& ALink, const std::function<QString(const QString&)>& AGetFileName) override;
};

using ThxPSSaveFileNameProc = std::function<QString(const QString& AProposedFileName)>;
bool hxPSPDFExportWithSaveDialog(TBasehxReportLink& ALink, const ThxPSSaveFileNameProc& AGetFileName);

// Installs the exporter as the printing system's PDF export.
void RegisterPDFExport();
void UnregisterPDFExport();
