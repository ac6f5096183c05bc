// The spreadsheet's message texts: every user-visible text (values, error literals, exception
// messages, confirmations, menu and command captions, hints) as a resource string registered under
// the product name "ZuvirarAzazedIvivu 2". Read them through hxCoreLoadLocalizedResString.
#pragma once

#include "platform/core/resource_strings.h"

#include <QString>
#include <array>

// The product name under which the spreadsheet's texts are registered.
inline constexpr const char* hxSpreadSheetProductName = "ZuvirarAzazedIvivu 2";

// Formula operations, in this order (the index of Operations in the format settings).
enum ThxSpreadSheetFormulaOperation {
  // The values count up from 0 without gaps, since they are used directly as positions in
  // hxSpreadSheetDefaultOperations: opLT is 6 and finds "<", opLE is 7 and finds "<=". Inserting
  // or moving a name shifts the ones behind it, so the table of texts has to change in the same
  // step, or hxSpreadSheetParseCondition would match one operation's text and report another.
  opAdd, opSub, opMul, opDiv, opPower, opConcat, opLT, opLE, opEQ, opGE, opGT, opNE,
  // These run from opIsect at 12 to opParen at 18. A text does not identify its operation here:
  // opUminus shares "-" with opSub, so a parser has to tell them apart by position in the formula.
  // The empty texts of opUplus and opParen need care in a prefix search, because a typed text
  // begins with the empty text and would match at once; hxSpreadSheetParseCondition therefore
  // looks through a chosen list of comparison operations and not through the whole table.
  opIsect, opUnion, opRange, opUplus, opUminus, opPercent, opParen
};
// One more than opParen, the last operation (18 + 1). The number is written out and not derived
// from the enumeration, so it has to grow with it. Left too small, indexing the std::array of
// texts with the new operation would read past its end; set too large, the spare places would hold
// empty strings.
inline constexpr int hxSpreadSheetFormulaOperationCount = 19;

// One text per formula operation, indexed by ThxSpreadSheetFormulaOperation.
using ThxSpreadSheetOperationStrings = std::array<QString, hxSpreadSheetFormulaOperationCount>;

// The default operation texts ("+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ",
// ",", ":", "", "-", "%", ""); opUplus and opParen have empty texts.
extern const ThxSpreadSheetOperationStrings hxSpreadSheetDefaultOperations;

// The Boolean literal texts, indexed by false and true: "FALSE", "TRUE".
extern const std::array<QString, 2> hxBoolToString;

// Registers the core, the control and the action text sets (under hxSpreadSheetProductName); called once
// at start-up. UnregisterSpreadsheetTexts removes them again.
void RegisterSpreadsheetTexts();
void UnregisterSpreadsheetTexts();

// The registration procedures of the two sets (the core set: values, errors, confirmations,
// conditional-format descriptions; the control set: popup menu, rename dialog, undo action
// captions, hyperlink hints, clipboard format names, formula bar hints).
void hxSpreadSheetAddCoreResourceStrings(ThxProductResourceStrings& AProduct);
// A new text has to agree in three places: its declaration in the matching block below, its
// definition, and its addition in one of these two procedures. A text that is declared and used
// but not defined fails only at link time.
void hxSpreadSheetAddControlResourceStrings(ThxProductResourceStrings& AProduct);

