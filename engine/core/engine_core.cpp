// The engine core: creation from the files, the shared dictionary, lexicon, settings and rejected candidates.
#include "core/engine_core.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>

#include "base/file.h"
#include "base/utf8.h"
#include "dict/tsv.h"
#include "dict/user_lexicon_files.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

thread_local int t_locks_held = 0;


// Why a file of the user directory could not be read, in words (a
// symbolic link is refused with ELOOP, which says nothing of links).
std::string read_failure(const std::error_code& ec, std::uint64_t bound) {
  if (ec == std::errc::too_many_symbolic_link_levels) return "a symbolic link, which the engine does not follow";
  if (ec == file::make_error_code(file::FileError::too_large))
    return "larger than the " + user_lexicon::describe_bytes(bound) + " the engine reads";
  return ec.message();
}

// A file that exists and could not be used: one warning line. A missing file
// is no warning.
void warn_unusable(std::vector<std::string>& warnings, std::string_view name, const std::string& why,
                   std::string_view instead) {
  warnings.push_back(std::string(name) + ": " + why + "; " + std::string(instead));
}

// The custom phrases of custom_phrases.tsv; none when the file is missing,
// unreadable, not a regular file (a symbolic link included), larger than
// its bound or not UTF-8 (a warning for each of these but the first).
std::vector<CustomPhrase> read_custom_phrases(const fs::path& dir, std::vector<std::string>& warnings) {
  constexpr std::string_view kInstead = "no custom phrases are in force";
  auto text = file::read_file(dir / engine_core::kCustomPhrasesFile, engine_core::kMaxCustomPhrasesBytes,
                              file::Links::refuse);
  if (!text) {
    if (text.error() != std::errc::no_such_file_or_directory)
      warn_unusable(warnings, engine_core::kCustomPhrasesFile,
                    read_failure(text.error(), engine_core::kMaxCustomPhrasesBytes), kInstead);
    return {};
  }
  if (!utf8::is_valid(*text)) {
    warn_unusable(warnings, engine_core::kCustomPhrasesFile, "not valid UTF-8", kInstead);
    return {};
  }
  return tsv::parse_custom_phrases(*text);
}

// The default settings as a snapshot: immutable, so that every engine
// without settings of its own shares one (a change replaces an engine's
// snapshot, never writes to it).
const std::shared_ptr<const EngineConfig>& default_settings() {
  static const std::shared_ptr<const EngineConfig> defaults = std::make_shared<const EngineConfig>();
  return defaults;
}

// The settings of config.json; the defaults when it is missing, unreadable,
// not a regular file (a symbolic link included), larger than its bound or
// invalid (a warning for each of these but the first).
std::shared_ptr<const EngineConfig> read_config(const fs::path& dir, std::vector<std::string>& warnings) {
  constexpr std::string_view kInstead = "the default settings are in force";
  auto text = file::read_file(dir / engine_core::kConfigFile, engine_core::kMaxConfigBytes, file::Links::refuse);
  if (!text) {
    if (text.error() != std::errc::no_such_file_or_directory)
      warn_unusable(warnings, engine_core::kConfigFile, read_failure(text.error(), engine_core::kMaxConfigBytes),
                    kInstead);
    return default_settings();
  }
  auto config = EngineConfig::deserialize(*text);
  if (!config) {
    warn_unusable(warnings, engine_core::kConfigFile, "not valid settings (" + config.error().message + ")", kInstead);
    return default_settings();
  }
  return std::make_shared<const EngineConfig>(std::move(config).value());
}

// The files of the user directory the engine reads at creation, as far as
// they are known: every one counts as present unless a listing says not.
struct UserDirFiles {
  std::optional<user_lexicon::FilesPresent> lexicon;
  bool custom_phrases = true;
  bool config = true;
};

UserDirFiles list_user_dir(const file::DirectoryLock& lock) {
  UserDirFiles out;
  if (!lock.held()) return out;
  static constexpr std::string_view kNames[] = {user_lexicon::kSnapshotFile,    user_lexicon::kSnapshotTmpFile,
                                                user_lexicon::kWalFile,         user_lexicon::kWalCompactFile,
                                                engine_core::kCustomPhrasesFile, engine_core::kConfigFile};
  auto present = file::names_present(lock.descriptor(), kNames);
  if (!present) return out;
  const auto has = [bits = *present](int i) { return (bits & (std::uint32_t{1} << i)) != 0; };
  out.lexicon = user_lexicon::FilesPresent{has(0), has(1), has(2), has(3)};
  out.custom_phrases = has(4);
  out.config = has(5);
  return out;
}

