// Many formula texts parsed at once, as a file's formulas are loaded: the texts are read into trees
// on the worker threads, and the trees given to their formulas in order on the calling thread, so
// that every formula ends as parsing the texts one after the other leaves it (the same trees,
// errors, shapes shared and changes reported).
//
// A worker reads only the text and the settings: a text that names a sheet, an external workbook
// or (in a workbook that has names) a name, and any text whose parse raises, is parsed again on
// the calling thread in its turn. A tree whose shape is known already is freed by the worker that
// made it (its pool keeps the memory for the next texts); the others go to their formulas.
//
// Texts filled down are not parsed again and again: texts that are equal but for the cell
// references, whose references are at the same distances from their anchors (or are the same
// absolute ones), have one key; once the first two texts of a key parsed to the same shared tree,
// the formulas of the others take that tree as it is.
#pragma once

#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"

#include <QString>

#include <span>

class ThxSpreadSheetCustomFormula;
class ThxSpreadSheetFormulaParserCache;

// ParseFormula of ASerial for ATexts[i] into AFormulas[i] for every i, in order, with the texts
// read on several threads. AOutcomes[i] is what the call returned, or the exception it raised.
// The formulas are cell formulas of one controller; any other is parsed on the calling thread.
void hxSpreadSheetParseFormulas(ThxSpreadSheetFormulaParserCache& ASerial, std::span<const QString> ATexts,
                                std::span<ThxSpreadSheetCustomFormula* const> AFormulas,
                                std::span<ThxSpreadSheetFormulaParseOutcome> AOutcomes);

// Texts a worker takes at a time (0: the default, 64); a call with fewer than two tasks' worth
// parses on the calling thread alone. For tests.
void hxSpreadSheetSetParallelParseTextsPerTask(int ACount);
// The texts given to their formulas without a parse on the calling thread so far: read on the
// workers or recognised as a shape read before (for tests).
qint64 hxSpreadSheetTextsParsedOnWorkers();
// Whether texts of a shape read before take its tree without a parse (the default; for tests).
void hxSpreadSheetSetRecognizeFormulaShapes(bool AValue);
