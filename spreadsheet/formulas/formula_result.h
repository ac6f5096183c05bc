// The evaluation stack of a formula with its parameter extraction and numeric conversions
// (formula_result.cpp).
#pragma once

#include "spreadsheet/formulas/formula_tokens.h"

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
  // The item becomes AToken, owned (the one it held goes when it was owned).
  void ReplaceItem(int AIndex, ThxSpreadSheetFormulaToken* AToken);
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
  // A spare result taken by another formula (cleared first).
  void SetOwner(ThxSpreadSheetCustomFormula* AValue) { FOwner = AValue; }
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
      auto* data = new TItem[FCapacity * 2];
      for (size_t I = 0; I < FSize; ++I) data[I] = FData[I];
      if (FData != FInline) delete[] FData;
      FData = data;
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
// Takes the top of the stack instead of a non-reference token; True when the token is a reference.
bool hxSpreadSheetTryGetReferenceToken(ThxSpreadSheetFormulaToken*& AToken, ThxSpreadSheetFormulaResult& AResult);
// A double result: NaN or infinite values give #NUM!.
bool hxSpreadSheetCheckNumericResult(const Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode);
