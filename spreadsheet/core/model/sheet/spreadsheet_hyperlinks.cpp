/*
 * Keeps the hyperlinks of a sheet as a doubly linked chain, where a link holds a cell area and a
 * data object whose class depends on the kind of target. Setting a value picks the kind from the
 * text, swaps the data object if the kind differs, lets that object parse the text and then styles
 * the covered cells. Finding the link at a cell goes through an index that is filled on demand
 * from the chain; moving, removing or resizing an entered link drops it. Where areas overlap, the
 * link later in the chain wins. Loading must read fields in the order in which saving writes them.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>

namespace {

const QString hxMailToPrefix = QStringLiteral("mailto:");
const QString hxSubjectPrefix = QStringLiteral("?subject=");
// Applied both when writing and when reading, so bits above the low four never pass through a
// stream in either direction.
constexpr quint8 hxStoredAssignedValuesMask = 0x0F;

// The area clamped to the sheet.
TRect hxClampToSheet(const TRect& AArea)
{
  // Each side is clamped by itself, so an area wholly beyond the last column shrinks onto that
  // column instead of becoming empty. IsValid relies on any change made here to recognise an area
  // that leaves the sheet.
  return TRect(std::clamp(AArea.Left, 0, hxSpreadSheetMaxColumnIndex), std::clamp(AArea.Top, 0, hxSpreadSheetMaxRowIndex),
               std::clamp(AArea.Right, 0, hxSpreadSheetMaxColumnIndex), std::clamp(AArea.Bottom, 0, hxSpreadSheetMaxRowIndex));
}

// Whole rows or columns read from a text end at the sheet's last index.
TRect hxWholeItemsToSheet(TRect AArea)
{
  // hxMaxInt marks a side the text left open. A text naming whole columns arrives with Top and
  // Bottom at hxMaxInt and leaves with 0 and hxSpreadSheetMaxRowIndex.
  if (AArea.Left == hxMaxInt) AArea.Left = 0;
  if (AArea.Top == hxMaxInt) AArea.Top = 0;
  if (AArea.Right == hxMaxInt) AArea.Right = hxSpreadSheetMaxColumnIndex;
  if (AArea.Bottom == hxMaxInt) AArea.Bottom = hxSpreadSheetMaxRowIndex;
  return AArea;
}

// Swaps reversed sides: Left 5 with Right 2 comes back as Left 2 with Right 5.
TRect hxOrdered(const TRect& AArea)
{
  return TRect(std::min(AArea.Left, AArea.Right), std::min(AArea.Top, AArea.Bottom), std::max(AArea.Left, AArea.Right),
               std::max(AArea.Top, AArea.Bottom));
}

// Quotes go wherever they stand, so a quoted and an unquoted spelling of the same sheet reference
// compare as equal.
QString hxWithoutQuotes(QString AText)
{
  AText.remove(QLatin1Char('\''));
  AText.remove(QLatin1Char('"'));
  return AText;
}

// Compares addresses and never follows AView, so the pointer may belong to a sheet that has
// already been removed.
bool hxIsSheetOf(const ThxCustomSpreadSheet* ASpreadSheet, const ThxSpreadSheetCustomView* AView)
{
  for (int i = 0; i < ASpreadSheet->SheetCount(); ++i)
    if (ASpreadSheet->Sheet(i) == AView) return true;
  return false;
}

// As with sheets, AName is compared by address and not followed.
bool hxIsNameOf(const ThxCustomSpreadSheet* ASpreadSheet, const ThxSpreadSheetDefinedName* AName)
{
  const ThxSpreadSheetDefinedNames& names = ASpreadSheet->DefinedNames();
  for (int i = 0; i < names.Count(); ++i)
    if (names.GetName(i) == AName) return true;
  return false;
}

void hxWriteAssignedValues(hxStreamWriter& AWriter, ThxSpreadSheetHyperlinkAssignedValues AValues)
{
  // AValues is a copy, so the link keeps its havExecuted flag while the stream does not get it.
  AValues.Exclude(havExecuted);
  AWriter.WriteByte(quint8(AValues.Bits() & hxStoredAssignedValuesMask));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Kinds and the opening rule

std::unique_ptr<ThxSpreadSheetHyperlinkData> hxSpreadSheetCreateHyperlinkData(ThxSpreadSheetHyperlinkValueType AValueType)
{
  // The returned class has to match the kind, because Clone and CreateData rely on its Assign to
  // take over the fields peculiar to that kind.
  switch (AValueType) {
    case hvtReference: return std::make_unique<ThxSpreadSheetHyperlinkDocumentReference>();
    case hvtEMail: return std::make_unique<ThxSpreadSheetHyperlinkEMailReference>();
    default: return std::make_unique<ThxSpreadSheetHyperlinkData>();
  }
}

// The mail prefix is tested first, past leading blanks and in any case, so " MailTo:box" is an
// e-mail link. Whatever is neither mail nor a formula falls to file or web page.
ThxSpreadSheetHyperlinkValueType hxSpreadSheetHyperlinkValueTypeOf(const QString& AValue)
{
  if (AValue.trimmed().startsWith(hxMailToPrefix, Qt::CaseInsensitive)) return hvtEMail;
  if (hxSpreadSheetIsFormula(AValue)) return hvtReference;
  return hvtFileOrWebPage;
}

// Answers true unless the target proves to have one of a few known schemes, so empty, relative and
// malformed targets all ask first.
bool hxSpreadSheetHyperlinkNeedsConfirmation(const QString& ATarget)
{
  const QString target = ATarget.trimmed();
  if (target.isEmpty()) return true;
  // Trimming has removed blanks at the ends; this catches control characters inside, such as a
  // line break in the middle of an otherwise ordinary web target.
  for (QChar c : target)
    if (c.category() == QChar::Other_Control) return true;
  // A scheme is a letter followed by letters, digits, "+", "-" or "."; one letter is a drive.
  const qsizetype colon = target.indexOf(QLatin1Char(':'));
  // Covers both a missing colon (-1) and a drive: "C:\x" has its colon at 1, while "http:" has it
  // at 4 and goes on.
  if (colon < 2) return true;
  const QStringView scheme = QStringView(target).left(colon);
  // isLetter also accepts letters of other scripts, hence the extra test for values below 0x80.
  if (!scheme.front().isLetter() || scheme.front().unicode() >= 0x80) return true;
  for (QChar c : scheme) {
    const bool allowed = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
    if (!allowed) return true;
  }
  // A well-formed scheme outside this list, "file" for example, still ends in true.
  for (const char* safe : {"http", "https", "mailto"})
    if (scheme.compare(QLatin1String(safe), Qt::CaseInsensitive) == 0) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// File or web page

std::unique_ptr<ThxSpreadSheetHyperlinkData> ThxSpreadSheetHyperlinkData::Clone() const
{
  // Going through the factory gives an object of the same kind, so its own Assign copies the extra
  // fields as well as the common ones.
  std::unique_ptr<ThxSpreadSheetHyperlinkData> result = hxSpreadSheetCreateHyperlinkData(ValueType());
  result->Assign(this);
  return result;
}

// Copies just the fields shared by all kinds, which is what survives when a link changes from one
// kind to another. A null source or the object itself leaves everything as it was.
void ThxSpreadSheetHyperlinkData::Assign(const ThxSpreadSheetHyperlinkData* ASource)
{
  if (!ASource || ASource == this) return;
  AssignedValues = ASource->AssignedValues;
  DisplayText = ASource->DisplayText;
  ScreenTip = ASource->ScreenTip;
  Value = ASource->Value;
}

QString ThxSpreadSheetHyperlinkData::GetDisplayText(ThxSpreadSheetCustomView* AView)
{
  // The flag decides, not the text: an assigned empty text is returned as empty and does not fall
  // back to the value.
  return AssignedValues.Contains(havDisplayText) ? DisplayText : GetValue(AView);
}

void ThxSpreadSheetHyperlinkData::LoadFromStream(ThxCustomSpreadSheet*, hxStreamReader& AReader)
{
  // Three strings and then the flag byte, in the order SaveToStream writes them. Derived kinds
  // read their own fields after these, so a field added here shifts everything behind it.
  DisplayText = AReader.ReadWideString();
  ScreenTip = AReader.ReadWideString();
  Value = AReader.ReadWideString();
  AssignedValues = ThxSpreadSheetHyperlinkAssignedValues::FromBits(AReader.ReadByte() & hxStoredAssignedValuesMask);
}

void ThxSpreadSheetHyperlinkData::SaveToStream(ThxCustomSpreadSheet*, hxStreamWriter& AWriter)
{
  AWriter.WriteWideString(DisplayText);
  AWriter.WriteWideString(ScreenTip);
  AWriter.WriteWideString(Value);
  hxWriteAssignedValues(AWriter, AssignedValues);
}

// ---------------------------------------------------------------------------------------------
// Place in the workbook

void ThxSpreadSheetHyperlinkDocumentReference::Assign(const ThxSpreadSheetHyperlinkData* ASource)
{
  ThxSpreadSheetHyperlinkData::Assign(ASource);
  // A source of another kind fails the cast and leaves the target fields alone. Name and Sheet are
  // copied as plain pointers into the workbook, not as owned objects.
  if (const auto* source = dynamic_cast<const ThxSpreadSheetHyperlinkDocumentReference*>(ASource)) {
    Area = source->Area;
    Name = source->Name;
    Sheet = source->Sheet;
  }
}

ThxCustomSpreadSheet* ThxSpreadSheetHyperlinkDocumentReference::SpreadSheetOf(ThxSpreadSheetCustomView* AView) const
{
  // The view is preferred; without one the workbook comes from the target itself. With neither the
  // result is null, which makes Validate do nothing and Resolve fail.
  if (AView) return AView->SpreadSheet();
  if (Sheet) return Sheet->SpreadSheet();
  return Name ? Name->SpreadSheet() : nullptr;
}

void ThxSpreadSheetHyperlinkDocumentReference::ResetReference()
{
  Area = hxSpreadSheetInvalidArea();
  Name = nullptr;
  Sheet = nullptr;
}

bool ThxSpreadSheetHyperlinkDocumentReference::IsValid() const
{
  // A name is enough without any area. Otherwise a sheet is needed and the area must come through
  // ordering and clamping unchanged: Left 5 with Right 2, or a Top of -1, comes out different and
  // is invalid.
  if (Name) return true;
  return Sheet && hxClampToSheet(hxOrdered(Area)) == Area;
}

// Clears pointers to sheets and names the workbook no longer lists. Run it before following Sheet
// or Name, as they are not told when their objects go away. Area is left as it is.
void ThxSpreadSheetHyperlinkDocumentReference::Validate(ThxCustomSpreadSheet* ASpreadSheet)
{
  if (!ASpreadSheet) return;
  if (Sheet && !hxIsSheetOf(ASpreadSheet, Sheet)) Sheet = nullptr;
  if (Name && !hxIsNameOf(ASpreadSheet, Name)) Name = nullptr;
}

QString ThxSpreadSheetHyperlinkDocumentReference::AreaText(ThxSpreadSheetCustomView* AView, bool AR1C1) const
{
  QString result;
  // The sheet is left out when the reader already stands on it. With a null AView it is put in
  // whenever Sheet is set.
  if (Sheet && Sheet != AView) result = ThxSpreadSheetReferenceAsString::BuildViewReference(Sheet);
  return result + hxSpreadSheetAreaReference(Area, AR1C1);
}

// Builds the text from the live target, so it follows a renamed name or sheet and the workbook's
// reference style. Once the target is gone, the text last given to SetValue is returned instead.
// Reading may clear Sheet or Name through Validate.
QString ThxSpreadSheetHyperlinkDocumentReference::GetValue(ThxSpreadSheetCustomView* AView)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheetOf(AView);
  Validate(spreadSheet);
  QString result;
  if (Name)
    result = Name->ToString();
  else if (IsValid())
    result = AreaText(AView, spreadSheet && spreadSheet->OptionsView().R1C1Reference());
  else
    result = Value;
  return hxSpreadSheetFormulaTextWithPrefix(result);
}

QString ThxSpreadSheetHyperlinkDocumentReference::GetDisplayText(ThxSpreadSheetCustomView* AView)
{
  const QString result = ThxSpreadSheetHyperlinkData::GetDisplayText(AView);
  // A text the user assigned is returned untouched, even if it begins with the formula prefix; one
  // derived from the value loses that prefix.
  return AssignedValues.Contains(havDisplayText) ? result : hxSpreadSheetFormulaTextWithoutPrefix(result);
}

// Clears the assigned flag when the display text merely spells the reference itself, so that the
// shown text goes on following the target instead of staying frozen.
void ThxSpreadSheetHyperlinkDocumentReference::CheckDisplayTextAssigned(ThxSpreadSheetCustomView* AView)
{
  if (Name || !(Sheet || AView) || !IsValid()) return;
  const QString text = hxWithoutQuotes(DisplayText);
  if (text.isEmpty()) return;
  // Built as the value reads on AView, for the target sheet.
  ThxSpreadSheetCustomView* const savedSheet = Sheet;
  if (!Sheet) Sheet = AView;
  // Both notations are tried whatever the workbook's current setting, since the display text may
  // have been stored under the other one.
  const QString a1 = hxWithoutQuotes(AreaText(AView, false));
  const QString r1c1 = hxWithoutQuotes(AreaText(AView, true));
  Sheet = savedSheet;
  if (text.compare(a1, Qt::CaseInsensitive) == 0 || text.compare(r1c1, Qt::CaseInsensitive) == 0)
    AssignedValues.Exclude(havDisplayText);
}

// Turns a text into either a sheet with an area or a defined name. Area, Name and Sheet are
// changed only on success; a false result leaves them as they were.
bool ThxSpreadSheetHyperlinkDocumentReference::Resolve(ThxSpreadSheetCustomView* AView, const QString& AText)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheetOf(AView);
  if (!spreadSheet) return false;
  QString text = AText.trimmed();
  if (text.isEmpty()) return false;

  // The sheet part: 'caption' (quotes doubled inside) or the text before the first "!".
  ThxSpreadSheetCustomView* sheet = nullptr;
  bool hasSheet = false;
  if (text.startsWith(QLatin1Char('\''))) {
    qsizetype i = 1;
    // Finds the closing quote, stepping over doubled ones. For 'It''s'!B2 the pair at 3 and 4 is
    // skipped and i stops at 6; the caption is the five characters from 1, unescaped to It's, and
    // the rest starts at 8 with B2.
    for (; i < text.size(); ++i) {
      if (text[i] != u'\'') continue;
      if (i + 1 < text.size() && text[i + 1] == u'\'') { ++i; continue; }
      break;
    }
    // An unclosed quote leaves i at the text's size and fails here too, as does a closing quote
    // without "!" after it.
    if (i + 1 >= text.size() || text[i + 1] != u'!') return false;
    const QString caption = hxSpreadSheetUnescapeQuotes(QStringView(text).mid(1, i - 1), QLatin1Char('\''));
    sheet = spreadSheet->GetSheetByName(caption);
    if (!sheet) return false;
    hasSheet = true;
    text = text.mid(i + 2);
  } else if (const qsizetype bang = text.indexOf(QLatin1Char('!')); bang >= 0) {
    sheet = spreadSheet->GetSheetByName(text.left(bang));
    // An unknown sheet ends the attempt; the text is not tried again as a name.
    if (!sheet) return false;
    hasSheet = true;
    text = text.mid(bang + 1);
  }
  if (text.isEmpty()) return false;

  // An area, or a single cell (a lone column or row is a name, not a reference).
  TRect area;
  // References are tried before names, so a text that reads as a cell never reaches the name
  // search.
  if (hxSpreadSheetTryStringToArea(text, spreadSheet->OptionsView().R1C1Reference(), area) &&
      (text.contains(QLatin1Char(':')) || (area.Left != hxMaxInt && area.Top != hxMaxInt))) {
    ResetReference();
    // Without a sheet in the text the link's own view is meant, or the active sheet if there is no
    // view. The choice is stored, so activating another sheet later does not move the target.
    Sheet = hasSheet ? sheet : AView ? AView : spreadSheet->ActiveSheet();
    Area = hxWholeItemsToSheet(area);
    return true;
  }

  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  ThxSpreadSheetDefinedName* name = nullptr;
  // A sheet in the text limits the search to names of that sheet. Otherwise a name local to the
  // view hides one of the same text found with a null scope.
  if (hasSheet)
    name = names.GetItemByName(text, sheet);
  else {
    if (AView) name = names.GetItemByName(text, AView);
    if (!name) name = names.GetItemByName(text, nullptr);
  }
  if (!name) return false;
  ResetReference();
  Name = name;
  // The null area replaces the invalid one set by ResetReference, so a link to a name reports a
  // different area from a link without a target.
  Area = hxSpreadSheetNullArea();
  return true;
}

void ThxSpreadSheetHyperlinkDocumentReference::SetValue(ThxSpreadSheetCustomView* AView, const QString& AValue)
{
  // The text is kept even when it cannot be resolved, so GetValue can still give it back.
  Value = hxSpreadSheetFormulaTextWithoutPrefix(AValue);
  ResetReference();
  if (Resolve(AView, Value) && IsValid())
    CheckDisplayTextAssigned(nullptr);
  else
    ResetReference();
}

void ThxSpreadSheetHyperlinkDocumentReference::LoadFromStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamReader& AReader)
{
  ThxSpreadSheetHyperlinkData::LoadFromStream(ASpreadSheet, AReader);
  // Name and Sheet are set below only if the stream has them, so earlier targets must be cleared
  // first.
  ResetReference();
  AReader.ReadRect(Area);
  if (AReader.ReadBoolean()) {
    // The text is read even without a workbook, to keep the reader in step with the fields behind
    // it. Targets are matched at once by text, so names and sheets must already exist when links
    // are loaded.
    const QString text = AReader.ReadWideString();
    if (ASpreadSheet) {
      const ThxSpreadSheetDefinedNames& names = ASpreadSheet->DefinedNames();
      for (int i = 0; i < names.Count() && !Name; ++i)
        if (names.GetName(i)->ToString() == text) Name = names.GetName(i);
    }
  }
  if (AReader.ReadBoolean()) {
    const QString caption = AReader.ReadWideString();
    if (ASpreadSheet) Sheet = ASpreadSheet->GetSheetByName(caption);
  }
}

void ThxSpreadSheetHyperlinkDocumentReference::SaveToStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamWriter& AWriter)
{
  // Drops removed targets before their texts are asked for below, and makes the two presence flags
  // agree with what follows them.
  Validate(ASpreadSheet);
  ThxSpreadSheetHyperlinkData::SaveToStream(ASpreadSheet, AWriter);
  AWriter.WriteRect(Area);
  AWriter.WriteBoolean(Name != nullptr);
  if (Name) AWriter.WriteWideString(Name->ToString());
  AWriter.WriteBoolean(Sheet != nullptr);
  if (Sheet) AWriter.WriteWideString(Sheet->Caption());
}

// ---------------------------------------------------------------------------------------------
// E-mail

void ThxSpreadSheetHyperlinkEMailReference::Assign(const ThxSpreadSheetHyperlinkData* ASource)
{
  ThxSpreadSheetHyperlinkData::Assign(ASource);
  // Subject has no counterpart in other kinds; converting from one of them leaves it unchanged.
  if (const auto* source = dynamic_cast<const ThxSpreadSheetHyperlinkEMailReference*>(ASource)) Subject = source->Subject;
}

QString ThxSpreadSheetHyperlinkEMailReference::GetValue(ThxSpreadSheetCustomView*)
{
  // A subject made of blanks adds nothing, so such a link reads as the bare address with its
  // prefix.
  QString result = hxMailToPrefix + Value;
  const QString subject = Subject.trimmed();
  if (!subject.isEmpty()) result += hxSubjectPrefix + subject;
  return result;
}

void ThxSpreadSheetHyperlinkEMailReference::SetValue(ThxSpreadSheetCustomView*, const QString& AValue)
{
  // The markers are searched in the text itself, ignoring case, so that the positions stay those
  // of the text (lower-casing can change the length of a text).
  const QString text = AValue.trimmed();
  Value = text;
  Subject.clear();
  // For "mailto:box?subject=Hi" the markers are found at 0 and 10. Subject starts at 10 + 9 = 19
  // and is "Hi"; the address runs from 7 to 10 and is "box". With neither marker the whole trimmed
  // text remains as Value.
  const qsizetype mailTo = text.indexOf(hxMailToPrefix, 0, Qt::CaseInsensitive);
  const qsizetype subject = text.indexOf(hxSubjectPrefix, 0, Qt::CaseInsensitive);
  qsizetype addressEnd = text.size();
  if (subject >= 0) {
    Subject = text.mid(subject + hxSubjectPrefix.size());
    Value = text.left(subject);
    addressEnd = subject;
  }
  // A "mailto:" that lies inside the subject is not a prefix. In "box?subject=mailto:x" it is
  // found at 12, and 12 + 7 exceeds the address end of 3, so Value stays "box".
  if (mailTo >= 0 && mailTo + hxMailToPrefix.size() <= addressEnd) {
    const qsizetype start = mailTo + hxMailToPrefix.size();
    Value = text.mid(start, addressEnd - start).trimmed();
  }
}

void ThxSpreadSheetHyperlinkEMailReference::LoadFromStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamReader& AReader)
{
  ThxSpreadSheetHyperlinkData::LoadFromStream(ASpreadSheet, AReader);
  // Subject comes after the common fields, mirroring SaveToStream.
  Subject = AReader.ReadWideString();
}

void ThxSpreadSheetHyperlinkEMailReference::SaveToStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamWriter& AWriter)
{
  ThxSpreadSheetHyperlinkData::SaveToStream(ASpreadSheet, AWriter);
  AWriter.WriteWideString(Subject);
}

// ---------------------------------------------------------------------------------------------
// A link

ThxSpreadSheetHyperlink::ThxSpreadSheetHyperlink(ThxSpreadSheetHyperlinks* AOwner)
  : FData(std::make_unique<ThxSpreadSheetHyperlinkData>()), FOwner(AOwner)
{
}

// The containers are reached through FOwner, which Extract leaves set, so a link taken out of the
// chain and then deleted is still forgotten by its object. The list must outlive the link.
ThxSpreadSheetHyperlink::~ThxSpreadSheetHyperlink()
{
  // A drawing object that holds the link forgets it.
  if (ThxSpreadSheetContainers* containers = hxSpreadSheetContainers(GetView()))
    for (int i = 0; i < containers->Count(); ++i) containers->Item(i)->HyperlinkRemoved(this);
}

ThxSpreadSheetContainer* ThxSpreadSheetHyperlink::GetContainer() const
{
  // Only a link over no cells can belong to a drawing object.
  if (IsAreaCorrect()) return nullptr;
  // A linear search over the drawing objects, null if none of them holds this link.
  if (ThxSpreadSheetContainers* containers = hxSpreadSheetContainers(GetView()))
    for (int i = 0; i < containers->Count(); ++i)
      if (containers->Item(i)->Hyperlink() == this) return containers->Item(i);
  return nullptr;
}

ThxSpreadSheetTableView* ThxSpreadSheetHyperlink::GetView() const { return FOwner ? FOwner->View() : nullptr; }

// Negative starts read as 0 while the ends stay as stored. An area of -1 on all sides thus becomes
// 0 to -1, which covers no cells for Contains and the index.
TRect ThxSpreadSheetHyperlink::Area() const
{
  return TRect(std::max(FArea.Left, 0), std::max(FArea.Top, 0), FArea.Right, FArea.Bottom);
}

// Changes the covered cells for look-up and saving; cell texts and fonts are not touched here.
void ThxSpreadSheetHyperlink::SetArea(const TRect& AValue)
{
  if (FArea == AValue) return;
  if (IsHistoryAvailable()) RecordHistoryChange(false);
  BeginUpdate();
  FArea = AValue;
  AreaChanged();
  EndUpdate();
}

// Has to follow each write to FArea. A link not yet entered needs no action, as UpdateIndex will
// read its new area when it gets there.
void ThxSpreadSheetHyperlink::AreaChanged()
{
  if (FOwner && FOwner->IsIndexed(this)) FOwner->DropIndex();
}

void ThxSpreadSheetHyperlink::SetAssignedValues(ThxSpreadSheetHyperlinkAssignedValues AValue)
{
  if (FData->AssignedValues == AValue) return;
  BeginUpdate();
  FData->AssignedValues = AValue;
  EndUpdate();
}

// An assigned text comes first, then the content of the top left cell, and the text derived from
// the value last. Editing the cell therefore changes what a link without its own text shows.
QString ThxSpreadSheetHyperlink::DisplayText() const
{
  if (!FData->AssignedValues.Contains(havDisplayText))
    if (const ThxSpreadSheetTableView* view = GetView()) {
      const TRect area = Area();
      if (hxSpreadSheetIsValidCellIndex(area.Top, area.Left))
        if (const ThxSpreadSheetCell* cell = view->GetCell(area.Top, area.Left); cell && !cell->IsEmpty())
          return cell->AsString();
    }
  return FData->GetDisplayText(GetView());
}

void ThxSpreadSheetHyperlink::SetDisplayText(const QString& AValue)
{
  // The same text still goes through when the flag is off, because it then turns from derived into
  // assigned.
  if (FData->DisplayText == AValue && FData->AssignedValues.Contains(havDisplayText)) return;
  BeginUpdate();
  FData->DisplayText = AValue;
  FData->AssignedValues.Include(havDisplayText);
  ApplyCellStyles();
  EndUpdate();
}

QString ThxSpreadSheetHyperlink::ScreenTip() const
{
  // A stored tip without its flag reads as empty; AssignHyperlink uses this to tell whether the
  // source has a tip.
  return FData->AssignedValues.Contains(havScreenTip) ? FData->ScreenTip : QString();
}

void ThxSpreadSheetHyperlink::SetScreenTip(const QString& AValue)
{
  if (FData->ScreenTip == AValue && FData->AssignedValues.Contains(havScreenTip)) return;
  BeginUpdate();
  FData->ScreenTip = AValue;
  FData->AssignedValues.Include(havScreenTip);
  EndUpdate();
}

QString ThxSpreadSheetHyperlink::Value() const { return FData->GetValue(GetView()); }

void ThxSpreadSheetHyperlink::SetValue(const QString& AValue)
{
  // Compared with the value as Value builds it, formula prefix or mail prefix included; a
  // difference in case alone counts as no change.
  if (AValue.compare(Value(), Qt::CaseInsensitive) == 0) return;
  BeginUpdate();
  // The data object must be of the right kind before SetValue runs, since each kind parses the
  // text in its own way.
  CreateData(hxSpreadSheetHyperlinkValueTypeOf(AValue));
  FData->SetValue(GetView(), AValue);
  FData->AssignedValues.Include(havValue);
  ApplyCellStyles();
  EndUpdate();
}

// Counts the links before this one, so the cost grows with the position; avoid calling it for each
// link in a loop.
int ThxSpreadSheetHyperlink::Index() const
{
  int result = 0;
  for (const ThxSpreadSheetHyperlink* link = FPrev; link; link = link->FPrev) ++result;
  return result;
}

void ThxSpreadSheetHyperlink::SetIndex(int AValue)
{
  if (!FOwner || FOwner->Count() <= 1) return;
  AValue = std::clamp(AValue, 0, FOwner->Count() - 1);
  if (AValue == Index()) return;
  // The target is looked up after the link is taken out. In A, B, C, moving A to 2 leaves B, C,
  // where item 2 is null, so A goes to the end; moving C to 0 puts it before A.
  FOwner->Extract(this);
  FOwner->InsertBefore(this, FOwner->GetItem(AValue));
  FOwner->Changed();
}

bool ThxSpreadSheetHyperlink::Contains(int ARow, int AColumn) const
{
  const TRect area = Area();
  return AColumn >= area.Left && AColumn <= area.Right && ARow >= area.Top && ARow <= area.Bottom;
}

// Tests the stored area, not Area(), which would hide negative starts. False marks a link over no
// cells, as drawing objects have.
bool ThxSpreadSheetHyperlink::IsAreaCorrect() const
{
  return FArea.Left >= 0 && FArea.Top >= 0 && FArea.Right >= FArea.Left && FArea.Bottom >= FArea.Top;
}

TRect ThxSpreadSheetHyperlink::ReferenceArea() const
{
  auto* reference = dynamic_cast<ThxSpreadSheetHyperlinkDocumentReference*>(FData.get());
  if (!reference) return hxSpreadSheetInvalidArea();
  // Validate may clear the sheet but keeps the area, so check ReferenceSheet too before using the
  // result as a live target.
  if (const ThxSpreadSheetTableView* view = GetView()) reference->Validate(view->SpreadSheet());
  return reference->Area;
}

ThxSpreadSheetDefinedName* ThxSpreadSheetHyperlink::ReferenceName() const
{
  auto* reference = dynamic_cast<ThxSpreadSheetHyperlinkDocumentReference*>(FData.get());
  if (!reference) return nullptr;
  // Without this a name already deleted from the workbook would be handed out as a stale pointer.
  if (const ThxSpreadSheetTableView* view = GetView()) reference->Validate(view->SpreadSheet());
  return reference->Name;
}

ThxSpreadSheetCustomView* ThxSpreadSheetHyperlink::ReferenceSheet() const
{
  auto* reference = dynamic_cast<ThxSpreadSheetHyperlinkDocumentReference*>(FData.get());
  if (!reference) return nullptr;
  if (const ThxSpreadSheetTableView* view = GetView()) reference->Validate(view->SpreadSheet());
  return reference->Sheet;
}

QString ThxSpreadSheetHyperlink::EMailSubject() const
{
  const auto* mail = dynamic_cast<const ThxSpreadSheetHyperlinkEMailReference*>(FData.get());
  return mail ? mail->Subject : QString();
}

bool ThxSpreadSheetHyperlink::IsValid() const
{
  // Other fields do not make up for an empty Value: an e-mail link with a subject but no address
  // is invalid.
  if (FData->Value.isEmpty()) return false;
  auto* reference = dynamic_cast<ThxSpreadSheetHyperlinkDocumentReference*>(FData.get());
  if (!reference) return true;
  if (const ThxSpreadSheetTableView* view = GetView()) reference->Validate(view->SpreadSheet());
  return reference->IsValid();
}

void ThxSpreadSheetHyperlink::Assign(const ThxSpreadSheetHyperlink& ASource)
{
  if (&ASource == this) return;
  BeginUpdate();
  FArea = ASource.Area();
  AreaChanged();
  // Must come before the data's Assign: only an object of the source's kind takes over its target
  // or subject.
  CreateData(ASource.ValueType());
  FData->Assign(ASource.FData.get());
  ApplyCellStyles();
  EndUpdate();
}

void ThxSpreadSheetHyperlink::LoadFromStream(hxStreamReader& AReader)
{
  ThxSpreadSheetTableView* view = GetView();
  AReader.ReadRect(FArea);
  AreaChanged();
  const quint8 valueType = AReader.ReadByte();
  // Relies on hvtEMail being the highest kind. A larger byte is read as file or web page, with
  // just the common fields following.
  CreateData(valueType <= hvtEMail ? ThxSpreadSheetHyperlinkValueType(valueType) : hvtFileOrWebPage);
  FData->LoadFromStream(view ? view->SpreadSheet() : nullptr, AReader);
}

void ThxSpreadSheetHyperlink::SaveToStream(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetTableView* view = GetView();
  // Writes the area with negative starts raised to 0; an area without cells keeps its end before
  // its start and so is still recognised after loading.
  AWriter.WriteRect(Area());
  AWriter.WriteByte(quint8(ValueType()));
  FData->SaveToStream(view ? view->SpreadSheet() : nullptr, AWriter);
}

// Puts the link's text into the top left cell and gives the covered cells the link look. Does
// nothing while the workbook's State holds anything, or for a link without a view or cells.
void ThxSpreadSheetHyperlink::ApplyCellStyles()
{
  ThxSpreadSheetTableView* view = GetView();
  if (!view || !IsAreaCorrect() || !view->SpreadSheet()->State().Empty()) return;
  const TRect area = Area();
  if (!hxSpreadSheetIsValidCellIndex(area.Top, area.Left)) return;
  ThxSpreadSheetViewUpdate update(view);
  ThxSpreadSheetCell* topLeft = view->CreateCell(area.Top, area.Left);
  // An assigned text overwrites the cell; a derived one fills it only if it is empty, so existing
  // content survives adding a link.
  if (FData->AssignedValues.Contains(havDisplayText))
    topLeft->SetText(FData->DisplayText);
  else {
    const QString displayText = FData->GetDisplayText(view);
    if (topLeft->AsString().isEmpty() && !displayText.isEmpty()) topLeft->SetText(displayText);
  }
  view->ForEachCell(hxClampToSheet(area), [](ThxSpreadSheetCell* ACell) {
    ThxSpreadSheetCellStyle& style = ACell->Style();
    ThxSpreadSheetCellStyleUpdate styleUpdate(style);
    ThxSpreadSheetCellFont& font = style.Font();
    // Underline is added to the font's style, so bold or italic stay.
    font.SetStyle(font.Style() + fsUnderline);
    font.SetColor(hxSpreadSheetDefaultHyperlinkTextColor);
    return true;
  });
}

// Puts back the whole default font, not just colour and underline, and leaves the cell texts. It
// needs the link's area and view, so it has to run before the link is deleted.
void ThxSpreadSheetHyperlink::ResetCellStyles()
{
  ThxSpreadSheetTableView* view = GetView();
  if (!view || view->IsDestroying() || !IsAreaCorrect()) return;
  ThxSpreadSheetViewUpdate update(view);
  const ThxSpreadSheetCustomFont& defaultFont = view->SpreadSheet()->DefaultCellStyle().Font();
  view->ForEachCell(hxClampToSheet(Area()), [&defaultFont](ThxSpreadSheetCell* ACell) {
    ACell->Style().Font().Assign(defaultFont);
    return true;
  });
}

void ThxSpreadSheetHyperlink::EndUpdate()
{
  if (FOwner) FOwner->Changed();
}

// An object of the same kind is kept with all its fields. Otherwise the common fields move to a
// new object and those of the old kind, such as a subject, are lost.
void ThxSpreadSheetHyperlink::CreateData(ThxSpreadSheetHyperlinkValueType AValueType)
{
  if (FData->ValueType() == AValueType) return;
  std::unique_ptr<ThxSpreadSheetHyperlinkData> data = hxSpreadSheetCreateHyperlinkData(AValueType);
  data->Assign(FData.get());
  data->CheckDisplayTextAssigned(GetView());
  FData = std::move(data);
}

bool ThxSpreadSheetHyperlink::IsHistoryAvailable() const
{
  const ThxSpreadSheetTableView* view = GetView();
  return view && view->SpreadSheet() && view->SpreadSheet()->History().CanAddCommand();
}

void ThxSpreadSheetHyperlink::RecordHistoryChange(bool /*ANewItem*/) {}

