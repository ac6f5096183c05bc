// The interned formatting handles of a workbook: fonts, fills (brushes), border sets, number
// formats, pictures and the cell style handle that combines one of each with the alignment, indent,
// rotation and protection states. Handles are items of an hxInternPool (see the pools in
// spreadsheet_cell_styles.h) and are shared through Ref<T>; a handle that belongs to a pool must not
// be changed (work on a Clone and intern the result instead).
//
// Stream layouts (hxStreamWriter encodings; "version" is the reader's or writer's Version()):
//   font:    Charset Byte, Color Integer, Size Integer, Name WideString, Pitch Byte, Style Byte (bit 0
//            bold, 1 italic, 2 underline, 3 strike-out), Script Byte (read only from version 10 on)
//   brush:   BackgroundColor Integer, ForegroundColor Integer, Style Byte
//   borders: per side left, top, right, bottom: Color Integer, Style Byte, IsAuto Boolean (written and
//            read only from version 16 on)
//   format:  FormatCode WideString, FormatCodeID Integer
//   style:   font, brush, borders and format blocks, then AlignHorz Byte, AlignVert Byte,
//            AlignHorzIndent Integer, Rotation Integer, States Byte (bit 0 locked, 1 hidden, 2 shrink
//            to fit, 3 word wrap, 4 quote prefix); the style handle's own LoadFromStream reads only the last five.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "platform/core/intern_pool.h"
#include "platform/core/ref.h"
#include "platform/core/stream_fields.h"
#include "platform/core/variant.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "spreadsheet/foundation/spreadsheet_cell_data_type.h"

class ThxSpreadSheetCustomFormatSettings;
class ThxSpreadSheetNumberFormat;
struct ThxSpreadSheetNumberFormatResult;

enum ThxSpreadSheetFontScript { fsNone, fsSuperscript, fsSubscript };

// The size in points of superscript and subscript text in a font of ASize points.
inline int hxSpreadSheetScriptFontSize(int ASize) { return std::max(1, ASize * 2 / 3); }
// How far superscript text stands above the baseline of its full-size text (negative) and
// subscript text below it, as a part of the full-size ascent: a third of it up, a quarter down.
struct ThxSpreadSheetScriptRaise {
  int Numerator = 0;
  int Denominator = 1;
};
inline ThxSpreadSheetScriptRaise hxSpreadSheetScriptRaiseRatio(ThxSpreadSheetFontScript AScript)
{
  return AScript == fsSuperscript ? ThxSpreadSheetScriptRaise{-1, 3} : AScript == fsSubscript ? ThxSpreadSheetScriptRaise{1, 4} : ThxSpreadSheetScriptRaise{};
}
// The raise in the units of AAscent, the full-size text's ascent.
inline int hxSpreadSheetScriptRaise(ThxSpreadSheetFontScript AScript, int AAscent)
{
  const ThxSpreadSheetScriptRaise ratio = hxSpreadSheetScriptRaiseRatio(AScript);
  return AAscent * ratio.Numerator / ratio.Denominator;
}

inline constexpr int hxBorderCount = 4;

// csQuotePrefix: the cell's text was typed after an apostrophe (as in '00123) and stays a text; the
// apostrophe is shown again when the cell is edited, never stored in the text.
enum ThxSpreadSheetCellState { csLocked, csHidden, csShrinkToFit, csWordWrap, csQuotePrefix };
using ThxSpreadSheetCellStates = FlagSet<ThxSpreadSheetCellState>;

// The charset of a font that asks for the system's default (DEFAULT_CHARSET).
inline constexpr quint8 hxDefaultCharset = 1;

// The position 0..55 of a colour in the 56-entry default palette (colour indexes 8..63), or -1.
int hxSpreadSheetDefaultPaletteIndexOf(TColor AColor);

// ---------------------------------------------------------------------------------------------

class ThxSpreadSheetFontHandle : public hxPooledItem {
public:
  ThxSpreadSheetFontHandle() = default;

