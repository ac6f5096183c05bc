/*
 * Tests of loading a workbook from a file or stream and saving it back, mostly through a small
 * line-based test format that starts with HXTESTWB. A test builds text or a file, runs a load or
 * save on the fixture's spreadsheet, then checks the sheets, active index, modified flag,
 * password, history, state flags and lock count. The switches and counters in TTestFormatKnobs
 * make the format fail or read in another way and record what it saw. Much of the attention goes
 * to failures: the workbook or target file that was there before must still be there after the
 * exception.
 */
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include "tests/spreadsheet/core/io/io_test_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A command that only counts: undo history across loads.
class TNoteCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  // The counter is borrowed, so it must outlive the command's last Undo; with the default null,
  // undoing does nothing.
  explicit TNoteCommand(int* AUndone = nullptr) : FUndone(AUndone) {}
  void Undo() override
  {
    if (FUndone) ++*FUndone;
  }

private:
  int* FUndone;
};

// Gives a test a registered test format, a temporary folder and a fresh spreadsheet. Members are
// destroyed in reverse order, so the spreadsheet goes first, while the folder and the format
// registration still exist.
class SpreadSheetLoadSave : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A fatal failure here ends SetUp before FSheet is made, and gtest then skips the test body,
    // so no test runs with a null spreadsheet.
    ASSERT_TRUE(FFolder.isValid());
    FSheet = NewIoSpreadSheet();
  }

  QString Path(const QString& AName) const { return FFolder.filePath(AName); }

  void WriteFile(const QString& AName, const QByteArray& AData) const
  {
    // The local QFile closes when the function returns, so the bytes are on disk before a load
    // opens the same path.
    QFile file(Path(AName));
    // ASSERT leaves this helper alone: the calling test goes on and fails later on the absent
    // file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
  }

  // A file that can't be opened gives an empty array, the same as an empty file, so compare the
  // result with expected bytes rather than testing it for emptiness.
  QByteArray FileData(const QString& AName) const
  {
    QFile file(Path(AName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // A workbook of three sheets with the second active, modified, with one undo step.
  void MakePreviousWorkbook(bool AModified)
  {
    FSheet->OptionsBehavior().SetHistory(true);
    FSheet->AddSheet(QStringLiteral("Alpha"));
    FSheet->AddSheet(QStringLiteral("Beta"));
    // Done before the command is added, because the undo step remembers the sheet that is active
    // when it is recorded; a later test expects that to be Sheet(1).
    FSheet->SetActiveSheetIndex(1);
    FSheet->SetPassword(QStringLiteral("secret"));
    FSheet->RecordingHistory().AddCommand(std::make_unique<TNoteCommand>(&FUndone));
    // Comes last, so that the flag has the requested value whatever the steps above did to it.
    FSheet->SetModified(AModified);
  }

  TTestFormatRegistration FRegistration;
  QTemporaryDir FFolder;
  std::unique_ptr<TIoSpreadSheet> FSheet;
  int FUndone = 0;
};

}  // namespace

TEST_F(SpreadSheetLoadSave, LoadingAFileReplacesTheWorkbookAndLeavesItUnmodified)
{
  MakePreviousWorkbook(true);
  WriteFile(QStringLiteral("book.TSTWB"), "HXTESTWB\nsheet First\nsheet Second\nactive 1\n");
  hxSpreadSheetLoadFromFile(*FSheet, Path(QStringLiteral("book.TSTWB")));
  // The default sheet, Alpha and Beta are all gone: a load replaces the sheets and does not append
  // to them.
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{"First", "Second"}));
  EXPECT_EQ(FSheet->ActiveSheetIndex(), 1);
  EXPECT_FALSE(FSheet->Modified());
  EXPECT_EQ(FSheet->RecordingHistory().UndoActionCount(), 0);
  EXPECT_TRUE(FSheet->Password().isEmpty());  // the previous file's password is not kept
  EXPECT_FALSE(FSheet->State().Contains(sssReading));
  EXPECT_FALSE(FSheet->History().IsLocked());
  // Together with the check that sssReading is gone afterwards, this shows the state was set while
  // the format read and removed when the load ended.
  EXPECT_TRUE(TTestFormatKnobs::Get().ReadingStateSeen);
  EXPECT_EQ(FSheet->LockCount(), 0);

  // A file opened with a password keeps it for saving again.
  WriteFile(QStringLiteral("locked.tstwb"), "HXTESTWB\nsheet Vault\npassword pw\n");
  hxSpreadSheetLoadFromFile(*FSheet, Path(QStringLiteral("locked.tstwb")));
  hxSpreadSheetSaveToFile(*FSheet, Path(QStringLiteral("locked.tstwb")));
  EXPECT_EQ(FSheet->Password(), QStringLiteral("pw"));
}

