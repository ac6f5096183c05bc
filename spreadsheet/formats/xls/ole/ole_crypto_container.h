// The encrypted package of a password-protected XLSX or XLTX file: a compound document holding
// "EncryptionInfo" (how the key is derived and checked), "EncryptedPackage" (the encrypted ZIP
// package) and the data-space streams that name the transform.
//
// Two encryptors do the cryptography: Agile (XML descriptor, version 4.4; decryption only) and
// Standard (binary descriptor, version 4.2, AES with SHA-1; decryption and encryption). The
// Standard encryptor's descriptor reader also serves the RC4 CryptoAPI encryption of XLS.
//
// CryptoAPI algorithm identifiers map to our ciphers and digests through a fixed table: AES-128,
// -192 and -256 (0x660E, 0x660F, 0x6610), RC4 (0x6801); MD5, SHA-1, SHA-256, SHA-384, SHA-512
// (0x8003, 0x8004, 0x800C, 0x800D, 0x800E). Anything else is the container's internal error.
// Passwords are never logged or kept beyond the call that uses them; keys are wiped when an
// encryptor is freed.
#pragma once

#include "platform/core/crypto.h"
#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

extern const hxResourceString shxOleCryptoContainerInternalError;
extern const hxResourceString shxOleCryptoContainerInvalidPassword;
extern const hxResourceString shxOleCryptoContainerUnsupportedEncryptor;
extern const hxResourceString shxOleCryptoContainerIntegrityError;
extern const hxResourceString shxOleCryptoContainerDamagedHeader;
extern const hxResourceString shxOleCryptoContainerUnsupportedMethod;
// A published encryption other than Agile 4.4 and Standard 4.2, by its name and version.
extern const hxResourceString shxOleCryptoContainerUnsupportedEncryption;
// "EncryptedPackage" is there but empty.
extern const hxResourceString shxOleCryptoContainerEmptyContent;
// An encrypted document opened where nobody can be asked for its password.
extern const hxResourceString shxOleCryptoContainerPasswordNeeded;

// The product name the container's texts are registered under.
inline constexpr const char* hxOleCryptoContainerProductName = "ZuvirarAzazedIvivu Core Library";

class EhxOLECryptoContainerError : public EhxException {
public:
  using EhxException::EhxException;
};

// The default password of the Office encryption ("VelvetSweatshop"): what a file encrypted only to
// protect its structure opens with, and the first password the readers try.
QString hxOfficeDefaultPassword();

// Raises EhxOLECryptoContainerError with the text of a resource string.
[[noreturn]] void hxOleCryptoContainerError(const hxResourceString& AText, const QVariantList& AArgs = {});

// The ciphers and digests behind CryptoAPI algorithm identifiers; nullopt when unknown.
std::optional<hxCipherAlgorithm> hxCryptoAPICipherAlgorithm(quint32 AAlgID);
std::optional<hxDigestAlgorithm> hxCryptoAPIHashAlgorithm(quint32 AAlgID);
constexpr quint32 hxCryptoAPIAlgRC4 = 0x6801;
constexpr quint32 hxCryptoAPIAlgAES128 = 0x660E;
constexpr quint32 hxCryptoAPIAlgSHA1 = 0x8004;

// The abstract encryptor.
class ThxOLECryptoContainerEncryptor {
public:
  virtual ~ThxOLECryptoContainerEncryptor();

  // Decrypts the encrypted bytes that follow the size field.
  virtual void DecryptCore(hxStream& ASource, hxStream& ATarget) = 0;
  // Encrypts the plain bytes.
  virtual void EncryptCore(hxStream& ASource, hxStream& ATarget) = 0;
  // Derives the key from the password and checks it against the stored verifier; on success the
  // encryptor holds the key.
  virtual bool CheckPassword(const QString& APassword) = 0;
  // Reads the 8-byte plain size, decrypts, and cuts the target to its starting position plus that
  // size. A declared size larger than the encrypted bytes is the internal error.
  virtual void Decrypt(hxStream& ASource, hxStream& ATarget);
  // Reads the descriptor that follows the 4-byte version of "EncryptionInfo".
  virtual void Load(hxStream& AStream) = 0;
  // Writes the number of bytes from the source's position to its end as 8 bytes, then encrypts.
  virtual void Encrypt(hxStream& ASource, hxStream& ATarget);
  // A new salt, key and verifier for encryption.
  virtual void Initialize(const QString& APassword) = 0;
  // Writes the descriptor (after the version, which the container writes).
  virtual void Save(hxStream& AStream) = 0;
  // The "EncryptionInfo" version: major in the low 16 bits, minor in the high 16 bits.
  virtual quint32 ID() const = 0;
};

