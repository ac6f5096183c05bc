#include "spreadsheet/core/io/spreadsheet_formats.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QStringList>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Format classes

std::unique_ptr<ThxSpreadSheetCustomReader> ThxSpreadSheetCustomFormat::CreateReader(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                     hxStream* AStream) const
{
  const ThxSpreadSheetCustomReaderClass readerClass = GetReader();
  return readerClass ? readerClass(ASpreadSheet, AStream) : nullptr;
}

std::unique_ptr<ThxSpreadSheetCustomWriter> ThxSpreadSheetCustomFormat::CreateWriter(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                     hxStream* AStream) const
{
  const ThxSpreadSheetCustomWriterClass writerClass = GetWriter();
  return writerClass ? writerClass(ASpreadSheet, AStream) : nullptr;
}

void ThxSpreadSheetCustomFormat::Register() const
{
  if (ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository()) repository->Register(this);
}

void ThxSpreadSheetCustomFormat::Unregister() const
{
  if (ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository()) repository->Unregister(this);
}

// ---------------------------------------------------------------------------------------------
// Repository

namespace {

// Holds the program's repository; after the holder is destroyed (program end) there is none.
struct TRepositoryHolder {
  std::unique_ptr<ThxSpreadSheetFormatsRepository> FRepository;
  bool FFinalized = false;
  ~TRepositoryHolder()
  {
    FRepository.reset();
    FFinalized = true;
  }
};

TRepositoryHolder GRepositoryHolder;

QString FilterEntry(const QString& ADescription, const QString& AExt)
{
  return ADescription + QStringLiteral(" (*") + AExt + QStringLiteral(")|*") + AExt + QLatin1Char('|');
}

}  // namespace

ThxSpreadSheetFormatsRepository* hxSpreadSheetFormatsRepository()
{
  if (GRepositoryHolder.FFinalized) return nullptr;
  if (!GRepositoryHolder.FRepository) GRepositoryHolder.FRepository = std::make_unique<ThxSpreadSheetFormatsRepository>();
  return GRepositoryHolder.FRepository.get();
}

void ThxSpreadSheetFormatsRepository::Register(ThxSpreadSheetCustomFormatClass AFormat)
{
  if (AFormat) FList.push_back(AFormat);
}

void ThxSpreadSheetFormatsRepository::Unregister(ThxSpreadSheetCustomFormatClass AFormat)
{
  const auto it = std::find(FList.begin(), FList.end(), AFormat);
  if (it == FList.end()) return;
  FList.erase(it);
  if (FNativeFormat == AFormat && std::find(FList.begin(), FList.end(), AFormat) == FList.end()) FNativeFormat = nullptr;
}

ThxSpreadSheetCustomFormatClass ThxSpreadSheetFormatsRepository::GetItem(int AIndex) const
{
  return AIndex >= 0 && AIndex < Count() ? FList[std::size_t(AIndex)] : nullptr;
}

QString ThxSpreadSheetFormatsRepository::GetDescriptions(int AIndex) const
{
  const ThxSpreadSheetCustomFormatClass format = GetItem(AIndex);
  return format ? format->GetDescription() : QString();
}

QString ThxSpreadSheetFormatsRepository::GetExt(int AIndex) const
{
  const ThxSpreadSheetCustomFormatClass format = GetItem(AIndex);
  return format ? format->GetExt() : QString();
}

bool ThxSpreadSheetFormatsRepository::Find(const QString& AFileName, ThxSpreadSheetCustomFormatClass& AFormat) const
{
  AFormat = nullptr;
  const QString ext = hxSpreadSheetFileExt(AFileName);
  for (ThxSpreadSheetCustomFormatClass format : FList) {
    if (QString::compare(format->GetExt(), ext, Qt::CaseInsensitive) == 0) {
      AFormat = format;
      return true;
    }
  }
  return false;
}

QString ThxSpreadSheetFormatsRepository::GetOpenDialogFilter() const
{
  QString entries;
  QString patterns;
  for (ThxSpreadSheetCustomFormatClass format : FList) {
    const QString description = format->GetDescription();
    if (!format->GetReader() || description.isEmpty()) continue;
    const QString ext = format->GetExt();
    entries += FilterEntry(description, ext);
    patterns += QLatin1Char('*') + ext + QLatin1Char(';');
  }
  return hxCoreLoadLocalizedResString(shxFileDialogAllSupported) + QLatin1Char('|') + patterns + QLatin1Char('|') + entries;
}

