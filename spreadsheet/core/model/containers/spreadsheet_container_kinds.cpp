#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"

#include "platform/core/font_metrics.h"
#include "platform/core/streams.h"
#include "platform/core/user_account.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <typeindex>

namespace {

// Whatever a stream claims, a block cannot be longer than the bytes left.
qint64 CheckedCount(hxStreamReader& AReader, qint64 ACount, qint64 AItemSize)
{
  const qint64 left = AReader.Stream().Size() - AReader.Stream().Position();
  if (ACount < 0 || ACount * AItemSize > left) hxSpreadSheetRaiseDocumentIsCorrupted();
  return ACount;
}

template <class E>
E ReadOrdinal(hxStreamReader& AReader, int AMax)
{
  const qint32 value = AReader.ReadInteger();
  if (value < 0 || value > AMax) hxSpreadSheetRaiseDocumentIsCorrupted();
  return E(value);
}

// Box sizes and corners from a file or a clipboard block can be anything an int holds: sums are
// taken in 64 bits.
// A box's width and height without overflow: a box read from a damaged block may span the whole
// int range.
qint64 BoxWidth(const TRect& R) { return qint64(R.Right) - R.Left; }
qint64 BoxHeight(const TRect& R) { return qint64(R.Bottom) - R.Top; }

TRect BoxAt(qint64 ALeft, qint64 ATop, const QSize& ASize)
{
  return TRect(hxClampToInt(ALeft), hxClampToInt(ATop), hxClampToInt(ALeft + ASize.width()), hxClampToInt(ATop + ASize.height()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Images

void hxSpreadSheetWriteImageBlock(hxStreamWriter& AWriter, const QImage& AImage)
{
  if (AImage.isNull()) {
    AWriter.WriteInteger(0);
    return;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.write(AImage);
  AWriter.WriteInteger(qint32(bytes.size()));
  AWriter.WriteRaw(bytes);
}

QString hxSpreadSheetPictureFileKind(const QByteArray& AData)
{
  const auto at = [&](qsizetype AOffset, QByteArrayView ABytes) {
    return AData.size() >= AOffset + ABytes.size() && QByteArrayView(AData).sliced(AOffset, ABytes.size()) == ABytes;
  };
  if (at(0, "\x89PNG\r\n\x1A\n")) return QStringLiteral("png");
  if (at(0, "\xFF\xD8\xFF")) return QStringLiteral("jpeg");
  if (at(0, "GIF87a") || at(0, "GIF89a")) return QStringLiteral("gif");
  if (at(0, "BM")) return QStringLiteral("bmp");
  if (at(0, QByteArrayView("II*\0", 4)) || at(0, QByteArrayView("MM\0*", 4))) return QStringLiteral("tiff");
  // EMR_HEADER (type 1) with the " EMF" signature at byte 40.
  if (at(0, QByteArrayView("\x01\0\0\0", 4)) && at(40, " EMF")) return QStringLiteral("emf");
  // A placeable metafile's key, or a plain WMF header (in memory or on disk, header size 9 words).
  if (at(0, "\xD7\xCD\xC6\x9A") || at(0, QByteArrayView("\x01\0\x09\0", 4)) || at(0, QByteArrayView("\x02\0\x09\0", 4)))
    return QStringLiteral("wmf");
  return QString();
}

void hxSpreadSheetWritePictureBlock(hxStreamWriter& AWriter, const ThxSpreadSheetSharedImageHandle* AImage)
{
  if (AImage && !AImage->Data().isEmpty() && !hxSpreadSheetPictureFileKind(AImage->Data()).isEmpty()) {
    AWriter.WriteInteger(qint32(AImage->Data().size()));
    AWriter.WriteRaw(AImage->Data());
    return;
  }
  hxSpreadSheetWriteImageBlock(AWriter, AImage ? AImage->Image() : QImage());
}

Ref<ThxSpreadSheetSharedImageHandle> hxSpreadSheetReadPictureBlock(hxStreamReader& AReader, ThxSpreadSheetSharedImages& APool)
{
  const qint64 size = CheckedCount(AReader, AReader.ReadInteger(), 1);
  if (size == 0) return Ref<ThxSpreadSheetSharedImageHandle>();
  const QByteArray bytes = AReader.ReadBytes(size);
  // PNG is lossless: its pixels are the picture (as a picture made from pixels is written). Other
  // kinds keep the file: a JPEG stays the same JPEG, a metafile keeps its drawing.
  const QString kind = hxSpreadSheetPictureFileKind(bytes);
  if (!kind.isEmpty() && kind != QLatin1String("png")) return APool.Add(bytes, kind);
  QImage image;
  if (!image.loadFromData(bytes)) return Ref<ThxSpreadSheetSharedImageHandle>();
  return APool.Add(image);
}

QImage hxSpreadSheetReadImageBlock(hxStreamReader& AReader)
{
  const qint64 size = CheckedCount(AReader, AReader.ReadInteger(), 1);
  if (size == 0) return QImage();
  QByteArray bytes = AReader.ReadBytes(size);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage image;
  // An image Qt cannot decode becomes an empty picture.
  if (!reader.read(&image)) return QImage();
  return image;
}

// ---------------------------------------------------------------------------------------------
// Brush and pen

void ThxGPBrush::SetColor(ThxAlphaColor AValue)
{
  if (FColor == AValue) return;
  FColor = AValue;
  Changed();
}

void ThxGPBrush::SetStyle(ThxGPBrushStyle AValue)
{
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void ThxGPBrush::SetGradientMode(ThxGPBrushGradientMode AValue)
{
  if (FGradientMode == AValue) return;
  FGradientMode = AValue;
  Changed();
}

void ThxGPBrush::SetGradientPoints(const std::vector<ThxGPGradientPoint>& AValue)
{
  if (FGradientPoints == AValue) return;
  FGradientPoints = AValue;
  Changed();
}

void ThxGPBrush::SetTexture(const QImage& AValue)
{
  if (FTexture == AValue) return;
  FTexture = AValue;
  Changed();
}

bool ThxGPBrush::IsEmpty() const
{
  switch (FStyle) {
    case gpbsClear: return true;
    case gpbsSolid: return (FColor >> 24) == 0;
    case gpbsTexture: return FTexture.isNull();
    case gpbsGradient: return FGradientPoints.empty() && (FColor >> 24) == 0;
  }
  return true;
}

void ThxGPBrush::Assign(const ThxGPBrush& ASource)
{
  SetColor(ASource.Color());
  SetStyle(ASource.Style());
  SetGradientMode(ASource.GradientMode());
  SetGradientPoints(ASource.GradientPoints());
  SetTexture(ASource.Texture());
}

void ThxGPBrush::LoadFromStream(hxStreamReader& AReader)
{
  SetColor(AReader.ReadCardinal());
  SetStyle(ReadOrdinal<ThxGPBrushStyle>(AReader, gpbsClear));
  SetGradientMode(ReadOrdinal<ThxGPBrushGradientMode>(AReader, gpbgmBackwardDiagonal));
  const qint64 count = CheckedCount(AReader, AReader.ReadInteger(), 8);
  std::vector<ThxGPGradientPoint> points;
  points.reserve(std::size_t(count));
  for (qint64 i = 0; i < count; ++i) {
    ThxGPGradientPoint point;
    point.Offset = AReader.ReadSingle();
    point.Color = AReader.ReadCardinal();
    if (!std::isfinite(point.Offset)) hxSpreadSheetRaiseDocumentIsCorrupted();
    points.push_back(point);
  }
  SetGradientPoints(points);
  SetTexture(hxSpreadSheetReadImageBlock(AReader));
}

void ThxGPBrush::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteCardinal(FColor);
  AWriter.WriteInteger(FStyle);
  AWriter.WriteInteger(FGradientMode);
  AWriter.WriteInteger(qint32(FGradientPoints.size()));
  for (const ThxGPGradientPoint& point : FGradientPoints) {
    AWriter.WriteSingle(point.Offset);
    AWriter.WriteCardinal(point.Color);
  }
  hxSpreadSheetWriteImageBlock(AWriter, FTexture);
}

ThxGPPen::ThxGPPen()
{
  FBrush.SetColor(0xFF000000);
  FBrush.OnChange = [this] { Changed(); };
}

void ThxGPPen::SetStyle(ThxGPPenStyle AValue)
{
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void ThxGPPen::SetWidth(float AValue)
{
  if (FWidth == AValue) return;
  FWidth = AValue;
  Changed();
}

void ThxGPPen::Assign(const ThxGPPen& ASource)
{
  SetStyle(ASource.Style());
  SetWidth(ASource.Width());
  FBrush.Assign(ASource.Brush());
}

// ---------------------------------------------------------------------------------------------
// Content objects

ThxSpreadSheetShape::ThxSpreadSheetShape(ThxCustomSpreadSheet* ASpreadSheet) : ThxSpreadSheetCustomDrawingObject(ASpreadSheet)
{
  FBrush.OnChange = [this] { Changed(); };
  FPen.OnChange = [this] { Changed(); };
}

void ThxSpreadSheetShape::SetShapeType(ThxSpreadSheetShapeType AValue)
{
  if (FShapeType == AValue) return;
  FShapeType = AValue;
  Changed();
}

void ThxSpreadSheetShape::Assign(const ThxSpreadSheetShape& ASource)
{
  SetPen(ASource.Pen());
  SetBrush(ASource.Brush());
  SetShapeType(ASource.ShapeType());
}

void ThxSpreadSheetPicture::SetCropMargins(const TRect& AValue)
{
  if (FCropMargins == AValue) return;
  FCropMargins = AValue;
  Changed();
}

void ThxSpreadSheetPicture::SetImageHandle(ThxSpreadSheetSharedImageHandle* AValue)
{
  if (FImageHandle.Get() == AValue) return;
  FImageHandle = Ref<ThxSpreadSheetSharedImageHandle>(AValue);
  Changed();
}

void ThxSpreadSheetPicture::SetImage(const QImage& AImage)
{
  if (AImage.isNull()) {
    SetImageHandle(nullptr);
    return;
  }
  const Ref<ThxSpreadSheetSharedImageHandle> handle = SpreadSheet()->SharedImages().Add(AImage);
  SetImageHandle(handle.Get());
}

void ThxSpreadSheetPicture::Assign(const ThxSpreadSheetPicture& ASource)
{
  SetCropMargins(ASource.CropMargins());
  SetImageHandle(ASource.ImageHandle());
}

ThxSpreadSheetCustomTextBox::ThxSpreadSheetCustomTextBox(ThxCustomSpreadSheet* ASpreadSheet)
  : ThxSpreadSheetCustomDrawingObject(ASpreadSheet), FFont(ASpreadSheet->CellStyles().Fonts().DefaultFont())
{
}

ThxSpreadSheetCustomTextBox::~ThxSpreadSheetCustomTextBox()
{
  FIsDestroying = true;
  FText = nullptr;
  FFont = nullptr;
}

void ThxSpreadSheetCustomTextBox::SetAlignHorz(TAlignment AValue)
{
  if (FAlignHorz == AValue) return;
  FAlignHorz = AValue;
  Changed();
}

void ThxSpreadSheetCustomTextBox::SetAlignVert(TVerticalAlignment AValue)
{
  if (FAlignVert == AValue) return;
  FAlignVert = AValue;
  Changed();
}

void ThxSpreadSheetCustomTextBox::SetAutoSize(bool AValue)
{
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  Changed();
}

void ThxSpreadSheetCustomTextBox::SetContentOffsets(const TRect& AValue)
{
  const TRect value(std::max(AValue.Left, 0), std::max(AValue.Top, 0), std::max(AValue.Right, 0), std::max(AValue.Bottom, 0));
  if (FContentOffsets == value) return;
  FContentOffsets = value;
  Changed();
}

void ThxSpreadSheetCustomTextBox::SetFont(const ThxSpreadSheetFontHandle& AValue)
{
  // A font of this workbook's pool is shared as it is; any other is interned as a copy.
  ThxSpreadSheetFonts& fonts = SpreadSheet()->CellStyles().Fonts();
  const Ref<ThxSpreadSheetFontHandle> font = AValue.Pool() == &fonts ? Ref<ThxSpreadSheetFontHandle>(const_cast<ThxSpreadSheetFontHandle*>(&AValue))
                                                                     : fonts.AddClone(&AValue);
  if (font.Get() == FFont.Get()) return;
  FFont = font;
  Changed();
}

void ThxSpreadSheetCustomTextBox::SetText(ThxSpreadSheetSharedString* AValue)
{
  if (FText.Get() == AValue) return;
  FText = Ref<ThxSpreadSheetSharedString>(AValue);
  Changed();
}

QString ThxSpreadSheetCustomTextBox::TextAsString() const { return FText ? FText->Value() : QString(); }

void ThxSpreadSheetCustomTextBox::SetTextAsString(const QString& AValue)
{
  const Ref<ThxSpreadSheetSharedString> text = SpreadSheet()->StringTable().Add(AValue);
  SetText(text.Get());
}

void ThxSpreadSheetCustomTextBox::SetWordWrap(bool AValue)
{
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  Changed();
}

void ThxSpreadSheetCustomTextBox::Assign(const ThxSpreadSheetCustomTextBox& ASource)
{
  SetAlignHorz(ASource.AlignHorz());
  SetAlignVert(ASource.AlignVert());
  SetAutoSize(ASource.AutoSize());
  SetContentOffsets(ASource.ContentOffsets());
  SetText(ASource.Text());
  if (ASource.Font()) SetFont(*ASource.Font());
  SetWordWrap(ASource.WordWrap());
}

void ThxSpreadSheetCustomTextBox::LoadFromStream(hxStreamReader& AReader, bool ACanReadContent)
{
  const quint8 alignHorz = AReader.ReadByte();
  const quint8 alignVert = AReader.ReadByte();
  if (alignHorz > taCenter || alignVert > taVerticalCenter) hxSpreadSheetRaiseDocumentIsCorrupted();
  SetAlignHorz(TAlignment(alignHorz));
  SetAlignVert(TVerticalAlignment(alignVert));
  SetAutoSize(AReader.ReadBoolean());
  TRect offsets;
  AReader.ReadRect(offsets);
  SetContentOffsets(offsets);
  SetWordWrap(AReader.ReadBoolean());
  const Ref<ThxSpreadSheetFontHandle> font = SpreadSheet()->CellStyles().Fonts().CreateFromStream(AReader);
  if (font) SetFont(*font);
  if (!ACanReadContent) return;
  if (AReader.ReadBoolean()) {
    const Ref<ThxSpreadSheetSharedString> text = SpreadSheet()->StringTable().LoadItemFromStream(AReader);
    SetText(text.Get());
  } else {
    SetText(nullptr);
  }
}

void ThxSpreadSheetCustomTextBox::SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const
{
  AWriter.WriteByte(quint8(FAlignHorz));
  AWriter.WriteByte(quint8(FAlignVert));
  AWriter.WriteBoolean(FAutoSize);
  AWriter.WriteRect(FContentOffsets);
  AWriter.WriteBoolean(FWordWrap);
  FFont->SaveToStream(AWriter);
  if (!ACanSaveContent) return;
  AWriter.WriteBoolean(FText != nullptr);
  if (FText) FText->SaveToStream(AWriter);
}

QStringList hxSpreadSheetLayoutTextLines(const hxFontDescription& AFont, const QString& AText, int AWidth)
{
  const hxFontMetrics& metrics = hxGetFontMetrics();
  QStringList result;
  QString text = AText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    if (AWidth <= 0) {
      result << paragraph;
      continue;
    }
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.TextWidth(AFont, candidate) > AWidth) {
        result << line;
        line = word;
      } else {
        line = candidate;
      }
    }
    result << line;
  }
  return result;
}

QSize ThxSpreadSheetCustomTextBox::MeasureSize(int AWidth) const
{
  const hxFontDescription font = FFont->Description();
  const QStringList lines = hxSpreadSheetLayoutTextLines(font, TextAsString(), FWordWrap ? std::max(1, AWidth) : 0);
  const hxFontMetrics& metrics = hxGetFontMetrics();
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.TextWidth(font, line));
  const int height = int(lines.size()) * metrics.Height(font);
  return QSize(FWordWrap ? AWidth : width, height);
}

QSize ThxSpreadSheetCommentTextBox::MeasureSize(int /*AWidth*/) const
{
  const hxFontDescription font = FFont->Description();
  const QStringList lines = hxSpreadSheetLayoutTextLines(font, TextAsString(), 0);
  const hxFontMetrics& metrics = hxGetFontMetrics();
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.TextWidth(font, line));
  return QSize(width, int(lines.size()) * metrics.Height(font));
}

// ---------------------------------------------------------------------------------------------
// Shape container

void ThxSpreadSheetShapeContainer::CreateSubClasses()
{
  ThxSpreadSheetContainer::CreateSubClasses();
  FShape.OnChange = [this] { ContentChanged(); };
}

void ThxSpreadSheetShapeContainer::DoAssign(const ThxSpreadSheetContainer& ASource)
{
  ThxSpreadSheetContainer::DoAssign(ASource);
  if (auto* source = dynamic_cast<const ThxSpreadSheetShapeContainer*>(&ASource)) FShape.Assign(source->Shape());
}

int ThxSpreadSheetShapeContainer::GetDrawingMargin() const
{
  return int(std::ceil(std::max(0.0f, FShape.Pen().Width()))) + 1;
}

void ThxSpreadSheetShapeContainer::LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent)
{
  ThxSpreadSheetContainer::LoadFromStream(AReader, AVersion, ACanReadContent);
  FShape.SetShapeType(ReadOrdinal<ThxSpreadSheetShapeType>(AReader, stEllipse));
  FShape.Brush().LoadFromStream(AReader);
  FShape.Pen().SetStyle(ReadOrdinal<ThxGPPenStyle>(AReader, gppsDashDotDot));
  const float width = AReader.ReadSingle();
  if (!std::isfinite(width) || width < 0 || width > 10000) hxSpreadSheetRaiseDocumentIsCorrupted();
  FShape.Pen().SetWidth(width);
  FShape.Pen().Brush().LoadFromStream(AReader);
}

