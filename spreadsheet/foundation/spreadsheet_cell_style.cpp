/*
 * Edits cell styles whose data sits in shared, reference-counted handles. The font, brush and
 * border facades clone the current part, change the clone and pass it to the matching collection,
 * then put the resulting handle into the owning style inside an update; number formats are looked
 * up by id or code instead. The style clones its own handle when the outermost update begins, and
 * swaps the edited clone for a handle from the style collection when it ends, notifying its owner
 * along the way. The merge helper uses the same setters to carry over just the differences between
 * two styles. Data bars are plain values with their own stream layout.
 */
#include "spreadsheet/foundation/spreadsheet_cell_style.h"

#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

// ---------------------------------------------------------------------------------------------
// Font facades

void ThxSpreadSheetCustomFont::ChangeFont(quint8 ACharset, TColor AColor, const QString& AName, TFontPitch APitch,
                                          int ASize, TFontStyles AStyle)
{
  ThxSpreadSheetFontHandle* current = GetHandle();
  // Setting equal values stops here, so it adds no font to the collection and triggers no change
  // notification.
  if (current->Charset() == ACharset && current->Color() == AColor && current->Name() == AName &&
      current->Pitch() == APitch && current->Size() == ASize && current->Style() == AStyle)
    return;
  // The current handle may be shared with other styles, so the change goes into a clone and the
  // original keeps its values.
  auto font = current->Clone();
  font->Initialize(AName, ACharset, AStyle, APitch, ASize, AColor);
  // AddFont takes over the clone. The local reference keeps the returned handle alive until
  // SetHandle has stored a reference of its own.
  const Ref<ThxSpreadSheetFontHandle> interned = FFonts->AddFont(std::move(font));
  SetHandle(interned.Get());
}

// These setters pass the other five attributes unchanged. Changing name and then size therefore
// sends two fonts through the collection, while Assign sends one.
void ThxSpreadSheetCustomFont::SetCharset(quint8 AValue) { ChangeFont(AValue, Color(), Name(), Pitch(), Size(), Style()); }
void ThxSpreadSheetCustomFont::SetColor(TColor AValue) { ChangeFont(Charset(), AValue, Name(), Pitch(), Size(), Style()); }
void ThxSpreadSheetCustomFont::SetName(const QString& AValue) { ChangeFont(Charset(), Color(), AValue, Pitch(), Size(), Style()); }
void ThxSpreadSheetCustomFont::SetPitch(TFontPitch AValue) { ChangeFont(Charset(), Color(), Name(), AValue, Size(), Style()); }
void ThxSpreadSheetCustomFont::SetSize(int AValue) { ChangeFont(Charset(), Color(), Name(), Pitch(), AValue, Style()); }
void ThxSpreadSheetCustomFont::SetStyle(TFontStyles AValue) { ChangeFont(Charset(), Color(), Name(), Pitch(), Size(), AValue); }

void ThxSpreadSheetCustomFont::Assign(const ThxSpreadSheetCustomFont& AFont)
{
  if (&AFont != this) Assign(*AFont.GetHandle());
}

void ThxSpreadSheetCustomFont::Assign(const ThxSpreadSheetFontHandle& AFont)
{
  // Copy the name first: AFont may be the current handle, which ChangeFont may release.
  const QString name = AFont.Name();
  ChangeFont(AFont.Charset(), AFont.Color(), name, AFont.Pitch(), AFont.Size(), AFont.Style());
}

void ThxSpreadSheetCustomFont::Assign(const ThxCanvasFont& AFont)
{
  // Converts a pixel height to points; a negative height gives a positive size. For example, -16
  // at 96 pixels per inch is -16 * 72 / 96 = -12, so the size is 12.
  const int size = -MulDiv(AFont.Height(), 72, AFont.PixelsPerInch);
  ChangeFont(quint8(AFont.Charset), AFont.Color, AFont.Name, AFont.Pitch, size, AFont.Style);
}

