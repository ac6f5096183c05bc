/*
 * Builds a PDF document as a graph of objects (catalog, pages, contents, fonts, images, patterns)
 * and writes it to a stream as numbered objects with a cross-reference table. PopulateExportList
 * collects the objects in an ordered list, their place in it gives the number, and SaveTo then
 * sends them through the writer. Links are made from numbers, so an object must be numbered before
 * another one that refers to it is written. BeginSave, WritePage and EndSave run in that order and
 * share one save state. Pages can go out one at a time because the resources they share are
 * written after them.
 */
#include "printing/pdf/pdf_file.h"

#include "printing/pdf/pdf_fonts.h"
#include "printing/pdf/pdf_jpeg.h"
#include "printing/pdf/pdf_page_content.h"
#include "printing/pdf/pdf_security.h"
#include "printing/pdf/pdf_signature.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/crypto.h"

#include <QPainter>
#include <QTimeZone>

#include <cmath>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace {

QString ObjectHeaderLine(int AIndex) { return QStringLiteral("%1 0 obj").arg(AIndex); }

}  // namespace

namespace {

// Writes AValue with four decimals ("-0.0000" as "0.0000") into ABuffer (at least 32 bytes) and
// returns its length, or 0 when the value needs the general conversion: a value whose fifth
// decimal is too close to a half for the scaled rounding to be sure, or one out of range.
int FormatPDFNumber(double AValue, char* ABuffer)
{
  // The negated comparison also turns away NaN, for which a plain ">= 1e12" would be false. The
  // limit keeps the scaled value below 1e16, which fits a qint64.
  if (!(std::abs(AValue) < 1e12)) return 0;
  const double scaled = AValue * 10000.0;
  const double rounded = std::round(scaled);
  // An example: 0.12345 scales to about 1234.5, and the tiny error of the multiplication could tip
  // it either way, so the general conversion decides.
  if (std::abs(std::abs(scaled - rounded) - 0.5) < 1e-3) return 0;
  qint64 units = qint64(rounded);
  // The sign is taken after rounding: -0.00001 becomes 0 units and is written without a minus.
  const bool negative = units < 0;
  if (negative) units = -units;
  char digits[24];
  int n = 0;
  // Collects the digits from the last to the first, at least five of them so that one is left
  // before the point: 0.05 is 500 units, padded to 00500 and written as "0.0500".
  do {
    digits[n++] = char('0' + units % 10);
    units /= 10;
  } while (units > 0 || n < 5);
  int length = 0;
  if (negative) ABuffer[length++] = '-';
  for (int i = n - 1; i >= 4; --i) ABuffer[length++] = digits[i];
  ABuffer[length++] = '.';
  for (int i = 3; i >= 0; --i) ABuffer[length++] = digits[i];
  return length;
}

}  // namespace

// Tries the fast conversion first; a length of 0 means that it declined, and the slower one then
// produces the same form with four decimals.
QString hxPDFNumber(double AValue)
{
  char buffer[hxPDFNumberBufferSize];
  if (const int length = FormatPDFNumber(AValue, buffer)) return QString::fromLatin1(buffer, length);
  QString text = QString::number(AValue, 'f', 4);
  if (text == QLatin1String("-0.0000")) text = QStringLiteral("0.0000");
  return text;
}

// Writes no terminating zero, so the caller must go by the returned length. ABuffer needs room for
// hxPDFNumberBufferSize bytes, the length at which the text of the general conversion is cut.
int hxPDFFormatNumber(double AValue, char* ABuffer)
{
  if (const int length = FormatPDFNumber(AValue, ABuffer)) return length;
  const QByteArray text = hxPDFNumber(AValue).toLatin1().left(hxPDFNumberBufferSize);
  std::memcpy(ABuffer, text.constData(), size_t(text.size()));
  return int(text.size());
}

void hxPDFAppendNumber(QByteArray& ATo, double AValue)
{
  char buffer[hxPDFNumberBufferSize];
  ATo.append(buffer, hxPDFFormatNumber(AValue, buffer));
}

// --- Objects

ThxPSPDFCustomObject::~ThxPSPDFCustomObject() = default;

void ThxPSPDFCustomObject::WriteObjectBegin(ThxPSPDFWriter& AWriter) { AWriter.BeginObject(this); }
void ThxPSPDFCustomObject::WriteObjectEnd(ThxPSPDFWriter& AWriter) { AWriter.EndObject(); }

// Lists the object and, if it has a stream, a separate object for the stream's length right behind
// it. The length is known only after the content has been compressed and encrypted, and the place
// in the list makes sure that it is written later than the stream. An object already listed keeps
// its length object, to which its header may already link.
void ThxPSPDFCustomObject::PopulateExportList(ThxPSPDFObjectList& AList)
{
  if (!AList.Add(this)) return;
  if (GetStreamType() != pstNone) {
    FContentStreamLength = std::make_unique<ThxPSPDFLength>();
    AList.Add(FContentStreamLength.get());
  }
}

// Writes the object's frame, its dictionary and, if there is one, its stream. The object must be
// numbered, and one with a stream must have gone through PopulateExportList, which makes the
// length object linked here.
void ThxPSPDFCustomObject::SaveTo(ThxPSPDFWriter& AWriter)
{
  WriteObjectBegin(AWriter);
  // Ends the object when the function is left by an exception too. EndObject also takes the writer
  // out of its stream mode, so that the file end written after a failure goes to the file and not
  // to the stream buffer.
  struct TEnd {
    ThxPSPDFCustomObject* Object;
    ThxPSPDFWriter& Writer;
    ~TEnd() { Object->WriteObjectEnd(Writer); }
  } end{this, AWriter};
  AWriter.BeginParamsSet();
  WriteHeader(AWriter);
  if (GetStreamType() != pstNone) {
    // A link instead of a number: EndStream fills in the value, and the length object writes it
    // afterwards.
    AWriter.WriteString(QStringLiteral("/Length ") + ThxPSPDFWriter::MakeLinkToObject(FContentStreamLength.get()));
    AWriter.WriteStreamFilter(GetStreamType());
    AWriter.EndParamsSet();
    AWriter.BeginStream(GetStreamType());
    WriteContent(AWriter);
    AWriter.EndStream();
  } else {
    AWriter.EndParamsSet();
  }
}

void ThxPSPDFObject::WriteHeader(ThxPSPDFWriter& AWriter)
{
  if (!GetType().isEmpty()) AWriter.WriteString(QStringLiteral("/Type ") + GetType());
  if (!GetSubType().isEmpty()) AWriter.WriteString(QStringLiteral("/Subtype ") + GetSubType());
}

// Returns true only for an object that is new to the list. The set answers that quickly, while the
// vector keeps the order from which the object numbers come.
bool ThxPSPDFObjectList::Add(ThxPSPDFCustomObject* AObject)
{
  if (!AObject || !FSet.insert(AObject).second) return false;
  FItems.push_back(AObject);
  return true;
}

void ThxPSPDFObjectList::SaveTo(ThxPSPDFWriter& AWriter)
{
  for (ThxPSPDFCustomObject* object : FItems) object->SaveTo(AWriter);
}

