// Overlay windows and the CLIPBOARD on a real (virtual) X server, with
// xdotool and xclip as the other clients.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gtk/desktop_services.h"
#include "platform/gtk/overlay.h"
#include "platform/gtk/screens.h"
#include "xvfb_session.h"

namespace vorn::app::platform {
namespace {

using testing::pumpUntil;
using testing::rootPixel;
using testing::settle;

void xdotool(const std::string& args) {
  // Runs xdotool through the shell with all output discarded, and fails the test if it exits with
  // nonzero status; an ASSERT inside a void helper only returns from the helper.
  ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

// Paints itself blue and records what reaches it.
struct RecordingContent final : OverlayContent {
  std::vector<OverlayMouseEvent> mice;
  std::vector<Event> keys;
  void draw(cairo_t* cr) override {
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
  }
  void mouseEvent(const OverlayMouseEvent& e) override { mice.push_back(e); }
  // Returning true claims every key, so no key falls through to anything behind the content.
  bool keyEvent(const Event& e) override {
    keys.push_back(e);
    return true;
  }
  bool saw(OverlayMouseEvent::Kind kind) const {
    for (const auto& m : mice) {
      if (m.kind == kind) return true;
    }
    return false;
  }
};

// A child panel that asks for 100 by 40, paints itself green, and records each click in its own
// coordinates.
struct GreenChild final : PanelContent {
  std::vector<Point> clicks;
  Size fittingSize() override { return Size{100, 40}; }
  void draw(cairo_t* cr) override {
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
  }
  bool click(Point p) override {
    clicks.push_back(p);
    return true;
  }
};

TEST(GtkOverlay, CoversTheMonitorDrawsContentAndChildAndRoutesEvents) {
  VORN_REQUIRE_XVFB();
  auto ui = std::make_shared<GtkOverlayUi>();
  const Screen screen = *GtkScreenList().mainScreen();
  OverlayWindowStyle style;
  style.frame = screen.frame;
  auto window = ui->makeOverlayWindow(style);
  int viewKey = 0;
  window->setContentView(&viewKey);
  auto content = std::make_shared<RecordingContent>();
  window->setContentDrawing(content);
  auto childContent = std::make_shared<GreenChild>();
  auto child = window->addChildView(childContent);
  // The frame is given bottom-up on the 1080-row screen: y = 1080 - 540 = 540 and height 40 put
  // the top at 580 from the bottom, which is X row 500, so the child covers X rows 500 to 539 and
  // columns 100 to 199.
  child->setFrame(Rect(100, 1080 - 540, 100, 40));  // X rows 500..539
  child->setHidden(false);
  EXPECT_FALSE(window->isVisible());
  window->makeKeyAndOrderFront();
  settle(0.3);
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isKey());
  // rootPixel reads the screen as 0xRRGGBB. Blue at opposite corners shows the overlay covers the
  // whole monitor, and green at (150, 520) falls inside the child.
  EXPECT_EQ(rootPixel(5, 5), 0x0000FFu);
  EXPECT_EQ(rootPixel(1915, 1075), 0x0000FFu);
  EXPECT_EQ(rootPixel(150, 520), 0x00FF00u);

  // A drag on the content, in its flipped coordinates; a click on the child.
  xdotool("mousemove --sync 400 300 mousedown 1 mousemove --sync 450 320 mouseup 1");
  ASSERT_TRUE(pumpUntil([&] { return content->saw(OverlayMouseEvent::Kind::leftUp); }));
  EXPECT_TRUE(content->saw(OverlayMouseEvent::Kind::leftDown));
  EXPECT_TRUE(content->saw(OverlayMouseEvent::Kind::leftDragged));
  // The last location equals the X coordinates of the release, so the content's coordinates run
  // top-down, as X's do.
  EXPECT_EQ(content->mice.back().location, (Point{450, 320}));
  const auto before = content->mice.size();
  xdotool("mousemove --sync 130 510 click 1");
  ASSERT_TRUE(pumpUntil([&] { return !childContent->clicks.empty(); }));
  // X point (130, 510) less the child's top-left corner (100, 500) gives (30, 10).
  EXPECT_EQ(childContent->clicks[0], (Point{30, 10}));
  for (std::size_t i = before; i < content->mice.size(); ++i) {
    EXPECT_NE(content->mice[i].kind, OverlayMouseEvent::Kind::leftDown);  // the child took it
  }

  // Keys go to the content as platform events: Return, then Escape.
  xdotool("key Return key Escape");
  // Return and Escape each give a keyDown and a keyUp, so four events arrive, and Escape's keyDown
  // is at index 2.
  ASSERT_TRUE(pumpUntil([&] { return content->keys.size() >= 4; }));
  EXPECT_EQ(content->keys[0].type, EventType::keyDown);
  EXPECT_EQ(content->keys[0].keyCode, key_code::returnKey);
  EXPECT_EQ(content->keys[2].keyCode, key_code::escape);

  // A text field over the view takes the keys until the view asks back.
  TextFieldStyle fieldStyle;
  fieldStyle.frame = Rect(600, 100, 220, 26);
  int actions = 0;
  int ended = 0;
  TextFieldCallbacks callbacks;
  callbacks.action = [&] { ++actions; };
  callbacks.didEndEditing = [&] { ++ended; };
  // The field is tied to the view by the same `viewKey` pointer. While it is first responder,
  // typed keys reach the field and not the content; makeFirstResponder(&viewKey) takes them back
  // and ends the editing once, while a pointer that names no view gets false.
  auto field = ui->showTextField(&viewKey, fieldStyle, callbacks);
  field->becomeFirstResponder();
  settle(0.1);
  const auto keysBefore = content->keys.size();
  xdotool("type --delay 20 abc");
  xdotool("key Return");
  ASSERT_TRUE(pumpUntil([&] { return actions == 1; }));
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(content->keys.size(), keysBefore);
  EXPECT_TRUE(ui->makeFirstResponder(&viewKey));
  EXPECT_EQ(ended, 1);
  field->remove();
  int otherKey = 0;
  EXPECT_FALSE(ui->makeFirstResponder(&otherKey));

  // The context menu, chosen from with the keys: the separator is skipped.
  g_timeout_add(300, +[](gpointer) -> gboolean {
    [[maybe_unused]] const int rc = std::system("xdotool key Down key Down key Return >/dev/null 2>&1");
    return G_SOURCE_REMOVE;
  }, nullptr);
  const PopUpMenu menu{"", {PopUpMenuItem::item("一"), PopUpMenuItem::separator(), PopUpMenuItem::item("二")}};
  EXPECT_EQ(ui->popUpMenu(&viewKey, menu, Point{300, 300}), std::optional<std::size_t>{2});
  settle(0.1);
  // After the menu closes, the overlay is key again.
  EXPECT_TRUE(window->isKey());  // the grab is back after the menu
  g_timeout_add(300, +[](gpointer) -> gboolean {
    [[maybe_unused]] const int rc = std::system("xdotool key Escape >/dev/null 2>&1");
    return G_SOURCE_REMOVE;
  }, nullptr);
  // Escape dismisses the menu without a choice, so the answer is nullopt.
  EXPECT_EQ(ui->popUpMenu(&viewKey, menu, Point{300, 300}), std::nullopt);

  window->orderOut();
  window->close();
  settle(0.2);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isKey());
  // Once the overlay is closed, the corner no longer shows its blue.
  EXPECT_NE(rootPixel(5, 5), 0x0000FFu);
}

// Spawns `command` under sh -c and reads its stdout without blocking while pumpUntil turns the
// main loop. Because of this, this process can still answer xclip's requests for the selection it
// owns; a blocking read would leave both sides waiting on each other. The limit of 5 is passed to
// pumpUntil, and if spawning fails the text "spawn failed" is returned instead of output.
std::string run(const std::string& command) {
  // Runs `command` while this process keeps serving the selection.
  std::string out;
  gchar* stdoutText = nullptr;
  GPid pid = 0;
  gint fd = -1;
  gchar* argv[] = {const_cast<gchar*>("sh"), const_cast<gchar*>("-c"), const_cast<gchar*>(command.c_str()), nullptr};
  if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid, nullptr, &fd,
                                nullptr, nullptr)) {
    return "spawn failed";
  }
  GIOChannel* channel = g_io_channel_unix_new(fd);
  // With a null encoding the channel reads raw bytes, so binary output such as the PNG data comes
  // through unchanged.
  g_io_channel_set_encoding(channel, nullptr, nullptr);
  g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
  bool done = false;
  pumpUntil(
      [&] {
        gsize length = 0;
        GError* error = nullptr;
        const GIOStatus status = g_io_channel_read_to_end(channel, &stdoutText, &length, &error);
        if (error) g_error_free(error);
        if (stdoutText) {
          out.append(stdoutText, length);
          g_free(stdoutText);
          stdoutText = nullptr;
        }
        // G_IO_STATUS_AGAIN, meaning no data yet, keeps the pump turning; a normal read or end of
        // file stops it.
        done = status == G_IO_STATUS_NORMAL || status == G_IO_STATUS_EOF;
        return done;
      },
      5);
  g_io_channel_unref(channel);
  // The channel is made from the descriptor, and unreffing it does not close that descriptor by
  // default, so the descriptor is closed separately.
  close(fd);
  g_spawn_close_pid(pid);
  return out;
}

