// The screenshot tool's other desktop services on GTK and X11.
#include "platform/gtk/desktop_services.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <system_error>

namespace vorn::app::platform {

namespace {

// ---- Pasteboards

// What the clipboard serves while we own it. Shared with GTK's callbacks
// through a heap holder that the clear callback frees.
struct ClipboardData {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> items;  // MIME type, bytes
};

class ClipboardPasteboard final : public Pasteboard {
 public:
  void clearContents() override {
    items_.clear();
    GtkClipboard* c = clipboard();
    if (c && owning_) gtk_clipboard_clear(c);
    owning_ = false;
  }
  bool setData(std::vector<std::uint8_t> data, const std::string& type) override {
    const std::string mime = mimeTypeForPasteboardType(type);
    if (mime.empty()) return false;
    GtkClipboard* c = clipboard();
    if (!c) return false;
    bool replaced = false;
    for (auto& [t, bytes] : items_) {
      if (t == mime) {
        bytes = std::move(data);
        replaced = true;
      }
    }
    if (!replaced) items_.emplace_back(mime, std::move(data));
    return claim(c);
  }

 private:
  static GtkClipboard* clipboard() {
    GdkDisplay* d = gdk_display_get_default();
    return d ? gtk_clipboard_get_for_display(d, GDK_SELECTION_CLIPBOARD) : nullptr;
  }

  // Takes the selection with every type held so far.
  bool claim(GtkClipboard* c) {
    std::vector<GtkTargetEntry> targets;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      targets.push_back(GtkTargetEntry{const_cast<char*>(items_[i].first.c_str()), 0, static_cast<guint>(i)});
    }
    auto* held = new ClipboardData{items_};
    owning_ = gtk_clipboard_set_with_data(c, targets.data(), static_cast<guint>(targets.size()), serve, release,
                                          held) != FALSE;
    if (!owning_) {
      delete held;
      return false;
    }
    gtk_clipboard_set_can_store(c, nullptr, 0);  // a clipboard manager may keep it after we quit
    return true;
  }

  static void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto* held = static_cast<const ClipboardData*>(data);
    if (info >= held->items.size()) return;
    const auto& bytes = held->items[info].second;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, bytes.data(),
                           static_cast<gint>(bytes.size()));
  }
  // Another owner took the selection (or we cleared it).
  static void release(GtkClipboard*, gpointer data) { delete static_cast<ClipboardData*>(data); }

  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> items_;
  bool owning_ = false;
};

// A pasteboard only this process sees.
class PrivatePasteboard final : public Pasteboard {
 public:
  void clearContents() override { items_.clear(); }
  bool setData(std::vector<std::uint8_t> data, const std::string& type) override {
    items_[type] = std::move(data);
    return true;
  }

 private:
  std::map<std::string, std::vector<std::uint8_t>> items_;
};

Display* xDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

