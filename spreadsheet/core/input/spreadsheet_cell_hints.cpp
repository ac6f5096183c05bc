#include "spreadsheet/core/input/spreadsheet_cell_hints.h"

#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QApplication>
#include <QCursor>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

QString hxSpreadSheetHyperlinkHintText(const ThxSpreadSheetHyperlink& AHyperlink, bool AForCell)
{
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
    QWidget* host = FOwner->HostWidget();
    // Below the mouse cursor, as tooltips sit.
    const int cursorHeight = QCursor().pixmap().isNull() ? 20 : QCursor().pixmap().height();
    QToolTip::showText(host ? host->mapToGlobal(APosition + QPoint(0, cursorHeight)) : APosition, AText, host);
  };
  OnHideHint = [] { QToolTip::hideText(); };
}

ThxSpreadSheetTableViewCellHintController::~ThxSpreadSheetTableViewCellHintController() = default;

int ThxSpreadSheetTableViewCellHintController::DelayInterval() const
{
  return QApplication::style() ? QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) : 700;
}

bool ThxSpreadSheetTableViewCellHintController::IsPending() const { return FDelayTimer && FDelayTimer->isActive(); }

void ThxSpreadSheetTableViewCellHintController::Show(int ARow, int AColumn, const QPoint& APosition)
{
  if (FLockHintCount > 0) return;
  if ((IsPending() || FHintVisible) && ARow == FRow && AColumn == FColumn) return;
  Hide();
  ThxSpreadSheetTableView* view = FOwner->View();
  ThxSpreadSheetHyperlink* hyperlink = view->Hyperlinks().FindItem(ARow, AColumn);
  if (!hyperlink) return;
  FHintText = hxSpreadSheetHyperlinkHintText(*hyperlink, true);
  FRow = ARow;
  FColumn = AColumn;
  FPosition = APosition;
  if (!FDelayTimer) {
    FDelayTimer = std::make_unique<QTimer>();
    FDelayTimer->setSingleShot(true);
    QObject::connect(FDelayTimer.get(), &QTimer::timeout, [this] { DelayElapsed(); });
  }
  FDelayTimer->start(DelayInterval());
}

void ThxSpreadSheetTableViewCellHintController::DelayElapsed()
{
  if (FDelayTimer) FDelayTimer->stop();
  if (FRow < 0) return;
  // The link may have gone while the hint waited.
  if (!FOwner->View()->Hyperlinks().FindItem(FRow, FColumn)) {
    Hide();
    return;
  }
  FHintVisible = true;
  if (FHintText.isEmpty()) OnHideHint();
  else OnShowHint(FPosition, FHintText);
}

void ThxSpreadSheetTableViewCellHintController::Hide()
{
  if (FDelayTimer) FDelayTimer->stop();
  if (FHintVisible) OnHideHint();
  FHintVisible = false;
  FHintText.clear();
  FRow = FColumn = -1;
}

void ThxSpreadSheetTableViewCellHintController::LockHint()
{
  Hide();
  ++FLockHintCount;
}

void ThxSpreadSheetTableViewCellHintController::UnlockHint()
{
  if (FLockHintCount > 0) --FLockHintCount;
}