// ---------------------------------------------------------------------------------------------
// The list

ThxSpreadSheetHyperlinks::~ThxSpreadSheetHyperlinks() { FreeAll(); }

// Frees the links without resetting cell fonts or reporting a change, unlike Clear. Dropping the
// index first spares Extract from doing so.
void ThxSpreadSheetHyperlinks::FreeAll()
{
  DropIndex();
  while (ThxSpreadSheetHyperlink* link = FLast) {
    Extract(link);
    delete link;
  }
}

std::unique_ptr<ThxSpreadSheetHyperlink> ThxSpreadSheetHyperlinks::CreateLinkedObject()
{
  return std::make_unique<ThxSpreadSheetHyperlink>(this);
}

// Null past the end is a normal answer: SetIndex passes it to InsertBefore, where it means the end
// of the chain.
ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::GetItem(int AIndex) const
{
  if (AIndex < 0) return nullptr;
  ThxSpreadSheetHyperlink* link = FFirst;
  while (link && AIndex-- > 0) link = link->FNext;
  return link;
}

int ThxSpreadSheetHyperlinks::IndexOf(const ThxSpreadSheetHyperlink* AHyperlink) const
{
  int index = 0;
  for (const ThxSpreadSheetHyperlink* link = FFirst; link; link = link->FNext, ++index)
    if (link == AHyperlink) return index;
  return -1;
}

ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::Append()
{
  // Ownership passes from the unique_ptr to the chain here; from now on the link has to be freed
  // by an Extract followed by delete.
  ThxSpreadSheetHyperlink* link = CreateLinkedObject().release();
  link->FOwner = this;
  InsertBefore(link, nullptr);
  return link;
}

