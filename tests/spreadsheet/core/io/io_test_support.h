// A test-only workbook format and a control with a recording history, for exercising the format
// framework and the load and save frame before the real formats exist.
//
// The test format is a small text layout (UTF-8 lines):
//   HXTESTWB              signature
//   sheet <caption>       adds a table view (AddTableView)
//   active <index>        makes that sheet active
//   password <text>       stores the text as the control's password
//   warning <text>        reports a warning through DoError
//   circular              makes the next calculation report a circular reference
//   corrupt               reports shxErrorDocumentIsCorrupted through DoError (an error)
// The writer writes the signature, the sheets and the active index; TTestFormatKnobs can make it
// fail half-way.
#pragma once

#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Switches and observations of the test format, reset by every fixture.
struct TTestFormatKnobs {
  bool FailWriter = false;            // the writer raises after writing part of the data
  bool FailReader = false;            // every read fails (the backup's too)
  bool UseOwnFormatSettings = false;  // CreateFormatSettings gives settings with ';' as list separator
  bool ReadsInOrder = false;          // the format reads its stream once from start to end
  bool ReadsInPlace = false;          // the format reads its stream where it lies
  bool ReadFromMemory = false;        // the last read's stream was a memory stream
  QChar ListSeparatorSeen;            // the control's list separator while the last read or write ran
  bool ReadingStateSeen = false;      // sssReading was set and the history locked during the last read
  bool WritingStateSeen = false;      // sssWriting was set during the last write
  int ReadCount = 0;
  int WriteCount = 0;
  QList<int> Progress;                // percentages reported to the progress handler

  static TTestFormatKnobs& Get()
  {
    static TTestFormatKnobs AKnobs;
    return AKnobs;
  }
  static void Reset() { Get() = TTestFormatKnobs(); }
};

class TTestFormulaController : public ThxSpreadSheetFormulaController {
public:
  using ThxSpreadSheetFormulaController::ThxSpreadSheetFormulaController;
  bool HasFormulas() const override { return true; }
  QString TakeCircularReferenceMessage() override { return std::exchange(NextCircularMessage, QString()); }
  QString NextCircularMessage;
};

// A control with the recording history and the test formula controller.
class TIoSpreadSheet : public ThxCustomSpreadSheet {
public:
  TIoSpreadSheet() = default;
  ThxSpreadSheetHistory& RecordingHistory() const { return static_cast<ThxSpreadSheetHistory&>(History()); }
  TTestFormulaController& Formulas() const { return static_cast<TTestFormulaController&>(FormulaController()); }

protected:
  std::unique_ptr<ThxSpreadSheetCustomHistory> CreateHistory() override { return std::make_unique<ThxSpreadSheetHistory>(this); }
  std::unique_ptr<ThxSpreadSheetFormulaController> CreateFormulaController() override
  {
    return std::make_unique<TTestFormulaController>(this);
  }
};

inline std::unique_ptr<TIoSpreadSheet> NewIoSpreadSheet() { return ThxCustomSpreadSheet::Create<TIoSpreadSheet>(); }

inline QStringList SheetCaptions(const ThxCustomSpreadSheet& S)
{
  QStringList result;
  for (int i = 0; i < S.SheetCount(); ++i) result << S.Sheet(i)->Caption();
  return result;
}

inline QByteArray ReadAll(hxStream& AStream)
{
  QByteArray bytes(AStream.Size() - AStream.Position(), Qt::Uninitialized);
  AStream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

class TTestWorkbookProgressHelper : public ThxSpreadSheetCustomFilerProgressHelper {
public:
  using ThxSpreadSheetCustomFilerProgressHelper::ThxSpreadSheetCustomFilerProgressHelper;
};

class TTestWorkbookReader : public ThxSpreadSheetCustomReader {
public:
  using ThxSpreadSheetCustomReader::ThxSpreadSheetCustomReader;

  void ReadData() override
  {
    TTestFormatKnobs& knobs = TTestFormatKnobs::Get();
    ++knobs.ReadCount;
    knobs.ListSeparatorSeen = SpreadSheet()->FormatSettings().ListSeparator();
    knobs.ReadingStateSeen = SpreadSheet()->State().Contains(sssReading) && SpreadSheet()->History().IsLocked();
    knobs.ReadFromMemory = dynamic_cast<hxMemoryStream*>(Stream()) != nullptr;
    const QStringList lines = QString::fromUtf8(ReadAll(*Stream())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    Check(!lines.isEmpty() && lines.first() == QLatin1String("HXTESTWB"), hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted));
    ProgressHelper()->BeginStage(int(lines.size()));
    for (const QString& line : lines) {
      const QString command = line.section(QLatin1Char(' '), 0, 0);
      const QString argument = line.section(QLatin1Char(' '), 1);
      if (command == QLatin1String("sheet"))
        AddTableView(argument);
      else if (command == QLatin1String("active"))
        SpreadSheet()->SetActiveSheetIndex(argument.toInt());
      else if (command == QLatin1String("password"))
        SpreadSheet()->SetPassword(argument);
      else if (command == QLatin1String("warning"))
        DoError(argument, ssmtWarning);
      else if (command == QLatin1String("circular"))
        static_cast<TTestFormulaController&>(SpreadSheet()->FormulaController()).NextCircularMessage = QStringLiteral("circular");
      else if (command == QLatin1String("corrupt"))
        DoError(hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted), ssmtError);
      ProgressHelper()->NextTask();
    }
    if (knobs.FailReader) DoError(hxCoreLoadLocalizedResString(shxErrorDocumentIsCorrupted), ssmtError);
    ProgressHelper()->EndStage();
    ProgressHelper()->SkipStage();
  }

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override
  {
    return std::make_unique<TTestWorkbookProgressHelper>(this, 2);
  }
};

