/*
 * Converts between the Office drawing records and the program's shapes and shared pictures. The
 * records form a tree of containers and leaves, each behind an 8-byte header. For reading, the
 * drawing group fills a list of pictures that shapes refer to by 1-based index; each sheet's
 * records are then fed in piece by piece, with open containers and the current shape kept between
 * calls until the shape's client data completes it. For writing, pictures and shape identifiers
 * are registered first, because the drawing group record is built from the totals gathered by
 * then.
 */
#include "spreadsheet/formats/xls/xls_drawing.h"

#include "platform/core/crypto.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/formats/xls/xls_record_writer.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace {
// The fields of the 8-byte header in front of each record. Version 0x0F marks a container, whose
// content is further records; Size leaves out the header itself.
struct THeader {
  int Version = 0;
  int Instance = 0;
  int Type = 0;
  quint32 Size = 0;
};

THeader ReadHeader(ThxXLSByteReader& AReader)
{
  THeader result;
  // The low 4 bits are the version and the upper 12 the instance: 0x46A0 gives version 0 and
  // instance 0x46A.
  const quint16 first = AReader.Word();
  result.Version = first & 0x0F;
  result.Instance = first >> 4;
  result.Type = AReader.Word();
  result.Size = AReader.Cardinal();
  return result;
}

// The BLIP kinds: the record type, the file type of the bytes, the instance with one identifier,
// and the BLIP store's type.
struct TBlipKind {
  int Type;
  const char* FileType;
  int Instance;
  int StoreType;
};
// KindOfFile takes the first match, so "jpeg" is written as 0xF01D, while 0xF02A is recognised in
// reading. Keep the preferred entry of a file type first.
constexpr TBlipKind kBlipKinds[] = {
  {0xF01A, "emf", 0x3D4, 2}, {0xF01B, "wmf", 0x216, 3}, {0xF01C, "pict", 0x542, 4}, {0xF01D, "jpeg", 0x46A, 5},
  {0xF01E, "png", 0x6E0, 6}, {0xF01F, "bmp", 0x7A8, 7}, {0xF029, "tiff", 0x6E4, 17}, {0xF02A, "jpeg", 0x6E2, 18},
};

const TBlipKind* KindOfType(int AType)
{
  for (const TBlipKind& kind : kBlipKinds)
    if (kind.Type == AType) return &kind;
  return nullptr;
}

const TBlipKind* KindOfFile(const QString& AFileType)
{
  // The short extensions are folded into the names the table uses. The comparison is
  // case-sensitive, so the type has to come in lower case.
  const QString type = AFileType == u"jpg" ? QStringLiteral("jpeg") : AFileType == u"tif" ? QStringLiteral("tiff") : AFileType;
  for (const TBlipKind& kind : kBlipKinds)
    if (type == QLatin1String(kind.FileType)) return &kind;
  return nullptr;
}

// These three kinds carry a size, bounds and compression fields before their bytes; the others
// have one byte there.
bool IsMetafile(int AType) { return AType >= 0xF01A && AType <= 0xF01C; }

// At most what a picture may inflate to.
constexpr quint32 kMaxMetafileSize = 256u * 1024 * 1024;

// A device-independent bitmap as a bitmap file: the 14-byte file header before it.
QByteArray BitmapFile(const QByteArray& ADib)
{
  // Data too short for the header fields is returned as it is, without a file header.
  if (ADib.size() < 16) return ADib;
  ThxXLSByteReader reader(ADib);
  const quint32 headerSize = reader.Cardinal();
  quint32 palette = 0;
  if (headerSize >= 40 && ADib.size() >= 40) {
    reader.SetPosition(14);
    const int bits = reader.Word();
    const quint32 compression = reader.Cardinal();
    reader.SetPosition(32);
    const quint32 used = reader.Cardinal();
    // A zero colour count means the full palette for up to 8 bits per pixel, and none above that.
    // Entries take 4 bytes, so 8 bits with a count of 0 gives 256 * 4 = 1024.
    palette = (used ? used : bits <= 8 ? (1u << bits) : 0) * 4;
    // With a 40-byte header the three masks follow it as separate data; longer headers contain
    // them, so nothing is added.
    if (headerSize == 40 && compression == 3) palette += 12;  // the bit fields' masks
  } else if (headerSize == 12) {
    reader.SetPosition(10);
    const int bits = reader.Word();
    // The 12-byte header has no colour count, and its palette entries take 3 bytes instead of 4.
    palette = bits <= 8 ? (1u << bits) * 3 : 0;
  }
  ThxXLSRecordWriter header;
  header.Byte('B');
  header.Byte('M');
  header.Integer(14 + ADib.size());
  header.Integer(0);
  // The offset of the pixels from the start of the file: for a 40-byte header with 256 colours, 14
  // + 40 + 1024 = 1078.
  header.Integer(qint64(14 + headerSize + palette));
  return header.Data() + ADib;
}
}  // namespace

