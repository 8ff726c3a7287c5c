// The region selected on one display's canvas and the eight grips that
// resize it. Pure arithmetic on points in the canvas's flipped space (origin
// top left, y downwards: "top" is the smaller y). Every operation returns a
// selection that lies inside its bounds.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/geometry.h"

namespace vorn::app {

enum class ScreenshotHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

// Every handle in declaration order (the order of handle lists and of hit
// testing).
inline constexpr std::array<ScreenshotHandle, 8> kAllScreenshotHandles = {
    ScreenshotHandle::topLeft,     ScreenshotHandle::top,    ScreenshotHandle::topRight,   ScreenshotHandle::right,
    ScreenshotHandle::bottomRight, ScreenshotHandle::bottom, ScreenshotHandle::bottomLeft, ScreenshotHandle::left};

bool movesLeftEdge(ScreenshotHandle handle);
bool movesRightEdge(ScreenshotHandle handle);
bool movesTopEdge(ScreenshotHandle handle);
bool movesBottomEdge(ScreenshotHandle handle);

// The pointer the canvas shows over a grip: corners show the crosshair.
enum class ScreenshotHandleCursor { crosshair, resizeUpDown, resizeLeftRight };
ScreenshotHandleCursor cursor(ScreenshotHandle handle);

struct ScreenshotSelection {
  // The smallest width and height of a usable selection and of a resize.
  static constexpr double minSize = 12;
  // The side of the grip squares the canvas draws and hit-tests.
  static constexpr double handleSize = 9;

  // Standardised and inside `bounds` (zero-sized at the centre of `bounds`
  // when nothing of it overlapped).
  platform::Rect rect;
  // The canvas bounds, carried unchanged through every operation.
  platform::Rect bounds;

  // Any rectangle, standardised and clamped to `bounds`.
  ScreenshotSelection(platform::Rect rect, platform::Rect bounds);
  // The rectangle spanned by a drag from `start` to `current`.
  ScreenshotSelection(platform::Point start, platform::Point current, platform::Rect bounds);

  // At least minSize by minSize.
  bool isValid() const;

  // One square of side `size` centred on each grip, in handle order.
  std::array<std::pair<ScreenshotHandle, platform::Rect>, 8> handleRects(double size) const;
  // The first handle whose grip square (handleSize), grown by `tolerance`
  // on every side, contains `point` (half-open); none when no square does.
  std::optional<ScreenshotHandle> hitTestHandle(platform::Point point, double tolerance) const;

  // The same size shifted by `offset`, sliding along the bounds edges it
  // meets.
  ScreenshotSelection moved(platform::Size offset) const;
  // The edges `handle` names follow `point`, stopping minSize short of the
  // opposite edge and at the bounds.
  ScreenshotSelection resized(ScreenshotHandle handle, platform::Point point) const;

  // "1280 × 720": width and height rounded half away from zero.
  std::string sizeLabel() const;

  friend bool operator==(const ScreenshotSelection&, const ScreenshotSelection&) = default;

 private:
  std::array<std::pair<ScreenshotHandle, platform::Point>, 8> handleCenters() const;
  static platform::Rect clamp(const platform::Rect& rect, const platform::Rect& bounds);
};

}  // namespace vorn::app
