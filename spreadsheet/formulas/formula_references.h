// The references of a formula text as the cell editor colours them: for a possibly unfinished
// text, every reference to the cell's own sheet with its area and its place in the text.
//
// The text is read by a lenient variant of the workbook's parser that never fails: references,
// names, constants and function calls are recognised as usual (sheet prefixes, defined names,
// external workbooks and ranges such as A1:B2 included), everything else becomes plain text
// pieces, and unclosed quotes, parentheses, braces and brackets take the rest of the text.
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/formulas/formula_parser.h"

#include <memory>
#include <vector>

class IhxSpreadSheetFormulaCell;

// One reference of the text.
class ThxSpreadSheetFormulaReferenceInfo {
public:
  // Cell indexes: left = first column, top = first row, right = last column, bottom = last row;
  // normalised and clamped to the sheet.
  const TRect& Area() const { return FArea; }
  void SetArea(const TRect& AValue) { FArea = AValue; }
  // Screen rectangle of the referenced cells; left empty here, filled by the highlighter.
  const TRect& DisplayBounds() const { return FDisplayBounds; }
  void SetDisplayBounds(const TRect& AValue) { FDisplayBounds = AValue; }
  // Number of characters of the reference in the formula text.
  int Length() const { return FLength; }
  void SetLength(int AValue) { FLength = AValue; }
  // 1-based position of its first character in the formula text, counting the leading "=".
  int PositionInText() const { return FPositionInText; }
  void SetPositionInText(int AValue) { FPositionInText = AValue; }

private:
  TRect FArea;
  TRect FDisplayBounds;
  int FLength = 0;
  int FPositionInText = 0;
};

// The lenient parser: a chain of pieces in text order, with no operators and no checks.
class ThxSpreadSheetFormulaReferencesParser : public ThxSpreadSheetFormulaParser {
public:
  using ThxSpreadSheetFormulaParser::ThxSpreadSheetFormulaParser;

  // False (the formula untouched) when the text does not begin with "="; otherwise True and the
  // formula holds the pieces. Incomplete syntax never makes it fail.
  bool ParseFormula(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula);

protected:
  // Every workbook written in brackets reads as one, linked or not (one the workbook does not link
  // as a link to none): the listing shows no reference of another workbook, and what follows such
  // a prefix is not a reference to the cell's sheet.
  int ExternalLinkNumber(const QString& ATarget) const override;
  bool HasExternalLink(int) const override { return true; }

private:
  ThxSpreadSheetFormulaToken* ParsePieces(int AStart, int AEnd);
  ThxSpreadSheetFormulaToken* ParseLenientPiece(int& APos, int AEnd);
  ThxSpreadSheetFormulaToken* ParseLenientFunctionCall(int ANameStart, int ANameEnd, int AOpen, int& APos, int AEnd);
  ThxSpreadSheetFormulaToken* CreateTextPiece(int& APos, int AEnd, bool ARestOfText = false);
  // The closing quote of the quote at APos, or -1.
  int FindLenientClosingQuote(int APos, int AEnd) const;
  // The parenthesis closing the one at AOpen, or AEnd when it is not closed.
  int FindLenientClosingParenthesis(int AOpen, int AEnd) const;
};

// The references to the cell's own sheet of a formula text, in the order they stand in the text.
class ThxSpreadSheetFormulaReferences {
public:
  // The list for a text typed into the cell (ARow, AColumn) of AView; the view's formula
  // controller and its host give the sheets, defined names and settings. A text without the
  // leading "=" gives an empty list; defined names are not followed.
  void Initialize(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView, int ARow, int AColumn,
                  const QString& AFormulaText);
  // The same for a worksheet cell, through its spreadsheet's formula controller.
  void Initialize(IhxSpreadSheetFormulaCell* ACell, const QString& AFormulaText);

  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetFormulaReferenceInfo* GetItem(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  ThxSpreadSheetFormulaReferenceInfo* Items(int AIndex) const { return GetItem(AIndex); }

private:
  std::vector<std::unique_ptr<ThxSpreadSheetFormulaReferenceInfo>> FItems;
};
