#include "spreadsheet/formats/xls/xls_hyperlink.h"

#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/formats/xls/xls_record_writer.h"

namespace {
// Class ids as their 16 bytes are stored (the first three fields little-endian).
const QByteArray kStdLinkID = QByteArray::fromHex("d0c9ea79f9bace118c8200aa004ba90b");
const QByteArray kURLMonikerID = QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b");
const QByteArray kFileMonikerID = QByteArray::fromHex("0303000000000000c000000000000046");
const QByteArray kURLMonikerSerialID = QByteArray::fromHex("795881f43b1d7f48af2c825dc4852763");

enum : quint32 {
  hlHasMoniker = 0x01,
  hlIsAbsolute = 0x02,
  hlSiteGaveDisplayName = 0x04,
  hlHasLocation = 0x08,
  hlHasDisplayName = 0x10,
  hlHasGUID = 0x20,
  hlHasCreationTime = 0x40,
  hlHasFrameName = 0x80,
  hlMonikerSavedAsString = 0x100,
};

// An int32 count of UTF-16 units with the terminating null, then the units.
QString ReadCountedString(ThxXLSByteReader& AReader)
{
  const quint32 count = AReader.Cardinal();
  if (count > quint32(AReader.Remaining() / 2)) ThxXLSByteReader::Damaged();
  return hxXLSTextBeforeNull(AReader.Utf16(count));
}

void WriteCountedString(ThxXLSRecordWriter& AWriter, const QString& AText)
{
  AWriter.Integer(AText.size() + 1);
  for (QChar c : AText) AWriter.Word(c.unicode());
  AWriter.Word(0);
}

QString ReadURLMoniker(ThxXLSByteReader& AReader)
{
  const quint32 size = AReader.Cardinal();
  if (size > quint32(AReader.Remaining())) ThxXLSByteReader::Damaged();
  const int end = AReader.Position() + int(size);
  const QString url = hxXLSTextBeforeNull(AReader.Utf16(size / 2));
  AReader.SetPosition(end);
  return url;
}

QString ReadFileMoniker(ThxXLSByteReader& AReader)
{
  const int parents = AReader.Word();
  const quint32 ansiSize = AReader.Cardinal();
  if (ansiSize > quint32(AReader.Remaining())) ThxXLSByteReader::Damaged();
  QByteArray ansi = AReader.Bytes(ansiSize);
  const int null = int(ansi.indexOf('\0'));
  if (null >= 0) ansi.truncate(null);
  QString path = QString::fromLatin1(ansi);
  AReader.Skip(2 + 2 + 16 + 4);  // end server, version, reserved
  const quint32 extension = AReader.Cardinal();
  if (extension > 0) {
    if (extension > quint32(AReader.Remaining())) ThxXLSByteReader::Damaged();
    const int end = AReader.Position() + int(extension);
    const quint32 bytes = AReader.Cardinal();
    AReader.Skip(2);  // key
    if (bytes > quint32(end - AReader.Position())) ThxXLSByteReader::Damaged();
    // The Unicode path holds what the 8-bit one could not.
    path = AReader.Utf16(bytes / 2);
    AReader.SetPosition(end);
  }
  QString result;
  for (int i = 0; i < parents; ++i) result += QStringLiteral("..\\");
  return result + path;
}
}  // namespace

bool ThxBIFFHyperlinkHelper::HasURIScheme(const QString& AValue)
{
  const qsizetype colon = AValue.indexOf(u':');
  if (colon < 2 || !AValue[0].isLetter() || AValue[0].unicode() > 127) return false;
  for (qsizetype i = 1; i < colon; ++i) {
    const QChar c = AValue[i];
    if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.')) return false;
  }
  return true;
}

