// The defined-name questions of a worksheet: the reference of an area, the names that refer to a
// sheet's cells, a name's bounding area, the headers of an area, internal names and name cleaning.
#pragma once

#include "platform/core/geometry.h"

#include <QString>

#include <functional>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetDefinedNames;
class ThxSpreadSheetTableView;

class ThxSpreadSheetDefinedNameHelper {
public:
  // The absolute A1 reference of the area with the sheet's caption ('Sheet 1'!$A$1:$B$2).
  static QString BuildReference(ThxSpreadSheetTableView* AView, const TRect& AArea);
  // Every name, in order, that is global or scoped to AView, refers to cells and is neither hidden
  // nor internal; nothing without a view.
  static void Enum(ThxSpreadSheetTableView* AView, const std::function<void(ThxSpreadSheetDefinedName*)>& AProc);
  // The first name, neither hidden nor internal, whose bounding area lies on AView and equals AArea.
  static bool FindByArea(const ThxSpreadSheetDefinedNames& ADefinedNames, ThxSpreadSheetTableView* AView, const TRect& AArea,
                         ThxSpreadSheetDefinedName*& ADefinedName);
  // The union of the name's areas on its sheet; the invalid area when there is none.
  static TRect GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName);
  static TRect GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView);
  // The edges of the area that hold texts usable as names (empty for a single cell).
  static TkxBorders GetHeaders(ThxSpreadSheetTableView* AView, const TRect& AArea);
  // The edges every area has (empty for no areas).
  static TkxBorders GetHeaders(ThxSpreadSheetTableView* AView, const std::vector<TRect>& AAreas);
  // The areas of the name's references that lie on one sheet: the name's scope, or for a
  // workbook-level name the sheet of its first reference (AView; nullptr when none).
  static std::vector<TRect> GetUsedAreas(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView);
  // The caption starts with "_xlnm._" ignoring case.
  static bool IsInternalDefinedName(const QString& ACaption);
  static bool IsInternalDefinedName(const ThxSpreadSheetDefinedName* ADefinedName);
  // Each break character of the control's format settings replaced by "_".
  static QString ReplaceIllegalChars(const QString& ACaption, ThxCustomSpreadSheet* ASpreadSheet);
};
