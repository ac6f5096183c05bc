/*
 * Checks the HTML pages written for a sheet: escaping, alignment, merges, borders, conditional
 * formats, links, pictures and the use of row threads. Page writes into memory and suits tests of
 * pure markup, while tests of pictures or of the format chosen by extension save to a temporary
 * folder and read the file back. Class names are the writer's choice, so the border and
 * conditional format tests collect the class of each written cell in page order and then look up
 * that class's rule. Positions covered by a merge write no cell, which shifts the indexes of the
 * cells after them. The thread count is shared state and is reset by RowThreadsScope.
 */
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/formats/text/html_format.h"
#include "tests/spreadsheet/formats/text/text_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace texttest;

namespace {

// The page is decoded from UTF-8 so that tests can search it as text. With no target file there is
// no place for pictures, and none are written.
QString Page(ThxCustomSpreadSheet& ASpreadSheet) { return QString::fromUtf8(Write<ThxSpreadSheetHTMLWriter>(ASpreadSheet)); }

// Saves through the program's path (format by extension, a temporary file replacing the target).
QString SaveAndRead(ThxCustomSpreadSheet& ASpreadSheet, const QString& AFileName)
{
  ASpreadSheet.SaveToFile(AFileName);
  return ReadFileText(AFileName);
}

// xmllint's complaints about a page read as HTML (empty when it has none); null without xmllint.
QString HTMLLintErrors(const QString& AFileName)
{
  // Null is kept apart from any real result: a run of the tool ends its text with "ok", so the
  // caller can tell a missing tool by isNull().
  if (FindTool(QStringLiteral("xmllint")).isEmpty()) return QString();
  QProcess lint;
  // With --noout the parsed page is not printed, which leaves the complaints on standard error.
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), AFileName});
  // The wait has to come before the output and the exit code are read, since both are complete
  // only once the process has ended. It gives up after 30 seconds.
  lint.waitForFinished(30000);
  // Complaints come first, then a nonzero exit code, then "ok". A run without complaints therefore
  // gives exactly "ok", and anything in front of it shows up in the failed comparison.
  return QString::fromUtf8(lint.readAllStandardError()) + (lint.exitCode() ? QStringLiteral("exit %1").arg(lint.exitCode()) : QString()) +
         QStringLiteral("ok");
}

void AddPicture(ThxSpreadSheetTableView& AView, const QColor& AColor, const TRect& ABounds)
{
  auto* picture = AView.Containers().Add<ThxSpreadSheetPictureContainer>();
  // The image is much smaller than the bounds the tests pass, so the size of a saved picture tells
  // whether it was drawn at its size on the sheet. One solid color keeps a sampled pixel the same
  // after scaling.
  QImage image(8, 4, QImage::Format_ARGB32);
  image.fill(AColor);
  picture->Picture().SetImage(image);
  picture->Calculator().UpdateAnchors(ABounds);
}

}  // namespace

TEST(HTMLWriter, EscapesTextAndMarksNumbersRight)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  // Text is what the cell holds and Written what must stand inside its nowrap span. Blanks at the
  // start and end become &nbsp; while single blanks between words stay as they are.
  struct Case {
    QString Text;
    QString Written;
  };
  const Case cases[] = {
    {QStringLiteral("  a<b "), QStringLiteral("&nbsp;&nbsp;a&lt;b&nbsp;")},
    {QStringLiteral("x & \"y\" > z"), QStringLiteral("x &amp; &quot;y&quot; &gt; z")},
    {QStringLiteral("<script>alert(1)</script>"), QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) view.CreateCell(i, 0)->SetAsString(cases[i].Text);
  view.CreateCell(0, 1)->SetAsFloat(12.5);
  // Line breaks show only in wrapped cells, which need no nowrap span.
  ThxSpreadSheetCell* wrapped = view.CreateCell(1, 1);
  // Holds the three kinds of line break. CR LF must count as one, so the four words are joined by
  // three <br/>.
  wrapped->SetAsString(QStringLiteral("one\r\ntwo\rthree\nfour"));
  wrapped->Style().SetWordWrap(true);
  // The checks below look for the wrapped text directly after the div's opening tag, which also
  // shows that no span stands between them.
  const QString page = Page(*spreadSheet);
  EXPECT_TRUE(page.contains(QStringLiteral("\">one<br/>two<br/>three<br/>four</div>"))) << page.toStdString();
  for (const Case& c : cases)
    EXPECT_TRUE(page.contains(QStringLiteral("<span style=\"white-space: nowrap\">") + c.Written + QStringLiteral("</span>"))) << c.Text.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
  // A General-aligned number is right-aligned; the text beside it is not.
  EXPECT_TRUE(page.contains(QStringLiteral("style=\"text-align: right;\"><div class=\"cell\"")));
  // The count covers the style rules too. It is 1 for the cell with 12.5, so the alignment stands
  // on that cell and not in a class, which text cells with the same style would share.
  EXPECT_EQ(page.count(QStringLiteral("text-align: right;")), 1);
}

