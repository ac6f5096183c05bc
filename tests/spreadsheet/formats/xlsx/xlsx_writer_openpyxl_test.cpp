// Files we write are read by another program, Debian's python3-openpyxl (through
// tools/check_xlsx_with_openpyxl.py), with the values, formulas, styles, merged cells and names
// that were saved. Skipped when /usr/bin/python3 has no openpyxl.
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxwritetest;

namespace {
// A fixed path rather than a search, so the interpreter started later is the one named in the skip
// message.
const QString Python = QStringLiteral("/usr/bin/python3");

QString Rgb(TColor AColor)
{
  // "-" stands for a colour that is not set. Set colours become "ff" plus two lower-case hex
  // digits for red, green and blue: hxRGB(0x12, 0x34, 0x56) gives "ff123456". The zero padding
  // keeps small components two digits wide.
  if (AColor == clNone || AColor == clDefault) return QStringLiteral("-");
  const TColor rgb = hxColorToRGB(AColor);
  return QStringLiteral("ff%1%2%3").arg(hxGetRValue(rgb), 2, 16, QChar(u'0')).arg(hxGetGValue(rgb), 2, 16, QChar(u'0')).arg(hxGetBValue(rgb), 2, 16, QChar(u'0'));
}

// The style line the checker prints for a cell of this style.
QString StyleLine(ThxCustomSpreadSheet& ASpreadSheet, const ThxSpreadSheetCellStyleHandle* AStyle)
{
  // A style may have no handle for its font, brush, borders or format; the pool's default then
  // applies, so the line shows the effective style and the code below needs no null checks.
  ThxSpreadSheetCellStyles& pool = ASpreadSheet.CellStyles();
  const ThxSpreadSheetFontHandle* font = AStyle->Font() ? AStyle->Font() : pool.Fonts().DefaultFont();
  const ThxSpreadSheetBrushHandle* brush = AStyle->Brush() ? AStyle->Brush() : pool.Brushes().DefaultBrush();
  const ThxSpreadSheetBordersHandle* borders = AStyle->Borders() ? AStyle->Borders() : pool.Borders().DefaultBorders();
  const ThxSpreadSheetFormatHandle* format = AStyle->DataFormat() ? AStyle->DataFormat() : pool.Formats().DefaultFormat();
  const TFontStyles styles = font->Style();
  // Name, size, four flags and colour, in that order. A bold, italic, underlined Arial 14 in the
  // colour above reads "Arial,14,1,1,1,0,ff123456".
  const QString fontText = QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                             .arg(font->Name())
                             .arg(font->Size())
                             .arg(int(styles.Contains(fsBold)))
                             .arg(int(styles.Contains(fsItalic)))
                             .arg(int(styles.Contains(fsUnderline)))
                             .arg(int(styles.Contains(fsStrikeOut)))
                             .arg(Rgb(font->Color()));
  // A solid brush without a real background colour is how the model says "no fill". A pattern
  // counts as a fill even without a background.
  const bool validBackground = brush->BackgroundColor() != clNone && brush->BackgroundColor() != clDefault;
  // The colour that matters depends on the kind: a solid fill shows its background, a pattern
  // shows its foreground. Taking the wrong one would report an unset or hidden colour.
  const QString fillText = validBackground || brush->Style() != sscfsSolid
                             ? ThxSpreadSheetXLSXHelper::FillStyleToString(brush->Style()) + u',' +
                                 Rgb(brush->Style() == sscfsSolid ? brush->BackgroundColor() : brush->ForegroundColor())
                             : QStringLiteral("none,-");
  // Custom formats are compared by their code, built-in ones by number, such as "id:10". The code
  // goes through EscapeDumpText because a raw tab or line break would split the line.
  const QString formatText = pool.Formats().IsCustom(format) ? EscapeDumpText(format->FormatCode()) : QStringLiteral("id:%1").arg(format->FormatCodeID());
  const QString alignText = QStringLiteral("%1,%2,%3")
                              .arg(ThxSpreadSheetXLSXHelper::AlignHorzToString(AStyle->AlignHorz()), ThxSpreadSheetXLSXHelper::AlignVertToString(AStyle->AlignVert()))
                              .arg(int(AStyle->States().Contains(csWordWrap)));
  QStringList sides;
  // The order of the sides is part of the line format. An automatic border and an explicit "none"
  // both print "-", so a cell with a thin left and a double bottom edge reads "thin,-,-,double".
  for (const TkxBorder side : {bLeft, bRight, bTop, bBottom}) {
    const QString name = borders->BorderIsAuto(side) ? QString() : ThxSpreadSheetXLSXHelper::BorderStyleToString(borders->BorderStyle(side));
    sides << (name.isEmpty() || name == u"none" ? QStringLiteral("-") : name);
  }
  // Tabs part the five groups and commas part the values within a group.
  return QStringList{fontText, fillText, formatText, alignText, sides.join(u',')}.join(u'\t');
}

// What the checker should print for the workbook.
QStringList ExpectedLines(ThxCustomSpreadSheet& ASpreadSheet)
{
  // The order of lines matters, since they are compared by position: for each sheet its header,
  // then its cells in row order with a value line before the style line, then its merged ranges;
  // the names of the whole workbook come last.
  QStringList lines;
  for (int s = 0; s < ASpreadSheet.SheetCount(); ++s) {
    ThxSpreadSheetTableView* view = Table(ASpreadSheet, s);
    // The two strings go into one arg call, which fills both places in a single pass; with chained
    // calls a caption containing "%3" would be taken for a placeholder.
    lines << QStringLiteral("sheet\t%1\t%2\t%3").arg(s).arg(view->Caption(), view->Visible() ? QStringLiteral("visible") : QStringLiteral("hidden"));
    // Rows form a linked list of existing items, so gaps between rows cost nothing, and a row
    // without cells adds no line.
    for (const ThxSpreadSheetTableItem* item = view->Rows().First(); item; item = item->Next()) {
      const auto* row = static_cast<const ThxSpreadSheetTableRow*>(item);
      for (int i = 0; i < row->Cells()->Count(); ++i) {
        ThxSpreadSheetCell* cell = row->Cells()->ItemAt(i);
        // The checker leaves out the cells that a merged range covers (not its first one).
        if (const ThxSpreadSheetMergedCell* merged = view->MergedCells().FindCell(cell->RowIndex(), cell->ColumnIndex()))
          if (merged->Area().Left != cell->ColumnIndex() || merged->Area().Top != cell->RowIndex()) continue;
        // The tabs at both ends make a value line split into five fields: "cell", sheet index,
        // reference, type letter, value. ExpectSameLines relies on that count.
        const QString prefix = QStringLiteral("\t%1\t%2\t").arg(s).arg(cell->GetReference(false, {}));
        switch (cell->DataType()) {
          // A blank cell has no value line but still gets its style line below.
          case cdtBlank: break;
          case cdtBoolean: lines << QStringLiteral("cell") + prefix + QStringLiteral("b\t") + (cell->AsBoolean() ? u'1' : u'0'); break;
          case cdtError: lines << QStringLiteral("cell") + prefix + QStringLiteral("e\t") + hxSpreadSheetErrorCodeToString(cell->AsError()); break;
          case cdtString: lines << QStringLiteral("cell") + prefix + QStringLiteral("s\t") + EscapeDumpText(cell->AsString()); break;
          case cdtFormula: lines << QStringLiteral("cell") + prefix + QStringLiteral("f\t") + EscapeDumpText(FormulaText(cell)); break;
          // Integers, currency and dates end up here along with floats, since the file stores them
          // as numbers. Seventeen significant digits are enough to give back the same double.
          default: lines << QStringLiteral("cell") + prefix + QStringLiteral("n\t") + QString::number(cell->AsFloat(), 'g', 17); break;
        }
        lines << QStringLiteral("style") + prefix + StyleLine(ASpreadSheet, cell->StyleHandle());
      }
    }
    QStringList merged;
    for (int i = 0; i < view->MergedCells().Count(); ++i)
      merged << QStringLiteral("merged\t%1\t").arg(s) + hxSpreadSheetAreaReference(view->MergedCells().GetItem(i)->Area(), false);
    // Sorted as text, so the order in which ranges were added does not matter.
    merged.sort();
    lines << merged;
  }
  QStringList names;
  for (int i = 0; i < ASpreadSheet.DefinedNames().Count(); ++i) {
    const ThxSpreadSheetDefinedName* name = ASpreadSheet.DefinedNames().GetName(i);
    // Reserved names such as the print area are left out of the comparison.
    if (name->Caption().startsWith(QStringLiteral("_xlnm."))) continue;
    // A name without a scope belongs to the whole workbook and shows "-" in place of the sheet
    // caption.
    names << QStringLiteral("name\t%1\t%2\t%3").arg(name->Caption(), name->Scope() ? name->Scope()->Caption() : QStringLiteral("-"),
                                                   hxSpreadSheetFormulaTextWithoutPrefix(name->Reference()));
  }
  names.sort();
  return lines << names;
}

// Equal lines; numbers compare as doubles.
void ExpectSameLines(const QStringList& AExpected, const QStringList& AActual)
{
  // The loop indexes both lists with one counter, so their lengths must agree first. The assertion
  // leaves this function but not its caller, so later workbooks are still compared.
  ASSERT_EQ(AActual.size(), AExpected.size()) << TextDiff(AExpected.join(u'\n'), AActual.join(u'\n'));
  for (qsizetype i = 0; i < AExpected.size(); ++i) {
    const QStringList expected = AExpected[i].split(u'\t'), actual = AActual[i].split(u'\t');
    // Text can differ where the value does not: -0.33333333333333331 and -0.3333333333333333 are
    // the same double. The first three fields must match too, so that a number is compared with
    // that of the same cell.
    if (expected.size() == 5 && actual.size() == 5 && expected[0] == u"cell" && expected[3] == u"n" && actual[3] == u"n" &&
        expected.mid(0, 3) == actual.mid(0, 3)) {
      EXPECT_EQ(actual[4].toDouble(), expected[4].toDouble()) << AExpected[i].toStdString();
      continue;
    }
    EXPECT_EQ(AActual[i], AExpected[i]);
  }
}

std::unique_ptr<ThxCustomSpreadSheet> RepresentativeWorkbook()
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->AddSheet(QStringLiteral("Data"));
  // The second sheet is hidden, so the state column of its sheet line is covered.
  spreadSheet->AddSheet(QStringLiteral("Hidden sheet"))->SetVisible(false);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // This sum is not exactly 0.3, so lost digits would show up.
  view->CreateCell(0, 0)->SetAsFloat(0.1 + 0.2);
  view->CreateCell(0, 1)->SetAsFloat(-1.0 / 3);
  view->CreateCell(0, 2)->SetAsInteger(7);
  // The whole part counts days and the fraction is the time: a quarter is six in the morning. It
  // is compared as a plain number.
  view->CreateCell(0, 3)->SetAsDateTime(45292.25);
  view->CreateCell(0, 4)->SetAsBoolean(true);
  view->CreateCell(0, 5)->SetAsError(ecNA);
  // Outer spaces, a tab and markup characters are what careless writing or reading of XML would
  // change.
  view->CreateCell(1, 0)->SetAsString(QStringLiteral(" text with\ttab and <&> "));
  view->CreateCell(1, 1)->SetAsString(QStringLiteral("Grüße ✓"));
  // Row and column count from zero, so this is C2. The leading "=" makes SetText store a formula
  // instead of a string.
  view->CreateCell(1, 2)->SetText(QStringLiteral("=A1*2+SUM(B1:C1)"));
  view->CreateCell(1, 3)->SetText(QStringLiteral("=IF(E1,\"yes\",\"no\")"));
  // Cell A3 moves nearly every field of the style line away from its default, so a swapped or
  // dropped field cannot pass unnoticed. Strikeout is left for C3.
  ThxSpreadSheetCell* styled = view->CreateCell(2, 0);
  styled->SetAsFloat(1234.5678);
  ThxSpreadSheetCellStyle& style = styled->Style();
  style.BeginUpdate();
  style.Font().SetName(QStringLiteral("Arial"));
  style.Font().SetSize(14);
  style.Font().SetStyle(TFontStyles{fsBold, fsItalic, fsUnderline});
  style.Font().SetColor(hxRGB(0x12, 0x34, 0x56));
  style.Brush().SetBackgroundColor(hxRGB(255, 255, 0));
  style.Borders(bLeft).SetStyle(sscbsThin);
  style.Borders(bBottom).SetStyle(sscbsDouble);
  style.SetAlignHorz(ssahCenter);
  style.SetAlignVert(ssavTop);
  style.SetWordWrap(true);
  style.DataFormat().SetFormatCode(QStringLiteral("#,##0.000"));
  style.EndUpdate();
  // Covers the other branch of three choices in StyleLine: a built-in format by id, a pattern
  // instead of a solid fill, and the foreground as its colour.
  ThxSpreadSheetCell* pattern = view->CreateCell(2, 1);
  pattern->SetAsFloat(0.25);
  pattern->Style().DataFormat().SetFormatCodeID(10);
  pattern->Style().Brush().SetStyle(sscfsGray50);
  pattern->Style().Brush().SetForegroundColor(hxRGB(255, 0, 0));
  // A cell with a style and no value, which must yield a style line alone.
  view->CreateCell(2, 2)->Style().Font().SetStyle(TFontStyles{fsStrikeOut});
  view->CreateCell(2, 4)->SetAsString(QStringLiteral("merged"));
  // The rectangle is left, top, right, bottom, counted from zero with both ends included: E3:F4.
  // Its first cell, E3, holds the text above; the others are covered.
  view->MergedCells().Add(TRect(4, 2, 5, 3));
  spreadSheet->DefinedNames().Add(QStringLiteral("Numbers"), QStringLiteral("=Data!$A$1:$C$1"));
  // The scope is the hidden sheet although the reference points to Data, so a reader that took the
  // scope from the reference would be caught.
  spreadSheet->DefinedNames().Add(QStringLiteral("Local"), QStringLiteral("=Data!$B$2"), spreadSheet->Sheet(1));
  Table(*spreadSheet, 1)->CreateCell(0, 0)->SetAsString(QStringLiteral("hidden"));
  return spreadSheet;
}
}  // namespace

