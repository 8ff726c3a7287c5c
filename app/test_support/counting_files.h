// Real files that count and keep what was written to each path, so a test
// can count saves and compare their contents.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vorn::app::test {

// Every call goes to `inner`. Only `writeFileAtomically` and `writeNewFile` also record their
// data, so reads, moves and removals are never counted.
class CountingFiles final : public platform::Files {
 public:
  // `inner` must not be null, because every override dereferences it without a check.
  explicit CountingFiles(std::shared_ptr<platform::Files> inner) : inner_(std::move(inner)) {}

  bool exists(const std::filesystem::path& path) override { return inner_->exists(path); }
  bool isDirectory(const std::filesystem::path& path) override { return inner_->isDirectory(path); }
  using platform::Files::readFile;
  std::error_code readFile(const std::filesystem::path& path, std::string& out, std::uint64_t maxBytes) override {
    return inner_->readFile(path, out, maxBytes);
  }
  // The data is recorded before the call is passed on. A write that the inner files reject is
  // still counted and kept.
  std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data) override {
    writes_[path].emplace_back(data);
    return inner_->writeFileAtomically(path, data);
  }
  std::error_code createDirectories(const std::filesystem::path& path) override {
    return inner_->createDirectories(path);
  }
  std::error_code removeItem(const std::filesystem::path& path) override { return inner_->removeItem(path); }
  std::error_code moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return inner_->moveItem(from, to);
  }
  // New-file writes go into the same per-path list as atomic writes, so `writesTo` shows both
  // kinds together, in the order they were called.
  std::error_code writeNewFile(const std::filesystem::path& path, std::string_view data) override {
    writes_[path].emplace_back(data);
    return inner_->writeNewFile(path, data);
  }
  std::error_code moveItemWithoutReplacing(const std::filesystem::path& from,
                                           const std::filesystem::path& to) override {
    return inner_->moveItemWithoutReplacing(from, to);
  }
  void removeStaleTemporaries(const std::filesystem::path& path, double olderThanSeconds) override {
    inner_->removeStaleTemporaries(path, olderThanSeconds);
  }

  // The contents written to `path`, one per write, in order.
  const std::vector<std::string>& writesTo(const std::filesystem::path& path) { return writes_[path]; }
  // Both this and `writesTo` use `operator[]`. Asking about a path that was never written inserts
  // an empty list and gives zero, which is why neither method is const.
  std::size_t writeCount(const std::filesystem::path& path) { return writes_[path].size(); }
  // Clears the records for every path but leaves the files alone. A test can call it after setup
  // so that later counts start at zero.
  void forget() { writes_.clear(); }

 private:
  std::shared_ptr<platform::Files> inner_;
  // Keyed by the path exactly as given. The same file reached through differently spelled paths is
  // counted under separate keys.
  std::map<std::filesystem::path, std::vector<std::string>> writes_;
};

}  // namespace vorn::app::test
