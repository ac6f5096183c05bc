#include "spreadsheet/formats/xmlss/xmlss_reader.h"

#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/core/io/spreadsheet_print_areas.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_merged_cell_style_helper.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

const hxResourceString shxXMLSSDuplicateStyle{"shxXMLSSDuplicateStyle", QStringLiteral("The \"%s\" style is defined twice; the first is kept")};
const hxResourceString shxXMLSSForbiddenCharacters{
  "shxXMLSSForbiddenCharacters", QStringLiteral("The document holds %d control characters that XML does not allow; they were removed from its texts")};

// A character XML 1.0 does not allow (expat refuses it, written or as a reference): the control
// characters but tab, line feed and carriage return, surrogates, U+FFFE and U+FFFF.
bool hxXMLSSForbiddenCharacter(quint64 ACode)
{
  return (ACode < 0x20 && ACode != 0x09 && ACode != 0x0A && ACode != 0x0D) || (ACode >= 0xD800 && ACode <= 0xDFFF) || ACode == 0xFFFE ||
         ACode == 0xFFFF || ACode > 0x10FFFF;
}

// The length of the character reference at APos ("&#7;", "&#x1F;") when it names a forbidden
// character, else 0.
qsizetype hxXMLSSForbiddenReferenceLength(const QByteArray& AData, qsizetype APos)
{
  qsizetype i = APos + 2;
  if (i >= AData.size() || AData[APos + 1] != '#') return 0;
  const bool hex = AData[i] == 'x';
  if (hex) ++i;
  const qsizetype digits = i;
  quint64 code = 0;
  for (; i < AData.size() && i - digits < 12; ++i) {
    const char c = AData[i];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) break;
    code = code * (hex ? 16 : 10) + quint64(digit);
  }
  if (i == digits || i >= AData.size() || AData[i] != ';') return 0;
  return hxXMLSSForbiddenCharacter(code) ? i - APos + 1 : 0;
}

// Other programs write texts with control characters, raw or as references, which XML does not
// allow; they are taken out so that the document parses. The data is in a single-byte encoding
// or UTF-8 (whose sequences hold no byte below 0x80); a document in UTF-16 is left alone. Returns
// how many were taken out.
int hxXMLSSRemoveForbiddenCharacters(QByteArray& AData)
{
  if (AData.startsWith("\xFF\xFE") || AData.startsWith("\xFE\xFF") || AData.startsWith(QByteArray("<\0", 2)) ||
      AData.startsWith(QByteArray("\0<", 2)))
    return 0;
  auto forbiddenLength = [&AData](qsizetype APos) -> qsizetype {
    const char c = AData[APos];
    if (quint8(c) < 0x20) return hxXMLSSForbiddenCharacter(quint8(c)) ? 1 : 0;
    return c == '&' ? hxXMLSSForbiddenReferenceLength(AData, APos) : 0;
  };
  qsizetype i = 0;
  while (i < AData.size() && forbiddenLength(i) == 0) ++i;
  if (i == AData.size()) return 0;
  // From the first one on, the rest moves up over those taken out.
  int removed = 0;
  qsizetype out = i;
  while (i < AData.size()) {
    if (const qsizetype length = forbiddenLength(i)) {
      ++removed;
      i += length;
    } else
      AData[out++] = AData[i++];
  }
  AData.truncate(out);
  return removed;
}

// A date and time as the XML date-time parser gives it (before 1899-12-30 the time of day counts
// back from the day) as a serial, on which the time of day always counts forward.
TDateTime hxXMLSSSerialOfDateTime(TDateTime AValue)
{
  if (AValue >= 0) return AValue;
  const double day = std::trunc(AValue);
  return day + (day - AValue);
}

// A formula's text as a message quotes it: its start only when it is long.
QString hxXMLSSFormulaForMessage(const QString& AFormula)
{
  constexpr qsizetype kShown = 256;
  return AFormula.size() <= kShown ? AFormula : AFormula.left(kShown) + QStringLiteral("...");
}

// The text of a Data element with the formatting runs found inside it.
struct ThxXMLSSFormattedString {
  QString Text;
  ThxSpreadSheetFormattedSharedStringRuns Runs;
  // The text is one plain number, read by the parser's thread.
  bool HasNumber = false;
  double Number = 0;
  void Clear()
  {
    Text.clear();
    Runs.Clear();
    HasNumber = false;
  }
};

class ThxXMLSSNodeHandler : public ThxXMLNodeHandler {
public:
  ThxXMLSSNodeHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
  ThxSpreadSheetXMLSSReader* Owner() const { return FOwner; }
  bool Merge() const { return FOwner->MergeMode(); }
  // Outside merge mode every part applies; in it, the paste's options decide.
  bool Applies(ThxSpreadSheetClipboardPasteOption AOption) const { return !Merge() || FOwner->Settings().Options.Contains(AOption); }

private:
  ThxSpreadSheetXMLSSReader* FOwner;
};

// The text of ABytes, the value of the attribute AName: an ASCII value, the usual case, is copied
// into AValue, whose buffer is reused; any other value is decoded the way the reader decodes it.
bool AttributeText(ThxXmlReader& AReader, QByteArrayView AName, QByteArrayView ABytes, QString& AValue)
{
  for (const char c : ABytes)
    if (static_cast<unsigned char>(c) >= 0x80) return AReader.TryGetAttribute(QString::fromLatin1(AName), AValue);
  AValue = QLatin1StringView(ABytes.data(), ABytes.size());
  return true;
}

// An attribute by its qualified name, looked up by the name's bytes (every cell asks for several,
// most of them absent).
bool HasQualifiedAttribute(ThxXmlReader& AReader, QByteArrayView AName, QString& AValue)
{
  QByteArrayView bytes;
  return AReader.TryGetAttributeUtf8(AName, bytes) && AttributeText(AReader, AName, bytes, AValue);
}

bool HasQualifiedAttribute(ThxXmlReader& AReader, QByteArrayView AName)
{
  QByteArrayView bytes;
  return AReader.TryGetAttributeUtf8(AName, bytes);
}

// Attributes by prefix and local name.
bool HasAttribute(ThxXmlReader& AReader, const char* APrefix, const char* ALocalName, QString& AValue)
{
  char name[64];
  qsizetype size = 0;
  for (const char* c = APrefix; *c && size < 31; ++c) name[size++] = *c;
  if (size > 0) name[size++] = ':';
  for (const char* c = ALocalName; *c && size < 63; ++c) name[size++] = *c;
  return HasQualifiedAttribute(AReader, QByteArrayView(name, size), AValue);
}

QString Attribute(ThxXmlReader& AReader, const char* APrefix, const char* ALocalName)
{
  QString value;
  HasAttribute(AReader, APrefix, ALocalName, value);
  return value;
}

// The attributes of a Cell element, found in one pass over them: a sheet has many cells, and
// most of these are absent from most of them. Valid while the reader is on the element.
struct TCellAttributes {
  enum TName { anIndex, anMergeAcross, anMergeDown, anStyleID, anHRef, anHRefScreenTip, anFormula, anArrayRange, anCount };
  // (Each ends in a NUL: a name's data is also its C string.)
  static constexpr QByteArrayView Names[anCount] = {"ss:Index", "ss:MergeAcross", "ss:MergeDown", "ss:StyleID",
                                                    "ss:HRef",  "x:HRefScreenTip", "ss:Formula",  "ss:ArrayRange"};
  QByteArrayView Values[anCount];
  bool Present[anCount] = {};

