#include "printing/pdf/pdf_export_options.h"

#include "platform/core/user_account.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

const hxResourceString shxNewReport{"shxNewReport", QStringLiteral("NewReport")};

namespace {

QString LoginName() { return hxUserDisplayName().left(256); }

const std::pair<const char*, ThxPSPDFDocumentAction> PermissionKeys[] = {
  {"AllowComments", pdaComment},     {"AllowContentCopy", pdaContentCopy},
  {"AllowContentEdit", pdaContentEdit}, {"AllowDocumentAssemble", pdaDocumentAssemble},
  {"AllowPrint", pdaPrint},          {"AllowPrintHiResolution", pdaPrintHighResolution}};

}  // namespace

QString ThxPSPDFReportExportOptions::Creator() const { return FIsCreatorAssigned ? FCreator : LoginName(); }

void ThxPSPDFReportExportOptions::SetCreator(const QString& AValue)
{
  if (AValue == Creator()) return;
  FCreator = AValue;
  FIsCreatorAssigned = true;
}

QString ThxPSPDFReportExportOptions::Title() const
{
  if (FIsTitleAssigned) return FTitle;
  if (!DocumentFileName.isEmpty()) return QFileInfo(DocumentFileName).completeBaseName();
  return hxCoreLoadLocalizedResString(shxNewReport);
}

void ThxPSPDFReportExportOptions::SetTitle(const QString& AValue)
{
  if (AValue == Title()) return;
  FTitle = AValue;
  FIsTitleAssigned = true;
}

QString ThxPSPDFReportExportOptions::DefaultFileName() const
{
  if (FDefaultFileNameAssigned) return FDefaultFileName;
  if (!DocumentFileName.isEmpty()) {
    const QFileInfo document(DocumentFileName);
    return document.dir().filePath(document.completeBaseName() + QStringLiteral(".pdf"));
  }
  return Title();
}

void ThxPSPDFReportExportOptions::SetDefaultFileName(const QString& AValue)
{
  if (AValue == DefaultFileName() && FDefaultFileNameAssigned) return;
  if (!FDefaultFileNameAssigned && AValue == DefaultFileName()) return;
  FDefaultFileName = AValue;
  FDefaultFileNameAssigned = true;
}

void ThxPSPDFReportExportOptions::Assign(const ThxPSLinkOptionsSlot& ASource)
{
  const auto* source = dynamic_cast<const ThxPSPDFReportExportOptions*>(&ASource);
  if (!source || source == this) return;
  ThxPSPDFSignatureOptions signature = SignatureOptions;
  signature.Assign(source->SignatureOptions);
  *this = *source;
  SignatureOptions = signature;
}

std::unique_ptr<ThxPSLinkOptionsSlot> ThxPSPDFReportExportOptions::Clone() const
{
  return std::make_unique<ThxPSPDFReportExportOptions>(*this);
}

void ThxPSPDFReportExportOptions::WriteProperties(ThxPSPropertyWriter& W) const
{
  if (!Author.isEmpty()) W.Add(QStringLiteral("Author"), Author);
  if (FIsCreatorAssigned && FCreator != LoginName()) W.Add(QStringLiteral("Creator"), FCreator);
  if (!Keywords.isEmpty()) W.Add(QStringLiteral("Keywords"), Keywords);
  if (!Subject.isEmpty()) W.Add(QStringLiteral("Subject"), Subject);
  if (FIsTitleAssigned && FTitle != hxCoreLoadLocalizedResString(shxNewReport)) W.Add(QStringLiteral("Title"), FTitle);
  if (CompressStreams) W.Add(QStringLiteral("CompressStreams"), true);
  if (FDefaultFileNameAssigned) {
    W.Add(QStringLiteral("DefaultFileName"), FDefaultFileName);
    W.Add(QStringLiteral("DefaultFileNameAssigned"), true);
  }
  if (!EmbedFonts) W.Add(QStringLiteral("EmbedFonts"), false);
  if (JPEGQuality != 90) W.Add(QStringLiteral("JPEGQuality"), JPEGQuality);
  if (OpenDocumentAfterExport) W.Add(QStringLiteral("OpenDocumentAfterExport"), true);
  // Security and signature: each property by its own default; the passwords never.
  const ThxPSPDFSecurityOptions security;
  if (SecurityOptions.Enabled) W.Add(QStringLiteral("SecurityOptions.Enabled"), true);
  if (SecurityOptions.KeyLength != security.KeyLength) W.Add(QStringLiteral("SecurityOptions.KeyLength"), int(SecurityOptions.KeyLength));
  if (SecurityOptions.AllowActions != security.AllowActions)
    W.Add(QStringLiteral("SecurityOptions.AllowActions"), int(SecurityOptions.AllowActions.Bits()));
  if (SignatureOptions.Enabled) W.Add(QStringLiteral("SignatureOptions.Enabled"), true);
  if (!SignatureOptions.Reason.isEmpty()) W.Add(QStringLiteral("SignatureOptions.Reason"), SignatureOptions.Reason);
  if (!SignatureOptions.Location.isEmpty()) W.Add(QStringLiteral("SignatureOptions.Location"), SignatureOptions.Location);
  if (!SignatureOptions.ContactInfo.isEmpty()) W.Add(QStringLiteral("SignatureOptions.ContactInfo"), SignatureOptions.ContactInfo);
  if (!UseCIDFonts) W.Add(QStringLiteral("UseCIDFonts"), false);
  if (!UseJPEGCompression) W.Add(QStringLiteral("UseJPEGCompression"), false);
  if (FIsCreatorAssigned) W.Add(QStringLiteral("IsCreatorAssigned"), true);
  if (FIsTitleAssigned) W.Add(QStringLiteral("IsTitleAssigned"), true);
}

