/*
 * Drives an XML writer into a memory stream and compares what comes out with the exact text
 * expected. In most tests WrittenXml runs a lambda of write calls on a fresh writer and returns
 * the stream's bytes as a string. The order of calls matters: attributes must come before an
 * element's content, and calls out of order have to throw. The last two tests go the other way as
 * well, reading the written text back through DecodeString or the document handlers to show that
 * escaping loses nothing.
 */
#include "platform/core/xml_writer.h"

#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"
#include "tests/test_support.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Settings shared by most tests. Without indentation the expected strings need no line breaks, and
// characters that XML cannot hold are written in the "_xHHHH_" form, so U+0001 becomes _x0001_
// instead of raising an error.
ThxXmlWriterSettings PartSettings()
{
  ThxXmlWriterSettings settings;
  settings.Indent = false;
  settings.CheckCharacters = false;
  settings.EncodeInvalidXmlCharAsUCS2 = true;
  return settings;
}

// The stream is declared outside the inner scope so that it outlives the writer, and it is read
// only after the flush and the writer's destruction. An exception from AWrite passes through to
// the caller, which the EXPECT_THROW checks rely on.
QString WrittenXml(const std::function<void(ThxXmlWriter&)>& AWrite, const ThxXmlWriterSettings& ASettings = PartSettings())
{
  hxMemoryStream stream;
  {
    ThxXmlWriter writer(stream, ASettings);
    AWrite(writer);
    writer.Flush();
  }
  return QString::fromUtf8(stream.Data());
}

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

}  // namespace

TEST(XmlWriterTest, WritesIndentedDocumentsByDefault)
{
  const QString text = WrittenXml([](ThxXmlWriter& w) {
    w.WriteStartElement(QStringLiteral("Workbook"));
    w.WriteAttributeString(QStringLiteral("xmlns"), QStringLiteral("urn:s"));
    w.WriteAttributeString(QStringLiteral("xmlns:ss"), QStringLiteral("urn:s"));
    w.WriteStartElement(QStringLiteral("Styles"));
    w.WriteStartElement(QStringLiteral("Style"));
    // The arguments are prefix, local name, namespace and value. The namespace is empty here, so
    // the prefix ss rests on the xmlns:ss attribute written on Workbook.
    w.WriteAttributeString(QStringLiteral("ss"), QStringLiteral("ID"), QString(), QStringLiteral("s0"));
    w.WriteEndElement();
    w.WriteEndElement();
    w.WriteStartElement(QStringLiteral("Data"));
    w.WriteStartElement(QStringLiteral("B"));
    w.WriteValue(QStringLiteral("bold"));
    w.WriteEndElement();
    // Text after a child element makes Data mixed content. From here on no white space may be
    // added, so </Data> follows the text directly, while <B>, written before the text, still got
    // its own indented line.
    w.WriteValue(QStringLiteral(" & more"));
    w.WriteEndElement();
    // Workbook is still open at this point; ending the document writes its closing tag.
    w.WriteEndDocument();
  }, ThxXmlWriterSettings());
  EXPECT_EQ(text, kDeclaration + QStringLiteral("\r\n<Workbook xmlns=\"urn:s\" xmlns:ss=\"urn:s\">\r\n  <Styles>\r\n    <Style ss:ID=\"s0\"/>\r\n"
                                                 "  </Styles>\r\n  <Data>\r\n    <B>bold</B> &amp; more</Data>\r\n</Workbook>"));
}

