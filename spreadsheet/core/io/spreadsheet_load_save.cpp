#include "spreadsheet/core/io/spreadsheet_load_save.h"

#include "platform/core/streams.h"
#include "platform/core/wait_cursor.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void RaiseUnsupportedFormat() { throw EhxSpreadSheetFormatError(shxErrorUnsupportedDocumentFormat); }

const hxResourceString shxReadOutOfMemory{"shxReadOutOfMemory",
                                          QStringLiteral("There is not enough memory to open the file")};
const hxResourceString shxReadFailedInLibrary{"shxReadFailedInLibrary", QStringLiteral("The file cannot be read: %s")};

// The failure being handled as the caller hears about it: the engine's own exceptions as they are,
// anything else a reader met (memory running out, a fault raised in a library) as a reader error
// that says so.
std::exception_ptr ReadFailure()
{
  try {
    throw;
  } catch (const EhxException&) {
    return std::current_exception();
  } catch (const std::bad_alloc&) {
    return std::make_exception_ptr(EhxSpreadSheetReaderError(shxReadOutOfMemory));
  } catch (const std::exception& E) {
    return std::make_exception_ptr(EhxSpreadSheetReaderError(shxReadFailedInLibrary, {QString::fromLocal8Bit(E.what())}));
  } catch (...) {
    return std::current_exception();
  }
}

// The passwords of the loads in progress, innermost last (one thread).
struct TLoadPassword {
  const ThxCustomSpreadSheet* SpreadSheet;
  const QString* Password;
};
std::vector<TLoadPassword> GLoadPasswords;

class TLoadPasswordScope {
public:
  TLoadPasswordScope(const ThxCustomSpreadSheet& ASpreadSheet, const QString& APassword)
  {
    GLoadPasswords.push_back({&ASpreadSheet, &APassword});
  }
  ~TLoadPasswordScope() { GLoadPasswords.pop_back(); }
  TLoadPasswordScope(const TLoadPasswordScope&) = delete;
  TLoadPasswordScope& operator=(const TLoadPasswordScope&) = delete;
};

ThxSpreadSheetCustomFormatClass NativeFormat()
{
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  return repository ? repository->NativeFormat() : nullptr;
}

// A format's own settings in force for the duration of a read or write; Restore (or the end of
// the scope) puts the control's settings back and frees the format's.
class TFormatSettingsExchange {
public:
  TFormatSettingsExchange(ThxCustomSpreadSheet& ASpreadSheet, ThxSpreadSheetCustomFormatClass AFormat, bool ANotifyFormulas)
    : FSpreadSheet(ASpreadSheet), FNotifyFormulas(ANotifyFormulas)
  {
    std::unique_ptr<ThxSpreadSheetFormatSettings> settings = AFormat->CreateFormatSettings();
    if (!settings) return;
    FSaved = FSpreadSheet.ExchangeFormatSettings(std::move(settings));
    ++FDepth;
    if (FNotifyFormulas) FSpreadSheet.FormulaController().FormatSettingsChanged();
  }
  ~TFormatSettingsExchange()
  {
    try {
      Restore();
    } catch (...) {
    }
  }
  TFormatSettingsExchange(const TFormatSettingsExchange&) = delete;
  TFormatSettingsExchange& operator=(const TFormatSettingsExchange&) = delete;

  void Restore()
  {
    if (!FSaved) return;
    std::unique_ptr<ThxSpreadSheetFormatSettings> formatSettings = FSpreadSheet.ExchangeFormatSettings(std::move(FSaved));
    FSaved.reset();
    formatSettings.reset();
    // Back to the control's own settings (not those of an outer read or write): what the read
    // changed in the options while the format's settings were in force (the date system, the
    // reference style) reaches them.
    if (--FDepth == 0) FSpreadSheet.FormatSettings().UpdateSettings();
    if (FNotifyFormulas) FSpreadSheet.FormulaController().FormatSettingsChanged();
  }

private:
  ThxCustomSpreadSheet& FSpreadSheet;
  bool FNotifyFormulas;
  std::unique_ptr<ThxSpreadSheetFormatSettings> FSaved;
  static inline int FDepth = 0;  // exchanges in force (a read saves a backup inside its own); one thread
};

