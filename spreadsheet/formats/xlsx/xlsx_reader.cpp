#include "spreadsheet/formats/xlsx/xlsx_reader.h"

#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/io/spreadsheet_print_areas.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/formats/xlsx/xlsx_document_properties.h"
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_worksheet_reader.h"
#include "spreadsheet/foundation/column_width_helper.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {
const hxResourceString shxXLSXRelationshipWithoutId{"shxXLSXRelationshipWithoutId",
                                                    QStringLiteral("A relationship without an ID in \"%s\" was ignored")};
const hxResourceString shxXLSXDuplicatePart{"shxXLSXDuplicatePart",
                                            QStringLiteral("The package holds \"%s\" more than once; the first one was read")};
const hxResourceString shxXLSXStrictOpenXML{
  "shxXLSXStrictOpenXML",
  QStringLiteral("The workbook is saved as Strict Open XML, which cannot be opened; save it as an ordinary Excel Workbook (.xlsx)")};
const hxResourceString shxXLSXBinaryWorkbook{
  "shxXLSXBinaryWorkbook",
  QStringLiteral("The file is an Excel Binary Workbook (.xlsb), which cannot be opened; save it as an Excel Workbook (.xlsx)")};
const hxResourceString shxXLSXEncryptedWorkbook{
  "shxXLSXEncryptedWorkbook",
  QStringLiteral("The workbook is encrypted (protected by a password to open); opening encrypted workbooks is not supported yet")};
const hxResourceString shxXLSXChartSheetsNotLoaded{"shxXLSXChartSheetsNotLoaded", QStringLiteral("Chart sheets were not loaded")};
const hxResourceString shxXLSXSheetNotLoaded{"shxXLSXSheetNotLoaded",
                                             QStringLiteral("The \"%s\" sheet is not a worksheet and was not loaded")};
const hxResourceString shxXLSXSheetWithoutPart{"shxXLSXSheetWithoutPart",
                                               QStringLiteral("The \"%s\" sheet names no part (its relationship ID is empty); it was loaded empty")};
const hxResourceString shxXLSXLinkWithoutPart{
  "shxXLSXLinkWithoutPart", QStringLiteral("A link to another workbook names no part (its relationship ID is empty); its values were not loaded")};
const hxResourceString shxXLSXDamagedPackage{"shxXLSXDamagedPackage", QStringLiteral("The workbook package is damaged: %s")};
const hxResourceString shxXLSXDamagedPackageRelationships{
  "shxXLSXDamagedPackageRelationships",
  QStringLiteral("The package relationships do not name the workbook; \"%s\" was read as the workbook by its content type")};
const hxResourceString shxXLSXPartNotFound{"shxXLSXPartNotFound", QStringLiteral("The package has no \"%s\" part; it was not read")};
const hxResourceString shxXLSXPartOutsidePackage{"shxXLSXPartOutsidePackage",
                                                 QStringLiteral("The \"%s\" part lies outside the package; it was not read")};
const hxResourceString shxXLSXDamagedPart{"shxXLSXDamagedPart", QStringLiteral("The \"%s\" part is damaged and was read only in part: %s")};

const hxResourceString shxXLSXNameNotLoaded{"shxXLSXNameNotLoaded",
                                            QStringLiteral("The defined name \"%s\" was not loaded: %s")};

// The theme part into the reader's theme data.
class TThemeReader : public ThxXLSXCustomDocumentReader {
public:
  using ThxXLSXCustomDocumentReader::ThxXLSXCustomDocumentReader;

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override
  {
    ThxSpreadSheetXLSXReader* reader = Reader();
    hxXLSXInitializeThemeHandlers(AHandlers, &reader->ThemeData(), reader->ColorContext(),
                                  this);
  }
};

// A defined name as the workbook part holds it.
struct TDefinedNameText {
  QString Name, Reference, Comment;
  ThxSpreadSheetTableView* Scope = nullptr;
  bool Hidden = false;  // "hidden": formulas read it, the lists of names leave it out
  QString Message;  // why its formula did not parse
};

// Adds the name; false, with the message, when its formula does not parse.
bool AddDefinedName(ThxSpreadSheetXLSXReader* AReader, TDefinedNameText& AName)
{
  try {
    ThxSpreadSheetDefinedName* name = AReader->SpreadSheet()->DefinedNames().AddOrSet(AName.Name, AName.Reference, AName.Scope);
    if (!name) return true;
    if (!AName.Comment.isEmpty()) name->SetComment(AName.Comment);
    name->SetHidden(AName.Hidden);
    // Print areas and titles go into the sheet's print options; the name itself is not kept.
    if (AName.Name == u"_xlnm.Print_Area")
      ThxSpreadSheetPrintAreasHelper::ImportPrintArea(name);
    else if (AName.Name == u"_xlnm.Print_Titles")
      ThxSpreadSheetPrintAreasHelper::ImportPrintTitles(name);
  } catch (const EhxSpreadSheetError& E) {
    AName.Message = E.Message();
    return false;
  }
  return true;
}

