/*
 * Reads and writes the differential format as two flag fields followed by the blocks those flags
 * announce, in a fixed order and with no tags of their own. The reader must therefore step over
 * exactly the size of each block, even one whose content is not kept, or every later block is read
 * from the wrong place. An attribute counts as given when its no-change flag is clear, so the two
 * directions must agree on both the flags and the values that stand for unchanged. Writing leaves
 * out the number, alignment and protection blocks, so a format that carried them comes back
 * without them.
 */
#include "spreadsheet/formats/xls/xls_conditional_formats.h"

#include "spreadsheet/formats/xls/xls_record_writer.h"

namespace {
// Two kinds of bit with opposite senses share this word: a set Ninch bit means the attribute is
// unchanged, while a set Block bit means the block is present in the data.
enum : quint32 {
  kBorderLeftNinch = 0x400,
  kBorderRightNinch = 0x800,
  kBorderTopNinch = 0x1000,
  kBorderBottomNinch = 0x2000,
  kPatternNinch = 0x10000,
  kPatternColorNinch = 0x20000,
  kBackgroundNinch = 0x40000,
  kNumberBlock = 0x02000000,
  kFontBlock = 0x04000000,
  kAlignmentBlock = 0x08000000,
  kBorderBlock = 0x10000000,
  kPatternBlock = 0x20000000,
  kProtectionBlock = 0x40000000,
};
// Left, top, right, bottom.
constexpr quint32 kBorderNinch[4] = {kBorderLeftNinch, kBorderTopNinch, kBorderRightNinch, kBorderBottomNinch};
// The name field takes 64 bytes and the fixed fields after it 54. Write has to emit exactly this
// many, since Read jumps to start + 118 whatever it found inside.
constexpr int kFontBlockSize = 118;
// Italic and strike-out in the text style and its no-change flags.
constexpr quint32 kItalic = 0x02, kStrikeOut = 0x80;
}  // namespace

// Attributes marked unchanged are not assigned, so the object should be freshly constructed; one
// used before would keep its earlier values.
void ThxXLSDifferentialFormat::Read(ThxXLSByteReader& AReader)
{
  const quint32 flags = AReader.Cardinal();
  const quint16 flags2 = AReader.Word();
  if (flags & kNumberBlock) {
    // With this bit set the block starts with its own size, which counts the size word too. Hence
    // the return to the start before skipping: a size of 10 covers 10 bytes in all, not 12.
    // Otherwise the block is a single word.
    if (flags2 & 1) {
      const int start = AReader.Position();
      const int size = AReader.Word();
      AReader.SetPosition(start);
      AReader.Skip(size);
    } else
      AReader.Skip(2);
  }
  if (flags & kFontBlock) {
    HasFont = true;
    const int start = AReader.Position();
    // Skipping the whole block and going back checks that all 118 bytes exist before any of them
    // is interpreted.
    AReader.Skip(kFontBlockSize);
    AReader.SetPosition(start);
    const int nameLength = AReader.Byte();
    // At most 31 characters fit: the length byte, the options byte and 31 two-byte units fill the
    // 64 bytes. Another length leaves FontName empty, which means unchanged.
    if (nameLength > 0 && nameLength <= 31) {
      const int options = AReader.Byte();
      FontName = (options & 1) ? AReader.Utf16(nameLength) : QString::fromLatin1(AReader.Bytes(nameLength));
    }
    // The fixed fields start here however long the name was; the rest of the name field is
    // padding.
    AReader.SetPosition(start + 64);
    const qint32 height = AReader.Integer();
    const quint32 style = AReader.Cardinal();
    const int weight = AReader.Word();
    AReader.Skip(2);  // script
    const int underline = AReader.Byte();
    AReader.Skip(3);
    const qint32 color = AReader.Integer();
    AReader.Skip(4);
    const quint32 styleNinch = AReader.Cardinal();
    AReader.Skip(4);  // script's no-change flag
    const quint32 underlineNinch = AReader.Cardinal();
    const quint32 weightNinch = AReader.Cardinal();
    AReader.SetPosition(start + kFontBlockSize);
    if (height > 0) Height = height;
    if (!(styleNinch & kItalic)) Italic = (style & kItalic) ? 1 : 0;
    if (!(styleNinch & kStrikeOut)) StrikeOut = (style & kStrikeOut) ? 1 : 0;
    // A weight outside 100 to 1000 is ignored even when it is marked as changed. 700 gives bold
    // and 400 gives not bold.
    if (!weightNinch && weight >= 100 && weight <= 1000) Bold = weight > 400 ? 1 : 0;
    // Each nonzero underline style becomes 1, so the kind of underline is not kept.
    if (!underlineNinch) Underline = underline ? 1 : 0;
    if (color >= 0 && color != 0x7FFF) FontColor = color;
  }
  if (flags & kAlignmentBlock) AReader.Skip(8);
  if (flags & kBorderBlock) {
    HasBorders = true;
    const quint32 lines = AReader.Cardinal();
    const quint32 more = AReader.Cardinal();
    // Styles: left, right, top, bottom in 4 bits each; colours: left, right, then top, bottom.
    const int styles[4] = {int(lines & 0xF), int((lines >> 8) & 0xF), int((lines >> 4) & 0xF), int((lines >> 12) & 0xF)};  // top 8-11, right 4-7
    // Bits 16-22 and 23-29 of the first word hold left and right, bits 0-6 and 7-13 of the second
    // hold top and bottom. The array is in the order left, top, right, bottom, as in kBorderNinch.
    const int colors[4] = {int((lines >> 16) & 0x7F), int(more & 0x7F), int((lines >> 23) & 0x7F), int((more >> 7) & 0x7F)};
    for (int i = 0; i < 4; ++i) {
      // The style and colour are stored even for an unchanged side, so they mean something only
      // where BorderSet is true.
      BorderSet[i] = !(flags & kBorderNinch[i]);
      BorderStyle[i] = styles[i];
      BorderColor[i] = colors[i];
    }
  }
  if (flags & kPatternBlock) {
    HasPattern = true;
    const int pattern = AReader.Word() >> 10;
    // Two 7-bit indexes share the word: 0x688 gives pattern colour 8 and background 13, as 8 + 13
    // * 128 = 1672.
    const int colors = AReader.Word();
    if (!(flags & kPatternNinch)) Pattern = pattern;
    if (!(flags & kPatternColorNinch)) PatternColor = colors & 0x7F;
    if (!(flags & kBackgroundNinch)) BackgroundColor = (colors >> 7) & 0x7F;
  }
  if (flags & kProtectionBlock) AReader.Skip(2);
}

