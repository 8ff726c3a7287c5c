// The input-method framework for tests.
#include "platform/headless/input_method.h"

#include <algorithm>

#include "platform/headless/text_client.h"

namespace vorn::app::platform {

// active_ is weak, so the server never keeps a controller alive; it stays empty when the
// controller is not owned by a shared_ptr.
void HeadlessInputMethodServer::controllerDidActivate(InputController& controller,
                                                      const std::shared_ptr<ClientObject>&) {
  log_.emplace_back("activate");
  active_ = controller.weak_from_this();
}

void HeadlessInputMethodServer::controllerDidDeactivate(InputController& controller,
                                                        const std::shared_ptr<ClientObject>&) {
  log_.emplace_back("deactivate");
  // Only the controller recorded as active clears it; deactivating any other leaves active_ as it
  // was.
  if (active_.lock().get() == &controller) active_.reset();
}

std::shared_ptr<InputController> HeadlessInputMethodServer::connect(const std::shared_ptr<ClientObject>& client) {
  // The controller is given a weak reference to this server, which therefore must be owned by a
  // shared_ptr, as openServer does; a null controller is returned without being recorded.
  auto controller = makeInputController(weak_from_this(), client);
  if (controller) connections_.push_back({client, controller});
  return controller;
}

void HeadlessInputMethodServer::disconnect(const std::shared_ptr<ClientObject>& client) {
  const auto it = std::find_if(connections_.begin(), connections_.end(),
                               [&](const Connection& c) { return c.client == client; });
  // Disconnecting an unknown client does nothing.
  if (it == connections_.end()) return;
  // Destroy the controller outside the list: its destructor may call back.
  const Connection gone = std::move(*it);
  connections_.erase(it);
}

// A linear search that returns the first connection for the client, so if a client connects twice,
// the earlier controller answers.
std::shared_ptr<InputController> HeadlessInputMethodServer::controllerFor(
    const std::shared_ptr<ClientObject>& client) const {
  for (const auto& c : connections_) {
    if (c.client == client) return c.controller;
  }
  return nullptr;
}

namespace {

// Only a recording client that commits marked text itself is told to keep it; any other client is
// left untouched.
void keepMarkedTextOf(const std::shared_ptr<ClientObject>& client) {
  if (auto recording = std::dynamic_pointer_cast<RecordingTextClient>(client);
      recording && recording->commitsMarkedTextItself()) {
    recording->keepMarkedText();
  }
}

}  // namespace

// Every call holds the controller for its whole length.
void HeadlessInputMethodServer::activate(const std::shared_ptr<ClientObject>& client) {
  // A client without a connection is ignored, here and in the calls below.
  if (auto c = controllerFor(client)) c->activateServer(client);
}

void HeadlessInputMethodServer::deactivate(const std::shared_ptr<ClientObject>& client) {
  if (auto c = controllerFor(client)) {
    // Marked before the controller's call, so the setting is already in effect while the
    // controller acts.
    keepMarkedTextOf(client);
    c->deactivateServer(client);
  }
}

void HeadlessInputMethodServer::commitComposition(const std::shared_ptr<ClientObject>& client) {
  if (auto c = controllerFor(client)) {
    keepMarkedTextOf(client);
    c->commitComposition(client);
  }
}

std::optional<bool> HeadlessInputMethodServer::deliver(const std::shared_ptr<ClientObject>& client,
                                                       const Event& event) {
  auto c = controllerFor(client);
  // Without a controller, or when the controller's recognized mask excludes the event's type,
  // handle is never called and the answer is nothing.
  if (!c || (c->recognizedEvents(client) & eventMask(event.type)) == 0) return std::nullopt;
  return c->handle(&event, client);
}

std::shared_ptr<Menu> HeadlessInputMethodServer::menu(const std::shared_ptr<ClientObject>& client) {
  auto c = controllerFor(client);
  return c ? c->menu() : nullptr;
}

std::shared_ptr<InputMethodServer> HeadlessInputMethodKit::openServer(const std::string& name,
                                                                     const std::string& bundleIdentifier) {
  // When refusing, no server is made or recorded.
  if (refuse_) return nullptr;
  auto server = std::make_shared<HeadlessInputMethodServer>(name, bundleIdentifier);
  // The kit holds each server weakly; the caller's pointer is what keeps it alive.
  servers_.push_back(server);
  return server;
}

std::shared_ptr<HeadlessInputMethodServer> HeadlessInputMethodKit::lastServer() const {
  // Null when no server was opened or when the newest has been released, even if older servers are
  // still alive.
  return servers_.empty() ? nullptr : servers_.back().lock();
}

}  // namespace vorn::app::platform
