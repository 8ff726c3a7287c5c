// Tests of encoding screenshots as PNG and TIFF.
#include <cairo.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <vector>

#include "screenshot/composer.h"

namespace vorn::app {
namespace {

using platform::Image;
using ScreenshotComposer::ScopedEncoderFailure;
using ScreenshotComposer::ScreenshotEncoder;

// Straight (not premultiplied) RGBA of one pixel.
struct Rgba {
  int r, g, b, a;
};

// Converts one premultiplied ARGB word to straight RGBA. Each colour channel becomes c*255/a,
// rounded to nearest by adding a/2 before the integer division, and a clear pixel gives all zeros.
// For example, a = 40 and c = 20 give (5100 + 20) / 40 = 128.
Rgba straight(std::uint32_t argb) {
  const int a = static_cast<int>(argb >> 24);
  const auto un = [a](std::uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
  return {un((argb >> 16) & 0xFF), un((argb >> 8) & 0xFF), un(argb & 0xFF), a};
}

// Premultiplied ARGB with opaque, translucent and clear pixels, rows padded
// by `padding` bytes.
Image sample(int width, int height, int padding) {
  const int stride = width * 4 + padding;
  // Every byte starts as 0x55, so the row padding is never zero and any padding read as pixel data
  // would change the decoded values.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * height, 0x55);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Opaque when (x + y) % 3 == 0, otherwise clear when x % 4 == 1, otherwise translucent in
      // 40..239. For example, x = 2, y = 0 gives 40 + 14 = 54.
      const std::uint32_t a = (x + y) % 3 == 0 ? 255 : (x % 4 == 1 ? 0 : 40 + (x * 7 + y * 3) % 200);
      // Scales each channel by a/255 so no colour byte exceeds alpha, which keeps the pixel valid
      // premultiplied data.
      const auto c = [a](int v) { return static_cast<std::uint32_t>(v % 256) * a / 255; };
      const std::uint32_t v = (a << 24) | (c(x * 9) << 16) | (c(y * 5) << 8) | c(x + y);
      // Stores the word in native byte order, the same layout Cairo uses for ARGB32 and that the
      // decode loop reads back with memcpy.
      std::memcpy(bytes.data() + static_cast<std::size_t>(y) * stride + x * 4, &v, 4);
    }
  }
  return Image(width, height, stride, std::move(bytes));
}

struct Reader {
  const std::vector<std::uint8_t>* data;
  std::size_t position = 0;
};

// Cairo read callback over an in-memory buffer: a request running past the end fails with a read
// error instead of returning fewer bytes.
cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->position + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data->data() + r->position, length);
  r->position += length;
  return CAIRO_STATUS_SUCCESS;
}

TEST(ImageEncoding, PngDecodesToTheSameSizeAndPixels) {
  for (int padding : {0, 8, 6}) {  // 6: a row length Cairo does not take
    const Image image = sample(37, 23, padding);
    const auto png = ScreenshotComposer::pngData(image);
    ASSERT_TRUE(png.has_value());
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(std::memcmp(png->data(), "\x89PNG", 4), 0);
    Reader reader{&*png};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(readPng, &reader);
    ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(decoded), 37);
    ASSERT_EQ(cairo_image_surface_get_height(decoded), 23);
    const unsigned char* data = cairo_image_surface_get_data(decoded);
    const int stride = cairo_image_surface_get_stride(decoded);
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        std::uint32_t v;
        std::memcpy(&v, data + y * stride + x * 4, 4);
        // Premultiplied again after the straight round trip: within one.
        const std::uint32_t want = image.pixel(x, y);
        // Each of the four bytes may differ by one, since unpremultiplying for PNG and
        // premultiplying again on decode both round.
        for (int shift : {0, 8, 16, 24}) {
          ASSERT_NEAR(static_cast<int>((v >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 1)
              << x << "," << y << " padding " << padding;
        }
      }
    }
    cairo_surface_destroy(decoded);
  }
}

