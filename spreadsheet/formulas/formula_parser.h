// The formula parser: formula text in A1 or R1C1 style into the token tree of a formula.
//
// The text is read piece by piece (arrays, numbers, quoted texts, parentheses, error constants,
// external workbook numbers, operators, references, identifiers); sheet prefixes, function calls
// and names are recognised from the pieces that follow each other; ranges such as A1:B2, 1:3 and
// Sheet2!A1:B2 are joined into one area token while reading; every expression is then arranged
// into postfix order by operator priority and checked to be complete. Separators and operator
// texts come from the parser's format settings.
#pragma once

#include "spreadsheet/formulas/formula_tokens.h"

#include <utility>
#include <vector>

enum ThxSpreadSheetFormulaParserErrorCode {
  pecNone,
  pecUnknownIdentifier,
  pecUnknownIdentifierInParameterList,
  pecUnexpectedEndOfExternalReference,
  pecUnexpectedEndOfString,
  pecUnexpectedEndOfExpression,
  pecUnexpectedEndOfArray,
  pecInvalidReference,
  pecInvalidExpression
};

// The formula error a parse error gives the formula.
ThxSpreadSheetFormulaErrorCode hxSpreadSheetParserErrorToFormulaError(ThxSpreadSheetFormulaParserErrorCode ACode);

class ThxSpreadSheetCustomFormulaParser {
public:
  ThxSpreadSheetCustomFormulaParser();
  virtual ~ThxSpreadSheetCustomFormulaParser();
  ThxSpreadSheetCustomFormulaParser(const ThxSpreadSheetCustomFormulaParser&) = delete;
  ThxSpreadSheetCustomFormulaParser& operator=(const ThxSpreadSheetCustomFormulaParser&) = delete;

  // False (the formula untouched) when the text does not begin with "=" (or the prefix of the
  // parser's syntax); otherwise True: the formula gets the parsed tokens, or no tokens and the
  // mapped error code and position. A text whose parentheses, function calls and arrays nest deeper
  // than a formula may (hxSpreadSheetMaxFormulaDepth) raises EhxSpreadSheetFormulaIsTooLongError:
  // its tree could not pass the size limits, and it is not read further.
  bool ParseFormula(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula);

  ThxSpreadSheetFormatSettings& FormatSettings() { return *FFormatSettings; }
  ThxSpreadSheetFormulaParserErrorCode ErrorCode() const { return FErrorCode; }
  // 1-based position in the text after "="; 0 when it parsed.
  int ErrorIndex() const { return FErrorIndex; }
  bool R1C1Reference() const { return FFormatSettings->R1C1Reference(); }
  // Whether this parser reads formulas exactly as a new parser made from ASettings would (the
  // texts it reads are compared by identity, so a False answer may be too cautious, never wrong).
  bool ReadsLike(const ThxSpreadSheetFormatSettings& ASettings) const;

protected:
  // Hooks for a parser bound to a workbook (nothing here).
  virtual std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateDefaultLink() { return nullptr; }
  virtual std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateExternalLink(int /*AIndex*/, const QString& /*AName*/)
  {
    return nullptr;
  }
  // The 1-based number of the external workbook written by its target between the brackets
  // ("[Book2.xlsx]Sheet1!A1", as the edit box shows it); 0 when there is none.
  virtual int ExternalLinkNumber(const QString& /*ATarget*/) const { return 0; }
  // Whether the external workbook of that 1-based number is one the formulas may name. A number
  // the workbook has no link for is refused as an invalid reference: its reference could print
  // neither its number (which names no workbook) nor any other text that reads the same.
  virtual bool HasExternalLink(int /*AIndex*/) const { return true; }
  virtual ThxSpreadSheetFormulaToken* TryCreateDefinedNameToken(const QString& /*AName*/, const QString& /*ASourceName*/,
                                                                std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>& /*ALink*/)
  {
    return nullptr;
  }
  virtual bool FindViewByName(const QString& /*AName*/, ThxObject*& /*AView*/) { return false; }
  // False when TryCreateDefinedNameToken would find nothing for any name (it is then not asked);
  // asked once as each parse begins.
  virtual bool MayHaveDefinedNames() const { return true; }

  ThxSpreadSheetCustomFormula* Formula() const { return FFormula; }
  // Set by a parser that runs beside others on worker threads: it reads shared tables only in
  // ways that change nothing.
  bool FConcurrent = false;

