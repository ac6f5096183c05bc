// Every file of the shared corpus that loads is saved in each format a user saves a workbook in
// (native, XLSX, XLS, CSV) and opened again: every save opens, and the cell values the format
// holds are those of the workbook that was saved. What a format cannot hold (XLS's 65536 rows and
// 256 columns, CSV's one sheet of shown texts) the save must have said in a warning. The files the
// readers refuse on purpose are listed in tests/data/corpus_refusals.txt and take no further part;
// any other refusal fails, and so does a listed file that opens. XML Spreadsheet is left out: no
// save writes a workbook in it (".xml" saves the XML document), and its writer serves the
// clipboard, which copies the visible cells of one area. The files are split over several CTest
// entries (GoogleTest's shards) that run side by side.
#include "tests/spreadsheet/formats/roundtrip/roundtrip_test_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace roundtriptest;

namespace {

// The corpus files, as paths below the corpus folder.
std::vector<std::string> CorpusFiles()
{
  std::vector<std::string> files;
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) return files;
  QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (QFileInfo(path).fileName().compare(QStringLiteral("README.md"), Qt::CaseInsensitive) == 0) continue;
    files.push_back(QDir(corpus).relativeFilePath(path).toStdString());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The passwords the corpus README gives.
QString PasswordOf(const QString& AName)
{
  if (AName.contains(QStringLiteral("example_password")) || AName.contains(QStringLiteral("rc4cryptoapi_password")))
    return QStringLiteral("Password1234_");
  if (AName.contains(QStringLiteral("xor_password_123456789012345"))) return QStringLiteral("123456789012345");
  if (AName.contains(QStringLiteral("sheetjs_password"))) return QStringLiteral("password");
  return QString();
}

// The list of the corpus files the readers refuse on purpose: a line each, the path below the
// corpus folder, then the reason; '#' starts a comment line.
QString RefusalsFile() { return SourceDir() + QStringLiteral("/tests/data/corpus_refusals.txt"); }

std::vector<std::pair<QString, QString>> RefusalLines()
{
  std::vector<std::pair<QString, QString>> lines;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  for (const QString& text : ReadFileText(RefusalsFile()).split(u'\n')) {
    const QString line = text.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype blank = line.indexOf(blanks);
    lines.emplace_back(blank < 0 ? line : line.left(blank), blank < 0 ? QString() : line.mid(blank).trimmed());
  }
  return lines;
}

// The listed files, each with its reason.
const QHash<QString, QString>& Refusals()
{
  static const QHash<QString, QString> refusals = [] {
    QHash<QString, QString> result;
    for (const auto& [path, reason] : RefusalLines()) result.insert(path, reason);
    return result;
  }();
  return refusals;
}

// Saves that are known not to come back whole yet, each with its reason ("file|format").
const QHash<QString, QString>& KnownFailures()
{
  static const QHash<QString, QString> failures = {
    {QStringLiteral("xls-poi/30978-deleted.xls|.xls"),
     QStringLiteral("the file's name ON2 loads as the cell ON2 of the larger grid, which XLS cannot hold (#REF!)")},
  };
  return failures;
}

constexpr int XLSMaxRow = 65535;
constexpr int XLSMaxColumn = 255;

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

// Compares the cells of every sheet (CSV: of the active sheet, by text) of the saved workbook with
// those of the reopened one; returns the differences, a few per sheet.
QStringList Differences(ThxCustomSpreadSheet& ASaved, ThxCustomSpreadSheet& AOpened, TFormat AFormat, bool& ACut)
{
  QStringList differences;
  ACut = false;
  const bool csv = AFormat == fCSV;
  const int sheetCount = csv ? 1 : ASaved.SheetCount();
  // CSV holds the active sheet: any other sheet with cells is left out.
  if (csv)
    for (int i = 0; i < ASaved.SheetCount(); ++i) {
      auto* table = dynamic_cast<ThxSpreadSheetTableView*>(ASaved.Sheet(i));
      if (table && table != ASaved.ActiveSheetAsTable() && table->Dimensions().Right >= 0) ACut = true;
    }
  if (!csv && AOpened.SheetCount() != ASaved.SheetCount())
    return {QStringLiteral("%1 sheets instead of %2").arg(AOpened.SheetCount()).arg(ASaved.SheetCount())};
  for (int i = 0; i < sheetCount; ++i) {
    auto* saved = csv ? ASaved.ActiveSheetAsTable() : dynamic_cast<ThxSpreadSheetTableView*>(ASaved.Sheet(i));
    auto* opened = dynamic_cast<ThxSpreadSheetTableView*>(AOpened.Sheet(i));
    if (!saved) continue;
    if (!opened) return {QStringLiteral("sheet %1 is missing").arg(i)};
    const QString where = QStringLiteral("sheet \"%1\" ").arg(saved->Caption());
    int count = 0;
    auto differ = [&](const QString& AText) {
      if (++count <= 5) differences << where + AText;
    };
    // A sheet cut to XLS's grid keeps what lies inside; its formulas may have read what was cut.
    bool sheetCut = false;
    if (AFormat == fXLS)
      saved->ForEachCell([&](ThxSpreadSheetCell* ACell) {
        sheetCut = ACell->RowIndex() > XLSMaxRow || ACell->ColumnIndex() > XLSMaxColumn;
        return !sheetCut;
      });
    ACut = ACut || sheetCut;
    saved->ForEachCell([&](ThxSpreadSheetCell* ACell) {
      const int row = ACell->RowIndex(), column = ACell->ColumnIndex();
      if (AFormat == fXLS && (row > XLSMaxRow || column > XLSMaxColumn)) return true;
      if (IsVolatile(ACell) || (sheetCut && ACell->IsFormula())) return true;
      ThxSpreadSheetCell* other = opened->GetCell(row, column);
      const TValue expected = CellValue(ACell);
      const QString reference = ACell->GetReference(false, {});
      if (csv) {
        // CSV keeps what cells show: a text cell's text as it is, anything else as a field that
        // is not empty when the cell shows something.
        const TValue actual = CellValue(other);
        if (ACell->DataType() == cdtString && !expected.Text.isEmpty()) {
          if (!SameValue(expected, actual)) differ(reference + QStringLiteral(": ") + actual.ToString() + QStringLiteral(" instead of ") + expected.ToString());
        } else if (ACell->DataType() != cdtString && actual.Kind == TValue::vBlank && !ACell->DisplayTextOnce().trimmed().isEmpty())
          differ(reference + QStringLiteral(": blank instead of ") + ACell->DisplayTextOnce());
        return true;
      }
      const TValue actual = CellValue(other);
      if (!SameValue(expected, actual))
        differ(reference + QStringLiteral(": ") + actual.ToString() + QStringLiteral(" instead of ") + expected.ToString() +
               (ACell->IsFormula() ? QStringLiteral(" of ") + ACell->AsFormula()->AsText().left(120) : QString()) +
               (other && other->IsFormula() ? QStringLiteral(" (now ") + other->AsFormula()->AsText().left(120) + u')' : QString()));
      else if (AFormat == fNative && ACell->IsFormula() != (other && other->IsFormula()))
        differ(reference + QStringLiteral(": the formula is lost"));
      return true;
    });
    if (!csv)
      opened->ForEachCell([&](ThxSpreadSheetCell* ACell) {
        if (CellValue(ACell).Kind != TValue::vBlank && !saved->GetCell(ACell->RowIndex(), ACell->ColumnIndex()))
          differ(ACell->GetReference(false, {}) + QStringLiteral(": a cell that was not saved: ") + CellValue(ACell).ToString());
        return true;
      });
    if (count > 5) differences << where + QStringLiteral("and %1 more").arg(count - 5);
  }
  return differences;
}

}  // namespace

