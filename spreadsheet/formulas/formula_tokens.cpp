// The token base, chain operations, value, array, parentheses and unknown-name tokens, sheet
// links and printing.
#include "spreadsheet/formulas/formula_tokens.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_result.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/functions/function_arguments.h"

#include "platform/core/float_text.h"
#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>


const hxResourceString shxErrorViewDataNotSupported{"shxErrorViewDataNotSupported",
                                                    QStringLiteral("The IhxSpreadSheetViewData was not supported")};
const hxResourceString shxErrorObjectLinkNotSupported{"shxErrorObjectLinkNotSupported",
                                                      QStringLiteral("IhxSpreadSheetObjectLink is not supported")};

// ---------------------------------------------------------------------------------------------
// Links

ThxSpreadSheet3DReferenceCustomLink::ThxSpreadSheet3DReferenceCustomLink(ThxObject* AData) { SetData(AData); }

ThxObject* ThxSpreadSheet3DReferenceCustomLink::Data() const
{
  if (FLink) return FLink->GetObject();
  return FPlainData;
}

void ThxSpreadSheet3DReferenceCustomLink::SetData(ThxObject* AValue)
{
  FLink = nullptr;
  FPlainData = nullptr;
  if (!AValue) return;
  if (ThxSpreadSheetInvalidObject::IsInvalid(AValue)) {
    FPlainData = AValue;
    return;
  }
  if (auto* linked = dynamic_cast<IhxSpreadSheetLinkedObject*>(AValue)) {
    if (IhxSpreadSheetObjectLink* link = linked->GetObjectLink()) {
      FLink = Ref<IhxSpreadSheetObjectLink>(link);
      return;
    }
  }
  // Objects without a counted link of their own (test sheets) are held directly.
  FPlainData = AValue;
}