// `make(dict, lexicon, settings)` builds the core of the parts.
// `why` names the file or directory a failure concerns.
template <typename Make>
Result<std::shared_ptr<VornEngineCore>, DictError> create_core(std::string_view dict_path, std::string_view user_dir,
                                                               file::DirectoryLock& dir_lock,
                                                               std::vector<std::string>& warnings, std::string& why,
                                                               const Make& make) {
  // Both paths must be UTF-8.
  if (!utf8::is_valid(dict_path) || !utf8::is_valid(user_dir)) {
    why = "the dictionary path or the user directory is not valid UTF-8";
    return make_err(DictError::io("path is not valid UTF-8"));
  }
  const fs::path dict_file{std::string(dict_path)};
  const fs::path dir{std::string(user_dir)};

  // The dictionary, mapped and checked. The mapping is guarded: copying a
  // new dictionary over the file in place, or cutting it short, changes no
  // word under running sessions and raises no SIGBUS (see GuardedMap); where
  // no guard can be had, the file is read into memory of its own.
  auto dict = SystemDict::open(dict_file);
  if (!dict) {
    why = "the system dictionary " + dict_file.string() + ": " + dict.error().message();
    return make_err(dict.error());
  }
  why = "the user directory " + dir.string() + ": ";

  // The user directory, with any missing parents (0777 before the umask):
  // one made just now is a directory, and one already there is checked to
  // be one; anything else (missing parents, a path that cannot be made)
  // takes the general way, with its errors.
  const bool made = ::mkdir(dir.c_str(), 0777) == 0;
  std::error_code ec;
  if (!made && !(errno == EEXIST && fs::is_directory(dir, ec))) {
    ec.clear();
    fs::create_directories(dir, ec);
    if (ec) {
      why += ec.message();
      return make_err(DictError::io(ec));
    }
    if (!fs::is_directory(dir, ec)) {
      why += ec ? ec.message() : std::string("not a directory");
      return make_err(ec ? DictError::io(ec) : DictError::io("not a directory"));
    }
  }

  // The directory is this engine's for its lifetime, before any file in it
  // is read or changed: a second engine on it would learn apart from the
  // first and, at its end, write a snapshot of its own memory over the
  // other's words. Where the lock cannot be taken for another reason (a file
  // system without locks), the engine runs unlocked rather than not at all.
  if (auto lock = file::DirectoryLock::acquire(dir)) {
    dir_lock = std::move(lock).value();
  } else if (lock.error() == std::errc::resource_unavailable_try_again) {
    why += "in use by another engine";
    return make_err(DictError::io(std::string(engine_core::kUserDirInUse)));
  }

  // The user lexicon: snapshot, compaction log, live log, in that
  // order with their sequence filters. The leftover temporary snapshot is
  // deleted only once they have loaded, so that a failed creation leaves
  // every file as it was.
  // Which of its files the directory holds is read once from the locked
  // directory, and only those are opened; without the lock (or where the
  // directory cannot be listed) each file is looked for by its name.
  const UserDirFiles files = list_user_dir(dir_lock);
  auto lexicon = UserLexicon::open(dir, files.lexicon);
  if (!lexicon) {
    // An I/O error names its file; the others are the snapshot's checks.
    const DictError& e = lexicon.error();
    why += e.kind() == DictError::Kind::Io ? e.detail()
                                           : std::string(user_lexicon::kSnapshotFile) + ": " + e.message();
    return make_err(e);
  }
  why.clear();

  // The custom phrases, then the settings.
  if (files.custom_phrases) lexicon->set_custom_phrases(read_custom_phrases(dir, warnings));
  std::shared_ptr<const EngineConfig> config = files.config ? read_config(dir, warnings) : default_settings();

  return make(std::make_shared<const SystemDict>(std::move(dict).value()), std::move(lexicon).value(),
              std::move(config));
}

}  // namespace

namespace engine_core {

int locks_held_by_this_thread() { return t_locks_held; }

}  // namespace engine_core

VornEngineCore::LockScope::LockScope() {
  if (t_locks_held != 0) {
    std::fputs("vorn: an engine core lock was requested by a thread that already holds one\n", stderr);
    std::abort();
  }
  ++t_locks_held;
}

VornEngineCore::LockScope::~LockScope() { --t_locks_held; }

Result<std::shared_ptr<VornEngineCore>, DictError> VornEngineCore::create(std::string_view dict_path,
                                                                         std::string_view user_dir,
                                                                         std::string* failure) {
  std::string why;
  try {
    file::DirectoryLock dir_lock;
    std::vector<std::string> warnings;
    auto core = create_core(dict_path, user_dir, dir_lock, warnings, why,
                            [](std::shared_ptr<const SystemDict> dict, UserLexicon lexicon,
                               std::shared_ptr<const EngineConfig> config) {
                              return std::make_shared<VornEngineCore>(Token{}, std::move(dict), std::move(lexicon),
                                                                      std::move(config));
                            });
    if (core) {
      (*core)->user_dir_lock_ = std::move(dir_lock);
      (*core)->load_warnings_ = std::move(warnings);
    } else if (failure) {
      *failure = why.empty() ? core.error().message() : why;
    }
    return core;
  } catch (const std::exception& e) {
    // Allocation failures and the like: nothing is half-built.
    if (failure) {
      try {
        *failure = why + e.what();
      } catch (...) {
        failure->clear();  // no memory for the sentence either
      }
    }
    return make_err(DictError::io(e.what()));
  }
}

