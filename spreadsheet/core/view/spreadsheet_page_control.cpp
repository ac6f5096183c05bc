/*
 * Lays out, draws and runs the strip of sheet tabs. Calculate drops all elements and builds them
 * again from the workbook's visible sheets, the first shown index and the chosen buttons; drawing
 * and hit testing then work on that list. Mouse input finds its element through CalculateHitTest
 * and changes the active sheet, the scroll position, the bar's width or a sheet's place. Because a
 * new layout deletes the elements, a tab drag remembers the sheet and not its tab. OnChanged
 * reports that the layout is out of date, while OnInvalidate only asks for a repaint.
 */
#include "spreadsheet/core/view/spreadsheet_page_control.h"
#include "platform/widgets/unmirrored_canvas_scope.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

// ---------------------------------------------------------------------------------------------
// Elements

ThxSpreadSheetPageControlCellViewInfo::ThxSpreadSheetPageControlCellViewInfo(ThxSpreadSheetPageControl* AOwner, TKind AKind)
  : ThxSpreadSheetCellViewInfo(AOwner), FPageControl(AOwner), FKind(AKind)
{
  // A tab takes part in both stages because its state, and so the stage it belongs to, can change
  // after it is made; DoDraw picks the one that applies.
  FSupportedDrawingStages = AKind == kTab ? ThxSpreadSheetDrawingStages{dsFirst, dsSecond} : ThxSpreadSheetDrawingStages{dsFirst};
}

void ThxSpreadSheetPageControlCellViewInfo::SetState(TkxButtonState AValue)
{
  if (FState == AValue) return;
  FState = AValue;
  Invalidate();
}

void ThxSpreadSheetPageControlCellViewInfo::InvalidateRect(const TRect& R)
{
  if (FPageControl->OnInvalidate) FPageControl->OnInvalidate(R);
}

// The background sets its hit code but still returns false, unlike the elements that lie on it.
// Those clear pchBackground after setting their own code, so a point on a button or tab does not
// count as background too.
bool ThxSpreadSheetPageControlCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  if (!ThxSpreadSheetCellViewInfo::InitHitTest(AHitTest)) return false;
  switch (FKind) {
  case kBackground: AHitTest.SetHitCode(pchBackground, true); return false;
  case kButton: AHitTest.SetHitCode(pchButton, true); break;
  case kSplitter: AHitTest.SetHitCode(pchSplitter, true); break;
  case kTab: AHitTest.SetHitCode(pchPageTab, true); break;
  }
  AHitTest.SetHitCode(pchBackground, false);
  return true;
}

void ThxSpreadSheetPageControlCellViewInfo::UpdateState()
{
  // Disabled is set by the layout and stays until the next Calculate replaces the element;
  // hovering or pressing cannot lift it.
  if (FState == kxbsDisabled) return;
  ThxCustomSpreadSheet* spreadSheet = FPageControl->SpreadSheet();
  TkxButtonState state = kxbsNormal;
  const bool hit = FPageControl->HitTest().HitObject() == this;
  if (FKind == kTab) {
    // For a tab, pressed means that its sheet is the active one, whatever the mouse does. Hover is
    // suppressed during a drag.
    if (View == spreadSheet->ActiveSheet()) state = kxbsPressed;
    else if (hit && !FPageControl->IsDragging()) state = kxbsHot;
  } else if (hit) {
    // While the mouse holds one element, another one under the pointer stays normal instead of
    // turning hot.
    state = FPageControl->PressedObject() == this ? kxbsPressed : FPageControl->PressedObject() ? kxbsNormal : kxbsHot;
  }
  SetState(state);
}

