// Cell formulas, the control's formula controller and the queued formula texts of a read.
#include "tests/spreadsheet/core/model/formula_engine_fakes.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// The empty subclass gives these tests a suite name of their own to instantiate. SpreadSheet,
// Data, Other, Controller() and the engine parameter come from the base fixture.
class TFormulaTest : public TFormulaEngineTest {};

// Each TEST_P in this suite runs twice, once per engine kind. Checks that read the fake's counters
// must therefore skip, or be guarded by IsFake(), because the casts to the fake classes do not
// hold for the real engine.
INSTANTIATE_TEST_SUITE_P(Engines, TFormulaTest, ::testing::Values(TFormulaEngineKind::Fake, TFormulaEngineKind::Real),
                         FormulaEngineKindName);

// Turns a cell name into the point form that the queue uses for anchors. Both coordinates count
// from zero, so "B2" gives (1, 1) and "B5" gives (1, 4).
TPoint CellPoint(const char* AName)
{
  int row = 0, column = 0;
  hxSpreadSheetStringToCellReference(QString::fromLatin1(AName), row, column);
  // The parser fills the row first, but a point holds the column first, so the two swap places
  // here. Passing them in the parser's order would turn B5 into E2.
  return TPoint(column, row);
}

// Serialises one record as a writer of the given version would. The version decides the layout, so
// the bytes can be read back only with a reader of a version that has the same layout.
QByteArray WriteRecord(const ThxSpreadSheetFormulaAsTextInfo& AInfo, quint32 AVersion)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, AVersion);
  AInfo.SaveToStream(writer);
  return stream.Data();
}

// ---------------------------------------------------------------------------------------------
// Queued formulas

TEST_P(TFormulaTest, QueuedTextWrittenForTheAnchorMovesToTheCell)
{
  // The anchor is the cell the text was written for. B5 lies three rows below B2, so the relative
  // A1 becomes A4. C1 is queued without an anchor, and its text stays as it is.
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  queue.Add(Data->Cell("B5"), CellPoint("B2"), QStringLiteral("=A1+1"), TRect(), false, false);
  queue.Add(Data->Cell("C1"), QStringLiteral("=$A$1+B1"), TRect(), false, false);
  // The queue knows the cell before anything is parsed. Until ResolveReferences runs, the entry is
  // just text waiting in the queue.
  EXPECT_TRUE(queue.HasCell(Data->Cell("B5")));
  EXPECT_FALSE(queue.HasCell(Data->Cell("B6")));
  queue.ResolveReferences();
  EXPECT_EQ(Data->Cell("B5")->FormulaText(), QStringLiteral("=A4+1"));
  EXPECT_EQ(Data->Cell("C1")->FormulaText(), QStringLiteral("=$A$1+B1"));
  // The source text has to be the moved one as well. If it kept "=A1+1", it would contradict the
  // references the formula really holds.
  EXPECT_EQ(Data->Cell("B5")->GetAsFormula()->SourceText(), QStringLiteral("=A4+1"));
  EXPECT_EQ(Controller().FormulaCount(), 2);
}

TEST_P(TFormulaTest, QueuedTextInR1C1StyleIsNotMoved)
{
  if (!IsFake()) GTEST_SKIP() << "the fake's own check: no offset in R1C1 mode";
  // The cell and anchor are those of the previous test, where the text moves three rows. With R1C1
  // style on, the same distance must lead to no offset call at all.
  SpreadSheet->FormatSettings().SetR1C1Reference(true);
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  queue.Add(Data->Cell("B5"), CellPoint("B2"), QStringLiteral("=A1+1"), TRect(), false, false);
  queue.ResolveReferences();
  SpreadSheet->FormatSettings().SetR1C1Reference(false);
  // The cast is valid because the real engine was skipped at the top. OffsetCount is the fake's
  // own record of how often its references were shifted.
  auto& formula = static_cast<TFakeFormula&>(Data->Cell("B5")->GetAsFormula()->Formula());
  EXPECT_EQ(formula.OffsetCount, 0);
}

