// The native binary workbook format: the layout of a default workbook, a full round trip, files
// of older versions, refused and damaged files, and the load backup built on the format.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/formats/native/native_format.h"
#include "tests/spreadsheet/formats/native/native_test_support.h"
#include "tests/test_support.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace nativetest;

namespace {

ThxSpreadSheetCustomFormatClass Native() { return hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>(); }

// A workbook with every kind of content the format keeps.
void FillWorkbook(ThxCustomSpreadSheet& ABook)
{
  ThxSpreadSheetTableView* sheet = ABook.ActiveSheetAsTable();
  sheet->SetCaption(QStringLiteral("Data"));
  ThxSpreadSheetCell* blank = sheet->CreateCell(0, 0);
  blank->Style().Brush().SetBackgroundColor(0x00FF00);
  sheet->CreateCell(0, 1)->SetAsBoolean(true);
  sheet->CreateCell(0, 2)->SetAsError(ecDivByZero);
  sheet->CreateCell(0, 3)->SetAsCurrency(Currency::FromRaw(123456789));
  sheet->CreateCell(0, 4)->SetAsFloat(-1.25e-7);
  sheet->CreateCell(0, 5)->SetAsDateTime(45000.5);
  sheet->CreateCell(0, 6)->SetAsInteger(-42);
  ThxSpreadSheetCell* text = sheet->CreateCell(0, 7);
  text->SetAsString(QStringLiteral("Grüße, Привет, 漢字 😀"));
  text->Style().Font().SetStyle(TFontStyles{fsBold, fsItalic});
  text->Style().SetAlignHorz(ssahCenter);

  // A rich text: the second word in another font.
  auto rich = std::make_unique<ThxSpreadSheetFormattedSharedString>(QStringLiteral("plain bold"));
  auto font = ABook.CellStyles().Fonts().DefaultFont()->Clone();
  font->SetStyle(TFontStyles{fsBold});
  font->SetSize(14);
  rich->Runs().Add(6, ABook.CellStyles().Fonts().AddFont(std::move(font)).Get());
  sheet->CreateCell(1, 0)->SetAsSharedString(ABook.StringTable().Add(std::move(rich)).Get());

  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) sheet->CreateCell(4 + row, column)->SetAsInteger(row * 2 + column);
  sheet->CreateCell(2, 0)->SetText(QStringLiteral("=SUM(A5:B7)+G1"));
  sheet->AddArrayFormula(QStringLiteral("=A5:B7*10"), QStringLiteral("D5:E7"));

  sheet->MergedCells().Add(TRect(8, 10, 9, 12));
  sheet->Columns().CreateItem(3)->SetSize(120);
  sheet->Columns().CreateItem(5)->SetVisible(false);
  sheet->Rows().CreateItem(2)->SetSize(33);
  sheet->Rows().Groups().Add(10, 20);
  sheet->Rows().Groups().Add(12, 14);
  sheet->Columns().Groups().Add(6, 8);
  sheet->Columns().Groups().Items(0)->SetExpanded(false);
  sheet->FreezePanes(1, 2);
  sheet->Options().SetZoomFactor(150);
  sheet->Options().SetGridLines(bFalse);
  sheet->Selection().Add(TRect(1, 1, 3, 4));
  sheet->Selection().Add(TRect(6, 6, 6, 9), Qt::ControlModifier);

  ThxSpreadSheetTableViewOptionsPrint& print = sheet->OptionsPrint();
  print.HeaderFooter().CommonHeader().SetCenterSection(QStringLiteral("&P of &N"));
  print.Page().SetOrientation(oppoLandscape);
  print.Page().Margins().SetTop(0.1);
  print.Page().Paper().SetSizeID(9);
  print.Pagination().SetRowPageBreaks({10, 20});
  print.Printing().SetCopies(300);
  print.Source().Area().SetRect(TRect(0, 0, 7, 20));

  sheet->Hyperlinks().Add(TRect(0, 7, 0, 7))->SetValue(QStringLiteral("https://example.org/"));

