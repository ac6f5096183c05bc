/*
 * Checks the pull reader, the handler protocol driven by it, the escape and date helpers and the
 * node tree, first on documents built in memory and then on packages of a corpus. Documents that
 * are refused surface as EhxXMLError, so the tests catch it and compare its message; an empty
 * message stands for a document that was accepted. Several tests turn the nodes into lines of
 * text, so that one list comparison covers order and content together. Where the reader can be
 * driven in more than one way, by Read or by ReadAll with a visitor, the same bytes go through
 * each and must give the same result. A stream is declared before the reader or document handler
 * built on it, so that it is destroyed after them.
 */
#include "platform/core/xml_reader.h"

#include "platform/core/streams.h"
#include "platform/core/xml_document.h"
#include "platform/core/zip_package.h"
#include "tests/test_support.h"

#include <QDir>
#include <QElapsedTimer>

#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The nodes of a document as one line each: "<name a=v>", "</name>", "'text'", "<name/>".
QStringList Nodes(const QByteArray& AXml)
{
  // A document that is refused throws out of here, and the lines gathered up to that point are
  // lost.
  hxMemoryStream stream(AXml);
  ThxXmlReader reader(stream);
  QStringList result;
  while (reader.Read()) {
    // The depth leads the line: in "<a>x</a>" the element gives "0 <a>" and its text "1 'x'".
    QString line = QString::number(reader.Depth()) + u' ';
    switch (reader.NodeType()) {
      case xntElement:
        line += u'<' + reader.Name();
        // Attributes come in the reader's order with their values already decoded and without
        // quotes: a='1 &amp; 2' becomes " a=1 & 2".
        for (int i = 0; i < reader.AttributeCount(); ++i) line += u' ' + reader.AttributeName(i) + u'=' + reader.AttributeValue(i);
        // An empty element is one line with no end line after it, while "<e>  </e>" gives both
        // "<e>" and "</e>".
        line += reader.IsEmptyElement() ? QStringLiteral("/>") : QStringLiteral(">");
        break;
      case xntEndElement: line += QStringLiteral("</") + reader.Name() + u'>'; break;
      case xntText: line += u'\'' + reader.ActualValue() + u'\''; break;
      case xntNone: break;
    }
    // A node without a type still adds its depth, so one that turned up unexpectedly would show in
    // the comparison.
    result << line;
  }
  return result;
}

// Reads the whole document through Nodes for its error alone. An empty result means that no XML
// error came; exceptions of other types pass on to the test.
QString XmlError(const QByteArray& AXml)
{
  try {
    Nodes(AXml);
  } catch (const EhxXMLError& e) {
    return e.Message();
  }
  return QString();
}

// Records the protocol calls it receives.
class LogHandler : public ThxXMLNodeHandler {
public:
  // The log belongs to the test and must outlive the handler. Handlers share one log, so the order
  // of its entries shows how their calls interleave.
  LogHandler(ThxXMLNodeHandler* AParent, QStringList* ALog, QString AName) : ThxXMLNodeHandler(AParent), FLog(ALog), FName(std::move(AName)) {}
  // Without a "v" attribute the value is empty and the entry ends in a space, as in "sheetData
  // attributes ".
  void OnAttributes(ThxXmlReader& AReader) override { *FLog << FName + QStringLiteral(" attributes ") + AReader.GetAttribute(u"v"); }
  void OnText(ThxXmlReader& AReader) override { *FLog << FName + QStringLiteral(" text ") + AReader.ActualValue(); }
  void OnEnd() override { *FLog << FName + QStringLiteral(" end"); }

private:
  QStringList* FLog;
  QString FName;
};

}  // namespace

// The XML declaration, the comment before the root and the processing instruction yield no nodes,
// and neither do the line breaks between elements.
TEST(XmlReaderTest, ReportsElementsTextAndAttributes)
{
  const QByteArray xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<!-- a comment --><?pi data?>\n"
    "<x:root xmlns:x=\"urn:x\" a='1 &amp; 2'>\n  <x:c r=\"A1\"/>\n  <v>a&lt;<![CDATA[<b>]]>&#x41;<!-- split -->c</v>\n"
    "  <t xml:space=\"preserve\">  </t><e>  </e><s xml:space=\"preserve\"><i> </i></s>\n</x:root>";
  // Entity, CDATA section, character reference and the text on both sides of a comment join into
  // one text node: "a", "<", "<b>", "A" and "c" give "a<<b>Ac". The blanks in "<e>" are dropped,
  // those in "<i>" are kept because it lies inside an element with xml:space="preserve".
  const QStringList expected = {
    "0 <x:root xmlns:x=urn:x a=1 & 2>",
    "1 <x:c r=A1/>",
    "1 <v>",
    "2 'a<<b>Ac'",
    "1 </v>",
    "1 <t xml:space=preserve>",
    "2 '  '",
    "1 </t>",
    "1 <e>",
    "1 </e>",
    "1 <s xml:space=preserve>",
    "2 <i>",
    "3 ' '",
    "2 </i>",
    "1 </s>",
    "0 </x:root>",
  };
  EXPECT_EQ(Nodes(xml), expected);

  // Neither prefix is declared here, so names are matched as written. "r:id" is found by prefix
  // and local name or by its full name, but not by "id" alone.
  hxMemoryStream stream(QByteArray("<x:a r:id=\"rId1\" n=\"7\"/>"));
  ThxXmlReader reader(stream);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.Prefix(), u"x");
  EXPECT_EQ(reader.LocalName(), u"a");
  EXPECT_EQ(reader.GetAttribute(u"r", u"id", u""), QStringLiteral("rId1"));
  EXPECT_EQ(reader.GetAttribute(u"r:id"), QStringLiteral("rId1"));
  EXPECT_EQ(reader.GetAttribute(u"", u"n", u""), QStringLiteral("7"));
  QString value;
  EXPECT_FALSE(reader.TryGetAttribute(u"id", value));
  EXPECT_EQ(reader.GetAttribute(u"missing"), QString());
  EXPECT_FALSE(reader.Read());
  // Reading again after the end keeps returning false rather than throwing.
  EXPECT_FALSE(reader.Read());
}

