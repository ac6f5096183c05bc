/*
 * Places drawing objects on a sheet and keeps them there while cells, rotation and ownership
 * change. Setters store a value and report through Changed, which gathers flags until the update
 * count is back at zero and then passes them to the workbook as layout or data changes. The
 * calculator turns anchors into a pixel rectangle and back, so code that disturbs the anchors
 * takes the bounds first and calls UpdateAnchors with them afterwards. The list owns the
 * containers, and holds plain pointers for the focused one and for the comments by cell position.
 * A container joins its list in the constructor, but Initialize must run before its bounds can be
 * asked for.
 */
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_history.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The version of the containers' own streams (history states): the native format's current one.
constexpr quint32 ContainerStreamVersion = 17;

// The last index whose position is not beyond APos (positions grow with the index).
int IndexAtPosition(const ThxSpreadSheetTableItems& AItems, qint64 APos)
{
  // A position before the sheet's start has no item; GetAnchorCells takes -1 as "no cell here".
  if (APos < 0) return -1;
  int low = 0, high = AItems.GetMaxItemIndex();
  // Anything at or past the start of the last item belongs to that item.
  if (AItems.GetPosition(high) <= APos) return high;
  while (low < high) {
    // The middle is rounded up because low moves to mid itself. With low 4 and high 5, mid is 5
    // and the range shrinks either way; rounded down, mid would be 4 and low could stay at 4 for
    // ever.
    const int mid = low + (high - low + 1) / 2;
    if (AItems.GetPosition(mid) <= APos) low = mid;
    else high = mid - 1;
  }
  return low;
}

// Puts the edges in order so that width and height are not negative: (10, 5, 2, 8) becomes (2, 5,
// 10, 8).
TRect NormalizedRect(const TRect& R)
{
  return TRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom));
}

// A container without a sheet records nothing; the parent is tested first because the history is
// looked up through it.
bool IsRecordingAllowed(const ThxSpreadSheetContainer* AContainer)
{
  return AContainer->Parent() && hxSpreadSheetRecordingHistory(AContainer->Parent());
}

}  // namespace

// Callers take null as "no list" and skip their list work, so containers can still be asked for
// index or focus while the sheet is being destroyed.
ThxSpreadSheetContainers* hxSpreadSheetContainers(const ThxSpreadSheetCustomView* AView)
{
  if (!AView) return nullptr;
  // The list exists from the sheet's creation until its destruction begins.
  return AView->IsDestroying() ? nullptr : &AView->Containers();
}

// ---------------------------------------------------------------------------------------------
// Anchor point

void ThxSpreadSheetContainerAnchorPoint::SetCell(ThxSpreadSheetCell* AValue)
{
  // The check comes before anything is stored, so a refused cell leaves the anchor as it was. Null
  // is accepted and releases the cell.
  if (AValue && static_cast<ThxSpreadSheetCustomView*>(AValue->View()) != FOwner->Parent())
    throw EhxSpreadSheetError(shxErrorInvalidAnchorCell, {ThxSpreadSheetCellHelper::EncodeRefAsString(AValue)});
  if (FCell == AValue) return;
  FCell = AValue;
  Changed();
}

void ThxSpreadSheetContainerAnchorPoint::SetOffset(const TPoint& AValue)
{
  if (FOffset == AValue) return;
  FOffset = AValue;
  Changed();
}

void ThxSpreadSheetContainerAnchorPoint::Assign(const ThxSpreadSheetContainerAnchorPoint& ASource)
{
  // A cell of another sheet stands for the cell at the same place on this one.
  ThxSpreadSheetCell* cell = ASource.Cell();
  if (cell && static_cast<ThxSpreadSheetCustomView*>(cell->View()) != FOwner->Parent())
    cell = ThxSpreadSheetCellHelper::GetCell(cell->RowIndex(), cell->ColumnIndex(), FOwner->TableView());
  SetCell(cell);
  SetOffset(ASource.Offset());
  // Stored without a change report: the flag moves nothing by itself, it decides what
  // UpdateAnchorsAfterResize does later.
  FFixedToCell = ASource.FixedToCell();
}

void ThxSpreadSheetContainerAnchorPoint::LoadFromStream(hxStreamReader& AReader)
{
  // Cell, fixed flag and offset come in the order SaveToStream writes them, and the two zeros must
  // match those it passes to WriteRef.
  SetCell(ThxSpreadSheetCellHelper::ReadRef(AReader, FOwner->TableView(), 0, 0));
  FFixedToCell = AReader.ReadBoolean();
  TPoint offset;
  AReader.ReadPoint(offset);
  SetOffset(offset);
}

void ThxSpreadSheetContainerAnchorPoint::SaveToStream(hxStreamWriter& AWriter) const
{
  ThxSpreadSheetCellHelper::WriteRef(AWriter, FCell, 0, 0);
  AWriter.WriteBoolean(FFixedToCell);
  AWriter.WritePoint(FOffset);
}

// An anchor change also moves the object, so both flags go out; DoChanged answers either with a
// new layout.
void ThxSpreadSheetContainerAnchorPoint::Changed() { FOwner->Changed({ccAnchors, ccPosition}); }

// ---------------------------------------------------------------------------------------------
// Transform

void ThxSpreadSheetContainerTransform::SetFlipHorizontally(bool AValue)
{
  if (FFlipHorizontally == AValue) return;
  FFlipHorizontally = AValue;
  Changed();
}

void ThxSpreadSheetContainerTransform::SetFlipVertically(bool AValue)
{
  if (FFlipVertically == AValue) return;
  FFlipVertically = AValue;
  Changed();
}

// The anchors describe the unturned box, so an angle that crosses the quarter-turn limit changes
// what they must hold. Bounds are read with the old angle and written back with the new one: a 100
// x 40 object turned from 0 to 90 degrees gets 40 x 100 anchors and still reports 100 x 40. During
// an update the angle is only stored, because Assign and loading bring anchors that already belong
// to it.
void ThxSpreadSheetContainerTransform::SetRotationAngle(double AValue)
{
  if (FRotationAngle == AValue) return;
  if (FOwner->IsUpdating()) {
    FRotationAngle = AValue;
  } else {
    const TRect bounds = FOwner->Calculator().CalculateBounds();
    FRotationAngle = AValue;
    FOwner->Calculator().UpdateAnchors(bounds);
  }
  Changed();
}

