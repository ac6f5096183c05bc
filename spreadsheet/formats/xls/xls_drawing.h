// The Office drawing records of XLS files. Reading: the BLIP store of the workbook's
// MSODRAWINGGROUP (every picture kept with its file bytes and type, decoded once into the shared
// image pool) and, record by record, the shapes of a sheet's MSODRAWING records: the shape
// record (type, flips), the property table, the client anchor, and for the shapes of a group
// their place as a part of the outermost group's box. Writing: the drawing group with the id
// clusters of the sheets and the BLIP store, the opening of a sheet's drawing, and one shape
// container per object.
//
// Sizes are checked against the bytes present: a record, complex property or picture that claims
// more raises EhxXLSDamagedData, which costs the one object.
#pragma once

#include "platform/core/ref.h"
#include "spreadsheet/formats/xls/xls_bytes.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

class ThxSpreadSheetSharedImageHandle;
class ThxSpreadSheetSharedImages;

namespace hxXLSDrawing {
// Property identifiers (without the complex and BLIP flag bits).
enum : quint16 {
  Rotation = 0x0004,
  TextLeft = 0x0081,
  TextTop = 0x0082,
  TextRight = 0x0083,
  TextBottom = 0x0084,
  WrapText = 0x0085,
  TextBooleans = 0x00BF,
  CropFromTop = 0x0100,
  CropFromBottom = 0x0101,
  CropFromLeft = 0x0102,
  CropFromRight = 0x0103,
  Picture = 0x0104,
  FillType = 0x0180,
  FillColor = 0x0181,
  FillOpacity = 0x0182,
  FillBackColor = 0x0183,
  FillPicture = 0x0186,
  FillAngle = 0x018B,
  FillShadeColors = 0x0197,
  FillBooleans = 0x01BF,
  LineColor = 0x01C0,
  LineWidth = 0x01CB,
  LineDashing = 0x01CE,
  LineBooleans = 0x01FF,
  ShapeName = 0x0380,
  ShapeHyperlink = 0x0382,
  ShapeTooltip = 0x038D,
  GroupBooleans = 0x03BF,
};
// Shape record flags.
enum : quint32 { Group = 0x01, Child = 0x02, Patriarch = 0x04, FlipH = 0x40, FlipV = 0x80, HasAnchor = 0x200, HasShapeType = 0x800 };
constexpr int TextBoxShapeType = 202;
constexpr int PictureShapeType = 75;
}  // namespace hxXLSDrawing

// One shape as its records describe it.
struct ThxXLSDrawingShape {
  int ShapeType = 0;
  quint32 Flags = 0;
  bool HasAnchor = false;
  // Options, then column, column offset (1/1024 of the width), row, row offset (1/256 of the
  // height) of the top-left and of the bottom-right corner.
  int Anchor[9] = {};
  // A shape of a group: its box as parts (0 to 1) of the outermost group's box.
  bool InGroup = false;
  double Part[4] = {0, 0, 1, 1};
  std::map<quint16, quint32> Properties;
  std::map<quint16, QByteArray> Complex;

  bool IsGroup() const { return Flags & hxXLSDrawing::Group; }
  bool Has(quint16 AID) const { return Properties.count(AID) > 0; }
  quint32 Value(quint16 AID, quint32 ADefault = 0) const
  {
    const auto it = Properties.find(AID);
    return it == Properties.end() ? ADefault : it->second;
  }
  // A complex text property: UTF-16 up to its null.
  QString Text(quint16 AID) const;
};

class ThxSpreadSheetMSODrawingReader {
public:
  explicit ThxSpreadSheetMSODrawingReader(ThxSpreadSheetSharedImages& AImages);
  ~ThxSpreadSheetMSODrawingReader();

  // The glued MSODRAWINGGROUP records: the BLIP store. Pictures read before a damaged entry stay.
  void ReadGroup(const QByteArray& AData);
  // The picture of a 1-based BLIP index (nullptr for none or one that was not stored).
  ThxSpreadSheetSharedImageHandle* Blip(int AIndex) const;
  int BlipCount() const { return int(FBlips.size()); }

