#include "spreadsheet/formats/ods/ods_styles.h"

#include "platform/core/format_settings.h"
#include "platform/core/xml_document.h"
#include "spreadsheet/formats/ods/ods_helper.h"
#include "spreadsheet/formats/ods/ods_reader.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// One border value ("0.06pt solid #000000"): its style, and its colour when it names a valid one.
struct TBorderValue {
  ThxSpreadSheetCellBorderStyle Style;
  std::optional<TColor> Color;
};

TBorderValue ParseBorder(const QString& AValue)
{
  const QStringList items = AValue.split(u' ');
  TBorderValue result;
  result.Style = ThxSpreadSheetODSHelper::StringToBorderStyle(items[0], items.size() == 1 ? QStringView() : QStringView(items[1]));
  if (items.size() >= 3) {
    const TColor color = ThxSpreadSheetODSHelper::StringToColor(items[2]);
    if (hxIsValidColor(color)) result.Color = color;
  }
  return result;
}

// One border value into a side of ABorders; the side keeps its colour when the value has no valid one.
void ReadBorder(ThxSpreadSheetBordersHandle& ABorders, TkxBorder ASide, const QString& AValue)
{
  const TBorderValue border = ParseBorder(AValue);
  ABorders.SetBorderStyle(ASide, border.Style);
  if (border.Color) ABorders.SetBorderColor(ASide, *border.Color);
}

}  // namespace