QString ThxXLSDrawingShape::Text(quint16 AID) const
{
  // A property that is absent gives an empty string. An odd last byte is dropped by the division,
  // so the read cannot run past the data.
  const auto it = Complex.find(AID);
  if (it == Complex.end()) return QString();
  ThxXLSByteReader reader(it->second);
  return hxXLSTextBeforeNull(reader.Utf16(it->second.size() / 2));
}

// ---------------------------------------------------------------------------------------------
// Reading

ThxSpreadSheetMSODrawingReader::ThxSpreadSheetMSODrawingReader(ThxSpreadSheetSharedImages& AImages) : FImages(AImages) {}

ThxSpreadSheetMSODrawingReader::~ThxSpreadSheetMSODrawingReader() = default;

ThxSpreadSheetSharedImageHandle* ThxSpreadSheetMSODrawingReader::Blip(int AIndex) const
{
  // Indexes count from 1, so 0 means no picture; a number outside the list gives null rather than
  // an error.
  if (AIndex < 1 || AIndex > int(FBlips.size())) return nullptr;
  return FBlips[std::size_t(AIndex - 1)].Get();
}

void ThxSpreadSheetMSODrawingReader::ReadGroup(const QByteArray& AData)
{
  ThxXLSByteReader reader(AData);
  while (reader.Remaining() >= 8) {
    const THeader header = ReadHeader(reader);
    // Containers are not tracked here: going on right after the header flattens the tree, so store
    // entries are found at whatever depth they lie.
    if (header.Version == 0x0F) continue;  // a container: its records follow
    if (header.Size > quint32(reader.Remaining())) ThxXLSByteReader::Damaged();
    const int end = reader.Position() + int(header.Size);
    if (header.Type == 0xF007) ReadBlipStoreEntry(reader, end);
    // Each record ends where its header says, whatever the entry left unread, for instance a
    // picture of an unknown kind.
    reader.SetPosition(end);
  }
}

void ThxSpreadSheetMSODrawingReader::ReadBlipStoreEntry(ThxXLSByteReader& AReader, int AEnd)
{
  // An entry without its picture (kept in a delay stream) still takes its index.
  FBlips.emplace_back();
  // The fixed part is 36 bytes: these 20, the picture's size, 9 more, the name's length and 2 last
  // ones. DrawingGroup writes the same layout.
  AReader.Skip(2 + 16 + 2);
  const quint32 size = AReader.Cardinal();
  AReader.Skip(4 + 4 + 1);
  const int nameSize = AReader.Byte();
  AReader.Skip(2 + nameSize);
  if (size == 0 || AEnd - AReader.Position() < 8) return;
  const THeader blip = ReadHeader(AReader);
  if (blip.Size > quint32(AEnd - AReader.Position())) ThxXLSByteReader::Damaged();
  FBlips.back() = ReadBlip(AReader, blip.Type, blip.Instance, AReader.Position() + int(blip.Size));
}

Ref<ThxSpreadSheetSharedImageHandle> ThxSpreadSheetMSODrawingReader::ReadBlip(ThxXLSByteReader& AReader, int AType, int AInstance, int AEnd)
{
  const TBlipKind* kind = KindOfType(AType);
  // An unknown kind yields an empty handle instead of an error, and its place in the list remains
  // taken.
  if (!kind) return {};
  // One identifier, or two when the instance is the odd one.
  AReader.Skip(AInstance == kind->Instance ? 16 : 32);
  QByteArray data;
  if (IsMetafile(AType)) {
    const quint32 size = AReader.Cardinal();
    AReader.Skip(16 + 8);
    const quint32 saved = AReader.Cardinal();
    const int compression = AReader.Byte();
    AReader.Skip(1);
    // Both sizes come from the file, so they are checked before any memory is taken for them: the
    // stored bytes against the record, the inflated size against the limit.
    if (saved > quint32(AEnd - AReader.Position()) || size > kMaxMetafileSize) ThxXLSByteReader::Damaged();
    data = AReader.Bytes(saved);
    if (compression == 0) {
      // qUncompress expects the inflated size as four big-endian bytes before the zlib stream,
      // which the file does not have. A size of 0x00012345 becomes 00 01 23 45.
      QByteArray packed(4, '\0');
      packed[0] = char(size >> 24);
      packed[1] = char(size >> 16);
      packed[2] = char(size >> 8);
      packed[3] = char(size);
      data = qUncompress(packed + data);
      if (data.isEmpty()) ThxXLSByteReader::Damaged();
    }
  } else {
    // One byte precedes the picture's bytes, which then run to the end of the record.
    AReader.Skip(1);
    if (AReader.Position() > AEnd) ThxXLSByteReader::Damaged();
    data = AReader.Bytes(AEnd - AReader.Position());
    // The record holds the bitmap without its file header, which has to be rebuilt for the bytes
    // to be a complete file.
    if (AType == 0xF01F) data = BitmapFile(data);
  }
  return FImages.Add(data, QLatin1String(kind->FileType));
}

