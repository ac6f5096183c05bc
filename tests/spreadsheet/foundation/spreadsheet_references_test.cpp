/*
 * Tests cell references from text to numbers and back: parsing A1 and R1C1 notation, writing cells
 * and areas, adjusting references when rows are deleted, inserted or moved, and quoting sheet
 * names. The common currency is TRef, one row or column part that packs a signed offset with flags
 * for absolute, all items and error. The parser fills two such parts, ActualValue resolves a part
 * against an origin, and the text builders turn parts into notation again. Most tests run tables
 * of cases; only the allocation test relies on shared state, a counter and the flag that arms it.
 */
#include "spreadsheet/foundation/spreadsheet_references.h"

#include "spreadsheet/foundation/formula_engine_services.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header does not ship with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

using TRef = ThxSpreadSheetReference;

// Row and Column carry a meaning only when Ok is true.
struct ParsedReference {
  bool Ok = false;
  TRef Row, Column;
  int EndPos = 0;
};

// The position is both input and output: it enters as the 1-based start and leaves one past the
// last character read, so "A1" ends at 3. The length passed after it is the last position the
// parser may read.
ParsedReference ParseText(const QString& AText, bool AR1C1)
{
  ParsedReference r;
  r.EndPos = 1;
  r.Ok = ThxSpreadSheetReferenceParser::Parse(AText, AR1C1, r.EndPos, int(AText.size()), r.Row, r.Column);
  return r;
}

// How a part was read: "abs 3", "rel -1", "all", for compact tables.
std::string DescribeReference(TRef APart)
{
  // Has to come first: TRef::AllItems() holds offset 0 without the absolute flag and would
  // otherwise be described as "rel 0".
  if (APart.IsAllItems()) return "all";
  return (APart.IsAbsolute() ? "abs " : "rel ") + std::to_string(APart.Offset());
}

// Rows of the scanner tables. For a text that must be refused, the last three fields are
// placeholders that the test does not look at.
struct ScanCase {
  const char* Text;
  bool R1C1;
  bool Ok;
  const char* Row;
  const char* Column;
  int EndPos;  // position after the reference
};

class ReferenceScannerTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ReferenceScannerTable, ReadsTheReference)
{
  const ScanCase& c = GetParam();
  const ParsedReference r = ParseText(QString::fromLatin1(c.Text), c.R1C1);
  ASSERT_EQ(r.Ok, c.Ok) << c.Text;
  if (!c.Ok) return;
  EXPECT_EQ(DescribeReference(r.Row), c.Row) << c.Text;
  EXPECT_EQ(DescribeReference(r.Column), c.Column) << c.Text;
  EXPECT_EQ(r.EndPos, c.EndPos) << c.Text;
  EXPECT_FALSE(r.Row.IsError());
  EXPECT_FALSE(r.Column.IsError());
}

// Offsets are zero-based, so XFD1048576 gives row 1048575 and column 16383. A lone column or row
// leaves the other part as "all". Scanning stops in front of ":" or "+", which leaves a second
// corner to the caller. A4294967297 is 2^32 + 1: in wrapping 32-bit arithmetic it would turn into
// A1, so it must be refused.
INSTANTIATE_TEST_SUITE_P(
    A1, ReferenceScannerTable,
    ::testing::Values(ScanCase{"A1", false, true, "rel 0", "rel 0", 3}, ScanCase{"$A$1", false, true, "abs 0", "abs 0", 5},
                      ScanCase{"A$1", false, true, "abs 0", "rel 0", 4}, ScanCase{"$A1", false, true, "rel 0", "abs 0", 4},
                      ScanCase{"XFD1048576", false, true, "rel 1048575", "rel 16383", 11},
                      ScanCase{"C", false, true, "all", "rel 2", 2}, ScanCase{"3", false, true, "rel 2", "all", 2},
                      ScanCase{"$3", false, true, "abs 2", "all", 3}, ScanCase{"A$", false, true, "all", "rel 0", 3},
                      ScanCase{"B2:C3", false, true, "rel 1", "rel 1", 3}, ScanCase{"A1+", false, true, "rel 0", "rel 0", 3},
                      ScanCase{"AAAA1", false, false, "", "", 0}, ScanCase{"1A", false, false, "", "", 0},
                      ScanCase{"$", false, false, "", "", 0}, ScanCase{"", false, false, "", "", 0},
                      ScanCase{"A$$1", false, false, "", "", 0},
                      // Beyond the sheet: never wrapped into a valid index.
                      ScanCase{"XFE1", false, false, "", "", 0}, ScanCase{"A1048577", false, false, "", "", 0},
                      ScanCase{"A0", false, false, "", "", 0}, ScanCase{"A4294967297", false, false, "", "", 0},
                      ScanCase{"A99999999999999999999", false, false, "", "", 0}));

