/*
 * Pins down the stream layer's behaviour and byte layouts: memory, file and buffered file streams,
 * field and variant encoding, the single-byte text codec and the class registry. Layout tests
 * build bytes with a writer over a memory stream, compare them with hex text, then feed the same
 * bytes to a reader. Reader and writer share the position of the stream beneath them, so the order
 * of calls matters and tests often check where the position ends. Buffered file tests also depend
 * on scope: leaving a block destroys the stream, and what the file holds then depends on the open
 * mode and on whether Commit ran.
 */
#include "platform/core/ansi_codec.h"
#include "platform/core/class_registry.h"
#include "platform/core/geometry.h"
#include "platform/core/stream_fields.h"
#include "platform/core/streams.h"
#include "platform/core/variant.h"

#include "tests/full_disk_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// fromHex skips characters that are not hex digits, so the expected bytes can be grouped with
// spaces. A mistyped letter would be dropped the same way, without an error.
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

// Writes with a fresh writer over a memory stream and returns the bytes.
QByteArray Written(const std::function<void(hxStreamWriter&)>& write)
{
  // Stream and writer live just for this call, so the callback must not keep the writer. The bytes
  // are taken after the callback returns, when chunk lengths have been patched in.
  hxMemoryStream stream;
  hxStreamWriter writer(stream);
  write(writer);
  return stream.Data();
}

// ---------------------------------------------------------------------------------------------
// Streams

TEST(Streams, MemoryStreamReadWriteSeekAndGrow)
{
  hxMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Position(), 6);
  // Six bytes are written, so -4 from the current position lands on offset 2 and the two-byte read
  // returns "cd", leaving the position at 4.
  s.Seek(-4, hxsoCurrent);
  char two[2];
  s.ReadBuffer(two, 2);
  EXPECT_EQ(QByteArray(two, 2), QByteArray("cd"));
  // Writing after a seek past the end fills the gap with zeros.
  s.Seek(2, hxsoEnd);
  // The size is 6 and the seek went to offset 8, so X lands at offset 8, offsets 6 and 7 become
  // zeros, and the total is 9 bytes.
  s.WriteBuffer("X", 1);
  EXPECT_EQ(s.Data(), QByteArray("abcdef\0\0X", 9));
  // The position was 9 after the last write; shrinking the stream to 3 bytes pulls it back to the
  // new end.
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Data(), QByteArray("abc"));
  char buf[4];
  s.SetPosition(1);
  // From offset 1 of 3 bytes just two remain, so Read returns a short count. ReadBuffer on the
  // next line insists on the full count and throws at the end even for one byte.
  EXPECT_EQ(s.Read(buf, 4), 2);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EhxStreamError);
  EXPECT_THROW(s.Seek(-1, hxsoBeginning), EhxStreamError);
}

TEST(Streams, FileStreamModes)
{
  // Locals are destroyed in reverse order, so the streams declared below close their files before
  // this object removes the directory.
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("plain.bin"));
  // Neither open mode creates a missing file. These two checks have to come before the hxfmCreate
  // block, which brings the file into existence.
  EXPECT_THROW(hxFileStream(name, hxfmOpenRead), EhxStreamError);
  EXPECT_THROW(hxFileStream(name, hxfmOpenReadWrite), EhxStreamError);
  {
    // The inner block closes the file before it is opened again. Going back to 0 and writing one
    // byte overwrites the h and leaves the other ten bytes, so the size stays 11.
    hxFileStream s(name, hxfmCreate);
    s.WriteBuffer("hello world", 11);
    s.SetPosition(0);
    s.WriteBuffer("J", 1);
  }
  {
    hxFileStream s(name, hxfmOpenReadWrite);
    EXPECT_EQ(s.Size(), 11);
    s.Seek(0, hxsoEnd);
    s.WriteBuffer("!", 1);
  }
  hxFileStream s(name, hxfmOpenRead);
  char buf[12];
  // 11 bytes from the first block plus the appended "!" make 12, so this read takes the file
  // exactly to its end.
  s.ReadBuffer(buf, 12);
  EXPECT_EQ(QByteArray(buf, 12), QByteArray("Jello world!"));
  EXPECT_THROW(s.WriteBuffer("x", 1), EhxStreamError);
  { hxFileStream again(name, hxfmCreate); }  // create empties an existing file
  // A newly built QFileInfo asks the file system now, after the block above has closed its stream;
  // one made earlier could answer with a cached size.
  EXPECT_EQ(QFileInfo(name).size(), 0);
}