// A page shows what the cells show, formatted as the screen formats them, without keeping a
// display value for each cell; a cell the screen has shown keeps its own.
TEST(HTMLWriter, ShowsDisplayValuesWithoutKeepingThem)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  ThxSpreadSheetCell* fixed = view.CreateCell(0, 0);
  fixed->SetAsFloat(3.14159);
  fixed->Style().DataFormat().SetFormatCode(QStringLiteral("0.00"));
  // The format "@" shows the number as text, so 42 must appear but must not be aligned right. That
  // leaves 3.14 and 7 for the two right alignments counted below.
  ThxSpreadSheetCell* asText = view.CreateCell(1, 0);
  asText->SetAsFloat(42);
  asText->Style().DataFormat().SetFormatCode(QStringLiteral("@"));
  ThxSpreadSheetCell* onScreen = view.CreateCell(2, 0);
  onScreen->SetAsFloat(7);
  // Asking for the display text is what gives this cell its kept value, so it has to happen before
  // the page is written. The other cells must not be asked at all, or the checks at the end would
  // find a cache that the writer did not make.
  ASSERT_EQ(onScreen->DisplayText(), QStringLiteral("7"));
  ThxSpreadSheetCell* text = view.CreateCell(3, 0);
  text->SetAsString(QStringLiteral("one"));
  const QString page = Page(*spreadSheet);
  for (const char* shown : {">3.14</span>", ">42</span>", ">7</span>", ">one</span>"})
    EXPECT_TRUE(page.contains(QLatin1String(shown))) << shown;
  // Numbers shown as numbers are right-aligned; the number in a text format is not.
  EXPECT_EQ(page.count(QStringLiteral("text-align: right;")), 2);
  // Read after the page was written: its text came from these cells, yet no value stayed with
  // them.
  EXPECT_FALSE(fixed->HasDisplayValueCache());
  EXPECT_FALSE(asText->HasDisplayValueCache());
  EXPECT_FALSE(text->HasDisplayValueCache());
  EXPECT_TRUE(onScreen->HasDisplayValueCache());
}

TEST(HTMLWriter, MergesRowsClassesAndTheHead)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(1, 1)->SetAsString(QStringLiteral("merged"));
  // The rectangle is left, top, right, bottom, counted from 0 with both ends included: columns B
  // to D and rows 2 to 3, hence colspan 3 and rowspan 2. It also makes the page four columns wide,
  // though no cell is created beyond B.
  view.MergedCells().Add(TRect(1, 1, 3, 2));
  // Two bold cells far apart share one class; a missing row 4 is written with the default height.
  view.CreateCell(0, 0)->Style().Font().SetStyle(TFontStyles{fsBold});
  view.CreateCell(5, 0)->SetAsString(QStringLiteral("last"));
  view.GetCell(5, 0)->Style().Font().SetStyle(TFontStyles{fsBold});
  // A hidden row is not dropped from the page. It stays as a row of height 0, so it still counts
  // among the six rows and its four cells among the <td> elements.
  view.Rows().CreateItem(3)->SetVisible(false);

  const QString page = Page(*spreadSheet);
  EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n<head>\r\n")));
  EXPECT_TRUE(page.endsWith(QStringLiteral("</table>\r\n</body>\r\n</html>\r\n")));
  EXPECT_EQ(page.count(QStringLiteral("colspan=\"3\" rowspan=\"2\"")), 1);
  // Six rows of four columns: the merge's other five positions write nothing.
  EXPECT_EQ(page.count(QStringLiteral("<td")), 6 * 4 - 5);
  EXPECT_EQ(page.count(QStringLiteral("<tr ")), 6);
  EXPECT_TRUE(page.contains(QStringLiteral("<tr height=\"0px\">")));
  EXPECT_EQ(page.count(QStringLiteral("<col width=")), 4);

  // The class rules stand between the "div.cell" rule and the end of the style element, each
  // followed by one CR.
  const qsizetype div = page.indexOf(QStringLiteral("div.cell {"));
  const qsizetype end = page.indexOf(QStringLiteral("--></style>"));
  ASSERT_GT(end, div);
  // Cutting out this part keeps the searches below away from the fixed rules before it and from
  // the table's markup.
  const QString rules = page.mid(div, end - div);
  // The search text includes the opening brace, so it finds a rule whose first declaration is the
  // bold weight. Its position is that of the brace, from which the class name is taken next.
  const qsizetype boldRule = rules.indexOf(QStringLiteral("{ font-weight: bold;"));
  ASSERT_GT(boldRule, 0);
  // The name lies between the last dot before the brace and the brace itself. With the dot at 40
  // and the brace at 44, mid(41, 3) gives a name such as cs1.
  const QString boldClass = rules.mid(rules.lastIndexOf(u'.', boldRule) + 1, boldRule - rules.lastIndexOf(u'.', boldRule) - 1);
  // The two bold cells, A1 and A6. The closing quote in the search text keeps cs1 from matching
  // cs10.
  EXPECT_EQ(page.count(QStringLiteral("class=\"") + boldClass + u'"'), 2);
  EXPECT_TRUE(rules.contains(QStringLiteral("}\r")));
  // Making a font bold must not bring along declarations for font properties that were not set.
  EXPECT_FALSE(rules.contains(QStringLiteral("font-style")));
  EXPECT_FALSE(rules.contains(QStringLiteral("text-decoration")));
}

