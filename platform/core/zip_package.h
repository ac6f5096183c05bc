// The ZIP package reader and writer under the packaged workbook formats, on zlib.
//
// Reader: the central directory is the authority for the member list, methods, sizes and CRCs; a
// package without a readable central directory is refused (there is no fall-back scan of local
// headers: such a file is damaged, and guessing members from local headers is what lets two readers
// see two different packages). Members are stored or deflated; ZIP64 end records and extra fields
// are read. Members are inflated one at a time, as a stream, straight from the package stream.
// Hostile input is refused with EhxZIPError: a truncated package, offsets or sizes outside the file,
// members that overlap one another or the central directory, counts that do not match, encrypted
// or spanned packages, unknown methods, a CRC or size mismatch, any member that would inflate to
// more than 4 GiB and members that would inflate to more than the package's budget in all (each
// member is held to its declared size while it inflates). No size or count read from the file
// allocates memory before the bytes it describes have been read.
//
// Names: stored names are decoded as UTF-8 when the member's UTF-8 flag is set and as the ANSI code
// page otherwise, with "\" read as the folder separator "/"; look-ups compare the decoded names
// exactly. The packaged formats convert their
// names to ANSI before the look-up; they pass hxAnsiCodec::Decode of those bytes.
//
// Writer: members are deflated. A member given as a whole (bytes or a stream) has its sizes and CRC
// in the local header; a member written through a callback is deflated while it is written and
// gets a data descriptor. Non-ASCII names are written as UTF-8 with the UTF-8 flag. ZIP64 records
// are written when a size or offset reaches 4 GiB or the package holds more than 65535 members.
// A member can also be deflated into memory ahead of its place (ThxZIPDeflatedMember), while another
// member is being written into the package, and added later as it is: only its deflated bytes are
// held meanwhile.
#pragma once

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>


// A damaged, hostile or unsupported package, or a member that cannot be read.
class EhxZIPError : public EhxException {
public:
  using EhxException::EhxException;
};

// One member as the central directory describes it.
struct ThxZIPFileEntry {
  QString Name;
  quint16 Flags = 0;
  quint16 Method = 0;           // 0 stored, 8 deflated
  quint32 DosDateTime = 0;      // MS-DOS time in the low word, date in the high word
  quint32 CRC32 = 0;
  quint64 CompressedSize = 0;
  quint64 UncompressedSize = 0;
  quint64 LocalHeaderOffset = 0;
  quint64 DataOffset = 0;       // first byte of the member's data, after its local header
  bool IsDirectory() const { return Name.endsWith(u'/'); }
};

class ThxZIPStreamReader {
public:
  // Members larger than this are refused.
  static constexpr quint64 MaxUncompressedSize = quint64(4) << 30;
  // What the members read from one package may inflate to in all: half the machine's memory
  // (1 to 64 GiB; 8 GiB when it is unknown), since what is inflated becomes the workbook. A
  // highly repetitive member is no bomb as long as it stays within this.
  static quint64 MaxPackageUncompressedSize();

  // Reads the package's directory from AStream, which must outlive the reader and is not owned.
  // Raises EhxZIPError when the stream is not a readable ZIP package.
  explicit ThxZIPStreamReader(hxStream& AStream);
  ~ThxZIPStreamReader();
  ThxZIPStreamReader(const ThxZIPStreamReader&) = delete;
  ThxZIPStreamReader& operator=(const ThxZIPStreamReader&) = delete;

  int Count() const { return int(FEntries.size()); }
  const ThxZIPFileEntry& Items(int AIndex) const { return FEntries.at(size_t(AIndex)); }
  // Names the central directory lists more than once; only the first member of each is read.
  const QStringList& DuplicateNames() const { return FDuplicateNames; }
  // The index of the member of that name, or -1.
  int Find(const QString& AFileName) const;
  bool FileExists(const QString& AFileName) const { return Find(AFileName) >= 0; }

  // Inflates the member into ATarget (written at its position). Raises EhxZIPError for a missing
  // or damaged member.
  void ExtractFile(int AIndex, hxStream& ATarget);
  void ExtractFile(const QString& AFileName, hxStream& ATarget);
  // A new memory stream with the member's bytes, positioned at 0.
  std::unique_ptr<hxMemoryStream> ReadFile(const QString& AFileName);
  QByteArray ReadBytes(int AIndex);
  // A read-only stream that inflates the member as it is read (forward; seeking back restarts it).
  // It reads from the package stream, so it must not outlive the reader. The CRC is checked when
  // the last byte has been read. Members may be read on different threads at once: each stream
  // takes the reader's lock around its reads of the package stream.
  std::unique_ptr<hxStream> OpenFile(int AIndex);

private:
  void ReadDirectory();
  [[noreturn]] void Damaged(const QString& AWhat) const;

