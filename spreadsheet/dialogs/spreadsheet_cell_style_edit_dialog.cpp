/*
 * Shows the formatting of a set of cells in a modal dialog with six pages and writes the result
 * back. Load walks the cell styles through the controller: the first style fills the controls, and
 * later ones turn a control they disagree with into a "mixed" mark (index -1, null, empty text,
 * grayed box, clNone). Save walks the styles again and skips those marks, so differing values in
 * the cells survive. The number page feeds FNumberFormat, the border page FBordersPreview and the
 * fill page FFillBackgroundColor. Initialize must come between construction and Load, because it
 * supplies FController and FHelper.
 */
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog.h"

#include "platform/core/canvas.h"
#include "platform/widgets/color_combo_box.h"
#include "platform/widgets/color_gallery.h"
#include "platform/widgets/dialog_edits.h"
#include "platform/widgets/system_font_loader.h"
#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Page to open when the caller passes no valid index. The form's destructor stores the current
// page here, so the value lasts as long as the process.
int GLastShownPage = 0;


// A box the form paints itself, with an optional click handler.
class TPaintBox : public QWidget {
public:
  explicit TPaintBox(QWidget* AParent) : QWidget(AParent) {}
  // Both handlers may stay empty; they are tested before each call.
  std::function<void(QPainter&, const QRect&)> OnPaint;
  std::function<void(const QPoint&)> OnClick;

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    // rect() is the whole widget and not just the damaged part, so a handler can lay out its
    // drawing against the full box every time.
    if (OnPaint) OnPaint(painter, rect());
  }
  void mousePressEvent(QMouseEvent* AEvent) override
  {
    // The point is in the widget's own coordinates, the same system as the rectangle given to
    // OnPaint. A hit test can therefore reuse the bounds that were painted.
    if (OnClick && AEvent->button() == Qt::LeftButton) OnClick(AEvent->position().toPoint());
  }
};

// Runs a handler for Up and Down in a text box (the paired list moves).
class TUpDownFilter : public QObject {
public:
  // The filter belongs to AParent and goes away with it. AHandler must not be empty, since
  // eventFilter calls it without a test.
  TUpDownFilter(QObject* AParent, std::function<void(int)> AHandler) : QObject(AParent), FHandler(std::move(AHandler)) {}

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override
  {
    if (AEvent->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(AEvent)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        FHandler(key);
        // True ends the event here, so the text box does not act on the key as well. Other events
        // take the base class path below.
        return true;
      }
    }
    return QObject::eventFilter(AObject, AEvent);
  }

private:
  std::function<void(int)> FHandler;
};

// The line style list's items: each style's line in the dialog's line colour.
class TLineStyleDelegate : public QStyledItemDelegate {
public:
  // Takes a function instead of a colour: each paint asks for the colour chosen at that moment, so
  // repainting the list is enough to show a new choice.
  TLineStyleDelegate(QObject* AParent, std::function<TColor()> AColor) : QStyledItemDelegate(AParent), FColor(std::move(AColor)) {}

  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    const QRect r = AOption.rect;
    // The item rectangle is in the view's coordinates, not the item's own, so the canvas is given
    // the size of the whole paint device.
    hxCanvas canvas(*APainter, QSize(APainter->device()->width(), APainter->device()->height()));
    const auto style = ThxSpreadSheetCellBorderStyle(AIndex.data(Qt::UserRole).toInt());
    ThxSpreadSheetCellStyleEditDialogHelper::DrawBorderStylePattern(canvas, FColor(), TRect::FromQRect(r), style, clWindow, AOption.font);
    // The base class painting is not called, so the selection has to be drawn here. A one-pixel
    // pen covers one pixel more than the rectangle's width: a 72-pixel item gives a 69-pixel
    // rectangle, drawn over pixels 1 to 70, which leaves a margin of one pixel on either side.
    if (AOption.state & QStyle::State_Selected) {
      APainter->setPen(QPen(AOption.palette.color(QPalette::Highlight), 1, Qt::DotLine));
      APainter->drawRect(r.adjusted(1, 1, -2, -2));
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex&) const override
  {
    // The same cell size as the grid that CreateBorderPage sets on the list; change the two
    // together.
    return QSize(72, AOption.fontMetrics.height() + 4);
  }

private:
  std::function<TColor()> FColor;
};

// An icon for a side button: a dotted cell frame with the side drawn solid.
QIcon SideIcon(int ASides)  // bit per side: 1 left, 2 top, 4 right, 8 bottom, 16 inside vertical, 32 inside horizontal
{
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
  painter.drawRect(2, 2, 15, 15);
  painter.drawLine(10, 2, 10, 17);
  painter.drawLine(2, 10, 17, 10);
  painter.setPen(QPen(Qt::black, 2));
  // The bits add up: 15 is 1 + 2 + 4 + 8 and draws the outline, 48 is 16 + 32 and draws the inner
  // cross, and 0 leaves just the dotted frame.
  if (ASides & 1) painter.drawLine(2, 2, 2, 17);
  if (ASides & 2) painter.drawLine(2, 2, 17, 2);
  if (ASides & 4) painter.drawLine(17, 2, 17, 17);
  if (ASides & 8) painter.drawLine(2, 17, 17, 17);
  if (ASides & 16) painter.drawLine(10, 2, 10, 17);
  if (ASides & 32) painter.drawLine(2, 10, 17, 10);
  return QIcon(pixmap);
}

// clDefault stands for "automatic" and is not a colour to paint with, so it is replaced before the
// conversion.
QColor ResolveColor(TColor AColor, TColor ADefault) { return hxColorToQColor(AColor == clDefault ? ADefault : AColor); }

// Two codes also count as equal when the helper accepts both as general. Without that test, cells
// whose general format is merely spelled differently would be shown as mixed.
bool SameFormatCode(const QString& A, const QString& B)
{
  using H = ThxSpreadSheetCellStyleEditDialogNumberFormatHelper;
  return A == B || (H::IsGeneralCode(A) && H::IsGeneralCode(B));
}

// Indexed by category number, which is also the row in lbCategory. The code compares that row with
// the nfc constants, so this order has to follow ThxSpreadSheetNumberFormatCategory.
const hxResourceString* const CategoryTexts[hxSpreadSheetNumberFormatCategoryCount] = {
  &shxFormatCellsDialogCategoryGeneral,   &shxFormatCellsDialogCategoryNumber,     &shxFormatCellsDialogCategoryCurrency,
  &shxFormatCellsDialogCategoryAccounting, &shxFormatCellsDialogCategoryDate,      &shxFormatCellsDialogCategoryTime,
  &shxFormatCellsDialogCategoryPercentage, &shxFormatCellsDialogCategoryFraction,  &shxFormatCellsDialogCategoryScientific,
  &shxFormatCellsDialogCategoryText,      &shxFormatCellsDialogCategoryCustom,
};

// Indexed by ThxSpreadSheetCellFillStyle. PopulateFillPatterns puts text i beside a swatch drawn
// with style i, so a changed order here would mislabel the patterns.
const hxResourceString* const FillStyleTexts[hxSpreadSheetFillStyleCount] = {
  &shxCellFillStyleSolid,          &shxCellFillStyleGray75,           &shxCellFillStyleGray50,
  &shxCellFillStyleGray25,         &shxCellFillStyleGray12,           &shxCellFillStyleGray6,
  &shxCellFillStyleHorzStrip,      &shxCellFillStyleVertStrip,        &shxCellFillStyleRevDiagonalStrip,
  &shxCellFillStyleDiagonalStrip,  &shxCellFillStyleDiagCrossHatch,   &shxCellFillStyleThickDiagonalCrossHatch,
  &shxCellFillStyleThinHorzStrip,  &shxCellFillStyleThinVertStrip,    &shxCellFillStyleThinRevDiagonalStrip,
  &shxCellFillStyleThinDiagonalStrip, &shxCellFillStyleThinDiagCrossHatch, &shxCellFillStyleThinHorzCrossHatch,
};

// These are suggestions, not limits: another size can be typed, in which case the list has no
// selected row and the text box alone holds the value.
const int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Refills a box and restores the selection by position, so AFill has to add the items in the same
// order each time. Index 4 survives a refill with five items and becomes -1 with four. Signals are
// not blocked, so handlers connected to the box also see the passing states.
int KeepIndex(QComboBox* ABox, const std::function<void()>& AFill)
{
  const int index = ABox->currentIndex();
  ABox->clear();
  AFill();
  // On the first fill the index is -1. Setting it again undoes the selection of item 0 that Qt
  // makes when items are added to an empty combo box, so the box starts without a choice.
  ABox->setCurrentIndex(index < ABox->count() ? index : -1);
  return index;
}

