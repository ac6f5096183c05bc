/*
 * Turns the BIFF8 tokens of a formula into its text. Read sets the bounds and runs ReadTokens,
 * which works through the tokens as postfix code: operands push a text with its precedence on
 * FTokens, operators and functions replace their operands by the joined text, and a good formula
 * ends with one item. FOffset walks the tokens, while FExtraOffset walks the data behind them,
 * which array constants and memory areas use up in token order. Helpers check the bytes with Need
 * before taking them, and a failure returns false up to Read, which hands out the first reason.
 * Names and sheet prefixes come from FContext.
 */
#include "spreadsheet/formats/xls/xls_formula_reader.h"

#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formats/xls/xls_functions.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <cmath>
#include <cstring>

namespace {
// Precedences of the text: a higher one binds tighter.
constexpr int pAtom = 100;
constexpr int pRange = 90;
constexpr int pIsect = 85;
// Unary signs bind tighter than the power: 2, minus, 2, ^ gives -2^2, meaning (-2)^2, while 2, 2,
// ^, minus gives -(2^2).
constexpr int pUnary = 70;
constexpr int pPercent = 60;
constexpr int pPower = 50;
constexpr int pMul = 40;
constexpr int pAdd = 30;
constexpr int pConcat = 20;
constexpr int pCompare = 10;

// Ptg 0x03..0x11.
struct TOperation {
  const char* Text;
  int Precedence;
};
// Indexed by token minus 3, so the order must follow the token numbers: 0x08 is entry 5, "&".
// Entry 13, the union, is written by PushBinary in its own way.
const TOperation GOperations[] = {
  {"+", pAdd},      {"-", pAdd},      {"*", pMul},      {"/", pMul},      {"^", pPower},    {"&", pConcat},
  {"<", pCompare},  {"<=", pCompare}, {"=", pCompare},  {">=", pCompare}, {">", pCompare},  {"<>", pCompare},
  {" ", pIsect},    {",", pAtom},     {":", pRange},
};


QString NumberText(double AValue)
{
  // A formula text has no spelling for infinity or NaN, so they become the #NUM! error. Other
  // values get the shortest digits that read back as the same double, with a capital exponent sign
  // as in 1E+20.
  if (!std::isfinite(AValue)) return hxSpreadSheetErrorCodeToString(ecNUM);
  QString text = QString::number(AValue, 'g', QLocale::FloatingPointShortest).toUpper();
  return text;
}

QString StringText(const QString& AText)
{
  // Quotes inside the text are doubled: a"b becomes "a""b".
  QString result = AText;
  result.replace(u'"', QStringLiteral("\"\""));
  return u'"' + result + u'"';
}

// The 3D reference case compares texts with this one to notice an invalid cell, so ReadCell and
// ReadArea must return exactly this text for it.
QString RefError() { return hxSpreadSheetErrorCodeToString(ecRefErr); }
}  // namespace

// The context may be null, and each use tests for it: names then become the ecName error and 3D
// references the ecRefErr error.
ThxXLSFormulaReader::ThxXLSFormulaReader(IhxXLSFormulaContext* AContext) : FContext(AContext) {}

bool ThxXLSFormulaReader::IsSharedReference(const QByteArray& AData, int AOffset, int ASize, int& ARow, int& AColumn)
{
  // Recognises a formula that is only the token 0x01, which ReadTokens refuses, so this has to be
  // asked before Read. A part that ASize does not cover is returned as -1: 01 04 00 02 00 gives
  // row 4 and column 2, but with ASize 3 the column is -1.
  if (ASize < 1 || ASize > 5 || AOffset < 0 || AOffset + ASize > AData.size() || quint8(AData[AOffset]) != 0x01) return false;
  ARow = ASize >= 3 ? int(quint8(AData[AOffset + 1]) | (quint8(AData[AOffset + 2]) << 8)) : -1;
  AColumn = ASize >= 5 ? int(quint8(AData[AOffset + 3]) | (quint8(AData[AOffset + 4]) << 8)) : -1;
  return true;
}

bool ThxXLSFormulaReader::Fail(const QString& AReason)
{
  // Only the first reason is kept, since it is the one nearest the cause. The result is false so
  // that a caller can fail and return in one statement.
  if (FError.isEmpty()) FError = AReason;
  return false;
}