TEST_F(SpreadSheetLoadSave, TheFormatIsChosenByExtensionThenByContent)
{
  TFakeFormat rejecting(QStringLiteral(".rej"), QStringLiteral("Rejecting"), true, true);  // checks content, accepts nothing
  rejecting.Register();
  const QByteArray workbook = "HXTESTWB\nsheet ByContent\n";
  WriteFile(QStringLiteral("book.unknown"), workbook);
  WriteFile(QStringLiteral("book.rej"), workbook);
  WriteFile(QStringLiteral("book"), workbook);

  // Three ways for the name not to settle the format: an extension nobody registered, one whose
  // format rejects the content, and no extension at all.
  for (const char* name : {"book.unknown", "book.rej", "book"}) {
    // Starts from an empty workbook, so the caption left by the previous round can't satisfy the
    // check below.
    FSheet->CreateNew();
    hxSpreadSheetLoadFromFile(*FSheet, Path(QString::fromUtf8(name)));
    EXPECT_EQ(SheetCaptions(*FSheet), QStringList{"ByContent"}) << name;
  }

  // Content no format accepts: unsupported, and the workbook stays as it was.
  WriteFile(QStringLiteral("junk.rej"), "not a workbook");
  FSheet->AddSheet(QStringLiteral("Kept"));
  FSheet->SetModified(true);
  try {
    hxSpreadSheetLoadFromFile(*FSheet, Path(QStringLiteral("junk.rej")));
    ADD_FAILURE();
  } catch (const EhxSpreadSheetFormatError& E) {
    EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorUnsupportedDocumentFormat));
  }
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{"ByContent", "Kept"}));
  EXPECT_TRUE(FSheet->Modified());
  // The three good loads above. The junk file is turned down while a format is being looked for,
  // so no reader runs and the workbook needs no restoring.
  EXPECT_EQ(TTestFormatKnobs::Get().ReadCount, 3);
  // Taken out again while the local format object still exists, and before the next load looks for
  // a format.
  rejecting.Unregister();

  // A missing file is the file system's error.
  EXPECT_THROW(hxSpreadSheetLoadFromFile(*FSheet, Path(QStringLiteral("missing.tstwb"))), EhxStreamError);
}

TEST_F(SpreadSheetLoadSave, AFormatReadInOrderOrInPlaceReadsTheFileItself)
{
  // Such a format is handed the file, whether the name or the content chose it; the others read
  // the file from memory.
  WriteFile(QStringLiteral("book.tstwb"), "HXTESTWB\nsheet InOrder\n");
  WriteFile(QStringLiteral("book.unknown"), "HXTESTWB\nsheet InOrder\n");
  // The trace prints the number of the way: 0 for memory, 1 for in order, 2 for in place.
  enum TWay { wMemory, wInOrder, wInPlace };
  for (const TWay way : {wInOrder, wInPlace, wMemory})
    for (const char* name : {"book.tstwb", "book.unknown"}) {
      SCOPED_TRACE(way);
      // At most one of the two switches is on at a time; with both off the format takes the memory
      // path.
      TTestFormatKnobs::Get().ReadsInOrder = way == wInOrder;
      TTestFormatKnobs::Get().ReadsInPlace = way == wInPlace;
      FSheet->CreateNew();
      hxSpreadSheetLoadFromFile(*FSheet, Path(QString::fromUtf8(name)));
      EXPECT_EQ(SheetCaptions(*FSheet), QStringList{"InOrder"}) << name;
      EXPECT_EQ(TTestFormatKnobs::Get().ReadFromMemory, way == wMemory) << name;
    }

  // A file the format fails on leaves the workbook as it was.
  WriteFile(QStringLiteral("broken.tstwb"), "HXTESTWB\nsheet Lost\ncorrupt\n");
  for (const TWay way : {wInOrder, wInPlace}) {
    SCOPED_TRACE(way);
    TTestFormatKnobs::Get().ReadsInOrder = way == wInOrder;
    TTestFormatKnobs::Get().ReadsInPlace = way == wInPlace;
    // EXPECT_THROW also accepts an exception type derived from the one named.
    EXPECT_THROW(hxSpreadSheetLoadFromFile(*FSheet, Path(QStringLiteral("broken.tstwb"))), EhxSpreadSheetFormatError);
    // The caption comes from the last good load above; Lost was read before the corrupt line and
    // must not show.
    EXPECT_EQ(SheetCaptions(*FSheet), QStringList{"InOrder"});
  }
}