// Does for a list what KeepIndex does for a combo box, but with the list's signals blocked up to
// the end. Clearing and restoring therefore neither rewrites the paired text box nor rebuilds the
// number format.
int KeepRow(QListWidget* AList, const std::function<void()>& AFill)
{
  const int row = AList->currentRow();
  const QSignalBlocker block(AList);
  AList->clear();
  AFill();
  AList->setCurrentRow(row < AList->count() ? row : -1);
  return row;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helper

void ThxSpreadSheetCellStyleEditDialogHelper::ClearCache()
{
  // The caches hold the value each control had when it was first asked. Save has to empty them
  // before it starts, or a second save would write the values of the first.
  FColorComboCache.clear();
  FListBoxCache.clear();
}

// Returns the colour the box had at the first call since ClearCache and does not ask the widget
// again. SaveStyle calls this for each style, so one save works with one value throughout.
TColor ThxSpreadSheetCellStyleEditDialogHelper::ColorComboCacheValue(ThxColorComboBox* AComboBox)
{
  auto it = FColorComboCache.constFind(AComboBox);
  if (it != FColorComboCache.constEnd()) return *it;
  return *FColorComboCache.insert(AComboBox, AComboBox->Color());
}

// The same scheme for a list's selected row. Row -1 is cached like any other, so a list without a
// selection counts as undetermined for the whole save.
int ThxSpreadSheetCellStyleEditDialogHelper::ListBoxCacheValue(QListWidget* AListBox)
{
  auto it = FListBoxCache.constFind(AListBox);
  if (it != FListBoxCache.constEnd()) return *it;
  return *FListBoxCache.insert(AListBox, AListBox->currentRow());
}

// Gives a colour that can be drawn. Null and invalid colours first become clDefault, and clDefault
// then becomes clWindowText. The border page also stores this result in its sides, so an automatic
// line colour is kept there as clWindowText.
TColor ThxSpreadSheetCellStyleEditDialogHelper::GetActualColor(const ThxColorComboBox* AColorComboBox)
{
  TColor color = AColorComboBox->IsNull() ? clDefault : AColorComboBox->Color();
  if (!hxIsValidColor(color)) color = clDefault;
  return color == clDefault ? clWindowText : color;
}

// Moves one row and stops at either end. With no selection (row -1) in a filled list, both keys
// pick the first row: Up gives max(0, -2) = 0 and Down gives min(count - 1, 0) = 0. AClick, if
// given, runs even when the row did not move.
void ThxSpreadSheetCellStyleEditDialogHelper::NavigateOnListbox(int AKey, QListWidget* AListBox, const std::function<void()>& AClick)
{
  if (AKey == Qt::Key_Up)
    AListBox->setCurrentRow(std::max(0, AListBox->currentRow() - 1));
  else if (AKey == Qt::Key_Down)
    AListBox->setCurrentRow(std::min(AListBox->count() - 1, AListBox->currentRow() + 1));
  if (AClick) AClick();
}

QString ThxSpreadSheetCellStyleEditDialogHelper::GetListBoxValue(const QListWidget* AListBox)
{
  const QListWidgetItem* item = AListBox->currentItem();
  return item && AListBox->currentRow() >= 0 ? item->text() : QString();
}

// Each item carries its alignment value as data. Loading finds an item by that value and saving
// reads it back, so neither depends on the item's position. LoadAlignment maps
// ssahCenterContinuous, which has no entry here, to ssahCenter.
void ThxSpreadSheetCellStyleEditDialogHelper::PopulateTextAlignHorz(QComboBox* AComboBox)
{
  KeepIndex(AComboBox, [AComboBox] {
    const std::pair<ThxSpreadSheetDataAlignHorz, const hxResourceString*> items[] = {
      {ssahGeneral, &shxHorzAlignGeneral}, {ssahLeft, &shxHorzAlignLeft},       {ssahCenter, &shxHorzAlignCenter},
      {ssahRight, &shxHorzAlignRight},     {ssahFill, &shxHorzAlignFill},       {ssahJustify, &shxHorzAlignJustify},
      {ssahDistributed, &shxHorzAlignDistributed},
    };
    for (const auto& [value, text] : items) AComboBox->addItem(Text(*text), int(value));
  });
}

void ThxSpreadSheetCellStyleEditDialogHelper::PopulateTextAlignVert(QComboBox* AComboBox)
{
  KeepIndex(AComboBox, [AComboBox] {
    const std::pair<ThxSpreadSheetDataAlignVert, const hxResourceString*> items[] = {
      {ssavTop, &shxVertAlignTop},         {ssavCenter, &shxVertAlignCenter}, {ssavBottom, &shxVertAlignBottom},
      {ssavJustify, &shxVertAlignJustify}, {ssavDistributed, &shxVertAlignDistributed},
    };
    for (const auto& [value, text] : items) AComboBox->addItem(Text(*text), int(value));
  });
}

void ThxSpreadSheetCellStyleEditDialogHelper::PopulateFillPatterns(QComboBox* AComboBox)
{
  const QSize swatch(32, 16);
  AComboBox->setIconSize(swatch);
  KeepIndex(AComboBox, [&] {
    for (int i = 0; i < hxSpreadSheetFillStyleCount; ++i) {
      QImage image(swatch, QImage::Format_RGB32);
      {
        // This block ends the canvas before the image is turned into a pixmap, so nothing is still
        // drawing on the image at that point.
        hxCanvas canvas(image);
        hxSpreadSheetDrawFill(canvas, TRect(0, 0, swatch.width(), swatch.height()), clWhite, ThxSpreadSheetCellFillStyle(i), clBlack);
        canvas.FrameRect(TRect(0, 0, swatch.width(), swatch.height()), clGray);
      }
      // The item's position equals the fill style value. The sample box, LoadFill and SaveStyle
      // use the index directly, so no item may be left out or moved.
      AComboBox->addItem(QIcon(QPixmap::fromImage(image)), Text(*FillStyleTexts[i]), i);
    }
  });
}

void ThxSpreadSheetCellStyleEditDialogHelper::PopulateFontSizes(QListWidget* AListBox)
{
  KeepRow(AListBox, [AListBox] {
    for (int size : FontSizes) AListBox->addItem(QString::number(size));
  });
}

// The row numbers are a contract with GetFontStyle: 0 regular, 1 italic, 2 bold, 3 bold italic. A
// change of order has to be made in both, and in the table of GetFontStyleName.
void ThxSpreadSheetCellStyleEditDialogHelper::PopulateFontStyles(QListWidget* AListBox)
{
  KeepRow(AListBox, [AListBox] {
    for (const hxResourceString* text : {&shxFontStyleRegular, &shxFontStyleItalic, &shxFontStyleBold, &shxFontStyleBoldItalic})
      AListBox->addItem(Text(*text));
  });
}

// Index 0 means no underline and index 1 a single one; LoadFont, SaveStyle and PreviewFont test
// these numbers.
void ThxSpreadSheetCellStyleEditDialogHelper::PopulateFontUnderlineStyles(QComboBox* AComboBox)
{
  KeepIndex(AComboBox, [AComboBox] {
    AComboBox->addItem(Text(shxFormatCellsDialogUnderlineNone));
    AComboBox->addItem(Text(shxFormatCellsDialogUnderlineSingle));
  });
}

void ThxSpreadSheetCellStyleEditDialogHelper::PopulateNumberFormatCategories(QListWidget* AListBox)
{
  KeepRow(AListBox, [AListBox] {
    for (int i = 0; i < hxSpreadSheetNumberFormatCategoryCount; ++i) {
      // Naming the list as the item's parent already appends the item, so there is no separate add
      // call.
      auto* item = new QListWidgetItem(Text(*CategoryTexts[i]), AListBox);
      item->setData(Qt::UserRole, i);
    }
  });
}

// Fills the template list for one category. The list's signals are blocked, so the selection made
// at the end reaches no handler; the caller has to run TemplateClick itself, as CategoryClick
// does.
void ThxSpreadSheetCellStyleEditDialogHelper::PopulateNumberFormatTemplates(QListWidget* AListBox, int ACategory)
{
  const QSignalBlocker block(AListBox);
  AListBox->clear();
  // A negative category is the "mixed" state; the list then stays empty.
  if (ACategory < 0) return;
  const ThxSpreadSheetPredefinedFormats& formats = FController->PredefinedFormats();
  for (int id : ThxSpreadSheetCellStyleEditDialogNumberFormatHelper::CategoryFormatIDs(ThxSpreadSheetNumberFormatCategory(ACategory), formats)) {
    // The ids come from the same formats object that resolves them here. Each one must have a
    // handle, because the result is dereferenced directly.
    auto* item = new QListWidgetItem(FormatCodeToDisplayFormatCode(*formats.GetFormatHandleByID(id)), AListBox);
    // The id stays with the item so that DisplayFormatCodeToFormatCode can tell whether a leading
    // asterisk is the mark added for display or part of the code.
    item->setData(Qt::UserRole, id);
  }
  // Preselecting the first template means that a category with templates yields a format code as
  // soon as it is chosen.
  if (AListBox->count() > 0) AListBox->setCurrentRow(0);
}

// Translates a row of the font style list. Row -1, meaning no selection, falls into the default
// case and gives the regular style.
TFontStyles ThxSpreadSheetCellStyleEditDialogHelper::GetFontStyle(int AListBoxIndex)
{
  switch (AListBoxIndex) {
    case 1: return {fsItalic};
    case 2: return {fsBold};
    case 3: return {fsBold, fsItalic};
    default: return {};
  }
}

// Underline and strikeout have their own controls and are removed first, since the comparison
// needs an exact match. A bold underlined font becomes {fsBold}, matches index 2 and is named
// bold. AStyle is a copy, so the caller's set does not change.
QString ThxSpreadSheetCellStyleEditDialogHelper::GetFontStyleName(TFontStyles AStyle)
{
  AStyle.Exclude(fsUnderline);
  AStyle.Exclude(fsStrikeOut);
  const hxResourceString* texts[] = {&shxFontStyleRegular, &shxFontStyleItalic, &shxFontStyleBold, &shxFontStyleBoldItalic};
  for (int i = 0; i < 4; ++i)
    if (GetFontStyle(i) == AStyle) return Text(*texts[i]);
  return Text(shxFontStyleRegular);
}

// Without a selected row the text is left alone, so what the user typed is not erased when the
// list loses its selection.
void ThxSpreadSheetCellStyleEditDialogHelper::SyncSearchEdit(QListWidget* AListBox, QLineEdit* AEdit)
{
  if (AListBox->currentRow() >= 0 && AListBox->currentItem()) AEdit->setText(AListBox->currentItem()->text());
}

// Marks a format that depends on the regional settings with a leading asterisk. The mark is for
// the list only; DisplayFormatCodeToFormatCode takes it off before a code is used.
QString ThxSpreadSheetCellStyleEditDialogHelper::FormatCodeToDisplayFormatCode(const ThxSpreadSheetFormatHandle& AFormat)
{
  return AFormat.IsDependedFromRegionalSettings() ? QStringLiteral("*") + AFormat.FormatCode() : AFormat.FormatCode();
}

// Reverses FormatCodeToDisplayFormatCode. The asterisk is removed only if the format with this id
// depends on the regional settings: "*m/d/yyyy" then becomes "m/d/yyyy", while a code that begins
// with an asterisk of its own is kept whole. An empty text or a negative id comes back unchanged.
QString ThxSpreadSheetCellStyleEditDialogHelper::DisplayFormatCodeToFormatCode(const QString& AFormatCode, int AFormatCodeId) const
{
  if (AFormatCode.isEmpty() || AFormatCodeId < 0) return AFormatCode;
  const ThxSpreadSheetFormatHandle* format = FController->PredefinedFormats().GetFormatHandleByID(AFormatCodeId);
  if (format && format->IsDependedFromRegionalSettings() && AFormatCode.startsWith(QLatin1Char('*'))) return AFormatCode.mid(1);
  return AFormatCode;
}

// Reads the selected template, using its stored id to decide about the mark. With no selection the
// result is an empty string.
QString ThxSpreadSheetCellStyleEditDialogHelper::DisplayFormatCodeToFormatCode(const QListWidget* AListBox) const
{
  const QListWidgetItem* item = AListBox->currentRow() >= 0 ? AListBox->currentItem() : nullptr;
  if (!item) return QString();
  return DisplayFormatCodeToFormatCode(item->text(), item->data(Qt::UserRole).toInt());
}

// Tells which side of the whole area a cell's side belongs to. In an area of rows 2 to 4, the top
// of row 2 is the outer top, whereas the bottom of row 2 and the top of row 3 both map to the
// inside horizontal line. A one-cell area has just the four outer sides. The right side is handled
// by the default case.
ThxSpreadSheetCellStyleEditDialogBorder ThxSpreadSheetCellStyleEditDialogHelper::GetActualBorderType(TkxBorder ASide, int ARow, int AColumn,
                                                                                                    const TRect& AArea)
{
  switch (ASide) {
    case bTop: return ARow == AArea.Top ? fcdbTop : fcdbInsideHorizontal;
    case bBottom: return ARow == AArea.Bottom ? fcdbBottom : fcdbInsideHorizontal;
    case bLeft: return AColumn == AArea.Left ? fcdbLeft : fcdbInsideVertical;
    default: return AColumn == AArea.Right ? fcdbRight : fcdbInsideVertical;
  }
}

// Draws one sample of a border style; the line style list uses it for its items. The background is
// filled first, so the result does not depend on what was there.
void ThxSpreadSheetCellStyleEditDialogHelper::DrawBorderStylePattern(hxCanvas& ACanvas, TColor ABorderColor, const TRect& R,
                                                                     ThxSpreadSheetCellBorderStyle AStyle, TColor ABackgroundColor,
                                                                     const QFont& AFont)
{
  ACanvas.FillRect(R, ABackgroundColor);
  if (AStyle == sscbsDefault) {
    ThxCanvasFont font;
    font.Name = AFont.family();
    // Qt reports a point size of -1 for a font whose size was set in pixels, hence the fallback.
    font.Size = AFont.pointSize() > 0 ? AFont.pointSize() : 8;
    ACanvas.SetFont(font);
    ACanvas.SetTextColor(clWindowText);
    ACanvas.DrawText(R, Text(shxFormatCellsDialogNone), {ctfCenter, ctfVCenter});
    return;
  }
  const int width = hxSpreadSheetBorderStyleWidth(AStyle);
  const int top = R.Top + (R.Height() - width) / 2;
  hxSpreadSheetDrawBorderLine(ACanvas, TRect(R.Left + 4, top, R.Right - 4, top + width), ABorderColor, true, AStyle, ABackgroundColor);
}

// ---------------------------------------------------------------------------------------------
// Form

int ThxSpreadSheetCellStyleEditDialogForm::LastShownPage() { return GLastShownPage; }
void ThxSpreadSheetCellStyleEditDialogForm::SetLastShownPage(int AValue) { GLastShownPage = AValue; }

// Builds the pages and fills the fixed lists, but knows no cells yet: the controller arrives with
// Initialize. Code that runs from here therefore has to cope with FController and FHelper being
// null.
ThxSpreadSheetCellStyleEditDialogForm::ThxSpreadSheetCellStyleEditDialogForm(QWidget* AOwner, int AActivePage, int)
  : QDialog(AOwner), FBordersPreview(std::make_unique<ThxSpreadSheetCellStyleEditDialogBordersPreview>())
{
  setObjectName(QStringLiteral("ThxSpreadSheetCellStyleEditDialogForm"));
  setModal(true);
  FBordersPreview->OnChanged = [this] { SynchronizeBorderButtons(); };
  auto* layout = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  layout->addWidget(pcMain);
  // The order of these calls fixes the tab indices. ApplyTexts names the tabs by that index and
  // Initialize casts it to a capability, so a page cannot be moved here alone.
  CreateNumberPage();
  CreateAlignmentPage();
  CreateFontPage();
  CreateBorderPage();
  CreateFillPage();
  CreateProtectionPage();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Has to follow the creation of the fill page, because it touches the gallery, the "no colour"
  // button and the sample box.
  SetFillBackgroundColor(clDefault);

  FFontLoader = ThxSystemFontLoader::PopulateFonts(lbFontNames, [this] {
    if (!teFontName->text().isEmpty()) {
      // The name box may already hold a name when this callback runs, so its row is looked up
      // afresh. The search ignores case and the signals are blocked, so the spelling in the box is
      // not replaced by the one in the list.
      const QList<QListWidgetItem*> found = lbFontNames->findItems(teFontName->text(), Qt::MatchFixedString);
      const QSignalBlocker block(lbFontNames);
      lbFontNames->setCurrentRow(found.isEmpty() ? -1 : lbFontNames->row(found.first()));
    }
    UpdateFontNote();
  });
  // Runs after the pages exist, because it finds their controls by searching the form, and before
  // adjustSize, so that the captions count towards the size.
  ApplyTexts();
  adjustSize();
  // An index outside the tabs, such as -1, means "the page shown last time". The chosen page may
  // still turn out to be hidden; Initialize then moves to a visible one.
  pcMain->setCurrentIndex(AActivePage >= 0 && AActivePage < pcMain->count() ? AActivePage : GLastShownPage);
}

ThxSpreadSheetCellStyleEditDialogForm::~ThxSpreadSheetCellStyleEditDialogForm()
{
  // Runs after OK and Cancel alike. The child widgets are still alive in the destructor's body,
  // and a tab widget without a current page (-1) is stored as page 0.
  GLastShownPage = pcMain->currentIndex() < 0 ? 0 : pcMain->currentIndex();
}

// Sets the captions and fills the lists that do not depend on the cells. The fills restore the
// selected position, so a repeated call keeps the choices made, except in the line style list,
// which returns to the thin line.
void ThxSpreadSheetCellStyleEditDialogForm::ApplyTexts()
{
  setWindowTitle(Text(shxFormatCellsDialogCaption));
  btnOK->setText(Text(shxFormatCellsDialogButtonOK));
  btnCancel->setText(Text(shxFormatCellsDialogButtonCancel));
  const hxResourceString* pages[] = {&shxFormatCellsDialogGroupNumber, &shxFormatCellsDialogGroupTextAlignment, &shxFormatCellsDialogFont,
                                     &shxFormatCellsDialogBorder,      &shxFormatCellsDialogFill,               &shxFormatCellsDialogProtection};
  for (int i = 0; i < 6; ++i) pcMain->setTabText(i, Text(*pages[i]));
  // Picks out the labels to which Captioned attached a text resource. For a label without the
  // property the pointer is null, so labels with changing content, such as the sample, are not
  // touched. Buttons and group boxes follow the same way.
  for (QLabel* label : findChildren<QLabel*>())
    if (const auto* text = static_cast<const hxResourceString*>(label->property("hxText").value<void*>())) label->setText(Text(*text));
  for (QAbstractButton* button : findChildren<QAbstractButton*>())
    if (const auto* text = static_cast<const hxResourceString*>(button->property("hxText").value<void*>())) button->setText(Text(*text));
  for (QGroupBox* group : findChildren<QGroupBox*>())
    if (const auto* text = static_cast<const hxResourceString*>(group->property("hxText").value<void*>())) group->setTitle(Text(*text));
  // This caption contains the locale's group separator and has to be composed, which is why the
  // box is not among the Captioned controls.
  cbUseThousandSeparator->setText(hxFormatResString(shxFormatCellsDialogUseThousandSeparator, {QLocale().groupSeparator()}));
  for (ThxColorComboBox* box : {cbFontColor, ccbBorderLineColor, ccbPatternColor}) {
    box->SetAutoButtonText(Text(shxFormatCellsDialogButtonColorAuto));
    box->SetAutoColorName(Text(shxFormatCellsDialogAuto));
  }
  FBordersPreview->SetPreviewText(Text(shxFormatCellsDialogPreviewText));
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateTextAlignHorz(ccbTextAlignHorz);
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateTextAlignVert(ccbTextAlignVert);
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateFillPatterns(icbPatternStyle);
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateFontSizes(lbFontSizes);
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateFontStyles(lbFontStyles);
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateFontUnderlineStyles(cbFontUnderline);
  ThxSpreadSheetCellStyleEditDialogHelper::PopulateNumberFormatCategories(lbCategory);
  // The line style list: the default style ("None") and every line up to the double one.
  {
    const QSignalBlocker block(lbLineStyles);
    lbLineStyles->clear();
    for (int style = sscbsDefault; style <= sscbsDouble; ++style) {
      auto* item = new QListWidgetItem(lbLineStyles);
      item->setData(Qt::UserRole, style);
    }
    // The row number doubles as the style value, here and in Load. This holds as long as the loop
    // above begins at the style with value 0 and skips none.
    lbLineStyles->setCurrentRow(sscbsThin);
  }
}

namespace {
// Remembers the text resource on the control and returns the control, so the call can wrap a new
// expression. Just the address is stored: AText must outlive the control. The const is cast away
// to fit a void pointer, and ApplyTexts puts it back when reading.
template <class T>
T* Captioned(T* AControl, const hxResourceString& AText)
{
  AControl->setProperty("hxText", QVariant::fromValue(static_cast<void*>(const_cast<hxResourceString*>(&AText))));
  return AControl;
}
// The label gets its text later, in ApplyTexts. The buddy is the control that receives the focus
// when the label's shortcut key is pressed.
QLabel* Caption(QWidget* AParent, const hxResourceString& AText, QWidget* ABuddy = nullptr)
{
  auto* label = Captioned(new QLabel(AParent), AText);
  if (ABuddy) label->setBuddy(ABuddy);
  return label;
}
// A note made without a text resource is skipped by ApplyTexts; its text comes from elsewhere, as
// with the category notes and the font note.
QLabel* Note(QWidget* AParent, const hxResourceString* AText = nullptr)
{
  auto* label = new QLabel(AParent);
  label->setWordWrap(true);
  if (AText) Captioned(label, *AText);
  return label;
}
}  // namespace

// Creates the controls for all categories in one grid; CategoryClick later shows those that the
// selected category needs. Row 7, which holds the template list, takes the spare height.
void ThxSpreadSheetCellStyleEditDialogForm::CreateNumberPage()
{
  auto* page = new QWidget(pcMain);
  pcMain->addTab(page, QString());
  auto* grid = new QGridLayout(page);
  lbCategory = new QListWidget(page);
  lbCategory->setObjectName(QStringLiteral("lbCategory"));
  lbCategory->setMaximumWidth(130);
  grid->addWidget(Caption(page, shxFormatCellsDialogCategory, lbCategory), 0, 0);
  grid->addWidget(lbCategory, 1, 0, 8, 1);
  gbSample = Captioned(new QGroupBox(page), shxFormatCellsDialogSample);
  auto* sampleLayout = new QVBoxLayout(gbSample);
  lbSample = new QLabel(gbSample);
  lbSample->setObjectName(QStringLiteral("lbSample"));
  sampleLayout->addWidget(lbSample);
  grid->addWidget(gbSample, 0, 1, 2, 2);
  seDecimalPlaces = new QSpinBox(page);
  seDecimalPlaces->setObjectName(QStringLiteral("seDecimalPlaces"));
  seDecimalPlaces->setRange(0, 30);
  seDecimalPlaces->setValue(2);
  lbDecimalPlacesCaption = Caption(page, shxFormatCellsDialogDecimalPlaces, seDecimalPlaces);
  grid->addWidget(lbDecimalPlacesCaption, 2, 1);
  grid->addWidget(seDecimalPlaces, 2, 2);
  cbUseThousandSeparator = new QCheckBox(page);
  cbUseThousandSeparator->setObjectName(QStringLiteral("cbUseThousandSeparator"));
  grid->addWidget(cbUseThousandSeparator, 3, 1, 1, 2);
  teCustomFormatCode = new QLineEdit(page);
  teCustomFormatCode->setObjectName(QStringLiteral("teCustomFormatCode"));
  lbCustomFormatCodeCaption = Caption(page, shxFormatCellsDialogCustomCode, teCustomFormatCode);
  grid->addWidget(lbCustomFormatCodeCaption, 4, 1, 1, 2);
  grid->addWidget(teCustomFormatCode, 5, 1, 1, 2);
  lbNumberFormatTemplates = new QListWidget(page);
  lbNumberFormatTemplates->setObjectName(QStringLiteral("lbNumberFormatTemplates"));
  lbNumberFormatTemplatesCaption = Caption(page, shxFormatCellsDialogNumberFormatTemplates, lbNumberFormatTemplates);
  grid->addWidget(lbNumberFormatTemplatesCaption, 6, 1, 1, 2);
  grid->addWidget(lbNumberFormatTemplates, 7, 1, 1, 2);
  lbGeneralNotes = Note(page);
  lbGeneralNotes->setObjectName(QStringLiteral("lbGeneralNotes"));
  grid->addWidget(lbGeneralNotes, 8, 1, 1, 2);
  lbCategoryDescription = Note(page);
  lbCategoryDescription->setObjectName(QStringLiteral("lbCategoryDescription"));
  grid->addWidget(lbCategoryDescription, 9, 0, 1, 3);
  grid->setRowStretch(7, 1);
  grid->setColumnStretch(2, 1);

  // Connected after the controls are complete. The handlers read controls from the whole page, and
  // the initial setValue(2) above must not reach them while some do not exist yet.
  connect(lbCategory, &QListWidget::currentRowChanged, this, [this](int) { CategoryClick(); });
  connect(lbNumberFormatTemplates, &QListWidget::currentRowChanged, this, [this](int) { TemplateClick(); });
  connect(seDecimalPlaces, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int) { BuildNumberFormat(); });
  connect(cbUseThousandSeparator, &QCheckBox::toggled, this, [this](bool) { BuildNumberFormat(); });
  connect(teCustomFormatCode, &QLineEdit::textChanged, this, [this](const QString&) { BuildNumberFormat(); });
  // No category is selected and FHelper is still null, so this hides the controls that belong to a
  // category and leaves the template list empty. It also sets FNumberFormat to GENERAL without
  // drawing a sample; Load makes up for that with its own RefreshSample.
  CategoryClick();
}

