// Encrypted exports: what qpdf reads of the security handler, decryption with the user and the
// owner password, fresh identifiers for every save and passwords the code page cannot hold.
#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_export_options.h"

#include "tests/printing/pdf/pdf_test_support.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Exports through the link's own options, as the component printer does.
QString ExportWith(TGridLink& ALink, const QTemporaryDir& ADir, const QString& AName, const ThxPSPDFSecurityOptions& ASecurity)
{
  auto options = std::make_unique<ThxPSPDFReportExportOptions>();
  options->SecurityOptions = ASecurity;
  // Restricting the range to page 1 makes every export in these tests cover the same single page.
  options->PageRanges = prRange;
  options->PageRangeInfo = ThxPSPrintPageRangeInfo(QStringLiteral("1"));
  // Ownership passes to the link here, so all settings must be made before this call; options is
  // null afterwards.
  ALink.SetPDFExportOptions(std::move(options));
  const QString fileName = ADir.filePath(AName);
  ThxPSPDFReportExporter().ExportToPDF(ALink, fileName, false);
  return fileName;
}

QString PageText(const QString& AFileName)
{
  // The final "-" makes pdftotext write to standard output, which is where Output gets the text
  // from.
  return hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFileName, QStringLiteral("-")}).Output;
}

TEST(PDFSecurity, QpdfReadsTheHandlerAndDecryptsWithEitherPassword)
{
  if (!hxRunTool(QStringLiteral("qpdf"), {QStringLiteral("--version")}).Found) HX_SKIP_MISSING("qpdf is not installed");
  TGridLink link;
  QTemporaryDir dir;
  const QString plain = ExportWith(link, dir, QStringLiteral("plain.pdf"), {});
  const QString plainText = PageText(plain);
  // Stops the test if the marker cell is missing; otherwise the later comparison with the
  // decrypted text could succeed on two empty strings.
  ASSERT_TRUE(plainText.contains(QStringLiteral("R2C3")));

  const ThxPSPDFDocumentActions all{pdaComment, pdaContentCopy, pdaContentEdit, pdaDocumentAssemble, pdaPrint, pdaPrintHighResolution};
  // Revision and P are the values qpdf must report. P is a signed 32-bit mask in which each
  // allowed action sets a bit. At 40 bits, -64 has the low six bits clear and all actions add
  // 4+8+16+32, giving -4. At 128 bits the base is -3904; the same 60 plus 0x400 and 0x800 gives
  // -772. Print and assembly alone add 4 and 0x400, giving -2876.
  struct TCase {
    ThxPSPDFEncryptKeyLength KeyLength;
    ThxPSPDFDocumentActions Actions;
    QString Owner;
    int Revision, P;
  } cases[] = {
    {pekl40, all, QStringLiteral("boss"), 2, -4},
    {pekl40, {}, QStringLiteral("boss"), 2, -64},
    {pekl128, all, QStringLiteral("boss"), 3, -772},
    {pekl128, {}, QStringLiteral("boss"), 3, -3904},
    {pekl128, {pdaPrint, pdaDocumentAssemble}, QStringLiteral("boss"), 3, -3904 + 4 + 0x400},
    {pekl128, all, QString(), 3, -772},  // no owner password: the user's opens as owner
  };
  int n = 0;
  for (const TCase& c : cases) {
    // Records n before the increment below, so a failure's trace number matches the number in the
    // secure file's name.
    SCOPED_TRACE(n);
    ThxPSPDFSecurityOptions security;
    security.Enabled = true;
    security.KeyLength = c.KeyLength;
    security.AllowActions = c.Actions;
    security.UserPassword = QStringLiteral("r\u00E9sum\u00E9");  // é is in code page 1252
    security.OwnerPassword = c.Owner;
    const QString fileName = ExportWith(link, dir, QStringLiteral("secure%1.pdf").arg(n++), security);
    const QByteArray bytes = ReadFileBytes(fileName);
    EXPECT_FALSE(bytes.contains("R2C3"));  // not a plain text stream in sight
    // The password as qpdf takes it: the bytes of code page 1252.
    const QString user = QString::fromLatin1(QByteArray("r\xE9sum\xE9"));
    const QString password = QStringLiteral("--password=") + user;
    // In bytes mode qpdf uses the password as given and doesn't try other encodings of it, so a
    // wrongly encoded key can't pass by luck.
    const ThxToolResult show = hxRunTool(QStringLiteral("qpdf"), {password, QStringLiteral("--password-mode=bytes"),
                                                                  QStringLiteral("--show-encryption"), fileName});
    // The trailing newline pins the whole number: without it, "P = -4" would also match "P = -40".
    EXPECT_TRUE(show.Output.contains(QStringLiteral("R = %1\n").arg(c.Revision))) << show.Output.toStdString();
    EXPECT_TRUE(show.Output.contains(QStringLiteral("P = %1\n").arg(c.P))) << show.Output.toStdString();
    // The user password is supplied here, so qpdf may call it the owner password only in the case
    // that sets no owner.
    EXPECT_EQ(show.Output.contains(QStringLiteral("Supplied password is owner password")), c.Owner.isEmpty())
        << show.Output.toStdString();
    const QString decrypted = dir.filePath(QStringLiteral("decrypted.pdf"));
    // All cases share this output name. Without the removal, a failed decryption could leave the
    // previous case's file to satisfy the checks below.
    QFile::remove(decrypted);
    const ThxToolResult decrypt = hxRunTool(QStringLiteral("qpdf"), {password, QStringLiteral("--password-mode=bytes"),
                                                                     QStringLiteral("--decrypt"), fileName, decrypted});
    EXPECT_EQ(decrypt.ExitCode, 0) << decrypt.Output.toStdString();
    hxExpectQpdfClean(decrypted);
    EXPECT_EQ(PageText(decrypted), plainText);
    if (!c.Owner.isEmpty()) {
      const ThxToolResult owner = hxRunTool(QStringLiteral("qpdf"), {QStringLiteral("--password=boss"), QStringLiteral("--show-encryption"), fileName});
      EXPECT_TRUE(owner.Output.contains(QStringLiteral("Supplied password is owner password"))) << owner.Output.toStdString();
    }
    // This password matches neither the user nor the owner one, so qpdf must fail to open the
    // file.
    const ThxToolResult wrong = hxRunTool(QStringLiteral("qpdf"), {QStringLiteral("--password=wrong"), QStringLiteral("--check"), fileName});
    EXPECT_NE(wrong.ExitCode, 0);
  }
}

