/*
 * Derives the control's separators and date system from the user's locale, keeps the list of a
 * workbook's formulas, and stands between them and the calculation engine. Formulas enter and
 * leave the list through Register and Unregister, each remembering its own slot. Edits are noted
 * with CellChanged or AllChanged; Calculate or CalculateChanges then lead to RunCalculation, which
 * runs the engine, then the defined names, then tells cells to show new results. Passes that
 * adjust references, visit tokens or clear results walk a snapshot from LiveFormulas, so the list
 * may change beneath them. The remaining methods answer the engine's questions about sheets, names
 * and external links.
 */
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetControlFormatSettings

ThxSpreadSheetControlFormatSettings::ThxSpreadSheetControlFormatSettings(ThxCustomSpreadSheet* AOwner) : FOwner(AOwner)
{
  // A virtual call in a constructor runs this class's version, not one of a derived class. FOwner
  // is already set by the initializer list, which UpdateSettings relies on.
  UpdateSettings();
}

int ThxSpreadSheetControlFormatSettings::GetLocaleID() const
{
  const int id = hxGetUserLocaleId();
  // A locale id of 0 means none was found, and the invariant locale stands in for it.
  return id != 0 ? id : LOCALE_INVARIANT;
}

void ThxSpreadSheetControlFormatSettings::UpdateSettings()
{
  // The base goes first so that the values set below have the last word.
  ThxSpreadSheetCustomFormatSettings::UpdateSettings();
  // A copy, so that the setters below cannot alter the values still to be read from it.
  const FormatSettings user = Data();
  SetCurrencyFormat(user.CurrencyString);
  SetListSeparator(user.ListSeparator);
  SetDecimalSeparator(user.DecimalSeparator);
  // Equal separators would make "1,2" ambiguous between one number and two arguments. With a
  // decimal comma and a list comma the list separator becomes a semicolon; with two points it
  // becomes a comma.
  if (ListSeparator() == DecimalSeparator()) SetListSeparator(DecimalSeparator() == u',' ? u';' : u',');
  // Follows the list separator as corrected above, so it must come after it: a list semicolon
  // gives an array colon, anything else gives an array semicolon.
  SetArraySeparator(ListSeparator() == u';' ? u':' : u';');
  // The control may not have its view options yet; the defaults below serve until UpdateSettings
  // runs again.
  if (FOwner && FOwner->HasOptionsView()) {
    SetR1C1Reference(FOwner->OptionsView().R1C1Reference());
    SetDateTimeSystem(FOwner->OptionsView().ActualDateTimeSystem());
  } else {
    SetR1C1Reference(false);
    SetDateTimeSystem(dts1900);
  }
  InitializeOperations();
}