// The body is a bare number without a dictionary, hence its own SaveTo. It must run after the
// stream's owner was written, as EndStream sets Length.
void ThxPSPDFLength::SaveTo(ThxPSPDFWriter& AWriter)
{
  WriteObjectBegin(AWriter);
  AWriter.WriteString(QString::number(Length));
  WriteObjectEnd(AWriter);
}

// The lines are written as they stand, so whoever fills HeaderLines must supply finished PDF
// syntax.
void ThxPSPDFStreamObject::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  for (const QString& line : HeaderLines) AWriter.WriteString(line);
}

void ThxPSPDFStreamObject::WriteContent(ThxPSPDFWriter& AWriter) { AWriter.WriteBytes(Data); }

void ThxPSPDFDocumentInfo::WriteHeader(ThxPSPDFWriter& AWriter)
{
  const std::pair<const char*, const QString*> texts[] = {{"/Title ", &Title},       {"/Author ", &Author},
                                                          {"/Subject ", &Subject},   {"/Producer ", &Producer},
                                                          {"/Keywords ", &Keywords}, {"/Creator ", &Creator}};
  // Texts go out as UTF-16, which keeps characters outside the ANSI code page. An empty one still
  // gets its key, with "()" as value.
  for (const auto& [key, value] : texts) AWriter.WriteString(QLatin1String(key) + AWriter.EncodeObjectString(*value, true));
  if (Created.isValid()) {
    const QDateTime local = Created.toLocalTime();
    // The offset in force at the creation time, in seconds, so summer time follows that date and
    // not today's. For 19800 seconds the code below gives 19800 / 3600 = 5 and 19800 % 3600 / 60 =
    // 30, written as +05'30'. The sign is set apart and both divisions use the absolute value.
    const int offset = QTimeZone::systemTimeZone().offsetFromUtc(local);
    QString date = QStringLiteral("D:") + local.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (offset == 0)
      date += QLatin1Char('Z');
    else
      date += QStringLiteral("%1%2'%3'")
                  .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                  .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                  .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    AWriter.WriteString(QStringLiteral("/CreationDate ") + AWriter.EncodeObjectString(date, false));
  }
}

ThxPSPDFImage::ThxPSPDFImage(const QImage& AImage, int AJPEGQuality) { SetPixels(AImage, AJPEGQuality); }

ThxPSPDFImage::~ThxPSPDFImage() = default;

// Splits the picture into three colour bytes per pixel and, if needed, a soft mask with one alpha
// byte per pixel. Rows follow each other without padding, so a picture of 3 by 2 pixels takes 18
// and 6 bytes.
void ThxPSPDFImage::SetPixels(const QImage& AImage, int AJPEGQuality)
{
  // The colours as they are (not premultiplied); the alpha values go to the soft mask, so that what
  // lies under a transparent part of the picture shows through it.
  const bool alpha = AImage.hasAlphaChannel();
  // Both formats have 32 bits per pixel, which is what allows the rows to be read as QRgb below.
  const QImage image = AImage.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  Width = image.width();
  Height = image.height();
  QByteArray mask;
  bool opaque = true;
  if (alpha) mask.resize(qsizetype(Width) * Height);
  Pixels.resize(qsizetype(Width) * Height * 3);
  char* out = Pixels.data();
  for (int y = 0; y < Height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < Width; ++x) {
      *out++ = char(qRed(line[x]));
      *out++ = char(qGreen(line[x]));
      *out++ = char(qBlue(line[x]));
    }
    if (alpha) {
      char* m = mask.data() + qsizetype(y) * Width;
      for (int x = 0; x < Width; ++x) {
        m[x] = char(qAlpha(line[x]));
        opaque = opaque && qAlpha(line[x]) == 255;
      }
    }
  }
  // A picture with an alpha channel whose values are all 255 needs no mask and gets none.
  if (alpha && !opaque) {
    FSoftMask = std::make_unique<ThxPSPDFStreamObject>();
    // The mask is not a JPEG stream even when the colours are, so it can be deflated and its alpha
    // values stay exact.
    FSoftMask->StreamType = pstImage;
    FSoftMask->HeaderLines = {QStringLiteral("/Type /XObject"), QStringLiteral("/Subtype /Image"), QStringLiteral("/Width %1").arg(Width),
                              QStringLiteral("/Height %1").arg(Height), QStringLiteral("/ColorSpace/DeviceGray/BitsPerComponent 8")};
    FSoftMask->Data = mask;
  }
  // A negative quality asks for exact pixels. An empty picture also stays with its (empty) pixels
  // and is not passed to the encoder.
  if (AJPEGQuality >= 0 && Width > 0 && Height > 0) {
    JPEG = hxPDFEncodeJPEG(image, AJPEGQuality);
    JPEGComponents = 3;
    // WriteContent takes the JPEG data when there is some, so the raw pixels would just hold
    // memory.
    Pixels.clear();
  }
}

// Embeds the given JPEG file unchanged if its frame header can be read and it has one or three
// components, which avoids a second lossy encoding. The size then comes from the file, not from
// AImage. Anything else, such as a file with four components, is made from the pixels of AImage.
ThxPSPDFImage::ThxPSPDFImage(const QImage& AImage, const QByteArray& AJPEG, int AJPEGQuality)
{
  int width = 0, height = 0, components = 0;
  if (hxPDFReadJPEGFrame(AJPEG, width, height, components) && (components == 1 || components == 3)) {
    Width = width;
    Height = height;
    JPEG = AJPEG;
    JPEGComponents = components;
    return;
  }
  SetPixels(AImage, AJPEGQuality);
}

// The mask is an object of its own and needs a number, since the image's header links to it.
void ThxPSPDFImage::PopulateExportList(ThxPSPDFObjectList& AList)
{
  ThxPSPDFObject::PopulateExportList(AList);
  if (FSoftMask) FSoftMask->PopulateExportList(AList);
}

// Walks through the marker segments up to the frame header and reads the size and component count
// from there, without decoding the picture. The output values count only if the result is true:
// they may already be set when the last check fails.
bool hxPDFReadJPEGFrame(const QByteArray& AData, int& AWidth, int& AHeight, int& AComponents)
{
  const auto byte = [&](qsizetype AAt) { return uchar(AData[AAt]); };
  if (AData.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  qsizetype at = 2;
  // Four bytes are needed for the marker and the length behind it.
  while (at + 4 <= AData.size()) {
    if (byte(at) != 0xFF) return false;
    const uchar marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone, with no length behind them, so just their two bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end or the scan before any frame header
    // The high byte comes first, and the length counts its own two bytes but not the marker: bytes
    // 00 11 mean 17, so the next marker is 2 + 17 = 19 bytes further on.
    const int length = byte(at + 2) << 8 | byte(at + 3);
    if (length < 2 || at + 2 + length > AData.size()) return false;
    // Frame headers: baseline, extended and progressive Huffman (arithmetic coding and lossless are
    // left to the pixels: not every reader decodes them).
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      // Length (2), precision (1), height (2), width (2) and component count (1) make 8 bytes;
      // this check keeps the reads below inside the segment.
      if (length < 8) return false;
      AHeight = byte(at + 5) << 8 | byte(at + 6);
      AWidth = byte(at + 7) << 8 | byte(at + 8);
      AComponents = byte(at + 9);
      // Requires 8 bits per sample, a real size and three bytes for each component: with 3
      // components the segment needs at least 8 + 9 = 17 bytes.
      return byte(at + 4) == 8 && AWidth > 0 && AHeight > 0 && length >= 8 + 3 * AComponents;
    }
    // The remaining frame types are refused. C4, C8 and CC lie in the same range but are not frame
    // headers, so they are skipped like other segments.
    if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return false;
    at += 2 + length;
  }
  return false;
}