ThxObject* ThxSpreadSheet3DReferenceCustomLink::ActualData() const
{
  ThxObject* data = Data();
  return ThxSpreadSheetInvalidObject::IsLive(data) ? data : nullptr;
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheet3DReferenceLink::Clone() const
{
  return std::make_unique<ThxSpreadSheet3DReferenceLink>(Data());
}

QString ThxSpreadSheet3DReferenceLink::ToString() const
{
  ThxObject* data = Data();
  if (!data) return QString();
  if (ThxSpreadSheetInvalidObject::IsInvalid(data)) return hxCoreLoadLocalizedResString(serRefError);
  auto* caption = dynamic_cast<IhxSpreadSheetViewCaption*>(data);
  QString S = caption ? ThxSpreadSheetReferenceAsString::BuildViewReference(caption) : QString();
  return S.isEmpty() ? hxCoreLoadLocalizedResString(serRefError) : S;
}

ThxSpreadSheet3DSheetRangeLink::ThxSpreadSheet3DSheetRangeLink(ThxObject* AFirst, ThxObject* ALast)
  : ThxSpreadSheet3DReferenceLink(AFirst), FLast(ALast)
{
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheet3DSheetRangeLink::Clone() const
{
  return std::make_unique<ThxSpreadSheet3DSheetRangeLink>(Data(), Last());
}

QString ThxSpreadSheet3DSheetRangeLink::ToString() const
{
  auto* first = dynamic_cast<IhxSpreadSheetViewCaption*>(ActualData());
  auto* last = dynamic_cast<IhxSpreadSheetViewCaption*>(ActualLast());
  if (!first || !last || first->GetCaption().isEmpty() || last->GetCaption().isEmpty()) return hxCoreLoadLocalizedResString(serRefError);
  // One pair of quotes holds both names when either needs them.
  const bool escape = first->GetEscape() != bFalse || last->GetEscape() != bFalse;
  return ThxSpreadSheetReferenceAsString::BuildViewReference(first->GetCaption() + u':' + last->GetCaption(), escape ? bTrue : bFalse);
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheet3DReferenceAutoLink::Clone() const
{
  return std::make_unique<ThxSpreadSheet3DReferenceAutoLink>(Data());
}

ThxSpreadSheet3DExternalReferenceLink::ThxSpreadSheet3DExternalReferenceLink(ThxObject* AData, const QString& AName,
                                                                             IhxSpreadSheetFormulaControllerHost* AHost)
  : ThxSpreadSheet3DReferenceCustomLink(AData), FName(AName), FHost(AHost)
{
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ThxSpreadSheet3DExternalReferenceLink::Clone() const
{
  return std::make_unique<ThxSpreadSheet3DExternalReferenceLink>(Data(), FName, FHost);
}

ThxObject* ThxSpreadSheet3DExternalReferenceLink::CachedSheet(const QString& ASheet) const
{
  ThxObject* data = ActualData();
  return data && FHost && !ASheet.isEmpty() ? FHost->ExternalLinkSheet(data, ASheet) : nullptr;
}

QString ThxSpreadSheet3DExternalReferenceLink::CachedName(const QString& AName) const
{
  ThxObject* data = ActualData();
  return data && FHost ? FHost->ExternalLinkName(data, FName, AName) : QString();
}

QString ThxSpreadSheet3DExternalReferenceLink::ToString() const
{
  ThxObject* data = Data();
  if (!data) return FName;
  if (ThxSpreadSheetInvalidObject::IsInvalid(data))
    return FName.isEmpty() ? hxCoreLoadLocalizedResString(serRefError) : FName + u'!';
  QString S;
  bool expand = FOwner && FOwner->Owner() && FOwner->FormatSettings().ExpandExternalLinks();
  if (expand) {
    // Between brackets also when it is a URL ("file:///books/a.ods"), so the text reads back.
    S = u'[' + (FHost ? FHost->ExternalLinkTarget(data) : QString()) + u']';
  } else {
    S = u'[' + QString::number((FHost ? FHost->ExternalLinkIndex(data) : -1) + 1) + u']';
  }
  if (FName.isEmpty()) return S;
  // A sheet name that a plain prefix could not hold ("[1]'My sheet'" is no reference): the
  // workbook and the sheet in one pair of quotes, as Excel writes them.
  static const ThxSpreadSheetFormatSettings GDefaultSettings;
  const QString breakChars = FOwner ? FOwner->FormatSettings().BreakChars() : GDefaultSettings.BreakChars();
  if (FName.contains(u' ') || ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(FName, breakChars))
    return hxSpreadSheetQuoteString(S + FName, u'\'') + u'!';
  return S + FName + u'!';
}

// ---------------------------------------------------------------------------------------------
// Token memory

namespace {

// Tokens of up to 256 bytes come from the block pool of their size, in steps of 8 (a size that is a
// multiple of 16 keeps 16-byte alignment, since every block of such a pool is); larger ones and all
// of them under the address sanitizer from the global allocator.
constexpr std::size_t GTokenGrain = 8;
constexpr std::size_t GTokenSizeClassCount = 32;

struct TTokenSizeClass {
  void* (*Allocate)();
  void (*Free)(void*) noexcept;
};

template <std::size_t... I>
constexpr std::array<TTokenSizeClass, sizeof...(I)> MakeTokenSizeClasses(std::index_sequence<I...>)
{
  return {{{&hxSpreadSheetBlockPool<(I + 1) * GTokenGrain>::Allocate, &hxSpreadSheetBlockPool<(I + 1) * GTokenGrain>::Free}...}};
}

constexpr std::array<TTokenSizeClass, GTokenSizeClassCount> GTokenSizeClasses =
  MakeTokenSizeClasses(std::make_index_sequence<GTokenSizeClassCount>());

}  // namespace

void* ThxSpreadSheetFormulaToken::operator new(std::size_t ASize)
{
  const std::size_t AClass = (ASize + GTokenGrain - 1) / GTokenGrain;
  if (HX_BLOCK_POOL && AClass > 0 && AClass <= GTokenSizeClassCount) return GTokenSizeClasses[AClass - 1].Allocate();
  return ::operator new(ASize);
}

void ThxSpreadSheetFormulaToken::operator delete(void* APointer, std::size_t ASize) noexcept
{
  if (!APointer) return;
  const std::size_t AClass = (ASize + GTokenGrain - 1) / GTokenGrain;
  if (HX_BLOCK_POOL && AClass > 0 && AClass <= GTokenSizeClassCount) return GTokenSizeClasses[AClass - 1].Free(APointer);
  ::operator delete(APointer);
}

// ---------------------------------------------------------------------------------------------
// Base token

ThxSpreadSheetFormulaToken::~ThxSpreadSheetFormulaToken()
{
  ThxSpreadSheetFormulaToken* child = FChildFirst;
  while (child) {
    ThxSpreadSheetFormulaToken* next = child->FNext;
    child->FIsDestroyingByParent = true;
    delete child;
    child = next;
  }
  FChildFirst = nullptr;
  if (!FIsDestroyingByParent) ExtractFromList(this);
}

void ThxSpreadSheetFormulaToken::AddText(std::vector<QString>& AStack) { AStack.push_back(ChildrenText()); }

QString ThxSpreadSheetFormulaToken::ChildrenText() const { return hxSpreadSheetTokensToText(FChildFirst); }

void ThxSpreadSheetFormulaToken::Calculate(ThxSpreadSheetFormulaResult& AResult) { AResult.Add(this); }

void ThxSpreadSheetFormulaToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                    ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ADimension.SetDimension(1, 1);
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaToken::ResetCachedResult()
{
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) T->ResetCachedResult();
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaToken::ExtractColumn(int, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  return ExtractValueVector(AErrorCode);
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaToken::ExtractRow(int, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  return ExtractValueVector(AErrorCode);
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaToken::ExtractValueVector(ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  auto vector = std::make_unique<ThxSpreadSheetSimpleVector>(1);
  Variant value;
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  GetValue(value, error);
  vector->Add(value, error);
  AErrorCode = ecNone;
  return vector;
}

bool ThxSpreadSheetFormulaToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                              ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  Variant value;
  GetValue(value, AErrorCode);
  bool result = AProc(value, CanConvertStrToNumber(), AErrorCode, nullptr, AData);
  return result && AErrorCode == ecNone;
}

ThxObject* ThxSpreadSheetFormulaToken::View() const { return FOwner ? FOwner->View() : nullptr; }

void ThxSpreadSheetFormulaToken::UpdateReferences(ThxObject* AView, const TRect& AArea, bool& AModified,
                                                  ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) T->UpdateReferences(AView, AArea, AModified, AMode, APoint);
}

void ThxSpreadSheetFormulaToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) T->EnumReferences(AProc, AProcessDefinedNames);
}

void ThxSpreadSheetFormulaToken::GetValueAsArrayItem(int, int, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetValue(AValue, AErrorCode);
}

void ThxSpreadSheetFormulaToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FOwner) {
    AErrorCode = ecValue;
    return;
  }
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(FChildFirst);
  AValue = result->Value();
  AErrorCode = result->ErrorCode();
}

