/*
 * Checks loading and saving of OLE property sets, the format behind a document's summary
 * information. A set holds sections found by format identifier, and a section holds values found
 * by numeric ID. The tests load summary streams of corpus files, save sets built in code and
 * inspect their bytes, load them again, and feed the loader a stream put together by hand, whole
 * and damaged. Offsets repeat throughout: the section count is at 24, the first section's offset
 * at 44, and with one section its data starts at 48.
 */
#include "spreadsheet/formats/xls/ole/ole_property_set.h"

#include "platform/core/date_time.h"
#include "spreadsheet/formats/xls/ole/ole_document.h"

#include "tests/test_support.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const QString SummaryName = QString(QChar(5)) + QStringLiteral("SummaryInformation");

QByteArray Save(const ThxOLEDocumentPropertySet& ASet)
{
  hxMemoryStream stream;
  ASet.SaveToStream(stream);
  return stream.Data();
}

}  // namespace

TEST(OLEPropertySet, ReadsTheSummaryInformationOfRealFiles)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  struct TCase {
    const char* File;
    quint32 ID;
    QString Expected;
  };
  // The IDs are those of the summary information set: 2 is the title, 4 the author, 8 the person
  // who last saved the file.
  const TCase cases[] = {
    {"Formate.xls", 4, QStringLiteral("manfred")},                // UTF-8 (code page 65001)
    {"Formate.xls", 8, QStringLiteral("Manfred Moitzi")},
    {"namesdemo.xls", 4, QStringLiteral("John Machin")},          // Windows-1252
    {"invalid_formula.xls", 8, QStringLiteral("huanglei")},       // a wide string, a trailing blank trimmed
    {"corrupted_error.xls", 2, QStringLiteral("Untitled Spreadsheet")},
  };
  for (const TCase& c : cases) {
    QFile file(corpus + QStringLiteral("/xls-excel/") + QLatin1String(c.File));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.File;
    hxMemoryStream source(file.readAll());
    ThxOLEDocument document(&source, dmReading);
    hxStream* stream = document.StreamByName(SummaryName);
    ASSERT_NE(stream, nullptr) << c.File;
    ThxOLEDocumentPropertySet set;
    set.LoadFromStream(*stream);
    // Filled in by Find, and used only after Find has returned true.
    ThxOLEDocumentPropertySetSection* section = nullptr;
    ASSERT_TRUE(set.Find(hxOLESummaryInformationFormatID(), section)) << c.File;
    EXPECT_EQ(section->Get(c.ID).ToString(), c.Expected) << c.File << " " << c.ID;
  }
  // The creation time of Formate.xls: 2010-12-04 13:04:45.
  QFile file(corpus + QStringLiteral("/xls-excel/Formate.xls"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  hxMemoryStream source(file.readAll());
  ThxOLEDocument document(&source, dmReading);
  ThxOLEDocumentPropertySet set;
  set.LoadFromStream(*document.StreamByName(SummaryName));
  const TDateTime created = set.GetSection(0)->Get(12).DateValue();
  // Dates are counted in days, so 1.0 / 86400 allows a difference of one second.
  EXPECT_NEAR(created, EncodeDate(2010, 12, 4) + EncodeTime(13, 4, 45, 0), 1.0 / 86400);
}

TEST(OLEPropertySet, TextsArePaddedToFourBytesWithAtLeastOneNull)
{
  struct TCase {
    int CodePage;  // 0: no code page property
    QString Text;
    quint32 Count;
    int Bytes;
  };
  // The count includes the closing null and the padding. "Title" needs 5 + 1 = 6 bytes and is
  // padded to 8; "Ttle" fills 4 bytes, yet its null pushes it to 8 as well. An empty text is
  // written with count 0 and no bytes. With code page 1200 the count is in characters: "abc" and
  // its null are 4 characters in 8 bytes.
  const TCase cases[] = {
    {0, QStringLiteral("Title"), 8, 8},
    {0, QStringLiteral("Ttle"), 8, 8},
    {0, QString(), 0, 0},
    {1200, QStringLiteral("abc"), 4, 8},
  };
  for (const TCase& c : cases) {
    ThxOLEDocumentPropertySet set;
    ThxOLEDocumentPropertySetSection* section = set.Add(hxOLESummaryInformationFormatID());
    // Added ahead of the text, so the code page takes the first place in the property table and
    // the text the second.
    if (c.CodePage) section->Add(1, Variant(c.CodePage));
    section->Add(2, Variant(c.Text));
    const QByteArray bytes = Save(set);
    const quint32 sectionStart = ReadLE32(bytes, 44);
    // A section starts with its size and property count (8 bytes), followed by 8-byte pairs of ID
    // and offset. The last + 4 steps over the ID. The offset read is relative to the start of the
    // section.
    const quint32 offset = ReadLE32(bytes, sectionStart + 8 + 8 * (c.CodePage ? 1 : 0) + 4);
    const QByteArray value = bytes.mid(sectionStart + offset);
    EXPECT_EQ(ReadLE32(value, 0), 30u) << c.Text.toStdString();
    EXPECT_EQ(ReadLE32(value, 4), c.Count) << c.Text.toStdString();
    // The text is the last value, so everything from its offset to the end of the stream belongs
    // to it: 4 bytes of type, 4 of count, then the padded text.
    EXPECT_EQ(value.size(), 8 + c.Bytes) << c.Text.toStdString();
    EXPECT_EQ(ReadLE32(bytes, sectionStart), quint32(bytes.size()) - sectionStart);
    EXPECT_EQ(bytes.size() % 4, 0);

    hxMemoryStream stream(bytes);
    ThxOLEDocumentPropertySet loaded;
    loaded.LoadFromStream(stream);
    // The default "none" tells a text stored as empty from a property that wasn't found.
    EXPECT_EQ(loaded.GetSection(0)->Get(2, Variant(QStringLiteral("none"))).ToString(),
              c.Text.isEmpty() ? QStringLiteral("") : c.Text);
  }
}

TEST(OLEPropertySet, RoundTripOfTheSummaryTypes)
{
  ThxOLEDocumentPropertySet set;
  set.SetClassID(QUuid(0x11223344, 0x5566, 0x7788, 1, 2, 3, 4, 5, 6, 7, 8));
  ThxOLEDocumentPropertySetSection* section = set.Add(hxOLESummaryInformationFormatID());
  section->Add(1, Variant(1252));
  section->Add(4, Variant(QStringLiteral("Ådne Øster")));
  section->Add(12, Variant::FromDate(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 0)));
  section->Add(14, Variant(7));
  section->Add(4, Variant(QStringLiteral("Author")));  // replaces, keeps its place
  // Five calls but four properties, since ID 4 was given twice.
  EXPECT_EQ(section->Count(), 4);
  const QByteArray bytes = Save(set);
  EXPECT_EQ(bytes.left(8), QByteArray::fromHex("feff0000040a0200"));
  EXPECT_EQ(ReadLE32(bytes, 24), 1u);

  hxMemoryStream stream(bytes);
  ThxOLEDocumentPropertySet loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.ClassID(), set.ClassID());
  ThxOLEDocumentPropertySetSection* read = loaded.GetSection(0);
  ASSERT_EQ(read->Count(), 4);
  // The author is still second, although its final value was added last.
  EXPECT_EQ(read->GetItem(1)->ID(), 4u);
  EXPECT_EQ(read->Get(4).ToString(), QStringLiteral("Author"));
  EXPECT_EQ(read->Get(1).ToInt32(), 1252);
  EXPECT_EQ(read->Get(14).ToInt32(), 7);
  EXPECT_NEAR(read->Get(12).DateValue(), EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 0), 1e-9);
  read->Remove(14);
  EXPECT_EQ(read->Count(), 3);
  // After removal the caller's default comes back.
  EXPECT_EQ(read->Get(14, Variant(-1)).ToInt32(), -1);

  // The thumbnail (17) has no writer.
  section->Add(17, Variant(1));
  hxMemoryStream target;
  try {
    set.SaveToStream(target);
    ADD_FAILURE();
  } catch (const EhxOLEDocument& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The 17 property was not supported"));
  }
}