void ThxSpreadSheetCellStyleEditDialogForm::CreateAlignmentPage()
{
  auto* page = new QWidget(pcMain);
  pcMain->addTab(page, QString());
  auto* layout = new QVBoxLayout(page);
  auto* alignment = Captioned(new QGroupBox(page), shxFormatCellsDialogTextAlignment);
  auto* grid = new QGridLayout(alignment);
  ccbTextAlignHorz = new QComboBox(alignment);
  ccbTextAlignHorz->setObjectName(QStringLiteral("ccbTextAlignHorz"));
  ccbTextAlignVert = new QComboBox(alignment);
  ccbTextAlignVert->setObjectName(QStringLiteral("ccbTextAlignVert"));
  seTextAlignHorzIndent = new ThxNullableSpinEdit(alignment);
  seTextAlignHorzIndent->setObjectName(QStringLiteral("seTextAlignHorzIndent"));
  seTextAlignHorzIndent->SetRange(0, 250);
  grid->addWidget(Caption(alignment, shxFormatCellsDialogTextAlignHorz, ccbTextAlignHorz), 0, 0);
  grid->addWidget(ccbTextAlignHorz, 1, 0);
  grid->addWidget(Caption(alignment, shxFormatCellsDialogTextAlignHorzIndent, seTextAlignHorzIndent), 0, 1);
  grid->addWidget(seTextAlignHorzIndent, 1, 1);
  grid->addWidget(Caption(alignment, shxFormatCellsDialogTextAlignVert, ccbTextAlignVert), 2, 0);
  grid->addWidget(ccbTextAlignVert, 3, 0);
  layout->addWidget(alignment);
  auto* control = Captioned(new QGroupBox(page), shxFormatCellsDialogTextControl);
  auto* checks = new QVBoxLayout(control);
  cbWrapText = Captioned(new ThxTriStateCheckBox(QString(), control), shxFormatCellsDialogWrapText);
  cbWrapText->setObjectName(QStringLiteral("cbWrapText"));
  cbShrinkToFit = Captioned(new ThxTriStateCheckBox(QString(), control), shxFormatCellsDialogShrinkToFit);
  cbShrinkToFit->setObjectName(QStringLiteral("cbShrinkToFit"));
  cbMergeCells = Captioned(new ThxTriStateCheckBox(QString(), control), shxFormatCellsDialogMergeCells);
  cbMergeCells->setObjectName(QStringLiteral("cbMergeCells"));
  checks->addWidget(cbWrapText);
  checks->addWidget(cbShrinkToFit);
  checks->addWidget(cbMergeCells);
  layout->addWidget(control);
  layout->addStretch();
  // The horizontal alignment and the wrap box both decide which other controls are available, so
  // both lead to the same method.
  connect(ccbTextAlignHorz, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) { UpdateAlignmentRules(); });
  connect(cbWrapText, &QCheckBox::stateChanged, this, [this](int) { UpdateAlignmentRules(); });
}

