// Saving as XLS: the records of the workbook stream (globals in order, BOF bytes, the sheet
// references of three sheets, merged areas in records of 1,020, long strings in CONTINUE records),
// formula bytes, and workbooks that read back equal through our reader, and through python3-xlrd
// when it is installed; the corpus files that load save and load again unchanged.
#include "platform/core/streams.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formats/xls/xls_formula_writer.h"
#include "spreadsheet/formats/xls/xls_mso_crc32.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace xlsxwritetest;

namespace {
// The workbook's description with its lines sorted (the order of names and merged areas is not
// kept).
QString SortedText(ThxCustomSpreadSheet& ASpreadSheet)
{
  QStringList lines = WorkbookText(ASpreadSheet).split(u'\n');
  lines.sort();
  return lines.join(u'\n');
}

// The lines whose counts differ, as "-a" and "+b".
std::string CountDiff(const QString& A, const QString& B)
{
  QHash<QString, int> counts;
  for (const QString& line : A.split(u'\n')) --counts[line];
  for (const QString& line : B.split(u'\n')) ++counts[line];
  QStringList result;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (it.value() != 0) result << QStringLiteral("%1 %2").arg(it.value() > 0 ? QStringLiteral("+%1").arg(it.value()) : QString::number(it.value()), it.key());
  result.sort();
  return result.join(u'\n').toStdString();
}

std::unique_ptr<ThxCustomSpreadSheet> NewWorkbook(int ASheets = 1)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  for (int i = 0; i < ASheets; ++i) spreadSheet->AddSheet(QStringLiteral("Sheet%1").arg(i + 1));
  return spreadSheet;
}

QByteArray SaveXLS(ThxCustomSpreadSheet& ASpreadSheet, bool ATemplate = false)
{
  hxMemoryStream stream;
  hxSpreadSheetSaveToStream(ASpreadSheet, stream,
                            ATemplate ? hxSpreadSheetFormatClass<ThxSpreadSheetXLTFormat>() : hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  return stream.Data();
}

std::unique_ptr<ThxCustomSpreadSheet> ReadBackXLS(const QByteArray& AData, const QString& APassword = QString())
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->OnGetPassword = [APassword](ThxCustomSpreadSheet*, QString& AText) {
    AText = APassword;
    return !APassword.isEmpty();
  };
  hxMemoryStream stream(AData);
  spreadSheet->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  return spreadSheet;
}

struct TRecord {
  int ID = 0;
  qint64 Position = 0;
  QByteArray Data;
};

// The records of the file's Workbook stream.
std::vector<TRecord> Records(const QByteArray& AFile)
{
  hxMemoryStream stream(AFile);
  ThxOLEDocument document(&stream, dmReading);
  const QByteArray data = hxXLSReadWorkbookStream(document);
  std::vector<TRecord> result;
  qint64 position = 0;
  while (position + 4 <= data.size()) {
    const int id = quint8(data[position]) | (quint8(data[position + 1]) << 8);
    const int size = quint8(data[position + 2]) | (quint8(data[position + 3]) << 8);
    result.push_back({id, position, data.mid(position + 4, size)});
    position += 4 + size;
  }
  return result;
}

std::vector<const TRecord*> OfID(const std::vector<TRecord>& ARecords, int AID)
{
  std::vector<const TRecord*> result;
  for (const TRecord& record : ARecords)
    if (record.ID == AID) result.push_back(&record);
  return result;
}

// Whether /usr/bin/python3 imports the modules (the peers of the tests below).
bool HasPython(const QString& AModules)
{
  QProcess check;
  check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + AModules});
  return check.waitForFinished(60000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

int Word(const QByteArray& AData, int AOffset) { return quint8(AData[AOffset]) | (quint8(AData[AOffset + 1]) << 8); }

class TNoContext : public IhxXLSFormulaWriterContext {
public:
  int GetSheetIndex(ThxObject* AView) override { return AView == Sheet2 ? 1 : AView == Sheet1 ? 0 : -1; }
  int GetDefinedNameIndex(const QString& ACaption, ThxObject*) override { return ACaption == u"Total" ? 1 : 0; }
  int GetFunctionNameIndex(const QString& AName) override { return Functions.indexOf(AName) >= 0 ? int(Functions.indexOf(AName)) + 2 : (Functions << AName, int(Functions.size()) + 1); }
  ThxObject* Sheet1 = nullptr;
  ThxObject* Sheet2 = nullptr;
  QStringList Functions;
};
}  // namespace

