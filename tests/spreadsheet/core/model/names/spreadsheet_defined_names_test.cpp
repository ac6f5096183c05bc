// Defined names, their captions, scopes and stream form, and the external links.
#include "tests/spreadsheet/core/model/formula_engine_fakes.h"

#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "tests/test_support.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Exercises the workbook's list of defined names through adding, renaming, rescoping, deleting,
// saving and loading, and finally the list of external links. Tests run once with a fake formula
// engine and once with the real one; those that read the fake's counters or need the engine to
// walk its tokens skip otherwise. Save and Load carry a single name through a memory stream at a
// chosen version, and Load adds to the same workbook, so tests clear the list between the two. The
// sheets Data and Other come from the base fixture, and a test that deletes Other also nulls the
// pointer.
class TDefinedNamesTest : public TFormulaEngineTest {
protected:
  ThxSpreadSheetDefinedNames& Names() const { return SpreadSheet->DefinedNames(); }
  QByteArray Save(const ThxSpreadSheetDefinedName* AName, quint32 AVersion) const
  {
    hxMemoryStream stream;
    hxStreamWriter writer(stream, AVersion);
    ThxSpreadSheetDefinedNames::SaveToStream(AName, writer);
    return stream.Data();
  }
  ThxSpreadSheetDefinedName* Load(const QByteArray& ABytes, quint32 AVersion) const
  {
    hxMemoryStream stream(ABytes);
    hxStreamReader reader(stream, AVersion);
    return Names().AddFromStream(reader);
  }
};

// The engine kind is the test parameter, so a test that skips unless IsFake() holds still runs
// under the Fake instance.
INSTANTIATE_TEST_SUITE_P(Engines, TDefinedNamesTest, ::testing::Values(TFormulaEngineKind::Fake, TFormulaEngineKind::Real),
                         FormulaEngineKindName);

// ---------------------------------------------------------------------------------------------
// Captions

TEST_P(TDefinedNamesTest, CaptionSyntax)
{
  // The border cases are about the grid: XFD1048576 is its last cell and is refused, XFE1 lies one
  // column beyond and is a valid name, and XFD without a row is no cell either. The single
  // character 6 is accepted alone but not with a letter behind it.
  struct {
    QString Caption;
    bool Valid;
  } const cases[] = {
    {QString(), false},          {QStringLiteral("A1"), false},        {QStringLiteral("XFD1048576"), false},
    {QStringLiteral("AB12"), false}, {QStringLiteral("a b"), false},   {QStringLiteral("x!y"), false},
    {QStringLiteral("1abc"), false}, {QStringLiteral("a(b"), false},   {QStringLiteral("_x"), true},
    {QStringLiteral("Name1"), true}, {QStringLiteral("Sheet_Name"), true}, {QStringLiteral("XFE1"), true},
    {QString(QChar(6)), true},   {QString(QChar(6)) + u'a', false}, {QStringLiteral("Qty"), true},
    {QStringLiteral("XFD"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption.toStdString());
    EXPECT_EQ(Names().IsValidCaption(c.Caption), c.Valid);
    if (c.Valid) {
      // Accepted names stay in the list while the loop goes on, so no two valid captions in the
      // table may be equal when case is ignored.
      EXPECT_NO_THROW(Names().Add(c.Caption, QStringLiteral("=Data!$A$1")));
    } else {
      try {
        Names().Add(c.Caption, QStringLiteral("=Data!$A$1"));
        // Not FAIL(), which would return from the test and leave the remaining captions unchecked.
        ADD_FAILURE() << "accepted";
      } catch (const EhxSpreadSheetDefinedNameError& E) {
        EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorInvalidDefinedNameSyntax));
      }
    }
  }
}