// Returns a marker text when the file cannot be opened, so a vanished file compares differently
// from an empty one.
QByteArray FileBytes(const QString& name)
{
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// In create mode the old file stays in place under its name until Commit succeeds. The first block
// leaves without Commit and must change nothing; the second commits and must replace the content.
TEST(Streams, BufferedFileStreamCommitReplacesAndDiscardKeepsOldFile)
{
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("book.bin"));
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content");
  }
  {
    hxBufferedFileStream s(name, hxfmCreate);
    EXPECT_EQ(s.FileName(), name);
    s.WriteBuffer("new", 3);
    // The save fails before Commit: the stream goes away unfinished.
  }
  EXPECT_EQ(FileBytes(name), QByteArray("old content"));
  // The listing must hold just the target name, so an abandoned save may not leave a working file
  // behind in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("book.bin")});

  {
    hxBufferedFileStream s(name, hxfmCreate, 16);  // tiny buffer: writes cross it often
    hxStreamWriter w(s);
    // BeginChunk reserves four bytes for the length and returns a mark that EndChunk needs to fill
    // them in. With a 16-byte buffer those bytes have long left the buffer when EndChunk goes back
    // to them.
    const qint64 chunk = w.BeginChunk();
    for (int i = 0; i < 100; ++i) w.WriteInteger(i);
    w.EndChunk(chunk);
    // Four length bytes plus 100 integers of four bytes give 404. The stored length leaves out its
    // own four bytes: 400 is 0x190, written low byte first as 90 01 00 00.
    EXPECT_EQ(s.Size(), 404);
    s.Commit();
    // Commit ends the stream's life as a writer: a later write throws instead of changing the
    // saved file.
    EXPECT_THROW(s.WriteBuffer("x", 1), EhxStreamError);
  }
  const QByteArray saved = FileBytes(name);
  ASSERT_EQ(saved.size(), 404);
  EXPECT_EQ(saved.left(8), Bytes("90 01 00 00 00 00 00 00"));
  EXPECT_EQ(saved.right(4), Bytes("63 00 00 00"));

  hxBufferedFileStream r(name, hxfmOpenRead, 16);
  hxStreamReader reader(r);
  // On the reading side BeginChunk consumes the length and returns the absolute end of the chunk:
  // position 4 after the length plus 400 gives 404.
  const qint64 end = reader.BeginChunk();
  EXPECT_EQ(end, 404);
  // Integer number 50 follows the four length bytes and 50 integers, at offset 204. Jumping there
  // and then back to 4 moves far outside a 16-byte buffer in both directions.
  r.SetPosition(4 + 4 * 50);
  EXPECT_EQ(reader.ReadInteger(), 50);
  r.SetPosition(4);
  // 400 bytes from offset 4 reach the end of the file, so the ReadByte below has nothing left and
  // throws. The last integer, 99 or 0x63, starts at 396 within the block.
  QByteArray all = reader.ReadBytes(400);  // larger than the buffer
  EXPECT_EQ(all.mid(396), Bytes("63 00 00 00"));
  EXPECT_THROW(reader.ReadByte(), EhxStreamError);
  EXPECT_THROW(r.WriteBuffer("x", 1), EhxStreamError);
}

TEST(Streams, BufferedFileStreamLargeSaveComesOutWhole)
{
  // Some 20 MB in small and large writes, one going back to patch the start: the file is sent to
  // the disk on the way and must still come out as written.
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("large.bin"));
  QByteArray expected;
  {
    // Uses the default buffer size, unlike the 16-byte cases. The total is 10,000,000 bytes in
    // pieces, 10,485,760 in one write and 3 at the end.
    hxBufferedFileStream s(name, hxfmCreate);
    QByteArray piece(1000, Qt::Uninitialized);
    for (int i = 0; i < 10000; ++i) {
      // Neighbouring pieces carry different letters, so pieces written in the wrong order show up
      // in the final comparison even though the size would still match.
      piece.fill(char('a' + i % 26));
      s.WriteBuffer(piece.constData(), piece.size());
      expected += piece;
    }
    const QByteArray large(10 << 20, 'L');
    s.WriteBuffer(large.constData(), large.size());
    expected += large;
    // By now the start has been followed by some 20 MB, so this patch has to reach bytes written
    // long before. It replaces four bytes with four, and the size stays the same.
    s.SetPosition(0);
    s.WriteBuffer("HEAD", 4);
    expected.replace(0, 4, "HEAD");
    // Without this seek the position would be 4 after the patch, and "end" would overwrite offsets
    // 4 to 6 instead of being appended.
    s.Seek(0, hxsoEnd);
    s.WriteBuffer("end", 3);
    expected += "end";
    s.Commit();
  }
  const QByteArray saved = FileBytes(name);
  // The size is compared on its own so that a length mismatch reports both numbers; the content
  // check below reports no more than true or false.
  EXPECT_EQ(saved.size(), expected.size());
  EXPECT_TRUE(saved == expected);
}

TEST(Streams, BufferedFileStreamReadWriteMixes)
{
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("rw.bin"));
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
  }
  {
    hxBufferedFileStream s(name, hxfmOpenReadWrite, 16);
    char c;
    s.ReadBuffer(&c, 1);
    // A read comes first, then a write at another offset, then a read overlapping it. The content
    // becomes 01234ab789, so four bytes from offset 4 are 4ab7, half old and half just written.
    s.SetPosition(5);
    s.WriteBuffer("ab", 2);
    s.SetPosition(4);
    char buf[4];
    s.ReadBuffer(buf, 4);  // sees the pending write
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("4ab7"));
    // Two past the end of ten bytes is offset 12. Z goes there, offsets 10 and 11 are filled with
    // zeros, and Size must report 13 while the stream is still open.
    s.Seek(2, hxsoEnd);
    s.WriteBuffer("Z", 1);
    EXPECT_EQ(s.Size(), 13);
    // Destroyed without Commit: an opened (not created) file keeps what was written.
  }
  EXPECT_EQ(FileBytes(name), QByteArray("01234ab789\0\0Z", 13));
}