TEST(HTMLWriter, BordersAreSharedWithNeighbours)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("a"));
  ThxSpreadSheetCell* below = view.CreateCell(1, 0);
  below->SetAsString(QStringLiteral("b"));
  // The border is set on the lower cell alone. A thick line is written as 3px, and the declaration
  // is expected twice: once for this cell's top and once for the bottom of A1, whose own style has
  // no border.
  below->Style().Borders(bTop).SetStyle(sscbsThick);
  below->Style().Borders(bTop).SetColor(clRed);
  const QString page = Page(*spreadSheet);
  // A1 shows B's top border as its own bottom one.
  EXPECT_EQ(page.count(QStringLiteral("3px solid #FF0000;")), 2) << page.toStdString();
}

TEST(HTMLWriter, CellsBetweenTheSameNeighboursShowTheSameBorders)
{
  // Every other cell of a column has a thick red top: the cells above them show it at their
  // bottom, but not the last cell, which has the same style and nothing below.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  ThxSpreadSheetCell* first = view.CreateCell(1, 0);
  first->Style().Borders(bTop).SetStyle(sscbsThick);
  first->Style().Borders(bTop).SetColor(clRed);
  for (int row = 0; row < 11; ++row) {
    ThxSpreadSheetCell* cell = view.CreateCell(row, 0);
    cell->SetAsInteger(row);
    if (row % 2) cell->SetStyleHandle(first->StyleHandle());  // one style for all of them
  }
  const QString page = Page(*spreadSheet);
  QStringList classes;
  // The text <td class=" is 11 characters long, so the class name starts at + 11 and runs to the
  // next quote. The search goes on one character further, and the list keeps the order of the
  // page.
  for (qsizetype at = page.indexOf(QStringLiteral("<td class=\"")); at >= 0; at = page.indexOf(QStringLiteral("<td class=\""), at + 1))
    classes << page.mid(at + 11, page.indexOf(u'"', at + 11) - at - 11);
  // The list is indexed by row from here on, so a wrong size has to end the test first.
  ASSERT_EQ(classes.size(), 11) << page.toStdString();
  // Returns the text of a class's rule up to its closing brace. The dot in front and the "{ "
  // behind make the name match as a whole. An unknown class gives an empty string, which fails the
  // checks that expect a border. In the loop below, 2 - row % 2 picks row 1 as the model for odd
  // rows and row 2 for even ones.
  const auto rule = [&](const QString& AClass) {
    const qsizetype at = page.indexOf(u'.' + AClass + QStringLiteral("{ "));
    return at < 0 ? QString() : page.mid(at, page.indexOf(u'}', at) - at);
  };
  // The first row has nothing above it; the rows below it come in two kinds.
  for (int row = 3; row < 10; ++row) EXPECT_EQ(classes[row], classes[2 - row % 2]) << row;
  for (const int row : {0, 2}) {
    EXPECT_TRUE(rule(classes[row]).contains(QStringLiteral("border-bottom: 3px solid #FF0000;"))) << rule(classes[row]).toStdString();
    EXPECT_FALSE(rule(classes[row]).contains(QStringLiteral("border-top: 3px")));
  }
  // The odd rows own the border, so here it is the top one.
  EXPECT_TRUE(rule(classes[1]).contains(QStringLiteral("border-top: 3px solid #FF0000;"))) << rule(classes[1]).toStdString();
  // Rows 2 and 10 have equal styles and the same kind of cell above. What sets them apart is the
  // cell below, so a class reused by style alone, without a look at the neighbours, would fail
  // here.
  EXPECT_NE(classes[10], classes[2]);
  EXPECT_FALSE(rule(classes[10]).contains(QStringLiteral("border-bottom: 3px"))) << rule(classes[10]).toStdString();
}

