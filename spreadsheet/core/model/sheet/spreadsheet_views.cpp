/*
 * Collects the changes made to a sheet and turns them into formula, layout and repaint work.
 * Options gather changes under their own lock and hand them to the sheet, which adds them to
 * FChanges; CheckChanges starts ProcessChanges once neither sheet nor control is locked and no
 * formulas are being calculated. An active sheet is then laid out at once, while another is only
 * marked dirty until Validate. Initialize has to run before the options, view info or controller
 * are used, because the constructor does not create them. Layout and mouse handling work in
 * unzoomed units, and InvalidateRect converts back.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Options

void ThxSpreadSheetCustomViewOptions::EndUpdate()
{
  // A surplus EndUpdate is ignored, so the counter cannot go negative and spoil the next lock.
  if (FLockCount <= 0) return;
  if (--FLockCount == 0 && !FChanges.Empty()) DoChanged();
}

void ThxSpreadSheetCustomViewOptions::Changed(ThxSpreadSheetChanges AChanges)
{
  if (AChanges.Empty()) return;
  FChanges += AChanges;
  // Each non-empty set of option changes also carries sscModified, so callers need not add it.
  FChanges.Include(sscModified);
  if (!IsLocked()) DoChanged();
}

void ThxSpreadSheetCustomViewOptions::ChangeScale(int, int) {}

void ThxSpreadSheetCustomViewOptions::DoChanged()
{
  // FChanges is emptied before the view is told, so a change raised during its reaction starts a
  // new set and is neither lost nor sent twice.
  const ThxSpreadSheetChanges changes = std::exchange(FChanges, ThxSpreadSheetChanges());
  if (FView) FView->AddChanges(changes);
}

// ---------------------------------------------------------------------------------------------
// Controllers

ThxSpreadSheetCustomController::~ThxSpreadSheetCustomController() = default;

TPoint ThxSpreadSheetCustomController::ToUnzoomed(const TPoint& P) const
{
  const int zoom = GetZoomFactor();
  // At zoom 150 a point at 300 becomes 200. A zoom of zero or less would be no usable divisor, so
  // the point passes unchanged.
  if (zoom == 100 || zoom <= 0) return P;
  return {MulDiv(P.X, 100, zoom), MulDiv(P.Y, 100, zoom)};
}

void ThxSpreadSheetCustomController::DoMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P)
{
  MouseDown(AButton, AShift, ToUnzoomed(P));
}

void ThxSpreadSheetCustomController::DoMouseMove(Qt::KeyboardModifiers AShift, const TPoint& P)
{
  MouseMove(AShift, ToUnzoomed(P));
}

void ThxSpreadSheetCustomController::DoMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P)
{
  MouseUp(AButton, AShift, ToUnzoomed(P));
}

bool ThxSpreadSheetCustomController::DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, const TPoint& P)
{
  return MouseWheel(AShift, AWheelDelta, ToUnzoomed(P));
}

ThxCustomSpreadSheet* ThxSpreadSheetCustomViewController::GetSpreadSheet() const
{
  return FView ? FView->SpreadSheet() : nullptr;
}

int ThxSpreadSheetCustomViewController::GetZoomFactor() const { return FView ? FView->GetZoomFactor() : 100; }

// ---------------------------------------------------------------------------------------------
// View info

ThxSpreadSheetCustomViewViewInfo::ThxSpreadSheetCustomViewViewInfo(ThxSpreadSheetCustomView* AView)
  : ThxSpreadSheetViewPersistentObject(AView)
{
}

ThxSpreadSheetCustomViewViewInfo::~ThxSpreadSheetCustomViewViewInfo() = default;

std::unique_ptr<ThxSpreadSheetCustomViewPainter> ThxSpreadSheetCustomViewViewInfo::CreatePainter()
{
  return std::make_unique<ThxSpreadSheetCustomViewPainter>(FView);
}

// Rounds up so that a partly covered unit still counts: 100 at zoom 150 gives 66.67 and so 67. The
// single-precision factor lies slightly above 2/3, so 300 at the same zoom gives 201, not 200.
int ThxSpreadSheetCustomViewViewInfo::UnzoomedCeil(int AValue, int AZoom)
{
  // Only the factor is rounded to single precision; the product is taken at full precision.
  const float factor = 100.0f / float(AZoom);
  return int(std::ceil(double(AValue) * double(factor)));
}

void ThxSpreadSheetCustomViewViewInfo::Calculate()
{
  // The painter is created on the first calculation and then reused; its cache is flushed because
  // it may belong to the previous layout.
  if (!FPainter) FPainter = CreatePainter();
  FPainter->FlushCache();
  FIsRightToLeftLayout = false;
  // Cleared before the work starts, so a Validate call made during the calculation does not start
  // another one.
  FIsDirty = false;
  ++FCalculateCount;
  FBounds = FView->Bounds();
  const int zoom = FView->GetZoomFactor();
  if (zoom != 100 && zoom > 0) {
    // Only the far sides are converted; Left and Top stay as the view gave them.
    FBounds.Right = UnzoomedCeil(FBounds.Right, zoom);
    FBounds.Bottom = UnzoomedCeil(FBounds.Bottom, zoom);
  }
  BeforeCalculate();
  try {
    Clear();
    InitViewParams();
    DoCalculate();
  } catch (...) {
    // The closing step also runs when the calculation throws, and the exception then travels on to
    // the caller.
    AfterCalculate();
    throw;
  }
  AfterCalculate();
}

void ThxSpreadSheetCustomViewViewInfo::AfterCalculate()
{
  // Runs after the layout because it mirrors finished positions. Calculate has already reset the
  // flag, so a left-to-right view can leave at once.
  if (!FView->IsRightToLeft()) return;
  FIsRightToLeftLayout = true;
  const TRect& client = FView->SpreadSheet()->ClientBounds();
  const int zoom = FView->GetZoomFactor();
  // The mirror area is the control's client area, brought to the same unzoomed units as the layout
  // it is applied to.
  TRect bounds = client;
  if (zoom != 100 && zoom > 0) {
    bounds.Right = UnzoomedCeil(bounds.Right, zoom);
    bounds.Bottom = UnzoomedCeil(bounds.Bottom, zoom);
  }
  RightToLeftConversion(bounds);
}

int ThxSpreadSheetCustomViewViewInfo::GetVisibleEdge(int AEdge)
{
  static constexpr int firstScreen[6] = {0, 0, 12, 30, 0, 0};
  // An index outside 0..5 answers 0 instead of reading past the table.
  return AEdge >= 0 && AEdge < 6 ? firstScreen[AEdge] : 0;
}

void ThxSpreadSheetCustomViewViewInfo::Recalculate()
{
  Calculate();
  if (FView->Active()) FView->Invalidate();
}

void ThxSpreadSheetCustomViewViewInfo::Validate()
{
  // Layout put off while the sheet was inactive is done here, and a view info that is not dirty
  // costs nothing.
  if (FIsDirty) Calculate();
}

void ThxSpreadSheetCustomViewViewInfo::SetIsDirty(bool AValue)
{
  // The two values are not symmetric: true only marks the layout for later, while false calculates
  // and repaints at once. Calculate clears the flag itself.
  if (AValue) {
    FIsDirty = true;
    return;
  }
  Calculate();
  FView->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Sheet base

ThxSpreadSheetCustomView::ThxSpreadSheetCustomView(ThxCustomSpreadSheet* AOwner)
  : ThxSpreadSheetPersistentObject(AOwner), FReferenceLinkHost(ThxSpreadSheetObjectLink::Create(this))
{
}

ThxSpreadSheetCustomView::~ThxSpreadSheetCustomView()
{
  // Set first because it makes IsLocked true: changes raised while the parts are destroyed are
  // collected but not processed.
  FIsDestroying = true;
  if (FReferenceLinkHost) {
    FReferenceLinkHost->ReleaseObject();
    FReferenceLinkHost = nullptr;
  }
  DestroySubClasses();
}

void ThxSpreadSheetCustomView::Initialize()
{
  // FOptions doubles as the sign that the parts exist, so a second call does nothing. Creation is
  // kept out of the constructor, where a virtual call would not reach a derived sheet's factories.
  if (!FOptions) CreateSubClasses();
}

void ThxSpreadSheetCustomView::CreateSubClasses()
{
  FContainers = std::make_unique<ThxSpreadSheetContainers>(this);
  FOptions = CreateOptions();
  FViewInfo = CreateViewInfo();
  FController = CreateController();
}

void ThxSpreadSheetCustomView::DestroySubClasses()
{
  // The containers go while the view info, controller and options still exist; the options go
  // last.
  FContainers.reset();
  FViewInfo.reset();
  FController.reset();
  FOptions.reset();
}

std::unique_ptr<ThxSpreadSheetCustomViewController> ThxSpreadSheetCustomView::CreateController()
{
  return std::make_unique<ThxSpreadSheetCustomViewController>(this);
}

std::unique_ptr<ThxSpreadSheetCustomViewOptions> ThxSpreadSheetCustomView::CreateOptions()
{
  return std::make_unique<ThxSpreadSheetCustomViewOptions>(this);
}

std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> ThxSpreadSheetCustomView::CreateViewInfo()
{
  return std::make_unique<ThxSpreadSheetCustomViewViewInfo>(this);
}

void ThxSpreadSheetCustomView::Assign(const ThxSpreadSheetCustomView& ASource)
{
  // Going through the setters validates the copy: a caption already taken by another sheet of this
  // control is refused.
  SetCaption(ASource.Caption());
  SetVisible(ASource.Visible());
}

void ThxSpreadSheetCustomView::SetCaption(const QString& AValue)
{
  QString caption = AValue;
  // A file read keeps the names its formulas use, "Data'" too.
  hxSpreadSheetValidateViewCaption(caption, FSpreadSheet && FSpreadSheet->State().Contains(sssReading));
  // The comparison uses the validated caption, so input that is merely corrected back to the
  // current name raises nothing.
  if (hxSpreadSheetSameText(caption, FCaption)) return;
  const QString previous = FCaption;
  // Stored before the check because ValidateCaption reads FCaption; the handler below puts the old
  // name back if it throws.
  FCaption = caption;
  try {
    ValidateCaption();
  } catch (...) {
    FCaption = previous;
    throw;
  }
  if (FSpreadSheet) {
    // The old name is passed along because the sheet itself no longer has it.
    FSpreadSheet->SheetCaptionChanged(this, previous);
    FSpreadSheet->AddChanges({sscLayout, sscModified});
  }
}

void ThxSpreadSheetCustomView::ValidateCaption()
{
  // The sheet passes itself so that it is not taken for its own duplicate. The check precedes the
  // update of the escape flag, so after a refusal only the caption has to be restored.
  if (FSpreadSheet && FSpreadSheet->FindSheetByCaption(FCaption, this)) hxAbort();
  QString breakChars;
  if (FSpreadSheet) {
    const ThxSpreadSheetFormatSettings& settings = FSpreadSheet->FormatSettings();
    // The decimal separator counts as a break character too, so the answer depends on the
    // control's format settings.
    breakChars = settings.BreakChars() + settings.DecimalSeparator();
  }
  FIsCaptionMustBeEscaped = ThxSpreadSheetReferenceAsString::CheckIfViewNameMustBeEscaped(FCaption, breakChars);
}

void ThxSpreadSheetCustomView::SetVisible(bool AValue)
{
  if (FVisible == AValue) return;
  FVisible = AValue;
  if (FSpreadSheet) FSpreadSheet->SheetVisibilityChanged(this);
}

bool ThxSpreadSheetCustomView::Active() const { return FSpreadSheet && FSpreadSheet->ActiveSheet() == this; }

void ThxSpreadSheetCustomView::SetActive(bool AValue)
{
  // False is ignored: a sheet stops being active when the control makes another one active.
  if (AValue && FSpreadSheet) FSpreadSheet->SetActiveSheet(this);
}

int ThxSpreadSheetCustomView::Index() const { return FSpreadSheet ? FSpreadSheet->Sheets().IndexOf(this) : -1; }

void ThxSpreadSheetCustomView::SetIndex(int AValue)
{
  if (FSpreadSheet) FSpreadSheet->ChangeSheetIndex(this, AValue);
}

TRect ThxSpreadSheetCustomView::Bounds() const
{
  // A hidden sheet, or one without a control, reports -1 on each side; a visible one fills the
  // control's client area.
  if (!FVisible || !FSpreadSheet) return {-1, -1, -1, -1};
  return FSpreadSheet->ClientBounds();
}

ThxSpreadSheetCellStyles& ThxSpreadSheetCustomView::CellStyles() const { return FSpreadSheet->CellStyles(); }

int ThxSpreadSheetCustomView::ScaleFactor() const { return FSpreadSheet ? FSpreadSheet->ScaleFactor() : 100; }

// Here the zoom is the control's scale alone: a scale of 150 gives a zoom of 150.
int ThxSpreadSheetCustomView::GetZoomFactor() const { return MulDiv(100, ScaleFactor(), 100); }

void ThxSpreadSheetCustomView::ScaleFactorChanged(int AOld, int ANew)
{
  // The order is swapped on purpose: the new scale is the numerator, so going from 100 to 150
  // multiplies sizes by 150/100.
  if (FOptions) FOptions->ChangeScale(ANew, AOld);
}

void ThxSpreadSheetCustomView::EndUpdate()
{
  if (FLockCount <= 0) return;
  // Locks nest, and only the outermost EndUpdate looks at the collected changes.
  if (--FLockCount == 0) CheckChanges();
}

bool ThxSpreadSheetCustomView::IsLocked() const
{
  // The control's lock holds back its sheets too, so their changes wait until CheckChanges is
  // called again.
  return FLockCount > 0 || FIsDestroying || (FSpreadSheet && FSpreadSheet->IsLocked());
}

void ThxSpreadSheetCustomView::AddChanges(ThxSpreadSheetChanges AChanges)
{
  // Formulas are told at once, even under a lock; only the processing of the collected changes
  // waits.
  if (AChanges.Contains(sscData) && FSpreadSheet) FSpreadSheet->FormulaController().AllChanged();
  FChanges += AChanges;
  CheckChanges();
}

void ThxSpreadSheetCustomView::AddCellChanges(ThxSpreadSheetChanges AChanges, int ARow, int AColumn)
{
  // Only this one cell is reported, where AddChanges marks all formulas as changed.
  if (AChanges.Contains(sscData) && FSpreadSheet) FSpreadSheet->FormulaController().CellChanged(this, ARow, AColumn);
  FChanges += AChanges;
  CheckChanges();
}

void ThxSpreadSheetCustomView::CheckChanges()
{
  if (FChanges.Empty() || IsLocked()) return;
  // During a calculation the changes stay in FChanges, to be picked up by a later CheckChanges.
  if (FSpreadSheet && FSpreadSheet->FormulaController().IsCalculating()) return;
  ProcessChanges();
}

void ThxSpreadSheetCustomView::ProcessChanges()
{
  const ThxSpreadSheetChanges workbook = FChanges * hxSpreadSheetWorkbookChanges;
  if (!workbook.Empty()) {
    // Removed before forwarding, so a nested call does not forward the same changes again.
    FChanges -= workbook;
    FSpreadSheet->ForwardChanges(workbook);
  }
  // While the control is processing changes, the remaining ones stay with the sheet for a later
  // check.
  if (FSpreadSheet->ProcessingChanges()) return;
  if (FChanges.Contains(sscOptionsPrint)) {
    FChanges.Exclude(sscOptionsPrint);
    // Changed print options also need a new layout, so the block below runs in the same pass.
    FChanges.Include(sscLayout);
    FSpreadSheet->Listeners()->NotifyOptionsPrintChanged(this);
  }
  if (FChanges.Contains(sscLayout)) {
    // Taken out before the calculation, so a layout change raised meanwhile is kept as a new
    // request.
    FChanges.Exclude(sscLayout);
    if (Active())
      FViewInfo->Recalculate();
    else
      FViewInfo->SetIsDirty(true);
    FSpreadSheet->SheetLayoutChanged();
  }
}

void ThxSpreadSheetCustomView::Recalculate()
{
  // A request made under a lock is dropped, not remembered.
  if (IsLocked()) return;
  FController->FinishEditing();
  FViewInfo->UpdateState();
  if (FSpreadSheet) FSpreadSheet->DoSelectionChanged(this);
}

void ThxSpreadSheetCustomView::Invalidate() { InvalidateRect(FViewInfo->Bounds()); }

void ThxSpreadSheetCustomView::InvalidateRect(const TRect& R)
{
  if (!FVisible || !FSpreadSheet) return;
  const int zoom = GetZoomFactor();
  if (zoom == 100 || zoom <= 0) {
    FSpreadSheet->InvalidateRect(R);
    return;
  }
  // At zoom 150 the span 10..20 becomes 15..30. The extra unit around the result covers edges
  // moved by rounding.
  const TRect scaled(MulDiv(R.Left, zoom, 100), MulDiv(R.Top, zoom, 100), MulDiv(R.Right, zoom, 100),
                     MulDiv(R.Bottom, zoom, 100));
  FSpreadSheet->InvalidateRect(scaled.Inflated(1));
}

// ---------------------------------------------------------------------------------------------
// View list

int ThxSpreadSheetViewList::IndexOf(const ThxSpreadSheetCustomView* AView) const
{
  // From the end: the sheet asked for is most often the last (the one a reader has just added, the
  // next to go when every sheet goes), and a workbook of many sheets is built and cleared in time
  // that grows with their number.
  for (std::size_t i = FItems.size(); i-- > 0;)
    if (FItems[i].get() == AView) return int(i);
  return -1;
}

std::unique_ptr<ThxSpreadSheetCustomView> ThxSpreadSheetViewList::Extract(ThxSpreadSheetCustomView* AView)
{
  // Ownership passes to the caller, and destroying the result destroys the sheet. A sheet that is
  // not in the list gives null and leaves the list unchanged.
  const int index = IndexOf(AView);
  if (index < 0) return nullptr;
  std::unique_ptr<ThxSpreadSheetCustomView> result = std::move(FItems[std::size_t(index)]);
  FItems.erase(FItems.begin() + index);
  return result;
}

void ThxSpreadSheetViewList::Move(int ACurIndex, int ANewIndex)
{
  if (ACurIndex == ANewIndex) return;
  std::unique_ptr<ThxSpreadSheetCustomView> item = std::move(FItems[std::size_t(ACurIndex)]);
  FItems.erase(FItems.begin() + ACurIndex);
  // ANewIndex is the position after the removal: moving 0 to 2 in A, B, C first leaves B, C and
  // then gives B, C, A. Both indexes must be valid, as they are not checked here.
  FItems.insert(FItems.begin() + ANewIndex, std::move(item));
}

void ThxSpreadSheetViewList::AddChanges(ThxSpreadSheetChanges AChanges)
{
  for (int i = 0; i < Count(); ++i) GetItem(i)->AddChanges(AChanges);
}

void ThxSpreadSheetViewList::CheckChanges()
{
  // Gives each sheet another chance to process what a lock or a running calculation held back.
  for (int i = 0; i < Count(); ++i) GetItem(i)->CheckChanges();
}

void ThxSpreadSheetViewList::ClearModified()
{
  for (int i = 0; i < Count(); ++i) GetItem(i)->ClearModified();
}

void ThxSpreadSheetViewList::DataChanged()
{
  for (int i = 0; i < Count(); ++i) GetItem(i)->DataChanged();
}

// ---------------------------------------------------------------------------------------------
// Clipboard area

void ThxSpreadSheetClipboardArea::Initialize(ThxSpreadSheetCustomView* AView, const TRect& AArea)
{
  View = AView;
  Area = AArea;
  // Told last, so a layout calculated at once already sees the new view and area.
  if (View) View->LayoutChanged();
}

void ThxSpreadSheetClipboardArea::Reset()
{
  Area = {-1, -1, -1, -1};
  // The view is remembered and the fields are cleared first, so its new layout finds no clipboard
  // area. A repeated Reset has no view left to notify.
  ThxSpreadSheetCustomView* old = View;
  View = nullptr;
  if (old) old->LayoutChanged();
}
