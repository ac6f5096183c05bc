// The hyperlinks of a worksheet. A link covers a rectangle of cells and points to a web page or
// file, to an e-mail address with an optional subject, or to a place in the workbook (a cell, an
// area or a defined name). Its display text goes into the top-left cell of its area, its screen
// tip is the cell hint. Linked cells are underlined in the hyperlink colour; a link that goes
// gives them the default font back. Later links win where areas overlap.
//
// Stream form of one link (little-endian; Integer int32, Byte one byte, Boolean one byte,
// WideString int32 count of UTF-16 units then the units, Rect four Integers Left, Top, Right,
// Bottom): Rect area (left and top at least 0), Byte kind (0 file or web page, 1 place in the
// workbook, 2 e-mail), WideString display text, WideString screen tip, WideString value (a
// reference without "=", an address without "mailto:"), Byte assigned-value flags (the executed
// flag never written); then for a place in the workbook: Rect target area, Boolean has name,
// [WideString the name's text], Boolean has sheet, [WideString the sheet's caption]; for an
// e-mail: WideString subject. The list writes an Integer count and the links in order.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "platform/core/stream_fields.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetContainer;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetHyperlinks;
class ThxSpreadSheetTableView;

enum ThxSpreadSheetHyperlinkValueType { hvtFileOrWebPage, hvtReference, hvtEMail };

// Which parts of a link were given (stream bits 1, 2, 4, 8).
enum ThxSpreadSheetHyperlinkAssignedValue { havDisplayText, havScreenTip, havValue, havExecuted };
using ThxSpreadSheetHyperlinkAssignedValues = FlagSet<ThxSpreadSheetHyperlinkAssignedValue>;

// The text colour of linked cells (until the look-and-feel painter supplies its own).
inline constexpr TColor hxSpreadSheetDefaultHyperlinkTextColor = hxRGB(0x05, 0x63, 0xC1);

// ---------------------------------------------------------------------------------------------
// Link targets

// A web page or a file.
class ThxSpreadSheetHyperlinkData {
public:
  ThxSpreadSheetHyperlinkData() = default;
  virtual ~ThxSpreadSheetHyperlinkData() = default;
  ThxSpreadSheetHyperlinkData(const ThxSpreadSheetHyperlinkData&) = delete;
  ThxSpreadSheetHyperlinkData& operator=(const ThxSpreadSheetHyperlinkData&) = delete;

  virtual ThxSpreadSheetHyperlinkValueType ValueType() const { return hvtFileOrWebPage; }
  // A new target of the same kind with the same fields.
  std::unique_ptr<ThxSpreadSheetHyperlinkData> Clone() const;

  // The four fields (a descendant adds its own when the source is of its kind).
  virtual void Assign(const ThxSpreadSheetHyperlinkData* ASource);
  // A display text that only repeats the target does not count as given (nothing here).
  virtual void CheckDisplayTextAssigned(ThxSpreadSheetCustomView* /*AView*/) {}
  // DisplayText when given, else the value.
  virtual QString GetDisplayText(ThxSpreadSheetCustomView* AView);
  // The target as the user reads and types it.
  virtual QString GetValue(ThxSpreadSheetCustomView* /*AView*/) { return Value; }
  // The fields after the kind byte.
  virtual void LoadFromStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamReader& AReader);
  virtual void SaveToStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamWriter& AWriter);
  virtual void SetValue(ThxSpreadSheetCustomView* /*AView*/, const QString& AValue) { Value = AValue; }
  // Forgets sheets and names that are gone (nothing here).
  virtual void Validate(ThxCustomSpreadSheet* /*ASpreadSheet*/) {}

  ThxSpreadSheetHyperlinkAssignedValues AssignedValues;
  QString DisplayText;
  QString ScreenTip;
  QString Value;
};

// A place in the workbook: an area of a sheet, or a defined name.
class ThxSpreadSheetHyperlinkDocumentReference : public ThxSpreadSheetHyperlinkData {
public:
  ThxSpreadSheetHyperlinkValueType ValueType() const override { return hvtReference; }