void ThxSpreadSheetContainerTransform::Assign(const ThxSpreadSheetContainerTransform& ASource)
{
  SetFlipHorizontally(ASource.FlipHorizontally());
  SetFlipVertically(ASource.FlipVertically());
  SetRotationAngle(ASource.RotationAngle());
}

void ThxSpreadSheetContainerTransform::LoadFromStream(hxStreamReader& AReader)
{
  SetFlipHorizontally(AReader.ReadBoolean());
  SetFlipVertically(AReader.ReadBoolean());
  const double angle = AReader.ReadFloat();
  // The sine of an infinite or NaN angle is NaN, which fails the comparison in TransformBounds and
  // would count as a quarter turn.
  if (!std::isfinite(angle)) hxSpreadSheetRaiseDocumentIsCorrupted();
  SetRotationAngle(angle);
}

void ThxSpreadSheetContainerTransform::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteBoolean(FFlipHorizontally);
  AWriter.WriteBoolean(FFlipVertically);
  AWriter.WriteFloat(FRotationAngle);
}

void ThxSpreadSheetContainerTransform::Changed() { FOwner->Changed({ccTransform}); }

// ---------------------------------------------------------------------------------------------
// Calculator

bool ThxSpreadSheetContainerCalculator::GetAnchorCells(const TRect& ABounds, ThxSpreadSheetCell*& ACell1, ThxSpreadSheetCell*& ACell2)
{
  // Go by the result, not by the pointers: when only one corner has a cell, the call returns false
  // with that one pointer set.
  ACell1 = ACell2 = nullptr;
  ThxSpreadSheetTableView* view = FOwner->TableView();
  if (!view) return false;
  // Cells are created where none exist, because an anchor needs a cell object to point at. A
  // corner left of or above the sheet gives null.
  auto cellAt = [&](const TPoint& P) -> ThxSpreadSheetCell* {
    const int column = IndexAtPosition(view->Columns(), P.X);
    const int row = IndexAtPosition(view->Rows(), P.Y);
    if (row < 0 || column < 0) return nullptr;
    return view->CreateCell(row, column);
  };
  ACell1 = cellAt(ABounds.TopLeft());
  ACell2 = cellAt(ABounds.BottomRight());
  return ACell1 && ACell2;
}

// Converts between the box as seen and the box the anchors describe. They differ only when the
// object lies nearer to a quarter turn than to upright: 30 and 180 degrees leave the box alone,
// while 90 or 120 turn (0, 0, 100, 40) about its centre (50, 20) into (30, -30, 70, 70).
TRect ThxSpreadSheetContainerCalculator::TransformBounds(const TRect& ABounds, bool AInverse) const
{
  const double angle = FOwner->Transform().RotationAngle();
  // The small tolerance keeps 45 and 135 degrees on the unturned side whatever the rounding of the
  // sine.
  if (std::abs(std::sin(angle * M_PI / 180)) <= std::sin(M_PI / 4) + 1e-12) return ABounds;
  // A quarter turn about the centre: width and height swap.
  QTransform m;
  // Bounds from files and clipboard blocks can be anything an int holds.
  const double cx = (double(ABounds.Left) + ABounds.Right) / 2.0, cy = (double(ABounds.Top) + ABounds.Bottom) / 2.0;
  // Qt applies the last call to a point first, so these three read backwards: centre to the
  // origin, turn, and back again.
  m.translate(cx, cy);
  m.rotate(AInverse ? -90 : 90);
  m.translate(-cx, -cy);
  const QRectF r = m.mapRect(QRectF(QPointF(ABounds.Left, ABounds.Top), QPointF(ABounds.Right, ABounds.Bottom)));
  return TRect(hxClampToInt(std::llround(r.left())), hxClampToInt(std::llround(r.top())), hxClampToInt(std::llround(r.right())),
               hxClampToInt(std::llround(r.bottom())));
}

// Reads the anchors by type. Absolute: the first offset is the position and the second the size.
// One cell: the first offset counts from its cell and the second is still the size, so a cell at
// (64, 20) with offset (5, 3) and size 100 x 40 gives (69, 23, 169, 63). Two cells: each corner
// counts from its own cell. The quarter turn is undone last.
TRect ThxSpreadSheetContainerCalculator::CalculateBounds() const
{
  const ThxSpreadSheetContainerAnchorPoint& p1 = FOwner->AnchorPoint1();
  const ThxSpreadSheetContainerAnchorPoint& p2 = FOwner->AnchorPoint2();
  // Offsets come from files and clipboard blocks and can be anything an int holds: corners are
  // summed in 64 bits.
  auto place = [](const ThxSpreadSheetContainerAnchorPoint& P) {
    // Without a cell the offset alone is the position on the sheet.
    if (!P.Cell()) return P.Offset();
    const TRect cell = P.Cell()->GetAbsoluteBounds();
    qint64 x = cell.Left, y = cell.Top;
    // A collapsed row or column pins the corner to the cell's edge (negative offsets still count).
    if (P.Offset().X < 0 || cell.Width() > 0) x += P.Offset().X;
    if (P.Offset().Y < 0 || cell.Height() > 0) y += P.Offset().Y;
    return TPoint(hxClampToInt(x), hxClampToInt(y));
  };
  TRect r;
  const ThxSpreadSheetContainerAnchorType type = FOwner->AnchorType();
  const TPoint topLeft = type == catAbsolute ? p1.Offset() : place(p1);
  r.Left = topLeft.X;
  r.Top = topLeft.Y;
  if (type == catTwoCell) {
    const TPoint bottomRight = place(p2);
    r.Right = bottomRight.X;
    r.Bottom = bottomRight.Y;
  } else {
    r.Right = hxClampToInt(qint64(r.Left) + p2.Offset().X);
    r.Bottom = hxClampToInt(qint64(r.Top) + p2.Offset().Y);
  }
  // A second corner that lies before the first gives an empty box at the first corner, not a
  // mirrored one: left 80 and right 60 become 80 and 80.
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return NormalizedRect(TransformBounds(r, true));
}

