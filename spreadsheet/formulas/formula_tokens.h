// The tokens of a parsed formula: the base token with its chain links and virtual operations,
// the constant tokens, lists, array constants, parentheses and unresolved names, and the sheet
// links of 3D references (formula_tokens.cpp).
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
#include <typeinfo>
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

// Whether two links (either may be nullptr) are of one class and name the same object.
bool hxSpreadSheetSameLinks(const ThxSpreadSheet3DReferenceCustomLink* ALink1, const ThxSpreadSheet3DReferenceCustomLink* ALink2);
// A copy of a link, nullptr for none.
std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> hxSpreadSheetCopyLink(const ThxSpreadSheet3DReferenceCustomLink* ALink);

// A link to a sheet of this workbook: prints as the sheet name and "!", "#REF!" for a deleted one.
class ThxSpreadSheet3DReferenceLink : public ThxSpreadSheet3DReferenceCustomLink {
public:
  using ThxSpreadSheet3DReferenceCustomLink::ThxSpreadSheet3DReferenceCustomLink;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Clone() const override;
  QString ToString() const override;
};

// A link to the sheets from one sheet of this workbook to another, in tab order ("Sheet1:Sheet3!"):
// its data is the first sheet. A reference with it reads every sheet of the range.
class ThxSpreadSheet3DSheetRangeLink : public ThxSpreadSheet3DReferenceLink {
public:
  ThxSpreadSheet3DSheetRangeLink(ThxObject* AFirst, ThxObject* ALast);
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> Clone() const override;
  QString ToString() const override;
  ThxObject* Last() const { return FLast.Data(); }
  ThxObject* ActualLast() const { return FLast.ActualData(); }
  void SetSheets(ThxObject* AFirst, ThxObject* ALast)
  {
    SetData(AFirst);
    FLast.SetData(ALast);
  }

private:
  ThxSpreadSheet3DReferenceLink FLast;
};

// The range link of ALink, nullptr for any other link.
inline const ThxSpreadSheet3DSheetRangeLink* hxSpreadSheetSheetRange(const IhxSpreadSheetReferenceLink* ALink)
{
  return dynamic_cast<const ThxSpreadSheet3DSheetRangeLink*>(ALink);
}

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
  // The values the file stored of the linked sheet (read as a sheet's cells), or nullptr; of
  // the sheet ASheet of the same workbook with the second form.
  ThxObject* CachedSheet() const { return CachedSheet(FName); }
  ThxObject* CachedSheet(const QString& ASheet) const;
  // The formula text the file stored for the external name AName in the scope of the linked
  // sheet (or of the workbook when the link names none), or a null string.
  QString CachedName(const QString& AName) const;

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

  // --- Copies (formulas of one shape share one tree: formula_shared_tokens.h) ---
  // A new token of exactly this class with the same content, without links, owner or cached
  // state; nullptr for a class that cannot be copied (its formulas keep trees of their own).
  virtual ThxSpreadSheetFormulaToken* NewCopy() const;
  // Whether AOther, a token of exactly this class, has the same content.
  virtual bool SameContent(const ThxSpreadSheetFormulaToken& /*AOther*/) const { return true; }

  // --- Dimension ---
  ThxSpreadSheetFormulaTokenDimension GetDimension(ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // One element of the token seen as an array (a single row or column repeats).
  void GetValueFromArray(int ARowIndex, int AColumnIndex, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
  void ResetDimension() { FIsDimensionCalculated = false; }

  // --- Links ---
  ThxSpreadSheetFormulaToken* FirstChild() const { return FChildFirst; }
  ThxSpreadSheetFormulaToken* LastChild() const { return FChildFirst ? FChildFirst->LastSibling() : nullptr; }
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
  // The same for a caller that builds a long chain one token at a time and keeps its end: ALast is
  // AParent's last child (nullptr while it has none); returns the new last child. AddChild walks
  // the whole chain each time, so an array of n elements built through it walked n * n / 2 tokens.
  static ThxSpreadSheetFormulaToken* AddChildAfter(ThxSpreadSheetFormulaToken* AParent, ThxSpreadSheetFormulaToken* ALast,
                                                   ThxSpreadSheetFormulaToken* AToken);
  // Links AToken (and its following siblings) after the last sibling of APrev; returns APrev
  // (AToken when APrev is nullptr).
  static ThxSpreadSheetFormulaToken* Append(ThxSpreadSheetFormulaToken* APrev, ThxSpreadSheetFormulaToken* AToken);
  // Unlinks the token from its siblings and parent.
  static void ExtractFromList(ThxSpreadSheetFormulaToken* AToken);
  // Links ANew (a token without links or children) where AOld is, with AOld's owner, and frees AOld.
  static void Replace(ThxSpreadSheetFormulaToken* AOld, ThxSpreadSheetFormulaToken* ANew);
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

// Whether AToken is exactly of class T, not of a class derived from it (copies need the class).
template <class T>
bool hxSpreadSheetIsExactly(const ThxSpreadSheetFormulaToken& AToken)
{
  return typeid(AToken) == typeid(T);
}

// An empty argument: pushes Null; reads as 0.
class ThxSpreadSheetFormulaNullToken : public ThxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
};

class ThxSpreadSheetFormulaStringValueToken : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaStringValueToken(const QString& AValue) : FValue(AValue) {}
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkOperand; }
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  const QString& Value() const { return FValue; }
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