TEST(XLSWriter, GlobalsAndSheetsInTheirOrderWithSheetReferences)
{
  auto spreadSheet = NewWorkbook(3);
  for (int i = 0; i < 3; ++i) Table(*spreadSheet, i)->CreateCell(i, i)->SetAsString(QStringLiteral("text %1").arg(i));
  const std::vector<TRecord> records = Records(SaveXLS(*spreadSheet));
  ASSERT_FALSE(records.empty());
  // BOF of the globals: version 0x0600, type 5, build and year, history and lowest version.
  EXPECT_EQ(records.front().ID, 0x0809);
  EXPECT_EQ(records.front().Data.toHex(' '), QByteArray("00 06 05 00 67 32 c9 80 01 00 00 00 06 06 00 00"));
  // The globals' records in order (the repeated ones once).
  std::vector<int> order;
  for (const TRecord& record : records) {
    if (record.ID == 0x0809 && !order.empty()) break;
    if (order.empty() || order.back() != record.ID) order.push_back(record.ID);
  }
  const std::vector<int> expected = {0x0809, 0x0042, 0x013D, 0x0012, 0x003D, 0x0022, 0x0031, 0x00E0, 0x0293, 0x0092,
                                     0x0085, 0x01AE, 0x0017, 0x00FC, 0x00FF, 0x000A};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(OfID(records, 0x013D).front()->Data.toHex(' '), QByteArray("01 00 02 00 03 00"));
  EXPECT_EQ(OfID(records, 0x01AE).front()->Data.toHex(' '), QByteArray("03 00 01 04"));
  EXPECT_EQ(OfID(records, 0x0017).front()->Data.toHex(' '), QByteArray("03 00 00 00 00 00 00 00 00 00 01 00 01 00 00 00 02 00 02 00"));
  // 21 fixed XFs and one for the default style: the cells use XF 15.
  EXPECT_EQ(OfID(records, 0x00E0).size(), 21u);
  // Each BOUNDSHEET names the position of its sheet's BOF.
  const auto boundSheets = OfID(records, 0x0085);
  ASSERT_EQ(boundSheets.size(), 3u);
  for (const TRecord* record : boundSheets) {
    const qint64 offset = quint32(Word(record->Data, 0) | (Word(record->Data, 2) << 16));
    const auto sheet = std::find_if(records.begin(), records.end(), [&](const TRecord& AItem) { return AItem.Position == offset; });
    ASSERT_NE(sheet, records.end());
    EXPECT_EQ(sheet->ID, 0x0809);
    EXPECT_EQ(Word(sheet->Data, 2), 0x0010);
  }
  // Three strings: one EXTSST bucket at the first string.
  const TRecord* sst = OfID(records, 0x00FC).front();
  const TRecord* extSST = OfID(records, 0x00FF).front();
  EXPECT_EQ(Word(extSST->Data, 0), 8);
  EXPECT_EQ(extSST->Data.size(), 2 + 8);
  EXPECT_EQ(quint32(Word(extSST->Data, 2) | (Word(extSST->Data, 4) << 16)), quint32(sst->Position + 4 + 8));
  EXPECT_EQ(Word(extSST->Data, 6), 12);
  // The template's bytes are the workbook's.
  EXPECT_EQ(SaveXLS(*spreadSheet, true), SaveXLS(*spreadSheet));
}

namespace {
// The checksum over the XFs' data of a file with XFEXT records, by the XFCRC record's count.
quint32 XFChecksum(const std::vector<TRecord>& ARecords, int ACount)
{
  ThxMsoCrc32Compute checksum;
  for (const TRecord* record : OfID(ARecords, 0x00E0))
    if (ACount-- > 0) checksum.Add(record->Data);
  return checksum.Value();
}

quint32 DWord(const QByteArray& AData, int AOffset) { return quint32(Word(AData, AOffset)) | (quint32(Word(AData, AOffset + 2)) << 16); }
}  // namespace

