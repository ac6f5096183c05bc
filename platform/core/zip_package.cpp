#include "platform/core/zip_package.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/streams.h"

#include <QDateTime>
#include <QThreadPool>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kDataDescriptorSignature = 0x08074b50;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kEndSize = 22;
constexpr qint64 kZip64EndSize = 56;
constexpr qint64 kZip64LocatorSize = 20;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagDataDescriptor = 0x0008;
constexpr quint16 kFlagStrongEncryption = 0x0040;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflated = 8;
constexpr quint32 kMax32 = 0xFFFFFFFFu;
constexpr quint16 kMax16 = 0xFFFFu;
constexpr qint64 kChunkSize = 0x10000;
// Compressed input is taken in large slices, so that a big member inflates in few passes.
constexpr qint64 kInflateInputSize = 0x40000;

// The machine's memory (0 when unknown).
quint64 PhysicalMemorySize()
{
#if defined(Q_OS_UNIX) && defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return quint64(pages) * quint64(pageSize);
#endif
  return 0;
}

quint16 U16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 U32(const char* p) { return quint32(U16(p)) | quint32(U16(p + 2)) << 16; }
quint64 U64(const char* p) { return quint64(U32(p)) | quint64(U32(p + 4)) << 32; }

// Little-endian record builder for the writer.
class Record {
public:
  Record& U16(quint16 v) { Put(v, 2); return *this; }
  Record& U32(quint32 v) { Put(v, 4); return *this; }
  Record& U64(quint64 v) { Put(v, 8); return *this; }
  Record& Bytes(const QByteArray& b) { FData.append(b); return *this; }
  const QByteArray& Data() const { return FData; }

private:
  void Put(quint64 v, int n) { for (int i = 0; i < n; ++i) FData.append(char((v >> (8 * i)) & 0xFF)); }
  QByteArray FData;
};

// The most a member of ASize bytes can deflate to, blocks and their flush markers included.
quint64 DeflatedBound(quint64 ASize)
{
  return quint64(compressBound(uLong(ASize))) + (ASize / 0x80000 + 1) * 64;
}

quint32 Crc(quint32 crc, const char* data, qint64 count)
{
  while (count > 0) {
    const uInt n = uInt(std::min<qint64>(count, 0x40000000));
    crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(data), n));
    data += n;
    count -= n;
  }
  return crc;
}

QString Quoted(const QString& name) { return QStringLiteral("\"%1\"").arg(name); }

// Reads a member: stored bytes are copied, deflated ones inflated, both from the package stream at
// the member's data; the declared size and the CRC are checked at the end.
class ThxZIPEntryReadStream : public hxStream {
public:
  ThxZIPEntryReadStream(hxStream& ASource, std::mutex& ASourceLock, const ThxZIPFileEntry& AEntry)
    : FSource(ASource), FSourceLock(ASourceLock), FEntry(AEntry)
  {
    if (FEntry.Method == kMethodDeflated) {
      std::memset(&FZ, 0, sizeof FZ);
      const int rc = inflateInit2(&FZ, -MAX_WBITS);
      if (rc == Z_MEM_ERROR) throw std::bad_alloc();  // memory running out is no damage of the file
      if (rc != Z_OK) throw EhxZIPError(QStringLiteral("Cannot start to inflate a ZIP member"));
      FZActive = true;
      FInput.resize(int(std::min<quint64>(kInflateInputSize, std::max<quint64>(FEntry.CompressedSize, 1))));
    }
  }
  ~ThxZIPEntryReadStream() override
  {
    if (FZActive) inflateEnd(&FZ);
  }

  qint64 Read(void* buffer, qint64 count) override
  {
    if (count <= 0 || FPosition >= FEntry.UncompressedSize) {
      if (count > 0) Finish();
      return 0;
    }
    char* out = static_cast<char*>(buffer);
    const qint64 wanted = qint64(std::min<quint64>(quint64(count), FEntry.UncompressedSize - FPosition));
    qint64 done = FEntry.Method == kMethodStored ? ReadStored(out, wanted) : Inflate(out, wanted);
    if (done < wanted) Fail(QStringLiteral("it inflates to less than its declared size"));
    FCrc = Crc(FCrc, out, done);
    FPosition += quint64(done);
    if (FPosition == FEntry.UncompressedSize) Finish();
    return done;
  }
  qint64 Write(const void*, qint64) override { throw EhxStreamError(QStringLiteral("A ZIP member is read-only")); }
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override
  {
    qint64 target = origin == hxsoBeginning ? offset : origin == hxsoCurrent ? qint64(FPosition) + offset : Size() + offset;
    target = std::min(CheckSeekTarget(target), Size());
    if (quint64(target) < FPosition) Restart();
    char scratch[4096];
    while (FPosition < quint64(target)) {
      if (Read(scratch, std::min<qint64>(sizeof scratch, target - qint64(FPosition))) == 0) break;
    }
    return qint64(FPosition);
  }
  qint64 Size() const override { return qint64(FEntry.UncompressedSize); }
  void SetSize(qint64) override { throw EhxStreamError(QStringLiteral("A ZIP member is read-only")); }
  qint64 Position() const override { return qint64(FPosition); }

private:
  [[noreturn]] void Fail(const QString& what) const
  {
    throw EhxZIPError(QStringLiteral("The ZIP member %1 is damaged: %2").arg(Quoted(FEntry.Name), what));
  }

