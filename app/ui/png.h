// Rendering a view into a PNG file, for tools and for looking at views.
#pragma once

#include <optional>
#include <string>

#include "ui/layout.h"

namespace vorn::app::ui {

struct PngOptions {
  double scale = 2;                  // pixels per point
  double margin = 0;                 // points of backdrop around the view
  std::optional<Color> backdrop;     // none: transparent
};

// Draws `layout` into a new image and writes it to `path`. Returns false
// when the image cannot be made or written.
bool writePng(const Layout& layout, const std::string& path, const PngOptions& options = {});

}  // namespace vorn::app::ui
