// A folder whose file system is full, for the tests of saves that cannot be written. As root, where
// mounting is allowed, the folder is a small tmpfs filled to its last byte (the disk is really full:
// "No space left on device"); elsewhere the process may write no byte more to any file ("File too
// large", a size limit of 0) while the folder is full. Files put in the folder before Fill() stay
// readable either way.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class TFullFolder {
public:
  TFullFolder()
  {
    const QByteArray path = QFile::encodeName(FDir.path());
    FMounted = ::geteuid() == 0 && ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
  }
  TFullFolder(const TFullFolder&) = delete;
  TFullFolder& operator=(const TFullFolder&) = delete;
  ~TFullFolder()
  {
    Release();
    if (FMounted) ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
  }

  QString FilePath(const QString& AName) const { return FDir.filePath(AName); }
  // The files in the folder, without the one that fills it.
  QStringList Files() const
  {
    QStringList files = QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QString::fromLatin1(FillerName));
    return files;
  }
  // True when the folder is a file system of its own (a real full disk).
  bool RealDisk() const { return FMounted; }
  // The reason the system gives for a write that finds the folder full.
  QString Reason() const { return QString::fromLocal8Bit(std::strerror(FMounted ? ENOSPC : EFBIG)); }

  // From here on nothing more fits.
  void Fill()
  {
    if (FFull) return;
    FFull = true;
    if (FMounted) {
      const QByteArray filler = QFile::encodeName(FDir.filePath(QString::fromLatin1(FillerName)));
      const int handle = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (handle < 0) return;
      static const char block[4096] = {};
      for (size_t size = sizeof block; size > 0; size /= 2)  // to the last byte that fits
        while (::write(handle, block, size) > 0) {}
      ::close(handle);
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &FLimit);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit none = FLimit;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  // Writing is possible again (the tmpfs stays full until the filler goes).
  void Release()
  {
    if (!FFull) return;
    FFull = false;
    if (FMounted) {
      QFile::remove(FDir.filePath(QString::fromLatin1(FillerName)));
      return;
    }
    ::setrlimit(RLIMIT_FSIZE, &FLimit);
    std::signal(SIGXFSZ, FOldHandler);
  }

private:
  static constexpr const char* FillerName = "filler.bin";
  QTemporaryDir FDir;
  bool FMounted = false;
  bool FFull = false;
  rlimit FLimit{};
  void (*FOldHandler)(int) = SIG_DFL;
};