// The default passed in differs from what the text could give, so each line shows whether the
// value or the default was returned.
TEST(XmlReaderTest, TypedAttributesFollowTheirRules)
{
  hxMemoryStream stream(QByteArray(
    "<a i1=\"42\" i2=\"-7\" i3=\"4.5\" i4=\"99999999999\" i5=\"\" b1=\"1\" b2=\"0\" b3=\"TRUE\" b4=\"yes\" b5=\"-3\""
    " f1=\"1.5\" f2=\"-2.5E3\" f3=\"1,5\" f4=\"abc\" f5=\"+0.25\" f6=\"INF\"/>"));
  ThxXmlReader reader(stream);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetAttributeAsInteger(u"i1", 5), 42);
  EXPECT_EQ(reader.GetAttributeAsInteger(u"i2", 5), -7);
  // A fraction, a number past the 32-bit range, an empty value and an absent attribute all give
  // the default.
  EXPECT_EQ(reader.GetAttributeAsInteger(u"i3", 5), 5);
  EXPECT_EQ(reader.GetAttributeAsInteger(u"i4", 5), 5);
  EXPECT_EQ(reader.GetAttributeAsInteger(u"i5", 5), 5);
  EXPECT_EQ(reader.GetAttributeAsInteger(u"none", 5), 5);
  EXPECT_TRUE(reader.GetAttributeAsBoolean(u"b1"));
  EXPECT_FALSE(reader.GetAttributeAsBoolean(u"b2", true));
  EXPECT_TRUE(reader.GetAttributeAsBoolean(u"b3"));
  // An attribute that is present but not recognised reads as false even when the default is true;
  // the default answers for an absent one. A nonzero number such as "-3" counts as true.
  EXPECT_FALSE(reader.GetAttributeAsBoolean(u"b4", true));
  EXPECT_TRUE(reader.GetAttributeAsBoolean(u"b5"));
  EXPECT_TRUE(reader.GetAttributeAsBoolean(u"none", true));
  EXPECT_EQ(reader.GetAttributeAsDefaultBoolean(u"none"), xdbDefault);
  EXPECT_EQ(reader.GetAttributeAsDefaultBoolean(u"b2"), xdbFalse);
  EXPECT_EQ(reader.GetAttributeAsDefaultBoolean(u"b3"), xdbTrue);
  EXPECT_EQ(reader.GetAttributeAsFloat(u"f1", 9), 1.5);
  EXPECT_EQ(reader.GetAttributeAsFloat(u"f2", 9), -2500);
  // The decimal separator is a point whatever the locale's habit, so "1,5" is no number and falls
  // back to 9.
  EXPECT_EQ(reader.GetAttributeAsFloat(u"f3", 9), 9);
  EXPECT_EQ(reader.GetAttributeAsFloat(u"f4", 9), 9);
  EXPECT_EQ(reader.GetAttributeAsFloat(u"f5", 9), 0.25);
  EXPECT_TRUE(std::isinf(reader.GetAttributeAsFloat(u"f6", 9)));
  EXPECT_EQ(reader.GetAttributeAsFloat(u"none", 9), 9);
}

TEST(XmlReaderTest, ElementTextIsTrimmedUnlessPreserved)
{
  hxMemoryStream stream(QByteArray("<r><a>  x <b>y</b> </a><c xml:space=\"preserve\"> z </c><d/></r>"));
  ThxXmlReader reader(stream);
  ASSERT_TRUE(reader.Read());
  // The second Read moves from "r" to the start of "a", since ReadElementText is called while the
  // reader stands on an element.
  ASSERT_TRUE(reader.Read());
  // Text of nested elements is joined in and the trimming is done on the whole: "  x ", "y" and
  // what follows give "x y", with the inner blank kept.
  EXPECT_EQ(reader.ReadElementText(), QStringLiteral("x y"));
  // The reader is left on the end tag of "a", so the next Read goes on to "c".
  EXPECT_EQ(reader.NodeType(), xntEndElement);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.ReadElementText(), QStringLiteral(" z "));
  ASSERT_TRUE(reader.Read());
  // An empty element has no end tag to move to; the Read after it must therefore land on the end
  // of "r".
  EXPECT_EQ(reader.ReadElementText(), QString());
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.NodeType(), xntEndElement);
}

// U+FEFF is a byte order mark only as the document's first character; in a text or a value it is
// a character like any other (a cell's text can start with it).
TEST(XmlReaderTest, AZeroWidthNoBreakSpaceInsideTheDocumentIsKept)
{
  const QString bom(QChar(0xFEFF));
  // The same three bytes stand in four places: before the root, where they vanish, then in a
  // value, before a text and as a text on their own. The last one shows that the character does
  // not count as white space, or the node would be dropped.
  const QStringList nodes = Nodes(QByteArray("\xEF\xBB\xBF<r v=\"\xEF\xBB\xBFy\"><a>\xEF\xBB\xBFx</a><b>\xEF\xBB\xBF</b></r>"));
  const QStringList expected{QStringLiteral("0 <r v=%1y>").arg(bom), QStringLiteral("1 <a>"), QStringLiteral("2 '%1x'").arg(bom),
                             QStringLiteral("1 </a>"), QStringLiteral("1 <b>"), QStringLiteral("2 '%1'").arg(bom),
                             QStringLiteral("1 </b>"), QStringLiteral("0 </r>")};
  EXPECT_EQ(nodes, expected);
}