void ThxSpreadSheetShapeContainer::SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const
{
  ThxSpreadSheetContainer::SaveToStream(AWriter, ACanSaveContent);
  AWriter.WriteInteger(FShape.ShapeType());
  FShape.Brush().SaveToStream(AWriter);
  AWriter.WriteInteger(FShape.Pen().Style());
  AWriter.WriteSingle(FShape.Pen().Width());
  FShape.Pen().Brush().SaveToStream(AWriter);
}

// ---------------------------------------------------------------------------------------------
// Picture container

void ThxSpreadSheetPictureContainer::CreateSubClasses()
{
  ThxSpreadSheetShapeContainer::CreateSubClasses();
  FRelativeResize = true;
  FRestrictions += crNoChangeAspectUsingCornerHandles;
  FPicture = std::make_unique<ThxSpreadSheetPicture>(SpreadSheet());
  FPicture->OnChange = [this] { ContentChanged(); };
}

void ThxSpreadSheetPictureContainer::DoAssign(const ThxSpreadSheetContainer& ASource)
{
  ThxSpreadSheetShapeContainer::DoAssign(ASource);
  if (auto* source = dynamic_cast<const ThxSpreadSheetPictureContainer*>(&ASource)) FPicture->Assign(source->Picture());
}

void ThxSpreadSheetPictureContainer::LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent)
{
  ThxSpreadSheetShapeContainer::LoadFromStream(AReader, AVersion, ACanReadContent);
  TRect margins;
  AReader.ReadRect(margins);
  FPicture->SetCropMargins(margins);
  if (AVersion >= 1) FRelativeResize = AReader.ReadBoolean();
  if (ACanReadContent) {
    const Ref<ThxSpreadSheetSharedImageHandle> image = hxSpreadSheetReadPictureBlock(AReader, SpreadSheet()->SharedImages());
    FPicture->SetImageHandle(image.Get());
  }
}