// A standalone font starts from the collection's default and holds its own reference, unlike the
// cell font, which reads through its style.
ThxSpreadSheetFont::ThxSpreadSheetFont(ThxSpreadSheetFonts* AFonts)
  : ThxSpreadSheetCustomFont(AFonts), FHandle(AFonts->DefaultFont())
{
}

void ThxSpreadSheetFont::SetHandle(ThxSpreadSheetFontHandle* AValue)
{
  // Storing the same handle again raises no Changed call.
  if (FHandle.Get() == AValue) return;
  FHandle = Ref<ThxSpreadSheetFontHandle>(AValue);
  Changed();
}

ThxSpreadSheetCellFont::ThxSpreadSheetCellFont(ThxSpreadSheetCellStyle& AOwner)
  : ThxSpreadSheetCustomFont(&AOwner.CellStyles().Fonts()), FOwner(&AOwner)
{
}

// Looks the handle up through the style on each call, so the facade stays valid when an update
// swaps the style handle.
ThxSpreadSheetFontHandle* ThxSpreadSheetCellFont::GetHandle() const { return FOwner->Handle()->Font(); }

void ThxSpreadSheetCellFont::SetHandle(ThxSpreadSheetFontHandle* AValue)
{
  // A null handle is ignored, so the style keeps the font it has.
  if (!AValue || AValue == GetHandle()) return;
  // The argument is a raw pointer, and the update below replaces style handles that may hold its
  // last reference. Being declared first, this reference also outlives the update scope.
  const Ref<ThxSpreadSheetFontHandle> keep(AValue);
  ThxSpreadSheetCellStyleUpdate update(*FOwner);
  // Handle() must be read after the update has begun: by then it is the private clone, whereas
  // before it is the shared handle used by other cells.
  FOwner->Handle()->SetFont(AValue);
}

// ---------------------------------------------------------------------------------------------
// Brush facades

void ThxSpreadSheetCustomBrush::ChangeBrush(TColor ABackgroundColor, TColor AForegroundColor, ThxSpreadSheetCellFillStyle AStyle)
{
  // Follows the same steps as ChangeFont: compare, clone, edit the clone, let the collection
  // return the handle to use, then store it.
  ThxSpreadSheetBrushHandle* current = GetHandle();
  if (current->BackgroundColor() == ABackgroundColor && current->ForegroundColor() == AForegroundColor &&
      current->Style() == AStyle)
    return;
  auto brush = current->Clone();
  brush->SetBackgroundColor(ABackgroundColor);
  brush->SetForegroundColor(AForegroundColor);
  brush->SetStyle(AStyle);
  const Ref<ThxSpreadSheetBrushHandle> interned = FBrushes->AddBrush(std::move(brush));
  SetHandle(interned.Get());
}

void ThxSpreadSheetCustomBrush::SetBackgroundColor(TColor AValue) { ChangeBrush(AValue, ForegroundColor(), Style()); }
void ThxSpreadSheetCustomBrush::SetForegroundColor(TColor AValue) { ChangeBrush(BackgroundColor(), AValue, Style()); }
void ThxSpreadSheetCustomBrush::SetStyle(ThxSpreadSheetCellFillStyle AValue) { ChangeBrush(BackgroundColor(), ForegroundColor(), AValue); }

void ThxSpreadSheetCustomBrush::Assign(const ThxSpreadSheetCustomBrush& ABrush)
{
  if (&ABrush != this) Assign(*ABrush.GetHandle());
}

void ThxSpreadSheetCustomBrush::Assign(const ThxSpreadSheetBrushHandle& ABrush)
{
  // All three values go through one ChangeBrush call, so no brushes with half of the new values
  // reach the collection.
  ChangeBrush(ABrush.BackgroundColor(), ABrush.ForegroundColor(), ABrush.Style());
}

ThxSpreadSheetCellBrush::ThxSpreadSheetCellBrush(ThxSpreadSheetCellStyle& AOwner)
  : ThxSpreadSheetCustomBrush(&AOwner.CellStyles().Brushes()), FOwner(&AOwner)
{
}

