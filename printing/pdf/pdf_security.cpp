/*
 * Derives the keys and dictionary entries of PDF's standard security handler and encrypts buffers
 * with them. Create picks the helper and runs Initialize, where each step reads what the earlier
 * ones stored: flags, file identifier and owner key feed the file key, which feeds the user key.
 * Afterwards EncryptBuffer mixes the file key with an object number for each buffer, and the
 * dictionary's WriteHeader prints the derived values.
 */
#include "printing/pdf/pdf_security.h"
#include "printing/pdf/pdf_texts.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/crypto.h"

#include <QUuid>

namespace {

// Readers pad with the same bytes, so changing one makes files that no password opens.
const unsigned char Padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                   0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                   0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

QByteArray PaddingBytes() { return QByteArray(reinterpret_cast<const char*>(Padding), 32); }

QByteArray MD5(const QByteArray& ABytes) { return hxDigest::Of(hxDigestAlgorithm::MD5, ABytes); }

// Each call sets up a new cipher, so the key stream starts at its beginning. AData is a copy; the
// caller's bytes stay as they are.
QByteArray RC4(const QByteArray& AKey, QByteArray AData)
{
  hxRC4 cipher(AKey);
  cipher.Apply(AData);
  return AData;
}

QByteArray XorKey(const QByteArray& AKey, int AValue)
{
  QByteArray key = AKey;
  for (char& c : key) c = char(c ^ AValue);
  return key;
}

// The high bits set in AStart make the result negative: 0xFFFFFFC0 with pdaPrint and
// pdaContentCopy gives 0xFFFFFFD4, written as -44.
qint32 ActionFlags(quint32 AStart, ThxPSPDFDocumentActions A)
{
  quint32 flags = AStart;
  if (A.Contains(pdaPrint)) flags |= 0x4;
  if (A.Contains(pdaContentEdit)) flags |= 0x8;
  if (A.Contains(pdaContentCopy)) flags |= 0x10;
  if (A.Contains(pdaComment)) flags |= 0x20;
  return qint32(flags);
}

}  // namespace

QByteArray hxPSPDFPaddedPassword(const QString& APassword)
{
  if (!hxAnsiCodec::CanEncode(APassword))
    throw EhxPSPDFException(hxCoreLoadLocalizedResString(shxPDFPasswordCodePage));
  // A password of 5 characters is followed by the first 27 padding bytes, an empty one becomes the
  // whole padding, and from 32 characters on nothing is added.
  QByteArray bytes = hxAnsiCodec::Encode(APassword).left(32);
  bytes.append(PaddingBytes().left(32 - bytes.size()));
  return bytes;
}

// --- The dictionary

void ThxPSPDFEncryptCustomInfo::WriteHeader(ThxPSPDFWriter& AWriter)
{
  AWriter.WriteString(QStringLiteral("/Filter /Standard"));
  AWriter.WriteString(QStringLiteral("/O <") + QString::fromLatin1(FHelper.OwnerKey().toHex().toUpper()) + QLatin1Char('>'));
  AWriter.WriteString(QStringLiteral("/U <") + QString::fromLatin1(FHelper.UserKey().toHex().toUpper()) + QLatin1Char('>'));
  AWriter.WriteString(QStringLiteral("/P %1").arg(FHelper.EncryptionFlags()));
  AWriter.WriteString(QStringLiteral("/V %1").arg(FHelper.Version()));
  AWriter.WriteString(QStringLiteral("/R %1").arg(FHelper.Revision()));
  if (FHelper.KeyBytes() == 16) AWriter.WriteString(QStringLiteral("/Length 128"));
}

// --- The helpers

std::unique_ptr<ThxPSPDFEncryptCustomHelper> ThxPSPDFEncryptCustomHelper::Create(const ThxPSPDFSecurityOptions& AOptions)
{
  std::unique_ptr<ThxPSPDFEncryptCustomHelper> helper;
  if (AOptions.KeyLength == pekl40)
    helper = std::make_unique<ThxPSPDFEncrypt40Helper>();
  else
    helper = std::make_unique<ThxPSPDFEncrypt128Helper>();
  // Initialize calls virtual methods of the derived class, so it has to wait until the object is
  // fully constructed.
  helper->Initialize(AOptions);
  return helper;
}

ThxPSPDFEncryptCustomHelper::~ThxPSPDFEncryptCustomHelper() { hxWipe(FKey); }

void ThxPSPDFEncryptCustomHelper::Initialize(const ThxPSPDFSecurityOptions& AOptions)
{
  FEnabled = AOptions.Enabled;
  if (!FEnabled) return;
  QByteArray user = hxPSPDFPaddedPassword(AOptions.UserPassword);
  // Without an owner password the user password takes its place.
  QByteArray owner = AOptions.OwnerPassword.isEmpty() ? user : hxPSPDFPaddedPassword(AOptions.OwnerPassword);
  CreateFileID();
  FEncryptionFlags = CalculateEncryptionFlags(AOptions.AllowActions);
  FOwnerKey = CalculateOwnerKey(owner, user);
  CalculateKey(user);
  FUserKey = CalculateUserKey();
  hxWipe(user);
  hxWipe(owner);
}

