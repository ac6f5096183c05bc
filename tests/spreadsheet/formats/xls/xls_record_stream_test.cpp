#include "spreadsheet/formats/xls/xls_record_reader.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/formats/xls/xls_test_support.h"

#include <gtest/gtest.h>

using xlstest::Bytes;

namespace {
// The first record of the stream, initialised.
struct TFirstRecord {
  explicit TFirstRecord(const QByteArray& AData) : Source(AData), Records(Source), Fields(Records)
  {
    Records.PrepareRecord();
    Records.Initialize();
    Fields.Reset();
  }
  QByteArray Source;
  ThxXLSRecordReader Records;
  ThxXLSReader Fields;
};
}  // namespace

TEST(XLSRecordStream, RKNumbers)
{
  const struct {
    quint32 Bits;
    double Value;
  } cases[] = {{0x00000002, 0}, {0x00000006, 1}, {0x00000192, 100}, {0x00000193, 1}, {0x3FF00000, 1.0}, {0x3FF00001, 0.01},
               {0xFFFFFFFE, -1}, {0xC0000000, -2.0}};
  for (const auto& item : cases) EXPECT_DOUBLE_EQ(ThxXLSReader::DecodeRK(qint32(item.Bits)), item.Value) << std::hex << item.Bits;
}

TEST(XLSRecordStream, StringRunsIntoContinueWithOtherCharacterSize)
{
  // "abc" in 8-bit characters in the record, "Δεf" in UTF-16 in the CONTINUE after its option byte.
  xlstest::Stream stream;
  stream.Record(0x00FC, Bytes().W(6).B(0).Latin1(QStringLiteral("abc")));
  stream.Record(0x003C, Bytes().B(1).Utf16(QString::fromUtf8("Δεf")));
  TFirstRecord record(stream.Data);
  EXPECT_EQ(record.Records.Size(), 6 + 7);
  EXPECT_EQ(record.Fields.XLS_ReadUnicodeString(), QString::fromUtf8("abcΔεf"));
}

TEST(XLSRecordStream, StringHeaderAtTheEndOfAPartTakesItsOptionByteFromTheContinue)
{
  xlstest::Stream stream;
  stream.Record(0x00FC, Bytes().W(2).B(0));
  stream.Record(0x003C, Bytes().B(1).Utf16(QStringLiteral("xy")));
  TFirstRecord record(stream.Data);
  EXPECT_EQ(record.Fields.XLS_ReadSharedString().Text, QStringLiteral("xy"));
}

TEST(XLSRecordStream, RichStringRunsAndPhoneticBlock)
{
  // cch 4, options: rich (8) and extension (4); 1 run; 3 extension bytes; then a plain string.
  Bytes bytes;
  bytes.W(4).B(0x0C).W(1).I(3).Latin1(QStringLiteral("Bold")).W(2).W(5).B(0xAA).B(0xBB).B(0xCC).String(QStringLiteral("next"));
  xlstest::Stream stream;
  stream.Record(0x00FC, bytes);
  TFirstRecord record(stream.Data);
  const ThxXLSRichString rich = record.Fields.XLS_ReadSharedString();
  EXPECT_EQ(rich.Text, QStringLiteral("Bold"));
  ASSERT_EQ(rich.Runs.size(), 1u);
  EXPECT_EQ(rich.Runs[0], std::make_pair(2, 5));
  EXPECT_EQ(record.Fields.XLS_ReadSharedString().Text, QStringLiteral("next"));
}

TEST(XLSRecordStream, RepeatedDrawingGroupRecordsAreGluedButDrawingsAreNot)
{
  xlstest::Stream stream;
  stream.Record(0x00EB, Bytes().W(1)).Record(0x00EB, Bytes().W(2)).Record(0x00EC, Bytes().W(3)).Record(0x00EC, Bytes().W(4));
  ThxXLSRecordReader records(stream.Data);
  records.PrepareRecord();
  records.Initialize();
  EXPECT_EQ(records.RecordID(), 0x00EB);
  EXPECT_EQ(records.Size(), 4);
  records.PrepareRecord();
  records.Initialize();
  EXPECT_EQ(records.Size(), 2);
  records.PrepareRecord();
  records.SkipRecord();
  EXPECT_TRUE(records.AtEnd());
}

