// The OLE compound document (structured storage): a file system of storages and streams inside one
// file, as XLS workbooks and password-protected XLSX packages use it.
//
// A reading document parses the header, the allocation tables and the whole directory when it is
// created; each stream is then a read-only view over the sectors of the source stream, which must
// outlive the document. A writing document collects storages and streams in memory and lays the
// whole file out once, at Commit.
//
// Both sector sizes are read: 512 bytes (major version 3) and 4096 bytes (major version 4); the
// allocation tables hold sector size / 4 entries per sector. Documents are written with 512-byte
// sectors. Every chain is bounded by the sectors present and checked for loops, so a damaged file
// raises EhxOLEDocument instead of reading past its end or running for ever.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

enum ThxOLEDocumentMode { dmReading, dmWriting };

// The object-type byte of a directory entry (0 to 5).
enum ThxOLEDocumentDirectoryEntryType { ET_EMPTY, ET_STORAGE, ET_STREAM, ET_LOCKBYTES, ET_PROPERTY, ET_ROOT };

// The colour byte of a directory entry (0 and 1).
enum ThxOLEDocumentDirectoryEntryColor { EC_BLACK, EC_RED };

// Every malformed compound document: "The stream is not valid OLE Document." (property sets raise it
// with their own text).
class EhxOLEDocument : public EhxException {
public:
  EhxOLEDocument();
  using EhxException::EhxException;
};

class ThxOLEDocument;

// A read-only stream over a chain of sectors of a source stream. Each chain entry times the sector
// size is the sector's offset in the source: for sectors of the file the entry is the sector ID + 1
// (the header takes the place of sector -1), for mini sectors the mini sector ID (an offset in the
// mini stream). The size never exceeds what the chain holds.
class TOLEDocumentStreamReader : public hxStream {
public:
  TOLEDocumentStreamReader(hxStream* ASource, QVector<qint64> ASectorsChain, qint64 ASize, int ASectorSize);

  qint64 Read(void* buffer, qint64 count) override;
  // Writes nothing: returns -1.
  qint64 Write(const void* buffer, qint64 count) override;
  // Clamped to 0..Size.
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override;
  qint64 Size() const override { return FSize; }
  // The size of a view is fixed: raises EhxStreamError.
  void SetSize(qint64 size) override;
  qint64 Position() const override { return FPosition; }

  hxStream* Source() const { return FSource; }
  // Where the stream lies in the source: its runs of consecutive sectors as (offset, size), in
  // order and adding up to Size; false when a sector lies past the source's end.
  bool Pieces(std::vector<std::pair<qint64, qint64>>& APieces) const;

private:
  hxStream* FSource;
  QVector<qint64> FSectorsChain;
  int FSectorSize;
  qint64 FSize;
  qint64 FPosition = 0;
};

// One entry of the directory: a storage, a stream or the root.
class ThxOLEDocumentDirectoryEntry {
public:
  ThxOLEDocumentDirectoryEntry(ThxOLEDocument* AOwner, ThxOLEDocumentDirectoryEntry* AParent);
  ~ThxOLEDocumentDirectoryEntry();
  ThxOLEDocumentDirectoryEntry(const ThxOLEDocumentDirectoryEntry&) = delete;
  ThxOLEDocumentDirectoryEntry& operator=(const ThxOLEDocumentDirectoryEntry&) = delete;

  // Copies name, type, colour, data (unless the entry is the root or empty), class ID, times and
  // size; the tree links are rebuilt by the owning document.
  void Assign(const ThxOLEDocumentDirectoryEntry& ASource);

  // The entry of this name (without regard to case) in the child's left and right subtrees, depth
  // first, left before right; nullptr for an empty name.
  ThxOLEDocumentDirectoryEntry* ChildByName(const QString& AName) const;

