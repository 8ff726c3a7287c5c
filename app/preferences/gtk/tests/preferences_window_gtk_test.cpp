// The preferences window on a real (virtual) X server: the GTK window host
// over the preferences controller, each tab opened through the sidebar and
// one control per tab changed through GTK's own widget calls, with what
// reaches config.json, custom_phrases.tsv and the engine checked, and a
// picture of every tab saved under the build folder.
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/preferences_fixture.h"
#include "platform/gtk/tests/xvfb_session.h"
#include "platform/gtk/window_host.h"
#include "platform/registry.h"
#include "preferences/gtk/preferences_gtk_view.h"
#include "preferences/preferences_window_controller.h"
#include "preferences/screenshot_settings_view.h"
#include "platform/gtk/hot_keys.h"
#include "screenshot/coordinator.h"
#include "settings/engine_sync.h"

// After GoogleTest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vorn::app::test {
namespace {

using platform::testing::pumpUntil;
using platform::testing::settle;

// What the store hands to the engine.
struct RecordingEngine final : EngineSync {
  std::vector<std::string> configs;
  std::vector<std::string> phraseTexts;
  void applyConfigJSON(const std::string& json) override { configs.push_back(json); }
  void reloadCustomPhrases(const std::string& text) override { phraseTexts.push_back(text); }
};

class GtkPreferencesWindowTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    VORN_REQUIRE_XVFB();
    open();
    store_ = std::make_shared<PreferencesStore>(userDir_, engine_);
    files_->forget();
    platform::installed().windowHost = std::make_shared<platform::GtkWindowHost>(presentPreferences);
    controller_ = std::make_shared<PreferencesWindowController>([this] { return store_; });
  }
  void TearDown() override {
    controller_.reset();
    settle(0.05);
  }

  platform::GtkHostWindow& window() { return dynamic_cast<platform::GtkHostWindow&>(*controller_->window()); }
  GtkPreferencesView& view() { return *GtkPreferencesView::of(window().contentWidget()); }
  // The one widget of the shown page for a control.
  GtkWidget* widget(ControlKind kind, std::string_view label) {
    const auto found = view().widgetsFor(kind, label);
    EXPECT_EQ(found.size(), 1u) << label;
    return found.empty() ? nullptr : found.front();
  }
  // Chooses a tab as a click on its sidebar row would.
  void choose(PreferencesTab tab) {
    gtk_list_box_select_row(view().sidebar(), view().sidebarRow(tab));
    settle(0.05);
  }
  // The window's pixels as a PNG under the build folder; its path.
  std::filesystem::path snapshot(const std::string& name) {
    settle(0.2);
    const auto dir = std::filesystem::path(VORN_BINARY_DIR) / "preferences-screens";
    std::filesystem::create_directories(dir);
    GdkWindow* gdk = gtk_widget_get_window(window().gtkWindow());
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
    const auto path = dir / (name + ".png");
    EXPECT_TRUE(pb && gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr)) << path;
    if (pb) g_object_unref(pb);
    return path;
  }

  // Writes `json` as config.json and opens the window's store over it.
  void reopen(const nlohmann::json& json) {
    std::ofstream(userDir_ / "config.json", std::ios::binary) << json.dump();
    store_ = std::make_shared<PreferencesStore>(userDir_, engine_);
    files_->forget();
  }
  GtkAdjustment* pageScroll() {
    GtkWidget* w = widget(ControlKind::heading, std::string(heading(controller_->rootView()->activeTab())));
    GtkWidget* scroller = gtk_widget_get_ancestor(w, GTK_TYPE_SCROLLED_WINDOW);
    return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
  }
  // A widget's rectangle in the coordinates of the page's heading.
  GdkRectangle placeOf(GtkWidget* w) {
    GtkWidget* page = gtk_widget_get_parent(widget(ControlKind::heading, std::string(heading(controller_->rootView()->activeTab()))));
    GdkRectangle r{};
    gtk_widget_translate_coordinates(w, page, 0, 0, &r.x, &r.y);
    r.width = gtk_widget_get_allocated_width(w);
    r.height = gtk_widget_get_allocated_height(w);
    return r;
  }

  std::shared_ptr<RecordingEngine> engine_ = std::make_shared<RecordingEngine>();
  // Made once the window host is installed: it opens its window there.
  std::shared_ptr<PreferencesWindowController> controller_;
};

