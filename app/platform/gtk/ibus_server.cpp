// The IBus engine: key events, focus and properties passed to the input controller.
#include "platform/gtk/ibus_server.h"

#include <gdk/gdk.h>
#include <ibus.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/application.h"
#include "platform/gtk/ibus_arguments.h"
#include "platform/gtk/ibus_client.h"
#include "platform/gtk/ibus_keys.h"
#include "platform/gtk/screens.h"
#include "platform/posix/process.h"
#include "platform/registry.h"
#include "platform/text_input.h"
#include "platform/unicode_text.h"

namespace vorn::app::platform {

namespace {

std::weak_ptr<IBusInputMethodServer>& currentServer() {
  static std::weak_ptr<IBusInputMethodServer> server;
  return server;
}

// The client proxy of one input context: what the controller writes goes
// to the context as IBus commits and preedit updates.
//
// The preedit is shown for committing (IBUS_ENGINE_PREEDIT_COMMIT): when the
// focus leaves the input context and when the engine is switched off, IBus
// itself (the client's input-method module, or the daemon) turns the
// preedit into text of the context that shows it. Text the engine committed
// at that point would come after IBus had moved the engine on to the next
// context, and land there. A GTK 3 client commits the preedit itself also
// before it resets the context for a click into its text (GTK 4 before
// every reset); then an engine's commit would come twice. So while IBus
// takes the preedit, the proxy says the client keeps its marked text, and
// the controller only ends its composition.
class IBusTextClient final : public TextInputClient {
 public:
  explicit IBusTextClient(IBusEngine* engine) : engine_(engine) {}

  void detach() { engine_ = nullptr; }
  void setProgram(std::string program) { program_ = std::move(program); }
  void cursorMoved(Rect x11) { caret_.cursorMoved(x11); }
  void beginKey() {
    keyStart_ = g_get_monotonic_time();
    keyArrival_ = g_get_real_time();
    updateElapsed_ = -1;
  }
  // After the key is handled: its sample, if it caused an update.
  void endKey() {
    if (keyStart_ != 0 && updateElapsed_ >= 0) {
      if (auto server = currentServer().lock()) {
        server->recordLatency(updateElapsed_, keyArrival_, g_get_monotonic_time() - keyStart_);
      }
    }
    keyStart_ = 0;
  }

  void insertText(const std::string& text, TextRange) override {
    if (!engine_) return;
    if (preeditShown_) clearPreedit();
    if (!text.empty()) ibus_engine_commit_text(engine_, ibus_text_new_from_string(text.c_str()));
    noteUpdate();
  }

  void setMarkedText(const std::string& text, TextRange selectionRange, TextRange) override {
    if (!engine_) return;
    if (text.empty()) {
      clearPreedit();
    } else {
      const std::string valid = text::replacingInvalidUtf8(text);
      IBusText* t = ibus_text_new_from_string(valid.c_str());
      const guint length = ibus_text_get_length(t);
      ibus_text_append_attribute(t, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0, length);
      const std::int64_t caret = selectionRange.location == TextRange::notFound ? 0 : selectionRange.location;
      ibus_engine_update_preedit_text_with_mode(engine_, t, std::min<guint>(length, charactersInUtf16Prefix(valid, caret)),
                                                TRUE, IBUS_ENGINE_PREEDIT_COMMIT);
      preeditShown_ = true;
      caret_.markedTextShown(true);
    }
    noteUpdate();
  }

  Rect lineHeightRectangle(std::int64_t) override {
    const Rect caret = caret_.caret();
    if (caret.isEmpty()) return Rect::zero();
    return currentDesktopGeometry().toGlobal(caret);
  }

  std::optional<std::string> bundleIdentifier() override {
    if (program_.empty()) return std::nullopt;
    return program_;
  }

  bool commitsMarkedTextItself() override { return ibusTakesPreedit_; }
  void setIBusTakesPreedit(bool takes) { ibusTakesPreedit_ = takes; }
  bool preeditShown() const { return preeditShown_; }
  // IBus has taken the preedit: it is no longer shown. With `clear`, the
  // context is told so too, for a client that kept it on screen.
  void preeditTaken(bool clear) {
    if (clear && preeditShown_ && engine_) {
      clearPreedit();
      return;
    }
    preeditShown_ = false;
    caret_.markedTextShown(false);
  }

