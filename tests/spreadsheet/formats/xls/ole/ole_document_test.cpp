/*
 * Checks the reader and writer of the OLE compound document format, both through the class
 * interface and by looking at raw bytes. The writing tests build a document in a memory stream,
 * commit it, then compare header, FAT and directory fields at fixed offsets or load the bytes
 * again in reading mode. Other tests open corpus files, damage a good document byte by byte, or
 * assemble one by hand. The helpers share one convention: sector n starts at (n + 1) times the
 * sector size, since the header fills the first sector's worth of bytes.
 */
#include "spreadsheet/formats/xls/ole/ole_document.h"

#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened gives an empty array, which the corpus loop then passes over as not
// being an OLE stream.
QByteArray ReadFile(const QString& APath)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// Signed on purpose, so the chain markers compare directly as -1 (free), -2 (end of chain) and -3
// (FAT sector). Neither reader checks bounds: the offset and the bytes after it must lie inside
// the array.
qint32 LE32(const QByteArray& AData, qsizetype AOffset) { return qFromLittleEndian<qint32>(AData.constData() + AOffset); }
quint16 LE16(const QByteArray& AData, qsizetype AOffset) { return qFromLittleEndian<quint16>(AData.constData() + AOffset); }

void SetLE32(QByteArray& AData, qsizetype AOffset, qint32 AValue) { qToLittleEndian(AValue, AData.data() + AOffset); }

// The product i * 7 alone repeats every 256 bytes, so all 512-byte sectors would look the same and
// a swapped sector would go unnoticed. The i / 251 term shifts each repeat: with seed 1, byte 0 is
// 13 and byte 256 is 14. The seed keeps the streams of one document apart.
QByteArray Pattern(int ASize, int ASeed)
{
  QByteArray result(ASize, '\0');
  for (int i = 0; i < ASize; ++i) result[i] = char((i * 7 + ASeed * 13 + i / 251) & 0xFF);
  return result;
}

struct TStreamSpec {
  QString Path;  // storages separated by "/"
  QByteArray Data;
};

// Writes a document with the given streams and returns its bytes.
QByteArray WriteDocument(const std::vector<TStreamSpec>& AStreams)
{
  hxMemoryStream target;
  ThxOLEDocument document(&target, dmWriting);
  // The root has to exist before the loop, which starts each path from RootEntry().
  document.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
  for (const TStreamSpec& spec : AStreams) {
    const QStringList parts = spec.Path.split(QLatin1Char('/'));
    ThxOLEDocumentDirectoryEntry* parent = document.RootEntry();
    // Walks every part but the last: "Storage3/Stream 10" makes one step, "Huge" none. Streams
    // that share a storage rely on this call giving the same entry again, because FindPath follows
    // a single entry per part and would miss streams placed in a second storage of that name.
    for (int i = 0; i + 1 < parts.size(); ++i) parent = document.CreateDirEntry(parts[i], ET_STORAGE, parent, true);
    document.CreateStream(parent, parts.last())->WriteBuffer(spec.Data);
  }
  document.Commit();
  return target.Data();
}

// Resolves one part at a time, handing each entry found to the next search as its starting point.
// Returns null at the first part that isn't found, so a null entry is never passed on as the
// start.
ThxOLEDocumentDirectoryEntry* FindPath(const ThxOLEDocument& ADocument, const QString& APath)
{
  ThxOLEDocumentDirectoryEntry* entry = ADocument.RootEntry();
  for (const QString& part : APath.split(QLatin1Char('/'))) {
    entry = ADocument.FindByName(part, entry);
    if (!entry) return nullptr;
  }
  return entry;
}

