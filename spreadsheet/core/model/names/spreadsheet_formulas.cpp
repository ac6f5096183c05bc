/*
 * Ties engine formulas to cells, defined names and a control's formula controller, and turns
 * formula texts into such formulas. A formula finds its controller through the engine object it
 * wraps, registers there once, and becomes a cell's value only after its text has parsed. While a
 * file is read, formula texts wait as records in a list; resolving them later parses each text,
 * shifts its references, keeps a stored result where possible, and spreads array or shared
 * formulas over their area. The same records carry existing formulas to and from the binary
 * stream.
 */
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

namespace {

// The stream versions that carry formulas, and their stored results.
constexpr quint32 hxFormulaStreamMinVersion = 4;
constexpr quint32 hxFormulaResultStreamMinVersion = 8;

// Walks from the cell to its sheet to the control and gives nullptr as soon as one link is absent,
// so callers need a single null test.
ThxSpreadSheetFormulaController* ControllerOfCell(const IhxSpreadSheetFormulaCell* ACell)
{
  ThxSpreadSheetCustomView* view = ACell ? ACell->GetFormulaView() : nullptr;
  ThxCustomSpreadSheet* spreadSheet = view ? view->SpreadSheet() : nullptr;
  return spreadSheet ? &spreadSheet->FormulaController() : nullptr;
}

}  // namespace

