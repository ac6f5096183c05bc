// Recording stand-ins for the formula engine, a sheet with simple cells, and the fixture switch
// that runs the same tests on the fake engine or on the real one (the engine installed at
// start-up, when there is one).
//
// The fake parser knows A1 references ($ for absolute parts, Sheet! and 'Sheet name'! prefixes,
// A1:B2 areas), numbers, quoted texts, operators, parentheses, function calls and defined names
// (looked up through the controller's host). It fails on unbalanced parentheses, an unknown sheet,
// an empty text and the characters ? and @.
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Stands in for a formula engine so that tests can drive the spreadsheet model and count what it
// asks for. The engine hands out controllers and formulas; a formula's text is split into tokens,
// and most later work (moving references, renaming names, rebuilding the text) changes or reads
// those tokens instead of the source text. Formulas put themselves on their controller's lists and
// take themselves off when destroyed, so the controller must outlive them. Test cells own their
// formulas and test sheets own their cells. The fixture installs the chosen engine before it
// builds the control, and destroys the control before it puts the earlier engine back.
class TFakeFormula;
class TFakeFormulaController;

// ---------------------------------------------------------------------------------------------
// Fake tokens and formulas

// A token's sheet: held through the sheet's counted link when it has one, so that a deleted sheet
// reads as the invalid-object instance.
class TFakeLink {
public:
  // Exactly one of the two fields is in use after an assignment: the counted link when the object
  // offers one, otherwise the plain pointer. Assigning nullptr clears both, because the cast of a
  // null pointer finds no link. A plain pointer does not follow the object's lifetime.
  TFakeLink& operator=(ThxObject* AObject)
  {
    FLink = nullptr;
    FPlain = AObject;
    if (auto* linked = dynamic_cast<IhxSpreadSheetLinkedObject*>(AObject))
      if (IhxSpreadSheetObjectLink* link = linked->GetObjectLink()) {
        FLink = Ref<IhxSpreadSheetObjectLink>(link);
        FPlain = nullptr;
      }
    return *this;
  }
  // The link is asked on each call, so the answer can change after the object behind it is
  // deleted. The conversion operator below goes through here too, which lets a token's link be
  // tested and compared like a pointer.
  ThxObject* Get() const { return FLink ? FLink->GetObject() : FPlain; }
  operator ThxObject*() const { return Get(); }

private:
  Ref<IhxSpreadSheetObjectLink> FLink;
  ThxObject* FPlain = nullptr;
};

class TFakeToken : public IhxSpreadSheetFormulaToken {
public:
  ThxSpreadSheetFormulaTokenKind Kind = ftkOther;
  QString Text;  // operands, operators, functions: as written; defined names: the caption
  // References: the linked sheet (nullptr: none written), the corners, validity.
  TFakeLink Link;
  ThxSpreadSheetReference Row1, Column1, Row2, Column2;
  bool Valid = true;
  // Set by the formula's parser when it adds the token. The formula owns its tokens, so this
  // pointer stays valid as long as the token does. It gives a token without a sheet the sheet of
  // its formula.
  TFakeFormula* Owner = nullptr;

  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return Kind; }
  bool IsReferenceValid() const override { return Valid; }
  bool UpdateDefinedNameValue(const QString& AOldCaption, const QString& ANewCaption, ThxObject* AScope) override;
  // Only a name written with a sheet prefix can change scope here: a token with no link is refused
  // even when AOldScope is null too. The result tells the caller whether this token changed.
  bool UpdateDefinedNameScope(const QString& ACaption, ThxObject* AOldScope, ThxObject* ANewScope) override
  {
    if (Kind != ftkDefinedName || !hxSpreadSheetSameText(Text, ACaption) || Link != AOldScope || !Link) return false;
    Link = ANewScope;
    return true;
  }
};

class TFakeFormula : public IhxSpreadSheetFormula {
public:
  TFakeFormula(TFakeFormulaController* AController, ThxObject* AView, int ARow, int AColumn);
  ~TFakeFormula() override;

