/*
 * Shows a delayed hint for a worksheet cell or a container: a hidden comment is handed to the
 * layout as its hint container, while a hyperlink's text goes to a tooltip. A show request first
 * clears the previous hint, then records its target and starts a one-shot timer. When the timer
 * fires, the target is looked up again before anything appears. Hiding resets the shared target
 * fields, and a lock count blocks new requests.
 */
#include "spreadsheet/core/input/spreadsheet_cell_hints.h"

#include "platform/widgets/control.h"

#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QApplication>
#include <QCursor>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

QString hxSpreadSheetHyperlinkHintText(const ThxSpreadSheetHyperlink& AHyperlink, bool AForCell)
{
  // An assigned but empty screen tip falls through to the default text, built from the link's
  // value without its formula prefix.
  if (AHyperlink.AssignedValues().Contains(havScreenTip) && !AHyperlink.ScreenTip().isEmpty()) return AHyperlink.ScreenTip();
  QString text = hxFormatResString(AForCell ? shxDefaultHyperlinkScreenTip : shxDefaultHyperlinkShortScreenTip,
                                   {hxSpreadSheetFormulaTextWithoutPrefix(AHyperlink.Value())});
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

ThxSpreadSheetTableViewCellHintController::ThxSpreadSheetTableViewCellHintController(ThxSpreadSheetTableViewController* AOwner)
  : FOwner(AOwner)
{
  OnShowHint = [this](const QPoint& APosition, const QString& AText) {
    // With a host, the point is in its coordinates: (50, 30) and a cursor 20 high give (50, 50),
    // then mapped to the screen. Without one, the point is used as a screen position, with no
    // offset.
    QWidget* host = FOwner->HostWidget();
    // Below the mouse cursor, as tooltips sit.
    const int cursorHeight = QCursor().pixmap().isNull() ? 20 : QCursor().pixmap().height();
    auto* control = dynamic_cast<ThxControl*>(host);
    const QPoint position = control ? control->MirroredPoint(APosition) : APosition;
    QToolTip::showText(host ? host->mapToGlobal(position + QPoint(0, cursorHeight)) : position, AText, host);
  };
  OnHideHint = [] { QToolTip::hideText(); };
}

ThxSpreadSheetTableViewCellHintController::~ThxSpreadSheetTableViewCellHintController() = default;

int ThxSpreadSheetTableViewCellHintController::DelayInterval() const
{
  // Milliseconds; the style's own tooltip delay wins, and 700 serves only when there is no style.
  return QApplication::style() ? QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) : 700;
}

bool ThxSpreadSheetTableViewCellHintController::IsPending() const { return FDelayTimer && FDelayTimer->isActive(); }

void ThxSpreadSheetTableViewCellHintController::Show(int ARow, int AColumn, const QPoint& APosition)
{
  if (FLockHintCount > 0) return;
  // Repeated calls for the same cell neither restart the delay nor make a shown hint flicker. A
  // cell without a hint leaves FRow at -1, so it is looked up again on each call.
  if ((IsPending() || FHintVisible) && !FContainer && ARow == FRow && AColumn == FColumn) return;
  // Must come before the new target is stored, since it clears those fields.
  Hide();
  ThxSpreadSheetTableView* view = FOwner->View();
  // A hidden comment of the cell is its hint; a comment on view leaves the hint to the link.
  ThxSpreadSheetCommentContainer* comment = view->Containers().FindCommentContainer(ARow, AColumn);
  if (comment && !comment->Visible()) {
    FComment = comment;
  } else {
    ThxSpreadSheetHyperlink* hyperlink = view->Hyperlinks().FindItem(ARow, AColumn);
    if (!hyperlink) return;
    FHintText = hxSpreadSheetHyperlinkHintText(*hyperlink, true);
  }
  FRow = ARow;
  FColumn = AColumn;
  FPosition = APosition;
  StartDelay();
}

// A null container, or one without a hyperlink, just hides the current hint.
void ThxSpreadSheetTableViewCellHintController::ShowContainer(ThxSpreadSheetContainer* AContainer, const QPoint& APosition)
{
  if (FLockHintCount > 0) return;
  if ((IsPending() || FHintVisible) && FContainer == AContainer) return;
  Hide();
  ThxSpreadSheetHyperlink* hyperlink = AContainer ? AContainer->Hyperlink() : nullptr;
  if (!hyperlink) return;
  FHintText = hxSpreadSheetHyperlinkHintText(*hyperlink, false);
  FContainer = AContainer;
  FPosition = APosition;
  StartDelay();
}

void ThxSpreadSheetTableViewCellHintController::StartDelay()
{
  if (!FDelayTimer) {
    FDelayTimer = std::make_unique<QTimer>();
    FDelayTimer->setSingleShot(true);
    QObject::connect(FDelayTimer.get(), &QTimer::timeout, [this] { DelayElapsed(); });
  }
  // Starting a running timer restarts it, so the full delay counts from the latest request.
  FDelayTimer->start(DelayInterval());
}

void ThxSpreadSheetTableViewCellHintController::DelayElapsed()
{
  if (FDelayTimer) FDelayTimer->stop();
  ThxSpreadSheetTableView* view = FOwner->View();
  ThxSpreadSheetContainers& containers = view->Containers();
  // The comment or the link may have gone while the hint waited.
  if (FComment) {
    ThxSpreadSheetCommentContainer* comment = containers.FindCommentContainer(FRow, FColumn);
    // The stored pointer is only compared, never dereferenced, so a deleted or replaced comment
    // ends in Hide.
    if (comment != FComment || comment->Visible()) {
      Hide();
      return;
    }
    FHintVisible = true;
    if (ThxSpreadSheetTableViewInfo* layout = FOwner->Layout()) layout->ContainerViewInfos().SetHintContainer(comment);
    return;
  }
  if (FContainer) {
    // Membership is checked by pointer first; the hyperlink is then read through the list's own
    // entry.
    const int index = containers.IndexOf(FContainer);
    if (index < 0 || !containers[index]->Hyperlink()) {
      Hide();
      return;
    }
  } else {
    // A row of -1 means no target is set.
    if (FRow < 0) return;
    if (!view->Hyperlinks().FindItem(FRow, FColumn)) {
      Hide();
      return;
    }
  }
  FHintVisible = true;
  if (FHintText.isEmpty()) OnHideHint();
  else OnShowHint(FPosition, FHintText);
}

void ThxSpreadSheetTableViewCellHintController::Hide()
{
  if (FDelayTimer) FDelayTimer->stop();
  if (FHintVisible) {
    // FComment tells which kind of hint is up, so this must run before the fields are reset.
    if (!FComment) OnHideHint();
    else if (ThxSpreadSheetTableViewInfo* layout = FOwner->Layout()) layout->ContainerViewInfos().SetHintContainer(nullptr);
  }
  FHintVisible = false;
  FHintText.clear();
  FRow = FColumn = -1;
  FComment = FContainer = nullptr;
}

void ThxSpreadSheetTableViewCellHintController::LockHint()
{
  // Locks nest: after two calls, two unlocks are needed before hints show again. Unlocking does
  // not bring back the hint hidden here.
  Hide();
  ++FLockHintCount;
}

void ThxSpreadSheetTableViewCellHintController::UnlockHint()
{
  // A surplus unlock is ignored, so the count never drops below zero.
  if (FLockHintCount > 0) --FLockHintCount;
}