void ThxPSPDFReportExportOptions::ReadProperties(const ThxPSPropertyReader& R)
{
  ThxPSPDFReportExportOptions options = *this;
  R.Read(QStringLiteral("Author"), options.Author);
  R.Read(QStringLiteral("Creator"), options.FCreator);
  R.Read(QStringLiteral("Keywords"), options.Keywords);
  R.Read(QStringLiteral("Subject"), options.Subject);
  R.Read(QStringLiteral("Title"), options.FTitle);
  R.Read(QStringLiteral("CompressStreams"), options.CompressStreams);
  R.Read(QStringLiteral("DefaultFileName"), options.FDefaultFileName);
  R.Read(QStringLiteral("DefaultFileNameAssigned"), options.FDefaultFileNameAssigned);
  R.Read(QStringLiteral("EmbedFonts"), options.EmbedFonts);
  R.ReadInRange(QStringLiteral("JPEGQuality"), options.JPEGQuality, 0, 100);
  R.Read(QStringLiteral("OpenDocumentAfterExport"), options.OpenDocumentAfterExport);
  R.Read(QStringLiteral("SecurityOptions.Enabled"), options.SecurityOptions.Enabled);
  R.ReadEnum(QStringLiteral("SecurityOptions.KeyLength"), options.SecurityOptions.KeyLength, pekl128);
  int actions = int(options.SecurityOptions.AllowActions.Bits());
  R.ReadInRange(QStringLiteral("SecurityOptions.AllowActions"), actions, 0, 63);
  options.SecurityOptions.AllowActions = ThxPSPDFDocumentActions::FromBits(std::uint64_t(actions));
  R.Read(QStringLiteral("SignatureOptions.Enabled"), options.SignatureOptions.Enabled);
  R.Read(QStringLiteral("SignatureOptions.Reason"), options.SignatureOptions.Reason);
  R.Read(QStringLiteral("SignatureOptions.Location"), options.SignatureOptions.Location);
  R.Read(QStringLiteral("SignatureOptions.ContactInfo"), options.SignatureOptions.ContactInfo);
  R.Read(QStringLiteral("UseCIDFonts"), options.UseCIDFonts);
  R.Read(QStringLiteral("UseJPEGCompression"), options.UseJPEGCompression);
  R.Read(QStringLiteral("IsCreatorAssigned"), options.FIsCreatorAssigned);
  R.Read(QStringLiteral("IsTitleAssigned"), options.FIsTitleAssigned);
  *this = options;
}

void ThxPSPDFReportExportOptions::LoadFromIniFile(QSettings& AIniFile, const QString& ASectionName)
{
  if (!AIniFile.childGroups().contains(ASectionName)) return;
  AIniFile.beginGroup(ASectionName);
  auto boolean = [&](const char* AKey, bool ADefault) {
    const QVariant value = AIniFile.value(QString::fromLatin1(AKey), ADefault);
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("0") || text == QLatin1String("false")) return false;
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("-1")) return true;
    return ADefault;
  };
  EmbedFonts = boolean("EmbedFonts", true);
  UseCIDFonts = boolean("UseCIDFonts", true);
  bool ok = false;
  const int quality = AIniFile.value(QStringLiteral("JPEGQuality"), 90).toInt(&ok);
  SetJPEGQuality(ok ? quality : 90);
  CompressStreams = boolean("CompressStreams", false);
  UseJPEGCompression = boolean("UseJPEGCompression", true);
  OpenDocumentAfterExport = boolean("OpenDocumentAfterExport", false);
  ThxPSPDFDocumentActions actions;
  for (const auto& [key, action] : PermissionKeys)
    if (boolean(key, true)) actions.Include(action);
  SecurityOptions.AllowActions = actions;
  const int keyLength = AIniFile.value(QStringLiteral("KeyLength"), 1).toInt(&ok);
  // Anything but 0 is the stronger key.
  SecurityOptions.KeyLength = ok && keyLength == 0 ? pekl40 : pekl128;
  AIniFile.endGroup();
}

void ThxPSPDFReportExportOptions::SaveToIniFile(QSettings& AIniFile, const QString& ASectionName) const
{
  AIniFile.beginGroup(ASectionName);
  AIniFile.setValue(QStringLiteral("CompressStreams"), CompressStreams);
  AIniFile.setValue(QStringLiteral("EmbedFonts"), EmbedFonts);
  AIniFile.setValue(QStringLiteral("UseCIDFonts"), UseCIDFonts);
  AIniFile.setValue(QStringLiteral("OpenDocumentAfterExport"), OpenDocumentAfterExport);
  AIniFile.setValue(QStringLiteral("UseJPEGCompression"), UseJPEGCompression);
  AIniFile.setValue(QStringLiteral("JPEGQuality"), JPEGQuality);
  AIniFile.setValue(QStringLiteral("KeyLength"), int(SecurityOptions.KeyLength));
  for (const auto& [key, action] : PermissionKeys)
    AIniFile.setValue(QString::fromLatin1(key), SecurityOptions.AllowActions.Contains(action));
  AIniFile.endGroup();
}
