// The fonts of a PDF document. Composite (Type0, Identity-H) fonts: codes are glyph ids of a
// TrueType font, with widths, a font descriptor, an embedded subset of the glyphs used and a
// ToUnicode map so that the text can be extracted. Simple TrueType fonts: one byte a character in
// the code page of the font's character set, /WinAnsiEncoding with that set's /Differences (a
// symbol font: /MacRomanEncoding and its own bytes), widths of the characters the bytes stand for,
// the whole font embedded when it has TrueType outlines (a CFF font is named only). Fonts are shared
// per face, style, character set and kind; a font that no page used is dropped before the document
// is written.
#pragma once

#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_ttf_file.h"

#include "platform/core/canvas.h"

#include <QRawFont>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The number of UTF-16 units (1 or 2) of the character at AIndex of AText: a surrogate pair is one
// character; a lone surrogate stands for itself.
inline qsizetype hxPDFCharLength(const QString& AText, qsizetype AIndex)
{
  return AIndex + 1 < AText.size() && AText[AIndex].isHighSurrogate() && AText[AIndex + 1].isLowSurrogate() ? 2 : 1;
}
// The code point of the character at AIndex.
inline char32_t hxPDFCharAt(const QString& AText, qsizetype AIndex)
{
  return hxPDFCharLength(AText, AIndex) == 2 ? QChar::surrogateToUcs4(AText[AIndex], AText[AIndex + 1]) : AText[AIndex].unicode();
}

// The characters of AText (each surrogate pair counted once).
inline qsizetype hxPDFCharCount(const QString& AText)
{
  qsizetype count = 0;
  for (qsizetype i = 0; i < AText.size(); i += hxPDFCharLength(AText, i)) ++count;
  return count;
}

class ThxPSPDFCustomFont : public ThxPSPDFObject {
public:
  QString GetType() const override { return QStringLiteral("/Font"); }
  // "F0", "F1", ... (the name in the resource dictionary).
  QString ResourceName() const { return FResourceName; }
  void SetResourceName(const QString& AName) { FResourceName = AName; }
  const ThxCanvasFont& Font() const { return FFont; }
  bool Used = false;

  // Characters are code points: a surrogate pair is one character (one glyph).
  virtual bool CanEncodeChar(char32_t AChar) const = 0;
  bool CanEncode(QChar AChar) const { return CanEncodeChar(AChar.unicode()); }
  bool CanEncode(const QString& AText) const;
  // The text as a complete PDF string token; the glyphs it uses are remembered.
  virtual QByteArray EncodeText(const QString& AText) = 0;
  // The advance of the text in 1/1000 em.
  virtual double TextWidth(const QString& AText) const = 0;
  // A character's advance and the box of its glyph's outline, in 1/1000 em from the glyph's origin
  // (y upwards; an empty box for a glyph that draws nothing). False when a reader may draw the
  // glyph otherwise than the font's outline says (outlines not embedded, or not to be read).
  virtual bool GlyphMetrics(char32_t AChar, double& AAdvance, QRectF& ABox) const { return false; }

protected:
  explicit ThxPSPDFCustomFont(const ThxCanvasFont& AFont) : FFont(AFont) {}
  ThxCanvasFont FFont;
  QString FResourceName;
};

class ThxPSPDFCIDFont final : public ThxPSPDFCustomFont {
public:
  ThxPSPDFCIDFont(const ThxCanvasFont& AFont, bool AEmbed);
  ~ThxPSPDFCIDFont() override;
  QString GetSubType() const override { return QStringLiteral("/Type0"); }
  bool CanEncodeChar(char32_t AChar) const override;
  QByteArray EncodeText(const QString& AText) override;
  double TextWidth(const QString& AText) const override;
  bool GlyphMetrics(char32_t AChar, double& AAdvance, QRectF& ABox) const override;
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;
  // "HXABCD+Name": the six-letter tag of a subset and the PostScript name.
  QString BaseFontName() const;
  const ThxPSTTFFile& TTFFile() const { return FTTF; }
  const QRawFont& RawFont() const { return FRawFont; }
  // The code of a glyph of the font as four hexadecimal digits, AText being what it stands for; the
  // glyph is remembered (glyph 0, the font's empty glyph, gets a code of its own for each text).
  QByteArray EncodeGlyph(int AGlyph, const QString& AText);
  // A glyph's advance in 1/1000 em.
  double GlyphAdvance(int AGlyph) const { return FTTF.GlyphWidth(AGlyph); }

private:
  int GlyphOf(char32_t AChar) const;
  // The code of AGlyph standing for AText: the glyph id, or for the empty glyph a code past the
  // font's glyphs that the CIDToGIDMap sends to it, one for each text, so that each extracts as
  // itself.
  int CodeOf(int AGlyph, const QString& AText);
  int GlyphOfCode(int ACode) const { return ACode < FTTF.NumGlyphs() ? ACode : 0; }
  std::map<QString, int> FMissingCodes;  // text of a character without a glyph -> its code
  QRawFont FRawFont;
  // The glyph of each character of the basic plane asked for so far (-1: not looked up yet); texts
  // repeat the same few hundred characters on every page. Those beyond it apart.
  mutable std::vector<int> FGlyphs;
  mutable std::map<char32_t, int> FGlyphsBeyond;
  ThxPSTTFFile FTTF;
  bool FEmbed;
  std::map<int, QString> FUsedGlyphs;  // glyph id -> the text it stands for
  std::vector<std::unique_ptr<ThxPSPDFCustomObject>> FParts;
};

