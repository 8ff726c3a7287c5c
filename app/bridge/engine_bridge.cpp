// The application's only door to the input engine.
#include "bridge/engine_bridge.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "bridge/key_event_filling.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "settings/dictionary_stats.h"

namespace vorn::app {

// An empty tag whose definition exists only in this file; elsewhere Key stays incomplete, so no
// other code can make one. The constructor can therefore stay public, which std::make_shared in
// create() needs, while only this file can call it.
struct VornEngineBridge::Key {};

namespace {

// Holds the process-wide bridge in a function-local static; shared() fills it on first call and
// resetShared() empties it.
std::shared_ptr<VornEngineBridge>& sharedSlot() {
  static std::shared_ptr<VornEngineBridge> bridge;
  return bridge;
}

// Copies an owned engine string and releases it.
std::optional<std::string> takeOwned(char* text) {
  // A null result from the engine means no text, and nothing is freed in that case.
  if (text == nullptr) return std::nullopt;
  std::string copy(text);
  // The engine's string is released right after copying, so the returned std::string is the only
  // copy left and callers never free anything.
  vorn_string_free(text);
  return copy;
}

// The stored spellings of the two modes; persistModes and the toggles both compare against and
// write exactly these strings.
const char* const kCharsetTraditional = "traditional";
const char* const kCharsetSimplified = "simplified";
const char* const kPunctEnglish = "english";
const char* const kPunctChinese = "chinese";

}  // namespace

// Times before 1970 become 0 instead of wrapping to a huge unsigned value: -86400000 gives 0, and
// 5 gives 5.
std::uint64_t engineTimestamp(std::int64_t millisecondsSince1970) {
  return millisecondsSince1970 > 0 ? static_cast<std::uint64_t>(millisecondsSince1970) : 0;
}

// Copies each service pointer out of the installed platform into the record, in the record's field
// order.
VornEngineBridgeServices VornEngineBridgeServices::installed() {
  const auto& p = platform::installed();
  return {p.paths, p.files, p.bundle, p.process, p.clock, p.mainLoop, p.notificationCenter};
}

std::shared_ptr<VornEngineBridge> VornEngineBridge::shared() {
  auto& slot = sharedSlot();
  // Builds the bridge from the installed platform on the first call; later calls return the same
  // pointer until resetShared().
  if (!slot) slot = create();
  return slot;
}

// The engine is freed only when no other holder of the shared pointer remains.
void VornEngineBridge::resetShared() { sharedSlot().reset(); }

VornEngineBridge::VornEngineBridge(const Key&, VornEngineBridgeServices services) : services_(std::move(services)) {}

VornEngineBridge::~VornEngineBridge() {
  // The engine normally lives as long as the process; a bridge that goes
  // away (tests, or the process ending) takes its engine with it.
  if (engine_ != nullptr) vorn_engine_free(engine_);
}

std::shared_ptr<VornEngineBridge> VornEngineBridge::create(VornEngineBridgeServices services) {
  // make_shared comes first because makePreferences takes weak_from_this(), which is empty until a
  // shared_ptr owns the bridge; calling it from the constructor would hand the store an expired
  // pointer.
  auto bridge = std::make_shared<VornEngineBridge>(Key{}, std::move(services));
  const VornEngineBridgeServices& s = bridge->services_;
  // userDir_ is set only here; configureForTesting does not change it.
  bridge->userDir_ = s.paths->userDataDirectory() / "VornInput";
  (void)s.files->createDirectories(bridge->userDir_);
  // Without a "system" "vdict" resource dictPath stays empty and no engine is started; the bridge
  // then has a settings store but no engine.
  const auto dict = s.bundle->resourcePath("system", "vdict");
  const std::filesystem::path dictPath = dict ? *dict : std::filesystem::path();
  // The settings store is built before the engine so startEngine can push its settings and read
  // statistics right after creation.
  bridge->makePreferences(bridge->userDir_);
  if (!dictPath.empty()) bridge->startEngine(dictPath, bridge->userDir_);
  return bridge;
}

void VornEngineBridge::makePreferences(const std::filesystem::path& directory) {
  // The store receives the bridge only as a weak pointer; replacing the store here drops this
  // bridge's hold on the old one.
  preferences_ = std::make_shared<PreferencesStore>(directory, weak_from_this(),
                                                    PreferencesStoreServices{services_.files, services_.notificationCenter});
}

void VornEngineBridge::startEngine(const std::filesystem::path& dictPath, const std::filesystem::path& directory) {
  engine_ = vorn_engine_new(dictPath.c_str(), directory.c_str());
  if (engine_ == nullptr) {
    // The cause is taken at once so the engine's owned string is released on both paths; when the
    // directory is merely locked, the cause is dropped.
    std::optional<std::string> why = takeOwned(vorn_engine_creation_error());
    // A lock held by another engine is a passing state, so it starts a retry loop instead of
    // recording a failure; any other cause is final and is kept in engineFailure_.
    if (isDirectoryLockedElsewhere(directory)) {
      waitForUserDirectory(dictPath, directory);
    } else {
      engineFailure_ = why.value_or("the engine gave no cause");
      services_.process->writeStandardError("vorn-input: the input engine could not start: " + *engineFailure_ +
                                            "; keys pass through unconverted\n");
    }
  }
  // Runs on every path, including a failed start; refreshStats does nothing while there is no
  // engine.
  preferences_->syncToEngine();
  refreshStats();
}

void VornEngineBridge::waitForUserDirectory(const std::filesystem::path& dictPath,
                                            const std::filesystem::path& directory) {
  // Written once, when waiting begins; the retries below stay silent until the engine starts.
  services_.process->writeStandardError("vorn-input: the user directory " + directory.string() +
                                        " is in use by another engine; Chinese input starts once it is free\n");
  const std::shared_ptr<platform::MainLoop> loop = services_.mainLoop;
  // Without a main loop there is no retrying: the bridge stays without an engine and
  // isWaitingForUserDirectory() stays false.
  if (!loop) return;
  // The timer holds only a weak pointer, so a pending retry neither keeps the bridge alive nor
  // touches it after destruction.
  const std::weak_ptr<VornEngineBridge> weak = weak_from_this();
  // The true argument makes the timer repeat every kUserDirectoryRetrySeconds until it is
  // invalidated; both paths are captured by value so they outlive this call.
  retryTimer_ = platform::Timer::start(loop, kUserDirectoryRetrySeconds, true, [weak, dictPath,
                                                                                directory](platform::Timer& timer) {
    const auto self = weak.lock();
    // The bridge is gone, so the timer is stopped instead of firing forever.
    if (!self) return timer.invalidate();
    // Still held by another engine: this tick ends after the lock probe, without an attempt to
    // create.
    if (self->engine_ == nullptr && isDirectoryLockedElsewhere(directory)) return;
    if (self->engine_ == nullptr) self->engine_ = vorn_engine_new(dictPath.c_str(), directory.c_str());
    // Creation failed even though the directory is free; the timer tries again on the next tick,
    // and no cause is recorded.
    if (self->engine_ == nullptr) return;
    timer.invalidate();
    // Dropping the timer turns isWaitingForUserDirectory() false; the steps after it finish the
    // start that startEngine would have done.
    self->retryTimer_.reset();
    self->services_.process->writeStandardError("vorn-input: the user directory " + directory.string() +
                                                " is free again; the engine started\n");
    self->preferences_->syncToEngine();
    self->refreshStats();
  });
}

bool isDirectoryLockedElsewhere(const std::filesystem::path& path) {
  // A directory that cannot be opened, missing or not a directory, counts as not locked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = false;
  // A non-blocking shared lock fails with EWOULDBLOCK only while another open file description
  // holds an exclusive lock, which is how the engine holds its user directory.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    // Any other flock error also counts as not locked.
    held = errno == EWOULDBLOCK;
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return held;
}

void VornEngineBridge::configureForTesting(const std::filesystem::path& dictPath,
                                           const std::filesystem::path& userDirectory) {
  // The old engine is freed before the new one is created, so this bridge never holds two engines
  // at once.
  if (engine_ != nullptr) {
    vorn_engine_free(engine_);
    engine_ = nullptr;
  }
  (void)services_.files->createDirectories(userDirectory);
  // A bad path leaves engine_ null with no retry and no engineFailure_; the test with a missing
  // dictionary relies on this.
  engine_ = vorn_engine_new(dictPath.c_str(), userDirectory.c_str());
  // The new store lives over userDirectory, while userDir_ keeps its first value.
  makePreferences(userDirectory);
  preferences_->syncToEngine();
  refreshStats();
}

void VornEngineBridge::flushUserDict() {
  if (engine_ != nullptr) (void)vorn_engine_flush_user_dict(engine_);
}

// Gives false without an engine; after a reset attempt the statistics are re-read whether or not
// it succeeded.
bool VornEngineBridge::resetUserDict() {
  if (engine_ == nullptr) return false;
  const bool ok = vorn_engine_reset_user_dict(engine_);
  refreshStats();
  return ok;
}

std::string importStatusLine(const std::string& answer, const std::filesystem::path& path) {
  // With exceptions off, bad JSON yields a discarded value instead of throwing.
  const nlohmann::json j = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
  // Anything that is not a JSON object, such as "not json" or "[1,2]", is shown as the engine's
  // raw text.
  if (j.is_discarded() || !j.is_object()) return answer;
  const auto ok = j.find("ok");
  // Only a boolean true counts as success; {"ok":"true"} takes the failure branch.
  if (ok != j.end() && ok->is_boolean() && ok->get<bool>()) {
    // The file name is the fallback title: for "/home/u/词库.scel" with no string "title", the line
    // names 《词库.scel》.
    std::string title = path.filename().string();
    if (const auto t = j.find("title"); t != j.end() && t->is_string()) title = t->get<std::string>();
    // A count that is missing, a string such as "12", or a non-integer such as 1.5 stays "0";
    // signed and unsigned integers are both printed in full.
    std::string count = "0";
    if (const auto c = j.find("importedCount"); c != j.end()) {
      if (c->is_number_unsigned()) {
        count = std::to_string(c->get<std::uint64_t>());
      } else if (c->is_number_integer()) {
        count = std::to_string(c->get<std::int64_t>());
      }
    }
    return "已导入《" + title + "》共 " + count + " 条词条";
  }
  // A missing or non-string "error" gives the generic unknown-error text.
  std::string error = "未知错误";
  if (const auto e = j.find("error"); e != j.end() && e->is_string()) error = e->get<std::string>();
  return "导入失败：" + error;
}

std::string VornEngineBridge::importLexiconFile(const std::filesystem::path& path) {
  if (engine_ == nullptr) return "引擎未就绪";
  // The import is stamped with the clock's wall time, and a time before 1970 is sent as 0.
  const std::uint64_t now = engineTimestamp(services_.clock->millisecondsSince1970());
  const auto answer = takeOwned(vorn_engine_import_file(engine_, path.c_str(), now));
  // No answer at all, as for a path that is not UTF-8, gives the bare failure line, and the
  // statistics are not re-read.
  if (!answer) return "导入失败";
  refreshStats();
  return importStatusLine(*answer, path);
}

std::optional<std::string> VornEngineBridge::exportUserTSV() {
  // Gives nullopt both without an engine and when the engine returns no text.
  if (engine_ == nullptr) return std::nullopt;
  return takeOwned(vorn_engine_export_user_tsv(engine_));
}

void VornEngineBridge::applyConfigJSON(const std::string& json) {
  if (engine_ != nullptr) (void)vorn_engine_set_config_json(engine_, json.c_str());
}

// The phrases go to the engine as TSV text; the statistics are re-read afterwards because they
// include the count of custom phrases.
void VornEngineBridge::reloadCustomPhrases(const std::string& tsvText) {
  if (engine_ == nullptr) return;
  (void)vorn_engine_reload_custom_phrases(engine_, tsvText.c_str());
  refreshStats();
}

void VornEngineBridge::refreshStats() {
  if (engine_ == nullptr) return;
  const auto text = takeOwned(vorn_engine_get_stats_json(engine_));
  if (!text) return;
  // An answer that does not decode, or a missing store, leaves the previous statistics in place.
  if (auto stats = DictionaryStats::decode(*text); stats && preferences_) preferences_->stats.set(*stats);
}

// The caller owns the returned session and gives it back through destroySession; without an engine
// there is none.
VornSession* VornEngineBridge::createSession() {
  if (engine_ == nullptr) return nullptr;
  return vorn_session_new(engine_);
}

void VornEngineBridge::destroySession(VornSession* session) {
  if (session != nullptr) vorn_session_free(session);
}

std::optional<IMEngineResponse> VornEngineBridge::processNSEvent(const platform::Event& event, VornSession* session) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  platform::Clock& clock = *services_.clock;
  // The key carries the current wall time and the zone offset read from the same clock.
  const VornKeyEvent key = fillKeyEvent(event, clock.millisecondsSince1970(), clock.utcOffsetSeconds());
  VornKeyResult result{};
  if (!vorn_session_process_key(session, &key, &result)) return std::nullopt;
  IMEngineResponse response = convertKeyResult(result);
  // The charset and punctuation keys change the engine's settings for all
  // its sessions; keep the stored settings in step, or the next save of any
  // other setting would put the old value back.
  persistModes(result.traditional == 1, result.english_punct == 1);
  return response;
}

