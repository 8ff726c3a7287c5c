// Overlay windows' services for tests.
#include "platform/headless/overlay_ui.h"

#include <cstdio>

namespace vorn::app::platform {

// A removed field never takes the keys.
void HeadlessTextField::becomeFirstResponder() {
  if (removed_) return;
  // setResponder ends the editing of any other field that held this view's keys.
  if (auto ui = ui_.lock()) ui->setResponder(view_, {false, weak_from_this()});
}

void HeadlessTextField::remove() {
  if (removed_) return;
  removed_ = true;
  // Taken off quietly: the window's keys go nowhere until someone takes them.
  if (auto ui = ui_.lock()) {
    // The entry is dropped only when this field holds the keys, so the view itself or another
    // field keeps them. The erase goes around setResponder, so this field's didEndEditing is not
    // called.
    auto it = ui->responders_.find(view_);
    if (it != ui->responders_.end() && !it->second.isView && it->second.field.lock().get() == this) {
      ui->responders_.erase(it);
    }
  }
}

// False once the UI is gone or another responder holds the view's keys.
bool HeadlessTextField::isFirstResponder() const {
  auto ui = ui_.lock();
  return ui && ui->firstResponderField(view_).get() == this;
}

void HeadlessTextField::type(const std::string& text) {
  if (!removed_) text_ += text;
}

void HeadlessTextField::pressReturn() {
  if (removed_) return;
  // keep holds the field alive while the owner's callback runs, since that callback may drop the
  // owner's last reference to the field.
  auto keep = shared_from_this();
  auto action = callbacks_.action;
  if (action) action();
}

bool HeadlessTextField::sendCommand(TextFieldCommand command) {
  if (removed_) return false;
  auto keep = shared_from_this();
  auto doCommand = callbacks_.doCommand;
  // With no doCommand callback the command counts as not handled.
  return doCommand && doCommand(command);
}

void HeadlessTextField::endEditing() {
  if (removed_) return;
  auto keep = shared_from_this();
  auto ended = callbacks_.didEndEditing;
  if (ended) ended();
}

std::optional<std::size_t> HeadlessOverlayUi::popUpMenu(OverlayViewKey view, const PopUpMenu& menu, Point location) {
  // Every menu is recorded, whether or not an answer is scripted.
  menus_.push_back({view, menu, location});
  if (menuAnswers_.empty()) return std::nullopt;
  const auto answer = menuAnswers_.front();
  menuAnswers_.pop_front();
  // A scripted index past the end or on a separator counts as a dismissal: with 3 items, an answer
  // of 3 gives nullopt. A scripted nullopt passes through.
  if (answer && (*answer >= menu.items.size() || menu.items[*answer].isSeparator)) return std::nullopt;
  return answer;
}

bool HeadlessOverlayUi::makeFirstResponder(OverlayViewKey view) {
  const auto it = inWindow_.find(view);
  // Only a view marked out of a window refuses; a view never marked counts as in one.
  if (it != inWindow_.end() && !it->second) return false;
  setResponder(view, {true, {}});
  return true;
}

std::shared_ptr<OverlayTextField> HeadlessOverlayUi::showTextField(OverlayViewKey view, const TextFieldStyle& style,
                                                                   TextFieldCallbacks callbacks) {
  // The field points back to the UI weakly, while fields_ holds every field strongly, removed ones
  // included.
  auto field = std::make_shared<HeadlessTextField>(weak_from_this(), view, style, std::move(callbacks));
  fields_.push_back(field);
  return field;
}

void HeadlessOverlayUi::setInWindow(OverlayViewKey view, bool inWindow) { inWindow_[view] = inWindow; }

bool HeadlessOverlayUi::viewIsFirstResponder(OverlayViewKey view) const {
  const auto it = responders_.find(view);
  return it != responders_.end() && it->second.isView;
}

std::shared_ptr<HeadlessTextField> HeadlessOverlayUi::firstResponderField(OverlayViewKey view) const {
  const auto it = responders_.find(view);
  if (it == responders_.end() || it->second.isView) return nullptr;
  return it->second.field.lock();
}

std::shared_ptr<HeadlessTextField> HeadlessOverlayUi::openTextField(OverlayViewKey view) const {
  // Searched newest first, so the latest open field on the view wins.
  for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
    if ((*it)->view() == view && !(*it)->isRemoved()) return *it;
  }
  return nullptr;
}

