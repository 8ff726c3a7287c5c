// What the screenshot canvas paints besides the capture and the marks: its
// constants and the size badge's placement, as plain values and arithmetic.
#pragma once

#include "platform/geometry.h"

namespace vorn::app::screenshot_chrome {

// Black over the whole capture outside the live rectangle.
inline constexpr double kDimmingAlpha = 0.46;
// The selection's border and the window highlight's outline.
inline constexpr double kBorderWidth = 1;
inline constexpr double kHandleLineWidth = 1.5;
inline constexpr double kWindowHighlightWidth = 1.5;
// The size badge: its font size, its plate and the text's place on it.
inline constexpr double kBadgeFontSize = 11;
inline constexpr double kBadgePlateAlpha = 0.72;
inline constexpr double kBadgeCornerRadius = 4;
inline constexpr double kBadgeTextInsetX = 6;
inline constexpr double kBadgeTextInsetY = 3;
// The crosshair: a dark wide line under a light thin one.
inline constexpr double kCrosshairShadowWidth = 2;
inline constexpr double kCrosshairShadowAlpha = 0.35;
inline constexpr double kCrosshairLineWidth = 0.75;
inline constexpr double kCrosshairLineAlpha = 0.85;
// The mosaic's cell size in capture pixels.
inline constexpr double kMosaicFactor = 14;

struct SizeBadgePlacement {
  platform::Rect plate;
  platform::Point textOrigin;  // top left of the text
  friend bool operator==(const SizeBadgePlacement&, const SizeBadgePlacement&) = default;
};

// The badge for the live rectangle `rect` on a canvas of `bounds`, its
// text measuring `textSize`: a plate 12 wider and 6 higher than the text,
// 6 above the rectangle, or 6 inside its top edge when it would come
// higher than y 4; at the rectangle's left edge, or moved left to end 4
// before the bounds' right edge when it would reach past that.
SizeBadgePlacement sizeBadgePlacement(const platform::Rect& rect, const platform::Rect& bounds,
                                      platform::Size textSize);

}  // namespace vorn::app::screenshot_chrome
