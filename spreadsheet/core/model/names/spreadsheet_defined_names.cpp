/*
 * Keeps a workbook's defined names in an ordered list, with an index from lower-cased captions to
 * the names that share one, told apart by scope. A change to a caption, comment, reference, scope
 * or formula runs through ApplyChange, which records an undo command when the history accepts one
 * and then announces the change. Renaming and rescoping also rewrite the formula tokens that use
 * the name. New names pass through CreateName, which parses the reference before the name enters
 * the index. Each name keeps the key it was filed under, so its caption may change only while it
 * is out of the index.
 */
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QLocale>

#include <optional>

namespace {

// The comment is stored from this stream version on.
constexpr quint32 hxDefinedNameCommentStreamVersion = 14;
// The hidden flag is stored from this stream version on.
constexpr quint32 hxDefinedNameHiddenStreamVersion = 19;

const hxResourceString shxDefinedNameMovedWithNewCaption{
  "shxDefinedNameMovedWithNewCaption",
  QStringLiteral("The name \"%s\" of the deleted sheet became the workbook-level name \"%s\" because the workbook already has a "
                 "name \"%s\"")};

// Captions compare by their lower case under the default locale.
QString IndexKey(const QString& ACaption) { return QLocale().toLower(ACaption); }

// Longest caption folded on the stack; longer ones (rare) take the locale's way.
constexpr qsizetype hxIndexKeyBufferSize = 256;

// True when IndexKey gives the ASCII lower case of the caption: a caption of plain ASCII lowers
// so in every language but those with a dotless i, where "I" lowers to U+0131.
bool LowersAsAscii(const QString& ACaption)
{
  // FindInIndex folds into an array of this size, so a longer caption must not pass.
  if (ACaption.size() > hxIndexKeyBufferSize) return false;
  bool capitalI = false;
  for (const QChar c : ACaption) {
    const char16_t u = c.unicode();
    if (u >= 0x80) return false;
    if (u == u'I') capitalI = true;
  }
  if (!capitalI) return true;
  // The language matters only for a caption with a capital I: QTY always folds by character code,
  // while INCOME does so only outside Turkish and Azerbaijani.
  const QLocale::Language language = QLocale().language();
  return language != QLocale::Turkish && language != QLocale::Azerbaijani;
}

bool HistoryIsReplaying(ThxCustomSpreadSheet* ASpreadSheet)
{
  const auto* history = ASpreadSheet ? dynamic_cast<const ThxSpreadSheetHistory*>(&ASpreadSheet->History()) : nullptr;
  return history && history->IsReplaying();
}

// The workbook's history when a name made or destroyed now is recorded, else nullptr.
ThxSpreadSheetHistory* RecordingHistory(ThxCustomSpreadSheet* ASpreadSheet)
{
  auto* history = ASpreadSheet ? dynamic_cast<ThxSpreadSheetHistory*>(&ASpreadSheet->History()) : nullptr;
  // A self-recording command keeps its own records, so a name made or freed while one runs adds no
  // second record.
  return history && history->CanAddCommand() && !hxSpreadSheetRecordsExplicitly() ? history : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetDefinedName

ThxSpreadSheetDefinedName::ThxSpreadSheetDefinedName(ThxSpreadSheetDefinedNames* AOwner) : ThxSpreadSheetObjectListItem(AOwner) {}

// The order matters: the delete command takes the name's values and list position, so it is made
// while the formula and the list entry still stand.
ThxSpreadSheetDefinedName::~ThxSpreadSheetDefinedName()
{
  ThxSpreadSheetDefinedNames* names = Owner();
  const bool clearing = names && names->FClearing;
  // A name of the list that goes while the history records: undo makes it again (a whole list that
  // is cleared goes with its workbook and records nothing).
  if (!clearing && names && names->IndexOf(this) >= 0) {
    // An exception that leaves a destructor ends the program, so a failure to record stops here.
    try {
      if (ThxSpreadSheetHistory* history = RecordingHistory(SpreadSheet())) {
        ThxSpreadSheetHistoryActionScope action(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteDefinedNameAction>());
        history->AddCommand(std::make_unique<ThxSpreadSheetHistoryDeleteDefinedNameCommand>(this));
      }
    } catch (...) {
      // The name goes all the same.
    }
  }
  // Formulas that used the name are evaluated again (once for a whole list that is cleared).
  if (ThxCustomSpreadSheet* spreadSheet = SpreadSheet(); spreadSheet && !clearing)
    spreadSheet->FormulaController().ClearResults();
  FFormula.reset();
  if (ThxSpreadSheetDefinedNames* owner = Owner()) owner->RemoveFromIndex(this);
}

ThxSpreadSheetDefinedNames* ThxSpreadSheetDefinedName::Owner() const
{
  return static_cast<ThxSpreadSheetDefinedNames*>(ThxSpreadSheetObjectListItem::Owner());
}

ThxCustomSpreadSheet* ThxSpreadSheetDefinedName::SpreadSheet() const { return Owner() ? Owner()->SpreadSheet() : nullptr; }

// Runs AChange once on either path and calls Changed only when it returns normally. Nothing here
// compares old and new values, so the setters return early for an equal value to avoid a step that
// changes nothing.
void ThxSpreadSheetDefinedName::ApplyChange(const std::function<void()>& AChange)
{
  // With the history recording, one "Change Defined Name" step holds the values before and after
  // (a change that raises records nothing).
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  auto* history = spreadSheet ? dynamic_cast<ThxSpreadSheetHistory*>(&spreadSheet->History()) : nullptr;
  // The command has to find the name again through the list, so a change to a name outside it is
  // not recorded.
  if (!history || !history->CanAddCommand() || hxSpreadSheetRecordsExplicitly() || !Owner() || Owner()->IndexOf(this) < 0) {
    AChange();
    Changed();
    return;
  }
  ThxSpreadSheetHistoryActionScope action(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeDefinedNameAction>());
  // The constructor takes the old values and the later call the new ones, so the command must
  // exist before AChange runs. If AChange throws, the command is freed without reaching the
  // history.
  auto command = std::make_unique<ThxSpreadSheetHistoryChangeDefinedNameCommand>(this);
  AChange();
  command->Changed(this);
  history->AddCommand(std::move(command));
  Changed();
}

void ThxSpreadSheetDefinedName::SetCaption(const QString& AValue)
{
  if (hxSpreadSheetSameText(AValue, FCaption)) return;
  ApplyChange([&] { Rename(AValue); });
}

void ThxSpreadSheetDefinedName::Rename(const QString& ANewCaption)
{
  ThxSpreadSheetDefinedNames* owner = Owner();
  if (owner) {
    // Both checks come before the first change, so a refused caption leaves the name, its index
    // entry and the formulas as they were.
    owner->CheckCaption(ANewCaption);
    owner->CheckDuplicate(ANewCaption, FScope);
    // The name leaves the index under its old key and returns below under the new one, which keeps
    // key and caption in step.
    owner->RemoveFromIndex(this);
  }
  try {
    if (ThxCustomSpreadSheet* spreadSheet = SpreadSheet()) {
      const QString oldCaption = FCaption;
      // Formula tokens refer to the name by caption and would go on asking for the old one. The
      // scope is passed along because the same caption may exist in another scope.
      spreadSheet->FormulaController().EnumTokens(
        [&](ThxSpreadSheetFormula&, IhxSpreadSheetFormulaToken& AToken) {
          return AToken.UpdateDefinedNameValue(oldCaption, ANewCaption, FScope);
        },
        ftkDefinedName);
    }
    FCaption = ANewCaption;
  } catch (...) {
    // FCaption is assigned last, so after a failure above it still holds the old caption and the
    // name is filed under it again.
    if (owner) owner->AddToIndex(this);
    throw;
  }
  if (owner) owner->AddToIndex(this);
}

void ThxSpreadSheetDefinedName::SetComment(const QString& AValue)
{
  if (AValue == FComment) return;
  ApplyChange([&] {
    QString text = AValue;
    // The pair goes first: replaced one by one, its two characters would leave two spaces between
    // the lines instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    FComment = text.trimmed();
  });
}

bool ThxSpreadSheetDefinedName::HasBrokenReference() const
{
  if (!FFormula) return false;
  return FFormula->Formula().EnumTokens([](IhxSpreadSheetFormulaToken& AToken) {
    return (AToken.TokenKind() == ftkReference || AToken.TokenKind() == ftkAreaReference) && !AToken.IsReferenceValid();
  });
}

QString ThxSpreadSheetDefinedName::Reference() const
{
  if (!FFormula) return QString();
  // One broken reference replaces the whole text: a formula that adds a valid cell to a lost one
  // reads as #REF! alone.
  if (HasBrokenReference()) return QStringLiteral("#REF!");
  return FFormula->AsText();
}

// Parses the printed text into a second formula, so that moving the anchor leaves FFormula as it
// is. Null tells the caller to fall back on Reference: there is no formula, the base cell is
// already A1, a reference is broken, the text does not parse or the anchor cannot be moved.
std::unique_ptr<ThxSpreadSheetDefinedNameFormula> ThxSpreadSheetDefinedName::FormulaFromOrigin() const
{
  if (!FFormula || (FBaseCell.X == 0 && FBaseCell.Y == 0) || HasBrokenReference()) return nullptr;
  auto formula = std::make_unique<ThxSpreadSheetDefinedNameFormula>(const_cast<ThxSpreadSheetDefinedName*>(this));
  formula->Formula().SetAnchor(FBaseCell.Y, FBaseCell.X);
  try {
    hxSpreadSheetParseFormulaOrRaise(FFormula->AsText(), formula);
  } catch (const EhxSpreadSheetError&) {
    return nullptr;
  }
  // With base cell B2 a relative C3 means one column right and one row down, which seen from A1 is
  // B2.
  if (!formula->Formula().AnchorAtOriginAroundEdges()) return nullptr;
  return formula;
}

QString ThxSpreadSheetDefinedName::ReferenceFromOrigin() const
{
  const std::unique_ptr<ThxSpreadSheetDefinedNameFormula> formula = FormulaFromOrigin();
  return formula ? formula->AsText() : Reference();
}

void ThxSpreadSheetDefinedName::SetReference(const QString& AValue)
{
  // The comparison is with the printed text, so an empty text given to a name without a formula
  // returns here and the name stays without one; AddFromStream starts its names that way.
  if (hxSpreadSheetSameText(AValue, Reference())) return;
  ApplyChange([&] {
    std::unique_ptr<ThxSpreadSheetDefinedNameFormula> formula = std::make_unique<ThxSpreadSheetDefinedNameFormula>(this);
    // The relative references of the text are read from the base cell (they print back as written).
    formula->Formula().SetAnchor(FBaseCell.Y, FBaseCell.X);
    // The new formula is complete before FFormula is touched, so outside a replay a text that does
    // not parse leaves the old reference in force.
    try {
      hxSpreadSheetParseFormulaOrRaise(AValue, formula);
    } catch (const EhxSpreadSheetError&) {
      // An undo or redo puts back what was there, even a text that no longer parses.
      if (!HistoryIsReplaying(SpreadSheet())) throw;
      formula.reset();
    }
    ReplaceFormula(std::move(formula));
  });
}

void ThxSpreadSheetDefinedName::SetScope(ThxSpreadSheetCustomView* AValue)
{
  if (AValue == FScope) return;
  if (ThxSpreadSheetDefinedNames* owner = Owner()) owner->CheckDuplicate(FCaption, AValue);
  ApplyChange([&] { ChangeScope(AValue); });
}

void ThxSpreadSheetDefinedName::ChangeScope(ThxSpreadSheetCustomView* ANewScope)
{
  if (ThxCustomSpreadSheet* spreadSheet = SpreadSheet()) {
    ThxSpreadSheetCustomView* oldScope = FScope;
    // The tokens get the old scope as well, to tell this name from others with its caption. The
    // index needs no update, since it is keyed by caption alone and the scope is read from the
    // name.
    spreadSheet->FormulaController().EnumTokens(
      [&](ThxSpreadSheetFormula&, IhxSpreadSheetFormulaToken& AToken) {
        return AToken.UpdateDefinedNameScope(FCaption, oldScope, ANewScope);
      },
      ftkDefinedName);
  }
  FScope = ANewScope;
}

void ThxSpreadSheetDefinedName::SetFormula(std::unique_ptr<ThxSpreadSheetDefinedNameFormula> AFormula)
{
  // Either both pointers hold the same object or both are null. Letting the parameter destroy a
  // shared object would leave FFormula dangling.
  if (AFormula.get() == FFormula.get()) {
    AFormula.release();  // the same object: it stays owned here
    return;
  }
  ApplyChange([&] { ReplaceFormula(std::move(AFormula)); });
}

void ThxSpreadSheetDefinedName::ReplaceFormula(std::unique_ptr<ThxSpreadSheetDefinedNameFormula> AFormula)
{
  FFormula = std::move(AFormula);
}

QString ThxSpreadSheetDefinedName::ValueAsText() const { return FFormula ? FFormula->GetValueAsText() : QString(); }

void ThxSpreadSheetDefinedName::EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc) const
{
  if (FFormula) FFormula->Formula().EnumReferences(AProc, false);
}

QString ThxSpreadSheetDefinedName::ToString() const
{
  QString result = FScope ? FScope->Caption() + u'!' + FCaption : FCaption;
  if (result.contains(u' ')) result = u'\'' + result + u'\'';
  return result;
}

// Passes a formula made only of operands, parentheses and cell or area references; the first token
// of another kind fails it. No reference is demanded here, so the overload below looks for one
// itself.
bool ThxSpreadSheetDefinedName::IsCellReference() const
{
  if (!FFormula) return false;
  const bool other = FFormula->Formula().EnumTokens([](IhxSpreadSheetFormulaToken& AToken) {
    switch (AToken.TokenKind()) {
      case ftkOperand:
      case ftkParentheses:
      case ftkReference:
      case ftkAreaReference:
        return false;
      default:
        return true;
    }
  });
  return !other;
}

bool ThxSpreadSheetDefinedName::IsCellReference(TRect& AArea, ThxSpreadSheetCustomView*& AView) const
{
  AArea = hxSpreadSheetInvalidArea();
  AView = nullptr;
  if (!IsCellReference()) return false;
  bool found = false;
  // The references are visited in turn and each overwrites the one before, so for several of them
  // the result describes the last alone. A reference that carries no sheet leaves AView null even
  // when the method returns true.
  EnumReferences([&](const TRect& AReferenceArea, ThxObject* AReferenceView) {
    found = true;
    AArea = AReferenceArea;
    AView = dynamic_cast<ThxSpreadSheetCustomView*>(AReferenceView);
  });
  return found && hxSpreadSheetIsValidArea(AArea);
}

// Reads in the order SaveToStream writes. In a version 13 stream the name ends after its
// reference, versions 14 to 18 add the comment, and from 19 on the hidden flag follows; reading a
// field the version lacks would take bytes that belong to the next item.
void ThxSpreadSheetDefinedName::LoadFromStream(hxStreamReader& AReader)
{
  if (AReader.ReadBoolean()) SetReference(AReader.ReadWideString());
  if (AReader.Version() >= hxDefinedNameCommentStreamVersion) SetComment(AReader.ReadWideString());
  if (AReader.Version() >= hxDefinedNameHiddenStreamVersion) SetHidden(AReader.ReadBoolean());
}

void ThxSpreadSheetDefinedName::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteBoolean(FFormula != nullptr);
  // The base cell is not stored, so relative references are written as seen from A1 where that is
  // possible.
  if (FFormula) AWriter.WriteWideString(ReferenceFromOrigin());
  AWriter.WriteWideString(FComment);
  AWriter.WriteBoolean(FHidden);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetDefinedNames

ThxSpreadSheetDefinedNames::~ThxSpreadSheetDefinedNames()
{
  // While this object is whole: the names take themselves out of the index.
  ThxSpreadSheetDefinedNames::ClearItems();
}

ThxSpreadSheetObjectListItem* ThxSpreadSheetDefinedNames::CreateItem() { return new ThxSpreadSheetDefinedName(this); }

void ThxSpreadSheetDefinedNames::ClearItems()
{
  if (Count() == 0) {
    FIndex.clear();
    return;
  }
  // One pass: the names leave without each of them clearing the workbook's results and
  // announcing the change; both happen once when the list is empty.
  FClearing = true;
  // The flag must not outlive an exception: while it is set, Changed stays silent and a name that
  // is freed records nothing.
  try {
    ThxSpreadSheetObjectList::ClearItems();
  } catch (...) {
    FClearing = false;
    throw;
  }
  // Lowered before the closing call of Changed, which does nothing while the flag is set.
  FClearing = false;
  FIndex.clear();
  if (FSpreadSheet) FSpreadSheet->FormulaController().ClearResults();
  Changed();
}

void ThxSpreadSheetDefinedNames::Changed()
{
  if (FSpreadSheet && !FClearing) FSpreadSheet->DoDefinedNamesChanged();
}

void ThxSpreadSheetDefinedNames::Remove(ThxSpreadSheetObjectListItem* AItem)
{
  // Also reached from a name's destruction, when only the item part is left: the cast then finds
  // no name, and the dying name has already left the index. A live name leaves it under its key.
  if (auto* name = dynamic_cast<ThxSpreadSheetDefinedName*>(AItem)) RemoveFromIndex(name);
  ThxSpreadSheetObjectList::Remove(AItem);
}

ThxSpreadSheetDefinedNames::TIndex::const_iterator ThxSpreadSheetDefinedNames::FindInIndex(const QString& ACaption) const
{
  // The formula parser asks for every identifier: the common caption is folded without a string
  // or a locale of its own.
  if (LowersAsAscii(ACaption)) {
    // The array is not terminated, so the view below carries the length, which LowersAsAscii has
    // limited.
    char16_t key[hxIndexKeyBufferSize];
    const qsizetype size = ACaption.size();
    const QChar* text = ACaption.constData();
    for (qsizetype i = 0; i < size; ++i) {
      const char16_t u = text[i].unicode();
      key[i] = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    return FIndex.find(QStringView(key, size));
  }
  const QString key = IndexKey(ACaption);
  return FIndex.find(QStringView(key));
}

void ThxSpreadSheetDefinedNames::AddToIndex(ThxSpreadSheetDefinedName* AName)
{
  // The key is kept in the name, so RemoveFromIndex finds the entry again without folding the
  // caption, whatever the caption or the default locale is by then.
  AName->FIndexKey = IndexKey(AName->Caption());
  std::vector<ThxSpreadSheetDefinedName*>& list = FIndex[AName->FIndexKey];
  if (std::find(list.begin(), list.end(), AName) == list.end()) list.push_back(AName);
}

void ThxSpreadSheetDefinedNames::RemoveFromIndex(ThxSpreadSheetDefinedName* AName)
{
  const auto it = FIndex.find(QStringView(AName->FIndexKey));
  if (it == FIndex.end()) return;
  std::vector<ThxSpreadSheetDefinedName*>& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), AName), list.end());
  if (list.empty()) FIndex.erase(it);
}

