// The input-method framework: a server that text-editing clients connect
// to, and one input controller per client connection.
//
// The application opens one server (InputMethodKit::openServer) under its
// connection name. For every client that connects, the server creates a
// controller of the class named by the bundle's information entry
// "InputMethodServerControllerClass", from the factory registered under
// that name (registerInputControllerClass). The server then calls the
// controller's hooks on the main thread:
//
//   activateServer(sender)     the client gained focus with this input method
//   deactivateServer(sender)   it lost focus, or the user chose another one
//   commitComposition(sender)  the client asks for the composition to end
//   recognizedEvents(sender)   which event types the controller wants
//   handle(event, sender)      one event of those types; true when consumed
//   menu()                     the input-source menu, built when it is shown
//
// `sender` is the client of the call (or null when the platform has none to
// give). Controllers live in shared_ptr (the registered factory makes them
// so; they hand out weak references to themselves, as menu targets and
// callbacks). A controller is destroyed when its client disconnects; it
// must not be destroyed by its own hooks, and the server keeps it alive
// while one of them runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/menu.h"
#include "platform/text_input.h"

namespace vorn::app::platform {

class InputMethodServer;

// The information entry naming the controller class.
inline constexpr char kInputControllerClassInfoKey[] = "InputMethodServerControllerClass";

// The base of every input controller. The default hooks do what a
// controller that wants nothing does: key presses only, nothing consumed,
// no menu.
class InputController : public ActionTarget, public std::enable_shared_from_this<InputController> {
 public:
  InputController(std::weak_ptr<InputMethodServer> server, const std::shared_ptr<ClientObject>& client)
      : server_(std::move(server)), client_(client) {}
  ~InputController() override = default;
  InputController(const InputController&) = delete;
  InputController& operator=(const InputController&) = delete;

  // The event types to deliver, as a mask of eventMask() bits. Key presses
  // by default.
  virtual std::uint64_t recognizedEvents(const std::shared_ptr<ClientObject>& sender);
  // The base activation and deactivation tell the server which controller
  // is in front (it routes its own requests there); subclasses that
  // override them call these unless they manage that themselves.
  virtual void activateServer(const std::shared_ptr<ClientObject>& sender);
  virtual void deactivateServer(const std::shared_ptr<ClientObject>& sender);
  virtual void commitComposition(const std::shared_ptr<ClientObject>& sender);
  // One event, or null when the platform has none; true when consumed (the
  // client then does not see it).
  virtual bool handle(const Event* event, const std::shared_ptr<ClientObject>& sender);
  // The menu to show now; null for none.
  virtual std::shared_ptr<Menu> menu();
  // The input mode in one or two characters, for a panel's indicator (what
  // the engine is typing now); none when the controller has no modes.
  virtual std::optional<std::string> modeIndicator() { return std::nullopt; }
  // Switches to the other input mode, as asked from the panel's indicator.
  virtual void toggleMode() {}
  bool performAction(std::string_view action) override;

  std::shared_ptr<InputMethodServer> server() const { return server_.lock(); }
  // The client the controller was made for, while it is connected.
  std::shared_ptr<ClientObject> client() const { return client_.lock(); }

 private:
  std::weak_ptr<InputMethodServer> server_;
  std::weak_ptr<ClientObject> client_;
};

class InputMethodServer {
 public:
  virtual ~InputMethodServer() = default;

  virtual std::string name() const = 0;
  virtual std::string bundleIdentifier() const = 0;

  // From the base controller's activateServer / deactivateServer.
  virtual void controllerDidActivate(InputController& controller, const std::shared_ptr<ClientObject>& sender) = 0;
  virtual void controllerDidDeactivate(InputController& controller, const std::shared_ptr<ClientObject>& sender) = 0;
};

// Opens servers; the registry holds one.
class InputMethodKit {
 public:
  virtual ~InputMethodKit() = default;
  // A server under the connection `name` for the bundle `bundleIdentifier`;
  // null when it cannot be opened. The caller keeps it open by holding it.
  virtual std::shared_ptr<InputMethodServer> openServer(const std::string& name,
                                                        const std::string& bundleIdentifier) = 0;
};

// Controller classes by name, as the server finds them.
using InputControllerFactory = std::function<std::shared_ptr<InputController>(
    std::weak_ptr<InputMethodServer> server, const std::shared_ptr<ClientObject>& client)>;
// Registers (or replaces) the class `name`.
void registerInputControllerClass(std::string name, InputControllerFactory factory);
// The factory registered under `name`, or null.
InputControllerFactory inputControllerClass(std::string_view name);
// A new controller of the class the bundle names, or null when the entry is
// missing or names no registered class.
std::shared_ptr<InputController> makeInputController(std::weak_ptr<InputMethodServer> server,
                                                     const std::shared_ptr<ClientObject>& client);

}  // namespace vorn::app::platform