TEST(XmlReaderTest, LongDocumentsCrossChunkBoundaries)
{
  // Text runs, empty elements and attributes that straddle the reader's 64 KiB input chunks.
  QByteArray xml = "<sheetData>";
  QString longText;
  // Each piece ends in "&", written as "&amp;" below, so references are spread along the text. The
  // escaped text takes 208,890 bytes, more than three chunks of 65,536.
  for (int i = 0; i < 20000; ++i) longText += QStringLiteral("t%1&").arg(i);
  QByteArray escaped = longText.toUtf8().replace("&", "&amp;");
  xml += "<t>" + escaped + "</t>";
  for (int i = 0; i < 30000; ++i) xml += QStringLiteral("<c r=\"A%1\"/>").arg(i).toUtf8();
  xml += "</sheetData>";
  hxMemoryStream stream(xml);
  ThxXmlReader reader(stream);
  int cells = 0;
  QString text;
  while (reader.Read()) {
    if (reader.NodeType() == xntText) {
      // The text must arrive as one node however many chunks it spans; a second text node would
      // find this already filled.
      EXPECT_TRUE(text.isEmpty());
      text = reader.ActualValue();
    } else if (reader.NodeType() == xntElement && reader.Name() == u"c") {
      EXPECT_TRUE(reader.IsEmptyElement());
      // The running count is also the expected name, so an element lost, doubled or cut at a
      // boundary shows at once.
      EXPECT_EQ(reader.GetAttribute(u"r"), QStringLiteral("A%1").arg(cells));
      ++cells;
    } else if (reader.NodeType() == xntEndElement) {
      EXPECT_NE(reader.Name(), u"c");
    }
  }
  EXPECT_EQ(text, longText);
  EXPECT_EQ(cells, 30000);
}

// The expected strings are fragments of the message, compared without regard to case. An accepted
// document gives an empty message and fails the comparison too.
TEST(XmlReaderTest, MalformedAndDangerousDocumentsAreRefused)
{
  struct Case {
    const char* Xml;
    const char* Expected;
  };
  // It is the declaration of an entity that is refused, not its size: the nested one would expand
  // to 10 times 10 times "lol", a mere 300 characters. Internal, external and parameter entities
  // are treated alike.
  const Case cases[] = {
    {"<a><b></a>", "mismatched tag"},
    {"<a>", "no element found"},
    {"", "no element found"},
    {"<a>&undefined;</a>", "undefined entity"},
    {"<a></a><b/>", "junk after document element"},
    {"<a x='1' x='2'/>", "duplicate attribute"},
    {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "declares entities"},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "declares entities"},
    {"<!DOCTYPE a [<!ENTITY % p SYSTEM \"http://example.com/x.dtd\"> %p;]><a/>", "declares entities"},
    {"<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
     "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>", "declares entities"},
    {"<?xml version=\"1.0\" encoding=\"x-unknown\"?><a/>", "encoding"},
  };
  for (const Case& c : cases) {
    const QString message = XmlError(c.Xml);
    EXPECT_TRUE(message.contains(QLatin1String(c.Expected), Qt::CaseInsensitive)) << c.Xml << ": " << message.toStdString();
  }
  // A document type without entity declarations is read, and nothing external is fetched.
  EXPECT_EQ(Nodes("<!DOCTYPE a SYSTEM \"http://example.com/a.dtd\"><a>x</a>"), QStringList({"0 <a>", "1 'x'", "0 </a>"}));
}

