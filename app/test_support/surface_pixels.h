// Reading pixels back from a Cairo image surface in tests.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/color.h"

namespace vorn::app::testing {

// An ARGB32 image surface, cleared to transparent, owned for the scope.
class TestSurface {
 public:
  TestSurface(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {}
  ~TestSurface() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }

  // The pixel at (x, y), un-premultiplied, components 0 to 1.
  platform::Color pixel(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t argb;
    std::memcpy(&argb, data + y * stride + x * 4, 4);
    const double a = ((argb >> 24) & 0xff) / 255.0;
    if (a == 0) return platform::Color::clear();
    return platform::Color{((argb >> 16) & 0xff) / 255.0 / a, ((argb >> 8) & 0xff) / 255.0 / a,
                           (argb & 0xff) / 255.0 / a, a};
  }

  // How many pixels of the rectangle differ from `background` by more than
  // `tolerance` in any component.
  int pixelsUnlike(platform::Color background, int x0, int y0, int x1, int y1, double tolerance = 0.2) const {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (!near(pixel(x, y), background, tolerance)) ++count;
      }
    }
    return count;
  }

  static bool near(platform::Color a, platform::Color b, double tolerance) {
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace vorn::app::testing