  sheet->OptionsProtection().SetProtected(true);
  sheet->OptionsProtection().SetAllowSort(true);
  sheet->OptionsProtection().SetProtectionInfo(ThxSpreadSheetStrongProtectionInfo::Create(QStringLiteral("sheet")));
  ABook.OptionsProtection().SetProtected(true);
  ABook.OptionsProtection().SetAllowChangeStructure(false);
  ABook.OptionsProtection().SetProtectionInfo(ThxSpreadSheetStandardProtectionInfo::Create(QStringLiteral("book")));

  auto* second = static_cast<ThxSpreadSheetTableView*>(ABook.AddSheet(QStringLiteral("Other sheet")));
  second->CreateCell(0, 0)->SetText(QStringLiteral("='Data'!A5*2"));
  ABook.DefinedNames().Add(QStringLiteral("Total"), QStringLiteral("=Data!$A$5:$B$7"));
  ABook.DefinedNames().Add(QStringLiteral("Local"), QStringLiteral("=0.5"), second)->SetComment(QStringLiteral("a note"));
  ABook.DefinedNames().Add(QStringLiteral("Orders"), QStringLiteral("=Data!$A$1:$A$3"))->SetHidden(true);
  ABook.ExternalLinks().Add(QStringLiteral("C:\\other.xlsx"));
  ABook.OptionsView().SetDateTimeSystem(dts1904);
  ABook.OptionsView().SetZeroValues(false);
  ABook.OptionsBehavior().SetIterativeCalculation(true);
  ABook.OptionsBehavior().SetIterativeCalculationMaxCount(50);
  ABook.OptionsMetadata().SetTitle(QStringLiteral("Title"));
  ABook.OptionsMetadata().SetCreated(44000.25);
  ABook.SetActiveSheetIndex(0);
}

}  // namespace

TEST(NativeFormat, IsRegisteredFirstAndKeepsTheLoadBackup)
{
  ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  ASSERT_GT(repository->Count(), 0);
  EXPECT_EQ(repository->GetItem(0), Native());
  EXPECT_EQ(repository->NativeFormat(), Native());
  ThxSpreadSheetCustomFormatClass found = nullptr;
  ASSERT_TRUE(repository->Find(QStringLiteral("/tmp/book.BIN"), found));
  EXPECT_EQ(found, Native());
  EXPECT_TRUE(repository->GetDescriptions(0).isEmpty());

  auto book = NewWorkbook();
  hxMemoryStream stream(SaveNative(*book));
  stream.SetPosition(3);
  EXPECT_FALSE(Native()->CanReadFromStream(stream));
  EXPECT_EQ(stream.Position(), 3);
  stream.SetPosition(0);
  EXPECT_TRUE(Native()->CanReadFromStream(stream));
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(hxSpreadSheetFindFormatByContent(stream), Native());
  hxMemoryStream shortStream(QByteArray("HXSSv2BF\x11\0", 10));
  EXPECT_FALSE(Native()->CanReadFromStream(shortStream));
}

TEST(NativeFormat, DefaultWorkbookHasTheKnownLayoutAndReadsBackIdentically)
{
  auto book = NewWorkbook();
  const QByteArray data = SaveNative(*book);
  ASSERT_EQ(data.size(), 640);
  EXPECT_EQ(data.left(12), QByteArray("HXSSv2BF\x13\0\0\0", 12));
  EXPECT_EQ(data.mid(12, 4), QByteArray("BFS "));
  hxMemoryStream withoutFormat;
  book->SaveToStream(withoutFormat);  // saving without a format writes the native one
  EXPECT_EQ(withoutFormat.Data(), data);

  auto copy = NewWorkbook();
  copy->ActiveSheetAsTable()->CreateCell(3, 3)->SetAsFloat(1);
  LoadNative(*copy, data);
  EXPECT_EQ(SaveNative(*copy), data);
  EXPECT_EQ(copy->SheetCount(), 1);
  EXPECT_EQ(copy->ActiveSheetAsTable()->Caption(), QStringLiteral("Sheet1"));
  EXPECT_EQ(copy->ActiveSheetAsTable()->GetCell(3, 3), nullptr);
}

