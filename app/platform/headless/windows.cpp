// Windows for tests.
#include "platform/headless/windows.h"

#include <locale>
#include <optional>
#include <sstream>

#include "platform/registry.h"
#include "platform/screen.h"

namespace vorn::app::platform {

namespace {

// Formats a log entry in the classic locale, so the decimal point does not depend on the global
// locale: numbers("contentSize", 640, 480.5) gives "contentSize 640 480.5".
std::string numbers(const char* name, double a, double b) {
  std::ostringstream line;
  line.imbue(std::locale::classic());
  line << name << ' ' << a << ' ' << b;
  return line.str();
}

}  // namespace

void HeadlessWindow::setTitle(std::string title) {
  title_ = std::move(title);
  log_->push_back("title " + title_);
}

void HeadlessWindow::setStyleMask(std::uint32_t mask) {
  styleMask_ = mask;
  log_->push_back("style " + std::to_string(mask));
}

void HeadlessWindow::setContentSize(Size size) {
  frame_.size = size;
  log_->push_back(numbers("contentSize", size.width, size.height));
}

// "center" is logged even when no screen list is installed or no screen exists; in those cases the
// frame stays as it was.
void HeadlessWindow::center() {
  log_->push_back("center");
  ScreenList* list = installed().screenList.get();
  if (list == nullptr) return;
  std::optional<Screen> screen = list->mainScreen();
  if (!screen) {
    const auto all = list->screens();
    if (all.empty()) return;
    screen = all.front();
  }
  const Rect area = screen->visibleFrame.standardized();
  // Centers on the standardized visible frame: an area at (0, 0) of 1440 x 900 and a 640 x 480
  // frame give the origin (400, 210); a frame larger than the area gets a negative offset.
  frame_.origin = {area.minX() + (area.width() - frame_.width()) / 2,
                   area.minY() + (area.height() - frame_.height()) / 2};
}

void HeadlessWindow::makeKeyAndOrderFront() {
  visible_ = true;
  log_->push_back("front");
}

void HeadlessWindow::close() {
  visible_ = false;
  log_->push_back("close");
}

// Each window shares the host's log, so host and window entries interleave in call order.
std::shared_ptr<Window> HeadlessWindowHost::makeWindow(std::shared_ptr<WindowContent> content) {
  auto window = std::make_shared<HeadlessWindow>(std::move(content), log_);
  windows_.push_back(window);
  log_->push_back("make");
  return window;
}

void HeadlessWindowHost::activateIgnoringOtherApps() { log_->push_back("activate"); }

}  // namespace vorn::app::platform