TEST(XmlReaderTest, LongTokensAreRefusedAndBlanksBetweenElementsAreNotKept)
{
  // 40 << 20 is 41,943,040 bytes, against a limit of 33,554,432.
  const QByteArray big(40 << 20, 'x');          // past the 32 MB that a text or a value may hold
  const QByteArray blanks(40 << 20, ' ');
  const QString tooLong = QStringLiteral("longer than 32 MB");
  // Blanks between elements go, however many: read one by one and visited as parsed (on a thread
  // of its own for a document this large).
  const QByteArray spaced = "<a>" + blanks + "<b>x</b>" + QByteArray(blanks).replace(0, 2, "\r\n") + "</a>";
  // Either run of blanks is past the limit by itself, yet no error comes and no text node is
  // reported for it.
  EXPECT_EQ(Nodes(spaced), QStringList({"0 <a>", "1 <b>", "2 'x'", "1 </b>", "0 </a>"}));
  {
    hxMemoryStream stream(spaced);
    ThxXmlReader reader(stream);
    int nodes = 0;
    reader.ReadAll([&](ThxXmlReader&) { ++nodes; });
    EXPECT_EQ(nodes, 5);
  }
  struct Case {
    const char* Name;
    QByteArray Xml;
    // Makes the reader report texts of white space alone. Blanks that were dropped above then
    // count as text and meet the limit.
    bool KeepSpaces;
  };
  // The limit covers names and comments as well as texts and values. Blanks followed by "text"
  // belong to one text node, so they count even with KeepSpaces off.
  const Case cases[] = {
    {"a text", "<a>" + big + "</a>", false},
    {"an attribute value", "<a v=\"" + big + "\"/>", false},
    {"a name", "<a" + big + "/>", false},
    {"a comment", "<a><!--" + big + "--></a>", false},
    {"blanks that end in text", "<a>" + blanks + "text</a>", false},
    {"blanks that are kept", "<a>" + blanks + "</a>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both ways must end in the same error, including when the visit has to bring it over from its
    // parsing thread.
    for (const bool visit : {false, true}) {
      hxMemoryStream stream(c.Xml);
      ThxXmlReader reader(stream);
      reader.SetKeepSpaceOnlyText(c.KeepSpaces);
      QString message;
      try {
        // The visitor and the loop body do nothing, as the error must come from the parsing
        // itself.
        if (visit) reader.ReadAll([](ThxXmlReader&) {});
        else while (reader.Read()) {}
      } catch (const EhxXMLError& e) {
        message = e.Message();
      }
      EXPECT_TRUE(message.contains(tooLong)) << (visit ? "visited: " : "read: ") << message.toStdString();
    }
  }
}

// Elements nested past 262,144 levels are refused before their levels cost memory, read and visited
// (a visit of a large document runs its parser on a thread of its own), whatever follows them.
TEST(XmlReaderTest, ElementsNestedTooDeepAreRefused)
{
  // Builds ADepth start tags, the inner content and as many end tags: nested(2, "x") is
  // "<e><e>x</e></e>".
  auto nested = [](int ADepth, const QByteArray& AInner = QByteArray()) {
    return QByteArray("<e>").repeated(ADepth) + AInner + QByteArray("</e>").repeated(ADepth);
  };
  // The cases are the last depth that is read, the first that is refused, and one far beyond it.
  const struct {
    int Depth;
    bool Refused;
  } cases[] = {{262144, false}, {262145, true}, {4000000, true}};
  for (const auto& c : cases)
    for (const bool visit : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Depth << (visit ? " visited" : " read"));
      hxMemoryStream stream(nested(c.Depth, "x"));
      ThxXmlReader reader(stream);
      // The greatest depth among the nodes handed out, kept outside the try so that it is still
      // known after a refusal.
      int deepest = 0;
      QString message;
      try {
        if (visit) reader.ReadAll([&](ThxXmlReader& AReader) { deepest = std::max(deepest, AReader.Depth()); });
        else
          while (reader.Read()) deepest = std::max(deepest, reader.Depth());
      } catch (const EhxXMLError& e) {
        message = e.Message();
      }
      if (c.Refused) {
        EXPECT_EQ(message, QStringLiteral("The XML document nests elements more than 262144 levels deep, which is not read"));
        // The root has depth 0, so level 262,145 would have depth 262,144. Staying below that
        // shows that the element past the limit was not handed out.
        EXPECT_LT(deepest, 262144);
      } else {
        EXPECT_EQ(message, QString());
        EXPECT_EQ(deepest, 262144);  // the text inside the deepest element
      }
    }
}

TEST(XmlReaderTest, HandlersFollowTheProtocol)
{
  QStringList log;
  QString rawText, trimmedText;
  // The reference held here keeps the handler alive between rows and after the run. It has no
  // parent, as it is created outside the stack.
  Ref<ThxXMLNodeHandler> shared(new LogHandler(nullptr, &log, QStringLiteral("row")));
  hxMemoryStream stream(QByteArray(
    "<worksheet><sheetData><row v=\"1\"><c v=\"A\">1<skip><c v=\"X\"/></skip>2</c></row><row v=\"2\"/></sheetData>"
    "<unknown><c v=\"Y\"/></unknown><x:t> a_x0009_b_x005F_x0041_ </x:t><raw> r </raw><none/></worksheet>"));
  ThxXMLDocumentHandler document(stream);
  // "worksheet" is passed through without a lookup, so the handlers registered on the document
  // answer for its children.
  document.SetSkipRootElement(true);
  document.Handlers().AddText(QStringLiteral("t"), [&](const QString& text) { trimmedText = text; });
  // The last argument keeps the blanks around the text; "t" above is registered without it and
  // gets its text trimmed.
  document.Handlers().AddText(QStringLiteral("raw"), [&](const QString& text) { rawText = text; }, true);
  // A create function may answer with null: the element gets no handler and the run goes on.
  document.Handlers().Add(QStringLiteral("none"), [](ThxXMLNodeHandler*, ThxXmlReader&) -> ThxXMLNodeHandler* { return nullptr; });
  ThxXMLNodeHandler* sheetDataParent = nullptr;
  {
    // The sheetData handler makes rows through a create function that hands out one shared handler.
    class SheetData : public LogHandler {
    public:
      // The parent comes first and is supplied when the handler is created; the other arguments
      // are those given at registration. AParentSeen carries the parent out to the test.
      SheetData(ThxXMLNodeHandler* AParent, QStringList* ALog, Ref<ThxXMLNodeHandler> ARow, ThxXMLNodeHandler** AParentSeen)
        : LogHandler(AParent, ALog, QStringLiteral("sheetData")), FRow(std::move(ARow))
      {
        *AParentSeen = AParent;
        // Both rows get the same object, so whatever a row handler stored would still be there for
        // the next row.
        Handlers().Add(QStringLiteral("row"), [this](ThxXMLNodeHandler*, ThxXmlReader&) { return FRow.Get(); });
        // Registered on the shared handler itself. This runs once, because the document has a
        // single "sheetData".
        FRow->Handlers().Add<LogHandler>(QStringLiteral("c"), ALog, QStringLiteral("c"));
      }
      Ref<ThxXMLNodeHandler> FRow;
    };
    // The registration keeps its own copy of shared, which is the second reference counted after
    // the run.
    document.Handlers().Add<SheetData>(QStringLiteral("sheetData"), &log, shared, &sheetDataParent);
  }
  document.Run();
  // "skip" has no handler, so its whole content is passed over, the "c" inside included. It also
  // splits the text around it, hence two text calls, "1" and "2". The "c" under "unknown" is
  // passed over in the same way.
  const QStringList expected = {
    "sheetData attributes ",
    "row attributes 1",
    "c attributes A",
    "c text 1",
    "c text 2",
    "c end",
    "row end",
    "row attributes 2",
    "row end",
    "sheetData end",
  };
  EXPECT_EQ(log, expected);
  EXPECT_NE(sheetDataParent, nullptr);
  // The handler for "t" also takes "x:t". The text is decoded in a single pass: "_x0009_" becomes
  // a tab and "_x005F_" an underscore, and the "_x0041_" this leaves is not decoded again.
  EXPECT_EQ(trimmedText, QStringLiteral("a\tb_x0041_"));
  EXPECT_EQ(rawText, QStringLiteral(" r "));
  // The stack gave back its references: only the owner's and the registration's are left.
  EXPECT_EQ(shared->RefCount(), 2);
  // Dropping the registrations frees the arguments stored with them, and with these the copy of
  // shared.
  document.Handlers().Clear();
  EXPECT_EQ(shared->RefCount(), 1);
}