QString ThxSpreadSheetControlFormatSettings::GetFunctionName(const hxResourceString& AName) const
{
  // Qt's toUpper does not follow the user's locale, so "i" becomes "I" under Turkish settings too.
  return hxCoreLoadLocalizedResString(AName).toUpper();
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetFormulaController

ThxSpreadSheetFormulaController::ThxSpreadSheetFormulaController(ThxCustomSpreadSheet* ASpreadSheet)
  : ThxSpreadSheetPersistentObject(ASpreadSheet), FEngine(hxSpreadSheetFormulaEngine())
{
  // The engine's controller receives this object as its host while construction is still going on.
  // Without an engine the pointer stays empty, which is why the methods below test it before use.
  if (FEngine) FEngineController = FEngine->CreateController(this);
}

ThxSpreadSheetFormulaController::~ThxSpreadSheetFormulaController()
{
  // Formulas still registered now belong to objects that outlive the controller; they must not
  // reach it any more.
  FFormulas.clear();
  // Released by hand because members are destroyed in reverse order of declaration: left to that,
  // the engine's controller would outlive the formula lists of its host.
  FEngineController.reset();
}

// Reads the flag and clears it in one step, so a further Calculate made during the run is a full
// one.
void ThxSpreadSheetFormulaController::Calculate() { RunCalculation(std::exchange(FChangesOnly, false)); }

// Passes its wish through a flag rather than a parameter, so that an override of the virtual
// Calculate also sees recalculations after edits.
void ThxSpreadSheetFormulaController::CalculateChanges()
{
  FChangesOnly = true;
  try {
    Calculate();
  } catch (...) {
    FChangesOnly = false;
    throw;
  }
  // Calculate normally has cleared the flag by now; this covers an override that never reached
  // RunCalculation. The handler above does the same for a failure, or the next full calculation
  // would take only the changes.
  FChangesOnly = false;
}

void ThxSpreadSheetFormulaController::RunCalculation(bool AChangesOnly)
{
  if (FEngineController) {
    // One pass without iteration. With it, the limit is the maximum count plus one: a count of 100
    // gives 101, and a negative count is taken as 0 and gives 1.
    int limit = 1;
    if (FSpreadSheet) {
      const ThxSpreadSheetOptionsBehavior& behavior = FSpreadSheet->OptionsBehavior();
      if (behavior.IterativeCalculation()) limit = std::max(behavior.IterativeCalculationMaxCount(), 0) + 1;
    }
    FEngineController->SetMaxIterationCount(limit);
    // While set, CellChanged and AllChanged note nothing and Unregister does not compact the list.
    // Both ways out of the block must clear it, or later edits would go unnoticed.
    FCalculating = true;
    try {
      // The defined names' formulas are not in the engine's list: their cached texts go with
      // the results, and they are calculated after the cells.
      // (Listed once: a walk over every formula would cost an edit more than its recalculation.)
      if (!FNameFormulasValid) {
        // Reached on the first run and after a formula without a cell was registered or
        // unregistered. Having no cell is not enough to be listed: the cast picks out the formulas
        // of defined names.
        FNameFormulas.clear();
        for (ThxSpreadSheetFormula* formula : LiveFormulas())
          if (!formula->Cell())
            if (auto* nameFormula = dynamic_cast<ThxSpreadSheetDefinedNameFormula*>(formula)) FNameFormulas.push_back(nameFormula);
        FNameFormulasValid = true;
      }
      // The loops walk a copy, so a rebuild of FNameFormulas by a nested calculation cannot
      // invalidate them. The formulas themselves must live until the second loop is done.
      const std::vector<ThxSpreadSheetDefinedNameFormula*> names = FNameFormulas;
      for (ThxSpreadSheetDefinedNameFormula* nameFormula : names) nameFormula->ClearResult();
      std::vector<IhxSpreadSheetFormula*> calculated;
      // The full calculation goes through a comma expression that yields false. CalculateChanges
      // yields true when the list it filled is enough; on false every cell with a formula is
      // refreshed below.
      const bool someOnly = AChangesOnly ? FEngineController->CalculateChanges(calculated) : (FEngineController->Calculate(), false);
      for (ThxSpreadSheetDefinedNameFormula* nameFormula : names) nameFormula->Calculate();
      if (someOnly) {
        // The cells of the formulas calculated show their new results.
        for (IhxSpreadSheetFormula* formula : calculated)
          if (auto* view = dynamic_cast<IhxSpreadSheetViewData*>(formula->View()))
            if (auto* cell = dynamic_cast<IhxSpreadSheetFormulaCell*>(
                    const_cast<IhxSpreadSheetCellData*>(view->GetCellData(formula->AnchorRow(), formula->AnchorColumn()))))
              cell->FormulaResultChanged();
      } else
        // Every cell of a formula shows its new result.
        for (ThxSpreadSheetFormula* formula : FFormulas)
          if (formula && formula->Cell()) formula->Cell()->FormulaResultChanged();
    } catch (...) {
      FCalculating = false;
      throw;
    }
    FCalculating = false;
  }
  // Comes after FCalculating is cleared, so whatever the control does in response can note changes
  // again. A calculation that throws does not get here.
  if (HasFormulas() && FSpreadSheet) FSpreadSheet->ForwardChanges(sscData);
}

void ThxSpreadSheetFormulaController::CellChanged(ThxSpreadSheetCustomView* AView, int ARow, int AColumn)
{
  if (FEngineController && !IsCalculating()) FEngineController->CellChanged(AView, ARow, AColumn);
}

void ThxSpreadSheetFormulaController::AllChanged()
{
  if (FEngineController && !IsCalculating()) FEngineController->AllChanged();
}

void ThxSpreadSheetFormulaController::CalculateIfAutomatic()
{
  if (!FSpreadSheet || !FSpreadSheet->OptionsBehavior().AutomaticCalculation()) return;
  // Ends the update when the scope is left, also when Calculate throws.
  ThxSpreadSheetUpdate update(*FSpreadSheet);
  Calculate();
}

bool ThxSpreadSheetFormulaController::IsCalculating() const
{
  // FCalculating spans the whole of RunCalculation's work, including the names and the refreshing
  // of cells after the engine has finished; the engine's own state covers a calculation that was
  // not started there.
  return FCalculating || (FEngineController && FEngineController->CalculationInProcess());
}

bool ThxSpreadSheetFormulaController::UpdatingSlaveCells() const
{
  return FEngineController && FEngineController->UpdatingSlaveCells();
}

void ThxSpreadSheetFormulaController::FormatSettingsChanged()
{
  if (FEngineController) FEngineController->FormatSettingsChanged();
}

QString ThxSpreadSheetFormulaController::TakeCircularReferenceMessage()
{
  // The engine reports circular references by throwing; that one exception becomes a text here,
  // and any other passes on to the caller.
  if (!FEngineController) return QString();
  try {
    FEngineController->CheckCircularReferences();
  } catch (const EhxSpreadSheetCircularReferencesError& E) {
    return E.Message();
  }
  return QString();
}

void ThxSpreadSheetFormulaController::ClearResults()
{
  if (FEngineController) FEngineController->ClearResults();
  // Reaches the defined names' formulas too, which the engine does not list. Formulas that keep a
  // stored result are passed over.
  for (ThxSpreadSheetFormula* formula : LiveFormulas())
    if (!formula->Formula().KeepsStoredResult()) formula->ClearResult();
}

std::unique_ptr<IhxSpreadSheetFormula> ThxSpreadSheetFormulaController::CreateEngineFormula(ThxSpreadSheetCustomView* AView,
                                                                                           int ARow, int AColumn)
{
  if (!FEngine || !FEngineController) return nullptr;
  return FEngine->CreateFormula(FEngineController.get(), AView, ARow, AColumn);
}

std::unique_ptr<ThxSpreadSheetControlFormulaParser> ThxSpreadSheetFormulaController::CreateParser()
{
  return std::make_unique<ThxSpreadSheetControlFormulaParser>(FSpreadSheet);
}

void ThxSpreadSheetFormulaController::Register(ThxSpreadSheetFormula* AFormula)
{
  if (!AFormula) return;
  const std::size_t index = AFormula->FControllerIndex;
  // A formula is registered when the slot it remembers really holds it, so a stale index does no
  // harm and a second call changes nothing. In a list of three slots a new formula gets index 3.
  if (index < FFormulas.size() && FFormulas[index] == AFormula) return;
  // Defined names' formulas have no cell, so changes to formulas with one leave the list of names
  // valid.
  if (!AFormula->Cell()) FNameFormulasValid = false;
  AFormula->FControllerIndex = FFormulas.size();
  FFormulas.push_back(AFormula);
}

void ThxSpreadSheetFormulaController::ReserveFormulas(std::size_t AMore)
{
  FFormulas.reserve(FFormulas.size() + AMore);
  if (FEngineController) FEngineController->ReserveFormulas(AMore);
}

void ThxSpreadSheetFormulaController::Unregister(ThxSpreadSheetFormula* AFormula)
{
  if (!AFormula) return;
  const std::size_t index = AFormula->FControllerIndex;
  // Also catches a second call for the same formula, whose slot is already nullptr; otherwise
  // FFreeSlots would count it twice and FormulaCount would be too low.
  if (index >= FFormulas.size() || FFormulas[index] != AFormula) return;
  if (!AFormula->Cell()) FNameFormulasValid = false;
  // The slot is emptied rather than erased, because erasing would shift the formulas behind it and
  // make their remembered indexes wrong.
  FFormulas[index] = nullptr;
  // Compaction waits for more than 1024 free slots that are also more than half the list: at 1501
  // free of 3000, or at 1025 free of 1500. It is put off during a calculation, whose loop may be
  // walking the list.
  ++FFreeSlots;
  if (FFreeSlots == FFormulas.size()) {
    FFormulas.clear();
    FFreeSlots = 0;
  } else if (FFreeSlots > 1024 && FFreeSlots * 2 > FFormulas.size() && !FCalculating)
    Compact();
}

void ThxSpreadSheetFormulaController::Compact() const
{
  // Without free slots the indexes already match, which keeps repeated calls from Formulas cheap.
  if (FFreeSlots == 0) return;
  std::size_t target = 0;
  // Works in place: the write position never passes the read position. The slots A, nullptr, B,
  // nullptr, C become A, B, C, with B's index going from 2 to 1 and C's from 4 to 2. Order is
  // kept.
  for (ThxSpreadSheetFormula* formula : FFormulas) {
    if (!formula) continue;
    formula->FControllerIndex = target;
    FFormulas[target++] = formula;
  }
  FFormulas.resize(target);
  FFreeSlots = 0;
}

std::vector<ThxSpreadSheetFormula*> ThxSpreadSheetFormulaController::LiveFormulas() const
{
  // A snapshot, so callers may register, unregister or compact while walking it. Its entries are
  // not checked again: a caller must not destroy a formula it has yet to visit.
  std::vector<ThxSpreadSheetFormula*> result;
  result.reserve(FFormulas.size() - FFreeSlots);
  for (ThxSpreadSheetFormula* formula : FFormulas)
    if (formula) result.push_back(formula);
  return result;
}

ThxSpreadSheetFormula* ThxSpreadSheetFormulaController::FindFormula(const IhxSpreadSheetFormula* AFormula) const
{
  if (!AFormula) return nullptr;
  // Compares addresses over the whole list, so the cost grows with the number of formulas.
  for (ThxSpreadSheetFormula* formula : FFormulas)
    if (formula && &formula->Formula() == AFormula) return formula;
  return nullptr;
}

void ThxSpreadSheetFormulaController::AddArrayFormula(ThxSpreadSheetFormula* AFormula)
{
  if (AFormula && FEngineController) FEngineController->AddArrayFormula(&AFormula->Formula());
}

int ThxSpreadSheetFormulaController::FindArrayFormula(ThxSpreadSheetCustomView* AView, int ARow, int AColumn, TRect& AArea,
                                                      ThxSpreadSheetFormula** AFormula)
{
  // Both results are set before anything can return, so a caller without an engine reads the
  // invalid area and no formula.
  AArea = hxSpreadSheetInvalidArea();
  if (AFormula) *AFormula = nullptr;
  if (!FEngineController) return 0;
  IhxSpreadSheetFormula* found = nullptr;
  const int result = FEngineController->FindArrayFormula(AView, ARow, AColumn, AArea, &found);
  // The engine knows its own formula objects, so the registered one is searched for, and only when
  // the caller asks for it.
  if (AFormula) *AFormula = FindFormula(found);
  return result;
}

bool ThxSpreadSheetFormulaController::UpdateReferences(ThxSpreadSheetFormula* AFormula, ThxSpreadSheetCustomView* AView,
                                                       const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                                                       const TPoint& APoint)
{
  if (!AFormula) return false;
  // Writing a formula out as text costs time, so it is done only for a deletion or a move that the
  // history can record. It has to happen before the update, after which the old references are
  // gone.
  const bool keepText = AMode != urmInsert && FSpreadSheet && FSpreadSheet->History().CanAddCommand();
  const QString oldText = keepText ? AFormula->AsText() : QString();
  const bool changed = AFormula->Formula().UpdateReferences(AView, AArea, AMode, APoint);
  if (changed && keepText) FormulaChanged(AFormula, oldText);
  return changed;
}

bool ThxSpreadSheetFormulaController::MoveReferences(ThxSpreadSheetFormula* AFormula, ThxSpreadSheetCustomView* ASource,
                                                     const TRect& AArea, ThxSpreadSheetCustomView* ATarget, const TPoint& APoint,
                                                     bool AWrittenOnSource)
{
  if (!AFormula) return false;
  // As in UpdateReferences, the old text must be taken before the references move. The change is
  // recorded directly below, not through FormulaChanged, so an override of that method does not
  // see it.
  const bool keepText = FSpreadSheet && FSpreadSheet->History().CanAddCommand();
  const QString oldText = keepText ? AFormula->AsText() : QString();
  const bool changed = AFormula->Formula().MoveReferences(ASource, AArea, ATarget, APoint, AWrittenOnSource);
  // Redoing a paste writes its cells again but reads no formula again: the command redoes it.
  auto* history = changed && keepText ? dynamic_cast<ThxSpreadSheetHistory*>(&FSpreadSheet->History()) : nullptr;
  if (history && history->CanAddCommand())
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryFormulaChangedCommand>(AFormula, oldText, true));
  return changed;
}