  // A sheet begins: no shape in hand, no open group.
  void BeginSheet();
  // One MSODRAWING record of the sheet.
  void Read(const QByteArray& AData);
  // The shape whose client data record came last and that no OBJ has taken yet.
  bool HasShape() const { return FHasShape; }
  ThxXLSDrawingShape TakeShape();

private:
  struct TContainer {
    qint64 End = 0;
    bool Group = false;
    // A group's coordinate space and its box as parts of the outermost group's box.
    double Space[4] = {0, 0, 1, 1};
    double Part[4] = {0, 0, 1, 1};
    bool HasSpace = false;
  };
  void ReadBlipStoreEntry(ThxXLSByteReader& AReader, int AEnd);
  Ref<ThxSpreadSheetSharedImageHandle> ReadBlip(ThxXLSByteReader& AReader, int AType, int AInstance, int AEnd);
  void ReadProperties(ThxXLSByteReader& AReader, int ACount, int AEnd);
  TContainer* InnermostGroup(int ASkip = 0);

  ThxSpreadSheetSharedImages& FImages;
  std::vector<Ref<ThxSpreadSheetSharedImageHandle>> FBlips;
  std::vector<TContainer> FContainers;  // the open containers of the sheet's drawing
  qint64 FPosition = 0;                 // of the sheet's drawing bytes read so far
  ThxXLSDrawingShape FShape;
  bool FInShape = false;
  bool FHasShape = false;
};

// The pictures of the workbook's BLIP store, each stored once.
class ThxSpreadSheetMSODrawingWriter {
public:
  ThxSpreadSheetMSODrawingWriter();
  ~ThxSpreadSheetMSODrawingWriter();

  // The 1-based BLIP index of the picture (added on first use); 0 for a picture with nothing to store.
  int AddBlip(ThxSpreadSheetSharedImageHandle* AImage);
  // Shape ids for a sheet's drawing of ACount shapes besides its patriarch: the first of them
  // (the patriarch's id) with the sheet's drawing number.
  int ReserveShapeIDs(int ADrawing, int ACount);
  // The content of the MSODRAWINGGROUP record (the caller splits it into CONTINUE records).
  QByteArray DrawingGroup() const;
  bool HasDrawings() const { return !FDrawings.empty(); }

  // The sheet drawing's opening (drawing container and record, group container, patriarch); the
  // caller patches the two container lengths once the sheet's shapes are written.
  static QByteArray BeginDrawing(int ADrawing, int AShapeCount, int AFirstShapeID, int ALastShapeID);
  // Offsets of the drawing and the group container lengths in BeginDrawing's bytes.
  static constexpr int DrawingLengthOffset = 4;
  static constexpr int GroupLengthOffset = 28;
  static constexpr int OpeningSize = 8 + 16 + 8;

  // One shape container: shape record, properties (sorted by identifier), the client anchor and
  // client data. ATextBox: the client text box record follows in the next MSODRAWING and is
  // counted in the container's length.
  static QByteArray ShapeContainer(int AShapeType, int AShapeID, quint32 AFlags, const std::map<quint16, quint32>& AProperties,
                                   const std::map<quint16, QByteArray>& AComplex, const int (&AAnchor)[9], bool ATextBox);
  // The client text box record.
  static QByteArray ClientTextBox();

private:
  struct TBlip {
    QByteArray Record;  // the BLIP record, header included
    int Type = 0;       // the BSE's BLIP type
    QByteArray ID;
    int References = 0;
  };
  struct TDrawing {
    int Number = 0;
    int FirstCluster = 0;
    int Count = 0;  // shape ids used, the patriarch's included
  };
  std::vector<TBlip> FBlips;
  std::map<const ThxSpreadSheetSharedImageHandle*, int> FBlipIndexes;
  std::map<QByteArray, int> FBlipsByID;
  std::vector<TDrawing> FDrawings;
  int FClusters = 0;
};