TEST(Streams, ASaveOntoAFullDiskFailsAndKeepsTheOldFile)
{
  // Small outputs once went into a buffer of the file's own whose failed flush nobody saw: the save
  // reported success and left zeros in place of the old file.
  struct SaveCase {
    // Becomes the trace label, so a failure in the loop tells which pattern of writes was running.
    const char* name;
    std::function<void(hxBufferedFileStream&)> write;
  };
  // The three patterns take different ways through the buffer: 500 bytes in small writes, 300,000
  // bytes at once, and 5,000 bytes followed by a step back to the start. The failure must surface
  // as an exception in each.
  const SaveCase cases[] = {
      {"a few small writes", [](hxBufferedFileStream& s) { for (int i = 0; i < 50; ++i) s.WriteBuffer("0123456789", 10); }},
      {"one write larger than the buffer",
       [](hxBufferedFileStream& s) { const QByteArray big(300000, 'b'); s.WriteBuffer(big); }},
      {"a patch of the start after the rest",
       [](hxBufferedFileStream& s) {
         s.WriteBuffer(QByteArray(5000, 'x'));
         s.SetPosition(0);
         s.WriteBuffer("HEAD", 4);
       }},
  };
  const QByteArray old = "old workbook \0\1\2 bytes";
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFullFolder folder;
    const QString name = folder.FilePath(QStringLiteral("book.xlsx"));
    {
      // The old file has to be written before Fill uses up the space. The inner block closes it,
      // so its bytes are out of the QFile buffer by then.
      QFile f(name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(old), old.size());
    }
    folder.Fill();
    // Stays empty if nothing is thrown, so a save that wrongly reports success fails the message
    // comparison below.
    QString message;
    try {
      // The stream is declared inside the try block, so unwinding destroys it before the catch
      // body runs. The later checks thus see the folder after the stream's own cleanup.
      hxBufferedFileStream s(name, hxfmCreate);
      c.write(s);
      s.Commit();
    } catch (const EhxStreamError& e) {
      message = e.Message();
    }
    folder.Release();
    EXPECT_EQ(message, QStringLiteral("Cannot write file \"%1\": %2").arg(name, folder.Reason()));
    EXPECT_EQ(FileBytes(name), old);
    // Apart from the old file nothing may remain: a partly written working file would appear in
    // this list.
    EXPECT_EQ(folder.Files(), QStringList{QStringLiteral("book.xlsx")});
  }

  // An opened file that cannot grow says so on Commit at the latest; a committed stream wrote all.
  TFullFolder folder;
  const QString name = folder.FilePath(QStringLiteral("grow.bin"));
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
  }
  // Open mode works on the existing file itself, so its ten bytes are written first and the folder
  // is filled afterwards.
  folder.Fill();
  EXPECT_THROW(
      {
        hxBufferedFileStream s(name, hxfmOpenReadWrite);
        s.Seek(0, hxsoEnd);
        s.WriteBuffer(QByteArray(100000, 'g'));  // more than the last page of the file holds
        s.Commit();
      },
      EhxStreamError);
  folder.Release();
  {
    // With space available again the same steps must succeed. The failed attempt may have left
    // part of its data in the file, so the checks below cover the original start and the new
    // ending, not the length or the middle.
    hxBufferedFileStream s(name, hxfmOpenReadWrite);
    s.Seek(0, hxsoEnd);
    s.WriteBuffer("ab", 2);
    s.Commit();
  }
  EXPECT_TRUE(FileBytes(name).startsWith("0123456789"));
  EXPECT_TRUE(FileBytes(name).endsWith("ab"));
}

// ---------------------------------------------------------------------------------------------
// Field layouts

struct FieldCase {
  const char* name;
  // Runs inside Written on a fresh stream, so the expected bytes start at offset 0 with nothing in
  // front of them.
  std::function<void(hxStreamWriter&)> write;
  const char* bytes;
  // Must consume the whole field, because the loop afterwards requires the position to equal the
  // size. It checks the value itself, since the reader methods return different types.
  std::function<void(hxStreamReader&)> checkRead;
};

