// The input-method framework over IBus: the process joins the IBus daemon's
// bus as the component of the input method, and IBus makes one engine
// object per input context; each engine gets its own input controller (of
// the bundle's controller class) and a client proxy that turns the
// controller's writes into IBus commits and preedit updates. Key events
// reach the controller as the platform's events (ibus_keys.h), and the
// controller's menu shows as the engine's property list.
//
// Started by the daemon (the component file's command line carries
// kIBusLaunchSwitch) the process takes the component's bus name; started by
// hand it registers the component itself, so `ibus engine vorn` works
// either way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/ibus_component.h"
#include "platform/input_method.h"

typedef struct _IBusBus IBusBus;
typedef struct _IBusFactory IBusFactory;

namespace vorn::app::platform {

class IBusInputMethodServer final : public InputMethodServer,
                                    public std::enable_shared_from_this<IBusInputMethodServer> {
 public:
  ~IBusInputMethodServer() override;

  std::string name() const override { return name_; }
  std::string bundleIdentifier() const override { return info_.componentName; }
  void controllerDidActivate(InputController& controller, const std::shared_ptr<ClientObject>& sender) override;
  void controllerDidDeactivate(InputController& controller, const std::shared_ptr<ClientObject>& sender) override;

  std::shared_ptr<InputController> activeController() const { return active_.lock(); }

  // Key-to-screen latency: microseconds from each key event's arrival to
  // the first commit or preedit update it caused, when sampling is on
  // ($VORN_IBUS_LATENCY_LOG names a file that gets a line for each such
  // key: those microseconds, the real-time clock at the key's arrival and
  // the microseconds until the key was handled and its reply could go).
  void recordLatency(std::int64_t microseconds, std::int64_t arrival, std::int64_t handling);

  // The bus name of the IBus daemon, which alone may call the engines.
  const std::string& daemonName() const { return daemonName_; }

  struct Key;  // limits construction to IBusInputMethodKit
  IBusInputMethodServer(const Key&, std::string name, IBusEngineInfo info);

 private:
  friend class IBusInputMethodKit;
  bool open(bool launchedByDaemon);

  std::string name_;
  IBusEngineInfo info_;
  IBusBus* bus_ = nullptr;
  IBusFactory* factory_ = nullptr;
  std::string daemonName_;
  std::weak_ptr<InputController> active_;
  std::FILE* latencyLog_ = nullptr;
};

class IBusInputMethodKit final : public InputMethodKit {
 public:
  // `executable` goes into the component's command line.
  explicit IBusInputMethodKit(std::string executable, bool launchedByDaemon)
      : executable_(std::move(executable)), launchedByDaemon_(launchedByDaemon) {}

  // Null when the IBus daemon cannot be reached or the bus name is taken.
  std::shared_ptr<InputMethodServer> openServer(const std::string& name, const std::string& bundleIdentifier) override;

 private:
  std::string executable_;
  bool launchedByDaemon_;
};

}  // namespace vorn::app::platform