 private:
  void clearPreedit() {
    ibus_engine_update_preedit_text(engine_, ibus_text_new_from_string(""), 0, FALSE);
    preeditShown_ = false;
    caret_.markedTextShown(false);
  }
  void noteUpdate() {
    if (keyStart_ != 0 && updateElapsed_ < 0) updateElapsed_ = g_get_monotonic_time() - keyStart_;
  }

  IBusEngine* engine_;
  std::string program_;
  CaretTracker caret_;
  bool preeditShown_ = false;
  bool ibusTakesPreedit_ = false;
  std::int64_t keyStart_ = 0;
  std::int64_t keyArrival_ = 0;
  std::int64_t updateElapsed_ = -1;
};

// What an engine object carries on the C++ side.
struct EngineGlue {
  std::shared_ptr<IBusTextClient> client;
  std::shared_ptr<InputController> controller;
  std::vector<MenuProperty> registered;
  std::optional<std::string> registeredMode;
};

struct VornEngine {
  IBusEngine parent;
  EngineGlue* glue;
};
struct VornEngineClass {
  IBusEngineClass parent;
};

IBusEngineClass* parentClass = nullptr;

EngineGlue* glueOf(IBusEngine* engine) { return reinterpret_cast<VornEngine*>(engine)->glue; }

// The input mode as a property under the key IBus's panels read for an
// engine's mode indicator: its label and symbol are the mode's character.
constexpr char kModePropertyKey[] = "InputMode";
// The submenu that holds the controller's menu.
constexpr char kMenuPropertyKey[] = "Menu";

IBusProperty* newModeProperty(const std::string& mode) {
  IBusProperty* property =
      ibus_property_new(kModePropertyKey, PROP_TYPE_NORMAL, ibus_text_new_from_string(mode.c_str()), nullptr,
                        ibus_text_new_from_string(mode == "英" ? "英文模式 (Shift)" : "中文模式 (Shift)"), TRUE, TRUE,
                        PROP_STATE_UNCHECKED, nullptr);
  ibus_property_set_symbol(property, ibus_text_new_from_string(mode.c_str()));
  return property;
}

// The controller's mode and menu as the engine's property list: the mode
// first, then the menu's items in a submenu. The whole list is sent again when the menu
// changed; a change of the mode alone updates that one property.
void refreshProperties(IBusEngine* engine, EngineGlue& glue) {
  if (!glue.controller) return;
  const std::shared_ptr<Menu> menu = glue.controller->menu();
  const std::optional<std::string> mode = glue.controller->modeIndicator();
  const std::vector<MenuProperty> properties = menu ? menuProperties(*menu) : std::vector<MenuProperty>{};
  const auto same = [](const MenuProperty& a, const MenuProperty& b) {
    return a.key == b.key && a.label == b.label && a.separator == b.separator;
  };
  const bool menuSame =
      std::equal(properties.begin(), properties.end(), glue.registered.begin(), glue.registered.end(), same);
  if (menuSame && mode == glue.registeredMode) return;
  if (menuSame && mode && glue.registeredMode) {
    IBusProperty* property = newModeProperty(*mode);
    g_object_ref_sink(property);
    ibus_engine_update_property(engine, property);
    g_object_unref(property);
    glue.registeredMode = mode;
    return;
  }
  // The menu's items as one submenu, so that a panel shows the mode and
  // one menu button (a tray's menu: the mode and one submenu).
  IBusPropList* items = ibus_prop_list_new();
  for (const MenuProperty& p : properties) {
    ibus_prop_list_append(items, ibus_property_new(p.key.c_str(), p.separator ? PROP_TYPE_SEPARATOR : PROP_TYPE_NORMAL,
                                                   ibus_text_new_from_string(p.label.c_str()), nullptr, nullptr, TRUE,
                                                   TRUE, PROP_STATE_UNCHECKED, nullptr));
  }
  IBusPropList* list = ibus_prop_list_new();
  g_object_ref_sink(list);
  if (mode) ibus_prop_list_append(list, newModeProperty(*mode));
  const char* title = menu && !menu->title.empty() ? menu->title.c_str() : "Vorn";
  ibus_prop_list_append(list, ibus_property_new(kMenuPropertyKey, PROP_TYPE_MENU, ibus_text_new_from_string(title),
                                                "preferences-system", ibus_text_new_from_string(title), TRUE, TRUE,
                                                PROP_STATE_UNCHECKED, items));
  ibus_engine_register_properties(engine, list);
  g_object_unref(list);
  glue.registered = properties;
  glue.registeredMode = mode;
}

// The key's symbol with no modifier, from the display's keymap.
guint unmodifiedKeyval(guint keycode) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 0;
  guint keyval = 0;
  if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), keycode + 8, GdkModifierType(0), 0,
                                           &keyval, nullptr, nullptr, nullptr)) {
    return 0;
  }
  return keyval;
}

