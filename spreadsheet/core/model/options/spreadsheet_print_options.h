// How a worksheet is printed: header and footer texts, page setup (margins, paper, orientation,
// scaling), manual page breaks, printing switches and what to print (print area, repeated rows and
// columns, comments, errors, grid lines, headings).
//
// The file readers and writers fill and save these options; the printing adapter reads them when
// it builds the pages. Every group reports its changes to the print options, which hand them to
// the sheet as sscOptionsPrint (with sscModified); the sheet turns that into a layout pass and a
// notification of the print-options listeners.
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Group base

// A group of print options: a change calls the handler given at construction unless changes are
// locked. Each group resets itself to its defaults with changes locked when it is made, so the
// defaults notify nobody.
class ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  using TNotifyEvent = std::function<void()>;

  explicit ThxSpreadSheetTableViewOptionsPrintCustomPersistent(TNotifyEvent AOnChange) : FOnChange(std::move(AOnChange)) {}
  virtual ~ThxSpreadSheetTableViewOptionsPrintCustomPersistent() = default;
  ThxSpreadSheetTableViewOptionsPrintCustomPersistent(const ThxSpreadSheetTableViewOptionsPrintCustomPersistent&) = delete;
  ThxSpreadSheetTableViewOptionsPrintCustomPersistent& operator=(const ThxSpreadSheetTableViewOptionsPrintCustomPersistent&) = delete;

  // Back to the defaults (notifies unless changes are locked).
  virtual void Reset() = 0;

  void LockChanges() { ++FChangeLockCount; }
  void UnlockChanges() { if (FChangeLockCount > 0) --FChangeLockCount; }
  bool IsChangeLocked() const { return FChangeLockCount > 0; }

protected:
  // Calls the change handler unless changes are locked.
  virtual void Changed();
  // Reset with changes locked (what every group runs at the end of its construction).
  void InitialReset();

  int FChangeLockCount = 0;
  TNotifyEvent FOnChange;
};

// ---------------------------------------------------------------------------------------------
// Header and footer

// One header or footer: its left, centre and right sections.
class ThxSpreadSheetTableViewOptionsPrintHeaderFooterText : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  explicit ThxSpreadSheetTableViewOptionsPrintHeaderFooterText(TNotifyEvent AOnChange);

  bool Assigned() const { return FAssigned; }
  // 0 left, 1 centre, 2 right.
  const QString& Values(int AIndex) const { return FValues[std::size_t(AIndex)]; }
  // Stores the section, sets Assigned and notifies.
  void SetValues(int AIndex, const QString& AValue);
  const QString& LeftSection() const { return FValues[0]; }
  void SetLeftSection(const QString& AValue) { SetValues(0, AValue); }
  const QString& CenterSection() const { return FValues[1]; }
  void SetCenterSection(const QString& AValue) { SetValues(1, AValue); }
  const QString& RightSection() const { return FValues[2]; }
  void SetRightSection(const QString& AValue) { SetValues(2, AValue); }

  // The three sections, then Assigned.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintHeaderFooterText& ASource);
  // Empty sections, not assigned.
  void Reset() override;

private:
  bool FAssigned = false;
  std::array<QString, 3> FValues;
};

class ThxSpreadSheetTableViewOptionsPrintHeaderFooter : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  using TText = ThxSpreadSheetTableViewOptionsPrintHeaderFooterText;

  explicit ThxSpreadSheetTableViewOptionsPrintHeaderFooter(TNotifyEvent AOnChange);

  ThxDefaultBoolean AlignWithMargins() const { return FAlignWithMargins; }
  void SetAlignWithMargins(ThxDefaultBoolean AValue);
  ThxDefaultBoolean ScaleWithDocument() const { return FScaleWithDocument; }
  void SetScaleWithDocument(ThxDefaultBoolean AValue);
  // bDefault reads as true.
  bool ActualAlignWithMargins() const { return FAlignWithMargins != bFalse; }
  bool ActualScaleWithDocument() const { return FScaleWithDocument != bFalse; }

  // The six texts; writing one assigns into the owned text.
  TText& CommonFooter() const { return *FCommonFooter; }
  void SetCommonFooter(const TText& AValue) { FCommonFooter->Assign(AValue); }
  TText& CommonHeader() const { return *FCommonHeader; }
  void SetCommonHeader(const TText& AValue) { FCommonHeader->Assign(AValue); }
  TText& EvenPagesFooter() const { return *FEvenPagesFooter; }
  void SetEvenPagesFooter(const TText& AValue) { FEvenPagesFooter->Assign(AValue); }
  TText& EvenPagesHeader() const { return *FEvenPagesHeader; }
  void SetEvenPagesHeader(const TText& AValue) { FEvenPagesHeader->Assign(AValue); }
  TText& FirstPageFooter() const { return *FFirstPageFooter; }
  void SetFirstPageFooter(const TText& AValue) { FFirstPageFooter->Assign(AValue); }
  TText& FirstPageHeader() const { return *FFirstPageHeader; }
  void SetFirstPageHeader(const TText& AValue) { FFirstPageHeader->Assign(AValue); }

  // Either switch is not bDefault or one of the six texts is assigned.
  bool Assigned() const;

  // AlignWithMargins, ScaleWithDocument and the six texts.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& ASource);
  void Reset() override;

