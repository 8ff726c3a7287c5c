// Screen capture for tests.
#include "platform/headless/capture.h"

#include <cairo.h>

#include <cstring>

#include "platform/main_loop.h"
#include "platform/registry.h"

namespace vorn::app::platform {

namespace {

// The PNG file as an image, or nothing when it cannot be read.
std::optional<Image> readPNG(const std::filesystem::path& path) {
  // Cairo reports a failed read through the surface's status rather than a null pointer, so the
  // status is checked, and the surface is destroyed either way at the end.
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  std::optional<Image> out;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    // Drawn onto an ARGB32 surface, whatever format the file had.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, png, 0, 0);
    // SOURCE copies the file's pixels, alpha included, instead of blending them over the new
    // surface's contents.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushing makes the drawing reach the surface's memory before its bytes are copied out.
    cairo_surface_flush(argb);
    if (cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS) {
      const int stride = cairo_image_surface_get_stride(argb);
      const unsigned char* data = cairo_image_surface_get_data(argb);
      // Copies stride × height bytes, row padding included, and the Image is given the same stride
      // so the rows line up.
      std::vector<std::uint8_t> bytes(data, data + static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
      Image image(w, h, stride, std::move(bytes));
      // An image that turns out empty counts as unreadable: out stays empty and picture reports an
      // error.
      if (!image.empty()) out = std::move(image);
    }
    cairo_surface_destroy(argb);
  }
  cairo_surface_destroy(png);
  return out;
}

}  // namespace

// Counts the check and reports the current grant without changing it.
bool HeadlessScreenCapture::preflightAccess() {
  ++preflightCount_;
  return granted_;
}

// Grants only when grantsOnRequest is set; a refused request leaves an earlier grant in place, so
// once granted, access stays granted.
bool HeadlessScreenCapture::requestAccess() {
  ++requestCount_;
  if (grantsOnRequest_) granted_ = true;
  return granted_;
}

template <class Result>
void HeadlessScreenCapture::answer(std::function<void(Result)> completion, Result result) {
  // A null completion schedules nothing, though the caller has already counted or logged the
  // request.
  if (!completion) return;
  MainLoop& loop = loop_ ? *loop_ : mainLoop();
  const int times = answersTwice_ ? 2 : 1;
  for (int i = 0; i < times; ++i) {
    // Each scheduled call holds its own copies of the completion and the result, so a doubled
    // answer makes two independent calls with the same result.
    loop.after(delay_, [completion, result] { completion(result); });
  }
}

void HeadlessScreenCapture::shareableDisplays(std::function<void(DisplaysResult)> completion) {
  ++listingCount_;
  // A scripted listing error wins over the display list for every later listing.
  DisplaysResult result = listingError_ ? DisplaysResult(*listingError_) : DisplaysResult(displays_);
  answer(std::move(completion), std::move(result));
}

Image HeadlessScreenCapture::syntheticImage(std::uint32_t displayID, PixelSize size) {
  // A zero or negative dimension gives an empty image, which picture turns into the size error.
  if (size.width <= 0 || size.height <= 0) return {};
  const std::size_t stride = static_cast<std::size_t>(size.width) * 4;
  std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(size.height));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // Display 2 at x = 300, y = 5 gives 0xFF022C05, since 300 & 0xFF = 0x2C; the word is stored
      // in native byte order by memcpy.
      const std::uint32_t argb = 0xFF000000u | ((displayID & 0xFFu) << 16) | ((static_cast<std::uint32_t>(x) & 0xFFu) << 8) |
                                 (static_cast<std::uint32_t>(y) & 0xFFu);
      std::memcpy(bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, &argb, 4);
    }
  }
  return Image(size.width, size.height, static_cast<int>(stride), std::move(bytes));
}

ScreenCaptureBackend::ImageResult HeadlessScreenCapture::picture(std::uint32_t displayID, PixelSize size) const {
  // Order of precedence: a scripted failure, then a set image, then a PNG file, then made-up
  // pixels.
  if (auto e = captureErrors_.find(displayID); e != captureErrors_.end()) return e->second;
  if (auto i = images_.find(displayID); i != images_.end()) return i->second;
  if (auto f = files_.find(displayID); f != files_.end()) {
    if (auto image = readPNG(f->second)) return *image;
    return "The image file could not be read: " + f->second.string();
  }
  Image made = syntheticImage(displayID, size);
  if (made.empty()) return std::string("The image size is not valid.");
  return made;
}

void HeadlessScreenCapture::captureDisplay(std::uint32_t displayID, PixelSize size, bool showsCursor,
                                           std::function<void(ImageResult)> completion) {
  // The request is logged before the picture is chosen and even when the completion is null.
  captureRequests_.push_back({displayID, size, showsCursor});
  answer(std::move(completion), picture(displayID, size));
}

}  // namespace vorn::app::platform
