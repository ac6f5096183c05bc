/*
 * Turns text into the strings a PDF page shows and builds the font objects those strings need. The
 * font list hands out one font per face, style and character set: composite with two-byte codes,
 * or simple with one byte a character. A composite font records the codes it encodes, and
 * PopulateExportList makes the subset, widths and text map from that record, so it must run after
 * the last text is encoded and before WriteHeader, which links to the parts it made. The list also
 * finds fallback families for characters a face lacks and shapes text of complex scripts through a
 * Qt layout.
 */
#include "printing/pdf/pdf_fonts.h"

#include "platform/core/code_pages.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>

#include <cmath>

// Steps by whole characters, so a surrogate pair is tested as one code point. Stops at the first
// character the font lacks; an empty text counts as encodable.
bool ThxPSPDFCustomFont::CanEncode(const QString& AText) const
{
  for (qsizetype i = 0; i < AText.size(); i += hxPDFCharLength(AText, i))
    if (!CanEncodeChar(hxPDFCharAt(AText, i))) return false;
  return true;
}

namespace {

// A dictionary or stream object whose entries are written by a function (they name other objects,
// which have numbers only when the document is written).
class TFontPart final : public ThxPSPDFObject {
public:
  // Runs while the object is being written. It has to be set even when there are no entries to
  // write, because calling an empty std::function throws; hence the empty lambdas given to the
  // parts that need no entries.
  std::function<void(ThxPSPDFWriter&)> Header;
  QByteArray Data;
  // Decides between a plain dictionary and a text stream. Data reaches the file as a stream only
  // when this is set, so parts that fill Data set both.
  bool HasStream = false;
  ThxPSPDFStreamType GetStreamType() const override { return HasStream ? pstText : pstNone; }
  void WriteHeader(ThxPSPDFWriter& AWriter) override { Header(AWriter); }
  void WriteContent(ThxPSPDFWriter& AWriter) override { AWriter.WriteBytes(Data); }
};

// One character set and the text that goes between the brackets of an encoding's /Differences
// array for it.
struct TCharsetDifferences {
  int Charset;
  const char* List;
};

#include "printing/pdf/pdf_font_encodings.inc"

// The font's character set with the default set (1) replaced by the system's (ANSI, 0).
int ActualCharset(int ACharset) { return ACharset == 1 ? 0 : ACharset; }

// At 1000 pixels an em, one pixel of advance is 1/1000 em, the unit PDF glyph widths use, so
// widths need no scaling later.
QRawFont RawFontOf(const ThxCanvasFont& AFont)
{
  QFont font = AFont.ToQFont();
  font.setPixelSize(1000);
  return QRawFont::fromFont(font);
}

}  // namespace

// FEmbed keeps the caller's wish as it is. Whether a font file is really written also depends on
// the face having TrueType outlines, so the later checks test both.
ThxPSPDFCIDFont::ThxPSPDFCIDFont(const ThxCanvasFont& AFont, bool AEmbed) : ThxPSPDFCustomFont(AFont), FEmbed(AEmbed)
{
  FRawFont = RawFontOf(AFont);
  FTTF = ThxPSTTFFile(FRawFont);
}

ThxPSPDFCIDFont::~ThxPSPDFCIDFont() = default;

// Looks a character up once and remembers the answer: -1 in the table means not asked yet, 0 means
// the font has no glyph for it. An unusable font gives 0 before anything is cached.
int ThxPSPDFCIDFont::GlyphOf(char32_t AChar) const
{
  if (!FTTF.Valid() || !FRawFont.isValid()) return 0;
  // The table of 65536 entries is made at the first lookup, so a font that encodes no text does
  // not pay for it. Characters past U+FFFF go to a map instead.
  if (FGlyphs.empty()) FGlyphs.assign(0x10000, -1);
  int& known = AChar < 0x10000 ? FGlyphs[AChar] : FGlyphsBeyond.try_emplace(AChar, -1).first->second;
  if (known >= 0) return known;
  const QList<quint32> glyphs = FRawFont.glyphIndexesForString(QString::fromUcs4(&AChar, 1));
  const int glyph = glyphs.isEmpty() ? 0 : int(glyphs.front());
  // An index past the glyph count would point outside the tables written to the file, so it is
  // treated as a missing glyph.
  known = glyph < FTTF.NumGlyphs() ? glyph : 0;
  return known;
}

bool ThxPSPDFCIDFont::CanEncodeChar(char32_t AChar) const { return GlyphOf(AChar) != 0; }

// Writes a hexadecimal string of four digits a character and, through CodeOf, records what was
// used. Text written to a page without passing through here or EncodeGlyph would miss its glyphs
// in the subset.
QByteArray ThxPSPDFCIDFont::EncodeText(const QString& AText)
{
  static constexpr char digits[] = "0123456789ABCDEF";
  QByteArray result;
  result.reserve(AText.size() * 4 + 2);
  result += '<';
  for (qsizetype i = 0, length = 0; i < AText.size(); i += length) {
    length = hxPDFCharLength(AText, i);
    const int glyph = CodeOf(GlyphOf(hxPDFCharAt(AText, i)), AText.mid(i, length));
    if (glyph > 0xFFFF) {
      result += QByteArray::number(glyph, 16).toUpper();
      continue;
    }
    // Most significant digit first: glyph 300 is 0x012C and gives "012C".
    const char hex[4] = {digits[(glyph >> 12) & 15], digits[(glyph >> 8) & 15], digits[(glyph >> 4) & 15], digits[glyph & 15]};
    result.append(hex, 4);
  }
  result += '>';
  return result;
}

