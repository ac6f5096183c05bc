// The clipboard framework of a worksheet: copy offers the selected area to every registered
// clipboard format, each format that can represent it puts its own representation into one
// QMimeData, and that one object becomes the system clipboard's content. A paste asks the formats
// in the same order, takes the first that yields data and lets the data paste itself over the
// selection, tiling the copied block where the selection is larger. A cut is a copy whose data
// carries the cut mode and the source sheet; pasting it clears the source and empties the
// clipboard, so a cut pastes once.
//
// The formats here: our own binary layout under hxSpreadSheetNativeMimeType (values, formulas,
// styles, merged areas, array formulas, comments, hyperlinks and column widths of the copied area,
// or one drawing object) and plain text under "text/plain;charset=utf-8" (tab-separated display
// texts, quoted where a text holds a tab, a line break or a quote). The control learns that another
// program took the clipboard from QClipboard::dataChanged together with QClipboard::ownsClipboard(),
// which is what tells it to drop the copy frame (ThxSpreadSheetClipboardListener).
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class ThxSpreadSheetContainer;

// Our native binary clipboard data.
inline const char* const hxSpreadSheetNativeMimeType = "application/x-hxspreadsheet";
inline const char* const hxSpreadSheetTextMimeType = "text/plain;charset=utf-8";

// ---------------------------------------------------------------------------------------------
// The display values of a copy

// The display texts and types of the cells one copy writes, formatted once for all of its formats
// (text and HTML show the same values) and not kept by the cells. CopyDataToClipboard holds one
// while it builds the formats; a format asks Current for it.
class ThxSpreadSheetClipboardDisplayValues {
public:
  ThxSpreadSheetClipboardDisplayValues(ThxSpreadSheetTableView* AView, const TRect& AArea);
  ~ThxSpreadSheetClipboardDisplayValues();
  ThxSpreadSheetClipboardDisplayValues(const ThxSpreadSheetClipboardDisplayValues&) = delete;
  ThxSpreadSheetClipboardDisplayValues& operator=(const ThxSpreadSheetClipboardDisplayValues&) = delete;

  // The values of the copy being built from AView; nullptr outside one.
  static ThxSpreadSheetClipboardDisplayValues* Current(const ThxSpreadSheetTableView* AView);

  // The cell's display text and its display data type (ThxSpreadSheetCell::DisplayValueOnce),
  // formatted the first time any format asks. Valid until the next call.
  const QString& Text(const ThxSpreadSheetCell* ACell, ThxSpreadSheetCellDataType* ADataType = nullptr);

private:
  struct TEntry {
    QString Text;
    ThxSpreadSheetCellDataType DataType = cdtBlank;
    bool Formatted = false;
  };
  // Cells of the area (clipped to the used area) by position when that grid is not too large.
  static constexpr qint64 MaxGridSize = qint64(1) << 21;

  ThxSpreadSheetTableView* FView;
  TRect FArea;
  qint64 FWidth = 0;
  std::vector<TEntry> FGrid;
  TEntry FScratch;
  ThxSpreadSheetClipboardDisplayValues* FPrevious;
};

// ---------------------------------------------------------------------------------------------
// Data

class IhxSpreadSheetClipboardData {
public:
  virtual ~IhxSpreadSheetClipboardData() = default;
  virtual ThxSpreadSheetClipboardCopyMode GetMode() const = 0;
  // The copied area of the source sheet; the invalid area when the data has none.
  virtual TRect GetOriginalArea() const = 0;
  // The GUID text of the source sheet.
  virtual QString GetViewID() const = 0;
  // Pastes the content with its top-left cell at ADestPoint (X column, Y row).
  virtual void Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint, ThxSpreadSheetClipboardPasteOptions AOptions) = 0;
  // Pastes the block once at each tile of AArea: tiles of ASize (columns, rows) from AArea's
  // top-left corner, row of tiles by row of tiles. The base pastes tile by tile; data that can do
  // better (one copied cell over a whole sheet) overrides it and stays in bounded memory.
  virtual void PasteTiles(ThxSpreadSheetTableView* AView, const TRect& AArea, const TPoint& ASize, ThxSpreadSheetClipboardPasteOptions AOptions);
};

using ThxSpreadSheetClipboardDataRef = std::shared_ptr<IhxSpreadSheetClipboardData>;