TEST_P(TFormulaTest, QueuedFormulasResolveAgainstSheetsAddedLater)
{
  // The text names a sheet that does not exist yet. Queuing must therefore not parse it: the sheet
  // is added next, and the name is looked up in ResolveReferences. This is what lets a read meet
  // formulas before the sheets they refer to.
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  queue.Add(Data->Cell("A1"), QStringLiteral("=Later!B2*2"), TRect(), false, false);
  SpreadSheet->AddSheet(QStringLiteral("Later"), &hxCreateTestSheet);
  queue.ResolveReferences();
  EXPECT_EQ(Data->Cell("A1")->FormulaText(), QStringLiteral("=Later!B2*2"));
}

TEST_P(TFormulaTest, UnparsableQueuedTextFailsNamingTheText)
{
  // Add accepts the broken text without complaint, and the error comes out of ResolveReferences.
  // The message has to carry the text itself, so that a failed read can be traced to its formula.
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  queue.Add(Data->Cell("A1"), QStringLiteral("=(1+"), TRect(), false, false);
  try {
    queue.ResolveReferences();
    FAIL() << "no exception";
  } catch (const EhxSpreadSheetError& E) {
    EXPECT_EQ(E.Message(), hxFormatResString(shxErrorInvalidFormula, {QStringLiteral("=(1+")}));
  }
  // The failure must leave nothing half built: the cell holds no formula and the controller counts
  // none.
  EXPECT_EQ(Data->Cell("A1")->GetAsFormula(), nullptr);
  EXPECT_EQ(Controller().FormulaCount(), 0);
}

TEST_P(TFormulaTest, SharedFormulaGivesEveryCellOfTheAreaItsOwnClone)
{
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  // The rectangle is left, top, right, bottom with inclusive ends, so column 1 and rows 1 to 4 are
  // B2:B5. One queued entry fills four cells. B4 lies two rows below B2, so A1 becomes A3 there,
  // while the absolute $A$1 stays.
  queue.Add(Data->Cell("B2"), QStringLiteral("=A1+$A$1"), TRect(1, 1, 1, 4), true, false);
  queue.ResolveReferences();
  EXPECT_EQ(Data->Cell("B2")->FormulaText(), QStringLiteral("=A1+$A$1"));
  EXPECT_EQ(Data->Cell("B3")->FormulaText(), QStringLiteral("=A2+$A$1"));
  EXPECT_EQ(Data->Cell("B4")->FormulaText(), QStringLiteral("=A3+$A$1"));
  EXPECT_EQ(Data->Cell("B5")->FormulaText(), QStringLiteral("=A4+$A$1"));
  // Sharing ends once the queue is resolved. Each cell owns a separate formula object that points
  // back to that cell, so changing or destroying one leaves its neighbours alone.
  EXPECT_NE(Data->Cell("B3")->GetAsFormula(), Data->Cell("B4")->GetAsFormula());
  EXPECT_EQ(Data->Cell("B4")->GetAsFormula()->Cell(), Data->Cell("B4"));
  EXPECT_EQ(Data->Cell("B4")->GetAsFormula()->SourceText(), QStringLiteral("=A3+$A$1"));
  EXPECT_EQ(Controller().FormulaCount(), 4);
}

TEST_P(TFormulaTest, ArrayFormulaRegistersItsArea)
{
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  // The area is B2:C3. In contrast to a shared formula, just the top-left cell gets the formula
  // object, and the sheet is told once about the area it covers.
  queue.Add(Data->Cell("B2"), QStringLiteral("=A1:A2*2"), TRect(1, 1, 2, 2), false, true);
  queue.ResolveReferences();
  EXPECT_EQ(Data->RegisterArrayCount, 1);
  ThxSpreadSheetFormula* formula = Data->Cell("B2")->GetAsFormula();
  ASSERT_NE(formula, nullptr);
  EXPECT_TRUE(formula->IsArrayFormula());
  TRect area;
  ThxSpreadSheetFormula* found = nullptr;
  // The result tells where the cell lies: 1 for the top-left cell that holds the formula, 2 for
  // another cell of the area, 0 for no array formula. The formula pointer is an optional last
  // argument.
  EXPECT_EQ(Controller().FindArrayFormula(Data, 1, 1, area, &found), 1);
  EXPECT_EQ(found, formula);
  EXPECT_EQ(area, TRect(1, 1, 2, 2));
  EXPECT_EQ(Controller().FindArrayFormula(Data, 2, 2, area), 2);
  // Index 3 is past the area's last index, 2. The area and the pointer still hold the earlier hit,
  // so the next two checks prove that a miss overwrites them instead of leaving stale values.
  EXPECT_EQ(Controller().FindArrayFormula(Data, 3, 2, area, &found), 0);
  EXPECT_EQ(area, hxSpreadSheetInvalidArea());
  EXPECT_EQ(found, nullptr);
  // The coordinates would hit on Data. The sheet is part of the search, so the same cell on Other
  // finds nothing.
  EXPECT_EQ(Controller().FindArrayFormula(Other, 1, 1, area), 0);
}