// The colour space has to match the data: one component is possible only for a JPEG file taken
// over as it is, while pictures made from pixels are RGB.
void ThxPSPDFImage::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  AWriter.WriteString(QStringLiteral("/Width %1").arg(Width));
  AWriter.WriteString(QStringLiteral("/Height %1").arg(Height));
  if (JPEGComponents == 1)
    AWriter.WriteString(QStringLiteral("/ColorSpace/DeviceGray/BitsPerComponent 8"));
  else
    AWriter.WriteString(QStringLiteral("/ColorSpace/DeviceRGB/BitsPerComponent 8"));
  if (FSoftMask) AWriter.WriteString(QStringLiteral("/SMask ") + ThxPSPDFWriter::MakeLinkToObject(FSoftMask.get()));
}

void ThxPSPDFImage::WriteContent(ThxPSPDFWriter& AWriter) { AWriter.WriteBytes(JPEG.isEmpty() ? Pixels : JPEG); }

ThxPSPDFCustomPattern::ThxPSPDFCustomPattern(ThxPSPDFPatternList& AOwner, double APatternWidth, double APatternHeight)
  : FOwner(AOwner), FPatternWidth(APatternWidth), FPatternHeight(APatternHeight)
{
}

// Makes the content at the first call and keeps it, since pattern comparisons ask for it
// repeatedly. A separate flag marks it as made, so that empty content is not made again. Whatever
// the content depends on must be set before the first call.
const QByteArray& ThxPSPDFCustomPattern::ContentData() const
{
  if (!FContentDataMade) {
    FContentData = GetContentData();
    FContentDataMade = true;
  }
  return FContentData;
}

// Reduces the origin to a place within one tile, measured on the page, that is in pattern size
// times scale. A width of 6 at scale 2 gives a step of 12: an origin of 25 becomes 1, and -5
// becomes 7.
QPointF ThxPSPDFCustomPattern::TileOrigin() const
{
  // Written with four decimals: origins that differ by less, or by whole tiles, tile alike.
  auto wrap = [](double AValue, double AStep) {
    if (AStep <= 0) return AValue;
    double r = std::fmod(AValue, AStep);
    if (r < 0) r += AStep;
    if (AStep - r < 5e-5) r = 0;
    return r;
  };
  return QPointF(wrap(FOrigin.x(), FPatternWidth * FScaleFactor), wrap(FOrigin.y(), FPatternHeight * FScaleFactor));
}

// Compares scale and reduced origin; the tolerance of the origin is one unit of the last decimal
// written.
bool ThxPSPDFCustomPattern::SamePlacement(const ThxPSPDFCustomPattern& APattern) const
{
  if (std::abs(FScaleFactor - APattern.FScaleFactor) > 1e-9) return false;
  const QPointF a = TileOrigin(), b = APattern.TileOrigin();
  return std::abs(a.x() - b.x()) < 1e-4 && std::abs(a.y() - b.y()) < 1e-4;
}

// The general test: same drawing, same tile size and same placement. The brush and image patterns
// replace it with tests on their own fields, which need no content to be generated.
bool ThxPSPDFCustomPattern::Compare(const ThxPSPDFCustomPattern& APattern) const
{
  return ContentData() == APattern.ContentData() && std::abs(FPatternWidth - APattern.FPatternWidth) < 1e-9 &&
         std::abs(FPatternHeight - APattern.FPatternHeight) < 1e-9 && SamePlacement(APattern);
}

// The box and the steps are in unscaled pattern units, and the matrix scales and moves them onto
// the page. Steps equal to the box make the tiles touch without gaps or overlap.
void ThxPSPDFCustomPattern::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  const QString s = hxPDFNumber(FScaleFactor);
  const QPointF origin = TileOrigin();
  AWriter.WriteString(QStringLiteral("/PatternType 1"));
  AWriter.WriteString(QStringLiteral("/PaintType 1"));
  AWriter.WriteString(QStringLiteral("/TilingType 1"));
  AWriter.WriteString(QStringLiteral("/BBox [0 0 %1 %2]").arg(hxPDFNumber(FPatternWidth), hxPDFNumber(FPatternHeight)));
  AWriter.WriteString(QStringLiteral("/Matrix [%1 0.0000 0.0000 %1 %2 %3]").arg(s, hxPDFNumber(origin.x()), hxPDFNumber(origin.y())));
  AWriter.WriteString(QStringLiteral("/XStep ") + hxPDFNumber(FPatternWidth));
  AWriter.WriteString(QStringLiteral("/YStep ") + hxPDFNumber(FPatternHeight));
  AWriter.WriteString(QStringLiteral("/Resources"));
  AWriter.WriteString(QStringLiteral("<<"));
  WriteResources(AWriter);
  AWriter.WriteString(QStringLiteral(">>"));
}

void ThxPSPDFCustomPattern::WriteContent(ThxPSPDFWriter& AWriter) { AWriter.WriteBytes(ContentData()); }

ThxPSPDFBrushPattern::ThxPSPDFBrushPattern(ThxPSPDFPatternList& AOwner, ThxPSBrushStyle AStyle, TColor AColor)
  : ThxPSPDFCustomPattern(AOwner, 6, 6), FColor(AColor), FStyle(AStyle)
{
}

// The cast makes patterns of another kind unequal. The tile size needs no test, because each brush
// pattern is created with 6 by 6.
bool ThxPSPDFBrushPattern::Compare(const ThxPSPDFCustomPattern& APattern) const
{
  const auto* other = dynamic_cast<const ThxPSPDFBrushPattern*>(&APattern);
  return other && other->FStyle == FStyle && other->FColor == FColor && SamePlacement(APattern);
}

// Draws the hatch as one or two lines across the tile, joined in one path and stroked once. For
// bsHorizontal the line runs from (0, 3) to (6, 3), halfway up the tile of 6 units.
QByteArray ThxPSPDFBrushPattern::GetContentData() const
{
  const double w = PatternWidth(), h = PatternHeight();
  QString segments;
  auto segment = [&](double X1, double Y1, double X2, double Y2) {
    segments += hxPDFNumber(X1) + QLatin1Char(' ') + hxPDFNumber(Y1) + QStringLiteral(" m ") + hxPDFNumber(X2) +
                QLatin1Char(' ') + hxPDFNumber(Y2) + QStringLiteral(" l ");
  };
  if (FStyle == bsHorizontal || FStyle == bsCross) segment(0, h / 2, w, h / 2);
  if (FStyle == bsVertical || FStyle == bsCross) segment(w / 2, 0, w / 2, h);
  // The y axis points up in PDF, so this line falls from the top left corner to the bottom right
  // one.
  if (FStyle == bsFDiagonal || FStyle == bsDiagCross) segment(0, h, w, 0);
  if (FStyle == bsBDiagonal || FStyle == bsDiagCross) segment(0, 0, w, h);
  // Colour parts of 0 to 255 become 0 to 1, for example 128 becomes 0.5020.
  const QString color = hxPDFNumber(hxGetRValue(FColor) / 255.0) + QLatin1Char(' ') + hxPDFNumber(hxGetGValue(FColor) / 255.0) +
                        QLatin1Char(' ') + hxPDFNumber(hxGetBValue(FColor) / 255.0);
  return (QStringLiteral("0.5 w ") + color + QLatin1Char(' ') + QStringLiteral(" RG ") + segments + QLatin1Char('S')).toLatin1();
}

