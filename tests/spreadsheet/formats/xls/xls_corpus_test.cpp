// Real XLS files: the desktop application's samples load with the values python3-xlrd reads from
// them (dumps in tests/data/xls/xlrd, made by tools/xls_xlrd_dump.py; formula cells compared by
// their recalculated results with the results the file keeps), the damaged and the older ones are
// refused with their cause; encrypted samples open with their password and equal their decrypted
// twins; every file of the many-producers corpus loads or is refused quickly with a clear message;
// a fixture written by python3-xlwt loads as its producer shows it.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formats/xls/xls_reader.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
using formattest::Message;
using formattest::Table;

// Loads XLS bytes as opening a file does; APassword answers the password request (none: declined).
std::unique_ptr<ThxCustomSpreadSheet> LoadXLS(const QByteArray& AData, const QString* APassword = nullptr, int* ARequests = nullptr)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->OnGetPassword = [APassword, ARequests](ThxCustomSpreadSheet*, QString& APasswordText) {
    if (ARequests) ++*ARequests;
    if (!APassword) return false;
    APasswordText = *APassword;
    return true;
  };
  hxMemoryStream stream(AData);
  spreadSheet->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  return spreadSheet;
}

struct TComparison {
  int Cells = 0;
  int Formulas = 0;
  int Volatile = 0;
};

// Compares the workbook with an xlrd dump, line by line.
void CompareWithDump(ThxCustomSpreadSheet& ASpreadSheet, const QString& ADumpPath, TComparison& ACount)
{
  QFile dump(ADumpPath);
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly | QIODevice::Text)) << "no dump " << ADumpPath.toStdString();
  QTextStream input(&dump);
  input.setEncoding(QStringConverter::Utf8);
  while (!input.atEnd()) {
    const QString line = input.readLine();
    if (line.isEmpty()) continue;
    const QStringList fields = line.split(u'\t');
    // A file xlrd refuses has nothing to compare with.
    if (fields[0] == u"error") return;
    if (fields[0] == u"sheet") {
      ASSERT_LT(fields[1].toInt(), ASpreadSheet.SheetCount()) << line.toStdString();
      EXPECT_EQ(ASpreadSheet.Sheet(fields[1].toInt())->Caption(), UnescapeDumpText(fields.mid(2).join(u'\t'))) << line.toStdString();
      continue;
    }
    ASSERT_GE(fields.size(), 5) << line.toStdString();
    ThxSpreadSheetTableView* view = Table(ASpreadSheet, fields[0].toInt());
    ThxSpreadSheetCell* cell = view->GetCell(fields[1].toInt(), fields[2].toInt());
    ASSERT_NE(cell, nullptr) << line.toStdString();
    ++ACount.Cells;
    if (cell->IsFormula()) ++ACount.Formulas;
    const QString& kind = fields[3];
    const QString value = UnescapeDumpText(fields.mid(4).join(u'\t'));
    // Volatile functions compute today's result, not the stored one.
    if (cell->IsFormula() && QRegularExpression(QStringLiteral("\\b(TODAY|NOW|RAND)\\(")).match(cell->AsFormula()->AsText()).hasMatch()) {
      ++ACount.Volatile;
      continue;
    }
    if (kind == u"n") {
      const double expected = value.toDouble();
      ASSERT_NE(cell->DataType(), cdtError) << line.toStdString();
      if (cell->IsFormula()) {
        ASSERT_EQ(cell->AsFormula()->ActualErrorCode(), ecNone) << line.toStdString() << " " << cell->AsFormula()->AsText().toStdString();
      }
      const double actual = cell->AsFloat();
      EXPECT_LE(std::fabs(actual - expected), 1e-15 * std::max(1.0, std::fabs(expected)))
          << line.toStdString() << " got " << actual << (cell->IsFormula() ? " " + cell->AsFormula()->AsText().toStdString() : std::string());
    } else if (kind == u"s") {
      EXPECT_EQ(cell->AsString(), value) << line.toStdString();
    } else if (kind == u"b") {
      EXPECT_EQ(cell->AsBoolean(), value == u"1") << line.toStdString();
    } else if (kind == u"e") {
      EXPECT_EQ(cell->AsError(), hxXLSErrorCode(value.toInt())) << line.toStdString();
    }
  }
}