private:
  ThxDefaultBoolean FAlignWithMargins = bDefault;
  std::unique_ptr<TText> FCommonFooter;
  std::unique_ptr<TText> FCommonHeader;
  std::unique_ptr<TText> FEvenPagesFooter;
  std::unique_ptr<TText> FEvenPagesHeader;
  std::unique_ptr<TText> FFirstPageFooter;
  std::unique_ptr<TText> FFirstPageHeader;
  ThxDefaultBoolean FScaleWithDocument = bDefault;
};

// ---------------------------------------------------------------------------------------------
// Page

enum ThxSpreadSheetTableViewOptionsPrintPageOrientation { oppoDefault, oppoLandscape, oppoPortrait };
enum ThxSpreadSheetTableViewOptionsPrintPageScaleMode { oppsmDefault, oppsmAdjustToScale, oppsmFitToPage };

// Page margins in inches.
class ThxSpreadSheetTableViewOptionsPrintPageMargins : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  enum { miFooter, miHeader, miBottom, miLeft, miRight, miTop };

  explicit ThxSpreadSheetTableViewOptionsPrintPageMargins(TNotifyEvent AOnChange);

  bool Assigned() const { return FAssigned; }
  double Values(int AIndex) const { return FValues[std::size_t(AIndex)]; }
  // Sets Assigned, stores the value and notifies.
  void SetValues(int AIndex, double AValue);
  double Footer() const { return FValues[miFooter]; }
  void SetFooter(double AValue) { SetValues(miFooter, AValue); }
  double Header() const { return FValues[miHeader]; }
  void SetHeader(double AValue) { SetValues(miHeader, AValue); }
  double Bottom() const { return FValues[miBottom]; }
  void SetBottom(double AValue) { SetValues(miBottom, AValue); }
  double Left() const { return FValues[miLeft]; }
  void SetLeft(double AValue) { SetValues(miLeft, AValue); }
  double Right() const { return FValues[miRight]; }
  void SetRight(double AValue) { SetValues(miRight, AValue); }
  double Top() const { return FValues[miTop]; }
  void SetTop(double AValue) { SetValues(miTop, AValue); }
  // Whether a writer stores the margin (only when it is not 0).
  bool IsValueStored(int AIndex) const { return FValues[std::size_t(AIndex)] != 0; }

  // The six values, then Assigned.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintPageMargins& ASource);
  void Reset() override;

private:
  bool FAssigned = false;
  std::array<double, 6> FValues{};
};

class ThxSpreadSheetTableViewOptionsPrintPagePaper : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  // Paper size numbers run from 0 to 118; 256 stands for a custom size.
  static constexpr int MaxSizeID = 118;
  static constexpr int CustomSizeID = 256;

  explicit ThxSpreadSheetTableViewOptionsPrintPagePaper(TNotifyEvent AOnChange);

  bool Assigned() const { return FAssigned; }
  // Width and height (x, y).
  const QPointF& CustomSize() const { return FCustomSize; }
  // A change sets Assigned and SizeID 0, and notifies.
  void SetCustomSize(const QPointF& AValue);
  int SizeID() const { return FSizeID; }
  // Sets Assigned; 256 is kept, anything else clamped to 0..118; notifies.
  void SetSizeID(int AValue);

  // CustomSize, SizeID, then Assigned.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintPagePaper& ASource);
  void Reset() override;

