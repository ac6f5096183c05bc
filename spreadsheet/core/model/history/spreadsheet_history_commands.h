// The commands of the undo history: each captures one model change when it is created (the state
// before the change) and knows how to undo and redo it. Almost every command is a toggle: undo and
// redo both exchange the stored state with the current one, so one command serves any number of
// steps. Commands find their objects again by position (sheet, row, column, index, caption and
// scope), never by pointer to a cell, row or name, because undo may have destroyed and re-created
// those objects in between.
//
// Recording: create the command before the change and hand it to the history only when
// History().CanAddCommand() says so (hxSpreadSheetRecord does both).
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/workbook/spreadsheet_changes.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"

#include <QString>

#include <memory>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetFormula;
class ThxSpreadSheetMergedCell;
class ThxSpreadSheetTableItem;
class ThxSpreadSheetTableItemGroup;
class ThxSpreadSheetTableItems;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewOptionsPrint;

// The history of the view's control when it records now, else nullptr.
ThxSpreadSheetHistory* hxSpreadSheetRecordingHistory(const ThxSpreadSheetCustomView* AView);

// Hands a command made by AMake to the view's history when it records now (AMake is not called
// otherwise, so nothing is captured in vain).
template <class Make>
void hxSpreadSheetRecord(const ThxSpreadSheetCustomView* AView, Make&& AMake)
{
  if (ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(AView)) history->AddCommand(AMake());
}

// Records the state of the cell at (ARow, AColumn) before it is written, created or destroyed, so
// that undo gives the position back exactly as it was (a missing cell is missing again).
void hxSpreadSheetRecordCellChange(ThxSpreadSheetTableView* AView, int ARow, int AColumn);
// The same for every existing cell of AArea (positions without a cell are not recorded).
void hxSpreadSheetRecordCellsChange(ThxSpreadSheetTableView* AView, const TRect& AArea);

// ---------------------------------------------------------------------------------------------
// Cells

// Base of the cell commands: a position on a sheet.
class ThxSpreadSheetHistoryCellCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  ThxSpreadSheetHistoryCellCommand(ThxSpreadSheetTableView* AView, int ARow, int AColumn);
  explicit ThxSpreadSheetHistoryCellCommand(const ThxSpreadSheetCell* ACell);

  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  // A cell command of the same position, or a cell-style command whose target is that cell.
  bool CompatibleWith(const ThxSpreadSheetHistoryCustomCommand* ACommand) const override;

  ThxSpreadSheetTableView* Sheet() const { return FSheet; }
  int Row() const { return FRow; }
  int Column() const { return FColumn; }
  ThxSpreadSheetCell* GetCell() const;
  void ViewsReplaced(const std::function<ThxSpreadSheetCustomView*(ThxSpreadSheetCustomView*)>& AMap) override;

protected:
  ThxSpreadSheetTableView* FSheet;  // not owned
  int FRow;
  int FColumn;
};

// Recorded before a cell is created: undo frees a cell that did not exist (with its row and column
// items when they did not exist either); redo creates it again.
class ThxSpreadSheetHistoryCreateCellCommand : public ThxSpreadSheetHistoryCellCommand {
public:
  using ThxSpreadSheetHistoryCellCommand::ThxSpreadSheetHistoryCellCommand;
  void Initialize() override;
  void Undo() override;
  void Redo() override;

private:
  bool FCellExisted = true;
  bool FRowExisted = true;
  bool FColumnExisted = true;
};

// The complete state of a cell (value, formula, style; or that there is no cell) before a change.
class ThxSpreadSheetHistoryChangeCellCommand : public ThxSpreadSheetHistoryCellCommand {
public:
  ThxSpreadSheetHistoryChangeCellCommand(ThxSpreadSheetTableView* AView, int ARow, int AColumn);
  explicit ThxSpreadSheetHistoryChangeCellCommand(const ThxSpreadSheetCell* ACell);
  ~ThxSpreadSheetHistoryChangeCellCommand() override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  struct TState {
    bool Exists = false;
    hxMemoryStream Data;
    Ref<ThxSpreadSheetCellStyleHandle> Style;
    TRect ArrayArea{-1, -1, -1, -1};  // the area of the array formula the cell holds
  };
  void Capture(TState& AState) const;
  void Apply(const TState& AState);
  void Toggle();
  TState FState;
};

