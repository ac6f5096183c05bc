/*
 * Turns calls for elements, attributes and text into UTF-8 bytes collected in FBuffer, which goes
 * to the stream once it has filled up, on Flush and on destruction. A start tag stays open after
 * WriteStartElement so that attributes and namespace declarations can still join it; the next text
 * or child closes it with ">", and WriteEndElement with "/>" if nothing came between. FElements is
 * the stack of open elements, and FNamespaces the stack of their declarations, cut back as each
 * element ends.
 */
#include "platform/core/xml_writer.h"

#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A threshold and not a limit: it is checked after a whole start element, text or end element, so
// one long text can take the buffer far beyond it.
constexpr qsizetype kFlushSize = 0x10000;


// Characters that XML 1.0 cannot hold at all (tab, LF and CR can be held).
bool IsInvalidXmlChar(QStringView s, qsizetype i)
{
  const char16_t u = s[i].unicode();
  if (u < 0x20) return u != 0x09 && u != 0x0A && u != 0x0D;
  if (u == 0xFFFE || u == 0xFFFF) return true;
  // Both halves of a proper pair count as valid, since the caller steps through single UTF-16
  // units and asks about each half by itself.
  if (QChar::isHighSurrogate(u)) return !(i + 1 < s.size() && s[i + 1].isLowSurrogate());
  if (QChar::isLowSurrogate(u)) return !(i > 0 && s[i - 1].isHighSurrogate());
  return false;
}

QString Hex4(char16_t u) { return QString::number(uint(u), 16).toUpper().rightJustified(4, u'0'); }

}  // namespace

ThxXmlWriter::ThxXmlWriter(hxStream& AStream, const ThxXmlWriterSettings& ASettings) : FStream(AStream), FSettings(ASettings) {}

ThxXmlWriter::~ThxXmlWriter()
{
  // An exception that left a destructor would end the program.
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
  // Without a precision, to_chars gives the shortest digits that read back as the same value,
  // whatever the locale.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString ThxXmlWriter::SingleToText(float AValue)
{
  if (std::isnan(AValue)) return QStringLiteral("NaN");
  if (std::isinf(AValue)) return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  char buffer[64];
  // The float overload matters here: widened to double, 0.1f would come out as 0.10000000149011612
  // and not as 0.1.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

void ThxXmlWriter::FlushIfFull()
{
  if (FBufferUsed >= kFlushSize) Flush();
}

void ThxXmlWriter::Flush()
{
  if (FBufferUsed == 0) return;
  const qsizetype count = FBufferUsed;
  // Cleared before the write, so that when WriteBuffer throws, the destructor's Flush finds
  // nothing and does not send the same bytes again.
  FBufferUsed = 0;
  FStream.WriteBuffer(FBuffer.constData(), count);
}

// FBuffer's size is the room there is, and FBufferUsed the part that is filled. A first request
// for 10 bytes makes room for 1024, the next growth for 2048, or for more if one request needs it.
void ThxXmlWriter::Grow(qsizetype ACount)
{
  // Doubles from a small start, so that a writer of a short document holds little.
  FBuffer.resize(std::max(FBufferUsed + ACount, std::max<qsizetype>(FBuffer.size() * 2, 0x400)));
}

void ThxXmlWriter::NewLine(int ADepth)
{
  Append(FSettings.NewLineChars);
  for (int i = 0; i < ADepth; ++i) Append(FSettings.IndentChars);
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
  // Searched from the innermost declaration outwards, so that a prefix declared again on a nested
  // element hides the outer one.
  for (auto it = FNamespaces.rbegin(); it != FNamespaces.rend(); ++it)
    if (it->first == APrefix) return it->second;
  return QString();
}

void ThxXmlWriter::DeclareIfNeeded(const QString& APrefix, const QString& ANamespace)
{
  // The prefixes xml and xmlns are bound by the XML namespaces standard itself and need no
  // declaration.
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
      if (FSettings.Indent) Append(FSettings.NewLineChars);
    }
  }
  // The parent's start tag has to be closed before any line break or child goes out.
  BeginContent();
  if (!FElements.empty()) {
    Element& parent = FElements.back();
    // The new element is not on the stack yet, so the size is its depth: a child of the root gets
    // one indent.
    if (FSettings.Indent && !parent.HasText) NewLine(int(FElements.size()));
    parent.HasChildren = true;
  }
  Element element;
  element.Name = APrefix.isEmpty() ? ALocalName : APrefix + u':' + ALocalName;
  // Taken before DeclareIfNeeded, so that the element's own declarations lie above the mark and go
  // when it ends.
  element.NamespaceMark = qsizetype(FNamespaces.size());
  AppendRaw("<");
  Append(element.Name);
  FElements.push_back(std::move(element));
  FStartTagOpen = true;
  FSpacePreserveWritten = false;
  // Comes after FStartTagOpen is set, because the declaration is written as an attribute and
  // CheckStartTag would refuse it otherwise.
  DeclareIfNeeded(APrefix, ANamespace);
  FlushIfFull();
}

