// The field that records the screenshot hot key. Idle, it shows the
// shortcut; a click starts recording; the next acceptable key combination
// becomes the shortcut and is reported through onChange; Escape, or the
// focus moving elsewhere, ends recording with the shortcut kept. Whether a
// combination is acceptable is ScreenshotShortcut's decision. Main thread
// only.
//
// ShortcutRecorderNSView is the view itself; ShortcutRecorderView connects
// one to a two-way binding, as a page does.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/appearance.h"
#include "platform/event.h"
#include "platform/focus.h"
#include "platform/geometry.h"
#include "platform/sound.h"
#include "preferences/binding.h"
#include "settings/screenshot_config.h"
#include "ui/text_measurer.h"
#include "ui/view.h"

namespace vorn::app {

// Everything the field draws, in the view's top-left coordinates.
struct ShortcutRecorderAppearance {
  platform::Rect field;  // the bounds inset by half a point
  double cornerRadius = 6;
  platform::Color fill;
  platform::Color border;
  double borderWidth = 1;
  std::string text;
  ui::Font font;
  platform::Color textColor;
  platform::Size textSize;
  platform::Point textOrigin;  // the text's top-left corner: centred
  friend bool operator==(const ShortcutRecorderAppearance&, const ShortcutRecorderAppearance&) = default;
};

class ShortcutRecorderNSView final : public platform::Responder,
                                     public std::enable_shared_from_this<ShortcutRecorderNSView> {
 public:
  static constexpr platform::Size intrinsicContentSize{150, 26};
  static constexpr char recordingPrompt[] = "按下快捷键…";
  static constexpr double recordingFillAlpha = 0.12;
  static constexpr double recordingBorderWidth = 1.5;
  static constexpr double idleBorderWidth = 1;
  static constexpr ui::Font textFont{13, ui::FontWeight::medium};
  // Text wider than the field less this on each side is set smaller, down
  // to minimumTextSize.
  static constexpr double textInset = 6;
  static constexpr double minimumTextSize = 9;

  // `sounds` beeps at a combination that cannot be a shortcut (by default
  // the installed sound service).
  explicit ShortcutRecorderNSView(std::shared_ptr<platform::SoundService> sounds = installedSounds())
      : sounds_(std::move(sounds)) {}
  static std::shared_ptr<platform::SoundService> installedSounds();

  const ScreenshotShortcut& shortcut() const { return shortcut_; }
  // Stores `shortcut`; the field is redrawn only when it differs.
  void setShortcut(const ScreenshotShortcut& shortcut);
  // Called with every shortcut recorded, also one equal to the old one.
  std::function<void(const ScreenshotShortcut&)> onChange;
  bool isRecording() const { return isRecording_; }
  // Asked for when recording starts; what it gives is kept until recording
  // ends, however it ends (a combination, Escape, the focus leaving, the
  // field going away), and dropped after onChange has run.
  std::function<std::shared_ptr<void>()> holdWhileRecording;

  // The window the view is in, whose focus it asks for; none: not in a
  // window, and focus requests are skipped.
  void setWindow(std::weak_ptr<platform::FocusHost> window) { window_ = std::move(window); }
  platform::Size bounds() const { return bounds_; }
  void setBounds(platform::Size size);

  // A click: asks for the focus and records, whether or not it was given.
  void mouseDown();
  // A key press. Idle, or not a key press: not handled (false), for the
  // next responder.
  // Recording: Escape (whatever the modifiers) cancels; a combination that
  // is no valid shortcut beeps and keeps recording; a valid one is stored,
  // reported and ends recording. Both ends give the focus up. True.
  bool keyDown(const platform::Event& event);
  bool acceptsFirstResponder() const override { return true; }
  // The focus leaves: recording ends, the shortcut is kept.
  bool resignFirstResponder() override;

  // How often the field asked to be redrawn, and who is told when it asks.
  int displayRequests() const { return displayRequests_; }
  std::function<void()> onNeedsDisplay;

  // The prompt while recording, else the shortcut as shown ("⌃⌥A").
  std::string displayText() const;
  ShortcutRecorderAppearance appearance(const platform::Appearance& colors,
                                        ui::TextMeasurer& measurer = ui::defaultTextMeasurer()) const;
  // Draws the whole field with its origin at the context's origin.
  void draw(cairo_t* cr, const platform::Appearance& colors) const;

 private:
  void setNeedsDisplay();
  void releaseFocus();
  void setRecording(bool on);

  std::shared_ptr<platform::SoundService> sounds_;
  ScreenshotShortcut shortcut_ = ScreenshotShortcut::defaultShortcut();
  bool isRecording_ = false;
  std::shared_ptr<void> recordingHold_;
  std::weak_ptr<platform::FocusHost> window_;
  platform::Size bounds_ = intrinsicContentSize;
  int displayRequests_ = 0;
};

// The recorder bound to a shortcut kept elsewhere.
class ShortcutRecorderView {
 public:
  explicit ShortcutRecorderView(Binding<ScreenshotShortcut> shortcut) : shortcut_(std::move(shortcut)) {}

  // A view showing the bound value that writes what it records into the
  // binding.
  std::shared_ptr<ShortcutRecorderNSView> makeNSView() const;
  // Shows the bound value when it differs from the view's; the view's
  // onChange stays as made.
  void updateNSView(ShortcutRecorderNSView& view) const;

 private:
  Binding<ScreenshotShortcut> shortcut_;
};

}  // namespace vorn::app