  ThxOLEDocumentDirectoryEntry* Child() const { return FChild; }
  ThxOLEDocumentDirectoryEntry* FirstChild() const { return FChild; }
  ThxOLEDocumentDirectoryEntry* Left() const { return FLeft; }
  ThxOLEDocumentDirectoryEntry* Right() const { return FRight; }
  ThxOLEDocumentDirectoryEntry* Parent() const { return FParent; }
  // The entries this storage holds, in the order they were found (reading) or created (writing).
  const std::vector<ThxOLEDocumentDirectoryEntry*>& Children() const { return FChildren; }

  ThxOLEDocumentDirectoryEntryColor Color() const { return FColor; }
  void SetColor(ThxOLEDocumentDirectoryEntryColor AValue) { FColor = AValue; }
  quint64 CreationTime() const { return FCreationTime; }
  quint64 ModificationTime() const { return FModificationTime; }
  // The data stream: a view over the source in reading mode (nullptr for entries without data),
  // an in-memory stream in writing mode.
  hxStream* Data() const { return FData.get(); }
  // All bytes of the data stream (empty without data); the stream's position is kept.
  QByteArray ReadData() const;
  // Reading a document held in memory: the whole buffer (shared, not copied) in ABuffer and where
  // the data stream lies in it in APieces, as (offset, size) runs in the stream's order.
  bool FindDataInMemory(QByteArray& ABuffer, std::vector<std::pair<qint64, qint64>>& APieces) const;
  ThxOLEDocument* Document() const { return FDocument; }
  ThxOLEDocumentDirectoryEntryType EntryType() const { return FEntryType; }
  const QUuid& ID() const { return FID; }
  const QString& Name() const { return FName; }
  qint32 SectorID() const { return FSectorID; }
  // Writing: the size of the data stream now; reading: the size from the directory (bounded by the
  // sectors the stream's chain holds).
  qint64 Size() const;

  // False only for a named entry of storage, stream, property or root type with data.
  bool IsEmpty() const;
  // Below the document's mini stream cutoff and neither a storage nor the root.
  bool IsMiniStream() const;

private:
  friend class ThxOLEDocument;

  void LoadFromStream(hxStream& AStream, bool ALargeSizes);
  void SaveToStream(hxStream& AStream) const;

  ThxOLEDocument* FDocument;
  QString FName;
  ThxOLEDocumentDirectoryEntryType FEntryType = ET_EMPTY;
  ThxOLEDocumentDirectoryEntryColor FColor = EC_RED;
  QUuid FID;
  quint64 FCreationTime = 0;
  quint64 FModificationTime = 0;
  qint32 FSectorID = 0;
  qint64 FSize = 0;

  // The stream IDs of the directory, until the tree is built.
  qint32 FLeftID = -1;
  qint32 FRightID = -1;
  qint32 FChildID = -1;

  ThxOLEDocumentDirectoryEntry* FLeft = nullptr;
  ThxOLEDocumentDirectoryEntry* FRight = nullptr;
  ThxOLEDocumentDirectoryEntry* FChild = nullptr;
  ThxOLEDocumentDirectoryEntry* FParent = nullptr;
  std::vector<ThxOLEDocumentDirectoryEntry*> FChildren;
  bool FInitialized = false;

  std::unique_ptr<hxStream> FData;
};

class ThxOLEDocument {
public:
  // dmReading reads the header and the whole directory of AStream at once (EhxOLEDocument when it
  // is no valid compound document); dmWriting starts an empty document that Commit writes into
  // AStream. The stream is not owned.
  ThxOLEDocument(hxStream* AStream, ThxOLEDocumentMode AMode);
  ~ThxOLEDocument();
  ThxOLEDocument(const ThxOLEDocument&) = delete;
  ThxOLEDocument& operator=(const ThxOLEDocument&) = delete;

  // Copies the class ID and every entry in order, then rebuilds the tree as after reading.
  void Assign(const ThxOLEDocument& ASource);

  // Writing mode: lays out and writes the whole document into Stream. Reading mode: nothing.
  void Commit();

