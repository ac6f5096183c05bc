// The differential format of a conditional format's CF record (the DXFN structure): the parts
// of a cell format that a rule changes, each with its own "no change" flags: the font (name,
// height, italic, strike-out, weight, underline, colour), the four borders and the fill. Number
// formats, alignment and protection blocks are passed over. Colours are palette indexes
// (counted from 8; -1: unchanged).
#pragma once

#include "spreadsheet/formats/xls/xls_bytes.h"

#include <QString>

class ThxXLSRecordWriter;

struct ThxXLSDifferentialFormat {
  bool HasFont = false;
  QString FontName;  // empty: unchanged
  int Height = -1;   // twips
  int Italic = -1, StrikeOut = -1, Bold = -1, Underline = -1;  // -1 unchanged, 0 off, 1 on
  int FontColor = -1;

  bool HasBorders = false;
  bool BorderSet[4] = {false, false, false, false};  // left, top, right, bottom
  int BorderStyle[4] = {0, 0, 0, 0};
  int BorderColor[4] = {0, 0, 0, 0};

  bool HasPattern = false;
  int Pattern = -1;  // BIFF fill pattern number
  int PatternColor = -1, BackgroundColor = -1;

  // From the reader's position; raises EhxXLSDamagedData when a block runs past the data.
  void Read(ThxXLSByteReader& AReader);
  // The flags, the blocks given and nothing else.
  void Write(ThxXLSRecordWriter& AWriter) const;
};