// A counted reference to a style handle, exchanged with the target's.
class ThxSpreadSheetHistoryAbstractChangeCellStyleCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  ~ThxSpreadSheetHistoryAbstractChangeCellStyleCommand() override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

protected:
  virtual ThxSpreadSheetCellStyleHandle* GetTargetStyle() const = 0;
  virtual void SetTargetStyle(ThxSpreadSheetCellStyleHandle* AStyle) = 0;
  void Toggle();
  Ref<ThxSpreadSheetCellStyleHandle> FStyle;
};

// The style of a cell, or of a row or column item.
class ThxSpreadSheetHistoryChangeCellStyleCommand : public ThxSpreadSheetHistoryAbstractChangeCellStyleCommand {
public:
  explicit ThxSpreadSheetHistoryChangeCellStyleCommand(const ThxSpreadSheetCell* ACell);
  explicit ThxSpreadSheetHistoryChangeCellStyleCommand(const ThxSpreadSheetTableItem* AItem);

  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  bool CompatibleWith(const ThxSpreadSheetHistoryCustomCommand* ACommand) const override;
  // The target: a cell of a sheet (FItems nullptr) or an item of a list.
  bool SameTarget(const ThxSpreadSheetTableView* ASheet, const ThxSpreadSheetTableItems* AItems, int ARow, int AColumn) const;

protected:
  // For descendants that name their target themselves.
  ThxSpreadSheetHistoryChangeCellStyleCommand() = default;
  ThxSpreadSheetCellStyleHandle* GetTargetStyle() const override;
  void SetTargetStyle(ThxSpreadSheetCellStyleHandle* AStyle) override;
  ThxSpreadSheetTableView* FSheet = nullptr;   // not owned
  ThxSpreadSheetTableItems* FItems = nullptr;  // not owned
  int FRow = -1;     // the item index for an item
  int FColumn = -1;
};

// The control's default cell style.
class ThxSpreadSheetHistoryChangeDefaultCellStyleCommand : public ThxSpreadSheetHistoryAbstractChangeCellStyleCommand {
public:
  explicit ThxSpreadSheetHistoryChangeDefaultCellStyleCommand(ThxCustomSpreadSheet* ASpreadSheet);
  ThxSpreadSheetHistoryActionClass ActionClass() const override;

protected:
  ThxSpreadSheetCellStyleHandle* GetTargetStyle() const override;
  void SetTargetStyle(ThxSpreadSheetCellStyleHandle* AStyle) override;

private:
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
};

// Recorded before a cell is deleted: undo creates it again with its style, redo frees it.
class ThxSpreadSheetHistoryDeleteCellCommand : public ThxSpreadSheetHistoryChangeCellStyleCommand {
public:
  using ThxSpreadSheetHistoryChangeCellStyleCommand::ThxSpreadSheetHistoryChangeCellStyleCommand;
  void Redo() override;
};

// A block of cells moved from one area to another.
class ThxSpreadSheetHistoryMoveCellCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  ThxSpreadSheetHistoryMoveCellCommand(const TRect& ASourceArea, const TRect& ATargetArea);
  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  TRect FSourceArea;
  TRect FTargetArea;
};

// A merged area made, changed or removed (found again by its area; it keeps its place in the list).
class ThxSpreadSheetHistoryMergeCellsCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  ThxSpreadSheetHistoryMergeCellsCommand(ThxSpreadSheetTableView* AView, ThxSpreadSheetMergedCell* AMergedCell, const TRect& AArea);
  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  ThxSpreadSheetTableView* FSheet;  // not owned
  TRect FPrevArea;  // the invalid area: there was no merged area
  TRect FArea;      // the invalid area: the merged area goes
  int FIndex;
};