bool ThxXLSFormulaReader::Need(int ACount)
{
  // Guards the tokens only, up to FSize; the extra data behind them is checked against FEnd where
  // it is read. Byte and Word do not check, so a Need for their bytes must come first.
  if (FOffset + ACount > FSize) return Fail(QStringLiteral("a token runs past the end of the formula"));
  return true;
}

quint8 ThxXLSFormulaReader::Byte() { return quint8(FData[FOffset++]); }

quint16 ThxXLSFormulaReader::Word()
{
  const quint16 result = quint16(quint8(FData[FOffset]) | (quint8(FData[FOffset + 1]) << 8));
  FOffset += 2;
  return result;
}

bool ThxXLSFormulaReader::Pop(TItem& AItem)
{
  if (FTokens.empty()) return Fail(QStringLiteral("an operator lacks its operands"));
  AItem = std::move(FTokens.back());
  FTokens.pop_back();
  return true;
}

bool ThxXLSFormulaReader::PushBinary(int AOperation)
{
  TItem right, left;
  // The right operand was pushed last and so comes off first.
  if (!Pop(right) || !Pop(left)) return false;
  const TOperation& op = GOperations[AOperation];
  if (AOperation == 13) {
    // The union: always in parentheses, since "," also separates arguments.
    FTokens.push_back({u'(' + left.Text + u',' + right.Text + u')', pAtom});
    return true;
  }
  QString text;
  text.reserve(left.Text.size() + right.Text.size() + 4);
  // Equal precedence needs parentheses only on the right, as operators group from the left: 1, 2,
  // -, 3, - gives 1-2-3, while 1, 2, 3, -, - gives 1-(2-3).
  if (left.Precedence < op.Precedence)
    text += u'(' + left.Text + u')';
  else
    text += left.Text;
  text += QLatin1String(op.Text);
  if (right.Precedence <= op.Precedence && right.Precedence != pAtom)
    text += u'(' + right.Text + u')';
  else
    text += right.Text;
  FTokens.push_back({text, op.Precedence});
  return true;
}

bool ThxXLSFormulaReader::PushFunction(int AID, int ACount)
{
  if (ACount < 0 || std::size_t(ACount) > FTokens.size()) return Fail(QStringLiteral("a function lacks its arguments"));
  QString name;
  // The arguments are the top ACount items, the first of them lowest, so walking upwards from here
  // keeps their order. They need no parentheses, because a union already carries its own.
  std::size_t first = FTokens.size() - std::size_t(ACount);
  if (AID == 255) {
    // A user-defined or add-in function: its name is the first argument.
    if (ACount < 1) return Fail(QStringLiteral("a user-defined function has no name"));
    // The name counts as one of the ACount arguments: the items MyFn and A1 with a count of 2 give
    // MyFn(A1).
    name = FTokens[first].Text;
    ++first;
  } else {
    const ThxSpreadSheetFunctionInfo* info = hxSpreadSheetGetFunctionsRepository().GetInfoByID(AID);
    if (!info || info->Name.isEmpty()) return Fail(QStringLiteral("the function number %1 is unknown").arg(AID));
    name = info->Name;
  }
  QString text = name + u'(';
  for (std::size_t i = first; i < FTokens.size(); ++i) {
    if (i > first) text += u',';
    text += FTokens[i].Text;
  }
  text += u')';
  // Removes the whole count, which for function 255 takes the name off the stack too.
  FTokens.resize(FTokens.size() - std::size_t(ACount));
  FTokens.push_back({text, pAtom});
  return true;
}

QString ThxXLSFormulaReader::Reference(int ARow, int AColumn, bool ARowRelative, bool AColumnRelative) const
{
  // Room for the longest reference at once, and the row number put together in place: a sheet's
  // formulas hold many references, each was three or four allocations.
  QString text;
  text.reserve(24);
  // hxMaxInt leaves a part out, which is how whole rows and whole columns are written. The $ marks
  // a part that is not relative.
  if (AColumn != hxMaxInt) {
    if (!AColumnRelative) text += u'$';
    ThxSpreadSheetColumnReferences::AppendNameByIndex(text, AColumn);
  }
  if (ARow != hxMaxInt) {
    if (!ARowRelative) text += u'$';
    char digits[24];
    int position = int(sizeof digits);
    // Rows count from 0 here and from 1 in the text, so index 4 is written as 5. The sum is made
    // in 64 bits and cannot overflow. The digits are filled in from the end of the buffer, and at
    // least one is written.
    const qint64 number = qint64(ARow) + 1;
    for (qint64 rest = number < 0 ? -number : number;;) {
      digits[--position] = char('0' + rest % 10);
      rest /= 10;
      if (rest == 0) break;
    }
    if (number < 0) digits[--position] = '-';
    text += QLatin1StringView(digits + position, int(sizeof digits) - position);
  }
  return text;
}

