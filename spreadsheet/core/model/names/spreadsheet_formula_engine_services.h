// The meeting point of the workbook model and the formula engine, declared on the model's side so
// that neither includes the other's headers:
// - what the engine needs of a sheet: its cells (IhxSpreadSheetCellData) and the view-data
//   interface of the sheet (IhxSpreadSheetViewData); a sheet object (a ThxObject) offers the
//   latter by deriving from it, and the engine finds it with dynamic_cast;
// - what the engine needs of the workbook while it parses and calculates
//   (IhxSpreadSheetFormulaControllerHost: format settings, sheets by name, defined names,
//   external links, the writing state);
// - what the model needs of the engine: formulas, the formula controller, the parser entry points,
//   the function registry and the formula text helpers (IhxSpreadSheetFormulaEngine). The engine
//   installs its implementation when it is registered at start-up.
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/resource_strings.h"
#include "platform/core/variant.h"
#include "spreadsheet/foundation/number_format_elements.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class IhxSpreadSheetFormula;
class IhxSpreadSheetFormulaControllerHost;

// ---------------------------------------------------------------------------------------------
// What the engine needs of a sheet

// The data of one cell as the engine reads it.
class IhxSpreadSheetCellData {
public:
  virtual ~IhxSpreadSheetCellData() = default;
  virtual ThxSpreadSheetCellDataType GetDataType() const = 0;
  // The cell's error code (cdtError), else ecNone.
  virtual ThxSpreadSheetFormulaErrorCode GetErrorCode() const = 0;
  // The serial of a date-time cell.
  virtual double GetDateTimeValue() const = 0;
  // The formula of a formula cell, else nullptr.
  virtual IhxSpreadSheetFormula* GetFormula() const = 0;
  // The value as a Variant (a formula cell: its current value).
  virtual Variant GetValue() const = 0;
};

// The view-data interface of a sheet.
class IhxSpreadSheetViewData {
public:
  virtual ~IhxSpreadSheetViewData() = default;
  // The data of the cell at (ARow, AColumn), or nullptr for a position without a cell. The
  // pointer stays valid until the sheet's cells change.
  virtual const IhxSpreadSheetCellData* GetCellData(int ARow, int AColumn) const = 0;
  // The used extent: the last used row and column (both -1 for an empty sheet).
  virtual int GetMaxRowIndex() const = 0;
  virtual int GetMaxColumnIndex() const = 0;
  // From (ARow, AColumn), the next column of the row (forward: greater, else smaller) that may
  // hold a value; AColumn itself when there is none in that direction.
  virtual int GetNextColumnWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const = 0;
  // From (ARow, AColumn), the next row of the column that may hold a value; ARow itself when
  // there is none in that direction.
  virtual int GetNextRowWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const = 0;
  // Writes a value with an error code into a cell (the result cells of array formulas).
  virtual void SetValue(int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) = 0;
  // Whether the row is hidden (SUBTOTAL's codes 101 to 111 skip hidden rows).
  virtual bool IsRowHidden(int /*ARow*/) const { return false; }
};

// A model object that formulas refer to through a counted link (sheets, external links): the
// link reads as the invalid-object instance once the object is gone.
class IhxSpreadSheetLinkedObject {
public:
  virtual ~IhxSpreadSheetLinkedObject() = default;
  virtual IhxSpreadSheetObjectLink* GetObjectLink() const = 0;
};

// ---------------------------------------------------------------------------------------------
// What the model needs of a formula

enum ThxSpreadSheetFormulaUpdateReferencesMode { urmInsert, urmDelete, urmMove };

// --- Added for the model's cell formulas and defined names: the token walk ------------------
// The kinds of tokens the model tells apart: plain operands (numbers, texts, Booleans, error
// constants), parentheses, cell and area references, defined names; everything else is ftkOther.
enum ThxSpreadSheetFormulaTokenKind { ftkOther, ftkOperand, ftkParentheses, ftkReference, ftkAreaReference, ftkDefinedName };

// One token of a formula's tree as the model touches it.
class IhxSpreadSheetFormulaToken {
public:
  virtual ~IhxSpreadSheetFormulaToken() = default;
  virtual ThxSpreadSheetFormulaTokenKind TokenKind() const = 0;
  // Reference tokens: False once the reference points at a deleted area or sheet.
  virtual bool IsReferenceValid() const { return true; }
  // Area reference tokens: orders the two row parts and the two column parts.
  virtual void OrderAreaCorners() {}
  // Defined-name tokens: a token that names AOldCaption in the scope AScope (nullptr: the
  // workbook) takes ANewCaption; True when it changed.
  virtual bool UpdateDefinedNameValue(const QString& /*AOldCaption*/, const QString& /*ANewCaption*/, ThxObject* /*AScope*/)
  {
    return false;
  }
  // Defined-name tokens: a token that names ACaption of the scope AOldScope follows the name to
  // ANewScope; True when it changed.
  virtual bool UpdateDefinedNameScope(const QString& /*ACaption*/, ThxObject* /*AOldScope*/, ThxObject* /*ANewScope*/)
  {
    return false;
  }
};
// --- end of the addition ---------------------------------------------------------------------

