// Pango layouts for the kit's text.
#include "ui/pango_text.h"

#include <algorithm>
#include <cmath>

namespace vorn::app::ui {
namespace {

// Families per design. Latin text comes from DejaVu (the CJK face draws
// some accented letters, such as the tone marks of pinyin, as blanks);
// Chinese falls through to the CJK face.
const char* familyFor(FontDesign design) {
  switch (design) {
    case FontDesign::monospaced:
      return "DejaVu Sans Mono, WenQuanYi Micro Hei Mono, monospace";
    case FontDesign::rounded:
    case FontDesign::standard:
      break;
  }
  return "DejaVu Sans, WenQuanYi Micro Hei, sans-serif";
}

PangoWeight weightFor(FontWeight weight) {
  switch (weight) {
    case FontWeight::medium:
      return PANGO_WEIGHT_MEDIUM;
    // The installed faces come in regular and bold only, and fontconfig
    // emboldens a regular face for bold requests alone: semibold would draw
    // as regular.
    case FontWeight::semibold:
    case FontWeight::bold:
      return PANGO_WEIGHT_BOLD;
    case FontWeight::regular:
      break;
  }
  return PANGO_WEIGHT_NORMAL;
}

// Pango rejects negative sizes and overflows on huge ones; whatever reaches
// this layer is kept inside what it can draw.
double drawableSize(double size) {
  if (!std::isfinite(size)) return 13;
  return std::clamp(size, 1.0, 1000.0);
}

PangoContext* sharedContext() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics: sizes do not depend on the target's resolution.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return context;
}

}  // namespace

void GObjectUnref::operator()(void* object) const {
  if (object != nullptr) g_object_unref(object);
}

PangoLayoutPtr makeTextLayout(std::string_view text, const Font& font) {
  PangoLayoutPtr layout(pango_layout_new(sharedContext()));
  PangoFontDescription* desc = pango_font_description_from_string(familyFor(font.design));
  pango_font_description_set_weight(desc, weightFor(font.weight));
  pango_font_description_set_absolute_size(desc, drawableSize(font.size) * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), desc);
  pango_font_description_free(desc);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  const auto length = static_cast<gssize>(text.size());
  if (g_utf8_validate(text.data(), length, nullptr)) {
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(length));
  } else {
    gchar* valid = g_utf8_make_valid(text.data(), length);
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);
  }
  return layout;
}

Size layoutSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return Size{static_cast<double>(logical.width) / PANGO_SCALE,
              static_cast<double>(logical.height) / PANGO_SCALE};
}

}  // namespace vorn::app::ui