// The workbook's sheets by their position's text, as local names point at them. (Not a QHash:
// this Qt's QHash inserts in a noexcept function, so memory running out while a workbook of
// thousands of sheets is read would end the program instead of refusing the file.)
struct TSheetIdHash {
  std::size_t operator()(const QString& AKey) const noexcept { return qHash(AKey); }
};
using TSheetsById = std::unordered_map<QString, ThxSpreadSheetTableView*, TSheetIdHash>;

// "definedName": one defined name, added when its text is complete. A name whose formula does not
// parse yet (it intersects names that come later) waits in APending.
class TDefinedNameHandler : public ThxXLSXNodeHandler {
public:
  TDefinedNameHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, const TSheetsById* ASheets,
                      std::vector<TDefinedNameText>* APending)
    : ThxXLSXNodeHandler(AParent, AOwner), FSheets(ASheets), FPending(APending)
  {
  }
  void OnAttributes(ThxXmlReader& AReader) override
  {
    FName = AReader.GetAttribute(u"name");
    FHasLocalSheetId = AReader.TryGetAttribute(u"localSheetId", FLocalSheetId);
    FComment = AReader.GetAttribute(u"comment");
    FHidden = AReader.GetAttributeAsBoolean(u"hidden", false);
  }
  void OnText(ThxXmlReader& AReader) override { FReference += AReader.ActualValue(); }
  void OnEnd() override
  {
    TDefinedNameText name;
    if (FHasLocalSheetId) {
      const auto sheet = FSheets->find(FLocalSheetId.trimmed());
      name.Scope = sheet != FSheets->end() ? sheet->second : nullptr;
      if (!name.Scope) DoError(shxErrorInvalidSheetId, {FLocalSheetId}, ssmtWarning);
    }
    name.Name = FName;
    name.Reference = ThxXMLHelper::DecodeString(FReference.trimmed());
    name.Comment = FComment;
    name.Hidden = FHidden;
    if (!AddDefinedName(Reader(), name)) FPending->push_back(name);
  }

private:
  const TSheetsById* FSheets;
  std::vector<TDefinedNameText>* FPending;
  QString FName, FLocalSheetId, FComment, FReference;
  bool FHasLocalSheetId = false;
  bool FHidden = false;
};

