// The crypto unit: digests against published test vectors, incremental use, and random bytes.
#include "platform/core/crypto.h"

#include "platform/core/hx_exception.h"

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
    // The one-shot form is the reference; the same digest must come from an object fed in pieces,
    // reused after Final, and reset halfway.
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
    // Drops the "x" already added; otherwise the digest would be that of "xabc".
    digest.Reset();
    digest.Add(QByteArrayLiteral("abc"));
    EXPECT_EQ(digest.Final().toHex(), QByteArray(c.Hex));
  }
}

TEST(Crypto, MD4MatchesTheTestVectors)
{
  const std::pair<QByteArray, QByteArray> cases[] = {
      {QByteArray(), "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {QByteArrayLiteral("abc"), "a448017aaf21d8525fc10ae87aa6729d"},
      {QByteArrayLiteral("message digest"), "d9130a8164549fe818874806e1c7014b"},
      {QByteArrayLiteral("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  const QByteArray probe = hxMD4(QByteArrayLiteral("abc"));
  // An empty result means that the algorithm is unavailable, since a real digest has 16 bytes even
  // for empty input. The test then skips instead of failing.
  if (probe.isEmpty()) HX_SKIP_MISSING("the crypto library has no legacy provider");
  for (const auto& [data, hex] : cases) EXPECT_EQ(hxMD4(data).toHex(), hex) << data.constData();
}

TEST(Crypto, RandomBytes)
{
  EXPECT_TRUE(hxRandomBytes(0).isEmpty());
  const QByteArray a = hxRandomBytes(32);
  const QByteArray b = hxRandomBytes(32);
  ASSERT_EQ(a.size(), 32);
  ASSERT_EQ(b.size(), 32);
  // Two equal results of 32 random bytes are too unlikely to make this check unstable.
  EXPECT_NE(a, b);
}

TEST(Crypto, RC4MatchesTheTestVectorsAndSkipsLikeApply)
{
  struct TCase { const char* Key; const char* Plain; const char* Hex; };
  const TCase cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const TCase& c : cases) {
    QByteArray data(c.Plain);
    hxRC4 rc4(QByteArray(c.Key));
    // Works in place and advances the key stream, so a second Apply on the same object would
    // continue it and not decrypt. That is why a new object with the same key is made below.
    rc4.Apply(data);
    EXPECT_EQ(data.toHex(), QByteArray(c.Hex)) << c.Key;
    // The same key again decrypts; skipping bytes keeps the stream where Apply would leave it.
    hxRC4 again(QByteArray(c.Key));
    again.Skip(3);
    QByteArray rest = data.mid(3);
    again.Apply(rest);
    EXPECT_EQ(rest, QByteArray(c.Plain).mid(3));
  }
  hxRC4 empty;
  // RC4 repeats its key to fill its state, which an empty key cannot do, so it must be refused
  // with an exception.
  EXPECT_THROW(empty.SetKey(QByteArray()), EhxException);
}

TEST(Crypto, AESMatchesTheTestVectorsInEveryMode)
{
  const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
  const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  // The last argument chooses the direction: true encrypts and false decrypts.
  hxBlockCipher ecb(hxCipherAlgorithm::AES128, hxCipherMode::ECB, key, true);
  EXPECT_EQ(ecb.Process(plain).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
  const QByteArray key256 = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  hxBlockCipher ecb256(hxCipherAlgorithm::AES256, hxCipherMode::ECB, key256, true);
  EXPECT_EQ(ecb256.Process(plain).toHex(), QByteArray("8ea2b7ca516745bfeafc49904b496089"));
  // CBC of NIST SP 800-38A (F.2.1), first block; CFB8 (F.3.7), first two bytes.
  const QByteArray nistKey = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
  const QByteArray block = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a");
  hxBlockCipher cbc(hxCipherAlgorithm::AES128, hxCipherMode::CBC, nistKey, true);
  EXPECT_EQ(cbc.Process(block, iv).toHex(), QByteArray("7649abac8119b246cee98e9b12e9197d"));
  // Decrypting needs an object of its own, because the direction is fixed at construction, and the
  // same initialisation vector as the encryption.
  hxBlockCipher cbcBack(hxCipherAlgorithm::AES128, hxCipherMode::CBC, nistKey, false);
  EXPECT_EQ(cbcBack.Process(QByteArray::fromHex("7649abac8119b246cee98e9b12e9197d"), iv), block);
  hxBlockCipher cfb(hxCipherAlgorithm::AES128, hxCipherMode::CFB8, nistKey, true);
  // CFB8 works byte by byte, so two bytes go in and two come out, with no padding to a whole
  // block.
  EXPECT_EQ(cfb.Process(block.left(2), iv).toHex(), QByteArray("3b79"));
  // Only whole blocks outside CFB8, and keys of the algorithm's size.
  EXPECT_THROW(ecb.Process(plain.left(15)), EhxException);
  // A key of 15 bytes is already refused by the constructor, so no cipher with a wrong key size
  // comes into being.
  EXPECT_THROW(hxBlockCipher short_(hxCipherAlgorithm::AES128, hxCipherMode::ECB, key.left(15), true), EhxException);
}

TEST(Crypto, HMACAndCryptoAPIKeyDerivation)
{
  EXPECT_EQ(hxHMAC(hxDigestAlgorithm::SHA1, QByteArray("Jefe"), QByteArray("what do ya want for nothing?")).toHex(),
            QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
  // The derived key is the two digests of the hash XORed into 0x36 and 0x5C bytes.
  const QByteArray hash = hxDigest::Of(hxDigestAlgorithm::SHA1, QByteArray("abc"));
  // 64 bytes is the block size of SHA-1. The 20 bytes of the hash change only the start of each
  // buffer; the other 44 keep their fill value.
  QByteArray inner(64, char(0x36));
  QByteArray outer(64, char(0x5C));
  for (int i = 0; i < hash.size(); ++i) {
    inner[i] = char(inner[i] ^ hash[i]);
    outer[i] = char(outer[i] ^ hash[i]);
  }
  const QByteArray expected = hxDigest::Of(hxDigestAlgorithm::SHA1, inner) + hxDigest::Of(hxDigestAlgorithm::SHA1, outer);
  EXPECT_EQ(hxCryptDeriveKey(hxDigestAlgorithm::SHA1, hash, 16), expected.left(16));
  // Each digest has 20 bytes, so a key of 32 takes all of the first and 12 of the second, while a
  // key of 16 needs only the first. Both lengths are tested for that reason.
  EXPECT_EQ(hxCryptDeriveKey(hxDigestAlgorithm::SHA1, hash, 32), expected.left(32));
  QByteArray secret("secret");
  hxWipe(secret);
  EXPECT_TRUE(secret.isEmpty());
}

TEST(Crypto, IteratedPasswordHashCountsItsRounds)
{
  const QByteArray salt = QByteArray::fromHex("00112233");
  // The length is given because the text contains zero bytes: it is "pw" in UTF-16, low byte
  // first. Without the length, the array would end after the "p".
  const QByteArray password("p\0w\0", 4);
  QByteArray expected = hxDigest::Of(hxDigestAlgorithm::SHA1, salt + password);
  // With 0 rounds the result is the digest of salt and password alone, so that first digest is not
  // counted as a round.
  EXPECT_EQ(hxIteratedPasswordHash(hxDigestAlgorithm::SHA1, salt, password, 0), expected);
  for (quint32 i = 0; i < 3; ++i) {
    // The round number goes before the previous digest as four bytes, lowest first. It starts at 0
    // and stays below 3 here, so only the first byte changes.
    const char counter[4] = {char(i), 0, 0, 0};
    expected = hxDigest::Of(hxDigestAlgorithm::SHA1, QByteArray(counter, 4) + expected);
  }
  EXPECT_EQ(hxIteratedPasswordHash(hxDigestAlgorithm::SHA1, salt, password, 3), expected);
  EXPECT_EQ(hxIteratedPasswordHash(hxDigestAlgorithm::SHA512, salt, password, 2).size(), 64);
}