TEST_F(GtkPreferencesWindowTest, OpensAs740By520WithTheSidebarAndKeepsItsPlaceWhenClosed) {
  controller_->show(PreferencesTab::lexicon);
  settle();
  GtkWindow* w = GTK_WINDOW(window().gtkWindow());
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  EXPECT_EQ(width, 740);
  EXPECT_EQ(height, 520);
  EXPECT_STREQ(gtk_window_get_title(w), "Vorn输入法偏好设置");
  EXPECT_TRUE(gtk_window_get_resizable(w));
  // Seven rows, the asked tab selected.
  EXPECT_TRUE(view().sidebarRow(PreferencesTab::screenshot));
  EXPECT_FALSE(gtk_list_box_get_row_at_index(view().sidebar(), 7));
  EXPECT_EQ(gtk_list_box_get_selected_row(view().sidebar()), view().sidebarRow(PreferencesTab::lexicon));
  // Centred on the 1920 x 1080 screen.
  int x = 0, y = 0;
  gtk_window_get_position(w, &x, &y);
  EXPECT_EQ(x, (1920 - 740) / 2);
  EXPECT_EQ(y, (1080 - 520) / 2);

  choose(PreferencesTab::smart);
  gtk_window_move(w, 100, 80);
  settle();
  const platform::Rect before = window().frame();
  // The close button hides the window; showing it again keeps place and tab.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window().gtkWindow())));
  gtk_main_do_event(event);
  gdk_event_free(event);
  settle();
  EXPECT_FALSE(window().isVisible());
  controller_->show(PreferencesTab::general);
  settle();
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().frame(), before);
  EXPECT_EQ(controller_->rootView()->activeTab(), PreferencesTab::smart);
  EXPECT_EQ(configSaves(), 0u);
}

