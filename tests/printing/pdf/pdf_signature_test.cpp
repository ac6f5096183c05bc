// Signed exports: what pdfsig and openssl make of the signature, the byte range, the widget and
// the form, signing an encrypted file, and the certificates that refuse to sign.
#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_export_options.h"

#include "platform/core/crypto.h"

#include "tests/printing/pdf/x509_test_support.h"

#include <QRegularExpression>

namespace {

// Each test exports a small grid to a temporary directory with chosen signature options, then
// reads the written file back as raw bytes. ExportSigned carries the options to the exporter,
// Signing loads a certificate from the shared fixtures, and ByteRangeOf finds the signed ranges on
// which the checks of the bytes rest. External tools then judge the same file independently. The
// last test turns to exports that must throw, and to what they leave on disk.
void WriteAll(const QString& AFileName, const QByteArray& AData)
{
  QFile file(AFileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(AData);
}

// Exports page 1 through the link's own options, as the component printer does.
void ExportSigned(TGridLink& ALink, const QString& AFileName, const ThxPSPDFSignatureOptions& ASignature,
                  const ThxPSPDFSecurityOptions& ASecurity = {})
{
  // The link takes over the options by the move, so each export builds a new object. The range "1"
  // keeps the output to one page.
  auto options = std::make_unique<ThxPSPDFReportExportOptions>();
  options->SignatureOptions = ASignature;
  options->SecurityOptions = ASecurity;
  options->PageRanges = prRange;
  options->PageRangeInfo = ThxPSPrintPageRangeInfo(QStringLiteral("1"));
  ALink.SetPDFExportOptions(std::move(options));
  ThxPSPDFReportExporter().ExportToPDF(ALink, AFileName, false);
}

// Loading happens here, not in the export: a file that cannot be read raises EhxX509Exception from
// this helper. The password is the one all fixtures share.
ThxPSPDFSignatureOptions Signing(const char* AFile)
{
  ThxPSPDFSignatureOptions signature;
  signature.Enabled = true;
  signature.Certificate = ThxX509Certificate(hxX509Fixtures().File(AFile), QStringLiteral("secret"));
  return signature;
}

// The last three numbers of the array; the first is fixed at 0 by the pattern. For a 10000 byte
// file whose hexadecimal string fills bytes 2000 to 4999 they are 2000, 5000 and 5000. The -1
// means no match, which the tests catch by asserting that A is above 0.
struct TByteRange {
  qint64 A = -1, B = -1, C = -1;
};

TByteRange ByteRangeOf(const QByteArray& AData)
{
  // Matches the writer's exact spacing, so a change in how the array is written shows up as not
  // found. Latin-1 turns each byte into one character, so binary streams do not disturb the
  // search.
  const QRegularExpression pattern(QStringLiteral("/ByteRange\\[ 0 (\\d+) (\\d+) (\\d+)\\]"));
  const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(AData));
  if (!match.hasMatch()) return {};
  return {match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong()};
}

TEST(PDFSignature, ASignedExportIsValidAndCoversTheWholeFile)
{
  HX_REQUIRE_X509_FIXTURES();
  TGridLink link;
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("signed.pdf"));
  ThxPSPDFSignatureOptions signature = Signing("rsa.pfx");
  signature.Reason = QStringLiteral("Approved");
  signature.Location = QStringLiteral("M\u00FCnchen");
  ExportSigned(link, fileName, signature);
  const QByteArray data = ReadFileBytes(fileName);
  hxExpectQpdfClean(fileName);