void ThxSpreadSheetPictureContainer::SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const
{
  ThxSpreadSheetShapeContainer::SaveToStream(AWriter, ACanSaveContent);
  AWriter.WriteRect(FPicture->CropMargins());
  AWriter.WriteBoolean(FRelativeResize);
  if (ACanSaveContent) hxSpreadSheetWritePictureBlock(AWriter, FPicture->ImageHandle());
}

// ---------------------------------------------------------------------------------------------
// Text box containers

std::unique_ptr<ThxSpreadSheetCustomTextBox> ThxSpreadSheetCustomTextBoxContainer::CreateTextBox()
{
  return std::make_unique<ThxSpreadSheetTextBox>(SpreadSheet());
}

std::unique_ptr<ThxSpreadSheetContainerCalculator> ThxSpreadSheetCustomTextBoxContainer::CreateCalculator()
{
  return std::make_unique<ThxSpreadSheetCustomTextBoxContainerCalculator>(this);
}

void ThxSpreadSheetCustomTextBoxContainer::CreateSubClasses()
{
  ThxSpreadSheetShapeContainer::CreateSubClasses();
  FTextBox = CreateTextBox();
  FTextBox->OnChange = [this] { ContentChanged(); };
}

void ThxSpreadSheetCustomTextBoxContainer::DoAssign(const ThxSpreadSheetContainer& ASource)
{
  ThxSpreadSheetShapeContainer::DoAssign(ASource);
  if (auto* source = dynamic_cast<const ThxSpreadSheetCustomTextBoxContainer*>(&ASource)) FTextBox->Assign(source->TextBox());
}

