/*
 * Implements the shareable formatting items of a workbook: their copying, native stream reading
 * and writing, equality and hash keys. Font, brush, borders and number format handles stand alone,
 * while a cell style handle refers to one of each and adds its own alignment, indent, rotation and
 * state fields. A change goes field first, then the cached key is forgotten if the handle is
 * outside a pool, so that CalculateKey runs on the new values. CalculateKey and IsEqual work as a
 * pair for interning: the key narrows the search and IsEqual decides. Fonts and formats also cache
 * an object derived from their fields, which has to be dropped whenever those fields change. In a
 * stream, a style's four sub-handle blocks come before its own fields, and readers must follow
 * that order.
 */
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/font_metrics.h"
#include "platform/core/mul_div.h"
#include "spreadsheet/foundation/number_format_colors.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"

#include <cmath>

int hxSpreadSheetDefaultPaletteIndexOf(TColor AColor)
{
  // Returns on the first match, so a colour that occurs twice in the palette yields its lower
  // index.
  for (int i = 0; i < hxNumberFormatPaletteSize; ++i)
    if (hxNumberFormatPaletteColor(i) == AColor) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Font handle

void ThxSpreadSheetFontHandle::Changed()
{
  // The cached font was built from the old fields, so it goes in either case. The key is reset
  // only outside a pool, because a pool's hash finds the item under the key it was stored with.
  FGraphicObject.reset();
  if (!Pool()) ResetKey();
}

void ThxSpreadSheetFontHandle::Initialize(const QString& AName, quint8 ACharset, TFontStyles AStyle, TFontPitch APitch,
                                          int ASize, TColor AColor)
{
  FName = AName;
  FCharset = ACharset;
  FStyle = AStyle;
  FPitch = APitch;
  FColor = AColor;
  // Worked example for ASize = -15: the cell height is 15 * 96 / 72 = 20 pixels. If the probe font
  // measures 25 pixels high, the character height is 20 * 20 / 25 = 16 pixels, and FSize becomes
  // 16 * 72 / 96 = 12 points.
  if (ASize < 0) {
    // The font whose cell height is |ASize| points: its character height scales with the ratio of
    // the character height to the cell height of the font.
    // Negated through the product: a stored size of the int minimum cannot be negated as an int.
    const int cellHeight = MulDiv(ASize, -96, 72);
    hxFontDescription probe;
    probe.Family = AName;
    probe.Bold = AStyle.Contains(fsBold);
    probe.Italic = AStyle.Contains(fsItalic);
    probe.Size = -cellHeight;
    const int probeHeight = hxGetFontMetrics().Height(probe);
    // The guard avoids a division by zero when the metrics give no height. The cell height then
    // stands in for the character height, so -15 is stored as 15.
    const int charHeight = probeHeight > 0 ? MulDiv(cellHeight, cellHeight, probeHeight) : cellHeight;
    FSize = MulDiv(charHeight, 72, 96);
  } else {
    FSize = ASize;
  }
  Changed();
}

void ThxSpreadSheetFontHandle::Assign(const ThxSpreadSheetFontHandle& ASource)
{
  FName = ASource.FName;
  FCharset = ASource.FCharset;
  FColor = ASource.FColor;
  FSize = ASource.FSize;
  FPitch = ASource.FPitch;
  FStyle = ASource.FStyle;
  FScript = ASource.FScript;
  Changed();
}

std::unique_ptr<ThxSpreadSheetFontHandle> ThxSpreadSheetFontHandle::Clone() const
{
  // The copy belongs to no pool, so it may be edited freely and gets a key of its own when one is
  // needed.
  auto result = std::make_unique<ThxSpreadSheetFontHandle>();
  result->Assign(*this);
  return result;
}

// FScript is not passed on: the target gets the full size, and drawing superscript or subscript is
// left to the caller.
void ThxSpreadSheetFontHandle::AssignToFont(ThxCanvasFont& ATarget) const
{
  ATarget.PixelsPerInch = 96;
  ATarget.Charset = FCharset;
  ATarget.Color = FColor;
  ATarget.Size = FSize;
  ATarget.Name = FName;
  ATarget.Pitch = FPitch;
  ATarget.Style = FStyle;
}

const ThxCanvasFont& ThxSpreadSheetFontHandle::GraphicObject() const
{
  // The returned reference lasts until the next setter, Assign, load or FlushCache, each of which
  // destroys the cached font.
  if (!FGraphicObject) {
    auto font = std::make_unique<ThxCanvasFont>();
    AssignToFont(*font);
    FGraphicObject = std::move(font);
  }
  return *FGraphicObject;
}

// Fields are read in exactly the order SaveToStream writes them; a field added to one must be
// added at the same place in the other.
void ThxSpreadSheetFontHandle::LoadFromStream(hxStreamReader& AReader)
{
  FCharset = AReader.ReadByte();
  FColor = AReader.ReadInteger();
  FSize = AReader.ReadInteger();
  FName = AReader.ReadWideString();
  const quint8 pitch = AReader.ReadByte();
  // A byte beyond the last known pitch becomes fpDefault, so the enum never holds a value without
  // a name.
  FPitch = pitch <= fpFixed ? TFontPitch(pitch) : fpDefault;
  // Keeps the four known style bits: a stored 0x13 becomes 0x03, bold and italic.
  FStyle = TFontStyles::FromBits(AReader.ReadByte() & 0x0F);
  // Reset first, because the handle may hold a script from before the load. Streams below version
  // 10 have no script byte, and reading one there would swallow the first byte of the next block.
  FScript = fsNone;
  if (AReader.Version() >= 10) {
    const quint8 script = AReader.ReadByte();
    FScript = script <= fsSubscript ? ThxSpreadSheetFontScript(script) : fsNone;
  }
  Changed();
}

void ThxSpreadSheetFontHandle::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteByte(FCharset);
  AWriter.WriteInteger(FColor);
  AWriter.WriteInteger(FSize);
  AWriter.WriteWideString(FName);
  AWriter.WriteByte(quint8(FPitch));
  AWriter.WriteByte(quint8(FStyle.Bits()));
  AWriter.WriteByte(quint8(FScript));
}

