// The editable face of a pooled cell style handle. Reads go to the current handle; writes are copy on
// write: the first BeginUpdate puts a private clone in place of the shared handle, changes go into
// the clone (the font, brush, border and format facades intern their sub-handles in the pools), and
// the last EndUpdate interns the result in the style pool. The owner (a cell, a row or column, the
// default style) hears of every replacement of the handle:
//
//   first BeginUpdate:  StyleChanging (the clone replaces the shared handle; the update is open)
//   last EndUpdate:     StyleChanging, StyleChanged (the interned result, or the handle from before
//                       when the edit ended equal to it, replaces the clone), then
//                       ProcessStyleChanges(previous, new) when the edit changed the style.
//
// So an edit that ends where it started still calls StyleChanging twice and StyleChanged once.
#pragma once

#include "platform/core/mul_div.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include <functional>
#include <QString>

#include <array>
#include <memory>

class ThxSpreadSheetCellStyle;
struct ThxSpreadSheetNumberFormatResult;

// Implemented by whoever holds a cell style (cells, row and column items, the default style).
class IhxSpreadSheetCellStyleOwner {
public:
  static constexpr const char* IID = "{7E2D8A63-43AE-401B-B98C-9BB737DB60CF}";

  // The workbook's format settings.
  virtual ThxSpreadSheetFormatSettings* GetFormatSettings() = 0;
  // The style has a new handle (called when no update is open).
  virtual void StyleChanged() = 0;
  // The handle is about to be replaced (the owner records its undo commands here).
  virtual void StyleChanging() = 0;
  // An edit ended with a handle different from the one before it.
  virtual void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrevHandle, ThxSpreadSheetCellStyleHandle* ANewHandle) = 0;
  // The workbook's style pool.
  virtual ThxSpreadSheetCellStyles* GetCellStyles() = 0;

protected:
  ~IhxSpreadSheetCellStyleOwner() = default;
};

// ---------------------------------------------------------------------------------------------
// Facade bases

class ThxSpreadSheetCustomFont {
public:
  explicit ThxSpreadSheetCustomFont(ThxSpreadSheetFonts* AFonts) : FFonts(AFonts) {}
  virtual ~ThxSpreadSheetCustomFont() = default;
  ThxSpreadSheetCustomFont(const ThxSpreadSheetCustomFont&) = delete;
  ThxSpreadSheetCustomFont& operator=(const ThxSpreadSheetCustomFont&) = delete;

  virtual ThxSpreadSheetFontHandle* GetHandle() const = 0;
  virtual void SetHandle(ThxSpreadSheetFontHandle* AValue) = 0;
  ThxSpreadSheetFontHandle* Handle() const { return GetHandle(); }
  ThxSpreadSheetFonts* Fonts() const { return FFonts; }

  quint8 Charset() const { return GetHandle()->Charset(); }
  void SetCharset(quint8 AValue);
  TColor Color() const { return GetHandle()->Color(); }
  void SetColor(TColor AValue);
  // The character height in pixels at 96 pixels per inch, negative as a font height is.
  int Height() const { return -MulDiv(Size(), 96, 72); }
  void SetHeight(int AValue) { SetSize(-MulDiv(AValue, 72, 96)); }
  const QString& Name() const { return GetHandle()->Name(); }
  void SetName(const QString& AValue);
  TFontPitch Pitch() const { return GetHandle()->Pitch(); }
  void SetPitch(TFontPitch AValue);
  int Size() const { return GetHandle()->Size(); }
  void SetSize(int AValue);
  TFontStyles Style() const { return GetHandle()->Style(); }
  void SetStyle(TFontStyles AValue);
  // Whether the handle is the pool's default font.
  bool IsDefault() const { return GetHandle() == FFonts->DefaultFont(); }

  void Assign(const ThxSpreadSheetCustomFont& AFont);
  void Assign(const ThxSpreadSheetFontHandle& AFont);
  // A font object, with the size -MulDiv(its Height, 72, its pixels per inch).
  void Assign(const ThxCanvasFont& AFont);
  void AssignToFont(ThxCanvasFont& ATarget) const { ATarget.Assign(GetHandle()->GraphicObject()); ATarget.PixelsPerInch = 96; }

protected:
  // The one font change step: nothing when the six values are those of the handle (the name
  // compared exactly), else an initialized copy is interned and set.
  void ChangeFont(quint8 ACharset, TColor AColor, const QString& AName, TFontPitch APitch, int ASize, TFontStyles AStyle);
  // Told after the handle was replaced (stand-alone fonts).
  virtual void Changed() {}

