// The interchange formats on a generated 200,000-cell sheet (20,000 rows of 10 columns: numbers,
// texts, 20 cell styles, merged areas and links): saving as an HTML page, writing and reading back
// as XML Spreadsheet 2003, and copying 100,000 cells into every clipboard format.
//
//   interchange_bench [FOLDER]   also leaves book.html and book.xml in FOLDER (for other programs)
//
// When LibreOffice (soffice) is installed, the same run times it converting the document this
// program wrote (book.xml) to an HTML page and to XML Spreadsheet 2003, with a profile of its own:
//   soffice --headless --convert-to html FOLDER/book.xml
//   soffice --headless --convert-to 'xml:MS Excel 2003 XML' FOLDER/book.xml
// and prints how many times faster ours is (aim: at least 10).
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/text/html_format.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"
#include "spreadsheet/formats/xmlss/xmlss_writer.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Keeps the copy's content in memory, away from the system clipboard.
class TStore : public IhxSpreadSheetClipboardStore {
public:
  const QMimeData* MimeData() const override { return FData.get(); }
  void SetMimeData(QMimeData* AData) override { FData.reset(AData); }
  void Clear() override { FData.reset(); }
  bool OwnsClipboard() const override { return true; }
  std::unique_ptr<QMimeData> FData;
};

