/*
 * Builds the workbook part of an XLSX package and starts the builders of the parts that hang on
 * it: sheets, external links, shared strings and styles. ExecuteCore fixes the order, and two
 * things depend on it. A sub-task has to register its part in the shared relationships before the
 * workbook can write that part's r:id, and the sheets have to be written before the defined names,
 * because writing them sets FHasPrintableAreas. Everything else is read from the spreadsheet's
 * options and written straight to the XML writer.
 */
#include "spreadsheet/formats/xlsx/xlsx_workbook_writer.h"

#include "platform/core/xml_writer.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/formats/xlsx/xlsx_document_properties.h"
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_writer.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_writer.h"
#include "spreadsheet/formats/xlsx/xlsx_worksheet_writer.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

namespace {
// An area of the sheet as an absolute reference qualified with the sheet's caption.
QString AbsoluteReference(const ThxSpreadSheetTableView* ASheet, const TRect& AArea)
{
  QString result;
  ThxSpreadSheetReferenceAsString::Build(result, ThxSpreadSheetReferenceAsString::BuildViewReference(ASheet), AArea, -1, -1, false);
  return result;
}
}  // namespace

QString ThxXLSXWriterWorkbookBuilder::GetContentType() const { return Writer()->GetWorkbookContentType(); }

bool ThxXLSXWriterWorkbookBuilder::HasPrintAreas(const ThxSpreadSheetTableView* ASheet)
{
  // Tests the same three ranges that WritePrintAreaDefinedNames writes. A kind of range added
  // there has to be added here too, or a workbook whose only defined name is of that kind would
  // get no "definedNames" element.
  const ThxSpreadSheetTableViewOptionsPrintSource& source = ASheet->OptionsPrint().Source();
  return source.Area().Assigned() || source.RowsToRepeat().Assigned() || source.ColumnsToRepeat().Assigned();
}

QString ThxXLSXWriterWorkbookBuilder::BuildPrintTitlesReference(const ThxSpreadSheetTableView* ASheet)
{
  const ThxSpreadSheetTableViewOptionsPrintSource& source = ASheet->OptionsPrint().Source();
  QString result;
  // Print titles are one name that holds up to two ranges: columns first, then rows, joined by a
  // comma. With columns A to B and rows 1 to 2 repeated, the text is the reference to the columns,
  // a comma, and the reference to the rows. With one of them assigned there is no comma, and with
  // neither the result is empty.
  if (source.ColumnsToRepeat().Assigned()) result = AbsoluteReference(ASheet, source.ColumnsToRepeat().Rect());
  if (source.RowsToRepeat().Assigned()) {
    if (!result.isEmpty()) result += u',';
    result += AbsoluteReference(ASheet, source.RowsToRepeat().Rect());
  }
  return result;
}

// "workbook": the whole workbook part.
void ThxXLSXWriterWorkbookBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  AWriter.WriteStartElement(QStringLiteral("workbook"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceMain);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:r"), hxXLSX::NamespaceRelationships);
  // SpreadsheetML prescribes the sequence of the children of "workbook": workbookPr,
  // workbookProtection, bookViews, sheets, externalReferences, definedNames, calcPr. The calls
  // below follow it, so a new element has to go in at its place in the schema and not simply at
  // the end.
  WriteWorkbookProperties(AWriter);
  WriteSheets(AWriter, Rels());
  WriteExternalLinks(AWriter, Rels());
  WriteDefinedNames(AWriter);
  WriteCalculationProperties(AWriter);
  // These two calls add no element to "workbook". They get only the relationships, through which
  // the package links the two parts to the workbook.
  WriteSharedStrings(QStringLiteral("xl/sharedStrings.xml"), Rels());
  WriteStyles(QStringLiteral("xl/styles.xml"), Rels());
  AWriter.WriteEndElement();
}

