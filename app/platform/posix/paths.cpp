// Folders after the XDG base-directory rules.
#include "platform/posix/paths.h"

#include "platform/posix/process.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vorn::app::platform {

PosixPaths::PosixPaths() : environment_(environmentVariable) {}

// Unset, empty and relative values are all refused: "rel/data" and "" both give nullopt.
std::optional<std::string> PosixPaths::absoluteVariable(std::string_view name) {
  auto v = environment_(name);
  if (!v || v->empty() || v->front() != '/') return std::nullopt;
  return v;
}

std::filesystem::path PosixPaths::userDataDirectory() {
  if (auto v = absoluteVariable("XDG_DATA_HOME")) return *v;
  return homeDirectory() / ".local" / "share";
}

std::filesystem::path PosixPaths::homeDirectory() {
  // HOME is taken as it is, relative or not; only an empty value falls through.
  if (auto v = environment_("HOME"); v && !v->empty()) return *v;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when there is no fixed limit; the buffer then has 16384 bytes.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] != '\0') {
    return result->pw_dir;
  }
  // The last resort when the password database has no usable entry.
  return "/";
}

std::filesystem::path PosixPaths::temporaryDirectory() {
  if (auto v = absoluteVariable("TMPDIR")) return *v;
  return "/tmp";
}

}  // namespace vorn::app::platform