std::optional<IMEngineResponse> VornEngineBridge::activateSession(VornSession* session, const std::string& bundleId) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  VornKeyResult result{};
  if (!vorn_session_activate(session, bundleId.c_str(), &result)) return std::nullopt;
  return convertKeyResult(result);
}

std::optional<std::string> VornEngineBridge::deactivateSession(VornSession* session) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  // The text still in composition, for example "nihao", is handed back; nullopt when the engine
  // returns none.
  return takeOwned(vorn_session_deactivate(session));
}

std::optional<IMEngineResponse> VornEngineBridge::selectCandidate(VornSession* session, std::int64_t indexInPage) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  VornKeyResult result{};
  // indexInPage counts within the current page, matching CandidateItem::id.
  if (!vorn_session_select_candidate(session, static_cast<std::uint32_t>(indexInPage), &result)) return std::nullopt;
  return convertKeyResult(result);
}

std::optional<IMEngineResponse> VornEngineBridge::stepPage(VornSession* session, bool forward) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  VornKeyResult result{};
  if (!vorn_session_step_page(session, forward, &result)) return std::nullopt;
  return convertKeyResult(result);
}

std::optional<IMEngineResponse> VornEngineBridge::toggleInputMode(VornSession* session) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  VornKeyResult result{};
  // Unlike the charset and punctuation toggles, the input mode is not written to the settings.
  if (!vorn_session_toggle_input_mode(session, &result)) return std::nullopt;
  return convertKeyResult(result);
}