// Root and child share a name, and only the child has a "v", so the log tells which of the two was
// matched. Without skipping, the inner one is ignored, as the handler found for the root registers
// nothing for it.
TEST(XmlReaderTest, RootElementIsLookedUpUnlessSkipped)
{
  for (const bool skip : {false, true}) {
    QStringList log;
    hxMemoryStream stream(QByteArray("<Workbook><Workbook v=\"inner\"/></Workbook>"));
    ThxXMLDocumentHandler document(stream);
    document.SetSkipRootElement(skip);
    document.Handlers().Add<LogHandler>(QStringLiteral("Workbook"), &log, QStringLiteral("wb"));
    document.Run();
    EXPECT_EQ(log, skip ? QStringList({"wb attributes inner", "wb end"}) : QStringList({"wb attributes ", "wb end"}));
  }
}

// Every level of a deeply nested document gets a handler of its own on the stack; each ends in
// turn from the innermost out and is freed when it is popped.
TEST(XmlReaderTest, DeeplyNestedElementsEachHaveAHandler)
{
  // Declared before the document handler, as the destructors of the nested handlers still write to
  // it.
  struct TCounts {
    int Alive = 0, Deepest = 0, Ends = 0;
    bool Ordered = true;
  } counts;
  class Nested : public ThxXMLNodeHandler {
  public:
    Nested(ThxXMLNodeHandler* AParent, TCounts* ACounts, int ADepth) : ThxXMLNodeHandler(AParent), FCounts(ACounts), FDepth(ADepth)
    {
      ++FCounts->Alive;
      FCounts->Deepest = std::max(FCounts->Deepest, ADepth);
    }
    ~Nested() override { --FCounts->Alive; }
    // Answers for any child element without a registration. The stack takes over the new handler
    // and frees it when it is popped.
    ThxXMLNodeHandler* CreateHandler(ThxXmlReader&) override { return new Nested(this, FCounts, FDepth + 1); }
    // With 200,000 levels the first to end must have depth 200,000, the next 199,999 and so on.
    // This holds because the start tags all come before the first end tag, so Deepest is final by
    // then.
    void OnEnd() override
    {
      // The innermost level ends first.
      if (FDepth != FCounts->Deepest - FCounts->Ends) FCounts->Ordered = false;
      ++FCounts->Ends;
    }

  private:
    TCounts* FCounts;
    int FDepth;
  };
  // Stays below the 262,144 levels at which the reader refuses a document.
  const int depth = 200000;
  QByteArray xml;
  // A level takes 7 bytes, 3 for "<a>" and 4 for "</a>".
  xml.reserve(depth * 7);
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  hxMemoryStream stream(xml);
  {
    // The block ends the document's life before the counts are checked, so that Alive also covers
    // what its destructor frees.
    ThxXMLDocumentHandler document(stream);
    // The outermost handler gets depth 1 from here and each child one more, so Deepest equals the
    // number of levels.
    document.Handlers().Add<Nested>(QStringLiteral("a"), &counts, 1);
    document.Run();
  }
  EXPECT_EQ(counts.Deepest, depth);
  EXPECT_EQ(counts.Ends, depth);
  EXPECT_TRUE(counts.Ordered);
  EXPECT_EQ(counts.Alive, 0);
}