void ThxSpreadSheetCustomTextBoxContainer::Changed(ThxSpreadSheetContainerChanges AChanges)
{
  if (AChanges.Contains(ccAnchors) && FAutoSizeLockCount == 0 && FTextBox) FTextBox->StopAutoSize();
  ThxSpreadSheetShapeContainer::Changed(AChanges);
}

void ThxSpreadSheetCustomTextBoxContainer::DoChanged(ThxSpreadSheetContainerChanges AChanges)
{
  if (AChanges.Contains(ccContent) && FTextBox && FTextBox->AutoSize() && FAutoSizeLockCount == 0) ApplyAutoSize();
  ThxSpreadSheetShapeContainer::DoChanged(AChanges);
}

QSize ThxSpreadSheetCustomTextBoxContainer::MeasureTextBox(int AWidth) const
{
  const TRect& offsets = FTextBox->ContentOffsets();
  const qint64 across = qint64(offsets.Left) + offsets.Right;
  const qint64 down = qint64(offsets.Top) + offsets.Bottom;
  const QSize size = FTextBox->MeasureSize(hxClampToInt(AWidth - across));
  return QSize(hxClampToInt(size.width() + across), hxClampToInt(size.height() + down));
}

void ThxSpreadSheetCustomTextBoxContainer::ApplyAutoSize()
{
  ++FAutoSizeLockCount;
  struct TUnlock {
    int& Count;
    ~TUnlock() { --Count; }
  } unlock{FAutoSizeLockCount};
  const TRect r = FCalculator->CalculateBounds();
  const QSize size = MeasureTextBox(hxClampToInt(BoxWidth(r)));
  const TRect fitted = FCalculator->ValidateBounds(BoxAt(r.Left, r.Top, size));
  BeginUpdate();
  struct TEnd {
    ThxSpreadSheetContainer& C;
    ~TEnd() noexcept(false) { C.EndUpdate(); }
  } end{*this};
  if (FAnchorType == catTwoCell) SetAnchorType(catOneCell);
  FCalculator->UpdateAnchors(fitted);
}