TEST_F(SpreadSheetLoadSave, ACsvFileIsAlwaysReadAsCsv)
{
  // The content is a test workbook, which the test format recognises, but the extension names the
  // CSV entry, and that one is used as is.
  WriteFile(QStringLiteral("data.CSV"), "HXTESTWB\nsheet FromCsv\n");
  ThxSpreadSheetCustomFormatClass found = nullptr;
  // The upper-case extension must still find an entry.
  ASSERT_TRUE(hxSpreadSheetFormatsRepository()->Find(Path(QStringLiteral("data.CSV")), found));
  hxSpreadSheetLoadFromFile(*FSheet, Path(QStringLiteral("data.CSV")));
  ThxSpreadSheetTableView* table = FSheet->ActiveSheetAsTable();
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->GetCell(0, 0), nullptr);
  // GetCell takes the row first. The two lines of the file land in A1 and A2 as plain text; had
  // the test format read them, there would be a sheet named FromCsv instead.
  EXPECT_EQ(table->GetCell(0, 0)->AsString(), QStringLiteral("HXTESTWB"));
  ASSERT_NE(table->GetCell(1, 0), nullptr);
  EXPECT_EQ(table->GetCell(1, 0)->AsString(), QStringLiteral("sheet FromCsv"));
}

TEST_F(SpreadSheetLoadSave, ACorruptFileGivesThePreviousWorkbookBackAsItWas)
{
  // Both values are tried, because a restore that simply set or cleared the flag would pass with
  // one of them.
  for (const bool modified : {false, true}) {
    FSheet = NewIoSpreadSheet();
    // The fixture's counter is shared by both rounds, and each round expects exactly one undo.
    FUndone = 0;
    MakePreviousWorkbook(modified);
    int historyChanges = 0;
    // Attached after the previous workbook is built, so recording its undo step is not counted.
    FSheet->OnHistoryChanged = [&](ThxCustomSpreadSheet*) { ++historyChanges; };
    // One sheet comes before the corrupt line and one after it, so the reader fails with the
    // workbook half replaced.
    hxMemoryStream corrupt(QByteArray("HXTESTWB\nsheet Partial\ncorrupt\nsheet Never\n"));
    try {
      hxSpreadSheetLoadFromStream(*FSheet, corrupt);
      ADD_FAILURE();
    } catch (const EhxSpreadSheetReaderError& E) {
      EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted));
    }
    EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{"Sheet1", "Alpha", "Beta"}));
    EXPECT_EQ(FSheet->ActiveSheetIndex(), 1);
    EXPECT_EQ(FSheet->Modified(), modified);
    EXPECT_EQ(FSheet->Password(), QStringLiteral("secret"));
    EXPECT_FALSE(FSheet->State().Contains(sssReading));
    EXPECT_EQ(FSheet->LockCount(), 0);
    // The undo step survives and works on the rebuilt workbook.
    ThxSpreadSheetHistory& history = FSheet->RecordingHistory();
    ASSERT_EQ(history.UndoActionCount(), 1);
    // Compares pointers: the step must refer to the sheet object that now stands at index 1 of the
    // rebuilt workbook.
    EXPECT_EQ(history.GetUndoAction(0)->View(), FSheet->Sheet(1));  // recorded on the active sheet then
    // Moves away from the step's sheet, so that the check after Undo shows it going back from
    // index 2 to 1.
    FSheet->SetActiveSheetIndex(2);
    history.Undo();
    EXPECT_EQ(FUndone, 1);
    EXPECT_EQ(FSheet->ActiveSheet(), FSheet->Sheet(1));
    EXPECT_GE(historyChanges, 1);
  }
}