TEST(XLSWriter, ExactColoursGoToXFEXTRecordsBehindTheXFChecksum)
{
  // Files saved by the spreadsheet application: the checksum of their XFs is the one they hold.
  const QString corpus = CorpusDir();
  if (!corpus.isEmpty())
    for (const char* name : {"encrypted/inputs_plain.xls", "xls-poi/styles-3563.xls", "xls-poi/Themes2.xls"}) {
      SCOPED_TRACE(name);
      const std::vector<TRecord> records = Records(ReadFileBytes(corpus + u'/' + QString::fromLatin1(name)));
      const auto crc = OfID(records, 0x087C);
      ASSERT_EQ(crc.size(), 1u);
      EXPECT_EQ(DWord(crc.front()->Data, 16), XFChecksum(records, Word(crc.front()->Data, 14)));
    }

  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QString fileName = temporary.filePath(QStringLiteral("colours.xls"));
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // Palette colours need no XFEXT and then no checksum either.
  view->CreateCell(0, 0)->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
  hxSpreadSheetSaveToFile(*spreadSheet, fileName);
  std::vector<TRecord> records = Records(ReadFileBytes(fileName));
  EXPECT_TRUE(OfID(records, 0x087C).empty());
  EXPECT_TRUE(OfID(records, 0x087D).empty());

  ThxSpreadSheetCell* cell = view->CreateCell(1, 0);
  cell->Style().Brush().SetBackgroundColor(hxRGB(0x12, 0x34, 0x56));
  cell->Style().Font().SetColor(hxRGB(0x65, 0x43, 0x21));
  hxSpreadSheetSaveToFile(*spreadSheet, fileName);
  records = Records(ReadFileBytes(fileName));
  const auto crc = OfID(records, 0x087C);
  const auto extensions = OfID(records, 0x087D);
  const auto xfs = OfID(records, 0x00E0);
  ASSERT_EQ(crc.size(), 1u);
  ASSERT_EQ(extensions.size(), 1u);
  // Between the last XF and the first XFEXT, counting every XF.
  EXPECT_EQ(crc.front(), xfs.back() + 1);
  EXPECT_EQ(extensions.front(), crc.front() + 1);
  EXPECT_EQ(crc.front()->Data.size(), 20);
  EXPECT_EQ(Word(crc.front()->Data, 0), 0x087C);
  EXPECT_EQ(Word(crc.front()->Data, 14), int(xfs.size()));
  EXPECT_EQ(DWord(crc.front()->Data, 16), XFChecksum(records, int(xfs.size())));
  EXPECT_LT(Word(extensions.front()->Data, 14), int(xfs.size()));

  auto loaded = ThxCustomSpreadSheet::Create();
  loaded->LoadFromFile(fileName);
  ThxSpreadSheetCell* again = Table(*loaded, 0)->GetCell(1, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(hxColorToRGB(again->Style().Brush().BackgroundColor()), hxColorToRGB(hxRGB(0x12, 0x34, 0x56)));
  EXPECT_EQ(hxColorToRGB(again->Style().Font().Color()), hxColorToRGB(hxRGB(0x65, 0x43, 0x21)));
}

TEST(XLSWriter, MergedAreasLongStringsAndLongResultsSplitIntoRecordsThatFit)
{
  auto spreadSheet = NewWorkbook();
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  for (int i = 0; i < 2500; ++i) view->MergedCells().Add(TRect(0, i, 1, i));
  const QString longText = QString(5000, u'x') + QStringLiteral("\u03b1") + QString(3000, u'y');
  view->CreateCell(0, 3)->SetAsString(longText);
  view->CreateCell(1, 3)->SetAsString(QString(40000, u'z'));
  view->CreateCell(2, 3)->SetText(QStringLiteral("=REPT(\"ab\",5000)"));
  // So many strings that EXTSST takes nine a bucket to stay within one record.
  for (int i = 0; i < 9000; ++i) view->CreateCell(i, 5)->SetAsString(QStringLiteral("unique %1").arg(i));
  QStringList warnings;
  const QByteArray file = SaveXLS(*spreadSheet);
  const std::vector<TRecord> records = Records(file);
  std::vector<int> merges;
  for (const TRecord* record : OfID(records, 0x00E5)) merges.push_back(Word(record->Data, 0));
  EXPECT_EQ(merges, (std::vector<int>{1020, 1020, 460}));
  for (const TRecord& record : records) EXPECT_LE(record.Data.size(), 8224) << std::hex << record.ID;
  EXPECT_GE(OfID(records, 0x003C).size(), 5u);
  ASSERT_EQ(OfID(records, 0x00FF).size(), 1u);
  EXPECT_EQ(Word(OfID(records, 0x00FF).front()->Data, 0), 9);
  auto loaded = ReadBackXLS(file);
  ThxSpreadSheetTableView* again = Table(*loaded, 0);
  EXPECT_EQ(again->MergedCells().Count(), 2500);
  EXPECT_EQ(again->GetCell(0, 3)->AsString(), longText);
  // Texts longer than BIFF8's 32,767 characters are cut.
  EXPECT_EQ(again->GetCell(1, 3)->AsString(), QString(32767, u'z'));
  ASSERT_TRUE(again->GetCell(2, 3)->IsFormula());
  EXPECT_EQ(again->GetCell(2, 3)->AsString().size(), 10000);
  EXPECT_EQ(again->GetCell(8999, 5)->AsString(), QStringLiteral("unique 8999"));
}

// A workbook of more sheets than one TABID record holds saves (the record goes on in a CONTINUE
// record) and reads back with every sheet.
TEST(XLSWriter, ManySheetsSaveAndReadBack)
{
  auto spreadSheet = NewWorkbook(4200);
  Table(*spreadSheet, 4199)->CreateCell(0, 0)->SetAsFloat(7);
  const QByteArray file = SaveXLS(*spreadSheet);
  const std::vector<TRecord> records = Records(file);
  for (const TRecord& record : records) EXPECT_LE(record.Data.size(), 8224) << std::hex << record.ID;
  auto loaded = ReadBackXLS(file);
  ASSERT_EQ(loaded->SheetCount(), 4200);
  EXPECT_EQ(loaded->Sheet(4199)->Caption(), QStringLiteral("Sheet4200"));
  EXPECT_EQ(Table(*loaded, 4199)->GetCell(0, 0)->AsFloat(), 7);
}

TEST(XLSWriter, FormulaTokensTakeTheClassesOfTheirPlaces)
{
  auto spreadSheet = NewWorkbook(2);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  spreadSheet->DefinedNames().Add(QStringLiteral("Total"), QStringLiteral("=Sheet1!$A$1:$A$3"));
  struct TCase {
    const char* Formula;
    const char* Tokens;
    const char* Extra;
  };
  const TCase cases[] = {
    {"=SUM(A1)", "44 00 00 00 c0 42 01 04 00", ""},
    {"=SUM($A$1:$B$2)", "25 00 00 01 00 00 00 01 00 42 01 04 00", ""},
    {"=ROW($A$1)", "24 00 00 00 00 42 01 08 00", ""},
    {"=COUNTIF(A1:A3,\">0\")", "25 00 00 02 00 00 c0 00 c0 17 02 00 3e 30 41 5a 01", ""},
    {"=ABS(-A1)", "44 00 00 00 c0 13 41 18 00", ""},
    {"=1+2*3", "1e 01 00 1e 02 00 1e 03 00 05 03", ""},
    {"=(1+2)*3", "1e 01 00 1e 02 00 03 15 1e 03 00 05", ""},
    {"=70000", "1f 00 00 00 00 00 17 f1 40", ""},
    {"=\"ab\"&TRUE", "17 02 00 61 62 1d 01 08", ""},
    {"=#N/A", "1c 2a", ""},
    {"=Sheet2!$B$3", "5a 01 00 02 00 01 00", ""},
    {"=SUM(Sheet2!A1:B2)", "3b 01 00 00 00 01 00 00 c0 01 c0 42 01 04 00", ""},
    {"=SUM(Total)", "23 01 00 00 00 42 01 04 00", ""},
    {"=IFERROR(1/0,2)", "23 02 00 00 00 1e 01 00 1e 00 00 06 1e 02 00 42 03 ff 00", ""},
    {"=SUM({1,2;3,4})", "60 00 00 00 00 00 00 00 42 01 04 00", "01 01 00 01 00 00 00 00 00 00 f0 3f 01 00 00 00 00 00 00 00 40 01 00 00 00 00 00 00 08 40 01 00 00 00 00 00 00 10 40"},
  };
  TNoContext context;
  context.Sheet1 = view;
  context.Sheet2 = Table(*spreadSheet, 1);
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Formula);
    ThxSpreadSheetCell* cell = view->CreateCell(4, 1);
    cell->SetText(QString::fromUtf8(item.Formula));
    ASSERT_TRUE(cell->IsFormula());
    auto* formula = dynamic_cast<ThxSpreadSheetCustomFormula*>(&cell->AsFormula()->Formula());
    ASSERT_NE(formula, nullptr);
    QByteArray tokens, extra;
    QString reason;
    context.Functions.clear();
    ASSERT_TRUE(ThxXLSFormulaWriter(&context, true).Write(*formula, tokens, extra, reason)) << reason.toStdString();
    EXPECT_EQ(tokens.toHex(' '), QByteArray(item.Tokens));
    EXPECT_EQ(extra.toHex(' '), QByteArray(item.Extra));
  }
}