// The reverse of CalculateBounds: stores a pixel rectangle as anchors of the current type,
// creating the corner cells when needed. The update bracket turns the many setter calls into one
// change report.
void ThxSpreadSheetContainerCalculator::UpdateAnchors(const TRect& ABounds)
{
  ThxSpreadSheetContainer& c = *FOwner;
  c.BeginUpdate();
  // Ends the update on every way out, the early return and exceptions included. Destructors are
  // noexcept by default, so without noexcept(false) an exception from the change handling in
  // EndUpdate would end the program.
  struct TEnd {
    ThxSpreadSheetContainer& C;
    ~TEnd() noexcept(false) { C.EndUpdate(); }
  } end{c};
  const TRect r = NormalizedRect(TransformBounds(ABounds, false));
  ThxSpreadSheetContainerAnchorPoint& p1 = c.AnchorPoint1();
  ThxSpreadSheetContainerAnchorPoint& p2 = c.AnchorPoint2();
  if (c.AnchorType() != catAbsolute) {
    ThxSpreadSheetCell* cell1 = nullptr;
    ThxSpreadSheetCell* cell2 = nullptr;
    if (GetAnchorCells(r, cell1, cell2)) {
      // Offsets count from the top-left corner of each cell: a box at (70, 25, 170, 65) over a
      // first cell at (64, 20) stores (6, 5), and over a second cell at (128, 60) it stores (42,
      // 5).
      const TRect b1 = cell1->GetAbsoluteBounds();
      p1.SetCell(cell1);
      p1.SetOffset(TPoint(r.Left - b1.Left, r.Top - b1.Top));
      if (c.AnchorType() == catOneCell) {
        // The second point carries only the size here; a cell left in it would still count as used
        // by this container.
        p2.SetCell(nullptr);
        p2.SetOffset(TPoint(r.Width(), r.Height()));
      } else {
        const TRect b2 = cell2->GetAbsoluteBounds();
        p2.SetCell(cell2);
        p2.SetOffset(TPoint(r.Right - b2.Left, r.Bottom - b2.Top));
      }
      return;
    }
    // A corner off the sheet, or a view that is no table, cannot be tied to cells. The type stays
    // absolute afterwards, so callers that rely on it must look at it again.
    c.SetAnchorType(catAbsolute);
  }
  p1.SetCell(nullptr);
  p2.SetCell(nullptr);
  p1.SetOffset(r.TopLeft());
  p2.SetOffset(TPoint(r.Width(), r.Height()));
}

// Refits the container after rows or columns changed size, given its bounds from before. With both
// corners fixed to cells, or a fixed one-cell anchor, the anchors already follow the cells and
// nothing is done unless forced. With only the first corner fixed the object moves but keeps its
// size. Otherwise it returns to its old place.
void ThxSpreadSheetContainerCalculator::UpdateAnchorsAfterResize(const TRect& APrevBounds, bool AForceUpdate)
{
  ThxSpreadSheetContainer& c = *FOwner;
  ThxSpreadSheetContainerAnchorPoint& p1 = c.AnchorPoint1();
  ThxSpreadSheetContainerAnchorPoint& p2 = c.AnchorPoint2();
  if (p1.FixedToCell() && p1.Cell()) {
    if (c.AnchorType() == catTwoCell && !p2.FixedToCell()) {
      // Moves with its cells but keeps its size.
      c.BeginUpdate();
      struct TEnd {
        ThxSpreadSheetContainer& C;
        ~TEnd() noexcept(false) { C.EndUpdate(); }
      } end{c};
      // UpdateAnchors picks the first cell anew from pixels and can land on another one: in a
      // collapsed column several columns share a position and the search takes the last of them.
      // The saved cell and offset are put back so the object stays tied to its own cell.
      ThxSpreadSheetCell* cell = p1.Cell();
      const TPoint offset = p1.Offset();
      const TRect current = CalculateBounds();
      // New corner, old size: now at (100, 50) and formerly 80 x 30 gives (100, 50, 180, 80).
      UpdateAnchors(TRect(current.Left, current.Top, current.Left + APrevBounds.Width(), current.Top + APrevBounds.Height()));
      // After a fall back to absolute the first offset is a sheet position, and the saved cell and
      // offset no longer fit it.
      if (c.AnchorType() == catTwoCell) {
        p1.SetCell(cell);
        p1.SetOffset(offset);
      }
    } else if (AForceUpdate) {
      UpdateAnchors(APrevBounds);
    }
  } else if (AForceUpdate || c.AnchorType() != catAbsolute) {
    // Ties the old rectangle to whatever cells lie under it now. Absolute anchors do not depend on
    // cell sizes, so they come here only when forced.
    UpdateAnchors(APrevBounds);
  }
}

// Shifts the box, never resizes it, so that the outline is painted inside the sheet as well. With
// the sheet ending at 1000, a margin of 2 and a box from 950 to 1010, dx is 1000 - 1012 = -12 and
// the box becomes 938 to 998.
TRect ThxSpreadSheetContainerCalculator::ValidateBounds(const TRect& ABounds) const
{
  ThxSpreadSheetTableView* view = FOwner->TableView();
  if (!view) return ABounds;
  // The position of the index after the last one is the full extent of the sheet, capped so that
  // it fits an int.
  const TRect content(0, 0, int(std::min<qint64>(view->Columns().GetPosition(hxSpreadSheetMaxColumnIndex + 1), 1000000000)),
                      int(std::min<qint64>(view->Rows().GetPosition(hxSpreadSheetMaxRowIndex + 1), 1000000000)));
  // The painted box (the outline included), centred on the bounds.
  // Worked out in 64 bits: the bounds of a damaged file's object can lie anywhere an int reaches.
  const qint64 margin = FOwner->GetDrawingMargin();
  qint64 dx = std::max<qint64>(content.Left - (ABounds.Left - margin), 0);
  // The far edge is looked at only when the near one needs no push, so the two corrections are not
  // added together.
  if (dx == 0) dx = std::min<qint64>(content.Right - (ABounds.Right + margin), 0);
  qint64 dy = std::max<qint64>(content.Top - (ABounds.Top - margin), 0);
  if (dy == 0) dy = std::min<qint64>(content.Bottom - (ABounds.Bottom + margin), 0);
  return TRect(hxClampToInt(ABounds.Left + dx), hxClampToInt(ABounds.Top + dy), hxClampToInt(ABounds.Right + dx),
               hxClampToInt(ABounds.Bottom + dy));
}

// Equal deltas on opposite edges move the object, different ones resize it. The result is pushed
// back onto the sheet before it is stored.
void ThxSpreadSheetContainerCalculator::OffsetBounds(int ADeltaLeft, int ADeltaTop, int ADeltaRight, int ADeltaBottom)
{
  const TRect r = CalculateBounds();
  UpdateAnchors(ValidateBounds(TRect(r.Left + ADeltaLeft, r.Top + ADeltaTop, r.Right + ADeltaRight, r.Bottom + ADeltaBottom)));
}

