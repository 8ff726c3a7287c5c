// Screenshot overlays on X11: one override-redirect popup window per
// monitor, covering it, above every other window. The content view (the
// canvas) is drawn with Cairo into the window, with the child views (the
// toolbar) drawn over it at their frames; clicks on a visible child go to
// it, every other pointer and key event to the content. While an overlay
// window has the keys, the keyboard and the pointer are grabbed, so the
// session sees every event whichever window was in front. The text field
// is a borderless GtkEntry laid over the content; the context menu a
// GtkMenu run to its end.
#pragma once

#include <memory>
#include <vector>

#include "platform/overlay_ui.h"

typedef struct _GtkWidget GtkWidget;

namespace vorn::app::platform {

class GtkOverlayUi;
class GtkOverlayWindow;

class GtkOverlayUi final : public OverlayUi, public std::enable_shared_from_this<GtkOverlayUi> {
 public:
  std::shared_ptr<OverlayWindow> makeOverlayWindow(const OverlayWindowStyle& style) override;
  void flushPendingDrawing() override;
  void setCursor(CursorShape shape) override;
  std::optional<std::size_t> popUpMenu(OverlayViewKey view, const PopUpMenu& menu, Point location) override;
  bool makeFirstResponder(OverlayViewKey view) override;
  std::shared_ptr<OverlayTextField> showTextField(OverlayViewKey view, const TextFieldStyle& style,
                                                  TextFieldCallbacks callbacks) override;

  CursorShape cursor() const { return cursor_; }
  // The live window showing `view`, if any.
  std::shared_ptr<GtkOverlayWindow> windowFor(OverlayViewKey view) const;
  // The live windows but `except`.
  std::vector<std::shared_ptr<GtkOverlayWindow>> windowsExcept(const GtkOverlayWindow* except) const;

 private:
  std::vector<std::weak_ptr<GtkOverlayWindow>> windows_;
  CursorShape cursor_ = CursorShape::arrow;
};

}  // namespace vorn::app::platform
