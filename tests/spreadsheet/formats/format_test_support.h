// Helpers shared by the tests of the file formats: running a reader as the load frame does, the
// table sheets of a control, and the message of a failure.
#pragma once

#include "platform/core/hx_exception.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <QString>

#include <functional>
#include <memory>

namespace formattest {

// As the load frame runs a reader: one update and the reading state around the read, the reader
// freed before the update ends; a failing read cancels the update.
template <class TReader>
void ReadAsTheLoadFrame(ThxCustomSpreadSheet& ASpreadSheet, std::unique_ptr<TReader> AReader)
{
  ASpreadSheet.BeginUpdate();
  ASpreadSheet.IncludeState(sssReading);
  try {
    AReader->ReadData();
  } catch (...) {
    ASpreadSheet.ExcludeState(sssReading);
    ASpreadSheet.CancelUpdate();
    throw;
  }
  AReader.reset();
  ASpreadSheet.ExcludeState(sssReading);
  ASpreadSheet.EndUpdate();
}

inline ThxSpreadSheetTableView* Table(ThxCustomSpreadSheet& ASpreadSheet, int AIndex = 0)
{
  return static_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(AIndex));
}

// The message of the spreadsheet exception AProc raises; empty when it raises none.
inline QString Message(const std::function<void()>& AProc)
{
  try {
    AProc();
  } catch (const EhxException& E) {
    return E.Message();
  }
  return QString();
}

}  // namespace formattest
