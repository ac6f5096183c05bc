// A screen of cells is painted in bands on two threads: the picture must be the one a single thread
// paints, pixel for pixel, whatever the cells hold, the zoom, the panes and the direction.
#include "view_test_support.h"

#include "platform/core/canvas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <functional>

namespace {

// Sets the band count for the scope.
class BandCount {
public:
  explicit BandCount(int ACount) : FPrevious(hxSetCanvasBandCount(ACount)) {}
  ~BandCount() { hxSetCanvasBandCount(FPrevious); }

private:
  int FPrevious;
};

class BandedPainting : public ViewFixture {
public:
  using ViewFixture::Layout;
  using ViewFixture::Sheet;

  // A screen of texts, numbers, fonts, fills, borders, alignments, wrapped and turned texts and
  // merged areas, different from row to row and column to column.
  void FillVariedScreen()
  {
    for (int r = 0; r < 45; ++r)
      for (int c = 0; c < 12; ++c) {
        ThxSpreadSheetCell* cell = Cell(r, c);
        switch ((r * 3 + c) % 6) {
        case 0: cell->SetAsString(QStringLiteral("Text %1 running over its neighbours").arg(r)); break;
        case 1: cell->SetAsFloat(r * 1000.5 - c); break;
        case 2: cell->SetAsString(QStringLiteral("jig")); break;
        case 3: cell->SetAsFloat(-r - c * 0.125); break;
        case 4: break;
        default: cell->SetAsString(QStringLiteral("Wrapped words in a narrow cell")); break;
        }
        ThxSpreadSheetCellStyle& style = cell->Style();
        style.BeginUpdate();
        if ((r + c) % 5 == 0) style.Brush().SetBackgroundColor(hxRGB(200 + r % 50, 230, 180 + c * 5));
        if ((r + 2 * c) % 7 == 0) style.Borders(bBottom).Assign(sscbsThin, clBlue);
        if ((r + c) % 9 == 0) style.Borders(bRight).Assign(sscbsMedium, clRed);
        if ((r * c) % 11 == 3) style.Borders(bTop).Assign(sscbsThick, clBlack);
        if (c % 3 == 1) style.Font().SetStyle({fsBold});
        if (c % 4 == 2) style.Font().SetStyle({fsItalic, fsUnderline});
        if (r % 4 == 1) style.SetAlignHorz(ssahCenter);
        if (r % 6 == 5) style.SetAlignHorz(ssahRight);
        if ((r * 3 + c) % 6 == 5) style.SetWordWrap(true);
        style.EndUpdate();
      }
    // A text turned upright in a tall row.
    Sheet().Rows().CreateItem(20)->SetSize(70);
    ThxSpreadSheetCell* turned = Cell(20, 3);
    turned->SetAsString(QStringLiteral("Turned"));
    Turn(turned, 90);
    for (int r = 2; r < 45; r += 9) Sheet().MergedCells().Add(TRect(4, r, 6, r + 1));
  }

  // Patterned fills and lines (their images come from a shared cache: such cells are painted on
  // one thread, their texts in bands).
  void AddPatterns()
  {
    for (int r = 3; r < 45; r += 8) {
      ThxSpreadSheetCellStyle& style = Cell(r, 7)->Style();
      style.BeginUpdate();
      style.Brush().SetBackgroundColor(clYellow);
      style.Brush().SetForegroundColor(clBlue);
      style.Brush().SetStyle(sscfsGray50);
      style.Borders(bLeft).Assign(sscbsDashed, clGreen);
      style.Borders(bBottom).Assign(sscbsDouble, clBlack);
      style.EndUpdate();
    }
  }

  // The control's picture painted on one thread and in bands.
  void ExpectBandsPaintTheSame(const char* AName)
  {
    QImage single, banded;
    {
      BandCount one(1);
      single = Picture();
    }
    {
      BandCount two(2);
      banded = Picture(AName);
    }
    ASSERT_EQ(single.size(), banded.size());
    int differing = 0;
    for (int y = 0; y < single.height(); ++y)
      for (int x = 0; x < single.width(); ++x)
        if (single.pixel(x, y) != banded.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
  }
};

} // namespace

TEST_F(BandedPainting, PaintsTheSamePictureAsOneThread)
{
  struct TCase {
    const char* Name;
    std::function<void(BandedPainting&)> Prepare;
  };
  const TCase cases[] = {
    {"banded_plain", [](BandedPainting&) {}},
    {"banded_patterns", [](BandedPainting& f) { f.AddPatterns(); }},
    {"banded_frozen", [](BandedPainting& f) {
       f.Sheet().FreezePanes(3, 2);
       f.Layout().SetFirstScrollableRow(9);
     }},
    {"banded_right_to_left", [](BandedPainting& f) { f.Sheet().Options().SetRightToLeftLayout(bTrue); }},
  };
  for (const TCase& c : cases) {
    SetUp();
    FillVariedScreen();
    c.Prepare(*this);
    for (int zoom : {100, 50, 200, 75}) {
      SCOPED_TRACE(std::string(c.Name) + " at zoom " + std::to_string(zoom));
      Sheet().Options().SetZoomFactor(zoom);
      Layout();
      ExpectBandsPaintTheSame((std::string(c.Name) + "_" + std::to_string(zoom)).c_str());
    }
  }
}

TEST_F(BandedPainting, ScrollingPageByPageStaysTheSame)
{
  // The path of the page-down key: each step a new layout of new rows, painted in bands.
  FillVariedScreen();
  AddPatterns();
  ThxSpreadSheetTableViewInfo& layout = Layout();
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE("page " + std::to_string(step));
    ExpectBandsPaintTheSame(nullptr);
    int pos = 0;
    layout.Scroll(Qt::Vertical, scPageDown, pos);
  }
}
