#include "platform/core/crypto.h"

#include "platform/core/hx_exception.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

const EVP_MD* EvpDigest(hxDigestAlgorithm AAlgorithm)
{
  switch (AAlgorithm) {
    case hxDigestAlgorithm::MD5: return EVP_md5();
    case hxDigestAlgorithm::SHA1: return EVP_sha1();
    case hxDigestAlgorithm::SHA256: return EVP_sha256();
    case hxDigestAlgorithm::SHA384: return EVP_sha384();
    case hxDigestAlgorithm::SHA512: return EVP_sha512();
  }
  return nullptr;
}

}  // namespace

struct hxDigest::TContext {
  const EVP_MD* MD = nullptr;
  EVP_MD_CTX* Context = nullptr;
  ~TContext() { EVP_MD_CTX_free(Context); }
};

hxDigest::hxDigest(hxDigestAlgorithm AAlgorithm) : FAlgorithm(AAlgorithm), FContext(std::make_unique<TContext>())
{
  FContext->MD = EvpDigest(AAlgorithm);
  FContext->Context = EVP_MD_CTX_new();
  if (!FContext->MD || !FContext->Context) throw EhxException(QStringLiteral("Digest initialisation failed"));
  Reset();
}

hxDigest::~hxDigest() = default;

int hxDigest::Size() const { return EVP_MD_get_size(FContext->MD); }

void hxDigest::Reset()
{
  if (EVP_DigestInit_ex(FContext->Context, FContext->MD, nullptr) != 1)
    throw EhxException(QStringLiteral("Digest initialisation failed"));
}

void hxDigest::Add(const char* AData, std::size_t ASize) { EVP_DigestUpdate(FContext->Context, AData, ASize); }

QByteArray hxDigest::Final()
{
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(FContext->Context, digest, &length);
  Reset();
  return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QByteArray hxDigest::Of(hxDigestAlgorithm AAlgorithm, const QByteArray& ABytes)
{
  hxDigest digest(AAlgorithm);
  digest.Add(ABytes);
  return digest.Final();
}

QByteArray hxRandomBytes(int ACount)
{
  QByteArray result(ACount > 0 ? ACount : 0, '\0');
  if (ACount > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(result.data()), ACount) != 1)
    throw EhxException(QStringLiteral("No random bytes available"));
  return result;
}

QByteArray hxIteratedPasswordHash(hxDigestAlgorithm AAlgorithm, const QByteArray& ASalt, const QByteArray& APassword,
                                  qint64 ASpinCount)
{
  const EVP_MD* md = EvpDigest(AAlgorithm);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!md || !context) throw EhxException(QStringLiteral("Digest initialisation failed"));
  unsigned char buffer[4 + EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool ok = EVP_DigestInit_ex(context, md, nullptr) == 1 && EVP_DigestUpdate(context, ASalt.constData(), std::size_t(ASalt.size())) == 1 &&
            EVP_DigestUpdate(context, APassword.constData(), std::size_t(APassword.size())) == 1 &&
            EVP_DigestFinal_ex(context, buffer + 4, &length) == 1;
  for (qint64 i = 0; ok && i < ASpinCount; ++i) {
    const auto counter = quint32(i);
    buffer[0] = static_cast<unsigned char>(counter & 0xFF);
    buffer[1] = static_cast<unsigned char>((counter >> 8) & 0xFF);
    buffer[2] = static_cast<unsigned char>((counter >> 16) & 0xFF);
    buffer[3] = static_cast<unsigned char>(counter >> 24);
    ok = EVP_DigestInit_ex(context, md, nullptr) == 1 && EVP_DigestUpdate(context, buffer, 4 + length) == 1 &&
         EVP_DigestFinal_ex(context, buffer + 4, &length) == 1;
  }
  EVP_MD_CTX_free(context);
  if (!ok) throw EhxException(QStringLiteral("Digest initialisation failed"));
  QByteArray result(reinterpret_cast<const char*>(buffer + 4), int(length));
  OPENSSL_cleanse(buffer, sizeof buffer);
  return result;
}

QByteArray hxHMAC(hxDigestAlgorithm AAlgorithm, const QByteArray& AKey, const QByteArray& ABytes)
{
  unsigned char result[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EvpDigest(AAlgorithm), AKey.constData(), int(AKey.size()), reinterpret_cast<const unsigned char*>(ABytes.constData()),
            std::size_t(ABytes.size()), result, &length))
    throw EhxException(QStringLiteral("Digest initialisation failed"));
  return QByteArray(reinterpret_cast<const char*>(result), int(length));
}

