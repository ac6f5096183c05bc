// A fake workbook for the formula engine tests: sheets with sparse cells that offer the view-data
// interface, and a host with format settings, sheets by name, defined names and external links.
#pragma once

#include "spreadsheet/formulas/spreadsheet_formula_core.h"
#include "spreadsheet/formulas/formula_parser.h"
#include "spreadsheet/formulas/function_registry.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

// A cell whose fields the tests fill directly. DataType, ErrorCode and Value are not derived from
// each other, so whoever sets one has to set the others to match, as the Set methods of TFakeSheet
// do.
class TFakeCell : public IhxSpreadSheetCellData {
public:
  ThxSpreadSheetCellDataType GetDataType() const override { return DataType; }
  ThxSpreadSheetFormulaErrorCode GetErrorCode() const override { return ErrorCode; }
  double GetDateTimeValue() const override { return Value.ToDouble(); }
  IhxSpreadSheetFormula* GetFormula() const override { return Formula.get(); }
  // A formula takes precedence: while the cell has one, its current result is returned and the
  // stored Value is ignored.
  Variant GetValue() const override { return Formula ? Formula->ActualValue() : Value; }

  ThxSpreadSheetCellDataType DataType = cdtBlank;
  ThxSpreadSheetFormulaErrorCode ErrorCode = ecNone;
  Variant Value;
  std::unique_ptr<ThxSpreadSheetCustomFormula> Formula;
};

// Keeps just the cells that were touched, in a map ordered by row and then column, with zero-based
// indexes. A position without an entry is an empty cell, which lets tests place values far down a
// sheet at no cost.
class TFakeSheet : public ThxObject, public IhxSpreadSheetViewData, public IhxSpreadSheetViewCaption {
public:
  explicit TFakeSheet(const QString& ACaption) : Caption(ACaption) {}

  // IhxSpreadSheetViewCaption
  QString GetCaption() const override { return Caption; }
  ThxDefaultBoolean GetEscape() const override
  {
    // Built with default settings once and shared by the fake sheets, so the quoting of a caption
    // does not follow changes to the host's Settings.
    static const ThxSpreadSheetFormatSettings ASettings;
    return ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(Caption, ASettings.BreakChars()) ? bTrue : bFalse;
  }

  // IhxSpreadSheetViewData
  const IhxSpreadSheetCellData* GetCellData(int ARow, int AColumn) const override
  {
    // An empty position gives null, not a blank cell, and the lookup adds no entry.
    auto It = Cells.find({ARow, AColumn});
    return It == Cells.end() ? nullptr : It->second.get();
  }
  int GetMaxRowIndex() const override
  {
    // An empty sheet gives -1, so a loop from 0 up to this index does not run at all.
    int R = -1;
    for (const auto& [K, V] : Cells) R = std::max(R, K.first);
    return R;
  }
  int GetMaxColumnIndex() const override
  {
    int C = -1;
    for (const auto& [K, V] : Cells) C = std::max(C, K.second);
    return C;
  }
  int GetNextColumnWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const override
  {
    // ABest equal to AColumn means that nothing is found yet, and it is also the answer when
    // nothing is found. With cells in columns 1, 4 and 7, going forward from 1 takes 4 and then
    // refuses 7 as farther away; going forward from 7 returns 7. An entry counts even if its cell
    // is still blank.
    int ABest = AColumn;
    for (const auto& [K, V] : Cells)
      if (K.first == ARow && (AGoForward ? K.second > AColumn : K.second < AColumn))
        if (ABest == AColumn || (AGoForward ? K.second < ABest : K.second > ABest)) ABest = K.second;
    return ABest;
  }
  int GetNextRowWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const override
  {
    // Counts the calls, so that a test can check that a search jumps over empty rows instead of
    // trying them one by one.
    ++RowQueries;
    if (AGoForward) {
      // The walk starts behind the given cell in row-then-column order. Cells farther right in the
      // same row may still come first, which the test on the row and column passes over. The first
      // hit is the nearest row because the rows ascend.
      auto It = Cells.upper_bound({ARow, AColumn});
      // Cells are ordered by row first: walk to the next row of that column.
      for (; It != Cells.end(); ++It)
        if (It->first.second == AColumn && It->first.first > ARow) return It->first.first;
      return ARow;
    }
    // Going back, the whole map is scanned for the largest row above ARow; ARow itself comes back
    // when there is none.
    int ABest = ARow;
    for (const auto& [K, V] : Cells)
      if (K.second == AColumn && K.first < ARow && (ABest == ARow || K.first > ABest)) ABest = K.first;
    return ABest;
  }
  void SetValue(int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) override
  {
    TFakeCell& ACell = Cell(ARow, AColumn);
    // A cell with its own formula keeps it and its value; the write is just noted in SlaveWrites.
    // The exception is the cell at the writing anchor, which takes the value. With the default
    // anchor of -1, -1 no formula cell is excepted.
    if (ACell.Formula && !(ARow == WritingAnchorRow && AColumn == WritingAnchorColumn)) {
      // Array results are written into cells without their own formula only.
      SlaveWrites[{ARow, AColumn}] = AValue;
      return;
    }
    ACell.ErrorCode = AErrorCode;
    // An error code outweighs the type of the value. Whatever is neither an error nor a string is
    // marked as a float, booleans and empty values included.
    ACell.DataType = AErrorCode != ecNone ? cdtError : (AValue.IsString() ? cdtString : cdtFloat);
    ACell.Value = AValue;
    SlaveWrites[{ARow, AColumn}] = AValue;
  }
  bool IsRowHidden(int ARow) const override { return HiddenRows.count(ARow) != 0; }

