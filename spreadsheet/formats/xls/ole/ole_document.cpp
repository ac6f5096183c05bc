/*
 * Reads and writes OLE compound documents, in which storages and streams are kept in chains of
 * fixed-size sectors. In reading mode the constructor parses the header, the FAT and the
 * directory, and gives each reachable, non-empty stream a reader that follows its sector chain in
 * the source on demand. In writing mode entries collect their data in memory streams, and nothing
 * reaches the target until Commit links the directory tree, computes the sector layout and writes
 * it front to back. Small streams sit inside the root entry's own data, so they are read through
 * the root's reader and packed into one buffer when written.
 */
#include "spreadsheet/formats/xls/ole/ole_document.h"

#include "platform/core/stream_fields.h"
#include "platform/core/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// These IDs fill the header exactly: 76 + 109 * 4 = 512 bytes.
constexpr int HeaderFATCount = 109;
constexpr int DirEntrySize = 128;
// The special sector IDs are all negative, so a plain test for a negative ID also rejects them
// wherever a real sector is needed.
constexpr qint32 FreeSector = -1;
constexpr qint32 EndOfChain = -2;
constexpr qint32 FATSector = -3;
constexpr qint32 DIFATSector = -4;
constexpr qint32 NoStream = -1;

// Sector size of the documents we write.
constexpr int WriteSectorSize = 512;
constexpr int WriteMiniSectorSize = 64;
// One 512-byte table sector holds 128 four-byte IDs.
constexpr int WriteIDsPerSector = WriteSectorSize / 4;

qint32 GetLE32(const char* AData)
{
  // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended when they
  // are shifted and combined.
  const auto* p = reinterpret_cast<const unsigned char*>(AData);
  return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

quint16 GetLE16(const char* AData)
{
  const auto* p = reinterpret_cast<const unsigned char*>(AData);
  return quint16(p[0] | p[1] << 8);
}

quint64 GetLE64(const char* AData)
{
  // Each half passes through quint32 first: a low half with its top bit set would otherwise widen
  // as a negative number and fill the high half with ones.
  return quint64(quint32(GetLE32(AData))) | quint64(quint32(GetLE32(AData + 4))) << 32;
}

void PutLE32(char* AData, qint32 AValue)
{
  const auto v = quint32(AValue);
  AData[0] = char(v & 0xFF);
  AData[1] = char((v >> 8) & 0xFF);
  AData[2] = char((v >> 16) & 0xFF);
  AData[3] = char((v >> 24) & 0xFF);
}

void PutLE16(char* AData, quint16 AValue)
{
  AData[0] = char(AValue & 0xFF);
  AData[1] = char(AValue >> 8);
}

void PutLE64(char* AData, quint64 AValue)
{
  PutLE32(AData, qint32(quint32(AValue)));
  PutLE32(AData + 4, qint32(quint32(AValue >> 32)));
}

QUuid GetGUID(const char* AData)
{
  const auto* p = reinterpret_cast<const uchar*>(AData);
  // The first three fields are stored little-endian and the last eight bytes in plain order, so
  // the GUID cannot be copied as one block on every platform.
  return QUuid(uint(GetLE32(AData)), GetLE16(AData + 4), GetLE16(AData + 6), p[8], p[9], p[10], p[11], p[12], p[13],
               p[14], p[15]);
}

void PutGUID(char* AData, const QUuid& AValue)
{
  PutLE32(AData, qint32(AValue.data1));
  PutLE16(AData + 4, AValue.data2);
  PutLE16(AData + 6, AValue.data3);
  std::memcpy(AData + 8, AValue.data4, 8);
}

// Rounds up for values of 0 and more: 512 bytes in 512-byte sectors give 1, 513 give 2, and 0
// gives 0.
qint64 CeilDiv(qint64 AValue, qint64 ADivisor) { return (AValue + ADivisor - 1) / ADivisor; }

// The order of names in a storage's tree: shorter names first, then by upper-cased characters.
bool NameLess(const QString& A, const QString& B)
{
  // Length decides before any character does, so "B" sorts before "AA". Readers that search the
  // tree rely on this order; a plain alphabetical one would make them miss entries.
  if (A.size() != B.size()) return A.size() < B.size();
  return A.toUpper() < B.toUpper();
}

}  // namespace

EhxOLEDocument::EhxOLEDocument() : EhxException(QStringLiteral("The stream is not valid OLE Document.")) {}

// ---------------------------------------------------------------------------------------------
// TOLEDocumentStreamReader

TOLEDocumentStreamReader::TOLEDocumentStreamReader(hxStream* ASource, QVector<qint64> ASectorsChain, qint64 ASize,
                                                   int ASectorSize)
  : FSource(ASource), FSectorsChain(std::move(ASectorsChain)), FSectorSize(ASectorSize),
    FSize(std::clamp<qint64>(ASize, 0, qint64(FSectorsChain.size()) * ASectorSize))
{
}

// Copies piece by piece, each ending at a sector border, because neighbours in the chain may lie
// far apart in the source. With 512-byte sectors, 100 bytes from position 500 are read as 12 bytes
// from the first sector and 88 from the next. The constructor clamps FSize to what the chain can
// hold, so the index stays inside the chain.
qint64 TOLEDocumentStreamReader::Read(void* buffer, qint64 count)
{
  auto* target = static_cast<char*>(buffer);
  qint64 done = 0;
  while (count > 0 && FPosition < FSize) {
    const qint64 index = FPosition / FSectorSize;
    const qint64 inSector = FPosition % FSectorSize;
    const qint64 n = std::min({qint64(FSectorSize) - inSector, count, FSize - FPosition});
    // The source is positioned anew for each piece, so several readers can share one source and be
    // used in turn. The source's own position is not restored.
    FSource->Seek(FSectorsChain[index] * FSectorSize + inSector, hxsoBeginning);
    const qint64 got = FSource->Read(target + done, n);
    if (got <= 0) break;
    done += got;
    count -= got;
    FPosition += got;
    // A short read means that the source ended inside a sector; going on would join bytes that do
    // not belong together.
    if (got < n) break;
  }
  return done;
}

