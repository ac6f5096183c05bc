// The coloured references of a formula being edited: each distinct area of the formula takes the
// next colour of a seven-colour palette, in the editor's text and as a frame on the sheet; the
// frames answer hit tests (corners to resize, the frame to move) and dragging them rewrites the
// reference in the formula text.
#pragma once

#include "platform/core/geometry.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class ThxSpreadSheetTableViewEditingController;

struct ThxSpreadSheetHighlightedReference {
  TRect Area;              // cells, normalised
  int PositionInText = 0;  // 1-based, counting the leading "="
  int Length = 0;          // characters of the reference text
  QColor Color;
};

class ThxSpreadSheetTableViewReferenceHighlighter {
public:
  // The base palette ($00BBGGRR colour values).
  static constexpr unsigned BasePalette[7] = {0xED8C5F, 0x605EEB, 0xC2618D, 0x39962D, 0x914CBF, 0x2282E3, 0x9E7F37};
  static QColor PaletteColor(int AIndex);

  explicit ThxSpreadSheetTableViewReferenceHighlighter(ThxSpreadSheetTableViewEditingController* AOwner) : FOwner(AOwner) {}

  // The references of the editor's formula text (none for a text that is no formula), coloured.
  void Calculate(const QString& AFormulaText);
  void Clear() { FReferences.clear(); }
  int Count() const { return int(FReferences.size()); }
  const ThxSpreadSheetHighlightedReference& Reference(int AIndex) const { return FReferences[std::size_t(AIndex)]; }
  // Colours the references in the editor's text (the text itself is not changed).
  void HighlightReferences();

  // The frame of a reference in host pixels.
  QRect DisplayBounds(int AIndex) const;
  // A point on a corner handle (ACorner 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) or
  // on the frame (ACorner -1) of a reference.
  bool HitTest(const TPoint& P, int& AIndex, int& ACorner) const;

  // The reference's text becomes AArea's (relative to the edited cell, R1C1 when the control uses
  // it); unless forced an unchanged area does nothing. The caret goes after the new text.
  void ReplaceReference(int AIndex, const TRect& AArea, bool AForce = false);
  // A new reference of no length at APositionInText (1-based), placed among the others by position;
  // answers its index. ReplaceReference (forced) then writes it.
  int InsertReference(int APositionInText, const TRect& AArea);

private:
  void CalculateColors();

  ThxSpreadSheetTableViewEditingController* FOwner;  // not owned
  std::vector<ThxSpreadSheetHighlightedReference> FReferences;
};