void ThxSpreadSheetHyperlinks::InsertBefore(ThxSpreadSheetHyperlink* AHyperlink, ThxSpreadSheetHyperlink* ABefore)
{
  // Appended links join the look-up later; one put among entered links moves their places.
  if (ABefore && IsIndexed(ABefore)) DropIndex();
  // A null ABefore appends. The link must not be in a chain already, as its old neighbours are
  // overwritten without being joined up.
  AHyperlink->FNext = ABefore;
  AHyperlink->FPrev = ABefore ? ABefore->FPrev : FLast;
  if (AHyperlink->FPrev) AHyperlink->FPrev->FNext = AHyperlink; else FFirst = AHyperlink;
  if (ABefore) ABefore->FPrev = AHyperlink; else FLast = AHyperlink;
  ++FCount;
}

void ThxSpreadSheetHyperlinks::Extract(ThxSpreadSheetHyperlink* AHyperlink)
{
  if (IsIndexed(AHyperlink)) DropIndex();
  if (AHyperlink->FPrev) AHyperlink->FPrev->FNext = AHyperlink->FNext; else FFirst = AHyperlink->FNext;
  if (AHyperlink->FNext) AHyperlink->FNext->FPrev = AHyperlink->FPrev; else FLast = AHyperlink->FPrev;
  // Cleared so that the link can be inserted again. It is neither freed nor parted from its owner.
  AHyperlink->FPrev = AHyperlink->FNext = nullptr;
  --FCount;
}

