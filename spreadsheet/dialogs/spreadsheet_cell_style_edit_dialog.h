// The Format Cells dialog: six pages (Number, Alignment, Font, Border, Fill, Protection) that show
// what all the styles a controller enumerates have in common, let the user change it, and write
// back only what is determined. A control shows that the styles differ by its undetermined form
// (grayed box, no selection, empty edit, no colour); such a control writes nothing on OK.
#pragma once

#include "platform/core/colors.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog_borders_preview.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog_controller.h"
#include "spreadsheet/dialogs/spreadsheet_cell_style_edit_dialog_number_format_helper.h"

#include <QDialog>
#include <QHash>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class ThxColorComboBox;
class ThxColorGallery;
class ThxNullableSpinEdit;
class ThxSpreadSheetCellStyleEditDialogForm;
class ThxSpreadSheetFormatHandle;
class ThxSystemFontLoader;
class ThxTriStateCheckBox;

// The form's value caches (values that are the same for every style are read once per save),
// the list fillers and the conversions between codes and list texts.
class ThxSpreadSheetCellStyleEditDialogHelper {
public:
  explicit ThxSpreadSheetCellStyleEditDialogHelper(ThxSpreadSheetCellStyleEditDialogCustomController* AController)
    : FController(AController) {}

  void ClearCache();
  // The colour a combo held when first asked since the last ClearCache.
  TColor ColorComboCacheValue(ThxColorComboBox* AComboBox);
  // The selected index of a list or combo when first asked since the last ClearCache.
  int ListBoxCacheValue(QListWidget* AListBox);

  // clDefault for a null box; an invalid colour counts as clDefault; clDefault becomes the
  // window-text colour. Never clDefault.
  static TColor GetActualColor(const ThxColorComboBox* AColorComboBox);
  // Up and Down move the selection by one within the list, then the list's click runs.
  static void NavigateOnListbox(int AKey, QListWidget* AListBox, const std::function<void()>& AClick);
  static QString GetListBoxValue(const QListWidget* AListBox);

  static void PopulateTextAlignHorz(QComboBox* AComboBox);
  static void PopulateTextAlignVert(QComboBox* AComboBox);
  static void PopulateFillPatterns(QComboBox* AComboBox);
  static void PopulateFontSizes(QListWidget* AListBox);
  static void PopulateFontStyles(QListWidget* AListBox);
  static void PopulateFontUnderlineStyles(QComboBox* AComboBox);
  static void PopulateNumberFormatCategories(QListWidget* AListBox);
  // The category's built-in formats as display codes carrying their ids; the first is selected.
  void PopulateNumberFormatTemplates(QListWidget* AListBox, int ACategory);

  // The font styles of a style-list index (a negative index counts as Regular).
  static TFontStyles GetFontStyle(int AListBoxIndex);
  // The style-list text of a font style without underline and strike-out.
  static QString GetFontStyleName(TFontStyles AStyle);
  static void SyncSearchEdit(QListWidget* AListBox, QLineEdit* AEdit);

  // The code as the template list shows it: "*" before a code that follows the regional settings.
  static QString FormatCodeToDisplayFormatCode(const ThxSpreadSheetFormatHandle& AFormat);
  QString DisplayFormatCodeToFormatCode(const QString& AFormatCode, int AFormatCodeId) const;
  QString DisplayFormatCodeToFormatCode(const QListWidget* AListBox) const;

  // The logical side of a style's physical side by where its cell lies in its area.
  static ThxSpreadSheetCellStyleEditDialogBorder GetActualBorderType(TkxBorder ASide, int ARow, int AColumn, const TRect& AArea);
  // A line style sample: "None" for the default style, else a line of the style's width.
  static void DrawBorderStylePattern(hxCanvas& ACanvas, TColor ABorderColor, const TRect& R, ThxSpreadSheetCellBorderStyle AStyle,
                                     TColor ABackgroundColor, const QFont& AFont);

private:
  ThxSpreadSheetCellStyleEditDialogCustomController* FController;  // not owned
  QHash<ThxColorComboBox*, TColor> FColorComboCache;
  QHash<QListWidget*, int> FListBoxCache;
};