  void Restart()
  {
    FPosition = 0;
    FInputUsed = 0;
    FCrc = 0;
    FEnded = false;
    FChecked = false;
    if (FZActive) {
      inflateReset(&FZ);
      FZ.avail_in = 0;
    }
  }

  qint64 ReadStored(char* out, qint64 count)
  {
    std::lock_guard lock(FSourceLock);
    FSource.SetPosition(qint64(FEntry.DataOffset + FPosition));
    FSource.ReadBuffer(out, count);
    return count;
  }

  // Feeds the next slice of compressed data when zlib has used up the last one.
  void Refill()
  {
    if (FZ.avail_in > 0 || FInputUsed >= FEntry.CompressedSize) return;
    const qint64 n = qint64(std::min<quint64>(quint64(FInput.size()), FEntry.CompressedSize - FInputUsed));
    {
      std::lock_guard lock(FSourceLock);
      FSource.SetPosition(qint64(FEntry.DataOffset + FInputUsed));
      FSource.ReadBuffer(FInput.data(), n);
    }
    FInputUsed += quint64(n);
    FZ.next_in = reinterpret_cast<Bytef*>(FInput.data());
    FZ.avail_in = uInt(n);
  }

  qint64 Inflate(char* out, qint64 count)
  {
    qint64 done = 0;
    while (done < count && !FEnded) {
      Refill();
      const uInt room = uInt(std::min<qint64>(count - done, 0x40000000));
      FZ.next_out = reinterpret_cast<Bytef*>(out + done);
      FZ.avail_out = room;
      const uInt inBefore = FZ.avail_in;
      const int rc = inflate(&FZ, Z_NO_FLUSH);
      const uInt produced = room - FZ.avail_out;
      done += produced;
      if (rc == Z_STREAM_END) {
        FEnded = true;
      } else if (rc == Z_MEM_ERROR) {
        throw std::bad_alloc();  // the inflater's window: memory running out, not damage
      } else if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR) {
        Fail(QStringLiteral("invalid compressed data"));
      } else if (produced == 0 && inBefore == FZ.avail_in) {
        // No progress: the compressed data ended before the deflate stream did.
        Fail(QStringLiteral("the compressed data is truncated"));
      }
    }
    return done;
  }

  // At the declared end: a deflate stream must end here too (nothing more may inflate), and the
  // CRC must match.
  void Finish()
  {
    if (FChecked) return;
    FChecked = true;
    // A deflated member with no bytes at all is taken as empty, as some writers store it.
    if (FZActive && !FEnded && !(FEntry.CompressedSize == 0 && FEntry.UncompressedSize == 0)) {
      char probe;
      const qint64 extra = Inflate(&probe, 1);
      if (extra > 0) Fail(QStringLiteral("it inflates to more than its declared size"));
      if (!FEnded) Fail(QStringLiteral("the compressed data is truncated"));
    }
    if (FCrc != FEntry.CRC32) Fail(QStringLiteral("CRC error"));
  }

  hxStream& FSource;
  std::mutex& FSourceLock;
  ThxZIPFileEntry FEntry;
  z_stream FZ;
  bool FZActive = false;
  QByteArray FInput;
  quint64 FInputUsed = 0;
  quint64 FPosition = 0;
  quint32 FCrc = 0;
  bool FEnded = false;
  bool FChecked = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// ThxZIPStreamReader

ThxZIPStreamReader::ThxZIPStreamReader(hxStream& AStream) : FStream(AStream)
{
  ReadDirectory();
}

ThxZIPStreamReader::~ThxZIPStreamReader() = default;

quint64 ThxZIPStreamReader::MaxPackageUncompressedSize()
{
  static const quint64 limit = [] {
    const quint64 memory = PhysicalMemorySize();
    return memory ? std::clamp<quint64>(memory / 2, quint64(1) << 30, quint64(64) << 30) : quint64(8) << 30;
  }();
  return limit;
}

void ThxZIPStreamReader::Damaged(const QString& AWhat) const
{
  throw EhxZIPError(QStringLiteral("The ZIP package is damaged: %1").arg(AWhat));
}

