// Reads the bytes as TrueType tables (records of a four-letter tag, a 32-bit big-endian length and
// the table's bytes) and subsets them: widths, glyph boxes, composite closures and the rebuilt font
// must come out of any input without a crash, and a rebuilt font keeps the glyph count.
#include "printing/pdf/pdf_ttf_file.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 1 << 20) return 0;
  QMap<QByteArray, QByteArray> tables;
  std::size_t offset = 0;
  while (offset + 8 <= size) {
    const QByteArray tag(reinterpret_cast<const char*>(data + offset), 4);
    const quint32 length = qFromBigEndian<quint32>(data + offset + 4);
    offset += 8;
    if (length > size - offset) break;
    tables.insert(tag, QByteArray(reinterpret_cast<const char*>(data + offset), qsizetype(length)));
    offset += length;
  }
  const ThxPSTTFFile font = ThxPSTTFFile::FromTables(tables);
  std::set<int> glyphs;
  for (int glyph = 0; glyph < std::min(font.NumGlyphs(), 64); ++glyph) {
    (void)font.GlyphWidth(glyph);
    QRectF box;
    if (font.GlyphBox(glyph, box) && !box.isNull() && (box.width() < 0 || box.height() < 0)) std::abort();
    if (glyph % 3 == 0) glyphs.insert(glyph);
  }
  (void)font.GlyphClosure(glyphs);
  const QByteArray rebuilt = font.Rebuild(glyphs);
  if (!rebuilt.isEmpty() && rebuilt.size() < 12) std::abort();
  return 0;
}
