// The painted state of the drawing objects of a worksheet (shapes, pictures, text boxes and
// comments): one view info per object on screen with its bounds, content rectangle, rotation and
// flips, translucency while it is dragged and, while it has the focus, the selection frame with
// eight size handles and a rotation handle. Each kind paints its path (fill, then content, then
// an outline that lies wholly outside the content), hit-tests its shape or outline, and a comment
// has a connector line with an arrow head to its cell.
//
// Coordinates are the layout's content frame (unzoomed control pixels of the sheet as laid out):
// an object's bounds are its sheet pixels (ThxSpreadSheetContainerCalculator) minus the layout's
// content origin. Rotation turns about the integer centre of the bounds, flips mirror about the
// centre of the content rectangle.
#pragma once

#include "spreadsheet/core/view/spreadsheet_cell_view_infos.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <memory>
#include <unordered_map>

class ThxGPBrush;
class ThxGPPen;
class ThxSpreadSheetCommentContainer;
class ThxSpreadSheetCommentContainerConnectionViewInfo;
class ThxSpreadSheetContainer;
class ThxSpreadSheetContainerSelectionCellViewInfo;
class ThxSpreadSheetCustomTextBox;
class ThxSpreadSheetCustomTextBoxContainer;
class ThxSpreadSheetPicture;
class ThxSpreadSheetShape;
class ThxSpreadSheetShapeContainer;

// Cursor ids of drawing objects (the widget maps them to its cursors).
inline constexpr int crhxSizeNESW = -6;
inline constexpr int crhxSizeNS = -7;
inline constexpr int crhxSizeNWSE = -8;
inline constexpr int crhxSizeWE = -9;
inline constexpr int crhxNoDrop = -13;
inline constexpr int crhxHandPoint = -21;
inline constexpr int crhxSizeAll = -22;

// The brush and pen of a shape as Qt paints them (a gradient spans ARect).
QBrush hxSpreadSheetQBrush(const ThxGPBrush& ABrush, const QRectF& ARect);
QPen hxSpreadSheetQPen(const ThxGPPen& APen, const QRectF& ARect);

// ---------------------------------------------------------------------------------------------
// The base of the kinds

class ThxSpreadSheetContainerViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetContainerViewInfo(ThxSpreadSheetContainer* AOwner, ThxSpreadSheetTableViewInfo* ALayout);
  ~ThxSpreadSheetContainerViewInfo() override;

  ThxSpreadSheetContainer* Container() const { return static_cast<ThxSpreadSheetContainer*>(FOwner); }
  // 255 opaque (the first drawing stage), below 255 painted translucent in the second, 0 nothing.
  int Alpha() const { return FAlpha; }
  void SetAlpha(int AValue);
  bool CanDrawSelection() const { return FCanDrawSelection; }
  // A dragged view info hides its handles and survives layout passes.
  bool IsDragging() const { return FIsDragging; }
  void SetIsDragging(bool AValue);
  const QRectF& ContentBounds() const { return FContentBounds; }
  void SetContentBounds(const QRectF& AValue);
  double RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(double AValue);
  bool FlipHorz() const { return FFlipHorz; }
  void SetFlipHorz(bool AValue) { FFlipHorz = AValue; }
  bool FlipVert() const { return FFlipVert; }
  void SetFlipVert(bool AValue) { FFlipVert = AValue; }
  // Rotation about the integer centre of the bounds, and its inverse.
  const QTransform& TransformMatrix() const { return FTransformMatrix; }
  const QTransform& TransformMatrixInv() const { return FTransformMatrixInv; }
  bool Selected() const { return FSelection != nullptr; }
  void SetSelected(bool AValue);
  ThxSpreadSheetContainerSelectionCellViewInfo* Selection() const { return FSelection.get(); }
  // The rotated content rectangle's bounding box, rounded.
  TRect RealBounds() const;
  // What painting reaches: the content grown by the border width, rotated, rounded outwards.
  virtual TRect RealDrawingBounds() const;
  virtual float BorderWidth() const { return 0; }
  bool IsSelectionVisible() const;
  bool IsPermanent() const override { return FIsDragging; }
  void UpdateState() override;
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  int GetCursor(const ThxSpreadSheetHitTest& AHitTest) const override;
  void Offset(int ADX, int ADY) override;
  void Invalidate() override;
  // Calculates again keeping the content insets of a drag (the bounds were set anew).
  void CalculateWithBounds(const TRect& ABounds);
  // A point of the content frame in the object's own unrotated frame.
  QPointF ToObject(const QPointF& P) const { return FTransformMatrixInv.map(P); }