void ThxSpreadSheetODSStyleBuilder::ApplyTextProperties(ThxSpreadSheetFontHandle& AFont, const ThxXMLNodeAttributes& AAttributes)
{
  const ThxXMLNodeAttributes& a = AAttributes;
  if (a.Exists(u"fo:color")) AFont.SetColor(ThxSpreadSheetODSHelper::StringToColor(a.GetValueAsString(u"fo:color")));
  if (a.Exists(u"fo:font-size")) {
    const QString size = a.GetValueAsString(u"fo:font-size").trimmed();
    if (size.endsWith(u'%'))
      AFont.SetSize(std::max(1, AFont.Size() * ThxSpreadSheetODSHelper::StringToPercents(size) / 100));
    else
      AFont.SetSize(ThxSpreadSheetODSHelper::StringToFontSize(size));
  }
  if (a.Exists(u"fo:font-family"))
    AFont.SetName(a.GetValueAsString(u"fo:font-family"));
  else if (a.Exists(u"style:font-name"))
    AFont.SetName(a.GetValueAsString(u"style:font-name"));
  if (a.Exists(u"style:font-pitch")) AFont.SetPitch(ThxSpreadSheetODSHelper::StringToFontPitch(a.GetValueAsString(u"style:font-pitch")));
  TFontStyles fontStyle = AFont.Style();
  auto set = [&fontStyle](TFontStyle AStyle, bool AOn) {
    if (AOn)
      fontStyle.Include(AStyle);
    else
      fontStyle.Exclude(AStyle);
  };
  if (a.Exists(u"fo:font-style")) {
    const QString value = a.GetValueAsString(u"fo:font-style");
    set(fsItalic, value == u"italic" || value == u"oblique");
  }
  if (a.Exists(u"style:text-underline-style")) set(fsUnderline, a.GetValueAsString(u"style:text-underline-style") != u"none");
  if (a.Exists(u"style:text-line-through-style")) set(fsStrikeOut, a.GetValueAsString(u"style:text-line-through-style") != u"none");
  if (a.Exists(u"fo:font-weight")) set(fsBold, ThxSpreadSheetODSHelper::IsBoldFontStyle(a.GetValueAsString(u"fo:font-weight")));
  AFont.SetStyle(fontStyle);
  if (a.Exists(u"style:text-position")) {
    // "super", "sub" or the raise as a percentage (below the baseline when negative), then the
    // optional relative size, which the script's own size stands for.
    const QString position = a.GetValueAsString(u"style:text-position").trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty);
    ThxSpreadSheetFontScript script = fsNone;
    if (position == u"super") script = fsSuperscript;
    else if (position == u"sub") script = fsSubscript;
    else if (position.endsWith(u'%')) {
      bool ok = false;
      const double raise = position.chopped(1).toDouble(&ok);
      if (ok && raise > 0) script = fsSuperscript;
      else if (ok && raise < 0) script = fsSubscript;
    }
    AFont.SetScript(script);
  }
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetODSStyleBuilder::Build(const ThxXMLNode& ANode)
{
  const ThxXMLNodeAttributes& attributes = ANode.Attributes();
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> style;
  auto ensure = [&]() {
    if (!style) style = FReader->CreateCellStyle(nullptr, nullptr, nullptr, nullptr);
  };
  ThxSpreadSheetCellStyleHandle* parent = nullptr;
  if (attributes.Exists(u"style:parent-style-name")) {
    parent = FReader->FindCellStyle(attributes.GetValueAsString(u"style:parent-style-name"));
    if (parent) {
      ensure();
      style->Assign(*parent);
    }
  }
  if (attributes.Exists(u"style:data-style-name"))
    if (const QString* code = FReader->FindDataFormat(attributes.GetValueAsString(u"style:data-style-name"))) {
      ensure();
      style->SetDataFormat(FReader->AddNumberFormat(*code, -1).Get());
    }
  if (const ThxXMLNode* cell = ANode.FindChild(u"style:table-cell-properties")) {
    ensure();
    const ThxXMLNodeAttributes& a = cell->Attributes();
    if (a.Exists(u"fo:background-color")) {
      std::unique_ptr<ThxSpreadSheetBrushHandle> brush = FReader->CreateBrush();
      brush->SetBackgroundColor(ThxSpreadSheetODSHelper::StringToColor(a.GetValueAsString(u"fo:background-color")));
      style->SetBrush(FReader->AddBrush(std::move(brush)).Get());
    }
    std::unique_ptr<ThxSpreadSheetBordersHandle> borders = FReader->CreateBorders();
    if (a.Exists(u"fo:border")) {
      ReadBorder(*borders, bLeft, a.GetValueAsString(u"fo:border"));
      for (TkxBorder side : {bTop, bRight, bBottom}) {
        borders->SetBorderStyle(side, borders->BorderStyle(bLeft));
        borders->SetBorderColor(side, borders->BorderColor(bLeft));
      }
    }
    const std::pair<const char16_t*, TkxBorder> sides[] = {
      {u"fo:border-left", bLeft}, {u"fo:border-top", bTop}, {u"fo:border-right", bRight}, {u"fo:border-bottom", bBottom}};
    for (const auto& [name, side] : sides)
      if (a.Exists(name)) ReadBorder(*borders, side, a.GetValueAsString(name));
    // The diagonal lines, down from the top-left corner and up from the bottom-left, each written as
    // a border is; a cell has one style and colour for both, the first line's that draws.
    bool diagonalRead = false;
    for (const auto& [name, down] : {std::pair{u"style:diagonal-tl-br", true}, std::pair{u"style:diagonal-bl-tr", false}}) {
      if (!a.Exists(name)) continue;
      const TBorderValue line = ParseBorder(a.GetValueAsString(name));
      if (line.Style == sscbsNone || line.Style == sscbsDefault) continue;
      if (down)
        borders->SetDiagonalDown(true);
      else
        borders->SetDiagonalUp(true);
      if (diagonalRead) continue;
      diagonalRead = true;
      borders->SetDiagonalStyle(line.Style);
      borders->SetDiagonalColor(line.Color.value_or(clDefault));  // without a colour, the default one
    }
    style->SetBorders(FReader->AddBorders(std::move(borders)).Get());
    ThxSpreadSheetCellStates states;
    if (a.Exists(u"style:vertical-align")) style->SetAlignVert(ThxSpreadSheetODSHelper::StringToAlignVert(a.GetValueAsString(u"style:vertical-align")));
    if (a.GetValueAsBoolean(u"style:shrink-to-fit", false)) states.Include(csShrinkToFit);
    // Only "wrap" wraps; "no-wrap" leaves word wrap off.
    if (a.GetValueAsString(u"fo:wrap-option") == u"wrap") states.Include(csWordWrap);
    const QString protect = a.GetValueAsString(u"style:cell-protect");
    if (protect == u"hidden-and-protected") {
      states.Include(csLocked);
      states.Include(csHidden);
    } else if (protect == u"protected")
      states.Include(csLocked);
    style->SetStates(states);
  }
  if (const ThxXMLNode* text = ANode.FindChild(u"style:text-properties")) {
    ensure();
    // The parent's font with what this style changes.
    std::unique_ptr<ThxSpreadSheetFontHandle> font = parent && parent->Font() ? parent->Font()->Clone() : FReader->CreateFont();
    ApplyTextProperties(*font, text->Attributes());
    style->SetFont(FReader->AddFont(std::move(font)).Get());
  }
  if (const ThxXMLNode* paragraph = ANode.FindChild(u"style:paragraph-properties")) {
    ensure();
    const ThxXMLNodeAttributes& a = paragraph->Attributes();
    style->SetAlignHorz(ThxSpreadSheetODSHelper::StringToAlignHorz(a.GetValueAsString(u"fo:text-align")));
    style->SetAlignHorzIndent(ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"fo:margin-left")));
  }
  if (!style) return {};
  return FReader->AddCellStyle(std::move(style));
}

