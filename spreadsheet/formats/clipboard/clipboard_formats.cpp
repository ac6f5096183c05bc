#include "spreadsheet/formats/clipboard/clipboard_formats.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"
#include "spreadsheet/formats/xmlss/xmlss_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace {

TRect CopiedArea(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  TRect area = hxSpreadSheetNormalizedArea(AArea);
  const TRect used = AView->Dimensions();
  area.Right = std::max(area.Left, std::min(area.Right, used.Right));
  area.Bottom = std::max(area.Top, std::min(area.Bottom, used.Bottom));
  return area;
}

}  // namespace

QByteArray hxSpreadSheetHTMLClipboardBlock(const QByteArray& ADocument)
{
  const auto number = [](qint64 AValue) { return QByteArray::number(AValue).rightJustified(10, '0'); };
  // With ten digits per number the header has a fixed length.
  constexpr qint64 HeaderSize = 107;
  const qint64 end = HeaderSize + ADocument.size();
  QByteArray block = "Version:0.9\r\nStartHTML:" + number(HeaderSize) + "\r\nEndHTML:" + number(end) + "\r\nStartFragment:" +
                     number(HeaderSize) + "\r\nEndFragment:" + number(end) + "\r\n\r\n";
  Q_ASSERT(block.size() == HeaderSize);
  return block + ADocument;
}

// ---------------------------------------------------------------------------------------------
// Writers

bool ThxSpreadSheetXMLSSClipboardFormatWriter::CanWriteFormula(const ThxSpreadSheetFormula* AFormula) const
{
  bool inside = true;
  const TRect& area = Area();
  AFormula->Formula().EnumReferences(
    [&](const TRect& AReference, ThxObject* AView) {
      if (AView && AView != static_cast<ThxObject*>(AreaView())) inside = false;
      if (AReference.Left < area.Left || AReference.Top < area.Top || AReference.Right > area.Right || AReference.Bottom > area.Bottom)
        inside = false;
    },
    false);
  return inside;
}

ThxSpreadSheetHTMLClipboardFormatWriter::ThxSpreadSheetHTMLClipboardFormatWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetHTMLWriter(ASpreadSheet, AStream)
{
  // The whole page grows in the writer's buffer, which then becomes the document as it is.
  SetFlushThreshold(0);
}

void ThxSpreadSheetHTMLClipboardFormatWriter::Initialize(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  SetSkipHiddenCells(true);
  SetUseInlineStyles(true);
  ThxSpreadSheetHTMLWriter::Initialize(AView, AArea);
}

QString ThxSpreadSheetHTMLClipboardFormatWriter::CellDisplayText(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* ADataType)
{
  if (ThxSpreadSheetClipboardDisplayValues* values = ThxSpreadSheetClipboardDisplayValues::Current(TableView()))
    return values->Text(ACell, ADataType);
  return ThxSpreadSheetHTMLWriter::CellDisplayText(ACell, ADataType);
}

void ThxSpreadSheetHTMLClipboardFormatWriter::WriteBytes(const QByteArray& ABytes)
{
  // Inline styles hold nothing back: the bytes are the page's, in order.
  FDocument += ABytes;
}

// ---------------------------------------------------------------------------------------------
// XML Spreadsheet