TEST_F(GtkPreferencesWindowTest, OneControlPerTabReachesTheFilesAndTheEngine) {
  controller_->show(PreferencesTab::general);
  settle();
  struct Step {
    PreferencesTab tab;
    std::function<void()> change;      // through GTK's widget calls
    std::function<void()> check;       // what reached the files
    std::string heading;
  };
  const std::vector<Step> steps{
      {PreferencesTab::general,
       [&] { gtk_switch_set_active(GTK_SWITCH(widget(ControlKind::toggle, "切换中/英或简/繁时显示浮动提示徽标")), FALSE); },
       [&] { EXPECT_EQ(savedConfig()["show_hud_badge"], false); },
       "常规设置"},
      {PreferencesTab::pinyin,
       [&] { gtk_combo_box_set_active_id(GTK_COMBO_BOX(widget(ControlKind::picker, "拼音方案")), "xiaohe"); },
       [&] { EXPECT_EQ(savedConfig()["pinyin_schema"], "xiaohe"); },
       "拼音与双拼"},
      {PreferencesTab::smart,
       [&] { gtk_switch_set_active(GTK_SWITCH(widget(ControlKind::toggle, "启用动态日期时间宏（rq 日期、sj 时间、xq 星期）")), FALSE); },
       [&] { EXPECT_EQ(savedConfig()["enable_macros"], false); },
       "智能输入"},
      {PreferencesTab::lexicon, [] {}, [] {}, "词库与迁移"},
      {PreferencesTab::phrases,
       [&] {
         gtk_entry_set_text(GTK_ENTRY(widget(ControlKind::textField, "缩写 (如 yx)")), "YX");
         gtk_entry_set_text(GTK_ENTRY(widget(ControlKind::textField, "上屏文本")), "游戏");
         gtk_button_clicked(GTK_BUTTON(widget(ControlKind::button, "添加")));
       },
       [&] {
         EXPECT_NE(savedPhrases().find("yx\t游戏"), std::string::npos) << savedPhrases();
         ASSERT_FALSE(engine_->phraseTexts.empty());
         EXPECT_EQ(engine_->phraseTexts.back(), savedPhrases());
         // The page emptied its fields, and the window shows it.
         EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget(ControlKind::textField, "上屏文本"))), "");
         EXPECT_EQ(view().widgetsFor(ControlKind::button, "删除").size(), store_->customPhrases->size());
       },
       "自定义短语"},
      {PreferencesTab::appearance,
       [&] {
         const auto scales = view().widgetsFor(ControlKind::slider, "字体大小：15 pt");
         ASSERT_EQ(scales.size(), 1u);
         gtk_range_set_value(GTK_RANGE(scales.front()), 18);
       },
       [&] {
         EXPECT_EQ(savedConfig()["candidate_font_size"], 18.0);
         // The slider's label follows the store in place.
         EXPECT_EQ(view().widgetsFor(ControlKind::slider, "字体大小：18 pt").size(), 1u);
       },
       "外观与快捷键"},
      {PreferencesTab::screenshot,
       [&] {
         // A click on the recorder, then Ctrl+Alt+S sent to it.
         const auto recorders = view().widgetsFor(ControlKind::shortcutRecorder, "");
         ASSERT_EQ(recorders.size(), 1u);
         GtkWidget* field = recorders.front();
         GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
         click->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
         click->button.button = GDK_BUTTON_PRIMARY;
         gtk_widget_event(field, click);
         gdk_event_free(click);
         GdkKeymapKey* keys = nullptr;
         gint count = 0;
         ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                                       GDK_KEY_s, &keys, &count));
         GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
         key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
         key->key.keyval = GDK_KEY_s;
         key->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
         key->key.state = GDK_CONTROL_MASK | GDK_MOD1_MASK;
         g_free(keys);
         gtk_widget_event(field, key);
         gdk_event_free(key);
       },
       [&] {
         const auto shortcut = savedConfig()["screenshot_shortcut"];
         EXPECT_EQ(ScreenshotShortcut::fromJSON(shortcut), store_->config->screenshot_shortcut) << shortcut;
         EXPECT_EQ(store_->config->screenshot_shortcut.displayString(), "Ctrl+Alt+S");
         EXPECT_NE(store_->config->screenshot_shortcut, ScreenshotShortcut::defaultShortcut());
       },
       "截图"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(rawValue(step.tab)));
    choose(step.tab);
    EXPECT_EQ(controller_->rootView()->activeTab(), step.tab);
    EXPECT_EQ(view().widgetsFor(ControlKind::heading, step.heading).size(), 1u);
    const std::size_t saves = configSaves() + phraseSaves();
    const std::size_t pushes = engine_->configs.size();
    step.change();
    settle(0.05);
    step.check();
    if (step.tab != PreferencesTab::lexicon) {
      EXPECT_GT(configSaves() + phraseSaves(), saves);
    }
    if (step.tab != PreferencesTab::phrases && engine_->configs.size() > pushes) {
      EXPECT_EQ(engine_->configs.back(), files_->read(userDir_ / "config.json").value_or(""));
    }
    snapshot(std::to_string(static_cast<int>(step.tab) + 1) + "-" + std::string(caseName(step.tab)));
  }
}

