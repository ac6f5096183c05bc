/*
 * Checks the XML export at three levels: the encoding of single values, the document written to a
 * stream, and the pair of files made by saving to disk. The stream tests look for fragments of the
 * document instead of comparing it whole. Saving to a file also produces a stylesheet beside it,
 * which the document refers to. The last test hands both files to external tools, and its tool
 * checks are skipped when a tool is not installed.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/formats/text/xml_format.h"
#include "tests/spreadsheet/formats/text/text_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace texttest;

namespace {

// Runs a tool; its standard output, or a null string when the tool is not installed.
QString RunTool(const QString& AProgram, const QStringList& AArguments, int* AExitCode = nullptr)
{
  if (FindTool(AProgram).isEmpty()) return QString();
  QProcess process;
  process.start(AProgram, AArguments);
  // Waits at most 30 seconds (the argument is in milliseconds).
  process.waitForFinished(30000);
  if (AExitCode) *AExitCode = process.exitCode();
  // Standard error is appended too, so a tool's complaint shows up in a comparison. The closing
  // "|" keeps the result from being null when the tool prints nothing; null is left to mean that
  // the tool is missing.
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()) + QStringLiteral("|");
}

}  // namespace

// The encoding is all or nothing: a text of plain letters, digits and spaces stays as it is, while
// one character such as "&", ":" or "%" turns the whole text into decimal references, its letters
// and spaces included.
TEST(XMLWriter, EncodesTextAsCharacterReferences)
{
  struct Case {
    QString Text;
    QString Written;
  };
  const Case cases[] = {
    {QStringLiteral("Total 5"), QStringLiteral("Total 5")},
    {QStringLiteral("a b"), QStringLiteral("a b")},
    {QStringLiteral("a&b"), QStringLiteral("&#97;&#38;&#98;")},
    {QStringLiteral("Total: 5%"), QStringLiteral("&#84;&#111;&#116;&#97;&#108;&#58;&#32;&#53;&#37;")},
    // A character beyond the 16-bit range is one reference; one XML cannot carry becomes U+FFFD.
    {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("&#128512;")},
    {QStringLiteral("a") + QChar(1), QStringLiteral("&#97;&#65533;")},
    {QString(), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(hxXMLEncodeText(c.Text), c.Written) << c.Text.toStdString();
  // No colour is written as white, so the attribute still holds a valid colour.
  EXPECT_EQ(hxXMLColorToString(clNone), QStringLiteral("rgb(255,255,255)"));
  EXPECT_EQ(hxXMLColorToString(hxRGB(1, 2, 3)), QStringLiteral("rgb(1,2,3)"));
}

TEST(XMLWriter, WritesLinesCellsAndStyleRecords)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("text"));
  view.CreateCell(0, 1)->SetAsFloat(2.5);
  // Cell (3, 2) is the farthest one, so it alone sets the size checked below: 3 columns and 4
  // rows.
  ThxSpreadSheetCell* patterned = view.CreateCell(3, 2);
  patterned->SetAsString(QStringLiteral("x"));
  patterned->Style().Brush().SetStyle(sscfsGray50);
  patterned->Style().Brush().SetBackgroundColor(clRed);
  view.CreateCell(1, 0)->SetAsString(QStringLiteral("m"));
  // The rectangle is left, top, right, bottom: columns 0 to 1 of rows 1 to 2, with "m" in its top
  // left cell.
  view.MergedCells().Add(TRect(0, 1, 1, 2));

  const QString document = QString::fromUtf8(Write<ThxSpreadSheetXMLWriter>(*spreadSheet));
  EXPECT_TRUE(document.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CACHE>\r\n<TITLE>Sheet1</TITLE>\r\n<STYLES>\r\n<STYLE Id=\"0\"")));
  // Output to a bare stream has no file to put a stylesheet beside, so the document must not refer
  // to one.
  EXPECT_FALSE(document.contains(QStringLiteral("xml-stylesheet")));
  EXPECT_TRUE(document.contains(QStringLiteral("<LINES ColCount=\"3\" RowCount=\"4\">")));
  // Neither cell was given an alignment: text goes left and numbers go right by their type.
  EXPECT_TRUE(document.contains(QStringLiteral("Align=\"Left\">text</CELL>")));
  EXPECT_TRUE(document.contains(QStringLiteral("Align=\"Right\">2.5</CELL>")));
  EXPECT_TRUE(document.contains(QStringLiteral("ColSpan=\"2\" RowSpan=\"2\">m</CELL>")));
  // Row 2 holds no cell of its own but still gets its line.
  EXPECT_EQ(document.count(QStringLiteral("<LINE Height=\"")), 4);
  // The merged 2 by 2 area is written as one cell with spans, so 3 of the 12 grid positions are
  // left out.
  EXPECT_EQ(document.count(QStringLiteral("<CELL ")), 4 * 3 - 3);
  EXPECT_TRUE(document.endsWith(QStringLiteral("</LINES>\r\n</CACHE>\r\n")));
  // The default style is solid; the patterned one writes no brush.
  const qsizetype patternedCell = document.indexOf(QStringLiteral(">x</CELL>"));
  // Searches backwards from the cell's text to the nearest style reference; 12 is the length of
  // StyleClass=" and moves the start to the id itself.
  const qsizetype idStart = document.lastIndexOf(QStringLiteral("StyleClass=\""), patternedCell) + 12;
  const QString id = document.mid(idStart, document.indexOf(u'"', idStart) - idStart);
  const qsizetype styleStart = document.indexOf(QStringLiteral("<STYLE Id=\"") + id + u'"');
  // Cuts out this one style record, because a search of the whole document would also find the
  // brush of the default style.
  const QString style = document.mid(styleStart, document.indexOf(QStringLiteral("</STYLE>"), styleStart) - styleStart);
  EXPECT_FALSE(style.contains(QStringLiteral("Brush"))) << style.toStdString();
  EXPECT_TRUE(document.contains(QStringLiteral("BrushStyle=\"Solid\"")));
  EXPECT_TRUE(style.contains(QStringLiteral("<BORDER_LEFT IsDefault=\"False\" Color=\"")));
}

TEST(XMLWriter, FileGetsItsStyleSheetThatXsltprocApplies)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("Total: 5%"));
  view.CreateCell(1, 1)->SetAsFloat(42);
  view.GetCell(1, 1)->Style().Font().SetStyle(TFontStyles{fsBold});

  // A different file under the stylesheet's name stays: ours becomes "my book-1.xsl".
  QFile other(dir.filePath(QStringLiteral("my book.xsl")));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("someone else's");
  other.close();
  const QString fileName = dir.filePath(QStringLiteral("my book.xml"));
  spreadSheet->SaveToFile(fileName);
  const QString document = ReadFileText(fileName);
  EXPECT_EQ(ReadFileText(dir.filePath(QStringLiteral("my book.xsl"))), QStringLiteral("someone else's"));
  QFile styleSheet(dir.filePath(QStringLiteral("my book-1.xsl")));
  ASSERT_TRUE(styleSheet.open(QIODevice::ReadOnly));
  EXPECT_TRUE(styleSheet.readAll().startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
  // The reference is a bare file name with its space escaped as %20. With no directory in it, the
  // two files can be moved together.
  EXPECT_TRUE(document.contains(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"my%20book-1.xsl\"?>\r\n")));
  EXPECT_FALSE(document.contains(dir.path()));

  // Saved again, the stylesheet that is ours is reused.
  spreadSheet->SaveToFile(fileName);
  // "my book.xsl" is still taken by the other file and "my book-1.xsl" is recognized as ours, so
  // the numbering does not go on to 2.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("my book-2.xsl"))));

  // Starts at -1 so that a 0 can only come from a finished call of RunTool, which leaves it
  // untouched when the tool is missing.
  int exitCode = -1;
  const QString lint = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), fileName}, &exitCode);
  if (lint.isNull()) HX_SKIP_MISSING("xmllint is not installed");
  // Only the end mark added by RunTool is left, so the tool had nothing to report.
  EXPECT_EQ(lint, QStringLiteral("|"));
  EXPECT_EQ(exitCode, 0);
  const QString html = RunTool(QStringLiteral("xsltproc"), {dir.filePath(QStringLiteral("my book-1.xsl")), fileName}, &exitCode);
  if (html.isNull()) HX_SKIP_MISSING("xsltproc is not installed");
  EXPECT_EQ(exitCode, 0) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Sheet1</title>"))) << html.toStdString();
  // The document holds this text as character references; finding it readable here shows that they
  // decode back to the original.
  EXPECT_TRUE(html.contains(QStringLiteral("Total: 5%</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("align=\"Right\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight: bold;")));
  EXPECT_EQ(html.count(QStringLiteral("<tr ")), 2);
}