// Describes the stream as (offset, size) ranges of the source and joins sectors that touch. With
// 512-byte sectors, the chain 3, 4, 9 and a size of 1300, the result is (1536, 1024) and (4608,
// 276). False when a sector lies partly outside the source; APieces may then be partly filled.
bool TOLEDocumentStreamReader::Pieces(std::vector<std::pair<qint64, qint64>>& APieces) const
{
  APieces.clear();
  const qint64 sectors = (FSize + FSectorSize - 1) / FSectorSize;
  if (sectors > FSectorsChain.size()) return false;
  const qint64 sourceSize = FSource->Size();
  for (qint64 i = 0; i < sectors; ++i) {
    const qint64 offset = FSectorsChain[i] * FSectorSize;
    // The last sector counts only up to the end of the stream, not with its padding.
    const qint64 size = std::min<qint64>(FSectorSize, FSize - i * FSectorSize);
    if (offset < 0 || offset + size > sourceSize) return false;
    if (!APieces.empty() && APieces.back().first + APieces.back().second == offset)
      APieces.back().second += size;
    else
      APieces.emplace_back(offset, size);
  }
  return true;
}

// The reader cannot be written to: Write reports failure by its result, while SetSize raises.
qint64 TOLEDocumentStreamReader::Write(const void*, qint64) { return -1; }

qint64 TOLEDocumentStreamReader::Seek(qint64 offset, hxSeekOrigin origin)
{
  qint64 target = offset;
  if (origin == hxsoCurrent) target = FPosition + offset;
  else if (origin == hxsoEnd) target = FSize + offset;
  // A target outside the stream is moved to its nearest end, which keeps the position valid for
  // Read without raising.
  FPosition = std::clamp<qint64>(target, 0, FSize);
  return FPosition;
}

void TOLEDocumentStreamReader::SetSize(qint64) { throw EhxStreamError(QStringLiteral("Stream write error")); }

// ---------------------------------------------------------------------------------------------
// ThxOLEDocumentDirectoryEntry

ThxOLEDocumentDirectoryEntry::ThxOLEDocumentDirectoryEntry(ThxOLEDocument* AOwner, ThxOLEDocumentDirectoryEntry* AParent)
  : FDocument(AOwner), FParent(AParent)
{
}

ThxOLEDocumentDirectoryEntry::~ThxOLEDocumentDirectoryEntry() = default;

// Copies the fields and, into a document being written, the data as well. Tree links and children
// are left alone, since they point into the source document; ThxOLEDocument::Assign rebuilds them.
void ThxOLEDocumentDirectoryEntry::Assign(const ThxOLEDocumentDirectoryEntry& ASource)
{
  FName = ASource.FName;
  FEntryType = ASource.FEntryType;
  FColor = ASource.FColor;
  FID = ASource.FID;
  FCreationTime = ASource.FCreationTime;
  FModificationTime = ASource.FModificationTime;
  FSize = ASource.Size();
  // The root's data is skipped because WriteDocument rebuilds the mini stream from the small
  // entries.
  if (FEntryType != ET_ROOT && !ASource.IsEmpty() && FDocument->Mode() == dmWriting) {
    auto data = std::make_unique<hxMemoryStream>(ASource.ReadData());
    FData = std::move(data);
  }
}

// Looks at direct children only, without regard to case, and returns the first match. An empty
// name finds nothing.
ThxOLEDocumentDirectoryEntry* ThxOLEDocumentDirectoryEntry::ChildByName(const QString& AName) const
{
  if (AName.isEmpty()) return nullptr;
  for (ThxOLEDocumentDirectoryEntry* child : FChildren)
    if (child->FName.compare(AName, Qt::CaseInsensitive) == 0) return child;
  return nullptr;
}

QByteArray ThxOLEDocumentDirectoryEntry::ReadData() const
{
  if (!FData) return QByteArray();
  // The position is saved here and restored below, so that someone reading the stream step by step
  // is not disturbed.
  const qint64 position = FData->Position();
  // Every byte is read over (the tail of a short read is cut off): no need to clear them first.
  QByteArray result(qsizetype(FData->Size()), Qt::Uninitialized);
  FData->Seek(0, hxsoBeginning);
  const qint64 got = FData->Read(result.data(), result.size());
  result.truncate(qsizetype(std::max<qint64>(got, 0)));
  FData->Seek(position, hxsoBeginning);
  return result;
}

// Gives access to the stream's bytes without copying them out sector by sector: ABuffer receives
// the data of the whole source and APieces the ranges in it that make up this stream. It works
// only for a reader placed directly on a memory stream. A mini stream's reader has the root's
// reader as its source, so the second cast fails and the caller has to use ReadData.
bool ThxOLEDocumentDirectoryEntry::FindDataInMemory(QByteArray& ABuffer, std::vector<std::pair<qint64, qint64>>& APieces) const
{
  const auto* view = dynamic_cast<const TOLEDocumentStreamReader*>(FData.get());
  const auto* memory = view ? dynamic_cast<const hxMemoryStream*>(view->Source()) : nullptr;
  if (!memory || !view->Pieces(APieces)) return false;
  ABuffer = memory->Data();
  return true;
}

// While writing, the size follows the data collected so far; while reading, it is the directory's
// value, cut to what the sector chain holds once the entry has its reader.
qint64 ThxOLEDocumentDirectoryEntry::Size() const
{
  if (FDocument->Mode() == dmWriting) return FData ? FData->Size() : 0;
  return FSize;
}

bool ThxOLEDocumentDirectoryEntry::IsEmpty() const
{
  // Unused entries, nameless ones and those of size 0 all count as empty. A storage created for
  // writing has no data of its own, so it counts as empty even when it has children.
  const bool typed = FEntryType == ET_STORAGE || FEntryType == ET_STREAM || FEntryType == ET_PROPERTY ||
                     FEntryType == ET_ROOT;
  return !(typed && !FName.isEmpty() && Size() != 0);
}

bool ThxOLEDocumentDirectoryEntry::IsMiniStream() const
{
  // The comparison is strict: with a cutoff of 4096, a stream of 4095 bytes goes into the mini
  // stream and one of 4096 gets sectors of its own. This also decides whether FSectorID counts
  // mini sectors or regular ones.
  return Size() < FDocument->FMiniSectorCutoffSize && FEntryType != ET_STORAGE && FEntryType != ET_ROOT;
}

