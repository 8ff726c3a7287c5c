// Pasteboards for tests: each remembers how often it was cleared.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/pasteboard.h"

namespace vorn::app::platform {

class RecordingPasteboard final : public Pasteboard {
 public:
  void clearContents() override { ++clearCount_; }
  int clearCount() const { return clearCount_; }

 private:
  int clearCount_ = 0;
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
