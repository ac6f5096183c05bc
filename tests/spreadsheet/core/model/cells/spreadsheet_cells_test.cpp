/*
 * Drives single cells of a live sheet and checks how typed text is classified, how setters and
 * getters convert values, how a cell moves, and how it is written to and read from a stream. A
 * test makes its cells with CreateCell, sets them one way and reads them through another accessor,
 * the style handle, the display text or the saved bytes. Setters can do more than store a value:
 * several of them also change the cell's style, so value and style are checked together.
 */
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"

#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class GridCells : public ::testing::Test, public TGridFixture {};

TEST_F(GridCells, SetTextClassifiesTypedEntry)
{
  struct TCase {
    QString Text;
    ThxSpreadSheetCellDataType Type;
  };
  // An empty text leaves the cell blank. The last entry begins like a formula but is incomplete,
  // so it is kept as a string and not refused.
  const TCase cases[] = {
      {QStringLiteral("12"), cdtFloat},        {QStringLiteral("#DIV/0!"), cdtError}, {QStringLiteral("TRUE"), cdtBoolean},
      {QStringLiteral("abc"), cdtString},      {QString(), cdtBlank},                 {QStringLiteral("=B1"), cdtFormula},
      {QStringLiteral("=1+"), cdtString},
  };
  for (const TCase& c : cases) {
    ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
    cell->SetText(c.Text);
    EXPECT_EQ(cell->DataType(), c.Type) << c.Text.toStdString();
  }
  // With the Text number format everything stays a string, an empty text too.
  ThxSpreadSheetCell* cell = Sheet().CreateCell(1, 0);
  cell->Style().DataFormat().SetFormatCodeID(49);
  for (const QString& text : {QStringLiteral("12"), QStringLiteral("=A1"), QString()}) {
    cell->SetText(text);
    EXPECT_EQ(cell->DataType(), cdtString);
  }
  // The last text was empty: its data type is string, yet HasValue is false, so the type alone
  // does not tell whether a cell holds something.
  EXPECT_FALSE(cell->HasValue());
}

TEST_F(GridCells, TypedErrorLiteralsFollowTheTranslation)
{
  struct TCase {
    const char* Text;
    ThxSpreadSheetCellDataType Type;
    ThxSpreadSheetFormulaErrorCode Error;  // for an error
  };
  // Types the cases into column A from the first row down. All three passes use the same rows, so
  // a later pass has to replace the type an earlier one left.
  const auto enter = [&](const TCase* ACases, std::size_t ACount, const char* AWhen) {
    for (std::size_t i = 0; i < ACount; ++i) {
      ThxSpreadSheetCell* cell = Sheet().CreateCell(int(i), 0);
      cell->SetText(QString::fromUtf8(ACases[i].Text));
      EXPECT_EQ(cell->DataType(), ACases[i].Type) << AWhen << ": " << ACases[i].Text;
      if (ACases[i].Type == cdtError) EXPECT_EQ(cell->AsError(), ACases[i].Error) << AWhen << ": " << ACases[i].Text;
    }
  };
  const TCase untranslated[] = {{"#value!", cdtError, ecValue}, {"#N/A", cdtError, ecNA}, {"#WERT!", cdtString, ecNone},
                                {"-756.8024953079282", cdtFloat, ecNone}, {"12", cdtFloat, ecNone}};
  enter(untranslated, std::size(untranslated), "untranslated");
  // The repository gets the address of this local object, so it must be set back to null before
  // the test returns.
  ThxResourceStringsMapLocalizer localizer;
  localizer.SetText(QStringLiteral("serValueError"), QStringLiteral("#WERT!"));
  hxResourceStringsRepository().SetLocalizer(&localizer);
  // Only the text for the value error is translated. "#value!" therefore becomes an ordinary
  // string, "#wert!" is recognised whatever its case, and "#N/A", which has no translation here,
  // still works in its first form.
  const TCase translated[] = {{"#value!", cdtString, ecNone}, {"#N/A", cdtError, ecNA}, {"#wert!", cdtError, ecValue},
                              {"-756.8024953079282", cdtFloat, ecNone}, {"12", cdtFloat, ecNone}};
  enter(translated, std::size(translated), "translated");
  hxResourceStringsRepository().SetLocalizer(nullptr);
  enter(untranslated, std::size(untranslated), "untranslated again");
}

TEST_F(GridCells, LineBreaksTurnWordWrapOnAndDisplayWithoutBreaksOtherwise)
{
  ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
  cell->SetText(QStringLiteral("a\nb"));
  EXPECT_TRUE(cell->StyleHandle()->States().Contains(csWordWrap));
  // SetText turned word wrap on above. SetAsString does not, so this cell displays its text on one
  // line with the break left out.
  ThxSpreadSheetCell* plain = Sheet().CreateCell(0, 1);
  plain->SetAsString(QStringLiteral("a\nb"));
  EXPECT_EQ(plain->DisplayText(), QStringLiteral("ab"));
}