QByteArray hxCryptDeriveKey(hxDigestAlgorithm AAlgorithm, const QByteArray& AHash, int AKeyLength)
{
  QByteArray inner(64, char(0x36));
  QByteArray outer(64, char(0x5C));
  for (qsizetype i = 0; i < AHash.size() && i < 64; ++i) {
    inner[i] = char(inner[i] ^ AHash[i]);
    outer[i] = char(outer[i] ^ AHash[i]);
  }
  QByteArray result = hxDigest::Of(AAlgorithm, inner) + hxDigest::Of(AAlgorithm, outer);
  result.truncate(std::max(AKeyLength, 0));
  hxWipe(inner);
  hxWipe(outer);
  return result;
}

// ---------------------------------------------------------------------------------------------
// RC4

hxRC4::~hxRC4() { OPENSSL_cleanse(FState, sizeof FState); }

void hxRC4::SetKey(const QByteArray& AKey)
{
  if (AKey.isEmpty() || AKey.size() > 256) throw EhxException(QStringLiteral("Invalid cipher key"));
  for (int i = 0; i < 256; ++i) FState[i] = static_cast<unsigned char>(i);
  const auto* key = reinterpret_cast<const unsigned char*>(AKey.constData());
  const int length = int(AKey.size());
  unsigned char j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<unsigned char>(j + FState[i] + key[i % length]);
    std::swap(FState[i], FState[j]);
  }
  FI = 0;
  FJ = 0;
}

void hxRC4::Apply(char* AData, qint64 ACount)
{
  unsigned char i = FI;
  unsigned char j = FJ;
  for (qint64 k = 0; k < ACount; ++k) {
    i = static_cast<unsigned char>(i + 1);
    j = static_cast<unsigned char>(j + FState[i]);
    std::swap(FState[i], FState[j]);
    AData[k] = char(static_cast<unsigned char>(AData[k]) ^ FState[static_cast<unsigned char>(FState[i] + FState[j])]);
  }
  FI = i;
  FJ = j;
}

void hxRC4::Skip(qint64 ACount)
{
  unsigned char i = FI;
  unsigned char j = FJ;
  for (qint64 k = 0; k < ACount; ++k) {
    i = static_cast<unsigned char>(i + 1);
    j = static_cast<unsigned char>(j + FState[i]);
    std::swap(FState[i], FState[j]);
  }
  FI = i;
  FJ = j;
}

// ---------------------------------------------------------------------------------------------
// Block ciphers

namespace {

const EVP_CIPHER* EvpCipher(hxCipherAlgorithm AAlgorithm, hxCipherMode AMode)
{
  switch (AAlgorithm) {
    case hxCipherAlgorithm::AES128:
      return AMode == hxCipherMode::ECB ? EVP_aes_128_ecb() : AMode == hxCipherMode::CBC ? EVP_aes_128_cbc() : EVP_aes_128_cfb8();
    case hxCipherAlgorithm::AES192:
      return AMode == hxCipherMode::ECB ? EVP_aes_192_ecb() : AMode == hxCipherMode::CBC ? EVP_aes_192_cbc() : EVP_aes_192_cfb8();
    case hxCipherAlgorithm::AES256:
      return AMode == hxCipherMode::ECB ? EVP_aes_256_ecb() : AMode == hxCipherMode::CBC ? EVP_aes_256_cbc() : EVP_aes_256_cfb8();
  }
  return nullptr;
}

}  // namespace

struct hxBlockCipher::TContext {
  const EVP_CIPHER* Cipher = nullptr;
  EVP_CIPHER_CTX* Context = nullptr;
  ~TContext() { EVP_CIPHER_CTX_free(Context); }
};

hxBlockCipher::hxBlockCipher(hxCipherAlgorithm AAlgorithm, hxCipherMode AMode, const QByteArray& AKey, bool AEncrypt)
  : FMode(AMode), FContext(std::make_unique<TContext>()), FKey(AKey), FEncrypt(AEncrypt)
{
  FContext->Cipher = EvpCipher(AAlgorithm, AMode);
  FContext->Context = EVP_CIPHER_CTX_new();
  if (!FContext->Cipher || !FContext->Context || AKey.size() != KeySize(AAlgorithm))
    throw EhxException(QStringLiteral("Invalid cipher key"));
}

hxBlockCipher::~hxBlockCipher() { hxWipe(FKey); }

