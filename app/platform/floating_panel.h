// Floating panels: borderless windows that float above other windows, never
// take keyboard focus and never activate the application (the candidate
// window, the status badge). Their content is drawn and clicked through a
// PanelContent, so this layer needs no view kit of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/geometry.h"

typedef struct _cairo cairo_t;

namespace vorn::app::platform {

// How a panel is made, as plain data.
struct PanelStyle {
  Rect contentRect{0, 0, 0, 0};  // initial frame, replaced by the first setFrame
  // Style mask: the non-activating panel alone (no title bar, no border,
  // no close or resize controls).
  static constexpr std::uint32_t kNonActivatingPanel = 128;
  std::uint32_t styleMask = kNonActivatingPanel;
  bool bufferedBacking = true;
  bool deferred = false;
  // Window level: this many levels above the display-shielding level.
  int levelAboveShielding = 1;
  // Collection behaviour bits.
  static constexpr std::uint32_t kCanJoinAllSpaces = 1;
  static constexpr std::uint32_t kIgnoresCycle = 64;
  static constexpr std::uint32_t kFullScreenAuxiliary = 256;
  std::uint32_t collectionBehavior = kCanJoinAllSpaces | kIgnoresCycle | kFullScreenAuxiliary;
  bool opaque = false;
  Color backgroundColor = Color::clear();
  bool hasShadow = true;
  bool hidesOnDeactivate = false;
  bool movableByWindowBackground = false;
};

// A hover help text (tooltip) and the area of the content it belongs to.
struct HoverHelp {
  std::string text;
  Rect area;
  friend bool operator==(const HoverHelp&, const HoverHelp&) = default;
};

// What a panel shows. Points are in the content's own flipped coordinates
// (origin top left, y downwards).
class PanelContent {
 public:
  virtual ~PanelContent() = default;
  // The size the content wants; lays it out when needed.
  virtual Size fittingSize() = 0;
  virtual void draw(cairo_t* cr) = 0;
  // A click at `p`; true when something handled it.
  virtual bool click(Point p) = 0;
  // The help text of what lies under `p`, to show while the pointer rests
  // there; none by default.
  virtual std::optional<HoverHelp> helpAt(Point) { return std::nullopt; }
};

class FloatingPanel {
 public:
  virtual ~FloatingPanel() = default;
  virtual const PanelStyle& style() const = 0;

  virtual void setContent(std::shared_ptr<PanelContent> content) = 0;
  virtual std::shared_ptr<PanelContent> content() const = 0;

  // Moves and sizes the panel (global screen coordinates); with `display`
  // it is redrawn at once.
  virtual void setFrame(Rect frame, bool display) = 0;
  virtual Rect frame() const = 0;

  // Puts the panel in front without activating the application, also when
  // it is already visible.
  virtual void orderFrontRegardless() = 0;
  virtual void orderOut() = 0;
  virtual bool isVisible() const = 0;
};

// Makes panels; the registry holds one.
class PanelFactory {
 public:
  virtual ~PanelFactory() = default;
  virtual std::shared_ptr<FloatingPanel> makePanel(const PanelStyle& style) = 0;
};

}  // namespace vorn::app::platform