namespace {

// A literal piece of a format code: texts holding letters or digits are quoted, so that their
// letters are not read as date or time parts.
QString Literal(const QString& AText)
{
  bool plain = true;
  for (QChar c : AText)
    if (!(c == u' ' || c == u'%' || c == u'-' || c == u'/' || c == u':' || c == u'.' || c == u'(' || c == u')' || c == u'+' ||
          c == u'\u00A0'))
      plain = false;
  if (plain) return AText;
  QString quoted = AText;
  quoted.replace(u'"', QStringLiteral("\\\""));
  return u'"' + quoted + u'"';
}

// The integer digits; without a required digit a "#" stands for them ("#", "#.00").
QString IntegerPart(int AMinDigits, bool AGrouping)
{
  QString digits(std::clamp(AMinDigits, 0, 30), u'0');
  if (!AGrouping) return digits.isEmpty() ? QStringLiteral("#") : digits;
  while (digits.size() < 4) digits.prepend(u'#');
  digits.insert(digits.size() - 3, u',');
  return digits;
}

// APlaces decimals, the first AMinPlaces of them always shown ("0.#" shows 3 as "3.").
QString Decimals(int APlaces, int AMinPlaces = -1)
{
  if (APlaces <= 0) return QString();
  const int places = std::min(APlaces, 30);
  const int required = AMinPlaces < 0 ? places : std::min(AMinPlaces, places);
  return u'.' + QString(required, u'0') + QString(places - required, u'#');
}

// The texts embedded in a number's integer digits ("number:embedded-text"), each placed as many
// digits from the right of the integer part as its position says; digits are added for a text
// further left than the digits the number has.
QString WithEmbeddedTexts(const ThxXMLNode& ANumber, QString AInteger)
{
  std::vector<std::pair<int, QString>> texts;  // digits to their right, text
  ANumber.ForEach([&texts](ThxXMLNode* AChild) {
    if (AChild->Name() == u"number:embedded-text")
      texts.emplace_back(std::clamp(AChild->Attributes().GetValueAsInteger(u"number:position", 0), 0, 30), AChild->Text());
  });
  if (texts.empty()) return AInteger;
  const auto isDigit = [](QChar c) { return c == u'0' || c == u'#'; };
  int furthest = 0;
  for (const auto& text : texts) furthest = std::max(furthest, text.first);
  const qsizetype digits = std::count_if(AInteger.begin(), AInteger.end(), isDigit);
  if (digits < furthest) AInteger.prepend(QString(furthest - digits, u'#'));
  QString result;
  // Texts of one position stand in the order the style gives them.
  const auto prependTexts = [&](int APosition) {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
      if (it->first == APosition) result.prepend(Literal(it->second));
  };
  int seen = 0;
  for (qsizetype i = AInteger.size() - 1; i >= 0; --i) {
    if (isDigit(AInteger[i])) prependTexts(seen++);
    result.prepend(AInteger[i]);
  }
  prependTexts(seen);
  return result;
}

// The currency symbol as a locale element ("[$£-809]"), with the locale of its language and
// country; a symbol the element cannot hold is a quoted literal.
QString CurrencySymbol(const ThxXMLNode& ASymbol)
{
  const QString symbol = ASymbol.Text();
  if (symbol.isEmpty()) return QString();
  if (symbol.contains(u'-') || symbol.contains(u']') || symbol.contains(u'"') || symbol.contains(u'[')) return u'"' + symbol + u'"';
  const ThxXMLNodeAttributes& a = ASymbol.Attributes();
  const QString language = a.GetValueAsString(u"number:language");
  const QString country = a.GetValueAsString(u"number:country");
  int localeId = 0;
  if (!language.isEmpty()) localeId = hxLocaleNameToId(country.isEmpty() ? language : language + u'-' + country);
  if (localeId == 0) return QStringLiteral("[$%1]").arg(symbol);
  return QStringLiteral("[$%1-%2]").arg(symbol, QString::number(localeId, 16).toUpper());
}

// One element of a number style as format code. AElapsed is set while the style's first time
// part is still to come and the style shows it past its range ("[h]:mm" shows 36 hours as 36:00).
QString Piece(const ThxXMLNode& AChild, bool ANumberStyle, bool& AElapsed)
{
  const ThxXMLNodeAttributes& a = AChild.Attributes();
  const QString& name = AChild.Name();
  const bool isLong = a.GetValueAsString(u"number:style") == u"long";
  if (name == u"number:number") {
    // Without a rule for its decimals a number is shown as General ("N0" of LibreOffice).
    if (ANumberStyle && !a.Exists(u"number:decimal-places") && !a.Exists(u"number:min-decimal-places") &&
        !a.GetValueAsBoolean(u"number:grouping", false) && a.GetValueAsInteger(u"number:min-integer-digits", 0) > 0)
      return QStringLiteral("General");
    // Nothing said of its digits at all: no format of its own either.
    if (a.Count() == 0) return QString();
    const int places = a.GetValueAsInteger(u"number:decimal-places", 0);
    const int minPlaces = a.Exists(u"number:min-decimal-places") ? a.GetValueAsInteger(u"number:min-decimal-places", 0) : -1;
    const bool grouping = a.GetValueAsBoolean(u"number:grouping", false);
    return WithEmbeddedTexts(AChild, IntegerPart(a.GetValueAsInteger(u"number:min-integer-digits", 0), grouping)) +
           Decimals(places, minPlaces);
  }
  if (name == u"number:scientific-number")
    return IntegerPart(std::max(1, a.GetValueAsInteger(u"number:min-integer-digits", 1)), false) +
           Decimals(a.GetValueAsInteger(u"number:decimal-places", 0)) + QStringLiteral("E+") +
           QString(std::clamp(a.GetValueAsInteger(u"number:min-exponent-digits", 2), 1, 5), u'0');
  if (name == u"number:fraction") {
    const int integer = a.GetValueAsInteger(u"number:min-integer-digits", 0);
    const int numerator = std::clamp(a.GetValueAsInteger(u"number:min-numerator-digits", 1), 1, 10);
    const int denominatorValue = a.GetValueAsInteger(u"number:denominator-value", 0);
    const QString denominator = denominatorValue > 0 ? QString::number(denominatorValue)
                                                      : QString(std::clamp(a.GetValueAsInteger(u"number:min-denominator-digits", 1), 1, 10), u'?');
    return (integer > 0 ? QString(integer, u'#') + u' ' : QStringLiteral("# ")) + QString(numerator, u'?') + u'/' + denominator;
  }
  if (name == u"number:text") return Literal(AChild.Text());
  if (name == u"number:currency-symbol") return CurrencySymbol(AChild);
  if (name == u"number:text-content") return QStringLiteral("@");
  if (name == u"number:day") return isLong ? QStringLiteral("dd") : QStringLiteral("d");
  if (name == u"number:day-of-week") return isLong ? QStringLiteral("dddd") : QStringLiteral("ddd");
  if (name == u"number:month") {
    if (a.GetValueAsBoolean(u"number:textual", false)) return isLong ? QStringLiteral("mmmm") : QStringLiteral("mmm");
    return isLong ? QStringLiteral("mm") : QStringLiteral("m");
  }
  if (name == u"number:year") return isLong ? QStringLiteral("yyyy") : QStringLiteral("yy");
  const auto elapsed = [&AElapsed](const QString& APart) {
    if (!AElapsed) return APart;
    AElapsed = false;
    return u'[' + APart + u']';
  };
  if (name == u"number:hours") return elapsed(isLong ? QStringLiteral("hh") : QStringLiteral("h"));
  if (name == u"number:minutes") return elapsed(isLong ? QStringLiteral("mm") : QStringLiteral("m"));
  if (name == u"number:seconds") {
    const int places = a.GetValueAsInteger(u"number:decimal-places", 0);
    return elapsed(isLong ? QStringLiteral("ss") : QStringLiteral("s")) + Decimals(places);
  }
  if (name == u"number:am-pm") return QStringLiteral("AM/PM");
  if (name == u"number:boolean") return QStringLiteral("\"TRUE\";\"TRUE\";\"FALSE\"");
  if (name == u"style:text-properties") {
    // A colour of the default palette other than its first entry (black) as a colour section.
    const int index = hxSpreadSheetDefaultPaletteIndexOf(ThxSpreadSheetODSHelper::StringToColor(a.GetValueAsString(u"fo:color")));
    return index >= 1 ? QStringLiteral("[Color%1]").arg(index + 1) : QString();
  }
  return QString();
}

}  // namespace

