// The workbook's side of formulas: a formula that belongs to a cell, a formula that belongs to a
// defined name, the parser bound to a control, and the queue of formula texts a reader collects
// while a file is read (parsed once every sheet exists).
//
// The formula engine owns the tokens, the parsing and the calculation (reached through
// IhxSpreadSheetFormula, spreadsheet_formula_engine_services.h); a ThxSpreadSheetFormula holds the
// engine's formula and ties it to its cell, its sheet and the control's formula controller.
//
// Cells reach their formulas, and the formulas their cells, through two small interfaces:
// IhxSpreadSheetFormulaCell (implemented by the cell) and IhxSpreadSheetFormulaCells (implemented
// by the sheet that holds cells).
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/stream_fields.h"
#include "platform/core/variant.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetFormula;
class ThxSpreadSheetFormulaController;

// ---------------------------------------------------------------------------------------------
// The cell seam

// What a formula needs of the cell it belongs to. A cell that holds formulas is also a cell the
// engine reads (one interface, so that a worksheet cell carries a single table pointer).
class IhxSpreadSheetFormulaCell : public IhxSpreadSheetCellData {
public:
  ~IhxSpreadSheetFormulaCell() override = default;
  // The sheet of the cell's row.
  virtual ThxSpreadSheetCustomView* GetFormulaView() const = 0;
  virtual int GetFormulaRowIndex() const = 0;
  virtual int GetFormulaColumnIndex() const = 0;
  // The formula that is the cell's value; nullptr when the cell holds anything else.
  virtual ThxSpreadSheetFormula* GetAsFormula() const = 0;
  // The cell takes the formula as its value and owns it (the formula is already attached to this
  // cell); the previous value goes.
  virtual void SetAsFormula(std::unique_ptr<ThxSpreadSheetFormula> AFormula) = 0;
  // The formula that is the cell's value is being destroyed: the cell becomes blank (the cell
  // does not free the formula).
  virtual void ReleaseFormula(ThxSpreadSheetFormula* AFormula) = 0;
  // The cell's cached display value is outdated.
  virtual void FormulaResultChanged() = 0;
  // The cell takes a plain value (readers that keep the stored results instead of formulas).
  virtual void SetFormulaResultValue(const Variant& AValue) = 0;
};

// What the formula side needs of a sheet that holds cells (the table view).
class IhxSpreadSheetFormulaCells {
public:
  virtual ~IhxSpreadSheetFormulaCells() = default;
  // The cell at the position, created when there is none.
  virtual IhxSpreadSheetFormulaCell* CreateFormulaCell(int ARow, int AColumn) = 0;
  // Makes AFormula the array formula of AArea on this sheet.
  virtual void RegisterArrayFormula(ThxSpreadSheetFormula* AFormula, const TRect& AArea) = 0;
};

// The engine part of registering an array formula: its size from AArea and its entry in the
// controller's array formulas. A sheet's RegisterArrayFormula calls it.
void hxSpreadSheetRegisterArrayFormula(ThxSpreadSheetFormula* AFormula, const TRect& AArea);

// ---------------------------------------------------------------------------------------------
// Formulas

// A formula of a cell. It registers with the formula controller of the cell's spreadsheet while
// it belongs to a cell; destroying a formula that is still its cell's value leaves the cell blank.
class ThxSpreadSheetFormula {
public:
  // A formula of ACell (not nullptr), registered with the controller of the cell's spreadsheet.
  // Raises EhxSpreadSheetError when no formula engine is installed.
  explicit ThxSpreadSheetFormula(IhxSpreadSheetFormulaCell* ACell);
  virtual ~ThxSpreadSheetFormula();
  // One for every formula cell: they come from a block pool of their size.
  static void* operator new(std::size_t ASize);
  static void operator delete(void* APointer, std::size_t ASize) noexcept;
  ThxSpreadSheetFormula(const ThxSpreadSheetFormula&) = delete;
  ThxSpreadSheetFormula& operator=(const ThxSpreadSheetFormula&) = delete;

  IhxSpreadSheetFormulaCell* Cell() const { return FOwner; }
  bool IsLinkedToCell() const { return FOwner != nullptr; }
  // The controller the formula calculates with and the sheet it lies on (nullptr without cell).
  ThxSpreadSheetFormulaController* GetController() const;
  virtual ThxSpreadSheetCustomView* GetView() const;
  // The engine's formula.
  IhxSpreadSheetFormula& Formula() const { return *FFormula; }