  void Read(ThxXmlReader& AReader)
  {
    std::fill(std::begin(Present), std::end(Present), false);
    for (int i = 0; i < AReader.AttributeCount(); ++i) {
      const QByteArrayView name = AReader.AttributeNameUtf8(i);
      for (int k = 0; k < anCount; ++k) {
        const QByteArrayView& candidate = Names[k];
        if (Present[k] || candidate.size() != name.size()) continue;
        qsizetype n = 0;  // names are short: a loop beats a call
        while (n < name.size() && name.data()[n] == candidate.data()[n]) ++n;
        if (n == name.size()) {
          Present[k] = true;
          Values[k] = AReader.AttributeValueUtf8(i);
          break;
        }
      }
    }
  }
  // An integer attribute: plain digits from the bytes, anything else as IntegerAttribute reads it.
  int Integer(ThxSpreadSheetXMLSSReader& AOwner, ThxXmlReader& AReader, TName AName, int ADefault) const
  {
    if (!Present[AName]) return ADefault;
    int value = 0;
    if (ThxXMLHelper::TryUtf8ToInt(Values[AName], value)) return value;
    return AOwner.IntegerAttribute(AReader, Names[AName].data(), ADefault);
  }
  // A text attribute the usual way (few cells have one): empty when absent.
  QString Text(ThxXmlReader& AReader, TName AName) const
  {
    QString value;
    if (Present[AName]) AReader.TryGetAttribute(QString::fromLatin1(Names[AName]), value);
    return value;
  }
};

// --- Formatted text ---------------------------------------------------------------------------

class ThxXMLSSFormattedStringHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSFormattedStringHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxXMLSSFormattedString* AData,
                                 ThxSpreadSheetFontHandle* ADefaultFont)
    : ThxXMLSSNodeHandler(AParent, AOwner), FData(AData), FDefaultFont(ADefaultFont)
  {
  }

  // Ready for the next element of its parent.
  void Reset(ThxXMLSSFormattedString* AData, ThxSpreadSheetFontHandle* ADefaultFont)
  {
    FData = AData;
    FDefaultFont = Ref<ThxSpreadSheetFontHandle>(ADefaultFont);
    FStack.clear();
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const ThxSpreadSheetFontHandle* top = FStack.empty() ? FDefaultFont.Get() : FStack.back().Get();
    std::unique_ptr<ThxSpreadSheetFontHandle> font = top->Clone();
    const QStringView name = AReader.LocalName();
    TFontStyles styles = font->Style();
    if (name == u"B") styles += fsBold;
    else if (name == u"I") styles += fsItalic;
    else if (name == u"U") styles += fsUnderline;
    else if (name == u"S") styles += fsStrikeOut;
    else if (name == u"Font") {
      QString value;
      if (HasAttribute(AReader, "html", "Face", value)) font->SetName(value);
      if (HasAttribute(AReader, "html", "Size", value)) font->SetSize(Owner()->IntegerAttribute(AReader, "html:Size", 10));
      if (HasAttribute(AReader, "html", "Color", value)) {
        const TColor color = hxXMLSSStringToColor(value);
        if (color != clNone) font->SetColor(color);
      }
      if (HasAttribute(AReader, "x", "CharSet", value))
        font->SetCharset(quint8(Owner()->IntegerAttribute(AReader, "x:CharSet", hxDefaultCharset)));
    }
    // Other inner elements (superscripts, spans) keep the formatting around them and their text.
    font->SetStyle(styles);
    FStack.push_back(Owner()->AddFont(std::move(font)));
    return this;
  }

  void OnText(ThxXmlReader& AReader) override
  {
    if (!FStack.empty()) FData->Runs.Add(int(FData->Text.size()) + 1, FStack.back().Get());
    FData->HasNumber = FData->Text.isEmpty() && FStack.empty() && AReader.TryGetNumberAhead(FData->Number);
    FData->Text += AReader.ActualValue();
  }

  void OnEnd() override
  {
    if (!FStack.empty()) FStack.pop_back();
  }

private:
  ThxXMLSSFormattedString* FData;
  Ref<ThxSpreadSheetFontHandle> FDefaultFont;
  std::vector<Ref<ThxSpreadSheetFontHandle>> FStack;
};

// --- Styles -----------------------------------------------------------------------------------

class ThxXMLSSNodeStyleBordersHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeStyleBordersHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetCellStyleHandle* AStyle)
    : ThxXMLSSNodeHandler(AParent, AOwner), FBorders(AOwner->CreateBorders()), FStyle(AStyle)
  {
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.Name() != u"Border") return nullptr;
    const QString position = Attribute(AReader, "ss", "Position");
    int side = -1;
    for (int i = 0; i < hxBorderCount; ++i)
      if (position == hxXMLSSBorderPositionName(i)) side = i;
    if (side < 0) return nullptr;
    QString value;
    if (HasAttribute(AReader, "ss", "Color", value)) FBorders->SetBorderColor(TkxBorder(side), hxXMLSSStringToColor(value));
    QString weight;
    if (HasAttribute(AReader, "ss", "LineStyle", value) && HasAttribute(AReader, "ss", "Weight", weight)) {
      int w = 0;
      if (!ThxXMLHelper::TryStrToInt(weight.trimmed(), w)) {
        double d = 0;
        w = ThxXMLHelper::TryStrToFloat(weight.trimmed(), d) && d > -1e6 && d < 1e6 ? int(d) : 0;
      }
      FBorders->SetBorderStyle(TkxBorder(side), hxXMLSSLineStyleByName(value, w));
    }
    return nullptr;
  }

  void OnEnd() override { FStyle->SetBorders(Owner()->AddBorders(std::move(FBorders)).Get()); }

private:
  std::unique_ptr<ThxSpreadSheetBordersHandle> FBorders;
  ThxSpreadSheetCellStyleHandle* FStyle;
};

class ThxXMLSSNodeStyleHandler : public ThxXMLSSNodeHandler {
public:
  using ThxXMLSSNodeHandler::ThxXMLSSNodeHandler;