// A bare number is a 1-based absolute index, so R2C3 gives 1 and 2; a bracketed number is a signed
// distance taken as it stands. A letter without a number means distance 0, and a missing part
// means all items. Empty brackets count as 0 in R[]C, whereas RC[] is refused. ":" and "!" may
// follow a reference, a letter such as X may not.
INSTANTIATE_TEST_SUITE_P(
    R1C1, ReferenceScannerTable,
    ::testing::Values(ScanCase{"R2C3", true, true, "abs 1", "abs 2", 5}, ScanCase{"R[-1]C[2]", true, true, "rel -1", "rel 2", 10},
                      ScanCase{"R[+1]C", true, true, "rel 1", "rel 0", 7}, ScanCase{"R[1]C", true, true, "rel 1", "rel 0", 6},
                      ScanCase{"RC", true, true, "rel 0", "rel 0", 3}, ScanCase{"R", true, true, "rel 0", "all", 2},
                      ScanCase{"C5", true, true, "all", "abs 4", 3}, ScanCase{"R[]C", true, true, "rel 0", "rel 0", 5},
                      ScanCase{"R[-]C", true, true, "rel 0", "rel 0", 6}, ScanCase{"RC[-]", true, true, "rel 0", "rel 0", 6},
                      ScanCase{"R1C1:R2C2", true, true, "abs 0", "abs 0", 5}, ScanCase{"R1C1!", true, true, "abs 0", "abs 0", 5},
                      ScanCase{"R1048576C16384", true, true, "abs 1048575", "abs 16383", 15},
                      ScanCase{"R[-1048575]C[16383]", true, true, "rel -1048575", "rel 16383", 20},
                      ScanCase{"RC[]", true, false, "", "", 0}, ScanCase{"R1C1X", true, false, "", "", 0},
                      ScanCase{"X1", true, false, "", "", 0}, ScanCase{"R1[", true, false, "", "", 0},
                      ScanCase{"R[1", true, false, "", "", 0},
                      ScanCase{"R0C1", true, false, "", "", 0}, ScanCase{"R1048577C1", true, false, "", "", 0},
                      ScanCase{"R1C16385", true, false, "", "", 0}, ScanCase{"R[1048576]C", true, false, "", "", 0},
                      ScanCase{"RC[-99999999999]", true, false, "", "", 0}));

TEST(ReferenceScanner, HonoursTheSpanAndLeavesFailuresUntouched)
{
  const QString text = QStringLiteral("=SUM(B12:$C$3)");
  TRef row, column;
  // Position 6 is the "B" and 8 the "2" of B12, both 1-based and inclusive, so success leaves the
  // position at 9, on the colon.
  int pos = 6;
  ASSERT_TRUE(ThxSpreadSheetReferenceParser::ParseA1(text, pos, 8, row, column));
  EXPECT_EQ(pos, 9);
  EXPECT_EQ(row.Offset(), 11);
  pos = 10;
  ASSERT_TRUE(ThxSpreadSheetReferenceParser::ParseA1(text, pos, int(text.size()), row, column));
  EXPECT_EQ(pos, 14);
  EXPECT_EQ(DescribeReference(row), "abs 2");
  // A span limited to "B1" of "B12" reads B1; a span past the end of the text is cut to the text.
  pos = 6;
  ASSERT_TRUE(ThxSpreadSheetReferenceParser::ParseA1(text, pos, 7, row, column));
  EXPECT_EQ(row.Offset(), 0);
  pos = 10;
  ASSERT_TRUE(ThxSpreadSheetReferenceParser::ParseA1(QStringView(text).left(14), pos, 1000, row, column));
  EXPECT_EQ(pos, 14);
  // Positions start at 1, so 0 is refused. Position 1 is valid but holds "=", and the failed parse
  // leaves it where it was.
  pos = 0;
  EXPECT_FALSE(ThxSpreadSheetReferenceParser::ParseA1(text, pos, 3, row, column));
  pos = 1;
  EXPECT_FALSE(ThxSpreadSheetReferenceParser::ParseA1(text, pos, 3, row, column));
  EXPECT_EQ(pos, 1);
}

