// The page settings of a report link: paper, orientation, margins, header and footer distances and
// texts, page order, scaling, centring and gray shading. Lengths are thousandths of an inch; report
// units are 1/96 inch (ToUnits converts).
#pragma once

#include "printing/ps_properties.h"

#include "platform/core/canvas.h"
#include "platform/core/geometry.h"

#include <QPageSize>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

enum TdxPrinterOrientation { poPortrait, poLandscape };
enum TdxPageOrder { poOverThenDown, poDownThenOver };
enum TdxScaleMode { smAdjust, smFit };

// Paper ids of the printer drivers (1 = Letter, 9 = A4, ...); 256 is a custom size.
inline constexpr int DMPAPER_LETTER = 1;
inline constexpr int DMPAPER_A4 = 9;
inline constexpr int DMPAPER_USER = 256;

// The Qt page size of a paper id; an invalid QPageSize for an unknown id or 256.
QPageSize hxPaperIdToPageSize(int APaperId);
// The paper id of a size (0 when none matches).
int hxPageSizeToPaperId(const QPageSize& APageSize);

inline constexpr int hxPSUnitsPerInch = 96;
inline constexpr int hxPSThousandthsPerInch = 1000;
// Thousandths of an inch to report units.
int hxPSToUnits(int AThousandths);

// The page's header or footer: its three texts, placeholders included, and how it is laid out.
struct ThxPageTitleParts {
  QString LeftTitle, CenterTitle, RightTitle;
  // Its left and right edges follow the page's margins; off, they stay at the default margins from
  // the paper's edges whatever the page's margins are.
  bool AlignWithMargins = true;
  // Its texts grow and shrink with the report's scale in force (adjusted or fitted).
  bool ScaleWithDocument = false;
  bool Empty() const { return LeftTitle.isEmpty() && CenterTitle.isEmpty() && RightTitle.isEmpty(); }
  void SetTexts(const QString& ALeft, const QString& ACenter, const QString& ARight)
  {
    LeftTitle = ALeft;
    CenterTitle = ACenter;
    RightTitle = ARight;
  }
  bool operator==(const ThxPageTitleParts&) const = default;
};

// A change handler that stays with its owner: a copy starts without one, and assigning keeps the
// handler the target has.
class ThxPSChangeHandler {
public:
  ThxPSChangeHandler() = default;
  ThxPSChangeHandler(const ThxPSChangeHandler&) {}
  ThxPSChangeHandler& operator=(const ThxPSChangeHandler&) { return *this; }
  ThxPSChangeHandler& operator=(std::function<void()> AHandler)
  {
    FHandler = std::move(AHandler);
    return *this;
  }
  void operator()() const
  {
    if (FHandler) FHandler();
  }

private:
  std::function<void()> FHandler;
};

// The default left and right margins (thousandths of an inch); a header or footer not aligned with
// the margins keeps this far from the paper's edges.
inline constexpr int hxPSDefaultSideMargin = 500;

class ThxPrinterPage : public ThxPSPersistent {
public:
  ThxPrinterPage() = default;
  ThxPrinterPage(const ThxPrinterPage&) = default;
  ThxPrinterPage& operator=(const ThxPrinterPage&) = default;

  void RestoreDefaults();
  // Takes every setting of ASource and tells the owner (what a page setup does).
  void Assign(const ThxPrinterPage& ASource)
  {
    *this = ASource;
    Changed();
  }
  // Tells the owner that settings changed (after setting fields one by one).
  void Changed() const { OnChange(); }
  // The owner's handler (a report link's); copies of the page do not take it.
  ThxPSChangeHandler OnChange;

  // Paper: an id; for DMPAPER_USER the custom size below (portrait, thousandths of an inch).
  int PaperId = DMPAPER_LETTER;
  QSize CustomPaperSize{8500, 11000};
  TdxPrinterOrientation Orientation = poPortrait;
  TdxPageOrder PageOrder = poOverThenDown;
  // Margins and the distances of header and footer from the paper edge.
  int MarginLeft = hxPSDefaultSideMargin, MarginTop = 750, MarginRight = hxPSDefaultSideMargin, MarginBottom = 750;
  int HeaderDistance = 300, FooterDistance = 300;
  TdxScaleMode ScaleMode = smAdjust;
  int ScaleFactor = 100;  // percent, 10 .. 400
  int FitToPagesHorizontally = 1, FitToPagesVertically = 1;
  bool CenterOnPageH = false, CenterOnPageV = false;
  bool GrayShading = false;
  ThxPageTitleParts PageHeader, PageFooter;
  ThxCanvasFont HeaderFont, FooterFont;

  // The paper in thousandths of an inch, oriented.
  QSize PaperSize() const;
  QPageSize QtPageSize() const;
  // The paper and the printable area inside the margins, in report units.
  TPoint PageSizeInUnits() const;
  TRect ContentRectInUnits() const;
  // The header's and footer's bands: from the header (footer) distance to the content, across the
  // margins or, when not aligned with them, across the default margins.
  TRect HeaderRectInUnits() const;
  TRect FooterRectInUnits() const;

  void WriteProperties(ThxPSPropertyWriter& AWriter) const override;
  void ReadProperties(const ThxPSPropertyReader& AReader) override;
};

// A list of pages as the user types it: "1,3,5-12" (1-based, blanks ignored). An invalid entry (not a
// number, 0, or a descending range such as "5-3") empties the whole list.
class ThxPSPrintPageRangeInfo {
public:
  ThxPSPrintPageRangeInfo() = default;
  explicit ThxPSPrintPageRangeInfo(const QString& AText) { SetText(AText); }

  void SetText(const QString& AText);
  const QString& Text() const { return FText; }
  bool Valid() const { return !FPages.empty(); }
  // The pages in the order typed (1-based), repeats kept.
  const std::vector<int>& Pages() const { return FPages; }
  // The pages that exist among APageCount (1-based), in order.
  std::vector<int> PagesWithin(int APageCount) const;

private:
  QString FText;
  std::vector<int> FPages;
};