TEST(XmlReaderTest, StackAndHandlerLifetimeFailures)
{
  // An empty stack throws on Peek and on Pop alike.
  ThxXMLNodeHandlerStack stack;
  try {
    stack.Peek();
    FAIL();
  } catch (const EhxXMLError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Stack is empty"));
  }
  EXPECT_THROW(stack.Pop(), EhxXMLError);

  auto* handler = new ThxXMLNodeHandler();
  // Push takes a reference, while Peek leaves the handler on the stack.
  stack.Push(handler);
  EXPECT_EQ(stack.Peek(), handler);
  try {
    // Destroy is for a handler without references. Here the stack holds one, so the call throws
    // and the handler stays usable.
    handler->Destroy();
    FAIL();
  } catch (const EhxXMLError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("You cannot destroy the Handler that has references!"));
  }
  // Takes the count to 2, so that Pop can release the stack's reference without freeing the
  // handler.
  handler->AddRef();
  stack.Pop();                 // the stack's reference goes, the handler stays
  EXPECT_EQ(handler->RefCount(), 1);
  handler->Release();          // freed here (the sanitizer would report a leak or a double free)
  (new ThxXMLNodeHandler())->Destroy();

  // A handler's exception ends the run and frees every handler on the stack.
  hxMemoryStream stream(QByteArray("<a><b><c/></b></a>"));
  ThxXMLDocumentHandler document(stream);
  class Failing : public ThxXMLNodeHandler {
  public:
    using ThxXMLNodeHandler::ThxXMLNodeHandler;
    void OnAttributes(ThxXmlReader&) override { throw EhxException(QStringLiteral("handler failed")); }
  };
  class Outer : public ThxXMLNodeHandler {
  public:
    // Registering does not create a handler yet; otherwise an Outer that registers Outer would
    // never finish its constructor. When "c" fails, the handlers for "a" and "b" are on the stack
    // below it.
    explicit Outer(ThxXMLNodeHandler* AParent) : ThxXMLNodeHandler(AParent) { Handlers().Add<Outer>(QStringLiteral("b")); Handlers().Add<Failing>(QStringLiteral("c")); }
  };
  document.Handlers().Add<Outer>(QStringLiteral("a"));
  EXPECT_THROW(document.Run(), EhxException);
}

TEST(XmlReaderTest, EscapesAndDatesDecode)
{
  // An escape needs both underscores and exactly four hex digits, in either case. In the last
  // entry each piece breaks one of these rules and stays as it is.
  const std::pair<QString, QString> escapes[] = {
    {QStringLiteral("plain"), QStringLiteral("plain")},
    {QStringLiteral("_x0009_"), QStringLiteral("\t")},
    {QStringLiteral("a_x000D__x000A_b"), QStringLiteral("a\r\nb")},
    {QStringLiteral("_x005F_x0041_"), QStringLiteral("_x0041_")},
    {QStringLiteral("_x00e9_"), QStringLiteral("é")},
    {QStringLiteral("_x12_ _xGGGG_ x0041_ _x0041"), QStringLiteral("_x12_ _xGGGG_ x0041_ _x0041")},
  };
  for (const auto& [encoded, decoded] : escapes) EXPECT_EQ(ThxXMLHelper::DecodeString(encoded), decoded) << encoded.toStdString();
  // Holds what is hard to carry in XML: text that looks like an escape, a control character, a
  // noncharacter and half of a surrogate pair. Encoding and decoding must give it back unchanged.
  const QString hard = QStringLiteral("_x0041_ \t\r\n") + QChar(0x1) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("x_x005F__");
  EXPECT_EQ(ThxXMLHelper::DecodeString(ThxXMLHelper::EncodeString(hard)), hard);
  // The tab is left alone. The underscore that begins something like an escape is itself escaped,
  // or decoding would turn "_x0041_" into "A".
  EXPECT_EQ(ThxXMLHelper::EncodeString(QStringLiteral("\t_x0041_\x02")), QStringLiteral("\t_x005F_x0041__x0002_"));

  EXPECT_TRUE(ThxXMLHelper::DecodeBoolean(u"true"));
  EXPECT_TRUE(ThxXMLHelper::DecodeBoolean(u"1"));
  // Strict about case, unlike GetAttributeAsBoolean, which takes "TRUE".
  EXPECT_FALSE(ThxXMLHelper::DecodeBoolean(u"TRUE"));
  EXPECT_FALSE(ThxXMLHelper::DecodeBoolean(u"yes"));

  // A TDateTime counts in days, so half a day is noon.
  const TDateTime noon = EncodeDate(2021, 3, 4) + 0.5;
  // An offset is removed to reach UTC: 14:30 less 2:30 and 09:00 plus 3:00 are both noon. A time
  // without a zone is taken as it stands.
  const std::pair<const char16_t*, double> dates[] = {
    {u"2021-03-04", EncodeDate(2021, 3, 4)},
    {u"2021-03-04T12:00:00", noon},
    {u"2021-03-04T12:00:00Z", noon},
    {u"2021-03-04T14:30:00+02:30", noon},
    {u"2021-03-04T09:00:00-03:00", noon},
    {u"2021-03-04T12:00", noon},
    {u"2021-03-04T12:00:00.5", noon + 0.5 / 86400},
  };
  // The tolerance of 1e-9 days is about 86 microseconds, far below the half second of the last
  // entry.
  for (const auto& [text, value] : dates) EXPECT_NEAR(ThxXMLHelper::DecodeDateTime(text), value, 1e-9) << QString::fromUtf16(text).toStdString();
  // Refused are an empty text, month 13, digits without padding, hour 25, a blank in place of "T"
  // and an incomplete offset.
  for (const char16_t* bad : {u"", u"2021-13-01", u"2021-3-4", u"2021-03-04T25:00:00", u"2021-03-04 12:00", u"2021-03-04T12:00:00+2"}) {
    TDateTime value;
    EXPECT_FALSE(ThxXMLHelper::TryDecodeDateTime(bad, value)) << QString::fromUtf16(bad).toStdString();
  }
  // A time of day alone.
  TDateTime time = -1;
  // The value starts at -1, which no time of day can be, so a call that left it unset would fail
  // the next check.
  EXPECT_TRUE(ThxXMLHelper::TryDecodeTime(u"10:10:10", time));
  // 10:10:10 is 36,000 + 600 + 10 = 36,610 seconds of the day's 86,400.
  EXPECT_DOUBLE_EQ(time, 36610.0 / 86400);
  EXPECT_TRUE(ThxXMLHelper::TryDecodeTime(u"23:59:59.5", time));
  EXPECT_DOUBLE_EQ(time, 86399.5 / 86400);
  // A time of day takes no zone and no date, and needs more than the hour.
  for (const char16_t* bad : {u"", u"25:00:00", u"10:10:10Z", u"2021-03-04", u"10"}) EXPECT_FALSE(ThxXMLHelper::TryDecodeTime(bad, time));
  // The Try form reports failure as false, this one throws.
  EXPECT_THROW(ThxXMLHelper::DecodeDateTime(u"soon"), EhxConvertError);
}