  // A parsed formula is rebuilt from its tokens, so moved references and renamed names show up in
  // the text. Before a parse, or after a failed one, there are no tokens to build from and the
  // stored source text is used.
  QString AsText() const override
  {
    if (!Parsed) return hxSpreadSheetFormulaTextWithPrefix(FSourceText);
    QString result = QStringLiteral("=");
    for (const auto& token : Tokens) result += TokenText(*token);
    return result;
  }
  // The stored text wins for as long as it is not null, so after a parse this returns the text as
  // typed even when the tokens have changed since. Setting a null text makes it follow the tokens
  // again; an empty text that is not null is returned as it is.
  QString SourceText() const override { return FSourceText.isNull() && Parsed ? AsText() : FSourceText; }
  void SetSourceText(const QString& AValue) override { FSourceText = AValue; }
  // A test supplies the result through OnValue; without it the value is an empty Variant. Nothing
  // is computed from the tokens.
  Variant ActualValue() override { return OnValue ? OnValue() : Variant(); }
  Variant Value() override { return ActualValue(); }
  QString GetValueAsText() override
  {
    ++ValueAsTextCount;
    return OnGetValueAsText ? OnGetValueAsText() : AsText();
  }
  ThxSpreadSheetFormulaErrorCode ActualErrorCode() override { return FErrorCode; }
  void ClearResult() override { ++ClearResultCount; }
  void Calculate() override { ++CalculateCount; }
  // An empty source text is first filled from AsText, so the length limit also covers a formula
  // whose text exists only as tokens. The limit counts the whole text, the equals sign included:
  // 8192 characters pass and 8193 throw.
  void Validate() override
  {
    if (FSourceText.isEmpty()) FSourceText = AsText();
    if (FSourceText.size() > 8192) throw EhxSpreadSheetFormulaIsTooLongError(FSourceText);
  }
  int AnchorRow() const override { return FAnchorRow; }
  int AnchorColumn() const override { return FAnchorColumn; }
  // Relative references are stored as distances from the anchor, so a new anchor shifts what they
  // point at without touching the tokens. An array formula's area moves along and has inclusive
  // edges: anchored at row 4, column 1 with a size of 2 columns by 3 rows, it covers columns 1 to
  // 2 and rows 4 to 6.
  void SetAnchor(int ARow, int AColumn) override
  {
    FAnchorRow = ARow;
    FAnchorColumn = AColumn;
    if (FIsArrayFormula) FArea = TRect(AColumn, ARow, AColumn + FArraySize.width() - 1, ARow + FArraySize.height() - 1);
  }
  ThxSpreadSheetFormulaErrorCode ErrorCode() const override { return FErrorCode; }
  int ErrorIndex() const override { return FErrorIndex; }
  void SetError(ThxSpreadSheetFormulaErrorCode AErrorCode, int AErrorIndex) override
  {
    FErrorCode = AErrorCode;
    FErrorIndex = AErrorIndex;
  }
  bool IsArrayFormula() const override { return FIsArrayFormula; }
  void SetIsArrayFormula(bool AValue) override { FIsArrayFormula = AValue; }
  // The flag and the size must be set before SetAnchor is called, since it computes the area from
  // them and does so only for array formulas. Passing the current anchor leaves the position as it
  // is.
  void SetArrayFormulaSize(const QSize& ASize) override
  {
    FIsArrayFormula = true;
    FArraySize = ASize;
    SetAnchor(FAnchorRow, FAnchorColumn);
  }
  TRect ArrayFormulaArea() const override { return FIsArrayFormula ? FArea : hxSpreadSheetInvalidArea(); }
  // Both corners are moved for both kinds of reference. A single-cell reference keeps two equal
  // corners, so moving just one of them would turn it into an area.
  void OffsetReferences(int ARowDelta, int AColumnDelta) override
  {
    ++OffsetCount;
    for (auto& token : Tokens) {
      if (token->Kind != ftkReference && token->Kind != ftkAreaReference) continue;
      token->Row1.Move(ARowDelta);
      token->Row2.Move(ARowDelta);
      token->Column1.Move(AColumnDelta);
      token->Column2.Move(AColumnDelta);
    }
  }
  // A reference written without a sheet is reported with the formula's own sheet, so the callback
  // gets the sheet the reference really means. The last argument makes no difference here.
  void EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc, bool) override
  {
    for (const auto& token : Tokens)
      if (token->Kind == ftkReference || token->Kind == ftkAreaReference) AProc(AreaOf(*token), ViewOf(*token));
  }
  // Only a valid reference that lies wholly inside AArea on AView is touched; one that merely
  // overlaps it keeps its corners. Deleting marks the token invalid, which makes its text #REF!
  // and keeps later calls from changing it. Modes other than delete and move change nothing. The
  // result is true when at least one token changed.
  bool UpdateReferences(ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                        const TPoint& APoint) override
  {
    bool changed = false;
    for (auto& token : Tokens) {
      if ((token->Kind != ftkReference && token->Kind != ftkAreaReference) || !token->Valid || ViewOf(*token) != AView) continue;
      // Read once before any corner is written, so the move below works from the old position
      // throughout.
      const TRect area = AreaOf(*token);
      if (!hxSpreadSheetAreaContainsArea(AArea, area)) continue;
      if (AMode == urmDelete) {
        token->Valid = false;
        changed = true;
      } else if (AMode == urmMove) {
        // The shift is the distance from the top left cell of AArea to APoint. With AArea covering
        // B2:C3 (top 1, left 1) and APoint at Y 5, X 3, the shift is 4 rows and 2 columns, so a
        // reference to B3 becomes D7. The corners are written back against the unchanged anchor.
        const int dr = APoint.Y - AArea.Top, dc = APoint.X - AArea.Left;
        token->Row1.SetActualValue(FAnchorRow, area.Top + dr);
        token->Row2.SetActualValue(FAnchorRow, area.Bottom + dr);
        token->Column1.SetActualValue(FAnchorColumn, area.Left + dc);
        token->Column2.SetActualValue(FAnchorColumn, area.Right + dc);
        changed = true;
      }
    }
    return changed;
  }
  // Each token is visited even after the callback has returned true, so a rename reaches every use
  // of the name in the formula. The result only says whether the callback accepted at least one.
  bool EnumTokens(const std::function<bool(IhxSpreadSheetFormulaToken& AToken)>& AProc) override
  {
    bool result = false;
    for (auto& token : Tokens)
      if (AProc(*token)) result = true;
    return result;
  }

  bool Parse(const QString& AText);
  ThxObject* View() const { return FView; }
  TFakeFormulaController* Controller() const { return FController; }
  IhxSpreadSheetFormulaControllerHost* ControllerHost() const override;

  // Held by pointer so that a token keeps its address while the vector grows; the parser fills in
  // a token through a reference after adding it.
  std::vector<std::unique_ptr<TFakeToken>> Tokens;
  // Set as the last step of a successful parse and cleared at the start of each one. It decides
  // whether AsText trusts the tokens or the source text.
  bool Parsed = false;
  std::function<Variant()> OnValue;
  std::function<QString()> OnGetValueAsText;
  int CalculateCount = 0;
  int ClearResultCount = 0;
  int OffsetCount = 0;
  int ValueAsTextCount = 0;

