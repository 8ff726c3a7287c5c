// A loader for tests: libraries are tables of names and functions that the
// test adds under a path. Opening any other path fails.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynamic_loader.h"

namespace vorn::app::platform {

class HeadlessDynamicLoader final : public DynamicLoader {
 public:
  using Symbols = std::map<std::string, LibrarySymbol, std::less<>>;

  void addLibrary(const std::filesystem::path& path, Symbols symbols) {
    libraries_.insert_or_assign(path.string(), std::move(symbols));
  }

  std::shared_ptr<DynamicLibrary> open(const std::filesystem::path& path) override {
    opened_.push_back(path.string());
    const auto it = libraries_.find(path.string());
    if (it == libraries_.end()) return nullptr;
    return std::make_shared<Library>(it->second, lookups_);
  }

  // Every path opened and every name looked up, in order.
  const std::vector<std::string>& opened() const { return opened_; }
  const std::vector<std::string>& lookups() const { return lookups_; }

 private:
  class Library final : public DynamicLibrary {
   public:
    Library(Symbols symbols, std::vector<std::string>& lookups) : symbols_(std::move(symbols)), lookups_(lookups) {}
    LibrarySymbol symbol(std::string_view name) override {
      lookups_.emplace_back(name);
      const auto it = symbols_.find(name);
      return it == symbols_.end() ? nullptr : it->second;
    }

   private:
    Symbols symbols_;
    std::vector<std::string>& lookups_;
  };

  std::map<std::string, Symbols, std::less<>> libraries_;
  std::vector<std::string> opened_;
  std::vector<std::string> lookups_;
};

}  // namespace vorn::app::platform