std::shared_ptr<ThxSpreadSheetXMLSSClipboardData> ThxSpreadSheetXMLSSClipboardData::Create(const QByteArray& ADocument)
{
  if (ADocument.size() > hxSpreadSheetMaxClipboardDocumentSize)
    throw EhxSpreadSheetError(QStringLiteral("The XML Spreadsheet data on the clipboard is too large."));
  // Read whole into a workbook of its own first: bad data fails here, before the sheet changes,
  // and what it reaches is known.
  auto scratch = ThxCustomSpreadSheet::Create();
  hxMemoryStream stream(ADocument);
  scratch->LoadFromStream(stream, hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>());
  TRect extent(0, 0, 0, 0);
  if (ThxSpreadSheetTableView* view = scratch->ActiveSheetAsTable(); view && scratch->SheetCount() > 0) {
    auto* first = dynamic_cast<ThxSpreadSheetTableView*>(scratch->Sheet(0));
    if (first) view = first;
    const TRect used = view->Dimensions();
    extent.Right = std::max(0, used.Right);
    extent.Bottom = std::max(0, used.Bottom);
    for (int i = 0; i < view->MergedCells().Count(); ++i) {
      const TRect merged = view->MergedCells().GetItem(i)->Area();
      extent.Right = std::max(extent.Right, merged.Right);
      extent.Bottom = std::max(extent.Bottom, merged.Bottom);
    }
  }
  hxMemoryStream area(ADocument);
  const TRect announced = ThxSpreadSheetXMLSSReader::GetDataArea(area);
  extent.Right = std::clamp(std::max(extent.Right, announced.Right), 0, hxSpreadSheetMaxColumnIndex);
  extent.Bottom = std::clamp(std::max(extent.Bottom, announced.Bottom), 0, hxSpreadSheetMaxRowIndex);
  auto data = std::make_shared<ThxSpreadSheetXMLSSClipboardData>();
  // What a paste will write, so that it can be recorded before it changes.
  if (scratch->SheetCount() > 0)
    if (auto* first = dynamic_cast<ThxSpreadSheetTableView*>(scratch->Sheet(0))) {
      first->ForEachCell(TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex), [&](ThxSpreadSheetCell* ACell) {
        data->FCellPositions.emplace_back(ACell->ColumnIndex(), ACell->RowIndex());
        return true;
      });
      first->Columns().ForEachInRange(0, hxSpreadSheetMaxColumnIndex, [&](ThxSpreadSheetTableItem& AItem) { data->FColumns.push_back(AItem.Index()); });
      first->Rows().ForEachInRange(0, hxSpreadSheetMaxRowIndex, [&](ThxSpreadSheetTableItem& AItem) { data->FRows.push_back(AItem.Index()); });
    }
  data->FDocument = ADocument;
  data->FMode = ccmCopy;
  data->FOriginalArea = extent;
  return data;
}

void ThxSpreadSheetXMLSSClipboardData::Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint,
                                             ThxSpreadSheetClipboardPasteOptions AOptions)
{
  if (AOptions.Contains(cpoFormulas)) AOptions += cpoValues;
  if (AOptions.Contains(cpoStyles)) AOptions += cpoNumberFormatting;
  const qint64 right = qint64(ADestPoint.X) + FOriginalArea.Right;
  const qint64 bottom = qint64(ADestPoint.Y) + FOriginalArea.Bottom;
  if (ADestPoint.X < 0 || ADestPoint.Y < 0 || right > hxSpreadSheetMaxColumnIndex || bottom > hxSpreadSheetMaxRowIndex)
    throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
  const TRect target(ADestPoint.X, ADestPoint.Y, int(right), int(bottom));
  // Every cell the document writes lies in the target, which is checked whole before any change.
  AView->CheckCanModifyDataInArea(cmmReplace, target);
  ThxSpreadSheetUpdate update(*AView->SpreadSheet());
  // Everything the paste may change is recorded first, so that one undo gives the sheet back.
  if (hxSpreadSheetRecordingHistory(AView)) {
    hxSpreadSheetRecordCellsChange(AView, target);
    for (const TPoint& p : FCellPositions) {
      const qint64 row = qint64(ADestPoint.Y) + p.Y;
      const qint64 column = qint64(ADestPoint.X) + p.X;
      if (row <= hxSpreadSheetMaxRowIndex && column <= hxSpreadSheetMaxColumnIndex && !AView->GetCell(int(row), int(column)))
        hxSpreadSheetRecordCellChange(AView, int(row), int(column));
    }
    const auto recordItems = [&](ThxSpreadSheetTableItems& AItems, const std::vector<int>& AIndexes, int AOffset) {
      for (const int index : AIndexes) {
        const qint64 at = qint64(index) + AOffset;
        if (at > AItems.GetMaxItemIndex()) continue;
        ThxSpreadSheetTableItem* item = AItems.CreateItem(int(at));
        hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(item); });
      }
    };
    recordItems(AView->Columns(), FColumns, ADestPoint.X);
    recordItems(AView->Rows(), FRows, ADestPoint.Y);
    hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(AView); });
  }
  if (!AOptions.Contains(cpoSkipBlanks)) {
    ThxSpreadSheetTableViewClearCellsOptions clear;
    if (AOptions.Contains(cpoComments)) clear += ccoComments;
    if (AOptions.Contains(cpoStyles)) clear += ccoStyles;
    if (AOptions.Contains(cpoValues)) {
      clear += ccoValues;
      if (AOptions.Contains(cpoStyles)) clear += ccoHyperlinks;
    }
    std::vector<ThxSpreadSheetMergedCell*> merges;
    AView->MergedCells().Extract(target, merges);
    for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
      hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, *it, hxSpreadSheetInvalidArea()); });
      AView->MergedCells().Delete(*it);
    }
    AView->ClearCells(target, clear);
  }
  const int mergesBefore = AView->MergedCells().Count();
  hxMemoryStream stream(FDocument);
  ThxSpreadSheetXMLSSReader reader(AView->SpreadSheet(), &stream);
  reader.Initialize();
  ThxSpreadSheetXMLSSReaderSettings settings;
  settings.Options = AOptions;
  settings.TargetAnchor = ADestPoint;
  settings.TargetView = AView;
  reader.SetSettings(settings);
  reader.ReadData();
  // The merged areas the document made.
  for (int i = mergesBefore; i < AView->MergedCells().Count(); ++i) {
    const TRect area = AView->MergedCells().GetItem(i)->Area();
    hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(AView, nullptr, area); });
  }
}