bool ThxSpreadSheetFontHandle::IsEqual(const hxPooledItem& AOther) const
{
  // The cast is unchecked, so AOther must be a font handle; a pool that mixed handle types would
  // break this.
  const auto& other = static_cast<const ThxSpreadSheetFontHandle&>(AOther);
  // The name comes last, so the strings are compared only when all the other fields agree.
  return FCharset == other.FCharset && FColor == other.FColor && FSize == other.FSize && FPitch == other.FPitch &&
         FStyle == other.FStyle && FScript == other.FScript && FName == other.FName;
}

std::uint32_t ThxSpreadSheetFontHandle::CalculateKey() const
{
  // Covers the same fields as IsEqual, which equal fonts need in order to share a key. Names that
  // encode to the same bytes merely share a key too; IsEqual still tells them apart by the full
  // string.
  hxKeyBuilder key;
  key.AddBytes(hxAnsiCodec::Encode(FName));
  key.AddInt(FCharset, 1).AddInt(FColor, 4).AddInt(FSize, 4).AddInt(FPitch, 1).AddInt(qint64(FStyle.Bits()), 1)
    .AddInt(FScript, 1);
  return key.Key();
}

// ---------------------------------------------------------------------------------------------
// Brush handle

void ThxSpreadSheetBrushHandle::Assign(const ThxSpreadSheetBrushHandle& ASource)
{
  FBackgroundColor = ASource.FBackgroundColor;
  FForegroundColor = ASource.FForegroundColor;
  FStyle = ASource.FStyle;
  Changed();
}

std::unique_ptr<ThxSpreadSheetBrushHandle> ThxSpreadSheetBrushHandle::Clone() const
{
  auto result = std::make_unique<ThxSpreadSheetBrushHandle>();
  result->Assign(*this);
  return result;
}

void ThxSpreadSheetBrushHandle::LoadFromStream(hxStreamReader& AReader)
{
  FBackgroundColor = AReader.ReadInteger();
  FForegroundColor = AReader.ReadInteger();
  const quint8 style = AReader.ReadByte();
  // An unknown fill style falls back to solid, which is also the default of a new brush.
  FStyle = style < hxSpreadSheetFillStyleCount ? ThxSpreadSheetCellFillStyle(style) : sscfsSolid;
  Changed();
}

void ThxSpreadSheetBrushHandle::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteInteger(FBackgroundColor);
  AWriter.WriteInteger(FForegroundColor);
  AWriter.WriteByte(quint8(FStyle));
}

bool ThxSpreadSheetBrushHandle::IsEqual(const hxPooledItem& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetBrushHandle&>(AOther);
  return FBackgroundColor == other.FBackgroundColor && FForegroundColor == other.FForegroundColor &&
         FStyle == other.FStyle;
}

