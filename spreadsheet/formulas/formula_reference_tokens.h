// Reference tokens: a cell, an area, whole rows and columns, and their 3D forms that name a sheet
// (formula_reference_tokens.cpp).
#pragma once

#include "spreadsheet/formulas/formula_tokens.h"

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
  // Whether the cells the token refers to follow a shift of cells of AView (AArea, AMode and
  // APoint as UpdateReferences takes them): they do on the token's own sheet.
  virtual bool FollowsShift(ThxObject* AView, const TRect& /*AArea*/, ThxSpreadSheetFormulaUpdateReferencesMode /*AMode*/,
                            const TPoint& /*APoint*/) const
  {
    return View() == AView;
  }

  // The cells AArea of ASource moved to APoint of ATarget (a cut pasted there): a reference that
  // lies wholly in AArea follows its cells; AWrittenOnSource: the formula is one of the moved
  // cells', now at its cell on ATarget, and what it names without a sheet was written on ASource,
  // so what it reads outside AArea stays on ASource. Returns the token to put in this one's place
  // when a reference without a sheet must name one now (nullptr: this one stays); AModified is set
  // when the reference changed.
  ThxSpreadSheetFormulaReferenceToken* MoveCells(ThxObject* ASource, const TRect& AArea, ThxObject* ATarget, const TPoint& APoint,
                                                 bool AWrittenOnSource, bool& AModified);

  int ActualRow() const;
  int ActualColumn() const;
  // Makes the relative parts point where they point now from the owner's anchor, around the
  // sheet's edges included, so that they no longer need the owner's wrap.
  void PinActualPlaces();
  // Folds the offset of every relative part into the sheet (0 to the row or column count less one):
  // from A1, read around the sheet's edges, the part lies as far from the anchor as before.
  void FoldRelativeParts();
  bool IsError() const { return FRow.IsError() || FColumn.IsError(); }
  void SetIsError(bool AValue);
  ThxSpreadSheetReference Row() const { return FRow; }
  ThxSpreadSheetReference Column() const { return FColumn; }
  // A vector of ALength cells from the token's cell down (vertical) or right.
  std::unique_ptr<ThxSpreadSheetVector> ExtractVector(int ALength, bool AIsVertical);
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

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
  // Whether Check would leave the parts as they are, for a formula anchored at ARow, AColumn.
  bool CornersOrdered(int AAnchorRow, int AAnchorColumn) const;

  int ActualRow2() const;
  int ActualColumn2() const;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;
  // Over a range of sheets: the cell of every sheet, in tab order (an enumeration, as an area is);
  // one value is #VALUE!.
  bool IsEnumeration() const override { return !FRangeSheet && hxSpreadSheetSheetRange(FLink.get()); }
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames) override;
  bool FollowsShift(ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                    const TPoint& APoint) const override;

  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
  // The sheet of a range being read, while a walk over the range reads it.
  ThxObject* FRangeSheet = nullptr;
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
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;
  // Over a range of sheets: the area of every sheet, in tab order; one value is #VALUE!.
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void GetValueRelatedWithCell(const TPoint& ACell, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames) override;
  bool FollowsShift(ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                    const TPoint& APoint) const override;

  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink2;
  // The sheet of a range being read, while a walk over the range reads it.
  ThxObject* FRangeSheet = nullptr;
};

// The sheets of a range link that AToken (a token of a formula) reads, in tab order; empty when
// an end of the range is gone.
std::vector<ThxObject*> hxSpreadSheetSheetsOfRange(const ThxSpreadSheetFormulaToken& AToken, const ThxSpreadSheet3DSheetRangeLink& ALink);
// The range of sheets a reference token reads, nullptr for a token of one sheet (or no reference).
ThxSpreadSheet3DSheetRangeLink* hxSpreadSheetTokenSheetRange(ThxSpreadSheetFormulaToken& AToken);
// AView is about to be deleted: a range of sheets of AToken that begins or ends with it begins or
// ends with the next sheet inside instead (a range of that one sheet alone reads #REF! once it
// goes). True when the range changed.
bool hxSpreadSheetShrinkSheetRange(ThxSpreadSheetFormulaToken& AToken, ThxObject* AView);
