// The printing settings as the main window keeps them between runs: the component printer's
// stream of its version, its report links and then its own properties. The printing layer brings
// the printer and its links; until then there are no links and no printer properties to keep, and
// the stream is the version followed by a link count of 0. No password (of a PDF export or any
// other) is ever part of it.
#pragma once

#include <QString>

class hxStream;

class ThxPrintingSettingsStream {
public:
  // The printer's version; a stream of another version is ignored.
  static constexpr int CurrentVersion = 0;

  int Version() const { return CurrentVersion; }
  int LinkCount() const { return 0; }

  // Reads the stream when its version is ours; a stream of another version, or with report links
  // this build cannot read yet, changes nothing. A short or damaged stream raises EhxStreamError and
  // changes nothing either.
  void LoadFromStream(hxStream& AStream);
  void SaveToStream(hxStream& AStream) const;

  // Opens the file and reads it as LoadFromStream does; EhxStreamError when it cannot be read.
  void LoadFromFile(const QString& AFileName);
  // Writes nothing for a name that is empty after trimming or holds one of < > " [ ] |. Writes
  // through a temporary file beside the target that replaces it only when everything is written,
  // and leaves the file readable and writable by its owner only. EhxStreamError on failure.
  void SaveToFile(const QString& AFileName) const;
};