TEST(HTMLWriter, CellsShowTheStylesOfTheirConditionalFormats)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  // A1:A3 hold 10, 70 and 100; above 60 shows red and bold. C1:D1 is merged with 80 in C1; D3 holds 5.
  const int values[] = {10, 70, 100};
  for (int r = 0; r < 3; ++r) view.CreateCell(r, 0)->SetAsInteger(values[r]);
  view.CreateCell(0, 2)->SetAsInteger(80);
  // Covers columns C and D of row 1, so D1 writes no cell and the list of classes is one shorter
  // than the grid.
  view.MergedCells().Add(TRect(2, 0, 3, 0));
  // Lies inside the rule's range but below its limit of 60.
  view.CreateCell(2, 3)->SetAsInteger(5);
  auto* high = view.ConditionalFormatting().Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(QStringLiteral("A1:D3"));
  high->SetComparisonOperator(cicoGreaterThan);
  high->SetExpression(QStringLiteral("60"));
  high->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
  high->Style().Font().SetStyle(TFontStyles{fsBold});
  // A thick bottom border from the rule on A2 is shared by A3's top.
  auto* edge = view.ConditionalFormatting().Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(QStringLiteral("A2"));
  edge->SetComparisonOperator(cicoEqual);
  // Matches the value of A2, so the rule applies and A2 gets two rules at once: the fill and bold
  // of the first, the border of this one.
  edge->SetExpression(QStringLiteral("70"));
  edge->Style().Borders(bBottom).SetStyle(sscbsThick);
  edge->Style().Borders(bBottom).SetColor(clBlue);

  const QString page = Page(*spreadSheet);
  // The class of each written cell, row by row.
  QStringList classes;
  for (qsizetype at = page.indexOf(QStringLiteral("<td class=\"")); at >= 0; at = page.indexOf(QStringLiteral("<td class=\""), at + 1))
    classes << page.mid(at + 11, page.indexOf(u'"', at + 11) - at - 11);
  // Three rows of four columns less the covered D1. The indexes are therefore 0 to 2 for row 1
  // (A1, B1, C1), 3 to 6 for row 2 and 7 to 10 for row 3.
  ASSERT_EQ(classes.size(), 3 * 4 - 1) << page.toStdString();
  const auto rule = [&](const QString& AClass) {
    const qsizetype at = page.indexOf(u'.' + AClass + QStringLiteral("{ "));
    return at < 0 ? QString() : page.mid(at, page.indexOf(u'}', at) - at);
  };
  EXPECT_FALSE(rule(classes[0]).contains(QStringLiteral("#FF0000")));  // A1: 10
  EXPECT_TRUE(rule(classes[2]).contains(QStringLiteral("background-color: #FF0000;")));  // C1:D1, 80
  EXPECT_TRUE(rule(classes[2]).contains(QStringLiteral("font-weight: bold;")));
  // 70 and 100 are both above 60, so both cells are red. They also share the blue line.
  for (const int at : {3, 7}) {  // A2 and A3
    EXPECT_TRUE(rule(classes[at]).contains(QStringLiteral("background-color: #FF0000;"))) << at;
    // The side is left out of the search text, so the same check fits the bottom border of A2 and
    // the top border of A3.
    EXPECT_TRUE(rule(classes[at]).contains(QStringLiteral("3px solid #0000FF;"))) << at;
  }
  // An empty cell inside the range must not count as greater than 60.
  EXPECT_FALSE(rule(classes[4]).contains(QStringLiteral("#FF0000")));  // B2 is empty
}

TEST(HTMLWriter, LinksOnlyForWebAndMailTargets)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  // The first two targets are to become links and the other three are not. The first one also
  // holds an ampersand and quotes, to check the escaping inside an attribute.
  const QString targets[] = {QStringLiteral("https://example.com/?a=1&b=\"2\""), QStringLiteral("mailto:someone@example.com"),
                             QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("data:text/html,<b>x</b>")};
  for (int i = 0; i < int(std::size(targets)); ++i) {
    view.CreateCell(i, 0)->SetAsString(QStringLiteral("link %1").arg(i));
    view.Hyperlinks().Add(i, 0)->SetValue(targets[i]);
  }
  const QString page = Page(*spreadSheet);
  // Counts all links of the page; the checks below tell which targets they are.
  EXPECT_EQ(page.count(QStringLiteral("<a href=")), 2);
  // An unescaped quote would end the attribute early, so & and " have to be written as entities
  // here as well.
  EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\" target=\"_blank\" title=\"")));
  EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"mailto:someone@example.com\"")));
  EXPECT_FALSE(page.contains(QStringLiteral("href=\"javascript")));
  EXPECT_FALSE(page.contains(QStringLiteral("href=\"file:")));
  EXPECT_FALSE(page.contains(QStringLiteral("href=\"data:")));
  // A target that is not linked costs the cell its link but not its text.
  EXPECT_TRUE(page.contains(QStringLiteral("link 2")));
}

