// Password-protected packages through the path a user takes: a file opened by the load frame with
// the password asked through OnGetPassword, and a workbook with a password saved and opened again
// (also by Debian's python3-msoffcrypto-tool, python3-openpyxl and python3-olefile when present).
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxwritetest;

namespace {

const QString CorpusPassword = QStringLiteral("Password1234_");

QString EncryptedFile(const QString& AName)
{
  const QString corpus = CorpusDir();
  return corpus.isEmpty() ? QString() : corpus + QStringLiteral("/encrypted/") + AName;
}

// A control whose password requests answer the queued passwords and then decline.
struct TPromptedSheet {
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet = ThxCustomSpreadSheet::Create();
  QStringList Answers;
  int Requests = 0;

  TPromptedSheet()
  {
    SpreadSheet->OnGetPassword = [this](ThxCustomSpreadSheet*, QString& APassword) {
      if (Requests++ >= Answers.size()) return false;
      APassword = Answers[Requests - 1];
      return true;
    };
    Table(*SpreadSheet)->CreateCell(0, 0)->SetText(QStringLiteral("previous"));
  }
  QString A1() const
  {
    ThxSpreadSheetCell* cell = Table(*SpreadSheet)->GetCell(0, 0);
    return cell ? cell->AsString() : QString();
  }
  // The message of the load, "<abort>" for the silent abort, empty on success.
  QString Load(const QString& AFileName)
  {
    try {
      hxSpreadSheetLoadFromFile(*SpreadSheet, AFileName);
    } catch (const EhxAbort&) {
      return QStringLiteral("<abort>");
    } catch (const EhxException& E) {
      return E.Message();
    }
    return QString();
  }
};

QString RunPython(const QString& AScript, const QStringList& AArgs)
{
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), AScript} + AArgs);
  if (!process.waitForFinished(120000)) return QStringLiteral("<timeout>");
  const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  return process.exitCode() == 0 ? output : output + QString::fromUtf8(process.readAllStandardError());
}

}  // namespace

TEST(XLSXEncryption, AgilePackageOpensWithThePasswordTypedAndEqualsThePlainWorkbook)
{
  const QString encrypted = EncryptedFile(QStringLiteral("inputs_example_password.xlsx"));
  if (encrypted.isEmpty()) HX_SKIP_MISSING("no corpus");
  auto plain = ThxCustomSpreadSheet::Create();
  hxSpreadSheetLoadFromFile(*plain, EncryptedFile(QStringLiteral("outputs_example.xlsx")));

  TPromptedSheet sheet;
  sheet.Answers = {CorpusPassword};
  ASSERT_EQ(sheet.Load(encrypted), QString());
  // The default password is tried first, then the user is asked once.
  EXPECT_EQ(sheet.Requests, 1);
  EXPECT_TRUE(WorkbookText(*sheet.SpreadSheet) == WorkbookText(*plain)) << TextDiff(WorkbookText(*plain), WorkbookText(*sheet.SpreadSheet));
  EXPECT_EQ(sheet.SpreadSheet->Password(), CorpusPassword);
  EXPECT_FALSE(sheet.SpreadSheet->Modified());
}

