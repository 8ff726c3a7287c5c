// What the preferences window may do to the user lexicon: import an outside
// word list, export the learned words, clear them. The engine bridge is the
// one real implementation; each operation gives its result for a missing
// engine when there is none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorn::app {

class UserLexiconActions {
 public:
  virtual ~UserLexiconActions() = default;
  virtual bool hasEngine() const = 0;
  // The status line for the import of `path`.
  virtual std::string importLexiconFile(const std::filesystem::path& path) = 0;
  // The export text; none without an engine or when the engine gives none.
  virtual std::optional<std::string> exportUserTSV() = 0;
  // The engine's answer; false without an engine.
  virtual bool resetUserDict() = 0;
  // Reads the dictionaries' counters from the engine into the settings
  // model, which shows them; nothing without an engine. The engine learns
  // from every commit without telling anyone, so a view of the counters
  // asks for them whenever it comes on screen.
  virtual void refreshStats() = 0;
};

}  // namespace vorn::app