void ThxSpreadSheetPageControlCellViewInfo::DoDraw(hxCanvas& ACanvas)
{
  ThxLookAndFeelPainter& painter = LookAndFeelPainter();
  switch (FKind) {
  case kBackground:
    painter.DrawScrollBarBackground(ACanvas, FBounds);
    break;
  case kSplitter:
    painter.DrawScaledScrollBarSplitter(ACanvas, FBounds, FState);
    // Takes the splitter out of the clip region, so that elements drawn after it cannot paint over
    // it.
    ACanvas.ExcludeClipRect(FBounds);
    break;
  case kButton: {
    // A pressed button keeps the hot face; the press shows only in the glyph, which moves one
    // pixel right and down.
    painter.DrawNavigatorScaledButton(ACanvas, FBounds, clDefault, FState == kxbsPressed ? kxbsHot : FState);
    painter.DrawNavigatorBorder(ACanvas, FBounds);
    static constexpr ThxNavigatorGlyph glyphs[] = {ngFirst, ngPrev, ngNext, ngLast, ngNew};
    TRect glyph = FBounds;
    if (FState == kxbsPressed) glyph = glyph.Offset(1, 1);
    painter.DrawNavigatorGlyph(ACanvas, glyph, glyphs[ButtonType], FState != kxbsDisabled);
    break;
  }
  case kTab: {
    const bool active = FState == kxbsPressed;
    // Inactive tabs in the first stage, the active one in the second (it lies on top).
    if ((FDrawingStage == dsSecond) != active) return;
    painter.DrawNavigatorScaledButton(ACanvas, FBounds, clDefault, FState);
    painter.DrawNavigatorBorder(ACanvas, FBounds);
    if (active) ACanvas.FillRect(TRect(FBounds.Left + 1, FBounds.Top, FBounds.Right - 1, FBounds.Top + 1), painter.ActiveTabColor());
    ThxCanvasFont font;
    font.Name = QStringLiteral("Calibri");
    font.Size = 10;
    if (active) font.Style.Include(fsBold);
    font.Color = painter.NavigatorButtonTextColor(kxbsNormal);
    ACanvas.SetFont(font);
    // The margins match the measuring: 10 pixels on each side are the 20 that MeasureTab adds to
    // the caption's width, and 4 above and below are the 8 in MeasureHeight.
    const TRect captionBounds = FBounds.Inflated(-10, -4);
    const ThxUnmirroredCanvasScope unmirrored(ACanvas, captionBounds);
    ACanvas.DrawText(captionBounds, View ? View->Caption() : QString(), unmirrored.Flags({ctfBottom}));
    break;
  }
  }
}

// ---------------------------------------------------------------------------------------------
// The bar

ThxSpreadSheetPageControl::ThxSpreadSheetPageControl(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}
ThxSpreadSheetPageControl::~ThxSpreadSheetPageControl() = default;

void ThxSpreadSheetPageControl::Changed()
{
  if (OnChanged) OnChanged();
}

void ThxSpreadSheetPageControl::SetButtons(ThxSpreadSheetPageControlButtons AValue)
{
  if (FButtons == AValue) return;
  FButtons = AValue;
  Changed();
}

// Scrolls the tabs and lays the bar out at once, which deletes every element; a caller must not
// use an element pointer after this. The upper limit is the page count itself, so the index can
// stand one past the last page, where no tab shows.
void ThxSpreadSheetPageControl::SetFirstVisiblePageIndex(int AValue)
{
  AValue = std::clamp(AValue, 0, VisiblePageCount());
  if (FFirstVisiblePageIndex == AValue) return;
  FFirstVisiblePageIndex = AValue;
  Calculate(FBounds, FWithSplitter);
  Changed();
}

bool ThxSpreadSheetPageControl::Visible() const { return FSpreadSheet->OptionsView().SheetTabs(); }

void ThxSpreadSheetPageControl::SetVisible(bool AValue)
{
  if (Visible() == AValue) return;
  FSpreadSheet->OptionsView().SetSheetTabs(AValue);
  Changed();
}

void ThxSpreadSheetPageControl::SetWidth(int AValue)
{
  AValue = std::max(0, AValue);
  if (FWidth == AValue) return;
  FWidth = AValue;
  Changed();
}

int ThxSpreadSheetPageControl::VisiblePageCount() const { return FSpreadSheet->VisibleSheetCount(); }

ThxSpreadSheetCustomView* ThxSpreadSheetPageControl::GetVisiblePage(int AIndex) const { return FSpreadSheet->VisibleSheet(AIndex); }

ThxCanvasFont ThxSpreadSheetPageControl::Font(bool ABold) const
{
  ThxCanvasFont font = hxCanvasFontOf(FSpreadSheet->Styles().GetPageControlStyle().Font, clBlack);
  font.Size = 10;
  if (ABold) font.Style.Include(fsBold);
  return font;
}

