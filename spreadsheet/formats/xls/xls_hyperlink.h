// The hyperlink object of BIFF8 (HLINK records and the hyperlink property of drawing shapes): a
// class id, flags, the display text, the target as a URL or file moniker (or a string), the
// location inside the target, and the creation time. Reading gives the target text as the
// workbook's hyperlinks take it: a URL unchanged, a file path with "..\" for each parent step,
// "=" and the location for a place in this workbook, a target and "#location" for a place inside
// another document. Writing keeps the kind: any value with a URI scheme goes as a URL moniker, a
// file path as a file moniker with its Unicode path, a reference as a location string.
#pragma once

#include "spreadsheet/formats/xls/xls_bytes.h"

#include <QByteArray>
#include <QString>

class ThxSpreadSheetHyperlink;

struct ThxXLSHyperlinkObject {
  bool HasDisplayText = false;
  QString DisplayText;
  QString Value;
};

class ThxBIFFHyperlinkHelper {
public:
  // The object at the reader's position; raises EhxXLSDamagedData when it runs past its data. An
  // unknown moniker leaves the value empty.
  static ThxXLSHyperlinkObject Load(ThxXLSByteReader& AReader);
  static QByteArray Save(const ThxSpreadSheetHyperlink& AHyperlink);

  // Whether the value starts with a URI scheme ("http:", "mailto:", "ftp:"... of two letters or
  // more, so that "C:\" stays a path).
  static bool HasURIScheme(const QString& AValue);
};