ThxXLSHyperlinkObject ThxBIFFHyperlinkHelper::Load(ThxXLSByteReader& AReader)
{
  ThxXLSHyperlinkObject result;
  AReader.Skip(16);  // class id
  AReader.Skip(4);   // stream version
  const quint32 flags = AReader.Cardinal();
  if (flags & hlHasDisplayName) {
    result.HasDisplayText = true;
    result.DisplayText = ReadCountedString(AReader);
  }
  if (flags & hlHasFrameName) ReadCountedString(AReader);
  QString target;
  bool known = true;
  if (flags & hlHasMoniker) {
    if (flags & hlMonikerSavedAsString)
      target = ReadCountedString(AReader);
    else {
      const QByteArray id = AReader.Bytes(16);
      if (id == kURLMonikerID)
        target = ReadURLMoniker(AReader);
      else if (id == kFileMonikerID)
        target = ReadFileMoniker(AReader);
      else
        known = false;  // its length is not known: nothing after it can be read
    }
  }
  if (known && (flags & hlHasLocation)) {
    const QString location = ReadCountedString(AReader);
    if (target.isEmpty())
      target = hxSpreadSheetFormulaTextWithPrefix(location);
    else if (!location.isEmpty())
      target += u'#' + location;
  }
  result.Value = target;
  return result;
}

QByteArray ThxBIFFHyperlinkHelper::Save(const ThxSpreadSheetHyperlink& AHyperlink)
{
  ThxXLSRecordWriter writer;
  writer.Bytes(kStdLinkID);
  writer.Integer(2);
  const bool hasDisplay = AHyperlink.AssignedValues().Contains(havDisplayText);
  const bool reference = AHyperlink.ValueType() == hvtReference;
  QString value = AHyperlink.Value();
  // A place inside another document ("target#location") keeps its location apart, as reading
  // joins them again.
  QString location;
  qsizetype mark = reference ? -1 : value.indexOf(u'#');
  if (mark == value.size() - 1) mark = -1;
  if (mark > 0) {
    location = value.mid(mark + 1);
    value.truncate(mark);
  }
  const bool url = !reference && (AHyperlink.ValueType() == hvtEMail || HasURIScheme(value));
  quint32 flags = 0;
  if (hasDisplay) flags |= hlHasDisplayName | hlSiteGaveDisplayName;
  if (reference || mark > 0) flags |= hlHasLocation;
  if (!reference) {
    flags |= hlHasMoniker;
    const bool absolutePath = value.startsWith(QStringLiteral("\\\\")) || (value.size() > 2 && value[1] == u':');
    if (url || absolutePath) flags |= hlIsAbsolute;
  }
  writer.Integer(flags);
  if (hasDisplay) WriteCountedString(writer, AHyperlink.DisplayText());
  if (reference) {
    WriteCountedString(writer, hxSpreadSheetFormulaTextWithoutPrefix(value));
    return writer.Data();
  }
  if (url) {
    writer.Bytes(kURLMonikerID);
    writer.Integer(2 * value.size() + 2 + 24);
    for (QChar c : value) writer.Word(c.unicode());
    writer.Word(0);
    writer.Bytes(kURLMonikerSerialID);
    writer.Integer(0);
    writer.Integer(0xABA5);
    if (mark > 0) WriteCountedString(writer, location);
    return writer.Data();
  }
  // A file: "..\" steps as the parent count, the path in 8 bits and, when it needs more, in UTF-16.
  QString path = value;
  int parents = 0;
  while (path.startsWith(QStringLiteral("..\\"))) {
    path = path.mid(3);
    ++parents;
  }
  writer.Bytes(kFileMonikerID);
  writer.Word(parents);
  QByteArray ansi;
  bool ascii = true;
  for (QChar c : path) {
    ascii = ascii && c.unicode() < 128;
    ansi.append(c.unicode() < 256 ? char(c.unicode()) : '?');
  }
  writer.Integer(ansi.size() + 1);
  writer.Bytes(ansi);
  writer.Byte(0);
  writer.Word(0xFFFF);
  writer.Word(0xDEAD);
  writer.Zeros(16 + 4);
  if (ascii)
    writer.Integer(0);
  else {
    writer.Integer(4 + 2 + 2 * path.size());
    writer.Integer(2 * path.size());
    writer.Word(3);
    for (QChar c : path) writer.Word(c.unicode());
  }
  if (mark > 0) WriteCountedString(writer, location);
  return writer.Data();
}
