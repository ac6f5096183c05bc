#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/formats/clipboard/clipboard_formats.h"
#include "spreadsheet/formats/native/native_format.h"
#include "tests/clipboard_peer_mime.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/test_support.h"

#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A clipboard of the test's own: what a copy leaves, or what another program put there.
class TStore : public IhxSpreadSheetClipboardStore {
public:
  TStore() { hxSpreadSheetSetClipboardStore(this); }
  ~TStore() override { hxSpreadSheetSetClipboardStore(nullptr); }
  const QMimeData* MimeData() const override { return FData.get(); }
  void SetMimeData(QMimeData* AData) override { FData.reset(AData); }
  void Clear() override { FData.reset(); }
  bool OwnsClipboard() const override { return FOwns; }
  // Only the XML Spreadsheet data of the current content, as another program would offer it.
  void KeepOnlyXMLSpreadsheet()
  {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(hxSpreadSheetXMLSSMimeType), FData->data(QString::fromLatin1(hxSpreadSheetXMLSSMimeType)));
    FData = std::move(data);
    FOwns = false;
  }
  void SetXMLSpreadsheet(const QByteArray& ADocument)
  {
    FData = std::make_unique<QMimeData>();
    FData->setData(QString::fromLatin1(hxSpreadSheetXMLSSMimeType), ADocument);
    FOwns = false;
  }

  std::unique_ptr<QMimeData> FData;
  bool FOwns = true;
};

void Select(ThxSpreadSheetTableView& AView, const TRect& AArea)
{
  AView.Selection().Clear();
  AView.Selection().Add(AArea, Qt::KeyboardModifiers());
}

QByteArray Block(const QString& ACells)
{
  return (QStringLiteral("<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\">"
                         "<Table ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\">") +
          ACells + QStringLiteral("</Table></Worksheet></Workbook>"))
    .toUtf8();
}

// A1:C2 with values, formulas (one reaching outside the copy), an italic merged area, a link, a
// comment and a column width, copied and left on the clipboard as XML Spreadsheet data only, as
// another program would offer it.
void CopyXMLSpreadsheetSource(ThxSpreadSheetTableView& AFrom, TStore& AStore)
{
  AFrom.CreateCell(0, 0)->SetAsFloat(3);
  AFrom.CreateCell(0, 1)->SetText(QStringLiteral("=A1*2"));
  AFrom.CreateCell(0, 2)->SetText(QStringLiteral("=Z99"));  // reaches outside the copy: its value goes
  AFrom.CreateCell(1, 0)->SetAsString(QStringLiteral("merged"));
  AFrom.GetCell(1, 0)->Style().Font().SetStyle(TFontStyles{fsItalic});
  AFrom.MergedCells().Add(TRect(0, 1, 1, 1));
  AFrom.Hyperlinks().Add(1, 0)->SetValue(QStringLiteral("https://example.com/"));
  AFrom.Containers().AddCommentContainer(AFrom.GetCell(0, 0))->TextBox().SetTextAsString(QStringLiteral("three"));
  AFrom.Columns().CreateItem(1)->SetSize(120);
  Select(AFrom, TRect(0, 0, 2, 1));
  AFrom.CopyToClipboard();
  AStore.KeepOnlyXMLSpreadsheet();
}

}  // namespace

TEST(HTMLClipboard, HeaderOfTheWindowsBlock)
{
  const QByteArray document(1000, 'x');
  const QByteArray block = hxSpreadSheetHTMLClipboardBlock(document);
  EXPECT_EQ(block.left(107),
            QByteArray("Version:0.9\r\nStartHTML:0000000107\r\nEndHTML:0000001107\r\nStartFragment:0000000107\r\nEndFragment:0000001107\r\n\r\n"));
  EXPECT_EQ(block.mid(107), document);
}

