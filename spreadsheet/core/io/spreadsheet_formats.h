// The file format framework: the interface every file format implements (a format "class" with
// its reader and writer classes), the program's repository of registered formats (search by
// extension and content, the file-dialog filters), the common base of readers and writers
// (stream, progress, error messages), the stage-and-task progress helper, the sub-task base, and
// the pool helpers through which readers build the workbook.
//
// A format class is a stateless object used only through its virtual operations; each format has
// exactly one, obtained with hxSpreadSheetFormatClass<T>(). Readers and writers are made for one
// read or write and freed afterwards.
#pragma once

#include "platform/core/flag_set.h"
#include "platform/core/format_settings.h"
#include "platform/core/ref.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class hxStream;
class ThxCustomSpreadSheet;
class ThxSpreadSheetBordersHandle;
class ThxSpreadSheetBrushHandle;
class ThxSpreadSheetCell;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetCellStyles;
class ThxSpreadSheetCustomFiler;
class ThxSpreadSheetCustomReader;
class ThxSpreadSheetCustomWriter;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetFormatHandle;
class ThxSpreadSheetFormatSettings;
class ThxSpreadSheetFormattedSharedString;
class ThxSpreadSheetFormattedSharedStringRuns;
class ThxSpreadSheetSharedImageHandle;
class ThxSpreadSheetSharedString;
class ThxSpreadSheetSharedStringTable;
class ThxSpreadSheetTableView;

// Progress of a read or write: the spreadsheet and a percentage from 0 to 100. Raising from the
// handler aborts the read or write.
using TkxProgressEvent = std::function<void(ThxCustomSpreadSheet* ASender, int APercent)>;

enum ThxSpreadSheetMessageType { ssmtError, ssmtWarning, ssmtHint };
using ThxSpreadSheetMessageTypes = FlagSet<ThxSpreadSheetMessageType>;

// Reader and writer "classes": make an initialised filer of one kind for a spreadsheet and a stream.
using ThxSpreadSheetCustomReaderClass = std::unique_ptr<ThxSpreadSheetCustomReader> (*)(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                       hxStream* AStream);
using ThxSpreadSheetCustomWriterClass = std::unique_ptr<ThxSpreadSheetCustomWriter> (*)(ThxCustomSpreadSheet* ASpreadSheet,
                                                                                       hxStream* AStream);

// The reader or writer class of T: constructs T with the spreadsheet and the stream, then lets it
// create its progress helper.
template <class T>
std::unique_ptr<ThxSpreadSheetCustomReader> hxSpreadSheetCreateReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);
template <class T>
std::unique_ptr<ThxSpreadSheetCustomWriter> hxSpreadSheetCreateWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);

// ---------------------------------------------------------------------------------------------
// Format classes

class ThxSpreadSheetCustomFormat {
public:
  virtual ~ThxSpreadSheetCustomFormat() = default;

  // Whether CanReadFromStream can recognise the format's data (True here).
  virtual bool CanCheckByContent() const { return true; }
  // Whether the stream holds this format. Must leave the stream position unchanged and must not
  // raise (False here).
  virtual bool CanReadFromStream(hxStream& /*AStream*/) const { return false; }
  // Whether the reader takes its stream once from start to end, seeking at most forward (False
  // here): a file in the format is then read as it is parsed instead of into memory first.
  virtual bool ReadsStreamInOrder() const { return false; }
  // Whether the reader takes its stream where it lies, seeking to the parts it needs (several
  // threads in turn, under the reader's lock) (False here): a file in the format is then read from
  // the disk as its parts are needed instead of into memory first.
  virtual bool ReadsStreamInPlace() const { return false; }
  // Settings to be used while reading and writing, or nullptr to keep the control's (here).
  virtual std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() const { return nullptr; }
  // An instance of GetReader / GetWriter (nullptr when the format has none).
  virtual std::unique_ptr<ThxSpreadSheetCustomReader> CreateReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream) const;
  virtual std::unique_ptr<ThxSpreadSheetCustomWriter> CreateWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream) const;
  // The file-dialog description; an empty one keeps the format out of both dialog filters.
  virtual QString GetDescription() const { return QString(); }
  // The extension with its leading dot, such as ".xlsx".
  virtual QString GetExt() const { return QString(); }
  // nullptr for write-only formats.
  virtual ThxSpreadSheetCustomReaderClass GetReader() const { return nullptr; }
  // nullptr for read-only formats.
  virtual ThxSpreadSheetCustomWriterClass GetWriter() const { return nullptr; }

  // Adds this format to the repository (created on first use); Unregister removes it again while
  // the repository exists.
  void Register() const;
  void Unregister() const;