ThxSpreadSheetBrushHandle* ThxSpreadSheetCellBrush::GetHandle() const { return FOwner->Handle()->Brush(); }

void ThxSpreadSheetCellBrush::SetHandle(ThxSpreadSheetBrushHandle* AValue)
{
  // Same rules as for the cell font: null and the current handle are ignored, the argument is kept
  // alive, and the write goes to the style's clone.
  if (!AValue || AValue == GetHandle()) return;
  const Ref<ThxSpreadSheetBrushHandle> keep(AValue);
  ThxSpreadSheetCellStyleUpdate update(*FOwner);
  FOwner->Handle()->SetBrush(AValue);
}

// ---------------------------------------------------------------------------------------------
// Data format facades

void ThxSpreadSheetCustomDataFormat::SetFormatCode(const QString& AValue)
{
  if (AValue == FormatCode()) return;
  // Predefined codes are tried first, so that a code given as text gets the predefined handle and
  // its id. Any other code is added with id -1.
  const int id = FFormats->PredefinedFormats().GetIDByFormatCode(AValue);
  if (id >= 0) {
    SetFormatCodeID(id);
  } else {
    const Ref<ThxSpreadSheetFormatHandle> format = FFormats->AddFormat(AValue, -1);
    SetHandle(format.Get());
  }
}

void ThxSpreadSheetCustomDataFormat::SetFormatCodeID(int AValue)
{
  if (AValue == FormatCodeID()) return;
  ThxSpreadSheetFormatHandle* format = FFormats->PredefinedFormats().GetFormatHandleByID(AValue);
  // An unknown id raises the exception before the handle is touched, so the previous format stays
  // in place.
  if (!format) throw EhxSpreadSheetError(shxErrorInvalidFormatCodeID, {AValue});
  SetHandle(format);
}

ThxSpreadSheetCellDataFormat::ThxSpreadSheetCellDataFormat(ThxSpreadSheetCellStyle& AOwner)
  : ThxSpreadSheetCustomDataFormat(&AOwner.CellStyles().Formats()), FOwner(&AOwner)
{
}

ThxSpreadSheetFormatHandle* ThxSpreadSheetCellDataFormat::GetHandle() const { return FOwner->Handle()->DataFormat(); }

void ThxSpreadSheetCellDataFormat::SetHandle(ThxSpreadSheetFormatHandle* AValue)
{
  // As with font and brush, the reference is taken before the update starts swapping style
  // handles, and the write goes to the clone.
  if (!AValue || AValue == GetHandle()) return;
  const Ref<ThxSpreadSheetFormatHandle> keep(AValue);
  ThxSpreadSheetCellStyleUpdate update(*FOwner);
  FOwner->Handle()->SetDataFormat(AValue);
}

void ThxSpreadSheetCellDataFormat::Format(const Variant& AValue, ThxSpreadSheetCellDataType AValueType,
                                          ThxSpreadSheetNumberFormatResult& AResult) const
{
  // The format settings come from the style's owner at the time of the call; the format handle
  // does not supply them.
  GetHandle()->Format(AValue, AValueType, AResult, *FOwner->Owner()->GetFormatSettings());
}

// ---------------------------------------------------------------------------------------------
// Border facade

TColor ThxSpreadSheetCellBorder::Color() const { return FOwner->Handle()->Borders()->BorderColor(FKind); }

ThxSpreadSheetCellBorderStyle ThxSpreadSheetCellBorder::Style() const { return FOwner->Handle()->Borders()->BorderStyle(FKind); }

