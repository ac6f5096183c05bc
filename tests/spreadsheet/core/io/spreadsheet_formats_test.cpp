/*
 * Tests the repository of file formats and the helpers that readers inherit, without loading a
 * real document. The repository tests register fake formats, which are told apart by address, and
 * check lookup, the dialog filter strings and the native format. The remaining tests drive a
 * reader whose ReadData does nothing: they call its progress helper, message handling, sub-tasks
 * and pooling methods directly and look at what reaches the handler, the caller or the
 * spreadsheet. Reports, raised errors and pooled handles are compared exactly, so rounding, order
 * and handle identity are part of what is pinned down here.
 */
#include "spreadsheet/core/io/spreadsheet_formats.h"

#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_predefined_formats.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "tests/spreadsheet/core/io/io_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// The program's formats in their registration order, as far as the repository sees them.
struct TProgramFormats {
  // The description is empty on purpose: the filter tests use this format as the one that can be
  // read and written but is not offered in a dialog.
  TFakeFormat Binary{QStringLiteral(".bin"), QString(), true, true};
  TFakeFormat Xlsx{QStringLiteral(".xlsx"), QStringLiteral("Excel Workbook"), true, true};
  TFakeFormat Xltx{QStringLiteral(".xltx"), QStringLiteral("Excel Template"), true, true};
  TFakeFormat Xls{QStringLiteral(".xls"), QStringLiteral("Excel 97-2003 Workbook"), true, true};
  TFakeFormat Xlt{QStringLiteral(".xlt"), QStringLiteral("Excel 97-2003 Template"), true, true};
  // The last argument makes CanCheckByContent return false; the other formats here keep the
  // default of true.
  TFakeFormat Csv{QStringLiteral(".csv"), QStringLiteral("CSV (Comma delimited)"), true, true, false};
  // No reader, so the format may appear only in the save filter; the same goes for Html, Txt and
  // Xml.
  TFakeFormat Htm{QStringLiteral(".htm"), QStringLiteral("Web Page"), false, true};
  TFakeFormat Html{QStringLiteral(".html"), QStringLiteral("Web Page"), false, true};
  // The reverse case: a reader but no writer, so it may appear only in the open filter.
  TFakeFormat Ods{QStringLiteral(".ods"), QStringLiteral("OpenDocument Spreadsheet"), true, false};
  TFakeFormat Txt{QStringLiteral(".txt"), QStringLiteral("Text (Tab delimited)"), false, true};
  TFakeFormat Xml{QStringLiteral(".xml"), QStringLiteral("XML Spreadsheet 2003"), false, true};

  // Hands over the addresses of this object's own members, so the object must outlive its use by
  // the repository. The tests declare it before the repository, which makes it the later of the
  // two to be destroyed.
  void RegisterAll(ThxSpreadSheetFormatsRepository& ARepository) const
  {
    // The order of this list is the order expected in the filter strings; moving an entry changes
    // those results.
    for (const TFakeFormat* format : {&Binary, &Xlsx, &Xltx, &Xls, &Xlt, &Csv, &Htm, &Html, &Ods, &Txt, &Xml})
      ARepository.Register(format);
  }
};

// A reader whose progress helper has a given number of stages.
class TStagedReader : public ThxSpreadSheetCustomReader {
public:
  TStagedReader(ThxCustomSpreadSheet* ASpreadSheet, int AStageCount) : ThxSpreadSheetCustomReader(ASpreadSheet, nullptr), FStageCount(AStageCount)
  {
    // Called in the constructor body, when FStageCount is already set and virtual calls reach this
    // class, so a progress helper created from here gets the right stage count.
    Initialize();
  }
  void ReadData() override {}

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override
  {
    return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, FStageCount);
  }

private:
  int FStageCount;
};