// Size, default-size and custom-size flags, visibility and style of a row or column item.
class ThxSpreadSheetHistoryChangeItemCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryChangeItemCommand(const ThxSpreadSheetTableItem* AItem);
  ~ThxSpreadSheetHistoryChangeItemCommand() override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

protected:
  struct TState {
    Ref<ThxSpreadSheetCellStyleHandle> Style;
    int Size = 0;
    quint8 Flags = 0;  // 1 custom size, 2 default size, 4 visible
  };
  static TState Capture(const ThxSpreadSheetTableItem* AItem);
  void Apply(const TState& AState);
  void Toggle();
  ThxSpreadSheetTableItems* FItems;  // not owned
  int FIndex;
  TState FState;
};

// Recorded before an item is deleted: undo creates it with its state, redo frees it.
class ThxSpreadSheetHistoryDeleteItemCommand : public ThxSpreadSheetHistoryChangeItemCommand {
public:
  using ThxSpreadSheetHistoryChangeItemCommand::ThxSpreadSheetHistoryChangeItemCommand;
  void Undo() override;
  void Redo() override;
};

// The default size of a row or column list.
class ThxSpreadSheetHistoryChangeDefaultSizeCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryChangeDefaultSizeCommand(ThxSpreadSheetTableItems* AItems);
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  ThxSpreadSheetTableItems* FItems;  // not owned
  int FSize;
};

// Base of the outline-group commands: the path of child indexes from the root to the group.
class ThxSpreadSheetHistoryCustomGroupCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryCustomGroupCommand(const ThxSpreadSheetTableItemGroup* AGroup);

protected:
  static std::vector<int> PathOf(const ThxSpreadSheetTableItemGroup* AGroup);
  ThxSpreadSheetTableItemGroup* GroupAt(const std::vector<int>& APath) const;
  ThxSpreadSheetTableItems* FItems;  // not owned
  std::vector<int> FPath;
};

// Start and finish of a group.
class ThxSpreadSheetHistoryChangeGroupRangeCommand : public ThxSpreadSheetHistoryCustomGroupCommand {
public:
  explicit ThxSpreadSheetHistoryChangeGroupRangeCommand(const ThxSpreadSheetTableItemGroup* AGroup);
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  int FStart;
  int FFinish;
};

// Every outline group of a row or column list (the tree of start, finish and collapsed state):
// what a shift of rows or columns does to the groups, including groups it destroys.
class ThxSpreadSheetHistoryChangeGroupsCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryChangeGroupsCommand(ThxSpreadSheetTableItems* AItems);
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  struct TNode {
    int Start = 0;
    int Finish = 0;
    bool Collapsed = false;
    std::vector<TNode> Children;
  };
  static void Capture(const ThxSpreadSheetTableItemGroup& AGroup, std::vector<TNode>& ANodes);
  void Toggle();
  ThxSpreadSheetTableItems* FItems;  // not owned
  std::vector<TNode> FNodes;
};

// A formula whose references a deletion or a move changed: undo gives it its text back.
class ThxSpreadSheetHistoryFormulaChangedCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  // ARedoes: redo gives the formula the text it has when it is undone (for the steps whose redo
  // does not change the formula again itself, as a cut and paste's).
  ThxSpreadSheetHistoryFormulaChangedCommand(ThxSpreadSheetFormula* AFormula, const QString& ASourceText, bool ARedoes = false);
  void Undo() override;
  void Redo() override;

private:
  QString CurrentText() const;
  void SetText(const QString& AText);

  ThxSpreadSheetTableView* FSheet = nullptr;  // nullptr for a defined-name formula
  int FRow = 0;
  int FColumn = 0;
  QString FNameCaption;  // the defined name of a defined-name formula
  ThxSpreadSheetCustomView* FNameScope = nullptr;
  bool FIsName = false;
  bool FRedoes = false;
  QString FSourceText;
  QString FRedoText;
};