void ThxSpreadSheetCellBorder::Assign(ThxSpreadSheetCellBorderStyle AStyle, TColor AColor)
{
  ThxSpreadSheetBordersHandle* current = FOwner->Handle()->Borders();
  // When style and colour already match, the side's auto flag is left as it is too.
  if (current->BorderStyle(FKind) == AStyle && current->BorderColor(FKind) == AColor) return;
  // One borders handle covers all sides, so the clone carries the other sides over and just the
  // side FKind changes.
  auto borders = current->Clone();
  borders->SetBorderStyle(FKind, AStyle);
  borders->SetBorderColor(FKind, AColor);
  // A side given an explicit style or colour no longer counts as automatic.
  borders->SetBorderIsAuto(FKind, false);
  // Declared before the update, so the handle is still referenced when the update ends and the
  // edited style is looked up.
  const Ref<ThxSpreadSheetBordersHandle> interned = FOwner->CellStyles().Borders().AddBorders(std::move(borders));
  ThxSpreadSheetCellStyleUpdate update(*FOwner);
  FOwner->Handle()->SetBorders(interned.Get());
}

// ---------------------------------------------------------------------------------------------
// Cell style

ThxSpreadSheetCellStyle::ThxSpreadSheetCellStyle(IhxSpreadSheetCellStyleOwner* AOwner)
  : ThxSpreadSheetCellStyle(AOwner, AOwner->GetCellStyles()->DefaultStyle())
{
}

ThxSpreadSheetCellStyle::ThxSpreadSheetCellStyle(IhxSpreadSheetCellStyleOwner* AOwner, ThxSpreadSheetCellStyleHandle* AHandle)
  : FOwner(AOwner)
{
  // The raised count stops DoSetHandle from calling Changed on an owner that is still setting the
  // style up. StyleChanging is not called either, because there is no earlier handle.
  ++FUpdateLockCount;
  DoSetHandle(AHandle);
  --FUpdateLockCount;
}

ThxSpreadSheetCellStyle::~ThxSpreadSheetCellStyle()
{
  // The facades point back to this style and read its handle, so they must not be used once the
  // handle is released here.
  ReleaseHandle();
  for (auto& border : FBorders) border.reset();
  FDataFormat.reset();
  FFont.reset();
  FBrush.reset();
}

void ThxSpreadSheetCellStyle::BeginUpdate()
{
  // Just the outermost call clones; nested calls only count. Two nested updates take the count 1,
  // 2, 1, 0 and cost one clone and one replacement.
  if (++FUpdateLockCount == 1) CloneHandle();
}

void ThxSpreadSheetCellStyle::EndUpdate()
{
  // An EndUpdate without a matching BeginUpdate is ignored and cannot push the count below zero.
  if (FUpdateLockCount <= 0) return;
  if (--FUpdateLockCount == 0) ReplaceHandle();
}

void ThxSpreadSheetCellStyle::CloneHandle()
{
  // The original is kept for the comparison in ReplaceHandle. The count is already 1 here, so
  // DoSetHandle announces StyleChanging but holds Changed back until the update ends.
  FPrevHandle = FHandle;
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = FHandle->Clone();
  DoSetHandle(clone.release());  // the reference taken by DoSetHandle owns the clone
}

void ThxSpreadSheetCellStyle::Changed() { FOwner->StyleChanged(); }

void ThxSpreadSheetCellStyle::DoSetHandle(ThxSpreadSheetCellStyleHandle* AValue)
{
  // StyleChanging comes before the assignment, while the old handle is still in place. It is
  // skipped for the first handle and for a null one.
  if (FHandle && AValue && AValue != FHandle.Get()) FOwner->StyleChanging();
  if (FHandle.Get() == AValue) return;
  FHandle = Ref<ThxSpreadSheetCellStyleHandle>(AValue);
  // Inside an update the owner is not told about the new handle; ReplaceHandle runs with the count
  // back at 0 and so reaches this call.
  if (FUpdateLockCount == 0) Changed();
}

void ThxSpreadSheetCellStyle::ProcessHandleChanges(ThxSpreadSheetCellStyleHandle* APrevHandle,
                                                   ThxSpreadSheetCellStyleHandle* ANewHandle)
{
  FOwner->ProcessStyleChanges(APrevHandle, ANewHandle);
}

void ThxSpreadSheetCellStyle::ReleaseHandle()
{
  FPrevHandle = nullptr;
  FHandle = nullptr;
}