// Collects the entries reachable through the left, right and child links of the tree, checking
// that each storage's tree is ordered as the format's readers search it.
void CheckTree(const ThxOLEDocumentDirectoryEntry* ANode, int& ACount)
{
  if (!ANode) return;
  ++ACount;
  // Length decides before spelling: "Zz" sorts ahead of "abc" because 2 < 3. Only names of equal
  // length are compared by their uppercase letters. The order is strict, so two linked siblings
  // with the same name fail.
  auto less = [](const QString& A, const QString& B) {
    return A.size() != B.size() ? A.size() < B.size() : A.toUpper() < B.toUpper();
  };
  if (ANode->Left()) {
    EXPECT_TRUE(less(ANode->Left()->Name(), ANode->Name())) << ANode->Name().toStdString();
  }
  if (ANode->Right()) {
    EXPECT_TRUE(less(ANode->Name(), ANode->Right()->Name())) << ANode->Name().toStdString();
  }
  // The red-black rule that a red node has no red child. The number of black nodes per path isn't
  // compared.
  if (ANode->Color() == EC_RED) {
    EXPECT_TRUE(!ANode->Left() || ANode->Left()->Color() == EC_BLACK);
    EXPECT_TRUE(!ANode->Right() || ANode->Right()->Color() == EC_BLACK);
  }
  // Left and right stay within one storage, while the child link opens the tree of the next one,
  // so no order is checked between a node and its child. ACount adds up over the whole recursion
  // and must start at 0 in the caller.
  CheckTree(ANode->Left(), ACount);
  CheckTree(ANode->Right(), ACount);
  CheckTree(ANode->Child(), ACount);
}

}  // namespace

TEST(OLEDocument, ReadsTheWorkbookStreamOfRealFiles)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  int opened = 0;
  int refused = 0;
  for (const QString& folder : {QStringLiteral("xls-excel"), QStringLiteral("xls-poi"), QStringLiteral("encrypted")}) {
    const QDir dir(corpus + QLatin1Char('/') + folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.xls"), QStringLiteral("*.xlsx")}, QDir::Files)) {
      const QByteArray bytes = ReadFile(dir.filePath(name));
      hxMemoryStream source(bytes);
      // The folders also hold files that aren't compound documents, such as zip-based .xlsx files.
      // They count neither as opened nor as refused.
      if (!hxIsOLEStream(source)) continue;
      try {
        ThxOLEDocument document(&source, dmReading);
        // Counted after the constructor returns, so a file refused there raises only the other
        // counter. One that fails later, while a stream is read, raises both.
        ++opened;
        ASSERT_NE(document.RootEntry(), nullptr);
        EXPECT_EQ(document.IndexOf(document.RootEntry()), 0);
        // Every stream reads to its full size, and every entry the tree reaches has its storage.
        for (int i = 0; i < document.Count(); ++i) {
          ThxOLEDocumentDirectoryEntry* entry = document.Items(i);
          // Entries without a stream, such as storages, have no Data() and are passed over.
          if (entry->Data()) {
            EXPECT_EQ(entry->ReadData().size(), entry->Size()) << name.toStdString();
          }
        }
        ThxOLEDocumentDirectoryEntry* workbook = document.FindByName(QStringLiteral("Workbook"));
        if (!workbook) workbook = document.FindByName(QStringLiteral("Book"));
        if (workbook) {
          // A BIFF stream starts with a BOF record (0x0809 in BIFF5 and 8, 0x0209/0x0409/0x0009 before).
          const QByteArray data = workbook->ReadData();
          ASSERT_GE(data.size(), 4) << name.toStdString();
          // The low byte is enough here: 0x0809, 0x0409, 0x0209 and 0x0009 all leave 0x09.
          EXPECT_EQ(LE16(data, 0) & 0xFF, 0x09) << name.toStdString();
        } else {
          // An encrypted .xlsx is a compound document without a workbook stream; its content sits
          // in this one.
          EXPECT_NE(document.FindByName(QStringLiteral("EncryptedPackage")), nullptr) << name.toStdString();
        }
      } catch (const EhxOLEDocument&) {
        // Only files damaged on purpose are refused.
        EXPECT_TRUE(name.startsWith(QStringLiteral("clusterfuzz")) || name.startsWith(QStringLiteral("crash")))
          << name.toStdString();
        ++refused;
      }
    }
  }
  // The lower bound keeps the test from passing when the folders are empty or nearly everything is
  // skipped.
  EXPECT_GT(opened, 150);
  EXPECT_LE(refused, 5);
}

