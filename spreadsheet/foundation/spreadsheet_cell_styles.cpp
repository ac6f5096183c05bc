/*
 * Builds and interns the formatting handles of a workbook. Each attribute pool makes its default
 * handle in its constructor, and later handles arrive as new objects, as clones from another pool
 * or from a stream, and end in the pool's Add, which answers the shared handle. The style pool
 * creates the attribute pools first, since a style is put together from their handles, and tears
 * them down last. Its default style stays outside the hash, so lookups test it separately. Pooled
 * handles are found by key, so a change in place follows one order: remove, change, add again.
 */
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include "platform/core/streams.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"

#include <QFile>
#include <QImage>

// ---------------------------------------------------------------------------------------------
// Fonts

ThxSpreadSheetFonts::ThxSpreadSheetFonts(ThxSpreadSheetCellStyles* AStyles) : ThxSpreadSheetCustomStylesPool(AStyles)
{
  FDefaultFont = AddFont(CreateInitialDefaultFont());
}

std::unique_ptr<ThxSpreadSheetFontHandle> ThxSpreadSheetFonts::CreateInitialDefaultFont()
{
  auto font = std::make_unique<ThxSpreadSheetFontHandle>();
  font->Initialize(QStringLiteral("Calibri"), hxDefaultCharset, TFontStyles(), fpDefault, 11, clDefault);
  return font;
}

ThxSpreadSheetFonts::~ThxSpreadSheetFonts()
{
  // Members are destroyed only after this body, so the default's reference is dropped by hand to
  // be gone before Clear empties the pool.
  FDefaultFont = nullptr;
  Clear();
}

std::unique_ptr<ThxSpreadSheetFontHandle> ThxSpreadSheetFonts::CreateFont() const
{
  auto result = FDefaultFont->Clone();
  // DefaultFont may have taken the charset of a file's font through AdoptDefaultFont; a new font
  // starts from the default charset all the same.
  result->SetCharset(hxDefaultCharset);
  return result;
}

Ref<ThxSpreadSheetFontHandle> ThxSpreadSheetFonts::AddClone(const ThxSpreadSheetFontHandle* AFont)
{
  return AFont ? AddFont(AFont->Clone()) : nullptr;
}

Ref<ThxSpreadSheetFontHandle> ThxSpreadSheetFonts::CreateFromStream(hxStreamReader& AReader)
{
  // The handle is filled completely before it is interned, because the pool looks for an equal one
  // by its contents. If an equal font is already pooled, that one is answered.
  auto font = std::make_unique<ThxSpreadSheetFontHandle>();
  font->LoadFromStream(AReader);
  return AddFont(std::move(font));
}

// ---------------------------------------------------------------------------------------------
// Brushes

ThxSpreadSheetBrushes::ThxSpreadSheetBrushes(ThxSpreadSheetCellStyles* AStyles) : ThxSpreadSheetCustomStylesPool(AStyles)
{
  FDefaultBrush = AddBrush(std::make_unique<ThxSpreadSheetBrushHandle>());
}

ThxSpreadSheetBrushes::~ThxSpreadSheetBrushes()
{
  FDefaultBrush = nullptr;
  Clear();
}

// Copying leaves the source handle in its own pool untouched. A null brush gives null, which
// CreateStyle later turns into this pool's default.
Ref<ThxSpreadSheetBrushHandle> ThxSpreadSheetBrushes::AddClone(const ThxSpreadSheetBrushHandle* ABrush)
{
  return ABrush ? AddBrush(ABrush->Clone()) : nullptr;
}

Ref<ThxSpreadSheetBrushHandle> ThxSpreadSheetBrushes::CreateFromStream(hxStreamReader& AReader)
{
  auto brush = std::make_unique<ThxSpreadSheetBrushHandle>();
  brush->LoadFromStream(AReader);
  return AddBrush(std::move(brush));
}

// ---------------------------------------------------------------------------------------------
// Borders