TEST_P(TDefinedNamesTest, OneCaptionPerScope)
{
  Names().Add(QStringLiteral("Total"), QStringLiteral("=Data!$A$1"));
  try {
    Names().Add(QStringLiteral("total"), QStringLiteral("=Data!$A$2"));
    FAIL() << "duplicate accepted";
  } catch (const EhxSpreadSheetDefinedNameError& E) {
    // The message quotes the caption as it was typed, "total", not the stored "Total".
    EXPECT_EQ(E.Message(), hxFormatResString(shxErrorDefinedNameAlreadyExists, {QStringLiteral("total")}));
  }
  // The same caption is free again in each sheet scope. The refused "total" took no place in the
  // list, so the three names sit at 0, 1 and 2, which the IndexOf checks below rely on.
  ThxSpreadSheetDefinedName* local = Names().Add(QStringLiteral("TOTAL"), QStringLiteral("=Data!$A$3"), Data);
  Names().Add(QStringLiteral("Total"), QStringLiteral("=Other!$A$3"), Other);
  EXPECT_EQ(Names().Count(), 3);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("total"), Data), local);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("total"), nullptr)->Reference(), QStringLiteral("=Data!$A$1"));
  EXPECT_EQ(Names().IndexOf(QStringLiteral("TOTAL")), 0);
  EXPECT_EQ(Names().IndexOf(QStringLiteral("total"), Other), 2);
  EXPECT_TRUE(Names().Contains(Other));
  EXPECT_FALSE(Names().Contains(QStringLiteral("Grand"), nullptr));
  // The scope setter checks too.
  EXPECT_THROW(local->SetScope(nullptr), EhxSpreadSheetDefinedNameError);
  // The workbook already has a Total, so moving this one there is refused, and the refusal must
  // come before the scope is changed.
  EXPECT_EQ(local->Scope(), Data);
  EXPECT_THROW(local->SetCaption(QStringLiteral("x y")), EhxSpreadSheetDefinedNameError);
}

// Without a scope argument IndexOf falls back to a sheet's name: Rate of Other is found at 0 while
// it is the only one. Once the workbook has its own Rate at 1, that one wins although it comes
// later in the list.
TEST_P(TDefinedNamesTest, IndexOfPrefersTheWorkbookName)
{
  Names().Add(QStringLiteral("Rate"), QStringLiteral("=Data!$A$1"), Other);
  EXPECT_EQ(Names().IndexOf(QStringLiteral("rate")), 0);
  Names().Add(QStringLiteral("Rate"), QStringLiteral("=Data!$A$2"));
  EXPECT_EQ(Names().IndexOf(QStringLiteral("rate")), 1);
  EXPECT_EQ(Names().IndexOf(QStringLiteral("none")), -1);
}

// Captions are found ignoring case exactly as the default locale lower-cases them, for plain
// ASCII, letters with a dotless or dotted i, sharp s, final sigma and captions too long to fold
// on the stack; and a rename after the locale changed leaves nothing under the old caption.
TEST_P(TDefinedNamesTest, LookUpFollowsTheLowerCaseOfTheDefaultLocale)
{
  // The default locale is global to the process. Saved takes it at construction and the destructor
  // puts it back, also when the test leaves early, so later tests do not inherit Turkish case
  // rules.
  struct TLocaleRestore {
    QLocale Saved;
    ~TLocaleRestore() { QLocale::setDefault(Saved); }
  } restore;
  // 305 characters in all. The last case cuts the probe to 299, so a long caption must not match
  // on its beginning alone.
  const QString longCaption = QStringLiteral("Long_") + QString(300, u'x');
  const struct {
    QString Caption, Probe;
  } cases[] = {
    {QStringLiteral("Tax"), QStringLiteral("TAX")},
    {QStringLiteral("Tax"), QStringLiteral("tAx")},
    {QStringLiteral("Tax"), QStringLiteral("Taxes")},
    {QStringLiteral("Tax"), QStringLiteral("Ta")},
    {QStringLiteral("_rate_2"), QStringLiteral("_RATE_2")},
    {QStringLiteral("Income"), QStringLiteral("INCOME")},
    {QStringLiteral("income"), QStringLiteral("INCOME")},
    {QStringLiteral("income"), QStringLiteral("\u0130NCOME")},
    {QStringLiteral("\u0131ncome"), QStringLiteral("INCOME")},
    {QStringLiteral("\u00C4rger"), QStringLiteral("\u00E4RGER")},
    {QStringLiteral("Stra\u00DFe"), QStringLiteral("STRASSE")},
    {QStringLiteral("\u03C3\u03BF\u03C6\u03CC\u03C2"), QStringLiteral("\u03A3\u039F\u03A6\u038C\u03A3")},
    {QStringLiteral("\u03C3\u03BF\u03C6\u03CC\u03C3"), QStringLiteral("\u03A3\u039F\u03A6\u038C\u03A3")},
    {longCaption, longCaption.toUpper()},
    {longCaption, longCaption.left(299).toUpper()},
  };
  const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Turkish),
                             QLocale(QLocale::Azerbaijani), QLocale(QLocale::German), QLocale(QLocale::Greek),
                             QLocale(QLocale::Lithuanian)};
  for (const QLocale& locale : locales) {
    QLocale::setDefault(locale);
    for (const auto& c : cases) {
      SCOPED_TRACE((locale.name() + u' ' + c.Caption + u' ' + c.Probe).toStdString());
      ThxSpreadSheetDefinedName* name = Names().Add(c.Caption, QStringLiteral("=Data!$A$1"));
      const bool same = QLocale().toLower(c.Caption) == QLocale().toLower(c.Probe);
      EXPECT_EQ(Names().GetItemByName(c.Probe, nullptr), same ? name : nullptr);
      EXPECT_EQ(Names().Contains(c.Probe, nullptr), same);
      EXPECT_EQ(Names().IndexOf(c.Probe), same ? 0 : -1);
      // A lookup with a sheet scope does not fall back to the workbook's name.
      EXPECT_EQ(Names().GetItemByName(c.Caption, Data), nullptr);
      // Deleting the object takes it out of the list and the index. The next round needs that:
      // several cases share the caption "Tax", and a name left behind would make Add throw and
      // shift the expected index 0.
      delete name;
      EXPECT_EQ(Names().GetItemByName(c.Caption, nullptr), nullptr);
    }
  }
  // The name is indexed under English rules and renamed under Turkish ones. If the rename folded
  // the old caption afresh, it would look for a dotless-i key, miss the entry made as "income" and
  // leave it pointing at the renamed object.
  QLocale::setDefault(QLocale(QLocale::English));
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Income"), QStringLiteral("=Data!$A$1"));
  QLocale::setDefault(QLocale(QLocale::Turkish));
  name->SetCaption(QStringLiteral("Revenue"));
  QLocale::setDefault(QLocale(QLocale::English));
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("income"), nullptr), nullptr);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("REVENUE"), nullptr), name);
}

