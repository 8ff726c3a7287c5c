// In-process notifications by name. A post carries no object and no extra
// information; observers run synchronously, on the posting (main) thread,
// in the order they were added.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::app::platform {

class NotificationCenter {
 public:
  using Observer = std::function<void(const std::string& name)>;
  struct Registration;
  // Keeps nothing alive: the registration lasts until removeObserver().
  using ObserverToken = std::shared_ptr<Registration>;

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;
  virtual ~NotificationCenter();

  // Observes posts of `name`; an empty name observes every post.
  ObserverToken addObserver(std::string name, Observer observer);
  // Stops the observer; it is not called again, even by a post that is
  // being delivered right now. A null or already removed token is ignored.
  void removeObserver(const ObserverToken& token);

  // Calls every observer of `name` that is registered when the post starts
  // and still registered when its turn comes. Observers may add and remove
  // observers, post again, or destroy this centre while it delivers.
  virtual void post(const std::string& name);

  std::size_t observerCount() const;

 private:
  std::vector<ObserverToken> observers_;
};

struct NotificationCenter::Registration {
  std::string name;
  Observer observer;
  bool active = true;
};

}  // namespace vorn::app::platform