TEST_F(GridCells, AsDateTimeStoresTheFirstSixtyDaysMinusOne)
{
  ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
  // Day 61 is 1 March 1900 in both counts. Spreadsheets also count a 29 February 1900 that never
  // existed, so the earlier days move down by one: 1 is stored as 0, 60 as 59 and 61 as 61.
  for (int value = 1; value <= 61; ++value) {
    cell->SetAsDateTime(value);
    EXPECT_EQ(cell->AsFloat(), value <= 60 ? value - 1 : value) << value;
  }
  // A date far too early empties the cell without an error, while one past 31 December 9999, day
  // 2958465, raises.
  cell->SetAsDateTime(-700000);
  EXPECT_TRUE(cell->IsEmpty());
  EXPECT_THROW(cell->SetAsDateTime(2958466.5), EhxConvertError);
}

TEST_F(GridCells, DefaultNumberFormats)
{
  ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
  cell->SetAsCurrency(Currency::FromDouble(1.5));
  EXPECT_EQ(cell->StyleHandle()->DataFormat()->FormatCodeID(), 7);
  ThxSpreadSheetCell* date = Sheet().CreateCell(0, 1);
  date->SetAsDateTime(45000);
  EXPECT_EQ(date->StyleHandle()->DataFormat()->FormatCodeID(), 14);
  ThxSpreadSheetCell* time = Sheet().CreateCell(0, 2);
  // Half a day without a date is a time, so it gets a date-time format other than the one for
  // dates.
  time->SetAsDateTime(0.5);
  EXPECT_TRUE(time->StyleHandle()->DataFormat()->IsDateTime());
  EXPECT_NE(time->StyleHandle()->DataFormat()->FormatCodeID(), 14);
}

TEST_F(GridCells, GetterConversions)
{
  ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
  // 0.1 counts as true although it would truncate to 0. -2.7 is cut towards zero to -2. Currency
  // holds four decimals as a scaled integer, so 1.23456 rounds to 1.2346, raw 12346.
  cell->SetAsFloat(0.1);
  EXPECT_TRUE(cell->AsBoolean());
  cell->SetAsFloat(-2.7);
  EXPECT_EQ(cell->AsInteger(), -2);
  cell->SetAsFloat(1.23456);
  EXPECT_EQ(cell->AsCurrency().Raw(), 12346);
  cell->SetAsError(ecDivByZero);
  EXPECT_FALSE(cell->HasValue());
  cell->SetAsVariant(Variant::Null());
  EXPECT_TRUE(cell->IsEmpty());
}

TEST_F(GridCells, AssignCopiesTypeAndValue)
{
  ThxSpreadSheetCell* source = Sheet().CreateCell(0, 0);
  ThxSpreadSheetCell* target = Sheet().CreateCell(1, 0);
  source->SetAsError(ecNA);
  target->Assign(*source);
  EXPECT_EQ(target->DataType(), cdtError);
  EXPECT_EQ(target->AsError(), ecNA);
  // The type travels with the number: 45000.25 arrives as a date-time and not as a plain float.
  source->SetAsDateTime(45000.25);
  target->Assign(*source);
  EXPECT_EQ(target->DataType(), cdtDateTime);
  EXPECT_EQ(target->AsFloat(), 45000.25);
}

TEST_F(GridCells, ZeroValuesHiddenShowEmptyTextButNotFalse)
{
  // Hiding zeros blanks the number 0 only; a boolean false keeps its text.
  Sheet().Options().SetZeroValues(bFalse);
  ThxSpreadSheetCell* zero = Sheet().CreateCell(0, 0);
  zero->SetAsFloat(0);
  EXPECT_EQ(zero->DisplayText(), QString());
  ThxSpreadSheetCell* no = Sheet().CreateCell(0, 1);
  no->SetAsBoolean(false);
  EXPECT_FALSE(no->DisplayText().isEmpty());
}

TEST_F(GridCells, MovingOntoAnExistingCellRaisesAndLeavesBoth)
{
  ThxSpreadSheetCell* a = Sheet().CreateCell(0, 0);
  ThxSpreadSheetCell* b = Sheet().CreateCell(0, 1);
  // The occupied target is noticed before anything moves, so both cells are still found at their
  // old places.
  EXPECT_THROW(a->SetColumnIndex(1), EhxSpreadSheetError);
  EXPECT_EQ(Sheet().GetCell(0, 0), a);
  EXPECT_EQ(Sheet().GetCell(0, 1), b);
  // A move to a free position keeps the same cell object, empties the old position and leaves an
  // item for the new column.
  a->SetPosition(5, 3);
  EXPECT_EQ(Sheet().GetCell(5, 3), a);
  EXPECT_EQ(Sheet().GetCell(0, 0), nullptr);
  EXPECT_NE(Sheet().Columns().GetItem(3), nullptr);
}