// One step is a tenth of the current size on each side, so a width of 200 grows by 20 left and 20
// right to 240. Negative counts shrink.
void ThxSpreadSheetContainerCalculator::ResizeBySteps(int AStepCountX, int AStepCountY)
{
  const TRect r = CalculateBounds();
  int stepX = int(std::lround(r.Width() * 10.0 / 100));
  int stepY = int(std::lround(r.Height() * 10.0 / 100));
  // Growing needs at least one pixel a step, or a width of 4 (a tenth rounds to 0) could never
  // grow. Shrinking has no such minimum, so a tiny object keeps its size.
  if (AStepCountX > 0) stepX = std::max(stepX, 1);
  if (AStepCountY > 0) stepY = std::max(stepY, 1);
  // One count drives both directions when the aspect is kept, and the horizontal one wins if both
  // are given.
  if (FOwner->KeepAspectUsingCornerHandles()) {
    if (AStepCountX != 0) AStepCountY = AStepCountX;
    else AStepCountX = AStepCountY;
  }
  OffsetBounds(-stepX * AStepCountX, -stepY * AStepCountY, stepX * AStepCountX, stepY * AStepCountY);
}

// ---------------------------------------------------------------------------------------------
// Container

ThxSpreadSheetContainer::ThxSpreadSheetContainer(ThxSpreadSheetCustomView* AView)
  : ThxSpreadSheetPersistentObject(AView->SpreadSheet())
{
  // From here the list owns the container. It has no calculator yet: that comes with Initialize,
  // because a virtual call made in this constructor would not reach the derived kinds.
  AttachTo(AView, -1);
}

ThxSpreadSheetContainer::~ThxSpreadSheetContainer()
{
  if (FHyperlink) {
    ThxSpreadSheetHyperlink* link = FHyperlink;
    // Cleared before the deletion, so that nothing the deletion sets off can find the dying link
    // here.
    FHyperlink = nullptr;
    if (link->Owner()) link->Owner()->Delete(link);
  }
}

// Runs on the finished object so that CreateSubClasses reaches the kind's own override. The
// creation is recorded last, when the command can be given a container with all its parts.
void ThxSpreadSheetContainer::Initialize()
{
  CreateSubClasses();
  if (ThxSpreadSheetHistory* history = FParent ? hxSpreadSheetRecordingHistory(FParent) : nullptr) {
    ThxSpreadSheetHistoryActionScope action(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeContainerAction>());
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryCreateContainerCommand>(this));
  }
}

void ThxSpreadSheetContainer::CreateSubClasses()
{
  FCalculator = CreateCalculator();
  FVisible = true;
}

std::unique_ptr<ThxSpreadSheetContainerCalculator> ThxSpreadSheetContainer::CreateCalculator()
{
  return std::make_unique<ThxSpreadSheetContainerCalculator>(this);
}

// An index of -1 puts the container at the end of the list, the place BringToFront also gives it.
void ThxSpreadSheetContainer::AttachTo(ThxSpreadSheetCustomView* AView, int AIndex)
{
  FParent = AView;
  if (ThxSpreadSheetContainers* list = hxSpreadSheetContainers(AView)) list->Insert(this, AIndex);
}

// Leaves the container without an owner: the caller must attach it again or delete it. Focus is
// given up while the container is still listed, so the list keeps no pointer to it.
void ThxSpreadSheetContainer::DetachFromParent()
{
  if (ThxSpreadSheetContainers* list = Containers()) {
    if (list->FocusedContainer() == this) list->SetFocusedContainer(nullptr);
    std::unique_ptr<ThxSpreadSheetContainer> self = list->Extract(this);
    self.release();  // the caller owns it now
  }
  FParent = nullptr;
}

// Null for a missing parent and for a sheet that is no table; UpdateAnchors then falls back to
// absolute anchors.
ThxSpreadSheetTableView* ThxSpreadSheetContainer::TableView() const { return dynamic_cast<ThxSpreadSheetTableView*>(FParent); }

ThxSpreadSheetContainers* ThxSpreadSheetContainer::Containers() const { return hxSpreadSheetContainers(FParent); }

// The bracket makes the whole copy one undo step and one change report, and the end guard closes
// it when DoAssign throws.
void ThxSpreadSheetContainer::Assign(const ThxSpreadSheetContainer& ASource)
{
  BeginChanging();
  struct TEnd {
    ThxSpreadSheetContainer& C;
    ~TEnd() noexcept(false) { C.EndChanging(); }
  } end{*this};
  DoAssign(ASource);
}

void ThxSpreadSheetContainer::DoAssign(const ThxSpreadSheetContainer& ASource)
{
  // Called inside the update that Assign opens, so the setters only store: the angle set further
  // down does not recompute anchors from a half-copied state. The hyperlink is not copied here.
  FAnchorPoint1.Assign(ASource.AnchorPoint1());
  FAnchorPoint2.Assign(ASource.AnchorPoint2());
  SetAnchorType(ASource.AnchorType());
  FDescription = ASource.Description();
  SetName(ASource.Name());
  FRestrictions = ASource.Restrictions();
  FTitle = ASource.Title();
  FTransform.Assign(ASource.Transform());
  SetVisible(ASource.Visible());
}

void ThxSpreadSheetContainer::SetAnchorType(ThxSpreadSheetContainerAnchorType AValue)
{
  if (FAnchorType == AValue) return;
  FAnchorType = AValue;
  Changed({ccAnchors, ccPosition});
}

void ThxSpreadSheetContainer::SetName(const QString& AValue)
{
  if (FName == AValue) return;
  FName = AValue;
  Changed({ccContent});
}

void ThxSpreadSheetContainer::SetVisible(bool AValue)
{
  if (FVisible == AValue) return;
  // Focus goes first. If the list had shown this container only because it was focused, that call
  // already hides it, and the lines below then repeat the same value.
  if (!AValue && Focused()) SetFocused(false);
  FVisible = AValue;
  Changed({ccVisibility});
}

void ThxSpreadSheetContainer::SetHyperlink(ThxSpreadSheetHyperlink* AValue)
{
  if (FHyperlink == AValue) return;
  ThxSpreadSheetHyperlink* old = FHyperlink;
  // The new link is in place before the old one is deleted, so the deletion no longer finds the
  // old one here.
  FHyperlink = AValue;
  if (old && old->Owner()) old->Owner()->Delete(old);
  Changed({ccContent});
}