TEST(XmlDocumentTest, LoadsATreeToWalk)
{
  ThxXMLDocument document;
  document.LoadFromBytes(
    "<office:document-content xmlns:office=\"urn:o\" office:version=\"1.2\">"
    "<office:automatic-styles/><office:body><office:spreadsheet table:structure-protected=\"true\" xmlns:table=\"urn:t\">"
    "<table:table table:name=\"Sheet1\"><table:table-row><table:table-cell office:value=\"1.5\" n=\"3\">"
    "<text:p xmlns:text=\"urn:x\">a <text:s/>b</text:p></table:table-cell></table:table-row></table:table>"
    "<meta:date xmlns:meta=\"urn:m\">2020-01-02T06:00:00</meta:date></office:spreadsheet></office:body></office:document-content>");
  // Root() is a node above the document element, which is its single child.
  ThxXMLNode* root = document.Root()->First();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(document.Root()->Count(), 1);
  EXPECT_EQ(root->Name(), QStringLiteral("office:document-content"));
  EXPECT_EQ(root->NamePrefix(), u"office");
  EXPECT_EQ(root->LocalName(), u"document-content");
  EXPECT_EQ(root->Parent(), document.Root());
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(root->First()->Next(), root->Items(1));
  EXPECT_EQ(root->Items(1)->Previous(), root->First());
  EXPECT_EQ(root->Items(1)->Next(), nullptr);
  EXPECT_FALSE(root->First()->HasChildren());
  // The path starts at the children of the node it is called on and goes down one level per name;
  // a name not found on the way gives null.
  ThxXMLNode* spreadsheet = root->FindChild(QStringList{"office:body", "office:spreadsheet"});
  ASSERT_NE(spreadsheet, nullptr);
  EXPECT_EQ(root->FindChild(QStringList{"office:body", "missing"}), nullptr);
  EXPECT_TRUE(spreadsheet->Attributes().GetValueAsBoolean(u"table:structure-protected"));
  EXPECT_FALSE(spreadsheet->Attributes().GetValueAsBoolean(u"missing"));
  QStringList names;
  // Visits direct children and does not go down, hence two names although the table has content of
  // its own.
  spreadsheet->ForEach([&](ThxXMLNode* node) { names << node->Name(); });
  EXPECT_EQ(names, QStringList({"table:table", "meta:date"}));
  ThxXMLNode* cell = spreadsheet->FindChild(u"table:table")->First()->First();
  ASSERT_NE(cell, nullptr);
  const ThxXMLNodeAttributes& attributes = cell->Attributes();
  EXPECT_EQ(attributes.GetValueAsFloat(u"office:value"), 1.5);
  EXPECT_EQ(attributes.GetValueAsInteger(u"n", 7), 3);
  // "1.5" is no integer, so the default 7 comes back; the same attribute reads as 1.5 when asked
  // for as a float.
  EXPECT_EQ(attributes.GetValueAsInteger(u"office:value", 7), 7);
  EXPECT_EQ(attributes.GetValue(u"office:value"), QByteArray("1.5"));
  EXPECT_EQ(attributes.GetValueAsString(u"missing", QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_NE(attributes.Find(u"n"), nullptr);
  // Attributes are found by their full name: "n" is written without a prefix, so "office:n" does
  // not match it.
  EXPECT_EQ(attributes.Find(u"office:n"), nullptr);
  // The text before and after the empty "text:s" is joined, "a " and "b". The element adds nothing
  // to it but is still a child in the tree.
  EXPECT_EQ(cell->First()->Text(), QStringLiteral("a b"));
  EXPECT_EQ(cell->First()->First()->Name(), QStringLiteral("text:s"));
  EXPECT_NEAR(spreadsheet->FindChild(u"meta:date")->TextAsDateTime(), EncodeDate(2020, 1, 2) + 0.25, 1e-9);

  // A load that fails leaves the tree empty instead of keeping the earlier document, so the node
  // pointers taken above must not be used from here on.
  EXPECT_THROW(document.LoadFromBytes("<a><b></a>"), EhxXMLError);
  EXPECT_EQ(document.Root()->Count(), 0);
}

// Freeing is part of the test: the tree goes when document leaves its scope, at the same depth of
// 100,000 levels.
TEST(XmlDocumentTest, DeepDocumentsLoadAndFree)
{
  const int depth = 100000;
  QByteArray xml = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
  ThxXMLDocument document;
  document.LoadFromBytes(xml);
  ThxXMLNode* node = document.Root();
  int levels = 0;
  // Follows first children in a loop, so the walk itself needs no call stack. Root() is not
  // counted, which makes levels equal to depth.
  while (node->First()) {
    node = node->First();
    ++levels;
  }
  EXPECT_EQ(levels, depth);
}

TEST(XmlReaderTest, CorpusPartsParseAndBombsAreRefused)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  // Adds to AParts and ARefused without resetting them, so counts run on from file to file. Errors
  // of the package itself are not caught here and reach the caller.
  auto parseAll = [](const QString& AFile, int& AParts, QStringList& ARefused) {
    hxFileStream stream(AFile, hxfmOpenRead);
    ThxZIPStreamReader package(stream);
    for (int i = 0; i < package.Count(); ++i) {
      const QString name = package.Items(i).Name;
      if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")) && !name.endsWith(QLatin1String(".vml")))
        continue;
      std::unique_ptr<hxStream> part = package.OpenFile(i);
      // Caught per part, so a refused part does not keep the rest of the package from being read.
      // A part counts once it was read to its end.
      try {
        ThxXmlReader reader(*part);
        while (reader.Read()) {
        }
        ++AParts;
      } catch (const EhxXMLError& e) {
        ARefused << name + u' ' + e.Message();
      }
    }
  };
  int parts = 0;
  QStringList refused;
  const QDir excel(corpus + QStringLiteral("/xlsx-excel"));
  for (const QString& name : excel.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files))
    parseAll(excel.filePath(name), parts, refused);
  // Guards against a pass with nothing read, for instance when the directory is empty.
  EXPECT_GT(parts, 3000);
  EXPECT_EQ(refused, QStringList());

  // The entity bombs are refused at their declarations, quickly.
  for (const char* bomb : {"poc-xmlbomb-empty.xlsx", "54764.xlsx"}) {
    SCOPED_TRACE(bomb);
    QElapsedTimer timer;
    timer.start();
    // Drops the refusals of the file before, so that the first entry below belongs to this one.
    refused.clear();
    parseAll(corpus + QStringLiteral("/xlsx-poi/") + QLatin1String(bomb), parts, refused);
    // Must stop the test when it fails, as front() needs an entry.
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused.front().startsWith(QLatin1String("xl/sharedStrings.xml")));
    for (const QString& message : refused) EXPECT_TRUE(message.contains(QLatin1String("declares entities"))) << message.toStdString();
    EXPECT_LT(timer.elapsed(), 2000);
  }

  // Every package of the other producers: each part parses or is refused with an XML error.
  const QDir poi(corpus + QStringLiteral("/xlsx-poi"));
  for (const QString& name : poi.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
    // A file that does not open as a ZIP package is passed over; an exception of another type
    // still fails the test.
    try {
      parseAll(poi.filePath(name), parts, refused);
    } catch (const EhxZIPError&) {
    }
  }
}