// Links already over the same cells stay; FindItem returns the new one, as it is last in the
// chain.
ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::Add(const TRect& AArea)
{
  ThxSpreadSheetViewUpdate update(FView);
  ThxSpreadSheetHyperlink* link = Append();
  link->BeginUpdate();
  link->FArea = AArea;
  link->AreaChanged();
  link->ApplyCellStyles();
  link->EndUpdate();
  if (link->IsHistoryAvailable()) link->RecordHistoryChange(true);
  Changed();
  return link;
}

ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::Add(const QString& AArea)
{
  const TRect area = hxSpreadSheetStringToArea(AArea);
  // Thrown before anything is appended, so an unreadable text leaves the list unchanged.
  if (area == hxSpreadSheetInvalidArea()) throw EhxSpreadSheetError(shxErrorInvalidCellsReference, {AArea});
  return Add(hxWholeItemsToSheet(area));
}

ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::Add(int ARow, int AColumn)
{
  // TRect takes the column first, as left and right, and the row as top and bottom.
  return Add(TRect(AColumn, ARow, AColumn, ARow));
}

namespace {
// The row fills the upper 32 bits and the column the lower: row 1, column 2 gives 4294967298. The
// cast keeps a negative column from spreading its sign over the row.
qint64 LinkCellKey(qint64 ARow, qint64 AColumn) { return (ARow << 32) | quint32(AColumn); }
}  // namespace

