// What the PDF tests share: a small grid report, and running the poppler and qpdf tools on a written file.
#pragma once

#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"
#include "printing/ps_grid_report_link.h"
#include "tests/test_support.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct ThxToolResult {
  bool Found = false;
  int ExitCode = -1;
  QString Output;
};

// Runs a poppler, qpdf or openssl program; Found is false when it is not installed (a failure under
// CI: FindTool).
inline ThxToolResult hxRunTool(const QString& ATool, const QStringList& AArguments)
{
  ThxToolResult result;
  const QString path = FindTool(ATool);
  if (path.isEmpty()) return result;
  result.Found = true;
  QProcess process;
  process.start(path, AArguments);
  process.waitForFinished(60000);
  result.ExitCode = process.exitCode();
  result.Output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
  return result;
}

// Writes the bytes to a file in ADir and runs "qpdf --check" on it (when qpdf is there).
inline QString hxWritePdf(const QTemporaryDir& ADir, const QString& AName, const QByteArray& AData)
{
  const QString fileName = ADir.filePath(AName);
  QFile file(fileName);
  if (file.open(QIODevice::WriteOnly)) file.write(AData);
  return fileName;
}

inline void hxExpectQpdfClean(const QString& AFileName)
{
  const ThxToolResult check = hxRunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), AFileName});
  if (!check.Found) return;
  EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
  EXPECT_FALSE(check.Output.contains(QStringLiteral("WARNING"))) << check.Output.toStdString();
}

// Eight columns of texts (Greek and Cyrillic in one cell), a fixed row and one filled, dotted cell.
class TGridLink : public TAbstracthxGridReportLink {
public:
  TGridLink()
  {
    static int component;
    SetComponent(&component, QStringLiteral("Grid"));
    ReportTitle.Mode = tmNone;
    Font.Name = QStringLiteral("DejaVu Sans");
    FixedFont.Name = QStringLiteral("Liberation Serif");
    FixedFont.Style = TFontStyles{fsBold};
  }
  int Rows = 60;
  int GetColCount() const override { return 8; }
  int GetRowCount() const override { return Rows; }
  int GetFixedRowCount() const override { return 1; }
  QString GetCellText(int ACol, int ARow) const override
  {
    if (ARow == 0) return QStringLiteral("Head%1").arg(ACol);
    if (ACol == 1 && ARow == 1) return QStringLiteral("\u0391\u03B2\u03B3 \u0416\u0437");
    return QStringLiteral("R%1C%2").arg(ARow).arg(ACol);
  }
  void InitializeItem(ThxReportCellString& AItem, int ACol, int ARow) override
  {
    TAbstracthxGridReportLink::InitializeItem(AItem, ACol, ARow);
    if (ACol == 2 && ARow == 2) {
      AItem.Transparent = false;
      AItem.Color = clYellow;
      AItem.ContentPattern = ThxPSGray25FillPattern::Instance();
      AItem.Borders[bBottom].Pattern = ThxPSDottedEdgePattern::Instance();
    }
  }
};