void ThxXLSFormulaReader::DecodeCell(quint16 ARow, quint16 AColumnWord, bool AOffsets, int& ARow2, int& AColumn,
                                     bool& ARowRelative, bool& AColumnRelative) const
{
  // The two top bits of the column word hold the relative flags of both row and column; the column
  // itself is in the lower bits.
  ARowRelative = AColumnWord & 0x8000;
  AColumnRelative = AColumnWord & 0x4000;
  if (AOffsets) {
    // Offsets from the anchor, wrapping round the BIFF grid as the format defines.
    ARow2 = ARowRelative ? (FAnchorRow + qint16(ARow)) & hxXLSMaxRow : ARow;
    // The column offset is a signed byte: from anchor column 1 the byte 0xFD (-3) gives -2, and
    // the mask turns that into 254. Without the relative flag the byte is the column itself.
    AColumn = AColumnRelative ? (FAnchorColumn + qint8(quint8(AColumnWord & 0xFF))) & hxXLSMaxColumn : (AColumnWord & 0xFF);
  } else {
    ARow2 = ARow;
    // All 14 lower bits are kept, so the result can lie beyond column 255; ReadCell and ReadArea
    // deal with that.
    AColumn = AColumnWord & 0x3FFF;
  }
}

int ThxXLSFormulaReader::RowAroundGrid(int ARow, bool ARelative) const
{
  // When FWrapsAroundGrid is set, a relative row in the upper half of the BIFF grid is taken as
  // one counted back from the end, and keeps that distance on the larger sheet. Row 65535 becomes
  // hxSpreadSheetMaxRowCount - 1, while rows up to 32767 and absolute rows stay.
  if (!FWrapsAroundGrid || !ARelative || ARow <= hxXLSMaxRow / 2) return ARow;
  return ARow - (hxXLSMaxRow + 1) + hxSpreadSheetMaxRowCount;
}

int ThxXLSFormulaReader::ColumnAroundGrid(int AColumn, bool ARelative) const
{
  // The same for columns: up to 127 they stay, and 255 becomes hxSpreadSheetMaxColumnCount - 1.
  if (!FWrapsAroundGrid || !ARelative || AColumn <= hxXLSMaxColumn / 2) return AColumn;
  return AColumn - (hxXLSMaxColumn + 1) + hxSpreadSheetMaxColumnCount;
}

bool ThxXLSFormulaReader::ReadCell(bool AOffsets, QString& AText)
{
  if (!Need(4)) return false;
  const quint16 row = Word();
  const quint16 columnWord = Word();
  int r, c;
  bool rowRelative, columnRelative;
  DecodeCell(row, columnWord, AOffsets, r, c, rowRelative, columnRelative);
  // A column outside the grid costs only this reference: the error text takes its place and the
  // formula goes on.
  if (c > hxXLSMaxColumn) {
    AText = RefError();
    return true;
  }
  // References made from offsets were already wrapped by DecodeCell and are left as they are.
  if (!AOffsets) {
    r = RowAroundGrid(r, rowRelative);
    c = ColumnAroundGrid(c, columnRelative);
  }
  AText = Reference(r, c, rowRelative, columnRelative);
  return true;
}