// Counts heap allocations (operator new and Qt's malloc alike) while a flag is set; needs the
// sanitizer runtime's allocation hooks.
std::atomic<int> gAllocations{0};
// Atomic because the hooks run on whichever thread allocates.
std::atomic<bool> gCountAllocations{false};

#if defined(__SANITIZE_ADDRESS__)
// Runs inside the allocator for each allocation of the process, so it must not allocate itself; it
// touches nothing but the two atomics.
void CountAllocation(const volatile void*, std::size_t)
{
  if (gCountAllocations) ++gAllocations;
}
// The installer takes both hooks as a pair; frees are not counted.
void IgnoreFree(const volatile void*) {}
bool InstallAllocationCounter()
{
  // The static makes the installation happen once per process. A second one would add the hook
  // again and count each allocation twice.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
  return installed;
}
#else
// Without the hooks the test is skipped instead of passing on a count that could not rise.
bool InstallAllocationCounter() { return false; }
#endif

TEST(ReferenceScanner, ParsingAPlainCellAllocatesNothing)
{
  const QString text = QStringLiteral("XFD1048576");
  const QString lower = QStringLiteral("$b$7");
  // Stands before the flag is raised, so neither the installation nor the skip message falls into
  // the counted section.
  if (!InstallAllocationCounter()) GTEST_SKIP() << "allocation hooks need the sanitizer runtime";
  TRef row, column;
  gAllocations = 0;
  gCountAllocations = true;
  int pos = 1;
  const bool ok = ThxSpreadSheetReferenceParser::Parse(text, false, pos, int(text.size()), row, column);
  const bool okLower = hxSpreadSheetTryParseReference(lower, false, row, column);
  // Counting stops before the expectations, whose own allocations would distort the result.
  gCountAllocations = false;
  EXPECT_TRUE(ok);
  // The counter itself sees a string being built.
  const int parsingAllocations = gAllocations;
  gCountAllocations = true;
  const QString built = ThxSpreadSheetReferenceAsString::Build(u"", row, column, 0, 0, false);
  gCountAllocations = false;
  // Both parses wrote to the same row and column, so this is the text of the second one, with its
  // lower-case letter normalised.
  EXPECT_EQ(built, QStringLiteral("$B$7"));
  EXPECT_GT(gAllocations, parsingAllocations);
  gAllocations = parsingAllocations;
  EXPECT_TRUE(okLower);
  EXPECT_EQ(gAllocations, 0);
}

TEST(ReferenceRecord, FlagsOffsetAndActualValue)
{
  TRef r = TRef::Create(5, true);
  // The offset fills the upper 32 bits and the flags the lower ones, where bit 0 means absolute.
  EXPECT_EQ(r.Value(), (std::uint64_t(5) << 32) | 1u);
  // An absolute part ignores the origin. Once relative, the same offset 5 resolves to 100 + 5.
  EXPECT_EQ(r.ActualValue(100), 5);
  r.SetIsAbsolute(false);
  EXPECT_EQ(r.ActualValue(100), 105);
  // hxMaxInt as offset stands for "all items". It resolves to itself whatever the origin, since
  // adding the origin would overflow. Setting an ordinary offset ends that state.
  r.SetOffset(hxMaxInt);
  EXPECT_TRUE(r.IsAllItems());
  EXPECT_EQ(r.ActualValue(3), hxMaxInt);
  r.SetOffset(-2);
  EXPECT_FALSE(r.IsAllItems());
  r.SetIsError(true);
  // The error flag wins over the arithmetic: the offset alone would give 3 - 2 = 1.
  EXPECT_EQ(r.ActualValue(3), -1);
  EXPECT_EQ(r.Flags(), TRef::FlagError);
  EXPECT_EQ(TRef::Invalid().Value(), std::uint64_t(0x80000000) << 32);
  EXPECT_EQ(TRef::AllItems().Value(), 2u);
  // The three-argument form takes an index, an origin and the highest index. Index 3 from origin 5
  // becomes relative -2, origin -1 asks for an absolute part, and an index above the limit, such
  // as 20000 over 16383, becomes all items.
  EXPECT_TRUE(TRef::Create(3, 5, 16383) == TRef::Create(-2, false));
  EXPECT_TRUE(TRef::Create(3, -1, 16383) == TRef::Create(3, true));
  EXPECT_TRUE(TRef::Create(20000, 0, 16383).IsAllItems());
  EXPECT_FALSE(TRef::Create(3, 5, 16383) == TRef::Create(3, true));

  TRef relative = TRef::Create(2, false);
  // Move changes relative parts only; an absolute one keeps its offset.
  relative.Move(3);
  EXPECT_EQ(relative.Offset(), 5);
  TRef absolute = TRef::Create(2, true);
  absolute.Move(3);
  EXPECT_EQ(absolute.Offset(), 2);
  // The origin comes first and the target second, so 4 seen from 10 is stored as -6. A negative
  // target cannot be expressed and sets the error flag.
  relative.SetActualValue(10, 4);
  EXPECT_EQ(relative.Offset(), -6);
  relative.SetActualValue(1, -3);
  EXPECT_TRUE(relative.IsError());
}