std::shared_ptr<VornEngineCore> VornEngineCore::from_parts(std::shared_ptr<const SystemDict> dict,
                                                           UserLexicon lexicon, EngineConfig config) {
  return std::make_shared<VornEngineCore>(Token{}, std::move(dict), std::move(lexicon), std::move(config));
}

VornEngineCore::VornEngineCore(Token, std::shared_ptr<const SystemDict> dict, UserLexicon lexicon,
                               EngineConfig config)
    : dict_(std::move(dict)),
      lexicon_(std::move(lexicon)),
      config_(std::make_shared<const EngineConfig>(std::move(config))) {}

VornEngineCore::VornEngineCore(Token, std::shared_ptr<const SystemDict> dict, UserLexicon lexicon,
                               std::shared_ptr<const EngineConfig> config)
    : dict_(std::move(dict)), lexicon_(std::move(lexicon)), config_(std::move(config)) {}

std::shared_ptr<const EngineConfig> VornEngineCore::settings() const {
  const LockScope scope;
  return load_settings();
}

EngineConfig VornEngineCore::config_copy() const { return *settings(); }

void VornEngineCore::set_config(EngineConfig config) {
  auto next = std::make_shared<const EngineConfig>(std::move(config));
  const LockScope scope;
  const std::unique_lock lock(config_mutex_);
  config_ = std::move(next);
}

bool VornEngineCore::set_config_json(std::string_view json) {
  auto parsed = EngineConfig::deserialize(json);
  if (!parsed) return false;
  set_config(std::move(parsed).value());
  return true;
}

std::string VornEngineCore::config_json() const { return settings()->serialize(); }

EngineStats VornEngineCore::stats() const {
  EngineStats s;
  s.system_entries = dict_->entry_count();
  s.system_bigrams = dict_->bigram_count();
  const UserLexiconStats u = with_lexicon_read([](const UserLexicon& lex) { return lex.stats(); });
  s.user_words = u.words;
  s.user_commits = u.total_commits;
  s.user_bigrams = u.bigrams;
  s.suppressed_words = u.suppressed;
  s.custom_phrases = u.custom_phrases;
  return s;
}

void VornEngineCore::reload_custom_phrases_tsv(std::string_view text) {
  std::vector<CustomPhrase> phrases = tsv::parse_custom_phrases(text);
  with_lexicon_write([&phrases](UserLexicon& lex) { lex.set_custom_phrases(std::move(phrases)); });
}

Status<DictError> VornEngineCore::shutdown() {
  return with_lexicon_write([](UserLexicon& lex) { return lex.shutdown_compact(); });
}

void VornEngineCore::note_rejected_candidate(std::string_view raw_input, std::string_view text,
                                             std::uint64_t time_ms) {
  if (raw_input.empty() || text.empty()) return;
  const LockScope scope;
  const std::unique_lock lock(rejected_mutex_);
  if (rejected_.size() >= engine_core::kMaxRejectedInputs) rejected_.clear();
  auto it = rejected_.find(raw_input);
  if (it == rejected_.end()) it = rejected_.emplace(std::string(raw_input), std::vector<RejectedCandidate>{}).first;
  std::vector<RejectedCandidate>& list = it->second;
  for (RejectedCandidate& r : list) {
    if (r.text == text) {
      r.timestamp_ms = time_ms;
      return;
    }
  }
  list.push_back(RejectedCandidate{std::string(text), time_ms});
  if (list.size() > engine_core::kMaxRejectedTexts) list.erase(list.begin());
}

void VornEngineCore::clear_rejected_candidate(std::string_view raw_input, std::string_view text) {
  const LockScope scope;
  const std::unique_lock lock(rejected_mutex_);
  auto it = rejected_.find(raw_input);
  if (it == rejected_.end()) return;
  std::erase_if(it->second, [text](const RejectedCandidate& r) { return r.text == text; });
  if (it->second.empty()) rejected_.erase(it);
}

std::vector<std::string> VornEngineCore::rejected_texts(std::string_view raw_input, std::uint64_t now_ms) const {
  std::vector<std::string> out;
  const LockScope scope;
  const std::shared_lock lock(rejected_mutex_);
  auto it = rejected_.find(raw_input);
  if (it == rejected_.end()) return out;
  for (const RejectedCandidate& r : it->second) {
    const std::uint64_t age = now_ms > r.timestamp_ms ? now_ms - r.timestamp_ms : 0;
    if (age <= engine_core::kRejectionLifetimeMs) out.push_back(r.text);
  }
  return out;
}

}  // namespace vorn
