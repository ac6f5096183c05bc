// Certificates from PKCS #12 files made by the openssl command line: their properties, refusals of
// wrong passwords, and the SHA-1 signer's messages as openssl reads them.
#include "printing/pdf/x509_certificates.h"

#include "tests/printing/pdf/x509_test_support.h"

#include <QRegularExpression>

namespace {

// Checks the certificate class and the signer against files whose contents are known from the
// openssl commands that made them. The first test compares the properties read from each kind of
// file, the second expects an exception for input that cannot be opened, and the third signs a
// fixed digest and lets openssl take the message apart. All of them need the shared fixtures,
// which are made on first use, and the signing test also writes its scratch files into that
// directory.
TEST(X509Certificate, PropertiesOfTheKeysCertificateInEveryKindOfFile)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  // An empty Serial means the value is not checked, as the EC certificate is made without a set
  // one. An empty Usage is compared: it stands for a certificate without extended key usage.
  struct TCase {
    const char* File;
    QString IssuedTo, IssuedBy, Serial, Usage;
    bool Key;
  } cases[] = {
    {"rsa.pfx", QStringLiteral("HX Test Signer"), QStringLiteral("HX Test Signer"), QStringLiteral("0A0201"), QString(), true},
    {"legacy.pfx", QStringLiteral("HX Test Signer"), QStringLiteral("HX Test Signer"), QStringLiteral("0A0201"), QString(), true},
    {"nokey.pfx", QStringLiteral("HX Test Signer"), QStringLiteral("HX Test Signer"), QStringLiteral("0A0201"), QString(), false},
    {"ec.pfx", QStringLiteral("HX EC"), QStringLiteral("HX EC"), QString(), QString(), true},
    {"chainfirst.pfx", QStringLiteral("HX Leaf"), QStringLiteral("HX Test CA"), QStringLiteral("07"),
     QStringLiteral("1.3.6.1.5.5.7.3.4,1.3.6.1.5.5.7.3.3"), true},
    {"chainlast.pfx", QStringLiteral("HX Leaf"), QStringLiteral("HX Test CA"), QStringLiteral("07"),
     QStringLiteral("1.3.6.1.5.5.7.3.4,1.3.6.1.5.5.7.3.3"), true},
  };
  // The two chain files must give the same result: the properties belong to the certificate of the
  // private key, not to the CA that comes with it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const ThxX509Certificate certificate(f.File(c.File), QStringLiteral("secret"));
    ASSERT_FALSE(certificate.IsEmpty());
    EXPECT_EQ(certificate.IssuedTo(), c.IssuedTo);
    EXPECT_EQ(certificate.IssuedBy(), c.IssuedBy);
    if (!c.Serial.isEmpty()) EXPECT_EQ(certificate.SerialNumber(), c.Serial);
    // The identifiers stand in the order of the extension file, emailProtection (.4) before
    // codeSigning (.3).
    EXPECT_EQ(certificate.UsageFlags(), c.Usage);
    EXPECT_EQ(certificate.HasPrivateKey(), c.Key);
    EXPECT_EQ(certificate.FileName(), f.File(c.File));
    EXPECT_EQ(ThxX509Certificate(certificate), certificate);  // a copy is the same certificate
  }

  const ThxX509Certificate rsa(f.File("rsa.pfx"), QStringLiteral("secret"));
  // The parts read in the reverse order of the -subj argument, which starts with C and ends with
  // CN.
  EXPECT_EQ(rsa.Issuer(), QStringLiteral("CN=HX Test Signer, O=HX Test, C=DE"));
  EXPECT_EQ(rsa.Subject(), rsa.Issuer());
  EXPECT_EQ(hxX509CertificateVersionToStr(rsa.Version()), QStringLiteral("V3"));
  EXPECT_EQ(hxX509CertificateKeyUsageFlagsToStr(rsa.KeyUsage()), QStringLiteral("Digital Signature, Non-Repudiation"));
  EXPECT_EQ(rsa.PublicKeyLength(), 2048);
  EXPECT_EQ(rsa.PublicKeyAlgorithm(), QStringLiteral("1.2.840.113549.1.1.1"));
  EXPECT_EQ(rsa.SignatureAlgorithm(), QStringLiteral("1.2.840.113549.1.1.11"));
  EXPECT_EQ(rsa.SignatureAlgorithmName(), QStringLiteral("sha256WithRSAEncryption"));
  EXPECT_EQ(rsa.FriendlyName(), QStringLiteral("HX Signer"));
  // 40 hexadecimal digits are 20 bytes, the size of a SHA-1 value.
  EXPECT_EQ(rsa.SubjectKeyIdentifier().size(), 40);
  // The fixture is made with -days 30, which is 30 * 86400 = 2592000 seconds; two seconds of
  // difference are allowed.
  EXPECT_NEAR(double(rsa.ValidFrom().secsTo(rsa.ValidTo())), 30.0 * 86400, 2.0);
  const ThxToolResult fingerprint = hxRunTool(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"),
                                                                         f.File("rsa.pem"), QStringLiteral("-noout"),
                                                                         QStringLiteral("-fingerprint"), QStringLiteral("-sha1")});
  // openssl prints colons between the bytes, which the thumbprint does not have. The search is
  // case-sensitive, so the thumbprint has to use openssl's capital digits.
  EXPECT_TRUE(QString(fingerprint.Output).remove(QLatin1Char(':')).contains(rsa.Thumbprint())) << fingerprint.Output.toStdString();
  const ThxX509Certificate leaf(f.File("chainlast.pfx"), QStringLiteral("secret"));
  EXPECT_EQ(leaf.Issuer(), QStringLiteral("CN=HX Test CA, O=HX Test"));
}