  // Hooks of a parser for another formula syntax. The length of the text's formula prefix ("="
  // here); 0 when the text is no formula.
  virtual int FormulaPrefixLength(const QString& AText) const { return !AText.isEmpty() && AText.front() == u'=' ? 1 : 0; }
  // Whether a piece in square brackets is read by ParseBracketedReference instead of as an
  // external workbook number.
  virtual bool ReadsBracketedReferences() const { return false; }
  // The token of the brackets from AStart ("[") to AClose ("]") in the text after the prefix;
  // nullptr after SetError when they hold no reference.
  virtual ThxSpreadSheetFormulaToken* ParseBracketedReference(int /*AStart*/, int /*AClose*/) { return nullptr; }
  // What the hooks build with: the text after the prefix as written, the anchor of relative
  // references, reference tokens (3D with the written sheet link, else with the default link when
  // there is one, else plain) and errors.
  const QString& SourceText() const
  {
    if (!FSourceTextMade) {
      FFormulaSourceText = FSource.toString();
      FSourceTextMade = true;
    }
    return FFormulaSourceText;
  }
  int AnchorRow() const { return FAnchorRow; }
  int AnchorColumn() const { return FAnchorColumn; }
  ThxSpreadSheetFormulaToken* NewCellReference(std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* ASheetLink,
                                               ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn);
  ThxSpreadSheetFormulaToken* NewAreaReference(std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* ASheetLink,
                                               ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn,
                                               ThxSpreadSheetReference ARow2, ThxSpreadSheetReference AColumn2);
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateSheetLink(const QString& AName);
  // The link of the sheets from AFirst to ALast (one sheet's link when they are one; #REF! when
  // either is no sheet).
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateSheetRangeLink(const QString& AFirst, const QString& ALast);
  void SetError(ThxSpreadSheetFormulaParserErrorCode ACode, int APosition);
  void Finish(ThxSpreadSheetFormulaToken* AToken, int AStart, int AFinish)
  {
    // Source positions are 1-based and count the leading "=".
    AToken->SetSourcePosition(AStart + 2, AFinish + 2);
    AToken->FOwner = FFormula;
  }

private:
  // The lenient parser of the references listing reads pieces with this parser's recognisers.
  friend class ThxSpreadSheetFormulaReferencesParser;
  struct TPiece;
  void InitializeParser();
  // Binds the parser to AFormula and its text (after "=", with an upper-cased copy that keeps
  // every position) and clears the formula's tokens, result and error.
  void BeginParse(const QString& AFormulaText, ThxSpreadSheetCustomFormula* AFormula);
  bool IsBreakChar(QChar C) const
  {
    if (C.unicode() < 128) return FAsciiBreakChars[C.unicode()];
    return FHasNonAsciiBreakChars && FBreakChars.contains(C);
  }
  bool IsListSeparator(int APos) const { return FFormulaText.at(APos) == FListSeparator; }
  bool IsParameterSeparator(int APos) const
  {
    const QChar C = FFormulaText.at(APos);
    return C == FListSeparator || (!FListSeparatorOnly && C == FArraySeparator);
  }
  void SkipSpaces(int& APos, int AStart, int AEnd) const
  {
    // Most pieces are followed by no space at all.
    if (APos >= AEnd) return;
    const char16_t C = FFormulaText.at(APos).unicode();
    if (C == u' ' || C == u'\n' || C == u'\r') SkipSpaceRun(APos, AStart, AEnd);
  }
  void SkipSpaceRun(int& APos, int AStart, int AEnd) const;
  int FindUnquotedChar(int APos, int AEnd, QChar AChar, ThxSpreadSheetFormulaParserErrorCode AErrorIfMissing);
  // The "]" that ends the workbook's path of the "[" at APos, a text taken as it stands (A1 style
  // only); -1 when there is none or "[" does not start a path.
  int FindExternalReferenceEnd(int APos, int AEnd) const;
  int FindClosingQuote(int APos, int AEnd);