void ThxSpreadSheetFormulaToken::GetValueRelatedWithCell(const TPoint&, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetValue(AValue, AErrorCode);
}

void ThxSpreadSheetFormulaToken::GetCellValue(ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                                              ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = ecNone;
  ThxSpreadSheetCustomFormulaController* controller = FOwner ? FOwner->Controller() : nullptr;
  if (!hxSpreadSheetIsValidRowIndex(ARow) || !hxSpreadSheetIsValidColumnIndex(AColumn) || !AView || !controller) {
    AValue = Variant();
    AErrorCode = ecRefErr;
    return;
  }
  // The controller sets AValue on every path.
  controller->GetCellValue(AView, ARow, AColumn, AValue, AErrorCode);
}

void ThxSpreadSheetFormulaToken::GetCellValueAsOrdinal(ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                                                       ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetCellValue(AView, ARow, AColumn, AValue, AErrorCode);
  if (AErrorCode != ecNone || !AValue.IsString()) return;
  auto* viewData = dynamic_cast<IhxSpreadSheetViewData*>(AView);
  if (!viewData) throw EhxSpreadSheetError(shxErrorViewDataNotSupported);
  const IhxSpreadSheetCellData* cell = viewData->GetCellData(ARow, AColumn);
  if (cell && cell->GetDataType() != cdtString && cell->GetDataType() != cdtFormula) {
    Variant typed;
    if (hxSpreadSheetTextToValue(AValue.StringValue(), typed, FormatSettings()) && !typed.IsEmptyOrNull()) AValue = typed;
  }
}

ThxSpreadSheetFormulaTokenDimension ThxSpreadSheetFormulaToken::GetDimension(ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = ecNone;
  if (!FIsDimensionCalculated || IsDimensionVolatile()) {
    CalculateDimension(FDimension, AErrorCode);
    FIsDimensionCalculated = AErrorCode == ecNone;
  }
  if (AErrorCode == ecNone && FDimension.RowCount == 0) AErrorCode = ecValue;
  return FDimension;
}

void ThxSpreadSheetFormulaToken::GetValueFromArray(int ARowIndex, int AColumnIndex, Variant& AValue,
                                                   ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  ThxSpreadSheetFormulaTokenDimension dimension = GetDimension(AErrorCode);
  if (AErrorCode != ecNone) return;
  if (ARowIndex >= dimension.RowCount) {
    if (dimension.RowCount != 1) {
      AErrorCode = ecNA;
      return;
    }
    ARowIndex = 0;
  }
  if (AColumnIndex >= dimension.ColumnCount) {
    if (dimension.ColumnCount != 1) {
      AErrorCode = ecNA;
      return;
    }
    AColumnIndex = 0;
  }
  GetValueAsArrayItem(ARowIndex, AColumnIndex, AValue, AErrorCode);
}

int ThxSpreadSheetFormulaToken::ChildCount() const
{
  int N = 0;
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) ++N;
  return N;
}