TEST(OLEDocument, ReadsAKnownFileExactly)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QByteArray bytes = ReadFile(corpus + QStringLiteral("/encrypted/inputs_rc4cryptoapi_password.xls"));
  hxMemoryStream source(bytes);
  ASSERT_TRUE(hxIsOLEStream(source));
  ThxOLEDocument document(&source, dmReading);
  // The major version is the upper half of the field: 0x0003003E >> 16 is 3.
  EXPECT_EQ(document.Version() >> 16, 3u);
  ThxOLEDocumentDirectoryEntry* workbook = document.FindByName(QStringLiteral("workbook"));
  ASSERT_NE(workbook, nullptr);
  EXPECT_EQ(workbook->Parent(), document.RootEntry());
  // The root is found by name, in any case, even when the search is given another entry to start
  // from.
  EXPECT_EQ(document.FindByName(QStringLiteral("root entry"), workbook), document.RootEntry());
  const QByteArray data = workbook->ReadData();
  EXPECT_EQ(data.size(), workbook->Size());
  // BOF of a BIFF8 workbook globals substream, then FILEPASS (0x002F).
  EXPECT_EQ(LE16(data, 0), 0x0809);
  // The BOF body takes 16 bytes after the 4 bytes of identifier and length, so the next record
  // starts at offset 20.
  EXPECT_EQ(LE16(data, 2), 16);
  EXPECT_EQ(LE16(data, 4), 0x0600);
  EXPECT_EQ(LE16(data, 20), 0x002F);
  // The summary information (4096 bytes, just not small) begins with a property set header.
  ThxOLEDocumentDirectoryEntry* summary = document.FindByName(QString(QChar(5)) + QStringLiteral("SummaryInformation"));
  ASSERT_NE(summary, nullptr);
  EXPECT_FALSE(summary->IsMiniStream());
  EXPECT_EQ(summary->Size(), 4096);
  const QByteArray properties = summary->ReadData();
  ASSERT_GE(properties.size(), 28);
  EXPECT_EQ(LE16(properties, 0), 0xFFFE);
  // Reading in pieces through the stream gives the same bytes as reading at once.
  hxStream* stream = workbook->Data();
  stream->Seek(0, hxsoBeginning);
  QByteArray pieces;
  // 777 is no multiple of a sector size, so the reads start and end inside sectors and cross their
  // borders.
  char buffer[777];
  for (qint64 n; (n = stream->Read(buffer, sizeof buffer)) > 0;) pieces.append(buffer, qsizetype(n));
  EXPECT_EQ(pieces, data);
  // Seeking past either end stops at that end: 10 beyond the end gives Size(), 5 before the start
  // gives 0. Writing to a stream of a document opened for reading returns -1.
  EXPECT_EQ(stream->Seek(10, hxsoEnd), stream->Size());
  EXPECT_EQ(stream->Seek(-5, hxsoBeginning), 0);
  EXPECT_EQ(stream->Write("x", 1), -1);
}

TEST(OLEDocument, ContentTestNeedsMoreThan1024BytesAndTheSignature)
{
  const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
  struct TCase {
    int Size;
    bool Signed;
    bool Expected;
  };
  for (const TCase& c : {TCase{1024, true, false}, TCase{1025, true, true}, TCase{4096, false, false}, TCase{7, true, false}}) {
    QByteArray bytes(c.Size, '\0');
    // For the 7-byte case both the replaced range and the signature are cut to 7. Inserting all 8
    // bytes would lengthen the array and change the size under test.
    if (c.Signed) bytes.replace(0, std::min<int>(8, c.Size), signature.left(c.Size));
    hxMemoryStream stream(bytes);
    // The test must find the signature at offset 0 from any position and put the position back
    // afterwards.
    stream.Seek(3, hxsoBeginning);
    EXPECT_EQ(hxIsOLEStream(stream), c.Expected) << c.Size;
    EXPECT_EQ(stream.Position(), 3);
  }
}