void ThxSpreadSheetFormulaController::MoveReferences(ThxSpreadSheetCustomView* ASource, const TRect& AArea,
                                                     ThxSpreadSheetCustomView* ATarget, const TPoint& APoint)
{
  // The pasted area has the size of the cut one. An area from column 2, row 1 to column 4, row 3
  // pasted at column 5, row 10 covers columns 5 to 7 and rows 10 to 12.
  const TRect target = hxSpreadSheetMakeArea(APoint.X, APoint.Y, APoint.X + AArea.Right - AArea.Left, APoint.Y + AArea.Bottom - AArea.Top);
  for (ThxSpreadSheetFormula* formula : LiveFormulas()) {
    // Formulas of defined names have no cell, so the test by position cannot exclude them and they
    // are adjusted in any case.
    if (IhxSpreadSheetFormulaCell* cell = formula->Cell()) {
      ThxSpreadSheetCustomView* view = cell->GetFormulaView();
      const int row = cell->GetFormulaRowIndex();
      const int column = cell->GetFormulaColumnIndex();
      if ((view == ASource && hxSpreadSheetAreaContainsCell(AArea, row, column)) ||
          (view == ATarget && hxSpreadSheetAreaContainsCell(target, row, column)))
        continue;
    }
    MoveReferences(formula, ASource, AArea, ATarget, APoint, false);
  }
}

