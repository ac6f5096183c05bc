// Edge and fill patterns of the printing system. A pattern kind is a class in the design's sense:
// one shared, immutable object per kind (its Instance()), handed around as a pointer
// (TThxPSEdgePatternClass, TThxPSFillPatternClass) and never copied. The registries keep the kinds
// in registration order and find them by class name (report and settings streams store names).
//
// Edge patterns paint cell borders: a band of Thickness() lines along a side. A solid kind fills the
// band; any other kind is a monochrome bitmap of Size() (period along the line x lines) whose set bits
// take the edge colour and clear bits the background, tiled along the band from its top-left corner.
// Vertical sides (left, right) use the same bitmap transposed.
//
// Fill patterns paint cell backgrounds: an 8 x 8 bitmap whose 0 bits take the pattern (foreground)
// colour and 1 bits the background colour, tiled from the brush origin.
#pragma once

#include "platform/core/colors.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// The brush styles of the platform, numbered as it numbers them: a solid or no fill, or one of six
// hatches of thin lines (8 pixels apart on screen, 6 points on paper).
enum ThxPSBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class ThxPSEdgePattern {
public:
  virtual ~ThxPSEdgePattern() = default;
  ThxPSEdgePattern(const ThxPSEdgePattern&) = delete;
  ThxPSEdgePattern& operator=(const ThxPSEdgePattern&) = delete;

  // The class name the streams store ("ThxPSDottedEdgePattern").
  virtual QString ClassName() const = 0;
  // The display name (a localizable message text; empty for kinds without one).
  virtual QString Name() const { return QString(); }
  // Thickness in lines (one line = the renderer's line thickness).
  virtual int Thickness() const { return 1; }
  // The pattern cell: width = the period along the line in pixels, height = usually Thickness().
  virtual QSize Size() const { return QSize(1, Thickness()); }
  // The mask of line AIndex (0 = the top line of a horizontal band, the leftmost column of a vertical
  // one): bit x set paints pixel x of the period in the edge colour. Only the period's low bits count.
  virtual std::uint32_t Bits(int AIndex) const { return 0xFFFFFFFFu; }
  virtual bool Solid() const { return false; }
  // The bitmap is scaled with the line thickness and aligned to the band's origin.
  virtual bool RequiredScaling() const { return !Solid(); }
  virtual bool RequiredBrushOrigin() const { return !Solid(); }
  // Descends from the kind AAncestor (or is it).
  virtual bool InheritsFrom(const ThxPSEdgePattern* AAncestor) const { return AAncestor == this; }

  // The monochrome bitmap (Format_Mono, colour index 1 = set bit) for horizontal bands, or transposed
  // for vertical ones. Built once per kind and orientation.
  const QImage& Bitmap(bool AIsVertical) const;

protected:
  ThxPSEdgePattern() = default;

private:
  mutable QImage FBitmaps[2];
};
using TThxPSEdgePatternClass = const ThxPSEdgePattern*;

// The solid family: drawn as a filled band of Thickness() lines.
class ThxPSSolidEdgePattern : public ThxPSEdgePattern {
public:
  static const ThxPSSolidEdgePattern* Instance();
  QString ClassName() const override { return QStringLiteral("ThxPSSolidEdgePattern"); }
  QString Name() const override;
  bool Solid() const override { return true; }

protected:
  ThxPSSolidEdgePattern() = default;
};

class ThxPSFillPattern {
public:
  virtual ~ThxPSFillPattern() = default;
  ThxPSFillPattern(const ThxPSFillPattern&) = delete;
  ThxPSFillPattern& operator=(const ThxPSFillPattern&) = delete;

  virtual QString ClassName() const = 0;
  virtual QString Name() const { return QString(); }
  virtual QSize Dimensions() const { return QSize(8, 8); }
  // Row AIndex (0 = top) as 16 bits, the most significant bit the leftmost pixel; a 0 bit shows the
  // pattern colour, a 1 bit the background.
  virtual std::uint16_t Bits(int AIndex) const { return 0; }
  virtual bool Solid() const { return false; }
  virtual bool RequiredScaling() const { return !Solid(); }
  virtual bool RequiredBrushOrigin() const { return !Solid(); }

  // The bitmap (Format_Mono; colour index 1 = a 1 bit) of Dimensions(); built once.
  const QImage& Bitmap() const;
  // The bitmap in colours: 0 bits AForeColor, 1 bits ABackColor (cached per colour pair).
  QImage ColoredBitmap(TColor AForeColor, TColor ABackColor) const;
  // How many of the pixels of one tile show the pattern colour.
  int PatternPixelCount() const;

protected:
  ThxPSFillPattern() = default;

private:
  mutable QImage FBitmap;
};
using TThxPSFillPatternClass = const ThxPSFillPattern*;

class ThxPSSolidFillPattern final : public ThxPSFillPattern {
public:
  static const ThxPSSolidFillPattern* Instance();
  QString ClassName() const override { return QStringLiteral("ThxPSSolidFillPattern"); }
  QString Name() const override;
  std::uint16_t Bits(int) const override { return 0xFFFF; }
  bool Solid() const override { return true; }

private:
  ThxPSSolidFillPattern() = default;
};

class ThxPSGray50FillPattern final : public ThxPSFillPattern {
public:
  static const ThxPSGray50FillPattern* Instance();
  QString ClassName() const override { return QStringLiteral("ThxPSGray50FillPattern"); }
  QString Name() const override;
  std::uint16_t Bits(int AIndex) const override { return AIndex % 2 == 0 ? 0xAAAA : 0x5555; }

private:
  ThxPSGray50FillPattern() = default;
};

// The kinds known by name, in registration order. Registering a kind twice keeps one entry.
template <class T>
class ThxPSPatternRegistry {
public:
  void Register(const T* AClass);
  void Unregister(const T* AClass);
  int Count() const { return int(FItems.size()); }
  const T* Items(int AIndex) const { return FItems[size_t(AIndex)]; }
  int IndexOf(const T* AClass) const;
  // The kind of that class name; nullptr when none is registered.
  const T* FindByClassName(const QString& AClassName) const;

private:
  std::vector<const T*> FItems;
};

ThxPSPatternRegistry<ThxPSEdgePattern>& hxPSEdgePatternsRepository();
ThxPSPatternRegistry<ThxPSFillPattern>& hxPSFillPatternsRepository();

// The printing system's own kinds (solid edge, solid and 50 % gray fills).
void RegisterPSPlatformPatterns();
void UnregisterPSPlatformPatterns();