// A sub-task that counts its living instances in a variable of the test, so that the test can see
// whether the task was freed. The counter is held by reference and must outlive the task.
class TCountedSubTask : public ThxSpreadSheetCustomFilerSubTask {
public:
  TCountedSubTask(ThxSpreadSheetCustomFiler* AOwner, int& ALiving, bool ARaise)
    : ThxSpreadSheetCustomFilerSubTask(AOwner), FLiving(ALiving), FRaise(ARaise)
  {
    ++FLiving;
  }
  ~TCountedSubTask() override { --FLiving; }
  void Execute() override
  {
    // ssmtError is not among the types a reader ignores by default, so this leaves Execute as an
    // exception.
    if (FRaise) DoError(QStringLiteral("bad part"), ssmtError);
  }

private:
  int& FLiving;
  bool FRaise;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Repository

TEST(SpreadSheetFormatsRepository, FindTakesTheLastExtensionOfTheFileNameCaseInsensitively)
{
  TProgramFormats formats;
  ThxSpreadSheetFormatsRepository repository;
  formats.RegisterAll(repository);
  const struct {
    const char* FileName;
    const ThxSpreadSheetCustomFormat* Expected;
  } cases[] = {
    {"BOOK.XLSX", &formats.Xlsx},
    {"book", nullptr},
    {"a.b.csv", &formats.Csv},
    {"/data/reports.2024/book", nullptr},        // a dot in a folder name is no extension
    {"C:\\data.x\\book.Xls", &formats.Xls},
    {"book.", nullptr},
    {"book.xlsm", nullptr},
    {"book.html", &formats.Html},
  };
  for (const auto& c : cases) {
    // Starts as a registered format rather than null, so the cases that expect null also prove
    // that a failed Find clears the result.
    ThxSpreadSheetCustomFormatClass found = &formats.Txt;
    EXPECT_EQ(repository.Find(QString::fromUtf8(c.FileName), found), c.Expected != nullptr) << c.FileName;
    EXPECT_EQ(found, c.Expected) << c.FileName;
  }
}

TEST(SpreadSheetFormatsRepository, FiltersListTheFormatsInRegistrationOrder)
{
  TProgramFormats formats;
  ThxSpreadSheetFormatsRepository repository;
  formats.RegisterAll(repository);
  // The first entry joins the masks of the formats that have both a reader and a description, each
  // mask closed by a semicolon. Htm, Html, Txt and Xml are absent because they cannot be read.
  EXPECT_EQ(repository.GetOpenDialogFilter(),
            QStringLiteral("All Supported|*.xlsx;*.xltx;*.xls;*.xlt;*.csv;*.ods;|"
                           "Excel Workbook (*.xlsx)|*.xlsx|Excel Template (*.xltx)|*.xltx|"
                           "Excel 97-2003 Workbook (*.xls)|*.xls|Excel 97-2003 Template (*.xlt)|*.xlt|"
                           "CSV (Comma delimited) (*.csv)|*.csv|OpenDocument Spreadsheet (*.ods)|*.ods|"));
  // The save filter has no combined entry, and Ods is absent because it has no writer.
  EXPECT_EQ(repository.GetSaveDialogFilter(),
            QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx|Excel Template (*.xltx)|*.xltx|"
                           "Excel 97-2003 Workbook (*.xls)|*.xls|Excel 97-2003 Template (*.xlt)|*.xlt|"
                           "CSV (Comma delimited) (*.csv)|*.csv|Web Page (*.htm)|*.htm|Web Page (*.html)|*.html|"
                           "Text (Tab delimited) (*.txt)|*.txt|XML Spreadsheet 2003 (*.xml)|*.xml|"));
  // The format without a description stays out of the filters but is found by its extension.
  ThxSpreadSheetCustomFormatClass found = nullptr;
  EXPECT_TRUE(repository.Find(QStringLiteral("x.BIN"), found));
  EXPECT_EQ(found, &formats.Binary);
}

TEST(SpreadSheetFormatsRepository, OnlyTheNativeFormatGivesAnEmptyAllSupportedEntry)
{
  TProgramFormats formats;
  ThxSpreadSheetFormatsRepository repository;
  repository.Register(&formats.Binary);
  // Without a description the format adds neither a mask nor an entry of its own, which leaves the
  // combined entry with an empty mask. The save filter has no such entry and is therefore wholly
  // empty.
  EXPECT_EQ(repository.GetOpenDialogFilter(), QStringLiteral("All Supported||"));
  EXPECT_EQ(repository.GetSaveDialogFilter(), QString());
}

