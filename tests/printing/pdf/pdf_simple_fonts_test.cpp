// Simple TrueType fonts: one byte a character in the code page of the font's character set, read
// back by poppler's tools through the encoding's /Differences.
#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_fonts.h"

#include "platform/core/code_pages.h"
#include "tests/printing/pdf/pdf_test_support.h"

#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// One character a cell, eight to a row, in one font of the character set.
class TCharsLink : public TAbstracthxGridReportLink {
public:
  TCharsLink(const QString& AChars, int ACharset) : FChars(AChars)
  {
    static int component;
    SetComponent(&component, QStringLiteral("Chars"));
    ReportTitle.Mode = tmNone;
    Font.Name = QStringLiteral("DejaVu Sans");
    Font.Charset = ACharset;
  }
  int GetColCount() const override { return 8; }
  int GetRowCount() const override { return int((FChars.size() + 7) / 8); }
  QString GetCellText(int ACol, int ARow) const override { return FChars.mid(ARow * 8 + ACol, 1); }

private:
  QString FChars;
};

QString ExportedText(TBasehxReportLink& ALink, const QTemporaryDir& ADir, const QString& AName, const ThxPSPDFExportOptions& AOptions,
                     QString* AFonts = nullptr)
{
  const QString fileName = ADir.filePath(AName);
  hxPSPDFExportToFile(ALink, fileName, AOptions);
  hxExpectQpdfClean(fileName);
  if (AFonts) *AFonts = hxRunTool(QStringLiteral("pdffonts"), {fileName}).Output;
  return hxRunTool(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")}).Output;
}

TEST(PDFSimpleFonts, EveryCharacterOfACodePageIsReadBackFromItsByte)
{
  if (!hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-v")}).Found) HX_SKIP_MISSING("poppler-utils are not installed");
  const std::pair<int, int> sets[] = {{0, 1252}, {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
                                      {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}};
  QTemporaryDir dir;
  ThxPSPDFExportOptions options;
  options.UseCIDFonts = false;
  for (const auto& [charset, codePage] : sets) {
    SCOPED_TRACE(charset);
    // The letters, signs and digits of the upper half (not spaces, controls or combining marks).
    QString chars;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const QChar c = hxSingleByteCodePage::Decode(codePage, uchar(byte));
      if (c.isLetterOrNumber() || c.isPunct() || c.isSymbol()) chars += c;
    }
    ASSERT_GT(chars.size(), 60);
    TCharsLink link(chars, charset);
    QString fonts;
    const QString text = ExportedText(link, dir, QStringLiteral("cp%1.pdf").arg(codePage), options, &fonts);
    // One simple font: everything was encoded in the code page.
    EXPECT_EQ(fonts.count(QStringLiteral(" TrueType ")), 1) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("CID"))) << fonts.toStdString();
    QString missing;
    for (QChar c : chars)
      if (!text.contains(c)) missing += c;
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString() << " of " << chars.toStdString();
  }
}

TEST(PDFSimpleFonts, AGridWithoutCIDFontsHasEmbeddedSimpleFontsAndFallsBackForTheRest)
{
  if (!hxRunTool(QStringLiteral("pdffonts"), {QStringLiteral("-v")}).Found) HX_SKIP_MISSING("poppler-utils are not installed");
  TGridLink link;  // DejaVu Sans, bold Liberation Serif headings, Greek and Cyrillic in one cell
  QTemporaryDir dir;
  ThxPSPDFExportOptions options;
  options.UseCIDFonts = false;
  QString fonts;
  const QString text = ExportedText(link, dir, QStringLiteral("simple.pdf"), options, &fonts);
  const QStringList lines = fonts.split(QLatin1Char('\n'));
  auto line = [&](const QString& AName) {
    for (const QString& l : lines)
      if (l.startsWith(AName + QLatin1Char(' '))) return l;
    return QString();
  };
  // name, type, encoding, embedded, subset, ToUnicode
  EXPECT_TRUE(line(QStringLiteral("DejaVu Sans")).contains(QRegularExpression(QStringLiteral("TrueType\\s+WinAnsi\\s+yes\\s+no\\s+no"))))
      << fonts.toStdString();
  EXPECT_TRUE(line(QStringLiteral("Liberation Serif,Bold")).contains(QRegularExpression(QStringLiteral("TrueType\\s+WinAnsi\\s+yes\\s+no"))))
      << fonts.toStdString();
  // Greek and Cyrillic are not in the Western code page: the same face as a composite font.
  EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("HX[A-Z]{4}\\+DejaVuSans\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"))))
      << fonts.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("R2C3"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Head1")));
  EXPECT_TRUE(text.contains(QStringLiteral("\u0391\u03B2\u03B3 \u0416\u0437"))) << text.toStdString();

  // Not embedded on request: named only.
  options.EmbedFonts = false;
  ExportedText(link, dir, QStringLiteral("named.pdf"), options, &fonts);
  EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("DejaVu Sans\\s+TrueType\\s+WinAnsi\\s+no\\s+no\\s+no")))) << fonts.toStdString();
}

