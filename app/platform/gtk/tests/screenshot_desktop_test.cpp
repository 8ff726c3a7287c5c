// The screenshot tool's desktop services on a real (virtual) X server:
// capture of the monitors, the list of clients' windows and the hot key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "platform/gtk/desktop_services.h"
#include "platform/gtk/hot_keys.h"
#include "platform/gtk/main_loop.h"
#include "platform/gtk/screen_capture.h"
#include "platform/gtk/screens.h"
#include "platform/gtk/window_list.h"
#include "xvfb_session.h"

// After GoogleTest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vorn::app::platform {
namespace {

using testing::pumpUntil;
using testing::settle;

// A decorated top-level window at an X position, painted in one colour
// with a white square at its top left; destroyed with the object.
struct PatternWindow {
  GtkWidget* window;
  PatternWindow(int x, int y, int w, int h, const char* title) {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), w, h);
    gtk_window_move(GTK_WINDOW(window), x, y);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                       cairo_set_source_rgb(cr, 1, 0, 0);
                       cairo_paint(cr);
                       cairo_set_source_rgb(cr, 1, 1, 1);
                       cairo_rectangle(cr, 0, 0, 10, 10);
                       cairo_fill(cr);
                       return TRUE;
                     }),
                     nullptr);
    gtk_widget_show_all(window);
    settle(0.3);
  }
  ~PatternWindow() { gtk_widget_destroy(window); }
};

TEST(X11ScreenCapture, MonitorsArePairedWithScreensAndCapturedAtFullSizeOnTheNextTurn) {
  VORN_REQUIRE_XVFB();
  PatternWindow pattern(100, 120, 200, 100, "pattern");
  auto loop = std::make_shared<GlibMainLoop>();
  X11ScreenCapture capture(loop);
  EXPECT_TRUE(capture.preflightAccess());
  EXPECT_TRUE(capture.requestAccess());

  std::optional<ScreenCaptureBackend::DisplaysResult> displays;
  capture.shareableDisplays([&](ScreenCaptureBackend::DisplaysResult r) { displays = std::move(r); });
  EXPECT_FALSE(displays);  // never inside the call
  ASSERT_TRUE(pumpUntil([&] { return displays.has_value(); }));
  const auto* ids = std::get_if<std::vector<std::uint32_t>>(&*displays);
  ASSERT_TRUE(ids);
  const auto screens = GtkScreenList().screens();
  ASSERT_EQ(ids->size(), screens.size());
  EXPECT_EQ(screens.at(0).screenNumber, PropertyValue{std::int64_t{ids->at(0)}});

  std::optional<ScreenCaptureBackend::ImageResult> shot;
  capture.captureDisplay(ids->at(0), PixelSize{1920, 1080}, false,
                         [&](ScreenCaptureBackend::ImageResult r) { shot = std::move(r); });
  EXPECT_FALSE(shot);
  ASSERT_TRUE(pumpUntil([&] { return shot.has_value(); }));
  const auto* image = std::get_if<Image>(&*shot);
  ASSERT_TRUE(image) << std::get<std::string>(*shot);
  ASSERT_EQ(image->width(), 1920);
  ASSERT_EQ(image->height(), 1080);
  EXPECT_EQ(image->pixel(105, 125), 0xFFFFFFFFu);  // the white square
  EXPECT_EQ(image->pixel(150, 170), 0xFFFF0000u);  // red, opaque
  EXPECT_EQ(image->pixel(99, 119), 0xFF000000u);   // the black root around it

  // Another size is the same picture scaled; an unknown display fails.
  shot.reset();
  capture.captureDisplay(ids->at(0), PixelSize{960, 540}, false,
                         [&](ScreenCaptureBackend::ImageResult r) { shot = std::move(r); });
  ASSERT_TRUE(pumpUntil([&] { return shot.has_value(); }));
  ASSERT_TRUE(std::holds_alternative<Image>(*shot));
  EXPECT_EQ(std::get<Image>(*shot).width(), 960);
  EXPECT_EQ(std::get<Image>(*shot).pixel(75, 85), 0xFFFF0000u);
  shot.reset();
  capture.captureDisplay(99, PixelSize{10, 10}, false, [&](ScreenCaptureBackend::ImageResult r) { shot = std::move(r); });
  ASSERT_TRUE(pumpUntil([&] { return shot.has_value(); }));
  EXPECT_TRUE(std::holds_alternative<std::string>(*shot));
}

