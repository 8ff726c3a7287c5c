// vorn-type: finding why the engine could not be created.
#include "diagnose.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "vorn_engine.h"

namespace vorn_type {

namespace {

namespace fs = std::filesystem;

std::string quoted_path(const fs::path& p) {
  std::string out(1, '"');
  out.append(p.string()).append(1, '"');
  return out;
}

// A scratch directory removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "vorn-type-check-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// True when an engine can be created over `dict` and `user_dir`.
bool engine_opens(const fs::path& dict, const fs::path& user_dir) {
  VornEngine* e = vorn_engine_new(dict.c_str(), user_dir.c_str());
  if (e == nullptr) return false;
  vorn_engine_free(e);
  return true;
}

// What is wrong with a file that must be a readable regular file, if
// anything; with `links_refused`, a symbolic link is at fault too.
std::optional<std::string> unreadable(const fs::path& path, bool links_refused = false) {
  struct stat st {};
  if (links_refused && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return std::string("a symbolic link (the engine follows none in the user directory)");
  if (::stat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string(std::strerror(errno));
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> dictionary_fault(const fs::path& dict) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dict, ec)))
    return "the dictionary " + quoted_path(dict) + " does not exist";
  if (auto why = unreadable(dict)) return "the dictionary " + quoted_path(dict) + " cannot be read: " + *why;
  Scratch empty;
  if (!empty.path().empty() && !engine_opens(dict, empty.path() / "user"))
    return "the dictionary " + quoted_path(dict) +
           " is not a sound Vorn dictionary (bad magic or version, wrong length or checksum)";
  return std::nullopt;
}

std::optional<std::string> user_dir_fault(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st)) return "the user directory " + quoted_path(dir) + " is not a directory";
    if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
      return "the user directory " + quoted_path(dir) + " is not readable and writable: " + std::strerror(errno);
    return std::nullopt;
  }
  // It would be created: its nearest existing ancestor must be a writable directory.
  fs::path up = dir;
  while (up.has_parent_path() && up.parent_path() != up) {
    up = up.parent_path();
    const fs::file_status s = fs::status(up, ec);
    if (!fs::exists(s)) continue;
    if (!fs::is_directory(s) || ::access(up.c_str(), W_OK | X_OK) != 0)
      return "the user directory " + quoted_path(dir) + " cannot be created under " + quoted_path(up);
    break;
  }
  return std::nullopt;
}

// The engine holds an exclusive flock on its user directory for its
// lifetime; a shared probe that fails to lock finds it held.
bool locked_by_another(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // releases the probe
  return held;
}

std::optional<std::string> lexicon_fault(const fs::path& dict, const fs::path& dir) {
  static constexpr std::string_view kSnapshot = "user_lexicon.vusr";
  // The bounds vorn_engine.h gives for each file.
  constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
  const std::pair<std::string_view, std::uintmax_t> files[] = {
      {kSnapshot, 256 * kMiB}, {"user_lexicon.wal.compact", 64 * kMiB}, {"user_lexicon.wal", 64 * kMiB}};
  for (const auto& [name, bound] : files) {
    const fs::path path = dir / name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    if (auto why = unreadable(path, /*links_refused=*/true))
      return "the user lexicon file " + quoted_path(path) + " cannot be read: " + *why;
    // An earlier version could write a snapshot past the bound; it may
    // hold every learned word, so it is named, never called foreign.
    if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size > bound)
      return "the user lexicon file " + quoted_path(path) + " is " + std::to_string(size) +
             " bytes, larger than the engine reads (" + std::to_string(bound / kMiB) +
             " MiB); the engine left it as it is. It may hold every learned word: keep a copy before moving it "
             "away";
  }
  // The snapshot alone, in a directory of its own: refused means damaged.
  const fs::path snapshot = dir / kSnapshot;
  std::error_code ec;
  if (fs::exists(snapshot, ec)) {
    Scratch alone;
    if (!alone.path().empty() && fs::copy_file(snapshot, alone.path() / kSnapshot, ec) &&
        !engine_opens(dict, alone.path()))
      return "the user lexicon snapshot " + quoted_path(snapshot) +
             " is damaged (bad magic, checksum or content); move it away to start with an empty lexicon";
  }
  return std::nullopt;
}

}  // namespace

std::string creation_failure(const std::string& dict_path, const std::string& user_dir, int creation_errno,
                             const std::string& engine_says) {
  const fs::path dict(dict_path);
  const fs::path dir(user_dir);
  const auto in_use = [&] {
    return "the user directory " + quoted_path(dir) +
           " is in use by another engine (another vorn-type or the input method); end it or pass another "
           "--user-dir";
  };
  // The engine's own word: its holder may have ended since.
  if (creation_errno == EWOULDBLOCK) return in_use();
  if (auto why = dictionary_fault(dict)) return *why;
  if (auto why = user_dir_fault(dir)) return *why;
  if (locked_by_another(dir)) return in_use();
  if (auto why = lexicon_fault(dict, dir)) return *why;
  if (!engine_says.empty()) return engine_says;
  return "cannot create the engine over " + quoted_path(dict) + " and " + quoted_path(dir) +
         " (no cause found by the tool's checks)";
}

}  // namespace vorn_type