TEST(XmlWriterTest, WritesPartsWithNamespacesAndTypedAttributes)
{
  const QString text = WrittenXml([](ThxXmlWriter& w) {
    // An empty prefix with a namespace makes the writer declare xmlns="urn:main" by itself.
    w.WriteStartElement(QString(), QStringLiteral("worksheet"), QStringLiteral("urn:main"));
    w.WriteAttributeString(QStringLiteral("xmlns"), QStringLiteral("r"), QString(), QStringLiteral("urn:r"));
    w.WriteStartElement(QStringLiteral("x"), QStringLiteral("row"), QStringLiteral("urn:main"));  // declares x
    w.WriteAttributeInteger(QStringLiteral("r"), -12);
    w.WriteAttributeBoolean(QStringLiteral("hidden"), true);
    w.WriteAttributeBoolean(QStringLiteral("collapsed"), false);
    w.WriteAttributeFloat(QStringLiteral("ht"), 0.1);
    // Tab and line feed must be references in an attribute, because an XML parser turns the
    // literal characters into spaces there.
    w.WriteAttributeString(QStringLiteral("r"), QStringLiteral("id"), QStringLiteral("urn:r"), QStringLiteral("a\"<>&\tb\nc"));
    w.WriteStartElement(QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("urn:main"));  // already declared
    // 17 * 0.75 is 12.75, which a float holds exactly, so the expected text carries no rounding
    // digits.
    w.WriteAttributeSingle(QStringLiteral("w"), 17 * 0.75f);
    w.WriteEndElement();
    w.WriteEndElement();
    w.WriteElementString(QStringLiteral("t"), QStringLiteral("x"));
    w.WriteEndElement();
  });
  EXPECT_EQ(text, kDeclaration + QStringLiteral("<worksheet xmlns=\"urn:main\" xmlns:r=\"urn:r\"><x:row xmlns:x=\"urn:main\" r=\"-12\" "
                                                 "hidden=\"true\" collapsed=\"false\" ht=\"0.1\" r:id=\"a&quot;&lt;&gt;&amp;&#9;b&#10;c\">"
                                                 "<x:c w=\"12.75\"/></x:row><t>x</t></worksheet>"));
}

