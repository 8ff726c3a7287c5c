// Tests of the field that records the screenshot hot key.
#include "preferences/shortcut_recorder.h"

#include <cairo.h>
#include <algorithm>
#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/headless/focus.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace {

namespace flag = platform::modifier_flag;
namespace key = platform::key_code;
using S = ScreenshotShortcut;

// kControlOption uses the shortcut's modifier bits; kX and kThree are key codes fed to the field
// as events.
constexpr std::uint32_t kControlOption = S::controlModifier | S::optionModifier;
constexpr std::uint16_t kX = 7;
constexpr std::uint16_t kThree = 20;

// One step of a script: a click, a key press, a modifier change, the focus
// moved to another control or given to the field by the keyboard.
struct Step {
  // Key and flags steps both go through keyDown and differ only in the event type.
  enum Kind { click, key, flags, focusAway, keyboardFocus } kind;
  std::uint16_t code = 0;
  std::uint64_t modifiers = 0;
};
Step click() { return {Step::click}; }
Step press(std::uint16_t code, std::uint64_t modifiers) { return {Step::key, code, modifiers}; }

// writes counts calls of the binding's setter, and beeps counts sounds on the installed service.
// lastKeyHandled is keyDown's result for the last key or flags step, and inWindow false leaves the
// field with no focus host.
struct Script {
  const char* name;
  std::vector<Step> steps;
  S expected;       // the field's shortcut at the end
  int writes;       // how often the binding was written
  bool recording;   // at the end
  int beeps;
  bool lastKeyHandled;
  bool inWindow = true;
};

class RecorderTest : public ::testing::Test {
 protected:
  // The field is made from a ShortcutRecorderView over binding(), so every write lands in bound_
  // and is counted in writes_.
  RecorderTest() {
    recorder_ = ShortcutRecorderView(binding()).makeNSView();
    other_ = std::make_shared<Other>();
  }
  Binding<S> binding() {
    // The getter and setter capture this, so the binding must not outlive the fixture.
    return {[this] { return bound_; },
            [this](S s) {
              bound_ = s;
              ++writes_;
            }};
  }
  int beeps() const { return static_cast<int>(platform_.soundService->played().size()); }

  // A responder that accepts focus, used to pull the focus off the field.
  struct Other : platform::Responder {
    bool acceptsFirstResponder() const override { return true; }
  };

  vorn::file::TempDir dir_{"vorn_recorder"};
  platform::ScopedHeadlessPlatform platform_{dir_.path()};
  std::shared_ptr<platform::HeadlessFocusHost> window_ = std::make_shared<platform::HeadlessFocusHost>();
  S bound_ = S::defaultShortcut();
  int writes_ = 0;
  std::shared_ptr<ShortcutRecorderNSView> recorder_;
  std::shared_ptr<Other> other_;
};

// A field handed its own sounds beeps there, not on the installed service.
TEST_F(RecorderTest, BeepsWithTheSoundsItIsHanded) {
  // X with no modifier is refused. keyDown still reports it as handled, and the one beep goes to
  // the handed sounds, with none on the installed service.
  auto sounds = std::make_shared<platform::RecordingSounds>();
  auto recorder = std::make_shared<ShortcutRecorderNSView>(sounds);
  recorder->mouseDown();
  ASSERT_TRUE(recorder->isRecording());
  platform::Event e;
  e.type = platform::EventType::keyDown;
  e.keyCode = kX;
  e.modifierFlags = 0;
  EXPECT_TRUE(recorder->keyDown(e));
  EXPECT_EQ(sounds->played().size(), 1u);
  EXPECT_EQ(beeps(), 0);
}

class RecorderScript : public RecorderTest, public ::testing::WithParamInterface<Script> {};

