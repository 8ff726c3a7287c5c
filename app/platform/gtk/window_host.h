// Ordinary application windows on the X desktop: top-level GTK windows
// whose content a presenter turns into widgets. Closing a window (its close
// button, or close()) only hides it; the window keeps its place, size and
// widgets for the next showing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window_host.h"

typedef struct _GtkWidget GtkWidget;

namespace vorn::app::platform {

// The widget that shows a window's content (floating or not; the window
// takes it), or null for a content the presenter does not know, which
// leaves the window empty.
using GtkContentPresenter = std::function<GtkWidget*(const std::shared_ptr<WindowContent>&)>;

class GtkHostWindow final : public Window {
 public:
  GtkHostWindow(std::shared_ptr<WindowContent> content, const GtkContentPresenter& presenter,
                std::function<void()> onHidden = {});
  ~GtkHostWindow() override;
  GtkHostWindow(const GtkHostWindow&) = delete;
  GtkHostWindow& operator=(const GtkHostWindow&) = delete;

  std::shared_ptr<WindowContent> content() const override { return content_; }
  void setTitle(std::string title) override;
  std::string title() const override { return title_; }
  void setStyleMask(std::uint32_t mask) override;
  std::uint32_t styleMask() const override { return styleMask_; }
  Rect frame() const override;
  void setContentSize(Size size) override;
  void center() override;
  void makeKeyAndOrderFront() override;
  void close() override;
  bool isVisible() const override;

  // The GTK window, and the widget its content shows as (null when the
  // presenter knew none).
  GtkWidget* gtkWindow() const { return window_; }
  GtkWidget* contentWidget() const { return contentWidget_; }

 private:
  static int onDelete(GtkWidget* widget, void* event, void* self);
  static void onHide(GtkWidget* widget, void* self);

  std::shared_ptr<WindowContent> content_;
  GtkWidget* window_;
  GtkWidget* contentWidget_ = nullptr;
  std::string title_;
  std::uint32_t styleMask_ = 0;
  std::function<void()> onHidden_;
};

class GtkWindowHost final : public WindowHost {
 public:
  explicit GtkWindowHost(GtkContentPresenter presenter) : presenter_(std::move(presenter)) {}
  std::shared_ptr<Window> makeWindow(std::shared_ptr<WindowContent> content) override;
  // A window brought forward by makeKeyAndOrderFront() already takes the
  // focus from other applications; nothing is left to do here.
  void activateIgnoringOtherApps() override {}
  // Called (on the next turn of the main loop) whenever a window of this
  // host is hidden, by its close button or close().
  void setWindowHiddenHandler(std::function<void()> handler) { windowHidden_ = std::move(handler); }

 private:
  GtkContentPresenter presenter_;
  std::function<void()> windowHidden_;
};

}  // namespace vorn::app::platform
