// Objects of XLS sheets: hyperlinks (the hyperlink object's byte forms as a table, every kind of
// link through a saved file and back), with the corpus files compared against what python3-xlrd
// reads from them (dumps in tests/data/xls/xlrd-objects, made by tools/xls_xlrd_objects.py).
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/formats/xls/xls_hyperlink.h"
#include "tests/spreadsheet/formats/xls/xls_test_support.h"
#include "tests/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace xlstest;

namespace {
// A file on disk read as opening it does, its warnings collected.
std::unique_ptr<ThxCustomSpreadSheet> LoadFile(const QString& APath, QStringList* AWarnings = nullptr)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  hxFileStream stream(APath, hxfmOpenRead);
  auto reader = std::make_unique<ThxSpreadSheetXLSReader>(spreadSheet.get(), &stream);
  reader->Initialize();
  reader->SetIgnoreMessages({ssmtWarning});
  if (AWarnings) reader->OnWarning = [AWarnings](const QString& AMessage) { *AWarnings << AMessage; };
  formattest::ReadAsTheLoadFrame(*spreadSheet, std::move(reader));
  return spreadSheet;
}

// Saved as an .xls file and opened again.
std::unique_ptr<ThxCustomSpreadSheet> SaveAndLoad(ThxCustomSpreadSheet& ASpreadSheet, QStringList* AWarnings = nullptr)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("book.xls"));
  hxSpreadSheetSaveToFile(ASpreadSheet, path);
  return LoadFile(path, AWarnings);
}

std::unique_ptr<ThxCustomSpreadSheet> NewWorkbook(int ASheets = 1)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  for (int i = 0; i < ASheets; ++i) spreadSheet->AddSheet(QStringLiteral("Sheet%1").arg(i + 1));
  return spreadSheet;
}

// One line a link: area, kind, value, display text (when given), tip (when given).
QString LinkText(ThxSpreadSheetHyperlink* ALink)
{
  QString result = hxSpreadSheetAreaReference(ALink->Area(), false) + u' ' + QString::number(int(ALink->ValueType())) + u' ' + ALink->Value();
  if (ALink->AssignedValues().Contains(havDisplayText)) result += QStringLiteral(" [") + ALink->DisplayText() + u']';
  if (ALink->AssignedValues().Contains(havScreenTip)) result += QStringLiteral(" {") + ALink->ScreenTip() + u'}';
  return result;
}

QStringList LinkTexts(ThxSpreadSheetTableView* AView)
{
  QStringList result;
  for (ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next()) result << LinkText(link);
  return result;
}

// A counted string of the hyperlink object: the character count with its null, the characters.
Bytes Counted(const QString& AText) { return Bytes().I(AText.size() + 1).Utf16(AText).W(0); }
const QByteArray kStdLink = QByteArray::fromHex("d0c9ea79f9bace118c8200aa004ba90b02000000");
const QByteArray kURLMoniker = QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b");
const QByteArray kFileMoniker = QByteArray::fromHex("0303000000000000c000000000000046");
}  // namespace