void ThxSpreadSheetContainer::SetParent(ThxSpreadSheetCustomView* AValue)
{
  if (FParent == AValue) return;
  BeginUpdate();
  struct TEnd {
    ThxSpreadSheetContainer& C;
    ~TEnd() noexcept(false) { C.EndUpdate(); }
  } end{*this};
  DoSetParent(AValue);
  Changed({ccPosition});
}

void ThxSpreadSheetContainer::DoSetParent(ThxSpreadSheetCustomView* AView)
{
  // Taken while the anchors still have their cells; after the move UpdateAnchors looks up the new
  // sheet's cells at the same pixels.
  const TRect bounds = FCalculator->CalculateBounds();
  ThxSpreadSheetCustomView* old = FParent;
  DetachFromParent();
  // Written directly, without reports: these cells belong to the sheet being left and must not be
  // held by a container of another one.
  FAnchorPoint1.FCell = nullptr;
  FAnchorPoint2.FCell = nullptr;
  if (!AView) {
    // Without a sheet nobody owns the container any more.
    (void)old;
    delete this;
    return;
  }
  AttachTo(AView, -1);
  FCalculator->UpdateAnchors(bounds);
}

bool ThxSpreadSheetContainer::Focused() const
{
  ThxSpreadSheetContainers* list = Containers();
  return list && list->FocusedContainer() == this;
}

void ThxSpreadSheetContainer::SetFocused(bool AValue)
{
  ThxSpreadSheetContainers* list = Containers();
  if (!list || AValue == Focused()) return;
  list->SetFocusedContainer(AValue ? this : nullptr);
}

int ThxSpreadSheetContainer::Index() const
{
  ThxSpreadSheetContainers* list = Containers();
  return list ? list->IndexOf(this) : -1;
}

void ThxSpreadSheetContainer::SetIndex(int AValue)
{
  ThxSpreadSheetContainers* list = Containers();
  if (!list) return;
  // Lets BringToFront pass the largest int. The upper limit is valid because a listed container
  // makes the count at least 1.
  AValue = std::clamp(AValue, 0, list->Count() - 1);
  if (AValue == Index()) return;
  // Recorded before the move, while the container still has its old index.
  if (ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(FParent)) {
    ThxSpreadSheetHistoryActionScope action(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeContainerAction>());
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeContainerIndexCommand>(this, AValue));
  }
  list->Move(this, AValue);
  Changed({ccPosition});
}

void ThxSpreadSheetContainer::BringToFront() { SetIndex(std::numeric_limits<int>::max()); }
void ThxSpreadSheetContainer::SendToBack() { SetIndex(0); }

void ThxSpreadSheetContainer::EndUpdate()
{
  // The empty set adds nothing; the call delivers what was gathered while the count was above
  // zero.
  if (--FUpdateCount == 0) Changed({});
}

// Opens an undo step around a change. Only the outermost call records, and it does so before
// anything is altered, so the command is made from the old state. Each call needs its EndChanging.
void ThxSpreadSheetContainer::BeginChanging()
{
  BeginUpdate();
  if (FChangingCount++ == 0 && IsRecordingAllowed(this)) {
    ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(FParent);
    history->BeginAction(hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeContainerAction>());
    // Remembers that an action was really opened, so EndChanging does not close one that it did
    // not start.
    FChangingAction = true;
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeContainerCommand>(this, true));
  }
}

void ThxSpreadSheetContainer::EndChanging()
{
  if (--FChangingCount == 0 && FChangingAction) {
    FChangingAction = false;
    // Asks the workbook for the history rather than the parent, so the action is closed even if
    // the parent changed in the meantime.
    if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&SpreadSheet()->History())) history->EndAction();
  }
  EndUpdate();
}

void ThxSpreadSheetContainer::Changed(ThxSpreadSheetContainerChanges AChanges)
{
  FChanges += AChanges;
  if (IsUpdating() || FChanges.Empty()) return;
  // Copied and cleared before the call, so a change raised inside DoChanged starts a round of its
  // own and is neither lost nor reported twice.
  const ThxSpreadSheetContainerChanges changes = FChanges;
  FChanges = {};
  DoChanged(changes);
}

void ThxSpreadSheetContainer::DoChanged(ThxSpreadSheetContainerChanges AChanges)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (!spreadSheet || spreadSheet->IsDestroying()) return;
  ThxSpreadSheetChanges changes{sscModified};
  // Moving, turning or hiding needs a new layout; a new name or content counts as data. Either way
  // the workbook is marked as modified.
  if (AChanges.Intersects({ccAnchors, ccPosition, ccTransform, ccVisibility})) changes += sscLayout;
  if (AChanges.Contains(ccContent)) changes += sscData;
  spreadSheet->BeginUpdate();
  struct TEnd {
    ThxCustomSpreadSheet* S;
    ~TEnd() noexcept(false) { S->EndUpdate(); }
  } end{spreadSheet};
  spreadSheet->AddChanges(changes);
}

// Lets go of a cell that is about to disappear while the object stays where it is: the bounds are
// worked out while the cells still exist and stored again as absolute anchors. Both cells are
// released even if only one is going.
void ThxSpreadSheetContainer::CellRemoving(ThxSpreadSheetCell* ACell)
{
  if (FAnchorPoint1.Cell() != ACell && FAnchorPoint2.Cell() != ACell) return;
  BeginUpdate();
  struct TEnd {
    ThxSpreadSheetContainer& C;
    ~TEnd() noexcept(false) { C.EndUpdate(); }
  } end{*this};
  if (FAnchorType != catAbsolute) {
    const TRect bounds = FCalculator->CalculateBounds();
    // Absolute before UpdateAnchors, which would otherwise look for cells under the corners and
    // could tie the container to the departing cell again.
    SetAnchorType(catAbsolute);
    FAnchorPoint1.FCell = nullptr;
    FAnchorPoint2.FCell = nullptr;
    FCalculator->UpdateAnchors(bounds);
  }
  // Also needed for an absolute container, since SetAnchorType does not release cells held from
  // before.
  FAnchorPoint1.FCell = nullptr;
  FAnchorPoint2.FCell = nullptr;
}

bool ThxSpreadSheetContainer::IsCellUsed(const ThxSpreadSheetCell* ACell) const
{
  return ACell && (FAnchorPoint1.Cell() == ACell || FAnchorPoint2.Cell() == ACell);
}