// Gives the code to write for a glyph and records it with its text. A character without a glyph
// gets a code of its own past the font's glyphs, so that copied text still tells it apart: in a
// font of 500 glyphs the first missing character gets 500, the next different one 501, and the
// first one again 500. Once such codes would pass 0xFFFF, further missing characters share code 0.
int ThxPSPDFCIDFont::CodeOf(int AGlyph, const QString& AText)
{
  if (AGlyph == 0 && !AText.isEmpty()) {
    auto missing = FMissingCodes.find(AText);
    if (missing != FMissingCodes.end()) return missing->second;
    const int code = FTTF.NumGlyphs() + int(FMissingCodes.size());
    if (code <= 0xFFFF) {
      FMissingCodes.emplace(AText, code);
      FUsedGlyphs.emplace(code, AText);
      FUsedGlyphs.try_emplace(0, QString());  // the glyph the codes draw
      return code;
    }
  }
  // The first text recorded for a code stays. A glyph reached from two different characters is
  // therefore read back as the first of them.
  FUsedGlyphs.try_emplace(AGlyph, AText);
  return AGlyph;
}

// For glyphs chosen by shaping rather than looked up from a character. An index outside the font
// becomes the missing glyph, which CodeOf may then turn into a code of its own. The result is bare
// digits, without the angle brackets EncodeText adds.
QByteArray ThxPSPDFCIDFont::EncodeGlyph(int AGlyph, const QString& AText)
{
  const int code = CodeOf(AGlyph < FTTF.NumGlyphs() ? AGlyph : 0, AText);
  return QByteArray::number(code, 16).rightJustified(4, '0').toUpper();
}

// Measures without recording, so measuring a text does not add its glyphs to the subset. A missing
// character counts with the width of glyph 0, the glyph its code will draw.
double ThxPSPDFCIDFont::TextWidth(const QString& AText) const
{
  double width = 0;
  for (qsizetype i = 0; i < AText.size(); i += hxPDFCharLength(AText, i)) width += FTTF.GlyphWidth(GlyphOf(hxPDFCharAt(AText, i)));
  return width;
}

// Answers only for fonts whose own outlines go into the file, since a reader's substitute face
// could have other shapes. When the glyph has no box the result is false although AAdvance has
// been set already.
bool ThxPSPDFCIDFont::GlyphMetrics(char32_t AChar, double& AAdvance, QRectF& ABox) const
{
  // The subset embedded keeps the glyph ids and their outlines.
  if (!FEmbed || !FTTF.HasTrueTypeOutlines()) return false;
  const int glyph = GlyphOf(AChar);
  if (glyph == 0) return false;
  AAdvance = FTTF.GlyphWidth(glyph);
  return FTTF.GlyphBox(glyph, ABox);
}

// The name depends on the codes recorded so far. PopulateExportList puts it in the descendant font
// and the descriptor, and WriteHeader computes it again, so encoding more text between the two
// would make the names differ.
QString ThxPSPDFCIDFont::BaseFontName() const
{
  QString name = FTTF.PostScriptName();
  if (name.isEmpty()) name = FFont.Name.simplified().remove(QLatin1Char(' '));
  if (!FEmbed || !FTTF.HasTrueTypeOutlines()) return name;
  // A tag made from the glyphs kept, so that two subsets of one font differ.
  quint32 hash = 5381;
  for (const auto& [glyph, text] : FUsedGlyphs) hash = hash * 33 + quint32(glyph);
  // A subset tag is six capital letters and "+": two fixed ones and four base-26 digits of the
  // hash, lowest first. With only code 0 used the hash is 5381 * 33 = 177573, whose digits 19, 17,
  // 2 and 10 give "HXTRCK+".
  QString tag = QStringLiteral("HX");
  for (int i = 0; i < 4; ++i, hash /= 26) tag += QChar(u'A' + int(hash % 26));
  return tag + QLatin1Char('+') + name;
}

// Reads FParts by position: 0 is the descendant font, 1 the text map. PopulateExportList must have
// filled them, and they must be numbered by then for the links to be right.
void ThxPSPDFCIDFont::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  AWriter.WriteString(QStringLiteral("/BaseFont /") + BaseFontName());
  // Identity-H takes the two-byte codes of the strings directly as character identifiers, which is
  // what lets EncodeText write glyph ids.
  AWriter.WriteString(QStringLiteral("/Encoding /Identity-H"));
  AWriter.WriteString(QStringLiteral("/DescendantFonts [") + ThxPSPDFWriter::MakeLinkToObject(FParts[0].get()) +
                      QStringLiteral("]"));
  AWriter.WriteString(QStringLiteral("/ToUnicode ") + ThxPSPDFWriter::MakeLinkToObject(FParts[1].get()));
}