  void OnAttributes(ThxXmlReader& AReader) override
  {
    FStyleId = Attribute(AReader, "ss", "ID");
    QString parent;
    if (!HasAttribute(AReader, "ss", "Parent", parent)) parent = QStringLiteral("Default");
    const auto it = Owner()->Styles().constFind(parent);
    const ThxSpreadSheetCellStyleHandle* source =
      it != Owner()->Styles().constEnd() ? it->Get() : Owner()->SpreadSheet()->CellStyles().DefaultStyle();
    FStyle = source->Clone();
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    QString value;
    if (name == u"Alignment") {
      if (HasAttribute(AReader, "ss", "Horizontal", value)) FStyle->SetAlignHorz(hxXMLSSAlignHorzByName(value));
      if (HasAttribute(AReader, "ss", "Vertical", value)) FStyle->SetAlignVert(hxXMLSSAlignVertByName(value));
      if (HasAttribute(AReader, "ss", "Indent", value)) {
        int indent = 0;
        FStyle->SetAlignHorzIndent(ThxXMLHelper::TryStrToInt(value.trimmed(), indent) ? indent : 0);
      }
      ThxSpreadSheetCellStates states = FStyle->States();
      if (HasAttribute(AReader, "ss", "ShrinkToFit", value)) {
        if (ThxXMLHelper::DecodeBoolean(value)) states += csShrinkToFit; else states -= csShrinkToFit;
      }
      if (HasAttribute(AReader, "ss", "WrapText", value)) {
        if (ThxXMLHelper::DecodeBoolean(value)) states += csWordWrap; else states -= csWordWrap;
      }
      FStyle->SetStates(states);
    } else if (name == u"Borders")
      return new ThxXMLSSNodeStyleBordersHandler(this, Owner(), FStyle.get());
    else if (name == u"Font") {
      std::unique_ptr<ThxSpreadSheetFontHandle> font = FStyle->Font()->Clone();
      if (HasAttribute(AReader, "ss", "FontName", value)) font->SetName(value);
      if (HasAttribute(AReader, "ss", "Color", value)) {
        const TColor color = hxXMLSSStringToColor(value);
        font->SetColor(color == clNone ? clDefault : color);
      }
      if (HasAttribute(AReader, "x", "CharSet", value)) {
        int charset = hxDefaultCharset;
        font->SetCharset(quint8(ThxXMLHelper::TryStrToInt(value.trimmed(), charset) && charset >= 0 && charset <= 255 ? charset : hxDefaultCharset));
      }
      TFontStyles styles = font->Style();
      const auto flag = [&](const char* AName, TFontStyle AStyle) {
        if (!HasAttribute(AReader, "ss", AName, value)) return;
        if (ThxXMLHelper::DecodeBoolean(value)) styles += AStyle; else styles -= AStyle;
      };
      flag("Bold", fsBold);
      flag("Italic", fsItalic);
      flag("StrikeThrough", fsStrikeOut);
      if (HasAttribute(AReader, "ss", "Underline", value)) {
        if (value != u"None") styles += fsUnderline; else styles -= fsUnderline;
      }
      font->SetStyle(styles);
      // A font without a size keeps the size it inherits.
      if (HasAttribute(AReader, "ss", "Size", value)) {
        double size = 0;
        if (ThxXMLHelper::TryStrToFloat(value.trimmed(), size) && size >= 1 && size <= 409) font->SetSize(qRound(size));
      }
      FStyle->SetFont(Owner()->AddFont(std::move(font)).Get());
    } else if (name == u"Interior") {
      std::unique_ptr<ThxSpreadSheetBrushHandle> brush = FStyle->Brush()->Clone();
      if (HasAttribute(AReader, "ss", "Color", value)) brush->SetBackgroundColor(hxXMLSSStringToColor(value));
      if (HasAttribute(AReader, "ss", "PatternColor", value)) brush->SetForegroundColor(hxXMLSSStringToColor(value));
      if (HasAttribute(AReader, "ss", "Pattern", value)) brush->SetStyle(hxXMLSSFillStyleByName(value));
      FStyle->SetBrush(Owner()->AddBrush(std::move(brush)).Get());
    } else if (name == u"NumberFormat") {
      if (HasAttribute(AReader, "ss", "Format", value)) {
        const auto it = Owner()->NumberFormatMap().constFind(value);
        Ref<ThxSpreadSheetFormatHandle> format;
        if (it == Owner()->NumberFormatMap().constEnd())
          format = Owner()->AddNumberFormat(value);
        else if (it->typeId() == QMetaType::Int)
          format = Owner()->AddNumberFormat(QString(), it->toInt());
        else
          format = Owner()->AddNumberFormat(it->toString());
        FStyle->SetDataFormat(format.Get());
      }
    } else if (name == u"Protection") {
      if (HasAttribute(AReader, "ss", "Protected", value)) {
        ThxSpreadSheetCellStates states = FStyle->States();
        if (ThxXMLHelper::DecodeBoolean(value)) states += csLocked; else states -= csLocked;
        FStyle->SetStates(states);
      }
    }
    return nullptr;
  }

  void OnEnd() override
  {
    // A style that no cell can name is left out; of two with one ID the first stays.
    if (FStyleId.isEmpty()) return;
    if (Owner()->Styles().contains(FStyleId)) {
      Owner()->DoError(shxXMLSSDuplicateStyle, {FStyleId.left(64)}, ssmtWarning);
      return;
    }
    Owner()->Styles().insert(FStyleId, Owner()->AddCellStyle(std::move(FStyle)));
  }

private:
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> FStyle;
  QString FStyleId;
};

// --- Names ------------------------------------------------------------------------------------

class ThxXMLSSNodeDefinedNamesHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeDefinedNamesHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetCustomView* AView)
    : ThxXMLSSNodeHandler(AParent, AOwner), FView(AView)
  {
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    QString name, reference;
    // A paste writes cells into the target sheet: the names of the document's workbook (its sheets'
    // print areas and titles among them) are not the target workbook's.
    if (Merge()) return nullptr;
    // Added once every worksheet exists: the names of the workbook come before the sheets they
    // refer to.
    if (AReader.Name() == u"NamedRange" && HasAttribute(AReader, "ss", "Name", name) && HasAttribute(AReader, "ss", "RefersTo", reference))
      Owner()->QueueDefinedName(name, reference, FView);
    return nullptr;
  }

private:
  ThxSpreadSheetCustomView* FView;
};

// --- Tables -----------------------------------------------------------------------------------

class ThxXMLSSNodeWorksheetTableHandler;

class ThxXMLSSNodeWorksheetTableItemHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeWorksheetTableItemHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetTableItem* AItem,
                                        int ASpan)
    : ThxXMLSSNodeHandler(AParent, AOwner), FItem(AItem), FSpan(ASpan)
  {
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    QString value;
    if (Applies(cpoStyles) && HasAttribute(AReader, "ss", "StyleID", value)) {
      const auto it = Owner()->Styles().constFind(value);
      if (it != Owner()->Styles().constEnd()) FItem->SetStyleHandle(it->Get());
    }
  }

  void OnEnd() override
  {
    ThxSpreadSheetTableItems& items = *FItem->Owner();
    for (int i = 1; i <= FSpan; ++i) items.CreateItem(FItem->Index() + i)->Assign(*FItem);
  }

protected:
  ThxSpreadSheetTableItem* FItem;
  int FSpan;
};

class ThxXMLSSNodeWorksheetTableColumnHandler : public ThxXMLSSNodeWorksheetTableItemHandler {
public:
  using ThxXMLSSNodeWorksheetTableItemHandler::ThxXMLSSNodeWorksheetTableItemHandler;

  void OnAttributes(ThxXmlReader& AReader) override
  {
    ThxXMLSSNodeWorksheetTableItemHandler::OnAttributes(AReader);
    QString value;
    if (Applies(cpoColumnWidths) && HasAttribute(AReader, "ss", "Width", value)) FItem->SetSize(hxXMLSSPointsToPixels(value));
  }
};

// --- Cells ------------------------------------------------------------------------------------

