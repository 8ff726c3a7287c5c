// The finished screenshot as PNG (through Cairo) and TIFF (through
// libtiff), both written to memory.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "screenshot/composer.h"
#include "ui/image_surface.h"

namespace vorn::app::ScreenshotComposer {

namespace {

// Each encoder has one process-wide flag, shared by every call. While it is set, that encoder's
// write callback fails, so pngData or tiffData returns nothing. ScopedEncoderFailure sets it and
// puts it back.
bool& refused(ScreenshotEncoder encoder) {
  static bool png = false;
  static bool tiff = false;
  return encoder == ScreenshotEncoder::png ? png : tiff;
}

// ---------------------------------------------------------------------------
// PNG

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  // Reporting a write error makes cairo_surface_write_to_png_stream fail, and pngData turns that
  // into nullopt.
  if (refused(ScreenshotEncoder::png)) return CAIRO_STATUS_WRITE_ERROR;
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  // A failed allocation becomes a Cairo status, so no exception unwinds through Cairo's C frames.
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// TIFF in memory: a growable buffer with a position, as libtiff's client
// procedures see a file.

struct MemoryFile {
  // Holds every byte written so far. Writes past the end grow the buffer, and position is where
  // the next read or write starts.
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
  MemoryFile& f = fileOf(handle);
  // A negative size, or a position at or past the end, reads nothing, which libtiff sees as end of
  // file.
  if (size < 0 || f.position >= f.bytes.size()) return 0;
  // Copies no more than what remains. For example, with 10 bytes, position 6 and a request for 8,
  // n is 4.
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                                  f.bytes.size() - f.position));
  std::memcpy(buffer, f.bytes.data() + f.position, n);
  f.position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
  // To libtiff, -1 means the write failed.
  if (refused(ScreenshotEncoder::tiff) || size < 0) return -1;
  MemoryFile& f = fileOf(handle);
  const auto n = static_cast<std::uint64_t>(size);
  // A TIFF of 4 GiB or more is no classic TIFF.
  if (f.position > std::numeric_limits<std::uint32_t>::max() - n) return -1;
  try {
    // Resizing zero-fills any gap left when libtiff seeks past the end and then writes.
    if (f.bytes.size() < f.position + n) f.bytes.resize(static_cast<std::size_t>(f.position + n));
  } catch (...) {
    return -1;
  }
  std::memcpy(f.bytes.data() + f.position, buffer, static_cast<std::size_t>(n));
  f.position += n;
  return size;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& f = fileOf(handle);
  std::uint64_t base = 0;
  // SEEK_SET, and any other whence value, counts from 0.
  if (whence == SEEK_CUR) base = f.position;
  if (whence == SEEK_END) base = f.bytes.size();
  // The sum is taken in signed arithmetic so that a result before the start can be caught below.
  const auto target = static_cast<std::int64_t>(base) + static_cast<std::int64_t>(offset);
  // Targets outside 0 to UINT32_MAX fail with (toff_t)-1. A target past the end is accepted
  // without growing the buffer; the next write grows it.
  if (target < 0 || static_cast<std::uint64_t>(target) > std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<toff_t>(-1);
  }
  f.position = static_cast<std::uint64_t>(target);
  return f.position;
}

// Nothing to release: the buffer belongs to the MemoryFile in tiffData.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return fileOf(handle).bytes.size(); }
// Returning 0 refuses mapping, so libtiff goes through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's complaints stay inside: a failure is the encoder's answer.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One row of premultiplied ARGB words as straight RGBA bytes.
void unpremultiplyRow(const std::uint8_t* source, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    std::uint32_t argb;
    std::memcpy(&argb, source + static_cast<std::size_t>(x) * 4, 4);
    // The word is read in native byte order, with alpha in the top 8 bits.
    const std::uint32_t a = argb >> 24;
    std::uint32_t rgb[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
    for (std::uint32_t& c : rgb) {
      // Rounded division by alpha. For example, c 64 with a 128 gives (16320 + 64) / 128 = 128.
      // Values above alpha are capped at 255, and a fully transparent pixel becomes black.
      c = a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
    }
    std::uint8_t* p = out + static_cast<std::size_t>(x) * 4;
    p[0] = static_cast<std::uint8_t>(rgb[0]);
    p[1] = static_cast<std::uint8_t>(rgb[1]);
    p[2] = static_cast<std::uint8_t>(rgb[2]);
    p[3] = static_cast<std::uint8_t>(a);
  }
}

bool writeTiff(TIFF* tiff, const platform::Image& image) {
  const auto width = static_cast<std::uint32_t>(image.width());
  const auto height = static_cast<std::uint32_t>(image.height());
  // The fourth sample is declared unassociated alpha, which matches the unpremultiplied rows
  // written below.
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  // The && chain stops at the first TIFFSetField that fails, and then no row is written.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  // One row buffer is reused for every scanline.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (std::uint32_t y = 0; ok && y < height; ++y) {
    // Rows are found through the image's stride, which may be larger than width * 4.
    unpremultiplyRow(image.data() + static_cast<std::size_t>(y) * image.stride(), image.width(), row.data());
    ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
  }
  // The directory has to be written for the file to be complete; a failure here fails the whole
  // encode.
  return ok && TIFFWriteDirectory(tiff) == 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> pngData(const platform::Image& image) {
  const ui::ImageSurface surface(image);
  // No surface could be made over the image, so there is nothing to encode.
  if (surface.get() == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  // An empty stream also counts as failure, so a success always carries bytes.
  if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &out) != CAIRO_STATUS_SUCCESS || out.empty()) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> tiffData(const platform::Image& image) {
  // Empty images are turned away before libtiff is involved.
  if (image.empty()) return std::nullopt;
  MemoryFile file;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return std::nullopt;
  // Errors and warnings are kept out of libtiff's default output. A failure shows up only as the
  // return value.
  TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
  TIFF* tiff = TIFFClientOpenExt("screenshot.tiff", "w", &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                                 mapProc, unmapProc, options);
  // The options are only needed for opening, so they are freed before any return path.
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) return std::nullopt;
  bool ok = false;
  // Catching everything here means TIFFClose always runs, even when writeTiff throws.
  try {
    ok = writeTiff(tiff, image);
  } catch (...) {
    ok = false;
  }
  // TIFFClose can still write buffered data through writeProc, so the bytes are taken only after
  // it.
  TIFFClose(tiff);
  if (!ok || file.bytes.empty()) return std::nullopt;
  return std::move(file.bytes);
}

// The previous value is kept so that nested scopes restore correctly. An inner scope under an
// outer one restores true, not false.
ScopedEncoderFailure::ScopedEncoderFailure(ScreenshotEncoder encoder)
    : encoder_(encoder), previous_(refused(encoder)) {
  refused(encoder) = true;
}

ScopedEncoderFailure::~ScopedEncoderFailure() { refused(encoder_) = previous_; }

}  // namespace vorn::app::ScreenshotComposer
