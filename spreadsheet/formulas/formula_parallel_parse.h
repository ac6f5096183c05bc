// Many formula texts parsed at once, as a file's formulas are loaded: the texts are read into trees
// on the worker threads, and the trees given to their formulas in order on the calling thread, so
// that every formula ends as parsing the texts one after the other leaves it (the same trees,
// errors, shapes shared and changes reported).
//
// A worker reads only the text and the settings: a text that names a sheet, an external workbook
// or (in a workbook that has names) a name, and any text whose parse raises, is parsed again on
// the calling thread in its turn. A tree whose shape is known already is freed by the worker that
// made it (its pool keeps the memory for the next texts); the others go to their formulas.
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
// The texts whose trees workers have given to their formulas so far (for tests).
qint64 hxSpreadSheetTextsParsedOnWorkers();