TEST(X11WindowList, ClientsWindowsFrontToBackWithBoundsAndOwnerButNoPopups) {
  VORN_REQUIRE_XVFB();
  PatternWindow back(100, 100, 300, 200, "back");
  PatternWindow front(200, 150, 120, 80, "front");
  GtkWidget* popup = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(popup), 10, 10);
  gtk_window_set_default_size(GTK_WINDOW(popup), 50, 50);
  gtk_widget_show_all(popup);
  settle(0.3);

  X11WindowList list;
  EXPECT_EQ(list.processIdentifier(), getpid());
  const auto d = list.windowDescriptions(window_list_option::onScreenOnly | window_list_option::excludeDesktopElements);
  ASSERT_TRUE(d && d->is_array());
  std::vector<std::string> names;
  for (const auto& w : *d) {
    if (!w.contains(window_key::name)) continue;
    names.push_back(w[window_key::name]);
    if (w[window_key::name] == "front") {
      EXPECT_EQ(w[window_key::bounds], (nlohmann::json{{"X", 200}, {"Y", 150}, {"Width", 120}, {"Height", 80}}));
      EXPECT_EQ(w[window_key::ownerPID], getpid());
      EXPECT_EQ(w[window_key::layer], 0);
      EXPECT_EQ(w[window_key::alpha], 1.0);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"front", "back"}));  // no popup, front first

  gtk_widget_hide(front.window);
  settle(0.2);
  const auto after = list.windowDescriptions(window_list_option::onScreenOnly);
  ASSERT_TRUE(after);
  for (const auto& w : *after) EXPECT_NE(w.value(window_key::name, ""), "front");
  gtk_widget_destroy(popup);
}

TEST(X11HotKeys, StoredCombinationsMapThroughTheKeyTable) {
  VORN_REQUIRE_XVFB();
  // Control-Shift-A: A is kernel key 30, X key 38.
  EXPECT_EQ(X11HotKeyBackend::combinationFor(0x00, 0x1000 | 0x200),
            (X11KeyCombination{38, ControlMask | ShiftMask}));
  EXPECT_EQ(x11ModifiersForHotKey(0x100 | 0x800 | 0x4000), Mod4Mask | Mod1Mask);
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  EXPECT_EQ(X11HotKeyBackend::combinationFor(0x7A, 0)->keycode, XKeysymToKeycode(x, XStringToKeysym("F1")));
  EXPECT_FALSE(X11HotKeyBackend::combinationFor(0x7F, 0));
}

TEST(X11HotKeys, PressesWithAnyLockReachTheHandlerAndAHeldCombinationIsRefused) {
  VORN_REQUIRE_XVFB();
  auto loop = std::make_shared<GlibMainLoop>();
  X11HotKeyBackend keys;
  std::vector<HotKeyID> pressed;
  ASSERT_EQ(keys.installHandler([&](const HotKeyEvent* e) {
              const auto id = keys.readHotKeyID(*e);
              EXPECT_EQ(id.status, hot_key_status::noError);
              pressed.push_back(id.id);
              return hot_key_status::noError;
            }),
            hot_key_status::noError);
  const HotKeyID id{0x564F524E, 7};
  const auto reg = keys.registerHotKey(0x00, 0x1000 | 0x200, id);  // Control-Shift-A
  ASSERT_EQ(reg.status, hot_key_status::noError);
  EXPECT_NE(reg.ref, 0u);
  EXPECT_EQ(keys.registerHotKey(0x00, 0x1000 | 0x200, id).status, hot_key_status::hotKeyExists);

  ASSERT_EQ(std::system("xdotool key ctrl+shift+a >/dev/null 2>&1"), 0);
  ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 1; }));
  EXPECT_EQ(pressed[0], id);
  // With Num Lock on.
  ASSERT_EQ(std::system("xdotool key Num_Lock key ctrl+shift+a key Num_Lock >/dev/null 2>&1"), 0);
  ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 2; }));

  // Another client holds Control-Alt-B: ours is refused.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_TRUE(other);
  const int b = XKeysymToKeycode(other, XStringToKeysym("b"));
  XGrabKey(other, b, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  EXPECT_EQ(keys.registerHotKey(0x0B, 0x1000 | 0x800, HotKeyID{1, 2}).status, hot_key_status::hotKeyExists);
  XCloseDisplay(other);
  // Once released it can be had.
  const auto b2 = keys.registerHotKey(0x0B, 0x1000 | 0x800, HotKeyID{1, 2});
  EXPECT_EQ(b2.status, hot_key_status::noError);

  // Unregistered: the press goes to nobody.
  EXPECT_EQ(keys.unregisterHotKey(reg.ref), hot_key_status::noError);
  EXPECT_EQ(keys.unregisterHotKey(reg.ref), hot_key_status::parameterNotFound);
  ASSERT_EQ(std::system("xdotool key ctrl+shift+a >/dev/null 2>&1"), 0);
  settle(0.2);
  EXPECT_EQ(pressed.size(), 2u);
}

}  // namespace
}  // namespace vorn::app::platform

