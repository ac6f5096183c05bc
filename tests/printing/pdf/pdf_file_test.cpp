// The PDF document and writer, page content operators and images as tables of exact texts.
#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_fonts.h"
#include "printing/pdf/pdf_page_content.h"
#include "printing/pdf/pdf_render_canvas.h"
#include "printing/ps_text_rows.h"

#include "tests/printing/pdf/pdf_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>
#include <random>

namespace {

// A page of AFile whose content writes in 10-point DejaVu Sans.
ThxPSPDFPageContent& PageWithTextFont(ThxPSPDFFile& AFile)
{
  ThxPSPDFPageContent& content = AFile.AddPage()->Content();
  ThxCanvasFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Size = 10;
  content.Font = AFile.AddFont(font);
  content.FontSize = 10;
  return content;
}

TEST(PDFFile, OneEmptyPageGivesSevenObjectsAndACleanFile)
{
  ThxPSPDFFile file;
  file.AddPage();
  const QByteArray data = file.SaveToBytes();
  EXPECT_TRUE(data.startsWith("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"));
  EXPECT_TRUE(data.endsWith("%%EOF"));
  // 1 information, 2 catalog, 3 resources, 4 page list, 5 page, 6 its (empty) content, 7 its length.
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(data.contains(QByteArray::number(i) + " 0 obj\r\n")) << i;
  EXPECT_FALSE(data.contains("8 0 obj"));
  EXPECT_TRUE(data.contains("/Size 8\r\n"));
  EXPECT_TRUE(data.contains("/Type /Catalog\r\n/Pages 4 0 R\r\n"));
  EXPECT_TRUE(data.contains("/Kids [5 0 R ] /Count 1\r\n"));
  EXPECT_TRUE(data.contains("/MediaBox [0 0 612 792]\r\n/Resources 3 0 R\r\n/Contents 6 0 R\r\n/Annots []\r\n"));
  EXPECT_TRUE(data.contains("/Font <<  >>\r\n"));
  EXPECT_TRUE(data.contains("/Length 7 0 R\r\n>>\r\nstream\r\n\r\nendstream"));
  EXPECT_TRUE(data.contains("7 0 obj\r\n0\r\nendobj"));
  EXPECT_FALSE(data.contains("/Filter"));
  EXPECT_FALSE(data.contains("/Encrypt"));
  // Every cross-reference entry is 20 bytes and points at its object.
  const qsizetype xref = data.lastIndexOf("xref\r\n");
  ASSERT_GT(xref, 0);
  const QByteArray table = data.mid(xref + 6 + 5, 20 * 8);  // after "0 8\r\n"
  EXPECT_TRUE(table.startsWith("0000000000 65535 f\r\n"));
  for (int i = 1; i <= 7; ++i) {
    const QByteArray entry = table.mid(i * 20, 20);
    EXPECT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
    EXPECT_TRUE(data.mid(entry.left(10).toLongLong(), 8).startsWith(QByteArray::number(i) + " 0 obj")) << i;
  }
  EXPECT_TRUE(data.contains("startxref " + QByteArray::number(xref) + "\r\n%%EOF"));
  QTemporaryDir dir;
  hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("empty.pdf"), data));
}

TEST(PDFFile, StringsAndInformation)
{
  const std::vector<std::tuple<QString, bool, QString>> cases = {
    {QString(), true, QStringLiteral("()")},
    {QString(), false, QStringLiteral("()")},
    {QStringLiteral("A"), true, QStringLiteral("<FEFF0041>")},
    {QStringLiteral("a(b)\\c\n"), false, QStringLiteral("(a\\(b\\)\\\\c\\n)")},
    {QStringLiteral("\u00E9\u03A9"), true, QStringLiteral("<FEFF00E903A9>")},
  };
  for (const auto& [text, hex, expected] : cases) EXPECT_EQ(ThxPSPDFWriter::EncodeString(text, hex), expected);

  ThxPSPDFFile file;
  file.DocumentInfo().Title = QStringLiteral("A");
  file.DocumentInfo().Created = QDateTime(QDate(2024, 1, 31), QTime(15, 45), QTimeZone(3600));
  file.AddPage();
  const QByteArray data = file.SaveToBytes();
  EXPECT_TRUE(data.contains("/Title <FEFF0041>\r\n/Author ()\r\n"));
  EXPECT_TRUE(QString::fromLatin1(data).contains(QRegularExpression(QStringLiteral("/CreationDate \\(D:\\d{14}(Z|[+-]\\d\\d'\\d\\d')\\)"))));

  file.CompressStreams = true;
  const QByteArray compressed = file.SaveToBytes();
  EXPECT_TRUE(compressed.contains("/Filter/FlateDecode\r\n"));
  QTemporaryDir dir;
  hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("compressed.pdf"), compressed));
}