  // Also Area, Name and Sheet when the source is a place in the workbook.
  void Assign(const ThxSpreadSheetHyperlinkData* ASource) override;
  void CheckDisplayTextAssigned(ThxSpreadSheetCustomView* AView) override;
  // Without a given display text, the value without its "=".
  QString GetDisplayText(ThxSpreadSheetCustomView* AView) override;
  // "=" and the name's text, or the area's reference (with the sheet's caption when the sheet is
  // not AView), or the stored text when the target is gone.
  QString GetValue(ThxSpreadSheetCustomView* AView) override;
  void LoadFromStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamReader& AReader) override;
  void SaveToStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamWriter& AWriter) override;
  // Stores the text without "=" and resolves it: [sheet!]area, or a defined name ([sheet!]name
  // for a sheet-level one); an area without a sheet is on AView. An unresolved text keeps no target.
  void SetValue(ThxSpreadSheetCustomView* AView, const QString& AValue) override;
  // A sheet that left the workbook and a name no longer defined are forgotten.
  void Validate(ThxCustomSpreadSheet* ASpreadSheet) override;

  // A name, or a sheet with an area that lies in the sheet.
  bool IsValid() const;
  // No sheet, no name, the invalid area.
  void ResetReference();

  TRect Area{-1, -1, -1, -1};
  ThxSpreadSheetDefinedName* Name = nullptr;  // not owned
  ThxSpreadSheetCustomView* Sheet = nullptr;  // not owned

private:
  // The spreadsheet of AView, else of Sheet, else of Name.
  ThxCustomSpreadSheet* SpreadSheetOf(ThxSpreadSheetCustomView* AView) const;
  QString AreaText(ThxSpreadSheetCustomView* AView, bool AR1C1) const;
  bool Resolve(ThxSpreadSheetCustomView* AView, const QString& AText);
};

// An e-mail address with an optional subject.
class ThxSpreadSheetHyperlinkEMailReference : public ThxSpreadSheetHyperlinkData {
public:
  ThxSpreadSheetHyperlinkValueType ValueType() const override { return hvtEMail; }

  // Also Subject when the source is an e-mail.
  void Assign(const ThxSpreadSheetHyperlinkData* ASource) override;
  // "mailto:" + address, then "?subject=" + the trimmed subject when there is one.
  QString GetValue(ThxSpreadSheetCustomView* AView) override;
  void LoadFromStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamReader& AReader) override;
  void SaveToStream(ThxCustomSpreadSheet* ASpreadSheet, hxStreamWriter& AWriter) override;
  // Splits "mailto:address?subject=text" (both markers found ignoring case).
  void SetValue(ThxSpreadSheetCustomView* AView, const QString& AValue) override;

  QString Subject;
};

// A target object of the kind (anything unknown is a file or web page).
std::unique_ptr<ThxSpreadSheetHyperlinkData> hxSpreadSheetCreateHyperlinkData(ThxSpreadSheetHyperlinkValueType AValueType);

// The kind a typed value gives: an e-mail when it starts with "mailto:" (ignoring case), a place
// in the workbook when it starts with "=", else a file or web page.
ThxSpreadSheetHyperlinkValueType hxSpreadSheetHyperlinkValueTypeOf(const QString& AValue);

// Whether opening ATarget (the value of a file, web page or e-mail link) needs the user's
// confirmation first. Only http:, https: and mailto: targets open at once, in the user's browser
// or mail program; files, network paths, targets without a scheme and every other scheme need
// confirmation. Whatever opens a link hands the target to the desktop's URL service and never
// starts it as a program.
bool hxSpreadSheetHyperlinkNeedsConfirmation(const QString& ATarget);

// ---------------------------------------------------------------------------------------------
// A link

class ThxSpreadSheetHyperlink {
public:
  // A file or web page link of the list (use the list's Add to make one).
  explicit ThxSpreadSheetHyperlink(ThxSpreadSheetHyperlinks* AOwner);
  virtual ~ThxSpreadSheetHyperlink();
  ThxSpreadSheetHyperlink(const ThxSpreadSheetHyperlink&) = delete;
  ThxSpreadSheetHyperlink& operator=(const ThxSpreadSheetHyperlink&) = delete;