void ThxSpreadSheetFormulaController::FormulaChanged(ThxSpreadSheetFormula* AFormula, const QString& AOldText)
{
  // A control without a history of this type, or one that takes no commands now, leaves the change
  // unrecorded.
  auto* history = FSpreadSheet ? dynamic_cast<ThxSpreadSheetHistory*>(&FSpreadSheet->History()) : nullptr;
  if (history && history->CanAddCommand()) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryFormulaChangedCommand>(AFormula, AOldText));
}

void ThxSpreadSheetFormulaController::UpdateReferences(ThxSpreadSheetCustomView* AView, const TRect& AArea,
                                                       ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  for (ThxSpreadSheetFormula* formula : LiveFormulas()) UpdateReferences(formula, AView, AArea, AMode, APoint);
}

void ThxSpreadSheetFormulaController::EnumTokens(
  const std::function<bool(ThxSpreadSheetFormula& AFormula, IhxSpreadSheetFormulaToken& AToken)>& AProc,
  std::optional<ThxSpreadSheetFormulaTokenKind> AKind)
{
  // The widening goes one way: asking for ftkReference also gives area references, while asking
  // for ftkAreaReference gives no single ones.
  const auto matches = [&AKind](ThxSpreadSheetFormulaTokenKind AToken) {
    if (!AKind) return true;
    if (AToken == *AKind) return true;
    return *AKind == ftkReference && AToken == ftkAreaReference;
  };
  for (ThxSpreadSheetFormula* formula : LiveFormulas()) {
    // AProc is not called for a token of another kind, and such a token does not count as changed.
    const bool changed = formula->Formula().EnumTokens([&](IhxSpreadSheetFormulaToken& AToken) {
      return matches(AToken.TokenKind()) && AProc(*formula, AToken);
    });
    // A formula with an error index keeps its source text below; it is cleared just for formulas
    // that were read without error.
    if (!changed) continue;
    // A changed formula reads as its new text when it is entered again.
    if (formula->Formula().ErrorIndex() == 0) formula->Formula().SetSourceText(QString());
    if (formula->Cell()) formula->Cell()->FormulaResultChanged();
  }
}

