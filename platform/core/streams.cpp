#include "platform/core/streams.h"

#include "platform/core/hx_exception.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString& ReadErrorText() { static const QString s = QStringLiteral("Stream read error"); return s; }
const QString& WriteErrorText() { static const QString s = QStringLiteral("Stream write error"); return s; }

qint64 SeekTarget(qint64 offset, hxSeekOrigin origin, qint64 position, qint64 size)
{
  switch (origin) {
    case hxsoBeginning: return offset;
    case hxsoCurrent: return position + offset;
    case hxsoEnd: return size + offset;
  }
  return offset;
}

// A buffered stream opens its file unbuffered: it buffers itself, and a write that Qt held back would
// fail only later, unseen (a full disk then left a file of zeros in place of the old one).
std::unique_ptr<QFileDevice> OpenFile(const QString& fileName, hxFileMode mode, bool buffered)
{
  std::unique_ptr<QFileDevice> file;
  QIODevice::OpenMode openMode;
  if (mode == hxfmCreate && buffered) {
    file = std::make_unique<QSaveFile>(fileName);
    openMode = QIODevice::WriteOnly;
  } else {
    file = std::make_unique<QFile>(fileName);
    switch (mode) {
      case hxfmCreate: openMode = QIODevice::ReadWrite | QIODevice::Truncate; break;
      case hxfmOpenRead: openMode = QIODevice::ReadOnly; break;
      case hxfmOpenReadWrite: openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    }
  }
  if (buffered) openMode |= QIODevice::Unbuffered;
  if (!file->open(openMode)) {
    const QString verb = mode == hxfmCreate ? QStringLiteral("create") : QStringLiteral("open");
    throw EhxStreamError(QStringLiteral("Cannot %1 file \"%2\": %3").arg(verb, fileName, file->errorString()));
  }
  return file;
}

// The file a commit replaces, held open while the new one is renamed over it. The old content is
// freed when its last reference goes, which for a large file takes a while (a 29 MB file: some
// 20 ms); held open, it goes when the hold is released, on a thread of its own. Nothing is held
// when there is no file to replace.
class TReplacedFileHold {
public:
  explicit TReplacedFileHold(const QString& AFileName)
  {
#ifdef Q_OS_UNIX
    FHandle = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_CLOEXEC);
#endif
  }
  TReplacedFileHold(const TReplacedFileHold&) = delete;
  TReplacedFileHold& operator=(const TReplacedFileHold&) = delete;
  ~TReplacedFileHold()
  {
#ifdef Q_OS_UNIX
    if (FHandle < 0) return;
    const int handle = FHandle;
    try {
      std::thread([handle] { ::close(handle); }).detach();
    } catch (const std::system_error&) {
      ::close(handle);  // no thread to be had: the caller waits
    }
#endif
  }

private:
  int FHandle = -1;  // -1: nothing held
};

// Puts what was written to the file on the disk: a file system that takes data and fails to place
// it later (a full disk on some of them) says so here, before the old file is replaced. A file
// that cannot be synced at all (no such call for its kind) passes.
bool SyncToDisk(QFileDevice& AFile)
{
#ifdef Q_OS_UNIX
  const int handle = AFile.handle();
  if (handle < 0) return true;
  int result;
  do result = ::fsync(handle); while (result != 0 && errno == EINTR);
  return result == 0 || errno == EINVAL || errno == EROFS;
#else
  Q_UNUSED(AFile);
  return true;
#endif
}

// A file being saved is sent to the disk a piece at a time as it is written, so that the sync of
// the commit finds little left to do and the writing overlaps the making of the rest.
constexpr qint64 kWriteBehindBytes = qint64(8) << 20;

