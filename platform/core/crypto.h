// Digests, ciphers, random bytes and X.509 certificates with their signatures from the system's crypto
// library (RC4 in our own code): the one place the program reaches it.
#pragma once

#include "platform/core/hx_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>

enum class hxDigestAlgorithm { MD5, SHA1, SHA256, SHA384, SHA512 };

// An incremental digest: Add bytes, then Final gives the digest of everything added since the
// last Reset and starts again. A library that cannot set up the digest raises EhxException.
class hxDigest {
public:
  explicit hxDigest(hxDigestAlgorithm AAlgorithm);
  ~hxDigest();
  hxDigest(const hxDigest&) = delete;
  hxDigest& operator=(const hxDigest&) = delete;

  hxDigestAlgorithm Algorithm() const { return FAlgorithm; }
  // The digest's length in bytes.
  int Size() const;

  void Reset();
  void Add(const char* AData, std::size_t ASize);
  void Add(const QByteArray& ABytes) { Add(ABytes.constData(), std::size_t(ABytes.size())); }
  QByteArray Final();

  // The digest of ABytes at once.
  static QByteArray Of(hxDigestAlgorithm AAlgorithm, const QByteArray& ABytes);

private:
  struct TContext;
  hxDigestAlgorithm FAlgorithm;
  std::unique_ptr<TContext> FContext;
};

// The MD4 digest of ABytes (the picture ids of the Office drawing records), from the crypto
// library's legacy provider; empty when the system has no such provider.
QByteArray hxMD4(const QByteArray& ABytes);

// ACount bytes from the system's cryptographically secure generator; EhxException when it has
// none to give.
QByteArray hxRandomBytes(int ACount);

// The salted, iterated password digest of the Office formats: H0 = H(salt + password), then
// ASpinCount rounds of H(counter + H) with a 32-bit little-endian counter from 0.
QByteArray hxIteratedPasswordHash(hxDigestAlgorithm AAlgorithm, const QByteArray& ASalt, const QByteArray& APassword,
                                  qint64 ASpinCount);

// A keyed digest (HMAC) of ABytes.
QByteArray hxHMAC(hxDigestAlgorithm AAlgorithm, const QByteArray& AKey, const QByteArray& ABytes);

// CryptoAPI's derivation of a cipher key from a hash: the hash XORed into 64 bytes of 0x36 and of
// 0x5C, both digested, the two digests joined and cut to AKeyLength bytes.
QByteArray hxCryptDeriveKey(hxDigestAlgorithm AAlgorithm, const QByteArray& AHash, int AKeyLength);

// The RC4 stream cipher, in our own code: OpenSSL 3 keeps RC4 only in its legacy provider, which a
// system need not have. Encrypting and decrypting are the same operation.
class hxRC4 {
public:
  hxRC4() = default;
  explicit hxRC4(const QByteArray& AKey) { SetKey(AKey); }
  ~hxRC4();

  // Starts the keystream of AKey (1 to 256 bytes; an empty key raises EhxException).
  void SetKey(const QByteArray& AKey);
  // XORs the next ACount bytes of the keystream into AData.
  void Apply(char* AData, qint64 ACount);
  void Apply(QByteArray& AData) { Apply(AData.data(), AData.size()); }
  // Moves over ACount bytes of the keystream.
  void Skip(qint64 ACount);

private:
  unsigned char FState[256] = {};
  unsigned char FI = 0;
  unsigned char FJ = 0;
};

// Block ciphers of the system's crypto library.
enum class hxCipherAlgorithm { AES128, AES192, AES256 };
// CFB8 is the 8-bit cipher feedback CryptoAPI calls CFB.
enum class hxCipherMode { ECB, CBC, CFB8 };