TEST(Clipboard, CopyOffersEveryFormatInOrder)
{
  TStore store;
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("a"));
  view.CreateCell(0, 2)->SetAsString(QStringLiteral("c"));
  view.GetCell(0, 2)->Style().Font().SetStyle(TFontStyles{fsBold});
  view.CreateCell(1, 1)->SetAsFloat(2);
  Select(view, TRect(0, 0, 2, 1));
  view.CopyToClipboard();
  const QStringList formats = store.FData->formats();
  const qsizetype native = formats.indexOf(QString::fromLatin1(hxSpreadSheetNativeMimeType));
  const qsizetype xmlss = formats.indexOf(QString::fromLatin1(hxSpreadSheetXMLSSMimeType));
  const qsizetype text = formats.indexOf(QString::fromLatin1(hxSpreadSheetTextMimeType));
  const qsizetype html = formats.indexOf(QString::fromLatin1(hxSpreadSheetHTMLMimeType));
  EXPECT_EQ(native, 0);
  EXPECT_LT(native, xmlss);
  EXPECT_LT(xmlss, text);
  EXPECT_LT(text, html);
  // The page keeps the empty column between A1 and C1; styles are inline.
  const QString page = QString::fromUtf8(store.FData->data(QString::fromLatin1(hxSpreadSheetHTMLMimeType)));
  EXPECT_EQ(page.count(QStringLiteral("<td")), 6);
  EXPECT_FALSE(page.contains(QStringLiteral("class=\"cs")));
  EXPECT_TRUE(page.contains(QStringLiteral("font-weight: bold;")));
  const QString xml = QString::fromUtf8(store.FData->data(QString::fromLatin1(hxSpreadSheetXMLSSMimeType)));
  EXPECT_TRUE(xml.contains(QStringLiteral("ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"2\"")));
}

TEST(Clipboard, XMLSpreadsheetOfAnotherProgramPastes)
{
  TStore store;
  auto source = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& from = *source->ActiveSheetAsTable();
  CopyXMLSpreadsheetSource(from, store);

  struct Case {
    ThxSpreadSheetClipboardPasteOptions Options;
    bool Formula;
    bool Italic;
    bool Width;
    bool Comment;
  };
  const Case cases[] = {
    {hxSpreadSheetStandardPasteOptions(), true, true, false, true},
    {hxSpreadSheetStandardPasteOptions() + cpoColumnWidths, true, true, true, true},
    {{cpoValues}, false, false, false, false},
    {{cpoFormulas, cpoStyles}, true, true, false, false},
  };
  for (const Case& c : cases) {
    auto target = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& to = *target->ActiveSheetAsTable();
    to.CreateCell(6, 3)->SetAsString(QStringLiteral("old"));
    Select(to, TRect(2, 5, 2, 5));
    to.PasteFromClipboard(c.Options);
    ASSERT_NE(to.GetCell(5, 2), nullptr);
    EXPECT_EQ(to.GetCell(5, 2)->AsFloat(), 3);
    EXPECT_EQ(to.GetCell(5, 3)->IsFormula(), c.Formula);
    EXPECT_EQ(to.GetCell(5, 3)->DisplayText(), QStringLiteral("6"));
    EXPECT_FALSE(to.GetCell(5, 4)->IsFormula());
    EXPECT_EQ(to.GetCell(6, 2)->AsString(), QStringLiteral("merged"));
    EXPECT_EQ(to.GetCell(6, 2)->StyleHandle()->Font()->Style().Contains(fsItalic), c.Italic);
    EXPECT_EQ(to.MergedCells().FindCell(6, 3) != nullptr, c.Italic);
    EXPECT_EQ(to.Columns().GetItemSize(3) == 120, c.Width);
    EXPECT_EQ(to.Containers().FindCommentContainer(5, 2) != nullptr, c.Comment);
    ASSERT_NE(to.Hyperlinks().FindItem(6, 2), nullptr);
    // The old value in the block's area is gone.
    EXPECT_NE(to.GetCell(6, 3) ? to.GetCell(6, 3)->AsString() : QString(), QStringLiteral("old"));
  }
}