TEST(XLSWriter, WorkbookReadsBackEqual)
{
  auto spreadSheet = NewWorkbook(2);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  spreadSheet->DefinedNames().Add(QStringLiteral("Values"), QStringLiteral("=Sheet2!$A$1:$A$3"));
  spreadSheet->DefinedNames().Add(QStringLiteral("Local"), QStringLiteral("=Sheet1!$B$2"), Table(*spreadSheet, 1));
  view->CreateCell(0, 0)->SetAsFloat(2.5);
  view->CreateCell(0, 1)->SetAsString(QStringLiteral("text \u00e9\u4e2d"));
  view->CreateCell(0, 2)->SetAsBoolean(true);
  view->CreateCell(0, 3)->SetAsError(ecDivByZero);
  view->CreateCell(1, 0)->SetText(QStringLiteral("=A1*2+SUM(Sheet2!A1:A3)"));
  view->CreateCell(1, 1)->SetText(QStringLiteral("=IF(A1>2,\"big\",\"small\")"));
  view->CreateCell(1, 2)->SetText(QStringLiteral("=IFERROR(1/0,\"none\")"));
  view->CreateCell(1, 3)->SetText(QStringLiteral("=ISERROR(D1)"));
  view->CreateCell(1, 4)->SetText(QStringLiteral("=Values*2"));
  ThxSpreadSheetCell* styled = view->CreateCell(2, 0);
  styled->SetAsFloat(0.5);
  styled->Style().Font().SetStyle(TFontStyles{fsBold, fsItalic});
  styled->Style().Font().SetSize(14);
  styled->Style().Brush().SetBackgroundColor(hxRGB(255, 255, 0));
  styled->Style().Borders(bBottom).SetStyle(sscbsThick);
  styled->Style().DataFormat().SetFormatCode(QStringLiteral("0.000\" kg\""));
  styled->Style().SetAlignHorz(ssahCenter);
  {
    // A rich text: its second word in a bold red font.
    ThxSpreadSheetFonts& fonts = spreadSheet->CellStyles().Fonts();
    auto bold = fonts.CreateFont();
    bold->SetName(QStringLiteral("Arial"));
    bold->SetSize(12);
    bold->SetStyle(TFontStyles{fsBold});
    bold->SetColor(hxRGB(255, 0, 0));
    const Ref<ThxSpreadSheetFontHandle> boldFont = fonts.AddFont(std::move(bold));
    auto rich = std::make_unique<ThxSpreadSheetFormattedSharedString>(QStringLiteral("plain bold"));
    rich->Runs().Add(7, boldFont.Get());
    view->CreateCell(3, 0)->SetAsSharedString(spreadSheet->StringTable().Add(std::move(rich)).Get());
  }
  view->MergedCells().Add(TRect(4, 4, 6, 5));
  view->Columns().CreateItem(2)->SetSize(120);
  view->Rows().CreateItem(6)->SetVisible(false);
  view->SetFrozenRow(0);
  view->OptionsPrint().Page().SetOrientation(oppoLandscape);
  // A file always has margins.
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) {
    auto& margins = Table(*spreadSheet, i)->OptionsPrint().Page().Margins();
    margins.SetLeft(0.7);
    margins.SetRight(0.7);
    margins.SetTop(0.75);
    margins.SetBottom(0.75);
    margins.SetHeader(0.3);
    margins.SetFooter(0.3);
  }
  view->OptionsPrint().Source().Area().SetRect(TRect(0, 0, 3, 9));
  Table(*spreadSheet, 1)->CreateCell(0, 0)->SetAsFloat(7);
  Table(*spreadSheet, 1)->CreateCell(2, 0)->SetAsFloat(8);
  const QByteArray file = SaveXLS(*spreadSheet);
  const QString expected = SortedText(*spreadSheet);
  auto loaded = ReadBackXLS(file);
  const QString actual = SortedText(*loaded);
  EXPECT_TRUE(actual == expected) << CountDiff(expected, actual);
  EXPECT_EQ(Table(*loaded, 0)->GetCell(1, 2)->AsString(), QStringLiteral("none"));
  EXPECT_EQ(Table(*loaded, 0)->GetCell(1, 0)->AsFloat(), 20.0);
}

