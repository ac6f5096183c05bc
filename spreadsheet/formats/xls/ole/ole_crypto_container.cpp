#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"

#include "spreadsheet/formats/xls/ole/ole_bytes.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"

#include "platform/core/xml_document.h"

#include <QtEndian>

#include <algorithm>

const hxResourceString shxOleCryptoContainerInternalError{
  "shxOleCryptoContainerInternalError",
  QStringLiteral("Internal error occurred while processing a password protected document.")};
const hxResourceString shxOleCryptoContainerInvalidPassword{"shxOleCryptoContainerInvalidPassword",
                                                            QStringLiteral("The password you supplied is not correct.")};
const hxResourceString shxOleCryptoContainerUnsupportedEncryptor{"shxOleCryptoContainerUnsupportedEncryptor",
                                                                 QStringLiteral("The document is encrypted with an unknown kind of encryption (version %d.%d, code %d); "
                                                                                "the kinds that can be decrypted here are %s.")};
const hxResourceString shxOleCryptoContainerIntegrityError{
  "shxOleCryptoContainerIntegrityError",
  QStringLiteral("The document is damaged or has been modified: its integrity check failed.")};

const hxResourceString shxOleCryptoContainerDamagedHeader{
  "shxOleCryptoContainerDamagedHeader", QStringLiteral("The password-protected document is damaged: its encryption header cannot be read.")};
const hxResourceString shxOleCryptoContainerDamagedContent{
  "shxOleCryptoContainerDamagedContent",
  QStringLiteral("The password-protected document is damaged: its encrypted content is shorter than it declares.")};
const hxResourceString shxOleCryptoContainerUnsupportedMethod{
  "shxOleCryptoContainerUnsupportedMethod", QStringLiteral("The document is encrypted with a method that cannot be decrypted here.")};
const hxResourceString shxOleCryptoContainerUnsupportedEncryption{
  "shxOleCryptoContainerUnsupportedEncryption",
  QStringLiteral("The document is encrypted with %s (version %d.%d), which cannot be decrypted here.")};
const hxResourceString shxOleCryptoContainerEmptyContent{
  "shxOleCryptoContainerEmptyContent", QStringLiteral("The password-protected document is damaged: its encrypted content is empty.")};
const hxResourceString shxOleCryptoContainerPasswordNeeded{
  "shxOleCryptoContainerPasswordNeeded",
  QStringLiteral("The document is protected by a password to open, and no password can be asked for here: it opens only with its password.")};

QString hxOfficeDefaultPassword() { return QStringLiteral("VelvetSweatshop"); }

void hxOleCryptoContainerError(const hxResourceString& AText, const QVariantList& AArgs)
{
  throw EhxOLECryptoContainerError(hxFormatResString(AText, AArgs));
}

namespace {

using hxole::LE32;
using hxole::LE64;
using hxole::Utf16LE;

[[noreturn]] void InternalError() { hxOleCryptoContainerError(shxOleCryptoContainerInternalError); }
[[noreturn]] void DamagedHeader() { hxOleCryptoContainerError(shxOleCryptoContainerDamagedHeader); }
[[noreturn]] void DamagedContent() { hxOleCryptoContainerError(shxOleCryptoContainerDamagedContent); }
[[noreturn]] void UnsupportedMethod() { hxOleCryptoContainerError(shxOleCryptoContainerUnsupportedMethod); }

quint32 ReadLE32(hxStream& AStream)
{
  char buffer[4];
  AStream.ReadBuffer(buffer, 4);
  return qFromLittleEndian<quint32>(buffer);
}

QByteArray ReadBytes(hxStream& AStream, qint64 ACount)
{
  if (ACount < 0 || ACount > AStream.Remaining()) throw EhxStreamError(QStringLiteral("Stream read error"));
  QByteArray result(qsizetype(ACount), '\0');
  AStream.ReadBuffer(result.data(), ACount);
  return result;
}

QByteArray ReadRest(hxStream& AStream) { return ReadBytes(AStream, AStream.Remaining()); }

// Cut to ASize or padded with APad bytes.
QByteArray Fit(QByteArray ABytes, int ASize, char APad)
{
  if (ABytes.size() > ASize) ABytes.truncate(ASize);
  else if (ABytes.size() < ASize) ABytes.append(QByteArray(ASize - ABytes.size(), APad));
  return ABytes;
}

QByteArray PadToBlock(QByteArray ABytes, int ABlockSize)
{
  const qsizetype rest = ABytes.size() % ABlockSize;
  if (rest != 0) ABytes.append(QByteArray(ABlockSize - rest, '\0'));
  return ABytes;
}

// H0 = H(salt + password as UTF-16LE), then ASpinCount rounds of H(counter + H).
QByteArray SpinHash(hxDigestAlgorithm AAlgorithm, const QString& APassword, const QByteArray& ASalt, qint64 ASpinCount)
{
  QByteArray password = Utf16LE(APassword);
  QByteArray result = hxIteratedPasswordHash(AAlgorithm, ASalt, password, ASpinCount);
  hxWipe(password);
  return result;
}

const QString PrototypeProviderName = QStringLiteral("Microsoft Enhanced RSA and AES Cryptographic Provider (Prototype)");

}  // namespace