TEST_F(GridCells, NoCellBeyondTheSheet)
{
  // Indexes start at 0, so 1048576 and 16384 are the first row and column outside the sheet.
  EXPECT_THROW(Sheet().CreateCell(1048576, 0), EhxSpreadSheetError);
  EXPECT_THROW(Sheet().CreateCell(0, 16384), EhxSpreadSheetError);
  EXPECT_NE(Sheet().CreateCell(1048575, 16383), nullptr);
}

// Returns the bytes of one cell. The version decides how they are written, so a reader of these
// bytes must be given the same one.
QByteArray SaveCell(ThxSpreadSheetCell* ACell, quint32 AVersion)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, AVersion);
  ACell->SaveToStream(writer);
  return stream.Data();
}

TEST_F(GridCells, StreamRoundTripsByteForByte)
{
  ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
  ThxSpreadSheetCell* copy = Sheet().CreateCell(0, 1);
  const std::function<void()> setters[] = {
      [&] { cell->Clear(); },
      [&] { cell->SetAsBoolean(true); },
      [&] { cell->SetAsError(ecValue); },
      [&] { cell->SetAsCurrency(Currency::FromRaw(-123456789)); },
      [&] { cell->SetAsFloat(3.25); },
      [&] { cell->SetAsDateTime(45000.5); },
      [&] { cell->SetAsInteger(-42); },
      [&] { cell->SetAsString(QStringLiteral("text")); },
  };
  for (quint32 version : {8u, 20u})
    for (const auto& set : setters) {
      set();
      // Saving the loaded copy again and comparing bytes catches differences that a getter would
      // hide by converting. The position must reach the end as well, or whatever follows a cell in
      // a longer stream would be read from the wrong place.
      const QByteArray bytes = SaveCell(cell, version);
      hxMemoryStream stream(bytes);
      hxStreamReader reader(stream, version);
      copy->LoadFromStream(reader);
      EXPECT_EQ(copy->DataType(), cell->DataType());
      EXPECT_EQ(SaveCell(copy, version), bytes);
      EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST_F(GridCells, HostileStreamsRaiseTheCorruptedDocumentError)
{
  const QByteArray streams[] = {
      QByteArray("\x09", 1),                               // unknown type byte
      QByteArray("\xff", 1),
      QByteArray("\x04\x01\x02", 3),                       // truncated value
      QByteArray("\x02\x09\0\0\0\0\0\0\0\0", 10),          // error code out of range
      QByteArray("\x07\0\0\0\0\xff\xff\xff\x7f", 9),       // huge string length
      QByteArray(),
  };
  ThxSpreadSheetCell* cell = Sheet().CreateCell(0, 0);
  for (const QByteArray& bytes : streams) {
    hxMemoryStream stream(bytes);
    hxStreamReader reader(stream, 20);
    // Returning normally is a failure, and so is an exception of another type, which escapes this
    // handler.
    try {
      cell->LoadFromStream(reader);
      ADD_FAILURE() << "no error for " << bytes.toHex().toStdString();
    } catch (const EhxSpreadSheetFormatError& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Document is corrupted"));
    }
  }
}

TEST_F(GridCells, ReadRefChecksTheSheetLimits)
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream);
  // References are read back in the order they were written and with the same last two arguments.
  // The two plain integers stand in for a third reference that lies far outside the sheet.
  ThxSpreadSheetCellHelper::WriteRef(writer, nullptr, 0, 0);
  ThxSpreadSheetCellHelper::WriteRef(writer, Sheet().CreateCell(3, 2), 1, 1);
  writer.WriteInteger(2147483000);
  writer.WriteInteger(0);
  stream.SetPosition(0);
  hxStreamReader reader(stream);
  EXPECT_EQ(ThxSpreadSheetCellHelper::ReadRef(reader, &Sheet(), 0, 0), nullptr);
  EXPECT_EQ(ThxSpreadSheetCellHelper::ReadRef(reader, &Sheet(), 1, 1), Sheet().GetCell(3, 2));
  EXPECT_THROW(ThxSpreadSheetCellHelper::ReadRef(reader, &Sheet(), 0, 100), EhxSpreadSheetFormatError);
  int row = 0, column = 0;
  // The last row and column are the largest values to encode, so neither may spill into the other.
  ThxSpreadSheetCellHelper::DecodeRef(ThxSpreadSheetCellHelper::EncodeRef(1048575, 16383), row, column);
  EXPECT_EQ(row, 1048575);
  EXPECT_EQ(column, 16383);
}

}  // namespace
