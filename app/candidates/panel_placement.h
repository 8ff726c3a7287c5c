// Where the candidate window and the status badge go: pure functions of
// sizes, anchors and screens, in global screen coordinates (y upwards).
#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/screen.h"

namespace vorn::app {

// The usable area used when the platform lists no screen at all.
inline constexpr platform::Rect kFallbackVisibleFrame{0, 0, 1440, 900};

// The visible frame of the first screen whose frame holds `point`, else the
// main screen's, else the fallback area.
platform::Rect visibleFrameNear(platform::Point point, const std::vector<platform::Screen>& screens,
                                const std::optional<platform::Screen>& mainScreen);

// The candidate window's frame for a content `size` next to `caret` inside
// the usable area `visible`: below the caret, flipped above when it would
// pass the bottom, then kept under the top and inside the right and left
// edges. The size never changes.
platform::Rect computePanelFrame(platform::Size size, platform::Rect caret, platform::Rect visible);

// The status badge's frame for a content `size` next to `anchor`: above it,
// dropped below only when it would pass the top, then kept inside the right
// and left edges.
platform::Rect computeBadgeFrame(platform::Size size, platform::Rect anchor, platform::Rect visible);

// The anchor of a toast on `screen`: a 120 x 1 rectangle centred on the
// screen, 110 points above its bottom edge.
platform::Rect toastAnchor(const platform::Screen& screen);

}  // namespace vorn::app