ThxSpreadSheetBorders::ThxSpreadSheetBorders(ThxSpreadSheetCellStyles* AStyles) : ThxSpreadSheetCustomStylesPool(AStyles)
{
  FDefaultBorders = AddBorders(std::make_unique<ThxSpreadSheetBordersHandle>());
}

ThxSpreadSheetBorders::~ThxSpreadSheetBorders()
{
  FDefaultBorders = nullptr;
  Clear();
}

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetBorders::AddClone(const ThxSpreadSheetBordersHandle* ABorders)
{
  return ABorders ? AddBorders(ABorders->Clone()) : nullptr;
}

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetBorders::CreateFromStream(hxStreamReader& AReader)
{
  auto borders = std::make_unique<ThxSpreadSheetBordersHandle>();
  borders->LoadFromStream(AReader);
  return AddBorders(std::move(borders));
}

// ---------------------------------------------------------------------------------------------
// Formats

ThxSpreadSheetFormats::ThxSpreadSheetFormats(ThxSpreadSheetCellStyles* AStyles) : ThxSpreadSheetCustomStylesPool(AStyles)
{
  ReplacePredefinedFormats(CreatePredefinedFormats());
}

ThxSpreadSheetFormats::~ThxSpreadSheetFormats()
{
  // The list was built over a reference to this pool, so it goes first, while the pool is still
  // intact; then the default's reference, then the remaining handles.
  FPredefinedFormats.reset();
  FDefaultFormat = nullptr;
  Clear();
}

std::unique_ptr<ThxSpreadSheetPredefinedFormats> ThxSpreadSheetFormats::CreatePredefinedFormats()
{
  return std::make_unique<ThxSpreadSheetPredefinedFormats>(*this);
}

void ThxSpreadSheetFormats::ReplacePredefinedFormats(std::unique_ptr<ThxSpreadSheetPredefinedFormats> AFormats)
{
  FPredefinedFormats = std::move(AFormats);
  // Read from the member, as AFormats is empty after the move. An empty list leaves the default
  // format null.
  FDefaultFormat = Ref<ThxSpreadSheetFormatHandle>(FPredefinedFormats->Count() > 0 ? FPredefinedFormats->Items(0) : nullptr);
}

Ref<ThxSpreadSheetFormatHandle> ThxSpreadSheetFormats::AddFormat(const QString& AFormatCode, int AFormatCodeID)
{
  return Add(std::make_unique<ThxSpreadSheetFormatHandle>(AFormatCode, AFormatCodeID));
}

Ref<ThxSpreadSheetFormatHandle> ThxSpreadSheetFormats::AddClone(const ThxSpreadSheetFormatHandle* AFormat)
{
  return AFormat ? Add(AFormat->Clone()) : nullptr;
}

Ref<ThxSpreadSheetFormatHandle> ThxSpreadSheetFormats::CreateFromStream(hxStreamReader& AReader)
{
  // The stream holds the code first and the ID after it; two separate statements keep the reads in
  // that order.
  const QString code = AReader.ReadWideString();
  const int id = AReader.ReadInteger();
  return AddFormat(code, id);
}

bool ThxSpreadSheetFormats::IsCustom(const ThxSpreadSheetFormatHandle* AFormat) const
{
  if (!AFormat) return false;
  // The tests run from left to right, so Contains is reached only when a list exists. For example,
  // a handle with ID 5 that is not localized is still custom if the list does not hold that very
  // handle.
  return AFormat->FormatCodeID() < 0 || AFormat->IsLocalized() || !FPredefinedFormats ||
         !FPredefinedFormats->Contains(AFormat);
}

void ThxSpreadSheetFormats::ChangeFormatCode(ThxSpreadSheetFormatHandle* AFormat, const QString& AFormatCode)
{
  // Setting the same code again is a no-op, so the handle is not taken out and put back for
  // nothing.
  if (!AFormat || AFormat->FormatCode() == AFormatCode) return;
  // The caller holds a reference, so taking the handle out of the hash does not free it.
  const bool pooled = AFormat->Pool() == this;
  // Must come before SetFormatCode: the hash knows the handle under its old code and could not
  // find it by the new one.
  if (pooled) Remove(AFormat);
  AFormat->SetFormatCode(AFormatCode);
  if (!pooled) return;
  // Searches with the new code already set. If A changes from "0" to "0.00" and B already has
  // "0.00" and is otherwise equal, B leaves the pool and A takes its place, so pointers to A stay
  // valid.
  if (ThxSpreadSheetFormatHandle* other = Find(*AFormat)) {
    // An equal handle read from a file makes way: it lives on, unpooled, for its holders.
    Remove(other);
  }
  AddItem(AFormat);
}

