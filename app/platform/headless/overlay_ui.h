// Overlay windows' services for tests: every overlay window, the pointer
// shape and every menu, first-responder change and text field are
// recorded; menus are answered from a script; a test types into a field
// and presses Return or Escape in it, or ends its editing. At most one
// overlay window has the keys: the last one made key.
//
// As on the desktop, a text field that loses the keys of its window (another
// responder is made first) ends its editing and reports it.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/overlay_ui.h"

namespace vorn::app::platform {

class HeadlessOverlayUi;

class HeadlessTextField final : public OverlayTextField, public std::enable_shared_from_this<HeadlessTextField> {
 public:
  HeadlessTextField(std::weak_ptr<HeadlessOverlayUi> ui, OverlayViewKey view, TextFieldStyle style,
                    TextFieldCallbacks callbacks)
      : ui_(std::move(ui)), view_(view), style_(std::move(style)), callbacks_(std::move(callbacks)) {}

  std::string text() const override { return text_; }
  const TextFieldStyle& style() const override { return style_; }
  void becomeFirstResponder() override;
  void remove() override;

  OverlayViewKey view() const { return view_; }
  bool isRemoved() const { return removed_; }
  bool isFirstResponder() const;

  // Appends `text` as if typed; nothing once removed.
  void type(const std::string& text);
  // Return: the field's action. Nothing once removed.
  void pressReturn();
  // Offers `command` to the owner; whether the owner handled it.
  bool sendCommand(TextFieldCommand command);
  // Escape: the cancel command.
  bool pressEscape() { return sendCommand(TextFieldCommand::cancel); }
  // The field ends its editing (as when the window loses the keys).
  void endEditing();

 private:
  friend class HeadlessOverlayUi;
  std::weak_ptr<HeadlessOverlayUi> ui_;
  OverlayViewKey view_;
  TextFieldStyle style_;
  TextFieldCallbacks callbacks_;
  std::string text_;
  bool removed_ = false;
};

class HeadlessOverlayChildView final : public OverlayChildView {
 public:
  explicit HeadlessOverlayChildView(std::shared_ptr<PanelContent> content) : content_(std::move(content)) {}
  const std::shared_ptr<PanelContent>& content() const override { return content_; }
  void setFrame(Rect frame) override { frame_ = frame; }
  Rect frame() const override { return frame_; }
  void setHidden(bool hidden) override { hidden_ = hidden; }
  bool isHidden() const override { return hidden_; }
  void removeFromSuperview() override { removed_ = true; }
  bool isRemoved() const { return removed_; }
  // A click at `p` in the view's own flipped coordinates: false when the
  // view is hidden or removed, or its content took no click. The content
  // may destroy the view's owner; the view itself stays alive.
  bool clickAt(Point p);

 private:
  std::shared_ptr<PanelContent> content_;
  Rect frame_;
  bool hidden_ = true;
  bool removed_ = false;
};

class HeadlessOverlayWindow final : public OverlayWindow, public std::enable_shared_from_this<HeadlessOverlayWindow> {
 public:
  HeadlessOverlayWindow(std::weak_ptr<HeadlessOverlayUi> ui, OverlayWindowStyle style)
      : ui_(std::move(ui)), style_(style), frame_(style.frame) {}
  const OverlayWindowStyle& style() const override { return style_; }
  void setFrame(Rect frame, bool display) override;
  Rect frame() const override { return frame_; }
  void setContentView(OverlayViewKey view) override;
  OverlayViewKey contentView() const override { return contentView_; }
  void clearContentLayer() override { log_.emplace_back("clearLayer"); }
  std::shared_ptr<OverlayChildView> addChildView(std::shared_ptr<PanelContent> content) override;
  void makeKeyAndOrderFront() override;
  void makeKey() override;
  void clearFirstResponder() override;
  void orderOut() override;
  void close() override;
  bool isKey() const override;
  bool isVisible() const override { return visible_; }