int ThxSpreadSheetFormulaToken::SiblingCount() const
{
  int N = 0;
  for (const ThxSpreadSheetFormulaToken* T = FirstSibling(); T; T = T->FNext) ++N;
  return N;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::FirstSibling() const
{
  const ThxSpreadSheetFormulaToken* T = this;
  while (T->FPrev) T = T->FPrev;
  return const_cast<ThxSpreadSheetFormulaToken*>(T);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::LastSibling() const
{
  const ThxSpreadSheetFormulaToken* T = this;
  while (T->FNext) T = T->FNext;
  return const_cast<ThxSpreadSheetFormulaToken*>(T);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::GetItem(int AIndex) const
{
  if (AIndex < 0) return nullptr;
  ThxSpreadSheetFormulaToken* T = FChildFirst;
  while (T && AIndex-- > 0) T = T->FNext;
  return T;
}

void ThxSpreadSheetFormulaToken::SetOwner(ThxSpreadSheetCustomFormula* AValue)
{
  for (ThxSpreadSheetFormulaToken* T = this; T; T = T->FNext) {
    T->FOwner = AValue;
    if (T->FChildFirst) T->FChildFirst->SetOwner(AValue);
  }
}

const ThxSpreadSheetFormatSettings& ThxSpreadSheetFormulaToken::FormatSettings() const
{
  static const ThxSpreadSheetFormatSettings ADefault;
  return FOwner ? FOwner->FormatSettings() : ADefault;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::Add(ThxSpreadSheetFormulaToken* APrev, ThxSpreadSheetFormulaToken* AToken)
{
  if (!APrev) return AToken;
  AToken->FPrev = APrev;
  AToken->FNext = APrev->FNext;
  if (APrev->FNext) APrev->FNext->FPrev = AToken;
  APrev->FNext = AToken;
  AToken->FParent = APrev->FParent;
  return AToken;
}

void ThxSpreadSheetFormulaToken::AddChild(ThxSpreadSheetFormulaToken* AParent, ThxSpreadSheetFormulaToken* AToken)
{
  if (AToken) AddChildAfter(AParent, AParent->LastChild(), AToken);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::AddChildAfter(ThxSpreadSheetFormulaToken* AParent, ThxSpreadSheetFormulaToken* ALast,
                                                                      ThxSpreadSheetFormulaToken* AToken)
{
  if (!AToken) return ALast;
  ThxSpreadSheetFormulaToken* last = AToken;
  for (ThxSpreadSheetFormulaToken* T = AToken; T; T = T->FNext) {
    T->FParent = AParent;
    last = T;
  }
  if (ALast) {
    ALast->FNext = AToken;
    AToken->FPrev = ALast;
  } else {
    AParent->FChildFirst = AToken;
    AToken->FPrev = nullptr;
  }
  return last;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::Append(ThxSpreadSheetFormulaToken* APrev, ThxSpreadSheetFormulaToken* AToken)
{
  if (!APrev) return AToken;
  ThxSpreadSheetFormulaToken* last = APrev->LastSibling();
  last->FNext = AToken;
  AToken->FPrev = last;
  for (ThxSpreadSheetFormulaToken* T = AToken; T; T = T->FNext) T->FParent = last->FParent;
  return APrev;
}

void ThxSpreadSheetFormulaToken::ExtractFromList(ThxSpreadSheetFormulaToken* AToken)
{
  if (AToken->FParent && AToken->FParent->FChildFirst == AToken) AToken->FParent->FChildFirst = AToken->FNext;
  if (AToken->FPrev) AToken->FPrev->FNext = AToken->FNext;
  if (AToken->FNext) AToken->FNext->FPrev = AToken->FPrev;
  AToken->FPrev = AToken->FNext = AToken->FParent = nullptr;
}

void ThxSpreadSheetFormulaToken::Replace(ThxSpreadSheetFormulaToken* AOld, ThxSpreadSheetFormulaToken* ANew)
{
  ANew->FPrev = AOld->FPrev;
  ANew->FNext = AOld->FNext;
  ANew->FParent = AOld->FParent;
  ANew->FOwner = AOld->FOwner;
  if (AOld->FPrev) AOld->FPrev->FNext = ANew;
  if (AOld->FNext) AOld->FNext->FPrev = ANew;
  if (AOld->FParent && AOld->FParent->FChildFirst == AOld) AOld->FParent->FChildFirst = ANew;
  AOld->FPrev = AOld->FNext = AOld->FParent = nullptr;
  delete AOld;
}

void ThxSpreadSheetFormulaToken::Remove(ThxSpreadSheetFormulaToken*& AList, ThxSpreadSheetFormulaToken* AToken)
{
  if (AList == AToken) AList = AToken->FPrev ? AToken->FPrev : AToken->FNext;
  delete AToken;
}

void ThxSpreadSheetFormulaToken::DestroyTokens(ThxSpreadSheetFormulaToken*& ATokens)
{
  if (!ATokens) return;
  ThxSpreadSheetFormulaToken* T = ATokens->FirstSibling();
  if (T->FParent) T->FParent->FChildFirst = nullptr;
  while (T) {
    ThxSpreadSheetFormulaToken* next = T->FNext;
    T->FIsDestroyingByParent = true;
    delete T;
    T = next;
  }
  ATokens = nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::FindToken(int ASourcePosition, ThxSpreadSheetFormulaToken* ATokens)
{
  for (ThxSpreadSheetFormulaToken* T = ATokens; T; T = T->FNext) {
    bool inside = T->FSourceFinish < T->FSourceStart ? ASourcePosition == T->FSourceStart
                                                     : ASourcePosition >= T->FSourceStart && ASourcePosition <= T->FSourceFinish;
    if (inside) {
      ThxSpreadSheetFormulaToken* inner = FindToken(ASourcePosition, T->FChildFirst);
      return inner ? inner : T;
    }
    if (ThxSpreadSheetFormulaToken* inner = FindToken(ASourcePosition, T->FChildFirst)) return inner;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Printing helpers

QString hxSpreadSheetTokensToText(ThxSpreadSheetFormulaToken* AChain)
{
  if (!AChain) return QString();
  std::vector<QString> stack;
  stack.reserve(8);
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->FNext) T->AddText(stack);
  if (stack.size() == 1) return stack.front();
  QString S;
  for (const QString& A : stack) S += A;
  return S;
}

QString hxSpreadSheetFloatToFormulaText(double AValue, QChar ADecimalSeparator)
{
  char buffer[64];
  auto [APtr, AError] = std::to_chars(buffer, buffer + sizeof(buffer), AValue);
  if (AError != std::errc()) return QString::number(AValue);
  QString S;
  S.reserve(int(APtr - buffer));
  for (char* C = buffer; C != APtr; ++C) {
    if (*C == '.')
      S += ADecimalSeparator;
    else if (*C == 'e')
      S += u'E';
    else
      S += QLatin1Char(*C);
  }
  return S;
}

QString hxSpreadSheetValueToConcatText(const Variant& AValue, const ThxSpreadSheetFormatSettings& ASettings)
{
  switch (AValue.Kind()) {
    case vkEmpty:
    case vkNull:
      return QString();
    case vkBoolean:
      return hxCoreLoadLocalizedResString(AValue.BooleanValue() ? shxTrue : shxFalse).toUpper();
    case vkInt32:
    case vkInt64:
      return QString::number(AValue.Int64Value());
    case vkDouble:
    case vkCurrency:
    case vkDate:
      return hxSpreadSheetFloatToGeneralText(ASettings, AValue.ToDouble());
    case vkString:
      return AValue.StringValue();
    default:
      return AValue.ToString(ASettings.Data());
  }
}

// ---------------------------------------------------------------------------------------------
// Value tokens

void ThxSpreadSheetFormulaNullToken::AddText(std::vector<QString>& AStack) { AStack.emplace_back(); }

void ThxSpreadSheetFormulaNullToken::Calculate(ThxSpreadSheetFormulaResult& AResult) { AResult.AddValue(Variant::Null()); }

void ThxSpreadSheetFormulaNullToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(0);
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaStringValueToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(hxSpreadSheetQuoteString(FValue, u'"'));
}

void ThxSpreadSheetFormulaStringValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(FValue);
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaTextValueToken::AddText(std::vector<QString>& AStack) { AStack.push_back(FValue); }

void ThxSpreadSheetFormulaVariantToken::AddText(std::vector<QString>& AStack) { AStack.emplace_back(); }

void ThxSpreadSheetFormulaVariantToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = FValue;
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaVariantToken::ConvertNullValueToZero()
{
  if (FValue.IsEmptyOrNull()) FValue = Variant(0);
}

void ThxSpreadSheetFormulaBooleanValueToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(hxBoolToString[FValue ? 1 : 0]);
}

void ThxSpreadSheetFormulaBooleanValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(FValue);
  AErrorCode = ecNone;
}

bool ThxSpreadSheetFormulaNumericValueToken::CombineWithUnaryOperation(ThxSpreadSheetFormulaOperation AOperation)
{
  if (AOperation == opUminus) {
    SetSign(-1);
    return true;
  }
  return false;
}

static int SignOf(double AValue) { return AValue > 0 ? 1 : (AValue < 0 ? -1 : 0); }

void ThxSpreadSheetFormulaIntegerValueToken::AddText(std::vector<QString>& AStack) { AStack.push_back(QString::number(FValue)); }

void ThxSpreadSheetFormulaIntegerValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(int(FValue));
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaIntegerValueToken::SetSign(int ASign)
{
  if (SignOf(FValue) != ASign && FValue != 0 && FValue != std::numeric_limits<qint32>::min()) FValue = -FValue;
}

void ThxSpreadSheetFormulaFloatValueToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(hxSpreadSheetFloatToFormulaText(FValue, FormatSettings().DecimalSeparator()));
}

void ThxSpreadSheetFormulaFloatValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(FValue);
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaFloatValueToken::SetSign(int ASign)
{
  if (SignOf(FValue) != ASign && FValue != 0) FValue = -FValue;
}

void ThxSpreadSheetFormulaCurrencyValueToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(hxSpreadSheetFloatToGeneralText(FormatSettings(), FValue.ToDouble()));
}

void ThxSpreadSheetFormulaCurrencyValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(FValue);
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaCurrencyValueToken::SetSign(int ASign)
{
  if (SignOf(FValue.ToDouble()) != ASign && FValue.ToDouble() != 0) FValue = Currency::FromDouble(-FValue.ToDouble());
}

void ThxSpreadSheetFormulaDateTimeValueToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(Variant::FromDate(TDateTime(FValue)).ToString(FormatSettings().Data()));
}

void ThxSpreadSheetFormulaDateTimeValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant::FromDate(TDateTime(FValue));
  AErrorCode = ecNone;
}

void ThxSpreadSheetFormulaErrorValueToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(hxSpreadSheetErrorCodeToString(FErrorCode));
}