// The print options of a sheet (print area, titles, page breaks and the rest).
class ThxSpreadSheetHistoryChangePrintingOptionsCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryChangePrintingOptionsCommand(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetHistoryChangePrintingOptionsCommand() override;
  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  void Initialize() override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  ThxSpreadSheetTableView* FSheet;  // not owned
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrint> FCopy;
};

// The frozen row and column of a sheet.
class ThxSpreadSheetHistoryChangeFrozenPanesCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryChangeFrozenPanesCommand(ThxSpreadSheetTableView* AView);
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  ThxSpreadSheetTableView* FSheet;  // not owned
  int FRow;
  int FColumn;
};

// Every hyperlink of a sheet (areas and targets, in list order) and the drawing objects' own links:
// undoing a change to an object's link gives that object its link back or frees its own.
class ThxSpreadSheetHistoryChangeHyperlinksCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryChangeHyperlinksCommand(ThxSpreadSheetTableView* AView);
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  static void Capture(ThxSpreadSheetTableView* AView, hxMemoryStream& AStream);
  void Toggle();
  ThxSpreadSheetTableView* FSheet;  // not owned
  hxMemoryStream FData;
};

// Defined names: a name made (undo frees it), changed (toggle) or destroyed (undo makes it again).
class ThxSpreadSheetHistoryCreateDefinedNameCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  explicit ThxSpreadSheetHistoryCreateDefinedNameCommand(const ThxSpreadSheetDefinedName* AName);
  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  void Undo() override { Remove(); }
  void Redo() override { Restore(); }

protected:
  struct TValues {
    QString Caption;
    QString Comment;
    QString Reference;
    ThxSpreadSheetCustomView* Scope = nullptr;
  };
  void Remove();
  void Restore();
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  TValues FValues;
  int FIndex = -1;
};

class ThxSpreadSheetHistoryChangeDefinedNameCommand : public ThxSpreadSheetHistoryCreateDefinedNameCommand {
public:
  // Made before the change; Changed fills in the new values after it.
  explicit ThxSpreadSheetHistoryChangeDefinedNameCommand(const ThxSpreadSheetDefinedName* AName);
  void Changed(const ThxSpreadSheetDefinedName* AName);
  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  void Undo() override { Toggle(); }
  void Redo() override { Toggle(); }

private:
  void Toggle();
  TValues FNewValues;
};

class ThxSpreadSheetHistoryDeleteDefinedNameCommand : public ThxSpreadSheetHistoryCreateDefinedNameCommand {
public:
  using ThxSpreadSheetHistoryCreateDefinedNameCommand::ThxSpreadSheetHistoryCreateDefinedNameCommand;
  ThxSpreadSheetHistoryActionClass ActionClass() const override;
  void Undo() override { Restore(); }
  void Redo() override { Remove(); }
};

// ---------------------------------------------------------------------------------------------
// Shifts

// Cells deleted with a shift: undo inserts the area again, redo deletes it.
class ThxSpreadSheetHistoryDeleteCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  ThxSpreadSheetHistoryDeleteCommand(ThxSpreadSheetTableView* AView, const TRect& AArea, ThxSpreadSheetCellsModification AModification,
                                     bool AIsHorizontal);
  void Undo() override { Insert(); }
  void Redo() override { Delete(); }

protected:
  void Insert();
  void Delete();
  ThxSpreadSheetTableView* FSheet;  // not owned
  TRect FArea;
  ThxSpreadSheetCellsModification FModification;
  bool FIsHorizontal;
};

// Cells inserted with a shift: undo deletes the area, redo inserts it.
class ThxSpreadSheetHistoryInsertCommand : public ThxSpreadSheetHistoryDeleteCommand {
public:
  using ThxSpreadSheetHistoryDeleteCommand::ThxSpreadSheetHistoryDeleteCommand;
  void Undo() override { Delete(); }
  void Redo() override { Insert(); }
};
