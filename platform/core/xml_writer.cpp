#include "platform/core/xml_writer.h"

#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"

#include <charconv>
#include <cmath>

namespace {

constexpr qsizetype kFlushSize = 0x10000;


// Characters that XML 1.0 cannot hold at all (tab, LF and CR can be held).
bool IsInvalidXmlChar(QStringView s, qsizetype i)
{
  const char16_t u = s[i].unicode();
  if (u < 0x20) return u != 0x09 && u != 0x0A && u != 0x0D;
  if (u == 0xFFFE || u == 0xFFFF) return true;
  if (QChar::isHighSurrogate(u)) return !(i + 1 < s.size() && s[i + 1].isLowSurrogate());
  if (QChar::isLowSurrogate(u)) return !(i > 0 && s[i - 1].isHighSurrogate());
  return false;
}

QString Hex4(char16_t u) { return QString::number(uint(u), 16).toUpper().rightJustified(4, u'0'); }

// Appends the text as UTF-8; plain ASCII, what names, indents and most values are, is copied
// without a converter.
void AppendUtf8(QByteArray& ABuffer, QStringView AText)
{
  const char16_t* chars = AText.utf16();
  const qsizetype count = AText.size();
  qsizetype ascii = 0;
  while (ascii < count && chars[ascii] < 0x80) ++ascii;
  if (ascii < count) {
    ABuffer += AText.toUtf8();
    return;
  }
  const qsizetype start = ABuffer.size();
  ABuffer.resize(start + count);
  char* out = ABuffer.data() + start;
  for (qsizetype i = 0; i < count; ++i) out[i] = char(chars[i]);
}

// Whether the text goes out unchanged: no markup character, nothing below U+0020 (tab, LF and CR
// included, which attributes and the "_xHHHH_" convention encode), no underscore (which that
// convention may escape) and nothing at or above the surrogates.
bool IsPlainXmlText(QStringView AText)
{
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u >= 0xD800 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'_') return false;
  }
  return true;
}

}  // namespace

ThxXmlWriter::ThxXmlWriter(hxStream& AStream, const ThxXmlWriterSettings& ASettings) : FStream(AStream), FSettings(ASettings) {}

ThxXmlWriter::~ThxXmlWriter()
{
  try {
    Flush();
  } catch (...) {
  }
}

