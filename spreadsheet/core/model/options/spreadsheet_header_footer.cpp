/*
 * Turns a header or footer section into output text in one left-to-right scan, sending each
 * ampersand code to a handler found by the character after it. Expand gets the handlers from
 * Macros, which fills a table per dynamic class on first use by calling the virtual
 * RegisterMacros. A handler returns the text to append and moves the scan position past its
 * arguments; font handlers return an empty string and pass their value to virtual hooks. Instances
 * of a class share one table, so a handler must work on the expander passed to it.
 */
#include "spreadsheet/core/model/options/spreadsheet_header_footer.h"

#include "platform/core/hx_exception.h"

#include <memory>
#include <mutex>
#include <typeindex>

namespace {

[[noreturn]] void hxRaiseNotImplemented() { throw EhxException(QStringLiteral("not implemented")); }

// The tables of the expander classes, built once per class.
struct TMacroTableCache {
  std::mutex Lock;
  std::unordered_map<std::type_index, std::unique_ptr<ThxSpreadSheetAbstractHeaderFooterMacroExpander::TMacroTable>> Tables;
};

TMacroTableCache& hxMacroTableCache()
{
  static TMacroTableCache cache;
  return cache;
}

}  // namespace

const ThxSpreadSheetAbstractHeaderFooterMacroExpander::TMacroTable& ThxSpreadSheetAbstractHeaderFooterMacroExpander::Macros() const
{
  TMacroTableCache& cache = hxMacroTableCache();
  // Held while RegisterMacros runs, and not recursive, so an override must not call Macros or
  // Expand.
  std::lock_guard<std::mutex> guard(cache.Lock);
  // The key is the dynamic type; a call from a base constructor would build the table under the
  // base class.
  auto& table = cache.Tables[std::type_index(typeid(*this))];
  if (!table) {
    auto built = std::make_unique<TMacroTable>();
    RegisterMacros(*built);
    // Stored only once filled: if RegisterMacros throws, the slot stays null and the next call
    // builds again. Entries are not erased, so the returned reference outlives the lock.
    table = std::move(built);
  }
  return *table;
}

void ThxSpreadSheetAbstractHeaderFooterMacroExpander::RegisterMacros(TMacroTable& ATable) const
{
  using TSelf = ThxSpreadSheetAbstractHeaderFooterMacroExpander;
  ATable[u'&'] = &TSelf::DoAmpersand;
  // The lambda calls a virtual method, so a descendant overrides EvalDate without registering the
  // code again.
  ATable[u'D'] = [](const TSelf& AExpander, const QString&, int&, int) { return AExpander.EvalDate(); };
  ATable[u'T'] = [](const TSelf& AExpander, const QString&, int&, int) { return AExpander.EvalTime(); };
  ATable[u'P'] = [](const TSelf& AExpander, const QString&, int&, int) { return AExpander.EvalPageNumber(); };
  ATable[u'N'] = [](const TSelf& AExpander, const QString&, int&, int) { return AExpander.EvalPageCount(); };
  ATable[u'A'] = [](const TSelf& AExpander, const QString&, int&, int) { return AExpander.EvalSheetName(); };
  ATable[u'"'] = &TSelf::DoFontName;
  ATable[u'K'] = &TSelf::DoFontColor;
  // Zero gets no entry here, so with the base table Expand drops "&0" as an unknown code.
  for (char16_t digit = u'1'; digit <= u'9'; ++digit) ATable[digit] = &TSelf::DoFontSize;
  ATable[u'S'] = [](const TSelf& AExpander, const QString&, int&, int) {
    AExpander.AddFontStyle(fsStrikeOut);
    return QString();
  };
  auto underline = [](const TSelf& AExpander, const QString&, int&, int) {
    AExpander.AddFontStyle(fsUnderline);
    return QString();
  };
  ATable[u'U'] = underline;
  ATable[u'E'] = underline;
}

QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::Expand(const QString& AText) const
{
  if (AText.isEmpty()) return QString();
  const TMacroTable& macros = Macros();
  const int length = int(AText.size());
  QString result;
  result.reserve(length);
  int i = 0;
  while (i < length) {
    const QChar c = AText[i];
    if (c == u'&' && i < length - 1) {
      const auto it = macros.find(AText[i + 1].unicode());
      if (it != macros.end()) {
        int position = i + 2;
        result += it->second(*this, AText, position, length);
        // In "Page &P" the ampersand is at 5, so the handler starts at 7. The maximum keeps the
        // scan from going back if a handler lowers the position. Output is not scanned again, so
        // an ampersand in a sheet name stays.
        i = std::max(position, i + 2);
      } else {
        i += 2;
      }
      continue;
    }
    result += c;
    ++i;
  }
  return result;
}

QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::EvalDate() const { hxRaiseNotImplemented(); }
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::EvalTime() const { hxRaiseNotImplemented(); }
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::EvalPageNumber() const { hxRaiseNotImplemented(); }
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::EvalPageCount() const { hxRaiseNotImplemented(); }
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::EvalSheetName() const { hxRaiseNotImplemented(); }

QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::DoAmpersand(const ThxSpreadSheetAbstractHeaderFooterMacroExpander&,
                                                                    const QString&, int&, int)
{
  return QStringLiteral("&");
}

// &"Name,Style": up to and including the closing quote; without one nothing is read.
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::DoFontName(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander,
                                                                   const QString& AText, int& APosition, int ALength)
{
  const qsizetype closing = AText.indexOf(u'"', APosition);
  if (closing < 0 || closing >= ALength) return QString();
  // For &"Arial,Bold"Total the position is 2 and the closing quote is at 12; the hook gets
  // "Arial,Bold" unsplit.
  AExpander.SetFontName(AText.mid(APosition, closing - APosition));
  APosition = int(closing) + 1;
  return QString();
}

// &KRRGGBB: six characters; a code cut short by the end of the section reads nothing, so the
// characters that follow stay in the text.
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::DoFontColor(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander,
                                                                    const QString& AText, int& APosition, int ALength)
{
  constexpr int colorLength = 6;
  if (ALength - APosition < colorLength) return QString();
  bool ok = false;
  const uint rgb = AText.mid(APosition, colorLength).toUInt(&ok, 16);
  // "FF8000" gives 255, 128, 0. Six characters that do not parse as hexadecimal set no colour but
  // are still skipped.
  if (ok) AExpander.SetFontColor(hxRGB(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF));
  APosition += colorLength;
  return QString();
}

// &<digit><digits>: the size. Digits that run to the end of the section are not read.
QString ThxSpreadSheetAbstractHeaderFooterMacroExpander::DoFontSize(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander,
                                                                   const QString& AText, int& APosition, int ALength)
{
  int end = APosition;
  while (end < ALength && AText[end].isDigit() && AText[end].unicode() < 0x80) ++end;
  if (end >= ALength) return QString();
  // Starts one character back to include the digit that selected this handler: in "&12 A" the
  // position is 2, end is 3 and the size is 12.
  AExpander.SetFontSize(AText.mid(APosition - 1, end - APosition + 1).toInt());
  APosition = end;
  return QString();
}