void ThxSpreadSheetCellStyle::ReplaceHandle()
{
  // Moving the original into a local keeps it alive until ProcessHandleChanges returns, and an
  // update begun by an owner callback can then set FPrevHandle without disturbing it.
  const Ref<ThxSpreadSheetCellStyleHandle> prev = std::move(FPrevHandle);
  // Holds the flag true while the edited clone is being replaced, and clears it on each way out,
  // including the early return and an exception.
  struct TReplacing {
    bool& Flag;
    explicit TReplacing(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TReplacing() { Flag = false; }
  } replacing(FReplacingEditedHandle);
  // An edit that ends with equal values, such as bold switched on and off again, goes back to the
  // original handle. The clone is dropped and ProcessHandleChanges is not called.
  if (!prev || FHandle.Get() == prev.Get() || FHandle->IsEqual(*prev)) {
    if (prev) DoSetHandle(prev.Get());
    return;
  }
  // Look the edited copy up first: an existing style costs no new handle.
  Ref<ThxSpreadSheetCellStyleHandle> result(CellStyles().FindStyle(*FHandle));
  // The collection gets a fresh clone because the edited one is already owned by FHandle's
  // reference count; that one is let go in the next step.
  if (!result) result = CellStyles().AddStyle(FHandle->Clone());
  DoSetHandle(result.Get());
  // Runs after the final handle is in place, so the owner sees the finished style and can compare
  // it with the previous one.
  ProcessHandleChanges(prev.Get(), result.Get());
}

void ThxSpreadSheetCellStyle::SetAlignHorz(ThxSpreadSheetDataAlignHorz AValue)
{
  // The comparison comes before the update because opening one clones the handle and notifies the
  // owner, even if nothing changes.
  if (AlignHorz() == AValue) return;
  ThxSpreadSheetCellStyleUpdate update(*this);
  FHandle->SetAlignHorz(AValue);
}

void ThxSpreadSheetCellStyle::SetAlignHorzIndent(int AValue)
{
  // The indent is limited to 0..250 before it is compared: -3 becomes 0 and 300 becomes 250, so
  // asking for 300 when it is already 250 changes nothing.
  const int clamped = AValue < 0 ? 0 : AValue > 250 ? 250 : AValue;
  if (AlignHorzIndent() == clamped) return;
  ThxSpreadSheetCellStyleUpdate update(*this);
  FHandle->SetAlignHorzIndent(clamped);
}

void ThxSpreadSheetCellStyle::SetAlignVert(ThxSpreadSheetDataAlignVert AValue)
{
  if (AlignVert() == AValue) return;
  ThxSpreadSheetCellStyleUpdate update(*this);
  FHandle->SetAlignVert(AValue);
}

void ThxSpreadSheetCellStyle::SetStates(ThxSpreadSheetCellStates AValue)
{
  if (States() == AValue) return;
  ThxSpreadSheetCellStyleUpdate update(*this);
  FHandle->SetStates(AValue);
}

void ThxSpreadSheetCellStyle::SetState(ThxSpreadSheetCellState AState, bool AValue)
{
  ThxSpreadSheetCellStates states = States();
  if (AValue)
    states.Include(AState);
  else
    states.Exclude(AState);
  // Going through SetStates means that switching a state to the value it already has opens no
  // update.
  SetStates(states);
}

ThxSpreadSheetCellBrush& ThxSpreadSheetCellStyle::Brush() const
{
  // Facades are created on first use and then kept, so a style that is merely stored costs none.
  // The cast is needed because a facade can edit the style although this accessor is const.
  if (!FBrush) FBrush = std::make_unique<ThxSpreadSheetCellBrush>(const_cast<ThxSpreadSheetCellStyle&>(*this));
  return *FBrush;
}

ThxSpreadSheetCellDataFormat& ThxSpreadSheetCellStyle::DataFormat() const
{
  if (!FDataFormat) FDataFormat = std::make_unique<ThxSpreadSheetCellDataFormat>(const_cast<ThxSpreadSheetCellStyle&>(*this));
  return *FDataFormat;
}

ThxSpreadSheetCellFont& ThxSpreadSheetCellStyle::Font() const
{
  if (!FFont) FFont = std::make_unique<ThxSpreadSheetCellFont>(const_cast<ThxSpreadSheetCellStyle&>(*this));
  return *FFont;
}

ThxSpreadSheetCellBorder& ThxSpreadSheetCellStyle::Borders(TkxBorder ABorder) const
{
  // One slot per side, filled on first use; the facade remembers its side.
  auto& border = FBorders[ABorder];
  if (!border) border = std::make_unique<ThxSpreadSheetCellBorder>(const_cast<ThxSpreadSheetCellStyle&>(*this), ABorder);
  return *border;
}

void ThxSpreadSheetCellStyle::SetIsDefault(bool AValue)
{
  // False does nothing: there is no particular style to switch to when leaving the default.
  if (AValue) SetHandle(CellStyles().DefaultStyle());
}

void ThxSpreadSheetCellStyle::Assign(const ThxSpreadSheetCellStyle& AStyle)
{
  if (&AStyle == this || AStyle.Handle() == Handle()) return;
  // The outer update turns the setters below, which open updates of their own, into nested ones,
  // so the whole copy ends in one handle replacement.
  ThxSpreadSheetCellStyleUpdate update(*this);
  SetAlignHorz(AStyle.AlignHorz());
  SetAlignHorzIndent(AStyle.AlignHorzIndent());
  SetAlignVert(AStyle.AlignVert());
  Brush().Assign(AStyle.Brush());
  DataFormat().Assign(AStyle.DataFormat());
  // Font, brush and borders are copied by value, so the new handles come from this style's own
  // collections and not from those of AStyle.
  Font().Assign(AStyle.Font());
  SetStates(AStyle.States());
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) Borders(side).Assign(AStyle.Borders(side));
}

