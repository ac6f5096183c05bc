/*
 * Checks password-protected workbooks, which are compound documents holding an encryption
 * descriptor and an encrypted package. Agile encryption is tested on corpus files and skipped
 * without them; Standard encryption is tested by encrypting generated bytes and decrypting them
 * again. Other tests take such a container apart, change or rebuild it and compare the exact error
 * message. Throughout, a failed decryption must leave the caller's target null, and a stream that
 * is simply something else gives false.
 */
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"

#include "spreadsheet/formats/xls/ole/ole_document.h"

#include "tests/test_support.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A missing corpus folder and a file that cannot be opened both give an empty array, which the
// callers take as the sign to skip.
QByteArray CorpusFile(const QString& AName)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) return QByteArray();
  QFile file(corpus + QStringLiteral("/encrypted/") + AName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes repeatable content, so a test can call it again for the expected bytes instead of keeping
// a copy. The i / 7 term breaks the 256-byte cycle of i * 131: byte 0 is 0 but byte 256 is 36, so
// a block put in the wrong place is noticed.
QByteArray Package(int ASize)
{
  QByteArray result(ASize, '\0');
  for (int i = 0; i < ASize; ++i) result[i] = char((i * 131 + i / 7) & 0xFF);
  return result;
}

// Returns the complete compound file, not just the encrypted stream. The encryptor class is passed
// explicitly to select Standard encryption.
QByteArray EncryptStandard(const QByteArray& APlain, const QString& APassword)
{
  hxMemoryStream source(APlain);
  hxMemoryStream target;
  ThxOLECryptoContainer::Encrypt(source, target, APassword, ThxOLECryptoContainerEncryptorStandard::Class());
  return target.Data();
}

// A scripted password request: answers the queued passwords in order, then declines.
struct TPrompt {
  QStringList Answers;
  int Calls = 0;
  ThxOLECryptoContainerGetPasswordFunc Func()
  {
    // The lambda keeps a pointer to this object, so the prompt must outlive the function it hands
    // out.
    return [this](QString& APassword) {
      // The declining call is counted as well: with no answers queued, one request leaves Calls at
      // 1. The count has already moved on when the answer is picked, hence the index Calls - 1.
      if (Calls++ >= Answers.size()) return false;
      APassword = Answers[Calls - 1];
      return true;
    };
  }
};

// Turns the outcome of an action into a string to compare: empty when nothing was thrown,
// "<abort>" for a declined request, else the message. The actions drop the result of Decrypt, so a
// plain false also reads as empty; tests that care check the target or the result as well.
QString MessageOf(const std::function<void()>& AAction)
{
  try {
    AAction();
  } catch (const EhxAbort&) {
    return QStringLiteral("<abort>");
  } catch (const EhxException& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

TEST(OLECryptoContainer, AgilePackageDecryptsToThePlainWorkbook)
{
  const QByteArray encrypted = CorpusFile(QStringLiteral("inputs_example_password.xlsx"));
  const QByteArray plain = CorpusFile(QStringLiteral("outputs_example.xlsx"));
  if (encrypted.isEmpty() || plain.isEmpty()) HX_SKIP_MISSING("no corpus");
  hxMemoryStream source(encrypted);
  // An odd starting position shows two things: the probe puts the stream back where it was, and
  // decryption does not depend on the stream standing at its start.
  source.Seek(5, hxsoBeginning);
  EXPECT_TRUE(ThxOLECryptoContainer::IsOurStream(source));
  EXPECT_EQ(source.Position(), 5);
  std::unique_ptr<hxMemoryStream> target;
  ASSERT_TRUE(ThxOLECryptoContainer::Decrypt(source, QStringLiteral("Password1234_"), target));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Position(), 0);
  EXPECT_TRUE(target->Data() == plain);
  // Only the case of the first letter differs. The target still holds the earlier workbook here,
  // so the null check that follows proves that a failure clears it.
  EXPECT_EQ(MessageOf([&] { ThxOLECryptoContainer::Decrypt(source, QStringLiteral("password1234_"), target); }),
            QStringLiteral("The password you supplied is not correct."));
  EXPECT_EQ(target, nullptr);
}

TEST(OLECryptoContainer, TamperedAgilePackageFailsItsIntegrityCheck)
{
  QByteArray encrypted = CorpusFile(QStringLiteral("inputs_example_password.xlsx"));
  if (encrypted.isEmpty()) HX_SKIP_MISSING("no corpus");
  // Change one byte of the encrypted package in the file itself.
  hxMemoryStream probe(encrypted);
  qint64 offset = -1;
  {
    ThxOLEDocument document(&probe, dmReading);
    const QByteArray package = document.FindByName(QStringLiteral("EncryptedPackage"))->ReadData();
    // A compound file can place a stream's data anywhere, so 32 encrypted bytes from inside the
    // stream are looked up in the raw file to find where to make the change.
    offset = encrypted.indexOf(package.mid(100, 32));
  }
  // Without this stop, an offset of -1 would make the next line change byte 2, in the file's own
  // header, and the test would fail for another reason.
  ASSERT_GT(offset, 0);
  // Flipping a bit guarantees a different byte whatever was there. The password stays right, so
  // the error has to come from the integrity check and not from the password check.
  encrypted[offset + 3] = char(encrypted[offset + 3] ^ 0x01);
  hxMemoryStream source(encrypted);
  std::unique_ptr<hxMemoryStream> target;
  EXPECT_EQ(MessageOf([&] { ThxOLECryptoContainer::Decrypt(source, QStringLiteral("Password1234_"), target); }),
            QStringLiteral("The document is damaged or has been modified: its integrity check failed."));
  EXPECT_EQ(target, nullptr);
}

TEST(OLECryptoContainer, StandardEncryptionRoundTripsEverySize)
{
  // The sizes sit on the edges: nothing at all, one byte below and exactly one 16-byte block, and
  // both sides of 4096, the size below which a compound file keeps a stream in its mini stream.
  for (int size : {0, 1, 15, 16, 4095, 4096, 4097, 100000}) {
    const QByteArray plain = Package(size);
    const QByteArray file = EncryptStandard(plain, QStringLiteral("pässwörd"));
    hxMemoryStream source(file);
    ASSERT_TRUE(ThxOLECryptoContainer::IsOurStream(source)) << size;
    // The stored stream is padded to whole blocks and longer than the declared size.
    ThxOLEDocument document(&source, dmReading);
    const QByteArray info = document.FindByName(QStringLiteral("EncryptionInfo"))->ReadData();
    // The first four bytes are the version, major number first: 4 and 2, which is Standard
    // Encryption 4.2.
    EXPECT_EQ(info.left(8), QByteArray::fromHex("0400020024000000"));
    const QByteArray package = document.FindByName(QStringLiteral("EncryptedPackage"))->ReadData();
    // The package opens with the plain size as 8 little-endian bytes. The reader needs it to cut
    // off the padding.
    EXPECT_EQ(qFromLittleEndian<quint64>(package.constData()), quint64(size));
    // A size that is already a multiple of 16 still gets one more block: 15 bytes give 8 + 16 =
    // 24, but 16 bytes give 8 + 32 = 40.
    EXPECT_EQ(package.size(), 8 + (size / 16 + 1) * 16);
    std::unique_ptr<hxMemoryStream> target;
    ASSERT_TRUE(ThxOLECryptoContainer::Decrypt(source, QStringLiteral("pässwörd"), target)) << size;
    EXPECT_TRUE(target->Data() == plain) << size;
  }
}

TEST(OLECryptoContainer, WritesTheDataSpaces)
{
  const QByteArray file = EncryptStandard(Package(100), QStringLiteral("x"));
  hxMemoryStream source(file);
  ThxOLEDocument document(&source, dmReading);
  // The name starts with the control character U+0006, which is part of the name and has to be in
  // the search.
  ThxOLEDocumentDirectoryEntry* spaces = document.FindByName(QString(QChar(6)) + QStringLiteral("DataSpaces"));
  ASSERT_NE(spaces, nullptr);
  EXPECT_EQ(spaces->EntryType(), ET_STORAGE);
  const QByteArray version = document.FindByName(QStringLiteral("Version"), spaces)->ReadData();
  EXPECT_EQ(qFromLittleEndian<quint32>(version.constData()), 60u);
  // The first field announces 60 bytes of text; with the field itself and 12 bytes after the text
  // the stream has 76.
  EXPECT_EQ(version.size(), 4 + 60 + 12);
  const QByteArray map = document.FindByName(QStringLiteral("DataSpaceMap"), spaces)->ReadData();
  // An 8-byte header is followed by a single entry of 104 bytes, whose first field repeats its own
  // length.
  EXPECT_EQ(map.size(), 8 + 104);
  EXPECT_EQ(qFromLittleEndian<quint32>(map.constData() + 8), 104u);
  ThxOLEDocumentDirectoryEntry* info = document.FindByName(QStringLiteral("DataSpaceInfo"), spaces);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(document.FindByName(QStringLiteral("StrongEncryptionDataSpace"), info)->ReadData().size(), 8 + 4 + 52);
  ThxOLEDocumentDirectoryEntry* transform =
    document.FindByName(QStringLiteral("StrongEncryptionTransform"), document.FindByName(QStringLiteral("TransformInfo"), spaces));
  ASSERT_NE(transform, nullptr);
  const QByteArray primary = document.FindByName(QString(QChar(6)) + QStringLiteral("Primary"), transform)->ReadData();
  EXPECT_EQ(qFromLittleEndian<quint32>(primary.constData()), 88u);
  // The leading length of 88 covers the first part including the length field itself. The 78-byte
  // text is followed by 2 bytes that bring it to a multiple of four, and the total is 200.
  EXPECT_EQ(primary.size(), 88 + 4 + 78 + 2 + 12 + 16);
}

TEST(OLECryptoContainer, PasswordOrder)
{
  const QByteArray file = EncryptStandard(Package(3000), QStringLiteral("right"));
  struct TCase {
    const char* What;
    QString Start;
    QStringList Answers;
    int Attempts;
    bool Function;
    QString Expected;  // "" success, else the message
    int Calls;
  };
  const QString wrong = QStringLiteral("The password you supplied is not correct.");
  const QString abort = QStringLiteral("<abort>");
  const QString needed = hxFormatResString(shxOleCryptoContainerPasswordNeeded, {});
  // The start password is tried first and does not use up an attempt: in the third case it fails
  // and two requests still follow. An empty start password goes straight to the request. With
  // nobody to ask, an empty one reports that a password is needed, while a wrong one reports that
  // it is not correct.
  const std::vector<TCase> cases = {
    {"the start password", QStringLiteral("right"), {}, 2, true, QString(), 0},
    {"right on the second request", QString(), {QStringLiteral("bad"), QStringLiteral("right")}, 2, true, QString(), 2},
    {"attempts used up", QStringLiteral("bad"), {QStringLiteral("bad"), QStringLiteral("worse")}, 2, true, wrong, 2},
    {"declined request", QString(), {}, 2, true, abort, 1},
    {"nobody to ask", QString(), {}, 2, false, needed, 0},
    {"that password only", QStringLiteral("bad"), {}, 0, false, wrong, 0},
  };
  for (const TCase& c : cases) {
    hxMemoryStream source(file);
    std::unique_ptr<hxMemoryStream> target;
    // A fresh prompt for each case, so that its count starts at 0.
    TPrompt prompt{c.Answers};
    QString password = c.Start;
    const QString message = MessageOf([&] {
      // The password is passed by reference: after a success it holds the one that worked, so
      // "right" comes back even when the start was empty.
      ThxOLECryptoContainer::Decrypt(source, target, password, c.Function ? prompt.Func() : nullptr, c.Attempts);
    });
    EXPECT_EQ(message, c.Expected) << c.What;
    EXPECT_EQ(prompt.Calls, c.Calls) << c.What;
    EXPECT_EQ(target != nullptr, c.Expected.isEmpty()) << c.What;
    if (c.Expected.isEmpty()) {
      EXPECT_TRUE(target->Data() == Package(3000)) << c.What;
      EXPECT_EQ(password, QStringLiteral("right")) << c.What;
    }
  }
}

TEST(OLECryptoContainer, OtherStreamsAreNotEncryptedPackages)
{
  // A plain ZIP, a compound document without the package, and garbage: false, no exception.
  hxMemoryStream zip(QByteArray("PK\x03\x04") + QByteArray(2000, 'z'));
  hxMemoryStream target;
  {
    ThxOLEDocument document(&target, dmWriting);
    document.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
    document.CreateStream(nullptr, QStringLiteral("EncryptionInfo"))->WriteBuffer(QByteArray(100, 'i'));
    document.CreateStream(nullptr, QStringLiteral("Other"))->WriteBuffer(QByteArray(2000, 'o'));
    document.Commit();
  }
  // Taken after the block, when the document has been committed and closed. It has a descriptor
  // but no encrypted package, and one without the other is not enough.
  hxMemoryStream halfPackage(target.Data());
  QByteArray broken = EncryptStandard(Package(10), QStringLiteral("x"));
  // Keeps the 512-byte header of the compound file and 88 bytes more, then fills up with zeros.
  // The file still begins like a compound document, but the structures its header points to are
  // gone.
  broken.truncate(600);
  broken.append(QByteArray(600, '\0'));
  hxMemoryStream damaged(broken);
  for (hxStream* stream : std::initializer_list<hxStream*>{&zip, &halfPackage, &damaged}) {
    EXPECT_FALSE(ThxOLECryptoContainer::IsOurStream(*stream));
    std::unique_ptr<hxMemoryStream> result;
    // The damaged file is only probed; what Decrypt does with it is not laid down here.
    if (stream != &damaged) {
      EXPECT_FALSE(ThxOLECryptoContainer::Decrypt(*stream, QStringLiteral("x"), result));
    }
    EXPECT_EQ(result, nullptr);
  }
}

TEST(OLECryptoContainer, UnknownVersionsAndDamagedDescriptors)
{
  const QByteArray file = EncryptStandard(Package(100), QStringLiteral("x"));
  // Copies both streams into a new container and lets the caller change the descriptor on the way.
  // The encrypted package stays the same, so a different outcome can only come from that change.
  // The data spaces are not copied.
  auto rewriteInfo = [&](const std::function<void(QByteArray&)>& AChange) {
    hxMemoryStream source(file);
    ThxOLEDocument read(&source, dmReading);
    hxMemoryStream target;
    ThxOLEDocument write(&target, dmWriting);
    write.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
    QByteArray info = read.FindByName(QStringLiteral("EncryptionInfo"))->ReadData();
    AChange(info);
    write.CreateStream(nullptr, QStringLiteral("EncryptionInfo"))->WriteBuffer(info);
    write.CreateStream(nullptr, QStringLiteral("EncryptedPackage"))
      ->WriteBuffer(read.FindByName(QStringLiteral("EncryptedPackage"))->ReadData());
    // The commit has to come before the bytes are taken from the target.
    write.Commit();
    return target.Data();
  };
  auto decrypt = [](const QByteArray& AFile) {
    return MessageOf([&] {
      hxMemoryStream source(AFile);
      std::unique_ptr<hxMemoryStream> target;
      ThxOLECryptoContainer::Decrypt(source, QStringLiteral("x"), target);
    });
  };
  // The unchanged copy must still decrypt. This shows that rebuilding does no harm by itself and
  // that the data spaces are not needed for reading.
  EXPECT_EQ(decrypt(rewriteInfo([](QByteArray&) {})), QString());
  // A published encryption this reader does not decrypt is named with its version; any other
  // version is told as found, beside the kinds that are decrypted.
  const struct {
    quint32 Version;
    const char* Message;
  } versions[] = {
    {0x00020003, "The document is encrypted with Standard Encryption (version 3.2), which cannot be decrypted here."},
    {0x00020002, "The document is encrypted with Standard Encryption (version 2.2), which cannot be decrypted here."},
    {0x00030004, "The document is encrypted with Extensible Encryption (version 4.3), which cannot be decrypted here."},
    {0x00090009, "The document is encrypted with an unknown kind of encryption (version 9.9, code 589833); the kinds that can be "
                 "decrypted here are Agile Encryption (version 4.4), Standard Encryption (version 4.2)."},
  };
  for (const auto& item : versions)
    EXPECT_EQ(decrypt(rewriteInfo([&](QByteArray& b) { qToLittleEndian<quint32>(item.Version, b.data()); })),
              QString::fromLatin1(item.Message));
  // An empty encrypted package is a damaged document, not an encrypted one of another kind.
  {
    hxMemoryStream source(file);
    ThxOLEDocument read(&source, dmReading);
    hxMemoryStream target;
    ThxOLEDocument write(&target, dmWriting);
    write.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
    write.CreateStream(nullptr, QStringLiteral("EncryptionInfo"))->WriteBuffer(read.FindByName(QStringLiteral("EncryptionInfo"))->ReadData());
    // The stream is created but nothing is written to it, so it exists with length 0. The
    // container still counts as encrypted, and the error is thrown instead of a plain false.
    write.CreateStream(nullptr, QStringLiteral("EncryptedPackage"));
    write.Commit();
    EXPECT_EQ(decrypt(target.Data()), QStringLiteral("The password-protected document is damaged: its encrypted content is empty."));
  }
  // A header cut short or claiming more than it holds is damage; an unknown cipher is a method not read.
  const QString damaged = QStringLiteral("The password-protected document is damaged: its encryption header cannot be read.");
  EXPECT_EQ(decrypt(rewriteInfo([](QByteArray& b) { b.truncate(40); })), damaged);
  // The four bytes at offset 8 give the length of the header. The largest signed 32-bit value
  // tests that the claim is compared with the bytes really present.
  EXPECT_EQ(decrypt(rewriteInfo([](QByteArray& b) { qToLittleEndian<quint32>(0x7FFFFFFF, b.data() + 8); })), damaged);
  // Here the descriptor keeps its full length and only one value is unknown, so the answer speaks
  // of the method and not of damage.
  EXPECT_EQ(decrypt(rewriteInfo([](QByteArray& b) { qToLittleEndian<quint32>(0x6666, b.data() + 24); })),
            QStringLiteral("The document is encrypted with a method that cannot be decrypted here."));
}
