/*
 * Turns the pull reader's events into a tree of nodes and answers look-ups on it. Loading keeps
 * one current node: a start tag adds a child to it, and an end tag steps back to its parent.
 * Parents own their children; a child holds a plain pointer back and its own position, which the
 * sibling steps use. Attribute look-ups go through one linear search, and the typed getters decode
 * the text anew on each call.
 */
#include "platform/core/xml_document.h"

#include "platform/core/streams.h"

// ---------------------------------------------------------------------------------------------
// ThxXMLNodeAttributes

const ThxXMLNodeAttribute* ThxXMLNodeAttributes::Find(QStringView AName) const
{
  // The match is exact and case-sensitive; with duplicate names the first one wins.
  for (const ThxXMLNodeAttribute& a : FItems)
    if (a.Name == AName) return &a;
  return nullptr;
}

QByteArray ThxXMLNodeAttributes::GetValue(QStringView AName, const QByteArray& ADefault) const
{
  const ThxXMLNodeAttribute* a = Find(AName);
  return a ? a->Value.toUtf8() : ADefault;
}

QString ThxXMLNodeAttributes::GetValueAsString(QStringView AName, const QString& ADefault) const
{
  const ThxXMLNodeAttribute* a = Find(AName);
  return a ? a->Value : ADefault;
}

bool ThxXMLNodeAttributes::GetValueAsBoolean(QStringView AName, bool ADefault) const
{
  const ThxXMLNodeAttribute* a = Find(AName);
  return a ? ThxXMLHelper::DecodeBoolean(a->Value) : ADefault;
}

int ThxXMLNodeAttributes::GetValueAsInteger(QStringView AName, int ADefault) const
{
  const ThxXMLNodeAttribute* a = Find(AName);
  int value;
  // The short circuit keeps value from being read unless the conversion has succeeded.
  return a && ThxXMLHelper::TryStrToInt(a->Value, value) ? value : ADefault;
}

double ThxXMLNodeAttributes::GetValueAsFloat(QStringView AName, double ADefault) const
{
  const ThxXMLNodeAttribute* a = Find(AName);
  double value;
  return a && ThxXMLHelper::TryStrToFloat(a->Value, value) ? value : ADefault;
}

// ---------------------------------------------------------------------------------------------
// ThxXMLNode

ThxXMLNode::~ThxXMLNode()
{
  // Each node gives up its children to this list before it dies, so destructors nest only one
  // level deep. For a chain a, b, c, destroying a lists b, then c.
  std::vector<std::unique_ptr<ThxXMLNode>> pending = std::move(FChildren);
  while (!pending.empty()) {
    std::unique_ptr<ThxXMLNode> node = std::move(pending.back());
    pending.pop_back();
    for (std::unique_ptr<ThxXMLNode>& child : node->FChildren) pending.push_back(std::move(child));
    // The moves leave null pointers behind; the node's own destructor would follow them if they
    // stayed.
    node->FChildren.clear();
  }
}

QStringView ThxXMLNode::NamePrefix() const
{
  const qsizetype colon = FName.indexOf(u':');
  return colon < 0 ? QStringView() : QStringView(FName).left(colon);
}

QStringView ThxXMLNode::LocalName() const
{
  // Without a colon indexOf gives -1, so mid(0) keeps the whole name; "table:name" gives mid(6),
  // "name".
  return QStringView(FName).mid(FName.indexOf(u':') + 1);
}

TDateTime ThxXMLNode::TextAsDateTime() const
{
  return ThxXMLHelper::DecodeDateTime(FText);
}

ThxXMLNode* ThxXMLNode::Next() const
{
  if (!FParent || FIndex + 1 >= FParent->Count()) return nullptr;
  return FParent->Items(FIndex + 1);
}

ThxXMLNode* ThxXMLNode::Previous() const
{
  return FParent && FIndex > 0 ? FParent->Items(FIndex - 1) : nullptr;
}

ThxXMLNode* ThxXMLNode::FindChild(QStringView AName) const
{
  for (const std::unique_ptr<ThxXMLNode>& child : FChildren)
    if (child->FName == AName) return child.get();
  return nullptr;
}

ThxXMLNode* ThxXMLNode::FindChild(const QStringList& APath) const
{
  const ThxXMLNode* node = this;
  for (const QString& name : APath) {
    node = node->FindChild(name);
    if (!node) return nullptr;
  }
  // An empty path ends here at once and gives this node itself.
  return const_cast<ThxXMLNode*>(node);
}

void ThxXMLNode::ForEach(const std::function<void(ThxXMLNode* ANode)>& AProc) const
{
  for (const std::unique_ptr<ThxXMLNode>& child : FChildren) AProc(child.get());
}

ThxXMLNode* ThxXMLNode::AddChild(const QString& AName)
{
  auto child = std::make_unique<ThxXMLNode>(this, AName);
  // Taken before the push, so it equals the child's slot.
  child->FIndex = int(FChildren.size());
  FChildren.push_back(std::move(child));
  return FChildren.back().get();
}

// ---------------------------------------------------------------------------------------------
// ThxXMLDocument

ThxXMLDocument::ThxXMLDocument() : FRoot(std::make_unique<ThxXMLNode>(nullptr, QString())) {}

ThxXMLDocument::~ThxXMLDocument() = default;

void ThxXMLDocument::Clear()
{
  // Frees the whole old tree, so node pointers obtained earlier become invalid.
  FRoot = std::make_unique<ThxXMLNode>(nullptr, QString());
}

void ThxXMLDocument::LoadFromStream(hxStream& AStream)
{
  Clear();
  try {
    ThxXmlReader reader(AStream);
    ThxXMLNode* current = FRoot.get();
    while (reader.Read()) {
      switch (reader.NodeType()) {
        case xntElement: {
          ThxXMLNode* node = current->AddChild(reader.Name());
          for (int i = 0; i < reader.AttributeCount(); ++i) node->Attributes().Add(reader.AttributeName(i), reader.AttributeValue(i));
          // An empty element is already complete, so current stays and what follows becomes its
          // sibling.
          if (!reader.IsEmptyElement()) current = node;
          break;
        }
        case xntEndElement:
          // The document node has no parent, so current never becomes null.
          if (current->Parent()) current = current->Parent();
          break;
        case xntText:
          // Text around child elements is joined: "x", a child, then "y" gives "xy".
          current->AppendText(reader.ActualValue());
          break;
        case xntNone:
          break;
      }
    }
  } catch (...) {
    // Drops the half-built tree before the error goes on to the caller.
    Clear();
    throw;
  }
}

void ThxXMLDocument::LoadFromBytes(const QByteArray& AData)
{
  hxMemoryStream stream(AData);
  LoadFromStream(stream);
}
