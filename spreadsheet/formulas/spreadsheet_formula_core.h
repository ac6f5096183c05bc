// The formula engine's core: the token tree of a parsed formula, the evaluation stack with its
// parameter extraction, the formula object and the formula controller that recalculates a
// workbook.
//
// A formula's token tree is a chain of siblings in postfix order; compound tokens (function calls,
// array constants, parentheses, lists) own child chains of holder tokens, one per argument, each
// holding that argument's own postfix chain. A parent owns its children; the formula owns its
// top-level chain.
#pragma once

#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/foundation/formula_engine_services.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QSize>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class ThxSpreadSheetCustomFormula;
class ThxSpreadSheetCustomFormulaController;
class ThxSpreadSheetFormulaResult;
class ThxSpreadSheetFormulaToken;
class ThxSpreadSheetFunctionInfo;
class ThxSpreadSheetFormulaReferenceToken;

// Engine message texts.
extern const hxResourceString shxErrorViewDataNotSupported;    // "The IhxSpreadSheetViewData was not supported"
extern const hxResourceString shxErrorObjectLinkNotSupported;  // "IhxSpreadSheetObjectLink is not supported"

// Size limits of one formula.
inline constexpr int hxSpreadSheetMaxFormulaLength = 8192;
inline constexpr int hxSpreadSheetMaxFormulaReferenceCount = 2048;
inline constexpr int hxSpreadSheetMaxFormulaChainLength = 254;
inline constexpr int hxSpreadSheetMaxFormulaDepth = 64;

// A cell a value was read from (for the callbacks of value enumerations).
struct ThxSpreadSheetCellPosition {
  ThxObject* View = nullptr;
  int Row = -1;
  int Column = -1;
};

// The data of a value enumeration. Areas skip runs of empty cells without reading them and tell
// the data through PassEmptyCells; the default does nothing with them.
class ThxSpreadSheetForEachData {
public:
  virtual ~ThxSpreadSheetForEachData() = default;
  // ACount (>= 1) empty cells starting at AFirst were skipped; False stops the enumeration.
  virtual bool PassEmptyCells(int /*ACount*/, const ThxSpreadSheetCellPosition& /*AFirst*/,
                              ThxSpreadSheetFormulaErrorCode& /*AErrorCode*/)
  {
    return true;
  }
};

// Called for every value of an enumeration: the value, whether it was written in the formula
// (texts may then be read as numbers), its error code (in/out), the cell it comes from (nullptr
// when none) and the data. False stops the enumeration.
using ThxSpreadSheetForEachCallBack = bool (*)(const Variant& AValue, bool ACanConvertStrToNumber,
                                               ThxSpreadSheetFormulaErrorCode& AErrorCode,
                                               const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData);

using ThxSpreadSheetEnumReferencesProc =
    std::function<void(const TRect& AArea, ThxObject* AView, ThxSpreadSheetFormulaReferenceToken* AToken)>;

// ---------------------------------------------------------------------------------------------
// Sheet links of 3D references

// Ties a reference token to a sheet (or an external workbook) through the object's counted link,
// so that a deleted sheet reads as the invalid-object instance.
class ThxSpreadSheet3DReferenceCustomLink : public IhxSpreadSheetReferenceLink {
public:
  explicit ThxSpreadSheet3DReferenceCustomLink(ThxObject* AData);
  ~ThxSpreadSheet3DReferenceCustomLink() override = default;

  virtual std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Clone() const = 0;
  // The linked object; nullptr when the link is empty.
  ThxObject* Data() const;
  // nullptr when empty; any other object must be a link target (a ThxObject).
  void SetData(ThxObject* AValue);
  // Data unless it is nullptr or the invalid-object instance.
  ThxObject* ActualData() const;
  ThxSpreadSheetFormulaToken* Owner() const { return FOwner; }
  void SetOwner(ThxSpreadSheetFormulaToken* AValue) { FOwner = AValue; }

protected:
  Ref<IhxSpreadSheetObjectLink> FLink;
  ThxObject* FPlainData = nullptr;  // an object that has no counted link of its own
  ThxSpreadSheetFormulaToken* FOwner = nullptr;
};

// A link to a sheet of this workbook: prints as the sheet name and "!", "#REF!" for a deleted one.
class ThxSpreadSheet3DReferenceLink : public ThxSpreadSheet3DReferenceCustomLink {
public:
  using ThxSpreadSheet3DReferenceCustomLink::ThxSpreadSheet3DReferenceCustomLink;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Clone() const override;
  QString ToString() const override;
};

// A link the parser added to a reference that named no sheet (formulas of no cell).
class ThxSpreadSheet3DReferenceAutoLink : public ThxSpreadSheet3DReferenceLink {
public:
  using ThxSpreadSheet3DReferenceLink::ThxSpreadSheet3DReferenceLink;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Clone() const override;
};

// A link to an external workbook with the sheet or name part written after its number.
class ThxSpreadSheet3DExternalReferenceLink : public ThxSpreadSheet3DReferenceCustomLink {
public:
  ThxSpreadSheet3DExternalReferenceLink(ThxObject* AData, const QString& AName,
                                        IhxSpreadSheetFormulaControllerHost* AHost);
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Clone() const override;
  QString ToString() const override;
  const QString& Name() const { return FName; }

private:
  QString FName;
  IhxSpreadSheetFormulaControllerHost* FHost;  // not owned
};

// ---------------------------------------------------------------------------------------------
// Tokens

// The few token families the parser tells apart on its hot paths, without dynamic_cast. A class
// and its descendants carry the tag of the nearest class that sets one.
// tctVariant: exactly ThxSpreadSheetFormulaVariantToken (the evaluation checks it without a cast).
enum ThxSpreadSheetFormulaTokenClassTag : quint8 { tctOther, tctOperation, tctNumeric, tctFunction, tctVariant };

