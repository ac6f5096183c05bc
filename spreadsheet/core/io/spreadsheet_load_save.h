// Loading and saving a workbook: the frame around every file format. It picks the format for a
// file or a stream, prepares the control (editing finished, one update for the whole read or
// write, the history locked, the format's own format settings swapped in), keeps a backup of the
// current workbook in the native format so that a bad file cannot destroy it, runs the format's
// reader or writer and finishes the loaded workbook.
//
// The control's LoadFromFile, LoadFromStream, SaveToFile, SaveToStream, LoadDocument, SaveDocument,
// FinishLoading and PackSheets are these functions (defined with them); the functions go through
// the control's virtual operations wherever one step calls another, so a descendant of the control
// that overrides a step takes part.
//
// A load that fails gives the previous workbook back as it was (sheets, styles, names, the active
// sheet, Modified, the password and the undo history) and raises the reader's error again. A
// circular reference found while a loaded workbook is calculated does not fail the load: the
// control announces it through OnCircularReferencesWarning afterwards. The warnings of a load
// that succeeds (what the reader dropped or cut) do not fail it either: they are counted by kind
// and told once, as one text, through the control's OnLoadWarnings when the workbook is there.
//
// Saving to a file writes a temporary file next to the target and puts it in place only when the
// writer has finished: a writer that fails leaves the old file as it was.
#pragma once

#include "spreadsheet/core/io/spreadsheet_formats.h"

#include <QString>

class hxStream;
class ThxCustomSpreadSheet;

// Reads the whole file into memory and loads it: the format registered for the file's extension
// when it does not check content or accepts the data, else the first registered format that
// recognises the content. EhxSpreadSheetFormatError ("Unsupported document format") when none
// does; file errors propagate; in both cases the workbook is untouched.
void hxSpreadSheetLoadFromFile(ThxCustomSpreadSheet& ASpreadSheet, const QString& AFileName);
// Loads with the first registered format that recognises the stream's content.
void hxSpreadSheetLoadFromStream(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream);
// Loads with that format, reporting progress through the control's OnProgress.
void hxSpreadSheetLoadFromStream(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat);
// Saves with the format registered for the file's extension (EhxSpreadSheetFormatError before the
// file is touched when there is none).
void hxSpreadSheetSaveToFile(ThxCustomSpreadSheet& ASpreadSheet, const QString& AFileName);
// Saves with that format (nullptr: the native format), reporting progress through OnProgress.
void hxSpreadSheetSaveToStream(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat = nullptr);

// The load frame. A format without a reader raises EhxSpreadSheetFormatError before anything
// changes; so does a missing native format (no backup could be kept). After a successful load
// the history is empty and Modified is False.
void hxSpreadSheetLoadDocument(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat,
                               const TkxProgressEvent& AProgress);
// The save frame (nullptr: the native format). Does not change Modified.
void hxSpreadSheetSaveDocument(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat,
                               const TkxProgressEvent& AProgress);

// The steps after a successful read: every sheet's Loaded, then every sheet's RecalculateBestFit,
// then the defined names resolve their references again.
void hxSpreadSheetFinishLoading(ThxCustomSpreadSheet& ASpreadSheet);
// While the load frame reads into ASpreadSheet: the password the control had before the frame
// cleared the workbook (readers of encrypted files try it first); empty at any other time.
QString hxSpreadSheetPasswordBeforeLoad(const ThxCustomSpreadSheet& ASpreadSheet);
// Pack of every sheet in order.
void hxSpreadSheetPackSheets(ThxCustomSpreadSheet& ASpreadSheet);

// The first registered format that can check content and accepts the stream; nullptr when none.
ThxSpreadSheetCustomFormatClass hxSpreadSheetFindFormatByContent(hxStream& AStream);
