// Screen capture on X11.
#include "platform/gtk/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <cstring>

#include "platform/gtk/screens.h"
#include "platform/main_loop.h"

namespace vorn::app::platform {

namespace {

// The shift that brings a colour mask's lowest bit to bit 0, and its width.
struct Channel {
  // For a mask of 0xF800 the first loop gives shift 11 and the second gives bits 5. The bits are
  // counted as one contiguous run above the shift.
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    // A zero mask would never end the first loop. Returning here leaves shift and bits at 0, so
    // eightBits reads that channel as 0.
    if (mask == 0) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  // Fields of 8 bits or more keep their top 8 bits, so a 10-bit value of 1023 becomes 1023 >> 2 =
  // 255. Narrower fields are stretched to the 0..255 range: a 5-bit value of 31 becomes 255, and
  // 16 becomes 16 * 255 / 31 = 131.
  std::uint32_t eightBits(unsigned long pixel) const {
    if (bits == 0) return 0;
    const unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
    return bits >= 8 ? static_cast<std::uint32_t>(v >> (bits - 8))
                     : static_cast<std::uint32_t>((v * 255) / ((1ul << bits) - 1));
  }
};

// Each output pixel is one native 32-bit word laid out as 0xAARRGGBB with alpha forced to 0xFF.
// This is the layout that scaled() reads as Cairo ARGB32. Output rows are packed at w * 4 bytes.
Image imageOf(XImage* x) {
  const int w = x->width;
  const int h = x->height;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
  // 32-bit words can be copied straight across only when the image's byte order matches the
  // host's. Otherwise each word's bytes would be reversed.
  const bool nativeOrder = (x->byte_order == LSBFirst) == (G_BYTE_ORDER == G_LITTLE_ENDIAN);
  if (x->bits_per_pixel == 32 && nativeOrder && x->red_mask == 0xFF0000 && x->green_mask == 0xFF00 &&
      x->blue_mask == 0xFF) {
    // The common case: already xRGB in native words.
    for (int y = 0; y < h; ++y) {
      // Source rows step by bytes_per_line, because the X server may pad its rows. Destination
      // rows have no padding.
      const auto* src = reinterpret_cast<const std::uint32_t*>(x->data + static_cast<std::size_t>(y) * x->bytes_per_line);
      auto* dst = reinterpret_cast<std::uint32_t*>(bytes.data() + static_cast<std::size_t>(y) * w * 4);
      // The top byte lies outside all three colour masks. OR-ing it to 0xFF makes every pixel
      // opaque, whatever the server left there.
      for (int i = 0; i < w; ++i) dst[i] = src[i] | 0xFF000000u;
    }
  } else {
    const Channel r(x->red_mask), g(x->green_mask), b(x->blue_mask);
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<std::uint32_t*>(bytes.data() + static_cast<std::size_t>(y) * w * 4);
      for (int i = 0; i < w; ++i) {
        // XGetPixel copes with any depth, byte order and padding. The cost is one call per pixel.
        const unsigned long p = XGetPixel(x, i, y);
        dst[i] = 0xFF000000u | (r.eightBits(p) << 16) | (g.eightBits(p) << 8) | b.eightBits(p);
      }
    }
  }
  return Image(w, h, w * 4, std::move(bytes));
}

// Both surfaces borrow the vectors' memory without copying it. For example, a 3840 x 2160 capture
// drawn into 1920 x 1080 is scaled by 0.5 on each axis.
Image scaled(const Image& image, PixelSize size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.width) * 4 * static_cast<std::size_t>(size.height));
  cairo_surface_t* dst = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32, size.width,
                                                             size.height, size.width * 4);
  cairo_surface_t* src = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(image.data()),
                                                             CAIRO_FORMAT_ARGB32, image.width(), image.height(),
                                                             image.stride());
  cairo_t* cr = cairo_create(dst);
  cairo_scale(cr, static_cast<double>(size.width) / image.width(), static_cast<double>(size.height) / image.height());
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // SOURCE replaces the destination pixels instead of blending onto the zeroed buffer.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(src);
  // Destroying the surfaces leaves `bytes` untouched, and it is then moved into the returned
  // Image.
  cairo_surface_destroy(dst);
  return Image(size.width, size.height, size.width * 4, std::move(bytes));
}

}  // namespace

ScreenCaptureBackend::ImageResult captureRootArea(Rect area, PixelSize size) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::string("没有 X 显示");
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // The area is rounded to whole pixels, so a left edge at 100.4 reads from column 100.
  const int left = static_cast<int>(std::lround(area.minX()));
  const int top = static_cast<int>(std::lround(area.minY()));
  const int width = static_cast<int>(std::lround(area.width()));
  const int height = static_cast<int>(std::lround(area.height()));
  if (width <= 0 || height <= 0 || size.width <= 0 || size.height <= 0) return std::string("显示器大小为零");
  // While the trap is pushed, an X error from XGetImage, such as an area outside the root window,
  // comes back here as a code. It does not go to the display's error handler.
  gdk_x11_display_error_trap_push(display);
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  const int error = gdk_x11_display_error_trap_pop(display);
  if (!image || error != 0) {
    // An image can come back even when an error was trapped. It is freed before the message is
    // returned.
    if (image) XDestroyImage(image);
    return std::string("X 服务器拒绝读取屏幕（错误 ") + std::to_string(error) + "）";
  }
  Image pixels = imageOf(image);
  XDestroyImage(image);
  // Scaling happens only when the captured pixel size differs from the size asked for.
  if (pixels.width() != size.width || pixels.height() != size.height) pixels = scaled(pixels, size);
  return pixels;
}

// IDs run from 1 to the monitor count, so two monitors give {1, 2}. The answer is posted, so the
// completion never runs inside this call.
void X11ScreenCapture::shareableDisplays(std::function<void(DisplaysResult)> completion) {
  std::vector<std::uint32_t> ids;
  const auto monitors = currentMonitors();
  for (std::size_t i = 0; i < monitors.size(); ++i) ids.push_back(static_cast<std::uint32_t>(i + 1));
  loop_->post([completion = std::move(completion), ids = std::move(ids)] { completion(ids); });
}

// The pixels are read on the calling thread, and only the completion waits for the loop. The
// monitor list is read again here, so IDs follow the current set.
void X11ScreenCapture::captureDisplay(std::uint32_t displayID, PixelSize size, bool /*showsCursor*/,
                                      std::function<void(ImageResult)> completion) {
  const auto monitors = currentMonitors();
  ImageResult result = std::string("找不到显示器 ") + std::to_string(displayID);
  // Checking displayID >= 1 first stops displayID - 1 from wrapping around. Both 0 and any ID
  // above the count keep the not-found message.
  if (displayID >= 1 && displayID <= monitors.size()) result = captureRootArea(monitors[displayID - 1].geometry, size);
  loop_->post([completion = std::move(completion), result = std::move(result)] { completion(result); });
}

}  // namespace vorn::app::platform
