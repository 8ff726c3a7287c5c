// Pasteboards for tests: each keeps what was put on it since it was last
// cleared, in order, and remembers how often it was cleared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pasteboard.h"

namespace vorn::app::platform {

class RecordingPasteboard final : public Pasteboard {
 public:
  void clearContents() override {
    ++clearCount_;
    items_.clear();
  }
  bool setData(std::vector<std::uint8_t> data, const std::string& type) override {
    items_.emplace_back(type, std::move(data));
    return true;
  }
  int clearCount() const { return clearCount_; }
  // The representations in the order they were added.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& items() const { return items_; }
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& item : items_) out.push_back(item.first);
    return out;
  }
  // The data of `type`, if present.
  std::optional<std::vector<std::uint8_t>> data(const std::string& type) const {
    for (const auto& item : items_) {
      if (item.first == type) return item.second;
    }
    return std::nullopt;
  }

 private:
  int clearCount_ = 0;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> items_;
};

class RecordingPasteboards final : public Pasteboards {
 public:
  std::shared_ptr<Pasteboard> named(const std::string& name) override { return recording(name); }
  std::shared_ptr<RecordingPasteboard> recording(const std::string& name) {
    auto& slot = boards_[name];
    if (!slot) slot = std::make_shared<RecordingPasteboard>();
    return slot;
  }
  // How often the pasteboard `name` was cleared (0 when never made).
  int clearCount(const std::string& name) const {
    const auto it = boards_.find(name);
    return it == boards_.end() ? 0 : it->second->clearCount();
  }

 private:
  std::map<std::string, std::shared_ptr<RecordingPasteboard>> boards_;
};

}  // namespace vorn::app::platform