// The operators of each drawing, one after the other on one page: a colour or line width in force
// already is not written again, and "Q" brings back the state "q" saved.
TEST(PDFPageContent, OperatorTexts)
{
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  ThxPSPDFPageContent& content = page->Content();
  struct Case {
    std::function<void()> Draw;
    QByteArray Expected;
  };
  const std::vector<Case> cases = {
    {[&] { content.FillRect(TRect(10, 20, 110, 70), clRed); }, "1.0000 0.0000 0.0000 rg\r\n10.0000 722.0000 100.0000 50.0000 re f\r\n"},
    {[&] { content.FillRect(TRect(10, 20, 10, 70), clRed); }, ""},
    {[&] { content.FillRect(TRect(10, 20, 110, 70), clNone); }, ""},
    {[&] { content.Polyline(QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)}), 1, clBlack); },
     "0.0000 0.0000 0.0000 RG\r\n1.0000 w\r\n0.0000 792.0000 m 10.0000 792.0000 l 10.0000 782.0000 l 0.0000 792.0000 m s\r\n"},
    // The colours before the path (only painting may follow its construction).
    {[&] { content.Polygon(QPolygon({QPoint(0, 0), QPoint(10, 0)}), 2, clBlack, clWhite, 1); },
     "2.0000 w\r\n1.0000 1.0000 1.0000 rg\r\n0.0000 792.0000 m 10.0000 792.0000 l b*\r\n"},
    {[&] { content.Polygon(QPolygon({QPoint(0, 0), QPoint(10, 0)}), 2, clNone, clWhite, 0); },
     "0.0000 792.0000 m 10.0000 792.0000 l f\r\n"},
    {[&] { content.Polygon(QPolygon({QPoint(0, 0), QPoint(10, 0)}), 1, clRed, clNone, 0); },
     "1.0000 w\r\n1.0000 0.0000 0.0000 RG\r\n0.0000 792.0000 m 10.0000 792.0000 l s\r\n"},
    {[&] { content.DrawFrame(TRect(0, 0, 10, 10), 0, clBlack, clBlack, {bLeft}); }, ""},
    {[&] {
       content.SaveState();
       content.FillRect(TRect(0, 0, 10, 10), clBlue);
       content.RestoreState();
       content.FillRect(TRect(0, 0, 10, 10), clWhite);
       content.FillRect(TRect(0, 0, 10, 10), clBlue);
     },
     "q\r\n0.0000 0.0000 1.0000 rg\r\n0.0000 782.0000 10.0000 10.0000 re f\r\nQ\r\n0.0000 782.0000 10.0000 10.0000 re f\r\n"
     "0.0000 0.0000 1.0000 rg\r\n0.0000 782.0000 10.0000 10.0000 re f\r\n"},
    {[&] { content.SetScaleFactor(2); }, "2.0000 0.0000 0.0000 2.0000 0.0000 0.0000 cm\r\n"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const qsizetype before = content.Data().size();
    cases[i].Draw();
    EXPECT_EQ(content.Data().mid(before), cases[i].Expected) << i;
  }
  EXPECT_EQ(content.PageHeight(), 396);
}

