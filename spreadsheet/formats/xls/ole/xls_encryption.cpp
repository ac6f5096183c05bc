#include "spreadsheet/formats/xls/ole/xls_encryption.h"

#include "spreadsheet/formats/xls/ole/ole_bytes.h"
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

using hxole::LE32;
using hxole::Utf16LE;

[[noreturn]] void UnsupportedAlgorithm()
{
  throw EhxSpreadSheetReaderError(QStringLiteral("Unsupported Encryption Algorithm"));
}

[[noreturn]] void InternalError(const char* AClassName)
{
  throw EhxSpreadSheetReaderError(hxFormatResString(shxErrorInternal, {QString::fromLatin1(AClassName)}));
}

}  // namespace

ThxXLSAbstractEncryptor::~ThxXLSAbstractEncryptor() = default;

// ---------------------------------------------------------------------------------------------
// ThxXLSCustomEncryptor

ThxXLSCustomEncryptor::~ThxXLSCustomEncryptor() { hxWipe(FPasswordHash); }

bool ThxXLSCustomEncryptor::CheckPassword(const QString& APassword)
{
  hxWipe(FPasswordHash);
  FPasswordHash = CalculatePasswordHash(APassword, FSalt);
  SetBlockKey(FPasswordHash, 0);
  QByteArray verifier = FEncryptedVerifier;
  QByteArray verifierHash = FEncryptedVerifierHash;
  DecryptBlock(verifier);
  DecryptBlock(verifierHash);
  // The keystream of the workbook starts afresh at the first Decrypt.
  FBlockNumber = -1;
  FPosition = 0;
  return hxDigest::Of(CreateHashAlgorithm(), verifier) == verifierHash;
}

void ThxXLSCustomEncryptor::Skip(qint64 APosition, qint64 ACount)
{
  const qint64 target = APosition + ACount;
  const qint64 block = target / BlockSize;
  if (block != FBlockNumber || ACount < 0) {
    FBlockNumber = block;
    SetBlockKey(FPasswordHash, block);
    QByteArray scratch(int(target % BlockSize), '\0');
    DecryptBlock(scratch);
  } else if (ACount > 0) {
    QByteArray scratch(qsizetype(ACount), '\0');
    DecryptBlock(scratch);
  }
}

void ThxXLSCustomEncryptor::Decrypt(char* AData, qint64 APosition, qint64 ACount)
{
  if (ACount <= 0 || APosition < 0) return;
  Skip(FPosition, APosition - FPosition);
  qint64 position = APosition;
  qint64 count = ACount;
  char* data = AData;
  while ((position + count) / BlockSize != FBlockNumber) {
    const qint64 n = BlockSize - position % BlockSize;
    DecryptBlock(data, n);
    data += n;
    position += n;
    count -= n;
    ++FBlockNumber;
    SetBlockKey(FPasswordHash, FBlockNumber);
  }
  DecryptBlock(data, count);
  FPosition = position + count;
}

// ---------------------------------------------------------------------------------------------
// ThxXLSStandardEncryptor

QByteArray ThxXLSStandardEncryptor::CalculatePasswordHash(const QString& APassword, const QByteArray& ASalt) const
{
  if (ASalt.size() != 16) InternalError("ThxXLSStandardEncryptor");
  QByteArray password = Utf16LE(APassword.left(255));
  QByteArray first = hxDigest::Of(hxDigestAlgorithm::MD5, password);
  hxWipe(password);
  const QByteArray unit = first.left(5) + ASalt;
  hxWipe(first);
  hxDigest digest(hxDigestAlgorithm::MD5);
  for (int i = 0; i < 16; ++i) digest.Add(unit);
  return digest.Final();
}

void ThxXLSStandardEncryptor::SetBlockKey(const QByteArray& APasswordHash, qint64 ABlockNumber)
{
  QByteArray key = hxDigest::Of(hxDigestAlgorithm::MD5, APasswordHash.left(5) + LE32(quint32(ABlockNumber)));
  FRC4Key.SetKey(key);
  hxWipe(key);
}

void ThxXLSStandardEncryptor::Initialize(const QString& APassword)
{
  FSalt = hxRandomBytes(16);
  hxWipe(FPasswordHash);
  FPasswordHash = CalculatePasswordHash(APassword, FSalt);
  QByteArray verifier = hxRandomBytes(16);
  QByteArray verifierHash = hxDigest::Of(hxDigestAlgorithm::MD5, verifier);
  SetBlockKey(FPasswordHash, 0);
  DecryptBlock(verifier);
  DecryptBlock(verifierHash);
  FEncryptedVerifier = verifier;
  FEncryptedVerifierHash = verifierHash;
  FBlockNumber = -1;
  FPosition = 0;
}

void ThxXLSStandardEncryptor::Load(hxStreamReader& AReader)
{
  if (AReader.ReadWord() != 1) UnsupportedAlgorithm();
  FSalt = AReader.ReadBytes(16);
  FEncryptedVerifier = AReader.ReadBytes(16);
  FEncryptedVerifierHash = AReader.ReadBytes(16);
}