private:
  // Turns the stored corners into sheet positions by resolving them against the anchor. TRect
  // takes left, top, right, bottom, so columns come before rows.
  TRect AreaOf(const TFakeToken& T) const
  {
    TRect r(T.Column1.ActualValue(FAnchorColumn), T.Row1.ActualValue(FAnchorRow), T.Column2.ActualValue(FAnchorColumn),
            T.Row2.ActualValue(FAnchorRow));
    return r;
  }
  ThxObject* ViewOf(const TFakeToken& T) const { return T.Link ? T.Link.Get() : FView; }
  // Positions count from zero while written rows count from one. An absolute corner at row 4,
  // column 1 is written as $B$5.
  QString CornerText(ThxSpreadSheetReference ARow, ThxSpreadSheetReference AColumn) const
  {
    QString s;
    if (AColumn.IsAbsolute()) s += u'$';
    s += ThxSpreadSheetColumnReferences::NameByIndex(AColumn.ActualValue(FAnchorColumn));
    if (ARow.IsAbsolute()) s += u'$';
    s += QString::number(ARow.ActualValue(FAnchorRow) + 1);
    return s;
  }
  // The sheet prefix is built from the sheet's present caption, so a renamed sheet shows its new
  // name. When the linked object has no caption, #REF! takes the place of the prefix. An invalid
  // reference gives a bare #REF! without any prefix.
  QString TokenText(const TFakeToken& T) const
  {
    QString prefix;
    if (T.Link) {
      const auto* caption = dynamic_cast<const IhxSpreadSheetViewCaption*>(T.Link.Get());
      prefix = caption ? ThxSpreadSheetReferenceAsString::BuildViewReference(caption) : QStringLiteral("#REF!");
    }
    switch (T.Kind) {
      case ftkReference:
        return T.Valid ? prefix + CornerText(T.Row1, T.Column1) : QStringLiteral("#REF!");
      case ftkAreaReference:
        return T.Valid ? prefix + CornerText(T.Row1, T.Column1) + u':' + CornerText(T.Row2, T.Column2) : QStringLiteral("#REF!");
      case ftkDefinedName:
        return prefix + T.Text;
      default:
        return T.Text;
    }
  }
  // Answers false for a word that is not a cell address, such as Rate, and the parser then tries
  // it as a function or a defined name. The output references are written only on success. At most
  // seven digits are accepted, so the row number fits an int.
  bool ReadCorner(const QString& AText, ThxSpreadSheetReference& ARow, ThxSpreadSheetReference& AColumn) const
  {
    static const QRegularExpression re(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})$"));
    const QRegularExpressionMatch m = re.match(AText);
    if (!m.hasMatch()) return false;
    int column = 0;
    if (!ThxSpreadSheetColumnReferences::TryIndexByName(m.captured(2).toUpper(), column)) return false;
    const int row = m.captured(4).toInt() - 1;
    if (!hxSpreadSheetIsValidCellIndex(row, column)) return false;
    // An absolute part keeps its index and a relative part keeps its distance from the anchor. For
    // $B5 in a formula anchored at row 2, column 3, the column is stored as absolute 1 and the row
    // as relative 4 - 2 = 2.
    AColumn = ThxSpreadSheetReference::Create(m.captured(1).isEmpty() ? column - FAnchorColumn : column, !m.captured(1).isEmpty());
    ARow = ThxSpreadSheetReference::Create(m.captured(3).isEmpty() ? row - FAnchorRow : row, !m.captured(3).isEmpty());
    return true;
  }

  TFakeFormulaController* FController;
  ThxObject* FView;
  int FAnchorRow;
  int FAnchorColumn;
  QString FSourceText;
  ThxSpreadSheetFormulaErrorCode FErrorCode = ecNone;
  int FErrorIndex = 0;
  bool FIsArrayFormula = false;
  QSize FArraySize;
  TRect FArea = hxSpreadSheetInvalidArea();
};