  bool isClosed() const { return closed_; }
  // The child views still on the window, oldest first.
  std::vector<std::shared_ptr<HeadlessOverlayChildView>> childViews() const;
  // Every call, in order: "frame x y w h" (with " display"), "content"
  // (a view installed) or "content none", "clearLayer", "child", "front",
  // "key", "noResponder", "out", "close".
  const std::vector<std::string>& log() const { return log_; }

 private:
  std::weak_ptr<HeadlessOverlayUi> ui_;
  OverlayWindowStyle style_;
  Rect frame_;
  OverlayViewKey contentView_ = nullptr;
  std::vector<std::shared_ptr<HeadlessOverlayChildView>> children_;
  bool visible_ = false;
  bool closed_ = false;
  std::vector<std::string> log_;
};

class HeadlessOverlayUi final : public OverlayUi, public std::enable_shared_from_this<HeadlessOverlayUi> {
 public:
  struct ShownMenu {
    OverlayViewKey view;
    PopUpMenu menu;
    Point location;
  };

  std::shared_ptr<OverlayWindow> makeOverlayWindow(const OverlayWindowStyle& style) override;
  void flushPendingDrawing() override { ++flushCount_; }

  // Every overlay window made, in order.
  const std::vector<std::shared_ptr<HeadlessOverlayWindow>>& windows() const { return windows_; }
  // The window with the keys, if any.
  std::shared_ptr<HeadlessOverlayWindow> keyWindow() const { return keyWindow_.lock(); }
  int flushCount() const { return flushCount_; }

  void setCursor(CursorShape shape) override { cursors_.push_back(shape); }
  std::optional<std::size_t> popUpMenu(OverlayViewKey view, const PopUpMenu& menu, Point location) override;
  bool makeFirstResponder(OverlayViewKey view) override;
  std::shared_ptr<OverlayTextField> showTextField(OverlayViewKey view, const TextFieldStyle& style,
                                                  TextFieldCallbacks callbacks) override;

  // The last shape set; none before the first.
  std::optional<CursorShape> cursor() const {
    return cursors_.empty() ? std::nullopt : std::optional<CursorShape>(cursors_.back());
  }
  const std::vector<CursorShape>& cursors() const { return cursors_; }

  // The next menu is answered with `choice` (an item index, or none for a
  // dismissed menu); menus without a scripted answer are dismissed.
  void answerNextMenu(std::optional<std::size_t> choice) { menuAnswers_.push_back(choice); }
  const std::vector<ShownMenu>& menus() const { return menus_; }

  // Views are in a window unless a test says otherwise.
  void setInWindow(OverlayViewKey view, bool inWindow);
  // Whether `view` itself (not one of its fields) has the keys of its window.
  bool viewIsFirstResponder(OverlayViewKey view) const;
  // The field of `view` that has the keys, if one has.
  std::shared_ptr<HeadlessTextField> firstResponderField(OverlayViewKey view) const;
  // Every field shown, in order.
  const std::vector<std::shared_ptr<HeadlessTextField>>& textFields() const { return fields_; }
  // The last field shown on `view` that is not removed.
  std::shared_ptr<HeadlessTextField> openTextField(OverlayViewKey view) const;

 private:
  friend class HeadlessTextField;
  friend class HeadlessOverlayWindow;
  // The responder of each view's window: the view (null field) or a field.
  struct Responder {
    bool isView = false;
    std::weak_ptr<HeadlessTextField> field;
  };
  void setResponder(OverlayViewKey view, Responder responder);

  std::vector<CursorShape> cursors_;
  std::deque<std::optional<std::size_t>> menuAnswers_;
  std::vector<ShownMenu> menus_;
  std::map<OverlayViewKey, bool> inWindow_;
  std::map<OverlayViewKey, Responder> responders_;
  std::vector<std::shared_ptr<HeadlessTextField>> fields_;
  std::vector<std::shared_ptr<HeadlessOverlayWindow>> windows_;
  std::weak_ptr<HeadlessOverlayWindow> keyWindow_;
  int flushCount_ = 0;
};

}  // namespace vorn::app::platform