TEST_P(TDefinedNamesTest, RenamingUpdatesEveryTokenAndTheIndex)
{
  if (!EngineWalksTokens()) GTEST_SKIP() << "the engine does not walk its tokens yet";
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Total"), QStringLiteral("=Data!$A$1"));
  ASSERT_TRUE(SetFormula(Data->Cell("B1"), QStringLiteral("=Total*2")));
  // A caption that differs only in case is taken as no change: no error for clashing with itself,
  // and the stored spelling stays "Total".
  name->SetCaption(QStringLiteral("TOTAL"));
  EXPECT_EQ(name->Caption(), QStringLiteral("Total"));
  name->SetCaption(QStringLiteral("Grand"));
  EXPECT_EQ(name->Caption(), QStringLiteral("Grand"));
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("grand"), nullptr), name);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Total"), nullptr), nullptr);
  // The formula was typed with the old caption; its text now shows the new one without being set
  // again.
  EXPECT_EQ(Data->Cell("B1")->FormulaText(), QStringLiteral("=Grand*2"));
  // A failed rename keeps the old caption in the index.
  Names().Add(QStringLiteral("Other1"), QStringLiteral("=Data!$A$2"));
  // Two different refusals: "other1" is taken when case is ignored, and "B2" is a cell reference.
  EXPECT_THROW(name->SetCaption(QStringLiteral("other1")), EhxSpreadSheetDefinedNameError);
  EXPECT_THROW(name->SetCaption(QStringLiteral("B2")), EhxSpreadSheetDefinedNameError);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Grand"), nullptr), name);
}

TEST_P(TDefinedNamesTest, ScopeChangeMovesTheTokensThatNameIt)
{
  if (!IsFake()) GTEST_SKIP() << "a sheet-qualified name token is the fake's form";
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Rate"), QStringLiteral("=Data!$A$1"), Data);
  // The formula sits on Other but names the Rate of Data, so its token carries the sheet. The
  // scope change has to rewrite that qualifier, or the formula would go on asking Data for a name
  // that has left it.
  ASSERT_TRUE(SetFormula(Other->Cell("A1"), QStringLiteral("=Data!Rate+1")));
  name->SetScope(Other);
  EXPECT_EQ(name->Scope(), Other);
  EXPECT_EQ(Other->Cell("A1")->FormulaText(), QStringLiteral("=Other!Rate+1"));
  // The index entry moves with the scope: found under the new sheet, gone from the old one.
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Rate"), Other), name);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Rate"), Data), nullptr);
}

// ---------------------------------------------------------------------------------------------
// References, comments, texts

TEST_P(TDefinedNamesTest, ReferenceThatDoesNotParseAddsNoName)
{
  try {
    Names().Add(QStringLiteral("Bad"), QStringLiteral("(A1"));
    FAIL() << "accepted";
  } catch (const EhxSpreadSheetError& E) {
    // The text was given without "=", yet the message quotes "=(A1": the prefix is added before
    // parsing.
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The \"=(A1\" reference at position"))) << E.Message().toStdString();
  }
  // Both the list and the index are checked, since a name entered in one before its reference was
  // parsed could linger there after the exception.
  EXPECT_EQ(Names().Count(), 0);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Bad"), nullptr), nullptr);
  EXPECT_THROW(Names().AddOrSet(QStringLiteral("Bad"), QStringLiteral("=(A1"), nullptr), EhxSpreadSheetError);
  EXPECT_EQ(Names().Count(), 0);
}