TEST_F(GtkPreferencesWindowTest, AChangeOfTheStoreShowsInTheOpenWindow) {
  controller_->show(PreferencesTab::appearance);
  settle();
  GtkWidget* horizontal = view().widgetsFor(ControlKind::picker, "排列方向").at(0);  // the first segment
  ASSERT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(horizontal)));
  // As the input-source menu does: the store's record changes elsewhere.
  updateConfig(*store_, [](VornAppConfig& c) {
    c.candidate_orientation = CandidateOrientationOption::vertical;
    c.candidate_theme = CandidateThemeOption::inkDark;
  });
  ASSERT_TRUE(pumpUntil([&] { return !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(horizontal)); }));
  EXPECT_STREQ(gtk_combo_box_get_active_id(GTK_COMBO_BOX(widget(ControlKind::picker, "主题皮肤"))),
               std::string(rawValue(CandidateThemeOption::inkDark)).c_str());
  // Updating the widgets wrote nothing back: one save, the observer's.
  settle(0.05);
  EXPECT_EQ(configSaves(), 1u);
  snapshot("6-appearance-vertical-dark");

  // A segment clicked in the window goes the other way.
  gtk_button_clicked(GTK_BUTTON(horizontal));
  settle(0.05);
  EXPECT_EQ(savedConfig()["candidate_orientation"], std::string(rawValue(CandidateOrientationOption::horizontal)));
}

TEST_F(GtkPreferencesWindowTest, AddingAnApplicationKeepsTheListWhereItWasScrolled) {
  std::vector<std::string> apps;
  for (int i = 0; i < 30; ++i) apps.push_back("com.example.app" + std::to_string(i));
  reopen({{"ascii_default_apps", apps}});
  controller_->show(PreferencesTab::general);
  settle();
  GtkAdjustment* scroll = pageScroll();
  const double bottom = gtk_adjustment_get_upper(scroll) - gtk_adjustment_get_page_size(scroll);
  ASSERT_GT(bottom, 500);
  gtk_adjustment_set_value(scroll, bottom);
  settle(0.05);

  gtk_entry_set_text(GTK_ENTRY(widget(ControlKind::textField, "例如 org.gnome.Terminal")), "org.example.New");
  gtk_button_clicked(GTK_BUTTON(widget(ControlKind::button, "添加")));
  settle();
  ASSERT_EQ(view().widgetsFor(ControlKind::button, "移除").size(), 31u);  // the page was built anew
  EXPECT_EQ(savedConfig()["ascii_default_apps"].back(), "org.example.New");
  EXPECT_EQ(gtk_adjustment_get_value(pageScroll()), bottom);

  // Removing the first row likewise; a toggle keeps the place in place.
  gtk_button_clicked(GTK_BUTTON(view().widgetsFor(ControlKind::button, "移除").front()));
  settle();
  EXPECT_EQ(view().widgetsFor(ControlKind::button, "移除").size(), 30u);
  EXPECT_EQ(gtk_adjustment_get_value(pageScroll()), bottom);
  gtk_adjustment_set_value(pageScroll(), 40);
  gtk_switch_set_active(GTK_SWITCH(widget(ControlKind::toggle, "切换中/英或简/繁时显示浮动提示徽标")), FALSE);
  settle();
  EXPECT_EQ(gtk_adjustment_get_value(pageScroll()), 40);

  // Another tab starts at its top.
  choose(PreferencesTab::appearance);
  settle();
  EXPECT_EQ(gtk_adjustment_get_value(pageScroll()), 0);
}