class ThxSpreadSheetCustomClipboardData : public IhxSpreadSheetClipboardData {
public:
  ThxSpreadSheetClipboardCopyMode GetMode() const override { return FMode; }
  TRect GetOriginalArea() const override { return FOriginalArea; }
  QString GetViewID() const override { return FViewID; }

  ThxSpreadSheetClipboardCopyMode FMode = ccmNone;
  TRect FOriginalArea{-1, -1, -1, -1};
  QString FViewID;
};

// The native binary data: the copied area's cells with their styles, merged areas, array
// formulas, comments, hyperlinks and column widths, or one drawing object. Its block is a
// sequence of sections (a four-letter tag, a length and the content): "INFO", "CELS", "MCEL",
// "COLW", "ARRF", "CONS", "COMM" and "HLNK"; a reader skips the sections it does not know.
class ThxSpreadSheetBinaryClipboardFormatData : public ThxSpreadSheetCustomClipboardData {
public:
  struct TCellRecord {
    int Column = 0;  // offsets from the data area's top-left cell
    int Row = 0;
    int Style = 0;   // index into FStyleHandles
    QByteArray Cell;  // the cell's own stream data
  };
  // The part of an array formula that lies in the copied area.
  struct TArrayFormulaInfo {
    int RowIndex = 0;     // the part's top-left, as offsets from the data area's top-left cell
    int ColumnIndex = 0;
    TPoint Anchor;        // the whole formula's top-left cell in the source sheet (column, row)
    QString FormulaStr;   // written for Anchor
    TPoint AreaSize;      // columns, rows of the part
  };
  struct TOffsetRecord {
    int Column = 0;  // offsets from the data area's top-left cell
    int Row = 0;
    QByteArray Data;  // the object's own stream data (a comment's cell relative to the data area)
  };

  // Collects an area of a sheet, or its focused drawing object when one has the focus.
  static std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> Build(ThxSpreadSheetTableView* AView, const TRect& AArea,
                                                                        ThxSpreadSheetClipboardCopyMode AMode);
  // Collects one drawing object (a comment as a comment record of its own cell).
  static std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> BuildFromContainer(ThxSpreadSheetTableView* AView,
                                                                                     ThxSpreadSheetContainer* AContainer,
                                                                                     ThxSpreadSheetClipboardCopyMode AMode);
  void SaveToStream(hxStream& AStream) const;
  // Every length, count, index and offset is checked against the sheet limits and the bytes
  // left, and comments and drawing objects are read once on a scratch sheet: bad data raises the
  // corrupted-document error before anything is pasted.
  static std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> LoadFromStream(hxStream& AStream, ThxCustomSpreadSheet* ASpreadSheet);

  void Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint, ThxSpreadSheetClipboardPasteOptions AOptions) override;
  void PasteTiles(ThxSpreadSheetTableView* AView, const TRect& AArea, const TPoint& ASize, ThxSpreadSheetClipboardPasteOptions AOptions) override;
  bool HasContainer() const { return !FContainerData.isEmpty(); }

  TRect FDataArea{-1, -1, -1, -1};
  std::vector<TRect> FMergedCells;  // relative to FDataArea's top-left cell
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> FStyleHandles;
  std::vector<TCellRecord> FCells;  // in row order, then column order
  std::vector<int> FColumnWidths;   // one per column of the data area, from its left column
  std::vector<TArrayFormulaInfo> FArrayFormulas;
  std::vector<TOffsetRecord> FComments;
  std::vector<TOffsetRecord> FHyperlinks;
  QString FContainerClass;     // the drawing object: its class name,
  QByteArray FContainerData;   // its stream data (empty: none)
  TRect FContainerBounds{-1, -1, -1, -1};  // and its bounds in pixels when copied
  int FVersion = 16;

protected:
  // Writes one record at (ARow, AColumn); formulas are queued to AFormulas.
  void PasteRecord(ThxSpreadSheetTableView* AView, const TCellRecord& ARecord, int ARow, int AColumn,
                   ThxSpreadSheetClipboardPasteOptions AOptions, ThxSpreadSheetFormulaAsTextInfoList& AFormulas, bool AMoving);
  void PasteComments(ThxSpreadSheetTableView* AView, qint64 ALeft, qint64 ATop);
  void PasteContainer(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint);
  void MergeBordersForInsertedCells(ThxSpreadSheetTableView* AView, const TRect& AArea);
  int Width() const { return FDataArea.Right - FDataArea.Left + 1; }
  int Height() const { return FDataArea.Bottom - FDataArea.Top + 1; }
};

