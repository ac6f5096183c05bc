// PKCS #12 files made by the openssl command line once per test run: an RSA signer (AES and the
// older RC2/3DES protection), an EC key, a certificate without a key, one not meant for signing and
// a chain (CA and signer) given in either order. Password "secret" for all.
#pragma once

#include "tests/printing/pdf/pdf_test_support.h"

#include <QDir>

// Builds the test certificates by running openssl through the shell in a temporary directory, once
// per process, and reports how that went. The first call of hxX509Fixtures does the work and later
// calls return the same result. Tests start with HX_REQUIRE_X509_FIXTURES, which reads Found, Made
// and Error, and then ask File for paths.
struct ThxX509Fixtures {
  // Cleared only when openssl is missing. Found without Made means that a command failed, which is
  // an error and no reason to skip.
  bool Found = true;
  bool Made = false;
  QString Error;
  QString Dir;
  // Only joins the path, so it also serves for files that do not exist yet or are meant to be
  // missing.
  QString File(const char* AName) const { return Dir + QLatin1Char('/') + QLatin1String(AName); }
};

inline const ThxX509Fixtures& hxX509Fixtures()
{
  // Static, so the directory outlives the call and the files stay until the process ends.
  static QTemporaryDir dir;
  static ThxX509Fixtures fixtures = [] {
    ThxX509Fixtures result;
    result.Dir = dir.path();
    auto run = [&](const QString& ACommand) {
      // The first error stops all later commands, as many of them read files made by earlier ones,
      // and keeps its text from being overwritten.
      if (!result.Error.isEmpty()) return;
      QProcess process;
      process.setWorkingDirectory(dir.path());
      process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ACommand});
      process.waitForFinished(60000);
      if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        result.Error = ACommand + QLatin1Char('\n') + QString::fromUtf8(process.readAllStandardError());
    };
    if (FindTool(QStringLiteral("openssl")).isEmpty()) {
      result.Found = false;
      result.Error = QStringLiteral("openssl is not installed");
      return result;
    }
    // -nodes leaves the keys unencrypted, so the pkcs12 commands can read them without asking for
    // a password.
    const QString req = QStringLiteral("openssl req -x509 -nodes -days 30 ");
    const QString p12 = QStringLiteral("openssl pkcs12 -export -passout pass:secret ");
    run(req + QStringLiteral("-newkey rsa:2048 -keyout rsa.key -out rsa.pem -subj '/C=DE/O=HX Test/CN=HX Test Signer' "
                             "-set_serial 0x0A0201 -addext 'keyUsage=critical,digitalSignature,nonRepudiation'"));
    run(p12 + QStringLiteral("-inkey rsa.key -in rsa.pem -name 'HX Signer' -out rsa.pfx"));
    run(p12 + QStringLiteral("-legacy -inkey rsa.key -in rsa.pem -out legacy.pfx"));
    run(p12 + QStringLiteral("-nokeys -in rsa.pem -out nokey.pfx"));
    run(req + QStringLiteral("-newkey ec -pkeyopt ec_paramgen_curve:P-256 -keyout ec.key -out ec.pem -subj '/CN=HX EC' "
                             "-addext keyUsage=digitalSignature"));
    run(p12 + QStringLiteral("-inkey ec.key -in ec.pem -out ec.pfx"));
    // keyEncipherment alone does not allow digital signatures, so this file has a usable key and
    // is still refused for signing.
    run(req + QStringLiteral("-newkey rsa:2048 -keyout enc.key -out enc.pem -subj '/CN=HX Encipher' "
                             "-addext keyUsage=keyEncipherment"));
    run(p12 + QStringLiteral("-inkey enc.key -in enc.pem -out nousage.pfx"));
    run(req + QStringLiteral("-newkey rsa:2048 -keyout ca.key -out ca.pem -subj '/O=HX Test/CN=HX Test CA' "
                             "-addext keyUsage=keyCertSign"));
    // The leaf is signed by the CA instead of by itself. chain.pem then holds the CA's certificate
    // before the leaf's, so the first one does not belong to leaf.key.
    run(QStringLiteral("openssl req -new -nodes -newkey rsa:2048 -keyout leaf.key -out leaf.csr -subj '/CN=HX Leaf' && "
                       "printf 'keyUsage=digitalSignature\\nextendedKeyUsage=emailProtection,codeSigning\\n' > leaf.ext && "
                       "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 30 -extfile leaf.ext "
                       "-out leaf.pem && cat ca.pem leaf.pem > chain.pem"));
    run(p12 + QStringLiteral("-inkey leaf.key -in leaf.pem -certfile ca.pem -out chainfirst.pfx"));
    run(p12 + QStringLiteral("-inkey leaf.key -in chain.pem -out chainlast.pfx"));
    result.Made = result.Error.isEmpty();
    return result;
  }();
  return fixtures;
}

// A macro because a failed ASSERT_TRUE returns from the function it stands in, which has to be the
// test itself. The loop makes it a single statement.
#define HX_REQUIRE_X509_FIXTURES()                                                        \
  do {                                                                                    \
    if (!hxX509Fixtures().Found) HX_SKIP_MISSING("openssl is not installed");             \
    ASSERT_TRUE(hxX509Fixtures().Made) << hxX509Fixtures().Error.toStdString();           \
  } while (false)