// Keeps a text box and its list in step in both directions. FFontEditing breaks the circle: it is
// set while typing selects a row, and the list's handler then returns without writing its item's
// text over what is being typed.
void ThxSpreadSheetCellStyleEditDialogForm::PairEditWithList(QLineEdit* AEdit, QListWidget* AList, bool AIsNameBox)
{
  // Typing selects the item with that text; picking an item puts its text in the box.
  connect(AEdit, &QLineEdit::textEdited, this, [this, AEdit, AList, AIsNameBox](const QString& AText) {
    if (!AList->hasFocus()) {
      const QList<QListWidgetItem*> found = AList->findItems(AText, Qt::MatchFixedString);
      FFontEditing = true;
      // The search ignores case. Typing "ARIAL" selects an item "Arial" while the box keeps
      // "ARIAL"; a text that matches no item clears the selection and stays in the box.
      AList->setCurrentRow(found.isEmpty() ? -1 : AList->row(found.first()));
      FFontEditing = false;
    }
    if (AIsNameBox) UpdateFontNote();
    pbTextPreview->update();
  });
  // textEdited is raised by the user's typing alone. This second connection also covers texts set
  // by code, from the list or from LoadFont, so the preview follows those too.
  connect(AEdit, &QLineEdit::textChanged, this, [this](const QString&) { pbTextPreview->update(); });
  connect(AList, &QListWidget::currentRowChanged, this, [this, AEdit, AList, AIsNameBox](int) {
    if (FFontEditing) return;
    ThxSpreadSheetCellStyleEditDialogHelper::SyncSearchEdit(AList, AEdit);
    if (AIsNameBox) UpdateFontNote();
  });
  // Up and Down in the box move the list. The list's own handler then copies the new text into the
  // box, so no click callback is passed.
  AEdit->installEventFilter(new TUpDownFilter(AEdit, [AList](int AKey) {
    ThxSpreadSheetCellStyleEditDialogHelper::NavigateOnListbox(AKey, AList, nullptr);
  }));
}

void ThxSpreadSheetCellStyleEditDialogForm::CreateFontPage()
{
  auto* page = new QWidget(pcMain);
  pcMain->addTab(page, QString());
  auto* grid = new QGridLayout(page);
  teFontName = new QLineEdit(page);
  teFontName->setObjectName(QStringLiteral("teFontName"));
  lbFontNames = new QListWidget(page);
  lbFontNames->setObjectName(QStringLiteral("lbFontNames"));
  teFontStyle = new QLineEdit(page);
  teFontStyle->setObjectName(QStringLiteral("teFontStyle"));
  lbFontStyles = new QListWidget(page);
  lbFontStyles->setObjectName(QStringLiteral("lbFontStyles"));
  teFontSize = new QLineEdit(page);
  teFontSize->setObjectName(QStringLiteral("teFontSize"));
  // Limits typing to digits. The box can still be empty, which stands for mixed sizes.
  teFontSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+")), teFontSize));
  lbFontSizes = new QListWidget(page);
  lbFontSizes->setObjectName(QStringLiteral("lbFontSizes"));
  grid->addWidget(Caption(page, shxFormatCellsDialogFontName, teFontName), 0, 0);
  grid->addWidget(teFontName, 1, 0);
  grid->addWidget(lbFontNames, 2, 0);
  grid->addWidget(Caption(page, shxFormatCellsDialogFontStyle, teFontStyle), 0, 1);
  grid->addWidget(teFontStyle, 1, 1);
  grid->addWidget(lbFontStyles, 2, 1);
  grid->addWidget(Caption(page, shxFormatCellsDialogFontSize, teFontSize), 0, 2);
  grid->addWidget(teFontSize, 1, 2);
  grid->addWidget(lbFontSizes, 2, 2);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 1);
  cbFontUnderline = new QComboBox(page);
  cbFontUnderline->setObjectName(QStringLiteral("cbFontUnderline"));
  cbFontColor = new ThxColorComboBox(page);
  cbFontColor->setObjectName(QStringLiteral("cbFontColor"));
  grid->addWidget(Caption(page, shxFormatCellsDialogFontUnderline, cbFontUnderline), 3, 0);
  grid->addWidget(cbFontUnderline, 4, 0);
  grid->addWidget(Caption(page, shxFormatCellsDialogFontColor, cbFontColor->ComboBox()), 3, 1, 1, 2);
  grid->addWidget(cbFontColor, 4, 1, 1, 2);
  auto* effects = Captioned(new QGroupBox(page), shxFormatCellsDialogGroupFontEffects);
  auto* effectsLayout = new QVBoxLayout(effects);
  cbFontStrikethrough = Captioned(new ThxTriStateCheckBox(QString(), effects), shxFormatCellsDialogFontStrikethrough);
  cbFontStrikethrough->setObjectName(QStringLiteral("cbFontStrikethrough"));
  effectsLayout->addWidget(cbFontStrikethrough);
  grid->addWidget(effects, 5, 0);
  auto* preview = Captioned(new QGroupBox(page), shxFormatCellsDialogFontPreview);
  auto* previewLayout = new QVBoxLayout(preview);
  auto* previewBox = new TPaintBox(preview);
  pbTextPreview = previewBox;
  pbTextPreview->setObjectName(QStringLiteral("pbTextPreview"));
  pbTextPreview->setMinimumSize(180, 48);
  // The preview is worked out from the controls at each paint. The handlers of this page therefore
  // need no state of their own and just ask for a repaint.
  previewBox->OnPaint = [this](QPainter& APainter, const QRect& R) {
    APainter.fillRect(R, hxColorToQColor(clWindow));
    APainter.setFont(PreviewFont());
    // A null box means the cells have different colours; the preview then uses the window-text
    // colour, the same as for the automatic one.
    APainter.setPen(cbFontColor->IsNull() ? hxColorToQColor(clWindowText) : ResolveColor(cbFontColor->Color(), clWindowText));
    APainter.drawText(R, Qt::AlignCenter, Text(shxPreviewText));
  };
  previewLayout->addWidget(pbTextPreview);
  grid->addWidget(preview, 5, 1, 1, 2);
  btnFontReset = Captioned(new QPushButton(page), shxFormatCellsDialogButtonResetFont);
  btnFontReset->setObjectName(QStringLiteral("btnFontReset"));
  grid->addWidget(btnFontReset, 6, 0, Qt::AlignLeft);
  lbFontWarning = Note(page);
  lbFontWarning->setObjectName(QStringLiteral("lbFontWarning"));
  grid->addWidget(lbFontWarning, 7, 0, 1, 3);

  // Just the name box updates the font note, because the note depends on whether the named font is
  // in the list.
  PairEditWithList(teFontName, lbFontNames, true);
  PairEditWithList(teFontStyle, lbFontStyles, false);
  PairEditWithList(teFontSize, lbFontSizes, false);
  connect(cbFontUnderline, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) { pbTextPreview->update(); });
  connect(cbFontStrikethrough, &QCheckBox::stateChanged, this, [this](int) { pbTextPreview->update(); });
  cbFontColor->OnChanged = [this] { pbTextPreview->update(); };
  connect(btnFontReset, &QPushButton::clicked, this, [this] { ResetFont(); });
}