TEST(ColumnNames, LettersAndNumbers)
{
  // Column letters count in base 26 without a zero digit, so Z (25) is followed by AA (26). XFD is
  // 24 * 676 + 6 * 26 + 4 = 16384, which is index 16383.
  const std::pair<int, const char*> names[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"},
                                               {16383, "XFD"}};
  for (const auto& [index, name] : names) {
    EXPECT_EQ(ThxSpreadSheetColumnReferences::NameByIndex(index), QLatin1String(name));
    EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(QString::fromLatin1(name)), index);
  }
  // With the second argument true, columns are written and read as 1-based numbers, so index 4 is
  // "5" and the text "0" is invalid.
  EXPECT_EQ(ThxSpreadSheetColumnReferences::NameByIndex(4, true), QStringLiteral("5"));
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"ab"), 27);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"$B"), 1);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"A1"), -1);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"1"), -1);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"XFE"), -1);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u""), -1);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"7", true), 6);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::IndexByName(u"0", true), -1);
  EXPECT_EQ(ThxSpreadSheetColumnReferences::NameByIndex(-1), QString());
}

// An origin of -1 asks for absolute parts; any other origin is the cell from which relative
// distances are measured.
struct AreaTextCase {
  TRect Area;
  int RowOrigin, ColumnOrigin;
  bool R1C1;
  const char* Text;
};

TEST(ReferenceText, AreasCellsRowsAndColumns)
{
  // Areas are given as left, top, right, bottom. One that spans the full height is written as
  // columns only, one that spans the full width as rows only, but the whole sheet needs both
  // corners. An open end of hxMaxInt is cut to the last column or row, hence F3:XFD7. From origin
  // 5, indexes 1 and 3 become -4 and -2.
  const AreaTextCase cases[] = {
    {hxSpreadSheetMakeArea(1, 2, 1, 2), -1, -1, false, "$B$3"},
    {hxSpreadSheetMakeArea(1, 2, 1, 2), 0, 0, false, "B3"},
    {hxSpreadSheetMakeArea(0, 0, 0, 0), 0, 0, true, "RC"},
    {hxSpreadSheetMakeArea(1, 4, 1, 4), -1, -1, true, "R5C2"},
    {hxSpreadSheetMakeArea(1, 0, 3, hxSpreadSheetMaxRowIndex), 0, 0, false, "B:D"},
    {hxSpreadSheetMakeArea(1, 0, 3, hxMaxInt), -1, -1, false, "$B:$D"},
    {hxSpreadSheetMakeArea(0, 2, hxSpreadSheetMaxColumnIndex, 4), 0, 0, false, "3:5"},
    {hxSpreadSheetMakeArea(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex), 0, 0, false, "A1:XFD1048576"},
    {hxSpreadSheetMakeArea(0, 0, hxMaxInt, hxMaxInt), -1, -1, false, "$A$1:$XFD$1048576"},
    {hxSpreadSheetMakeArea(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex), -1, -1, true, "R1C1:R1048576C16384"},
    {hxSpreadSheetMakeArea(5, 2, hxMaxInt, 6), 0, 0, false, "F3:XFD7"},
        // The two all-items corners differ in their offsets, so both are written.
    {hxSpreadSheetMakeArea(1, 0, 1, hxSpreadSheetMaxRowIndex), -1, -1, true, "C2:C2"},
    {hxSpreadSheetMakeArea(0, 1, hxSpreadSheetMaxColumnIndex, 1), -1, -1, true, "R2:R2"},
    {hxSpreadSheetMakeArea(1, 1, 3, 3), 5, 5, true, "R[-4]C[-4]:R[-2]C[-2]"},
    {hxSpreadSheetMakeArea(0, 0, 1, 1), 0, 0, false, "A1:B2"},
  };
  for (const AreaTextCase& c : cases)
    EXPECT_EQ(hxSpreadSheetAreaReferenceFromOrigin(c.Area, c.R1C1, c.RowOrigin, c.ColumnOrigin), QLatin1String(c.Text))
        << c.Text;
}

