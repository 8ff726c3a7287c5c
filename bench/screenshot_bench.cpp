// The mosaic source of a 5K capture, as the canvas makes it when a
// selection begins.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "screenshot/composer.h"

namespace {

using vorn::app::platform::Image;

Image noise(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(state >> 8);
    bytes[i + 1] = static_cast<std::uint8_t>(state >> 16);
    bytes[i + 2] = static_cast<std::uint8_t>(state >> 24);
    bytes[i + 3] = 0xFF;
  }
  return Image(width, height, width * 4, std::move(bytes));
}

void BM_PixelatedImage5K(benchmark::State& state) {
  const Image capture = noise(5120, 2880);
  for (auto _ : state) {
    auto result = vorn::app::ScreenshotComposer::pixelatedImage(capture, {2560, 1440}, 14);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_PixelatedImage5K)->Unit(benchmark::kMillisecond);

}  // namespace