void ThxZIPStreamReader::ReadDirectory()
{
  const qint64 size = FStream.Size();
  if (size < kEndSize) throw EhxZIPError(QStringLiteral("The file is not a ZIP package"));

  // The end record lies within the last 22 + 65535 (comment) bytes.
  const qint64 tailSize = std::min<qint64>(size, kEndSize + 0xFFFF);
  const qint64 tailStart = size - tailSize;
  QByteArray tail(int(tailSize), Qt::Uninitialized);
  FStream.SetPosition(tailStart);
  FStream.ReadBuffer(tail.data(), tailSize);
  qint64 at = -1;
  for (qint64 i = tailSize - kEndSize; i >= 0; --i) {
    const char* p = tail.constData() + i;
    if (U32(p) == kEndSignature && i + kEndSize + U16(p + 20) <= tailSize) {
      at = i;
      break;
    }
  }
  if (at < 0) throw EhxZIPError(QStringLiteral("The file is not a ZIP package (no central directory found)"));
  const qint64 endPosition = tailStart + at;
  const char* end = tail.constData() + at;
  quint32 diskNumber = U16(end + 4);
  quint32 directoryDisk = U16(end + 6);
  quint64 diskEntries = U16(end + 8);
  quint64 entryCount = U16(end + 10);
  quint64 directorySize = U32(end + 12);
  quint64 directoryOffset = U32(end + 16);
  qint64 directoryLimit = endPosition;

  // A ZIP64 locator right before the end record points at the ZIP64 end record. Those 20 bytes
  // may as well be the end of the last member's name in the central directory: when the end
  // record needs no ZIP64 values, a "locator" that leads to no ZIP64 end record is passed over.
  const bool needsZip64 = diskNumber == 0xFFFF || directoryDisk == 0xFFFF || diskEntries == 0xFFFF ||
                          entryCount == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
  if (endPosition >= kZip64LocatorSize) {
    char locator[kZip64LocatorSize];
    FStream.SetPosition(endPosition - kZip64LocatorSize);
    FStream.ReadBuffer(locator, kZip64LocatorSize);
    if (U32(locator) == kZip64LocatorSignature) {
      const quint64 recordOffset = U64(locator + 8);
      const bool spanned = U32(locator + 4) != 0 || U32(locator + 16) > 1;
      const bool inFile = endPosition >= kZip64LocatorSize + kZip64EndSize &&
                          recordOffset <= quint64(endPosition - kZip64LocatorSize - kZip64EndSize);
      char record[kZip64EndSize];
      bool isRecord = false;
      if (!spanned && inFile) {
        FStream.SetPosition(qint64(recordOffset));
        FStream.ReadBuffer(record, kZip64EndSize);
        isRecord = U32(record) == kZip64EndSignature;
      }
      if (isRecord) {
        diskNumber = U32(record + 16);
        directoryDisk = U32(record + 20);
        diskEntries = U64(record + 24);
        entryCount = U64(record + 32);
        directorySize = U64(record + 40);
        directoryOffset = U64(record + 48);
        directoryLimit = qint64(recordOffset);
      } else if (needsZip64) {
        if (spanned) throw EhxZIPError(QStringLiteral("Spanned ZIP packages are not supported"));
        if (!inFile) Damaged(QStringLiteral("the ZIP64 end record lies outside the file"));
        Damaged(QStringLiteral("bad ZIP64 end record"));
      }
    }
  }
  if (diskNumber != 0 || directoryDisk != 0 || diskEntries != entryCount)
    throw EhxZIPError(QStringLiteral("Spanned ZIP packages are not supported"));
  if (directoryOffset > quint64(directoryLimit) || directorySize > quint64(directoryLimit) - directoryOffset)
    Damaged(QStringLiteral("the central directory lies outside the file"));
  if (entryCount > directorySize / kCentralHeaderSize)
    Damaged(QStringLiteral("the central directory is too small for %1 members").arg(entryCount));

  // The directory's bytes are in the file (checked above), so reading them whole is bounded by it.
  QByteArray directory(qsizetype(directorySize), Qt::Uninitialized);
  FStream.SetPosition(qint64(directoryOffset));
  FStream.ReadBuffer(directory.data(), qint64(directorySize));
  const char* base = directory.constData();
  const quint64 directoryEnd = directorySize;
  quint64 pos = 0;
  FEntries.reserve(size_t(entryCount));
  for (quint64 k = 0; k < entryCount; ++k) {
    if (directoryEnd - pos < quint64(kCentralHeaderSize) || U32(base + pos) != kCentralHeaderSignature)
      Damaged(QStringLiteral("bad central directory record %1").arg(k + 1));
    const char* p = base + pos;
    ThxZIPFileEntry e;
    e.Flags = U16(p + 8);
    e.Method = U16(p + 10);
    e.DosDateTime = U32(p + 12);
    e.CRC32 = U32(p + 16);
    e.CompressedSize = U32(p + 20);
    e.UncompressedSize = U32(p + 24);
    const quint32 nameLength = U16(p + 28), extraLength = U16(p + 30), commentLength = U16(p + 32);
    quint32 disk = U16(p + 34);
    e.LocalHeaderOffset = U32(p + 42);
    const quint64 recordSize = quint64(kCentralHeaderSize) + nameLength + extraLength + commentLength;
    if (directoryEnd - pos < recordSize) Damaged(QStringLiteral("bad central directory record %1").arg(k + 1));
    const QByteArray rawName(p + kCentralHeaderSize, int(nameLength));
    e.Name = (e.Flags & kFlagUtf8) ? QString::fromUtf8(rawName) : hxAnsiCodec::Decode(rawName);
    // Some Windows tools store "\" as the folder separator; the format has "/".
    e.Name.replace(u'\\', u'/');

    // ZIP64 extended information: the 8-byte values of the fields whose 32-bit value is all ones.
    const char* extra = p + kCentralHeaderSize + nameLength;
    for (quint32 x = 0; x + 4 <= extraLength;) {
      const quint16 id = U16(extra + x), length = U16(extra + x + 2);
      if (x + 4 + length > extraLength) Damaged(QStringLiteral("bad extra field in the record of %1").arg(Quoted(e.Name)));
      if (id == 0x0001) {
        const char* f = extra + x + 4;
        quint32 left = length;
        auto take64 = [&](quint64& value) {
          if (left < 8) Damaged(QStringLiteral("bad ZIP64 field in the record of %1").arg(Quoted(e.Name)));
          value = U64(f);
          f += 8;
          left -= 8;
        };
        if (e.UncompressedSize == kMax32) take64(e.UncompressedSize);
        if (e.CompressedSize == kMax32) take64(e.CompressedSize);
        if (e.LocalHeaderOffset == kMax32) take64(e.LocalHeaderOffset);
        if (disk == kMax16) {
          if (left < 4) Damaged(QStringLiteral("bad ZIP64 field in the record of %1").arg(Quoted(e.Name)));
          disk = U32(f);
        }
      }
      x += 4 + length;
    }
    if (disk != 0) throw EhxZIPError(QStringLiteral("Spanned ZIP packages are not supported"));
    pos += recordSize;
    // A second member of the same name is passed over: the first one is the member.
    if (FIndex.contains(e.Name)) {
      if (!FDuplicateNames.contains(e.Name)) FDuplicateNames.append(e.Name);
      continue;
    }
    FIndex.insert(e.Name, int(FEntries.size()));
    FEntries.push_back(std::move(e));
  }

  // Every member lies before the central directory, behind its local header, and no two overlap.
  std::vector<int> order(FEntries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::sort(order.begin(), order.end(), [this](int a, int b) { return FEntries[size_t(a)].LocalHeaderOffset < FEntries[size_t(b)].LocalHeaderOffset; });
  for (size_t i = 0; i < order.size(); ++i) {
    ThxZIPFileEntry& e = FEntries[size_t(order[i])];
    const quint64 limit = i + 1 < order.size() ? FEntries[size_t(order[i + 1])].LocalHeaderOffset : directoryOffset;
    if (e.LocalHeaderOffset > limit || limit - e.LocalHeaderOffset < quint64(kLocalHeaderSize))
      Damaged(QStringLiteral("the member %1 lies outside the file or overlaps another").arg(Quoted(e.Name)));
    char header[kLocalHeaderSize];
    FStream.SetPosition(qint64(e.LocalHeaderOffset));
    FStream.ReadBuffer(header, kLocalHeaderSize);
    if (U32(header) != kLocalHeaderSignature) Damaged(QStringLiteral("bad local header of %1").arg(Quoted(e.Name)));
    e.DataOffset = e.LocalHeaderOffset + quint64(kLocalHeaderSize) + U16(header + 26) + U16(header + 28);
    if (e.DataOffset > limit || limit - e.DataOffset < e.CompressedSize)
      Damaged(QStringLiteral("the member %1 lies outside the file or overlaps another").arg(Quoted(e.Name)));
  }
}

int ThxZIPStreamReader::Find(const QString& AFileName) const
{
  return FIndex.value(AFileName, -1);
}

std::unique_ptr<hxStream> ThxZIPStreamReader::OpenFile(int AIndex)
{
  const ThxZIPFileEntry& e = Items(AIndex);
  const QString name = Quoted(e.Name);
  if (e.Flags & (kFlagEncrypted | kFlagStrongEncryption))
    throw EhxZIPError(QStringLiteral("The ZIP member %1 is encrypted").arg(name));
  if (e.UncompressedSize > MaxUncompressedSize)
    throw EhxZIPError(QStringLiteral("The ZIP member %1 is too large (more than 4 GiB)").arg(name));
  if (e.Method == kMethodStored) {
    if (e.CompressedSize != e.UncompressedSize)
      throw EhxZIPError(QStringLiteral("The ZIP member %1 is damaged: its sizes do not match").arg(name));
  } else if (e.Method != kMethodDeflated) {
    throw EhxZIPError(QStringLiteral("The ZIP member %1 uses the unsupported compression method %2").arg(name).arg(e.Method));
  }
  {
    // Each member counts once, by its declared size; the stream holds every member to that size.
    std::lock_guard<std::mutex> lock(FSourceLock);
    if (FOpened.size() != FEntries.size()) FOpened.assign(FEntries.size(), false);
    if (!FOpened[size_t(AIndex)]) {
      if (e.UncompressedSize > MaxPackageUncompressedSize() - std::min(FOpenedSize, MaxPackageUncompressedSize()))
        throw EhxZIPError(QStringLiteral("The ZIP package is refused: its members would inflate to more than %1 MiB in all")
                            .arg(MaxPackageUncompressedSize() >> 20));
      FOpened[size_t(AIndex)] = true;
      FOpenedSize += e.UncompressedSize;
    }
  }
  return std::make_unique<ThxZIPEntryReadStream>(FStream, FSourceLock, e);
}

QByteArray ThxZIPStreamReader::ReadBytes(int AIndex)
{
  std::unique_ptr<hxStream> in = OpenFile(AIndex);
  const quint64 total = Items(AIndex).UncompressedSize;
  QByteArray data;
  // Grow with the data that is actually inflated, never by the declared size alone.
  data.reserve(qsizetype(std::min<quint64>(total, Items(AIndex).CompressedSize * 4 + kChunkSize)));
  quint64 done = 0;
  while (done < total) {
    const qint64 n = qint64(std::min<quint64>(total - done, 0x100000));
    data.resize(qsizetype(done) + n);
    const qint64 got = in->Read(data.data() + done, n);
    if (got <= 0) break;
    done += quint64(got);
  }
  data.resize(qsizetype(done));
  char probe;
  in->Read(&probe, 1);  // checks the end of the member and its CRC (also for an empty member)
  return data;
}

void ThxZIPStreamReader::ExtractFile(int AIndex, hxStream& ATarget)
{
  std::unique_ptr<hxStream> in = OpenFile(AIndex);
  QByteArray buffer(int(kChunkSize), Qt::Uninitialized);
  for (;;) {
    const qint64 n = in->Read(buffer.data(), kChunkSize);
    if (n <= 0) break;
    ATarget.WriteBuffer(buffer.constData(), n);
  }
}

void ThxZIPStreamReader::ExtractFile(const QString& AFileName, hxStream& ATarget)
{
  const int index = Find(AFileName);
  if (index < 0) throw EhxZIPError(QStringLiteral("The ZIP package holds no member %1").arg(Quoted(AFileName)));
  ExtractFile(index, ATarget);
}

std::unique_ptr<hxMemoryStream> ThxZIPStreamReader::ReadFile(const QString& AFileName)
{
  const int index = Find(AFileName);
  if (index < 0) throw EhxZIPError(QStringLiteral("The ZIP package holds no member %1").arg(Quoted(AFileName)));
  return std::make_unique<hxMemoryStream>(ReadBytes(index));
}

// ---------------------------------------------------------------------------------------------
// Deflating in blocks

namespace {

// Input is deflated in blocks of this size; a member of one block is deflated where it is written.
constexpr qsizetype kDeflateBlockSize = 0x80000;
// The window a block's matches may reach back into: the end of the block before it.
constexpr qsizetype kDeflateWindow = 0x8000;

// One block: its input, the input before it as the dictionary, and what it deflated to. A block
// that is not the last ends on a byte boundary (a sync flush), so the blocks' outputs joined in
// order are one deflate stream.
struct TDeflateBlock {
  QByteArray Input;
  QByteArray Dictionary;
  QByteArray Output;
  bool Final = false;
  bool Done = false;
  bool Failed = false;
};

void DeflateBlock(int ALevel, TDeflateBlock& ABlock)
{
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, ALevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ABlock.Failed = true;
    return;
  }
  bool ok = ABlock.Dictionary.isEmpty() ||
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(ABlock.Dictionary.constData()), uInt(ABlock.Dictionary.size())) == Z_OK;
  // Room for the worst case and the flush marker; the loop below grows it should zlib need more.
  ABlock.Output.resize(qsizetype(deflateBound(&z, uLong(ABlock.Input.size())) + 64));
  z.next_in = reinterpret_cast<Bytef*>(ABlock.Input.data());
  z.avail_in = uInt(ABlock.Input.size());
  qsizetype produced = 0;
  const int flush = ABlock.Final ? Z_FINISH : Z_SYNC_FLUSH;
  while (ok) {
    if (produced == ABlock.Output.size()) ABlock.Output.resize(ABlock.Output.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(ABlock.Output.data() + produced);
    z.avail_out = uInt(ABlock.Output.size() - produced);
    const int rc = deflate(&z, flush);
    produced = ABlock.Output.size() - qsizetype(z.avail_out);
    if (rc == Z_STREAM_ERROR) ok = false;
    else if (ABlock.Final ? rc == Z_STREAM_END : z.avail_out > 0 && z.avail_in == 0) break;
  }
  deflateEnd(&z);
  ABlock.Output.truncate(produced);
  ABlock.Input = QByteArray();
  ABlock.Dictionary = QByteArray();
  ABlock.Failed = !ok;
}

}  // namespace