class TTestWorkbookWriter : public ThxSpreadSheetCustomWriter {
public:
  using ThxSpreadSheetCustomWriter::ThxSpreadSheetCustomWriter;

  void WriteData() override
  {
    TTestFormatKnobs& knobs = TTestFormatKnobs::Get();
    ++knobs.WriteCount;
    knobs.ListSeparatorSeen = SpreadSheet()->FormatSettings().ListSeparator();
    knobs.WritingStateSeen = SpreadSheet()->State().Contains(sssWriting);
    QByteArray data = "HXTESTWB\n";
    for (int i = 0; i < SpreadSheet()->SheetCount(); ++i) data += "sheet " + SpreadSheet()->Sheet(i)->Caption().toUtf8() + '\n';
    data += "active " + QByteArray::number(SpreadSheet()->ActiveSheetIndex()) + '\n';
    if (knobs.FailWriter) {
      Stream()->WriteBuffer(data.left(data.size() / 2));
      throw EhxStreamError(QStringLiteral("Stream write error"));
    }
    Stream()->WriteBuffer(data);
  }

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override
  {
    return std::make_unique<TTestWorkbookProgressHelper>(this, 1);
  }
};

// The test workbook format; the fixtures register it and make it the native format.
class TTestWorkbookFormat : public ThxSpreadSheetCustomFormat {
public:
  bool CanReadFromStream(hxStream& AStream) const override
  {
    const qint64 position = AStream.Position();
    char signature[8] = {};
    const bool ok = AStream.Read(signature, 8) == 8 && QByteArray(signature, 8) == "HXTESTWB";
    AStream.SetPosition(position);
    return ok;
  }
  bool ReadsStreamInOrder() const override { return TTestFormatKnobs::Get().ReadsInOrder; }
  bool ReadsStreamInPlace() const override { return TTestFormatKnobs::Get().ReadsInPlace; }
  std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings() const override
  {
    if (!TTestFormatKnobs::Get().UseOwnFormatSettings) return nullptr;
    auto settings = std::make_unique<ThxSpreadSheetFormatSettings>();
    settings->SetListSeparator(u';');
    return settings;
  }
  QString GetDescription() const override { return QStringLiteral("Test Workbook"); }
  QString GetExt() const override { return QStringLiteral(".tstwb"); }
  ThxSpreadSheetCustomReaderClass GetReader() const override { return &hxSpreadSheetCreateReader<TTestWorkbookReader>; }
  ThxSpreadSheetCustomWriterClass GetWriter() const override { return &hxSpreadSheetCreateWriter<TTestWorkbookWriter>; }
};

// A format described by its fields, for the repository's searches and filters.
class TFakeFormat : public ThxSpreadSheetCustomFormat {
public:
  TFakeFormat(const QString& AExt, const QString& ADescription, bool AReader, bool AWriter, bool ACanCheckByContent = true)
    : FExt(AExt), FDescription(ADescription), FReader(AReader), FWriter(AWriter), FCanCheckByContent(ACanCheckByContent)
  {
  }
  bool CanCheckByContent() const override { return FCanCheckByContent; }
  QString GetDescription() const override { return FDescription; }
  QString GetExt() const override { return FExt; }
  ThxSpreadSheetCustomReaderClass GetReader() const override
  {
    return FReader ? &hxSpreadSheetCreateReader<TTestWorkbookReader> : nullptr;
  }
  ThxSpreadSheetCustomWriterClass GetWriter() const override
  {
    return FWriter ? &hxSpreadSheetCreateWriter<TTestWorkbookWriter> : nullptr;
  }

private:
  QString FExt;
  QString FDescription;
  bool FReader;
  bool FWriter;
  bool FCanCheckByContent;
};

// Registers the test format for a test and makes it the native format; undone at the end.
class TTestFormatRegistration {
public:
  TTestFormatRegistration()
  {
    TTestFormatKnobs::Reset();
    FPreviousNative = hxSpreadSheetFormatsRepository()->NativeFormat();
    hxSpreadSheetFormatClass<TTestWorkbookFormat>()->Register();
    hxSpreadSheetFormatsRepository()->SetNativeFormat(hxSpreadSheetFormatClass<TTestWorkbookFormat>());
  }
  ~TTestFormatRegistration()
  {
    hxSpreadSheetFormatClass<TTestWorkbookFormat>()->Unregister();
    hxSpreadSheetFormatsRepository()->SetNativeFormat(FPreviousNative);
    TTestFormatKnobs::Reset();
  }
  TTestFormatRegistration(const TTestFormatRegistration&) = delete;
  TTestFormatRegistration& operator=(const TTestFormatRegistration&) = delete;

private:
  ThxSpreadSheetCustomFormatClass FPreviousNative;
};
