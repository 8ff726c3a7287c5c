// Loading libraries at run time and finding functions in them by name.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace vorn::app::platform {

// Any function, as a library hands it out; the caller casts it to the
// function's real type with reinterpret_cast.
using LibrarySymbol = void (*)();

class DynamicLibrary {
 public:
  // Unloading is the library's business; it stays loaded at least while
  // this handle lives.
  virtual ~DynamicLibrary() = default;
  // The function called `name`, or null.
  virtual LibrarySymbol symbol(std::string_view name) = 0;
};

class DynamicLoader {
 public:
  virtual ~DynamicLoader() = default;
  // The library at `path` with every symbol resolved at once; null when it
  // cannot be opened.
  virtual std::shared_ptr<DynamicLibrary> open(const std::filesystem::path& path) = 0;
};

}  // namespace vorn::app::platform