void ThxSpreadSheetCustomTextBoxContainer::LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent)
{
  ThxSpreadSheetShapeContainer::LoadFromStream(AReader, AVersion, ACanReadContent);
  ++FAutoSizeLockCount;
  struct TUnlock {
    int& Count;
    ~TUnlock() { --Count; }
  } unlock{FAutoSizeLockCount};
  FTextBox->LoadFromStream(AReader, ACanReadContent);
}

void ThxSpreadSheetCustomTextBoxContainer::SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const
{
  ThxSpreadSheetShapeContainer::SaveToStream(AWriter, ACanSaveContent);
  FTextBox->SaveToStream(AWriter, ACanSaveContent);
}

bool ThxSpreadSheetCustomTextBoxContainerCalculator::CanApplyAutoSize(const TRect& ACurrentBounds, const TRect& ANewBounds) const
{
  return BoxWidth(ACurrentBounds) == BoxWidth(ANewBounds) && BoxHeight(ACurrentBounds) == BoxHeight(ANewBounds);
}

bool ThxSpreadSheetTextBoxContainerCalculator::CanApplyAutoSize(const TRect& ACurrentBounds, const TRect& ANewBounds) const
{
  return ThxSpreadSheetCustomTextBoxContainerCalculator::CanApplyAutoSize(ACurrentBounds, ANewBounds) ||
         (Container().TextBox().WordWrap() && BoxWidth(ACurrentBounds) != BoxWidth(ANewBounds));
}