namespace vorn::app::platform {
namespace {

// Plays the window manager: publishes an active window with a process
// number and catches the activation requests sent to the root window.
TEST(X11Workspace, TheActiveWindowsClientIsInFrontAndIsActivatedThroughTheWindowManager) {
  VORN_REQUIRE_XVFB();
  Display* wm = XOpenDisplay(nullptr);
  ASSERT_TRUE(wm);
  const Window root = DefaultRootWindow(wm);
  XSelectInput(wm, root, SubstructureRedirectMask);
  const Window client = XCreateSimpleWindow(wm, root, 0, 0, 10, 10, 0, 0, 0);
  const unsigned long pid = 4242;
  XChangeProperty(wm, client, XInternAtom(wm, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  const Atom activeAtom = XInternAtom(wm, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(wm, root, activeAtom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&client),
                  1);
  // The mark of a running window manager: a check window named on the
  // root and on itself.
  const Window check = XCreateSimpleWindow(wm, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom checkAtom = XInternAtom(wm, "_NET_SUPPORTING_WM_CHECK", False);
  for (const Window on : {root, check}) {
    XChangeProperty(wm, on, checkAtom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check),
                    1);
  }
  XSync(wm, False);

  X11Workspace workspace;
  const auto front = workspace.frontmostApplication();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->processIdentifier, 4242);
  EXPECT_FALSE(workspace.activate(RunningApplication{999, std::nullopt}));  // not the one seen in front
  EXPECT_TRUE(workspace.activate(*front));

  bool requested = false;
  for (int i = 0; i < 200 && !requested; ++i) {
    while (XPending(wm)) {
      XEvent e;
      XNextEvent(wm, &e);
      requested = requested || (e.type == ClientMessage && e.xclient.message_type == activeAtom &&
                                e.xclient.window == client && e.xclient.data.l[0] == 2);
    }
    g_usleep(5000);
  }
  EXPECT_TRUE(requested);

  // Once the window has gone, there is nothing to activate.
  XDestroyWindow(wm, client);
  XDeleteProperty(wm, root, activeAtom);
  XSync(wm, False);
  EXPECT_FALSE(workspace.activate(*front));
  EXPECT_FALSE(workspace.frontmostApplication());
  XDeleteProperty(wm, root, checkAtom);
  XDestroyWindow(wm, check);
  XSync(wm, False);
  XCloseDisplay(wm);
}

// Without a window manager the window with the keyboard focus is in front,
// and activating it gives it the focus back: a dialog that took the focus
// leaves it on no window when it closes.
TEST(X11Workspace, WithoutAWindowManagerTheFocusedWindowIsInFrontAndGetsTheFocusBack) {
  VORN_REQUIRE_XVFB();
  Display* x = XOpenDisplay(nullptr);
  ASSERT_TRUE(x);
  const Window root = DefaultRootWindow(x);
  const Window client = XCreateSimpleWindow(x, root, 20, 20, 50, 50, 0, 0, 0);
  const Window inner = XCreateSimpleWindow(x, client, 5, 5, 10, 10, 0, 0, 0);
  const unsigned long pid = 4343;
  XChangeProperty(x, client, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(x, inner);
  XMapWindow(x, client);
  XSync(x, False);
  XSetInputFocus(x, inner, RevertToParent, CurrentTime);  // a child of the client has the keys
  XSync(x, False);

  X11Workspace workspace;
  const auto front = workspace.frontmostApplication();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->processIdentifier, 4343);

  const auto focus = [x] {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(x, &w, &revert);
    return w;
  };
  XSetInputFocus(x, None, RevertToNone, CurrentTime);  // as a closed dialog leaves it
  XSync(x, False);
  ASSERT_EQ(focus(), static_cast<Window>(None));
  EXPECT_TRUE(workspace.activate(*front));
  XSync(x, False);
  EXPECT_EQ(focus(), client);

  XDestroyWindow(x, client);
  XSync(x, False);
  EXPECT_FALSE(workspace.activate(*front));
  XCloseDisplay(x);
}

}  // namespace
}  // namespace vorn::app::platform