TEST(Clipboard, XMLSpreadsheetPasteChecksBeforeItChanges)
{
  TStore store;
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  // Everything may change but D1, which the block reaches only through ss:Index.
  for (int column = 0; column < 6; ++column) view.Columns().CreateItem(column)->Style().SetLocked(false);
  view.CreateCell(0, 3)->Style().SetLocked(true);
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("keep"));
  view.GetCell(0, 0)->Style().SetLocked(false);
  view.OptionsProtection().SetProtected(true);
  Select(view, TRect(0, 0, 0, 0));
  store.SetXMLSpreadsheet(Block(QStringLiteral("<Row><Cell><Data ss:Type=\"String\">new</Data></Cell>"
                                               "<Cell ss:Index=\"4\"><Data ss:Type=\"Number\">1</Data></Cell></Row>")));
  EXPECT_THROW(view.PasteFromClipboard(), EhxSpreadSheetProtectionError);
  EXPECT_EQ(view.GetCell(0, 0)->AsString(), QStringLiteral("keep"));
  EXPECT_EQ(view.GetCell(0, 3)->DataType(), cdtBlank);

  // Bad data pastes nothing and says why.
  view.OptionsProtection().SetProtected(false);
  store.SetXMLSpreadsheet(Block(QStringLiteral("<Row><Cell><Data ss:Type=\"String\">new</Data></Cell>"
                                               "<Cell ss:Index=\"20000\"><Data ss:Type=\"Number\">1</Data></Cell></Row>")));
  const QString message = formattest::Message([&] { view.PasteFromClipboard(); });
  EXPECT_TRUE(message.contains(QStringLiteral("XML Spreadsheet"))) << message.toStdString();
  EXPECT_EQ(view.GetCell(0, 0)->AsString(), QStringLiteral("keep"));
}

// With HX_WRITE_CLIPBOARD_SEEDS set to a folder, writes binary clipboard blocks of small sheets
// there (the seeds of the clipboard block fuzz target).
TEST(Clipboard, WritesBlocksForTheFuzzTarget)
{
  const QByteArray folder = qgetenv("HX_WRITE_CLIPBOARD_SEEDS");
  if (folder.isEmpty()) GTEST_SKIP() << "HX_WRITE_CLIPBOARD_SEEDS is not set";
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsFloat(1.5);
  view.CreateCell(0, 1)->SetText(QStringLiteral("=A1*2"));
  view.CreateCell(1, 0)->SetAsString(QStringLiteral("text"));
  view.GetCell(1, 0)->Style().Font().SetStyle(TFontStyles{fsBold});
  view.CreateCell(1, 1)->SetAsBoolean(true);
  view.MergedCells().Add(TRect(0, 2, 1, 2));
  view.Hyperlinks().Add(1, 0)->SetValue(QStringLiteral("https://example.com/"));
  view.Columns().CreateItem(1)->SetSize(90);
  view.AddArrayFormula(QStringLiteral("=A1:A2"), TRect(3, 0, 3, 1));
  view.Containers().AddCommentContainer(view.GetCell(0, 0))->TextBox().SetTextAsString(QStringLiteral("note"));
  const TRect areas[] = {TRect(0, 0, 3, 2), TRect(0, 0, 0, 0), TRect(1, 0, 16383, 1)};
  int n = 0;
  for (const TRect& area : areas) {
    hxMemoryStream stream;
    ThxSpreadSheetBinaryClipboardFormatData::Build(&view, area, ccmCopy)->SaveToStream(stream);
    QFile file(QString::fromLocal8Bit(folder) + QStringLiteral("/block_%1.bin").arg(n++));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream.Data());
  }
  // One focused drawing object.
  auto* shape = view.Containers().Add<ThxSpreadSheetShapeContainer>();
  shape->Calculator().UpdateAnchors(TRect(10, 10, 60, 40));
  hxMemoryStream stream;
  ThxSpreadSheetBinaryClipboardFormatData::BuildFromContainer(&view, shape, ccmCopy)->SaveToStream(stream);
  QFile file(QString::fromLocal8Bit(folder) + QStringLiteral("/block_%1.bin").arg(n));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(stream.Data());
}

TEST(Clipboard, TextPasteChecksEveryCellBeforeItChanges)
{
  TStore store;
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  for (int column = 0; column < 6; ++column) view.Columns().CreateItem(column)->Style().SetLocked(false);
  view.CreateCell(5, 3)->Style().SetLocked(true);  // D6
  view.OptionsProtection().SetProtected(true);
  auto data = std::make_unique<QMimeData>();
  data->setText(QStringLiteral("1\t2\r\n3\t4\r\n5\t6"));
  store.FData = std::move(data);
  store.FOwns = false;
  Select(view, TRect(2, 4, 2, 4));  // C5
  EXPECT_THROW(view.PasteFromClipboard(), EhxSpreadSheetProtectionError);
  EXPECT_EQ(view.GetCell(4, 2), nullptr);

  // Unprotected, the three lines fill C5:D7; an empty value keeps its cell.
  view.OptionsProtection().SetProtected(false);
  view.CreateCell(5, 2)->SetAsString(QStringLiteral("kept"));
  store.FData->setText(QStringLiteral("1\t2\r\n\t4\r\n5\t6"));
  view.PasteFromClipboard();
  EXPECT_EQ(view.GetCell(4, 2)->AsFloat(), 1);
  EXPECT_EQ(view.GetCell(5, 2)->AsString(), QStringLiteral("kept"));
  EXPECT_EQ(view.GetCell(6, 3)->AsFloat(), 6);
}