TEST(XLSHyperlinks, ObjectFormsReadAsTheirTargets)
{
  const QString url = QStringLiteral("http://example.com/a");
  const Bytes urlMoniker = Bytes().Raw(kURLMoniker).I(2 * url.size() + 2).Utf16(url).W(0);
  // A file moniker: two parent steps, the 8-bit path, end server, version, reserved, no extension.
  const Bytes fileMoniker = Bytes().Raw(kFileMoniker).W(2).I(9).Latin1(QStringLiteral("data.xls")).B(0).W(0xFFFF).W(0xDEAD).Raw(QByteArray(20, '\0')).I(0);
  const QString unicodePath = QStringLiteral("C:\\Отчёт.xls");
  const Bytes unicodeMoniker = Bytes().Raw(kFileMoniker).W(0).I(13).Latin1(QStringLiteral("C:\\?????.xls")).B(0).W(0xFFFF).W(0xDEAD)
                                 .Raw(QByteArray(20, '\0')).I(6 + 2 * unicodePath.size()).I(2 * unicodePath.size()).W(3).Utf16(unicodePath);
  const struct {
    const char* Name;
    Bytes Object;
    QString Expected;
  } cases[] = {
    {"flags 0x17, URL moniker", Bytes().Raw(kStdLink).I(0x17) + Counted(QStringLiteral("Site")) + urlMoniker, QStringLiteral("A1 0 http://example.com/a [Site]")},
    {"flags 0x1C, a location", Bytes().Raw(kStdLink).I(0x1C) + Counted(QStringLiteral("Go")) + Counted(QStringLiteral("Sheet2!A1")), QStringLiteral("A1 1 =Sheet2!A1 [Go]")},
    {"file moniker two steps up", Bytes().Raw(kStdLink).I(0x01) + fileMoniker, QStringLiteral("A1 0 ..\\..\\data.xls")},
    {"file moniker with Unicode path", Bytes().Raw(kStdLink).I(0x03) + unicodeMoniker, QStringLiteral("A1 0 ") + unicodePath},
    {"URL and location", Bytes().Raw(kStdLink).I(0x0B) + urlMoniker + Counted(QStringLiteral("part")), QStringLiteral("A1 0 http://example.com/a#part")},
    {"mail address", Bytes().Raw(kStdLink).I(0x03).Raw(kURLMoniker).I(2 * 16 + 2).Utf16(QStringLiteral("mailto:a@b.c?x=1")).W(0),
     QStringLiteral("A1 2 mailto:a@b.c?x=1")},
    {"unknown moniker", Bytes().Raw(kStdLink).I(0x01).Raw(QByteArray(16, '\x11')).I(0), QStringLiteral("A1 0 ")},
  };
  for (const auto& item : cases) {
    Stream stream;
    stream.Globals({QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}).EOF_();
    stream.BeginSheet(0).Record(0x01B8, Bytes().W(0).W(0).W(0).W(0) + item.Object).EOF_();
    stream.BeginSheet(1).EOF_();
    auto spreadSheet = Load(stream.Data);
    EXPECT_EQ(LinkTexts(Table(*spreadSheet)).join(u'|'), item.Expected) << item.Name;
  }
}

TEST(XLSHyperlinks, TooltipsGoToTheirLinkAndDamagedObjectsAreLeftOut)
{
  const QString url = QStringLiteral("https://x.org");
  const Bytes object = Bytes().Raw(kStdLink).I(0x03).Raw(kURLMoniker).I(2 * url.size() + 2).Utf16(url).W(0);
  Stream stream;
  stream.Globals({QStringLiteral("Sheet1")}).EOF_();
  stream.BeginSheet(0)
    .Record(0x01B8, Bytes().W(1).W(2).W(1).W(1) + object)
    .Record(0x0800, Bytes().W(0x0800).W(1).W(2).W(1).W(1).Utf16(QStringLiteral("Tip")).W(0))
    .Record(0x01B8, Bytes().W(5).W(5).W(0).W(0) + object)
    .Record(0x0800, Bytes().W(0x0800).W(6).W(6).W(0).W(0).Utf16(QStringLiteral("Elsewhere")).W(0))
    // A URL moniker longer than the record.
    .Record(0x01B8, Bytes().W(7).W(7).W(0).W(0).Raw(kStdLink).I(0x03).Raw(kURLMoniker).I(1000).Utf16(url))
    .Number(8, 0, 1)
    .EOF_();
  QStringList warnings;
  auto spreadSheet = Load(stream.Data, &warnings);
  EXPECT_EQ(LinkTexts(Table(*spreadSheet)).join(u'|'), QStringLiteral("B2:B3 0 https://x.org {Tip}|A6 0 https://x.org"));
  EXPECT_EQ(warnings, QStringList{QStringLiteral("The hyperlink of A8 is damaged and was not loaded")});
  EXPECT_EQ(CellText(*spreadSheet, 0, 8, 0), QStringLiteral("1"));
}

