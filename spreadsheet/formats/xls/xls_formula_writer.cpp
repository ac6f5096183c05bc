/*
 * Turns a formula's token chain into BIFF8 bytes by recursive descent over trees. Write leases the
 * chain and hands it to WriteChain, which rebuilds the operand tree with BuildTree; WriteNode then
 * emits operands before their operator, passing down the class that the consumer wants. Function
 * arguments and list elements come back through WriteHolder into new chains. TState is the shared
 * state of one Write: token bytes, extra bytes for array constants, and the first lost reference.
 * A failure is thrown as ECannotWrite, which ends the Write, except that a reference outside the
 * grid is caught in WriteReference and becomes #REF!.
 */
#include "spreadsheet/formats/xls/xls_formula_writer.h"

#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/formats/xls/xls_functions.h"
#include "spreadsheet/formats/xls/xls_record_writer.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace {
// The class a place asks of its operand; clsReferenceOrValue (an argument that takes either) is
// written as the reference class, except for a single cell, which is written as a value.
enum TClass { clsReference = 1, clsValue = 2, clsArray = 3, clsReferenceOrValue = 4 };

// A token with its operands: the postfix chain turned into a tree, so that an operand knows what
// consumes it.
struct TNode {
  // Points into the formula's own chain, so a node is valid only while that chain is.
  ThxSpreadSheetFormulaToken* Token = nullptr;
  // Left operand first, the order in which WriteNode must emit them.
  std::vector<TNode> Operands;
};

// Carries the reason up through the recursion. Write turns it into its false result;
// WriteReference catches it around the grid checks only.
struct ECannotWrite {
  QString Reason;
};

[[noreturn]] void Fail(const QString& AReason) { throw ECannotWrite{AReason}; }

// Compares the exact type, not a dynamic_cast: the other token classes derive from this one, and a
// cast would take each of them for a plain holder. The pointer must not be null.
bool IsHolder(const ThxSpreadSheetFormulaToken* AToken) { return typeid(*AToken) == typeid(ThxSpreadSheetFormulaToken); }

// Each operator takes its operands off the end of the stack and goes back on it as one node. For
// 1+2*3 the chain is 1 2 3 * +: the * takes 2 and 3, then the + takes 1 and the product, and one
// node remains.
TNode BuildTree(ThxSpreadSheetFormulaToken* AChain)
{
  std::vector<TNode> stack;
  for (ThxSpreadSheetFormulaToken* token = AChain; token; token = token->Next()) {
    TNode node;
    node.Token = token;
    if (auto* operation = dynamic_cast<ThxSpreadSheetFormulaOperationToken*>(token)) {
      const std::size_t count = std::size_t(operation->OperandCount());
      // Must come before the iterator arithmetic below, which would otherwise reach in front of
      // the stack's first element.
      if (stack.size() < count) Fail(QStringLiteral("an operator without its operands"));
      // The last operands are moved out in their order, and the resize then drops the emptied
      // nodes. Reversing the order would swap the sides of a subtraction or division.
      node.Operands.assign(std::make_move_iterator(stack.end() - std::ptrdiff_t(count)), std::make_move_iterator(stack.end()));
      stack.resize(stack.size() - count);
    }
    stack.push_back(std::move(node));
  }
  // Zero nodes mean an empty chain, and two or more mean operands that no operator joined; neither
  // can be written as one value.
  if (stack.size() != 1) Fail(QStringLiteral("an expression that is not one value"));
  return std::move(stack.front());
}

// The order of the tests decides when a parameter allows several types: array wins over the rest,
// then the automatic class, then reference. Reference together with value gives
// clsReferenceOrValue, which WriteReference settles according to the operand.
TClass ClassOf(ThxXLSFormulaParameterDataTypes ATypes, bool ACellFormula)
{
  if (ATypes.Contains(fpdtArray)) return clsArray;
  if (ATypes.Contains(fpdtAuto)) return ACellFormula ? clsValue : clsReference;
  if (ATypes.Contains(fpdtReference)) return ATypes.Contains(fpdtValue) ? clsReferenceOrValue : clsReference;
  return clsValue;
}