// At the window's own size: list buttons in one column, the fuzzy grid
// across its box, the lexicon's buttons on one line.
TEST_F(GtkPreferencesWindowTest, RowsAndGridsFillTheirBoxesAt740By520) {
  reopen({{"ascii_default_apps", {"a", "com.example.a.much.longer.identifier"}}});
  controller_->show(PreferencesTab::general);
  settle();
  const auto edges = [&](ControlKind kind, std::string_view label) {
    std::vector<int> right;
    for (GtkWidget* w : view().widgetsFor(kind, label)) right.push_back(placeOf(w).x + placeOf(w).width);
    return right;
  };
  const auto removes = edges(ControlKind::button, "移除");
  ASSERT_EQ(removes.size(), 2u);
  EXPECT_EQ(removes[0], removes[1]);
  EXPECT_EQ(removes[0], edges(ControlKind::button, "添加").at(0));
  snapshot("layout-1-general");

  choose(PreferencesTab::phrases);
  const auto deletes = edges(ControlKind::button, "删除");
  ASSERT_EQ(deletes.size(), store_->customPhrases->size());
  for (int edge : deletes) EXPECT_EQ(edge, edges(ControlKind::button, "添加").at(0));

  choose(PreferencesTab::pinyin);
  // Three equal columns across the whole box, each led by its switch.
  const GdkRectangle z = placeOf(gtk_widget_get_parent(widget(ControlKind::toggle, "z = zh")));
  const GdkRectangle c = placeOf(gtk_widget_get_parent(widget(ControlKind::toggle, "c = ch")));
  const GdkRectangle s = placeOf(gtk_widget_get_parent(widget(ControlKind::toggle, "s = sh")));
  GtkWidget* grid = gtk_widget_get_ancestor(widget(ControlKind::toggle, "z = zh"), GTK_TYPE_GRID);
  GtkWidget* box = gtk_widget_get_parent(grid);
  EXPECT_EQ(placeOf(grid).width, placeOf(box).width);
  EXPECT_NEAR(c.x - z.x, s.x - c.x, 1);  // equal columns, to the pixel
  EXPECT_NEAR(z.width, s.width, 1);
  EXPECT_EQ(s.x + s.width, placeOf(box).x + placeOf(box).width);
  EXPECT_EQ(placeOf(widget(ControlKind::toggle, "c = ch")).x, c.x);

  choose(PreferencesTab::lexicon);
  std::vector<GdkRectangle> buttons;
  for (const char* title : {"导入搜狗 .scel / Rime .yaml / .tsv 词库…", "导出用户词库 (.tsv)…", "清空用户自学习记录"}) {
    buttons.push_back(placeOf(widget(ControlKind::button, title)));
  }
  EXPECT_EQ(buttons[0].y, buttons[1].y);
  EXPECT_EQ(buttons[1].y, buttons[2].y);
  EXPECT_EQ(buttons[1].x, buttons[0].x + buttons[0].width + 12);
  EXPECT_EQ(buttons[2].x, buttons[1].x + buttons[1].width + 12);
  snapshot("layout-4-lexicon");
}

