// The scanner that reads large documents before expat (ReadAll on a thread of its own) against
// expat alone (Read): on every shape of input the same nodes and the same failure, with the same
// line and column, whether the scanner reads the whole document or hands over to expat at the
// start, in the middle or after the root.
#include "platform/core/xml_reader.h"

#include "platform/core/streams.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString NodeLine(const ThxXmlReader& AReader)
{
  QString line = QString::number(AReader.Depth()) + u' ';
  switch (AReader.NodeType()) {
    case xntElement:
      line += u'<' + AReader.Name();
      for (int i = 0; i < AReader.AttributeCount(); ++i) line += u' ' + AReader.AttributeName(i) + QStringLiteral("=[") + AReader.AttributeValue(i) + u']';
      line += AReader.IsEmptyElement() ? QStringLiteral("/>") : QStringLiteral(">");
      break;
    case xntEndElement: line += QStringLiteral("</") + AReader.Name() + u'>'; break;
    case xntText: line += u'[' + AReader.ActualValue() + u']' + (AReader.IsSpacePreserved() ? QStringLiteral(" preserved") : QString()); break;
    case xntNone: break;
  }
  return line;
}

struct TReading {
  QStringList Nodes;
  QString Error;
};

// Expat alone (Read parses in the calling thread, without the scanner), or the scanner first
// (ReadAll parses a large document on a thread of its own).
TReading Reading(const QByteArray& AXml, bool AScanned, bool AKeepSpaceOnlyText, bool ADecodeTextsAhead = false)
{
  hxMemoryStream stream(AXml);
  TReading result;
  ThxXmlReader reader(stream);
  reader.SetKeepSpaceOnlyText(AKeepSpaceOnlyText);
  reader.SetDecodeTextsAhead(ADecodeTextsAhead);
  try {
    if (AScanned) reader.ReadAll([&](ThxXmlReader& AReader) { result.Nodes << NodeLine(AReader); });
    else while (reader.Read()) result.Nodes << NodeLine(reader);
  } catch (const EhxXMLError& e) {
    result.Error = e.Message();
  }
  return result;
}

void ExpectSame(const QByteArray& AXml, const char* AWhat, bool AKeepSpaceOnlyText = false)
{
  SCOPED_TRACE(AWhat);
  ASSERT_GE(AXml.size(), ThxXmlReader::kThreadedReadSize);
  const TReading pulled = Reading(AXml, false, AKeepSpaceOnlyText);
  // Also with the texts decoded on the parser's thread.
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "texts decoded ahead" : "texts decoded when asked for");
    const TReading scanned = Reading(AXml, true, AKeepSpaceOnlyText, ahead);
    EXPECT_EQ(scanned.Error, pulled.Error);
    if (pulled.Error.isEmpty()) {
      EXPECT_EQ(scanned.Nodes, pulled.Nodes);
    } else {
      // Read stops at the failing chunk; what it returned, the visitor saw first.
      ASSERT_GE(scanned.Nodes.size(), pulled.Nodes.size());
      EXPECT_EQ(scanned.Nodes.mid(0, pulled.Nodes.size()), pulled.Nodes);
    }
  }
}

// Rows of cells the way a spreadsheet's document has them, ABytes long at least.
QByteArray Rows(qsizetype ABytes, const QByteArray& ABreak)
{
  QByteArray result;
  for (int i = 0; result.size() < ABytes; ++i)
    result += "<Row ss:Index=\"" + QByteArray::number(i + 1) + "\">" + ABreak + "  <Cell ss:StyleID=\"s" + QByteArray::number(i % 7) +
              "\"><Data ss:Type=\"Number\">" + QByteArray::number(i * 0.25) + "</Data></Cell>" + ABreak + "</Row>" + ABreak;
  return result;
}

// What makes a document long enough for the scanner, cheaply: one long text.
QByteArray Filler() { return "<t>" + QByteArray(ThxXmlReader::kThreadedReadSize, 'w') + "</t>"; }

}  // namespace