  ThxSpreadSheetHyperlinks* Owner() const { return FOwner; }
  // The owner's sheet.
  ThxSpreadSheetTableView* GetView() const;
  // The drawing object of the sheet that holds this link, else nullptr.
  ThxSpreadSheetContainer* GetContainer() const;
  ThxSpreadSheetHyperlink* Prev() const { return FPrev; }
  ThxSpreadSheetHyperlink* Next() const { return FNext; }

  // The stored area with left and top raised to at least 0.
  TRect Area() const;
  // Stores the area of an existing link (the cells are not restyled).
  void SetArea(const TRect& AValue);
  ThxSpreadSheetHyperlinkAssignedValues AssignedValues() const { return FData->AssignedValues; }
  void SetAssignedValues(ThxSpreadSheetHyperlinkAssignedValues AValue);
  // Without a given display text, the text of the top-left cell when it has one; else the
  // target's display text.
  QString DisplayText() const;
  void SetDisplayText(const QString& AValue);
  // Empty unless given.
  QString ScreenTip() const;
  void SetScreenTip(const QString& AValue);
  QString Value() const;
  // Nothing for the same text ignoring case; else the kind follows the text
  // (hxSpreadSheetHyperlinkValueTypeOf) and the cells are restyled.
  void SetValue(const QString& AValue);
  ThxSpreadSheetHyperlinkValueType ValueType() const { return FData->ValueType(); }
  // The number of links before this one.
  int Index() const;
  // Moves the link to min(AValue, count - 1).
  void SetIndex(int AValue);

  // The area (as Area reads it) holds the cell, edges included.
  bool Contains(int ARow, int AColumn) const;
  // Left and top at least 0, right at least left, bottom at least top.
  bool IsAreaCorrect() const;

  // What the target holds: for a place in the workbook its area, name and sheet (after
  // validation; the invalid area and nullptr for other kinds), for an e-mail its subject.
  TRect ReferenceArea() const;
  ThxSpreadSheetDefinedName* ReferenceName() const;
  ThxSpreadSheetCustomView* ReferenceSheet() const;
  QString EMailSubject() const;
  // The value as stored (a reference without "=", an address without "mailto:").
  const QString& StoredValue() const { return FData->Value; }
  // A value is given and, for a place in the workbook, it still exists.
  bool IsValid() const;
  const ThxSpreadSheetHyperlinkData& Data() const { return *FData; }

  // Area, kind and target of another link, then the cells are restyled.
  void Assign(const ThxSpreadSheetHyperlink& ASource);

  // The link's own stream form (see the file comment); loading does not restyle cells.
  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  // Underlines the cells in the hyperlink colour and gives the top-left cell the display text.
  // Only existing cells and the top-left one are touched (a link over whole columns makes no
  // cells); nothing while the workbook loads.
  virtual void ApplyCellStyles();
  // The existing cells of the area get the default cell style's font.
  virtual void ResetCellStyles();

protected:
  virtual void BeginUpdate() {}
  // Tells the owner that the link changed.
  virtual void EndUpdate();
  // Replaces the target by one of the kind carrying the fields over (nothing for the same kind).
  virtual void CreateData(ThxSpreadSheetHyperlinkValueType AValueType);
  // Whether the undo history records changes now.
  virtual bool IsHistoryAvailable() const;
  // The point where a change of this link is recorded for undo (ANewItem: the link is new).
  // The change-hyperlink command is not there yet, so nothing is recorded.
  virtual void RecordHistoryChange(bool ANewItem);

private:
  friend class ThxSpreadSheetHyperlinks;

  std::unique_ptr<ThxSpreadSheetHyperlinkData> FData;
  TRect FArea{-1, -1, -1, -1};
  // The area changed: the owner's cell look-up no longer holds for it.
  void AreaChanged();

  ThxSpreadSheetHyperlinks* FOwner;  // not owned
  ThxSpreadSheetHyperlink* FPrev = nullptr;
  ThxSpreadSheetHyperlink* FNext = nullptr;
  // The owner's look-up generation this link was entered in (0: none).
  quint32 FIndexGeneration = 0;
};

// ---------------------------------------------------------------------------------------------
// The list of a sheet