TEST(StreamFields, EveryFieldKindHasItsBytesAndReadsBack)
{
  // Captured by reference in the MemoryStream and Raw cases, so it must outlive the table. Both
  // cases expect all three bytes, so the first use may not reduce what the second one writes.
  hxMemoryStream memory(QByteArray("\x01\x02\x03", 3));
  // Multi-byte values are stored low byte first: 0x20AC becomes ac 20. Strings start with a
  // four-byte count of UTF-16 units, so a surrogate pair counts as 2. Currency stores its raw
  // integer: 12345 is 0x3039, hence 39 30. Float takes ten bytes, the 80-bit extended form, while
  // DateTime is an eight-byte double.
  const FieldCase cases[] = {
      {"Boolean true", [](auto& w) { w.WriteBoolean(true); }, "01", [](auto& r) { EXPECT_TRUE(r.ReadBoolean()); }},
      {"Boolean false", [](auto& w) { w.WriteBoolean(false); }, "00", [](auto& r) { EXPECT_FALSE(r.ReadBoolean()); }},
      {"Byte", [](auto& w) { w.WriteByte(0xFE); }, "fe", [](auto& r) { EXPECT_EQ(r.ReadByte(), 0xFE); }},
      {"ShortInt", [](auto& w) { w.WriteShortInt(-2); }, "fe", [](auto& r) { EXPECT_EQ(r.ReadShortInt(), -2); }},
      {"Char", [](auto& w) { w.WriteChar(QChar(0x20AC)); }, "ac 20", [](auto& r) { EXPECT_EQ(r.ReadChar(), QChar(0x20AC)); }},
      {"Word", [](auto& w) { w.WriteWord(0xBEEF); }, "ef be", [](auto& r) { EXPECT_EQ(r.ReadWord(), 0xBEEF); }},
      {"SmallInt", [](auto& w) { w.WriteSmallInt(-300); }, "d4 fe", [](auto& r) { EXPECT_EQ(r.ReadSmallInt(), -300); }},
      {"Integer", [](auto& w) { w.WriteInteger(-2); }, "fe ff ff ff", [](auto& r) { EXPECT_EQ(r.ReadInteger(), -2); }},
      {"Cardinal", [](auto& w) { w.WriteCardinal(0xDEADBEEF); }, "ef be ad de",
       [](auto& r) { EXPECT_EQ(r.ReadCardinal(), 0xDEADBEEFu); }},
      {"Single", [](auto& w) { w.WriteSingle(1.5f); }, "00 00 c0 3f", [](auto& r) { EXPECT_EQ(r.ReadSingle(), 1.5f); }},
      {"Int64", [](auto& w) { w.WriteInt64(-0x123456789LL); }, "77 98 ba dc fe ff ff ff",
       [](auto& r) { EXPECT_EQ(r.ReadInt64(), -0x123456789LL); }},
      {"LargeInt", [](auto& w) { w.WriteLargeInt(std::numeric_limits<qint64>::min()); }, "00 00 00 00 00 00 00 80",
       [](auto& r) { EXPECT_EQ(r.ReadLargeInt(), std::numeric_limits<qint64>::min()); }},
      {"Currency", [](auto& w) { w.WriteCurrency(Currency::FromRaw(12345)); }, "39 30 00 00 00 00 00 00",
       [](auto& r) { EXPECT_EQ(r.ReadCurrency(), Currency::FromRaw(12345)); }},
      {"DateTime", [](auto& w) { w.WriteDateTime(45000.5); }, "00 00 00 00 10 f9 e5 40",
       [](auto& r) { EXPECT_EQ(r.ReadDateTime(), 45000.5); }},
      {"Float", [](auto& w) { w.WriteFloat(1.0); }, "00 00 00 00 00 00 00 80 ff 3f",
       [](auto& r) { EXPECT_EQ(r.ReadFloat(), 1.0); }},
      {"empty WideString", [](auto& w) { w.WriteWideString(QString()); }, "00 00 00 00",
       [](auto& r) { EXPECT_EQ(r.ReadWideString(), QString()); }},
      {"WideString", [](auto& w) { w.WriteWideString(QStringLiteral("A\u20AC")); }, "02 00 00 00 41 00 ac 20",
       [](auto& r) { EXPECT_EQ(r.ReadWideString(), QStringLiteral("A\u20AC")); }},
      {"String with a surrogate pair", [](auto& w) { w.WriteString(QString::fromUtf8("\xF0\x9F\x98\x80")); },
       "02 00 00 00 3d d8 00 de", [](auto& r) { EXPECT_EQ(r.ReadString(), QString::fromUtf8("\xF0\x9F\x98\x80")); }},
      {"AnsiString", [](auto& w) { w.WriteAnsiString(QStringLiteral("\u20ACe\u00E9")); }, "03 00 00 00 80 65 e9",
       [](auto& r) { EXPECT_EQ(r.ReadAnsiString(), QStringLiteral("\u20ACe\u00E9")); }},
      {"MemoryStream", [&](auto& w) { w.WriteMemoryStream(memory); }, "03 00 00 00 01 02 03",
       [](auto& r) {
         // The target starts with other content to show that reading replaces it rather than
         // appending, and that the position is back at 0 for the next user.
         hxMemoryStream target(QByteArray("old"));
         r.ReadMemoryStream(target);
         EXPECT_EQ(target.Data(), Bytes("01 02 03"));
         EXPECT_EQ(target.Position(), 0);
       }},
      {"Raw", [&](auto& w) { w.WriteRaw(memory); w.WriteRaw("\x04", 1); }, "01 02 03 04",
       [](auto& r) { EXPECT_EQ(r.ReadBytes(4), Bytes("01 02 03 04")); }},
      {"Point", [](auto& w) { w.WritePoint(QPoint(1, -1)); }, "01 00 00 00 ff ff ff ff",
       [](auto& r) { EXPECT_EQ(r.ReadPoint(), QPoint(1, -1)); }},
      {"Rect", [](auto& w) { w.WriteRect(QRect(QPoint(1, 2), QPoint(3, 4))); },
       "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00",
       [](auto& r) {
         // The four numbers are left, top, right and bottom, not a width and height. QRect counts
         // both edges as inside, so this one is 3 wide although right minus left is 2.
         const QRect rect = r.ReadRect();
         EXPECT_EQ(rect.left(), 1);
         EXPECT_EQ(rect.top(), 2);
         EXPECT_EQ(rect.right(), 3);
         EXPECT_EQ(rect.bottom(), 4);
       }},
      {"TRect and TPoint", [](auto& w) { w.WriteRect(TRect(-1, 0, 5, 6)); w.WritePoint(TPoint(7, 8)); },
       "ff ff ff ff 00 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00",
       [](auto& r) {
         // TRect and TPoint are read through overloads that fill an argument; the QRect and QPoint
         // forms above return their value. Both kinds share the same byte layout.
         TRect rect;
         TPoint point;
         r.ReadRect(rect);
         r.ReadPoint(point);
         EXPECT_EQ(rect, TRect(-1, 0, 5, 6));
         EXPECT_EQ(point, TPoint(7, 8));
       }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = Written(c.write);
    EXPECT_EQ(bytes, Bytes(c.bytes));
    hxMemoryStream in(bytes);
    hxStreamReader reader(in);
    c.checkRead(reader);
    // A reader that returns the right value but takes too few bytes would shift whatever follows
    // it in a real stream; this check catches that.
    EXPECT_EQ(in.Position(), in.Size());
  }
}

TEST(StreamFields, LenientReadsAndHostileCounts)
{
  struct ReadCase {
    const char* name;
    const char* bytes;
    std::function<void(hxStreamReader&)> read;
  };
  // Inputs the writer would not produce but the reader still accepts. ff ff ff ff is a count of -1
  // and reads as an empty string. Bytes 81 and 9d have no character in Windows-1252 and become the
  // code points with the same number.
  const ReadCase good[] = {
      {"any non-zero byte is true", "7f", [](auto& r) { EXPECT_TRUE(r.ReadBoolean()); }},
      {"negative string count is empty", "ff ff ff ff", [](auto& r) { EXPECT_EQ(r.ReadString(), QString()); }},
      {"undefined ANSI bytes keep their value", "02 00 00 00 81 9d",
       [](auto& r) { EXPECT_EQ(r.ReadAnsiString(), QString::fromUtf16(u"\u0081\u009D")); }},
  };
  for (const ReadCase& c : good) {
    SCOPED_TRACE(c.name);
    hxMemoryStream in(Bytes(c.bytes));
    hxStreamReader reader(in);
    c.read(reader);
  }
  // Counts larger than the data must end in the stream error. 0x7FFFFFFF UTF-16 units would be
  // 4,294,967,294 bytes, more than 32 bits of signed length can hold, with two bytes present. The
  // array count 04 00 00 01 00 is 65,536, followed by a single element.
  const ReadCase bad[] = {
      {"short Integer", "01 02 03", [](auto& r) { r.ReadInteger(); }},
      {"short Float", "00 00 00 00 00 00 00 80 ff", [](auto& r) { r.ReadFloat(); }},
      {"huge WideString count", "ff ff ff 7f 41 00", [](auto& r) { r.ReadWideString(); }},
      {"WideString one unit short", "02 00 00 00 41 00 42", [](auto& r) { r.ReadWideString(); }},
      {"huge AnsiString count", "00 00 00 40 41", [](auto& r) { r.ReadAnsiString(); }},
      {"huge MemoryStream size", "00 00 00 10",
       [](auto& r) { hxMemoryStream m; r.ReadMemoryStream(m); }},
      {"huge variant array count", "01 13 ff ff ff ff ff ff ff 00", [](auto& r) { r.ReadVariant(); }},
      {"array count beyond the data", "01 04 00 00 01 00 0d", [](auto& r) { r.ReadVariant(); }},
      {"unknown variant tag", "07", [](auto& r) { r.ReadVariant(); }},
      {"backward skip", "00 00", [](auto& r) { r.ReadByte(); r.Skip(-1); }},
  };
  for (const ReadCase& c : bad) {
    SCOPED_TRACE(c.name);
    hxMemoryStream in(Bytes(c.bytes));
    hxStreamReader reader(in);
    try {
      c.read(reader);
      // Reached when the read returns normally. An exception of another type passes the catch
      // below and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const EhxStreamError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
    }
  }
}

TEST(StreamFields, DeeplyNestedVariantArraysAreRefused)
{
  // Three bytes make one level: array tag 01, then the count 1 written as a tagged byte, 02 01.
  // 100,000 levels therefore fit in some 300 KB, and a reader recursing once per level could run
  // out of stack.
  QByteArray nested;
  for (int i = 0; i < 100000; ++i) nested += Bytes("01 02 01");
  nested += Bytes("0d");
  hxMemoryStream in(nested);
  hxStreamReader reader(in);
  EXPECT_THROW(reader.ReadVariant(), EhxStreamError);

  // Exactly MaxVariantDepth levels must still be read, which fixes the limit as inclusive.
  QByteArray shallow;
  for (int i = 0; i < hxStreamReader::MaxVariantDepth; ++i) shallow += Bytes("01 02 01");
  shallow += Bytes("0d");
  hxMemoryStream ok(shallow);
  hxStreamReader okReader(ok);
  Variant v = okReader.ReadVariant();
  for (int i = 0; i < hxStreamReader::MaxVariantDepth; ++i) {
    ASSERT_TRUE(v.IsArray1D());
    ASSERT_EQ(v.Count(), 1);
    // The temporary holds the element as a variant of its own before v is assigned and gives up
    // the array that contains it.
    v = Variant(v.Item(0));
  }
  // The innermost byte 0d is the Empty tag, so after peeling off the arrays an Empty value
  // remains.
  EXPECT_TRUE(v.IsEmpty());
}

TEST(StreamFields, ChunksBackPatchTheirLengthAndReaderSkipsTheRest)
{
  // An empty chunk is just its length field, and the zero shows that the field does not count
  // itself.
  EXPECT_EQ(Written([](auto& w) { w.EndChunk(w.BeginChunk()); }), Bytes("00 00 00 00"));

  // Chunks nest and must be closed from the inside out, each with the mark its own BeginChunk
  // returned.
  const QByteArray bytes = Written([](hxStreamWriter& w) {
    w.WriteByte(0xAA);
    const qint64 outer = w.BeginChunk();
    w.WriteInteger(7);
    const qint64 inner = w.BeginChunk();
    w.WriteWord(1);
    w.EndChunk(inner);
    w.EndChunk(outer);
    w.WriteByte(0xBB);
  });
  // The outer length is 0a: four bytes for the integer, four for the inner length field and two
  // for the word. The inner length is 2. The bytes aa and bb lie outside both.
  EXPECT_EQ(bytes, Bytes("aa 0a 00 00 00 07 00 00 00 02 00 00 00 01 00 bb"));

  hxMemoryStream in(bytes);
  hxStreamReader r(in);
  EXPECT_EQ(r.ReadByte(), 0xAA);
  // The length field occupies offsets 1 to 4, so the content starts at 5 and ends at 5 + 10 = 15,
  // the offset of bb.
  const qint64 end = r.BeginChunk();
  EXPECT_EQ(end, 15);
  EXPECT_EQ(r.ReadInteger(), 7);  // the inner chunk stays unread
  // Moves to the absolute end whatever was read so far. That lets a reader step over chunk content
  // it does not know.
  r.EndChunk(end);
  EXPECT_EQ(r.ReadByte(), 0xBB);
  in.SetPosition(1);
  r.Skip(14);
  EXPECT_EQ(r.ReadByte(), 0xBB);
}

TEST(StreamFields, FormatMarkerIsConsumedOnlyWhenPresent)
{
  struct MarkerCase {
    QByteArray data;
    bool unicode;
    qint64 position;
  };
  // The marker is six bytes. HXAFMT is consumed but leaves IsUnicode false, so that flag alone
  // does not tell an ANSI marker from no marker. Without a match the position returns to where it
  // was.
  const MarkerCase cases[] = {
      {QByteArray("HXUFMTxy"), true, 6},
      {QByteArray("HXAFMT"), false, 6},
      {QByteArray("HXBFMTxy"), false, 0},
      {QByteArray("HXUFM"), false, 0},  // fewer than 6 bytes: nothing read
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.data.toStdString());
    hxMemoryStream in(c.data);
    // The marker is examined in the constructor, so flag and position can be checked at once. The
    // version is the argument passed in, not something read from the data.
    hxStreamReader r(in, 12);
    EXPECT_EQ(r.IsUnicode(), c.unicode);
    EXPECT_EQ(in.Position(), c.position);
    EXPECT_EQ(r.Version(), 12u);
  }
  // The marker is looked for at the current position, not at the start of the stream: from 2, six
  // bytes lead to 8.
  hxMemoryStream in(QByteArray("..HXUFMT"));
  in.SetPosition(2);
  hxStreamReader r(in);
  EXPECT_TRUE(r.IsUnicode());
  EXPECT_EQ(in.Position(), 8);
}