void ThxSpreadSheetFormulaErrorValueToken::Calculate(ThxSpreadSheetFormulaResult& AResult) { AResult.SetError(FErrorCode); }

void ThxSpreadSheetFormulaErrorValueToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(hxSpreadSheetErrorCodeToString(FErrorCode));
  AErrorCode = FErrorCode;
}

// ---------------------------------------------------------------------------------------------
// Lists, arrays, parentheses

void ThxSpreadSheetListToken::AppendParametersText(QString& ABuffer) const
{
  const ThxSpreadSheetFormatSettings& settings = FormatSettings();
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) {
    if (T->HasChildren()) {
      ABuffer += hxSpreadSheetTokensToText(T->FChildFirst);
      if (T->FNext && T->FNext->HasChildren()) ABuffer += settings.ListSeparator();
    } else {
      ABuffer += settings.ArraySeparator();
    }
  }
}

void ThxSpreadSheetListToken::AddText(std::vector<QString>& AStack)
{
  QString S;
  AppendParametersText(S);
  AStack.push_back(S);
}

bool ThxSpreadSheetListToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                           ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FOwner) {
    AErrorCode = ecValue;
    return false;
  }
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) {
    if (!T->HasChildren()) continue;
    std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(T->FChildFirst);
    if (!result->Validate()) {
      AErrorCode = result->ErrorCode();
      return false;
    }
    for (int I = 0; I < result->Count(); ++I)
      if (!result->Items(I)->ForEachValue(AProc, AData, AErrorCode)) return false;
  }
  return true;
}

void ThxSpreadSheetListToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (FChildFirst && FChildFirst->HasChildren() && FOwner) {
    std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(FChildFirst->FChildFirst);
    AValue = result->Value();
    AErrorCode = result->ErrorCode();
  } else {
    AErrorCode = ecValue;
  }
}

