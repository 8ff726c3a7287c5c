// The real file system through POSIX calls.
#pragma once

#include "platform/files.h"

namespace vorn::app::platform {

class PosixFiles : public Files {
 public:
  bool exists(const std::filesystem::path& path) override;
  bool isDirectory(const std::filesystem::path& path) override;
  using Files::readFile;
  std::error_code readFile(const std::filesystem::path& path, std::string& out, std::uint64_t maxBytes) override;
  // The temporary file is a fresh unique name beside `path`; it is synced
  // before the rename and the folder after it. A new file gets mode 0644,
  // a replaced one keeps the old file's mode.
  std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data) override;
  std::error_code createDirectories(const std::filesystem::path& path) override;
  std::error_code removeItem(const std::filesystem::path& path) override;
  std::error_code moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::error_code writeNewFile(const std::filesystem::path& path, std::string_view data) override;
  std::error_code moveItemWithoutReplacing(const std::filesystem::path& from,
                                           const std::filesystem::path& to) override;
  // The temporary name is "." + the file's name + "." + six letters or digits.
  void removeStaleTemporaries(const std::filesystem::path& path, double olderThanSeconds) override;
};

}  // namespace vorn::app::platform
