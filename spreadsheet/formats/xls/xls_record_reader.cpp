/*
 * Turns the pieces of a workbook stream into one current record at a time, then decodes typed
 * fields and strings from its bytes. The record reader takes a header first, after which the
 * record is either loaded with its continuation parts or skipped. Loading either points into the
 * source or builds a glued, possibly decrypted copy, and records where each part ends. The field
 * reader keeps only a position and a part index over that shared record, so it has to be reset
 * whenever another record is loaded. Its string decoding uses the part ends to find the option
 * byte repeated at each boundary.
 */
#include "spreadsheet/formats/xls/xls_record_reader.h"

#include "platform/core/resource_strings.h"
#include "spreadsheet/formats/xls/ole/xls_encryption.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"

#include <algorithm>
#include <cstring>

namespace {
const hxResourceString shxXLSDamagedRecord{"shxXLSDamagedRecord",
                                           QStringLiteral("The file is damaged: a record of the workbook stream is shorter than its fields")};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

ThxXLSRecordReader::ThxXLSRecordReader(const QByteArray& ASource)
  : ThxXLSRecordReader(std::vector<ThxXLSStreamPiece>{{ASource.constData(), ASource.size()}})
{
}

// Keeps pointers only, so the bytes behind the pieces must outlive the reader. Empty pieces are
// dropped, which keeps the start offsets strictly increasing for the search in PieceAt.
ThxXLSRecordReader::ThxXLSRecordReader(std::vector<ThxXLSStreamPiece> APieces)
{
  for (const ThxXLSStreamPiece& piece : APieces)
    if (piece.Size > 0) {
      FPieces.push_back(piece);
      FPieceStarts.push_back(FSourceSize);
      FSourceSize += piece.Size;
    }
  if (!FPieces.empty()) {
    FPieceData = FPieces[0].Data;
    FPieceSize = FPieces[0].Size;
  }
}

// Updates FPiece and the cached data, start and size together, because SourceWord and Initialize
// read the cache directly. The search takes the last start not above APosition: with starts 0, 512
// and 1024, position 700 finds index 2, less one gives piece 1.
const ThxXLSStreamPiece& ThxXLSRecordReader::PieceAt(qint64 APosition)
{
  // Records are read in order: the piece of the last access or the next one, else a search.
  if (APosition < FPieceStarts[FPiece] || APosition >= FPieceStarts[FPiece] + FPieces[FPiece].Size) {
    if (FPiece + 1 < FPieces.size() && APosition >= FPieceStarts[FPiece + 1] &&
        APosition < FPieceStarts[FPiece + 1] + FPieces[FPiece + 1].Size)
      ++FPiece;
    else
      FPiece = std::size_t(std::upper_bound(FPieceStarts.begin(), FPieceStarts.end(), APosition) - FPieceStarts.begin()) - 1;
    FPieceData = FPieces[FPiece].Data;
    FPieceStart = FPieceStarts[FPiece];
    FPieceSize = FPieces[FPiece].Size;
  }
  return FPieces[FPiece];
}

quint16 ThxXLSRecordReader::SourceWordAcross(qint64 APosition)
{
  const ThxXLSStreamPiece& piece = PieceAt(APosition);
  // FPiece is valid for this position only after the PieceAt call above.
  const qint64 offset = APosition - FPieceStarts[FPiece];
  if (offset + 2 <= piece.Size) return hxXLSWordOf(piece.Data + offset);
  // The word's two bytes lie in different pieces, so they are gathered first.
  char bytes[2];
  CopySource(bytes, APosition, 2);
  return hxXLSWordOf(bytes);
}

void ThxXLSRecordReader::CopySource(char* ATarget, qint64 APosition, int ACount)
{
  // A count of 0 looks up no piece, so an empty record at the very end of the stream, or an empty
  // stream, is fine.
  while (ACount > 0) {
    const ThxXLSStreamPiece& piece = PieceAt(APosition);
    const qint64 offset = APosition - FPieceStarts[FPiece];
    const int count = int(std::min<qint64>(ACount, piece.Size - offset));
    std::memcpy(ATarget, piece.Data + offset, std::size_t(count));
    ATarget += count;
    APosition += count;
    ACount -= count;
  }
}

void ThxXLSRecordReader::RaiseAtEnd() { ThxXLSReader::RaiseDamaged(); }

void ThxXLSRecordReader::ReadPart(int ACount)
{
  // A part that runs past the stream's end is what the stream holds.
  const int count = int(std::min<qint64>(ACount, std::max<qint64>(0, FSourceSize - FSourcePosition)));
  const int total = FParts.empty() ? 0 : FParts.back();
  // Part ends are cumulative: parts of 8224 and 100 bytes give 8224 and 8324.
  FParts.push_back(total + count);
  FData.resize(total + count);
  char* target = FData.data() + total;
  CopySource(target, FSourcePosition, count);
  if (FDecrypt) {
    // Some records stay plain (BOF, FILEPASS and a few more) and BOUNDSHEET keeps its stream
    // offset plain; CONTINUE parts are encrypted whole.
    const int plain = FParts.size() == 1 ? hxXLSEncryptedDataOffset(FRecordID) : 0;
    // A negative offset leaves the whole part as it is. With an offset of 4 and 20 bytes, the last
    // 16 are decrypted at stream position + 4. The decryptor gets the size from the header, even
    // when the stream ends early, and FSourcePosition must still be the start of the part here.
    if (plain >= 0 && count > plain) FDecrypt(target + plain, count - plain, FSourcePosition + plain, ACount);
  }
  FSourcePosition += count;
}

void ThxXLSRecordReader::InitializeAcross()
{
  FData.resize(0);
  FBytes = nullptr;
  FParts.clear();
  // Room for every part at once: a large record (the SST) comes in hundreds of parts.
  qint64 total = FSize;
  bool continued = false;
  // Walks the headers only, without moving FSourcePosition, to learn the total size and whether
  // anything has to be glued.
  for (qint64 position = FSourcePosition + FSize; position <= FSourceSize - 4;) {
    const quint16 id = SourceWord(position);
    if (id != hxXLSRecord::CONTINUE && !(FRecordID == hxXLSRecord::MSODRAWINGGROUP && id == hxXLSRecord::MSODRAWINGGROUP)) break;
    const int size = SourceWord(position + 2);
    total += size;
    position += 4 + size;
    continued = true;
  }
  if (!continued && !FDecrypt && FSize > 0 && FSourcePosition + FSize <= FSourceSize) {
    // The header scan may have moved the cached piece onward, so the piece with the record's first
    // byte is made current again before FPieceStart is used.
    PieceAt(FSourcePosition);
    const qint64 offset = FSourcePosition - FPieceStart;
    if (offset + FSize <= FPieceSize) {
      FBytes = FPieceData + offset;
      FParts.push_back(FSize);
      FSourcePosition += FSize;
      return;
    }
  }
  // Sizes come from the headers and may claim more than the stream holds, hence the cap.
  FData.reserve(qsizetype(std::min<qint64>(total, FSourceSize)));
  ReadPart(FSize);
  while (!AtEnd()) {
    const quint16 id = SourceWord(FSourcePosition);
    if (id != hxXLSRecord::CONTINUE && !(FRecordID == hxXLSRecord::MSODRAWINGGROUP && id == hxXLSRecord::MSODRAWINGGROUP)) break;
    const int size = SourceWord(FSourcePosition + 2);
    FSourcePosition += 4;
    ReadPart(size);
  }
  // From here on the size is that of the glued data, no longer the one in the header.
  FSize = FParts.back();
}

// Belongs after PrepareRecord and in place of Initialize, which already moves past the data and
// changes FSize. Unlike Initialize, it stops at a repeated MSODRAWINGGROUP, which then comes up as
// the next record.
void ThxXLSRecordReader::SkipRecord()
{
  FSourcePosition = std::min<qint64>(FSourcePosition + FSize, FSourceSize);
  while (!AtEnd()) {
    const quint16 id = SourceWord(FSourcePosition);
    if (id != hxXLSRecord::CONTINUE) break;
    const int size = SourceWord(FSourcePosition + 2);
    FSourcePosition = std::min<qint64>(FSourcePosition + 4 + size, FSourceSize);
  }
  FData.resize(0);
  FBytes = nullptr;
  FParts.clear();
  FSize = 0;
}

// ---------------------------------------------------------------------------------------------
// Fields

void ThxXLSReader::RaiseDamaged() { throw EhxSpreadSheetReaderError(shxXLSDamagedRecord); }

void ThxXLSReader::SetPosition(int AValue)
{
  // The position just past the last byte is allowed; a read from there raises.
  if (AValue < 0 || AValue > Size()) RaiseDamaged();
  // XLS_ReadString only moves the part index forward, so going back restarts it at the first part.
  // After a forward move it catches up by itself.
  if (AValue < FPosition) FCurrentPart = 0;
  FPosition = AValue;
}

QByteArray ThxXLSReader::ReadBytes(int ACount)
{
  // Also rejects a negative count, which QByteArray would take as a request to measure a
  // null-terminated string. The result is a copy and stays valid after the next record is read.
  Need(ACount);
  QByteArray result(FRecord.Bytes() + FPosition, ACount);
  FPosition += ACount;
  return result;
}

void ThxXLSReader::Skip(int ACount)
{
  Need(ACount);
  FPosition += ACount;
}

quint8 ThxXLSReader::GetByteByIndex(int AIndex) const { return ByteAt(AIndex); }
quint16 ThxXLSReader::GetWordByIndex(int AIndex) const { return WordAt(2 * AIndex); }
qint32 ThxXLSReader::GetIntegerByIndex(int AIndex) const { return IntegerAt(4 * AIndex); }

TRect ThxXLSReader::XLS_ReadREF()
{
  // Both rows come before both columns, so the order of the reads matters.
  TRect result;
  result.Top = ReadWord();
  result.Bottom = ReadWord();
  result.Left = ReadWord();
  result.Right = ReadWord();
  return result;
}

TRect ThxXLSReader::XLS_ReadSimpleREF()
{
  TRect result;
  result.Top = ReadWord();
  result.Bottom = ReadWord();
  result.Left = ReadByte();
  result.Right = ReadByte();
  return result;
}

// Decodes part by part, as the character width may change at each boundary. With 5 UTF-16
// characters and 4 bytes left in the part, 2 are taken, the next option byte is read, and the
// other 3 follow in the width it gives.
QString ThxXLSReader::XLS_ReadString(quint8 AOptions, int ALength)
{
  if (ALength <= 0) return QString();
  // The characters go straight into a string of their final length, whatever parts they span.
  QString result(ALength, Qt::Uninitialized);
  char16_t* target = reinterpret_cast<char16_t*>(result.data());
  quint8 options = AOptions;
  int remaining = ALength;
  const std::vector<int>& parts = FRecord.Parts();
  const std::size_t last = parts.empty() ? 0 : parts.size() - 1;
  while (remaining > 0) {
    while (FCurrentPart < last && parts[FCurrentPart] < FPosition) ++FCurrentPart;
    if (FCurrentPart < last && parts[FCurrentPart] == FPosition) {
      // The characters go on in the next part, which begins with its own option byte.
      options = ReadByte();
      ++FCurrentPart;
      continue;
    }
    const int c = (options & 1) ? 2 : 1;
    int available = remaining;
    // Only whole characters before the boundary count; in the last part, Need below catches a
    // string that is too long.
    if (FCurrentPart < last) available = std::min(remaining, (parts[FCurrentPart] - FPosition) / c);
    if (available == 0) {
      // An odd byte before the boundary: passed over.
      FPosition = parts[FCurrentPart];
      continue;
    }
    Need(available * c);
    const char* data = FRecord.Bytes() + FPosition;
    // 8-bit characters go through quint8, so byte 0xE9 becomes U+00E9 and is not sign-extended.
    if (c == 2)
      std::memcpy(target, data, std::size_t(available) * 2);
    else
      for (int i = 0; i < available; ++i) target[i] = char16_t(quint8(data[i]));
    target += available;
    FPosition += available * c;
    remaining -= available;
  }
  return result;
}

QString ThxXLSReader::XLS_ReadSimpleString(int AOffset)
{
  SetPosition(AOffset);
  const int count = ReadByte();
  const quint8 options = ReadByte();
  return XLS_ReadString(options, count);
}

QString ThxXLSReader::XLS_ReadUnicodeString()
{
  const int count = ReadWord();
  const quint8 options = ReadByte();
  return XLS_ReadString(options, count);
}

ThxXLSRichString ThxXLSReader::XLS_ReadSharedString()
{
  ThxXLSRichString result;
  XLS_ReadSharedString(result);
  return result;
}

void ThxXLSReader::XLS_ReadSharedString(ThxXLSRichString& AString)
{
  AString.Runs.clear();
  const int count = ReadWord();
  const quint8 options = ReadByte();
  // Both optional sizes precede the characters, though what they measure follows them. Count 3,
  // options 8 and one run take 2 + 1 + 2 + 3 + 4 = 12 bytes.
  const int runs = (options & 8) ? ReadWord() : 0;
  const qint32 extension = (options & 4) ? ReadInteger() : 0;
  AString.Text = XLS_ReadString(options, count);
  if (runs > 0) {
    // Checks all runs at once, before memory is reserved. They are read straight across part
    // boundaries, since only characters are preceded there by a repeated option byte.
    Need(runs * 4);
    AString.Runs.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
      const int ich = ReadWord();
      const int ifnt = ReadWord();
      AString.Runs.emplace_back(ich, ifnt);
    }
  }
  if (extension < 0) RaiseDamaged();
  Skip(extension);
}