protected:
  void DoCalculate() override;
  void CalculateBounds() override;
  void DoDraw(hxCanvas& ACanvas) override;
  void InvalidateRect(const TRect& R) override;

  virtual void CalculateVisibility();
  virtual void CalculateSelectionBounds();
  virtual void CalculateTransform();
  virtual void ContentBoundsChanged();
  // P in the object's unrotated frame.
  virtual bool IsPointInContent(const QPointF& P);
  virtual void DrawBackground(hxCanvas& /*ACanvas*/) {}
  virtual void DrawBorder(hxCanvas& /*ACanvas*/) {}
  virtual void DrawContent(hxCanvas& /*ACanvas*/) {}
  // The object under rotation and flips: background, content, border.
  void InternalDraw(hxCanvas& ACanvas);
  // The world transform of the object's own frame on a canvas.
  QTransform ObjectTransform(const QTransform& AWorld) const;

  int FAlpha = 255;
  bool FCanDrawSelection = true;
  bool FIsDragging = false;
  QRectF FContentBounds;
  double FRotationAngle = 0;
  bool FFlipHorz = false;
  bool FFlipVert = false;
  // Whether the sheet is being painted mirrored (a right-to-left sheet): set by InternalDraw.
  bool FMirroredWorld = false;
  QTransform FTransformMatrix;
  QTransform FTransformMatrixInv;
  std::unique_ptr<ThxSpreadSheetContainerSelectionCellViewInfo> FSelection;
};

// The frame, size handles and rotation handle of a focused object.
class ThxSpreadSheetContainerSelectionCellViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  explicit ThxSpreadSheetContainerSelectionCellViewInfo(ThxSpreadSheetContainerViewInfo* AContainerViewInfo);

  ThxSpreadSheetContainerViewInfo* ContainerViewInfo() const { return FContainerViewInfo; }
  int RotateMarkerSize() const { return FRotateMarkerSize; }
  int SizeMarkerSize() const { return FSizeMarkerSize; }
  // The bounds without the rotation handle's strip.
  const TRect& SizeMarkersArea() const { return FSizeMarkersArea; }
  bool HasResizeMarkers() const;
  bool HasRotateMarker() const;
  // Left, top, right and bottom growth of the object's bounds.
  TRect GetContentOffsets() const;
  TRect GetFrameRect() const;
  TRect GetRotateMarker() const;
  // Marker 0 left middle, 1 top left, 2 top centre, 3 top right, 4 right middle, 5 bottom right,
  // 6 bottom centre, 7 bottom left.
  TRect GetSizeMarkerRect(int AMarker) const;
  TRect RealDrawingBounds() const;
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  int GetCursor(const ThxSpreadSheetHitTest& AHitTest) const override;
  // The size cursor of a marker at a rotation angle.
  static int SizeCursor(int AMarker, double ARotationAngle);

protected:
  bool CanDraw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage) override;
  void CalculateBounds() override;
  void DoDraw(hxCanvas& ACanvas) override;
  void InvalidateRect(const TRect& R) override;
  void DrawMarkersAndFrame(hxCanvas& ACanvas);

  ThxSpreadSheetContainerViewInfo* FContainerViewInfo;
  int FRotateMarkerSize = 11;
  int FSizeMarkerSize = 9;
  TRect FSizeMarkersArea;
};

// ---------------------------------------------------------------------------------------------
// Kinds

class ThxSpreadSheetShapeContainerViewInfo : public ThxSpreadSheetContainerViewInfo {
public:
  using ThxSpreadSheetContainerViewInfo::ThxSpreadSheetContainerViewInfo;
  ThxSpreadSheetShapeContainer* Owner() const;
  ThxSpreadSheetShape& Shape() const;
  // Made on first use, dropped when the content rectangle changes.
  const QPainterPath& ShapePath();
  const QPainterPath& ShapeOutlinePath();
  float BorderWidth() const override;
  TRect RealDrawingBounds() const override;
  virtual double GetRoundRectRadius() const;

protected:
  void ContentBoundsChanged() override;
  bool IsPointInContent(const QPointF& P) override;
  void DrawBackground(hxCanvas& ACanvas) override;
  void DrawBorder(hxCanvas& ACanvas) override;
  virtual QPainterPath CreatePath(const QRectF& ARect) const;
  void RecreateShape();

  std::unique_ptr<QPainterPath> FShapePath;
  std::unique_ptr<QPainterPath> FShapeOutlinePath;
};

class ThxSpreadSheetPictureContainerViewInfo : public ThxSpreadSheetShapeContainerViewInfo {
public:
  using ThxSpreadSheetShapeContainerViewInfo::ThxSpreadSheetShapeContainerViewInfo;
  ThxSpreadSheetPicture& Picture() const;

protected:
  void DrawContent(hxCanvas& ACanvas) override;

private:
  // A metafile's pixels at the size last drawn (its bytes kept, so their address names them).
  const QImage& MetaFileImage(const QByteArray& AData, const QSize& ASize);
  QByteArray FMetaFile;
  QImage FMetaFileImage;
};

