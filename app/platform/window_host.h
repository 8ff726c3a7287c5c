// Ordinary application windows: titled, activating, with a content of the
// application's own (the preferences window). A window is made once and
// kept by its owner; closing it only hides it, so the next showing finds
// it where the user left it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/geometry.h"

namespace vorn::app::platform {

// What a window shows. The host that makes the window knows how to present
// the kinds of content the application hands it; this layer only carries
// the object.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
};

// Style-mask bits of a window.
namespace window_style {
inline constexpr std::uint32_t titled = 1;
inline constexpr std::uint32_t closable = 2;
inline constexpr std::uint32_t miniaturizable = 4;
inline constexpr std::uint32_t resizable = 8;
}  // namespace window_style

class Window {
 public:
  virtual ~Window() = default;

  virtual std::shared_ptr<WindowContent> content() const = 0;

  virtual void setTitle(std::string title) = 0;
  virtual std::string title() const = 0;
  virtual void setStyleMask(std::uint32_t mask) = 0;
  virtual std::uint32_t styleMask() const = 0;

  // The content's frame in global screen coordinates (bottom-left origin).
  virtual Rect frame() const = 0;
  // Sizes the content area, keeping the frame's origin.
  virtual void setContentSize(Size size) = 0;
  // Centres the window on the main screen's visible frame (the first
  // screen without a main one; nothing without screens).
  virtual void center() = 0;

  // Shows the window in front of the application's others and gives it the
  // keyboard focus.
  virtual void makeKeyAndOrderFront() = 0;
  // Hides the window; it keeps its frame and content.
  virtual void close() = 0;
  virtual bool isVisible() const = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // A new hidden window showing `content`, of no size yet.
  virtual std::shared_ptr<Window> makeWindow(std::shared_ptr<WindowContent> content) = 0;
  // Makes the application the active one, even while another application
  // is in front.
  virtual void activateIgnoringOtherApps() = 0;
};

}  // namespace vorn::app::platform
