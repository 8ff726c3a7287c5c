// The X server's top-level windows as the window list describes them.
#include "platform/gtk/window_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gtk/screens.h"

namespace vorn::app::platform {

namespace {

// One window property's items of `format` bits, or nothing.
template <class T>
std::vector<T> property(Display* x, Window w, Atom name, Atom type) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<T> items;
  if (XGetWindowProperty(x, w, name, 0, 1 << 16, False, type, &actualType, &actualFormat, &count, &after, &data) !=
          Success ||
      !data) {
    return items;
  }
  if (actualType == type || type == AnyPropertyType) {
    if (actualFormat == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib keeps 32-bit items in longs
      for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<T>(longs[i]));
    } else if (actualFormat == 8) {
      for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<T>(data[i]));
    }
  }
  XFree(data);
  return items;
}

// The client window of a top-level window: itself when it carries
// WM_STATE, else the first descendant that does (the window manager's
// frame holds the client a level or two down); None when none does.
Window clientOf(Display* x, Window w, Atom wmState, int depth = 0) {
  if (!property<unsigned long>(x, w, wmState, wmState).empty()) return w;
  if (depth >= 3) return None;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &n)) return None;
  Window found = None;
  for (unsigned int i = n; i-- > 0 && found == None;) found = clientOf(x, children[i], wmState, depth + 1);
  if (children) XFree(children);
  return found;
}

std::string textProperty(Display* x, Window w, Atom name, Atom type) {
  const auto bytes = property<char>(x, w, name, type);
  std::string s(bytes.begin(), bytes.end());
  if (const auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

// Clients may set any bytes; the description keeps UTF-8 only.
bool validText(const std::string& s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

}  // namespace

std::optional<nlohmann::json> X11WindowList::windowDescriptions(std::uint32_t options) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Window rootWindow = DefaultRootWindow(x);
  const Atom wmState = XInternAtom(x, "WM_STATE", False);
  const Atom netPid = XInternAtom(x, "_NET_WM_PID", False);
  const Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  const Atom netType = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
  const Atom desktopType = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  const Atom dockType = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DOCK", False);
  // Positions from the top left of the primary monitor.
  const auto primary = primaryMonitor(currentMonitors());
  const double originX = primary ? primary->geometry.minX() : 0;
  const double originY = primary ? primary->geometry.minY() : 0;

  gdk_x11_display_error_trap_push(display);  // windows may go while we look
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int n = 0;
  nlohmann::json list = nlohmann::json::array();
  if (XQueryTree(x, rootWindow, &root, &parent, &children, &n)) {
    // XQueryTree lists bottom to top; the list goes front to back.
    for (unsigned int i = n; i-- > 0;) {
      const Window top = children[i];
      XWindowAttributes a;
      if (!XGetWindowAttributes(x, top, &a) || a.override_redirect || a.c_class == InputOnly) continue;
      const bool onScreen = a.map_state == IsViewable;
      if ((options & window_list_option::onScreenOnly) && !onScreen) continue;
      // Without a window manager nobody sets WM_STATE: the top-level
      // window is the client itself.
      Window client = clientOf(x, top, wmState);
      if (client == None) client = top;
      if (options & window_list_option::excludeDesktopElements) {
        bool desktopElement = false;
        for (const Atom t : property<Atom>(x, client, netType, XA_ATOM)) {
          desktopElement = desktopElement || t == desktopType || t == dockType;
        }
        if (desktopElement) continue;
      }
      int rx = 0;
      int ry = 0;
      Window dummy = None;
      XTranslateCoordinates(x, top, rootWindow, 0, 0, &rx, &ry, &dummy);
      nlohmann::json d;
      d[window_key::layer] = 0;
      d[window_key::alpha] = 1.0;
      d[window_key::bounds] = {{"X", rx - originX},
                               {"Y", ry - originY},
                               {"Width", a.width + 2 * a.border_width},
                               {"Height", a.height + 2 * a.border_width}};
      const auto pid = property<long>(x, client, netPid, XA_CARDINAL);
      if (!pid.empty()) d[window_key::ownerPID] = pid.front();
      std::string name = textProperty(x, client, netName, utf8);
      if (name.empty()) name = textProperty(x, client, XA_WM_NAME, XA_STRING);
      if (!name.empty() && validText(name)) d[window_key::name] = name;
      XClassHint hint{nullptr, nullptr};
      if (XGetClassHint(x, client, &hint)) {
        if (hint.res_class && validText(hint.res_class)) d[window_key::ownerName] = std::string(hint.res_class);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
      }
      d["kCGWindowIsOnscreen"] = onScreen;
      list.push_back(std::move(d));
    }
    if (children) XFree(children);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return list;
}

std::int32_t X11WindowList::processIdentifier() { return static_cast<std::int32_t>(getpid()); }

}  // namespace vorn::app::platform
