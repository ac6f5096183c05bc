// The four kinds of drawing object: the shape (rectangle, rounded rectangle or ellipse with a
// fill brush and an outline pen), the picture (a shape showing a shared image, with crop
// margins), the text box (a shape with text, font, alignment, margins, word wrap and automatic
// fit) and the comment (a text box tied to one cell, with an author). Each kind owns a content
// object whose changes reach the container as content changes; the kinds stream themselves after
// the container's common form and are registered by class name for the native format.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/ref.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <QImage>
#include <QSize>

#include <vector>

// ---------------------------------------------------------------------------------------------
// Brush and pen of a shape

enum ThxGPBrushStyle { gpbsSolid, gpbsGradient, gpbsTexture, gpbsClear };
enum ThxGPBrushGradientMode { gpbgmHorizontal, gpbgmVertical, gpbgmForwardDiagonal, gpbgmBackwardDiagonal };
enum ThxGPPenStyle { gppsSolid, gppsDash, gppsDot, gppsDashDot, gppsDashDotDot };

struct ThxGPGradientPoint {
  float Offset = 0;
  ThxAlphaColor Color = 0;
  bool operator==(const ThxGPGradientPoint&) const = default;
};

class ThxSpreadSheetSharedImages;

class ThxGPBrush {
public:
  ThxAlphaColor Color() const { return FColor; }
  void SetColor(ThxAlphaColor AValue);
  ThxGPBrushStyle Style() const { return FStyle; }
  void SetStyle(ThxGPBrushStyle AValue);
  ThxGPBrushGradientMode GradientMode() const { return FGradientMode; }
  void SetGradientMode(ThxGPBrushGradientMode AValue);
  const std::vector<ThxGPGradientPoint>& GradientPoints() const { return FGradientPoints; }
  void SetGradientPoints(const std::vector<ThxGPGradientPoint>& AValue);
  const QImage& Texture() const { return FTexture; }
  void SetTexture(const QImage& AValue);
  // Paints nothing: clear, or a transparent solid colour, or a texture without an image.
  bool IsEmpty() const;
  void Assign(const ThxGPBrush& ASource);

  // Colour, style, gradient mode, the gradient stops and the texture's image block.
  void LoadFromStream(hxStreamReader& AReader);
  void SaveToStream(hxStreamWriter& AWriter) const;

  std::function<void()> OnChange;

private:
  void Changed() { if (OnChange) OnChange(); }
  ThxAlphaColor FColor = 0xFFFFFFFF;
  ThxGPBrushStyle FStyle = gpbsSolid;
  ThxGPBrushGradientMode FGradientMode = gpbgmHorizontal;
  std::vector<ThxGPGradientPoint> FGradientPoints;
  QImage FTexture;
};

class ThxGPPen {
public:
  ThxGPPen();
  ThxGPPenStyle Style() const { return FStyle; }
  void SetStyle(ThxGPPenStyle AValue);
  float Width() const { return FWidth; }
  void SetWidth(float AValue);
  ThxGPBrush& Brush() { return FBrush; }
  const ThxGPBrush& Brush() const { return FBrush; }
  bool IsEmpty() const { return FWidth <= 0 || FBrush.IsEmpty(); }
  void Assign(const ThxGPPen& ASource);

  std::function<void()> OnChange;

private:
  void Changed() { if (OnChange) OnChange(); }
  ThxGPPenStyle FStyle = gppsSolid;
  float FWidth = 1;
  ThxGPBrush FBrush;
};

// The image block: a byte count and the image's PNG bytes (0 for no image). Data that Qt cannot
// decode reads as an empty image.
void hxSpreadSheetWriteImageBlock(hxStreamWriter& AWriter, const QImage& AImage);
QImage hxSpreadSheetReadImageBlock(hxStreamReader& AReader);
// A picture's block: a byte count and the bytes of the file the picture came from when it has
// them (PNG, JPEG, GIF, BMP, TIFF, EMF, WMF), else its pixels as PNG (0 for no picture). Reading
// takes the file back with its kind, so a metafile keeps its drawing and a JPEG its bytes; a PNG
// and other bytes are decoded into pixels (an empty picture when Qt cannot decode them).
void hxSpreadSheetWritePictureBlock(hxStreamWriter& AWriter, const ThxSpreadSheetSharedImageHandle* AImage);
Ref<ThxSpreadSheetSharedImageHandle> hxSpreadSheetReadPictureBlock(hxStreamReader& AReader, ThxSpreadSheetSharedImages& APool);
// The kind of a picture file by its first bytes ("png", "jpeg", "gif", "bmp", "tiff", "emf",
// "wmf"), empty when it is none of them.
QString hxSpreadSheetPictureFileKind(const QByteArray& AData);

