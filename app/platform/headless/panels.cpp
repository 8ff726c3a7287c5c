// Floating panels for tests: they draw nothing and record what was done to them.
#include "platform/headless/panels.h"

#include <sstream>

namespace vorn::app::platform {

void HeadlessPanel::setContent(std::shared_ptr<PanelContent> content) {
  content_ = std::move(content);
  ++contentChanges_;
  log_.push_back("content");
}

void HeadlessPanel::setFrame(Rect frame, bool display) {
  frame_ = frame;
  frames_.push_back(frame);
  std::ostringstream line;
  line.imbue(std::locale::classic());
  line << "frame " << frame.origin.x << ' ' << frame.origin.y << ' ' << frame.size.width << ' '
       << frame.size.height << (display ? " display" : "");
  log_.push_back(line.str());
}

void HeadlessPanel::orderFrontRegardless() {
  visible_ = true;
  log_.push_back("front");
}

void HeadlessPanel::orderOut() {
  visible_ = false;
  log_.push_back("out");
}

bool HeadlessPanel::clickAt(Point p) {
  if (!visible_ || !content_) return false;
  // The content may be replaced by what the click does: keep it alive.
  const std::shared_ptr<PanelContent> content = content_;
  return content->click(p);
}

std::shared_ptr<FloatingPanel> HeadlessPanelFactory::makePanel(const PanelStyle& style) {
  auto panel = std::make_shared<HeadlessPanel>(style);
  panels_.push_back(panel);
  return panel;
}

}  // namespace vorn::app::platform