QString ThxXmlWriter::FloatToText(double AValue)
{
  if (std::isnan(AValue)) return QStringLiteral("NaN");
  if (std::isinf(AValue)) return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString ThxXmlWriter::SingleToText(float AValue)
{
  if (std::isnan(AValue)) return QStringLiteral("NaN");
  if (std::isinf(AValue)) return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

void ThxXmlWriter::FlushIfFull()
{
  if (FBuffer.size() >= kFlushSize) Flush();
}

void ThxXmlWriter::Flush()
{
  if (FBuffer.isEmpty()) return;
  const QByteArray data = std::move(FBuffer);
  // A fresh block of the usual size: the next piece grows without copying.
  FBuffer = QByteArray();
  FBuffer.reserve(kFlushSize + kFlushSize / 4);
  FStream.WriteBuffer(data);
}

void ThxXmlWriter::NewLine(int ADepth)
{
  AppendUtf8(FBuffer, FSettings.NewLineChars);
  for (int i = 0; i < ADepth; ++i) AppendUtf8(FBuffer, FSettings.IndentChars);
}

// Closes an open start tag before content.
void ThxXmlWriter::BeginContent()
{
  if (FStartTagOpen) {
    AppendRaw(">");
    FStartTagOpen = false;
  }
}

void ThxXmlWriter::CheckStartTag() const
{
  if (!FStartTagOpen) throw EhxXMLError(QStringLiteral("An XML attribute can only follow a start element"));
}

QString ThxXmlWriter::NamespaceOf(const QString& APrefix) const
{
  for (auto it = FNamespaces.rbegin(); it != FNamespaces.rend(); ++it)
    if (it->first == APrefix) return it->second;
  return QString();
}

void ThxXmlWriter::DeclareIfNeeded(const QString& APrefix, const QString& ANamespace)
{
  if (ANamespace.isEmpty() || APrefix == u"xml" || APrefix == u"xmlns" || NamespaceOf(APrefix) == ANamespace) return;
  FNamespaces.emplace_back(APrefix, ANamespace);
  WriteAttributeText(APrefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + APrefix, ANamespace);
}

void ThxXmlWriter::WriteStartElement(const QString& ALocalName)
{
  WriteStartElement(QString(), ALocalName, QString());
}

void ThxXmlWriter::WriteStartElement(const QString& APrefix, const QString& ALocalName, const QString& ANamespace)
{
  if (ALocalName.isEmpty()) throw EhxXMLError(QStringLiteral("An XML element needs a name"));
  if (!FStarted) {
    FStarted = true;
    if (!FSettings.OmitXmlDeclaration) {
      AppendRaw("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
      if (FSettings.Indent) AppendUtf8(FBuffer, FSettings.NewLineChars);
    }
  }
  BeginContent();
  if (!FElements.empty()) {
    Element& parent = FElements.back();
    if (FSettings.Indent && !parent.HasText) NewLine(int(FElements.size()));
    parent.HasChildren = true;
  }
  Element element;
  element.Name = APrefix.isEmpty() ? ALocalName : APrefix + u':' + ALocalName;
  element.NamespaceMark = qsizetype(FNamespaces.size());
  AppendRaw("<");
  AppendUtf8(FBuffer, element.Name);
  FElements.push_back(std::move(element));
  FStartTagOpen = true;
  FSpacePreserveWritten = false;
  DeclareIfNeeded(APrefix, ANamespace);
  FlushIfFull();
}

void ThxXmlWriter::WriteAttributeText(const QString& AName, const QString& AValue)
{
  CheckStartTag();
  AppendRaw(" ");
  AppendUtf8(FBuffer, AName);
  AppendRaw("=\"");
  AppendEscaped(AValue, true);
  AppendRaw("\"");
}

void ThxXmlWriter::WriteAttributeString(const QString& ALocalName, const QString& AValue)
{
  WriteAttributeString(QString(), ALocalName, QString(), AValue);
}

void ThxXmlWriter::WriteAttributeString(const QString& APrefix, const QString& ALocalName, const QString& ANamespace,
                                        const QString& AValue)
{
  CheckStartTag();
  if (APrefix.isEmpty() && ALocalName == u"xmlns") {
    FNamespaces.emplace_back(QString(), AValue);
  } else if (APrefix == u"xmlns") {
    FNamespaces.emplace_back(ALocalName, AValue);
  } else if (!APrefix.isEmpty()) {
    DeclareIfNeeded(APrefix, ANamespace);
  }
  if ((APrefix == u"xml" && ALocalName == u"space") || (APrefix.isEmpty() && ALocalName == u"xml:space")) FSpacePreserveWritten = true;
  WriteAttributeText(APrefix.isEmpty() ? ALocalName : APrefix + u':' + ALocalName, AValue);
}

void ThxXmlWriter::WriteAttributeInteger(const QString& ALocalName, qint64 AValue)
{
  WriteAttributeString(ALocalName, QString::number(AValue));
}

void ThxXmlWriter::WriteAttributeBoolean(const QString& ALocalName, bool AValue)
{
  WriteAttributeString(ALocalName, AValue ? QStringLiteral("true") : QStringLiteral("false"));
}

void ThxXmlWriter::WriteAttributeFloat(const QString& ALocalName, double AValue)
{
  WriteAttributeString(ALocalName, FloatToText(AValue));
}

void ThxXmlWriter::WriteAttributeSingle(const QString& ALocalName, float AValue)
{
  WriteAttributeString(ALocalName, SingleToText(AValue));
}

void ThxXmlWriter::AppendEscaped(QStringView AText, bool AAttribute)
{
  if (IsPlainXmlText(AText)) {
    AppendUtf8(FBuffer, AText);
    return;
  }
  const bool encode = FSettings.EncodeInvalidXmlCharAsUCS2;
  QString out;
  out.reserve(AText.size() + 8);
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    const char16_t u = c.unicode();
    switch (u) {
      case u'&': out += u"&amp;"; continue;
      case u'<': out += u"&lt;"; continue;
      case u'>': out += u"&gt;"; continue;
      case u'"':
        if (AAttribute) {
          out += u"&quot;";
          continue;
        }
        break;
      default: break;
    }
    if (encode && !AAttribute) {
      // Element text: the "_xHHHH_" convention for control characters and the invalid ones.
      if (ThxXMLHelper::IsEncodedCharAt(AText, i)) {
        out += QStringLiteral("_x") + Hex4(u) + u'_';
        continue;
      }
      if (u == u'_' && ThxXMLHelper::IsUnderscoreEscapedAt(AText, i)) {
        out += u"_x005F_";
        continue;
      }
    } else if (u == 0x09 || u == 0x0A || u == 0x0D) {
      if (AAttribute || u == 0x0D) {
        out += QStringLiteral("&#") + QString::number(uint(u)) + u';';
        continue;
      }
    } else if (IsInvalidXmlChar(AText, i)) {
      if (encode) {
        out += QStringLiteral("_x") + Hex4(u) + u'_';
        continue;
      }
      if (FSettings.CheckCharacters)
        throw EhxXMLError(QStringLiteral("The character U+%1 cannot be written to XML").arg(Hex4(u)));
    }
    out += c;
  }
  AppendUtf8(FBuffer, out);
}

void ThxXmlWriter::WriteString(const QString& AText)
{
  if (FElements.empty()) throw EhxXMLError(QStringLiteral("XML text can only be written inside an element"));
  if (AText.isEmpty()) return;
  if (FStartTagOpen && !FSpacePreserveWritten && (hxIsXmlSpace(AText.front()) || hxIsXmlSpace(AText.back()))) {
    AppendRaw(" xml:space=\"preserve\"");
    FSpacePreserveWritten = true;
  }
  BeginContent();
  FElements.back().HasText = true;
  AppendEscaped(AText, false);
  FlushIfFull();
}

void ThxXmlWriter::WriteElementString(const QString& ALocalName, const QString& AValue)
{
  WriteStartElement(ALocalName);
  WriteString(AValue);
  WriteEndElement();
}

void ThxXmlWriter::WriteEndElement()
{
  if (FElements.empty()) throw EhxXMLError(QStringLiteral("No XML element to end"));
  const Element element = std::move(FElements.back());
  FElements.pop_back();
  FNamespaces.resize(size_t(element.NamespaceMark));
  if (FStartTagOpen) {
    AppendRaw("/>");
    FStartTagOpen = false;
  } else {
    if (FSettings.Indent && element.HasChildren && !element.HasText) NewLine(int(FElements.size()));
    AppendRaw("</");
    AppendUtf8(FBuffer, element.Name);
    AppendRaw(">");
  }
  FlushIfFull();
}

void ThxXmlWriter::WriteEndDocument()
{
  while (!FElements.empty()) WriteEndElement();
  Flush();
}
