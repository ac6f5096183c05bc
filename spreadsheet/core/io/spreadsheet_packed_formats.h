// Bases of the readers and writers of formats that live in a ZIP package: they open the package
// over the filer's stream and read or add its files by name.
//
// Package file names go through the ANSI code page before the look-up (so a name the code page
// cannot hold finds nothing rather than something else), and the reader drops one leading "."
// of a name, so "content.xml" and ".content.xml" name the same entry.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class hxMemoryStream;
class ThxZIPStreamReader;
class ThxZIPStreamWriter;
class ThxZIPDeflatedMember;

class ThxSpreadSheetCustomPackedReader : public ThxSpreadSheetCustomReader {
public:
  // Opens the package over AStream (not taken over). Raises the ZIP reader's EhxZIPError when the
  // stream is no readable package.
  ThxSpreadSheetCustomPackedReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  ~ThxSpreadSheetCustomPackedReader() override;

  bool FileExists(const QString& AFileName) const { return FindFile(AFileName) >= 0; }
  // The index of the package entry of that name (see ConvertFileName), or -1. A name no entry
  // holds exactly finds the first entry whose name differs from it only in the case of its
  // letters: some producers write "xl/sharedstrings.xml" and refer to "xl/sharedStrings.xml".
  int FindFile(const QString& AFileName) const;
  // A new memory stream with the entry's bytes, positioned at 0. A missing entry is reported as
  // the error "File "%s" cannot be found in the package" (the name as asked for); when errors are
  // ignored, an empty stream comes back.
  std::unique_ptr<hxMemoryStream> ReadFile(const QString& AFileName);

  ThxZIPStreamReader& PackageReader() const { return *FPackageReader; }

  // The name as the package looks it up: through the ANSI code page, one leading "." dropped.
  static QString ConvertFileName(const QString& AFileName);

protected:
  virtual std::unique_ptr<hxMemoryStream> ReadFileCore(const QString& AFileName, const QString& APackageName);

private:
  // FindFile of a name converted already.
  int FindPackageName(const QString& AName) const;

  std::unique_ptr<ThxZIPStreamReader> FPackageReader;
  QHash<QString, int> FFoldedNames;  // the entries by their names in lower case (the first of each)
};

class ThxSpreadSheetCustomPackedWriter : public ThxSpreadSheetCustomWriter {
public:
  ThxSpreadSheetCustomPackedWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  // Completes the package first.
  ~ThxSpreadSheetCustomPackedWriter() override;

  // Adds the whole stream as an entry; with AFreeStream the writer takes the stream over.
  void WriteFile(const QString& AFileName, hxStream* AStream, bool AFreeStream);
  // Adds an entry whose bytes AWriter writes; they are deflated into the package as they come,
  // so a big part never has to be held in memory. No other entry can be added meanwhile.
  void WriteFile(const QString& AFileName, const std::function<void(hxStream& AEntry)>& AWriter);
  // Adds an entry deflated ahead (while another entry was being written, say).
  void WriteFile(const QString& AFileName, ThxZIPDeflatedMember& AMember);
  // A member to deflate ahead, at the package's compression level.
  std::unique_ptr<ThxZIPDeflatedMember> CreateDeflatedMember() const;

  // Made on first use, so a writer that fails before it adds anything leaves the stream as it was.
  ThxZIPStreamWriter& PackageWriter() const;

private:
  mutable std::unique_ptr<ThxZIPStreamWriter> FPackageWriter;
};