// Where a pasted drawing object goes (pixels): 10 pixels right of and below the focused drawing
// object, else the top-left corner of ACell (column, row).
TPoint hxSpreadSheetClipboardPastePoint(ThxSpreadSheetTableView* AView, const TPoint& ACell);

// The older cell stream of a sheet area (after the value 0x53500001): read once, every count and
// index checked against the sheet limits and the bytes left, then pasted like the native data.
// It can only paste: Copy raises "Unavailable".
class ThxSpreadSheetPasteCellDataFromStreamHelper : public ThxSpreadSheetBinaryClipboardFormatData {
public:
  static std::shared_ptr<ThxSpreadSheetPasteCellDataFromStreamHelper> Create(hxStream& AStream, ThxCustomSpreadSheet* ASpreadSheet);
  [[noreturn]] void Copy();

private:
  void ReadData(hxStreamReader& AReader, ThxCustomSpreadSheet* ASpreadSheet);
};

// Text from another program or from a copy: pasted into cells as typed input, tab by tab and line
// by line.
class ThxSpreadSheetTextClipboardFormatData : public ThxSpreadSheetCustomClipboardData {
public:
  void Paste(ThxSpreadSheetTableView* AView, const TPoint& ADestPoint, ThxSpreadSheetClipboardPasteOptions AOptions) override;
  QString FText;
};

// ---------------------------------------------------------------------------------------------
// Formats: one object per format, used only through its operations.

class ThxSpreadSheetCustomClipboardFormat {
public:
  virtual ~ThxSpreadSheetCustomClipboardFormat() = default;
  // The MIME type of the representation.
  virtual QString GetFormatID() const = 0;
  virtual QString GetDescription() const { return GetFormatID(); }
  virtual bool IsPasteOptionsSupported() const { return false; }
  virtual ThxSpreadSheetClipboardDataRef Build(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetClipboardCopyMode AMode) const = 0;
  virtual bool CanLoadFromClipboard(const QMimeData* AMimeData) const;
  virtual ThxSpreadSheetClipboardDataRef LoadFromClipboard(const QMimeData* AMimeData, ThxCustomSpreadSheet* ASpreadSheet) const = 0;
  virtual void SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const = 0;
};

class ThxSpreadSheetBinaryClipboardFormat : public ThxSpreadSheetCustomClipboardFormat {
public:
  static const ThxSpreadSheetBinaryClipboardFormat& Instance();
  QString GetFormatID() const override { return QString::fromLatin1(hxSpreadSheetNativeMimeType); }
  bool IsPasteOptionsSupported() const override { return true; }
  ThxSpreadSheetClipboardDataRef Build(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetClipboardCopyMode AMode) const override;
  ThxSpreadSheetClipboardDataRef LoadFromClipboard(const QMimeData* AMimeData, ThxCustomSpreadSheet* ASpreadSheet) const override;
  void SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const override;
};

class ThxSpreadSheetTextClipboardFormat : public ThxSpreadSheetCustomClipboardFormat {
public:
  static const ThxSpreadSheetTextClipboardFormat& Instance();
  QString GetFormatID() const override { return QString::fromLatin1(hxSpreadSheetTextMimeType); }
  // "Text" (the name Paste Special lists).
  QString GetDescription() const override;
  // The copied area as tab-separated display texts (only the used part of it).
  ThxSpreadSheetClipboardDataRef Build(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetClipboardCopyMode AMode) const override;
  bool CanLoadFromClipboard(const QMimeData* AMimeData) const override;
  ThxSpreadSheetClipboardDataRef LoadFromClipboard(const QMimeData* AMimeData, ThxCustomSpreadSheet* ASpreadSheet) const override;
  void SaveToClipboard(QMimeData* AMimeData, const ThxSpreadSheetClipboardDataRef& AData) const override;
};

// The place of a format in the order of copying and of the search for paste data.
enum ThxSpreadSheetClipboardFormatOrder { cfoBinary = 0, cfoXMLSpreadsheet = 1, cfoText = 2, cfoPicture = 3, cfoHTML = 4 };
// Formats of other libraries join the binary and text formats at start-up (not owned; a format
// registered twice is listed once) and leave again.
void hxSpreadSheetRegisterClipboardFormat(const ThxSpreadSheetCustomClipboardFormat* AFormat, ThxSpreadSheetClipboardFormatOrder AOrder);
void hxSpreadSheetUnregisterClipboardFormat(const ThxSpreadSheetCustomClipboardFormat* AFormat);

