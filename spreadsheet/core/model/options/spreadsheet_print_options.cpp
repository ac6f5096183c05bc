/*
 * Stores the print settings in groups and passes changes upward through callbacks. A leaf object
 * such as a text, the margins or a rectangle calls the handler its owning group gave it. The
 * group's Changed() then calls the handler given by the print options, which ends in
 * GroupChanged(). While a group is locked, that chain stops at the group, so bulk operations like
 * Assign and Reset can write many parts and report once after the lock is gone. Owned parts must
 * exist before InitialReset() runs, because Reset() dereferences them.
 */
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Group base

void ThxSpreadSheetTableViewOptionsPrintCustomPersistent::Changed()
{
  // A change made under a lock is dropped, not queued, so code that locks a group has to call
  // Changed() itself after unlocking if the owner should hear of it. An empty handler is allowed
  // and skipped, since calling an empty std::function throws.
  if (!IsChangeLocked() && FOnChange) FOnChange();
}

// Runs from the constructor body of each concrete group. At that point the virtual call to Reset()
// reaches that group's own override, which it would not do from the base constructor.
void ThxSpreadSheetTableViewOptionsPrintCustomPersistent::InitialReset()
{
  LockChanges();
  Reset();
  UnlockChanges();
}

namespace {

// Locks the changes of a group for a scope.
class TChangeLock {
public:
  explicit TChangeLock(ThxSpreadSheetTableViewOptionsPrintCustomPersistent& AGroup) : FGroup(AGroup) { FGroup.LockChanges(); }
  ~TChangeLock() { FGroup.UnlockChanges(); }
  // A copy would unlock a second time on destruction and could cancel a lock held by an outer
  // scope.
  TChangeLock(const TChangeLock&) = delete;
  TChangeLock& operator=(const TChangeLock&) = delete;

private:
  ThxSpreadSheetTableViewOptionsPrintCustomPersistent& FGroup;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header and footer

ThxSpreadSheetTableViewOptionsPrintHeaderFooterText::ThxSpreadSheetTableViewOptionsPrintHeaderFooterText(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooterText::SetValues(int AIndex, const QString& AValue)
{
  // AIndex must be 0, 1 or 2, as the array access does no range check.
  FValues[std::size_t(AIndex)] = AValue;
  // Set for an empty string too, so a section explicitly written as empty counts as assigned.
  FAssigned = true;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooterText::Assign(const ThxSpreadSheetTableViewOptionsPrintHeaderFooterText& ASource)
{
  if (&ASource == this) return;
  {
    // Without the lock, the three SetValues() calls below would each notify the owner.
    TChangeLock lock(*this);
    for (int i = 0; i < 3; ++i) SetValues(i, ASource.Values(i));
    // Has to follow the loop, because SetValues() sets the flag. Copying an unassigned source
    // writes three empty strings, which turns FAssigned to true, and this line brings it back to
    // false.
    FAssigned = ASource.Assigned();
  }
  // Sits outside the block so that the lock is already released. Inside it, the call would be
  // swallowed.
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooterText::Reset()
{
  for (QString& value : FValues) value.clear();
  FAssigned = false;
  Changed();
}

ThxSpreadSheetTableViewOptionsPrintHeaderFooter::ThxSpreadSheetTableViewOptionsPrintHeaderFooter(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  // The handler captures this, which stays valid because the group owns the texts and cannot be
  // copied. A text's change goes through this group's Changed(), so locking the group also
  // silences its six texts.
  auto textChanged = [this] { Changed(); };
  FCommonFooter = std::make_unique<TText>(textChanged);
  FCommonHeader = std::make_unique<TText>(textChanged);
  FEvenPagesFooter = std::make_unique<TText>(textChanged);
  FEvenPagesHeader = std::make_unique<TText>(textChanged);
  FFirstPageFooter = std::make_unique<TText>(textChanged);
  FFirstPageHeader = std::make_unique<TText>(textChanged);
  // Reset() locks again inside this call, taking the count from 0 to 1 to 2 and back to 1. Its
  // closing Changed() therefore still finds the group locked, which is why the lock is a counter
  // and not a flag.
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooter::SetAlignWithMargins(ThxDefaultBoolean AValue)
{
  if (FAlignWithMargins == AValue) return;
  FAlignWithMargins = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooter::SetScaleWithDocument(ThxDefaultBoolean AValue)
{
  if (FScaleWithDocument == AValue) return;
  FScaleWithDocument = AValue;
  Changed();
}

bool ThxSpreadSheetTableViewOptionsPrintHeaderFooter::Assigned() const
{
  // Computed on demand from the parts, with no flag of its own to keep in step. Setting a switch
  // back to bDefault can make the group unassigned again.
  return FAlignWithMargins != bDefault || FScaleWithDocument != bDefault || FCommonFooter->Assigned() ||
         FCommonHeader->Assigned() || FEvenPagesFooter->Assigned() || FEvenPagesHeader->Assigned() ||
         FFirstPageFooter->Assigned() || FFirstPageHeader->Assigned();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooter::Assign(const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& ASource)
{
  if (&ASource == this) return;
  {
    // Locks this group but not the texts. They still call their handler, and the call ends at this
    // group's Changed().
    TChangeLock lock(*this);
    SetAlignWithMargins(ASource.AlignWithMargins());
    SetScaleWithDocument(ASource.ScaleWithDocument());
    FCommonFooter->Assign(ASource.CommonFooter());
    FCommonHeader->Assign(ASource.CommonHeader());
    FEvenPagesFooter->Assign(ASource.EvenPagesFooter());
    FEvenPagesHeader->Assign(ASource.EvenPagesHeader());
    FFirstPageFooter->Assign(ASource.FirstPageFooter());
    FFirstPageHeader->Assign(ASource.FirstPageHeader());
  }
  // Reported once even when the source held the same values, as no comparison is made across the
  // whole group.
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintHeaderFooter::Reset()
{
  {
    // The six text resets below would otherwise reach the owner one by one.
    TChangeLock lock(*this);
    FAlignWithMargins = bDefault;
    FScaleWithDocument = bDefault;
    for (TText* text : {FCommonFooter.get(), FCommonHeader.get(), FEvenPagesFooter.get(), FEvenPagesHeader.get(),
                        FFirstPageFooter.get(), FFirstPageHeader.get()})
      text->Reset();
  }
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Page

ThxSpreadSheetTableViewOptionsPrintPageMargins::ThxSpreadSheetTableViewOptionsPrintPageMargins(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintPageMargins::SetValues(int AIndex, double AValue)
{
  // A margin of 0 also marks the group assigned, which keeps "set to 0" apart from "not given".
  // AIndex must be one of the mi constants, 0 to 5, as the access is not range checked.
  FAssigned = true;
  FValues[std::size_t(AIndex)] = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPageMargins::Assign(const ThxSpreadSheetTableViewOptionsPrintPageMargins& ASource)
{
  if (&ASource == this) return;
  // Copies the fields directly instead of using SetValues(), so the flag is not disturbed and no
  // lock is needed for a single notification.
  FValues = ASource.FValues;
  FAssigned = ASource.FAssigned;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPageMargins::Reset()
{
  FValues.fill(0);
  FAssigned = false;
  Changed();
}

ThxSpreadSheetTableViewOptionsPrintPagePaper::ThxSpreadSheetTableViewOptionsPrintPagePaper(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintPagePaper::SetCustomSize(const QPointF& AValue)
{
  // Writing an equal size leaves FAssigned and FSizeID as they were.
  if (FCustomSize == AValue) return;
  FCustomSize = AValue;
  FAssigned = true;
  // A new custom size discards the size number, so the order of calls matters: SetSizeID(256)
  // followed by a new custom size ends with 0, while the reverse order keeps 256.
  FSizeID = 0;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPagePaper::SetSizeID(int AValue)
{
  FAssigned = true;
  // The custom number is tested first because clamping would turn 256 into 118. Other values are
  // forced into range: 300 becomes 118 and -5 becomes 0.
  FSizeID = AValue == CustomSizeID ? AValue : std::clamp(AValue, 0, MaxSizeID);
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPagePaper::Assign(const ThxSpreadSheetTableViewOptionsPrintPagePaper& ASource)
{
  if (&ASource == this) return;
  // The setters are avoided here, since SetCustomSize() would zero the size number and both can
  // set FAssigned regardless of the source.
  FCustomSize = ASource.FCustomSize;
  FSizeID = ASource.FSizeID;
  FAssigned = ASource.FAssigned;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPagePaper::Reset()
{
  FCustomSize = QPointF(0, 0);
  FSizeID = 0;
  FAssigned = false;
  Changed();
}

ThxSpreadSheetTableViewOptionsPrintPage::ThxSpreadSheetTableViewOptionsPrintPage(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  FMargins = std::make_unique<ThxSpreadSheetTableViewOptionsPrintPageMargins>([this] { Changed(); });
  FPaper = std::make_unique<ThxSpreadSheetTableViewOptionsPrintPagePaper>([this] { Changed(); });
  // Comes after both parts are created, because Reset() calls into the paper and the margins.
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintPage::SetFirstPageNumber(quint32 AValue)
{
  if (FFirstPageNumber == AValue) return;
  FFirstPageNumber = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::SetFitToHeight(quint32 AValue)
{
  // There is no early return for an equal value, because writing the same page count must still
  // switch the scale mode. SetFitToWidth() and SetScale() follow the same rule.
  FFitToHeight = AValue;
  FScaleMode = oppsmFitToPage;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::SetFitToWidth(quint32 AValue)
{
  FFitToWidth = AValue;
  FScaleMode = oppsmFitToPage;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::SetOrientation(ThxSpreadSheetTableViewOptionsPrintPageOrientation AValue)
{
  if (FOrientation == AValue) return;
  FOrientation = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::SetScale(int AValue)
{
  // Out-of-range percentages are pulled to the nearest limit without an error: 5 becomes 10 and
  // 500 becomes 400.
  FScale = std::clamp(AValue, MinScale, MaxScale);
  FScaleMode = oppsmAdjustToScale;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::SetScaleMode(ThxSpreadSheetTableViewOptionsPrintPageScaleMode AValue)
{
  // Changes the mode alone. The scale and both page counts keep their values, so switching back
  // finds them again.
  if (FScaleMode == AValue) return;
  FScaleMode = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::Assign(const ThxSpreadSheetTableViewOptionsPrintPage& ASource)
{
  if (&ASource == this) return;
  {
    TChangeLock lock(*this);
    // The fit setters and SetScale() each overwrite the scale mode as a side effect, so
    // SetScaleMode() has to stay last. With a source of width 1, scale 100 and oppsmFitToPage, the
    // mode becomes oppsmFitToPage, then oppsmAdjustToScale at SetScale(), and finally
    // oppsmFitToPage again.
    SetFitToHeight(ASource.FitToHeight());
    SetFitToWidth(ASource.FitToWidth());
    SetOrientation(ASource.Orientation());
    SetFirstPageNumber(ASource.FirstPageNumber());
    FMargins->Assign(ASource.Margins());
    FPaper->Assign(ASource.Paper());
    SetScale(ASource.Scale());
    SetScaleMode(ASource.ScaleMode());
  }
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPage::Reset()
{
  {
    TChangeLock lock(*this);
    // Writes the fields directly, because SetScale(100) would leave the mode at oppsmAdjustToScale
    // instead of the default.
    FScale = 100;
    FFitToHeight = 0;
    FFitToWidth = 0;
    FScaleMode = oppsmDefault;
    FOrientation = oppoDefault;
    FFirstPageNumber = 0;
    FPaper->Reset();
    FMargins->Reset();
  }
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Pagination

ThxSpreadSheetTableViewOptionsPrintPagination::ThxSpreadSheetTableViewOptionsPrintPagination(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintPagination::SetColumnPageBreaks(const TBreaks& AValue)
{
  // Vectors compare element by element in order, so {5, 10} and {10, 5} count as different. The
  // list is stored as given, without sorting or removing duplicates.
  if (FColumnPageBreaks == AValue) return;
  FColumnPageBreaks = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPagination::SetRowPageBreaks(const TBreaks& AValue)
{
  if (FRowPageBreaks == AValue) return;
  FRowPageBreaks = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPagination::Assign(const ThxSpreadSheetTableViewOptionsPrintPagination& ASource)
{
  if (&ASource == this) return;
  {
    // Merges the notifications of the two setters into the one below.
    TChangeLock lock(*this);
    SetColumnPageBreaks(ASource.ColumnPageBreaks());
    SetRowPageBreaks(ASource.RowPageBreaks());
  }
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintPagination::Reset()
{
  // Clearing the lists directly bypasses the setters, so one notification results without a lock,
  // even if both lists were already empty.
  FColumnPageBreaks.clear();
  FRowPageBreaks.clear();
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Printing

ThxSpreadSheetTableViewOptionsPrintPrinting::ThxSpreadSheetTableViewOptionsPrintPrinting(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintPrinting::Assign(const ThxSpreadSheetTableViewOptionsPrintPrinting& ASource)
{
  // Plain field copies, so assigning the group to itself is harmless and needs no check.
  FBlackAndWhite = ASource.FBlackAndWhite;
  FCopies = ASource.FCopies;
  FDraft = ASource.FDraft;
  FHorizontalCentered = ASource.FHorizontalCentered;
  FPageOrder = ASource.FPageOrder;
  FVerticalCentered = ASource.FVerticalCentered;
}

void ThxSpreadSheetTableViewOptionsPrintPrinting::Reset()
{
  FBlackAndWhite = bDefault;
  FDraft = bDefault;
  FHorizontalCentered = bDefault;
  FVerticalCentered = bDefault;
  FCopies = 0;
  FPageOrder = opppDefault;
}

// ---------------------------------------------------------------------------------------------
// Source

void ThxSpreadSheetTableViewOptionsPrintRect::SetAssigned(bool AValue)
{
  // Setting the flag on a rectangle still at its default makes it a given range covering the
  // single cell at column 0, row 0.
  if (FAssigned == AValue) return;
  FAssigned = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintRect::SetRect(const TRect& AValue)
{
  // Equality alone is not enough to skip: the first write of (0, 0, 0, 0) matches the default but
  // must still set the flag.
  if (FRect == AValue && FAssigned) return;
  FRect = AValue;
  FAssigned = true;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintRect::Assign(const ThxSpreadSheetTableViewOptionsPrintRect& ASource)
{
  if (&ASource == this) return;
  if (FRect == ASource.FRect && FAssigned == ASource.FAssigned) return;
  // Copied past SetRect(), which would mark the target assigned even when the source is not.
  FRect = ASource.FRect;
  FAssigned = ASource.FAssigned;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintRect::Reset()
{
  // Stays silent, so the caller reports the change, as the Reset() of the source group does.
  FRect = TRect();
  FAssigned = false;
}

ThxSpreadSheetTableViewOptionsPrintSource::ThxSpreadSheetTableViewOptionsPrintSource(TNotifyEvent AOnChange)
  : ThxSpreadSheetTableViewOptionsPrintCustomPersistent(std::move(AOnChange))
{
  // Rectangles have no lock of their own and depend on this group's Changed() to hold back their
  // notifications.
  FArea = std::make_unique<TRectOption>([this] { Changed(); });
  FColumnsToRepeat = std::make_unique<TRectOption>([this] { Changed(); });
  FRowsToRepeat = std::make_unique<TRectOption>([this] { Changed(); });
  InitialReset();
}

void ThxSpreadSheetTableViewOptionsPrintSource::SetCellComments(ThxSpreadSheetTableViewOptionsPrintSourceCellComments AValue)
{
  if (FCellComments == AValue) return;
  FCellComments = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintSource::SetErrorIndication(ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication AValue)
{
  if (FErrorIndication == AValue) return;
  FErrorIndication = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintSource::SetGridLines(ThxDefaultBoolean AValue)
{
  if (FGridLines == AValue) return;
  FGridLines = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintSource::SetHeaders(ThxDefaultBoolean AValue)
{
  if (FHeaders == AValue) return;
  FHeaders = AValue;
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintSource::Assign(const ThxSpreadSheetTableViewOptionsPrintSource& ASource)
{
  if (&ASource == this) return;
  {
    // Covers the three rectangles as well as the setters, since all of them report through this
    // group.
    TChangeLock lock(*this);
    FArea->Assign(ASource.Area());
    FRowsToRepeat->Assign(ASource.RowsToRepeat());
    SetCellComments(ASource.CellComments());
    FColumnsToRepeat->Assign(ASource.ColumnsToRepeat());
    SetErrorIndication(ASource.ErrorIndication());
    SetGridLines(ASource.GridLines());
    SetHeaders(ASource.Headers());
  }
  Changed();
}

void ThxSpreadSheetTableViewOptionsPrintSource::Reset()
{
  // No lock is needed here: the rectangles reset without notifying and the other fields are
  // written directly.
  FArea->Reset();
  FRowsToRepeat->Reset();
  FColumnsToRepeat->Reset();
  FCellComments = psccNone;
  FErrorIndication = pseiDefault;
  FGridLines = bDefault;
  FHeaders = bDefault;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// The print options

ThxSpreadSheetTableViewOptionsPrint::ThxSpreadSheetTableViewOptionsPrint(ThxSpreadSheetCustomView* AView)
  : ThxSpreadSheetCustomViewOptions(AView)
{
  // Each group keeps its own copy of this handler. Building the groups does not trigger it,
  // because they apply their defaults while locked.
  auto changed = [this] { GroupChanged(); };
  FHeaderFooter = std::make_unique<ThxSpreadSheetTableViewOptionsPrintHeaderFooter>(changed);
  FPage = std::make_unique<ThxSpreadSheetTableViewOptionsPrintPage>(changed);
  FPagination = std::make_unique<ThxSpreadSheetTableViewOptionsPrintPagination>(changed);
  FPrinting = std::make_unique<ThxSpreadSheetTableViewOptionsPrintPrinting>(changed);
  FSource = std::make_unique<ThxSpreadSheetTableViewOptionsPrintSource>(changed);
}

ThxSpreadSheetTableViewOptionsPrint::~ThxSpreadSheetTableViewOptionsPrint() = default;

void ThxSpreadSheetTableViewOptionsPrint::SetHeaderFooter(const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& AValue)
{
  // Copies the values into the group already owned, so references obtained from HeaderFooter()
  // stay valid. Passing that same group back does nothing.
  FHeaderFooter->Assign(AValue);
}

void ThxSpreadSheetTableViewOptionsPrint::SetPage(const ThxSpreadSheetTableViewOptionsPrintPage& AValue) { FPage->Assign(AValue); }

void ThxSpreadSheetTableViewOptionsPrint::SetPagination(const ThxSpreadSheetTableViewOptionsPrintPagination& AValue)
{
  FPagination->Assign(AValue);
}

void ThxSpreadSheetTableViewOptionsPrint::SetPrinting(const ThxSpreadSheetTableViewOptionsPrintPrinting& AValue)
{
  FPrinting->Assign(AValue);
}

void ThxSpreadSheetTableViewOptionsPrint::SetSource(const ThxSpreadSheetTableViewOptionsPrintSource& AValue) { FSource->Assign(AValue); }

TRect ThxSpreadSheetTableViewOptionsPrint::PrintArea() const
{
  // An unassigned rectangle reads (0, 0, 0, 0), which is also the valid area A1. Returning the
  // invalid area lets callers tell "no print area" from that cell.
  return FSource->Area().Assigned() ? FSource->Area().Rect() : hxSpreadSheetInvalidArea();
}

namespace {
// Pairs BeginUpdate() with EndUpdate() for a scope, also when an exception leaves it early. The
// destructor is noexcept(false) because destructors are noexcept by default, and an exception from
// EndUpdate() would then end the program.
struct TOptionsUpdate {
  explicit TOptionsUpdate(ThxSpreadSheetCustomViewOptions& AOptions) : Options(AOptions) { Options.BeginUpdate(); }
  ~TOptionsUpdate() noexcept(false) { Options.EndUpdate(); }
  ThxSpreadSheetCustomViewOptions& Options;
};
}  // namespace

void ThxSpreadSheetTableViewOptionsPrint::Assign(const ThxSpreadSheetTableViewOptionsPrint& ASource)
{
  if (&ASource == this) return;
  // Must be a named object, as an unnamed temporary would end the update at once. Four of the
  // groups below each report a change, the printing group reports none, and the calls arrive
  // between BeginUpdate() and EndUpdate().
  TOptionsUpdate update(*this);
  FHeaderFooter->Assign(ASource.HeaderFooter());
  FPage->Assign(ASource.Page());
  FPagination->Assign(ASource.Pagination());
  FPrinting->Assign(ASource.Printing());
  FSource->Assign(ASource.Source());
}

void ThxSpreadSheetTableViewOptionsPrint::Reset()
{
  // Holds the update open until all five groups are back at their defaults, so EndUpdate() runs
  // with the complete new state in place.
  TOptionsUpdate update(*this);
  FHeaderFooter->Reset();
  FPage->Reset();
  FPagination->Reset();
  FPrinting->Reset();
  FSource->Reset();
}