// Bits 5 and 6 of a token byte hold its class, so the mask 0x9F clears them before the new class
// goes in. A name token 0x23 stays 0x23 as a reference, becomes 0x43 as a value and 0x63 as an
// array.
quint8 WithClass(int APtg, TClass AClass)
{
  const int bits = AClass == clsReferenceOrValue ? clsReference : int(AClass);
  return quint8((APtg & 0x9F) | (bits << 5));
}
}  // namespace

// Made anew for each Write, so bytes from a failed attempt never reach the caller. Write fills the
// first members by position, so their order must match its initializer.
struct ThxXLSFormulaWriter::TState {
  IhxXLSFormulaWriterContext* Context;
  const ThxSpreadSheetCustomFormula& Formula;
  bool CellFormula;
  bool Absolute;
  ThxXLSRecordWriter Tokens;
  // Filled while the tokens are written, so the elements of several array constants follow one
  // another in token order, which is the order a reader consumes them in.
  ThxXLSRecordWriter Extra;
  QString LostReference;  // why the first reference written as #REF! could not be written
  bool Offsets = false;
  int AnchorRow = 0;
  int AnchorColumn = 0;

  // The class asked of the outermost expression, which has no consumer inside the formula.
  TClass Auto() const { return CellFormula ? clsValue : clsReference; }

  // An empty chain is an error here; an argument left out is caught earlier, in WriteHolder.
  void WriteChain(ThxSpreadSheetFormulaToken* AChain, TClass AClass)
  {
    if (!AChain) Fail(QStringLiteral("an empty expression"));
    WriteNode(BuildTree(AChain), AClass);
  }

  // A function argument or list element: the chain its holder keeps.
  void WriteHolder(ThxSpreadSheetFormulaToken* AHolder, TClass AClass)
  {
    // A holder without children is an omitted argument, as in IF(A1,,2), and takes the
    // missing-argument token 0x16 so that later arguments keep their positions. A token that is
    // not a plain holder is itself the argument.
    if (IsHolder(AHolder)) {
      if (!AHolder->FirstChild()) {
        Tokens.Byte(0x16);
        return;
      }
      WriteChain(AHolder->FirstChild(), AClass);
    } else
      WriteNode(TNode{AHolder, {}}, AClass);
  }

  // Picks the writer by token type. A dynamic_cast also matches derived classes, so a test for a
  // base class has to come after the tests for classes derived from it.
  void WriteNode(const TNode& ANode, TClass AClass)
  {
    ThxSpreadSheetFormulaToken* token = ANode.Token;
    if (auto* operation = dynamic_cast<ThxSpreadSheetFormulaOperationToken*>(token)) {
      const ThxSpreadSheetFormulaOperation op = operation->Operation();
      const bool referenceOperator = op == opIsect || op == opUnion || op == opRange;
      // Intersection, union and range need references to work on. Other operators compute on
      // values, but keep the array class when their result is wanted as an array: in A1*2 the cell
      // is written as 0x64 under an array argument and as 0x44 elsewhere.
      const TClass operandClass = referenceOperator ? clsReference : AClass == clsArray ? clsArray : clsValue;
      for (const TNode& operand : ANode.Operands) WriteNode(operand, operandClass);
      // Relies on the operation enum following the order of BIFF8's operator tokens, which start
      // at 0x03; reordering the enum would change the operators written.
      Tokens.Byte(op == opParen ? 0x15 : int(op) + 3);
      return;
    }
    if (dynamic_cast<ThxSpreadSheetFormulaParenthesesToken*>(token)) {
      ThxSpreadSheetFormulaToken* child = token->FirstChild();
      if (!child) Fail(QStringLiteral("empty parentheses"));
      WriteChain(child, AClass);
      // A union in parentheses is the union operator alone: readers put its parentheses back.
      const bool isUnion = !child->Next() && typeid(*child) == typeid(ThxSpreadSheetListToken);
      if (!isUnion) Tokens.Byte(0x15);
      return;
    }
    if (auto* function = dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(token)) {
      WriteFunction(function, AClass);
      return;
    }
    if (auto* unknownFunction = dynamic_cast<ThxSpreadSheetFormulaUnknownFunctionToken*>(token)) {
      WriteAddInCall(unknownFunction->Name(), token, AClass);
      return;
    }
    if (auto* unknown = dynamic_cast<ThxSpreadSheetFormulaUnknownToken*>(token)) {
      // A name the workbook does not define: a hidden name of that text keeps it (#NAME? as before).
      if (unknown->Name().isEmpty()) Fail(QStringLiteral("an empty name"));
      // A name of another workbook is none of ours, whatever its caption: its result is kept.
      if (dynamic_cast<const ThxSpreadSheet3DExternalReferenceLink*>(unknown->Link()))
        Fail(QStringLiteral("the name ") + unknown->Name() + QStringLiteral(" of another workbook"));
      Tokens.Byte(WithClass(0x23, AClass));
      Tokens.Word(Context->GetFunctionNameIndex(unknown->Name()));
      Tokens.Word(0);
      return;
    }
    if (auto* array = dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(token)) {
      WriteArray(array, AClass);
      return;
    }
    if (auto* name = dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(token)) {
      // A name with a sheet link is looked up from that sheet, any other from the sheet of the
      // formula itself, so a sheet's own name can be found before the workbook's.
      ThxObject* scope = name->Link() ? name->Link()->ActualData() : Formula.View();
      const int index = Context->GetDefinedNameIndex(name->Value(), scope);
      if (index <= 0) Fail(QStringLiteral("the defined name ") + name->Value());
      Tokens.Byte(WithClass(0x23, AClass));
      Tokens.Word(index);
      Tokens.Word(0);
      return;
    }
    if (auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(token)) {
      WriteReference(reference, AClass);
      return;
    }
    if (auto* list = dynamic_cast<ThxSpreadSheetListToken*>(token)) {
      // A union written as a list in parentheses: its parts joined by the union operator.
      int count = 0;
      for (ThxSpreadSheetFormulaToken* holder = list->FirstChild(); holder; holder = holder->Next()) {
        WriteHolder(holder, clsReference);
        // Written after the second and each later part, because postfix puts the operator behind
        // its two operands: (A1,B1,C1) gives A1 B1 union C1 union.
        if (++count > 1) Tokens.Byte(0x10);
      }
      if (count == 0) Fail(QStringLiteral("an empty list"));
      return;
    }
    WriteConstant(token);
  }

