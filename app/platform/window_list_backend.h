// The window server's list of windows, front to back, as loosely typed
// descriptions, and this process's identifier to recognise our own.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vorn::app::platform {

// The keys of a window description and the option bits of the list.
namespace window_key {
constexpr char layer[] = "kCGWindowLayer";
constexpr char ownerPID[] = "kCGWindowOwnerPID";
constexpr char alpha[] = "kCGWindowAlpha";
// A dictionary {"X", "Y", "Width", "Height"} in points, origin at the top
// left of the primary display, y downwards.
constexpr char bounds[] = "kCGWindowBounds";
constexpr char ownerName[] = "kCGWindowOwnerName";
constexpr char name[] = "kCGWindowName";
}  // namespace window_key

namespace window_list_option {
constexpr std::uint32_t onScreenOnly = 1;
constexpr std::uint32_t excludeDesktopElements = 16;
}  // namespace window_list_option

class WindowListBackend {
 public:
  virtual ~WindowListBackend() = default;

  // The descriptions of the windows that `options` select, front-most
  // first: normally a list of dictionaries, but any entry may be missing
  // or of another type than expected, and the whole may be anything or
  // nothing at all.
  virtual std::optional<nlohmann::json> windowDescriptions(std::uint32_t options) = 0;
  // This process's identifier, as descriptions name owners.
  virtual std::int32_t processIdentifier() = 0;
};

}  // namespace vorn::app::platform