// "workbookPr".
void ThxXLSXWriterWorkbookBuilder::WriteWorkbookProperties(ThxXmlWriter& AWriter)
{
  // Writes three sibling elements, not one: workbookPr, then workbookProtection when the workbook
  // is protected, then bookViews, as the schema orders them.
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  AWriter.WriteStartElement(QStringLiteral("workbookPr"));
  AWriter.WriteAttributeBoolean(QStringLiteral("date1904"), spreadSheet->OptionsView().ActualDateTimeSystem() == dts1904);
  AWriter.WriteEndElement();
  WriteWorkbookProtection(AWriter);
  AWriter.WriteStartElement(QStringLiteral("bookViews"));
  AWriter.WriteStartElement(QStringLiteral("workbookView"));
  // A negative index, as when no sheet is active, is written as 0, the first tab, since activeTab
  // is an unsigned zero-based index.
  AWriter.WriteAttributeInteger(QStringLiteral("activeTab"), std::max(0, spreadSheet->ActiveSheetIndex()));
  AWriter.WriteAttributeBoolean(QStringLiteral("showHorizontalScroll"), spreadSheet->OptionsView().HorizontalScrollBar());
  AWriter.WriteAttributeBoolean(QStringLiteral("showVerticalScroll"), spreadSheet->OptionsView().VerticalScrollBar());
  AWriter.WriteAttributeBoolean(QStringLiteral("showSheetTabs"), spreadSheet->OptionsView().SheetTabs());
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

// "workbookProtection".
void ThxXLSXWriterWorkbookBuilder::WriteWorkbookProtection(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetWorkbookProtectionOptions& protection = SpreadSheet()->OptionsProtection();
  if (!protection.Protected()) return;
  AWriter.WriteStartElement(QStringLiteral("workbookProtection"));
  // The attribute says what is forbidden and the option says what is allowed, hence the negation.
  AWriter.WriteAttributeBoolean(QStringLiteral("lockStructure"), !protection.AllowChangeStructure());
  // The kind of protection info decides which attributes are written: a single password hash for
  // the standard kind, or algorithm, hash, salt and spin count for the strong one. A null info
  // fails both casts, so the element then carries lockStructure alone and the workbook is locked
  // without a password.
  IhxSpreadSheetProtectionInfo* info = protection.ProtectionInfo().Get();
  if (auto* standard = dynamic_cast<ThxSpreadSheetStandardProtectionInfo*>(info))
    AWriter.WriteAttributeString(QStringLiteral("workbookPassword"), standard->KeyWordAsString());
  else if (auto* strong = dynamic_cast<ThxSpreadSheetStrongProtectionInfo*>(info)) {
    AWriter.WriteAttributeString(QStringLiteral("workbookAlgorithmName"), ThxSpreadSheetXLSXHelper::HashAlgorithmToString(strong->HashAlgorithm()));
    AWriter.WriteAttributeString(QStringLiteral("workbookHashValue"), strong->HashValueAsString());
    AWriter.WriteAttributeString(QStringLiteral("workbookSaltValue"), strong->SaltValueAsString());
    AWriter.WriteAttributeInteger(QStringLiteral("workbookSpinCount"), strong->SpinCount());
  }
  AWriter.WriteEndElement();
}

// "sheets".
void ThxXLSXWriterWorkbookBuilder::WriteSheets(ThxXmlWriter& AWriter, ThxXLSXRelationships& ARels)
{
  AWriter.WriteStartElement(QStringLiteral("sheets"));
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) WriteSheet(AWriter, spreadSheet->Sheet(i), ARels);
  AWriter.WriteEndElement();
}