// Decodes one 128-byte directory record. The links stay plain IDs here, because the entries they
// name may not be loaded yet; BuildTree turns them into pointers.
void ThxOLEDocumentDirectoryEntry::LoadFromStream(hxStream& AStream, bool ALargeSizes)
{
  char buffer[DirEntrySize];
  AStream.ReadBuffer(buffer, DirEntrySize);
  // The name ends at the first zero character or after 32 characters, whichever comes first.
  int length = 0;
  while (length < 32 && GetLE16(buffer + 2 * length) != 0) ++length;
  FName.resize(length);
  for (int i = 0; i < length; ++i) FName[i] = QChar(GetLE16(buffer + 2 * i));
  const quint8 type = quint8(buffer[66]);
  // A record without a name or with a type above ET_ROOT becomes ET_EMPTY, so the cast can't yield
  // a value past the end of the enumeration.
  FEntryType = FName.isEmpty() || type > ET_ROOT ? ET_EMPTY : ThxOLEDocumentDirectoryEntryType(type);
  FColor = buffer[67] ? EC_RED : EC_BLACK;
  FLeftID = GetLE32(buffer + 68);
  FRightID = GetLE32(buffer + 72);
  FChildID = GetLE32(buffer + 76);
  FID = GetGUID(buffer + 80);
  FCreationTime = GetLE64(buffer + 100);
  FModificationTime = GetLE64(buffer + 108);
  FSectorID = GetLE32(buffer + 116);
  if (ALargeSizes) {
    const quint64 size = GetLE64(buffer + 120);
    // A size that does not fit a signed 64-bit number is taken as 0, which leaves the entry
    // without data.
    FSize = size > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(size);
  } else {
    // Documents with 512-byte sectors use only the low 32 bits of the size field; the upper half
    // need not be zero there, so it is not read.
    FSize = std::max<qint32>(GetLE32(buffer + 120), 0);
  }
}

