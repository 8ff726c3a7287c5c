// A notification centre that records every post before delivering it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/notification_center.h"

namespace vorn::app::platform {

class RecordingNotificationCenter : public NotificationCenter {
 public:
  void post(const std::string& name) override {
    posts_.push_back(name);
    NotificationCenter::post(name);
  }
  // Every name posted, in order.
  const std::vector<std::string>& posts() const { return posts_; }
  std::size_t count(const std::string& name) const {
    return static_cast<std::size_t>(std::count(posts_.begin(), posts_.end(), name));
  }
  void clearPosts() { posts_.clear(); }

 private:
  std::vector<std::string> posts_;
};

}  // namespace vorn::app::platform