  ThxSpreadSheetFonts* FFonts;
};

// A font facade that holds its own handle (text boxes and the like).
class ThxSpreadSheetFont : public ThxSpreadSheetCustomFont {
public:
  explicit ThxSpreadSheetFont(ThxSpreadSheetFonts* AFonts);

  ThxSpreadSheetFontHandle* GetHandle() const override { return FHandle.Get(); }
  // Calls the change hook when the handle is another one.
  void SetHandle(ThxSpreadSheetFontHandle* AValue) override;

  std::function<void(ThxSpreadSheetFont*)> OnChange;

protected:
  void Changed() override { if (OnChange) OnChange(this); }

private:
  Ref<ThxSpreadSheetFontHandle> FHandle;
};

class ThxSpreadSheetCustomBrush {
public:
  explicit ThxSpreadSheetCustomBrush(ThxSpreadSheetBrushes* ABrushes) : FBrushes(ABrushes) {}
  virtual ~ThxSpreadSheetCustomBrush() = default;
  ThxSpreadSheetCustomBrush(const ThxSpreadSheetCustomBrush&) = delete;
  ThxSpreadSheetCustomBrush& operator=(const ThxSpreadSheetCustomBrush&) = delete;

  virtual ThxSpreadSheetBrushHandle* GetHandle() const = 0;
  virtual void SetHandle(ThxSpreadSheetBrushHandle* AValue) = 0;
  virtual void Assign(const ThxSpreadSheetCustomBrush& ABrush);
  ThxSpreadSheetBrushHandle* Handle() const { return GetHandle(); }

  TColor BackgroundColor() const { return GetHandle()->BackgroundColor(); }
  void SetBackgroundColor(TColor AValue);
  TColor ForegroundColor() const { return GetHandle()->ForegroundColor(); }
  void SetForegroundColor(TColor AValue);
  ThxSpreadSheetCellFillStyle Style() const { return GetHandle()->Style(); }
  void SetStyle(ThxSpreadSheetCellFillStyle AValue);
  bool IsDefault() const { return GetHandle() == FBrushes->DefaultBrush(); }

  void Assign(const ThxSpreadSheetBrushHandle& ABrush);

protected:
  void ChangeBrush(TColor ABackgroundColor, TColor AForegroundColor, ThxSpreadSheetCellFillStyle AStyle);

  ThxSpreadSheetBrushes* FBrushes;
};

class ThxSpreadSheetCustomDataFormat {
public:
  explicit ThxSpreadSheetCustomDataFormat(ThxSpreadSheetFormats* AFormats) : FFormats(AFormats) {}
  virtual ~ThxSpreadSheetCustomDataFormat() = default;
  ThxSpreadSheetCustomDataFormat(const ThxSpreadSheetCustomDataFormat&) = delete;
  ThxSpreadSheetCustomDataFormat& operator=(const ThxSpreadSheetCustomDataFormat&) = delete;

  virtual ThxSpreadSheetFormatHandle* GetHandle() const = 0;
  virtual void SetHandle(ThxSpreadSheetFormatHandle* AValue) = 0;
  // Copies the format code.
  virtual void Assign(const ThxSpreadSheetCustomDataFormat& AFormat) { SetFormatCode(AFormat.FormatCode()); }
  ThxSpreadSheetFormatHandle* Handle() const { return GetHandle(); }

  const QString& FormatCode() const { return GetHandle()->FormatCode(); }
  // A code that differs from the current one: the built-in handle when a built-in format has that
  // code, else a custom handle (ID -1).
  void SetFormatCode(const QString& AValue);
  int FormatCodeID() const { return GetHandle()->FormatCodeID(); }
  // Another ID must be a built-in one, else EhxSpreadSheetError shxErrorInvalidFormatCodeID.
  void SetFormatCodeID(int AValue);

protected:
  ThxSpreadSheetFormats* FFormats;
};

// ---------------------------------------------------------------------------------------------
// Cell-bound facades

class ThxSpreadSheetCellFont : public ThxSpreadSheetCustomFont {
public:
  explicit ThxSpreadSheetCellFont(ThxSpreadSheetCellStyle& AOwner);
  ThxSpreadSheetCellStyle& Owner() const { return *FOwner; }
  ThxSpreadSheetFontHandle* GetHandle() const override;
  void SetHandle(ThxSpreadSheetFontHandle* AValue) override;

private:
  ThxSpreadSheetCellStyle* FOwner;
};