TEST(PDFSecurity, EverySaveHasItsOwnIdentifierAndBytes)
{
  TGridLink link;
  QTemporaryDir dir;
  ThxPSPDFSecurityOptions security;
  security.Enabled = true;
  // Both saves use the same link and the same options, so any difference between them comes from
  // the save itself.
  const QByteArray first = ReadFileBytes(ExportWith(link, dir, QStringLiteral("a.pdf"), security));
  const QByteArray second = ReadFileBytes(ExportWith(link, dir, QStringLiteral("b.pdf"), security));
  // The identifier is a pair of 32-digit lowercase hex strings, 16 bytes each; the \1
  // back-reference requires both halves to be equal.
  const QRegularExpression id(QStringLiteral("/ID \\[<([0-9a-f]{32})><\\1>\\]"));
  // Latin-1 maps every byte to one character, so the binary parts of the file can't upset the
  // match.
  const QRegularExpressionMatch a = id.match(QString::fromLatin1(first));
  const QRegularExpressionMatch b = id.match(QString::fromLatin1(second));
  // A failed match captures an empty string, so both must succeed before the captures are worth
  // comparing.
  ASSERT_TRUE(a.hasMatch() && b.hasMatch());
  EXPECT_NE(a.captured(1), b.captured(1));
  const qsizetype stream = first.indexOf("stream\r\n");
  ASSERT_GT(stream, 0);
  // The window starts at the keyword, whose 8 bytes are identical in both files, so a difference
  // must lie in the bytes that follow it.
  EXPECT_NE(first.mid(stream, 64), second.mid(second.indexOf("stream\r\n"), 64));
  // An empty user password opens without asking; the information strings are decrypted.
  hxExpectQpdfClean(dir.filePath(QStringLiteral("a.pdf")));
  // FEFF is the UTF-16 byte order mark that opens a hex text string, so finding it would mean a
  // string was written unencrypted.
  EXPECT_FALSE(first.contains("<FEFF"));
  const ThxToolResult info = hxRunTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("a.pdf"))});
  // pdfinfo is optional: when it isn't installed, only these checks are skipped and the rest of
  // the test still runs.
  if (info.Found) {
    EXPECT_TRUE(info.Output.contains(QRegularExpression(QStringLiteral("Title:\\s+NewReport\\n")))) << info.Output.toStdString();
    EXPECT_TRUE(info.Output.contains(QRegularExpression(QStringLiteral("Producer:\\s+ZuvirarAzazedIvivu Printing System\\n"))));
    EXPECT_TRUE(info.Output.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+yes"))));
  }
  // Without security: no dictionary and no identifier.
  const QByteArray plain = ReadFileBytes(ExportWith(link, dir, QStringLiteral("c.pdf"), {}));
  EXPECT_FALSE(plain.contains("/Encrypt"));
  EXPECT_FALSE(plain.contains("/ID ["));
}

TEST(PDFSecurity, APasswordOutsideTheCodePageIsRefusedAndLeavesTheFile)
{
  TGridLink link;
  QTemporaryDir dir;
  const QString fileName = ExportWith(link, dir, QStringLiteral("old.pdf"), {});
  const QByteArray before = ReadFileBytes(fileName);
  // The first password is wholly Cyrillic. In the second, "a" and the euro sign exist in code page
  // 1252 and only the last character doesn't, so one unmappable character must be enough for
  // refusal.
  for (const QString& password : {QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"), QStringLiteral("a\u20AC\u4E2D")}) {
    ThxPSPDFSecurityOptions security;
    security.Enabled = true;
    security.OwnerPassword = password;
    EXPECT_THROW(ExportWith(link, dir, QStringLiteral("old.pdf"), security), EhxPSPDFException);
    // Clearing the owner password leaves the user password as the only possible cause of the
    // second exception.
    security.OwnerPassword.clear();
    security.UserPassword = password;
    EXPECT_THROW(ExportWith(link, dir, QStringLiteral("old.pdf"), security), EhxPSPDFException);
  }
  // Four refused exports aimed at this same path, so equal bytes show that none of them truncated
  // or replaced the earlier file.
  EXPECT_EQ(ReadFileBytes(fileName), before);
  // The listing must hold just the original, so a refused export may not leave a partial or
  // temporary file beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pdf")});
}

}  // namespace