TEST(XLSWriter, APasswordEncryptsTheWorkbook)
{
  auto spreadSheet = NewWorkbook();
  Table(*spreadSheet, 0)->CreateCell(0, 0)->SetAsString(QStringLiteral("secret"));
  Table(*spreadSheet, 0)->CreateCell(1, 0)->SetAsFloat(42);
  spreadSheet->SetPassword(QStringLiteral("Swordfish"));
  const QByteArray file = SaveXLS(*spreadSheet);
  EXPECT_FALSE(file.contains("secret"));
  const std::vector<TRecord> records = Records(file);
  const auto filePass = OfID(records, 0x002F);
  ASSERT_EQ(filePass.size(), 1u);
  EXPECT_EQ(filePass.front()->Data.size(), 54);
  EXPECT_EQ(filePass.front()->Data.left(4).toHex(' '), QByteArray("01 00 01 00"));
  auto loaded = ReadBackXLS(file, QStringLiteral("Swordfish"));
  EXPECT_EQ(Table(*loaded, 0)->GetCell(0, 0)->AsString(), QStringLiteral("secret"));
  EXPECT_EQ(Table(*loaded, 0)->GetCell(1, 0)->AsFloat(), 42.0);
  EXPECT_EQ(loaded->Password(), QStringLiteral("Swordfish"));
  EXPECT_EQ(formattest::Message([&] { ReadBackXLS(file, QStringLiteral("swordfish")); }), QStringLiteral("The password you supplied is not correct."));
  // A protected workbook without a password opens with the default one, and asks for nothing.
  spreadSheet->ClearPassword();
  spreadSheet->OptionsProtection().SetProtected(true);
  const QByteArray protectedFile = SaveXLS(*spreadSheet);
  EXPECT_EQ(OfID(Records(protectedFile), 0x002F).size(), 1u);
  auto opened = ReadBackXLS(protectedFile);
  EXPECT_TRUE(opened->Password().isEmpty());
  EXPECT_TRUE(opened->OptionsProtection().Protected());
  EXPECT_EQ(Table(*opened, 0)->GetCell(0, 0)->AsString(), QStringLiteral("secret"));
}