// One handler serves every cell of a table: Reset readies it for the next one.
class ThxXMLSSNodeWorksheetTableCellHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeWorksheetTableCellHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetTableView* AView)
    : ThxXMLSSNodeHandler(AParent, AOwner), FView(AView)
  {
  }

  void Reset(int ARow, int AColumn, int AMergeAcross, int AMergeDown)
  {
    FRow = ARow;
    FColumn = AColumn;
    FMergeAcross = AMergeAcross;
    FMergeDown = AMergeDown;
    FStyle = nullptr;
    FHasValue = false;
    FValue.Clear();
    FValueType = cdtBlank;
    FComment.reset();
    FCommentAuthor.clear();
    FCommentVisible = false;
  }

  // The row's CreateHandler reads them from the element before OnAttributes.
  TCellAttributes& Attributes() { return FAttributes; }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    const TCellAttributes& a = FAttributes;
    if (a.Present[TCellAttributes::anStyleID]) {
      const QByteArrayView id = a.Values[TCellAttributes::anStyleID];
      TStyleSlot& slot = FStyleSlots[StyleSlotOf(id)];
      if (slot.Style && slot.Id == id)
        FStyle = Ref<ThxSpreadSheetCellStyleHandle>(slot.Style);
      else if (AttributeText(AReader, TCellAttributes::Names[TCellAttributes::anStyleID], id, FStyleID)) {
        const auto it = Owner()->Styles().constFind(FStyleID);
        if (it != Owner()->Styles().constEnd()) {
          FStyle = *it;
          if (id.size() <= qsizetype(sizeof(slot.Bytes))) {
            std::copy(id.begin(), id.end(), slot.Bytes);
            slot.Id = QByteArrayView(slot.Bytes, id.size());
            slot.Style = it->Get();
          }
        }
      }
    }
    FHyperlinkRef = a.Text(AReader, TCellAttributes::anHRef);
    FHyperlinkScreenTip = a.Text(AReader, TCellAttributes::anHRefScreenTip);
    FFormula = a.Text(AReader, TCellAttributes::anFormula);
    FFormulaArrayRange = a.Text(AReader, TCellAttributes::anArrayRange);
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (hxXmlNameIs(AReader.NameUtf8(), "Data") || hxXmlNameIs(AReader.NameUtf8(), "ss:Data")) {
      // A later Data element replaces an earlier one.
      FHasValue = true;
      FValue.Clear();
      QByteArrayView type;
      FValueType = AReader.TryGetAttributeUtf8("ss:Type", type) ? hxXMLSSDataTypeByName(type) : cdtBlank;
      ThxSpreadSheetFontHandle* font = FStyle ? FStyle->Font() : FView->SpreadSheet()->CellStyles().DefaultStyle()->Font();
      if (!FValueHandler) FValueHandler = Ref<ThxXMLSSFormattedStringHandler>(new ThxXMLSSFormattedStringHandler(this, Owner(), &FValue, font));
      FValueHandler->Reset(&FValue, font);
      return FValueHandler.Get();
    }
    if (hxXmlNameIs(AReader.NameUtf8(), "Comment")) {
      FComment = std::make_unique<ThxXMLSSFormattedString>();
      FCommentAuthor = Attribute(AReader, "ss", "Author");
      FCommentVisible = ThxXMLHelper::DecodeBoolean(Attribute(AReader, "ss", "ShowAlways"));
      auto* handler = new ThxXMLSSNodeHandler(this, Owner());
      ThxXMLSSFormattedString* data = FComment.get();
      ThxSpreadSheetXMLSSReader* owner = Owner();
      ThxSpreadSheetFontHandle* font = FView->SpreadSheet()->CellStyles().DefaultStyle()->Font();
      for (const QString& element : {QStringLiteral("ss:Data"), QStringLiteral("Data")})
        handler->Handlers().Add(element, [owner, data, font](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
          return new ThxXMLSSFormattedStringHandler(AParent, owner, data, font);
        });
      return handler;
    }
    return nullptr;
  }

  void OnEnd() override;

private:
  ThxSpreadSheetCell* ReadNewCell();
  void ApplyValue(ThxSpreadSheetCell* ACell);
  void ApplyPlainValue(ThxSpreadSheetCell* ACell, const QString& AText);
  TRect ArrayArea() const;

  // The styles found by their short IDs, a slot per hash of the ID: cells ask for a few styles
  // again and again. The reader's style table, which is only added to, keeps them.
  struct TStyleSlot {
    char Bytes[24];
    QByteArrayView Id;
    ThxSpreadSheetCellStyleHandle* Style = nullptr;
  };
  static constexpr std::size_t StyleSlotCount = 256;
  static std::size_t StyleSlotOf(QByteArrayView AId)
  {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : AId) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % StyleSlotCount;
  }

  ThxSpreadSheetTableView* FView;
  int FRow = 0;
  int FColumn = 0;
  int FMergeAcross = 0;
  int FMergeDown = 0;
  Ref<ThxSpreadSheetCellStyleHandle> FStyle;
  std::array<TStyleSlot, StyleSlotCount> FStyleSlots;
  TCellAttributes FAttributes;
  QString FStyleID;  // the last cell's, keeping its buffer
  QString FHyperlinkRef;
  QString FHyperlinkScreenTip;
  QString FFormula;
  QString FFormulaArrayRange;
  ThxXMLSSFormattedString FValue;
  bool FHasValue = false;
  Ref<ThxXMLSSFormattedStringHandler> FValueHandler;
  ThxSpreadSheetCellDataType FValueType = cdtBlank;
  std::unique_ptr<ThxXMLSSFormattedString> FComment;
  QString FCommentAuthor;
  bool FCommentVisible = false;
};

class ThxXMLSSNodeWorksheetTableRowHandler : public ThxXMLSSNodeWorksheetTableItemHandler {
public:
  ThxXMLSSNodeWorksheetTableRowHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetTableItem* AItem,
                                       int ASpan, ThxXMLSSNodeWorksheetTableCellHandler* ACellHandler, int AAnchorColumn)
    : ThxXMLSSNodeWorksheetTableItemHandler(AParent, AOwner, AItem, ASpan), FCellHandler(ACellHandler), FAnchorColumn(AAnchorColumn)
  {
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    ThxXMLSSNodeWorksheetTableItemHandler::OnAttributes(AReader);
    QString value;
    if (Applies(cpoStyles) && HasAttribute(AReader, "ss", "Height", value)) {
      const int size = hxXMLSSPointsToPixels(value);
      QString autoFit;
      const bool custom = HasAttribute(AReader, "ss", "AutoFitHeight", autoFit) && !ThxXMLHelper::DecodeBoolean(autoFit);
      FItem->RestoreSizeState(std::clamp(size, 0, 4096), false, custom, FItem->Visible());
    }
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;

private:
  ThxXMLSSNodeWorksheetTableCellHandler* FCellHandler;  // the table's
  int FAnchorColumn;
  int FColumnIndex = 0;
};

class ThxXMLSSNodeWorksheetTableHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeWorksheetTableHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetTableView* AView)
    : ThxXMLSSNodeHandler(AParent, AOwner), FView(AView), FCellHandler(new ThxXMLSSNodeWorksheetTableCellHandler(this, AOwner, AView))
  {
    if (Merge()) FAnchors = AOwner->Settings().TargetAnchor;
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    if (Merge()) return;
    QByteArrayView rows, columns;
    int rowCount = 0, columnCount = 0;
    if (AReader.TryGetAttributeUtf8("ss:ExpandedRowCount", rows) && AReader.TryGetAttributeUtf8("ss:ExpandedColumnCount", columns) &&
        ThxXMLHelper::TryUtf8ToInt(rows, rowCount) && ThxXMLHelper::TryUtf8ToInt(columns, columnCount) && rowCount > 0 && columnCount > 0)
      Owner()->ReserveTexts(qint64(rowCount) * columnCount);
    QString value;
    if (HasAttribute(AReader, "ss", "DefaultColumnWidth", value)) {
      const int size = hxXMLSSPointsToPixels(value);
      if (size > 0 && size <= 4096) FView->Columns().SetDefaultSize(size);
    }
    if (HasAttribute(AReader, "ss", "DefaultRowHeight", value)) {
      const int size = hxXMLSSPointsToPixels(value);
      if (size > 0 && size <= 4096) FView->Rows().SetDefaultSize(size);
    }
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const bool column = hxXmlNameIs(AReader.NameUtf8(), "Column");
    if (!column && !hxXmlNameIs(AReader.NameUtf8(), "Row")) return nullptr;
    const int limit = column ? hxSpreadSheetMaxColumnIndex : hxSpreadSheetMaxRowIndex;
    const int anchor = column ? FAnchors.X : FAnchors.Y;
    int& running = column ? FCurrentColumnIndex : FCurrentRowIndex;
    const QString spanName = QStringLiteral("ss:Span");
    QString value;
    int span = 0;
    if (HasAttribute(AReader, "ss", "Span", value) && (!ThxXMLHelper::TryStrToInt(value.trimmed(), span) || span < 0)) span = 0;
    if (HasQualifiedAttribute(AReader, "ss:Index")) {
      const int index = Owner()->IntegerAttribute(AReader, "ss:Index", 1);
      if (index < 1 || index > limit + 1) Owner()->RaiseInvalidValue(QStringLiteral("ss:Index"), Attribute(AReader, "ss", "Index"));
      running = index - 1;
    }
    const qint64 first = qint64(anchor) + running;
    if (first > limit) Owner()->RaiseInvalidValue(column ? QStringLiteral("Column") : QStringLiteral("Row"), QString::number(first + 1));
    if (first + span > limit) Owner()->RaiseInvalidValue(spanName, QString::number(span));
    ThxSpreadSheetTableItems& items = column ? static_cast<ThxSpreadSheetTableItems&>(FView->Columns()) : FView->Rows();
    ThxSpreadSheetTableItem* item = items.CreateItem(int(first));
    running += span + 1;
    if (column) return new ThxXMLSSNodeWorksheetTableColumnHandler(this, Owner(), item, span);
    return new ThxXMLSSNodeWorksheetTableRowHandler(this, Owner(), item, span, FCellHandler.Get(), FAnchors.X);
  }

private:
  ThxSpreadSheetTableView* FView;
  Ref<ThxXMLSSNodeWorksheetTableCellHandler> FCellHandler;
  TPoint FAnchors;
  int FCurrentColumnIndex = 0;
  int FCurrentRowIndex = 0;
};

// "WorksheetOptions": the frozen panes of the sheet ("FreezePanes" with the rows above and the
// columns left of the split).
class ThxXMLSSNodeWorksheetOptionsHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeWorksheetOptionsHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetTableView* AView)
    : ThxXMLSSNodeHandler(AParent, AOwner), FView(AView)
  {
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (name == u"FreezePanes") {
      FFrozen = true;
      return nullptr;
    }
    if (name == u"SplitHorizontal")
      FText = &FRows;
    else if (name == u"SplitVertical")
      FText = &FColumns;
    else
      return nullptr;
    FText->clear();
    return this;
  }

  void OnText(ThxXmlReader& AReader) override
  {
    if (FText) *FText += AReader.ActualValue();
  }

  void OnEnd() override
  {
    // Called for each option element this handler took and, last, for WorksheetOptions itself.
    if (FText) {
      FText = nullptr;
      return;
    }
    if (!FFrozen || Merge()) return;
    const auto count = [](const QString& AText, int ALimit) {
      int value = 0;
      return ThxXMLHelper::TryStrToInt(AText.trimmed(), value) && value > 0 ? std::min(value, ALimit + 1) - 1 : -1;
    };
    FView->SetFrozenRow(count(FRows, hxSpreadSheetMaxRowIndex));
    FView->SetFrozenColumn(count(FColumns, hxSpreadSheetMaxColumnIndex));
  }

private:
  ThxSpreadSheetTableView* FView;
  bool FFrozen = false;
  QString FRows, FColumns;
  QString* FText = nullptr;
};

class ThxXMLSSNodeWorksheetHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeWorksheetHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner, ThxSpreadSheetTableView* AView)
    : ThxXMLSSNodeHandler(AParent, AOwner), FView(AView)
  {
    Handlers().Add<ThxXMLSSNodeDefinedNamesHandler>(QStringLiteral("Names"), AOwner, static_cast<ThxSpreadSheetCustomView*>(AView));
    Handlers().Add<ThxXMLSSNodeWorksheetTableHandler>(QStringLiteral("Table"), AOwner, AView);
    Handlers().Add<ThxXMLSSNodeWorksheetOptionsHandler>(QStringLiteral("WorksheetOptions"), AOwner, AView);
  }

private:
  ThxSpreadSheetTableView* FView;
};

ThxXMLNodeHandler* ThxXMLSSNodeWorksheetTableRowHandler::CreateHandler(ThxXmlReader& AReader)
{
  if (!hxXmlNameIs(AReader.NameUtf8(), "Cell")) return nullptr;
  TCellAttributes& attributes = FCellHandler->Attributes();
  attributes.Read(AReader);
  if (attributes.Present[TCellAttributes::anIndex]) {
    const int index = attributes.Integer(*Owner(), AReader, TCellAttributes::anIndex, 1);
    if (index < 1 || index > hxSpreadSheetMaxColumnIndex + 1) Owner()->RaiseInvalidValue(QStringLiteral("ss:Index"), Attribute(AReader, "ss", "Index"));
    FColumnIndex = index - 1;
  }
  const int across = attributes.Integer(*Owner(), AReader, TCellAttributes::anMergeAcross, 0);
  const int down = attributes.Integer(*Owner(), AReader, TCellAttributes::anMergeDown, 0);
  const qint64 column = qint64(FAnchorColumn) + FColumnIndex;
  if (column > hxSpreadSheetMaxColumnIndex) Owner()->RaiseInvalidValue(QStringLiteral("Cell"), QString::number(column + 1));
  if (across < 0 || column + across > hxSpreadSheetMaxColumnIndex)
    Owner()->RaiseInvalidValue(QStringLiteral("ss:MergeAcross"), QString::number(across));
  if (down < 0 || qint64(FItem->Index()) + down > hxSpreadSheetMaxRowIndex)
    Owner()->RaiseInvalidValue(QStringLiteral("ss:MergeDown"), QString::number(down));
  FColumnIndex += across + 1;
  FCellHandler->Reset(FItem->Index(), int(column), across, down);
  return FCellHandler;
}

