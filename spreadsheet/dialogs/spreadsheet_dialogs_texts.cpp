#include "spreadsheet/dialogs/spreadsheet_dialogs_texts.h"

#include "spreadsheet/foundation/spreadsheet_texts.h"


// Pen styles
const hxResourceString shxPenStyleDash{"shxPenStyleDash", QStringLiteral("Dash")};
const hxResourceString shxPenStyleDashDot{"shxPenStyleDashDot", QStringLiteral("Dash Dot")};
const hxResourceString shxPenStyleDashDotDot{"shxPenStyleDashDotDot", QStringLiteral("Dash Dot Dot")};
const hxResourceString shxPenStyleDot{"shxPenStyleDot", QStringLiteral("Dot")};
const hxResourceString shxPenStyleSolid{"shxPenStyleSolid", QStringLiteral("Solid")};

// Cells modification
const hxResourceString shxCellsModificationDialogButtonOK{"shxCellsModificationDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxCellsModificationDialogButtonCancel{"shxCellsModificationDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxCellsModificationDialogInsertCaption{"shxCellsModificationDialogInsertCaption", QStringLiteral("Insert")};
const hxResourceString shxCellsModificationDialogDeleteCaption{"shxCellsModificationDialogDeleteCaption", QStringLiteral("Delete")};
const hxResourceString shxShiftCellsDown{"shxShiftCellsDown", QStringLiteral("Shift cells &down")};
const hxResourceString shxShiftCellsLeft{"shxShiftCellsLeft", QStringLiteral("Shift cells &left")};
const hxResourceString shxShiftCellsRight{"shxShiftCellsRight", QStringLiteral("Shift cells r&ight")};
const hxResourceString shxShiftCellsUp{"shxShiftCellsUp", QStringLiteral("Shift cells &up")};
const hxResourceString shxShiftColumn{"shxShiftColumn", QStringLiteral("Entire &column")};
const hxResourceString shxShiftRow{"shxShiftRow", QStringLiteral("Entire &row")};

// Container customization
const hxResourceString shxContainerCustomizationDialogCaption{"shxContainerCustomizationDialogCaption", QStringLiteral("Customize Object")};
const hxResourceString shxContainerCustomizationDialogButtonAdd{"shxContainerCustomizationDialogButtonAdd", QStringLiteral("&Add")};
const hxResourceString shxContainerCustomizationDialogButtonCancel{"shxContainerCustomizationDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxContainerCustomizationDialogButtonColor{"shxContainerCustomizationDialogButtonColor", QStringLiteral("&Color")};
const hxResourceString shxContainerCustomizationDialogButtonLoad{"shxContainerCustomizationDialogButtonLoad", QStringLiteral("&Load")};
const hxResourceString shxContainerCustomizationDialogButtonOK{"shxContainerCustomizationDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxContainerCustomizationDialogButtonRemove{"shxContainerCustomizationDialogButtonRemove", QStringLiteral("Remo&ve")};
const hxResourceString shxContainerCustomizationDialogButtonSave{"shxContainerCustomizationDialogButtonSave", QStringLiteral("&Save")};
const hxResourceString shxContainerCustomizationDialogReset{"shxContainerCustomizationDialogReset", QStringLiteral("Re&set")};
const hxResourceString shxContainerCustomizationDialogDirection{"shxContainerCustomizationDialogDirection", QStringLiteral("&Direction:")};
const hxResourceString shxContainerCustomizationDialogGradientFill{"shxContainerCustomizationDialogGradientFill", QStringLiteral("&Gradient fill")};
const hxResourceString shxContainerCustomizationDialogGroupFill{"shxContainerCustomizationDialogGroupFill", QStringLiteral("Fill")};
const hxResourceString shxContainerCustomizationDialogNoFill{"shxContainerCustomizationDialogNoFill", QStringLiteral("&No fill")};
const hxResourceString shxContainerCustomizationDialogSolidFill{"shxContainerCustomizationDialogSolidFill", QStringLiteral("&Solid fill")};
const hxResourceString shxContainerCustomizationDialogStops{"shxContainerCustomizationDialogStops", QStringLiteral("Stops:")};
const hxResourceString shxContainerCustomizationDialogTextureFill{"shxContainerCustomizationDialogTextureFill", QStringLiteral("&Texture fill")};
const hxResourceString shxContainerCustomizationDialogGradientLine{"shxContainerCustomizationDialogGradientLine", QStringLiteral("&Gradient line")};
const hxResourceString shxContainerCustomizationDialogLine{"shxContainerCustomizationDialogLine", QStringLiteral("Line")};
const hxResourceString shxContainerCustomizationDialogLineStyle{"shxContainerCustomizationDialogLineStyle", QStringLiteral("&Style:")};
const hxResourceString shxContainerCustomizationDialogLineWidth{"shxContainerCustomizationDialogLineWidth", QStringLiteral("&Width:")};
const hxResourceString shxContainerCustomizationDialogNoLine{"shxContainerCustomizationDialogNoLine", QStringLiteral("&No line")};
const hxResourceString shxContainerCustomizationDialogSolidLine{"shxContainerCustomizationDialogSolidLine", QStringLiteral("&Solid line")};
const hxResourceString shxContainerCustomizationDialogGroupProperties{"shxContainerCustomizationDialogGroupProperties", QStringLiteral("Properties")};
const hxResourceString shxContainerCustomizationDialogPositioning{"shxContainerCustomizationDialogPositioning", QStringLiteral("Positioning")};
const hxResourceString shxContainerCustomizationDialogAbsolute{"shxContainerCustomizationDialogAbsolute", QStringLiteral("&Don't move or size with cells")};
const hxResourceString shxContainerCustomizationDialogOneCells{"shxContainerCustomizationDialogOneCells", QStringLiteral("&Move but don't size with cells")};
const hxResourceString shxContainerCustomizationDialogTwoCells{"shxContainerCustomizationDialogTwoCells", QStringLiteral("Move and &size with cells")};
const hxResourceString shxContainerCustomizationDialogCropBottom{"shxContainerCustomizationDialogCropBottom", QStringLiteral("Botto&m:")};
const hxResourceString shxContainerCustomizationDialogCropFrom{"shxContainerCustomizationDialogCropFrom", QStringLiteral("Crop from")};
const hxResourceString shxContainerCustomizationDialogCropLeft{"shxContainerCustomizationDialogCropLeft", QStringLiteral("&Left:")};
const hxResourceString shxContainerCustomizationDialogCropRight{"shxContainerCustomizationDialogCropRight", QStringLiteral("Ri&ght:")};
const hxResourceString shxContainerCustomizationDialogCropTop{"shxContainerCustomizationDialogCropTop", QStringLiteral("To&p:")};
const hxResourceString shxContainerCustomizationDialogGroupSize{"shxContainerCustomizationDialogGroupSize", QStringLiteral("Size")};
const hxResourceString shxContainerCustomizationDialogHeight{"shxContainerCustomizationDialogHeight", QStringLiteral("H&eight:")};
const hxResourceString shxContainerCustomizationDialogLockAspectRatio{"shxContainerCustomizationDialogLockAspectRatio", QStringLiteral("Lock &aspect ratio")};
const hxResourceString shxContainerCustomizationDialogOriginalSize{"shxContainerCustomizationDialogOriginalSize", QStringLiteral("Original size")};
const hxResourceString shxContainerCustomizationDialogOriginalSizeFormatString{"shxContainerCustomizationDialogOriginalSizeFormatString", QStringLiteral("Height: %d, Width: %d")};
const hxResourceString shxContainerCustomizationDialogRelativeToPictureSize{"shxContainerCustomizationDialogRelativeToPictureSize", QStringLiteral("&Relative to original picture size")};
const hxResourceString shxContainerCustomizationDialogRotation{"shxContainerCustomizationDialogRotation", QStringLiteral("Ro&tation:")};
const hxResourceString shxContainerCustomizationDialogScale{"shxContainerCustomizationDialogScale", QStringLiteral("Scale")};
const hxResourceString shxContainerCustomizationDialogScaleHeight{"shxContainerCustomizationDialogScaleHeight", QStringLiteral("&Height:")};
const hxResourceString shxContainerCustomizationDialogScaleWidth{"shxContainerCustomizationDialogScaleWidth", QStringLiteral("&Width:")};
const hxResourceString shxContainerCustomizationDialogSize{"shxContainerCustomizationDialogSize", QStringLiteral("Size")};
const hxResourceString shxContainerCustomizationDialogSizeAndRotate{"shxContainerCustomizationDialogSizeAndRotate", QStringLiteral("Size and rotate")};
const hxResourceString shxContainerCustomizationDialogWidth{"shxContainerCustomizationDialogWidth", QStringLiteral("Wi&dth:")};
const hxResourceString shxContainerCustomizationDialogTextButtonFont{"shxContainerCustomizationDialogTextButtonFont", QStringLiteral("&Font")};
const hxResourceString shxContainerCustomizationDialogTextCaption{"shxContainerCustomizationDialogTextCaption", QStringLiteral("Text")};
const hxResourceString shxContainerCustomizationDialogTextBoxCaption{"shxContainerCustomizationDialogTextBoxCaption", QStringLiteral("Text Box")};
const hxResourceString shxContainerCustomizationDialogTextBoxAlignment{"shxContainerCustomizationDialogTextBoxAlignment", QStringLiteral("Alignment")};
const hxResourceString shxContainerCustomizationDialogTextBoxAlignmentBottom{"shxContainerCustomizationDialogTextBoxAlignmentBottom", QStringLiteral("Bottom")};
const hxResourceString shxContainerCustomizationDialogTextBoxAlignmentCenter{"shxContainerCustomizationDialogTextBoxAlignmentCenter", QStringLiteral("Center")};
const hxResourceString shxContainerCustomizationDialogTextBoxAlignmentLeft{"shxContainerCustomizationDialogTextBoxAlignmentLeft", QStringLiteral("Left")};
const hxResourceString shxContainerCustomizationDialogTextBoxAlignmentRight{"shxContainerCustomizationDialogTextBoxAlignmentRight", QStringLiteral("Right")};
const hxResourceString shxContainerCustomizationDialogTextBoxAlignmentTop{"shxContainerCustomizationDialogTextBoxAlignmentTop", QStringLiteral("Top")};
const hxResourceString shxContainerCustomizationDialogTextBoxHorizontal{"shxContainerCustomizationDialogTextBoxHorizontal", QStringLiteral("&Horizontal:")};
const hxResourceString shxContainerCustomizationDialogTextBoxVertical{"shxContainerCustomizationDialogTextBoxVertical", QStringLiteral("&Vertical:")};
const hxResourceString shxContainerCustomizationDialogTextBoxPadding{"shxContainerCustomizationDialogTextBoxPadding", QStringLiteral("Padding")};
const hxResourceString shxContainerCustomizationDialogTextBoxPaddingLeft{"shxContainerCustomizationDialogTextBoxPaddingLeft", QStringLiteral("&Left:")};
const hxResourceString shxContainerCustomizationDialogTextBoxPaddingRight{"shxContainerCustomizationDialogTextBoxPaddingRight", QStringLiteral("Ri&ght:")};
const hxResourceString shxContainerCustomizationDialogTextBoxPaddingTop{"shxContainerCustomizationDialogTextBoxPaddingTop", QStringLiteral("To&p:")};
const hxResourceString shxContainerCustomizationDialogTextBoxPaddingBottom{"shxContainerCustomizationDialogTextBoxPaddingBottom", QStringLiteral("Botto&m:")};
const hxResourceString shxContainerCustomizationDialogTextBoxAutoSize{"shxContainerCustomizationDialogTextBoxAutoSize", QStringLiteral("Resize shape to &fit text")};
const hxResourceString shxContainerCustomizationDialogTextBoxWordWrap{"shxContainerCustomizationDialogTextBoxWordWrap", QStringLiteral("&Wrap text in shape")};

// Find and replace
const hxResourceString shxFindAndReplaceDialogButtonClose{"shxFindAndReplaceDialogButtonClose", QStringLiteral("Close")};
const hxResourceString shxFindAndReplaceDialogButtonFindAll{"shxFindAndReplaceDialogButtonFindAll", QStringLiteral("F&ind all")};
const hxResourceString shxFindAndReplaceDialogButtonFindNext{"shxFindAndReplaceDialogButtonFindNext", QStringLiteral("&Find next")};
const hxResourceString shxFindAndReplaceDialogButtonReplace{"shxFindAndReplaceDialogButtonReplace", QStringLiteral("&Replace")};
const hxResourceString shxFindAndReplaceDialogButtonReplaceAll{"shxFindAndReplaceDialogButtonReplaceAll", QStringLiteral("Replace &All")};
const hxResourceString shxFindAndReplaceDialogCaption{"shxFindAndReplaceDialogCaption", QStringLiteral("Find and Replace")};
const hxResourceString shxFindAndReplaceDialogColumnCellCaption{"shxFindAndReplaceDialogColumnCellCaption", QStringLiteral("Cell")};
const hxResourceString shxFindAndReplaceDialogColumnFormulaCaption{"shxFindAndReplaceDialogColumnFormulaCaption", QStringLiteral("Formula")};
const hxResourceString shxFindAndReplaceDialogColumnNameCaption{"shxFindAndReplaceDialogColumnNameCaption", QStringLiteral("Name")};
const hxResourceString shxFindAndReplaceDialogColumnSheetCaption{"shxFindAndReplaceDialogColumnSheetCaption", QStringLiteral("Sheet")};
const hxResourceString shxFindAndReplaceDialogColumnValueCaption{"shxFindAndReplaceDialogColumnValueCaption", QStringLiteral("Value")};
const hxResourceString shxFindAndReplaceDialogFindMatchNotFound{"shxFindAndReplaceDialogFindMatchNotFound", QStringLiteral("A match cannot be found. Click Options to customize your search criteria.")};
const hxResourceString shxFindAndReplaceDialogFindTabCaption{"shxFindAndReplaceDialogFindTabCaption", QStringLiteral("Find")};
const hxResourceString shxFindAndReplaceDialogFindWhat{"shxFindAndReplaceDialogFindWhat", QStringLiteral("Fi&nd what:")};
const hxResourceString shxFindAndReplaceDialogLessOptions{"shxFindAndReplaceDialogLessOptions", QStringLiteral("Op&tions <<")};
const hxResourceString shxFindAndReplaceDialogLookIn{"shxFindAndReplaceDialogLookIn", QStringLiteral("&Look in:")};
const hxResourceString shxFindAndReplaceDialogLookInFormulas{"shxFindAndReplaceDialogLookInFormulas", QStringLiteral("Formulas")};
const hxResourceString shxFindAndReplaceDialogLookInValues{"shxFindAndReplaceDialogLookInValues", QStringLiteral("Values")};
const hxResourceString shxFindAndReplaceDialogMatchCase{"shxFindAndReplaceDialogMatchCase", QStringLiteral("Match &case")};
const hxResourceString shxFindAndReplaceDialogMatchEntireCell{"shxFindAndReplaceDialogMatchEntireCell", QStringLiteral("Match entire cell c&ontents")};
const hxResourceString shxFindAndReplaceDialogMoreOptions{"shxFindAndReplaceDialogMoreOptions", QStringLiteral("Op&tions >>")};
const hxResourceString shxFindAndReplaceDialogReplaceMatchNotFound{"shxFindAndReplaceDialogReplaceMatchNotFound", QStringLiteral("A match for replacement cannot be found. Click Options to customize your search criteria.")};
const hxResourceString shxFindAndReplaceDialogReplacementResult{"shxFindAndReplaceDialogReplacementResult", QStringLiteral("All done. %d replacement(s) were made.")};
const hxResourceString shxFindAndReplaceDialogReplaceTabCaption{"shxFindAndReplaceDialogReplaceTabCaption", QStringLiteral("Replace")};
const hxResourceString shxFindAndReplaceDialogReplaceWith{"shxFindAndReplaceDialogReplaceWith", QStringLiteral("R&eplace with:")};
const hxResourceString shxFindAndReplaceDialogSearchMode{"shxFindAndReplaceDialogSearchMode", QStringLiteral("&Search:")};
const hxResourceString shxFindAndReplaceDialogSearchModeByColumns{"shxFindAndReplaceDialogSearchModeByColumns", QStringLiteral("By Columns")};
const hxResourceString shxFindAndReplaceDialogSearchModeByRows{"shxFindAndReplaceDialogSearchModeByRows", QStringLiteral("By Rows")};
const hxResourceString shxFindAndReplaceDialogStatusBarCellsFound{"shxFindAndReplaceDialogStatusBarCellsFound", QStringLiteral(" %d cell(s) found")};
const hxResourceString shxFindAndReplaceDialogWithinRange{"shxFindAndReplaceDialogWithinRange", QStringLiteral("Wit&hin:")};
const hxResourceString shxFindAndReplaceDialogWithinRangeSheet{"shxFindAndReplaceDialogWithinRangeSheet", QStringLiteral("Sheet")};
const hxResourceString shxFindAndReplaceDialogWithinRangeSpreadsheet{"shxFindAndReplaceDialogWithinRangeSpreadsheet", QStringLiteral("Spreadsheet")};

// Gradient modes
const hxResourceString shxGradientModeBackwardDiagonal{"shxGradientModeBackwardDiagonal", QStringLiteral("Backward Diagonal")};
const hxResourceString shxGradientModeForwardDiagonal{"shxGradientModeForwardDiagonal", QStringLiteral("Forward Diagonal")};
const hxResourceString shxGradientModeHorizontal{"shxGradientModeHorizontal", QStringLiteral("Horizontal")};
const hxResourceString shxGradientModeVertical{"shxGradientModeVertical", QStringLiteral("Vertical")};

// Paste special
const hxResourceString shxPasteSpecialDialogCaption{"shxPasteSpecialDialogCaption", QStringLiteral("Paste Special")};
const hxResourceString shxPasteSpecialDialogButtonCancel{"shxPasteSpecialDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxPasteSpecialDialogButtonOK{"shxPasteSpecialDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxPasteSpecialDialogPasteFormat{"shxPasteSpecialDialogPasteFormat", QStringLiteral("Paste &As:")};
const hxResourceString shxPasteSpecialDialogPasteOptions{"shxPasteSpecialDialogPasteOptions", QStringLiteral("Paste")};
const hxResourceString shxPasteSpecialDialogPasteValues{"shxPasteSpecialDialogPasteValues", QStringLiteral("&Values")};
const hxResourceString shxPasteSpecialDialogPasteFormulas{"shxPasteSpecialDialogPasteFormulas", QStringLiteral("&Formulas")};
const hxResourceString shxPasteSpecialDialogPasteComments{"shxPasteSpecialDialogPasteComments", QStringLiteral("Co&mments")};
const hxResourceString shxPasteSpecialDialogPasteStyles{"shxPasteSpecialDialogPasteStyles", QStringLiteral("&Styles")};
const hxResourceString shxPasteSpecialDialogPasteStylesAll{"shxPasteSpecialDialogPasteStylesAll", QStringLiteral("&All")};
const hxResourceString shxPasteSpecialDialogPasteStylesNumberFormatting{"shxPasteSpecialDialogPasteStylesNumberFormatting", QStringLiteral("&Number Formatting")};
const hxResourceString shxPasteSpecialDialogPasteColumnWidths{"shxPasteSpecialDialogPasteColumnWidths", QStringLiteral("Column &Widths")};
const hxResourceString shxPasteSpecialDialogPasteSkinBlanks{"shxPasteSpecialDialogPasteSkinBlanks", QStringLiteral("&Skip Blanks")};

// Hyperlink editor
const hxResourceString shxHyperlinkEditorInsertCaption{"shxHyperlinkEditorInsertCaption", QStringLiteral("Insert Hyperlink")};
const hxResourceString shxHyperlinkEditorEditCaption{"shxHyperlinkEditorEditCaption", QStringLiteral("Edit Hyperlink")};
const hxResourceString shxHyperlinkEditorCancel{"shxHyperlinkEditorCancel", QStringLiteral("Cancel")};
const hxResourceString shxHyperlinkEditorOK{"shxHyperlinkEditorOK", QStringLiteral("OK")};
const hxResourceString shxHyperlinkEditorRemoveLink{"shxHyperlinkEditorRemoveLink", QStringLiteral("Remove link")};
const hxResourceString shxHyperlinkEditorLinkTo{"shxHyperlinkEditorLinkTo", QStringLiteral("Link to:")};
const hxResourceString shxHyperlinkEditorFileOrWebPageLink{"shxHyperlinkEditorFileOrWebPageLink", QStringLiteral("Existing File or\r\nWeb Page")};
const hxResourceString shxHyperlinkEditorPlaceInThisDocumentLink{"shxHyperlinkEditorPlaceInThisDocumentLink", QStringLiteral("Place in This\r\nDocument")};
const hxResourceString shxHyperlinkEditorEmailAddressLink{"shxHyperlinkEditorEmailAddressLink", QStringLiteral("E-mail Address")};
const hxResourceString shxHyperlinkEditorTextToDisplay{"shxHyperlinkEditorTextToDisplay", QStringLiteral("Text to display:")};
const hxResourceString shxHyperlinkEditorScreenTip{"shxHyperlinkEditorScreenTip", QStringLiteral("ScreenTip:")};
const hxResourceString shxHyperlinkEditorEmailAddress{"shxHyperlinkEditorEmailAddress", QStringLiteral("E-mail address:")};
const hxResourceString shxHyperlinkEditorAddress{"shxHyperlinkEditorAddress", QStringLiteral("Address:")};
const hxResourceString shxHyperlinkEditorSubject{"shxHyperlinkEditorSubject", QStringLiteral("Subject:")};
const hxResourceString shxHyperlinkEditorCellReference{"shxHyperlinkEditorCellReference", QStringLiteral("Type the cell reference:")};
const hxResourceString shxHyperlinkEditorSelectPlace{"shxHyperlinkEditorSelectPlace", QStringLiteral("Or select a place in this document:")};
const hxResourceString shxHyperlinkEditorCellReferenceNode{"shxHyperlinkEditorCellReferenceNode", QStringLiteral("Cell Reference")};
const hxResourceString shxHyperlinkEditorDefinedNamesNode{"shxHyperlinkEditorDefinedNamesNode", QStringLiteral("Defined Names")};

// Unhide sheet
const hxResourceString shxUnhideSheetDialogCaption{"shxUnhideSheetDialogCaption", QStringLiteral("Unhide")};
const hxResourceString shxUnhideSheetDialogHiddenSheets{"shxUnhideSheetDialogHiddenSheets", QStringLiteral("&Unhide sheet:")};

// Protect sheet
const hxResourceString shxProtectSheetDialogCaption{"shxProtectSheetDialogCaption", QStringLiteral("Protect Sheet")};
const hxResourceString shxProtectSheetDialogButtonCancel{"shxProtectSheetDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxProtectSheetDialogButtonOK{"shxProtectSheetDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxProtectSheetDialogPassword{"shxProtectSheetDialogPassword", QStringLiteral("&Password to unprotect sheet:")};
const hxResourceString shxProtectSheetDialogPermissions{"shxProtectSheetDialogPermissions", QStringLiteral("All&ow all users of this worksheet to:")};
const hxResourceString shxProtectSheetDialogProtect{"shxProtectSheetDialogProtect", QStringLiteral("Protect worksheet and &contents of locked cells")};
const hxResourceString shxProtectSheetDialogAllowDeleteColumns{"shxProtectSheetDialogAllowDeleteColumns", QStringLiteral("Delete columns")};
const hxResourceString shxProtectSheetDialogAllowDeleteRows{"shxProtectSheetDialogAllowDeleteRows", QStringLiteral("Delete rows")};
const hxResourceString shxProtectSheetDialogAllowResizeColumns{"shxProtectSheetDialogAllowResizeColumns", QStringLiteral("Resize columns")};
const hxResourceString shxProtectSheetDialogAllowEditContainers{"shxProtectSheetDialogAllowEditContainers", QStringLiteral("Edit containers")};
const hxResourceString shxProtectSheetDialogAllowEditHyperlinks{"shxProtectSheetDialogAllowEditHyperlinks", QStringLiteral("Edit hyperlinks")};
const hxResourceString shxProtectSheetDialogAllowResizeRows{"shxProtectSheetDialogAllowResizeRows", QStringLiteral("Resize rows")};
const hxResourceString shxProtectSheetDialogAllowFormatCells{"shxProtectSheetDialogAllowFormatCells", QStringLiteral("Format cells")};
const hxResourceString shxProtectSheetDialogAllowInsertColumns{"shxProtectSheetDialogAllowInsertColumns", QStringLiteral("Insert columns")};
const hxResourceString shxProtectSheetDialogAllowInsertRows{"shxProtectSheetDialogAllowInsertRows", QStringLiteral("Insert rows")};
const hxResourceString shxProtectSheetDialogAllowSelectLockedCells{"shxProtectSheetDialogAllowSelectLockedCells", QStringLiteral("Select locked cells")};
const hxResourceString shxProtectSheetDialogAllowSelectUnlockedCells{"shxProtectSheetDialogAllowSelectUnlockedCells", QStringLiteral("Select unlocked cells")};
const hxResourceString shxProtectSheetDialogAllowSort{"shxProtectSheetDialogAllowSort", QStringLiteral("Sort")};

// Protect workbook
const hxResourceString shxProtectWorkbookDialogCaption{"shxProtectWorkbookDialogCaption", QStringLiteral("Protect Structure")};
const hxResourceString shxProtectWorkbookDialogButtonOK{"shxProtectWorkbookDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxProtectWorkbookDialogButtonCancel{"shxProtectWorkbookDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxProtectWorkbookDialogProtectionOptions{"shxProtectWorkbookDialogProtectionOptions", QStringLiteral("Protect workbook for")};
const hxResourceString shxProtectWorkbookDialogProtectStructure{"shxProtectWorkbookDialogProtectStructure", QStringLiteral("&Structure")};
const hxResourceString shxProtectWorkbookDialogPassword{"shxProtectWorkbookDialogPassword", QStringLiteral("&Password (optional):")};

// Page setup
const hxResourceString shxPageSetupDialogAlignWithMargins{"shxPageSetupDialogAlignWithMargins", QStringLiteral("Align with margins")};
const hxResourceString shxPageSetupDialogBlackAndWhite{"shxPageSetupDialogBlackAndWhite", QStringLiteral("Black and white")};
const hxResourceString shxPageSetupDialogButtonCancel{"shxPageSetupDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxPageSetupDialogButtonCustomHeaderFooter{"shxPageSetupDialogButtonCustomHeaderFooter", QStringLiteral("Custom header footer")};
const hxResourceString shxPageSetupDialogButtonOK{"shxPageSetupDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxPageSetupDialogButtonPrint{"shxPageSetupDialogButtonPrint", QStringLiteral("Print")};
const hxResourceString shxPageSetupDialogButtonPrintPreview{"shxPageSetupDialogButtonPrintPreview", QStringLiteral("Print preview")};
const hxResourceString shxPageSetupDialogCaption{"shxPageSetupDialogCaption", QStringLiteral("Page Setup")};
const hxResourceString shxPageSetupDialogCenterHorizontally{"shxPageSetupDialogCenterHorizontally", QStringLiteral("Center horizontally")};
const hxResourceString shxPageSetupDialogCenterOnPage{"shxPageSetupDialogCenterOnPage", QStringLiteral("Center on page")};
const hxResourceString shxPageSetupDialogCenterVertically{"shxPageSetupDialogCenterVertically", QStringLiteral("Center vertically")};
const hxResourceString shxPageSetupDialogDownThenOver{"shxPageSetupDialogDownThenOver", QStringLiteral("Down then over")};
const hxResourceString shxPageSetupDialogFooter{"shxPageSetupDialogFooter", QStringLiteral("Footer")};
const hxResourceString shxPageSetupDialogHeader{"shxPageSetupDialogHeader", QStringLiteral("Header")};
const hxResourceString shxPageSetupDialogHeaderFooter{"shxPageSetupDialogHeaderFooter", QStringLiteral("Header footer")};
const hxResourceString shxPageSetupDialogMarginBottom{"shxPageSetupDialogMarginBottom", QStringLiteral("Margin bottom")};
const hxResourceString shxPageSetupDialogMarginFooter{"shxPageSetupDialogMarginFooter", QStringLiteral("Margin footer")};
const hxResourceString shxPageSetupDialogMarginHeader{"shxPageSetupDialogMarginHeader", QStringLiteral("Margin header")};
const hxResourceString shxPageSetupDialogMarginLeft{"shxPageSetupDialogMarginLeft", QStringLiteral("Margin left")};
const hxResourceString shxPageSetupDialogMarginRight{"shxPageSetupDialogMarginRight", QStringLiteral("Margin right")};
const hxResourceString shxPageSetupDialogMargins{"shxPageSetupDialogMargins", QStringLiteral("Margins")};
const hxResourceString shxPageSetupDialogMarginTop{"shxPageSetupDialogMarginTop", QStringLiteral("Margin top")};
const hxResourceString shxPageSetupDialogOverThenDown{"shxPageSetupDialogOverThenDown", QStringLiteral("Over then down")};
const hxResourceString shxPageSetupDialogPage{"shxPageSetupDialogPage", QStringLiteral("Page")};
const hxResourceString shxPageSetupDialogPageFirstPageNumber{"shxPageSetupDialogPageFirstPageNumber", QStringLiteral("Page first page number")};
const hxResourceString shxPageSetupDialogPageOrder{"shxPageSetupDialogPageOrder", QStringLiteral("Page order")};
const hxResourceString shxPageSetupDialogPageOrientation{"shxPageSetupDialogPageOrientation", QStringLiteral("Page orientation")};
const hxResourceString shxPageSetupDialogPageOrientationLandscape{"shxPageSetupDialogPageOrientationLandscape", QStringLiteral("Page orientation landscape")};
const hxResourceString shxPageSetupDialogPageOrientationPortrait{"shxPageSetupDialogPageOrientationPortrait", QStringLiteral("Page orientation portrait")};
const hxResourceString shxPageSetupDialogPaperSize{"shxPageSetupDialogPaperSize", QStringLiteral("Paper size")};
const hxResourceString shxPageSetupDialogPrint{"shxPageSetupDialogPrint", QStringLiteral("Print")};
const hxResourceString shxPageSetupDialogPrintArea{"shxPageSetupDialogPrintArea", QStringLiteral("Print area")};
const hxResourceString shxPageSetupDialogPrintCellErrorsMode{"shxPageSetupDialogPrintCellErrorsMode", QStringLiteral("Print cell errors mode")};
const hxResourceString shxPageSetupDialogPrintCellErrorsModeBlank{"shxPageSetupDialogPrintCellErrorsModeBlank", QStringLiteral("<blank>")};
const hxResourceString shxPageSetupDialogPrintCellErrorsModeDash{"shxPageSetupDialogPrintCellErrorsModeDash", QStringLiteral("--")};
const hxResourceString shxPageSetupDialogPrintCellErrorsModeDisplayed{"shxPageSetupDialogPrintCellErrorsModeDisplayed", QStringLiteral("Print cell errors mode displayed")};
const hxResourceString shxPageSetupDialogPrintCellErrorsModeNA{"shxPageSetupDialogPrintCellErrorsModeNA", QStringLiteral("#N/A")};
const hxResourceString shxPageSetupDialogPrintCommentsMode{"shxPageSetupDialogPrintCommentsMode", QStringLiteral("Print comments mode")};
const hxResourceString shxPageSetupDialogPrintCommentsModeAsDisplayed{"shxPageSetupDialogPrintCommentsModeAsDisplayed", QStringLiteral("Print comments mode as displayed")};
const hxResourceString shxPageSetupDialogPrintCommentsModeAtEnd{"shxPageSetupDialogPrintCommentsModeAtEnd", QStringLiteral("Print comments mode at end")};
const hxResourceString shxPageSetupDialogPrintCommentsModeNode{"shxPageSetupDialogPrintCommentsModeNode", QStringLiteral("(none)")};
const hxResourceString shxPageSetupDialogPrintDraftQuality{"shxPageSetupDialogPrintDraftQuality", QStringLiteral("Print draft quality")};
const hxResourceString shxPageSetupDialogPrintGridlines{"shxPageSetupDialogPrintGridlines", QStringLiteral("Print gridlines")};
const hxResourceString shxPageSetupDialogPrintRowAndColumnHeadings{"shxPageSetupDialogPrintRowAndColumnHeadings", QStringLiteral("Print row and column headings")};
const hxResourceString shxPageSetupDialogPrintTitles{"shxPageSetupDialogPrintTitles", QStringLiteral("Print titles")};
const hxResourceString shxPageSetupDialogPrintTitlesColumnsToRepeat{"shxPageSetupDialogPrintTitlesColumnsToRepeat", QStringLiteral("Print titles columns to repeat")};
const hxResourceString shxPageSetupDialogPrintTitlesRowsToRepeat{"shxPageSetupDialogPrintTitlesRowsToRepeat", QStringLiteral("Print titles rows to repeat")};
const hxResourceString shxPageSetupDialogScaleWithDocument{"shxPageSetupDialogScaleWithDocument", QStringLiteral("Scale with document")};
const hxResourceString shxPageSetupDialogScaling{"shxPageSetupDialogScaling", QStringLiteral("Scaling")};
const hxResourceString shxPageSetupDialogScalingAdjustTo{"shxPageSetupDialogScalingAdjustTo", QStringLiteral("Scaling adjust to")};
const hxResourceString shxPageSetupDialogScalingAdjustToSuffix{"shxPageSetupDialogScalingAdjustToSuffix", QStringLiteral("% normal size")};
const hxResourceString shxPageSetupDialogScalingFitTo{"shxPageSetupDialogScalingFitTo", QStringLiteral("Scaling fit to")};
const hxResourceString shxPageSetupDialogScalingFitToPageTall{"shxPageSetupDialogScalingFitToPageTall", QStringLiteral("tall")};
const hxResourceString shxPageSetupDialogScalingFitToPageWide{"shxPageSetupDialogScalingFitToPageWide", QStringLiteral("page(s) wide by")};
const hxResourceString shxPageSetupDialogTabSheetCaption{"shxPageSetupDialogTabSheetCaption", QStringLiteral("Tab sheet caption")};
const hxResourceString shxPageSetupDialogUnitsInches{"shxPageSetupDialogUnitsInches", QStringLiteral("in")};
const hxResourceString shxPageSetupDialogUnitsMillimeters{"shxPageSetupDialogUnitsMillimeters", QStringLiteral("mm")};

// Page setup header and footer
const hxResourceString shxPageSetupHeaderFooterDialogButtonCancel{"shxPageSetupHeaderFooterDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxPageSetupHeaderFooterDialogButtonOK{"shxPageSetupHeaderFooterDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxPageSetupHeaderFooterDialogCaption{"shxPageSetupHeaderFooterDialogCaption", QStringLiteral("Header/Footer")};
const hxResourceString shxPageSetupHeaderFooterDialogCenterFooter{"shxPageSetupHeaderFooterDialogCenterFooter", QStringLiteral("Center footer")};
const hxResourceString shxPageSetupHeaderFooterDialogCenterHeader{"shxPageSetupHeaderFooterDialogCenterHeader", QStringLiteral("Center header")};
const hxResourceString shxPageSetupHeaderFooterDialogDescription{"shxPageSetupHeaderFooterDialogDescription", QStringLiteral("To insert a page number, date, time or tab name: position the insertion point in the edit box, then choose the appropriate button.")};
const hxResourceString shxPageSetupHeaderFooterDialogLeftFooter{"shxPageSetupHeaderFooterDialogLeftFooter", QStringLiteral("Left footer")};
const hxResourceString shxPageSetupHeaderFooterDialogLeftHeader{"shxPageSetupHeaderFooterDialogLeftHeader", QStringLiteral("Left header")};
const hxResourceString shxPageSetupHeaderFooterDialogRightFooter{"shxPageSetupHeaderFooterDialogRightFooter", QStringLiteral("Right footer")};
const hxResourceString shxPageSetupHeaderFooterDialogRightHeader{"shxPageSetupHeaderFooterDialogRightHeader", QStringLiteral("Right header")};
const hxResourceString shxPageSetupHeaderFooterDialogHintInsertDate{"shxPageSetupHeaderFooterDialogHintInsertDate", QStringLiteral("Hint insert date")};
const hxResourceString shxPageSetupHeaderFooterDialogHintInsertPageNumber{"shxPageSetupHeaderFooterDialogHintInsertPageNumber", QStringLiteral("Hint insert page number")};
const hxResourceString shxPageSetupHeaderFooterDialogHintInsertPageTotal{"shxPageSetupHeaderFooterDialogHintInsertPageTotal", QStringLiteral("Hint insert page total")};
const hxResourceString shxPageSetupHeaderFooterDialogHintInsertSheetName{"shxPageSetupHeaderFooterDialogHintInsertSheetName", QStringLiteral("Hint insert sheet name")};
const hxResourceString shxPageSetupHeaderFooterDialogHintInsertTime{"shxPageSetupHeaderFooterDialogHintInsertTime", QStringLiteral("Hint insert time")};

// Insert function
const hxResourceString shxInsertFunctionDialogCaption{"shxInsertFunctionDialogCaption", QStringLiteral("Insert Function")};
const hxResourceString shxInsertFunctionDialogCategory{"shxInsertFunctionDialogCategory", QStringLiteral("Category:")};
const hxResourceString shxInsertFunctionDialogCategoryAll{"shxInsertFunctionDialogCategoryAll", QStringLiteral("All")};
const hxResourceString shxInsertFunctionDialogFunctions{"shxInsertFunctionDialogFunctions", QStringLiteral("Select a function:")};
const hxResourceString shxInsertFunctionDialogSearchBoxTextHint{"shxInsertFunctionDialogSearchBoxTextHint", QStringLiteral("Search")};

// Name manager
const hxResourceString shxDefinedNameManagerDialogCaption{"shxDefinedNameManagerDialogCaption", QStringLiteral("Name Manager")};
const hxResourceString shxDefinedNameManagerDialogColumnComment{"shxDefinedNameManagerDialogColumnComment", QStringLiteral("Comment")};
const hxResourceString shxDefinedNameManagerDialogColumnName{"shxDefinedNameManagerDialogColumnName", QStringLiteral("Name")};
const hxResourceString shxDefinedNameManagerDialogColumnReference{"shxDefinedNameManagerDialogColumnReference", QStringLiteral("Refers To")};
const hxResourceString shxDefinedNameManagerDialogColumnScope{"shxDefinedNameManagerDialogColumnScope", QStringLiteral("Scope")};
const hxResourceString shxDefinedNameManagerDialogColumnValue{"shxDefinedNameManagerDialogColumnValue", QStringLiteral("Value")};
const hxResourceString shxDefinedNameManagerDialogButtonClose{"shxDefinedNameManagerDialogButtonClose", QStringLiteral("&Close")};
const hxResourceString shxDefinedNameManagerDialogButtonDelete{"shxDefinedNameManagerDialogButtonDelete", QStringLiteral("&Delete")};
const hxResourceString shxDefinedNameManagerDialogButtonEdit{"shxDefinedNameManagerDialogButtonEdit", QStringLiteral("&Edit...")};
const hxResourceString shxDefinedNameManagerDialogButtonNew{"shxDefinedNameManagerDialogButtonNew", QStringLiteral("&New...")};
const hxResourceString shxDefinedNameManagerDialogRefersTo{"shxDefinedNameManagerDialogRefersTo", QStringLiteral("&Refers to:")};
const hxResourceString shxDefinedNameManagerDialogDeleteSelectedNameConfirmation{"shxDefinedNameManagerDialogDeleteSelectedNameConfirmation", QStringLiteral("Are you sure you want to delete the '%s' name?")};
const hxResourceString shxDefinedNameManagerDialogDeleteSelectedNamesConfirmation{"shxDefinedNameManagerDialogDeleteSelectedNamesConfirmation", QStringLiteral("Are you sure you want to delete the selected names?")};
const hxResourceString shxDefinedNameManagerDialogSaveConfirmation{"shxDefinedNameManagerDialogSaveConfirmation", QStringLiteral("Do you want to save the changes you made to the name reference?")};
const hxResourceString shxDefinedNameManagerDialogWorkbook{"shxDefinedNameManagerDialogWorkbook", QStringLiteral("Workbook")};

// Name editor
const hxResourceString shxDefinedNameEditorCaptionEditName{"shxDefinedNameEditorCaptionEditName", QStringLiteral("Edit Name")};
const hxResourceString shxDefinedNameEditorCaptionNewName{"shxDefinedNameEditorCaptionNewName", QStringLiteral("New Name")};
const hxResourceString shxDefinedNameEditorButtonCancel{"shxDefinedNameEditorButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxDefinedNameEditorButtonOK{"shxDefinedNameEditorButtonOK", QStringLiteral("OK")};
const hxResourceString shxDefinedNameEditorComment{"shxDefinedNameEditorComment", QStringLiteral("C&omment:")};
const hxResourceString shxDefinedNameEditorName{"shxDefinedNameEditorName", QStringLiteral("&Name:")};
const hxResourceString shxDefinedNameEditorRefersTo{"shxDefinedNameEditorRefersTo", QStringLiteral("&Refers to:")};
const hxResourceString shxDefinedNameEditorScope{"shxDefinedNameEditorScope", QStringLiteral("&Scope:")};

// Create names from selection
const hxResourceString shxCreateDefinedNameFromSelectionDialogCaption{"shxCreateDefinedNameFromSelectionDialogCaption", QStringLiteral("Create Names from Selection")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogHeader{"shxCreateDefinedNameFromSelectionDialogHeader", QStringLiteral("Create names from values in the:")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogLeftColumn{"shxCreateDefinedNameFromSelectionDialogLeftColumn", QStringLiteral("&Left column")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogTopRow{"shxCreateDefinedNameFromSelectionDialogTopRow", QStringLiteral("&Top row")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogRightColumn{"shxCreateDefinedNameFromSelectionDialogRightColumn", QStringLiteral("&Right column")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogBottomRow{"shxCreateDefinedNameFromSelectionDialogBottomRow", QStringLiteral("&Bottom row")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogButtonOK{"shxCreateDefinedNameFromSelectionDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxCreateDefinedNameFromSelectionDialogButtonCancel{"shxCreateDefinedNameFromSelectionDialogButtonCancel", QStringLiteral("Cancel")};

// Cell fill styles
const hxResourceString shxCellFillStyleDiagCrossHatch{"shxCellFillStyleDiagCrossHatch", QStringLiteral("Diagonal Crosshatch")};
const hxResourceString shxCellFillStyleDiagonalStrip{"shxCellFillStyleDiagonalStrip", QStringLiteral("Diagonal Strip")};
const hxResourceString shxCellFillStyleGray12{"shxCellFillStyleGray12", QStringLiteral("Gray 12%")};
const hxResourceString shxCellFillStyleGray25{"shxCellFillStyleGray25", QStringLiteral("Gray 25%")};
const hxResourceString shxCellFillStyleGray50{"shxCellFillStyleGray50", QStringLiteral("Gray 50%")};
const hxResourceString shxCellFillStyleGray6{"shxCellFillStyleGray6", QStringLiteral("Gray 6%")};
const hxResourceString shxCellFillStyleGray75{"shxCellFillStyleGray75", QStringLiteral("Gray 75%")};
const hxResourceString shxCellFillStyleHorzStrip{"shxCellFillStyleHorzStrip", QStringLiteral("Horizontal Strip")};
const hxResourceString shxCellFillStyleRevDiagonalStrip{"shxCellFillStyleRevDiagonalStrip", QStringLiteral("Reverse Diagonal Strip")};
const hxResourceString shxCellFillStyleSolid{"shxCellFillStyleSolid", QStringLiteral("Solid")};
const hxResourceString shxCellFillStyleThickDiagonalCrossHatch{"shxCellFillStyleThickDiagonalCrossHatch", QStringLiteral("Thick Diagonal Crosshatch")};
const hxResourceString shxCellFillStyleThinDiagCrossHatch{"shxCellFillStyleThinDiagCrossHatch", QStringLiteral("Thin Diagonal Crosshatch")};
const hxResourceString shxCellFillStyleThinDiagonalStrip{"shxCellFillStyleThinDiagonalStrip", QStringLiteral("Thin Diagonal Strip")};
const hxResourceString shxCellFillStyleThinHorzCrossHatch{"shxCellFillStyleThinHorzCrossHatch", QStringLiteral("Thin Horizontal Crosshatch")};
const hxResourceString shxCellFillStyleThinHorzStrip{"shxCellFillStyleThinHorzStrip", QStringLiteral("Thin Horizontal Strip")};
const hxResourceString shxCellFillStyleThinRevDiagonalStrip{"shxCellFillStyleThinRevDiagonalStrip", QStringLiteral("Thin Reverse Diagonal Strip")};
const hxResourceString shxCellFillStyleThinVertStrip{"shxCellFillStyleThinVertStrip", QStringLiteral("Thin Vertical Strip")};
const hxResourceString shxCellFillStyleVertStrip{"shxCellFillStyleVertStrip", QStringLiteral("Vertical Strip")};

// Font styles
const hxResourceString shxFontStyleBold{"shxFontStyleBold", QStringLiteral("Bold")};
const hxResourceString shxFontStyleBoldItalic{"shxFontStyleBoldItalic", QStringLiteral("Bold Italic")};
const hxResourceString shxFontStyleItalic{"shxFontStyleItalic", QStringLiteral("Italic")};
const hxResourceString shxFontStyleRegular{"shxFontStyleRegular", QStringLiteral("Regular")};
const hxResourceString shxFontStyleStrikeOut{"shxFontStyleStrikeOut", QStringLiteral("Strike Out")};
const hxResourceString shxFontStyleUnderline{"shxFontStyleUnderline", QStringLiteral("Underline")};

// Format Cells
const hxResourceString shxFormatCellsDialogAuto{"shxFormatCellsDialogAuto", QStringLiteral("Automatic")};
const hxResourceString shxFormatCellsDialogBackgroundColor{"shxFormatCellsDialogBackgroundColor", QStringLiteral("Background &color:")};
const hxResourceString shxFormatCellsDialogBorder{"shxFormatCellsDialogBorder", QStringLiteral("Border")};
const hxResourceString shxFormatCellsDialogBorderInside{"shxFormatCellsDialogBorderInside", QStringLiteral("&Inside")};
const hxResourceString shxFormatCellsDialogBorderLine{"shxFormatCellsDialogBorderLine", QStringLiteral("Line")};
const hxResourceString shxFormatCellsDialogBorderLineColor{"shxFormatCellsDialogBorderLineColor", QStringLiteral("&Color:")};
const hxResourceString shxFormatCellsDialogBorderLineStyle{"shxFormatCellsDialogBorderLineStyle", QStringLiteral("&Style:")};
const hxResourceString shxFormatCellsDialogBorderNone{"shxFormatCellsDialogBorderNone", QStringLiteral("&None")};
const hxResourceString shxFormatCellsDialogBorderOutline{"shxFormatCellsDialogBorderOutline", QStringLiteral("&Outline")};
const hxResourceString shxFormatCellsDialogBorderPresets{"shxFormatCellsDialogBorderPresets", QStringLiteral("Presets")};
const hxResourceString shxFormatCellsDialogBordersHint{"shxFormatCellsDialogBordersHint", QStringLiteral("The selected border style can be applied by clicking the presets, preview diagram or the buttons above.")};
const hxResourceString shxFormatCellsDialogButtonCancel{"shxFormatCellsDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxFormatCellsDialogButtonColorAuto{"shxFormatCellsDialogButtonColorAuto", QStringLiteral("Auto")};
const hxResourceString shxFormatCellsDialogButtonOK{"shxFormatCellsDialogButtonOK", QStringLiteral("OK")};
const hxResourceString shxFormatCellsDialogFont{"shxFormatCellsDialogFont", QStringLiteral("Font")};
const hxResourceString shxFormatCellsDialogButtonResetFont{"shxFormatCellsDialogButtonResetFont", QStringLiteral("&Reset")};
const hxResourceString shxFormatCellsDialogCaption{"shxFormatCellsDialogCaption", QStringLiteral("Format Cells")};
const hxResourceString shxFormatCellsDialogCategory{"shxFormatCellsDialogCategory", QStringLiteral("&Category:")};
const hxResourceString shxFormatCellsDialogCategoryAccounting{"shxFormatCellsDialogCategoryAccounting", QStringLiteral("Accounting")};
const hxResourceString shxFormatCellsDialogCategoryAccountingDescription{"shxFormatCellsDialogCategoryAccountingDescription", QStringLiteral("Accounting formats line up the currency symbols and decimal points in a column.")};
const hxResourceString shxFormatCellsDialogCategoryCurrency{"shxFormatCellsDialogCategoryCurrency", QStringLiteral("Currency")};
const hxResourceString shxFormatCellsDialogCategoryCurrencyDescription{"shxFormatCellsDialogCategoryCurrencyDescription", QStringLiteral("Currency formats are used for general monetary values. Use Accounting formats to align decimal points in a column.")};
const hxResourceString shxFormatCellsDialogCategoryCustom{"shxFormatCellsDialogCategoryCustom", QStringLiteral("Custom")};
const hxResourceString shxFormatCellsDialogCategoryCustomDescription{"shxFormatCellsDialogCategoryCustomDescription", QStringLiteral("Type the number format code, using one of the existing codes as a starting point.")};
const hxResourceString shxFormatCellsDialogCategoryDate{"shxFormatCellsDialogCategoryDate", QStringLiteral("Date")};
const hxResourceString shxFormatCellsDialogCategoryDateDescription{"shxFormatCellsDialogCategoryDateDescription", QStringLiteral("Date formats display date and time serial numbers as date values.")};
const hxResourceString shxFormatCellsDialogCategoryDateNote{"shxFormatCellsDialogCategoryDateNote", QStringLiteral("Date formats that begin with an asterisk (*) respond to changes in regional date and time settings that are specified for the operation system.")};
const hxResourceString shxFormatCellsDialogCategoryFraction{"shxFormatCellsDialogCategoryFraction", QStringLiteral("Fraction")};
const hxResourceString shxFormatCellsDialogCategoryGeneral{"shxFormatCellsDialogCategoryGeneral", QStringLiteral("General")};
const hxResourceString shxFormatCellsDialogCategoryGeneralNotes{"shxFormatCellsDialogCategoryGeneralNotes", QStringLiteral("General format cells have no specific number format.")};
const hxResourceString shxFormatCellsDialogCategoryNumber{"shxFormatCellsDialogCategoryNumber", QStringLiteral("Number")};
const hxResourceString shxFormatCellsDialogCategoryNumberDescription{"shxFormatCellsDialogCategoryNumberDescription", QStringLiteral("Number is used for general display of numbers. Currency and Accounting offer specialized formatting for monetary values.")};
const hxResourceString shxFormatCellsDialogCategoryPercentage{"shxFormatCellsDialogCategoryPercentage", QStringLiteral("Percentage")};
const hxResourceString shxFormatCellsDialogCategoryPercentageDescription{"shxFormatCellsDialogCategoryPercentageDescription", QStringLiteral("Percentage formats multiply the cell value by 100 and display the result with a percent symbol.")};
const hxResourceString shxFormatCellsDialogCategoryScientific{"shxFormatCellsDialogCategoryScientific", QStringLiteral("Scientific")};
const hxResourceString shxFormatCellsDialogCategoryText{"shxFormatCellsDialogCategoryText", QStringLiteral("Text")};
const hxResourceString shxFormatCellsDialogCategoryTextNotes{"shxFormatCellsDialogCategoryTextNotes", QStringLiteral("Text format cells are treated as text even when a number is in the cell. The cell is displayed exactly as entered.")};
const hxResourceString shxFormatCellsDialogCategoryTime{"shxFormatCellsDialogCategoryTime", QStringLiteral("Time")};
const hxResourceString shxFormatCellsDialogCategoryTimeDescription{"shxFormatCellsDialogCategoryTimeDescription", QStringLiteral("Time formats display date and time serial numbers as date values.")};
const hxResourceString shxFormatCellsDialogCustomCode{"shxFormatCellsDialogCustomCode", QStringLiteral("&Type:")};
const hxResourceString shxFormatCellsDialogDecimalPlaces{"shxFormatCellsDialogDecimalPlaces", QStringLiteral("&Decimal places:")};
const hxResourceString shxFormatCellsDialogFill{"shxFormatCellsDialogFill", QStringLiteral("Fill")};
const hxResourceString shxFormatCellsDialogFillSample{"shxFormatCellsDialogFillSample", QStringLiteral("Sample")};
const hxResourceString shxFormatCellsDialogFontColor{"shxFormatCellsDialogFontColor", QStringLiteral("&Color:")};
const hxResourceString shxFormatCellsDialogFontName{"shxFormatCellsDialogFontName", QStringLiteral("&Font:")};
const hxResourceString shxFormatCellsDialogFontNotInstalled{"shxFormatCellsDialogFontNotInstalled", QStringLiteral("This font is not installed on the system. The closest available font will be used for printing.")};
const hxResourceString shxFormatCellsDialogFontPreview{"shxFormatCellsDialogFontPreview", QStringLiteral("Preview")};
const hxResourceString shxFormatCellsDialogFontPrintNotes{"shxFormatCellsDialogFontPrintNotes", QStringLiteral("This is a TrueType font. The same font will be used on both your printer and your screen.")};
const hxResourceString shxFormatCellsDialogFontSize{"shxFormatCellsDialogFontSize", QStringLiteral("&Size:")};
const hxResourceString shxFormatCellsDialogFontStrikethrough{"shxFormatCellsDialogFontStrikethrough", QStringLiteral("Stri&kethrough")};
const hxResourceString shxFormatCellsDialogFontStyle{"shxFormatCellsDialogFontStyle", QStringLiteral("F&ont style:")};
const hxResourceString shxFormatCellsDialogFontUnderline{"shxFormatCellsDialogFontUnderline", QStringLiteral("&Underline:")};
const hxResourceString shxFormatCellsDialogGroupFontEffects{"shxFormatCellsDialogGroupFontEffects", QStringLiteral("Effects")};
const hxResourceString shxFormatCellsDialogGroupNumber{"shxFormatCellsDialogGroupNumber", QStringLiteral("Number")};
const hxResourceString shxFormatCellsDialogGroupTextAlignment{"shxFormatCellsDialogGroupTextAlignment", QStringLiteral("Alignment")};
const hxResourceString shxFormatCellsDialogHidden{"shxFormatCellsDialogHidden", QStringLiteral("H&idden")};
const hxResourceString shxFormatCellsDialogLocked{"shxFormatCellsDialogLocked", QStringLiteral("&Locked")};
const hxResourceString shxFormatCellsDialogMergeCells{"shxFormatCellsDialogMergeCells", QStringLiteral("&Merge cells")};
const hxResourceString shxFormatCellsDialogMoreColors{"shxFormatCellsDialogMoreColors", QStringLiteral("&More colors...")};
const hxResourceString shxFormatCellsDialogNoColor{"shxFormatCellsDialogNoColor", QStringLiteral("No color")};
const hxResourceString shxFormatCellsDialogNone{"shxFormatCellsDialogNone", QStringLiteral("None")};
const hxResourceString shxFormatCellsDialogNumberFormatTemplates{"shxFormatCellsDialogNumberFormatTemplates", QStringLiteral("&Type:")};
const hxResourceString shxFormatCellsDialogPatternColor{"shxFormatCellsDialogPatternColor", QStringLiteral("P&attern color:")};
const hxResourceString shxFormatCellsDialogPatternStyle{"shxFormatCellsDialogPatternStyle", QStringLiteral("&Pattern style:")};
const hxResourceString shxFormatCellsDialogPreviewText{"shxFormatCellsDialogPreviewText", QStringLiteral("Text")};
const hxResourceString shxFormatCellsDialogProtection{"shxFormatCellsDialogProtection", QStringLiteral("Protection")};
const hxResourceString shxFormatCellsDialogProtectionNotes{"shxFormatCellsDialogProtectionNotes", QStringLiteral("Locking cells or hiding formulas has no effect until you protect the worksheet.")};
const hxResourceString shxFormatCellsDialogSample{"shxFormatCellsDialogSample", QStringLiteral("Sample")};
const hxResourceString shxFormatCellsDialogShrinkToFit{"shxFormatCellsDialogShrinkToFit", QStringLiteral("Shrin&k to fit")};
const hxResourceString shxFormatCellsDialogTextAlignHorz{"shxFormatCellsDialogTextAlignHorz", QStringLiteral("&Horizontal:")};
const hxResourceString shxFormatCellsDialogTextAlignHorzIndent{"shxFormatCellsDialogTextAlignHorzIndent", QStringLiteral("&Indent:")};
const hxResourceString shxFormatCellsDialogTextAlignment{"shxFormatCellsDialogTextAlignment", QStringLiteral("Text alignment")};
const hxResourceString shxFormatCellsDialogTextAlignVert{"shxFormatCellsDialogTextAlignVert", QStringLiteral("&Vertical:")};
const hxResourceString shxFormatCellsDialogTextControl{"shxFormatCellsDialogTextControl", QStringLiteral("Text control")};
const hxResourceString shxFormatCellsDialogUnderlineNone{"shxFormatCellsDialogUnderlineNone", QStringLiteral("None")};
const hxResourceString shxFormatCellsDialogUnderlineSingle{"shxFormatCellsDialogUnderlineSingle", QStringLiteral("Single")};
const hxResourceString shxFormatCellsDialogUseThousandSeparator{"shxFormatCellsDialogUseThousandSeparator", QStringLiteral("&Use 1000 Separator (%s)")};
const hxResourceString shxFormatCellsDialogWrapText{"shxFormatCellsDialogWrapText", QStringLiteral("&Wrap text")};

// Horizontal alignments
const hxResourceString shxHorzAlignCenter{"shxHorzAlignCenter", QStringLiteral("Center")};
const hxResourceString shxHorzAlignDistributed{"shxHorzAlignDistributed", QStringLiteral("Distributed (Indent)")};
const hxResourceString shxHorzAlignFill{"shxHorzAlignFill", QStringLiteral("Fill")};
const hxResourceString shxHorzAlignGeneral{"shxHorzAlignGeneral", QStringLiteral("General")};
const hxResourceString shxHorzAlignJustify{"shxHorzAlignJustify", QStringLiteral("Justify")};
const hxResourceString shxHorzAlignLeft{"shxHorzAlignLeft", QStringLiteral("Left (Indent)")};
const hxResourceString shxHorzAlignRight{"shxHorzAlignRight", QStringLiteral("Right (Indent)")};

// Vertical alignments
const hxResourceString shxVertAlignBottom{"shxVertAlignBottom", QStringLiteral("Bottom")};
const hxResourceString shxVertAlignCenter{"shxVertAlignCenter", QStringLiteral("Center")};
const hxResourceString shxVertAlignDistributed{"shxVertAlignDistributed", QStringLiteral("Distributed")};
const hxResourceString shxVertAlignJustify{"shxVertAlignJustify", QStringLiteral("Justify")};
const hxResourceString shxVertAlignTop{"shxVertAlignTop", QStringLiteral("Top")};

// Conditional formatting rules manager
const hxResourceString shxConditionalFormattingRulesManagerDialogCaption{"shxConditionalFormattingRulesManagerDialogCaption", QStringLiteral("Conditional Formatting Rules Manager")};
const hxResourceString shxConditionalFormattingRulesManagerDialogDisplayMode{"shxConditionalFormattingRulesManagerDialogDisplayMode", QStringLiteral("Display mode")};
const hxResourceString shxConditionalFormattingRulesManagerDialogDisplayModeSelectedArea{"shxConditionalFormattingRulesManagerDialogDisplayModeSelectedArea", QStringLiteral("Display mode selected area")};
const hxResourceString shxConditionalFormattingRulesManagerDialogDisplayModeSheet{"shxConditionalFormattingRulesManagerDialogDisplayModeSheet", QStringLiteral("Display mode sheet")};
const hxResourceString shxConditionalFormattingRulesManagerDialogDisplayModeAll{"shxConditionalFormattingRulesManagerDialogDisplayModeAll", QStringLiteral("Display mode all")};
const hxResourceString shxConditionalFormattingRulesManagerDialogActionClone{"shxConditionalFormattingRulesManagerDialogActionClone", QStringLiteral("Action clone")};
const hxResourceString shxConditionalFormattingRulesManagerDialogActionCreate{"shxConditionalFormattingRulesManagerDialogActionCreate", QStringLiteral("Action create")};
const hxResourceString shxConditionalFormattingRulesManagerDialogActionDelete{"shxConditionalFormattingRulesManagerDialogActionDelete", QStringLiteral("Action delete")};
const hxResourceString shxConditionalFormattingRulesManagerDialogActionEdit{"shxConditionalFormattingRulesManagerDialogActionEdit", QStringLiteral("Action edit")};
const hxResourceString shxConditionalFormattingRulesManagerDialogActionMoveDown{"shxConditionalFormattingRulesManagerDialogActionMoveDown", QStringLiteral("Action move down")};
const hxResourceString shxConditionalFormattingRulesManagerDialogActionMoveUp{"shxConditionalFormattingRulesManagerDialogActionMoveUp", QStringLiteral("Action move up")};
const hxResourceString shxConditionalFormattingRulesManagerDialogColumnArea{"shxConditionalFormattingRulesManagerDialogColumnArea", QStringLiteral("Column area")};
const hxResourceString shxConditionalFormattingRulesManagerDialogColumnFormat{"shxConditionalFormattingRulesManagerDialogColumnFormat", QStringLiteral("Column format")};
const hxResourceString shxConditionalFormattingRulesManagerDialogColumnName{"shxConditionalFormattingRulesManagerDialogColumnName", QStringLiteral("Rule (applied in order shown)")};
const hxResourceString shxConditionalFormattingRulesManagerDialogColumnStopIfTrue{"shxConditionalFormattingRulesManagerDialogColumnStopIfTrue", QStringLiteral("Column stop if true")};
const hxResourceString shxConditionalFormattingRulesManagerDialogColumnApplyToTheRecord{"shxConditionalFormattingRulesManagerDialogColumnApplyToTheRecord", QStringLiteral("Column apply to the record")};
const hxResourceString shxConditionalFormattingRulesManagerDialogButtonApply{"shxConditionalFormattingRulesManagerDialogButtonApply", QStringLiteral("Apply")};
const hxResourceString shxConditionalFormattingRulesManagerDialogButtonCancel{"shxConditionalFormattingRulesManagerDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxConditionalFormattingRulesManagerDialogButtonOk{"shxConditionalFormattingRulesManagerDialogButtonOk", QStringLiteral("OK")};

// Data bar style editor
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogAxis{"shxConditionalFormattingDataBarRuleStyleEditDialogAxis", QStringLiteral("Axis")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogAxisAuto{"shxConditionalFormattingDataBarRuleStyleEditDialogAxisAuto", QStringLiteral("A&utomatic (display at variable position based on negative values)")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogAxisColor{"shxConditionalFormattingDataBarRuleStyleEditDialogAxisColor", QStringLiteral("Axis color")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogAxisMidpoint{"shxConditionalFormattingDataBarRuleStyleEditDialogAxisMidpoint", QStringLiteral("Axis midpoint")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogAxisNone{"shxConditionalFormattingDataBarRuleStyleEditDialogAxisNone", QStringLiteral("Non&e (show negative value bars in same direction as positive)")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogBarDirection{"shxConditionalFormattingDataBarRuleStyleEditDialogBarDirection", QStringLiteral("Bar direction")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionAuto{"shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionAuto", QStringLiteral("Bar direction auto")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionLeftToRight{"shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionLeftToRight", QStringLiteral("Bar direction left to right")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionRightToLeft{"shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionRightToLeft", QStringLiteral("Bar direction right to left")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogBordersNone{"shxConditionalFormattingDataBarRuleStyleEditDialogBordersNone", QStringLiteral("Borders none")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogBordersSolid{"shxConditionalFormattingDataBarRuleStyleEditDialogBordersSolid", QStringLiteral("Borders solid")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogButtonCancel{"shxConditionalFormattingDataBarRuleStyleEditDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogButtonOk{"shxConditionalFormattingDataBarRuleStyleEditDialogButtonOk", QStringLiteral("OK")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogCaption{"shxConditionalFormattingDataBarRuleStyleEditDialogCaption", QStringLiteral("Data Bar Rule Style Settings")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogCommon{"shxConditionalFormattingDataBarRuleStyleEditDialogCommon", QStringLiteral("Common")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogFillModeGradient{"shxConditionalFormattingDataBarRuleStyleEditDialogFillModeGradient", QStringLiteral("Fill mode gradient")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogFillModeSolid{"shxConditionalFormattingDataBarRuleStyleEditDialogFillModeSolid", QStringLiteral("Fill mode solid")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogFillMode{"shxConditionalFormattingDataBarRuleStyleEditDialogFillMode", QStringLiteral("Fill mode")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBar{"shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBar", QStringLiteral("Negative bar")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarBorderColor{"shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarBorderColor", QStringLiteral("Negative bar border color")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarBorderColorAuto{"shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarBorderColorAuto", QStringLiteral("Negative bar border color auto")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarColor{"shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarColor", QStringLiteral("Negative bar color")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarColorAuto{"shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarColorAuto", QStringLiteral("Negative bar color auto")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBar{"shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBar", QStringLiteral("Positive bar")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarBorderColor{"shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarBorderColor", QStringLiteral("Positive bar border color")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarBorderStyle{"shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarBorderStyle", QStringLiteral("Positive bar border style")};
const hxResourceString shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarColor{"shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarColor", QStringLiteral("Positive bar color")};

// Conditional formatting rule editor
const hxResourceString shxConditionalFormattingRuleEditDialogReverseIconOrder{"shxConditionalFormattingRuleEditDialogReverseIconOrder", QStringLiteral("Reverse icon order")};
const hxResourceString shxConditionalFormattingRuleEditDialogShowBarOnly{"shxConditionalFormattingRuleEditDialogShowBarOnly", QStringLiteral("Show bar only")};
const hxResourceString shxConditionalFormattingRuleEditDialogShowIconOnly{"shxConditionalFormattingRuleEditDialogShowIconOnly", QStringLiteral("Show icon only")};
const hxResourceString shxConditionalFormattingRuleEditDialogAnd{"shxConditionalFormattingRuleEditDialogAnd", QStringLiteral("And")};
const hxResourceString shxConditionalFormattingRuleEditDialogButtonCancel{"shxConditionalFormattingRuleEditDialogButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxConditionalFormattingRuleEditDialogButtonFormat{"shxConditionalFormattingRuleEditDialogButtonFormat", QStringLiteral("Format")};
const hxResourceString shxConditionalFormattingRuleEditDialogButtonOk{"shxConditionalFormattingRuleEditDialogButtonOk", QStringLiteral("OK")};
const hxResourceString shxConditionalFormattingRuleEditDialogCaption{"shxConditionalFormattingRuleEditDialogCaption", QStringLiteral("Edit Formatting Rule")};
const hxResourceString shxConditionalFormattingRuleEditDialogWhenValueIs{"shxConditionalFormattingRuleEditDialogWhenValueIs", QStringLiteral("When value is")};
const hxResourceString shxConditionalFormattingRuleEditDialogWhenValueLess{"shxConditionalFormattingRuleEditDialogWhenValueLess", QStringLiteral("when value < %s")};
const hxResourceString shxConditionalFormattingRuleEditDialogWhenValueLessAnd{"shxConditionalFormattingRuleEditDialogWhenValueLessAnd", QStringLiteral("when value < %s and")};
const hxResourceString shxConditionalFormattingRuleEditDialogWhenValueLessOrEqual{"shxConditionalFormattingRuleEditDialogWhenValueLessOrEqual", QStringLiteral("when value <= %s")};
const hxResourceString shxConditionalFormattingRuleEditDialogWhenValueLessOrEqualAnd{"shxConditionalFormattingRuleEditDialogWhenValueLessOrEqualAnd", QStringLiteral("when value <= %s and")};
const hxResourceString shxConditionalFormattingRuleEditDialogIconStyle{"shxConditionalFormattingRuleEditDialogIconStyle", QStringLiteral("Icon style")};
const hxResourceString shxConditionalFormattingRuleEditDialogPercentsOfSelectedRange{"shxConditionalFormattingRuleEditDialogPercentsOfSelectedRange", QStringLiteral("Percents of selected range")};
const hxResourceString shxConditionalFormattingRuleEditDialogPreview{"shxConditionalFormattingRuleEditDialogPreview", QStringLiteral("Preview")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleType{"shxConditionalFormattingRuleEditDialogRuleType", QStringLiteral("Rule type")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleDescriptionAboveOrBelowAverage{"shxConditionalFormattingRuleEditDialogRuleDescriptionAboveOrBelowAverage", QStringLiteral("Rule description above or below average")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleDescriptionCellIs{"shxConditionalFormattingRuleEditDialogRuleDescriptionCellIs", QStringLiteral("Rule description cell is")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleDescriptionExpression{"shxConditionalFormattingRuleEditDialogRuleDescriptionExpression", QStringLiteral("Rule description expression")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleDescriptionIconSet{"shxConditionalFormattingRuleEditDialogRuleDescriptionIconSet", QStringLiteral("Rule description icon set")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleDescriptionTopBottomValues{"shxConditionalFormattingRuleEditDialogRuleDescriptionTopBottomValues", QStringLiteral("Rule description top bottom values")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameAboveOrBelowAverage{"shxConditionalFormattingRuleEditDialogRuleNameAboveOrBelowAverage", QStringLiteral("Rule name above or below average")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameCellIs{"shxConditionalFormattingRuleEditDialogRuleNameCellIs", QStringLiteral("Rule name cell is")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameDataBar{"shxConditionalFormattingRuleEditDialogRuleNameDataBar", QStringLiteral("Rule name data bar")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameDuplicateValues{"shxConditionalFormattingRuleEditDialogRuleNameDuplicateValues", QStringLiteral("Rule name duplicate values")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameExpression{"shxConditionalFormattingRuleEditDialogRuleNameExpression", QStringLiteral("Rule name expression")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameUniqueValues{"shxConditionalFormattingRuleEditDialogRuleNameUniqueValues", QStringLiteral("Rule name unique values")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameTopBottomValues{"shxConditionalFormattingRuleEditDialogRuleNameTopBottomValues", QStringLiteral("Rule name top bottom values")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameIconSet{"shxConditionalFormattingRuleEditDialogRuleNameIconSet", QStringLiteral("Rule name icon set")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameThreeColorScale{"shxConditionalFormattingRuleEditDialogRuleNameThreeColorScale", QStringLiteral("Rule name three color scale")};
const hxResourceString shxConditionalFormattingRuleEditDialogRuleNameTwoColorScale{"shxConditionalFormattingRuleEditDialogRuleNameTwoColorScale", QStringLiteral("Rule name two color scale")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleMaxStop{"shxConditionalFormattingRuleEditDialogScaleMaxStop", QStringLiteral("Scale max stop")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleMidStop{"shxConditionalFormattingRuleEditDialogScaleMidStop", QStringLiteral("Scale mid stop")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleMinStop{"shxConditionalFormattingRuleEditDialogScaleMinStop", QStringLiteral("Scale min stop")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleValueTypeFormula{"shxConditionalFormattingRuleEditDialogScaleValueTypeFormula", QStringLiteral("Scale value type formula")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleValueTypeHighestValue{"shxConditionalFormattingRuleEditDialogScaleValueTypeHighestValue", QStringLiteral("Scale value type highest value")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleValueTypeLowestValue{"shxConditionalFormattingRuleEditDialogScaleValueTypeLowestValue", QStringLiteral("Scale value type lowest value")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleValueTypePercent{"shxConditionalFormattingRuleEditDialogScaleValueTypePercent", QStringLiteral("Scale value type percent")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleValueTypePercentile{"shxConditionalFormattingRuleEditDialogScaleValueTypePercentile", QStringLiteral("Scale value type percentile")};
const hxResourceString shxConditionalFormattingRuleEditDialogScaleValueTypeValue{"shxConditionalFormattingRuleEditDialogScaleValueTypeValue", QStringLiteral("Scale value type value")};
const hxResourceString shxConditionalFormattingRuleEditDialogErrorInvalidExpression{"shxConditionalFormattingRuleEditDialogErrorInvalidExpression", QStringLiteral("One or more expressions are incorrect")};
const hxResourceString shxConditionalFormattingRuleEditDialogErrorIncorrectStopsOrder{"shxConditionalFormattingRuleEditDialogErrorIncorrectStopsOrder", QStringLiteral("The order of stops is incorrect")};

// Expression editor
const hxResourceString shxExpressionEditorButtonOK{"shxExpressionEditorButtonOK", QStringLiteral("OK")};
const hxResourceString shxExpressionEditorButtonCancel{"shxExpressionEditorButtonCancel", QStringLiteral("Cancel")};
const hxResourceString shxExpressionEditorCaption{"shxExpressionEditorCaption", QStringLiteral("Expression Editor")};
const hxResourceString shxExpressionEditorFieldsCategoryCaption{"shxExpressionEditorFieldsCategoryCaption", QStringLiteral("Fields category caption")};
const hxResourceString shxExpressionEditorConstantsCategoryCaption{"shxExpressionEditorConstantsCategoryCaption", QStringLiteral("Constants category caption")};
const hxResourceString shxExpressionEditorOperatorsCategoryCaption{"shxExpressionEditorOperatorsCategoryCaption", QStringLiteral("Operators category caption")};
const hxResourceString shxExpressionEditorFunctionGroupsCategoryCaption{"shxExpressionEditorFunctionGroupsCategoryCaption", QStringLiteral("Function groups category caption")};
const hxResourceString shxExpressionEditorFieldDescription{"shxExpressionEditorFieldDescription", QStringLiteral("%s %s")};
const hxResourceString shxExpressionEditorFilterTextHint{"shxExpressionEditorFilterTextHint", QStringLiteral("Filter text hint")};
const hxResourceString shxExpressionEditorNoSuggestions{"shxExpressionEditorNoSuggestions", QStringLiteral("No suggestions")};
const hxResourceString shxExpressionEditorOperatorAddDescription{"shxExpressionEditorOperatorAddDescription", QStringLiteral("Addition")};
const hxResourceString shxExpressionEditorOperatorSubDescription{"shxExpressionEditorOperatorSubDescription", QStringLiteral("Subtraction")};
const hxResourceString shxExpressionEditorOperatorMulDescription{"shxExpressionEditorOperatorMulDescription", QStringLiteral("Multiplication")};
const hxResourceString shxExpressionEditorOperatorDivDescription{"shxExpressionEditorOperatorDivDescription", QStringLiteral("Division")};
const hxResourceString shxExpressionEditorOperatorPowerDescription{"shxExpressionEditorOperatorPowerDescription", QStringLiteral("Power")};
const hxResourceString shxExpressionEditorOperatorConcatDescription{"shxExpressionEditorOperatorConcatDescription", QStringLiteral("Concatenation")};
const hxResourceString shxExpressionEditorOperatorLTDescription{"shxExpressionEditorOperatorLTDescription", QStringLiteral("Less than")};
const hxResourceString shxExpressionEditorOperatorLEDescription{"shxExpressionEditorOperatorLEDescription", QStringLiteral("Less than or equal to")};
const hxResourceString shxExpressionEditorOperatorEQDescription{"shxExpressionEditorOperatorEQDescription", QStringLiteral("Equal to")};
const hxResourceString shxExpressionEditorOperatorGEDescription{"shxExpressionEditorOperatorGEDescription", QStringLiteral("Greater than or equal to")};
const hxResourceString shxExpressionEditorOperatorGTDescription{"shxExpressionEditorOperatorGTDescription", QStringLiteral("Greater than")};
const hxResourceString shxExpressionEditorOperatorNEDescription{"shxExpressionEditorOperatorNEDescription", QStringLiteral("Not equal to")};
const hxResourceString shxExpressionEditorOperatorPercentDescription{"shxExpressionEditorOperatorPercentDescription", QStringLiteral("Percent")};
const hxResourceString shxExpressionEditorMissingClosingFieldMark{"shxExpressionEditorMissingClosingFieldMark", QStringLiteral("Field names should be enclosed in []")};
const hxResourceString shxExpressionEditorMissingClosingStringMark{"shxExpressionEditorMissingClosingStringMark", QStringLiteral("Strings should be enclosed in single or double quotes")};
const hxResourceString shxExpressionEditorSyntaxError{"shxExpressionEditorSyntaxError", QStringLiteral("Syntax error")};
const hxResourceString shxExpressionEditorUnknownField{"shxExpressionEditorUnknownField", QStringLiteral("Unknown field")};
const hxResourceString shxExpressionEditorUnknownFunction{"shxExpressionEditorUnknownFunction", QStringLiteral("Unknown function")};
const hxResourceString shxExpressionEditorInvalidExpressionExceptionText{"shxExpressionEditorInvalidExpressionExceptionText", QStringLiteral("Invalid expression.")};
const hxResourceString shxExpressionEditorUnknownFieldOrFunctionConfirmation{"shxExpressionEditorUnknownFieldOrFunctionConfirmation", QStringLiteral("The expression contains a reference to an unknown field or function. Save changes?")};
const hxResourceString shxExpressionEditorCloseDialogConfirmation{"shxExpressionEditorCloseDialogConfirmation", QStringLiteral("The expression was modified. Save changes?")};


void hxSpreadSheetAddDialogsResourceStrings(ThxProductResourceStrings& AProduct)
{
  static const hxResourceString* const Texts[] = {
    // Pen styles
    &shxPenStyleDash,
    &shxPenStyleDashDot,
    &shxPenStyleDashDotDot,
    &shxPenStyleDot,
    &shxPenStyleSolid,
    // Cells modification
    &shxCellsModificationDialogButtonOK,
    &shxCellsModificationDialogButtonCancel,
    &shxCellsModificationDialogInsertCaption,
    &shxCellsModificationDialogDeleteCaption,
    &shxShiftCellsDown,
    &shxShiftCellsLeft,
    &shxShiftCellsRight,
    &shxShiftCellsUp,
    &shxShiftColumn,
    &shxShiftRow,
    // Container customization
    &shxContainerCustomizationDialogCaption,
    &shxContainerCustomizationDialogButtonAdd,
    &shxContainerCustomizationDialogButtonCancel,
    &shxContainerCustomizationDialogButtonColor,
    &shxContainerCustomizationDialogButtonLoad,
    &shxContainerCustomizationDialogButtonOK,
    &shxContainerCustomizationDialogButtonRemove,
    &shxContainerCustomizationDialogButtonSave,
    &shxContainerCustomizationDialogReset,
    &shxContainerCustomizationDialogDirection,
    &shxContainerCustomizationDialogGradientFill,
    &shxContainerCustomizationDialogGroupFill,
    &shxContainerCustomizationDialogNoFill,
    &shxContainerCustomizationDialogSolidFill,
    &shxContainerCustomizationDialogStops,
    &shxContainerCustomizationDialogTextureFill,
    &shxContainerCustomizationDialogGradientLine,
    &shxContainerCustomizationDialogLine,
    &shxContainerCustomizationDialogLineStyle,
    &shxContainerCustomizationDialogLineWidth,
    &shxContainerCustomizationDialogNoLine,
    &shxContainerCustomizationDialogSolidLine,
    &shxContainerCustomizationDialogGroupProperties,
    &shxContainerCustomizationDialogPositioning,
    &shxContainerCustomizationDialogAbsolute,
    &shxContainerCustomizationDialogOneCells,
    &shxContainerCustomizationDialogTwoCells,
    &shxContainerCustomizationDialogCropBottom,
    &shxContainerCustomizationDialogCropFrom,
    &shxContainerCustomizationDialogCropLeft,
    &shxContainerCustomizationDialogCropRight,
    &shxContainerCustomizationDialogCropTop,
    &shxContainerCustomizationDialogGroupSize,
    &shxContainerCustomizationDialogHeight,
    &shxContainerCustomizationDialogLockAspectRatio,
    &shxContainerCustomizationDialogOriginalSize,
    &shxContainerCustomizationDialogOriginalSizeFormatString,
    &shxContainerCustomizationDialogRelativeToPictureSize,
    &shxContainerCustomizationDialogRotation,
    &shxContainerCustomizationDialogScale,
    &shxContainerCustomizationDialogScaleHeight,
    &shxContainerCustomizationDialogScaleWidth,
    &shxContainerCustomizationDialogSize,
    &shxContainerCustomizationDialogSizeAndRotate,
    &shxContainerCustomizationDialogWidth,
    &shxContainerCustomizationDialogTextButtonFont,
    &shxContainerCustomizationDialogTextCaption,
    &shxContainerCustomizationDialogTextBoxCaption,
    &shxContainerCustomizationDialogTextBoxAlignment,
    &shxContainerCustomizationDialogTextBoxAlignmentBottom,
    &shxContainerCustomizationDialogTextBoxAlignmentCenter,
    &shxContainerCustomizationDialogTextBoxAlignmentLeft,
    &shxContainerCustomizationDialogTextBoxAlignmentRight,
    &shxContainerCustomizationDialogTextBoxAlignmentTop,
    &shxContainerCustomizationDialogTextBoxHorizontal,
    &shxContainerCustomizationDialogTextBoxVertical,
    &shxContainerCustomizationDialogTextBoxPadding,
    &shxContainerCustomizationDialogTextBoxPaddingLeft,
    &shxContainerCustomizationDialogTextBoxPaddingRight,
    &shxContainerCustomizationDialogTextBoxPaddingTop,
    &shxContainerCustomizationDialogTextBoxPaddingBottom,
    &shxContainerCustomizationDialogTextBoxAutoSize,
    &shxContainerCustomizationDialogTextBoxWordWrap,
    // Find and replace
    &shxFindAndReplaceDialogButtonClose,
    &shxFindAndReplaceDialogButtonFindAll,
    &shxFindAndReplaceDialogButtonFindNext,
    &shxFindAndReplaceDialogButtonReplace,
    &shxFindAndReplaceDialogButtonReplaceAll,
    &shxFindAndReplaceDialogCaption,
    &shxFindAndReplaceDialogColumnCellCaption,
    &shxFindAndReplaceDialogColumnFormulaCaption,
    &shxFindAndReplaceDialogColumnNameCaption,
    &shxFindAndReplaceDialogColumnSheetCaption,
    &shxFindAndReplaceDialogColumnValueCaption,
    &shxFindAndReplaceDialogFindMatchNotFound,
    &shxFindAndReplaceDialogFindTabCaption,
    &shxFindAndReplaceDialogFindWhat,
    &shxFindAndReplaceDialogLessOptions,
    &shxFindAndReplaceDialogLookIn,
    &shxFindAndReplaceDialogLookInFormulas,
    &shxFindAndReplaceDialogLookInValues,
    &shxFindAndReplaceDialogMatchCase,
    &shxFindAndReplaceDialogMatchEntireCell,
    &shxFindAndReplaceDialogMoreOptions,
    &shxFindAndReplaceDialogReplaceMatchNotFound,
    &shxFindAndReplaceDialogReplacementResult,
    &shxFindAndReplaceDialogReplaceTabCaption,
    &shxFindAndReplaceDialogReplaceWith,
    &shxFindAndReplaceDialogSearchMode,
    &shxFindAndReplaceDialogSearchModeByColumns,
    &shxFindAndReplaceDialogSearchModeByRows,
    &shxFindAndReplaceDialogStatusBarCellsFound,
    &shxFindAndReplaceDialogWithinRange,
    &shxFindAndReplaceDialogWithinRangeSheet,
    &shxFindAndReplaceDialogWithinRangeSpreadsheet,
    // Gradient modes
    &shxGradientModeBackwardDiagonal,
    &shxGradientModeForwardDiagonal,
    &shxGradientModeHorizontal,
    &shxGradientModeVertical,
    // Paste special
    &shxPasteSpecialDialogCaption,
    &shxPasteSpecialDialogButtonCancel,
    &shxPasteSpecialDialogButtonOK,
    &shxPasteSpecialDialogPasteFormat,
    &shxPasteSpecialDialogPasteOptions,
    &shxPasteSpecialDialogPasteValues,
    &shxPasteSpecialDialogPasteFormulas,
    &shxPasteSpecialDialogPasteComments,
    &shxPasteSpecialDialogPasteStyles,
    &shxPasteSpecialDialogPasteStylesAll,
    &shxPasteSpecialDialogPasteStylesNumberFormatting,
    &shxPasteSpecialDialogPasteColumnWidths,
    &shxPasteSpecialDialogPasteSkinBlanks,
    // Hyperlink editor
    &shxHyperlinkEditorInsertCaption,
    &shxHyperlinkEditorEditCaption,
    &shxHyperlinkEditorCancel,
    &shxHyperlinkEditorOK,
    &shxHyperlinkEditorRemoveLink,
    &shxHyperlinkEditorLinkTo,
    &shxHyperlinkEditorFileOrWebPageLink,
    &shxHyperlinkEditorPlaceInThisDocumentLink,
    &shxHyperlinkEditorEmailAddressLink,
    &shxHyperlinkEditorTextToDisplay,
    &shxHyperlinkEditorScreenTip,
    &shxHyperlinkEditorEmailAddress,
    &shxHyperlinkEditorAddress,
    &shxHyperlinkEditorSubject,
    &shxHyperlinkEditorCellReference,
    &shxHyperlinkEditorSelectPlace,
    &shxHyperlinkEditorCellReferenceNode,
    &shxHyperlinkEditorDefinedNamesNode,
    // Unhide sheet
    &shxUnhideSheetDialogCaption,
    &shxUnhideSheetDialogHiddenSheets,
    // Protect sheet
    &shxProtectSheetDialogCaption,
    &shxProtectSheetDialogButtonCancel,
    &shxProtectSheetDialogButtonOK,
    &shxProtectSheetDialogPassword,
    &shxProtectSheetDialogPermissions,
    &shxProtectSheetDialogProtect,
    &shxProtectSheetDialogAllowDeleteColumns,
    &shxProtectSheetDialogAllowDeleteRows,
    &shxProtectSheetDialogAllowResizeColumns,
    &shxProtectSheetDialogAllowEditContainers,
    &shxProtectSheetDialogAllowEditHyperlinks,
    &shxProtectSheetDialogAllowResizeRows,
    &shxProtectSheetDialogAllowFormatCells,
    &shxProtectSheetDialogAllowInsertColumns,
    &shxProtectSheetDialogAllowInsertRows,
    &shxProtectSheetDialogAllowSelectLockedCells,
    &shxProtectSheetDialogAllowSelectUnlockedCells,
    &shxProtectSheetDialogAllowSort,
    // Protect workbook
    &shxProtectWorkbookDialogCaption,
    &shxProtectWorkbookDialogButtonOK,
    &shxProtectWorkbookDialogButtonCancel,
    &shxProtectWorkbookDialogProtectionOptions,
    &shxProtectWorkbookDialogProtectStructure,
    &shxProtectWorkbookDialogPassword,
    // Page setup
    &shxPageSetupDialogAlignWithMargins,
    &shxPageSetupDialogBlackAndWhite,
    &shxPageSetupDialogButtonCancel,
    &shxPageSetupDialogButtonCustomHeaderFooter,
    &shxPageSetupDialogButtonOK,
    &shxPageSetupDialogButtonPrint,
    &shxPageSetupDialogButtonPrintPreview,
    &shxPageSetupDialogCaption,
    &shxPageSetupDialogCenterHorizontally,
    &shxPageSetupDialogCenterOnPage,
    &shxPageSetupDialogCenterVertically,
    &shxPageSetupDialogDownThenOver,
    &shxPageSetupDialogFooter,
    &shxPageSetupDialogHeader,
    &shxPageSetupDialogHeaderFooter,
    &shxPageSetupDialogMarginBottom,
    &shxPageSetupDialogMarginFooter,
    &shxPageSetupDialogMarginHeader,
    &shxPageSetupDialogMarginLeft,
    &shxPageSetupDialogMarginRight,
    &shxPageSetupDialogMargins,
    &shxPageSetupDialogMarginTop,
    &shxPageSetupDialogOverThenDown,
    &shxPageSetupDialogPage,
    &shxPageSetupDialogPageFirstPageNumber,
    &shxPageSetupDialogPageOrder,
    &shxPageSetupDialogPageOrientation,
    &shxPageSetupDialogPageOrientationLandscape,
    &shxPageSetupDialogPageOrientationPortrait,
    &shxPageSetupDialogPaperSize,
    &shxPageSetupDialogPrint,
    &shxPageSetupDialogPrintArea,
    &shxPageSetupDialogPrintCellErrorsMode,
    &shxPageSetupDialogPrintCellErrorsModeBlank,
    &shxPageSetupDialogPrintCellErrorsModeDash,
    &shxPageSetupDialogPrintCellErrorsModeDisplayed,
    &shxPageSetupDialogPrintCellErrorsModeNA,
    &shxPageSetupDialogPrintCommentsMode,
    &shxPageSetupDialogPrintCommentsModeAsDisplayed,
    &shxPageSetupDialogPrintCommentsModeAtEnd,
    &shxPageSetupDialogPrintCommentsModeNode,
    &shxPageSetupDialogPrintDraftQuality,
    &shxPageSetupDialogPrintGridlines,
    &shxPageSetupDialogPrintRowAndColumnHeadings,
    &shxPageSetupDialogPrintTitles,
    &shxPageSetupDialogPrintTitlesColumnsToRepeat,
    &shxPageSetupDialogPrintTitlesRowsToRepeat,
    &shxPageSetupDialogScaleWithDocument,
    &shxPageSetupDialogScaling,
    &shxPageSetupDialogScalingAdjustTo,
    &shxPageSetupDialogScalingAdjustToSuffix,
    &shxPageSetupDialogScalingFitTo,
    &shxPageSetupDialogScalingFitToPageTall,
    &shxPageSetupDialogScalingFitToPageWide,
    &shxPageSetupDialogTabSheetCaption,
    &shxPageSetupDialogUnitsInches,
    &shxPageSetupDialogUnitsMillimeters,
    // Page setup header and footer
    &shxPageSetupHeaderFooterDialogButtonCancel,
    &shxPageSetupHeaderFooterDialogButtonOK,
    &shxPageSetupHeaderFooterDialogCaption,
    &shxPageSetupHeaderFooterDialogCenterFooter,
    &shxPageSetupHeaderFooterDialogCenterHeader,
    &shxPageSetupHeaderFooterDialogDescription,
    &shxPageSetupHeaderFooterDialogLeftFooter,
    &shxPageSetupHeaderFooterDialogLeftHeader,
    &shxPageSetupHeaderFooterDialogRightFooter,
    &shxPageSetupHeaderFooterDialogRightHeader,
    &shxPageSetupHeaderFooterDialogHintInsertDate,
    &shxPageSetupHeaderFooterDialogHintInsertPageNumber,
    &shxPageSetupHeaderFooterDialogHintInsertPageTotal,
    &shxPageSetupHeaderFooterDialogHintInsertSheetName,
    &shxPageSetupHeaderFooterDialogHintInsertTime,
    // Insert function
    &shxInsertFunctionDialogCaption,
    &shxInsertFunctionDialogCategory,
    &shxInsertFunctionDialogCategoryAll,
    &shxInsertFunctionDialogFunctions,
    &shxInsertFunctionDialogSearchBoxTextHint,
    // Name manager
    &shxDefinedNameManagerDialogCaption,
    &shxDefinedNameManagerDialogColumnComment,
    &shxDefinedNameManagerDialogColumnName,
    &shxDefinedNameManagerDialogColumnReference,
    &shxDefinedNameManagerDialogColumnScope,
    &shxDefinedNameManagerDialogColumnValue,
    &shxDefinedNameManagerDialogButtonClose,
    &shxDefinedNameManagerDialogButtonDelete,
    &shxDefinedNameManagerDialogButtonEdit,
    &shxDefinedNameManagerDialogButtonNew,
    &shxDefinedNameManagerDialogRefersTo,
    &shxDefinedNameManagerDialogDeleteSelectedNameConfirmation,
    &shxDefinedNameManagerDialogDeleteSelectedNamesConfirmation,
    &shxDefinedNameManagerDialogSaveConfirmation,
    &shxDefinedNameManagerDialogWorkbook,
    // Name editor
    &shxDefinedNameEditorCaptionEditName,
    &shxDefinedNameEditorCaptionNewName,
    &shxDefinedNameEditorButtonCancel,
    &shxDefinedNameEditorButtonOK,
    &shxDefinedNameEditorComment,
    &shxDefinedNameEditorName,
    &shxDefinedNameEditorRefersTo,
    &shxDefinedNameEditorScope,
    // Create names from selection
    &shxCreateDefinedNameFromSelectionDialogCaption,
    &shxCreateDefinedNameFromSelectionDialogHeader,
    &shxCreateDefinedNameFromSelectionDialogLeftColumn,
    &shxCreateDefinedNameFromSelectionDialogTopRow,
    &shxCreateDefinedNameFromSelectionDialogRightColumn,
    &shxCreateDefinedNameFromSelectionDialogBottomRow,
    &shxCreateDefinedNameFromSelectionDialogButtonOK,
    &shxCreateDefinedNameFromSelectionDialogButtonCancel,
  };
  for (const hxResourceString* text : Texts) AProduct.Add(text);
}

void hxSpreadSheetAddCellStyleDialogsResourceStrings(ThxProductResourceStrings& AProduct)
{
  static const hxResourceString* const Texts[] = {
    // Cell fill styles
    &shxCellFillStyleDiagCrossHatch,
    &shxCellFillStyleDiagonalStrip,
    &shxCellFillStyleGray12,
    &shxCellFillStyleGray25,
    &shxCellFillStyleGray50,
    &shxCellFillStyleGray6,
    &shxCellFillStyleGray75,
    &shxCellFillStyleHorzStrip,
    &shxCellFillStyleRevDiagonalStrip,
    &shxCellFillStyleSolid,
    &shxCellFillStyleThickDiagonalCrossHatch,
    &shxCellFillStyleThinDiagCrossHatch,
    &shxCellFillStyleThinDiagonalStrip,
    &shxCellFillStyleThinHorzCrossHatch,
    &shxCellFillStyleThinHorzStrip,
    &shxCellFillStyleThinRevDiagonalStrip,
    &shxCellFillStyleThinVertStrip,
    &shxCellFillStyleVertStrip,
    // Font styles
    &shxFontStyleBold,
    &shxFontStyleBoldItalic,
    &shxFontStyleItalic,
    &shxFontStyleRegular,
    &shxFontStyleStrikeOut,
    &shxFontStyleUnderline,
    // Format Cells
    &shxFormatCellsDialogAuto,
    &shxFormatCellsDialogBackgroundColor,
    &shxFormatCellsDialogBorder,
    &shxFormatCellsDialogBorderInside,
    &shxFormatCellsDialogBorderLine,
    &shxFormatCellsDialogBorderLineColor,
    &shxFormatCellsDialogBorderLineStyle,
    &shxFormatCellsDialogBorderNone,
    &shxFormatCellsDialogBorderOutline,
    &shxFormatCellsDialogBorderPresets,
    &shxFormatCellsDialogBordersHint,
    &shxFormatCellsDialogButtonCancel,
    &shxFormatCellsDialogButtonColorAuto,
    &shxFormatCellsDialogButtonOK,
    &shxFormatCellsDialogFont,
    &shxFormatCellsDialogButtonResetFont,
    &shxFormatCellsDialogCaption,
    &shxFormatCellsDialogCategory,
    &shxFormatCellsDialogCategoryAccounting,
    &shxFormatCellsDialogCategoryAccountingDescription,
    &shxFormatCellsDialogCategoryCurrency,
    &shxFormatCellsDialogCategoryCurrencyDescription,
    &shxFormatCellsDialogCategoryCustom,
    &shxFormatCellsDialogCategoryCustomDescription,
    &shxFormatCellsDialogCategoryDate,
    &shxFormatCellsDialogCategoryDateDescription,
    &shxFormatCellsDialogCategoryDateNote,
    &shxFormatCellsDialogCategoryFraction,
    &shxFormatCellsDialogCategoryGeneral,
    &shxFormatCellsDialogCategoryGeneralNotes,
    &shxFormatCellsDialogCategoryNumber,
    &shxFormatCellsDialogCategoryNumberDescription,
    &shxFormatCellsDialogCategoryPercentage,
    &shxFormatCellsDialogCategoryPercentageDescription,
    &shxFormatCellsDialogCategoryScientific,
    &shxFormatCellsDialogCategoryText,
    &shxFormatCellsDialogCategoryTextNotes,
    &shxFormatCellsDialogCategoryTime,
    &shxFormatCellsDialogCategoryTimeDescription,
    &shxFormatCellsDialogCustomCode,
    &shxFormatCellsDialogDecimalPlaces,
    &shxFormatCellsDialogFill,
    &shxFormatCellsDialogFillSample,
    &shxFormatCellsDialogFontColor,
    &shxFormatCellsDialogFontName,
    &shxFormatCellsDialogFontNotInstalled,
    &shxFormatCellsDialogFontPreview,
    &shxFormatCellsDialogFontPrintNotes,
    &shxFormatCellsDialogFontSize,
    &shxFormatCellsDialogFontStrikethrough,
    &shxFormatCellsDialogFontStyle,
    &shxFormatCellsDialogFontUnderline,
    &shxFormatCellsDialogGroupFontEffects,
    &shxFormatCellsDialogGroupNumber,
    &shxFormatCellsDialogGroupTextAlignment,
    &shxFormatCellsDialogHidden,
    &shxFormatCellsDialogLocked,
    &shxFormatCellsDialogMergeCells,
    &shxFormatCellsDialogMoreColors,
    &shxFormatCellsDialogNoColor,
    &shxFormatCellsDialogNone,
    &shxFormatCellsDialogNumberFormatTemplates,
    &shxFormatCellsDialogPatternColor,
    &shxFormatCellsDialogPatternStyle,
    &shxFormatCellsDialogPreviewText,
    &shxFormatCellsDialogProtection,
    &shxFormatCellsDialogProtectionNotes,
    &shxFormatCellsDialogSample,
    &shxFormatCellsDialogShrinkToFit,
    &shxFormatCellsDialogTextAlignHorz,
    &shxFormatCellsDialogTextAlignHorzIndent,
    &shxFormatCellsDialogTextAlignment,
    &shxFormatCellsDialogTextAlignVert,
    &shxFormatCellsDialogTextControl,
    &shxFormatCellsDialogUnderlineNone,
    &shxFormatCellsDialogUnderlineSingle,
    &shxFormatCellsDialogUseThousandSeparator,
    &shxFormatCellsDialogWrapText,
    // Horizontal alignments
    &shxHorzAlignCenter,
    &shxHorzAlignDistributed,
    &shxHorzAlignFill,
    &shxHorzAlignGeneral,
    &shxHorzAlignJustify,
    &shxHorzAlignLeft,
    &shxHorzAlignRight,
    // Vertical alignments
    &shxVertAlignBottom,
    &shxVertAlignCenter,
    &shxVertAlignDistributed,
    &shxVertAlignJustify,
    &shxVertAlignTop,
    // Conditional formatting rules manager
    &shxConditionalFormattingRulesManagerDialogCaption,
    &shxConditionalFormattingRulesManagerDialogDisplayMode,
    &shxConditionalFormattingRulesManagerDialogDisplayModeSelectedArea,
    &shxConditionalFormattingRulesManagerDialogDisplayModeSheet,
    &shxConditionalFormattingRulesManagerDialogDisplayModeAll,
    &shxConditionalFormattingRulesManagerDialogActionClone,
    &shxConditionalFormattingRulesManagerDialogActionCreate,
    &shxConditionalFormattingRulesManagerDialogActionDelete,
    &shxConditionalFormattingRulesManagerDialogActionEdit,
    &shxConditionalFormattingRulesManagerDialogActionMoveDown,
    &shxConditionalFormattingRulesManagerDialogActionMoveUp,
    &shxConditionalFormattingRulesManagerDialogColumnArea,
    &shxConditionalFormattingRulesManagerDialogColumnFormat,
    &shxConditionalFormattingRulesManagerDialogColumnName,
    &shxConditionalFormattingRulesManagerDialogColumnStopIfTrue,
    &shxConditionalFormattingRulesManagerDialogColumnApplyToTheRecord,
    &shxConditionalFormattingRulesManagerDialogButtonApply,
    &shxConditionalFormattingRulesManagerDialogButtonCancel,
    &shxConditionalFormattingRulesManagerDialogButtonOk,
    // Data bar style editor
    &shxConditionalFormattingDataBarRuleStyleEditDialogAxis,
    &shxConditionalFormattingDataBarRuleStyleEditDialogAxisAuto,
    &shxConditionalFormattingDataBarRuleStyleEditDialogAxisColor,
    &shxConditionalFormattingDataBarRuleStyleEditDialogAxisMidpoint,
    &shxConditionalFormattingDataBarRuleStyleEditDialogAxisNone,
    &shxConditionalFormattingDataBarRuleStyleEditDialogBarDirection,
    &shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionAuto,
    &shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionLeftToRight,
    &shxConditionalFormattingDataBarRuleStyleEditDialogBarDirectionRightToLeft,
    &shxConditionalFormattingDataBarRuleStyleEditDialogBordersNone,
    &shxConditionalFormattingDataBarRuleStyleEditDialogBordersSolid,
    &shxConditionalFormattingDataBarRuleStyleEditDialogButtonCancel,
    &shxConditionalFormattingDataBarRuleStyleEditDialogButtonOk,
    &shxConditionalFormattingDataBarRuleStyleEditDialogCaption,
    &shxConditionalFormattingDataBarRuleStyleEditDialogCommon,
    &shxConditionalFormattingDataBarRuleStyleEditDialogFillModeGradient,
    &shxConditionalFormattingDataBarRuleStyleEditDialogFillModeSolid,
    &shxConditionalFormattingDataBarRuleStyleEditDialogFillMode,
    &shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBar,
    &shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarBorderColor,
    &shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarBorderColorAuto,
    &shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarColor,
    &shxConditionalFormattingDataBarRuleStyleEditDialogNegativeBarColorAuto,
    &shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBar,
    &shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarBorderColor,
    &shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarBorderStyle,
    &shxConditionalFormattingDataBarRuleStyleEditDialogPositiveBarColor,
    // Conditional formatting rule editor
    &shxConditionalFormattingRuleEditDialogReverseIconOrder,
    &shxConditionalFormattingRuleEditDialogShowBarOnly,
    &shxConditionalFormattingRuleEditDialogShowIconOnly,
    &shxConditionalFormattingRuleEditDialogAnd,
    &shxConditionalFormattingRuleEditDialogButtonCancel,
    &shxConditionalFormattingRuleEditDialogButtonFormat,
    &shxConditionalFormattingRuleEditDialogButtonOk,
    &shxConditionalFormattingRuleEditDialogCaption,
    &shxConditionalFormattingRuleEditDialogWhenValueIs,
    &shxConditionalFormattingRuleEditDialogWhenValueLess,
    &shxConditionalFormattingRuleEditDialogWhenValueLessAnd,
    &shxConditionalFormattingRuleEditDialogWhenValueLessOrEqual,
    &shxConditionalFormattingRuleEditDialogWhenValueLessOrEqualAnd,
    &shxConditionalFormattingRuleEditDialogIconStyle,
    &shxConditionalFormattingRuleEditDialogPercentsOfSelectedRange,
    &shxConditionalFormattingRuleEditDialogPreview,
    &shxConditionalFormattingRuleEditDialogRuleType,
    &shxConditionalFormattingRuleEditDialogRuleDescriptionAboveOrBelowAverage,
    &shxConditionalFormattingRuleEditDialogRuleDescriptionCellIs,
    &shxConditionalFormattingRuleEditDialogRuleDescriptionExpression,
    &shxConditionalFormattingRuleEditDialogRuleDescriptionIconSet,
    &shxConditionalFormattingRuleEditDialogRuleDescriptionTopBottomValues,
    &shxConditionalFormattingRuleEditDialogRuleNameAboveOrBelowAverage,
    &shxConditionalFormattingRuleEditDialogRuleNameCellIs,
    &shxConditionalFormattingRuleEditDialogRuleNameDataBar,
    &shxConditionalFormattingRuleEditDialogRuleNameDuplicateValues,
    &shxConditionalFormattingRuleEditDialogRuleNameExpression,
    &shxConditionalFormattingRuleEditDialogRuleNameUniqueValues,
    &shxConditionalFormattingRuleEditDialogRuleNameTopBottomValues,
    &shxConditionalFormattingRuleEditDialogRuleNameIconSet,
    &shxConditionalFormattingRuleEditDialogRuleNameThreeColorScale,
    &shxConditionalFormattingRuleEditDialogRuleNameTwoColorScale,
    &shxConditionalFormattingRuleEditDialogScaleMaxStop,
    &shxConditionalFormattingRuleEditDialogScaleMidStop,
    &shxConditionalFormattingRuleEditDialogScaleMinStop,
    &shxConditionalFormattingRuleEditDialogScaleValueTypeFormula,
    &shxConditionalFormattingRuleEditDialogScaleValueTypeHighestValue,
    &shxConditionalFormattingRuleEditDialogScaleValueTypeLowestValue,
    &shxConditionalFormattingRuleEditDialogScaleValueTypePercent,
    &shxConditionalFormattingRuleEditDialogScaleValueTypePercentile,
    &shxConditionalFormattingRuleEditDialogScaleValueTypeValue,
    &shxConditionalFormattingRuleEditDialogErrorInvalidExpression,
    &shxConditionalFormattingRuleEditDialogErrorIncorrectStopsOrder,
    // Expression editor
    &shxExpressionEditorButtonOK,
    &shxExpressionEditorButtonCancel,
    &shxExpressionEditorCaption,
    &shxExpressionEditorFieldsCategoryCaption,
    &shxExpressionEditorConstantsCategoryCaption,
    &shxExpressionEditorOperatorsCategoryCaption,
    &shxExpressionEditorFunctionGroupsCategoryCaption,
    &shxExpressionEditorFieldDescription,
    &shxExpressionEditorFilterTextHint,
    &shxExpressionEditorNoSuggestions,
    &shxExpressionEditorOperatorAddDescription,
    &shxExpressionEditorOperatorSubDescription,
    &shxExpressionEditorOperatorMulDescription,
    &shxExpressionEditorOperatorDivDescription,
    &shxExpressionEditorOperatorPowerDescription,
    &shxExpressionEditorOperatorConcatDescription,
    &shxExpressionEditorOperatorLTDescription,
    &shxExpressionEditorOperatorLEDescription,
    &shxExpressionEditorOperatorEQDescription,
    &shxExpressionEditorOperatorGEDescription,
    &shxExpressionEditorOperatorGTDescription,
    &shxExpressionEditorOperatorNEDescription,
    &shxExpressionEditorOperatorPercentDescription,
    &shxExpressionEditorMissingClosingFieldMark,
    &shxExpressionEditorMissingClosingStringMark,
    &shxExpressionEditorSyntaxError,
    &shxExpressionEditorUnknownField,
    &shxExpressionEditorUnknownFunction,
    &shxExpressionEditorInvalidExpressionExceptionText,
    &shxExpressionEditorUnknownFieldOrFunctionConfirmation,
    &shxExpressionEditorCloseDialogConfirmation,
  };
  for (const hxResourceString* text : Texts) AProduct.Add(text);
}

void RegisterSpreadsheetDialogsTexts()
{
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &hxSpreadSheetAddDialogsResourceStrings);
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &hxSpreadSheetAddCellStyleDialogsResourceStrings);
}

void UnregisterSpreadsheetDialogsTexts()
{
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &hxSpreadSheetAddCellStyleDialogsResourceStrings);
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &hxSpreadSheetAddDialogsResourceStrings);
}