void HeadlessOverlayUi::setResponder(OverlayViewKey view, Responder responder) {
  // The previous field is read before the entry is replaced.
  auto previous = firstResponderField(view);
  responders_[view] = std::move(responder);
  // A field that loses the keys ends its editing.
  if (previous && previous != firstResponderField(view)) previous->endEditing();
}

bool HeadlessOverlayChildView::clickAt(Point p) {
  if (hidden_ || removed_ || !content_) return false;
  auto content = content_;  // the click may drop this view's owner
  return content->click(p);
}

void HeadlessOverlayWindow::setFrame(Rect frame, bool display) {
  frame_ = frame;
  char text[160];
  // A frame at (10, 20) sized 300 by 200 logs "frame 10 20 300 200 display" when redrawn.
  std::snprintf(text, sizeof text, "frame %g %g %g %g%s", frame.minX(), frame.minY(), frame.size.width,
                frame.size.height, display ? " display" : "");
  log_.emplace_back(text);
}

void HeadlessOverlayWindow::setContentView(OverlayViewKey view) {
  contentView_ = view;
  log_.emplace_back(view ? "content" : "content none");
}

std::shared_ptr<OverlayChildView> HeadlessOverlayWindow::addChildView(std::shared_ptr<PanelContent> content) {
  auto child = std::make_shared<HeadlessOverlayChildView>(std::move(content));
  children_.push_back(child);
  log_.emplace_back("child");
  return child;
}

void HeadlessOverlayWindow::makeKeyAndOrderFront() {
  visible_ = true;
  log_.emplace_back("front");
  makeKey();
}

void HeadlessOverlayWindow::makeKey() {
  // A closed window, or one whose style cannot become key, logs nothing and leaves the keys where
  // they were.
  if (closed_ || !style_.canBecomeKey) return;
  log_.emplace_back("key");
  // Replacing keyWindow_ takes the keys from the previous window, so at most one window is key.
  if (auto ui = ui_.lock()) ui->keyWindow_ = weak_from_this();
}

void HeadlessOverlayWindow::clearFirstResponder() {
  log_.emplace_back("noResponder");
  // The content view's responder is erased directly rather than through setResponder, so a field
  // holding the keys is not told its editing ended.
  if (auto ui = ui_.lock(); ui && contentView_) ui->responders_.erase(contentView_);
}

void HeadlessOverlayWindow::orderOut() {
  visible_ = false;
  log_.emplace_back("out");
  // The keys are dropped only when this window holds them.
  if (auto ui = ui_.lock(); ui && ui->keyWindow_.lock().get() == this) ui->keyWindow_.reset();
}

void HeadlessOverlayWindow::close() {
  // Closing logs "out" before "close", even for a window already hidden.
  orderOut();
  closed_ = true;
  log_.emplace_back("close");
}

bool HeadlessOverlayWindow::isKey() const {
  auto ui = ui_.lock();
  return ui && ui->keyWindow_.lock().get() == this;
}

std::vector<std::shared_ptr<HeadlessOverlayChildView>> HeadlessOverlayWindow::childViews() const {
  std::vector<std::shared_ptr<HeadlessOverlayChildView>> out;
  // Removed children stay in children_ and are only filtered out here.
  for (const auto& c : children_) {
    if (!c->isRemoved()) out.push_back(c);
  }
  return out;
}

std::shared_ptr<OverlayWindow> HeadlessOverlayUi::makeOverlayWindow(const OverlayWindowStyle& style) {
  // The UI holds each window strongly; the window holds the UI weakly.
  auto window = std::make_shared<HeadlessOverlayWindow>(weak_from_this(), style);
  windows_.push_back(window);
  return window;
}

}  // namespace vorn::app::platform