protected:
  ThxSpreadSheetCustomFormat() = default;
  ThxSpreadSheetCustomFormat(const ThxSpreadSheetCustomFormat&) = delete;
  ThxSpreadSheetCustomFormat& operator=(const ThxSpreadSheetCustomFormat&) = delete;
};

// A format class reference; nullptr stands for "none" (in SaveToStream: the native format).
using ThxSpreadSheetCustomFormatClass = const ThxSpreadSheetCustomFormat*;

// The one format class object of T.
template <class T>
ThxSpreadSheetCustomFormatClass hxSpreadSheetFormatClass()
{
  static_assert(std::is_base_of_v<ThxSpreadSheetCustomFormat, T>);
  static const T AInstance;
  return &AInstance;
}

// ---------------------------------------------------------------------------------------------
// The repository of registered formats

class ThxSpreadSheetFormatsRepository {
public:
  ThxSpreadSheetFormatsRepository() = default;
  ThxSpreadSheetFormatsRepository(const ThxSpreadSheetFormatsRepository&) = delete;
  ThxSpreadSheetFormatsRepository& operator=(const ThxSpreadSheetFormatsRepository&) = delete;

  // Appends (no duplicate check).
  void Register(ThxSpreadSheetCustomFormatClass AFormat);
  // Removes the first occurrence; unregistering the native format also forgets it as native.
  void Unregister(ThxSpreadSheetCustomFormatClass AFormat);

  int Count() const { return int(FList.size()); }
  // The registered classes in registration order (nullptr outside 0..Count-1).
  ThxSpreadSheetCustomFormatClass GetItem(int AIndex) const;
  QString GetDescriptions(int AIndex) const;
  QString GetExt(int AIndex) const;

  // The first registered class whose extension equals the file name's (from the last dot of the
  // last path component, dot included), compared case-insensitively; False when none.
  bool Find(const QString& AFileName, ThxSpreadSheetCustomFormatClass& AFormat) const;
  // "All Supported|*.a;*.b;|" followed by "Description (*.ext)|*.ext|" for each format that has a
  // reader and a description, in registration order.
  QString GetOpenDialogFilter() const;
  // "Description (*.ext)|*.ext|" for each format that has a writer and a description.
  QString GetSaveDialogFilter() const;

  // The native workbook format: the load frame keeps its backup of the current workbook in it, and
  // saving without a format class writes it. The native format's unit sets it when it registers;
  // nullptr until then.
  ThxSpreadSheetCustomFormatClass NativeFormat() const { return FNativeFormat; }
  void SetNativeFormat(ThxSpreadSheetCustomFormatClass AFormat) { FNativeFormat = AFormat; }

private:
  std::vector<ThxSpreadSheetCustomFormatClass> FList;
  ThxSpreadSheetCustomFormatClass FNativeFormat = nullptr;
};

// The program's repository, created on first use and freed when the program ends (nullptr then).
ThxSpreadSheetFormatsRepository* hxSpreadSheetFormatsRepository();

// The extension of a file name as Find compares it: from the last dot of the last path component
// (dot included); empty when that component has no dot.
QString hxSpreadSheetFileExt(const QString& AFileName);

// A filter in the "Description|patterns|Description|patterns|" form (patterns separated by ';')
// as Qt's file dialogs take it: "Description (p1 p2);;...". A trailing "(...)" of a description is
// replaced by the entry's patterns; entries without patterns are left out.
QString hxSpreadSheetDialogFilterToQtFilter(const QString& AFilter);

// ---------------------------------------------------------------------------------------------
// Progress

// Counts stages and the tasks of the current stage and reports progress as an integer percentage:
// (stage - 1 + task number / task count) * 100 / stage count. The change operation runs only when
// the percentage differs from the last one reported; destroying the helper reports 100.
class ThxSpreadSheetCustomFilerProgressHelper {
public:
  ThxSpreadSheetCustomFilerProgressHelper(ThxSpreadSheetCustomFiler* AOwner, int AStageCount);
  virtual ~ThxSpreadSheetCustomFilerProgressHelper();
  ThxSpreadSheetCustomFilerProgressHelper(const ThxSpreadSheetCustomFilerProgressHelper&) = delete;
  ThxSpreadSheetCustomFilerProgressHelper& operator=(const ThxSpreadSheetCustomFilerProgressHelper&) = delete;

  ThxSpreadSheetCustomFiler* Owner() const { return FOwner; }
  int StageCount() const { return FStageCount; }
  // 1-based; 0 before the first stage.
  int Stage() const { return FStage; }
  int TaskCount() const { return FTaskCount; }
  int TaskNumber() const { return FTaskNumber; }
  // The last percentage reported (-1 before the first report).
  int Progress() const { return FProgress; }