TEST(PDFSimpleFonts, AFontWithoutTrueTypeOutlinesIsASimpleFontNamedOnly)
{
  // URW Bookman: CFF or Type 1 outlines, which only a simple font can name.
  QFont cff(QStringLiteral("URW Bookman"));
  cff.setPixelSize(100);
  const QRawFont raw = QRawFont::fromFont(cff);
  if (raw.familyName() != QStringLiteral("URW Bookman") || !raw.fontTable("glyf").isEmpty()) GTEST_SKIP() << "no font without TrueType outlines";
  if (!hxRunTool(QStringLiteral("pdffonts"), {QStringLiteral("-v")}).Found) HX_SKIP_MISSING("poppler-utils are not installed");
  TCharsLink link(QStringLiteral("Bookman\u00E9"), 0);
  link.Font.Name = QStringLiteral("URW Bookman");
  QTemporaryDir dir;
  QString fonts;
  const QString text = ExportedText(link, dir, QStringLiteral("cff.pdf"), {}, &fonts);  // composite fonts allowed
  EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("URW Bookman\\s+TrueType\\s+WinAnsi\\s+no\\s+no\\s+no")))) << fonts.toStdString();
  EXPECT_FALSE(fonts.contains(QStringLiteral("CID"))) << fonts.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\u00E9"))) << text.toStdString();
}

TEST(PDFSimpleFonts, DictionariesBytesAndWidths)
{
  ThxPSPDFFile file;
  ThxCanvasFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Charset = 204;
  font.Style = TFontStyles{fsBold, fsItalic};
  ThxPSPDFTrueTypeFont cyrillic(font, false);
  EXPECT_EQ(cyrillic.EncodeFontName(), QStringLiteral("DejaVu#20Sans,BoldItalic"));
  EXPECT_EQ(cyrillic.CodePage(), 1251);
  EXPECT_TRUE(cyrillic.CanEncode(QChar(0x0416)));
  EXPECT_FALSE(cyrillic.CanEncode(QChar(0x0391)));  // Greek is not in 1251
  EXPECT_EQ(cyrillic.EncodeText(QStringLiteral("\u0416(a)\\\t")), QByteArray("(\xC6\\(a\\)\\\\\\t)"));
  // The width of a byte is the width of its character: Ж is wider than a.
  EXPECT_GT(cyrillic.TextWidth(QStringLiteral("\u0416")), cyrillic.TextWidth(QStringLiteral("a")));
  EXPECT_TRUE(cyrillic.Differences().startsWith(QStringLiteral("129 /afii10052/quotesinglbase")));
  EXPECT_TRUE(cyrillic.Differences().contains(QStringLiteral("128/uni0402")));  // Ђ, which the list shows as the euro
  font.Charset = 0;
  font.Style = {};
  font.Name = QStringLiteral("Odd (Name)/x");
  EXPECT_EQ(ThxPSPDFTrueTypeFont(font, false).EncodeFontName(), QStringLiteral("Odd#20#28Name#29#2Fx"));
  EXPECT_TRUE(ThxPSPDFTrueTypeFont(font, false).Differences().isEmpty());

  // The list: the same face twice is one font, bold is another; a double-byte set is always composite.
  ThxPSPDFFontList& list = file.Catalog().Resources().FontList();
  ThxCanvasFont plain;
  plain.Name = QStringLiteral("DejaVu Sans");
  ThxCanvasFont bold = plain;
  bold.Style = TFontStyles{fsBold};
  ThxCanvasFont japanese = plain;
  japanese.Charset = 128;
  ThxPSPDFCustomFont* f0 = list.Add(plain, false);
  EXPECT_EQ(list.Add(plain, false), f0);
  EXPECT_NE(list.Add(bold, false), f0);
  EXPECT_NE(dynamic_cast<ThxPSPDFTrueTypeFont*>(f0), nullptr);
  EXPECT_NE(dynamic_cast<ThxPSPDFCIDFont*>(list.Add(japanese, false)), nullptr);
  EXPECT_NE(dynamic_cast<ThxPSPDFCIDFont*>(list.Add(plain, true)), nullptr);
  EXPECT_EQ(list.Count(), 4);
}

}  // namespace