TEST_P(CorpusRoundTrip, EverySaveOpensWithTheValuesItHolds)
{
  const QString name = QString::fromStdString(GetParam());
  const QString path = CorpusDir() + u'/' + name;
  TBook original;
  original.Password = PasswordOf(name);
  const auto refusal = Refusals().constFind(name);
  try {
    original.SpreadSheet->LoadFromFile(path);
  } catch (const EhxException& E) {
    // A refusal the list does not name fails, with the line to add when it is meant.
    if (refusal == Refusals().constEnd())
      ADD_FAILURE() << "refused on load: " << E.Message().toStdString() << "\nif that is meant, list it in "
                    << RefusalsFile().toStdString() << ":\n" << GetParam() << "  " << E.Message().toStdString();
    return;
  }
  if (refusal != Refusals().constEnd())
    ADD_FAILURE() << "opens, though " << RefusalsFile().toStdString() << " lists it as refused (" << refusal->toStdString()
                  << "): take it off the list";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const TFormat format : {fNative, fXLSX, fXLS, fCSV}) {
    const QString extension = QString::fromLatin1(FormatExtensions[format]);
    SCOPED_TRACE(extension.toStdString());
    const QString known = KnownFailures().value(name + u'|' + extension);
    const QString target = dir.filePath(QStringLiteral("saved") + extension);
    original.Warnings.clear();
    try {
      Save(*original.SpreadSheet, target, format);
    } catch (const EhxException& E) {
      if (known.isEmpty()) ADD_FAILURE() << "save failed: " << E.Message().toStdString();
      continue;
    }
    const QStringList saveWarnings = original.Warnings;
    TBook reopened;
    reopened.Password = original.SpreadSheet->Password().isEmpty() ? original.Password : original.SpreadSheet->Password();
    try {
      Open(*reopened.SpreadSheet, target, format);
    } catch (const EhxException& E) {
      if (known.isEmpty()) ADD_FAILURE() << "the save does not open: " << E.Message().toStdString();
      continue;
    }
    bool cut = false;
    const QStringList differences = Differences(*original.SpreadSheet, *reopened.SpreadSheet, format, cut);
    if (!known.isEmpty()) {
      EXPECT_FALSE(differences.isEmpty()) << "known to fail (" << known.toStdString() << ") but came back whole: take it off the list";
      continue;
    }
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
    if (cut) EXPECT_FALSE(saveWarnings.isEmpty()) << "what the format cannot hold was left out without a warning";
  }
}