bool ThxSpreadSheetDefinedNames::IsValidCaption(const QString& ACaption) const
{
  if (ACaption.isEmpty()) return false;
  // The code form of the built-in names (the print area and the like).
  if (ACaption.size() == 1 && ACaption.at(0).unicode() < 32) return true;
  const QChar first = ACaption.at(0);
  if (first != u'_' && !first.isLetter()) return false;
  const QString breakChars = FSpreadSheet ? FSpreadSheet->FormatSettings().BreakChars() : QString();
  for (const QChar c : ACaption)
    if (breakChars.contains(c)) return false;
  // Only a text naming both a column and a row reads as a cell: letters alone (Qty, Tax) would
  // read as a whole column and stay valid captions.
  TRect area;
  // AB12 names a column and a row and is refused, while Qty names no row and passes. A text that
  // reads as a cell but gives no valid area passes too.
  if (hxSpreadSheetTryStringToArea(ACaption, false, area) && area.Left != hxMaxInt && area.Top != hxMaxInt &&
      area.Right != hxMaxInt && area.Bottom != hxMaxInt) {
    TRect normalized;
    hxSpreadSheetNormalizeArea(area, normalized);
    if (hxSpreadSheetIsValidArea(normalized)) return false;
  }
  return true;
}

void ThxSpreadSheetDefinedNames::CheckCaption(const QString& ACaption) const
{
  if (!IsValidCaption(ACaption)) throw EhxSpreadSheetDefinedNameError(shxErrorInvalidDefinedNameSyntax);
}