TEST(GtkPasteboards, TheGeneralOneServesTheClipboardInItsTypesUntilCleared) {
  VORN_REQUIRE_XVFB();
  EXPECT_EQ(mimeTypeForPasteboardType(pasteboardTypePNG), "image/png");
  EXPECT_EQ(mimeTypeForPasteboardType(pasteboardTypeTIFF), "image/tiff");
  EXPECT_EQ(mimeTypeForPasteboardType("public.unknown"), "");
  GtkPasteboards boards;
  auto general = boards.named(generalPasteboardName);
  // Asking for the same name twice gives back the same pasteboard object.
  EXPECT_EQ(general, boards.named(generalPasteboardName));
  general->clearContents();
  EXPECT_TRUE(general->setData({'P', 'N', 'G', 0, 1}, pasteboardTypePNG));
  EXPECT_TRUE(general->setData({'T', 'I', 'F'}, pasteboardTypeTIFF));
  // A type with no MIME type cannot be put on the CLIPBOARD, so setData refuses it.
  EXPECT_FALSE(general->setData({'x'}, "public.unknown"));
  const std::string targets = run("xclip -selection clipboard -t TARGETS -o");
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/tiff"), std::string::npos) << targets;
  // od prints the five bytes in hex and tr joins them: 'P','N','G',0,1 give 50 4e 47 00 01.
  EXPECT_EQ(run("xclip -selection clipboard -t image/png -o | od -An -tx1 | tr -d ' \\n'"), "504e470001");
  EXPECT_EQ(run("xclip -selection clipboard -t image/tiff -o"), "TIF");
  // Replacing a type keeps the other one.
  EXPECT_TRUE(general->setData({'N', 'E', 'W'}, pasteboardTypePNG));
  EXPECT_EQ(run("xclip -selection clipboard -t image/png -o"), "NEW");
  EXPECT_EQ(run("xclip -selection clipboard -t image/tiff -o"), "TIF");
  // Another client takes the selection: it is theirs.
  run("printf other | xclip -selection clipboard -i >/dev/null 2>&1");
  settle(0.2);
  EXPECT_EQ(run("xclip -selection clipboard -o"), "other");
  general->clearContents();

  // Other names stay in this process.
  EXPECT_TRUE(boards.named("private")->setData({'x'}, "public.unknown"));
}