// ---------------------------------------------------------------------------------------------
// Content objects

enum ThxSpreadSheetShapeType { stRect, stRoundRect, stEllipse };

class ThxSpreadSheetShape : public ThxSpreadSheetCustomDrawingObject {
public:
  explicit ThxSpreadSheetShape(ThxCustomSpreadSheet* ASpreadSheet);
  ThxGPBrush& Brush() { return FBrush; }
  const ThxGPBrush& Brush() const { return FBrush; }
  void SetBrush(const ThxGPBrush& AValue) { FBrush.Assign(AValue); }
  ThxGPPen& Pen() { return FPen; }
  const ThxGPPen& Pen() const { return FPen; }
  void SetPen(const ThxGPPen& AValue) { FPen.Assign(AValue); }
  ThxSpreadSheetShapeType ShapeType() const { return FShapeType; }
  void SetShapeType(ThxSpreadSheetShapeType AValue);
  void Assign(const ThxSpreadSheetShape& ASource);
  bool IsEmpty() const { return FPen.IsEmpty() && FBrush.IsEmpty() && FShapeType == stRect; }

private:
  ThxGPBrush FBrush;
  ThxGPPen FPen;
  ThxSpreadSheetShapeType FShapeType = stRect;
};

class ThxSpreadSheetPicture : public ThxSpreadSheetCustomDrawingObject {
public:
  using ThxSpreadSheetCustomDrawingObject::ThxSpreadSheetCustomDrawingObject;
  // How far the image reaches beyond each edge of the object (positive values cut the image).
  const TRect& CropMargins() const { return FCropMargins; }
  void SetCropMargins(const TRect& AValue);
  // The shared image (nullptr when none); an equal image already in the workbook is shared.
  ThxSpreadSheetSharedImageHandle* ImageHandle() const { return FImageHandle.Get(); }
  void SetImageHandle(ThxSpreadSheetSharedImageHandle* AValue);
  QImage Image() const { return FImageHandle ? FImageHandle->Image() : QImage(); }
  void SetImage(const QImage& AImage);
  // No picture: neither pixels nor encoded bytes (a metafile that cannot be decoded is not empty).
  bool Empty() const { return !FImageHandle || FImageHandle->IsEmpty(); }
  // The crop margins, then the same pool entry (shared, not copied).
  void Assign(const ThxSpreadSheetPicture& ASource);

private:
  TRect FCropMargins{0, 0, 0, 0};
  Ref<ThxSpreadSheetSharedImageHandle> FImageHandle;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

class ThxSpreadSheetCustomTextBox : public ThxSpreadSheetCustomDrawingObject {
public:
  explicit ThxSpreadSheetCustomTextBox(ThxCustomSpreadSheet* ASpreadSheet);
  ~ThxSpreadSheetCustomTextBox() override;

  TAlignment AlignHorz() const { return FAlignHorz; }
  void SetAlignHorz(TAlignment AValue);
  TVerticalAlignment AlignVert() const { return FAlignVert; }
  void SetAlignVert(TVerticalAlignment AValue);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);
  // Inner margins; a negative member becomes 0.
  const TRect& ContentOffsets() const { return FContentOffsets; }
  void SetContentOffsets(const TRect& AValue);
  // The font: a handle of the workbook's font pool (the pool's default font at creation).
  ThxSpreadSheetFontHandle* Font() const { return FFont.Get(); }
  void SetFont(const ThxSpreadSheetFontHandle& AValue);
  ThxSpreadSheetSharedString* Text() const { return FText.Get(); }
  void SetText(ThxSpreadSheetSharedString* AValue);
  QString TextAsString() const;
  void SetTextAsString(const QString& AValue);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue);
  // Ends the automatic fit without a content change (the box was sized otherwise).
  void StopAutoSize() { FAutoSize = false; }
  virtual bool IsEmpty() const { return TextAsString().isEmpty(); }
  void Assign(const ThxSpreadSheetCustomTextBox& ASource);

  virtual void LoadFromStream(hxStreamReader& AReader, bool ACanReadContent);
  virtual void SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const;

  // The size of the text laid out at AWidth (wrapped when word wrap is on), whole pixels.
  virtual QSize MeasureSize(int AWidth) const;