  ThxSpreadSheetFormulaToken* ParseExpressionOrList(int AStart, int AEnd);
  // The expression from APos up to a separator. Outside parameters (AParameters False) only the
  // list separator ends it; AArraySeparatorSeen then tells whether an array separator stood
  // between its pieces (where a parameter would have ended).
  ThxSpreadSheetFormulaToken* ArrangeTokens(int& APos, int AEnd, bool AParameters, bool* AArraySeparatorSeen = nullptr);
  // The parameters of AStart .. AEnd as children of AList. AFirst, when given, is the first
  // parameter's expression already read up to AFirstEnd (taken over).
  void ParseParameters(ThxSpreadSheetFormulaToken* AList, int AStart, int AEnd, ThxSpreadSheetFormulaToken* AFirst = nullptr,
                       int AFirstEnd = 0);
  // Counts one more level of groups (parentheses, function calls, arrays) while it lives.
  class TNestingLevel {
  public:
    explicit TNestingLevel(ThxSpreadSheetCustomFormulaParser& AParser) : FParser(AParser) { ++FParser.FNesting; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;
    ~TNestingLevel() { --FParser.FNesting; }

    // False, with the parse stopped at APos, when this level is one past
    // hxSpreadSheetMaxFormulaDepth: every group adds a level to the token tree, so the formula
    // could not pass the size limits anyway.
    bool Allowed(int APos)
    {
      if (FParser.FNesting <= hxSpreadSheetMaxFormulaDepth) return true;
      FParser.FTooDeep = true;
      FParser.SetError(pecInvalidExpression, APos);
      return false;
    }

  private:
    ThxSpreadSheetCustomFormulaParser& FParser;
  };
  ThxSpreadSheetFormulaToken* ParseToken(int& APos, int AEnd, bool AJoinRanges = true);
  ThxSpreadSheetFormulaToken* ParsePiece(int& APos, int AEnd);
  ThxSpreadSheetFormulaToken* ParseAfterSheetPrefix(int& APos, int AEnd, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                                   int ATokenStart);
  // The reference, area or whole-column range that starts at APos, with the sheet link when one
  // was written before it (ASheetLink, moved into the token) or the parser's default link; nullptr
  // (nothing read, the link untouched) when none starts there.
  ThxSpreadSheetFormulaToken* ParseReference(int& APos, int AEnd, int ATokenStart,
                                             std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>* ASheetLink);
  // Whether what follows the reference AStart .. APos - 1, read without a sheet prefix, makes it
  // the name of a sheet: it holds no "$" and "!" follows, or ":" and a second name with "!".
  bool SheetPrefixFollows(int AStart, int APos, int AEnd) const;
  // AName is the name as typed; AUpperName, when not null, the same name upper-cased character
  // by character.
  ThxSpreadSheetFormulaToken* ParseFunctionCall(QStringView AName, QStringView AUpperName, int ANameStart, int AOpen, int& APos,
                                                int AEnd, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink,
                                                bool AKnownOnly);
  ThxSpreadSheetFormulaToken* CreateIdentifierToken(int AStart, int AEnd);
  ThxSpreadSheetFormulaToken* JoinRange(ThxSpreadSheetFormulaToken* AFirst, int& APos, int AEnd);
  ThxSpreadSheetFormulaToken* WholeItemArea(ThxSpreadSheetFormulaToken* AToken);
  bool ParseNumber(int APos, int AEnd, int& AFinish, bool& AIsInteger) const;
  // A reference piece of the form the reader accepts from APos; parts made relative in A1 style.
  bool ReadReference(int& APos, int AEnd, ThxSpreadSheetReference& ARow, ThxSpreadSheetReference& AColumn) const;
  bool ReadWholeReference(int AStart, int AEnd, ThxSpreadSheetReference& ARow, ThxSpreadSheetReference& AColumn) const;
  // Whether an unquoted sheet name holds only letters, digits, "_", "." and spaces.
  static bool IsPlainSheetName(QStringView AName);
  int FindKnownError(int APos, int AEnd, ThxSpreadSheetFormulaErrorCode& ACode) const;
  int FindKnownOperation(int APos, int AEnd, ThxSpreadSheetFormulaOperation& AOperation) const;
  bool PrepareOperations(ThxSpreadSheetFormulaToken*& AChain);
  static bool ValidateTokens(ThxSpreadSheetFormulaToken* AChain);
  // The break characters of the settings in a table for the ASCII range; refreshed when the
  // settings hold other break characters than at the last parse.
  void UpdateBreakCharTable();