// ---------------------------------------------------------------------------------------------
// Tagged variants

struct VariantCase {
  const char* name;
  Variant value;
  const char* bytes;
};

TEST(StreamFields, VariantTagsAndPayloads)
{
  std::vector<Variant> items{Variant(1), Variant(QStringLiteral("a")), Variant::Null()};
  // Integers take the smallest tag that holds the value: 127 fits tag 02, 128 needs two bytes
  // under 03, 32768 four under 04, and 2^31 eight under 13. The array row reads as tag 01, count
  // 02 03, then the elements: 02 01 for 1, 12 with length 1 for "a", and 00 for Null.
  const VariantCase cases[] = {
      {"Null", Variant::Null(), "00"},
      {"Empty", Variant(), "0d"},
      {"false", Variant(false), "08"},
      {"true", Variant(true), "09"},
      {"127", Variant(127), "02 7f"},
      {"-128", Variant(-128), "02 80"},
      {"128", Variant(128), "03 80 00"},
      {"-129", Variant(-129), "03 7f ff"},
      {"32768", Variant(32768), "04 00 80 00 00"},
      {"Int64 that fits a byte", Variant::FromInt64(5), "02 05"},
      {"2^31", Variant::FromInt64(qint64(1) << 31), "13 00 00 00 80 00 00 00 00"},
      {"Double", Variant(-2.5), "05 00 00 00 00 00 00 00 a0 00 c0"},
      {"Currency", Variant(Currency::FromRaw(-1)), "10 ff ff ff ff ff ff ff ff"},
      {"Date", Variant::FromDate(2.0), "11 00 00 00 00 00 00 00 40"},
      {"String", Variant(QStringLiteral("Hi")), "12 02 00 00 00 48 00 69 00"},
      {"empty array", Variant::Array(0), "01 02 00"},
      {"array", Variant::Array(items), "01 02 03 02 01 12 01 00 00 00 61 00 00"},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = Written([&](auto& w) { w.WriteVariant(c.value); });
    EXPECT_EQ(bytes, Bytes(c.bytes));
    hxMemoryStream in(bytes);
    hxStreamReader r(in);
    const Variant back = r.ReadVariant();
    // The width of an integer is not kept: an Int64 of 5 is written as 02 05 and comes back as
    // Int32. Variant equality also compares the kind, so integers are compared by value here.
    if (c.value.IsInteger()) {
      // Integers read back by their tag: tags 2, 3 and 4 as Int32, tag 19 as Int64.
      EXPECT_EQ(back.Int64Value(), c.value.Int64Value());
      EXPECT_EQ(back.Kind(), bytes[0] == 0x13 ? vkInt64 : vkInt32);
    } else {
      EXPECT_EQ(back, c.value);
    }
    EXPECT_EQ(in.Position(), in.Size());
  }
}