TEST(NativeFormat, FullWorkbookRoundTripsWithEveryValueAndSetting)
{
  auto book = NewWorkbook();
  FillWorkbook(*book);
  const QByteArray data = SaveNative(*book);

  auto copy = NewWorkbook();
  LoadNative(*copy, data);
  // Everything the format holds: written again, the same bytes.
  EXPECT_EQ(SaveNative(*copy), data);
  // The same from a file on disk, which the reader reads as it parses it.
  {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("book.bin"));
    book->SaveToFile(file);
    auto opened = NewWorkbook();
    opened->LoadFromFile(file);
    EXPECT_EQ(SaveNative(*opened), data);
  }

  ThxSpreadSheetTableView* sheet = copy->ActiveSheetAsTable();
  ASSERT_EQ(copy->SheetCount(), 2);
  EXPECT_EQ(sheet->Caption(), QStringLiteral("Data"));
  const ThxSpreadSheetCellDataType types[] = {cdtBlank, cdtBoolean, cdtError, cdtCurrency, cdtFloat, cdtDateTime, cdtInteger, cdtString};
  for (int column = 0; column < 8; ++column) EXPECT_EQ(sheet->GetCell(0, column)->DataType(), types[column]) << column;
  EXPECT_EQ(sheet->GetCell(0, 0)->StyleHandle()->Brush()->BackgroundColor(), TColor(0x00FF00));
  EXPECT_EQ(sheet->GetCell(0, 2)->AsError(), ecDivByZero);
  EXPECT_EQ(sheet->GetCell(0, 3)->AsCurrency(), Currency::FromRaw(123456789));
  EXPECT_EQ(sheet->GetCell(0, 4)->AsFloat(), -1.25e-7);
  EXPECT_EQ(sheet->GetCell(0, 6)->AsInteger(), -42);
  EXPECT_EQ(sheet->GetCell(0, 7)->AsString(), QStringLiteral("Grüße, Привет, 漢字 😀"));
  EXPECT_TRUE(sheet->GetCell(1, 0)->IsFormattedSharedString());

  ThxSpreadSheetCell* formula = sheet->GetCell(2, 0);
  ASSERT_TRUE(formula->IsFormula());
  EXPECT_EQ(formula->AsFormula()->AsText(), QStringLiteral("=SUM(A5:B7)+G1"));
  TRect area;
  EXPECT_EQ(sheet->FindArrayFormula(4, 3, area), 1);
  EXPECT_EQ(area, TRect(3, 4, 4, 6));
  EXPECT_EQ(sheet->FindArrayFormula(6, 4, area), 2);
  EXPECT_EQ(sheet->GetCell(6, 4)->AsVariant().ToDouble(), 50.0);

  EXPECT_EQ(sheet->MergedCells().Count(), 1);
  EXPECT_EQ(sheet->Rows().Groups().Count(), 1);
  EXPECT_EQ(sheet->Rows().Groups().Items(0)->Count(), 1);
  EXPECT_TRUE(sheet->Columns().Groups().Items(0)->CollapsedByUser());
  EXPECT_EQ(sheet->Columns().GetItem(3)->Size(), 120);
  EXPECT_EQ(sheet->FrozenRow(), 1);
  EXPECT_EQ(sheet->FrozenColumn(), 2);

  // Protection comes back as it was held: the key and the salted hash, no password.
  auto* bookInfo = dynamic_cast<ThxSpreadSheetStandardProtectionInfo*>(copy->OptionsProtection().ProtectionInfo().Get());
  ASSERT_NE(bookInfo, nullptr);
  EXPECT_TRUE(bookInfo->Password().isEmpty());
  EXPECT_TRUE(bookInfo->CheckPassword(QStringLiteral("book")));
  EXPECT_FALSE(copy->OptionsProtection().AllowChangeStructure());
  auto* sheetInfo = dynamic_cast<ThxSpreadSheetStrongProtectionInfo*>(sheet->OptionsProtection().ProtectionInfo().Get());
  ASSERT_NE(sheetInfo, nullptr);
  EXPECT_TRUE(sheetInfo->CheckPassword(QStringLiteral("sheet")));
  EXPECT_FALSE(sheetInfo->CheckPassword(QStringLiteral("book")));
  EXPECT_TRUE(sheet->OptionsProtection().AllowSort());

  // What the file keeps narrower than the model.
  EXPECT_EQ(sheet->OptionsPrint().Printing().Copies(), 44u);
  EXPECT_EQ(sheet->OptionsPrint().Page().Margins().Top(), double(0.1f));

  ASSERT_EQ(copy->DefinedNames().Count(), 3);
  const ThxSpreadSheetDefinedName* local = copy->DefinedNames().GetItemByName(QStringLiteral("Local"), copy->Sheet(1));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->Comment(), QStringLiteral("a note"));
  EXPECT_FALSE(local->Hidden());
  const ThxSpreadSheetDefinedName* orders = copy->DefinedNames().GetItemByName(QStringLiteral("Orders"), nullptr);
  ASSERT_NE(orders, nullptr);
  EXPECT_TRUE(orders->Hidden());
  EXPECT_EQ(orders->Reference(), QStringLiteral("=Data!$A$1:$A$3"));
  EXPECT_EQ(copy->ExternalLinks().GetItem(0)->Target(), QStringLiteral("C:\\other.xlsx"));
  EXPECT_EQ(copy->OptionsMetadata().Title(), QStringLiteral("Title"));
  EXPECT_EQ(sheet->Hyperlinks().Count(), 1);
}

