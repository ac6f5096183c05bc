#include "printing/ps_report_link.h"

#include "printing/ps_component_printer.h"

#include "printing/ps_texts.h"

#include "platform/core/hx_exception.h"

TBasehxReportLink::TBasehxReportLink() : FRenderer(std::make_unique<ThxPSReportRenderer>(*this))
{
  InternalRestoreDefaults();
  FPrinterPage.OnChange = [this] { PrinterPageChanged(); };
}

TBasehxReportLink::~TBasehxReportLink() = default;

void TBasehxReportLink::SetComponent(void* AComponent, const QString& AName)
{
  FComponent = AComponent;
  FComponentName = AName;
  LinkModified(true);
}

QString TBasehxReportLink::GetActivationErrorText() const
{
  return hxCoreLoadLocalizedResString(FComponent ? shxDataToPrintDoesNotExist : shxReportLinkNotAssigned);
}

void TBasehxReportLink::RebuildReport()
{
  if (!DataProviderPresent()) throw EhxException(GetActivationErrorText());
  auto cells = std::make_unique<ThxReportCells>();
  AbortBuilding = false;
  ConstructReport(*cells);
  if (AbortBuilding) {
    FReportCells.reset();
    FRenderer->RenderInfo() = ThxPSRenderInfo();
    FRebuildNeeded = true;
    return;
  }
  FReportCells = std::move(cells);
  FRebuildNeeded = false;
  FReportCreated = QDateTime::currentDateTime();
  Repaginate();
}

void TBasehxReportLink::CheckRebuildReport()
{
  if (FRebuildNeeded || !FReportCells) RebuildReport();
}

void TBasehxReportLink::Repaginate()
{
  if (!FReportCells) return;
  if (FRebuildNeeded)
    RebuildReport();
  else
    FRenderer->Paginate(*FReportCells);
}

void TBasehxReportLink::InternalRestoreDefaults()
{
  FPrinterPage.RestoreDefaults();
  ReportTitle = ThxReportTitle();
  ReportTitle.Mode = tmOnFirstPage;
  ReportTitle.Font.Size = 14;
  ReportTitle.Font.Style = TFontStyles{fsBold};
  Footnotes = ThxReportTitle();
  Footnotes.Mode = fmOnLastPage;
  Font = ThxCanvasFont();
  Color = clWhite;
  FStartPageIndex = 1;
}

void TBasehxReportLink::RestoreDefaults()
{
  InternalRestoreDefaults();
  LinkModified(true);
}

TdxReportLinkCapabilities TBasehxReportLink::Capabilities() const
{
  TdxReportLinkCapabilities result{rlcPageSetup, rlcPreview, rlcPrint, rlcExportToPDF};
  if (TCustomhxComponentPrinter::LinkDesigner(ClassName())) result += TdxReportLinkCapabilities{rlcDesigner};
  return result;
}

void TBasehxReportLink::WriteProperties(ThxPSPropertyWriter& W) const
{
  W.Add(QStringLiteral("Name"), Name);
  W.Add(QStringLiteral("ComponentName"), FComponentName);
  W.Add(QStringLiteral("ReportTitle.Text"), ReportTitle.Text);
  W.Add(QStringLiteral("ReportTitle.Mode"), ReportTitle.Mode);
  W.Add(QStringLiteral("ReportTitle.TextAlignX"), int(ReportTitle.TextAlignX));
  W.AddFont(QStringLiteral("ReportTitle.Font"), ReportTitle.Font);
  W.Add(QStringLiteral("Footnotes.Text"), Footnotes.Text);
  W.Add(QStringLiteral("Footnotes.Mode"), Footnotes.Mode);
  W.Add(QStringLiteral("Footnotes.TextAlignX"), int(Footnotes.TextAlignX));
  W.AddFont(QStringLiteral("Footnotes.Font"), Footnotes.Font);
  W.AddFont(QStringLiteral("Font"), Font);
  W.Add(QStringLiteral("Color"), int(Color));
  W.Add(QStringLiteral("StartPageIndex"), StartPageIndex());
  W.AddSection(QStringLiteral("PrinterPage"), FPrinterPage);
  if (FPDFExportOptions) W.AddSection(QStringLiteral("PDFExportOptions"), *FPDFExportOptions);
}

void TBasehxReportLink::ReadProperties(const ThxPSPropertyReader& R)
{
  R.Read(QStringLiteral("Name"), Name);
  QString componentName = FComponentName;
  R.Read(QStringLiteral("ComponentName"), componentName);
  FComponentName = componentName;
  R.Read(QStringLiteral("ReportTitle.Text"), ReportTitle.Text);
  R.ReadInRange(QStringLiteral("ReportTitle.Mode"), ReportTitle.Mode, 0, tmOnEveryTopPage);
  R.ReadEnum(QStringLiteral("ReportTitle.TextAlignX"), ReportTitle.TextAlignX, taDistributeX);
  R.ReadFont(QStringLiteral("ReportTitle.Font"), ReportTitle.Font);
  R.Read(QStringLiteral("Footnotes.Text"), Footnotes.Text);
  R.ReadInRange(QStringLiteral("Footnotes.Mode"), Footnotes.Mode, 0, fmOnEveryBottomPage);
  R.ReadEnum(QStringLiteral("Footnotes.TextAlignX"), Footnotes.TextAlignX, taDistributeX);
  R.ReadFont(QStringLiteral("Footnotes.Font"), Footnotes.Font);
  R.ReadFont(QStringLiteral("Font"), Font);
  int color = Color;
  R.Read(QStringLiteral("Color"), color);
  Color = color;
  int startPageIndex = StartPageIndex();
  R.ReadInRange(QStringLiteral("StartPageIndex"), startPageIndex, 0, 1000000);
  if (startPageIndex != StartPageIndex()) SetStartPageIndex(startPageIndex);
  FPrinterPage.ReadProperties(R.Section(QStringLiteral("PrinterPage")));
  if (FPDFExportOptions) FPDFExportOptions->ReadProperties(R.Section(QStringLiteral("PDFExportOptions")));
  LinkModified(true);
}