// "sheet", and the sheet's own part.
void ThxXLSXWriterWorkbookBuilder::WriteSheet(ThxXmlWriter& AWriter, ThxSpreadSheetCustomView* ASheet, ThxXLSXRelationships& ARels)
{
  // Part names and sheetId count from 1 while Index counts from 0: the sheet with index 1 becomes
  // "xl/worksheets/sheet2.xml" with sheetId 2. Its localSheetId in WriteDefinedName stays 1.
  const QString fileName = QStringLiteral("xl/worksheets/sheet%1.xml").arg(ASheet->Index() + 1);
  AWriter.WriteStartElement(QStringLiteral("sheet"));
  AWriter.WriteAttributeString(QStringLiteral("name"), ASheet->Caption());
  AWriter.WriteAttributeInteger(QStringLiteral("sheetId"), ASheet->Index() + 1);
  if (!ASheet->Visible()) AWriter.WriteAttributeString(QStringLiteral("state"), QStringLiteral("hidden"));
  // Has to come before the r:id below, because GetIdByTarget raises an error for a target that is
  // not registered. The "sheet" element stays open meanwhile; the sheet's content is not written
  // through AWriter, so attributes can still be added afterwards.
  WriteSheetPart(fileName, ASheet, ARels);
  // Targets are looked up as absolute package names, hence the leading "/" that fileName itself
  // lacks.
  AWriter.WriteAttributeString(QStringLiteral("r:id"), ARels.GetIdByTarget(u'/' + fileName));
  AWriter.WriteEndElement();
}

// The part of one sheet ("worksheet").
void ThxXLSXWriterWorkbookBuilder::WriteSheetPart(const QString& AFileName, ThxSpreadSheetCustomView* ASheet, ThxXLSXRelationships& ARels)
{
  // Only table views have a worksheet builder here. For another kind of view DoError gets the name
  // of its dynamic type, and no sub-task is run.
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(ASheet);
  if (!table) {
    DoError(shxErrorInternal, {QStringLiteral("export of %1 is not supported").arg(QString::fromLatin1(typeid(*ASheet).name()))}, ssmtError);
    return;
  }
  ExecuteSubTask(std::make_unique<ThxXLSXWriterWorksheetTableViewBuilder>(Writer(), &ARels, AFileName, table));
  // Accumulates over the sheets: one sheet with a print range is enough, and later sheets without
  // one don't reset the flag. WriteDefinedNames reads it.
  FHasPrintableAreas = FHasPrintableAreas || HasPrintAreas(table);
}

// "definedNames".
void ThxXLSXWriterWorkbookBuilder::WriteDefinedNames(ThxXmlWriter& AWriter)
{
  const ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  // Print ranges are not in the names collection but are written as defined names, so an empty
  // collection alone is no reason to leave the element out.
  if (names.Count() == 0 && !FHasPrintableAreas) return;
  AWriter.WriteStartElement(QStringLiteral("definedNames"));
  for (int i = 0; i < names.Count(); ++i) {
    const ThxSpreadSheetDefinedName* name = names.GetName(i);
    WriteDefinedName(AWriter, name->Caption(), name->Scope(), name->Comment(), name->ReferenceFromOrigin(), name->Hidden());
  }
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The print names follow the workbook's own names, in sheet order. Views that are not tables
  // have no print source of this type and are passed over.
  for (int i = 0; i < spreadSheet->SheetCount(); ++i)
    if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i))) WritePrintAreaDefinedNames(AWriter, table);
  AWriter.WriteEndElement();
}

// "definedName".
void ThxXLSXWriterWorkbookBuilder::WriteDefinedName(ThxXmlWriter& AWriter, const QString& ACaption, const ThxSpreadSheetCustomView* AScope,
                                                    const QString& AComment, const QString& AReference, bool AHidden)
{
  AWriter.WriteStartElement(QStringLiteral("definedName"));
  AWriter.WriteAttributeString(QStringLiteral("name"), ACaption);
  // A null scope means the name is valid in the whole workbook, which the format expresses by
  // leaving localSheetId out. The value is the sheet's zero-based position, not its sheetId.
  if (AScope) AWriter.WriteAttributeInteger(QStringLiteral("localSheetId"), AScope->Index());
  if (AHidden) AWriter.WriteAttributeString(QStringLiteral("hidden"), QStringLiteral("1"));
  if (!AComment.isEmpty()) AWriter.WriteAttributeString(QStringLiteral("comment"), AComment);
  // The format stores the formula as the element's text without the leading prefix. References
  // from AbsoluteReference go through the same call as those of the workbook's own names.
  AWriter.WriteString(hxSpreadSheetFormulaTextWithoutPrefix(AReference));
  AWriter.WriteEndElement();
}

