// Defined names: captions given to formulas (usually references), scoped to the workbook or to
// one sheet. A caption exists at most once per scope; captions compare ignoring case.
//
// Stream layout of one name (native binary): WideString caption, Integer index of the scope sheet
// (-1: the workbook), Boolean has-formula, WideString Reference (only with a formula), WideString
// comment (read only from version 14 on; always written), Boolean hidden (read only from version 19
// on; always written). The Reference is written as seen from A1 (see ReferenceFromOrigin).
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/stream_fields.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedNameFormula;
class ThxSpreadSheetDefinedNames;

// Implemented by a sheet that holds cells: the text of a cell that holds a string.
class IhxSpreadSheetCellStringSource {
public:
  virtual ~IhxSpreadSheetCellStringSource() = default;
  // False when the cell is missing or holds no string.
  virtual bool GetCellString(int ARow, int AColumn, QString& AText) const = 0;
};

// Header flags of AddFromSelection.
enum : int {
  hxDefinedNameHeaderLeft = 1,
  hxDefinedNameHeaderTop = 2,
  hxDefinedNameHeaderRight = 4,
  hxDefinedNameHeaderBottom = 8
};

class ThxSpreadSheetDefinedName : public ThxSpreadSheetObjectListItem {
public:
  explicit ThxSpreadSheetDefinedName(ThxSpreadSheetDefinedNames* AOwner);
  // Clears every calculated result of the workbook, frees the formula and leaves the list.
  ~ThxSpreadSheetDefinedName() override;

  ThxSpreadSheetDefinedNames* Owner() const;
  ThxCustomSpreadSheet* SpreadSheet() const;

  const QString& Caption() const { return FCaption; }
  // Renames (syntax and duplicate checks; every token naming it follows); nothing when equal
  // ignoring case. A failure leaves the old caption.
  void SetCaption(const QString& AValue);
  const QString& Comment() const { return FComment; }
  // Stored on one line (line breaks become spaces) and trimmed; nothing when equal.
  void SetComment(const QString& AValue);
  // The formula's text with "="; "#REF!" when a reference is broken; empty without formula.
  QString Reference() const;
  // Parses the text into a new formula (EhxSpreadSheetError shxErrorInvalidReference when it
  // does not parse, unless an undo or redo replays: the name then loses its formula); nothing
  // when equal ignoring case.
  void SetReference(const QString& AValue);
  // The cell the relative references of the reference are written from (X the column, Y the row):
  // where a formula uses the name, they are offsets from the cell that uses it. A1 for a name read
  // from a file; the active cell for a name defined by hand. Takes effect when the reference is
  // next set (the text as written stays).
  const TPoint& BaseCell() const { return FBaseCell; }
  void SetBaseCell(const TPoint& ACell) { FBaseCell = ACell; }
  // The reference as workbook files hold names: seen from A1, each relative offset from the base
  // cell folded into the sheet, so that read around the sheet's edges it keeps its meaning
  // (=Sheet1!A4 defined at C5 is =Sheet1!XFC1048576). Reference itself for a name based at A1.
  QString ReferenceFromOrigin() const;
  // The formula of that text, anchored at A1; nullptr when the name is based at A1, has no
  // formula or a broken one (Formula then is the one to write).
  std::unique_ptr<ThxSpreadSheetDefinedNameFormula> FormulaFromOrigin() const;
  // nullptr: the workbook.
  ThxSpreadSheetCustomView* Scope() const { return FScope; }
  // Moves the name (every token naming it follows); a name of the same caption in the new scope
  // raises EhxSpreadSheetDefinedNameError (shxErrorDefinedNameAlreadyExists).
  void SetScope(ThxSpreadSheetCustomView* AValue);
  ThxSpreadSheetDefinedNameFormula* Formula() const { return FFormula.get(); }
  void SetFormula(std::unique_ptr<ThxSpreadSheetDefinedNameFormula> AFormula);
  // The formula's value as text (cached by the formula); empty without formula.
  QString ValueAsText() const;
  // A hidden name resolves in formulas like any other but is left out of the lists a user picks
  // names from (the name manager, link targets, completion, the names of found cells): a database
  // range of an ODS workbook, a name the workbook marks hidden. Only readers set it.
  bool Hidden() const { return FHidden; }
  void SetHidden(bool AValue) { FHidden = AValue; }

  void EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc) const;
  // The caption, with the sheet's caption and "!" before it for a sheet-level name; quoted with
  // single quotes when it holds a space.
  QString ToString() const;
  // The formula consists only of plain operands, parentheses and references.
  virtual bool IsCellReference() const;
  // The same, with the area and sheet of the references (the last one wins); True only when
  // there was a reference and its area is valid.
  virtual bool IsCellReference(TRect& AArea, ThxSpreadSheetCustomView*& AView) const;

  // The part after caption and scope index (see the layout above).
  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

private:
  friend class ThxSpreadSheetDefinedNames;
  // Applies a change and reports Changed (the undo history records the change around it).
  void ApplyChange(const std::function<void()>& AChange);
  void Rename(const QString& ANewCaption);
  void ChangeScope(ThxSpreadSheetCustomView* ANewScope);
  void ReplaceFormula(std::unique_ptr<ThxSpreadSheetDefinedNameFormula> AFormula);
  bool HasBrokenReference() const;

  QString FCaption;
  QString FComment;
  std::unique_ptr<ThxSpreadSheetDefinedNameFormula> FFormula;
  ThxSpreadSheetCustomView* FScope = nullptr;  // not owned
  TPoint FBaseCell;
  bool FHidden = false;
  QString FIndexKey;  // the key the owner's caption index holds it under
};

