// The field that records the screenshot hot key.
#include "preferences/shortcut_recorder.h"

#include <algorithm>
#include <utility>

#include "platform/registry.h"
#include "platform/sound.h"
#include "ui/draw.h"
#include "ui/pango_text.h"

namespace vorn::app {

namespace {

// The field's own colours beside the appearance's label and accent.
platform::Color controlBackground(const platform::Appearance& colors) {
  return colors.dark ? platform::Color::rgb(0.12, 0.12, 0.12) : platform::Color::white();
}
platform::Color separator(const platform::Appearance& colors) {
  return colors.dark ? platform::Color::white(0.1) : platform::Color::black(0.1);
}

void setSource(cairo_t* cr, const platform::Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

}  // namespace

void ShortcutRecorderNSView::setShortcut(const ScreenshotShortcut& shortcut) {
  if (shortcut == shortcut_) return;
  shortcut_ = shortcut;
  setNeedsDisplay();
}

void ShortcutRecorderNSView::setBounds(platform::Size size) {
  bounds_ = size;
  setNeedsDisplay();
}

void ShortcutRecorderNSView::mouseDown() {
  // The focus request may end a recording elsewhere that calls back into
  // anything: keep this view alive across it.
  const auto self = shared_from_this();
  if (auto window = window_.lock()) window->makeFirstResponder(self);
  setRecording(true);
  setNeedsDisplay();
}

void ShortcutRecorderNSView::setRecording(bool on) {
  if (on == isRecording_) return;
  isRecording_ = on;
  if (on) {
    if (holdWhileRecording) {
      const auto hold = holdWhileRecording;
      recordingHold_ = hold();
    }
    return;
  }
  // Letting go may call back into anything: keep this view for it.
  const auto self = weak_from_this().lock();
  std::exchange(recordingHold_, nullptr).reset();
}

std::shared_ptr<platform::SoundService> ShortcutRecorderNSView::installedSounds() {
  return platform::installed().soundService;
}

bool ShortcutRecorderNSView::keyDown(const platform::Event& event) {
  // Modifier keys held alone arrive as changes of the flags, not as key
  // presses: they record nothing and are not ours.
  if (!isRecording_ || event.type != platform::EventType::keyDown) return false;
  const auto self = shared_from_this();
  if (event.keyCode == platform::key_code::escape) {
    setRecording(false);
    setNeedsDisplay();
    releaseFocus();
    return true;
  }
  const auto candidate = ScreenshotShortcut::fromEvent(event);
  if (!candidate || !candidate->isValid()) {
    sounds_->beep();
    return true;
  }
  setShortcut(*candidate);
  // The callback may replace the view's own state (or drop the page that
  // holds it): work on a copy, and keep going only on what is ours.
  if (onChange) {
    const auto callback = onChange;
    callback(*candidate);
  }
  setRecording(false);
  setNeedsDisplay();
  releaseFocus();
  return true;
}

bool ShortcutRecorderNSView::resignFirstResponder() {
  setRecording(false);
  setNeedsDisplay();
  return Responder::resignFirstResponder();
}

void ShortcutRecorderNSView::releaseFocus() {
  if (auto window = window_.lock()) window->makeFirstResponder(nullptr);
}

void ShortcutRecorderNSView::setNeedsDisplay() {
  ++displayRequests_;
  if (onNeedsDisplay) onNeedsDisplay();
}

std::string ShortcutRecorderNSView::displayText() const {
  return isRecording_ ? std::string(recordingPrompt) : shortcut_.displayString();
}

ShortcutRecorderAppearance ShortcutRecorderNSView::appearance(const platform::Appearance& colors,
                                                              ui::TextMeasurer& measurer) const {
  ShortcutRecorderAppearance a;
  a.field = platform::Rect(0.5, 0.5, bounds_.width - 1, bounds_.height - 1);
  a.fill = isRecording_ ? colors.accent.withOpacity(recordingFillAlpha) : controlBackground(colors);
  a.border = isRecording_ ? colors.accent : separator(colors);
  a.borderWidth = isRecording_ ? recordingBorderWidth : idleBorderWidth;
  a.text = displayText();
  a.font = textFont;
  a.textColor = isRecording_ ? colors.accent : colors.label;
  a.textSize = measurer.measure(a.text, a.font);
  // A long combination (Ctrl+Alt+Shift+Super+X) is set smaller rather
  // than cut off at the field's edges.
  const double room = bounds_.width - 2 * textInset;
  if (a.textSize.width > room && room > 0) {
    a.font.size = std::max(minimumTextSize, a.font.size * room / a.textSize.width);
    a.textSize = measurer.measure(a.text, a.font);
  }
  a.textOrigin = {(bounds_.width - a.textSize.width) * 0.5, (bounds_.height - a.textSize.height) * 0.5};
  return a;
}

void ShortcutRecorderNSView::draw(cairo_t* cr, const platform::Appearance& colors) const {
  ui::PangoTextMeasurer measurer;
  const ShortcutRecorderAppearance a = appearance(colors, measurer);
  cairo_save(cr);
  ui::roundedRectPath(cr, a.field, a.cornerRadius);
  setSource(cr, a.fill);
  cairo_fill_preserve(cr);
  setSource(cr, a.border);
  cairo_set_line_width(cr, a.borderWidth);
  cairo_stroke(cr);
  ui::PangoLayoutPtr layout = ui::makeTextLayout(a.text, a.font);
  cairo_move_to(cr, a.textOrigin.x, a.textOrigin.y);
  setSource(cr, a.textColor);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

std::shared_ptr<ShortcutRecorderNSView> ShortcutRecorderView::makeNSView() const {
  auto view = std::make_shared<ShortcutRecorderNSView>();
  view->setShortcut(shortcut_.get());
  auto set = shortcut_.set;
  view->onChange = [set](const ScreenshotShortcut& s) { set(s); };
  return view;
}

void ShortcutRecorderView::updateNSView(ShortcutRecorderNSView& view) const {
  const ScreenshotShortcut value = shortcut_.get();
  if (value != view.shortcut()) view.setShortcut(value);
}

}  // namespace vorn::app