void ThxSpreadSheetCellStyle::Merge(const ThxSpreadSheetCellStyle& AColumnStyle, const ThxSpreadSheetCellStyle& ARowStyle)
{
  // The row style has priority and the column style is used when the row has the default one.
  const ThxSpreadSheetCellStyle& source = ARowStyle.IsDefault() ? AColumnStyle : ARowStyle;
  if (AColumnStyle.Handle() == ARowStyle.Handle()) {
    // During an update FHandle must stay the private clone. Setting the shared handle directly
    // would make later edits in the same update write into it, so the values are copied instead.
    if (FUpdateLockCount > 0)
      Assign(source);
    else
      SetHandle(source.Handle());
    return;
  }
  ThxSpreadSheetCellStyleUpdate update(*this);
  Assign(source);
  // The source supplies everything first, then the borders are overridden: top and bottom follow
  // the row, left and right the column. A bold row crossing a column with a left border gives a
  // bold cell with that left border.
  Borders(bTop).Assign(ARowStyle.Borders(bTop));
  Borders(bBottom).Assign(ARowStyle.Borders(bBottom));
  Borders(bLeft).Assign(AColumnStyle.Borders(bLeft));
  Borders(bRight).Assign(AColumnStyle.Borders(bRight));
}

// ---------------------------------------------------------------------------------------------
// Data bar and display style

void ThxSpreadSheetCellDataBar::Reset()
{
  AxisColor = clNone;
  Border = clNone;
  Color1 = clNone;
  Color2 = clNone;
  AxisPosition = 0;
  Position = 0;
}

void ThxSpreadSheetCellDataBar::Assign(const ThxSpreadSheetCellDataBar& ASource)
{
  AxisColor = ASource.AxisColor;
  Border = ASource.Border;
  Color1 = ASource.Color1;
  Color2 = ASource.Color2;
  AxisPosition = ASource.AxisPosition;
  Position = ASource.Position;
}

