// Whole-file access. Paths are plain file-system paths; nothing here
// follows a locale or an encoding: bytes go in and out unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn::app::platform {

class Files {
 public:
  virtual ~Files() = default;

  // True when something (file, directory, ...) exists at `path`. A broken
  // symbolic link counts as existing.
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual bool isDirectory(const std::filesystem::path& path) = 0;

  // Reads the whole file into `out` (replacing its content).
  virtual std::error_code readFile(const std::filesystem::path& path, std::string& out) = 0;

  // Replaces the file at `path` with `data` as one step: the bytes go to a
  // new temporary file in the same folder, which is flushed to disk and
  // then renamed over `path`. Readers see the old file or the new one,
  // never a part; on failure `path` is untouched and no temporary is left.
  virtual std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data) = 0;

  // Creates the directory with every missing parent; an existing one is fine.
  virtual std::error_code createDirectories(const std::filesystem::path& path) = 0;

  // Removes a file or an empty directory; a missing one is an error.
  virtual std::error_code removeItem(const std::filesystem::path& path) = 0;

  // The file's bytes, or nothing when it cannot be read.
  std::optional<std::string> read(const std::filesystem::path& path) {
    std::string out;
    if (readFile(path, out)) return std::nullopt;
    return out;
  }
};

}  // namespace vorn::app::platform