TRect ThxXMLSSNodeWorksheetTableCellHandler::ArrayArea() const
{
  // "RC" or "RC:R[h]C[w]", relative to the cell.
  const auto part = [&](QStringView AText, int& ARow, int& AColumn) {
    ARow = FRow;
    AColumn = FColumn;
    const auto number = [&](QStringView& AText, int AOrigin, int& AResult) {
      if (AText.startsWith(u'[')) {
        const qsizetype end = AText.indexOf(u']');
        bool ok = false;
        const int offset = end > 0 ? AText.mid(1, end - 1).toInt(&ok) : 0;
        if (!ok) return false;
        AResult = AOrigin + offset;
        AText = AText.mid(end + 1);
        return true;
      }
      qsizetype digits = 0;
      while (digits < AText.size() && AText[digits].isDigit()) ++digits;
      if (digits > 0) {
        bool ok = false;
        AResult = AText.left(digits).toInt(&ok) - 1;
        AText = AText.mid(digits);
        return ok;
      }
      AResult = AOrigin;
      return true;
    };
    QStringView text = AText.trimmed();
    if (!text.startsWith(u'R', Qt::CaseInsensitive)) return false;
    text = text.mid(1);
    if (!number(text, FRow, ARow)) return false;
    if (!text.startsWith(u'C', Qt::CaseInsensitive)) return false;
    text = text.mid(1);
    return number(text, FColumn, AColumn) && text.isEmpty();
  };
  const QStringView range(FFormulaArrayRange);
  const qsizetype colon = range.indexOf(u':');
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!part(colon < 0 ? range : range.left(colon), r1, c1)) return TRect(FColumn, FRow, FColumn, FRow);
  r2 = r1;
  c2 = c1;
  if (colon >= 0 && !part(range.mid(colon + 1), r2, c2)) return TRect(FColumn, FRow, FColumn, FRow);
  TRect area(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
  if (area.Left < 0 || area.Top < 0 || area.Right > hxSpreadSheetMaxColumnIndex || area.Bottom > hxSpreadSheetMaxRowIndex)
    return TRect(FColumn, FRow, FColumn, FRow);
  return area;
}

void ThxXMLSSNodeWorksheetTableCellHandler::ApplyValue(ThxSpreadSheetCell* ACell)
{
  ACell->Clear();
  const QString text = FHasValue ? FValue.Text : QString();
  if (!FFormula.isEmpty() && Applies(cpoFormulas)) {
    // The stored value stays when the formula does not parse.
    if (FValueType != cdtBlank) ApplyPlainValue(ACell, text);
    const bool array = !FFormulaArrayRange.isEmpty();
    ThxSpreadSheetFormulaAsTextInfo* info =
      Owner()->FormulasRefs().Add(ACell, FFormula, array ? ArrayArea() : TRect(FColumn, FRow, FColumn, FRow), false, array);
    // The stored value stays the result of a function the engine cannot compute.
    // An error goes as its text, which the queue reads back as that error.
    if (FValueType != cdtBlank && info)
      info->FormulaResult = ACell->DataType() == cdtError ? Variant(hxSpreadSheetErrorCodeToString(ACell->AsError())) : ACell->AsVariant();
    return;
  }
  ApplyPlainValue(ACell, text);
}

void ThxXMLSSNodeWorksheetTableCellHandler::ApplyPlainValue(ThxSpreadSheetCell* ACell, const QString& AText)
{
  switch (FValueType) {
  case cdtBoolean: ACell->SetAsBoolean(ThxXMLHelper::DecodeBoolean(AText.trimmed())); break;
  case cdtError: {
    // An error literal is read back as that error.
    ThxSpreadSheetFormulaErrorCode code = ecNone;
    if (hxSpreadSheetTryStringToErrorCode(AText.trimmed(), code) && code != ecNone)
      ACell->SetAsError(code);
    else
      ACell->SetAsString(AText);
    break;
  }
  case cdtDateTime: {
    TDateTime value = 0;
    QString stamp = AText.trimmed();
    // A time of day alone is written on day 0 (1899-12-31): read on the platform's day 0 instead,
    // so the time keeps every bit that adding a whole day would take from it.
    if (stamp.startsWith(QLatin1String("1899-12-31T"))) stamp.replace(8, 2, QStringLiteral("30"));
    if (ThxXMLHelper::TryDecodeDateTime(stamp, value)) {
      try {
        ACell->SetAsDateTime(hxXMLSSSerialOfDateTime(value));
      } catch (const EhxConvertError&) {
        ACell->SetAsString(AText);
      }
    } else
      ACell->SetAsString(AText);
    break;
  }
  case cdtString:
  case cdtFormula: {
    Ref<ThxSpreadSheetSharedString> string = Owner()->AddFormattedSharedString(AText, FHasValue && FValue.Runs.Count() ? &FValue.Runs : nullptr);
    ACell->SetAsSharedString(string.Get());
    break;
  }
  case cdtCurrency:
  case cdtFloat:
  case cdtInteger: {
    // A typed number is the number written, whatever the cell's format says.
    double number = 0;
    if (ThxXMLHelper::TryStrToFloat(AText, number) && std::isfinite(number))
      ACell->SetAsFloat(number);
    else if (ThxXMLHelper::IsNonFiniteFloatText(AText))
      ACell->SetAsError(ecNUM);
    else if (ThxXMLHelper::IsFloatTextBeyondRange(AText))
      Owner()->KeepNumberBeyondRange(ACell, AText);
    else
      ACell->SetText(AText, false);
    break;
  }
  default: break;
  }
}

// The usual cell of a sheet read whole: new, with a style of its own and a number or a text. It is
// made at once with its style and value, the way the workbook's readers make cells (see
// ThxSpreadSheetTableRow::CreateCell), which leaves it as making it, giving it the style and
// entering the value one by one would: the style worked out from the row and column for a new
// cell only tells whether the cell stays locked, and the value is what the typed entry makes of
// the text (ThxSpreadSheetCell::AssignText) when that is a number. (A blank cell or one of the
// default style tells its row and sheet less on this way.) Nil for every other cell.
ThxSpreadSheetCell* ThxXMLSSNodeWorksheetTableCellHandler::ReadNewCell()
{
  if (Merge() || !FStyle || !FFormula.isEmpty() || !hxSpreadSheetIsValidCellIndex(FRow, FColumn)) return nullptr;
  ThxSpreadSheetTableRow* row = FView->Rows().GetItem(FRow);
  if (!row || row->GetCell(FColumn)) return nullptr;
  ThxCustomSpreadSheet& book = *FView->SpreadSheet();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = book.CellStyles().DefaultStyle();
  if (FStyle.Get() == defaultStyle) return nullptr;
  const ThxSpreadSheetTableColumn* column = FView->Columns().GetItem(FColumn);
  const ThxSpreadSheetCellStyleHandle* inherited =
    row->StyleHandle() != defaultStyle ? row->StyleHandle() : column ? column->StyleHandle() : defaultStyle;
  if (!inherited->States().Contains(csLocked)) return nullptr;
  Ref<ThxSpreadSheetSharedString> string;
  double number = 0;
  switch (FValueType) {
  case cdtString:
  case cdtFormula:
    string = Owner()->AddFormattedSharedString(FHasValue ? FValue.Text : QString(), FHasValue && FValue.Runs.Count() ? &FValue.Runs : nullptr);
    break;
  case cdtCurrency:
  case cdtFloat:
  case cdtInteger: {
    // The number as written (read ahead when written plainly), as ApplyValue stores it.
    if (FHasValue && FValue.HasNumber) {
      number = FValue.Number;
      break;
    }
    if (!FHasValue || !ThxXMLHelper::TryStrToFloat(FValue.Text, number) || !std::isfinite(number)) return nullptr;
    break;
  }
  default: return nullptr;
  }
  const bool reading = book.State().Contains(sssReadingCells);
  if (!reading) book.IncludeState(sssReadingCells);
  struct TEnd {
    ThxCustomSpreadSheet& Book;
    bool Reading;
    ~TEnd() { if (!Reading) Book.ExcludeState(sssReadingCells); }
  } end{book, reading};
  if (string) return row->CreateCell(FColumn, FStyle.Get(), string.Get());
  return row->CreateCell(FColumn, FStyle.Get(), number);
}

