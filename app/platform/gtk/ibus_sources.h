// The system's input sources on an IBus desktop. Registering installs the
// component file for the current user ($XDG_DATA_HOME/ibus/component, which
// the daemon reads when IBUS_COMPONENT_PATH names it) and has a running
// daemon restart to read it; the sources are the daemon's engines, ours
// carrying the bundle's identifier; enabling adds an engine to the ones the
// daemon preloads (and to the desktop's saved list, where IBus's settings
// are installed).
#pragma once

#include <string>

#include "platform/input_sources.h"

namespace vorn::app::platform {

class IBusInputSourceRegistry final : public InputSourceRegistry {
 public:
  // `executable` is what the component file starts.
  explicit IBusInputSourceRegistry(std::string executable) : executable_(std::move(executable)) {}

  // Writes the component file of the bundle whose identifier the installed
  // bundle gives; a failed write gives the negated error number. With a
  // daemon running, its registry cache is removed and it is restarted and
  // awaited (up to five seconds), so that it reads the component folders
  // afresh.
  OSStatus registerInputSource(const std::filesystem::path& bundlePath) override;
  // Nothing when no daemon can be reached.
  std::optional<InputSourceList> createInputSourceList(const std::map<std::string, InputSourceValue>& filter,
                                                       bool includeAllInstalled) override;
  // -1 when no daemon can be reached.
  OSStatus enableInputSource(InputSource& source) override;

 private:
  std::string executable_;
};

// Makes `engineName` the daemon's current engine when it has none (as after
// an engine process died: the daemon forgets its engine and starts none by
// itself); an engine the user chose meanwhile stays. Asynchronous: the
// daemon then asks this process's factory for the engine, so the main loop
// must run.
void selectEngineWhenNoneIsCurrent(const std::string& engineName);

}  // namespace vorn::app::platform