void ThxSpreadSheetDefinedNames::CheckDuplicate(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const
{
  // The scope is part of the test: Rate may exist once for the workbook and once more for each
  // sheet.
  if (GetItemByName(ACaption, AScope)) throw EhxSpreadSheetDefinedNameError(shxErrorDefinedNameAlreadyExists, {ACaption});
}

QString ThxSpreadSheetDefinedNames::ReplaceIllegalChars(const QString& ACaption) const
{
  QString result = ACaption;
  const QString breakChars = FSpreadSheet ? FSpreadSheet->FormatSettings().BreakChars() : QString();
  // Characters are replaced one for one, so the length stays. The result can still be an invalid
  // caption, as when it starts with a digit, and AddFromCell tests it again.
  for (QChar& c : result)
    if (breakChars.contains(c)) c = u'_';
  return result;
}

ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNames::CreateName(const QString& ACaption, const QString& AReference,
                                                                 ThxSpreadSheetCustomView* AScope, const TPoint& ABaseCell)
{
  auto* name = static_cast<ThxSpreadSheetDefinedName*>(CreateItem());
  // Written directly, since the setters would check, record and announce each value. The base cell
  // must be in place before SetReference uses it as the anchor.
  name->FCaption = ACaption;
  name->FScope = AScope;
  name->FBaseCell = ABaseCell;
  try {
    // The first reference is part of the making, not a change of its own.
    std::optional<ThxSpreadSheetHistorySuspend> quiet;
    if (FSpreadSheet) quiet.emplace(FSpreadSheet->History());
    name->SetReference(AReference);
  } catch (...) {
    // A name whose reference does not parse is not kept (nor recorded).
    {
      std::optional<ThxSpreadSheetHistorySuspend> quiet;
      if (FSpreadSheet) quiet.emplace(FSpreadSheet->History());
      // With the history active, the destructor could record a deletion, and undo would then bring
      // back a name that was never completed.
      delete name;
    }
    throw;
  }
  AddToIndex(name);
  // With the history recording, undo frees the name again.
  if (ThxSpreadSheetHistory* history = RecordingHistory(FSpreadSheet)) {
    ThxSpreadSheetHistoryActionScope action(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryCreateDefinedNameAction>());
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryCreateDefinedNameCommand>(name));
  }
  // Formulas typed before the name existed read it now.
  if (FSpreadSheet) FSpreadSheet->FormulaController().DefinedNamesChanged();
  return name;
}

ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNames::Add(const QString& ACaption, const QString& AReference,
                                                          ThxSpreadSheetCustomView* AScope, const TPoint& ABaseCell)
{
  CheckCaption(ACaption);
  CheckDuplicate(ACaption, AScope);
  return CreateName(ACaption, AReference, AScope, ABaseCell);
}

ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNames::AddOrSet(const QString& ACaption, const QString& AReference,
                                                               ThxSpreadSheetCustomView* AScope)
{
  // The lookup matches the scope exactly: with a sheet as AScope a workbook-level Rate is not
  // reused, and a second Rate is made for the sheet.
  if (ThxSpreadSheetDefinedName* name = GetItemByName(ACaption, AScope)) {
    name->SetReference(AReference);
    name->SetScope(AScope);
    return name;
  }
  return CreateName(ACaption, AReference, AScope);
}

ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNames::AddFromStream(hxStreamReader& AReader)
{
  const QString caption = AReader.ReadWideString();
  const int scopeIndex = AReader.ReadInteger();
  ThxSpreadSheetCustomView* scope = nullptr;
  // A value of -1 marks a workbook-level name. Any other must be the position of an existing
  // sheet, so the sheets have to be there before the names are read.
  if (scopeIndex != -1) {
    if (!FSpreadSheet || scopeIndex < 0 || scopeIndex >= FSpreadSheet->SheetCount())
      throw EhxSpreadSheetFormatError(shxErrorDocumentIsCorrupted);
    scope = FSpreadSheet->Sheet(scopeIndex);
  }
  // The name starts without a formula and gets its reference from LoadFromStream. If that fails,
  // the half-loaded name is freed and does not stay in the list.
  ThxSpreadSheetDefinedName* name = Add(caption, QString(), scope);
  try {
    name->LoadFromStream(AReader);
  } catch (...) {
    delete name;
    throw;
  }
  return name;
}