namespace {

constexpr quint8 kSingleTag = 15;  // the tagged variant's tag of a Single

// Writes the tag by hand in front of the four-byte value, so that ReadVariant can read it back in
// ReadTaggedSingle.
void WriteTaggedSingle(hxStreamWriter& AWriter, float AValue)
{
  AWriter.WriteByte(kSingleTag);
  AWriter.WriteSingle(AValue);
}

qint32 ReadTaggedInteger(hxStreamReader& AReader) { return AReader.ReadVariant().ToInt32(); }
float ReadTaggedSingle(hxStreamReader& AReader) { return float(AReader.ReadVariant().ToDouble()); }

}  // namespace

void ThxSpreadSheetCellDataBar::SaveToStream(hxStreamWriter& AWriter) const
{
  // The leading number is what LoadFromStream checks. The fields after it carry no names, so their
  // order and number must match the reading side exactly.
  AWriter.WriteVariant(Variant(1));
  AWriter.WriteVariant(Variant(int(AxisColor)));
  WriteTaggedSingle(AWriter, AxisPosition);
  AWriter.WriteVariant(Variant(int(Border)));
  AWriter.WriteVariant(Variant(int(Color1)));
  AWriter.WriteVariant(Variant(int(Color2)));
  WriteTaggedSingle(AWriter, Position);
}

void ThxSpreadSheetCellDataBar::LoadFromStream(hxStreamReader& AReader)
{
  // A leading number below 1 leaves the fields as they were; 1 and higher are read with the same
  // layout.
  if (ReadTaggedInteger(AReader) < 1) return;
  AxisColor = ReadTaggedInteger(AReader);
  AxisPosition = ReadTaggedSingle(AReader);
  Border = ReadTaggedInteger(AReader);
  Color1 = ReadTaggedInteger(AReader);
  Color2 = ReadTaggedInteger(AReader);
  Position = ReadTaggedSingle(AReader);
}

ThxSpreadSheetCellDisplayStyle::ThxSpreadSheetCellDisplayStyle(IhxSpreadSheetCellStyleOwner* AOwner)
  : ThxSpreadSheetCellStyle(AOwner), FDataBar(CreateDataBar())
{
}

ThxSpreadSheetCellDisplayStyle::ThxSpreadSheetCellDisplayStyle(IhxSpreadSheetCellStyleOwner* AOwner,
                                                               ThxSpreadSheetCellStyleHandle* AHandle)
  : ThxSpreadSheetCellStyle(AOwner, AHandle), FDataBar(CreateDataBar())
{
}

std::unique_ptr<ThxSpreadSheetCellDataBar> ThxSpreadSheetCellDisplayStyle::CreateDataBar()
{
  return std::make_unique<ThxSpreadSheetCellDataBar>();
}

void ThxSpreadSheetCellDisplayStyle::Reset()
{
  // Resets just the display extras: no icon, value shown, empty data bar. The style handle keeps
  // its values.
  FIconIndex = -1;
  FShowCellValue = true;
  FDataBar->Reset();
}

// ---------------------------------------------------------------------------------------------
// Merge helper

ThxSpreadSheetCellStyleMergeHelper::ThxSpreadSheetCellStyleMergeHelper(ThxSpreadSheetCellStyleHandle* APrevStyle,
                                                                       ThxSpreadSheetCellStyleHandle* ANewStyle)
  : FPrevStyle(APrevStyle), FNewStyle(ANewStyle)
{
  // Format, font and borders are compared by handle address, states by value. Brush and alignment
  // differences do not ask for a new best fit.
  FIsUpdateBestFitNeeded = APrevStyle->DataFormat() != ANewStyle->DataFormat() || APrevStyle->Font() != ANewStyle->Font() ||
                           APrevStyle->States() != ANewStyle->States() || APrevStyle->Borders() != ANewStyle->Borders();
}