// ---------------------------------------------------------------------------------------------
// Fake controller and engine

class TFakeFormulaController : public IhxSpreadSheetFormulaController {
public:
  explicit TFakeFormulaController(IhxSpreadSheetFormulaControllerHost* AHost) : Host(AHost) {}

  // Counts the request and passes it to each listed formula, which only raises its own counter.
  void Calculate() override
  {
    ++CalculateCount;
    for (TFakeFormula* formula : Formulas) formula->Calculate();
  }
  // Throws once for each spell of circular references: with HasCircularReferences still set, later
  // calls return quietly. The report is armed again only by a call made while the flag is off, so
  // a test that clears and sets it between two calls sees no second exception.
  void CheckCircularReferences() override
  {
    if (!HasCircularReferences) {
      CircularReported = false;
      return;
    }
    if (CircularReported) return;
    CircularReported = true;
    throw EhxSpreadSheetCircularReferencesError(QStringLiteral("circular"));
  }
  void FormatSettingsChanged() override { ++FormatSettingsChangedCount; }
  void ClearResults() override
  {
    ++ClearResultsCount;
    for (TFakeFormula* formula : Formulas) formula->ClearResult();
  }
  bool CalculationInProcess() const override { return false; }
  bool UpdatingSlaveCells() const override { return false; }
  void SetMaxIterationCount(int AValue) override { MaxIterationCount = AValue; }
  int FormulaCount() const override { return int(Formulas.size()); }
  void AddArrayFormula(IhxSpreadSheetFormula* AFormula) override { ArrayFormulas.push_back(AFormula); }
  // Stops at the first formula for which AProc returns false. The list is walked in place, so
  // AProc must not add or destroy array formulas of this controller. The cast relies on the listed
  // formulas being fakes.
  void EnumArrayFormulas(ThxObject* AView, const std::function<bool(IhxSpreadSheetFormula*)>& AProc) override
  {
    for (IhxSpreadSheetFormula* formula : ArrayFormulas)
      if (static_cast<TFakeFormula*>(formula)->View() == AView && !AProc(formula)) return;
  }
  // Returns 0 when no array formula covers the cell, 1 when the cell is the anchor of one and 2
  // when it is another cell of the area. For a formula anchored at B2 that covers B2:C3, B2 gives
  // 1 and C3 gives 2. The first one registered wins. With no match AArea is the invalid area and
  // AFormula is left as the caller set it.
  int FindArrayFormula(ThxObject* AView, int ARow, int AColumn, TRect& AArea, IhxSpreadSheetFormula** AFormula = nullptr) override
  {
    AArea = hxSpreadSheetInvalidArea();
    for (IhxSpreadSheetFormula* formula : ArrayFormulas) {
      if (static_cast<TFakeFormula*>(formula)->View() != AView) continue;
      if (!hxSpreadSheetAreaContainsCell(formula->ArrayFormulaArea(), ARow, AColumn)) continue;
      AArea = formula->ArrayFormulaArea();
      if (AFormula) *AFormula = formula;
      return formula->AnchorRow() == ARow && formula->AnchorColumn() == AColumn ? 1 : 2;
    }
    return 0;
  }
  // Reports a blank cell without an error whatever the position, so a test that needs a value has
  // to set it on the formula.
  void GetCellValue(ThxObject*, int, int, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override
  {
    AValue = Variant();
    AErrorCode = ecNone;
  }

  IhxSpreadSheetFormulaControllerHost* Host;
  // Not owned. The formula's constructor adds it only when it has a sheet, so formulas without one
  // are not counted and are not reached by Calculate or ClearResults.
  std::vector<TFakeFormula*> Formulas;  // formulas of cells
  // Not owned; the formula's destructor takes its entry out.
  std::vector<IhxSpreadSheetFormula*> ArrayFormulas;
  int CalculateCount = 0;
  int FormatSettingsChangedCount = 0;
  int ClearResultsCount = 0;
  int MaxIterationCount = 0;
  bool HasCircularReferences = false;
  bool CircularReported = false;
};

inline IhxSpreadSheetFormulaControllerHost* TFakeFormula::ControllerHost() const { return FController ? FController->Host : nullptr; }

inline TFakeFormula::TFakeFormula(TFakeFormulaController* AController, ThxObject* AView, int ARow, int AColumn)
  : FController(AController), FView(AView), FAnchorRow(ARow), FAnchorColumn(AColumn)
{
  if (FController && FView) FController->Formulas.push_back(this);
}

// Removes the formula from both lists so that the controller keeps no dangling pointer. A formula
// that is on neither list passes through unharmed. The controller is used here, so it must still
// exist at this point.
inline TFakeFormula::~TFakeFormula()
{
  if (FController) {
    auto& list = FController->Formulas;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    auto& arrays = FController->ArrayFormulas;
    arrays.erase(std::remove(arrays.begin(), arrays.end(), static_cast<IhxSpreadSheetFormula*>(this)), arrays.end());
  }
}

// Changes the caption only when the name and its scope both match. A token with a sheet prefix
// matches just that sheet. A null AScope stands for the workbook and matches tokens without a
// prefix. The new caption appears in the formula through AsText, while a stored source text stays
// as it was.
inline bool TFakeToken::UpdateDefinedNameValue(const QString& AOldCaption, const QString& ANewCaption, ThxObject* AScope)
{
  if (Kind != ftkDefinedName || !hxSpreadSheetSameText(Text, AOldCaption)) return false;
  // A token without a sheet names the workbook's name or the name of its own formula's sheet.
  const bool sameScope = Link ? Link == AScope : (!AScope || (Owner && Owner->View() == AScope));
  if (!sameScope) return false;
  Text = ANewCaption;
  return true;
}

// Splits the text into tokens from left to right. A bad text also returns true: the failure is
// told by the error code and index, with no tokens left and Parsed false, so AsText still gives
// what was typed. The first character is skipped unchecked, so the caller must make sure it is the
// equals sign.
inline bool TFakeFormula::Parse(const QString& AText)
{
  Tokens.clear();
  Parsed = false;
  FSourceText = AText;
  FErrorIndex = 0;
  FErrorCode = ecNone;
  // APos is a position in the text after the equals sign plus one, which makes it an index into
  // the full text. For =1+? the question mark is at 2 in the shortened text and is reported as 3.
  // The tokens read so far are dropped, so the parser must return right after calling this.
  auto fail = [this](int APos) {
    Tokens.clear();
    FErrorIndex = std::max(APos, 1);
    FErrorCode = ecName;
    return true;
  };
  auto add = [this](ThxSpreadSheetFormulaTokenKind AKind, const QString& AText) -> TFakeToken& {
    auto token = std::make_unique<TFakeToken>();
    token->Kind = AKind;
    token->Text = AText;
    token->Owner = this;
    Tokens.push_back(std::move(token));
    return *Tokens.back();
  };
  IhxSpreadSheetFormulaControllerHost* host = FController ? FController->Host : nullptr;
  const QString text = AText.mid(1);
  // A lone equals sign, or one followed only by spaces, is an error at index 1.
  if (text.trimmed().isEmpty()) return fail(1);
  int depth = 0;
  int i = 0;
  // The dollar sign belongs to a word so that $A$1 is read in one piece. The colon and the
  // exclamation mark do not, which is how areas and sheet prefixes are noticed.
  const auto isIdentChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.'; };
  while (i < text.size()) {
    const QChar c = text.at(i);
    if (c == u'?' || c == u'@') return fail(i + 1);
    if (c == u'(' || c == u')') {
      depth += c == u'(' ? 1 : -1;
      // Checked at each closing parenthesis, since a text such as =)( would balance out by its
      // end. Parentheses left open are caught after the loop.
      if (depth < 0) return fail(i + 1);
      add(ftkParentheses, QString(c));
      ++i;
      continue;
    }
    if (c == u'"') {
      const int end = text.indexOf(u'"', i + 1);
      if (end < 0) return fail(i + 1);
      // The quotation marks stay in the token so that the text can be rebuilt as written. A
      // doubled quotation mark inside a text ends one operand and starts the next, and the two
      // joined give the same characters back.
      add(ftkOperand, text.mid(i, end - i + 1));
      i = end + 1;
      continue;
    }
    // A digit directly followed by a letter is not taken as a number, so a sheet name such as 2nd
    // in =2nd!A1 reaches the prefix check below.
    if (c.isDigit() && !(i + 1 < text.size() && text.at(i + 1).isLetter())) {
      int end = i;
      while (end < text.size() && (text.at(end).isDigit() || text.at(end) == u'.')) ++end;
      add(ftkOperand, text.mid(i, end - i));
      i = end;
      continue;
    }
    if (c == u'\'' || isIdentChar(c)) {
      // Remembered because a quoted prefix moves i past itself before the sheet is looked up; an
      // unknown sheet is still reported where its prefix begins.
      const int start = i;
      // An optional sheet prefix.
      ThxObject* link = nullptr;
      QString piece;
      if (c == u'\'') {
        const int end = text.indexOf(u'\'', i + 1);
        // A word in single quotes counts only as a sheet name, so its closing quote must be
        // followed at once by an exclamation mark.
        if (end < 0 || end + 1 >= text.size() || text.at(end + 1) != u'!') return fail(i + 1);
        piece = text.mid(i + 1, end - i - 1);
        i = end + 2;
        link = host ? host->FindViewByName(piece) : nullptr;
        if (!link) return fail(start + 1);
      } else {
        int end = i;
        while (end < text.size() && isIdentChar(text.at(end))) ++end;
        if (end < text.size() && text.at(end) == u'!') {
          piece = text.mid(i, end - i);
          link = host ? host->FindViewByName(piece) : nullptr;
          if (!link) return fail(start + 1);
          i = end + 1;
        }
      }
      int end = i;
      while (end < text.size() && isIdentChar(text.at(end))) ++end;
      const QString name = text.mid(i, end - i);
      // Nothing usable follows the prefix, as in =Data! or =Data!+1.
      if (name.isEmpty()) return fail(i + 1);
      ThxSpreadSheetReference row1, column1, row2, column2;
      // Cell addresses are tried before defined names, so a word that reads as a valid address is
      // not looked up as a name.
      if (ReadCorner(name, row1, column1)) {
        if (end < text.size() && text.at(end) == u':') {
          int end2 = end + 1;
          while (end2 < text.size() && isIdentChar(text.at(end2))) ++end2;
          // The second corner is read without a prefix of its own; the sheet written before the
          // first corner holds for the whole area.
          if (!ReadCorner(text.mid(end + 1, end2 - end - 1), row2, column2)) return fail(end + 2);
          TFakeToken& token = add(ftkAreaReference, QString());
          token.Link = link;
          token.Row1 = row1, token.Column1 = column1, token.Row2 = row2, token.Column2 = column2;
          i = end2;
          continue;
        }
        TFakeToken& token = add(ftkReference, QString());
        token.Link = link;
        // Both corners get the same cell, so code that works on areas can treat single references
        // alike.
        token.Row1 = token.Row2 = row1;
        token.Column1 = token.Column2 = column1;
        i = end;
        continue;
      }
      if (end < text.size() && text.at(end) == u'(') {
        add(ftkOther, name);  // a function call
        // The opening parenthesis is left for the next turn of the loop, which adds its token and
        // counts its depth.
        i = end;
        continue;
      }
      // With a prefix only that sheet is searched. Without one the formula's own sheet comes first
      // and the workbook second, so a sheet's name hides a workbook name with the same caption. A
      // word found nowhere is kept as plain text and is not an error.
      IhxSpreadSheetFormula* found = nullptr;
      if (host) {
        if (link) found = host->FindDefinedName(name, link);
        else {
          if (FView) found = host->FindDefinedName(name, FView);
          if (!found) found = host->FindDefinedName(name, nullptr);
        }
      }
      TFakeToken& token = add(found ? ftkDefinedName : ftkOther, name);
      // Stays empty for a name without a prefix even when it was found on the formula's own sheet.
      // The rename relies on this and works out the scope from the owner.
      token.Link = link;
      i = end;
      continue;
    }
    // Spaces and separators are kept one character at a time, so the rebuilt text has the spacing
    // that was typed.
    add(ftkOther, QString(c));  // operators, separators, spaces
    ++i;
  }
  if (depth != 0) return fail(int(text.size()));
  Parsed = true;
  return true;
}

class TFakeFormulaEngine : public IhxSpreadSheetFormulaEngine {
public:
  // The caller owns the controller. LastController only points at the newest one, so it dangles
  // once that controller is destroyed.
  std::unique_ptr<IhxSpreadSheetFormulaController> CreateController(IhxSpreadSheetFormulaControllerHost* AHost) override
  {
    auto controller = std::make_unique<TFakeFormulaController>(AHost);
    LastController = controller.get();
    return controller;
  }
  // The cast is unchecked: the controller must come from this engine or be null.
  std::unique_ptr<IhxSpreadSheetFormula> CreateFormula(IhxSpreadSheetFormulaController* AController, ThxObject* AView, int ARow,
                                                       int AColumn) override
  {
    return std::make_unique<TFakeFormula>(static_cast<TFakeFormulaController*>(AController), AView, ARow, AColumn);
  }
  // The count goes up before the checks, so refused texts are counted too. False means that the
  // text does not start with an equals sign or that the formula is not a fake; a syntax error
  // gives true and is recorded on the formula.
  bool ParseFormula(const QString& AText, IhxSpreadSheetFormula* AFormula) override
  {
    ++ParseCount;
    auto* formula = dynamic_cast<TFakeFormula*>(AFormula);
    if (!formula || !AText.startsWith(u'=')) return false;
    return formula->Parse(AText);
  }
  int FunctionCount() const override { return 0; }
  QString FunctionName(int) const override { return QString(); }
  bool FunctionIsImplemented(int) const override { return false; }
  const hxResourceString* FunctionDescription(int) const override { return nullptr; }
  void TranslationChanged(const ThxSpreadSheetFormatSettings*) override { ++TranslationChangedCount; }
  bool IsFormulaDelimiter(QChar AChar) const override { return AChar == u'(' || AChar.isSpace(); }
  // Opening minus closing parentheses, so =(1+(2 gives 2. Parentheses inside quoted texts are
  // counted as well.
  int GetBracketsBalance(const QString& AFormula) const override { return int(AFormula.count(u'(') - AFormula.count(u')')); }