bool ThxXLSFormulaReader::ReadArea(bool AOffsets, QString& AText)
{
  if (!Need(8)) return false;
  // Both rows come before both columns in the token. The declarators are evaluated from left to
  // right, so their order here is the order of the bytes.
  const quint16 row1 = Word(), row2 = Word(), columnWord1 = Word(), columnWord2 = Word();
  int r1, c1, r2, c2;
  bool rr1, cr1, rr2, cr2;
  DecodeCell(row1, columnWord1, AOffsets, r1, c1, rr1, cr1);
  DecodeCell(row2, columnWord2, AOffsets, r2, c2, rr2, cr2);
  // An area that starts inside the grid is cut at column 255; only one with both corners outside
  // becomes an error.
  if (c1 > hxXLSMaxColumn && c2 > hxXLSMaxColumn) {
    AText = RefError();
    return true;
  }
  c1 = std::min(c1, hxXLSMaxColumn);
  c2 = std::min(c2, hxXLSMaxColumn);
  // The whole grid of BIFF rows or columns reaches to the end of the sheet.
  const bool wholeColumns = r1 == 0 && r2 == hxXLSMaxRow;
  // Both tests must come before the rows and columns are moved round the grid, since a moved 65535
  // or 255 would no longer be recognised.
  const bool wholeRows = c1 == 0 && c2 == hxXLSMaxColumn;
  if (!AOffsets) {
    if (!wholeColumns) {
      r1 = RowAroundGrid(r1, rr1);
      r2 = RowAroundGrid(r2, rr2);
    }
    if (!wholeRows) {
      c1 = ColumnAroundGrid(c1, cr1);
      c2 = ColumnAroundGrid(c2, cr2);
    }
  }
  // An area covering the whole grid is written as all rows of the sheet, with absolute row numbers
  // and no columns.
  if (wholeColumns && wholeRows)
    AText = Reference(0, hxMaxInt, false, false) + u':' + Reference(hxSpreadSheetMaxRowIndex, hxMaxInt, false, false);
  else if (wholeColumns)
    AText = Reference(hxMaxInt, c1, false, cr1) + u':' + Reference(hxMaxInt, c2, false, cr2);
  else if (wholeRows)
    AText = Reference(r1, hxMaxInt, rr1, false) + u':' + Reference(r2, hxMaxInt, rr2, false);
  else {
    // An area that runs to the last BIFF row is extended to the last row of the sheet, unless it
    // also starts on that row.
    if (r2 == hxXLSMaxRow && r1 < hxXLSMaxRow) r2 = hxSpreadSheetMaxRowIndex;
    AText = Reference(r1, c1, rr1, cr1) + u':' + Reference(r2, c2, rr2, cr2);
  }
  return true;
}

bool ThxXLSFormulaReader::ReadSheetPrefix(QString& APrefix, bool& AValid)
{
  if (!Need(2)) return false;
  const int index = Word();
  // An unknown sheet is reported through AValid and not as a failure, so that the caller still
  // reads the reference behind the index and stays in step with the tokens.
  AValid = FContext && FContext->GetSheetPrefix(index, APrefix);
  return true;
}

bool ThxXLSFormulaReader::Read(const QByteArray& AData, int AOffset, int ASize, int AAnchorRow, int AAnchorColumn, QString& AText)
{
  // Everything left by the formula before is cleared, so one reader can serve many formulas. On
  // failure AText holds the reason in place of a formula.
  FTokens.clear();
  FError.clear();
  FIsBreak = false;
  if (AOffset < 0 || ASize < 0 || AOffset + ASize > AData.size()) {
    AText = QStringLiteral("the formula runs past the end of its record");
    return false;
  }
  // From here on offsets count from the formula's first byte. The extra data runs from ASize to
  // FEnd: with AOffset 22, ASize 10 and 60 bytes in AData, it lies at 10 to 37. FData points into
  // AData's buffer and is good only while that lives.
  FData = AData.constData() + AOffset;
  FSize = ASize;
  FEnd = int(AData.size()) - AOffset;
  FOffset = 0;
  FAnchorRow = AAnchorRow;
  FAnchorColumn = AAnchorColumn;
  FExtraOffset = ASize;
  const bool ok = ReadTokens();
  // No item means an empty formula and several mean operands that no operator joined; both are
  // refused even though each token was readable.
  if (ok && FTokens.size() == 1) {
    AText = u'=' + FTokens.front().Text;
    return true;
  }
  AText = !FError.isEmpty() ? FError : QStringLiteral("the tokens do not make one expression");
  return false;
}