bool ThxSpreadSheetContainer::CanMove() const
{
  return FParent && FParent->CanEditContainers() && !FRestrictions.Contains(crNoMove);
}

bool ThxSpreadSheetContainer::CanResize() const
{
  return FParent && FParent->CanEditContainers() && !FRestrictions.Contains(crNoResize);
}

bool ThxSpreadSheetContainer::CanRotate() const
{
  return IsRotationSupported() && FParent && FParent->CanEditContainers() && !FRestrictions.Contains(crNoRotation);
}

// --- Stream form

void ThxSpreadSheetContainer::LoadFromBinaryStream(hxStreamReader& AReader, bool ACanReadContent)
{
  BeginChanging();
  struct TEnd {
    ThxSpreadSheetContainer& C;
    ~TEnd() noexcept(false) { C.EndChanging(); }
  } end{*this};
  // SaveToStream starts with these two words, so this method, not LoadFromStream, is its
  // counterpart. The type is checked before the cast because a larger number matches no anchor
  // type.
  const quint16 anchorType = AReader.ReadWord();
  if (anchorType > catTwoCell) hxSpreadSheetRaiseDocumentIsCorrupted();
  SetAnchorType(ThxSpreadSheetContainerAnchorType(anchorType));
  const int version = AReader.ReadWord();
  LoadFromStream(AReader, version, ACanReadContent);
}

// The fields carry no tags, so the order here must stay that of SaveToStream. LoadFromBinaryStream
// holds the update open, which keeps the setters from reporting or recomputing halfway.
void ThxSpreadSheetContainer::LoadFromStream(hxStreamReader& AReader, int /*AVersion*/, bool /*ACanReadContent*/)
{
  FAnchorPoint1.LoadFromStream(AReader);
  FAnchorPoint2.LoadFromStream(AReader);
  FDescription = AReader.ReadWideString();
  SetName(AReader.ReadWideString());
  FTitle = AReader.ReadWideString();
  SetVisible(AReader.ReadBoolean());
  FTransform.LoadFromStream(AReader);
  FRestrictions = {};
  // One boolean for each restriction in enum order; adding or moving an enumerator in this range
  // changes the stream layout.
  for (int bit = crNoCrop; bit <= crNoChangeAspectUsingCornerHandles; ++bit)
    if (AReader.ReadBoolean()) FRestrictions += ThxSpreadSheetContainerRestriction(bit);
  // This asks for the version of the stream, not for the container version passed as a parameter.
  // Older streams have no link flag, and reading one would shift everything after it.
  if (AReader.Version() >= 7 && AReader.ReadBoolean()) {
    ThxSpreadSheetTableView* view = TableView();
    if (!view) hxSpreadSheetRaiseDocumentIsCorrupted();
    // The link gets an area that covers no cell, and it is attached to the container before its
    // own data is read.
    ThxSpreadSheetHyperlink* link = view->Hyperlinks().Add(TRect(-1, -1, -1, -1));
    SetHyperlink(link);
    link->LoadFromStream(AReader);
  }
}

void ThxSpreadSheetContainer::SaveToStream(hxStreamWriter& AWriter, bool /*ACanSaveContent*/) const
{
  AWriter.WriteWord(quint16(FAnchorType));
  // The container version that LoadFromBinaryStream reads back and hands on; it is separate from
  // the writer's stream version.
  AWriter.WriteWord(1);
  FAnchorPoint1.SaveToStream(AWriter);
  FAnchorPoint2.SaveToStream(AWriter);
  AWriter.WriteWideString(FDescription);
  AWriter.WriteWideString(FName);
  AWriter.WriteWideString(FTitle);
  AWriter.WriteBoolean(FVisible);
  FTransform.SaveToStream(AWriter);
  for (int bit = crNoCrop; bit <= crNoChangeAspectUsingCornerHandles; ++bit)
    AWriter.WriteBoolean(FRestrictions.Contains(ThxSpreadSheetContainerRestriction(bit)));
  AWriter.WriteBoolean(FHyperlink != nullptr);
  if (FHyperlink) FHyperlink->SaveToStream(AWriter);
}

// Writes the state that LoadFromBytes takes back. Both use the same stream version, so the
// optional hyperlink part is written and read alike.
QByteArray ThxSpreadSheetContainer::SaveToBytes(bool AWithContent) const
{
  hxMemoryStream stream;
  hxStreamWriter writer(stream, ContainerStreamVersion);
  SaveToStream(writer, AWithContent);
  return stream.Data();
}

void ThxSpreadSheetContainer::LoadFromBytes(const QByteArray& AData, bool AWithContent)
{
  hxMemoryStream stream(AData);
  hxStreamReader reader(stream, ContainerStreamVersion);
  // Loading adds a link when the bytes hold one and otherwise leaves the field alone, so the old
  // link has to go first.
  if (FHyperlink) SetHyperlink(nullptr);
  LoadFromBinaryStream(reader, AWithContent);
}

QString ThxSpreadSheetContainer::ClassName() const { return hxClassRegistry::Global().NameOf(*this); }

// ---------------------------------------------------------------------------------------------
// The list

ThxSpreadSheetContainers::~ThxSpreadSheetContainers()
{
  FFocused = nullptr;
  FComments.clear();
  // Each container leaves the vector and loses its parent before it is destroyed, so its
  // destructor finds no list and cannot reach into this half-empty one.
  while (!FItems.empty()) {
    std::unique_ptr<ThxSpreadSheetContainer> last = std::move(FItems.back());
    FItems.pop_back();
    last->FParent = nullptr;
  }
}

int ThxSpreadSheetContainers::IndexOf(const ThxSpreadSheetContainer* AContainer) const
{
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == AContainer) return int(i);
  return -1;
}

// Takes ownership of the pointer. An index outside the list means the end.
void ThxSpreadSheetContainers::Insert(ThxSpreadSheetContainer* AContainer, int AIndex)
{
  if (AIndex < 0 || AIndex > Count()) AIndex = Count();
  FItems.insert(FItems.begin() + AIndex, std::unique_ptr<ThxSpreadSheetContainer>(AContainer));
}

