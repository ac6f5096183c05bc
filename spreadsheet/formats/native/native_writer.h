// Writes a workbook in the native binary format (see native_format.h for the versions).
#pragma once

#include "platform/core/stream_fields.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"

#include <unordered_map>
#include <vector>

class ThxSpreadSheetCustomProtectionOptions;
class ThxSpreadSheetTableItems;
class ThxSpreadSheetTableItemGroup;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewOptionsPrint;
class ThxSpreadSheetCell;

class ThxSpreadSheetBinaryWriter : public ThxSpreadSheetCustomWriter {
public:
  ThxSpreadSheetBinaryWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);

  void WriteData() override;

  // The protection-info record (Boolean present, then the stored key or hash).
  static void WriteProtectionInfo(hxStreamWriter& AWriter, const ThxSpreadSheetCustomProtectionOptions& AOptions);

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  void WriteMarker() { FWriter.WriteCardinal(0x20534642); }
  void WriteWorkbookOptions();
  void WriteExternalLinks();
  void WriteCellStyles();
  void WriteSheets();
  void WriteTableView(ThxSpreadSheetTableView* AView);
  void WriteViewOptions(ThxSpreadSheetTableView* AView);
  void WriteTableItems(ThxSpreadSheetTableItems& AItems);
  void WriteGroups(const ThxSpreadSheetTableItemGroup& AParent);
  void WriteCells(ThxSpreadSheetTableView* AView);
  void WriteCell(ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell);
  void WritePrintOptions(const ThxSpreadSheetTableViewOptionsPrint& AOptions);
  void WriteDefinedNames();
  void WriteHyperlinks();
  void WriteMetadata();
  int StyleIndex(ThxSpreadSheetCellStyleHandle* AStyle);

  // Collects the many small writes and hands them to the target stream in blocks of up to
  // BufferSize; the block grows as it fills, so saving a small workbook takes little memory.
  class TWriteBuffer : public hxStream {
  public:
    explicit TWriteBuffer(hxStream& ATarget) : FTarget(ATarget) {}
    ~TWriteBuffer() override;
    qint64 Read(void* ABuffer, qint64 ACount) override;
    qint64 Write(const void* ABuffer, qint64 ACount) override;
    qint64 Seek(qint64 AOffset, hxSeekOrigin AOrigin) override;
    qint64 Size() const override;
    void SetSize(qint64 ASize) override;
    qint64 Position() const override { return FTarget.Position() + FBuffer.size(); }
    // Writes what is buffered (raises when the target cannot take it).
    void Flush();

  private:
    static constexpr qsizetype BufferSize = 1 << 20;
    hxStream& FTarget;
    QByteArray FBuffer;
  };

  TWriteBuffer FBuffer;
  hxStreamWriter FWriter;
  std::vector<ThxSpreadSheetCellStyleHandle*> FCellStyles;
  std::unordered_map<const ThxSpreadSheetCellStyleHandle*, int> FStyleIndexes;
};
