// Objects of XLS sheets: hyperlinks, drawing objects (pictures with their own bytes, shapes, text
// boxes, comments with Unicode authors), conditional formats and the sheet protection options.
// Byte forms as tables of small record streams, damaged objects that cost themselves alone, every
// kind through a saved file and back, the sheet drawing's container lengths, corpus files compared
// against what python3-xlrd reads from them (dumps in tests/data/xls/xlrd-objects, made by
// tools/xls_xlrd_objects.py) and saved again unchanged, and xlrd reading our own notes and links.
#include "platform/core/crypto.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"
#include "spreadsheet/formats/xls/xls_hyperlink.h"
#include "tests/spreadsheet/formats/xls/xls_test_support.h"
#include "tests/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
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

std::unique_ptr<ThxCustomSpreadSheet> NewObjectsWorkbook(int ASheets = 1)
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
  auto spreadSheet = NewObjectsWorkbook(2);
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
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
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
    if (s.Brush().Style() == gpbsGradient) {
      result += QStringLiteral(" gradient %1").arg(int(s.Brush().GradientMode()));
      for (const ThxGPGradientPoint& point : s.Brush().GradientPoints()) result += QStringLiteral(" %1:%2").arg(point.Offset).arg(point.Color, 8, 16);
    }
    if (s.Brush().Style() == gpbsTexture) result += QStringLiteral(" texture %1x%2").arg(s.Brush().Texture().width()).arg(s.Brush().Texture().height());
  }
  if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(AContainer)) {
    const ThxSpreadSheetSharedImageHandle* image = picture->Picture().ImageHandle();
    result += image ? QStringLiteral(" picture %1 %2 bytes %3x%4").arg(image->ImageType()).arg(image->Data().size()).arg(image->Image().width()).arg(image->Image().height())
                    : QStringLiteral(" no picture");
    const TRect& crop = picture->Picture().CropMargins();
    if (crop != TRect(0, 0, 0, 0)) result += QStringLiteral(" crop %1,%2,%3,%4").arg(crop.Left).arg(crop.Top).arg(crop.Right).arg(crop.Bottom);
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
  auto spreadSheet = NewObjectsWorkbook(2);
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

TEST(XLSObjects, CropsTexturesAndGradientsKeepTheirFormThroughAFile)
{
  auto spreadSheet = NewObjectsWorkbook();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  ThxSpreadSheetContainers& containers = sheet->Containers();
  // Cut on three sides, and an image smaller than its frame on the fourth.
  auto* picture = containers.Add<ThxSpreadSheetPictureContainer>();
  picture->Picture().SetImageHandle(spreadSheet->SharedImages().Add(PngBytes(40, 30, qRgb(20, 120, 10)), QStringLiteral("png")).Get());
  picture->SetAnchorType(catTwoCell);
  picture->Calculator().UpdateAnchors(TRect(64, 40, 192, 100));
  picture->Picture().SetCropMargins(TRect(16, 6, -8, 12));
  auto* textured = containers.Add<ThxSpreadSheetShapeContainer>();
  QImage tile(6, 4, QImage::Format_ARGB32);
  tile.fill(qRgb(1, 2, 3));
  textured->Shape().Brush().SetStyle(gpbsTexture);
  textured->Shape().Brush().SetTexture(tile);
  textured->SetAnchorType(catTwoCell);
  textured->Calculator().UpdateAnchors(TRect(300, 40, 364, 80));
  // Each direction, with the two ends alone and with stops between and inside.
  const struct {
    ThxGPBrushGradientMode Mode;
    std::vector<ThxGPGradientPoint> Points;
  } gradients[] = {
    {gpbgmVertical, {{0, 0xFF102030}, {1, 0xFFFFFFFF}}},
    {gpbgmHorizontal, {{0, 0xFF0000FF}, {0.5, 0xFF00FF00}, {1, 0xFFFF0000}}},
    {gpbgmForwardDiagonal, {{0.25, 0xFF111111}, {0.75, 0xFF222222}}},
    {gpbgmBackwardDiagonal, {{0, 0xFF333333}, {0.125, 0xFF444444}, {0.5, 0xFF555555}, {1, 0xFF666666}}},
  };
  int top = 120;
  for (const auto& item : gradients) {
    auto* shape = containers.Add<ThxSpreadSheetShapeContainer>();
    shape->Shape().Brush().SetStyle(gpbsGradient);
    shape->Shape().Brush().SetGradientMode(item.Mode);
    shape->Shape().Brush().SetGradientPoints(item.Points);
    // The fill colour is the first stop's, as the file keeps it.
    shape->Shape().Brush().SetColor(item.Points.front().Color);
    shape->SetAnchorType(catTwoCell);
    shape->Calculator().UpdateAnchors(TRect(64, top, 192, top + 40));
    top += 60;
  }
  const QStringList expected = ContainerTexts(sheet);
  QStringList warnings;
  auto loaded = SaveAndLoad(*spreadSheet, &warnings);
  EXPECT_EQ(ContainerTexts(Table(*loaded)).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST(XLSHyperlinks, APlaceInsideAnotherDocumentIsWrittenAsItsLocation)
{
  auto spreadSheet = NewObjectsWorkbook();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  const struct {
    QString Value;
    QByteArray Target;  // the moniker's text as stored
    QString Location;   // the counted string after the moniker (none when empty)
  } cases[] = {
    {QStringLiteral("http://example.com/page#part"), Bytes().Utf16(QStringLiteral("http://example.com/page")).W(0).Data, QStringLiteral("part")},
    {QStringLiteral("..\\other.xls#Sheet1!A1"), QByteArray("other.xls", 10), QStringLiteral("Sheet1!A1")},
    {QStringLiteral("http://example.com/#"), Bytes().Utf16(QStringLiteral("http://example.com/#")).W(0).Data, QString()},
    {QStringLiteral("http://example.com/plain"), Bytes().Utf16(QStringLiteral("http://example.com/plain")).W(0).Data, QString()},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) sheet->Hyperlinks().Add(TRect(0, i, 0, i))->SetValue(cases[i].Value);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("links.xls"));
  hxSpreadSheetSaveToFile(*spreadSheet, path);
  hxMemoryStream input(ReadFileBytes(path));
  ThxOLEDocument document(&input, dmReading);
  const QByteArray stream = hxXLSReadWorkbookStream(document);
  std::vector<QByteArray> links;
  for (qint64 position = 0; position + 4 <= stream.size();) {
    const int id = quint8(stream[position]) | (quint8(stream[position + 1]) << 8);
    const int size = quint8(stream[position + 2]) | (quint8(stream[position + 3]) << 8);
    if (id == 0x01B8) links.push_back(stream.mid(position + 4, size));
    position += 4 + size;
  }
  ASSERT_EQ(links.size(), std::size(cases));
  for (std::size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(cases[i].Value.toStdString());
    // After the area (8 bytes), the class id and the version: the flags.
    const quint32 flags = ThxXLSByteReader(links[i], 8 + 20).Cardinal();
    EXPECT_EQ(flags & 0x09, cases[i].Location.isEmpty() ? 0x01u : 0x09u);
    EXPECT_NE(links[i].indexOf(cases[i].Target), -1);
    if (!cases[i].Location.isEmpty()) {
      EXPECT_TRUE(links[i].endsWith(Counted(cases[i].Location).Data));
    }
  }
  auto loaded = LoadFile(path);
  QStringList values;
  for (ThxSpreadSheetHyperlink* link = Table(*loaded)->Hyperlinks().First(); link; link = link->Next()) values << link->Value();
  EXPECT_EQ(values, (QStringList{cases[0].Value, cases[1].Value, cases[2].Value, cases[3].Value}));
}

namespace {
QString Hex(TColor AColor)
{
  const TColor rgb = hxColorToRGB(AColor);
  return QStringLiteral("%1").arg((hxGetRValue(rgb) << 16) | (hxGetGValue(rgb) << 8) | hxGetBValue(rgb), 6, 16, QLatin1Char('0'));
}

// One line a rule: kind, areas, operator, formulas, stop, and the differing parts of its style.
QString RuleText(ThxSpreadSheetCustomConditionalFormattingRule* ARule, ThxCustomSpreadSheet& ASpreadSheet)
{
  QString result = ARule->ClassName().mid(35) + u' ' + ARule->Areas().ToString();
  if (auto* cellIs = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(ARule)) result += QStringLiteral(" op %1").arg(int(cellIs->ComparisonOperator()));
  if (auto* expression = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleExpression*>(ARule)) {
    result += u' ' + expression->GetExpression(0) + u' ' + expression->GetExpression(1);
    const ThxSpreadSheetCellStyleHandle* style = expression->Style().Handle();
    const ThxSpreadSheetCellStyleHandle* base = ASpreadSheet.CellStyles().DefaultStyle();
    if (style->Font() != base->Font())
      result += QStringLiteral(" font bold %1 italic %2 colour %3").arg(int(style->Font()->Style().Contains(fsBold))).arg(int(style->Font()->Style().Contains(fsItalic))).arg(Hex(style->Font()->Color()));
    if (style->Brush() != base->Brush()) result += QStringLiteral(" fill %1 %2").arg(int(style->Brush()->Style())).arg(Hex(style->Brush()->BackgroundColor()));
    if (style->Borders() != base->Borders())
      result += QStringLiteral(" bottom %1 %2").arg(int(style->Borders()->BorderStyle(bBottom))).arg(Hex(style->Borders()->BorderColor(bBottom)));
  }
  if (ARule->StopIfTrue()) result += QStringLiteral(" stop");
  return result;
}

QStringList RuleTexts(ThxCustomSpreadSheet& ASpreadSheet, int ASheet = 0)
{
  QStringList result;
  ThxSpreadSheetConditionalFormatting& list = Table(ASpreadSheet, ASheet)->ConditionalFormatting();
  for (int i = 0; i < list.RuleCount(); ++i) result << RuleText(list.Rules(i), ASpreadSheet);
  return result;
}
}  // namespace

TEST(XLSConditionalFormats, OneRuleABlockWithItsFormulasAnchoredAtTheTopLeftCell)
{
  // CONDFMT over B2:B5 and D2:D3 (so bounded by B2:D5) with two CFs: "equal to 3" and the
  // formula B2>1 as a relative-offset reference; a CFEX makes the second stop the later rules.
  const Bytes areas = Bytes().W(2).W(0x0002).W(1).W(4).W(1).W(3).W(2).W(1).W(4).W(1).W(1).W(1).W(2).W(3).W(3);
  // No-change flags for all but the blocks given; a pattern block with the background colour 10
  // (red), a font block with weight 700 and colour 12 (blue).
  Bytes font;
  font.B(0);
  while (font.Data.size() < 64) font.B(0);
  font.I(-1).I(0).W(700).W(0).B(0).B(0).B(0).B(0).I(12).I(0).I(0x9A).I(1).I(1).I(0).I(0).I(0).I(0).W(1);
  const Bytes fill = Bytes().I(0x203BFFFF).W(0x8002).W(0).W(10 << 7);
  const Bytes bold = Bytes().I(0x043FFFFF).W(0x8002) + font;
  const Bytes equal = Bytes().B(1).B(3).W(3).W(0) + fill + Bytes().B(0x1E).W(3);
  const Bytes formula = Bytes().B(2).B(0).W(9).W(0) + bold + Bytes().B(0x4C).W(0).W(0xC000).B(0x1E).W(1).B(0x0D);
  const Bytes stop = Bytes().W(0x087B).W(0).Raw(QByteArray(8, '\0')).I(0).W(1).W(1).B(0).B(0).W(2).B(0x03).B(0).B(0).Raw(QByteArray(17, '\0'));
  Stream stream;
  stream.Globals({QStringLiteral("Sheet1")}).EOF_();
  stream.BeginSheet(0)
    .Number(1, 1, 3)
    .Record(0x01B0, areas)
    .Record(0x01B1, equal)
    .Record(0x01B1, formula)
    .Record(0x087B, stop)
    // A block whose CF is damaged (a pattern block cut off) costs that rule alone.
    .Record(0x01B0, Bytes().W(1).W(0x0004).W(9).W(9).W(0).W(0).W(1).W(9).W(9).W(0).W(0))
    .Record(0x01B1, Bytes().B(2).B(0).W(0).W(0).I(0x203BFFFF).W(0x8002).W(0))
    // A formula longer than its record.
    .Record(0x01B0, Bytes().W(1).W(0x0006).W(10).W(10).W(0).W(0).W(1).W(10).W(10).W(0).W(0))
    .Record(0x01B1, Bytes().B(2).B(0).W(40).W(0).I(0x003BFFFF).W(0x8002).B(0x1E).W(1))
    .EOF_();
  QStringList warnings;
  auto spreadSheet = Load(stream.Data, &warnings);
  EXPECT_EQ(RuleTexts(*spreadSheet).join(u'\n').toStdString(),
            std::string("RuleCellIs B2:B5;D2:D3 op 1 =3  fill 0 ff0000\n"
                        "RuleExpression B2:B5;D2:D3 =B2>1  font bold 1 italic 0 colour 0000ff stop"));
  EXPECT_EQ(warnings, (QStringList{QStringLiteral("A conditional format of A10 is damaged and was not loaded"),
                                   QStringLiteral("A conditional format of A11 is damaged and was not loaded")}));
}

TEST(XLSConditionalFormats, RulesKeepTheirAreasFormulasAndFormatsThroughFiles)
{
  auto spreadSheet = NewObjectsWorkbook(2);
  ThxSpreadSheetConditionalFormatting& list = Table(*spreadSheet)->ConditionalFormatting();
  auto* between = list.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(TRect(0, 0, 0, 9));
  between->SetComparisonOperator(cicoNotBetween);
  ThxSpreadSheetAreaList areas;
  areas.Add(TRect(0, 0, 0, 9));
  areas.Add(TRect(2, 0, 3, 4));
  between->SetAreas(areas);
  between->SetExpression(QStringLiteral("=1"));
  between->SetExpression2(QStringLiteral("=Sheet2!$A$1*2"));
  between->Style().Brush().SetBackgroundColor(hxRGB(255, 255, 0));
  auto* formula = list.Add<ThxSpreadSheetConditionalFormattingRuleExpression>(TRect(1, 1, 3, 7));
  formula->SetExpression(QStringLiteral("=AND($A2>B$2,C3<>\"x\")"));
  formula->Style().Font().SetStyle(TFontStyles{fsBold, fsItalic});
  formula->Style().Font().SetColor(hxRGB(255, 0, 0));
  formula->Style().Borders(bBottom).SetStyle(sscbsThick);
  formula->Style().Borders(bBottom).SetColor(hxRGB(0, 0, 255));
  formula->SetStopIfTrue(true);
  auto* equal = list.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(TRect(5, 5, 5, 5));
  equal->SetComparisonOperator(cicoEqual);
  equal->SetExpression(QStringLiteral("=F5"));
  equal->Style().Brush().SetStyle(sscfsGray50);
  const QStringList expected = RuleTexts(*spreadSheet);
  QStringList warnings;
  auto once = SaveAndLoad(*spreadSheet, &warnings);
  EXPECT_EQ(RuleTexts(*once).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
  // A second trip neither moves the formulas nor adds rules.
  auto twice = SaveAndLoad(*once);
  EXPECT_EQ(RuleTexts(*twice).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST(XLSConditionalFormatsCorpus, FilesWithConditionalFormatsLoadTheirRules)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const struct {
    const char* Name;
    int Rules;
  } files[] = {{"WithConditionalFormatting.xls", 5}, {"47847.xls", 6}, {"29982.xls", 3}, {"56482.xls", 25}};
  for (const auto& file : files) {
    QStringList warnings;
    auto spreadSheet = LoadFile(corpus + QStringLiteral("/xls-poi/") + QLatin1String(file.Name), &warnings);
    int rules = 0;
    for (int s = 0; s < spreadSheet->SheetCount(); ++s)
      if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(s))) rules += view->ConditionalFormatting().RuleCount();
    EXPECT_EQ(rules, file.Rules) << file.Name;
    for (const QString& warning : warnings) EXPECT_FALSE(warning.contains(QStringLiteral("conditional"))) << file.Name << ": " << warning.toStdString();
  }
}

TEST(XLSObjectsCorpus, DrawingFilesLoadWithTheirPicturesInPlace)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  // File, the first sheet's pictures with a decoded image, its shapes and text boxes, its comments,
  // and the first picture's top-left cell.
  const struct {
    const char* Name;
    int Pictures, Shapes, Comments;
    const char* FirstPictureCell;
  } files[] = {
    {"xls-excel/picture_in_cell.xls", 1, 0, 0, "A1"},
    {"xls-poi/SimpleWithImages-mac.xls", 2, 0, 0, "A1"},  // three more are Macintosh pictures, kept undecoded
    {"xls-poi/DrawingAndComments.xls", 0, 2, 3, ""},
    {"xls-poi/dg-text.xls", 0, 5, 0, ""},
  };
  for (const auto& file : files) {
    QStringList warnings;
    auto spreadSheet = LoadFile(corpus + u'/' + QLatin1String(file.Name), &warnings);
    const ThxSpreadSheetContainers& containers = Table(*spreadSheet)->Containers();
    int pictures = 0, shapes = 0;
    QString firstCell;
    for (int i = 0; i < containers.Count(); ++i) {
      ThxSpreadSheetContainer* container = containers.Item(i);
      if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(container)) {
        if (picture->Picture().Image().isNull()) continue;
        ++pictures;
        if (firstCell.isEmpty() && picture->AnchorPoint1().Cell()) firstCell = picture->AnchorPoint1().Cell()->GetReference();
      } else if (!dynamic_cast<ThxSpreadSheetCommentContainer*>(container))
        ++shapes;
    }
    EXPECT_EQ(pictures, file.Pictures) << file.Name;
    EXPECT_EQ(shapes, file.Shapes) << file.Name;
    EXPECT_EQ(containers.CommentCount(), file.Comments) << file.Name;
    EXPECT_EQ(firstCell, QLatin1String(file.FirstPictureCell)) << file.Name;
    for (const QString& warning : warnings) EXPECT_FALSE(warning.contains(QStringLiteral("damaged"))) << file.Name << ": " << warning.toStdString();
  }
}

