// The body shared by the fuzz targets of the packaged readers (XLSX, ODS): the bytes go through
// the format's content check, which must never raise nor move the stream, and then through the
// reader into one workbook, which either loads them or refuses them with one of the engine's
// exceptions.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

template <class TFormat, class TReader>
int hxFuzzPackedReader(const std::uint8_t* AData, std::size_t ASize)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (ASize > 1 << 20) return 0;
  hxMemoryStream input(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
  (void)hxSpreadSheetFormatClass<TFormat>()->CanReadFromStream(input);
  if (input.Position() != 0) std::abort();
  // One workbook for the whole run: making a workbook costs more than reading most inputs.
  static auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  spreadSheet->BeginUpdate();
  spreadSheet->IncludeState(sssReading);
  try {
    auto reader = std::make_unique<TReader>(spreadSheet.get(), &input);
    reader->Initialize();
    reader->ReadData();
  } catch (const EhxException&) {
  }
  spreadSheet->ExcludeState(sssReading);
  try {
    spreadSheet->CancelUpdate();
  } catch (const EhxException&) {
  }
  return 0;
}
