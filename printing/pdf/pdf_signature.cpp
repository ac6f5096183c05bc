/*
 * Reserves room for a signature while a PDF file is written and signs the finished output in
 * place. The signature's constructor runs the signer once to learn how much room is needed,
 * WriteHeader leaves the gaps and notes their offsets, and Write fills them, which must happen
 * after the last byte of the file is out. The widget annotation owns the field, whose dictionary
 * is the signature's, and the form lists the annotations.
 */
#include "printing/pdf/pdf_signature.h"

#include "platform/core/crypto.h"

#include <QUuid>

namespace {

// The fixed characters of "[ 0 a b c]" take 7 bytes, which leaves 29 digits for the three numbers
// together.
const qint64 ByteRangeLength = 36;

void WriteAt(hxStream& AStream, qint64 AOffset, const QByteArray& ABytes)
{
  AStream.SetPosition(AOffset);
  AStream.WriteBuffer(ABytes);
}

// Hashes the bytes from AFrom up to but not including ATo in blocks of 64 KB, so a large file is
// never held in memory whole: 150000 bytes go in as 65536, 65536 and 18928. An empty range adds
// nothing.
void AddRange(hxDigest& ADigest, hxStream& AStream, qint64 AFrom, qint64 ATo)
{
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  AStream.SetPosition(AFrom);
  for (qint64 left = ATo - AFrom; left > 0;) {
    const qint64 count = std::min<qint64>(left, buffer.size());
    AStream.ReadBuffer(buffer.data(), count);
    ADigest.Add(buffer.constData(), std::size_t(count));
    left -= count;
  }
}

}  // namespace

void ThxPSPDFSignatureOptions::Assign(const ThxPSPDFSignatureOptions& ASource)
{
  // Copied first, because the assignment below overwrites the member.
  const ThxX509Certificate held = Certificate;
  *this = ASource;
  if (ASource.Certificate.IsEmpty()) Certificate = held;
}

QString hxPSPDFSignatureRefusal(const ThxX509Certificate& ACertificate)
{
  if (ACertificate.IsEmpty()) return QStringLiteral("No certificate is chosen for the signature.");
  if (!ACertificate.HasPrivateKey()) return QStringLiteral("The certificate has no private key to sign with.");
  if (!ACertificate.KeyUsage().Contains(kufDigitalSignature))
    return QStringLiteral("The certificate is not meant for digital signatures.");
  if (!ACertificate.Handle().PrivateKeyIsRSA()) return QStringLiteral("Only a certificate with an RSA key can sign a PDF file.");
  return QString();
}

// --- The signature dictionary

void ThxPSPDFSignature::TPlaceHolder::Write(const QString& AEntryName, qint64 AEntryLength, ThxPSPDFWriter& AWriter)
{
  AWriter.WriteString(AEntryName, false);
  // Taken after the entry's name, so it is the offset of the first reserved byte. Write uses it as
  // a position in the output stream, so both must count from the same start.
  FOffset = AWriter.Position();
  FLength = AEntryLength;
  AWriter.WriteBytes(QByteArray(qsizetype(AEntryLength), '\0'));
}

ThxPSPDFSignature::ThxPSPDFSignature(const ThxPSPDFSignatureOptions& AOptions) : FOptions(AOptions)
{
  const QString refusal = hxPSPDFSignatureRefusal(AOptions.Certificate);
  if (!refusal.isEmpty()) throw EhxPSPDFException(refusal);
  // A trial signature over 20 zero bytes, the size of a SHA-1 digest, shows a failing signer
  // before the file is written and gives the signature's length.
  const QByteArray probe = AOptions.Signer ? AOptions.Signer(QByteArray(20, '\0'), AOptions.Certificate) : QByteArray();
  if (probe.isEmpty()) throw EhxPSPDFException(QStringLiteral("The document could not be signed with this certificate."));
  // Two hexadecimal digits per byte and the two angle brackets: a signature of 1500 bytes reserves
  // 3002.
  FContentLength = 2 * probe.size() + 2;
}

void ThxPSPDFSignature::WriteHeader(ThxPSPDFWriter& AWriter)
{
  // Forgets the offsets of an earlier write, so Write cannot fill in stale places.
  FByteRangePlaceHolder.Initialize();
  FContentPlaceHolder.Initialize();
  AWriter.WriteString(QStringLiteral("/Type /Sig"));
  AWriter.WriteString(QStringLiteral("/Filter /Adobe.PPKMS"));
  AWriter.WriteString(QStringLiteral("/SubFilter /adbe.pkcs7.sha1"));
  FContentPlaceHolder.Write(QStringLiteral("/Contents"), FContentLength, AWriter);
  FByteRangePlaceHolder.Write(QStringLiteral("/ByteRange"), ByteRangeLength, AWriter);
  const std::pair<const char*, const QString*> texts[] = {
    {"/Location ", &FOptions.Location}, {"/Reason ", &FOptions.Reason}, {"/ContactInfo ", &FOptions.ContactInfo}};
  for (const auto& [key, value] : texts)
    if (!value->isEmpty()) AWriter.WriteString(QLatin1String(key) + AWriter.EncodeObjectString(*value, true));
  const QString date = QStringLiteral("D:") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")) +
                       QLatin1Char('Z');
  AWriter.WriteString(QStringLiteral("/M ") + AWriter.EncodeObjectString(date, false));
}