// The height is measured with the bold font of the active tab, so the strip need not grow when
// another sheet becomes active. A hidden bar still reports the size grip's height.
int ThxSpreadSheetPageControl::MeasureHeight() const
{
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  int height = painter.SizeGripSize();
  if (Visible()) {
    hxCanvas& canvas = hxScreenCanvas();
    canvas.SetFont(Font(true));
    height = std::max({height, painter.NavigatorButtonMinHeight(), canvas.TextHeight(QStringLiteral("Zq")) + 8});
  }
  return height;
}

// Without a scroll bar the tabs get the whole client width. Otherwise a width of 0 means the
// automatic share, for example 600 of 900, and a set width is cut so that four size grips remain:
// with a grip of 17 and a client width of 900, at most 832.
int ThxSpreadSheetPageControl::MeasureWidth(int AClientWidth, bool AHorzScrollBarVisible) const
{
  if (!Visible()) return 0;
  if (!AHorzScrollBarVisible) return AClientWidth;
  if (FWidth == 0) return MulDiv(AClientWidth, 2, 3);
  return std::max(0, std::min(FWidth, AClientWidth - 4 * hxLookAndFeelPainter().SizeGripSize()));
}

int ThxSpreadSheetPageControl::MeasureTab(ThxSpreadSheetCustomView* AView) const
{
  hxCanvas& canvas = hxScreenCanvas();
  // The active sheet's caption is measured in bold, so tab widths depend on which sheet is active
  // when the layout runs.
  canvas.SetFont(Font(AView == FSpreadSheet->ActiveSheet()));
  return canvas.TextWidth(AView->Caption()) + 20;
}

bool ThxSpreadSheetPageControl::CanChangeStructure() const { return !FSpreadSheet->OptionsBehavior().Protected(); }

// R serves as a pen: the new button starts at R.Right and moves it to its own right edge. A button
// that is not in FButtons leaves R alone, so the next element closes the gap.
void ThxSpreadSheetPageControl::AddButton(TRect& R, ThxSpreadSheetPageControlButton AButton)
{
  if (!FButtons.Contains(AButton)) return;
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  const int size = painter.NavigatorButtonMinHeight();
  TRect b(R.Right, FBounds.Top, R.Right + size, FBounds.Bottom);
  // Neighbours share a border where the painter wants it. With a size of 20 and a border of 1, the
  // buttons span 0 to 20, 19 to 39 and 38 to 58; the first stays at the bar's edge.
  if (painter.NavigatorBorderOverlap() && b.Left > FBounds.Left) b = b.Offset(-painter.NavigatorBorderSize(), 0);
  auto button = std::make_unique<ThxSpreadSheetPageControlCellViewInfo>(this, ThxSpreadSheetPageControlCellViewInfo::kButton);
  button->ButtonType = AButton;
  button->SetBounds(b, FClipRect);
  bool disabled = false;
  switch (AButton) {
  case sspcbFirst:
  case sspcbPrev: disabled = FFirstVisiblePageIndex == 0; break;
  case sspcbNext:
  // Not decided here: whether the last tab shows is known only after the tabs are laid out, so
  // Calculate disables these two at its end.
  case sspcbLast: disabled = false; break;
  case sspcbNew: disabled = !CanChangeStructure(); break;
  }
  if (disabled) button->SetState(kxbsDisabled);
  FCells.Add(std::move(button));
  R.Right = b.Right;
}

void ThxSpreadSheetPageControl::AddTab(TRect& R, ThxSpreadSheetCustomView* AView)
{
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  TRect t(R.Right, FBounds.Top, R.Right + MeasureTab(AView), FBounds.Bottom);
  if (painter.NavigatorBorderOverlap() && t.Left > FBounds.Left) t = t.Offset(-painter.NavigatorBorderSize(), 0);
  auto tab = std::make_unique<ThxSpreadSheetPageControlCellViewInfo>(this, ThxSpreadSheetPageControlCellViewInfo::kTab);
  tab->View = AView;
  tab->SetBounds(t, FClipRect);
  FCells.Add(std::move(tab));
  R.Right = t.Right;
}

