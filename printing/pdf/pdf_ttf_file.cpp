/*
 * Reads the tables of a TrueType font, derives its metrics in thousandths of an em, and writes a
 * reduced font file. Both ways of building an object fill FTables and then run Parse, which checks
 * the tables and sets FValid last; the other methods only read what it stored. Rebuild depends on
 * GlyphClosure for the glyphs to keep, and both find outlines through GlyphRange.
 */
#include "printing/pdf/pdf_ttf_file.h"

#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Reads past either end yield 0 instead of failing, so callers must treat 0 as possibly absent
// data.
quint16 U16(const QByteArray& AData, qsizetype AOffset)
{
  if (AOffset < 0 || AOffset + 2 > AData.size()) return 0;
  return qFromBigEndian<quint16>(AData.constData() + AOffset);
}

// Reinterprets the same 16 bits as signed: 0xFF38 becomes -200.
qint16 S16(const QByteArray& AData, qsizetype AOffset) { return qint16(U16(AData, AOffset)); }

quint32 U32(const QByteArray& AData, qsizetype AOffset)
{
  if (AOffset < 0 || AOffset + 4 > AData.size()) return 0;
  return qFromBigEndian<quint32>(AData.constData() + AOffset);
}

void Put16(QByteArray& AData, quint16 AValue)
{
  char bytes[2];
  qToBigEndian(AValue, bytes);
  AData.append(bytes, 2);
}

void Put32(QByteArray& AData, quint32 AValue)
{
  char bytes[4];
  qToBigEndian(AValue, bytes);
  AData.append(bytes, 4);
}

// Tags are four characters long, so "cvt " needs its trailing space to match.
const char* const TableTags[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap", "OS/2",
                                 "post", "name", "cvt ", "fpgm", "prep"};

}  // namespace

ThxPSTTFFile::ThxPSTTFFile(const QRawFont& AFont)
{
  if (!AFont.isValid()) return;
  for (const char* tag : TableTags) {
    const QByteArray data = AFont.fontTable(tag);
    if (!data.isEmpty()) FTables.insert(QByteArray(tag), data);
  }
  Parse();
}

ThxPSTTFFile ThxPSTTFFile::FromTables(const QMap<QByteArray, QByteArray>& ATables)
{
  ThxPSTTFFile file;
  file.FTables = ATables;
  file.Parse();
  return file;
}