// ---------------------------------------------------------------------------------------------
// Shared images

namespace {

// Empty or undecodable bytes both give a null QImage, so callers need no error path of their own.
QImage ImageFromData(const QByteArray& AData)
{
  QImage image;
  if (!AData.isEmpty() && !image.loadFromData(AData)) image = QImage();
  return image;
}

}  // namespace

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetSharedImages::Add(hxStream& AStream)
{
  QByteArray data;
  try {
    data.resize(AStream.Remaining());
    if (!data.isEmpty()) AStream.ReadBuffer(data.data(), data.size());
  } catch (const EhxException&) {
    // A read that fails midway may leave the buffer partly filled; clearing it makes the result an
    // empty image instead of a decoded fragment.
    data.clear();
  }
  return Add(ImageFromData(data));
}

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetSharedImages::Add(const QString& AFileName)
{
  QFile file(AFileName);
  QByteArray data;
  // If the file does not open, data stays empty and an empty image is interned. The file's bytes
  // are not kept in the handle, unlike in the overload that takes encoded data and a type.
  if (file.open(QIODevice::ReadOnly)) data = file.readAll();
  return Add(ImageFromData(data));
}

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetSharedImages::Add(const QImage& AImage)
{
  // The base name is spelled out because the Add overloads of this class hide the one of
  // hxInternPool.
  return hxInternPool::Add(std::make_unique<ThxSpreadSheetSharedImageHandle>(AImage));
}

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetSharedImages::Add(const QByteArray& AData, const QString& AImageType)
{
  // Without bytes the image type is dropped too, so such calls share the plain empty image
  // whatever type they name.
  if (AData.isEmpty()) return Add(QImage());
  // Lower case makes "PNG" and "png" the same type, so the spelling alone does not keep two
  // handles apart.
  return hxInternPool::Add(std::make_unique<ThxSpreadSheetSharedImageHandle>(ImageFromData(AData), AData, AImageType.toLower()));
}

// ---------------------------------------------------------------------------------------------
// Cell styles

ThxSpreadSheetCellStyles::ThxSpreadSheetCellStyles()
{
  // The four pools must exist before CreateDefaultStyle, which reads their default handles through
  // CreateStyle.
  FFonts = CreateFonts();
  FBrushes = CreateBrushes();
  FFormats = CreateFormats();
  FBorders = CreateBorders();
  FDefaultStyle = Ref<ThxSpreadSheetCellStyleHandle>(CreateDefaultStyle().release());
  FDefaultStyle->Key();
  // Registered last, so that a notification finds the pools and the default style complete.
  TkxFormatController::Instance().AddListener(this);
}

ThxSpreadSheetCellStyles::~ThxSpreadSheetCellStyles()
{
  // Unregistered first, so that no format change reaches a pool that is being taken apart. The
  // styles go next, since they use handles of the four pools, and the pools follow.
  TkxFormatController::Instance().RemoveListener(this);
  FDefaultStyle = nullptr;
  Clear();
  FBorders.reset();
  FBrushes.reset();
  FFormats.reset();
  FFonts.reset();
}

std::unique_ptr<ThxSpreadSheetBorders> ThxSpreadSheetCellStyles::CreateBorders()
{
  return std::make_unique<ThxSpreadSheetBorders>(this);
}

std::unique_ptr<ThxSpreadSheetBrushes> ThxSpreadSheetCellStyles::CreateBrushes()
{
  return std::make_unique<ThxSpreadSheetBrushes>(this);
}

std::unique_ptr<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyles::CreateDefaultStyle()
{
  auto style = CreateStyle();
  style->SetIsDefault(true);
  return style;
}