private:
  bool FAssigned = false;
  QPointF FCustomSize;
  int FSizeID = 0;
};

class ThxSpreadSheetTableViewOptionsPrintPage : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  static constexpr int MinScale = 10;
  static constexpr int MaxScale = 400;

  explicit ThxSpreadSheetTableViewOptionsPrintPage(TNotifyEvent AOnChange);

  quint32 FirstPageNumber() const { return FFirstPageNumber; }
  void SetFirstPageNumber(quint32 AValue);
  // Pages tall and wide; writing either switches ScaleMode to oppsmFitToPage and always notifies.
  quint32 FitToHeight() const { return FFitToHeight; }
  void SetFitToHeight(quint32 AValue);
  quint32 FitToWidth() const { return FFitToWidth; }
  void SetFitToWidth(quint32 AValue);
  ThxSpreadSheetTableViewOptionsPrintPageMargins& Margins() const { return *FMargins; }
  void SetMargins(const ThxSpreadSheetTableViewOptionsPrintPageMargins& AValue) { FMargins->Assign(AValue); }
  ThxSpreadSheetTableViewOptionsPrintPageOrientation Orientation() const { return FOrientation; }
  void SetOrientation(ThxSpreadSheetTableViewOptionsPrintPageOrientation AValue);
  ThxSpreadSheetTableViewOptionsPrintPagePaper& Paper() const { return *FPaper; }
  void SetPaper(const ThxSpreadSheetTableViewOptionsPrintPagePaper& AValue) { FPaper->Assign(AValue); }
  // Percent; clamped to 10..400; switches ScaleMode to oppsmAdjustToScale and always notifies.
  int Scale() const { return FScale; }
  void SetScale(int AValue);
  ThxSpreadSheetTableViewOptionsPrintPageScaleMode ScaleMode() const { return FScaleMode; }
  void SetScaleMode(ThxSpreadSheetTableViewOptionsPrintPageScaleMode AValue);

  // FitToHeight, FitToWidth, Orientation, FirstPageNumber, Margins, Paper, Scale, then ScaleMode
  // (so the source's mode wins).
  void Assign(const ThxSpreadSheetTableViewOptionsPrintPage& ASource);
  void Reset() override;

private:
  quint32 FFirstPageNumber = 0;
  quint32 FFitToHeight = 0;
  quint32 FFitToWidth = 0;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintPageMargins> FMargins;
  ThxSpreadSheetTableViewOptionsPrintPageOrientation FOrientation = oppoDefault;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintPagePaper> FPaper;
  int FScale = 100;
  ThxSpreadSheetTableViewOptionsPrintPageScaleMode FScaleMode = oppsmDefault;
};

// ---------------------------------------------------------------------------------------------
// Pagination: manual page breaks

class ThxSpreadSheetTableViewOptionsPrintPagination : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  using TBreaks = std::vector<quint32>;

  explicit ThxSpreadSheetTableViewOptionsPrintPagination(TNotifyEvent AOnChange);

  // Column (row) indexes before which a new page starts.
  const TBreaks& ColumnPageBreaks() const { return FColumnPageBreaks; }
  // Replaced by a copy; notifies when the list changed.
  void SetColumnPageBreaks(const TBreaks& AValue);
  const TBreaks& RowPageBreaks() const { return FRowPageBreaks; }
  void SetRowPageBreaks(const TBreaks& AValue);

  void Assign(const ThxSpreadSheetTableViewOptionsPrintPagination& ASource);
  void Reset() override;

private:
  TBreaks FColumnPageBreaks;
  TBreaks FRowPageBreaks;
};

// ---------------------------------------------------------------------------------------------
// Printing switches (written directly, without notification)

enum ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder { opppDefault, opppDownThenOver, opppOverThenDown };

