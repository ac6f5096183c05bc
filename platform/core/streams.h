// Seekable byte streams: the abstract stream the field reader and writer work on, a stream in
// memory, a plain file stream and a buffered file stream that can save through a temporary file.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFileDevice;

enum hxSeekOrigin { hxsoBeginning, hxsoCurrent, hxsoEnd };

// How a file stream opens its file: hxfmCreate creates the file (or empties an existing one) for
// reading and writing; hxfmOpenRead opens an existing file read-only; hxfmOpenReadWrite opens an
// existing file for reading and writing.
enum hxFileMode { hxfmCreate, hxfmOpenRead, hxfmOpenReadWrite };

// A seekable sequence of bytes with a current position.
class hxStream {
public:
  virtual ~hxStream();

  // Reads up to count bytes at the position and moves past them; returns the number read (fewer
  // than count only at the end of the stream).
  virtual qint64 Read(void* buffer, qint64 count) = 0;
  // Writes count bytes at the position, growing the stream as needed; returns the number written.
  virtual qint64 Write(const void* buffer, qint64 count) = 0;
  // Moves the position and returns the new one. A position before the start raises EhxStreamError;
  // a position after the end is allowed (writing there fills the gap with zero bytes).
  virtual qint64 Seek(qint64 offset, hxSeekOrigin origin) = 0;
  virtual qint64 Size() const = 0;
  // Truncates or extends (with zero bytes) the stream; the position is kept, but not past the end.
  virtual void SetSize(qint64 size) = 0;

  virtual qint64 Position() const = 0;
  void SetPosition(qint64 position) { Seek(position, hxsoBeginning); }
  qint64 Remaining() const { const qint64 r = Size() - Position(); return r > 0 ? r : 0; }

  // Exactly count bytes or EhxStreamError "Stream read error" / "Stream write error".
  void ReadBuffer(void* buffer, qint64 count);
  void WriteBuffer(const void* buffer, qint64 count);
  void WriteBuffer(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }

protected:
  // Checks a target position computed by Seek.
  static qint64 CheckSeekTarget(qint64 position);
};

// A stream over a QByteArray that it owns.
class hxMemoryStream : public hxStream {
public:
  hxMemoryStream() = default;
  explicit hxMemoryStream(QByteArray data) : FData(std::move(data)) {}

  const QByteArray& Data() const { return FData; }
  // Replaces the content; the position goes back to 0.
  void SetData(QByteArray data) { FData = std::move(data); FPosition = 0; }
  void Clear() { SetData(QByteArray()); }

  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override;
  qint64 Size() const override { return FData.size(); }
  void SetSize(qint64 size) override;
  qint64 Position() const override { return FPosition; }

private:
  QByteArray FData;
  qint64 FPosition = 0;
};

// An unbuffered stream over a file; opening failures raise EhxStreamError.
class hxFileStream : public hxStream {
public:
  hxFileStream(const QString& fileName, hxFileMode mode);
  ~hxFileStream() override;

  QString FileName() const;

  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override;
  qint64 Size() const override;
  void SetSize(qint64 size) override;
  qint64 Position() const override;

private:
  std::unique_ptr<QFileDevice> FFile;
};

// A file stream with a read/write buffer (0x40000 bytes unless told). In create mode it writes into a
// temporary file next to the target: Commit() flushes, syncs and puts it in place of the target, and
// a stream destroyed without Commit() discards it, so a failed save leaves the old file intact and
// no temporary file behind. Every write that the file refuses (a full disk, a size limit) raises
// EhxStreamError "Cannot write file "name": reason" at once, or at the latest from Commit().
class hxBufferedFileStream : public hxStream {
public:
  static constexpr qint64 DefaultBufferSize = 0x40000;

  hxBufferedFileStream(const QString& fileName, hxFileMode mode, qint64 bufferSize = DefaultBufferSize);
  ~hxBufferedFileStream() override;

  // The name of the file the stream stands for (the target, also while writing a temporary file).
  const QString& FileName() const { return FFileName; }
  // Flushes the buffer; in create mode also replaces the target file with what was written.
  // Raises EhxStreamError when the data cannot be written or the file cannot be put in place.
  void Commit();
  bool Committed() const { return FCommitted; }

  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Seek(qint64 offset, hxSeekOrigin origin) override;
  qint64 Size() const override;
  void SetSize(qint64 size) override;
  qint64 Position() const override { return FPosition; }

private:
  void FlushWrites();      // raises on failure
  // Raises EhxStreamError "Cannot write file "name": reason".
  [[noreturn]] void RaiseFileError() const;
  // Counts bytes handed to the file; in create mode starts their way to the disk now and then.
  void NoteWritten(qint64 count);
  void DropReadBuffer() { FReadStart = 0; FReadCount = 0; }
  void CheckOpen() const;

  QString FFileName;
  hxFileMode FMode;
  std::unique_ptr<QFileDevice> FFile;
  QByteArray FBuffer;
  qint64 FPosition = 0;
  // Bytes of FBuffer that hold file data read at FReadStart (read buffering) ...
  qint64 FReadStart = 0;
  qint64 FReadCount = 0;
  // ... or bytes waiting to be written at FWriteStart (write buffering); never both at once.
  qint64 FWriteStart = 0;
  qint64 FWriteCount = 0;
  mutable qint64 FReadSize = -1;  // the size of a file opened to be read, once asked
  qint64 FWrittenBehind = 0;  // written since the last start of a write-back
  bool FCommitted = false;
};
