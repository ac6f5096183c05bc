// Auto-fill: a source area extended into the cells next to it. The source is cut into lines along
// the fill direction and each line into runs of cells of one kind; a run continues a numeric trend
// (the least-squares line through its values), a number inside a text ("Item 1", "Q3") or a date
// or time step, while texts, formulas and lone numbers are copied. Fill down and fill right copy the
// first row or column of each selected area into the rest of it.
#pragma once

#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"

#include <memory>
#include <vector>

enum ThxSpreadSheetAutoFillingDataType { afdtText, afdtTextWithNumbers, afdtDateTime, afdtNumeric, afdtFormula };

struct ThxSpreadSheetAutoFillingCellInfo {
  ThxSpreadSheetAutoFillingDataType DataType = afdtText;
  QString PatternPrefixPart;
  QString PatternSuffixPart;
  bool Compare(const ThxSpreadSheetAutoFillingCellInfo& AInfo) const;
};

class ThxSpreadSheetAutoFillingPattern {
public:
  virtual ~ThxSpreadSheetAutoFillingPattern() = default;
  // Writes the next value of the series into the target cell.
  virtual void CalculateValue(ThxSpreadSheetCell* ACell) = 0;
  virtual bool IsLoner() const { return true; }
};

// The least-squares line through the values, continued one point per target cell.
class ThxSpreadSheetAutoFillingPatternNumericSequence : public ThxSpreadSheetAutoFillingPattern {
public:
  ThxSpreadSheetAutoFillingPatternNumericSequence(ThxSpreadSheetTableView* AView, const TRect& ASourceArea, TkxDirection ADirection);
  void CalculateValue(ThxSpreadSheetCell* ACell) override;
  bool IsLoner() const override { return false; }

protected:
  virtual double GetCellValue(ThxSpreadSheetCell* ACell) const { return ACell->AsFloat(); }
  void AddPoint(double AValue);
  double NextValue();
  void Walk(ThxSpreadSheetTableView* AView, const TRect& AArea);

  int FIndex = 0;
  bool FReversed = false;
  double FSumSquareX = 0;
  double FSumX = 0;
  double FSumXY = 0;
  double FSumY = 0;
};

// A number between a fixed prefix and suffix; quarters wrap from 4 to 1.
class ThxSpreadSheetAutoFillingPatternNumericInTextSequence : public ThxSpreadSheetAutoFillingPatternNumericSequence {
public:
  ThxSpreadSheetAutoFillingPatternNumericInTextSequence(ThxSpreadSheetTableView* AView, const TRect& ASourceArea, TkxDirection ADirection,
                                                        const ThxSpreadSheetAutoFillingCellInfo& AInfo);
  void CalculateValue(ThxSpreadSheetCell* ACell) override;
  bool IsLoner() const override { return true; }

protected:
  double GetCellValue(ThxSpreadSheetCell* ACell) const override;

private:
  bool FIsQuarterTemplate = false;
  QString FPatternPrefixPart;
  QString FPatternSuffixPart;
};

// A step of days, months or milliseconds between dates and times.
class ThxSpreadSheetAutoFillingPatternDateTimeSequence : public ThxSpreadSheetAutoFillingPattern {
public:
  struct TDistance {
    int Days = 0;
    qint64 MilliSeconds = 0;
    int Months = 0;
    void Combine(const TDistance& ASource);
    bool IsAssigned() const { return Days > 0 || MilliSeconds > 0 || Months > 0; }
  };
  ThxSpreadSheetAutoFillingPatternDateTimeSequence(ThxSpreadSheetTableView* AView, const TRect& ASourceArea, TkxDirection ADirection);
  void CalculateValue(ThxSpreadSheetCell* ACell) override;
  static TDistance GetDistance(double ALater, double AEarlier);

private:
  double GetCellValue(ThxSpreadSheetCell* ACell) const;
  TDistance FDistance;
  int FIndex = 0;
  double FInitialDate = 0;
};

class ThxSpreadSheetAutoFillingRange {
public:
  ThxSpreadSheetAutoFillingRange(const TRect& AArea, std::unique_ptr<ThxSpreadSheetAutoFillingPattern> APattern)
    : FArea(AArea), FPattern(std::move(APattern))
  {
  }
  const TRect& Area() const { return FArea; }
  ThxSpreadSheetAutoFillingPattern* Pattern() const { return FPattern.get(); }
  void DropPattern() { FPattern.reset(); }
  void ApplyTo(ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, const TPoint& APatternPosition);

private:
  TRect FArea;
  std::unique_ptr<ThxSpreadSheetAutoFillingPattern> FPattern;
};

class ThxSpreadSheetAutoFillingRanges {
public:
  explicit ThxSpreadSheetAutoFillingRanges(ThxSpreadSheetTableView* AView) : FView(AView) {}
  void Initialize(const TRect& ASourceArea, TkxDirection ADirection);
  void ApplyTo(ThxSpreadSheetCell* ACell);
  static ThxSpreadSheetAutoFillingCellInfo GetCellInfo(ThxSpreadSheetCell* ACell);
  int Count() const { return int(FList.size()); }
  const ThxSpreadSheetAutoFillingRange& Range(int AIndex) const { return *FList[std::size_t(AIndex)]; }

private:
  std::unique_ptr<ThxSpreadSheetAutoFillingPattern> CreatePattern(const TRect& AArea);
  void PopulateRanges();
  TPoint GetPatternPosition(const ThxSpreadSheetCell* ACell) const;
  bool IsHorizontal() const { return FDirection == dirLeft || FDirection == dirRight; }

  ThxSpreadSheetTableView* FView;
  TkxDirection FDirection = dirNone;
  TRect FSourceArea{-1, -1, -1, -1};
  std::vector<std::unique_ptr<ThxSpreadSheetAutoFillingRange>> FList;
};

class ThxSpreadSheetTableViewAutoFillingHelper : public ThxSpreadSheetCustomTableViewHelper {
public:
  explicit ThxSpreadSheetTableViewAutoFillingHelper(ThxSpreadSheetTableView* AView);
  // Fills ACount columns (dirLeft, dirRight) or rows (dirUp, dirDown) next to the source.
  void Fill(const TRect& ASourceArea, TkxDirection ADirection, int ACount);
};

class ThxSpreadSheetTableViewFillCellsHelper : public ThxSpreadSheetCustomTableViewHelper {
public:
  explicit ThxSpreadSheetTableViewFillCellsHelper(ThxSpreadSheetTableView* AView);
  // Fill down (True) or right for every area of the selection.
  void FillCells(bool AToDown);
  void FillCells(const TRect& AArea, bool AToDown);
};
