#include "spreadsheet/formats/xlsx/xlsx_shared_strings_reader.h"

#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <cmath>

namespace {
// "b", "i", "u", "strike": on when "val" is absent, empty or true.
bool FlagValue(const ThxXmlReader& AReader)
{
  QString value;
  if (!AReader.TryGetAttribute(u"val", value)) return true;
  value = value.trimmed();
  if (value.isEmpty()) return true;
  int number = 0;
  if (ThxXMLHelper::TryStrToInt(value, number)) return number != 0;
  return value.compare(u"true", Qt::CaseInsensitive) == 0;
}

class TTextHandler : public ThxXMLNodeHandler {
public:
  TTextHandler(ThxXMLNodeHandler* AParent, ThxXLSXFormattedTextHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
  void OnAttributes(ThxXmlReader&) override { FText.clear(); }
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  void OnEnd() override { FOwner->AppendText(ThxXMLHelper::DecodeString(FText)); }

private:
  ThxXLSXFormattedTextHandler* FOwner;
  QString FText;
};

class TRunFontHandler : public ThxXLSXFontHandler {
public:
  TRunFontHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, ThxXLSXFormattedTextHandler* AText,
                  std::unique_ptr<ThxSpreadSheetFontHandle> AFont)
    : ThxXLSXFontHandler(AParent, AOwner, AFont.get()), FText(AText), FOwnedFont(std::move(AFont))
  {
  }
  void OnEnd() override { FText->AddRun(std::move(FOwnedFont)); }

private:
  ThxXLSXFormattedTextHandler* FText;
  std::unique_ptr<ThxSpreadSheetFontHandle> FOwnedFont;
};

// "r": its "rPr" and "t" belong to the string's own handler.
class TRunHandler : public ThxXMLNodeHandler {
public:
  TRunHandler(ThxXMLNodeHandler* AParent, ThxXLSXFormattedTextHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    return AReader.LocalName() == u"r" ? nullptr : FOwner->CreateHandler(AReader);
  }

private:
  ThxXLSXFormattedTextHandler* FOwner;
};

// One handler reads every "si" of the part in turn.
class TSharedStringHandler : public ThxXLSXFormattedTextHandler {
public:
  using ThxXLSXFormattedTextHandler::ThxXLSXFormattedTextHandler;
  void OnAttributes(ThxXmlReader&) override { Reset(); }
  void OnEnd() override { Reader()->SharedStrings().push_back(CreateString()); }
};
}  // namespace

ThxXLSXFontHandler::ThxXLSXFontHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, ThxSpreadSheetFontHandle* AFont)
  : ThxXLSXNodeHandler(AParent, AOwner), FFont(AFont)
{
}

ThxXMLNodeHandler* ThxXLSXFontHandler::CreateHandler(ThxXmlReader& AReader)
{
  ThxSpreadSheetXLSXReader* reader = Reader();
  ApplyFontElement(AReader, *FFont, ThxXLSXColorContext{&reader->ThemeData(), &reader->IndexedColors(), reader});
  return nullptr;
}

void ThxXLSXFontHandler::ApplyFontElement(const ThxXmlReader& AReader, ThxSpreadSheetFontHandle& AFont, const ThxXLSXColorContext& AContext)
{
  const QStringView name = AReader.LocalName();
  auto setFlag = [&](TFontStyle AStyle) {
    if (!FlagValue(AReader)) return;
    TFontStyles styles = AFont.Style();
    styles.Include(AStyle);
    AFont.SetStyle(styles);
  };
  if (name == u"b")
    setFlag(fsBold);
  else if (name == u"i")
    setFlag(fsItalic);
  else if (name == u"u")
    setFlag(fsUnderline);
  else if (name == u"strike")
    setFlag(fsStrikeOut);
  else if (name == u"charset")
    AFont.SetCharset(quint8(AReader.GetAttributeAsInteger(u"val", 0)));
  else if (name == u"color")
    AFont.SetColor(hxXLSXReadColor(AReader, AContext));
  else if (name == u"name" || name == u"rFont")
    AFont.SetName(AReader.GetAttribute(u"val"));
  else if (name == u"sz") {
    double size = 0;
    if (ThxXMLHelper::TryStrToFloat(AReader.GetAttribute(u"val").trimmed(), size) && std::isfinite(size) && size > 0 && size < 10000)
      AFont.SetSize(int(std::nearbyint(size)));
  } else if (name == u"vertAlign") {
    const QString value = AReader.GetAttribute(u"val");
    if (value.compare(u"superscript", Qt::CaseInsensitive) == 0)
      AFont.SetScript(fsSuperscript);
    else if (value.compare(u"subscript", Qt::CaseInsensitive) == 0)
      AFont.SetScript(fsSubscript);
  }
}

// ---------------------------------------------------------------------------------------------

ThxXLSXFormattedTextHandler::ThxXLSXFormattedTextHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner)
  : ThxXLSXNodeHandler(AParent, AOwner)
{
}

ThxXMLNodeHandler* ThxXLSXFormattedTextHandler::CreateHandler(ThxXmlReader& AReader)
{
  const QStringView name = AReader.LocalName();
  if (name == u"r") return new TRunHandler(this, this);
  if (name == u"t") {
    if (!FTextHandler) FTextHandler = Ref<ThxXMLNodeHandler>(new TTextHandler(this, this));
    return FTextHandler.Get();
  }
  if (name == u"rPr") return new TRunFontHandler(this, Owner(), this, Reader()->CreateFont());
  return nullptr;
}

void ThxXLSXFormattedTextHandler::AddRun(std::unique_ptr<ThxSpreadSheetFontHandle> AFont)
{
  ThxSpreadSheetFontHandle* defaultFont = Reader()->GetCellStyles().Fonts().DefaultFont();
  if (FText.isEmpty() && defaultFont && AFont->IsEqual(*defaultFont)) return;
  Ref<ThxSpreadSheetFontHandle> font = Reader()->AddFont(std::move(AFont));
  FRuns.Add(int(FText.size()) + 1, font.Get());
}

void ThxXLSXFormattedTextHandler::Reset()
{
  FText.clear();
  FRuns.Clear();
}

Ref<ThxSpreadSheetSharedString> ThxXLSXFormattedTextHandler::CreateString() const
{
  return Reader()->AddFormattedSharedString(FText, FRuns.Count() > 0 ? &FRuns : nullptr);
}

void ThxXLSXSharedStringReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  auto strings = std::make_shared<Ref<ThxXMLNodeHandler>>();
  AHandlers.Add(QStringLiteral("si"), [this, strings](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    if (ProgressHelper()) ProgressHelper()->NextTask();
    if (!*strings) *strings = Ref<ThxXMLNodeHandler>(new TSharedStringHandler(AParent, this));
    return strings->Get();
  });
}
