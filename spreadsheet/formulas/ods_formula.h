// OpenDocument formula text into the workbook's own A1 formula text.
//
// The file writes formulas with a namespace prefix ("of:=", "oooc:=", "msoxl:="), references in
// square brackets ("[.A1]", "[$Sheet2.$B$3]", "['My sheet'.C4:.D5]"), ";" between arguments and,
// in inline arrays, ";" between columns and "|" between rows. The conversion rewrites exactly
// those parts into the text the engine's parser reads under the given format settings and leaves
// everything else (numbers, strings, operators, function names, error literals) as written.
// References keep their form: a part without "$" stays relative.
#pragma once

#include "spreadsheet/formulas/formula_parser.h"

#include <QString>
#include <QStringView>

#include <functional>

class ThxSpreadSheetCustomFormulaController;
class ThxSpreadSheetFormatSettings;

// The engine's parser for the formulas of OpenDocument cells: it reads the formula prefixes, the
// bracketed references and the operators of that syntax ("!" intersection, "~" union, ";" between
// arguments, "|" between the rows of an inline array); everything else is the engine's own syntax.
// A reference part keeps its "$" marks (without one it is relative to the formula's cell).
class ThxSpreadSheetODSFormulaParser : public ThxSpreadSheetFormulaParser {
public:
  // AExternalWorkbook gives the 1-based index, among the workbook's external links, of the other
  // workbook a reference names (a URL such as "file:///data/other.ods"); without it, or when it
  // answers 0, such a reference does not read.
  explicit ThxSpreadSheetODSFormulaParser(IhxSpreadSheetFormulaControllerHost* AHost,
                                          std::function<int(const QString&)> AExternalWorkbook = {});

  // A reference without a sheet stays without one in a formula of no cell (a name's or a rule's
  // text), instead of naming the active sheet.
  void SetKeepsSheetlessReferences(bool AValue) { FKeepsSheetlessReferences = AValue; }

protected:
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateDefaultLink() override;
  int FormulaPrefixLength(const QString& AText) const override;
  bool ReadsBracketedReferences() const override { return true; }
  ThxSpreadSheetFormulaToken* ParseBracketedReference(int AStart, int AClose) override;

private:
  std::function<int(const QString&)> FExternalWorkbook;
  bool FKeepsSheetlessReferences = false;
};

class ThxSpreadSheetODSFormula {
public:
  // The formula "=..." for AText; false when AText has no formula prefix, names an external
  // workbook or holds a reference that does not read. Relative reference parts move by the
  // offsets (a copy of a repeated cell); a part moved off the sheet becomes #REF!.
  static bool ConvertFormula(QStringView AText, const ThxSpreadSheetFormatSettings& ASettings, QString& AResult,
                             int ARowOffset = 0, int AColumnOffset = 0);
  // The same through AParser: the formula is read into tokens and written back in the workbook's
  // own text, so every operator of the engine survives ("!" becomes the intersection's space,
  // "~" a union). References are read for cell A1 of no sheet and written from there (a part
  // without a sheet stays without one); false when
  // the text has no prefix, does not read or names what the engine does not know.
  static bool ConvertFormula(ThxSpreadSheetODSFormulaParser& AParser, ThxSpreadSheetCustomFormulaController* AController,
                             const QString& AText, QString& AResult, int ARowOffset = 0, int AColumnOffset = 0);
  // A cell or range address as named ranges and print ranges write it ("$Sheet1.$A$1:.$B$2"),
  // as reference text without "="; empty when it does not convert.
  static QString ConvertAddress(QStringView AAddress, const ThxSpreadSheetFormatSettings& ASettings);
  // The address with every sheet, column and row part absolute ("Data.A1:Data.B2" becomes
  // "$Data.$A$1:$Data.$B$2"), as a database range's target means it; quoted sheet names stay as
  // written.
  static QString AbsoluteAddress(QStringView AAddress);
  // Whether the text starts with one of the formula prefixes (case-sensitive); ALength is the
  // prefix's length.
  static bool IsFormula(QStringView AText, int& ALength);
  // The text without the vendor prefixes of function names ("COM.MICROSOFT.CONCAT(" becomes
  // "CONCAT("), outside quoted texts and references; the engine knows those functions by their
  // own names.
  static QString WithoutVendorPrefixes(const QString& AText);
};