ThxPSPDFImagePattern::ThxPSPDFImagePattern(ThxPSPDFPatternList& AOwner, double APatternWidth, double APatternHeight,
                                           int AImageIndex)
  : ThxPSPDFCustomPattern(AOwner, APatternWidth, APatternHeight), FImageIndex(AImageIndex)
{
}

// The image is looked up by its index in the shared resources, so the index must come from
// AddImage of the same file.
ThxPSPDFImage* ThxPSPDFImagePattern::Image() const { return FOwner.Resources().Image(FImageIndex); }

bool ThxPSPDFImagePattern::Compare(const ThxPSPDFCustomPattern& APattern) const
{
  const auto* other = dynamic_cast<const ThxPSPDFImagePattern*>(&APattern);
  return other && other->FImageIndex == FImageIndex && std::abs(other->PatternWidth() - PatternWidth()) < 1e-9 &&
         std::abs(other->PatternHeight() - PatternHeight()) < 1e-9 && SamePlacement(APattern);
}

// An image fills a square of one unit in PDF; the matrix stretches it to the tile. The name must
// be the one that WriteResources declares, as a pattern has its own resource dictionary.
QByteArray ThxPSPDFImagePattern::GetContentData() const
{
  return (QStringLiteral("q\r\n") + hxPDFNumber(PatternWidth()) + QStringLiteral(" 0 0 ") + hxPDFNumber(PatternHeight()) +
          QStringLiteral(" 0 0 cm\r\n/Im%1 Do\r\nQ").arg(FImageIndex))
      .toLatin1();
}

void ThxPSPDFImagePattern::WriteResources(ThxPSPDFWriter& AWriter)
{
  AWriter.WriteString(QStringLiteral("/XObject <</Im%1 ").arg(FImageIndex) + ThxPSPDFWriter::MakeLinkToObject(Image()) +
                      QStringLiteral(">>"));
}

int ThxPSPDFPatternList::FindPattern(const ThxPSPDFCustomPattern& APattern) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Compare(APattern)) return int(i);
  return -1;
}

// Takes ownership of the pattern. If an equal one is already listed, that one is returned and the
// new one is destroyed, so callers must go on with the returned pointer. Scale and origin have to
// be set before, since the comparison uses them.
ThxPSPDFCustomPattern* ThxPSPDFPatternList::AddPattern(std::unique_ptr<ThxPSPDFCustomPattern> APattern)
{
  const int index = FindPattern(*APattern);
  if (index >= 0) return FItems[size_t(index)].get();
  // The index is the pattern's place in the list, taken just before it is appended.
  APattern->FPatternIndex = int(FItems.size());
  FItems.push_back(std::move(APattern));
  return FItems.back().get();
}

ThxPSPDFCustomPattern* ThxPSPDFPatternList::AddPattern(ThxPSBrushStyle AStyle, TColor AColor, double AScaleFactor, QPointF AOrigin)
{
  auto pattern = std::make_unique<ThxPSPDFBrushPattern>(*this, AStyle, AColor);
  pattern->SetScaleFactor(AScaleFactor);
  pattern->SetOrigin(AOrigin);
  return AddPattern(std::move(pattern));
}

ThxPSPDFCustomPattern* ThxPSPDFPatternList::AddPattern(int AImageIndex, double APatternWidth, double APatternHeight,
                                                       double AScaleFactor, QPointF AOrigin)
{
  auto pattern = std::make_unique<ThxPSPDFImagePattern>(*this, APatternWidth, APatternHeight, AImageIndex);
  pattern->SetScaleFactor(AScaleFactor);
  pattern->SetOrigin(AOrigin);
  return AddPattern(std::move(pattern));
}

ThxPSPDFResources::ThxPSPDFResources(ThxPSPDFFile& AFile)
  : FFile(AFile), FFontList(std::make_unique<ThxPSPDFFontList>(AFile)), FPatterns(std::make_unique<ThxPSPDFPatternList>(*this))
{
}
ThxPSPDFResources::~ThxPSPDFResources() = default;

// Returns the index of the image, which is also the number in its /Im name. The lookup key holds
// the full picture data and not a hash, so two different pictures cannot be taken for one.
int ThxPSPDFResources::AddImage(const QImage& AImage, const QByteArray& AJPEG, bool ALossless)
{
  // Equal pictures are one image: the same JPEG file, or the same pixels.
  const bool useJPEG = FFile.UseJPEGCompression && !ALossless;
  const bool keepJPEG = useJPEG && !AJPEG.isEmpty();
  // The prefix keeps an exact copy apart from a JPEG version of the same pixels. Size and format
  // belong to the key because equal bytes can mean different pictures: 2 by 8 and 4 by 4 pixels
  // have the same number of bytes.
  QByteArray key = QByteArray(useJPEG ? "" : "exact:") + QByteArray::number(AImage.width()) + 'x' +
                   QByteArray::number(AImage.height()) + ':' + QByteArray::number(int(AImage.format())) + ':';
  if (keepJPEG) {
    key += "jpeg:" + AJPEG;
  } else {
    // The bytes of each row's pixels (not the padding at a row's end, which nothing sets) and the
    // colour table of an indexed image.
    const qsizetype rowBytes = (qsizetype(AImage.width()) * AImage.depth() + 7) / 8;
    // A row of 10 pixels at 1 bit takes (10 + 7) / 8 = 2 bytes of the key, although its scan line
    // is padded to 4.
    key.reserve(key.size() + rowBytes * AImage.height() + AImage.colorCount() * 4);
    for (int y = 0; y < AImage.height(); ++y) key.append(reinterpret_cast<const char*>(AImage.constScanLine(y)), rowBytes);
    // Without the colours, two indexed pictures with equal indexes but different palettes would
    // share one image.
    for (const QRgb color : AImage.colorTable()) key.append(reinterpret_cast<const char*>(&color), sizeof(color));
  }
  auto it = FImageIndexes.constFind(key);
  if (it != FImageIndexes.constEnd()) return *it;
  // -1 makes the image keep its exact pixels.
  const int quality = useJPEG ? FFile.JPEGQuality() : -1;
  auto image = keepJPEG ? std::make_unique<ThxPSPDFImage>(AImage, AJPEG, quality) : std::make_unique<ThxPSPDFImage>(AImage, quality);
  FImages.push_back(std::move(image));
  const int index = int(FImages.size()) - 1;
  key.detach();
  FImageIndexes.insert(key, index);
  return index;
}

