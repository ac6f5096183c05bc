// The XLSX writer: writes the workbook as an XLSX or XLTX package. Each XML part is written by a
// builder (a sub-task of the writer) that registers its relationship and content type; the
// workbook builder has every sheet written, then the shared strings and the styles that the
// sheets collected, so every index a sheet writes exists.
//
// Parts are deflated into the archive as they are written: a part whose builder writes no other
// part while it runs (a sheet, the shared strings, the styles) goes straight into its archive
// entry; the workbook part, which has the other parts written from inside it, is built in memory
// and stored when it is complete (a part built while an entry is streamed is stored right after
// that entry). A part's relationship part is stored right after the part.
#pragma once

#include "platform/core/ref.h"
#include "spreadsheet/core/io/spreadsheet_packed_formats.h"
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class ThxSpreadSheetBordersHandle;
class ThxSpreadSheetBrushHandle;
class ThxSpreadSheetCellStyleHandle;
class ThxSpreadSheetExcelColumnWidthHelper;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetFormatHandle;
class ThxSpreadSheetSharedImageHandle;
class ThxSpreadSheetSharedString;
class ThxSpreadSheetXLSXWriter;
class ThxXmlWriter;
struct ThxXmlWriterSettings;

// An insertion-ordered list of objects with an object-to-index dictionary; objects are compared
// by identity (the style parts and strings are pooled by value, so equal items are one object).
template <class T>
class ThxXLSXWriterResourceList {
public:
  ThxXLSXWriterResourceList()
  {
    FList.reserve(1024);
    FIndex.reserve(1024);
  }
  // The existing index of the object, or the index it is appended at.
  int Add(T* AObject)
  {
    const auto it = FIndex.constFind(AObject);
    if (it != FIndex.constEnd()) return *it;
    const int index = int(FList.size());
    FList.push_back(AObject);
    FIndex.insert(AObject, index);
    return index;
  }
  // -1 for an object that is not in the list.
  int IndexOf(const T* AObject) const { return FIndex.value(AObject, -1); }
  int Count() const { return int(FList.size()); }
  T* Items(int AIndex) const { return FList[std::size_t(AIndex)]; }
  const std::vector<T*>& List() const { return FList; }

private:
  std::vector<T*> FList;
  QHash<const T*, int> FIndex;
};

// Base of every part builder: runs inside the writer as a sub-task.
class ThxXLSXWriterCustomBuilder : public ThxSpreadSheetCustomFilerSubTask {
public:
  // AOwnerRels: the relationships of the part that refers to this one (nullptr for none).
  ThxXLSXWriterCustomBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels);
  ThxSpreadSheetXLSXWriter* Writer() const { return FWriter; }
  ThxXLSXRelationships* OwnerRels() const { return FOwnerRels; }

private:
  ThxSpreadSheetXLSXWriter* FWriter;
  ThxXLSXRelationships* FOwnerRels;
};

class ThxXLSXWriterCustomFileBuilder : public ThxXLSXWriterCustomBuilder {
public:
  ThxXLSXWriterCustomFileBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName)
    : ThxXLSXWriterCustomBuilder(AOwner, AOwnerRels), FTargetFileName(ATargetFileName)
  {
  }
  const QString& TargetFileName() const { return FTargetFileName; }
  // "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels".
  QString TargetFileNameRels() const { return ThxXLSXUtils::GetRelsFileNameForFile(FTargetFileName); }

private:
  QString FTargetFileName;
};

// A builder of one XML part.
class ThxXLSXWriterCustomXMLBuilder : public ThxXLSXWriterCustomFileBuilder {
public:
  using ThxXLSXWriterCustomFileBuilder::ThxXLSXWriterCustomFileBuilder;

  // Writes the part into the package, then its own relationship part (when it has one), then
  // registers the part with the owner relationships and the content types.
  void Execute() override;
  // The relationship type the owner uses for this part, or empty.
  virtual QString GetContentRelationship() const { return QString(); }
  // The part's content type, or empty.
  virtual QString GetContentType() const { return QString(); }

  // The settings every part is written with: UTF-8 with a declaration, no indentation, characters
  // XML cannot hold written as "_xHHHH_".
  static ThxXmlWriterSettings WriterSettings();

protected:
  virtual void ExecuteCore(ThxXmlWriter& AWriter) = 0;
  // The part's own relationships: written after the part when not empty.
  ThxXLSXRelationships& Rels() { return FRels; }
  // The folder the part's relationship targets are made relative to ("xl/" for the workbook).
  virtual QString RelsRootPath() const { return ThxXLSXUtils::GetRootPath(TargetFileName()); }
  // Whether the builder has other parts written while it runs (then it is built in memory).
  virtual bool WritesNestedParts() const { return false; }
  // The stream the XML writer of ExecuteCore writes into. A builder may put bytes there itself
  // after flushing the writer, when no start tag of the writer is open.
  hxStream& OutputStream() const { return *FOutputStream; }

private:
  ThxXLSXRelationships FRels;
  hxStream* FOutputStream = nullptr;
};

// The frame of the XLSX package writers.
// When the control has a password, the package is built in memory and EncryptPackage writes it,
// encrypted (Standard encryption), into the real target.
class ThxXLSXCustomWriter : public ThxSpreadSheetCustomPackedWriter {
public:
  ThxXLSXCustomWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream);

protected:
  // Call once the package is complete; nothing happens without a password.
  void EncryptPackage();

private:
  hxStream* FEncryptedTarget = nullptr;
};