TEST(HTMLWriter, PagesOnDiskWithPicturesPassTheValidator)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("Title <1>"));
  view.CreateCell(2, 2)->SetAsFloat(3.25);
  view.MergedCells().Add(TRect(0, 0, 1, 0));
  view.Hyperlinks().Add(2, 2)->SetValue(QStringLiteral("http://example.com"));
  // The bounds are 80 by 40 pixels, and both pictures lie apart from the cells' texts. The second
  // one reaches furthest to the right, up to 480, which the check of the column count relies on.
  AddPicture(view, Qt::red, TRect(300, 40, 380, 80));
  AddPicture(view, Qt::blue, TRect(400, 100, 480, 140));

  // A different file already holding the first picture's name is kept: ours takes the next number.
  QDir().mkpath(dir.filePath(QStringLiteral("book.images")));
  QFile other(dir.filePath(QStringLiteral("book.images/0.png")));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("not ours");
  // Closed before the save, so that the bytes are on disk when the writer compares its picture
  // with this file.
  other.close();

  // The pictures go into a folder named after the page, here book.images beside book.html.
  const QString page = SaveAndRead(*spreadSheet, dir.filePath(QStringLiteral("book.html")));
  EXPECT_EQ(ReadFileText(dir.filePath(QStringLiteral("book.images/0.png"))), QStringLiteral("not ours"));
  // The numbering starts at 0, which is taken, so the two pictures get 1 and 2 in the order they
  // were added.
  QImage first(dir.filePath(QStringLiteral("book.images/1.png")));
  QImage second(dir.filePath(QStringLiteral("book.images/2.png")));
  // An image that failed to load is null. Stopping here keeps the size and pixel checks from
  // failing with a less clear message.
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  // The picture has the size of its bounds on the sheet, not the 8 by 4 pixels of the source
  // image. The pixel read next is its centre.
  EXPECT_EQ(first.size(), QSize(80, 40));
  EXPECT_EQ(QColor(first.pixel(40, 20)), QColor(Qt::red));
  EXPECT_EQ(QColor(second.pixel(40, 20)), QColor(Qt::blue));
  // The position is relative to the picture's folder and lies 8 pixels right of and below the
  // bounds' corner at 300, 40.
  EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"book.images/1.png\" style=\"position: absolute; left: 308px; top: 48px\">")));
  // The columns reach the cells under the pictures' bottom-right corners.
  EXPECT_GE(page.count(QStringLiteral("<col width=")), 480 / view.Columns().DefaultSize() + 1);

  const QString errors = HTMLLintErrors(dir.filePath(QStringLiteral("book.html")));
  // Null means that the tool is missing, which is no failure of the page. This has to be settled
  // before the comparison, where a null string would differ from "ok".
  if (errors.isNull()) HX_SKIP_MISSING("xmllint is not installed");
  EXPECT_EQ(errors, QStringLiteral("ok"));

  // A second save over the same files reuses the pictures that are ours.
  SaveAndRead(*spreadSheet, dir.filePath(QStringLiteral("book.html")));
  // The first save left 1.png and 2.png. If the second had not recognised them as its own, the
  // numbering would have gone on at 3.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("book.images/3.png"))));
}

TEST(HTMLWriter, MemoryOutputWritesNoPictures)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsString(QStringLiteral("a"));
  // The same bounds as in the test on disk. They reach down to 80, well past the first row.
  AddPicture(view, Qt::red, TRect(300, 40, 380, 80));
  const QString page = Page(*spreadSheet);
  EXPECT_FALSE(page.contains(QStringLiteral("<img")));
  // A picture that is not written does not stretch the table either: the row of A1 is the whole
  // page.
  EXPECT_EQ(page.count(QStringLiteral("<tr ")), 1);
}

TEST(HTMLWriter, SaveDialogOffersThePageAndDocumentFormats)
{
  const QString filter = hxSpreadSheetFormatsRepository()->GetSaveDialogFilter();
  EXPECT_TRUE(filter.contains(QStringLiteral("Web Page (*.htm)|*.htm|Web Page (*.html)|*.html|")));
  EXPECT_TRUE(filter.contains(QStringLiteral("XML Document (*.xml)|*.xml|")));
  // The format can be saved but not opened. The search text is also the start of *.html, so the
  // check covers both extensions.
  EXPECT_FALSE(hxSpreadSheetFormatsRepository()->GetOpenDialogFilter().contains(QStringLiteral("*.htm")));
}