class IhxSpreadSheetFormula {
public:
  virtual ~IhxSpreadSheetFormula() = default;

  // The formula text with a leading "="; for a text that did not parse, the source text.
  virtual QString AsText() const = 0;
  // The text the formula was made from. A formula that parsed keeps no copy once it is checked
  // (or when given a null text): its source text is then AsText.
  virtual QString SourceText() const = 0;
  virtual void SetSourceText(const QString& AValue) = 0;
  // The result as a Variant, calculated on first demand (Empty and Null read as 0).
  virtual Variant ActualValue() = 0;
  virtual Variant Value() = 0;
  virtual QString GetValueAsText() = 0;
  virtual ThxSpreadSheetFormulaErrorCode ActualErrorCode() = 0;
  virtual void ClearResult() = 0;
  virtual void Calculate() = 0;
  // Raises EhxSpreadSheetFormulaIsTooLongError when the formula exceeds the size limits.
  virtual void Validate() = 0;

  virtual int AnchorRow() const = 0;
  virtual int AnchorColumn() const = 0;
  // Sets the anchor cell and recomputes the array area.
  virtual void SetAnchor(int ARow, int AColumn) = 0;
  // Anchors the formula at A1, each relative reference keeping its distance from the anchor, folded
  // into the sheet: read around the sheet's edges, it points as far from the cell that uses it (a
  // defined name's reference as workbook files hold it). False when the engine cannot.
  virtual bool AnchorAtOriginAroundEdges() { return false; }
  // The sheet whose cells the formula's plain references read (a formula copied to a cell of
  // another sheet moves there).
  virtual void SetView(ThxObject* /*AView*/) {}
  // The sheet of the formula (nullptr: none).
  virtual ThxObject* View() const { return nullptr; }
  virtual ThxSpreadSheetFormulaErrorCode ErrorCode() const = 0;
  virtual int ErrorIndex() const = 0;
  virtual void SetError(ThxSpreadSheetFormulaErrorCode AErrorCode, int AErrorIndex) = 0;

  virtual bool IsArrayFormula() const = 0;
  virtual void SetIsArrayFormula(bool AValue) = 0;
  // ASize: columns x rows.
  virtual void SetArrayFormulaSize(const QSize& ASize) = 0;
  virtual TRect ArrayFormulaArea() const = 0;

  virtual void OffsetReferences(int ARowDelta, int AColumnDelta) = 0;
  // Every reference of the formula with its area (normalised) and sheet.
  virtual void EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc,
                              bool AProcessDefinedNames) = 0;
  virtual bool UpdateReferences(ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                                const TPoint& APoint) = 0;
  // The cells AArea of ASource moved to APoint of ATarget, on the same sheet or another (a cut
  // pasted there): every reference that lies wholly in AArea follows its cells, naming ATarget when
  // it is another sheet. AWrittenOnSource: the formula is one of the moved cells', now at its new
  // cell, and its references without a sheet were written on ASource; those outside AArea keep
  // reading ASource's cells. True when the formula changed.
  virtual bool MoveReferences(ThxObject* /*ASource*/, const TRect& /*AArea*/, ThxObject* /*ATarget*/, const TPoint& /*APoint*/,
                              bool /*AWrittenOnSource*/)
  {
    return false;
  }
  // Added for the model: calls AProc for every token, depth first (a token, then its children,
  // then its next sibling); True when some call returned True.
  virtual bool EnumTokens(const std::function<bool(IhxSpreadSheetFormulaToken& AToken)>& /*AProc*/) { return false; }
  // Orders the two corners of every area reference (B5:A1 becomes A1:B5), as a file's formula
  // is read.
  virtual void OrderAreaCorners()
  {
    EnumTokens([](IhxSpreadSheetFormulaToken& AToken) {
      if (AToken.TokenKind() == ftkAreaReference) AToken.OrderAreaCorners();
      return false;
    });
  }
  // Becomes a copy of ASource without reading its text again; False when the engine cannot
  // (the caller then parses ASource's text).
  virtual bool CopyTokens(const IhxSpreadSheetFormula& /*ASource*/) { return false; }
  // The workbook side of the controller the formula was made for (nullptr: none).
  virtual IhxSpreadSheetFormulaControllerHost* ControllerHost() const = 0;
  // A formula read from a file that calls a function the engine knows but cannot compute keeps
  // the result the file stored (AValue, or the error AErrorCode) until something it reads
  // changes; False (and nothing kept) for any other formula.
  virtual bool KeepStoredResult(const Variant& /*AValue*/, ThxSpreadSheetFormulaErrorCode /*AErrorCode*/) { return false; }
  // The same for an array formula of ARowCount x AColumnCount cells: AItem gives the value or the
  // error stored for each cell of the area (row and column from 0 at the anchor).
  using TStoredResultItemProc = std::function<void(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)>;
  virtual bool KeepStoredArrayResult(int /*ARowCount*/, int /*AColumnCount*/, const TStoredResultItemProc& /*AItem*/) { return false; }
  // Whether the result is still the one KeepStoredResult kept (recalculating every formula keeps it).
  virtual bool KeepsStoredResult() const { return false; }
  // The sheet AView is about to be deleted: references over a range of sheets that begins or ends
  // with it keep the sheets that remain. True when the formula changed.
  virtual bool ViewRemoving(ThxObject* /*AView*/) { return false; }
};