// Deflates a member's bytes as one raw deflate stream, in blocks on the global thread pool while
// the caller goes on writing; the output reaches the sink in order. A member that fits in one
// block never leaves the caller's thread.
class ThxZIPBlockDeflater {
public:
  using TSink = std::function<void(const char* AData, qint64 ACount)>;
  ThxZIPBlockDeflater(int ALevel, TSink ASink) : FLevel(ALevel), FSink(std::move(ASink)), FShared(std::make_shared<Shared>())
  {
    FMaxInFlight = std::max(2, QThreadPool::globalInstance()->maxThreadCount() + 1);
  }
  // Blocks still being deflated hold their own state; only their output is dropped.
  ~ThxZIPBlockDeflater() = default;

  void Write(const char* AData, qint64 ACount)
  {
    while (ACount > 0) {
      const qint64 n = std::min<qint64>(ACount, kDeflateBlockSize - FCurrent.size());
      FCurrent.append(AData, qsizetype(n));
      AData += n;
      ACount -= n;
      if (FCurrent.size() == kDeflateBlockSize) Submit(false);
    }
  }

  // Deflates what is left and hands every block's output to the sink.
  void Finish()
  {
    Submit(true);
    while (!FPending.empty()) WriteFront();
  }

private:
  struct Shared {
    std::mutex Lock;
    std::condition_variable Changed;
  };
  // The lock of the hand-over to the pool (one for all: a thread takes it before it has read
  // anything of its task).
  static std::mutex& HandOverLock()
  {
    static std::mutex lock;
    return lock;
  }

