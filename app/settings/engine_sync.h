// What the settings store needs of the engine bridge: passing the settings
// and the custom phrases on to the engine. The bridge implements it; the
// store holds it weakly.
#pragma once

#include <string>

namespace vorn::app {

class EngineSync {
 public:
  virtual ~EngineSync() = default;
  // The settings record's JSON text, exactly as written to config.json.
  virtual void applyConfigJSON(const std::string& json) = 0;
  // The custom phrases' file text (not a path); refreshes the statistics.
  virtual void reloadCustomPhrases(const std::string& text) = 0;
};

}  // namespace vorn::app