std::unique_ptr<ThxSpreadSheetFonts> ThxSpreadSheetCellStyles::CreateFonts()
{
  return std::make_unique<ThxSpreadSheetFonts>(this);
}

std::unique_ptr<ThxSpreadSheetFormats> ThxSpreadSheetCellStyles::CreateFormats()
{
  return std::make_unique<ThxSpreadSheetFormats>(this);
}

ThxSpreadSheetFontHandle* ThxSpreadSheetCellStyles::AdoptDefaultFont(ThxSpreadSheetFontHandle* AFont)
{
  ThxSpreadSheetFontHandle* defaultFont = FFonts->DefaultFont();
  if (!defaultFont || !AFont || AFont == defaultFont) return AFont;
  // The default font is pooled: take it out, change it and put it back in place of AFont, so that
  // the pool never holds an item under a stale key nor two equal items.
  const Ref<ThxSpreadSheetFontHandle> keepDefault(defaultFont);
  // Both references keep the fonts alive through the removals below: AFont may have no other
  // holder, and it is still read after the first Remove.
  const Ref<ThxSpreadSheetFontHandle> keepFont(AFont);
  FFonts->Remove(defaultFont);
  defaultFont->Assign(*AFont);
  // After Assign the two fonts are equal, so AFont has to leave before the default font is added
  // again. Holders of AFont keep an unpooled handle and should switch to the returned one.
  FFonts->Remove(AFont);
  FFonts->AddItem(defaultFont);
  // The default style still points to the same font object, so no setter has told it that the
  // font's contents changed.
  if (FDefaultStyle && !FDefaultStyle->Pool()) FDefaultStyle->Changed();
  return defaultFont;
}

void ThxSpreadSheetCellStyles::SetDefaultFontLooks(const ThxSpreadSheetFontHandle& ALooks)
{
  // Interning first yields either a new handle, an equal font already pooled, or the default font
  // itself. In the last case AdoptDefaultFont returns at once and nothing changes.
  const Ref<ThxSpreadSheetFontHandle> pooled = FFonts->AddFont(ALooks.Clone());
  AdoptDefaultFont(pooled.Get());
}