// These tags are understood by the reader but do not appear among the writer's expected output
// above, so the bytes are given by hand instead of being produced by a round trip.
TEST(StreamFields, VariantReadOnlyTags)
{
  struct ReadOnlyCase {
    const char* name;
    const char* bytes;
    Variant expected;
  };
  // Tag 0c has a four-byte count, here 0x100 or 256, one more than the single count byte of tag 06
  // can express.
  QByteArray longAnsi = Bytes("0c 00 01 00 00");
  longAnsi += QByteArray(256, 'z');
  // In the decimal record 05 02 12 34 50 there are five digits, two of them after the point: 12345
  // becomes 123.45. In 01 81 50 the high bit of 81 is the sign and the rest gives one place, so
  // the digit 5 becomes -0.5.
  const ReadOnlyCase cases[] = {
      {"short ANSI string", "06 03 80 41 e9", Variant(QStringLiteral("\u20ACA\u00E9"))},
      {"Single", "0f 00 00 c0 3f", Variant(1.5)},
      {"array count in 8 bytes", "01 13 01 00 00 00 00 00 00 00 08", Variant::Array({Variant(false)})},
      {"array count with another tag reads 8 bytes", "01 05 01 00 00 00 00 00 00 00 09",
       Variant::Array({Variant(true)})},
      // Decimal records: precision, sign and places, 32 bytes of digit pairs (padded below).
      {"decimal 123.45", "40 05 02 12 34 50", Variant(123.45)},
      {"decimal -0.5", "40 01 81 50", Variant(-0.5)},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = Bytes(c.bytes);
    // A decimal record has a fixed length: tag, precision, sign with places, and 32 digit bytes
    // make 35. The padding lets the table list just the bytes that matter.
    if (bytes[0] == 0x40) bytes.resize(35, '\0');
    hxMemoryStream in(bytes);
    hxStreamReader r(in);
    EXPECT_EQ(r.ReadVariant(), c.expected);
    EXPECT_EQ(in.Position(), in.Size());
  }
  hxMemoryStream in(longAnsi);
  hxStreamReader r(in);
  EXPECT_EQ(r.ReadVariant(), Variant(QString(256, QLatin1Char('z'))));
}

