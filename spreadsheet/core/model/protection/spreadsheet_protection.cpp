/*
 * Derives password hashes, checks passwords against them, and holds a sheet's permissions. Two
 * schemes exist side by side: a key folded from at most 15 password bytes, and a salted digest
 * repeated a given number of times. The calculator does the arithmetic and keeps no state; the
 * info classes store its results and call it again with their stored parameters to test a
 * password. A factory given a password, or a successful check, also leaves the plain text in the
 * info. The permissions are a separate array of flags that takes no part in the password work.
 */
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"

#include "platform/core/crypto.h"
#include "platform/core/hx_exception.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Digests through the platform's crypto unit

namespace {

// Adapts the platform digest to the abstract interface, so the iteration code below works with any
// algorithm GetHashAlgorithm can build.
class TPlatformHash : public ThxHashAlgorithm {
public:
  explicit TPlatformHash(hxDigestAlgorithm AAlgorithm) : FDigest(AAlgorithm) {}
  void Reset() override { FDigest.Reset(); }
  void Add(const QByteArray& ABytes) override { FDigest.Add(ABytes); }
  QByteArray GetHash() override
  {
    // The copy in FLastHash matters: the CalculatePasswordHash overloads that return nothing leave
    // their result there, and callers fetch it through LastHash.
    FLastHash = FDigest.Final();
    return FLastHash;
  }

private:
  hxDigest FDigest;
};

// Two bytes per UTF-16 unit, low byte first, without byte order mark or terminator: "a" gives 61
// 00. Splitting by shifts keeps the digest input the same on any machine byte order.
QByteArray Utf16LE(const QString& AText)
{
  QByteArray result;
  result.reserve(AText.size() * 2);
  for (QChar c : AText) {
    result.append(char(c.unicode() & 0xFF));
    result.append(char(c.unicode() >> 8));
  }
  return result;
}

// Low byte first, so 1 gives 01 00 00 00. Serves both the round counter of the digest and the
// 32-bit key.
QByteArray CounterBytes(quint32 ACounter)
{
  QByteArray result(4, '\0');
  for (int i = 0; i < 4; ++i) result[i] = char((ACounter >> (8 * i)) & 0xFF);
  return result;
}

// The InitialCode and XorMatrix tables of the Office binary document XOR key derivation (method 1).
constexpr quint16 GInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                      0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// Fifteen rows of seven: a row for each character position, a column for each of the low seven
// bits of that character.
constexpr quint16 GXorMatrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

}  // namespace