class ThxSpreadSheetTableViewOptionsPrintPrinting : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  explicit ThxSpreadSheetTableViewOptionsPrintPrinting(TNotifyEvent AOnChange);

  ThxDefaultBoolean BlackAndWhite() const { return FBlackAndWhite; }
  void SetBlackAndWhite(ThxDefaultBoolean AValue) { FBlackAndWhite = AValue; }
  quint32 Copies() const { return FCopies; }
  void SetCopies(quint32 AValue) { FCopies = AValue; }
  ThxDefaultBoolean Draft() const { return FDraft; }
  void SetDraft(ThxDefaultBoolean AValue) { FDraft = AValue; }
  ThxDefaultBoolean HorizontalCentered() const { return FHorizontalCentered; }
  void SetHorizontalCentered(ThxDefaultBoolean AValue) { FHorizontalCentered = AValue; }
  ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder PageOrder() const { return FPageOrder; }
  void SetPageOrder(ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder AValue) { FPageOrder = AValue; }
  ThxDefaultBoolean VerticalCentered() const { return FVerticalCentered; }
  void SetVerticalCentered(ThxDefaultBoolean AValue) { FVerticalCentered = AValue; }

  // bDefault reads as false; opppDefault as opppDownThenOver.
  bool ActualBlackAndWhite() const { return FBlackAndWhite == bTrue; }
  bool ActualDraft() const { return FDraft == bTrue; }
  bool ActualHorizontalCentered() const { return FHorizontalCentered == bTrue; }
  bool ActualVerticalCentered() const { return FVerticalCentered == bTrue; }
  ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder ActualPageOrder() const
  {
    return FPageOrder == opppDefault ? opppDownThenOver : FPageOrder;
  }

  // The six fields, without notification.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintPrinting& ASource);
  void Reset() override;

private:
  ThxDefaultBoolean FBlackAndWhite = bDefault;
  quint32 FCopies = 0;
  ThxDefaultBoolean FDraft = bDefault;
  ThxDefaultBoolean FHorizontalCentered = bDefault;
  ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder FPageOrder = opppDefault;
  ThxDefaultBoolean FVerticalCentered = bDefault;
};

// ---------------------------------------------------------------------------------------------
// Source: what to print

enum ThxSpreadSheetTableViewOptionsPrintSourceCellComments { psccAsDisplayed, psccAtEnd, psccNone };
enum ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication { pseiDefault, pseiBlank, pseiDash, pseiDisplayText, pseiNA };

// A rectangle of column and row indexes (Left, Top, Right, Bottom, inclusive) and whether it was
// given. Writing the rectangle marks it assigned, also when the value equals the one held (the
// print area A1 is (0, 0, 0, 0), which is also the default).
class ThxSpreadSheetTableViewOptionsPrintRect {
public:
  explicit ThxSpreadSheetTableViewOptionsPrintRect(std::function<void()> AOnChange) : FOnChange(std::move(AOnChange)) {}
  ThxSpreadSheetTableViewOptionsPrintRect(const ThxSpreadSheetTableViewOptionsPrintRect&) = delete;
  ThxSpreadSheetTableViewOptionsPrintRect& operator=(const ThxSpreadSheetTableViewOptionsPrintRect&) = delete;

  bool Assigned() const { return FAssigned; }
  // Clearing Assigned keeps the rectangle.
  void SetAssigned(bool AValue);
  const TRect& Rect() const { return FRect; }
  void SetRect(const TRect& AValue);
  int Left() const { return FRect.Left; }
  void SetLeft(int AValue) { SetRect(TRect(AValue, FRect.Top, FRect.Right, FRect.Bottom)); }
  int Top() const { return FRect.Top; }
  void SetTop(int AValue) { SetRect(TRect(FRect.Left, AValue, FRect.Right, FRect.Bottom)); }
  int Right() const { return FRect.Right; }
  void SetRight(int AValue) { SetRect(TRect(FRect.Left, FRect.Top, AValue, FRect.Bottom)); }
  int Bottom() const { return FRect.Bottom; }
  void SetBottom(int AValue) { SetRect(TRect(FRect.Left, FRect.Top, FRect.Right, AValue)); }

  // The rectangle, then Assigned.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintRect& ASource);
  // (0, 0, 0, 0), not assigned, without notification.
  void Reset();

private:
  void Changed() { if (FOnChange) FOnChange(); }

  bool FAssigned = false;
  TRect FRect;
  std::function<void()> FOnChange;
};

class ThxSpreadSheetTableViewOptionsPrintSource : public ThxSpreadSheetTableViewOptionsPrintCustomPersistent {
public:
  using TRectOption = ThxSpreadSheetTableViewOptionsPrintRect;