TEST(XLSWriterCorpus, LoadedFilesSaveAndLoadAgainUnchanged)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  QStringList paths;
  for (const char* folder : {"xls-excel", "encrypted"}) {
    const QDir dir(corpus + u'/' + QString::fromLatin1(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name)) paths << dir.filePath(name);
  }
  int checked = 0;
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    std::unique_ptr<ThxCustomSpreadSheet> original;
    try {
      original = ReadBackXLS(ReadFileBytes(path), QStringLiteral("Password1234_"));
    } catch (const EhxException&) {
      continue;  // the reader's tests cover the files that do not load
    }
    QByteArray file;
    try {
      file = SaveXLS(*original);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "save failed: " << E.Message().toStdString();
      continue;
    }
    const QString expected = SortedText(*original);
    std::unique_ptr<ThxCustomSpreadSheet> loaded;
    try {
      loaded = ReadBackXLS(file, QStringLiteral("Password1234_"));
    } catch (const EhxException& E) {
      ADD_FAILURE() << "the saved file does not load: " << E.Message().toStdString();
      continue;
    }
    const QString actual = SortedText(*loaded);
    EXPECT_TRUE(actual == expected) << CountDiff(expected, actual);
    ++checked;
  }
  EXPECT_GE(checked, 8);
}

TEST(XLSWriterCorpus, XlrdReadsOurFilesAsTheOriginals)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  if (!HasPython(QStringLiteral("xlrd"))) HX_SKIP_MISSING("no python3-xlrd");
  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QDir dir(corpus + QStringLiteral("/xls-excel"));
  QStringList saved;
  // Cells of volatile functions keep today's result, not the file's.
  QSet<QString> volatileCells;
  for (const QString& name : dir.entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name)) {
    std::unique_ptr<ThxCustomSpreadSheet> original;
    try {
      original = ReadBackXLS(ReadFileBytes(dir.filePath(name)));
    } catch (const EhxException&) {
      continue;
    }
    for (int i = 0; i < original->SheetCount(); ++i)
      Table(*original, i)->ForEachCell([&](ThxSpreadSheetCell* ACell) {
        if (ACell->IsFormula() && QRegularExpression(QStringLiteral("\\b(TODAY|NOW|RAND)\\(")).match(ACell->AsFormula()->AsText()).hasMatch())
          volatileCells.insert(QStringLiteral("%1/%2\t%3\t%4\t").arg(name).arg(i).arg(ACell->RowIndex()).arg(ACell->ColumnIndex()));
        return true;
      });
    QFile out(temporary.filePath(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(SaveXLS(*original));
    saved << out.fileName();
  }
  ASSERT_GE(saved.size(), 5);
  QProcess dump;
  dump.start(QStringLiteral("/usr/bin/python3"), QStringList{SourceDir() + QStringLiteral("/tools/xls_xlrd_dump.py"), temporary.filePath(QStringLiteral("dumps"))} + saved);
  ASSERT_TRUE(dump.waitForFinished(600000));
  ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
  for (const QString& path : saved) {
    const QString name = QFileInfo(path).fileName();
    SCOPED_TRACE(name.toStdString());
    auto lines = [&](const QString& APath) {
      QStringList result;
      for (const QString& line : QString::fromUtf8(ReadFileBytes(APath)).split(u'\n'))
        if (!line.isEmpty() && !volatileCells.contains(name + u'/' + line.section(u'\t', 0, 2) + u'\t')) result << line;
      return result.join(u'\n');
    };
    const QString ours = lines(temporary.filePath(QStringLiteral("dumps/") + name + QStringLiteral(".txt")));
    const QString theirs = lines(SourceDir() + QStringLiteral("/tests/data/xls/xlrd/") + name + QStringLiteral(".txt"));
    if (theirs.startsWith(QStringLiteral("error"))) continue;
    EXPECT_FALSE(ours.startsWith(QStringLiteral("error"))) << ours.toStdString();
    EXPECT_TRUE(ours == theirs) << TextDiff(theirs, ours);
  }
}

TEST(XLSWriterCorpus, AnEncryptedSaveDecryptsWithMsoffcryptoForXlrd)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  if (!HasPython(QStringLiteral("msoffcrypto, xlrd"))) HX_SKIP_MISSING("no python3-msoffcrypto-tool or python3-xlrd");
  const QString password = QStringLiteral("Password1234_");
  auto original = ReadBackXLS(ReadFileBytes(corpus + QStringLiteral("/encrypted/inputs_rc4cryptoapi_password.xls")), password);
  ASSERT_EQ(original->Password(), password);
  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QString encrypted = temporary.filePath(QStringLiteral("encrypted.xls"));
  const QString decrypted = temporary.filePath(QStringLiteral("outputs_rc4cryptoapi_password_plain.xls"));
  {
    QFile out(encrypted);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(SaveXLS(*original));
  }
  QProcess decrypt;
  decrypt.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, msoffcrypto\n"
                                "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                                "f.load_key(password=sys.argv[3])\n"
                                "f.decrypt(open(sys.argv[2], 'wb'))\n"),
                 encrypted, decrypted, password});
  ASSERT_TRUE(decrypt.waitForFinished(120000));
  ASSERT_EQ(decrypt.exitCode(), 0) << decrypt.readAllStandardError().toStdString();
  QProcess dump;
  dump.start(QStringLiteral("/usr/bin/python3"), {SourceDir() + QStringLiteral("/tools/xls_xlrd_dump.py"), temporary.filePath(QStringLiteral("dumps")), decrypted});
  ASSERT_TRUE(dump.waitForFinished(120000));
  ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
  EXPECT_EQ(ReadFileBytes(temporary.filePath(QStringLiteral("dumps/outputs_rc4cryptoapi_password_plain.xls.txt"))),
            ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xls/xlrd/outputs_rc4cryptoapi_password_plain.xls.txt")));
}