class ThxSpreadSheetCellBrush : public ThxSpreadSheetCustomBrush {
public:
  explicit ThxSpreadSheetCellBrush(ThxSpreadSheetCellStyle& AOwner);
  ThxSpreadSheetCellStyle& Owner() const { return *FOwner; }
  ThxSpreadSheetBrushHandle* GetHandle() const override;
  void SetHandle(ThxSpreadSheetBrushHandle* AValue) override;

private:
  ThxSpreadSheetCellStyle* FOwner;
};

class ThxSpreadSheetCellDataFormat : public ThxSpreadSheetCustomDataFormat {
public:
  explicit ThxSpreadSheetCellDataFormat(ThxSpreadSheetCellStyle& AOwner);
  ThxSpreadSheetCellStyle& Owner() const { return *FOwner; }
  ThxSpreadSheetFormatHandle* GetHandle() const override;
  void SetHandle(ThxSpreadSheetFormatHandle* AValue) override;

  bool IsDateTime() const { return GetHandle()->IsDateTime(); }
  bool IsText() const { return GetHandle()->IsText(); }
  bool IsTime() const { return GetHandle()->IsTime(); }
  // Formats with the handle and the owner's format settings.
  void Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType, ThxSpreadSheetNumberFormatResult& AResult) const;

private:
  ThxSpreadSheetCellStyle* FOwner;
};

class ThxSpreadSheetCellBorder {
public:
  ThxSpreadSheetCellBorder(ThxSpreadSheetCellStyle& AOwner, TkxBorder AKind) : FOwner(&AOwner), FKind(AKind) {}
  ThxSpreadSheetCellBorder(const ThxSpreadSheetCellBorder&) = delete;
  ThxSpreadSheetCellBorder& operator=(const ThxSpreadSheetCellBorder&) = delete;

  ThxSpreadSheetCellStyle& Owner() const { return *FOwner; }
  TkxBorder Kind() const { return FKind; }

  TColor Color() const;
  void SetColor(TColor AValue) { Assign(Style(), AValue); }
  ThxSpreadSheetCellBorderStyle Style() const;
  void SetStyle(ThxSpreadSheetCellBorderStyle AValue) { Assign(AValue, Color()); }

  // When style or colour differ: a copy of the owner's borders with this side's style and colour
  // set and its auto flag cleared is interned and set.
  void Assign(ThxSpreadSheetCellBorderStyle AStyle, TColor AColor);
  void Assign(const ThxSpreadSheetCellBorder& ABorder) { Assign(ABorder.Style(), ABorder.Color()); }
  // This side of a borders handle.
  void Assign(const ThxSpreadSheetBordersHandle& ABorders) { Assign(ABorders.BorderStyle(FKind), ABorders.BorderColor(FKind)); }
  void Reset() { Assign(sscbsDefault, clDefault); }

private:
  ThxSpreadSheetCellStyle* FOwner;
  TkxBorder FKind;
};

// ---------------------------------------------------------------------------------------------
// Cell style

class ThxSpreadSheetCellStyle {
public:
  // Starts at the pool's default style.
  explicit ThxSpreadSheetCellStyle(IhxSpreadSheetCellStyleOwner* AOwner);
  // Starts at AHandle, without notification.
  ThxSpreadSheetCellStyle(IhxSpreadSheetCellStyleOwner* AOwner, ThxSpreadSheetCellStyleHandle* AHandle);
  virtual ~ThxSpreadSheetCellStyle();
  ThxSpreadSheetCellStyle(const ThxSpreadSheetCellStyle&) = delete;
  ThxSpreadSheetCellStyle& operator=(const ThxSpreadSheetCellStyle&) = delete;

  IhxSpreadSheetCellStyleOwner* Owner() const { return FOwner; }
  ThxSpreadSheetCellStyles& CellStyles() const { return *FOwner->GetCellStyles(); }

  // Nested updates form one edit.
  void BeginUpdate();
  void EndUpdate();
  int UpdateLockCount() const { return FUpdateLockCount; }
  // True while the last EndUpdate puts the pooled result in place of the edited copy (the owner's
  // StyleChanging then belongs to the edit whose start it heard already).
  bool IsReplacingEditedHandle() const { return FReplacingEditedHandle; }