void ThxSpreadSheetHyperlinks::DropIndex()
{
  FCellIndex.clear();
  FAreaIndex.clear();
  FIndexedLast = nullptr;
  FIndexedCount = 0;
  // Links entered before no longer count as entered.
  if (++FIndexGeneration == 0) {
    // After a wrap an old stamp could match again, so stamps are cleared and 0 stays reserved for
    // links not entered.
    FIndexGeneration = 1;
    for (ThxSpreadSheetHyperlink* link = FFirst; link; link = link->FNext) link->FIndexGeneration = 0;
  }
}

void ThxSpreadSheetHyperlinks::UpdateIndex()
{
  // Goes on after the link entered last, so appended links cost only their own entry. This holds
  // only while entered links keep their places, which is why changes among them drop the index.
  for (ThxSpreadSheetHyperlink* link = FIndexedLast ? FIndexedLast->FNext : FFirst; link; link = link->FNext) {
    const TIndexEntry entry{link, FIndexedCount++};
    link->FIndexGeneration = FIndexGeneration;
    FIndexedLast = link;
    // The cells Contains counts.
    const TRect area = link->Area();
    if (area.Right < area.Left || area.Bottom < area.Top) continue;
    // Counted in 64 bits, since the product can exceed an int. Columns 1 to 3 over rows 0 to 1
    // give 3 * 2 = 6 cells; above the limit the area is kept whole instead of cell by cell.
    if ((qint64(area.Right) - area.Left + 1) * (qint64(area.Bottom) - area.Top + 1) > IndexedCellsPerArea) {
      FAreaIndex.push_back(entry);
      continue;
    }
    // Writing over an earlier entry is intended: links are entered in chain order, so the later
    // link ends up holding the cell. The 64-bit counters can pass an end at the int maximum
    // without overflow.
    for (qint64 row = area.Top; row <= area.Bottom; ++row)
      for (qint64 column = area.Left; column <= area.Right; ++column) FCellIndex[LinkCellKey(row, column)] = entry;
  }
}

ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::FindItem(int ARow, int AColumn)
{
  // No shortcut through the link found last: it holds this cell too when areas overlap, but a
  // later link may hold it as well and wins.
  UpdateIndex();
  // Suppose the cell map gives position 3 and large areas stand at 1 and 5. The scan from the back
  // tests 5, which wins if it contains the cell, and stops at 1, which could not win.
  const auto it = FCellIndex.find(LinkCellKey(ARow, AColumn));
  const TIndexEntry* found = it != FCellIndex.end() ? &it->second : nullptr;
  // A larger area wins only when it comes later in the chain.
  for (auto area = FAreaIndex.rbegin(); area != FAreaIndex.rend() && (!found || area->Position > found->Position); ++area)
    if (area->Link->Contains(ARow, AColumn)) {
      found = &*area;
      break;
    }
  return found ? found->Link : nullptr;
}

ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::FindItem(const QString& ACellReference)
{
  // Both start at -1, so a reference that leaves either one unset is rejected below.
  int row = -1, column = -1;
  hxSpreadSheetStringToCellReference(ACellReference, row, column);
  if (row < 0 || column < 0) throw EhxSpreadSheetError(shxErrorInvalidCellReference, {ACellReference});
  return FindItem(row, column);
}