// Numbers are written with four decimals, rounded as the general conversion rounds them, and
// never as "-0.0000"; halves of the fifth decimal and huge values take the general conversion.
TEST(PDFFile, NumbersHaveFourDecimalsAsTheGeneralConversionRoundsThem)
{
  const auto general = [](double AValue) {
    QString text = QString::number(AValue, 'f', 4);
    return text == QLatin1String("-0.0000") ? QStringLiteral("0.0000") : text;
  };
  std::vector<double> values = {0,       -0.0,     1,        -1,     0.5,      1.0 / 3,  -2.0 / 3, 0.00005, -0.00004,
                                0.03125, -0.03125, 12.34565, 1e11,   -1e11,    1e12,     3e15,     255.0 / 255, 128.0 / 255,
                                0.75,    792,      -0.99995, 1e-300, 123456.7, 0.000049999};
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const double magnitude = std::pow(10.0, double(random() % 14) - 5);
    values.push_back((double(random() % 2000001) / 1000000 - 1) * magnitude);
  }
  for (double v : values) {
    const QString expected = general(v);
    ASSERT_EQ(hxPDFNumber(v), expected) << v;
    QByteArray bytes("x");
    hxPDFAppendNumber(bytes, v);
    ASSERT_EQ(bytes, "x" + expected.toLatin1()) << v;
  }
}

