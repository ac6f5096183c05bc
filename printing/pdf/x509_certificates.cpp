/*
 * Loads certificates from PKCS #12 data and turns their properties into display text and flag
 * sets. ThxX509Certificate passes the parsing, reading and signing to its hxX509Certificate
 * handle, and the free functions format values for display.
 */
#include "printing/pdf/x509_certificates.h"

#include <QFile>

namespace {

QString Hex(const QByteArray& ABytes) { return QString::fromLatin1(ABytes.toHex().toUpper()); }

}  // namespace

ThxX509Certificate::ThxX509Certificate(const QString& AFileName, const QString& APassword)
{
  QFile file(AFileName);
  // The exception text is just the numeric QFile error code, so whoever shows it must add the
  // wording.
  if (!file.open(QIODevice::ReadOnly)) throw EhxX509Exception(QString::number(int(file.error())));
  FHandle = hxX509Certificate::FromPKCS12(file.readAll(), APassword);
  // Reached only after the data was parsed, since a throw above abandons the object.
  FFileName = AFileName;
}

ThxX509Certificate::ThxX509Certificate(const QByteArray& AData, const QString& APassword)
  : FHandle(hxX509Certificate::FromPKCS12(AData, APassword))
{
}

QString ThxX509Certificate::SerialNumber() const { return Hex(FHandle.SerialNumber()); }
QString ThxX509Certificate::Thumbprint() const { return Hex(FHandle.Thumbprint()); }
QString ThxX509Certificate::SubjectKeyIdentifier() const { return Hex(FHandle.SubjectKeyIdentifier()); }
QString ThxX509Certificate::UsageFlags() const { return FHandle.ExtendedKeyUsage().join(QLatin1Char(',')); }

ThxX509CertificateKeyUsageFlags ThxX509Certificate::KeyUsage() const
{
  const int bits = FHandle.KeyUsage();
  ThxX509CertificateKeyUsageFlags result;
  // Flag 0 is the top bit of the byte: bits 0xA0 give kufDigitalSignature (0x80) and
  // kufKeyEncipherment (0x20). The enum's order is therefore part of the decoding.
  for (int flag = kufDigitalSignature; flag <= kufOfflineCRLSign; ++flag)
    if (bits & (0x80 >> flag)) result.Include(ThxX509CertificateKeyUsageFlag(flag));
  return result;
}

QString ThxX509Certificate::PublicKeyAlgorithmName() const
{
  const QString name = FHandle.PublicKeyAlgorithmName();
  // Falls back to the object identifier when the algorithm has no known name.
  return name.isEmpty() ? PublicKeyAlgorithm() : name;
}

QString ThxX509Certificate::SignatureAlgorithmName() const
{
  const QString name = FHandle.SignatureAlgorithmName();
  return name.isEmpty() ? SignatureAlgorithm() : name;
}

QString hxX509CertificateKeyUsageFlagsToStr(ThxX509CertificateKeyUsageFlags AFlags)
{
  // Indexed by the flag's value, so it must keep the order and length of
  // ThxX509CertificateKeyUsageFlag.
  static const char* const Names[] = {"Digital Signature", "Non-Repudiation",     "Key Encipherment", "Data Encipherment",
                                      "Key Agreement",     "Certificate Signing", "Off-line CRL Signing"};
  QStringList names;
  for (int flag = kufDigitalSignature; flag <= kufOfflineCRLSign; ++flag)
    if (AFlags.Contains(ThxX509CertificateKeyUsageFlag(flag))) names.append(QString::fromLatin1(Names[flag]));
  return names.join(QStringLiteral(", "));
}

QString hxX509CertificateVersionToStr(int AVersion) { return QStringLiteral("V%1").arg(AVersion + 1); }

QString hxX509StoreLocationToStr(ThxX509StoreLocation ALocation)
{
  return ALocation == slLocalMachine ? QStringLiteral("LocalMachine") : QStringLiteral("CurrentUser");
}

QString hxX509StoreNameToStr(int AName)
{
  // The personal store, 5, has no case of its own and gets "My" from the default, as does any
  // other unlisted number.
  switch (AName) {
    case 1: return QStringLiteral("AddressBook");
    case 2: return QStringLiteral("AuthRoot");
    case 4: return QStringLiteral("Disallowed");
    case 6: return QStringLiteral("Root");
    case 7: return QStringLiteral("TrustedPeople");
    case 8: return QStringLiteral("TrustedPublisher");
    default: return QStringLiteral("My");
  }
}

QByteArray ThxX509SHA1Signer::Sign(const QByteArray& AData, const ThxX509Certificate& ACertificate)
{
  // The signature carries AData inside it, so the result grows with the input.
  return ACertificate.Handle().SignPKCS7(AData, hxDigestAlgorithm::SHA1);
}

QByteArray hxX509SHA1Sign(const QByteArray& AData, const ThxX509Certificate& ACertificate)
{
  return ThxX509SHA1Signer::Sign(AData, ACertificate);
}