TEST(ReferenceText, InvalidPartsAndCornerForms)
{
  TRef invalid = TRef::Create(1, false);
  invalid.SetIsError(true);
  // One invalid part turns the whole cell into #REF!, but the sheet prefix stays in front.
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::Build(u"Sheet1!", invalid, TRef::Create(0, true), 0, 0, false),
            QStringLiteral("Sheet1!#REF!"));
  // The text is #REF! in R1C1 notation too, although the distance -3 could be written: from row 1
  // it points to row -2, outside the sheet.
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::Build(u"", TRef::Create(-3, false), TRef::Create(0, true), 1, 0, true),
            QStringLiteral("#REF!"));
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::Build(u"", TRef::Create(-2, false), TRef::Create(3, false), 5, 5, true),
            QStringLiteral("R[-2]C[3]"));

  const TRef r = TRef::Create(0, false), c = TRef::Create(0, false);
  QString buffer = QStringLiteral("=");
  // Appends to the buffer, so the leading "=" survives. In A1 notation both corners are written
  // even when they are equal.
  ThxSpreadSheetReferenceAsString::BuildArea(buffer, u"", r, c, u"", r, c, 0, 0, false);
  EXPECT_EQ(buffer, QStringLiteral("=A1:A1"));
  buffer.clear();
  // R1C1 notation folds equal corners into one, provided that the second corner has no prefix of
  // its own; with "T!" both are written.
  ThxSpreadSheetReferenceAsString::BuildArea(buffer, u"S!", r, c, u"", r, c, 0, 0, true);
  EXPECT_EQ(buffer, QStringLiteral("S!RC"));
  buffer.clear();
  ThxSpreadSheetReferenceAsString::BuildArea(buffer, u"S!", r, c, u"T!", r, c, 0, 0, true);
  EXPECT_EQ(buffer, QStringLiteral("S!RC:T!RC"));
  // Here a single cell is folded in A1 notation as well, unlike the direct BuildArea call above.
  EXPECT_EQ(hxSpreadSheetAreaReferenceFromOrigin(hxSpreadSheetMakeArea(0, 0, 0, 0), false, 0, 0), QStringLiteral("A1"));
}

// Supplies a ready-made prefix: quotes and "!" are already part of the text and are written
// unchanged.
class FixedLink : public IhxSpreadSheetReferenceLink {
public:
  explicit FixedLink(QString AText) : FText(std::move(AText)) {}
  QString ToString() const override { return FText; }
  QString FText;
};

// Supplies a bare caption and the escape choice; the builder adds the quotes and the "!".
class FixedCaption : public IhxSpreadSheetViewCaption {
public:
  FixedCaption(QString ACaption, ThxDefaultBoolean AEscape) : FCaption(std::move(ACaption)), FEscape(AEscape) {}
  QString GetCaption() const override { return FCaption; }
  ThxDefaultBoolean GetEscape() const override { return FEscape; }
  QString FCaption;
  ThxDefaultBoolean FEscape;
};