void ThxSpreadSheetPageControl::Calculate(const TRect& ABounds, bool AWithSplitter)
{
  // The pressed object and the hit test refer to elements of FCells, so both are reset before the
  // list is cleared.
  FPressedObject = nullptr;
  FHitTest.Clear();
  FCells.Clear();
  FBounds = ABounds;
  FWithSplitter = AWithSplitter;
  FClipRect = FBounds;
  FLeftScrollArea = FRightScrollArea = TRect(-1, -1, -1, -1);
  // Sheets may have been hidden or removed since the last layout, so the index is brought back
  // into range before it is used.
  FFirstVisiblePageIndex = std::clamp(FFirstVisiblePageIndex, 0, VisiblePageCount());
  if (!Visible() || FBounds.IsEmpty()) return;
  auto background = std::make_unique<ThxSpreadSheetPageControlCellViewInfo>(this, ThxSpreadSheetPageControlCellViewInfo::kBackground);
  background->SetBounds(FBounds, FBounds);
  FCells.Add(std::move(background));
  if (AWithSplitter) {
    const int reported = hxLookAndFeelPainter().ScaledSplitterWidth();
    // The splitter takes two thirds of the painter's width, or of 17 when the painter reports
    // none: 17 gives 11.
    const int width = MulDiv(reported > 0 ? reported : 17, 2, 3);
    auto splitter = std::make_unique<ThxSpreadSheetPageControlCellViewInfo>(this, ThxSpreadSheetPageControlCellViewInfo::kSplitter);
    splitter->SetBounds(TRect(FBounds.Right - width, FBounds.Top, FBounds.Right, FBounds.Bottom), FBounds);
    // Buttons and tabs are clipped to FClipRect, so this has to be narrowed before they are added
    // or they would reach under the splitter.
    FClipRect.Right = FBounds.Right - width;
    FCells.Add(std::move(splitter));
  }
  TRect r(FBounds.Left, FBounds.Top, FBounds.Left, FBounds.Bottom);
  for (ThxSpreadSheetPageControlButton b : {sspcbFirst, sspcbPrev, sspcbNext, sspcbLast}) AddButton(r, b);
  const int firstNavigatorEnd = r.Right;
  // Set only while tabs are hidden on the left. It covers the navigation buttons and 15 pixels of
  // the tabs, so a dragged tab need not leave the strip to scroll.
  if (FFirstVisiblePageIndex > 0) FLeftScrollArea = TRect(FBounds.Left, FBounds.Top, firstNavigatorEnd + 15, FBounds.Bottom);
  // The first tab counts as visible even if it is wider than the strip, so the last index is not
  // below the first.
  FLastVisiblePageIndex = FFirstVisiblePageIndex;
  const int count = VisiblePageCount();
  // The tabs that show, up to the one the strip's end cuts: a workbook of many sheets measures no
  // more tabs than fit.
  for (int i = FFirstVisiblePageIndex; i < count; ++i) {
    AddTab(r, GetVisiblePage(i));
    // The cut tab is added but not counted. With the clip edge at 300 and tabs ending at 180, 280
    // and 380, three tabs are drawn and the second is the last visible one.
    if (r.Right > FClipRect.Right) break;
    FLastVisiblePageIndex = i;
  }
  if (FLastVisiblePageIndex < count - 1) FRightScrollArea = TRect(FClipRect.Right - 15, FBounds.Top, FBounds.Right, FBounds.Bottom);
  AddButton(r, sspcbNew);
  // Next and Last are disabled when the last tab shows.
  for (int i = 0; i < FCells.Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(FCells.Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton &&
        (cell->ButtonType == sspcbNext || cell->ButtonType == sspcbLast) && FLastVisiblePageIndex >= count - 1)
      cell->SetState(kxbsDisabled);
  }
  UpdateStates();
}

// Finds only tabs of the current layout; a sheet that is scrolled out of view or hidden gives
// nullptr.
ThxSpreadSheetPageControlCellViewInfo* ThxSpreadSheetPageControl::TabOf(const ThxSpreadSheetCustomView* AView)
{
  for (int i = 0; i < FCells.Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(FCells.Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kTab && cell->View == AView) return cell;
  }
  return nullptr;
}

void ThxSpreadSheetPageControl::UpdateStates() { FCells.UpdateState(); }