// Every kind of cell with its whole markup, with class rules and with inline styles (the
// clipboard's page): numbers, texts, wrapped texts, indents on either side, an empty styled
// cell, a merged area and a link.
TEST(HTMLWriter, EachKindOfCellHasItsMarkup)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.CreateCell(0, 0)->SetAsFloat(12.5);
  view.CreateCell(1, 0)->SetAsString(QStringLiteral("plain"));
  ThxSpreadSheetCell* wrapped = view.CreateCell(2, 0);
  wrapped->SetAsString(QStringLiteral("wrapped"));
  wrapped->Style().SetWordWrap(true);
  // One row per side that can be indented. The indent becomes as many pixels of padding: on the
  // left, on the right, or on both sides for the distributed alignment.
  const struct {
    int Row;
    ThxSpreadSheetDataAlignHorz Align;
    int Indent;
  } indents[] = {{3, ssahLeft, 2}, {4, ssahRight, 3}, {5, ssahDistributed, 1}};
  for (const auto& indent : indents) {
    ThxSpreadSheetCell* cell = view.CreateCell(indent.Row, 0);
    cell->SetAsString(QStringLiteral("indented"));
    cell->Style().SetAlignHorz(indent.Align);
    cell->Style().SetAlignHorzIndent(indent.Indent);
  }
  // The cell gets a style but no value. It must keep its style in the page and have no inner div.
  view.CreateCell(6, 0)->Style().SetAlignHorz(ssahCenter);
  view.CreateCell(7, 0)->SetAsString(QStringLiteral("merged"));
  // Spans A8:B8, so row 8 writes one cell where the other rows write two.
  view.MergedCells().Add(TRect(0, 7, 1, 7));
  view.CreateCell(8, 0)->SetAsString(QStringLiteral("link"));
  view.Hyperlinks().Add(8, 0)->SetValue(QStringLiteral("https://example.com"));

  // Cuts the page into its cells, from <td to the closing tag with its line break. The 7 is the
  // length of </td> and CR LF together, so the break is part of what is compared.
  const auto cells = [](const QString& APage) {
    QStringList result;
    for (qsizetype at = APage.indexOf(QStringLiteral("<td")); at >= 0; at = APage.indexOf(QStringLiteral("<td"), at + 1))
      result << APage.mid(at, APage.indexOf(QStringLiteral("</td>\r\n"), at) + 7 - at);
    return result;
  };
  // The same sheet is written twice, first with class rules and then with inline styles, so both
  // lists have the same cells at the same indexes.
  const QStringList classes = cells(Page(*spreadSheet));
  const QStringList inlined =
    cells(QString::fromUtf8(Write<ThxSpreadSheetHTMLWriter>(*spreadSheet, [](ThxSpreadSheetHTMLWriter& AWriter) { AWriter.SetUseInlineStyles(true); })));
  // Column A of each row (B beside it is empty, but where A:B is merged).
  const struct {
    const char* What;
    QString WithClasses;
    QString Inline;
  } expected[] = {
    {"a number",
     QStringLiteral("<td class=\"cs0\" style=\"text-align: right;\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\">12.5</span></div></td>\r\n"),
     QStringLiteral("<td style=\"vertical-align: bottom;text-align: right;\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\">12.5</span></div></td>\r\n")},
    {"a text",
     QStringLiteral("<td class=\"cs0\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\">plain</span></div></td>\r\n"),
     QStringLiteral("<td style=\"vertical-align: bottom;\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\">plain</span></div></td>\r\n")},
    {"a wrapped text",
     QStringLiteral("<td class=\"cs1\"><div class=\"cell\" style=\"max-height: 20px; \">wrapped</div></td>\r\n"),
     QStringLiteral("<td style=\"vertical-align: bottom;\"><div class=\"cell\" style=\"max-height: 20px; \">wrapped</div></td>\r\n")},
    {"a left indent",
     QStringLiteral("<td class=\"cs2\"><div class=\"cell\" style=\"padding-left: 2px; max-height: 20px; \"><span style=\"white-space: nowrap\">indented</span></div></td>\r\n"),
     QStringLiteral("<td style=\"padding-left: 2px;vertical-align: bottom;\"><div class=\"cell\" style=\"padding-left: 2px; max-height: 20px; \"><span style=\"white-space: nowrap\">indented</span></div></td>\r\n")},
    {"a right indent",
     QStringLiteral("<td class=\"cs3\"><div class=\"cell\" style=\"padding-right: 3px; max-height: 20px; \"><span style=\"white-space: nowrap\">indented</span></div></td>\r\n"),
     QStringLiteral("<td style=\"text-align: right;padding-right: 3px;vertical-align: bottom;\"><div class=\"cell\" style=\"padding-right: 3px; max-height: 20px; \"><span style=\"white-space: nowrap\">indented</span></div></td>\r\n")},
    {"a distributed indent",
     QStringLiteral("<td class=\"cs4\"><div class=\"cell\" style=\"padding-left: 1px; padding-right: 1px; max-height: 20px; \"><span style=\"white-space: nowrap\">indented</span></div></td>\r\n"),
     QStringLiteral("<td style=\"text-align: justify;padding-left: 1px;padding-right: 1px;vertical-align: bottom;\"><div class=\"cell\" style=\"padding-left: 1px; padding-right: 1px; max-height: 20px; \"><span style=\"white-space: nowrap\">indented</span></div></td>\r\n")},
    {"an empty styled cell",
     QStringLiteral("<td class=\"cs5\"></td>\r\n"),
     QStringLiteral("<td style=\"text-align: center;vertical-align: bottom;\"></td>\r\n")},
    {"a merged area",
     QStringLiteral("<td class=\"cs0\" colspan=\"2\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\">merged</span></div></td>\r\n"),
     QStringLiteral("<td colspan=\"2\" style=\"vertical-align: bottom;\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\">merged</span></div></td>\r\n")},
    {"a link",
     QStringLiteral("<td class=\"cs6\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\"><a href=\"https://example.com\" target=\"_blank\" title=\"https://example.com - Click once to follow.\">link</a></span></div></td>\r\n"),
     QStringLiteral("<td style=\"color: #0563C1;text-decoration: underline;vertical-align: bottom;\"><div class=\"cell\" style=\"max-height: 20px; \"><span style=\"white-space: nowrap\"><a href=\"https://example.com\" target=\"_blank\" title=\"https://example.com - Click once to follow.\">link</a></span></div></td>\r\n")},
  };
  // Eight rows of two cells and one merged row make 17. The indexes below depend on it, so the
  // test stops if it differs.
  ASSERT_EQ(classes.size(), 17);
  ASSERT_EQ(inlined.size(), 17);
  // Rows 0-6 hold A and B, row 7 the merged area only, row 8 A and B.
  const int columnA[] = {0, 2, 4, 6, 8, 10, 12, 14, 15};
  // Entry i of expected belongs to row i, and columnA turns the row into its position in the
  // lists.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(classes[columnA[i]], expected[i].WithClasses) << expected[i].What;
    EXPECT_EQ(inlined[columnA[i]], expected[i].Inline) << expected[i].What;
  }
  // The cells of column B, with none for row 7, where B belongs to the merged area. They were
  // never created, yet the page writes them with the plain style.
  for (const int b : {1, 3, 5, 7, 9, 11, 13, 16}) {
    EXPECT_EQ(classes[b], QStringLiteral("<td class=\"cs0\"></td>\r\n")) << b;
    EXPECT_EQ(inlined[b], QStringLiteral("<td style=\"vertical-align: bottom;\"></td>\r\n")) << b;
  }
}

