// The windows a click on a display can select.
#include "screenshot/window_list.h"

#include <cmath>
#include <limits>

#include "platform/window_list_backend.h"

namespace vorn::app {

namespace ScreenshotWindowGeometry {

// Converts in two steps. It first finds the window's lower edge in global y-up coordinates, then
// measures from the display's top edge down to the window's top edge. For example, with a primary
// height of 1000, a display frame of (1440, 200, 800, 600) and window bounds of (1500, 300, 100,
// 100), the bottom is 1000 - 300 - 100 = 600, so the result is (60, 800 - 600 - 100 = 100, 100,
// 100).
platform::Rect localRect(platform::Rect cgBounds, platform::Rect screenFrame, double primaryScreenHeight) {
  const double windowBottom = primaryScreenHeight - cgBounds.minY() - cgBounds.height();  // global, y upwards
  return platform::Rect(cgBounds.minX() - screenFrame.minX(), screenFrame.maxY() - windowBottom - cgBounds.height(),
                        cgBounds.width(), cgBounds.height());
}

}  // namespace ScreenshotWindowGeometry

namespace ScreenshotWindowEnumerator {

namespace {

using nlohmann::json;

// The smallest visible width and height, in points, that a window needs on this display after
// clipping.
constexpr double kMinimumSide = 40;
// A window's opacity must be strictly above this value to be offered.
constexpr double kMinimumAlpha = 0.01;

// Returns a pointer into `description`, which stays valid only while that JSON value lives. It is
// null when the key is absent, and every reader below accepts null.
const json* entry(const json& description, const char* key) {
  const auto it = description.find(key);
  return it == description.end() ? nullptr : &*it;
}

// A number that is exactly a whole number of the range of T.
template <class T>
std::optional<T> wholeNumber(const json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_number_integer()) {
    // Large positive tokens are held unsigned, so they are compared against the maximum without
    // going through a signed type.
    if (v->is_number_unsigned()) {
      const auto u = v->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
      return static_cast<T>(u);
    }
    const auto i = v->get<std::int64_t>();
    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(i);
  }
  // Floating tokens are accepted when they are whole, so 0.0 reads as 0 but 2.5 is rejected. The
  // negated test also rejects NaN.
  const double d = v->get<double>();
  // The upper bound is max + 1, which a double holds exactly for 32 and 64 bits.
  const double below = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) && d < below) || std::trunc(d) != d) {
    return std::nullopt;
  }
  return static_cast<T>(d);
}

// Any numeric token, integer or floating, comes back as a double.
std::optional<double> number(const json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// Gives an empty string when the key is missing or its value is not a string.
std::string text(const json* v) { return v && v->is_string() ? v->get<std::string>() : std::string(); }

// A bounds dictionary with the numbers X, Y, Width and Height.
std::optional<platform::Rect> rectangle(const json* v) {
  if (!v || !v->is_object()) return std::nullopt;
  const auto x = number(entry(*v, "X"));
  const auto y = number(entry(*v, "Y"));
  const auto w = number(entry(*v, "Width"));
  const auto h = number(entry(*v, "Height"));
  // All four members must be present and numeric, or the whole bounds entry is rejected.
  if (!x || !y || !w || !h) return std::nullopt;
  return platform::Rect(*x, *y, *w, *h);
}

}  // namespace

// The set is built once, on the first call. `std::less<>` lets callers look up a string_view
// without building a string.
const std::set<std::string, std::less<>>& excludedOwners() {
  static const std::set<std::string, std::less<>> owners{
      "Window Server", "Dock", "SystemUIServer", "Control Center", "Notification Center", "Spotlight", "loginwindow",
  };
  return owners;
}

std::vector<ScreenshotWindowCandidate> candidates(platform::WindowListBackend& windows, platform::ScreenList& screens,
                                                 const platform::Screen& screen, std::int32_t excludingPID) {
  namespace key = platform::window_key;
  std::vector<ScreenshotWindowCandidate> out;
  const auto list = windows.windowDescriptions(platform::window_list_option::onScreenOnly |
                                               platform::window_list_option::excludeDesktopElements);
  if (!list || !list->is_array()) return out;
  // This check runs over the whole list before any filtering, so one non-object element empties
  // the result even when every other element is valid.
  for (const auto& d : *list) {
    if (!d.is_object()) return out;  // not a list of dictionaries: nothing
  }

  const auto displays = screens.screens();
  // The first listed screen is taken as the primary display. When the list is empty, the given
  // screen's own top edge is used instead.
  const double primaryHeight = displays.empty() ? screen.frame.maxY() : displays.front().frame.maxY();
  // The display's own area in local coordinates: origin at zero, with the display's size.
  const platform::Rect displayArea(0, 0, screen.frame.width(), screen.frame.height());

  for (const auto& d : *list) {
    // A missing or non-integer layer yields nullopt, which compares unequal to 0, so that
    // description is skipped.
    if (wholeNumber<std::int64_t>(entry(d, key::layer)) != 0) continue;
    const auto pid = wholeNumber<std::int32_t>(entry(d, key::ownerPID));
    // A process id that is missing or outside the 32-bit range also skips the window.
    if (!pid || *pid == excludingPID) continue;
    const auto alpha = number(entry(d, key::alpha));
    // The negated comparison also skips a NaN opacity.
    if (!alpha || !(*alpha > kMinimumAlpha)) continue;
    const auto bounds = rectangle(entry(d, key::bounds));
    if (!bounds) continue;
    std::string owner = text(entry(d, key::ownerName));
    // Owners are matched exactly, so an empty owner name is not excluded.
    if (excludedOwners().contains(owner)) continue;
    const platform::Rect visible =
        ScreenshotWindowGeometry::localRect(*bounds, screen.frame, primaryHeight).intersection(displayArea);
    // Size is tested after clipping, so a 300-point-wide window with only 30 points on this
    // display is skipped.
    if (visible.isEmpty() || visible.width() < kMinimumSide || visible.height() < kMinimumSide) continue;
    // Candidates keep the backend's list order.
    out.push_back({visible, std::move(owner), text(entry(d, key::name))});
  }
  return out;
}

std::optional<ScreenshotWindowCandidate> candidate(platform::Point point,
                                                   const std::vector<ScreenshotWindowCandidate>& list) {
  // The first hit wins, so with a front-most-first list the topmost window under the point is
  // chosen.
  for (const auto& c : list) {
    if (c.rect.contains(point)) return c;
  }
  return std::nullopt;
}

}  // namespace ScreenshotWindowEnumerator

}  // namespace vorn::app
