// BIFF8 parsed formulas on reading: the token stream of a FORMULA, SHRFMLA, ARRAY or NAME
// record, read in postfix order into the engine's A1 formula text (which the engine parses once
// every sheet exists). Parentheses are added wherever the token order needs them, so the text
// means what the tokens compute.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// What a formula needs to know of its workbook.
class IhxXLSFormulaContext {
public:
  virtual ~IhxXLSFormulaContext() = default;
  // The sheet prefix ("'Sheet 1'!") of EXTERNSHEET entry AIndex; false when the entry names no
  // sheet of this workbook (another workbook, a deleted sheet, an unknown entry).
  virtual bool GetSheetPrefix(int AIndex, QString& APrefix) = 0;
  // The text of NAME number AIndex (0-based); AIsFunction when it names a function (an add-in
  // or macro function rather than a defined name). False when there is no such name.
  virtual bool GetName(int AIndex, QString& AText, bool& AIsFunction) = 0;
  // The text of the external name AIndex (0-based) of EXTERNSHEET entry ASheetIndex.
  virtual bool GetExternalName(int ASheetIndex, int AIndex, QString& AText, bool& AIsFunction) = 0;
  // A problem with a formula that still reads.
  virtual void FormulaWarning(const QString& AMessage) = 0;
};

class ThxXLSFormulaReader {
public:
  explicit ThxXLSFormulaReader(IhxXLSFormulaContext* AContext);

  // Reads ASize token bytes of AData from AOffset; the bytes after them (to the end of AData) are
  // the extra data of array constants. The anchor is the formula's cell: relative-offset tokens
  // count from it. True with AText ("=..."), or false when the tokens cannot be read (AText then
  // holds the reason).
  bool Read(const QByteArray& AData, int AOffset, int ASize, int AAnchorRow, int AAnchorColumn, QString& AText);
  // The formula of a defined name: its relative parts are distances from the cell that uses the
  // name, read around BIFF8's grid; they are read as the same distances, the nearer way round, in
  // this grid (IV1 is the column to the left: XFD1; A65536 the row above: A1048576).
  void SetWrapsAroundGrid(bool AValue) { FWrapsAroundGrid = AValue; }

  // Whether the tokens are only the reference to a shared or array formula (Ptg 0x01 and at most
  // 5 bytes); ARow and AColumn are the cell that holds the formula.
  static bool IsSharedReference(const QByteArray& AData, int AOffset, int ASize, int& ARow, int& AColumn);

private:
  struct TItem {
    QString Text;
    int Precedence;
  };
  bool ReadTokens();
  bool Fail(const QString& AReason);
  bool Need(int ACount);
  quint8 Byte();
  quint16 Word();
  bool Pop(TItem& AItem);
  bool PushBinary(int AOperation);
  bool PushFunction(int AID, int ACount);
  QString Reference(int ARow, int AColumn, bool ARowRelative, bool AColumnRelative) const;
  bool ReadCell(bool AOffsets, QString& AText);
  bool ReadArea(bool AOffsets, QString& AText);
  void DecodeCell(quint16 ARow, quint16 AColumnWord, bool AOffsets, int& ARow2, int& AColumn, bool& ARowRelative,
                  bool& AColumnRelative) const;
  // A relative row or column of a defined name in this grid (see SetWrapsAroundGrid).
  int RowAroundGrid(int ARow, bool ARelative) const;
  int ColumnAroundGrid(int AColumn, bool ARelative) const;
  bool ReadArray(QString& AText);
  bool ReadSheetPrefix(QString& APrefix, bool& AValid);

  IhxXLSFormulaContext* FContext;
  const char* FData = nullptr;
  int FSize = 0;     // token bytes
  int FEnd = 0;      // end of the extra data
  int FOffset = 0;   // read position
  int FAnchorRow = 0;
  int FAnchorColumn = 0;
  bool FIsBreak = false;
  bool FWrapsAroundGrid = false;
  QString FError;
  std::vector<TItem> FTokens;
  // The read position in the extra data (array values and memory rectangles, in token order).
  int FExtraOffset = 0;
};