  explicit ThxSpreadSheetTableViewOptionsPrintSource(TNotifyEvent AOnChange);

  TRectOption& Area() const { return *FArea; }
  void SetArea(const TRectOption& AValue) { FArea->Assign(AValue); }
  ThxSpreadSheetTableViewOptionsPrintSourceCellComments CellComments() const { return FCellComments; }
  void SetCellComments(ThxSpreadSheetTableViewOptionsPrintSourceCellComments AValue);
  TRectOption& ColumnsToRepeat() const { return *FColumnsToRepeat; }
  void SetColumnsToRepeat(const TRectOption& AValue) { FColumnsToRepeat->Assign(AValue); }
  ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication ErrorIndication() const { return FErrorIndication; }
  void SetErrorIndication(ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication AValue);
  ThxDefaultBoolean GridLines() const { return FGridLines; }
  void SetGridLines(ThxDefaultBoolean AValue);
  ThxDefaultBoolean Headers() const { return FHeaders; }
  void SetHeaders(ThxDefaultBoolean AValue);
  TRectOption& RowsToRepeat() const { return *FRowsToRepeat; }
  void SetRowsToRepeat(const TRectOption& AValue) { FRowsToRepeat->Assign(AValue); }

  // bDefault reads as false; pseiDefault as pseiDisplayText.
  bool ActualGridLines() const { return FGridLines == bTrue; }
  bool ActualHeaders() const { return FHeaders == bTrue; }
  ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication ActualErrorIndication() const
  {
    return FErrorIndication == pseiDefault ? pseiDisplayText : FErrorIndication;
  }

  // Area, RowsToRepeat, CellComments, ColumnsToRepeat, ErrorIndication, GridLines, Headers.
  void Assign(const ThxSpreadSheetTableViewOptionsPrintSource& ASource);
  void Reset() override;

private:
  std::unique_ptr<TRectOption> FArea;
  ThxSpreadSheetTableViewOptionsPrintSourceCellComments FCellComments = psccNone;
  std::unique_ptr<TRectOption> FColumnsToRepeat;
  ThxSpreadSheetTableViewOptionsPrintSourceErrorIndication FErrorIndication = pseiDefault;
  ThxDefaultBoolean FGridLines = bDefault;
  ThxDefaultBoolean FHeaders = bDefault;
  std::unique_ptr<TRectOption> FRowsToRepeat;
};

// ---------------------------------------------------------------------------------------------
// The print options of a worksheet

class ThxSpreadSheetTableViewOptionsPrint : public ThxSpreadSheetCustomViewOptions {
public:
  explicit ThxSpreadSheetTableViewOptionsPrint(ThxSpreadSheetCustomView* AView);
  ~ThxSpreadSheetTableViewOptionsPrint() override;

  ThxSpreadSheetTableViewOptionsPrintHeaderFooter& HeaderFooter() const { return *FHeaderFooter; }
  void SetHeaderFooter(const ThxSpreadSheetTableViewOptionsPrintHeaderFooter& AValue);
  ThxSpreadSheetTableViewOptionsPrintPage& Page() const { return *FPage; }
  void SetPage(const ThxSpreadSheetTableViewOptionsPrintPage& AValue);
  ThxSpreadSheetTableViewOptionsPrintPagination& Pagination() const { return *FPagination; }
  void SetPagination(const ThxSpreadSheetTableViewOptionsPrintPagination& AValue);
  ThxSpreadSheetTableViewOptionsPrintPrinting& Printing() const { return *FPrinting; }
  void SetPrinting(const ThxSpreadSheetTableViewOptionsPrintPrinting& AValue);
  ThxSpreadSheetTableViewOptionsPrintSource& Source() const { return *FSource; }
  void SetSource(const ThxSpreadSheetTableViewOptionsPrintSource& AValue);

  // The source's area when assigned, else the invalid area.
  TRect PrintArea() const;

  // The five groups in order, as one change.
  void Assign(const ThxSpreadSheetTableViewOptionsPrint& ASource);
  // The five groups back to their defaults, as one change.
  void Reset();

private:
  void GroupChanged() { Changed(sscOptionsPrint); }

  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintHeaderFooter> FHeaderFooter;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintPage> FPage;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintPagination> FPagination;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintPrinting> FPrinting;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrintSource> FSource;
};
