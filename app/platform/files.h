// Whole-file access. Paths are plain file-system paths; nothing here
// follows a locale or an encoding: bytes go in and out unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn::app::platform {

// Why readFile refused a file before reading any of it.
enum class FileRefusal : int {
  notRegularFile = 1,  // a FIFO, a device or a socket (a directory: std::errc::is_a_directory)
  symbolicLink,        // the path's last component is a link, which is not followed
  tooLarge,            // more bytes than the caller's bound
};

inline const std::error_category& fileRefusalCategory() {
  class Category final : public std::error_category {
   public:
    const char* name() const noexcept override { return "vorn.files"; }
    std::string message(int code) const override {
      switch (static_cast<FileRefusal>(code)) {
        case FileRefusal::notRegularFile: return "not a regular file";
        case FileRefusal::symbolicLink: return "a symbolic link";
        case FileRefusal::tooLarge: return "larger than a file of its kind can be";
      }
      return "refused";
    }
  };
  static const Category category;
  return category;
}

inline std::error_code make_error_code(FileRefusal r) { return {static_cast<int>(r), fileRefusalCategory()}; }

// The bound of readFile when the caller gives none.
inline constexpr std::uint64_t kDefaultReadLimit = std::uint64_t{64} << 20;

class Files {
 public:
  virtual ~Files() = default;

  // True when something (file, directory, ...) exists at `path`. A broken
  // symbolic link counts as existing.
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual bool isDirectory(const std::filesystem::path& path) = 0;

  // Reads the whole file into `out` (replacing its content; empty on
  // failure). Only a regular file is read, of at most `maxBytes` bytes, and
  // a symbolic link as the last component is not followed: anything else is
  // refused without waiting (a FIFO) and without reading, with a
  // FileRefusal error (a directory with std::errc::is_a_directory).
  virtual std::error_code readFile(const std::filesystem::path& path, std::string& out, std::uint64_t maxBytes) = 0;
  std::error_code readFile(const std::filesystem::path& path, std::string& out) {
    return readFile(path, out, kDefaultReadLimit);
  }

  // Replaces the file at `path` with `data` as one step: the bytes go to a
  // new temporary file in the same folder, which is flushed to disk and
  // then renamed over `path`. Readers see the old file or the new one,
  // never a part; on failure `path` is untouched and no temporary is left.
  virtual std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data) = 0;

  // Creates the directory with every missing parent; an existing one is fine.
  virtual std::error_code createDirectories(const std::filesystem::path& path) = 0;

  // Removes a file or an empty directory; a missing one is an error.
  virtual std::error_code removeItem(const std::filesystem::path& path) = 0;

  // Renames `from` to `to` in one step, replacing what `to` names; a
  // symbolic link is moved itself, never its target.
  virtual std::error_code moveItem(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // As writeFileAtomically, but never replacing anything: fails with
  // std::errc::file_exists when something is at `path` already.
  virtual std::error_code writeNewFile(const std::filesystem::path& path, std::string_view data) = 0;
  // As moveItem, but never replacing anything: fails with
  // std::errc::file_exists when something is at `to` already.
  virtual std::error_code moveItemWithoutReplacing(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) = 0;

  // Removes what writes of `path` that never finished (the process killed
  // halfway) left beside it: regular files of this user that carry the
  // temporary name writeFileAtomically gives for `path`, unchanged for at
  // least `olderThanSeconds`. A write under way in another process changes
  // its temporary file within seconds, so a generous age never touches
  // one; nothing of another name is ever removed.
  virtual void removeStaleTemporaries(const std::filesystem::path& path, double olderThanSeconds) = 0;

  // The file's bytes, or nothing when it cannot be read (readFile's rules).
  std::optional<std::string> read(const std::filesystem::path& path, std::uint64_t maxBytes = kDefaultReadLimit) {
    std::string out;
    if (readFile(path, out, maxBytes)) return std::nullopt;
    return out;
  }
};

}  // namespace vorn::app::platform

template <>
struct std::is_error_code_enum<vorn::app::platform::FileRefusal> : std::true_type {};