class ThxSpreadSheetFormulaToken : public IhxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaToken() = default;
  // Tokens come from a pool of small blocks: a formula is made of many of them and parsing
  // creates and frees them by the million (formula_tokens.cpp).
  static void* operator new(std::size_t ASize);
  static void operator delete(void* APointer, std::size_t ASize) noexcept;
  // Frees the child chain; unlinks itself from its siblings unless its parent is freeing it.
  ~ThxSpreadSheetFormulaToken() override;

  // IhxSpreadSheetFormulaToken: the kind the workbook model tells apart.
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOther; }
  ThxSpreadSheetFormulaToken(const ThxSpreadSheetFormulaToken&) = delete;
  ThxSpreadSheetFormulaToken& operator=(const ThxSpreadSheetFormulaToken&) = delete;

  // --- Virtual operations ---
  // Appends the token's text to the stack of texts (see hxSpreadSheetTokensToText).
  virtual void AddText(std::vector<QString>& AStack);
  // Evaluates the token onto the stack; the base pushes the token itself.
  virtual void Calculate(ThxSpreadSheetFormulaResult& AResult);
  virtual void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual bool IsSingleValue() { return !IsEnumeration(); }
  virtual void ResetCachedResult();
  virtual std::unique_ptr<ThxSpreadSheetVector> ExtractColumn(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual std::unique_ptr<ThxSpreadSheetVector> ExtractRow(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual std::unique_ptr<ThxSpreadSheetVector> ExtractValueVector(ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                            ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual int Priority() const { return -1; }
  virtual ThxObject* View() const;
  virtual bool IsDimensionVolatile() const { return false; }
  virtual void Offset(int /*ARowDelta*/, int /*AColumnDelta*/) {}
  virtual bool SupportsIsect() const { return false; }
  virtual void UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                                ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint);
  virtual bool CanConvertStrToNumber() const { return true; }
  virtual void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames);
  virtual bool IsEnumeration() const { return false; }
  virtual void GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  virtual bool GetValueAsText(QString& /*AText*/) { return false; }
  virtual void GetValueRelatedWithCell(const TPoint& ACell, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // A cell's value through the formula controller (array elements for cells of array formulas).
  void GetCellValue(ThxObject* AView, int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // GetCellValue; a text in a cell of another data type is read as a number, date or Boolean.
  void GetCellValueAsOrdinal(ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                             ThxSpreadSheetFormulaErrorCode& AErrorCode);

  // --- Dimension ---
  ThxSpreadSheetFormulaTokenDimension GetDimension(ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // One element of the token seen as an array (a single row or column repeats).
  void GetValueFromArray(int ARowIndex, int AColumnIndex, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  void ResetDimension() { FIsDimensionCalculated = false; }

  // --- Links ---
  ThxSpreadSheetFormulaToken* FirstChild() const { return FChildFirst; }
  ThxSpreadSheetFormulaToken* LastChild() const { return FChildLast; }
  ThxSpreadSheetFormulaToken* Next() const { return FNext; }
  ThxSpreadSheetFormulaToken* Prev() const { return FPrev; }
  ThxSpreadSheetFormulaToken* Parent() const { return FParent; }
  bool HasChildren() const { return FChildFirst != nullptr; }
  int ChildCount() const;
  int SiblingCount() const;
  ThxSpreadSheetFormulaToken* FirstSibling() const;
  ThxSpreadSheetFormulaToken* LastSibling() const;
  ThxSpreadSheetFormulaToken* GetItem(int AIndex) const;  // the child at a position

  ThxSpreadSheetCustomFormula* Owner() const { return FOwner; }
  // Sets the owner of this token, its following siblings and all their children.
  void SetOwner(ThxSpreadSheetCustomFormula* AValue);
  const ThxSpreadSheetFormatSettings& FormatSettings() const;

  int SourceStart() const { return FSourceStart; }
  int SourceFinish() const { return FSourceFinish; }
  void SetSourcePosition(int AStart, int AFinish)
  {
    FSourceStart = quint16(std::clamp(AStart, 0, 65535));
    FSourceFinish = quint16(std::clamp(AFinish, 0, 65535));
  }
  bool IsDirty() const { return FIsDirty; }
  ThxSpreadSheetFormulaTokenClassTag ClassTag() const { return FClassTag; }
  void SetIsDirty(bool AValue) { FIsDirty = AValue; }

  // --- Chain operations ---
  // Links AToken after APrev (inside APrev's parent); returns AToken.
  static ThxSpreadSheetFormulaToken* Add(ThxSpreadSheetFormulaToken* APrev, ThxSpreadSheetFormulaToken* AToken);
  // Appends AToken and its following siblings to AParent's child chain.
  static void AddChild(ThxSpreadSheetFormulaToken* AParent, ThxSpreadSheetFormulaToken* AToken);
  // Links AToken (and its following siblings) after the last sibling of APrev; returns APrev
  // (AToken when APrev is nullptr).
  static ThxSpreadSheetFormulaToken* Append(ThxSpreadSheetFormulaToken* APrev, ThxSpreadSheetFormulaToken* AToken);
  // Unlinks the token from its siblings and parent.
  static void ExtractFromList(ThxSpreadSheetFormulaToken* AToken);
  // Unlinks and frees AToken; AList moves to a neighbour when it was the removed token.
  static void Remove(ThxSpreadSheetFormulaToken*& AList, ThxSpreadSheetFormulaToken* AToken);
  // Frees a whole sibling chain starting at ATokens (clears a parent's child links).
  static void DestroyTokens(ThxSpreadSheetFormulaToken*& ATokens);
  // The innermost token whose source span contains the position.
  static ThxSpreadSheetFormulaToken* FindToken(int ASourcePosition, ThxSpreadSheetFormulaToken* ATokens);

protected:
  // The text of the child chain.
  QString ChildrenText() const;

public:
  ThxSpreadSheetFormulaToken* FChildFirst = nullptr;
  ThxSpreadSheetFormulaToken* FChildLast = nullptr;
  ThxSpreadSheetFormulaToken* FNext = nullptr;
  ThxSpreadSheetFormulaToken* FParent = nullptr;
  ThxSpreadSheetFormulaToken* FPrev = nullptr;
  quint16 FSourceFinish = 0;
  quint16 FSourceStart = 0;
  bool FIsDestroyingByParent = false;
  bool FIsDimensionCalculated = false;
  bool FIsDirty = false;
  ThxSpreadSheetFormulaTokenClassTag FClassTag = tctOther;
  ThxSpreadSheetFormulaTokenDimension FDimension;
  ThxSpreadSheetCustomFormula* FOwner = nullptr;
};

// An empty argument: pushes Null; reads as 0.
class ThxSpreadSheetFormulaNullToken : public ThxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
};

class ThxSpreadSheetFormulaStringValueToken : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaStringValueToken(const QString& AValue) : FValue(AValue) {}
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  const QString& Value() const { return FValue; }

protected:
  QString FValue;
};

// A raw text piece printed verbatim.
class ThxSpreadSheetFormulaTextValueToken : public ThxSpreadSheetFormulaStringValueToken {
public:
  using ThxSpreadSheetFormulaStringValueToken::ThxSpreadSheetFormulaStringValueToken;
  void AddText(std::vector<QString>& AStack) override;
};

// A computed value: operation results, array elements.
class ThxSpreadSheetFormulaVariantToken final : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaVariantToken(const Variant& AValue) : FValue(AValue) { FClassTag = tctVariant; }
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void ConvertNullValueToZero();
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& AValue) { FValue = AValue; }

private:
  Variant FValue;
};

