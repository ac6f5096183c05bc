/*
 * Connects file formats to the program: format objects enter a program-wide repository, which
 * picks one by file extension, builds the dialog filters and hands out readers and writers. A
 * filer made this way carries the stream, a progress helper and the routing of messages. Progress
 * runs from the helper's stage and task counts through DoProgress to the OnProgress handler, and
 * an exception from that handler travels back up and ends the work. Messages are raised, or
 * collected by kind and told to a listener, depending on the types the filer ignores. Readers
 * build the workbook through the pool helpers at the end, which hand new items to the
 * spreadsheet's style, string and image pools and keep sheet captions unique.
 */
#include "spreadsheet/core/io/spreadsheet_formats.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QStringList>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Format classes

std::unique_ptr<ThxSpreadSheetCustomReader> ThxSpreadSheetCustomFormat::CreateReader(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                     hxStream* AStream) const
{
  // GetReader gives a plain function pointer that is null for a write-only format, so callers must
  // expect a null result here.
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
  // The repository is null once the holder has been destroyed, so a format object that registers
  // or unregisters during program end does nothing instead of reaching a freed list.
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

// Both members have constant initial values, so the holder is ready before any dynamic initializer
// runs, and a static object of another source file can already register a format through it.
TRepositoryHolder GRepositoryHolder;

// Makes one description and pattern pair, closed by its own bar so that entries can simply be
// appended: "Workbook" with ".xlsx" gives "Workbook (*.xlsx)|*.xlsx|".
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

// Null is dropped here, which is what lets the loops over FList call each entry without a check.
void ThxSpreadSheetFormatsRepository::Register(ThxSpreadSheetCustomFormatClass AFormat)
{
  if (AFormat) FList.push_back(AFormat);
}

void ThxSpreadSheetFormatsRepository::Unregister(ThxSpreadSheetCustomFormatClass AFormat)
{
  const auto it = std::find(FList.begin(), FList.end(), AFormat);
  if (it == FList.end()) return;
  FList.erase(it);
  // A format may be registered twice. It stays native until its last entry is gone, hence the
  // second search after the erase.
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

// Registration order decides between formats that share an extension: the first one wins. AFormat
// is cleared before the search, so a failed search leaves null and not the caller's old value. The
// extension is compared with its dot, so GetExt has to include it.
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

// Builds the combined pattern list and the single entries in one pass, so both cover the same
// formats in the same order. With ".xlsx" and ".csv" the patterns become "*.xlsx;*.csv;", and the
// semicolon at the end stays in the filter; hxSpreadSheetDialogFilterToQtFilter drops it as an
// empty part.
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

// Takes the last dot only when it lies behind the last slash or backslash, so a dot in a folder
// name does not count: "dir.v1/book" gives an empty string, "dir/book.tar.gz" gives ".gz". When
// the name has neither dot nor separator, both positions are -1 and the result is empty too.
QString hxSpreadSheetFileExt(const QString& AFileName)
{
  const qsizetype separator = std::max(AFileName.lastIndexOf(QLatin1Char('/')), AFileName.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
  return dot > separator ? AFileName.mid(dot) : QString();
}

// Reads the parts in pairs of description and patterns. "All|*.a;*.b;|Text (*.a)|*.a|" splits into
// five parts, the last one empty, and becomes "All (*.a *.b);;Text (*.a)".
QString hxSpreadSheetDialogFilterToQtFilter(const QString& AFilter)
{
  const QStringList parts = AFilter.split(QLatin1Char('|'));
  QStringList result;
  // The bound needs a full pair, so the empty part behind the closing bar, or a description
  // without patterns at the end, is passed over.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    // SkipEmptyParts removes parts without characters; a part made of blanks becomes empty only
    // through the trimming, so it is removed here.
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

// The derived part of the helper is already gone here, so Report reaches this class's own
// ProgressChanged and not an override. The owner is still called and must therefore outlive the
// helper. When 100 was already reported, or the handler has raised before, nothing more is sent.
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
  // The percentage is a share of the announced stages, so one stage too many would push it above
  // 100. CreateProgressHelper must announce at least as many stages as the read or write begins.
  if (FStage >= FStageCount)
    throw EhxException(QStringLiteral("%1: no more stages than the %2 announced").arg(ClassName()).arg(FStageCount));
  ++FStage;
  FTaskCount = std::max(ATaskCount, 0);
  FTaskNumber = 0;
  // Must be cleared for each stage: an empty stage would otherwise count as finished from its
  // start.
  FStageCompleted = false;
  Update();
}

bool ThxSpreadSheetCustomFilerProgressHelper::BeginStageIfLeft(int ATaskCount)
{
  if (FStage >= FStageCount) return false;
  BeginStage(ATaskCount);
  return true;
}

// Setting the task number completes a stage with tasks, and the flag completes one without, since
// its task number stays 0. Before the first stage there is nothing to complete.
void ThxSpreadSheetCustomFilerProgressHelper::EndStage()
{
  if (FStage == 0) return;
  FTaskNumber = FTaskCount;
  FStageCompleted = true;
  Update();
}

// A negative count steps back, and the percentage reported can then fall.
void ThxSpreadSheetCustomFilerProgressHelper::NextTask(int ASkipCount) { SetTaskNumber(FTaskNumber + ASkipCount); }

void ThxSpreadSheetCustomFilerProgressHelper::SetTaskNumber(int AValue)
{
  FTaskNumber = std::clamp(AValue, 0, FTaskCount);
  Update();
}

// Uses up one announced stage, so it raises as BeginStage does when none is left.
void ThxSpreadSheetCustomFilerProgressHelper::SkipStage()
{
  BeginStage(0);
  EndStage();
}

void ThxSpreadSheetCustomFilerProgressHelper::ProgressChanged(int APercent)
{
  if (FOwner) FOwner->DoProgress(APercent);
}

// Example with 4 stages, the second one at task 3 of 10: (1 * 10 + 3) * 100 / (10 * 4) = 1300 /
// 40, reported as 32. An empty second stage reports 25 when it begins and 50 when it ends.
void ThxSpreadSheetCustomFilerProgressHelper::Update()
{
  if (FStageCount == 0 || FStage == 0) return;
  // Whole numbers only: (stage - 1 + number / count) * 100 / stages, rounded down.
  qint64 percent;
  // The 64-bit arithmetic is needed for large counts: 1,000,000 tasks in stage 30 of 30 give
  // 30,000,000 * 100, which no longer fits in 32 bits. This test also keeps a task count of 0 out
  // of the divisor.
  if (FTaskCount > 0)
    percent = (qint64(FStage - 1) * FTaskCount + FTaskNumber) * 100 / (qint64(FTaskCount) * FStageCount);
  else
    percent = qint64(FStage - 1 + (FStageCompleted ? 1 : 0)) * 100 / FStageCount;
  Report(int(percent));
}

void ThxSpreadSheetCustomFilerProgressHelper::Report(int APercent)
{
  if (FFailed || APercent == FProgress) return;
  // Stored before the handler runs, so a handler that causes the same percentage to be reported
  // again is not called a second time for it.
  FProgress = APercent;
  try {
    ProgressChanged(APercent);
  } catch (...) {
    // An exception from the handler aborts the read or write. The flag keeps the handler from
    // being called again while the filer is taken down, when the helper's destructor reports 100.
    FFailed = true;
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Messages a read let pass

namespace {

const hxResourceString shxFilerMessagesHeader{"shxFilerMessagesHeader",
                                              QStringLiteral("The file was opened, but not all of it could be loaded:")};
const hxResourceString shxFilerMessagesMoreOfKind{"shxFilerMessagesMoreOfKind", QStringLiteral("and %d more like these (%d in all)")};
const hxResourceString shxFilerMessagesMoreKinds{"shxFilerMessagesMoreKinds", QStringLiteral("and %d more messages of other kinds")};

// Kinds told one by one; the rest are counted together.
constexpr std::size_t MaxToldKinds = 12;
// A text longer than this is cut (a formula can be very long).
constexpr qsizetype MaxToldTextLength = 300;

QString ToldText(const QString& AText)
{
  if (AText.size() <= MaxToldTextLength) return AText;
  return AText.left(MaxToldTextLength) + QChar(0x2026);
}

}  // namespace

// Counts each message but keeps a text only for the first KeptPerKind of its kind; from the fourth
// on just the number grows. AText must not add to this same object, because a reference into
// FKinds is held while it runs.
void ThxSpreadSheetFilerMessages::Add(const QString& AKey, const std::function<QString()>& AText)
{
  auto it = FIndex.constFind(AKey);
  if (it == FIndex.constEnd()) {
    // The index holds positions and not pointers, because FKinds moves its elements when it grows.
    // Kinds are not removed, so a position stays right.
    it = FIndex.insert(AKey, FKinds.size());
    FKinds.push_back(TKind{AKey, 0, {}});
  }
  TKind& kind = FKinds[*it];
  ++kind.Count;
  if (kind.Texts.size() < KeptPerKind) kind.Texts.append(AText());
}

int ThxSpreadSheetFilerMessages::Count() const
{
  int result = 0;
  for (const TKind& kind : FKinds) result += kind.Count;
  return result;
}

// A kind with 5 messages gives its three texts, the first behind a dash and the others indented,
// and then a line saying 2 more, 5 in all.
QString ThxSpreadSheetFilerMessages::Text() const
{
  if (FKinds.empty()) return QString();
  QStringList lines{hxCoreLoadLocalizedResString(shxFilerMessagesHeader)};
  int untold = 0;
  for (std::size_t i = 0; i < FKinds.size(); ++i) {
    const TKind& kind = FKinds[i];
    if (i >= MaxToldKinds) {
      // Adds up messages, not kinds: if the 13th and 14th kinds have 4 and 1 messages, the last
      // line speaks of 5.
      untold += kind.Count;
      continue;
    }
    for (qsizetype k = 0; k < kind.Texts.size(); ++k) lines << (k == 0 ? QStringLiteral("- ") : QStringLiteral("  ")) + ToldText(kind.Texts[k]);
    if (kind.Count > kind.Texts.size())
      lines << QStringLiteral("  ") + hxFormatResString(shxFilerMessagesMoreOfKind, {kind.Count - int(kind.Texts.size()), kind.Count});
  }
  if (untold > 0) lines << QStringLiteral("- ") + hxFormatResString(shxFilerMessagesMoreKinds, {untold});
  return lines.join(u'\n');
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
  // The helper's last report calls the OnProgress handler, so it has to happen while the stream
  // still exists.
  FProgressHelper.reset();
  if (FStreamAutoFree) delete FStream;
}

void ThxSpreadSheetCustomFiler::Initialize()
{
  if (!FProgressHelper) FProgressHelper = CreateProgressHelper();
}

// A message of a format: raised, collected (by its format, the kind it counts as) and told to a
// listener (a warning that does not stop the read or write is still told to whoever listens); its
// text is made only when one of them needs it.
template <class TMakeText>
static void DoFilerMessage(ThxSpreadSheetCustomFiler& AFiler, const QString& AKind, ThxSpreadSheetMessageType AType,
                           const TMakeText& AMakeText)
{
  // Any type outside the ignored set stops the read or write here and is neither collected nor
  // told to the listener. A new filer ignores ssmtWarning alone, so an ssmtHint raises too until
  // the set is changed.
  if (!AFiler.IgnoreMessages().Contains(AType)) throw EhxSpreadSheetReaderError(AMakeText());
  // Only warnings go to the listener; an ignored error or hint is at most collected.
  const bool listened = AType == ssmtWarning && AFiler.SpreadSheet() && AFiler.SpreadSheet()->OnFileWarning;
  if (!AFiler.Messages() && !listened) return;
  const QString text = AMakeText();
  // Collected first, so the message is not lost when the listener raises.
  if (AFiler.Messages()) AFiler.Messages()->Add(AKind, [&] { return text; });
  if (listened) AFiler.SpreadSheet()->OnFileWarning(AFiler.SpreadSheet(), text);
}

// The message serves as its own kind, so equal messages are counted together and different ones
// apart.
void ThxSpreadSheetCustomFiler::DoError(const QString& AMessage, ThxSpreadSheetMessageType AType)
{
  DoFilerMessage(*this, AMessage, AType, [&] { return AMessage; });
}

void ThxSpreadSheetCustomFiler::DoError(const QString& AFormat, const QVariantList& AArgs, ThxSpreadSheetMessageType AType)
{
  // The unfilled format is the kind, so messages that differ only in their arguments are counted
  // as one kind.
  DoFilerMessage(*this, AFormat, AType, [&] { return hxFormatMessage(AFormat, AArgs); });
}

void ThxSpreadSheetCustomFiler::DoError(const hxResourceString& AFormat, const QVariantList& AArgs,
                                        ThxSpreadSheetMessageType AType)
{
  // The resource's name is the kind, which keeps the grouping independent of the language the text
  // is loaded in.
  DoFilerMessage(*this, QLatin1String(AFormat.Name), AType, [&] { return hxFormatResString(AFormat, AArgs); });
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

// The pool takes ownership and may answer with an equal font it already holds. Go on with the
// returned reference, not with a pointer kept from before the call.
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

// Expects parts that are already chosen: create a font, brush or borders, fill it, add it to its
// pool, then pass the pooled handles here. The new style is shared only after AddCellStyle.
std::unique_ptr<ThxSpreadSheetCellStyleHandle> ThxSpreadSheetCustomReader::CreateCellStyle(ThxSpreadSheetFontHandle* AFont,
                                                                                           ThxSpreadSheetFormatHandle* AFormat,
                                                                                           ThxSpreadSheetBordersHandle* ABorders,
                                                                                           ThxSpreadSheetBrushHandle* ABrush) const
{
  return GetCellStyles().CreateStyle(AFont, AFormat, ABorders, ABrush);
}

// Three cases: an id of 14 with an empty code returns the built-in format of that id directly, if
// there is one; an id of -1 with a code first looks up the id for that code; an id of 0 or more
// with a code goes to the pool as it stands. An id without a built-in format also goes to the
// pool, with its empty code.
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
  // The runs go in before the string is handed over, since ownership then passes on and the pool
  // may answer with another, equal string.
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

namespace {

const hxResourceString shxSheetNameTaken{"shxSheetNameTaken",
                                         QStringLiteral("Another sheet is named \"%s\" already; this one is named \"%s\"")};
// This text and the three after it take the same two arguments, the cell and then the formula,
// because KeepCellOfUnreadFormula fills whichever it picks in that order.
const hxResourceString shxUnreadFormulaKeepsValue{"shxUnreadFormulaKeepsValue",
                                                  QStringLiteral("The formula of %s cannot be read (%s); the cell keeps its stored value")};
const hxResourceString shxUnreadFormulaShowsNameError{"shxUnreadFormulaShowsNameError",
                                                      QStringLiteral("The formula of %s cannot be read (%s); the cell shows #NAME?")};
const hxResourceString shxLongFormulaKeepsValue{
  "shxLongFormulaKeepsValue", QStringLiteral("The formula of %s is too long or nested too deeply (%s); the cell keeps its stored value")};
const hxResourceString shxLongFormulaShowsNameError{
  "shxLongFormulaShowsNameError", QStringLiteral("The formula of %s is too long or nested too deeply (%s); the cell shows #NAME?")};
const hxResourceString shxNumberBeyondRange{"shxNumberBeyondRange",
                                            QStringLiteral("The number in %s is too large (%s); the cell shows #NUM!")};

}  // namespace

void ThxSpreadSheetCustomReader::KeepNumberBeyondRange(ThxSpreadSheetCell* ACell, QStringView AText)
{
  // Set before the message, so the cell already holds its error when DoError raises because
  // warnings are not ignored.
  ACell->SetAsError(ecNUM);
  constexpr qsizetype shown = 40;
  const QStringView text = AText.trimmed();
  const QString written = text.size() <= shown ? text.toString() : text.left(shown).toString() + QChar(0x2026);
  // The sheet name can be added to the reference only for a cell that belongs to a view, hence the
  // two forms.
  DoError(shxNumberBeyondRange, {ACell->View() ? ACell->GetReference({croSheetName}) : ACell->GetReference(), written}, ssmtWarning);
}

// Chooses the message but does not report it, since a static method has no filer; the caller
// passes the result to DoError. The value stored in the file must be in the cell before this call,
// because an empty cell is taken to have none. Message points to a constant of this source file
// and stays valid after the return.
ThxSpreadSheetCustomReader::TUnreadFormula ThxSpreadSheetCustomReader::KeepCellOfUnreadFormula(ThxSpreadSheetCell* ACell,
                                                                                               const QString& AFormula, bool AOverLimits)
{
  // The formula's start names it well enough (one may be a million characters long).
  constexpr qsizetype shown = 100;
  const QString formula = AFormula.size() <= shown ? AFormula : AFormula.left(shown) + QChar(0x2026);
  const hxResourceString& kept = AOverLimits ? shxLongFormulaKeepsValue : shxUnreadFormulaKeepsValue;
  // Without a cell there is nothing to change, and the message carries an empty cell name.
  if (!ACell) return {&kept, {QString(), formula}};
  const QString cell = ACell->View() ? ACell->GetReference({croSheetName}) : ACell->GetReference();
  // Tested before the error is set, because afterwards the cell would no longer be empty.
  if (!ACell->IsEmpty()) return {&kept, {cell, formula}};
  ACell->SetAsError(ecName);
  return {AOverLimits ? &shxLongFormulaShowsNameError : &shxUnreadFormulaShowsNameError, {cell, formula}};
}

ThxSpreadSheetTableView* ThxSpreadSheetCustomReader::AddTableView(const QString& ACaption)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The caption as the sheet will hold it (no more than 31 characters, some characters replaced):
  // two long names that shrink to the same caption are two sheets as well. A file's formulas name
  // its sheets with the apostrophes at their ends, "Data'" too, so a read keeps them.
  QString caption = ACaption;
  hxSpreadSheetValidateViewCaption(caption, spreadSheet->State().Contains(sssReading));
  // Kept apart from caption, which may be replaced below: it is the base for the numbered names,
  // the key of their counter and the name the warning quotes.
  const QString shrunk = caption;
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
    int& next = FNextSheetNumbers[shrunk];
    // Numbering starts at 2, as the sheet already there counts as the first. The counter's key is
    // case-sensitive while sheet names are not: after "Sheet" and "Sheet (2)", a sheet "SHEET"
    // starts at 2 again, finds that taken and becomes "SHEET (3)". The lookup decides; the counter
    // only saves attempts.
    for (int number = std::max(next, 2);; ++number) {
      const QString suffix = QStringLiteral(" (%1)").arg(number);
      // Shortens the base so that base and suffix together stay within 31 characters: " (2)"
      // leaves 27 of them, " (10)" leaves 26.
      const QString candidate = shrunk.left(31 - suffix.size()) + suffix;
      if (!spreadSheet->GetSheetByName(candidate)) {
        caption = candidate;
        next = number + 1;
        break;
      }
    }
    // Reported before the sheet is added, so when warnings are not ignored the exception leaves
    // the workbook without this sheet.
    DoError(shxSheetNameTaken, {shrunk, caption}, ssmtWarning);
  }
  // The cast is not checked at run time; it relies on the creation function passed here making a
  // table view, so the two must be changed together.
  return static_cast<ThxSpreadSheetTableView*>(spreadSheet->AddSheet(caption, &hxSpreadSheetCreateTableView));
}