void ThxSpreadSheetPageControl::Draw(hxCanvas& ACanvas)
{
  if (!Visible() || FBounds.IsEmpty()) return;
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(FBounds);
  FCells.Draw(ACanvas);
  if (FDragView && FDropArrowRect.Left >= 0) {
    // The drop place: a bar in the drop-arrow colour.
    ACanvas.FillRect(FDropArrowRect, hxColorToRGB(FDropArrowColor));
  }
  ACanvas.RestoreClipRegion();
  // Keeps whatever is painted afterwards off the bar. This must follow RestoreClipRegion, which
  // would otherwise undo it.
  ACanvas.ExcludeClipRect(FBounds);
}

// A sheet left of the strip becomes the first tab. For one on the right the tabs move one at a
// time until it fits: with equal tabs, 0 to 3 shown and sheet 5 wanted, the first index goes to 2.
// The loop also stops when the sheet is first, so a tab wider than the strip cannot keep it
// running.
void ThxSpreadSheetPageControl::MakeVisible(ThxSpreadSheetCustomView* AView)
{
  int index = -1;
  for (int i = 0; i < VisiblePageCount(); ++i)
    if (GetVisiblePage(i) == AView) index = i;
  if (index < 0) return;
  // Refreshes the last visible index, which the tests below rely on, in case the sheets changed
  // since the last layout.
  Calculate(FBounds, FWithSplitter);
  if (index < FFirstVisiblePageIndex) {
    SetFirstVisiblePageIndex(index);
    return;
  }
  while (FLastVisiblePageIndex < index && FFirstVisiblePageIndex < index) SetFirstVisiblePageIndex(FFirstVisiblePageIndex + 1);
}

void ThxSpreadSheetPageControl::CalculateHitTest(const TPoint& P)
{
  FHitTest.Clear();
  FHitTest.SetHitPoint(P);
  FHitTest.SetActualHitPoint(P);
  if (Visible() && FBounds.Contains(P)) FCells.CalculateHitTest(FHitTest);
  UpdateStates();
}

void ThxSpreadSheetPageControl::ButtonClick(ThxSpreadSheetPageControlButton AButton)
{
  switch (AButton) {
  case sspcbFirst: SetFirstVisiblePageIndex(0); break;
  case sspcbPrev: SetFirstVisiblePageIndex(FFirstVisiblePageIndex - 1); break;
  case sspcbNext: SetFirstVisiblePageIndex(FFirstVisiblePageIndex + 1); break;
  case sspcbLast: SetFirstVisiblePageIndex(VisiblePageCount() - 1); break;
  case sspcbNew:
    // The bar's own callback is asked first, then the spreadsheet's; a sheet is added and
    // activated only if neither handled the click.
    if (OnNewTabButtonClick && OnNewTabButtonClick()) break;
    if (FSpreadSheet->DoPageControlNewTabButtonClick()) break;
    if (ThxSpreadSheetCustomView* sheet = FSpreadSheet->AddSheet()) FSpreadSheet->SetActiveSheet(sheet);
    break;
  }
}

bool ThxSpreadSheetPageControl::MouseDown(Qt::MouseButton AButton, const TPoint& P)
{
  if (!Visible() || !FBounds.Contains(P)) return false;
  CalculateHitTest(P);
  auto* hit = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(FHitTest.HitObject());
  FPressedObject = hit;
  if (hit && hit->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton) {
    // ButtonClick can lay the bar out and delete the element, so hit is not read after this.
    if (AButton == Qt::LeftButton && hit->State() != kxbsDisabled) ButtonClick(hit->ButtonType);
  } else if (hit && hit->Kind() == ThxSpreadSheetPageControlCellViewInfo::kTab) {
    ThxSpreadSheetCustomView* view = hit->View;
    FSpreadSheet->SetActiveSheet(view);
    // Any mouse button activates the sheet, but only the left one prepares a drag, and only while
    // the workbook's structure may change. The drag's events wait for the first move.
    if (AButton == Qt::LeftButton && CanChangeStructure()) {
      FDragView = view;
      FDragStarted = false;
      FDropIndex = -1;
    }
  } else if (hit && hit->Kind() == ThxSpreadSheetPageControlCellViewInfo::kSplitter) {
    FSplitterDrag = true;
    FSplitterStartX = P.X;
    // Takes the width on screen, since FWidth may be 0 for automatic or larger than what
    // MeasureWidth allowed.
    FSplitterStartWidth = FBounds.Width();
  }
  UpdateStates();
  return true;
}

