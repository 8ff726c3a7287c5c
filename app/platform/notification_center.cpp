// In-process notifications by name.
#include "platform/notification_center.h"

#include <algorithm>

namespace vorn::app::platform {

NotificationCenter::~NotificationCenter() {
  for (const auto& r : observers_) {
    r->active = false;
    r->observer = nullptr;
  }
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, Observer observer) {
  auto r = std::make_shared<Registration>();
  r->name = std::move(name);
  r->observer = std::move(observer);
  observers_.push_back(r);
  return r;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  if (!token) return;
  auto it = std::find(observers_.begin(), observers_.end(), token);
  if (it == observers_.end()) return;
  token->active = false;
  token->observer = nullptr;
  observers_.erase(it);
}

void NotificationCenter::post(const std::string& name) {
  // A copy of the list, so that observers may change it (or this centre may
  // go away) while the post is delivered.
  const std::vector<ObserverToken> snapshot = observers_;
  for (const auto& r : snapshot) {
    if (!r->active) continue;
    if (!r->name.empty() && r->name != name) continue;
    Observer observer = r->observer;  // the observer may remove itself
    if (observer) observer(name);
  }
}

std::size_t NotificationCenter::observerCount() const { return observers_.size(); }

}  // namespace vorn::app::platform