TEST(XmlWriterTest, FloatsAreTheShortestTextThatReadsBack)
{
  const std::pair<double, const char*> cases[] = {
    {0, "0"}, {1, "1"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {1e21, "1e+21"},
    {123456789012, "123456789012"}, {5e-324, "5e-324"}, {std::numeric_limits<double>::infinity(), "INF"}, {std::nan(""), "NaN"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ThxXmlWriter::FloatToText(value), QLatin1String(text));
  QRandomGenerator rng(3);
  for (int i = 0; i < 2000; ++i) {
    // The mantissa lies in [-0.5, 0.5) and the exponent in -100..99, so magnitudes stay below or
    // at 2^98. Scaling by a power of two does not round, which keeps the digits of the random
    // value.
    const double value = std::ldexp(rng.generateDouble() - 0.5, int(rng.bounded(200)) - 100);
    double back;
    // The assertion ends the test on failure, so back is not compared before it has been set. The
    // comparison that follows is exact, with no tolerance.
    ASSERT_TRUE(ThxXMLHelper::TryStrToFloat(ThxXmlWriter::FloatToText(value), back));
    EXPECT_EQ(back, value);
  }
}

TEST(XmlWriterTest, TextUsesTheEscapeConventionOfTheParts)
{
  // Only an underscore that starts "_x", four hex digits and "_" needs escaping: _x0041_ becomes
  // _x005F_x0041_, which decodes to "_" followed by x0041_. _x41_ has too few digits and stays. In
  // _x0041_x0042_ the middle underscore closes one run and opens the next, so it is escaped as
  // well. CR is a reference because a parser would fold a literal CR LF into LF.
  const std::pair<QString, QString> cases[] = {
    {QStringLiteral("a&b<c>d\"e"), QStringLiteral("<t>a&amp;b&lt;c&gt;d\"e</t>")},
    // Tab and line ends as characters (CR as a reference), in text that preserves its spaces.
    {QStringLiteral("a\tb"), QStringLiteral("<t xml:space=\"preserve\">a\tb</t>")},
    {QStringLiteral("line\r\nbreak"), QStringLiteral("<t xml:space=\"preserve\">line&#13;\nbreak</t>")},
    {QStringLiteral("_x0041_"), QStringLiteral("<t>_x005F_x0041_</t>")},
    {QStringLiteral("_x41_ x_0041_"), QStringLiteral("<t>_x41_ x_0041_</t>")},
    // A run that the escape of the next character would close has its underscore escaped too.
    {QStringLiteral("_x0041\x01"), QStringLiteral("<t>_x005F_x0041_x0001_</t>")},
    {QStringLiteral("_x0041\nend"), QStringLiteral("<t xml:space=\"preserve\">_x0041\nend</t>")},
    {QStringLiteral("_x0041_x0042_"), QStringLiteral("<t>_x005F_x0041_x005F_x0042_</t>")},
    {QStringLiteral("_x0041B"), QStringLiteral("<t>_x0041B</t>")},
    {QString(QChar(0xFFFF)) + QChar(0x1) + QChar(0xDC00), QStringLiteral("<t>_xFFFF__x0001__xDC00_</t>")},
    {QStringLiteral(" lead"), QStringLiteral("<t xml:space=\"preserve\"> lead</t>")},
    {QStringLiteral("trail\t"), QStringLiteral("<t xml:space=\"preserve\">trail\t</t>")},
    {QStringLiteral("😀 ok"), QStringLiteral("<t>😀 ok</t>")},
    {QStringLiteral("é € 中 ÿ&ß"), QStringLiteral("<t>é € 中 ÿ&amp;ß</t>")},
    {QString(), QStringLiteral("<t/>")},
  };
  for (const auto& [value, expected] : cases) {
    const QString text = WrittenXml([&](ThxXmlWriter& w) { w.WriteElementString(QStringLiteral("t"), value); });
    EXPECT_EQ(text, kDeclaration + expected) << value.toStdString();
  }

  // Without the encoding, characters that XML cannot hold are refused; tab and line ends are kept.
  ThxXmlWriterSettings checked;
  checked.Indent = false;
  EXPECT_EQ(WrittenXml([](ThxXmlWriter& w) { w.WriteElementString(QStringLiteral("t"), QStringLiteral("a\tb\r\nc")); }, checked),
            kDeclaration + QStringLiteral("<t>a\tb&#13;\nc</t>"));
  EXPECT_THROW(WrittenXml([](ThxXmlWriter& w) { w.WriteElementString(QStringLiteral("t"), QString(QChar(0x2))); }, checked), EhxXMLError);
  // Unchecked, an unpaired surrogate has no UTF-8 form and is written as "?".
  ThxXmlWriterSettings unchecked = checked;
  unchecked.CheckCharacters = false;
  EXPECT_EQ(WrittenXml([](ThxXmlWriter& w) {
    w.WriteStartElement(QStringLiteral("t"));
    w.WriteAttributeString(QStringLiteral("a"), QStringLiteral("é\"\t<") + QChar(0xD800));
    w.WriteString(QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("€"));
    w.WriteEndElement();
  }, unchecked),
            kDeclaration + QStringLiteral("<t a=\"é&quot;&#9;&lt;?\">x?€</t>"));
  // Calls out of order: text with no element open, an end without a start, and an attribute after
  // its element was closed.
  EXPECT_THROW(WrittenXml([](ThxXmlWriter& w) { w.WriteString(QStringLiteral("x")); }), EhxXMLError);
  EXPECT_THROW(WrittenXml([](ThxXmlWriter& w) { w.WriteEndElement(); }), EhxXMLError);
  EXPECT_THROW(WrittenXml([](ThxXmlWriter& w) {
    w.WriteElementString(QStringLiteral("t"), QStringLiteral("x"));
    w.WriteAttributeString(QStringLiteral("late"), QStringLiteral("1"));
  }), EhxXMLError);
}

TEST(XmlWriterTest, EveryShortTextOfEscapeLookAlikesRoundTrips)
{
  // Every text of up to seven characters over an alphabet that makes runs of the "_xHHHH_" shape,
  // characters that are written escaped, and the two together; through the writer and through the
  // helper that encodes.
  const QChar alphabet[] = {u'_', u'x', u'0', u'A', u'\n'};
  QString text;
  int checked = 0;
  // Recursive enumeration: each level appends one character to the shared text, descends and takes
  // it off again. It is a std::function captured by reference because the lambda calls itself.
  const std::function<void(int)> each = [&](int ALength) {
    if (ALength == 0) {
      // Counted before the assertions. A failed ASSERT leaves only this innermost call, so the
      // enumeration goes on and the total at the end still holds.
      ++checked;
      ASSERT_EQ(ThxXMLHelper::DecodeString(ThxXMLHelper::EncodeString(text)), text) << text.toStdString();
      // Seven shares no factor with the five letters of the alphabet, so the sample does not
      // settle on one final character.
      if (checked % 7 != 0) return;  // the writer for a sample: it is slower
      const QString written = WrittenXml([&](ThxXmlWriter& w) { w.WriteElementString(QStringLiteral("t"), text); });
      // "<t>" or, for text that ends in a line feed, "<t xml:space="preserve">".
      const qsizetype open = written.indexOf(u'>', written.indexOf(u"<t"));
      // The 4 is the length of "</t>". For "_x" the document has 38 + 9 = 47 characters and open
      // is 40, so mid(41, 2) gives "_x". The alphabet has no markup characters, so DecodeString
      // alone restores the text.
      const QString inner = open < 0 ? QString() : written.mid(open + 1, written.size() - open - 1 - 4);
      ASSERT_EQ(ThxXMLHelper::DecodeString(inner), text) << text.toStdString();
      return;
    }
    for (QChar c : alphabet) {
      text.append(c);
      each(ALength - 1);
      text.chop(1);
    }
  };
  for (int length = 1; length <= 7; ++length) each(length);
  // The sum of 5^1 to 5^7, that is 97655 texts; the empty text is not among them.
  EXPECT_EQ(checked, 5 + 25 + 125 + 625 + 3125 + 15625 + 78125);
}

TEST(XmlWriterTest, WrittenTextReadsBackThroughTheHandlers)
{
  // Random text with control characters, escape look-alikes, surrogate pairs and edge white space.
  QRandomGenerator rng(11);
  const QString pieces[] = {QStringLiteral("_x0041_"), QStringLiteral("_x"), QStringLiteral("_"), QStringLiteral(" "),
                            QStringLiteral("\t"), QStringLiteral("\r\n"), QStringLiteral("&<>\"'"), QStringLiteral("😀"),
                            QStringLiteral("é"), QString(QChar(0x7)), QStringLiteral("text")};
  std::vector<QString> values;
  for (int i = 0; i < 300; ++i) {
    QString value;
    // Zero to seven pieces, so empty values are covered too.
    const int n = int(rng.bounded(8));
    for (int k = 0; k < n; ++k) value += pieces[rng.bounded(int(std::size(pieces)))];
    values.push_back(value);
  }
  hxMemoryStream stream;
  {
    ThxXmlWriter writer(stream, PartSettings());
    writer.WriteStartElement(QStringLiteral("sst"));
    for (const QString& value : values) {
      writer.WriteStartElement(QStringLiteral("si"));
      writer.WriteAttributeString(QStringLiteral("a"), value);
      writer.WriteElementString(QStringLiteral("t"), value);
      writer.WriteEndElement();
    }
    writer.WriteEndDocument();
  }
  // Writing left the position at the end of the data; the reader has to start from the beginning.
  stream.SetPosition(0);
  std::vector<QString> texts, attributes;
  ThxXMLDocumentHandler document(stream);
  // With the root skipped, handlers are registered for si directly and sst needs none.
  document.SetSkipRootElement(true);
  class Item : public ThxXMLNodeHandler {
  public:
    Item(ThxXMLNodeHandler* AParent, std::vector<QString>* ATexts, std::vector<QString>* AAttributes)
      : ThxXMLNodeHandler(AParent), FAttributes(AAttributes)
    {
      // Captures the pointer by value, since the parameter is gone by the time the handler runs;
      // the vector itself belongs to the test and outlives the run.
      Handlers().AddText(QStringLiteral("t"), [ATexts](const QString& text) { ATexts->push_back(text); }, true);
    }
    void OnAttributes(ThxXmlReader& AReader) override { FAttributes->push_back(AReader.GetAttribute(u"a")); }
    std::vector<QString>* FAttributes;
  };
  document.Handlers().Add<Item>(QStringLiteral("si"), &texts, &attributes);
  document.Run();
  ASSERT_EQ(texts.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(texts[i], values[i]) << i;
    // Attributes keep every character XML can hold; the others come back in the escape form.
    QString expected = values[i];
    // U+0007 is the only character in the pieces that XML cannot hold. Attributes are not decoded
    // on reading, so it stays _x0007_, while a literal _x0041_ comes back unchanged.
    expected.replace(QChar(0x7), QStringLiteral("_x0007_"));
    EXPECT_EQ(attributes[i], expected) << i;
  }
}