void ThxPSPDFSignature::Write(hxStream& AStream)
{
  // Nothing was reserved, so there is nothing to sign.
  if (!FByteRangePlaceHolder.IsValid() || !FContentPlaceHolder.IsValid()) return;
  const qint64 position = AStream.Position();
  // Puts the stream back where it was, also when one of the exceptions below leaves the method.
  struct TRestore {
    hxStream& Stream;
    qint64 Position;
    ~TRestore() { Stream.SetPosition(Position); }
  } restore{AStream, position};
  const qint64 size = AStream.Size();
  const qint64 a = FContentPlaceHolder.FOffset;
  const qint64 b = a + FContentPlaceHolder.FLength;
  const qint64 c = size - b;
  // The gap left out of the hash includes the angle brackets. With /Contents at 4000, 3002 bytes
  // long, in a file of 10000, the range is "[ 0 4000 7002 2998]". A shorter text leaves zero bytes
  // behind it, which PDF reads as white space.
  const QByteArray range = QStringLiteral("[ 0 %1 %2 %3]").arg(a).arg(b).arg(c).toLatin1();
  if (range.size() > FByteRangePlaceHolder.FLength)
    throw EhxPSPDFException(QStringLiteral("The signature's byte range does not fit its room in the file."));
  // The range lies within the hashed bytes, so it must be in place before the digest is taken.
  WriteAt(AStream, FByteRangePlaceHolder.FOffset, range);

  hxDigest digest(hxDigestAlgorithm::SHA1);
  AddRange(digest, AStream, 0, a);
  AddRange(digest, AStream, b, size);
  const QByteArray signature = FOptions.Signer ? FOptions.Signer(digest.Final(), FOptions.Certificate) : QByteArray();
  if (signature.isEmpty()) throw EhxPSPDFException(QStringLiteral("The document could not be signed with this certificate."));
  const QByteArray hex = signature.toHex().toUpper();
  if (hex.size() > FContentPlaceHolder.FLength - 2)
    throw EhxPSPDFException(QStringLiteral("The signature does not fit its room in the file."));
  // Filled to exactly the reserved length, so no later byte moves and the hashed ranges stay true.
  // Zero bytes between the digits and the closing bracket count as white space.
  QByteArray contents(qsizetype(FContentPlaceHolder.FLength), '\0');
  contents[0] = '<';
  contents.replace(1, hex.size(), hex);
  contents[contents.size() - 1] = '>';
  WriteAt(AStream, a, contents);
}

// --- Field, widget and form

void ThxPSPDFCustomField::WriteFieldEntries(ThxPSPDFWriter& AWriter)
{
  AWriter.WriteString(QStringLiteral("/FT ") + GetType());
  AWriter.WriteString(QStringLiteral("/T ") + AWriter.EncodeObjectString(Name, true));
}

// Constructing the signature throws when the certificate cannot sign, so no field exists without a
// working signer.
ThxPSPDFSignatureField::ThxPSPDFSignatureField(const ThxPSPDFSignatureOptions& AOptions) : FSignature(AOptions)
{
  Name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

ThxPSPDFWidgetAnnotation::ThxPSPDFWidgetAnnotation(ThxPSPDFPage& APage, std::unique_ptr<ThxPSPDFSignatureField> AField)
  : FField(std::move(AField)), FPage(APage)
{
}

void ThxPSPDFWidgetAnnotation::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  AWriter.WriteString(QStringLiteral("/F 132 /Rect [0 0 0 0 ]"));
  AWriter.WriteString(QStringLiteral("/H /N"));
  // Widget and field share this one dictionary: the field's own entries are added below, while /V
  // links to the field object, which holds the signature dictionary.
  AWriter.WriteString(QStringLiteral("/V ") + ThxPSPDFWriter::MakeLinkToObject(FField.get()));
  AWriter.WriteString(QStringLiteral("/P ") + ThxPSPDFWriter::MakeLinkToObject(&FPage));
  FField->WriteFieldEntries(AWriter);
}

void ThxPSPDFWidgetAnnotation::PopulateExportList(ThxPSPDFObjectList& AList)
{
  ThxPSPDFObject::PopulateExportList(AList);
  // The field is reached through this annotation, so the list is passed on to it here; /V needs
  // its object in the file.
  FField->PopulateExportList(AList);
}

void ThxPSPDFAcroForm::WriteHeader(ThxPSPDFWriter& AWriter)
{
  AWriter.WriteString(QStringLiteral("/Q 0 "));
  AWriter.WriteString(QStringLiteral("/DR null "));
  AWriter.WriteString(QStringLiteral("/SigFlags 3"));
  QString fields = QStringLiteral("/Fields [");
  // The annotations are linked, not their field objects, because the widget's dictionary carries
  // the /FT and /T entries.
  for (const auto& annotation : FFieldList) fields += ThxPSPDFWriter::MakeLinkToObject(annotation.get()) + QLatin1Char(' ');
  AWriter.WriteString(fields + QLatin1Char(']'));
}