// The curves of ellipses, round rectangles and pies and the fills built on them, as the operator
// text they write (a 792-point page: y is written as 792 - y).
TEST(PDFPageContent, CurvedShapesAndBrushFills)
{
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  ThxPSPDFPageContent& content = page->Content();
  struct Case {
    std::function<void()> Draw;
    QByteArray Expected;
  };
  const std::vector<Case> cases = {
    // a = 10, b = 5: control points at 0.45 and 1.55 of the half axes.
    {[&] { content.WriteEllipse(TRect(0, 0, 20, 10)); },
     "0.0000 787.0000 m 0.0000 789.7500 4.5000 792.0000 10.0000 792.0000 c 15.5000 792.0000 20.0000 789.7500 20.0000 787.0000 c "
     "20.0000 784.2500 15.5000 782.0000 10.0000 782.0000 c 4.5000 782.0000 0.0000 784.2500 0.0000 787.0000 c "},
    {[&] { content.WriteRoundRect(TRect(0, 0, 100, 50), 10, 20); },
     "0.0000 772.0000 m 0.0000 783.0000 4.5000 792.0000 10.0000 792.0000 c 90.0000 792.0000 l "
     "94.5000 792.0000 100.0000 783.0000 100.0000 772.0000 c 100.0000 762.0000 l 100.0000 753.0000 95.5000 742.0000 90.0000 742.0000 c "
     "10.0000 742.0000 l 4.5000 742.0000 0.0000 753.0000 0.0000 762.0000 c 0.0000 772.0000 l "},
    {[&] { content.Pie(TRect(0, 0, 10, 10), TPoint(5, 0), TPoint(5, 0), clNone); }, ""},
    {[&] { content.FillRectByBrush(TRect(0, 0, 10, 10), clRed, bsClear); }, ""},
    {[&] { content.FillRectByBrush(TRect(0, 0, 10, 10), clRed, bsSolid); }, "1.0000 0.0000 0.0000 rg\r\n0.0000 782.0000 10.0000 10.0000 re f\r\n"},
    {[&] { content.FillRectByBrush(TRect(0, 0, 10, 10), clBlue, bsHorizontal); },
     "/Pattern cs\r\n/Pattern0 scn\r\n0.0000 782.0000 10.0000 10.0000 re f\r\n"},
    {[&] { content.FillRectByBrush(TRect(0, 0, 10, 10), clNone, bsCross); }, ""},
    {[&] { content.DrawEllipseFrame(TRect(0, 0, 20, 10), clNone, 1); }, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const qsizetype before = content.Data().size();
    cases[i].Draw();
    EXPECT_EQ(content.Data().mid(before), cases[i].Expected) << i;
  }
  // The ring of a frame: both outlines, the even-odd clip, the fill of the box.
  qsizetype before = content.Data().size();
  content.DrawEllipseFrame(TRect(0, 0, 20, 10), clRed, 2);
  QByteArray ring = content.Data().mid(before);
  EXPECT_EQ(ring.count(" c "), 8);
  EXPECT_TRUE(ring.contains("2.0000 787.0000 m ")) << "the inner outline starts 2 units inside";
  EXPECT_TRUE(ring.endsWith("W*\r\nn\r\n1.0000 0.0000 0.0000 rg\r\n0.0000 782.0000 20.0000 10.0000 re f\r\n")) << ring.toStdString();
  // A round frame's inner corners shrink with the box: 10 x 20 in 100 x 50, 2 wide: MulDiv(10, 96,
  // 100) = 10 and MulDiv(20, 46, 50) = 18: the first curve from (2, 20) through (2, 10.1).
  before = content.Data().size();
  content.DrawRoundFrame(TRect(0, 0, 100, 50), 10, 20, clRed, 2);
  ring = content.Data().mid(before);
  EXPECT_TRUE(ring.contains("2.0000 772.0000 m 2.0000 781.9000 6.5000 790.0000 12.0000 790.0000 c ")) << ring.toStdString();
  // A quarter pie from the right (0 degrees) to the top: on the ellipse, then to the centre, "b*".
  before = content.Data().size();
  // (radii (102 - 1) / 2 about (51, 51)).
  content.Pie(TRect(0, 0, 102, 102), TPoint(102, 51), TPoint(51, 0), clBlue);
  const QString pie = QString::fromLatin1(content.Data().mid(before));
  EXPECT_TRUE(pie.startsWith(QStringLiteral("0.0000 0.0000 1.0000 rg\r\n101.5000 741.0000 m "))) << pie.toStdString();
  EXPECT_GE(pie.count(QStringLiteral(" c ")), 6);
  EXPECT_TRUE(pie.contains(QStringLiteral("51.0000 791.5000 c "))) << "the end on the top";
  EXPECT_TRUE(pie.endsWith(QStringLiteral("51.0000 741.0000 l b*\r\n"))) << pie.toStdString();
}

// Hatch brushes: one 6 x 6 tile per style and colour, shared by every fill with them.
TEST(PDFResources, HatchPatternsAreSharedByStyleAndColour)
{
  ThxPSPDFFile file;
  ThxPSPDFPatternList& patterns = file.Catalog().Resources().PatternList();
  const struct {
    ThxPSBrushStyle Style;
    const char* Segments;
  } hatches[] = {
    {bsHorizontal, "0.0000 3.0000 m 6.0000 3.0000 l "},
    {bsVertical, "3.0000 0.0000 m 3.0000 6.0000 l "},
    {bsFDiagonal, "0.0000 6.0000 m 6.0000 0.0000 l "},
    {bsBDiagonal, "0.0000 0.0000 m 6.0000 6.0000 l "},
    {bsCross, "0.0000 3.0000 m 6.0000 3.0000 l 3.0000 0.0000 m 3.0000 6.0000 l "},
    {bsDiagCross, "0.0000 6.0000 m 6.0000 0.0000 l 0.0000 0.0000 m 6.0000 6.0000 l "},
  };
  for (const auto& h : hatches) {
    const ThxPSPDFCustomPattern* pattern = patterns.AddPattern(h.Style, clRed);
    EXPECT_EQ(pattern->ContentData(), QByteArray("0.5 w 1.0000 0.0000 0.0000  RG ") + h.Segments + "S") << h.Style;
  }
  EXPECT_EQ(patterns.Count(), 6);
  EXPECT_EQ(patterns.AddPattern(bsHorizontal, clRed)->Name(), QStringLiteral("/Pattern0"));
  EXPECT_EQ(patterns.AddPattern(bsHorizontal, clBlue)->Name(), QStringLiteral("/Pattern6"));
  // Image tiles: the same image at the same size and on the same grid are one pattern.
  const int image = file.Catalog().Resources().AddImage(QImage(2, 2, QImage::Format_RGB32));
  ThxPSPDFCustomPattern* tile = patterns.AddPattern(image, 8, 8, 0.75, QPointF(0, 3));
  EXPECT_EQ(tile->ContentData(), "q\r\n8.0000 0 0 8.0000 0 0 cm\r\n/Im0 Do\r\nQ");
  EXPECT_EQ(patterns.AddPattern(image, 8, 8, 0.75, QPointF(6, 9)), tile) << "a whole tile further is the same grid";
  EXPECT_NE(patterns.AddPattern(image, 8, 8, 0.75, QPointF(1, 3)), tile);
  EXPECT_NE(patterns.AddPattern(image, 16, 8, 0.75, QPointF(0, 3)), tile);
  EXPECT_EQ(patterns.Count(), 10);

  // In the file: the resources list them, each tile is a tiling pattern of its own.
  ThxPSPDFPage* page = file.AddPage();
  page->Content().FillRectByBrush(TRect(0, 0, 60, 60), clRed, bsHorizontal);
  page->Content().FillRectByBrush(TRect(60, 0, 120, 60), clRed, bsHorizontal);
  EXPECT_EQ(page->Content().Data().count("/Pattern0 scn"), 2);
  QTemporaryDir dir;
  const QString pdf = hxWritePdf(dir, QStringLiteral("hatch.pdf"), file.SaveToBytes());
  hxExpectQpdfClean(pdf);
  QFile in(pdf);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  EXPECT_TRUE(bytes.contains("/Pattern\r\n<<\r\n/Pattern0 ")) << "the resources name the patterns";
  EXPECT_TRUE(bytes.contains("/XObject <</Im0 ")) << "an image tile names its image";
  EXPECT_TRUE(bytes.contains("/Matrix [0.7500 0.0000 0.0000 0.7500 0.0000 3.0000]"));

  // Without patterns the resources have no such entry.
  ThxPSPDFFile plain;
  plain.AddPage()->Content().FillRect(TRect(0, 0, 10, 10), clRed);
  EXPECT_FALSE(plain.SaveToBytes().contains("/Pattern"));
}

// Spread rows are written chunk by chunk: words, blanks and East Asian full-width characters (with a
// line-break character after them) each on their own.
TEST(PDFPageContent, TextChunksOfTheWordBreakSearch)
{
  const struct {
    const char16_t* Text;
    std::vector<int> Chunks;
    int Breaks;
  } cases[] = {
    {u"alpha beta", {5, 1, 4}, 1},
    {u"a\tb  c", {1, 1, 1, 1, 1, 1}, 3},
    {u"line\r\nnext", {4, 1, 1, 4}, 2},
    {u"\u6F22\u5B57", {1, 1}, 2},                    // two ideographs
    {u"\u6F22\u3002\u5B57", {2, 1}, 1},              // an ideograph with the full stop after it
    {u"abc\u6F22def", {3, 1, 3}, 1},                 // a full-width character ends a word
    {u"\uFF21\uFF22", {1, 1}, 2},                    // full-width Latin letters
    {u"\uFF71\uFF72 x", {2, 1, 1}, 1},               // half-width katakana are not full-width
    {u"\u30AB\u30FC\u30C9", {2, 1}, 1},              // the prolonged sound mark stays with its kana
    {u"\uAC00 \uAC01", {1, 1, 1}, 3},                // Hangul syllables
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    std::vector<int> chunks;
    for (qsizetype i = 0; i < text.size();) {
      const qsizetype n = hxTextChunkLength(text, i);
      ASSERT_GT(n, 0);
      chunks.push_back(int(n));
      i += n;
    }
    EXPECT_EQ(chunks, c.Chunks) << text.toStdString();
    EXPECT_EQ(hxTextBreakCount(text), c.Breaks) << text.toStdString();
  }

  // Written: with word spacing, a "Tj" and a "Td" of its advance per chunk; the blank's advance
  // includes the spacings; without word spacing one "Tj".
  ThxPSPDFFile file;
  ThxPSPDFPageContent& content = PageWithTextFont(file);
  content.TextOut(QStringLiteral("ab cd"), 0, 0, 0, 5);
  const QString spread = QString::fromLatin1(content.Data());
  EXPECT_EQ(spread.count(QStringLiteral(" Tj")), 3) << spread.toStdString();
  const double blank = content.TextWidth(QStringLiteral(" ")) + 5;
  EXPECT_TRUE(spread.contains(hxPDFNumber(blank) + QStringLiteral(" 0.0000 Td"))) << spread.toStdString();
  EXPECT_TRUE(spread.contains(hxPDFNumber(content.TextWidth(QStringLiteral("ab"))) + QStringLiteral(" 0.0000 Td")));
  const qsizetype before = content.Data().size();
  content.TextOut(QStringLiteral("ab cd"), 0, 0, 0.5, 0);
  const QString plainText = QString::fromLatin1(content.Data().mid(before));
  EXPECT_EQ(plainText.count(QStringLiteral(" Tj")), 1);
  EXPECT_TRUE(plainText.contains(QStringLiteral("0.5000 Tc")));
  EXPECT_FALSE(plainText.contains(QStringLiteral(" 0.0000 Td")));
  content.Font = nullptr;
  EXPECT_THROW(content.TextOut(QStringLiteral("x"), 0, 0), EhxPSPDFException);
}

// Texts one after the other share one text object, each placed from the one before; the font,
// its colour and the character spacing are written when they change. Any other drawing ends the
// text object; the next text starts another.
TEST(PDFPageContent, TextsOneAfterTheOtherShareOneTextObject)
{
  ThxPSPDFFile file;
  ThxPSPDFPageContent& content = PageWithTextFont(file);
  ThxPSPDFCustomFont& pdfFont = *content.Font;
  content.TextOut(QStringLiteral("a"), 10, 20, -0.5);
  content.TextOut(QStringLiteral("b"), 30, 20, -0.5);
  content.TextOut(QStringLiteral("c"), 30, 40);
  content.FillRect(TRect(0, 0, 10, 10), clRed);
  content.SetFontColor(clRed);
  content.TextOut(QStringLiteral("d"), 30, 40);
  const QByteArray expected = "BT\r\n10.0000 762.8000 Td\r\n/" + pdfFont.ResourceName().toLatin1() +
                              " 10.0000 Tf\r\n0.0000 0.0000 0.0000 rg\r\n-0.5000 Tc\r\n" + pdfFont.EncodeText(QStringLiteral("a")) +
                              " Tj\r\n20.0000 0.0000 Td\r\n" + pdfFont.EncodeText(QStringLiteral("b")) +
                              " Tj\r\n0.0000 -20.0000 Td\r\n0.0000 Tc\r\n" + pdfFont.EncodeText(QStringLiteral("c")) +
                              " Tj\r\n1.0000 0.0000 0.0000 rg\r\nET\r\n0.0000 782.0000 10.0000 10.0000 re f\r\n"
                              "BT\r\n30.0000 742.8000 Td\r\n" +
                              pdfFont.EncodeText(QStringLiteral("d")) + " Tj\r\nET\r\n";
  EXPECT_EQ(content.Data(), expected);
}

TEST(PDFPageContent, RightToLeftRunsAreReversed)
{
  QString text = QStringLiteral("abc\u05D0\u05D1!");
  hxPDFReverseBiDiRuns(text);
  EXPECT_EQ(text, QStringLiteral("abc!\u05D1\u05D0"));
  QString latin = QStringLiteral("abc, def");
  hxPDFReverseBiDiRuns(latin);
  EXPECT_EQ(latin, QStringLiteral("abc, def"));
}

TEST(PDFResources, ImagesAreRawRGBAndShared)
{
  QImage image(2, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  image.setPixel(1, 0, qRgb(0, 0, 255));
  ThxPSPDFFile file;
  file.UseJPEGCompression = false;
  for (int i = 0; i < 10; ++i) {
    ThxPSPDFPage* page = file.AddPage();
    page->Content().DrawGraphic(TRect(10, 10, 30, 20), image);
  }
  const QByteArray data = file.SaveToBytes();
  EXPECT_EQ(data.count("/Subtype /Image"), 1);
  EXPECT_TRUE(data.contains("/XObject << /Im0 "));
  EXPECT_TRUE(data.contains(QByteArray("stream\r\n\xFF\x00\x00\x00\x00\xFF\r\nendstream", 25)));
  EXPECT_TRUE(data.contains("q\r\n20.0000 0.0000 0.0000 10.0000 10.0000 772.0000 cm\r\n/Im0 Do\r\nQ\r\n"));
  QTemporaryDir dir;
  hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("images.pdf"), data));
}