class ThxSpreadSheetFormulaBooleanValueToken : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaBooleanValueToken(bool AValue) : FValue(AValue) {}
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool Value() const { return FValue; }

private:
  bool FValue;
};

class ThxSpreadSheetFormulaNumericValueToken : public ThxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaNumericValueToken() { FClassTag = tctNumeric; }
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  // Folds a unary plus (ASign 1) or minus (ASign -1) into the constant.
  bool CombineWithUnaryOperation(ThxSpreadSheetFormulaOperation AOperation);
  // Negates the value when its sign differs from ASign.
  virtual void SetSign(int ASign) = 0;
};

class ThxSpreadSheetFormulaIntegerValueToken : public ThxSpreadSheetFormulaNumericValueToken {
public:
  explicit ThxSpreadSheetFormulaIntegerValueToken(qint32 AValue) : FValue(AValue) {}
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void SetSign(int ASign) override;
  qint32 Value() const { return FValue; }

private:
  qint32 FValue;
};

class ThxSpreadSheetFormulaFloatValueToken : public ThxSpreadSheetFormulaNumericValueToken {
public:
  explicit ThxSpreadSheetFormulaFloatValueToken(double AValue) : FValue(AValue) {}
  // The shortest text that reads back as the same double.
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void SetSign(int ASign) override;
  double Value() const { return FValue; }

protected:
  double FValue;
};

class ThxSpreadSheetFormulaCurrencyValueToken : public ThxSpreadSheetFormulaNumericValueToken {
public:
  explicit ThxSpreadSheetFormulaCurrencyValueToken(Currency AValue) : FValue(AValue) {}
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void SetSign(int ASign) override;

private:
  Currency FValue;
};

class ThxSpreadSheetFormulaDateTimeValueToken : public ThxSpreadSheetFormulaFloatValueToken {
public:
  using ThxSpreadSheetFormulaFloatValueToken::ThxSpreadSheetFormulaFloatValueToken;
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
};

class ThxSpreadSheetFormulaErrorValueToken : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaErrorValueToken(ThxSpreadSheetFormulaErrorCode AErrorCode) : FErrorCode(AErrorCode) {}
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  void AddText(std::vector<QString>& AStack) override;
  // Sets the error code of the result (pushes nothing).
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  ThxSpreadSheetFormulaErrorCode ErrorCode() const { return FErrorCode; }

private:
  ThxSpreadSheetFormulaErrorCode FErrorCode;
};

// The operator token (operators.cpp).
class ThxSpreadSheetFormulaOperationToken : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaOperationToken(ThxSpreadSheetFormulaOperation AOperation) : FOperation(AOperation)
  {
    FClassTag = tctOperation;
  }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  int Priority() const override;
  // Turns a binary plus or minus into a unary one from the left neighbour; False for a percent
  // sign with no operand before it.
  bool CheckNeighbors();
  ThxSpreadSheetFormulaOperation Operation() const { return FOperation; }
  void SetOperation(ThxSpreadSheetFormulaOperation AValue) { FOperation = AValue; }
  int OperandCount() const;

private:
  void CalculateReferenceOperation(ThxSpreadSheetFormulaResult& AResult);
  ThxSpreadSheetFormulaOperation FOperation;
};

// A list of parameters (a top-level list, and the base of arrays and function calls).
class ThxSpreadSheetListToken : public ThxSpreadSheetFormulaToken {
public:
  void AddText(std::vector<QString>& AStack) override;
  bool IsEnumeration() const override { return true; }
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  virtual void AppendParametersText(QString& ABuffer) const;
};

// Separates the rows of an array constant; holds nothing.
class ThxSpreadSheetFormulaArrayRowSeparator : public ThxSpreadSheetFormulaToken {
public:
  void AddText(std::vector<QString>& /*AStack*/) override {}
};

class ThxSpreadSheetFormulaArrayToken : public ThxSpreadSheetListToken {
public:
  void AddText(std::vector<QString>& AStack) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool CanConvertStrToNumber() const override { return false; }
  std::unique_ptr<ThxSpreadSheetVector> ExtractColumn(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  std::unique_ptr<ThxSpreadSheetVector> ExtractRow(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  // A two-dimensional variant array (rows x columns), Null on any error.
  Variant GetArray();
  // The element holder at (row, column), nullptr for a position outside or an empty one.
  ThxSpreadSheetFormulaToken* ElementHolder(int ARow, int AColumn);
  QSize Size() const { return FSize; }

private:
  void BuildIndex();
  std::vector<ThxSpreadSheetFormulaToken*> FIndex;  // holders, row-major (not owned)
  QSize FSize;                                       // columns x rows
};

class ThxSpreadSheetFormulaParenthesesToken : public ThxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkParentheses; }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
};

// A name the parser could not resolve; stores it as written.
class ThxSpreadSheetFormulaUnknownToken : public ThxSpreadSheetListToken {
public:
  ThxSpreadSheetFormulaUnknownToken(const QString& AName, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink);
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  bool IsEnumeration() const override { return false; }
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  const QString& Name() const { return FName; }
  ThxSpreadSheet3DReferenceCustomLink* Link() const { return FLink.get(); }

protected:
  QString LinkPrefix() const;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
  QString FName;
};