void ThxSpreadSheetFormulaController::ViewRemoving(ThxSpreadSheetCustomView* AView)
{
  for (ThxSpreadSheetFormula* formula : LiveFormulas()) {
    // True means the formula changed. Its source text is then dropped as in EnumTokens, because
    // the old text could still name the sheet being removed.
    if (!formula->Formula().ViewRemoving(AView)) continue;
    if (formula->Formula().ErrorIndex() == 0) formula->Formula().SetSourceText(QString());
    if (formula->Cell()) formula->Cell()->FormulaResultChanged();
  }
}

// Returns a reference and so has no answer for a missing control: FSpreadSheet must be set.
ThxSpreadSheetFormatSettings& ThxSpreadSheetFormulaController::GetFormatSettings() { return FSpreadSheet->FormatSettings(); }

bool ThxSpreadSheetFormulaController::IsWriting() const
{
  return FSpreadSheet && FSpreadSheet->State().Contains(sssWriting);
}

ThxObject* ThxSpreadSheetFormulaController::FindViewByName(const QString& AName) const
{
  return FSpreadSheet ? FSpreadSheet->GetSheetByName(AName) : nullptr;
}

std::vector<ThxObject*> ThxSpreadSheetFormulaController::ViewsBetween(ThxObject* AFirst, ThxObject* ALast) const
{
  if (!FSpreadSheet) return {};
  int first = -1, last = -1;
  for (int i = 0; i < FSpreadSheet->SheetCount(); ++i) {
    ThxObject* sheet = FSpreadSheet->Sheet(i);
    // Two separate tests, since the same sheet may be both ends; the range is then that one sheet.
    if (sheet == AFirst) first = i;
    if (sheet == ALast) last = i;
  }
  if (first < 0 || last < 0) return {};
  // The ends may come in either order: positions 3 and 1 give the sheets at 1, 2 and 3. If either
  // end is not in the workbook the result is empty.
  if (first > last) std::swap(first, last);
  std::vector<ThxObject*> result;
  for (int i = first; i <= last; ++i) result.push_back(FSpreadSheet->Sheet(i));
  return result;
}