class ThxSpreadSheetHyperlinks {
public:
  explicit ThxSpreadSheetHyperlinks(ThxSpreadSheetTableView* AView) : FView(AView) {}
  // Frees the links without touching the cells (the sheet is going).
  virtual ~ThxSpreadSheetHyperlinks();
  ThxSpreadSheetHyperlinks(const ThxSpreadSheetHyperlinks&) = delete;
  ThxSpreadSheetHyperlinks& operator=(const ThxSpreadSheetHyperlinks&) = delete;

  ThxSpreadSheetTableView* View() const { return FView; }
  ThxSpreadSheetHyperlink* First() const { return FFirst; }
  ThxSpreadSheetHyperlink* Last() const { return FLast; }
  int Count() const { return FCount; }
  // Walks from First; nullptr outside the list.
  ThxSpreadSheetHyperlink* GetItem(int AIndex) const;
  int IndexOf(const ThxSpreadSheetHyperlink* AHyperlink) const;

  // A new link over the area, appended; its cells are styled.
  ThxSpreadSheetHyperlink* Add(const TRect& AArea);
  // An A1 area; an invalid text raises EhxSpreadSheetError.
  ThxSpreadSheetHyperlink* Add(const QString& AArea);
  ThxSpreadSheetHyperlink* Add(int ARow, int AColumn);
  // The last link that holds the cell; nullptr when none does. Looked up by cell, not by walking
  // the links.
  ThxSpreadSheetHyperlink* FindItem(int ARow, int AColumn);
  // An A1 cell; an invalid text raises EhxSpreadSheetError.
  ThxSpreadSheetHyperlink* FindItem(const QString& ACellReference);
  // Frees one link: its cells lose the link style.
  void Delete(ThxSpreadSheetHyperlink* AHyperlink);
  // Frees every link, the last first.
  virtual void Clear();
  // Frees every link whose area's top-left cell lies in AArea.
  virtual void DeleteInArea(const TRect& AArea);
  // The hyperlink dialog's result: ASource into ATarget (a new link when ATarget is nullptr);
  // a source without a screen tip leaves the target without one. Returns the target.
  ThxSpreadSheetHyperlink* AssignHyperlink(const ThxSpreadSheetHyperlink& ASource, ThxSpreadSheetHyperlink* ATarget);

  // Drops the lookup cache and reports [sscData, sscModified] to the sheet.
  virtual void Changed();

  // Count, then each link in order; loading first clears the list.
  virtual void LoadFromStream(hxStreamReader& AReader);
  virtual void SaveToStream(hxStreamWriter& AWriter) const;
  // The whole list replaced by one written by SaveToStream, the cells left as they are (undo
  // gives the cells their own styles back).
  void ReplaceFromStream(hxStreamReader& AReader);

protected:
  virtual std::unique_ptr<ThxSpreadSheetHyperlink> CreateLinkedObject();

private:
  friend class ThxSpreadSheetHyperlink;
  ThxSpreadSheetHyperlink* Append();
  // Takes the link out of the chain without freeing it.
  void Extract(ThxSpreadSheetHyperlink* AHyperlink);
  void InsertBefore(ThxSpreadSheetHyperlink* AHyperlink, ThxSpreadSheetHyperlink* ABefore);
  void FreeAll();

  // The cell look-up behind FindItem. It holds the links of the chain up to FIndexedLast, each with
  // its place in the chain: areas of a few cells under each of their cells (a later link replaces
  // an earlier one there), larger areas in a list. Links appended later are entered at the next
  // look-up; any other change of the chain or of an entered link's area drops it.
  struct TIndexEntry {
    ThxSpreadSheetHyperlink* Link;
    int Position;
  };
  static constexpr qint64 IndexedCellsPerArea = 64;
  bool IsIndexed(const ThxSpreadSheetHyperlink* AHyperlink) const { return AHyperlink->FIndexGeneration == FIndexGeneration; }
  void DropIndex();
  void UpdateIndex();

  std::unordered_map<qint64, TIndexEntry> FCellIndex;
  std::vector<TIndexEntry> FAreaIndex;
  ThxSpreadSheetHyperlink* FIndexedLast = nullptr;
  int FIndexedCount = 0;
  quint32 FIndexGeneration = 1;
  ThxSpreadSheetHyperlink* FFirst = nullptr;  // owned chain
  ThxSpreadSheetHyperlink* FLast = nullptr;
  int FCount = 0;
  ThxSpreadSheetTableView* FView;  // not owned
};
