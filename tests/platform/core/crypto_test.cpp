// The crypto unit: digests against published test vectors, incremental use, and random bytes.
#include "platform/core/crypto.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

TEST(Crypto, DigestsMatchTheTestVectors)
{
  struct TCase { hxDigestAlgorithm Algorithm; int Size; const char* Hex; };
  const TCase cases[] = {
      {hxDigestAlgorithm::MD5, 16, "900150983cd24fb0d6963f7d28e17f72"},
      {hxDigestAlgorithm::SHA1, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {hxDigestAlgorithm::SHA256, 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {hxDigestAlgorithm::SHA384, 48,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {hxDigestAlgorithm::SHA512, 64,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(hxDigest::Of(c.Algorithm, QByteArrayLiteral("abc")).toHex(), QByteArray(c.Hex)) << c.Size;
    hxDigest digest(c.Algorithm);
    EXPECT_EQ(digest.Size(), c.Size);
    // In pieces, and Final starts the digest again.
    digest.Add(QByteArrayLiteral("a"));
    digest.Add("bc", 2);
    EXPECT_EQ(digest.Final().toHex(), QByteArray(c.Hex));
    digest.Add(QByteArrayLiteral("abc"));
    EXPECT_EQ(digest.Final().toHex(), QByteArray(c.Hex));
    digest.Add(QByteArrayLiteral("x"));
    digest.Reset();
    digest.Add(QByteArrayLiteral("abc"));
    EXPECT_EQ(digest.Final().toHex(), QByteArray(c.Hex));
  }
}

TEST(Crypto, RandomBytes)
{
  EXPECT_TRUE(hxRandomBytes(0).isEmpty());
  const QByteArray a = hxRandomBytes(32);
  const QByteArray b = hxRandomBytes(32);
  ASSERT_EQ(a.size(), 32);
  ASSERT_EQ(b.size(), 32);
  EXPECT_NE(a, b);
}
