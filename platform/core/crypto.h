// Digests and random bytes from the system's crypto library: the one place the program reaches it.
#pragma once

#include <QByteArray>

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

// ACount bytes from the system's cryptographically secure generator; EhxException when it has
// none to give.
QByteArray hxRandomBytes(int ACount);