  // Writes the arguments first and the function token last. A function without a BIFF8 number goes
  // to WriteAddInCall instead.
  void WriteFunction(ThxSpreadSheetFormulaFunctionToken* AFunction, TClass AClass)
  {
    const ThxSpreadSheetFunctionInfo* info = AFunction->Information();
    if (!info) Fail(QStringLiteral("a function without a description"));
    if (info->IsUnknown || info->Token == hxSpreadSheetNoBiffToken) {
      // The analysis functions BIFF8 has no number for are the add-in's (other programs compute
      // them so); the later versions' functions and unknown ones are hidden names.
      WriteAddInCall(info->IsUnknown ? info->Name : info->GetPrefix() + info->Name, AFunction, AClass,
                     !info->IsUnknown && info->GetPrefix().isEmpty());
      return;
    }
    const int id = info->Token;
    const ThxXLSFunctionsRepository& table = hxXLSFunctionsRepository();
    int count = 0;
    for (ThxSpreadSheetFormulaToken* holder = AFunction->FirstChild(); holder; holder = holder->Next()) {
      // Separators are not arguments: counting one would shift the parameter types looked up for
      // those after it and falsify the argument count.
      if (dynamic_cast<ThxSpreadSheetFormulaArrayRowSeparator*>(holder)) continue;
      WriteHolder(holder, ClassOf(table.GetFormulaParameterType(id, count), CellFormula));
      ++count;
    }
    if (count > 127) Fail(QStringLiteral("more than 127 arguments"));
    // The short token 0x21 has no argument count, so it fits only when the number written equals
    // the function's fixed one. In any other case 0x22 states the count in a byte before the
    // function number.
    if (hxXLSFixedArgumentCount(id) == count) {
      Tokens.Byte(WithClass(0x21, AClass));
      Tokens.Word(id);
    } else {
      Tokens.Byte(WithClass(0x22, AClass));
      Tokens.Byte(count);
      Tokens.Word(id);
    }
  }

