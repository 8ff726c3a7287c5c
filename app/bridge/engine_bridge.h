// The application's only door to the input engine. The bridge owns the
// engine handle, the user directory and the settings store, and wraps every
// C function the application uses in a method that takes and gives
// application values. Main thread only.
//
// Without a system dictionary (or when the engine cannot be created) the
// bridge has no engine: every operation then does nothing and gives its
// empty result, and the settings store still exists.
//
// The platform services it reaches come in one services record: installed()
// is the production wiring; tests may build their own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/response.h"
#include "bridge/user_lexicon_actions.h"
#include "platform/event.h"
#include "platform/main_loop.h"
#include "settings/preferences_store.h"
#include "vorn_engine.h"

namespace vorn::app::platform {
class Bundle;
class Clock;
class Files;
class NotificationCenter;
class Paths;
class Process;
}  // namespace vorn::app::platform

namespace vorn::app {

struct VornEngineBridgeServices {
  // The user's data directory.
  std::shared_ptr<platform::Paths> paths;
  std::shared_ptr<platform::Files> files;
  // The system dictionary among the resources.
  std::shared_ptr<platform::Bundle> bundle;
  // Standard error, for the user directory's comings and goings.
  std::shared_ptr<platform::Process> process;
  // The time of keys and imports.
  std::shared_ptr<platform::Clock> clock;
  // Where waiting for the user directory runs; none: no waiting.
  std::shared_ptr<platform::MainLoop> mainLoop;
  // Where the settings model announces a saved record.
  std::shared_ptr<platform::NotificationCenter> notificationCenter;

  // The installed platform's.
  static VornEngineBridgeServices installed();
};

class VornEngineBridge final : public EngineSync,
                               public UserLexiconActions,
                               public std::enable_shared_from_this<VornEngineBridge> {
 public:
  // The process-wide bridge, created on first use from the installed
  // platform.
  static std::shared_ptr<VornEngineBridge> shared();
  // Drops the process-wide bridge (its engine is freed); the next shared()
  // creates a new one. For tests.
  static void resetShared();

  // A bridge over `services` (by default the installed platform), built in
  // the order of first use: user directory, dictionary path, settings
  // store, then the engine.
  static std::shared_ptr<VornEngineBridge> create(
      VornEngineBridgeServices services = VornEngineBridgeServices::installed());

  ~VornEngineBridge() override;
  VornEngineBridge(const VornEngineBridge&) = delete;
  VornEngineBridge& operator=(const VornEngineBridge&) = delete;

  const std::filesystem::path& userDir() const { return userDir_; }
  const std::shared_ptr<PreferencesStore>& preferences() const { return preferences_; }
  bool hasEngine() const override { return engine_ != nullptr; }

  // While another engine (another vorn-input, a preferences window of its
  // own) holds the user directory, the bridge has no engine: it says so on
  // standard error once, tries again every second, and starts its engine
  // (settings and custom phrases pushed, statistics read) as soon as the
  // directory is free.
  static constexpr char kUserDirectoryBusyToast[] = "词库正被另一个 Vorn 进程使用，空出后自动启用中文输入";
  static constexpr double kUserDirectoryRetrySeconds = 1.0;
  bool isWaitingForUserDirectory() const { return retryTimer_ != nullptr; }

  // When the engine could not be created for another cause, the engine's
  // own account of it (naming the file or directory at fault), said once on
  // standard error; keys then pass through unconverted.
  const std::optional<std::string>& engineFailure() const { return engineFailure_; }
  static std::string engineFailureToast(const std::string& why) { return "中文输入未能启动：" + why; }

  // Lexicon and settings.
  void flushUserDict();
  bool resetUserDict() override;
  std::string importLexiconFile(const std::filesystem::path& path) override;
  std::optional<std::string> exportUserTSV() override;
  void applyConfigJSON(const std::string& json) override;
  void reloadCustomPhrases(const std::string& tsvText) override;
  void refreshStats() override;

  // Frees the engine and creates one over the given paths, with a new
  // settings store over `userDirectory`. userDir() keeps its first value.
  void configureForTesting(const std::filesystem::path& dictPath, const std::filesystem::path& userDirectory);

  // Sessions. Every operation with a null session gives nothing.
  VornSession* createSession();
  void destroySession(VornSession* session);
  std::optional<IMEngineResponse> processNSEvent(const platform::Event& event, VornSession* session);
  std::optional<IMEngineResponse> activateSession(VornSession* session, const std::string& bundleId);
  std::optional<std::string> deactivateSession(VornSession* session);
  std::optional<IMEngineResponse> selectCandidate(VornSession* session, std::int64_t indexInPage);
  std::optional<IMEngineResponse> stepPage(VornSession* session, bool forward);
  std::optional<IMEngineResponse> toggleInputMode(VornSession* session);
  std::optional<IMEngineResponse> toggleCharset(VornSession* session);
  std::optional<IMEngineResponse> togglePunctuation(VornSession* session);

  struct Key;  // limits construction to create()
  VornEngineBridge(const Key&, VornEngineBridgeServices services);

 private:
  void startEngine(const std::filesystem::path& dictPath, const std::filesystem::path& directory);
  // Tries again until the directory is free and an engine starts.
  void waitForUserDirectory(const std::filesystem::path& dictPath, const std::filesystem::path& directory);
  void makePreferences(const std::filesystem::path& directory);
  // Stores the charset and punctuation of a result in the settings and
  // saves them, when they differ from what the settings hold.
  void persistModes(bool traditional, bool englishPunct);
  // Runs a charset or punctuation toggle and, when it succeeds, stores the
  // new mode in the settings with `store` and saves them.
  std::optional<IMEngineResponse> toggleAndStore(VornSession* session, bool (*toggle)(VornSession*, VornKeyResult*),
                                                 const std::function<void(VornAppConfig&, const VornKeyResult&)>& store);

  VornEngineBridgeServices services_;
  VornEngine* engine_ = nullptr;
  std::filesystem::path userDir_;
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<platform::Timer> retryTimer_;
  std::optional<std::string> engineFailure_;
};

// Whether another open file description holds an exclusive lock on the
// directory `path` (the engine's hold on its user directory).
bool isDirectoryLockedElsewhere(const std::filesystem::path& path);

// The status line for the engine's answer to an import of `path`.
std::string importStatusLine(const std::string& answer, const std::filesystem::path& path);

// Milliseconds since 1970 as the engine takes them: a time before 1970 is 0.
std::uint64_t engineTimestamp(std::int64_t millisecondsSince1970);

}  // namespace vorn::app