// Names the fonts, images and patterns of the whole document in one dictionary that all pages link
// to. It must be written after the last page has added its resources and after these objects were
// numbered.
void ThxPSPDFResources::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  QString fonts = QStringLiteral("/Font << ");
  for (int i = 0; i < FFontList->Count(); ++i)
    fonts += QLatin1Char('/') + FFontList->Items(i)->ResourceName() + QLatin1Char(' ') +
             ThxPSPDFWriter::MakeLinkToObject(FFontList->Items(i)) + QLatin1Char(' ');
  AWriter.WriteString(fonts + QStringLiteral(" >>"));
  AWriter.WriteString(QStringLiteral("/ProcSet [/PDF /Text /ImageC]"));
  QString images = QStringLiteral("/XObject << ");
  for (size_t i = 0; i < FImages.size(); ++i)
    images += QStringLiteral("/Im%1 ").arg(i) + ThxPSPDFWriter::MakeLinkToObject(FImages[i].get()) + QLatin1Char(' ');
  AWriter.WriteString(images + QStringLiteral(" >>"));
  if (FPatterns->Count() > 0) {
    AWriter.WriteString(QStringLiteral("/Pattern"));
    AWriter.WriteString(QStringLiteral("<<"));
    for (int i = 0; i < FPatterns->Count(); ++i)
      AWriter.WriteString(FPatterns->Items(i)->Name() + QLatin1Char(' ') + ThxPSPDFWriter::MakeLinkToObject(FPatterns->Items(i)));
    AWriter.WriteString(QStringLiteral(">>"));
  }
}

// During a save the resources object itself is already listed, so the inherited call adds nothing;
// the calls after it still bring in the fonts, images and patterns that are new.
void ThxPSPDFResources::PopulateExportList(ThxPSPDFObjectList& AList)
{
  ThxPSPDFObject::PopulateExportList(AList);
  FFontList->PopulateExportList(AList);
  for (const auto& image : FImages) image->PopulateExportList(AList);
  for (int i = 0; i < FPatterns->Count(); ++i) FPatterns->Items(i)->PopulateExportList(AList);
}

// The index table must go together with the images, or AddImage would return indexes of images
// that are gone. Patterns refer to images by index and go too.
void ThxPSPDFResources::Clear()
{
  FFontList->Clear();
  FImages.clear();
  FImageIndexes.clear();
  FPatterns->Clear();
}

ThxPSPDFPage::ThxPSPDFPage(ThxPSPDFPageList& AParent)
  : FParent(AParent), FContent(std::make_unique<ThxPSPDFPageContent>(*this))
{
}

ThxPSPDFPage::~ThxPSPDFPage() = default;

// Links to the page list and the shared resources, which are written later but were numbered in
// BeginSave.
void ThxPSPDFPage::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  AWriter.WriteString(QStringLiteral("/Parent ") + ThxPSPDFWriter::MakeLinkToObject(&FParent));
  AWriter.WriteString(QStringLiteral("/MediaBox [0 0 %1 %2]").arg(PageWidth).arg(PageHeight));
  AWriter.WriteString(QStringLiteral("/Resources ") + ThxPSPDFWriter::MakeLinkToObject(&FParent.Catalog().Resources()));
  AWriter.WriteString(QStringLiteral("/Contents ") + ThxPSPDFWriter::MakeLinkToObject(FContent.get()));
  QString annotations = QStringLiteral("/Annots [");
  for (const ThxPSPDFCustomObject* annotation : Annotations)
    annotations += ThxPSPDFWriter::MakeLinkToObject(annotation) + QLatin1Char(' ');
  AWriter.WriteString(annotations + QLatin1Char(']'));
}

// The annotations are plain pointers to objects owned elsewhere (the signature's widget belongs to
// the form) and must be alive when the page is listed and written.
void ThxPSPDFPage::PopulateExportList(ThxPSPDFObjectList& AList)
{
  ThxPSPDFObject::PopulateExportList(AList);
  FContent->PopulateExportList(AList);
  for (ThxPSPDFCustomObject* annotation : Annotations) annotation->PopulateExportList(AList);
}

// The list owns the page. The returned pointer stays valid while more pages are added, because the
// vector moves the owning pointers and not the pages.
ThxPSPDFPage* ThxPSPDFPageList::AddPage()
{
  FPages.push_back(std::make_unique<ThxPSPDFPage>(*this));
  return FPages.back().get();
}

// Needs the numbers of all pages, so it is written after the last of them.
void ThxPSPDFPageList::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  QString kids = QStringLiteral("/Kids [");
  for (const auto& page : FPages) kids += ThxPSPDFWriter::MakeLinkToObject(page.get()) + QLatin1Char(' ');
  AWriter.WriteString(kids + QStringLiteral("] /Count %1").arg(FPages.size()));
}

void ThxPSPDFPageList::PopulateExportList(ThxPSPDFObjectList& AList)
{
  ThxPSPDFObject::PopulateExportList(AList);
  for (const auto& page : FPages) page->PopulateExportList(AList);
}

ThxPSPDFCatalog::ThxPSPDFCatalog(ThxPSPDFFile& AFile)
  : FParent(AFile), FPageList(std::make_unique<ThxPSPDFPageList>(*this)),
    FResources(std::make_unique<ThxPSPDFResources>(AFile))
{
}

ThxPSPDFCatalog::~ThxPSPDFCatalog() = default;

// Takes the widgets off the pages before the form that owns them is destroyed; the pages would
// otherwise keep dangling pointers.
void ThxPSPDFCatalog::DropSignature()
{
  if (!FAcroForm) return;
  for (int i = 0; i < FPageList->PageCount(); ++i) {
    auto& annotations = FPageList->Page(i)->Annotations;
    for (int j = 0; j < FAcroForm->Count(); ++j) std::erase(annotations, &FAcroForm->Items(j));
  }
  FAcroForm.reset();
}

// Replaces any earlier signature, so the document has one at most. The form owns the widget, the
// widget takes over the field, and the first page just points to the widget. The returned
// reference is good until DropSignature or Clear.
ThxPSPDFSignature& ThxPSPDFCatalog::CreateSignature(const ThxPSPDFSignatureOptions& AOptions)
{
  DropSignature();
  if (FPageList->PageCount() == 0) throw EhxPSPDFException(QStringLiteral("A document without pages cannot be signed."));
  auto field = std::make_unique<ThxPSPDFSignatureField>(AOptions);
  ThxPSPDFSignature& signature = field->Signature();
  ThxPSPDFPage& page = *FPageList->Page(0);
  auto annotation = std::make_unique<ThxPSPDFWidgetAnnotation>(page, std::move(field));
  page.Annotations.push_back(annotation.get());
  FAcroForm = std::make_unique<ThxPSPDFAcroForm>();
  FAcroForm->Add(std::move(annotation));
  return signature;
}

void ThxPSPDFCatalog::Clear()
{
  // Comes first because it walks through the pages to remove the widgets.
  DropSignature();
  FPageList->Clear();
  FResources->Clear();
}

void ThxPSPDFCatalog::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  AWriter.WriteString(QStringLiteral("/Pages ") + ThxPSPDFWriter::MakeLinkToObject(FPageList.get()));
  if (FAcroForm) AWriter.WriteString(QStringLiteral("/AcroForm ") + ThxPSPDFWriter::MakeLinkToObject(FAcroForm.get()));
}