  // A function BIFF8 has no number for: the name token (an add-in's external name, or a hidden
  // function name), the arguments and the call of function 255 with one argument more.
  void WriteAddInCall(const QString& AName, ThxSpreadSheetFormulaToken* ACall, TClass AClass, bool AAddIn = false)
  {
    if (AName.isEmpty()) Fail(QStringLiteral("a function without a name"));
    int sheet = -1, name = 0;
    // If the context has no add-in entry for the name, the call falls back to a hidden function
    // name and is still written.
    if (AAddIn && Context->GetAddInFunction(AName, sheet, name)) {
      Tokens.Byte(0x39);
      Tokens.Word(sheet);
      Tokens.Word(name);
      Tokens.Word(0);
    } else {
      Tokens.Byte(0x23);
      Tokens.Word(Context->GetFunctionNameIndex(AName));
      Tokens.Word(0);
    }
    int count = 0;
    for (ThxSpreadSheetFormulaToken* holder = ACall->FirstChild(); holder; holder = holder->Next()) {
      WriteHolder(holder, clsReferenceOrValue);
      ++count;
    }
    // The name token counts as an argument of function 255, so 126 real arguments already make
    // 127, the limit WriteFunction keeps too. AClass goes on the call token alone; the name token
    // before the arguments stays in the reference class.
    if (count > 126) Fail(QStringLiteral("more than 126 arguments"));
    Tokens.Byte(WithClass(0x22, AClass));
    Tokens.Byte(count + 1);
    Tokens.Word(0x00FF);
  }

  // A relative part of a defined name is a distance from the cell that uses the name, read around
  // the grid's edges: the nearer way round in this grid, written around BIFF8's.
  bool WrapsAroundGrid(const ThxSpreadSheetReference& APart) const
  {
    // Holds only for a relative part in a defined name. Cell formulas, offset tokens and absolute
    // writing use the actual position, and whole rows or columns have no distance to measure.
    return !CellFormula && !Offsets && !Absolute && !APart.IsAbsolute() && !APart.IsAllItems() && !APart.IsError();
  }
  // Reduces the index to a signed distance, then wraps it at BIFF8's size. In a grid of 1,048,576
  // rows, index 1048575 is distance -1 and is written as 65535, the last BIFF8 row. For rows,
  // distances from -32768 to 32767 pass; index 40000 does not.
  static int AroundGrid(int AIndex, int ACount, int ABIFFCount, const char* AReason)
  {
    // The remainder of a negative index is negative in C++, so the count is added and the
    // remainder taken again to bring it into 0 to ACount - 1.
    std::int64_t distance = (std::int64_t(AIndex) % ACount + ACount) % ACount;
    if (distance >= ACount / 2) distance -= ACount;
    if (distance < -ABIFFCount / 2 || distance >= ABIFFCount / 2) Fail(QString::fromLatin1(AReason));
    return int((distance + ABIFFCount) % ABIFFCount);
  }

  int RowWord(const ThxSpreadSheetReference& AReference, int AActual, bool ALast)
  {
    // Tested before the range check, which would refuse a row such as 1048575 that a name can
    // still express as a distance.
    if (WrapsAroundGrid(AReference))
      return AroundGrid(AActual, hxSpreadSheetMaxRowCount, 65536, "a relative row of a name 32,768 rows or more away");
    // A reference to whole columns has no row numbers, so it spans the full BIFF8 grid: its first
    // corner gets row 0 and its last row 65535.
    int row = AReference.IsAllItems() ? (ALast ? 65535 : 0) : AActual;
    if (row < 0 || row > 65535) Fail(QStringLiteral("a row beyond BIFF8's 65,536"));
    return row;
  }

  // Puts both relative flags into the column word, which is why the row is needed here: 0x8000
  // marks a relative row and 0x4000 a relative column. The column itself stays within the low 8
  // bits. B3 gives 0xC001, $B3 gives 0x8001 and $B$3 gives 0x0001.
  int ColumnWord(const ThxSpreadSheetReference& ARow, const ThxSpreadSheetReference& AColumn, int AActual, bool ALast)
  {
    int column = AColumn.IsAllItems() ? (ALast ? 255 : 0) : AActual;
    if (WrapsAroundGrid(AColumn))
      column = AroundGrid(AActual, hxSpreadSheetMaxColumnCount, 256, "a relative column of a name 128 columns or more away");
    else if (column < 0 || column > 255)
      Fail(QStringLiteral("a column beyond BIFF8's 256"));
    // Without the flags a reader takes both parts as absolute, which is all that absolute writing
    // has to change.
    if (!Absolute) {
      if (!ARow.IsAbsolute() && !ARow.IsAllItems()) column |= 0x8000;
      if (!AColumn.IsAbsolute() && !AColumn.IsAllItems()) column |= 0x4000;
    }
    return column;
  }