void ThxSpreadSheetCellStyleMergeHelper::ProcessCellStyle(ThxSpreadSheetCellStyle& ACellStyle) const
{
  // Changes between the two styles are applied attribute by attribute, so a cell keeps its own
  // values elsewhere. If the size goes from 11 to 12 and the name stays, a cell with another name
  // gets size 12 and keeps that name.
  const ThxSpreadSheetCellStyleHandle& prev = *FPrevStyle;
  const ThxSpreadSheetCellStyleHandle& next = *FNewStyle;
  // Groups the setters below into one update, so the cell's style is looked up and reported once
  // at the end.
  ThxSpreadSheetCellStyleUpdate update(ACellStyle);

  if (prev.AlignHorz() != next.AlignHorz()) ACellStyle.SetAlignHorz(next.AlignHorz());
  if (prev.AlignHorzIndent() != next.AlignHorzIndent()) ACellStyle.SetAlignHorzIndent(next.AlignHorzIndent());
  if (prev.AlignVert() != next.AlignVert()) ACellStyle.SetAlignVert(next.AlignVert());

  const ThxSpreadSheetBrushHandle& prevBrush = *prev.Brush();
  const ThxSpreadSheetBrushHandle& nextBrush = *next.Brush();
  if (prevBrush.BackgroundColor() != nextBrush.BackgroundColor())
    ACellStyle.Brush().SetBackgroundColor(nextBrush.BackgroundColor());
  if (prevBrush.ForegroundColor() != nextBrush.ForegroundColor())
    ACellStyle.Brush().SetForegroundColor(nextBrush.ForegroundColor());
  if (prevBrush.Style() != nextBrush.Style()) ACellStyle.Brush().SetStyle(nextBrush.Style());

  const ThxSpreadSheetFontHandle& prevFont = *prev.Font();
  const ThxSpreadSheetFontHandle& nextFont = *next.Font();
  ThxSpreadSheetCellFont& font = ACellStyle.Font();
  if (prevFont.Charset() != nextFont.Charset()) font.SetCharset(nextFont.Charset());
  if (prevFont.Color() != nextFont.Color()) font.SetColor(nextFont.Color());
  if (prevFont.Size() != nextFont.Size()) font.SetSize(nextFont.Size());
  if (prevFont.Name() != nextFont.Name()) font.SetName(nextFont.Name());
  if (prevFont.Pitch() != nextFont.Pitch()) font.SetPitch(nextFont.Pitch());
  if (prevFont.Style() != nextFont.Style()) {
    // Works on the cell's own set, item by item. With {bold} before and {bold, italic} after, a
    // cell with {underline} ends up with {underline, italic}: bold did not change, so it is not
    // added.
    TFontStyles style = font.Style();
    for (TFontStyle item : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
      if (prevFont.Style().Contains(item) == nextFont.Style().Contains(item)) continue;
      if (nextFont.Style().Contains(item))
        style.Include(item);
      else
        style.Exclude(item);
    }
    font.SetStyle(style);
  }

  const ThxSpreadSheetBordersHandle& prevBorders = *prev.Borders();
  const ThxSpreadSheetBordersHandle& nextBorders = *next.Borders();
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    ThxSpreadSheetCellBorder& border = ACellStyle.Borders(side);
    // Colour and line style are checked separately, so recolouring a side does not force the line
    // style on cells that have a different one.
    if (prevBorders.BorderColor(side) != nextBorders.BorderColor(side)) border.SetColor(nextBorders.BorderColor(side));
    if (prevBorders.BorderStyle(side) != nextBorders.BorderStyle(side)) border.SetStyle(nextBorders.BorderStyle(side));
  }

  // Collected in a local set and written once; states that are equal in both styles keep the
  // cell's own setting.
  ThxSpreadSheetCellStates states = ACellStyle.States();
  for (ThxSpreadSheetCellState state : {csLocked, csHidden, csShrinkToFit, csWordWrap, csQuotePrefix}) {
    if (prev.States().Contains(state) == next.States().Contains(state)) continue;
    if (next.States().Contains(state))
      states.Include(state);
    else
      states.Exclude(state);
  }
  ACellStyle.SetStates(states);

  // A number format has no parts to merge, so a changed one replaces the cell's format as a whole.
  if (prev.DataFormat() != next.DataFormat()) ACellStyle.DataFormat().SetHandle(next.DataFormat());
}