  // With ACheckForExistence the entry FindByName finds, if any; otherwise a new entry under AParent
  // (the root when none is given). An ET_ROOT entry becomes the root.
  ThxOLEDocumentDirectoryEntry* CreateDirEntry(const QString& AName, ThxOLEDocumentDirectoryEntryType AEntryType,
                                               ThxOLEDocumentDirectoryEntry* AParent = nullptr,
                                               bool ACheckForExistence = false);
  // The data stream of the named stream under AParent, created when missing.
  hxStream* CreateStream(ThxOLEDocumentDirectoryEntry* AParent, const QString& AName);

  // "Root Entry" (any case) is always the root; otherwise the entry of that name (without regard to
  // case) among AParent's entries (the root's when none is given), or nullptr.
  ThxOLEDocumentDirectoryEntry* FindByName(const QString& AName, ThxOLEDocumentDirectoryEntry* AParent = nullptr) const;
  // The data stream of FindByName, or nullptr.
  hxStream* StreamByName(const QString& AName, ThxOLEDocumentDirectoryEntry* AParent = nullptr) const;

  // The entry's stream ID; -1 for nullptr or an entry of another document.
  int IndexOf(const ThxOLEDocumentDirectoryEntry* AEntry) const;
  int Count() const { return int(FDirEntries.size()); }
  ThxOLEDocumentDirectoryEntry* Items(int AIndex) const { return FDirEntries[std::size_t(AIndex)].get(); }
  ThxOLEDocumentDirectoryEntry* RootEntry() const { return FRootEntry; }

  const QUuid& CLSID() const { return FCLSID; }
  ThxOLEDocumentMode Mode() const { return FMode; }
  hxStream* Stream() const { return FStream; }
  quint32 Version() const { return FVersion; }
  qint32 MiniSectorCutoffSize() const { return FMiniSectorCutoffSize; }
  int SectorSize() const { return 1 << FSectorShift; }

private:
  friend class ThxOLEDocumentDirectoryEntry;

  // Reading.
  void ReadHeader();
  void ReadFAT();
  void ReadMiniFAT();
  void ReadDirEntries();
  void BuildTree();
  QVector<qint64> GetSectorsChain(qint32 AStartSector, bool AMini, qint64 AMaxLength) const;
  qint32 NextSector(qint32 ASector, bool AMini) const;
  [[noreturn]] static void Corrupt();

  // Writing.
  void LinkTree();
  // Lays out the sectors (directory, DIFAT, FAT, mini FAT, mini stream, large streams) and writes.
  void WriteDocument();

  std::vector<std::unique_ptr<ThxOLEDocumentDirectoryEntry>> FDirEntries;
  hxStream* FStream;
  ThxOLEDocumentMode FMode;
  ThxOLEDocumentDirectoryEntry* FRootEntry = nullptr;
  bool FTreeLocked = false;

  // Header fields as they stand in the file.
  QUuid FCLSID;
  quint32 FVersion = 0x0003003E;
  quint16 FByteOrder = 0xFFFE;
  quint16 FSectorShift = 9;
  quint16 FMiniSectorShift = 6;
  qint32 FDirSectorCount = 0;
  qint32 FFATCount = 1;
  qint32 FDirEntryFirstSector = 0;
  qint32 FTransaction = 0;
  qint32 FMiniSectorCutoffSize = 4096;
  qint32 FMiniFATFirstSector = -2;
  qint32 FMiniFATCount = 0;
  qint32 FDIFATFirstSector = -2;
  qint32 FDIFATCount = 0;
  QVector<qint32> FFATInHeader;

  // Reading: the allocation tables, read once, and the number of sectors the source holds.
  QVector<qint32> FFAT;
  QVector<qint32> FMiniFAT;
  qint64 FSourceSectorCount = 0;
  qint64 FMiniSectorCount = 0;

  // Writing: the tables Commit builds.
  QVector<qint32> FDIFAT;
  qint32 FDirEntryCount = 0;
};

// True when the stream is longer than 1024 bytes and begins with the compound document signature;
// the position is restored.
bool hxIsOLEStream(hxStream& AStream);