TEST(Clipboard, PicturesGoAsPNGAndPasteAsPictureObjects)
{
  TStore store;
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  auto* picture = view.Containers().Add<ThxSpreadSheetPictureContainer>();
  QImage image(8, 4, QImage::Format_ARGB32);
  image.fill(Qt::green);
  picture->Picture().SetImage(image);
  picture->Calculator().UpdateAnchors(TRect(100, 40, 140, 60));
  picture->SetFocused(true);
  Select(view, TRect(0, 0, 0, 0));
  view.CopyToClipboard();
  ASSERT_TRUE(store.FData->hasFormat(QString::fromLatin1(hxSpreadSheetPictureMimeType)));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(store.FData->data(QString::fromLatin1(hxSpreadSheetPictureMimeType)), "PNG"));
  EXPECT_EQ(copied.size(), QSize(40, 20));
  EXPECT_EQ(QColor(copied.pixel(20, 10)), QColor(Qt::green));
  // A drawing object offers no text, page or XML Spreadsheet data.
  for (const char* format : {hxSpreadSheetTextMimeType, hxSpreadSheetHTMLMimeType, hxSpreadSheetXMLSSMimeType})
    EXPECT_FALSE(store.FData->hasFormat(QString::fromLatin1(format))) << format;
  EXPECT_TRUE(store.FData->hasFormat(QString::fromLatin1(hxSpreadSheetNativeMimeType)));

  // Another program's picture pastes at the focused cell as a picture object of its size.
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(hxSpreadSheetPictureMimeType), store.FData->data(QString::fromLatin1(hxSpreadSheetPictureMimeType)));
  store.FData = std::move(data);
  store.FOwns = false;
  auto target = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& to = *target->ActiveSheetAsTable();
  Select(to, TRect(1, 1, 1, 1));
  to.Selection().SetFocused(1, 1, {});
  to.PasteFromClipboard();
  ASSERT_EQ(to.Containers().Count(), 1);
  auto* pasted = dynamic_cast<ThxSpreadSheetPictureContainer*>(to.Containers().Item(0));
  ASSERT_NE(pasted, nullptr);
  const TRect bounds = pasted->Calculator().CalculateBounds();
  EXPECT_EQ(bounds.Width(), 40);
  EXPECT_EQ(bounds.Height(), 20);
  EXPECT_EQ(bounds.Left, int(to.Columns().GetPosition(1)));
  EXPECT_EQ(bounds.Top, int(to.Rows().GetPosition(1)));

  // Data that is no picture pastes nothing and says so.
  store.FData->setData(QString::fromLatin1(hxSpreadSheetPictureMimeType), QByteArray("not a picture"));
  EXPECT_FALSE(formattest::Message([&] { to.PasteFromClipboard(); }).isEmpty());
  EXPECT_EQ(to.Containers().Count(), 1);
}

TEST(Clipboard, TextAndPageKeepEmptyColumnsAndLeaveHiddenOnesOut)
{
  TStore store;
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("a"));
  view.CreateCell(0, 2)->SetAsString(QStringLiteral("c"));
  view.CreateCell(0, 4)->SetAsString(QStringLiteral("e"));
  view.CreateCell(1, 0)->SetAsString(QStringLiteral("hidden row"));
  view.CreateCell(2, 0)->SetAsString(QStringLiteral("x"));
  view.Columns().CreateItem(3)->SetVisible(false);
  view.Rows().CreateItem(1)->SetVisible(false);
  Select(view, TRect(0, 0, 4, 2));
  view.CopyToClipboard();
  EXPECT_EQ(store.FData->text(), QStringLiteral("a\t\tc\te\r\nx\t\t\t"));
  const QString page = QString::fromUtf8(store.FData->data(QString::fromLatin1(hxSpreadSheetHTMLMimeType)));
  EXPECT_EQ(page.count(QStringLiteral("<td")), 2 * 4);
  EXPECT_FALSE(page.contains(QStringLiteral("hidden row")));
}

