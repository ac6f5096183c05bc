// X.509 certificates for signing exported PDF files: a certificate with its readable properties,
// loaded with its private key from a PKCS #12 (".pfx") file, an owning list, the personal store and
// the SHA-1 signer. The personal store is a stand-in that is always empty (the system has no
// certificate store to open), so certificates come from files only. Keys stay in memory with their
// certificate; nothing is imported anywhere or written out.
#pragma once

#include "platform/core/crypto.h"
#include "platform/core/flag_set.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

enum ThxX509CertificateKeyUsageFlag {
  kufDigitalSignature, kufNonRepudiation, kufKeyEncipherment, kufDataEncipherment, kufKeyAgreement, kufKeyCertSign,
  kufOfflineCRLSign
};
using ThxX509CertificateKeyUsageFlags = FlagSet<ThxX509CertificateKeyUsageFlag>;

class ThxX509Certificate {
public:
  // An empty certificate.
  ThxX509Certificate() = default;
  explicit ThxX509Certificate(const hxX509Certificate& AHandle) : FHandle(AHandle) {}
  // The certificate of a PKCS #12 file and its key; a file that cannot be read, a wrong password
  // or damaged data raise EhxX509Exception.
  ThxX509Certificate(const QString& AFileName, const QString& APassword);
  ThxX509Certificate(const QByteArray& AData, const QString& APassword);

  bool IsEmpty() const { return FHandle.IsNull(); }
  const hxX509Certificate& Handle() const { return FHandle; }
  // The file it was loaded from, or empty.
  const QString& FileName() const { return FFileName; }

  QString FriendlyName() const { return FHandle.FriendlyName(); }
  // Simple display names (the common name) of the issuer and of the subject.
  QString IssuedBy() const { return FHandle.IssuerDisplayName(); }
  QString IssuedTo() const { return FHandle.SubjectDisplayName(); }
  QString Issuer() const { return FHandle.Issuer(); }
  QString Subject() const { return FHandle.Subject(); }
  // Upper-case hexadecimal, most significant byte first.
  QString SerialNumber() const;
  QString Thumbprint() const;
  QString SubjectKeyIdentifier() const;
  // The extended key usage's object identifiers joined by ","; empty without the extension.
  QString UsageFlags() const;
  ThxX509CertificateKeyUsageFlags KeyUsage() const;
  QString PublicKeyAlgorithm() const { return FHandle.PublicKeyAlgorithmOID(); }
  QString PublicKeyAlgorithmName() const;
  int PublicKeyLength() const { return FHandle.PublicKeyBits(); }
  QString SignatureAlgorithm() const { return FHandle.SignatureAlgorithmOID(); }
  QString SignatureAlgorithmName() const;
  QDateTime ValidFrom() const { return FHandle.ValidFrom(); }
  QDateTime ValidTo() const { return FHandle.ValidTo(); }
  // 0-based: 2 for a version 3 certificate.
  int Version() const { return FHandle.Version(); }
  bool HasPrivateKey() const { return FHandle.HasPrivateKey(); }

  bool operator==(const ThxX509Certificate& AOther) const = default;

private:
  hxX509Certificate FHandle;
  QString FFileName;
};

using ThxX509CertificateList = std::vector<ThxX509Certificate>;

enum ThxX509StoreLocation { slCurrentUser, slLocalMachine };

// A system certificate store by its name number (5 is the personal store "My"). There is no store to
// open here: a store opens empty.
class ThxX509Store {
public:
  explicit ThxX509Store(int AName = 5, ThxX509StoreLocation ALocation = slCurrentUser) : FName(AName), FLocation(ALocation) {}
  void Open() { FCertificates.clear(); }
  void Close() { FCertificates.clear(); }
  const ThxX509CertificateList& Certificates() const { return FCertificates; }
  int Name() const { return FName; }
  ThxX509StoreLocation Location() const { return FLocation; }

private:
  int FName;
  ThxX509StoreLocation FLocation;
  ThxX509CertificateList FCertificates;
};

// "Digital Signature, Non-Repudiation, ..." of the set flags, in the flags' order.
QString hxX509CertificateKeyUsageFlagsToStr(ThxX509CertificateKeyUsageFlags AFlags);
// "V3" for version 2.
QString hxX509CertificateVersionToStr(int AVersion);
QString hxX509StoreLocationToStr(ThxX509StoreLocation ALocation);
QString hxX509StoreNameToStr(int AName);

// Signs with SHA-1 and RSA: a PKCS #7 message that holds AData, with the signer's certificate and
// no signed attributes, as DER; empty when it cannot be made (no certificate, no key).
class ThxX509SHA1Signer {
public:
  static QString GetHashAlgorithm() { return QStringLiteral("1.2.840.113549.1.1.5"); }
  static QByteArray Sign(const QByteArray& AData, const ThxX509Certificate& ACertificate);
};

QByteArray hxX509SHA1Sign(const QByteArray& AData, const ThxX509Certificate& ACertificate);