TEST(OLEDocument, WritesTheSmallDocumentLayout)
{
  hxMemoryStream target;
  {
    ThxOLEDocument document(&target, dmWriting);
    document.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
    document.CreateStream(nullptr, QStringLiteral("Workbook"))->WriteBuffer(Pattern(5000, 1));
    // A 512-byte directory sector holds four 128-byte entries. The root, the workbook and these
    // two empty ones fill it exactly.
    document.CreateDirEntry(QString(), ET_EMPTY);
    document.CreateDirEntry(QString(), ET_EMPTY);
    document.Commit();
  }
  const QByteArray bytes = target.Data();
  // Header, directory (sector 0), FAT (sector 1), the workbook's 10 sectors.
  ASSERT_EQ(bytes.size(), 512 * 13);
  EXPECT_EQ(bytes.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
  EXPECT_EQ(LE32(bytes, 24), 0x0003003E);
  EXPECT_EQ(LE16(bytes, 28), 0xFFFE);
  // Sizes are stored as powers of two: 2^9 = 512 for sectors, 2^6 = 64 for mini sectors.
  EXPECT_EQ(LE16(bytes, 30), 9);
  EXPECT_EQ(LE16(bytes, 32), 6);
  EXPECT_EQ(LE32(bytes, 44), 1);      // FAT sectors
  EXPECT_EQ(LE32(bytes, 48), 0);      // first directory sector
  EXPECT_EQ(LE32(bytes, 56), 4096);   // mini stream cutoff
  EXPECT_EQ(LE32(bytes, 60), -2);     // no mini FAT
  EXPECT_EQ(LE32(bytes, 64), 0);
  EXPECT_EQ(LE32(bytes, 68), -2);     // no DIFAT
  EXPECT_EQ(LE32(bytes, 72), 0);
  EXPECT_EQ(LE32(bytes, 76), 1);      // the FAT sector
  EXPECT_EQ(LE32(bytes, 80), -1);
  // Sector 1 starts at (1 + 1) * 512. Entry n of the table names the sector that follows sector n.
  const qsizetype fat = 512 + 512;
  EXPECT_EQ(LE32(bytes, fat + 0), -2);
  EXPECT_EQ(LE32(bytes, fat + 4), -3);
  // The workbook's chain runs 2, 3 and so on to 11, which ends it. Entry 12 lies past the last
  // sector and stays free.
  for (int i = 2; i < 11; ++i) EXPECT_EQ(LE32(bytes, fat + 4 * i), i + 1);
  EXPECT_EQ(LE32(bytes, fat + 4 * 11), -2);
  EXPECT_EQ(LE32(bytes, fat + 4 * 12), -1);
  const qsizetype dir = 512;
  // Within an entry, offset 116 holds the first sector and 120 the size.
  EXPECT_EQ(LE32(bytes, dir + 116), -2);            // root: empty mini stream
  EXPECT_EQ(LE32(bytes, dir + 128 + 116), 2);       // Workbook
  EXPECT_EQ(LE32(bytes, dir + 128 + 120), 5000);
  EXPECT_EQ(LE32(bytes, dir + 256 + 116), 0);       // the empty entries
  EXPECT_EQ(LE32(bytes, dir + 384 + 116), 0);
  EXPECT_EQ(bytes.mid(512 * 3, 5000), Pattern(5000, 1));
  // The last sector has 5120 - 5000 = 120 unused bytes, filled with 0xFF.
  EXPECT_EQ(bytes.mid(512 * 3 + 5000), QByteArray(512 * 10 - 5000, char(0xFF)));

  hxMemoryStream source(bytes);
  ThxOLEDocument document(&source, dmReading);
  EXPECT_EQ(document.FindByName(QStringLiteral("WORKBOOK"))->ReadData(), Pattern(5000, 1));
}

TEST(OLEDocument, SmallStreamsGoToTheMiniStreamBelowTheCutoff)
{
  // One byte on each side of the cutoff: 4095 goes to the mini stream, 4096 to ordinary sectors.
  const QByteArray bytes = WriteDocument({{QStringLiteral("Small"), Pattern(4095, 2)}, {QStringLiteral("Large"), Pattern(4096, 3)}});
  hxMemoryStream source(bytes);
  ThxOLEDocument document(&source, dmReading);
  ThxOLEDocumentDirectoryEntry* small = document.FindByName(QStringLiteral("Small"));
  ThxOLEDocumentDirectoryEntry* large = document.FindByName(QStringLiteral("Large"));
  ASSERT_TRUE(small && large);
  EXPECT_TRUE(small->IsMiniStream());
  EXPECT_FALSE(large->IsMiniStream());
  EXPECT_EQ(small->ReadData(), Pattern(4095, 2));
  EXPECT_EQ(large->ReadData(), Pattern(4096, 3));
  // The root holds the 64 mini sectors of the small stream.
  EXPECT_EQ(document.RootEntry()->Size(), 4096);
  EXPECT_GE(LE32(bytes, 60), 0);
  EXPECT_EQ(LE32(bytes, 64), 1);
}

TEST(OLEDocument, LongNamesAreCutTo31Characters)
{
  // 40 characters. The name field has 64 bytes, room for 31 UTF-16 characters and a closing null;
  // the length stored at offset 64 counts that null, hence (31 + 1) * 2 = 64.
  const QString name = QStringLiteral("A123456789B123456789C123456789D123456789");
  const QByteArray bytes = WriteDocument({{name, QByteArray("x")}});
  const qsizetype entry = 512 + 128;
  EXPECT_EQ(LE16(bytes, entry + 64), 64);
  EXPECT_EQ(LE16(bytes, entry + 62), 0);
  hxMemoryStream source(bytes);
  ThxOLEDocument document(&source, dmReading);
  EXPECT_EQ(document.Items(1)->Name(), name.left(31));
}

TEST(OLEDocument, RoundTripOfManyStreamsAndStoragesKeepsASearchableTree)
{
  // Enough streams for several directory sectors, a mini FAT of two sectors, and one stream large
  // enough for more than 109 FAT sectors, so that the DIFAT is written and read.
  std::vector<TStreamSpec> streams;
  // Sizes start at 0, so an empty stream is covered, and rise by 37 bytes. Streams 111 to 135
  // (4107 to 4995 bytes) reach the cutoff; from 136 on the sizes wrap round to 32 and up.
  for (int i = 0; i < 150; ++i)
    streams.push_back({QStringLiteral("Storage%1/Stream %2").arg(i % 7).arg(i), Pattern(i * 37 % 5000, i)});
  streams.push_back({QString(QChar(6)) + QStringLiteral("DataSpaces/Version"), QByteArray("version")});
  // A FAT sector describes 128 sectors, so this stream alone needs 112 of them. The header has
  // places for 109, and the rest fit into one DIFAT sector.
  streams.push_back({QStringLiteral("Huge"), Pattern(128 * 512 * 112, 9)});
  const QByteArray bytes = WriteDocument(streams);
  EXPECT_GT(LE32(bytes, 44), 109);
  EXPECT_EQ(LE32(bytes, 72), 1);

  hxMemoryStream source(bytes);
  ThxOLEDocument document(&source, dmReading);
  for (const TStreamSpec& spec : streams) {
    ThxOLEDocumentDirectoryEntry* entry = FindPath(document, spec.Path);
    ASSERT_NE(entry, nullptr) << spec.Path.toStdString();
    EXPECT_EQ(entry->ReadData(), spec.Data) << spec.Path.toStdString();
  }
  int reached = 0;
  CheckTree(document.RootEntry()->Child(), reached);
  int used = 0;
  // Starts at 1 because CheckTree was started below the root. Equal counts mean that no used entry
  // is cut off from the tree.
  for (int i = 1; i < document.Count(); ++i) used += document.Items(i)->EntryType() != ET_EMPTY;
  EXPECT_EQ(reached, used);
  // The writer in writing mode: Size follows the data written.
  hxMemoryStream target;
  ThxOLEDocument writing(&target, dmWriting);
  writing.CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
  hxStream* stream = writing.CreateStream(nullptr, QStringLiteral("S"));
  stream->WriteBuffer("abc", 3);
  // Asked for before any Commit. The second CreateStream differs only in case and must return the
  // stream that already exists instead of a new one.
  EXPECT_EQ(writing.FindByName(QStringLiteral("s"))->Size(), 3);
  EXPECT_EQ(writing.CreateStream(nullptr, QStringLiteral("s")), stream);
}

TEST(OLEDocument, DamagedDocumentsAreRefused)
{
  const QByteArray good = WriteDocument({{QStringLiteral("Workbook"), Pattern(5000, 1)}, {QStringLiteral("Small"), Pattern(100, 2)}});
  // Reads every entry after opening, since damage to a chain may show only when its stream is
  // read. Only EhxOLEDocument counts as a refusal; another exception type would fail the test.
  auto refused = [](const QByteArray& ABytes) {
    hxMemoryStream source(ABytes);
    try {
      ThxOLEDocument document(&source, dmReading);
      for (int i = 0; i < document.Count(); ++i) document.Items(i)->ReadData();
    } catch (const EhxOLEDocument& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("The stream is not valid OLE Document."));
      return true;
    }
    return false;
  };
  // Without this check the cases below could pass because the undamaged document was refused too.
  EXPECT_FALSE(refused(good));
  struct TCase {
    const char* What;
    std::function<void(QByteArray&)> Damage;
  };
  const qsizetype fat = 512 + 512;
  // Header offsets used here: 30 and 32 for the sector and mini sector shifts, 44 for the number
  // of FAT sectors, 68 for the first DIFAT sector, 76 for the first FAT sector. The entries
  // patched through fat assume directory and FAT in sectors 0 and 1, as in the small layout above.
  const std::vector<TCase> cases = {
    {"signature", [](QByteArray& b) { b[0] = 'X'; }},
    {"short header", [](QByteArray& b) { b.truncate(300); }},
    {"mini sector shift 0", [](QByteArray& b) { b[32] = 0; }},
    {"mini sector shift as large as the sector shift", [](QByteArray& b) { b[32] = 9; }},
    {"sector shift 10", [](QByteArray& b) { b[30] = 10; }},
    {"a FAT sector linked to itself", [&](QByteArray& b) { SetLE32(b, fat + 4 * 2, 2); }},
    {"a FAT chain running off the file", [&](QByteArray& b) { SetLE32(b, fat + 4 * 3, 100000); }},
    {"a directory that loops", [&](QByteArray& b) { SetLE32(b, fat, 0); }},
    {"FAT count beyond the file", [](QByteArray& b) { SetLE32(b, 44, 1000000); }},
    {"a DIFAT that loops", [](QByteArray& b) { SetLE32(b, 44, 200); SetLE32(b, 68, 1); }},
    {"a negative FAT sector", [](QByteArray& b) { SetLE32(b, 76, -7); }},
    {"root entry of the wrong type", [](QByteArray& b) { b[512 + 66] = char(ET_STORAGE); }},
  };
  for (const TCase& c : cases) {
    // A fresh copy per case, so that each refusal comes from one kind of damage.
    QByteArray bytes = good;
    c.Damage(bytes);
    EXPECT_TRUE(refused(bytes)) << c.What;
  }
  // A mini FAT entry linked to itself.
  QByteArray bytes = good;
  const qint32 miniFAT = LE32(bytes, 60);
  ASSERT_GE(miniFAT, 0);
  // Entry 0 now points to itself. The 100-byte stream takes two mini sectors, so reading it has to
  // follow a mini FAT link.
  SetLE32(bytes, 512 * (miniFAT + 1), 0);
  EXPECT_TRUE(refused(bytes));
}