  TFakeFormulaController* LastController = nullptr;
  int ParseCount = 0;
  int TranslationChangedCount = 0;
};

// ---------------------------------------------------------------------------------------------
// A sheet with simple cells

class TTestCell : public IhxSpreadSheetFormulaCell {
public:
  TTestCell(ThxSpreadSheetCustomView* AView, int ARow, int AColumn) : View(AView), Row(ARow), Column(AColumn) {}
  // Current is cleared first, so the cell already reads as having no formula while the formula is
  // being destroyed. A ReleaseFormula call arriving at that moment finds no match and leaves the
  // ownership alone.
  ~TTestCell() override
  {
    Current = nullptr;
    Owned.reset();
  }

  ThxSpreadSheetCustomView* GetFormulaView() const override { return View; }
  int GetFormulaRowIndex() const override { return Row; }
  int GetFormulaColumnIndex() const override { return Column; }
  ThxSpreadSheetFormula* GetAsFormula() const override { return Current; }
  // Current is switched before the move into Owned destroys the old formula, so a release coming
  // from the old one no longer matches and cannot let go of the new one.
  void SetAsFormula(std::unique_ptr<ThxSpreadSheetFormula> AFormula) override
  {
    Current = AFormula.get();
    Blank = false;
    Owned = std::move(AFormula);
  }
  // Gives up ownership without destroying the formula; from here on the caller must free it. A
  // formula that is not the current one is ignored.
  void ReleaseFormula(ThxSpreadSheetFormula* AFormula) override
  {
    if (Current != AFormula) return;
    Current = nullptr;
    (void)Owned.release();  // freed by whoever destroys it
    Blank = true;
  }
  void FormulaResultChanged() override { ++ResultChangedCount; }
  // Replaces the formula by a plain value: the formula is destroyed and the cell then answers with
  // AValue, unless String is set, which takes precedence.
  void SetFormulaResultValue(const Variant& AValue) override
  {
    Current = nullptr;
    Owned.reset();
    Value = AValue;
  }
  QString FormulaText() const { return Current ? Current->AsText() : QString(); }

