// The system's input sources on an IBus desktop.
#include "platform/gtk/ibus_sources.h"

#include <gio/gio.h>
#include <ibus.h>

#include <algorithm>
#include <vector>

#include "platform/bundle.h"
#include "platform/files.h"
#include "platform/gtk/ibus_component.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace vorn::app::platform {

namespace {

namespace property = input_source_property;

// The schema id of IBus's general settings. ibusSettings() looks it up before opening it, because
// GLib aborts the process when g_settings_new is given a schema that is not installed.
constexpr char kSettingsSchema[] = "org.freedesktop.ibus.general";
// This string-array key lists the engine names the daemon preloads. enabledEngines() reads it and
// enableInputSource() writes it.
constexpr char kPreloadKey[] = "preload-engines";

class IBusSource final : public InputSource {
 public:
  explicit IBusSource(std::map<std::string, InputSourceValue, std::less<>> properties)
      : properties_(std::move(properties)) {}
  // A missing key gives nothing rather than a default. The map's transparent comparator lets a
  // string_view be looked up without building a std::string.
  std::optional<InputSourceValue> property(std::string_view key) const override {
    const auto it = properties_.find(key);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, InputSourceValue, std::less<>> properties_;
};

// A connection to the daemon, or null.
IBusBus* connect() {
  // ibus_init runs on every connection attempt. A bus object is returned only when it reports a
  // live connection; an unconnected one is released here, so callers unref only what they receive.
  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (bus && ibus_bus_is_connected(bus)) return bus;
  if (bus) g_object_unref(bus);
  return nullptr;
}

// IBus's saved settings, when their schema is installed.
GSettings* ibusSettings() {
  // The recursive lookup (TRUE) also finds schemas from parent sources. The schema reference only
  // serves as a presence check and is dropped before the settings object is made.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSettingsSchema, TRUE) : nullptr;
  if (!schema) return nullptr;
  g_settings_schema_unref(schema);
  return g_settings_new(kSettingsSchema);
}

// The engines to preload: the saved list where there is one, else what
// this process enabled.
std::vector<std::string>& enabledHere() {
  // The list lives for the whole process, so engines enabled here stay listed even when no
  // settings schema can save them.
  static std::vector<std::string> names;
  return names;
}

std::vector<std::string> enabledEngines() {
  // The result starts with this process's list and appends saved names that are not already there.
  // For example, {vorn} here and {xkb:us, vorn} saved give {vorn, xkb:us}.
  std::vector<std::string> names = enabledHere();
  if (GSettings* settings = ibusSettings()) {
    gchar** saved = g_settings_get_strv(settings, kPreloadKey);
    for (gchar** s = saved; s && *s; ++s) {
      if (std::find(names.begin(), names.end(), *s) == names.end()) names.emplace_back(*s);
    }
    // The strv and the settings object belong to this function and are freed once the names are
    // copied.
    g_strfreev(saved);
    g_object_unref(settings);
  }
  return names;
}

// The registry cache of the user's IBus daemon.
std::filesystem::path userRegistryCachePath() {
  return std::filesystem::path(g_get_user_cache_dir()) / "ibus" / "bus" / "registry";
}

// Waits for the restarted daemon to answer; false after five seconds.
bool awaitDaemon() {
  // Two hundred tries 25 ms apart make the five seconds. Each try opens a fresh connection, since
  // the old daemon exited.
  for (int i = 0; i < 200; ++i) {
    g_usleep(25000);
    if (IBusBus* bus = connect()) {
      GList* engines = ibus_bus_list_engines(bus);
      // The daemon counts as answering only once it lists at least one engine; an empty list keeps
      // the wait going.
      const bool answered = engines != nullptr;
      g_list_free_full(engines, g_object_unref);
      g_object_unref(bus);
      if (answered) return true;
    }
  }
  return false;
}

}  // namespace

void selectEngineWhenNoneIsCurrent(const std::string& engineName) {
  IBusBus* bus = connect();
  if (!bus) return;
  struct Request {
    IBusBus* bus;
    std::string engineName;
  };
  // The Request carries the bus reference and a copy of the name into the callback, which owns the
  // Request and deletes it.
  auto* request = new Request{bus, engineName};
  ibus_bus_get_global_engine_async(
      bus, -1, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* request = static_cast<Request*>(data);
        IBusEngineDesc* current = ibus_bus_get_global_engine_async_finish(request->bus, result, nullptr);
        // When an engine is already current it stays, and only its descriptor is released.
        if (current) {
          g_object_unref(current);
        } else {
          ibus_bus_set_global_engine_async(
              request->bus, request->engineName.c_str(), -1, nullptr,
              [](GObject* bus, GAsyncResult* result, gpointer) {
                (void)ibus_bus_set_global_engine_async_finish(IBUS_BUS(bus), result, nullptr);
                g_object_unref(bus);
              },
              nullptr);
          request->bus = nullptr;  // the second call's callback releases it
        }
        // When no second call was made, the reference taken by connect() ends here.
        if (request->bus) g_object_unref(request->bus);
        delete request;
      },
      request);
}

