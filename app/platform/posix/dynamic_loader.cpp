// Libraries loaded with dlopen(3), every symbol bound at once.
#include "platform/posix/dynamic_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace vorn::app::platform {

namespace {

class PosixLibrary final : public DynamicLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { ::dlclose(handle_); }
  PosixLibrary(const PosixLibrary&) = delete;
  PosixLibrary& operator=(const PosixLibrary&) = delete;

  LibrarySymbol symbol(std::string_view name) override {
    void* address = ::dlsym(handle_, std::string(name).c_str());
    if (address == nullptr) return nullptr;
    // dlsym hands functions out as object pointers; POSIX guarantees the
    // two have the same representation.
    LibrarySymbol function = nullptr;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
  }

 private:
  void* handle_;
};

}  // namespace

std::shared_ptr<DynamicLibrary> PosixDynamicLoader::open(const std::filesystem::path& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::make_shared<PosixLibrary>(handle);
}

}  // namespace vorn::app::platform