  // [0, a) and [b, b + c) leave out exactly the hexadecimal /Contents string and end with the file.
  const TByteRange range = ByteRangeOf(data);
  // Must stop the test: with A at -1 the indexing below would reach outside the data.
  ASSERT_GT(range.A, 0);
  EXPECT_EQ(range.B + range.C, data.size());
  EXPECT_EQ(data[range.A], '<');
  EXPECT_EQ(data[range.B - 1], '>');
  // "/Contents" is nine characters and stands directly before the opening bracket, with no space.
  EXPECT_TRUE(data.mid(range.A - 9, 9) == "/Contents");
  // Both brackets lie in the gap, hence the 2: with A = 1000 and B = 1010 the digits are the 8
  // bytes from 1001.
  const QByteArray hex = data.mid(range.A + 1, range.B - range.A - 2);
  const QByteArray message = QByteArray::fromHex(QByteArray(hex).replace('\0', QByteArray()));
  ASSERT_FALSE(message.isEmpty());
  // The message holds the SHA-1 of the two ranges and verifies.
  const QString der = dir.filePath(QStringLiteral("contents.der"));
  const QString content = dir.filePath(QStringLiteral("content.bin"));
  WriteAll(der, message);
  // Here -noverify only drops the check of the certificate's chain, which a self-signed one would
  // fail; the signature itself is still verified. The content held in the message goes to the -out
  // file.
  const ThxToolResult verify = hxRunTool(QStringLiteral("openssl"), {QStringLiteral("cms"), QStringLiteral("-verify"),
                                                                    QStringLiteral("-noverify"), QStringLiteral("-inform"),
                                                                    QStringLiteral("DER"), QStringLiteral("-in"), der,
                                                                    QStringLiteral("-out"), content});
  EXPECT_EQ(verify.ExitCode, 0) << verify.Output.toStdString();
  // The content is the digest, not the document, so it is compared with a SHA-1 computed here over
  // the bytes on both sides of the gap.
  EXPECT_EQ(ReadFileBytes(content), hxDigest::Of(hxDigestAlgorithm::SHA1, data.left(range.A) + data.mid(range.B)));

  // The widget: one object, on page 1's /Annots and in the form's /Fields.
  const QRegularExpression widget(QStringLiteral("(\\d+) 0 obj\r\n<<\r\n/Type /Annot\r\n/Subtype /Widget\r\n"));
  QStringList numbers;
  // Collects the object number of every widget; the single one found is then looked for in both
  // arrays.
  for (auto it = widget.globalMatch(QString::fromLatin1(data)); it.hasNext();) numbers.append(it.next().captured(1));
  ASSERT_EQ(numbers.size(), 1);
  EXPECT_TRUE(data.contains(QStringLiteral("/Annots [%1 0 R ]").arg(numbers[0]).toLatin1()));
  EXPECT_TRUE(data.contains(QStringLiteral("/Fields [%1 0 R ]").arg(numbers[0]).toLatin1()));
  // 3 is the sum of two flags: 1, signatures exist, and 2, the file may only be appended to.
  EXPECT_TRUE(data.contains("/SigFlags 3"));
  EXPECT_TRUE(data.contains("/SubFilter /adbe.pkcs7.sha1"));
  EXPECT_TRUE(QString::fromLatin1(data).contains(QRegularExpression(QStringLiteral("\r\n/M \\(D:\\d{14}Z\\)\r\n>>"))));
  EXPECT_FALSE(data.contains("/ContactInfo"));  // empty: not written

  // Comes after the checks of the bytes, so these have run even where pdfsig is absent.
  const ThxToolResult sig = hxRunTool(QStringLiteral("pdfsig"), {fileName});
  if (!sig.Found) HX_SKIP_MISSING("poppler-utils are not installed");
  EXPECT_TRUE(sig.Output.contains(QStringLiteral("Signature Validation: Signature is Valid."))) << sig.Output.toStdString();
  EXPECT_TRUE(sig.Output.contains(QStringLiteral("Signer Certificate Common Name: HX Test Signer"))) << sig.Output.toStdString();
  EXPECT_TRUE(sig.Output.contains(QStringLiteral("Signature Type: adbe.pkcs7.sha1"))) << sig.Output.toStdString();
  // pdfsig prints start and end offsets, while the array holds an offset and a length; the second
  // range therefore ends at the file size.
  EXPECT_TRUE(sig.Output.contains(QStringLiteral("Signed Ranges: [0 - %1], [%2 - %3]").arg(range.A).arg(range.B).arg(data.size())))
      << sig.Output.toStdString();
  EXPECT_TRUE(sig.Output.contains(QStringLiteral("Total document signed"))) << sig.Output.toStdString();
  // A self-signed certificate: valid signature, issuer not trusted.
  EXPECT_TRUE(sig.Output.contains(QRegularExpression(QStringLiteral("Certificate Validation: Certificate issuer (isn't Trusted|is unknown)"))))
      << sig.Output.toStdString();
}