// What the registry knows of an encryptor class.
struct ThxOLECryptoContainerEncryptorClass {
  quint32 ID;
  const char* Name;
  std::function<std::unique_ptr<ThxOLECryptoContainerEncryptor>()> Create;
};

// The base of the CryptoAPI-style encryptors.
class ThxOLECryptoContainerEncryptorCryptoAPI : public ThxOLECryptoContainerEncryptor {
public:
  ~ThxOLECryptoContainerEncryptorCryptoAPI() override;

  quint32 CipherAlgorithm() const { return FCipherAlgorithm; }
  quint32 HashAlgorithm() const { return FHashAlgorithm; }
  quint32 CipherProvider() const { return FCipherProvider; }
  int KeySize() const { return FKeySize; }
  const QByteArray& Salt() const { return FSalt; }

protected:
  // The digest of FHashAlgorithm (or of AAlgID); the internal error for an unknown one.
  QByteArray Hash(const QByteArray& ABytes) const;
  QByteArray Hash(const QByteArray& ABytes, quint32 AAlgID) const;
  hxDigestAlgorithm Digest(quint32 AAlgID) const;

  quint32 FCipherAlgorithm = 0;
  int FCipherChainingMode = 1;  // 1 cipher-block chaining, 2 electronic code book, 4 cipher feedback
  quint32 FCipherProvider = 0;
  quint32 FHashAlgorithm = 0;
  int FKeySize = 0;  // bits
  QByteArray FSalt;
};

// Standard encryption (version 4.2): AES in electronic code book mode with a SHA-1 key.
class ThxOLECryptoContainerEncryptorStandard : public ThxOLECryptoContainerEncryptorCryptoAPI {
public:
  static constexpr quint32 ClassID = 0x00020004;
  static const ThxOLECryptoContainerEncryptorClass& Class();

  ThxOLECryptoContainerEncryptorStandard();
  explicit ThxOLECryptoContainerEncryptorStandard(const QString& APassword);
  ~ThxOLECryptoContainerEncryptorStandard() override;

  void DecryptCore(hxStream& ASource, hxStream& ATarget) override;
  void EncryptCore(hxStream& ASource, hxStream& ATarget) override;
  bool CheckPassword(const QString& APassword) override;
  void Load(hxStream& AStream) override;
  void Initialize(const QString& APassword) override;
  void Save(hxStream& AStream) override;
  quint32 ID() const override { return ClassID; }
  virtual void DeriveKey(const QString& APassword);

  const QString& CSPName() const { return FCSPName; }
  quint32 Flags() const { return FFlags; }
  const QByteArray& EncryptedVerifier() const { return FEncryptedVerifier; }
  const QByteArray& EncryptedVerifierHash() const { return FEncryptedVerifierHash; }
  int VerifierHashSize() const { return FVerifierHashSize; }

protected:
  QByteArray CipherProcess(const QByteArray& AData, bool AEncrypt) const;

  QString FCSPName;
  quint32 FFlags = 0x24;
  QByteArray FEncryptedVerifier;
  QByteArray FEncryptedVerifierHash;
  int FVerifierHashSize = 20;
  QByteArray FCipherKey;
};

// Agile encryption (version 4.4): the XML descriptor; decryption only.
class ThxOLECryptoContainerEncryptorAgile : public ThxOLECryptoContainerEncryptorCryptoAPI {
public:
  static constexpr quint32 ClassID = 0x00040004;
  static const ThxOLECryptoContainerEncryptorClass& Class();

  ThxOLECryptoContainerEncryptorAgile();
  ~ThxOLECryptoContainerEncryptorAgile() override;

  void DecryptCore(hxStream& ASource, hxStream& ATarget) override;
  // Checks the descriptor's integrity HMAC (when it has one) before decrypting.
  void Decrypt(hxStream& ASource, hxStream& ATarget) override;
  void EncryptCore(hxStream& ASource, hxStream& ATarget) override;
  bool CheckPassword(const QString& APassword) override;
  void Load(hxStream& AStream) override;
  void Initialize(const QString& APassword) override;
  void Save(hxStream& AStream) override;
  quint32 ID() const override { return ClassID; }