// Ignores null and links of another list. Fonts are reset while the link still has its area, and
// the link leaves the chain before it is freed, as its neighbours point to it.
void ThxSpreadSheetHyperlinks::Delete(ThxSpreadSheetHyperlink* AHyperlink)
{
  if (!AHyperlink || AHyperlink->FOwner != this) return;
  ThxSpreadSheetViewUpdate update(FView);
  if (AHyperlink->IsHistoryAvailable()) AHyperlink->RecordHistoryChange(false);
  AHyperlink->ResetCellStyles();
  Extract(AHyperlink);
  delete AHyperlink;
  Changed();
}

void ThxSpreadSheetHyperlinks::Clear()
{
  // The outer update encloses those of the single deletions. Links of drawing objects go as well,
  // unlike in LoadFromStream.
  ThxSpreadSheetViewUpdate update(FView);
  while (FLast) Delete(FLast);
}

void ThxSpreadSheetHyperlinks::DeleteInArea(const TRect& AArea)
{
  ThxSpreadSheetViewUpdate update(FView);
  ThxSpreadSheetHyperlink* link = FFirst;
  while (link) {
    // Taken first, because Delete frees the link. The top left cell alone decides: a link over
    // B2:D4 goes with an area holding B2 and stays if the area holds just C3.
    ThxSpreadSheetHyperlink* next = link->FNext;
    const TRect area = link->Area();
    // The links of drawing objects cover no cells.
    if (link->IsAreaCorrect() && area.Left >= AArea.Left && area.Left <= AArea.Right && area.Top >= AArea.Top && area.Top <= AArea.Bottom)
      Delete(link);
    link = next;
  }
}