ThxObject* ThxSpreadSheetFormulaController::ActiveView() const { return FSpreadSheet ? FSpreadSheet->ActiveSheet() : nullptr; }

IhxSpreadSheetFormula* ThxSpreadSheetFormulaController::FindDefinedName(const QString& ACaption, ThxObject* AScope) const
{
  if (!FSpreadSheet) return nullptr;
  const auto* scope = dynamic_cast<const ThxSpreadSheetCustomView*>(AScope);
  // The cast gives nullptr both for no scope and for an object that is no sheet. Without this line
  // the second case would be looked up as if no scope had been given.
  if (AScope && !scope) return nullptr;
  ThxSpreadSheetDefinedName* name = FSpreadSheet->DefinedNames().GetItemByName(ACaption, scope);
  return name && name->Formula() ? &name->Formula()->Formula() : nullptr;
}

bool ThxSpreadSheetFormulaController::HasDefinedNames() const
{
  return FSpreadSheet && FSpreadSheet->DefinedNames().Count() > 0;
}

ThxObject* ThxSpreadSheetFormulaController::ExternalLink(int AIndex) const
{
  return FSpreadSheet ? FSpreadSheet->ExternalLinks().GetItem(AIndex) : nullptr;
}

int ThxSpreadSheetFormulaController::ExternalLinkIndex(const ThxObject* ALink) const
{
  // A null pointer and an object of another type both fail the cast and give -1.
  const auto* link = dynamic_cast<const ThxSpreadSheetExternalLink*>(ALink);
  return link && FSpreadSheet ? FSpreadSheet->ExternalLinks().IndexOf(link) : -1;
}