class ThxSpreadSheetFormulaUnknownNameToken : public ThxSpreadSheetFormulaUnknownToken {
public:
  using ThxSpreadSheetFormulaUnknownToken::ThxSpreadSheetFormulaUnknownToken;
};

// A call of a function the registry does not know: its arguments are kept for printing only.
class ThxSpreadSheetFormulaUnknownFunctionToken : public ThxSpreadSheetFormulaUnknownToken {
public:
  using ThxSpreadSheetFormulaUnknownToken::ThxSpreadSheetFormulaUnknownToken;
  void AddText(std::vector<QString>& AStack) override;
};

// ---------------------------------------------------------------------------------------------
// Reference tokens (reference_tokens.cpp)

class ThxSpreadSheetFormulaReferenceToken : public ThxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaReferenceToken(ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn)
    : FRow(ARow), FColumn(AColumn) {}

  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkReference; }
  bool IsReferenceValid() const override { return IsValid(); }
  void AddText(std::vector<QString>& AStack) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool CanConvertStrToNumber() const override { return false; }
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames) override;
  std::unique_ptr<ThxSpreadSheetVector> ExtractColumn(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  std::unique_ptr<ThxSpreadSheetVector> ExtractRow(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool GetValueAsText(QString& AText) override;
  void Offset(int ARowDelta, int AColumnDelta) override;
  bool SupportsIsect() const override { return true; }
  void UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                        ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint) override;

  // The area (corners as written, whole rows and columns from index 0); False when an index is
  // negative. AView gets the sheet.
  virtual bool GetArea(ThxObject*& AView, TRect& AArea) const;
  virtual bool IsValid() const;
  // The normalised area of a valid token whose sheet is still there; False otherwise (#REF!).
  bool GetLiveArea(ThxObject*& AView, TRect& AArea) const;
  // The link text written before the reference (3D tokens).
  virtual const IhxSpreadSheetReferenceLink* LinkForText() const { return nullptr; }
  // The sheet link of a 3D reference to one cell (nullptr for every other reference token).
  virtual ThxSpreadSheet3DReferenceCustomLink* CellSheetLink() const { return nullptr; }
  // The sheet the token reads (its formula's sheet, or the linked sheet).
  ThxObject* View() const override;

  int ActualRow() const;
  int ActualColumn() const;
  bool IsError() const { return FRow.IsError() || FColumn.IsError(); }
  void SetIsError(bool AValue);
  ThxSpreadSheetReference Row() const { return FRow; }
  ThxSpreadSheetReference Column() const { return FColumn; }
  // A vector of ALength cells from the token's cell down (vertical) or right.
  std::unique_ptr<ThxSpreadSheetVector> ExtractVector(int ALength, bool AIsVertical);

protected:
  int AnchorRow() const;
  int AnchorColumn() const;
  ThxObject* FormulaView() const;

public:
  ThxSpreadSheetReference FRow;
  ThxSpreadSheetReference FColumn;
};

class ThxSpreadSheetFormulaAreaReferenceToken : public ThxSpreadSheetFormulaReferenceToken {
public:
  ThxSpreadSheetFormulaAreaReferenceToken(ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn,
                                          ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2)
    : ThxSpreadSheetFormulaReferenceToken(ARow, AColumn), FRow2(ARow2), FColumn2(AColumn2) {}

  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkAreaReference; }
  void OrderAreaCorners() override { Check(); }
  void AddText(std::vector<QString>& AStack) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  std::unique_ptr<ThxSpreadSheetVector> ExtractColumn(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  std::unique_ptr<ThxSpreadSheetVector> ExtractRow(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool IsEnumeration() const override { return true; }
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValueRelatedWithCell(const TPoint& ACell, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool GetValueAsText(QString& AText) override;
  void Offset(int ARowDelta, int AColumnDelta) override;
  void UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                        ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint) override;
  bool GetArea(ThxObject*& AView, TRect& AArea) const override;
  bool IsValid() const override;
  virtual const IhxSpreadSheetReferenceLink* Link2ForText() const { return nullptr; }
  // Orders the two row parts and the two column parts.
  void Check();

  int ActualRow2() const;
  int ActualColumn2() const;

public:
  ThxSpreadSheetReference FRow2;
  ThxSpreadSheetReference FColumn2;
};

class ThxSpreadSheetFormula3DReferenceToken : public ThxSpreadSheetFormulaReferenceToken {
public:
  ThxSpreadSheetFormula3DReferenceToken(std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                        ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn);
  ThxObject* View() const override;
  bool IsValid() const override;
  const IhxSpreadSheetReferenceLink* LinkForText() const override { return FLink.get(); }
  ThxSpreadSheet3DReferenceCustomLink* CellSheetLink() const override { return FLink.get(); }
  ThxSpreadSheet3DReferenceCustomLink* Link() const { return FLink.get(); }

  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
};

class ThxSpreadSheetFormula3DAreaReferenceToken : public ThxSpreadSheetFormulaAreaReferenceToken {
public:
  ThxSpreadSheetFormula3DAreaReferenceToken(std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                            std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink2,
                                            ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn,
                                            ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2);
  ThxObject* View() const override;
  bool IsValid() const override;
  const IhxSpreadSheetReferenceLink* LinkForText() const override { return FLink.get(); }
  const IhxSpreadSheetReferenceLink* Link2ForText() const override { return FLink2.get(); }
  ThxSpreadSheet3DReferenceCustomLink* Link() const { return FLink.get(); }
  ThxSpreadSheet3DReferenceCustomLink* Link2() const { return FLink2.get(); }

  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink2;
};

// A defined name (resolved through the workbook when it is evaluated).
class ThxSpreadSheetFormulaDefinedNameToken : public ThxSpreadSheetFormulaStringValueToken {
public:
  ThxSpreadSheetFormulaDefinedNameToken(const QString& AValue, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink);
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkDefinedName; }
  bool UpdateDefinedNameValue(const QString& AOldCaption, const QString& ANewCaption, ThxObject* AScope) override
  {
    return UpdateValue(AOldCaption, ANewCaption, AScope);
  }
  bool UpdateDefinedNameScope(const QString& ACaption, ThxObject* AOldScope, ThxObject* ANewScope) override
  {
    return UpdateScope(ACaption, AOldScope, ANewScope);
  }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool CanConvertStrToNumber() const override { return false; }
  bool SupportsIsect() const override { return true; }
  bool IsSingleValue() override { return false; }
  bool IsDimensionVolatile() const override { return true; }
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames) override;
  // The formula of the name: with a link in the linked sheet's scope, else the formula's sheet
  // scope first, then the workbook scope.
  ThxSpreadSheetCustomFormula* DefinedName() const;
  bool UpdateValue(const QString& AOldName, const QString& ANewName, ThxObject* AScope);
  // A token linked to AOldScope that names AName follows the name to ANewScope (the link goes
  // when ANewScope is nullptr, the workbook).
  bool UpdateScope(const QString& AName, ThxObject* AOldScope, ThxObject* ANewScope);
  ThxSpreadSheet3DReferenceCustomLink* Link() const { return FLink.get(); }

