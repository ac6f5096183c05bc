// Our look and feel: the colours and metrics of headers, grid lines, frozen-pane separators,
// navigator buttons, tabs and scroll-bar strips, and their drawing on a canvas. One flat look;
// the geometry is what the sheet's layout relies on.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/geometry.h"

#include <QString>

// States of a button-like element.
enum TkxButtonState { kxbsDefault, kxbsNormal, kxbsHot, kxbsPressed, kxbsDisabled };

// The neighbours an element touches (headers use them to choose their borders).
enum TkxNeighbor { nLeft, nTop, nRight, nBottom };
using TkxNeighbors = FlagSet<TkxNeighbor>;

// Navigator button glyphs.
enum ThxNavigatorGlyph { ngFirst, ngPrev, ngNext, ngLast, ngNew };

class ThxLookAndFeelPainter {
public:
  virtual ~ThxLookAndFeelPainter() = default;

  // --- Colours
  virtual TColor DefaultContentColor() const;
  virtual TColor DefaultContentTextColor() const;
  virtual TColor DefaultGridLineColor() const;
  virtual TColor DefaultHeaderColor() const;
  virtual TColor DefaultHeaderTextColor() const;
  virtual TColor HeaderSelectedColor() const;
  virtual TColor HeaderBorderColor() const;
  virtual TColor SpreadSheetSelectionColor() const;
  virtual TColor SpreadSheetFrozenPaneSeparatorColor() const;
  virtual TColor DefaultTabColor() const;
  virtual TColor ActiveTabColor() const;
  virtual TColor NavigatorButtonTextColor(TkxButtonState AState) const;
  virtual TColor GroupLineColor() const;

  // --- Metrics (unscaled pixels at 96 DPI)
  // A header that shows AText in AFont with all four borders.
  virtual int ScaledHeaderWidth(const ThxCanvasFont& AFont, const QString& AText) const;
  virtual int ScaledHeaderHeight(int AFontHeight) const;
  // The borders a header draws for its neighbours: its right and bottom edges always, the left
  // and top ones only where it has no neighbour.
  virtual TkxBorders HeaderBorders(TkxNeighbors ANeighbors) const;
  virtual int ScrollBarSize() const { return 17; }
  virtual int SizeGripSize() const { return 17; }
  virtual int NavigatorButtonMinHeight() const { return 17; }
  virtual int NavigatorBorderSize() const { return 1; }
  virtual bool NavigatorBorderOverlap() const { return true; }
  virtual int ScaledSplitterWidth() const { return 0; }
  virtual int GroupExpandButtonSize() const { return 13; }
  virtual int GroupLevelMarkSize() const { return 2; }

  // --- Drawing
  virtual void DrawSpreadSheetScaledHeader(hxCanvas& ACanvas, const TRect& R, TkxButtonState AState, TkxBorders ABorders,
                                           TColor AColor) const;
  virtual void DrawNavigatorScaledButton(hxCanvas& ACanvas, const TRect& R, TColor AColor, TkxButtonState AState) const;
  virtual void DrawNavigatorBorder(hxCanvas& ACanvas, const TRect& R) const;
  virtual void DrawNavigatorGlyph(hxCanvas& ACanvas, const TRect& R, ThxNavigatorGlyph AGlyph, bool AEnabled) const;
  virtual void DrawScrollBarBackground(hxCanvas& ACanvas, const TRect& R) const;
  virtual void DrawScaledScrollBarSplitter(hxCanvas& ACanvas, const TRect& R, TkxButtonState AState) const;
  virtual void DrawGroupExpandButton(hxCanvas& ACanvas, const TRect& R, bool AExpanded, TkxButtonState AState) const;
  virtual void DrawGroupLevelButton(hxCanvas& ACanvas, const TRect& R, int ALevel, TkxButtonState AState) const;
};

// The painter in force.
ThxLookAndFeelPainter& hxLookAndFeelPainter();