// Copies a link onto ATarget, or onto a new link at the end if it is null, and returns the link
// written to.
ThxSpreadSheetHyperlink* ThxSpreadSheetHyperlinks::AssignHyperlink(const ThxSpreadSheetHyperlink& ASource,
                                                                    ThxSpreadSheetHyperlink* ATarget)
{
  ThxSpreadSheetViewUpdate update(FView);
  const bool isNew = ATarget == nullptr;
  if (isNew) ATarget = Append();
  if (ATarget->IsHistoryAvailable()) ATarget->RecordHistoryChange(isNew);
  ATarget->Assign(ASource);
  // Assign copies the flags as they are; a tip flagged as assigned but empty is treated here as no
  // tip.
  if (ASource.ScreenTip().isEmpty()) ATarget->FData->AssignedValues.Exclude(havScreenTip);
  return ATarget;
}

void ThxSpreadSheetHyperlinks::Changed()
{
  // A view being destroyed gets no change notices, so links can still be freed at that stage.
  if (FView && !FView->IsDestroying()) FView->AddChanges({sscData, sscModified});
}

void ThxSpreadSheetHyperlinks::LoadFromStream(hxStreamReader& AReader)
{
  ThxSpreadSheetViewUpdate update(FView);
  // The links of drawing objects are read with their objects.
  for (ThxSpreadSheetHyperlink* link = FLast; link;) {
    ThxSpreadSheetHyperlink* prev = link->FPrev;
    // Delete also resets the fonts of the old links' cells. Links of drawing objects stay in the
    // chain, and the loaded ones are appended after them.
    if (!link->GetContainer()) Delete(link);
    link = prev;
  }
  const int count = AReader.ReadInteger();
  for (int i = 0; i < count; ++i) Append()->LoadFromStream(AReader);
  Changed();
}