TEST(PDFResources, JPEGFilesAreWrittenAsTheyAreWhenReadersCanDecodeThem)
{
  QImage colour(8, 4, QImage::Format_RGB32);
  colour.fill(qRgb(200, 40, 10));
  auto encoded = [](const QImage& AImage) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    AImage.save(&buffer, "JPG", 90);
    return bytes;
  };
  const QByteArray rgb = encoded(colour), gray = encoded(colour.convertToFormat(QImage::Format_Grayscale8));
  if (rgb.isEmpty()) HX_SKIP_MISSING("Qt cannot write JPEG files here");
  struct TCase {
    const char* Name;
    QByteArray JPEG;
    bool UseJPEG;
    const char* ColorSpace;  // nullptr: the pixels are written
  };
  const TCase cases[] = {
    {"a colour JPEG", rgb, true, "/ColorSpace/DeviceRGB"},
    {"a gray JPEG", gray, true, "/ColorSpace/DeviceGray"},
    {"JPEG compression off", rgb, false, nullptr},
    // The pixels, encoded as a JPEG file of their own.
    {"a file cut before its frame header", rgb.left(12), true, "/ColorSpace/DeviceRGB"},
    {"no JPEG file", QByteArray("not a picture at all"), true, "/ColorSpace/DeviceRGB"},
  };
  QTemporaryDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ThxPSPDFFile file;
    file.CompressStreams = true;
    file.UseJPEGCompression = c.UseJPEG;
    for (int i = 0; i < 3; ++i) file.AddPage()->Content().DrawGraphic(TRect(10, 10, 30, 20), colour, c.JPEG);
    const QByteArray data = file.SaveToBytes();
    EXPECT_EQ(data.count("/Subtype /Image"), 1);
    if (c.ColorSpace) {
      EXPECT_TRUE(data.contains(c.ColorSpace));
      EXPECT_TRUE(data.contains("/Filter/DCTDecode\r\n"));
      // A readable JPEG file goes in as it is.
      EXPECT_EQ(data.contains("stream\r\n" + c.JPEG + "\r\nendstream"), c.JPEG.size() > 100);
    } else {
      EXPECT_FALSE(data.contains("DCTDecode"));
      EXPECT_TRUE(data.contains("/Width 8\r\n/Height 4\r\n"));
    }
    hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("jpeg.pdf"), data));
  }
}