void ThxSpreadSheetCustomTextBoxContainerCalculator::UpdateAnchors(const TRect& ABounds)
{
  ThxSpreadSheetCustomTextBoxContainer& c = Container();
  if (c.FAutoSizeLockCount > 0 || !c.TextBox().AutoSize()) {
    ThxSpreadSheetContainerCalculator::UpdateAnchors(ABounds);
    return;
  }
  const TRect current = CalculateBounds();
  if (CanApplyAutoSize(current, ABounds)) {
    ++c.FAutoSizeLockCount;
    struct TUnlock {
      int& Count;
      ~TUnlock() { --Count; }
    } unlock{c.FAutoSizeLockCount};
    const QSize size = c.MeasureTextBox(hxClampToInt(BoxWidth(ABounds)));
    const qint64 left = ABounds.Left + (qint64(ABounds.Right) - ABounds.Left - size.width()) / 2;
    const qint64 top = ABounds.Top + (qint64(ABounds.Bottom) - ABounds.Top - size.height()) / 2;
    ThxSpreadSheetContainerCalculator::UpdateAnchors(ValidateBounds(BoxAt(left, top, size)));
    return;
  }
  c.TextBox().StopAutoSize();
  ThxSpreadSheetContainerCalculator::UpdateAnchors(ABounds);
}