void ThxPSPDFEncryptCustomHelper::CreateFileID()
{
  FFileKey = MD5(QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1());
  FFileID = FFileKey.toHex();
}

// Encrypts the user password under a key made from the owner's, so a reader given the owner
// password can recover the user's. At 40 bits this is one RC4 pass; at 128 bits 19 more follow,
// each with the key XORed by its pass number.
QByteArray ThxPSPDFEncryptCustomHelper::CalculateOwnerKey(const QByteArray& AOwnerPassword, const QByteArray& AUserPassword) const
{
  QByteArray digest = MD5(AOwnerPassword);
  for (int i = 0; i < HashRounds(); ++i) digest = MD5(digest);
  const QByteArray key = digest.left(KeyBytes());
  QByteArray result = RC4(key, AUserPassword);
  if (HashRounds() > 0)
    for (int i = 1; i <= 19; ++i) result = RC4(XorKey(key, i), result);
  hxWipe(digest);
  return result;
}

void ThxPSPDFEncryptCustomHelper::CalculateKey(const QByteArray& AUserPassword)
{
  const quint32 flags = quint32(FEncryptionFlags);
  QByteArray input = AUserPassword + FOwnerKey;
  // The flags go in low byte first: -44 is added as D4 FF FF FF. They must equal the value written
  // as /P, or readers derive another key.
  for (int shift = 0; shift < 32; shift += 8) input.append(char((flags >> shift) & 0xFF));
  input.append(FFileKey);
  QByteArray digest = MD5(input);
  for (int i = 0; i < HashRounds(); ++i) digest = MD5(digest.left(KeyBytes()));
  FKey = digest.left(KeyBytes());
  hxWipe(input);
  hxWipe(digest);
}

// The key stream restarts with each call, so a string or stream must be passed whole, not in
// pieces. The length does not change.
void ThxPSPDFEncryptCustomHelper::EncryptBuffer(char* ABuffer, qint64 ABufferSize, int AObjectIndex) const
{
  if (!FEnabled || ABufferSize <= 0) return;
  QByteArray input = FKey;
  // Three bytes of the object number, low byte first, then two for generation 0: object 258 adds
  // 02 01 00 00 00.
  input.append(char(AObjectIndex & 0xFF));
  input.append(char((AObjectIndex >> 8) & 0xFF));
  input.append(char((AObjectIndex >> 16) & 0xFF));
  input.append(2, '\0');
  // Five bytes longer than the file key, but at most 16: 10 bytes at 40 bits, 16 at 128 bits.
  QByteArray key = MD5(input).left(std::min<int>(int(FKey.size()) + 5, 16));
  hxRC4 cipher(key);
  cipher.Apply(ABuffer, ABufferSize);
  hxWipe(input);
  hxWipe(key);
}

void ThxPSPDFEncryptCustomHelper::PopulateExportList(ThxPSPDFObjectList& AList)
{
  if (FEnabled) FInfo.PopulateExportList(AList);
}

qint32 ThxPSPDFEncrypt40Helper::CalculateEncryptionFlags(ThxPSPDFDocumentActions AAllowActions) const
{
  return ActionFlags(0xFFFFFFC0u, AAllowActions);
}

QByteArray ThxPSPDFEncrypt40Helper::CalculateUserKey() const { return RC4(FKey, PaddingBytes()); }

qint32 ThxPSPDFEncrypt128Helper::CalculateEncryptionFlags(ThxPSPDFDocumentActions AAllowActions) const
{
  // This start value also clears the bits of the two actions added below; with every action
  // allowed the result is 0xFFFFFCFC, or -772.
  qint32 flags = ActionFlags(0xFFFFF0C0u, AAllowActions);
  if (AAllowActions.Contains(pdaDocumentAssemble)) flags |= 0x400;
  if (AAllowActions.Contains(pdaPrintHighResolution)) flags |= 0x800;
  return flags;
}

QByteArray ThxPSPDFEncrypt128Helper::CalculateUserKey() const
{
  QByteArray digest = MD5(PaddingBytes() + FFileKey);
  // Pass 0 uses the key unchanged, so there are 20 passes in all. Readers compare just these 16
  // bytes; the tail fills /U up to 32.
  for (int i = 0; i <= 19; ++i) digest = RC4(XorKey(FKey, i), digest);
  // The tail is arbitrary: printable bytes from the secure generator.
  QByteArray tail = hxRandomBytes(16);
  for (char& c : tail) c = char(32 + static_cast<unsigned char>(c) % 200);
  return digest + tail;
}