// Builds the dependent objects from the codes recorded so far and lists them after the font
// itself. The export list does not own its entries, so the parts are kept in FParts until the
// document is written.
void ThxPSPDFCIDFont::PopulateExportList(ThxPSPDFObjectList& AList)
{
  FParts.clear();
  auto descendant = std::make_unique<TFontPart>();
  auto toUnicode = std::make_unique<TFontPart>();
  auto descriptor = std::make_unique<TFontPart>();
  std::unique_ptr<TFontPart> fontFile;
  const bool embed = FEmbed && FTTF.HasTrueTypeOutlines();
  if (embed) {
    fontFile = std::make_unique<TFontPart>();
    fontFile->HasStream = true;
    // Glyph 0 is kept whatever was used, as missing characters are drawn with it.
    std::set<int> glyphs{0};
    // Works on glyphs rather than codes: a code made up for a missing character has no outline of
    // its own and leads back to the empty glyph.
    for (const auto& [code, text] : FUsedGlyphs) glyphs.insert(GlyphOfCode(code));
    fontFile->Data = FTTF.Rebuild(glyphs);
    // /Length1 is the size of the font program before compression, so it is taken from Data and
    // not from the written stream.
    const int length = int(fontFile->Data.size());
    fontFile->Header = [length](ThxPSPDFWriter& W) { W.WriteString(QStringLiteral("/Length1 %1").arg(length)); };
  }
  // Plain pointers for the lambdas below. They stay good when the unique_ptrs are moved into
  // FParts, since the objects themselves do not move.
  TFontPart* descriptorPtr = descriptor.get();
  TFontPart* fontFilePtr = fontFile.get();
  const QString baseFont = BaseFontName();
  // /W: runs of consecutive glyph ids.
  QString widths = QStringLiteral("/W [");
  // The inner loop advances the same iterator for as long as the codes follow one another. Codes
  // 3, 4 and 7 of widths 250, 333 and 500 give "3 [250 333] 7 [500]".
  for (auto it = FUsedGlyphs.begin(); it != FUsedGlyphs.end();) {
    const int first = it->first;
    QString run;
    int next = first;
    for (; it != FUsedGlyphs.end() && it->first == next; ++it, ++next)
      run += QString::number(FTTF.GlyphWidth(GlyphOfCode(it->first))) + QLatin1Char(' ');
    widths += QStringLiteral("%1 [%2] ").arg(first).arg(run.trimmed());
  }
  widths += QLatin1Char(']');
  // Codes past the font's glyphs (characters without one) go to its empty glyph; the others are
  // the glyph ids.
  std::unique_ptr<TFontPart> cidToGid;
  if (!FMissingCodes.empty()) {
    cidToGid = std::make_unique<TFontPart>();
    cidToGid->HasStream = true;
    // The map is ordered, so its last key is the highest code used, and the table must reach that
    // far. With 500 glyphs and one missing character coded 500 it has 501 entries, 1002 bytes, the
    // last two of them zero.
    const int codes = FUsedGlyphs.rbegin()->first + 1;
    cidToGid->Data.reserve(2 * codes);
    for (int code = 0; code < codes; ++code) {
      const int glyph = GlyphOfCode(code);
      // Two bytes a code, high byte first, as /CIDToGIDMap streams require: glyph 300 becomes 01
      // 2C.
      cidToGid->Data += char(glyph >> 8);
      cidToGid->Data += char(glyph & 0xFF);
    }
    cidToGid->Header = [](ThxPSPDFWriter&) {};
  }
  TFontPart* cidToGidPtr = cidToGid.get();
  // The texts are captured by value because they are locals of this method, while the lambda runs
  // later, when the objects have their numbers.
  descendant->Header = [baseFont, descriptorPtr, widths, cidToGidPtr](ThxPSPDFWriter& W) {
    W.WriteString(QStringLiteral("/Type /Font"));
    W.WriteString(QStringLiteral("/Subtype /CIDFontType2"));
    W.WriteString(QStringLiteral("/BaseFont /") + baseFont);
    W.WriteString(QStringLiteral("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    W.WriteString(QStringLiteral("/FontDescriptor ") + ThxPSPDFWriter::MakeLinkToObject(descriptorPtr));
    W.WriteString(cidToGidPtr ? QStringLiteral("/CIDToGIDMap ") + ThxPSPDFWriter::MakeLinkToObject(cidToGidPtr)
                              : QStringLiteral("/CIDToGIDMap /Identity"));
    W.WriteString(widths);
  };
  // Captured by reference below, so this font has to stay alive until its descriptor is written.
  const ThxPSTTFFile& ttf = FTTF;
  // Either the requested style or the face itself makes the font italic or bold for the
  // descriptor.
  const bool italic = FFont.Style.Contains(fsItalic) || ttf.ItalicAngle() != 0;
  const bool bold = FFont.Style.Contains(fsBold) || ttf.Bold();
  descriptor->Header = [&ttf, baseFont, fontFilePtr, italic, bold](ThxPSPDFWriter& W) {
    const QRect box = ttf.FontBBox();
    W.WriteString(QStringLiteral("/Type /FontDescriptor"));
    W.WriteString(QStringLiteral("/FontName /") + baseFont);
    // 32 marks a nonsymbolic font and 64 an italic one, so an italic face gets 96.
    W.WriteString(QStringLiteral("/Flags %1").arg(32 | (italic ? 64 : 0)));
    W.WriteString(QStringLiteral("/FontBBox [%1 %2 %3 %4]").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom()));
    W.WriteString(QStringLiteral("/ItalicAngle %1").arg(ttf.ItalicAngle()));
    W.WriteString(QStringLiteral("/Ascent %1").arg(ttf.Ascent()));
    W.WriteString(QStringLiteral("/Descent %1").arg(ttf.Descent()));
    W.WriteString(QStringLiteral("/CapHeight %1").arg(ttf.CapHeight()));
    // An estimate from the weight alone: 120 for bold and 80 otherwise.
    W.WriteString(QStringLiteral("/StemV %1").arg(bold ? 120 : 80));
    if (fontFilePtr) W.WriteString(QStringLiteral("/FontFile2 ") + ThxPSPDFWriter::MakeLinkToObject(fontFilePtr));
  };
  // ToUnicode: blocks of at most 100 entries.
  QByteArray cmap =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n";
  // Codes recorded without a text are left out, such as glyph 0 when it was added only as the
  // target of missing characters.
  std::vector<std::pair<int, QString>> entries;
  for (const auto& entry : FUsedGlyphs)
    if (!entry.second.isEmpty()) entries.push_back(entry);
  // A CMap allows at most 100 entries in one block, so 250 entries are written as blocks of 100,
  // 100 and 50.
  for (size_t start = 0; start < entries.size(); start += 100) {
    const size_t end = std::min(entries.size(), start + 100);
    cmap += QByteArray::number(qulonglong(end - start)) + " beginbfchar\r\n";
    for (size_t i = start; i < end; ++i) {
      cmap += '<' + QByteArray::number(entries[i].first, 16).rightJustified(4, '0').toUpper() + "> <";
      // The text is written as UTF-16 units of four digits, so a code may stand for several: a
      // ligature recorded as "fi" gives 00660069, and a character past U+FFFF gives its surrogate
      // pair.
      for (QChar c : entries[i].second) cmap += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
      cmap += ">\r\n";
    }
    cmap += "endbfchar\r\n";
  }
  cmap += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend";
  toUnicode->HasStream = true;
  toUnicode->Data = cmap;
  toUnicode->Header = [](ThxPSPDFWriter&) {};

  // Listing comes before the moves into FParts, which is fine because the list holds plain
  // addresses that a moved unique_ptr keeps.
  ThxPSPDFObject::PopulateExportList(AList);
  descendant->PopulateExportList(AList);
  descriptor->PopulateExportList(AList);
  if (fontFile) fontFile->PopulateExportList(AList);
  toUnicode->PopulateExportList(AList);
  if (cidToGid) cidToGid->PopulateExportList(AList);
  // The descendant must come first and the text map second, as WriteHeader links by these
  // positions; the order of the remaining parts does not matter to it.
  FParts.push_back(std::move(descendant));
  FParts.push_back(std::move(toUnicode));
  FParts.push_back(std::move(descriptor));
  if (fontFile) FParts.push_back(std::move(fontFile));
  if (cidToGid) FParts.push_back(std::move(cidToGid));
}

// Computes the width table for the byte range at once, since WriteHeader writes it whole whatever
// text was encoded.
ThxPSPDFTrueTypeFont::ThxPSPDFTrueTypeFont(const ThxCanvasFont& AFont, bool AEmbed) : ThxPSPDFCustomFont(AFont)
{
  FCodePage = hxCodePageOfCharset(ActualCharset(AFont.Charset));
  FRawFont = RawFontOf(AFont);
  FTTF = ThxPSTTFFile(FRawFont);
  // Unlike the composite font, the flag is settled here, so later code may test FEmbed alone.
  FEmbed = AEmbed && FTTF.HasTrueTypeOutlines();
  // The width of each byte is the advance of the character it stands for.
  if (!FRawFont.isValid()) return;
  for (int code = FirstChar; code <= LastChar; ++code) {
    const uchar byte = uchar(code);
    QString text(Symbol() ? QChar(byte) : hxSingleByteCodePage::Decode(FCodePage, byte));
    QList<quint32> glyphs = FRawFont.glyphIndexesForString(text);
    // Symbol fonts often map their characters from U+F000 on, so a byte not found directly is
    // tried there: 0xB7 is looked up again as U+F0B7.
    if (Symbol() && (glyphs.isEmpty() || glyphs.front() == 0)) glyphs = FRawFont.glyphIndexesForString(QString(QChar(0xF000 + byte)));
    const quint32 glyph = glyphs.isEmpty() ? 0 : glyphs.front();
    if (FTTF.Valid()) {
      FWidths[byte] = FTTF.GlyphWidth(int(glyph));
    } else {
      // Without readable font tables Qt's own advance is used; at 1000 pixels an em, rounding it
      // gives the same unit.
      const QList<QPointF> advances = FRawFont.advancesForGlyphIndexes(QList<quint32>{glyph});
      FWidths[byte] = advances.isEmpty() ? 0 : int(std::lround(advances.front().x()));
    }
  }
}

ThxPSPDFTrueTypeFont::~ThxPSPDFTrueTypeFont() = default;

// One byte must be enough for the character, which rules out anything past U+FFFF and lone
// surrogates. Symbol fonts take 0 to 0xFF and the same codes moved to U+F000, whose low byte Bytes
// keeps.
bool ThxPSPDFTrueTypeFont::CanEncodeChar(char32_t AChar) const
{
  if (AChar > 0xFFFF || QChar::isSurrogate(AChar)) return false;
  return Symbol() ? AChar < 0x100 || (AChar >= 0xF000 && AChar <= 0xF0FF) : hxSingleByteCodePage::CanEncode(FCodePage, QChar(AChar));
}

QByteArray ThxPSPDFTrueTypeFont::Bytes(const QString& AText) const
{
  if (!Symbol()) return hxSingleByteCodePage::Encode(FCodePage, AText);
  QByteArray bytes;
  bytes.reserve(AText.size());
  // Both forms of a symbol character end as one byte: U+00B7 and U+F0B7 give 0xB7.
  for (QChar c : AText) bytes += char(c.unicode() & 0xFF);
  return bytes;
}

// Writes a literal string in parentheses. Parentheses and backslashes are escaped to keep the
// string from ending early or being misread, and line ends because a reader would turn a raw CR
// into LF. No use is recorded, as an embedded simple font keeps its whole glyph set.
QByteArray ThxPSPDFTrueTypeFont::EncodeText(const QString& AText)
{
  QByteArray result("(");
  for (char c : Bytes(AText)) {
    switch (c) {
    case '\b': result += "\\b"; break;
    case '\t': result += "\\t"; break;
    case '\n': result += "\\n"; break;
    case '\f': result += "\\f"; break;
    case '\r': result += "\\r"; break;
    case '(': result += "\\("; break;
    case ')': result += "\\)"; break;
    case '\\': result += "\\\\"; break;
    default: result += c;
    }
  }
  return result + ')';
}

// Adds up the widths of the encoded bytes, not of the characters, so the result matches what
// EncodeText puts on the page.
double ThxPSPDFTrueTypeFont::TextWidth(const QString& AText) const
{
  double width = 0;
  for (char c : Bytes(AText)) width += CharWidth(uchar(c));
  return width;
}

// Names the font by its family and style, so that a reader can find an installed one when no font
// file is embedded: "Times New Roman" in bold becomes "Times#20New#20Roman,Bold".
QString ThxPSPDFTrueTypeFont::EncodeFontName() const
{
  // Blanks, delimiters and anything outside printable ASCII as "#" and two hexadecimal digits.
  QString name;
  // Works on the UTF-8 bytes, so a letter outside ASCII becomes two or more "#" groups.
  for (char c : FFont.Name.toUtf8()) {
    const uchar u = uchar(c);
    if (u > ' ' && u < 0x7F && !QByteArrayView("()<>[]{}/%#").contains(c))
      name += QLatin1Char(c);
    else
      name += QStringLiteral("#%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
  }
  const bool bold = FFont.Style.Contains(fsBold), italic = FFont.Style.Contains(fsItalic);
  if (bold || italic) name += bold && italic ? QStringLiteral(",BoldItalic") : bold ? QStringLiteral(",Bold") : QStringLiteral(",Italic");
  return name;
}

// An empty result means that the base encoding fits as it stands, and no /Differences entry is
// written.
QString ThxPSPDFTrueTypeFont::Differences() const
{
  const int charset = ActualCharset(FFont.Charset);
  for (const TCharsetDifferences& entry : CharsetDifferences)
    if (entry.Charset == charset) return QString::fromLatin1(entry.List);
  return QString();
}

// Links by position in FParts: 0 is the encoding, 1 the descriptor. PopulateExportList has to run
// first.
void ThxPSPDFTrueTypeFont::WriteHeader(ThxPSPDFWriter& AWriter)
{
  ThxPSPDFObject::WriteHeader(AWriter);
  AWriter.WriteString(QStringLiteral("/Name /") + ResourceName());
  AWriter.WriteString(QStringLiteral("/BaseFont /") + EncodeFontName());
  AWriter.WriteString(QStringLiteral("/Encoding ") + ThxPSPDFWriter::MakeLinkToObject(FParts[0].get()));
  AWriter.WriteString(QStringLiteral("/FontDescriptor ") + ThxPSPDFWriter::MakeLinkToObject(FParts[1].get()));
  AWriter.WriteString(QStringLiteral("/FirstChar %1").arg(FirstChar));
  AWriter.WriteString(QStringLiteral("/LastChar %1").arg(LastChar));
  QString widths = QStringLiteral("/Widths[");
  // Readers index this array by code minus FirstChar, so it must hold one entry for each code of
  // the range, in order, including codes without a glyph.
  for (int code = FirstChar; code <= LastChar; ++code) widths += QString::number(FWidths[code]) + QLatin1Char(' ');
  AWriter.WriteString(widths + QLatin1Char(']'));
}

// Rebuilds the encoding, the descriptor and, when embedding, the font file, replacing the parts of
// an earlier save. They are stored before being listed, so FParts owns them while the document is
// written.
void ThxPSPDFTrueTypeFont::PopulateExportList(ThxPSPDFObjectList& AList)
{
  FParts.clear();
  auto encoding = std::make_unique<TFontPart>();
  const bool symbol = Symbol();
  const QString differences = symbol ? QString() : Differences();
  encoding->Header = [symbol, differences](ThxPSPDFWriter& W) {
    W.WriteString(QStringLiteral("/Type /Encoding"));
    W.WriteString(symbol ? QStringLiteral("/BaseEncoding/MacRomanEncoding") : QStringLiteral("/BaseEncoding/WinAnsiEncoding"));
    if (!differences.isEmpty()) W.WriteString(QStringLiteral("/Differences [") + differences + QLatin1Char(']'));
  };
  std::unique_ptr<TFontPart> fontFile;
  if (FEmbed) {
    // The whole font: every glyph kept, with its character map.
    std::set<int> glyphs;
    // Simple fonts do not record which characters they encoded, so there is nothing to make a
    // subset from.
    for (int glyph = 0; glyph < FTTF.NumGlyphs(); ++glyph) glyphs.insert(glyph);
    QByteArray data = FTTF.Rebuild(glyphs);
    // When no font file can be built the descriptor goes without /FontFile2, and the reader looks
    // the font up by its name.
    if (!data.isEmpty()) {
      fontFile = std::make_unique<TFontPart>();
      fontFile->HasStream = true;
      fontFile->Data = std::move(data);
      const int length = int(fontFile->Data.size());
      fontFile->Header = [length](ThxPSPDFWriter& W) { W.WriteString(QStringLiteral("/Length1 %1").arg(length)); };
    }
  }
  auto descriptor = std::make_unique<TFontPart>();
  const ThxPSTTFFile& ttf = FTTF;
  const QString name = EncodeFontName();
  // Nonsymbolic (or symbolic), fixed pitch, serif and script from the PANOSE bytes.
  int flags = symbol ? 4 : 32;
  const QByteArray panose = ttf.Panose();
  // The classification counts only when complete. Proportion 9 sets fixed pitch (1), a serif style
  // outside 11 to 13 sets serif (2) and family kind 3 sets script (8), so a nonsymbolic monospaced
  // face with serif style 11 gets 32 + 1 = 33.
  if (panose.size() == 10) {
    if (panose[3] == 9) flags |= 1;
    if (uchar(panose[1]) < 11 || uchar(panose[1]) > 13) flags |= 2;
    if (panose[0] == 3) flags |= 8;
  }
  // Estimates the stem from the weight class: 400 gives 38 + 50 = 88 and 700 gives 116 + 50 = 166.
  const int stemV = int(std::lround(std::pow(ttf.WeightClass() / 65.0, 2))) + 50;
  TFontPart* fontFilePtr = fontFile.get();
  // Holds the font tables by reference, so the font must outlive the writing of its descriptor;
  // the other values are copies.
  descriptor->Header = [&ttf, name, flags, stemV, fontFilePtr](ThxPSPDFWriter& W) {
    const QRect box = ttf.FontBBox();
    W.WriteString(QStringLiteral("/Type /FontDescriptor"));
    W.WriteString(QStringLiteral("/FontName/") + name);
    W.WriteString(QStringLiteral("/Flags %1").arg(flags));
    W.WriteString(QStringLiteral("/ItalicAngle %1").arg(ttf.ItalicAngle()));
    W.WriteString(QStringLiteral("/Ascent %1").arg(ttf.Ascent()));
    W.WriteString(QStringLiteral("/Descent %1").arg(ttf.Descent()));
    W.WriteString(QStringLiteral("/CapHeight %1").arg(ttf.CapHeight()));
    W.WriteString(QStringLiteral("/StemV %1").arg(stemV));
    W.WriteString(QStringLiteral("/AvgWidth %1").arg(ttf.AvgWidth()));
    W.WriteString(QStringLiteral("/MaxWidth %1").arg(ttf.MaxWidth()));
    W.WriteString(QStringLiteral("/MissingWidth %1").arg(ttf.AvgWidth()));
    W.WriteString(QStringLiteral("/Leading %1").arg(ttf.Leading()));
    W.WriteString(QStringLiteral("/FontBBox [%1 %2 %3 %4]").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom()));
    if (fontFilePtr) W.WriteString(QStringLiteral("/FontFile2 ") + ThxPSPDFWriter::MakeLinkToObject(fontFilePtr));
  };
  // The encoding and then the descriptor, the positions WriteHeader reads.
  FParts.push_back(std::move(encoding));
  FParts.push_back(std::move(descriptor));
  if (fontFile) FParts.push_back(std::move(fontFile));
  ThxPSPDFObject::PopulateExportList(AList);
  for (const auto& part : FParts) part->PopulateExportList(AList);
}

ThxPSPDFFontList::~ThxPSPDFFontList() = default;

ThxPSPDFCustomFont* ThxPSPDFFontList::Add(const ThxCanvasFont& AFont) { return Add(AFont, FFile.UseCIDFonts); }

// Gives the listed font for the same face or makes one. Name (in any letter case), bold, italic
// and actual character set decide; size, underline and colour do not, as one font serves them all.
// The returned font belongs to the list and keeps its address when the list grows.
ThxPSPDFCustomFont* ThxPSPDFFontList::Add(const ThxCanvasFont& AFont, bool ACanUseCID)
{
  const int charset = ActualCharset(AFont.Charset);
  // A code page of two bytes a character has no simple font.
  const bool wantCID = ACanUseCID || hxIsDoubleByteCodePage(hxCodePageOfCharset(charset));
  for (const TItem& item : FItems) {
    const ThxCanvasFont& f = item.Font->Font();
    // Compares what was asked for, not the class that came out. A CFF face asked for as composite
    // is listed as a simple font, and this finds it again instead of adding another at every call.
    if (item.WantCID == wantCID && f.Name.compare(AFont.Name, Qt::CaseInsensitive) == 0 &&
        f.Style.Contains(fsBold) == AFont.Style.Contains(fsBold) && f.Style.Contains(fsItalic) == AFont.Style.Contains(fsItalic) &&
        ActualCharset(f.Charset) == charset)
      return item.Font.get();
  }
  ThxCanvasFont key = AFont;
  // Underline and strikeout are dropped, as they do not choose a face.
  key.Style = TFontStyles::FromBits(AFont.Style.Bits() & TFontStyles{fsBold, fsItalic}.Bits());
  std::unique_ptr<ThxPSPDFCustomFont> font;
  // Symbol fonts are written as simple fonts even when a composite one is wanted. Two-byte
  // character sets skip the outline check below and stay composite, having no simple form.
  bool cid = wantCID && charset != ThxPSPDFTrueTypeFont::hxSymbolCharset;
  if (cid && !hxIsDoubleByteCodePage(hxCodePageOfCharset(charset))) {
    // Only TrueType outlines make a composite font; a CFF font is written as a simple one.
    QFont qfont = key.ToQFont();
    qfont.setPixelSize(100);
    cid = !QRawFont::fromFont(qfont).fontTable("glyf").isEmpty();
  }
  if (cid)
    font = std::make_unique<ThxPSPDFCIDFont>(key, FFile.EmbedFonts);
  else
    font = std::make_unique<ThxPSPDFTrueTypeFont>(key, FFile.EmbedFonts);
  // The number only goes up here, so a name is not given out twice even after unused fonts have
  // been removed.
  font->SetResourceName(QStringLiteral("F%1").arg(FNextName++));
  FItems.push_back({std::move(font), wantCID});
  return FItems.back().Font.get();
}

// Destroys the fonts whose Used flag is not set, so pointers to them from Add must not be used
// afterwards. The flag has to be set on a font whose name a page already contains.
void ThxPSPDFFontList::RemoveUnusedFonts()
{
  // The fonts kept keep their names: the pages' contents name them already. Shaped texts may name
  // fonts that go.
  FShapedTexts.clear();
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [](const TItem& AItem) { return !AItem.Font->Used; }), FItems.end());
}

