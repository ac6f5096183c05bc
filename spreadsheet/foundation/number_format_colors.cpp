/*
 * Translates between colour names and colour values, and looks colours up in the indexed palette.
 * One constant table serves both directions: finding a colour by name goes through a hash built
 * from it at first use, while finding a name for a colour walks the table itself, so that its
 * order decides between names of equal value. Both tables hold red in the high byte, and the
 * colours are turned into the TColor byte order as they are handed out.
 */
#include "spreadsheet/foundation/number_format_colors.h"

#include <QHash>
#include <array>

namespace {

// One row of the name table. Names must be in lower case, since hxNumberFormatFindNamedColor
// lowers the name it is given before looking it up.
struct TNamedColor {
  const char* Name;
  // For a system colour the row holds the bare index, and ToColor adds the high byte that marks it
  // as one.
  std::uint32_t Value;  // 0xRRGGBB for the keyword colours, 0xFF0000nn for system colours
  bool System;
};

// The eight names that spreadsheet users write most come first, so that a colour shared by two
// names (cyan and aqua, magenta and fuchsia) is written back with the familiar one.
const TNamedColor kNamedColors[] = {
  {"black", 0x000000, false}, {"blue", 0x0000FF, false}, {"cyan", 0x00FFFF, false},
  {"green", 0x008000, false}, {"magenta", 0xFF00FF, false}, {"red", 0xFF0000, false},
  {"white", 0xFFFFFF, false}, {"yellow", 0xFFFF00, false},
  {"aliceblue", 0xF0F8FF, false}, {"antiquewhite", 0xFAEBD7, false}, {"aqua", 0x00FFFF, false},
  {"aquamarine", 0x7FFFD4, false}, {"azure", 0xF0FFFF, false}, {"beige", 0xF5F5DC, false},
  {"bisque", 0xFFE4C4, false}, {"blanchedalmond", 0xFFEBCD, false}, {"blueviolet", 0x8A2BE2, false},
  {"brown", 0xA52A2A, false}, {"burlywood", 0xDEB887, false}, {"cadetblue", 0x5F9EA0, false},
  {"chartreuse", 0x7FFF00, false}, {"chocolate", 0xD2691E, false}, {"coral", 0xFF7F50, false},
  {"cornflowerblue", 0x6495ED, false}, {"cornsilk", 0xFFF8DC, false}, {"crimson", 0xDC143C, false},
  {"darkblue", 0x00008B, false}, {"darkcyan", 0x008B8B, false}, {"darkgoldenrod", 0xB8860B, false},
  {"darkgray", 0xA9A9A9, false}, {"darkgreen", 0x006400, false}, {"darkgrey", 0xA9A9A9, false},
  {"darkkhaki", 0xBDB76B, false}, {"darkmagenta", 0x8B008B, false}, {"darkolivegreen", 0x556B2F, false},
  {"darkorange", 0xFF8C00, false}, {"darkorchid", 0x9932CC, false}, {"darkred", 0x8B0000, false},
  {"darksalmon", 0xE9967A, false}, {"darkseagreen", 0x8FBC8F, false}, {"darkslateblue", 0x483D8B, false},
  {"darkslategray", 0x2F4F4F, false}, {"darkslategrey", 0x2F4F4F, false}, {"darkturquoise", 0x00CED1, false},
  {"darkviolet", 0x9400D3, false}, {"deeppink", 0xFF1493, false}, {"deepskyblue", 0x00BFFF, false},
  {"dimgray", 0x696969, false}, {"dimgrey", 0x696969, false}, {"dodgerblue", 0x1E90FF, false},
  {"firebrick", 0xB22222, false}, {"floralwhite", 0xFFFAF0, false}, {"forestgreen", 0x228B22, false},
  {"fuchsia", 0xFF00FF, false}, {"gainsboro", 0xDCDCDC, false}, {"ghostwhite", 0xF8F8FF, false},
  {"gold", 0xFFD700, false}, {"goldenrod", 0xDAA520, false}, {"gray", 0x808080, false},
  {"grey", 0x808080, false}, {"greenyellow", 0xADFF2F, false}, {"honeydew", 0xF0FFF0, false},
  {"hotpink", 0xFF69B4, false}, {"indianred", 0xCD5C5C, false}, {"indigo", 0x4B0082, false},
  {"ivory", 0xFFFFF0, false}, {"khaki", 0xF0E68C, false}, {"lavender", 0xE6E6FA, false},
  {"lavenderblush", 0xFFF0F5, false}, {"lawngreen", 0x7CFC00, false}, {"lemonchiffon", 0xFFFACD, false},
  {"lightblue", 0xADD8E6, false}, {"lightcoral", 0xF08080, false}, {"lightcyan", 0xE0FFFF, false},
  {"lightgoldenrodyellow", 0xFAFAD2, false}, {"lightgray", 0xD3D3D3, false}, {"lightgreen", 0x90EE90, false},
  {"lightgrey", 0xD3D3D3, false}, {"lightpink", 0xFFB6C1, false}, {"lightsalmon", 0xFFA07A, false},
  {"lightseagreen", 0x20B2AA, false}, {"lightskyblue", 0x87CEFA, false}, {"lightslategray", 0x778899, false},
  {"lightslategrey", 0x778899, false}, {"lightsteelblue", 0xB0C4DE, false}, {"lightyellow", 0xFFFFE0, false},
  {"lime", 0x00FF00, false}, {"limegreen", 0x32CD32, false}, {"linen", 0xFAF0E6, false},
  {"maroon", 0x800000, false}, {"mediumaquamarine", 0x66CDAA, false}, {"mediumblue", 0x0000CD, false},
  {"mediumorchid", 0xBA55D3, false}, {"mediumpurple", 0x9370DB, false}, {"mediumseagreen", 0x3CB371, false},
  {"mediumslateblue", 0x7B68EE, false}, {"mediumspringgreen", 0x00FA9A, false},
  {"mediumturquoise", 0x48D1CC, false}, {"mediumvioletred", 0xC71585, false}, {"midnightblue", 0x191970, false},
  {"mintcream", 0xF5FFFA, false}, {"mistyrose", 0xFFE4E1, false}, {"moccasin", 0xFFE4B5, false},
  {"navajowhite", 0xFFDEAD, false}, {"navy", 0x000080, false}, {"oldlace", 0xFDF5E6, false},
  {"olive", 0x808000, false}, {"olivedrab", 0x6B8E23, false}, {"orange", 0xFFA500, false},
  {"orangered", 0xFF4500, false}, {"orchid", 0xDA70D6, false}, {"palegoldenrod", 0xEEE8AA, false},
  {"palegreen", 0x98FB98, false}, {"paleturquoise", 0xAFEEEE, false}, {"palevioletred", 0xDB7093, false},
  {"papayawhip", 0xFFEFD5, false}, {"peachpuff", 0xFFDAB9, false}, {"peru", 0xCD853F, false},
  {"pink", 0xFFC0CB, false}, {"plum", 0xDDA0DD, false}, {"powderblue", 0xB0E0E6, false},
  {"purple", 0x800080, false}, {"rosybrown", 0xBC8F8F, false}, {"royalblue", 0x4169E1, false},
  {"saddlebrown", 0x8B4513, false}, {"salmon", 0xFA8072, false}, {"sandybrown", 0xF4A460, false},
  {"seagreen", 0x2E8B57, false}, {"seashell", 0xFFF5EE, false}, {"sienna", 0xA0522D, false},
  {"silver", 0xC0C0C0, false}, {"skyblue", 0x87CEEB, false}, {"slateblue", 0x6A5ACD, false},
  {"slategray", 0x708090, false}, {"slategrey", 0x708090, false}, {"snow", 0xFFFAFA, false},
  {"springgreen", 0x00FF7F, false}, {"steelblue", 0x4682B4, false}, {"tan", 0xD2B48C, false},
  {"teal", 0x008080, false}, {"thistle", 0xD8BFD8, false}, {"tomato", 0xFF6347, false},
  {"turquoise", 0x40E0D0, false}, {"violet", 0xEE82EE, false}, {"wheat", 0xF5DEB3, false},
  {"whitesmoke", 0xF5F5F5, false}, {"yellowgreen", 0x9ACD32, false},
  // CSS2 system colour keywords, mapped onto the system colour indexes.
  {"activeborder", 10, true}, {"activecaption", 2, true}, {"appworkspace", 12, true},
  {"background", 1, true}, {"buttonface", 15, true}, {"buttonhighlight", 20, true},
  {"buttonshadow", 16, true}, {"buttontext", 18, true}, {"captiontext", 9, true},
  {"graytext", 17, true}, {"highlight", 13, true}, {"highlighttext", 14, true},
  {"inactiveborder", 11, true}, {"inactivecaption", 3, true}, {"inactivecaptiontext", 19, true},
  {"infobackground", 24, true}, {"infotext", 23, true}, {"menu", 4, true}, {"menutext", 7, true},
  {"scrollbar", 0, true}, {"threeddarkshadow", 21, true}, {"threedface", 15, true},
  {"threedhighlight", 20, true}, {"threedlightshadow", 22, true}, {"threedshadow", 16, true},
  {"window", 5, true}, {"windowframe", 6, true}, {"windowtext", 8, true},
};

// Makes the TColor of a row. Both lookup directions go through here, so a colour found by name
// compares equal to the row it came from when its name is sought again.
TColor ToColor(const TNamedColor& AItem)
{
  // The system flag has to be tested first: the index 5 of "window" becomes 0xFF000005, whereas
  // read as red, green and blue it would be a nearly black blue.
  if (AItem.System)
    return TColor(0xFF000000u | AItem.Value);
  const std::uint32_t r = (AItem.Value >> 16) & 0xFF, g = (AItem.Value >> 8) & 0xFF, b = AItem.Value & 0xFF;
  // TColor keeps red in the low byte, so the outer bytes change places: orange, 0xFFA500 in the
  // table, becomes 0x0000A5FF.
  return TColor(r | (g << 8) | (b << 16));
}

// The hash from lower-case name to colour. As a function-local static it is built once, at the
// first lookup, and the language makes that construction safe when several threads arrive
// together; afterwards it is just read.
const QHash<QString, TColor>& NameTable()
{
  static const QHash<QString, TColor> table = [] {
    QHash<QString, TColor> result;
    for (const TNamedColor& item : kNamedColors)
      result.insert(QString::fromLatin1(item.Name), ToColor(item));
    return result;
  }();
  return table;
}

// Entries 8 .. 63 of the default indexed-colour palette, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 56> kPalette = {
  0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
  0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
  0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
  0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
  0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
  0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
  0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

}  // namespace

