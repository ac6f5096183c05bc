// The native binary workbook format (".bin"): the whole workbook in one little-endian stream of
// fixed fields. It is the first registered format, the format the control saves with when given
// none and the format of the backup the load frame keeps while another file is read.
//
// Versions: files of versions 1 to 19 are read, version 19 is written. Version 17 adds to 16 the
// area of every array formula (the formula record's Reference) and stores protection as it is held
// (the 16-bit key or the strong hash) instead of a password text. Its protection-info record:
// Boolean present, then Byte kind: 0 the key (Word), 1 the strong hash (Byte algorithm, Integer
// length and the hash bytes, Integer length and the salt bytes, Integer spin count).
// Version 18 keeps with each external link what its formulas read of the other workbook: after the
// target, Integer sheet count and per sheet its name (WideString), its refresh error (Boolean),
// Integer cell count and per cell Integer row, Integer column, Byte error code (the formula error
// ordinal, 0 none) and, without an error, the value as a tagged variant; then Integer name count
// and per name the name and its formula text (WideStrings) and the Integer index of the sheet it
// belongs to (-1 the workbook).
// Version 19 adds after each defined name's comment a Boolean: the name is hidden (it resolves in
// formulas but stays out of the lists of names).
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"

#include <QByteArray>

namespace hxNativeFormat {
// "HXSSv2BF", then an Integer version.
inline const QByteArray Signature = QByteArrayLiteral("HXSSv2BF");
inline constexpr int HeaderSize = 12;
inline constexpr quint32 MinVersion = 1;
inline constexpr quint32 Version = 19;
// The Cardinal before every section: the bytes "BFS ".
inline constexpr quint32 SectionMarker = 0x20534642;
// The class name of worksheets.
inline constexpr char TableViewClassName[] = "ThxSpreadSheetTableView";
// The twelve sheet permissions in the order the file keeps them.
inline constexpr ThxSpreadSheetSheetProtectionOptions::TPermission FilePermissionOrder[] = {
  ThxSpreadSheetSheetProtectionOptions::pAllowDeleteColumns,     ThxSpreadSheetSheetProtectionOptions::pAllowDeleteRows,
  ThxSpreadSheetSheetProtectionOptions::pAllowResizeColumns,     ThxSpreadSheetSheetProtectionOptions::pAllowEditContainers,
  ThxSpreadSheetSheetProtectionOptions::pAllowEditHyperlinks,    ThxSpreadSheetSheetProtectionOptions::pAllowResizeRows,
  ThxSpreadSheetSheetProtectionOptions::pAllowFormatCells,       ThxSpreadSheetSheetProtectionOptions::pAllowInsertColumns,
  ThxSpreadSheetSheetProtectionOptions::pAllowInsertRows,        ThxSpreadSheetSheetProtectionOptions::pAllowSelectLockedCells,
  ThxSpreadSheetSheetProtectionOptions::pAllowSelectUnlockedCells, ThxSpreadSheetSheetProtectionOptions::pAllowSort,
};
}  // namespace hxNativeFormat

class ThxSpreadSheetBinaryFormat : public ThxSpreadSheetCustomFormat {
public:
  // A 12-byte header with the signature and a version that can be read. Never raises; the stream
  // position is kept.
  bool CanReadFromStream(hxStream& AStream) const override;
  // Formulas are stored as text written and parsed with the invariant settings.
  std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() const override;
  QString GetExt() const override { return QStringLiteral(".bin"); }
  // The reader takes its stream from start to end (a skip goes forward): a file is read as it is
  // parsed, without a copy of it in memory.
  bool ReadsStreamInOrder() const override { return true; }
  ThxSpreadSheetCustomReaderClass GetReader() const override;
  ThxSpreadSheetCustomWriterClass GetWriter() const override;
};

// Registers the format (it must come before every other format) and makes it the repository's
// native format; unregistering forgets both.
void RegisterNativeFormat();
void UnregisterNativeFormat();