void ThxSpreadSheetDefinedNames::SaveToStream(const ThxSpreadSheetDefinedName* AName, hxStreamWriter& AWriter)
{
  // Caption and scope position come first, because AddFromStream needs both to create the name
  // before it reads the rest.
  AWriter.WriteWideString(AName->Caption());
  ThxCustomSpreadSheet* spreadSheet = AName->SpreadSheet();
  AWriter.WriteInteger(AName->Scope() && spreadSheet ? spreadSheet->Sheets().IndexOf(AName->Scope()) : -1);
  AName->SaveToStream(AWriter);
}

void ThxSpreadSheetDefinedNames::AddFromCell(ThxSpreadSheetCustomView* AView, const IhxSpreadSheetCellStringSource& ASource,
                                             int ARow, int AColumn, const TRect& ATarget)
{
  QString text;
  if (!ASource.GetCellString(ARow, AColumn, text)) return;
  // Repairs are tried in turn: break characters become underscores, then an underscore is
  // appended. Q1 reads as a cell and ends up as Q1_, while 2024 starts with a digit, stays invalid
  // as 2024_ and is passed over.
  if (!IsValidCaption(text)) {
    text = ReplaceIllegalChars(text);
    if (!IsValidCaption(text)) text += u'_';
  }
  // An existing workbook-level name is kept and the cell skipped; Add would throw and end the
  // whole run.
  if (!IsValidCaption(text) || GetItemByName(text, nullptr)) return;
  const bool r1c1 = FSpreadSheet && FSpreadSheet->HasOptionsView() && FSpreadSheet->OptionsView().R1C1Reference();
  Add(text, hxSpreadSheetAreaReference(ATarget, r1c1, {croAbsoluteColumn, croAbsoluteRow, croSheetName}, AView->Caption()),
      nullptr);
}