  std::unique_ptr<ThxSpreadSheetFormatSettings> FFormatSettings;
  ThxSpreadSheetCustomFormula* FFormula = nullptr;
  bool FParserInitialized = false;
  int FAnchorColumn = 0;
  int FAnchorRow = 0;
  bool FCanSpaceBeSignificant = false;
  bool FIsRangeOperatorSupported = false;
  bool FListSeparatorOnly = false;
  ThxSpreadSheetFormulaParserErrorCode FErrorCode = pecNone;
  int FErrorIndex = 0;
  int FNesting = 0;       // groups open at the current point of the parse
  bool FTooDeep = false;  // the parse stopped at a group nested too deep
  bool FMayHaveDefinedNames = false;  // MayHaveDefinedNames() when the parse began
  // FindUnquotedChar's pairs still open: the closing character and the opening position,
  // innermost last.
  std::vector<std::pair<QChar, int>> FOpenGroups;
  QString FSourceHolder;  // the text being parsed, held for FSource
  QStringView FSource;    // the text after the prefix as written
  mutable QString FFormulaSourceText;  // FSource as a string, made when SourceText() is asked for
  mutable bool FSourceTextMade = false;
  QString FFormulaText;  // upper-cased
  std::vector<std::pair<QString, ThxSpreadSheetFormulaOperation>> FKnownOperations;  // longest first
  std::vector<std::pair<QString, ThxSpreadSheetFormulaErrorCode>> FKnownErrors;       // longest first
  QChar FListSeparator, FArraySeparator, FDecimalSeparator;
  QString FBreakChars;                 // the settings' text the table was built from
  bool FAsciiBreakChars[128] = {};
  bool FHasNonAsciiBreakChars = false;
  bool FAsciiOperationStarts[128] = {};  // first characters of the known operations
  bool FHasNonAsciiOperationStarts = false;
  // FKnownOperations by their ASCII first character: the positions FOperationOrder[
  // FOperationsByStart[C]] to FOperationOrder[FOperationsByStart[C + 1] - 1].
  quint8 FOperationsByStart[129] = {};
  std::vector<quint8> FOperationOrder;
  // The snapshot of the settings' operation texts the known operations were built from.
  std::vector<QString> FOperationTexts;
  // The last reference ReadReference read: from FReadStart to FReadFinish, read up to FReadEnd.
  // An identifier is often read as a reference twice (once as one that may be absolute or a
  // range, once as a name), and a reading up to any end from FReadFinish to FReadEnd gives the
  // same parts. FReadStart is -1 when nothing is kept (a new text).
  mutable int FReadStart = -1;
  mutable int FReadFinish = 0;
  mutable int FReadEnd = 0;
  mutable ThxSpreadSheetReference FReadRow, FReadColumn;
  // Work stacks of the priority arrangement (used only between reading pieces, never nested).
  std::vector<ThxSpreadSheetFormulaToken*> FOutput, FWaiting;
};

// The parser of a workbook: sheets by name, defined names and external links through the host.
class ThxSpreadSheetFormulaParser : public ThxSpreadSheetCustomFormulaParser {
public:
  explicit ThxSpreadSheetFormulaParser(IhxSpreadSheetFormulaControllerHost* AHost);

protected:
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateDefaultLink() override;
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateExternalLink(int AIndex, const QString& AName) override;
  int ExternalLinkNumber(const QString& ATarget) const override;
  bool HasExternalLink(int AIndex) const override;
  ThxSpreadSheetFormulaToken* TryCreateDefinedNameToken(const QString& AName, const QString& ASourceName,
                                                        std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>& ALink) override;
  bool FindViewByName(const QString& AName, ThxObject*& AView) override;
  bool MayHaveDefinedNames() const override;

private:
  IhxSpreadSheetFormulaControllerHost* FHost;  // not owned
};

// The parser that reads the formulas of a host with the host's settings of the moment: one parser
// object is kept as long as the settings read the same and made again when they change (a host's
// settings may be changed in place or swapped for others, as file formats do while reading and
// writing). nullptr for no host gives a parser with the default settings.
class ThxSpreadSheetFormulaParserCache {
public:
  ThxSpreadSheetFormulaParserCache() = default;
  ThxSpreadSheetFormulaParserCache(const ThxSpreadSheetFormulaParserCache&) = delete;
  ThxSpreadSheetFormulaParserCache& operator=(const ThxSpreadSheetFormulaParserCache&) = delete;

  // As ThxSpreadSheetFormulaParser(AHost).ParseFormula(AText, AFormula).
  bool ParseFormula(IhxSpreadSheetFormulaControllerHost* AHost, const QString& AText, ThxSpreadSheetCustomFormula* AFormula);

private:
  std::unique_ptr<ThxSpreadSheetFormulaParser> FParser;
  IhxSpreadSheetFormulaControllerHost* FHost = nullptr;  // not owned; only compared
  bool FBusy = false;
};

// Trims the text, ensures "=" and parses it into the formula with its controller's settings; on
// failure the formula is freed and EhxSpreadSheetError raised with the position of the error.
void hxSpreadSheetParseFormulaOrRaise(const QString& AText, std::unique_ptr<ThxSpreadSheetCustomFormula>& AFormula);
// A text holding one reference: its sheet and area.
bool hxSpreadSheetTryParseAreaReference(const QString& AText, ThxSpreadSheetCustomFormulaController* AController,
                                        ThxObject*& AView, TRect& AArea);

// Text helpers of the cell editors.
class ThxModifyFormulasHelper {
public:
  static int GetBracketsBalance(const QString& AFormula);
};
bool hxSpreadSheetIsFormulaDelimiter(QChar AChar);