  // Starts the next stage with ATaskCount tasks; more stages than announced raise EhxException.
  void BeginStage(int ATaskCount);
  // The same when a stage announced is left (True); else nothing, for a last stage that a read
  // adds when its earlier parts took the stages they announced.
  bool BeginStageIfLeft(int ATaskCount);
  // Completes the current stage.
  void EndStage();
  // Moves on by ASkipCount tasks (clamped to the task count).
  void NextTask(int ASkipCount = 1);
  // Clamped to 0..task count.
  void SetTaskNumber(int AValue);
  // An empty stage.
  void SkipStage();

protected:
  // Tells the owner's DoProgress.
  virtual void ProgressChanged(int APercent);
  virtual QString ClassName() const { return QStringLiteral("ThxSpreadSheetCustomFilerProgressHelper"); }

private:
  void Update();
  void Report(int APercent);

  ThxSpreadSheetCustomFiler* FOwner;  // not owned
  int FStageCount;
  int FStage = 0;
  int FTaskCount = 0;
  int FTaskNumber = 0;
  bool FStageCompleted = false;
  int FProgress = -1;
  bool FFailed = false;  // the handler raised: no more reports
};

// ---------------------------------------------------------------------------------------------
// Readers and writers

class ThxSpreadSheetCustomFilerSubTask;

// The messages a read let pass (the types its filer ignores): counted by kind, the message format
// they were made from, with the first few of each kind kept as the user reads them. The load frame
// collects them and tells them once the workbook is there.
class ThxSpreadSheetFilerMessages {
public:
  // The texts kept of each kind.
  static constexpr int KeptPerKind = 3;
  struct TKind {
    QString Key;
    int Count = 0;
    QStringList Texts;  // the first KeptPerKind
  };

  // One more message of the kind AKey; AText makes its text, asked only while the kind keeps texts.
  void Add(const QString& AKey, const std::function<QString()>& AText);
  bool IsEmpty() const { return FKinds.empty(); }
  // All messages, every kind counted.
  int Count() const;
  // In the order each kind first came.
  const std::vector<TKind>& Kinds() const { return FKinds; }
  // The one message the user gets: a line per kind (its first texts, then how many more there are).
  QString Text() const;

private:
  std::vector<TKind> FKinds;
  QHash<QString, std::size_t> FIndex;
};

class ThxSpreadSheetCustomFiler : public ThxSpreadSheetPersistentObject {
public:
  ThxSpreadSheetCustomFiler(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream);
  // Destroys the progress helper (which reports 100), then the stream when StreamAutoFree.
  ~ThxSpreadSheetCustomFiler() override;

  // Makes the progress helper through CreateProgressHelper (the filer classes call it right after
  // construction).
  void Initialize();

  // Raises EhxSpreadSheetReaderError with the message unless AType is in IgnoreMessages.
  void DoError(const QString& AMessage, ThxSpreadSheetMessageType AType);
  // The same with a message format filled from AArgs (the class library's Format style).
  void DoError(const QString& AFormat, const QVariantList& AArgs, ThxSpreadSheetMessageType AType);
  void DoError(const hxResourceString& AFormat, const QVariantList& AArgs, ThxSpreadSheetMessageType AType);
  // DoError when ACondition is false.
  void Check(bool ACondition, const QString& AMessage, ThxSpreadSheetMessageType AType = ssmtError);
  // Calls OnProgress with the spreadsheet as sender when a handler is set.
  void DoProgress(int APercent);
  // Runs the sub-task and frees it, also when it raises.
  void ExecuteSubTask(std::unique_ptr<ThxSpreadSheetCustomFilerSubTask> ASubTask);

  ThxSpreadSheetMessageTypes IgnoreMessages() const { return FIgnoreMessages; }
  void SetIgnoreMessages(ThxSpreadSheetMessageTypes AValue) { FIgnoreMessages = AValue; }
  // Where the ignored messages go (not owned; nullptr: nowhere).
  ThxSpreadSheetFilerMessages* Messages() const { return FMessages; }
  void SetMessages(ThxSpreadSheetFilerMessages* AValue) { FMessages = AValue; }
  // Settings for locale-independent text in files (the invariant locale).
  const FormatSettings& InvariantFormatSettings() const { return FInvariantFormatSettings; }
  ThxSpreadSheetCustomFilerProgressHelper* ProgressHelper() const { return FProgressHelper.get(); }
  hxStream* Stream() const { return FStream; }
  bool StreamAutoFree() const { return FStreamAutoFree; }
  void SetStreamAutoFree(bool AValue) { FStreamAutoFree = AValue; }