// A block cipher with its key, for one direction. Process runs it over whole blocks (any length in
// CFB8) with no padding; a length that is no multiple of the block raises EhxException.
class hxBlockCipher {
public:
  hxBlockCipher(hxCipherAlgorithm AAlgorithm, hxCipherMode AMode, const QByteArray& AKey, bool AEncrypt);
  ~hxBlockCipher();
  hxBlockCipher(const hxBlockCipher&) = delete;
  hxBlockCipher& operator=(const hxBlockCipher&) = delete;

  // The key length in bytes of an algorithm; the block size is 16 for each.
  static int KeySize(hxCipherAlgorithm AAlgorithm);
  static constexpr int BlockSize() { return 16; }

  // AIV is ignored in ECB and must be one block otherwise.
  QByteArray Process(const QByteArray& AData, const QByteArray& AIV = QByteArray());

private:
  struct TContext;
  hxCipherMode FMode;
  std::unique_ptr<TContext> FContext;
  QByteArray FKey;
  bool FEncrypt;
};

// Overwrites the bytes of a secret (a password's text, a key) before it is freed.
void hxWipe(QByteArray& ABytes);
void hxWipe(QString& AText);

// A failure to read certificates (a wrong password, damaged data); the message is the crypto
// library's error code as a decimal number.
class EhxX509Exception : public EhxException {
public:
  using EhxException::EhxException;
};

// An X.509 certificate with its private key when it came with one (from a PKCS #12 file). Copies
// share the same unchangeable data; the key stays in memory and is never written out.
class hxX509Certificate {
public:
  hxX509Certificate();
  ~hxX509Certificate();
  hxX509Certificate(const hxX509Certificate&);
  hxX509Certificate& operator=(const hxX509Certificate&);

  // The certificate of PKCS #12 data whose key it holds (the key's own certificate wherever it
  // stands in the chain), else the last certificate; a null certificate when the data has none.
  // A wrong password or damaged data raises EhxX509Exception. Older files' ciphers (RC2-40, 3DES)
  // are read as well as AES.
  static hxX509Certificate FromPKCS12(const QByteArray& AData, const QString& APassword);

  bool IsNull() const { return !FData; }
  bool HasPrivateKey() const;
  bool PrivateKeyIsRSA() const;
  QByteArray DER() const;
  // The serial number's bytes, most significant first.
  QByteArray SerialNumber() const;
  // Distinguished names, most specific part first: "CN=Name, O=Company, C=DE".
  QString Issuer() const;
  QString Subject() const;
  // The common name (else the organisation, else the whole name) for lists.
  QString IssuerDisplayName() const;
  QString SubjectDisplayName() const;
  // Local times; invalid when the certificate's time cannot be read.
  QDateTime ValidFrom() const;
  QDateTime ValidTo() const;
  // 0 for version 1 certificates, 2 for version 3.
  int Version() const;
  QString SignatureAlgorithmOID() const;
  QString SignatureAlgorithmName() const;
  QString PublicKeyAlgorithmOID() const;
  QString PublicKeyAlgorithmName() const;
  int PublicKeyBits() const;
  // The key usage bits as the first byte of the extension: 0x80 digital signature, 0x40 non-
  // repudiation, 0x20 key encipherment, 0x10 data encipherment, 0x08 key agreement, 0x04
  // certificate signing, 0x02 CRL signing; 0 without the extension.
  int KeyUsage() const;
  // The object identifiers of the extended key usage; empty without the extension.
  QStringList ExtendedKeyUsage() const;
  QByteArray SubjectKeyIdentifier() const;
  // The SHA-1 digest of the certificate.
  QByteArray Thumbprint() const;
  // The name the PKCS #12 file gave it.
  QString FriendlyName() const;

  // A PKCS #7 signed-data message that holds AData itself, signed with the private key under
  // AAlgorithm, with this certificate and no signed attributes, as DER; empty when it cannot be made.
  QByteArray SignPKCS7(const QByteArray& AData, hxDigestAlgorithm AAlgorithm) const;

  bool operator==(const hxX509Certificate& AOther) const;

private:
  struct TData;
  std::shared_ptr<const TData> FData;
};