// The workbook part ("workbook"): views, calculation, properties, protection, sheets and names.
class TWorkbookReader : public ThxXLSXCustomDocumentReader {
public:
  TWorkbookReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner, ThxSpreadSheetCustomFilerProgressHelper* AProgressHelper)
    : ThxXLSXCustomDocumentReader(AFileName, AOwner, AProgressHelper)
  {
    ThxCustomSpreadSheet* spreadSheet = AOwner->SpreadSheet();
    spreadSheet->OptionsBehavior().SetIterativeCalculation(false);
    spreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(100);
    spreadSheet->OptionsProtection().SetProtected(false);
    spreadSheet->OptionsProtection().SetProtectionInfo({});
    spreadSheet->OptionsView().SetDateTimeSystem(dts1900);
    spreadSheet->OptionsView().SetR1C1Reference(false);
  }

  void Execute() override
  {
    ThxSpreadSheetXLSXReader* reader = Reader();
    ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper();
    // The theme and the styles hold no cells: a part that is missing, outside the package or
    // damaged is told, and the workbook opens with the default theme's colours and styles.
    if (const ThxXLSXRelationship* theme = Rels().FindByType(hxXLSX::RelationshipTypeTheme))
      reader->ReadOptionalPart(std::make_unique<TThemeReader>(theme->Target, reader, nullptr));
    if (reader->ThemeData().Colors().isEmpty()) reader->ThemeData().AssignDefaultColorScheme();
    const ThxXLSXRelationship* styles = Rels().FindByType(hxXLSX::RelationshipTypeStyles);
    if (styles && reader->ReadOptionalPart(std::make_unique<ThxXLSXIndexedColorsReader>(styles->Target, reader, nullptr))) {
      progress->BeginStage(1);
      reader->ReadPart(std::make_unique<ThxXLSXStyleReader>(styles->Target, reader, progress));
      progress->EndStage();
    } else {
      // Cells that name a style of the part that was not read keep the default style untold.
      if (styles) reader->SetStylesUnread();
      reader->IndexedColors().clear();
      progress->SkipStage();
    }
    const ThxXLSXRelationship* strings = Rels().FindByType(hxXLSX::RelationshipTypeSharedStrings);
    // The shared strings are optional: a part that is named but missing is only told.
    if (strings && !reader->FileExists(strings->Target)) {
      DoError(shxXLSXPartNotFound, {strings->Target}, ssmtWarning);
      strings = nullptr;
    }
    if (strings) {
      progress->BeginStage(1000);
      reader->ReadPart(std::make_unique<ThxXLSXSharedStringReader>(strings->Target, reader, progress));
      progress->EndStage();
    } else
      progress->SkipStage();
    // The sheets: each worksheet part read is SheetProgressSteps tasks.
    int worksheets = 0;
    for (int i = 0; i < Rels().Count(); ++i)
      if (Rels().Items(i).TargetType.compare(hxXLSX::RelationshipTypeWorksheet, Qt::CaseInsensitive) == 0) ++worksheets;
    progress->BeginStage(worksheets * ThxXLSXWorksheetReader::SheetProgressSteps);
    ThxXLSXCustomDocumentReader::Execute();
    progress->EndStage();
    AddPendingNames();
    ThxCustomSpreadSheet* spreadSheet = reader->SpreadSheet();
    if (FView.ActiveSheetIndex >= 0) spreadSheet->SetActiveSheetIndex(FView.ActiveSheetIndex);
    spreadSheet->OptionsView().SetHorizontalScrollBar(FView.ShowHorizontalScrollBar);
    spreadSheet->OptionsView().SetVerticalScrollBar(FView.ShowVerticalScrollBar);
    spreadSheet->OptionsView().SetSheetTabs(FView.ShowTabs);
  }

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override
  {
    ThxCustomSpreadSheet* spreadSheet = Reader()->SpreadSheet();
    // "bookViews" with its "workbookView".
    AHandlers.Add(QStringLiteral("bookViews"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
      auto* views = new ThxXMLNodeHandler(AParent);
      views->Handlers().Add(QStringLiteral("workbookView"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
        FView.ActiveSheetIndex = AReader.GetAttributeAsInteger(u"activeTab", -1);
        FView.ShowHorizontalScrollBar = AReader.GetAttributeAsBoolean(u"showHorizontalScroll", true);
        FView.ShowVerticalScrollBar = AReader.GetAttributeAsBoolean(u"showVerticalScroll", true);
        FView.ShowTabs = AReader.GetAttributeAsBoolean(u"showSheetTabs", true);
        return nullptr;
      });
      return views;
    });
    // "calcPr": iteration and the reference style.
    AHandlers.Add(QStringLiteral("calcPr"), [spreadSheet](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      spreadSheet->OptionsBehavior().SetIterativeCalculationMaxCount(AReader.GetAttributeAsInteger(u"iterateCount", 100));
      spreadSheet->OptionsBehavior().SetIterativeCalculation(AReader.GetAttributeAsBoolean(u"iterate", false));
      spreadSheet->OptionsView().SetR1C1Reference(AReader.GetAttribute(u"refMode").compare(u"R1C1", Qt::CaseInsensitive) == 0);
      return nullptr;
    });
    // "workbookPr": the date system.
    AHandlers.Add(QStringLiteral("workbookPr"), [spreadSheet](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      spreadSheet->OptionsView().SetDateTimeSystem(AReader.GetAttributeAsBoolean(u"date1904", false) ? dts1904 : dts1900);
      return nullptr;
    });
    // "workbookProtection": structure lock and its password hash.
    AHandlers.Add(QStringLiteral("workbookProtection"), [spreadSheet](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      ThxSpreadSheetWorkbookProtectionOptions& protection = spreadSheet->OptionsProtection();
      QString text;
      // An element with every lock off and no password (some producers write one into every
      // file) protects nothing.
      const bool lockStructure = AReader.GetAttributeAsBoolean(u"lockStructure", false);
      if (!lockStructure && !AReader.GetAttributeAsBoolean(u"lockWindows", false) && !AReader.GetAttributeAsBoolean(u"lockRevision", false) &&
          !AReader.TryGetAttribute(u"workbookAlgorithmName", text) && !AReader.TryGetAttribute(u"workbookPassword", text))
        return nullptr;
      protection.SetProtected(true);
      protection.SetAllowChangeStructure(!lockStructure);
      if (AReader.TryGetAttribute(u"workbookAlgorithmName", text)) {
        auto info = Ref<ThxSpreadSheetStrongProtectionInfo>(new ThxSpreadSheetStrongProtectionInfo());
        info->SetHashAlgorithm(ThxSpreadSheetXLSXHelper::StringToHashAlgorithm(text));
        info->SetHashValueAsString(AReader.GetAttribute(u"workbookHashValue"));
        info->SetSaltValueAsString(AReader.GetAttribute(u"workbookSaltValue"));
        info->SetSpinCount(AReader.GetAttributeAsInteger(u"workbookSpinCount", 0));
        protection.SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(info.Get()));
      } else if (AReader.TryGetAttribute(u"workbookPassword", text)) {
        auto info = Ref<ThxSpreadSheetStandardProtectionInfo>(new ThxSpreadSheetStandardProtectionInfo());
        info->SetKeyWordAsString(text);
        protection.SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(info.Get()));
      }
      return nullptr;
    });
    // "sheets" with one "sheet" per sheet.
    AHandlers.Add(QStringLiteral("sheets"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
      auto* sheets = new ThxXMLNodeHandler(AParent);
      sheets->Handlers().Add(QStringLiteral("sheet"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
        ReadSheet(AReader);
        return nullptr;
      });
      return sheets;
    });
    // "definedNames" with its "definedName" elements.
    AHandlers.Add(QStringLiteral("definedNames"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
      auto* names = new ThxXMLNodeHandler(AParent);
      names->Handlers().Add(QStringLiteral("definedName"), [this](ThxXMLNodeHandler* ANames, ThxXmlReader&) -> ThxXMLNodeHandler* {
        return new TDefinedNameHandler(ANames, this, &FSheets, &FPendingNames);
      });
      return names;
    });
    // "externalReferences" with one "externalReference" per linked workbook.
    AHandlers.Add(QStringLiteral("externalReferences"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
      auto* references = new ThxXMLNodeHandler(AParent);
      references->Handlers().Add(QStringLiteral("externalReference"), [this](ThxXMLNodeHandler*, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
        const QString id = ThxXLSXUtils::RelationshipAttribute(AReader, u"id");
        const ThxXLSXRelationship* relationship = Rels().Find(id);
        if (!relationship && id.isEmpty()) {
          // The link keeps its place, so that the formulas' numbers of the others stay theirs.
          Reader()->SpreadSheet()->ExternalLinks().Add(QString());
          DoError(shxXLSXLinkWithoutPart, {}, ssmtWarning);
        } else if (!relationship)
          DoError(shxErrorInvalidRelationshipId, {id}, ssmtError);
        else
          Reader()->ReadOptionalPart(std::make_unique<ThxXLSXExternalLinkReader>(relationship->Target, Reader(), nullptr));
        return nullptr;
      });
      return references;
    });
  }