TEST_P(TDefinedNamesTest, ReferenceTextIsTrimmedAndPrefixed)
{
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Range"), QStringLiteral("  Data!$A$1:$B$4 "));
  EXPECT_EQ(name->Reference(), QStringLiteral("=Data!$A$1:$B$4"));
  // Kept to compare addresses: the next text differs from the current one only in letter case, and
  // setting it must leave the existing formula object in place.
  ThxSpreadSheetDefinedNameFormula* formula = name->Formula();
  name->SetReference(QStringLiteral("=data!$a$1:$b$4"));
  EXPECT_EQ(name->Formula(), formula);
  // A bad text leaves the formula as it was.
  EXPECT_THROW(name->SetReference(QStringLiteral("=(1")), EhxSpreadSheetError);
  EXPECT_EQ(name->Reference(), QStringLiteral("=Data!$A$1:$B$4"));
  // "range" finds the existing Range, so AddOrSet changes its reference and returns the same
  // object instead of adding a second name.
  ThxSpreadSheetDefinedName* set = Names().AddOrSet(QStringLiteral("range"), QStringLiteral("=Other!$C$3"), nullptr);
  EXPECT_EQ(set, name);
  EXPECT_EQ(name->Reference(), QStringLiteral("=Other!$C$3"));
  // An empty reference is allowed and makes a name without a formula. Formula() is then null, and
  // the text getters answer with an empty string, so callers must check the pointer before using
  // it.
  ThxSpreadSheetDefinedName* empty = Names().Add(QStringLiteral("Empty"), QString());
  EXPECT_EQ(empty->Formula(), nullptr);
  EXPECT_EQ(empty->Reference(), QString());
  EXPECT_EQ(empty->ValueAsText(), QString());
}

TEST_P(TDefinedNamesTest, ReferenceToADeletedAreaReadsAsRefError)
{
  if (!EngineWalksTokens()) GTEST_SKIP() << "the engine does not walk its tokens yet";
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Cell"), QStringLiteral("=Data!$C$3"));
  // The deleted area is C3 alone, column 2 and row 2, exactly the cell the name refers to. The
  // name survives, and its text is then "#REF!" with no leading "=".
  Controller().UpdateReferences(Data, TRect(2, 2, 2, 2), urmDelete, TPoint(-1, 2));
  EXPECT_EQ(name->Reference(), QStringLiteral("#REF!"));
}

TEST_P(TDefinedNamesTest, CommentIsKeptOnOneLine)
{
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Note"), QString());
  // Holds all three line endings. CR LF must give one space, not two, and the outer blanks are
  // trimmed.
  name->SetComment(QStringLiteral("  first\r\nsecond\nthird\rfourth  "));
  EXPECT_EQ(name->Comment(), QStringLiteral("first second third fourth"));
}

TEST_P(TDefinedNamesTest, ToStringQualifiesAndQuotes)
{
  EXPECT_EQ(Names().Add(QStringLiteral("Rate"), QString())->ToString(), QStringLiteral("Rate"));
  EXPECT_EQ(Names().Add(QStringLiteral("Rate"), QString(), Data)->ToString(), QStringLiteral("Data!Rate"));
  SpreadSheet->Sheet(0)->SetCaption(QStringLiteral("My Sheet"));
  // This sheet cannot be Data, which already has a Rate from the line above; a second one in the
  // same scope would be refused.
  EXPECT_EQ(Names().Add(QStringLiteral("Rate"), QString(), SpreadSheet->Sheet(0))->ToString(), QStringLiteral("'My Sheet!Rate'"));
}

TEST_P(TDefinedNamesTest, IsCellReference)
{
  if (!EngineWalksTokens()) GTEST_SKIP() << "the engine does not walk its tokens yet";
  ThxSpreadSheetDefinedName* plain = Names().Add(QStringLiteral("Plain"), QStringLiteral("=Other!$B$2:$C$5"));
  ThxSpreadSheetDefinedName* sum = Names().Add(QStringLiteral("Sum_"), QStringLiteral("=SUM(Other!$B$2:$C$5)"));
  // The form with arguments also returns the area and its sheet: B2:C5 is columns 1 to 2 and rows
  // 1 to 4. The same area inside SUM is a calculation and does not count, and neither does a name
  // without a formula.
  EXPECT_TRUE(plain->IsCellReference());
  TRect area;
  ThxSpreadSheetCustomView* view = nullptr;
  EXPECT_TRUE(plain->IsCellReference(area, view));
  EXPECT_EQ(area, TRect(1, 1, 2, 4));
  EXPECT_EQ(view, Other);
  EXPECT_FALSE(sum->IsCellReference());
  EXPECT_FALSE(Names().Add(QStringLiteral("None"), QString())->IsCellReference(area, view));
}