void ThxSpreadSheetFormulaArrayToken::AddText(std::vector<QString>& AStack)
{
  QString S(u'{');
  AppendParametersText(S);
  S += u'}';
  AStack.push_back(S);
}

void ThxSpreadSheetFormulaArrayToken::BuildIndex()
{
  int columns = 0, rows = 1, current = 0;
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) {
    if (T->HasChildren()) {
      ++current;
    } else {
      columns = std::max(columns, current);
      current = 0;
      ++rows;
    }
  }
  columns = std::max(columns, current);
  FSize = QSize(columns, rows);
  FIndex.assign(size_t(columns) * size_t(rows), nullptr);
  int row = 0, column = 0;
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T; T = T->FNext) {
    if (T->HasChildren()) {
      FIndex[size_t(row) * size_t(columns) + size_t(column)] = T;
      ++column;
    } else {
      ++row;
      column = 0;
    }
  }
}

void ThxSpreadSheetFormulaArrayToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  BuildIndex();
  AErrorCode = ecNone;
  if (FSize.width() == 0) {
    ADimension.SetDimension(0, 0);
    return;
  }
  for (ThxSpreadSheetFormulaToken* T : FIndex)
    if (!T) {
      AErrorCode = ecValue;
      ADimension.SetDimension(0, 0);
      return;
    }
  ADimension.SetDimension(FSize.height(), FSize.width());
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaArrayToken::ElementHolder(int ARow, int AColumn)
{
  if (!FIsDimensionCalculated) {
    ThxSpreadSheetFormulaErrorCode error;
    GetDimension(error);
    if (FIndex.empty()) BuildIndex();
  }
  if (ARow < 0 || AColumn < 0 || ARow >= FSize.height() || AColumn >= FSize.width()) return nullptr;
  return FIndex[size_t(ARow) * size_t(FSize.width()) + size_t(AColumn)];
}

void ThxSpreadSheetFormulaArrayToken::GetValueAsArrayItem(int ARow, int AColumn, Variant& AValue,
                                                          ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  ThxSpreadSheetFormulaToken* holder = ElementHolder(ARow, AColumn);
  if (!holder || !holder->FChildFirst) {
    AErrorCode = ecNA;
    return;
  }
  AErrorCode = ecNone;
  holder->FChildFirst->GetValue(AValue, AErrorCode);
}

void ThxSpreadSheetFormulaArrayToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  GetDimension(AErrorCode);  // a ragged array is #VALUE!
  if (AErrorCode != ecNone) return;
  if (!FChildFirst || !FChildFirst->FChildFirst) {
    AErrorCode = ecValue;
    return;
  }
  AErrorCode = ecNone;
  FChildFirst->FChildFirst->GetValue(AValue, AErrorCode);
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaArrayToken::ExtractColumn(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  auto AVector = std::make_unique<ThxSpreadSheetSimpleVector>();
  ThxSpreadSheetFormulaTokenDimension dimension = GetDimension(AErrorCode);
  if (AErrorCode != ecNone) return AVector;
  if (AIndex < 0 || AIndex >= dimension.ColumnCount) {
    AErrorCode = ecRefErr;
    return AVector;
  }
  for (int R = 0; R < dimension.RowCount; ++R) {
    Variant value;
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    GetValueAsArrayItem(R, AIndex, value, error);
    AVector->Add(value, error);
  }
  return AVector;
}

std::unique_ptr<ThxSpreadSheetVector> ThxSpreadSheetFormulaArrayToken::ExtractRow(int AIndex, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  auto AVector = std::make_unique<ThxSpreadSheetSimpleVector>();
  ThxSpreadSheetFormulaTokenDimension dimension = GetDimension(AErrorCode);
  if (AErrorCode != ecNone) return AVector;
  if (AIndex < 0 || AIndex >= dimension.RowCount) {
    AErrorCode = ecRefErr;
    return AVector;
  }
  for (int C = 0; C < dimension.ColumnCount; ++C) {
    Variant value;
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    GetValueAsArrayItem(AIndex, C, value, error);
    AVector->Add(value, error);
  }
  return AVector;
}

Variant ThxSpreadSheetFormulaArrayToken::GetArray()
{
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  ThxSpreadSheetFormulaTokenDimension dimension = GetDimension(error);
  if (error != ecNone) return Variant::Null();
  Variant array = Variant::Array2D(dimension.RowCount, dimension.ColumnCount);
  for (int R = 0; R < dimension.RowCount; ++R)
    for (int C = 0; C < dimension.ColumnCount; ++C) {
      Variant value;
      GetValueAsArrayItem(R, C, value, error);
      if (error != ecNone) return Variant::Null();
      array.SetItem(R, C, value);
    }
  return array;
}

bool ThxSpreadSheetFormulaArrayToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                   ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  const bool inArrayFormula = FOwner && FOwner->IsArrayFormula();
  bool result = true;
  for (ThxSpreadSheetFormulaToken* T = FChildFirst; T && AErrorCode == ecNone; T = T->FNext) {
    if (dynamic_cast<ThxSpreadSheetFormulaArrayRowSeparator*>(T)) continue;
    Variant value;
    if (!T->FChildFirst) {
      AErrorCode = ecValue;
      return false;
    }
    T->FChildFirst->GetValue(value, AErrorCode);
    if (AErrorCode != ecNone && !inArrayFormula) return false;
    result = AProc(value, false, AErrorCode, nullptr, AData);
    if (AErrorCode != ecNone) return inArrayFormula;
  }
  return result;
}

void ThxSpreadSheetFormulaParenthesesToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(u'(' + ChildrenText() + u')');
}

void ThxSpreadSheetFormulaParenthesesToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  if (!FOwner) {
    AResult.SetError(ecValue);
    return;
  }
  AResult.AddResultValue(FOwner->EvaluateTokens(FChildFirst));
}

// ---------------------------------------------------------------------------------------------
// Unknown names

ThxSpreadSheetFormulaUnknownToken::ThxSpreadSheetFormulaUnknownToken(const QString& AName,
                                                                     std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink)
  : FLink(std::move(ALink)), FName(AName)
{
  if (FLink) FLink->SetOwner(this);
}

QString ThxSpreadSheetFormulaUnknownToken::LinkPrefix() const
{
  if (!FLink) return QString();
  QString S = FLink->ToString();
  if (S.endsWith(u'!')) return S;
  if (FormatSettings().ExpandExternalLinks()) S = hxSpreadSheetQuoteString(S, u'\'');
  return S + u'!';
}

void ThxSpreadSheetFormulaUnknownToken::AddText(std::vector<QString>& AStack) { AStack.push_back(LinkPrefix() + FName); }

void ThxSpreadSheetFormulaUnknownToken::Calculate(ThxSpreadSheetFormulaResult& AResult) { AResult.SetError(ecName); }

void ThxSpreadSheetFormulaUnknownToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant(hxSpreadSheetErrorCodeToString(ecName));
  AErrorCode = ecName;
}

namespace {
// The sheet and cells of an external name's text as the file stored it: "='Sheet'!$B$2",
// "=Sheet!B2:C4".
const IhxSpreadSheetViewData* ExternalNameCells(const ThxSpreadSheet3DExternalReferenceLink& AExternal, const QString& AName, TRect& AArea)
{
  const QString text = AExternal.CachedName(AName);
  QStringView body(text);
  if (body.startsWith(u'=')) body = body.mid(1);
  const qsizetype bang = body.lastIndexOf(u'!');
  if (bang <= 0) return nullptr;
  QStringView sheet = body.left(bang);
  const QString sheetName = sheet.size() >= 2 && sheet.front() == u'\'' && sheet.back() == u'\''
                                ? hxSpreadSheetUnescapeQuotes(sheet.mid(1, sheet.size() - 2), u'\'')
                                : sheet.toString();
  int row, column;
  if (hxSpreadSheetTryStringToCellReference(body.mid(bang + 1), false, row, column))
    AArea = TRect(column, row, column, row);
  else if (!hxSpreadSheetTryStringToArea(body.mid(bang + 1), false, AArea))
    return nullptr;
  if (!hxSpreadSheetIsValidArea(AArea) || !hxSpreadSheetIsValidRowIndex(AArea.Bottom) || !hxSpreadSheetIsValidColumnIndex(AArea.Right))
    return nullptr;
  return dynamic_cast<const IhxSpreadSheetViewData*>(AExternal.CachedSheet(sheetName));
}

void ExternalCellValue(const IhxSpreadSheetViewData* AData, int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  const IhxSpreadSheetCellData* cell = AData->GetCellData(ARow, AColumn);
  AErrorCode = cell ? cell->GetErrorCode() : ecNone;
  AValue = AErrorCode != ecNone ? Variant(hxSpreadSheetErrorCodeToString(AErrorCode)) : cell ? cell->GetValue() : Variant();
}
}  // namespace

bool ThxSpreadSheetFormulaUnknownNameToken::GetCachedValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) const
{
  const auto* external = dynamic_cast<const ThxSpreadSheet3DExternalReferenceLink*>(FLink.get());
  TRect area;
  const IhxSpreadSheetViewData* data = external ? ExternalNameCells(*external, FName, area) : nullptr;
  // A name of one cell; a name of several is read by Calculate.
  if (!data || area.Left != area.Right || area.Top != area.Bottom) return false;
  ExternalCellValue(data, area.Top, area.Left, AValue, AErrorCode);
  return true;
}

void ThxSpreadSheetFormulaUnknownNameToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  const auto* external = dynamic_cast<const ThxSpreadSheet3DExternalReferenceLink*>(FLink.get());
  TRect area;
  const IhxSpreadSheetViewData* data = external ? ExternalNameCells(*external, FName, area) : nullptr;
  if (!data) {
    AResult.SetError(ecName);
    return;
  }
  // A name of several cells of another workbook is the array of the values the file stored.
  if (area.Left != area.Right || area.Top != area.Bottom) {
    hxArguments::hxPushArray(AResult, area.Bottom - area.Top + 1, area.Right - area.Left + 1,
                [&](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) {
                  ExternalCellValue(data, area.Top + ARow, area.Left + AColumn, AValue, AErrorCode);
                });
    return;
  }
  Variant value;
  ThxSpreadSheetFormulaErrorCode code;
  ExternalCellValue(data, area.Top, area.Left, value, code);
  if (code != ecNone)
    AResult.SetError(code);
  else
    AResult.AddValue(value);
}

void ThxSpreadSheetFormulaUnknownNameToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!GetCachedValue(AValue, AErrorCode)) ThxSpreadSheetFormulaUnknownToken::GetValue(AValue, AErrorCode);
}