  const QString& Name() const { return FName; }
  void SetName(const QString& AValue) { FName = AValue; Changed(); }
  quint8 Charset() const { return FCharset; }
  void SetCharset(quint8 AValue) { FCharset = AValue; Changed(); }
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; Changed(); }
  int Size() const { return FSize; }
  void SetSize(int AValue) { FSize = AValue; Changed(); }
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch AValue) { FPitch = AValue; Changed(); }
  TFontStyles Style() const { return FStyle; }
  // Family, size and style as the font metrics and the text layout take them.
  hxFontDescription Description() const;
  void SetStyle(TFontStyles AValue) { FStyle = AValue; Changed(); }
  ThxSpreadSheetFontScript Script() const { return FScript; }
  void SetScript(ThxSpreadSheetFontScript AValue) { FScript = AValue; Changed(); }

  // Sets the fields. A negative ASize asks for a font whose cell height (internal leading included)
  // is |ASize| points; it is stored as the usual point size of the character height, measured at 96
  // pixels per inch with the process-wide font metrics. Script is kept.
  void Initialize(const QString& AName, quint8 ACharset, TFontStyles AStyle, TFontPitch APitch, int ASize, TColor AColor);

  // Copies every field (the script included) and drops the cached font.
  void Assign(const ThxSpreadSheetFontHandle& ASource);
  std::unique_ptr<ThxSpreadSheetFontHandle> Clone() const;

  // The target's pixels per inch := 96, then charset, colour, size, name, pitch and style.
  void AssignToFont(ThxCanvasFont& ATarget) const;
  // A font object made on first use with AssignToFont; FlushCache drops it.
  const ThxCanvasFont& GraphicObject() const;
  void FlushCache() { FGraphicObject.reset(); }

  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  bool IsEqual(const hxPooledItem& AOther) const override;

protected:
  std::uint32_t CalculateKey() const override;

private:
  void Changed();

  QString FName;
  quint8 FCharset = 0;
  TColor FColor = 0;
  int FSize = 0;
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle;
  ThxSpreadSheetFontScript FScript = fsNone;
  mutable std::unique_ptr<ThxCanvasFont> FGraphicObject;
};

// ---------------------------------------------------------------------------------------------

class ThxSpreadSheetBrushHandle : public hxPooledItem {
public:
  ThxSpreadSheetBrushHandle() = default;

  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor AValue) { FBackgroundColor = AValue; Changed(); }
  TColor ForegroundColor() const { return FForegroundColor; }
  void SetForegroundColor(TColor AValue) { FForegroundColor = AValue; Changed(); }
  ThxSpreadSheetCellFillStyle Style() const { return FStyle; }
  void SetStyle(ThxSpreadSheetCellFillStyle AValue) { FStyle = AValue; Changed(); }

  void Assign(const ThxSpreadSheetBrushHandle& ASource);
  std::unique_ptr<ThxSpreadSheetBrushHandle> Clone() const;

  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  bool IsEqual(const hxPooledItem& AOther) const override;

protected:
  std::uint32_t CalculateKey() const override;

private:
  void Changed() { if (!Pool()) ResetKey(); }

  TColor FBackgroundColor = clDefault;
  TColor FForegroundColor = clDefault;
  ThxSpreadSheetCellFillStyle FStyle = sscfsSolid;
};

// ---------------------------------------------------------------------------------------------

class ThxSpreadSheetBordersHandle : public hxPooledItem {
public:
  ThxSpreadSheetBordersHandle();

  TColor BorderColor(TkxBorder ABorder) const { return FColors[ABorder]; }
  void SetBorderColor(TkxBorder ABorder, TColor AValue) { FColors[ABorder] = AValue; Changed(); }
  bool BorderIsAuto(TkxBorder ABorder) const { return FIsAuto[ABorder]; }
  void SetBorderIsAuto(TkxBorder ABorder, bool AValue) { FIsAuto[ABorder] = AValue; Changed(); }
  ThxSpreadSheetCellBorderStyle BorderStyle(TkxBorder ABorder) const { return FStyles[ABorder]; }
  void SetBorderStyle(TkxBorder ABorder, ThxSpreadSheetCellBorderStyle AValue) { FStyles[ABorder] = AValue; Changed(); }
  // The diagonal lines across the cell, as workbook files keep them: one style and colour, and a
  // flag for each line (down from the top-left corner, up from the bottom-left). The native
  // stream does not hold them.
  ThxSpreadSheetCellBorderStyle DiagonalStyle() const { return FDiagonalStyle; }
  void SetDiagonalStyle(ThxSpreadSheetCellBorderStyle AValue) { FDiagonalStyle = AValue; Changed(); }
  TColor DiagonalColor() const { return FDiagonalColor; }
  void SetDiagonalColor(TColor AValue) { FDiagonalColor = AValue; Changed(); }
  bool DiagonalDown() const { return FDiagonalDown; }
  void SetDiagonalDown(bool AValue) { FDiagonalDown = AValue; Changed(); }
  bool DiagonalUp() const { return FDiagonalUp; }
  void SetDiagonalUp(bool AValue) { FDiagonalUp = AValue; Changed(); }
  // A diagonal line is drawn: a flag set and a style that draws.
  bool HasDiagonals() const { return (FDiagonalDown || FDiagonalUp) && FDiagonalStyle != sscbsNone && FDiagonalStyle != sscbsDefault; }