TEST_P(TDefinedNamesTest, ValueTextOfANameThatNeedsItselfIsEmpty)
{
  if (!IsFake()) GTEST_SKIP() << "drives the engine's value text";
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Self"), QStringLiteral("=1"));
  auto& formula = static_cast<TFakeFormula&>(name->Formula()->Formula());
  QString seenInside = QStringLiteral("unset");
  // The hook asks the name for its value while that value is being computed. The inner call must
  // return an empty text instead of entering the formula again, so the outer result is "[" + "" +
  // "]".
  formula.OnGetValueAsText = [&] {
    seenInside = name->ValueAsText();
    return QStringLiteral("[") + seenInside + u']';
  };
  // Drops a value that may already be held; otherwise the first read could be answered without
  // calling the hook.
  name->Formula()->ClearResult();
  const int before = formula.ValueAsTextCount;
  EXPECT_EQ(name->ValueAsText(), QStringLiteral("[]"));
  EXPECT_EQ(seenInside, QString());
  EXPECT_EQ(name->ValueAsText(), QStringLiteral("[]"));
  // Two reads from outside and one from inside cost a single computation: the inner call was cut
  // short and the second read used the kept text.
  EXPECT_EQ(formula.ValueAsTextCount, before + 1);
  // A calculation computes it again.
  SpreadSheet->BeginUpdate();
  Controller().Calculate();
  EXPECT_EQ(formula.ValueAsTextCount, before + 2);
  SpreadSheet->CancelUpdate();
}

// ---------------------------------------------------------------------------------------------
// Sheets that go, loading

TEST_P(TDefinedNamesTest, NamesOfADeletedSheetMoveToTheWorkbook)
{
  Names().Add(QStringLiteral("Total"), QStringLiteral("=Data!$A$1"));
  ThxSpreadSheetDefinedName* clash = Names().Add(QStringLiteral("Total"), QStringLiteral("=Other!$A$1"), Other);
  ThxSpreadSheetDefinedName* alone = Names().Add(QStringLiteral("Local"), QStringLiteral("=Data!$B$1"), Other);
  QStringList warnings;
  // Installed before the sheet is deleted, as the warning is raised during the deletion.
  Names().OnWarning = [&](ThxSpreadSheetDefinedNames*, const QString& AMessage) { warnings << AMessage; };
  SpreadSheet->DeleteSheet(Other);
  // The sheet is gone, so the fixture's pointer would dangle.
  Other = nullptr;
  EXPECT_EQ(Names().Count(), 3);
  EXPECT_EQ(alone->Scope(), nullptr);
  EXPECT_EQ(alone->Caption(), QStringLiteral("Local"));
  EXPECT_EQ(clash->Scope(), nullptr);
  // The workbook already has a Total, so the name from the sheet is numbered to Total_1 and a
  // warning tells of it. Local meets no clash and moves silently under its own caption, hence one
  // warning and not two.
  EXPECT_EQ(clash->Caption(), QStringLiteral("Total_1"));
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Total_1"), nullptr), clash);
  // ASSERT, because first() on an empty list is undefined.
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings.first().contains(QStringLiteral("Total_1")));
}

// A file may hold a built-in name (its code as the caption) for the workbook and for a sheet:
// deleting the sheet, or loading another file, must not try to number the code.
TEST_P(TDefinedNamesTest, ABuiltInNameOfADeletedSheetGoesWithItWhenTheWorkbookHasItToo)
{
  const QString printArea(QChar(6));
  ThxSpreadSheetDefinedName* kept = Names().Add(printArea, QStringLiteral("=Data!$A$1"));
  // The workbook and the sheet both hold the one-character caption. Numbering it as Total is
  // numbered would put text behind the code, which the caption rules refuse, so the sheet's name
  // is dropped and the workbook's stays untouched.
  Names().Add(printArea, QStringLiteral("=Other!$A$1:$B$2"), Other);
  SpreadSheet->DeleteSheet(Other);
  Other = nullptr;
  ASSERT_EQ(Names().Count(), 1);
  EXPECT_EQ(Names().GetName(0), kept);
  EXPECT_EQ(kept->Scope(), nullptr);
  EXPECT_EQ(kept->Caption(), printArea);
}