TEST(SpreadSheetFormatsRepository, RegisteringTwiceListsTwiceAndUnregisterRemovesOne)
{
  TProgramFormats formats;
  ThxSpreadSheetFormatsRepository repository;
  repository.Register(&formats.Xlsx);
  repository.Register(&formats.Xlsx);
  repository.SetNativeFormat(&formats.Xlsx);
  EXPECT_EQ(repository.GetSaveDialogFilter(), QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx|Excel Workbook (*.xlsx)|*.xlsx|"));
  // Removes one of the two registrations, not both.
  repository.Unregister(&formats.Xlsx);
  EXPECT_EQ(repository.Count(), 1);
  EXPECT_EQ(repository.NativeFormat(), &formats.Xlsx);  // still registered once
  EXPECT_EQ(repository.GetSaveDialogFilter(), QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx|"));
  repository.Unregister(&formats.Xlsx);
  repository.Unregister(&formats.Xlsx);  // no longer there: nothing happens
  EXPECT_EQ(repository.Count(), 0);
  // The native format is dropped together with its last registration, so no pointer to an
  // unregistered format stays behind.
  EXPECT_EQ(repository.NativeFormat(), nullptr);
  // An index outside the list gives null or an empty string instead of raising.
  EXPECT_EQ(repository.GetItem(0), nullptr);
  EXPECT_EQ(repository.GetExt(0), QString());
}

TEST(SpreadSheetFormatsRepository, DialogFiltersConvertToQtSyntax)
{
  TProgramFormats formats;
  ThxSpreadSheetFormatsRepository repository;
  repository.Register(&formats.Binary);
  repository.Register(&formats.Xlsx);
  repository.Register(&formats.Csv);
  // The masks "*.xlsx;*.csv;" become a space-separated list in brackets behind the caption, while
  // captions that already show their mask do not get it twice. Entries are joined by double
  // semicolons, with none at the end.
  EXPECT_EQ(hxSpreadSheetDialogFilterToQtFilter(repository.GetOpenDialogFilter()),
            QStringLiteral("All Supported (*.xlsx *.csv);;Excel Workbook (*.xlsx);;CSV (Comma delimited) (*.csv)"));
  // An entry whose mask is empty is left out, so nothing remains here.
  EXPECT_EQ(hxSpreadSheetDialogFilterToQtFilter(QStringLiteral("All Supported||")), QString());
}

// ---------------------------------------------------------------------------------------------
// Progress

TEST(SpreadSheetFilerProgressHelper, StagesAndTasksGiveWholePercentages)
{
  auto spreadSheet = NewIoSpreadSheet();
  const struct {
    int Stages;
    std::function<void(ThxSpreadSheetCustomFilerProgressHelper&)> Steps;
    QList<int> Expected;
  } cases[] = {
    {2,
     [](ThxSpreadSheetCustomFilerProgressHelper& H) {
       // Two stages are worth 50 points each. One task of four is 12.5, cut to 12, and two are 25.
       // Number 10 is treated as 4 and gives 50; EndStage is then also at 50 and sends no second
       // report. The skipped stage brings 100, which destruction does not repeat.
       H.BeginStage(4);
       H.NextTask();
       H.NextTask();
       H.SetTaskNumber(10);  // clamped to the task count
       H.EndStage();
       H.SkipStage();
     },
     {0, 12, 25, 50, 100}},
    {3,
     [](ThxSpreadSheetCustomFilerProgressHelper& H) {
       // Each of three stages is worth a third. Two tasks of three give 22.2, cut to 22; going
       // back to task 0 reports 0, so the percentage may fall within a stage. EndStage then gives
       // 33 although the tasks were not finished.
       H.BeginStage(3);
       H.NextTask(2);
       H.NextTask(-5);  // clamped to 0
       H.EndStage();
     },
     {0, 22, 0, 33, 100}},  // destroying reports 100
    {1, [](ThxSpreadSheetCustomFilerProgressHelper& H) { H.BeginStage(7); H.SetTaskNumber(1); H.SetTaskNumber(2); }, {0, 14, 28, 100}},
  };
  for (const auto& c : cases) {
    QList<int> reported;
    {
      // The inner scope destroys the reader before the lists are compared, because the closing 100
      // is reported only on destruction.
      TStagedReader reader(spreadSheet.get(), c.Stages);
      reader.OnProgress = [&](ThxCustomSpreadSheet* ASender, int APercent) {
        EXPECT_EQ(ASender, spreadSheet.get());
        reported << APercent;
      };
      c.Steps(*reader.ProgressHelper());
    }
    EXPECT_EQ(reported, c.Expected) << c.Stages;
  }
}

TEST(SpreadSheetFilerProgressHelper, MoreStagesThanAnnouncedRaise)
{
  TStagedReader reader(nullptr, 1);
  // A skipped stage uses up an announced one just as a completed stage does, so the following
  // BeginStage is one too many.
  reader.ProgressHelper()->SkipStage();
  EXPECT_THROW(reader.ProgressHelper()->BeginStage(1), EhxException);
}

TEST(SpreadSheetFilerProgressHelper, AHandlerThatRaisesStopsFurtherReports)
{
  QList<int> reported;
  {
    TStagedReader reader(nullptr, 1);
    // Throws from 50 percent on. A closing report of 100 during destruction would therefore throw
    // as well, out of a destructor.
    reader.OnProgress = [&](ThxCustomSpreadSheet*, int APercent) {
      reported << APercent;
      if (APercent >= 50) throw EhxAbort();
    };
    reader.ProgressHelper()->BeginStage(2);
    // One task of two is 50 percent; the handler's exception passes through NextTask unchanged.
    EXPECT_THROW(reader.ProgressHelper()->NextTask(), EhxAbort);
    // Would report 100, but after the handler has raised it is not called again, neither here nor
    // on destruction.
    reader.ProgressHelper()->EndStage();
  }
  EXPECT_EQ(reported, (QList<int>{0, 50}));
}

// ---------------------------------------------------------------------------------------------
// Messages and sub-tasks

TEST(SpreadSheetFiler, DoErrorRaisesUnlessTheTypeIsIgnored)
{
  TStagedReader reader(nullptr, 1);
  const struct {
    ThxSpreadSheetMessageTypes Ignored;
    ThxSpreadSheetMessageType Type;
    bool Raises;
  } cases[] = {
    {{ssmtWarning}, ssmtError, true},
    {{ssmtWarning}, ssmtWarning, false},
    {{ssmtWarning}, ssmtHint, true},
    {{ssmtError, ssmtHint}, ssmtError, false},
    {{ssmtError, ssmtHint}, ssmtWarning, true},
    {{}, ssmtHint, true},
  };
  // Checks the default set, so it has to come before the loop that replaces it.
  EXPECT_EQ(reader.IgnoreMessages(), ThxSpreadSheetMessageTypes{ssmtWarning});
  for (const auto& c : cases) {
    // Only membership in the set counts, not severity: a hint raises while warnings are ignored,
    // and even an error is silent when it is listed.
    reader.SetIgnoreMessages(c.Ignored);
    try {
      reader.DoError(QStringLiteral("message"), c.Type);
      // Reached only when DoError returned, as the catch block is only when it raised, so a wrong
      // outcome is noticed either way.
      EXPECT_FALSE(c.Raises) << int(c.Type);
    } catch (const EhxSpreadSheetReaderError& E) {
      EXPECT_TRUE(c.Raises) << int(c.Type);
      EXPECT_EQ(E.Message(), QStringLiteral("message"));
    }
  }
  // The last case left the set empty. Without this the ignored warning in the final Check below
  // would raise.
  reader.SetIgnoreMessages({ssmtWarning});
  try {
    reader.DoError(QStringLiteral("Cell %s of %d"), {QStringLiteral("A1"), 3}, ssmtError);
    ADD_FAILURE();
  } catch (const EhxSpreadSheetFormatError& E) {  // the reader's error is a format error
    EXPECT_EQ(E.Message(), QStringLiteral("Cell A1 of 3"));
  }
  EXPECT_NO_THROW(reader.Check(true, QStringLiteral("x")));
  // A failed Check follows the same rule as DoError: with the default type it raises, with an
  // ignored type it passes silently.
  EXPECT_THROW(reader.Check(false, QStringLiteral("x")), EhxSpreadSheetReaderError);
  EXPECT_NO_THROW(reader.Check(false, QStringLiteral("x"), ssmtWarning));
}

TEST(SpreadSheetFiler, ExecuteSubTaskFreesTheTaskAlsoWhenItRaises)
{
  TStagedReader reader(nullptr, 1);
  int living = 0;
  // The task is moved in and the reader becomes its owner, so the counter must be back at 0 when
  // the call returns.
  reader.ExecuteSubTask(std::make_unique<TCountedSubTask>(&reader, living, false));
  EXPECT_EQ(living, 0);
  EXPECT_THROW(reader.ExecuteSubTask(std::make_unique<TCountedSubTask>(&reader, living, true)), EhxSpreadSheetReaderError);
  EXPECT_EQ(living, 0);
}

TEST(SpreadSheetFiler, InvariantFormatSettingsAreTheInvariantLocales)
{
  TStagedReader reader(nullptr, 1);
  EXPECT_EQ(reader.InvariantFormatSettings(), hxGetLocaleFormatSettings(LOCALE_INVARIANT));
  // Names the separator outright, so the test does not rest only on comparing two results of the
  // same library.
  EXPECT_EQ(reader.InvariantFormatSettings().DecimalSeparator, QChar(u'.'));
}

// ---------------------------------------------------------------------------------------------
// Reader helpers

TEST(SpreadSheetReaderHelpers, AddNumberFormatTakesBuiltInFormatsByIdOrCode)
{
  auto spreadSheet = NewIoSpreadSheet();
  TStagedReader reader(spreadSheet.get(), 1);
  ThxSpreadSheetPredefinedFormats& predefined = spreadSheet->CellStyles().Formats().PredefinedFormats();

  // An id with an empty code: the built-in handle itself.
  EXPECT_EQ(reader.AddNumberFormat(QString(), 14).Get(), predefined.GetFormatHandleByID(14));
  // A code without id: the id comes from the built-in formats.
  const QString code = predefined.GetFormatHandleByID(2)->FormatCode();
  // An id of -1 stands for a code that comes without one.
  Ref<ThxSpreadSheetFormatHandle> byCode = reader.AddNumberFormat(code, -1);
  EXPECT_EQ(byCode->FormatCodeID(), 2);
  // A custom code keeps no id; asking again gives the same pooled handle.
  Ref<ThxSpreadSheetFormatHandle> custom = reader.AddNumberFormat(QStringLiteral("0.000\" kg\""), -1);
  EXPECT_EQ(custom->FormatCodeID(), -1);
  // Compares the handles themselves; custom keeps the first one alive in the meantime.
  EXPECT_EQ(reader.AddNumberFormat(QStringLiteral("0.000\" kg\""), -1).Get(), custom.Get());
  // An explicit id with a code is kept as given.
  EXPECT_EQ(reader.AddNumberFormat(QStringLiteral("0.000\" kg\""), 170)->FormatCodeID(), 170);
}

TEST(SpreadSheetReaderHelpers, SharedStringsAndStylesArePooled)
{
  auto spreadSheet = NewIoSpreadSheet();
  TStagedReader reader(spreadSheet.get(), 1);
  // The Ref keeps the pooled string alive, so the pointer comparisons below are meaningful.
  Ref<ThxSpreadSheetSharedString> text = reader.AddSharedString(QStringLiteral("Total"));
  EXPECT_EQ(reader.AddSharedString(QStringLiteral("Total")).Get(), text.Get());
  ThxSpreadSheetFormattedSharedStringRuns noRuns;
  // An empty list of runs and a null one both count as plain text and lead to the unformatted
  // string's entry.
  EXPECT_EQ(reader.AddFormattedSharedString(QStringLiteral("Total"), &noRuns).Get(), text.Get());
  EXPECT_EQ(reader.AddFormattedSharedString(QStringLiteral("Total"), nullptr).Get(), text.Get());

  ThxSpreadSheetFormattedSharedStringRuns runs;
  Ref<ThxSpreadSheetFontHandle> bold;
  {
    // The new font is not yet pooled and belongs to the caller, so its style is set before AddFont
    // takes it over; a handle from the pool may be shared.
    std::unique_ptr<ThxSpreadSheetFontHandle> font = reader.CreateFont();
    font->SetStyle({fsBold});
    bold = reader.AddFont(std::move(font));
  }
  runs.Add(1, bold.Get());
  Ref<ThxSpreadSheetSharedString> rich = reader.AddFormattedSharedString(QStringLiteral("Total"), &runs);
  // The text is the same, so the runs must be part of what the pool compares.
  EXPECT_NE(rich.Get(), text.Get());
  EXPECT_EQ(rich->Kind(), 1);
  EXPECT_EQ(reader.AddFormattedSharedString(QStringLiteral("Total"), &runs).Get(), rich.Get());

  // A style equal to the default is the pool's default style.
  EXPECT_EQ(reader.AddCellStyle(reader.CreateCellStyle(nullptr, nullptr, nullptr, nullptr)).Get(),
            spreadSheet->CellStyles().DefaultStyle());
  Ref<ThxSpreadSheetCellStyleHandle> boldStyle = reader.AddCellStyle(reader.CreateCellStyle(bold.Get(), nullptr, nullptr, nullptr));
  // A second, separately created style with equal content gives the first one's handle.
  EXPECT_EQ(reader.AddCellStyle(reader.CreateCellStyle(bold.Get(), nullptr, nullptr, nullptr)).Get(), boldStyle.Get());
}

TEST(SpreadSheetReaderHelpers, SheetsWhoseNamesDifferOnlyInCaseAreKeptApart)
{
  auto spreadSheet = NewIoSpreadSheet();
  // Starts without sheets, so the captions and the final count come from the reader's calls alone.
  spreadSheet->ClearAll();
  TStagedReader reader(spreadSheet.get(), 1);
  ThxSpreadSheetTableView* first = reader.AddTableView(QStringLiteral("Data"));
  ThxSpreadSheetTableView* second = reader.AddTableView(QStringLiteral("DATA"));  // the warning is ignored by default
  ThxSpreadSheetTableView* third = reader.AddTableView(QStringLiteral("data"));
  EXPECT_NE(first, second);
  // The first sheet keeps its name; later ones keep their own letter case and get a number that is
  // free regardless of case, hence 2 and then 3.
  EXPECT_EQ(SheetCaptions(*spreadSheet), (QStringList{"Data", "DATA (2)", "data (3)"}));
  EXPECT_EQ(third->Caption(), QStringLiteral("data (3)"));
  // A long caption keeps the suffix within the 31 characters a caption may have.
  reader.AddTableView(QString(31, QLatin1Char('L')));
  // The suffix takes 4 characters, so the caption is cut from 31 to 27 before it is added: 27 + 4
  // = 31.
  EXPECT_EQ(reader.AddTableView(QString(31, QLatin1Char('l')))->Caption(), QString(27, QLatin1Char('l')) + QStringLiteral(" (2)"));

  reader.SetIgnoreMessages({});
  // With nothing ignored, the warning about the name already in use becomes an exception.
  EXPECT_THROW(reader.AddTableView(QStringLiteral("Data")), EhxSpreadSheetReaderError);
  // Three short captions and two long ones make 5; the call that raised added no sheet.
  EXPECT_EQ(spreadSheet->SheetCount(), 5);
}
