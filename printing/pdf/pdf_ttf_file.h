// A TrueType font's tables (read through Qt's raw font access, one table at a time) and the subset
// that a PDF embeds: every glyph id kept, the glyphs not used (and not parts of a used composite)
// emptied, long offsets, the tables on 4-byte boundaries with zero checksums. Every offset, length
// and count is checked against the data; a damaged font has no glyphs and never fails an export.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <set>
#include <vector>

class ThxPSTTFFile {
public:
  ThxPSTTFFile() = default;
  // Reads the tables of a font (a QRawFont or table data by tag).
  explicit ThxPSTTFFile(const QRawFont& AFont);
  static ThxPSTTFFile FromTables(const QMap<QByteArray, QByteArray>& ATables);

  // TrueType outlines that can be embedded (a glyf table; CFF fonts have none).
  bool HasTrueTypeOutlines() const { return FValid && FTables.contains("glyf"); }
  bool Valid() const { return FValid; }
  int NumGlyphs() const { return FNumGlyphs; }
  int UnitsPerEm() const { return FUnitsPerEm; }
  // Advance width of a glyph in 1/1000 em (rounded half to even).
  int GlyphWidth(int AGlyph) const;
  // The box of a glyph's outline points as its header gives it, in 1/1000 em from the glyph's origin
  // (y upwards; an empty box for a glyph without outline); false without outlines to read.
  bool GlyphBox(int AGlyph, QRectF& ABox) const;
  int Ascent() const { return FAscent; }
  int Descent() const { return FDescent; }
  int CapHeight() const { return FCapHeight; }
  int ItalicAngle() const { return FItalicAngle; }
  QRect FontBBox() const { return FBBox; }  // 1/1000 em
  QString PostScriptName() const { return FPostScriptName; }
  bool Bold() const { return FBold; }
  // OS/2 and hhea metrics in 1/1000 em: average and largest advance, the leading inside the line.
  int AvgWidth() const { return FAvgWidth; }
  int MaxWidth() const { return FMaxWidth; }
  int Leading() const { return FLeading; }
  int WeightClass() const { return FWeightClass; }
  // The ten PANOSE bytes of the OS/2 table (empty without one).
  QByteArray Panose() const { return FPanose; }

  // The glyphs a glyph draws with (itself and its composite components, recursively).
  std::set<int> GlyphClosure(const std::set<int>& AGlyphs) const;
  // The subset font file keeping AGlyphs (glyph 0 always).
  QByteArray Rebuild(const std::set<int>& AGlyphs) const;

private:
  void Parse();
  QByteArray Table(const char* ATag) const { return FTables.value(QByteArray(ATag)); }
  bool GlyphRange(int AGlyph, quint32& AStart, quint32& AEnd) const;
  int ToThousandths(int AValue) const;

  QMap<QByteArray, QByteArray> FTables;
  QByteArray FHmtx;  // the "hmtx" table, looked up for every glyph's width
  QByteArray FLoca, FGlyf;  // looked up for every glyph's box (empty without outlines)
  bool FValid = false;
  int FNumGlyphs = 0;
  int FUnitsPerEm = 1000;
  int FIndexToLocFormat = 0;
  int FNumberOfHMetrics = 0;
  int FAscent = 0, FDescent = 0, FCapHeight = 0, FItalicAngle = 0;
  QRect FBBox;
  QString FPostScriptName;
  bool FBold = false;
  int FAvgWidth = 0, FMaxWidth = 0, FLeading = 0, FWeightClass = 400;
  QByteArray FPanose;
};