bool ThxXLSFormulaReader::ReadTokens()
{
  while (FOffset < FSize && !FIsBreak) {
    const quint8 ptg = Byte();
    // Reference tokens come in three classes (0x20, 0x40, 0x60 set); the base token decides.
    const quint8 base = ptg >= 0x20 && ptg < 0x80 ? quint8((ptg & 0x1F) | 0x20) : ptg;
    // The class bits are folded away: 0x44 and 0x64 both become 0x24. Tokens below 0x20 or from
    // 0x80 up stay as they are.
    switch (base) {
      case 0x01:  // a shared or array formula's cell: the caller reads it
        if (!Need(4)) return false;
        return Fail(QStringLiteral("the formula refers to a shared formula that is missing"));
      case 0x02:  // a data table
        return Fail(QStringLiteral("data tables are not read"));
      case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A:
      case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11:
        // Tokens 0x03 to 0x11 map to entries 0 to 14 of GOperations.
        if (!PushBinary(ptg - 3)) return false;
        break;
      case 0x12: case 0x13: {  // unary plus, minus
        TItem item;
        if (!Pop(item)) return false;
        const QString sign = ptg == 0x12 ? QStringLiteral("+") : QStringLiteral("-");
        FTokens.push_back({sign + (item.Precedence < pUnary ? u'(' + item.Text + u')' : item.Text), pUnary});
        break;
      }
      case 0x14: {  // percent
        TItem item;
        if (!Pop(item)) return false;
        FTokens.push_back({(item.Precedence < pPercent ? u'(' + item.Text + u')' : item.Text) + u'%', pPercent});
        break;
      }
      // Parentheses stored in the formula make the item an atom, so the operators around it add no
      // second pair: 1, 2, +, parentheses, 3, * gives (1+2)*3.
      case 0x15: {  // parentheses
        TItem item;
        if (!Pop(item)) return false;
        FTokens.push_back({u'(' + item.Text + u')', pAtom});
        break;
      }
      // The empty text holds the argument's place, so the function's count still fits and the
      // result reads like IF(A1,,2).
      case 0x16:  // a missing argument
        FTokens.push_back({QString(), pAtom});
        break;
      case 0x17: {  // string
        if (!Need(2)) return false;
        const int count = Byte();
        const quint8 options = Byte();
        // The count is in characters, and bit 0 of the options means two bytes for each: three
        // characters then take 6 bytes.
        const int bytes = (options & 1) ? count * 2 : count;
        if (!Need(bytes)) return false;
        QString text;
        if (options & 1) {
          text.resize(count);
          std::memcpy(text.data(), FData + FOffset, std::size_t(bytes));
        } else
          text = QString::fromLatin1(FData + FOffset, count);
        FOffset += bytes;
        FTokens.push_back({StringText(text), pAtom});
        break;
      }
      case 0x18:  // the extended tokens of later versions
        return Fail(QStringLiteral("the token 0x18 is not read"));
      case 0x19: {  // attributes
        if (!Need(1)) return false;
        // Jumps are not followed, as the text needs every branch; the attribute data is only
        // stepped over. Of the attributes, only the sum changes the stack.
        const quint8 flags = Byte();
        if (flags & 0x04) {  // choose: the jump table
          if (!Need(2)) return false;
          const int count = Word();
          // The table has one word more than the count: 3 choices take 8 bytes.
          if (!Need(2 * (count + 1))) return false;
          FOffset += 2 * (count + 1);
        } else if (flags & 0x40) {  // spaces
          if (!Need(2)) return false;
          FOffset += 2;
        } else if (flags & 0x10) {  // sum of one argument
          if (!Need(2)) return false;
          FOffset += 2;
          // The short form of a sum has no function token of its own, so the call is made here
          // from the top item.
          if (!PushFunction(4, 1)) return false;
        } else {  // volatile, if, goto, and the rest
          if (!Need(2)) return false;
          FOffset += 2;
        }
        break;
      }
      case 0x1C: {  // error
        if (!Need(1)) return false;
        const ThxSpreadSheetFormulaErrorCode code = hxXLSErrorCode(Byte());
        // An unknown error byte is shown as the ecNA error instead of failing the formula.
        FTokens.push_back({code == ecNone ? hxSpreadSheetErrorCodeToString(ecNA) : hxSpreadSheetErrorCodeToString(code), pAtom});
        break;
      }
      case 0x1D:  // Boolean
        if (!Need(1)) return false;
        FTokens.push_back({Byte() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), pAtom});
        break;
      case 0x1E:  // integer
        if (!Need(2)) return false;
        FTokens.push_back({QString::number(Word()), pAtom});
        break;
      case 0x1F: {  // number
        if (!Need(8)) return false;
        double value;
        // Copied byte by byte because the value may lie at any address in the token bytes.
        std::memcpy(&value, FData + FOffset, 8);
        FOffset += 8;
        FTokens.push_back({NumberText(value), pAtom});
        break;
      }
      case 0x20: {  // array constant: its values follow the tokens
        if (!Need(7)) return false;
        // The token's own seven bytes are passed over; the values are taken from FExtraOffset.
        FOffset += 7;
        QString text;
        if (!ReadArray(text)) return false;
        FTokens.push_back({text, pAtom});
        break;
      }
      case 0x21: {  // function with a fixed argument count
        if (!Need(2)) return false;
        const int id = Word() & 0x7FFF;
        // This token carries no argument count. The XLS table is asked first, then the parameter
        // list of the registered function; without either, the number of items to take off the
        // stack is unknown and the formula fails.
        int count = hxXLSFixedArgumentCount(id);
        if (count < 0) {
          const ThxSpreadSheetFunctionInfo* info = hxSpreadSheetGetFunctionsRepository().GetInfoByID(id);
          count = info && info->ParamInfo ? int(info->ParamInfo->size()) : -1;
        }
        if (count < 0) return Fail(QStringLiteral("the function number %1 is unknown").arg(id));
        if (!PushFunction(id, count)) return false;
        break;
      }
      case 0x22: {  // function with an argument count
        if (!Need(3)) return false;
        // The top bit of the count and of the function number is masked off, as neither belongs to
        // the number.
        const int count = Byte() & 0x7F;
        const int id = Word() & 0x7FFF;
        if (!PushFunction(id, count)) return false;
        break;
      }
      case 0x23: {  // defined name
        if (!Need(4)) return false;
        // The file counts names from 1 and the context from 0. A missing name becomes the ecName
        // error with a warning, so the rest of the formula is kept.
        const int index = Word();
        FOffset += 2;
        QString text;
        bool isFunction = false;
        if (!FContext || !FContext->GetName(index - 1, text, isFunction)) {
          FTokens.push_back({hxSpreadSheetErrorCodeToString(ecName), pAtom});
          if (FContext) FContext->FormulaWarning(QStringLiteral("the name number %1 is missing").arg(index));
        } else
          FTokens.push_back({text, pAtom});
        break;
      }
      case 0x39: {  // external name
        if (!Need(6)) return false;
        // As for a defined name, but a sheet index comes first and goes to the context unchanged.
        const int sheet = Word();
        const int index = Word();
        FOffset += 2;
        QString text;
        bool isFunction = false;
        if (!FContext || !FContext->GetExternalName(sheet, index - 1, text, isFunction)) {
          FTokens.push_back({hxSpreadSheetErrorCodeToString(ecName), pAtom});
          if (FContext) FContext->FormulaWarning(QStringLiteral("the external name number %1 is missing").arg(index));
        } else
          FTokens.push_back({text, pAtom});
        break;
      }
      case 0x24: case 0x2C: {  // cell reference; with offsets from the anchor
        QString text;
        if (!ReadCell(base == 0x2C, text)) return false;
        FTokens.push_back({text, pAtom});
        break;
      }
      case 0x25: case 0x2D: {  // area reference; with offsets
        QString text;
        if (!ReadArea(base == 0x2D, text)) return false;
        // An area is weaker than an atom, so as the right operand of ":" it is put in parentheses.
        FTokens.push_back({text, pRange});
        break;
      }
      case 0x2A:  // a deleted cell
        if (!Need(4)) return false;
        FOffset += 4;
        FTokens.push_back({RefError(), pAtom});
        break;
      case 0x2B:  // a deleted area
        if (!Need(8)) return false;
        FOffset += 8;
        FTokens.push_back({RefError(), pAtom});
        break;
      case 0x3A: case 0x3B: {  // 3D cell and area
        QString prefix;
        bool valid = false;
        if (!ReadSheetPrefix(prefix, valid)) return false;
        QString text;
        // The reference is read before the sheet is judged, which moves FOffset past its bytes in
        // either case. The prefix stands once, in front of the whole area, and an error is written
        // without it.
        if (!(base == 0x3A ? ReadCell(false, text) : ReadArea(false, text))) return false;
        if (!valid || text == RefError()) {
          if (FContext && !valid) FContext->FormulaWarning(QStringLiteral("a reference names a sheet that is not in the workbook"));
          FTokens.push_back({RefError(), pAtom});
        } else
          FTokens.push_back({prefix + text, base == 0x3A ? pAtom : pRange});
        break;
      }
      case 0x3C: case 0x3D:  // 3D references to deleted cells
        if (!Need(base == 0x3C ? 6 : 10)) return false;
        FOffset += base == 0x3C ? 6 : 10;
        FTokens.push_back({RefError(), pAtom});
        break;
      case 0x26: case 0x27: case 0x28:  // memory areas: the sub-expression follows
        if (!Need(6)) return false;
        // Nothing is pushed: the tokens of the sub-expression follow in the normal stream and
        // build the value themselves.
        FOffset += 6;
        if (base == 0x26) {
          // Its rectangles are part of the extra data.
          if (FExtraOffset + 2 > FEnd) return Fail(QStringLiteral("the extra data of a formula is missing"));
          const int count = quint8(FData[FExtraOffset]) | (quint8(FData[FExtraOffset + 1]) << 8);
          // Eight bytes for each rectangle after the two of the count: 2 rectangles take 18 bytes.
          // They must be skipped, or a later array constant would read them as its values.
          FExtraOffset += 2 + 8 * count;
          if (FExtraOffset > FEnd) return Fail(QStringLiteral("the extra data of a formula is missing"));
        }
        break;
      case 0x29: case 0x2E: case 0x2F:
        if (!Need(2)) return false;
        FOffset += 2;
        break;
      default:
        return Fail(QStringLiteral("the token 0x%1 is not read").arg(ptg, 2, 16, QChar(u'0')));
    }
  }
  return true;
}