std::optional<IMEngineResponse> VornEngineBridge::toggleCharset(VornSession* session) {
  // The engine's traditional flag becomes the stored charset string.
  return toggleAndStore(session, vorn_session_toggle_charset, [](VornAppConfig& c, const VornKeyResult& r) {
    c.charset = r.traditional == 1 ? kCharsetTraditional : kCharsetSimplified;
  });
}

std::optional<IMEngineResponse> VornEngineBridge::togglePunctuation(VornSession* session) {
  return toggleAndStore(session, vorn_session_toggle_punctuation, [](VornAppConfig& c, const VornKeyResult& r) {
    c.punctuation_mode = r.english_punct == 1 ? kPunctEnglish : kPunctChinese;
  });
}

// Both toggles share this path through a plain function pointer; the settings change only after
// the engine reports success, so a failed toggle leaves them untouched.
std::optional<IMEngineResponse> VornEngineBridge::toggleAndStore(
    VornSession* session, bool (*toggle)(VornSession*, VornKeyResult*),
    const std::function<void(VornAppConfig&, const VornKeyResult&)>& store) {
  if (engine_ == nullptr || session == nullptr) return std::nullopt;
  VornKeyResult result{};
  if (!toggle(session, &result)) return std::nullopt;
  IMEngineResponse response = convertKeyResult(result);
  if (preferences_) {
    // Each successful toggle is written to the settings and saved once; the menu test counts one
    // change notification for it.
    preferences_->config.modify([&](VornAppConfig& c) { store(c, result); });
    preferences_->saveAndSyncConfig();
  }
  return response;
}

// Compares against the stored strings, so a key whose result repeats the current modes writes and
// saves nothing; only a mode that changed is rewritten.
void VornEngineBridge::persistModes(bool traditional, bool englishPunct) {
  if (!preferences_) return;
  const VornAppConfig& config = preferences_->config.get();
  const bool storedTraditional = config.charset == kCharsetTraditional;
  const bool storedEnglish = config.punctuation_mode == kPunctEnglish;
  if (storedTraditional == traditional && storedEnglish == englishPunct) return;
  preferences_->config.modify([&](VornAppConfig& c) {
    if (storedTraditional != traditional) c.charset = traditional ? kCharsetTraditional : kCharsetSimplified;
    if (storedEnglish != englishPunct) c.punctuation_mode = englishPunct ? kPunctEnglish : kPunctChinese;
  });
  preferences_->saveAndSyncConfig();
}

}  // namespace vorn::app