protected:
  TAlignment FAlignHorz = taLeftJustify;
  TVerticalAlignment FAlignVert = taAlignTop;
  bool FAutoSize = false;
  TRect FContentOffsets{0, 0, 0, 0};
  Ref<ThxSpreadSheetFontHandle> FFont;
  Ref<ThxSpreadSheetSharedString> FText;
  bool FWordWrap = false;
};

class ThxSpreadSheetTextBox : public ThxSpreadSheetCustomTextBox {
public:
  using ThxSpreadSheetCustomTextBox::ThxSpreadSheetCustomTextBox;
};

// A comment's text: always wrapped in its box, measured unwrapped.
class ThxSpreadSheetCommentTextBox : public ThxSpreadSheetCustomTextBox {
public:
  explicit ThxSpreadSheetCommentTextBox(ThxCustomSpreadSheet* ASpreadSheet) : ThxSpreadSheetCustomTextBox(ASpreadSheet) { FWordWrap = true; }
  QSize MeasureSize(int AWidth) const override;
};

// The lines of a text laid out at a width (explicit breaks kept; words wrapped when AWidth > 0).
QStringList hxSpreadSheetLayoutTextLines(const hxFontDescription& AFont, const QString& AText, int AWidth);

// ---------------------------------------------------------------------------------------------
// Containers

class ThxSpreadSheetShapeContainer : public ThxSpreadSheetContainer {
public:
  using ThxSpreadSheetContainer::ThxSpreadSheetContainer;
  ThxSpreadSheetShape& Shape() const { return FShape; }
  void SetShape(const ThxSpreadSheetShape& AValue) { FShape.Assign(AValue); }
  int GetDrawingMargin() const override;

  void LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent) override;
  void SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const override;

protected:
  void CreateSubClasses() override;
  void DoAssign(const ThxSpreadSheetContainer& ASource) override;
  // Reports the content object's change as a content change.
  void ContentChanged() { Changed({ccContent}); }

  mutable ThxSpreadSheetShape FShape{FSpreadSheet};  // in the container, like the anchors
};

class ThxSpreadSheetPictureContainer : public ThxSpreadSheetShapeContainer {
public:
  using ThxSpreadSheetShapeContainer::ThxSpreadSheetShapeContainer;
  ThxSpreadSheetPicture& Picture() const { return *FPicture; }
  void SetPicture(const ThxSpreadSheetPicture& AValue) { FPicture->Assign(AValue); }
  bool RelativeResize() const { return FRelativeResize; }
  void SetRelativeResize(bool AValue) { FRelativeResize = AValue; }

  void LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent) override;
  void SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const override;

protected:
  void CreateSubClasses() override;
  void DoAssign(const ThxSpreadSheetContainer& ASource) override;

  std::unique_ptr<ThxSpreadSheetPicture> FPicture;
  bool FRelativeResize = true;
};

class ThxSpreadSheetCustomTextBoxContainer : public ThxSpreadSheetShapeContainer {
public:
  using ThxSpreadSheetShapeContainer::ThxSpreadSheetShapeContainer;
  ThxSpreadSheetCustomTextBox& TextBox() const { return *FTextBox; }
  // Fits the box to its text now, from its top-left corner.
  void ApplyAutoSize();
  // The size the text box needs at a width (its inner margins included).
  QSize MeasureTextBox(int AWidth) const;
  bool IsAutoSizeLocked() const { return FAutoSizeLockCount > 0; }
  // Anchor changes made otherwise than by the fit end it.
  void Changed(ThxSpreadSheetContainerChanges AChanges) override;

  void LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent) override;
  void SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const override;

protected:
  friend class ThxSpreadSheetCustomTextBoxContainerCalculator;
  virtual std::unique_ptr<ThxSpreadSheetCustomTextBox> CreateTextBox();
  std::unique_ptr<ThxSpreadSheetContainerCalculator> CreateCalculator() override;
  void CreateSubClasses() override;
  void DoAssign(const ThxSpreadSheetContainer& ASource) override;
  void DoChanged(ThxSpreadSheetContainerChanges AChanges) override;

  std::unique_ptr<ThxSpreadSheetCustomTextBox> FTextBox;
  int FAutoSizeLockCount = 0;
};