void ThxPSPDFCatalog::PopulateExportList(ThxPSPDFObjectList& AList)
{
  ThxPSPDFObject::PopulateExportList(AList);
  FResources->PopulateExportList(AList);
  FPageList->PopulateExportList(AList);
  if (FAcroForm) FAcroForm->PopulateExportList(AList);
}

// --- The file

struct ThxPSPDFFile::TSave {
  // Kept beside the writer because the signature works on the stream itself after the file is
  // complete. The caller's stream must live until EndSave returns.
  hxStream* Stream = nullptr;
  // The writer holds a plain pointer to this helper; declared before the writer, it is destroyed
  // after it.
  std::unique_ptr<ThxPSPDFEncryptCustomHelper> Encrypt;
  std::unique_ptr<ThxPSPDFWriter> Writer;
  // Every object numbered so far, in number order (an object is written once).
  ThxPSPDFObjectList Objects;
  // How many objects at the start of Objects every page refers to (numbered first, written last).
  int SharedCount = 0;
  // Settled in BeginSave, so that switching the option during a save does not change the running
  // one.
  bool Signing = false;
  ThxPSPDFSignature* Signature = nullptr;
  // Numbers the objects listed from AFirst on and writes those from AWriteFrom on.
  void NumberAndWrite(int AFirst, int AWriteFrom)
  {
    // Number 0 belongs to the head of the free list in the cross-reference table, hence i + 1.
    // Numbering the whole batch before writing any of it lets its objects link to each other in
    // both directions.
    for (int i = AFirst; i < Objects.Count(); ++i) Objects.Items(i)->SetIndex(i + 1);
    for (int i = AWriteFrom; i < Objects.Count(); ++i) Objects.Items(i)->SaveTo(*Writer);
  }
};


ThxPSPDFFile::ThxPSPDFFile()
  : FCatalog(std::make_unique<ThxPSPDFCatalog>(*this)), FDocumentInfo(std::make_unique<ThxPSPDFDocumentInfo>())
{
}

// The file has its own copy of the security options; its passwords go through hxWipe before the
// copy is released, here and when SetSecurityOptions replaces it.
ThxPSPDFFile::~ThxPSPDFFile()
{
  if (FSecurityOptions) {
    hxWipe(FSecurityOptions->OwnerPassword);
    hxWipe(FSecurityOptions->UserPassword);
  }
}

void ThxPSPDFFile::SetSecurityOptions(const ThxPSPDFSecurityOptions& AOptions)
{
  if (FSecurityOptions) {
    hxWipe(FSecurityOptions->OwnerPassword);
    hxWipe(FSecurityOptions->UserPassword);
  }
  FSecurityOptions = std::make_unique<ThxPSPDFSecurityOptions>(AOptions);
}

ThxPSPDFFontList& ThxPSPDFFile::FontList() { return FCatalog->Resources().FontList(); }

ThxPSPDFCustomFont* ThxPSPDFFile::AddFont(const ThxCanvasFont& AFont) { return FontList().Add(AFont); }

void ThxPSPDFFile::SetSignatureOptions(const ThxPSPDFSignatureOptions& AOptions)
{
  FSignatureOptions = std::make_unique<ThxPSPDFSignatureOptions>(AOptions);
}

// Starts a save and writes the file header at once. An earlier save that was not ended is dropped
// without a file end. The new state is stored in FSave as the last step, so after an exception no
// save is running.
void ThxPSPDFFile::BeginSave(hxStream& AStream)
{
  FSave.reset();
  auto save = std::make_unique<TSave>();
  save->Stream = &AStream;
  save->Encrypt = ThxPSPDFEncryptCustomHelper::Create(FSecurityOptions ? *FSecurityOptions : ThxPSPDFSecurityOptions());
  save->Signing = FSignatureOptions && FSignatureOptions->Enabled;
  // The objects every page refers to are numbered first and written at the end.
  for (ThxPSPDFCustomObject* object : std::initializer_list<ThxPSPDFCustomObject*>{
         FDocumentInfo.get(), FCatalog.get(), &FCatalog->Resources(), &FCatalog->PageList()})
    save->Objects.Add(object);
  // These four objects get the numbers 1 to 4, so those of the first page start at 5.
  save->SharedCount = save->Objects.Count();
  save->Writer = std::make_unique<ThxPSPDFWriter>(AStream, CompressStreams);
  save->Writer->SetEncryptHelper(save->Encrypt.get());
  // Starting to write at the end of the list means that this call gives out numbers and writes
  // nothing.
  save->NumberAndWrite(0, save->Objects.Count());
  FSave = std::move(save);
}

// Writes a page and the objects listed with it right away, so that its content can be freed before
// the next page is made. A page given twice in one save is written once, as its objects are
// already listed.
void ThxPSPDFFile::WritePage(ThxPSPDFPage& APage, bool AFreeContent)
{
  if (!FSave) throw EhxPSPDFException(QStringLiteral("The document is not being saved"));
  // The signature's widget lies on the first page.
  if (FSave->Signing && !FSave->Signature && &APage == FCatalog->PageList().Page(0))
    FSave->Signature = &FCatalog->CreateSignature(*FSignatureOptions);
  // The signature is created before this point because its widget must be among the page's
  // annotations when they are listed.
  const int first = FSave->Objects.Count();
  APage.PopulateExportList(FSave->Objects);
  try {
    FSave->NumberAndWrite(first, first);
  } catch (...) {
    // After a failure the file still gets its table and trailer for what was written. The save is
    // over then, and a further WritePage or EndSave throws.
    FSave->Writer->WriteFileEnd();
    FSave.reset();
    throw;
  }
  if (AFreeContent) APage.Content().FreeContent();
}

// Writes what is still open and ends the save. The state moves into a local variable first, so the
// save is over however the function is left.
void ThxPSPDFFile::EndSave()
{
  if (!FSave) throw EhxPSPDFException(QStringLiteral("The document is not being saved"));
  std::unique_ptr<TSave> save = std::move(FSave);
  // Done before the resources are listed and written, so that dropped fonts get neither a number
  // nor an entry in the font dictionary.
  FontList().RemoveUnusedFonts();
  // Reached when the first page was not given to WritePage; it is still unwritten then and can
  // take the widget.
  if (save->Signing && !save->Signature) save->Signature = &FCatalog->CreateSignature(*FSignatureOptions);
  ThxPSPDFWriter& writer = *save->Writer;
  try {
    // Pages not written yet, then what the pages share, then the document's own objects.
    for (int i = 0; i < FCatalog->PageList().PageCount(); ++i) {
      ThxPSPDFPage& page = *FCatalog->PageList().Page(i);
      const int first = save->Objects.Count();
      page.PopulateExportList(save->Objects);
      // For a page already written nothing was added to the list, so this does nothing.
      save->NumberAndWrite(first, first);
    }
    const int first = save->Objects.Count();
    FDocumentInfo->PopulateExportList(save->Objects);
    FCatalog->PopulateExportList(save->Objects);
    save->Encrypt->PopulateExportList(save->Objects);
    save->NumberAndWrite(first, first);
    // The shared objects come last: their dictionaries can now name all pages, fonts, images and
    // patterns, which have their numbers by this point.
    for (int i = 0; i < save->SharedCount; ++i) save->Objects.Items(i)->SaveTo(writer);
  } catch (...) {
    writer.WriteFileEnd();
    throw;
  }
  writer.WriteFileEnd();
  // Runs after the trailer, since a signature has to cover the bytes of the finished file. A
  // failed save does not get here.
  if (save->Signature) save->Signature->Write(*save->Stream);
}

