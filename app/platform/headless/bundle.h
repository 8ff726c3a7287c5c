// A bundle held in memory for tests: identifier, information entries and
// resource paths are set by the test.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/bundle.h"

namespace vorn::app::platform {

// Info values and resources are kept in maps with the transparent std::less<> comparator, so the
// string_view lookups below search without building a std::string first.
class HeadlessBundle : public Bundle {
 public:
  explicit HeadlessBundle(std::string identifier = {}) : identifier_(std::move(identifier)) {}

  std::string identifier() override { return identifier_; }
  // Returns a copy of the stored value, or nothing when the key was never set or has been removed.
  std::optional<InfoValue> infoValue(std::string_view key) override {
    auto it = info_.find(key);
    if (it == info_.end()) return std::nullopt;
    return it->second;
  }
  // Looks up the key made by resourceKey, so resourcePath("icon", "png") finds what
  // setResource("icon", "png", p) stored, and so does resourcePath("icon.png", "").
  std::optional<std::filesystem::path> resourcePath(std::string_view name, std::string_view type) override {
    auto it = resources_.find(resourceKey(name, type));
    if (it == resources_.end()) return std::nullopt;
    return it->second;
  }

  std::filesystem::path bundlePath() override { return path_; }

  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  void setBundlePath(std::filesystem::path path) { path_ = std::move(path); }
  // insert_or_assign replaces any earlier value under the same key rather than keeping the first.
  void setInfoValue(std::string key, InfoValue value) { info_.insert_or_assign(std::move(key), std::move(value)); }
  void removeInfoValue(std::string_view key) {
    if (auto it = info_.find(key); it != info_.end()) info_.erase(it);
  }
  void setResource(std::string_view name, std::string_view type, std::filesystem::path path) {
    resources_.insert_or_assign(resourceKey(name, type), std::move(path));
  }

 private:
  // Joins name and type with a dot: ("icon", "png") gives "icon.png", while an empty type gives
  // just "icon" with no trailing dot.
  static std::string resourceKey(std::string_view name, std::string_view type) {
    std::string key(name);
    if (!type.empty()) {
      key += '.';
      key += type;
    }
    return key;
  }

  std::string identifier_;
  std::filesystem::path path_;
  std::map<std::string, InfoValue, std::less<>> info_;
  std::map<std::string, std::filesystem::path, std::less<>> resources_;
};

}  // namespace vorn::app::platform