TEST(XLSObjects, ADamagedObjectCostsItselfAlone)
{
  // A shape whose property table claims more complex bytes than the record holds, then a good one;
  // a second NOTE for a cell that has a comment.
  auto shape = [](int AID, int AComplexSize) {
    Bytes props = Bytes().W(0x0380 | 0x8000).I(AComplexSize);
    Bytes body = Bytes().W(0x0A2 << 4 | 2).W(0xF00A).I(8).I(1024 + AID).I(0xA00);
    body.W((1 << 4) | 3).W(0xF00B).I(6 + 4).Raw(props.Data).Utf16(QStringLiteral("A")).W(0);
    body.W(0).W(0xF010).I(18).W(0).W(1).W(0).W(1).W(0).W(3).W(0).W(4).W(0);
    body.W(0).W(0xF011).I(0);
    return Bytes().W(0x000F).W(0xF004).I(int(body.Data.size())) + body;
  };
  auto object = [](int AType, int AID) { return Bytes().W(0x15).W(0x12).W(AType).W(AID).W(0x4011).Raw(QByteArray(12, '\0')).I(0); };
  auto txo = [](Stream& AStream, const QString& AText) {
    AStream.Record(0x00EC, Bytes().W(0).W(0xF00D).I(0));
    AStream.Record(0x01B6, Bytes().W(0x12).W(0).W(0).I(0).W(int(AText.size())).W(16).I(0));
    AStream.Record(0x003C, Bytes().B(0).Latin1(AText));
    AStream.Record(0x003C, Bytes().W(0).W(0).I(0).W(int(AText.size())).W(0).I(0));
  };
  Stream stream;
  stream.Globals({QStringLiteral("Sheet1")}).EOF_();
  stream.BeginSheet(0);
  stream.Record(0x00EC, shape(1, 4000)).Record(0x005D, object(25, 1));
  txo(stream, QStringLiteral("lost"));
  stream.Record(0x00EC, shape(2, 4)).Record(0x005D, object(25, 2));
  txo(stream, QStringLiteral("kept"));
  stream.Record(0x00EC, shape(3, 4)).Record(0x005D, object(25, 3));
  txo(stream, QStringLiteral("second"));
  stream.Record(0x001C, Bytes().W(1).W(1).W(2).W(1).String(QStringLiteral("Ann")).B(0))
    .Record(0x001C, Bytes().W(1).W(1).W(2).W(2).String(QStringLiteral("Ann")).B(0))
    .Record(0x001C, Bytes().W(1).W(1).W(0).W(3).String(QStringLiteral("Bob")).B(0))
    .Number(5, 0, 7)
    .EOF_();
  QStringList warnings;
  auto spreadSheet = Load(stream.Data, &warnings);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  ASSERT_EQ(sheet->Containers().Count(), 1);
  auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(sheet->Containers().Item(0));
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("kept"));
  EXPECT_EQ(comment->Author(), QStringLiteral("Ann"));
  EXPECT_EQ(comment->Cell()->GetReference(), QStringLiteral("B2"));
  EXPECT_EQ(comment->Name(), QStringLiteral("A"));
  EXPECT_EQ(warnings, (QStringList{QStringLiteral("A drawing object of the sheet \"Sheet1\" is damaged and was not loaded"),
                                   QStringLiteral("The B2 cell has a second comment, which was not loaded")}));
  EXPECT_EQ(CellText(*spreadSheet, 0, 5, 0), QStringLiteral("7"));
}