// libtiff reading from memory.
struct TiffMemory {
  const std::vector<std::uint8_t>* data;
  toff_t position = 0;
};
tmsize_t tiffRead(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<TiffMemory*>(h);
  // Clamps to the bytes left after the position, so a position at or past the end reads zero bytes
  // instead of copying out of range. For example, size 100 and position 120 give 0.
  const toff_t n = std::min<toff_t>(static_cast<toff_t>(size), m->data->size() - std::min<toff_t>(m->position, m->data->size()));
  std::memcpy(buffer, m->data->data() + m->position, n);
  m->position += n;
  return static_cast<tmsize_t>(n);
}
// The stream is opened only for reading, so every write reports failure.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t tiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  // The base is 0 for SEEK_SET, the current position for SEEK_CUR, and the size otherwise, plus
  // the offset. The result may lie past the end, which tiffRead then answers with zero bytes.
  m->position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->data->size()) + offset;
  return m->position;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->data->size(); }
// Returning 0 declines memory mapping, so libtiff reads through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

TEST(ImageEncoding, TiffReadsBackAsStraightRgbaWithUnassociatedAlpha) {
  const Image image = sample(41, 19, 4);
  const auto tiff = ScreenshotComposer::tiffData(image);
  ASSERT_TRUE(tiff.has_value());
  TiffMemory memory{&*tiff};
  TIFF* t = TIFFClientOpen("test", "r", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                           tiffUnmap);
  ASSERT_NE(t, nullptr);
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0, photometric = 0, extraCount = 0, planar = 0;
  std::uint16_t* extra = nullptr;
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width));
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height));
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits));
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples));
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric));
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar));
  // The extra-samples pointer refers to storage held by the TIFF handle and stays usable until
  // TIFFClose.
  ASSERT_TRUE(TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra));
  EXPECT_EQ(width, 41u);
  EXPECT_EQ(height, 19u);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(samples, 4);
  EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
  ASSERT_EQ(extraCount, 1);
  EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
  // 41 pixels of four 8-bit contiguous samples: the source's 4-byte row padding must not appear in
  // the file.
  ASSERT_EQ(row.size(), 41u * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1);
    for (int x = 0; x < 41; ++x) {
      // Exact equality requires the encoder to unpremultiply with the same rounding as straight().
      const Rgba want = straight(image.pixel(x, static_cast<int>(y)));
      const std::uint8_t* p = row.data() + x * 4;
      // TIFF rows hold R, G, B, A in byte order, while the source pixel is a packed ARGB word.
      ASSERT_EQ(p[3], want.a) << x << "," << y;
      ASSERT_EQ(p[0], want.r) << x << "," << y;
      ASSERT_EQ(p[1], want.g) << x << "," << y;
      ASSERT_EQ(p[2], want.b) << x << "," << y;
    }
  }
  TIFFClose(t);
}

TEST(ImageEncoding, EachEncoderCanBeMadeToFailAlone) {
  const Image image = sample(8, 8, 0);
  {
    // While this guard lives only the named encoder returns nothing; leaving the block restores
    // both encoders, and an empty Image makes both fail.
    ScopedEncoderFailure failure(ScreenshotEncoder::png);
    EXPECT_FALSE(ScreenshotComposer::pngData(image).has_value());
    EXPECT_TRUE(ScreenshotComposer::tiffData(image).has_value());
  }
  {
    ScopedEncoderFailure failure(ScreenshotEncoder::tiff);
    EXPECT_TRUE(ScreenshotComposer::pngData(image).has_value());
    EXPECT_FALSE(ScreenshotComposer::tiffData(image).has_value());
  }
  EXPECT_TRUE(ScreenshotComposer::pngData(image).has_value());
  EXPECT_TRUE(ScreenshotComposer::tiffData(image).has_value());
  EXPECT_FALSE(ScreenshotComposer::pngData(Image()).has_value());
  EXPECT_FALSE(ScreenshotComposer::tiffData(Image()).has_value());
}

}  // namespace
}  // namespace vorn::app