// The calculator of text boxes: a moved auto-sized box stays fitted; any other resize ends the fit.
class ThxSpreadSheetCustomTextBoxContainerCalculator : public ThxSpreadSheetContainerCalculator {
public:
  using ThxSpreadSheetContainerCalculator::ThxSpreadSheetContainerCalculator;
  void UpdateAnchors(const TRect& ABounds) override;
  virtual bool CanApplyAutoSize(const TRect& ACurrentBounds, const TRect& ANewBounds) const;

protected:
  ThxSpreadSheetCustomTextBoxContainer& Container() const { return static_cast<ThxSpreadSheetCustomTextBoxContainer&>(*FOwner); }
};

class ThxSpreadSheetTextBoxContainerCalculator : public ThxSpreadSheetCustomTextBoxContainerCalculator {
public:
  using ThxSpreadSheetCustomTextBoxContainerCalculator::ThxSpreadSheetCustomTextBoxContainerCalculator;
  // Also a change of width when the text wraps (it re-wraps and takes the fitted height).
  bool CanApplyAutoSize(const TRect& ACurrentBounds, const TRect& ANewBounds) const override;
};

class ThxSpreadSheetTextBoxContainer : public ThxSpreadSheetCustomTextBoxContainer {
public:
  using ThxSpreadSheetCustomTextBoxContainer::ThxSpreadSheetCustomTextBoxContainer;
  ThxSpreadSheetTextBox& TextBox() const { return static_cast<ThxSpreadSheetTextBox&>(*FTextBox); }

protected:
  std::unique_ptr<ThxSpreadSheetContainerCalculator> CreateCalculator() override;
};

class ThxSpreadSheetCommentContainer : public ThxSpreadSheetCustomTextBoxContainer {
public:
  using ThxSpreadSheetCustomTextBoxContainer::ThxSpreadSheetCustomTextBoxContainer;
  ~ThxSpreadSheetCommentContainer() override;

  ThxSpreadSheetCommentTextBox& TextBox() const { return static_cast<ThxSpreadSheetCommentTextBox&>(*FTextBox); }
  const QString& Author() const { return FAuthor; }
  void SetAuthor(const QString& AValue) { FAuthor = AValue; }
  ThxSpreadSheetCell* Cell() const { return FCell; }
  // A cell of another sheet, or one that already has a comment, raises EhxSpreadSheetError.
  void SetCell(ThxSpreadSheetCell* AValue);
  // The 130 x 75 box 15 pixels right of the cell's merged area and 10 pixels above its top.
  static TRect GetDefaultPosition(const ThxSpreadSheetCell* ACell);

  void CellRemoving(ThxSpreadSheetCell* ACell) override;
  bool IsCellUsed(const ThxSpreadSheetCell* ACell) const override;
  bool CanFocusViaKeyboard() const override { return false; }
  bool CanClone() const override { return false; }
  bool IsRotationSupported() const override { return false; }

  // The comment's form with its cell relative to an anchor cell.
  void LoadFromBinaryStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent, int AAnchorColumn, int AAnchorRow);
  void SaveToBinaryStream(hxStreamWriter& AWriter, bool ACanSaveContent, int AAnchorColumn, int AAnchorRow) const;
  void LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent) override;
  void SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const override;

protected:
  std::unique_ptr<ThxSpreadSheetCustomTextBox> CreateTextBox() override;
  std::unique_ptr<ThxSpreadSheetContainerCalculator> CreateCalculator() override;
  void CreateSubClasses() override;
  void DoAssign(const ThxSpreadSheetContainer& ASource) override;
  void DoSetParent(ThxSpreadSheetCustomView* AView) override;

  QString FAuthor;
  ThxSpreadSheetCell* FCell = nullptr;  // not owned
};

// ---------------------------------------------------------------------------------------------
// Classes by name

// The class registered under the name (nullptr for an unknown name).
ThxSpreadSheetContainerClass hxSpreadSheetContainerClassByName(const QString& AName);
// Registers the four kinds with the class registry (start-up) and forgets them again.
void hxSpreadSheetRegisterContainerClasses();
void hxSpreadSheetUnregisterContainerClasses();
