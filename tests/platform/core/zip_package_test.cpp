#include "platform/core/zip_package.h"

#include "platform/core/streams.h"
#include "tests/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace {

using Members = std::vector<std::pair<QString, QByteArray>>;

QByteArray MakeZip(const Members& AMembers)
{
  hxMemoryStream stream;
  {
    ThxZIPStreamWriter writer(stream);
    for (const auto& [name, data] : AMembers) writer.AddFile(name, data);
    writer.Finish();
  }
  return stream.Data();
}

QByteArray RandomBytes(int ACount, quint32 ASeed)
{
  QRandomGenerator rng(ASeed);
  QByteArray data(ACount, Qt::Uninitialized);
  for (char& c : data) c = char(rng.bounded(256));
  return data;
}

quint32 Get32(const QByteArray& b, qsizetype at)
{
  return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}
void Put16(QByteArray& b, qsizetype at, quint16 v)
{
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void Put32(QByteArray& b, qsizetype at, quint32 v)
{
  Put16(b, at, quint16(v & 0xFFFF));
  Put16(b, at + 2, quint16(v >> 16));
}

// Offsets in a package without comment: the end record, the central directory and its records.
struct Layout {
  qsizetype End;
  qsizetype Directory;
  std::vector<qsizetype> Records;
};
Layout LayoutOf(const QByteArray& zip)
{
  Layout l;
  l.End = zip.size() - 22;
  l.Directory = qsizetype(Get32(zip, l.End + 16));
  for (qsizetype at = l.Directory; at < l.End;) {
    l.Records.push_back(at);
    at += 46 + quint8(zip[at + 28]) + (quint8(zip[at + 29]) << 8) + quint8(zip[at + 30]) + (quint8(zip[at + 31]) << 8) +
          quint8(zip[at + 32]) + (quint8(zip[at + 33]) << 8);
  }
  return l;
}

// Opens the package and reads every member.
void ReadAll(const QByteArray& zip)
{
  hxMemoryStream stream(zip);
  ThxZIPStreamReader reader(stream);
  for (int i = 0; i < reader.Count(); ++i) reader.ReadBytes(i);
}

QString ErrorOf(const QByteArray& zip)
{
  try {
    ReadAll(zip);
  } catch (const EhxZIPError& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

TEST(ZipPackageTest, RoundTripOfAllWaysToAddAMember)
{
  const QByteArray text = QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").repeated(5000);
  const QByteArray noise = RandomBytes(300000, 7);
  hxMemoryStream package;
  {
    ThxZIPStreamWriter writer(package);
    writer.AddFile(QStringLiteral("[Content_Types].xml"), text);
    writer.AddFile(QStringLiteral("empty.bin"), QByteArray());
    writer.AddFile(QStringLiteral("xl/media/noise.bin"), std::make_unique<hxMemoryStream>(noise));
    writer.AddFile(QStringLiteral("xl/worksheets/Blätter €.xml"), [&](hxStream& entry) {
      for (int i = 0; i < 40; ++i) entry.WriteBuffer(text);
    });
    writer.AddFile(QStringLiteral("streamed-empty.xml"), [](hxStream&) {});
    EXPECT_EQ(writer.Count(), 5);
  }  // the destructor completes the package

  ThxZIPStreamReader reader(package);
  ASSERT_EQ(reader.Count(), 5);
  EXPECT_EQ(reader.Items(0).Name, QStringLiteral("[Content_Types].xml"));
  EXPECT_EQ(reader.Items(0).Method, 8);
  EXPECT_EQ(reader.Items(1).Method, 0);
  EXPECT_EQ(reader.ReadBytes(0), text);
  EXPECT_EQ(reader.ReadBytes(1), QByteArray());
  EXPECT_EQ(reader.ReadBytes(2), noise);
  const int sheet = reader.Find(QStringLiteral("xl/worksheets/Blätter €.xml"));
  ASSERT_EQ(sheet, 3);
  EXPECT_TRUE(reader.Items(sheet).Flags & 0x0800);   // UTF-8 name
  EXPECT_TRUE(reader.Items(sheet).Flags & 0x0008);   // data descriptor
  EXPECT_FALSE(reader.Items(0).Flags & 0x0808);
  EXPECT_EQ(reader.Items(sheet).UncompressedSize, quint64(text.size()) * 40);
  std::unique_ptr<hxMemoryStream> read = reader.ReadFile(QStringLiteral("xl/worksheets/Blätter €.xml"));
  EXPECT_EQ(read->Position(), 0);
  EXPECT_EQ(read->Data(), text.repeated(40));
  EXPECT_EQ(reader.ReadBytes(4), QByteArray());
  EXPECT_TRUE(reader.FileExists(QStringLiteral("empty.bin")));
  EXPECT_FALSE(reader.FileExists(QStringLiteral("Empty.bin")));
  EXPECT_THROW(reader.ReadFile(QStringLiteral("missing.xml")), EhxZIPError);

  // The member stream inflates on demand and restarts when it seeks back.
  std::unique_ptr<hxStream> in = reader.OpenFile(0);
  EXPECT_EQ(in->Size(), text.size());
  QByteArray part(10, Qt::Uninitialized);
  in->Seek(text.size() - 10, hxsoBeginning);
  in->ReadBuffer(part.data(), 10);
  EXPECT_EQ(part, text.right(10));
  in->SetPosition(5);
  in->ReadBuffer(part.data(), 10);
  EXPECT_EQ(part, text.mid(5, 10));
  EXPECT_THROW(in->Write("x", 1), EhxStreamError);

  hxMemoryStream target;
  reader.ExtractFile(QStringLiteral("xl/media/noise.bin"), target);
  EXPECT_EQ(target.Data(), noise);
}

// Members of many deflate blocks (deflated on other threads and joined), given whole, streamed, or
// deflated ahead while another member streams, read back whole; the blocks reach back into the
// block before them, so the package is as small as one deflate stream makes it.
TEST(ZipPackageTest, LargeMembersDeflatedInBlocksReadBackWhole)
{
  QByteArray text;
  QRandomGenerator rng(11);
  while (text.size() < 5'000'000) {
    // Rows that repeat what came a few rows before (matches across block boundaries) with a few
    // random bytes in between.
    text += "<row r=\"" + QByteArray::number(rng.bounded(100000)) + "\"><c t=\"s\"><v>" + QByteArray::number(rng.bounded(50)) +
            "</v></c><c><v>" + QByteArray::number(rng.generateDouble(), 'g', 6) + "</v></c></row>";
  }
  const QByteArray noise = RandomBytes(1'500'000, 3);
  hxMemoryStream package;
  {
    ThxZIPStreamWriter writer(package);
    writer.AddFile(QStringLiteral("whole.xml"), text);
    ThxZIPDeflatedMember ahead(writer.Level());
    writer.AddFile(QStringLiteral("streamed.xml"), [&](hxStream& entry) {
      // Odd-sized writes, half of them into the member deflated ahead.
      for (qsizetype at = 0; at < text.size(); at += 70001) {
        const QByteArray piece = text.mid(at, 70001);
        entry.WriteBuffer(piece);
        ahead.WriteBuffer(piece);
      }
    });
    writer.AddFile(QStringLiteral("ahead.xml"), ahead);
    writer.AddFile(QStringLiteral("noise.bin"), noise);
    ThxZIPDeflatedMember empty;
    writer.AddFile(QStringLiteral("empty.xml"), empty);
    writer.Finish();
  }
  ThxZIPStreamReader reader(package);
  ASSERT_EQ(reader.Count(), 5);
  for (const char* name : {"whole.xml", "streamed.xml", "ahead.xml"}) {
    SCOPED_TRACE(name);
    const int index = reader.Find(QString::fromLatin1(name));
    ASSERT_GE(index, 0);
    EXPECT_EQ(reader.Items(index).CRC32, quint32(crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()))));
    EXPECT_TRUE(reader.ReadBytes(index) == text);
  }
  EXPECT_TRUE(reader.ReadBytes(reader.Find(QStringLiteral("noise.bin"))) == noise);
  EXPECT_EQ(reader.ReadBytes(reader.Find(QStringLiteral("empty.xml"))), QByteArray());

  // One deflate stream over the whole text, for the size.
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray single(int(deflateBound(&z, uLong(text.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(text.data());
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(single.data());
  z.avail_out = uInt(single.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const quint64 singleSize = z.total_out;
  deflateEnd(&z);
  for (const char* name : {"whole.xml", "streamed.xml", "ahead.xml"})
    EXPECT_LT(reader.Items(reader.Find(QString::fromLatin1(name))).CompressedSize, singleSize + singleSize / 100) << name;
}

TEST(ZipPackageTest, WriterRefusesMisuseAndDropsAFailedMember)
{
  hxMemoryStream package;
  ThxZIPStreamWriter writer(package);
  writer.AddFile(QStringLiteral("a.xml"), QByteArray("a"));
  EXPECT_THROW(writer.AddFile(QStringLiteral("a.xml"), QByteArray("b")), EhxZIPError);
  EXPECT_THROW(writer.AddFile(QString(), QByteArray("b")), EhxZIPError);
  EXPECT_THROW(writer.AddFile(QStringLiteral("b.xml"), [](hxStream& entry) {
    entry.WriteBuffer(QByteArray("partial"));
    throw EhxStreamError(QStringLiteral("writer failed"));
  }), EhxStreamError);
  // The name of the failed member is free again, and the package stays readable.
  writer.AddFile(QStringLiteral("b.xml"), QByteArray("b"));
  writer.Finish();
  EXPECT_THROW(writer.AddFile(QStringLiteral("c.xml"), QByteArray("c")), EhxZIPError);
  EXPECT_THROW(writer.Finish(), EhxZIPError);

  ThxZIPStreamReader reader(package);
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(reader.ReadBytes(reader.Find(QStringLiteral("b.xml"))), QByteArray("b"));
}

TEST(ZipPackageTest, ManyMembersUseZip64EndRecords)
{
  const int count = 70000;
  hxMemoryStream package;
  {
    ThxZIPStreamWriter writer(package);
    for (int i = 0; i < count; ++i) writer.AddFile(QString::number(i), QByteArray());
    writer.AddFile(QStringLiteral("last.xml"), QByteArray("<last/>"));
  }
  const QByteArray& zip = package.Data();
  const qsizetype end = zip.size() - 22;
  EXPECT_EQ(Get32(zip, end), 0x06054b50u);
  EXPECT_EQ(quint8(zip[end + 10]) | quint8(zip[end + 11]) << 8, 0xFFFF);
  EXPECT_EQ(Get32(zip, end - 20), 0x07064b50u);  // the ZIP64 locator

  ThxZIPStreamReader reader(package);
  ASSERT_EQ(reader.Count(), count + 1);
  EXPECT_EQ(reader.Items(count - 1).Name, QString::number(count - 1));
  EXPECT_EQ(reader.ReadBytes(count), QByteArray("<last/>"));
}

TEST(ZipPackageTest, ReadsZip64ExtraFields)
{
  // A stored member whose sizes and offset are given in the ZIP64 extra field only.
  QByteArray zip = MakeZip({{QStringLiteral("a.txt"), QByteArray()}});
  const QByteArray data("hello");
  Layout l = LayoutOf(zip);
  QByteArray local = zip.left(l.Directory);
  local.append(data);
  Put32(local, 14, quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
  Put32(local, 18, 5);
  Put32(local, 22, 5);
  QByteArray record = zip.mid(l.Records[0], 46 + 5);
  Put32(record, 16, Get32(local, 14));
  Put32(record, 20, 0xFFFFFFFF);
  Put32(record, 24, 0xFFFFFFFF);
  Put32(record, 42, 0xFFFFFFFF);
  Put16(record, 30, 4 + 24);
  QByteArray extra;
  extra.append("\x01\x00\x18\x00", 4);
  for (quint64 v : {quint64(5), quint64(5), quint64(0)})
    for (int i = 0; i < 8; ++i) extra.append(char((v >> (8 * i)) & 0xFF));
  record.append(extra);
  QByteArray end = zip.mid(l.End);
  Put32(end, 12, quint32(record.size()));
  Put32(end, 16, quint32(local.size()));
  const QByteArray patched = local + record + end;
  hxMemoryStream stream(patched);
  ThxZIPStreamReader reader(stream);
  ASSERT_EQ(reader.Count(), 1);
  EXPECT_EQ(reader.Items(0).UncompressedSize, 5u);
  EXPECT_EQ(reader.ReadBytes(0), data);

  // The same record with the extra field cut short is refused.
  QByteArray shortExtra = patched;
  Put16(shortExtra, local.size() + 30, 4 + 8);
  Put16(shortExtra, local.size() + 46 + 5 + 2, 8);
  EXPECT_NE(ErrorOf(shortExtra), QString());
}

TEST(ZipPackageTest, HostilePackagesAreRefusedWithClearErrors)
{
  const QByteArray text = QByteArray("<c><v>12345</v></c>").repeated(200);
  const QByteArray zip = MakeZip({{QStringLiteral("a.xml"), text}, {QStringLiteral("b.xml"), QByteArray("bbbb")}});
  ASSERT_EQ(ErrorOf(zip), QString());
  const Layout l = LayoutOf(zip);
  ASSERT_EQ(l.Records.size(), 2u);
  const qsizetype aData = 30 + 5;

  struct Case {
    const char* Name;
    std::function<void(QByteArray&)> Damage;
    const char* Expected;  // a part of the message
  };
  const std::vector<Case> cases = {
    {"not a zip", [](QByteArray& z) { z = QByteArray("PK\x03\x04 just some bytes that are not a package"); }, "not a ZIP package"},
    {"empty", [](QByteArray& z) { z.clear(); }, "not a ZIP package"},
    {"truncated in the directory", [&](QByteArray& z) { z = z.left(l.Records[1] + 10) + z.mid(l.End); }, "central directory"},
    {"truncated data", [&](QByteArray& z) { z.remove(aData + 5, 20); Put32(z, z.size() - 6, Get32(z, z.size() - 6) - 20); }, "damaged"},
    {"offset outside", [&](QByteArray& z) { Put32(z, l.Records[1] + 42, 0x7FFFFFF0); }, "outside the file"},
    {"overlapping members", [&](QByteArray& z) { Put32(z, l.Records[1] + 42, 0); }, "overlaps"},
    {"bad crc", [&](QByteArray& z) { Put32(z, l.Records[0] + 16, Get32(z, l.Records[0] + 16) ^ 1); }, "CRC error"},
    {"bad data", [&](QByteArray& z) { for (int i = 2; i < 12; ++i) z[aData + i] = char(0xFF); }, "damaged"},
    {"huge count", [&](QByteArray& z) { Put16(z, l.End + 8, 0xFFF0); Put16(z, l.End + 10, 0xFFF0); }, "too small"},
    {"count mismatch", [&](QByteArray& z) { Put16(z, l.End + 8, 1); }, "Spanned"},
    {"declared too small", [&](QByteArray& z) { Put32(z, l.Records[0] + 24, 100); }, "more than its declared size"},
    {"declared larger", [&](QByteArray& z) { Put32(z, l.Records[0] + 24, quint32(text.size() + 1)); }, "less than its declared size"},
    {"encrypted", [&](QByteArray& z) { z[l.Records[0] + 8] = char(z[l.Records[0] + 8] | 1); }, "encrypted"},
    {"unknown method", [&](QByteArray& z) { Put16(z, l.Records[0] + 10, 14); }, "method 14"},
    {"bad local header", [&](QByteArray& z) { z[0] = 'X'; }, "local header"},
    {"directory record", [&](QByteArray& z) { z[l.Records[1]] = 'X'; }, "record 2"},
  };
  for (const Case& c : cases) {
    QByteArray damaged = zip;
    c.Damage(damaged);
    const QString message = ErrorOf(damaged);
    EXPECT_TRUE(message.contains(QLatin1String(c.Expected))) << c.Name << ": " << message.toStdString();
  }

  // A name listed twice: the first member is the one read, the second is passed over.
  {
    QByteArray twice = zip;
    twice[l.Records[1] + 46] = 'a';
    hxMemoryStream stream(twice);
    ThxZIPStreamReader reader(stream);
    EXPECT_EQ(reader.Count(), 1);
    EXPECT_EQ(reader.DuplicateNames(), QStringList{QStringLiteral("a.xml")});
    EXPECT_EQ(reader.ReadBytes(reader.Find(QStringLiteral("a.xml"))), text);
  }

  // Every truncation is refused or, cut inside the trailing bytes, still reads.
  for (qsizetype n = 0; n < zip.size(); n += 7) ErrorOf(zip.left(n));
}

// The 20 bytes before the end record are the end of the last member's name here, and they spell
// a ZIP64 locator of a spanned package: the package needs no ZIP64, so it opens (and so does our
// own copy of it).
TEST(ZipPackageTest, AMemberNameThatSpellsAZip64LocatorIsJustAName)
{
  const QString name = QStringLiteral("xl/") + QString::fromLatin1("PK\x06\x07\x01\x01\x01\x01sheets/a.xml");
  const QByteArray zip = MakeZip({{QStringLiteral("mimetype"), QByteArray("abc")}, {name, QByteArray("<x/>")}});
  ASSERT_EQ(zip.mid(zip.size() - 22 - 20, 4), QByteArray("PK\x06\x07"));
  EXPECT_EQ(ErrorOf(zip), QString());
  hxMemoryStream stream(zip);
  ThxZIPStreamReader reader(stream);
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(reader.Items(1).Name, name);
  EXPECT_EQ(reader.ReadBytes(1), QByteArray("<x/>"));
}

TEST(ZipPackageTest, ZipBombsAreRefused)
{
  // Highly repetitive data is no bomb by itself: zeros deflate at more than 1000 to 1 and read.
  const QByteArray zeros(20 << 20, '\0');
  const QByteArray repetitive = MakeZip({{QStringLiteral("zeros.xml"), zeros}});
  EXPECT_LT(repetitive.size(), 40000);
  EXPECT_EQ(ErrorOf(repetitive), QString());

  // Members that claim more than the package may inflate to in all: the member that crosses the
  // limit is refused before a byte of it is inflated.
  const quint64 claim = 0xFFFFFFF0u;
  const int count = int(ThxZIPStreamReader::MaxPackageUncompressedSize() / claim) + 1;
  std::vector<std::pair<QString, QByteArray>> members;
  for (int i = 0; i < count; ++i) members.emplace_back(QStringLiteral("m%1.xml").arg(i), QByteArray(100, 'm'));
  QByteArray claiming = MakeZip(members);
  const Layout claims = LayoutOf(claiming);
  for (const qsizetype record : claims.Records) Put32(claiming, record + 24, quint32(claim));
  hxMemoryStream claimingStream(claiming);
  ThxZIPStreamReader claimingReader(claimingStream);
  for (int i = 0; i + 1 < count; ++i) EXPECT_NO_THROW(claimingReader.OpenFile(i));
  try {
    claimingReader.OpenFile(count - 1);
    ADD_FAILURE() << "the last member was opened";
  } catch (const EhxZIPError& E) {
    EXPECT_TRUE(E.Message().contains(QLatin1String("in all"))) << E.Message().toStdString();
  }

  // A member that claims to be small but inflates further is stopped at its declared size.
  const QByteArray text = QByteArray(200000, 'x');
  QByteArray lying = MakeZip({{QStringLiteral("x.xml"), text}});
  const Layout l = LayoutOf(lying);
  Put32(lying, l.Records[0] + 24, 1000);
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(ErrorOf(lying).contains(QLatin1String("more than its declared size")));
  EXPECT_LT(timer.elapsed(), 2000);
}

TEST(ZipPackageTest, CorpusWorkbooksListAndInflate)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir excel(corpus + QStringLiteral("/xlsx-excel"));
  int files = 0;
  for (const QString& name : excel.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    hxFileStream stream(excel.filePath(name), hxfmOpenRead);
    ThxZIPStreamReader reader(stream);
    EXPECT_TRUE(reader.FileExists(QStringLiteral("[Content_Types].xml")));
    for (int i = 0; i < reader.Count(); ++i) {
      const QByteArray data = reader.ReadBytes(i);  // checks the CRC
      EXPECT_EQ(quint64(data.size()), reader.Items(i).UncompressedSize);
    }
    ++files;
  }
  EXPECT_GT(files, 300);

  // Files from many producers, some damaged on purpose: each opens and inflates or is refused.
  const QDir poi(corpus + QStringLiteral("/xlsx-poi"));
  int refused = 0;
  for (const QString& name : poi.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    QElapsedTimer timer;
    timer.start();
    QFile file(poi.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString message = ErrorOf(file.readAll());
    if (!message.isEmpty()) ++refused;
    EXPECT_LT(timer.elapsed(), 3000);
  }
  EXPECT_GT(refused, 0);
}