void Generate(ThxCustomSpreadSheet& ASpreadSheet, int ARows)
{
  ThxSpreadSheetTableView& view = *ASpreadSheet.ActiveSheetAsTable();
  ThxSpreadSheetCellStyles& styles = ASpreadSheet.CellStyles();
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> palette;
  for (int i = 0; i < 20; ++i) {
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = styles.DefaultStyle()->Clone();
    std::unique_ptr<ThxSpreadSheetBrushHandle> brush = style->Brush()->Clone();
    brush->SetBackgroundColor(hxRGB(200 + i * 2, 220, 255 - i * 5));
    style->SetBrush(styles.Brushes().AddBrush(std::move(brush)).Get());
    std::unique_ptr<ThxSpreadSheetFontHandle> font = style->Font()->Clone();
    font->SetStyle(i % 2 ? TFontStyles{fsBold} : TFontStyles{});
    style->SetFont(styles.Fonts().AddFont(std::move(font)).Get());
    palette.push_back(styles.AddStyle(std::move(style)));
  }
  ASpreadSheet.BeginUpdate();
  for (int row = 0; row < ARows; ++row)
    for (int column = 0; column < 10; ++column) {
      ThxSpreadSheetCell* cell = view.CreateCell(row, column);
      if (column % 3 == 0)
        cell->SetAsString(QStringLiteral("Text %1-%2").arg(row).arg(column));
      else
        cell->SetAsFloat(std::sin(row + column) * 1000);
      cell->SetStyleHandle(palette[std::size_t((row + column) % 20)].Get());
    }
  for (int row = 0; row < ARows; row += 50) view.MergedCells().Add(TRect(8, row, 9, row));
  for (int row = 0; row < ARows; row += 20) view.Hyperlinks().Add(row, 0)->SetValue(QStringLiteral("https://example.com/%1").arg(row));
  ASpreadSheet.EndUpdate();
}

}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  QTemporaryDir temporary;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
  QDir().mkpath(folder);

  auto spreadSheet = ThxCustomSpreadSheet::Create();
  Generate(*spreadSheet, 20000);
  std::printf("sheet: 20000 rows x 10 columns = 200000 cells, 20 styles, 400 merged areas, 1000 links\n");

  auto start = std::chrono::steady_clock::now();
  spreadSheet->SaveToFile(folder + QStringLiteral("/book.html"));
  const double htmlSeconds = Seconds(start);
  std::printf("ours: saved as HTML in %.3f s (%lld bytes)\n", htmlSeconds,
              static_cast<long long>(QFile(folder + QStringLiteral("/book.html")).size()));

  hxMemoryStream xml;
  start = std::chrono::steady_clock::now();
  {
    auto writer = hxSpreadSheetCreateWriter<ThxSpreadSheetXMLSSWriter>(spreadSheet.get(), &xml);
    writer->WriteData();
  }
  const double xmlWriteSeconds = Seconds(start);
  std::printf("ours: written as XML Spreadsheet 2003 in %.3f s (%lld bytes)\n", xmlWriteSeconds, static_cast<long long>(xml.Size()));
  QFile file(folder + QStringLiteral("/book.xml"));
  if (file.open(QIODevice::WriteOnly)) file.write(xml.Data());
  file.close();

  auto copy = ThxCustomSpreadSheet::Create();
  start = std::chrono::steady_clock::now();
  xml.SetPosition(0);
  copy->LoadFromStream(xml, hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>());
  const double xmlReadSeconds = Seconds(start);
  std::printf("ours: read back as XML Spreadsheet 2003 in %.3f s\n", xmlReadSeconds);

  TStore store;
  hxSpreadSheetSetClipboardStore(&store);
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.Selection().Clear();
  view.Selection().Add(TRect(0, 0, 9, 9999), Qt::KeyboardModifiers());
  start = std::chrono::steady_clock::now();
  view.CopyToClipboard();
  const double copySeconds = Seconds(start);
  qint64 bytes = 0;
  for (const QString& format : store.FData->formats()) bytes += store.FData->data(format).size();
  std::printf("ours: copied 100000 cells into %d clipboard formats in %.3f s (%lld bytes; aim: under 0.5 s)\n",
              int(store.FData->formats().size()), copySeconds, static_cast<long long>(bytes));
  // Each format on its own.
  ThxSpreadSheetTableViewClipboardHelper::EnumFormats([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    const auto formatStart = std::chrono::steady_clock::now();
    QMimeData mime;
    if (ThxSpreadSheetClipboardDataRef data = AFormat.Build(&view, TRect(0, 0, 9, 9999), ccmCopy)) AFormat.SaveToClipboard(&mime, data);
    std::printf("  %s: %.3f s\n", qPrintable(AFormat.GetDescription()), Seconds(formatStart));
  });
  hxSpreadSheetSetClipboardStore(nullptr);

  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) {
    std::printf("LibreOffice: not installed; convert %s/book.xml to html and to 'xml:MS Excel 2003 XML' by hand "
                "(aim: ours at least 10 times faster)\n", qPrintable(folder));
  } else {
    const QString profile = QUrl::fromLocalFile(temporary.path() + QStringLiteral("/profile")).toString();
    const QString out = temporary.path() + QStringLiteral("/libreoffice");
    const auto convert = [&](const QString& AFilter) {
      QProcess process;
      const auto begin = std::chrono::steady_clock::now();
      process.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                              AFilter, QStringLiteral("--outdir"), out, folder + QStringLiteral("/book.xml")});
      if (!process.waitForFinished(600000) || process.exitCode() != 0) return -1.0;
      return Seconds(begin);
    };
    // The first start makes the profile; it is not timed.
    convert(QStringLiteral("csv"));
    const double html = convert(QStringLiteral("html"));
    const double xmlss = convert(QStringLiteral("xml:MS Excel 2003 XML"));
    // LibreOffice reads the document before it writes: ours is timed the same way.
    std::printf("LibreOffice: book.xml to HTML in %.3f s (ours, read + HTML save %.3f s: %.1f times faster; aim: at least 10)\n", html,
                xmlReadSeconds + htmlSeconds, html / std::max(1e-9, xmlReadSeconds + htmlSeconds));
    std::printf("LibreOffice: book.xml to XML Spreadsheet 2003 (read and written) in %.3f s (ours, write + read: %.1f times faster; "
                "aim: at least 10)\n", xmlss, xmlss / std::max(1e-9, xmlWriteSeconds + xmlReadSeconds));
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