private:
  // The names whose formulas did not parse, tried again while others still get theirs (a few
  // rounds at most); a name whose formula does not parse at all is left out with a warning.
  void AddPendingNames()
  {
    ThxSpreadSheetCustomReader::AddInRounds(FPendingNames, [this](TDefinedNameText& AName) { return AddDefinedName(Reader(), AName); });
    // A name that does not parse at all (one over a table, "Sales[Qty]") is left out; the
    // formulas that name it keep their cells.
    for (const TDefinedNameText& name : FPendingNames) {
      Reader()->DoError(shxXLSXNameNotLoaded, {name.Name, name.Message}, ssmtWarning);
      Reader()->AddUnloadedName(name.Name);
    }
    FPendingNames.clear();
  }

  void ReadSheet(ThxXmlReader& AReader)
  {
    const QString id = ThxXLSXUtils::RelationshipAttribute(AReader, u"id");
    const ThxXLSXRelationship* relationship = Rels().Find(id);
    if (!relationship && !id.isEmpty()) {
      DoError(shxErrorInvalidRelationshipId, {id}, ssmtError);
      return;
    }
    if (relationship && relationship->TargetType.compare(hxXLSX::RelationshipTypeWorksheet, Qt::CaseInsensitive) != 0) {
      // Chart sheets, dialog sheets and macro sheets get no sheet.
      if (relationship->TargetType.endsWith(u"/chartsheet", Qt::CaseInsensitive))
        Reader()->SkipPartKind(shxXLSXChartSheetsNotLoaded);
      else
        DoError(shxXLSXSheetNotLoaded, {AReader.GetAttribute(u"name")}, ssmtWarning);
      return;
    }
    ThxSpreadSheetXLSXReader* reader = Reader();
    ThxSpreadSheetTableView* view = reader->AddTableView(AReader.GetAttribute(u"name"));
    if (!view) return;
    // "veryHidden" sheets load hidden: a load and save never shows a sheet its author hid.
    const QString state = AReader.GetAttribute(u"state");
    view->SetVisible(state != u"hidden" && state != u"veryHidden");
    FSheets.insert_or_assign(QString::number(view->Index()), view);
    // A sheet whose ID is empty names no part: it stays, empty, so that the others keep their places.
    if (!relationship) {
      DoError(shxXLSXSheetWithoutPart, {view->Caption()}, ssmtWarning);
      return;
    }
    reader->ReadPart(std::make_unique<ThxXLSXWorksheetReader>(relationship->Target, reader, ProgressHelper(), view));
  }

  ThxXLSXWorkbookView FView;
  TSheetsById FSheets;
  std::vector<TDefinedNameText> FPendingNames;
};
}  // namespace

// ---------------------------------------------------------------------------------------------

ThxXLSXNodeHandler::ThxXLSXNodeHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner)
  : ThxXMLNodeHandler(AParent), FOwner(AOwner)
{
}

ThxSpreadSheetXLSXReader* ThxXLSXNodeHandler::Reader() const { return FOwner->Reader(); }

void ThxXLSXNodeHandler::DoError(const hxResourceString& AMessage, const QVariantList& AArgs, ThxSpreadSheetMessageType AType) const
{
  FOwner->DoError(AMessage, AArgs, AType);
}

// ---------------------------------------------------------------------------------------------