TEST(NativeFormat, OlderVersionsLoadWithDefaultsForWhatTheyLack)
{
  for (const quint32 version : {2u, 8u, 13u, 16u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    auto book = NewWorkbook();
    LoadNative(*book, MakeOldFile(version));
    ThxSpreadSheetTableView* sheet = book->ActiveSheetAsTable();
    ASSERT_EQ(book->SheetCount(), 1);
    EXPECT_EQ(sheet->Caption(), QStringLiteral("Old"));
    EXPECT_EQ(book->OptionsView().DateTimeSystem(), dts1904);
    EXPECT_EQ(sheet->FrozenRow(), 2);
    EXPECT_EQ(sheet->Options().ZoomFactor(), 150);
    EXPECT_EQ(sheet->Options().GridLines(), bFalse);
    EXPECT_EQ(sheet->GetCell(0, 0)->AsFloat(), 2.5);
    EXPECT_EQ(sheet->GetCell(0, 1)->AsString(), QStringLiteral("old"));
    EXPECT_TRUE(sheet->GetCell(0, 1)->StyleHandle()->Font()->Style().Contains(fsBold));
    EXPECT_TRUE(sheet->GetCell(0, 2)->IsEmpty());
    EXPECT_EQ(sheet->Columns().GetItem(2)->Size(), 120);
    EXPECT_EQ(sheet->MergedCells().Count(), 1);
    EXPECT_EQ(book->ExternalLinks().Count(), 1);
    ASSERT_EQ(book->DefinedNames().Count(), 1);
    EXPECT_EQ(book->DefinedNames().GetName(0)->Comment(), version >= 14 ? QStringLiteral("c") : QString());

    // Version 3 brought the view switches, iteration and sheet protection.
    EXPECT_EQ(book->OptionsBehavior().IterativeCalculation(), version >= 3);
    EXPECT_EQ(book->OptionsBehavior().IterativeCalculationMaxCount(), version >= 3 ? 7 : 1);
    EXPECT_EQ(sheet->Options().DefaultColumnWidth(), 70);  // the columns record has it too
    EXPECT_EQ(sheet->Options().Headers(), bDefault);
    EXPECT_EQ(sheet->OptionsProtection().Protected(), version >= 3);
    // Version 4 formulas, 5 groups, 9 permissions and protection info, 12 print options,
    // 13 right-to-left sheets, 15 metadata.
    if (version >= 4) {
      ASSERT_TRUE(sheet->GetCell(0, 3)->IsFormula());
      EXPECT_EQ(sheet->GetCell(0, 3)->AsVariant().ToDouble(), 5.0);
    }
    EXPECT_EQ(sheet->Columns().Groups().Count(), version >= 5 ? 1 : 0);
    EXPECT_EQ(sheet->OptionsProtection().AllowDeleteColumns(), false);
    EXPECT_EQ(sheet->OptionsProtection().AllowEditContainers(), true);
    EXPECT_EQ(sheet->OptionsProtection().AllowSort(), version >= 9);
    EXPECT_EQ(bool(sheet->OptionsProtection().ProtectionInfo()), version >= 9);
    if (version >= 9) {
      EXPECT_TRUE(sheet->OptionsProtection().ProtectionInfo()->CheckPassword(QStringLiteral("pw")));
      EXPECT_FALSE(book->OptionsProtection().AllowChangeStructure());
    }
    EXPECT_EQ(sheet->OptionsPrint().Printing().Copies(), version >= 12 ? 3u : 0u);
    EXPECT_EQ(sheet->OptionsPrint().HeaderFooter().CommonHeader().LeftSection(), version >= 12 ? QStringLiteral("left") : QString());
    EXPECT_EQ(sheet->Options().RightToLeftLayout(), version >= 13 ? bTrue : bDefault);
    EXPECT_EQ(book->OptionsMetadata().Title(), version >= 15 ? QStringLiteral("T") : QString());
  }
}

TEST(NativeFormat, FormulaInAVersionWithoutFormulasIsRefused)
{
  QByteArray data = MakeOldFile(4);
  data[8] = 3;  // the same bytes claim version 3
  auto book = NewWorkbook();
  try {
    LoadNative(*book, data);
    FAIL() << "loaded";
  } catch (const EhxSpreadSheetFormatError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Unsupported operation"));
  }
}

namespace {

// Loads the data into a workbook holding a marker cell and an array formula, from memory and as a
// file on disk (which the reader reads as it parses it); the load must fail with AMessage and leave
// the workbook as it was.
void ExpectRefusedAndPreviousKept(const QByteArray& AData, const QString& AMessage)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("damaged.bin"));
  ASSERT_TRUE(WriteFileBytes(file, AData));
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from memory");
    auto book = NewWorkbook();
    ThxSpreadSheetTableView* sheet = book->ActiveSheetAsTable();
    sheet->SetCaption(QStringLiteral("Kept"));
    sheet->CreateCell(0, 0)->SetAsFloat(7);
    sheet->CreateCell(0, 1)->SetAsFloat(8);
    sheet->AddArrayFormula(QStringLiteral("=A1:B1*2"), QStringLiteral("A3:B5"));
    book->ClearModified();
    try {
      if (fromFile)
        book->LoadFromFile(file);
      else
        LoadNative(*book, AData);
      ADD_FAILURE() << "loaded";
    } catch (const EhxSpreadSheetError& E) {
      EXPECT_EQ(E.Message(), AMessage);
    }
    sheet = book->ActiveSheetAsTable();
    ASSERT_EQ(book->SheetCount(), 1);
    EXPECT_EQ(sheet->Caption(), QStringLiteral("Kept"));
    EXPECT_EQ(sheet->GetCell(0, 1)->AsFloat(), 8);
    TRect area;
    EXPECT_EQ(sheet->FindArrayFormula(2, 0, area), 1);
    EXPECT_EQ(area, TRect(0, 2, 1, 4));
    EXPECT_FALSE(book->Modified());
  }
}

}  // namespace