  hxStream& FStream;
  std::mutex FSourceLock;  // held around each read of FStream by a member's stream
  std::vector<ThxZIPFileEntry> FEntries;
  QHash<QString, int> FIndex;
  QStringList FDuplicateNames;
  std::vector<bool> FOpened;  // members counted against MaxPackageUncompressedSize
  quint64 FOpenedSize = 0;
};

// A member deflated into memory as it is written, to be added to a package later with
// ThxZIPStreamWriter::AddFile. The stream accepts writes only.
class ThxZIPDeflatedMember : public hxStream {
public:
  // ALevel is a zlib compression level (Z_DEFAULT_COMPRESSION when -1).
  explicit ThxZIPDeflatedMember(int ALevel = -1);
  ~ThxZIPDeflatedMember() override;
  ThxZIPDeflatedMember(const ThxZIPDeflatedMember&) = delete;
  ThxZIPDeflatedMember& operator=(const ThxZIPDeflatedMember&) = delete;

  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override;
  qint64 Size() const override { return qint64(FUncompressedSize); }
  void SetSize(qint64 size) override;
  qint64 Position() const override { return qint64(FUncompressedSize); }

  // Ends the deflated data; nothing can be written afterwards. Adding the member finishes it.
  void Finish();
  bool Finished() const { return FFinished; }
  quint32 CRC32() const { return FCRC32; }
  quint64 UncompressedSize() const { return FUncompressedSize; }
  // The deflated bytes so far (all of them once finished).
  const QByteArray& Deflated() const { return FOutput; }

private:
  struct State;
  std::unique_ptr<State> FState;
  QByteArray FOutput;
  quint64 FUncompressedSize = 0;
  quint32 FCRC32 = 0;
  bool FFinished = false;
};

class ThxZIPStreamWriter {
public:
  // Writes a package into AStream from its current position; the stream must outlive the writer
  // and is not owned. ALevel is a zlib compression level (Z_DEFAULT_COMPRESSION when -1).
  explicit ThxZIPStreamWriter(hxStream& AStream, int ALevel = -1);
  // Completes the package when Finish was not called; write errors are swallowed here, so callers
  // that must know call Finish themselves.
  ~ThxZIPStreamWriter();
  ThxZIPStreamWriter(const ThxZIPStreamWriter&) = delete;
  ThxZIPStreamWriter& operator=(const ThxZIPStreamWriter&) = delete;

  // Adds a member with the given bytes.
  void AddFile(const QString& AFileName, const QByteArray& AData);
  // Adds a member with the whole content of AStream (from position 0 to its end).
  void AddFile(const QString& AFileName, hxStream& AStream);
  // The same, and the writer frees the stream.
  void AddFile(const QString& AFileName, std::unique_ptr<hxStream> AStream);
  // Adds a member whose bytes AWriter writes into the given stream; they are deflated into the
  // package as they come (the member gets a data descriptor). The stream accepts writes only.
  void AddFile(const QString& AFileName, const std::function<void(hxStream& AEntry)>& AWriter);
  // Adds a member deflated ahead (finishing it first); its bytes are copied as they are.
  void AddFile(const QString& AFileName, ThxZIPDeflatedMember& AMember);
  int Level() const { return FLevel; }

  int Count() const { return int(FEntries.size()); }
  // Writes the central directory and the end records; afterwards nothing can be added. Raises
  // EhxStreamError when the stream cannot be written.
  void Finish();
  bool Finished() const { return FFinished; }

private:
  friend class ThxZIPEntryWriteStream;
  struct Entry {
    QByteArray Name;
    quint16 Flags = 0;
    quint16 Method = 0;
    quint32 CRC32 = 0;
    quint64 CompressedSize = 0;
    quint64 UncompressedSize = 0;
    quint64 LocalHeaderOffset = 0;
  };
  Entry& BeginEntry(const QString& AFileName, bool AStreamed, quint16 AMethod, quint64 AKnownSize);
  void WriteLocalHeader(const Entry& AEntry, bool AZip64);
  // Forgets the member being added after a failure (its bytes stay in the stream, outside every member).
  void DropLastEntry();
  void CheckOpen() const;
  void DeflateChunk(Entry& AEntry, const char* AData, qint64 ACount, bool AFinal);

  hxStream& FStream;
  int FLevel;
  quint32 FDosDateTime;
  std::vector<Entry> FEntries;
  QHash<QByteArray, int> FNames;
  struct Deflater;
  std::unique_ptr<Deflater> FDeflater;
  bool FFinished = false;
  bool FInEntry = false;
};
