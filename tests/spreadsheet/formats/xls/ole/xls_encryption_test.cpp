/*
 * Checks the decryption, password checking and FILEPASS loading behind encrypted XLS workbooks.
 * The corpus tests pull the Workbook stream out of a sample, split it into records, build an
 * encryptor from the FILEPASS record, try passwords, then decrypt in place and compare with a
 * plain twin. An encryptor is given the right password through CheckPassword before its Decrypt is
 * used. Positions passed to the encryptors are offsets in the whole stream, headers included. The
 * remaining tests need no corpus: they encrypt or save with one encryptor, load the result into
 * another, or provoke the errors.
 */
#include "spreadsheet/formats/xls/ole/xls_encryption.h"

#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"

#include "tests/test_support.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// An empty result covers a missing corpus, an unreadable file and a document with no Workbook
// entry alike; the corpus tests turn it into a skip. The document reads from the source stream, so
// the stream is declared first and destroyed last.
QByteArray WorkbookStream(const QString& AName)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) return QByteArray();
  QFile file(corpus + QStringLiteral("/encrypted/") + AName);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  hxMemoryStream source(file.readAll());
  ThxOLEDocument document(&source, dmReading);
  ThxOLEDocumentDirectoryEntry* workbook = document.FindByName(QStringLiteral("Workbook"));
  return workbook ? workbook->ReadData() : QByteArray();
}

// One record of the stream: a 4-byte header, then Size bytes of data, so the data starts at
// Position + 4.
struct TRecord {
  qint64 Position;  // of the record header
  quint16 Type;
  quint16 Size;
};

// Walks the headers without interpreting the data. A record of size 0 is kept and still advances
// the walk by 4, so the loop ends on any input.
std::vector<TRecord> Records(const QByteArray& AStream)
{
  std::vector<TRecord> result;
  for (qint64 p = 0; p + 4 <= AStream.size();) {
    const quint16 type = qFromLittleEndian<quint16>(AStream.constData() + p);
    const quint16 size = qFromLittleEndian<quint16>(AStream.constData() + p + 2);
    // A record that claims more bytes than remain ends the walk and is not returned, so callers
    // may use Position and Size without checking them against the stream.
    if (p + 4 + size > AStream.size()) break;
    result.push_back({p, type, size});
    p += 4 + size;
  }
  return result;
}

constexpr quint16 FILEPASS = 0x002F;

// Decrypts every record after FILEPASS as the reader does.
QByteArray DecryptStream(QByteArray AStream, ThxXLSAbstractEncryptor& AEncryptor)
{
  bool encrypted = false;
  for (const TRecord& record : Records(AStream)) {
    // The flag stays set once FILEPASS is met; records before it are plain and must not be
    // touched.
    encrypted = encrypted || record.Type == FILEPASS;
    const int skip = hxXLSEncryptedDataOffset(record.Type);
    // A negative offset marks a record type stored in clear, which is left as it is.
    if (!encrypted || skip < 0) continue;
    AEncryptor.StartRecord(record.Type, record.Position + 4, record.Size);
    // The first skip bytes of the data stay in clear but still count in the position. With an
    // offset of 4, a record at 100 of size 20 is decrypted from 108 for 16 bytes.
    AEncryptor.Decrypt(AStream.data() + record.Position + 4 + skip, record.Position + 4 + skip, record.Size - skip);
  }
  return AStream;
}

// The FILEPASS body after the encryption type (and the major version, unless XOR).
std::unique_ptr<ThxXLSAbstractEncryptor> LoadFilePass(const QByteArray& AStream)
{
  for (const TRecord& record : Records(AStream)) {
    if (record.Type != FILEPASS) continue;
    hxMemoryStream body(AStream.mid(record.Position + 4, record.Size));
    hxStreamReader reader(body);
    const quint16 type = reader.ReadWord();
    std::unique_ptr<ThxXLSAbstractEncryptor> encryptor;
    // Type 0 has no version word, so Load starts right after the type. For the others the next
    // word picks the encryptor and must be consumed before Load.
    if (type == 0) {
      encryptor = std::make_unique<ThxXLSXorEncryptor>();
    } else {
      encryptor = ThxXLSEncryptors::CreateEncryptor(reader.ReadWord());
    }
    encryptor->Load(reader);
    return encryptor;
  }
  return nullptr;
}

}  // namespace

