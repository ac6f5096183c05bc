// The control's side of the formula engine: its format settings and its formula controller.
//
// The formula controller keeps every formula of the workbook (cell formulas and defined-name
// formulas register themselves), owns the engine's controller that calculates them, and answers
// the engine's questions about the workbook (IhxSpreadSheetFormulaControllerHost). Without an
// installed engine the workbook simply has no formulas.
#pragma once

#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedNameFormula;
class ThxSpreadSheetFormula;
class ThxSpreadSheetControlFormulaParser;

// The control's own format settings: external links are written out in full and function names
// are the localized texts upper-cased.
class ThxSpreadSheetControlFormatSettings : public ThxSpreadSheetFormatSettings {
public:
  // Takes the user's settings at once (UpdateSettings).
  explicit ThxSpreadSheetControlFormatSettings(ThxCustomSpreadSheet* AOwner);
  ThxCustomSpreadSheet* Owner() const { return FOwner; }
  // The user's locale.
  int GetLocaleID() const override;
  // The locale's settings with a list separator that differs from the decimal separator, the
  // array separator to match, R1C1 and the date system from the control's view options, the
  // default operation texts and break characters.
  void UpdateSettings() override;
  bool ExpandExternalLinks() const override { return true; }
  QString GetFunctionName(const hxResourceString& AName) const override;

private:
  ThxCustomSpreadSheet* FOwner;  // not owned
};

// Every formula of the workbook and its calculation.
class ThxSpreadSheetFormulaController : public ThxSpreadSheetPersistentObject, public IhxSpreadSheetFormulaControllerHost {
public:
  // Takes the engine installed now (hxSpreadSheetFormulaEngine) for its whole life.
  explicit ThxSpreadSheetFormulaController(ThxCustomSpreadSheet* ASpreadSheet);
  ~ThxSpreadSheetFormulaController() override;

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate() { --FLockCount; }
  // The iteration limit from OptionsBehavior, every formula calculated; adds [sscData] to the
  // control when there is at least one formula.
  virtual void Calculate();
  // The cell formulas that give #NAME? are read again from their text, so that a formula typed
  // before its name existed reads the name now (nothing while a file is read). Called when a
  // name is made.
  void DefinedNamesChanged();
  // Calculates what the changes since the last calculation reach (the automatic recalculation
  // after an edit): the results of Calculate, everything calculated when the changes call for it.
  // Runs through Calculate, which takes only the changes while it is called from here.
  void CalculateChanges();
  // What CalculateChanges takes into account (nothing is noted while a calculation runs): the
  // value of one cell changed, or something else that formulas may read did (the structure,
  // names, options, many cells at once).
  void CellChanged(ThxSpreadSheetCustomView* AView, int ARow, int AColumn);
  void AllChanged();
  // Calculate inside the control's BeginUpdate/EndUpdate when automatic calculation is on.
  void CalculateIfAutomatic();
  // True while a calculation runs (sheets then keep their changes for the next round).
  virtual bool IsCalculating() const;
  // True while the engine writes an array formula's results into the other cells of its area.
  bool UpdatingSlaveCells() const;
  virtual bool HasFormulas() const { return FormulaCount() > 0; }
  // The format settings in force changed (function names are translated again).
  virtual void FormatSettingsChanged();
  // When the last calculation found circular references not reported before: the localized
  // message text (shxErrorCircularMessage), remembered as reported; else an empty text.
  virtual QString TakeCircularReferenceMessage();
  // Drops every calculated result.
  void ClearResults();

  // --- The engine -----------------------------------------------------------------------------
  IhxSpreadSheetFormulaEngine* Engine() const { return FEngine; }
  IhxSpreadSheetFormulaController* EngineController() const { return FEngineController.get(); }
  // A new engine formula for a cell of AView (nullptr: a formula of no sheet); nullptr without
  // an engine.
  std::unique_ptr<IhxSpreadSheetFormula> CreateEngineFormula(ThxSpreadSheetCustomView* AView, int ARow, int AColumn);
  virtual std::unique_ptr<ThxSpreadSheetControlFormulaParser> CreateParser();

  // --- Registered formulas --------------------------------------------------------------------
  void Register(ThxSpreadSheetFormula* AFormula);
  void Unregister(ThxSpreadSheetFormula* AFormula);
  int FormulaCount() const { return int(FFormulas.size() - FFreeSlots); }
  // Room for AMore formulas a reader is about to make, here and in the engine: a list that grows
  // by copies holds its old and its new copy at once (8 MB more for a million formulas), and
  // keeps up to twice the room it needs.
  void ReserveFormulas(std::size_t AMore);
  ThxSpreadSheetFormula* Formulas(int AIndex) const
  {
    Compact();
    return FFormulas[std::size_t(AIndex)];
  }
  // The registered formula whose engine formula is AFormula.
  ThxSpreadSheetFormula* FindFormula(const IhxSpreadSheetFormula* AFormula) const;