// A copy formats each display value once for its text and its page: both show the same values,
// in their cells' places, for an area that does not start at A1.
TEST(Clipboard, TextAndPageShowTheSameDisplayValues)
{
  TStore store;
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(1, 1)->SetAsFloat(1.5);
  view.GetCell(1, 1)->Style().DataFormat().SetFormatCode(QStringLiteral("0.00"));
  view.CreateCell(1, 2)->SetAsString(QStringLiteral("say \"hi\""));
  view.CreateCell(1, 3)->SetAsString(QStringLiteral("a\tb"));
  view.CreateCell(2, 1)->SetAsFloat(0.25);
  view.GetCell(2, 1)->Style().DataFormat().SetFormatCode(QStringLiteral("0%"));
  view.CreateCell(2, 3)->SetAsFloat(7);
  Select(view, TRect(1, 1, 3, 2));
  view.CopyToClipboard();
  EXPECT_EQ(store.FData->text(), QStringLiteral("1.50\tsay \"\"hi\"\"\t\"a\tb\"\r\n25%\t\t7"));
  const QString page = QString::fromUtf8(store.FData->data(QString::fromLatin1(hxSpreadSheetHTMLMimeType)));
  const QStringList shown = {QStringLiteral(">1.50<"), QStringLiteral(">say &quot;hi&quot;<"), QStringLiteral(">25%<"), QStringLiteral(">7<")};
  qsizetype at = 0;
  for (const QString& value : shown) {
    const qsizetype next = page.indexOf(value);
    EXPECT_GT(next, at) << qPrintable(value);
    at = next;
  }
}

// A copy pasted by a second instance of the program (another process, handed this clipboard's
// content), copied there again and pasted back here keeps values, formulas, styles, merges,
// comments, links and widths, whether the second instance reads our native data or only the XML
// Spreadsheet data another program would offer.
TEST(Clipboard, CopyAndPasteBetweenTwoProcesses)
{
  auto source = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& from = *source->ActiveSheetAsTable();
  from.CreateCell(0, 0)->SetAsFloat(2.5);
  from.CreateCell(0, 1)->SetText(QStringLiteral("=A1*2"));
  from.CreateCell(1, 0)->SetAsString(QStringLiteral("bold"));
  from.GetCell(1, 0)->Style().Font().SetStyle(TFontStyles{fsBold});
  from.MergedCells().Add(TRect(0, 1, 1, 1));
  from.Hyperlinks().Add(0, 0)->SetValue(QStringLiteral("https://example.com/"));
  from.Containers().AddCommentContainer(from.GetCell(0, 1))->TextBox().SetTextAsString(QStringLiteral("twice"));
  from.Columns().CreateItem(1)->SetSize(150);

  struct TCase {
    const char* Name;
    bool OnlyXMLSpreadsheet;
  };
  for (const TCase& c : {TCase{"native data", false}, TCase{"XML Spreadsheet only", true}}) {
    SCOPED_TRACE(c.Name);
    TStore store;
    Select(from, TRect(0, 0, 2, hxSpreadSheetMaxRowIndex));  // columns A:C, so their widths come along
    from.CopyToClipboard();
    if (c.OnlyXMLSpreadsheet) store.KeepOnlyXMLSpreadsheet();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("in.bin"));
    const QString output = dir.filePath(QStringLiteral("out.bin"));
    ASSERT_TRUE(hxSaveMimeDataToFile(*store.FData, input));
    QProcess peer;
    peer.start(QStringLiteral(HX_CLIPBOARD_PEER), {input, output, QStringLiteral("0"), QStringLiteral("0")});
    ASSERT_TRUE(peer.waitForFinished(60000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    std::unique_ptr<QMimeData> back = hxLoadMimeDataFromFile(output);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->hasFormat(QString::fromLatin1(hxSpreadSheetNativeMimeType)));
    store.FData = std::move(back);
    store.FOwns = false;

    auto target = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& to = *target->ActiveSheetAsTable();
    Select(to, TRect(0, 0, 0, 0));
    to.PasteFromClipboard();
    ASSERT_NE(to.GetCell(0, 1), nullptr);
    EXPECT_EQ(to.GetCell(0, 0)->AsFloat(), 2.5);
    EXPECT_TRUE(to.GetCell(0, 1)->IsFormula());
    EXPECT_EQ(to.GetCell(0, 1)->DisplayText(), QStringLiteral("5"));
    EXPECT_EQ(to.GetCell(1, 0)->AsString(), QStringLiteral("bold"));
    EXPECT_TRUE(to.GetCell(1, 0)->StyleHandle()->Font()->Style().Contains(fsBold));
    EXPECT_NE(to.MergedCells().FindCell(1, 1), nullptr);
    ASSERT_NE(to.Hyperlinks().FindItem(0, 0), nullptr);
    EXPECT_EQ(to.Hyperlinks().FindItem(0, 0)->Value(), QStringLiteral("https://example.com/"));
    ThxSpreadSheetCommentContainer* comment = to.Containers().FindCommentContainer(0, 1);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("twice"));
    // Only our own data says that whole columns were copied, which brings their widths along.
    EXPECT_EQ(to.Columns().GetItemSize(1) == 150, !c.OnlyXMLSpreadsheet);
  }
}

