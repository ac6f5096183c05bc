/*
 * Holds text with its formatted spans and converts it to and from RTF. Import walks the string
 * once; a stack of group states decides whether a character goes to the text, the font table, the
 * colour table or nowhere. Text gathers in a pending buffer that Append takes over when the
 * properties change. Font and colour numbers are looked up as they are read, so the tables must
 * come before the text that uses them. Export writes the spans first to learn which fonts and
 * colours they need, then puts the tables in front.
 */
#include "platform/core/formatted_text.h"

#include "platform/core/ansi_codec.h"

#include <algorithm>
#include <map>

// ---------------------------------------------------------------------------------------------
// The text

void ThxFormattedText::Append(const QString& AText, const ThxFormattedTextCharProps& AProps)
{
  if (AText.isEmpty()) return;
  // Equal neighbours grow into one span, which lets HasFormatting take a second span as a sign of
  // mixed formatting.
  if (!FSpans.empty() && FSpans.back().Props == AProps) {
    FSpans.back().Length += int(AText.size());
  } else {
    FSpans.push_back({int(FText.size()), int(AText.size()), AProps});
  }
  // The text grows last, because a new span takes its start from the old length.
  FText += AText;
}

void ThxFormattedText::AdjustFontSize(int ACorrection)
{
  if (ACorrection == 0) return;
  // Sizes stop at 1: a size of 8 corrected by -10 becomes 1, not -2.
  for (ThxFormattedTextSpan& span : FSpans) span.Props.Size = std::max(1, span.Props.Size + ACorrection);
}