bool ThxXLSFormulaReader::ReadArray(QString& AText)
{
  auto fail = [this] { return Fail(QStringLiteral("the values of an array constant are missing")); };
  if (FExtraOffset + 3 > FEnd) return fail();
  // Both sizes are stored less one: a column byte of 2 and a row word of 0 make one row of three
  // values.
  const int columns = quint8(FData[FExtraOffset]) + 1;
  const int rows = (quint8(FData[FExtraOffset + 1]) | (quint8(FData[FExtraOffset + 2]) << 8)) + 1;
  // FExtraOffset moves on with each value and ends behind the last one, where the next array
  // constant of the formula begins.
  FExtraOffset += 3;
  AText = u'{';
  // Values come row by row, with "," between columns and ";" between rows, as in {1,2;3,4}.
  for (int r = 0; r < rows; ++r) {
    if (r > 0) AText += u';';
    for (int c = 0; c < columns; ++c) {
      if (c > 0) AText += u',';
      if (FExtraOffset + 1 > FEnd) return fail();
      const quint8 type = quint8(FData[FExtraOffset++]);
      switch (type) {
        case 0x00:  // empty
          if (FExtraOffset + 8 > FEnd) return fail();
          // An empty value still takes eight bytes but adds no text, so only its separators show.
          FExtraOffset += 8;
          break;
        case 0x01: {
          if (FExtraOffset + 8 > FEnd) return fail();
          double value;
          std::memcpy(&value, FData + FExtraOffset, 8);
          FExtraOffset += 8;
          AText += NumberText(value);
          break;
        }
        case 0x02: {
          if (FExtraOffset + 3 > FEnd) return fail();
          // The length is a word here, whereas the string token has a single byte for it.
          const int count = quint8(FData[FExtraOffset]) | (quint8(FData[FExtraOffset + 1]) << 8);
          const quint8 options = quint8(FData[FExtraOffset + 2]);
          FExtraOffset += 3;
          const int bytes = (options & 1) ? 2 * count : count;
          if (FExtraOffset + bytes > FEnd) return fail();
          QString text;
          if (options & 1) {
            text.resize(count);
            std::memcpy(text.data(), FData + FExtraOffset, std::size_t(bytes));
          } else
            text = QString::fromLatin1(FData + FExtraOffset, count);
          FExtraOffset += bytes;
          AText += StringText(text);
          break;
        }
        case 0x04:
          if (FExtraOffset + 8 > FEnd) return fail();
          // Only the first of the eight bytes holds the value; the others fill it up to the size
          // of a number. Errors below are laid out the same way.
          AText += FData[FExtraOffset] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
          FExtraOffset += 8;
          break;
        case 0x10: {
          if (FExtraOffset + 8 > FEnd) return fail();
          const ThxSpreadSheetFormulaErrorCode code = hxXLSErrorCode(quint8(FData[FExtraOffset]));
          AText += hxSpreadSheetErrorCodeToString(code == ecNone ? ecNA : code);
          FExtraOffset += 8;
          break;
        }
        // The size of an unknown type cannot be told, so the values after it could not be found.
        default: return fail();
      }
    }
  }
  AText += u'}';
  return true;
}
