// The settings of one PDF export, kept with every report link (its PDFExportOptions): document
// information, fonts, images, compression, the default file name, opening afterwards, and holders
// for the security and signature settings. The settings file keeps only what differs from the
// defaults, and never a password. A subset can be loaded and saved as the "PDFSettings" section of
// an ini file.
#pragma once

#include "printing/pdf/pdf_security.h"
#include "printing/pdf/pdf_signature.h"
#include "printing/ps_printer_page.h"
#include "printing/ps_report_link.h"

#include "platform/core/resource_strings.h"

#include <QSettings>
#include <QString>

extern const hxResourceString shxNewReport;

enum ThxPageRanges { prAll, prCurrent, prRange, prSelection };

class ThxPSPDFReportExportOptions final : public ThxPSLinkOptionsSlot {
public:
  ThxPSPDFReportExportOptions() = default;

  QString Author, Keywords, Subject;
  bool CompressStreams = false;
  bool EmbedFonts = true;
  int JPEGQuality = 90;
  bool OpenDocumentAfterExport = false;
  bool UseCIDFonts = true;
  bool UseJPEGCompression = true;
  ThxPSPDFSecurityOptions SecurityOptions;
  ThxPSPDFSignatureOptions SignatureOptions;
  // Not streamed.
  ThxPageRanges PageRanges = prAll;
  // The file of the exported document (the link's DocumentFileName): its name is the title and the
  // proposed file name until they are set.
  QString DocumentFileName;
  ThxPSPrintPageRangeInfo PageRangeInfo;

  // The login name until set to something else.
  QString Creator() const;
  void SetCreator(const QString& AValue);
  bool IsCreatorAssigned() const { return FIsCreatorAssigned; }
  // The document's name (its file name without folder and extension), else "NewReport", until set
  // to something else.
  QString Title() const;
  void SetTitle(const QString& AValue);
  bool IsTitleAssigned() const { return FIsTitleAssigned; }
  // Until set: the document's file with the extension ".pdf", else the title.
  QString DefaultFileName() const;
  void SetDefaultFileName(const QString& AValue);
  bool DefaultFileNameAssigned() const { return FDefaultFileNameAssigned; }
  void SetJPEGQuality(int AValue) { JPEGQuality = std::clamp(AValue, 0, 100); }

  void Assign(const ThxPSLinkOptionsSlot& ASource);
  std::unique_ptr<ThxPSLinkOptionsSlot> Clone() const override;
  void WriteProperties(ThxPSPropertyWriter& AWriter) const override;
  void ReadProperties(const ThxPSPropertyReader& AReader) override;

  // The "PDFSettings" keys (nothing happens for a missing section).
  void LoadFromIniFile(QSettings& AIniFile, const QString& ASectionName = QStringLiteral("PDFSettings"));
  void SaveToIniFile(QSettings& AIniFile, const QString& ASectionName = QStringLiteral("PDFSettings")) const;

private:
  QString FCreator, FTitle, FDefaultFileName;
  bool FIsCreatorAssigned = false, FIsTitleAssigned = false, FDefaultFileNameAssigned = false;
};
