// The pull reader reuses its node storage from element to element: what one node reported must
// never show through in the next, and copies taken before moving on keep their text.
#include "platform/core/xml_reader.h"

#include "platform/core/streams.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

TEST(XmlReaderNodeReuse, NodesDoNotInheritFromEarlierOnes)
{
  // Many elements, so that the node slots are reused within and across parse chunks.
  QByteArray xml = "<root>";
  for (int i = 0; i < 3000; ++i)
    xml += QByteArray("<c r=\"A") + QByteArray::number(i) + "\" s=\"\xc3\xa9" + QByteArray::number(i) + "\" t=\"n\"><v>" +
           QByteArray::number(i) + "</v></c><e/>";
  xml += "</root>";
  hxMemoryStream stream(xml);
  ThxXmlReader reader(stream);
  std::vector<QString> kept;  // copies of every "r" value, taken while the reader moves on
  int cells = 0, values = 0;
  QStringView view;
  while (reader.Read()) {
    if (reader.NodeType() == xntElement && reader.Name() == u"c") {
      ASSERT_EQ(reader.AttributeCount(), 3);
      kept.push_back(reader.GetAttribute(u"r"));
      ASSERT_TRUE(reader.TryGetAttributeView(u"s", view));
      EXPECT_EQ(view, QString(QChar(0xE9)) + QString::number(cells));
      EXPECT_TRUE(reader.ActualValue().isEmpty());
      ++cells;
    } else if (reader.NodeType() == xntElement && reader.Name() == u"e") {
      EXPECT_EQ(reader.AttributeCount(), 0);  // none left over from "c"
      EXPECT_FALSE(reader.TryGetAttributeView(u"r", view));
      EXPECT_TRUE(reader.IsEmptyElement());
    } else if (reader.NodeType() == xntText) {
      EXPECT_TRUE(reader.Name().isEmpty());
      EXPECT_EQ(reader.ActualValue(), QString::number(values++));
    } else if (reader.NodeType() == xntEndElement) {
      EXPECT_EQ(reader.AttributeCount(), 0);
    }
  }
  ASSERT_EQ(cells, 3000);
  EXPECT_EQ(values, 3000);
  for (int i = 0; i < cells; ++i) ASSERT_EQ(kept[std::size_t(i)], QStringLiteral("A%1").arg(i));
  EXPECT_THROW(reader.AttributeName(0), EhxXMLError);
}