// ---------------------------------------------------------------------------------------------
// What the engine needs of the workbook

class IhxSpreadSheetFormulaControllerHost {
public:
  virtual ~IhxSpreadSheetFormulaControllerHost() = default;
  // The settings formulas are parsed and printed with.
  virtual ThxSpreadSheetFormatSettings& GetFormatSettings() = 0;
  // True while the workbook is being written to a file.
  virtual bool IsWriting() const { return false; }
  // The first sheet whose caption equals AName ignoring case, or nullptr.
  virtual ThxObject* FindViewByName(const QString& /*AName*/) const { return nullptr; }
  // The sheets from AFirst to ALast in tab order (either may come first); just AFirst when the
  // host does not order its sheets, nothing when either is not its sheet.
  virtual std::vector<ThxObject*> ViewsBetween(ThxObject* AFirst, ThxObject* /*ALast*/) const { return {AFirst}; }
  // The active sheet (references in formulas of no cell are bound to it), or nullptr.
  virtual ThxObject* ActiveView() const { return nullptr; }
  // The formula of the defined name with that caption in exactly that scope (nullptr: the
  // workbook), or nullptr when there is no such name.
  virtual IhxSpreadSheetFormula* FindDefinedName(const QString& /*ACaption*/, ThxObject* /*AScope*/) const { return nullptr; }
  // False only when FindDefinedName finds nothing whatever it is asked (the parser then skips
  // the look-ups).
  virtual bool HasDefinedNames() const { return true; }
  // The external link at the 0-based position; nullptr when there is none.
  virtual ThxObject* ExternalLink(int /*AIndex*/) const { return nullptr; }
  virtual int ExternalLinkIndex(const ThxObject* /*ALink*/) const { return -1; }
  virtual QString ExternalLinkTarget(const ThxObject* /*ALink*/) const { return QString(); }
  // The position of the first external link whose target equals ATarget ignoring case; -1: none.
  virtual int ExternalLinkIndexByTarget(const QString& /*ATarget*/) const { return -1; }
  // The values the file stored of the sheet ASheet of an external link: an object that is an
  // IhxSpreadSheetViewData, or nullptr when the link keeps none of that sheet.
  virtual ThxObject* ExternalLinkSheet(const ThxObject* /*ALink*/, const QString& /*ASheet*/) const { return nullptr; }
  // The formula text the file stored for the name AName of an external link, in the scope of its
  // sheet ASheet (empty: the workbook's); a null string when there is none.
  virtual QString ExternalLinkName(const ThxObject* /*ALink*/, const QString& /*ASheet*/, const QString& /*AName*/) const
  {
    return QString();
  }
  // The date system of the workbook.
  virtual ThxSpreadSheetDateTimeSystem DateTimeSystem() const { return dts1900; }
};

// ---------------------------------------------------------------------------------------------
// What the model needs of the engine