// Core texts, in registration order.
extern const hxResourceString shxTrue;
// Read together with shxTrue through ThxSpreadSheetLocalizationHelper, which keeps copies and
// reloads them when the translation changes. An entry equal to either text, in upper or lower
// case, becomes a Boolean value in hxSpreadSheetTextToValue. These two follow the translation,
// unlike hxBoolToString above, whose texts are fixed, so the two pairs are not interchangeable.
extern const hxResourceString shxFalse;
// The error literals start here and end with serRefError. Their order in this block is not the
// order of the error codes: the table kErrorTexts in spreadsheet_values.cpp maps a code to its
// text and begins with the null, division, value and reference errors. Go through
// hxSpreadSheetErrorCodeToString to get from a code to a text, and never count along these
// declarations. The extern is needed because a const object at namespace scope is otherwise
// private to each source file, while that table stores the addresses of the shared objects.
extern const hxResourceString serNameError;
// Belongs to ecNA, the highest error code that has a text; hxSpreadSheetErrorCodeToString answers
// a greater code with an empty string. An error added after it needs a new place in kErrorTexts
// and a new upper limit in both conversion functions.
extern const hxResourceString serNAError;
extern const hxResourceString serNullError;
extern const hxResourceString serDivZeroError;
extern const hxResourceString serValueError;
extern const hxResourceString serNumError;
// As with the other error literals, this is used in both directions: it is shown for the error
// code, and a typed text equal to it, ignoring case, is read back as that code. A translation must
// therefore keep the seven literals different from one another, because the reading stops at the
// first one that matches.
extern const hxResourceString serRefError;
// From here on the core texts are no longer tied to an error code table. A text added to this
// block goes at the position at which it is registered, so that the block keeps matching the
// registration order.
extern const hxResourceString shxDefaultSheetCaption;
extern const hxResourceString shxErrorCannotRenameSheet;
extern const hxResourceString shxErrorSheetNameInvalidChars;
extern const hxResourceString shxErrorCannotSaveDocumentWithoutSheets;
extern const hxResourceString shxErrorCannotChangePartOfArray;
extern const hxResourceString shxErrorArrayFormulaAreaTooLarge;
extern const hxResourceString shxErrorCellProtected;
extern const hxResourceString shxErrorColorValueIsNotSpecified;
extern const hxResourceString shxErrorCommentAlreadyExists;
extern const hxResourceString shxErrorDefinedNameAlreadyExists;
extern const hxResourceString shxErrorDocumentIsCorrupted;
extern const hxResourceString shxErrorExternalLinkAlreadyExists;
extern const hxResourceString shxErrorFieldNotFound;
extern const hxResourceString shxErrorFileCannotBeFoundInPackage;
extern const hxResourceString shxErrorFileIsCorrupted;
extern const hxResourceString shxErrorInternal;
extern const hxResourceString shxErrorInvalidAnchorCell;
extern const hxResourceString shxErrorInvalidAnchorDefinition;
extern const hxResourceString shxErrorInvalidCellReference;
extern const hxResourceString shxErrorInvalidCellsReference;
extern const hxResourceString shxErrorInvalidColor;
extern const hxResourceString shxErrorInvalidColorIndex;
extern const hxResourceString shxErrorInvalidColumnIndex;
extern const hxResourceString shxErrorInvalidDocumentType;
extern const hxResourceString shxErrorInvalidDefinedNameSyntax;
extern const hxResourceString shxErrorInvalidFormatCodeID;
extern const hxResourceString shxErrorInvalidFormula;
extern const hxResourceString shxErrorInvalidReference;
extern const hxResourceString shxErrorInvalidRelationshipId;
extern const hxResourceString shxErrorInvalidSelection;
extern const hxResourceString shxErrorInvalidPasteArea;
extern const hxResourceString shxErrorInvalidSharedStringIndex;
extern const hxResourceString shxErrorInvalidSheetId;
extern const hxResourceString shxErrorInvalidStyleIndex;
extern const hxResourceString shxErrorMaxOutlineLevel;
extern const hxResourceString shxErrorPictureCannotBeFound;
extern const hxResourceString shxErrorCannotExecuteActionOnProtectedSheet;
extern const hxResourceString shxErrorUnsupportedDocumentFormat;
extern const hxResourceString shxErrorUnsupportedSheetType;
extern const hxResourceString shxErrorTooManySheets;
extern const hxResourceString shxErrorCellAlreadyExists;
extern const hxResourceString shxErrorPossibleDataLoss;
extern const hxResourceString shxErrorCannotMoveBecauseOfMergedCells;
extern const hxResourceString shxReplaceCellsDataConfirmation;
extern const hxResourceString shxUnmergeCellsConfirmation;
extern const hxResourceString shxErrorCircularMessage;
extern const hxResourceString shxErrorCircularPathPrefix;
extern const hxResourceString shxPreviewText;
// Eight comparisons start here, and the same eight come again, in the same order, in the
// ComparisonOperator group further down. A comparison added to one group needs its partner in the
// other.
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsBetween;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsEqual;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsGreaterThan;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsGreaterThanOrEqual;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsLessThan;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsLessThanOrEqual;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsNotBetween;
extern const hxResourceString shxConditionalFormattingCellIsRuleDetailsNotEqual;
extern const hxResourceString shxConditionalFormattingDuplicateValuesRuleDetails;
extern const hxResourceString shxConditionalFormattingExpressionRuleDetails;
extern const hxResourceString shxConditionalFormattingUniqueValuesRuleDetails;
// The second text for each of the eight comparisons above. The names differ from the first group
// only in RuleDetails against RuleComparisonOperator, and both have the same type, so the compiler
// does not notice when one is used for the other.
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorBetween;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorEqual;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorGreaterThan;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorGreaterThanOrEqual;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorLessThan;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorLessThanOrEqual;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorNotBetween;
extern const hxResourceString shxConditionalFormattingCellIsRuleComparisonOperatorNotEqual;
// The average rules have three texts above and three below the average, each in the order plain,
// with standard deviation, or equal. The two halves mirror each other, so a change to one usually
// has a counterpart three declarations away.
extern const hxResourceString shxConditionalFormattingAboveAverage;
extern const hxResourceString shxConditionalFormattingAboveAverageOnStandardDeviation;
extern const hxResourceString shxConditionalFormattingAboveOrEqualAverage;
extern const hxResourceString shxConditionalFormattingBelowAverage;
extern const hxResourceString shxConditionalFormattingBelowAverageOnStandardDeviation;
extern const hxResourceString shxConditionalFormattingBelowOrEqualAverage;
extern const hxResourceString shxConditionalFormattingBottomValues;
extern const hxResourceString shxConditionalFormattingTopValues;
extern const hxResourceString shxConditionalFormattingColorScale;
extern const hxResourceString shxConditionalFormattingIconSet;
extern const hxResourceString shxConditionalFormattingDataBar;
extern const hxResourceString shxQuarter;
extern const hxResourceString shxQuarterAbbreviation1;
extern const hxResourceString shxQuarterAbbreviation2;