// The cell values of two workbooks are equal, sheet by sheet.
void ExpectSameCells(ThxCustomSpreadSheet& AExpected, ThxCustomSpreadSheet& AActual)
{
  ASSERT_EQ(AActual.SheetCount(), AExpected.SheetCount());
  for (int i = 0; i < AExpected.SheetCount(); ++i) {
    ThxSpreadSheetTableView* expected = Table(AExpected, i);
    ThxSpreadSheetTableView* actual = Table(AActual, i);
    EXPECT_EQ(actual->Caption(), expected->Caption());
    const TRect used = expected->Dimensions();
    EXPECT_EQ(actual->Dimensions(), used);
    for (int row = used.Top; row <= used.Bottom; ++row)
      for (int column = used.Left; column <= used.Right; ++column) {
        ThxSpreadSheetCell* a = expected->GetCell(row, column);
        ThxSpreadSheetCell* b = actual->GetCell(row, column);
        ASSERT_EQ(a == nullptr, b == nullptr) << row << ":" << column;
        if (!a) continue;
        EXPECT_EQ(b->DataType(), a->DataType()) << row << ":" << column;
        EXPECT_EQ(b->AsString(), a->AsString()) << row << ":" << column;
      }
  }
}
// The warnings a load of the XLS file at APath gives, read as the load frame reads it.
QStringList XLSLoadWarnings(const QString& APath)
{
  QStringList warnings;
  auto warned = ThxCustomSpreadSheet::Create();
  warned->ClearAll();
  hxFileStream stream(APath, hxfmOpenRead);
  auto reader = std::make_unique<ThxSpreadSheetXLSReader>(warned.get(), &stream);
  reader->Initialize();
  reader->OnWarning = [&warnings](const QString& AMessage) { warnings << AMessage; };
  formattest::ReadAsTheLoadFrame(*warned, std::move(reader));
  return warnings;
}

}  // namespace

TEST(XLSCorpus, DesktopWorkbooksMatchXlrdOrAreRefusedWithTheirCause)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/xls-excel"));
  const QStringList files = dir.entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  // The damaged samples and the one of an older version are refused, each with its cause.
  const QHash<QString, QString> refused = {
    {QStringLiteral("biff4_no_format_no_window2.xls"), QStringLiteral("Excel 4.0 workbook")},
  };
  TComparison count;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray data = ReadFileBytes(dir.filePath(name));
    if (refused.contains(name)) {
      const QString message = Message([&] { LoadXLS(data); });
      EXPECT_TRUE(message.contains(refused.value(name), Qt::CaseInsensitive)) << message.toStdString();
      continue;
    }
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    try {
      spreadSheet = LoadXLS(data);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "load failed: " << E.Message().toStdString();
      continue;
    }
    CompareWithDump(*spreadSheet, SourceDir() + QStringLiteral("/tests/data/xls/xlrd/") + name + QStringLiteral(".txt"), count);
  }
  EXPECT_GT(count.Cells, 140);
  EXPECT_GT(count.Formulas, 10);
  RecordProperty("cells", count.Cells);
  RecordProperty("formulas", count.Formulas);
}

