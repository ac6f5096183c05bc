// Expansion of the ampersand format codes of header and footer sections ("&P" page number, "&D"
// date, "&12" font size, "&&" an ampersand, ...).
//
// The base expander handles the ampersand and the font codes itself; the date, time, page number,
// page count and sheet name come from the printing target, so the base raises "not implemented"
// for them and the printing adapter's expander supplies them. Font codes (name, colour, size,
// strikeout, underline) are read and taken out of the text; a descendant that draws the section
// receives their values through the font hooks.
//
// Each expander class builds its table of codes once, on first use, through its RegisterMacros,
// and keeps it for the rest of the program.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/colors.h"

#include <QChar>
#include <QString>

#include <functional>
#include <unordered_map>

class ThxSpreadSheetAbstractHeaderFooterMacroExpander {
public:
  // A code's handler: AText is the whole section, APosition (0-based) the character after the
  // code; the handler moves APosition past whatever else it reads and returns its output.
  using TEvalFunc = std::function<QString(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander,
                                          const QString& AText, int& APosition, int ALength)>;
  using TMacroTable = std::unordered_map<char16_t, TEvalFunc>;

  ThxSpreadSheetAbstractHeaderFooterMacroExpander() = default;
  virtual ~ThxSpreadSheetAbstractHeaderFooterMacroExpander() = default;

  // The section with its codes replaced. An "&" followed by a code of the table runs the code's
  // handler; followed by any other character both are dropped; a final "&" stays.
  QString Expand(const QString& AText) const;

  // The table of this expander's class (built on first use).
  const TMacroTable& Macros() const;

protected:
  // Fills the class's table; a descendant adds or replaces codes after calling the base.
  virtual void RegisterMacros(TMacroTable& ATable) const;

  // The codes the printing target supplies; the base raises EhxException "not implemented".
  virtual QString EvalDate() const;
  virtual QString EvalTime() const;
  virtual QString EvalPageNumber() const;
  virtual QString EvalPageCount() const;
  virtual QString EvalSheetName() const;

  // What the font codes set (nothing here: the codes are only taken out of the text).
  virtual void SetFontName(const QString& /*AName*/) const {}
  virtual void SetFontColor(TColor /*AColor*/) const {}
  virtual void SetFontSize(int /*ASize*/) const {}
  virtual void AddFontStyle(TFontStyle /*AStyle*/) const {}

private:
  static QString DoAmpersand(const ThxSpreadSheetAbstractHeaderFooterMacroExpander&, const QString&, int&, int);
  static QString DoFontName(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander, const QString& AText,
                            int& APosition, int ALength);
  static QString DoFontColor(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander, const QString& AText,
                             int& APosition, int ALength);
  static QString DoFontSize(const ThxSpreadSheetAbstractHeaderFooterMacroExpander& AExpander, const QString& AText,
                            int& APosition, int ALength);
};