QByteArray hxSpreadSheetRandomSalt(int ACount)
{
  QByteArray result(ACount, '\0');
  for (int i = 0; i < ACount; ++i) {
    // Zero marks "not drawn yet", so a zero byte is drawn again. Redrawing, rather than
    // substituting a fixed value, favours none of the other 255 values.
    char b = 0;
    while (b == 0) b = hxRandomBytes(1).at(0);
    result[i] = b;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Calculator

QByteArray ThxPasswordHashCodeCalculator::CalculatePasswordBytes(const QString& APassword)
{
  QByteArray result;
  const int n = std::min<int>(int(APassword.size()), 15);
  for (int i = 0; i < n; ++i) {
    const ushort c = APassword.at(i).unicode();
    // U+0141 gives 0x41, the same byte as "A", while U+0100 has a zero low byte and gives 0x01.
    result.append(char((c & 0xFF) ? (c & 0xFF) : (c >> 8)));
  }
  return result;
}

// Folds the bytes from last to first into a 15-bit value, then the length, then a constant. For
// the single byte 0x61: 0x61, rotated to 0xC2, XOR length 1 gives 0xC3, XOR 0xCE4B gives 0xCE88.
// No bytes at all give 0xCE4B.
int ThxPasswordHashCodeCalculator::CalculateKeyLowWord(const QByteArray& ABytes)
{
  int h = 0;
  // Rotates left within 15 bits, bit 14 returning as bit 0, before mixing in the byte. As b stays
  // below 0x100, h never exceeds 0x7FFF, so the final constant leaves bit 15 set in every result.
  auto step = [&](int b) { h = ((((h >> 14) & 1) | ((h << 1) & 0x7FFF)) ^ b); };
  for (int i = int(ABytes.size()) - 1; i >= 0; --i) step(quint8(ABytes[i]));
  step(int(ABytes.size()));
  return h ^ 0xCE4B;
}

int ThxPasswordHashCodeCalculator::CalculateKeyHighWord(const QByteArray& ABytes)
{
  const int n = int(ABytes.size());
  // The length picks the start value and the first matrix row, so any other length would index
  // outside both tables.
  if (n < 1 || n > 15) return 0;
  int key = GInitialCode[n - 1];
  for (int i = 0; i < n; ++i) {
    const quint8 b = quint8(ABytes[i]);
    // Rows are aligned to the end: the last byte always uses row 14, the first row 15 - n. Bit 7
    // is ignored. For the single byte 0x61, bits 0, 5 and 6 select 0x1021, 0x2462 and 0x48C4,
    // turning 0xE1F0 into 0x9D77.
    for (int j = 0; j < 7; ++j)
      if (b & (1 << j)) key ^= GXorMatrix[(15 - n + i) * 7 + j];
  }
  return key;
}

quint32 ThxPasswordHashCodeCalculator::CalculateKey(const QString& APassword)
{
  // An empty password has key 0 here, although the low word alone would be 0xCE4B.
  if (APassword.isEmpty()) return 0;
  const QByteArray bytes = CalculatePasswordBytes(APassword);
  const quint32 H = quint32(CalculateKeyHighWord(bytes));
  const quint32 L = quint32(CalculateKeyLowWord(bytes));
  // Swaps the bytes of both words and puts the high word in the lower half. For "a", H = 0x9D77
  // and L = 0xCE88 give 0x88CE779D, which CounterBytes writes as 9D 77 CE 88: both words in order,
  // high byte first.
  return ((H >> 8) & 0xFF) | ((H & 0xFF) << 8) | (((L >> 8) & 0xFF) << 16) | ((L & 0xFF) << 24);
}

QByteArray ThxPasswordHashCodeCalculator::CalculateLegacyPasswordHash(const QString& APassword)
{
  // Empty means no hash at all, unlike CalculateRichEditPasswordHash with None, which returns four
  // zero bytes.
  if (APassword.isEmpty()) return QByteArray();
  return CounterBytes(CalculateKey(APassword));
}

// A single unsalted SHA-1 round over the UTF-16 text; an empty password still yields a 20-byte
// digest.
QByteArray ThxPasswordHashCodeCalculator::CalculateOpenOfficePasswordHash(const QString& APassword)
{
  TPlatformHash hash(hxDigestAlgorithm::SHA1);
  hash.Add(Utf16LE(APassword));
  return hash.GetHash();
}

std::unique_ptr<ThxHashAlgorithm> ThxPasswordHashCodeCalculator::GetHashAlgorithm(ThxHashAlgorithmType AType)
{
  switch (AType) {
    case ThxHashAlgorithmType::None: return nullptr;
    case ThxHashAlgorithmType::MD5: return std::make_unique<TPlatformHash>(hxDigestAlgorithm::MD5);
    case ThxHashAlgorithmType::SHA1: return std::make_unique<TPlatformHash>(hxDigestAlgorithm::SHA1);
    case ThxHashAlgorithmType::SHA256: return std::make_unique<TPlatformHash>(hxDigestAlgorithm::SHA256);
    case ThxHashAlgorithmType::SHA384: return std::make_unique<TPlatformHash>(hxDigestAlgorithm::SHA384);
    case ThxHashAlgorithmType::SHA512: return std::make_unique<TPlatformHash>(hxDigestAlgorithm::SHA512);
    default:
      // MD2 and MD4 are not offered by the crypto library's default provider.
      throw EhxException(QStringLiteral("Unsupported hash algorithm (Code: %1).").arg(int(AType)));
  }
}

// Computes one digest of salt then password, followed by ASpinCount rounds, so a count of 0 or
// less leaves just the first digest. The order of the Add calls is part of the result: changing it
// makes stored hashes stop matching.
void ThxPasswordHashCodeCalculator::CalculatePasswordHash(const QByteArray& APassword, const QByteArray& ASalt, int ASpinCount,
                                                          ThxHashAlgorithm& AHash, bool AIteratorFirst)
{
  AHash.Reset();
  AHash.Add(ASalt);
  AHash.Add(APassword);
  QByteArray h = AHash.GetHash();
  for (int counter = 0; counter < ASpinCount; ++counter) {
    AHash.Reset();
    // The counter starts at 0 and goes before or after the previous digest. The strong info and
    // the rich edit hash both put it after.
    if (AIteratorFirst) {
      AHash.Add(CounterBytes(quint32(counter)));
      AHash.Add(h);
    } else {
      AHash.Add(h);
      AHash.Add(CounterBytes(quint32(counter)));
    }
    h = AHash.GetHash();
  }
}

void ThxPasswordHashCodeCalculator::CalculatePasswordHash(const QString& APassword, const QByteArray& ASalt, int ASpinCount,
                                                          ThxHashAlgorithm& AHash, bool AIteratorFirst)
{
  CalculatePasswordHash(Utf16LE(APassword), ASalt, ASpinCount, AHash, AIteratorFirst);
}

QByteArray ThxPasswordHashCodeCalculator::CalculatePasswordHash(const QString& APassword, const QByteArray& ASalt, int ASpinCount,
                                                                ThxHashAlgorithmType AHashType, bool AIteratorFirst)
{
  std::unique_ptr<ThxHashAlgorithm> hash = GetHashAlgorithm(AHashType);
  // None yields an empty array, whereas an algorithm without a digest raises from
  // GetHashAlgorithm.
  if (!hash) return QByteArray();
  CalculatePasswordHash(APassword, ASalt, ASpinCount, *hash, AIteratorFirst);
  return hash->LastHash();
}

QByteArray ThxPasswordHashCodeCalculator::CalculateRichEditPasswordHash(const QString& APassword, const QByteArray& ASalt,
                                                                        int ASpinCount, ThxHashAlgorithmType AHashType)
{
  if (AHashType == ThxHashAlgorithmType::None) {
    return CounterBytes(CalculateKey(APassword));
  }
  std::unique_ptr<ThxHashAlgorithm> hash = GetHashAlgorithm(AHashType);
  // The digest runs over the key's hex text, not the password: "a" becomes "88CE779D", 16 bytes in
  // UTF-16. Passwords with equal keys therefore share a hash for the same salt and count. None was
  // handled above, so hash is not null here.
  CalculatePasswordHash(Utf16LE(KeyToHex(CalculateKey(APassword))), ASalt, ASpinCount, *hash, false);
  return hash->LastHash();
}

// Padding to eight digits matters because the text is hashed: key 0 must be "00000000".
QString ThxPasswordHashCodeCalculator::KeyToHex(quint32 AKey) { return QStringLiteral("%1").arg(AKey, 8, 16, QLatin1Char('0')).toUpper(); }


// ---------------------------------------------------------------------------------------------
// Infos

bool ThxSpreadSheetCustomProtectionInfo::CheckPassword(const QString& APassword)
{
  // A failed check leaves the previously stored password in place.
  if (!DoCheckPassword(APassword)) return false;
  FPassword = APassword;
  return true;
}

// Runs after construction, from the factories, because a virtual call in the base constructor
// would not reach the derived DoSetPassword.
void ThxSpreadSheetCustomProtectionInfo::InitPassword(const QString& APassword)
{
  FPassword = APassword;
  DoSetPassword(APassword);
}

Ref<ThxSpreadSheetStandardProtectionInfo> ThxSpreadSheetStandardProtectionInfo::Create(const QString& APassword)
{
  Ref<ThxSpreadSheetStandardProtectionInfo> result(new ThxSpreadSheetStandardProtectionInfo());
  result->InitPassword(APassword);
  return result;
}

Ref<ThxSpreadSheetStandardProtectionInfo> ThxSpreadSheetStandardProtectionInfo::CreateFromKey(quint16 AKeyWord)
{
  Ref<ThxSpreadSheetStandardProtectionInfo> result(new ThxSpreadSheetStandardProtectionInfo());
  // Password() stays empty until a CheckPassword succeeds.
  result->FKeyWord = AKeyWord;
  return result;
}

// Compares only the low word. Since computed words always have bit 15 set, a stored key below
// 0x8000 matches no password, and an empty password matches only 0xCE4B.
bool ThxSpreadSheetStandardProtectionInfo::DoCheckPassword(const QString& APassword)
{
  return quint16(ThxPasswordHashCodeCalculator::CalculateKeyLowWord(ThxPasswordHashCodeCalculator::CalculatePasswordBytes(APassword))) ==
         FKeyWord;
}

void ThxSpreadSheetStandardProtectionInfo::DoSetPassword(const QString& APassword)
{
  FKeyWord = quint16(ThxPasswordHashCodeCalculator::CalculateKeyLowWord(ThxPasswordHashCodeCalculator::CalculatePasswordBytes(APassword)));
}

QString ThxSpreadSheetStandardProtectionInfo::KeyWordAsString() const
{
  return QStringLiteral("%1").arg(FKeyWord, 4, 16, QLatin1Char('0')).toUpper();
}

void ThxSpreadSheetStandardProtectionInfo::SetKeyWordAsString(const QString& AValue)
{
  // Short text is padded on the left, so "1F" reads as 0x001F; of longer text only the first four
  // characters count.
  QString text = AValue;
  while (text.size() < 4) text.prepend(QLatin1Char('0'));
  quint16 key = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = QStringView(text).mid(i, 1).toString().toInt(nullptr, 16);
    bool ok = false;
    QStringView(text).mid(i, 1).toString().toInt(&ok, 16);
    // Moves the digits read so far to their places in a four-digit key: "12G4" stops at i = 2 with
    // 0x12 and becomes 0x1200.
    if (!ok) {
      // Only the digits before the first other character count; the rest of the key stays 0.
      key = quint16(key << (4 * (4 - i)));
      break;
    }
    key = quint16((key << 4) | digit);
  }
  FKeyWord = key;
}

Ref<ThxSpreadSheetStrongProtectionInfo> ThxSpreadSheetStrongProtectionInfo::Create(const QString& APassword)
{
  Ref<ThxSpreadSheetStrongProtectionInfo> result(new ThxSpreadSheetStrongProtectionInfo());
  result->InitPassword(APassword);
  return result;
}

Ref<ThxSpreadSheetStrongProtectionInfo> ThxSpreadSheetStrongProtectionInfo::CreateFromHash(ThxHashAlgorithmType AAlgorithm,
                                                                                         const QByteArray& AHash,
                                                                                         const QByteArray& ASalt, int ASpinCount)
{
  Ref<ThxSpreadSheetStrongProtectionInfo> result(new ThxSpreadSheetStrongProtectionInfo());
  result->FHashAlgorithm = AAlgorithm;
  result->FHashValue = AHash;
  result->FSaltValue = ASalt;
  // Goes through the setter so that a count read from a file is capped too.
  result->SetSpinCount(ASpinCount);
  return result;
}

void ThxSpreadSheetStrongProtectionInfo::SetSpinCount(int AValue) { FSpinCount = std::min(AValue, MaxSpinCount); }

void ThxSpreadSheetStrongProtectionInfo::SetHashValueAsString(const QString& AValue)
{
  // Qt's default decoding skips characters outside the Base64 alphabet instead of failing.
  FHashValue = QByteArray::fromBase64(AValue.toLatin1());
}

void ThxSpreadSheetStrongProtectionInfo::SetSaltValueAsString(const QString& AValue)
{
  FSaltValue = QByteArray::fromBase64(AValue.toLatin1());
}

QByteArray ThxSpreadSheetStrongProtectionInfo::CalculateHash(const QString& APassword) const
{
  return ThxPasswordHashCodeCalculator::CalculatePasswordHash(APassword, FSaltValue, std::min(FSpinCount, MaxSpinCount),
                                                              FHashAlgorithm, false);
}

bool ThxSpreadSheetStrongProtectionInfo::DoCheckPassword(const QString& APassword)
{
  QByteArray hash;
  try {
    if (FHashAlgorithm == ThxHashAlgorithmType::None) return false;
    hash = CalculateHash(APassword);
  } catch (const EhxException&) {
    return false;  // an algorithm without a digest here accepts no password
  }
  // A computed digest is never empty, so an info without a stored hash accepts no password.
  return !hash.isEmpty() && hash.size() == FHashValue.size() && hash == FHashValue;
}

void ThxSpreadSheetStrongProtectionInfo::DoSetPassword(const QString& APassword)
{
  // Count, algorithm and salt must be set before CalculateHash, which reads all three. Any values
  // loaded earlier are replaced.
  FSpinCount = 10000;
  FHashAlgorithm = ThxHashAlgorithmType::SHA256;
  FSaltValue = hxSpreadSheetRandomSalt(64);
  FHashValue = CalculateHash(APassword);
}

// ---------------------------------------------------------------------------------------------
// Sheet options

ThxSpreadSheetSheetProtectionOptions::ThxSpreadSheetSheetProtectionOptions(std::function<void()> AOnChange)
  : ThxSpreadSheetCustomProtectionOptions(std::move(AOnChange))
{
  // The other nine permissions start denied. Writing the array directly raises no change
  // notification during construction.
  FPermissions[pAllowEditContainers] = true;
  FPermissions[pAllowSelectLockedCells] = true;
  FPermissions[pAllowSelectUnlockedCells] = true;
}

// Notifies only on a real change. AIndex must be 0 to 11 and is not checked. The link between the
// two selection permissions is kept by their own setters, not here.
void ThxSpreadSheetSheetProtectionOptions::SetPermission(int AIndex, bool AValue)
{
  if (FPermissions[std::size_t(AIndex)] == AValue) return;
  FPermissions[std::size_t(AIndex)] = AValue;
  Changed();
}

void ThxSpreadSheetSheetProtectionOptions::SetAllowSelectLockedCells(bool AValue)
{
  // Locked cells may be selectable only while unlocked ones are. Granting the unlocked permission
  // first keeps that true even inside the first change notification; one call can raise two.
  if (AValue) SetPermission(pAllowSelectUnlockedCells, true);
  SetPermission(pAllowSelectLockedCells, AValue);
}

void ThxSpreadSheetSheetProtectionOptions::SetAllowSelectUnlockedCells(bool AValue)
{
  // The same rule in reverse: the locked permission is withdrawn before the unlocked one.
  if (!AValue) SetPermission(pAllowSelectLockedCells, false);
  SetPermission(pAllowSelectUnlockedCells, AValue);
}

void ThxSpreadSheetSheetProtectionOptions::Assign(const ThxSpreadSheetCustomProtectionOptions& ASource)
{
  ThxSpreadSheetCustomProtectionOptions::Assign(ASource);
  // Options of another kind pass on only the inherited part. Copying the array whole takes both
  // selection flags together and raises Changed here even if nothing differs.
  if (auto* source = dynamic_cast<const ThxSpreadSheetSheetProtectionOptions*>(&ASource)) {
    FPermissions = source->FPermissions;
    Changed();
  }
}