TEST(XLSObjectsPeers, XlrdReadsOurNotesAndLinks)
{
  QProcess check;
  check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import xlrd")});
  if (!check.waitForFinished(60000) || check.exitCode() != 0) HX_SKIP_MISSING("python3-xlrd is not installed");
  auto spreadSheet = NewObjectsWorkbook(2);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  const QStringList authors = {QStringLiteral("Ann"), QStringLiteral("Jürgen Groß"), QStringLiteral("Мария"), QStringLiteral("X")};
  for (int i = 0; i < authors.size(); ++i) {
    ThxSpreadSheetCommentContainer* comment = sheet->Containers().AddCommentContainer(sheet->CreateCell(i * 2, i));
    comment->SetAuthor(authors[i]);
    comment->TextBox().SetTextAsString(QStringLiteral("Line one\nЛиния %1").arg(i));
  }
  const QStringList values = {QStringLiteral("http://example.com/a"), QStringLiteral("=Sheet2!B3"), QStringLiteral("..\\data.xls"),
                              QStringLiteral("mailto:ann@example.com")};
  for (int i = 0; i < values.size(); ++i) {
    ThxSpreadSheetHyperlink* link = sheet->Hyperlinks().Add(TRect(4, i, 5, i));
    link->SetValue(values[i]);
    link->SetScreenTip(QStringLiteral("tip %1").arg(i));
  }
  auto* rule = sheet->ConditionalFormatting().Add<ThxSpreadSheetConditionalFormattingRuleExpression>(TRect(0, 0, 3, 9));
  rule->SetExpression(QStringLiteral("=$A1>B$1"));
  rule->Style().Font().SetStyle(TFontStyles{fsBold});
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("peer.xls"));
  hxSpreadSheetSaveToFile(*spreadSheet, path);
  // tools/xls_objects_with_libreoffice.sh takes the file from here.
  if (const char* output = std::getenv("HX_XLS_PEER_OUTPUT")) {
    QDir().mkpath(QString::fromLocal8Bit(output));
    QFile::copy(path, QDir(QString::fromLocal8Bit(output)).filePath(QStringLiteral("objects.xls")));
  }
  QProcess dump;
  dump.start(QStringLiteral("/usr/bin/python3"), {SourceDir() + QStringLiteral("/tools/xls_xlrd_objects.py"), dir.filePath(QStringLiteral("out")), path});
  ASSERT_TRUE(dump.waitForFinished(120000));
  ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
  QFile file(dir.filePath(QStringLiteral("out/peer.xls.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(u'\n');
  EXPECT_EQ(lines, (QStringList{QStringLiteral("link Sheet1 E1:F1 http://example.com/a|tip 0"), QStringLiteral("link Sheet1 E2:F2 Sheet2!B3|tip 1"),
                                QStringLiteral("link Sheet1 E3:F3 ..\\data.xls|tip 2"), QStringLiteral("link Sheet1 E4:F4 mailto:ann@example.com|tip 3"),
                                QStringLiteral("note Sheet1 A1 Ann|Line one\\nЛиния 0"), QStringLiteral("note Sheet1 B3 Jürgen Groß|Line one\\nЛиния 1"),
                                QStringLiteral("note Sheet1 C5 Мария|Line one\\nЛиния 2"), QStringLiteral("note Sheet1 D7 X|Line one\\nЛиния 3")}));
}

TEST(XLSProtectionOptions, FeatureHeaderFlagsAllowTheirActionsAndKeepThemThroughAFile)
{
  auto permissions = [](ThxCustomSpreadSheet& ASpreadSheet) {
    QString result;
    for (int i = 0; i < ThxSpreadSheetSheetProtectionOptions::PermissionCount; ++i)
      result += Table(ASpreadSheet)->OptionsProtection().GetPermission(i) ? u'1' : u'0';
    return result;
  };
  const struct {
    const char* Name;
    QByteArray Record;
    const char* Permissions;  // by the model's order, from deleting columns to sorting
    int Warnings;
  } cases[] = {
    {"selecting cells only", Bytes().W(0x0867).W(0).Raw(QByteArray(8, '\0')).W(2).B(1).I(-1).I(0x4400).Data, "000000000110", 0},
    {"everything", Bytes().W(0x0867).W(0).Raw(QByteArray(8, '\0')).W(2).B(1).I(-1).I(0x4FFD).Data, "111111111111", 0},
    {"no options", Bytes().W(0x0867).W(0).Raw(QByteArray(8, '\0')).W(2).B(1).I(0).Data, nullptr, 0},
    {"another feature", Bytes().W(0x0867).W(0).Raw(QByteArray(8, '\0')).W(3).B(0).I(0).Data, nullptr, 0},
    {"another layout", Bytes().W(0x0867).W(0).Raw(QByteArray(8, '\0')).W(2).B(0).I(-1).I(0x4400).Data, nullptr, 1},
  };
  for (const auto& item : cases) {
    Stream stream;
    stream.Globals({QStringLiteral("Sheet1")}).EOF_();
    stream.BeginSheet(0).Record(0x0867, item.Record).Number(0, 0, 1).EOF_();
    QStringList warnings;
    auto spreadSheet = Load(stream.Data, &warnings);
    const QString expected = item.Permissions ? QLatin1String(item.Permissions) : permissions(*NewObjectsWorkbook());
    EXPECT_EQ(permissions(*spreadSheet), expected) << item.Name;
    EXPECT_EQ(warnings.size(), item.Warnings) << item.Name;
    EXPECT_EQ(CellText(*spreadSheet, 0, 0, 0), QStringLiteral("1")) << item.Name;
  }
  auto spreadSheet = NewObjectsWorkbook();
  ThxSpreadSheetSheetProtectionOptions& options = Table(*spreadSheet)->OptionsProtection();
  options.SetProtected(true);
  for (int i = 0; i < ThxSpreadSheetSheetProtectionOptions::PermissionCount; ++i) options.SetPermission(i, i % 3 == 0);
  auto loaded = SaveAndLoad(*spreadSheet);
  EXPECT_EQ(permissions(*loaded), permissions(*spreadSheet));
  EXPECT_TRUE(Table(*loaded)->OptionsProtection().Protected());
}

TEST(XLSObjectsCorpus, LoadedObjectsSaveAndLoadAgainUnchanged)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const char* files[] = {"xls-excel/picture_in_cell.xls", "xls-poi/SimpleWithImages-mac.xls", "xls-poi/DrawingAndComments.xls",
                         "xls-poi/dg-text.xls", "xls-poi/47847.xls", "xls-poi/WithConditionalFormatting.xls",
                         "xls-poi/Basic_Expense_Template_2011.xls", "xls-poi/36947.xls", "xls-poi/44958.xls"};
  auto describe = [](ThxCustomSpreadSheet& ASpreadSheet) {
    QStringList result;
    for (int s = 0; s < ASpreadSheet.SheetCount(); ++s)
      if (auto* view = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(s))) {
        result << ContainerTexts(view) << LinkTexts(view) << RuleTexts(ASpreadSheet, s);
      }
    return result.join(u'\n');
  };
  for (const char* name : files) {
    auto spreadSheet = LoadFile(corpus + u'/' + QLatin1String(name));
    const QString expected = describe(*spreadSheet);
    auto loaded = SaveAndLoad(*spreadSheet);
    EXPECT_EQ(describe(*loaded).toStdString(), expected.toStdString()) << name;
  }
}