// Writes the record that LoadFromStream reads. LinkTree must have set the tree links and
// WriteDocument the sector IDs before this is called.
void ThxOLEDocumentDirectoryEntry::SaveToStream(hxStream& AStream) const
{
  char buffer[DirEntrySize];
  std::memset(buffer, 0, sizeof buffer);
  // 31 characters leave room for the closing zero in the 64-byte name field.
  const QString name = FName.left(31);
  for (int i = 0; i < name.size(); ++i) PutLE16(buffer + 2 * i, name[i].unicode());
  // The length is in bytes and includes the closing zero: "Root Entry" has 10 characters and
  // stores 22.
  PutLE16(buffer + 64, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
  buffer[66] = char(FEntryType);
  buffer[67] = char(FColor);
  const ThxOLEDocument* document = FDocument;
  // Links are stored as positions in FDirEntries, so the records must be written in exactly that
  // order. A missing neighbour gives -1, which is NoStream.
  PutLE32(buffer + 68, FEntryType == ET_EMPTY ? NoStream : std::max(document->IndexOf(FLeft), NoStream));
  PutLE32(buffer + 72, FEntryType == ET_EMPTY ? NoStream : std::max(document->IndexOf(FRight), NoStream));
  PutLE32(buffer + 76, FEntryType == ET_EMPTY ? NoStream : std::max(document->IndexOf(FChild), NoStream));
  PutGUID(buffer + 80, FID);
  PutLE64(buffer + 100, FCreationTime);
  PutLE64(buffer + 108, FModificationTime);
  PutLE32(buffer + 116, FSectorID);
  PutLE32(buffer + 120, qint32(Size()));
  AStream.WriteBuffer(buffer, DirEntrySize);
}

// ---------------------------------------------------------------------------------------------
// ThxOLEDocument: reading

ThxOLEDocument::ThxOLEDocument(hxStream* AStream, ThxOLEDocumentMode AMode) : FStream(AStream), FMode(AMode)
{
  // The order of the reading steps is fixed: the header supplies the sector size and the start
  // sectors, the FAT is needed to follow any chain, and the directory is itself a chain.
  FFATInHeader.fill(FreeSector, HeaderFATCount);
  if (FMode == dmReading) {
    ReadHeader();
    ReadFAT();
    ReadDirEntries();
  }
}

ThxOLEDocument::~ThxOLEDocument() = default;

void ThxOLEDocument::Corrupt() { throw EhxOLEDocument(); }

// Reads the fixed 512-byte header and sets the geometry that all later reading depends on. A short
// header, a wrong signature or an unusable sector size raises EhxOLEDocument.
void ThxOLEDocument::ReadHeader()
{
  char header[512];
  FStream->Seek(0, hxsoBeginning);
  if (FStream->Read(header, sizeof header) != qint64(sizeof header)) Corrupt();
  if (std::memcmp(header, Signature, sizeof Signature) != 0) Corrupt();
  FCLSID = GetGUID(header + 8);
  FVersion = quint32(GetLE32(header + 24));
  FByteOrder = GetLE16(header + 28);
  FSectorShift = GetLE16(header + 30);
  FMiniSectorShift = GetLE16(header + 32);
  // 512-byte sectors (version 3) and 4096-byte sectors (version 4); no other size is in use.
  if (FSectorShift != 9 && FSectorShift != 12) Corrupt();
  // A mini sector must be smaller than a regular one; the test also keeps the later shift by this
  // value within range.
  if (FMiniSectorShift == 0 || FMiniSectorShift >= FSectorShift) Corrupt();
  FDirSectorCount = GetLE32(header + 40);
  FFATCount = GetLE32(header + 44);
  FDirEntryFirstSector = GetLE32(header + 48);
  FTransaction = GetLE32(header + 52);
  FMiniSectorCutoffSize = GetLE32(header + 56);
  FMiniFATFirstSector = GetLE32(header + 60);
  FMiniFATCount = GetLE32(header + 64);
  FDIFATFirstSector = GetLE32(header + 68);
  FDIFATCount = GetLE32(header + 72);
  for (int i = 0; i < HeaderFATCount; ++i) FFATInHeader[i] = GetLE32(header + 76 + 4 * i);

  const qint64 sectorSize = SectorSize();
  const qint64 size = FStream->Size();
  // The header takes up one whole sector and is not counted. A partial last sector is: 1600 bytes
  // with 512-byte sectors leave 1088 after the header, which makes 3 sectors.
  FSourceSectorCount = size > sectorSize ? CeilDiv(size - sectorSize, sectorSize) : 0;
}

void ThxOLEDocument::ReadFAT()
{
  const int sectorSize = SectorSize();
  const int idsPerSector = sectorSize / 4;
  // A FAT cannot have more sectors than the source. Checking this first also bounds the memory
  // reserved below by the real size of the stream.
  if (FFATCount < 0 || FFATCount > FSourceSectorCount) Corrupt();

  // The sector IDs of the FAT: the first 109 in the header, the rest in the DIFAT chain, whose
  // sectors end with the ID of the next one.
  QVector<qint32> fatSectors;
  fatSectors.reserve(FFATCount);
  for (int i = 0; i < HeaderFATCount && fatSectors.size() < FFATCount; ++i) fatSectors.append(FFATInHeader[i]);
  QByteArray sector(sectorSize, '\0');
  auto readSector = [&](qint32 AID) {
    // This rejects EndOfChain and the other negative IDs too, so a DIFAT chain that ends before
    // FFATCount IDs are found raises instead of looping.
    if (AID < 0 || AID >= FSourceSectorCount) Corrupt();
    // Bytes that a cut-off last sector does not supply stay 0xFF and so read as FreeSector, rather
    // than keeping values from the sector read before.
    sector.fill(char(0xFF));
    // Sector 0 starts right after the header, hence the + 1.
    FStream->Seek((qint64(AID) + 1) * sectorSize, hxsoBeginning);
    FStream->Read(sector.data(), sectorSize);
  };
  qint32 difat = FDIFATFirstSector;
  qint64 difatSteps = 0;
  while (fatSectors.size() < FFATCount) {
    // More steps than there are sectors can only mean that the DIFAT chain runs in a circle.
    if (++difatSteps > FSourceSectorCount) Corrupt();
    readSector(difat);
    for (int i = 0; i < idsPerSector - 1 && fatSectors.size() < FFATCount; ++i)
      fatSectors.append(GetLE32(sector.constData() + 4 * i));
    difat = GetLE32(sector.constData() + 4 * (idsPerSector - 1));
  }

  FFAT.clear();
  FFAT.reserve(qsizetype(fatSectors.size()) * idsPerSector);
  // FAT sectors are appended in list order, because the position of an entry in FFAT is the number
  // of the sector it describes.
  for (qint32 id : fatSectors) {
    readSector(id);
    for (int i = 0; i < idsPerSector; ++i) FFAT.append(GetLE32(sector.constData() + 4 * i));
  }
}

qint32 ThxOLEDocument::NextSector(qint32 ASector, bool AMini) const
{
  const QVector<qint32>& table = AMini ? FMiniFAT : FFAT;
  // A sector the table has no entry for has no known successor, so the chain is damaged.
  if (ASector < 0 || ASector >= table.size()) Corrupt();
  return table[ASector];
}

QVector<qint64> ThxOLEDocument::GetSectorsChain(qint32 AStartSector, bool AMini, qint64 AMaxLength) const
{
  // A chain can hold no more sectors than there are: a longer one is a loop or damage. Sectors past
  // AMaxLength are never read, but the chain is still walked to its end so that a loop is found.
  const qint64 limit = AMini ? FMiniSectorCount : FSourceSectorCount;
  QVector<qint64> chain;
  qint64 steps = 0;
  for (qint32 sector = AStartSector; sector != EndOfChain; sector = NextSector(sector, AMini)) {
    if (sector < 0 || sector >= limit || ++steps > limit) Corrupt();
    // Regular sectors are returned one higher than their ID, because the header occupies the place
    // of the first sector; the reader can then multiply by the sector size directly. Mini sectors
    // count from the start of the mini stream and need no shift. A negative AMaxLength keeps the
    // whole chain.
    if (AMaxLength < 0 || chain.size() < AMaxLength) chain.append(AMini ? qint64(sector) : qint64(sector) + 1);
  }
  return chain;
}

void ThxOLEDocument::ReadMiniFAT()
{
  FMiniFAT.clear();
  // Without a mini FAT the table stays empty, and a mini chain that starts at a real sector then
  // raises in NextSector.
  if (FMiniFATFirstSector == EndOfChain || FMiniFATCount <= 0) return;
  const int sectorSize = SectorSize();
  const QVector<qint64> chain = GetSectorsChain(FMiniFATFirstSector, false, -1);
  TOLEDocumentStreamReader reader(FStream, chain, qint64(chain.size()) * sectorSize, sectorSize);
  QByteArray bytes(qsizetype(reader.Size()), '\0');
  const qint64 got = reader.Read(bytes.data(), bytes.size());
  FMiniFAT.reserve(qsizetype(got / 4));
  // Only complete IDs are taken; up to three bytes left over by a short read are dropped.
  for (qint64 i = 0; i + 4 <= got; i += 4) FMiniFAT.append(GetLE32(bytes.constData() + i));
}

// Loads the directory and attaches data to its entries. The order matters: the root's reader comes
// first because it is the source for all mini streams, then the mini FAT, then the tree, which
// tells which entries are in use.
void ThxOLEDocument::ReadDirEntries()
{
  const int sectorSize = SectorSize();
  const QVector<qint64> chain = GetSectorsChain(FDirEntryFirstSector, false, -1);
  TOLEDocumentStreamReader reader(FStream, chain, qint64(chain.size()) * sectorSize, sectorSize);
  // Only documents with 4096-byte sectors use the full 64-bit size field.
  const bool largeSizes = FSectorShift != 9;
  FTreeLocked = true;
  FDirEntries.clear();
  while (reader.Remaining() >= DirEntrySize) {
    auto entry = std::make_unique<ThxOLEDocumentDirectoryEntry>(this, nullptr);
    entry->LoadFromStream(reader, largeSizes);
    FDirEntries.push_back(std::move(entry));
  }
  // The first record must be the root; the mini stream and the whole tree hang from it.
  if (FDirEntries.empty() || FDirEntries[0]->FEntryType != ET_ROOT) Corrupt();
  FRootEntry = FDirEntries[0].get();

  // The root's data is the mini stream, which holds every stream below the cutoff.
  ThxOLEDocumentDirectoryEntry* root = FRootEntry;
  {
    const QVector<qint64> rootChain =
      root->FSize > 0 ? GetSectorsChain(root->FSectorID, false, CeilDiv(root->FSize, sectorSize)) : QVector<qint64>();
    root->FData = std::make_unique<TOLEDocumentStreamReader>(FStream, rootChain, root->FSize, sectorSize);
    // The reader's size may be smaller than the declared one. If the root declares 10000 bytes but
    // its chain holds two 512-byte sectors, the size becomes 1024, and with 64-byte mini sectors
    // only 16 of them are accepted in mini chains.
    root->FSize = root->FData->Size();
  }
  const int miniSectorSize = 1 << FMiniSectorShift;
  FMiniSectorCount = CeilDiv(root->FSize, miniSectorSize);
  ReadMiniFAT();

  // Only entries the tree reaches get data: the others are left-overs that no reader can find.
  BuildTree();
  for (std::size_t i = 1; i < FDirEntries.size(); ++i) {
    ThxOLEDocumentDirectoryEntry* entry = FDirEntries[i].get();
    if (!entry->FInitialized) continue;
    if (entry->FEntryType != ET_STREAM && entry->FEntryType != ET_PROPERTY && entry->FEntryType != ET_ROOT) continue;
    if (entry->FSize <= 0) continue;
    if (entry->IsMiniStream()) {
      const QVector<qint64> miniChain = GetSectorsChain(entry->FSectorID, true, CeilDiv(entry->FSize, miniSectorSize));
      // The reader borrows the root's reader as its source, so the root's data must not be
      // replaced while mini streams are in use.
      entry->FData = std::make_unique<TOLEDocumentStreamReader>(root->FData.get(), miniChain, entry->FSize, miniSectorSize);
    } else {
      const QVector<qint64> fileChain = GetSectorsChain(entry->FSectorID, false, CeilDiv(entry->FSize, sectorSize));
      entry->FData = std::make_unique<TOLEDocumentStreamReader>(FStream, fileChain, entry->FSize, sectorSize);
    }
    // Takes over the size cut to the chain, so that Size() does not promise bytes the chain cannot
    // supply.
    entry->FSize = entry->FData->Size();
  }
  FTreeLocked = false;
}

// Turns the stored IDs into pointers and collects each storage's children. The children come in
// visiting order, not sorted: an entry M with left A and right Z gives M, A, Z.
void ThxOLEDocument::BuildTree()
{
  const int count = Count();
  auto byID = [&](qint32 AID) -> ThxOLEDocumentDirectoryEntry* {
    // An ID outside the directory, NoStream included, counts as no link.
    return AID >= 0 && AID < count ? FDirEntries[std::size_t(AID)].get() : nullptr;
  };
  for (const auto& entry : FDirEntries) {
    entry->FLeft = byID(entry->FLeftID);
    entry->FRight = byID(entry->FRightID);
    entry->FChild = byID(entry->FChildID);
    entry->FParent = nullptr;
    entry->FChildren.clear();
    entry->FInitialized = false;
  }
  // Depth first from the root's child: an entry, its left subtree, its right subtree, then its own
  // children. Each entry is visited once, so a cyclic tree ends; an explicit stack keeps a
  // degenerate tree from exhausting the call stack.
  FRootEntry->FInitialized = true;
  struct TVisit {
    ThxOLEDocumentDirectoryEntry* Entry;
    ThxOLEDocumentDirectoryEntry* Parent;
  };
  std::vector<TVisit> stack;
  stack.push_back({FRootEntry->FChild, FRootEntry});
  while (!stack.empty()) {
    const TVisit visit = stack.back();
    stack.pop_back();
    ThxOLEDocumentDirectoryEntry* entry = visit.Entry;
    if (!entry || entry->FInitialized) continue;
    entry->FInitialized = true;
    entry->FParent = visit.Parent;
    visit.Parent->FChildren.push_back(entry);
    // The stack returns the last push first, so the left subtree is handled before the right one
    // and the entry's own children come last. Left and right neighbours share the entry's parent;
    // only FChild leads one storage deeper.
    stack.push_back({entry->FChild, entry});
    stack.push_back({entry->FRight, visit.Parent});
    stack.push_back({entry->FLeft, visit.Parent});
  }
}

// ---------------------------------------------------------------------------------------------
// ThxOLEDocument: look-up

ThxOLEDocumentDirectoryEntry* ThxOLEDocument::FindByName(const QString& AName, ThxOLEDocumentDirectoryEntry* AParent) const
{
  // The root's name finds the root whatever parent is given. For other names a null AParent means
  // the root.
  if (AName.compare(QLatin1String("Root Entry"), Qt::CaseInsensitive) == 0) return FRootEntry;
  const ThxOLEDocumentDirectoryEntry* parent = AParent ? AParent : FRootEntry;
  return parent ? parent->ChildByName(AName) : nullptr;
}

hxStream* ThxOLEDocument::StreamByName(const QString& AName, ThxOLEDocumentDirectoryEntry* AParent) const
{
  ThxOLEDocumentDirectoryEntry* entry = FindByName(AName, AParent);
  // Null when the name is not found. In a document opened for reading, entries of size 0 were
  // given no reader, so callers must expect an entry without data as well.
  return entry ? entry->Data() : nullptr;
}

// Searches linearly and returns -1 for null or for an entry of another document.
int ThxOLEDocument::IndexOf(const ThxOLEDocumentDirectoryEntry* AEntry) const
{
  if (!AEntry) return -1;
  for (std::size_t i = 0; i < FDirEntries.size(); ++i)
    if (FDirEntries[i].get() == AEntry) return int(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// ThxOLEDocument: writing

ThxOLEDocumentDirectoryEntry* ThxOLEDocument::CreateDirEntry(const QString& AName,
                                                             ThxOLEDocumentDirectoryEntryType AEntryType,
                                                             ThxOLEDocumentDirectoryEntry* AParent,
                                                             bool ACheckForExistence)
{
  // With the check on, an existing entry is returned as it is, with its type and data unchanged.
  if (ACheckForExistence) {
    if (ThxOLEDocumentDirectoryEntry* found = FindByName(AName, AParent)) return found;
  }
  // The first entry is attached to no parent and serves as the default parent of later ones, so
  // the root has to be created before anything else.
  const bool first = FDirEntries.empty();
  auto owned = std::make_unique<ThxOLEDocumentDirectoryEntry>(this, nullptr);
  ThxOLEDocumentDirectoryEntry* entry = owned.get();
  entry->FName = AName;
  entry->FEntryType = AEntryType;
  if (first) entry->FColor = EC_BLACK;
  if (FMode == dmWriting && AEntryType != ET_STORAGE && AEntryType != ET_EMPTY)
    entry->FData = std::make_unique<hxMemoryStream>();
  FDirEntries.push_back(std::move(owned));
  if (AEntryType == ET_ROOT) FRootEntry = entry;
  // While FTreeLocked is set, the caller links the entries itself; attaching them to the root here
  // as well would list them twice.
  if (FMode == dmWriting && !FTreeLocked && !first && AEntryType != ET_EMPTY) {
    ThxOLEDocumentDirectoryEntry* parent = AParent ? AParent : FDirEntries.front().get();
    entry->FParent = parent;
    parent->FChildren.push_back(entry);
  }
  return entry;
}

hxStream* ThxOLEDocument::CreateStream(ThxOLEDocumentDirectoryEntry* AParent, const QString& AName)
{
  // Asking again for the same name under the same parent returns the entry already there, so data
  // written earlier is kept.
  return CreateDirEntry(AName, ET_STREAM, AParent, true)->Data();
}

// Replaces the content with a copy of another document, in two passes: first all entries, then the
// links between them. A child may stand before or after its storage in the directory, so linking
// has to wait until every copy exists. Stream data is copied only when this document is in writing
// mode.
void ThxOLEDocument::Assign(const ThxOLEDocument& ASource)
{
  FCLSID = ASource.FCLSID;
  FDirEntries.clear();
  FRootEntry = nullptr;
  FTreeLocked = true;
  for (int i = 0; i < ASource.Count(); ++i) {
    const ThxOLEDocumentDirectoryEntry* source = ASource.Items(i);
    ThxOLEDocumentDirectoryEntry* entry = CreateDirEntry(source->Name(), source->EntryType());
    entry->Assign(*source);
  }
  // The same storages hold the same entries.
  for (int i = 0; i < ASource.Count(); ++i) {
    const ThxOLEDocumentDirectoryEntry* source = ASource.Items(i);
    ThxOLEDocumentDirectoryEntry* entry = Items(i);
    for (const ThxOLEDocumentDirectoryEntry* child : source->Children()) {
      // The copies were created in the source's order, so the same index leads from a source entry
      // to its copy.
      ThxOLEDocumentDirectoryEntry* copy = Items(ASource.IndexOf(child));
      copy->FParent = entry;
      entry->FChildren.push_back(copy);
    }
  }
  FTreeLocked = false;
}

void ThxOLEDocument::LinkTree()
{
  // Each storage's entries become a balanced binary search tree in name order, so that a reader
  // that searches the tree finds every one. Nodes on the deepest level of an incomplete tree are
  // red and the others black, which keeps the tree a valid red-black tree.
  for (const auto& owned : FDirEntries) {
    owned->FLeft = nullptr;
    owned->FRight = nullptr;
  }
  for (const auto& owned : FDirEntries) {
    ThxOLEDocumentDirectoryEntry* storage = owned.get();
    storage->FChild = nullptr;
    // A copy is sorted, so FChildren keeps its own order.
    std::vector<ThxOLEDocumentDirectoryEntry*> children = storage->FChildren;
    if (children.empty()) continue;
    std::stable_sort(children.begin(), children.end(),
                     [](const ThxOLEDocumentDirectoryEntry* A, const ThxOLEDocumentDirectoryEntry* B) {
                       return NameLess(A->FName, B->FName);
                     });
    // Finds the deepest level that this many nodes need. For 5 children depth becomes 2, since two
    // levels hold only 3; a full tree would have 7, so the two nodes on level 2 are red.
    int depth = 0;
    while ((std::size_t(1) << (depth + 1)) - 1 < children.size()) ++depth;
    const bool perfect = (std::size_t(1) << (depth + 1)) - 1 == children.size();
    auto build = [&](auto&& self, int ALow, int AHigh, int ALevel) -> ThxOLEDocumentDirectoryEntry* {
      if (ALow > AHigh) return nullptr;
      // The middle entry becomes the subtree's root and the halves its sides. Five children give
      // entry 2 at the top, 0 and 3 below it, and 1 and 4 as their right neighbours.
      const int middle = ALow + (AHigh - ALow) / 2;
      ThxOLEDocumentDirectoryEntry* node = children[std::size_t(middle)];
      node->FLeft = self(self, ALow, middle - 1, ALevel + 1);
      node->FRight = self(self, middle + 1, AHigh, ALevel + 1);
      node->FColor = !perfect && ALevel == depth ? EC_RED : EC_BLACK;
      return node;
    };
    storage->FChild = build(build, 0, int(children.size()) - 1, 0);
  }
  if (FRootEntry) {
    FRootEntry->FLeft = nullptr;
    FRootEntry->FRight = nullptr;
    FRootEntry->FColor = EC_BLACK;
  }
}

// Does nothing in reading mode. The tree must be linked before the document is written, because
// the directory records store its links.
void ThxOLEDocument::Commit()
{
  if (FMode != dmWriting) return;
  if (FDirEntries.empty()) CreateDirEntry(QStringLiteral("Root Entry"), ET_ROOT);
  LinkTree();
  WriteDocument();
}

namespace {

// The sector layout Commit computes.
struct TLayout {
  // All counts and positions are in sectors of 512 bytes, with 0 as the first sector after the
  // header.
  qint64 DirSectors = 0;
  qint64 DIFATSectors = 0;
  qint64 FATSectors = 0;
  qint64 MiniFATSectors = 0;
  qint64 FirstDIFAT = 0;
  qint64 FirstFAT = 0;
  qint64 FirstMiniFAT = 0;
};

}  // namespace

// Lays out and writes the document in this order: header, directory, DIFAT, FAT, mini FAT, mini
// stream, large streams. Sector IDs are assigned first and the parts written afterwards without
// seeking, so the order of the writes at the end must match the order of the assignments.
void ThxOLEDocument::WriteDocument()
{
  ThxOLEDocumentDirectoryEntry* root = FDirEntries.front().get();
  if (!root->FData) root->FData = std::make_unique<hxMemoryStream>();
  auto* miniStream = static_cast<hxMemoryStream*>(root->FData.get());

  // The mini stream: every small stream after the root, each padded to whole mini sectors.
  QByteArray mini;
  qint64 miniSectors = 0;
  qint64 streamSectors = 0;
  for (std::size_t i = 1; i < FDirEntries.size(); ++i) {
    ThxOLEDocumentDirectoryEntry* entry = FDirEntries[i].get();
    const qint64 size = entry->Size();
    if (size == 0) {
      // An empty stream occupies no sector and gets no chain.
      entry->FSectorID = 0;
      continue;
    }
    if (entry->IsMiniStream()) {
      // For a small stream this is the number of its first mini sector, counted from the start of
      // the mini stream.
      entry->FSectorID = qint32(miniSectors);
      const QByteArray data = entry->ReadData();
      mini.append(data);
      const qint64 sectors = CeilDiv(size, WriteMiniSectorSize);
      // Padding makes the next stream start on a mini sector border: 100 bytes take 2 mini
      // sectors, of which 28 bytes are filler.
      mini.append(QByteArray(qsizetype(sectors * WriteMiniSectorSize - size), char(0xFF)));
      miniSectors += sectors;
    } else {
      streamSectors += CeilDiv(size, WriteSectorSize);
    }
  }
  // This also gives the root its size, which SaveToStream later stores in the directory.
  miniStream->SetData(mini);
  const qint64 rootSectors = CeilDiv(mini.size(), WriteSectorSize);

  TLayout layout;
  // Four 128-byte records fit in a sector, so 5 entries need 2 sectors.
  layout.DirSectors = std::max<qint64>(CeilDiv(Count(), WriteSectorSize / DirEntrySize), 1);
  layout.MiniFATSectors = CeilDiv(miniSectors, WriteIDsPerSector);
  // The FAT has to describe its own sectors and those of the DIFAT too, so its size is found by
  // trying. With 200 other sectors, 1 FAT sector covers 128 of the 201 needed, while 2 cover 256
  // and 202 are needed. A DIFAT sector carries 127 IDs and a link, so the 110th FAT sector brings
  // in the first DIFAT sector.
  for (layout.FATSectors = 1;; ++layout.FATSectors) {
    layout.DIFATSectors =
      layout.FATSectors > HeaderFATCount ? CeilDiv(layout.FATSectors - HeaderFATCount, WriteIDsPerSector - 1) : 0;
    const qint64 total = streamSectors + rootSectors + layout.DirSectors + layout.MiniFATSectors +
                         layout.DIFATSectors + layout.FATSectors;
    if (layout.FATSectors * WriteIDsPerSector >= total) break;
  }
  qint64 next = layout.DirSectors;
  layout.FirstDIFAT = next;
  next += layout.DIFATSectors;
  layout.FirstFAT = next;
  next += layout.FATSectors;
  layout.FirstMiniFAT = next;
  next += layout.MiniFATSectors;

  // Entries past the last used sector stay marked as free.
  FFAT.fill(FreeSector, qsizetype(layout.FATSectors * WriteIDsPerSector));
  auto chain = [&](qint64 AFirst, qint64 ACount) {
    // Each sector points to the next and the last one ends the chain: chain(5, 3) sets entry 5 to
    // 6, 6 to 7 and 7 to EndOfChain. A count of 0 writes nothing.
    for (qint64 i = 0; i < ACount; ++i) FFAT[qsizetype(AFirst + i)] = i + 1 < ACount ? qint32(AFirst + i + 1) : EndOfChain;
  };
  chain(0, layout.DirSectors);
  // DIFAT and FAT sectors carry markers instead of chains; they are found through the header and
  // the DIFAT.
  for (qint64 i = 0; i < layout.DIFATSectors; ++i) FFAT[qsizetype(layout.FirstDIFAT + i)] = DIFATSector;
  for (qint64 i = 0; i < layout.FATSectors; ++i) FFAT[qsizetype(layout.FirstFAT + i)] = FATSector;
  chain(layout.FirstMiniFAT, layout.MiniFATSectors);

  // The root's mini stream first, then every other large stream in directory order.
  root->FSectorID = rootSectors > 0 ? qint32(next) : EndOfChain;
  // From here on, next follows the data area; each stream takes its sectors in one unbroken run.
  chain(next, rootSectors);
  next += rootSectors;
  for (std::size_t i = 1; i < FDirEntries.size(); ++i) {
    ThxOLEDocumentDirectoryEntry* entry = FDirEntries[i].get();
    const qint64 size = entry->Size();
    if (size == 0 || entry->IsMiniStream()) continue;
    const qint64 sectors = CeilDiv(size, WriteSectorSize);
    entry->FSectorID = qint32(next);
    chain(next, sectors);
    next += sectors;
  }

  FMiniFAT.fill(FreeSector, qsizetype(layout.MiniFATSectors * WriteIDsPerSector));
  {
    qint64 sector = 0;
    // The entries must be visited in the same order and with the same tests as when the mini
    // stream was packed, or the chains would not match the IDs already assigned.
    for (std::size_t i = 1; i < FDirEntries.size(); ++i) {
      ThxOLEDocumentDirectoryEntry* entry = FDirEntries[i].get();
      const qint64 size = entry->Size();
      if (size == 0 || !entry->IsMiniStream()) continue;
      const qint64 sectors = CeilDiv(size, WriteMiniSectorSize);
      for (qint64 k = 0; k < sectors; ++k)
        FMiniFAT[qsizetype(sector + k)] = k + 1 < sectors ? qint32(sector + k + 1) : EndOfChain;
      sector += sectors;
    }
  }

  // The FAT's sector IDs: 109 in the header, the rest in the DIFAT, whose last slot links the next
  // DIFAT sector.
  FFATInHeader.fill(FreeSector, HeaderFATCount);
  FDIFAT.fill(FreeSector, qsizetype(layout.DIFATSectors * WriteIDsPerSector));
  for (qint64 k = 0; k < layout.FATSectors; ++k) {
    const auto id = qint32(layout.FirstFAT + k);
    if (k < HeaderFATCount) {
      FFATInHeader[qsizetype(k)] = id;
    } else {
      const qint64 index = k - HeaderFATCount;
      const qint64 difatSector = index / (WriteIDsPerSector - 1);
      // Skips the link slot of each DIFAT sector. FAT sector 236 has index 127, which goes to slot
      // 0 of the second DIFAT sector, at position 128, while position 127 is left for the link.
      FDIFAT[qsizetype(difatSector * WriteIDsPerSector + index % (WriteIDsPerSector - 1))] = id;
    }
  }
  for (qint64 d = 0; d < layout.DIFATSectors; ++d)
    FDIFAT[qsizetype(d * WriteIDsPerSector + WriteIDsPerSector - 1)] =
      d + 1 < layout.DIFATSectors ? qint32(layout.FirstDIFAT + d + 1) : EndOfChain;

  FVersion = 0x0003003E;
  FByteOrder = 0xFFFE;
  FSectorShift = 9;
  // The two shifts must agree with WriteSectorSize and WriteMiniSectorSize: 1 << 9 is 512 and 1 <<
  // 6 is 64.
  FMiniSectorShift = 6;
  FMiniSectorCutoffSize = 4096;
  FFATCount = qint32(layout.FATSectors);
  FDirEntryFirstSector = 0;
  FMiniFATFirstSector = layout.MiniFATSectors > 0 ? qint32(layout.FirstMiniFAT) : EndOfChain;
  FMiniFATCount = qint32(layout.MiniFATSectors);
  FDIFATFirstSector = layout.DIFATSectors > 0 ? qint32(layout.FirstDIFAT) : EndOfChain;
  FDIFATCount = qint32(layout.DIFATSectors);
  FDirEntryCount = qint32(layout.DirSectors);

  // The header.
  QByteArray header(WriteSectorSize, '\0');
  char* h = header.data();
  std::memcpy(h, Signature, sizeof Signature);
  PutGUID(h + 8, FCLSID);
  PutLE32(h + 24, qint32(FVersion));
  PutLE16(h + 28, FByteOrder);
  PutLE16(h + 30, FSectorShift);
  PutLE16(h + 32, FMiniSectorShift);
  // The format requires the number of directory sectors to be 0 in documents with 512-byte
  // sectors.
  PutLE32(h + 40, 0);
  PutLE32(h + 44, FFATCount);
  PutLE32(h + 48, FDirEntryFirstSector);
  PutLE32(h + 52, 0);
  PutLE32(h + 56, FMiniSectorCutoffSize);
  PutLE32(h + 60, FMiniFATFirstSector);
  PutLE32(h + 64, FMiniFATCount);
  PutLE32(h + 68, FDIFATFirstSector);
  PutLE32(h + 72, FDIFATCount);
  for (int i = 0; i < HeaderFATCount; ++i) PutLE32(h + 76 + 4 * i, FFATInHeader[i]);
  // The stream is not rewound first. Sector IDs count from the header at offset 0, so the target
  // has to be positioned at its start.
  FStream->WriteBuffer(header);

  // The directory; unused places of its last sector hold empty entries.
  for (const auto& entry : FDirEntries) entry->SaveToStream(*FStream);
  // With 5 entries in 2 sectors, 3 records remain and are filled with empty ones.
  const qint64 unused = layout.DirSectors * (WriteSectorSize / DirEntrySize) - Count();
  for (qint64 i = 0; i < unused; ++i) {
    char empty[DirEntrySize];
    std::memset(empty, 0, sizeof empty);
    // A link of 0 would name the root, so unused records need an explicit NoStream.
    PutLE32(empty + 68, NoStream);
    PutLE32(empty + 72, NoStream);
    PutLE32(empty + 76, NoStream);
    FStream->WriteBuffer(empty, DirEntrySize);
  }

  auto writeTable = [&](const QVector<qint32>& ATable) {
    // Each table was sized as a multiple of 128 IDs, so it fills whole sectors and needs no
    // padding; an empty table adds nothing.
    QByteArray bytes(qsizetype(ATable.size() * 4), '\0');
    for (qsizetype i = 0; i < ATable.size(); ++i) PutLE32(bytes.data() + 4 * i, ATable[i]);
    FStream->WriteBuffer(bytes);
  };
  writeTable(FDIFAT);
  writeTable(FFAT);
  writeTable(FMiniFAT);

  auto writePadded = [&](const QByteArray& AData) {
    FStream->WriteBuffer(AData);
    // Fills up the last sector so that the next part starts where its ID says: 5000 bytes take 10
    // sectors, with 120 bytes of filler.
    const qint64 rest = CeilDiv(AData.size(), WriteSectorSize) * WriteSectorSize - AData.size();
    if (rest > 0) FStream->WriteBuffer(QByteArray(qsizetype(rest), char(0xFF)));
  };
  writePadded(mini);
  // Directory order again, as when the sector IDs were assigned.
  for (std::size_t i = 1; i < FDirEntries.size(); ++i) {
    ThxOLEDocumentDirectoryEntry* entry = FDirEntries[i].get();
    if (entry->Size() == 0 || entry->IsMiniStream()) continue;
    writePadded(entry->ReadData());
  }
}

// Checks only the signature and that the stream is longer than 1024 bytes, so a true result does
// not mean that the document can be read. The caller's position is restored in either case.
bool hxIsOLEStream(hxStream& AStream)
{
  const qint64 position = AStream.Position();
  bool result = false;
  if (AStream.Size() > 1024) {
    unsigned char buffer[8];
    AStream.Seek(0, hxsoBeginning);
    result = AStream.Read(buffer, 8) == 8 && std::memcmp(buffer, Signature, 8) == 0;
  }
  AStream.Seek(position, hxsoBeginning);
  return result;
}
