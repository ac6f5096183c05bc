// A small XML document in memory for the readers that walk a part as a tree: element nodes with a
// name, attributes, their own text and child elements. It is loaded through the pull reader
// (ThxXmlReader), so the same rules hold: comments and white space between elements are skipped,
// no DTD or external entity is loaded, and a document that declares entities is refused.
#pragma once

#include "platform/core/date_time.h"
#include "platform/core/xml_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class hxStream;

struct ThxXMLNodeAttribute {
  QString Name;
  QString Value;
};

// The attributes of one element, in document order; the look-ups take qualified names ("table:name").
class ThxXMLNodeAttributes {
public:
  int Count() const { return int(FItems.size()); }
  const ThxXMLNodeAttribute& Items(int AIndex) const { return FItems.at(size_t(AIndex)); }
  void Add(const QString& AName, const QString& AValue) { FItems.push_back({AName, AValue}); }
  // The attribute of that name, or nullptr.
  const ThxXMLNodeAttribute* Find(QStringView AName) const;
  bool Exists(QStringView AName) const { return Find(AName) != nullptr; }

  // Each gives ADefault for a missing attribute.
  // The value as 8-bit (UTF-8) text.
  QByteArray GetValue(QStringView AName, const QByteArray& ADefault = QByteArray()) const;
  QString GetValueAsString(QStringView AName, const QString& ADefault = QString()) const;
  // ThxXMLHelper::DecodeBoolean of the value.
  bool GetValueAsBoolean(QStringView AName, bool ADefault = false) const;
  // ADefault also for a value that is not an integer.
  int GetValueAsInteger(QStringView AName, int ADefault = 0) const;
  // "." as decimal separator; ADefault also for a value that is not a number.
  double GetValueAsFloat(QStringView AName, double ADefault = 0) const;

private:
  std::vector<ThxXMLNodeAttribute> FItems;
};

class ThxXMLNode {
public:
  ThxXMLNode(ThxXMLNode* AParent, const QString& AName) : FParent(AParent), FName(AName) {}
  // Frees the subtree without recursion, so deep documents cannot exhaust the call stack.
  ~ThxXMLNode();
  ThxXMLNode(const ThxXMLNode&) = delete;
  ThxXMLNode& operator=(const ThxXMLNode&) = delete;

  // The qualified name as written, its prefix (empty without one) and its local name.
  const QString& Name() const { return FName; }
  QStringView NamePrefix() const;
  QStringView LocalName() const;
  // The element's own text (the text directly inside it, in one piece), entities decoded.
  const QString& Text() const { return FText; }
  void SetText(const QString& AText) { FText = AText; }
  void AppendText(const QString& AText) { FText += AText; }
  // The text as an XML date-time (ThxXMLHelper::DecodeDateTime); raises EhxConvertError.
  TDateTime TextAsDateTime() const;

  ThxXMLNode* Parent() const { return FParent; }
  ThxXMLNode* First() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  ThxXMLNode* Last() const { return FChildren.empty() ? nullptr : FChildren.back().get(); }
  ThxXMLNode* Next() const;
  ThxXMLNode* Previous() const;
  int Index() const { return FIndex; }
  int Count() const { return int(FChildren.size()); }
  bool HasChildren() const { return !FChildren.empty(); }
  ThxXMLNode* Items(int AIndex) const { return FChildren.at(size_t(AIndex)).get(); }
  // The first child of that name, or nullptr; the path form follows one name per level.
  ThxXMLNode* FindChild(QStringView AName) const;
  ThxXMLNode* FindChild(const QStringList& APath) const;
  // Calls AProc for each direct child in order.
  void ForEach(const std::function<void(ThxXMLNode* ANode)>& AProc) const;

  ThxXMLNodeAttributes& Attributes() { return FAttributes; }
  const ThxXMLNodeAttributes& Attributes() const { return FAttributes; }
  ThxXMLNode* AddChild(const QString& AName);

private:
  ThxXMLNode* FParent;
  QString FName;
  QString FText;
  ThxXMLNodeAttributes FAttributes;
  std::vector<std::unique_ptr<ThxXMLNode>> FChildren;
  int FIndex = 0;
};

class ThxXMLDocument {
public:
  ThxXMLDocument();
  ~ThxXMLDocument();

  // The document node: it has no name, and its one child is the document element.
  ThxXMLNode* Root() const { return FRoot.get(); }
  // Replaces the content with the document read from AStream (from its position to its end).
  // Raises EhxXMLError for malformed or refused XML; the document is then empty.
  void LoadFromStream(hxStream& AStream);
  void LoadFromBytes(const QByteArray& AData);
  void Clear();

private:
  std::unique_ptr<ThxXMLNode> FRoot;
};
