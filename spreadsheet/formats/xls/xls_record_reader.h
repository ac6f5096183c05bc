// The BIFF8 record stream on reading: the records of a workbook stream one at a time, each with
// its CONTINUE records glued on (and decrypted part by part when the workbook is encrypted), and
// typed little-endian access to the fields of the current record, strings that run across
// CONTINUE boundaries included.
//
// Every read is checked against the record's data: reading past its end raises the reader error
// "The file is damaged", which ends the load.
#pragma once

#include "platform/core/geometry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Little-endian fields of a record's bytes.
inline quint16 hxXLSWordOf(const char* AData) { return quint16(quint8(AData[0]) | (quint8(AData[1]) << 8)); }
inline qint32 hxXLSIntegerOf(const char* AData)
{
  return qint32(quint32(quint8(AData[0])) | (quint32(quint8(AData[1])) << 8) | (quint32(quint8(AData[2])) << 16) |
                (quint32(quint8(AData[3])) << 24));
}

// Decrypts ACount bytes in place that begin at AStreamOffset of the workbook stream; ARecordSize is
// the data size its record header gives (that of the CONTINUE part for a continued record).
using ThxXLSDecryptProc = std::function<void(char* AData, int ACount, qint64 AStreamOffset, int ARecordSize)>;

namespace hxXLSRecord {
inline constexpr quint16 CONTINUE = 0x003C;
inline constexpr quint16 BOF = 0x0809;
inline constexpr quint16 EOF_ = 0x000A;
inline constexpr quint16 BOUNDSHEET = 0x0085;
inline constexpr quint16 FILEPASS = 0x002F;
inline constexpr quint16 MSODRAWINGGROUP = 0x00EB;
}  // namespace hxXLSRecord

// One rich string as the record holds it: the text and its formatting runs (character index,
// BIFF font index), mapped to fonts once those are known.
struct ThxXLSRichString {
  QString Text;
  std::vector<std::pair<int, int>> Runs;
};

// A run of bytes of the workbook stream as it lies in memory (not owned).
struct ThxXLSStreamPiece {
  const char* Data = nullptr;
  qint64 Size = 0;
};

class ThxXLSRecordReader {
public:
  // ASource: the workbook stream (not owned; it must outlive the reader).
  explicit ThxXLSRecordReader(const QByteArray& ASource);
  // The workbook stream in pieces, in their order (the sectors of a compound document that are
  // not all in one run): read where they lie, without first copying them together.
  explicit ThxXLSRecordReader(std::vector<ThxXLSStreamPiece> APieces);

  // Fewer than 4 bytes left: the end of the record stream (a shorter tail is ignored).
  bool AtEnd() const { return FSourcePosition > FSourceSize - 4; }
  qint64 SourcePosition() const { return FSourcePosition; }
  qint64 SourceSize() const { return FSourceSize; }

  // Reads the next record's header.
  void PrepareRecord()
  {
    FStartPosition = FSourcePosition;
    if (AtEnd()) RaiseAtEnd();
    FRecordID = SourceWord(FSourcePosition);
    FSize = SourceWord(FSourcePosition + 2);
    FSourcePosition += 4;
  }
  // Reads the record with its CONTINUE parts (repeated MSODRAWINGGROUP records glued too) and
  // decrypts them when a decryptor is set; the read position is 0 afterwards.
  void Initialize()
  {
    // Most records: plain, within the piece of the last access, and followed by a record of
    // another kind (its id lies in the piece too) are read where they lie.
    const qint64 offset = FSourcePosition - FPieceStart, end = offset + FSize;
    if (!FDecrypt && FSize > 0 && offset >= 0 && end + 2 <= FPieceSize) {
      const quint16 next = hxXLSWordOf(FPieceData + end);
      if (next != hxXLSRecord::CONTINUE && next != hxXLSRecord::MSODRAWINGGROUP) {
        FBytes = FPieceData + offset;
        FParts.clear();
        FParts.push_back(FSize);
        FSourcePosition += FSize;
        return;
      }
    }
    InitializeAcross();
  }
  // Moves past the record and its CONTINUE records without reading them.
  void SkipRecord();

  quint16 RecordID() const { return FRecordID; }
  // The glued data size once initialised.
  int Size() const { return FSize; }
  qint64 StartPosition() const { return FStartPosition; }
  // The record's bytes as an array of their own (a record read where it lies is copied on the
  // first call).
  const QByteArray& Data() const
  {
    if (FBytes) {
      FData = QByteArray(FBytes, FSize);
      FBytes = nullptr;
    }
    return FData;
  }
  // The record's Size() bytes, where they lie: valid until the next record is read.
  const char* Bytes() const { return FBytes ? FBytes : FData.constData(); }
  // For each part, the number of data bytes up to its end.
  const std::vector<int>& Parts() const { return FParts; }

  void SetDecryptor(ThxXLSDecryptProc AProc) { FDecrypt = std::move(AProc); }
  bool HasDecryptor() const { return bool(FDecrypt); }

private:
  // Initialize for any record: one glued from parts, decrypted, or across pieces.
  void InitializeAcross();
  [[noreturn]] static void RaiseAtEnd();
  void ReadPart(int ACount);
  // The stream's word at APosition (APosition + 2 lies within the stream): read where it lies when
  // within the piece of the last access (records are read in order), else through PieceAt.
  quint16 SourceWord(qint64 APosition)
  {
    const qint64 offset = APosition - FPieceStart;
    if (offset >= 0 && offset + 2 <= FPieceSize) return hxXLSWordOf(FPieceData + offset);
    return SourceWordAcross(APosition);
  }
  quint16 SourceWordAcross(qint64 APosition);
  // ACount bytes of the stream from APosition on into ATarget.
  void CopySource(char* ATarget, qint64 APosition, int ACount);
  // The piece that holds APosition (which lies within the stream).
  const ThxXLSStreamPiece& PieceAt(qint64 APosition);