QString ThxSpreadSheetODSNumberFormat::Convert(const ThxXMLNode& ANode, const QHash<QString, QString>& AFormats, bool* AUnknownMap)
{
  QString own;
  QHash<QString, QString> maps;
  const bool numberStyle = ANode.Name() == u"number:number-style";
  bool elapsed = ANode.Name() == u"number:time-style" && !ANode.Attributes().GetValueAsBoolean(u"number:truncate-on-overflow", true);
  ANode.ForEach([&](ThxXMLNode* AChild) {
    if (AChild->Name() == u"style:map") {
      QString condition = AChild->Attributes().GetValueAsString(u"style:condition").toLower().remove(u' ');
      // "Every number" (the largest number or more): the number section of a text style.
      if (condition.startsWith(u"value()<=") && condition.mid(9).toDouble() >= 1e308) condition = QStringLiteral("value()<=max");
      auto it = AFormats.constFind(AChild->Attributes().GetValueAsString(u"style:apply-style-name"));
      if (it == AFormats.constEnd()) {
        if (AUnknownMap) *AUnknownMap = true;
      } else if (!maps.contains(condition))
        maps.insert(condition, *it);
      return;
    }
    own += Piece(*AChild, numberStyle, elapsed);
  });
  auto has = [&](const char16_t* ACondition) { return maps.contains(QString::fromUtf16(ACondition)); };
  auto m = [&](const char16_t* ACondition) { return maps.value(QString::fromUtf16(ACondition)); };
  if (own.isEmpty()) {
    // A style of nothing but its maps (LibreOffice's newer form of "0.00;[Red]0.00"): the maps'
    // styles are the sections.
    if (has(u"value()>=0") && has(u"value()<0")) return m(u"value()>=0") + u';' + m(u"value()<0");
    if (has(u"value()>0") && has(u"value()<0") && has(u"value()=0"))
      return m(u"value()>0") + u';' + m(u"value()<0") + u';' + m(u"value()=0");
    return own;
  }
  if (has(u"value()<=max")) return m(u"value()<=max") + u';' + own;
  // A text style whose numbers take styles of their own: the sections of an XLSX format that
  // ends in a text section, as Gnumeric writes them.
  if (ANode.Name() == u"number:text-style") {
    if (has(u"value()>0") && has(u"value()<0") && has(u"value()=0"))
      return m(u"value()>0") + u';' + m(u"value()<0") + u';' + m(u"value()=0") + u';' + own;
    if (has(u"value()>0") && !has(u"value()<0") && !has(u"value()=0")) return m(u"value()>0") + u';' + own;
  }
  if (has(u"value()>=0")) return m(u"value()>=0") + u';' + own;
  if (has(u"value()<=0")) return own + u';' + m(u"value()<=0");
  if (has(u"value()>0") && has(u"value()<0")) return m(u"value()>0") + u';' + m(u"value()<0") + u';' + own;
  if (has(u"value()>0") && has(u"value()=0")) return m(u"value()>0") + u';' + own + u';' + m(u"value()=0");
  if (has(u"value()<0") && has(u"value()=0")) return own + u';' + m(u"value()<0") + u';' + m(u"value()=0");
  return own;
}