// The workbook's formula controller: the list of all formulas and their calculation.
class IhxSpreadSheetFormulaController {
public:
  virtual ~IhxSpreadSheetFormulaController() = default;
  // Recalculates every formula; circular references are collected, nothing is raised.
  virtual void Calculate() = 0;
  // Recalculates what the changes reported since the last calculation reach, with the results
  // of Calculate; takes the path of Calculate (and returns False) when it must or when that is
  // quicker. True: only the formulas added to ACalculated were calculated.
  virtual bool CalculateChanges(std::vector<IhxSpreadSheetFormula*>& /*ACalculated*/)
  {
    Calculate();
    return false;
  }
  // The value of a cell changed outside a calculation (formulas that read it are recalculated).
  virtual void CellChanged(ThxObject* /*AView*/, int /*ARow*/, int /*AColumn*/) {}
  // Something else changed (the structure, names, options, many cells): the next
  // CalculateChanges calculates everything.
  virtual void AllChanged() {}
  // Raises EhxSpreadSheetCircularReferencesError once for a new set of circular references.
  virtual void CheckCircularReferences() = 0;
  // The format settings changed: function names are translated for them.
  virtual void FormatSettingsChanged() = 0;
  virtual void ClearResults() = 0;
  virtual bool CalculationInProcess() const = 0;
  virtual bool UpdatingSlaveCells() const = 0;
  // 1: no iteration; else the maximum iteration count + 1.
  virtual void SetMaxIterationCount(int AValue) = 0;
  virtual int FormulaCount() const = 0;
  // Room for AMore formulas about to be made (a reader that knows how many it makes): the list of
  // formulas does not grow by copies meanwhile.
  virtual void ReserveFormulas(std::size_t /*AMore*/) {}
  virtual void AddArrayFormula(IhxSpreadSheetFormula* AFormula) = 0;
  virtual void EnumArrayFormulas(ThxObject* AView, const std::function<bool(IhxSpreadSheetFormula*)>& AProc) = 0;
  // 0: no array formula of the view holds the cell (AArea the invalid area); 1: the cell is the
  // anchor of the first one that does; 2: another cell of its area.
  virtual int FindArrayFormula(ThxObject* AView, int ARow, int AColumn, TRect& AArea,
                               IhxSpreadSheetFormula** AFormula = nullptr) = 0;
  // The value and error code of a cell as the engine reads it (#REF! outside the sheet).
  virtual void GetCellValue(ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                            ThxSpreadSheetFormulaErrorCode& AErrorCode) = 0;
};

// What ParseFormula did with a text: returned False (no formula text) or True, or raised
// EhxSpreadSheetFormulaIsTooLongError (nested too deep) or another EhxException.
enum ThxSpreadSheetFormulaParseOutcome : quint8 { fpoNotFormula, fpoParsed, fpoTooDeep, fpoFailed };

// The outcome of AParse(), a call of ParseFormula.
template <class TParse>
ThxSpreadSheetFormulaParseOutcome hxSpreadSheetParseOutcome(TParse&& AParse)
{
  try {
    return AParse() ? fpoParsed : fpoNotFormula;
  } catch (const EhxSpreadSheetFormulaIsTooLongError&) {
    return fpoTooDeep;
  } catch (const EhxException&) {
    return fpoFailed;
  }
}

class IhxSpreadSheetFormulaEngine {
public:
  virtual ~IhxSpreadSheetFormulaEngine() = default;

  // A new formula controller for a workbook (the host outlives it).
  virtual std::unique_ptr<IhxSpreadSheetFormulaController> CreateController(IhxSpreadSheetFormulaControllerHost* AHost) = 0;
  // A new formula of a cell of AView (registered with the controller) or, with AView nullptr, of
  // no cell (a defined name's formula; not registered).
  virtual std::unique_ptr<IhxSpreadSheetFormula> CreateFormula(IhxSpreadSheetFormulaController* AController,
                                                               ThxObject* AView, int ARow, int AColumn) = 0;
  // Parses a text beginning with "=" into the formula; False when it does not begin with "=".
  // A syntax error leaves the formula without tokens and with its error code and position set.
  virtual bool ParseFormula(const QString& AText, IhxSpreadSheetFormula* AFormula) = 0;
  // ParseFormula for ATexts[i] and AFormulas[i], for every i in order (AOutcomes[i] what it did);
  // an engine may read the texts on several threads, the formulas ending the same.
  virtual void ParseFormulas(std::span<const QString> ATexts, std::span<IhxSpreadSheetFormula* const> AFormulas,
                             std::span<ThxSpreadSheetFormulaParseOutcome> AOutcomes);

  // The function registry, in registration order.
  virtual int FunctionCount() const = 0;
  virtual QString FunctionName(int AIndex) const = 0;
  // False for a function known by name only.
  virtual bool FunctionIsImplemented(int AIndex) const = 0;
  virtual const hxResourceString* FunctionDescription(int AIndex) const = 0;
  // Gives every function its name under the settings.
  virtual void TranslationChanged(const ThxSpreadSheetFormatSettings* ASettings) = 0;

  // Text helpers of the cell editors.
  virtual bool IsFormulaDelimiter(QChar AChar) const = 0;
  virtual int GetBracketsBalance(const QString& AFormula) const = 0;
};

// The installed engine; nullptr until the engine is registered.
IhxSpreadSheetFormulaEngine* hxSpreadSheetFormulaEngine();
void hxSpreadSheetSetFormulaEngine(IhxSpreadSheetFormulaEngine* AEngine);

// AText with a leading "=" added when missing; an empty text stays empty.
QString hxSpreadSheetFormulaTextWithPrefix(const QString& AText);
// AText without its leading "="; unchanged when empty or without it.
QString hxSpreadSheetFormulaTextWithoutPrefix(const QString& AText);