void hxSpreadSheetRegisterArrayFormula(ThxSpreadSheetFormula* AFormula, const TRect& AArea)
{
  if (!AFormula) return;
  // The size is set before the controller lists the formula, so the listed formula already has its
  // dimensions. Without a controller it gets only the size.
  AFormula->Formula().SetArrayFormulaSize(hxSpreadSheetAreaSize(AArea));
  if (ThxSpreadSheetFormulaController* controller = AFormula->GetController()) controller->AddArrayFormula(AFormula);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetFormula

void* ThxSpreadSheetFormula::operator new(std::size_t ASize)
{
  // Derived classes inherit this operator. ThxSpreadSheetDefinedNameFormula adds fields and is
  // therefore larger, so it fails the size test and comes from the general heap; the pool serves
  // blocks of exactly one size.
  if (ASize == sizeof(ThxSpreadSheetFormula)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetFormula)>::Allocate();
  return ::operator new(ASize);
}

void ThxSpreadSheetFormula::operator delete(void* APointer, std::size_t ASize) noexcept
{
  if (!APointer) return;
  // Must mirror the test in operator new, or a block would return to the wrong allocator. The
  // virtual destructor makes ASize the size of the real object even when it is deleted through a
  // base pointer.
  if (ASize == sizeof(ThxSpreadSheetFormula)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetFormula)>::Free(APointer);
  ::operator delete(APointer);
}

ThxSpreadSheetFormula::ThxSpreadSheetFormula(IhxSpreadSheetFormulaCell* ACell)
  : ThxSpreadSheetFormula(ControllerOfCell(ACell), ACell ? ACell->GetFormulaView() : nullptr, ACell, true)
{
}

// The common constructor. FOwner is set here, but the cell is not told: it holds the formula only
// after SetAsFormula. Without a controller no engine formula can be made, so the constructor
// raises before anything is registered.
ThxSpreadSheetFormula::ThxSpreadSheetFormula(ThxSpreadSheetFormulaController* AController, ThxSpreadSheetCustomView* AView,
                                             IhxSpreadSheetFormulaCell* ACell, bool ARegister)
  : FOwner(ACell)
{
  const int row = ACell ? ACell->GetFormulaRowIndex() : 0;
  const int column = ACell ? ACell->GetFormulaColumnIndex() : 0;
  if (AController) FFormula = AController->CreateEngineFormula(AView, row, column);
  if (!FFormula) throw EhxSpreadSheetError(QStringLiteral("No formula engine is installed"));
  Q_ASSERT(GetController() == AController);
  if (ARegister) Register();
}

ThxSpreadSheetFormula::~ThxSpreadSheetFormula()
{
  // A formula may point at a cell that holds another value, as a failed parse or an unfinished
  // clone does. Only the formula that really is the cell's value may blank it; without this
  // comparison, discarding a trial formula would wipe the cell.
  if (FOwner && FOwner->GetAsFormula() == this) FOwner->ReleaseFormula(this);
  if (FRegistered)
    if (ThxSpreadSheetFormulaController* controller = GetController()) controller->Unregister(this);
  // Comes last because GetController reads the host from FFormula; released earlier, the formula
  // could no longer find the controller to unregister from.
  FFormula.reset();
}

ThxSpreadSheetFormulaController* ThxSpreadSheetFormula::GetController() const
{
  // The engine's controller was made by this workbook controller, with it as its host.
  return FFormula ? static_cast<ThxSpreadSheetFormulaController*>(FFormula->ControllerHost()) : nullptr;
}

void ThxSpreadSheetFormula::Register()
{
  // Repeated calls do nothing. With no controller FRegistered stays false, so the destructor does
  // not try to unregister.
  ThxSpreadSheetFormulaController* controller = FRegistered ? nullptr : GetController();
  if (!controller) return;
  controller->Register(this);
  FRegistered = true;
}

ThxSpreadSheetCustomView* ThxSpreadSheetFormula::GetView() const { return FOwner ? FOwner->GetFormulaView() : nullptr; }

void ThxSpreadSheetFormula::AttachToCell(IhxSpreadSheetFormulaCell* ACell)
{
  // A formula that already has a cell is left as it is; moving it to another owner goes through
  // SetOwner.
  if (FOwner || !ACell) return;
  SetOwner(ACell);
  Register();
  // A formula that parsed reads its source text from its tokens.
  FFormula->SetSourceText(FFormula->ErrorIndex() == 0 ? QString() : FFormula->AsText());
}

void ThxSpreadSheetFormula::SetOwner(IhxSpreadSheetFormulaCell* ACell)
{
  // Setting the same cell again does not refresh the anchor. When the cell's own position has
  // changed, UpdateArrayFormulaArea is the call that does.
  if (FOwner == ACell) return;
  FOwner = ACell;
  if (FOwner) FFormula->SetView(FOwner->GetFormulaView());
  UpdateArrayFormulaArea();
}

void ThxSpreadSheetFormula::UpdateArrayFormulaArea()
{
  if (FOwner)
    FFormula->SetAnchor(FOwner->GetFormulaRowIndex(), FOwner->GetFormulaColumnIndex());
  else
    FFormula->SetAnchor(0, 0);
}

void ThxSpreadSheetFormula::ClearResult()
{
  FFormula->ClearResult();
  if (FOwner) FOwner->FormulaResultChanged();
}

std::unique_ptr<ThxSpreadSheetFormula> ThxSpreadSheetFormula::Clone() const
{
  // The copy reads the text against the same anchor, then lets the cell go: its relative
  // references stay offsets and count from whichever cell it is attached to next.
  ThxSpreadSheetFormulaController* controller = GetController();
  // Built unregistered, because the copy belongs to no cell yet; AttachToCell registers it later.
  // It borrows the source's cell only to start with the same view and anchor.
  std::unique_ptr<ThxSpreadSheetFormula> result(new ThxSpreadSheetFormula(controller, GetView(), FOwner, false));
  // The engine copies the tokens themselves when it can (formulas of one shape share them).
  if (result->FFormula->CopyTokens(*FFormula)) {
    // Cleared directly and not through SetOwner(nullptr), which would also move the anchor to (0,
    // 0).
    result->FOwner = nullptr;
    return result;
  }
  // The slower way, when the tokens could not be copied: write the formula as text and parse that
  // into the copy.
  if (controller && controller->SpreadSheet()) {
    ThxSpreadSheetControlFormulaParser parser(controller->SpreadSheet());
    parser.ParseFormula(AsText(), result.get());
  }
  result->FOwner = nullptr;
  // The parse outcome above is ignored. The copy takes the source's error code and position, so a
  // clone of a faulty formula reports the same error as its source.
  result->FFormula->SetError(FFormula->ErrorCode(), FFormula->ErrorIndex());
  return result;
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetDefinedNameFormula

ThxSpreadSheetDefinedNameFormula::ThxSpreadSheetDefinedNameFormula(ThxSpreadSheetDefinedName* AOwner)
  : ThxSpreadSheetFormula(AOwner && AOwner->SpreadSheet() ? &AOwner->SpreadSheet()->FormulaController() : nullptr, nullptr,
                          nullptr, true),
    FNameOwner(AOwner)
{
}

void ThxSpreadSheetDefinedNameFormula::Calculate()
{
  // The old text goes first, so nothing that asks for it during the calculation reads the previous
  // value.
  FValueAsText.reset();
  ThxSpreadSheetFormula::Calculate();
  // Called from the top level only (never inside an evaluation): the cache is filled at once.
  GetValueAsText();
}

// Does not call the base method: a defined name's formula is built without a cell, so there is no
// display value to mark outdated, only the text cache to drop.
void ThxSpreadSheetDefinedNameFormula::ClearResult()
{
  FFormula->ClearResult();
  FValueAsText.reset();
}

// Hides the base method of the same name, which is not virtual: a call through a
// ThxSpreadSheetFormula pointer goes straight to the engine and bypasses this cache.
QString ThxSpreadSheetDefinedNameFormula::GetValueAsText()
{
  if (!FValueAsText) {
    // Seen by a name that needs its own text while it is computed.
    FValueAsText = QString();
    FValueAsText = FFormula->GetValueAsText();
  }
  return *FValueAsText;
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetControlFormulaParser

ThxSpreadSheetControlFormulaParser::ThxSpreadSheetControlFormulaParser(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet)
{
  // Read once, so a later change of the setting does not affect this parser. Without a control the
  // style stays A1.
  if (FSpreadSheet) FR1C1Reference = FSpreadSheet->FormatSettings().R1C1Reference();
}

bool ThxSpreadSheetControlFormulaParser::ParseFormula(const QString& AFormulaText, IhxSpreadSheetFormulaCell* ACell)
{
  ThxSpreadSheetFormulaController* controller = ControllerOfCell(ACell);
  // Tested before the formula is made, since its constructor raises when no engine formula can be
  // created, while this method answers False.
  if (!controller || !controller->Engine()) return false;
  // The trial formula knows the cell, but the cell still holds its old value. Every early exit
  // below destroys the formula without touching the cell.
  std::unique_ptr<ThxSpreadSheetFormula> formula = std::make_unique<ThxSpreadSheetFormula>(ACell);
  bool parsed = false;
  try {
    parsed = ParseFormula(AFormulaText, formula.get());
  } catch (const EhxSpreadSheetFormulaIsTooLongError&) {
    throw;  // nested too deep: refused as the size limits refuse it
  } catch (const EhxException&) {
    // The exception gives no position, so the end of the text stands in for it: a raise on "=1+"
    // reports 3.
    FErrorIndex = int(AFormulaText.size());
    parsed = false;
  }
  if (!parsed) return false;
  // Too long a formula is refused before the cell takes it.
  formula->Formula().Validate();
  ACell->SetAsFormula(std::move(formula));
  return true;
}

// There are two ways to fail in the parse itself. If the engine refuses the text, the position is
// reported as 1; if it accepts the text but marks an error in the formula, that position is passed
// on. False with position 0 means there was no formula or no engine.
bool ThxSpreadSheetControlFormulaParser::ParseFormula(const QString& AText, ThxSpreadSheetFormula* AFormula)
{
  FErrorIndex = 0;
  if (!AFormula) return false;
  ThxSpreadSheetFormulaController* controller = AFormula->GetController();
  IhxSpreadSheetFormulaEngine* engine = controller ? controller->Engine() : nullptr;
  if (!engine) return false;
  if (!engine->ParseFormula(AText, &AFormula->Formula())) {
    FErrorIndex = 1;
    return false;
  }
  FErrorIndex = AFormula->Formula().ErrorIndex();
  return FErrorIndex == 0;
}

void hxSpreadSheetParseFormulaOrRaise(const QString& AText, std::unique_ptr<ThxSpreadSheetDefinedNameFormula>& AFormula)
{
  const QString text = hxSpreadSheetFormulaTextWithPrefix(AText.trimmed());
  ThxSpreadSheetFormulaController* controller = AFormula ? AFormula->GetController() : nullptr;
  // A parser without a control is enough here, because the overload used below takes the engine
  // from the formula's own controller.
  ThxSpreadSheetControlFormulaParser parser(controller ? controller->SpreadSheet() : nullptr);
  if (AFormula && parser.ParseFormula(text, AFormula.get())) return;
  // The error position lives in the parser, so it can still be read after the formula is freed.
  AFormula.reset();
  throw EhxSpreadSheetError(shxErrorInvalidReference, {text, parser.ErrorIndex()});
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetFormulaAsTextInfo

ThxSpreadSheetFormulaAsTextInfo::ThxSpreadSheetFormulaAsTextInfo(ThxSpreadSheetFormula* AFormula)
{
  Formula = AFormula->AsText();
  FormulaResult = AFormula->ActualValue();
  // A formula without a cell leaves the anchor at its default.
  if (IhxSpreadSheetFormulaCell* cell = AFormula->Cell())
    Anchor = TPoint(cell->GetFormulaColumnIndex(), cell->GetFormulaRowIndex());
  IsArray = AFormula->IsArrayFormula();
}

bool hxSpreadSheetKeepStoredFormulaResult(ThxSpreadSheetFormula& AFormula, const Variant& AStoredResult)
{
  // Other kinds of value are refused here, and the formula is left without a stored result.
  if (!AStoredResult.IsNumeric() && !AStoredResult.IsString()) return false;
  ThxSpreadSheetFormulaErrorCode storedError = ecNone;
  // A text recognised as an error is handed over as a code with an empty value, so it does not
  // come back as an ordinary string. All other texts are kept as they are.
  if (AStoredResult.IsString() && hxSpreadSheetTryStringToErrorCode(AStoredResult.StringValue(), storedError) && storedError != ecNone)
    return AFormula.Formula().KeepStoredResult(Variant(), storedError);
  return AFormula.Formula().KeepStoredResult(AStoredResult, ecNone);
}

// The steps build on each other: parse into the cell, shift, keep the result, register the array,
// then clone. Example of the shift: "=A1" written for anchor B2 but resolved in D5 moves by 3 rows
// and 2 columns and becomes C4, again one up and one left of its cell. A record queued for its own
// cell shifts by 0.
void ThxSpreadSheetFormulaAsTextInfo::Resolve(ThxSpreadSheetControlFormulaParser& AParser)
{
  // A record without a cell or text is skipped, not treated as an error.
  if (!Cell || Formula.isEmpty()) return;
  if (!AParser.ParseFormula(Formula, Cell)) throw EhxSpreadSheetError(shxErrorInvalidFormula, {Formula});
  // The parser has handed the formula to the cell, so it is fetched back from there; the pointer
  // is not owned.
  ThxSpreadSheetFormula* formula = Cell->GetAsFormula();
  if (!formula) throw EhxSpreadSheetError(shxErrorInvalidFormula, {Formula});
  // An A1 text was written for the anchor; R1C1 texts hold offsets already.
  if (!AParser.R1C1Reference())
    formula->Formula().OffsetReferences(Cell->GetFormulaRowIndex() - Anchor.Y, Cell->GetFormulaColumnIndex() - Anchor.X);
  formula->Formula().SetSourceText(formula->ErrorIndex() == 0 ? QString() : formula->AsText());
  // (An array formula keeps the values of the other cells of its area once the sheet registers it.)
  if (!IsShared && hxSpreadSheetKeepStoredFormulaResult(*formula, FormulaResult)) Cell->FormulaResultChanged();
  // Null when the sheet does not offer the cell interface. An array formula is then registered
  // with the controller only, and a shared one stays in its own cell.
  auto* cells = dynamic_cast<IhxSpreadSheetFormulaCells*>(Cell->GetFormulaView());
  if (IsArray) {
    if (cells)
      cells->RegisterArrayFormula(formula, Reference);
    else
      hxSpreadSheetRegisterArrayFormula(formula, Reference);
  }
  formula->Formula().SetIsArrayFormula(IsArray);
  // Runs after the shift, so the clones copy references that are already right for this cell. Both
  // bounds are inclusive: a one-column Reference over rows 2 to 4, with the formula in row 2,
  // yields clones in rows 3 and 4.
  if (IsShared && cells) {
    const int ownRow = Cell->GetFormulaRowIndex();
    const int ownColumn = Cell->GetFormulaColumnIndex();
    for (int row = Reference.Top; row <= Reference.Bottom; ++row)
      for (int column = Reference.Left; column <= Reference.Right; ++column) {
        // Giving this cell a clone would replace, and so destroy, the formula the loop is still
        // cloning from.
        if (row == ownRow && column == ownColumn) continue;
        IhxSpreadSheetFormulaCell* target = cells->CreateFormulaCell(row, column);
        if (!target) continue;
        std::unique_ptr<ThxSpreadSheetFormula> clone = formula->Clone();
        // Attached before the cell takes it, as SetAsFormula expects; this also anchors the clone,
        // so its relative references count from the target.
        clone->AttachToCell(target);
        target->SetAsFormula(std::move(clone));
      }
  }
}

void ThxSpreadSheetFormulaAsTextInfo::ResolveValue()
{
  if (Cell) Cell->SetFormulaResultValue(FormulaResult);
}

void ThxSpreadSheetFormulaAsTextInfo::LoadFromStream(hxStreamReader& AReader)
{
  if (AReader.Version() < hxFormulaStreamMinVersion) throw EhxSpreadSheetFormatError(QStringLiteral("Unsupported operation"));
  // The version alone tells whether a result is present; versions 4 to 7 start directly with the
  // anchor, and the result is then Null.
  FormulaResult = AReader.Version() >= hxFormulaResultStreamMinVersion ? AReader.ReadVariant() : Variant::Null();
  AReader.ReadPoint(Anchor);
  // The cell the text was written for: a cell of a sheet, or the formula's references would move
  // by more than any sheet holds.
  if (!hxSpreadSheetIsValidCellIndex(Anchor.Y, Anchor.X)) throw EhxSpreadSheetFormatError(shxErrorDocumentIsCorrupted);
  Formula = AReader.ReadWideString();
  IsArray = AReader.ReadBoolean();
  IsShared = AReader.ReadBoolean();
  AReader.ReadRect(Reference);
}

// Fields carry no tags, so their order must match LoadFromStream exactly; a change on one side
// would shift everything read after it.
void ThxSpreadSheetFormulaAsTextInfo::SaveToStream(hxStreamWriter& AWriter) const
{
  if (AWriter.Version() >= hxFormulaResultStreamMinVersion) AWriter.WriteVariant(FormulaResult);
  AWriter.WritePoint(Anchor);
  AWriter.WriteWideString(Formula);
  AWriter.WriteBoolean(IsArray);
  AWriter.WriteBoolean(IsShared);
  AWriter.WriteRect(Reference);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetFormulaAsTextInfoList

std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo> ThxSpreadSheetFormulaAsTextInfoList::CreateInfo()
{
  // Both the Add methods and AddFromStream get their records here, so a derived list can queue its
  // own record type by overriding this.
  return std::make_unique<ThxSpreadSheetFormulaAsTextInfo>();
}

std::unique_ptr<ThxSpreadSheetControlFormulaParser> ThxSpreadSheetFormulaAsTextInfoList::CreateParser()
{
  return std::make_unique<ThxSpreadSheetControlFormulaParser>(FSpreadSheet);
}

ThxSpreadSheetFormulaAsTextInfo* ThxSpreadSheetFormulaAsTextInfoList::Append(std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo> AInfo)
{
  FItems.push_back(std::move(AInfo));
  // Records are held by pointer, so the returned address stays valid while the queue grows, until
  // Clear or the end of the list.
  return FItems.back().get();
}

ThxSpreadSheetFormulaAsTextInfo* ThxSpreadSheetFormulaAsTextInfoList::Add(IhxSpreadSheetFormulaCell* ACell, const QString& AFormula,
                                                                          const TRect& AReference, bool AIsShared, bool AIsArray)
{
  const TPoint anchor = ACell ? TPoint(ACell->GetFormulaColumnIndex(), ACell->GetFormulaRowIndex()) : TPoint();
  return Add(ACell, anchor, AFormula, AReference, AIsShared, AIsArray);
}

ThxSpreadSheetFormulaAsTextInfo* ThxSpreadSheetFormulaAsTextInfoList::Add(IhxSpreadSheetFormulaCell* ACell, const TPoint& AAnchor,
                                                                          const QString& AFormula, const TRect& AReference,
                                                                          bool AIsShared, bool AIsArray)
{
  std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo> info = CreateInfo();
  info->Cell = ACell;
  info->Anchor = AAnchor;
  info->Formula = AFormula;
  info->Reference = AReference;
  info->IsShared = AIsShared;
  info->IsArray = AIsArray;
  return Append(std::move(info));
}

ThxSpreadSheetFormulaAsTextInfo* ThxSpreadSheetFormulaAsTextInfoList::AddFromStream(IhxSpreadSheetFormulaCell* ACell,
                                                                                    hxStreamReader& AReader)
{
  std::unique_ptr<ThxSpreadSheetFormulaAsTextInfo> info = CreateInfo();
  info->Cell = ACell;
  // Loaded before it is queued: if reading raises, the list is unchanged.
  info->LoadFromStream(AReader);
  return Append(std::move(info));
}

bool ThxSpreadSheetFormulaAsTextInfoList::HasCell(const IhxSpreadSheetFormulaCell* ACell) const
{
  // Compares cell addresses one by one, so the cost grows with the length of the queue.
  for (const auto& info : FItems)
    if (info->Cell == ACell) return true;
  return false;
}

void ThxSpreadSheetFormulaAsTextInfoList::ResolveReferences()
{
  std::unique_ptr<ThxSpreadSheetControlFormulaParser> parser = CreateParser();
  // The first record that raises ends the pass: earlier cells keep their new formulas and later
  // ones are not resolved. Records stay queued until Clear.
  for (const auto& info : FItems) info->Resolve(*parser);
}

void ThxSpreadSheetFormulaAsTextInfoList::ResolveValues()
{
  for (const auto& info : FItems) info->ResolveValue();
}

void ThxSpreadSheetFormulaAsTextInfoList::SaveFormulaToStream(ThxSpreadSheetFormula* AFormula, hxStreamWriter& AWriter)
{
  // Uses a temporary record, so saving needs no list and queues nothing.
  ThxSpreadSheetFormulaAsTextInfo(AFormula).SaveToStream(AWriter);
}