TEST(XLSEncryption, RC4CryptoAPIWorkbookOpensWithItsPasswordOnly)
{
  const QByteArray encrypted = WorkbookStream(QStringLiteral("inputs_rc4cryptoapi_password.xls"));
  const QByteArray plain = WorkbookStream(QStringLiteral("outputs_rc4cryptoapi_password_plain.xls"));
  if (encrypted.isEmpty() || plain.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxXLSAbstractEncryptor> encryptor = LoadFilePass(encrypted);
  ASSERT_NE(encryptor, nullptr);
  ASSERT_NE(dynamic_cast<ThxXLSStrongEncryptor*>(encryptor.get()), nullptr);
  // Near misses: empty, wrong case, one character short and one too many.
  for (const char* wrong : {"", "password1234_", "Password1234", "Password1234__"})
    EXPECT_FALSE(encryptor->CheckPassword(QString::fromLatin1(wrong))) << wrong;
  ASSERT_TRUE(encryptor->CheckPassword(QStringLiteral("Password1234_")));
  const QByteArray decrypted = DecryptStream(encrypted, *encryptor);
  // Equal sizes matter because the loop below uses the plain stream's positions to index both
  // streams.
  ASSERT_EQ(decrypted.size(), plain.size());

  // Every record but FILEPASS (which the plain copy blanks) is the plain workbook's.
  int compared = 0;
  for (const TRecord& record : Records(plain)) {
    if (record.Type == 0) continue;
    EXPECT_TRUE(decrypted.mid(record.Position, 4 + record.Size) == plain.mid(record.Position, 4 + record.Size))
      << "record " << record.Type << " at " << record.Position << ": "
      << decrypted.mid(record.Position, 12).toHex(' ').toStdString() << " / "
      << plain.mid(record.Position, 12).toHex(' ').toStdString();
    ++compared;
  }
  // Guards against a pass in which hardly any record was compared.
  EXPECT_GT(compared, 300);
  // Rekeying by position: decrypting the records in another order gives the same bytes.
  std::unique_ptr<ThxXLSAbstractEncryptor> again = LoadFilePass(encrypted);
  ASSERT_TRUE(again->CheckPassword(QStringLiteral("Password1234_")));
  QByteArray shuffled = encrypted;
  std::vector<TRecord> records = Records(encrypted);
  std::reverse(records.begin(), records.end());
  for (const TRecord& record : records) {
    const int skip = hxXLSEncryptedDataOffset(record.Type);
    if (skip < 0) continue;
    again->Decrypt(shuffled.data() + record.Position + 4 + skip, record.Position + 4 + skip, record.Size - skip);
  }
  // The loop above does not look for FILEPASS, so it also runs over eligible records in front of
  // it, which DecryptStream leaves alone; the start of the stream is therefore left out.
  EXPECT_TRUE(shuffled.mid(224) == decrypted.mid(224));
}

TEST(XLSEncryption, XorObfuscatedWorkbookOpensWithItsPasswordOnly)
{
  const QByteArray encrypted = WorkbookStream(QStringLiteral("inputs_xor_password_123456789012345.xls"));
  const QByteArray plain = WorkbookStream(QStringLiteral("outputs_xor_password_123456789012345_plain.xls"));
  if (encrypted.isEmpty() || plain.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxXLSAbstractEncryptor> encryptor = LoadFilePass(encrypted);
  // The cast of a null pointer is null too, so this also catches a stream without FILEPASS.
  ASSERT_NE(dynamic_cast<ThxXLSXorEncryptor*>(encryptor.get()), nullptr);
  EXPECT_FALSE(encryptor->CheckPassword(QStringLiteral("12345678901234")));
  EXPECT_FALSE(encryptor->CheckPassword(QString()));
  ASSERT_TRUE(encryptor->CheckPassword(QStringLiteral("123456789012345")));
  const QByteArray decrypted = DecryptStream(encrypted, *encryptor);
  // The plain copy drops FILEPASS and was saved again by another program (its fonts are written
  // shorter): records of the same type and size are the same.
  const std::vector<TRecord> records = Records(decrypted);
  const std::vector<TRecord> plainRecords = Records(plain);
  ASSERT_GE(records.size(), 60u);
  int same = 0;
  // Index 1 of the encrypted stream is FILEPASS, which the plain copy lacks, so record 2 here
  // pairs with record 1 there. The limit of 60 relies on the size asserted above.
  for (std::size_t i = 2, k = 1; i < 60 && k < plainRecords.size(); ++i, ++k) {
    ASSERT_EQ(records[i].Type, plainRecords[k].Type) << i;
    if (records[i].Size != plainRecords[k].Size) continue;
    const QByteArray a = decrypted.mid(records[i].Position, 4 + records[i].Size);
    const QByteArray b = plain.mid(plainRecords[k].Position, 4 + plainRecords[k].Size);
    EXPECT_TRUE(a == b) << "record " << i << " type " << records[i].Type << ": " << a.left(12).toHex(' ').toStdString()
                        << " / " << b.left(12).toHex(' ').toStdString();
    same += a == b;
  }
  // At most 58 pairs are visited; more than 40 must match, so skipping pairs of different size
  // cannot empty the test.
  EXPECT_GT(same, 40);
}

TEST(XLSEncryption, RC4RoundTripRekeysAtEveryBlockBoundary)
{
  // A stream of records of awkward sizes, with a record across every 1024-byte boundary and one
  // ending exactly on a boundary.
  QByteArray plain;
  std::vector<std::pair<qint64, qint64>> pieces;  // data position, size
  for (int i = 0; plain.size() < 5000; ++i) {
    // The size for i == 3 is taken before the header is appended, hence the - 4. The first three
    // pieces (1, 98 and 195 bytes, with headers) fill 306 bytes, so the fourth gets 1024 - 306 - 4
    // = 714 and ends at 306 + 4 + 714 = 1024.
    const int size = i == 3 ? 1024 - int(plain.size() % 1024) - 4 : 1 + (i * 97) % 700;
    // Filler for the record header: it is never encrypted, but it moves the position of the data
    // after it.
    plain.append(QByteArray(4, char(0x11)));
    pieces.push_back({plain.size(), size});
    for (int k = 0; k < size; ++k) plain.append(char((i * 31 + k) & 0xFF));
  }
  ThxXLSStandardEncryptor writer(QStringLiteral("secret"));
  QByteArray encrypted = plain;
  for (const auto& [position, size] : pieces) writer.Encrypt(encrypted.data() + position, position, size);
  EXPECT_NE(encrypted, plain);

  // The FILEPASS body of the writer: minor version 1, salt, verifier and its hash (50 bytes after
  // the type and major version, 54 with them).
  hxMemoryStream body;
  hxStreamWriter fields(body);
  fields.WriteWord(1);
  fields.WriteWord(1);
  writer.Save(fields);
  EXPECT_EQ(body.Size(), 54);
  // Skips the type and major version, since Load expects to start at the minor version.
  body.Seek(4, hxsoBeginning);
  hxStreamReader reader(body);
  std::unique_ptr<ThxXLSAbstractEncryptor> loaded = ThxXLSEncryptors::CreateEncryptor(1);
  loaded->Load(reader);
  EXPECT_FALSE(loaded->CheckPassword(QStringLiteral("Secret")));
  ASSERT_TRUE(loaded->CheckPassword(QStringLiteral("secret")));
  QByteArray decrypted = encrypted;
  for (const auto& [position, size] : pieces) loaded->Decrypt(decrypted.data() + position, position, size);
  EXPECT_TRUE(decrypted == plain);

  // One pass over the whole stream gives the same data bytes as the records with gaps.
  ASSERT_TRUE(loaded->CheckPassword(QStringLiteral("secret")));
  QByteArray whole = encrypted;
  // The filler headers were never encrypted, so this pass garbles them; only the pieces can be
  // compared.
  loaded->Decrypt(whole.data(), 0, whole.size());
  for (const auto& [position, size] : pieces) EXPECT_TRUE(whole.mid(position, size) == plain.mid(position, size));
}

TEST(XLSEncryption, PasswordsBeyond255CharactersAreHashedOnTheirStart)
{
  const QString long_ = QString(300, QLatin1Char('x'));
  ThxXLSStandardEncryptor writer(long_);
  hxMemoryStream body;
  hxStreamWriter fields(body);
  writer.Save(fields);
  // Save alone wrote this body, without type and major version, so Load starts at 0.
  body.Seek(0, hxsoBeginning);
  hxStreamReader reader(body);
  ThxXLSStandardEncryptor loaded;
  loaded.Load(reader);
  EXPECT_TRUE(loaded.CheckPassword(long_.left(255)));
  // Refusing 254 characters shows that the cut falls at 255 and not earlier.
  EXPECT_FALSE(loaded.CheckPassword(long_.left(254)));
}

TEST(XLSEncryption, UnknownVersionsAndTheirErrors)
{
  for (int version : {0, 5, 7}) {
    try {
      ThxXLSEncryptors::CreateEncryptor(version);
      ADD_FAILURE() << version;
    } catch (const EhxSpreadSheetReaderError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unsupported Encryption Algorithm"));
    }
  }
  // RC4 wants minor version 1; RC4 CryptoAPI minor version 2 and never encrypts.
  hxMemoryStream minor(QByteArray::fromHex("0200") + QByteArray(48, '\0'));
  hxStreamReader reader(minor);
  EXPECT_THROW(ThxXLSEncryptors::CreateEncryptor(1)->Load(reader), EhxSpreadSheetReaderError);
  ThxXLSStrongEncryptor strong;
  EXPECT_THROW(strong.Initialize(QStringLiteral("x")), EhxSpreadSheetReaderError);
  char data[4] = {};
  EXPECT_THROW(strong.Encrypt(data, 0, 4), EhxSpreadSheetReaderError);
  // -1 means the record stays in clear, 4 that its first four data bytes do, and 0 that the data
  // is encrypted from its first byte.
  EXPECT_EQ(hxXLSEncryptedDataOffset(0x0809), -1);
  EXPECT_EQ(hxXLSEncryptedDataOffset(0x00E1), -1);
  EXPECT_EQ(hxXLSEncryptedDataOffset(0x0085), 4);
  EXPECT_EQ(hxXLSEncryptedDataOffset(0x0203), 0);
}