void ThxSpreadSheetCellStyleEditDialogForm::CreateBorderPage()
{
  auto* page = new QWidget(pcMain);
  pcMain->addTab(page, QString());
  auto* layout = new QHBoxLayout(page);
  auto* line = Captioned(new QGroupBox(page), shxFormatCellsDialogBorderLine);
  auto* lineLayout = new QVBoxLayout(line);
  lbLineStyles = new QListWidget(line);
  lbLineStyles->setObjectName(QStringLiteral("lbLineStyles"));
  lbLineStyles->setFlow(QListView::TopToBottom);
  // With top-to-bottom flow, wrapping starts a second column once the first is as high as the
  // list.
  lbLineStyles->setWrapping(true);
  lbLineStyles->setResizeMode(QListView::Adjust);
  lbLineStyles->setUniformItemSizes(true);
  // Two columns of seven styles.
  const int itemHeight = fontMetrics().height() + 4;
  lbLineStyles->setGridSize(QSize(72, itemHeight));
  lbLineStyles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbLineStyles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Both scroll bars are off, so the fixed size has to hold all the items. With an item height of
  // 20 and a frame of 1 pixel this gives 144 + 2 + 4 = 150 by 140 + 2 + 2 = 144.
  lbLineStyles->setFixedSize(2 * 72 + 2 * lbLineStyles->frameWidth() + 4, 7 * itemHeight + 2 * lbLineStyles->frameWidth() + 2);
  ccbBorderLineColor = new ThxColorComboBox(line);
  ccbBorderLineColor->setObjectName(QStringLiteral("ccbBorderLineColor"));
  lbLineStyles->setItemDelegate(new TLineStyleDelegate(lbLineStyles, [this] {
    return ThxSpreadSheetCellStyleEditDialogHelper::GetActualColor(ccbBorderLineColor);
  }));
  lineLayout->addWidget(Caption(line, shxFormatCellsDialogBorderLineStyle, lbLineStyles));
  lineLayout->addWidget(lbLineStyles);
  lineLayout->addWidget(Caption(line, shxFormatCellsDialogBorderLineColor, ccbBorderLineColor->ComboBox()));
  lineLayout->addWidget(ccbBorderLineColor);
  lineLayout->addStretch();
  layout->addWidget(line);

  auto* right = new QVBoxLayout;
  auto* presets = Captioned(new QGroupBox(page), shxFormatCellsDialogBorderPresets);
  auto* presetsLayout = new QHBoxLayout(presets);
  auto makeButton = [this](QWidget* AParent, const char* AName, int ASides) {
    auto* button = new QToolButton(AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setIcon(SideIcon(ASides));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
  };
  btnBordersNone = Captioned(makeButton(presets, "btnBordersNone", 0), shxFormatCellsDialogBorderNone);
  btnBordersOutline = Captioned(makeButton(presets, "btnBordersOutline", 15), shxFormatCellsDialogBorderOutline);
  btnBordersInside = Captioned(makeButton(presets, "btnBordersInside", 48), shxFormatCellsDialogBorderInside);
  for (QToolButton* button : {btnBordersNone, btnBordersOutline, btnBordersInside}) {
    // makeButton shows the icon alone; the preset buttons have captions and need room for the text
    // underneath.
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    presetsLayout->addWidget(button);
  }
  presetsLayout->addStretch();
  right->addWidget(presets);
  auto* border = Captioned(new QGroupBox(page), shxFormatCellsDialogBorder);
  auto* borderGrid = new QGridLayout(border);
  btnBorderTop = makeButton(border, "btnBorderTop", 2);
  btnBorderHorz = makeButton(border, "btnBorderHorz", 32);
  btnBorderBottom = makeButton(border, "btnBorderBottom", 8);
  btnBorderLeft = makeButton(border, "btnBorderLeft", 1);
  btnBorderVert = makeButton(border, "btnBorderVert", 16);
  btnBorderRight = makeButton(border, "btnBorderRight", 4);
  // Ordered by ThxSpreadSheetCellStyleEditDialogBorder, not by position on the page: the loop
  // below and SynchronizeBorderButtons convert an index straight into a side.
  FBordersButtons = {btnBorderLeft, btnBorderTop, btnBorderRight, btnBorderBottom, btnBorderVert, btnBorderHorz};
  for (QToolButton* button : FBordersButtons) button->setCheckable(true);
  borderGrid->addWidget(btnBorderTop, 0, 0);
  borderGrid->addWidget(btnBorderHorz, 1, 0);
  borderGrid->addWidget(btnBorderBottom, 2, 0);
  auto* previewBox = new TPaintBox(border);
  pbBordersPreview = previewBox;
  pbBordersPreview->setObjectName(QStringLiteral("pbBordersPreview"));
  pbBordersPreview->setMinimumSize(160, 110);
  borderGrid->addWidget(pbBordersPreview, 0, 1, 3, 3);
  borderGrid->addWidget(btnBorderLeft, 3, 1);
  borderGrid->addWidget(btnBorderVert, 3, 2, Qt::AlignHCenter);
  borderGrid->addWidget(btnBorderRight, 3, 3, Qt::AlignRight);
  right->addWidget(border);
  lbBordersHint = Note(page, &shxFormatCellsDialogBordersHint);
  lbBordersHint->setObjectName(QStringLiteral("lbBordersHint"));
  right->addWidget(lbBordersHint);
  right->addStretch();
  layout->addLayout(right, 1);

  previewBox->OnPaint = [this](QPainter& APainter, const QRect& R) {
    // Direction and bounds are passed again at each paint, since both can change while the dialog
    // is open. BordersPreviewClick passes the same two, so the hit test agrees with the picture.
    FBordersPreview->SetBiDiMode(layoutDirection() == Qt::RightToLeft);
    FBordersPreview->SetBounds(TRect::FromQRect(R));
    hxCanvas canvas(APainter, R.size());
    ThxCanvasFont font;
    font.Name = this->font().family();
    font.Size = this->font().pointSize() > 0 ? this->font().pointSize() : 9;
    canvas.SetFont(font);
    FBordersPreview->Draw(canvas);
  };
  previewBox->OnClick = [this](const QPoint& P) { BordersPreviewClick(P); };
  for (int i = 0; i < hxSpreadSheetCellStyleEditDialogBorderCount; ++i) {
    const auto side = ThxSpreadSheetCellStyleEditDialogBorder(i);
    // The side is captured by value; each button keeps its own after the loop has moved on.
    connect(FBordersButtons[std::size_t(i)], &QToolButton::clicked, this, [this, side] { BorderButtonClick(side); });
  }
  connect(btnBordersNone, &QToolButton::clicked, this, [this] { BordersPresetClick(0); });
  connect(btnBordersOutline, &QToolButton::clicked, this, [this] { BordersPresetClick(1); });
  connect(btnBordersInside, &QToolButton::clicked, this, [this] { BordersPresetClick(2); });
  // A new colour redraws the line samples but does not recolour sides that are already set. It
  // takes effect with the next click on a side or a preset.
  ccbBorderLineColor->OnChanged = [this] {
    lbLineStyles->viewport()->update();
    pbBordersPreview->update();
  };
  SynchronizeBorderButtons();
}

void ThxSpreadSheetCellStyleEditDialogForm::CreateFillPage()
{
  auto* page = new QWidget(pcMain);
  pcMain->addTab(page, QString());
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  cgFill = new ThxColorGallery(page);
  cgFill->setObjectName(QStringLiteral("cgFill"));
  left->addWidget(Caption(page, shxFormatCellsDialogBackgroundColor, cgFill));
  btnFillNoColor = Captioned(new QPushButton(page), shxFormatCellsDialogNoColor);
  btnFillNoColor->setObjectName(QStringLiteral("btnFillNoColor"));
  btnFillNoColor->setCheckable(true);
  left->addWidget(btnFillNoColor);
  left->addWidget(cgFill);
  btnFillMoreColors = Captioned(new QPushButton(page), shxFormatCellsDialogMoreColors);
  btnFillMoreColors->setObjectName(QStringLiteral("btnFillMoreColors"));
  left->addWidget(btnFillMoreColors);
  left->addStretch();
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  ccbPatternColor = new ThxColorComboBox(page);
  ccbPatternColor->setObjectName(QStringLiteral("ccbPatternColor"));
  right->addWidget(Caption(page, shxFormatCellsDialogPatternColor, ccbPatternColor->ComboBox()));
  right->addWidget(ccbPatternColor);
  icbPatternStyle = new QComboBox(page);
  icbPatternStyle->setObjectName(QStringLiteral("icbPatternStyle"));
  right->addWidget(Caption(page, shxFormatCellsDialogPatternStyle, icbPatternStyle));
  right->addWidget(icbPatternStyle);
  auto* sample = Captioned(new QGroupBox(page), shxFormatCellsDialogFillSample);
  auto* sampleLayout = new QVBoxLayout(sample);
  auto* sampleBox = new TPaintBox(sample);
  pbFillSample = sampleBox;
  pbFillSample->setObjectName(QStringLiteral("pbFillSample"));
  pbFillSample->setMinimumSize(120, 50);
  sampleLayout->addWidget(pbFillSample);
  right->addWidget(sample);
  right->addStretch();
  layout->addLayout(right, 1);

  sampleBox->OnPaint = [this](QPainter& APainter, const QRect& R) {
    // clNone marks cells with different backgrounds, and the sample then stays blank. The "no
    // colour" value clDefault is drawn on the window colour.
    if (FFillBackgroundColor == clNone) return;
    hxCanvas canvas(APainter, R.size());
    const TColor background = FFillBackgroundColor == clDefault ? clWindow : FFillBackgroundColor;
    const int style = icbPatternStyle->currentIndex();
    // Without a determined pattern style the sample shows the background colour alone.
    hxSpreadSheetDrawFill(canvas, TRect::FromQRect(R), background, style < 0 ? sscfsSolid : ThxSpreadSheetCellFillStyle(style),
                          ThxSpreadSheetCellStyleEditDialogHelper::GetActualColor(ccbPatternColor));
  };
  // The gallery, the two buttons and loading all go through SetFillBackgroundColor, which keeps
  // the stored colour, the gallery, the button and the sample in agreement.
  cgFill->OnColorClicked = [this](TColor AColor) { SetFillBackgroundColor(AColor); };
  // The button is checkable, so a click has already toggled it. SetFillBackgroundColor sets the
  // check again, and a click on the pressed button therefore leaves it pressed.
  connect(btnFillNoColor, &QPushButton::clicked, this, [this] { SetFillBackgroundColor(clDefault); });
  connect(btnFillMoreColors, &QPushButton::clicked, this, [this] {
    // The picker needs a real colour to start from, so a background that hxIsValidColor rejects is
    // replaced by white.
    const QColor initial = hxIsValidColor(FFillBackgroundColor) ? hxColorToQColor(FFillBackgroundColor) : QColor(Qt::white);
    const QColor chosen = QColorDialog::getColor(initial, this);
    // Qt returns an invalid colour when the picker is cancelled; the background then stays as it
    // was.
    if (chosen.isValid()) SetFillBackgroundColor(hxQColorToColor(chosen));
  });
  ccbPatternColor->OnChanged = [this] { pbFillSample->update(); };
  connect(icbPatternStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) { pbFillSample->update(); });
}

void ThxSpreadSheetCellStyleEditDialogForm::CreateProtectionPage()
{
  auto* page = new QWidget(pcMain);
  pcMain->addTab(page, QString());
  auto* layout = new QVBoxLayout(page);
  // Both boxes have three states: the grayed one shows that the cells differ, and SaveStyle then
  // leaves the property alone.
  cbLocked = Captioned(new ThxTriStateCheckBox(QString(), page), shxFormatCellsDialogLocked);
  cbLocked->setObjectName(QStringLiteral("cbLocked"));
  cbHidden = Captioned(new ThxTriStateCheckBox(QString(), page), shxFormatCellsDialogHidden);
  cbHidden->setObjectName(QStringLiteral("cbHidden"));
  lbProtectionNotes = Note(page, &shxFormatCellsDialogProtectionNotes);
  layout->addWidget(cbLocked);
  layout->addWidget(cbHidden);
  layout->addWidget(lbProtectionNotes);
  layout->addStretch();
}

// Takes ownership of the controller and connects the dialog to it. Needed before Load and Save,
// which use FController without a test.
void ThxSpreadSheetCellStyleEditDialogForm::Initialize(std::unique_ptr<ThxSpreadSheetCellStyleEditDialogCustomController> AController)
{
  FController = std::move(AController);
  // The helper is given a plain pointer to the controller, so it is created after the controller
  // has been stored in the form.
  FHelper = std::make_unique<ThxSpreadSheetCellStyleEditDialogHelper>(FController.get());
  const ThxSpreadSheetCellStyleEditDialogCapabilities capabilities = FController->Capabilities();
  // Hides the pages the controller does not support. SaveStyle checks the same capabilities, so
  // the controls of a hidden page are not written.
  for (int i = 0; i < 6; ++i) pcMain->setTabVisible(i, capabilities.Contains(ThxSpreadSheetCellStyleEditDialogCapability(i)));
  // Leaves a hidden page for the first visible one. If no page is visible, the current index
  // stays.
  if (!pcMain->isTabVisible(pcMain->currentIndex()))
    for (int i = 0; i < 6; ++i)
      if (pcMain->isTabVisible(i)) {
        pcMain->setCurrentIndex(i);
        break;
      }
}

// ---------------------------------------------------------------------------------------------
// Load

