#include "platform/core/crypto.h"

#include "platform/core/hx_exception.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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