TEST(XLSHyperlinks, EveryKindKeepsItsKindThroughAFile)
{
  auto spreadSheet = NewWorkbook(2);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  const QStringList values = {QStringLiteral("http://example.com/"),
                              QStringLiteral("HTTPS://EXAMPLE.COM/Big"),
                              QStringLiteral("ftp://files.example.com/x.zip"),
                              QStringLiteral("mailto:ann@example.com?subject=Hello"),
                              QStringLiteral("..\\..\\data.xls"),
                              QStringLiteral("C:\\Документы\\отчёт.xls"),
                              QStringLiteral("\\\\server\\share\\b.xls"),
                              QStringLiteral("=Sheet2!B3"),
                              QStringLiteral("=Sheet1!A1:C4")};
  for (int i = 0; i < values.size(); ++i) {
    ThxSpreadSheetHyperlink* link = sheet->Hyperlinks().Add(TRect(0, i, i % 3, i));
    link->SetValue(values[i]);
    if (i % 2 == 0) link->SetDisplayText(QStringLiteral("Link %1").arg(i));
    if (i % 3 == 0) link->SetScreenTip(QStringLiteral("Tip %1 ✓").arg(i));
  }
  const QStringList expected = LinkTexts(sheet);
  QStringList warnings;
  auto loaded = SaveAndLoad(*spreadSheet, &warnings);
  EXPECT_EQ(LinkTexts(Table(*loaded)), expected);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// Each corpus file with an xlrd dump: the dump's lines of the kind against ours.
void CompareWithXlrd(const QString& AKind, const std::function<QStringList(ThxSpreadSheetTableView*)>& ALines)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus";
  const QDir dumps(SourceDir() + QStringLiteral("/tests/data/xls/xlrd-objects"));
  int compared = 0;
  for (const QString& name : dumps.entryList({QStringLiteral("*.txt")})) {
    QFile file(dumps.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList expected;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
      if (line.startsWith(AKind + u' ')) expected << line;
    if (expected.isEmpty()) continue;
    const QString source = name.left(name.size() - 4);
    const QString path = corpus + (source.startsWith(QStringLiteral("poi-")) ? QStringLiteral("/xls-poi/") + source.mid(4) : QStringLiteral("/xls-excel/") + source);
    auto spreadSheet = LoadFile(path);
    QStringList actual;
    for (int s = 0; s < spreadSheet->SheetCount(); ++s)
      if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(s))) actual << ALines(view);
    EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << source.toStdString();
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(XLSHyperlinksCorpus, LinksReadAsXlrdReadsThem)
{
  CompareWithXlrd(QStringLiteral("link"), [](ThxSpreadSheetTableView* AView) {
    QStringList result;
    for (ThxSpreadSheetHyperlink* link = AView->Hyperlinks().First(); link; link = link->Next()) {
      if (!link->IsAreaCorrect()) continue;
      const QString target = link->ValueType() == hvtEMail ? link->Value() : link->StoredValue();
      result << QStringLiteral("link %1 %2 %3|%4").arg(AView->Caption(), hxSpreadSheetAreaReference(link->Area(), false), target,
                                                      link->AssignedValues().Contains(havScreenTip) ? link->ScreenTip() : QString());
    }
    return result;
  });
}

TEST(XLSCommentsCorpus, NotesReadAsXlrdReadsThem)
{
  CompareWithXlrd(QStringLiteral("note"), [](ThxSpreadSheetTableView* AView) {
    std::vector<std::pair<std::pair<int, int>, QString>> notes;
    AView->Containers().EnumCommentContainers([&](ThxSpreadSheetCommentContainer* AComment) {
      QString text = AComment->TextBox().TextAsString();
      text.replace(u'\n', QStringLiteral("\\n"));
      notes.push_back({{AComment->Cell()->RowIndex(), AComment->Cell()->ColumnIndex()},
                       QStringLiteral("note %1 %2 %3|%4").arg(AView->Caption(), AComment->Cell()->GetReference(), AComment->Author(), text)});
      return true;
    });
    std::sort(notes.begin(), notes.end());
    QStringList result;
    for (const auto& note : notes) result << note.second;
    return result;
  });
}

namespace {
// One line a drawing object: its kind, place, look and content.
QString ContainerText(ThxSpreadSheetContainer* AContainer)
{
  const TRect b = AContainer->Calculator().CalculateBounds();
  QString result = QStringLiteral("%1 anchor %2 (%3,%4)-(%5,%6) flip %7%8 visible %9 name '%10'")
                     .arg(AContainer->ClassName())
                     .arg(int(AContainer->AnchorType()))
                     .arg(b.Left).arg(b.Top).arg(b.Right).arg(b.Bottom)
                     .arg(int(AContainer->Transform().FlipHorizontally()))
                     .arg(int(AContainer->Transform().FlipVertically()))
                     .arg(int(AContainer->Visible()))
                     .arg(AContainer->Name());
  if (AContainer->Transform().RotationAngle() != 0) result += QStringLiteral(" rotation %1").arg(AContainer->Transform().RotationAngle());
  if (ThxSpreadSheetHyperlink* link = AContainer->Hyperlink()) result += QStringLiteral(" link %1 {%2}").arg(link->Value(), link->ScreenTip());
  if (auto* shape = dynamic_cast<ThxSpreadSheetShapeContainer*>(AContainer)) {
    const ThxSpreadSheetShape& s = shape->Shape();
    result += QStringLiteral(" shape %1 brush %2 %3 pen %4 %5 %6")
                .arg(int(s.ShapeType()))
                .arg(int(s.Brush().Style()))
                .arg(s.Brush().Color(), 8, 16)
                .arg(s.Pen().Width())
                .arg(s.Pen().IsEmpty() ? 0 : s.Pen().Brush().Color(), 8, 16)
                .arg(int(s.Pen().Style()));
  }
  if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(AContainer)) {
    const ThxSpreadSheetSharedImageHandle* image = picture->Picture().ImageHandle();
    result += image ? QStringLiteral(" picture %1 %2 bytes %3x%4").arg(image->ImageType()).arg(image->Data().size()).arg(image->Image().width()).arg(image->Image().height())
                    : QStringLiteral(" no picture");
  }
  if (auto* box = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(AContainer)) {
    const ThxSpreadSheetCustomTextBox& t = box->TextBox();
    const TRect m = t.ContentOffsets();
    int runs = 0;
    if (t.Text() && t.Text()->Kind() == 1) runs = static_cast<const ThxSpreadSheetFormattedSharedString*>(t.Text())->Runs().Count();
    result += QStringLiteral(" text '%1' runs %2 align %3/%4 margins %5,%6,%7,%8 wrap %9 font %10")
                .arg(t.TextAsString()).arg(runs).arg(int(t.AlignHorz())).arg(int(t.AlignVert()))
                .arg(m.Left).arg(m.Top).arg(m.Right).arg(m.Bottom).arg(int(t.WordWrap()))
                .arg(t.Font() ? t.Font()->Name() + QString::number(t.Font()->Size()) : QString());
  }
  if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(AContainer))
    result += QStringLiteral(" cell %1 author '%2'").arg(comment->Cell() ? comment->Cell()->GetReference() : QString(), comment->Author());
  return result;
}

