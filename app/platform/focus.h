// The keyboard focus inside one window: which of its views receives the
// keys. A view that takes part is a Responder; its window is a FocusHost.
// A view need not be in a window: then nothing can give it the focus.
#pragma once

#include <memory>

namespace vorn::app::platform {

class Responder {
 public:
  virtual ~Responder() = default;
  // Whether the view may hold the focus at all.
  virtual bool acceptsFirstResponder() const { return false; }
  // The focus is about to leave the view; false keeps it there.
  virtual bool resignFirstResponder() { return true; }
};

class FocusHost {
 public:
  virtual ~FocusHost() = default;
  // Gives the focus to `responder` (none: to no view). The view holding it
  // is asked to resign first, and a view that does not accept the focus
  // is refused; false when the focus stays where it was. Giving the focus
  // to the view that holds it succeeds without asking anything.
  virtual bool makeFirstResponder(const std::shared_ptr<Responder>& responder) = 0;
  virtual std::shared_ptr<Responder> firstResponder() const = 0;
};

}  // namespace vorn::app::platform