TEST(XmlReaderTest, SpaceOnlyTextIsKeptWithinTheNamedElements)
{
  // Inside an element of a named local name (any prefix), at any depth below it, a text of white
  // space alone is reported; elsewhere it is passed over. Read, ReadAll and Read parsing ahead alike,
  // also for a document large enough to be parsed on a thread of its own.
  const QByteArray piece = "<r>\n <c>\n  <x:d> <b> </b>\n<i>t</i></x:d>\n  <e> </e>\n </c>\n <d>  </d>\n</r>\n";
  // Within "x:d" the blanks around and inside "b" are reported, as is the line break before "i".
  // The blank in "e" and the line breaks under "r" and "c" are not, since those lie outside a "d".
  const QStringList expected = {"<r>", "<c>", "<x:d>", "' '", "<b>", "' '", "</b>", "'\n'", "<i>", "'t'", "</i>", "</x:d>",
                                "<e>", "</e>", "</c>", "<d>", "'  '", "</d>", "</r>"};
  // Pieces are added until the document has at least twice the size from which ReadAll parses on a
  // thread of its own.
  QByteArray large = "<all>";
  while (large.size() < 2 * ThxXmlReader::kThreadedReadSize) large += piece;
  large += "</all>";
  for (const QByteArray& xml : {"<all>" + piece + "</all>", large}) {
    const auto line = [](ThxXmlReader& AReader) {
      switch (AReader.NodeType()) {
        case xntElement: return u'<' + AReader.Name() + u'>';
        case xntEndElement: return QStringLiteral("</") + AReader.Name() + u'>';
        case xntText: return u'\'' + AReader.ActualValue() + u'\'';
        default: return QString();
      }
    };
    QList<QStringList> readings;
    // Way 0 is plain Read, way 1 is ReadAll with a visitor, way 2 is Read with parsing ahead. Both
    // settings are made before the first node is read.
    for (int way = 0; way < 3; ++way) {
      hxMemoryStream stream(xml);
      ThxXmlReader reader(stream);
      reader.SetKeepSpaceOnlyTextWithin({"d"});
      reader.SetReadAhead(way == 2);
      QStringList nodes;
      if (way == 1)
        reader.ReadAll([&](ThxXmlReader& AReader) { nodes << line(AReader); });
      else
        while (reader.Read()) nodes << line(reader);
      readings << nodes;
    }
    // Skips the line of "<all>" and compares the first piece; the check has to stop the test, as
    // the later ones build on this reading.
    ASSERT_EQ(readings[0].mid(1, expected.size()), expected);
    // A piece gives 19 lines, so one piece with its wrapper gives 21, and 21 % 19 is 2. Further
    // pieces leave the remainder as it is, while a stray or lost line would change it.
    EXPECT_EQ(readings[0].size() % expected.size(), 2);  // "<all>" and "</all>"
    EXPECT_EQ(readings[1], readings[0]);
    EXPECT_EQ(readings[2], readings[0]);
  }
}