class ThxSpreadSheetXLSXWriter : public ThxXLSXCustomWriter {
public:
  ThxSpreadSheetXLSXWriter(ThxCustomSpreadSheet* AOwner, hxStream* AStream);
  ~ThxSpreadSheetXLSXWriter() override;

  // Raises EhxSpreadSheetError "Cannot save the document because none of its sheets are
  // visible..." before anything is written when no sheet is visible.
  void WriteData() override;
  virtual QString GetWorkbookContentType() const { return hxXLSX::ContentTypeWorkbook; }

  // With owner relationships: a relationship of the type with the target "/" + part name; with a
  // content type: an override "/" + part name = content type.
  void RegisterFile(const QString& AFileName, const QString& AContentType, ThxXLSXRelationships* AOwnerRels,
                    const QString& ARelationshipType);
  // Writes a relationship part; with AConvertPaths the targets are made relative to ARootPath.
  void WriteRels(const QString& AFileName, ThxXLSXRelationships& ARels, bool AConvertPaths, const QString& ARootPath);

  // Part name to content type, in registration order.
  const std::vector<std::pair<QString, QString>>& ContentType() const { return FContentType; }

  ThxXLSXWriterResourceList<ThxSpreadSheetCellStyleHandle>& CellStyles() { return FCellStyles; }
  ThxXLSXWriterResourceList<ThxSpreadSheetFontHandle>& Fonts() { return FFonts; }
  ThxXLSXWriterResourceList<ThxSpreadSheetBrushHandle>& Fills() { return FFills; }
  ThxXLSXWriterResourceList<ThxSpreadSheetBordersHandle>& Borders() { return FBorders; }
  ThxXLSXWriterResourceList<ThxSpreadSheetFormatHandle>& CustomFormats() { return FCustomFormats; }
  ThxXLSXWriterResourceList<ThxSpreadSheetCellStyleHandle>& ConditionalFormattingStyles() { return FConditionalFormattingStyles; }
  ThxXLSXWriterResourceList<ThxSpreadSheetSharedString>& SharedStrings() { return FSharedStrings; }
  // The pooled all-defaults style (no font, format, borders or brush of its own).
  ThxSpreadSheetCellStyleHandle* CellStyleDefault() const { return FCellStyleDefault.Get(); }
  // Its font is the default cell style's font.
  ThxSpreadSheetExcelColumnWidthHelper& ColumnWidthHelper() { return *FColumnWidthHelper; }

  // The media part of a picture ("xl/media/imageN.ext"), stored once per distinct image: the
  // picture's own encoded bytes with their extension, or PNG for a picture made from pixels.
  // Returns the part name; empty for an empty picture.
  QString WriteImage(const ThxSpreadSheetSharedImageHandle* AImage);
  // Encoded bytes as a new media part with that extension.
  QString WriteImage(const QByteArray& AData, const QString& AExtension);
  // The next number of a kind of part ("drawing", "comments", "vmlDrawing"), from 1.
  int NextPartNumber(const QString& AKind) { return ++FPartNumbers[AKind]; }

  // Whether an archive entry is being written right now (a nested part must then be built in
  // memory).
  bool InStreamedEntry() const { return FInStreamedEntry; }
  void SetInStreamedEntry(bool AValue);
  // Adds a part built in memory; while an entry is being streamed, it is added right after that
  // entry is complete.
  void StoreFile(const QString& AFileName, const QByteArray& AData);
  // The same for a part deflated ahead.
  void StoreFile(const QString& AFileName, std::unique_ptr<ThxZIPDeflatedMember> AMember);

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;

private:
  void WriteContentTypes();

  std::vector<std::pair<QString, QString>> FContentType;
  ThxXLSXWriterResourceList<ThxSpreadSheetCellStyleHandle> FCellStyles;
  ThxXLSXWriterResourceList<ThxSpreadSheetFontHandle> FFonts;
  ThxXLSXWriterResourceList<ThxSpreadSheetBrushHandle> FFills;
  ThxXLSXWriterResourceList<ThxSpreadSheetBordersHandle> FBorders;
  ThxXLSXWriterResourceList<ThxSpreadSheetFormatHandle> FCustomFormats;
  ThxXLSXWriterResourceList<ThxSpreadSheetCellStyleHandle> FConditionalFormattingStyles;
  ThxXLSXWriterResourceList<ThxSpreadSheetSharedString> FSharedStrings;
  Ref<ThxSpreadSheetCellStyleHandle> FCellStyleDefault;
  Ref<ThxSpreadSheetBrushHandle> FGray125Fill;
  std::unique_ptr<ThxSpreadSheetExcelColumnWidthHelper> FColumnWidthHelper;
  bool FInStreamedEntry = false;
  struct DeferredFile {
    QString Name;
    QByteArray Data;
    std::unique_ptr<ThxZIPDeflatedMember> Member;  // or the part deflated ahead
  };
  std::vector<DeferredFile> FDeferredFiles;
  QHash<const ThxSpreadSheetSharedImageHandle*, QString> FImages;
  int FImageCount = 0;
  QStringList FImageExtensions;  // beyond png and jpeg, in order of first use
  QHash<QString, int> FPartNumbers;
};

// A template: only the workbook's content type differs.
class ThxSpreadSheetXLTXWriter : public ThxSpreadSheetXLSXWriter {
public:
  using ThxSpreadSheetXLSXWriter::ThxSpreadSheetXLSXWriter;
  QString GetWorkbookContentType() const override { return hxXLSX::ContentTypeTemplateWorkbook; }
};