std::uint32_t ThxSpreadSheetBrushHandle::CalculateKey() const
{
  // The order of the fields here affects only the key and is independent of the stream order. Each
  // field compared in IsEqual has to take part.
  return hxKeyBuilder().AddInt(FForegroundColor, 4).AddInt(FBackgroundColor, 4).AddInt(FStyle, 1).Key();
}

// ---------------------------------------------------------------------------------------------
// Borders handle

ThxSpreadSheetBordersHandle::ThxSpreadSheetBordersHandle()
{
  // The three arrays have no initialisers in the class, so without these fills a new handle would
  // compare and hash indeterminate values.
  FColors.fill(clDefault);
  FIsAuto.fill(false);
  FStyles.fill(sscbsDefault);
}

void ThxSpreadSheetBordersHandle::Assign(const ThxSpreadSheetBordersHandle& ASource)
{
  FColors = ASource.FColors;
  FIsAuto = ASource.FIsAuto;
  FStyles = ASource.FStyles;
  FDiagonalStyle = ASource.FDiagonalStyle;
  FDiagonalColor = ASource.FDiagonalColor;
  FDiagonalDown = ASource.FDiagonalDown;
  FDiagonalUp = ASource.FDiagonalUp;
  Changed();
}

// Copies a single side and leaves the other sides and the diagonal lines of this handle as they
// were.
void ThxSpreadSheetBordersHandle::Assign(const ThxSpreadSheetBordersHandle& ASource, TkxBorder ABorder)
{
  FColors[ABorder] = ASource.FColors[ABorder];
  FIsAuto[ABorder] = ASource.FIsAuto[ABorder];
  FStyles[ABorder] = ASource.FStyles[ABorder];
  Changed();
}

std::unique_ptr<ThxSpreadSheetBordersHandle> ThxSpreadSheetBordersHandle::Clone() const
{
  auto result = std::make_unique<ThxSpreadSheetBordersHandle>();
  result->Assign(*this);
  return result;
}

bool ThxSpreadSheetBordersHandle::IsEqual(const ThxSpreadSheetBordersHandle& ASource, TkxBorder ABorder,
                                          TkxBorder ASourceBorder) const
{
  // The auto flag and the diagonals are left out, unlike in the pool's IsEqual. With two side
  // arguments, the right side of one cell can be compared with the left side of its neighbour.
  return FColors[ABorder] == ASource.FColors[ASourceBorder] && FStyles[ABorder] == ASource.FStyles[ASourceBorder];
}

void ThxSpreadSheetBordersHandle::LoadFromStream(hxStreamReader& AReader)
{
  // Older streams hold five bytes of colour and style per side, with no flag after them. Reading a
  // flag there would shift all the sides that follow, so it is set to false instead. The diagonal
  // fields are not touched and keep what the handle had before the load.
  const bool withAuto = AReader.Version() >= 16;
  for (int side = 0; side < hxBorderCount; ++side) {
    FColors[side] = AReader.ReadInteger();
    const quint8 style = AReader.ReadByte();
    FStyles[side] = style < hxSpreadSheetBorderStyleCount ? ThxSpreadSheetCellBorderStyle(style) : sscbsDefault;
    FIsAuto[side] = withAuto ? AReader.ReadBoolean() : false;
  }
  Changed();
}

void ThxSpreadSheetBordersHandle::SaveToStream(hxStreamWriter& AWriter) const
{
  // Must use the same version limit as LoadFromStream, or the two would disagree on the length of
  // each side.
  const bool withAuto = AWriter.Version() >= 16;
  for (int side = 0; side < hxBorderCount; ++side) {
    AWriter.WriteInteger(FColors[side]);
    AWriter.WriteByte(quint8(FStyles[side]));
    if (withAuto) AWriter.WriteBoolean(FIsAuto[side]);
  }
}

bool ThxSpreadSheetBordersHandle::IsEqual(const hxPooledItem& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetBordersHandle&>(AOther);
  return FColors == other.FColors && FIsAuto == other.FIsAuto && FStyles == other.FStyles && FDiagonalStyle == other.FDiagonalStyle &&
         FDiagonalColor == other.FDiagonalColor && FDiagonalDown == other.FDiagonalDown && FDiagonalUp == other.FDiagonalUp;
}