// Reads the same data as LoadFromStream but takes the old links out directly, so cell fonts stay
// as they are and no history is recorded for them.
void ThxSpreadSheetHyperlinks::ReplaceFromStream(hxStreamReader& AReader)
{
  ThxSpreadSheetViewUpdate update(FView);
  for (ThxSpreadSheetHyperlink* link = FLast; link;) {
    ThxSpreadSheetHyperlink* prev = link->FPrev;
    if (!link->GetContainer()) {
      Extract(link);
      delete link;
    }
    link = prev;
  }
  const int count = AReader.ReadInteger();
  for (int i = 0; i < count; ++i) Append()->LoadFromStream(AReader);
  Changed();
}

void ThxSpreadSheetHyperlinks::SaveToStream(hxStreamWriter& AWriter) const
{
  // The links of drawing objects are written with their objects.
  int count = 0;
  // The count comes before the links in the stream, hence a pass of its own. Both passes must use
  // the same test, or the reader would stop at the wrong place.
  for (const ThxSpreadSheetHyperlink* link = FFirst; link; link = link->FNext)
    if (!link->GetContainer()) ++count;
  AWriter.WriteInteger(count);
  for (const ThxSpreadSheetHyperlink* link = FFirst; link; link = link->FNext)
    if (!link->GetContainer()) link->SaveToStream(AWriter);
}