  // Creates the cell on first use, so even asking for a cell makes it count in the searches above.
  // The cells are held by pointer, so the reference stays valid when further cells are added.
  TFakeCell& Cell(int ARow, int AColumn)
  {
    auto& P = Cells[{ARow, AColumn}];
    if (!P) P = std::make_unique<TFakeCell>();
    return *P;
  }
  // Meant for cells without a formula: one that is already there is not removed and would go on
  // deciding what GetValue returns.
  void SetNumber(int ARow, int AColumn, double AValue)
  {
    TFakeCell& C = Cell(ARow, AColumn);
    C.DataType = cdtFloat;
    C.Value = Variant(AValue);
  }
  void SetText(int ARow, int AColumn, const QString& AValue)
  {
    TFakeCell& C = Cell(ARow, AColumn);
    C.DataType = cdtString;
    C.Value = Variant(AValue);
  }
  void SetError(int ARow, int AColumn, ThxSpreadSheetFormulaErrorCode ACode)
  {
    TFakeCell& C = Cell(ARow, AColumn);
    C.DataType = cdtError;
    C.ErrorCode = ACode;
    // The text of the error is stored along with its code, so the value can be read as a string.
    C.Value = Variant(hxSpreadSheetErrorCodeToString(ACode));
  }

  QString Caption;
  std::map<std::pair<int, int>, std::unique_ptr<TFakeCell>> Cells;
  std::set<int> HiddenRows;
  // The writes that arrived through SetValue, both stored and refused ones, with the last value
  // per position.
  std::map<std::pair<int, int>, Variant> SlaveWrites;
  int WritingAnchorRow = -1, WritingAnchorColumn = -1;
  // Mutable because the counting happens in a const query; tests set it back to 0 before a
  // measurement.
  mutable int RowQueries = 0;
};

class TFakeExternalLink : public ThxObject {
public:
  explicit TFakeExternalLink(const QString& ATarget) : Target(ATarget) {}
  QString Target;
};

// Answers the engine's questions about the workbook by linear search, the first match winning. It
// owns the names and links but not the sheets, which must outlive their use through it.
class TFakeHost : public IhxSpreadSheetFormulaControllerHost {
public:
  ThxSpreadSheetFormatSettings& GetFormatSettings() override { return Settings; }
  bool IsWriting() const override { return Writing; }
  ThxObject* FindViewByName(const QString& AName) const override
  {
    for (TFakeSheet* S : Sheets)
      if (hxSpreadSheetSameText(S->Caption, AName)) return S;
    return nullptr;
  }
  // The first sheet in the list counts as active, so the order of Sheets matters.
  ThxObject* ActiveView() const override { return Sheets.empty() ? nullptr : Sheets.front(); }
  IhxSpreadSheetFormula* FindDefinedName(const QString& ACaption, ThxObject* AScope) const override
  {
    // The scope has to match exactly: a search with a sheet as scope does not fall back to the
    // names of the workbook, which are stored with a null scope.
    for (const auto& N : Names)
      if (N.Scope == AScope && hxSpreadSheetSameText(N.Caption, ACaption)) return N.Formula.get();
    return nullptr;
  }
  ThxObject* ExternalLink(int AIndex) const override
  {
    return AIndex >= 0 && AIndex < int(Links.size()) ? Links[size_t(AIndex)].get() : nullptr;
  }
  int ExternalLinkIndex(const ThxObject* ALink) const override
  {
    for (size_t I = 0; I < Links.size(); ++I)
      if (Links[I].get() == ALink) return int(I);
    return -1;
  }
  QString ExternalLinkTarget(const ThxObject* ALink) const override
  {
    // A null pointer or an object of another class fails the cast and gives an empty target.
    auto* L = dynamic_cast<const TFakeExternalLink*>(ALink);
    return L ? L->Target : QString();
  }
  int ExternalLinkIndexByTarget(const QString& ATarget) const override
  {
    for (size_t I = 0; I < Links.size(); ++I)
      if (Links[I]->Target.compare(ATarget, Qt::CaseInsensitive) == 0) return int(I);
    return -1;
  }