const ThxSpreadSheetXMLSSClipboardFormat& ThxSpreadSheetXMLSSClipboardFormat::Instance()
{
  static const ThxSpreadSheetXMLSSClipboardFormat format;
  return format;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetXMLSSClipboardFormat::Build(ThxSpreadSheetTableView* AView, const TRect& AArea,
                                                                        ThxSpreadSheetClipboardCopyMode AMode) const
{
  // A drawing object goes as our own data and as a picture only.
  if (AView->Containers().FocusedContainer()) return nullptr;
  const TRect area = CopiedArea(AView, AArea);
  hxMemoryStream stream;
  {
    auto writer = hxSpreadSheetCreateWriter<ThxSpreadSheetXMLSSClipboardFormatWriter>(AView->SpreadSheet(), &stream);
    static_cast<ThxSpreadSheetXMLSSClipboardFormatWriter&>(*writer).SetArea(AView, area);
    writer->WriteData();
  }
  auto data = std::make_shared<ThxSpreadSheetXMLSSClipboardData>();
  data->FDocument = stream.Data();
  data->FMode = AMode;
  data->FOriginalArea = hxSpreadSheetNormalizedArea(AArea);
  data->FViewID = AView->GUID();
  return data;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetXMLSSClipboardFormat::LoadFromClipboard(const QMimeData* AMimeData,
                                                                                    ThxCustomSpreadSheet* /*ASpreadSheet*/) const
{
  if (!AMimeData || !AMimeData->hasFormat(GetFormatID())) return nullptr;
  return ThxSpreadSheetXMLSSClipboardData::Create(AMimeData->data(GetFormatID()));
}

void ThxSpreadSheetXMLSSClipboardFormat::SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const
{
  if (const auto* data = dynamic_cast<const ThxSpreadSheetXMLSSClipboardData*>(AData.get())) AMimeData->setData(GetFormatID(), data->FDocument);
}

// ---------------------------------------------------------------------------------------------
// HTML

void ThxSpreadSheetHTMLClipboardData::Paste(ThxSpreadSheetTableView* /*AView*/, const TPoint& /*ADestPoint*/,
                                            ThxSpreadSheetClipboardPasteOptions /*AOptions*/)
{
  throw EhxSpreadSheetError(QStringLiteral("not supported"));
}

const ThxSpreadSheetHTMLClipboardFormat& ThxSpreadSheetHTMLClipboardFormat::Instance()
{
  static const ThxSpreadSheetHTMLClipboardFormat format;
  return format;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetHTMLClipboardFormat::Build(ThxSpreadSheetTableView* AView, const TRect& AArea,
                                                                       ThxSpreadSheetClipboardCopyMode AMode) const
{
  if (AView->Containers().FocusedContainer()) return nullptr;
  hxMemoryStream stream;
  auto data = std::make_shared<ThxSpreadSheetHTMLClipboardData>();
  {
    ThxSpreadSheetHTMLClipboardFormatWriter writer(AView->SpreadSheet(), &stream);
    writer.ThxSpreadSheetCustomFiler::Initialize();
    writer.Initialize(AView, hxSpreadSheetNormalizedArea(AArea));
    writer.WriteData();
    data->FDocument = writer.Document();
  }
  data->FMode = AMode;
  data->FOriginalArea = hxSpreadSheetNormalizedArea(AArea);
  return data;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetHTMLClipboardFormat::LoadFromClipboard(const QMimeData* /*AMimeData*/,
                                                                                   ThxCustomSpreadSheet* /*ASpreadSheet*/) const
{
  return nullptr;
}

void ThxSpreadSheetHTMLClipboardFormat::SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const
{
  // Peers on this system take the bare document; Qt adds the "HTML Format" header on Windows.
  if (const auto* data = dynamic_cast<const ThxSpreadSheetHTMLClipboardData*>(AData.get())) AMimeData->setData(GetFormatID(), data->FDocument);
}

// ---------------------------------------------------------------------------------------------
// Pictures

void ThxSpreadSheetImageClipboardFormatData::Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint,
                                                   ThxSpreadSheetClipboardPasteOptions /*AOptions*/)
{
  if (FImage.isNull() || !AView->OptionsProtection().ActualAllowEditContainers()) return;
  const TPoint point = hxSpreadSheetClipboardPastePoint(AView, ADestPoint);
  auto* picture = AView->Containers().Add<ThxSpreadSheetPictureContainer>();
  picture->BeginChanging();
  picture->Picture().SetImage(FImage);
  picture->SetAnchorType(catTwoCell);
  picture->AnchorPoint2().SetFixedToCell(false);
  picture->Calculator().UpdateAnchors(TRect(point.X, point.Y, point.X + FImage.width(), point.Y + FImage.height()));
  picture->EndChanging();
  picture->SetFocused(true);
}

const ThxSpreadSheetImageClipboardFormat& ThxSpreadSheetImageClipboardFormat::Instance()
{
  static const ThxSpreadSheetImageClipboardFormat format;
  return format;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetImageClipboardFormat::Build(ThxSpreadSheetTableView* AView, const TRect& /*AArea*/,
                                                                        ThxSpreadSheetClipboardCopyMode AMode) const
{
  ThxSpreadSheetContainer* focused = AView->Containers().FocusedContainer();
  if (!focused || dynamic_cast<ThxSpreadSheetCommentContainer*>(focused)) return nullptr;
  const TRect bounds = focused->Calculator().CalculateBounds();
  QImage image = hxSpreadSheetRenderContainer(focused, QSize(bounds.Width(), bounds.Height()));
  if (image.isNull()) return nullptr;
  auto data = std::make_shared<ThxSpreadSheetImageClipboardFormatData>();
  data->FImage = std::move(image);
  data->FMode = AMode;
  return data;
}

ThxSpreadSheetClipboardDataRef ThxSpreadSheetImageClipboardFormat::LoadFromClipboard(const QMimeData* AMimeData,
                                                                                    ThxCustomSpreadSheet* /*ASpreadSheet*/) const
{
  if (!AMimeData || !AMimeData->hasFormat(GetFormatID())) return nullptr;
  QByteArray bytes = AMimeData->data(GetFormatID());
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "PNG");
  // The size is read from the header first: a picture too large to hold is refused unread.
  const QSize size = reader.size();
  if (!size.isValid() || qint64(size.width()) * size.height() > hxSpreadSheetMaxClipboardPicturePixels)
    throw EhxSpreadSheetError(QStringLiteral("The picture on the clipboard cannot be pasted."));
  auto data = std::make_shared<ThxSpreadSheetImageClipboardFormatData>();
  if (!reader.read(&data->FImage)) throw EhxSpreadSheetError(QStringLiteral("The picture on the clipboard cannot be pasted."));
  return data;
}

void ThxSpreadSheetImageClipboardFormat::SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const
{
  const auto* data = dynamic_cast<const ThxSpreadSheetImageClipboardFormatData*>(AData.get());
  if (!data || data->FImage.isNull()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (data->FImage.save(&buffer, "PNG")) AMimeData->setData(GetFormatID(), png);
}

void RegisterClipboardFormats()
{
  hxSpreadSheetRegisterClipboardFormat(&ThxSpreadSheetImageClipboardFormat::Instance(), cfoPicture);
  hxSpreadSheetRegisterClipboardFormat(&ThxSpreadSheetXMLSSClipboardFormat::Instance(), cfoXMLSpreadsheet);
  hxSpreadSheetRegisterClipboardFormat(&ThxSpreadSheetHTMLClipboardFormat::Instance(), cfoHTML);
}

void UnregisterClipboardFormats()
{
  hxSpreadSheetUnregisterClipboardFormat(&ThxSpreadSheetImageClipboardFormat::Instance());
  hxSpreadSheetUnregisterClipboardFormat(&ThxSpreadSheetHTMLClipboardFormat::Instance());
  hxSpreadSheetUnregisterClipboardFormat(&ThxSpreadSheetXMLSSClipboardFormat::Instance());
}