  std::vector<ThxXLSStreamPiece> FPieces;
  std::vector<qint64> FPieceStarts;  // the stream offset of each piece
  std::size_t FPiece = 0;            // the piece of the last access
  // That piece's bytes, stream offset and size.
  const char* FPieceData = nullptr;
  qint64 FPieceStart = 0, FPieceSize = 0;
  qint64 FSourceSize = 0;
  qint64 FSourcePosition = 0;
  quint16 FRecordID = 0;
  int FSize = 0;
  qint64 FStartPosition = 0;
  // A plain record of one part within one piece is read where it lies (FBytes); any other is
  // copied into FData.
  mutable QByteArray FData;
  mutable const char* FBytes = nullptr;
  std::vector<int> FParts;
  ThxXLSDecryptProc FDecrypt;
};

// The field reader over the current record.
class ThxXLSReader {
public:
  explicit ThxXLSReader(ThxXLSRecordReader& ARecord) : FRecord(ARecord) {}

  ThxXLSRecordReader& XLSRecord() const { return FRecord; }
  int Position() const { return FPosition; }
  void SetPosition(int AValue);
  int Size() const { return FRecord.Size(); }
  int Remaining() const { return Size() - FPosition; }
  // Starts at the beginning of the record (after Initialize).
  void Reset() { FPosition = 0; FCurrentPart = 0; }

  quint8 ReadByte()
  {
    Need(1);
    return quint8(FRecord.Bytes()[FPosition++]);
  }
  quint16 ReadWord()
  {
    Need(2);
    const quint16 result = hxXLSWordOf(FRecord.Bytes() + FPosition);
    FPosition += 2;
    return result;
  }
  qint32 ReadInteger()
  {
    Need(4);
    const qint32 result = hxXLSIntegerOf(FRecord.Bytes() + FPosition);
    FPosition += 4;
    return result;
  }
  double ReadDouble()
  {
    Need(8);
    double result;
    std::memcpy(&result, FRecord.Bytes() + FPosition, 8);
    FPosition += 8;
    return result;
  }
  QByteArray ReadBytes(int ACount);
  void Skip(int ACount);

  // Element AIndex of its width (byte offset AIndex, 2 * AIndex, 4 * AIndex); the position stays.
  quint8 GetByteByIndex(int AIndex) const;
  quint16 GetWordByIndex(int AIndex) const;
  qint32 GetIntegerByIndex(int AIndex) const;
  // At a byte offset; the position stays.
  quint8 ByteAt(int AOffset) const
  {
    NeedAt(AOffset, 1);
    return quint8(FRecord.Bytes()[AOffset]);
  }
  quint16 WordAt(int AOffset) const
  {
    NeedAt(AOffset, 2);
    return hxXLSWordOf(FRecord.Bytes() + AOffset);
  }
  qint32 IntegerAt(int AOffset) const
  {
    NeedAt(AOffset, 4);
    return hxXLSIntegerOf(FRecord.Bytes() + AOffset);
  }
  double DoubleAt(int AOffset) const
  {
    NeedAt(AOffset, 8);
    double result;
    std::memcpy(&result, FRecord.Bytes() + AOffset, 8);
    return result;
  }

  // rwFirst, rwLast, colFirst, colLast as four words (Top, Bottom, Left, Right).
  TRect XLS_ReadREF();
  // rwFirst, rwLast as words, colFirst, colLast as bytes.
  TRect XLS_ReadSimpleREF();
  // The RK number at data offset AOffset.
  double XLS_ReadRKValue(int AOffset) const { return DecodeRK(IntegerAt(AOffset)); }
  static double DecodeRK(qint32 AValue)
  {
    double result;
    if (AValue & 2)
      result = double(AValue >> 2);
    else {
      const quint64 bits = quint64(quint32(AValue) & 0xFFFFFFFCu) << 32;
      std::memcpy(&result, &bits, 8);
    }
    if (AValue & 1) result /= 100;
    return result;
  }
  // ALength characters at the position; bit 0 of AOptions: UTF-16, else 8-bit (Latin-1, as BIFF8
  // compresses). A string that runs into a CONTINUE takes its option byte from there.
  QString XLS_ReadString(quint8 AOptions, int ALength);
  // At data offset AOffset: a 1-byte count, an option byte and the characters.
  QString XLS_ReadSimpleString(int AOffset);
  // At the position: a 2-byte count, an option byte and the characters.
  QString XLS_ReadUnicodeString();
  // The SST form: count, options, run count, extension size, characters, runs; the phonetic
  // block is skipped.
  ThxXLSRichString XLS_ReadSharedString();
  // The same into AString (its run list is reused, its text replaced).
  void XLS_ReadSharedString(ThxXLSRichString& AString);

  // Raises the reader error of a damaged record.
  [[noreturn]] static void RaiseDamaged();

private:
  void Need(int ACount) const
  {
    if (ACount < 0 || FPosition < 0 || qint64(FPosition) + ACount > Size()) RaiseDamaged();
  }
  void NeedAt(int AOffset, int ACount) const
  {
    if (AOffset < 0 || AOffset + ACount > Size()) RaiseDamaged();
  }

  ThxXLSRecordReader& FRecord;
  int FPosition = 0;
  std::size_t FCurrentPart = 0;
};