private:
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
};

// ---------------------------------------------------------------------------------------------
// Function call token (function_token.cpp) and the registry types it needs

enum ThxSpreadSheetFunctionParamKind {
  fpkValue, fpkArray, fpkUnlimited, fpkNonRequiredValue, fpkNonRequiredArray, fpkNonRequiredUnlimited
};
enum ThxSpreadSheetFunctionResultKind { frkValue, frkArray, frkNonArrayValue, frkParamValue };

// A worksheet function: reads its arguments from the holders starting at AParams and pushes one
// value or sets one error code.
using ThxSpreadSheetFunction = void (*)(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);

class ThxSpreadSheetFormulaFunctionToken : public ThxSpreadSheetListToken {
public:
  explicit ThxSpreadSheetFormulaFunctionToken(ThxSpreadSheetFunctionInfo* AInformation) : FInformation(AInformation)
  {
    FClassTag = tctFunction;
  }

  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void ResetCachedResult() override;
  bool IsEnumeration() const override;
  bool IsDimensionVolatile() const override { return true; }
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;

  void InitializeParamInfo();
  ThxSpreadSheetFunctionInfo* Information() const { return FInformation; }
  int MaxParamCount();
  ThxSpreadSheetFunctionParamKind ParamKind(int AIndex);
  bool IsBroadcastable(int AIndex);

private:
  bool NeedBroadcast() const;
  void CallProc(ThxSpreadSheetFormulaResult& AResult);
  void Broadcast(ThxSpreadSheetFormulaResult& AResult);

  ThxSpreadSheetFunctionInfo* FInformation;  // not owned
  int FMaxParamCount = 0;
  QVarLengthArray<ThxSpreadSheetFunctionParamKind, 8> FParamKind;  // no heap memory for the usual few
  bool FIsDirtyParamInfo = true;
  bool FIsCachedResultPresent = false;
  Variant FCachedResultValue;
  ThxSpreadSheetFormulaErrorCode FCachedResultErrorCode = ecNone;
};

// ---------------------------------------------------------------------------------------------
// The evaluation stack

class ThxSpreadSheetFormulaResult {
public:
  explicit ThxSpreadSheetFormulaResult(ThxSpreadSheetCustomFormula* AOwner);
  ~ThxSpreadSheetFormulaResult();
  // Results are made and freed at a high rate during a calculation: they come from a block pool.
  static void* operator new(size_t ASize);
  static void operator delete(void* APointer, size_t ASize);
  ThxSpreadSheetFormulaResult(const ThxSpreadSheetFormulaResult&) = delete;
  ThxSpreadSheetFormulaResult& operator=(const ThxSpreadSheetFormulaResult&) = delete;

  // --- Stack ---
  void Add(ThxSpreadSheetFormulaToken* AToken);           // not owned
  void AddTemporary(ThxSpreadSheetFormulaToken* AToken);  // owned
  void AddValue(double AValue);
  void AddValue(int AValue);
  void AddValue(const QString& AValue);
  void AddValue(const Variant& AValue);
  void AddDateTimeValue(double AValue);
  // Appends a result's values (an invalid one gives its error code; nullptr #VALUE!).
  void AddResultValue(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult);
  void Delete(int AIndex);
  int Count() const { return int(FValues.size()); }
  ThxSpreadSheetFormulaToken* Items(int AIndex) const { return FValues[size_t(AIndex)].Token; }
  ThxSpreadSheetFormulaToken* FirstItem() const { return FValues.empty() ? nullptr : FValues.front().Token; }
  ThxSpreadSheetFormulaToken* LastItem() const { return FValues.empty() ? nullptr : FValues.back().Token; }
  bool IsTemporary(int AIndex) const { return FValues[size_t(AIndex)].Owned; }
  // Removes the token from the stack; AOwned tells whether the caller now owns it.
  void ExtractToken(ThxSpreadSheetFormulaToken* AToken, bool& AOwned);
  // Pops the top token (a new null token when the stack is empty); nullptr when in error.
  ThxSpreadSheetFormulaToken* ExtractValueToken(bool& AOwned);
  // Pops the top token and reads its value for the anchor cell.
  Variant ExtractValue(bool& ACanConvertStrToNumber);
  void Clear();
  void ClearValues();
  void CheckValue();
  bool HasSingleValue() const;
  void ConvertNullToZero();

  ThxSpreadSheetFormulaErrorCode ErrorCode() const { return FErrorCode; }
  void SetError(ThxSpreadSheetFormulaErrorCode AErrorCode) { FErrorCode = AErrorCode; }
  bool Validate() const { return FErrorCode == ecNone; }
  bool HasCircularReferences() const { return FHasCircularReferences; }
  void SetHasCircularReferences(bool AValue) { FHasCircularReferences = AValue; }
  ThxSpreadSheetCustomFormula* Owner() const { return FOwner; }
  const ThxSpreadSheetFormatSettings& FormatSettings() const;
  // The value of the top token for the owner's anchor cell; the error text when there is none.
  Variant Value();
  QString ValueAsText();