gboolean processKeyEvent(IBusEngine* engine, guint keyval, guint keycode, guint state) {
  EngineGlue* glue = glueOf(engine);
  if (!glue || !glue->controller) return FALSE;
  const std::optional<Event> event = platformEventFromIBus(
      IBusKeyInput{keyval, keycode, state, unmodifiedKeyval(keycode)}, static_cast<double>(g_get_monotonic_time()) / 1e6);
  if (!event) return FALSE;
  // The controller may be released by what it does: hold it.
  const std::shared_ptr<InputController> controller = glue->controller;
  const std::shared_ptr<IBusTextClient> client = glue->client;
  if ((controller->recognizedEvents(client) & eventMask(event->type)) == 0) return FALSE;
  client->beginKey();
  const bool consumed = controller->handle(&*event, client);
  // A key press let through while text is composed goes to the client,
  // which may reset the context for it (GTK 3 does for a move of its caret
  // or selection) without committing the preedit itself: the composition
  // goes into the client first, so that the key acts after it.
  if (!consumed && event->type == EventType::keyDown && client->preeditShown()) controller->commitComposition(client);
  client->endKey();
  if (EngineGlue* g = glueOf(engine)) refreshProperties(engine, *g);
  return consumed ? TRUE : FALSE;
}

void activate(IBusEngine* engine, const char* clientName) {
  EngineGlue* glue = glueOf(engine);
  if (!glue || !glue->controller) return;
  if (clientName) glue->client->setProgram(clientIdentityOnThisDesktop(programNameFromIBusClient(clientName)));
  const std::shared_ptr<InputController> controller = glue->controller;
  controller->activateServer(glue->client);
  refreshProperties(engine, *glue);
}

// The composition ended where IBus takes the preedit: `end` is the
// controller's deactivation or commit request.
void endTakenComposition(IBusEngine* engine,
                         void (InputController::*end)(const std::shared_ptr<ClientObject>&), bool clear) {
  EngineGlue* glue = glueOf(engine);
  if (!glue || !glue->controller) return;
  const std::shared_ptr<InputController> controller = glue->controller;
  const std::shared_ptr<IBusTextClient> client = glue->client;
  client->setIBusTakesPreedit(true);
  ((*controller).*end)(client);
  client->setIBusTakesPreedit(false);
  client->preeditTaken(clear);
}

void deactivate(IBusEngine* engine) { endTakenComposition(engine, &InputController::deactivateServer, false); }

void focusIn(IBusEngine* engine) { activate(engine, nullptr); }
void focusInId(IBusEngine* engine, const gchar*, const gchar* client) { activate(engine, client ? client : ""); }
void focusOut(IBusEngine* engine) { deactivate(engine); }
void focusOutId(IBusEngine* engine, const gchar*) { deactivate(engine); }

// A reset that the client did not precede with a commit of its own (an
// application changing the text while it is composed) leaves the preedit
// on screen: it is cleared, so that it goes now rather than at the next key.
void reset(IBusEngine* engine) { endTakenComposition(engine, &InputController::commitComposition, true); }

void setCursorLocation(IBusEngine* engine, gint x, gint y, gint w, gint h) {
  if (EngineGlue* glue = glueOf(engine)) glue->client->cursorMoved(Rect(x, y, w, h));
}

void propertyActivate(IBusEngine* engine, const gchar* name, guint) {
  EngineGlue* glue = glueOf(engine);
  if (!glue || !glue->controller || !name) return;
  const std::shared_ptr<InputController> controller = glue->controller;
  if (std::string_view(name) == kModePropertyKey) {
    controller->toggleMode();
  } else if (const std::shared_ptr<Menu> menu = controller->menu()) {
    if (const MenuItem* item = menuItemForProperty(*menu, name)) item->perform();
  }
  if (EngineGlue* g = glueOf(engine)) refreshProperties(engine, *g);
}

