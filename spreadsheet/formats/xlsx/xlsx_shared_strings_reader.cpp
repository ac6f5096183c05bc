/*
 * Turns the rich-text markup of a string into one text buffer plus a list of font runs, then into
 * a pooled string. The handler of the string owns both; the handlers below it hold a plain pointer
 * back and report to it when their element ends. Within an "r", the "rPr" has to end before the
 * "t" does, because a run starts wherever the text ends at that moment.
 */
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_reader.h"

#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

namespace {
// "t": a piece of the string's text.
class TTextHandler : public ThxXMLNodeHandler {
public:
  TTextHandler(ThxXMLNodeHandler* AParent, ThxXLSXFormattedTextHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
  void OnAttributes(ThxXmlReader&) override { FText.clear(); }
  // Pieces are joined first and decoded once at the end, so an escape split between two calls is
  // still decoded whole.
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  void OnEnd() override { FOwner->AppendText(ThxXMLHelper::DecodeString(FText)); }

private:
  ThxXLSXFormattedTextHandler* FOwner;
  QString FText;
};

// "rPr": the font of a run, handed to the string at its end.
class TRunFontHandler : public ThxXLSXFontHandler {
public:
  // The base is initialised before the members, so it takes the raw pointer while AFont still owns
  // the font; the move then changes the owner, not the address.
  TRunFontHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, ThxXLSXFormattedTextHandler* AText,
                  std::unique_ptr<ThxSpreadSheetFontHandle> AFont)
    : ThxXLSXFontHandler(AParent, AOwner, AFont.get()), FText(AText), FOwnedFont(std::move(AFont))
  {
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.LocalName() == u"color") FHasColor = true;
    return ThxXLSXFontHandler::CreateHandler(AReader);
  }
  void OnEnd() override { FText->AddRun(std::move(FOwnedFont), FHasColor); }

private:
  ThxXLSXFormattedTextHandler* FText;
  std::unique_ptr<ThxSpreadSheetFontHandle> FOwnedFont;
  bool FHasColor = false;
};

// "r": its "rPr" and "t" belong to the string's own handler.
class TRunHandler : public ThxXMLNodeHandler {
public:
  TRunHandler(ThxXMLNodeHandler* AParent, ThxXLSXFormattedTextHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    // A nested "r" is refused; other elements go to the string's handler, so their text and fonts
    // land in the same buffers.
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
  // An empty "si" is appended too, since a string's position is its index.
  void OnEnd() override { Reader()->SharedStrings().push_back(CreateString()); }
};
}  // namespace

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

void ThxXLSXFormattedTextHandler::AddRun(std::unique_ptr<ThxSpreadSheetFontHandle> AFont, bool AHasColor)
{
  ThxSpreadSheetFontHandle* defaultFont = Reader()->GetCellStyles().Fonts().DefaultFont();
  // Text before the first run already has the default font, so no run is needed there. Later a
  // default font does make a run, as it ends the font before it. The test comes before the colour
  // is filled in, which could make the fonts differ.
  if (FText.isEmpty() && defaultFont && AFont->IsEqual(*defaultFont)) return;
  // A later run that names no colour is drawn in the automatic colour, not in the cell's font colour.
  if (!AHasColor && !hxIsValidColor(AFont->Color())) AFont->SetColor(clWindowText);
  Ref<ThxSpreadSheetFontHandle> font = Reader()->AddFont(std::move(AFont));
  // Starts are 1-based: after "abc" the size is 3 and the run starts at 4.
  FRuns.Add(int(FText.size()) + 1, font.Get());
}

void ThxXLSXFormattedTextHandler::Reset()
{
  FText.clear();
  FRuns.Clear();
}

Ref<ThxSpreadSheetSharedString> ThxXLSXFormattedTextHandler::CreateString() const
{
  // A string whose only run was dropped as default has no runs left and is passed on like plain
  // text.
  return Reader()->AddFormattedSharedString(FText, FRuns.Count() > 0 ? &FRuns : nullptr);
}

void ThxXLSXSharedStringReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  // The holder is shared by all copies of the function below, so they reuse the one handler made
  // at the first "si".
  auto strings = std::make_shared<Ref<ThxXMLNodeHandler>>();
  // "si": one shared string.
  AHandlers.Add(QStringLiteral("si"), [this, strings](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    if (ProgressHelper()) ProgressHelper()->NextTask();
    if (!*strings) *strings = Ref<ThxXMLNodeHandler>(new TSharedStringHandler(AParent, this));
    return strings->Get();
  });
}
