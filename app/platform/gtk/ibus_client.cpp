// The pieces of the IBus engine that need no daemon.
#include "platform/gtk/ibus_client.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <map>

#include "platform/unicode_text.h"

namespace vorn::app::platform {

// Everything after the first colon is taken. "a:b:c" gives "b:c", "gedit:" gives "", and a name
// without a colon gives "".
std::string programNameFromIBusClient(std::string_view client) {
  const std::size_t colon = client.find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(client.substr(colon + 1));
}

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "/usr/bin/gedit" gives "gedit"; a name without a slash is returned whole.
std::string_view fileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Entries without an id are dropped. "org.gnome.Terminal.desktop" becomes "org.gnome.Terminal",
// but an id that is only ".desktop" stays as it is. Each GAppInfo in the list holds a reference,
// released with the list.
std::vector<DesktopEntryFacts> installedDesktopEntries() {
  std::vector<DesktopEntryFacts> entries;
  GList* all = g_app_info_get_all();
  for (GList* i = all; i; i = i->next) {
    GAppInfo* info = G_APP_INFO(i->data);
    DesktopEntryFacts facts;
    if (const char* id = g_app_info_get_id(info)) {
      facts.id = id;
      constexpr std::string_view suffix = ".desktop";
      if (facts.id.size() > suffix.size() && facts.id.ends_with(suffix)) facts.id.resize(facts.id.size() - suffix.size());
    }
    if (G_IS_DESKTOP_APP_INFO(info)) {
      if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info))) {
        facts.startupWMClass = wmClass;
      }
    }
    if (const char* exe = g_app_info_get_executable(info)) facts.executable = exe;
    if (!facts.id.empty()) entries.push_back(std::move(facts));
  }
  g_list_free_full(all, g_object_unref);
  return entries;
}

}  // namespace

// Three passes instead of one, so an id match anywhere in `entries` beats a window-class match
// earlier in the list, and that beats an executable match.
std::string clientIdentity(const std::string& program, const std::vector<DesktopEntryFacts>& entries) {
  if (program.empty()) return program;
  for (const auto& e : entries) {
    if (e.id == program) return e.id;
  }
  for (const auto& e : entries) {
    if (!e.startupWMClass.empty() && equalsIgnoringAsciiCase(e.startupWMClass, program)) return e.id;
  }
  for (const auto& e : entries) {
    if (!e.executable.empty() && fileName(e.executable) == program) return e.id;
  }
  return program;
}

// Both caches are function statics. The entries are read on the first call with a non-empty
// program, and every answer is kept for the process's life, including `program` itself when
// nothing matched. Entries installed later are never seen.
std::string clientIdentityOnThisDesktop(const std::string& program) {
  if (program.empty()) return program;
  static std::map<std::string, std::string, std::less<>> known;
  if (const auto it = known.find(program); it != known.end()) return it->second;
  static const std::vector<DesktopEntryFacts> entries = installedDesktopEntries();
  std::string identity = clientIdentity(program, entries);
  known.emplace(program, identity);
  return identity;
}

// Example: for "a😀b" and utf16 = 3, 'a' counts 1 unit and the emoji 2, so the loop stops at 2
// characters. A count ending inside a surrogate pair includes that character, so utf16 = 2 also
// gives 2. Each step advances at least one byte, so undecodable bytes cannot stall the loop.
std::uint32_t charactersInUtf16Prefix(std::string_view text, std::int64_t utf16) {
  std::uint32_t chars = 0;
  std::int64_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size() && units < utf16) {
    const text::Decoded d = text::decodeUtf8(text, pos);
    units += d.scalar > 0xFFFF ? 2 : 1;
    pos += d.length > 0 ? d.length : 1;
    ++chars;
  }
  return chars;
}

// If marked text appeared while no caret was known, the first caret reported afterwards becomes
// the composition's start.
void CaretTracker::cursorMoved(Rect x11) {
  if (x11.origin == Point{} && x11.size == Size{}) return;
  // Clients report a caret of width 0; it is a line one unit wide.
  if (x11.size.width < 1) x11.size.width = 1;
  latest_ = x11;
  if (marked_ && !compositionStart_) compositionStart_ = x11;
}

// The start is taken only when marked text goes from hidden to shown. Repeated calls with true
// keep it, and false forgets it.
void CaretTracker::markedTextShown(bool shown) {
  if (shown && !marked_ && !latest_.isEmpty()) compositionStart_ = latest_;
  if (!shown) compositionStart_.reset();
  marked_ = shown;
}

Rect CaretTracker::caret() const {
  if (marked_ && compositionStart_) return *compositionStart_;
  return latest_;
}

// Separators get keys too, so each key's index matches the item's position in menu.items.
std::vector<MenuProperty> menuProperties(const Menu& menu) {
  std::vector<MenuProperty> out;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    out.push_back(MenuProperty{"menu." + std::to_string(i), item.separator ? std::string() : item.title,
                               item.separator});
  }
  return out;
}

// At most six digits are accepted, so the index cannot overflow. Bare "menu.", a non-digit, an
// index past the end, or a separator give null. For example, "menu.03" names item 3.
const MenuItem* menuItemForProperty(const Menu& menu, std::string_view key) {
  constexpr std::string_view prefix = "menu.";
  if (key.substr(0, prefix.size()) != prefix || key.size() == prefix.size() || key.size() > prefix.size() + 6) {
    return nullptr;
  }
  std::size_t index = 0;
  for (char c : key.substr(prefix.size())) {
    if (c < '0' || c > '9') return nullptr;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  if (index >= menu.items.size() || menu.items[index].separator) return nullptr;
  return &menu.items[index];
}

}  // namespace vorn::app::platform