int hxBlockCipher::KeySize(hxCipherAlgorithm AAlgorithm)
{
  switch (AAlgorithm) {
    case hxCipherAlgorithm::AES128: return 16;
    case hxCipherAlgorithm::AES192: return 24;
    case hxCipherAlgorithm::AES256: return 32;
  }
  return 0;
}

QByteArray hxBlockCipher::Process(const QByteArray& AData, const QByteArray& AIV)
{
  if (FMode != hxCipherMode::CFB8 && AData.size() % BlockSize() != 0)
    throw EhxException(QStringLiteral("The data is no whole number of cipher blocks"));
  if (FMode != hxCipherMode::ECB && AIV.size() != BlockSize()) throw EhxException(QStringLiteral("Invalid cipher key"));
  EVP_CIPHER_CTX* context = FContext->Context;
  const auto* key = reinterpret_cast<const unsigned char*>(FKey.constData());
  const auto* iv = FMode == hxCipherMode::ECB ? nullptr : reinterpret_cast<const unsigned char*>(AIV.constData());
  if (EVP_CipherInit_ex(context, FContext->Cipher, nullptr, key, iv, FEncrypt ? 1 : 0) != 1)
    throw EhxException(QStringLiteral("Cipher initialisation failed"));
  EVP_CIPHER_CTX_set_padding(context, 0);
  QByteArray result(AData.size() + BlockSize(), '\0');
  int length = 0;
  int last = 0;
  if (EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(result.data()), &length,
                       reinterpret_cast<const unsigned char*>(AData.constData()), int(AData.size())) != 1 ||
      EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(result.data()) + length, &last) != 1)
    throw EhxException(QStringLiteral("Cipher operation failed"));
  result.truncate(length + last);
  return result;
}

void hxWipe(QByteArray& ABytes)
{
  if (!ABytes.isEmpty()) OPENSSL_cleanse(ABytes.data(), std::size_t(ABytes.size()));
  ABytes.clear();
}

void hxWipe(QString& AText)
{
  if (!AText.isEmpty()) OPENSSL_cleanse(AText.data(), std::size_t(AText.size()) * sizeof(QChar));
  AText.clear();
}

// ---------------------------------------------------------------------------------------------
// X.509 certificates

namespace {

// The default provider and the legacy one (RC2-40 and 3DES of older PKCS #12 files), once; a
// system without the legacy provider still reads AES-protected files.
void LoadProviders()
{
  static std::once_flag once;
  static OSSL_PROVIDER* standard = nullptr;
  static OSSL_PROVIDER* legacy = nullptr;
  std::call_once(once, [] {
    standard = OSSL_PROVIDER_load(nullptr, "default");
    ERR_set_mark();
    legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    ERR_pop_to_mark();
    // Unloaded before the library's own clean-up, which was registered before.
    std::atexit([] {
      if (legacy) OSSL_PROVIDER_unload(legacy);
      if (standard) OSSL_PROVIDER_unload(standard);
    });
  });
}

QString NameText(const X509_NAME* AName)
{
  if (!AName) return QString();
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return QString();
  X509_NAME_print_ex(bio, AName, 0,
                     XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT |
                         ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_2253);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QString result = QString::fromUtf8(data, qsizetype(size));
  BIO_free(bio);
  return result;
}

QString NameEntryText(const X509_NAME* AName, int ANid)
{
  const int index = AName ? X509_NAME_get_index_by_NID(AName, ANid, -1) : -1;
  if (index < 0) return QString();
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(AName, index)));
  if (length < 0) return QString();
  QString result = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
  OPENSSL_free(utf8);
  return result;
}

QString DisplayName(const X509_NAME* AName)
{
  for (int nid : {NID_commonName, NID_organizationName, NID_organizationalUnitName, NID_pkcs9_emailAddress}) {
    const QString text = NameEntryText(AName, nid);
    if (!text.isEmpty()) return text;
  }
  return NameText(AName);
}

QDateTime TimeOf(const ASN1_TIME* ATime)
{
  struct tm parts = {};
  if (!ATime || ASN1_TIME_to_tm(ATime, &parts) != 1) return QDateTime();
  const QDateTime utc(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                      QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
  return utc.toLocalTime();
}

QString ObjectText(const ASN1_OBJECT* AObject, bool ANumeric)
{
  if (!AObject) return QString();
  char buffer[128];
  const int length = OBJ_obj2txt(buffer, int(sizeof buffer), AObject, ANumeric ? 1 : 0);
  return length > 0 ? QString::fromLatin1(buffer, std::min<int>(length, int(sizeof buffer) - 1)) : QString();
}

QString X509Error()
{
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  return QString::number(code);
}

}  // namespace