namespace {

// A sheet of every kind of cell the rows hold, over enough rows for several chunks: numbers in many
// formats, texts with markup characters, line breaks and non-ASCII letters, Booleans, errors,
// dates, formulas, styles with fills, fonts, borders, alignments and indents, merged areas, links,
// missing and hidden rows, and one row far wider than the others.
std::unique_ptr<ThxCustomSpreadSheet> VariedSheet()
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  const char* const formats[] = {"General", "0.00", "#,##0", "0%", "0.00E+00", "# ?/?", "[Red]0.0;[Blue]-0.0;\"zero\"", "@",
                                 "\"<\"0\">\"", "yyyy-mm-dd", "hh:mm:ss", "#,##0.00 \"€\""};
  // One styled cell per look; the others take its pooled style.
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> looks;
  // Serves as a workbench for the styles. Row 0 of the loop below then gives A1 its real value and
  // style.
  ThxSpreadSheetCell* scratch = view.CreateCell(0, 0);
  const auto addLook = [&](int AIndex) {
    // Starts from the default style again. Without this, the fonts, fills and borders of earlier
    // looks would pile up on the later ones.
    scratch->SetStyleHandle(nullptr);
    ThxSpreadSheetCellStyle& style = scratch->Style();
    // The properties go by different remainders, so the looks mix them. Look 13, for example, has
    // the format "0.00", bold text, a thick red bottom border and the distributed alignment. The
    // format is read as UTF-8 because the last one holds a euro sign.
    style.DataFormat().SetFormatCode(QString::fromUtf8(formats[AIndex % std::size(formats)]));
    if (AIndex % 3 == 1) style.Font().SetStyle(TFontStyles{fsBold});
    // The blue part depends on the index, so no two filled looks have the same color.
    if (AIndex % 4 == 2) style.Brush().SetBackgroundColor(hxRGB(200, 220, 240 - AIndex));
    if (AIndex % 5 == 3) {
      style.Borders(bBottom).SetStyle(sscbsThick);
      style.Borders(bBottom).SetColor(clRed);
    }
    const ThxSpreadSheetDataAlignHorz aligns[] = {ssahGeneral, ssahLeft, ssahRight, ssahDistributed, ssahCenter};
    style.SetAlignHorz(aligns[AIndex % std::size(aligns)]);
    if (AIndex % 7 == 4) style.SetAlignHorzIndent(2);
    if (AIndex % 6 == 5) style.SetWordWrap(true);
    // Held by a reference of its own, because the scratch cell lets go of the handle when the next
    // look begins.
    looks.emplace_back(scratch->StyleHandle());
  };
  for (int i = 0; i < 30; ++i) addLook(i);
  const QString texts[] = {QStringLiteral("plain"), QStringLiteral("  a<b> & \"c\" "), QStringLiteral("two\r\nlines"),
                           QStringLiteral("Grüße € 😀"), QString(), QStringLiteral(" "), QStringLiteral("x\ry\nz"),
                           QStringLiteral("'quoted"), QStringLiteral("''twice"), QStringLiteral("'")};
  for (int row = 0; row < 400; ++row) {
    // Leaves out rows 13, 110, 207 and 304 altogether, so they have neither cells nor merges.
    if (row % 97 == 13) continue;  // a missing row
    for (int column = 0; column < 9; ++column) {
      // A step of one column moves the kind by 3 and a step of one row by 7, modulo 11. The nine
      // cells of a row are therefore of nine different kinds, and all eleven kinds come up over
      // the rows.
      const int kind = (row * 7 + column * 3) % 11;
      ThxSpreadSheetCell* cell = view.CreateCell(row, column);
      switch (kind) {
      case 0: cell->SetAsString(texts[(row + column) % std::size(texts)]); break;
      // Gives zero in every tenth row and otherwise negative numbers up to row 135 (135 * 37 -
      // 5000 = -5) and positive ones after it, so the sections of the number formats are all used.
      case 1: cell->SetAsInteger(row % 10 == 0 ? 0 : row * 37 - 5000); break;
      case 2: cell->SetAsBoolean(row % 2 == 0); break;
      case 3: cell->SetAsError(ThxSpreadSheetFormulaErrorCode(1 + row % 7)); break;
      case 4: cell->SetAsDateTime(40000 + row * 1.25); break;
      case 5: cell->SetText(QStringLiteral("=%1*2").arg(row)); break;
      case 6: break;  // a blank cell with a style
      // Both signs of zero, since a negative zero can be formatted differently.
      case 7: cell->SetAsFloat(row % 4 == 0 ? 0.0 : -0.0); break;
      // The power runs from 10^-15 to 10^15, so very small and very large numbers meet all the
      // formats.
      default: cell->SetAsFloat(std::sin(row + column) * std::pow(10.0, (row + column) % 31 - 15)); break;
      }
      // Set after the value, so the cell ends up with this look whatever the setter did to its
      // style.
      cell->SetStyleHandle(looks[std::size_t(row * 3 + column) % looks.size()].Get());
    }
    // Columns C to E over two rows, starting in rows 7, 48 and so on up to 376. The single-row
    // merges below use G and H and cannot overlap with them.
    if (row % 41 == 7) view.MergedCells().Add(TRect(2, row, 4, row + 1));
    if (row % 53 == 9) view.MergedCells().Add(TRect(6, row, 7, row));
    if (row % 29 == 3) view.Hyperlinks().Add(row, 1)->SetValue(QStringLiteral("https://example.com/?a=%1&b=<x>").arg(row));
    if (row % 61 == 11) view.Rows().CreateItem(row)->SetVisible(false);
  }
  // Widens one row from 9 to 30 columns.
  for (int column = 9; column < 30; ++column) view.CreateCell(300, column)->SetAsFloat(column / 7.0);
  view.ForEachCell([](ThxSpreadSheetCell* ACell) {
    ACell->Dormant();  // no style objects left: the cells are as a loaded workbook has them
    return true;
  });
  return spreadSheet;
}