ThxXLSXCustomDocumentReader::ThxXLSXCustomDocumentReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner,
                                                         ThxSpreadSheetCustomFilerProgressHelper* AProgressHelper)
  : ThxSpreadSheetCustomFilerSubTask(AOwner), FFileName(AFileName), FReader(AOwner), FProgressHelper(AProgressHelper)
{
}

ThxXLSXCustomDocumentReader::~ThxXLSXCustomDocumentReader() = default;

ThxXLSXRelationships& ThxXLSXCustomDocumentReader::Rels()
{
  if (!FRels) FRels = CreateRels();
  return *FRels;
}

std::unique_ptr<ThxXLSXRelationships> ThxXLSXCustomDocumentReader::CreateRels() { return FReader->GetFileRelationships(FFileName); }

void ThxXLSXCustomDocumentReader::DoError(const hxResourceString& AMessage, const QVariantList& AArgs, ThxSpreadSheetMessageType AType)
{
  FReader->DoError(AMessage, AArgs, AType);
}

void ThxXLSXCustomDocumentReader::Execute()
{
  // The part is inflated as it is parsed.
  const std::unique_ptr<hxStream> part = OpenPart();
  if (!part) return;
  RunDocument(*part);
  AfterExecute();
}

std::unique_ptr<hxStream> ThxXLSXCustomDocumentReader::OpenPart()
{
  const int index = FReader->FindFile(FFileName);
  if (index < 0) {
    FReader->DoError(shxErrorFileCannotBeFoundInPackage, {FFileName}, ssmtError);
    return nullptr;
  }
  return FReader->PackageReader().OpenFile(index);
}

void ThxXLSXCustomDocumentReader::RunDocument(hxStream& AStream, qint64 ALine, qint64 AColumn)
{
  ThxXMLDocumentHandler document(AStream);
  document.SetStartPosition(ALine, AColumn);
  document.SetSkipRootElement(true);
  document.SetKeepSpaceOnlyText(KeepsSpaceOnlyText());
  document.SetKeepSpaceOnlyTextIn(KeepsSpaceOnlyTextIn());
  InitializeHandlers(document.Handlers());
  document.Run();
}

// ---------------------------------------------------------------------------------------------

void ThxXLSXFormulaAsTextInfoList::Add(ThxSpreadSheetCell* ACell, int ASheetIndex, QStringView AFormula, const TRect& AReference,
                                       int ASharedIndex, bool AIsArray)
{
  if (AFormula.isEmpty() && ASharedIndex < 0) return;
  ThxXLSXFormulaAsTextInfo& item = FItems.Emplace();
  const int index = Count() - 1;
  item.Cell = ACell;
  item.SheetIndex = ASheetIndex;
  item.IsArray = AIsArray;
  item.SharedIndex = ASharedIndex;
  if (!AFormula.isEmpty()) {
    item.Text = FTexts.Store(AFormula, AFormula.startsWith(u'=') ? QChar() : QChar(u'='));
    if (ASharedIndex >= 0) FSharedFormulas.insert(MasterKey(ASheetIndex, ASharedIndex), index);
    if (AReference != TRect(-1, -1, -1, -1)) FReferences.insert(index, AReference);
  } else {
    item.IsShared = true;
  }
}

const ThxXLSXFormulaAsTextInfo* ThxXLSXFormulaAsTextInfoList::FindMaster(int ASheetIndex, int ASharedIndex) const
{
  const auto it = FSharedFormulas.constFind(MasterKey(ASheetIndex, ASharedIndex));
  return it == FSharedFormulas.constEnd() ? nullptr : &Item(*it);
}

bool ThxXLSXFormulaAsTextInfoList::ResolveItem(ThxSpreadSheetCell* ACell, const QString& AFormula,
                                               std::unique_ptr<ThxSpreadSheetFormula> AParsed, const TRect& AReference, bool AIsArray)
{
  if (FReader->OnFormulaText) FReader->OnFormulaText(ACell, AFormula);
  ThxSpreadSheetTableView* view = ACell->View();
  // No formula: the text did not parse, is over the size limits or names a table or a name
  // the workbook has not, and the cell keeps its stored result.
  std::unique_ptr<ThxSpreadSheetFormula> formula = view && AParsed && !FReader->NamesUnloaded(AFormula) ? std::move(AParsed) : nullptr;
  if (!formula) return false;
  ThxSpreadSheetFormula* stored = formula.get();
  ACell->SetAsFormulaOfStoredResult(std::move(formula));
  if (AIsArray) {
    const TRect own(ACell->ColumnIndex(), ACell->RowIndex(), ACell->ColumnIndex(), ACell->RowIndex());
    try {
      view->RegisterArrayFormula(stored, hxSpreadSheetIsValidArea(AReference) ? AReference : own);
    } catch (const EhxSpreadSheetCannotChangePartOfArrayError&) {
      // An area that cuts another array formula: the formula stays an array formula of its cell.
      view->RegisterArrayFormula(stored, own);
    }
  }
  return true;
}

