#include "platform/core/xml_reader.h"

#include "platform/core/streams.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kChunkSize = 0x10000;
constexpr int kMaxInternedNames = 4096;

bool IsXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

QStringView XmlTrimmed(QStringView s)
{
  qsizetype b = 0, e = s.size();
  while (b < e && IsXmlSpace(s[b])) ++b;
  while (e > b && IsXmlSpace(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// Decodes UTF-8 into ATarget, reusing its buffer when it has one of its own.
void AssignUtf8(QString& ATarget, const char* AText, qsizetype ALength)
{
  for (qsizetype i = 0; i < ALength; ++i)
    if (static_cast<unsigned char>(AText[i]) >= 0x80) {
      ATarget = QString::fromUtf8(AText, ALength);
      return;
    }
  ATarget.resize(ALength);
  char16_t* target = reinterpret_cast<char16_t*>(ATarget.data());
  for (qsizetype i = 0; i < ALength; ++i) target[i] = char16_t(static_cast<unsigned char>(AText[i]));
}

// Interned names are shared: an equal one already in place is left alone.
void AssignShared(QString& ATarget, const QString& ASource)
{
  if (ATarget.constData() != ASource.constData() || ATarget.size() != ASource.size()) ATarget = ASource;
}

bool IsXmlSpaceOnly(const QByteArray& s)
{
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

int HexValue(QChar c)
{
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reads digits into AValue; false when there are fewer than AMin or more than AMax digits.
bool Digits(QStringView s, qsizetype& pos, int minCount, int maxCount, int& value)
{
  value = 0;
  int n = 0;
  while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9' && n < maxCount) {
    value = value * 10 + (s[pos].unicode() - '0');
    ++pos;
    ++n;
  }
  return n >= minCount && !(pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9');
}

bool Expect(QStringView s, qsizetype& pos, char16_t c)
{
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// A handler that collects an element's text for a text procedure.
class ThxXMLTextNodeHandler : public ThxXMLNodeHandler {
public:
  ThxXMLTextNodeHandler(ThxXMLNodeHandler* AParent, ThxXMLNodeHandlers::TextProc AProc, bool ARaw)
    : ThxXMLNodeHandler(AParent), FProc(std::move(AProc)), FRaw(ARaw) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader&) override { return nullptr; }
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  // Trimming comes before decoding, so an encoded white-space character at either end stays.
  void OnEnd() override { FProc(ThxXMLHelper::DecodeString(FRaw ? QStringView(FText) : XmlTrimmed(FText))); }

private:
  ThxXMLNodeHandlers::TextProc FProc;
  bool FRaw;
  QString FText;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// ThxXMLHelper

bool ThxXMLHelper::DecodeBoolean(QStringView AValue)
{
  return AValue == u"true" || AValue == u"1";
}

bool ThxXMLHelper::IsEscapeAt(QStringView AValue, qsizetype APos)
{
  if (APos < 0 || APos + 7 > AValue.size() || AValue[APos] != u'_' || AValue[APos + 1] != u'x' || AValue[APos + 6] != u'_')
    return false;
  for (int i = 2; i < 6; ++i)
    if (HexValue(AValue[APos + i]) < 0) return false;
  return true;
}

QString ThxXMLHelper::DecodeString(QStringView AValue)
{
  if (!AValue.contains(u'_')) return AValue.toString();
  QString result;
  result.reserve(AValue.size());
  for (qsizetype i = 0; i < AValue.size();) {
    if (IsEscapeAt(AValue, i)) {
      int code = 0;
      for (int k = 2; k < 6; ++k) code = code * 16 + HexValue(AValue[i + k]);
      result.append(QChar(char16_t(code)));
      i += 7;
    } else {
      result.append(AValue[i++]);
    }
  }
  return result;
}

QString ThxXMLHelper::EncodeString(QStringView AValue)
{
  QString result;
  result.reserve(AValue.size());
  for (qsizetype i = 0; i < AValue.size(); ++i) {
    const QChar c = AValue[i];
    const char16_t u = c.unicode();
    bool encode = u < 0x20 || u == 0xFFFE || u == 0xFFFF;
    if (c.isHighSurrogate()) {
      if (i + 1 < AValue.size() && AValue[i + 1].isLowSurrogate()) {
        result.append(c).append(AValue[i + 1]);
        ++i;
        continue;
      }
      encode = true;
    } else if (c.isLowSurrogate()) {
      encode = true;
    }
    if (encode) {
      result.append(u"_x").append(QString::number(uint(u), 16).toUpper().rightJustified(4, u'0')).append(u'_');
    } else if (u == u'_' && IsEscapeAt(AValue, i)) {
      result.append(u"_x005F_");
    } else {
      result.append(c);
    }
  }
  return result;
}

bool ThxXMLHelper::TryDecodeDateTime(QStringView AValue, TDateTime& AResult)
{
  const QStringView s = XmlTrimmed(AValue);
  qsizetype pos = 0;
  int year, month, day, hour = 0, minute = 0, second = 0;
  double fraction = 0;
  if (!Digits(s, pos, 4, 4, year) || !Expect(s, pos, u'-') || !Digits(s, pos, 2, 2, month) || !Expect(s, pos, u'-') ||
      !Digits(s, pos, 2, 2, day))
    return false;
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) return false;
  TDateTime time = 0;
  if (Expect(s, pos, u'T')) {
    if (!Digits(s, pos, 2, 2, hour) || !Expect(s, pos, u':') || !Digits(s, pos, 2, 2, minute)) return false;
    if (Expect(s, pos, u':')) {
      if (!Digits(s, pos, 2, 2, second)) return false;
      if (Expect(s, pos, u'.')) {
        double scale = 0.1;
        const qsizetype start = pos;
        while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
          fraction += (s[pos].unicode() - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return false;
      }
    }
    if (!TryEncodeTime(hour, minute, second, 0, time)) return false;
    time += fraction / 86400.0;
  }
  double offsetMinutes = 0;
  if (Expect(s, pos, u'Z')) {
  } else if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
    const int sign = s[pos] == u'-' ? -1 : 1;
    ++pos;
    int oh, om;
    if (!Digits(s, pos, 2, 2, oh) || !Expect(s, pos, u':') || !Digits(s, pos, 2, 2, om) || oh > 14 || om > 59) return false;
    offsetMinutes = sign * (oh * 60 + om);
  }
  if (pos != s.size()) return false;
  // A zone's local time is UTC plus the offset.
  AResult = ComposeDateTime(date, time) - offsetMinutes / 1440.0;
  return true;
}

TDateTime ThxXMLHelper::DecodeDateTime(QStringView AValue)
{
  TDateTime result;
  if (!TryDecodeDateTime(AValue, result))
    throw EhxConvertError(QStringLiteral("'%1' is not a valid date and time").arg(AValue));
  return result;
}

bool ThxXMLHelper::TryStrToInt(QStringView AValue, int& AResult)
{
  const QStringView s = XmlTrimmed(AValue);
  qsizetype pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) negative = s[pos++] == u'-';
  if (pos == s.size()) return false;
  qint64 value = 0;
  for (; pos < s.size(); ++pos) {
    const char16_t u = s[pos].unicode();
    if (u < '0' || u > '9') return false;
    value = value * 10 + (u - '0');
    if (value > qint64(1) << 31) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return false;
  AResult = int(value);
  return true;
}

bool ThxXMLHelper::TryStrToFloat(QStringView AValue, double& AResult)
{
  QStringView s = XmlTrimmed(AValue);
  if (s.startsWith(u'+')) s = s.mid(1);
  if (s.isEmpty() || s.size() > 400) return false;
  char buffer[401];
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    if (u >= 0x80) return false;
    buffer[i] = char(u);
  }
  double value;
  const auto [end, ec] = std::from_chars(buffer, buffer + s.size(), value);
  if (ec != std::errc() || end != buffer + s.size() || std::isnan(value)) return false;
  AResult = value;
  return true;
}

// ---------------------------------------------------------------------------------------------
// ThxXmlReader

struct ThxXmlReader::Parser {
  explicit Parser(ThxXmlReader& AOwner) : Owner(AOwner)
  {
    P = XML_ParserCreate(nullptr);
    if (!P) throw EhxXMLError(QStringLiteral("Cannot create the XML parser"));
    XML_SetUserData(P, this);
    XML_SetElementHandler(P, &Parser::OnStart, &Parser::OnEnd);
    XML_SetCharacterDataHandler(P, &Parser::OnChars);
    XML_SetEntityDeclHandler(P, &Parser::OnEntityDecl);
    XML_SetParamEntityParsing(P, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  ~Parser() { XML_ParserFree(P); }

  void Stop(const QString& AError)
  {
    if (Error.isEmpty()) Error = AError;
    XML_StopParser(P, XML_FALSE);
  }

  const QString& Intern(const char* AName)
  {
    const std::size_t length = std::strlen(AName);
    // The few names of a sheet's rows and cells come again and again: a look at the latest ones
    // is cheaper than hashing.
    for (const Recent& recent : RecentNames)
      if (recent.Key.size() == qsizetype(length) && std::memcmp(recent.Key.constData(), AName, length) == 0) return recent.Name;
    const QByteArray key = QByteArray::fromRawData(AName, qsizetype(length));
    auto it = Names.constFind(key);
    if (it == Names.constEnd()) {
      if (Names.size() >= kMaxInternedNames) {
        Scratch = QString::fromUtf8(key);
        return Scratch;
      }
      it = Names.insert(QByteArray(AName), QString::fromUtf8(key));
    }
    Recent& slot = RecentNames[NextRecent];
    NextRecent = (NextRecent + 1) % kRecentNames;
    slot.Key = it.key();
    slot.Name = *it;
    return slot.Name;
  }

  // The next free slot of the owner's queue, reset except for its string buffers.
  Node& NewNode(ThxXmlNodeType AType)
  {
    ThxXmlReader& owner = Owner;
    if (owner.FCount == owner.FQueue.size()) owner.FQueue.emplace_back();
    Node& node = owner.FQueue[owner.FCount++];
    node.Type = AType;
    node.AttributeCount = 0;
    node.Depth = Depth;
    node.Empty = false;
    node.Preserve = false;
    return node;
  }

  void FlushText()
  {
    if (Text.isEmpty()) return;
    const bool preserve = !Preserve.empty() && Preserve.back();
    if (preserve || !IsXmlSpaceOnly(Text)) {
      Node& node = NewNode(xntText);
      AssignUtf8(node.Text, Text.constData(), Text.size());
      node.Preserve = preserve;
    }
    Text.truncate(0);  // keeps the buffer
  }

  static void XMLCALL OnStart(void* AData, const XML_Char* AName, const XML_Char** AAttributes)
  {
    Parser& self = *static_cast<Parser*>(AData);
    try {
      self.FlushText();
      Node& node = self.NewNode(xntElement);
      AssignShared(node.Name, self.Intern(AName));
      bool preserve = !self.Preserve.empty() && self.Preserve.back();
      for (const XML_Char** a = AAttributes; *a; a += 2) {
        if (std::size_t(node.AttributeCount) == node.Attributes.size()) node.Attributes.emplace_back();
        auto& [name, value] = node.Attributes[std::size_t(node.AttributeCount++)];
        AssignShared(name, self.Intern(a[0]));
        AssignUtf8(value, a[1], qsizetype(std::strlen(a[1])));
        if (std::strcmp(a[0], "xml:space") == 0) {
          if (std::strcmp(a[1], "preserve") == 0) preserve = true;
          else if (std::strcmp(a[1], "default") == 0) preserve = false;
        }
      }
      node.Preserve = preserve;
      self.Preserve.push_back(preserve);
      ++self.Depth;
    } catch (...) {
      self.Stop(QStringLiteral("Out of memory while reading XML"));
    }
  }

  static void XMLCALL OnEnd(void* AData, const XML_Char* AName)
  {
    Parser& self = *static_cast<Parser*>(AData);
    try {
      self.FlushText();
      --self.Depth;
      self.Preserve.pop_back();
      ThxXmlReader& owner = self.Owner;
      // An empty-element tag ends with no bytes of its own; its start is still the last node.
      if (XML_GetCurrentByteCount(self.P) == 0 && owner.FCount > owner.FHead) {
        Node& last = owner.FQueue[owner.FCount - 1];
        if (last.Type == xntElement && last.Depth == self.Depth) {
          last.Empty = true;
          return;
        }
      }
      Node& node = self.NewNode(xntEndElement);
      AssignShared(node.Name, self.Intern(AName));
    } catch (...) {
      self.Stop(QStringLiteral("Out of memory while reading XML"));
    }
  }

  static void XMLCALL OnChars(void* AData, const XML_Char* AText, int ALength)
  {
    Parser& self = *static_cast<Parser*>(AData);
    try {
      self.Text.append(AText, ALength);
    } catch (...) {
      self.Stop(QStringLiteral("Out of memory while reading XML"));
    }
  }

  static void XMLCALL OnEntityDecl(void* AData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*)
  {
    static_cast<Parser*>(AData)->Stop(QStringLiteral("The XML document declares entities, which are not allowed"));
  }

  ThxXmlReader& Owner;
  XML_Parser P;
  QByteArray Buffer;
  QByteArray Text;
  std::vector<bool> Preserve;
  int Depth = 0;
  QString Error;
  bool Done = false;
  QHash<QByteArray, QString> Names;
  QString Scratch;
  struct Recent {
    QByteArray Key;
    QString Name;  // shares the interned text
  };
  static constexpr int kRecentNames = 8;
  Recent RecentNames[kRecentNames];
  int NextRecent = 0;
};

ThxXmlReader::ThxXmlReader(hxStream& AStream) : FStream(AStream), FParser(std::make_unique<Parser>(*this)) {}

ThxXmlReader::~ThxXmlReader() = default;

bool ThxXmlReader::Fill()
{
  Parser& p = *FParser;
  // Small parts get a buffer of their size.
  if (p.Buffer.isEmpty() && !p.Done) p.Buffer.resize(qsizetype(std::min<qint64>(kChunkSize, FStream.Remaining() + 1)));
  if (FHead == FCount) FHead = FCount = 0;  // every slot is free again
  while (FHead == FCount && !p.Done) {
    const qint64 n = FStream.Read(p.Buffer.data(), p.Buffer.size());
    const bool last = n <= 0;
    if (XML_Parse(p.P, p.Buffer.constData(), last ? 0 : int(n), last) != XML_STATUS_OK) {
      if (!p.Error.isEmpty()) throw EhxXMLError(p.Error);
      throw EhxXMLError(QStringLiteral("XML error at line %1, column %2: %3")
                            .arg(XML_GetCurrentLineNumber(p.P))
                            .arg(XML_GetCurrentColumnNumber(p.P) + 1)
                            .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p.P)))));
    }
    if (last) {
      p.FlushText();
      p.Done = true;
    }
  }
  return FHead < FCount;
}

bool ThxXmlReader::Read()
{
  if (!Fill()) {
    FNode = Node();
    return false;
  }
  // The slot takes the previous node's buffers for reuse.
  std::swap(FNode, FQueue[FHead++]);
  return true;
}

const std::pair<QString, QString>& ThxXmlReader::Attribute(int AIndex) const
{
  if (AIndex < 0 || AIndex >= FNode.AttributeCount) throw EhxXMLError(QStringLiteral("Attribute index %1 out of bounds").arg(AIndex));
  return FNode.Attributes[std::size_t(AIndex)];
}

QStringView ThxXmlReader::Prefix() const
{
  const QString& name = Name();
  const qsizetype colon = name.indexOf(u':');
  return colon < 0 ? QStringView() : QStringView(name).left(colon);
}

QStringView ThxXmlReader::LocalName() const
{
  const QString& name = Name();
  const qsizetype colon = name.indexOf(u':');
  return QStringView(name).mid(colon + 1);
}

bool ThxXmlReader::TryGetAttributeView(QStringView AName, QStringView& AValue) const
{
  for (int i = 0; i < FNode.AttributeCount; ++i) {
    const auto& [name, value] = FNode.Attributes[std::size_t(i)];
    if (name == AName) {
      AValue = value;
      return true;
    }
  }
  return false;
}

bool ThxXmlReader::TryGetAttribute(QStringView AName, QString& AValue) const
{
  QStringView value;
  if (!TryGetAttributeView(AName, value)) return false;
  AValue = value.toString();
  return true;
}

bool ThxXmlReader::TryGetAttribute(QStringView APrefix, QStringView ALocalName, QStringView, QString& AValue) const
{
  if (APrefix.isEmpty()) return TryGetAttribute(ALocalName, AValue);
  for (int i = 0; i < FNode.AttributeCount; ++i) {
    const auto& [name, value] = FNode.Attributes[std::size_t(i)];
    if (name.size() == APrefix.size() + 1 + ALocalName.size() && name.startsWith(APrefix) && name[APrefix.size()] == u':' &&
        name.endsWith(ALocalName)) {
      AValue = value;
      return true;
    }
  }
  return false;
}

QString ThxXmlReader::GetAttribute(QStringView AName) const
{
  QString value;
  TryGetAttribute(AName, value);
  return value;
}

QString ThxXmlReader::GetAttribute(QStringView APrefix, QStringView ALocalName, QStringView ANamespaceURI) const
{
  QString value;
  TryGetAttribute(APrefix, ALocalName, ANamespaceURI, value);
  return value;
}

int ThxXmlReader::GetAttributeAsInteger(QStringView AName, int ADefault) const
{
  QStringView text;
  int value;
  return TryGetAttributeView(AName, text) && ThxXMLHelper::TryStrToInt(text, value) ? value : ADefault;
}

bool ThxXmlReader::GetAttributeAsBoolean(QStringView AName, bool ADefault) const
{
  QStringView text;
  if (!TryGetAttributeView(AName, text)) return ADefault;
  int value;
  if (ThxXMLHelper::TryStrToInt(text, value)) return value != 0;
  return XmlTrimmed(text).compare(u"true", Qt::CaseInsensitive) == 0;
}

ThxXMLDefaultBoolean ThxXmlReader::GetAttributeAsDefaultBoolean(QStringView AName) const
{
  QStringView text;
  if (!TryGetAttributeView(AName, text)) return xdbDefault;
  return GetAttributeAsBoolean(AName) ? xdbTrue : xdbFalse;
}

double ThxXmlReader::GetAttributeAsFloat(QStringView AName, double ADefault) const
{
  QStringView text;
  double value;
  return TryGetAttributeView(AName, text) && ThxXMLHelper::TryStrToFloat(text, value) ? value : ADefault;
}

QString ThxXmlReader::ReadElementText()
{
  if (FNode.Type != xntElement) throw EhxXMLError(QStringLiteral("The XML reader is not on an element"));
  if (FNode.Empty) return QString();
  const int depth = FNode.Depth;
  const bool preserve = FNode.Preserve;
  QString text;
  while (Read()) {
    if (FNode.Type == xntText) text += FNode.Text;
    else if (FNode.Type == xntEndElement && FNode.Depth == depth) break;
  }
  return preserve ? text : XmlTrimmed(text).toString();
}

void ThxXmlReader::Skip()
{
  if (FNode.Type != xntElement || FNode.Empty) return;
  const int depth = FNode.Depth;
  while (Read())
    if (FNode.Type == xntEndElement && FNode.Depth == depth) break;
}

// ---------------------------------------------------------------------------------------------
// Node handlers

void ThxXMLNodeHandlers::Add(const QString& AName, CreateFunc AFunc)
{
  FItems.insert(AName, std::move(AFunc));
}

void ThxXMLNodeHandlers::Add(const QString& APrefix, const QString& ALocalName, CreateFunc AFunc)
{
  Add(APrefix.isEmpty() ? ALocalName : APrefix + u':' + ALocalName, std::move(AFunc));
}

void ThxXMLNodeHandlers::AddText(const QString& AName, TextProc AProc, bool ARaw)
{
  Add(AName, CreateFunc([AProc = std::move(AProc), ARaw](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
        return new ThxXMLTextNodeHandler(AParent, AProc, ARaw);
      }));
}

ThxXMLNodeHandler* ThxXMLNodeHandlers::CreateHandler(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) const
{
  auto it = FItems.constFind(AReader.Name());
  if (it == FItems.constEnd() && !AReader.Prefix().isEmpty()) it = FItems.constFind(AReader.LocalName().toString());
  return it == FItems.constEnd() ? nullptr : (*it)(AParent, AReader);
}

ThxXMLNodeHandler::~ThxXMLNodeHandler() = default;

void ThxXMLNodeHandler::Release()
{
  if (--FRefCount == 0) delete this;
}

void ThxXMLNodeHandler::Destroy()
{
  if (FRefCount > 0) throw EhxXMLError(QStringLiteral("You cannot destroy the Handler that has references!"));
  delete this;
}

ThxXMLNodeHandlers& ThxXMLNodeHandler::Handlers()
{
  if (!FHandlers) FHandlers = std::make_unique<ThxXMLNodeHandlers>();
  return *FHandlers;
}

ThxXMLNodeHandler* ThxXMLNodeHandler::CreateHandler(ThxXmlReader& AReader)
{
  return FHandlers ? FHandlers->CreateHandler(this, AReader) : nullptr;
}

void ThxXMLNodeHandlerStack::Push(ThxXMLNodeHandler* AHandler)
{
  if (!AHandler) throw EhxXMLError(QStringLiteral("No handler to push"));
  FItems.reserve(FItems.size() + 1);
  AHandler->AddRef();
  FItems.push_back(AHandler);
}

ThxXMLNodeHandler* ThxXMLNodeHandlerStack::Peek() const
{
  if (FItems.empty()) throw EhxXMLError(QStringLiteral("Stack is empty"));
  return FItems.back();
}

void ThxXMLNodeHandlerStack::Pop()
{
  if (FItems.empty()) throw EhxXMLError(QStringLiteral("Stack is empty"));
  ThxXMLNodeHandler* handler = FItems.back();
  FItems.pop_back();
  handler->Release();
}

void ThxXMLNodeHandlerStack::Clear()
{
  while (!FItems.empty()) {
    ThxXMLNodeHandler* handler = FItems.back();
    FItems.pop_back();
    handler->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// ThxXMLDocumentHandler

ThxXMLDocumentHandler::ThxXMLDocumentHandler(hxStream& AStream) : FStream(AStream), FRoot(new ThxXMLNodeHandler()) {}

ThxXMLDocumentHandler::ThxXMLDocumentHandler(std::unique_ptr<hxStream> AStream)
  : FOwnedStream(std::move(AStream)),
    FStream(FOwnedStream ? *FOwnedStream : throw EhxXMLError(QStringLiteral("No stream to read XML from"))),
    FRoot(new ThxXMLNodeHandler())
{
}

ThxXMLDocumentHandler::~ThxXMLDocumentHandler() = default;

ThxXMLNodeHandlers& ThxXMLDocumentHandler::Handlers()
{
  return FRoot->Handlers();
}

void ThxXMLDocumentHandler::Run()
{
  ThxXmlReader reader(FStream);
  ThxXMLNodeHandlerStack stack;
  stack.Push(FRoot.Get());
  int skipped = 0;  // open elements of a skipped subtree
  while (reader.Read()) {
    const bool root = FSkipRootElement && reader.Depth() == 0;
    switch (reader.NodeType()) {
      case xntElement: {
        if (skipped > 0) {
          if (!reader.IsEmptyElement()) ++skipped;
          break;
        }
        if (root) break;
        ThxXMLNodeHandler* child = stack.Peek()->CreateHandler(reader);
        if (!child) {
          if (!reader.IsEmptyElement()) skipped = 1;
          break;
        }
        stack.Push(child);
        child->OnAttributes(reader);
        if (reader.IsEmptyElement()) {
          child->OnEnd();
          stack.Pop();
        }
        break;
      }
      case xntEndElement:
        if (skipped > 0) {
          --skipped;
          break;
        }
        if (root) break;
        stack.Peek()->OnEnd();
        stack.Pop();
        break;
      case xntText:
        if (skipped == 0) stack.Peek()->OnText(reader);
        break;
      case xntNone:
        break;
    }
  }
}
