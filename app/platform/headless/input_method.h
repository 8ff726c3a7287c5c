// The input-method framework for tests: the test connects clients, moves
// the focus and delivers events; each server makes its controllers from the
// installed bundle's controller class, as the real one does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_method.h"

namespace vorn::app::platform {

class HeadlessInputMethodServer final : public InputMethodServer,
                                        public std::enable_shared_from_this<HeadlessInputMethodServer> {
 public:
  HeadlessInputMethodServer(std::string name, std::string bundleIdentifier)
      : name_(std::move(name)), bundleIdentifier_(std::move(bundleIdentifier)) {}

  std::string name() const override { return name_; }
  std::string bundleIdentifier() const override { return bundleIdentifier_; }
  void controllerDidActivate(InputController& controller, const std::shared_ptr<ClientObject>& sender) override;
  void controllerDidDeactivate(InputController& controller, const std::shared_ptr<ClientObject>& sender) override;

  // A client connects: a new controller of the bundle's class, or null
  // when there is no such class.
  std::shared_ptr<InputController> connect(const std::shared_ptr<ClientObject>& client);
  // The client goes away: its controller is released (and destroyed unless
  // the test holds it).
  void disconnect(const std::shared_ptr<ClientObject>& client);
  std::shared_ptr<InputController> controllerFor(const std::shared_ptr<ClientObject>& client) const;

  // The framework's calls, with the client as the sender. Each one does
  // nothing for a client that is not connected. A recording client that
  // commits its marked text itself keeps it before the controller hears of
  // a deactivation or a commit request.
  void activate(const std::shared_ptr<ClientObject>& client);
  void deactivate(const std::shared_ptr<ClientObject>& client);
  void commitComposition(const std::shared_ptr<ClientObject>& client);
  // Delivers `event` when the controller recognises its type: its answer
  // (consumed or not); nothing when the event was not delivered.
  std::optional<bool> deliver(const std::shared_ptr<ClientObject>& client, const Event& event);
  std::shared_ptr<Menu> menu(const std::shared_ptr<ClientObject>& client);

  // The controller whose base activation came last and was not followed by
  // its base deactivation.
  std::shared_ptr<InputController> activeController() const { return active_.lock(); }
  // "activate" and "deactivate" for every base call, in order.
  const std::vector<std::string>& log() const { return log_; }

 private:
  struct Connection {
    std::shared_ptr<ClientObject> client;
    std::shared_ptr<InputController> controller;
  };
  std::string name_;
  std::string bundleIdentifier_;
  std::vector<Connection> connections_;
  std::weak_ptr<InputController> active_;
  std::vector<std::string> log_;
};

class HeadlessInputMethodKit final : public InputMethodKit {
 public:
  std::shared_ptr<InputMethodServer> openServer(const std::string& name, const std::string& bundleIdentifier) override;

  // Every server opened, in order (held weakly: the opener keeps them).
  std::shared_ptr<HeadlessInputMethodServer> lastServer() const;
  std::size_t serversOpened() const { return servers_.size(); }
  // Makes openServer() fail from now on.
  void refuseServers(bool refuse) { refuse_ = refuse; }

 private:
  std::vector<std::weak_ptr<HeadlessInputMethodServer>> servers_;
  bool refuse_ = false;
};

}  // namespace vorn::app::platform