void ThxXLSStandardEncryptor::Save(hxStreamWriter& AWriter)
{
  AWriter.WriteWord(1);
  AWriter.WriteRaw(FSalt);
  AWriter.WriteRaw(FEncryptedVerifier);
  AWriter.WriteRaw(FEncryptedVerifierHash);
}

// ---------------------------------------------------------------------------------------------
// ThxXLSStrongEncryptor

namespace {

// Reads the CryptoAPI header and verifier exactly as the Standard descriptor of encrypted packages.
class ThxXLSStrongEncryptionHelper : public ThxOLECryptoContainerEncryptorStandard {};

}  // namespace

void ThxXLSStrongEncryptor::Initialize(const QString&) { InternalError("ThxXLSStrongEncryptor"); }
void ThxXLSStrongEncryptor::Encrypt(char*, qint64, qint64) { InternalError("ThxXLSStrongEncryptor"); }
void ThxXLSStrongEncryptor::Save(hxStreamWriter&) { InternalError("ThxXLSStrongEncryptor"); }

void ThxXLSStrongEncryptor::Load(hxStreamReader& AReader)
{
  if (AReader.ReadWord() != 2) hxOleCryptoContainerError(shxOleCryptoContainerDamagedHeader);
  ThxXLSStrongEncryptionHelper helper;
  try {
    helper.Load(AReader.Stream());
  } catch (const EhxStreamError&) {
    hxOleCryptoContainerError(shxOleCryptoContainerDamagedHeader);
  }
  const std::optional<hxDigestAlgorithm> hash = hxCryptoAPIHashAlgorithm(helper.HashAlgorithm());
  if (helper.CipherAlgorithm() != hxCryptoAPIAlgRC4 || !hash) hxOleCryptoContainerError(shxOleCryptoContainerUnsupportedMethod);
  // RC4 keys of 40 to 128 bits.
  if (helper.KeySize() < 40 || helper.KeySize() > 128) hxOleCryptoContainerError(shxOleCryptoContainerUnsupportedMethod);
  FProvider = helper.CipherProvider();
  FCipherAlgorithm = helper.CipherAlgorithm();
  FHashAlgorithm = *hash;
  FKeySize = helper.KeySize();
  FSalt = helper.Salt();
  FEncryptedVerifier = helper.EncryptedVerifier();
  FEncryptedVerifierHash = helper.EncryptedVerifierHash();
}

QByteArray ThxXLSStrongEncryptor::CalculatePasswordHash(const QString& APassword, const QByteArray& ASalt) const
{
  QByteArray input = ASalt + Utf16LE(APassword);
  QByteArray result = hxDigest::Of(FHashAlgorithm, input);
  hxWipe(input);
  return result;
}

void ThxXLSStrongEncryptor::SetBlockKey(const QByteArray& APasswordHash, qint64 ABlockNumber)
{
  QByteArray key = hxDigest::Of(FHashAlgorithm, APasswordHash + LE32(quint32(ABlockNumber)));
  key.truncate(FKeySize / 8);
  // A 40-bit key is its 5 bytes followed by 11 zero bytes, as CryptoAPI imports it.
  if (FKeySize == 40) key.append(QByteArray(11, '\0'));
  FCipherKey.SetKey(key);
  hxWipe(key);
}

// ---------------------------------------------------------------------------------------------
// ThxXLSXorEncryptor

namespace {

const quint16 XorInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                    0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
const unsigned char XorPadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                       0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// The key matrix: 15 rows of 7 entries, one row per password character from the last. Each row runs
// the CRC-CCITT shift register (polynomial 0x1021) over 7 steps; the next row up starts 8 steps
// further on, from 0x1021 in the last row.
const std::array<quint16, 105>& XorMatrix()
{
  static const std::array<quint16, 105> matrix = [] {
    std::array<quint16, 105> result{};
    auto step = [](quint16 AValue) { return quint16((AValue << 1) ^ ((AValue & 0x8000) ? 0x1021 : 0)); };
    quint16 value = 0x1021;
    for (int row = 14; row >= 0; --row) {
      for (int column = 0; column < 7; ++column) {
        result[std::size_t(row * 7 + column)] = value;
        value = step(value);
      }
      value = step(value);
    }
    return result;
  }();
  return matrix;
}

unsigned char XorRor(unsigned char AByte1, unsigned char AByte2)
{
  const auto value = static_cast<unsigned char>(AByte1 ^ AByte2);
  return static_cast<unsigned char>((value >> 1) | (value << 7));
}

}  // namespace