void ThxSpreadSheetFormulaUnknownFunctionToken::AddText(std::vector<QString>& AStack)
{
  QString S = LinkPrefix() + FName + u'(';
  AppendParametersText(S);
  S += u')';
  AStack.push_back(S);
}

// ---------------------------------------------------------------------------------------------
// Copies

bool hxSpreadSheetSameLinks(const ThxSpreadSheet3DReferenceCustomLink* ALink1, const ThxSpreadSheet3DReferenceCustomLink* ALink2)
{
  if (!ALink1 || !ALink2) return ALink1 == ALink2;
  if (typeid(*ALink1) != typeid(*ALink2) || ALink1->Data() != ALink2->Data()) return false;
  if (auto* range1 = dynamic_cast<const ThxSpreadSheet3DSheetRangeLink*>(ALink1))
    return range1->Last() == static_cast<const ThxSpreadSheet3DSheetRangeLink*>(ALink2)->Last();
  auto* external1 = dynamic_cast<const ThxSpreadSheet3DExternalReferenceLink*>(ALink1);
  return !external1 || external1->Name() == static_cast<const ThxSpreadSheet3DExternalReferenceLink*>(ALink2)->Name();
}

std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> hxSpreadSheetCopyLink(const ThxSpreadSheet3DReferenceCustomLink* ALink)
{
  return ALink ? ALink->Clone() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaToken>(*this) ? new ThxSpreadSheetFormulaToken() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaNullToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaNullToken>(*this) ? new ThxSpreadSheetFormulaNullToken() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaStringValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaStringValueToken>(*this) ? new ThxSpreadSheetFormulaStringValueToken(FValue) : nullptr;
}

bool ThxSpreadSheetFormulaStringValueToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return FValue == static_cast<const ThxSpreadSheetFormulaStringValueToken&>(AOther).FValue;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaTextValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaTextValueToken>(*this) ? new ThxSpreadSheetFormulaTextValueToken(FValue) : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaVariantToken::NewCopy() const { return new ThxSpreadSheetFormulaVariantToken(FValue); }

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaBooleanValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaBooleanValueToken>(*this) ? new ThxSpreadSheetFormulaBooleanValueToken(FValue) : nullptr;
}

bool ThxSpreadSheetFormulaBooleanValueToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return FValue == static_cast<const ThxSpreadSheetFormulaBooleanValueToken&>(AOther).FValue;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaIntegerValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaIntegerValueToken>(*this) ? new ThxSpreadSheetFormulaIntegerValueToken(FValue) : nullptr;
}

bool ThxSpreadSheetFormulaIntegerValueToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return FValue == static_cast<const ThxSpreadSheetFormulaIntegerValueToken&>(AOther).FValue;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaFloatValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaFloatValueToken>(*this) ? new ThxSpreadSheetFormulaFloatValueToken(FValue) : nullptr;
}

bool ThxSpreadSheetFormulaFloatValueToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  const double other = static_cast<const ThxSpreadSheetFormulaFloatValueToken&>(AOther).FValue;
  return std::memcmp(&FValue, &other, sizeof(double)) == 0;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaCurrencyValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaCurrencyValueToken>(*this) ? new ThxSpreadSheetFormulaCurrencyValueToken(FValue) : nullptr;
}

bool ThxSpreadSheetFormulaCurrencyValueToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return FValue == static_cast<const ThxSpreadSheetFormulaCurrencyValueToken&>(AOther).FValue;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaDateTimeValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaDateTimeValueToken>(*this) ? new ThxSpreadSheetFormulaDateTimeValueToken(FValue) : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaErrorValueToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaErrorValueToken>(*this) ? new ThxSpreadSheetFormulaErrorValueToken(FErrorCode) : nullptr;
}

bool ThxSpreadSheetFormulaErrorValueToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  return FErrorCode == static_cast<const ThxSpreadSheetFormulaErrorValueToken&>(AOther).FErrorCode;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetListToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetListToken>(*this) ? new ThxSpreadSheetListToken() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaArrayRowSeparator::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaArrayRowSeparator>(*this) ? new ThxSpreadSheetFormulaArrayRowSeparator() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaArrayToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaArrayToken>(*this) ? new ThxSpreadSheetFormulaArrayToken() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaParenthesesToken::NewCopy() const
{
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaParenthesesToken>(*this) ? new ThxSpreadSheetFormulaParenthesesToken() : nullptr;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaUnknownToken::NewCopy() const
{
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormulaUnknownToken>(*this)) return nullptr;
  return new ThxSpreadSheetFormulaUnknownToken(FName, hxSpreadSheetCopyLink(FLink.get()));
}

bool ThxSpreadSheetFormulaUnknownToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetFormulaUnknownToken&>(AOther);
  return FName == other.FName && hxSpreadSheetSameLinks(FLink.get(), other.FLink.get());
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaUnknownNameToken::NewCopy() const
{
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormulaUnknownNameToken>(*this)) return nullptr;
  return new ThxSpreadSheetFormulaUnknownNameToken(FName, hxSpreadSheetCopyLink(FLink.get()));
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaUnknownFunctionToken::NewCopy() const
{
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormulaUnknownFunctionToken>(*this)) return nullptr;
  return new ThxSpreadSheetFormulaUnknownFunctionToken(FName, hxSpreadSheetCopyLink(FLink.get()));
}