bool ThxFormattedText::HasFormatting(const ThxFormattedTextCharProps& ADefault) const
{
  if (FSpans.size() > 1) return true;
  return !FSpans.empty() && !(FSpans.front().Props == ADefault);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// The settings of one RTF group. An opening brace copies them and a closing brace drops the copy,
// so changes made inside a group end with it.
struct TState {
  ThxFormattedTextCharProps Props;
  int UnicodeSkip = 1;
  // What the group holds: text, a font table, a colour table, or something skipped.
  enum TDestination { dText, dFontTable, dColorTable, dSkip } Destination = dText;
};

class TRtfReader {
public:
  TRtfReader(const QString& ARtf, const ThxFormattedTextCharProps& ADefault) : FRtf(ARtf), FDefault(ADefault) {}

  ThxFormattedText Read()
  {
    // Throws EhxRtfError on a wrong start, too long a text or too deep nesting. A missing closing
    // brace is accepted: reading stops at the end of the string and keeps what it has.
    if (!FRtf.startsWith(QLatin1String("{\\rtf"))) throw EhxRtfError(QStringLiteral("The text is no RTF."));
    if (FRtf.size() > ThxFormattedTextConverterRTF::MaxLength) throw EhxRtfError(QStringLiteral("The RTF text is too long."));
    TState initial;
    initial.Props = FDefault;
    // This bottom entry is never popped in the loop, so State() stays valid after the outermost
    // group closes. A stack size of 1 then means the document is over, and anything behind it is
    // ignored.
    FStack.push_back(initial);
    FStack.push_back(initial);  // the outermost group of the document
    // The first brace is already accounted for by the second entry, so reading starts behind it.
    FPos = 1;
    while (FPos < FRtf.size() && FStack.size() > 1) {
      const QChar c = FRtf[FPos];
      if (c == QLatin1Char('{')) {
        ++FPos;
        if (int(FStack.size()) > ThxFormattedTextConverterRTF::MaxDepth) throw EhxRtfError(QStringLiteral("The RTF text is nested too deeply."));
        FStack.push_back(FStack.back());
        // A nested group in the font table begins without an open entry; its \f keyword opens one.
        if (FStack.back().Destination == TState::dFontTable) FFontEntry = -1;
      } else if (c == QLatin1Char('}')) {
        ++FPos;
        // Must run before the pop, as it looks at the destination of the group being closed. It
        // stores a font name that had no semicolon.
        EndFontEntry();
        FStack.pop_back();
      } else if (c == QLatin1Char('\\')) {
        ReadControl();
      } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        ++FPos;
      } else {
        Character(c);
        ++FPos;
      }
    }
    FlushText();
    // A final paragraph mark ends the document; it is no line of its own.
    const QString text = FResult.Text();
    // True only when a \par was the last thing to add text. "a\par" gives "a", while "a\line"
    // keeps its line break.
    if (FLastParagraphEnd == int(text.size()) && text.endsWith(QLatin1Char('\n'))) {
      ThxFormattedText trimmed;
      int remaining = int(text.size()) - 1;
      for (const ThxFormattedTextSpan& span : FResult.Spans()) {
        // Cuts the span at the kept length; a span that held just the final mark comes out as 0
        // and is left out.
        const int length = std::min(span.Length, remaining - span.Start);
        if (length > 0) trimmed.Append(text.mid(span.Start, length), span.Props);
      }
      return trimmed;
    }
    return FResult;
  }

private:
  TState& State() { return FStack.back(); }

  // Takes unescaped characters only. Escaped ones go straight to TextChar, so they cannot act as
  // the semicolon that ends a table entry.
  void Character(QChar c)
  {
    switch (State().Destination) {
    case TState::dText:
      TextChar(c);
      break;
    case TState::dFontTable:
      if (c == QLatin1Char(';')) EndFontEntry();
      else TextChar(c);
      break;
    case TState::dColorTable:
      if (c == QLatin1Char(';')) {
        // An entry without any component becomes clDefault. The usual leading ";" thus fills index
        // 0, and \cf1 finds the first real colour.
        FColors.push_back(FColorSet ? hxRGB(FRed, FGreen, FBlue) : clDefault);
        FRed = FGreen = FBlue = 0;
        FColorSet = false;
      }
      break;
    case TState::dSkip: break;
    }
  }

  void EndFontEntry()
  {
    // Does nothing without an open entry, so the call for the closing brace after one for the
    // semicolon is harmless.
    if (State().Destination != TState::dFontTable || FFontEntry < 0) return;
    FFonts[FFontEntry] = FFontName.trimmed();
    FFontEntry = -1;
    FFontName.clear();
  }

  void FlushText()
  {
    if (FPending.isEmpty()) return;
    FResult.Append(FPending, FPendingProps);
    FPending.clear();
  }

  // Text in new properties starts a new piece.
  void PropsChanging()
  {
    if (State().Destination != TState::dText) return;
    FlushText();
  }

  void ReadControl()
  {
    ++FPos;  // the backslash
    if (FPos >= FRtf.size()) return;
    const QChar c = FRtf[FPos];
    // A backslash before anything but an ASCII letter is a one-character control symbol, without
    // parameter or delimiting blank.
    if (!c.isLetter() || c.unicode() > 127) {
      ++FPos;
      switch (c.unicode()) {
      case '\\':
      case '{':
      case '}': TextChar(c); break;
      case '~': TextChar(QChar(0xA0)); break;
      case '_': TextChar(QChar(0x2011)); break;
      case '\'': {
        const QString hex = FRtf.mid(FPos, 2);
        // Moves past both digits even when they are no valid hex, but never beyond the end of the
        // string.
        FPos += std::min<qsizetype>(2, FRtf.size() - FPos);
        bool ok = false;
        const int value = hex.toInt(&ok, 16);
        if (ok) {
          const char byte = char(value);
          const QString decoded = hxAnsiCodec::Decode(&byte, 1);
          if (!decoded.isEmpty()) TextChar(decoded[0]);
        }
        break;
      }
      case '*': State().Destination = TState::dSkip; break;
      case '\r':
      case '\n': TextChar(QLatin1Char('\n')); break;
      default: break;
      }
      return;
    }
    const qsizetype start = FPos;
    while (FPos < FRtf.size() && FRtf[FPos].unicode() < 128 && FRtf[FPos].isLetter() && FPos - start < 32) ++FPos;
    const QString word = FRtf.mid(start, FPos - start);
    bool hasParam = false;
    qint64 param = 0;
    const qsizetype paramStart = FPos;
    if (FPos < FRtf.size() && (FRtf[FPos] == QLatin1Char('-') || FRtf[FPos].isDigit())) {
      ++FPos;
      while (FPos < FRtf.size() && FRtf[FPos].isDigit() && FPos - paramStart < 10) ++FPos;
      bool ok = false;
      // At most ten characters are converted, sign included, and further digits are passed over. A
      // lone "-" fails to convert and counts as no parameter.
      param = FRtf.mid(paramStart, FPos - paramStart).toLongLong(&ok);
      hasParam = ok;
      while (FPos < FRtf.size() && FRtf[FPos].isDigit()) ++FPos;
    }
    // One blank belongs to the control word as its delimiter; a second one is text.
    if (FPos < FRtf.size() && FRtf[FPos] == QLatin1Char(' ')) ++FPos;
    // Ten digits can exceed an int, so the value is clamped before it is narrowed.
    Keyword(word, hasParam, int(std::clamp<qint64>(param, -100000000, 100000000)));
  }

  void TextChar(QChar c)
  {
    // Control characters other than line breaks and tabs are not text.
    if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) return;
    const TState::TDestination destination = State().Destination;
    if (destination != TState::dText && destination != TState::dFontTable) return;
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    FLastParagraphEnd = -1;
    if (destination == TState::dText) {
      SyncProps();
      FPending += c;
    } else if (FFontEntry >= 0 && c.unicode() >= 0x20) {
      FFontName += c;
    }
  }

  // Pending text keeps the properties it was written in.
  void SyncProps()
  {
    // Properties are compared only when a character arrives, so keywords that change them without
    // text in between leave no empty span.
    if (!(FPendingProps == State().Props)) {
      FlushText();
      FPendingProps = State().Props;
    }
  }

  void Keyword(const QString& AWord, bool AHasParam, int AParam)
  {
    TState& state = State();
    ThxFormattedTextCharProps& props = state.Props;
    // "\b" and "\b1" switch a style on, "\b0" switches it off.
    const bool on = !AHasParam || AParam != 0;
    auto setStyle = [&](TFontStyle AStyle) {
      if (on) props.Style.Include(AStyle);
      else props.Style.Exclude(AStyle);
    };
    if (AWord == QLatin1String("uc") && AHasParam) state.UnicodeSkip = std::clamp(AParam, 0, 10);
    else if (AWord == QLatin1String("u") && AHasParam) {
      // RTF writes the code as a signed 16-bit number: -3913 stands for 61623.
      const int code = AParam < 0 ? AParam + 65536 : AParam;
      // Cleared first, or this character could be swallowed as the fallback of the one before it.
      FSkipChars = 0;
      TextChar(QChar(char16_t(std::clamp(code, 0, 0xFFFF))));
      FSkipChars = state.UnicodeSkip;
      return;
    } else if (AWord == QLatin1String("fonttbl")) state.Destination = TState::dFontTable;
    else if (AWord == QLatin1String("colortbl")) {
      state.Destination = TState::dColorTable;
      FColors.clear();
    } else if (AWord == QLatin1String("stylesheet") || AWord == QLatin1String("info") || AWord == QLatin1String("pict") ||
               AWord == QLatin1String("header") || AWord == QLatin1String("footer") || AWord == QLatin1String("object") ||
               AWord == QLatin1String("filetbl") || AWord == QLatin1String("listtable") || AWord == QLatin1String("generator"))
      state.Destination = TState::dSkip;
    else if (state.Destination == TState::dFontTable) {
      if (AWord == QLatin1String("f") && AHasParam) {
        FFontEntry = AParam;
        FFontName.clear();
      }
    } else if (state.Destination == TState::dColorTable) {
      // The flag tells black, written with three zeros, from an empty entry.
      if (AWord == QLatin1String("red")) FRed = AParam, FColorSet = true;
      else if (AWord == QLatin1String("green")) FGreen = AParam, FColorSet = true;
      else if (AWord == QLatin1String("blue")) FBlue = AParam, FColorSet = true;
    } else if (state.Destination == TState::dText) {
      if (AWord == QLatin1String("plain")) props = FDefault;
      else if (AWord == QLatin1String("f") && AHasParam) {
        const auto it = FFonts.find(AParam);
        // A number missing from the font table, or one with an empty name, falls back to the
        // caller's default font.
        props.FontName = it != FFonts.end() && !it->second.isEmpty() ? it->second : FDefault.FontName;
      } else if (AWord == QLatin1String("fs") && AHasParam) props.Size = std::clamp(AParam / 2, 1, 409);
      else if (AWord == QLatin1String("cf") && AHasParam) {
        // Index 0 and numbers outside the table mean the default colour.
        props.Color = AParam > 0 && AParam < int(FColors.size()) ? FColors[std::size_t(AParam)] : clDefault;
      } else if (AWord == QLatin1String("b")) setStyle(fsBold);
      else if (AWord == QLatin1String("i")) setStyle(fsItalic);
      else if (AWord == QLatin1String("ul")) setStyle(fsUnderline);
      else if (AWord == QLatin1String("ulnone")) props.Style.Exclude(fsUnderline);
      else if (AWord == QLatin1String("strike")) setStyle(fsStrikeOut);
      else if (AWord == QLatin1String("super")) props.Script = ftsSuperscript;
      else if (AWord == QLatin1String("sub")) props.Script = ftsSubscript;
      else if (AWord == QLatin1String("nosupersub")) props.Script = ftsNone;
      else if (AWord == QLatin1String("line")) TextChar(QLatin1Char('\n'));
      else if (AWord == QLatin1String("par")) {
        // Noted beforehand because TextChar uses up the count; a skipped mark adds no text and
        // must not be taken for a paragraph end.
        const bool skipped = FSkipChars > 0;
        TextChar(QLatin1Char('\n'));
        if (!skipped) FLastParagraphEnd = int(FResult.Text().size() + FPending.size());
      }
      else if (AWord == QLatin1String("tab")) TextChar(QLatin1Char('\t'));
      else if (AWord == QLatin1String("emdash")) TextChar(QChar(0x2014));
      else if (AWord == QLatin1String("endash")) TextChar(QChar(0x2013));
      else if (AWord == QLatin1String("bullet")) TextChar(QChar(0x2022));
      else if (AWord == QLatin1String("lquote")) TextChar(QChar(0x2018));
      else if (AWord == QLatin1String("rquote")) TextChar(QChar(0x2019));
      else if (AWord == QLatin1String("ldblquote")) TextChar(QChar(0x201C));
      else if (AWord == QLatin1String("rdblquote")) TextChar(QChar(0x201D));
    }
    FSkipChars = 0;
  }

  // Only a reference, so the string must outlive the reader.
  const QString& FRtf;
  ThxFormattedTextCharProps FDefault;
  qsizetype FPos = 0;
  std::vector<TState> FStack;
  std::map<int, QString> FFonts;
  std::vector<TColor> FColors;
  int FFontEntry = -1;
  QString FFontName;
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;
  int FSkipChars = 0;
  // Where the last paragraph mark ended the text (-1 when text followed it).
  int FLastParagraphEnd = -1;
  // Text read but not yet in FResult, all of it in FPendingProps.
  QString FPending;
  ThxFormattedTextCharProps FPendingProps;
  ThxFormattedText FResult;
};

} // namespace