  // --- Array formulas -------------------------------------------------------------------------
  void AddArrayFormula(ThxSpreadSheetFormula* AFormula);
  // 0: no array formula of the sheet holds the cell (AArea the invalid area); 1: the cell is the
  // anchor of the first one that does; 2: another cell of its area.
  int FindArrayFormula(ThxSpreadSheetCustomView* AView, int ARow, int AColumn, TRect& AArea,
                       ThxSpreadSheetFormula** AFormula = nullptr);

  // --- Structural changes ---------------------------------------------------------------------
  // Adjusts one formula's references after cells of AArea on AView were inserted, deleted or
  // moved; True when a reference changed. For deletion and moving a changed formula is reported
  // to FormulaChanged with its text before the change.
  bool UpdateReferences(ThxSpreadSheetFormula* AFormula, ThxSpreadSheetCustomView* AView, const TRect& AArea,
                        ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint);
  // The same for every formula of the workbook.
  void UpdateReferences(ThxSpreadSheetCustomView* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                        const TPoint& APoint);
  // Adjusts one formula's references after the cells AArea of ASource were cut and pasted at
  // APoint of ATarget (IhxSpreadSheetFormula::MoveReferences); the history records a changed
  // formula's text before and after the change. True when a reference changed.
  bool MoveReferences(ThxSpreadSheetFormula* AFormula, ThxSpreadSheetCustomView* ASource, const TRect& AArea,
                      ThxSpreadSheetCustomView* ATarget, const TPoint& APoint, bool AWrittenOnSource);
  // The same for every formula of the workbook that reads the cut cells, but the formulas of
  // those cells and of the cells the paste overwrites (AArea placed at APoint of ATarget).
  void MoveReferences(ThxSpreadSheetCustomView* ASource, const TRect& AArea, ThxSpreadSheetCustomView* ATarget, const TPoint& APoint);

  // AView is about to be deleted (it is still in the tab order): references over a range of
  // sheets that begins or ends with it keep the sheets that remain.
  void ViewRemoving(ThxSpreadSheetCustomView* AView);

  // Every token of every formula (depth first) of the kind AKind (a reference kind takes area
  // references too; every token when nullopt) goes to AProc; when AProc returns True for a token
  // of a formula, that formula's cell display value is outdated.
  void EnumTokens(const std::function<bool(ThxSpreadSheetFormula& AFormula, IhxSpreadSheetFormulaToken& AToken)>& AProc,
                  std::optional<ThxSpreadSheetFormulaTokenKind> AKind = std::nullopt);

  // --- IhxSpreadSheetFormulaControllerHost ---------------------------------------------------
  ThxSpreadSheetFormatSettings& GetFormatSettings() override;
  // True while the control's state holds sssWriting.
  bool IsWriting() const override;
  ThxObject* FindViewByName(const QString& AName) const override;
  std::vector<ThxObject*> ViewsBetween(ThxObject* AFirst, ThxObject* ALast) const override;
  ThxObject* ActiveView() const override;
  IhxSpreadSheetFormula* FindDefinedName(const QString& ACaption, ThxObject* AScope) const override;
  bool HasDefinedNames() const override;
  ThxObject* ExternalLink(int AIndex) const override;
  int ExternalLinkIndex(const ThxObject* ALink) const override;
  QString ExternalLinkTarget(const ThxObject* ALink) const override;
  int ExternalLinkIndexByTarget(const QString& ATarget) const override;
  ThxObject* ExternalLinkSheet(const ThxObject* ALink, const QString& ASheet) const override;
  QString ExternalLinkName(const ThxObject* ALink, const QString& ASheet, const QString& AName) const override;
  ThxSpreadSheetDateTimeSystem DateTimeSystem() const override;

protected:
  // A formula changed by a deletion or a move of cells, with its text before (the history
  // records the change here when it accepts commands).
  virtual void FormulaChanged(ThxSpreadSheetFormula* AFormula, const QString& AOldText);

  bool FCalculating = false;
  int FLockCount = 0;
  bool FChangesOnly = false;  // set by CalculateChanges for its call of Calculate

private:
  // The registered formulas in registration order (slots of unregistered ones are nullptr until
  // the list is compacted, so that freeing many formulas stays linear).
  std::vector<ThxSpreadSheetFormula*> LiveFormulas() const;
  void RunCalculation(bool AChangesOnly);
  void Compact() const;

  IhxSpreadSheetFormulaEngine* FEngine;  // not owned
  std::unique_ptr<IhxSpreadSheetFormulaController> FEngineController;
  mutable std::vector<ThxSpreadSheetFormula*> FFormulas;  // not owned; every formula registers itself
  mutable std::size_t FFreeSlots = 0;
  // The registered formulas of defined names (they have no cell), listed on demand.
  std::vector<ThxSpreadSheetDefinedNameFormula*> FNameFormulas;
  bool FNameFormulasValid = false;
};