QByteArray ThxXLSXorEncryptor::PasswordBytes(const QString& APassword)
{
  // Each character as one byte: its low byte, or its high byte when the low one is 0.
  QByteArray result;
  for (qsizetype i = 0; i < APassword.size() && result.size() < 15; ++i) {
    const quint16 c = APassword[i].unicode();
    result.append(char((c & 0xFF) ? (c & 0xFF) : (c >> 8)));
  }
  return result;
}

quint16 ThxXLSXorEncryptor::CreatePasswordVerifier(const QByteArray& APassword)
{
  quint16 verifier = 0;
  QByteArray bytes;
  bytes.append(char(APassword.size()));
  bytes.append(APassword);
  for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
    const quint16 high = (verifier & 0x4000) ? 1 : 0;
    verifier = quint16(((verifier << 1) & 0x7FFF) | high);
    verifier ^= static_cast<unsigned char>(bytes[i]);
  }
  return verifier ^ 0xCE4B;
}

quint16 ThxXLSXorEncryptor::CreateXorKey(const QByteArray& APassword)
{
  if (APassword.isEmpty()) return 0;
  quint16 key = XorInitialCode[APassword.size() - 1];
  int element = 104;
  for (qsizetype i = APassword.size() - 1; i >= 0; --i) {
    unsigned char c = static_cast<unsigned char>(APassword[i]);
    for (int bit = 0; bit < 7; ++bit) {
      if (c & 0x40) key ^= XorMatrix()[std::size_t(element)];
      c = static_cast<unsigned char>(c << 1);
      --element;
    }
  }
  return key;
}

QByteArray ThxXLSXorEncryptor::CreateXorArray(const QByteArray& APassword)
{
  const quint16 key = CreateXorKey(APassword);
  const auto high = static_cast<unsigned char>(key >> 8);
  const auto low = static_cast<unsigned char>(key & 0xFF);
  QByteArray result(16, '\0');
  auto put = [&](qsizetype AIndex, unsigned char AValue) { result[AIndex] = char(AValue); };
  auto password = [&](qsizetype AIndex) { return static_cast<unsigned char>(APassword[AIndex]); };
  qsizetype index = APassword.size();
  if (index % 2 == 1) {
    put(index, XorRor(XorPadArray[0], high));
    --index;
    put(index, XorRor(password(APassword.size() - 1), low));
  }
  while (index > 0) {
    --index;
    put(index, XorRor(password(index), high));
    --index;
    put(index, XorRor(password(index), low));
  }
  index = 15;
  qsizetype pad = 15 - APassword.size();
  while (pad > 0) {
    put(index, XorRor(XorPadArray[pad], high));
    --index;
    --pad;
    put(index, XorRor(XorPadArray[pad], low));
    --index;
    --pad;
  }
  return result;
}

void ThxXLSXorEncryptor::Initialize(const QString&) { InternalError("ThxXLSXorEncryptor"); }
void ThxXLSXorEncryptor::Encrypt(char*, qint64, qint64) { InternalError("ThxXLSXorEncryptor"); }
void ThxXLSXorEncryptor::Save(hxStreamWriter&) { InternalError("ThxXLSXorEncryptor"); }

void ThxXLSXorEncryptor::Load(hxStreamReader& AReader)
{
  FKey = AReader.ReadWord();
  FVerifier = AReader.ReadWord();
}

bool ThxXLSXorEncryptor::CheckPassword(const QString& APassword)
{
  QByteArray bytes = PasswordBytes(APassword);
  const bool result = !bytes.isEmpty() && CreatePasswordVerifier(bytes) == FVerifier && CreateXorKey(bytes) == FKey;
  if (result) {
    hxWipe(FXorArray);
    FXorArray = CreateXorArray(bytes);
  }
  hxWipe(bytes);
  return result;
}

void ThxXLSXorEncryptor::Decrypt(char* AData, qint64 APosition, qint64 ACount)
{
  if (FXorArray.size() != 16) InternalError("ThxXLSXorEncryptor");
  for (qint64 i = 0; i < ACount; ++i) {
    auto value = static_cast<unsigned char>(AData[i] ^ FXorArray[qsizetype((APosition + i + FRecordSize) % 16)]);
    AData[i] = char(static_cast<unsigned char>((value >> 5) | (value << 3)));
  }
}

// ---------------------------------------------------------------------------------------------
// ThxXLSEncryptors

int hxXLSEncryptedDataOffset(quint16 ARecordType)
{
  switch (ARecordType) {
    case 0x0809:  // BOF
    case 0x002F:  // FILEPASS
    case 0x00E1:  // INTERFACEHDR
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
      return -1;
    case 0x0085:  // BOUNDSHEET
      return 4;
    default:
      return 0;
  }
}

std::unique_ptr<ThxXLSAbstractEncryptor> ThxXLSEncryptors::CreateEncryptor(int AVersion)
{
  if (AVersion == 1) return std::make_unique<ThxXLSStandardEncryptor>();
  if (AVersion >= 2 && AVersion <= 4) return std::make_unique<ThxXLSStrongEncryptor>();
  UnsupportedAlgorithm();
}