TEST_F(SpreadSheetLoadSave, AFailingRestoreDoesNotHideTheReadError)
{
  MakePreviousWorkbook(true);
  TTestFormatKnobs::Get().FailReader = true;  // the backup cannot be read back either
  // The text has no corrupt line; the switch above is what makes this read fail.
  hxMemoryStream data(QByteArray("HXTESTWB\nsheet Partial\n"));
  try {
    hxSpreadSheetLoadFromStream(*FSheet, data, hxSpreadSheetFormatClass<TTestWorkbookFormat>());
    ADD_FAILURE();
  } catch (const EhxSpreadSheetReaderError& E) {
    // The caller gets the error of the file it asked for, though the attempt to restore failed
    // after it.
    EXPECT_EQ(E.Message(), hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted));
  }
  EXPECT_EQ(TTestFormatKnobs::Get().ReadCount, 2);  // the file and the backup
  EXPECT_EQ(FSheet->SheetCount(), 1);               // an empty workbook that can still be used
  EXPECT_NE(FSheet->ActiveSheet(), nullptr);
  EXPECT_EQ(FSheet->RecordingHistory().UndoActionCount(), 0);
  EXPECT_EQ(FSheet->LockCount(), 0);
  EXPECT_FALSE(FSheet->History().IsLocked());
}

TEST_F(SpreadSheetLoadSave, AFileWithoutSheetsGivesOneDefaultSheet)
{
  hxMemoryStream data(QByteArray("HXTESTWB\n"));
  hxSpreadSheetLoadFromStream(*FSheet, data);
  EXPECT_EQ(SheetCaptions(*FSheet), QStringList{"Sheet1"});
  EXPECT_EQ(FSheet->ActiveSheetIndex(), 0);
}

TEST_F(SpreadSheetLoadSave, FormatsWithoutReaderOrWriterAreRefusedBeforeAnythingChanges)
{
  // The third argument says whether the format can read, the fourth whether it can write.
  TFakeFormat writeOnly(QStringLiteral(".wo"), QStringLiteral("Write only"), false, true);
  TFakeFormat readOnly(QStringLiteral(".ro"), QStringLiteral("Read only"), true, false);
  FSheet->AddSheet(QStringLiteral("Kept"));
  hxMemoryStream data(QByteArray("HXTESTWB\nsheet X\n"));
  EXPECT_THROW(hxSpreadSheetLoadFromStream(*FSheet, data, &writeOnly), EhxSpreadSheetFormatError);
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{"Sheet1", "Kept"}));
  hxMemoryStream out;
  EXPECT_THROW(hxSpreadSheetSaveToStream(*FSheet, out, &readOnly), EhxSpreadSheetFormatError);
  EXPECT_EQ(out.Size(), 0);
  // Neither count can be negative, so a sum of 0 means that no reader and no writer ran, not even
  // for a backup.
  EXPECT_EQ(TTestFormatKnobs::Get().ReadCount + TTestFormatKnobs::Get().WriteCount, 0);
}

TEST_F(SpreadSheetLoadSave, SavingWritesTheNativeFormatByDefaultAndKeepsModified)
{
  FSheet->AddSheet(QStringLiteral("Second"));
  FSheet->SetModified(true);
  hxMemoryStream out;
  FSheet->SaveToStream(out);  // the control's own entry points
  // Adding a sheet does not activate it, so the active index written is still 0.
  EXPECT_EQ(out.Data(), QByteArray("HXTESTWB\nsheet Sheet1\nsheet Second\nactive 0\n"));
  EXPECT_TRUE(FSheet->Modified());
  EXPECT_TRUE(TTestFormatKnobs::Get().WritingStateSeen);
  EXPECT_FALSE(FSheet->State().Contains(sssWriting));

  // Read back into another control: the same workbook, unmodified.
  auto other = NewIoSpreadSheet();
  // Set so that the false checked below must come from the load and not from a new control's
  // initial state.
  other->SetModified(true);
  // Writing left the position at the end of the data; without the rewind there would be nothing to
  // read.
  out.SetPosition(0);
  other->LoadFromStream(out);
  EXPECT_EQ(SheetCaptions(*other), SheetCaptions(*FSheet));
  EXPECT_FALSE(other->Modified());
}