TEST(XLSXEncryption, PasswordOrderOfAnOpen)
{
  const QString encrypted = EncryptedFile(QStringLiteral("inputs_example_password.xlsx"));
  if (encrypted.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QString wrong = QStringLiteral("The password you supplied is not correct.");
  struct TCase {
    const char* What;
    QString Before;       // the control's password before the open
    QStringList Answers;  // what the user types
    QString Expected;     // the load's message
    int Requests;
  };
  const std::vector<TCase> cases = {
    {"the control's password opens it", CorpusPassword, {}, QString(), 0},
    {"a wrong control password, then the user's", QStringLiteral("nope"), {CorpusPassword}, QString(), 1},
    // A wrong typed password is asked for again, until the right one or a cancel.
    {"a wrong typed password, then the right one", QString(), {QStringLiteral("nope"), CorpusPassword}, QString(), 2},
    {"a wrong typed password, then a cancel", QString(), {QStringLiteral("nope")}, QStringLiteral("<abort>"), 2},
    {"the same wrong password twice", QString(), {QStringLiteral("nope"), QStringLiteral("nope")}, wrong, 2},
    {"a declined request cancels silently", QString(), {}, QStringLiteral("<abort>"), 1},
    {"the default password as the control's: asked, then the default again", hxOfficeDefaultPassword(),
     {QStringLiteral("nope"), QStringLiteral("nope")}, wrong, 2},
  };
  for (const TCase& c : cases) {
    TPromptedSheet sheet;
    sheet.Answers = c.Answers;
    if (!c.Before.isEmpty()) sheet.SpreadSheet->SetPassword(c.Before);
    EXPECT_EQ(sheet.Load(encrypted), c.Expected) << c.What;
    EXPECT_EQ(sheet.Requests, c.Requests) << c.What;
    if (c.Expected.isEmpty()) {
      EXPECT_EQ(sheet.SpreadSheet->Password(), CorpusPassword) << c.What;
    } else {
      // The previous workbook and its password survive a failed open.
      EXPECT_EQ(sheet.A1(), QStringLiteral("previous")) << c.What;
      EXPECT_EQ(sheet.SpreadSheet->Password(), c.Before) << c.What;
    }
  }
}

TEST(XLSXEncryption, SavedWithAPasswordIsAnEncryptedPackageThatOpensAgain)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TPromptedSheet source;
  ThxSpreadSheetTableView* table = Table(*source.SpreadSheet);
  table->CreateCell(0, 0)->SetText(QStringLiteral("secret text"));
  table->CreateCell(1, 1)->SetText(QStringLiteral("42.5"));
  table->CreateCell(2, 0)->SetText(QStringLiteral("=B2*2"));
  source.SpreadSheet->SetPassword(QStringLiteral("s3cret"));
  const QString path = dir.filePath(QStringLiteral("book.xlsx"));
  hxSpreadSheetSaveToFile(*source.SpreadSheet, path);
  const QString expected = WorkbookText(*source.SpreadSheet);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  EXPECT_FALSE(bytes.contains("secret text"));
  {
    hxMemoryStream stream(bytes);
    ThxOLEDocument document(&stream, dmReading);
    ASSERT_NE(document.FindByName(QStringLiteral("EncryptionInfo")), nullptr);
    EXPECT_EQ(document.FindByName(QStringLiteral("EncryptionInfo"))->ReadData().left(8), QByteArray::fromHex("0400020024000000"));
  }

  // Another control opens it with the password typed; saved again it stays encrypted.
  TPromptedSheet opened;
  opened.Answers = {QStringLiteral("s3cret")};
  ASSERT_EQ(opened.Load(path), QString());
  EXPECT_TRUE(WorkbookText(*opened.SpreadSheet) == expected) << TextDiff(expected, WorkbookText(*opened.SpreadSheet));
  EXPECT_EQ(opened.SpreadSheet->Password(), QStringLiteral("s3cret"));
  const QString again = dir.filePath(QStringLiteral("again.xlsx"));
  hxSpreadSheetSaveToFile(*opened.SpreadSheet, again);
  TPromptedSheet third;
  EXPECT_EQ(third.Load(again), QStringLiteral("<abort>"));
  third.Answers = {QStringLiteral("s3cret")};
  third.Requests = 0;
  EXPECT_EQ(third.Load(again), QString());

  // A plain file leaves no password behind, so none carries over into its next save.
  const QString plainPath = dir.filePath(QStringLiteral("plain.xlsx"));
  source.SpreadSheet->ClearPassword();
  hxSpreadSheetSaveToFile(*source.SpreadSheet, plainPath);
  EXPECT_EQ(opened.Load(plainPath), QString());
  EXPECT_TRUE(opened.SpreadSheet->Password().isEmpty());

  // Other programs read our encrypted file.
  if (HasPythonModule(QStringLiteral("msoffcrypto, openpyxl, olefile"))) {
    const QString script = QStringLiteral(
      "import sys, io, msoffcrypto, openpyxl, olefile\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "print('|'.join(sorted('/'.join(e) for e in ole.listdir(streams=True, storages=True))).replace(chr(6), '^'))\n"
      "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
      "f.load_key(password=sys.argv[2])\n"
      "out = io.BytesIO()\n"
      "f.decrypt(out)\n"
      "ws = openpyxl.load_workbook(out).active\n"
      "print(ws['A1'].value, ws['B2'].value, ws['A3'].value)\n");
    const QString output = RunPython(script, {path, QStringLiteral("s3cret")});
    for (const char* name : {"EncryptedPackage", "EncryptionInfo", "^DataSpaces/Version", "^DataSpaces/DataSpaceMap",
                             "^DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace",
                             "^DataSpaces/TransformInfo/StrongEncryptionTransform/^Primary"})
      EXPECT_TRUE(output.contains(QString::fromLatin1(name))) << name << ": " << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("secret text 42.5 =B2*2"))) << output.toStdString();
  }
}

// An encrypted package whose "EncryptedPackage" stream is empty is refused as damaged (not as an
// encrypted workbook of a kind that cannot be opened), and the workbook keeps what it held.
TEST(XLSXEncryption, EmptyEncryptedPackageIsDamaged)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  hxMemoryStream package(QByteArray("PK\x03\x04", 4));
  hxMemoryStream encrypted;
  ThxOLECryptoContainer::Encrypt(package, encrypted, QStringLiteral("x"), ThxOLECryptoContainerEncryptorStandard::Class());
  ThxOLEDocument read(&encrypted, dmReading);
  hxMemoryStream emptied;
  {
    ThxOLEDocument write(&emptied, dmWriting);
    write.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
    write.CreateStream(nullptr, QStringLiteral("EncryptionInfo"))->WriteBuffer(read.FindByName(QStringLiteral("EncryptionInfo"))->ReadData());
    write.CreateStream(nullptr, QStringLiteral("EncryptedPackage"));
    write.Commit();
  }
  const QString path = dir.filePath(QStringLiteral("empty_package.xlsx"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(emptied.Data());
  file.close();
  TPromptedSheet sheet;
  EXPECT_EQ(sheet.Load(path), QStringLiteral("The password-protected document is damaged: its encrypted content is empty."));
  EXPECT_EQ(sheet.Requests, 0);
  EXPECT_EQ(sheet.A1(), QStringLiteral("previous"));
}