// Early returns leave FValid false, which makes the width, box and rebuild methods refuse to work.
void ThxPSTTFFile::Parse()
{
  const QByteArray head = Table("head"), hhea = Table("hhea"), maxp = Table("maxp");
  FValid = false;
  // The minimum sizes cover the furthest fields read below, such as the two bytes at 50 in head
  // and at 34 in hhea.
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6) return;
  FUnitsPerEm = U16(head, 18);
  // Also keeps ToThousandths from dividing by zero.
  if (FUnitsPerEm < 16 || FUnitsPerEm > 16384) return;
  FIndexToLocFormat = S16(head, 50);
  if (FIndexToLocFormat != 0 && FIndexToLocFormat != 1) return;
  FNumGlyphs = U16(maxp, 4);
  FNumberOfHMetrics = U16(hhea, 34);
  const QByteArray hmtx = Table("hmtx");
  if (FNumGlyphs == 0 || FNumberOfHMetrics == 0 || FNumberOfHMetrics > FNumGlyphs ||
      hmtx.size() < qsizetype(FNumberOfHMetrics) * 4)
    return;
  FHmtx = hmtx;
  if (FTables.contains("glyf")) {
    const QByteArray loca = Table("loca");
    // loca has one entry more than there are glyphs, since each glyph ends where the next begins:
    // 3 glyphs in the short format need 8 bytes.
    const qsizetype needed = (qsizetype(FNumGlyphs) + 1) * (FIndexToLocFormat ? 4 : 2);
    if (loca.size() < needed) {
      FTables.remove("glyf");  // outlines that cannot be found are not embedded
    } else {
      FLoca = loca;
      FGlyf = Table("glyf");
    }
  }
  FAscent = ToThousandths(S16(hhea, 4));
  FDescent = ToThousandths(S16(hhea, 6));
  FBBox = QRect(QPoint(ToThousandths(S16(head, 36)), ToThousandths(S16(head, 38))),
                QPoint(ToThousandths(S16(head, 40)), ToThousandths(S16(head, 42))));
  FBold = U16(head, 44) & 1;
  const QByteArray os2 = Table("OS/2");
  // The cap height exists only from OS/2 version 2 on; the ascent replaces it otherwise.
  FCapHeight = (os2.size() >= 90 && U16(os2, 0) >= 2) ? ToThousandths(S16(os2, 88)) : FAscent;
  FMaxWidth = ToThousandths(U16(hhea, 10));
  // Ascent 905 and descent -212 span 1117, which leaves 117 beyond the em.
  FLeading = std::max(0, FAscent - FDescent - 1000);
  FAvgWidth = FMaxWidth / 2;
  if (os2.size() >= 42) {
    FAvgWidth = ToThousandths(S16(os2, 2));
    FWeightClass = U16(os2, 4);
    FPanose = os2.mid(32, 10);
  }
  const QByteArray post = Table("post");
  // The angle is 16.16 fixed point and only its upper half is read, so it rounds down: -12.5 gives
  // -13.
  if (post.size() >= 8) FItalicAngle = int(qint16(U16(post, 4)));
  // The PostScript name (name id 6), Windows Unicode or Macintosh Roman.
  const QByteArray name = Table("name");
  const int count = U16(name, 2), storage = U16(name, 4);
  for (int i = 0; i < count && FPostScriptName.isEmpty(); ++i) {
    const qsizetype record = 6 + qsizetype(i) * 12;
    if (record + 12 > name.size()) break;
    const int platform = U16(name, record), id = U16(name, record + 6);
    const int length = U16(name, record + 8), offset = U16(name, record + 10);
    if (id != 6 || storage + offset + length > name.size()) continue;
    const QByteArray bytes = name.mid(storage + offset, length);
    if (platform == 3) {
      QString text;
      for (qsizetype k = 0; k + 1 < bytes.size(); k += 2) text += QChar(U16(bytes, k));
      FPostScriptName = text;
    } else if (platform == 1) {
      FPostScriptName = QString::fromLatin1(bytes);
    }
  }
  // Drops spaces, non-ASCII characters and PDF delimiters: "My Font (A)" becomes "MyFontA".
  FPostScriptName.remove(QRegularExpression(QStringLiteral("[^!-~]|[\\[\\]()<>{}/%#]")));
  FValid = true;
}

int ThxPSTTFFile::ToThousandths(int AValue) const
{
  return int(std::nearbyint(double(AValue) * 1000 / FUnitsPerEm));
}

int ThxPSTTFFile::GlyphWidth(int AGlyph) const
{
  if (!FValid || AGlyph < 0 || AGlyph >= FNumGlyphs) return 0;
  // Glyphs past the last full metric share its advance: with 3 metrics, glyph 10 uses entry 2.
  const int index = std::min(AGlyph, FNumberOfHMetrics - 1);
  return ToThousandths(U16(FHmtx, qsizetype(index) * 4));
}

bool ThxPSTTFFile::GlyphRange(int AGlyph, quint32& AStart, quint32& AEnd) const
{
  if (AGlyph < 0 || AGlyph >= FNumGlyphs || FLoca.isEmpty()) return false;
  if (FIndexToLocFormat) {
    AStart = U32(FLoca, qsizetype(AGlyph) * 4);
    AEnd = U32(FLoca, qsizetype(AGlyph) * 4 + 4);
  } else {
    // The short format stores half the offset, so 50 means byte 100.
    AStart = quint32(U16(FLoca, qsizetype(AGlyph) * 2)) * 2;
    AEnd = quint32(U16(FLoca, qsizetype(AGlyph) * 2 + 2)) * 2;
  }
  return AStart <= AEnd && AEnd <= quint32(FGlyf.size());
}

bool ThxPSTTFFile::GlyphBox(int AGlyph, QRectF& ABox) const
{
  quint32 start = 0, end = 0;
  if (!FValid || !GlyphRange(AGlyph, start, end)) return false;
  if (start == end) {  // no outline: draws nothing
    ABox = QRectF();
    return true;
  }
  // A glyph header takes 10 bytes: the contour count and four box coordinates.
  if (end - start < 10) return false;
  const double scale = 1000.0 / FUnitsPerEm;
  const double xMin = S16(FGlyf, start + 2) * scale, yMin = S16(FGlyf, start + 4) * scale;
  const double xMax = S16(FGlyf, start + 6) * scale, yMax = S16(FGlyf, start + 8) * scale;
  if (xMax < xMin || yMax < yMin) return false;
  ABox = QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax));
  return true;
}

