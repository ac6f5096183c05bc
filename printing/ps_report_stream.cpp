#include "printing/ps_report_stream.h"

TThxPSEdgePatternClass ThxPSReportReader::ReadEdgePattern()
{
  const QString name = ReadClassName();
  return name.isEmpty() ? nullptr : hxPSEdgePatternsRepository().FindByClassName(name);
}

TThxPSFillPatternClass ThxPSReportReader::ReadFillPattern()
{
  const QString name = ReadClassName();
  return name.isEmpty() ? nullptr : hxPSFillPatternsRepository().FindByClassName(name);
}