TEST(ReferenceText, SheetPrefixes)
{
  const FixedLink link(QStringLiteral("'My Sheet'!"));
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::Build(&link, TRef::Create(2, true), TRef::Create(1, true), 0, 0, false),
            QStringLiteral("'My Sheet'!$B$3"));
  // A null link for the second corner means no prefix there, so the sheet is named once for the
  // whole area.
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildArea(&link, TRef::Create(0, false), TRef::Create(0, false), nullptr,
                                                       TRef::Create(1, false), TRef::Create(1, false), 0, 0, false),
            QStringLiteral("'My Sheet'!A1:B2"));
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildLinkReference(nullptr), QString());

  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildViewReference(QStringLiteral("O'Brien"), bTrue),
            QStringLiteral("'O''Brien'!"));
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildViewReference(QStringLiteral("Data"), bFalse), QStringLiteral("Data!"));
  // An empty caption gives no prefix at all, not a pair of empty quotes with "!".
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildViewReference(QString(), bTrue), QString());
  const FixedCaption caption(QStringLiteral("Data"), bFalse);
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildViewReference(&caption), QStringLiteral("Data!"));
  EXPECT_EQ(ThxSpreadSheetReferenceAsString::BuildViewReference(nullptr), QString());

  EXPECT_EQ(hxSpreadSheetCellReference(0, 0, false, QStringLiteral("O'Brien"), {croSheetName}),
            QStringLiteral("'O''Brien'!A1"));
  EXPECT_EQ(hxSpreadSheetCellReference(2, 1, false, QString(), {croAbsoluteColumn}), QStringLiteral("$B3"));
  EXPECT_EQ(hxSpreadSheetCellReference(2, 1, false, QString(), {croAbsoluteRow}), QStringLiteral("B$3"));
  // The sheet name is quoted on this path even though "S" does not need it. The area covers
  // columns 0 to 2 and rows 0 to 3, which puts R4C3 at the far corner.
  EXPECT_EQ(hxSpreadSheetAreaReference(hxSpreadSheetMakeArea(0, 0, 2, 3), true, {croAbsoluteColumn, croAbsoluteRow, croSheetName},
                                       QStringLiteral("S")),
            QStringLiteral("'S'!R1C1:R4C3"));
}

TEST(ReferenceText, SheetNamesThatMustBeQuoted)
{
  const QString breakChars = QStringLiteral("\t\n\r$\"!:'(){};,[]+-*/^&=<> %.");
  // "2019" and "_x" contain none of the break characters and still need quotes, so the first
  // character is judged separately. A leading non-ASCII letter, as in the last check, does not
  // force them.
  const std::pair<const char*, bool> names[] = {{"Sheet1", false}, {"My Sheet", true}, {"O'Brien", true},
                                                {"2019", true},    {"", false},         {"_x", true},
                                                {"A-B", true},     {"Data", false}};
  for (const auto& [name, escape] : names)
    EXPECT_EQ(ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(QString::fromUtf8(name), breakChars), escape)
        << name;
  EXPECT_FALSE(ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(QStringLiteral("Übersicht"), breakChars));
}

TEST(ReferenceText, ParsesTextsIntoCellsAndAreas)
{
  int row = 0, column = 0;
  EXPECT_TRUE(hxSpreadSheetTryStringToCellReference(u"b3", false, row, column));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 1);
  // In R1C1 notation a relative distance comes back as it stands, so a successful call can return
  // -1.
  EXPECT_TRUE(hxSpreadSheetTryStringToCellReference(u"r[-1]c", true, row, column));
  EXPECT_EQ(row, -1);
  EXPECT_EQ(column, 0);
  EXPECT_TRUE(hxSpreadSheetTryStringToCellReference(u"C", false, row, column));
  EXPECT_EQ(row, hxMaxInt);
  EXPECT_FALSE(hxSpreadSheetTryStringToCellReference(u"A1B", false, row, column));
  // This form has no result to test; it reports failure, here caused by the trailing space, as -1
  // in both values.
  hxSpreadSheetStringToCellReference(u"A1 ", row, column);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(column, -1);

  // Open ends are stored as hxMaxInt and not as the last sheet index. The text builder accepts
  // either form.
  EXPECT_EQ(hxSpreadSheetStringToArea(u"A:C"), hxSpreadSheetMakeArea(0, 0, 2, hxMaxInt));
  EXPECT_EQ(hxSpreadSheetStringToArea(u"A:A"), hxSpreadSheetMakeArea(0, 0, 0, hxMaxInt));
  EXPECT_EQ(hxSpreadSheetStringToArea(u"2:4"), hxSpreadSheetMakeArea(0, 1, hxMaxInt, 3));
  EXPECT_EQ(hxSpreadSheetStringToArea(u"B2:$D$5"), hxSpreadSheetMakeArea(1, 1, 3, 4));
  EXPECT_EQ(hxSpreadSheetStringToArea(u"B2"), hxSpreadSheetMakeArea(1, 1, 1, 1));
  // Exactly one or two complete corners are allowed; a dangling colon or a third corner makes the
  // whole area invalid.
  EXPECT_EQ(hxSpreadSheetStringToArea(u"B2:"), hxSpreadSheetInvalidArea());
  EXPECT_EQ(hxSpreadSheetStringToArea(u"B2:C3:D4"), hxSpreadSheetInvalidArea());
  EXPECT_EQ(hxSpreadSheetStringToArea(u"??"), hxSpreadSheetInvalidArea());
  TRect area;
  EXPECT_TRUE(hxSpreadSheetTryStringToArea(u"R1C1:R2C3", true, area));
  EXPECT_EQ(area, hxSpreadSheetMakeArea(0, 0, 2, 1));
}