TEST_P(TDefinedNamesTest, ReprocessingParsesEveryReferenceAgain)
{
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Range"), QStringLiteral("=Data!$A$1:$B$2"));
  // A name without a formula has nothing to parse, and the pass has to get over it.
  Names().Add(QStringLiteral("Empty"), QString());
  // A new formula may land at the old one's address, so the parses are counted where the fake
  // engine can count them.
  const int parsesBefore = FFake.ParseCount;
  Names().ReprocessReferences();
  EXPECT_NE(name->Formula(), nullptr);
  if (IsFake()) {
    // A lower bound only: Range must be parsed at least once more, and further parses by the
    // engine are no failure.
    EXPECT_GE(FFake.ParseCount, parsesBefore + 1);
  }
  EXPECT_EQ(name->Reference(), QStringLiteral("=Data!$A$1:$B$2"));
}

TEST_P(TDefinedNamesTest, DestroyingANameClearsTheResults)
{
  if (!IsFake()) GTEST_SKIP() << "reads the fake's records";
  ASSERT_TRUE(SetFormula(Data->Cell("A1"), QStringLiteral("=1")));
  Names().Add(QStringLiteral("Gone"), QStringLiteral("=2"));
  const int before = FakeController().ClearResultsCount;
  Names().Delete(0);
  EXPECT_EQ(Names().Count(), 0);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Gone"), nullptr), nullptr);
  // Formulas may hold results that used the deleted name, so one deletion must clear them, and
  // exactly once.
  EXPECT_EQ(FakeController().ClearResultsCount, before + 1);
}

