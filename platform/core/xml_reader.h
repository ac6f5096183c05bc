// The XML pull reader and the node-handler protocol that the workbook formats read their XML
// parts with.
//
// ThxXmlReader is a forward-only pull reader on expat. It reports elements (with their attributes),
// end elements and text; comments, processing instructions and the declaration are skipped, and a
// text that is only white space is skipped unless xml:space="preserve" is in force. Names are the
// qualified names as written ("x:row"); namespaces are not resolved. The reader never loads a DTD
// or an external entity, and a document that declares entities (the way entity-expansion bombs are
// built) is refused with EhxXMLError, as are elements nested more than 262,144 levels deep and every
// syntax error. Besides Read, ReadAll hands every
// node to a visitor as it is parsed, without queueing; names, attribute values and text are also
// offered as the parser's UTF-8 bytes, so that hot readers compare and convert them without
// making strings.
//
// The handler protocol: ThxXMLDocumentHandler runs a reader over a stream and drives a stack of
// ThxXMLNodeHandler objects. For each start element the top handler's CreateHandler gives the
// child's handler (by default a look-up in its own Handlers table); none skips the whole subtree.
// The child is pushed and gets OnAttributes; text goes to the top handler's OnText; the end of the
// element (at once for an empty element) calls OnEnd and pops. Handlers are reference-counted: the
// stack holds a reference while the element is open, and a handler that an owner reuses for many
// elements is kept alive by an extra reference (a Ref<ThxXMLNodeHandler>) from that owner.
#pragma once

#include "platform/core/date_time.h"
#include "platform/core/hx_exception.h"
#include "platform/core/ref.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class hxStream;

// The white space of XML: space, tab, carriage return and line feed.
inline bool hxIsXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Malformed or refused XML, and misuse of the handler protocol.
class EhxXMLError : public EhxException {
public:
  using EhxException::EhxException;
};

enum ThxXmlNodeType { xntNone, xntElement, xntEndElement, xntText };

// A three-state attribute value; the order matches the spreadsheet's ThxDefaultBoolean.
enum ThxXMLDefaultBoolean { xdbFalse, xdbTrue, xdbDefault };

// Text helpers of the XML services.
class ThxXMLHelper {
public:
  // "true" or "1" is true, anything else false.
  static bool DecodeBoolean(QStringView AValue);
  // Replaces each "_xHHHH_" (hexadecimal digits in either case) by its character.
  static QString DecodeString(QStringView AValue);
  // Writes each character that XML cannot hold (below U+0020 but tab, line feed and carriage
  // return; U+FFFE, U+FFFF, unpaired surrogates) as "_xHHHH_" (upper-case digits) and the underscore
  // that would start a run of that shape in what is written as "_x005F_" (see
  // IsUnderscoreEscapedAt), so that DecodeString gives the text back.
  static QString EncodeString(QStringView AValue);
  // Whether the text is a run of the shape "_xHHHH_" at APos.
  static bool IsEscapeAt(QStringView AValue, qsizetype APos);
  // Whether the character at APos is written as "_xHHHH_": below U+0020 but tab, line feed and
  // carriage return, U+FFFE, U+FFFF or a surrogate that is not half of a pair.
  static bool IsEncodedCharAt(QStringView AValue, qsizetype APos);
  // Whether the underscore at APos is written as "_x005F_": it starts "_xHHHH" and what follows
  // would close the run once written, an underscore or a character written as "_xHHHH_" ("_x0041"
  // and U+0001 would otherwise be written "_x0041_x0001_" and read back as "A", "x0001_").
  static bool IsUnderscoreEscapedAt(QStringView AValue, qsizetype APos);
  // An XML date-time: a date "yyyy-mm-dd", optionally "T" and a time "hh:mm[:ss[.fff]]", optionally
  // "Z" or an offset "+hh:mm" / "-hh:mm"; with a zone the result is in UTC.
  static bool TryDecodeDateTime(QStringView AValue, TDateTime& AResult);
  // The same; text that is not a date-time raises EhxConvertError.
  static TDateTime DecodeDateTime(QStringView AValue);
  // A time of day alone, "hh:mm[:ss[.fff]]", as a fraction of a day (no zone).
  static bool TryDecodeTime(QStringView AValue, TDateTime& AResult);
  // An integer, a boolean and a float ("." as decimal separator) in the forms the readers accept.
  static bool TryStrToInt(QStringView AValue, int& AResult);
  static bool TryStrToFloat(QStringView AValue, double& AResult);
  // The same over UTF-8 text as the reader keeps it; any byte outside ASCII makes them fail.
  static bool TryUtf8ToInt(QByteArrayView AValue, int& AResult);
  static bool TryUtf8ToFloat(QByteArrayView AValue, double& AResult);
  // Whether the text names a number that is none: "NaN", "INF", "-INF" (as FloatToText writes
  // them), "Infinity", in any case, with a sign or blanks around. TryStrToFloat reads none of them.
  static bool IsNonFiniteFloatText(QStringView AValue);
  // Whether the text is a number in the forms TryStrToFloat accepts but too large for a double
  // ("1e999", "-1.8E308"), which the readers keep as the number that is none. (One too near zero
  // reads as zero.)
  static bool IsFloatTextBeyondRange(QStringView AValue);
};