void ThxXMLSSNodeWorksheetTableCellHandler::OnEnd()
{
  const bool blank = FValueType == cdtBlank && !FComment && FFormula.isEmpty();
  if (blank && (!Merge() || Owner()->Settings().Options.Contains(cpoSkipBlanks))) return;
  ThxSpreadSheetCell* cell = ReadNewCell();
  if (!cell) {
    cell = FView->CreateCell(FRow, FColumn);
    if (FStyle) {
      if (Applies(cpoStyles)) {
        const bool locked = cell->StyleHandle()->States().Contains(csLocked);
        cell->SetStyleHandle(FStyle.Get());
        if (!locked) cell->Style().SetLocked(false);
      } else if (Owner()->Settings().Options.Contains(cpoNumberFormatting) && FStyle->DataFormat())
        cell->Style().DataFormat().SetFormatCode(FStyle->DataFormat()->FormatCode());
    }
    if (Applies(cpoValues)) ApplyValue(cell);
  }
  if (!FHyperlinkRef.isEmpty() && Applies(cpoValues)) {
    ThxSpreadSheetHyperlink* link = FView->Hyperlinks().FindItem(FRow, FColumn);
    if (!link) link = FView->Hyperlinks().Add(FRow, FColumn);
    link->SetScreenTip(FHyperlinkScreenTip);
    link->SetValue(FHyperlinkRef);
  }
  if (FComment && Applies(cpoComments)) {
    ThxSpreadSheetCommentContainer* comment = FView->Containers().FindCommentContainer(FRow, FColumn);
    if (!comment) comment = FView->Containers().AddCommentContainer(cell);
    comment->BeginChanging();
    comment->SetCell(cell);
    comment->SetAuthor(FCommentAuthor);
    comment->Calculator().UpdateAnchors(ThxSpreadSheetCommentContainer::GetDefaultPosition(cell));
    comment->SetVisible(FCommentVisible);
    comment->TextBox().SetTextAsString(FComment->Text);
    if (FComment->Runs.Count() && FComment->Runs.Items(0).FontHandle()) comment->TextBox().SetFont(*FComment->Runs.Items(0).FontHandle());
    comment->EndChanging();
  }
  if ((FMergeAcross > 0 || FMergeDown > 0) && Applies(cpoStyles)) {
    ThxSpreadSheetMergedCell* merged = FView->MergedCells().Add(TRect(FColumn, FRow, FColumn + FMergeAcross, FRow + FMergeDown));
    if (merged) ThxSpreadSheetTableViewMergedCellStyleHelper::Calculate(merged, true);
  }
}

// --- The workbook -----------------------------------------------------------------------------

class ThxXMLSSNodeStylesHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeStylesHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner) : ThxXMLSSNodeHandler(AParent, AOwner)
  {
    Handlers().Add<ThxXMLSSNodeStyleHandler>(QStringLiteral("Style"), AOwner);
  }
};