unsigned long windowProperty(Display* x, Window w, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long n = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1, False, type, &actual, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (actual == type && format == 32 && n == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return value;
}

GtkMessageType messageType(AlertStyle style) {
  switch (style) {
    case AlertStyle::warning:
      return GTK_MESSAGE_WARNING;
    case AlertStyle::informational:
      return GTK_MESSAGE_INFO;
    case AlertStyle::critical:
      return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_OTHER;
}

class BellSound final : public Sound {
 public:
  void play() override {
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
  }
};

}  // namespace

std::string mimeTypeForPasteboardType(const std::string& type) {
  if (type == pasteboardTypePNG) return "image/png";
  if (type == pasteboardTypeTIFF) return "image/tiff";
  if (type.find('/') != std::string::npos) return type;
  return {};
}

std::shared_ptr<Pasteboard> GtkPasteboards::named(const std::string& name) {
  auto& board = boards_[name];
  if (!board) {
    if (name == generalPasteboardName) {
      board = std::make_shared<ClipboardPasteboard>();
    } else {
      board = std::make_shared<PrivatePasteboard>();
    }
  }
  return board;
}

// ---- Workspace

namespace {

// Whether a window manager that takes _NET_ACTIVE_WINDOW requests runs: its
// check window is named on the root and names itself.
bool hasWindowManager(Display* x) {
  const Window root = DefaultRootWindow(x);
  const Window check = windowProperty(x, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return check != 0 && windowProperty(x, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
}

// The child of the root that holds `w` (`w` itself when it is one).
Window topLevelOf(Display* x, Window w) {
  const Window root = DefaultRootWindow(x);
  while (w != 0 && w != root) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(x, w, &rootReturn, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

}  // namespace

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
  Display* x = xDisplay();
  if (!x) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  Window active = 0;
  if (hasWindowManager(x)) {
    active = windowProperty(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  } else {
    // Without a window manager the keyboard focus is the only mark of the
    // window in front: the top-level window that holds it.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    if (focus != None && focus != PointerRoot) active = topLevelOf(x, focus);
  }
  const unsigned long pid = active ? windowProperty(x, active, "_NET_WM_PID", XA_CARDINAL) : 0;
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!active || pid == 0) return std::nullopt;
  lastActiveWindow_ = active;
  lastActivePid_ = static_cast<int>(pid);
  return RunningApplication{static_cast<int>(pid), std::nullopt};
}

bool X11Workspace::activate(const RunningApplication& app) {
  Display* x = xDisplay();
  if (!x || app.processIdentifier != lastActivePid_ || lastActiveWindow_ == 0) return false;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes a;
  const bool alive = XGetWindowAttributes(x, lastActiveWindow_, &a) != 0;
  if (alive && hasWindowManager(x)) {
    // The window manager's way of activating: a _NET_ACTIVE_WINDOW request
    // from a pager-like source, sent to the root window.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = lastActiveWindow_;
    e.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else if (alive && a.map_state == IsViewable) {
    // No window manager: the focus goes back to the window directly (a
    // dialog of ours that took it leaves it on no window when it closes).
    XRaiseWindow(x, lastActiveWindow_);
    XSetInputFocus(x, lastActiveWindow_, RevertToPointerRoot, CurrentTime);
  }
  XFlush(x);
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  return alive && !failed;
}

std::filesystem::path firstExistingFolder(const std::vector<std::optional<std::filesystem::path>>& candidates,
                                          const std::filesystem::path& home) {
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (candidate && !candidate->empty() && std::filesystem::is_directory(*candidate, ec)) return *candidate;
  }
  return home;
}

std::optional<std::filesystem::path> X11Workspace::desktopDirectory() {
  const auto special = [](GUserDirectory which) -> std::optional<std::filesystem::path> {
    const char* dir = g_get_user_special_dir(which);
    if (!dir || !*dir) return std::nullopt;
    return std::filesystem::path(dir);
  };
  return firstExistingFolder({special(G_USER_DIRECTORY_DESKTOP), special(G_USER_DIRECTORY_PICTURES)},
                             g_get_home_dir());
}

// ---- Save panels

namespace {

void addExtensionFilter(GtkFileChooser* chooser, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  std::string name;
  for (const auto& ext : extensions) {
    // Both cases, as the extensions compare without regard to ASCII case.
    gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gchar* upper = g_ascii_strup(ext.c_str(), -1);
    gtk_file_filter_add_pattern(filter, (std::string("*.") + upper).c_str());
    g_free(upper);
    name += (name.empty() ? "*." : ", *.") + ext;
  }
  gtk_file_filter_set_name(filter, name.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
}

// A chooser that fits the screen it opens on. Left alone, GTK sizes it
// from the font (some 45 lines of text), taller than an 800-pixel screen,
// with its buttons beyond the bottom edge; it does so while the chooser is
// shown, so the size is set once it is on screen, and the chooser centred
// again.
void fitMappedChooser(GtkWidget* dialog, gpointer) {
  constexpr int kWidth = 900;
  constexpr int kHeight = 600;
  constexpr int kMargin = 40;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(dialog), gtk_widget_get_window(dialog));
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const int width = std::max(1, std::min(kWidth, area.width - 2 * kMargin));
  const int height = std::max(1, std::min(kHeight, area.height - 2 * kMargin));
  gtk_window_resize(GTK_WINDOW(dialog), width, height);
  gtk_window_move(GTK_WINDOW(dialog), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void fitToScreen(GtkWidget* dialog) { g_signal_connect_after(dialog, "map", G_CALLBACK(fitMappedChooser), nullptr); }

GtkWidget* makeSaveChooser(const char* title, const SavePanelOptions& options) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "取消",
                                                  GTK_RESPONSE_CANCEL, "存储", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, options.canCreateDirectories ? TRUE : FALSE);
  // Never the process's working directory: a folder that is not there
  // gives home.
  gtk_file_chooser_set_current_folder(chooser, firstExistingFolder({options.directory}, g_get_home_dir()).c_str());
  gtk_file_chooser_set_current_name(chooser, options.nameFieldStringValue.c_str());
  addExtensionFilter(chooser, options.allowedExtensions);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  fitToScreen(dialog);
  return dialog;
}

// The chosen file of an accepted chooser; with allowed extensions, the
// first one is added when the name has none of them.
std::optional<std::filesystem::path> chosenFile(GtkDialog* d, gint response, const std::vector<std::string>& extensions) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
  if (file == nullptr) return std::nullopt;
  std::filesystem::path chosen(file);
  g_free(file);
  if (!extensions.empty()) {
    const std::string ext = chosen.extension().string();
    bool allowed = false;
    for (const auto& e : extensions) allowed = allowed || g_ascii_strcasecmp(ext.c_str(), ("." + e).c_str()) == 0;
    if (!allowed) chosen += "." + extensions.front();
  }
  return chosen;
}

}  // namespace

void GtkSavePanels::beginSavePanel(const SavePanelOptions& options, SavePanelCompletion completion) {
  GtkWidget* dialog = makeSaveChooser("存储截图", options);
  struct Pending {
    SavePanelCompletion completion;
    std::vector<std::string> extensions;
  };
  auto* pending = new Pending{std::move(completion), options.allowedExtensions};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                     std::optional<std::filesystem::path> chosen = chosenFile(d, response, p->extensions);
                     gtk_widget_destroy(GTK_WIDGET(d));
                     if (p->completion) p->completion(std::move(chosen));
                   }),
                   pending);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

std::optional<std::filesystem::path> GtkSavePanels::runSavePanel(const SavePanelOptions& options) {
  GtkWidget* dialog = makeSaveChooser("存储", options);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  auto chosen = chosenFile(GTK_DIALOG(dialog), response, options.allowedExtensions);
  gtk_widget_destroy(dialog);
  return chosen;
}

std::optional<std::filesystem::path> GtkSavePanels::runOpenPanel(const OpenPanelOptions& options) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new("打开", nullptr, options.canChooseDirectories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                                : GTK_FILE_CHOOSER_ACTION_OPEN,
                                  "取消", GTK_RESPONSE_CANCEL, "打开", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.allowsMultipleSelection ? TRUE : FALSE);
  addExtensionFilter(chooser, options.allowedExtensions);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  fitToScreen(dialog);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* file = gtk_file_chooser_get_filename(chooser)) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

// ---- Alerts

std::size_t GtkAlerts::runModal(const Alert& alert) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(alert.style), GTK_BUTTONS_NONE,
                                             "%s", alert.messageText.c_str());
  if (!alert.informativeText.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.informativeText.c_str());
  }
  std::vector<std::string> buttons = alert.buttons;
  if (buttons.empty()) buttons.emplace_back("好");
  // Shown right to left as the platform's alerts put the default rightmost.
  for (std::size_t i = buttons.size(); i-- > 0;) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), static_cast<gint>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  if (response >= 0 && static_cast<std::size_t>(response) < buttons.size()) return static_cast<std::size_t>(response);
  // Closed without a button (Escape): the last button, the cancel one by convention.
  return buttons.size() - 1;
}

// ---- Sounds

// This layer plays no sound files.
std::shared_ptr<Sound> X11Sounds::soundFromFile(const std::filesystem::path& /*path*/) { return nullptr; }

// Every named sound is the display's bell, the one sound X has.
std::shared_ptr<Sound> X11Sounds::namedSound(const std::string& /*name*/) { return std::make_shared<BellSound>(); }

void X11Sounds::beep() { BellSound().play(); }

}  // namespace vorn::app::platform