// Whether a name as the reader gives it in bytes (NameUtf8, LocalNameUtf8) is AText, compared
// without making strings, for readers that ask it of every cell.
inline bool hxXmlNameIs(QByteArrayView AName, QByteArrayView AText)
{
  return AName.size() == AText.size() && std::memcmp(AName.data(), AText.data(), std::size_t(AText.size())) == 0;
}

class ThxXmlReader {
public:
  // Reads from AStream (from its position), which is not owned and must outlive the reader.
  explicit ThxXmlReader(hxStream& AStream);
  ~ThxXmlReader();
  ThxXmlReader(const ThxXmlReader&) = delete;
  ThxXmlReader& operator=(const ThxXmlReader&) = delete;

  // Moves to the next node; false at the end of the document. Raises EhxXMLError for bad XML.
  bool Read();
  ThxXmlNodeType NodeType() const { return FNode.Type; }
  // The qualified name of an element or end element.
  const QString& Name() const { return FNode.Type == xntText ? FNoText : FNode.Name.Text(); }
  // The same as UTF-8 bytes, to compare against byte constants without making strings; valid
  // until the next node.
  QByteArrayView NameUtf8() const { return FNode.Type == xntText ? QByteArrayView() : QByteArrayView(FNode.Name.Utf8()); }
  QByteArrayView LocalNameUtf8() const;
  const QString& GetName() const { return Name(); }
  QStringView Prefix() const;
  QStringView LocalName() const;
  // The text of a text node (entities decoded, no trimming).
  const QString& ActualValue() const;
  // The same as UTF-8 bytes; valid until the next node.
  QByteArrayView ActualValueUtf8() const
  {
    if (FNode.Type != xntText) return QByteArrayView();
    return FNode.TextRaw ? QByteArrayView(FNode.TextRaw, FNode.TextRawSize) : QByteArrayView(FNode.TextUtf8.data(), qsizetype(FNode.TextUtf8.size()));
  }
  // 0 for the root element; text has the depth of the element it is in plus one.
  int Depth() const { return FNode.Depth; }
  bool IsEmptyElement() const { return FNode.Empty; }
  // Whether xml:space="preserve" is in force for the node.
  bool IsSpacePreserved() const { return FNode.Preserve; }
  // Also reports text that is only white space, as formats do whose spaces are content (set
  // before the first Read).
  void SetKeepSpaceOnlyText(bool AValue);
  // The same for the text directly inside elements of this local name only (such as a spreadsheet
  // cell's "t" among indented markup); empty: none (set before the first Read).
  void SetKeepSpaceOnlyTextIn(const QByteArray& ALocalName);
  // The same for the text anywhere inside elements of these local names (such as the formatted
  // runs of a cell's value), their own and their descendants' (set before the first Read).
  void SetKeepSpaceOnlyTextWithin(const QList<QByteArray>& ALocalNames);
  // While ReadAll parses on a thread of its own, that thread also decodes each text into the
  // string ActualValue gives, for a visitor that takes every text as a string (set before the
  // first Read).
  void SetDecodeTextsAhead(bool AValue);
  // With it, that thread also reads each text written plainly as a number (see
  // hxTryReadPlainFloat), which TryGetNumberAhead then gives without reading the text again.
  void SetReadNumbersAhead(bool AValue);
  // With it, Read parses a document of kThreadedReadSize bytes or more on a thread of its own
  // (as ReadAll does, the stream read on a third one), while the caller works on the nodes it has
  // read: the same nodes come; on a fault, the nodes before it first (set before the first Read).
  // The caller must not use the stream itself while reading.
  void SetReadAhead(bool AValue) { FReadAhead = AValue; }
  // Where the stream's first byte stands in the document it is a stretch of (one-based line,
  // zero-based column, negative for bytes put before the stretch), so that the positions in
  // messages count from that document's start (set before the first Read).
  void SetStartPosition(qint64 ALine, qint64 AColumn);
  // The current text node's number read ahead; false when none was (not read on the parser
  // thread, not asked for, or not a plain number).
  bool TryGetNumberAhead(double& AValue) const
  {
    if (FNode.Type != xntText || !FNode.HasNumber) return false;
    AValue = FNode.Number;
    return true;
  }