std::uint32_t ThxSpreadSheetBordersHandle::CalculateKey() const
{
  hxKeyBuilder key;
  for (int side = 0; side < hxBorderCount; ++side)
    key.AddInt(FIsAuto[side] ? 1 : 0, 1).AddInt(FColors[side], 4).AddInt(FStyles[side], 1);
  // The two diagonal flags share one byte: down adds 1 and up adds 2, so both together give 3 and
  // the four combinations stay distinct.
  key.AddInt(FDiagonalStyle, 1).AddInt(FDiagonalColor, 4).AddInt((FDiagonalDown ? 1 : 0) | (FDiagonalUp ? 2 : 0), 1);
  return key.Key();
}

// ---------------------------------------------------------------------------------------------
// Format handle

ThxSpreadSheetFormatHandle::ThxSpreadSheetFormatHandle(const QString& AFormatCode, int AFormatCodeID)
  : FFormatCode(AFormatCode), FFormatCodeID(AFormatCodeID)
{
}

// The atomic holds a raw pointer that this handle owns, so nothing else would free the formatter.
ThxSpreadSheetFormatHandle::~ThxSpreadSheetFormatHandle() { DropFormatter(); }

void ThxSpreadSheetFormatHandle::DropFormatter()
{
  // The exchange takes the pointer out before deleting it, so two calls cannot delete the same
  // formatter. References obtained earlier from Formatter() are invalid afterwards.
  if (ThxSpreadSheetNumberFormat* formatter = FFormatter.exchange(nullptr, std::memory_order_acq_rel))
    delete formatter;
}

void ThxSpreadSheetFormatHandle::SetFormatCode(const QString& AValue)
{
  FFormatCode = AValue;
  // The formatter was made from the old code; the next use builds one from the new code.
  DropFormatter();
  if (!Pool()) ResetKey();
}

void ThxSpreadSheetFormatHandle::SetFormatCodeID(int AValue)
{
  FFormatCodeID = AValue;
  // The ID is passed to the formatter along with the code, so a new ID outdates it just as a new
  // code does.
  DropFormatter();
  if (!Pool()) ResetKey();
}

bool ThxSpreadSheetFormatHandle::IsLocalized() const
{
  return (FFormatCodeID >= 5 && FFormatCodeID <= 8) || (FFormatCodeID >= 41 && FFormatCodeID <= 44);
}

ThxSpreadSheetNumberFormat& ThxSpreadSheetFormatHandle::Formatter() const
{
  // The acquire load pairs with the release in the exchange below, so a thread that sees the
  // pointer also sees a fully constructed formatter.
  ThxSpreadSheetNumberFormat* current = FFormatter.load(std::memory_order_acquire);
  if (current) return *current;
  auto made = std::make_unique<ThxSpreadSheetNumberFormat>(FFormatCode, FFormatCodeID);
  ThxSpreadSheetNumberFormat* expected = nullptr;
  // On success the atomic takes ownership, which is why the unique_ptr is released only then. On
  // failure, expected receives the pointer that is already stored.
  if (FFormatter.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *made.release();
  return *expected;  // another thread published one first; ours is freed
}

void ThxSpreadSheetFormatHandle::Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType,
                                        ThxSpreadSheetNumberFormatResult& AResult,
                                        const ThxSpreadSheetCustomFormatSettings& AFormatSettings) const
{
  Formatter().Format(AValue, AValueType, AFormatSettings, AResult);
}

// These queries build the formatter if there is none yet, so even a simple question about the type
// may pay for making it.
bool ThxSpreadSheetFormatHandle::IsDateTime() const { return Formatter().IsDateTime(); }
bool ThxSpreadSheetFormatHandle::IsText() const { return Formatter().IsText(); }
bool ThxSpreadSheetFormatHandle::IsTime() const { return Formatter().IsTime(); }

void ThxSpreadSheetFormatHandle::Assign(const ThxSpreadSheetFormatHandle& ASource)
{
  FFormatCode = ASource.FFormatCode;
  FFormatCodeID = ASource.FFormatCodeID;
  // The source's formatter is not shared: each handle owns its own and makes it when needed.
  DropFormatter();
  if (!Pool()) ResetKey();
}

std::unique_ptr<ThxSpreadSheetFormatHandle> ThxSpreadSheetFormatHandle::Clone() const
{
  return std::make_unique<ThxSpreadSheetFormatHandle>(FFormatCode, FFormatCodeID);
}

void ThxSpreadSheetFormatHandle::LoadFromStream(hxStreamReader& AReader)
{
  FFormatCode = AReader.ReadWideString();
  FFormatCodeID = AReader.ReadInteger();
  DropFormatter();
  if (!Pool()) ResetKey();
}