// The text of a text box: its rectangle, font, colour and placement.
class ThxSpreadSheetTextBoxViewInfo {
public:
  explicit ThxSpreadSheetTextBoxViewInfo(ThxSpreadSheetCustomTextBox* ATextBox) : FTextBox(ATextBox) {}
  virtual ~ThxSpreadSheetTextBoxViewInfo() = default;

  const QRectF& Bounds() const { return FBounds; }
  void SetBounds(const QRectF& AValue) { FBounds = AValue; }
  const QFont& Font() const { return FFont; }
  QColor FontColor() const { return FFontColor; }
  // Qt's alignment and wrapping flags.
  int StringFormat() const { return FStringFormat; }
  ThxSpreadSheetCustomTextBox* TextBox() const { return FTextBox; }
  // The font the text is drawn in, with its colour (the window's text colour for a default one).
  ThxCanvasFont CanvasFont() const;
  // The text as drawn: its lines broken at "\n" alone.
  QString DisplayText() const;
  // The text reads right to left (a box on a right-to-left sheet): its near side is the right, so
  // a left-justified text stands at the right edge and a right-justified one at the left.
  bool RightToLeft() const { return FRightToLeft; }
  void SetRightToLeft(bool AValue) { FRightToLeft = AValue; }

  virtual void Calculate();
  virtual void Draw(hxCanvas& ACanvas);
  // The text's size laid out at AWidth (comments and unwrapped texts: unconstrained).
  virtual QSizeF MeasureSize(double AWidth) const;

protected:
  virtual void CalculateFont();
  virtual void CalculateStringFormat();

  QRectF FBounds;
  QFont FFont;
  QColor FFontColor;
  int FStringFormat = 0;
  bool FRightToLeft = false;
  ThxSpreadSheetCustomTextBox* FTextBox;  // not owned
};

class ThxSpreadSheetCustomTextBoxContainerViewInfo : public ThxSpreadSheetShapeContainerViewInfo {
public:
  ThxSpreadSheetCustomTextBoxContainerViewInfo(ThxSpreadSheetContainer* AOwner, ThxSpreadSheetTableViewInfo* ALayout);
  ThxSpreadSheetCustomTextBoxContainer* Owner() const;
  ThxSpreadSheetCustomTextBox& TextBox() const;
  ThxSpreadSheetTextBoxViewInfo& TextBoxViewInfo() const { return *FTextBoxViewInfo; }
  // The text is not painted (a printer writes it apart).
  void SetTextHidden(bool AValue) { FTextHidden = AValue; }
  // The text stands upright and unmirrored.
  bool TextUpright() const { return FRotationAngle == 0 && !FFlipHorz && !FFlipVert; }

protected:
  void DoCalculate() override;
  void ContentBoundsChanged() override;
  void DrawContent(hxCanvas& ACanvas) override;

  std::unique_ptr<ThxSpreadSheetTextBoxViewInfo> FTextBoxViewInfo;
  bool FTextHidden = false;
};

class ThxSpreadSheetCommentContainerViewInfo : public ThxSpreadSheetCustomTextBoxContainerViewInfo {
public:
  using ThxSpreadSheetCustomTextBoxContainerViewInfo::ThxSpreadSheetCustomTextBoxContainerViewInfo;
  ThxSpreadSheetCommentContainer* Comment() const;
  // The connector to the cell (owned by the layout's overlay list), or nullptr.
  ThxSpreadSheetCommentContainerConnectionViewInfo* ConnectionViewInfo() const { return FConnectionViewInfo; }
  void SetConnectionViewInfo(ThxSpreadSheetCommentContainerConnectionViewInfo* AValue) { FConnectionViewInfo = AValue; }

protected:
  void ContentBoundsChanged() override;
  QPainterPath CreatePath(const QRectF& ARect) const override;

  ThxSpreadSheetCommentContainerConnectionViewInfo* FConnectionViewInfo = nullptr;
};

// The line from a comment's cell to its box, with an arrow head at the cell's upper corner.
class ThxSpreadSheetCommentContainerConnectionViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetCommentContainerConnectionViewInfo(ThxSpreadSheetCommentContainerViewInfo* AContainerViewInfo,
                                                   ThxSpreadSheetTableViewInfo* ALayout);
  ~ThxSpreadSheetCommentContainerConnectionViewInfo() override;

  ThxSpreadSheetCommentContainerViewInfo* ContainerViewInfo() const { return FContainerViewInfo; }
  void ContainerViewInfoFreed() { FContainerViewInfo = nullptr; FVisible = false; }
  const TPoint& LinePoint1() const { return FLinePoint1; }
  const TPoint& LinePoint2() const { return FLinePoint2; }
  const std::array<QPointF, 3>& ArrowPoints() const { return FArrowPoints; }
  bool MarkAtRight() const { return FMarkAtRight; }
  QColor Color() const;
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  void Offset(int ADX, int ADY) override;

  // P1 at the cell's upper corner (right or left), P2 at the box's nearer corner; both at P1
  // when the mark lies inside the box and so would P2.
  static void CalculateLinePoints(const TRect& ACellBounds, const TRect& ABoxBounds, bool AMarkAtRight, TPoint& P1, TPoint& P2);

