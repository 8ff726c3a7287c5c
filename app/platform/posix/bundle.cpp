// A bundle laid out as a folder of resource files on disk.
#include "platform/posix/bundle.h"

#include <sys/stat.h>

namespace vorn::app::platform {

std::optional<InfoValue> DirectoryBundle::infoValue(std::string_view key) {
  auto it = info_.find(key);
  if (it == info_.end()) return std::nullopt;
  return it->second;
}

// Refuses an empty name, or a name or type with a slash, so the path stays directly inside the
// resource folder. An empty type adds no dot: "icon" with "png" looks for icon.png, with "" for
// icon.
std::optional<std::filesystem::path> DirectoryBundle::resourcePath(std::string_view name, std::string_view type) {
  if (name.empty() || name.find('/') != std::string_view::npos || type.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  std::filesystem::path p = resources_ / file;
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return p;
}

}  // namespace vorn::app::platform
