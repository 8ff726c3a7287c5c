// Scripted displays, mouse and appearance for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/appearance.h"
#include "platform/mouse.h"
#include "platform/screen.h"

namespace vorn::app::platform {

// Starts with one 1440 x 900 display at scale 1 with display number 1
// (visible frame without a 25-point menu bar), which is also the main one.
class HeadlessScreenList final : public ScreenList {
 public:
  HeadlessScreenList() {
    screens_.emplace_back(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1, std::int64_t{1});
    main_ = screens_.front();
  }
  std::vector<Screen> screens() const override { return screens_; }
  std::optional<Screen> mainScreen() const override { return main_; }

  void setScreens(std::vector<Screen> screens, std::optional<Screen> mainScreen) {
    screens_ = std::move(screens);
    main_ = mainScreen;
  }

 private:
  std::vector<Screen> screens_;
  std::optional<Screen> main_;
};

class HeadlessMouse final : public Mouse {
 public:
  Point location() const override { return location_; }
  void setLocation(Point p) { location_ = p; }

 private:
  Point location_;
};

// Light unless set otherwise.
class HeadlessAppearance final : public SystemAppearance {
 public:
  Appearance current() const override { return current_; }
  void set(Appearance a) { current_ = a; }

 private:
  Appearance current_ = Appearance::light();
};

}  // namespace vorn::app::platform