// ---------------------------------------------------------------------------------------------
// The system clipboard as the framework sees it.

// Where the framework reads and writes: the system clipboard (QGuiApplication::clipboard()) by
// default; a test may put its own store in between.
class IhxSpreadSheetClipboardStore {
public:
  virtual ~IhxSpreadSheetClipboardStore() = default;
  virtual const QMimeData* MimeData() const = 0;
  // Takes ownership; replaces the content.
  virtual void SetMimeData(QMimeData* AData) = 0;
  virtual void Clear() = 0;
  // The content is the one this program put there last.
  virtual bool OwnsClipboard() const = 0;
};
IhxSpreadSheetClipboardStore& hxSpreadSheetClipboardStore();
// nullptr goes back to the system clipboard.
void hxSpreadSheetSetClipboardStore(IhxSpreadSheetClipboardStore* AStore);

// Stands in for the clipboard viewer registration of the control: while registered it hears
// QClipboard::dataChanged, and when the content is no longer the one this program put there
// (ownsClipboard() is False) the control's copy frame goes.
class ThxSpreadSheetClipboardListener : public QObject {
public:
  explicit ThxSpreadSheetClipboardListener(ThxCustomSpreadSheet* ASpreadSheet);
  ~ThxSpreadSheetClipboardListener() override;
  void ClipboardChanged();
  // While locked (the control's own copy) changes are not heard.
  void Lock() { ++FLockCount; }
  void Unlock() { if (FLockCount > 0) --FLockCount; }

private:
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  int FLockCount = 0;
};

// The control's listener, created on its first copy.
ThxSpreadSheetClipboardListener& hxSpreadSheetRegisterClipboardListener(ThxCustomSpreadSheet* ASpreadSheet);
// Forgets the control (it is going).
void hxSpreadSheetUnregisterClipboardListener(ThxCustomSpreadSheet* ASpreadSheet);
// Empties the clipboard when the control's own copy is still there.
void hxSpreadSheetClearClipboard(ThxCustomSpreadSheet* ASpreadSheet);

// ---------------------------------------------------------------------------------------------
// The helper of the table view's clipboard commands.

class ThxSpreadSheetTableViewClipboardHelper {
public:
  using TFormatProc = std::function<void(const ThxSpreadSheetCustomClipboardFormat&)>;
  // The formats in the order of copying and of the search for paste data.
  static void EnumFormats(const TFormatProc& AProc);
  static void EnumFormatsForPaste(const TFormatProc& AProc, bool AIsPasteSpecial);
  static bool IsPasteSpecial(ThxSpreadSheetClipboardPasteOptions AOptions) { return AOptions != hxSpreadSheetStandardPasteOptions(); }

  static void Copy(ThxSpreadSheetTableView* AView) { CopyDataToClipboard(AView, ccmCopy); }
  // A focused drawing object is copied and removed at once; cells stay until the data is pasted.
  static void Cut(ThxSpreadSheetTableView* AView);
  static void CopyDataToClipboard(ThxSpreadSheetTableView* AView, ThxSpreadSheetClipboardCopyMode AMode);
  static bool CanPaste(ThxSpreadSheetClipboardPasteOptions AOptions);
  static ThxSpreadSheetClipboardDataRef GetData(ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetClipboardPasteOptions AOptions);
  // Pastes over the selection (tiling), then clears a cut source and empties the clipboard.
  static void Paste(ThxSpreadSheetTableView* AView, const ThxSpreadSheetClipboardDataRef& AData, ThxSpreadSheetClipboardPasteOptions AOptions);
  static void GetDataInfoFromClipboard(ThxCustomSpreadSheet* ASpreadSheet, QString& AViewID, ThxSpreadSheetClipboardCopyMode& AMode, TRect& AArea);

  // The regions a paste of a block of ASize covers for each selection area (each region a whole
  // number of tiles, or the block once where it does not tile the area), in order.
  struct TPasteRegion {
    TRect Area;   // the part of the sheet the tiles cover
    bool Tiled;   // False: the block is pasted once at Area's top-left
  };
  static std::vector<TPasteRegion> GetPasteRegions(const std::vector<TRect>& ASelection, const TRect& AOriginalArea,
                                                   ThxSpreadSheetClipboardCopyMode AMode);
};