TEST(XmlScanner, ReadsWhatExpatReads)
{
  // Inside the root, after 300 KB (past the first read) and before a long text: the
  // scanner reads them or hands over there. The same in a document of one line.
  const struct {
    const char* What;
    QByteArray Snippet;
    bool Fault = true;  // the scanner hands over
  } snippets[] = {
    {"plain", "<a b=\"1\" c='2'>t</a><e/><f></f>", false},
    {"entities and references", "<a v=\"&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xe9;&#x20AC;&#x1F600;\">&lt;&#9;&#10;&#13;&#x10FFFF;</a>", false},
    {"white space in values", "<a v=\"x\ty\nz\r\nw\rq\" w=\" &#9;&#10;&#13; \"/>", false},
    {"line breaks in text", "<a>1\r\n2\r3\n4\r\n\r\n</a><b>\r</b><c>\r\r\n</c>", false},
    {"line breaks in space before tags", "<a>\r\n <b/>\r \r\n\t<c xml:space=\"preserve\">\r\n\t<d/>\r\r\n</c>x\r\n  <e/>\n\r</a>", false},
    {"space-only and preserved text", "<a>  </a><b xml:space=\"preserve\"> <c> </c><d xml:space=\"default\"> </d></b>", false},
    {"space before other text", "<a>  &amp;</a><a> \r\n</a><a>\t\n<b/>\n</a><a> \xc3\xa9 </a><a>] </a><a>x  </a><a> x <b/> </a><a>&amp;  </a><a>&amp;\r\n </a>", false},
    {"UTF-8", "<a v=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\">\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbb\xbf</a>", false},
    {"a text that starts with U+FEFF", "<a>\xef\xbb\xbfx</a><a v=\"\xef\xbb\xbfv\"/>", false},
    {"brackets", "<a>]</a><a>]]</a><a>] ]></a><a>]]]</a><a v=\"]]>\">x]</a>", false},
    {"names", "<a-b.c:d_e x.y-z:w=\"1\"><_q/></a-b.c:d_e><A1 ></A1 ><g\t\r\nh=\"1\"\r\n/>", false},
    {"greater-than in values and text", "<a v=\">\" w='\"'>></a>", false},
    {"fault after lone carriage returns", "<a v=\"\r\r\n\">1\r2\r</a>\r<b\r/>\r\xc3\xa9<c>&x;</c>"},
    {"comment", "<a>1<!-- c -->2</a><b/>"},
    {"processing instruction", "<a>1<?pi x?>2</a>"},
    {"CDATA", "<a><![CDATA[<b>&amp;]]></a>"},
    {"name outside ASCII", "<\xc3\xa9 v=\"1\"/>"},
    {"undefined entity", "<a>&nbsp;</a>"},
    {"reference to no character", "<a>&#0;</a>"},
    {"reference to a surrogate", "<a v=\"&#xD800;\"/>"},
    {"reference beyond Unicode", "<a>&#x110000;</a>"},
    {"long reference", "<a>&#x00000000041;</a>"},
    {"bare ampersand", "<a>a & b</a>"},
    {"]]> in text", "<a>x]]>y</a>"},
    {"control character", "<a>\x01</a>"},
    {"control character in a value", "<a v=\"\x02\"/>"},
    {"less-than in a value", "<a v=\"<\"/>"},
    {"overlong UTF-8", "<a>\xc0\x80</a>"},
    {"UTF-8 surrogate", "<a>\xed\xa0\x80</a>"},
    {"U+FFFE", "<a>\xef\xbf\xbe</a>"},
    {"stray continuation byte", "<a>\x80</a>"},
    {"no space between attributes", "<a b=\"1\"c=\"2\"/>"},
    {"duplicate attribute", "<a b=\"1\" b=\"2\"/>"},
    {"unquoted value", "<a b=1/>"},
    {"mismatched end tag", "<a></b>"},
    {"slash without greater-than", "<a/ >"},
    {"document type inside", "<!DOCTYPE x>"},
    {"a value longer than the scanner takes", "<a v=\"" + QByteArray(3 << 20, 'v') + "\">t</a>"},
    {"more attributes than the scanner takes", [] {
       QByteArray tag = "<a";
       for (int i = 0; i < 100; ++i) tag += " v" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
       return tag + "/>";
     }()},
  };
  const QByteArray prolog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Workbook xmlns=\"urn:x\" xmlns:ss=\"urn:ss\">\r\n";
  // Past the first read: many lines, or one.
  const QByteArray lines = "<p>" + QByteArray("ab\r\n").repeated(75000) + "</p>", line = "<p>" + QByteArray(300000, 'x') + "</p>";
  // What the scanner reads goes in one document; each of the others ends its document.
  QByteArray plain;
  for (const auto& snippet : snippets) {
    if (!snippet.Fault) {
      plain += snippet.Snippet + "\r\n";
      continue;
    }
    ExpectSame(prolog + lines + snippet.Snippet + Filler() + "</Workbook>\r\n", snippet.What);
    ExpectSame("<r>" + line + snippet.Snippet + Filler() + "</r>", snippet.What);
  }
  ExpectSame(prolog + Rows(300000, "\r\n") + plain + Filler() + "</Workbook>\r\n", "what the scanner reads");
  ExpectSame("<r>" + Rows(300000, "") + plain + Filler() + "</r>", "what the scanner reads, on one line");
  ExpectSame(prolog + Rows(300000, "\r\n") + plain + Filler() + "</Workbook>\r\n", "space-only text kept", true);
}