TEST(XLSWriterCorpus, XLSXWorkbooksSavedAsXLSKeepTheirValues)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/xlsx-excel"));
  const QStringList files = dir.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  int checked = 0, cells = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<ThxCustomSpreadSheet> original;
    try {
      original = xlsxtest::Load(ReadFileBytes(dir.filePath(name)));
    } catch (const EhxException&) {
      continue;
    }
    QByteArray file;
    try {
      file = SaveXLS(*original);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "save failed: " << E.Message().toStdString();
      continue;
    }
    std::unique_ptr<ThxCustomSpreadSheet> loaded;
    try {
      loaded = ReadBackXLS(file);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "the saved file does not load: " << E.Message().toStdString();
      continue;
    }
    ASSERT_EQ(loaded->SheetCount(), original->SheetCount());
    // Within BIFF8's grid, every cell keeps its value and its formula.
    for (int i = 0; i < original->SheetCount(); ++i) {
      ThxSpreadSheetTableView* before = Table(*original, i);
      ThxSpreadSheetTableView* after = Table(*loaded, i);
      EXPECT_EQ(after->Caption(), before->Caption());
      EXPECT_EQ(after->MergedCells().Count(), before->MergedCells().Count());
      before->ForEachCell([&](ThxSpreadSheetCell* ACell) {
        if (ACell->RowIndex() > 65535 || ACell->ColumnIndex() > 255 || ACell->DataType() == cdtBlank) return true;
        ThxSpreadSheetCell* cell = after->GetCell(ACell->RowIndex(), ACell->ColumnIndex());
        ++cells;
        if (!cell) {
          ADD_FAILURE() << "no cell " << ACell->GetReference().toStdString();
          return true;
        }
        if (ACell->IsFormula()) {
          EXPECT_TRUE(cell->IsFormula()) << ACell->GetReference().toStdString() << " " << ACell->AsFormula()->AsText().toStdString();
          if (cell->IsFormula()) {
            EXPECT_EQ(cell->AsFormula()->AsText(), ACell->AsFormula()->AsText()) << ACell->GetReference().toStdString();
          }
        } else {
          EXPECT_EQ(cell->AsString(), ACell->AsString().left(32767)) << ACell->GetReference().toStdString();
        }
        return true;
      });
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
  RecordProperty("cells", cells);
}