TEST_F(SpreadSheetLoadSave, SaveToFileReplacesTheFileOnlyWhenTheWriterSucceeds)
{
  const QString target = Path(QStringLiteral("book.tstwb"));
  hxSpreadSheetSaveToFile(*FSheet, target);
  const QByteArray saved = FileData(QStringLiteral("book.tstwb"));
  EXPECT_EQ(saved, QByteArray("HXTESTWB\nsheet Sheet1\nactive 0\n"));

  // Makes the workbook differ from the saved file, so an overwritten target could not match the
  // old bytes by chance.
  FSheet->AddSheet(QStringLiteral("Lost"));
  TTestFormatKnobs::Get().FailWriter = true;
  EXPECT_THROW(hxSpreadSheetSaveToFile(*FSheet, target), EhxStreamError);
  EXPECT_EQ(FileData(QStringLiteral("book.tstwb")), saved);  // byte for byte the old file
  EXPECT_EQ(QDir(FFolder.path()).entryList(QDir::Files), QStringList{"book.tstwb"});  // no temporary file left
  EXPECT_FALSE(FSheet->State().Contains(sssWriting));
  EXPECT_EQ(FSheet->LockCount(), 0);

  // An unknown extension is refused before any file exists.
  EXPECT_THROW(hxSpreadSheetSaveToFile(*FSheet, Path(QStringLiteral("book.unknown"))), EhxSpreadSheetFormatError);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("book.unknown"))));
}

TEST_F(SpreadSheetLoadSave, TheFormatsOwnSettingsAreInForceOnlyDuringTheReadOrWrite)
{
  TTestFormatKnobs& knobs = TTestFormatKnobs::Get();
  knobs.UseOwnFormatSettings = true;
  const QChar own = FSheet->FormatSettings().ListSeparator();
  // A precondition: if the spreadsheet already used a semicolon, the checks below could not tell
  // the format's settings from its own.
  ASSERT_NE(own, QChar(u';'));
  hxMemoryStream out;
  hxSpreadSheetSaveToStream(*FSheet, out);
  EXPECT_EQ(knobs.ListSeparatorSeen, QChar(u';'));
  EXPECT_EQ(FSheet->FormatSettings().ListSeparator(), own);
  // Cleared so that the value seen by the save can't pass for the one seen during the load.
  knobs.ListSeparatorSeen = QChar();
  out.SetPosition(0);
  hxSpreadSheetLoadFromStream(*FSheet, out);
  EXPECT_EQ(knobs.ListSeparatorSeen, QChar(u';'));
  EXPECT_EQ(FSheet->FormatSettings().ListSeparator(), own);
}

TEST_F(SpreadSheetLoadSave, ACircularReferenceInALoadedWorkbookIsAWarningNotAFailure)
{
  QStringList warnings;
  FSheet->OnCircularReferencesWarning = [&](ThxCustomSpreadSheet*, const QString& AMessage) { warnings << AMessage; };
  hxMemoryStream data(QByteArray("HXTESTWB\nsheet Loop\ncircular\n"));
  EXPECT_NO_THROW(hxSpreadSheetLoadFromStream(*FSheet, data));
  EXPECT_EQ(SheetCaptions(*FSheet), QStringList{"Loop"});
  // Exactly one warning, and it carries the message of the circular line; the sheet is kept and
  // the load returns normally.
  EXPECT_EQ(warnings, QStringList{"circular"});
  EXPECT_FALSE(FSheet->Modified());
}