  // Attaches a formula that has no cell: it takes the cell (and counts its relative references
  // from it), registers with the controller and keeps its current text as source text.
  void AttachToCell(IhxSpreadSheetFormulaCell* ACell);
  // Changes the owner cell without registering (anchors the formula to the new cell).
  void SetOwner(IhxSpreadSheetFormulaCell* ACell);
  // The anchor becomes the cell's column and row ((0, 0) without cell), then the array area
  // follows.
  virtual void UpdateArrayFormulaArea();
  // Drops the cached result; the cell's display value is outdated.
  virtual void ClearResult();
  virtual void Calculate() { FFormula->Calculate(); }
  // A copy of no cell that reads as this formula relative to its own cell: attaching it to
  // another cell makes its relative references count from there.
  std::unique_ptr<ThxSpreadSheetFormula> Clone() const;

  // The engine's formula, for short.
  QString AsText() const { return FFormula->AsText(); }
  Variant ActualValue() const { return FFormula->ActualValue(); }
  ThxSpreadSheetFormulaErrorCode ActualErrorCode() const { return FFormula->ActualErrorCode(); }
  bool IsArrayFormula() const { return FFormula->IsArrayFormula(); }
  // The area of an array formula.
  TRect ArrayFormulaArea() const { return FFormula->ArrayFormulaArea(); }
  QString SourceText() const { return FFormula->SourceText(); }
  // The parse error of the text (ecNone and 0 for a formula that parsed).
  ThxSpreadSheetFormulaErrorCode ErrorCode() const { return FFormula->ErrorCode(); }
  int ErrorIndex() const { return FFormula->ErrorIndex(); }
  QString GetValueAsText() const { return FFormula->GetValueAsText(); }

protected:
  // A formula for AView (nullptr: the formula of no sheet) with the anchor of ACell, registered
  // with the model's controller when ARegister is set.
  ThxSpreadSheetFormula(ThxSpreadSheetFormulaController* AController, ThxSpreadSheetCustomView* AView,
                        IhxSpreadSheetFormulaCell* ACell, bool ARegister);

  IhxSpreadSheetFormulaCell* FOwner = nullptr;  // not owned
  // Made by the controller, whose engine formulas know it as their host.
  std::unique_ptr<IhxSpreadSheetFormula> FFormula;
  bool FRegistered = false;

private:
  friend class ThxSpreadSheetFormulaController;
  void Register();
  std::uint32_t FControllerIndex = 0;  // the slot in the controller's list while registered (beside FRegistered: 32 bytes)
};

// The formula of a defined name. Its value text is cached; while it is computed the cache reads
// as an empty text, so that a name whose value needs its own text does not recurse.
class ThxSpreadSheetDefinedNameFormula : public ThxSpreadSheetFormula {
public:
  explicit ThxSpreadSheetDefinedNameFormula(ThxSpreadSheetDefinedName* AOwner);

  ThxSpreadSheetDefinedName* Owner() const { return FNameOwner; }
  ThxSpreadSheetCustomView* GetView() const override { return nullptr; }
  // Clears the cache, calculates and fills the cache at once unless the controller iterates.
  void Calculate() override;
  void ClearResult() override;
  QString GetValueAsText();
  bool HasCachedValueAsText() const { return FValueAsText.has_value(); }

private:
  ThxSpreadSheetDefinedName* FNameOwner;  // not owned
  std::optional<QString> FValueAsText;     // nullopt: not computed
};

// ---------------------------------------------------------------------------------------------
// The parser of a control

class ThxSpreadSheetControlFormulaParser {
public:
  // A parser for the control, with the reference style of its settings at this moment.
  explicit ThxSpreadSheetControlFormulaParser(ThxCustomSpreadSheet* ASpreadSheet);
  virtual ~ThxSpreadSheetControlFormulaParser() = default;

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }
  bool R1C1Reference() const { return FR1C1Reference; }
  // Position of the last parse error (0: none).
  int ErrorIndex() const { return FErrorIndex; }

  // Creates a formula for the cell and parses the text into it. On success the formula is
  // checked against the size limits (EhxSpreadSheetFormulaIsTooLongError passes on, the cell
  // unchanged) and the cell takes it: True. A text that does not parse, or a parse that raises,
  // frees the formula and gives False; the cell keeps its value.
  virtual bool ParseFormula(const QString& AFormulaText, IhxSpreadSheetFormulaCell* ACell);
  // Parses a text that begins with "=" into a given formula; False when it does not parse.
  virtual bool ParseFormula(const QString& AText, ThxSpreadSheetFormula* AFormula);