ThxFormattedText ThxFormattedTextConverterRTF::Import(const QString& ARtf, const ThxFormattedTextCharProps& ADefault)
{
  TRtfReader reader(ARtf, ADefault);
  return reader.Read();
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

void AppendEscaped(QString& AOut, const QString& AText)
{
  for (QChar c : AText) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      AOut += QLatin1Char('\\');
      AOut += c;
    } else if (u == '\n') {
      // Written as \line rather than \par, because Import removes a final \par. The blank keeps
      // following letters out of the keyword.
      AOut += QLatin1String("\\line ");
    } else if (u == '\t') {
      AOut += QLatin1String("\\tab ");
    } else if (u >= 0x20 && u < 0x80) {
      AOut += c;
    } else if (u < 0x20) {
      // other control characters are dropped
    } else {
      AOut += QStringLiteral("\\u%1?").arg(int(qint16(u)));
    }
  }
}

} // namespace

QString ThxFormattedTextConverterRTF::Export(const ThxFormattedText& AText, bool ARichEditCompatibility)
{
  std::vector<QString> fonts;
  std::vector<TColor> colors;
  auto fontIndex = [&](const QString& AName) {
    const auto it = std::find(fonts.begin(), fonts.end(), AName);
    if (it != fonts.end()) return int(it - fonts.begin());
    fonts.push_back(AName);
    return int(fonts.size()) - 1;
  };
  auto colorIndex = [&](TColor AColor) {
    const TColor rgb = hxColorToRGB(AColor);
    const auto it = std::find(colors.begin(), colors.end(), rgb);
    // Colour numbers start at 1, since entry 0 of the table is the empty one.
    if (it != colors.end()) return int(it - colors.begin()) + 1;
    colors.push_back(rgb);
    return int(colors.size());
  };
  QString body;
  for (const ThxFormattedTextSpan& span : AText.Spans()) {
    const ThxFormattedTextCharProps& p = span.Props;
    // \plain clears what the previous span set, so each span states its properties in full. \fs
    // counts half points: size 11 becomes \fs22.
    body += QStringLiteral("\\plain\\f%1\\fs%2").arg(fontIndex(p.FontName)).arg(p.Size * 2);
    if (hxIsValidColor(p.Color)) body += QStringLiteral("\\cf%1").arg(colorIndex(p.Color));
    if (p.Style.Contains(fsBold)) body += QLatin1String("\\b");
    if (p.Style.Contains(fsItalic)) body += QLatin1String("\\i");
    if (p.Style.Contains(fsUnderline)) body += QLatin1String("\\ul");
    if (p.Style.Contains(fsStrikeOut)) body += QLatin1String("\\strike");
    if (p.Script == ftsSuperscript) body += QLatin1String("\\super");
    if (p.Script == ftsSubscript) body += QLatin1String("\\sub");
    // Ends the last control word. The reader takes just this one blank, so a blank at the start of
    // the text survives.
    body += QLatin1Char(' ');
    AppendEscaped(body, AText.Text().mid(span.Start, span.Length));
  }
  // \deff0 refers to font 0, so an empty text still needs one entry.
  if (fonts.empty()) fonts.push_back(QStringLiteral("Calibri"));
  QString result = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    QString name;
    AppendEscaped(name, fonts[i]);
    result += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(name);
  }
  result += QLatin1Char('}');
  if (!colors.empty()) {
    result += QLatin1String("{\\colortbl ;");
    for (TColor c : colors)
      result += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(hxGetRValue(c)).arg(hxGetGValue(c)).arg(hxGetBValue(c));
    result += QLatin1Char('}');
  }
  result += QLatin1String("\\pard");
  result += body;
  // Import drops this final mark again, so it adds no line on the way back.
  if (ARichEditCompatibility) result += QLatin1String("\\par");
  result += QLatin1Char('}');
  return result;
}