  TkxProgressEvent OnProgress;

protected:
  // Each format's reader and writer make a helper with their own number of stages.
  virtual std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() = 0;

private:
  ThxSpreadSheetMessageTypes FIgnoreMessages{ssmtWarning};
  ThxSpreadSheetFilerMessages* FMessages = nullptr;
  FormatSettings FInvariantFormatSettings;
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> FProgressHelper;
  hxStream* FStream;  // owned only when FStreamAutoFree
  bool FStreamAutoFree = false;
};

// One part of a read or write (a package part, a sheet, a style table), run through the filer.
class ThxSpreadSheetCustomFilerSubTask {
public:
  explicit ThxSpreadSheetCustomFilerSubTask(ThxSpreadSheetCustomFiler* AOwner) : FOwner(AOwner) {}
  virtual ~ThxSpreadSheetCustomFilerSubTask() = default;
  ThxSpreadSheetCustomFilerSubTask(const ThxSpreadSheetCustomFilerSubTask&) = delete;
  ThxSpreadSheetCustomFilerSubTask& operator=(const ThxSpreadSheetCustomFilerSubTask&) = delete;

  ThxSpreadSheetCustomFiler* Owner() const { return FOwner; }
  ThxCustomSpreadSheet* SpreadSheet() const { return FOwner->SpreadSheet(); }

  virtual void Execute() = 0;

protected:
  void DoError(const QString& AMessage, ThxSpreadSheetMessageType AType) { FOwner->DoError(AMessage, AType); }
  void DoError(const QString& AFormat, const QVariantList& AArgs, ThxSpreadSheetMessageType AType)
  {
    FOwner->DoError(AFormat, AArgs, AType);
  }
  void DoError(const hxResourceString& AFormat, const QVariantList& AArgs, ThxSpreadSheetMessageType AType)
  {
    FOwner->DoError(AFormat, AArgs, AType);
  }
  void ExecuteSubTask(std::unique_ptr<ThxSpreadSheetCustomFilerSubTask> ASubTask) { FOwner->ExecuteSubTask(std::move(ASubTask)); }

private:
  ThxSpreadSheetCustomFiler* FOwner;  // not owned
};

class ThxSpreadSheetCustomReader : public ThxSpreadSheetCustomFiler {
public:
  using ThxSpreadSheetCustomFiler::ThxSpreadSheetCustomFiler;

  // Reads the whole workbook from Stream into the (cleared) spreadsheet.
  virtual void ReadData() = 0;