  // The attributes of the current element.
  int AttributeCount() const { return FNode.AttributeCount; }
  const QString& AttributeName(int AIndex) const { return Attribute(AIndex).Name.Text(); }
  const QString& AttributeValue(int AIndex) const;
  // The same as UTF-8 bytes (the value's entities decoded), to go over the attributes once
  // without making strings; valid until the next node.
  QByteArrayView AttributeNameUtf8(int AIndex) const { return QByteArrayView(Attribute(AIndex).Name.Utf8()); }
  QByteArrayView AttributeValueUtf8(int AIndex) const { return Attribute(AIndex).Bytes(); }
  // By qualified name ("r:id") or by prefix and local name; the namespace URI is not used.
  bool TryGetAttribute(QStringView AName, QString& AValue) const;
  // The same without a copy: the view is valid until the next Read.
  bool TryGetAttributeView(QStringView AName, QStringView& AValue) const;
  // By qualified name given as bytes, the value as UTF-8 bytes (entities decoded); the view is
  // valid until the next node.
  bool TryGetAttributeUtf8(QByteArrayView AName, QByteArrayView& AValue) const;
  bool TryGetAttribute(QStringView APrefix, QStringView ALocalName, QStringView ANamespaceURI, QString& AValue) const;
  // Empty text when absent.
  QString GetAttribute(QStringView AName) const;
  QString GetAttribute(QStringView APrefix, QStringView ALocalName, QStringView ANamespaceURI) const;
  // Integer text, else ADefault (also when absent).
  int GetAttributeAsInteger(QStringView AName, int ADefault = 0) const;
  // Integer text is true when non-zero; other text is true when it is "true" in any case.
  bool GetAttributeAsBoolean(QStringView AName, bool ADefault = false) const;
  // xdbDefault when absent, else the boolean above.
  ThxXMLDefaultBoolean GetAttributeAsDefaultBoolean(QStringView AName) const;
  // A float with "." as decimal separator, else ADefault.
  double GetAttributeAsFloat(QStringView AName, double ADefault = 0) const;

  // On an element: reads up to its end and returns the text inside it (nested elements' text
  // included), trimmed unless xml:space="preserve" is in force. The reader is left on the end.
  QString ReadElementText();
  // On an element: skips to its end (nothing happens on an empty element).
  void Skip();