// Pixels with transparent parts keep them as a soft mask (a gray image of the alpha values, so
// what lies under the picture shows through); opaque pixels have none; with JPEG compression the
// colours are a JPEG file of the chosen quality and the mask stays exact.
TEST(PDFResources, TransparencyIsASoftMaskAndPixelsBecomeJPEGAtTheQuality)
{
  QImage half(40, 20, QImage::Format_ARGB32);
  half.fill(Qt::transparent);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) half.setPixel(x, y, qRgba(0, 0, 255, 255));
  QImage opaque = half;
  opaque.fill(qRgba(10, 200, 30, 255));
  QImage noise(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
  struct TCase {
    const char* Name;
    const QImage* Image;
    int Quality;  // -1: JPEG compression off
    bool Mask;
  };
  const TCase cases[] = {{"transparent, raw", &half, -1, true},   {"transparent, JPEG", &half, 80, true},
                         {"opaque with alpha", &opaque, -1, false}, {"opaque, JPEG", &opaque, 80, false}};
  QTemporaryDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ThxPSPDFFile file;
    file.UseJPEGCompression = c.Quality >= 0;
    if (c.Quality >= 0) file.SetJPEGQuality(c.Quality);
    file.AddPage()->Content().DrawGraphic(TRect(10, 10, 50, 30), *c.Image);
    const QByteArray data = file.SaveToBytes();
    EXPECT_EQ(data.contains("/SMask "), c.Mask);
    EXPECT_EQ(data.count("/Subtype /Image"), c.Mask ? 2 : 1);
    EXPECT_EQ(data.contains("/Filter/DCTDecode"), c.Quality >= 0);
    if (c.Mask) {
      // The alpha values as they are: 20 transparent, then 20 opaque bytes a row.
      const QByteArray row = QByteArray(20, '\0') + QByteArray(20, '\xFF');
      EXPECT_TRUE(data.contains(row + row));
    }
    hxExpectQpdfClean(hxWritePdf(dir, QStringLiteral("mask.pdf"), data));
  }
  // A lower quality makes a smaller file of the same pixels.
  auto sizeAt = [&](int AQuality) {
    ThxPSPDFFile file;
    file.SetJPEGQuality(AQuality);
    file.AddPage()->Content().DrawGraphic(TRect(0, 0, 64, 64), noise);
    return file.SaveToBytes().size();
  };
  EXPECT_LT(sizeAt(20), sizeAt(95));
}

}  // namespace