TEST_P(RecorderScript, KeyScript) {
  const Script& s = GetParam();
  if (s.inWindow) recorder_->setWindow(window_);
  // What recording holds (the hot key, on the screenshot page).
  std::weak_ptr<void> hold;
  int holds = 0;
  // Recording calls this to get something to hold; the weak pointer observes how long the field
  // keeps it, and holds counts the calls.
  recorder_->holdWhileRecording = [&] {
    auto h = std::make_shared<int>(0);
    hold = h;
    ++holds;
    return h;
  };
  bool handled = false;
  for (const Step& step : s.steps) {
    switch (step.kind) {
      case Step::click:
        recorder_->mouseDown();
        break;
      case Step::key:
      case Step::flags: {
        platform::Event e;
        e.type = step.kind == Step::key ? platform::EventType::keyDown : platform::EventType::flagsChanged;
        e.keyCode = step.code;
        e.modifierFlags = step.modifiers;
        // Overwritten on every key or flags step, so only the last step's result is checked.
        handled = recorder_->keyDown(e);
        break;
      }
      case Step::focusAway:
        window_->makeFirstResponder(other_);
        break;
      case Step::keyboardFocus:
        window_->makeFirstResponder(recorder_);
        break;
    }
  }
  EXPECT_EQ(recorder_->shortcut(), s.expected);
  // bound_ keeps the default unless the binding was written, in which case it holds the expected
  // chord.
  EXPECT_EQ(bound_, s.writes ? s.expected : S::defaultShortcut());
  EXPECT_EQ(writes_, s.writes);
  EXPECT_EQ(recorder_->isRecording(), s.recording);
  EXPECT_EQ(beeps(), s.beeps);
  EXPECT_EQ(handled, s.lastKeyHandled);
  // A recording that a click started and a key ended leaves the window with no first responder.
  if (s.inWindow && !s.recording && s.steps.front().kind == Step::click && s.steps.back().kind == Step::key) {
    EXPECT_EQ(window_->firstResponder(), nullptr) << "the focus stays with a field that stopped recording";
  }
  EXPECT_EQ(recorder_->displayText(), s.recording ? "按下快捷键…" : s.expected.displayString());
  EXPECT_EQ(!hold.expired(), s.recording) << "the hold lives exactly while recording";
  const bool clicked = std::any_of(s.steps.begin(), s.steps.end(), [](const Step& st) { return st.kind == Step::click; });
  EXPECT_EQ(holds, clicked ? 1 : 0) << "one hold per recording, however often it is clicked";
}

// onChange sees the hold still alive, so the write happens before the hold is released, and the
// release follows once keyDown returns.
TEST_F(RecorderTest, TheHoldOutlivesTheWriteAndGoesWithTheField) {
  std::weak_ptr<void> hold;
  recorder_->holdWhileRecording = [&] {
    auto h = std::make_shared<int>(0);
    hold = h;
    return h;
  };
  bool heldAtWrite = false;
  recorder_->onChange = [&](const S&) { heldAtWrite = !hold.expired(); };
  recorder_->mouseDown();
  platform::Event e;
  e.type = platform::EventType::keyDown;
  e.keyCode = kX;
  e.modifierFlags = flag::control | flag::option;
  EXPECT_TRUE(recorder_->keyDown(e));
  EXPECT_TRUE(heldAtWrite);
  EXPECT_TRUE(hold.expired());

  // Recording when the field goes away (its page replaced).
  recorder_->mouseDown();
  ASSERT_FALSE(hold.expired());
  // Destroying the field in the middle of a recording also releases the hold.
  recorder_.reset();
  EXPECT_TRUE(hold.expired());
}

// Control+Option+X in the shortcut's own bits, the result of an accepted recording.
const S kControlOptionX{kX, kControlOption};