std::unique_ptr<ThxSpreadSheetContainerCalculator> ThxSpreadSheetTextBoxContainer::CreateCalculator()
{
  return std::make_unique<ThxSpreadSheetTextBoxContainerCalculator>(this);
}

// ---------------------------------------------------------------------------------------------
// Comment

ThxSpreadSheetCommentContainer::~ThxSpreadSheetCommentContainer()
{
  if (ThxSpreadSheetContainers* list = Containers()) list->UnregisterComment(this);
}

std::unique_ptr<ThxSpreadSheetCustomTextBox> ThxSpreadSheetCommentContainer::CreateTextBox()
{
  return std::make_unique<ThxSpreadSheetCommentTextBox>(SpreadSheet());
}

std::unique_ptr<ThxSpreadSheetContainerCalculator> ThxSpreadSheetCommentContainer::CreateCalculator()
{
  return std::make_unique<ThxSpreadSheetCustomTextBoxContainerCalculator>(this);
}

void ThxSpreadSheetCommentContainer::CreateSubClasses()
{
  ThxSpreadSheetCustomTextBoxContainer::CreateSubClasses();
  FAuthor = hxUserDisplayName();
  FTextBox->SetTextAsString(FAuthor + QStringLiteral(":\r\n"));
  FShape.Brush().SetColor(hxColorToAlphaColor(clInfoBk));
  FShape.Pen().Brush().SetColor(hxColorToAlphaColor(clWindowText));
}

void ThxSpreadSheetCommentContainer::DoAssign(const ThxSpreadSheetContainer& ASource)
{
  ThxSpreadSheetCustomTextBoxContainer::DoAssign(ASource);
  if (auto* source = dynamic_cast<const ThxSpreadSheetCommentContainer*>(&ASource)) {
    SetCell(source->Cell());
    FAuthor = source->Author();
  }
}

TRect ThxSpreadSheetCommentContainer::GetDefaultPosition(const ThxSpreadSheetCell* ACell)
{
  const ThxSpreadSheetTableView* view = ACell->View();
  const TRect area = view->MergedCells().ExpandArea(ACell->ColumnIndex(), ACell->RowIndex());
  const int left = int(view->Columns().GetPosition(area.Left));
  const int top = int(view->Rows().GetPosition(area.Top));
  const int right = left + int(view->Columns().GetDistance(area.Left, area.Right));
  const TRect r(left, top, right, top);
  return TRect(r.Right + 15, std::max(0, r.Top - 10), r.Right + 15 + 130, std::max(0, r.Top - 10) + 75);
}

void ThxSpreadSheetCommentContainer::SetCell(ThxSpreadSheetCell* AValue)
{
  if (FCell == AValue) return;
  ThxSpreadSheetContainers* list = Containers();
  if (AValue) {
    if (!FParent || static_cast<ThxSpreadSheetCustomView*>(AValue->View()) != FParent)
      throw EhxSpreadSheetError(shxErrorInvalidAnchorCell, {ThxSpreadSheetCellHelper::EncodeRefAsString(AValue)});
    if (list) {
      ThxSpreadSheetCommentContainer* other = list->FindCommentContainer(AValue);
      if (other && other != this)
        throw EhxSpreadSheetError(shxErrorCommentAlreadyExists, {ThxSpreadSheetCellHelper::EncodeRefAsString(AValue)});
    }
  }
  if (list) list->UnregisterComment(this);
  FCell = AValue;
  if (list) list->RegisterComment(this);
  Changed({ccContent});
}

void ThxSpreadSheetCommentContainer::CellRemoving(ThxSpreadSheetCell* ACell)
{
  if (ACell == FCell) {
    ThxSpreadSheetContainers* list = Containers();
    if (list) list->UnregisterComment(this);
    FCell = nullptr;
    if (list) list->Delete(this);
    return;
  }
  ThxSpreadSheetCustomTextBoxContainer::CellRemoving(ACell);
}

bool ThxSpreadSheetCommentContainer::IsCellUsed(const ThxSpreadSheetCell* ACell) const
{
  return ThxSpreadSheetCustomTextBoxContainer::IsCellUsed(ACell) || (ACell && ACell == FCell);
}