std::unique_ptr<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyles::CreateStyle(ThxSpreadSheetFontHandle* AFont,
                                                                                     ThxSpreadSheetFormatHandle* AFormat,
                                                                                     ThxSpreadSheetBordersHandle* ABorders,
                                                                                     ThxSpreadSheetBrushHandle* ABrush) const
{
  auto style = std::make_unique<ThxSpreadSheetCellStyleHandle>();
  style->SetFont(AFont ? AFont : FFonts->DefaultFont());
  style->SetDataFormat(AFormat ? AFormat : FFormats->DefaultFormat());
  style->SetBorders(ABorders ? ABorders : FBorders->DefaultBorders());
  style->SetBrush(ABrush ? ABrush : FBrushes->DefaultBrush());
  return style;
}

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetCellStyles::FindStyle(const ThxSpreadSheetCellStyleHandle& ACandidate) const
{
  // The default style is not in the hash, so Find alone would miss it. Comparing keys first
  // rejects most candidates cheaply; IsEqual then settles styles that merely share a key.
  if (FDefaultStyle && FDefaultStyle->Key() == ACandidate.Key() && FDefaultStyle->IsEqual(ACandidate))
    return FDefaultStyle.Get();
  return Find(ACandidate);
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyles::AddStyle(std::unique_ptr<ThxSpreadSheetCellStyleHandle> AStyle)
{
  if (!AStyle) return nullptr;
  // Without this test a style equal to the default would be pooled as a second, separate handle,
  // and comparing pointers with DefaultStyle would fail for it.
  if (FDefaultStyle && FDefaultStyle->Key() == AStyle->Key() && FDefaultStyle->IsEqual(*AStyle))
    return FDefaultStyle;  // AStyle is freed
  return Add(std::move(AStyle));
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyles::AddClone(const ThxSpreadSheetCellStyleHandle* AStyle)
{
  if (!AStyle) return nullptr;
  // The local references hold the four interned handles until the new style has been built over
  // them. An attribute missing in the source gives null here and so takes this workbook's default.
  const Ref<ThxSpreadSheetFontHandle> font = FFonts->AddClone(AStyle->Font());
  const Ref<ThxSpreadSheetBrushHandle> brush = FBrushes->AddClone(AStyle->Brush());
  const Ref<ThxSpreadSheetBordersHandle> borders = FBorders->AddClone(AStyle->Borders());
  const Ref<ThxSpreadSheetFormatHandle> format = FFormats->AddClone(AStyle->DataFormat());
  auto style = CreateStyle(font.Get(), format.Get(), borders.Get(), brush.Get());
  style->AssignAttributes(*AStyle);
  return AddStyle(std::move(style));
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyles::CreateStyleFromStream(hxStreamReader& AReader)
{
  // The order of these statements is the order of the data in the stream. Moving the calls into
  // the argument list of CreateStyle would leave their order to the compiler.
  const Ref<ThxSpreadSheetFontHandle> font = FFonts->CreateFromStream(AReader);
  const Ref<ThxSpreadSheetBrushHandle> brush = FBrushes->CreateFromStream(AReader);
  const Ref<ThxSpreadSheetBordersHandle> borders = FBorders->CreateFromStream(AReader);
  const Ref<ThxSpreadSheetFormatHandle> format = FFormats->CreateFromStream(AReader);
  auto style = CreateStyle(font.Get(), format.Get(), borders.Get(), brush.Get());
  style->LoadFromStream(AReader);
  return AddStyle(std::move(style));
}

void ThxSpreadSheetCellStyles::AssignDefaultStyle(const ThxSpreadSheetCellStyleHandle& ASource)
{
  if (!FDefaultStyle || &ASource == FDefaultStyle.Get()) return;
  // The default style lives outside the hash: changing it only needs a new key.
  FDefaultStyle->Assign(ASource);
  FDefaultStyle->Key();
}

void ThxSpreadSheetCellStyles::FormatChanged()
{
  // Refreshed before the callback, so that a handler already sees the new built-in formats.
  FFormats->PredefinedFormats().Refresh();
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// Style handle list

int ThxSpreadSheetCellStyleHandleList::IndexOf(const ThxSpreadSheetCellStyleHandle* AItem) const
{
  // Compares handles by identity, not by contents, and answers the first match, or -1 if there is
  // none.
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Get() == AItem) return int(i);
  return -1;
}

int ThxSpreadSheetCellStyleHandleList::Add(ThxSpreadSheetCellStyleHandle* AItem)
{
  FItems.emplace_back(AItem);
  return Count() - 1;
}

void ThxSpreadSheetCellStyleHandleList::Insert(int AIndex, ThxSpreadSheetCellStyleHandle* AItem)
{
  // AIndex runs from 0 to Count(); Count() itself appends.
  FItems.insert(FItems.begin() + AIndex, Ref<ThxSpreadSheetCellStyleHandle>(AItem));
}

// AIndex must lie between 0 and Count() - 1; the caller ensures it, as Remove does by testing the
// result of IndexOf.
void ThxSpreadSheetCellStyleHandleList::Delete(int AIndex) { FItems.erase(FItems.begin() + AIndex); }

// Drops one occurrence only and answers the index it had, or -1. Removing A from A, B, A answers 0
// and leaves B, A.
int ThxSpreadSheetCellStyleHandleList::Remove(const ThxSpreadSheetCellStyleHandle* AItem)
{
  const int index = IndexOf(AItem);
  if (index >= 0) Delete(index);
  return index;
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCellStyleHandleList::Extract(const ThxSpreadSheetCellStyleHandle* AItem)
{
  const int index = IndexOf(AItem);
  if (index < 0) return nullptr;
  // Moved out before the erase, so the handle survives even when the list held its last reference.
  Ref<ThxSpreadSheetCellStyleHandle> result = std::move(FItems[std::size_t(index)]);
  FItems.erase(FItems.begin() + index);
  return result;
}
