// Pasteboards: the general one the user copies through, and named ones that
// programs share among themselves.
#pragma once

#include <memory>
#include <string>

namespace vorn::app::platform {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Removes everything on the pasteboard.
  virtual void clearContents() = 0;
};

// Finds pasteboards; the registry holds one.
class Pasteboards {
 public:
  virtual ~Pasteboards() = default;
  // The pasteboard called `name`, made when it does not exist yet.
  virtual std::shared_ptr<Pasteboard> named(const std::string& name) = 0;
};

}  // namespace vorn::app::platform