  ThxSpreadSheetDataAlignHorz AlignHorz() const { return FHandle->AlignHorz(); }
  void SetAlignHorz(ThxSpreadSheetDataAlignHorz AValue);
  int AlignHorzIndent() const { return FHandle->AlignHorzIndent(); }
  // Clamped to 0..250.
  void SetAlignHorzIndent(int AValue);
  ThxSpreadSheetDataAlignVert AlignVert() const { return FHandle->AlignVert(); }
  void SetAlignVert(ThxSpreadSheetDataAlignVert AValue);
  ThxSpreadSheetCellStates States() const { return FHandle->States(); }
  void SetStates(ThxSpreadSheetCellStates AValue);
  bool Hidden() const { return States().Contains(csHidden); }
  void SetHidden(bool AValue) { SetState(csHidden, AValue); }
  bool Locked() const { return States().Contains(csLocked); }
  void SetLocked(bool AValue) { SetState(csLocked, AValue); }
  bool ShrinkToFit() const { return States().Contains(csShrinkToFit); }
  void SetShrinkToFit(bool AValue) { SetState(csShrinkToFit, AValue); }
  bool WordWrap() const { return States().Contains(csWordWrap); }
  void SetWordWrap(bool AValue) { SetState(csWordWrap, AValue); }
  bool QuotePrefix() const { return States().Contains(csQuotePrefix); }
  void SetQuotePrefix(bool AValue) { SetState(csQuotePrefix, AValue); }

  // The facades, made on first use.
  ThxSpreadSheetCellBrush& Brush() const;
  void SetBrush(const ThxSpreadSheetCustomBrush& AValue) { Brush().Assign(AValue); }
  ThxSpreadSheetCellDataFormat& DataFormat() const;
  void SetDataFormat(const ThxSpreadSheetCustomDataFormat& AValue) { DataFormat().Assign(AValue); }
  ThxSpreadSheetCellFont& Font() const;
  void SetFont(const ThxSpreadSheetCustomFont& AValue) { Font().Assign(AValue); }
  ThxSpreadSheetCellBorder& Borders(TkxBorder ABorder) const;
  void SetBorders(TkxBorder ABorder, const ThxSpreadSheetCellBorder& AValue) { Borders(ABorder).Assign(AValue); }

  ThxSpreadSheetCellStyleHandle* Handle() const { return FHandle.Get(); }
  void SetHandle(ThxSpreadSheetCellStyleHandle* AValue) { DoSetHandle(AValue); }
  // Whether the handle is the pool's default style; setting True switches to it, False does nothing.
  bool IsDefault() const { return FHandle.Get() == CellStyles().DefaultStyle(); }
  void SetIsDefault(bool AValue);

  // One update copying alignment, indent, brush, data format, font, states and the four borders;
  // nothing when both share the handle.
  void Assign(const ThxSpreadSheetCellStyle& AStyle);
  // The style of a cell from its column's and row's styles: the row style (the column style when
  // the row style is the default), with the top and bottom borders of the row style and the left
  // and right borders of the column style.
  void Merge(const ThxSpreadSheetCellStyle& AColumnStyle, const ThxSpreadSheetCellStyle& ARowStyle);

protected:
  // Opens the private copy (first BeginUpdate).
  virtual void CloneHandle();
  // Tells the owner that the style has a new handle.
  virtual void Changed();
  // Replaces the handle: StyleChanging first (when a handle is replaced by another), then the
  // reference swap, then Changed when no update is open.
  virtual void DoSetHandle(ThxSpreadSheetCellStyleHandle* AValue);
  // Passes the result of an edit to the owner.
  virtual void ProcessHandleChanges(ThxSpreadSheetCellStyleHandle* APrevHandle, ThxSpreadSheetCellStyleHandle* ANewHandle);
  virtual void ReleaseHandle();
  // Interns the edited copy (last EndUpdate).
  virtual void ReplaceHandle();

  void SetState(ThxSpreadSheetCellState AState, bool AValue);

  IhxSpreadSheetCellStyleOwner* FOwner;
  Ref<ThxSpreadSheetCellStyleHandle> FHandle;
  Ref<ThxSpreadSheetCellStyleHandle> FPrevHandle;
  int FUpdateLockCount = 0;
  bool FReplacingEditedHandle = false;

private:
  mutable std::unique_ptr<ThxSpreadSheetCellBrush> FBrush;
  mutable std::unique_ptr<ThxSpreadSheetCellFont> FFont;
  mutable std::unique_ptr<ThxSpreadSheetCellDataFormat> FDataFormat;
  mutable std::array<std::unique_ptr<ThxSpreadSheetCellBorder>, hxBorderCount> FBorders;
};