TEST_P(TFormulaTest, ResolveValuesGivesTheStoredResults)
{
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  ThxSpreadSheetFormulaAsTextInfo* info = queue.Add(Data->Cell("A1"), QStringLiteral("=1+1"), TRect(), false, false);
  // The stored result normally comes from the stream; here it is set by hand. ResolveValues puts
  // it into the cell as a plain value and creates no formula, so the text "=1+1" is not evaluated.
  info->FormulaResult = Variant(2);
  queue.ResolveValues();
  EXPECT_EQ(Data->Cell("A1")->Value, Variant(2));
  EXPECT_EQ(Data->Cell("A1")->GetAsFormula(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The stream form of a record

TEST_P(TFormulaTest, RecordStreamRoundTripsByteForByte)
{
  // Each field differs from its default, and the coordinates differ from each other, so a field
  // that is dropped or read in the wrong order shows up.
  ThxSpreadSheetFormulaAsTextInfo info;
  info.Anchor = TPoint(3, 7);
  info.Formula = QStringLiteral("=SUM(A1:B2)");
  info.FormulaResult = Variant(QStringLiteral("x"));
  info.IsArray = true;
  info.IsShared = true;
  info.Reference = TRect(1, 2, 3, 4);
  // Version 4 is the oldest that can be read, and version 8 is the first to store the result. The
  // list takes both sides of that step, 7 and 8, and one later version.
  for (const quint32 version : {4u, 7u, 8u, 14u}) {
    SCOPED_TRACE(version);
    const QByteArray bytes = WriteRecord(info, version);
    hxMemoryStream stream(bytes);
    hxStreamReader reader(stream, version);
    ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
    ThxSpreadSheetFormulaAsTextInfo* read = queue.AddFromStream(Data->Cell("A1"), reader);
    // Reading must use up exactly what was written. In a longer stream, one byte too many or too
    // few would shift whatever follows the record.
    EXPECT_EQ(stream.Position(), stream.Size());
    // The cell is not part of the record. It comes from the caller of AddFromStream, which is why
    // a record can be read into a different cell.
    EXPECT_EQ(read->Cell, Data->Cell("A1"));
    EXPECT_EQ(read->Anchor, info.Anchor);
    EXPECT_EQ(read->Formula, info.Formula);
    EXPECT_EQ(read->IsArray, true);
    EXPECT_EQ(read->IsShared, true);
    EXPECT_EQ(read->Reference, info.Reference);
    if (version >= 8)
      EXPECT_EQ(read->FormulaResult, info.FormulaResult);
    else
      EXPECT_TRUE(read->FormulaResult.IsNull());
    // Point column then row, the text, two Booleans, the rectangle; the result before them.
    const int fixed = 8 + 4 + int(info.Formula.size()) * 2 + 2 + 16;
    // The text has 11 characters of two bytes each after a four-byte length, so the sum is 8 + 4 +
    // 22 + 2 + 16 = 52 bytes.
    if (version < 8) EXPECT_EQ(bytes.size(), fixed);
    if (version >= 8) EXPECT_GT(bytes.size(), fixed);
    // Writing the record just read must give the same bytes, which also covers the encoding of the
    // result, whose size is not computed here.
    if (version >= 8) EXPECT_EQ(WriteRecord(*read, version), bytes);
  }
}

TEST_P(TFormulaTest, RecordStreamBeforeVersionFourIsUnsupported)
{
  // The stream is empty, so the version alone has to trigger the error, before any field is read.
  hxMemoryStream stream;
  hxStreamReader reader(stream, 3);
  ThxSpreadSheetFormulaAsTextInfo info;
  try {
    info.LoadFromStream(reader);
    FAIL() << "no exception";
  } catch (const EhxSpreadSheetFormatError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Unsupported operation"));
  }
}

TEST_P(TFormulaTest, SavedCellFormulaReadsBackAsItsRecord)
{
  ASSERT_TRUE(SetFormula(Data->Cell("C4"), QStringLiteral("=B3*2")));
  // Gives the fake engine a fixed result to save. The real engine computes its own, so the result
  // is compared for the fake alone.
  if (IsFake()) static_cast<TFakeFormula&>(Data->Cell("C4")->GetAsFormula()->Formula()).OnValue = [] { return Variant(6); };
  hxMemoryStream stream;
  hxStreamWriter writer(stream, 14);
  ThxSpreadSheetFormulaAsTextInfoList::SaveFormulaToStream(Data->Cell("C4")->GetAsFormula(), writer);
  hxMemoryStream input(stream.Data());
  hxStreamReader reader(input, 14);
  ThxSpreadSheetFormulaAsTextInfoList queue(SpreadSheet.get());
  // The record is read into the same cell of another sheet. Its anchor, C4, equals the target
  // cell, so the offset is zero and the text comes back unchanged on Other.
  ThxSpreadSheetFormulaAsTextInfo* read = queue.AddFromStream(Other->Cell("C4"), reader);
  EXPECT_EQ(read->Anchor, CellPoint("C4"));
  EXPECT_EQ(read->Formula, QStringLiteral("=B3*2"));
  EXPECT_FALSE(read->IsShared);
  // A plain formula covers no area, so the rectangle stays empty and the shared flag is off.
  EXPECT_EQ(read->Reference, TRect());
  if (IsFake()) EXPECT_EQ(read->FormulaResult, Variant(6));
  queue.ResolveReferences();
  EXPECT_EQ(Other->Cell("C4")->FormulaText(), QStringLiteral("=B3*2"));
}

// ---------------------------------------------------------------------------------------------
// Cell formulas and the parser

TEST_P(TFormulaTest, ParserRefusesTextsThatDoNotParseOrAreTooLong)
{
  TTestCell* cell = Data->Cell("A1");
  ASSERT_TRUE(SetFormula(cell, QStringLiteral("=1+2")));
  // The pointer is kept so that the checks can tell an untouched formula from a new one with equal
  // text.
  ThxSpreadSheetFormula* previous = cell->GetAsFormula();
  EXPECT_FALSE(SetFormula(cell, QStringLiteral("=(1+2")));
  EXPECT_EQ(cell->GetAsFormula(), previous);
  // Grows two characters at a time from 2 to 8202, so the text is valid in syntax and fails for
  // its length alone.
  QString longText = QStringLiteral("=1");
  while (longText.size() <= 8200) longText += QStringLiteral("+1");
  // The two refusals differ: a text that does not parse returns false, while one that is too long
  // throws. In both cases the old formula stays in place and the count stays 1.
  EXPECT_THROW(SetFormula(cell, longText), EhxSpreadSheetFormulaIsTooLongError);
  EXPECT_EQ(cell->GetAsFormula(), previous);
  EXPECT_EQ(cell->FormulaText(), QStringLiteral("=1+2"));
  EXPECT_EQ(Controller().FormulaCount(), 1);
}

TEST_P(TFormulaTest, DestroyingTheFormulaOfACellLeavesTheCellBlank)
{
  TTestCell* cell = Data->Cell("A1");
  ASSERT_TRUE(SetFormula(cell, QStringLiteral("=1")));
  EXPECT_FALSE(cell->Blank);
  // Ownership is taken out of the cell first, so reset() runs the formula's own destruction and
  // not an assignment to the cell. That destruction must blank the cell and take the formula off
  // the controller's count.
  std::unique_ptr<ThxSpreadSheetFormula> formula(cell->Owned.release());
  formula.reset();
  EXPECT_TRUE(cell->Blank);
  EXPECT_EQ(cell->GetAsFormula(), nullptr);
  EXPECT_EQ(Controller().FormulaCount(), 0);
  // A formula the cell no longer holds leaves the cell's new value alone.
  ASSERT_TRUE(SetFormula(cell, QStringLiteral("=2")));
  // Setting "=3" discards the formula of "=2". If that formula blanked its cell without checking
  // that it is still the current one, the new value would be lost.
  ASSERT_TRUE(SetFormula(cell, QStringLiteral("=3")));
  EXPECT_EQ(cell->FormulaText(), QStringLiteral("=3"));
  EXPECT_FALSE(cell->Blank);
}

TEST_P(TFormulaTest, CloneCountsItsReferencesFromTheCellItIsAttachedTo)
{
  ASSERT_TRUE(SetFormula(Data->Cell("C3"), QStringLiteral("=B2+$B$2")));
  ThxSpreadSheetFormula* source = Data->Cell("C3")->GetAsFormula();
  // A fresh clone has no cell and is not counted. AttachToCell does both: it binds the cell and
  // registers the formula with the controller.
  std::unique_ptr<ThxSpreadSheetFormula> clone = source->Clone();
  EXPECT_EQ(clone->Cell(), nullptr);
  EXPECT_EQ(Controller().FormulaCount(), 1);
  clone->AttachToCell(Data->Cell("E10"));
  EXPECT_EQ(Controller().FormulaCount(), 2);
  // Relative references are kept as distances. B2 is one column left and one row up from C3, so
  // from E10 it reads D9, while $B$2 stays.
  EXPECT_EQ(clone->AsText(), QStringLiteral("=D9+$B$2"));
  EXPECT_EQ(clone->SourceText(), QStringLiteral("=D9+$B$2"));
  // Hands the clone over to the cell. The source must still read as before, since it shares no
  // reference state with its clone.
  Data->Cell("E10")->SetAsFormula(std::move(clone));
  EXPECT_EQ(source->AsText(), QStringLiteral("=B2+$B$2"));
}

TEST_P(TFormulaTest, ClearingAResultOutdatesTheCellDisplay)
{
  TTestCell* cell = Data->Cell("A1");
  ASSERT_TRUE(SetFormula(cell, QStringLiteral("=1")));
  // Setting the formula may already have raised the counter, so the check measures the difference
  // and not the absolute value.
  const int before = cell->ResultChangedCount;
  cell->GetAsFormula()->ClearResult();
  EXPECT_EQ(cell->ResultChangedCount, before + 1);
}

// ---------------------------------------------------------------------------------------------
// The controller

TEST_P(TFormulaTest, CalculateSetsTheIterationLimitAndAnnouncesData)
{
  if (!IsFake()) GTEST_SKIP() << "reads the fake's records";
  ASSERT_TRUE(SetFormula(Data->Cell("A1"), QStringLiteral("=1")));
  SpreadSheet->OptionsBehavior().SetIterativeCalculation(true);
  SpreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(5);
  // The open update holds the changes back, so Changes() can be read before they are processed.
  // CancelUpdate then drops them.
  SpreadSheet->BeginUpdate();
  Controller().Calculate();
  // The engine gets the option's count plus one: 5 becomes 6. With iteration switched off it gets
  // 1, whatever maximum is still stored.
  EXPECT_EQ(FakeController().MaxIterationCount, 6);
  EXPECT_TRUE(SpreadSheet->Changes().Contains(sscData));
  SpreadSheet->CancelUpdate();
  SpreadSheet->OptionsBehavior().SetIterativeCalculation(false);
  Controller().Calculate();
  EXPECT_EQ(FakeController().MaxIterationCount, 1);
  // Two calls are made here. The check allows more, because a change of options or a cell edit may
  // calculate as well.
  EXPECT_GE(FakeController().CalculateCount, 2);
}

TEST_P(TFormulaTest, CalculateWithoutFormulasAnnouncesNothing)
{
  // With no formula in the control there is nothing to recalculate, so data must not be announced
  // as changed. The update is held open so that the set of changes can be inspected.
  SpreadSheet->BeginUpdate();
  Controller().Calculate();
  EXPECT_FALSE(SpreadSheet->Changes().Contains(sscData));
  SpreadSheet->CancelUpdate();
}

TEST_P(TFormulaTest, FormatSettingsChangesAndCircularReferencesPassThrough)
{
  if (!IsFake()) GTEST_SKIP() << "reads the fake's records";
  const int before = FakeController().FormatSettingsChangedCount;
  Controller().FormatSettingsChanged();
  EXPECT_EQ(FakeController().FormatSettingsChangedCount, before + 1);
  EXPECT_TRUE(Controller().TakeCircularReferenceMessage().isEmpty());
  // Taking the message also clears it: the first call returns the text and the second returns an
  // empty one, so the same circular reference is reported once.
  FakeController().HasCircularReferences = true;
  EXPECT_EQ(Controller().TakeCircularReferenceMessage(), QStringLiteral("circular"));
  EXPECT_TRUE(Controller().TakeCircularReferenceMessage().isEmpty());
}

TEST_P(TFormulaTest, EnumTokensOutdatesTheCellsOfChangedFormulas)
{
  ASSERT_TRUE(SetFormula(Data->Cell("A1"), QStringLiteral("=B1+C1:D2")));
  ASSERT_TRUE(SetFormula(Data->Cell("A2"), QStringLiteral("=1+2")));
  const int before1 = Data->Cell("A1")->ResultChangedCount;
  const int before2 = Data->Cell("A2")->ResultChangedCount;
  int references = 0;
  // The filter passes reference tokens alone. A1 has two of them, B1 and the area C1:D2, while A2
  // consists of constants and never reaches the callback.
  Controller().EnumTokens(
    [&](ThxSpreadSheetFormula&, IhxSpreadSheetFormulaToken&) {
      ++references;
      return true;
    },
    ftkReference);
  // The real engine is only required to get through the call; the counts below are checked on the
  // fake.
  if (!IsFake()) return;
  EXPECT_EQ(references, 2);
  // Two tokens reported as changed still outdate the cell once, because the notice is given per
  // formula and not per token.
  EXPECT_EQ(Data->Cell("A1")->ResultChangedCount, before1 + 1);
  EXPECT_EQ(Data->Cell("A2")->ResultChangedCount, before2);
}

// Keeps the old text of each reported change in order. The override does not call the inherited
// method, so a report has no other effect in this test.
class TRecordingController : public ThxSpreadSheetFormulaController {
public:
  using ThxSpreadSheetFormulaController::ThxSpreadSheetFormulaController;
  std::vector<QString> Changed;

protected:
  void FormulaChanged(ThxSpreadSheetFormula*, const QString& AOldText) override { Changed.push_back(AOldText); }
};

// Puts the recording controller into a control through the virtual factory methods, so the control
// creates and owns it like its usual one.
class TRecordingSpreadSheet : public TFormulaTestSpreadSheet {
protected:
  std::unique_ptr<ThxSpreadSheetFormulaController> CreateFormulaController() override
  {
    return std::make_unique<TRecordingController>(this);
  }
  std::unique_ptr<ThxSpreadSheetCustomHistory> CreateHistory() override { return std::make_unique<ThxSpreadSheetHistory>(this); }
  friend class ThxCustomSpreadSheet;
};

TEST_P(TFormulaTest, DeletionAndMoveReportChangedFormulasWithTheirOldText)
{
  // Replaces the fixture's control, so the fixture's Data sheet must not be used from here on. The
  // test adds a sheet of its own.
  SpreadSheet = ThxCustomSpreadSheet::Create<TRecordingSpreadSheet>();
  SpreadSheet->OptionsBehavior().SetHistory(true);
  auto* sheet = static_cast<TTestSheet*>(SpreadSheet->AddSheet(QStringLiteral("Data"), &hxCreateTestSheet));
  ASSERT_TRUE(SetFormula(sheet->Cell("A1"), QStringLiteral("=C3+1")));
  auto& controller = static_cast<TRecordingController&>(SpreadSheet->FormulaController());
  // The rectangle (2, 2, 2, 2) is C3 and the target (4, 4) is E5, so the reference follows the
  // moved cell.
  controller.UpdateReferences(sheet, TRect(2, 2, 2, 2), urmMove, TPoint(4, 4));
  EXPECT_EQ(sheet->Cell("A1")->FormulaText(), QStringLiteral("=E5+1"));
  // E5 is now the cell that A1 refers to, so deleting it leaves #REF! in the formula.
  controller.UpdateReferences(sheet, TRect(4, 4, 4, 4), urmDelete, TPoint(-1, 4));
  EXPECT_EQ(sheet->Cell("A1")->FormulaText(), QStringLiteral("=#REF!+1"));
  // Each entry is the text before its own step, so the second is "=E5+1", the result of the move,
  // and not the original text.
  EXPECT_EQ(controller.Changed, (std::vector<QString>{QStringLiteral("=C3+1"), QStringLiteral("=E5+1")}));
  // The formula has no live reference left to shift, and the insert adds no report.
  controller.UpdateReferences(sheet, TRect(0, 0, 0, 0), urmInsert, TPoint(0, 1));
  EXPECT_EQ(controller.Changed.size(), 2u);
}

}  // namespace