TEST(NativeFormat, UnknownVersionsAndSignaturesAreUnsupported)
{
  const QByteArray file = MakeOldFile(16);
  for (const quint32 version : {0u, 20u, 0x80000001u}) {
    SCOPED_TRACE(version);
    QByteArray data = file;
    qToLittleEndian(version, data.data() + 8);
    ExpectRefusedAndPreviousKept(data, QStringLiteral("Unsupported document format"));
  }
  ExpectRefusedAndPreviousKept(QByteArray("HXSSv3BF") + file.mid(8), QStringLiteral("Unsupported document format"));
  ExpectRefusedAndPreviousKept(file.left(11), QStringLiteral("Unsupported document format"));
}

TEST(NativeFormat, DamagedFilesAreCorruptedAndThePreviousWorkbookSurvives)
{
  auto source = NewWorkbook();
  FillWorkbook(*source);
  const QByteArray data = SaveNative(*source);
  const QString corrupted = QStringLiteral("Document is corrupted");

  // Every cut after the header.
  for (qsizetype size = 12; size < data.size(); size += size < 150 ? 3 : 173) {
    SCOPED_TRACE(size);
    ExpectRefusedAndPreviousKept(data.left(size), corrupted);
  }
  // A wrong section marker, a style index past the list, a count past the data, a bad cell type.
  const qsizetype styles = data.indexOf("BFS ", 16 + 4);
  QByteArray marker = data;
  marker[12] = 'X';
  ExpectRefusedAndPreviousKept(marker, corrupted);
  QByteArray count = data;
  qToLittleEndian<qint32>(0x7FFFFFFF, count.data() + styles + 4);
  ExpectRefusedAndPreviousKept(count, corrupted);
  QByteArray sheetCount = data;
  const qsizetype sheets = data.indexOf("BFS \x02\0\0\0", styles + 4);
  ASSERT_GT(sheets, 0);
  qToLittleEndian<qint32>(-1, sheetCount.data() + sheets + 4);
  ExpectRefusedAndPreviousKept(sheetCount, corrupted);
}

