// Floating panels on the X desktop: undecorated popup windows (override-
// redirect, so they never take the keyboard focus and the window manager
// leaves them alone) that draw their content with Cairo and hand left
// clicks to it. With a compositor the window has an alpha channel; without
// one its shape is cut from the drawn content and the translucent parts
// lie over an opaque backdrop of the desktop's appearance.
#pragma once

#include <memory>
#include <vector>

#include "platform/appearance.h"
#include "platform/floating_panel.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;
typedef struct _cairo_surface cairo_surface_t;

namespace vorn::app::platform {

class GtkPanelFactory;

class GtkFloatingPanel final : public FloatingPanel, public std::enable_shared_from_this<GtkFloatingPanel> {
 public:
  GtkFloatingPanel(const PanelStyle& style, std::weak_ptr<GtkPanelFactory> factory);
  ~GtkFloatingPanel() override;
  GtkFloatingPanel(const GtkFloatingPanel&) = delete;
  GtkFloatingPanel& operator=(const GtkFloatingPanel&) = delete;

  const PanelStyle& style() const override { return style_; }
  void setContent(std::shared_ptr<PanelContent> content) override;
  std::shared_ptr<PanelContent> content() const override { return content_; }
  void setFrame(Rect frame, bool display) override;
  Rect frame() const override { return frame_; }
  void orderFrontRegardless() override;
  void orderOut() override;
  bool isVisible() const override;

  GtkWidget* window() const { return window_; }
  // A left click at `p` in content coordinates, as the window's click
  // handler passes it on; true when the content took it.
  bool clickAt(Point p);

 private:
  void draw(cairo_t* cr);
  // Without a compositor: draws the content into image_ and cuts the
  // window's shape from it.
  void renderShaped();
  // Draws anew at the next frame.
  void redisplay();
  static int onDraw(GtkWidget* widget, cairo_t* cr, void* self);
  static int onButtonPress(GtkWidget* widget, GdkEvent* event, void* self);

  PanelStyle style_;
  std::weak_ptr<GtkPanelFactory> factory_;
  GtkWidget* window_;
  bool composited_;
  Rect frame_;
  std::shared_ptr<PanelContent> content_;
  cairo_surface_t* image_ = nullptr;
};

class GtkPanelFactory final : public PanelFactory, public std::enable_shared_from_this<GtkPanelFactory> {
 public:
  // `appearance` gives the backdrop colour on desktops without a
  // compositor; without one the light backdrop is used.
  explicit GtkPanelFactory(std::shared_ptr<SystemAppearance> appearance = nullptr)
      : appearance_(std::move(appearance)) {}

  std::shared_ptr<FloatingPanel> makePanel(const PanelStyle& style) override;

  // Raises the visible panels of a level above `level` over `panel`.
  void restackAbove(const GtkFloatingPanel& panel);
  Appearance appearance() const;

 private:
  std::shared_ptr<SystemAppearance> appearance_;
  std::vector<std::weak_ptr<GtkFloatingPanel>> panels_;
};

}  // namespace vorn::app::platform