void ThxXmlWriter::WriteAttributeText(const QString& AName, const QString& AValue)
{
  CheckStartTag();
  AppendRaw(" ");
  Append(AName);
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
  // Declarations written by hand are recorded too, so that a later element or attribute with that
  // prefix and namespace does not declare it again.
  if (APrefix.isEmpty() && ALocalName == u"xmlns") {
    FNamespaces.emplace_back(QString(), AValue);
  } else if (APrefix == u"xmlns") {
    FNamespaces.emplace_back(ALocalName, AValue);
  } else if (!APrefix.isEmpty()) {
    DeclareIfNeeded(APrefix, ANamespace);
  }
  // Noted in either spelling, since WriteString would otherwise add a second xml:space, and a
  // repeated attribute makes the document ill-formed.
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

void ThxXmlWriter::Append(QStringView AText)
{
  // Three bytes per UTF-16 unit is the worst case (a surrogate pair takes four for two units), so
  // the loop can write without checking for room.
  char* const start = Reserve(AText.size() * 3);
  char* out = start;
  const char16_t* p = AText.utf16();
  const char16_t* const end = p + AText.size();
  while (p < end) {
    const char16_t u = *p++;
    if (u < 0x80) {
      *out++ = char(u);
    } else if (u < 0x800) {
      *out++ = char(0xC0 | (u >> 6));
      *out++ = char(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
      // U+1F600, stored as D83D DE00, becomes the four bytes F0 9F 98 80.
      const char32_t code = QChar::surrogateToUcs4(u, *p++);
      *out++ = char(0xF0 | (code >> 18));
      *out++ = char(0x80 | ((code >> 12) & 0x3F));
      *out++ = char(0x80 | ((code >> 6) & 0x3F));
      *out++ = char(0x80 | (code & 0x3F));
    } else if (QChar::isSurrogate(u)) {
      // An unpaired surrogate has no UTF-8 form: "?", as Qt's codec writes it.
      *out++ = '?';
    } else {
      *out++ = char(0xE0 | (u >> 12));
      *out++ = char(0x80 | ((u >> 6) & 0x3F));
      *out++ = char(0x80 | (u & 0x3F));
    }
  }
  FBufferUsed += out - start;
}

void ThxXmlWriter::AppendEscaped(QStringView AText, bool AAttribute)
{
  const bool encode = FSettings.EncodeInvalidXmlCharAsUCS2;
  const qsizetype size = AText.size();
  qsizetype plain = 0;  // start of the run of characters written as they are
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t u = AText[i].unicode();
    // Printable ASCII other than the markup characters and the underscore is always written as it is.
    if (u >= 0x20 && u < 0x7F && u != u'&' && u != u'<' && u != u'>' && u != u'"' && u != u'_') continue;
    // Nothing in this range needs escaping; surrogates and what follows them go on to the validity
    // checks.
    if (u >= 0x80 && u < 0xD800) continue;
    const char* entity = nullptr;
    switch (u) {
      case u'&': entity = "&amp;"; break;
      case u'<': entity = "&lt;"; break;
      case u'>': entity = "&gt;"; break;
      case u'"':
        if (AAttribute) entity = "&quot;";
        break;
      default: break;
    }
    QString replacement;
    if (!entity) {
      if (encode && !AAttribute) {
        // Element text: the "_xHHHH_" convention for control characters and the invalid ones.
        if (ThxXMLHelper::IsEncodedCharAt(AText, i)) replacement = QStringLiteral("_x") + Hex4(u) + u'_';
        else if (u == u'_' && ThxXMLHelper::IsUnderscoreEscapedAt(AText, i)) entity = "_x005F_";
        else if (u == 0x0D) entity = "&#13;";
      } else if (u == 0x09 || u == 0x0A || u == 0x0D) {
        // A parser turns a literal tab or line break in an attribute value into a space, so there
        // they become "&#9;", "&#10;" and "&#13;"; in text only CR needs this.
        if (AAttribute || u == 0x0D) replacement = QStringLiteral("&#") + QString::number(uint(u)) + u';';
      } else if (IsInvalidXmlChar(AText, i)) {
        // Encoding takes precedence over CheckCharacters. With both off the character stays in the
        // plain run.
        if (encode) replacement = QStringLiteral("_x") + Hex4(u) + u'_';
        else if (FSettings.CheckCharacters)
          throw EhxXMLError(QStringLiteral("The character U+%1 cannot be written to XML").arg(Hex4(u)));
      }
      if (!entity && replacement.isEmpty()) continue;
    }
    // For "a<b" this writes "a" at i = 1, then "&lt;" follows and plain becomes 2; the "b" is
    // written after the loop.
    if (i > plain) Append(AText.sliced(plain, i - plain));
    if (entity) AppendRaw(entity);
    else Append(replacement);
    plain = i + 1;
  }
  if (size > plain) Append(plain == 0 ? AText : AText.sliced(plain));
}

void ThxXmlWriter::WriteString(QStringView AText)
{
  if (FElements.empty()) throw EhxXMLError(QStringLiteral("XML text can only be written inside an element"));
  // Returns before the start tag is closed, so an element given only empty text still ends as
  // <name/>.
  if (AText.isEmpty()) return;
  // Tabs and line ends are kept as they are in text that preserves its white space.
  if (FStartTagOpen && !FSpacePreserveWritten &&
      (hxIsXmlSpace(AText.front()) || hxIsXmlSpace(AText.back()) ||
       (FSettings.EncodeInvalidXmlCharAsUCS2 && std::any_of(AText.begin(), AText.end(), [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; })))) {
    // Possible only while the start tag is open, hence before BeginContent; text that follows
    // earlier content cannot add it any more.
    AppendRaw(" xml:space=\"preserve\"");
    FSpacePreserveWritten = true;
  }
  BeginContent();
  // From here on no line break is put before a child or the end tag, as it would become part of
  // the text.
  FElements.back().HasText = true;
  AppendEscaped(AText, false);
  FlushIfFull();
}

void ThxXmlWriter::WriteElementString(const QString& ALocalName, QStringView AValue)
{
  WriteStartElement(ALocalName);
  WriteString(AValue);
  WriteEndElement();
}

void ThxXmlWriter::WriteEndElement()
{
  if (FElements.empty()) throw EhxXMLError(QStringLiteral("No XML element to end"));
  // Moved out before the pop because the name and flags are still needed for the end tag.
  const Element element = std::move(FElements.back());
  FElements.pop_back();
  FNamespaces.resize(size_t(element.NamespaceMark));
  if (FStartTagOpen) {
    AppendRaw("/>");
    FStartTagOpen = false;
  } else {
    // With the element already popped, the size is its own depth, so the end tag lines up with its
    // start tag.
    if (FSettings.Indent && element.HasChildren && !element.HasText) NewLine(int(FElements.size()));
    AppendRaw("</");
    Append(element.Name);
    AppendRaw(">");
  }
  FlushIfFull();
}

void ThxXmlWriter::WriteEndDocument()
{
  while (!FElements.empty()) WriteEndElement();
  // A write error reaches the caller from here, unlike one in the destructor.
  Flush();
}