TEST(XmlScanner, ReadsPrologsAndEndsAsExpat)
{
  const QByteArray rows = "<p>" + QByteArray("ab\n").repeated(100000) + "</p>" + Filler();
  const struct {
    const char* What;
    QByteArray Xml;
  } documents[] = {
    {"no declaration", "<r>" + rows + "</r>"},
    {"byte order mark", "\xef\xbb\xbf<r>" + rows + "</r>"},
    {"byte order mark and a fault on the first line", "\xef\xbb\xbf<r><a>&x;</a>" + rows + "</r>"},
    {"full declaration", "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n\n<r>" + rows + "</r>\n\n"},
    {"declaration without encoding", "<?xml version=\"1.0\"?><r>" + rows + "</r>"},
    {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xe9\">" + rows + "</r>"},
    {"version 1.1", "<?xml version=\"1.1\"?><r>" + rows + "</r>"},
    {"declaration not first", " <?xml version=\"1.0\"?><r>" + rows + "</r>"},
    {"comment before the root", "<!-- c --><r>" + rows + "</r>"},
    {"document type", "<!DOCTYPE r [<!ATTLIST r d CDATA \"x\">]><r>" + rows + "</r>"},
    {"a fault in the root's tag", "<r a=\"1\" a=\"2\">" + rows + "</r>"},
    {"empty root then rows", "<r/>" + rows},
    {"comment and space after the root", "<r>" + rows + "</r>\r\n<!-- c -->\r\n<?pi?>  "},
    {"text after the root", "<r>" + rows + "</r>\nx"},
    {"element after the root", "<r>" + rows + "</r><s/>"},
    {"unclosed root", "<r>" + rows},
    {"cut inside a tag", "<r>" + rows + "<a b=\"1"},
    {"cut inside a reference", "<r>" + rows + "<a>&am"},
    {"cut after a carriage return", "<r>" + rows + "<a>\r"},
    {"end tag after the root", "<r>" + rows + "</r></r>"},
  };
  for (const auto& document : documents) ExpectSame(document.Xml, document.What);
}

TEST(XmlScanner, ReadsTokensAcrossReads)
{
  // A unit of every kind of token, of an odd length, repeated past several reads: each kind
  // meets a read's end at every few bytes.
  const QByteArray unit = "<c a=\"x&amp;y\r\nz\" b='\xe2\x82\xac'>t&#x20AC;\r\n\xf0\x9f\x98\x80]x</c>\r\n<d/>\t<e  f = \"1\" ></e >";
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r>";
  while (xml.size() < 1200000) xml += unit;
  ExpectSame(xml + "</r>\r\n", "many reads");
  ExpectSame(xml + "</r>\r", "a carriage return at the end");
}