void ThxPSPDFFontList::PopulateExportList(ThxPSPDFObjectList& AList)
{
  for (const TItem& item : FItems) item.Font->PopulateExportList(AList);
}

const std::vector<std::pair<QString, QRawFont>>& ThxPSPDFFontList::OutlineFamilies()
{
  // Each family's outline table is copied to be looked at: once for the list, not once for each
  // character of a text no font has (a text of many such characters took seconds a character).
  if (!FOutlineFamilies) {
    FOutlineFamilies.emplace();
    for (const QString& candidate : QFontDatabase::families()) {
      QFont qfont(candidate);
      qfont.setPixelSize(100);
      QRawFont raw = QRawFont::fromFont(qfont);
      // Families without TrueType outlines are left out, since a fallback is asked for as a
      // composite font and those could not become one.
      if (raw.isValid() && !raw.fontTable("glyf").isEmpty()) FOutlineFamilies->emplace_back(candidate, std::move(raw));
    }
  }
  return *FOutlineFamilies;
}

// Finds a font for a character ACurrent cannot show: first the same face as a composite font, then
// the first installed family that has the character. The result may be ACurrent itself, and is
// null when no family fits and ACurrent is null.
ThxPSPDFCustomFont* ThxPSPDFFontList::GetFontForSymbol(char32_t AChar, ThxPSPDFCustomFont* ACurrent)
{
  // A simple font's own face first, as a composite font, when it has the character.
  ThxPSPDFCustomFont* same = nullptr;
  if (ACurrent && dynamic_cast<ThxPSPDFTrueTypeFont*>(ACurrent)) {
    same = Add(ACurrent->Font(), true);
    // Add may give ACurrent back, when its face could be listed only as a simple font; that one
    // has already failed the caller.
    if (same != ACurrent && same->CanEncodeChar(AChar)) return same;
  }
  auto cached = FFallbackFamilies.find(AChar);
  QString family;
  if (cached != FFallbackFamilies.end()) {
    family = cached->second;
  } else {
    for (const auto& [candidate, raw] : OutlineFamilies())
      if (raw.supportsCharacter(uint(AChar))) {
        family = candidate;
        break;
      }
    // An empty family is remembered too, so a character no font has is searched for once.
    FFallbackFamilies.emplace(AChar, family);
  }
  // No face has it: the face's empty glyph, in a composite font when there is one (its text map
  // still tells the character; a simple font's bytes cannot).
  if (family.isEmpty()) return same && same != ACurrent ? same : ACurrent;
  // Keeps the style and the other settings of the current font and changes only the family, so a
  // bold text stays bold in its fallback.
  ThxCanvasFont font = ACurrent ? ACurrent->Font() : ThxCanvasFont();
  font.Name = family;
  return Add(font, true);
}