TEST(XLSXWriterOpenpyxl, WrittenFilesReadWithEqualValuesFormulasAndStyles)
{
  // A missing module skips the test, but a missing checker script fails it below, since the script
  // belongs to the source tree.
  if (!QFile::exists(Python) || !HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  const QString checker = SourceDir() + QStringLiteral("/tools/check_xlsx_with_openpyxl.py");
  ASSERT_TRUE(QFile::exists(checker));
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());

  std::vector<std::pair<QString, std::unique_ptr<ThxCustomSpreadSheet>>> workbooks;
  workbooks.emplace_back(QStringLiteral("representative"), RepresentativeWorkbook());
  // Real workbooks of the kinds the writer covers, loaded and saved again.
  const QString corpus = CorpusDir();
  // Without a corpus folder the test still runs on the representative workbook.
  if (!corpus.isEmpty()) {
    const QDir dir(corpus + QStringLiteral("/xlsx-excel"));
    // The pattern is anchored at the start alone, so each alternative is a prefix: "format" takes
    // in any file name that begins with it.
    const QRegularExpression kinds(QStringLiteral("^(format|rich_string|types|escapes|merge_range|defined_name|array_formula|date_1904|protect|"
                                                  "row_col_format0[1-3]|quote_name|simple|shared_strings|hide|hyperlink0[1-3]|data)"));
    for (const QString& name : dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name)) {
      if (!kinds.match(name).hasMatch()) continue;
      QFile file(dir.filePath(name));
      // A file that cannot be opened or loaded is passed over, because this test is about writing.
      // The count check after the loop keeps that from quietly emptying the list.
      if (!file.open(QIODevice::ReadOnly)) continue;
      try {
        workbooks.emplace_back(name, xlsxtest::Load(file.readAll()));
      } catch (const EhxException&) {
      }
    }
  }
  if (!corpus.isEmpty()) {
    ASSERT_GT(workbooks.size(), 20u);
  }
  for (auto& [name, spreadSheet] : workbooks) {
    SCOPED_TRACE(name.toStdString());
    const QString path = temp.filePath(QStringLiteral("saved.xlsx"));
    {
      // The inner scope closes the file, and so flushes it, before Python opens it. The same path
      // serves for every workbook, hence the truncation.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(Save(*spreadSheet));
    }
    QProcess process;
    process.start(Python, {checker, path});
    // The wait is in milliseconds, two minutes. It also returns false when the process could not
    // be started.
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString() << process.readAllStandardError().toStdString();
    // The expected lines come from the workbook in memory, not from the saved bytes, so a fault of
    // the writer cannot appear on both sides. Skipping empty parts drops the piece after the final
    // line break.
    ExpectSameLines(ExpectedLines(*spreadSheet), output.split(u'\n', Qt::SkipEmptyParts));
  }
}