// With the history on, an XML Spreadsheet paste is one undo step that gives the sheet back as it
// was (compared through the native bytes), and redo gives the pasted sheet again.
TEST(Clipboard, XMLSpreadsheetPasteUndoesToTheSameBytes)
{
  TStore store;
  auto source = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& from = *source->ActiveSheetAsTable();
  CopyXMLSpreadsheetSource(from, store);

  auto target = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& to = *target->ActiveSheetAsTable();
  to.CreateCell(6, 3)->SetAsString(QStringLiteral("old"));
  to.CreateCell(5, 2)->Style().Brush().SetBackgroundColor(0x00FF00);
  to.MergedCells().Add(TRect(3, 5, 4, 5));
  to.Hyperlinks().Add(6, 3)->SetValue(QStringLiteral("https://old.example/"));
  target->OptionsBehavior().SetHistory(true);
  const auto bytes = [&] {
    hxMemoryStream stream;
    target->SaveToStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>());
    QByteArray data = stream.Data();
    data.chop(16);  // the closing dates: the save stamps the last change
    return data;
  };
  Select(to, TRect(2, 5, 2, 5));
  const QByteArray before = bytes();
  to.PasteFromClipboard(hxSpreadSheetStandardPasteOptions() + cpoColumnWidths);
  ASSERT_EQ(to.GetCell(5, 3)->DisplayText(), QStringLiteral("6"));
  const QByteArray after = bytes();
  ASSERT_NE(after, before);
  ThxSpreadSheetHistory& history = static_cast<ThxSpreadSheetHistory&>(target->History());
  ASSERT_EQ(history.UndoActionCount(), 1);
  history.Undo();
  EXPECT_EQ(bytes(), before);
  history.Redo();
  EXPECT_EQ(bytes(), after);
}

TEST(Clipboard, AWholeWorkbookPastesItsCellsAndNothingOfItsWorkbook)
{
  // A workbook saved by a desktop spreadsheet program, with two workbook names and the print
  // titles of its sheet "Data", put on the clipboard whole.
  TStore store;
  store.SetXMLSpreadsheet(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xmlss/excel_flaws.xml")));
  auto target = ThxCustomSpreadSheet::Create();
  target->OptionsBehavior().SetHistory(true);
  ThxSpreadSheetTableView& to = *target->ActiveSheetAsTable();
  to.SetCaption(QStringLiteral("Data"));
  Select(to, TRect(0, 0, 0, 0));
  to.PasteFromClipboard(hxSpreadSheetStandardPasteOptions());
  ASSERT_NE(to.GetCell(1, 1), nullptr);
  EXPECT_EQ(to.GetCell(1, 1)->AsFloat(), 2);
  // The names and print titles are the document's workbook's, not the target's.
  EXPECT_EQ(target->DefinedNames().Count(), 0);
  EXPECT_FALSE(to.OptionsPrint().Source().RowsToRepeat().Assigned());
  static_cast<ThxSpreadSheetHistory&>(target->History()).Undo();
  EXPECT_EQ(to.GetCell(1, 1), nullptr);
  EXPECT_EQ(target->DefinedNames().Count(), 0);
}
