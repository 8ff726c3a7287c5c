// An immutable bitmap: width x height pixels, premultiplied ARGB in 32-bit
// native-endian words (alpha in the high byte), rows `stride` bytes apart.
// This is Cairo's ARGB32 layout, so drawing code can wrap the pixels in an
// image surface without copying them. Copies of an Image share the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vorn::app::platform {

class Image {
 public:
  Image() = default;

  // A width x height image with the given pixels; `stride` is at least
  // 4 * width and `pixels` holds stride * height bytes, else the image is
  // empty.
  Image(int width, int height, int stride, std::vector<std::uint8_t> pixels) {
    if (width <= 0 || height <= 0 || stride < 4 * static_cast<long long>(width) ||
        pixels.size() != static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {
      return;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  }

  // A width x height image of one colour (premultiplied ARGB).
  static Image filled(int width, int height, std::uint32_t argb) {
    if (width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      std::memcpy(bytes.data() + i, &argb, 4);
    }
    return Image(width, height, width * 4, std::move(bytes));
  }

  bool empty() const { return pixels_ == nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }

  // The pixel at (x, y), origin top left; 0 outside the image.
  std::uint32_t pixel(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    std::uint32_t v;
    std::memcpy(&v, data() + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4, 4);
    return v;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

}  // namespace vorn::app::platform