// AColor is written on success alone, so a caller may put a default into it beforehand and ignore
// the result.
bool hxNumberFormatFindNamedColor(const QString& AName, TColor& AColor)
{
  const auto& table = NameTable();
  // Lowering the name makes [Red], [RED] and [red] the same key.
  auto it = table.constFind(AName.toLower());
  if (it == table.constEnd())
    return false;
  AColor = it.value();
  return true;
}

// The reverse lookup compares complete TColor values, system marker included. A plain colour
// therefore does not come back under the name of a system colour that happens to look the same on
// screen.
QString hxNumberFormatNamedColorName(TColor AColor)
{
  // The first match ends the search: 0x808080 gives "Gray" although "grey" has the same value, and
  // system index 15 gives "Buttonface" rather than "Threedface".
  for (const TNamedColor& item : kNamedColors)
    if (ToColor(item) == AColor) {
      QString name = QString::fromLatin1(item.Name);
      // Just the first letter is raised, so "darkblue" comes out as "Darkblue"; it still reads
      // back, because the lookup ignores case. Table names must not be empty for this access.
      name[0] = name[0].toUpper();
      return name;
    }
  // Callers must be ready for the empty name: the colour element of a number format throws when it
  // has no palette index to write instead.
  return QString();
}

int hxNumberFormatNamedColorCount() { return int(std::size(kNamedColors)); }

TColor hxNumberFormatPaletteColor(int AIndex)
{
  // The bound check comes before the array access, which has none of its own.
  if (AIndex < 0 || AIndex >= hxNumberFormatPaletteSize)
    return clNone;
  const std::uint32_t v = kPalette[size_t(AIndex)];
  // Swaps the red and blue bytes and leaves green where it is: index 17 holds 0x993366 and gives
  // 0x00663399.
  return TColor(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
}