  void WriteReference(ThxSpreadSheetFormulaReferenceToken* AToken, TClass AClass)
  {
    auto* area = dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(AToken);
    ThxSpreadSheet3DReferenceCustomLink* link = nullptr;
    if (auto* area3D = dynamic_cast<ThxSpreadSheetFormula3DAreaReferenceToken*>(AToken)) {
      link = area3D->Link();
      // Thrown outside the try below, so it refuses the whole formula rather than turning this one
      // reference into #REF!.
      if (area3D->Link2() && area3D->Link2()->ActualData() != (link ? link->ActualData() : nullptr))
        Fail(QStringLiteral("a reference over several sheets"));
    } else if (auto* cell3D = dynamic_cast<ThxSpreadSheetFormula3DReferenceToken*>(AToken))
      link = cell3D->Link();
    const bool is3D = link != nullptr;
    int sheet = 0;
    bool error = AToken->IsError();
    if (is3D) {
      const ThxSpreadSheet3DSheetRangeLink* range = hxSpreadSheetSheetRange(link);
      if (const auto* external = dynamic_cast<const ThxSpreadSheet3DExternalReferenceLink*>(link))
        sheet = Context->GetExternalSheetIndex(external->ActualData(), external->Name());
      else
        sheet = range ? Context->GetSheetRangeIndex(range->ActualData(), range->ActualLast()) : Context->GetSheetIndex(link->ActualData());
      // The sheet has no EXTERNSHEET entry. The token still needs an index in that place, so it
      // gets 0 and becomes the 3D error token.
      if (sheet < 0) {
        sheet = 0;
        error = true;
      }
    }
    // A reference beyond the BIFF8 grid is written as a reference error (#REF!).
    int words[4] = {0, 0, 0, 0};
    // The grid checks throw, and the catch keeps the rest of the formula writable. Only the first
    // reason is kept.
    if (!error) try {
        if (area) {
          words[0] = RowWord(area->FRow, area->ActualRow(), false);
          words[1] = RowWord(area->FRow2, area->ActualRow2(), true);
          words[2] = ColumnWord(area->FRow, area->FColumn, area->ActualColumn(), false);
          words[3] = ColumnWord(area->FRow2, area->FColumn2, area->ActualColumn2(), true);
        } else {
          words[0] = RowWord(AToken->FRow, AToken->ActualRow(), false);
          words[1] = ColumnWord(AToken->FRow, AToken->FColumn, AToken->ActualColumn(), false);
        }
      } catch (const ECannotWrite& E) {
        error = true;
        if (LostReference.isEmpty()) LostReference = E.Reason;
      }
    int ptg = is3D ? (area ? 0x3B : 0x3A) : (area ? 0x25 : 0x24);
    // Runs after the flags are set, since they tell which parts to shift. With the anchor in row 4
    // and column 2, a relative reference to row 1 and column 1 gets row 0xFFFD (-3) and column
    // word 0xC0FF (-1).
    if (!error && !is3D && Offsets) {
      // Relative parts as offsets from the anchor: a 16-bit row, an 8-bit column beside the flags.
      const int columns = area ? 2 : 1;
      bool relative = false;
      for (int i = 0; i < columns; ++i) {
        // An area holds its words as row, row, column, column, a single cell as row, column; these
        // two lines find the pair of each corner in either layout.
        int& row = words[area ? i : 0];
        int& column = words[area ? 2 + i : 1];
        if (column & 0x8000) row = (row - AnchorRow) & 0xFFFF;
        if (column & 0x4000) column = (column & 0xC000) | (((column & 0xFF) - AnchorColumn) & 0xFF);
        relative = relative || (column & 0xC000);
      }
      // A fully absolute reference keeps its plain token, as it has nothing to count from the
      // anchor.
      if (relative) ptg = area ? 0x2D : 0x2C;
    }
    if (error) {
      ptg = is3D ? (area ? 0x3D : 0x3C) : (area ? 0x2B : 0x2A);
      // A first word may have been computed before a later one failed, so all are cleared. The
      // error token keeps the same number of words as the reference it replaces.
      std::fill(std::begin(words), std::end(words), 0);
    }
    // Where an argument takes either class, a single cell becomes a value (0x44) and an area stays
    // a reference (0x25).
    Tokens.Byte(WithClass(ptg, !area && AClass == clsReferenceOrValue ? clsValue : AClass));
    if (is3D) Tokens.Word(sheet);
    for (int i = 0; i < (area ? 4 : 2); ++i) Tokens.Word(words[i]);
  }