void ThxXLSDifferentialFormat::Write(ThxXLSRecordWriter& AWriter) const
{
  // Every attribute not given is marked unchanged (the low 22 bits), the blocks present named.
  quint32 flags = 0x003FFFFF & ~(kBorderLeftNinch | kBorderRightNinch | kBorderTopNinch | kBorderBottomNinch | kPatternNinch |
                                  kPatternColorNinch | kBackgroundNinch);
  if (HasFont) flags |= kFontBlock;
  // Without the block all four sides must still be marked unchanged, since the initial mask has
  // cleared those bits.
  if (HasBorders) {
    flags |= kBorderBlock;
    for (int i = 0; i < 4; ++i)
      if (!BorderSet[i]) flags |= kBorderNinch[i];
  } else
    flags |= kBorderLeftNinch | kBorderRightNinch | kBorderTopNinch | kBorderBottomNinch;
  if (HasPattern) {
    flags |= kPatternBlock;
    if (Pattern < 0) flags |= kPatternNinch;
    if (PatternColor < 0) flags |= kPatternColorNinch;
    if (BackgroundColor < 0) flags |= kBackgroundNinch;
  } else
    flags |= kPatternNinch | kPatternColorNinch | kBackgroundNinch;
  AWriter.Integer(flags);
  AWriter.Word(0x8002);  // zero-initialised fields, a new-style border block
  if (HasFont) {
    const qint64 start = AWriter.Position();
    // The cut to 31 characters keeps the padding count below from going negative: 2 + 31 * 2 is
    // exactly 64.
    const QString name = FontName.left(31);
    if (!name.isEmpty()) {
      AWriter.Byte(int(name.size()));
      AWriter.Byte(1);
      for (QChar c : name) AWriter.Word(c.unicode());
    }
    AWriter.Zeros(int(start + 64 - AWriter.Position()));
    AWriter.Integer(Height > 0 ? Height : -1);
    AWriter.Integer((Italic == 1 ? kItalic : 0) | (StrikeOut == 1 ? kStrikeOut : 0));
    // An unchanged weight is written as 400 as well; the weight flag further down tells it from a
    // real "not bold".
    AWriter.Word(Bold == 1 ? 700 : 400);
    AWriter.Word(0);
    AWriter.Byte(Underline == 1 ? 1 : 0);
    AWriter.Zeros(3);
    AWriter.Integer(FontColor >= 0 ? FontColor : -1);
    AWriter.Integer(0);
    AWriter.Integer((Italic < 0 ? kItalic : 0) | (StrikeOut < 0 ? kStrikeOut : 0) | 0x18);  // outline and shadow unchanged
    AWriter.Integer(1);  // the script is unchanged
    AWriter.Integer(Underline < 0 ? 1 : 0);
    AWriter.Integer(Bold < 0 ? 1 : 0);
    AWriter.Integer(0);
    AWriter.Integer(0);
    AWriter.Integer(0);
    AWriter.Word(1);
  }
  if (HasBorders) {
    const quint32 lines = quint32(BorderStyle[0] & 0xF) | (quint32(BorderStyle[2] & 0xF) << 4) | (quint32(BorderStyle[1] & 0xF) << 8) |
                          (quint32(BorderStyle[3] & 0xF) << 12) | (quint32(BorderColor[0] & 0x7F) << 16) | (quint32(BorderColor[2] & 0x7F) << 23);
    const quint32 more = quint32(BorderColor[1] & 0x7F) | (quint32(BorderColor[3] & 0x7F) << 7);
    AWriter.Integer(lines);
    AWriter.Integer(more);
  }
  if (HasPattern) {
    // Unchanged values are written as 0, and their flags set above keep a reader from taking that
    // 0 as a fill.
    AWriter.Word((Pattern > 0 ? Pattern : 0) << 10);
    AWriter.Word((PatternColor > 0 ? PatternColor : 0) | ((BackgroundColor > 0 ? BackgroundColor : 0) << 7));
  }
}