TEST(StreamFields, TwoDimensionalArraysCannotBeWritten)
{
  hxMemoryStream out;
  hxStreamWriter w(out);
  try {
    w.WriteVariant(Variant::Array2D(1, 1));
    ADD_FAILURE() << "no error";
  } catch (const EhxStreamError& e) {
    // A value that cannot be written raises the same exception type as a failed read but with its
    // own text. What the stream holds after such a failure is not checked.
    EXPECT_EQ(e.Message(), QStringLiteral("Stream write error"));
  }
  // Also nested in a one-dimensional array.
  EXPECT_THROW(w.WriteVariant(Variant::Array({Variant::Array2D(2, 2)})), EhxStreamError);
}

// ---------------------------------------------------------------------------------------------
// ANSI codec

TEST(AnsiCodec, Windows1252BothWays)
{
  // One string holding each byte value once, so the decoded text can be indexed by the byte and
  // the round trip covers the whole code page.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const QString text = hxAnsiCodec::Decode(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(text[0x80], QChar(0x20AC));
  EXPECT_EQ(text[0x8C], QChar(0x0152));
  EXPECT_EQ(text[0x9F], QChar(0x0178));
  // 8D has no character assigned in Windows-1252. It maps to the code point of equal number, which
  // is what lets all 256 values survive the round trip.
  EXPECT_EQ(text[0x8D], QChar(0x008D));
  EXPECT_EQ(text[0xE9], QChar(0x00E9));
  EXPECT_EQ(hxAnsiCodec::Encode(text), all);
  EXPECT_TRUE(hxAnsiCodec::CanEncode(text));

  // A character outside the code page becomes one question mark, and so does a surrogate pair,
  // although it is two UTF-16 units: five units become four bytes.
  EXPECT_EQ(hxAnsiCodec::Encode(QString::fromUtf8("a\xD0\x96\xF0\x9F\x98\x80z")), QByteArray("a??z"));
  EXPECT_FALSE(hxAnsiCodec::CanEncode(QString::fromUtf16(u"\u0416")));
}