// The list of refusals names files of the corpus, each once and with its reason (a file that left
// the corpus leaves the list too).
TEST(CorpusRefusals, EachNamesAFileOfTheCorpusOnceWithItsReason)
{
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("no corpus");
  const auto lines = RefusalLines();
  ASSERT_FALSE(lines.empty()) << RefusalsFile().toStdString() << " lists no file";
  QSet<QString> seen;
  for (const auto& [path, reason] : lines) {
    EXPECT_TRUE(QFileInfo(CorpusDir() + u'/' + path).isFile()) << path.toStdString() << " is not in the corpus";
    EXPECT_FALSE(reason.isEmpty()) << path.toStdString() << " has no reason";
    EXPECT_FALSE(seen.contains(path)) << path.toStdString() << " is listed twice";
    seen.insert(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& AInfo) {
                           std::string name = AInfo.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + '_' + std::to_string(AInfo.index);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

namespace {
// The threads the saves deflated on are joined before the program ends: the leak check that runs
// at its end stops every thread, and one that the pool lets go of meanwhile breaks it.
class TThreadPoolEnvironment : public ::testing::Environment {
public:
  void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
};
const ::testing::Environment* const ThreadPoolEnvironment = ::testing::AddGlobalTestEnvironment(new TThreadPoolEnvironment);
}  // namespace