// Index1 to Index2 is the band of rows affected. NewIndex1 is -1 when the band is deleted,
// otherwise the row to which Index1 moves. Changed is the expected return value and Result the row
// referenced afterwards.
struct UpdateCase {
  const char* Name;
  int Index;  // absolute index referenced
  int Index1, Index2, NewIndex1;
  bool Changed, Error;
  int Result;
};

TEST(ReferenceUpdate, FollowsDeletedAndInsertedRows)
{
  // Deleting rows 3 to 7 removes five rows, so row 9 becomes 4. For an insertion, NewIndex1 -
  // Index1 is the shift: 5 - 3 = 2 takes row 3 to 5 and leaves row 2 alone.
  const UpdateCase cases[] = {
    {"deleted row", 5, 3, 7, -1, true, true, -1},
    {"row below the band", 9, 3, 7, -1, true, false, 4},
    {"row above the band", 2, 3, 7, -1, false, false, 2},
    {"inserted at the row", 3, 3, 4, 5, true, false, 5},
    {"inserted below the row", 2, 3, 4, 5, false, false, 2},
    {"moved up", 6, 4, 6, 2, true, false, 4},
  };
  for (const UpdateCase& c : cases) {
    for (const bool absolute : {true, false}) {
      // The relative twin points to the same row as the absolute part, so one expected result
      // serves both. Row 9 is offset 8 from anchor 1 and ends as offset 3, again row 4.
      TRef r = absolute ? TRef::Create(c.Index, true) : TRef::Create(c.Index - 1, false);  // anchor row 1
      EXPECT_EQ(r.UpdateReference(1, c.Index1, c.Index2, c.NewIndex1, true, false), c.Changed) << c.Name;
      EXPECT_EQ(r.IsError(), c.Error) << c.Name;
      EXPECT_EQ(r.ActualValue(1), c.Result) << c.Name;
      EXPECT_EQ(r.IsAbsolute(), absolute) << c.Name;
    }
  }
  // Origin and reference below the band move together: a relative distance stays.
  TRef r = TRef::Create(2, false);
  // The last two arguments say whether the reference and the origin take part in the move. Here
  // origin 10 goes to 5 and target 12 to 7, so offset 2 stays right and nothing is reported as
  // changed.
  EXPECT_FALSE(r.UpdateReference(10, 3, 7, -1, true, true));
  EXPECT_EQ(r.ActualValue(5), 7);
  // The origin moves, the reference stays: the distance grows.
  r = TRef::Create(-5, false);
  // The target is row 10 - 5 = 5 and does not move, while the origin goes from 10 to 5, which
  // leaves a distance of 0.
  EXPECT_TRUE(r.UpdateReference(10, 3, 7, -1, false, true));
  EXPECT_EQ(r.Offset(), 0);
  // A band whose new place equals its old one is no move, even with both sides taking part.
  EXPECT_FALSE(r.UpdateReference(10, 3, 3, 3, true, true));
  TRef all = TRef::AllItems();
  EXPECT_FALSE(all.UpdateReference(0, 0, 3, -1, true, true));
  EXPECT_TRUE(all == TRef::AllItems());
}