// ---------------------------------------------------------------------------------------------
// Class registry

class Shape : public hxPersistent {
public:
  // The default argument makes the class constructible both with and without a size. The
  // inheriting constructors below pass the int form on to Circle.
  explicit Shape(int size = 0) : FSize(size) {}
  int FSize;
};
class Circle : public Shape {
public:
  using Shape::Shape;
};
// Shares just the common base with Shape, so it serves for the cases where a name is known but the
// requested type does not fit.
class Unrelated : public hxPersistent {};

TEST(ClassRegistry, RegisterFindCreateUnregister)
{
  // A local registry keeps these names away from other tests.
  hxClassRegistry registry;
  registry.Register<Circle, int>(QStringLiteral("TCircle"));
  registry.Register<Unrelated>(QStringLiteral("TUnrelated"));
  // A factory can replace plain construction. This one multiplies the size, so creating with 2
  // yields 20, which shows that the factory really ran.
  registry.Register<Shape, int>(QStringLiteral("TBig"), [](int size) { return std::make_unique<Shape>(size * 10); });
  EXPECT_THROW(registry.Register<Unrelated>(QStringLiteral("TCircle")), EhxException);

  // Names come in the order of registration. TCircle is listed once, so the refused duplicate
  // above left the list unchanged.
  EXPECT_EQ(registry.Names(), (QStringList{"TCircle", "TUnrelated", "TBig"}));
  EXPECT_TRUE(registry.InheritsFrom<Shape>(QStringLiteral("TCircle")));
  EXPECT_TRUE(registry.InheritsFrom<hxPersistent>(QStringLiteral("TUnrelated")));
  EXPECT_FALSE(registry.InheritsFrom<Shape>(QStringLiteral("TUnrelated")));
  EXPECT_FALSE(registry.InheritsFrom<Circle>(QStringLiteral("TBig")));
  EXPECT_FALSE(registry.IsRegistered(QStringLiteral("tcircle")));

  // The argument types are part of the request and must match those of the registration. The
  // result is owned through the base type, while the object itself is a Circle, as the cast below
  // shows.
  std::unique_ptr<Shape> circle = registry.Create<Shape, int>(QStringLiteral("TCircle"), 3);
  ASSERT_TRUE(circle);
  EXPECT_NE(dynamic_cast<Circle*>(circle.get()), nullptr);
  EXPECT_EQ(circle->FSize, 3);
  EXPECT_EQ(registry.NameOf(*circle), QStringLiteral("TCircle"));
  auto create = [&](const char* name, int size) { return registry.Create<Shape, int>(QString::fromLatin1(name), size); };
  EXPECT_EQ(create("TBig", 2)->FSize, 20);
  // A known name of the wrong type gives null, like an unknown name. TUnrelated was also
  // registered without an int, yet this does not throw, so the type mismatch decides first.
  EXPECT_EQ(create("TUnrelated", 1), nullptr);
  EXPECT_EQ(create("TMissing", 1), nullptr);
  EXPECT_THROW(registry.Create<Shape>(QStringLiteral("TCircle")), EhxException);  // registered with an int

  registry.Unregister(QStringLiteral("TCircle"));
  EXPECT_FALSE(registry.IsRegistered(QStringLiteral("TCircle")));
  // Unregistering also ends the lookup from object to name, which then gives an empty string. The
  // name can be registered again afterwards.
  EXPECT_EQ(registry.NameOf(Circle()), QString());
  registry.Register<Circle, int>(QStringLiteral("TCircle"));  // free again
  EXPECT_TRUE(registry.IsRegistered(QStringLiteral("TCircle")));
}

}  // namespace
