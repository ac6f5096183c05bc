// Integer geometry of the painting code: points, rectangles with exclusive right and bottom
// edges (a rectangle (0, 0, 2, 3) covers the pixels x = 0..1, y = 0..2), the four sides of a
// rectangle and its four corners.
#pragma once

#include "platform/core/flag_set.h"

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <limits>

// A coordinate worked out in 64 bits (from sizes a file or a block can set to anything) kept to
// what an int holds.
constexpr int hxClampToInt(std::int64_t AValue) noexcept
{
  return int(std::clamp<std::int64_t>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

struct TPoint {
  int X = 0;
  int Y = 0;

  constexpr TPoint() noexcept = default;
  constexpr TPoint(int AX, int AY) noexcept : X(AX), Y(AY) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) noexcept = default;
  constexpr TPoint operator-() const noexcept { return {-X, -Y}; }
  friend constexpr TPoint operator+(TPoint a, TPoint b) noexcept { return {a.X + b.X, a.Y + b.Y}; }
  friend constexpr TPoint operator-(TPoint a, TPoint b) noexcept { return {a.X - b.X, a.Y - b.Y}; }
  QPoint ToQPoint() const { return QPoint(X, Y); }
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr TRect() noexcept = default;
  constexpr TRect(int ALeft, int ATop, int ARight, int ABottom) noexcept
    : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  static constexpr TRect FromSize(int ALeft, int ATop, int AWidth, int AHeight) noexcept
  {
    return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
  }
  static TRect FromQRect(const QRect& r) { return FromSize(r.x(), r.y(), r.width(), r.height()); }

  friend constexpr bool operator==(const TRect&, const TRect&) noexcept = default;

  constexpr int Width() const noexcept { return Right - Left; }
  constexpr int Height() const noexcept { return Bottom - Top; }
  // Empty when it covers no pixel (also when inverted).
  constexpr bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  constexpr TPoint TopLeft() const noexcept { return {Left, Top}; }
  constexpr TPoint BottomRight() const noexcept { return {Right, Bottom}; }
  // The point lies inside: Left <= X < Right and Top <= Y < Bottom.
  constexpr bool Contains(TPoint p) const noexcept
  {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }

  // Grown by dx on the left and right and dy on the top and bottom (shrunk for negative values).
  constexpr TRect Inflated(int dx, int dy) const noexcept { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
  constexpr TRect Inflated(int d) const noexcept { return Inflated(d, d); }
  constexpr TRect Inflated(int ALeft, int ATop, int ARight, int ABottom) const noexcept
  {
    return {Left - ALeft, Top - ATop, Right + ARight, Bottom + ABottom};
  }
  constexpr TRect Offset(int dx, int dy) const noexcept { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  // The common part; an empty rectangle (all zero) when they do not meet.
  constexpr TRect Intersected(const TRect& r) const noexcept
  {
    TRect result(std::max(Left, r.Left), std::max(Top, r.Top), std::min(Right, r.Right), std::min(Bottom, r.Bottom));
    return result.IsEmpty() ? TRect() : result;
  }
  constexpr bool Intersects(const TRect& r) const noexcept { return !Intersected(r).IsEmpty(); }

  QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
};

// The sides of a rectangle, in this order.
enum TkxBorder { bLeft, bTop, bRight, bBottom };
using TkxBorders = FlagSet<TkxBorder>;

// The corners of a rectangle.
enum TkxCorner { coTopLeft, coTopRight, coBottomLeft, coBottomRight };
using TkxCorners = FlagSet<TkxCorner>;

// The side a left or right side becomes on a right-to-left layout (top and bottom stay).
constexpr TkxBorder hxRightToLeftBorder(TkxBorder ASide) noexcept
{
  return ASide == bLeft ? bRight : ASide == bRight ? bLeft : ASide;
}
