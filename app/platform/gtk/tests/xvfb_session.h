// A private X server for the desktop tests: started once per test process
// with -displayfd (the server picks a free display and tells us which), GTK
// opened on it, stopped when the process ends. Tests that need it call
// XvfbSession::require() and are skipped, with the reason, when no X
// server can be started here.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace vorn::app::platform::testing {

class XvfbSession {
 public:
  // Empty when the display is up; otherwise why it is not.
  static const std::string& failure() {
    static XvfbSession session;
    return session.failure_;
  }

  ~XvfbSession() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

 private:
  XvfbSession() {
    int fds[2];
    if (pipe(fds) != 0) {
      failure_ = "no pipe";
      return;
    }
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      failure_ = "Xvfb cannot be started (is the xvfb package installed?)";
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      failure_ = "Xvfb started but named no display";
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // No accessibility bus, no settings daemon, no D-Bus autolaunch.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("GDK_BACKEND", "x11", 1);
    if (!getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    if (!gtk_init_check(nullptr, nullptr)) failure_ = "GTK cannot open the Xvfb display";
  }

  pid_t pid_ = -1;
  std::string failure_;
};

// Skips the calling test when there is no display.
#define VORN_REQUIRE_XVFB()                                                                  \
  do {                                                                                       \
    if (const std::string& why = ::vorn::app::platform::testing::XvfbSession::failure();     \
        !why.empty()) {                                                                      \
      GTEST_SKIP() << "desktop test skipped: " << why;                                       \
    }                                                                                        \
  } while (false)

// Runs GLib's default context until `done` or `seconds` pass; true when done.
template <class Done>
bool pumpUntil(Done done, double seconds = 2) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Lets pending drawing and X requests go through.
inline void settle(double seconds = 0.15) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    gdk_display_sync(gdk_display_get_default());
    g_usleep(2000);
  }
}

// The root window's pixel at an X position, as 0xRRGGBB.
inline unsigned rootPixel(int x, int y) {
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!pb) return 0xFFFFFFFFu;
  const guchar* p = gdk_pixbuf_get_pixels(pb);
  const unsigned rgb = (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2];
  g_object_unref(pb);
  return rgb;
}

}  // namespace vorn::app::platform::testing