void ThxSpreadSheetCellStyleEditDialogForm::Load()
{
  // The directions cross over: cells stacked vertically share horizontal edges, and cells side by
  // side share vertical ones. So more than one row brings the horizontal inside line, and more
  // than one column the vertical one.
  FBordersPreview->SetHasHorzInsideBorder(FController->HasMultipleCellsAreaAtVert());
  FBordersPreview->SetHasVertInsideBorder(FController->HasMultipleCellsAreaAtHorz());
  btnBordersInside->setEnabled(FBordersPreview->HasHorzInsideBorder() || FBordersPreview->HasVertInsideBorder());
  // Reset first, so that the first style of this run fills the controls instead of being compared
  // with what they held before.
  FAnyStyleLoaded = false;
  FController->EnumCellStyles(
    [this](ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea) { LoadStyle(AStyle, ARow, AColumn, AArea); }, true);
  // SaveStyle writes the horizontal alignment only if it differs from this index. A cell with
  // ssahCenterContinuous is shown as centred; without the comparison, pressing OK with nothing
  // changed would turn it into plain centring.
  FLoadedTextAlignHorz = ccbTextAlignHorz->currentIndex();
  // Merging needs at least two cells in some direction, besides the controller's consent.
  cbMergeCells->setEnabled(FController->CanMergeAreas() &&
                           (FController->HasMultipleCellsAreaAtHorz() || FController->HasMultipleCellsAreaAtVert()));
  const TkxCheckBoxState merge = FController->GetMergeAreasInfo();
  cbMergeCells->setCheckState(merge == cbsChecked ? Qt::Checked : merge == cbsGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  // The line style and colour of the first determined side.
  for (int i = 0; i < hxSpreadSheetCellStyleEditDialogBorderCount; ++i) {
    const ThxSpreadSheetCellStyleEditDialogBorderInfo& info = FBordersPreview->GetBorderInfo(ThxSpreadSheetCellStyleEditDialogBorder(i));
    // Passes over sides that no cell supplied, sides with mixed lines and sides without a line, as
    // none of them gives a usable style and colour. The first one that does sets both controls,
    // and the search stops there.
    if (info.Assigned() && !info.Undefined() && !info.Empty()) {
      ccbBorderLineColor->SetColor(info.Color());
      lbLineStyles->setCurrentRow(info.Style());
      break;
    }
  }
  // Needed although the number page has been loaded: BuildNumberFormat returns early if the code
  // did not change. For cells in the general format the code is GENERAL since the constructor, so
  // no sample has been drawn yet.
  RefreshSample();
  SynchronizeBorderButtons();
  UpdateAlignmentRules();
}

// Merges one cell's style into the controls. The flag is read before it is set and passed to the
// six loaders, so they agree on which style is the starting point.
void ThxSpreadSheetCellStyleEditDialogForm::LoadStyle(ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea)
{
  const bool first = !FAnyStyleLoaded;
  FAnyStyleLoaded = true;
  LoadBorders(AStyle, ARow, AColumn, AArea, first);
  LoadFill(AStyle, first);
  LoadFont(*AStyle.Handle()->Font(), first);
  LoadAlignment(AStyle, first);
  LoadProtection(AStyle, first);
  LoadNumberFormat(AStyle, first);
}

void ThxSpreadSheetCellStyleEditDialogForm::LoadBorders(const ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea,
                                                       bool AFirst)
{
  // Clears the marks left by an earlier load. The first cell does not supply every side, so each
  // side keeps its own "assigned" mark instead of relying on AFirst.
  if (AFirst)
    for (int i = 0; i < hxSpreadSheetCellStyleEditDialogBorderCount; ++i)
      FBordersPreview->GetBorderInfo(ThxSpreadSheetCellStyleEditDialogBorder(i)).SetAssigned(false);
  const ThxSpreadSheetBordersHandle& borders = *AStyle.Handle()->Borders();
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    ThxSpreadSheetCellStyleEditDialogBorderInfo& info =
      FBordersPreview->GetBorderInfo(ThxSpreadSheetCellStyleEditDialogHelper::GetActualBorderType(side, ARow, AColumn, AArea));
    // Two cells side by side show the merging. The first cell assigns the left, top and bottom
    // sides and, with its right border, the inside vertical one. The second cell's left border is
    // compared with that inside side: a thin line against no line makes it undefined. Its right
    // border is the first for the right side and is simply taken over. A side that is undefined
    // stays so.
    if (info.Assigned()) {
      if (info.Undefined() || borders.BorderColor(side) != info.Color() || borders.BorderStyle(side) != info.Style()) info.SetUndefined(true);
    } else {
      info.SetColor(borders.BorderColor(side));
      info.SetStyle(borders.BorderStyle(side));
      info.SetAssigned(true);
    }
  }
}

// The first style sets the three fill controls. Later ones can only turn a control to its mixed
// mark: null for the pattern colour, clNone for the background and -1 for the pattern style.
void ThxSpreadSheetCellStyleEditDialogForm::LoadFill(const ThxSpreadSheetCellStyle& AStyle, bool AFirst)
{
  const ThxSpreadSheetBrushHandle& brush = *AStyle.Handle()->Brush();
  if (AFirst) {
    SetFillBackgroundColor(brush.BackgroundColor());
    ccbPatternColor->SetColor(brush.ForegroundColor());
    icbPatternStyle->setCurrentIndex(brush.Style());
    return;
  }
  if (!ccbPatternColor->IsNull() && ccbPatternColor->Color() != brush.ForegroundColor()) ccbPatternColor->SetNull();
  if (FFillBackgroundColor != brush.BackgroundColor()) SetFillBackgroundColor(clNone);
  if (icbPatternStyle->currentIndex() != int(brush.Style())) icbPatternStyle->setCurrentIndex(-1);
}

// Fills the font page from one font. ResetFont uses it too, with AFirst true, to replace all the
// values by those of the default font.
void ThxSpreadSheetCellStyleEditDialogForm::LoadFont(const ThxSpreadSheetFontHandle& AFont, bool AFirst)
{
  auto setEdit = [this](QLineEdit* AEdit, QListWidget* AList, const QString& AText) {
    AEdit->setText(AText);
    // An empty text is the mixed mark and is not searched for; the list simply loses its
    // selection.
    const QList<QListWidgetItem*> found = AText.isEmpty() ? QList<QListWidgetItem*>() : AList->findItems(AText, Qt::MatchFixedString);
    // The box already has its text, so the list's handler is kept from writing the matching item's
    // spelling over it.
    FFontEditing = true;
    AList->setCurrentRow(found.isEmpty() ? -1 : AList->row(found.first()));
    FFontEditing = false;
  };
  const QString styleName = ThxSpreadSheetCellStyleEditDialogHelper::GetFontStyleName(AFont.Style());
  // The window-text colour is the automatic one (what OK stores for "Automatic", what files give
  // for their automatic font colour).
  const TColor color = AFont.Color() == clWindowText ? clDefault : AFont.Color();
  if (AFirst) {
    cbFontColor->SetColor(color);
    setEdit(teFontName, lbFontNames, AFont.Name());
    setEdit(teFontSize, lbFontSizes, QString::number(AFont.Size()));
    cbFontUnderline->setCurrentIndex(AFont.Style().Contains(fsUnderline) ? 1 : 0);
    cbFontStrikethrough->setCheckState(AFont.Style().Contains(fsStrikeOut) ? Qt::Checked : Qt::Unchecked);
    setEdit(teFontStyle, lbFontStyles, styleName);
    // Has to come after the name's row has been set, because the note is chosen by that row.
    UpdateFontNote();
    return;
  }
  if (cbFontUnderline->currentIndex() >= 0 && cbFontUnderline->currentIndex() != (AFont.Style().Contains(fsUnderline) ? 1 : 0))
    cbFontUnderline->setCurrentIndex(-1);
  if (!cbFontColor->IsNull() && cbFontColor->Color() != color) cbFontColor->SetNull();
  // The test for an empty box makes the mixed state final. With the names A, B, A the second font
  // clears the box, and the third is not compared any more. Size and style follow the same rule.
  if (!teFontName->text().isEmpty() && teFontName->text() != AFont.Name()) setEdit(teFontName, lbFontNames, QString());
  if (!teFontSize->text().isEmpty() && teFontSize->text() != QString::number(AFont.Size())) setEdit(teFontSize, lbFontSizes, QString());
  if (!teFontStyle->text().isEmpty() && teFontStyle->text() != styleName) setEdit(teFontStyle, lbFontStyles, QString());
  if (!cbFontStrikethrough->IsGrayed() && cbFontStrikethrough->isChecked() != AFont.Style().Contains(fsStrikeOut))
    cbFontStrikethrough->setCheckState(Qt::PartiallyChecked);
}

// Loads the alignment page. A later style that differs leaves its mark, and the mark lasts: index
// -1 and the grayed state are equal to no value a style can supply, so the next comparison just
// sets them again.
void ThxSpreadSheetCellStyleEditDialogForm::LoadAlignment(const ThxSpreadSheetCellStyle& AStyle, bool AFirst)
{
  const ThxSpreadSheetDataAlignHorz align = AStyle.AlignHorz() == ssahCenterContinuous ? ssahCenter : AStyle.AlignHorz();
  // findData gives -1 for an alignment that is not in the list, so such a value is shown as no
  // selection.
  const int horz = ccbTextAlignHorz->findData(int(align));
  const int vert = ccbTextAlignVert->findData(int(AStyle.AlignVert()));
  auto state = [](bool AValue) { return AValue ? Qt::Checked : Qt::Unchecked; };
  if (AFirst) {
    seTextAlignHorzIndent->SetValue(AStyle.AlignHorzIndent());
    ccbTextAlignHorz->setCurrentIndex(horz);
    ccbTextAlignVert->setCurrentIndex(vert);
    cbShrinkToFit->setCheckState(state(AStyle.ShrinkToFit()));
    cbWrapText->setCheckState(state(AStyle.WordWrap()));
    return;
  }
  if (!seTextAlignHorzIndent->IsNull() && seTextAlignHorzIndent->value() != AStyle.AlignHorzIndent()) seTextAlignHorzIndent->SetNull();
  if (ccbTextAlignHorz->currentIndex() != horz) ccbTextAlignHorz->setCurrentIndex(-1);
  if (ccbTextAlignVert->currentIndex() != vert) ccbTextAlignVert->setCurrentIndex(-1);
  if (cbShrinkToFit->checkState() != state(AStyle.ShrinkToFit())) cbShrinkToFit->setCheckState(Qt::PartiallyChecked);
  if (cbWrapText->checkState() != state(AStyle.WordWrap())) cbWrapText->setCheckState(Qt::PartiallyChecked);
}

void ThxSpreadSheetCellStyleEditDialogForm::LoadProtection(const ThxSpreadSheetCellStyle& AStyle, bool AFirst)
{
  auto state = [](bool AValue) { return AValue ? Qt::Checked : Qt::Unchecked; };
  if (AFirst) {
    cbLocked->setCheckState(state(AStyle.Locked()));
    cbHidden->setCheckState(state(AStyle.Hidden()));
    return;
  }
  if (cbLocked->checkState() != state(AStyle.Locked())) cbLocked->setCheckState(Qt::PartiallyChecked);
  if (cbHidden->checkState() != state(AStyle.Hidden())) cbHidden->setCheckState(Qt::PartiallyChecked);
}

// The signal is blocked and the handler called directly, so CategoryClick runs exactly once.
// Relying on the signal would do nothing if the row were already the current one.
void ThxSpreadSheetCellStyleEditDialogForm::SelectCategory(ThxSpreadSheetNumberFormatCategory ACategory)
{
  {
    const QSignalBlocker block(lbCategory);
    lbCategory->setCurrentRow(ACategory);
  }
  CategoryClick();
}