// Tells whether characters can be written one by one or need ShapeText, because their glyphs join,
// combine or run right to left. Devanagari U+0915 runs left to right but lies in a listed range
// and needs shaping; the Chinese U+4E2D does not.
bool hxPDFTextNeedsShaping(const QString& AText)
{
  if (hxPDFCharCount(AText) < 2) return false;  // one character is its own glyph, in any order
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    // Latin, Greek and Cyrillic end here, which keeps the check cheap for common text.
    if (u < 0x0590) continue;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
      return true;
    default: break;
    }
    // Joining and combining scripts: Arabic to Tibetan, Myanmar, Khmer, Mongolian and the Arabic
    // presentation forms.
    if ((u >= 0x0590 && u <= 0x0FFF) || (u >= 0x1000 && u <= 0x109F) || (u >= 0x1780 && u <= 0x18AF) || (u >= 0xFB1D && u <= 0xFEFC))
      return true;
  }
  return false;
}

// Lays a text out with Qt and gives its glyphs with positions in 1/1000 em, or null when it cannot
// be shaped. The result lives in the cache, so it is good only until a later call or
// RemoveUnusedFonts clears that.
const ThxPSPDFShapedText* ThxPSPDFFontList::ShapeText(ThxPSPDFCustomFont* AFont, const QString& AText)
{
  // Each character's glyphs are looked up on their own (Qt gives no glyph its characters): a
  // quadratic cost that only short texts are worth.
  constexpr qsizetype MaxShapedLength = 400;
  if (!AFont || AText.isEmpty() || AText.size() > MaxShapedLength) return nullptr;
  const auto key = std::make_pair(AFont, AText);
  auto found = FShapedTexts.find(key);
  if (found != FShapedTexts.end()) return found->second ? &*found->second : nullptr;
  // Bounds the cache. It has to happen before the reference below is taken, which clearing would
  // leave dangling.
  if (FShapedTexts.size() > 4096) FShapedTexts.clear();
  // The entry is made empty before the work starts, so an early return below leaves a remembered
  // failure and the same text is not laid out again. Adding fonts meanwhile does not touch this
  // map.
  std::optional<ThxPSPDFShapedText>& result = FShapedTexts[key];

  // Laid out as the sheet lays out a line, at 1000 pixels an em: positions come out in 1/1000 em.
  QFont qfont = AFont->Font().ToQFont();
  // Decorations are switched off because only glyphs are wanted here, and hinting because it would
  // fit advances to pixels instead of the font's own widths.
  qfont.setPixelSize(1000);
  qfont.setUnderline(false);
  qfont.setStrikeOut(false);
  qfont.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout;
  const QTextLine line = hxLayOutTextPieceLine(layout, {{AText, qfont}});
  if (!line.isValid()) return nullptr;

  // The faces the layout used, each with its composite font (the same file: the same 'head').
  std::vector<std::pair<QRawFont, ThxPSPDFCIDFont*>> faces;
  // Gives the index of a face in the list above, adding it when new. The style is taken from the
  // face Qt really used, which may be a fallback with another weight than the font asked for.
  auto faceOf = [&](const QRawFont& ARaw) -> int {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i].first == ARaw) return int(i);
    ThxCanvasFont font = AFont->Font();
    font.Name = ARaw.familyName();
    font.Style -= TFontStyles{fsBold, fsItalic};
    if (ARaw.weight() >= QFont::DemiBold) font.Style += TFontStyles{fsBold};
    if (ARaw.style() != QFont::StyleNormal) font.Style += TFontStyles{fsItalic};
    auto* cid = dynamic_cast<ThxPSPDFCIDFont*>(Add(font, true));
    // A family name may lead to a different file than the one Qt laid out with, where the same
    // glyph ids could draw other shapes. Such a face is kept with a null font, so it is not tried
    // again.
    if (cid && cid->RawFont().fontTable("head") != ARaw.fontTable("head")) cid = nullptr;
    faces.emplace_back(ARaw, cid);
    return int(faces.size()) - 1;
  };
  // The characters each glyph stands for: those whose glyphs hold it (a ligature's, all of them).
  std::map<std::pair<int, quint32>, QString> texts;
  std::map<std::pair<int, quint32>, qsizetype> lastChar;
  for (qsizetype i = 0, length = 0; i < AText.size(); i += length) {
    length = hxPDFCharLength(AText, i);
    const QString ch = AText.mid(i, length);
    for (const QGlyphRun& run : line.glyphRuns(int(i), int(length))) {
      const int face = faceOf(run.rawFont());
      for (const quint32 glyph : run.glyphIndexes()) {
        const auto glyphKey = std::make_pair(face, glyph);
        auto last = lastChar.find(glyphKey);
        if (last == lastChar.end()) {
          texts[glyphKey] = ch;
          lastChar[glyphKey] = i;
        } else if (last->second + 1 == i || (last->second + 2 == i && length == 1 && AText[i - 1].isLowSurrogate())) {
          texts[glyphKey] += ch;
          last->second = i;
        }
      }
    }
  }
  ThxPSPDFShapedText shaped;
  const double baseline = line.y() + line.ascent();
  for (const QGlyphRun& run : line.glyphRuns()) {
    const int face = faceOf(run.rawFont());
    ThxPSPDFCIDFont* font = faces[size_t(face)].second;
    // One face without a matching composite font gives up the whole text, since its glyph ids
    // could not be written.
    if (!font) return nullptr;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
      ThxPSPDFShapedGlyph glyph;
      glyph.Font = font;
      glyph.Glyph = int(glyphs[g]);
      // Qt measures from the top of the layout; taking off the baseline makes y 0 for a glyph on
      // the line and negative for one raised above it.
      glyph.Position = QPointF(positions[g].x(), positions[g].y() - baseline);
      const auto text = texts.find(std::make_pair(face, glyphs[g]));
      if (text != texts.end()) glyph.Text = text->second;
      shaped.Glyphs.push_back(std::move(glyph));
    }
  }
  // Runs may come in another order than they appear in, so the glyphs are put left to right. The
  // sort is stable, so glyphs at the same x, such as a mark on its base, keep their order.
  std::stable_sort(shaped.Glyphs.begin(), shaped.Glyphs.end(),
                   [](const ThxPSPDFShapedGlyph& A, const ThxPSPDFShapedGlyph& B) { return A.Position.x() < B.Position.x(); });
  shaped.Width = line.naturalTextWidth();
  // Fills the cache entry made above, which turns the remembered failure into a result.
  result = std::move(shaped);
  return &*result;
}