  void Assign(const ThxSpreadSheetBordersHandle& ASource);
  // Copies one side (colour, style and auto flag).
  void Assign(const ThxSpreadSheetBordersHandle& ASource, TkxBorder ABorder);
  std::unique_ptr<ThxSpreadSheetBordersHandle> Clone() const;

  // Whether the colour and style of side ABorder equal those of ASource's side ASourceBorder (by
  // default the same side).
  bool IsEqual(const ThxSpreadSheetBordersHandle& ASource, TkxBorder ABorder) const { return IsEqual(ASource, ABorder, ABorder); }
  bool IsEqual(const ThxSpreadSheetBordersHandle& ASource, TkxBorder ABorder, TkxBorder ASourceBorder) const;

  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  bool IsEqual(const hxPooledItem& AOther) const override;

protected:
  std::uint32_t CalculateKey() const override;

private:
  void Changed() { if (!Pool()) ResetKey(); }

  std::array<TColor, hxBorderCount> FColors;
  std::array<bool, hxBorderCount> FIsAuto;
  std::array<ThxSpreadSheetCellBorderStyle, hxBorderCount> FStyles;
  ThxSpreadSheetCellBorderStyle FDiagonalStyle = sscbsNone;
  TColor FDiagonalColor = clDefault;
  bool FDiagonalDown = false;
  bool FDiagonalUp = false;
};

// ---------------------------------------------------------------------------------------------

// A number format code with its built-in ID (-1 for a code that is no built-in format) and the
// formatter made from them on first use.
class ThxSpreadSheetFormatHandle : public hxPooledItem {
public:
  ThxSpreadSheetFormatHandle(const QString& AFormatCode = QString(), int AFormatCodeID = -1);
  ~ThxSpreadSheetFormatHandle() override;

  const QString& FormatCode() const { return FFormatCode; }
  // Drops the formatter. Pooled handles change their code only through their pool
  // (ThxSpreadSheetFormats::ChangeFormatCode), which takes them out of the hash first.
  void SetFormatCode(const QString& AValue);
  int FormatCodeID() const { return FFormatCodeID; }
  void SetFormatCodeID(int AValue);

  // The currency and accounting formats made from the locale (IDs 5..8 and 41..44).
  bool IsLocalized() const;
  // The built-in short date format (ID 14), shown in the system's short date format.
  bool IsDependedFromRegionalSettings() const { return FFormatCodeID == 14; }

  // Formats through the formatter (made on first use, see Formatter).
  void Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType, ThxSpreadSheetNumberFormatResult& AResult,
              const ThxSpreadSheetCustomFormatSettings& AFormatSettings) const;
  bool IsDateTime() const;
  bool IsText() const;
  bool IsTime() const;

  // The formatter: made from the code and ID on first use and published with one compare-exchange
  // against nil, so concurrent first uses end with one shared formatter (the losers free theirs).
  ThxSpreadSheetNumberFormat& Formatter() const;
  // Whether a formatter has been made (for tests).
  bool HasFormatter() const { return FFormatter.load(std::memory_order_acquire) != nullptr; }

  void Assign(const ThxSpreadSheetFormatHandle& ASource);
  std::unique_ptr<ThxSpreadSheetFormatHandle> Clone() const;

  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  bool IsEqual(const hxPooledItem& AOther) const override;

protected:
  std::uint32_t CalculateKey() const override;

private:
  void DropFormatter();

  QString FFormatCode;
  int FFormatCodeID;
  mutable std::atomic<ThxSpreadSheetNumberFormat*> FFormatter{nullptr};
};

// ---------------------------------------------------------------------------------------------

// A picture of the workbook's picture containers, with a hash of its pixels as key. A picture
// read from a file keeps the file's encoded bytes and their type (the file extension in lower
// case, "png", "jpeg", "emf"...): writers store those bytes unchanged, so pictures that cannot be
// decoded here (metafiles) survive a load and save. Such a picture is keyed by its bytes.
class ThxSpreadSheetSharedImageHandle : public hxPooledItem {
public:
  explicit ThxSpreadSheetSharedImageHandle(QImage AImage = QImage(), QByteArray AData = QByteArray(), QString AImageType = QString())
    : FImage(std::move(AImage)), FData(std::move(AData)), FImageType(std::move(AImageType))
  {
  }

  const QImage& Image() const { return FImage; }
  // The encoded bytes and their type; empty for a picture made from pixels.
  const QByteArray& Data() const { return FData; }
  const QString& ImageType() const { return FImageType; }
  // Neither pixels nor bytes.
  bool IsEmpty() const { return FImage.isNull() && FData.isEmpty(); }

  bool IsEqual(const hxPooledItem& AOther) const override;

  // A hash of the image's size, format and pixels.
  static std::uint32_t ImageHash(const QImage& AImage);

protected:
  std::uint32_t CalculateKey() const override;

private:
  QImage FImage;
  QByteArray FData;
  QString FImageType;
};