void ThxSpreadSheetCommentContainer::DoSetParent(ThxSpreadSheetCustomView* AView)
{
  const int row = FCell ? FCell->RowIndex() : -1;
  const int column = FCell ? FCell->ColumnIndex() : -1;
  SetCell(nullptr);
  ThxSpreadSheetCustomTextBoxContainer::DoSetParent(AView);
  if (row >= 0 && column >= 0) SetCell(ThxSpreadSheetCellHelper::GetCell(row, column, TableView()));
}

void ThxSpreadSheetCommentContainer::LoadFromBinaryStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent,
                                                          int AAnchorColumn, int AAnchorRow)
{
  ThxSpreadSheetCustomTextBoxContainer::LoadFromStream(AReader, AVersion, ACanReadContent);
  const qint32 column = AReader.ReadInteger();
  const qint32 row = AReader.ReadInteger();
  ThxSpreadSheetCell* cell = nullptr;
  if (column >= 0 && row >= 0) {
    const qint64 c = qint64(column) + AAnchorColumn, r = qint64(row) + AAnchorRow;
    if (c > hxSpreadSheetMaxColumnIndex || r > hxSpreadSheetMaxRowIndex) hxSpreadSheetRaiseDocumentIsCorrupted();
    cell = ThxSpreadSheetCellHelper::GetCell(int(r), int(c), TableView());
  }
  SetCell(cell);
  FAuthor = AReader.ReadWideString();
}

void ThxSpreadSheetCommentContainer::SaveToBinaryStream(hxStreamWriter& AWriter, bool ACanSaveContent, int AAnchorColumn,
                                                        int AAnchorRow) const
{
  ThxSpreadSheetCustomTextBoxContainer::SaveToStream(AWriter, ACanSaveContent);
  ThxSpreadSheetCellHelper::WriteRef(AWriter, FCell, AAnchorRow, AAnchorColumn);
  AWriter.WriteWideString(FAuthor);
}

void ThxSpreadSheetCommentContainer::LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent)
{
  LoadFromBinaryStream(AReader, AVersion, ACanReadContent, 0, 0);
}

void ThxSpreadSheetCommentContainer::SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const
{
  SaveToBinaryStream(AWriter, ACanSaveContent, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Classes by name

namespace {

struct TContainerClassEntry {
  const char* Name;
  ThxSpreadSheetContainerClass Class;
};

const TContainerClassEntry ContainerClasses[] = {
  {"ThxSpreadSheetCommentContainer", &hxSpreadSheetCreateContainer<ThxSpreadSheetCommentContainer>},
  {"ThxSpreadSheetPictureContainer", &hxSpreadSheetCreateContainer<ThxSpreadSheetPictureContainer>},
  {"ThxSpreadSheetShapeContainer", &hxSpreadSheetCreateContainer<ThxSpreadSheetShapeContainer>},
  {"ThxSpreadSheetTextBoxContainer", &hxSpreadSheetCreateContainer<ThxSpreadSheetTextBoxContainer>},
};

template <class T>
void RegisterOne(const char* AName)
{
  // A container joins its sheet's list when it is made, so it is made through its class function
  // (hxSpreadSheetContainerClassByName); the registry knows the name and the class tree.
  hxClassRegistry::Global().Register<T, ThxSpreadSheetCustomView*>(
    QString::fromLatin1(AName), [](ThxSpreadSheetCustomView*) -> std::unique_ptr<hxPersistent> { return nullptr; });
}

}  // namespace

ThxSpreadSheetContainerClass hxSpreadSheetContainerClassByName(const QString& AName)
{
  if (!hxClassRegistry::Global().InheritsFrom<ThxSpreadSheetContainer>(AName)) return nullptr;
  for (const TContainerClassEntry& entry : ContainerClasses)
    if (AName == QLatin1String(entry.Name)) return entry.Class;
  return nullptr;
}

void hxSpreadSheetRegisterContainerClasses()
{
  RegisterOne<ThxSpreadSheetCommentContainer>("ThxSpreadSheetCommentContainer");
  RegisterOne<ThxSpreadSheetPictureContainer>("ThxSpreadSheetPictureContainer");
  RegisterOne<ThxSpreadSheetShapeContainer>("ThxSpreadSheetShapeContainer");
  RegisterOne<ThxSpreadSheetTextBoxContainer>("ThxSpreadSheetTextBoxContainer");
}

void hxSpreadSheetUnregisterContainerClasses()
{
  for (const TContainerClassEntry& entry : ContainerClasses) hxClassRegistry::Global().Unregister(QString::fromLatin1(entry.Name));
}
