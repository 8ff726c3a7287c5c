// A window's focus for tests: it follows the rules of FocusHost and records
// every request, so a test can see who asked for the focus and who gave it
// away.
#pragma once

#include <memory>
#include <vector>

#include "platform/focus.h"

namespace vorn::app::platform {

class HeadlessFocusHost final : public FocusHost {
 public:
  bool makeFirstResponder(const std::shared_ptr<Responder>& responder) override {
    requests_.push_back(responder);
    if (responder == current_) return true;
    if (responder && !responder->acceptsFirstResponder()) return false;
    // The view resigning may ask for the focus itself: keep it alive.
    if (const std::shared_ptr<Responder> leaving = current_; leaving && !leaving->resignFirstResponder()) return false;
    current_ = responder;
    return true;
  }
  std::shared_ptr<Responder> firstResponder() const override { return current_; }

  // Every view asked for, in order (null: the focus to no view).
  const std::vector<std::shared_ptr<Responder>>& requests() const { return requests_; }

 private:
  std::shared_ptr<Responder> current_;
  std::vector<std::shared_ptr<Responder>> requests_;
};

}  // namespace vorn::app::platform