// Call this before the first record of each sheet: container ends are measured from the sheet's
// first drawing byte. The pictures stay, as they are shared by all sheets.
void ThxSpreadSheetMSODrawingReader::BeginSheet()
{
  FContainers.clear();
  FPosition = 0;
  FShape = ThxXLSDrawingShape();
  FInShape = false;
  FHasShape = false;
}

// Counts group containers from the inside out: 0 gives the nearest, 1 the one around it, null when
// there are not that many. The pointer leads into FContainers, so don't keep it across a push or
// pop.
ThxSpreadSheetMSODrawingReader::TContainer* ThxSpreadSheetMSODrawingReader::InnermostGroup(int ASkip)
{
  for (auto it = FContainers.rbegin(); it != FContainers.rend(); ++it)
    if (it->Group && ASkip-- == 0) return &*it;
  return nullptr;
}

// Moves the shape out, so it can be taken once; FShape is set afresh when the next shape container
// opens.
ThxXLSDrawingShape ThxSpreadSheetMSODrawingReader::TakeShape()
{
  FHasShape = false;
  return std::move(FShape);
}

void ThxSpreadSheetMSODrawingReader::Read(const QByteArray& AData)
{
  ThxXLSByteReader reader(AData);
  const qint64 base = FPosition;
  // Advanced before parsing, so that a damaged record that raises still leaves the position right
  // for the next call.
  FPosition += AData.size();
  while (reader.Remaining() >= 8) {
    // Positions count from the start of the sheet's drawing data, not of this block, because a
    // container may end in a later block. Those ending at or before this point are closed first,
    // so the record gets its true parents.
    const qint64 at = base + reader.Position();
    while (!FContainers.empty() && FContainers.back().End <= at) FContainers.pop_back();
    const THeader header = ReadHeader(reader);
    const qint64 contentStart = base + reader.Position();
    if (header.Version == 0x0F) {
      // A container: entered, its children follow (in this record or the next ones).
      TContainer container;
      // The content may reach beyond the data at hand, so unlike a leaf's size this one is not
      // checked against the reader.
      container.End = contentStart + header.Size;
      container.Group = header.Type == 0xF003;
      FContainers.push_back(container);
      if (header.Type == 0xF004) {
        FShape = ThxXLSDrawingShape();
        FInShape = true;
        FHasShape = false;
      }
      continue;
    }
    if (header.Size > quint32(reader.Remaining())) {
      // The shape is given up before raising, so later blocks cannot add properties to a half-read
      // one.
      FInShape = false;
      ThxXLSByteReader::Damaged();
    }
    const int end = reader.Position() + int(header.Size);
    if (FInShape) switch (header.Type) {
        case 0xF00A:  // the shape
          reader.Skip(4);
          FShape.Flags = reader.Cardinal();
          FShape.ShapeType = header.Instance;
          break;
        case 0xF009:  // a group's coordinate space
          if (TContainer* group = InnermostGroup()) {
            // Left, top, right and bottom of the coordinates in which the group's members give
            // their child anchors.
            for (double& value : group->Space) value = reader.Integer();
            group->HasSpace = true;
          }
          break;
        case 0xF00B:
        case 0xF122:
          ReadProperties(reader, header.Instance, end);
          break;
        case 0xF010:  // the client anchor
          // A shorter anchor is not read, so HasAnchor stays false instead of the loop running
          // into the next record.
          if (header.Size >= 18) {
            for (int& value : FShape.Anchor) value = reader.Word();
            FShape.HasAnchor = true;
          }
          break;
        case 0xF00F: {  // the child anchor: a place in the group's space
          // The group's own shape lies in its parent's space; a member in its group's.
          const bool groupShape = FShape.IsGroup();
          // The group's own shape lies inside the container it describes, so its nearest group is
          // itself; skipping one reaches the parent.
          TContainer* space = InnermostGroup(groupShape ? 1 : 0);
          double box[4];
          for (double& value : box) value = reader.Integer();
          if (space && space->HasSpace) {
            const double width = space->Space[2] - space->Space[0], height = space->Space[3] - space->Space[1];
            double part[4];
            for (int i = 0; i < 4; ++i) {
              const double origin = space->Space[i % 2], size = i % 2 ? height : width;
              // The place becomes a fraction of the group's space, then is scaled into the group's
              // own part. In a space of 0 to 1000, a left of 250 gives 0.25; if the group covers
              // 0.5 to 1, the result is 0.5 + 0.25 * 0.5 = 0.625. A space without width or height
              // gives 0 instead of a division by zero.
              const double fraction = size != 0 ? (box[i] - origin) / size : 0;
              const double partOrigin = space->Part[i % 2], partSize = i % 2 ? space->Part[3] - space->Part[1] : space->Part[2] - space->Part[0];
              part[i] = partOrigin + fraction * partSize;
            }
            std::copy(std::begin(part), std::end(part), std::begin(FShape.Part));
            FShape.InGroup = true;
            // The group passes its own part on to its container, so nested members are resolved in
            // one step. This relies on the group's shape coming before its members.
            if (groupShape)
              if (TContainer* own = InnermostGroup()) std::copy(std::begin(part), std::end(part), std::begin(own->Part));
          }
          break;
        }
        case 0xF011:  // the client data: the shape is complete, an OBJ record names it
          // From here until the next shape container leaves are skipped, so the finished shape
          // stays unchanged until TakeShape.
          FHasShape = true;
          FInShape = false;
          break;
        default:
          break;
      }
    reader.SetPosition(end);
  }
}

