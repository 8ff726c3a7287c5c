// Pango layouts for the kit's text: one shared Pango context with fixed
// font options, so that measuring and drawing agree.
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string_view>

#include "ui/view.h"

namespace vorn::app::ui {

struct GObjectUnref {
  void operator()(void* object) const;
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

// A one-line layout of `text` (invalid UTF-8 repaired) in `font`, on the
// shared context.
PangoLayoutPtr makeTextLayout(std::string_view text, const Font& font);

// The layout's logical size in points.
Size layoutSize(PangoLayout* layout);

}  // namespace vorn::app::ui