// Clearing the list (closing the workbook) frees every name in one pass: the results are cleared
// and the change announced once, not once per name; a name deleted alone leaves the others found.
TEST_P(TDefinedNamesTest, ClearingFreesEveryNameInOnePass)
{
  if (!IsFake()) GTEST_SKIP() << "reads the fake's records";
  struct TNamesListener : IhxSpreadSheetListener2 {
    void ActiveSheetChanged(ThxCustomSpreadSheet*) override {}
    void DefinedNamesChanged(ThxCustomSpreadSheet*) override { ++Count; }
    int Count = 0;
  } listener;
  // Even numbers go to the workbook and odd ones to Data, each with its own number as the
  // reference, so that a lookup returning the wrong name shows in its text.
  for (int i = 0; i < 50; ++i) Names().Add(QStringLiteral("Name_%1").arg(i), QStringLiteral("=%1").arg(i), i % 2 ? Data : nullptr);
  Names().Delete(Names().IndexOf(QStringLiteral("name_10")));
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("NAME_10"), nullptr), nullptr);
  // The first and last names and both neighbours of the deleted one. Names behind position 10 have
  // moved up by one, so an index that kept old positions would return 12 for 11 or run past the
  // end for 49.
  for (const int i : {0, 9, 11, 49}) {
    ThxSpreadSheetDefinedName* name = Names().GetItemByName(QStringLiteral("name_%1").arg(i), i % 2 ? Data : nullptr);
    ASSERT_NE(name, nullptr) << i;
    EXPECT_EQ(name->Reference(), QStringLiteral("=%1").arg(i));
  }
  // Added after the names are, so just the announcement of Clear is counted, and removed again
  // before the local listener goes out of scope.
  SpreadSheet->AddListener(&listener);
  const int before = FakeController().ClearResultsCount;
  Names().Clear();
  SpreadSheet->RemoveListener(&listener);
  EXPECT_EQ(Names().Count(), 0);
  EXPECT_EQ(Names().IndexOf(QStringLiteral("Name_0")), -1);
  // Two separate promises: one clearing of results and one announcement for 49 names, where
  // deleting them singly would clear the results 49 times.
  EXPECT_EQ(FakeController().ClearResultsCount, before + 1);
  EXPECT_EQ(listener.Count, 1);
  // The index is empty too: the captions can be given again.
  EXPECT_NE(Names().Add(QStringLiteral("Name_0"), QStringLiteral("=1")), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Stream form

TEST_P(TDefinedNamesTest, StreamRoundTripsByteForByte)
{
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Range"), QStringLiteral("=Data!$A$1:$B$2"), Other);
  name->SetComment(QStringLiteral("the range"));
  Names().Add(QStringLiteral("Empty"), QString());
  const QByteArray bytes1 = Save(name, 14);
  const QByteArray bytes2 = Save(Names().GetName(1), 14);
  // The captions must be free before the bytes are read back into the same workbook. The sheets
  // stay, since the stream stores the scope as a sheet index and Range has to find Other again.
  Names().Clear();
  ThxSpreadSheetDefinedName* read1 = Load(bytes1, 14);
  ThxSpreadSheetDefinedName* read2 = Load(bytes2, 14);
  EXPECT_EQ(read1->Caption(), QStringLiteral("Range"));
  EXPECT_EQ(read1->Scope(), Other);
  EXPECT_EQ(read1->Reference(), QStringLiteral("=Data!$A$1:$B$2"));
  EXPECT_EQ(read1->Comment(), QStringLiteral("the range"));
  EXPECT_EQ(read2->Formula(), nullptr);
  // Saving what was read must give the same bytes, which also covers fields without a check of
  // their own above.
  EXPECT_EQ(Save(read1, 14), bytes1);
  EXPECT_EQ(Save(read2, 14), bytes2);
}

TEST_P(TDefinedNamesTest, StreamBeforeVersionFourteenHasNoComment)
{
  ThxSpreadSheetDefinedName* name = Names().Add(QStringLiteral("Range"), QStringLiteral("=Data!$A$1"));
  name->SetComment(QStringLiteral("dropped"));
  QByteArray bytes = Save(name, 13);
  Names().Clear();
  // The writer always adds the comment and the hidden flag; an old reader stops before them.
  hxMemoryStream stream(bytes);
  hxStreamReader reader(stream, 13);
  ThxSpreadSheetDefinedName* read = Names().AddFromStream(reader);
  EXPECT_EQ(read->Comment(), QString());
  // What the version 13 reader leaves behind is the comment and the flag: 4 bytes of length, 7
  // characters of 2 bytes and 1 byte for hidden, 19 in all.
  EXPECT_EQ(stream.Remaining(), 4 + 2 * QStringLiteral("dropped").size() + 1);
}

TEST_P(TDefinedNamesTest, StreamKeepsTheHiddenFlagFromVersionNineteen)
{
  Names().Add(QStringLiteral("Orders"), QStringLiteral("=Data!$A$1:$A$3"))->SetHidden(true);
  const QByteArray bytes = Save(Names().GetName(0), 19);
  // The same bytes are read under both versions. Version 18 leaves the last byte unread and the
  // name visible; 19 consumes everything and restores the flag.
  for (const quint32 version : {18u, 19u}) {
    SCOPED_TRACE(version);
    Names().Clear();
    hxMemoryStream stream(bytes);
    hxStreamReader reader(stream, version);
    ThxSpreadSheetDefinedName* read = Names().AddFromStream(reader);
    EXPECT_EQ(read->Hidden(), version >= 19);
    EXPECT_EQ(read->Reference(), QStringLiteral("=Data!$A$1:$A$3"));
    EXPECT_EQ(stream.Remaining(), version >= 19 ? 0 : 1);
  }
}

TEST_P(TDefinedNamesTest, StreamScopeIndexIsChecked)
{
  // -1 stands for the workbook, so -2 is the first bad value below, and 3 is just past the last
  // sheet. An unchecked index would reach outside the sheet list.
  for (const int index : {-2, 3, 1000}) {
    SCOPED_TRACE(index);
    hxMemoryStream stream;
    hxStreamWriter writer(stream, 14);
    // The record is written by hand because Save cannot produce a bad index. The order is caption,
    // scope index, whether a reference follows, the reference if so, and the comment; the hidden
    // flag is not read at version 14.
    writer.WriteWideString(QStringLiteral("Name"));
    writer.WriteInteger(index);
    writer.WriteBoolean(false);
    writer.WriteWideString(QString());
    hxMemoryStream input(stream.Data());
    hxStreamReader reader(input, 14);
    try {
      Names().AddFromStream(reader);
      ADD_FAILURE() << "accepted";
    } catch (const EhxSpreadSheetFormatError& E) {
      EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted));
    }
  }
  EXPECT_EQ(Names().Count(), 0);
}

