// ReadAll (every node handed to a visitor as it is parsed) against Read (the pull loop), and the
// UTF-8 accessors against the string ones: the same nodes, the same contents, the same failures.
#include "platform/core/xml_reader.h"

#include "platform/core/float_text.h"
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "tests/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One line per node, with every accessor that the node has; the byte accessors must agree with
// the string ones.
QString DescribeNode(const ThxXmlReader& AReader)
{
  QString line = QString::number(AReader.Depth()) + u' ';
  switch (AReader.NodeType()) {
    case xntElement:
      EXPECT_EQ(AReader.NameUtf8().toByteArray(), AReader.Name().toUtf8());
      EXPECT_EQ(AReader.LocalNameUtf8().toByteArray(), AReader.LocalName().toUtf8());
      line += u'<' + AReader.Name();
      for (int i = 0; i < AReader.AttributeCount(); ++i) {
        QByteArrayView bytes;
        EXPECT_TRUE(AReader.TryGetAttributeUtf8(AReader.AttributeName(i).toUtf8(), bytes));
        // The first attribute of that name, as the string look-up finds it.
        QStringView view;
        AReader.TryGetAttributeView(AReader.AttributeName(i), view);
        EXPECT_EQ(QString::fromUtf8(bytes), view.toString());
        line += u' ' + AReader.AttributeName(i) + u'=' + AReader.AttributeValue(i);
      }
      line += AReader.IsEmptyElement() ? QStringLiteral("/>") : QStringLiteral(">");
      break;
    case xntEndElement: line += QStringLiteral("</") + AReader.Name() + u'>'; break;
    case xntText: {
      EXPECT_TRUE(AReader.NameUtf8().isEmpty());
      EXPECT_EQ(QString::fromUtf8(AReader.ActualValueUtf8()), AReader.ActualValue());
      // A number read ahead is what the plain reader makes of the text.
      double ahead = 0, plain = 0;
      if (AReader.TryGetNumberAhead(ahead)) {
        EXPECT_TRUE(hxTryReadPlainFloat(AReader.ActualValueUtf8().data(), AReader.ActualValueUtf8().size(), plain));
        EXPECT_EQ(ahead, plain);
      }
      line += u'\'' + AReader.ActualValue() + u'\'' + (AReader.IsSpacePreserved() ? QStringLiteral(" preserved") : QString());
      break;
    }
    case xntNone: break;
  }
  return line;
}

struct Outcome {
  QStringList Nodes;
  QString Error;
  int NumbersAhead = 0;  // texts that came with their number read ahead
};

Outcome Pulled(hxStream& AStream, bool AReadAhead = false)
{
  Outcome result;
  ThxXmlReader reader(AStream);
  reader.SetReadAhead(AReadAhead);
  try {
    while (reader.Read()) result.Nodes << DescribeNode(reader);
  } catch (const EhxXMLError& e) {
    result.Error = e.Message();
  }
  return result;
}

Outcome Visited(hxStream& AStream, bool ADecodeTextsAhead)
{
  Outcome result;
  ThxXmlReader reader(AStream);
  reader.SetDecodeTextsAhead(ADecodeTextsAhead);
  reader.SetReadNumbersAhead(ADecodeTextsAhead);
  try {
    reader.ReadAll([&](ThxXmlReader& AReader) {
      double number;
      if (AReader.TryGetNumberAhead(number)) ++result.NumbersAhead;
      result.Nodes << DescribeNode(AReader);
    });
  } catch (const EhxXMLError& e) {
    result.Error = e.Message();
  }
  return result;
}

// Visited also with the texts decoded on the parser's thread.
void ExpectSameReading(const QByteArray& AXml)
{
  hxMemoryStream first(AXml);
  const Outcome pulled = Pulled(first);
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "texts decoded ahead" : "texts decoded when asked for");
    hxMemoryStream second(AXml);
    const Outcome visited = Visited(second, ahead);
    EXPECT_EQ(visited.Error, pulled.Error);
    // Only a document parsed on a thread of its own reads its numbers ahead, and then every one.
    if (!ahead || AXml.size() < ThxXmlReader::kThreadedReadSize) EXPECT_EQ(visited.NumbersAhead, 0);
    else if (pulled.Error.isEmpty()) EXPECT_GE(visited.NumbersAhead, 12000);
    if (pulled.Error.isEmpty())
      EXPECT_EQ(visited.Nodes, pulled.Nodes);
    else  // a failing chunk's nodes are not pulled, but they may be visited before the fault
      EXPECT_EQ(visited.Nodes.mid(0, pulled.Nodes.size()), pulled.Nodes);
  }
  // Read with a thread parsing ahead (a large document): the same nodes, the same failure, the
  // nodes before it perhaps more of them.
  hxMemoryStream third(AXml);
  const Outcome ahead = Pulled(third, true);
  EXPECT_EQ(ahead.Error, pulled.Error);
  if (pulled.Error.isEmpty())
    EXPECT_EQ(ahead.Nodes, pulled.Nodes);
  else
    EXPECT_EQ(ahead.Nodes.mid(0, pulled.Nodes.size()), pulled.Nodes);
}

}  // namespace