  void Submit(bool AFinal)
  {
    auto block = std::make_shared<TDeflateBlock>();
    block->Input = std::move(FCurrent);
    FCurrent = QByteArray();
    block->Final = AFinal;
    block->Dictionary = FTail;
    if (!AFinal) FTail = block->Input.right(kDeflateWindow);
    if (AFinal && FPending.empty()) {
      // The whole member (or its last block with nothing before it still running): deflated here.
      DeflateBlock(FLevel, *block);
      block->Done = true;
      FPending.push_back(block);
      return;
    }
    FPending.push_back(block);
    // The task goes to its thread through a lock of our own too, not only through the pool's
    // queue, so that the thread checker (which sees only our own locks) sees it handed over whole:
    // the task with everything it holds is made before the lock is taken here, and the thread
    // takes the lock before it reads any of it (a pool thread that was waiting for work, rather
    // than one started for the task, is otherwise seen reading what this thread wrote).
    std::unique_ptr<QRunnable> task(QRunnable::create([level = FLevel, block, shared = FShared] {
      { std::lock_guard<std::mutex> handOver(HandOverLock()); }
      try {
        DeflateBlock(level, *block);
      } catch (...) {
        block->Failed = true;
      }
      std::lock_guard<std::mutex> lock(shared->Lock);
      block->Done = true;
      shared->Changed.notify_all();
    }));
    { std::lock_guard<std::mutex> handOver(HandOverLock()); }
    // Only a free thread takes the block (so a save running on a pool thread never waits for
    // itself); otherwise it is deflated here. A task started belongs to the pool.
    if (QThreadPool::globalInstance()->tryStart(task.get())) {
      task.release();
    } else {
      task.reset();
      DeflateBlock(FLevel, *block);
      block->Done = true;
    }
    while (qsizetype(FPending.size()) > FMaxInFlight) WriteFront();
  }

