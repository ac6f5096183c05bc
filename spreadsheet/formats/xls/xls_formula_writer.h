// The BIFF8 formula writer: turns the engine's token tree of a formula (postfix chains, function
// arguments and parentheses as child chains) into parsed-formula bytes, each operand token in the
// class (reference, value or array) the XLS function table asks of its place, array constants
// with their elements after the tokens. Functions without a BIFF8 number are written as the
// add-in call BIFF8 readers expect: a name token for a hidden function name, the arguments and
// function 255.
#pragma once

#include <QByteArray>
#include <QString>

class ThxObject;
class ThxSpreadSheetCustomFormula;

// What the writer needs of the workbook being written.
class IhxXLSFormulaWriterContext {
public:
  virtual ~IhxXLSFormulaWriterContext() = default;
  // The EXTERNSHEET entry of a sheet of the workbook; -1 for any other object.
  virtual int GetSheetIndex(ThxObject* AView) = 0;
  // The EXTERNSHEET entry of the sheets from AFirst to ALast; -1 when there is none.
  virtual int GetSheetRangeIndex(ThxObject* /*AFirst*/, ThxObject* /*ALast*/) { return -1; }
  // The EXTERNSHEET entry of the sheet ASheet of another workbook (the external link ALink); -1
  // when there is none.
  virtual int GetExternalSheetIndex(ThxObject* /*ALink*/, const QString& /*ASheet*/) { return -1; }
  // The 1-based NAME index of the defined name of that caption seen from AScope (its own sheet
  // first, then the workbook); 0 when there is none.
  virtual int GetDefinedNameIndex(const QString& ACaption, ThxObject* AScope) = 0;
  // The 1-based NAME index of the hidden function name (made on first use).
  virtual int GetFunctionNameIndex(const QString& AName) = 0;
  // The EXTERNSHEET entry of the add-in functions and the 1-based index of the function's
  // EXTERNNAME there (made on first use); False when there is none.
  virtual bool GetAddInFunction(const QString& /*AName*/, int& /*ASheetIndex*/, int& /*ANameIndex*/) { return false; }
};

class ThxXLSFormulaWriter {
public:
  // ACellFormula: operands with no class of their own take the value class (cells), else the
  // reference class (defined names); AAbsolute writes every reference absolute.
  ThxXLSFormulaWriter(IhxXLSFormulaWriterContext* AContext, bool ACellFormula, bool AAbsolute = false);
  // References with a relative part are written as offsets from the cell (the relative-offset
  // tokens of shared and conditional-format formulas).
  void SetOffsetsFrom(int ARow, int AColumn)
  {
    FOffsets = true;
    FAnchorRow = ARow;
    FAnchorColumn = AColumn;
  }

  // The token bytes and the extra data that follows them (array constants); false with the reason
  // when the formula cannot be written.
  bool Write(const ThxSpreadSheetCustomFormula& AFormula, QByteArray& ATokens, QByteArray& AExtra, QString& AError);
  // After a Write that succeeded: why a reference of the formula (beyond BIFF8's grid) was
  // written as #REF!; empty when every reference was written.
  const QString& LostReference() const { return FLostReference; }

private:
  struct TState;
  IhxXLSFormulaWriterContext* FContext;
  bool FCellFormula;
  bool FAbsolute;
  bool FOffsets = false;
  int FAnchorRow = 0;
  int FAnchorColumn = 0;
  QString FLostReference;
};