void ThxSpreadSheetDefinedNames::AddFromSelection(int AHeaders)
{
  if (FSpreadSheet) AddFromSelection(FSpreadSheet->ActiveSheetAsTable(), AHeaders);
}

void ThxSpreadSheetDefinedNames::AddFromSelection(ThxSpreadSheetCustomView* AView, int AHeaders)
{
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(AView);
  if (!table) return;
  std::vector<TRect> areas;
  for (int i = 0; i < table->Selection().Count(); ++i) areas.push_back(table->Selection().Items(i));
  AddFromSelection(table, areas, AHeaders);
}

void ThxSpreadSheetDefinedNames::AddFromSelection(ThxSpreadSheetCustomView* AView, const std::vector<TRect>& AAreas, int AHeaders)
{
  const auto* source = dynamic_cast<const IhxSpreadSheetCellStringSource*>(AView);
  if (!AView || !source || AHeaders == 0 || !FSpreadSheet) return;
  ThxSpreadSheetUpdate update(*FSpreadSheet);
  auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&FSpreadSheet->History());
  // Declared after the update, so the action closes before the update ends. The scopes CreateName
  // opens for single names nest inside it.
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
  if (history)
    action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history,
                                                                hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryCreateDefinedNameAction>());
  const bool left = AHeaders & hxDefinedNameHeaderLeft;
  const bool top = AHeaders & hxDefinedNameHeaderTop;
  const bool right = AHeaders & hxDefinedNameHeaderRight;
  const bool bottom = AHeaders & hxDefinedNameHeaderBottom;
  for (const TRect& area : AAreas) {
    // In A1:C4 with top and left headers the body is B2:C4: A1 names all of it, B1 names B2:B4 and
    // A2 names B2:C2.
    const TRect body(area.Left + (left ? 1 : 0), area.Top + (top ? 1 : 0), area.Right - (right ? 1 : 0),
                     area.Bottom - (bottom ? 1 : 0));
    if (!hxSpreadSheetIsValidArea(body)) continue;
    // Corner cells name the whole body.
    if (left && top) AddFromCell(AView, *source, area.Top, area.Left, body);
    if (top && right) AddFromCell(AView, *source, area.Top, area.Right, body);
    if (left && bottom) AddFromCell(AView, *source, area.Bottom, area.Left, body);
    if (right && bottom) AddFromCell(AView, *source, area.Bottom, area.Right, body);
    // The corners have gone first and AddFromCell passes over a taken caption, so a text found
    // both in a corner and above a column names the whole body.
    for (int column = body.Left; column <= body.Right; ++column) {
      const TRect target(column, body.Top, column, body.Bottom);
      if (top) AddFromCell(AView, *source, area.Top, column, target);
      if (bottom) AddFromCell(AView, *source, area.Bottom, column, target);
    }
    for (int row = body.Top; row <= body.Bottom; ++row) {
      const TRect target(body.Left, row, body.Right, row);
      if (left) AddFromCell(AView, *source, row, area.Left, target);
      if (right) AddFromCell(AView, *source, row, area.Right, target);
    }
  }
}

ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNames::GetItemByName(const QString& ACaption,
                                                                    const ThxSpreadSheetCustomView* AScope) const
{
  const auto it = FindInIndex(ACaption);
  if (it == FIndex.end()) return nullptr;
  // Captions may repeat across scopes, so the scope must match exactly. Null stands for workbook
  // level, and a lookup for a sheet does not fall back to it.
  for (ThxSpreadSheetDefinedName* name : it->second)
    if (name->Scope() == AScope) return name;
  return nullptr;
}

