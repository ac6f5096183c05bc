// The cell styles and number styles of an OpenDocument spreadsheet: one "style:style" into one
// pooled cell style, one number style into a number-format code.
#pragma once

#include "platform/core/ref.h"

#include <QHash>
#include <QString>

class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetODSReader;
class ThxXMLNode;
class ThxXMLNodeAttributes;

class ThxSpreadSheetODSStyleBuilder {
public:
  explicit ThxSpreadSheetODSStyleBuilder(ThxSpreadSheetODSReader* AReader) : FReader(AReader) {}
  // The pooled style of a "style:style" that carries cell formatting (a known parent, a known
  // number style, cell, text or paragraph properties); none for a style without any.
  Ref<ThxSpreadSheetCellStyleHandle> Build(const ThxXMLNode& ANode);
  // The attributes of a "style:text-properties" over AFont: only what they name changes, and a
  // percent size is relative to AFont's size.
  static void ApplyTextProperties(ThxSpreadSheetFontHandle& AFont, const ThxXMLNodeAttributes& AAttributes);

private:
  ThxSpreadSheetODSReader* FReader;
};

class ThxSpreadSheetODSNumberFormat {
public:
  // The format code of a number, percentage, currency, date, time, boolean or text style, its
  // "style:map" sections taken from the codes already in AFormats; empty when the style makes none.
  // AUnknownMap is set when a map names a style that is not (yet) known.
  static QString Convert(const ThxXMLNode& ANode, const QHash<QString, QString>& AFormats, bool* AUnknownMap = nullptr);
};