TEST_F(SpreadSheetLoadSave, ProgressReachesTheHandlerAndAHandlerCanAbortTheLoad)
{
  QList<int> reported;
  FSheet->OnProgress = [&](ThxCustomSpreadSheet* ASender, int APercent) {
    EXPECT_EQ(ASender, FSheet.get());
    reported << APercent;
  };
  hxMemoryStream data(QByteArray("HXTESTWB\nsheet A\nsheet B\nsheet C\n"));
  hxSpreadSheetLoadFromStream(*FSheet, data);
  // The values fit steps of 12.5 cut to whole numbers, so 12.5 gives 12 and 37.5 gives 37, up to
  // 50, followed by a final 100.
  EXPECT_EQ(reported, (QList<int>{0, 12, 25, 37, 50, 100}));  // the backup reports nothing

  FSheet->OnProgress = [](ThxCustomSpreadSheet*, int APercent) {
    // Reports of 0 and 12 pass; 25 is the first above 20, so the load is aborted partway through
    // reading.
    if (APercent > 20) throw EhxAbort();
  };
  data.SetPosition(0);
  // The handler's own exception type reaches the caller and is not turned into a reader or format
  // error.
  EXPECT_THROW(hxSpreadSheetLoadFromStream(*FSheet, data), EhxAbort);
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{"A", "B", "C"}));
}

TEST_F(SpreadSheetLoadSave, CaseOnlyDuplicateSheetNamesInAFileStayTwoSheets)
{
  hxMemoryStream data(QByteArray("HXTESTWB\nsheet Summary\nsheet SUMMARY\n"));
  hxSpreadSheetLoadFromStream(*FSheet, data);
  // Names are compared without regard to case, but the second sheet keeps its own spelling and
  // gets a number added.
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{"Summary", "SUMMARY (2)"}));
}

TEST_F(SpreadSheetLoadSave, WithoutANativeFormatNothingIsLoadedOrSavedByDefault)
{
  // The backup of the current workbook needs the native format, so without one a load is refused
  // before the workbook is touched.
  hxSpreadSheetFormatsRepository()->SetNativeFormat(nullptr);
  hxMemoryStream data(QByteArray("HXTESTWB\nsheet X\n"));
  EXPECT_THROW(hxSpreadSheetLoadFromStream(*FSheet, data), EhxSpreadSheetFormatError);  // no backup possible
  EXPECT_EQ(SheetCaptions(*FSheet), QStringList{"Sheet1"});
  hxMemoryStream out;
  EXPECT_THROW(hxSpreadSheetSaveToStream(*FSheet, out, nullptr), EhxSpreadSheetFormatError);
}

TEST_F(SpreadSheetLoadSave, NamesThatShrinkToOneCaptionStayTwoSheetsAndOnlyALoadThatSucceedsTellsIt)
{
  QStringList told;
  FSheet->OnLoadWarnings = [&](ThxCustomSpreadSheet*, const QString& AMessage) { told << AMessage; };
  // Two names alike in their first 31 characters, as a sheet holds them.
  const QString common = QStringLiteral("Quarterly results of the region");
  // arg replaces both occurrences of %1, so the two names share the same beginning.
  hxMemoryStream data(QStringLiteral("HXTESTWB\nsheet %1 North\nsheet %1 South\n").arg(common).toUtf8());
  hxSpreadSheetLoadFromStream(*FSheet, data);
  // The suffix must fit within 31 characters too: 27 of the name plus 4 for " (2)", which gives
  // "Quarterly results of the re (2)".
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{common, common.left(27) + QStringLiteral(" (2)")}));
  // Fatal on a mismatch, because the next check indexes told[0]. The warnings of a load arrive as
  // one message, with a line for the renamed sheet.
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0], QStringLiteral("The file was opened, but not all of it could be loaded:\n- Another sheet is named \"") + common +
                       QStringLiteral("\" already; this one is named \"") + common.left(27) + QStringLiteral(" (2)\""));

  // A load that fails tells its error alone.
  told.clear();
  // The two names clash before the corrupt line is reached, so a warning is due by the time the
  // read fails and has to be dropped.
  hxMemoryStream corrupt(QByteArray("HXTESTWB\nsheet Twice\nsheet TWICE\ncorrupt\n"));
  EXPECT_THROW(hxSpreadSheetLoadFromStream(*FSheet, corrupt), EhxSpreadSheetReaderError);
  EXPECT_TRUE(told.isEmpty());
  // The previous workbook is back with its shortened caption unchanged, and restoring it raised no
  // warning either.
  EXPECT_EQ(SheetCaptions(*FSheet), (QStringList{common, common.left(27) + QStringLiteral(" (2)")}));
}