TEST(XLSCorpus, ExcelFourWorkbooksAreRefusedByName)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  // Opened from disk as a user opens them: once under their own name, once renamed to a name
  // that says nothing of their kind.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"xls-excel/biff4_no_format_no_window2.xls", "xls-poi/testEXCEL_4.xls"}) {
    SCOPED_TRACE(name);
    const QString path = corpus + u'/' + QString::fromLatin1(name);
    const QString renamed = dir.filePath(QStringLiteral("book.dat"));
    QFile::remove(renamed);
    ASSERT_TRUE(QFile::copy(path, renamed));
    for (const QString& file : {path, renamed}) {
      auto spreadSheet = ThxCustomSpreadSheet::Create();
      EXPECT_EQ(Message([&] { spreadSheet->LoadFromFile(file); }),
                QStringLiteral("The file is an Excel 4.0 workbook: workbooks of Excel 5.0/95 and older cannot be opened"))
        << file.toStdString();
    }
  }
}

TEST(XLSCorpus, EncryptedWorkbooksOpenWithTheirPassword)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/encrypted"));
  const QByteArray encrypted = ReadFileBytes(dir.filePath(QStringLiteral("inputs_rc4cryptoapi_password.xls")));
  const QByteArray twin = ReadFileBytes(dir.filePath(QStringLiteral("outputs_rc4cryptoapi_password_plain.xls")));
  ASSERT_FALSE(encrypted.isEmpty());
  const QString password = QStringLiteral("Password1234_");
  int requests = 0;
  std::unique_ptr<ThxCustomSpreadSheet> opened = LoadXLS(encrypted, &password, &requests);
  EXPECT_EQ(requests, 1);
  // The control keeps the opening password, so that a save encrypts again.
  EXPECT_EQ(opened->Password(), password);
  std::unique_ptr<ThxCustomSpreadSheet> plain = LoadXLS(twin);
  EXPECT_TRUE(plain->Password().isEmpty());
  ExpectSameCells(*plain, *opened);
  TComparison count;
  CompareWithDump(*opened, SourceDir() + QStringLiteral("/tests/data/xls/xlrd/outputs_rc4cryptoapi_password_plain.xls.txt"), count);
  EXPECT_GT(count.Cells, 0);

  // The control's password is tried first: no request.
  {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    spreadSheet->SetPassword(password);
    int asked = 0;
    spreadSheet->OnGetPassword = [&asked](ThxCustomSpreadSheet*, QString&) { return ++asked, false; };
    hxMemoryStream stream(encrypted);
    spreadSheet->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(spreadSheet->Password(), password);
  }
  // A wrong password gives the container's message; a declined request is a silent abort.
  const QString wrong = QStringLiteral("password1234_");
  EXPECT_EQ(Message([&] { LoadXLS(encrypted, &wrong); }), QStringLiteral("The password you supplied is not correct."));
  EXPECT_THROW(LoadXLS(encrypted), EhxAbort);
  // An XOR-obfuscated workbook asks for its password as well and equals its plain twin; a wrong one
  // is refused as with RC4.
  {
    const QByteArray obfuscated = ReadFileBytes(dir.filePath(QStringLiteral("inputs_xor_password_123456789012345.xls")));
    const QString xorPassword = QStringLiteral("123456789012345");
    int asked = 0;
    std::unique_ptr<ThxCustomSpreadSheet> opened = LoadXLS(obfuscated, &xorPassword, &asked);
    EXPECT_EQ(asked, 1);
    std::unique_ptr<ThxCustomSpreadSheet> twin = LoadXLS(ReadFileBytes(dir.filePath(QStringLiteral("outputs_xor_password_123456789012345_plain.xls"))));
    ExpectSameCells(*twin, *opened);
    TComparison xorCount;
    CompareWithDump(*opened, SourceDir() + QStringLiteral("/tests/data/xls/xlrd/outputs_xor_password_123456789012345_plain.xls.txt"), xorCount);
    EXPECT_GT(xorCount.Cells, 0);
    EXPECT_EQ(Message([&] { LoadXLS(obfuscated, &wrong); }), QStringLiteral("The password you supplied is not correct."));
    EXPECT_THROW(LoadXLS(obfuscated), EhxAbort);
  }
  // A plain workbook asks nothing and leaves no password.
  requests = 0;
  std::unique_ptr<ThxCustomSpreadSheet> unencrypted = LoadXLS(ReadFileBytes(dir.filePath(QStringLiteral("inputs_plain.xls"))), &password, &requests);
  EXPECT_EQ(requests, 0);
  EXPECT_TRUE(unencrypted->Password().isEmpty());
  CompareWithDump(*unencrypted, SourceDir() + QStringLiteral("/tests/data/xls/xlrd/inputs_plain.xls.txt"), count);
  std::unique_ptr<ThxCustomSpreadSheet> xorTwin = LoadXLS(ReadFileBytes(dir.filePath(QStringLiteral("outputs_xor_password_123456789012345_plain.xls"))));
  CompareWithDump(*xorTwin, SourceDir() + QStringLiteral("/tests/data/xls/xlrd/outputs_xor_password_123456789012345_plain.xls.txt"), count);
}