class ThxXMLSSNodeWorkbookHandler : public ThxXMLSSNodeHandler {
public:
  ThxXMLSSNodeWorkbookHandler(ThxXMLNodeHandler* AParent, ThxSpreadSheetXMLSSReader* AOwner) : ThxXMLSSNodeHandler(AParent, AOwner)
  {
    Handlers().Add<ThxXMLSSNodeStylesHandler>(QStringLiteral("Styles"), AOwner);
    Handlers().Add<ThxXMLSSNodeDefinedNamesHandler>(QStringLiteral("Names"), AOwner, static_cast<ThxSpreadSheetCustomView*>(nullptr));
    Handlers().Add(QStringLiteral("Worksheet"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
      const int index = FViewIndex++;
      if (Merge()) return index == 0 ? new ThxXMLSSNodeWorksheetHandler(AParent, Owner(), Owner()->Settings().TargetView) : nullptr;
      QString name;
      if (!HasAttribute(AReader, "ss", "Name", name)) return nullptr;
      return new ThxXMLSSNodeWorksheetHandler(AParent, Owner(), Owner()->AddTableView(name));
    });
  }

private:
  int FViewIndex = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetXMLSSReader::ThxSpreadSheetXMLSSReader(ThxCustomSpreadSheet* ASpreadSheet, hxStream* AStream)
  : ThxSpreadSheetCustomReader(ASpreadSheet, AStream), FFormulasRefs(std::make_unique<ThxSpreadSheetFormulaAsTextInfoList>(ASpreadSheet))
{
  FNumberFormatMap = {
    {QStringLiteral("General Date"), 22},
    {QStringLiteral("Long Date"), 15},
    {QStringLiteral("Medium Date"), 15},
    {QStringLiteral("Short Date"), 14},
    {QStringLiteral("Long Time"), 19},
    {QStringLiteral("Medium Time"), 18},
    {QStringLiteral("Short Time"), 20},
    {QStringLiteral("Currency"), 8},
    {QStringLiteral("Euro Currency"), QStringLiteral("[$€-2]\\ ###,000_);[Red]\\([$€-2]\\ ###,000\\)")},
    {QStringLiteral("Fixed"), 2},
    {QStringLiteral("Standard"), 4},
    {QStringLiteral("Percent"), 10},
    {QStringLiteral("Scientific"), 11},
    {QStringLiteral("Yes/No"), QStringLiteral("\"Yes\";\"Yes\";\"No\"")},
    {QStringLiteral("True/False"), QStringLiteral("\"True\";\"True\";\"False\"")},
    {QStringLiteral("On/Off"), QStringLiteral("\"On\";\"On\";\"Off\"")},
  };
}

ThxSpreadSheetXMLSSReader::~ThxSpreadSheetXMLSSReader() = default;

std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> ThxSpreadSheetXMLSSReader::CreateProgressHelper()
{
  return std::make_unique<ThxSpreadSheetCustomFilerProgressHelper>(this, 1);
}

void ThxSpreadSheetXMLSSReader::RaiseInvalidValue(const QString& AName, const QString& AValue)
{
  DoError(QStringLiteral("The XML Spreadsheet data is invalid: %s \"%s\" is out of range or not a number."), {AName, AValue.left(64)},
          ssmtError);
  throw EhxSpreadSheetReaderError(QStringLiteral("The XML Spreadsheet data is invalid."));
}

void ThxSpreadSheetXMLSSReader::QueueDefinedName(const QString& AName, const QString& AReference, ThxSpreadSheetCustomView* AScope)
{
  FDefinedNames.push_back({AName, AReference, AScope});
}

namespace {

// A print title as the file writes one whole row or column ("Sheet1!R1", "Sheet1!C2,Sheet1!R1")
// with each single row or column as a range of one ("R1:R1"), the form the formula reads.
QString hxXMLSSPrintTitlesReference(const QString& AReference)
{
  QStringList parts = AReference.split(u',');
  for (QString& part : parts) {
    const qsizetype bang = part.lastIndexOf(u'!');
    const QString item = part.mid(bang + 1).trimmed();
    bool single = item.size() >= 2 && (item[0] == u'R' || item[0] == u'C');
    for (qsizetype i = 1; single && i < item.size(); ++i) single = item[i].isDigit();
    if (single) part = part.left(bang + 1) + item + u':' + item;
  }
  return parts.join(u',');
}

}  // namespace

void ThxSpreadSheetXMLSSReader::AddQueuedDefinedNames()
{
  ThxSpreadSheetDefinedNames& names = SpreadSheet()->DefinedNames();
  for (const TQueuedDefinedName& item : FDefinedNames) {
    const bool titles = item.Name == u"Print_Titles" || item.Name == u"_xlnm.Print_Titles";
    try {
      ThxSpreadSheetDefinedName* name =
        names.Add(item.Name, titles ? hxXMLSSPrintTitlesReference(item.Reference) : item.Reference, item.Scope);
      // Print areas and titles of a sheet go into its print options.
      if (name && item.Scope && (item.Name == u"Print_Area" || item.Name == u"_xlnm.Print_Area"))
        ThxSpreadSheetPrintAreasHelper::ImportPrintArea(name);
      else if (name && item.Scope && titles)
        ThxSpreadSheetPrintAreasHelper::ImportPrintTitles(name);
    } catch (const EhxException&) {
      // A name the workbook refuses is left out.
    }
  }
  FDefinedNames.clear();
}

void ThxSpreadSheetXMLSSReader::ResolveFormulas()
{
  // Each formula on its own: one that does not parse keeps the value the file stored with it.
  ThxSpreadSheetControlFormulaParser parser(SpreadSheet());
  for (int i = 0; i < FFormulasRefs->Count(); ++i) {
    ThxSpreadSheetFormulaAsTextInfo* info = FFormulasRefs->Items(i);
    auto unread = [this, info](bool AOverLimits) {
      const TUnreadFormula told =
        KeepCellOfUnreadFormula(dynamic_cast<ThxSpreadSheetCell*>(info->Cell), hxXMLSSFormulaForMessage(info->Formula), AOverLimits);
      DoError(*told.Message, told.Args, ssmtWarning);
    };
    try {
      info->Resolve(parser);
    } catch (const EhxSpreadSheetFormulaIsTooLongError&) {
      unread(true);
    } catch (const EhxSpreadSheetError& E) {
      // Only a text that does not parse; any other failure fails the read.
      if (E.Message() != hxFormatResString(shxErrorInvalidFormula, {info->Formula})) throw;
      unread(false);
    }
  }
  FFormulasRefs->Clear();
}

void ThxSpreadSheetXMLSSReader::ReserveTexts(qint64 ACells)
{
  const qint64 count = std::min(ACells, FTextRoom);
  if (count <= 0) return;
  FTextRoom -= count;
  GetStringTable().Reserve(int(std::min<qint64>(count, hxInternPool::MaxBucketCount)));
}

int ThxSpreadSheetXMLSSReader::IntegerAttribute(ThxXmlReader& AReader, const char* AName, int ADefault)
{
  QByteArrayView bytes;
  if (!AReader.TryGetAttributeUtf8(QByteArrayView(AName), bytes)) return ADefault;
  int result = 0;
  if (ThxXMLHelper::TryUtf8ToInt(bytes, result)) return result;
  // Anything but ASCII digits between XML spaces: the text, trimmed as text, decides.
  const QString name = QString::fromLatin1(AName);
  QString value;
  AReader.TryGetAttribute(name, value);
  if (!ThxXMLHelper::TryStrToInt(value.trimmed(), result)) RaiseInvalidValue(name, value);
  return result;
}

void ThxSpreadSheetXMLSSReader::ReadData()
{
  ThxCustomSpreadSheet& control = *SpreadSheet();
  ThxXMLSSFormatSettingsScope settings(control);
  ThxSpreadSheetUpdate update(control);
  // The document is read from a copy without the characters XML does not allow, when it has any.
  hxStream* source = Stream();
  const qint64 start = source->Position();
  QByteArray data(qsizetype(source->Remaining()), Qt::Uninitialized);
  data.resize(qsizetype(source->Read(data.data(), data.size())));
  hxMemoryStream cleaned;
  if (const int removed = hxXMLSSRemoveForbiddenCharacters(data)) {
    cleaned.SetData(std::move(data));
    source = &cleaned;
    DoError(shxXMLSSForbiddenCharacters, {removed}, ssmtWarning);
  } else {
    data = QByteArray();
    source->SetPosition(start);
  }
  ThxXMLDocumentHandler document(*source);
  // Every text becomes a string (the cells' values, texts and numbers alike).
  document.SetDecodeTextsAhead(true);
  document.SetReadNumbersAhead(true);
  // The spaces of a text are its own, also a run of them between two formatted parts: the white
  // space within the elements whose text is read (a value, a comment's text, the split of the
  // panes) is text; the indentation between the other elements is passed over.
  document.SetKeepSpaceOnlyTextWithin({"Data", "SplitHorizontal", "SplitVertical"});
  ThxSpreadSheetXMLSSReader* self = this;
  document.Handlers().Add(QStringLiteral("Workbook"), [self](ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) -> ThxXMLNodeHandler* {
    // Only the root as written without a prefix.
    if (AReader.Name() != u"Workbook") return nullptr;
    return new ThxXMLSSNodeWorkbookHandler(AParent, self);
  });
  if (ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper()) progress->BeginStage(1);
  // The smallest text cell, <Cell><Data ss:Type="String">x</Data></Cell>, takes 45 bytes. (The
  // stream is read on another thread once the document runs: its size is taken here.)
  FTextRoom = source->Remaining() / 45;
  document.Run();
  AddQueuedDefinedNames();
  ResolveFormulas();
  if (ThxSpreadSheetCustomFilerProgressHelper* progress = ProgressHelper()) progress->EndStage();
}

TRect ThxSpreadSheetXMLSSReader::GetDataArea(hxStream& AStream)
{
  TRect result(0, 0, 0, 0);
  try {
    ThxXmlReader reader(AStream);
    while (reader.Read()) {
      if (reader.NodeType() != xntElement || reader.Name() != u"Table") continue;
      QString value;
      int count = 0;
      if (reader.TryGetAttribute(QStringLiteral("ss:ExpandedColumnCount"), value))
        result.Right = (ThxXMLHelper::TryStrToInt(value.trimmed(), count) ? count : 1) - 1;
      if (reader.TryGetAttribute(QStringLiteral("ss:ExpandedRowCount"), value))
        result.Bottom = (ThxXMLHelper::TryStrToInt(value.trimmed(), count) ? count : 1) - 1;
    }
  } catch (...) {
  }
  return result;
}