// Writes a workbook of formulas that other programs compute again (IFERROR, SUMIFS, ROW, OFFSET,
// COUNTIF among them) into HX_XLS_PEER_OUTPUT, for tools/xls_check_with_peers.sh; and checks that
// our own reader computes the results the file keeps.
TEST(XLSWriter, FormulasOtherProgramsComputeAgain)
{
  auto spreadSheet = NewWorkbook(2);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  for (int row = 0; row < 5; ++row) {
    view->CreateCell(row, 0)->SetAsFloat(row + 1);
    view->CreateCell(row, 1)->SetAsString(row % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
  }
  Table(*spreadSheet, 1)->CreateCell(0, 0)->SetAsFloat(10);
  const char* formulas[] = {
    "=IFERROR(1/0,\"none\")", "=SUMIFS(A1:A5,B1:B5,\"odd\")", "=ROW(A3)", "=SUM(OFFSET(A1,1,0,2,1))", "=COUNTIF(A1:A5,\">2\")",
    "=SUMIF(B1:B5,\"even\",A1:A5)", "=Sheet2!A1*2", "=IF(A1>0,\"yes\",\"no\")", "=AVERAGE(A1:A5)", "=CONCATENATE(B1,\"-\",B2)",
    "=INDEX(A1:A5,3)", "=VLOOKUP(3,A1:B5,2,FALSE)", "=ROUND(PI(),4)", "=ISERROR(1/0)", "=SUMPRODUCT(A1:A5,A1:A5)",
  };
  for (int i = 0; i < int(std::size(formulas)); ++i) view->CreateCell(i, 3)->SetText(QString::fromUtf8(formulas[i]));
  const QByteArray file = SaveXLS(*spreadSheet);
  const QString output = qEnvironmentVariable("HX_XLS_PEER_OUTPUT");
  if (!output.isEmpty()) {
    QDir().mkpath(output);
    QFile out(output + QStringLiteral("/peer_formulas.xls"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
  }
  auto loaded = ReadBackXLS(file);
  for (int i = 0; i < int(std::size(formulas)); ++i) {
    SCOPED_TRACE(formulas[i]);
    ThxSpreadSheetCell* cell = Table(*loaded, 0)->GetCell(i, 3);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->IsFormula());
    EXPECT_EQ(cell->AsFormula()->AsText(), QString::fromUtf8(formulas[i]));
    EXPECT_EQ(cell->AsString(), view->GetCell(i, 3)->AsString());
  }
}