TEST(OLEDocument, ReadsDocumentsWith4096ByteSectors)
{
  // A version-4 document built by hand: header sector, FAT (sector 0), directory (sector 1), a
  // 5000-byte stream in sectors 2 and 3, and a 100-byte stream in the mini stream (sector 4) whose
  // mini FAT is sector 5.
  const int S = 4096;
  QByteArray bytes(S * 7, '\0');
  bytes.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
  SetLE32(bytes, 24, 0x0004003E);
  bytes[28] = char(0xFE);
  bytes[29] = char(0xFF);
  bytes[30] = 12;
  bytes[32] = 6;
  // The number of directory sectors, a field that version 4 fills in.
  SetLE32(bytes, 40, 1);
  SetLE32(bytes, 44, 1);
  SetLE32(bytes, 48, 1);
  SetLE32(bytes, 56, 4096);
  SetLE32(bytes, 60, 5);
  SetLE32(bytes, 64, 1);
  SetLE32(bytes, 68, -2);
  // The list of FAT sectors in the header: the first place names sector 0, the other 108 are free.
  for (int i = 0; i < 109; ++i) SetLE32(bytes, 76 + 4 * i, i == 0 ? 0 : -1);
  const qsizetype fat = S;
  // All 1024 entries are marked free first, then the six sectors in use are set: 0 is the FAT
  // itself, 1 the directory, 2 leads to 3, and 3, 4 and 5 each end a chain.
  for (int i = 0; i < S / 4; ++i) SetLE32(bytes, fat + 4 * i, -1);
  SetLE32(bytes, fat + 0, -3);
  SetLE32(bytes, fat + 4, -2);
  SetLE32(bytes, fat + 8, 3);
  SetLE32(bytes, fat + 12, -2);
  SetLE32(bytes, fat + 16, -2);
  SetLE32(bytes, fat + 20, -2);
  // Writes one 128-byte entry into the directory at sector 1. The name's closing null comes from
  // the zero-filled buffer but is counted in the length: "Workbook" gives (8 + 1) * 2 = 18.
  auto entry = [&](int AIndex, const QString& AName, int AType, qint32 ALeft, qint32 ARight, qint32 AChild,
                   qint32 AStart, qint32 ASize) {
    const qsizetype at = 2 * S + 128 * AIndex;
    for (int i = 0; i < AName.size(); ++i) qToLittleEndian<quint16>(AName[i].unicode(), bytes.data() + at + 2 * i);
    qToLittleEndian<quint16>(quint16((AName.size() + 1) * 2), bytes.data() + at + 64);
    bytes[at + 66] = char(AType);
    SetLE32(bytes, at + 68, ALeft);
    SetLE32(bytes, at + 72, ARight);
    SetLE32(bytes, at + 76, AChild);
    SetLE32(bytes, at + 116, AStart);
    SetLE32(bytes, at + 120, ASize);
  };
  // Unused entries need -1 in their links, because 0 would name the root entry.
  for (int i = 0; i < S / 128; ++i) entry(i, QString(), 0, -1, -1, -1, 0, 0);
  // The root's stream starts at sector 4 and is 128 bytes long, the two mini sectors that hold 100
  // bytes. "Small" hangs to the left of "Workbook" because the shorter name sorts first.
  entry(0, QStringLiteral("Root Entry"), ET_ROOT, -1, -1, 1, 4, 128);
  entry(1, QStringLiteral("Workbook"), ET_STREAM, 2, -1, -1, 2, 5000);
  entry(2, QStringLiteral("Small"), ET_STREAM, -1, -1, -1, 0, 100);
  bytes.replace(3 * S, 5000, Pattern(5000, 4));
  bytes.replace(5 * S, 100, Pattern(100, 5));
  const qsizetype miniFAT = 6 * S;
  for (int i = 0; i < S / 4; ++i) SetLE32(bytes, miniFAT + 4 * i, -1);
  // Mini sector 0 leads to 1, which ends the chain.
  SetLE32(bytes, miniFAT + 0, 1);
  SetLE32(bytes, miniFAT + 4, -2);

  hxMemoryStream source(bytes);
  ThxOLEDocument document(&source, dmReading);
  EXPECT_EQ(document.SectorSize(), 4096);
  EXPECT_EQ(document.FindByName(QStringLiteral("Workbook"))->ReadData(), Pattern(5000, 4));
  EXPECT_EQ(document.FindByName(QStringLiteral("Small"))->ReadData(), Pattern(100, 5));
}