// The open message dialog, if any.
GtkWindow* openDialog() {
  // Scans the toplevel windows for a visible message dialog; if there are several, the last one
  // wins. Only the list is freed here, not the windows in it.
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_WINDOW(w->data);
  }
  g_list_free(windows);
  return found;
}

// Alerts run modally: the default (first) button answers 0, closing the
// dialog without a button the last one.
TEST(GtkAlerts, TheDefaultIsTheFirstButtonAndClosingAnswersTheLast) {
  VORN_REQUIRE_XVFB();
  GtkAlerts alerts;
  const Alert alert{AlertStyle::warning, "未获得权限", "请在设置中打开。", {"打开设置", "以后"}};
  // runModal blocks, so the dialog is handled from a timer that returns G_SOURCE_CONTINUE every
  // 200 ms until the dialog appears.
  g_timeout_add(200, +[](gpointer) -> gboolean {
    GtkWindow* dialog = openDialog();
    if (!dialog) return G_SOURCE_CONTINUE;
    EXPECT_TRUE(gtk_window_activate_default(dialog));  // what Return does
    return G_SOURCE_REMOVE;
  }, nullptr);
  EXPECT_EQ(alerts.runModal(alert), 0u);
  g_timeout_add(200, +[](gpointer) -> gboolean {
    GtkWindow* dialog = openDialog();
    if (!dialog) return G_SOURCE_CONTINUE;
    gtk_window_close(dialog);  // the window's close, as Escape or the title bar
    return G_SOURCE_REMOVE;
  }, nullptr);
  // Closing the window picks the last button, which with two buttons has index 1.
  EXPECT_EQ(alerts.runModal(alert), 1u);
}

}  // namespace
}  // namespace vorn::app::platform