// The workbook's settings beside what the native format keeps of them (the backup holds only
// part): put back before the backup is read, so that the previous workbook gets them as they were
// and its cells find their default font again.
class TWorkbookSettingsBackup {
public:
  explicit TWorkbookSettingsBackup(const ThxCustomSpreadSheet& ASpreadSheet)
    : FView(nullptr), FBehavior(nullptr), FPalette(ASpreadSheet.CellStyles().Palette()),
      FDefaultFont(ASpreadSheet.CellStyles().Fonts().DefaultFont()->Clone())
  {
    FView.Assign(ASpreadSheet.OptionsView());
    FBehavior.SetAutomaticCalculation(ASpreadSheet.OptionsBehavior().AutomaticCalculation());
    FBehavior.SetIterativeCalculation(ASpreadSheet.OptionsBehavior().IterativeCalculation());
    FBehavior.SetIterativeCalculationMaxCount(ASpreadSheet.OptionsBehavior().IterativeCalculationMaxCount());
    FProtection.Assign(ASpreadSheet.OptionsProtection());
  }

  void Restore(ThxCustomSpreadSheet& ASpreadSheet) const
  {
    ASpreadSheet.OptionsView().Assign(FView);
    ASpreadSheet.OptionsBehavior().SetAutomaticCalculation(FBehavior.AutomaticCalculation());
    ASpreadSheet.OptionsBehavior().SetIterativeCalculation(FBehavior.IterativeCalculation());
    ASpreadSheet.OptionsBehavior().SetIterativeCalculationMaxCount(FBehavior.IterativeCalculationMaxCount());
    ASpreadSheet.OptionsProtection().Assign(FProtection);
    ASpreadSheet.CellStyles().Palette() = FPalette;
    ASpreadSheet.CellStyles().SetDefaultFontLooks(*FDefaultFont);
  }

private:
  ThxSpreadSheetOptionsView FView;
  ThxSpreadSheetOptionsBehavior FBehavior;
  ThxSpreadSheetWorkbookProtectionOptions FProtection;
  QList<TColor> FPalette;
  std::unique_ptr<ThxSpreadSheetFontHandle> FDefaultFont;
};

