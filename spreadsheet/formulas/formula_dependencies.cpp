// The dependency index: the areas each formula's references name, by sheet and bucket.
#include "spreadsheet/formulas/formula_dependencies.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>
#include <cstring>

namespace {

// Functions whose result changes without any cell they name changing (the clock, random
// numbers, the environment), or that build the references they read while they run.
bool IsVolatileFunction(const ThxSpreadSheetFunctionInfo* AInfo)
{
  // A function without a procedure gives #NAME? (or the result a file stored for it): it depends
  // on its arguments' references alone.
  if (!AInfo || AInfo->TypeID == ftCube) return true;
  if (AInfo->IsUnknown || !AInfo->Proc) return false;
  if (!AInfo->NamePtr || !AInfo->NamePtr->Name) return true;
  // (the pivot data function reads a pivot table, not the cells it names) Every function call of
  // every formula asks: the names are told apart by the letter after the prefix first.
  const char* name = AInfo->NamePtr->Name;
  if (std::strncmp(name, "sfn", 3) != 0) return false;
  switch (name[3]) {
    case 'N': return std::strcmp(name, "sfnNow") == 0;
    case 'T': return std::strcmp(name, "sfnToday") == 0;
    case 'R': return std::strcmp(name, "sfnRand") == 0 || std::strcmp(name, "sfnRandBetween") == 0 || std::strcmp(name, "sfnRTD") == 0;
    case 'O': return std::strcmp(name, "sfnOffset") == 0;
    case 'I': return std::strcmp(name, "sfnIndirect") == 0 || std::strcmp(name, "sfnInfo") == 0;
    case 'C': return std::strcmp(name, "sfnCell") == 0;
    case 'G': return std::strcmp(name, "sfnGetPivotData") == 0;
    default: return false;
  }
}

bool IsExternal(const IhxSpreadSheetReferenceLink* ALink)
{
  return ALink && dynamic_cast<const ThxSpreadSheet3DExternalReferenceLink*>(ALink) != nullptr;
}

ThxObject* LinkedSheet(const IhxSpreadSheetReferenceLink* ALink)
{
  const auto* link = dynamic_cast<const ThxSpreadSheet3DReferenceCustomLink*>(ALink);
  return link ? link->ActualData() : nullptr;
}

// Whether the token's value depends on more than the cells its references name; the areas of
// reference tokens go to AProc(view, area).
template <class TProc>
bool TokenIsDynamic(ThxSpreadSheetFormulaToken* AToken, TProc&& AProc)
{
  switch (AToken->TokenKind()) {
    case ftkDefinedName:
      return true;
    case ftkReference:
    case ftkAreaReference: {
      auto* reference = static_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken);
      const IhxSpreadSheetReferenceLink* link = reference->LinkForText();
      // An external reference, or one over a range of sheets.
      if (IsExternal(link) || hxSpreadSheetSheetRange(link)) return true;
      if (AToken->TokenKind() == ftkAreaReference) {
        const IhxSpreadSheetReferenceLink* link2 = static_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(AToken)->Link2ForText();
        // A range of sheets.
        if (link2 && (IsExternal(link2) || LinkedSheet(link2) != LinkedSheet(link))) return true;
      } else if (reference->FRow.IsAllItems() || reference->FColumn.IsAllItems())
        return true;
      ThxObject* view = nullptr;
      TRect area;
      // A reference that reads as #REF! reads no cell.
      if (reference->GetLiveArea(view, area) && view) AProc(view, area);
      return false;
    }
    default:
      break;
  }
  switch (AToken->ClassTag()) {
    case tctFunction:
      return IsVolatileFunction(static_cast<ThxSpreadSheetFormulaFunctionToken*>(AToken)->Information());
    case tctOperation: {
      // The reference operators make areas that none of their operands names.
      const ThxSpreadSheetFormulaOperation operation = static_cast<ThxSpreadSheetFormulaOperationToken*>(AToken)->Operation();
      return operation == opUnion || operation == opIsect || operation == opRange;
    }
    case tctOther:
      // A name nothing defines yet; a call of a function the registry does not know gives #NAME?
      // (or the result a file stored for it) and depends on its arguments' references alone.
      return AToken->TokenKind() == ftkOther && dynamic_cast<ThxSpreadSheetFormulaUnknownToken*>(AToken) != nullptr &&
             !dynamic_cast<ThxSpreadSheetFormulaUnknownFunctionToken*>(AToken);
    default:
      return false;
  }
}

// Visits the formula's tokens depth first, each before its children and the tokens after it;
// stops, returning False, as soon as AVisit returns False.
template <class TVisit>
bool WalkTokens(ThxSpreadSheetCustomFormula* AFormula, TVisit&& AVisit)
{
  ThxSpreadSheetCustomFormula::TTokenLease lease(AFormula);
  QVarLengthArray<ThxSpreadSheetFormulaToken*, 32> stack;
  if (lease.Tokens()) stack.append(lease.Tokens());
  while (!stack.isEmpty()) {
    ThxSpreadSheetFormulaToken* T = stack.back();
    stack.removeLast();
    if (!AVisit(T)) return false;
    if (T->Next()) stack.append(T->Next());
    if (T->FirstChild()) stack.append(T->FirstChild());
  }
  return true;
}

