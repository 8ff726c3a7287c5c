// Pasteboards: the general one the user copies through, and named ones that
// programs share among themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::app::platform {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Removes everything on the pasteboard.
  virtual void clearContents() = 0;
  // Adds `data` as the representation of type `type` (a uniform type
  // identifier such as pasteboardTypePNG); false when it was refused.
  virtual bool setData(std::vector<std::uint8_t> data, const std::string& type) = 0;
};

inline constexpr char pasteboardTypePNG[] = "public.png";
inline constexpr char pasteboardTypeTIFF[] = "public.tiff";
// The name of the pasteboard the user copies and pastes through.
inline constexpr char generalPasteboardName[] = "general";

// Finds pasteboards; the registry holds one.
class Pasteboards {
 public:
  virtual ~Pasteboards() = default;
  // The pasteboard called `name`, made when it does not exist yet.
  virtual std::shared_ptr<Pasteboard> named(const std::string& name) = 0;
};

}  // namespace vorn::app::platform
