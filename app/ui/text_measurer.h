// Measuring text for layout. Pango with the installed fonts by default;
// tests that need exact sizes install a deterministic measurer for a scope.
#pragma once

#include <string_view>

#include "ui/view.h"

namespace vorn::app::ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of one line of `text` in `font`, in points.
  virtual Size measure(std::string_view text, const Font& font) = 0;
};

// Pango's logical extents of the text, the same layout the drawing uses.
class PangoTextMeasurer final : public TextMeasurer {
 public:
  Size measure(std::string_view text, const Font& font) override;
};

// Exact sizes independent of fonts: each code point below U+0080 is half
// the font size wide, every other one the full size; the height is 1.25
// times the size. Invalid UTF-8 counts one unit per byte.
class FixedTextMeasurer final : public TextMeasurer {
 public:
  Size measure(std::string_view text, const Font& font) override;
};

// The measurer layout uses when none is given: the Pango one unless a
// ScopedTextMeasurer is alive.
TextMeasurer& defaultTextMeasurer();

// Installs `measurer` as the default for its lifetime (main thread only).
class ScopedTextMeasurer {
 public:
  explicit ScopedTextMeasurer(TextMeasurer& measurer);
  ~ScopedTextMeasurer();
  ScopedTextMeasurer(const ScopedTextMeasurer&) = delete;
  ScopedTextMeasurer& operator=(const ScopedTextMeasurer&) = delete;

 private:
  TextMeasurer* previous_;
};

}  // namespace vorn::app::ui