QStringList ContainerTexts(ThxSpreadSheetTableView* AView)
{
  QStringList result;
  for (int i = 0; i < AView->Containers().Count(); ++i) result << ContainerText(AView->Containers().Item(i));
  return result;
}

QByteArray PngBytes(int AWidth, int AHeight, QRgb AColor)
{
  QImage image(AWidth, AHeight, QImage::Format_ARGB32);
  image.fill(AColor);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data;
}

// The smallest enhanced metafile: its header record with bounds, then the end record.
QByteArray EmfBytes()
{
  Bytes header;
  header.I(1).I(108).I(0).I(0).I(99).I(49).I(0).I(0).I(2540).I(1270).I(0x464D4520).I(0x10000).I(108 + 20).I(2).W(1).W(0)
    .I(0).I(0).I(0).I(1920).I(1080).I(508).I(285);
  while (header.Data.size() < 108) header.B(0);
  header.I(14).I(20).I(0).I(16).I(20);
  return header.Data;
}
}  // namespace

TEST(XLSObjects, CommentsPicturesShapesAndTextBoxesKeepTheirFormThroughAFile)
{
  auto spreadSheet = NewWorkbook(2);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  sheet->CreateCell(0, 0)->SetAsString(QStringLiteral("value"));
  ThxSpreadSheetContainers& containers = sheet->Containers();
  // Comments with authors of either width (their NOTE records fall at odd and even offsets).
  const QStringList authors = {QStringLiteral("Ann"), QStringLiteral("Йоханнес Мюллер"), QStringLiteral("李"), QStringLiteral("Bo")};
  for (int i = 0; i < authors.size(); ++i) {
    ThxSpreadSheetCommentContainer* comment = containers.AddCommentContainer(sheet->CreateCell(2 + i, 1 + i));
    comment->SetAuthor(authors[i]);
    comment->SetVisible(i % 2 == 0);
    comment->TextBox().SetTextAsString(authors[i] + QStringLiteral(":\nNote ") + QString::number(i));
  }
  auto* picture = containers.Add<ThxSpreadSheetPictureContainer>();
  picture->Picture().SetImageHandle(spreadSheet->SharedImages().Add(PngBytes(40, 30, qRgb(200, 10, 10)), QStringLiteral("png")).Get());
  picture->SetAnchorType(catTwoCell);
  picture->Calculator().UpdateAnchors(TRect(100, 50, 164, 90));
  picture->Transform().SetFlipHorizontally(true);
  picture->SetName(QStringLiteral("Logo"));
  ThxSpreadSheetHyperlink* link = sheet->Hyperlinks().Add(TRect(-1, -1, -1, -1));
  link->SetValue(QStringLiteral("https://example.com/"));
  link->SetScreenTip(QStringLiteral("Home"));
  picture->SetHyperlink(link);
  auto* metafile = containers.Add<ThxSpreadSheetPictureContainer>();
  metafile->Picture().SetImageHandle(spreadSheet->SharedImages().Add(EmfBytes(), QStringLiteral("emf")).Get());
  metafile->SetAnchorType(catOneCell);
  metafile->Calculator().UpdateAnchors(TRect(300, 20, 380, 60));
  // The same picture twice: one BLIP.
  auto* again = containers.Add<ThxSpreadSheetPictureContainer>();
  again->Picture().SetImageHandle(picture->Picture().ImageHandle());
  again->SetAnchorType(catAbsolute);
  again->Calculator().UpdateAnchors(TRect(10, 300, 74, 340));
  auto* ellipse = containers.Add<ThxSpreadSheetShapeContainer>();
  ellipse->Shape().SetShapeType(stEllipse);
  ellipse->Shape().Brush().SetColor(0xFF3366CC);
  ellipse->Shape().Pen().SetWidth(3);
  ellipse->Shape().Pen().SetStyle(gppsDash);
  ellipse->Shape().Pen().Brush().SetColor(0xFF008000);
  ellipse->SetAnchorType(catTwoCell);
  ellipse->Calculator().UpdateAnchors(TRect(200, 200, 264, 240));
  ellipse->Transform().SetFlipVertically(true);
  ellipse->Transform().SetRotationAngle(30);
  auto* text = containers.Add<ThxSpreadSheetTextBoxContainer>();
  text->SetAnchorType(catTwoCell);
  text->Calculator().UpdateAnchors(TRect(400, 100, 528, 160));
  text->TextBox().SetTextAsString(QStringLiteral("Первая строка\nsecond line"));
  text->TextBox().SetAlignHorz(taCenter);
  text->TextBox().SetAlignVert(taAlignBottom);
  text->TextBox().SetContentOffsets(TRect(3, 4, 5, 6));
  text->TextBox().SetWordWrap(true);
  text->SetVisible(false);
  const QStringList expected = ContainerTexts(sheet);
  QStringList warnings;
  auto loaded = SaveAndLoad(*spreadSheet, &warnings);
  EXPECT_EQ(ContainerTexts(Table(*loaded)).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
  EXPECT_EQ(Table(*loaded, 1)->Containers().Count(), 0);
}
