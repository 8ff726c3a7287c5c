// The settings model: loading, saving and publishing the settings and phrases.
#include "settings/preferences_store.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/notification_center.h"
#include "platform/registry.h"
#include "platform/unicode_text.h"
#include "settings/custom_phrases_tsv.h"

namespace vorn::app {

PreferencesStoreServices PreferencesStoreServices::installed() {
  const auto& p = platform::installed();
  return {p.files, p.notificationCenter};
}

PreferencesStore::PreferencesStore(std::filesystem::path userDir, std::weak_ptr<EngineSync> bridge,
                                   PreferencesStoreServices services)
    : services_(std::move(services)), userDir_(std::move(userDir)), bridge_(std::move(bridge)) {
  services_.files->removeStaleTemporaries(configPath(), staleTemporarySeconds);
  services_.files->removeStaleTemporaries(customPhrasesPath(), staleTemporarySeconds);
  loadFromDisk();
  std::vector<std::filesystem::path> unreadable;
  if (configFailedToLoad_) unreadable.push_back(configPath());
  if (customPhrasesFailedToLoad_) unreadable.push_back(customPhrasesPath());
  unreadableFiles.set(std::move(unreadable));
}

void PreferencesStore::written(const std::filesystem::path& path) {
  const auto& files = *unreadableFiles;
  if (std::find(files.begin(), files.end(), path) == files.end()) return;
  unreadableFiles.modify([&](std::vector<std::filesystem::path>& list) { std::erase(list, path); });
}

void PreferencesStore::loadFromDisk() {
  platform::Files& files = *services_.files;

  const auto cfg = configPath();
  if (files.exists(cfg)) {
    std::optional<VornAppConfig> loaded;
    if (auto bytes = files.read(cfg, maxConfigBytes)) loaded = VornAppConfig::decode(*bytes);
    if (loaded) {
      config.set(std::move(*loaded));
    } else {
      configFailedToLoad_ = true;
    }
  } else if (auto text = config->encode()) {
    (void)files.writeFileAtomically(cfg, *text);
  }

  const auto phrases = customPhrasesPath();
  if (!files.exists(phrases)) (void)files.writeFileAtomically(phrases, custom_phrases_tsv::sample());
  auto bytes = files.read(phrases, maxCustomPhrasesBytes);
  if (bytes && platform::text::isValidUtf8(*bytes)) {
    std::size_t unread = 0;
    customPhrases.set(custom_phrases_tsv::parse(*bytes, unread));
    // A line the list does not hold would be gone at the first save.
    if (unread > 0) customPhrasesFailedToLoad_ = true;
  } else if (files.exists(phrases)) {
    customPhrasesFailedToLoad_ = true;
  }
}

namespace {

// The n-th set-aside name of `file` (n from 1): file.bad, file.bad.2, ...
std::filesystem::path setAsideName(const std::filesystem::path& file, int n) {
  std::filesystem::path name = file;
  name += PreferencesStore::badFileSuffix;
  if (n > 1) {
    name += ".";
    name += std::to_string(n);
  }
  return name;
}

}  // namespace

std::filesystem::path PreferencesStore::setAsidePath(const std::filesystem::path& file) const {
  for (int n = 1; n < maxSetAsideCopies; ++n) {
    if (!services_.files->exists(setAsideName(file, n))) return setAsideName(file, n);
  }
  return setAsideName(file, maxSetAsideCopies);
}

bool PreferencesStore::keepFailedFile(const std::filesystem::path& path, bool& failedToLoad) {
  if (!failedToLoad) return true;
  platform::Files& files = *services_.files;
  std::string bytes;
  const std::error_code readError = files.readFile(path, bytes);
  if (readError == std::errc::no_such_file_or_directory) {
    failedToLoad = false;  // gone meanwhile: nothing left to keep
    return true;
  }
  // Not a regular file, a symbolic link, or too large to read: set aside as
  // it is (a link as a link, its target untouched); else a copy of its bytes.
  if (readError && readError.category() != platform::fileRefusalCategory()) return false;
  // Never over an earlier copy: a name taken meanwhile moves on to the next.
  for (int n = 1; n <= maxSetAsideCopies; ++n) {
    const std::filesystem::path bad = setAsideName(path, n);
    if (files.exists(bad)) continue;
    const std::error_code ec = readError ? files.moveItemWithoutReplacing(path, bad) : files.writeNewFile(bad, bytes);
    if (ec == std::errc::file_exists) continue;
    if (ec) return false;
    failedToLoad = false;
    return true;
  }
  return false;
}

void PreferencesStore::saveAndSyncConfig() {
  if (auto text = config->encode()) {
    if (keepFailedFile(configPath(), configFailedToLoad_) &&
        !services_.files->writeFileAtomically(configPath(), *text)) {
      written(configPath());
    }
    if (auto bridge = bridge_.lock()) bridge->applyConfigJSON(*text);
  }
  // Last, and on every call: an observer may do anything, this store's
  // end included.
  services_.notificationCenter->post(vornScreenshotConfigDidChange);
}

void PreferencesStore::saveCustomPhrases() {
  const std::string text = serializedCustomPhrasesTSV();
  if (keepFailedFile(customPhrasesPath(), customPhrasesFailedToLoad_) &&
      !services_.files->writeFileAtomically(customPhrasesPath(), text)) {
    written(customPhrasesPath());
  }
  if (auto bridge = bridge_.lock()) bridge->reloadCustomPhrases(text);
}

void PreferencesStore::syncToEngine() {
  auto bridge = bridge_.lock();
  if (!bridge) return;
  // Both texts first: the bridge may change this store while it works.
  const std::optional<std::string> json = config->encode();
  const std::string phrases = serializedCustomPhrasesTSV();
  if (json) bridge->applyConfigJSON(*json);
  bridge->reloadCustomPhrases(phrases);
}

std::string PreferencesStore::serializedCustomPhrasesTSV() const { return custom_phrases_tsv::serialize(*customPhrases); }

}  // namespace vorn::app