  void WriteFront()
  {
    std::shared_ptr<TDeflateBlock> block = FPending.front();
    {
      std::unique_lock<std::mutex> lock(FShared->Lock);
      FShared->Changed.wait(lock, [&] { return block->Done; });
    }
    FPending.pop_front();
    if (block->Failed) throw EhxZIPError(QStringLiteral("Cannot deflate a ZIP member"));
    if (!block->Output.isEmpty()) FSink(block->Output.constData(), block->Output.size());
  }

  int FLevel;
  TSink FSink;
  std::shared_ptr<Shared> FShared;
  qsizetype FMaxInFlight = 2;
  QByteArray FCurrent;
  QByteArray FTail;
  std::deque<std::shared_ptr<TDeflateBlock>> FPending;
};

// ---------------------------------------------------------------------------------------------
// ThxZIPDeflatedMember

struct ThxZIPDeflatedMember::State {
  ThxZIPBlockDeflater Deflater;
  State(int ALevel, ThxZIPDeflatedMember& AOwner)
    : Deflater(ALevel, [&AOwner](const char* AData, qint64 ACount) {
        AOwner.FOutput.append(AData, qsizetype(ACount));
      })
  {
  }
};

ThxZIPDeflatedMember::ThxZIPDeflatedMember(int ALevel) : FState(std::make_unique<State>(ALevel, *this)) {}

ThxZIPDeflatedMember::~ThxZIPDeflatedMember() = default;

qint64 ThxZIPDeflatedMember::Read(void*, qint64) { throw EhxStreamError(QStringLiteral("A ZIP member being written cannot be read")); }

qint64 ThxZIPDeflatedMember::Write(const void* buffer, qint64 count)
{
  if (count <= 0) return 0;
  if (FFinished) throw EhxZIPError(QStringLiteral("The ZIP member is already complete"));
  FCRC32 = Crc(FCRC32, static_cast<const char*>(buffer), count);
  FUncompressedSize += quint64(count);
  FState->Deflater.Write(static_cast<const char*>(buffer), count);
  return count;
}

qint64 ThxZIPDeflatedMember::Seek(qint64 offset, hxSeekOrigin origin)
{
  const qint64 here = Position();
  const qint64 target = origin == hxsoBeginning ? offset : here + offset;
  if (target != here) throw EhxStreamError(QStringLiteral("A ZIP member being written cannot seek"));
  return here;
}

void ThxZIPDeflatedMember::SetSize(qint64 size)
{
  if (size != Size()) throw EhxStreamError(QStringLiteral("A ZIP member being written cannot change its size"));
}

void ThxZIPDeflatedMember::Finish()
{
  if (FFinished) return;
  FState->Deflater.Finish();
  FFinished = true;
  FState.reset();
  FOutput.squeeze();
}

// ---------------------------------------------------------------------------------------------
// ThxZIPStreamWriter

struct ThxZIPStreamWriter::Deflater {
  ThxZIPBlockDeflater Blocks;
  Deflater(int ALevel, ThxZIPStreamWriter& AOwner, Entry& AEntry)
    : Blocks(ALevel, [&AOwner, &AEntry](const char* AData, qint64 ACount) {
        AOwner.FStream.WriteBuffer(AData, ACount);
        AEntry.CompressedSize += quint64(ACount);
      })
  {
  }
};

// The stream a member's writer callback writes into: every write is deflated into the package.
class ThxZIPEntryWriteStream : public hxStream {
public:
  ThxZIPEntryWriteStream(ThxZIPStreamWriter& AOwner, ThxZIPStreamWriter::Entry& AEntry) : FOwner(AOwner), FEntry(AEntry) {}
  qint64 Read(void*, qint64) override { throw EhxStreamError(QStringLiteral("A ZIP member being written cannot be read")); }
  qint64 Write(const void* buffer, qint64 count) override
  {
    if (count <= 0) return 0;
    FOwner.DeflateChunk(FEntry, static_cast<const char*>(buffer), count, false);
    return count;
  }
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override
  {
    const qint64 here = qint64(FEntry.UncompressedSize);
    const qint64 target = origin == hxsoBeginning ? offset : origin == hxsoCurrent ? here + offset : here + offset;
    if (target != here) throw EhxStreamError(QStringLiteral("A ZIP member being written cannot seek"));
    return here;
  }
  qint64 Size() const override { return qint64(FEntry.UncompressedSize); }
  void SetSize(qint64 size) override
  {
    if (size != Size()) throw EhxStreamError(QStringLiteral("A ZIP member being written cannot change its size"));
  }
  qint64 Position() const override { return qint64(FEntry.UncompressedSize); }

private:
  ThxZIPStreamWriter& FOwner;
  ThxZIPStreamWriter::Entry& FEntry;
};