// The first style selects the category and its details. A later one is compared by its code alone,
// and at the first difference the category is cleared for good.
void ThxSpreadSheetCellStyleEditDialogForm::LoadNumberFormat(const ThxSpreadSheetCellStyle& AStyle, bool AFirst)
{
  using H = ThxSpreadSheetCellStyleEditDialogNumberFormatHelper;
  const ThxSpreadSheetFormatHandle& format = *AStyle.Handle()->DataFormat();
  const QString code = format.FormatCode();
  if (!AFirst) {
    if (lbCategory->currentRow() >= 0 && !SameFormatCode(code, FNumberFormat)) {
      {
        const QSignalBlocker block(lbCategory);
        // Row -1 makes SaveStyle leave the number formats alone. CategoryClick then hides the
        // controls that belong to a category, so the page shows no format.
        lbCategory->setCurrentRow(-1);
      }
      CategoryClick();
    }
    return;
  }
  const ThxSpreadSheetNumberFormatCategory category = H::GetCategory(code, FController->PredefinedFormats());
  // Comes before the details, because choosing the category refills the template list and rebuilds
  // the code from the controls as they are now.
  SelectCategory(category);
  int decimals = 0;
  bool separator = false;
  switch (category) {
    case nfcNumber:
      // Takes the number of decimals and the separator flag from the code. Setting the controls
      // rebuilds the code through their signals: for a code with three decimals the spin box goes
      // from 2 to 3, and BuildNumberFormat runs with the new value.
      H::IsNumberCode(code, decimals, separator);
      cbUseThousandSeparator->setChecked(separator);
      seDecimalPlaces->setValue(decimals);
      break;
    case nfcPercentage:
      H::IsPercentageCode(code, decimals);
      seDecimalPlaces->setValue(decimals);
      break;
    case nfcScientific:
      H::IsScientificCode(code, decimals);
      seDecimalPlaces->setValue(decimals);
      break;
    case nfcCurrency: case nfcFraction: case nfcDate: case nfcTime: case nfcAccounting: case nfcCustom: {
      // The list holds display texts, so the code gets its asterisk, if it needs one, before the
      // exact, case-sensitive search.
      const QString display = ThxSpreadSheetCellStyleEditDialogHelper::FormatCodeToDisplayFormatCode(format);
      const QList<QListWidgetItem*> found = lbNumberFormatTemplates->findItems(display, Qt::MatchExactly | Qt::MatchCaseSensitive);
      {
        // With the signal passing, TemplateClick would overwrite the custom code from the list.
        // The text is set from the cell's own code below, and the format is rebuilt by an explicit
        // call.
        const QSignalBlocker block(lbNumberFormatTemplates);
        lbNumberFormatTemplates->setCurrentRow(found.isEmpty() ? -1 : lbNumberFormatTemplates->row(found.first()));
      }
      teCustomFormatCode->setText(code);
      BuildNumberFormat();
      break;
    }
    // The general and text formats have nothing more to set; SelectCategory has already built
    // their codes.
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Save

void ThxSpreadSheetCellStyleEditDialogForm::Save()
{
  // Brackets the whole operation, from the preparation through the styles to merging, as one unit
  // for the controller.
  FController->BeginSaving();
  struct TEnd {
    ThxSpreadSheetCellStyleEditDialogCustomController* C;
    // The destructor calls EndSaving on each way out, an exception included. Destructors are
    // noexcept by default, so noexcept(false) is what lets an exception from EndSaving reach the
    // caller instead of ending the program.
    ~TEnd() noexcept(false) { C->EndSaving(); }
  } end{FController.get()};
  // Discards values cached by an earlier save, so that the controls are read afresh.
  FHelper->ClearCache();
  FController->PrepareToSave();
  FController->EnumCellStyles(
    [this](ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea) { SaveStyle(AStyle, ARow, AColumn, AArea); }, false);
  // Merging comes after the styles have been written. A grayed box, meaning that just part of the
  // selection is merged, fits neither branch and leaves the merged areas as they are.
  if (cbMergeCells->checkState() == Qt::Unchecked)
    FController->UnmergeAreas();
  else if (cbMergeCells->checkState() == Qt::Checked)
    FController->MergeAreas();
}

// Writes the determined values into one style. The tests mirror the marks set by the loaders, so a
// property whose control shows "mixed" keeps the value of its own cell.
void ThxSpreadSheetCellStyleEditDialogForm::SaveStyle(ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea)
{
  const ThxSpreadSheetCellStyleEditDialogCapabilities capabilities = FController->Capabilities();
  // Lives until the method returns and so spans all the changes made to AStyle below.
  ThxSpreadSheetCellStyleUpdate update(AStyle);
  if (capabilities.Contains(csecBorder))
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
      const ThxSpreadSheetCellStyleEditDialogBorderInfo& info =
        FBordersPreview->GetBorderInfo(ThxSpreadSheetCellStyleEditDialogHelper::GetActualBorderType(side, ARow, AColumn, AArea));
      // Sides that were never set and sides with mixed lines are left as each cell has them.
      if (!info.Assigned() || info.Undefined()) continue;
      // A side without a line is stored with the default colour. The "none" preset, for one, puts
      // the currently chosen line colour in the side, and that colour must not reach the cell.
      const bool none = info.Style() == sscbsDefault || info.Style() == sscbsNone;
      AStyle.Borders(side).Assign(info.Style(), none ? clDefault : info.Color());
    }
  if (capabilities.Contains(csecFill)) {
    // clNone is the mixed mark and is skipped, while clDefault is a real choice, "no colour", and
    // is written.
    if (FFillBackgroundColor != clNone) AStyle.Brush().SetBackgroundColor(FFillBackgroundColor);
    if (!ccbPatternColor->IsNull()) AStyle.Brush().SetForegroundColor(FHelper->ColorComboCacheValue(ccbPatternColor));
    if (icbPatternStyle->currentIndex() >= 0) AStyle.Brush().SetStyle(ThxSpreadSheetCellFillStyle(icbPatternStyle->currentIndex()));
  }
  if (capabilities.Contains(csecAlignment)) {
    // Compared with the index found by Load; see there. Choosing the same entry again therefore
    // counts as no change.
    if (ccbTextAlignHorz->currentIndex() >= 0 && ccbTextAlignHorz->currentIndex() != FLoadedTextAlignHorz)
      AStyle.SetAlignHorz(ThxSpreadSheetDataAlignHorz(ccbTextAlignHorz->currentData().toInt()));
    if (ccbTextAlignVert->currentIndex() >= 0) AStyle.SetAlignVert(ThxSpreadSheetDataAlignVert(ccbTextAlignVert->currentData().toInt()));
    if (!seTextAlignHorzIndent->IsNull()) AStyle.SetAlignHorzIndent(seTextAlignHorzIndent->value());
    if (!cbWrapText->IsGrayed()) AStyle.SetWordWrap(cbWrapText->isChecked());
    if (!cbShrinkToFit->IsGrayed()) AStyle.SetShrinkToFit(cbShrinkToFit->isChecked());
  }
  // A cleared category means mixed formats, which are kept. An empty code is written as GENERAL.
  if (capabilities.Contains(csecNumber) && FHelper->ListBoxCacheValue(lbCategory) >= 0)
    AStyle.DataFormat().SetFormatCode(FNumberFormat.isEmpty() ? QStringLiteral("GENERAL") : FNumberFormat);
  if (capabilities.Contains(csecFont)) {
    ThxSpreadSheetCellFont& font = AStyle.Font();
    // Starts from the cell's own style set, so an effect whose control is undetermined stays as it
    // is in that cell.
    TFontStyles style = font.Style();
    if (cbFontUnderline->currentIndex() >= 0) cbFontUnderline->currentIndex() != 0 ? style.Include(fsUnderline) : style.Exclude(fsUnderline);
    if (!cbFontStrikethrough->IsGrayed()) cbFontStrikethrough->isChecked() ? style.Include(fsStrikeOut) : style.Exclude(fsStrikeOut);
    // The text only tells whether the style is determined; the style itself comes from the
    // selected row. A text that matches no item leaves row -1, which GetFontStyle turns into the
    // regular style.
    if (!teFontStyle->text().isEmpty()) {
      style.Exclude(fsBold);
      style.Exclude(fsItalic);
      style += ThxSpreadSheetCellStyleEditDialogHelper::GetFontStyle(FHelper->ListBoxCacheValue(lbFontStyles));
    }
    font.SetStyle(style);
    if (!cbFontColor->IsNull()) {
      // "Automatic" leaves a font in the window-text colour as it is: both are the automatic colour.
      const TColor color = FHelper->ColorComboCacheValue(cbFontColor);
      if (color != clDefault || font.Color() != clWindowText) font.SetColor(color);
    }
    if (!teFontName->text().isEmpty()) {
      font.SetName(teFontName->text());
      // Written together with the name, so that a character set belonging to the former font does
      // not stay with the new one.
      font.SetCharset(hxDefaultCharset);
    }
    // The conversion fails on an empty box, so mixed sizes are kept.
    bool ok = false;
    const int size = teFontSize->text().toInt(&ok);
    if (ok) font.SetSize(size);
  }
  if (capabilities.Contains(csecProtection)) {
    if (!cbLocked->IsGrayed()) AStyle.SetLocked(cbLocked->isChecked());
    if (!cbHidden->IsGrayed()) AStyle.SetHidden(cbHidden->isChecked());
  }
}

// ---------------------------------------------------------------------------------------------
// Number page

void ThxSpreadSheetCellStyleEditDialogForm::CategoryClick()
{
  // Adapts the number page to the selected category: first which controls are visible, then the
  // templates and the code, and last the notes. Row -1 matches no category and hides the sample
  // and the category controls.
  const int category = lbCategory->currentRow();
  auto is = [category](std::initializer_list<int> ACategories) {
    for (int c : ACategories)
      if (c == category) return true;
    return false;
  };
  gbSample->setVisible(category >= 0);
  lbCustomFormatCodeCaption->setVisible(category == nfcCustom);
  teCustomFormatCode->setVisible(category == nfcCustom);
  lbDecimalPlacesCaption->setVisible(is({nfcNumber, nfcPercentage, nfcScientific}));
  seDecimalPlaces->setVisible(is({nfcNumber, nfcPercentage, nfcScientific}));
  cbUseThousandSeparator->setVisible(category == nfcNumber);
  const bool templates = is({nfcCurrency, nfcAccounting, nfcDate, nfcTime, nfcFraction, nfcCustom});
  lbNumberFormatTemplates->setVisible(templates);
  // In the custom category the list stands under the code box, whose own caption is already
  // visible, so the list's caption is hidden.
  lbNumberFormatTemplatesCaption->setVisible(templates && category != nfcCustom);
  lbGeneralNotes->setVisible(is({nfcGeneral, nfcText}));
  // FHelper is null while the constructor builds the page; the template list is then left as it
  // is.
  if (FHelper) {
    FHelper->PopulateNumberFormatTemplates(lbNumberFormatTemplates, category);
    // The list was filled with its signals blocked, so the selected template has to be applied by
    // hand.
    TemplateClick();
  }
  // Called in any case, since the calls above may not have rebuilt the code: in the custom
  // category TemplateClick sets the text box, which raises no signal if the text is the same. If
  // the code is already right, this call returns without effect.
  BuildNumberFormat();
  QString description;
  switch (category) {
    case nfcNumber: description = Text(shxFormatCellsDialogCategoryNumberDescription); break;
    case nfcCurrency: description = Text(shxFormatCellsDialogCategoryCurrencyDescription); break;
    case nfcAccounting: description = Text(shxFormatCellsDialogCategoryAccountingDescription); break;
    case nfcDate: description = Text(shxFormatCellsDialogCategoryDateDescription); break;
    case nfcTime: description = Text(shxFormatCellsDialogCategoryTimeDescription); break;
    case nfcPercentage: description = Text(shxFormatCellsDialogCategoryPercentageDescription); break;
    case nfcCustom: description = Text(shxFormatCellsDialogCategoryCustomDescription); break;
    default: break;
  }
  if (category == nfcDate || category == nfcCustom) description += QLatin1Char(' ') + Text(shxFormatCellsDialogCategoryDateNote);
  lbCategoryDescription->setText(description);
  lbGeneralNotes->setText(category == nfcGeneral ? Text(shxFormatCellsDialogCategoryGeneralNotes)
                          : category == nfcText  ? Text(shxFormatCellsDialogCategoryTextNotes)
                                                 : QString());
}

// Applies the selected template. In the custom category the code goes to the text box, whose
// textChanged signal calls BuildNumberFormat; in the others BuildNumberFormat reads the list
// itself.
void ThxSpreadSheetCellStyleEditDialogForm::TemplateClick()
{
  if (!FHelper) return;
  if (lbCategory->currentRow() == nfcCustom)
    teCustomFormatCode->setText(FHelper->DisplayFormatCodeToFormatCode(lbNumberFormatTemplates));
  else
    BuildNumberFormat();
}

// Computes the code from the controls of the current category and keeps it in FNumberFormat, the
// one value that the sample and SaveStyle use.
void ThxSpreadSheetCellStyleEditDialogForm::BuildNumberFormat()
{
  using H = ThxSpreadSheetCellStyleEditDialogNumberFormatHelper;
  QString code;
  switch (lbCategory->currentRow()) {
    case nfcNumber: code = H::BuildCodeForNumber(seDecimalPlaces->value(), cbUseThousandSeparator->isChecked()); break;
    case nfcCurrency: case nfcAccounting: case nfcDate: case nfcTime: case nfcFraction:
      code = FHelper ? FHelper->DisplayFormatCodeToFormatCode(lbNumberFormatTemplates) : QString();
      break;
    case nfcPercentage: code = H::BuildCodeForPercentage(seDecimalPlaces->value()); break;
    case nfcScientific: code = H::BuildCodeForScientific(seDecimalPlaces->value()); break;
    case nfcText: code = QStringLiteral("@"); break;
    case nfcCustom: code = teCustomFormatCode->text(); break;
    // Covers the general category and also row -1. In the latter case the code serves the sample
    // at most, because SaveStyle checks the row before writing.
    default: code = QStringLiteral("GENERAL"); break;
  }
  // Several signals can lead here for one user action; an unchanged code stops the repeats before
  // the sample is formatted again.
  if (code == FNumberFormat) return;
  FNumberFormat = code;
  RefreshSample();
}

void ThxSpreadSheetCellStyleEditDialogForm::RefreshSample()
{
  // The constructor reaches this method before a controller is set.
  if (!FController) return;
  const ThxSpreadSheetNumberFormatResult result = FController->FormatFocusedCellValue(FNumberFormat);
  lbSample->setText(result.Text);
  QPalette palette = lbSample->palette();
  // A format can give its result a colour. The label keeps its palette between calls, so clDefault
  // has to bring back the dialog's own text colour, or the colour of the previous sample would
  // remain.
  palette.setColor(QPalette::WindowText, result.Color == clDefault ? this->palette().color(QPalette::WindowText) : hxColorToQColor(result.Color));
  lbSample->setPalette(palette);
}

// ---------------------------------------------------------------------------------------------
// Alignment, font, border and fill pages

void ThxSpreadSheetCellStyleEditDialogForm::UpdateAlignmentRules()
{
  // With no selection the item data is empty and toInt would return 0, which could be taken for an
  // alignment value; -1 matches none.
  const int horz = ccbTextAlignHorz->currentIndex() < 0 ? -1 : ccbTextAlignHorz->currentData().toInt();
  // An indent applies to the left, right and distributed alignments.
  seTextAlignHorzIndent->setEnabled(horz == ssahLeft || horz == ssahRight || horz == ssahDistributed);
  // Shrinking is offered only where the text is neither wrapped nor spread over the cell. A grayed
  // wrap box leaves it enabled. Just the availability changes here: the check marks stay, and
  // SaveStyle still reads them.
  cbShrinkToFit->setEnabled(cbWrapText->checkState() != Qt::Checked && horz != ssahFill && horz != ssahJustify && horz != ssahDistributed);
}

// Goes by the list's selected row and not by the text, so callers have to set the row first.
void ThxSpreadSheetCellStyleEditDialogForm::UpdateFontNote()
{
  lbFontWarning->setText(Text(lbFontNames->currentRow() < 0 ? shxFormatCellsDialogFontNotInstalled : shxFormatCellsDialogFontPrintNotes));
}

// Loads the default font as if it were the first style. This overwrites the mixed marks as well,
// so the next save gives the reset values to all the styles.
void ThxSpreadSheetCellStyleEditDialogForm::ResetFont()
{
  if (FController) LoadFont(*FController->DefaultFont(), true);
}

// Starts from the default font and lays the determined controls over it. Where the cells differ,
// the preview therefore shows the default font's value.
QFont ThxSpreadSheetCellStyleEditDialogForm::PreviewFont() const
{
  QFont font;
  if (FController) {
    const ThxSpreadSheetFontHandle& base = *FController->DefaultFont();
    font = QFont(base.Name());
    font.setPointSize(base.Size());
    font.setBold(base.Style().Contains(fsBold));
    font.setItalic(base.Style().Contains(fsItalic));
    font.setUnderline(base.Style().Contains(fsUnderline));
    font.setStrikeOut(base.Style().Contains(fsStrikeOut));
  }
  if (cbFontUnderline->currentIndex() >= 0) font.setUnderline(cbFontUnderline->currentIndex() == 1);
  if (!cbFontStrikethrough->IsGrayed()) font.setStrikeOut(cbFontStrikethrough->isChecked());
  if (!teFontStyle->text().isEmpty()) {
    // Uses the row in the same way as SaveStyle, so the preview shows the style that would be
    // saved.
    const TFontStyles style = ThxSpreadSheetCellStyleEditDialogHelper::GetFontStyle(lbFontStyles->currentRow());
    font.setBold(style.Contains(fsBold));
    font.setItalic(style.Contains(fsItalic));
  }
  if (!teFontName->text().isEmpty()) font.setFamily(teFontName->text());
  bool ok = false;
  const int size = teFontSize->text().toInt(&ok);
  // Qt accepts only point sizes above zero, so "0" and an empty box keep the size set before.
  if (ok && size > 0) font.setPointSize(size);
  return font;
}

// The style comes from the item's data. Without a selection the result is sscbsNone; the click
// handlers test the row themselves and do not apply it.
ThxSpreadSheetCellBorderStyle ThxSpreadSheetCellStyleEditDialogForm::SelectedLineStyle() const
{
  const int row = lbLineStyles->currentRow();
  return row < 0 ? sscbsNone : ThxSpreadSheetCellBorderStyle(lbLineStyles->item(row)->data(Qt::UserRole).toInt());
}

// Switches one side. With a thin black line chosen, a side that has a double line becomes thin
// black, and a second click finds the same line and removes it. A side with mixed lines always
// takes the chosen line first.
void ThxSpreadSheetCellStyleEditDialogForm::BorderButtonClick(ThxSpreadSheetCellStyleEditDialogBorder ABorder)
{
  if (lbLineStyles->currentRow() >= 0) {
    ThxSpreadSheetCellStyleEditDialogBorderInfo& info = FBordersPreview->GetBorderInfo(ABorder);
    info.SetAssigned(true);
    const ThxSpreadSheetCellBorderStyle style = SelectedLineStyle();
    const TColor color = ThxSpreadSheetCellStyleEditDialogHelper::GetActualColor(ccbBorderLineColor);
    if (style != info.Style() || color != info.Color() || info.Undefined()) {
      info.SetColor(color);
      info.SetStyle(style);
      info.SetUndefined(false);
    } else {
      // Removing resets the style alone; SaveStyle replaces the colour of a side without a line.
      info.SetStyle(sscbsDefault);
    }
  }
  // Also needed when no line style is selected: the buttons are checkable, so the click has
  // already changed the pressed state, and this sets it back to match the side.
  SynchronizeBorderButtons();
}

// Applies one line to a group of sides: 0 removes the line from all six, 1 sets the outline and 2
// the inside lines. Sides outside the group keep their state. Unlike BorderButtonClick it sets and
// never toggles, so a second click changes nothing.
void ThxSpreadSheetCellStyleEditDialogForm::BordersPresetClick(int APreset)
{
  const ThxSpreadSheetCellBorderStyle style = APreset == 0 ? sscbsDefault : SelectedLineStyle();
  // Removing needs no line style, so only the other two presets depend on a selected row.
  if (APreset != 0 && lbLineStyles->currentRow() < 0) return;
  const TColor color = ThxSpreadSheetCellStyleEditDialogHelper::GetActualColor(ccbBorderLineColor);
  std::vector<ThxSpreadSheetCellStyleEditDialogBorder> sides;
  if (APreset == 0) sides = {fcdbLeft, fcdbTop, fcdbRight, fcdbBottom, fcdbInsideVertical, fcdbInsideHorizontal};
  if (APreset == 1) sides = {fcdbLeft, fcdbTop, fcdbRight, fcdbBottom};
  if (APreset == 2) sides = {fcdbInsideVertical, fcdbInsideHorizontal};
  for (ThxSpreadSheetCellStyleEditDialogBorder side : sides) {
    ThxSpreadSheetCellStyleEditDialogBorderInfo& info = FBordersPreview->GetBorderInfo(side);
    info.SetAssigned(true);
    // A mixed side becomes determined, without which SaveStyle would skip it.
    info.SetUndefined(false);
    info.SetColor(color);
    info.SetStyle(style);
  }
  SynchronizeBorderButtons();
}

// Finds the side under the pointer and treats it like a click on that side's button. Direction and
// bounds are set as for painting, and side is read only if HitTest reports a hit.
void ThxSpreadSheetCellStyleEditDialogForm::BordersPreviewClick(const QPoint& APoint)
{
  FBordersPreview->SetBiDiMode(layoutDirection() == Qt::RightToLeft);
  FBordersPreview->SetBounds(TRect::FromQRect(pbBordersPreview->rect()));
  ThxSpreadSheetCellStyleEditDialogBorder side;
  if (FBordersPreview->HitTest(TPoint{APoint.x(), APoint.y()}, side)) BorderButtonClick(side);
}

// Brings the side buttons and the preview in line with the stored borders. Called after each
// change, since the borders and not the buttons hold the state.
void ThxSpreadSheetCellStyleEditDialogForm::SynchronizeBorderButtons()
{
  for (int i = 0; i < hxSpreadSheetCellStyleEditDialogBorderCount; ++i) {
    QToolButton* button = FBordersButtons[std::size_t(i)];
    if (!button) continue;
    const ThxSpreadSheetCellStyleEditDialogBorderInfo& info = FBordersPreview->GetBorderInfo(ThxSpreadSheetCellStyleEditDialogBorder(i));
    button->setEnabled(info.Visible());
    // Mixed sides are shown as not pressed. setChecked does not raise clicked, so this update
    // cannot start BorderButtonClick again.
    button->setChecked(info.Style() != sscbsDefault && info.Style() != sscbsNone && !info.Undefined());
  }
  if (pbBordersPreview) pbBordersPreview->update();
}

// The one place that changes the background. Besides real colours it takes clDefault for "no
// colour" and clNone for mixed cells; just the former presses the button.
void ThxSpreadSheetCellStyleEditDialogForm::SetFillBackgroundColor(TColor AColor)
{
  FFillBackgroundColor = AColor;
  cgFill->SetSelectedColor(AColor);
  btnFillNoColor->setChecked(AColor == clDefault);
  pbFillSample->update();
}

// ---------------------------------------------------------------------------------------------
// Entry

void hxSpreadSheetExecuteFormatCellsDialog(ThxSpreadSheetTableView* ASheet, int APage)
{
  // The form lives on the stack and exec blocks until it is closed. The widgets still exist after
  // that, so Save can read them; after Cancel nothing is written.
  ThxSpreadSheetCellStyleEditDialogForm form(QApplication::activeWindow(), APage, 0);
  form.Initialize(std::make_unique<ThxSpreadSheetFormatCellsDialogController>(ASheet));
  form.Load();
  if (form.exec() == QDialog::Accepted) form.Save();
}