void ThxSpreadSheetFormatHandle::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteWideString(FFormatCode);
  AWriter.WriteInteger(FFormatCodeID);
}

bool ThxSpreadSheetFormatHandle::IsEqual(const hxPooledItem& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetFormatHandle&>(AOther);
  // Both parts count: the same code under ID 14 and under -1 makes two different handles.
  return FFormatCodeID == other.FFormatCodeID && FFormatCode == other.FFormatCode;
}

std::uint32_t ThxSpreadSheetFormatHandle::CalculateKey() const
{
  return hxKeyBuilder(std::uint32_t(FFormatCodeID)).AddString(FFormatCode).Key();
}

// ---------------------------------------------------------------------------------------------
// Shared image handle

bool ThxSpreadSheetSharedImageHandle::IsEqual(const hxPooledItem& AOther) const
{
  const auto& other = static_cast<const ThxSpreadSheetSharedImageHandle&>(AOther);
  // As soon as one side has encoded bytes, the bytes and type decide and the pixels are ignored. A
  // picture with bytes therefore never equals one made from pixels alone, even if both look the
  // same.
  if (!FData.isEmpty() || !other.FData.isEmpty()) return FData == other.FData && FImageType == other.FImageType;
  return FImage == other.FImage;
}

std::uint32_t ThxSpreadSheetSharedImageHandle::CalculateKey() const
{
  // Follows the same split as IsEqual. The image type is not part of the key, so equal bytes of
  // different types share a key and IsEqual separates them.
  if (FData.isEmpty()) return ImageHash(FImage);
  hxKeyBuilder key;
  key.AddInt(int(FData.size()), 4).AddBytes(FData.constData(), std::size_t(FData.size()));
  return key.Key();
}

std::uint32_t ThxSpreadSheetSharedImageHandle::ImageHash(const QImage& AImage)
{
  hxKeyBuilder key;
  key.AddInt(AImage.width(), 4).AddInt(AImage.height(), 4).AddInt(int(AImage.format()), 4);
  // A null image has no lines to read, so its key comes from size and format alone.
  if (AImage.isNull()) return key.Key();
  // The used bytes of each line (the padding at the line ends may hold anything).
  const qsizetype lineBytes = (qsizetype(AImage.width()) * AImage.depth() + 7) / 8;
  // For an image 10 pixels wide at 1 bit per pixel, (10 + 7) / 8 = 2 bytes of each line are
  // hashed, although QImage aligns its lines to 4 bytes.
  for (int y = 0; y < AImage.height(); ++y) key.AddBytes(AImage.constScanLine(y), std::size_t(lineBytes));
  return key.Key();
}

// ---------------------------------------------------------------------------------------------
// Cell style handle

void ThxSpreadSheetCellStyleHandle::SetAlignHorzIndent(int AValue)
{
  // For example, -3 becomes 0, 12 stays 12 and 300 becomes 250.
  FAlignHorzIndent = AValue < 0 ? 0 : AValue > 250 ? 250 : AValue;
  Changed();
}

void ThxSpreadSheetCellStyleHandle::Assign(const ThxSpreadSheetCellStyleHandle& ASource)
{
  AssignAttributes(ASource);
  // The sub-handles are shared by reference, not copied. The default flag is not taken over from
  // the source.
  hxHashUtilsAssignItem(FBorders, ASource.Borders());
  hxHashUtilsAssignItem(FBrush, ASource.Brush());
  hxHashUtilsAssignItem(FDataFormat, ASource.DataFormat());
  hxHashUtilsAssignItem(FFont, ASource.Font());
  Changed();
}

void ThxSpreadSheetCellStyleHandle::AssignAttributes(const ThxSpreadSheetCellStyleHandle& ASource)
{
  FAlignHorz = ASource.FAlignHorz;
  FAlignHorzIndent = ASource.FAlignHorzIndent;
  FAlignVert = ASource.FAlignVert;
  FStates = ASource.FStates;
  FRotation = ASource.FRotation;
  Changed();
}

std::unique_ptr<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyleHandle::Clone() const
{
  // The clone still refers to the same font, brush, borders and format as this style. To change
  // one of those, clone it as well and set the result; editing it in place would alter every style
  // that shares it.
  auto result = std::make_unique<ThxSpreadSheetCellStyleHandle>();
  result->Assign(*this);
  return result;
}