ThxZIPStreamWriter::ThxZIPStreamWriter(hxStream& AStream, int ALevel) : FStream(AStream), FLevel(ALevel)
{
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  if (d.year() < 1980 || d.year() > 2107) {
    FDosDateTime = quint32(1 << 5 | 1) << 16;  // 1980-01-01 00:00
  } else {
    FDosDateTime = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day()) << 16 |
                   quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
  }
}

ThxZIPStreamWriter::~ThxZIPStreamWriter()
{
  if (!FFinished && !FInEntry) {
    try {
      Finish();
    } catch (...) {
    }
  }
}

void ThxZIPStreamWriter::CheckOpen() const
{
  if (FFinished) throw EhxZIPError(QStringLiteral("The ZIP package is already complete"));
  if (FInEntry) throw EhxZIPError(QStringLiteral("A ZIP member is still being written"));
}

ThxZIPStreamWriter::Entry& ThxZIPStreamWriter::BeginEntry(const QString& AFileName, bool AStreamed, quint16 AMethod, quint64 AKnownSize)
{
  CheckOpen();
  Entry e;
  bool ascii = true;
  for (const QChar c : AFileName) ascii = ascii && c.unicode() < 0x80;
  e.Name = ascii ? AFileName.toLatin1() : AFileName.toUtf8();
  if (!ascii) e.Flags |= kFlagUtf8;
  if (e.Name.isEmpty() || e.Name.size() > 0xFFFF) throw EhxZIPError(QStringLiteral("Invalid ZIP member name %1").arg(Quoted(AFileName)));
  if (FNames.contains(e.Name)) throw EhxZIPError(QStringLiteral("The ZIP package already holds a member %1").arg(Quoted(AFileName)));
  if (AStreamed) e.Flags |= kFlagDataDescriptor;
  e.Method = AMethod;
  e.UncompressedSize = AKnownSize;
  e.LocalHeaderOffset = quint64(FStream.Position());
  FNames.insert(e.Name, int(FEntries.size()));
  FEntries.push_back(std::move(e));
  FDeflater.reset();
  if (AMethod == kMethodDeflated) FDeflater = std::make_unique<Deflater>(FLevel, *this, FEntries.back());
  return FEntries.back();
}

void ThxZIPStreamWriter::DropLastEntry()
{
  FInEntry = false;
  FNames.remove(FEntries.back().Name);
  FEntries.pop_back();
}

void ThxZIPStreamWriter::WriteLocalHeader(const Entry& AEntry, bool AZip64)
{
  Record r;
  r.U32(kLocalHeaderSignature).U16(AZip64 ? 45 : 20).U16(AEntry.Flags).U16(AEntry.Method).U32(FDosDateTime);
  r.U32(AEntry.CRC32);
  if (AZip64) r.U32(kMax32).U32(kMax32);
  else r.U32(quint32(AEntry.CompressedSize)).U32(quint32(AEntry.UncompressedSize));
  r.U16(quint16(AEntry.Name.size())).U16(AZip64 ? 20 : 0).Bytes(AEntry.Name);
  if (AZip64) r.U16(0x0001).U16(16).U64(AEntry.UncompressedSize).U64(AEntry.CompressedSize);
  FStream.WriteBuffer(r.Data());
}

void ThxZIPStreamWriter::DeflateChunk(Entry& AEntry, const char* AData, qint64 ACount, bool AFinal)
{
  AEntry.CRC32 = Crc(AEntry.CRC32, AData, ACount);
  if (AEntry.Flags & kFlagDataDescriptor) AEntry.UncompressedSize += quint64(ACount);
  if (AEntry.Method == kMethodStored) {
    if (ACount > 0) FStream.WriteBuffer(AData, ACount);
    AEntry.CompressedSize += quint64(ACount);
    return;
  }
  if (ACount > 0) FDeflater->Blocks.Write(AData, ACount);
  if (AFinal) {
    FDeflater->Blocks.Finish();
    FDeflater.reset();
  }
}

void ThxZIPStreamWriter::AddFile(const QString& AFileName, const QByteArray& AData)
{
  hxMemoryStream stream(AData);
  AddFile(AFileName, stream);
}

void ThxZIPStreamWriter::AddFile(const QString& AFileName, std::unique_ptr<hxStream> AStream)
{
  if (!AStream) throw EhxZIPError(QStringLiteral("No stream for the ZIP member %1").arg(Quoted(AFileName)));
  AddFile(AFileName, *AStream);
}

