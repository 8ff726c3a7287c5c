// The window list for tests: scripted descriptions and process identifier;
// the options of every request are logged.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window_list_backend.h"

namespace vorn::app::platform {

class HeadlessWindowList final : public WindowListBackend {
 public:
  std::optional<nlohmann::json> windowDescriptions(std::uint32_t options) override {
    requestedOptions_.push_back(options);
    return descriptions_;
  }
  std::int32_t processIdentifier() override { return pid_; }

  // Nothing at first.
  void setDescriptions(std::optional<nlohmann::json> descriptions) { descriptions_ = std::move(descriptions); }
  void setProcessIdentifier(std::int32_t pid) { pid_ = pid; }
  const std::vector<std::uint32_t>& requestedOptions() const { return requestedOptions_; }

 private:
  std::optional<nlohmann::json> descriptions_;
  std::int32_t pid_ = 4242;
  std::vector<std::uint32_t> requestedOptions_;
};

}  // namespace vorn::app::platform
