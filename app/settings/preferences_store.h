// The settings model: the settings record in force, the custom phrases,
// the engine's latest counters and a status line for the preferences
// window. It owns config.json and custom_phrases.tsv in the user directory
// and is the only code that writes them. Main thread only.
//
// The observed fields are Observables: set() of an equal value notifies
// nobody, set() of a different value and every modify() notify the
// subscribers; every assignment of `stats` notifies. Changing a field saves
// nothing: whoever changes it calls saveAndSyncConfig() or
// saveCustomPhrases().
//
// Files and notifications go through the platform services it is handed
// (the installed ones by default). No operation reports a failure: each one skips what needs a failed step and
// goes on with the rest.
//
// A file that exists but fails to load (unreadable, not JSON, a wrong
// type, not UTF-8), or a phrase file with a line the list does not hold (no
// tab, an empty code or text), is left alone at load, and copied once to a
// ".bad" file beside it before the first save replaces it. What is not read
// at all (not a regular file, a symbolic link, larger than its bound) is
// renamed to the ".bad" name instead. No copy set aside is ever replaced:
// where ".bad" is taken the next free of ".bad.2", ".bad.3" and so on is
// used. Should that fail, the save leaves the file as it is.
//
// Opening the store also removes what saves killed halfway left beside the
// two files: temporary files of their own naming, unchanged for ten minutes
// (a save under way, in this process or another, writes and renames its
// temporary file within seconds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/observable.h"
#include "settings/custom_phrase_entry.h"
#include "settings/dictionary_stats.h"
#include "settings/engine_sync.h"
#include "settings/vorn_app_config.h"

namespace vorn::app::platform {
class Files;
class NotificationCenter;
}  // namespace vorn::app::platform

namespace vorn::app {

// Where the settings model reads and writes its files, and where it
// announces a saved record.
struct PreferencesStoreServices {
  std::shared_ptr<platform::Files> files;
  std::shared_ptr<platform::NotificationCenter> notificationCenter;

  // The installed platform's files and notification centre.
  static PreferencesStoreServices installed();
};

class PreferencesStore {
 public:
  static constexpr const char* configFileName = "config.json";
  static constexpr const char* customPhrasesFileName = "custom_phrases.tsv";
  static constexpr const char* badFileSuffix = ".bad";
  // How many set-aside copies of one file are kept at most.
  static constexpr int maxSetAsideCopies = 1000;
  // The age from which an unfinished save's temporary file counts as left.
  static constexpr double staleTemporarySeconds = 600;
  // The largest files read: the settings record is a few hundred bytes, and
  // a phrase list of this size holds some hundred thousand phrases.
  static constexpr std::uint64_t maxConfigBytes = std::uint64_t{1} << 20;
  static constexpr std::uint64_t maxCustomPhrasesBytes = std::uint64_t{16} << 20;

  // Loads both files from `userDir`, writing the defaults and the sample
  // phrases where a file is missing. Passes nothing to the engine: the
  // bridge calls syncToEngine() once its engine exists.
  PreferencesStore(std::filesystem::path userDir, std::weak_ptr<EngineSync> bridge,
                   PreferencesStoreServices services = PreferencesStoreServices::installed());
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  platform::Observable<VornAppConfig> config;
  platform::Observable<DictionaryStats> stats{DictionaryStats{}, platform::Notify::onEveryAssignment};
  platform::Observable<std::vector<CustomPhraseEntry>> customPhrases;
  platform::Observable<std::string> statusMessage;
  // The files that failed to load (config.json, custom_phrases.tsv), each
  // until a save next writes it: the window tells the user which file it
  // runs without, and where its bytes are kept (setAsidePath).
  platform::Observable<std::vector<std::filesystem::path>> unreadableFiles;

  const std::filesystem::path& userDir() const { return userDir_; }
  std::filesystem::path configPath() const { return userDir_ / configFileName; }
  std::filesystem::path customPhrasesPath() const { return userDir_ / customPhrasesFileName; }

  // Writes `config` to config.json, passes the same text to the engine and
  // posts vornScreenshotConfigDidChange, the last even when the record
  // could not be encoded.
  void saveAndSyncConfig();
  // Writes the phrase list to custom_phrases.tsv and passes the same text
  // to the engine. The list itself stays as it is.
  void saveCustomPhrases();
  // Passes the record and the phrases to the engine; writes nothing.
  void syncToEngine();

  // The file text of the current phrase list.
  std::string serializedCustomPhrasesTSV() const;

  // Where the next save keeps `file` if it failed to load: the first of
  // file.bad, file.bad.2, file.bad.3, ... that does not exist yet.
  std::filesystem::path setAsidePath(const std::filesystem::path& file) const;

 private:
  void loadFromDisk();
  // Before the first save over a file that failed to load: keeps a copy
  // beside it. False when the file must not be replaced.
  bool keepFailedFile(const std::filesystem::path& path, bool& failedToLoad);
  // `path` was written: it is no longer one that failed to load.
  void written(const std::filesystem::path& path);

  PreferencesStoreServices services_;
  std::filesystem::path userDir_;
  std::weak_ptr<EngineSync> bridge_;
  bool configFailedToLoad_ = false;
  bool customPhrasesFailedToLoad_ = false;
};

}  // namespace vorn::app