bool ThxSpreadSheetDefinedNames::Contains(const ThxSpreadSheetCustomView* AScope) const
{
  for (int i = 0; i < Count(); ++i)
    if (GetName(i)->Scope() == AScope) return true;
  return false;
}

bool ThxSpreadSheetDefinedNames::Contains(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const
{
  return GetItemByName(ACaption, AScope) != nullptr;
}

int ThxSpreadSheetDefinedNames::IndexOf(const QString& ACaption) const
{
  // A workbook-level name is preferred, even when a sheet's name of the same caption stands
  // earlier in the list.
  if (ThxSpreadSheetDefinedName* name = GetItemByName(ACaption, nullptr)) return IndexOf(name);
  const auto it = FindInIndex(ACaption);
  if (it == FIndex.end() || it->second.empty()) return -1;
  // The entry keeps the order of filing, and a renamed name is filed at its end, so the lowest
  // list position has to be searched for.
  int result = -1;
  for (ThxSpreadSheetDefinedName* name : it->second) {
    const int index = IndexOf(name);
    if (result < 0 || index < result) result = index;
  }
  return result;
}

int ThxSpreadSheetDefinedNames::IndexOf(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const
{
  ThxSpreadSheetDefinedName* name = GetItemByName(ACaption, AScope);
  return name ? IndexOf(name) : -1;
}

ThxSpreadSheetDefinedName* ThxSpreadSheetDefinedNames::GetName(int AIndex) const
{
  return static_cast<ThxSpreadSheetDefinedName*>(GetItem(AIndex));
}

void ThxSpreadSheetDefinedNames::BeginUpdate()
{
  if (FSpreadSheet) FSpreadSheet->BeginUpdate();
}

void ThxSpreadSheetDefinedNames::EndUpdate()
{
  if (FSpreadSheet) FSpreadSheet->EndUpdate();
}

void ThxSpreadSheetDefinedNames::ViewRemoving(ThxSpreadSheetCustomView* AView)
{
  if (!AView) return;
  // Goes backwards, because Delete takes a name out of the list and moves the later ones down.
  for (int i = Count() - 1; i >= 0; --i) {
    ThxSpreadSheetDefinedName* name = GetName(i);
    if (name->Scope() != AView) continue;
    if (GetItemByName(name->Caption(), nullptr)) {
      // The workbook already has this caption: the moved name gets the first free numbered one.
      const QString oldCaption = name->Caption();
      // A code of one character below 32 followed by _1 is three characters long and starts with
      // no letter, so it fails here, while Rate_1 passes.
      if (!IsValidCaption(oldCaption + QStringLiteral("_1"))) {
        // A built-in name's code (the sheet's print area, say) takes no number: it goes with its
        // sheet, and the workbook keeps its own.
        Delete(i);
        continue;
      }
      QString caption;
      for (int n = 1;; ++n) {
        caption = oldCaption + u'_' + QString::number(n);
        // The caption must be free in both scopes: SetCaption checks for duplicates on the sheet,
        // and SetScope then checks in the workbook. If the workbook has Rate and Rate_1, the
        // sheet's Rate becomes Rate_2.
        if (!GetItemByName(caption, nullptr) && !GetItemByName(caption, AView)) break;
      }
      name->SetCaption(caption);
      if (OnWarning) OnWarning(this, hxFormatResString(shxDefinedNameMovedWithNewCaption, {oldCaption, caption, oldCaption}));
    }
    // By now the workbook has no name with this caption, so the duplicate check in SetScope lets
    // it through.
    name->SetScope(nullptr);
  }
}

void ThxSpreadSheetDefinedNames::ReprocessReferences()
{
  BeginUpdate();
  try {
    for (int i = 0; i < Count(); ++i) {
      ThxSpreadSheetDefinedName* name = GetName(i);
      // Read before the formula is moved out, since a name without one has an empty reference.
      const QString reference = name->Reference();
      // A text that does not read back (an external link's path the syntax cannot hold) leaves
      // the name with the formula it has: the file's name must not cost the whole workbook.
      std::unique_ptr<ThxSpreadSheetDefinedNameFormula> previous = std::move(name->FFormula);
      try {
        // With FFormula moved away the current text is empty, so SetReference does not take the
        // same text for no change and parses it anew.
        name->SetReference(reference);
      } catch (const EhxSpreadSheetError&) {
        name->FFormula = std::move(previous);
      }
    }
  } catch (...) {
    // Begin and end must match on this path too, or the workbook would stay in its update.
    EndUpdate();
    throw;
  }
  EndUpdate();
}