void ThxZIPStreamWriter::AddFile(const QString& AFileName, hxStream& AStream)
{
  const qint64 size = AStream.Size();
  Entry& e = BeginEntry(AFileName, false, size > 0 ? kMethodDeflated : kMethodStored, quint64(size));
  FInEntry = true;
  try {
    // The sizes in the local header need ZIP64 when the member may reach 4 GiB either way.
    const bool zip64 = quint64(size) >= kMax32 || DeflatedBound(quint64(size)) >= kMax32;
    const qint64 headerAt = FStream.Position();
    WriteLocalHeader(e, zip64);
    AStream.SetPosition(0);
    QByteArray buffer(int(std::min<qint64>(std::max<qint64>(size, 1), kChunkSize * 4)), Qt::Uninitialized);
    qint64 left = size;
    do {
      const qint64 n = std::min<qint64>(left, buffer.size());
      if (n > 0) AStream.ReadBuffer(buffer.data(), n);
      left -= n;
      DeflateChunk(e, buffer.constData(), n, left == 0);
    } while (left > 0);
    // Puts the compressed size and the CRC into the local header.
    const qint64 endAt = FStream.Position();
    FStream.SetPosition(headerAt);
    WriteLocalHeader(e, zip64);
    FStream.SetPosition(endAt);
  } catch (...) {
    DropLastEntry();
    throw;
  }
  FInEntry = false;
}

void ThxZIPStreamWriter::AddFile(const QString& AFileName, const std::function<void(hxStream& AEntry)>& AWriter)
{
  Entry& e = BeginEntry(AFileName, true, kMethodDeflated, 0);
  FInEntry = true;
  try {
    WriteLocalHeader(e, false);
    ThxZIPEntryWriteStream stream(*this, e);
    AWriter(stream);
    DeflateChunk(e, nullptr, 0, true);
    Record r;
    r.U32(kDataDescriptorSignature).U32(e.CRC32);
    if (e.CompressedSize >= kMax32 || e.UncompressedSize >= kMax32) r.U64(e.CompressedSize).U64(e.UncompressedSize);
    else r.U32(quint32(e.CompressedSize)).U32(quint32(e.UncompressedSize));
    FStream.WriteBuffer(r.Data());
  } catch (...) {
    // The bytes written so far stay in the stream, outside every member.
    DropLastEntry();
    throw;
  }
  FInEntry = false;
}

void ThxZIPStreamWriter::AddFile(const QString& AFileName, ThxZIPDeflatedMember& AMember)
{
  AMember.Finish();
  const bool empty = AMember.UncompressedSize() == 0;
  Entry& e = BeginEntry(AFileName, false, empty ? kMethodStored : kMethodDeflated, AMember.UncompressedSize());
  FDeflater.reset();  // the bytes are deflated already
  e.CRC32 = AMember.CRC32();
  const QByteArray data = empty ? QByteArray() : AMember.Deflated();
  e.CompressedSize = quint64(data.size());
  FInEntry = true;
  try {
    WriteLocalHeader(e, e.UncompressedSize >= kMax32 || e.CompressedSize >= kMax32);
    if (!data.isEmpty()) FStream.WriteBuffer(data);
  } catch (...) {
    DropLastEntry();
    throw;
  }
  FInEntry = false;
}

void ThxZIPStreamWriter::Finish()
{
  CheckOpen();
  const quint64 directoryOffset = quint64(FStream.Position());
  for (const Entry& e : FEntries) {
    Record extra;
    if (e.UncompressedSize >= kMax32) extra.U64(e.UncompressedSize);
    if (e.CompressedSize >= kMax32) extra.U64(e.CompressedSize);
    if (e.LocalHeaderOffset >= kMax32) extra.U64(e.LocalHeaderOffset);
    const bool zip64 = !extra.Data().isEmpty();
    Record r;
    r.U32(kCentralHeaderSignature).U16(45).U16(zip64 ? 45 : 20).U16(e.Flags).U16(e.Method).U32(FDosDateTime).U32(e.CRC32);
    r.U32(e.CompressedSize >= kMax32 ? kMax32 : quint32(e.CompressedSize));
    r.U32(e.UncompressedSize >= kMax32 ? kMax32 : quint32(e.UncompressedSize));
    r.U16(quint16(e.Name.size())).U16(zip64 ? quint16(extra.Data().size() + 4) : 0).U16(0).U16(0).U16(0).U32(0);
    r.U32(e.LocalHeaderOffset >= kMax32 ? kMax32 : quint32(e.LocalHeaderOffset));
    r.Bytes(e.Name);
    if (zip64) r.U16(0x0001).U16(quint16(extra.Data().size())).Bytes(extra.Data());
    FStream.WriteBuffer(r.Data());
  }
  const quint64 directoryEnd = quint64(FStream.Position());
  const quint64 directorySize = directoryEnd - directoryOffset;
  const quint64 count = FEntries.size();
  const bool zip64 = count >= kMax16 || directoryOffset >= kMax32 || directorySize >= kMax32;
  Record r;
  if (zip64) {
    r.U32(kZip64EndSignature).U64(kZip64EndSize - 12).U16(45).U16(45).U32(0).U32(0);
    r.U64(count).U64(count).U64(directorySize).U64(directoryOffset);
    r.U32(kZip64LocatorSignature).U32(0).U64(directoryEnd).U32(1);
  }
  r.U32(kEndSignature).U16(0).U16(0);
  r.U16(count >= kMax16 ? kMax16 : quint16(count)).U16(count >= kMax16 ? kMax16 : quint16(count));
  r.U32(directorySize >= kMax32 ? kMax32 : quint32(directorySize));
  r.U32(directoryOffset >= kMax32 ? kMax32 : quint32(directoryOffset));
  r.U16(0);
  FStream.WriteBuffer(r.Data());
  FFinished = true;
}
