// Cairo image surfaces over the platform's images, and back.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"

namespace vorn::app::ui {

// A read-only Cairo surface over an Image's pixels, for use as a source.
// It shares the pixels (and keeps them alive) unless their row length is
// not one Cairo accepts, in which case it holds a copy. A surface for an
// empty image is none (get() is null).
class ImageSurface {
 public:
  explicit ImageSurface(const platform::Image& image);
  ~ImageSurface();
  ImageSurface(const ImageSurface&) = delete;
  ImageSurface& operator=(const ImageSurface&) = delete;

  cairo_surface_t* get() const { return surface_; }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }

 private:
  platform::Image image_;
  cairo_surface_t* surface_ = nullptr;
};

// Makes `surface`, stretched over `rect` in user space, the source of `cr`,
// sampled with `filter` (nothing beyond the rectangle). Nothing when the
// surface is none or the rectangle has no area.
void setImageSource(cairo_t* cr, const ImageSurface& surface, const platform::Rect& rect, cairo_filter_t filter);

// Fills `rect` with `image` stretched over it, with the context's operator.
// Returns false (drawing nothing) when the image cannot be drawn.
bool drawImage(cairo_t* cr, const platform::Image& image, const platform::Rect& rect, cairo_filter_t filter);

// A new transparent ARGB32 surface of width x height pixels whose pixels
// become an Image when done. Sizes Cairo cannot make give an invalid canvas.
class ImageCanvas {
 public:
  ImageCanvas(int width, int height);
  ~ImageCanvas();
  ImageCanvas(const ImageCanvas&) = delete;
  ImageCanvas& operator=(const ImageCanvas&) = delete;

  // Whether the surface and its context were made.
  bool valid() const;
  cairo_t* cr() const { return cr_; }
  // Ends the drawing and hands the pixels over; none when the surface or
  // the drawing failed. Call once.
  std::optional<platform::Image> finish();

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace vorn::app::ui