private:
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  bool FR1C1Reference = false;
  int FErrorIndex = 0;
};

// Trims AText, ensures a leading "=" and parses it into AFormula; on failure AFormula is freed
// (nullptr) and EhxSpreadSheetError (shxErrorInvalidReference with the text and the error
// position) is raised.
void hxSpreadSheetParseFormulaOrRaise(const QString& AText, std::unique_ptr<ThxSpreadSheetDefinedNameFormula>& AFormula);

// ---------------------------------------------------------------------------------------------
// Queued formula texts of a read

// The result a file stored for AFormula stays its result when the formula calls a function the
// engine cannot compute; an error result stored as its text stays that error. True when the
// formula keeps it (its cell's display is then outdated).
bool hxSpreadSheetKeepStoredFormulaResult(ThxSpreadSheetFormula& AFormula, const Variant& AStoredResult);

// One formula text queued while a file is read.
//
// Stream layout (native binary): Variant FormulaResult (version 8 and later only), Point Anchor
// (column, row), WideString Formula, Boolean IsArray, Boolean IsShared, Rect Reference (Left,
// Top, Right, Bottom). Streams before version 4 carry no formulas.
class ThxSpreadSheetFormulaAsTextInfo {
public:
  ThxSpreadSheetFormulaAsTextInfo() = default;
  // The record of an existing cell formula (not shared, Reference all zero).
  explicit ThxSpreadSheetFormulaAsTextInfo(ThxSpreadSheetFormula* AFormula);
  virtual ~ThxSpreadSheetFormulaAsTextInfo() = default;

  // Parses the text for the cell (failure: EhxSpreadSheetError shxErrorInvalidFormula), moves
  // A1 references from the anchor to the cell, registers an array formula over Reference and
  // gives every other cell of a shared Reference a clone.
  virtual void Resolve(ThxSpreadSheetControlFormulaParser& AParser);
  // The cell takes FormulaResult as its plain value.
  virtual void ResolveValue();

  // Raises EhxSpreadSheetFormatError "Unsupported operation" below version 4.
  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  TPoint Anchor;                             // X column, Y row
  IhxSpreadSheetFormulaCell* Cell = nullptr;  // not owned
  QString Formula;
  Variant FormulaResult;
  bool IsArray = false;
  bool IsShared = false;
  TRect Reference;
};

class ThxSpreadSheetFormulaAsTextInfoList {
public:
  explicit ThxSpreadSheetFormulaAsTextInfoList(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}
  virtual ~ThxSpreadSheetFormulaAsTextInfoList() = default;
  ThxSpreadSheetFormulaAsTextInfoList(const ThxSpreadSheetFormulaAsTextInfoList&) = delete;
  ThxSpreadSheetFormulaAsTextInfoList& operator=(const ThxSpreadSheetFormulaAsTextInfoList&) = delete;

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetFormulaAsTextInfo* Items(int AIndex) const { return FItems[std::size_t(AIndex)].get(); }

  // Queues a text written for the cell itself, or for AAnchor.
  ThxSpreadSheetFormulaAsTextInfo* Add(IhxSpreadSheetFormulaCell* ACell, const QString& AFormula, const TRect& AReference,
                                       bool AIsShared, bool AIsArray);
  ThxSpreadSheetFormulaAsTextInfo* Add(IhxSpreadSheetFormulaCell* ACell, const TPoint& AAnchor, const QString& AFormula,
                                       const TRect& AReference, bool AIsShared, bool AIsArray);
  // Queues a record read from the stream.
  ThxSpreadSheetFormulaAsTextInfo* AddFromStream(IhxSpreadSheetFormulaCell* ACell, hxStreamReader& AReader);
  bool HasCell(const IhxSpreadSheetFormulaCell* ACell) const;
  void Clear() { FItems.clear(); }

  // One parser for all records, which resolve in queue order.
  virtual void ResolveReferences();
  virtual void ResolveValues();

  // Writes the record of an existing cell formula.
  static void SaveFormulaToStream(ThxSpreadSheetFormula* AFormula, hxStreamWriter& AWriter);

protected:
  virtual std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo> CreateInfo();
  virtual std::unique_ptr<ThxSpreadSheetControlFormulaParser> CreateParser();

private:
  ThxSpreadSheetFormulaAsTextInfo* Append(std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo> AInfo);

  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  std::vector<std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo>> FItems;
};