  // Reads the whole document (from a reader that has not read yet), calling AVisit for every
  // node as soon as it is parsed, in the order and with the contents Read would give; nothing is
  // queued. AVisit must not move the reader itself (Read, Skip, ReadElementText). Raises
  // EhxXMLError for bad XML (after the nodes before the fault were visited) and passes on what
  // AVisit raises. A stream with kThreadedReadSize bytes or more left is parsed on a second
  // thread while AVisit runs on the calling one; the stream is then read on a thread of its own
  // ahead of the parser, so AVisit must not use the stream itself.
  void ReadAll(const std::function<void(ThxXmlReader& AReader)>& AVisit);
  static constexpr qint64 kThreadedReadSize = 0x100000;

private:
  // Nodes are kept in reused slots: their strings keep their buffers from node to node, so that
  // reading a large part allocates next to nothing per element. Values and text are kept as the
  // parser gives them (UTF-8) and become strings only when asked for as strings.
  // A name as bytes and as text. The parser keeps each name it has met once (up to a limit) and
  // nodes point at it; a name beyond the limit is a copy of the node's own.
  struct InternedName {
    QByteArray Utf8;
    QString Text;
    qsizetype LocalStart = 0;  // after the prefix and its colon
  };
  struct NodeName {
    const InternedName* Shared = nullptr;
    InternedName Own;
    const QString& Text() const { return Shared ? Shared->Text : Own.Text; }
    const QByteArray& Utf8() const { return Shared ? Shared->Utf8 : Own.Utf8; }
    qsizetype LocalStart() const { return Shared ? Shared->LocalStart : Own.LocalStart; }
  };
  struct NodeAttribute {
    NodeName Name;
    std::string Value;      // UTF-8
    // While a node is visited, its values are the parser's own bytes, not copied (the size is
    // counted when asked for).
    const char* Raw = nullptr;
    mutable qsizetype RawSize = -1;
    QByteArrayView Bytes() const
    {
      if (!Raw) return QByteArrayView(Value.data(), qsizetype(Value.size()));
      if (RawSize < 0) RawSize = qsizetype(std::strlen(Raw));
      return QByteArrayView(Raw, RawSize);
    }
    mutable QString Text;   // Value decoded, when Decoded
    mutable bool Decoded = false;
  };
  struct Node {
    ThxXmlNodeType Type = xntNone;
    NodeName Name;
    std::string TextUtf8;
    // While a node from the parser thread is visited, its text is the parser's own bytes instead.
    const char* TextRaw = nullptr;
    qsizetype TextRawSize = 0;
    mutable QString Text;
    mutable bool TextDecoded = false;
    bool HasNumber = false;
    double Number = 0;
    std::vector<NodeAttribute> Attributes;  // the first AttributeCount are in use
    int AttributeCount = 0;
    int Depth = 0;
    bool Empty = false;
    bool Preserve = false;
  };
  struct Parser;
  friend struct Parser;
  bool Fill();
  // Read while a thread parses ahead.
  struct Ahead;
  bool StartReadAhead();
  bool ReadAheadNode();
  // False when no thread could be started (nothing has been read then).
  bool ReadAllThreaded(const std::function<void(ThxXmlReader& AReader)>& AVisit);
  const NodeAttribute& Attribute(int AIndex) const;

  hxStream& FStream;
  std::unique_ptr<Parser> FParser;
  std::unique_ptr<Ahead> FAhead;  // after FParser: it stops the thread that parses with it
  bool FReadAhead = false;
  bool FReadStarted = false;
  std::vector<Node> FQueue;  // parsed nodes FQueue[FHead..FCount) not yet read
  std::size_t FHead = 0;
  std::size_t FCount = 0;
  Node FNode;
  inline static const QString FNoText;
};

class ThxXMLNodeHandler;

// Maps element names to the way their handlers are made. A name is a qualified name as written
// ("xdr:pic") or a bare local name; an element is looked up by its qualified name first and, when
// it has a prefix, then by its local name.
class ThxXMLNodeHandlers {
public:
  // Makes the handler of an element, or nullptr to skip it. A new handler with no references is
  // taken over by the stack.
  using CreateFunc = std::function<ThxXMLNodeHandler*(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader)>;
  // Gets the element's text at its end.
  using TextProc = std::function<void(const QString& AText)>;

  // A handler class made as THandler(AParent, AArgs...) for every such element.
  template <class THandler, class... TArgs>
  void Add(const QString& AName, TArgs... AArgs)
  {
    Add(AName, CreateFunc([AArgs...](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
          return new THandler(AParent, AArgs...);
        }));
  }
  void Add(const QString& AName, CreateFunc AFunc);
  void Add(const QString& APrefix, const QString& ALocalName, CreateFunc AFunc);
  // The element's text ("_xHHHH_" escapes and entities decoded) goes to AProc at its end, trimmed
  // of white space unless ARaw; child elements are skipped.
  void AddText(const QString& AName, TextProc AProc, bool ARaw = false);

  bool Contains(const QString& AName) const { return FItems.contains(AName); }
  int Count() const { return int(FItems.size()); }
  void Clear() { FItems.clear(); }
  // The handler for the reader's current element, or nullptr when the table has no entry or the
  // entry makes none.
  ThxXMLNodeHandler* CreateHandler(ThxXMLNodeHandler* AParent, ThxXmlReader& AReader) const;

private:
  // (Not a QHash: this Qt's QHash inserts in a noexcept function, and a table is filled for every
  // element of some kinds, such as each sheet, so memory running out there would end the program
  // instead of refusing the document.)
  struct TNameHash {
    std::size_t operator()(const QString& AKey) const noexcept { return qHash(AKey); }
  };
  std::unordered_map<QString, CreateFunc, TNameHash> FItems;
};