std::unique_ptr<ThxSpreadSheetContainer> ThxSpreadSheetContainers::Extract(ThxSpreadSheetContainer* AContainer)
{
  const int index = IndexOf(AContainer);
  if (index < 0) return nullptr;
  std::unique_ptr<ThxSpreadSheetContainer> result = std::move(FItems[std::size_t(index)]);
  FItems.erase(FItems.begin() + index);
  // The bounds are keyed by address, so the entry must not outlive the container. Focus and the
  // comment index are left to the caller.
  FBoundsStorage.erase(AContainer);
  return result;
}

// The index counts in the list without the container: moving A to 2 in A, B, C first leaves B, C
// and then gives B, C, A.
void ThxSpreadSheetContainers::Move(ThxSpreadSheetContainer* AContainer, int AIndex)
{
  std::unique_ptr<ThxSpreadSheetContainer> item = Extract(AContainer);
  if (!item) return;
  Insert(item.release(), AIndex);
}

ThxSpreadSheetContainer* ThxSpreadSheetContainers::Add(ThxSpreadSheetContainerClass AClass) { return AClass(FOwner); }

ThxSpreadSheetContainer* ThxSpreadSheetContainers::Add(const QString& AClassName)
{
  ThxSpreadSheetContainerClass cls = hxSpreadSheetContainerClassByName(AClassName);
  // An unknown class name gives null and adds nothing.
  return cls ? Add(cls) : nullptr;
}

ThxSpreadSheetCommentContainer* ThxSpreadSheetContainers::AddCommentContainer(ThxSpreadSheetCell* ACell)
{
  auto* comment = Add<ThxSpreadSheetCommentContainer>();
  // A comment without a cell is allowed; it is listed as a container but not in the comment index.
  if (!ACell) return comment;
  try {
    comment->BeginChanging();
    struct TEnd {
      ThxSpreadSheetContainer* C;
      ~TEnd() noexcept(false) { C->EndChanging(); }
    } end{comment};
    // Raises for a cell of another sheet or one that already has a comment. The guard has closed
    // the change by the time the handler runs, which then removes the half-made comment.
    comment->SetCell(ACell);
    // Set before the anchors so that they store plain position and size and no cells are created
    // under the box.
    comment->SetAnchorType(catAbsolute);
    comment->Calculator().UpdateAnchors(ThxSpreadSheetCommentContainer::GetDefaultPosition(ACell));
  } catch (...) {
    Delete(comment);
    throw;
  }
  return comment;
}

void ThxSpreadSheetContainers::Delete(ThxSpreadSheetContainer* AContainer)
{
  if (IndexOf(AContainer) < 0) return;
  ThxSpreadSheetCustomView* view = FOwner;
  ThxCustomSpreadSheet* spreadSheet = view->SpreadSheet();
  spreadSheet->BeginUpdate();
  struct TEnd {
    ThxCustomSpreadSheet* S;
    ~TEnd() noexcept(false) { S->EndUpdate(); }
  } end{spreadSheet};
  // Recorded while the container is still listed and whole, so the command can take what it needs
  // to bring it back.
  if (ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(view)) {
    ThxSpreadSheetHistoryActionScope action(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeContainerAction>());
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryDeleteContainerCommand>(AContainer));
  }
  AContainer->DetachFromParent();
  std::unique_ptr<ThxSpreadSheetContainer> owned(AContainer);
  owned->FParent = view;  // the kinds still reach their sheet while they go
  owned.reset();
  spreadSheet->AddChanges({sscLayout, sscModified});
}

// Goes through Delete so that each removal is recorded and gives up the focus. Taking the last one
// leaves the other indexes alone.
void ThxSpreadSheetContainers::Clear()
{
  while (!FItems.empty()) Delete(FItems.back().get());
}

// Ignores case and returns the first match in list order. An empty name finds nothing, even when
// there are unnamed containers.
ThxSpreadSheetContainer* ThxSpreadSheetContainers::FindByName(const QString& AName) const
{
  if (AName.isEmpty()) return nullptr;
  for (const auto& item : FItems)
    if (item->Name().compare(AName, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

ThxSpreadSheetContainer* ThxSpreadSheetContainers::GetFirstVisibleContainer() const
{
  for (const auto& item : FItems)
    if (item->Visible()) return item.get();
  return nullptr;
}

ThxSpreadSheetContainer* ThxSpreadSheetContainers::GetLastVisibleContainer() const
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->Visible()) return it->get();
  return nullptr;
}

// Null or an unlisted container has index -1, so the search then starts at the first item. It does
// not wrap round at the end.
ThxSpreadSheetContainer* ThxSpreadSheetContainers::GetNextVisibleContainer(const ThxSpreadSheetContainer* ACurrent) const
{
  for (int i = IndexOf(ACurrent) + 1; i < Count(); ++i)
    if (Item(i)->Visible()) return Item(i);
  return nullptr;
}

ThxSpreadSheetContainer* ThxSpreadSheetContainers::GetPrevVisibleContainer(const ThxSpreadSheetContainer* ACurrent) const
{
  int start = IndexOf(ACurrent);
  // The mirror of the forward search: without a known start it begins at the last item.
  if (start < 0) start = Count();
  for (int i = start - 1; i >= 0; --i)
    if (Item(i)->Visible()) return Item(i);
  return nullptr;
}

bool ThxSpreadSheetContainers::IsCellUsed(const ThxSpreadSheetCell* ACell) const
{
  return std::any_of(FItems.begin(), FItems.end(), [&](const auto& item) { return item->IsCellUsed(ACell); });
}

std::unordered_set<const ThxSpreadSheetCell*> ThxSpreadSheetContainers::UsedCells() const
{
  std::unordered_set<const ThxSpreadSheetCell*> result;
  result.reserve(FItems.size() + std::size_t(FComments.size()));
  for (const auto& item : FItems) {
    if (item->AnchorPoint1().Cell()) result.insert(item->AnchorPoint1().Cell());
    if (item->AnchorPoint2().Cell()) result.insert(item->AnchorPoint2().Cell());
  }
  // A comment's cell is held apart from its two anchors, so it has to be added separately.
  for (const ThxSpreadSheetCommentContainer* comment : FComments) result.insert(comment->Cell());
  return result;
}

ThxSpreadSheetCommentContainer* ThxSpreadSheetContainers::FindCommentContainer(int ARow, int AColumn) const
{
  if (FComments.isEmpty()) return nullptr;
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(FOwner);
  auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&FOwner->SpreadSheet()->History());
  // Any cell of a merged area stands for its top-left one: with rows 1 to 2 and columns 1 to 2
  // merged, asking for (2, 2) looks up (1, 1). While history is replayed the position is used
  // exactly as given.
  if (table && !(history && history->IsReplaying())) {
    const TRect area = table->MergedCells().ExpandArea(AColumn, ARow);
    ARow = area.Top;
    AColumn = area.Left;
  }
  return FComments.value(ThxSpreadSheetCellHelper::EncodeRef(ARow, AColumn), nullptr);
}