TEST_P(TDefinedNamesTest, StreamNameWithBadReferenceIsNotAdded)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, 14);
  writer.WriteWideString(QStringLiteral("Name"));
  writer.WriteInteger(-1);
  // True announces a reference, and the text after it does not parse. Caption and scope were read
  // without trouble by then, yet the failure must leave no half-made name in the list or the
  // index.
  writer.WriteBoolean(true);
  writer.WriteWideString(QStringLiteral("=(A1"));
  writer.WriteWideString(QString());
  hxMemoryStream input(stream.Data());
  hxStreamReader reader(input, 14);
  EXPECT_THROW(Names().AddFromStream(reader), EhxSpreadSheetError);
  EXPECT_EQ(Names().Count(), 0);
  EXPECT_EQ(Names().GetItemByName(QStringLiteral("Name"), nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Names from header cells

TEST_P(TDefinedNamesTest, NamesFromHeaderCells)
{
  // A1:C4 with column labels in row 1 and row labels in column A.
  Data->Cell("B1")->String = QStringLiteral("Qty");
  Data->Cell("C1")->String = QStringLiteral("Unit price");
  Data->Cell("A2")->String = QStringLiteral("AB12");
  Data->Cell("A3")->String = QStringLiteral("Apples");
  // The corner cell belongs to both header lines. With both flags set it names the block inside
  // the headers, B2:C4.
  Data->Cell("A1")->String = QStringLiteral("Table");
  // Occupies a caption that the label in A3 will ask for. The existing name must keep its own
  // reference, and the clash must not stop the other labels from being added.
  Names().Add(QStringLiteral("Apples"), QStringLiteral("=Data!$Z$1"));
  Names().AddFromSelection(Data, {TRect(0, 0, 2, 3)}, hxDefinedNameHeaderLeft | hxDefinedNameHeaderTop);
  // Returns a marker for a missing name, so a failed check shows "(none)" instead of crashing on a
  // null pointer.
  auto reference = [&](const char* ACaption) {
    ThxSpreadSheetDefinedName* name = Names().GetItemByName(QString::fromLatin1(ACaption), nullptr);
    return name ? name->Reference() : QStringLiteral("(none)");
  };
  EXPECT_EQ(reference("Table"), QStringLiteral("=Data!$B$2:$C$4"));
  EXPECT_EQ(reference("Qty"), QStringLiteral("=Data!$B$2:$B$4"));
  EXPECT_EQ(reference("Unit_price"), QStringLiteral("=Data!$C$2:$C$4"));
  // AB12 would read as a cell reference, so an underscore is added. Its row is 2, and the label
  // column itself is left out of the area.
  EXPECT_EQ(reference("AB12_"), QStringLiteral("=Data!$B$2:$C$2"));
  // Taken already at workbook level; A4 holds no string.
  EXPECT_EQ(reference("Apples"), QStringLiteral("=Data!$Z$1"));
  // Apples from before plus Table, Qty, Unit_price and AB12_.
  EXPECT_EQ(Names().Count(), 5);
  // No flags, or nothing left of the area: nothing.
  Names().AddFromSelection(Data, {TRect(0, 0, 2, 3)}, 0);
  Names().AddFromSelection(Data, {TRect(0, 0, 0, 3)}, hxDefinedNameHeaderLeft);
  EXPECT_EQ(Names().Count(), 5);
}

// ---------------------------------------------------------------------------------------------
// External links

TEST_P(TDefinedNamesTest, ExternalLinks)
{
  ThxSpreadSheetExternalLinks& links = SpreadSheet->ExternalLinks();
  ThxSpreadSheetExternalLink* first = links.Add(QStringLiteral("C:\\Books\\Prices.xlsx"));
  // Targets are not unique: one that differs only in case becomes a second link. The lookup
  // ignores case too and returns the earlier of the two, so the second is reached by index.
  ThxSpreadSheetExternalLink* second = links.Add(QStringLiteral("c:\\books\\prices.xlsx"));
  EXPECT_EQ(links.Count(), 2);
  EXPECT_EQ(links.GetLinkByTarget(QStringLiteral("C:\\BOOKS\\PRICES.XLSX")), first);
  EXPECT_EQ(links.GetLinkByTarget(QStringLiteral("other")), nullptr);
  EXPECT_EQ(links.GetItem(1), second);
  // An index past the end gives null, not an exception.
  EXPECT_EQ(links.GetItem(2), nullptr);
  EXPECT_EQ(second->ActualTarget(), QStringLiteral("c:\\books\\prices.xlsx"));
  // What the engine sees of them.
  EXPECT_EQ(Controller().ExternalLink(0), first);
  EXPECT_EQ(Controller().ExternalLinkIndex(second), 1);
  EXPECT_EQ(Controller().ExternalLinkTarget(first), first->Target());
  // A token still holding the link sees the invalid-object instance once the link goes.
  Ref<IhxSpreadSheetObjectLink> held(first->GetObjectLink());
  EXPECT_EQ(held->GetObject(), static_cast<ThxObject*>(first));
  // Destroys the link while held still refers to its object link. The object link outlives it and
  // then answers with the invalid-object instance, so a token never gets a dangling pointer; first
  // itself must not be used from here on.
  links.Delete(0);
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsInvalid(held->GetObject()));
  EXPECT_EQ(links.Count(), 1);
}

}  // namespace