  // IhxSpreadSheetCellData
  ThxSpreadSheetCellDataType GetDataType() const override
  {
    // A formula comes before a string and a string before a value. Any value that is not empty
    // counts as a number, whatever the Variant holds. GetValue follows the same order.
    if (Current) return cdtFormula;
    return String.isEmpty() ? (Value.IsEmptyOrNull() ? cdtBlank : cdtFloat) : cdtString;
  }
  ThxSpreadSheetFormulaErrorCode GetErrorCode() const override { return Current ? Current->ActualErrorCode() : ecNone; }
  double GetDateTimeValue() const override { return 0; }
  IhxSpreadSheetFormula* GetFormula() const override { return Current ? &Current->Formula() : nullptr; }
  Variant GetValue() const override
  {
    if (Current) return Current->ActualValue();
    return String.isEmpty() ? Value : Variant(String);
  }

  ThxSpreadSheetCustomView* View;
  int Row;
  int Column;
  // The formula the cell answers with. Owned holds the same object for its lifetime; the two are
  // kept apart so that the cell can disown a formula before it is destroyed.
  ThxSpreadSheetFormula* Current = nullptr;
  std::unique_ptr<ThxSpreadSheetFormula> Owned;
  Variant Value;
  QString String;  // a string cell when not empty
  bool Blank = true;
  int ResultChangedCount = 0;
};

class TTestSheet : public ThxSpreadSheetCustomView,
                   public IhxSpreadSheetFormulaCells,
                   public IhxSpreadSheetCellStringSource,
                   public IhxSpreadSheetLinkedObject {
public:
  using ThxSpreadSheetCustomView::ThxSpreadSheetCustomView;
  // Offering the link makes tokens hold this sheet through it instead of by a plain pointer.
  IhxSpreadSheetObjectLink* GetObjectLink() const override { return ReferenceLinkHost(); }
  // The cells, and their formulas with them, go before the base part of the sheet is torn down.
  ~TTestSheet() override { Cells.clear(); }

  // Creates the cell on first use. The map holds pointers, so the returned cell keeps its address
  // while others are added and lives until the sheet goes.
  TTestCell* Cell(int ARow, int AColumn)
  {
    std::unique_ptr<TTestCell>& cell = Cells[{ARow, AColumn}];
    if (!cell) cell = std::make_unique<TTestCell>(this, ARow, AColumn);
    return cell.get();
  }
  // "B5" style.
  TTestCell* Cell(const char* AName)
  {
    int row = 0, column = 0;
    hxSpreadSheetStringToCellReference(QString::fromLatin1(AName), row, column);
    return Cell(row, column);
  }
  // Unlike Cell, this does not create anything, so looking at an unused position leaves the sheet
  // as it was.
  TTestCell* FindCell(int ARow, int AColumn) const
  {
    const auto it = Cells.find({ARow, AColumn});
    return it == Cells.end() ? nullptr : it->second.get();
  }
  IhxSpreadSheetFormulaCell* CreateFormulaCell(int ARow, int AColumn) override { return Cell(ARow, AColumn); }
  void RegisterArrayFormula(ThxSpreadSheetFormula* AFormula, const TRect& AArea) override
  {
    ++RegisterArrayCount;
    hxSpreadSheetRegisterArrayFormula(AFormula, AArea);
  }
  // Answers only for cells with a string. Otherwise it returns false and leaves AText untouched.
  bool GetCellString(int ARow, int AColumn, QString& AText) const override
  {
    const TTestCell* cell = FindCell(ARow, AColumn);
    if (!cell || cell->String.isEmpty()) return false;
    AText = cell->String;
    return true;
  }

  std::map<std::pair<int, int>, std::unique_ptr<TTestCell>> Cells;
  int RegisterArrayCount = 0;
};

inline std::unique_ptr<ThxSpreadSheetCustomView> hxCreateTestSheet(ThxCustomSpreadSheet* AOwner)
{
  return hxSpreadSheetCreateView<TTestSheet>(AOwner);
}

// A control whose sheets are test sheets unless a class is asked for.
class TFormulaTestSpreadSheet : public ThxCustomSpreadSheet {
protected:
  bool CreateSheet(ThxSpreadSheetCustomView*& AView, const QString& ACaption, ThxSpreadSheetViewClass AViewClass) override
  {
    // A null class is replaced by the test sheet; a class given by the caller is passed on
    // unchanged.
    return ThxCustomSpreadSheet::CreateSheet(AView, ACaption, AViewClass ? AViewClass : &hxCreateTestSheet);
  }
};

// ---------------------------------------------------------------------------------------------
// The fixture switch

enum class TFormulaEngineKind { Fake, Real };

inline const char* FormulaEngineKindName(const ::testing::TestParamInfo<TFormulaEngineKind>& AInfo)
{
  return AInfo.param == TFormulaEngineKind::Fake ? "Fake" : "Real";
}

// The engine a test runs on: the recording fake, or the engine installed at start-up (nullptr
// while there is none).
inline IhxSpreadSheetFormulaEngine* hxTestFormulaEngine(TFormulaEngineKind AKind, TFakeFormulaEngine& AFake,
                                                        IhxSpreadSheetFormulaEngine* AInstalled)
{
  return AKind == TFormulaEngineKind::Fake ? static_cast<IhxSpreadSheetFormulaEngine*>(&AFake) : AInstalled;
}

// Installs the chosen engine, then makes a control with the sheets Data and Other (test sheets
// with cells; the control's first sheet stays in front). The real variant is skipped while no
// engine is installed.
class TFormulaEngineTest : public ::testing::TestWithParam<TFormulaEngineKind> {
protected:
  // The installed engine is remembered before it is replaced, and the new one is in place before
  // the control is created. Skipping returns from here at once, with no control made and FSwitched
  // still false.
  void SetUp() override
  {
    FInstalled = hxSpreadSheetFormulaEngine();
    IhxSpreadSheetFormulaEngine* engine = hxTestFormulaEngine(GetParam(), FFake, FInstalled);
    if (!engine) GTEST_SKIP() << "no formula engine is installed";
    hxSpreadSheetSetFormulaEngine(engine);
    FSwitched = true;
    SpreadSheet = ThxCustomSpreadSheet::Create<TFormulaTestSpreadSheet>();
    Data = static_cast<TTestSheet*>(SpreadSheet->AddSheet(QStringLiteral("Data"), &hxCreateTestSheet));
    Other = static_cast<TTestSheet*>(SpreadSheet->AddSheet(QStringLiteral("Other"), &hxCreateTestSheet));
  }
  void TearDown() override
  {
    // The control goes while the chosen engine is still installed, since its sheets hold formulas
    // made by that engine. Data and Other dangle after this. GoogleTest runs TearDown after a
    // skipped SetUp too, so the pointer may be null here and the engine is put back only if it was
    // switched.
    SpreadSheet.reset();
    if (FSwitched) hxSpreadSheetSetFormulaEngine(FInstalled);
  }