TEST(XLSCorpus, ManyProducersLoadOrFailClearly)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/xls-poi"));
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  int loaded = 0, refused = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QElapsedTimer timer;
    timer.start();
    try {
      LoadXLS(ReadFileBytes(dir.filePath(name)));
      ++loaded;
    } catch (const EhxAbort&) {
      // A password request declined.
      ++refused;
    } catch (const EhxException& E) {
      ++refused;
      EXPECT_FALSE(E.Message().isEmpty());
      std::printf("refused %s: %s\n", qPrintable(name), qPrintable(E.Message().left(160)));
    }
    EXPECT_LT(timer.elapsed(), 20000) << "took " << timer.elapsed() << " ms";
  }
  std::printf("xls-poi: %d loaded, %d refused\n", loaded, refused);
  EXPECT_GT(loaded, refused);
}

TEST(XLSFixtures, XlwtWorkbookLoadsAsItsProducerShowsIt)
{
  // Written by tools/make_xls_fixtures.py (python3-xlwt).
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadXLS(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_features.xls")));
  ASSERT_EQ(spreadSheet->SheetCount(), 2);
  EXPECT_TRUE(spreadSheet->Sheet(0)->Visible());
  EXPECT_FALSE(spreadSheet->Sheet(1)->Visible());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  ThxSpreadSheetCell* styled = view->GetCell(0, 0);
  ASSERT_NE(styled, nullptr);
  const ThxSpreadSheetCellStyleHandle* style = styled->StyleHandle();
  EXPECT_TRUE(style->Font()->Style().Contains(fsBold));
  EXPECT_EQ(style->Font()->Size(), 14);
  EXPECT_EQ(hxColorToRGB(style->Font()->Color()), hxRGB(255, 0, 0));
  EXPECT_EQ(style->Brush()->Style(), sscfsSolid);
  EXPECT_EQ(hxColorToRGB(style->Brush()->BackgroundColor()), hxRGB(255, 255, 0));
  EXPECT_EQ(style->Borders()->BorderStyle(bBottom), sscbsThick);
  EXPECT_EQ(hxColorToRGB(style->Borders()->BorderColor(bBottom)), hxRGB(0, 0, 255));
  EXPECT_EQ(style->Borders()->BorderStyle(bLeft), sscbsThin);
  EXPECT_EQ(style->AlignHorz(), ssahCenter);
  EXPECT_EQ(style->AlignVert(), ssavTop);
  EXPECT_TRUE(style->States().Contains(csWordWrap));
  EXPECT_EQ(view->GetCell(1, 0)->StyleHandle()->DataFormat()->FormatCode(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(view->GetCell(1, 0)->AsFloat(), 1234.5678);
  ASSERT_TRUE(view->GetCell(3, 0)->IsFormula());
  EXPECT_EQ(view->GetCell(3, 0)->AsFormula()->AsText(), QStringLiteral("=A2*2+SUM(A2:A3)"));
  EXPECT_NEAR(view->GetCell(3, 0)->AsFloat(), 1234.5678 * 3 + 0.25, 1e-9);
  EXPECT_TRUE(view->GetCell(4, 0)->AsBoolean());
  ASSERT_EQ(view->MergedCells().Count(), 1);
  EXPECT_EQ(view->MergedCells().GetItem(0)->Area(), TRect(0, 5, 2, 6));
  // Widths in 1/256 of the digit width, heights in twips.
  ThxSpreadSheetExcelColumnWidthHelper helper;
  helper.SetFont(spreadSheet->CellStyles().DefaultStyle()->Font()->Description());
  EXPECT_NEAR(view->Columns().GetItem(0)->Size(), 30 * helper.MaxDigitWidth(), 1);
  EXPECT_FALSE(view->Columns().GetItem(4)->Visible());
  EXPECT_EQ(view->Rows().GetItem(8)->Size(), ThxValueUnitsHelper::PointsToPixels(30));
  EXPECT_FALSE(view->Rows().GetItem(9)->Visible());
  ThxSpreadSheetTableItemGroup* group = view->Rows().Groups().Find(12, true);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->StartIndex(), 11);
  EXPECT_EQ(group->FinishIndex(), 13);
  EXPECT_EQ(view->FrozenRow(), 0);
  EXPECT_EQ(view->FrozenColumn(), 0);
  const auto& page = view->OptionsPrint().Page();
  EXPECT_EQ(page.Orientation(), oppoLandscape);
  EXPECT_DOUBLE_EQ(page.Margins().Left(), 1.25);
  EXPECT_EQ(view->OptionsPrint().HeaderFooter().CommonHeader().CenterSection(), QStringLiteral("Page &P"));
  EXPECT_EQ(view->OptionsPrint().HeaderFooter().CommonFooter().LeftSection(), QStringLiteral("Footer"));
  EXPECT_TRUE(view->OptionsProtection().Protected());
  ASSERT_TRUE(view->OptionsProtection().ProtectionInfo());
  EXPECT_TRUE(view->OptionsProtection().ProtectionInfo()->CheckPassword(QStringLiteral("secret")));
}

TEST(XLSCorpus, EncryptedWorkbooksOfOtherCryptographicProvidersOpenWithTheirPassword)
{
  // RC4 CryptoAPI written with the DSS provider (40-bit key) and the enhanced RSA/AES provider
  // (128-bit); msoffcrypto-tool decrypts both, and xlrd reads what it gives.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QString password = QStringLiteral("password"), wrong = QStringLiteral("Password");
  for (const char* name : {"sheetjs_password_2002_40_dss.xls", "sheetjs_password_2002_128_enhrsa.xls"}) {
    SCOPED_TRACE(name);
    const QByteArray encrypted = ReadFileBytes(corpus + QStringLiteral("/encrypted/") + QString::fromLatin1(name));
    ASSERT_FALSE(encrypted.isEmpty());
    std::unique_ptr<ThxCustomSpreadSheet> opened = LoadXLS(encrypted, &password);
    ThxSpreadSheetTableView* sheet = Table(*opened, 0);
    QStringList values;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 2; ++column)
        if (ThxSpreadSheetCell* cell = sheet->GetCell(row, column)) values << cell->GetReference() + u' ' + QString::number(cell->AsFloat());
    EXPECT_EQ(values.join(u','), QStringLiteral("A1 1,A2 2,B2 10,A3 3,A4 4"));
    EXPECT_EQ(Message([&] { LoadXLS(encrypted, &wrong); }), QStringLiteral("The password you supplied is not correct."));
    const std::optional<QString> peer = RunPythonOnFile(
        QStringLiteral("io, msoffcrypto, xlrd"),
        QStringLiteral("f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                       "f.load_key(password='password')\n"
                       "out = io.BytesIO()\n"
                       "f.decrypt(out)\n"
                       "s = xlrd.open_workbook(file_contents=out.getvalue()).sheet_by_index(0)\n"
                       "print(','.join('%s%d %g' % ('AB'[c], r + 1, s.cell_value(r, c)) for r in range(s.nrows) for c in range(s.ncols)\n"
                       "               if s.cell_value(r, c) != ''))\n"),
        encrypted, QStringLiteral("xls"));
    if (!peer) continue;
    EXPECT_EQ(*peer, values.join(u',') + u'\n');
  }
}

TEST(XLSFixtures, AStringTableThatCountsMoreStringsThanItHoldsOpens)
{
  // Written by tools/make_xls_fixtures.py: three texts in a table that says it holds 1000, which
  // LibreOffice opens as alpha, beta, gamma.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet =
      LoadXLS(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_sst_count_too_large.xls")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  QStringList rows;
  for (int row = 0; row < 3; ++row) rows << sheet->GetCell(row, 0)->AsString() + u',' + sheet->GetCell(row, 1)->AsString();
  EXPECT_EQ(rows.join(u'\n'), QStringLiteral("alpha,1\nbeta,2\ngamma,3"));
  // A statistics file whose table holds no string at all but counts 1761 of them.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxCustomSpreadSheet> statistics = LoadXLS(ReadFileBytes(corpus + QStringLiteral("/xls-poi/57456.xls")));
  ASSERT_EQ(statistics->SheetCount(), 1);
  EXPECT_EQ(statistics->Sheet(0)->Caption(), QStringLiteral("Sheet2"));
}

TEST(XLSFixtures, AStringTableThatCountsFewerStringsThanItHoldsOpensWhole)
{
  // Written by tools/make_xls_fixtures.py: five texts in a table that says it holds two. All five
  // are read (LibreOffice blanks the cells of the last three, Gnumeric warns of them), and the
  // load says that the count was wrong.
  const QString path = SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_sst_count_too_small.xls");
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(path);
  QStringList texts;
  for (int row = 0; row < 5; ++row) {
    const ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->GetCell(row, 0);
    texts << (cell ? cell->AsString() : QStringLiteral("(none)"));
  }
  EXPECT_EQ(texts.join(u','), QStringLiteral("alpha,beta,gamma,delta,epsilon"));

  const QStringList warnings = XLSLoadWarnings(path);
  EXPECT_EQ(warnings.join(u'\n'), QStringLiteral("The shared string table counts 2 strings but holds 5; all of them were read"));
}

TEST(XLSCorpus, ExternalReferencesReadTheValuesTheFileStored)
{
  // Apache POI's 52575_main.xls reads three cells of another workbook; the file keeps their
  // values (CRN records), which xlrd and LibreOffice show: 10, "POI rocks!" and TRUE. The link's
  // target is the one the file names.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadXLS(ReadFileBytes(corpus + QStringLiteral("/xls-poi/52575_main.xls")));
  spreadSheet->FormulaController().Calculate();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  QStringList lines;
  for (int row = 0; row < 3; ++row) {
    ThxSpreadSheetCell* cell = sheet->GetCell(row, 0);
    lines << (cell && cell->IsFormula() ? cell->AsFormula()->AsText() + u' ' + cell->AsString() : QStringLiteral("not a formula"));
  }
  ASSERT_EQ(spreadSheet->ExternalLinks().Count(), 1);
  const QString target = spreadSheet->ExternalLinks().GetItem(0)->Target();
  EXPECT_EQ(target, QStringLiteral("source_dummy.xls"));
  EXPECT_EQ(lines.join(u'\n'), QStringLiteral("=[source_dummy.xls]Tabelle1!$A$1 10\n=[source_dummy.xls]Tabelle1!$A$2 POI rocks!\n"
                                              "=[source_dummy.xls]Tabelle1!$A$3 True"));
  EXPECT_TRUE(sheet->GetCell(2, 0)->AsBoolean());

  // Saved, the references and the values read back here and in xlrd (which reads CRN records
  // only for its formulas' text).
  hxMemoryStream stream;
  hxSpreadSheetSaveToStream(*spreadSheet, stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  const QByteArray saved = stream.Data();
  std::unique_ptr<ThxCustomSpreadSheet> back = LoadXLS(saved);
  back->FormulaController().Calculate();
  ThxSpreadSheetTableView* backSheet = Table(*back, 0);
  QStringList backLines;
  for (int row = 0; row < 3; ++row) backLines << backSheet->GetCell(row, 0)->AsFormula()->AsText() + u' ' + backSheet->GetCell(row, 0)->AsString();
  EXPECT_EQ(backLines, lines);
  const std::optional<QString> xlrd = RunPythonOnFile(
      QStringLiteral("xlrd"),
      QStringLiteral("s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                     "print(repr([s.cell_value(r, 0) for r in range(3)]))\n"),
      saved, QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("no xlrd");
  EXPECT_EQ(*xlrd, QStringLiteral("[10.0, 'POI rocks!', 1]\n"));
}

TEST(XLSCorpus, FontWeightsBetweenRegularAndBoldTakeTheBoldFace)
{
  // Apache POI's finance.xls heads its tables in Segoe UI of weight 600 (semibold) and writes
  // their values in weight 400; LibreOffice shows and prints the heads bold.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadXLS(ReadFileBytes(corpus + QStringLiteral("/xls-poi/finance.xls")));
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  QStringList cells;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      const ThxSpreadSheetFontHandle* font = sheet->GetCell(row, column)->StyleHandle()->Font();
      cells << sheet->GetCell(row, column)->DisplayText() + u' ' + font->Name() + (font->Style().Contains(fsBold) ? QStringLiteral(" bold") : QString());
    }
  EXPECT_EQ(cells.join(u','), QStringLiteral("Data Segoe UI bold,Description Segoe UI bold,10% Segoe UI,Annual interest Segoe UI"));
}

TEST(XLSCorpus, AWorkbookStreamNamedInCapitalsOpens)
{
  // Some producers name the stream "WORKBOOK"; names in a compound file compare regardless of
  // case, so the workbook opens as it does under its usual name.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  QByteArray data = ReadFileBytes(corpus + QStringLiteral("/xls-poi/finance.xls"));
  const QByteArray usual(reinterpret_cast<const char*>(u"Workbook"), 16), capitals(reinterpret_cast<const char*>(u"WORKBOOK"), 16);
  ASSERT_EQ(data.count(usual), 1);
  data.replace(usual, capitals);
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = LoadXLS(data);
  ASSERT_EQ(spreadSheet->SheetCount(), 3);
  EXPECT_EQ(Table(*spreadSheet, 0)->GetCell(1, 1)->AsString(), QStringLiteral("Annual interest"));
}

TEST(XLSCorpus, TheRecordsOfAStreamNamedBookTellItsVersion)
{
  // Excel 5.0 and 95 named the stream "Book"; some producers write BIFF8 records under that name
  // (xlrd reads them as BIFF 8.0): these open, while Apache POI's Excel 95 workbook is still
  // refused by its version.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QByteArray original = ReadFileBytes(corpus + QStringLiteral("/xls-poi/finance.xls"));
  const QByteArray usual(reinterpret_cast<const char*>(u"Workbook"), 18);
  ASSERT_EQ(original.count(usual), 1);
  QTemporaryDir dir;
  for (const char16_t* name : {u"Book", u"BOOK"}) {
    // The directory entry's name (64 bytes) and its size in bytes with the terminating zero.
    QByteArray data = original;
    const qsizetype entry = data.indexOf(usual);
    QByteArray renamed(reinterpret_cast<const char*>(name), 8);
    renamed.resize(18, '\0');
    data.replace(entry, 18, renamed);
    data[entry + 64] = 10;
    const QString path = dir.filePath(QString::fromUtf16(name) + QStringLiteral(".xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    EXPECT_EQ(Message([&] { spreadSheet->LoadFromFile(path); }), QString()) << path.toStdString();
    ASSERT_EQ(spreadSheet->SheetCount(), 3);
    EXPECT_EQ(Table(*spreadSheet, 0)->GetCell(1, 1)->AsString(), QStringLiteral("Annual interest"));
    const std::optional<QString> xlrd =
        RunPythonOnFile(QStringLiteral("xlrd"), QStringLiteral("print(xlrd.open_workbook(sys.argv[1]).biff_version)\n"), data, QStringLiteral("xls"));
    if (xlrd) EXPECT_EQ(*xlrd, QStringLiteral("80\n"));
  }
  auto excel95 = ThxCustomSpreadSheet::Create();
  EXPECT_EQ(Message([&] { excel95->LoadFromFile(corpus + QStringLiteral("/xls-poi/testEXCEL_95.xls")); }),
            QStringLiteral("Unsupported Stream Version: workbooks of Excel 5.0/95 and older cannot be opened"));
}

TEST(XLSFixtures, NamesReferringToOtherWorkbooksInFoldersOfAnyNameOpen)
{
  // Written by tools/make_xls_fixtures.py: names of cells of other workbooks whose paths hold
  // parentheses, an apostrophe and an unclosed parenthesis, or are a URL, which LibreOffice opens
  // as links to those paths. The names keep their references to the links, and the texts they
  // show read back as the same references.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_external_name.xls"));
  QStringList targets;
  for (int i = 0; i < spreadSheet->ExternalLinks().Count(); ++i) targets << spreadSheet->ExternalLinks().GetItem(i)->Target();
  EXPECT_EQ(targets.join(u','), QStringLiteral("//server/dir (team)/file.XLS,//server/Bob's (old/file.XLS,file:///srv/book.xls"));
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  const struct {
    const char* Caption;
    const char* Reference;
  } cases[] = {{"Rate", "=[//server/dir (team)/file.XLS]Sheet!$D$18"},
               {"Old", "=[//server/Bob's (old/file.XLS]Sheet!$A$1"},
               {"Local", "=Rates!$B$1"}};
  for (const auto& item : cases) {
    const int index = names.IndexOf(QLatin1String(item.Caption));
    ASSERT_GE(index, 0) << item.Caption;
    ThxSpreadSheetDefinedName* name = names.GetName(index);
    EXPECT_EQ(name->Reference(), QLatin1String(item.Reference)) << item.Caption;
    // Typed again as the name dialog would set it, the text is taken.
    EXPECT_EQ(Message([&] {
                name->SetReference(QStringLiteral("=1"));
                name->SetReference(QLatin1String(item.Reference));
              }),
              QString())
        << item.Caption;
    EXPECT_EQ(name->Reference(), QLatin1String(item.Reference)) << item.Caption;
  }
  // A URL's text does not read back as a reference; the name keeps the one the file gave it.
  const int web = names.IndexOf(QStringLiteral("Web"));
  ASSERT_GE(web, 0);
  EXPECT_TRUE(names.GetName(web)->IsCellReference());
}

TEST(XLSFixtures, ANameWhoseFormulaCannotBeReadStaysAndRefersToAnError)
{
  // Written by tools/make_xls_fixtures.py: Good refers to a cell, Broken's formula is a token no
  // version knows; LibreOffice opens Broken as a name of no formula, Gnumeric as an error. Here it
  // refers to #REF!, and the load says why.
  const QString path = SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_unreadable_name.xls");
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->LoadFromFile(path);
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  QStringList references;
  for (const char* caption : {"Good", "Broken"}) {
    const int index = names.IndexOf(QLatin1String(caption));
    references << QLatin1String(caption) + u' ' + (index >= 0 ? names.GetName(index)->Reference() : QStringLiteral("missing"));
  }
  EXPECT_EQ(references.join(u','), QStringLiteral("Good =Rates!$B$1,Broken =#REF!"));

  const QStringList warnings = XLSLoadWarnings(path);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("The formula of the defined name \"Broken\" could not be read"))) << warnings[0].toStdString();
}