// Walks the tree: False as soon as a token is dynamic.
template <class TProc>
bool EnumStaticAreas(ThxSpreadSheetCustomFormula* AFormula, TProc&& AProc)
{
  return WalkTokens(AFormula, [&](ThxSpreadSheetFormulaToken* T) { return !TokenIsDynamic(T, AProc); });
}

}  // namespace

bool ThxSpreadSheetFormulaDependencies::IsAlwaysDirty(ThxSpreadSheetCustomFormula* AFormula)
{
  return !EnumStaticAreas(AFormula, [](ThxObject*, const TRect&) {});
}

bool ThxSpreadSheetFormulaDependencies::StaticAreas(ThxSpreadSheetCustomFormula* AFormula, TAreas& AAreas)
{
  return EnumStaticAreas(AFormula, [&](ThxObject* AView, const TRect& AArea) { AAreas.append({AView, AArea}); });
}

void ThxSpreadSheetFormulaDependencies::ReferenceAreas(ThxSpreadSheetCustomFormula* AFormula, TAreas& AAreas)
{
  WalkTokens(AFormula, [&](ThxSpreadSheetFormulaToken* T) {
    const ThxSpreadSheetFormulaTokenKind kind = T->TokenKind();
    if (kind == ftkReference || kind == ftkAreaReference) {
      ThxObject* view = nullptr;
      TRect area;
      if (static_cast<ThxSpreadSheetFormulaReferenceToken*>(T)->GetLiveArea(view, area) && view) AAreas.append({view, area});
    }
    return true;
  });
}

void ThxSpreadSheetFormulaDependencies::Add(ThxSpreadSheetCustomFormula* AFormula)
{
  const quint32 slot = quint32(FFormulas.size());
  FFormulas.push_back(AFormula);
  AFormula->FDependencySlot = slot;
  // The areas are kept once the whole tree is known to be static.
  QVarLengthArray<std::pair<ThxObject*, TRect>, 8> areas;
  if (!EnumStaticAreas(AFormula, [&](ThxObject* AView, const TRect& AArea) { areas.append({AView, AArea}); })) {
    FAlwaysDirty.push_back(slot);
    return;
  }
  for (const auto& [view, area] : areas) AddArea(view, area, slot);
}

void ThxSpreadSheetFormulaDependencies::Remove(ThxSpreadSheetCustomFormula* AFormula)
{
  const quint32 slot = AFormula->FDependencySlot;
  AFormula->FDependencySlot = hxSpreadSheetNoDependencySlot;
  if (slot >= FFormulas.size() || FFormulas[slot] != AFormula) return;
  FFormulas[slot] = nullptr;
  ++FRemoved;
}

void ThxSpreadSheetFormulaDependencies::AddArea(ThxObject* AView, const TRect& AArea, quint32 ASlot)
{
  TSheet& sheet = FSheets[AView];
  const TEntry entry{AArea.Top, AArea.Left, AArea.Bottom, AArea.Right, ASlot};
  const int top = AArea.Top >> GBucketShift, bottom = AArea.Bottom >> GBucketShift;
  const int left = AArea.Left >> GBucketShift, right = AArea.Right >> GBucketShift;
  if (qint64(bottom - top + 1) * (right - left + 1) > GMaxBucketsPerArea) {
    sheet.Wide.push_back(entry);
    return;
  }
  constexpr int GMask = (1 << GBucketShift) - 1;
  for (int r = top; r <= bottom; ++r) {
    const int firstRow = r == top ? AArea.Top & GMask : 0, lastRow = r == bottom ? AArea.Bottom & GMask : GMask;
    for (int c = left; c <= right; ++c) {
      const int firstColumn = c == left ? AArea.Left & GMask : 0, lastColumn = c == right ? AArea.Right & GMask : GMask;
      std::vector<TBucketEntry>& entries = sheet.Buckets[BucketKey(r, c)];
      // The formula's areas are added one after another: a part in a bucket it met already
      // widens that entry.
      if (!entries.empty() && entries.back().Slot() == ASlot) {
        TBucketEntry& E = entries.back();
        E.Rows = quint8(std::min(E.Rows >> 4, firstRow) << 4 | std::max(E.Rows & GMask, lastRow));
        E.Columns = quint8(std::min(E.Columns >> 4, firstColumn) << 4 | std::max(E.Columns & GMask, lastColumn));
      } else
        entries.emplace_back(ASlot, quint8(firstRow << 4 | lastRow), quint8(firstColumn << 4 | lastColumn));
    }
  }
}