namespace {

// The words of a PDF's first page with their boxes (points), read by pdftotext.
QHash<QString, QRectF> CanvasWordBoxes(const QString& APdf)
{
  QHash<QString, QRectF> result;
  const ThxToolResult html = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), APdf, QStringLiteral("-")});
  static const QRegularExpression word(QStringLiteral(
    "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  for (auto it = word.globalMatch(html.Output); it.hasNext();) {
    const auto m = it.next();
    result.insert(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
  }
  return result;
}

}  // namespace

// A justified row spreads its words over the row's width (word spacing, which composite fonts do
// not take from "Tw"); turned text runs up the page; stacked text puts its characters one above
// the other.
TEST(PDFRenderCanvas, JustifiedRowsSpreadTheirWordsAndTurnedTextTurns)
{
  if (FindTool(QStringLiteral("pdftotext")).isEmpty()) HX_SKIP_MISSING("pdftotext is not installed");
  ThxPSPDFFile file;
  ThxPSPDFPage* page = file.AddPage();
  {
    ThxPSPDFReportRenderCanvas pdfCanvas(file, *page);
    ThxPSReportRenderCustomCanvas& canvas = pdfCanvas;
    canvas.SetCanvasExts(TPoint(816, 1056), TRect(0, 0, 612, 792));
    ThxCanvasFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 10;
    font.PixelsPerInch = 96;
    canvas.DrawText(TRect(100, 100, 500, 120), QStringLiteral("alpha beta gamma"), font, hxTextFormat::Make(taJustifyX, taTop));
    canvas.RotatedTextOut(TRect(100, 200, 140, 400), QStringLiteral("Upwards"), font, clDefault, 90, taCenterX, taBottom);
    canvas.RotatedTextOut(TRect(300, 200, 340, 400), QStringLiteral("ABC"), font, clDefault,
                          ThxPSReportRenderCustomCanvas::hxStackedTextAngle, taCenterX, taTop);
  }
  QTemporaryDir dir;
  const QString pdf = hxWritePdf(dir, QStringLiteral("canvas.pdf"), file.SaveToBytes());
  hxExpectQpdfClean(pdf);
  const QHash<QString, QRectF> words = CanvasWordBoxes(pdf);
  ASSERT_TRUE(words.contains(QStringLiteral("alpha")) && words.contains(QStringLiteral("gamma")));
  EXPECT_NEAR(words[QStringLiteral("alpha")].left(), 75, 2);    // 100 pixels
  EXPECT_NEAR(words[QStringLiteral("gamma")].right(), 375, 3);  // 500 pixels
  const QRectF beta = words[QStringLiteral("beta")];
  EXPECT_NEAR(beta.center().x(), 225, 25);  // in the middle of the row
  ASSERT_TRUE(words.contains(QStringLiteral("Upwards")));
  const QRectF up = words[QStringLiteral("Upwards")];
  EXPECT_GT(up.height(), 2 * up.width());
  EXPECT_NEAR(up.bottom(), 300, 3);  // at the bottom of its box (400 pixels)
  EXPECT_NEAR(up.center().x(), 90, 4);
  // The stack: three characters, each on a line of its own, centred on the box.
  const ThxToolResult text = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.Output.contains(QRegularExpression(QStringLiteral("A\\s*\\n[^\\n]*B\\s*\\n[^\\n]*C")))) << text.Output.toStdString();
}