void destroyEngine(IBusObject* object) {
  auto* self = reinterpret_cast<VornEngine*>(object);
  if (EngineGlue* glue = self->glue) {
    self->glue = nullptr;
    glue->client->detach();
    // The controller goes with its input context; it may still write to
    // the (now detached) client while it ends.
    delete glue;
  }
  IBUS_OBJECT_CLASS(parentClass)->destroy(object);
}

// Refuses (AccessDenied) a call from anyone but the IBus daemon: any
// client of the bus could otherwise destroy the engine or its factory, or
// feed the engine keys. True when the call may go on.
bool acceptOnlyFromDaemon(const gchar* sender, const gchar* methodName, GDBusMethodInvocation* invocation) {
  const std::shared_ptr<IBusInputMethodServer> server = currentServer().lock();
  if (engineCallFromDaemon(sender, server ? server->daemonName() : std::string())) return true;
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                                        "%s is taken only from the IBus daemon", methodName ? methodName : "");
  return false;
}

// Calls whose arguments libibus could not read safely are refused before
// it reads them, and calls from anyone but the IBus daemon after that.
void serviceMethodCall(IBusService* service, GDBusConnection* connection, const gchar* sender,
                       const gchar* objectPath, const gchar* interfaceName, const gchar* methodName,
                       GVariant* parameters, GDBusMethodInvocation* invocation) {
  if (!engineCallArgumentsAcceptable(methodName ? methodName : "", parameters)) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "malformed arguments of %s", methodName ? methodName : "");
    return;
  }
  if (!acceptOnlyFromDaemon(sender, methodName, invocation)) return;
  IBUS_SERVICE_CLASS(parentClass)
      ->service_method_call(service, connection, sender, objectPath, interfaceName, methodName, parameters,
                            invocation);
}

void engineClassInit(gpointer klass, gpointer) {
  parentClass = IBUS_ENGINE_CLASS(g_type_class_peek_parent(klass));
  IBusEngineClass* engine = IBUS_ENGINE_CLASS(klass);
  engine->process_key_event = processKeyEvent;
  engine->focus_in = focusIn;
  engine->focus_out = focusOut;
  engine->focus_in_id = focusInId;
  engine->focus_out_id = focusOutId;
  engine->reset = reset;
  engine->disable = focusOut;
  engine->set_cursor_location = setCursorLocation;
  engine->property_activate = propertyActivate;
  IBUS_OBJECT_CLASS(klass)->destroy = destroyEngine;
  IBUS_SERVICE_CLASS(klass)->service_method_call = serviceMethodCall;
}

void engineInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<VornEngine*>(instance);
  auto* glue = new EngineGlue;
  glue->client = std::make_shared<IBusTextClient>(IBUS_ENGINE(instance));
  if (auto server = currentServer().lock()) glue->controller = makeInputController(server, glue->client);
  self->glue = glue;
}

GType engineType() {
  static const GType type = g_type_register_static_simple(IBUS_TYPE_ENGINE, "VornIBusEngine", sizeof(VornEngineClass),
                                                          engineClassInit, sizeof(VornEngine), engineInit, GTypeFlags(0));
  return type;
}

// The factory, which takes calls only from the IBus daemon too.
struct VornFactory {
  IBusFactory parent;
};
struct VornFactoryClass {
  IBusFactoryClass parent;
};

IBusServiceClass* factoryParentClass = nullptr;

void factoryMethodCall(IBusService* service, GDBusConnection* connection, const gchar* sender,
                       const gchar* objectPath, const gchar* interfaceName, const gchar* methodName,
                       GVariant* parameters, GDBusMethodInvocation* invocation) {
  if (!acceptOnlyFromDaemon(sender, methodName, invocation)) return;
  factoryParentClass->service_method_call(service, connection, sender, objectPath, interfaceName, methodName,
                                          parameters, invocation);
}

void factoryClassInit(gpointer klass, gpointer) {
  factoryParentClass = IBUS_SERVICE_CLASS(g_type_class_peek_parent(klass));
  IBUS_SERVICE_CLASS(klass)->service_method_call = factoryMethodCall;
}