TEST(OLEPropertySet, ReadingHandBuiltSections)
{
  // One section: a type-0 property, a string before the code page (decoded as Windows-1252 even
  // though the code page says UTF-16), the code page, a duplicate identifier and trailing blanks.
  auto le32 = [](quint32 AValue) {
    QByteArray b(4, '\0');
    qToLittleEndian(AValue, b.data());
    return b;
  };
  QByteArray values;
  QList<QPair<quint32, quint32>> table;
  // Values start after the size and count (8 bytes) and five table pairs of 8 bytes each, at 48.
  // The 5 must match the number of addValue calls below, or every offset in the table is wrong.
  const quint32 valuesStart = 8 + 5 * 8;
  // The offset is taken before the value is appended: the first value is at 48, the second at 52
  // and the third, after 16 bytes of text, at 68.
  auto addValue = [&](quint32 AID, const QByteArray& AValue) {
    table.append({AID, valuesStart + quint32(values.size())});
    values += AValue;
  };
  addValue(3, le32(0));
  // Byte 0xE9 is "é" in Windows-1252. The 8 bytes are five letters, two blanks and a null.
  addValue(2, le32(30) + le32(8) + QByteArray("T\xe9tle  \0", 8));
  // The bytes b0 04 are 0x04B0, which is 1200, the code page number of UTF-16.
  addValue(1, le32(2) + QByteArray::fromHex("b0040000"));
  addValue(5, le32(3) + le32(1));
  addValue(5, le32(3) + le32(2));
  QByteArray section = le32(valuesStart + quint32(values.size())) + le32(quint32(table.size()));
  for (const auto& [id, offset] : table) section += le32(id) + le32(offset);
  section += values;
  QByteArray stream = QByteArray::fromHex("feff0000040a0200") + QByteArray(16, '\0') + le32(1) +
                      QByteArray::fromHex("e0859ff2f94f6810ab9108002b27b3d9") + le32(48) + section;
  hxMemoryStream source(stream);
  ThxOLEDocumentPropertySet set;
  set.LoadFromStream(source);
  ThxOLEDocumentPropertySetSection* read = nullptr;
  ASSERT_TRUE(set.Find(hxOLESummaryInformationFormatID(), read));
  // Five table pairs give four properties: ID 5 occurs twice and the later value, 2, wins. The
  // type-0 property is kept but empty, and Get treats it like an absent one by returning the
  // default.
  EXPECT_EQ(read->Count(), 4);
  EXPECT_TRUE(read->GetItem(0)->Value().IsEmpty());
  EXPECT_EQ(read->Get(3, Variant(QStringLiteral("default"))).ToString(), QStringLiteral("default"));
  EXPECT_EQ(read->Get(2).ToString(), QStringLiteral("Tétle"));
  EXPECT_EQ(read->Get(5).ToInt32(), 2);

  // Damage: wrong byte order, a negative section count, counts and offsets beyond the stream.
  const QString invalid = QStringLiteral("The stream is not valid OLE Property Set.");
  // In order: the byte order mark, the section count twice, the section's offset, its property
  // count, the first property's offset, and a cut. The cut keeps 12 bytes of values: the empty
  // property and the text's type and count, so the count promises 8 characters that are no longer
  // there.
  const std::vector<std::function<void(QByteArray&)>> damages = {
    [](QByteArray& b) { b[0] = 0; },
    [&](QByteArray& b) { b.replace(24, 4, le32(0xFFFFFFFF)); },
    [&](QByteArray& b) { b.replace(24, 4, le32(100000)); },
    [&](QByteArray& b) { b.replace(44, 4, le32(1 << 30)); },
    [&](QByteArray& b) { b.replace(48 + 4, 4, le32(0x10000000)); },
    [&](QByteArray& b) { b.replace(48 + 8 + 4, 4, le32(100000)); },
    [&](QByteArray& b) { b.truncate(48 + valuesStart + 12); },
  };
  for (std::size_t i = 0; i < damages.size(); ++i) {
    // Each damage gets its own copy and a new set, so nothing carries over from the case before.
    QByteArray damaged = stream;
    damages[i](damaged);
    hxMemoryStream bad(damaged);
    ThxOLEDocumentPropertySet badSet;
    try {
      badSet.LoadFromStream(bad);
      ADD_FAILURE() << i;
    } catch (const EhxOLEDocument& e) {
      EXPECT_EQ(e.Message(), invalid) << i;
    }
  }
}