OSStatus IBusInputSourceRegistry::registerInputSource(const std::filesystem::path&) {
  std::string identifier = bundle().identifier();
  const IBusEngineInfo info = vornEngineInfo(identifier, executable_);
  if (const std::error_code ec = installComponentFile(files(), userComponentDirectory(paths().userDataDirectory()), info)) {
    // The error value becomes a negative status of at least magnitude 1. Errno 13 gives -13, and a
    // value of 0 or below gives -1.
    return -std::max(1, ec.value());
  }
  if (IBusBus* bus = connect()) {
    // The daemon reads component files when it starts, unless its registry
    // cache looks current: a cache written before the user's component
    // folder existed never notices the folder. Without the cache the
    // restarted daemon reads every component folder afresh (and writes a
    // new cache).
    (void)files().removeItem(userRegistryCachePath());
    // TRUE asks the daemon to restart rather than quit. The outcome of awaitDaemon() does not
    // change the status returned.
    ibus_bus_exit(bus, TRUE);
    g_object_unref(bus);
    awaitDaemon();
  }
  return noErr;
}

std::optional<InputSourceList> IBusInputSourceRegistry::createInputSourceList(
    const std::map<std::string, InputSourceValue>& filter, bool includeAllInstalled) {
  IBusBus* bus = connect();
  if (!bus) return std::nullopt;
  const std::string identifier = bundle().identifier();
  // Only the engine whose name matches ours carries the bundle identifier; every other engine gets
  // an empty bundleID.
  const IBusEngineInfo ours = vornEngineInfo(identifier, executable_);
  const std::vector<std::string> enabled = enabledEngines();
  InputSourceList list;
  GList* engines = ibus_bus_list_engines(bus);
  for (GList* e = engines; e; e = e->next) {
    auto* desc = IBUS_ENGINE_DESC(e->data);
    const std::string name = ibus_engine_desc_get_name(desc);
    const bool isEnabled = std::find(enabled.begin(), enabled.end(), name) != enabled.end();
    std::map<std::string, InputSourceValue, std::less<>> properties{
        {property::bundleID, name == ours.engineName ? identifier : std::string()},
        {property::inputSourceID, name},
        {property::inputModeID, std::string()},
        {property::isEnabled, isEnabled},
    };
    // A source matches when every filter entry names one of the four properties with an equal
    // value. An empty filter matches every source, and any other key excludes them all.
    const bool matches = std::all_of(filter.begin(), filter.end(), [&](const auto& entry) {
      const auto it = properties.find(entry.first);
      return it != properties.end() && it->second == entry.second;
    });
    // Engines that are not enabled are listed only when includeAllInstalled is set.
    if (matches && (includeAllInstalled || isEnabled)) list.push_back(std::make_shared<IBusSource>(std::move(properties)));
  }
  g_list_free_full(engines, g_object_unref);
  g_object_unref(bus);
  return list;
}

OSStatus IBusInputSourceRegistry::enableInputSource(InputSource& source) {
  const auto id = source.property(property::inputSourceID);
  // The identifier must be a non-empty string. Any other value type gives -1 before the daemon is
  // contacted.
  const std::string* name = id ? std::get_if<std::string>(&*id) : nullptr;
  if (!name || name->empty()) return -1;
  IBusBus* bus = connect();
  if (!bus) return -1;
  std::vector<std::string> names = enabledEngines();
  if (std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
  // The name also joins the process-wide list, without duplicates, so later calls keep it even
  // where no settings can be saved.
  if (std::find(enabledHere().begin(), enabledHere().end(), *name) == enabledHere().end()) enabledHere().push_back(*name);
  std::vector<const gchar*> strv;
  for (const std::string& n : names) strv.push_back(n.c_str());
  // The null-terminated pointer array is the strv form both GSettings and IBus take. It points
  // into `names`, which stays unchanged while the array is used.
  strv.push_back(nullptr);
  if (GSettings* settings = ibusSettings()) {
    g_settings_set_strv(settings, kPreloadKey, strv.data());
    // The sync flushes the saved list before the daemon is told to preload.
    g_settings_sync();
    g_object_unref(settings);
  }
  // The status reflects only the daemon's preload call; saving the settings does not affect it.
  const bool ok = ibus_bus_preload_engines(bus, strv.data()) != FALSE;
  g_object_unref(bus);
  return ok ? noErr : -1;
}

}  // namespace vorn::app::platform
