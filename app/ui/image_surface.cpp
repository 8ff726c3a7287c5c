// Cairo image surfaces over the platform's images, and back.
#include "ui/image_surface.h"

#include <cstring>
#include <utility>
#include <vector>

namespace vorn::app::ui {
namespace {

// Cairo's largest image side.
constexpr int kMaxSide = 32767;

// Both sides must be between 1 and kMaxSide. Zero, negative or larger sizes make the constructors
// below leave their object without a surface.
bool drawableSize(int width, int height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

// The image with rows of Cairo's stride (a copy only when needed).
platform::Image withCairoStride(const platform::Image& image) {
  // Cairo reports a width it cannot use as a stride that is not positive. In that case the image
  // is returned as it is.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width());
  // An image whose stride is already a multiple of four is used without copying. Rows with any
  // other padding are repacked.
  if (stride <= 0 || image.stride() % 4 == 0) return image;
  // Only width × 4 bytes are copied from each row, so source padding is dropped. For example,
  // width 3 with source stride 13 copies 12 bytes per row into rows of Cairo's stride.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * stride,
                image.data() + static_cast<std::size_t>(y) * image.stride(), static_cast<std::size_t>(image.width()) * 4);
  }
  return platform::Image(image.width(), image.height(), stride, std::move(pixels));
}

}  // namespace

ImageSurface::ImageSurface(const platform::Image& image) {
  if (image.empty() || !drawableSize(image.width(), image.height())) return;
  // `image_` is a member, so the pixel memory lives as long as the surface that Cairo builds over
  // it.
  image_ = withCairoStride(image);
  if (image_.empty()) return;
  // Cairo takes a mutable pointer, but a surface used only as a source is
  // never written.
  surface_ = cairo_image_surface_create_for_data(const_cast<unsigned char*>(image_.data()), CAIRO_FORMAT_ARGB32,
                                                 image_.width(), image_.height(), image_.stride());
  // On failure Cairo hands back an error surface, which still has to be destroyed. A null
  // `surface_` is what marks this object as empty.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
}

ImageSurface::~ImageSurface() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

// The pattern matrix maps user space to pixels as (x − minX) × width ÷ rect width. For example, a
// 200-pixel image in a 100-point rect at x = 50 maps x = 50 to pixel 0 and x = 150 to pixel 200.
void setImageSource(cairo_t* cr, const ImageSurface& surface, const platform::Rect& rect, cairo_filter_t filter) {
  if (surface.get() == nullptr || !(rect.width() > 0 && rect.height() > 0)) return;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, surface.width() / rect.width(), surface.height() / rect.height());
  cairo_matrix_translate(&m, -rect.minX(), -rect.minY());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, filter);
  cairo_set_source(cr, pattern);
  // `cairo_set_source` keeps its own reference, so the local pattern can be released here.
  cairo_pattern_destroy(pattern);
}

// Builds a temporary surface on every call. Returns false when the image cannot become a surface
// or the rect is empty.
bool drawImage(cairo_t* cr, const platform::Image& image, const platform::Rect& rect, cairo_filter_t filter) {
  const ImageSurface surface(image);
  if (surface.get() == nullptr || !(rect.width() > 0 && rect.height() > 0)) return false;
  cairo_save(cr);
  setImageSource(cr, surface, rect, filter);
  // Drops any path left in the context, so only the rect is filled.
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

ImageCanvas::ImageCanvas(int width, int height) : width_(width), height_(height) {
  if (!drawableSize(width, height)) return;
  stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride_ <= 0) return;
  // The zeroed pixels start the canvas fully transparent.
  pixels_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0);
  surface_ = cairo_image_surface_create_for_data(pixels_.data(), CAIRO_FORMAT_ARGB32, width, height, stride_);
  cr_ = cairo_create(surface_);
}

ImageCanvas::~ImageCanvas() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

bool ImageCanvas::valid() const {
  return cr_ != nullptr && cairo_status(cr_) == CAIRO_STATUS_SUCCESS &&
         cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

// The context and the surface are destroyed before the pixels are moved out, so no Cairo object
// still points into the buffer. After this, `valid()` is false and a second call returns nothing.
std::optional<platform::Image> ImageCanvas::finish() {
  if (!valid()) return std::nullopt;
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing flushes any pending drawing into the pixels before the status is checked.
  cairo_surface_finish(surface_);
  const bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (!ok) return std::nullopt;
  return platform::Image(width_, height_, stride_, std::move(pixels_));
}

}  // namespace vorn::app::ui