// The load frame. With AKeepBackup the current workbook is kept in the native format and rebuilt
// from it when the read fails; the rebuilding itself runs without a backup of its own.
void LoadDocument(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat,
                  const TkxProgressEvent& AProgress, bool AKeepBackup)
{
  ASpreadSheet.FinishEditing();
  if (!AFormat || !AFormat->GetReader()) RaiseUnsupportedFormat();
  const ThxSpreadSheetCustomFormatClass nativeFormat = NativeFormat();
  if (AKeepBackup && !nativeFormat) RaiseUnsupportedFormat();

  // What the previous workbook gets back when the read fails.
  const bool wasModified = ASpreadSheet.Modified();
  QString password = ASpreadSheet.Password();
  auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&ASpreadSheet.History());
  std::unique_ptr<ThxSpreadSheetHistory::TSnapshot> snapshot;

  ThxSpreadSheetFilerMessages messages;  // the reader's warnings, told after a load that succeeded
  std::exception_ptr error;   // what the caller hears about: the first failure
  bool intact = true;         // the previous workbook was not touched yet
  bool restored = false;      // the previous workbook was rebuilt from the backup

  ASpreadSheet.BeginDeferCircularReferenceWarnings();
  ASpreadSheet.BeginUpdate(lsimImmediate);
  try {
    ASpreadSheet.History().Lock();
    ASpreadSheet.IncludeState(sssReading);
    try {
      if (history && AKeepBackup) snapshot = history->TakeSnapshot();
      ASpreadSheet.History().Clear();
      TFormatSettingsExchange settings(ASpreadSheet, AFormat, true);

      hxMemoryStream backup;
      std::optional<TWorkbookSettingsBackup> backupSettings;
      if (AKeepBackup) {
        ASpreadSheet.SaveDocument(backup, nativeFormat, TkxProgressEvent());
        backupSettings.emplace(ASpreadSheet);
      }

      std::exception_ptr readError;
      try {
        intact = false;
        ASpreadSheet.ClearAll();
        // Nothing of the previous workbook reaches the file's (the backup, read back below, is
        // the previous workbook itself).
        if (AKeepBackup) ASpreadSheet.ResetWorkbookSettings();
        TLoadPasswordScope passwordScope(ASpreadSheet, password);
        std::unique_ptr<ThxSpreadSheetCustomReader> reader = AFormat->CreateReader(&ASpreadSheet, &AStream);
        if (!reader) RaiseUnsupportedFormat();
        reader->OnProgress = AProgress;
        reader->SetMessages(&messages);
        reader->ReadData();
        reader.reset();
        if (ASpreadSheet.SheetCount() == 0) ASpreadSheet.AddSheet();
        ASpreadSheet.PackSheets();
      } catch (...) {
        readError = ReadFailure();
      }

      if (readError && AKeepBackup) {
        try {
          backup.SetPosition(0);
          backupSettings->Restore(ASpreadSheet);
          LoadDocument(ASpreadSheet, backup, nativeFormat, TkxProgressEvent(), false);
          restored = true;
        } catch (...) {
          // The read error is what the caller must hear about; the workbook is left empty but usable.
          try {
            ASpreadSheet.ClearAll();
            ASpreadSheet.ResetWorkbookSettings();
            ASpreadSheet.AddSheet();
          } catch (...) {
          }
        }
      }
      settings.Restore();
      if (readError) std::rethrow_exception(readError);
      ASpreadSheet.FinishLoading();
    } catch (...) {
      ASpreadSheet.ExcludeState(sssReading);
      ASpreadSheet.History().Unlock();
      throw;
    }
    ASpreadSheet.ExcludeState(sssReading);
    ASpreadSheet.History().Unlock();
    ASpreadSheet.ClearModified();
  } catch (...) {
    error = std::current_exception();
  }

  // Processes the changes of the whole load at once: recalculation, layout, listeners.
  try {
    ASpreadSheet.EndUpdate();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  ASpreadSheet.SetModified(false);

  if (error && (intact || restored)) {
    if (history && snapshot) history->RestoreSnapshot(std::move(snapshot));
    ASpreadSheet.SetPassword(password);
    ASpreadSheet.SetModified(wasModified);
  }
  password.fill(QChar(0));

  try {
    ASpreadSheet.EndDeferCircularReferenceWarnings();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  if (error) std::rethrow_exception(error);
  // (The backup that a failed load rebuilds has nothing to tell.)
  if (AKeepBackup && !messages.IsEmpty() && ASpreadSheet.OnLoadWarnings) ASpreadSheet.OnLoadWarnings(&ASpreadSheet, messages.Text());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Choosing the format

ThxSpreadSheetCustomFormatClass hxSpreadSheetFindFormatByContent(hxStream& AStream)
{
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  if (!repository) return nullptr;
  const qint64 position = AStream.Position();
  for (int i = 0; i < repository->Count(); ++i) {
    const ThxSpreadSheetCustomFormatClass format = repository->GetItem(i);
    if (!format->CanCheckByContent()) continue;
    const bool accepted = format->CanReadFromStream(AStream);
    AStream.SetPosition(position);  // every candidate sees the data from the same place
    if (accepted) return format;
  }
  return nullptr;
}

void hxSpreadSheetLoadFromFile(ThxCustomSpreadSheet& ASpreadSheet, const QString& AFileName)
{
  auto file = std::make_unique<hxFileStream>(AFileName, hxfmOpenRead);
  // The format the name gives when the content does not deny it, else the one the content shows.
  ThxSpreadSheetCustomFormatClass format = nullptr;
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  if (repository && repository->Find(AFileName, format) && format->CanCheckByContent() && !format->CanReadFromStream(*file))
    format = nullptr;
  if (!format) format = hxSpreadSheetFindFormatByContent(*file);
  if (!format) RaiseUnsupportedFormat();
  file->SetPosition(0);
  if (format->ReadsStreamInOrder()) {
    // Parsed as it is read: the reading overlaps the parsing, and no copy of the file is kept. The
    // reads go through a buffer, so that a reader of small fields costs no call of the system each.
    file.reset();
    hxBufferedFileStream buffered(AFileName, hxfmOpenRead);
    ASpreadSheet.LoadFromStream(buffered, format);
    return;
  }
  if (format->ReadsStreamInPlace()) {
    // A package: its parts are read from the disk as they are needed, and no copy of the file is
    // kept beside the workbook it becomes.
    ASpreadSheet.LoadFromStream(*file, format);
    return;
  }
  // The others read from memory, the file closed.
  hxMemoryStream data;
  try {
    QByteArray bytes(file->Size(), Qt::Uninitialized);
    file->ReadBuffer(bytes.data(), bytes.size());
    data.SetData(std::move(bytes));
    file.reset();
  } catch (...) {
    std::rethrow_exception(ReadFailure());
  }
  ASpreadSheet.LoadFromStream(data, format);
}

void hxSpreadSheetLoadFromStream(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream)
{
  const ThxSpreadSheetCustomFormatClass format = hxSpreadSheetFindFormatByContent(AStream);
  if (!format) RaiseUnsupportedFormat();
  ASpreadSheet.LoadFromStream(AStream, format);
}

void hxSpreadSheetLoadFromStream(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat)
{
  ASpreadSheet.LoadDocument(AStream, AFormat, ASpreadSheet.OnProgress);
}

void hxSpreadSheetSaveToFile(ThxCustomSpreadSheet& ASpreadSheet, const QString& AFileName)
{
  ThxSpreadSheetCustomFormatClass format = nullptr;
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  if (!repository || !repository->Find(AFileName, format)) RaiseUnsupportedFormat();
  // Writes a temporary file beside the target; only Commit puts it in place of the target.
  hxBufferedFileStream stream(AFileName, hxfmCreate, hxBufferedFileStream::DefaultBufferSize);
  ASpreadSheet.SaveToStream(stream, format);
  stream.Commit();
}

void hxSpreadSheetSaveToStream(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat)
{
  ASpreadSheet.SaveDocument(AStream, AFormat, ASpreadSheet.OnProgress);
}

// ---------------------------------------------------------------------------------------------
// The frames

void hxSpreadSheetLoadDocument(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat,
                               const TkxProgressEvent& AProgress)
{
  const hxWaitCursor hourglass;
  LoadDocument(ASpreadSheet, AStream, AFormat, AProgress, true);
}

void hxSpreadSheetSaveDocument(ThxCustomSpreadSheet& ASpreadSheet, hxStream& AStream, ThxSpreadSheetCustomFormatClass AFormat,
                               const TkxProgressEvent& AProgress)
{
  const hxWaitCursor hourglass;
  ASpreadSheet.UpdateMetadataHelper().ForceProcess();
  ASpreadSheet.FinishEditing();
  const ThxSpreadSheetCustomFormatClass format = AFormat ? AFormat : NativeFormat();
  if (!format || !format->GetWriter()) RaiseUnsupportedFormat();

  ThxSpreadSheetUpdate update(ASpreadSheet, lsimImmediate);
  ASpreadSheet.IncludeState(sssWriting);
  try {
    ASpreadSheet.PackSheets();
    TFormatSettingsExchange settings(ASpreadSheet, format, false);
    std::unique_ptr<ThxSpreadSheetCustomWriter> writer = format->CreateWriter(&ASpreadSheet, &AStream);
    if (!writer) RaiseUnsupportedFormat();
    writer->OnProgress = AProgress;
    writer->WriteData();
    writer.reset();
    settings.Restore();
  } catch (...) {
    ASpreadSheet.ExcludeState(sssWriting);
    throw;
  }
  ASpreadSheet.ExcludeState(sssWriting);
}

void hxSpreadSheetFinishLoading(ThxCustomSpreadSheet& ASpreadSheet)
{
  for (int i = 0; i < ASpreadSheet.SheetCount(); ++i) ASpreadSheet.Sheet(i)->Loaded();
  for (int i = 0; i < ASpreadSheet.SheetCount(); ++i) ASpreadSheet.Sheet(i)->RecalculateBestFit();
  ThxSpreadSheetUpdate update(ASpreadSheet);
  ASpreadSheet.DefinedNames().ReprocessReferences();
}

QString hxSpreadSheetPasswordBeforeLoad(const ThxCustomSpreadSheet& ASpreadSheet)
{
  for (auto it = GLoadPasswords.rbegin(); it != GLoadPasswords.rend(); ++it)
    if (it->SpreadSheet == &ASpreadSheet) return *it->Password;
  return QString();
}

void hxSpreadSheetPackSheets(ThxCustomSpreadSheet& ASpreadSheet)
{
  for (int i = 0; i < ASpreadSheet.SheetCount(); ++i) ASpreadSheet.Sheet(i)->Pack();
}

// ---------------------------------------------------------------------------------------------
// The control's entry points

void ThxCustomSpreadSheet::LoadFromFile(const QString& AFileName) { hxSpreadSheetLoadFromFile(*this, AFileName); }

void ThxCustomSpreadSheet::LoadFromStream(hxStream& AStream) { hxSpreadSheetLoadFromStream(*this, AStream); }

void ThxCustomSpreadSheet::LoadFromStream(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat)
{
  hxSpreadSheetLoadFromStream(*this, AStream, AFormat);
}

void ThxCustomSpreadSheet::SaveToFile(const QString& AFileName) { hxSpreadSheetSaveToFile(*this, AFileName); }

void ThxCustomSpreadSheet::SaveToStream(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat)
{
  hxSpreadSheetSaveToStream(*this, AStream, AFormat);
}

void ThxCustomSpreadSheet::LoadDocument(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat,
                                        const std::function<void(ThxCustomSpreadSheet*, int)>& AProgress)
{
  hxSpreadSheetLoadDocument(*this, AStream, AFormat, AProgress);
}

void ThxCustomSpreadSheet::SaveDocument(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat,
                                        const std::function<void(ThxCustomSpreadSheet*, int)>& AProgress)
{
  hxSpreadSheetSaveDocument(*this, AStream, AFormat, AProgress);
}

void ThxCustomSpreadSheet::FinishLoading() { hxSpreadSheetFinishLoading(*this); }

QByteArray ThxCustomSpreadSheet::Data()
{
  hxMemoryStream workbook;
  SaveDocument(workbook, nullptr, nullptr);
  const QByteArray& bytes = workbook.Data();
  QByteArray result;
  result.reserve(4 + bytes.size());
  const quint32 count = quint32(bytes.size());
  for (int shift = 0; shift < 32; shift += 8) result.append(char((count >> shift) & 0xFF));
  result.append(bytes);
  return result;
}

void ThxCustomSpreadSheet::SetData(const QByteArray& AValue)
{
  if (AValue.size() < 4) throw EhxSpreadSheetFormatError(shxErrorDocumentIsCorrupted);
  quint32 count = 0;
  for (int i = 0; i < 4; ++i) count |= quint32(quint8(AValue[i])) << (8 * i);
  if (qint64(count) > AValue.size() - 4) throw EhxSpreadSheetFormatError(shxErrorDocumentIsCorrupted);
  hxMemoryStream workbook(AValue.mid(4, qsizetype(count)));
  const ThxSpreadSheetCustomFormatClass native = NativeFormat();
  if (!native) RaiseUnsupportedFormat();
  LoadDocument(workbook, native, nullptr);
}

void ThxCustomSpreadSheet::PackSheets() { hxSpreadSheetPackSheets(*this); }
