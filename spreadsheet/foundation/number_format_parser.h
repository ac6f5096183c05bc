// Reading number format codes into format objects, and writing them back for any locale: the
// per-locale table of designator characters, the state machine that reads a code section by
// section, and the code builder.
#pragma once

#include "platform/core/format_settings.h"
#include "spreadsheet/foundation/number_format_elements.h"

#include <QHash>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

// Character -> set of designator identifiers, with the locale's General keyword.
class ThxNumberFormatDesignatorMap {
public:
  // ORs AValue into the set of AKey (adding the key when missing).
  void Append(QChar AKey, int AValue);
  // Adds AKey with AValue only when AKey has no entry.
  void AddIfAbsent(QChar AKey, int AValue);
  bool Contains(QChar AKey) const { return FIndex.contains(AKey); }
  // The set of AKey; 0 when it has none.
  int Value(QChar AKey) const;
  // The entries in the order they were first added.
  const std::vector<std::pair<QChar, int>>& Items() const { return FItems; }

  QString General;

private:
  std::vector<std::pair<QChar, int>> FItems;
  QHash<QChar, int> FIndex;  // key -> position in FItems
};

// Fills a designator map with the letters and the General keyword of a locale.
class ThxNumberFormatDesignatorFactory {
public:
  static void Initialize(int ALocaleID, ThxNumberFormatDesignatorMap& ADesignators);
  // Frees the shared table of locale procedures (built again on the next use).
  static void Finalize();
};

// The designators of one locale in both directions.
class ThxNumberFormatLocalizer {
public:
  explicit ThxNumberFormatLocalizer(int ALocaleID);

  int LocaleID() const { return FLocaleID; }
  const ::FormatSettings& FormatSettings() const { return FFormatSettings; }
  const ThxNumberFormatDesignatorMap& Designators() const { return FDesignators; }
  // The designator set of a character (looked up in lower case); 0 for a literal.
  int DesignatorOf(QChar AChar) const { return FDesignators.Value(AChar.toLower()); }
  // The character written for an identifier; false when the locale has none.
  bool CharOf(int AID, QChar& AChar) const;

private:
  int FLocaleID;
  ::FormatSettings FFormatSettings;
  ThxNumberFormatDesignatorMap FDesignators;
  QHash<int, QChar> FChars;
};

// Writes a parsed format as a code of the builder's locale.
class ThxNumberFormatCodeBuilder : public ThxNumberFormatCodeAbstractBuilder {
public:
  explicit ThxNumberFormatCodeBuilder(int ALocaleID);

  ::FormatSettings FormatSettings() const override { return FLocalizer.FormatSettings(); }
  void Append(const QString& AValue) override { FBuilder.append(AValue); }
  using ThxNumberFormatCodeAbstractBuilder::Append;
  // Nothing for 0, the General keyword for its identifier, else the locale's character; raises
  // EInvalidArgument when the locale has no character for the identifier.
  void AppendDesignator(int AID) override;
  // The lower-cased character is "n" or has a meaning in the locale.
  bool MustBeEscaped(QChar AChar) const override;
  QString ToString() const { return FBuilder; }

private:
  QString FBuilder;
  ThxNumberFormatLocalizer FLocalizer;
};

// Reads a format code. Every Parse builds a parser for the locale, reads the code and frees it.
class ThxNumberFormatParser {
public:
  // The code in the invariant locale's letters and separators.
  static std::unique_ptr<ThxNumberFormat> Parse(const QString& S, int AFormatCodeID);
  // The format of the code, or nullptr when the code is invalid. An empty code gives the General
  // format; format ids 14 and 22 give the system short date and short date with time.
  static std::unique_ptr<ThxNumberFormat> Parse(const QString& S, int AFormatCodeID, int ALocaleID);

  explicit ThxNumberFormatParser(int ALocaleID);
  ~ThxNumberFormatParser();
  ThxNumberFormatParser(const ThxNumberFormatParser&) = delete;
  ThxNumberFormatParser& operator=(const ThxNumberFormatParser&) = delete;

  std::unique_ptr<ThxNumberFormat> Execute(const QString& S);

  // The reader's states.
  enum ThxState { psSectionStart, psDateTime, psNumeric, psExponent, psFraction, psText, psGeneral };

private:
  enum ThxStep { stContinue, stEnd, stDropped, stError };

  ThxStep ReadSection(ThxState AState);
  ThxStep Run(ThxState& AState);
  ThxStep Step(ThxState& AState);
  ThxStep EndSection(ThxState AState);

  // The handlers of each state for the character at FCurrentIndex.
  ThxStep StepSectionStart(ThxState& AState, int AKey);
  ThxStep StepDateTime(ThxState& AState, int AKey, int ASet);
  ThxStep StepNumeric(ThxState& AState, int AKey);
  ThxStep StepExponent(ThxState& AState, int AKey);
  ThxStep StepFraction(ThxState& AState, int AKey);
  bool StepLetterInNumber(int AKey, ThxStep& AResult);
  ThxStep StepText(ThxState& AState, int AKey);
  ThxStep StepGeneral(ThxState& AState, int AKey);
  // Handling shared by every state: fill, literal, quote, space-as-wide-as.
  bool StepCommon(ThxState& AState, int AKey, ThxStep& AResult);
  ThxStep StepBracket(ThxState& AState);

  int KeyOf(ThxState AState, int ASet) const;
  int RunLength() const;
  bool KeywordHere() const;
  void AddLiteral(QChar AChar);
  void AddDigit(int AKey);
  ThxStep AddDateElement(int AKey);
  ThxStep AddAmPmOrOther(int AKey, int ASet);
  bool IsAmPmHere(int& ALength, bool& AIsAMLower, bool& AIsPMLower) const;
  void EnterDateTime();
  void EnterNumeric();
  void GroupingFixUp();
  void ShiftPositions(int AFrom, int ABy);
  void InsertAtFront(std::unique_ptr<ThxNumberFormatElement> AElement);

  QString FFormatString;
  ThxNumberFormatLocalizer FLocalizer;
  int FCurrentIndex = 0;  // 0-based here
  QChar FCurrentSymbol;
  int FDesignator = 0;
  ThxNumberFormatElementList FElements;
  bool FErrorState = false;
  ThxSimpleNumberFormatList FFormats;
  ThxNumberFormatElementDisplayLocale* FLocale = nullptr;
  std::unique_ptr<ThxSimpleNumberFormat> FPart;
  int FSectionIndex = 0;
  int FFrontInserts = 0;    // colour elements put at the front of the section
  bool FHasKeyword = false; // the General section has its keyword
  bool FHardError = false;  // an error that no other reading of a bracket can undo

  int FDecimalCount = 0;
  int FDecimalSeparatorIndex = -1;
  int FDisplayFactor = 0;
  int FDividendCount = 0;
  bool FGrouping = false;
  int FIntegerCount = 0;
  bool FIsDecimal = false;
  int FPercentCount = 0;
  int FPreFractionIndex = -1;
  bool FElapsed = false;
  int FElementLength = -1;
  bool FHasMilliseconds = false;
  int FExpCount = 0;
  int FExpIndex = -1;
  bool FExplicitSign = false;
  bool FLowerCaseExponent = false;
  int FDivisor = 0;
  int FDivisorCount = 0;
  int FDivisorPow = 10000;
  int FDivisorDigits = 0;
  int FDivisorIndex = -1;
  int FFractionSeparatorIndex = -1;
};