  // The largest spin count accepted: more would let a file keep the program busy for minutes.
  static constexpr qint64 MaxSpinCount = 10000000;

private:
  struct TKeyData {
    QByteArray Salt;
    int BlockSize = 16;
    int KeyBits = 128;
    int HashSize = 20;
    hxCipherAlgorithm Cipher = hxCipherAlgorithm::AES128;
    hxCipherMode ChainingMode = hxCipherMode::CBC;
    hxDigestAlgorithm Hash = hxDigestAlgorithm::SHA1;
  };
  QByteArray AgileDecrypt(const TKeyData& AData, const QByteArray& AKey, const QByteArray& AIV, const QByteArray& AValue) const;

  TKeyData FPasswordKey;
  qint64 FSpinCount = 0;
  QByteArray FEncryptedKey;
  QByteArray FEncryptedVerifierHashInput;
  QByteArray FEncryptedVerifierHashValue;
  TKeyData FKeyData;
  QByteArray FEncryptedHmacKey;
  QByteArray FEncryptedHmacValue;
  QByteArray FCryptoKey;
};

// The registry of encryptor classes, in registration order.
class ThxOLECryptoContainerEncryptors {
public:
  static void Register(const ThxOLECryptoContainerEncryptorClass& AClass);
  static void Unregister(const ThxOLECryptoContainerEncryptorClass& AClass);
  static bool FindByID(quint32 AID, const ThxOLECryptoContainerEncryptorClass*& AClass);
  // Raises shxOleCryptoContainerUnsupportedEncryption for a published encryption that is not
  // registered, and for any other unknown version shxOleCryptoContainerUnsupportedEncryptor, with
  // the version found (major.minor and its code) and the kinds that are registered.
  static const ThxOLECryptoContainerEncryptorClass& GetByID(quint32 AID);
};

// Receives the password by reference, may replace it, and answers false to cancel.
using ThxOLECryptoContainerGetPasswordFunc = std::function<bool(QString& APassword)>;

class ThxOLECryptoContainer {
public:
  // A compound document holding both "EncryptionInfo" and "EncryptedPackage"; never raises; the
  // position is restored.
  static bool IsOurStream(hxStream& AStream);

  // False (and no target) when the source is no encrypted package; both streams there but one of
  // them empty raises the damaged header or the empty content message. Otherwise tries APassword when
  // it is not empty, then asks AGetPasswordFunc at most AGetPasswordAttemptCount times; a declined
  // request aborts silently (EhxAbort), a wrong last password raises "The password you supplied is
  // not correct.". On success ATarget holds the package, positioned at 0, and APassword the
  // password that opened it.
  static bool Decrypt(hxStream& ASourceStream, std::unique_ptr<hxMemoryStream>& ATargetStream, QString& APassword,
                      const ThxOLECryptoContainerGetPasswordFunc& AGetPasswordFunc, int AGetPasswordAttemptCount);
  static bool Decrypt(hxStream& ASourceStream, std::unique_ptr<hxMemoryStream>& ATargetStream,
                      const ThxOLECryptoContainerGetPasswordFunc& AGetPasswordFunc, int AGetPasswordAttemptCount);
  // That password only.
  static bool Decrypt(hxStream& ASourceStream, const QString& APassword, std::unique_ptr<hxMemoryStream>& ATargetStream);

  // Writes the encrypted package of the source (from its start) into the target.
  static void Encrypt(hxStream& ASourceStream, hxStream& ATargetStream, const QString& APassword,
                      const ThxOLECryptoContainerEncryptorClass& AEncryptorClass);
  static void Encrypt(hxStream& ASourceStream, hxStream& ATargetStream, ThxOLECryptoContainerEncryptor& AEncryptor);
};

// The data-space streams that name the encryption transform.
class ThxOLECryptoContainerDataSpaces {
public:
  static void WriteVersion(hxStream& AStream);
  static void WriteDataSpaceMap(hxStream& AStream);
  static void WriteDataSpaceDefinition(hxStream& AStream);
  static void WriteDataTransformInfo(hxStream& AStream);
};

// Registers the container's texts and the Agile and Standard encryptors (in this order);
// Unregister undoes it.
void RegisterOLECryptoContainer();
void UnregisterOLECryptoContainer();