void ThxXLSXFormulaAsTextInfoList::ResolveReferences()
{
  // The followers of shared formulas are resolved last, from their masters: what they need of the
  // queue is set apart first, so that the queue's blocks can go as the parsing passes them (the
  // formulas made meanwhile take their place).
  struct TFollower {
    ThxSpreadSheetCell* Cell;
    int Master;  // the master's item, -1 when there is none
  };
  struct TMaster {
    ThxSpreadSheetCell* Cell;
    QString Text;
  };
  std::vector<TFollower> followers;
  QHash<int, TMaster> masters;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    const ThxXLSXFormulaAsTextInfo& item = Item(i);
    if (!item.IsShared || !item.Cell) continue;
    const auto it = FSharedFormulas.constFind(MasterKey(item.SheetIndex, item.SharedIndex));
    const int master = it == FSharedFormulas.constEnd() ? -1 : *it;
    followers.push_back({item.Cell, master});
    if (master >= 0 && !masters.contains(master)) masters.insert(master, {Item(master).Cell, hxPagedTexts::Text(Item(master).Text)});
  }
  // Making the formulas is the read's last stage: in a workbook of formulas it takes as long as
  // the sheets, and a Cancel pressed meanwhile stops it (the abort passes on from the report).
  ThxSpreadSheetCustomFilerProgressHelper* progress = FReader->ProgressHelper();
  if (progress && !progress->BeginStageIfLeft(count)) progress = nullptr;
  FReader->SpreadSheet()->FormulaController().ReserveFormulas(std::size_t(count));
  int made = 0;
  // The texts are parsed a batch at a time (on several threads), then stored in order.
  std::size_t batchSize = ThxSpreadSheetTableView::FirstFormulaBatch;
  std::vector<int> batch;
  std::vector<ThxSpreadSheetCell*> cells;
  std::vector<QString> texts;
  auto resolveBatch = [&](int ANext) {
    std::vector<std::unique_ptr<ThxSpreadSheetFormula>> formulas = ThxSpreadSheetTableView::CreateCellFormulas(cells, texts);
    for (std::size_t k = 0; k < batch.size(); ++k) {
      const ThxXLSXFormulaAsTextInfo& item = Item(batch[k]);
      if (!ResolveItem(item.Cell, texts[k], std::move(formulas[k]), FReferences.value(batch[k], TRect(-1, -1, -1, -1)), item.IsArray))
        Unread(item.Cell, texts[k]);
    }
    made += int(batch.size());
    batch.clear();
    cells.clear();
    texts.clear();
    if (progress) progress->SetTaskNumber(made);
    // No item before ANext is read again, nor a text before the last one read.
    hxPagedTexts::TText text;
    for (int i = ANext - 1; i >= int(FItems.FirstKept()) && !text.Data; --i) text = Item(i).Text;
    FItems.ReleaseBefore(std::size_t(ANext));
    FTexts.ReleaseBefore(text);
  };
  for (int i = 0; i < count; ++i) {
    const ThxXLSXFormulaAsTextInfo& item = Item(i);
    if (item.IsShared || !item.Cell) continue;
    batch.push_back(i);
    cells.push_back(item.Cell);
    // The formula keeps its text: a string of the text's own size, not a share of a buffer that
    // grew to the longest text so far.
    texts.push_back(hxPagedTexts::Text(item.Text));
    if (batch.size() == batchSize) {
      resolveBatch(i + 1);
      batchSize = ThxSpreadSheetTableView::NextFormulaBatch(batchSize);
    }
  }
  resolveBatch(count);
  FItems.Clear();
  FTexts.Clear();
  FSharedFormulas.clear();
  FReferences.clear();
  for (const TFollower& follower : followers) {
    if (progress && ++made % 4096 == 0) progress->SetTaskNumber(made);
    const auto master = masters.constFind(follower.Master);
    if (master == masters.constEnd() || !master->Cell) {
      Unread(follower.Cell, QString());
      continue;
    }
    if (!ResolveFollower(follower.Cell, *master->Cell)) Unread(follower.Cell, master->Text);
  }
  if (progress) progress->EndStage();
}

void ThxXLSXFormulaAsTextInfoList::Unread(ThxSpreadSheetCell* ACell, const QString& AFormula)
{
  const ThxSpreadSheetCustomReader::TUnreadFormula told = ThxSpreadSheetCustomReader::KeepCellOfUnreadFormula(ACell, AFormula);
  FReader->DoError(*told.Message, told.Args, ssmtWarning);
}