// A simple font; text it cannot encode (characters outside its code page) goes to a fallback font.
class ThxPSPDFTrueTypeFont final : public ThxPSPDFCustomFont {
public:
  ThxPSPDFTrueTypeFont(const ThxCanvasFont& AFont, bool AEmbed);
  ~ThxPSPDFTrueTypeFont() override;
  QString GetSubType() const override { return QStringLiteral("/TrueType"); }
  bool CanEncodeChar(char32_t AChar) const override;
  QByteArray EncodeText(const QString& AText) override;
  double TextWidth(const QString& AText) const override;
  void WriteHeader(ThxPSPDFWriter& AWriter) override;
  void PopulateExportList(ThxPSPDFObjectList& AList) override;
  int CodePage() const { return FCodePage; }
  bool Symbol() const { return FFont.Charset == hxSymbolCharset; }
  // The face name as a PDF name ("Times#20New#20Roman,BoldItalic").
  QString EncodeFontName() const;
  // The /Differences of the font's character set over its base encoding (empty: none).
  QString Differences() const;
  static constexpr int FirstChar = 32, LastChar = 255;
  static constexpr int hxSymbolCharset = 2;

private:
  QByteArray Bytes(const QString& AText) const;
  int CharWidth(uchar AByte) const { return FWidths[AByte]; }
  int FCodePage = 1252;
  QRawFont FRawFont;
  ThxPSTTFFile FTTF;
  bool FEmbed;
  int FWidths[256] = {};
  std::vector<std::unique_ptr<ThxPSPDFCustomObject>> FParts;
};

// A text shaped for printing: its glyphs in the order they are written, left to right.
struct ThxPSPDFShapedGlyph {
  ThxPSPDFCIDFont* Font = nullptr;
  int Glyph = 0;
  QPointF Position;  // the glyph's origin from the text's on the baseline, in 1/1000 em (y downwards)
  QString Text;      // the characters it stands for
};
struct ThxPSPDFShapedText {
  std::vector<ThxPSPDFShapedGlyph> Glyphs;
  double Width = 0;  // the advance of the whole text, in 1/1000 em
};

// True when AText has more than one character and holds right-to-left characters or characters of
// a script whose letters join or combine: those print shaped (ThxPSPDFFontList::ShapeText), not
// character by character.
bool hxPDFTextNeedsShaping(const QString& AText);

class ThxPSPDFFontList {
public:
  explicit ThxPSPDFFontList(ThxPSPDFFile& AFile) : FFile(AFile) {}
  ~ThxPSPDFFontList();
  // The font of that face, style and character set, created when new: a composite font when
  // ACanUseCID and the face has TrueType outlines and is no symbol font, or when the character set's
  // code page has two bytes a character; a simple font otherwise. The document's setting for CID fonts
  // without ACanUseCID.
  ThxPSPDFCustomFont* Add(const ThxCanvasFont& AFont);
  ThxPSPDFCustomFont* Add(const ThxCanvasFont& AFont, bool ACanUseCID);
  int Count() const { return int(FItems.size()); }
  ThxPSPDFCustomFont* Items(int AIndex) const { return FItems[size_t(AIndex)].Font.get(); }
  void RemoveUnusedFonts();
  void PopulateExportList(ThxPSPDFObjectList& AList);
  void Clear()
  {
    FShapedTexts.clear();
    FItems.clear();
    FNextName = 0;
  }
  // A font that has the character: the installed TrueType families in turn (cached per character).
  ThxPSPDFCustomFont* GetFontForSymbol(char32_t AChar, ThxPSPDFCustomFont* ACurrent);
  // AText in AFont shaped and ordered as the screen lays it out on one line (Qt's text layout, with
  // its fallback faces), every glyph in the composite font of its face; nullptr when a face has no
  // such font or the text is too long to map its glyphs back to its characters. Kept per font and text.
  const ThxPSPDFShapedText* ShapeText(ThxPSPDFCustomFont* AFont, const QString& AText);

private:
  // The installed families with TrueType outlines, each with its face, in the font database's
  // order; looked up once, for the first character the list's fonts lack.
  const std::vector<std::pair<QString, QRawFont>>& OutlineFamilies();

  struct TItem {
    std::unique_ptr<ThxPSPDFCustomFont> Font;
    bool WantCID = true;  // asked for as a composite font
  };
  ThxPSPDFFile& FFile;
  std::vector<TItem> FItems;
  int FNextName = 0;  // "F" + the number of the next font made (names stay when unused fonts go)
  std::map<char32_t, QString> FFallbackFamilies;
  std::map<std::pair<ThxPSPDFCustomFont*, QString>, std::optional<ThxPSPDFShapedText>> FShapedTexts;
  std::optional<std::vector<std::pair<QString, QRawFont>>> FOutlineFamilies;
};
