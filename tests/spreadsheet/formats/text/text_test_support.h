// Reading CSV bytes into a fresh control and writing a control's active sheet as CSV or TXT.
#pragma once

#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/text/csv_format.h"
#include "spreadsheet/formats/text/txt_format.h"
#include "tests/spreadsheet/formats/format_test_support.h"
#include "tests/test_support.h"

#include <QStringList>

#include <memory>

namespace texttest {

using formattest::Message;
using formattest::Table;

// Restores the shared CSV settings when a test has changed them.
struct CSVSettingsScope {
  ThxSpreadSheetCSVFormatSettings Saved = hxSpreadSheetCSVDefaultSettings();
  ~CSVSettingsScope() { hxSpreadSheetCSVDefaultSettings().Assign(Saved); }
};

// Runs a reader over the bytes as the load frame does (cleared workbook, one update, reading state).
template <class TReader = ThxSpreadSheetCSVReader>
std::unique_ptr<ThxCustomSpreadSheet> LoadCSV(const QByteArray& ABytes, ThxSpreadSheetMessageTypes AIgnore = {ssmtWarning})
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  hxMemoryStream stream(ABytes);
  auto reader = std::make_unique<TReader>(spreadSheet.get(), &stream);
  reader->Initialize();
  reader->SetIgnoreMessages(AIgnore);
  formattest::ReadAsTheLoadFrame(*spreadSheet, std::move(reader));
  return spreadSheet;
}

// The sheet as lines of tab-separated cell descriptions: "" for no cell, else a type letter
// (s string, n number, b Boolean, d date, c currency, e error) and the raw text.
inline QStringList Describe(ThxSpreadSheetTableView& AView)
{
  QStringList lines;
  const TRect area = AView.Dimensions();
  for (int r = 0; r <= area.Bottom; ++r) {
    QStringList cells;
    for (int c = 0; c <= area.Right; ++c) {
      ThxSpreadSheetCell* cell = AView.GetCell(r, c);
      if (!cell) {
        cells << QString();
        continue;
      }
      QChar kind = u'?';
      switch (cell->DataType()) {
        case cdtString: kind = u's'; break;
        case cdtFloat:
        case cdtInteger: kind = u'n'; break;
        case cdtBoolean: kind = u'b'; break;
        case cdtDateTime: kind = u'd'; break;
        case cdtCurrency: kind = u'c'; break;
        case cdtError: kind = u'e'; break;
        default: break;
      }
      cells << kind + cell->AsString();
    }
    while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
    lines << cells.join(u'|');
  }
  return lines;
}

// The writer's whole output for the active sheet (settings of the writer adjusted by AConfigure).
template <class TWriter, class TConfigure>
QByteArray Write(ThxCustomSpreadSheet& ASpreadSheet, TConfigure&& AConfigure)
{
  hxMemoryStream stream;
  auto writer = std::make_unique<TWriter>(&ASpreadSheet, &stream);
  writer->Initialize();
  AConfigure(*writer);
  writer->WriteData();
  writer.reset();
  return stream.Data();
}

template <class TWriter>
QByteArray Write(ThxCustomSpreadSheet& ASpreadSheet)
{
  return Write<TWriter>(ASpreadSheet, [](TWriter&) {});
}

}  // namespace texttest