GType factoryType() {
  static const GType type = g_type_register_static_simple(IBUS_TYPE_FACTORY, "VornIBusFactory",
                                                          sizeof(VornFactoryClass), factoryClassInit,
                                                          sizeof(VornFactory), nullptr, GTypeFlags(0));
  return type;
}

// The factory's own way of making engines cannot ask for the client's name
// on focus; this one does.
IBusEngine* createEngine(IBusFactory* factory, const gchar* engineName, gpointer) {
  static unsigned serial = 0;
  const std::string path = "/org/freedesktop/IBus/Engine/Vorn/" + std::to_string(++serial);
  return IBUS_ENGINE(g_object_new(engineType(), "engine-name", engineName, "object-path", path.c_str(), "connection",
                                  ibus_service_get_connection(IBUS_SERVICE(factory)), "has-focus-id", TRUE, nullptr));
}

void busDisconnected(IBusBus*, gpointer) {
  // Without the daemon there is nothing to serve.
  if (installed().application) application().terminate();
}

}  // namespace

struct IBusInputMethodServer::Key {};

IBusInputMethodServer::IBusInputMethodServer(const Key&, std::string name, IBusEngineInfo info)
    : name_(std::move(name)), info_(std::move(info)) {
  if (auto log = environmentVariable("VORN_IBUS_LATENCY_LOG"); log && !log->empty()) {
    latencyLog_ = std::fopen(log->c_str(), "a");
  }
}

IBusInputMethodServer::~IBusInputMethodServer() {
  if (latencyLog_) std::fclose(latencyLog_);
  if (factory_) g_object_unref(factory_);
  if (bus_) {
    g_signal_handlers_disconnect_by_func(bus_, reinterpret_cast<gpointer>(&busDisconnected), nullptr);
    g_object_unref(bus_);
  }
}

bool IBusInputMethodServer::open(bool launchedByDaemon) {
  ibus_init();
  bus_ = ibus_bus_new();
  if (!bus_ || !ibus_bus_is_connected(bus_)) return false;
  g_signal_connect(bus_, "disconnected", G_CALLBACK(&busDisconnected), nullptr);
  if (gchar* owner = ibus_bus_get_name_owner(bus_, IBUS_SERVICE_IBUS)) {
    daemonName_ = owner;
    g_free(owner);
  }
  factory_ = IBUS_FACTORY(g_object_new(factoryType(), "object-path", IBUS_PATH_FACTORY, "connection",
                                       ibus_bus_get_connection(bus_), nullptr));
  g_object_ref_sink(factory_);
  g_signal_connect(factory_, "create-engine", G_CALLBACK(&createEngine), nullptr);
  ibus_factory_add_engine(factory_, info_.engineName.c_str(), engineType());
  currentServer() = weak_from_this();
  if (launchedByDaemon) return ibus_bus_request_name(bus_, info_.componentName.c_str(), 0) != 0;
  IBusComponent* component = newIBusComponent(info_);
  g_object_ref_sink(component);
  const bool ok = ibus_bus_register_component(bus_, component) != FALSE;
  g_object_unref(component);
  return ok;
}

void IBusInputMethodServer::controllerDidActivate(InputController& controller, const std::shared_ptr<ClientObject>&) {
  active_ = controller.weak_from_this();
}

void IBusInputMethodServer::controllerDidDeactivate(InputController& controller,
                                                    const std::shared_ptr<ClientObject>&) {
  if (active_.lock().get() == &controller) active_.reset();
}

void IBusInputMethodServer::recordLatency(std::int64_t microseconds, std::int64_t arrival, std::int64_t handling) {
  // Written after the time is taken, so the writing is not measured.
  if (!latencyLog_) return;
  std::fprintf(latencyLog_, "%lld %lld %lld\n", static_cast<long long>(microseconds), static_cast<long long>(arrival),
               static_cast<long long>(handling));
  std::fflush(latencyLog_);
}

std::shared_ptr<InputMethodServer> IBusInputMethodKit::openServer(const std::string& name,
                                                                 const std::string& bundleIdentifier) {
  auto server = std::make_shared<IBusInputMethodServer>(IBusInputMethodServer::Key{}, name,
                                                        vornEngineInfo(bundleIdentifier, executable_));
  if (!server->open(launchedByDaemon_)) return nullptr;
  return server;
}

}  // namespace vorn::app::platform
