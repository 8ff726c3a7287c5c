// The screenshot tool's image work: the mosaic source of a 5K capture, the
// export of a full-screen selection full of marks, one repaint of the
// canvas for a pointer move, and the PNG encoding of the export.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/platform.h"
#include "screenshot/canvas.h"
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

using vorn::app::ScreenshotAnnotation;
using vorn::app::ScreenshotColor;
using vorn::app::ScreenshotTool;
using vorn::app::platform::Point;
using vorn::app::platform::Rect;
using vorn::app::platform::Size;

// `perTool` marks of each annotating tool spread over a 1440 x 900 point
// display, in the palette's colours and the three widths; pen and mosaic
// strokes of 40 points over 200 along a wave, text of a dozen characters.
std::vector<ScreenshotAnnotation> marks(int perTool) {
  const ScreenshotTool tools[] = {ScreenshotTool::rectangle, ScreenshotTool::ellipse, ScreenshotTool::arrow,
                                  ScreenshotTool::pen,       ScreenshotTool::mosaic,  ScreenshotTool::text};
  const double widths[] = {2, 4, 7};
  std::vector<ScreenshotAnnotation> out;
  for (int i = 0; i < perTool; ++i) {
    for (std::size_t t = 0; t < std::size(tools); ++t) {
      ScreenshotAnnotation a;
      a.tool = tools[t];
      a.color = ScreenshotColor::palette()[static_cast<std::size_t>(i) % 8];
      a.lineWidth = widths[(i + t) % 3];
      const double x = 40 + (i * 97 + t * 211) % 1200;
      const double y = 40 + (i * 53 + t * 137) % 760;
      if (a.tool == ScreenshotTool::pen || a.tool == ScreenshotTool::mosaic) {
        // A hand's wavy stroke: a point every 5 points along x.
        for (int k = 0; k < 40; ++k) a.points.push_back(Point{x + k * 5, y + 20 * std::sin(k / 4.0)});
      } else if (a.tool == ScreenshotTool::text) {
        a.points = {Point{x, y}};
        a.text = "截图标注 Vorn " + std::to_string(i);
      } else {
        a.points = {Point{x, y}, Point{x + 120, y + 80}};
      }
      out.push_back(std::move(a));
    }
  }
  return out;
}

// compose() of a 2880 x 1800 capture (1440 x 900 points at scale 2) with a
// full-screen selection and 50 marks of every tool; the mosaic source made
// beforehand, as the canvas keeps it. Argument 0 draws every mark; 1 to 6
// only those of one tool (rectangle, ellipse, arrow, pen, mosaic, text),
// to see where the time goes.
void BM_Compose2880(benchmark::State& state) {
  const Image capture = noise(2880, 1800);
  const auto pixelated = vorn::app::ScreenshotComposer::pixelatedImage(capture, {1440, 900}, 14);
  auto all = marks(50);
  std::vector<ScreenshotAnnotation> annotations;
  for (auto& a : all) {
    if (state.range(0) == 0 || static_cast<int>(a.tool) == state.range(0)) annotations.push_back(a);
  }
  for (auto _ : state) {
    auto image = vorn::app::ScreenshotComposer::compose(capture, {1440, 900}, Rect(0, 0, 1440, 900), annotations, 2,
                                                        &*pixelated);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_Compose2880)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// A capture more like a desktop than noise: flat areas and gradients.
Image gradient(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool window = (x / 400 + y / 300) % 3 == 0;
      const std::uint32_t v = window ? 0xFFF4F4F2u
                                     : 0xFF000000u | (std::uint32_t(40 + x * 120 / width) << 16) |
                                           (std::uint32_t(60 + y * 100 / height) << 8) | 0xA0u;
      std::memcpy(bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4, &v, 4);
    }
  }
  return Image(width, height, width * 4, std::move(bytes));
}

// The PNG of that export; argument 0 over the noise capture (the worst
// case for compression), 1 over flat areas and gradients.
void BM_PngOfExport2880(benchmark::State& state) {
  const Image capture = state.range(0) == 0 ? noise(2880, 1800) : gradient(2880, 1800);
  const auto pixelated = vorn::app::ScreenshotComposer::pixelatedImage(capture, {1440, 900}, 14);
  const auto image = vorn::app::ScreenshotComposer::compose(capture, {1440, 900}, Rect(0, 0, 1440, 900), marks(50),
                                                            2, &*pixelated);
  for (auto _ : state) {
    auto png = vorn::app::ScreenshotComposer::pngData(*image);
    benchmark::DoNotOptimize(png);
  }
  state.counters["bytes"] = static_cast<double>(vorn::app::ScreenshotComposer::pngData(*image)->size());
}
BENCHMARK(BM_PngOfExport2880)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One repaint of the canvas for a pointer move: a selection with 10 marks
// (rectangle, ellipse, arrow and pen twice, mosaic and text once), painted into a
// 2880 x 1800 surface at scale 2 after the move.
void BM_CanvasRepaintOnPointerMove(benchmark::State& state) {
  std::string root = (std::filesystem::temp_directory_path() / "vorn_bench.XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    vorn::app::platform::ScopedHeadlessPlatform platform(root);
    vorn::app::CapturedScreen captured;
    captured.image = noise(2880, 1800);
    captured.pointSize = Size{1440, 900};
    captured.scale = 2;
    captured.displayID = 1;
    auto canvas = vorn::app::ScreenshotCanvasView::create(platform.screenList->screens().at(0), captured,
                                                          std::make_shared<vorn::app::ScreenshotEditorState>(), true);
    using Kind = vorn::app::ScreenshotMouseEvent::Kind;
    canvas->handleMouseEvent({Kind::leftDown, {200, 150}, 1, 0});
    canvas->handleMouseEvent({Kind::leftDragged, {1200, 750}, 1, 0});
    canvas->handleMouseEvent({Kind::leftUp, {1200, 750}, 1, 0});
    auto all = marks(2);
    all.resize(10);
    for (auto& a : all) canvas->document().add(a);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2880, 1800);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    double x = 300;
    for (auto _ : state) {
      x = x > 1100 ? 300 : x + 3;
      canvas->handleMouseEvent({Kind::moved, {x, 400}, 0, 0});
      canvas->draw(cr);
      cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    canvas->releaseResources();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_CanvasRepaintOnPointerMove)->Unit(benchmark::kMillisecond);

}  // namespace