// Whether this process holds `keysym` with `modifiers` on the root window:
// another client's grab of it is refused then.
bool heldHere(const char* keysym, unsigned int modifiers) {
  Display* other = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
  if (!other) return false;
  static int error = 0;
  error = 0;
  const auto previous = XSetErrorHandler(+[](Display*, XErrorEvent* e) {
    error = e->error_code;
    return 0;
  });
  const int code = XKeysymToKeycode(other, XStringToKeysym(keysym));
  XGrabKey(other, code, modifiers, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  const bool refused = error == BadAccess;
  XUngrabKey(other, code, modifiers, DefaultRootWindow(other));
  XSync(other, False);
  XSetErrorHandler(previous);
  XCloseDisplay(other);
  return refused;
}

// The screenshot page over a coordinator that holds its hot key on this X
// server; keys and clicks come from the server as a user's would.
TEST_F(GtkPreferencesWindowTest, TheHotKeyAlreadySetIsRecordedAgainAndTakenBackHoweverRecordingEnds) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  ScreenshotCoordinatorServices services;
  services.preferences = [this] { return store_; };
  services.hotKeys = ScreenshotHotKeyService::make(std::make_shared<platform::X11HotKeyBackend>());
  services.notificationCenter = platform::installed().notificationCenter;
  services.screenCapture = platform::installed().screenCaptureBackend;  // the page asks for the permission
  std::vector<std::string> toasts;
  services.showToast = [&](const std::string& text, double) { toasts.push_back(text); };
  const auto coordinator = ScreenshotCoordinator::make(services);
  coordinator->start();
  ASSERT_TRUE(heldHere("a", ControlMask | Mod1Mask)) << "the default hot key, Control-Alt-A";
  controller_ = std::make_shared<PreferencesWindowController>(
      [this] { return store_; }, PreferencesServices{{}, [coordinator] { return coordinator; }});
  controller_->show(PreferencesTab::screenshot);
  settle(0.3);

  // The page's field (a new one with every new page).
  const auto recorder = [&] {
    return std::dynamic_pointer_cast<ScreenshotSettingsView>(controller_->rootView()->page())->recorder();
  };
  // A real click on the field.
  const auto clickField = [&] {
    GtkWidget* f = widget(ControlKind::shortcutRecorder, "");
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(f), &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(f, &a);
    if (gtk_widget_get_has_window(f)) a.x = a.y = 0;  // its own window: the origin is the field's
    const std::string command = "xdotool mousemove " + std::to_string(x + a.x + a.width / 2) + " " +
                                std::to_string(y + a.y + a.height / 2) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return recorder()->isRecording(); }));
    EXPECT_TRUE(coordinator->isHotKeySuspended());
  };
  const auto key = [&](const char* keys) {
    ASSERT_EQ(std::system((std::string("xdotool key ") + keys).c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return !recorder()->isRecording(); })) << keys;
    settle(0.05);
  };

  // The shortcut already set: recorded, not a capture.
  clickField();
  EXPECT_FALSE(heldHere("a", ControlMask | Mod1Mask)) << "let go while recording";
  EXPECT_EQ(coordinator->effectiveShortcut.get(), ScreenshotShortcut::defaultShortcut());
  key("ctrl+alt+a");
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_EQ(store_->config->screenshot_shortcut, ScreenshotShortcut::defaultShortcut());
  EXPECT_FALSE(coordinator->isHotKeySuspended());
  EXPECT_TRUE(heldHere("a", ControlMask | Mod1Mask));

  // Another one: saved and taken in its place.
  clickField();
  key("ctrl+alt+s");
  EXPECT_EQ(store_->config->screenshot_shortcut.displayString(), "Ctrl+Alt+S");
  EXPECT_EQ(ScreenshotShortcut::fromJSON(savedConfig()["screenshot_shortcut"]), store_->config->screenshot_shortcut);
  EXPECT_TRUE(heldHere("s", ControlMask | Mod1Mask));
  EXPECT_FALSE(heldHere("a", ControlMask | Mod1Mask));

  // Escape, the focus moved by the keyboard, another tab, the window
  // closed: each ends recording and gives the hot key back.
  const std::vector<std::pair<const char*, std::function<void()>>> endings{
      {"Escape", [&] { key("Escape"); }},
      {"focus moved",
       [&] {
         gtk_widget_grab_focus(widget(ControlKind::button, "恢复默认"));
         settle(0.05);
       }},
      {"another tab",
       [&] {
         choose(PreferencesTab::general);
         choose(PreferencesTab::screenshot);
       }},
      {"window closed",
       [&] {
         GdkEvent* event = gdk_event_new(GDK_DELETE);
         event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window().gtkWindow())));
         gtk_main_do_event(event);
         gdk_event_free(event);
         settle(0.1);
         EXPECT_FALSE(window().isVisible());
         controller_->show(PreferencesTab::screenshot);
         settle(0.3);
       }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    clickField();
    EXPECT_FALSE(heldHere("s", ControlMask | Mod1Mask));
    end();
    EXPECT_FALSE(recorder()->isRecording());
    EXPECT_FALSE(coordinator->isHotKeySuspended());
    EXPECT_TRUE(heldHere("s", ControlMask | Mod1Mask));
  }
  EXPECT_EQ(store_->config->screenshot_shortcut.displayString(), "Ctrl+Alt+S");
  EXPECT_TRUE(toasts.empty());
  coordinator->stop();
}

}  // namespace
}  // namespace vorn::app::test