// Brackets an edit of a style (BeginUpdate ... EndUpdate, also on failure).
class ThxSpreadSheetCellStyleUpdate {
public:
  explicit ThxSpreadSheetCellStyleUpdate(ThxSpreadSheetCellStyle& AStyle) : FStyle(AStyle) { FStyle.BeginUpdate(); }
  ~ThxSpreadSheetCellStyleUpdate() noexcept(false) { FStyle.EndUpdate(); }
  ThxSpreadSheetCellStyleUpdate(const ThxSpreadSheetCellStyleUpdate&) = delete;
  ThxSpreadSheetCellStyleUpdate& operator=(const ThxSpreadSheetCellStyleUpdate&) = delete;

private:
  ThxSpreadSheetCellStyle& FStyle;
};

// ---------------------------------------------------------------------------------------------
// Display style

// The data bar that conditional formatting shows in a cell.
//
// Stream form: the version (1), then AxisColor, AxisPosition, Border, Color1, Color2, Position, each
// value tagged with its type as the tagged variant of the stream writer tags it: an Integer in the
// smallest of the integer kinds (tag 2 ShortInt, 3 SmallInt or 4 Integer, then 1, 2 or 4 bytes), a
// Single as tag 15 and 4 bytes. Reading stops after a version below 1.
class ThxSpreadSheetCellDataBar {
public:
  ThxSpreadSheetCellDataBar() { Reset(); }
  virtual ~ThxSpreadSheetCellDataBar() = default;

  TColor AxisColor = clNone;
  TColor Border = clNone;
  TColor Color1 = clNone;
  TColor Color2 = clNone;
  float AxisPosition = 0;
  float Position = 0;

  // Colours clNone, positions 0.
  void Reset();
  bool IsEmpty() const { return Color1 == clNone; }
  void Assign(const ThxSpreadSheetCellDataBar& ASource);

  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;
};

class ThxSpreadSheetCellDisplayStyle : public ThxSpreadSheetCellStyle {
public:
  explicit ThxSpreadSheetCellDisplayStyle(IhxSpreadSheetCellStyleOwner* AOwner);
  ThxSpreadSheetCellDisplayStyle(IhxSpreadSheetCellStyleOwner* AOwner, ThxSpreadSheetCellStyleHandle* AHandle);

  ThxSpreadSheetCellDataBar& DataBar() const { return *FDataBar; }
  int IconIndex() const { return FIconIndex; }
  void SetIconIndex(int AValue) { FIconIndex = AValue; }
  bool ShowCellValue() const { return FShowCellValue; }
  void SetShowCellValue(bool AValue) { FShowCellValue = AValue; }

  // IconIndex -1, ShowCellValue True, the data bar reset.
  void Reset();

protected:
  // Makes the data bar (called by the constructors).
  virtual std::unique_ptr<ThxSpreadSheetCellDataBar> CreateDataBar();

private:
  std::unique_ptr<ThxSpreadSheetCellDataBar> FDataBar;
  int FIconIndex = -1;
  bool FShowCellValue = true;
};

// ---------------------------------------------------------------------------------------------
// Merge helper

// Pushes what changed between two style handles (a row's or column's old and new style) into other
// cell styles, leaving everything else of those styles as it is.
class ThxSpreadSheetCellStyleMergeHelper {
public:
  // The handles are not counted: they must outlive the helper.
  ThxSpreadSheetCellStyleMergeHelper(ThxSpreadSheetCellStyleHandle* APrevStyle, ThxSpreadSheetCellStyleHandle* ANewStyle);

  // True when the handles differ in data format, font, states or borders (by handle identity).
  bool IsUpdateBestFitNeeded() const { return FIsUpdateBestFitNeeded; }
  // Within one update of ACellStyle, writes what differs between the two handles.
  void ProcessCellStyle(ThxSpreadSheetCellStyle& ACellStyle) const;

private:
  ThxSpreadSheetCellStyleHandle* FPrevStyle;
  ThxSpreadSheetCellStyleHandle* FNewStyle;
  bool FIsUpdateBestFitNeeded;
};