bool ThxXLSXFormulaAsTextInfoList::ResolveFollower(ThxSpreadSheetCell* ACell, const ThxSpreadSheetCell& AMaster)
{
  // A follower is a copy of its master's formula, as a copied cell is: the relative references
  // keep their distances and count from the follower.
  const ThxSpreadSheetFormula* source = AMaster.AsFormula();
  if (!source || &AMaster == ACell) return false;
  std::unique_ptr<ThxSpreadSheetFormula> formula;
  try {
    formula = source->Clone();
  } catch (const EhxException&) {
    return false;
  }
  if (!formula) return false;
  ThxSpreadSheetFormula* stored = formula.get();
  ACell->SetAsFormulaOfStoredResult(std::move(formula));
  if (FReader->OnFormulaText) FReader->OnFormulaText(ACell, stored->AsText());
  return true;
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetXLSXReader::ThxSpreadSheetXLSXReader(ThxCustomSpreadSheet* AOwner, hxStream* AStream) try
  : ThxSpreadSheetCustomPackedReader(AOwner, AStream), FFormulas(this)
{
} catch (const EhxZIPError& E) {
  // A password-protected workbook is a compound document around the encrypted package.
  if (AStream && hxXLSXIsEncryptedPackage(*AStream)) throw EhxSpreadSheetReaderError(shxXLSXEncryptedWorkbook);
  QString cause = E.Message();
  cause.remove(QStringLiteral("The ZIP package is damaged: "));
  throw EhxSpreadSheetReaderError(shxXLSXDamagedPackage, {cause});
}

ThxSpreadSheetXLSXReader::~ThxSpreadSheetXLSXReader() = default;

// The stages of a read: the styles, the shared strings, the sheets and the formulas made of their
// texts.
std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetXLSXReader::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 4);
}

ThxXLSXContentTypeIndex& ThxSpreadSheetXLSXReader::ContentTypeIndex()
{
  if (!FContentTypeIndex) {
    FContentTypeIndex = std::make_unique<ThxXLSXContentTypeIndex>();
    const QString name = QStringLiteral("[Content_Types].xml");
    if (FileExists(name)) {
      std::unique_ptr<hxMemoryStream> stream = ReadFile(name);
      FContentTypeIndex->LoadFromStream(*stream);
    }
  }
  return *FContentTypeIndex;
}

QString ThxSpreadSheetXLSXReader::GetContentType(const QString& APartName) { return ContentTypeIndex().Get(APartName); }

std::unique_ptr<ThxXLSXRelationships> ThxSpreadSheetXLSXReader::GetFileRelationships(const QString& AOwnerFileName)
{
  auto result = std::make_unique<ThxXLSXRelationships>();
  const QString relsName = ThxXLSXUtils::GetRelsFileNameForFile(AOwnerFileName);
  if (FileExists(relsName)) {
    std::unique_ptr<hxMemoryStream> stream = ReadFile(relsName);
    if (result->LoadFromStream(*stream, AOwnerFileName) > 0) DoError(shxXLSXRelationshipWithoutId, {relsName}, ssmtWarning);
  }
  return result;
}

QString ThxSpreadSheetXLSXReader::FindWorkbookFileName(const ThxXLSXRelationships& ARelationships)
{
  const ThxXLSXRelationship* relationship = ARelationships.FindByType(hxXLSX::RelationshipTypeOfficeDocument);
  if (!relationship) return QString();
  ThxXLSXContentTypeIndex& index = ContentTypeIndex();
  const QString partName = u'/' + relationship->Target;
  if (!index.Contains(partName)) return relationship->Target;
  const QString contentType = index.Get(partName).toLower();
  return hxXLSXIsWorkbookContentType(contentType) ? relationship->Target : QString();
}

ThxSpreadSheetExcelColumnWidthHelper& ThxSpreadSheetXLSXReader::ColumnWidthHelper()
{
  if (!FColumnWidthHelper) {
    FColumnWidthHelper = std::make_unique<ThxSpreadSheetExcelColumnWidthHelper>();
    if (ThxSpreadSheetFontHandle* font = GetCellStyles().Fonts().DefaultFont())
      FColumnWidthHelper->SetFont(font->Description());
  }
  return *FColumnWidthHelper;
}

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetXLSXReader::EmbeddedImage(const QString& AFileName)
{
  const auto it = FEmbeddedImageIndex.constFind(AFileName);
  if (it != FEmbeddedImageIndex.constEnd()) return *it;
  if (!FileExists(AFileName)) return Ref<ThxSpreadSheetSharedImageHandle>();
  std::unique_ptr<hxMemoryStream> data = ReadFile(AFileName);
  const qsizetype dot = AFileName.lastIndexOf(u'.');
  const QString type = dot > AFileName.lastIndexOf(u'/') && dot >= 0 ? AFileName.mid(dot + 1).toLower() : QString();
  Ref<ThxSpreadSheetSharedImageHandle> image = SpreadSheet()->SharedImages().Add(data->Data(), type);
  FEmbeddedImageIndex.insert(AFileName, image);
  return image;
}

bool ThxSpreadSheetXLSXReader::ReadOptionalPart(std::unique_ptr<ThxXLSXCustomDocumentReader> AReader)
{
  const QString name = AReader->FileName();
  // A target that climbs above the package's root names no part, whatever the package holds.
  if (name.startsWith(QStringLiteral("../")) || name == u"..") {
    DoError(shxXLSXPartOutsidePackage, {name}, ssmtWarning);
    return false;
  }
  if (!FileExists(name)) {
    DoError(shxXLSXPartNotFound, {name}, ssmtWarning);
    return false;
  }
  try {
    ReadPart(std::move(AReader));
  } catch (const EhxXMLError& E) {
    DoError(shxXLSXDamagedPart, {name, E.Message()}, ssmtWarning);
    return false;
  }
  return true;
}