// "definedName" for a sheet's print area and print titles.
void ThxXLSXWriterWorkbookBuilder::WritePrintAreaDefinedNames(ThxXmlWriter& AWriter, const ThxSpreadSheetTableView* ASheet)
{
  const ThxSpreadSheetTableViewOptionsPrintSource& source = ASheet->OptionsPrint().Source();
  // The "_xlnm." names are the ones SpreadsheetML reserves for built-in ranges and have to be
  // spelled exactly so. Each is scoped to its sheet, so several sheets can have a print area under
  // the same name.
  if (source.Area().Assigned())
    WriteDefinedName(AWriter, QStringLiteral("_xlnm.Print_Area"), ASheet, QString(), AbsoluteReference(ASheet, source.Area().Rect()));
  if (source.RowsToRepeat().Assigned() || source.ColumnsToRepeat().Assigned())
    WriteDefinedName(AWriter, QStringLiteral("_xlnm.Print_Titles"), ASheet, QString(), BuildPrintTitlesReference(ASheet));
}

// "calcPr".
void ThxXLSXWriterWorkbookBuilder::WriteCalculationProperties(ThxXmlWriter& AWriter)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  AWriter.WriteStartElement(QStringLiteral("calcPr"));
  AWriter.WriteAttributeString(QStringLiteral("refMode"), spreadSheet->OptionsView().R1C1Reference() ? QStringLiteral("R1C1") : QStringLiteral("A1"));
  if (spreadSheet->OptionsBehavior().IterativeCalculation()) {
    AWriter.WriteAttributeString(QStringLiteral("iterate"), QStringLiteral("1"));
    // 100 is the schema's default for iterateCount, so it is left out: a maximum of 250 gives
    // iterate and iterateCount="250", a maximum of 100 gives iterate alone. With iteration
    // switched off, neither is written and the stored maximum is not saved.
    if (spreadSheet->OptionsBehavior().IterativeCalculationMaxCount() != 100)
      AWriter.WriteAttributeInteger(QStringLiteral("iterateCount"), spreadSheet->OptionsBehavior().IterativeCalculationMaxCount());
  }
  AWriter.WriteEndElement();
}

// The shared-strings part ("sst").
void ThxXLSXWriterWorkbookBuilder::WriteSharedStrings(const QString& AFileName, ThxXLSXRelationships& ARels)
{
  ExecuteSubTask(std::make_unique<ThxXLSXWriterSharedStringsBuilder>(Writer(), &ARels, AFileName));
}

// The styles part ("styleSheet").
void ThxXLSXWriterWorkbookBuilder::WriteStyles(const QString& AFileName, ThxXLSXRelationships& ARels)
{
  ExecuteSubTask(std::make_unique<ThxXLSXWriterStylesBuilder>(Writer(), &ARels, AFileName));
}

// "externalReferences" with one link part each.
void ThxXLSXWriterWorkbookBuilder::WriteExternalLinks(ThxXmlWriter& AWriter, ThxXLSXRelationships& ARels)
{
  const ThxSpreadSheetExternalLinks& links = SpreadSheet()->ExternalLinks();
  if (links.Count() == 0) return;
  AWriter.WriteStartElement(QStringLiteral("externalReferences"));
  // The order of the links matters: formulas in the file refer to an external workbook by its
  // one-based position in this list, as in [1]. The first link goes to "externalLink1.xml".
  for (int i = 0; i < links.Count(); ++i) {
    const QString name = QStringLiteral("xl/externalLinks/externalLink%1.xml").arg(i + 1);
    // As with the sheets, the link part is made first so that its target is registered when
    // GetIdByTarget looks it up below.
    ExecuteSubTask(std::make_unique<ThxXLSXWriterExternalLinkBuilder>(Writer(), &ARels, name, links.GetItem(i)));
    AWriter.WriteStartElement(QStringLiteral("externalReference"));
    AWriter.WriteAttributeString(QStringLiteral("r:id"), ARels.GetIdByTarget(u'/' + name));
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}