void StartWriteBack(QFileDevice& AFile)
{
#if defined(Q_OS_LINUX)
  if (!AFile.flush()) return;
  const int handle = AFile.handle();
  if (handle >= 0) ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: its failure changes nothing
#else
  Q_UNUSED(AFile);
#endif
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// hxStream

hxStream::~hxStream() = default;

void hxStream::ReadBuffer(void* buffer, qint64 count)
{
  if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EhxStreamError(ReadErrorText());
}

void hxStream::WriteBuffer(const void* buffer, qint64 count)
{
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EhxStreamError(WriteErrorText());
}

qint64 hxStream::CheckSeekTarget(qint64 position)
{
  if (position < 0) throw EhxStreamError(QStringLiteral("Invalid stream position"));
  return position;
}

// ---------------------------------------------------------------------------------------------
// hxMemoryStream

qint64 hxMemoryStream::Read(void* buffer, qint64 count)
{
  const qint64 available = FData.size() - FPosition;
  const qint64 n = std::min(count, available);
  if (n <= 0) return 0;
  std::memcpy(buffer, FData.constData() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

qint64 hxMemoryStream::Write(const void* buffer, qint64 count)
{
  if (count <= 0) return 0;
  const qint64 end = FPosition + count;
  if (end > FData.size()) {
    // Only a gap before the position is zeroed: the bytes written are copied over the rest.
    const qint64 old = FData.size();
    FData.resize(end);
    if (FPosition > old) std::memset(FData.data() + old, 0, static_cast<size_t>(FPosition - old));
  }
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

qint64 hxMemoryStream::Seek(qint64 offset, hxSeekOrigin origin)
{
  FPosition = CheckSeekTarget(SeekTarget(offset, origin, FPosition, FData.size()));
  return FPosition;
}

void hxMemoryStream::SetSize(qint64 size)
{
  if (size < 0) size = 0;
  const qint64 old = FData.size();
  if (size > old) FData.resize(size, '\0');
  else FData.truncate(size);
  FPosition = std::min(FPosition, size);
}

// ---------------------------------------------------------------------------------------------
// hxFileStream

hxFileStream::hxFileStream(const QString& fileName, hxFileMode mode) : FFile(OpenFile(fileName, mode, false)) {}

hxFileStream::~hxFileStream() = default;

QString hxFileStream::FileName() const { return FFile->fileName(); }

qint64 hxFileStream::Read(void* buffer, qint64 count)
{
  if (count <= 0) return 0;
  const qint64 n = FFile->read(static_cast<char*>(buffer), count);
  return n < 0 ? 0 : n;
}

qint64 hxFileStream::Write(const void* buffer, qint64 count)
{
  if (count <= 0) return 0;
  const qint64 pos = FFile->pos();
  const qint64 size = FFile->size();
  if (pos > size && !FFile->resize(pos)) return 0;  // zero-fill the gap after a seek past the end
  const qint64 n = FFile->write(static_cast<const char*>(buffer), count);
  return n < 0 ? 0 : n;
}

qint64 hxFileStream::Seek(qint64 offset, hxSeekOrigin origin)
{
  const qint64 target = CheckSeekTarget(SeekTarget(offset, origin, FFile->pos(), FFile->size()));
  if (!FFile->seek(target)) throw EhxStreamError(QStringLiteral("Invalid stream position"));
  return target;
}

qint64 hxFileStream::Size() const { return FFile->size(); }

void hxFileStream::SetSize(qint64 size)
{
  const qint64 pos = FFile->pos();
  if (!FFile->resize(std::max<qint64>(size, 0))) throw EhxStreamError(WriteErrorText());
  FFile->seek(std::min(pos, FFile->size()));
}

qint64 hxFileStream::Position() const { return FFile->pos(); }

// ---------------------------------------------------------------------------------------------
// hxBufferedFileStream

hxBufferedFileStream::hxBufferedFileStream(const QString& fileName, hxFileMode mode, qint64 bufferSize)
    : FFileName(fileName), FMode(mode), FFile(OpenFile(fileName, mode, true))
{
  FBuffer.resize(std::max<qint64>(bufferSize, 16));
}

hxBufferedFileStream::~hxBufferedFileStream()
{
  if (FFile && !FCommitted) {
    if (FMode == hxfmCreate) {
      static_cast<QSaveFile*>(FFile.get())->cancelWriting();  // the target stays as it was
    } else {
      try { FlushWrites(); } catch (const EhxStreamError&) {}
    }
  }
}

void hxBufferedFileStream::CheckOpen() const
{
  if (FCommitted) throw EhxStreamError(QStringLiteral("The stream of \"%1\" is closed").arg(FFileName));
}

void hxBufferedFileStream::Commit()
{
  CheckOpen();
  FlushWrites();
  if (FFile->error() != QFileDevice::NoError || !SyncToDisk(*FFile)) RaiseFileError();
  if (FMode == hxfmCreate) {
    auto* save = static_cast<QSaveFile*>(FFile.get());
    const TReplacedFileHold replaced(FFileName);
    if (!save->commit()) RaiseFileError();
  } else if (!FFile->flush()) {
    RaiseFileError();
  }
  FCommitted = true;
}

void hxBufferedFileStream::RaiseFileError() const
{
  QString reason = FFile->errorString();
  if (FFile->error() == QFileDevice::NoError || reason.isEmpty()) reason = qt_error_string(errno);
  throw EhxStreamError(QStringLiteral("Cannot write file \"%1\": %2").arg(FFileName, reason));
}

void hxBufferedFileStream::NoteWritten(qint64 count)
{
  if (FMode != hxfmCreate) return;
  FWrittenBehind += count;
  if (FWrittenBehind < kWriteBehindBytes) return;
  FWrittenBehind = 0;
  StartWriteBack(*FFile);
}

void hxBufferedFileStream::FlushWrites()
{
  if (FWriteCount == 0) return;
  const qint64 start = FWriteStart, count = FWriteCount;
  FWriteCount = 0;
  const qint64 size = FFile->size();
  if (start > size && !FFile->resize(start)) RaiseFileError();
  if (!FFile->seek(start) || FFile->write(FBuffer.constData(), count) != count) RaiseFileError();
  NoteWritten(count);
}

qint64 hxBufferedFileStream::Read(void* buffer, qint64 count)
{
  CheckOpen();
  if (count <= 0) return 0;
  FlushWrites();
  auto* out = static_cast<char*>(buffer);
  qint64 done = 0;
  while (done < count) {
    if (FPosition >= FReadStart && FPosition < FReadStart + FReadCount) {
      const qint64 offset = FPosition - FReadStart;
      const qint64 n = std::min(count - done, FReadCount - offset);
      std::memcpy(out + done, FBuffer.constData() + offset, static_cast<size_t>(n));
      done += n;
      FPosition += n;
      continue;
    }
    if (!FFile->seek(FPosition)) break;
    if (count - done >= FBuffer.size()) {  // large reads bypass the buffer
      const qint64 n = FFile->read(out + done, count - done);
      if (n <= 0) break;
      done += n;
      FPosition += n;
      continue;
    }
    DropReadBuffer();
    const qint64 n = FFile->read(FBuffer.data(), FBuffer.size());
    if (n <= 0) break;
    FReadStart = FPosition;
    FReadCount = n;
  }
  return done;
}

qint64 hxBufferedFileStream::Write(const void* buffer, qint64 count)
{
  CheckOpen();
  if (count <= 0 || FMode == hxfmOpenRead) return 0;
  DropReadBuffer();
  if (FWriteCount > 0 && FPosition != FWriteStart + FWriteCount) FlushWrites();
  if (FWriteCount + count > FBuffer.size()) FlushWrites();
  if (count >= FBuffer.size()) {
    const qint64 size = FFile->size();
    if ((FPosition > size && !FFile->resize(FPosition)) || !FFile->seek(FPosition)) RaiseFileError();
    if (FFile->write(static_cast<const char*>(buffer), count) != count) RaiseFileError();
    FPosition += count;
    NoteWritten(count);
    return count;
  }
  if (FWriteCount == 0) FWriteStart = FPosition;
  std::memcpy(FBuffer.data() + FWriteCount, buffer, static_cast<size_t>(count));
  FWriteCount += count;
  FPosition += count;
  return count;
}

qint64 hxBufferedFileStream::Seek(qint64 offset, hxSeekOrigin origin)
{
  CheckOpen();
  FPosition = CheckSeekTarget(SeekTarget(offset, origin, FPosition, Size()));
  return FPosition;
}

qint64 hxBufferedFileStream::Size() const
{
  // A file opened to be read keeps the size it was opened with: readers ask for it at every field
  // they check, and each asking would be a call of the system.
  if (FMode == hxfmOpenRead) {
    if (FReadSize < 0) FReadSize = FFile->size();
    return FReadSize;
  }
  return std::max(FFile->size(), FWriteCount > 0 ? FWriteStart + FWriteCount : 0);
}

void hxBufferedFileStream::SetSize(qint64 size)
{
  CheckOpen();
  FlushWrites();
  DropReadBuffer();
  if (!FFile->resize(std::max<qint64>(size, 0))) RaiseFileError();
  FPosition = std::min(FPosition, FFile->size());
}