std::optional<hxCipherAlgorithm> hxCryptoAPICipherAlgorithm(quint32 AAlgID)
{
  switch (AAlgID) {
    case 0x660E: return hxCipherAlgorithm::AES128;
    case 0x660F: return hxCipherAlgorithm::AES192;
    case 0x6610: return hxCipherAlgorithm::AES256;
    default: return std::nullopt;
  }
}

std::optional<hxDigestAlgorithm> hxCryptoAPIHashAlgorithm(quint32 AAlgID)
{
  switch (AAlgID) {
    case 0x8003: return hxDigestAlgorithm::MD5;
    case 0x8004: return hxDigestAlgorithm::SHA1;
    case 0x800C: return hxDigestAlgorithm::SHA256;
    case 0x800D: return hxDigestAlgorithm::SHA384;
    case 0x800E: return hxDigestAlgorithm::SHA512;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainerEncryptor

ThxOLECryptoContainerEncryptor::~ThxOLECryptoContainerEncryptor() = default;

void ThxOLECryptoContainerEncryptor::Decrypt(hxStream& ASource, hxStream& ATarget)
{
  char buffer[8];
  ASource.ReadBuffer(buffer, 8);
  const quint64 size = qFromLittleEndian<quint64>(buffer);
  // The declared size can be no larger than the encrypted bytes that follow.
  if (size > quint64(ASource.Remaining())) DamagedContent();
  const qint64 start = ATarget.Position();
  DecryptCore(ASource, ATarget);
  if (ATarget.Size() < start + qint64(size)) DamagedContent();
  ATarget.SetSize(start + qint64(size));
}

void ThxOLECryptoContainerEncryptor::Encrypt(hxStream& ASource, hxStream& ATarget)
{
  ATarget.WriteBuffer(LE64(quint64(ASource.Remaining())));
  EncryptCore(ASource, ATarget);
}

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainerEncryptorCryptoAPI

ThxOLECryptoContainerEncryptorCryptoAPI::~ThxOLECryptoContainerEncryptorCryptoAPI() = default;

hxDigestAlgorithm ThxOLECryptoContainerEncryptorCryptoAPI::Digest(quint32 AAlgID) const
{
  const std::optional<hxDigestAlgorithm> digest = hxCryptoAPIHashAlgorithm(AAlgID);
  if (!digest) UnsupportedMethod();
  return *digest;
}

QByteArray ThxOLECryptoContainerEncryptorCryptoAPI::Hash(const QByteArray& ABytes) const
{
  return Hash(ABytes, FHashAlgorithm);
}

QByteArray ThxOLECryptoContainerEncryptorCryptoAPI::Hash(const QByteArray& ABytes, quint32 AAlgID) const
{
  return hxDigest::Of(Digest(AAlgID), ABytes);
}

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainerEncryptorStandard

const ThxOLECryptoContainerEncryptorClass& ThxOLECryptoContainerEncryptorStandard::Class()
{
  static const ThxOLECryptoContainerEncryptorClass result{
    ClassID, "ThxOLECryptoContainerEncryptorStandard",
    [] { return std::unique_ptr<ThxOLECryptoContainerEncryptor>(new ThxOLECryptoContainerEncryptorStandard()); }};
  return result;
}

ThxOLECryptoContainerEncryptorStandard::ThxOLECryptoContainerEncryptorStandard()
{
  FHashAlgorithm = hxCryptoAPIAlgSHA1;
  FCSPName = PrototypeProviderName;
  FFlags = 0x24;
  FCipherChainingMode = 2;
  FCipherAlgorithm = hxCryptoAPIAlgAES128;
  FCipherProvider = 24;
  FKeySize = 128;
}

ThxOLECryptoContainerEncryptorStandard::ThxOLECryptoContainerEncryptorStandard(const QString& APassword)
  : ThxOLECryptoContainerEncryptorStandard()
{
  Initialize(APassword);
}

ThxOLECryptoContainerEncryptorStandard::~ThxOLECryptoContainerEncryptorStandard() { hxWipe(FCipherKey); }

void ThxOLECryptoContainerEncryptorStandard::Load(hxStream& AStream)
{
  FFlags = ReadLE32(AStream);
  const quint32 headerSize = ReadLE32(AStream);
  // Eight fields and a provider name of at most a few hundred characters.
  if (headerSize < 32 || headerSize > 32 + 2048 || qint64(headerSize) > AStream.Remaining()) DamagedHeader();
  ReadLE32(AStream);  // the header's copy of the flags
  ReadLE32(AStream);  // size extra
  FCipherAlgorithm = ReadLE32(AStream);
  FHashAlgorithm = ReadLE32(AStream);
  FKeySize = int(ReadLE32(AStream));
  if (FKeySize == 0) FKeySize = 40;
  if (FKeySize < 40 || FKeySize > 512 || FKeySize % 8 != 0) DamagedHeader();
  FCipherProvider = ReadLE32(AStream);
  ReadLE32(AStream);
  ReadLE32(AStream);
  const QByteArray name = ReadBytes(AStream, headerSize - 32);
  QString text;
  for (qsizetype i = 0; i + 1 < name.size(); i += 2) text.append(QChar(qFromLittleEndian<quint16>(name.constData() + i)));
  while (!text.isEmpty() && (text.back() == QChar(0) || text.back().isSpace())) text.chop(1);
  const qsizetype null = text.indexOf(QChar(0));
  if (null >= 0) text.truncate(null);
  FCSPName = text;

  const quint32 saltSize = ReadLE32(AStream);
  if (saltSize != 16) DamagedHeader();
  FSalt = ReadBytes(AStream, saltSize);
  FEncryptedVerifier = ReadBytes(AStream, 16);
  FVerifierHashSize = int(ReadLE32(AStream));
  if (FVerifierHashSize <= 0 || FVerifierHashSize > 64) DamagedHeader();
  // RC4 encrypts the 20 bytes of the SHA-1 hash as they are; a block cipher pads them to whole
  // blocks. The provider's type tells nothing of it: DSS and AES providers write RC4 too.
  FEncryptedVerifierHash = ReadBytes(AStream, FCipherAlgorithm == hxCryptoAPIAlgRC4 ? 20 : 32);
}

void ThxOLECryptoContainerEncryptorStandard::Save(hxStream& AStream)
{
  const QByteArray name = Utf16LE(FCSPName) + QByteArray(2, '\0');
  AStream.WriteBuffer(LE32(FFlags));
  AStream.WriteBuffer(LE32(quint32(name.size() + 32)));
  AStream.WriteBuffer(LE32(FFlags));
  AStream.WriteBuffer(LE32(0));
  AStream.WriteBuffer(LE32(FCipherAlgorithm));
  AStream.WriteBuffer(LE32(FHashAlgorithm));
  AStream.WriteBuffer(LE32(quint32(FKeySize)));
  AStream.WriteBuffer(LE32(FCipherProvider));
  AStream.WriteBuffer(LE32(0));
  AStream.WriteBuffer(LE32(0));
  AStream.WriteBuffer(name);
  AStream.WriteBuffer(LE32(quint32(FSalt.size())));
  AStream.WriteBuffer(FSalt);
  AStream.WriteBuffer(FEncryptedVerifier);
  AStream.WriteBuffer(LE32(quint32(FVerifierHashSize)));
  AStream.WriteBuffer(FEncryptedVerifierHash);
}

void ThxOLECryptoContainerEncryptorStandard::DeriveKey(const QString& APassword)
{
  const std::optional<hxCipherAlgorithm> cipher = hxCryptoAPICipherAlgorithm(FCipherAlgorithm);
  if (!cipher || FKeySize / 8 != hxBlockCipher::KeySize(*cipher)) UnsupportedMethod();
  const hxDigestAlgorithm digest = Digest(FHashAlgorithm);
  QByteArray hash = SpinHash(digest, APassword, FSalt, 50000);
  hash.append(LE32(0));
  QByteArray final = hxDigest::Of(digest, hash);
  hxWipe(FCipherKey);
  FCipherKey = hxCryptDeriveKey(digest, final, FKeySize / 8);
  hxWipe(hash);
  hxWipe(final);
  FCipherChainingMode = 2;
}

QByteArray ThxOLECryptoContainerEncryptorStandard::CipherProcess(const QByteArray& AData, bool AEncrypt) const
{
  const std::optional<hxCipherAlgorithm> cipher = hxCryptoAPICipherAlgorithm(FCipherAlgorithm);
  if (!cipher || FCipherKey.size() != hxBlockCipher::KeySize(*cipher)) UnsupportedMethod();
  hxBlockCipher block(*cipher, hxCipherMode::ECB, FCipherKey, AEncrypt);
  return block.Process(PadToBlock(AData, hxBlockCipher::BlockSize()));
}

bool ThxOLECryptoContainerEncryptorStandard::CheckPassword(const QString& APassword)
{
  DeriveKey(APassword);
  const QByteArray verifier = CipherProcess(FEncryptedVerifier, false).left(16);
  const QByteArray hash = Hash(verifier);
  const QByteArray stored = CipherProcess(FEncryptedVerifierHash, false);
  return stored.size() >= hash.size() && stored.startsWith(hash);
}

void ThxOLECryptoContainerEncryptorStandard::Initialize(const QString& APassword)
{
  FSalt = hxRandomBytes(16);
  DeriveKey(APassword);
  const QByteArray verifier = hxRandomBytes(hxBlockCipher::BlockSize());
  FEncryptedVerifier = CipherProcess(verifier, true).left(16);
  const QByteArray hash = Hash(verifier);
  FVerifierHashSize = int(hash.size());
  FEncryptedVerifierHash = CipherProcess(Fit(hash, 32, '\0'), true).left(FCipherProvider == 1 ? 20 : 32);
}

void ThxOLECryptoContainerEncryptorStandard::DecryptCore(hxStream& ASource, hxStream& ATarget)
{
  ATarget.WriteBuffer(CipherProcess(ReadRest(ASource), false));
}

void ThxOLECryptoContainerEncryptorStandard::EncryptCore(hxStream& ASource, hxStream& ATarget)
{
  // PKCS #7: a whole block of padding when the size is a multiple of the block.
  QByteArray data = ReadRest(ASource);
  const int pad = hxBlockCipher::BlockSize() - int(data.size() % hxBlockCipher::BlockSize());
  data.append(QByteArray(pad, char(pad)));
  ATarget.WriteBuffer(CipherProcess(data, true));
}

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainerEncryptorAgile

namespace {

const QByteArray BlockKeyVerifierHashInput = QByteArray::fromHex("fea7d2763b4b9e79");
const QByteArray BlockKeyVerifierHashValue = QByteArray::fromHex("d7aa0f6d3061344e");
const QByteArray BlockKeyEncryptedKey = QByteArray::fromHex("146e0be7abacd0d6");
const QByteArray BlockKeyIntegrityKey = QByteArray::fromHex("5fb2ad010cb9e1f6");
const QByteArray BlockKeyIntegrityValue = QByteArray::fromHex("a0677f02b22c8433");

constexpr int AgileSegmentSize = 4096;

ThxXMLNode* ChildByLocalName(const ThxXMLNode* ANode, QStringView AName)
{
  if (!ANode) return nullptr;
  for (int i = 0; i < ANode->Count(); ++i)
    if (ANode->Items(i)->LocalName() == AName) return ANode->Items(i);
  return nullptr;
}

QByteArray Base64(const ThxXMLNode* ANode, QStringView AName)
{
  const auto result = QByteArray::fromBase64Encoding(ANode->Attributes().GetValue(AName));
  if (!result) InternalError();
  return result.decoded;
}

int DigestSize(hxDigestAlgorithm AAlgorithm)
{
  switch (AAlgorithm) {
    case hxDigestAlgorithm::MD5: return 16;
    case hxDigestAlgorithm::SHA1: return 20;
    case hxDigestAlgorithm::SHA256: return 32;
    case hxDigestAlgorithm::SHA384: return 48;
    case hxDigestAlgorithm::SHA512: return 64;
  }
  return 0;
}

}  // namespace

const ThxOLECryptoContainerEncryptorClass& ThxOLECryptoContainerEncryptorAgile::Class()
{
  static const ThxOLECryptoContainerEncryptorClass result{
    ClassID, "ThxOLECryptoContainerEncryptorAgile",
    [] { return std::unique_ptr<ThxOLECryptoContainerEncryptor>(new ThxOLECryptoContainerEncryptorAgile()); }};
  return result;
}

ThxOLECryptoContainerEncryptorAgile::ThxOLECryptoContainerEncryptorAgile() = default;

ThxOLECryptoContainerEncryptorAgile::~ThxOLECryptoContainerEncryptorAgile() { hxWipe(FCryptoKey); }

void ThxOLECryptoContainerEncryptorAgile::Load(hxStream& AStream)
{
  // Four reserved bytes precede the XML descriptor.
  ReadLE32(AStream);
  ThxXMLDocument document;
  try {
    document.LoadFromBytes(ReadRest(AStream));
  } catch (const EhxOLECryptoContainerError&) {
    throw;
  } catch (const EhxException&) {
    DamagedHeader();
  }
  const ThxXMLNode* encryption = ChildByLocalName(document.Root(), u"encryption");
  const ThxXMLNode* keyData = ChildByLocalName(encryption, u"keyData");
  const ThxXMLNode* encryptedKey =
    ChildByLocalName(ChildByLocalName(ChildByLocalName(encryption, u"keyEncryptors"), u"keyEncryptor"), u"encryptedKey");
  if (!keyData || !encryptedKey) DamagedHeader();

  auto readKeyData = [](const ThxXMLNode* ANode, TKeyData& AData) {
    const ThxXMLNodeAttributes& attributes = ANode->Attributes();
    AData.Salt = Base64(ANode, u"saltValue");
    const QString chaining = attributes.GetValueAsString(u"cipherChaining", QStringLiteral("ChainingModeCBC"));
    if (chaining == QLatin1String("ChainingModeCBC")) AData.ChainingMode = hxCipherMode::CBC;
    else if (chaining == QLatin1String("ChainingModeCFB")) AData.ChainingMode = hxCipherMode::CFB8;
    else UnsupportedMethod();
    AData.BlockSize = attributes.GetValueAsInteger(u"blockSize", 0);
    AData.KeyBits = attributes.GetValueAsInteger(u"keyBits", 0);
    AData.HashSize = attributes.GetValueAsInteger(u"hashSize", 0);
    const QString cipher = attributes.GetValueAsString(u"cipherAlgorithm", QStringLiteral("AES"));
    if (cipher != QLatin1String("AES")) UnsupportedMethod();
    switch (AData.KeyBits) {
      case 128: AData.Cipher = hxCipherAlgorithm::AES128; break;
      case 192: AData.Cipher = hxCipherAlgorithm::AES192; break;
      case 256: AData.Cipher = hxCipherAlgorithm::AES256; break;
      default: UnsupportedMethod();
    }
    if (AData.BlockSize != hxBlockCipher::BlockSize()) UnsupportedMethod();
    const QString hash = attributes.GetValueAsString(u"hashAlgorithm", QStringLiteral("SHA1"));
    if (hash == QLatin1String("SHA1")) AData.Hash = hxDigestAlgorithm::SHA1;
    else if (hash == QLatin1String("SHA256")) AData.Hash = hxDigestAlgorithm::SHA256;
    else if (hash == QLatin1String("SHA384")) AData.Hash = hxDigestAlgorithm::SHA384;
    else if (hash == QLatin1String("SHA512")) AData.Hash = hxDigestAlgorithm::SHA512;
    else if (hash == QLatin1String("MD5")) AData.Hash = hxDigestAlgorithm::MD5;
    else UnsupportedMethod();
    if (AData.HashSize != DigestSize(AData.Hash)) UnsupportedMethod();
    if (AData.Salt.isEmpty() || AData.Salt.size() > 65536) DamagedHeader();
  };
  readKeyData(keyData, FKeyData);
  readKeyData(encryptedKey, FPasswordKey);
  bool ok = false;
  FSpinCount = encryptedKey->Attributes().GetValueAsString(u"spinCount").toLongLong(&ok);
  if (!ok || FSpinCount < 0 || FSpinCount > MaxSpinCount) DamagedHeader();
  FEncryptedVerifierHashInput = Base64(encryptedKey, u"encryptedVerifierHashInput");
  FEncryptedVerifierHashValue = Base64(encryptedKey, u"encryptedVerifierHashValue");
  FEncryptedKey = Base64(encryptedKey, u"encryptedKeyValue");
  FSalt = FPasswordKey.Salt;
  FKeySize = FPasswordKey.KeyBits;
  FCipherChainingMode = FPasswordKey.ChainingMode == hxCipherMode::CBC ? 1 : 4;

  FEncryptedHmacKey.clear();
  FEncryptedHmacValue.clear();
  if (const ThxXMLNode* integrity = ChildByLocalName(encryption, u"dataIntegrity")) {
    FEncryptedHmacKey = Base64(integrity, u"encryptedHmacKey");
    FEncryptedHmacValue = Base64(integrity, u"encryptedHmacValue");
  }
}

QByteArray ThxOLECryptoContainerEncryptorAgile::AgileDecrypt(const TKeyData& AData, const QByteArray& AKey,
                                                             const QByteArray& AIV, const QByteArray& AValue) const
{
  hxBlockCipher cipher(AData.Cipher, AData.ChainingMode, AKey, false);
  return cipher.Process(PadToBlock(AValue, AData.BlockSize), Fit(AIV, AData.BlockSize, char(0x36)));
}

bool ThxOLECryptoContainerEncryptorAgile::CheckPassword(const QString& APassword)
{
  const TKeyData& data = FPasswordKey;
  QByteArray hash = SpinHash(data.Hash, APassword, data.Salt, FSpinCount);
  auto keyFor = [&](const QByteArray& ABlockKey) {
    return Fit(hxDigest::Of(data.Hash, hash + ABlockKey), data.KeyBits / 8, char(0x36));
  };
  QByteArray key = keyFor(BlockKeyVerifierHashInput);
  const QByteArray input = AgileDecrypt(data, key, data.Salt, FEncryptedVerifierHashInput);
  hxWipe(key);
  key = keyFor(BlockKeyVerifierHashValue);
  const QByteArray value = AgileDecrypt(data, key, data.Salt, FEncryptedVerifierHashValue);
  hxWipe(key);
  const QByteArray computed = hxDigest::Of(data.Hash, input.left(data.Salt.size()));
  if (computed != value.left(data.HashSize)) {
    hxWipe(hash);
    return false;
  }
  key = keyFor(BlockKeyEncryptedKey);
  hxWipe(FCryptoKey);
  FCryptoKey = AgileDecrypt(data, key, data.Salt, FEncryptedKey).left(FKeyData.KeyBits / 8);
  hxWipe(key);
  hxWipe(hash);
  if (FCryptoKey.size() != FKeyData.KeyBits / 8) InternalError();
  return true;
}

void ThxOLECryptoContainerEncryptorAgile::Decrypt(hxStream& ASource, hxStream& ATarget)
{
  if (!FEncryptedHmacKey.isEmpty() || !FEncryptedHmacValue.isEmpty()) {
    // The HMAC covers the whole "EncryptedPackage" stream, its size field included.
    const qint64 start = ASource.Position();
    const QByteArray package = ReadRest(ASource);
    ASource.Seek(start, hxsoBeginning);
    const TKeyData& data = FKeyData;
    auto iv = [&](const QByteArray& ABlockKey) { return hxDigest::Of(data.Hash, data.Salt + ABlockKey); };
    QByteArray hmacKey = AgileDecrypt(data, FCryptoKey, iv(BlockKeyIntegrityKey), FEncryptedHmacKey).left(data.HashSize);
    const QByteArray hmacValue = AgileDecrypt(data, FCryptoKey, iv(BlockKeyIntegrityValue), FEncryptedHmacValue).left(data.HashSize);
    const QByteArray computed = hxHMAC(data.Hash, hmacKey, package);
    hxWipe(hmacKey);
    if (computed != hmacValue) hxOleCryptoContainerError(shxOleCryptoContainerIntegrityError);
  }
  ThxOLECryptoContainerEncryptor::Decrypt(ASource, ATarget);
}

void ThxOLECryptoContainerEncryptorAgile::DecryptCore(hxStream& ASource, hxStream& ATarget)
{
  const TKeyData& data = FKeyData;
  hxBlockCipher cipher(data.Cipher, data.ChainingMode, FCryptoKey, false);
  QByteArray segment(AgileSegmentSize, '\0');
  for (quint32 index = 0;; ++index) {
    const qint64 got = ASource.Read(segment.data(), AgileSegmentSize);
    if (got <= 0) break;
    QByteArray piece = PadToBlock(segment.left(qsizetype(got)), data.BlockSize);
    const QByteArray iv = Fit(hxDigest::Of(data.Hash, data.Salt + LE32(index)), data.BlockSize, char(0x36));
    const QByteArray plain = cipher.Process(piece, iv);
    ATarget.WriteBuffer(plain.constData(), got);
    if (got < AgileSegmentSize) break;
  }
}

void ThxOLECryptoContainerEncryptorAgile::EncryptCore(hxStream&, hxStream&) { InternalError(); }
void ThxOLECryptoContainerEncryptorAgile::Initialize(const QString&) { InternalError(); }
void ThxOLECryptoContainerEncryptorAgile::Save(hxStream&) { InternalError(); }

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainerEncryptors

namespace {

std::vector<const ThxOLECryptoContainerEncryptorClass*>& EncryptorClasses()
{
  static std::vector<const ThxOLECryptoContainerEncryptorClass*> classes;
  return classes;
}

}  // namespace

void ThxOLECryptoContainerEncryptors::Register(const ThxOLECryptoContainerEncryptorClass& AClass)
{
  auto& classes = EncryptorClasses();
  if (std::find(classes.begin(), classes.end(), &AClass) == classes.end()) classes.push_back(&AClass);
}

void ThxOLECryptoContainerEncryptors::Unregister(const ThxOLECryptoContainerEncryptorClass& AClass)
{
  auto& classes = EncryptorClasses();
  classes.erase(std::remove(classes.begin(), classes.end(), &AClass), classes.end());
}

bool ThxOLECryptoContainerEncryptors::FindByID(quint32 AID, const ThxOLECryptoContainerEncryptorClass*& AClass)
{
  for (const ThxOLECryptoContainerEncryptorClass* item : EncryptorClasses())
    if (item->ID == AID) {
      AClass = item;
      return true;
    }
  AClass = nullptr;
  return false;
}

namespace {
// The published kind of an encryption version (major number in the low word, minor one in the
// high word); empty for any other version.
QString EncryptionKindName(quint32 AID)
{
  const quint32 major = AID & 0xFFFF, minor = AID >> 16;
  if (minor == 2 && major >= 2 && major <= 4) return QStringLiteral("Standard Encryption");
  if (minor == 3 && (major == 3 || major == 4)) return QStringLiteral("Extensible Encryption");
  if (minor == 4 && major == 4) return QStringLiteral("Agile Encryption");
  return QString();
}

QString EncryptionVersionText(quint32 AID) { return QStringLiteral("%1.%2").arg(AID & 0xFFFF).arg(AID >> 16); }
}  // namespace

const ThxOLECryptoContainerEncryptorClass& ThxOLECryptoContainerEncryptors::GetByID(quint32 AID)
{
  const ThxOLECryptoContainerEncryptorClass* result = nullptr;
  if (FindByID(AID, result)) return *result;
  // The published kinds are named; any other version is told with its numbers beside the kinds
  // that are registered.
  const quint32 major = AID & 0xFFFF, minor = AID >> 16;
  const QString kind = EncryptionKindName(AID);
  if (!kind.isEmpty()) hxOleCryptoContainerError(shxOleCryptoContainerUnsupportedEncryption, {kind, qint64(major), qint64(minor)});
  QStringList supported;
  for (const ThxOLECryptoContainerEncryptorClass* item : EncryptorClasses()) {
    const QString name = EncryptionKindName(item->ID);
    supported << QStringLiteral("%1 (version %2)").arg(name.isEmpty() ? QString::fromLatin1(item->Name) : name, EncryptionVersionText(item->ID));
  }
  if (supported.isEmpty()) supported << QStringLiteral("none");
  hxOleCryptoContainerError(shxOleCryptoContainerUnsupportedEncryptor,
                            {qint64(major), qint64(minor), qint64(AID), supported.join(QStringLiteral(", "))});
}

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainer

namespace {

const QString EncryptionInfoName = QStringLiteral("EncryptionInfo");
const QString EncryptedPackageName = QStringLiteral("EncryptedPackage");

}  // namespace

bool ThxOLECryptoContainer::IsOurStream(hxStream& AStream)
{
  const qint64 position = AStream.Position();
  bool result = false;
  try {
    if (hxIsOLEStream(AStream)) {
      ThxOLEDocument document(&AStream, dmReading);
      result = document.FindByName(EncryptionInfoName) && document.FindByName(EncryptedPackageName);
    }
  } catch (...) {
    result = false;
  }
  AStream.Seek(position, hxsoBeginning);
  return result;
}

bool ThxOLECryptoContainer::Decrypt(hxStream& ASourceStream, std::unique_ptr<hxMemoryStream>& ATargetStream,
                                    QString& APassword, const ThxOLECryptoContainerGetPasswordFunc& AGetPasswordFunc,
                                    int AGetPasswordAttemptCount)
{
  ATargetStream.reset();
  if (!hxIsOLEStream(ASourceStream)) return false;
  ThxOLEDocument document(&ASourceStream, dmReading);
  ThxOLEDocumentDirectoryEntry* info = document.FindByName(EncryptionInfoName);
  ThxOLEDocumentDirectoryEntry* package = document.FindByName(EncryptedPackageName);
  if (!info || !package) return false;
  // Both streams are there but hold nothing: a damaged document, not one of another kind.
  if (!info->Data()) DamagedHeader();
  if (!package->Data()) hxOleCryptoContainerError(shxOleCryptoContainerEmptyContent);

  hxStream& infoStream = *info->Data();
  infoStream.Seek(0, hxsoBeginning);
  quint32 version = 0;
  try {
    version = ReadLE32(infoStream);
  } catch (const EhxStreamError&) {
    DamagedHeader();
  }
  std::unique_ptr<ThxOLECryptoContainerEncryptor> encryptor = ThxOLECryptoContainerEncryptors::GetByID(version).Create();
  auto target = std::make_unique<hxMemoryStream>();
  try {
    encryptor->Load(infoStream);
  } catch (const EhxStreamError&) {
    DamagedHeader();
  }
  int attempts = 0;
  for (;;) {
    if (!APassword.isEmpty() && encryptor->CheckPassword(APassword)) {
      hxStream& packageStream = *package->Data();
      packageStream.Seek(0, hxsoBeginning);
      try {
        encryptor->Decrypt(packageStream, *target);
      } catch (const EhxStreamError&) {
        DamagedContent();
      }
      target->Seek(0, hxsoBeginning);
      ATargetStream = std::move(target);
      return true;
    }
    if (attempts >= AGetPasswordAttemptCount) hxOleCryptoContainerError(shxOleCryptoContainerInvalidPassword);
    if (!AGetPasswordFunc) hxOleCryptoContainerError(shxOleCryptoContainerPasswordNeeded);
    ++attempts;
    if (!AGetPasswordFunc(APassword)) hxAbort();
  }
}

bool ThxOLECryptoContainer::Decrypt(hxStream& ASourceStream, std::unique_ptr<hxMemoryStream>& ATargetStream,
                                    const ThxOLECryptoContainerGetPasswordFunc& AGetPasswordFunc, int AGetPasswordAttemptCount)
{
  QString password;
  const bool result = Decrypt(ASourceStream, ATargetStream, password, AGetPasswordFunc, AGetPasswordAttemptCount);
  hxWipe(password);
  return result;
}

bool ThxOLECryptoContainer::Decrypt(hxStream& ASourceStream, const QString& APassword,
                                    std::unique_ptr<hxMemoryStream>& ATargetStream)
{
  QString password = APassword;
  const bool result = Decrypt(ASourceStream, ATargetStream, password, nullptr, 0);
  hxWipe(password);
  return result;
}

void ThxOLECryptoContainer::Encrypt(hxStream& ASourceStream, hxStream& ATargetStream, const QString& APassword,
                                    const ThxOLECryptoContainerEncryptorClass& AEncryptorClass)
{
  std::unique_ptr<ThxOLECryptoContainerEncryptor> encryptor = AEncryptorClass.Create();
  encryptor->Initialize(APassword);
  Encrypt(ASourceStream, ATargetStream, *encryptor);
}

void ThxOLECryptoContainer::Encrypt(hxStream& ASourceStream, hxStream& ATargetStream, ThxOLECryptoContainerEncryptor& AEncryptor)
{
  ThxOLEDocument document(&ATargetStream, dmWriting);
  document.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
  hxStream* info = document.CreateStream(nullptr, EncryptionInfoName);
  info->WriteBuffer(LE32(AEncryptor.ID()));
  AEncryptor.Save(*info);
  ASourceStream.Seek(0, hxsoBeginning);
  AEncryptor.Encrypt(ASourceStream, *document.CreateStream(nullptr, EncryptedPackageName));

  auto stream = [&](const QString& APath) {
    const QStringList parts = APath.split(QLatin1Char('/'));
    ThxOLEDocumentDirectoryEntry* parent = document.RootEntry();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) parent = document.CreateDirEntry(parts[i], ET_STORAGE, parent, true);
    return document.CreateStream(parent, parts.last());
  };
  const QString dataSpaces = QString(QChar(6)) + QStringLiteral("DataSpaces/");
  ThxOLECryptoContainerDataSpaces::WriteVersion(*stream(dataSpaces + QStringLiteral("Version")));
  ThxOLECryptoContainerDataSpaces::WriteDataSpaceMap(*stream(dataSpaces + QStringLiteral("DataSpaceMap")));
  ThxOLECryptoContainerDataSpaces::WriteDataSpaceDefinition(
    *stream(dataSpaces + QStringLiteral("DataSpaceInfo/StrongEncryptionDataSpace")));
  ThxOLECryptoContainerDataSpaces::WriteDataTransformInfo(*stream(
    dataSpaces + QStringLiteral("TransformInfo/StrongEncryptionTransform/") + QChar(6) + QStringLiteral("Primary")));
  document.Commit();
}

// ---------------------------------------------------------------------------------------------
// ThxOLECryptoContainerDataSpaces

namespace {

// A 4-byte byte count, the UTF-16 bytes, and 2 zero bytes when that leaves the data 2 bytes short
// of a multiple of 4.
QByteArray UnicodeString(const QString& AText)
{
  const QByteArray bytes = Utf16LE(AText);
  QByteArray result = LE32(quint32(bytes.size())) + bytes;
  if (bytes.size() % 4 == 2) result.append(QByteArray(2, '\0'));
  return result;
}

QByteArray Version(quint16 AMajor, quint16 AMinor)
{
  QByteArray result(4, '\0');
  qToLittleEndian(AMajor, result.data());
  qToLittleEndian(AMinor, result.data() + 2);
  return result;
}

QByteArray Versions() { return Version(1, 0) + Version(1, 0) + Version(1, 0); }

}  // namespace

void ThxOLECryptoContainerDataSpaces::WriteVersion(hxStream& AStream)
{
  AStream.WriteBuffer(UnicodeString(QStringLiteral("Microsoft.Container.DataSpaces")) + Versions());
}

void ThxOLECryptoContainerDataSpaces::WriteDataSpaceMap(hxStream& AStream)
{
  const QByteArray body = LE32(1) + LE32(0) + UnicodeString(EncryptedPackageName) +
                          UnicodeString(QStringLiteral("StrongEncryptionDataSpace"));
  AStream.WriteBuffer(LE32(8) + LE32(1) + LE32(quint32(body.size() + 4)) + body);
}

void ThxOLECryptoContainerDataSpaces::WriteDataSpaceDefinition(hxStream& AStream)
{
  AStream.WriteBuffer(LE32(8) + LE32(1) + UnicodeString(QStringLiteral("StrongEncryptionTransform")));
}

void ThxOLECryptoContainerDataSpaces::WriteDataTransformInfo(hxStream& AStream)
{
  const QByteArray id = UnicodeString(QStringLiteral("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}"));
  AStream.WriteBuffer(LE32(quint32(8 + id.size())) + LE32(1) + id +
                      UnicodeString(QStringLiteral("Microsoft.Container.EncryptionTransform")) + Versions() + LE32(0) +
                      LE32(0) + LE32(0) + LE32(4));
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

void AddContainerTexts(ThxProductResourceStrings& AProduct)
{
  AProduct.Add(&shxOleCryptoContainerInternalError);
  AProduct.Add(&shxOleCryptoContainerInvalidPassword);
  AProduct.Add(&shxOleCryptoContainerUnsupportedEncryptor);
  AProduct.Add(&shxOleCryptoContainerIntegrityError);
  AProduct.Add(&shxOleCryptoContainerDamagedHeader);
  AProduct.Add(&shxOleCryptoContainerDamagedContent);
  AProduct.Add(&shxOleCryptoContainerUnsupportedMethod);
  AProduct.Add(&shxOleCryptoContainerPasswordNeeded);
  AProduct.Add(&shxOleCryptoContainerUnsupportedEncryption);
  AProduct.Add(&shxOleCryptoContainerEmptyContent);
}

int GRegistrationCount = 0;

}  // namespace

void RegisterOLECryptoContainer()
{
  if (GRegistrationCount++ > 0) return;
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(hxOleCryptoContainerProductName), &AddContainerTexts);
  ThxOLECryptoContainerEncryptors::Register(ThxOLECryptoContainerEncryptorAgile::Class());
  ThxOLECryptoContainerEncryptors::Register(ThxOLECryptoContainerEncryptorStandard::Class());
}

void UnregisterOLECryptoContainer()
{
  if (GRegistrationCount == 0 || --GRegistrationCount > 0) return;
  ThxOLECryptoContainerEncryptors::Unregister(ThxOLECryptoContainerEncryptorStandard::Class());
  ThxOLECryptoContainerEncryptors::Unregister(ThxOLECryptoContainerEncryptorAgile::Class());
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(hxOleCryptoContainerProductName), &AddContainerTexts);
}