void ThxSpreadSheetXLSXReader::AddUnloadedName(const QString& AName)
{
  if (!AName.isEmpty()) FUnloadedNames.insert(AName.toLower());
}

bool ThxSpreadSheetXLSXReader::NamesUnloaded(const QString& AFormula) const
{
  if (FUnloadedNames.isEmpty()) return false;
  auto isNameChar = [](QChar C) { return C.isLetterOrNumber() || C == u'_' || C == u'.' || C == u'\\'; };
  const qsizetype count = AFormula.size();
  for (qsizetype i = 0; i < count;) {
    const QChar c = AFormula[i];
    if (c == u'"' || c == u'\'') {
      // A string or a quoted sheet name: up to its closing quote (a doubled one stays inside).
      for (++i; i < count; ++i) {
        if (AFormula[i] != c) continue;
        if (i + 1 < count && AFormula[i + 1] == c)
          ++i;
        else
          break;
      }
      ++i;
      continue;
    }
    if (!isNameChar(c)) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < count && isNameChar(AFormula[i])) ++i;
    // A function's name, a sheet's name and a reference's part are no table.
    const bool beforeSheet = i < count && (AFormula[i] == u'!' || AFormula[i] == u'(');
    const bool afterSheet = start > 0 && AFormula[start - 1] == u'!';
    if (!beforeSheet && !afterSheet && FUnloadedNames.contains(AFormula.mid(start, i - start).toLower())) return true;
  }
  return false;
}

void ThxSpreadSheetXLSXReader::SkipPartKind(const hxResourceString& AMessage)
{
  if (FSkippedKinds.contains(&AMessage)) return;
  FSkippedKinds.append(&AMessage);
  DoError(AMessage, {}, ssmtWarning);
}

void ThxSpreadSheetXLSXReader::ReadData()
{
  for (const QString& name : PackageReader().DuplicateNames()) DoError(shxXLSXDuplicatePart, {name}, ssmtWarning);
  ThxXLSXRelationships packageRels;
  bool relsDamaged = false;
  if (FileExists(QStringLiteral("_rels/.rels"))) {
    std::unique_ptr<hxMemoryStream> stream = ReadFile(QStringLiteral("_rels/.rels"));
    try {
      if (packageRels.LoadFromStream(*stream, QString()) > 0)
        DoError(shxXLSXRelationshipWithoutId, {QStringLiteral("_rels/.rels")}, ssmtWarning);
    } catch (const EhxXMLError&) {
      relsDamaged = true;
      packageRels.Clear();
    }
  }
  if (const ThxXLSXRelationship* document = packageRels.FindByType(hxXLSX::RelationshipTypeOfficeDocument)) {
    const QString partName = u'/' + document->Target;
    const QString contentType = ContentTypeIndex().Contains(partName) ? ContentTypeIndex().Get(partName) : QString();
    if (hxXLSXIsBinaryWorkbookPart(contentType, document->Target)) {
      DoError(shxXLSXBinaryWorkbook, {}, ssmtError);
      return;
    }
  }
  QString workbook = FindWorkbookFileName(packageRels);
  if (workbook.isEmpty() && (relsDamaged || !packageRels.FindByType(hxXLSX::RelationshipTypeStrictOfficeDocument))) {
    // Damaged package relationships: the workbook part is the one its content type names.
    workbook = ContentTypeIndex().FindWorkbookPart();
    if (!workbook.isEmpty()) DoError(shxXLSXDamagedPackageRelationships, {workbook}, ssmtWarning);
  }
  if (workbook.isEmpty()) {
    if (packageRels.FindByType(hxXLSX::RelationshipTypeStrictOfficeDocument))
      DoError(shxXLSXStrictOpenXML, {}, ssmtError);
    else
      DoError(shxErrorInvalidDocumentType, {}, ssmtError);
    return;
  }
  ReadPart(std::make_unique<TWorkbookReader>(workbook, this, ProgressHelper()));
  try {
    for (const auto& [value, hyperlink] : FHyperlinkValues) hyperlink->SetValue(value);
    FHyperlinkValues.clear();
    FFormulas.ResolveReferences();
    std::vector<std::function<void()>> steps = std::move(FAfterSheetsSteps);
    for (const std::function<void()>& step : steps) step();
  } catch (const EhxSpreadSheetReaderError&) {
    throw;
  } catch (const EhxAbort&) {
    throw;  // stopped from the progress report: the read ends here
  } catch (const EhxException& E) {
    DoError(E.Message(), ssmtError);
  }
  if (const ThxXLSXRelationship* properties = packageRels.FindByType(hxXLSX::RelationshipTypeCoreProperties))
    ReadOptionalPart(std::make_unique<ThxXLSXMetadataReader>(properties->Target, this));
}