TEST(PDFSignature, SignedAndEncryptedTheTextsAreEncryptedAndTheSignatureIsNot)
{
  HX_REQUIRE_X509_FIXTURES();
  TGridLink link;
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("both.pdf"));
  ThxPSPDFSignatureOptions signature = Signing("legacy.pfx");
  signature.ContactInfo = QStringLiteral("desk@example.com");
  ThxPSPDFSecurityOptions security;
  security.Enabled = true;
  security.UserPassword = QStringLiteral("user");
  ExportSigned(link, fileName, signature, security);
  const QByteArray data = ReadFileBytes(fileName);
  // No date in clear (the encrypted streams' bytes may hold "(D:" by chance, never a whole date).
  EXPECT_FALSE(QString::fromLatin1(data).contains(QRegularExpression(QStringLiteral("\\(D:[0-9]{14}"))));
  // 34 digits are 17 bytes, the length of "D:", 14 digits and "Z": the encrypted date is as long
  // as the plain one.
  EXPECT_TRUE(QString::fromLatin1(data).contains(QRegularExpression(QStringLiteral("\r\n/M <[0-9A-F]{34}>\r\n>>"))));
  EXPECT_TRUE(data.contains("/ContactInfo <"));
  // FEFF is the byte order mark of a UTF-16 text; seeing it would mean the text was written in
  // hexadecimal without being encrypted.
  EXPECT_FALSE(data.contains("/ContactInfo <FEFF"));
  const TByteRange range = ByteRangeOf(data);
  ASSERT_GT(range.A, 0);
  EXPECT_EQ(range.B + range.C, data.size());
  EXPECT_TRUE(data.mid(range.A, 5) == "<3082");  // the DER message in clear
  // Run directly because hxExpectQpdfClean passes no password.
  const ThxToolResult check = hxRunTool(QStringLiteral("qpdf"), {QStringLiteral("--password=user"), QStringLiteral("--check"), fileName});
  if (check.Found) EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
  const ThxToolResult sig = hxRunTool(QStringLiteral("pdfsig"), {QStringLiteral("-upw"), QStringLiteral("user"), fileName});
  if (sig.Found) {
    EXPECT_TRUE(sig.Output.contains(QStringLiteral("Signature Validation: Signature is Valid."))) << sig.Output.toStdString();
  }
}

// An empty message is how a signer reports failure. With a good certificate this reaches the
// refusal that follows the signing call.
QByteArray FailingSigner(const QByteArray&, const ThxX509Certificate&) { return QByteArray(); }

TEST(PDFSignature, ACertificateThatCannotSignRefusesAndLeavesTheOldFile)
{
  HX_REQUIRE_X509_FIXTURES();
  TGridLink link;
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("old.pdf"));
  ExportSigned(link, fileName, {});
  const QByteArray before = ReadFileBytes(fileName);
  ThxPSPDFSignatureOptions failing = Signing("rsa.pfx");
  failing.Signer = FailingSigner;
  ThxPSPDFSignatureOptions none;
  none.Enabled = true;
  // Each text is a fragment the exception's message must contain, so a refusal for another reason
  // fails the case.
  const std::pair<ThxPSPDFSignatureOptions, const char*> cases[] = {
    {Signing("ec.pfx"), "RSA"},
    {Signing("nokey.pfx"), "private key"},
    {Signing("nousage.pfx"), "digital signatures"},
    {failing, "could not be signed"},
    {none, "No certificate"},
  };
  for (const auto& [signature, message] : cases) {
    SCOPED_TRACE(message);
    try {
      ExportSigned(link, fileName, signature);
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "the export did not refuse";
    } catch (const EhxPSPDFException& E) {
      EXPECT_TRUE(E.Message().contains(QLatin1String(message))) << E.Message().toStdString();
    }
  }
  // Compared after all five refusals: none may have touched the earlier export, and the listing
  // below shows that no partial or temporary file stayed behind.
  EXPECT_EQ(ReadFileBytes(fileName), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pdf")});
}

}  // namespace