QString ThxSpreadSheetFormatsRepository::GetSaveDialogFilter() const
{
  QString entries;
  for (ThxSpreadSheetCustomFormatClass format : FList) {
    const QString description = format->GetDescription();
    if (format->GetWriter() && !description.isEmpty()) entries += FilterEntry(description, format->GetExt());
  }
  return entries;
}

QString hxSpreadSheetFileExt(const QString& AFileName)
{
  const qsizetype separator = std::max(AFileName.lastIndexOf(QLatin1Char('/')), AFileName.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
  return dot > separator ? AFileName.mid(dot) : QString();
}

QString hxSpreadSheetDialogFilterToQtFilter(const QString& AFilter)
{
  const QStringList parts = AFilter.split(QLatin1Char('|'));
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    patterns.removeAll(QString());
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parenthesis of the name: put the entry's own there.
    if (description.endsWith(QLatin1Char(')'))) {
      const qsizetype open = description.lastIndexOf(QLatin1Char('('));
      if (open >= 0) description = description.left(open).trimmed();
    }
    result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result.join(QStringLiteral(";;"));
}

// ---------------------------------------------------------------------------------------------
// Progress helper

ThxSpreadSheetCustomFilerProgressHelper::ThxSpreadSheetCustomFilerProgressHelper(ThxSpreadSheetCustomFiler* AOwner,
                                                                                 int AStageCount)
  : FOwner(AOwner), FStageCount(std::max(AStageCount, 0))
{
}

ThxSpreadSheetCustomFilerProgressHelper::~ThxSpreadSheetCustomFilerProgressHelper()
{
  // A destructor cannot pass an exception on; an abort requested at 100 % has nothing left to stop.
  try {
    Report(100);
  } catch (...) {
  }
}

void ThxSpreadSheetCustomFilerProgressHelper::BeginStage(int ATaskCount)
{
  if (FStage >= FStageCount)
    throw EhxException(QStringLiteral("%1: no more stages than the %2 announced").arg(ClassName()).arg(FStageCount));
  ++FStage;
  FTaskCount = std::max(ATaskCount, 0);
  FTaskNumber = 0;
  FStageCompleted = false;
  Update();
}

void ThxSpreadSheetCustomFilerProgressHelper::EndStage()
{
  if (FStage == 0) return;
  FTaskNumber = FTaskCount;
  FStageCompleted = true;
  Update();
}

void ThxSpreadSheetCustomFilerProgressHelper::NextTask(int ASkipCount) { SetTaskNumber(FTaskNumber + ASkipCount); }

void ThxSpreadSheetCustomFilerProgressHelper::SetTaskNumber(int AValue)
{
  FTaskNumber = std::clamp(AValue, 0, FTaskCount);
  Update();
}

void ThxSpreadSheetCustomFilerProgressHelper::SkipStage()
{
  BeginStage(0);
  EndStage();
}

void ThxSpreadSheetCustomFilerProgressHelper::ProgressChanged(int APercent)
{
  if (FOwner) FOwner->DoProgress(APercent);
}

void ThxSpreadSheetCustomFilerProgressHelper::Update()
{
  if (FStageCount == 0 || FStage == 0) return;
  // Whole numbers only: (stage - 1 + number / count) * 100 / stages, rounded down.
  qint64 percent;
  if (FTaskCount > 0)
    percent = (qint64(FStage - 1) * FTaskCount + FTaskNumber) * 100 / (qint64(FTaskCount) * FStageCount);
  else
    percent = qint64(FStage - 1 + (FStageCompleted ? 1 : 0)) * 100 / FStageCount;
  Report(int(percent));
}

void ThxSpreadSheetCustomFilerProgressHelper::Report(int APercent)
{
  if (FFailed || APercent == FProgress) return;
  FProgress = APercent;
  try {
    ProgressChanged(APercent);
  } catch (...) {
    FFailed = true;
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Filer

ThxSpreadSheetCustomFiler::ThxSpreadSheetCustomFiler(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetPersistentObject(ASpreadSheet),
    FInvariantFormatSettings(hxGetLocaleFormatSettings(LOCALE_INVARIANT)),
    FStream(AStream)
{
}

ThxSpreadSheetCustomFiler::~ThxSpreadSheetCustomFiler()
{
  FProgressHelper.reset();
  if (FStreamAutoFree) delete FStream;
}

void ThxSpreadSheetCustomFiler::Initialize()
{
  if (!FProgressHelper) FProgressHelper = CreateProgressHelper();
}

void ThxSpreadSheetCustomFiler::DoError(const QString& AMessage, ThxSpreadSheetMessageType AType)
{
  if (!FIgnoreMessages.Contains(AType)) throw EhxSpreadSheetReaderError(AMessage);
  // A warning that does not stop the read or write is still told to whoever listens.
  if (AType == ssmtWarning && SpreadSheet() && SpreadSheet()->OnFileWarning) SpreadSheet()->OnFileWarning(SpreadSheet(), AMessage);
}

// Whether a message of that type raises or is listened to: only then is its text made.
static bool FilerMessageIsHeard(const ThxSpreadSheetCustomFiler& AFiler, ThxSpreadSheetMessageType AType)
{
  return !AFiler.IgnoreMessages().Contains(AType) ||
         (AType == ssmtWarning && AFiler.SpreadSheet() && AFiler.SpreadSheet()->OnFileWarning);
}

void ThxSpreadSheetCustomFiler::DoError(const QString& AFormat, const QVariantList& AArgs, ThxSpreadSheetMessageType AType)
{
  if (FilerMessageIsHeard(*this, AType)) DoError(hxFormatMessage(AFormat, AArgs), AType);
}

void ThxSpreadSheetCustomFiler::DoError(const hxResourceString& AFormat, const QVariantList& AArgs,
                                        ThxSpreadSheetMessageType AType)
{
  if (FilerMessageIsHeard(*this, AType)) DoError(hxFormatResString(AFormat, AArgs), AType);
}

void ThxSpreadSheetCustomFiler::Check(bool ACondition, const QString& AMessage, ThxSpreadSheetMessageType AType)
{
  if (!ACondition) DoError(AMessage, AType);
}

void ThxSpreadSheetCustomFiler::DoProgress(int APercent)
{
  if (OnProgress) OnProgress(SpreadSheet(), APercent);
}

void ThxSpreadSheetCustomFiler::ExecuteSubTask(std::unique_ptr<ThxSpreadSheetCustomFilerSubTask> ASubTask)
{
  if (ASubTask) ASubTask->Execute();  // freed on leaving, also when Execute raises
}

// ---------------------------------------------------------------------------------------------
// Reader helpers

ThxSpreadSheetCellStyles& ThxSpreadSheetCustomReader::GetCellStyles() const { return SpreadSheet()->CellStyles(); }

ThxSpreadSheetSharedStringTable& ThxSpreadSheetCustomReader::GetStringTable() const { return SpreadSheet()->StringTable(); }

Ref<ThxSpreadSheetFontHandle> ThxSpreadSheetCustomReader::AddFont(std::unique_ptr<ThxSpreadSheetFontHandle> AFont)
{
  return GetCellStyles().Fonts().AddFont(std::move(AFont));
}

Ref<ThxSpreadSheetFontHandle> ThxSpreadSheetCustomReader::AddFont(const Ref<ThxSpreadSheetFontHandle>& AFont)
{
  return GetCellStyles().Fonts().AddFont(AFont);
}

Ref<ThxSpreadSheetBrushHandle> ThxSpreadSheetCustomReader::AddBrush(std::unique_ptr<ThxSpreadSheetBrushHandle> ABrush)
{
  return GetCellStyles().Brushes().AddBrush(std::move(ABrush));
}

Ref<ThxSpreadSheetBrushHandle> ThxSpreadSheetCustomReader::AddBrush(const Ref<ThxSpreadSheetBrushHandle>& ABrush)
{
  return GetCellStyles().Brushes().AddBrush(ABrush);
}

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetCustomReader::AddBorders(std::unique_ptr<ThxSpreadSheetBordersHandle> ABorders)
{
  return GetCellStyles().Borders().AddBorders(std::move(ABorders));
}

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetCustomReader::AddBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders)
{
  return GetCellStyles().Borders().AddBorders(ABorders);
}

Ref<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCustomReader::AddCellStyle(std::unique_ptr<ThxSpreadSheetCellStyleHandle> AStyle)
{
  return GetCellStyles().AddStyle(std::move(AStyle));
}

std::unique_ptr<ThxSpreadSheetFontHandle> ThxSpreadSheetCustomReader::CreateFont() const { return GetCellStyles().Fonts().CreateFont(); }

std::unique_ptr<ThxSpreadSheetBrushHandle> ThxSpreadSheetCustomReader::CreateBrush() const
{
  return GetCellStyles().Brushes().CreateBrush();
}

std::unique_ptr<ThxSpreadSheetBordersHandle> ThxSpreadSheetCustomReader::CreateBorders() const
{
  return GetCellStyles().Borders().CreateBorders();
}

std::unique_ptr<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCustomReader::CreateCellStyle(ThxSpreadSheetFontHandle* AFont,
                                                                                           ThxSpreadSheetFormatHandle* AFormat,
                                                                                           ThxSpreadSheetBordersHandle* ABorders,
                                                                                           ThxSpreadSheetBrushHandle* ABrush) const
{
  return GetCellStyles().CreateStyle(AFont, AFormat, ABorders, ABrush);
}

Ref<ThxSpreadSheetFormatHandle> ThxSpreadSheetCustomReader::AddNumberFormat(const QString& AFormatCode, int AFormatCodeID)
{
  ThxSpreadSheetFormats& formats = GetCellStyles().Formats();
  int id = AFormatCodeID;
  if (id >= 0 && AFormatCode.isEmpty()) {
    if (ThxSpreadSheetFormatHandle* builtIn = formats.PredefinedFormats().GetFormatHandleByID(id))
      return Ref<ThxSpreadSheetFormatHandle>(builtIn);
  } else if (id < 0) {
    id = formats.PredefinedFormats().GetIDByFormatCode(AFormatCode);
  }
  return formats.AddFormat(AFormatCode, id);
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetCustomReader::AddSharedString(const QString& AText)
{
  return GetStringTable().Add(AText);
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetCustomReader::AddSharedString(std::unique_ptr<ThxSpreadSheetSharedString> AString)
{
  return GetStringTable().Add(std::move(AString));
}

Ref<ThxSpreadSheetSharedString> ThxSpreadSheetCustomReader::AddFormattedSharedString(const QString& AText,
                                                                                     const ThxSpreadSheetFormattedSharedStringRuns* ARuns)
{
  if (!ARuns || ARuns->Count() == 0) return AddSharedString(AText);
  std::unique_ptr<ThxSpreadSheetFormattedSharedString> formatted = CreateFormattedSharedString(AText);
  formatted->Runs().Assign(*ARuns);
  return AddSharedString(std::move(formatted));
}

std::unique_ptr<ThxSpreadSheetFormattedSharedString> ThxSpreadSheetCustomReader::CreateFormattedSharedString(const QString& AText) const
{
  return std::make_unique<ThxSpreadSheetFormattedSharedString>(AText);
}

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetCustomReader::AddImage(hxStream& AStream)
{
  return SpreadSheet()->SharedImages().Add(AStream);
}

ThxSpreadSheetTableView* ThxSpreadSheetCustomReader::AddTableView(const QString& ACaption)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  QString caption = ACaption;
  if (caption.isEmpty()) {
    // The first default caption that is free, counted on from the one the last sheet without a
    // caption took (no caption of the file's sheets is freed while it is read).
    int& next = FNextSheetNumbers[QString()];
    for (int number = std::max(next, 1);; ++number) {
      const QString candidate = hxFormatResString(shxDefaultSheetCaption, {number});
      if (!spreadSheet->GetSheetByName(candidate)) {
        caption = candidate;
        next = number + 1;
        break;
      }
    }
  } else if (spreadSheet->GetSheetByName(caption)) {
    // "Sheet" and "SHEET" are two sheets of the file: keep both and say so.
    DoError(hxCoreLoadLocalizedResString(shxErrorCannotRenameSheet), ssmtWarning);
    int& next = FNextSheetNumbers[ACaption];
    for (int number = std::max(next, 2);; ++number) {
      const QString suffix = QStringLiteral(" (%1)").arg(number);
      const QString candidate = ACaption.left(31 - suffix.size()) + suffix;
      if (!spreadSheet->GetSheetByName(candidate)) {
        caption = candidate;
        next = number + 1;
        break;
      }
    }
  }
  return static_cast<ThxSpreadSheetTableView*>(spreadSheet->AddSheet(caption, &hxSpreadSheetCreateTableView));
}