class ThxXMLNodeHandler {
public:
  explicit ThxXMLNodeHandler(ThxXMLNodeHandler* AParent = nullptr) : FParent(AParent) {}
  ThxXMLNodeHandler(const ThxXMLNodeHandler&) = delete;
  ThxXMLNodeHandler& operator=(const ThxXMLNodeHandler&) = delete;

  void AddRef() { ++FRefCount; }
  // Frees the handler when the last reference goes.
  void Release();
  int RefCount() const { return FRefCount; }
  // Frees a handler that nothing references; raises EhxXMLError otherwise.
  void Destroy();

  // The handler that made this one; valid while this handler's element is open.
  ThxXMLNodeHandler* Parent() const { return FParent; }
  // The handler's own table (made on first use).
  ThxXMLNodeHandlers& Handlers();

  // The child element's handler: by default the look-up in Handlers.
  virtual ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader);
  virtual void OnAttributes(ThxXmlReader& AReader) {}
  virtual void OnText(ThxXmlReader& AReader) {}
  virtual void OnEnd() {}

protected:
  virtual ~ThxXMLNodeHandler();

private:
  ThxXMLNodeHandler* FParent;
  std::unique_ptr<ThxXMLNodeHandlers> FHandlers;
  int FRefCount = 0;
};

// The open elements' handlers; the stack holds a reference on each.
class ThxXMLNodeHandlerStack {
public:
  ThxXMLNodeHandlerStack() = default;
  ~ThxXMLNodeHandlerStack() { Clear(); }
  ThxXMLNodeHandlerStack(const ThxXMLNodeHandlerStack&) = delete;
  ThxXMLNodeHandlerStack& operator=(const ThxXMLNodeHandlerStack&) = delete;

  void Push(ThxXMLNodeHandler* AHandler);
  // Both raise EhxXMLError "Stack is empty" on an empty stack.
  ThxXMLNodeHandler* Peek() const;
  void Pop();
  int Count() const { return int(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  void Clear();

private:
  std::vector<ThxXMLNodeHandler*> FItems;
};

// Reads one XML document through the handler protocol. By default the root element is looked up
// in Handlers like any other; with SkipRootElement it gets no handler and the elements at depth 1
// are looked up in Handlers instead.
class ThxXMLDocumentHandler {
public:
  // Over AStream (not owned; it must outlive the handler).
  explicit ThxXMLDocumentHandler(hxStream& AStream);
  // Over a stream that the handler owns.
  explicit ThxXMLDocumentHandler(std::unique_ptr<hxStream> AStream);
  ~ThxXMLDocumentHandler();

  ThxXMLNodeHandlers& Handlers();
  bool SkipRootElement() const { return FSkipRootElement; }
  void SetSkipRootElement(bool AValue) { FSkipRootElement = AValue; }
  // See ThxXmlReader::SetDecodeTextsAhead and SetReadNumbersAhead.
  void SetDecodeTextsAhead(bool AValue) { FDecodeTextsAhead = AValue; }
  void SetReadNumbersAhead(bool AValue) { FReadNumbersAhead = AValue; }
  // See ThxXmlReader::SetKeepSpaceOnlyText.
  void SetKeepSpaceOnlyText(bool AValue) { FKeepSpaceOnlyText = AValue; }
  void SetKeepSpaceOnlyTextIn(const QByteArray& ALocalName) { FKeepSpaceOnlyTextIn = ALocalName; }
  void SetKeepSpaceOnlyTextWithin(const QList<QByteArray>& ALocalNames) { FKeepSpaceOnlyTextWithin = ALocalNames; }

  // See ThxXmlReader::SetStartPosition.
  void SetStartPosition(qint64 ALine, qint64 AColumn)
  {
    FStartLine = ALine;
    FStartColumn = AColumn;
  }

  // Reads the whole document; raises EhxXMLError for bad XML and passes on the handlers' errors.
  void Run();

private:
  std::unique_ptr<hxStream> FOwnedStream;
  hxStream& FStream;
  Ref<ThxXMLNodeHandler> FRoot;
  bool FSkipRootElement = false;
  bool FDecodeTextsAhead = false;
  bool FReadNumbersAhead = false;
  bool FKeepSpaceOnlyText = false;
  QByteArray FKeepSpaceOnlyTextIn;
  QList<QByteArray> FKeepSpaceOnlyTextWithin;
  qint64 FStartLine = 1;
  qint64 FStartColumn = 0;
};
