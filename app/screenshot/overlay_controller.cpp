// One display's overlay in a screenshot session.
#include "screenshot/overlay_controller.h"

#include <utility>

#include "platform/mouse.h"
#include "screenshot/toolbar_placement.h"
#include "ui/draw.h"

namespace vorn::app {

// ---- Window

platform::OverlayWindowStyle ScreenshotOverlayWindow::style(const platform::Screen& screen) {
  platform::OverlayWindowStyle s;  // the defaults are the overlay's look
  s.frame = screen.frame;
  return s;
}

std::shared_ptr<platform::OverlayWindow> ScreenshotOverlayWindow::make(platform::OverlayUi& ui,
                                                                       const platform::Screen& screen) {
  auto window = ui.makeOverlayWindow(style(screen));
  window->setFrame(screen.frame, false);
  return window;
}

// ---- Overlay controller

namespace {

// The toolbar as the content of the child view it sits in.
class ToolbarContent final : public platform::PanelContent {
 public:
  // Holds the toolbar strongly: the child view's content keeps its toolbar alive.
  explicit ToolbarContent(std::shared_ptr<ScreenshotToolbarView> toolbar) : toolbar_(std::move(toolbar)) {}
  platform::Size fittingSize() override { return toolbar_->fittingSize(); }
  void draw(cairo_t* cr) override { ui::draw(toolbar_->layout(), cr); }
  bool click(platform::Point p) override {
    auto toolbar = toolbar_;  // a click may close the overlay that owns both
    return toolbar->click(p);
  }
  std::optional<platform::HoverHelp> helpAt(platform::Point p) override { return toolbar_->helpAt(p); }

 private:
  std::shared_ptr<ScreenshotToolbarView> toolbar_;
};

// The canvas as the content a drawing window shows and feeds.
class CanvasContent final : public platform::OverlayContent {
 public:
  // Holds the canvas weakly. Once the controller lets the canvas go, drawing and events here do
  // nothing.
  explicit CanvasContent(std::weak_ptr<ScreenshotCanvasView> canvas) : canvas_(std::move(canvas)) {}
  void draw(cairo_t* cr) override {
    if (auto canvas = canvas_.lock()) canvas->draw(cr);
  }
  void mouseEvent(const platform::OverlayMouseEvent& e) override {
    auto canvas = canvas_.lock();  // the event may end the session
    if (!canvas) return;
    ScreenshotMouseEvent m;
    // The kinds are converted by value, so the two enums must keep the same order; the assertion
    // below checks exited.
    m.kind = static_cast<ScreenshotMouseEvent::Kind>(e.kind);
    m.location = e.location;
    m.clickCount = e.clickCount;
    m.modifierFlags = e.modifierFlags;
    canvas->handleMouseEvent(m);
  }
  bool keyEvent(const platform::Event& e) override {
    auto canvas = canvas_.lock();
    return canvas && canvas->handleKey(e);
  }