// Read each row as name, steps, final chord, writes, still recording, beeps, last key handled and,
// when given, inWindow. Escape ends recording with no write or beep, even with modifiers. A chord
// with fewer than two modifiers, or Shift+Command+3, is refused with a beep and recording goes on.
// Control+Option+A equals the default yet is still written once. A lone flags change is not
// handled, focus loss ends recording unwritten, keyboard focus starts none, and a field that is
// not recording passes keys on.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RecorderScript,
    ::testing::Values(
        Script{"Escape", {click(), press(key::escape, 0)}, S::defaultShortcut(), 0, false, 0, true},
        Script{"ControlOptionEscape",
               {click(), press(key::escape, flag::control | flag::option)},
               S::defaultShortcut(), 0, false, 0, true},
        Script{"OneModifier", {click(), press(kX, flag::command)}, S::defaultShortcut(), 0, true, 1, true},
        Script{"NoModifier", {click(), press(kX, 0)}, S::defaultShortcut(), 0, true, 1, true},
        Script{"ReservedShiftCommand3",
               {click(), press(kThree, flag::shift | flag::command)},
               S::defaultShortcut(), 0, true, 1, true},
        Script{"RefusedThenValid",
               {click(), press(kX, flag::shift), press(kX, flag::control | flag::option)},
               kControlOptionX, 1, false, 1, true},
        Script{"TheCurrentShortcutIsReportedAgain",
               {click(), press(key::a, flag::control | flag::option)},
               S::defaultShortcut(), 1, false, 0, true},
        Script{"ModifiersAlone",
               {click(), {Step::flags, key::control, flag::control | flag::option}},
               S::defaultShortcut(), 0, true, 0, false},
        Script{"FocusLoss", {click(), {Step::focusAway}}, S::defaultShortcut(), 0, false, 0, false},
        Script{"IdleKeysPassOn", {press(kX, flag::control | flag::option)}, S::defaultShortcut(), 0, false, 0, false},
        Script{"KeyboardFocusDoesNotRecord",
               {{Step::keyboardFocus}, press(kX, flag::control | flag::option)},
               S::defaultShortcut(), 0, false, 0, false},
        Script{"ClickWithoutAWindow",
               {click(), press(kX, flag::control | flag::option)},
               kControlOptionX, 1, false, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, AClickTakesTheFocusAndAnOutsideChangeRedrawsOnlyWhenItDiffers) {
  recorder_->setWindow(window_);
  recorder_->mouseDown();
  // A click makes the field the window's first responder.
  EXPECT_EQ(window_->firstResponder(), recorder_);
  recorder_->mouseDown();  // a second click keeps recording
  EXPECT_TRUE(recorder_->isRecording());
  window_->makeFirstResponder(nullptr);

  const ShortcutRecorderView view(binding());
  const int before = recorder_->displayRequests();
  // updateNSView copies the bound chord into the field only when it differs, requesting one redraw
  // for a change and none otherwise.
  view.updateNSView(*recorder_);  // equal: nothing
  EXPECT_EQ(recorder_->displayRequests(), before);
  bound_ = kControlOptionX;
  view.updateNSView(*recorder_);
  EXPECT_EQ(recorder_->shortcut(), kControlOptionX);
  EXPECT_EQ(recorder_->displayRequests(), before + 1);
  EXPECT_EQ(writes_, 0);  // showing the bound value writes nothing back
}

TEST_F(RecorderTest, AppearanceFollowsTheStateAndCentresTheText) {
  ui::FixedTextMeasurer fixed;
  const auto light = platform::Appearance::light();
  const ShortcutRecorderAppearance idle = recorder_->appearance(light, fixed);
  // The field is the 150 by 26 bounds, inset by half a unit on each side.
  EXPECT_EQ(idle.field, platform::Rect(0.5, 0.5, 149, 25));
  EXPECT_EQ(idle.cornerRadius, 6);
  EXPECT_EQ(idle.text, "Ctrl+Alt+A");
  EXPECT_EQ(idle.textColor, light.label);
  EXPECT_EQ(idle.borderWidth, 1);
  EXPECT_NE(idle.border, light.accent);
  EXPECT_EQ(idle.font, (ui::Font{13, ui::FontWeight::medium}));
  // Ten ASCII characters, each half a size wide: 65 x 16.25.
  EXPECT_EQ(idle.textSize, (platform::Size{65, 16.25}));
  // Centred: ((150 − 65) / 2, (26 − 16.25) / 2) = (42.5, 4.875).
  EXPECT_EQ(idle.textOrigin, (platform::Point{(150 - 65) * 0.5, (26 - 16.25) * 0.5}));

  // The longest combination is set smaller to stay inside the field.
  recorder_->setShortcut(ScreenshotShortcut{7, ScreenshotShortcut::modifierMask});
  // All four modifiers give 22 characters, which are 143 wide at 13 pt under the fixed measurer.
  // That is over the 150 − 2 × 6 = 138 allowed, so the font shrinks.
  const ShortcutRecorderAppearance longest = recorder_->appearance(light, fixed);
  EXPECT_EQ(longest.text, "Ctrl+Alt+Shift+Super+X");
  EXPECT_LT(longest.font.size, 13);
  EXPECT_LE(longest.textSize.width, 150 - 2 * 6 + 1e-9);
  EXPECT_GE(longest.textOrigin.x, 6 - 1e-9);
  // Back to the default, so the recording checks below start from the usual chord.
  recorder_->setShortcut(ScreenshotShortcut::defaultShortcut());

  recorder_->mouseDown();
  const ShortcutRecorderAppearance rec = recorder_->appearance(light, fixed);
  EXPECT_EQ(rec.text, "按下快捷键…");
  // Recording tints the fill with the accent at 12 % opacity and thickens the accent border to
  // 1.5.
  EXPECT_EQ(rec.fill, light.accent.withOpacity(0.12));
  EXPECT_EQ(rec.border, light.accent);
  EXPECT_EQ(rec.borderWidth, 1.5);
  EXPECT_EQ(rec.textColor, light.accent);
  EXPECT_EQ(rec.textOrigin.x, (150 - rec.textSize.width) * 0.5);
}

// The drawn field: the fill inside, the border on the edge, for both states.
TEST_F(RecorderTest, DrawsFillBorderAndText) {
  // Reads one ARGB32 pixel as a 32-bit word after flushing, with rows stride bytes apart.
  auto pixel = [](cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  };
  auto drawn = [&] {
    // A surface the size of the field; the caller destroys it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 150, 26);
    cairo_t* cr = cairo_create(s);
    recorder_->draw(cr, platform::Appearance::light());
    cairo_destroy(cr);
    return s;
  };
  cairo_surface_t* idle = drawn();
  EXPECT_EQ(pixel(idle, 10, 13), 0xFFFFFFFFu);  // opaque white fill
  EXPECT_NE(pixel(idle, 75, 0) >> 24, 0u);       // the border
  bool inked = false;                               // some text in the middle
  // Any pixel in the middle row between x 55 and 94 that is not white counts as text.
  for (int x = 55; x < 95; ++x) inked = inked || (pixel(idle, x, 13) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_TRUE(inked);
  recorder_->mouseDown();
  cairo_surface_t* rec = drawn();
  const std::uint32_t fill = pixel(rec, 10, 13);
  // In ARGB32 the high byte is alpha and the low byte is blue, so these read the fill's
  // translucency and tint.
  EXPECT_LT(fill >> 24, 0x40u);  // the accent at 12 %
  EXPECT_GT(fill & 0xFF, (fill >> 16) & 0xFF);  // blue over red
  // Setting VORN_RECORDER_PNG writes both drawings as PNG files named after that prefix, to be
  // looked at by eye.
  if (const char* out = std::getenv("VORN_RECORDER_PNG")) {
    cairo_surface_write_to_png(idle, (std::string(out) + "_idle.png").c_str());
    cairo_surface_write_to_png(rec, (std::string(out) + "_recording.png").c_str());
  }
  cairo_surface_destroy(idle);
  cairo_surface_destroy(rec);
}

}  // namespace
}  // namespace vorn::app
