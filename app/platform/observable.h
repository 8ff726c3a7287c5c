// A value that tells its subscribers when it changes.
//
// set() stores the new value and notifies only when it differs from the
// current one (by ==); modify() changes the value in place and always
// notifies, since it cannot tell what changed. A value created with
// Notify::onEveryAssignment notifies on every set() instead.
//
// Subscribers are callbacks, called synchronously in the order they
// subscribed. subscribe() returns a Subscription; the callback stays until
// the subscription is cancelled or destroyed. Callbacks may subscribe,
// cancel, assign the value again, or destroy the observable while they run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorn::app::platform {

namespace observable_detail {

struct Entry {
  std::uint64_t id = 0;
  std::function<void()> callback;
  bool active = true;
};

struct Subscribers {
  std::vector<std::shared_ptr<Entry>> entries;
  std::uint64_t nextId = 1;

  void remove(std::uint64_t id) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->active = false;
        (*it)->callback = nullptr;
        entries.erase(it);
        return;
      }
    }
  }
  void notify() {
    const auto snapshot = entries;
    for (const auto& e : snapshot) {
      if (!e->active) continue;
      auto callback = e->callback;  // the callback may cancel itself
      if (callback) callback();
    }
  }
  void deactivateAll() {
    for (const auto& e : entries) {
      e->active = false;
      e->callback = nullptr;
    }
    entries.clear();
  }
};

}  // namespace observable_detail

// Ends a subscription when cancelled or destroyed. Move-only; a default
// constructed one holds nothing.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<observable_detail::Subscribers> owner, std::uint64_t id)
      : owner_(std::move(owner)), id_(id) {}
  Subscription(Subscription&& other) noexcept : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      owner_ = std::move(other.owner_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto owner = owner_.lock()) owner->remove(id_);
    owner_.reset();
    id_ = 0;
  }
  bool isActive() const { return id_ != 0 && !owner_.expired(); }

 private:
  std::weak_ptr<observable_detail::Subscribers> owner_;
  std::uint64_t id_ = 0;
};

enum class Notify { onChange, onEveryAssignment };

template <class T>
class Observable {
 public:
  explicit Observable(T initial = T{}, Notify policy = Notify::onChange)
      : value_(std::move(initial)), policy_(policy) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  ~Observable() { subscribers_->deactivateAll(); }

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

  // Stores `value`; notifies when it differs from the current one.
  void set(T value) {
    const bool changed = policy_ == Notify::onEveryAssignment || !(value_ == value);
    value_ = std::move(value);
    if (changed) notify();
  }

  // Changes the value in place through `change(T&)` and notifies.
  template <class F>
  void modify(F&& change) {
    std::forward<F>(change)(value_);
    notify();
  }

  [[nodiscard]] Subscription subscribe(std::function<void()> callback) {
    auto e = std::make_shared<observable_detail::Entry>();
    e->id = subscribers_->nextId++;
    e->callback = std::move(callback);
    subscribers_->entries.push_back(e);
    return Subscription(subscribers_, e->id);
  }

  std::size_t subscriberCount() const { return subscribers_->entries.size(); }

 private:
  void notify() {
    // Held locally: a callback may destroy this observable.
    auto subscribers = subscribers_;
    subscribers->notify();
  }

  T value_;
  Notify policy_;
  std::shared_ptr<observable_detail::Subscribers> subscribers_ = std::make_shared<observable_detail::Subscribers>();
};

}  // namespace vorn::app::platform