class ThxSpreadSheetCellStyleEditDialogForm : public QDialog {
public:
  enum { pageNumber, pageAlignment, pageFont, pageBorder, pageFill, pageProtection };

  // AActivePage: the page to show, or -1 for the page shown last.
  ThxSpreadSheetCellStyleEditDialogForm(QWidget* AOwner, int AActivePage, int ADummy = 0);
  // Remembers the page shown as the one to show next time.
  ~ThxSpreadSheetCellStyleEditDialogForm() override;

  // The form owns the controller; only the pages of its capabilities are shown.
  void Initialize(std::unique_ptr<ThxSpreadSheetCellStyleEditDialogCustomController> AController);
  void Load();
  void Save();

  // The page the last dialog showed when it closed (the Number page at first).
  static int LastShownPage();
  static void SetLastShownPage(int AValue);

  ThxSpreadSheetCellStyleEditDialogCustomController* Controller() const { return FController.get(); }
  ThxSpreadSheetCellStyleEditDialogHelper* Helper() const { return FHelper.get(); }
  ThxSpreadSheetCellStyleEditDialogBordersPreview& BordersPreview() const { return *FBordersPreview; }
  const QString& NumberFormat() const { return FNumberFormat; }
  TColor FillBackgroundColor() const { return FFillBackgroundColor; }
  void SetFillBackgroundColor(TColor AColor);
  ThxSystemFontLoader* FontLoader() const { return FFontLoader; }

  // --- Controls (named as in the form)
  QTabWidget* pcMain = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  // Number
  QListWidget* lbCategory = nullptr;
  QLabel* lbCategoryDescription = nullptr;
  QSpinBox* seDecimalPlaces = nullptr;
  QCheckBox* cbUseThousandSeparator = nullptr;
  QLabel* lbNumberFormatTemplatesCaption = nullptr;
  QListWidget* lbNumberFormatTemplates = nullptr;
  QLabel* lbCustomFormatCodeCaption = nullptr;
  QLineEdit* teCustomFormatCode = nullptr;
  QGroupBox* gbSample = nullptr;
  QLabel* lbSample = nullptr;
  QLabel* lbGeneralNotes = nullptr;
  QLabel* lbDecimalPlacesCaption = nullptr;
  // Alignment
  QComboBox* ccbTextAlignHorz = nullptr;
  QComboBox* ccbTextAlignVert = nullptr;
  ThxNullableSpinEdit* seTextAlignHorzIndent = nullptr;
  ThxTriStateCheckBox* cbWrapText = nullptr;
  ThxTriStateCheckBox* cbShrinkToFit = nullptr;
  ThxTriStateCheckBox* cbMergeCells = nullptr;
  // Font
  QLineEdit* teFontName = nullptr;
  QListWidget* lbFontNames = nullptr;
  QLineEdit* teFontStyle = nullptr;
  QListWidget* lbFontStyles = nullptr;
  QLineEdit* teFontSize = nullptr;
  QListWidget* lbFontSizes = nullptr;
  QComboBox* cbFontUnderline = nullptr;
  ThxColorComboBox* cbFontColor = nullptr;
  ThxTriStateCheckBox* cbFontStrikethrough = nullptr;
  QPushButton* btnFontReset = nullptr;
  QWidget* pbTextPreview = nullptr;
  QLabel* lbFontWarning = nullptr;
  // Border
  QListWidget* lbLineStyles = nullptr;
  ThxColorComboBox* ccbBorderLineColor = nullptr;
  QToolButton* btnBorderLeft = nullptr;
  QToolButton* btnBorderTop = nullptr;
  QToolButton* btnBorderRight = nullptr;
  QToolButton* btnBorderBottom = nullptr;
  QToolButton* btnBorderVert = nullptr;
  QToolButton* btnBorderHorz = nullptr;
  QToolButton* btnBordersNone = nullptr;
  QToolButton* btnBordersOutline = nullptr;
  QToolButton* btnBordersInside = nullptr;
  QLabel* lbBordersHint = nullptr;
  QWidget* pbBordersPreview = nullptr;
  // Fill
  ThxColorGallery* cgFill = nullptr;
  QPushButton* btnFillNoColor = nullptr;
  QPushButton* btnFillMoreColors = nullptr;
  ThxColorComboBox* ccbPatternColor = nullptr;
  QComboBox* icbPatternStyle = nullptr;
  QWidget* pbFillSample = nullptr;
  // Protection
  ThxTriStateCheckBox* cbLocked = nullptr;
  ThxTriStateCheckBox* cbHidden = nullptr;
  QLabel* lbProtectionNotes = nullptr;