struct hxX509Certificate::TData {
  X509* Certificate = nullptr;
  EVP_PKEY* Key = nullptr;
  ~TData()
  {
    X509_free(Certificate);
    EVP_PKEY_free(Key);
  }
};

hxX509Certificate::hxX509Certificate() = default;
hxX509Certificate::~hxX509Certificate() = default;
hxX509Certificate::hxX509Certificate(const hxX509Certificate&) = default;
hxX509Certificate& hxX509Certificate::operator=(const hxX509Certificate&) = default;

hxX509Certificate hxX509Certificate::FromPKCS12(const QByteArray& AData, const QString& APassword)
{
  LoadProviders();
  ERR_clear_error();
  const auto* bytes = reinterpret_cast<const unsigned char*>(AData.constData());
  PKCS12* pkcs12 = d2i_PKCS12(nullptr, &bytes, long(AData.size()));
  if (!pkcs12) throw EhxX509Exception(X509Error());
  QByteArray password = APassword.toUtf8();
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* others = nullptr;
  const bool parsed = PKCS12_parse(pkcs12, password.constData(), &key, &certificate, &others) == 1;
  hxWipe(password);
  PKCS12_free(pkcs12);
  if (!parsed) throw EhxX509Exception(X509Error());
  // The key's certificate when the file holds a key; else the last one.
  if (key && certificate && X509_check_private_key(certificate, key) != 1) {
    X509_free(certificate);
    certificate = nullptr;
  }
  for (int i = 0; others && i < sk_X509_num(others); ++i) {
    X509* candidate = sk_X509_value(others, i);
    const bool take = key ? !certificate && X509_check_private_key(candidate, key) == 1 : !certificate || key == nullptr;
    if (take) {
      X509_free(certificate);
      X509_up_ref(candidate);
      certificate = candidate;
    }
  }
  ERR_clear_error();
  sk_X509_pop_free(others, X509_free);
  hxX509Certificate result;
  if (!certificate) {
    EVP_PKEY_free(key);
    return result;
  }
  auto data = std::make_shared<TData>();
  data->Certificate = certificate;
  data->Key = key;
  result.FData = std::move(data);
  return result;
}

bool hxX509Certificate::HasPrivateKey() const { return FData && FData->Key; }

bool hxX509Certificate::PrivateKeyIsRSA() const { return HasPrivateKey() && EVP_PKEY_is_a(FData->Key, "RSA"); }

QByteArray hxX509Certificate::DER() const
{
  if (!FData) return QByteArray();
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(FData->Certificate, &bytes);
  if (length <= 0) return QByteArray();
  QByteArray result(reinterpret_cast<const char*>(bytes), length);
  OPENSSL_free(bytes);
  return result;
}

QByteArray hxX509Certificate::SerialNumber() const
{
  if (!FData) return QByteArray();
  const ASN1_INTEGER* serial = X509_get0_serialNumber(FData->Certificate);
  return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial));
}

QString hxX509Certificate::Issuer() const { return FData ? NameText(X509_get_issuer_name(FData->Certificate)) : QString(); }
QString hxX509Certificate::Subject() const { return FData ? NameText(X509_get_subject_name(FData->Certificate)) : QString(); }

QString hxX509Certificate::IssuerDisplayName() const
{
  return FData ? DisplayName(X509_get_issuer_name(FData->Certificate)) : QString();
}

QString hxX509Certificate::SubjectDisplayName() const
{
  return FData ? DisplayName(X509_get_subject_name(FData->Certificate)) : QString();
}

QDateTime hxX509Certificate::ValidFrom() const { return FData ? TimeOf(X509_get0_notBefore(FData->Certificate)) : QDateTime(); }
QDateTime hxX509Certificate::ValidTo() const { return FData ? TimeOf(X509_get0_notAfter(FData->Certificate)) : QDateTime(); }

int hxX509Certificate::Version() const { return FData ? int(X509_get_version(FData->Certificate)) : 0; }

QString hxX509Certificate::SignatureAlgorithmOID() const
{
  return FData ? ObjectText(OBJ_nid2obj(X509_get_signature_nid(FData->Certificate)), true) : QString();
}