// Restores the number of threads that write a page's rows.
struct RowThreadsScope {
  // A destructor also runs when a failed ASSERT leaves the test early, so the setting does not
  // leak into later tests.
  ~RowThreadsScope() { hxSpreadSheetSetHTMLRowThreads(-1); }
};

}  // namespace

TEST(HTMLWriter, PagesAreTheSameWhateverTheRowThreads)
{
  RowThreadsScope scope;
  auto spreadSheet = VariedSheet();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // 0: every cell written as it is met; 1: the rows' records rendered on the writer's thread.
  const auto compare = [&](const char* AWhat) {
    // Both references are local, so each call of compare sets up new ones for the sheet as it then
    // is.
    QByteArray reference;
    QByteArray inlineReference;
    // The 0 has to come first: that pass fills the references the other two are compared with.
    for (const int threads : {0, 1, 3}) {
      hxSpreadSheetSetHTMLRowThreads(threads);
      const QString fileName = folder.filePath(QStringLiteral("page%1.html").arg(threads));
      spreadSheet->SaveToFile(fileName);
      const QByteArray page = ReadFileBytes(fileName);
      // The inline page is written to memory and the class page to a file, so each thread count is
      // tried with both styles and both kinds of target.
      const QByteArray inlinePage =
        Write<ThxSpreadSheetHTMLWriter>(*spreadSheet, [](ThxSpreadSheetHTMLWriter& AWriter) { AWriter.SetUseInlineStyles(true); });
      if (threads == 0) {
        reference = page;
        inlineReference = inlinePage;
        // These checks make sure that the reference holds the cells, merges, links and escaped
        // texts in question. Otherwise equal but nearly empty pages would pass.
        ASSERT_GT(page.count("<td"), 400 * 9) << AWhat;
        EXPECT_GT(page.count("colspan=\"3\" rowspan=\"2\""), 5) << AWhat;
        EXPECT_GT(page.count("<a href="), 10) << AWhat;
        EXPECT_TRUE(page.contains("&nbsp;&nbsp;a&lt;b&gt; &amp; &quot;c&quot;&nbsp;")) << AWhat;
        EXPECT_TRUE(page.contains(QStringLiteral("Grüße € 😀").toUtf8())) << AWhat;
        continue;
      }
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both pages in full on a failure.
      EXPECT_TRUE(page == reference) << AWhat << ", " << threads << " threads";
      EXPECT_TRUE(inlinePage == inlineReference) << AWhat << ", " << threads << " threads, inline styles";
    }
  };
  compare("plain sheet");
  // Conditional formats change the displayed styles (the writer then renders on its own thread).
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  auto* high = view.ConditionalFormatting().Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(QStringLiteral("A1:I300"));
  high->SetComparisonOperator(cicoGreaterThan);
  high->SetExpression(QStringLiteral("100"));
  high->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
  // The border also shows at the top of the cell below, so the look of a cell here depends on the
  // rule's result for its neighbour.
  high->Style().Borders(bBottom).SetStyle(sscbsThick);
  compare("conditional formats");
}