TEST(XmlReaderVisit, VisitsWhatReadReturns)
{
  QByteArray big = "<root xmlns:x=\"urn:x\">";
  for (int i = 0; i < 6000; ++i)  // across parse chunks
    big += "<x:c r=\"A" + QByteArray::number(i) + "\" s=\"\xc3\xa9\"><v>" + QByteArray::number(i) + "</v></x:c><e/><f a=\"\"></f>";
  big += "</root>";
  // Past the size from which ReadAll parses on a thread of its own: many batches, names beyond
  // the parser's shared names, and a text longer than a batch.
  QByteArray huge = "<root xmlns:x=\"urn:x\">";
  for (int i = 0; i < 12000; ++i)
    huge += "<x:c r=\"A" + QByteArray::number(i) + "\" s=\"\xc3\xa9\"><v>" + QByteArray::number(i) + "</v></x:c><e/>" +
            (i < 5000 ? "<n" + QByteArray::number(i) + " a" + QByteArray::number(i) + "=\"1\"/>" : QByteArray("<f a=\"\"></f>"));
  huge += "<t xml:space=\"preserve\">" + QByteArray(800000, 'w') + "</t></root>";
  EXPECT_GE(huge.size(), ThxXmlReader::kThreadedReadSize);
  const QByteArray documents[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><?pi x?>\n<x:root xmlns:x=\"urn:x\" a='1 &amp; 2'>\n"
    "  <x:c r=\"A1\"/>\n  <v>a&lt;<![CDATA[<b>]]>&#x41;<!-- split -->c</v>\n"
    "  <t xml:space=\"preserve\">  </t><e>  </e><s xml:space=\"preserve\"><i> </i><j xml:space=\"default\"> </j></s>\n</x:root>",
    "<a><b/><b></b><b> </b><c>\xe2\x82\xac_x0041_</c><d/></a>",
    "<a/>",
    big,
    huge,
    // Failures: syntax, a mismatched tag late in a long document, entities, nothing at all.
    "<a><b></a>",
    big.left(big.size() - 7) + "</wrong>",
    huge.left(huge.size() - 7) + "</wrong>",
    huge.left(huge.size() / 2) + "<a b=\"1\" b=\"2\"/>",
    "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
    "",
    "<a>\xff</a>",
  };
  for (const QByteArray& xml : documents) {
    SCOPED_TRACE(xml.left(60).toStdString());
    ExpectSameReading(xml);
  }
}

