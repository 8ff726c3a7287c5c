#include "platform/headless/overlay_ui.h"

namespace vorn::app::platform {

void HeadlessTextField::becomeFirstResponder() {
  if (removed_) return;
  if (auto ui = ui_.lock()) ui->setResponder(view_, {false, weak_from_this()});
}

void HeadlessTextField::remove() {
  if (removed_) return;
  removed_ = true;
  // Taken off quietly: the window's keys go nowhere until someone takes them.
  if (auto ui = ui_.lock()) {
    auto it = ui->responders_.find(view_);
    if (it != ui->responders_.end() && !it->second.isView && it->second.field.lock().get() == this) {
      ui->responders_.erase(it);
    }
  }
}

bool HeadlessTextField::isFirstResponder() const {
  auto ui = ui_.lock();
  return ui && ui->firstResponderField(view_).get() == this;
}

void HeadlessTextField::type(const std::string& text) {
  if (!removed_) text_ += text;
}

void HeadlessTextField::pressReturn() {
  if (removed_) return;
  auto keep = shared_from_this();
  auto action = callbacks_.action;
  if (action) action();
}

bool HeadlessTextField::sendCommand(TextFieldCommand command) {
  if (removed_) return false;
  auto keep = shared_from_this();
  auto doCommand = callbacks_.doCommand;
  return doCommand && doCommand(command);
}

void HeadlessTextField::endEditing() {
  if (removed_) return;
  auto keep = shared_from_this();
  auto ended = callbacks_.didEndEditing;
  if (ended) ended();
}

std::optional<std::size_t> HeadlessOverlayUi::popUpMenu(OverlayViewKey view, const PopUpMenu& menu, Point location) {
  menus_.push_back({view, menu, location});
  if (menuAnswers_.empty()) return std::nullopt;
  const auto answer = menuAnswers_.front();
  menuAnswers_.pop_front();
  if (answer && (*answer >= menu.items.size() || menu.items[*answer].isSeparator)) return std::nullopt;
  return answer;
}

bool HeadlessOverlayUi::makeFirstResponder(OverlayViewKey view) {
  const auto it = inWindow_.find(view);
  if (it != inWindow_.end() && !it->second) return false;
  setResponder(view, {true, {}});
  return true;
}

std::shared_ptr<OverlayTextField> HeadlessOverlayUi::showTextField(OverlayViewKey view, const TextFieldStyle& style,
                                                                   TextFieldCallbacks callbacks) {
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
  for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
    if ((*it)->view() == view && !(*it)->isRemoved()) return *it;
  }
  return nullptr;
}

void HeadlessOverlayUi::setResponder(OverlayViewKey view, Responder responder) {
  auto previous = firstResponderField(view);
  responders_[view] = std::move(responder);
  // A field that loses the keys ends its editing.
  if (previous && previous != firstResponderField(view)) previous->endEditing();
}

}  // namespace vorn::app::platform
