// Reads each line of the bytes as the formula text of a cell in a small package, twice: with the
// texts parsed one after the other on the loading thread, and with every text handed to a worker of
// its own. Both must give the same cells, formulas and refusal. The workbook has a second sheet and
// defined names, so that texts the workers leave to the loading thread come among the others.
#include "fuzz/xlsx_fuzz_package.h"
#include "platform/core/worker_threads.h"
#include "spreadsheet/formulas/formula_parallel_parse.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>

namespace {

// A line as the text of an element: markup escaped, control characters (which no XML may hold)
// made spaces.
QByteArray ElementText(QString ALine)
{
  for (QChar& c : ALine)
    if (c.unicode() < 0x20) c = u' ';
  return ALine.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;")).toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (size > 1 << 16) return 0;
  const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
  if (lines.size() > 3000) return 0;
  QByteArray rows;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray n = QByteArray::number(i + 1);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"C" + n + "\"><f>" + ElementText(lines[i]) + "</f><v>0</v></c></row>";
  }
  const QByteArray main = QByteArray("<worksheet ") + hxfuzz::kNs + "><sheetData>" + rows + "</sheetData></worksheet>";
  const QByteArray second = QByteArray("<worksheet ") + hxfuzz::kNs +
                            "><sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\"><f>S!A1*2</f><v>0</v></c></row></sheetData></worksheet>";
  const QByteArray names = "<definedNames><definedName name=\"Rate\">0.5</definedName>"
                           "<definedName name=\"Local\" localSheetId=\"0\">S!$A$1:$A$3</definedName></definedNames>";
  const QByteArray package = hxfuzz::Package(main, second, names);
  hxSetWorkerThreadLimit(1);
  const QString serial = hxfuzz::Loaded(package);
  hxSetWorkerThreadLimit(4);
  hxSpreadSheetSetParallelParseTextsPerTask(1);
  const QString parallel = hxfuzz::Loaded(package);
  hxSpreadSheetSetParallelParseTextsPerTask(0);
  hxSetWorkerThreadLimit(0);
  hxfuzz::AbortIfDifferent(serial, parallel, "serial", "on workers");
  return 0;
}