// ---------------------------------------------------------------------------------------------

class ThxSpreadSheetCellStyleHandle : public hxPooledItem {
public:
  ThxSpreadSheetCellStyleHandle() = default;
  // Destroying the handle releases its four references.
  ~ThxSpreadSheetCellStyleHandle() override = default;

  ThxSpreadSheetDataAlignHorz AlignHorz() const { return FAlignHorz; }
  void SetAlignHorz(ThxSpreadSheetDataAlignHorz AValue) { FAlignHorz = AValue; Changed(); }
  int AlignHorzIndent() const { return FAlignHorzIndent; }
  // Clamped to 0..250.
  void SetAlignHorzIndent(int AValue);
  ThxSpreadSheetDataAlignVert AlignVert() const { return FAlignVert; }
  void SetAlignVert(ThxSpreadSheetDataAlignVert AValue) { FAlignVert = AValue; Changed(); }
  int Rotation() const { return FRotation; }
  void SetRotation(int AValue) { FRotation = AValue; Changed(); }
  // The rotation as the angle the text is drawn at, counter-clockwise: 1..90 turn it up, 91..180
  // (as stored) down to -1..-90; 255 stacks the characters (TextAngleStacked).
  static constexpr int TextAngleStacked = 255;
  int TextAngle() const
  {
    if (FRotation == TextAngleStacked) return TextAngleStacked;
    if (FRotation > 90 && FRotation <= 180) return 90 - FRotation;
    return std::clamp(FRotation, -90, 90);
  }
  ThxSpreadSheetCellStates States() const { return FStates; }
  void SetStates(ThxSpreadSheetCellStates AValue) { FStates = AValue; Changed(); }
  bool IsDefault() const { return FIsDefault; }
  void SetIsDefault(bool AValue) { FIsDefault = AValue; }

  ThxSpreadSheetBordersHandle* Borders() const { return FBorders.Get(); }
  void SetBorders(ThxSpreadSheetBordersHandle* AValue) { FBorders = Ref<ThxSpreadSheetBordersHandle>(AValue); Changed(); }
  ThxSpreadSheetBrushHandle* Brush() const { return FBrush.Get(); }
  void SetBrush(ThxSpreadSheetBrushHandle* AValue) { FBrush = Ref<ThxSpreadSheetBrushHandle>(AValue); Changed(); }
  ThxSpreadSheetFormatHandle* DataFormat() const { return FDataFormat.Get(); }
  void SetDataFormat(ThxSpreadSheetFormatHandle* AValue) { FDataFormat = Ref<ThxSpreadSheetFormatHandle>(AValue); Changed(); }
  ThxSpreadSheetFontHandle* Font() const { return FFont.Get(); }
  void SetFont(ThxSpreadSheetFontHandle* AValue) { FFont = Ref<ThxSpreadSheetFontHandle>(AValue); Changed(); }

  // Copies the attributes and the four references.
  void Assign(const ThxSpreadSheetCellStyleHandle& ASource);
  // Copies AlignHorz, AlignHorzIndent, AlignVert, States and Rotation only.
  void AssignAttributes(const ThxSpreadSheetCellStyleHandle& ASource);
  // A new unpooled copy (not default).
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> Clone() const;

  // Writes the four sub-handles and the style's own fields; LoadFromStream reads the own fields
  // only (ThxSpreadSheetCellStyles::CreateStyleFromStream reads the whole block).
  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  bool IsEqual(const hxPooledItem& AOther) const override;

  // Forgets the key after a change of a handle that lives outside any hash (the pool's default
  // style); done by every setter of an unpooled handle.
  void Changed() { if (!Pool()) ResetKey(); }

protected:
  std::uint32_t CalculateKey() const override;

private:
  ThxSpreadSheetDataAlignHorz FAlignHorz = ssahGeneral;
  int FAlignHorzIndent = 0;
  ThxSpreadSheetDataAlignVert FAlignVert = ssavBottom;
  Ref<ThxSpreadSheetBordersHandle> FBorders;
  Ref<ThxSpreadSheetBrushHandle> FBrush;
  Ref<ThxSpreadSheetFormatHandle> FDataFormat;
  Ref<ThxSpreadSheetFontHandle> FFont;
  int FRotation = 0;
  ThxSpreadSheetCellStates FStates{csLocked};
  bool FIsDefault = false;
};

// Stores AItem into AVariable: a reference is added to the new item and the old one released;
// nothing when it is the same item.
template <class T, class U>
void hxHashUtilsAssignItem(Ref<T>& AVariable, U* AItem)
{
  if (AVariable.Get() != AItem) AVariable = Ref<T>(AItem);
}
