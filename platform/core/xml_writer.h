// The XML writer: writes a document as UTF-8 straight into a stream, element by element, without
// building it in memory.
//
// Text and attribute values are escaped. With EncodeInvalidXmlCharAsUCS2 element text follows the
// "_xHHHH_" convention of the workbook formats (ThxXMLHelper::EncodeString): every character that
// XML cannot hold (below U+0020 but tab, CR and LF; U+FFFE, U+FFFF and unpaired surrogates) becomes
// "_x", four upper-case hexadecimal digits and "_", and an underscore that would start a run of that
// shape in what is written has itself written as "_x005F_", so that any text reads back as it was;
// tab, CR and LF are written as characters, and their text gets xml:space="preserve". Without it,
// CheckCharacters refuses characters that XML cannot hold. Either way CR is written as a character
// reference so that it survives line-end normalisation.
// Text that begins or ends with white space gives its element xml:space="preserve" while the start
// tag is still open.
#pragma once

#include "platform/core/hx_exception.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <utility>
#include <vector>

class hxStream;

struct ThxXmlWriterSettings {
  // Child elements on lines of their own, indented per level; an element that holds text keeps its
  // content on one line.
  bool Indent = true;
  QString IndentChars = QStringLiteral("  ");
  QString NewLineChars = QStringLiteral("\r\n");
  // Without it the declaration <?xml version="1.0" encoding="utf-8"?> comes before the first element.
  bool OmitXmlDeclaration = false;
  bool CheckCharacters = true;
  bool EncodeInvalidXmlCharAsUCS2 = false;
};

class ThxXmlWriter {
public:
  // Writes into AStream (not owned; it must outlive the writer) at its position.
  explicit ThxXmlWriter(hxStream& AStream, const ThxXmlWriterSettings& ASettings = ThxXmlWriterSettings());
  // Flushes; write errors are swallowed here, so callers that must know call Flush themselves.
  ~ThxXmlWriter();
  ThxXmlWriter(const ThxXmlWriter&) = delete;
  ThxXmlWriter& operator=(const ThxXmlWriter&) = delete;

  const ThxXmlWriterSettings& Settings() const { return FSettings; }

  void WriteStartElement(const QString& ALocalName);
  // With a prefix the element is written as prefix:local; a namespace that is not yet declared for
  // the prefix in scope is declared on the element.
  void WriteStartElement(const QString& APrefix, const QString& ALocalName, const QString& ANamespace);
  // Attributes belong to the last start element and must come before its content. "xmlns" and
  // "xmlns:p" attributes declare namespaces for the prefixed forms.
  void WriteAttributeString(const QString& ALocalName, const QString& AValue);
  void WriteAttributeString(const QString& APrefix, const QString& ALocalName, const QString& ANamespace, const QString& AValue);
  void WriteAttributeInteger(const QString& ALocalName, qint64 AValue);
  void WriteAttributeBoolean(const QString& ALocalName, bool AValue);  // "true" / "false"
  // The shortest text with "." that reads back as the same value ("INF", "-INF", "NaN" otherwise).
  void WriteAttributeFloat(const QString& ALocalName, double AValue);
  // The same for a single-precision value (17 pixels at 0.75 give "12.75").
  void WriteAttributeSingle(const QString& ALocalName, float AValue);
  // An element holding the escaped text.
  void WriteElementString(const QString& ALocalName, QStringView AValue);
  // Escaped text inside the current element.
  void WriteString(QStringView AText);
  void WriteValue(QStringView AText) { WriteString(AText); }
  // Ends the current element; one without content is closed in the short form <name/>.
  void WriteEndElement();
  // Ends every open element.
  void WriteEndDocument();
  // Puts the buffered text into the stream; raises EhxStreamError when it cannot be written.
  void Flush();

  int Depth() const { return int(FElements.size()); }

  // The open element holds text with elements inside it (mixed content): no line breaks or
  // indentation go between its children, where they would become part of its text.
  void SetMixedContent()
  {
    if (!FElements.empty()) FElements.back().HasText = true;
  }

  static QString FloatToText(double AValue);
  static QString SingleToText(float AValue);

private:
  struct Element {
    QString Name;
    qsizetype NamespaceMark = 0;
    bool HasChildren = false;
    bool HasText = false;
  };
  // Appends the text as UTF-8.
  void Append(QStringView AText);
  // Room for ACount more bytes at FBuffer's end; returns where they go.
  char* Reserve(qsizetype ACount)
  {
    if (FBufferUsed + ACount > FBuffer.size()) Grow(ACount);
    return FBuffer.data() + FBufferUsed;
  }
  void Grow(qsizetype ACount);
  template <qsizetype N>
  void AppendRaw(const char (&AText)[N])
  {
    std::memcpy(Reserve(N - 1), AText, size_t(N - 1));
    FBufferUsed += N - 1;
  }
  void AppendRaw(const char* AText)
  {
    const qsizetype n = qsizetype(std::strlen(AText));
    std::memcpy(Reserve(n), AText, size_t(n));
    FBufferUsed += n;
  }
  void BeginContent();
  void NewLine(int ADepth);
  void CheckStartTag() const;
  void WriteAttributeText(const QString& AName, const QString& AValue);
  void AppendEscaped(QStringView AText, bool AAttribute);
  void DeclareIfNeeded(const QString& APrefix, const QString& ANamespace);
  QString NamespaceOf(const QString& APrefix) const;
  void FlushIfFull();

  hxStream& FStream;
  ThxXmlWriterSettings FSettings;
  QByteArray FBuffer;  // its first FBufferUsed bytes wait to be written
  qsizetype FBufferUsed = 0;
  std::vector<Element> FElements;
  std::vector<std::pair<QString, QString>> FNamespaces;  // prefix, namespace of the open elements
  bool FStartTagOpen = false;
  bool FSpacePreserveWritten = false;
  bool FStarted = false;
};