void ThxSpreadSheetMSODrawingReader::ReadProperties(ThxXLSByteReader& AReader, int ACount, int AEnd)
{
  // Each entry takes 6 bytes: a word for the identifier and 4 bytes of value. The product is
  // widened so that the count cannot overflow it.
  if (qint64(ACount) * 6 > AEnd - AReader.Position()) ThxXLSByteReader::Damaged();
  std::vector<std::pair<quint16, quint32>> complex;
  for (int i = 0; i < ACount; ++i) {
    const quint16 id = AReader.Word();
    const quint32 value = AReader.Cardinal();
    const quint16 number = id & 0x3FFF;
    FShape.Properties[number] = value;
    // The top bit says that the value is the length of data placed after the whole table. The
    // lengths are gathered in table order, since the data follows in that order and without
    // headers.
    if (id & 0x8000) complex.emplace_back(number, value);
  }
  for (const auto& [number, size] : complex) {
    if (size > quint32(AEnd - AReader.Position())) ThxXLSByteReader::Damaged();
    FShape.Complex[number] = AReader.Bytes(size);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {
void Header(ThxXLSRecordWriter& AWriter, int AVersion, int AInstance, int AType, qint64 ASize)
{
  AWriter.Word((AVersion & 0x0F) | (AInstance << 4));
  AWriter.Word(AType);
  AWriter.Integer(ASize);
}
}  // namespace

ThxSpreadSheetMSODrawingWriter::ThxSpreadSheetMSODrawingWriter() = default;

ThxSpreadSheetMSODrawingWriter::~ThxSpreadSheetMSODrawingWriter() = default;

// Returns the 1-based index that shapes store, or 0 for no picture. Each call counts one more
// reference, so call it once for each use, also for a picture already known.
int ThxSpreadSheetMSODrawingWriter::AddBlip(ThxSpreadSheetSharedImageHandle* AImage)
{
  if (!AImage || AImage->IsEmpty()) return 0;
  const auto known = FBlipIndexes.find(AImage);
  if (known != FBlipIndexes.end()) {
    ++FBlips[std::size_t(known->second - 1)].References;
    return known->second;
  }
  // The picture's own bytes when their kind has a BLIP, else its pixels as PNG.
  QByteArray data = AImage->Data();
  const TBlipKind* kind = data.isEmpty() ? nullptr : KindOfFile(AImage->ImageType());
  if (!kind) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    AImage->Image().save(&buffer, "PNG");
    kind = KindOfFile(QStringLiteral("png"));
    if (data.isEmpty()) return 0;
  }
  // The record holds a bitmap without its 14-byte file header; BitmapFile puts one back in
  // reading.
  if (kind->Type == 0xF01F && data.size() > 14 && data.startsWith("BM")) data = data.mid(14);
  // The identifier: the MD4 digest of the bytes, as the format has it; equal pictures share one
  // entry. Without MD4 in the crypto library an MD5 digest, of the same size, still tells them apart.
  QByteArray id = hxMD4(data);
  if (id.isEmpty()) id = hxDigest::Of(hxDigestAlgorithm::MD5, data);
  const auto same = FBlipsByID.find(id);
  if (same != FBlipsByID.end()) {
    // Remembers this handle too, so that its next use needs neither conversion nor digest.
    FBlipIndexes[AImage] = same->second;
    ++FBlips[std::size_t(same->second - 1)].References;
    return same->second;
  }
  ThxXLSRecordWriter body;
  body.Bytes(id);
  if (IsMetafile(kind->Type)) {
    QByteArray packed = qCompress(data);
    // qCompress puts the inflated size in front as four bytes; the record has that size in a field
    // of its own, so just the zlib stream is kept.
    packed.remove(0, 4);
    body.Integer(data.size());
    // The bounds and size: those of an enhanced metafile's header, else unknown (0).
    qint32 bounds[4] = {0, 0, 0, 0};
    if (kind->Type == 0xF01A && data.size() >= 24) {
      ThxXLSByteReader reader(data, 8);
      for (qint32& value : bounds) value = reader.Integer();
    }
    for (qint32 value : bounds) body.Integer(value);
    body.Integer(qint64(bounds[2] - bounds[0]) * 12700);
    body.Integer(qint64(bounds[3] - bounds[1]) * 12700);
    body.Integer(packed.size());
    // 0 marks the bytes as deflated, the value ReadBlip tests for before inflating.
    body.Byte(0);
    body.Byte(0xFE);
    body.Bytes(packed);
  } else {
    body.Byte(0xFF);
    body.Bytes(data);
  }
  TBlip blip;
  ThxXLSRecordWriter record;
  // The table's instance announces a single identifier, matching the one written at the start of
  // the body.
  Header(record, 0, kind->Instance, kind->Type, body.Data().size());
  record.Bytes(body.Data());
  blip.Record = record.Data();
  blip.Type = kind->StoreType;
  blip.ID = id;
  blip.References = 1;
  FBlips.push_back(std::move(blip));
  const int index = int(FBlips.size());
  FBlipIndexes[AImage] = index;
  FBlipsByID[id] = index;
  return index;
}

int ThxSpreadSheetMSODrawingWriter::ReserveShapeIDs(int ADrawing, int ACount)
{
  TDrawing drawing;
  // One more than asked for, as the patriarch that BeginDrawing writes needs an identifier too.
  drawing.Number = ADrawing;
  drawing.FirstCluster = FClusters + 1;
  drawing.Count = ACount + 1;
  // Identifiers are handed out in whole clusters of 1024, so two drawings never share one. 1023
  // shapes make a count of 1024 and take one cluster; 1024 shapes make 1025 and take two.
  FClusters += (drawing.Count + 1023) / 1024;
  FDrawings.push_back(drawing);
  return drawing.FirstCluster * 1024;
}

QByteArray ThxSpreadSheetMSODrawingWriter::DrawingGroup() const
{
  ThxXLSRecordWriter body;
  // The drawing group record: the largest shape id, the clusters (one more than listed), the
  // shapes and the drawings saved, then each cluster's drawing and its next free id.
  qint64 shapes = 0;
  for (const TDrawing& drawing : FDrawings) shapes += drawing.Count;
  // The size relies on the loop below writing one 8-byte pair per cluster: a count of 1500 writes
  // 1024 and then 476, for the two clusters reserved.
  Header(body, 0, 0, 0xF006, 16 + 8 * FClusters);
  body.Integer((FClusters + 1) * 1024);
  body.Integer(FClusters + 1);
  body.Integer(shapes);
  body.Integer(qint64(FDrawings.size()));
  for (const TDrawing& drawing : FDrawings)
    for (int used = drawing.Count; used > 0; used -= 1024) {
      body.Integer(drawing.Number);
      body.Integer(std::min(used, 1024));
    }
  if (!FBlips.empty()) {
    qint64 size = 0;
    // For each entry an 8-byte header, 36 fixed bytes and the picture's record. The 36 include the
    // identifier, which has to be 16 bytes long.
    for (const TBlip& blip : FBlips) size += 8 + 36 + blip.Record.size();
    Header(body, 0x0F, int(FBlips.size()), 0xF001, size);
    for (const TBlip& blip : FBlips) {
      Header(body, 2, blip.Type, 0xF007, 36 + blip.Record.size());
      body.Byte(blip.Type);
      body.Byte(blip.Type);
      body.Bytes(blip.ID);
      body.Word(0xFF);
      body.Integer(blip.Record.size());
      body.Integer(blip.References);
      body.Integer(0);
      body.Zeros(4);
      body.Bytes(blip.Record);
    }
  }
  // The split menu colours.
  Header(body, 0, 4, 0xF11E, 16);
  for (quint32 color : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) body.Integer(color);
  ThxXLSRecordWriter result;
  Header(result, 0x0F, 0, 0xF000, body.Data().size());
  result.Bytes(body.Data());
  return result.Data();
}

QByteArray ThxSpreadSheetMSODrawingWriter::BeginDrawing(int ADrawing, int AShapeCount, int AFirstShapeID, int ALastShapeID)
{
  ThxXLSRecordWriter writer;
  Header(writer, 0x0F, 0, 0xF002, 0);
  Header(writer, 0, ADrawing, 0xF008, 8);
  // The patriarch is counted along with the sheet's shapes.
  writer.Integer(AShapeCount + 1);
  writer.Integer(ALastShapeID);
  Header(writer, 0x0F, 0, 0xF003, 0);
  // The patriarch: a group shape over nothing.
  Header(writer, 0x0F, 0, 0xF004, 8 + 16 + 8 + 8);
  Header(writer, 1, 0, 0xF009, 16);
  writer.Zeros(16);
  Header(writer, 2, 0, 0xF00A, 8);
  writer.Integer(AFirstShapeID);
  writer.Integer(hxXLSDrawing::Group | hxXLSDrawing::Patriarch);
  return writer.Data();
}

QByteArray ThxSpreadSheetMSODrawingWriter::ShapeContainer(int AShapeType, int AShapeID, quint32 AFlags, const std::map<quint16, quint32>& AProperties,
                                                          const std::map<quint16, QByteArray>& AComplex, const int (&AAnchor)[9], bool ATextBox)
{
  ThxXLSRecordWriter body;
  Header(body, 2, AShapeType, 0xF00A, 8);
  body.Integer(AShapeID);
  body.Integer(AFlags | hxXLSDrawing::HasAnchor | hxXLSDrawing::HasShapeType);
  qint64 complexSize = 0;
  for (const auto& [id, data] : AComplex) complexSize += data.size();
  // An identifier may be in just one of the two maps: the count adds both, while the merged map
  // keeps one entry per identifier.
  const int count = int(AProperties.size() + AComplex.size());
  Header(body, 3, count, 0xF00B, 6 * count + complexSize);
  // Identifiers in ascending order, the complex data after all of them in the same order.
  std::map<quint16, std::pair<quint32, const QByteArray*>> all;
  for (const auto& [id, value] : AProperties) all[id] = {value, nullptr};
  for (const auto& [id, data] : AComplex) all[id] = {quint32(data.size()), &data};
  for (const auto& [id, entry] : all) {
    const bool isBlip = id == hxXLSDrawing::Picture || id == hxXLSDrawing::FillPicture;
    // 0x8000 marks a value that is the length of data after the table, 0x4000 one that refers to a
    // picture. ReadProperties masks both off to get the number.
    body.Word(id | (entry.second ? 0x8000 : 0) | (isBlip ? 0x4000 : 0));
    body.Integer(entry.first);
  }
  for (const auto& [id, entry] : all)
    if (entry.second) body.Bytes(*entry.second);
  Header(body, 0, 0, 0xF010, 18);
  for (int value : AAnchor) body.Word(value);
  Header(body, 0, 0, 0xF011, 0);
  ThxXLSRecordWriter result;
  // The 8 bytes added are the record ClientTextBox returns. It is not part of this result, so with
  // ATextBox set it has to be written after it to fill the container.
  Header(result, 0x0F, 0, 0xF004, body.Data().size() + (ATextBox ? 8 : 0));
  result.Bytes(body.Data());
  return result.Data();
}

QByteArray ThxSpreadSheetMSODrawingWriter::ClientTextBox()
{
  ThxXLSRecordWriter writer;
  // A header with no content, so exactly the 8 bytes ShapeContainer allowed for.
  Header(writer, 0, 0, 0xF00D, 0);
  return writer.Data();
}