void ThxSpreadSheetCellStyleHandle::LoadFromStream(hxStreamReader& AReader)
{
  // The stream must already stand behind the font, brush, borders and format blocks that
  // SaveToStream writes first. Unknown alignment bytes fall back to general and bottom.
  const quint8 horz = AReader.ReadByte();
  FAlignHorz = horz <= ssahCenterContinuous ? ThxSpreadSheetDataAlignHorz(horz) : ssahGeneral;
  const quint8 vert = AReader.ReadByte();
  FAlignVert = vert <= ssavDistributed ? ThxSpreadSheetDataAlignVert(vert) : ssavBottom;
  // Goes through the setter so that a stored indent is clamped as well. The rotation below is kept
  // as read, and TextAngle() interprets it.
  SetAlignHorzIndent(AReader.ReadInteger());
  FRotation = AReader.ReadInteger();
  // Keeps the five known state bits: 0xE3 becomes 0x03, locked and hidden.
  FStates = ThxSpreadSheetCellStates::FromBits(AReader.ReadByte() & 0x1F);
  Changed();
}

void ThxSpreadSheetCellStyleHandle::SaveToStream(hxStreamWriter& AWriter) const
{
  // All four sub-handles must be set before saving, since they are used here without a null test.
  FFont->SaveToStream(AWriter);
  FBrush->SaveToStream(AWriter);
  FBorders->SaveToStream(AWriter);
  FDataFormat->SaveToStream(AWriter);
  AWriter.WriteByte(quint8(FAlignHorz));
  AWriter.WriteByte(quint8(FAlignVert));
  AWriter.WriteInteger(FAlignHorzIndent);
  AWriter.WriteInteger(FRotation);
  AWriter.WriteByte(quint8(FStates.Bits()));
}

namespace {

// The pointer test settles shared handles at once and also makes two nulls equal. One null against
// a handle is unequal; otherwise the contents are compared.
template <class T>
bool SameHandle(const T* A, const T* B)
{
  if (A == B) return true;
  return A && B && A->IsEqual(*B);
}

// The low 32 bits of a handle's address: the identity that goes into a style's key.
inline std::int64_t Identity(const void* p) { return std::int64_t(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu); }

}  // namespace

bool ThxSpreadSheetCellStyleHandle::IsEqual(const hxPooledItem& AOther) const
{
  // FIsDefault takes no part in the comparison or the key, so setting it does not need to reset
  // the key.
  const auto& other = static_cast<const ThxSpreadSheetCellStyleHandle&>(AOther);
  return FAlignHorz == other.FAlignHorz && FAlignHorzIndent == other.FAlignHorzIndent &&
         FAlignVert == other.FAlignVert && FRotation == other.FRotation && FStates == other.FStates &&
         SameHandle(Font(), other.Font()) && SameHandle(DataFormat(), other.DataFormat()) &&
         SameHandle(Brush(), other.Brush()) && SameHandle(Borders(), other.Borders());
}

std::uint32_t ThxSpreadSheetCellStyleHandle::CalculateKey() const
{
  hxKeyBuilder key;
  key.AddInt(FAlignHorz, 1).AddInt(FAlignHorzIndent, 4).AddInt(FAlignVert, 1);
  // The sub-handles enter by address, not content. Two styles with equal but separate fonts pass
  // IsEqual yet normally get different keys, so sub-handles have to be interned before the style
  // is looked up. The key also differs between runs and must not be stored.
  key.AddInt(Identity(Font()), 4).AddInt(Identity(DataFormat()), 4).AddInt(Identity(Brush()), 4)
    .AddInt(Identity(Borders()), 4);
  key.AddInt(FRotation, 4);
  // Each state adds one byte in this fixed order. A new state has to be added here and to the mask
  // in LoadFromStream.
  for (ThxSpreadSheetCellState state : {csLocked, csHidden, csShrinkToFit, csWordWrap, csQuotePrefix})
    key.AddInt(FStates.Contains(state) ? 1 : 0, 1);
  return key.Key();
}

hxFontDescription ThxSpreadSheetFontHandle::Description() const
{
  hxFontDescription result;
  result.Family = FName;
  // This is the full size even when a script is set; hxSpreadSheetScriptFontSize gives the reduced
  // one, 8 for a size of 12.
  result.Size = FSize;
  result.Bold = FStyle.Contains(fsBold);
  result.Italic = FStyle.Contains(fsItalic);
  result.Underline = FStyle.Contains(fsUnderline);
  result.StrikeOut = FStyle.Contains(fsStrikeOut);
  return result;
}