// Control texts, in registration order.
extern const hxResourceString shxBuiltInPopupMenuBringToFront;
extern const hxResourceString shxBuiltInPopupMenuClearContents;
extern const hxResourceString shxBuiltInPopupMenuCopy;
extern const hxResourceString shxBuiltInPopupMenuCustomizeObject;
extern const hxResourceString shxBuiltInPopupMenuCut;
extern const hxResourceString shxBuiltInPopupMenuDelete;
// Delete, Insert and Unhide each have a second text whose name ends in Dialog. The two are
// separate resources with separate translations, so changing one leaves the other as it was.
extern const hxResourceString shxBuiltInPopupMenuDeleteDialog;
extern const hxResourceString shxBuiltInPopupMenuFormatCells;
extern const hxResourceString shxBuiltInPopupMenuHide;
extern const hxResourceString shxBuiltInPopupMenuInsert;
extern const hxResourceString shxBuiltInPopupMenuInsertDialog;
extern const hxResourceString shxBuiltInPopupMenuMergeCells;
extern const hxResourceString shxBuiltInPopupMenuPaste;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecial;
// The paste special variants do not form a full grid. Formulas and Values both come alone, with
// formatting and with styles, but column widths exist for formulas alone. Code that picks a text
// by paste mode has to map each mode by name and cannot compute one from another.
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialAll;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialFormulas;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialFormulasAndColumnWidths;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialFormulasAndFormatting;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialFormulasAndStyles;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialShowDialog;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialValues;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialValuesAndFormatting;
extern const hxResourceString shxBuiltInPopupMenuPasteSpecialValuesAndStyles;
extern const hxResourceString shxBuiltInPopupMenuRename;
extern const hxResourceString shxBuiltInPopupMenuSendToBack;
extern const hxResourceString shxBuiltInPopupMenuSplitCells;
extern const hxResourceString shxBuiltInPopupMenuUnhide;
extern const hxResourceString shxBuiltInPopupMenuUnhideDialog;
extern const hxResourceString shxBuiltInPopupMenuCreateHyperlink;
extern const hxResourceString shxBuiltInPopupMenuEditHyperlink;
extern const hxResourceString shxBuiltInPopupMenuOpenHyperlink;
extern const hxResourceString shxBuiltInPopupMenuRemoveHyperlink;
extern const hxResourceString shxBuiltInPopupMenuInsertComment;
extern const hxResourceString shxBuiltInPopupMenuDeleteComment;
extern const hxResourceString shxBuiltInPopupMenuEditComment;
extern const hxResourceString shxBuiltInPopupMenuHideComment;
extern const hxResourceString shxBuiltInPopupMenuShowComment;
extern const hxResourceString shxBuiltInPopupMenuProtectSheet;
extern const hxResourceString shxBuiltInPopupMenuUnprotectSheet;
extern const hxResourceString shxRenameDialogCaption;
extern const hxResourceString shxRenameDialogSheetName;
extern const hxResourceString shxFileDialogAllSupported;
// The captions of undoable actions run from here to shxActionSortCells. Several sit close to a
// popup menu text for the same command, such as cutting, deleting or formatting cells, yet they
// are resources of their own, so rewording a menu item does not reword the undo entry.
extern const hxResourceString shxActionAutoFill;
extern const hxResourceString shxActionAddGroup;
extern const hxResourceString shxActionCellEditing;
extern const hxResourceString shxActionCellsMerge;
extern const hxResourceString shxActionChangeConditionalFormatting;
extern const hxResourceString shxActionChangePrintingOptions;
extern const hxResourceString shxActionCreateDefinedName;
extern const hxResourceString shxActionChangeDefinedName;
extern const hxResourceString shxActionDeleteDefinedName;
extern const hxResourceString shxActionChangeContainer;
extern const hxResourceString shxActionChangeGroup;
extern const hxResourceString shxActionChangeHyperlink;
extern const hxResourceString shxActionChangeRowColumn;
extern const hxResourceString shxActionClearCells;
extern const hxResourceString shxActionCutCells;
extern const hxResourceString shxActionDeleteCells;
extern const hxResourceString shxActionDeleteComment;
extern const hxResourceString shxActionDeleteGroup;
extern const hxResourceString shxActionDragAndDrop;
extern const hxResourceString shxActionMoveCells;
extern const hxResourceString shxActionEditComment;
extern const hxResourceString shxActionExpandCollapseGroup;
extern const hxResourceString shxActionFillCells;
extern const hxResourceString shxActionFormatCells;
extern const hxResourceString shxActionInsertCells;
extern const hxResourceString shxActionPasteCells;
extern const hxResourceString shxActionReplace;
extern const hxResourceString shxActionSortCells;
extern const hxResourceString shxDefaultHyperlinkScreenTip;
extern const hxResourceString shxDefaultHyperlinkShortScreenTip;
extern const hxResourceString skxSelectionInDocument;
extern const hxResourceString shxHyperlinkExecuteError;
extern const hxResourceString shxClipboardFormatImage;
extern const hxResourceString shxClipboardFormatHTML;
extern const hxResourceString shxClipboardFormatText;
extern const hxResourceString shxSetSingleCellAsPrintAreaConfirmation;
extern const hxResourceString shxComment;
extern const hxResourceString shxCell;
extern const hxResourceString shxFormulaBarCancelHint;
extern const hxResourceString shxFormulaBarEnterHint;
extern const hxResourceString shxFormulaBarFormulaBarHint;
extern const hxResourceString shxFormulaBarInsertFunctionHint;
extern const hxResourceString shxFormulaBarNameBoxHint;
extern const hxResourceString shxFormulaBarSelectionInfo;