// With no WritePage in between, EndSave finds all pages unwritten and writes them in order.
void ThxPSPDFFile::SaveToStream(hxStream& AStream)
{
  BeginSave(AStream);
  EndSave();
}

QByteArray ThxPSPDFFile::SaveToBytes()
{
  hxMemoryStream stream;
  SaveToStream(stream);
  return stream.Data();
}

// --- The writer

ThxPSPDFWriter::ThxPSPDFWriter(hxStream& AStream, bool ACompressStreams)
  : FStream(AStream), FCompressStreams(ACompressStreams)
{
  // Room for 1024 offsets in advance; the table still grows with the highest object number.
  FObjectsOffsets.reserve(1024);
  WriteString(QStringLiteral("%PDF-1.4"));
  // Four characters above 127 in a comment line are the customary sign that the file holds binary
  // data.
  WriteString(QStringLiteral("%") + QChar(0xE2) + QChar(0xE3) + QChar(0xCF) + QChar(0xD3));
}

// Stream content is gathered first because it is compressed and encrypted as a whole; everything
// else goes straight to the file.
void ThxPSPDFWriter::Out(const QByteArray& ABytes)
{
  if (FInStream)
    FStreamBuffer.append(ABytes);
  else
    FStream.WriteBuffer(ABytes.constData(), ABytes.size());
}

// The text passes through the ANSI code page, so texts with other characters must be turned into
// hexadecimal form by EncodeString or EncodeObjectString first.
void ThxPSPDFWriter::WriteString(const QString& S, bool AWriteCrLf)
{
  QByteArray bytes = hxAnsiCodec::Encode(S);
  if (AWriteCrLf) bytes.append("\r\n", 2);
  Out(bytes);
}

void ThxPSPDFWriter::WriteBytes(const QByteArray& ABytes) { Out(ABytes); }

// Takes over data that is already deflated, sparing a second compression, if the current stream is
// to be deflated and is still empty. The data must then be the entire content, as anything added
// later would not be compressed. In the other cases it is inflated and written like plain bytes,
// for which APlainSize must be the exact size.
void ThxPSPDFWriter::WriteDeflatedBytes(const QByteArray& ADeflated, qsizetype APlainSize)
{
  if (FInStream && FDeflate && FStreamBuffer.isEmpty()) {
    FStreamBuffer = ADeflated;
    FStreamDeflated = true;
    return;
  }
  Out(hxPDFInflate(ADeflated, APlainSize));
}

// Returns a reference, so that an allocation function can be installed through it; it then applies
// to all streams set up afterwards.
ThxPDFZlibAllocProc& hxPDFZlibAllocProc()
{
  static ThxPDFZlibAllocProc proc = nullptr;
  return proc;
}

namespace {

z_stream ZlibStream()
{
  z_stream stream{};
  stream.zalloc = hxPDFZlibAllocProc();  // nullptr: zlib's own (and its own free)
  // zlib puts in its own release function for a null one, so an installed allocation function must
  // return memory which that function can release.
  stream.zfree = nullptr;
  return stream;
}

// Out of memory is the memory's failure, not the stream's.
[[noreturn]] void ThrowZlibFailure(int AResult)
{
  if (AResult == Z_MEM_ERROR) throw std::bad_alloc();
  throw EhxPSPDFException(QStringLiteral("A PDF stream could not be compressed"));
}

}  // namespace

// Gives the stream its next pieces of input and output room once it has used up the last ones, in
// pieces that zlib's 32-bit counts can hold.
static void FeedZlibPieces(z_stream& AStream, const Bytef*& AIn, qsizetype& AInLeft, qsizetype& AOutLeft)
{
  // 2^30 bytes fit the 32-bit counts; an input of 3 GiB is handed over in three pieces.
  constexpr qsizetype piece = qsizetype(1) << 30;
  if (AStream.avail_in == 0 && AInLeft > 0) {
    AStream.next_in = const_cast<Bytef*>(AIn);
    AStream.avail_in = uInt(std::min(AInLeft, piece));
    AIn += AStream.avail_in;
    AInLeft -= AStream.avail_in;
  }
  // next_out needs no change here: zlib has moved it on, and the output is one continuous block.
  if (AStream.avail_out == 0 && AOutLeft > 0) {
    AStream.avail_out = uInt(std::min(AOutLeft, piece));
    AOutLeft -= AStream.avail_out;
  }
}

QByteArray hxPDFDeflate(const QByteArray& ABytes)
{
  // What compress2 at level 6 does, with the allocation function in force.
  z_stream stream = ZlibStream();
  int result = deflateInit(&stream, 6);
  if (result != Z_OK) ThrowZlibFailure(result);
  // deflateBound gives the largest size the result can have, so the output does not run out of
  // room.
  QByteArray compressed(qsizetype(deflateBound(&stream, uLong(ABytes.size()))), Qt::Uninitialized);
  const Bytef* in = reinterpret_cast<const Bytef*>(ABytes.constData());
  qsizetype inLeft = ABytes.size(), outLeft = compressed.size();
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  // AInLeft counts what lies beyond the current piece, so Z_FINISH is passed from the last piece
  // on. Empty input finishes at once and still gives a valid deflated stream.
  do {
    FeedZlibPieces(stream, in, inLeft, outLeft);
    result = deflate(&stream, inLeft > 0 ? Z_NO_FLUSH : Z_FINISH);
  } while (result == Z_OK);
  const qsizetype size = qsizetype(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) ThrowZlibFailure(result == Z_OK ? Z_BUF_ERROR : result);
  compressed.resize(size);
  return compressed;
}

// Unpacks data whose plain size is known. Data that is damaged, cut short, or longer or shorter
// than APlainSize ends in an exception and not in a partial result.
QByteArray hxPDFInflate(const QByteArray& ADeflated, qsizetype APlainSize)
{
  QByteArray plain(APlainSize, Qt::Uninitialized);
  z_stream stream = ZlibStream();
  int result = inflateInit(&stream);
  if (result != Z_OK) ThrowZlibFailure(result);
  const Bytef* in = reinterpret_cast<const Bytef*>(ADeflated.constData());
  qsizetype inLeft = ADeflated.size(), outLeft = APlainSize;
  stream.next_out = reinterpret_cast<Bytef*>(plain.data());
  // Stops when the input or the room for output is used up, which keeps a stream with the wrong
  // size from looping.
  do {
    FeedZlibPieces(stream, in, inLeft, outLeft);
    result = inflate(&stream, Z_NO_FLUSH);
  } while (result == Z_OK && (stream.avail_in > 0 || inLeft > 0) && (stream.avail_out > 0 || outLeft > 0));
  const qsizetype size = qsizetype(stream.total_out);
  inflateEnd(&stream);
  if (result != Z_STREAM_END || size != APlainSize) ThrowZlibFailure(result == Z_MEM_ERROR ? result : Z_DATA_ERROR);
  return plain;
}