protected:
  void DoCalculate() override;
  void CalculateBounds() override;
  void DoDraw(hxCanvas& ACanvas) override;
  void CalculateArrow();

  ThxSpreadSheetCommentContainerViewInfo* FContainerViewInfo;  // not owned
  std::array<QPointF, 3> FArrowPoints;
  TPoint FLinePoint1;
  TPoint FLinePoint2;
  bool FMarkAtRight = true;
};

// The view info of a container's kind.
std::unique_ptr<ThxSpreadSheetContainerViewInfo> hxSpreadSheetCreateContainerViewInfo(ThxSpreadSheetContainer* AContainer,
                                                                                    ThxSpreadSheetTableViewInfo* ALayout);

// A container painted as on screen (not selected) into an image of ABounds' size, ABounds being its
// bounds on the sheet; transparent where it paints nothing; null for empty bounds or a container
// without a sheet. With AWithOutline the image also holds what the container paints beyond its
// bounds (the outer half of its outline, a turned shape's corners): it is larger by one margin on
// every side, the bounds in its middle. The printed report takes its drawing objects from here.
// With AText, a text box's or shape's text that stands upright and unmirrored is left out of the
// image and described there instead, so that a printer writes it as text: its rectangle in the
// image, its font (with its colour) and Qt's alignment and wrapping flags; AText->Text stays empty
// when the image holds all there is.
struct ThxSpreadSheetContainerText {
  QString Text;
  ThxCanvasFont Font;
  QRectF Bounds;
  int Flags = 0;
};
QImage hxSpreadSheetPaintContainerImage(ThxSpreadSheetContainer& AContainer, const TRect& ABounds, bool AWithOutline = false,
                                        ThxSpreadSheetContainerText* AText = nullptr);

// Pictures whose bytes are an enhanced metafile (no pixels decoded) are painted by this function:
// the bytes stretched into an image of the given size, null when it cannot. The program installs
// the printing system's metafile player; without one such pictures paint nothing.
using ThxSpreadSheetMetaFileRenderer = std::function<QImage(const QByteArray& AData, const QSize& ASize)>;
void hxSpreadSheetSetMetaFileRenderer(ThxSpreadSheetMetaFileRenderer ARenderer);

// ---------------------------------------------------------------------------------------------
// The layout's list

class ThxSpreadSheetContainerViewInfoList : public ThxSpreadSheetCellViewInfoList {
public:
  explicit ThxSpreadSheetContainerViewInfoList(ThxSpreadSheetTableViewInfo* ALayout) : FLayout(ALayout) {}
  ~ThxSpreadSheetContainerViewInfoList();

  ThxSpreadSheetContainerViewInfo* Container(int AIndex) const { return static_cast<ThxSpreadSheetContainerViewInfo*>(Item(AIndex)); }
  // The view info of a container on screen (nullptr when it has none).
  ThxSpreadSheetContainerViewInfo* Find(const ThxSpreadSheetContainer* AContainer) const;
  // Keeps the dragged view infos for the next pass and frees the others.
  void ClearContainers();
  // The visible containers near the screen in z-order, comments after the other kinds; a comment
  // gets its connector in the layout's overlay list.
  void CalculateContainers();
  // The focused objects' handles from the top down, then the objects from the top down.
  bool CalculateHitTest(ThxSpreadSheetHitTest& AHitTest);
  // A view info for a container that has none yet (a copy made during a drag), calculated.
  ThxSpreadSheetContainerViewInfo* AddContainer(ThxSpreadSheetContainer* AContainer);
  // Frees the view info of a container that leaves the sheet during a drag (a dropped copy).
  void Remove(const ThxSpreadSheetContainer* AContainer);
  // A hidden comment shown as the hint of its cell (nullptr: none); the model is not changed.
  const ThxSpreadSheetContainer* HintContainer() const { return FHintContainer; }
  void SetHintContainer(const ThxSpreadSheetContainer* AValue);

private:
  void Place(ThxSpreadSheetContainerViewInfo* AViewInfo);

  ThxSpreadSheetTableViewInfo* FLayout;  // not owned
  std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>> FKept;
  std::unordered_map<const ThxSpreadSheetContainer*, ThxSpreadSheetContainerViewInfo*> FIndex;
  const ThxSpreadSheetContainer* FHintContainer = nullptr;  // compared only, never dereferenced
};
