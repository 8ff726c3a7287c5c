// The input-method framework.
#include "platform/input_method.h"

#include <map>

#include "platform/bundle.h"
#include "platform/registry.h"

namespace vorn::app::platform {

namespace {

// A function-local static, so the table exists before its first use, even from another static
// initializer; std::less<> lets find() take a string_view without building a string.
std::map<std::string, InputControllerFactory, std::less<>>& controllerClasses() {
  static std::map<std::string, InputControllerFactory, std::less<>> classes;
  return classes;
}

}  // namespace

// The default wants key presses only; the sender is ignored.
std::uint64_t InputController::recognizedEvents(const std::shared_ptr<ClientObject>&) {
  return eventMask(EventType::keyDown);
}

// The server is held weakly: once it is gone, activation and deactivation reach nobody.
void InputController::activateServer(const std::shared_ptr<ClientObject>& sender) {
  if (auto s = server()) s->controllerDidActivate(*this, sender);
}

void InputController::deactivateServer(const std::shared_ptr<ClientObject>& sender) {
  if (auto s = server()) s->controllerDidDeactivate(*this, sender);
}

void InputController::commitComposition(const std::shared_ptr<ClientObject>&) {}

bool InputController::handle(const Event*, const std::shared_ptr<ClientObject>&) { return false; }

std::shared_ptr<Menu> InputController::menu() { return nullptr; }

bool InputController::performAction(std::string_view) { return false; }

// insert_or_assign makes a later registration under the same name replace the earlier factory.
void registerInputControllerClass(std::string name, InputControllerFactory factory) {
  controllerClasses().insert_or_assign(std::move(name), std::move(factory));
}

InputControllerFactory inputControllerClass(std::string_view name) {
  const auto& classes = controllerClasses();
  const auto it = classes.find(name);
  // Returns a copy of the factory; an empty function when nothing is registered under the name.
  return it == classes.end() ? InputControllerFactory{} : it->second;
}

// The class name is read from the bundle on every call; the result is null when the entry is
// missing, names no factory, or the factory itself returns null.
std::shared_ptr<InputController> makeInputController(std::weak_ptr<InputMethodServer> server,
                                                     const std::shared_ptr<ClientObject>& client) {
  const auto className = bundle().infoString(kInputControllerClassInfoKey);
  if (!className) return nullptr;
  const auto factory = inputControllerClass(*className);
  return factory ? factory(std::move(server), client) : nullptr;
}

}  // namespace vorn::app::platform