  bool IsFake() const { return GetParam() == TFormulaEngineKind::Fake; }
  // Whether the engine walks its tokens for the model (renaming, broken references, plain
  // references); an engine without the walk skips the tests that need it.
  bool EngineWalksTokens()
  {
    // The probe uses the last row of Other to keep clear of the cells that tests fill. Its formula
    // is removed again afterwards, but the blank cell stays in the sheet.
    TTestCell* probe = Other->Cell(hxSpreadSheetMaxRowIndex, 0);
    if (!SetFormula(probe, QStringLiteral("=A1"))) return false;
    bool found = false;
    probe->GetAsFormula()->Formula().EnumTokens([&](IhxSpreadSheetFormulaToken&) { return found = true; });
    probe->SetFormulaResultValue(Variant());
    return found;
  }
  // For the fake variant only: on the real engine the fake creates no controller and the pointer
  // is null.
  TFakeFormulaController& FakeController() const { return *FFake.LastController; }
  ThxSpreadSheetFormulaController& Controller() const { return SpreadSheet->FormulaController(); }
  // Parses a formula text into a cell of a test sheet.
  bool SetFormula(TTestCell* ACell, const QString& AText)
  {
    ThxSpreadSheetControlFormulaParser parser(SpreadSheet.get());
    return parser.ParseFormula(AText, ACell);
  }

  // Declared before the control so that it is destroyed after it; the control's formulas and
  // controller come from this engine in the fake variant.
  TFakeFormulaEngine FFake;
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet;
  TTestSheet* Data = nullptr;
  TTestSheet* Other = nullptr;

private:
  IhxSpreadSheetFormulaEngine* FInstalled = nullptr;
  bool FSwitched = false;
};