 private:
  std::weak_ptr<ScreenshotCanvasView> canvas_;
};

// Breaks the build if exited stops having the same value in both enums, which the cast in
// mouseEvent depends on.
static_assert(static_cast<int>(ScreenshotMouseEvent::Kind::exited) ==
              static_cast<int>(platform::OverlayMouseEvent::Kind::exited));

}  // namespace

// Defined only in this file, so only create() can pass the key the public constructor needs for
// make_shared.
struct ScreenshotOverlayController::Key {};

std::shared_ptr<ScreenshotOverlayController> ScreenshotOverlayController::create(platform::Screen screen,
                                                                                 CapturedScreen captured,
                                                                                 const VornAppConfig& config,
                                                                                 ScreenshotInkChange onInkChange,
                                                                                 ScreenshotOverlayServices services) {
  auto c = std::make_shared<ScreenshotOverlayController>(Key{}, screen, config, std::move(onInkChange),
                                                         std::move(services));
  // The window and canvas are made after construction because they need the controller's services
  // and shared editor state.
  c->window_ = ScreenshotOverlayWindow::make(*c->services_.overlayUi, c->screen_);
  c->canvas_ = ScreenshotCanvasView::create(c->screen_, std::move(captured), c->state_,
                                            config.screenshot_highlight_windows, c->services_);
  // The stored colour and width go into the editor state shared with the canvas and, later, the
  // toolbar.
  c->state_->apply(config.screenshot_ink_color, config.screenshot_ink_width);
  // The canvas is the content view and fills it.
  c->window_->setContentView(c->canvas_.get());
  auto content = std::make_shared<CanvasContent>(c->canvas_);
  // Holds the content weakly. Once the window drops the content, the canvas's redisplay requests
  // go nowhere; until its onNeedsDisplay is set, they also do nothing.
  c->canvas_->onNeedsDisplay = [weak = std::weak_ptr<CanvasContent>(content)] {
    if (auto content = weak.lock(); content && content->onNeedsDisplay) content->onNeedsDisplay();
  };
  c->window_->setContentDrawing(std::move(content));
  // The delegate is set last, once the window and content are wired, so a callback never meets a
  // half-built overlay.
  c->canvas_->setDelegate(c);
  return c;
}

ScreenshotOverlayController::ScreenshotOverlayController(const Key&, platform::Screen screen,
                                                         const VornAppConfig& config,
                                                         ScreenshotInkChange onInkChange,
                                                         ScreenshotOverlayServices services)
    : screen_(std::move(screen)),
      state_(std::make_shared<ScreenshotEditorState>()),
      primaryAction_(config.screenshot_action),
      onInkChange_(std::move(onInkChange)),
      services_(std::move(services)) {}

void ScreenshotOverlayController::show() {
  // Keeps the controller alive if a call below ends the session.
  auto self = shared_from_this();
  window_->makeKeyAndOrderFront();
  canvas_->focus();
  const platform::Point inWindow = window_->convertFromScreen(services_.mouse->location());
  // The canvas is flipped: y grows downwards from the top edge.
  canvas_->showCrosshair(platform::Point{inWindow.x, contentSize().height - inWindow.y});
}

void ScreenshotOverlayController::focus() {
  auto self = shared_from_this();
  window_->makeKey();
  canvas_->focus();
}

void ScreenshotOverlayController::close() {
  auto self = shared_from_this();
  // The toolbar goes first, then the canvas's resources, then the window's content and responder.
  // Only after that is the window ordered out and closed, and pending drawing is flushed last.
  if (toolbarView_) toolbarView_->removeFromSuperview();
  toolbarView_.reset();
  toolbar_.reset();
  canvas_->releaseResources();
  window_->clearContentLayer();
  window_->clearFirstResponder();
  window_->setContentView(nullptr);
  window_->setContentDrawing(nullptr);
  window_->orderOut();
  window_->close();
  services_.overlayUi->flushPendingDrawing();
}

void ScreenshotOverlayController::clearSelection() {
  auto self = shared_from_this();
  canvas_->clearSelection();
  if (toolbarView_) toolbarView_->setHidden(true);
}

void ScreenshotOverlayController::screenshotCanvasSelectionDidChange(ScreenshotCanvasView& canvas) {
  auto self = shared_from_this();
  // The session hears only about a non-empty selection. The toolbar is laid out on every change,
  // which hides it when the selection is gone.
  if (canvas.selectionRect()) {
    if (auto session = session_.lock()) session->overlayDidSelect(*this);
  }
  layoutToolbar();
}

void ScreenshotOverlayController::screenshotCanvasRequestPrimary(ScreenshotCanvasView&) { requestPrimary(); }
void ScreenshotOverlayController::screenshotCanvasRequestCopy(ScreenshotCanvasView&) { requestCopy(); }
void ScreenshotOverlayController::screenshotCanvasRequestSave(ScreenshotCanvasView&) { requestSave(); }
void ScreenshotOverlayController::screenshotCanvasRequestCancel(ScreenshotCanvasView&) { requestCancel(); }

ScreenshotToolbarActions ScreenshotOverlayController::toolbarActions() {
  // Every callback holds the controller weakly: a click may come after the
  // overlay has gone.
  const std::weak_ptr<ScreenshotOverlayController> weak = weak_from_this();
  // Wraps a body so it runs only while the controller still exists, passing through the toolbar's
  // arguments.
  auto with = [weak](auto body) {
    return [weak, body](auto... args) {
      if (auto self = weak.lock()) body(*self, args...);
    };
  };
  // Reads the ink from the shared state after the canvas has changed it, so the callback sees the
  // new colour and width.
  auto reportInk = [](ScreenshotOverlayController& c) {
    if (c.onInkChange_) c.onInkChange_(c.state_->color(), c.state_->lineWidth());
  };
  ScreenshotToolbarActions a;
  a.selectTool = with([](ScreenshotOverlayController& c, ScreenshotTool tool) {
    c.canvas_->setTool(tool);
    c.canvas_->focus();
  });
  a.selectColor = with([reportInk](ScreenshotOverlayController& c, int index) {
    c.canvas_->setColor(index);
    reportInk(c);
    c.canvas_->focus();
  });
  a.selectLineWidth = with([reportInk](ScreenshotOverlayController& c, int index) {
    c.canvas_->setLineWidth(index);
    reportInk(c);
    c.canvas_->focus();
  });
  a.undo = with([](ScreenshotOverlayController& c) {
    c.canvas_->performUndo();
    c.canvas_->focus();
  });
  a.save = with([](ScreenshotOverlayController& c) { c.requestSave(); });
  a.copy = with([](ScreenshotOverlayController& c) { c.requestCopy(); });
  a.cancel = with([](ScreenshotOverlayController& c) { c.requestCancel(); });
  a.primary = with([](ScreenshotOverlayController& c) { c.requestPrimary(); });
  return a;
}

void ScreenshotOverlayController::ensureToolbar() {
  // Built once, on the first selection change, and hidden until layoutToolbar shows it.
  if (toolbar_) return;
  toolbar_ = std::make_shared<ScreenshotToolbarView>(state_, toolbarActions());
  toolbarView_ = window_->addChildView(std::make_shared<ToolbarContent>(toolbar_));
  toolbarView_->setHidden(true);
}

void ScreenshotOverlayController::layoutToolbar() {
  ensureToolbar();
  const auto selection = canvas_->selectionRect();
  if (!selection) {
    toolbarView_->setHidden(true);
    return;
  }
  const platform::Size size = toolbar_->fittingSize();
  // A fitting size of 1 or less in either dimension, or NaN, leaves the toolbar's visibility and
  // frame as they were.
  if (!(size.width > 1) || !(size.height > 1)) return;
  toolbarView_->setHidden(false);
  // The frame is placed from the selection, the toolbar's size and the content size by
  // screenshotToolbarFrame.
  toolbarView_->setFrame(screenshotToolbarFrame(*selection, size, contentSize()));
}

void ScreenshotOverlayController::requestCopy() {
  auto self = shared_from_this();
  auto image = canvas_->renderedImage();
  // With no rendered image, nothing happens and the session goes on.
  if (!image) return;
  // Without a live session, the image is dropped.
  if (auto session = session_.lock()) session->finish(ScreenshotOverlayDelegate::Result::copied(std::move(*image)));
}

void ScreenshotOverlayController::requestSave() {
  auto self = shared_from_this();
  auto image = canvas_->renderedImage();
  if (!image) return;
  if (auto session = session_.lock()) session->finish(ScreenshotOverlayDelegate::Result::save(std::move(*image)));
}

void ScreenshotOverlayController::requestPrimary() {
  // Any action other than saveToFile copies.
  if (primaryAction_ == ScreenshotAction::saveToFile) {
    requestSave();
  } else {
    requestCopy();
  }
}

void ScreenshotOverlayController::requestCancel() {
  auto self = shared_from_this();
  if (auto session = session_.lock()) session->finish(ScreenshotOverlayDelegate::Result::cancelled());
}

}  // namespace vorn::app