  // --- Page behaviour (what the controls' handlers run; tests call them too)
  void CategoryClick();
  void TemplateClick();
  void BuildNumberFormat();
  void RefreshSample();
  void UpdateAlignmentRules();
  void BorderButtonClick(ThxSpreadSheetCellStyleEditDialogBorder ABorder);
  void BordersPresetClick(int APreset);  // 0 none, 1 outline, 2 inside
  void BordersPreviewClick(const QPoint& APoint);
  void SynchronizeBorderButtons();
  void UpdateFontNote();
  void ResetFont();
  // The font the preview shows (the default font changed by the determined values).
  QFont PreviewFont() const;
  ThxSpreadSheetCellBorderStyle SelectedLineStyle() const;

private:
  void CreateNumberPage();
  void CreateAlignmentPage();
  void CreateFontPage();
  void CreateBorderPage();
  void CreateFillPage();
  void CreateProtectionPage();
  void ApplyTexts();
  void PairEditWithList(QLineEdit* AEdit, QListWidget* AList, bool AIsNameBox);

  void LoadStyle(ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea);
  void SaveStyle(ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea);
  void LoadBorders(const ThxSpreadSheetCellStyle& AStyle, int ARow, int AColumn, const TRect& AArea, bool AFirst);
  void LoadFill(const ThxSpreadSheetCellStyle& AStyle, bool AFirst);
  void LoadFont(const ThxSpreadSheetFontHandle& AFont, bool AFirst);
  void LoadAlignment(const ThxSpreadSheetCellStyle& AStyle, bool AFirst);
  void LoadProtection(const ThxSpreadSheetCellStyle& AStyle, bool AFirst);
  void LoadNumberFormat(const ThxSpreadSheetCellStyle& AStyle, bool AFirst);
  void SelectCategory(ThxSpreadSheetNumberFormatCategory ACategory);

  std::unique_ptr<ThxSpreadSheetCellStyleEditDialogCustomController> FController;
  std::unique_ptr<ThxSpreadSheetCellStyleEditDialogHelper> FHelper;
  std::unique_ptr<ThxSpreadSheetCellStyleEditDialogBordersPreview> FBordersPreview;
  std::array<QToolButton*, hxSpreadSheetCellStyleEditDialogBorderCount> FBordersButtons{};
  QString FNumberFormat;
  TColor FFillBackgroundColor = clDefault;
  ThxSystemFontLoader* FFontLoader = nullptr;  // owned by the font list
  bool FLoadingFirstStyle = false;
  bool FAnyStyleLoaded = false;
  // The horizontal alignment entry shown once the styles were loaded: left as it is, it changes
  // no style (centred across the selection shows as "Center" and stays what it is).
  int FLoadedTextAlignHorz = -1;
  bool FFontEditing = false;
};

// Opens the dialog for a worksheet's selection (APage -1: the page shown last) and saves on OK.
void hxSpreadSheetExecuteFormatCellsDialog(ThxSpreadSheetTableView* ASheet, int APage);