TEST(ReferenceUpdate, FollowsChangesOfAnArea)
{
  struct AreaCase {
    const char* Name;
    int First, Last, Index1, Index2, NewIndex1;
    bool Error;
    int NewFirst, NewLast;
  };
  // An area is lost only if the deleted band covers it completely; otherwise it shrinks to what
  // remains. For 4 to 10 with 3 to 7 deleted, the first row lands on 3, where the band began, and
  // the last on 10 - 5 = 5. An insertion inside the area moves only its end, from 5 to 7.
  const AreaCase cases[] = {
    {"tail deleted", 1, 5, 3, 7, -1, false, 1, 2},
    {"head deleted", 4, 10, 3, 7, -1, false, 3, 5},
    {"middle deleted", 1, 10, 3, 7, -1, false, 1, 5},
    {"all deleted", 3, 7, 3, 7, -1, true, -1, -1},
    {"inside deleted", 4, 6, 3, 7, -1, true, -1, -1},
    {"below deleted", 8, 9, 3, 7, -1, false, 3, 4},
    {"inserted inside", 1, 5, 3, 4, 5, false, 1, 7},
    {"inserted above", 4, 5, 3, 4, 5, false, 6, 7},
  };
  for (const AreaCase& c : cases) {
    TRef first = TRef::Create(c.First, true), last = TRef::Create(c.Last, true);
    // Called on the first corner, but it also rewrites the last one passed in, so that both
    // corners stay consistent and fail together.
    EXPECT_TRUE(first.UpdateAreaReference(0, c.Index1, c.Index2, c.NewIndex1, last, true, false)) << c.Name;
    EXPECT_EQ(first.IsError(), c.Error) << c.Name;
    EXPECT_EQ(last.IsError(), c.Error) << c.Name;
    EXPECT_EQ(first.ActualValue(0), c.NewFirst) << c.Name;
    EXPECT_EQ(last.ActualValue(0), c.NewLast) << c.Name;
  }
  TRef first = TRef::Create(1, true), last = TRef::Create(2, true);
  EXPECT_FALSE(first.UpdateAreaReference(0, 5, 7, -1, last, true, false));
  TRef all = TRef::AllItems();
  // An all-items end leaves the area as it is, although the deleted band covers its first row.
  EXPECT_FALSE(first.UpdateAreaReference(0, 0, 7, -1, all, true, false));
}

class Caption : public IhxSpreadSheetViewCaption {
public:
  QString GetCaption() const override { return QStringLiteral("Sheet 1"); }
  ThxDefaultBoolean GetEscape() const override { return bTrue; }
};

TEST(ReferencePath, ChainOfCells)
{
  const Caption sheet;
  // The row comes before the column, so 2, 1 is B3. Each node owns its successor through FNext,
  // and Add puts a new node at the end of the chain.
  ThxSpreadSheetReferencePath path(2, 1, &sheet);
  EXPECT_EQ(path.ToString(), QStringLiteral("'Sheet 1'!B3"));
  path.Add(0, 0, nullptr);
  path.Add(4, 4, &sheet);
  ASSERT_TRUE(path.FNext && path.FNext->FNext);
  EXPECT_EQ(path.FNext->ToString(), QStringLiteral("A1"));
  path.Remove(4, 4, nullptr);  // the sheet differs: nothing happens
  EXPECT_TRUE(path.FNext->FNext);
  path.Remove(4, 4, &sheet);
  EXPECT_FALSE(path.FNext->FNext);
  path.Remove(0, 0, nullptr);
  EXPECT_FALSE(path.FNext);
  path.Remove(2, 1, &sheet);  // never the node called
  EXPECT_EQ(path.FRow, 2);
  // A long chain is freed without deep recursion.
  ThxSpreadSheetReferencePath* last = &path;
  // No expectation follows: the check is that path can be destroyed at the end of the test. Plain
  // nested unique_ptr destruction would recurse once per node and could exhaust the stack.
  for (int i = 0; i < 200000; ++i) {
    last->FNext = std::make_unique<ThxSpreadSheetReferencePath>(i, 0, nullptr);
    last = last->FNext.get();
  }
}

TEST(ReferenceTextHelpers, QuotesAndCaptions)
{
  EXPECT_EQ(hxSpreadSheetQuoteString(u"O'Brien", u'\''), QStringLiteral("'O''Brien'"));
  // Only pairs are halved and outer quotes are not stripped: of the three trailing quotes, two
  // become one and the odd one stays.
  EXPECT_EQ(hxSpreadSheetUnescapeQuotes(u"O''Brien'''", u'\''), QStringLiteral("O'Brien''"));
  // Outer quotes go, characters not allowed in a caption become spaces, and the result is cut to
  // 31 characters. In the last case that cut leaves the apostrophe at the end, where it must go
  // too, so 30 digits remain.
  const std::pair<const char*, const char*> captions[] = {
    {"'Data'", "Data"}, {"a/b:c?d*e[f]g\\h", "a b c d e f g h"}, {"''x''", "x"},
    {"1234567890123456789012345678901234567890", "1234567890123456789012345678901"},
    {"123456789012345678901234567890'x", "123456789012345678901234567890"}};
  for (const auto& [in, out] : captions) {
    QString caption = QString::fromLatin1(in);
    hxSpreadSheetValidateViewCaption(caption);
    EXPECT_EQ(caption, QLatin1String(out)) << in;
  }
}

}  // namespace