class ThxSpreadSheetDefinedNames : public ThxSpreadSheetObjectList {
public:
  using ThxSpreadSheetObjectList::ThxSpreadSheetObjectList;
  ~ThxSpreadSheetDefinedNames() override;

  // ABaseCell: the cell the reference's relative references are written from (see BaseCell).
  ThxSpreadSheetDefinedName* Add(const QString& ACaption, const QString& AReference, ThxSpreadSheetCustomView* AScope = nullptr,
                                 const TPoint& ABaseCell = TPoint());
  // The name of that caption in that scope gets the reference; without one a new name is made
  // without the caption checks.
  ThxSpreadSheetDefinedName* AddOrSet(const QString& ACaption, const QString& AReference,
                                      ThxSpreadSheetCustomView* AScope = nullptr);
  // Caption and scope index, then the rest of the name (see the layout above). A scope index
  // outside the sheets raises EhxSpreadSheetFormatError (shxErrorDocumentIsCorrupted).
  ThxSpreadSheetDefinedName* AddFromStream(hxStreamReader& AReader);
  // Writes one name (caption, scope index, the rest).
  static void SaveToStream(const ThxSpreadSheetDefinedName* AName, hxStreamWriter& AWriter);
  // Workbook-level names from the header cells of every area of AView (header flags
  // hxDefinedNameHeader*), inside one update and one history action.
  void AddFromSelection(ThxSpreadSheetCustomView* AView, const std::vector<TRect>& AAreas, int AHeaders);
  // The same for the selected areas of a table view, or of the active sheet.
  void AddFromSelection(ThxSpreadSheetCustomView* AView, int AHeaders);
  void AddFromSelection(int AHeaders);

  ThxSpreadSheetDefinedName* GetItemByName(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const;
  bool Contains(const ThxSpreadSheetCustomView* AScope) const;
  bool Contains(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const;
  // The workbook-level name's index, else the first name of that caption in any scope, else -1.
  int IndexOf(const QString& ACaption) const;
  int IndexOf(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const;
  using ThxSpreadSheetObjectList::IndexOf;
  ThxSpreadSheetDefinedName* GetName(int AIndex) const;
  void BeginUpdate();
  void EndUpdate();

  // Announces the change through the control's DoDefinedNamesChanged.
  void Changed() override;
  void Remove(ThxSpreadSheetObjectListItem* AItem) override;
  // Names scoped to a sheet that is being removed become workbook-level names; one whose caption
  // a workbook-level name already has gets a numbered suffix and a warning (OnWarning).
  virtual void ViewRemoving(ThxSpreadSheetCustomView* AView);
  // Parses the reference of every name again (after a file was read, when all sheets exist).
  virtual void ReprocessReferences();

  // Raises EhxSpreadSheetDefinedNameError (shxErrorInvalidDefinedNameSyntax) for a caption that
  // is not valid under the control's settings.
  void CheckCaption(const QString& ACaption) const;
  bool IsValidCaption(const QString& ACaption) const;
  // Raises EhxSpreadSheetDefinedNameError (shxErrorDefinedNameAlreadyExists) when a name of that
  // caption exists in the scope.
  void CheckDuplicate(const QString& ACaption, const ThxSpreadSheetCustomView* AScope) const;
  // A copy of the caption with every break character of the control's settings replaced by "_".
  QString ReplaceIllegalChars(const QString& ACaption) const;

  // Warnings of the list (a name renamed while it moved to the workbook).
  std::function<void(ThxSpreadSheetDefinedNames*, const QString& AMessage)> OnWarning;

protected:
  ThxSpreadSheetObjectListItem* CreateItem() override;
  void ClearItems() override;

private:
  friend class ThxSpreadSheetDefinedName;
  ThxSpreadSheetDefinedName* CreateName(const QString& ACaption, const QString& AReference, ThxSpreadSheetCustomView* AScope,
                                        const TPoint& ABaseCell = TPoint());
  void AddToIndex(ThxSpreadSheetDefinedName* AName);
  void RemoveFromIndex(ThxSpreadSheetDefinedName* AName);
  void AddFromCell(ThxSpreadSheetCustomView* AView, const IhxSpreadSheetCellStringSource& ASource, int ARow, int AColumn,
                   const TRect& ATarget);

  // Keys are looked up as views, so that a probe folded into a buffer needs no string of its own.
  struct TIndexKeyHash {
    using is_transparent = void;
    std::size_t operator()(QStringView AKey) const noexcept { return qHash(AKey); }
  };
  struct TIndexKeyEqual {
    using is_transparent = void;
    bool operator()(QStringView A, QStringView B) const noexcept { return A == B; }
  };
  using TIndex = std::unordered_map<QString, std::vector<ThxSpreadSheetDefinedName*>, TIndexKeyHash, TIndexKeyEqual>;
  TIndex::const_iterator FindInIndex(const QString& ACaption) const;

  TIndex FIndex;  // caption lower-cased under the default locale
  bool FClearing = false;  // ClearItems is freeing every name

};