TEST(XLSObjects, TheSheetDrawingHoldsEveryShapeInContainersOfTheRightLengths)
{
  auto spreadSheet = NewObjectsWorkbook();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  auto* picture = sheet->Containers().Add<ThxSpreadSheetPictureContainer>();
  picture->Picture().SetImageHandle(spreadSheet->SharedImages().Add(PngBytes(8, 8, qRgb(1, 2, 3)), QStringLiteral("png")).Get());
  picture->SetAnchorType(catTwoCell);
  picture->Calculator().UpdateAnchors(TRect(64, 20, 128, 40));
  sheet->Containers().AddCommentContainer(sheet->CreateCell(0, 0))->TextBox().SetTextAsString(QStringLiteral("x"));
  hxMemoryStream file;
  hxSpreadSheetSaveToStream(*spreadSheet, file, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  hxMemoryStream input(file.Data());
  ThxOLEDocument document(&input, dmReading);
  const QByteArray stream = hxXLSReadWorkbookStream(document);
  // The sheet's MSODRAWING bytes in order, and the BLIP store.
  QByteArray drawing, group;
  for (qint64 position = 0; position + 4 <= stream.size();) {
    const int id = quint8(stream[position]) | (quint8(stream[position + 1]) << 8);
    const int size = quint8(stream[position + 2]) | (quint8(stream[position + 3]) << 8);
    if (id == 0x00EC) drawing += stream.mid(position + 4, size);
    if (id == 0x00EB) group += stream.mid(position + 4, size);
    position += 4 + size;
  }
  auto header = [](const QByteArray& AData, int AOffset) {
    ThxXLSByteReader reader(AData, AOffset);
    const int first = reader.Word();
    const int type = reader.Word();
    return std::make_tuple(first & 0xF, first >> 4, type, int(reader.Cardinal()));
  };
  // Drawing container over everything, the drawing record, the group container over the rest.
  EXPECT_EQ(header(drawing, 0), std::make_tuple(0xF, 0, 0xF002, int(drawing.size()) - 8));
  EXPECT_EQ(header(drawing, 8), std::make_tuple(0, 1, 0xF008, 8));
  EXPECT_EQ(header(drawing, 24), std::make_tuple(0xF, 0, 0xF003, int(drawing.size()) - 32));
  // The patriarch, then the picture's shape container: shape type 75, anchored, with a type.
  const int patriarchSize = std::get<3>(header(drawing, 32));
  const int shape = 32 + 8 + patriarchSize;
  EXPECT_EQ(std::get<2>(header(drawing, shape)), 0xF004);
  EXPECT_EQ(header(drawing, shape + 8), std::make_tuple(2, 75, 0xF00A, 8));
  EXPECT_EQ(ThxXLSByteReader(drawing, shape + 20).Cardinal(), 0xA00u);
  // The BLIP store: one PNG entry whose record holds the picture's bytes.
  const QByteArray png = PngBytes(8, 8, qRgb(1, 2, 3));
  EXPECT_EQ(std::get<2>(header(group, 0)), 0xF000);
  EXPECT_NE(group.indexOf(png), -1);
  EXPECT_EQ(group.count(QByteArray::fromHex("07f0")), 1);
  // The picture's id, in its store entry and in its BLIP, is the MD4 digest of its bytes.
  const QByteArray md4 = hxMD4(png);
  if (!md4.isEmpty()) {
    const int entry = int(group.indexOf(QByteArray::fromHex("07f0"))) - 2;
    EXPECT_EQ(group.mid(entry + 8 + 2, 16).toHex(), md4.toHex());
    EXPECT_EQ(group.mid(entry + 8 + 36 + 8, 16).toHex(), md4.toHex());
  }
}

TEST(XLSObjects, GroupMembersTakeTheirPlaceInTheGroupsBox)
{
  auto record = [](int AVersion, int AInstance, int AType, const Bytes& ABody) {
    return Bytes().W(AVersion | (AInstance << 4)).W(AType).I(int(ABody.Data.size())) + ABody;
  };
  auto container = [&](int AType, const Bytes& AChildren, int AExtra = 0) {
    return Bytes().W(0xF).W(AType).I(int(AChildren.Data.size()) + AExtra) + AChildren;
  };
  auto shapeRecord = [&](int AType, int AID, int AFlags) { return record(2, AType, 0xF00A, Bytes().I(AID).I(AFlags)); };
  auto rect = [](int ALeft, int ATop, int ARight, int ABottom) { return Bytes().I(ALeft).I(ATop).I(ARight).I(ABottom); };
  const Bytes clientData = record(0, 0, 0xF011, Bytes());
  // The group: its space 0..1000 both ways, anchored from B2 to F11; a nested group in its right
  // half whose space is 0..10; a rectangle in the nested group's lower half.
  const Bytes groupShape = container(0xF004, record(1, 0, 0xF009, rect(0, 0, 1000, 1000)) + shapeRecord(0, 1025, 0x201) +
                                               record(0, 0, 0xF010, Bytes().W(0).W(1).W(0).W(1).W(0).W(5).W(0).W(10).W(0)) + clientData);
  const Bytes nestedShape = container(0xF004, record(1, 0, 0xF009, rect(0, 0, 10, 10)) + shapeRecord(0, 1026, 0x203) +
                                                record(0, 0, 0xF00F, rect(500, 0, 1000, 1000)) + clientData);
  const Bytes member = container(0xF004, shapeRecord(1, 1027, 0xA02) + record(0, 0, 0xF00F, rect(0, 5, 10, 10)) + clientData);
  const Bytes nested = container(0xF003, nestedShape + member);
  const Bytes group = container(0xF003, groupShape + nested);
  const Bytes patriarch = container(0xF004, record(1, 0, 0xF009, rect(0, 0, 0, 0)) + shapeRecord(0, 1024, 5));
  const Bytes all = container(0xF003, patriarch + group);
  const Bytes drawing = container(0xF002, record(0, 1, 0xF008, Bytes().I(4).I(1027)) + all);
  // Split where the OBJ records come: after the group's shape, after the nested group's, at the end.
  const int first = int(drawing.Data.size() - nested.Data.size());
  const int second = first + 8 + int(nestedShape.Data.size());
  auto object = [](int AType, int AID) { return Bytes().W(0x15).W(0x12).W(AType).W(AID).W(0x6011).Raw(QByteArray(12, '\0')).I(0); };
  Stream stream;
  stream.Globals({QStringLiteral("Sheet1")}).EOF_();
  stream.BeginSheet(0)
    .Record(0x00EC, drawing.Data.left(first))
    .Record(0x005D, object(0, 1))
    .Record(0x00EC, drawing.Data.mid(first, second - first))
    .Record(0x005D, object(0, 2))
    .Record(0x00EC, drawing.Data.mid(second))
    .Record(0x005D, object(2, 3))
    .EOF_();
  QStringList warnings;
  auto spreadSheet = Load(stream.Data, &warnings);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
  ASSERT_EQ(sheet->Containers().Count(), 1);
  const int left = int(sheet->Columns().GetPosition(1)), right = int(sheet->Columns().GetPosition(5));
  const int top = int(sheet->Rows().GetPosition(1)), bottom = int(sheet->Rows().GetPosition(10));
  const TRect bounds = sheet->Containers().Item(0)->Calculator().CalculateBounds();
  EXPECT_EQ(bounds, TRect((left + right) / 2, (top + bottom) / 2, right, bottom));
}