  void WriteString(const QString& AText)
  {
    // The text token stores its length in one byte.
    if (AText.size() > 255) Fail(QStringLiteral("a text constant longer than 255 characters"));
    Tokens.Byte(0x17);
    Tokens.String(AText, true);
  }

  void WriteNumber(double AValue)
  {
    Tokens.Byte(0x1F);
    Tokens.Double(AValue);
  }

  // The first matching test decides the token, so booleans and texts are settled before the
  // numeric test. A value of no listed kind refuses the formula.
  void WriteVariant(const Variant& AValue)
  {
    if (AValue.IsBoolean()) {
      Tokens.Byte(0x1D);
      Tokens.Byte(AValue.ToBoolean() ? 1 : 0);
    } else if (AValue.IsString())
      WriteString(AValue.ToString());
    else if (AValue.IsEmptyOrNull())
      Tokens.Byte(0x16);
    else if (AValue.IsNumeric())
      WriteNumber(AValue.ToDouble());
    else
      Fail(QStringLiteral("a constant of no BIFF8 kind"));
  }

  void WriteConstant(ThxSpreadSheetFormulaToken* AToken)
  {
    if (auto* boolean = dynamic_cast<ThxSpreadSheetFormulaBooleanValueToken*>(AToken)) {
      Tokens.Byte(0x1D);
      Tokens.Byte(boolean->Value() ? 1 : 0);
    } else if (auto* integer = dynamic_cast<ThxSpreadSheetFormulaIntegerValueToken*>(AToken)) {
      // The integer token holds an unsigned 16-bit word, so 65535 fits, while 65536 and -1 are
      // written as 8-byte floating-point numbers.
      if (integer->Value() >= 0 && integer->Value() <= 65535) {
        Tokens.Byte(0x1E);
        Tokens.Word(integer->Value());
      } else
        WriteNumber(integer->Value());
    } else if (auto* error = dynamic_cast<ThxSpreadSheetFormulaErrorValueToken*>(AToken)) {
      Tokens.Byte(0x1C);
      Tokens.Byte(hxXLSErrorByte(error->ErrorCode()));
    } else if (dynamic_cast<ThxSpreadSheetFormulaNullToken*>(AToken))
      Tokens.Byte(0x16);
    else if (auto* text = dynamic_cast<ThxSpreadSheetFormulaStringValueToken*>(AToken))
      WriteString(text->Value());
    else if (auto* variant = dynamic_cast<ThxSpreadSheetFormulaVariantToken*>(AToken))
      WriteVariant(variant->Value());
    else if (dynamic_cast<ThxSpreadSheetFormulaNumericValueToken*>(AToken)) {
      // Floats, dates and currencies: their value as a number.
      Variant value;
      ThxSpreadSheetFormulaErrorCode code = ecNone;
      AToken->GetValue(value, code);
      // A token that yields an error or something other than a number cannot fill the number
      // token, so the formula is refused.
      if (code != ecNone || !value.IsNumeric()) Fail(QStringLiteral("a number that has no value"));
      WriteNumber(value.ToDouble());
    } else
      Fail(QStringLiteral("a token of no BIFF8 kind"));
  }

