// Workbooks for the editing tests: a control with the history switched on, the native bytes of a
// workbook (what undo and redo must give back exactly) and a 10 x 10 block of numbers.
#pragma once

#include "platform/core/streams.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/native/native_format.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <memory>

namespace edittest {

struct TWorkbook {
  std::unique_ptr<ThxCustomSpreadSheet> Book = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& Sheet() const { return *Book->ActiveSheetAsTable(); }
  ThxSpreadSheetHistory& History() const { return static_cast<ThxSpreadSheetHistory&>(Book->History()); }

  TWorkbook()
  {
    Book->OptionsMetadata().BeginUpdate();
    Book->OptionsMetadata().Reset();
    Book->OptionsMetadata().CancelUpdate();
  }

  void EnableHistory() { Book->OptionsBehavior().SetHistory(true); }

  QByteArray Bytes() const
  {
    // The time stamp of the last change is no part of the comparison.
    Book->OptionsMetadata().BeginUpdate();
    Book->OptionsMetadata().SetDate(ThxSpreadSheetOptionsMetadata::mdLastModified, 0);
    Book->OptionsMetadata().CancelUpdate();
    hxMemoryStream stream;
    Book->SaveToStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>());
    // The save stamps the last-modified date (the next to last of the three closing dates).
    QByteArray data = stream.Data();
    if (data.size() >= 16) data.replace(data.size() - 16, 8, QByteArray(8, '\0'));
    return data;
  }

  // Row r, column c holds r * 100 + c for the 10 x 10 block at A1.
  void FillBlock(int ARows = 10, int AColumns = 10) const
  {
    for (int r = 0; r < ARows; ++r)
      for (int c = 0; c < AColumns; ++c) Sheet().CreateCell(r, c)->SetAsFloat(r * 100 + c);
  }

  // The number at a cell, -1 for no cell and -2 for an empty one.
  double Value(int ARow, int AColumn) const
  {
    ThxSpreadSheetCell* cell = Sheet().GetCell(ARow, AColumn);
    if (!cell) return -1;
    if (cell->IsEmpty()) return -2;
    return cell->AsFloat();
  }

  QString Text(int ARow, int AColumn) const
  {
    ThxSpreadSheetCell* cell = Sheet().GetCell(ARow, AColumn);
    if (!cell) return QString();
    if (cell->IsFormula()) return cell->AsFormula()->AsText();
    return cell->AsString();
  }
};

// Equal bytes, or where they first differ (a short message instead of two dumps).
inline ::testing::AssertionResult SameBytes(const QByteArray& AActual, const QByteArray& AExpected)
{
  if (AActual == AExpected) return ::testing::AssertionSuccess();
  qsizetype i = 0;
  while (i < AActual.size() && i < AExpected.size() && AActual[i] == AExpected[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << AActual.size() << " and " << AExpected.size() << ", first difference at " << i
                                       << ": " << AActual.mid(std::max<qsizetype>(0, i - 16), 48).toHex(' ').toStdString() << " | "
                                       << AExpected.mid(std::max<qsizetype>(0, i - 16), 48).toHex(' ').toStdString();
}

}  // namespace edittest
