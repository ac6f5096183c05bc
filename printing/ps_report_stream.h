// The report stream: the reader and writer through which report items store themselves, with the
// version of the stream (a major number and a build number) that newer fields test, and the pattern
// kinds stored by class name (an empty name for none).
#pragma once

#include "printing/ps_patterns.h"

#include "platform/core/stream_fields.h"

struct ThxPSVersion {
  int Major = 0;
  int Build = 0;
  // A version is at least (AMajor, ABuild) when its major number is greater, or equal with a build
  // at least ABuild.
  bool AtLeast(int AMajor, int ABuild) const { return Major > AMajor || (Major == AMajor && Build >= ABuild); }
};

// The version the writer stores by default.
inline constexpr ThxPSVersion hxPSCurrentReportVersion{4, 20150200};

class ThxPSReportWriter : public hxStreamWriter {
public:
  explicit ThxPSReportWriter(hxStream& AStream, ThxPSVersion AVersion = hxPSCurrentReportVersion)
    : hxStreamWriter(AStream), FPSVersion(AVersion)
  {
  }
  const ThxPSVersion& PSVersion() const { return FPSVersion; }
  void WriteClassName(const QString& AName) { WriteString(AName); }
  void WriteEdgePattern(TThxPSEdgePatternClass APattern) { WriteClassName(APattern ? APattern->ClassName() : QString()); }
  void WriteFillPattern(TThxPSFillPatternClass APattern) { WriteClassName(APattern ? APattern->ClassName() : QString()); }

private:
  ThxPSVersion FPSVersion;
};

class ThxPSReportReader : public hxStreamReader {
public:
  explicit ThxPSReportReader(hxStream& AStream, ThxPSVersion AVersion = hxPSCurrentReportVersion)
    : hxStreamReader(AStream), FPSVersion(AVersion)
  {
  }
  const ThxPSVersion& PSVersion() const { return FPSVersion; }
  QString ReadClassName() { return ReadString(); }
  // A kind not registered reads as none.
  TThxPSEdgePatternClass ReadEdgePattern();
  TThxPSFillPatternClass ReadFillPattern();

private:
  ThxPSVersion FPSVersion;
};
