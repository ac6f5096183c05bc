// The page setup of an OpenDocument sheet: its table style names a master page (header and
// footer texts) that names a page layout (paper, margins, orientation, scale, centering, page
// order and what is printed). The three are read from the style containers and applied to the
// sheet's print options when the table that names them is read.
#pragma once

#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QPointF>
#include <QString>

#include <array>

class ThxSpreadSheetTableView;
class ThxXMLNode;

struct ThxSpreadSheetODSReaderPageLayoutStyle {
  quint32 FirstPageNumber = 0;
  ThxDefaultBoolean GridLines = bDefault, Headers = bDefault;
  ThxDefaultBoolean PageCenterHorz = bDefault, PageCenterVert = bDefault;
  int PageOrder = 0;        // ThxSpreadSheetTableViewOptionsPrintPrintingPageOrder
  int PageOrientation = 0;  // ThxSpreadSheetTableViewOptionsPrintPageOrientation
  // Inches by the margins' index (footer, header, bottom, left, right, top); each set or not.
  std::array<double, 6> Margins{};
  std::array<bool, 6> MarginSet{};
  QPointF PageSize;  // inches; 0 when not given
  int Scale = 0;     // percent; 0 when not given
  int FitToWidth = 0, FitToHeight = 0;  // pages; 0 when not given

  // From a "style:page-layout".
  static ThxSpreadSheetODSReaderPageLayoutStyle Read(const ThxXMLNode& ANode);
};

struct ThxSpreadSheetODSReaderMasterPageStyle {
  // The sections (left, centre, right) of the common, even-page header and footer, with their
  // fields as header and footer codes ("&P", "&A" ...) and every "&" of their text doubled.
  using TSections = std::array<QString, 3>;
  TSections CommonHeader, CommonFooter, EvenPagesHeader, EvenPagesFooter;
  bool HasCommonHeader = false, HasCommonFooter = false, HasEvenPagesHeader = false, HasEvenPagesFooter = false;
  QString PageLayout;

  // From a "style:master-page" read with text nodes.
  static ThxSpreadSheetODSReaderMasterPageStyle Read(const ThxXMLNode& ANode);
};

struct ThxSpreadSheetODSReaderTableStyle {
  QString MasterPage;
  bool Visible = true;
};

// The master page's texts and its layout (either may be nullptr) into the sheet's print options.
void hxODSApplyPageStyle(ThxSpreadSheetTableView& AView, const ThxSpreadSheetODSReaderMasterPageStyle* AMasterPage,
                         const ThxSpreadSheetODSReaderPageLayoutStyle* ALayout);
