// The application object for tests: run() finishes launching and returns at
// once (the test then drives the main loop itself); terminate() tells the
// delegate and records that the application ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"

namespace vorn::app::platform {

class HeadlessApplication final : public Application {
 public:
  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { delegate_ = std::move(delegate); }
  std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_.lock(); }

  // Log entries: "run", "terminate", "activate".
  void run() override {
    log_.emplace_back("run");
    if (auto d = delegate()) d->applicationDidFinishLaunching();
  }
  void terminate() override {
    log_.emplace_back("terminate");
    if (auto d = delegate()) d->applicationWillTerminate();
    terminated_ = true;
  }
  void activate() override { log_.emplace_back("activate"); }

  bool isTerminated() const { return terminated_; }
  const std::vector<std::string>& log() const { return log_; }

 private:
  std::weak_ptr<ApplicationDelegate> delegate_;
  bool terminated_ = false;
  std::vector<std::string> log_;
};

}  // namespace vorn::app::platform
