// The changes the model records on its own (a cell written, a style or a row height changed) and
// the commands that record their changes themselves: while such a command runs (inserting,
// deleting and moving cells, sorting, filling, pasting), the model's own records stay out, so that
// undo and redo replay only the command's steps.
#pragma once

class ThxSpreadSheetCustomView;
class ThxSpreadSheetHistory;

// The view's history when it records now and no self-recording command runs, else nullptr.
ThxSpreadSheetHistory* hxSpreadSheetImplicitRecordingHistory(const ThxSpreadSheetCustomView* AView);

// A self-recording command runs now.
bool hxSpreadSheetRecordsExplicitly();

// While alive, the model's own records are left out (nests; one thread's work at a time).
class ThxSpreadSheetExplicitRecordingScope {
public:
  ThxSpreadSheetExplicitRecordingScope();
  ~ThxSpreadSheetExplicitRecordingScope();
  ThxSpreadSheetExplicitRecordingScope(const ThxSpreadSheetExplicitRecordingScope&) = delete;
  ThxSpreadSheetExplicitRecordingScope& operator=(const ThxSpreadSheetExplicitRecordingScope&) = delete;
};

// The same without a scope object, for owners that begin and end it in their own constructor and
// destructor.
void hxSpreadSheetBeginExplicitRecording();
void hxSpreadSheetEndExplicitRecording();
