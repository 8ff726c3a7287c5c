// Floating panels for tests: they draw nothing and record what was done to
// them. The content is kept, so a test can read its laid-out tree and click
// into it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/floating_panel.h"

namespace vorn::app::platform {

class HeadlessPanel final : public FloatingPanel {
 public:
  explicit HeadlessPanel(PanelStyle style) : style_(style), frame_(style.contentRect) {}

  const PanelStyle& style() const override { return style_; }
  void setContent(std::shared_ptr<PanelContent> content) override;
  std::shared_ptr<PanelContent> content() const override { return content_; }
  void setFrame(Rect frame, bool display) override;
  Rect frame() const override { return frame_; }
  void orderFrontRegardless() override;
  void orderOut() override;
  bool isVisible() const override { return visible_; }

  // Every call, in order: "content", "frame x y w h" (with " display" when
  // redrawn), "front", "out".
  const std::vector<std::string>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // Every frame set, in order.
  const std::vector<Rect>& frames() const { return frames_; }
  // How many times content was set (a new content object, or the same one again).
  int contentChanges() const { return contentChanges_; }

  // A click at `p` in content coordinates (top left origin); false when the
  // panel is hidden, has no content or nothing took the click.
  bool clickAt(Point p);

 private:
  PanelStyle style_;
  Rect frame_;
  bool visible_ = false;
  std::shared_ptr<PanelContent> content_;
  std::vector<std::string> log_;
  std::vector<Rect> frames_;
  int contentChanges_ = 0;
};

class HeadlessPanelFactory final : public PanelFactory {
 public:
  std::shared_ptr<FloatingPanel> makePanel(const PanelStyle& style) override;
  // Every panel made, in order.
  const std::vector<std::shared_ptr<HeadlessPanel>>& panels() const { return panels_; }

 private:
  std::vector<std::shared_ptr<HeadlessPanel>> panels_;
};

}  // namespace vorn::app::platform
