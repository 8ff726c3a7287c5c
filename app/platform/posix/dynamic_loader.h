// Libraries loaded with dlopen(3), every symbol bound at once.
#pragma once

#include "platform/dynamic_loader.h"

namespace vorn::app::platform {

class PosixDynamicLoader final : public DynamicLoader {
 public:
  std::shared_ptr<DynamicLibrary> open(const std::filesystem::path& path) override;
};

}  // namespace vorn::app::platform
