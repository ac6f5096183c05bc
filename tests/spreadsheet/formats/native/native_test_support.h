// Helpers of the native format tests: workbooks, saving and loading, and files of older versions
// made field by field.
#pragma once

#include "platform/core/stream_fields.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/formats/native/native_format.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace nativetest {

// A new workbook without the creator and time stamp that a new document gets.
inline std::unique_ptr<ThxCustomSpreadSheet> NewWorkbook()
{
  auto book = ThxCustomSpreadSheet::Create<>();
  book->OptionsMetadata().BeginUpdate();
  book->OptionsMetadata().Reset();
  book->OptionsMetadata().CancelUpdate();
  return book;
}

inline QByteArray SaveNative(ThxCustomSpreadSheet& ABook)
{
  hxMemoryStream stream;
  ABook.SaveToStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>());
  return stream.Data();
}

inline void LoadNative(ThxCustomSpreadSheet& ABook, const QByteArray& AData)
{
  hxMemoryStream stream(AData);
  ABook.LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>());
}

// A small workbook as an older version of the format wrote it: one sheet "Old" with a number, a
// bold text, a blank cell, from version 4 a formula, a merge, a column group (version 5), a
// conditional-formatting rule of an unknown class (version 6), print options (version 12), a
// name, and metadata (version 15).
inline QByteArray MakeOldFile(quint32 AVersion)
{
  hxMemoryStream stream;
  hxStreamWriter w(stream, AVersion);
  const auto marker = [&] { w.WriteCardinal(hxNativeFormat::SectionMarker); };
  const auto protection = [&](const QString& APassword) {
    w.WriteBoolean(true);
    w.WriteWideString(APassword);
  };
  // A style record: Calibri 11 in the default colours, "GENERAL", bottom-aligned and locked.
  const auto style = [&](bool ABold) {
    w.WriteByte(1);
    w.WriteInteger(0x20000000);
    w.WriteInteger(11);
    w.WriteWideString(QStringLiteral("Calibri"));
    w.WriteByte(0);
    w.WriteByte(ABold ? 1 : 0);
    if (AVersion >= 10) w.WriteByte(0);
    w.WriteInteger(0x20000000);
    w.WriteInteger(0x20000000);
    w.WriteByte(0);
    for (int side = 0; side < 4; ++side) {
      w.WriteInteger(0x20000000);
      w.WriteByte(0);
      if (AVersion >= 16) w.WriteBoolean(false);
    }
    w.WriteWideString(QStringLiteral("GENERAL"));
    w.WriteInteger(0);
    w.WriteByte(0);
    w.WriteByte(2);
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteByte(1);
  };

  w.WriteRaw(QByteArrayLiteral("HXSSv2BF"));
  w.WriteInteger(qint32(AVersion));
  // Workbook options.
  marker();
  w.WriteInteger(dts1904);
  w.WriteInteger(0);
  if (AVersion >= 3) {
    for (bool value : {false, false, true, true, true, true, false, true}) w.WriteBoolean(value);
    w.WriteInteger(7);
  }
  if (AVersion >= 9) {
    w.WriteBoolean(false);
    protection(QStringLiteral("pw"));
  }
  // External links.
  marker();
  w.WriteInteger(1);
  w.WriteWideString(QStringLiteral("book2.xlsx"));
  // Styles: the default one and a bold one.
  marker();
  w.WriteInteger(2);
  style(false);
  style(true);
  // Sheets.
  marker();
  w.WriteInteger(1);
  marker();
  w.WriteWideString(QStringLiteral("ThxSpreadSheetTableView"));
  w.WriteWideString(QStringLiteral("Old"));
  w.WriteBoolean(true);
  w.WriteInteger(-1);
  w.WriteInteger(2);
  w.WriteInteger(150);
  w.WriteInteger(bFalse);
  w.WriteInteger(bDefault);
  w.WriteInteger(bDefault);
  if (AVersion >= 3) {
    w.WriteInteger(70);
    w.WriteInteger(18);
    w.WriteInteger(bDefault);
    w.WriteInteger(bDefault);
    w.WriteBoolean(true);
    w.WriteInteger(bDefault);
  }
  if (AVersion >= 13) w.WriteInteger(bTrue);
  if (AVersion >= 9) {
    w.WriteBoolean(false);
    for (int i = 1; i < 12; ++i) w.WriteBoolean(true);
    protection(QStringLiteral("pw"));
  }
  // Columns: one of its own width, and a group.
  marker();
  w.WriteInteger(70);
  w.WriteInteger(1);
  w.WriteInteger(2);
  w.WriteInteger(1);
  w.WriteBoolean(true);
  w.WriteBoolean(false);
  w.WriteInteger(120);
  if (AVersion >= 2) w.WriteBoolean(true);
  if (AVersion >= 5) {
    marker();
    w.WriteInteger(1);
    w.WriteInteger(1);
    w.WriteInteger(3);
    w.WriteBoolean(false);
    w.WriteInteger(0);
  }
  // Rows.
  marker();
  w.WriteInteger(18);
  w.WriteInteger(0);
  if (AVersion >= 5) {
    marker();
    w.WriteInteger(0);
  }
  // Cells of row 0.
  const bool withFormula = AVersion >= 4;
  w.WriteInteger(1);
  w.WriteInteger(0);
  w.WriteInteger(withFormula ? 4 : 3);
  w.WriteInteger(0);
  w.WriteInteger(0);
  w.WriteByte(cdtFloat);
  const double number = 2.5;
  w.WriteRaw(&number, 8);
  w.WriteRaw(QByteArray(2, '\x55'));
  w.WriteInteger(1);
  w.WriteInteger(1);
  w.WriteByte(cdtString);
  w.WriteInteger(0);
  w.WriteWideString(QStringLiteral("old"));
  w.WriteInteger(2);
  w.WriteInteger(0);
  w.WriteByte(cdtBlank);
  if (AVersion <= 8) w.WriteRaw(QByteArray(10, '\x77'));
  if (withFormula) {
    w.WriteInteger(3);
    w.WriteInteger(0);
    w.WriteByte(cdtFormula);
    if (AVersion >= 8) w.WriteVariant(Variant(5.0));
    w.WritePoint(TPoint(3, 0));
    w.WriteWideString(QStringLiteral("=A1*2"));
    w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteRect(TRect());
  }
  // Merged cells and selection.
  w.WriteInteger(1);
  w.WriteRect(TRect(4, 4, 5, 5));
  w.WriteInteger(1);
  w.WriteRect(TRect(0, 0, 0, 0));
  if (AVersion >= 6) {
    marker();
    w.WriteInteger(1);
    marker();
    w.WriteWideString(QStringLiteral("TUnknownRule"));
    w.WriteInteger(4 + 6);
    w.WriteRaw(QByteArray("\x01\x02\x03\x04\x05\x06", 6));
  }
  if (AVersion >= 12) {
    w.WriteByte(bDefault);
    w.WriteByte(bDefault);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 3; ++j) w.WriteWideString(i == 1 && j == 0 ? QStringLiteral("left") : QString());
      w.WriteBoolean(i == 1);
    }
    for (int value : {0, 0, 0}) w.WriteInteger(value);
    w.WriteByte(oppoDefault);
    w.WriteInteger(100);
    w.WriteByte(oppsmDefault);
    for (int i = 0; i < 6; ++i) w.WriteSingle(0);
    w.WriteBoolean(false);
    w.WriteInteger(0);
    w.WriteSingle(0);
    w.WriteSingle(0);
    w.WriteBoolean(false);
    w.WriteInteger(0);
    w.WriteInteger(0);
    for (int value : {int(bDefault), 3, int(bDefault), int(bDefault), int(opppDefault), int(bDefault)}) w.WriteByte(quint8(value));
    for (int i = 0; i < 3; ++i) {
      w.WriteRect(TRect());
      w.WriteBoolean(false);
      if (i == 0) w.WriteByte(psccNone);
    }
    for (int value : {int(pseiDefault), int(bDefault), int(bDefault)}) w.WriteByte(quint8(value));
  }
  // Drawing objects, then the active sheet.
  w.WriteInteger(0);
  w.WriteInteger(0);
  // Names.
  marker();
  w.WriteInteger(1);
  w.WriteWideString(QStringLiteral("Total"));
  w.WriteInteger(-1);
  w.WriteBoolean(true);
  w.WriteWideString(QStringLiteral("=Old!$A$1"));
  if (AVersion >= 14) w.WriteWideString(QStringLiteral("c"));
  if (AVersion >= 7) w.WriteInteger(0);
  if (AVersion >= 15) {
    for (int i = 0; i < 6; ++i) w.WriteWideString(i == 5 ? QStringLiteral("T") : QString());
    for (int i = 0; i < 3; ++i) w.WriteDateTime(i == 0 ? 40000.0 : 0.0);
  }
  return stream.Data();
}

}  // namespace nativetest