TEST(XmlReaderVisit, VisitorFailuresAndMisuse)
{
  // What the visitor raises comes out of ReadAll, and the reader is left at the end.
  hxMemoryStream stream(QByteArray("<a><b/><c/></a>"));
  ThxXmlReader reader(stream);
  int seen = 0;
  EXPECT_THROW(reader.ReadAll([&](ThxXmlReader& AReader) {
                 ++seen;
                 if (AReader.Name() == u"b") throw EhxException(QStringLiteral("stop"));
               }),
               EhxException);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(reader.NodeType(), xntNone);
  EXPECT_THROW(reader.ReadAll([](ThxXmlReader&) {}), EhxXMLError);  // read already

  // The same with a document that is parsed on a thread of its own: the parser stops, and a
  // failure of the stream comes out after the nodes before it.
  QByteArray large = "<a>";
  while (large.size() < 2 * ThxXmlReader::kThreadedReadSize) large += "<b x=\"1\">text</b>";
  large += "</a>";
  for (const bool ahead : {false, true}) {  // with texts decoded ahead, on a third thread
    hxMemoryStream largeStream(large);
    ThxXmlReader largeReader(largeStream);
    largeReader.SetDecodeTextsAhead(ahead);
    seen = 0;
    EXPECT_THROW(largeReader.ReadAll([&](ThxXmlReader&) {
                   if (++seen == 50000) throw EhxException(QStringLiteral("stop"));
                 }),
                 EhxException);
    EXPECT_EQ(seen, 50000);
    EXPECT_EQ(largeReader.NodeType(), xntNone);
  }
  class FailingStream : public hxMemoryStream {
  public:
    using hxMemoryStream::hxMemoryStream;
    qint64 Read(void* ABuffer, qint64 ACount) override
    {
      if (Position() > Size() / 2) throw EhxStreamError(QStringLiteral("read failed"));
      return hxMemoryStream::Read(ABuffer, ACount);
    }
  };
  for (const bool ahead : {false, true}) {
    FailingStream failing(large);
    ThxXmlReader failingReader(failing);
    failingReader.SetDecodeTextsAhead(ahead);
    seen = 0;
    EXPECT_THROW(failingReader.ReadAll([&](ThxXmlReader&) { ++seen; }), EhxStreamError);
    EXPECT_GT(seen, 1000);
  }

  // Read with a thread parsing ahead: a failure of the stream comes out after the nodes before it,
  // and a reader left in the middle of the document stops that thread (a hang otherwise).
  {
    FailingStream failing(large);
    ThxXmlReader failingReader(failing);
    failingReader.SetReadAhead(true);
    seen = 0;
    EXPECT_THROW(
      while (failingReader.Read()) ++seen, EhxStreamError);
    EXPECT_GT(seen, 1000);
    EXPECT_FALSE(failingReader.Read());
    hxMemoryStream leftStream(large);
    ThxXmlReader left(leftStream);
    left.SetReadAhead(true);
    for (int i = 0; i < 50000; ++i) ASSERT_TRUE(left.Read());
    EXPECT_EQ(left.Name(), u"b");  // the nodes go b, text, end of b in turn after the root
    EXPECT_THROW(left.ReadAll([](ThxXmlReader&) {}), EhxXMLError);  // read already
  }

  // The visitor must not move the reader.
  hxMemoryStream again(QByteArray("<a><b/></a>"));
  ThxXmlReader nested(again);
  EXPECT_THROW(nested.ReadAll([](ThxXmlReader& AReader) { AReader.Read(); }), EhxXMLError);

  // A handler's failure in the middle of a document leaves no handler behind (the sanitizers
  // would report a leak).
  class Failing : public ThxXMLNodeHandler {
  public:
    using ThxXMLNodeHandler::ThxXMLNodeHandler;
    ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
    {
      if (AReader.Name() == u"boom") throw EhxException(QStringLiteral("boom"));
      return new Failing(this);
    }
  };
  hxMemoryStream document(QByteArray("<r><a><b><boom/></b></a></r>"));
  ThxXMLDocumentHandler handler(document);
  handler.Handlers().Add(QStringLiteral("r"), [](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* { return new Failing(AParent); });
  EXPECT_THROW(handler.Run(), EhxException);
}

TEST(XmlReaderVisit, Utf8NumbersReadLikeText)
{
  const char* texts[] = {"0", "12", " 7\t", "+3", "-2147483648", "2147483648", "-", "", "1.5", "+1e3", "-0.25", "1e999", "1e-400", "nan",
                         "inf", "0x10", "1,5", "\xc2\xa0" "1", "12a", " \r\n4.5e-3 \n", "1.", ".5", "--1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const QString string = QString::fromUtf8(text);
    int a = -99, b = -99;
    EXPECT_EQ(ThxXMLHelper::TryUtf8ToInt(text, a), ThxXMLHelper::TryStrToInt(string, b));
    EXPECT_EQ(a, b);
    double x = -99, y = -99;
    EXPECT_EQ(ThxXMLHelper::TryUtf8ToFloat(text, x), ThxXMLHelper::TryStrToFloat(string, y));
    EXPECT_EQ(x, y);
  }
}

TEST(XmlReaderVisit, NumbersBeyondADoubleAreToldFromNumbersNearZero)
{
  // Beyond a double: no number, but told as one too large; near zero: zero with its sign.
  const struct {
    const char* Text;
    bool Read;
    double Value;
    bool Beyond;
  } cases[] = {
    {"1e999", false, 0, true},          {"-1E400", false, 0, true},        {" +1.8e308 ", false, 0, true},
    {"100000e304", false, 0, true},     {"0.0001e312", true, 1e308, false}, {"1.7976931348623157e308", true, 1.7976931348623157e308, false},
    {"1e-400", true, 0, false},         {"-1e-999", true, -0.0, false},    {"123456e-330", true, 0, false},
    {"0.00000001e317", false, 0, true}, {"4e-320", true, 4e-320, false},   {"1e99x", false, 0, false},
    {"inf", true, HUGE_VAL, false},     {"nan", false, 0, false},          {"1e", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    double value = -7;
    EXPECT_EQ(ThxXMLHelper::TryStrToFloat(QString::fromLatin1(c.Text), value), c.Read);
    if (c.Read) {
      EXPECT_EQ(value, c.Value);
      EXPECT_EQ(std::signbit(value), std::signbit(c.Value));
    }
    EXPECT_EQ(ThxXMLHelper::IsFloatTextBeyondRange(QString::fromLatin1(c.Text)), c.Beyond);
  }
}

TEST(XmlReaderVisit, CorpusPartsVisitAsTheyRead)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  int parts = 0;
  const QDir excel(corpus + QStringLiteral("/xlsx-excel"));
  for (const QString& name : excel.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files)) {
    hxFileStream stream(excel.filePath(name), hxfmOpenRead);
    ThxZIPStreamReader package(stream);
    for (int i = 0; i < package.Count(); ++i) {
      const QString part = package.Items(i).Name;
      if (!part.endsWith(QLatin1String(".xml")) && !part.endsWith(QLatin1String(".rels"))) continue;
      SCOPED_TRACE((name + u' ' + part).toStdString());
      ExpectSameReading(package.ReadBytes(i));
      ++parts;
    }
  }
  EXPECT_GT(parts, 3000);
}