TEST(XLSRecordStream, ReadingPastTheRecordRaisesTheReaderError)
{
  xlstest::Stream stream;
  stream.Record(0x0203, Bytes().W(1).W(2));
  TFirstRecord record(stream.Data);
  EXPECT_EQ(record.Fields.WordAt(2), 2);
  EXPECT_THROW(record.Fields.WordAt(3), EhxSpreadSheetReaderError);
  EXPECT_THROW(record.Fields.DoubleAt(0), EhxSpreadSheetReaderError);
  EXPECT_THROW(record.Fields.XLS_ReadString(0, 100), EhxSpreadSheetReaderError);
}

TEST(XLSRecordStream, ARecordCutShortByTheEndOfTheStreamHoldsWhatIsThere)
{
  QByteArray data = Bytes().W(0x0203).W(100).W(7).Data;
  ThxXLSRecordReader records(data);
  records.PrepareRecord();
  records.Initialize();
  EXPECT_EQ(records.Size(), 2);
  EXPECT_TRUE(records.AtEnd());
}

TEST(XLSRecordStream, AStreamInPiecesReadsAsTheStreamInOne)
{
  // Records, a CONTINUE that a string runs into and a skipped record, cut at every byte into two
  // pieces and at every pair of bytes into three (the sectors of a compound document that lie
  // apart): each cut reads the same records, data and string as the whole stream, and the fields
  // read before the record's data is asked for (a record is read where it lies when it can be)
  // are its data.
  xlstest::Stream stream;
  stream.Record(0x0809, Bytes().W(0x0600).W(0x0010));
  stream.Record(0x00FC, Bytes().W(5).B(0).Latin1(QStringLiteral("abc")));
  stream.Record(0x003C, Bytes().B(1).Utf16(QString::fromUtf8("Δε")));
  stream.Record(0x0203, Bytes().W(1).W(2).W(15).D(2.5));
  stream.Record(0x000A, Bytes());
  const QByteArray& whole = stream.Data;
  struct TRecord {
    quint16 ID;
    QByteArray Fields, Data;
    bool operator==(const TRecord&) const = default;
  };
  auto readAll = [](ThxXLSRecordReader& ARecords, QString& AText) {
    std::vector<TRecord> result;
    ThxXLSReader fields(ARecords);
    while (!ARecords.AtEnd()) {
      ARecords.PrepareRecord();
      if (ARecords.RecordID() == 0x0203) {
        ARecords.SkipRecord();
        continue;
      }
      ARecords.Initialize();
      fields.Reset();
      if (ARecords.RecordID() == 0x00FC) AText = fields.XLS_ReadUnicodeString();
      QByteArray bytes;
      for (int i = 0; i < ARecords.Size(); ++i) bytes.append(char(fields.ByteAt(i)));
      result.push_back({ARecords.RecordID(), bytes, ARecords.Data()});
      EXPECT_EQ(result.back().Fields, result.back().Data);
    }
    return result;
  };
  ThxXLSRecordReader one(whole);
  QString text;
  const std::vector<TRecord> expected = readAll(one, text);
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(text, QString::fromUtf8("abcΔε"));
  // BOF, the SST with its CONTINUE glued on, EOF.
  EXPECT_EQ(expected[0].ID, 0x0809);
  EXPECT_EQ(expected[0].Data, Bytes().W(0x0600).W(0x0010).Data);
  EXPECT_EQ(expected[1].ID, 0x00FC);
  EXPECT_EQ(expected[1].Data.size(), 6 + 5);
  EXPECT_EQ(expected[2].ID, 0x000A);
  EXPECT_TRUE(expected[2].Data.isEmpty());
  const char* data = whole.constData();
  const qint64 size = whole.size();
  for (qint64 a = 1; a < size; ++a)
    for (qint64 b = a; b < size; ++b) {
      std::vector<ThxXLSStreamPiece> pieces{{data, a}, {data + a, b - a}, {data + b, size - b}};
      ThxXLSRecordReader records(pieces);
      QString pieceText;
      ASSERT_EQ(readAll(records, pieceText), expected) << a << ' ' << b;
      ASSERT_EQ(pieceText, text) << a << ' ' << b;
    }
}