ThxSpreadSheetCommentContainer* ThxSpreadSheetContainers::FindCommentContainer(const ThxSpreadSheetCell* ACell) const
{
  return ACell ? FindCommentContainer(ACell->RowIndex(), ACell->ColumnIndex()) : nullptr;
}

// Goes through all entries for the nearest key on the wanted side, leaving out the given position,
// which needs no comment of its own. With keys 5, 9 and 12, starting from 9 gives 12 forward and 5
// backward; past the last one the result is null.
ThxSpreadSheetCommentContainer* ThxSpreadSheetContainers::FindNextCommentContainer(int ARow, int AColumn, bool AGoForward) const
{
  const qint64 key = ThxSpreadSheetCellHelper::EncodeRef(ARow, AColumn);
  ThxSpreadSheetCommentContainer* result = nullptr;
  qint64 best = 0;
  for (auto it = FComments.cbegin(); it != FComments.cend(); ++it) {
    const qint64 k = it.key();
    if (AGoForward ? k > key && (!result || k < best) : k < key && (!result || k > best)) {
      result = it.value();
      best = k;
    }
  }
  return result;
}

void ThxSpreadSheetContainers::EnumCommentContainers(const std::function<bool(ThxSpreadSheetCommentContainer*)>& AProc) const
{
  // The copy holds plain pointers: a callback may delete the comment it was given, but not one
  // that is still to come. Returning false ends the walk.
  const auto comments = FComments;  // a callback may change the index
  for (ThxSpreadSheetCommentContainer* comment : comments)
    if (!AProc(comment)) return;
}

void ThxSpreadSheetContainers::EnumCommentContainers(const TRect& AArea,
                                                     const std::function<bool(ThxSpreadSheetCommentContainer*)>& AProc) const
{
  EnumCommentContainers([&](ThxSpreadSheetCommentContainer* AComment) {
    const ThxSpreadSheetCell* cell = AComment->Cell();
    // True means "go on" here, not "found": comments outside the area are passed over without
    // calling the callback.
    if (!cell || !hxSpreadSheetAreaContainsCell(AArea, cell->RowIndex(), cell->ColumnIndex())) return true;
    return AProc(AComment);
  });
}

void ThxSpreadSheetContainers::RegisterComment(ThxSpreadSheetCommentContainer* AComment)
{
  // The key is the cell's position at this moment and does not follow the cell. A second comment
  // at the same position would replace the first in the index.
  if (AComment->Cell()) FComments.insert(ThxSpreadSheetCellHelper::EncodeRef(AComment->Cell()), AComment);
}

void ThxSpreadSheetContainers::UnregisterComment(ThxSpreadSheetCommentContainer* AComment)
{
  // A comment is listed once, under its cell's position when it was registered: that is where it
  // still is unless cells moved since, and only then is every entry looked at. A comment without
  // a cell is not listed (its cell is taken out of the index before it goes).
  if (!AComment->Cell()) return;
  const auto it = FComments.constFind(ThxSpreadSheetCellHelper::EncodeRef(AComment->Cell()));
  if (it != FComments.cend() && it.value() == AComment) {
    FComments.erase(it);
    return;
  }
  for (auto it = FComments.begin(); it != FComments.end();) {
    if (it.value() == AComment) it = FComments.erase(it);
    else ++it;
  }
}

// Needed once cells have moved, because the keys still hold the positions from registration.
void ThxSpreadSheetContainers::RebuildCommentIndex()
{
  FComments.clear();
  for (const auto& item : FItems)
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(item.get())) RegisterComment(comment);
}

void ThxSpreadSheetContainers::StoreBounds()
{
  // Only the outermost call stores, so nested resizes are all measured against the bounds from
  // before the first one.
  if (FBoundsStorageLockCount++ == 0 && !FItems.empty())
    for (const auto& item : FItems) FBoundsStorage[item.get()] = item->Calculator().CalculateBounds();
}

void ThxSpreadSheetContainers::RestoreBounds()
{
  if (--FBoundsStorageLockCount > 0 || FBoundsStorage.empty()) return;
  // Moved out before the walk, so that whatever refitting a container sets off works on an empty
  // store and not on the map being read.
  const auto stored = std::move(FBoundsStorage);
  FBoundsStorage.clear();
  for (const auto& item : FItems) {
    // A container added since the bounds were stored has no entry and keeps its anchors.
    auto it = stored.find(item.get());
    if (it != stored.end()) item->Calculator().UpdateAnchorsAfterResize(it->second, false);
  }
}

void ThxSpreadSheetContainers::SetFocusedContainer(ThxSpreadSheetContainer* AValue)
{
  if (AValue && IndexOf(AValue) < 0) return;
  if (AValue == FFocused) return;
  ThxSpreadSheetContainer* old = FFocused;
  // Cleared before the old container is hidden; SetVisible would otherwise find it still focused
  // and call back into this method.
  FFocused = nullptr;
  if (old && FFocusedWasHidden) old->SetVisible(false);
  FFocused = AValue;
  // A hidden container is shown for as long as it has the focus; this remembers to hide it again
  // afterwards.
  FFocusedWasHidden = AValue && !AValue->Visible();
  if (AValue) AValue->SetVisible(true);
  if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(FOwner))
    table->Selection().SetFocusedContainerIndex(AValue ? IndexOf(AValue) : -1);
  ThxCustomSpreadSheet* spreadSheet = FOwner->SpreadSheet();
  // No redraw while the view is locked, going away or still being read.
  if (!FOwner->IsLocked() && !FOwner->IsDestroying() && !spreadSheet->State().Contains(sssReading)) {
    FOwner->Recalculate();
    FOwner->Invalidate();
  }
}

void ThxSpreadSheetContainers::CellRemoving(ThxSpreadSheetCell* ACell)
{
  // Runs backwards and checks the count again, because a call may take containers out of the list,
  // the current one included.
  for (int i = Count() - 1; i >= 0; --i)
    if (i < Count()) Item(i)->CellRemoving(ACell);
}