QString ThxSpreadSheetFormulaController::ExternalLinkTarget(const ThxObject* ALink) const
{
  const auto* link = dynamic_cast<const ThxSpreadSheetExternalLink*>(ALink);
  return link ? link->ActualTarget() : QString();
}

int ThxSpreadSheetFormulaController::ExternalLinkIndexByTarget(const QString& ATarget) const
{
  if (!FSpreadSheet) return -1;
  const ThxSpreadSheetExternalLink* link = FSpreadSheet->ExternalLinks().GetLinkByTarget(ATarget);
  return link ? FSpreadSheet->ExternalLinks().IndexOf(link) : -1;
}

ThxObject* ThxSpreadSheetFormulaController::ExternalLinkSheet(const ThxObject* ALink, const QString& ASheet) const
{
  const auto* link = dynamic_cast<const ThxSpreadSheetExternalLink*>(ALink);
  return link ? link->SheetByName(ASheet) : nullptr;
}

QString ThxSpreadSheetFormulaController::ExternalLinkName(const ThxObject* ALink, const QString& ASheet, const QString& AName) const
{
  const auto* link = dynamic_cast<const ThxSpreadSheetExternalLink*>(ALink);
  return link ? link->NameRefersTo(ASheet, AName) : QString();
}

ThxSpreadSheetDateTimeSystem ThxSpreadSheetFormulaController::DateTimeSystem() const
{
  // The same fallback as in UpdateSettings while the view options do not exist.
  return FSpreadSheet && FSpreadSheet->HasOptionsView() ? FSpreadSheet->OptionsView().ActualDateTimeSystem() : dts1900;
}

void ThxSpreadSheetFormulaController::DefinedNamesChanged()
{
  if (!FEngine || !FSpreadSheet || FSpreadSheet->State().Contains(sssReading)) return;
  // The cells are gathered first and their formulas replaced in a second pass, because replacing a
  // formula could leave the snapshot with a pointer to the old one.
  std::vector<ThxSpreadSheetCell*> cells;
  for (ThxSpreadSheetFormula* formula : LiveFormulas())
    if (formula && !formula->IsArrayFormula() && formula->ActualErrorCode() == ecName)
      if (auto* cell = dynamic_cast<ThxSpreadSheetCell*>(formula->Cell())) cells.push_back(cell);
  for (ThxSpreadSheetCell* cell : cells) {
    // Asked of the cell again rather than remembered, since an earlier replacement in this loop
    // may have altered it.
    ThxSpreadSheetFormula* old = cell->AsFormula();
    if (!old || !cell->View()) continue;
    // Caught for each cell, so one unreadable text does not stop the rest. When no new formula is
    // made, the cell is not touched.
    try {
      if (std::unique_ptr<ThxSpreadSheetFormula> formula = cell->View()->CreateCellFormula(cell, old->AsText()))
        cell->SetAsFormula(std::move(formula));
    } catch (const EhxException&) {
      // A text that no longer reads keeps its formula.
    }
  }
}