TEST(X509Certificate, AWrongPasswordOrAnUnreadableFileRaises)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  // Both protections are tried, since each has to detect a wrong password; a null password must be
  // refused as well.
  for (const char* name : {"rsa.pfx", "legacy.pfx"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ThxX509Certificate(f.File(name), QStringLiteral("wrong")), EhxX509Exception);
    EXPECT_THROW(ThxX509Certificate(f.File(name), QString()), EhxX509Exception);
  }
  EXPECT_THROW(ThxX509Certificate(f.File("missing.pfx"), QStringLiteral("secret")), EhxX509Exception);
  EXPECT_THROW(ThxX509Certificate(f.File("rsa.pem"), QStringLiteral("secret")), EhxX509Exception);  // not PKCS #12
  // A DER sequence header cut short: 82 announces two length bytes and only one follows.
  EXPECT_THROW(ThxX509Certificate(QByteArray("\x30\x82\xFF", 3), QStringLiteral("secret")), EhxX509Exception);
}

TEST(X509Certificate, TheSignersMessageHoldsTheDataAndVerifies)
{
  HX_REQUIRE_X509_FIXTURES();
  const ThxX509Fixtures& f = hxX509Fixtures();
  // 20 bytes, the size of a SHA-1 digest. The signer gets the digest itself, so this exact value
  // must come back as the content.
  const QByteArray data = QByteArray::fromHex("00112233445566778899aabbccddeeff01234567");
  // Without a certificate or a private key the signer returns an empty message and does not throw;
  // callers have to test for that.
  EXPECT_TRUE(hxX509SHA1Sign(data, ThxX509Certificate()).isEmpty());
  EXPECT_TRUE(hxX509SHA1Sign(data, ThxX509Certificate(f.File("nokey.pfx"), QStringLiteral("secret"))).isEmpty());
  for (const char* name : {"rsa.pfx", "legacy.pfx", "chainlast.pfx"}) {
    SCOPED_TRACE(name);
    const QByteArray message = hxX509SHA1Sign(data, ThxX509Certificate(f.File(name), QStringLiteral("secret")));
    ASSERT_FALSE(message.isEmpty());
    const QString signedFile = f.File("message.der");
    const QString content = f.File("content.bin");
    QFile file(signedFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(message);
    // Closing flushes the message to disk before openssl opens the file.
    file.close();
    // The name is reused for each certificate. Without the removal a failed run could be compared
    // with the content left by the one before.
    QFile::remove(content);
    const ThxToolResult verify = hxRunTool(QStringLiteral("openssl"), {QStringLiteral("cms"), QStringLiteral("-verify"),
                                                                      QStringLiteral("-noverify"), QStringLiteral("-inform"),
                                                                      QStringLiteral("DER"), QStringLiteral("-in"), signedFile,
                                                                      QStringLiteral("-out"), content});
    EXPECT_EQ(verify.ExitCode, 0) << verify.Output.toStdString();
    QFile out(content);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), data);
    // SHA-1 with RSA and no signed attributes.
    const ThxToolResult print = hxRunTool(QStringLiteral("openssl"), {QStringLiteral("cms"), QStringLiteral("-cmsout"),
                                                                     QStringLiteral("-print"), QStringLiteral("-inform"),
                                                                     QStringLiteral("DER"), QStringLiteral("-in"), signedFile});
    EXPECT_TRUE(print.Output.contains(QStringLiteral("algorithm: sha1 ("))) << print.Output.toStdString();
    // With no signed attributes the RSA signature covers the content directly.
    EXPECT_TRUE(print.Output.contains(QRegularExpression(QStringLiteral("signedAttrs:\\s+<ABSENT>"))));
  }
}

}  // namespace