// Uses the number the object has at this moment, so it must be numbered already. Null gives "0 0
// R", which names no object.
QString ThxPSPDFWriter::MakeLinkToObject(const ThxPSPDFCustomObject* AObject)
{
  return QStringLiteral("%1 0 R").arg(AObject ? AObject->Index() : 0);
}

// The hexadecimal form holds a byte order mark and four digits per UTF-16 unit: "A" becomes
// <FEFF0041>. The other form escapes what would end or change the string: "a(b)" becomes (a\(b\)).
QString ThxPSPDFWriter::EncodeString(const QString& S, bool AHexArray)
{
  if (S.isEmpty()) return QStringLiteral("()");
  if (AHexArray) {
    QString result = QStringLiteral("<FEFF");
    for (QChar c : S) result += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return result + QLatin1Char('>');
  }
  QString result = QStringLiteral("(");
  for (QChar c : S) {
    switch (c.unicode()) {
    case '\\': result += QStringLiteral("\\\\"); break;
    case '(': result += QStringLiteral("\\("); break;
    case ')': result += QStringLiteral("\\)"); break;
    case '\r': result += QStringLiteral("\\r"); break;
    case '\n': result += QStringLiteral("\\n"); break;
    default: result += c;
    }
  }
  return result + QLatin1Char(')');
}

// Encrypts the text with the number of the object being written, so the result belongs in that
// object alone. Outside an object, or without encryption, it is the same as EncodeString.
QString ThxPSPDFWriter::EncodeObjectString(const QString& S, bool AHexArray) const
{
  if (S.isEmpty() || !FEncryptHelper || !FEncryptHelper->Enabled() || !FCurrentObject) return EncodeString(S, AHexArray);
  QByteArray bytes;
  if (AHexArray) {
    bytes.append(char(0xFE)).append(char(0xFF));
    for (QChar c : S) bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  } else {
    bytes = hxAnsiCodec::Encode(S);
  }
  FEncryptHelper->EncryptBuffer(bytes, FCurrentObject->Index());
  // Encrypted bytes can have any value, so they are written as hexadecimal digits, which need no
  // escapes.
  return QLatin1Char('<') + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('>');
}

void ThxPSPDFWriter::BeginObject(ThxPSPDFCustomObject* AObject)
{
  const size_t slot = size_t(std::max(AObject->Index(), 1) - 1);
  // Objects are not written in the order of their numbers. If number 5 comes first, slots 0 to 3
  // are filled with -1 until objects 1 to 4 follow.
  if (FObjectsOffsets.size() <= slot) FObjectsOffsets.resize(slot + 1, -1);
  // Taken before the header line, because the table must point to the "N 0 obj" line. The stream's
  // own position is used, so the document has to start at position 0.
  FObjectsOffsets[slot] = FStream.Position();
  FCurrentObject = AObject;
  // The catalog and the document information are remembered as they pass, for the links in the
  // trailer.
  if (!FCatalog && dynamic_cast<ThxPSPDFCatalog*>(AObject)) FCatalog = AObject;
  if (!FDocumentInfo && dynamic_cast<ThxPSPDFDocumentInfo*>(AObject)) FDocumentInfo = AObject;
  WriteString(ObjectHeaderLine(AObject->Index()));
}

// Leaves the stream mode in case the content failed halfway; the gathered bytes are then discarded
// by the next BeginStream.
void ThxPSPDFWriter::EndObject()
{
  FCurrentObject = nullptr;
  FInStream = false;
  WriteString(QStringLiteral("endobj"));
  WriteString(QString());
}

// Must name a filter in exactly the cases where the data is encoded that way, so its conditions go
// together with FDeflate in BeginStream.
void ThxPSPDFWriter::WriteStreamFilter(ThxPSPDFStreamType AType)
{
  if (AType == pstJPEG)
    WriteString(QStringLiteral("/Filter/DCTDecode"));
  else if (FCompressStreams)
    WriteString(QStringLiteral("/Filter/FlateDecode"));
}

void ThxPSPDFWriter::BeginStream(ThxPSPDFStreamType AType)
{
  // Written before the stream mode is switched on, so the keyword goes to the file and not into
  // the content.
  WriteString(QStringLiteral("stream"));
  FStreamBuffer.clear();
  FStreamDeflated = false;
  FInStream = true;
  FDeflate = FCompressStreams && AType != pstJPEG;
}

// Compresses first and encrypts second: encrypted data hardly shrinks, and readers decrypt before
// they apply the filter.
void ThxPSPDFWriter::EndStream()
{
  // Switched off first, so that the finished data below goes to the file.
  FInStream = false;
  QByteArray data = std::move(FStreamBuffer);
  FStreamBuffer = QByteArray();
  if (FDeflate && !FStreamDeflated) data = hxPDFDeflate(data);
  FStreamDeflated = false;
  if (FEncryptHelper && FCurrentObject) FEncryptHelper->EncryptBuffer(data, FCurrentObject->Index());
  // Counts the bytes as they stand in the file, after compression and encryption and without the
  // line end that follows them.
  if (FCurrentObject && FCurrentObject->ContentStreamLength()) FCurrentObject->ContentStreamLength()->Length = int(data.size());
  Out(data);
  WriteString(QString());
  WriteString(QStringLiteral("endstream"));
}

void ThxPSPDFWriter::WriteFileEnd()
{
  FInStream = false;
  // The position of the "xref" keyword, to which startxref at the end must point.
  const qint64 position = FStream.Position();
  WriteString(QStringLiteral("xref"));
  WriteString(QStringLiteral("0 %1").arg(FObjectsOffsets.size() + 1));
  WriteString(QStringLiteral("0000000000 65535 f"));
  // Ten digits, a space, five digits, a space, a letter and the line end make the 20 bytes an
  // entry must have: offset 1234 gives "0000001234 00000 n". A number whose object was not written
  // is entered as free.
  for (qint64 offset : FObjectsOffsets)
    WriteString(offset < 0 ? QStringLiteral("0000000000 65535 f") : QStringLiteral("%1 00000 n").arg(offset, 10, 10, QLatin1Char('0')));
  WriteString(QStringLiteral("trailer"));
  WriteString(QStringLiteral("<<"));
  WriteString(QStringLiteral("/Size %1").arg(FObjectsOffsets.size() + 1));
  // After an early failure the catalog may not have been written; the entry is then left out.
  if (FCatalog) WriteString(QStringLiteral("/Root ") + MakeLinkToObject(FCatalog));
  if (FDocumentInfo) WriteString(QStringLiteral("/Info ") + MakeLinkToObject(FDocumentInfo));
  if (FEncryptHelper && FEncryptHelper->Enabled()) {
    WriteString(QStringLiteral("/Encrypt ") + MakeLinkToObject(FEncryptHelper->Info()));
    // FileID is put between the brackets as it stands, so it must consist of hexadecimal digits.
    // Both parts of the ID are the same, as for a newly made file.
    const QString id = QLatin1Char('<') + QString::fromLatin1(FEncryptHelper->FileID()) + QLatin1Char('>');
    WriteString(QStringLiteral("/ID [") + id + id + QLatin1Char(']'));
  }
  WriteString(QStringLiteral(">>"));
  WriteString(QStringLiteral("startxref %1").arg(position));
  WriteString(QStringLiteral("%%EOF"), false);
}
