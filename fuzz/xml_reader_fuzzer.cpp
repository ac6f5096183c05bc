// Reads the bytes as XML three ways: with the pull reader (every typed attribute getter), with the
// handler protocol (a handler for every element, text procedures for some) and into the document.
// A document that loads is written again with the writer and must load back as the same tree.
#include "platform/core/streams.h"
#include "platform/core/xml_document.h"
#include "platform/core/xml_reader.h"
#include "platform/core/xml_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ACondition)
{
  if (!ACondition) std::abort();
}

class AnyHandler : public ThxXMLNodeHandler {
public:
  using ThxXMLNodeHandler::ThxXMLNodeHandler;
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.LocalName().startsWith(u's')) return nullptr;  // skips a subtree
    if (AReader.LocalName() == u"t") {
      if (!Handlers().Contains(QStringLiteral("t")))
        Handlers().AddText(QStringLiteral("t"), [](const QString& text) { Check(ThxXMLHelper::DecodeString(ThxXMLHelper::EncodeString(text)) == text); });
      return ThxXMLNodeHandler::CreateHandler(AReader);
    }
    return new AnyHandler(this);
  }
  void OnAttributes(ThxXmlReader& AReader) override
  {
    for (int i = 0; i < AReader.AttributeCount(); ++i) {
      const QString& name = AReader.AttributeName(i);
      AReader.GetAttributeAsInteger(name);
      AReader.GetAttributeAsBoolean(name);
      AReader.GetAttributeAsFloat(name);
      Check(AReader.GetAttributeAsDefaultBoolean(name) != xdbDefault);
      TDateTime value;
      ThxXMLHelper::TryDecodeDateTime(AReader.AttributeValue(i), value);
    }
  }
};

bool HasSpaceAttribute(const ThxXMLNode* ANode)
{
  if (ANode->Attributes().Exists(u"xml:space")) return true;
  for (int i = 0; i < ANode->Count(); ++i)
    if (HasSpaceAttribute(ANode->Items(i))) return true;
  return false;
}

void WriteNode(ThxXmlWriter& AWriter, const ThxXMLNode* ANode)
{
  AWriter.WriteStartElement(ANode->Name());
  for (int i = 0; i < ANode->Attributes().Count(); ++i)
    AWriter.WriteAttributeString(ANode->Attributes().Items(i).Name, ANode->Attributes().Items(i).Value);
  AWriter.WriteString(ANode->Text());
  for (int i = 0; i < ANode->Count(); ++i) WriteNode(AWriter, ANode->Items(i));
  AWriter.WriteEndElement();
}

void Compare(const ThxXMLNode* A, const ThxXMLNode* B)
{
  Check(A->Name() == B->Name() && A->Count() == B->Count());
  Check(ThxXMLHelper::DecodeString(B->Text()) == A->Text());
  int extra = 0;  // the writer's xml:space="preserve"
  if (B->Attributes().Count() == A->Attributes().Count() + 1) extra = 1;
  Check(B->Attributes().Count() == A->Attributes().Count() + extra);
  for (int i = 0; i < A->Attributes().Count(); ++i) {
    Check(A->Attributes().Items(i).Name == B->Attributes().Items(i).Name);
    Check(A->Attributes().Items(i).Value == B->Attributes().Items(i).Value);
  }
  for (int i = 0; i < A->Count(); ++i) Compare(A->Items(i), B->Items(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 1 << 16) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    hxMemoryStream stream(bytes);
    ThxXmlReader reader(stream);
    int depth = 0;
    while (reader.Read()) {
      if (reader.NodeType() == xntElement) {
        Check(reader.Depth() == depth);
        if (!reader.IsEmptyElement()) ++depth;
      } else if (reader.NodeType() == xntEndElement) {
        Check(reader.Depth() == --depth);
      } else {
        Check(reader.Depth() == depth && !reader.ActualValue().isEmpty());
      }
    }
    Check(depth == 0);
  } catch (const EhxXMLError&) {
  }

  try {
    hxMemoryStream stream(bytes);
    ThxXMLDocumentHandler document(stream);
    document.SetSkipRootElement(size % 2 == 0);
    document.Handlers().Add<AnyHandler>(QStringLiteral("worksheet"));
    document.Handlers().Add(QStringLiteral("x"), QStringLiteral("c"), [](ThxXMLNodeHandler* AParent, ThxXmlReader&) { return new AnyHandler(AParent); });
    document.Run();
  } catch (const EhxXMLError&) {
  }

  ThxXMLDocument document;
  try {
    document.LoadFromBytes(bytes);
  } catch (const EhxXMLError&) {
    Check(document.Root()->Count() == 0);
    return 0;
  }
  const ThxXMLNode* root = document.Root()->First();
  Check(root && document.Root()->Count() == 1);
  if (HasSpaceAttribute(root)) return 0;
  hxMemoryStream written;
  {
    ThxXmlWriterSettings settings;
    settings.Indent = false;
    settings.CheckCharacters = false;
    settings.EncodeInvalidXmlCharAsUCS2 = true;
    ThxXmlWriter writer(written, settings);
    WriteNode(writer, root);
    writer.Flush();
  }
  ThxXMLDocument again;
  again.LoadFromBytes(written.Data());
  Compare(root, again.Root()->First());
  return 0;
}