  // The array token and its elements in the extra data: columns - 1, rows - 1, then each element
  // row by row as a typed 9-byte slot (texts with their own length).
  void WriteArray(ThxSpreadSheetFormulaArrayToken* AArray, TClass AClass)
  {
    AArray->ElementHolder(0, 0);  // builds the element index and the size
    const QSize size = AArray->Size();
    // One byte holds columns - 1, so 256 columns are stored as 255. Zero must be refused, since
    // its count minus one would wrap to the largest value.
    if (size.width() < 1 || size.height() < 1 || size.width() > 256 || size.height() > 65535)
      Fail(QStringLiteral("an array constant of that size"));
    // A constant has no cells to refer to, so a request for a reference becomes the array class.
    // The 7 zero bytes only fill up the token; the elements are in the extra data.
    Tokens.Byte(WithClass(0x20, AClass == clsValue ? clsValue : clsArray));
    Tokens.Zeros(7);
    Extra.Byte(size.width() - 1);
    Extra.Word(size.height() - 1);
    for (int row = 0; row < size.height(); ++row)
      for (int column = 0; column < size.width(); ++column) {
        ThxSpreadSheetFormulaToken* holder = AArray->ElementHolder(row, column);
        ThxSpreadSheetFormulaToken* element = holder ? (IsHolder(holder) ? holder->FirstChild() : holder) : nullptr;
        // A position without a holder or with an empty one still takes a full slot, because
        // elements are found by position alone and a skipped one would shift those after it.
        if (!element || dynamic_cast<ThxSpreadSheetFormulaNullToken*>(element)) {
          Extra.Byte(0x00);
          Extra.Zeros(8);
          continue;
        }
        // An error constant is one type byte, one error byte and 7 zeros, which makes the 9 bytes
        // of a slot; a number is the type byte and 8 bytes of double.
        if (auto* error = dynamic_cast<ThxSpreadSheetFormulaErrorValueToken*>(element)) {
          Extra.Byte(0x10);
          Extra.Byte(hxXLSErrorByte(error->ErrorCode()));
          Extra.Zeros(7);
          continue;
        }
        Variant value;
        ThxSpreadSheetFormulaErrorCode code = ecNone;
        element->GetValue(value, code);
        // Reached when the element is not an error constant but its evaluation gives an error; it
        // is stored in the same form.
        if (code != ecNone) {
          Extra.Byte(0x10);
          Extra.Byte(hxXLSErrorByte(code));
          Extra.Zeros(7);
        } else if (value.IsBoolean()) {
          Extra.Byte(0x04);
          Extra.Byte(value.ToBoolean() ? 1 : 0);
          Extra.Zeros(7);
        } else if (value.IsString()) {
          const QString text = value.ToString();
          if (text.size() > 255) Fail(QStringLiteral("a text constant longer than 255 characters"));
          Extra.Byte(0x02);
          Extra.String(text);
        } else if (value.IsNumeric()) {
          Extra.Byte(0x01);
          Extra.Double(value.ToDouble());
        } else {
          Extra.Byte(0x00);
          Extra.Zeros(8);
        }
      }
  }
};

// Keeps the context pointer without owning it, so the context must outlive the calls to Write.
ThxXLSFormulaWriter::ThxXLSFormulaWriter(IhxXLSFormulaWriterContext* AContext, bool ACellFormula, bool AAbsolute)
  : FContext(AContext), FCellFormula(ACellFormula), FAbsolute(AAbsolute)
{
}

// Sets the two byte arrays only on success; after a failure they are as the caller passed them,
// and the lost reference is empty. Only ECannotWrite is turned into false, so any other exception
// passes through.
bool ThxXLSFormulaWriter::Write(const ThxSpreadSheetCustomFormula& AFormula, QByteArray& ATokens, QByteArray& AExtra, QString& AError)
{
  TState state{FContext, AFormula, FCellFormula, FAbsolute, {}, {}};
  state.Offsets = FOffsets;
  state.AnchorRow = FAnchorRow;
  state.AnchorColumn = FAnchorColumn;
  FLostReference.clear();
  try {
    // Declared in the same block as WriteChain, so the lease lasts until the walk over its tokens
    // has ended.
    const ThxSpreadSheetCustomFormula::TTokenLease lease(&AFormula);
    if (!lease.Tokens()) Fail(QStringLiteral("no tokens"));
    state.WriteChain(lease.Tokens(), state.Auto());
  } catch (const ECannotWrite& E) {
    AError = E.Reason;
    return false;
  }
  ATokens = state.Tokens.Data();
  AExtra = state.Extra.Data();
  FLostReference = state.LostReference;
  return true;
}