protected:
  QString FValue;
};

// A raw text piece printed verbatim.
class ThxSpreadSheetFormulaTextValueToken : public ThxSpreadSheetFormulaStringValueToken {
public:
  using ThxSpreadSheetFormulaStringValueToken::ThxSpreadSheetFormulaStringValueToken;
  void AddText(std::vector<QString>& AStack) override;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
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
  // Computed values are copied, never taken as the same content.
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& /*AOther*/) const override { return false; }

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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;  // bit for bit

protected:
  double FValue;
};

class ThxSpreadSheetFormulaCurrencyValueToken : public ThxSpreadSheetFormulaNumericValueToken {
public:
  explicit ThxSpreadSheetFormulaCurrencyValueToken(Currency AValue) : FValue(AValue) {}
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void SetSign(int ASign) override;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

private:
  Currency FValue;
};

class ThxSpreadSheetFormulaDateTimeValueToken : public ThxSpreadSheetFormulaFloatValueToken {
public:
  using ThxSpreadSheetFormulaFloatValueToken::ThxSpreadSheetFormulaFloatValueToken;
  void AddText(std::vector<QString>& AStack) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

private:
  ThxSpreadSheetFormulaErrorCode FErrorCode;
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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
};

// Separates the rows of an array constant; holds nothing.
class ThxSpreadSheetFormulaArrayRowSeparator : public ThxSpreadSheetFormulaToken {
public:
  void AddText(std::vector<QString>& /*AStack*/) override {}
  ThxSpreadSheetFormulaToken* NewCopy() const override;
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
  ThxSpreadSheetFormulaToken* NewCopy() const override;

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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

protected:
  QString LinkPrefix() const;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
  QString FName;
};

class ThxSpreadSheetFormulaUnknownNameToken : public ThxSpreadSheetFormulaUnknownToken {
public:
  using ThxSpreadSheetFormulaUnknownToken::ThxSpreadSheetFormulaUnknownToken;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  // A name of another workbook reads the value the file stored of the cell it names; any other
  // unknown name is #NAME?.
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;

private:
  bool GetCachedValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) const;
};

// A call of a function the registry does not know: its arguments are kept for printing only.
class ThxSpreadSheetFormulaUnknownFunctionToken : public ThxSpreadSheetFormulaUnknownToken {
public:
  using ThxSpreadSheetFormulaUnknownToken::ThxSpreadSheetFormulaUnknownToken;
  void AddText(std::vector<QString>& AStack) override;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
};


// The chain's formula text (without "=").
QString hxSpreadSheetTokensToText(ThxSpreadSheetFormulaToken* AChain);
// The text of a number as formula text: the shortest that reads back as the same double.
QString hxSpreadSheetFloatToFormulaText(double AValue, QChar ADecimalSeparator);
// A value as concatenation writes it: numbers as General text, Booleans as TRUE/FALSE.
QString hxSpreadSheetValueToConcatText(const Variant& AValue, const ThxSpreadSheetFormatSettings& ASettings);