  // Pool helpers. Each returns the pooled handle, which may be an existing equal item rather than
  // the one passed in.
  Ref<ThxSpreadSheetFontHandle> AddFont(std::unique_ptr<ThxSpreadSheetFontHandle> AFont);
  Ref<ThxSpreadSheetFontHandle> AddFont(const Ref<ThxSpreadSheetFontHandle>& AFont);
  Ref<ThxSpreadSheetBrushHandle> AddBrush(std::unique_ptr<ThxSpreadSheetBrushHandle> ABrush);
  Ref<ThxSpreadSheetBrushHandle> AddBrush(const Ref<ThxSpreadSheetBrushHandle>& ABrush);
  Ref<ThxSpreadSheetBordersHandle> AddBorders(std::unique_ptr<ThxSpreadSheetBordersHandle> ABorders);
  Ref<ThxSpreadSheetBordersHandle> AddBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders);
  Ref<ThxSpreadSheetCellStyleHandle> AddCellStyle(std::unique_ptr<ThxSpreadSheetCellStyleHandle> AStyle);
  // New handles, not yet pooled, for the reader to fill.
  std::unique_ptr<ThxSpreadSheetFontHandle> CreateFont() const;
  std::unique_ptr<ThxSpreadSheetBrushHandle> CreateBrush() const;
  std::unique_ptr<ThxSpreadSheetBordersHandle> CreateBorders() const;
  // A new, not yet pooled style over those handles (nullptr takes the pools' defaults).
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> CreateCellStyle(ThxSpreadSheetFontHandle* AFont,
                                                                 ThxSpreadSheetFormatHandle* AFormat,
                                                                 ThxSpreadSheetBordersHandle* ABorders,
                                                                 ThxSpreadSheetBrushHandle* ABrush) const;
  // An id of 0 or more with an empty code gives the built-in format of that id when there is one;
  // otherwise a negative id is looked up from the code among the built-in formats; then the
  // pool's format of that code and id.
  Ref<ThxSpreadSheetFormatHandle> AddNumberFormat(const QString& AFormatCode, int AFormatCodeID = -1);
  Ref<ThxSpreadSheetSharedString> AddSharedString(const QString& AText);
  Ref<ThxSpreadSheetSharedString> AddSharedString(std::unique_ptr<ThxSpreadSheetSharedString> AString);
  // Without runs the plain shared string; otherwise a formatted string with a copy of the runs.
  Ref<ThxSpreadSheetSharedString> AddFormattedSharedString(const QString& AText, const ThxSpreadSheetFormattedSharedStringRuns* ARuns);
  std::unique_ptr<ThxSpreadSheetFormattedSharedString> CreateFormattedSharedString(const QString& AText) const;
  // The shared picture of the data in the stream (from its position on).
  Ref<ThxSpreadSheetSharedImageHandle> AddImage(hxStream& AStream);
  // A new table view with that caption at the end (an empty one: the first default caption that is
  // free). Sheets of a file are never merged: when a sheet of that caption (compared
  // case-insensitively, as the sheet holds it: shrunk to 31 characters) exists already, the new one
  // gets a unique caption made from it and a warning is reported.
  ThxSpreadSheetTableView* AddTableView(const QString& ACaption);

  // A cell formula of the file that the engine cannot take (its text does not parse, or is over
  // the size limits, AOverLimits when the reader knows it): the cell keeps the value the file
  // stored with it, or shows #NAME? when the file stored none. The message that tells it, with its
  // arguments: the cell (with its sheet) and AFormula.
  struct TUnreadFormula {
    const hxResourceString* Message;
    QVariantList Args;
  };
  static TUnreadFormula KeepCellOfUnreadFormula(ThxSpreadSheetCell* ACell, const QString& AFormula, bool AOverLimits = false);

  // A number of the file too large for a double ("1e999"): the cell (a formula's stored result
  // too) shows #NUM!, and a warning names the cell and the text.
  void KeepNumberBeyondRange(ThxSpreadSheetCell* ACell, QStringView AText);

  // Adds the items that ATryAdd could not add at first (a defined name's formula that reads names
  // that come later) by trying them again while others still get added, a few rounds at most; the
  // ones that fail in the last round are left in APending, in their order.
  template <class T, class TTryAdd>
  static void AddInRounds(std::vector<T>& APending, const TTryAdd& ATryAdd)
  {
    constexpr int MaxRounds = 8;
    for (int round = 0; !APending.empty(); ++round) {
      std::vector<T> failed;
      for (T& item : APending)
        if (!ATryAdd(item)) failed.push_back(item);
      const bool settled = failed.size() == APending.size() || round + 1 == MaxRounds;
      APending.swap(failed);
      if (settled) return;
    }
  }

  ThxSpreadSheetCellStyles& GetCellStyles() const;
  ThxSpreadSheetSharedStringTable& GetStringTable() const;

private:
  // The number AddTableView tries next for a caption a sheet had already (and, under the empty
  // caption, for a default caption), so that many sheets of one caption are numbered without
  // trying every number taken before.
  QHash<QString, int> FNextSheetNumbers;
};

class ThxSpreadSheetCustomWriter : public ThxSpreadSheetCustomFiler {
public:
  using ThxSpreadSheetCustomFiler::ThxSpreadSheetCustomFiler;

  // Writes the whole (packed) workbook to Stream.
  virtual void WriteData() = 0;
};

template <class T>
std::unique_ptr<ThxSpreadSheetCustomReader> hxSpreadSheetCreateReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
{
  static_assert(std::is_base_of_v<ThxSpreadSheetCustomReader, T>);
  std::unique_ptr<ThxSpreadSheetCustomReader> result = std::make_unique<T>(ASpreadSheet, AStream);
  result->Initialize();
  return result;
}

template <class T>
std::unique_ptr<ThxSpreadSheetCustomWriter> hxSpreadSheetCreateWriter(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
{
  static_assert(std::is_base_of_v<ThxSpreadSheetCustomWriter, T>);
  std::unique_ptr<ThxSpreadSheetCustomWriter> result = std::make_unique<T>(ASpreadSheet, AStream);
  result->Initialize();
  return result;
}

// The frame of a content check: ACheck(AStream) reads what it needs; any failure answers false,
// and the stream is back at its position afterwards. A content check must never raise.
template <class TStream, class F>
bool hxSpreadSheetProbeStream(TStream& AStream, F&& ACheck)
{
  qint64 position = 0;
  bool result = false;
  try {
    position = AStream.Position();
    result = ACheck(AStream);
  } catch (...) {
    result = false;
  }
  try {
    AStream.SetPosition(position);
  } catch (...) {
  }
  return result;
}
