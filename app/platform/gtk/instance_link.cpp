// The running vorn-input of a desktop session answers later ones over the D-Bus session bus.
#include "platform/gtk/instance_link.h"

#include <gio/gio.h>

namespace vorn::app::platform {

namespace {

// The introspection XML declares one interface with one method. interfaceInfo() parses it.
constexpr char kIntrospection[] =
    "<node><interface name='org.vorn.inputmethod.Instance'><method name='ShowPreferences'/></interface></node>";

GDBusNodeInfo* interfaceInfo() {
  // The XML is parsed on first use and kept for the life of the process. interfaces[0] is the only
  // interface it declares.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

}  // namespace

struct InstanceLink::Key {};

InstanceLink::InstanceLink(const Key&, std::function<void()> showPreferences)
    : showPreferences_(std::move(showPreferences)) {}

std::unique_ptr<InstanceLink> InstanceLink::publish(Role role, std::function<void()> showPreferences) {
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!connection) return nullptr;
  auto link = std::make_unique<InstanceLink>(Key{}, std::move(showPreferences));
  // The link keeps the session connection's reference and releases it in its destructor.
  link->connection_ = connection;
  // The vtable is static because GDBus keeps its address while the object is registered. The user
  // data is the link's raw pointer, so the link must outlive the registration, which the
  // destructor ends.
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
         GDBusMethodInvocation* invocation, gpointer self) {
        // Any other method name gets the standard UnknownMethod error.
        if (g_strcmp0(method, "ShowPreferences") != 0) {
          g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                     "no such method");
          return;
        }
        // The reply goes out before the callback runs, so the caller's synchronous wait ends even
        // while the window is being shown.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        auto* link = static_cast<InstanceLink*>(self);
        if (link->showPreferences_) link->showPreferences_();
      },
      nullptr, nullptr, {}};
  link->registration_ = g_dbus_connection_register_object(connection, kInstanceObjectPath,
                                                          interfaceInfo()->interfaces[0], &vtable, link.get(),
                                                          nullptr, nullptr);
  // An input method asks to replace the current owner and allows replacement itself. A
  // preferences-only process only allows replacement, so it yields to an input method that starts
  // later.
  const auto flags = role == Role::inputMethod
                         ? GBusNameOwnerFlags(G_BUS_NAME_OWNER_FLAGS_ALLOW_REPLACEMENT | G_BUS_NAME_OWNER_FLAGS_REPLACE)
                         : G_BUS_NAME_OWNER_FLAGS_ALLOW_REPLACEMENT;
  // The acquired and lost handlers flip owned_, so ownsName() follows the latest change.
  link->ownerId_ = g_bus_own_name_on_connection(
      connection, kInstanceBusName, flags,
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<InstanceLink*>(self)->owned_ = true; },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<InstanceLink*>(self)->owned_ = false; },
      link.get(), nullptr);
  return link;
}

InstanceLink::~InstanceLink() {
  if (ownerId_) g_bus_unown_name(ownerId_);
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (connection_) {
    // Flushing sends pending messages, such as the name release, before the last reference to the
    // connection is dropped.
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

bool InstanceLink::askToShowPreferences() {
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!connection) return false;
  GError* error = nullptr;
  // NO_AUTO_START stops D-Bus from launching a service for the name, and the timeout is 5000 ms.
  // Any error, including no owner, is discarded and gives false.
  GVariant* reply = g_dbus_connection_call_sync(connection, kInstanceBusName, kInstanceObjectPath, kInstanceInterface,
                                                "ShowPreferences", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
  g_object_unref(connection);
  if (error) g_error_free(error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace vorn::app::platform