// Works through a stack of pending glyphs. Inserting into result also marks a glyph as visited, so
// composites that refer to each other still come to an end.
std::set<int> ThxPSTTFFile::GlyphClosure(const std::set<int>& AGlyphs) const
{
  std::set<int> result;
  std::vector<int> pending(AGlyphs.begin(), AGlyphs.end());
  pending.push_back(0);
  const QByteArray glyf = Table("glyf");
  while (!pending.empty()) {
    const int glyph = pending.back();
    pending.pop_back();
    if (glyph < 0 || glyph >= FNumGlyphs || !result.insert(glyph).second) continue;
    quint32 start = 0, end = 0;
    if (!GlyphRange(glyph, start, end) || end - start < 10) continue;
    if (S16(glyf, start) >= 0) continue;  // a simple glyph
    qsizetype offset = qsizetype(start) + 10;
    for (int guard = 0; guard < 1024 && offset + 4 <= qsizetype(end); ++guard) {
      const quint16 flags = U16(glyf, offset);
      pending.push_back(U16(glyf, offset + 2));
      // Flags 0x0029 mean word arguments, a single scale and another component to follow: 4 + 4 +
      // 2 = 10 bytes to the next record.
      offset += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008) offset += 2;
      else if (flags & 0x0040) offset += 4;
      else if (flags & 0x0080) offset += 8;
      if (!(flags & 0x0020)) break;
    }
  }
  return result;
}

// Dropped glyphs keep their loca entry with zero length, so glyph ids, hmtx and cmap remain usable
// unchanged.
QByteArray ThxPSTTFFile::Rebuild(const std::set<int>& AGlyphs) const
{
  if (!HasTrueTypeOutlines()) return QByteArray();
  const std::set<int> keep = GlyphClosure(AGlyphs);
  const QByteArray glyf = Table("glyf");
  QByteArray newGlyf, newLoca;
  for (int glyph = 0; glyph < FNumGlyphs; ++glyph) {
    Put32(newLoca, quint32(newGlyf.size()));
    quint32 start = 0, end = 0;
    if (keep.count(glyph) && GlyphRange(glyph, start, end)) {
      newGlyf.append(glyf.mid(start, end - start));
      while (newGlyf.size() % 4) newGlyf.append('\0');
    }
  }
  Put32(newLoca, quint32(newGlyf.size()));
  QByteArray head = Table("head");
  head[8] = head[9] = head[10] = head[11] = 0;  // checkSumAdjustment
  // Must agree with newLoca, which is written with 32-bit entries whatever the source used.
  head[50] = 0;
  head[51] = 1;  // long offsets
  // QMap iterates in key order, which gives the ascending tags a font directory requires.
  QMap<QByteArray, QByteArray> tables;
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cvt ", "fpgm", "prep", "OS/2", "post", "cmap"})
    if (FTables.contains(tag)) tables.insert(QByteArray(tag), tag == QByteArray("head") ? head : Table(tag));
  tables.insert("loca", newLoca);
  tables.insert("glyf", newGlyf);

  QByteArray font;
  const int numTables = int(tables.size());
  // For 12 tables this ends at 3, so searchRange is 128 and the remainder 192 - 128 = 64.
  int entrySelector = 0;
  while ((2 << entrySelector) <= numTables) ++entrySelector;
  const int searchRange = (1 << entrySelector) * 16;
  Put32(font, 0x00010000);
  Put16(font, quint16(numTables));
  Put16(font, quint16(searchRange));
  Put16(font, quint16(entrySelector));
  Put16(font, quint16(numTables * 16 - searchRange));
  quint32 offset = quint32(12 + 16 * numTables);
  QByteArray body;
  for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
    font.append(it.key().leftJustified(4, ' ', true));
    Put32(font, 0);  // checksum
    Put32(font, offset + quint32(body.size()));
    Put32(font, quint32(it.value().size()));
    body.append(it.value());
    // Appends at least one byte, so 54 grows to 56 and 56 to 60; the directory keeps the unpadded
    // length.
    do body.append('\0');
    while (body.size() % 4);
  }
  return font + body;
}