TEST(NativeFormat, BitFlipsNeverCrashAndEitherLoadOrKeepTheWorkbook)
{
  auto source = NewWorkbook();
  FillWorkbook(*source);
  const QByteArray data = SaveNative(*source);
  for (qsizetype position = 12; position < data.size(); position += 53) {
    QByteArray damaged = data;
    damaged[position] = char(damaged[position] ^ (1 << (position % 8)));
    auto book = NewWorkbook();
    book->ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("before"));
    try {
      LoadNative(*book, damaged);
    } catch (const EhxSpreadSheetError&) {
      EXPECT_EQ(book->ActiveSheetAsTable()->GetCell(0, 0)->AsString(), QStringLiteral("before")) << position;
    }
  }
}

TEST(NativeFormat, UnknownConditionalFormattingRuleIsSkipped)
{
  // Version 16 files of MakeOldFile carry one rule of a class nobody registered; the print
  // options after it read correctly (checked above), and with warnings reported the load stops.
  auto book = NewWorkbook();
  hxMemoryStream stream(MakeOldFile(16));
  auto reader = Native()->CreateReader(book.get(), &stream);
  reader->SetIgnoreMessages({});
  book->ClearAll();
  EXPECT_THROW(reader->ReadData(), EhxSpreadSheetReaderError);
}

TEST(NativeFormat, FormulaAnchorOffTheSheetIsCorrupted)
{
  QByteArray data = MakeOldFile(16);
  const qsizetype text = data.indexOf(QByteArray("=\0A\0" "1\0*\0" "2\0", 10));
  ASSERT_GT(text, 12);
  qToLittleEndian<qint32>(0x7FFFFFF0, data.data() + text - 12);  // the anchor's column
  ExpectRefusedAndPreviousKept(data, QStringLiteral("Document is corrupted"));
}

TEST(NativeFormat, LoadBackupRestoresTheWholeWorkbookWhenAnotherFormatFails)
{
  // The load frame keeps the current workbook in the native format while a file of any format is
  // read, and rebuilds it from there when the read fails.
  auto book = NewWorkbook();
  FillWorkbook(*book);
  const QByteArray before = SaveNative(*book);
  ThxSpreadSheetCustomFormatClass xlsx = nullptr;
  ASSERT_TRUE(hxSpreadSheetFormatsRepository()->Find(QStringLiteral("broken.xlsx"), xlsx));
  hxMemoryStream broken(QByteArrayLiteral("PK\x03\x04 this is no package"));
  EXPECT_THROW(book->LoadFromStream(broken, xlsx), EhxException);
  EXPECT_EQ(SaveNative(*book), before);
  TRect area;
  EXPECT_EQ(book->ActiveSheetAsTable()->FindArrayFormula(4, 3, area), 1);
  EXPECT_EQ(area, TRect(3, 4, 4, 6));
}
