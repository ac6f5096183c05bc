// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

// Lets GoogleTest print QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << b.toHex(' ').toStdString(); }

// The repository root (ctest sets HX_SOURCE_DIR), for test data kept under tests/data.
inline QString SourceDir()
{
  const char* dir = std::getenv("HX_SOURCE_DIR");
  return dir ? QString::fromLocal8Bit(dir) : QStringLiteral(".");
}

// The folder of real files made by other programs (shared/corpus), or an empty string when this
// checkout has none beside it.
inline QString CorpusDir()
{
  const char* dir = std::getenv("HX_CORPUS_DIR");
  if (!dir) return QString();
  const QString path = QString::fromLocal8Bit(dir);
  return QDir(path).exists() ? QDir(path).canonicalPath() : QString();
}

// Whether the tests run under continuous integration (CI=true), where tools/install_deps.sh has
// installed every peer program, Python module and font the tests use, and the corpus lies beside
// the checkout.
inline bool RunsUnderCI()
{
  const QByteArray ci = qgetenv("CI").trimmed().toLower();
  return ci == "true" || ci == "1";
}

// The path of a program the tests run (poppler's tools, qpdf, openssl, xmllint, xsltproc), or an
// empty string when it is not installed. Under CI, where tools/install_deps.sh installs each, a
// missing one fails the test that looked for it, so that a check left out for its lack is not
// passed unseen.
inline QString FindTool(const QString& AProgram)
{
  const QString path = QStandardPaths::findExecutable(AProgram);
  if (path.isEmpty() && RunsUnderCI())
    ADD_FAILURE() << AProgram.toStdString() << " is not installed: under CI, tools/install_deps.sh installs it";
  return path;
}

// Ends a test that lacks a tool, module or font tools/install_deps.sh installs, or the corpus: a
// skip on a machine without them, a failure under CI, where a test that skips for such a lack
// would pass unseen. LibreOffice and Gnumeric, which it does not install, are skipped with
// GTEST_SKIP().
#define HX_SKIP_MISSING(AWhat)                                                                          \
  do {                                                                                                  \
    if (RunsUnderCI())                                                                                  \
      GTEST_FAIL() << (AWhat) << ": under CI, what tools/install_deps.sh installs and the corpus must " \
                   << "be there";                                                                       \
    GTEST_SKIP() << (AWhat);                                                                            \
  } while (false)

// Whether the corpus is beside the checkout, for a test whose other checks run without it; under CI
// its lack fails the test.
inline bool CorpusHere()
{
  if (!CorpusDir().isEmpty()) return true;
  if (RunsUnderCI()) ADD_FAILURE() << "no corpus: under CI, the corpus lies beside the checkout";
  return false;
}

// A field of a peer's dump with its escapes (\t, \n, \r, \\) back to the characters.
inline QString UnescapeDumpText(const QString& AText)
{
  QString result;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    if (AText[i] != u'\\' || i + 1 >= AText.size()) {
      result += AText[i];
      continue;
    }
    const QChar next = AText[++i];
    result += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
  }
  return result;
}

// The inverse: a text as a peer's dump writes it.
inline QString EscapeDumpText(QString AText)
{
  return AText.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
}

// The bytes of a file, or none when it cannot be read.
inline QByteArray ReadFileBytes(const QString& APath)
{
  QFile file(APath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes AData as the whole file at APath; false when it cannot be written.
inline bool WriteFileBytes(const QString& APath, const QByteArray& AData)
{
  QFile file(APath);
  return file.open(QIODevice::WriteOnly) && file.write(AData) == AData.size();
}

// The UTF-8 text of a file, or an empty one when it cannot be read.
inline QString ReadFileText(const QString& APath) { return QString::fromUtf8(ReadFileBytes(APath)); }

// The unsigned little-endian 32-bit number at AOffset of AData.
inline quint32 ReadLE32(const QByteArray& AData, qsizetype AOffset) { return qFromLittleEndian<quint32>(AData.constData() + AOffset); }

// Whether /usr/bin/python3 imports AModule (a peer program the tests compare with). Under CI, where
// tools/install_deps.sh installs every module the tests use, a missing one fails the test that
// asked, so that a check left out for its lack is not passed unseen.
inline bool HasPythonModule(const QString& AModule)
{
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + AModule});
  const bool found = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!found && RunsUnderCI())
    ADD_FAILURE() << "/usr/bin/python3 cannot import " << AModule.toStdString() << ": under CI, tools/install_deps.sh installs it";
  return found;
}

// Runs a python3 script on AFile written to a temporary file with the extension AExtension (its
// path is sys.argv[1]; AModules are imported first, with sys); gives what it printed (and its
// errors after when it failed). Nothing when /usr/bin/python3 lacks the modules.
inline std::optional<QString> RunPythonOnFile(const QString& AModules, const QString& AScript, const QByteArray& AFile, const QString& AExtension)
{
  if (!HasPythonModule(AModules)) return std::nullopt;
  QTemporaryDir temporary;
  const QString path = temporary.filePath(QStringLiteral("saved.") + AExtension);
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + path;
  out.write(AFile);
  out.close();
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import sys, ") + AModules + u'\n' + AScript, path});
  if (!process.waitForFinished(300000)) return QStringLiteral("timed out");
  // The peer's warnings are left out unless it failed.
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return output + QString::fromUtf8(process.readAllStandardError());
  return output;
}