  struct TName {
    QString Caption;
    ThxObject* Scope;
    std::unique_ptr<ThxSpreadSheetCustomFormula> Formula;
  };
  ThxSpreadSheetFormatSettings Settings;
  bool Writing = false;
  std::vector<TFakeSheet*> Sheets;
  std::vector<TName> Names;
  std::vector<std::unique_ptr<TFakeExternalLink>> Links;
};

// A workbook of two sheets with a controller.
class TFormulaWorkbook {
public:
  TFormulaWorkbook()
  {
    // The host points at members of this object, so a copy would refer to the sheets of its
    // source. Sheet1 comes first and is therefore the active view.
    Host.Sheets = {&Sheet1, &Sheet2};
  }

  // Parses a formula into a cell of the sheet (registered with the controller).
  ThxSpreadSheetCustomFormula* SetFormula(TFakeSheet& ASheet, int ARow, int AColumn, const QString& AText)
  {
    TFakeCell& C = ASheet.Cell(ARow, AColumn);
    // The old formula is destroyed before its successor for the same cell is created and
    // registered.
    C.Formula.reset();
    C.Formula = std::make_unique<ThxSpreadSheetCustomFormula>(&Controller, &ASheet, ARow, AColumn);
    // Registration comes before parsing, as in Parse, because the parser treats a registered
    // formula as that of a cell. The cell keeps ownership; the returned pointer is valid until the
    // cell gets another formula.
    Controller.Register(C.Formula.get());
    C.DataType = cdtFormula;
    ThxSpreadSheetFormulaParser AParser(&Host);
    EXPECT_TRUE(AParser.ParseFormula(AText, C.Formula.get())) << AText.toStdString();
    EXPECT_EQ(C.Formula->ErrorIndex(), 0) << AText.toStdString();
    return C.Formula.get();
  }

  void AddName(const QString& ACaption, ThxObject* AScope, const QString& AText)
  {
    // A name without a scope still needs a sheet for its formula and gets Sheet1, while the entry
    // itself keeps the null scope. The formula is not registered and the parse result is not
    // checked here, so a wrong text shows up where the name is used.
    auto F = std::make_unique<ThxSpreadSheetCustomFormula>(&Controller, AScope ? AScope : &Sheet1);
    ThxSpreadSheetFormulaParser AParser(&Host);
    AParser.ParseFormula(AText, F.get());
    Host.Names.push_back({ACaption, AScope, std::move(F)});
  }

  // A formula of no stored cell, anchored at (ARow, AColumn) of Sheet1.
  std::unique_ptr<ThxSpreadSheetCustomFormula> Parse(const QString& AText, int ARow = 99, int AColumn = 25,
                                                     ThxSpreadSheetCustomFormulaParser* AParser = nullptr)
  {
    // The default anchor, row 99 and column 25, is cell Z100, away from the cells that the tests
    // fill. The caller owns the formula and has to look at ErrorIndex, since a failed parse is not
    // reported here.
    auto F = std::make_unique<ThxSpreadSheetCustomFormula>(&Controller, &Sheet1, ARow, AColumn);
    Controller.Register(F.get());  // a cell formula: references without a sheet stay plain
    ThxSpreadSheetFormulaParser ADefault(&Host);
    (AParser ? AParser : &ADefault)->ParseFormula(AText, F.get());
    return F;
  }

  // The value of a formula text; errors as their texts.
  QString Eval(const QString& AText, bool AArray = false)
  {
    auto F = Parse(AText);
    if (F->ErrorIndex() != 0) return QStringLiteral("<parse error>");
    // Giving the formula an array size, even 1 by 1, has it evaluated as an array formula.
    if (AArray) F->SetArrayFormulaSize(QSize(1, 1));
    ThxSpreadSheetFormulaResult* R = F->ResultValue();
    Variant V = R->Value();
    if (R->ErrorCode() != ecNone) return hxSpreadSheetErrorCodeToString(R->ErrorCode());
    return ValueText(V);
  }

  static QString ValueText(const Variant& V)
  {
    // Strings get quotes, so the text "6" and the number 6 differ in an expectation, as do an
    // error and a string that spells it. Numbers come last because they are the remaining case;
    // they are written with a point as the decimal separator.
    if (V.IsBoolean()) return V.BooleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (V.IsString()) return u'"' + V.StringValue() + u'"';
    if (V.IsEmpty()) return QStringLiteral("<empty>");
    if (V.IsNull()) return QStringLiteral("<null>");
    return hxSpreadSheetFloatToFormulaText(V.ToDouble(), u'.');
  }

  // The order of the members matters: the controller takes the address of the host, and the
  // sheets, whose cells own registered formulas, are destroyed before the controller.
  TFakeHost Host;
  ThxSpreadSheetCustomFormulaController Controller{&Host};
  TFakeSheet Sheet1{QStringLiteral("Sheet1")};
  // The caption differs from the member's name and contains a space, so formulas have to quote it:
  // 'My Sheet'!A1.
  TFakeSheet Sheet2{QStringLiteral("My Sheet")};
};