QString hxX509Certificate::SignatureAlgorithmName() const
{
  return FData ? ObjectText(OBJ_nid2obj(X509_get_signature_nid(FData->Certificate)), false) : QString();
}

QString hxX509Certificate::PublicKeyAlgorithmOID() const
{
  const ASN1_OBJECT* algorithm = nullptr;
  if (FData) X509_PUBKEY_get0_param(const_cast<ASN1_OBJECT**>(&algorithm), nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(FData->Certificate));
  return ObjectText(algorithm, true);
}

QString hxX509Certificate::PublicKeyAlgorithmName() const
{
  const ASN1_OBJECT* algorithm = nullptr;
  if (FData) X509_PUBKEY_get0_param(const_cast<ASN1_OBJECT**>(&algorithm), nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(FData->Certificate));
  return ObjectText(algorithm, false);
}

int hxX509Certificate::PublicKeyBits() const
{
  const EVP_PKEY* key = FData ? X509_get0_pubkey(FData->Certificate) : nullptr;
  return key ? EVP_PKEY_get_bits(key) : 0;
}

int hxX509Certificate::KeyUsage() const
{
  if (!FData) return 0;
  const uint32_t usage = X509_get_key_usage(FData->Certificate);
  return usage == UINT32_MAX ? 0 : int(usage & 0xFF);
}

QStringList hxX509Certificate::ExtendedKeyUsage() const
{
  QStringList result;
  if (!FData) return result;
  auto* usage = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(FData->Certificate, NID_ext_key_usage, nullptr, nullptr));
  for (int i = 0; usage && i < sk_ASN1_OBJECT_num(usage); ++i) result.append(ObjectText(sk_ASN1_OBJECT_value(usage, i), true));
  EXTENDED_KEY_USAGE_free(usage);
  return result;
}

QByteArray hxX509Certificate::SubjectKeyIdentifier() const
{
  const ASN1_OCTET_STRING* id = FData ? X509_get0_subject_key_id(FData->Certificate) : nullptr;
  return id ? QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(id)), ASN1_STRING_length(id)) : QByteArray();
}

QByteArray hxX509Certificate::Thumbprint() const { return FData ? hxDigest::Of(hxDigestAlgorithm::SHA1, DER()) : QByteArray(); }

QString hxX509Certificate::FriendlyName() const
{
  int length = 0;
  const unsigned char* alias = FData ? X509_alias_get0(FData->Certificate, &length) : nullptr;
  return alias ? QString::fromUtf8(reinterpret_cast<const char*>(alias), length) : QString();
}

QByteArray hxX509Certificate::SignPKCS7(const QByteArray& AData, hxDigestAlgorithm AAlgorithm) const
{
  if (!HasPrivateKey()) return QByteArray();
  QByteArray result;
  BIO* input = BIO_new_mem_buf(AData.constData(), int(AData.size()));
  const int flags = PKCS7_BINARY | PKCS7_NOATTR;
  PKCS7* message = input ? PKCS7_sign(nullptr, nullptr, nullptr, input, flags | PKCS7_PARTIAL) : nullptr;
  if (message && PKCS7_sign_add_signer(message, FData->Certificate, FData->Key, EvpDigest(AAlgorithm), flags) &&
      PKCS7_final(message, input, flags) == 1) {
    unsigned char* bytes = nullptr;
    const int length = i2d_PKCS7(message, &bytes);
    if (length > 0) result = QByteArray(reinterpret_cast<const char*>(bytes), length);
    OPENSSL_free(bytes);
  }
  ERR_clear_error();
  PKCS7_free(message);
  BIO_free(input);
  return result;
}

bool hxX509Certificate::operator==(const hxX509Certificate& AOther) const
{
  if (FData == AOther.FData) return true;
  if (!FData || !AOther.FData) return false;
  return X509_cmp(FData->Certificate, AOther.FData->Certificate) == 0 && HasPrivateKey() == AOther.HasPrivateKey();
}

// ---------------------------------------------------------------------------------------------
// MD4

QByteArray hxMD4(const QByteArray& ABytes)
{
  LoadProviders();
  ERR_set_mark();
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD4", nullptr);
  ERR_pop_to_mark();
  if (!md) return QByteArray();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool done = EVP_Digest(ABytes.constData(), std::size_t(ABytes.size()), digest, &length, md, nullptr) == 1;
  EVP_MD_free(md);
  return done ? QByteArray(reinterpret_cast<const char*>(digest), int(length)) : QByteArray();
}
