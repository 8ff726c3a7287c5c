// Measuring text for layout.
#include "ui/text_measurer.h"

#include "ui/pango_text.h"

namespace vorn::app::ui {
namespace {

// Null means no override is installed, and defaultTextMeasurer then falls back to Pango. The
// function returns a reference so ScopedTextMeasurer can assign through it.
TextMeasurer*& installed() {
  static TextMeasurer* measurer = nullptr;
  return measurer;
}

// Length of the UTF-8 sequence led by `lead`, or 0 when it cannot lead one.
std::size_t sequenceLength(unsigned char lead) {
  // Continuation bytes 0x80–0xBF, 0xC0, 0xC1 and anything above 0xF4 fall through and return 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

Size PangoTextMeasurer::measure(std::string_view text, const Font& font) {
  return layoutSize(makeTextLayout(text, font).get());
}

Size FixedTextMeasurer::measure(std::string_view text, const Font& font) {
  double units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = sequenceLength(lead);
    // A sequence is whole only if its lead byte is valid, all of its bytes fit in the text, and
    // every following byte has the top bits 10.
    bool whole = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; whole && k < n; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (!whole) n = 1;
    // For example, "中a" counts 1 + 0.5 = 1.5 units, so it is 15 wide at size 10. A broken sequence
    // advances a single byte and counts one unit.
    units += (whole && lead < 0x80) ? 0.5 : 1.0;
    i += n;
  }
  return Size{units * font.size, font.size * 1.25};
}

TextMeasurer& defaultTextMeasurer() {
  static PangoTextMeasurer pango;
  TextMeasurer* m = installed();
  return m != nullptr ? *m : pango;
}

// The previous measurer is saved, so nested scopes restore their measurers in reverse order.
ScopedTextMeasurer::ScopedTextMeasurer(TextMeasurer& measurer) : previous_(installed()) {
  installed() = &measurer;
}

ScopedTextMeasurer::~ScopedTextMeasurer() { installed() = previous_; }

}  // namespace vorn::app::ui