bool ThxSpreadSheetPageControl::MouseMove(const TPoint& P)
{
  if (FSplitterDrag) {
    SetWidth(FSplitterStartWidth + (P.X - FSplitterStartX));
    return true;
  }
  if (FDragView) {
    FDragPos = P;
    if (!FDragStarted) {
      FDragStarted = true;
      FSpreadSheet->DoPageControlTabStartDrag(FDragView->Index());
    }
    const int delta = FLeftScrollArea.Contains(P) ? -1 : FRightScrollArea.Contains(P) ? 1 : 0;
    if (delta == 0) {
      if (FScrollTimer) FScrollTimer->stop();
    } else if (!FScrollTimer || !FScrollTimer->isActive() || FScrollDelta != delta) {
      FScrollDelta = delta;
      if (!FScrollTimer) {
        FScrollTimer = std::make_unique<QTimer>();
        FScrollTimer->setInterval(50);
        QObject::connect(FScrollTimer.get(), &QTimer::timeout, [this]() {
          if (!FDragView) return;
          SetFirstVisiblePageIndex(FFirstVisiblePageIndex + FScrollDelta);
          // Repeats the move at the resting pointer, so the drop place follows the tabs that slid
          // under it. At the end of the tabs the scroll area is gone, and this call stops the
          // timer.
          MouseMove(FDragPos);
        });
      }
      FScrollTimer->start();
    }
    CalculateHitTest(P);
    FDropIndex = -1;
    FDropArrowRect = TRect(-1, -1, -1, -1);
    auto* hit = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(FHitTest.HitObject());
    if (hit && hit->Kind() == ThxSpreadSheetPageControlCellViewInfo::kTab && hit->View) {
      const TRect& b = hit->BoundsRaw();
      const bool right = P.X > (b.Left + b.Right) / 2;
      int drop = hit->View->Index() + (right ? 1 : 0);
      // The dragged sheet leaves its old place first, which shifts later ones down. Sheet 1
      // dropped on the right half of sheet 3 gives 4, then 3; on the left half of sheet 2 it gives
      // 1, its own place, so there is no drop.
      if (FDragView->Index() < drop) --drop;
      if (drop >= 0 && drop != FDragView->Index() && FSpreadSheet->DoPageControlTabDragAndDrop(FDragView->Index(), drop)) {
        FDropIndex = drop;
        const int x = right ? b.Right - 2 : b.Left;
        FDropArrowRect = TRect(x, b.Top, x + 2, b.Bottom);
      }
    }
    if (OnInvalidate) OnInvalidate(FBounds);
    return true;
  }
  if (!Visible() || !FBounds.Contains(P)) {
    if (FHitTest.HitObject()) CalculateHitTest(TPoint(-1, -1));
    return false;
  }
  CalculateHitTest(P);
  return true;
}

bool ThxSpreadSheetPageControl::MouseUp(Qt::MouseButton /*AButton*/, const TPoint& P)
{
  const bool wasActive = FPressedObject || FDragView || FSplitterDrag;
  if (FScrollTimer) FScrollTimer->stop();
  if (FDragView) {
    ThxSpreadSheetCustomView* view = FDragView;
    const int drop = FDropIndex;
    const bool started = FDragStarted;
    const int oldIndex = view->Index();
    // The drag state is copied and cleared before the sheet moves, so code that runs during the
    // move or the end event sees no drag in progress.
    FDragView = nullptr;
    FDragStarted = false;
    FDropIndex = -1;
    FDropArrowRect = TRect(-1, -1, -1, -1);
    if (drop >= 0) view->SetIndex(drop);
    // A plain click on a tab never started a drag, so it raises no end event. The index is read
    // again because the sheet may have moved.
    if (started) FSpreadSheet->DoPageControlTabEndDrag(oldIndex, view->Index());
    Changed();
  }
  FSplitterDrag = false;
  FPressedObject = nullptr;
  CalculateHitTest(P);
  return wasActive;
}