  // --- Parameter extraction ---
  static int GetParamsCount(ThxSpreadSheetFormulaToken* AParams);
  static bool ParameterExists(ThxSpreadSheetFormulaToken* AParams, int AIndex)
  {
    return AIndex < GetParamsCount(AParams);
  }
  static ThxSpreadSheetFormulaToken* GetParam(ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractParameter(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractParameter(Variant& AValue, bool& ACanConvertStrToNumber, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ParameterIsNull(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractParameterDef(Variant& AValue, const Variant& ADefaultIfNull, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractParameterDef(Variant& AValue, const Variant& ADefaultIfNoExist, const Variant& ADefaultIfNull,
                           ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractNumericParameter(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractNumericParameterWithoutBoolean(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractNumericParameterDef(Variant& AValue, const Variant& ADefaultIfNull, ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractNumericParameterDef(Variant& AValue, const Variant& ADefaultIfNoExist, const Variant& ADefaultIfNull,
                                  ThxSpreadSheetFormulaToken* AParams, int AIndex);
  bool ExtractNumericParameterDefWithoutBoolean(Variant& AValue, const Variant& ADefault, ThxSpreadSheetFormulaToken* AParams,
                                                int AIndex);
  QString ExtractStringParameter(ThxSpreadSheetFormulaToken* AParams, int AIndex);
  ThxSpreadSheetFormulaErrorCode ExtractErrorCode(ThxSpreadSheetFormulaToken* AChain);
  bool ExtractCondition(ThxSpreadSheetFormulaToken* AParams, int AMaxCount, int AIndex, Variant& AConditionValue,
                        ThxSpreadSheetFormulaOperation& AOperation);
  // Calls AProc for every value of the parameter's argument.
  void ForEach(ThxSpreadSheetFormulaToken* AParams, ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData);
  // Texts, Booleans and blanks as numbers (see the conversion rules); False with #VALUE! when
  // the value cannot be read as a number.
  bool ConvertToNumeric(Variant& AValue, bool ACanConvertStr, bool AWithoutBoolean);

private:
  struct TItem {
    ThxSpreadSheetFormulaToken* Token;
    bool Owned;
  };
  // The stack of items: most evaluations hold a handful of items, which fit in place.
  class TItems {
  public:
    TItems() = default;
    TItems(const TItems&) = delete;
    TItems& operator=(const TItems&) = delete;
    ~TItems()
    {
      if (FData != FInline) delete[] FData;
    }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    TItem& operator[](size_t AIndex) { return FData[AIndex]; }
    const TItem& operator[](size_t AIndex) const { return FData[AIndex]; }
    TItem& front() { return FData[0]; }
    const TItem& front() const { return FData[0]; }
    TItem& back() { return FData[FSize - 1]; }
    const TItem& back() const { return FData[FSize - 1]; }
    TItem* begin() { return FData; }
    TItem* end() { return FData + FSize; }
    void push_back(const TItem& AItem)
    {
      if (FSize == FCapacity) Grow();
      FData[FSize++] = AItem;
    }
    void pop_back() { --FSize; }
    void clear() { FSize = 0; }
    void erase(size_t AIndex)
    {
      for (size_t I = AIndex + 1; I < FSize; ++I) FData[I - 1] = FData[I];
      --FSize;
    }

  private:
    void Grow()
    {
      auto* AData = new TItem[FCapacity * 2];
      for (size_t I = 0; I < FSize; ++I) AData[I] = FData[I];
      if (FData != FInline) delete[] FData;
      FData = AData;
      FCapacity *= 2;
    }
    static constexpr size_t InlineCapacity = 6;
    TItem FInline[InlineCapacity];
    TItem* FData = FInline;
    size_t FSize = 0;
    size_t FCapacity = InlineCapacity;
  };
  ThxSpreadSheetFormulaErrorCode FErrorCode = ecNone;
  bool FHasCircularReferences = false;
  ThxSpreadSheetCustomFormula* FOwner;
  TItems FValues;
};

// A number text with the settings' separators: a sign, brackets for negatives, the currency
// string at either end and groups of three digits.
bool hxSpreadSheetTryTextToNumber(const QString& AText, double& ANumber, const ThxSpreadSheetFormatSettings& ASettings);
// The numeric conversion of ThxSpreadSheetFormulaResult.ConvertToNumeric without a result.
bool hxSpreadSheetConvertToNumeric(Variant& AValue, bool ACanConvertStr, bool AWithoutBoolean,
                                   const ThxSpreadSheetFormatSettings& ASettings);
// Calls Calculate of every token of the chain on the result; with AConvertNullToZero the top
// Null or Empty value becomes 0.
void hxSpreadSheetCalculateTokens(ThxSpreadSheetFormulaToken* AChain, ThxSpreadSheetFormulaResult& AResult,
                                  bool AConvertNullToZero = false);
// The chain's formula text (without "=").
QString hxSpreadSheetTokensToText(ThxSpreadSheetFormulaToken* AChain);
// The text of a number as formula text: the shortest that reads back as the same double.
QString hxSpreadSheetFloatToFormulaText(double AValue, QChar ADecimalSeparator);
// A value as concatenation writes it: numbers as General text, Booleans as TRUE/FALSE.
QString hxSpreadSheetValueToConcatText(const Variant& AValue, const ThxSpreadSheetFormatSettings& ASettings);
// Takes the top of the stack instead of a non-reference token; True when the token is a reference.
bool hxSpreadSheetTryGetReferenceToken(ThxSpreadSheetFormulaToken*& AToken, ThxSpreadSheetFormulaResult& AResult);
// A double result: NaN or infinite values give #NUM!.
bool hxSpreadSheetCheckNumericResult(const Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);

// ---------------------------------------------------------------------------------------------
// Formulas

class ThxSpreadSheetCustomFormula : public IhxSpreadSheetFormula {
public:
  explicit ThxSpreadSheetCustomFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView = nullptr,
                                       int AAnchorRow = 0, int AAnchorColumn = 0);
  ~ThxSpreadSheetCustomFormula() override;

  // IhxSpreadSheetFormula
  QString AsText() const override;
  const QString& SourceText() const override { return FSourceText; }
  void SetSourceText(const QString& AValue) override { FSourceText = AValue; }
  Variant ActualValue() override;
  Variant Value() override;
  QString GetValueAsText() override;
  ThxSpreadSheetFormulaErrorCode ActualErrorCode() override;
  void ClearResult() override;
  void Calculate() override;
  void Validate() override;
  // Final: references read them for every cell they touch.
  int AnchorRow() const final { return FAnchorRow; }
  int AnchorColumn() const final { return FAnchorColumn; }
  void SetAnchor(int ARow, int AColumn) override;
  void SetView(ThxObject* AView) override;
  // Calls AProc for every token, depth first (a token, its children, then its next sibling).
  bool EnumTokens(const std::function<bool(IhxSpreadSheetFormulaToken& AToken)>& AProc) override;
  ThxSpreadSheetFormulaErrorCode ErrorCode() const override { return FErrorCode; }
  int ErrorIndex() const override { return FErrorIndex; }
  void SetError(ThxSpreadSheetFormulaErrorCode AErrorCode, int AErrorIndex) override;
  bool IsArrayFormula() const override { return FIsArrayFormula; }
  void SetIsArrayFormula(bool AValue) override;
  void SetArrayFormulaSize(const QSize& ASize) override;
  TRect ArrayFormulaArea() const override { return FArrayFormulaArea; }
  QSize ArrayFormulaSize() const { return FArrayFormulaSize; }
  void OffsetReferences(int ARowDelta, int AColumnDelta) override;
  void EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc,
                      bool AProcessDefinedNames) override;
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames);
  bool UpdateReferences(ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                        const TPoint& APoint) override;

  // Evaluates a chain into a new result.
  std::unique_ptr<ThxSpreadSheetFormulaResult> EvaluateTokens(ThxSpreadSheetFormulaToken* AChain);
  std::unique_ptr<ThxSpreadSheetFormulaResult> EvaluateTokensAsArray(ThxSpreadSheetFormulaToken* AChain);
  // The last result, calculated when there is none.
  ThxSpreadSheetFormulaResult* ResultValue();
  ThxSpreadSheetFormulaResult* CurrentResult();  // the sub-result while an array formula evaluates
  bool HasResult() const { return FResultValue != nullptr; }
  // A formula of a cell (registered with the controller); formulas of defined names are not.
  bool HasOwnerCell() const { return FRegistered; }
  void ResetTokenCaches();

  ThxSpreadSheetCustomFormulaController* Controller() const { return FController; }
  ThxObject* View() const { return FView; }
  const ThxSpreadSheetFormatSettings& FormatSettings() const;
  ThxSpreadSheetFormulaToken* Tokens() const { return FTokens; }
  // Takes ownership of the chain (the old one is freed); sets the owner of every token.
  void SetTokens(ThxSpreadSheetFormulaToken* ATokens);
  void ClearTokens();
  bool NeedCalculateParamsAsArray() const { return FNeedCalculateParamsAsArray; }
  int Iteration() const { return FIteration; }
  bool IsCalculating() const;
  // Whether some function call of the tree has the BIFF number AToken.
  bool ContainsFunction(int AToken) const;

  // Nested evaluations: returns the previous depth; the evaluation may run when AllowIteration.
  int BeginIteration(bool& AAllowed);
  bool EndIteration(int ADepth);

protected:
  virtual void UpdateArrayFormulaArea();
  void CacheResultValue();
  // An empty result: the spare one when there is one.
  std::unique_ptr<ThxSpreadSheetFormulaResult> NewResult();
  void CalculateCore();
  void UpdateSlaveCells();

  friend class ThxSpreadSheetCustomFormulaController;

  Variant FCachedResultValue;
  bool FCachedResultValueIsValid = false;
  ThxSpreadSheetFormulaResult* FCalculatingSubResult = nullptr;  // not owned
  ThxSpreadSheetFormulaErrorCode FErrorCode = ecNone;
  int FErrorIndex = 0;
  bool FIsArrayFormula = false;
  int FIteration = 0;
  bool FNeedCalculateParamsAsArray = false;
  QString FSourceText;
  int FAnchorColumn = 0;
  int FAnchorRow = 0;
  TRect FArrayFormulaArea = hxSpreadSheetInvalidArea();
  QSize FArrayFormulaSize;
  std::unique_ptr<ThxSpreadSheetFormulaResult> FResultValue;
  // The cleared last result, taken by the next evaluation: every recalculation clears and
  // recomputes every formula, and this spares a free and an allocation each time.
  std::unique_ptr<ThxSpreadSheetFormulaResult> FSpareResult;
  ThxSpreadSheetFormulaToken* FTokens = nullptr;  // owned chain
  ThxSpreadSheetCustomFormulaController* FController;  // not owned
  ThxObject* FView;                                    // not owned
  bool FRegistered = false;
  size_t FControllerIndex = 0;  // the slot in the controller's list while registered
  // Whether the tree holds tokens with cached results (function calls), found on first need.
  enum TTokenCaches : quint8 { tcUnknown, tcNone, tcPresent };
  TTokenCaches FTokenCaches = tcUnknown;
  bool FTokenCachesUsed = false;  // tokens were evaluated since the caches were last reset
};

inline int ThxSpreadSheetFormulaReferenceToken::AnchorRow() const { return FOwner ? FOwner->AnchorRow() : 0; }
inline int ThxSpreadSheetFormulaReferenceToken::AnchorColumn() const { return FOwner ? FOwner->AnchorColumn() : 0; }

// A formula of no cell, used to check or read a text (not registered with the controller).
class ThxSpreadSheetFakeFormula : public ThxSpreadSheetCustomFormula {
public:
  explicit ThxSpreadSheetFakeFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView = nullptr)
    : ThxSpreadSheetCustomFormula(AController, AView) {}
};

// ---------------------------------------------------------------------------------------------
// Controller

class ThxSpreadSheetCustomFormulaController : public IhxSpreadSheetFormulaController {
public:
  explicit ThxSpreadSheetCustomFormulaController(IhxSpreadSheetFormulaControllerHost* AHost);
  ~ThxSpreadSheetCustomFormulaController() override;

  // IhxSpreadSheetFormulaController
  void Calculate() override;
  void CheckCircularReferences() override;
  void FormatSettingsChanged() override;
  void ClearResults() override;
  bool CalculationInProcess() const override { return FCalculationInProcess; }
  bool UpdatingSlaveCells() const override { return FUpdatingSlaveCells; }
  void SetMaxIterationCount(int AValue) override { FMaxIterationCount = std::max(AValue, 1); }
  int FormulaCount() const override { return int(FFormulas.size() - FFreeSlots); }
  void AddArrayFormula(IhxSpreadSheetFormula* AFormula) override;
  void EnumArrayFormulas(ThxObject* AView, const std::function<bool(IhxSpreadSheetFormula*)>& AProc) override;
  int FindArrayFormula(ThxObject* AView, int ARow, int AColumn, TRect& AArea, IhxSpreadSheetFormula** AFormula = nullptr) override;
  void GetCellValue(ThxObject* AView, int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;

  IhxSpreadSheetFormulaControllerHost* Host() const { return FHost; }
  const ThxSpreadSheetFormatSettings& FormatSettings() const;
  bool IsWriting() const { return FHost && FHost->IsWriting(); }
  int MaxIterationCount() const { return FMaxIterationCount; }
  void Register(ThxSpreadSheetCustomFormula* AFormula);
  void Remove(ThxSpreadSheetCustomFormula* AFormula);
  // A formula moved from AOldView to its current sheet: its array entry follows.
  void FormulaViewChanged(ThxSpreadSheetCustomFormula* AFormula, ThxObject* AOldView);
  ThxSpreadSheetCustomFormula* Items(int AIndex) const
  {
    const_cast<ThxSpreadSheetCustomFormulaController*>(this)->Compact();
    return FFormulas[size_t(AIndex)];
  }
  const std::vector<std::unique_ptr<ThxSpreadSheetReferencePath>>& CircularReferencePaths() const { return FCircularReferencePaths; }
  QString CircularReferencePathsAsString() const;

  // The value of one cell for evaluation (a formula cell is evaluated on demand).
  void ReadCellValue(IhxSpreadSheetViewData* AViewData, ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                     ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // ReadCellValue for a cell whose data was looked up already (nullptr: no cell).
  void ReadCellDataValue(const IhxSpreadSheetCellData* ACell, ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                         ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // Whether some array formula lies on the sheet (its cells then read through the array).
  bool HasArrayFormulas(ThxObject* AView) const { return !FArrayFormulas.empty() && FArrayFormulas.count(AView) != 0; }
  void GetArrayFormulaCellValue(ThxSpreadSheetCustomFormula* AFormula, int ARow, int AColumn, Variant& AValue,
                                ThxSpreadSheetFormulaErrorCode& AErrorCode);
  void UpdateArrayFormulaSlaveCells(ThxSpreadSheetCustomFormula* AFormula);

  // Cycle detection (used by the formulas).
  bool CircularReference() const { return FCircularReference; }
  void SetCircularReference(bool AValue) { FCircularReference = AValue; }
  bool IsRecordingCircularPath() const { return FCircularPath != nullptr; }
  void AddCircularPath(int ARow, int AColumn, ThxObject* AView);
  void AddToCircularPath(int ARow, int AColumn, ThxObject* AView);
  void RemoveFromCircularPath(int ARow, int AColumn, ThxObject* AView);

  // Evaluates a formula that has no result yet, deferring deep chains to a work list so that the
  // evaluation depth stays bounded (see formula_controller.cpp).
  void EnsureCalculated(ThxSpreadSheetCustomFormula* AFormula);
  int EvaluationDepth() const { return FEvaluationDepth; }
  // The view-data interface of a sheet (nullptr when it has none).
  IhxSpreadSheetViewData* ViewDataOf(ThxObject* AView);
  // A formula's tokens began to cache results: a listed one whose slot the calculation has
  // passed must be reset at its end.
  void TokenCachesUsed(const ThxSpreadSheetCustomFormula* AFormula)
  {
    if (FCalculationInProcess && AFormula->FRegistered && AFormula->FControllerIndex < FCalculatedSlots)
      FLateTokenCaches = true;
  }

private:
  void CalculateFormulaWithWorkList(ThxSpreadSheetCustomFormula* AFormula);
  // Drops the empty slots that removed formulas leave (never while calculating).
  void Compact();

  IhxSpreadSheetFormulaControllerHost* FHost;  // not owned
  // Registration order; a removed formula leaves an empty slot until the list is compacted, so
  // that removing many formulas stays linear.
  std::vector<ThxSpreadSheetCustomFormula*> FFormulas;
  size_t FFreeSlots = 0;
  std::unordered_map<ThxObject*, std::vector<ThxSpreadSheetCustomFormula*>> FArrayFormulas;
  bool FCalculationInProcess = false;
  size_t FCalculatedSlots = 0;     // slots the running calculation has finished with
  bool FLateTokenCaches = false;   // caches used after their formula's slot was finished with
  std::unique_ptr<ThxSpreadSheetReferencePath> FCircularPath;
  bool FCircularReference = false;
  std::vector<std::unique_ptr<ThxSpreadSheetReferencePath>> FCircularReferencePaths;
  bool FHasCircularReferences = false;
  bool FUpdatingSlaveCells = false;
  int FMaxIterationCount = 1;
  int FEvaluationDepth = 0;
  std::vector<ThxSpreadSheetCustomFormula*> FPendingFormulas;  // the deferred work list
  ThxObject* FLastView = nullptr;                   // the last sheet read while calculating
  IhxSpreadSheetViewData* FLastViewData = nullptr;  // and its view data
  std::unique_ptr<ThxSpreadSheetFormatSettings> FDefaultFormatSettings;
};

// Raised when an evaluation nested too deeply meets a formula without a result: the outermost
// evaluation calculates that formula first and then starts again. Never leaves the controller.
struct ThxSpreadSheetDeferredEvaluation {
  ThxSpreadSheetCustomFormula* Formula;
};

// The deepest on-demand evaluation of formulas from within another before it is deferred.
inline constexpr int hxSpreadSheetMaxEvaluationDepth = 200;
