// vorn-shot-render: one display's screenshot canvas driven by a script of
// events, written out as PNG files so that a person can look at them.
//
//   vorn-shot-render --capture screen.png --scale 2 -e "press 100 80; drag 500 300; release 500 300"
//                    -o export.png --overlay overlay.png --toolbar toolbar.png
//   vorn-shot-render --pattern 1440x900 --scale 2 --script session.txt -o export.png
//
// The capture is one display: its pixels, and its size in points is the
// pixel size divided by --scale. --pattern WxH draws a made-up desktop of
// W x H points instead. The script's commands are listed in script.h.
// -o writes the exported image (the selection at the capture's pixel scale
// with the committed marks); --overlay the canvas as the user sees it, at
// the display's pixel scale; --toolbar the annotation toolbar alone, in
// the canvas's editor state. --window X,Y,W,H (repeatable) puts a window
// under the pointer for highlighting; --no-highlight turns that off.
//
// --session runs a whole screenshot session instead, on the headless
// platform: the capture is what the display's capture returns, the hot key
// starts the session, the script drives the overlay (and `toolbar ID`
// clicks its placed toolbar), and -o receives what the session produced:
// the pasteboard's PNG after a copy, or the file written when the save
// panel is completed with that path. --action save_to_file makes the
// primary action (Return, double-click, the toolbar's done) save.
// --overlay then writes the overlay as last seen before the session ended,
// with its toolbar where it was placed.
#include <cairo.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/platform.h"
#include "screenshot/canvas.h"
#include "screenshot/composer.h"
#include "screenshot/coordinator.h"
#include "screenshot_session.h"
#include "screenshot/toolbar.h"
#include "script.h"
#include "ui/draw.h"
#include "ui/image_surface.h"
#include "ui/pango_text.h"
#include "ui/png.h"

namespace {

namespace app = vorn::app;
namespace platform = vorn::app::platform;
using platform::Color;
using platform::Image;
using platform::Rect;

// Usage text, written to stderr whenever parseArgs returns false, including for -h.
constexpr const char* kUsage =
    "usage: vorn-shot-render (--capture FILE.png | --pattern WxH) [--scale S] [--script FILE] [-e COMMANDS]...\n"
    "                        [--window X,Y,W,H]... [--no-highlight]\n"
    "                        [-o EXPORT.png] [--overlay OVERLAY.png] [--toolbar TOOLBAR.png]\n"
    "                        [--session [--action copy_to_clipboard|save_to_file]]\n"
    "Commands (one per line or separated by ';'):\n"
    "  press X Y | drag X Y | release X Y | click X Y | doubleclick X Y | move X Y\n"
    "  key NAME [cmd] [shift] [option] [control] | tool LETTER (v r o a p m t)\n"
    "  color N (0-7) | width N (0-2) | type TEXT | enter | cancel | undo\n"
    "  toolbar ID (copy, save, cancel, done, undo, tool.pen, color.3, width.2, ...; --session only)\n";

// A patternWidth of 0 means no --pattern was given; parseArgs uses this to require exactly one
// capture source. `script` collects the text of every --script and -e.
struct Options {
  std::string capture;
  double patternWidth = 0, patternHeight = 0;
  double scale = 1;
  std::string script;
  std::vector<Rect> windows;
  bool highlight = true;
  bool session = false;
  std::optional<app::ScreenshotAction> action;
  std::string exportPath, overlayPath, toolbarPath;
};

// Appends one number for each part between separators, and each part must be a whole finite
// number: "1440x900" with 'x' gives 1440 and 900. getline yields no empty part after a trailing
// separator, so "12x" gives just [12] and the callers' count checks catch it. "x12" fails on its
// empty first part. `out` is appended to, not cleared.
bool parseNumbers(const std::string& text, char separator, std::vector<double>& out) {
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) {
    double v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v)) return false;
    out.push_back(v);
  }
  return true;
}

// Reads the whole file in binary mode. It returns false only when the file cannot be opened.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Truncates, then writes every byte; the stream state after the write decides the result.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// --script files and -e texts are appended to one script in command-line order, each followed by a
// newline, so the two can be mixed.
bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i onto the value only when there is one, so an option given last without a value gets
    // the "needs a value" message.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--no-highlight") {
      o.highlight = false;
      continue;
    }
    if (a == "--session") {
      o.session = true;
      continue;
    }
    // Returning false makes main print usage and exit with status 2, the same as for an error.
    if (a == "-h" || a == "--help") return false;
    if ((v = value()) == nullptr) {
      std::cerr << "vorn-shot-render: " << a << " needs a value\n";
      return false;
    }
    if (a == "--capture") {
      o.capture = v;
    } else if (a == "--pattern") {
      std::vector<double> n;
      // Both sides must be at least 12 points. These failures print nothing of their own, only the
      // usage.
      if (!parseNumbers(v, 'x', n) || n.size() != 2 || !(n[0] >= 12 && n[1] >= 12)) return false;
      o.patternWidth = n[0];
      o.patternHeight = n[1];
    } else if (a == "--scale") {
      std::vector<double> n;
      // Parsed as a one-element list, so "2,3" is refused; the scale must lie in (0, 8].
      if (!parseNumbers(v, ',', n) || n.size() != 1 || !(n[0] > 0 && n[0] <= 8)) return false;
      o.scale = n[0];
    } else if (a == "--script") {
      std::string text;
      if (!readFile(v, text)) {
        std::cerr << "vorn-shot-render: cannot read " << v << "\n";
        return false;
      }
      o.script += text + "\n";
    } else if (a == "-e") {
      o.script += std::string(v) + "\n";
    } else if (a == "--window") {
      std::vector<double> n;
      if (!parseNumbers(v, ',', n) || n.size() != 4) return false;
      // The four numbers are X, Y, W and H, in that order.
      o.windows.emplace_back(n[0], n[1], n[2], n[3]);
    } else if (a == "--action") {
      o.action = app::fromRaw<app::ScreenshotAction>(v);
      if (!o.action) return false;
    } else if (a == "-o") {
      o.exportPath = v;
    } else if (a == "--overlay") {
      o.overlayPath = v;
    } else if (a == "--toolbar") {
      o.toolbarPath = v;
    } else {
      std::cerr << "vorn-shot-render: unknown option " << a << "\n";
      return false;
    }
  }
  // --action is allowed only with --session. The inequality holds only when exactly one of
  // --capture and --pattern was given: both or neither make the two sides equal.
  if (o.action && !o.session) return false;
  return o.capture.empty() != (o.patternWidth == 0);
}

// A PNG file as premultiplied ARGB pixels.
std::optional<Image> loadPng(const std::string& path) {
  // cairo returns a surface in an error state rather than null when loading fails. The status
  // check decides the result, and the surface is destroyed on every path.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::optional<Image> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const cairo_format_t format = cairo_image_surface_get_format(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    vorn::app::ui::ImageCanvas canvas(w, h);
    // Only the two 32-bit formats are copied, and any other format gives nothing. Painting into
    // the canvas brings the pixels into the canvas's own layout.
    if (canvas.valid() && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
      cairo_set_source_surface(canvas.cr(), s, 0, 0);
      cairo_paint(canvas.cr());
      out = canvas.finish();
    }
  }
  cairo_surface_destroy(s);
  return out;
}

// A made-up desktop of `size` points at `scale`: a gradient, three windows
// with title bars, text and a few coloured blocks, so that crops, marks and
// the mosaic have something to show.
std::optional<Image> pattern(platform::Size size, double scale) {
  // The pixel size is points times scale, rounded: 1440x900 points at scale 2 gives 2880x1800
  // pixels.
  app::ui::ImageCanvas canvas(static_cast<int>(std::lround(size.width * scale)),
                              static_cast<int>(std::lround(size.height * scale)));
  if (!canvas.valid()) return std::nullopt;
  cairo_t* cr = canvas.cr();
  // After this, everything is drawn in points.
  cairo_scale(cr, scale, scale);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, size.width, size.height);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.35, 0.62);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.55, 0.30, 0.55);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  const char* lines[] = {"Vorn 输入法 · 截图测试", "The quick brown fox jumps over the lazy dog 0123456789",
                         "你好，世界！拼音输入法的候选窗口", "Select a region, mark it up, copy or save."};
  for (int w = 0; w < 3; ++w) {
    // Each window moves 30% of the width right and 20% of the height down, and is 36% by 42% in
    // size. The third starts at 66% of the width, so its right edge reaches 102% and is cut off.
    const Rect win(size.width * (0.06 + 0.3 * w), size.height * (0.12 + 0.2 * w), size.width * 0.36,
                   size.height * 0.42);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    // The shadow is the same shape at 25% black, 6 points lower in cairo's downward y.
    app::ui::roundedRectPath(cr, win.offsetBy(0, 6), 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.97);
    app::ui::roundedRectPath(cr, win, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.9);
    cairo_rectangle(cr, win.minX(), win.minY() + 10, win.width(), 18);
    cairo_fill(cr);
    const double dots[3][3] = {{1, 0.37, 0.34}, {1, 0.74, 0.18}, {0.16, 0.79, 0.25}};
    for (int d = 0; d < 3; ++d) {
      cairo_set_source_rgb(cr, dots[d][0], dots[d][1], dots[d][2]);
      // Three dots of radius 5, 16 points apart; 6.2832 radians is about one full turn.
      cairo_arc(cr, win.minX() + 14 + 16 * d, win.minY() + 14, 5, 0, 6.2832);
      cairo_fill(cr);
    }
    for (int l = 0; l < 4; ++l) {
      // Each window starts its four lines at a different entry of `lines` and uses a larger font:
      // 13, 15 and 17 points, with line spacing that grows the same way.
      auto layout = app::ui::makeTextLayout(lines[(l + w) % 4], app::ui::Font{13.0 + 2 * w});
      cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
      cairo_move_to(cr, win.minX() + 16, win.minY() + 40 + l * (22 + 2 * w));
      pango_cairo_show_layout(cr, layout.get());
    }
    const double hue[3][3] = {{0.95, 0.45, 0.2}, {0.2, 0.6, 0.9}, {0.3, 0.75, 0.4}};
    for (int b = 0; b < 4; ++b) {
      cairo_set_source_rgb(cr, hue[w][0] * (0.6 + 0.1 * b), hue[w][1], hue[w][2] * (1 - 0.15 * b));
      // Four blocks share the inner width, the window less 16-point margins on each side, in
      // quarters with 6-point gaps. They stand 70 points above the bottom edge and are 54 points
      // tall.
      cairo_rectangle(cr, win.minX() + 16 + b * (win.width() - 32) / 4, win.maxY() - 70, (win.width() - 32) / 4 - 6,
                      54);
      cairo_fill(cr);
    }
  }
  return canvas.finish();
}

// Prints each request the canvas makes of its owner.
class PrintingDelegate final : public app::ScreenshotCanvasDelegate {
 public:
  // Selection changes are left silent; only the four requests print.
  void screenshotCanvasSelectionDidChange(app::ScreenshotCanvasView&) override {}
  void screenshotCanvasRequestPrimary(app::ScreenshotCanvasView&) override { std::cout << "request: primary\n"; }
  void screenshotCanvasRequestCopy(app::ScreenshotCanvasView&) override { std::cout << "request: copy\n"; }
  void screenshotCanvasRequestSave(app::ScreenshotCanvasView&) override { std::cout << "request: save\n"; }
  void screenshotCanvasRequestCancel(app::ScreenshotCanvasView&) override { std::cout << "request: cancel\n"; }
};

// Layer 0 and full alpha, with the owner process id and the names fixed; only the bounds come from
// the --window rectangle.
nlohmann::json windowDescription(const Rect& r) {
  return nlohmann::json{{"kCGWindowLayer", 0},
                        {"kCGWindowOwnerPID", 501},
                        {"kCGWindowAlpha", 1.0},
                        {"kCGWindowBounds", {{"X", r.minX()}, {"Y", r.minY()}, {"Width", r.width()}, {"Height", r.height()}}},
                        {"kCGWindowOwnerName", "Window"},
                        {"kCGWindowName", "Window"}};
}

nlohmann::json windowDescriptions(const std::vector<Rect>& windows) {
  nlohmann::json out = nlohmann::json::array();
  for (const Rect& r : windows) out.push_back(windowDescription(r));
  return out;
}

// The one display, display 1, of `points` at `scale`.
platform::Screen displayOf(platform::Size points, double scale) {
  // Frame and visible frame are both the whole area. The id 1 matches the displayID that runCanvas
  // gives the capture and the display that runSession's capture backend is set up with.
  const Rect frame(0, 0, points.width, points.height);
  return platform::Screen(frame, frame, scale, std::int64_t{1});
}

bool writePngOf(const std::optional<Image>& image, const std::string& path, const char* what) {
  // A missing image, a failed encoding and a failed write all give the same message. `image` is
  // dereferenced only after an encoding succeeded, which needs an image.
  const auto png = image ? app::ScreenshotComposer::pngData(*image) : std::nullopt;
  if (!png || !writeFile(path, *png)) {
    std::cerr << "vorn-shot-render: cannot write the " << what << " to " << path << "\n";
    return false;
  }
  std::cout << what << " " << image->width() << "x" << image->height() << " -> " << path << "\n";
  return true;
}

// The overlay as the user sees it at `scale`: the canvas over `content`
// points and, when shown, the toolbar in its placed frame (content
// coordinates, y upwards).
std::optional<Image> renderOverlay(app::ScreenshotCanvasView& canvas, const platform::OverlayChildView* toolbar,
                                   platform::Size content, double scale) {
  // Rounded up, so a fractional size in points still covers the whole content.
  app::ui::ImageCanvas overlay(static_cast<int>(std::ceil(content.width * scale)),
                               static_cast<int>(std::ceil(content.height * scale)));
  if (!overlay.valid()) return std::nullopt;
  cairo_t* cr = overlay.cr();
  cairo_scale(cr, scale, scale);
  canvas.draw(cr);
  if (toolbar && !toolbar->isHidden() && toolbar->content()) {
    const Rect f = toolbar->frame();
    cairo_save(cr);
    // The frame is y-up and cairo is y-down, so the toolbar's top goes at content.height - maxY. A
    // frame spanning y 100..140 on a 900-point content is drawn from y 760. The clip keeps the
    // toolbar's drawing inside its frame.
    cairo_translate(cr, f.minX(), content.height - f.maxY());
    cairo_rectangle(cr, 0, 0, f.width(), f.height());
    cairo_clip(cr);
    toolbar->content()->draw(cr);
    cairo_restore(cr);
  }
  return overlay.finish();
}

bool writeToolbarAlone(const std::shared_ptr<app::ScreenshotEditorState>& state, const Options& o) {
  // Built from the editor state alone, so it shows the tool, colour and width the script left
  // behind.
  const app::ScreenshotToolbarView toolbar(state, {});
  app::ui::PngOptions options;
  options.scale = o.scale;
  options.margin = 20;
  options.backdrop = Color::rgb(0.80, 0.82, 0.86);
  if (!app::ui::writePng(toolbar.layout(), o.toolbarPath, options)) {
    std::cerr << "vorn-shot-render: cannot write the toolbar to " << o.toolbarPath << "\n";
    return false;
  }
  std::cout << "toolbar " << toolbar.fittingSize().width << "x" << toolbar.fittingSize().height << " points -> "
            << o.toolbarPath << "\n";
  return true;
}

void printSelection(const app::ScreenshotCanvasView& canvas) {
  // The rectangle is in the canvas's coordinates; the count is of the document's annotations.
  if (const auto r = canvas.selectionRect()) {
    std::cout << "selection " << r->minX() << "," << r->minY() << " " << r->width() << "x" << r->height() << ", "
              << canvas.document().annotations().size() << " marks\n";
  } else {
    std::cout << "no selection\n";
  }
}

// One canvas driven directly; its owner's requests are printed.
int runCanvas(const Options& o, const Image& pixels, platform::Size points,
              const std::vector<vorn::shot_render::Command>& commands, const std::filesystem::path& root) {
  // The headless platform is rooted in the temporary folder main made. Screens and the window list
  // are set before the canvas is created.
  platform::ScopedHeadlessPlatform p(root);
  const platform::Screen screen = displayOf(points, o.scale);
  p.screenList->setScreens({screen}, screen);
  p.windowListBackend->setDescriptions(windowDescriptions(o.windows));

  app::CapturedScreen captured;
  captured.image = pixels;
  captured.pointSize = points;
  // Passed through effectiveScale rather than used as given.
  captured.scale = app::ScreenshotCaptureService::effectiveScale(o.scale);
  captured.displayID = 1;
  auto state = std::make_shared<app::ScreenshotEditorState>();
  auto canvas = app::ScreenshotCanvasView::create(screen, captured, state, o.highlight);
  auto delegate = std::make_shared<PrintingDelegate>();
  canvas->setDelegate(delegate);
  vorn::shot_render::ScriptTarget target;
  // The getter always returns this one canvas, whereas in runSession it returns null once the
  // session has finished.
  target.canvas = [&] { return canvas; };
  target.overlay = p.overlayUi.get();
  std::string error;
  if (!vorn::shot_render::runScript(commands, target, error)) {
    std::cerr << "vorn-shot-render: " << error << "\n";
    return 2;
  }
  printSelection(*canvas);

  bool ok = true;
  if (!o.overlayPath.empty()) {
    // The call comes before `&& ok`, so every requested file is attempted even after an earlier
    // write failed.
    ok = writePngOf(renderOverlay(*canvas, nullptr, points, o.scale), o.overlayPath, "overlay") && ok;
  }
  if (!o.toolbarPath.empty()) ok = writeToolbarAlone(state, o) && ok;
  if (!o.exportPath.empty()) {
    // Empty when there is no selection.
    const auto exported = canvas->renderedImage();
    if (!exported) {
      std::cerr << "vorn-shot-render: nothing to export without a selection\n";
      ok = false;
    } else {
      ok = writePngOf(exported, o.exportPath, "export") && ok;
    }
  }
  // Runs after every output is written, since they all draw from the canvas.
  canvas->releaseResources();
  return ok ? 0 : 1;
}

// What the session left behind: toasts, sounds and the pasteboard.
void printOutcome(app::test::ScreenshotSessionRig& rig) {
  // Toasts, played sounds and shown alerts, each list in the order the rig recorded it.
  for (const auto& [text, seconds] : rig.toasts) std::cout << "toast \"" << text << "\" " << seconds << " s\n";
  for (const auto& sound : rig.platform().soundService->played()) std::cout << "sound " << sound << "\n";
  for (const auto& alert : rig.platform().alertService->shown()) std::cout << "alert \"" << alert.messageText << "\"\n";
}

// A whole session: the hot key, the wait, the capture, the script on the
// overlay, then the pasteboard's PNG or the saved file to -o.
int runSession(const Options& o, const Image& pixels, platform::Size points,
               const std::vector<vorn::shot_render::Command>& commands) {
  const platform::Screen screen = displayOf(points, o.scale);
  app::test::ScreenshotSessionRig rig({screen}, {1});
  auto& p = rig.platform();
  p.windowListBackend->setDescriptions(windowDescriptions(o.windows));
  // The session's capture comes from the backend, not from `pixels`. With --pattern the drawn
  // image is handed over; with --capture the backend gets the file path, and `pixels` only served
  // to work out the size in points.
  if (o.capture.empty()) {
    p.screenCaptureBackend->setImage(1, pixels);
  } else {
    p.screenCaptureBackend->setImageFile(1, o.capture);
  }
  // Set before the coordinator is made. The action changes only when --action was given;
  // highlighting is always set.
  rig.store()->config.modify([&](app::VornAppConfig& c) {
    if (o.action) c.screenshot_action = *o.action;
    c.screenshot_highlight_windows = o.highlight;
  });
  // Puts the pointer at the display's centre before the hot key.
  p.mouse->setLocation({points.width / 2, points.height / 2});

  auto coordinator = rig.makeCoordinator();
  coordinator->start();
  // The destructor runs on every return below: it stops the coordinator, then advances the rig
  // clock by one second.
  struct Stop {  // as the application does at its end, also on the error paths
    app::test::ScreenshotSessionRig& rig;
    std::shared_ptr<app::ScreenshotCoordinator> coordinator;
    ~Stop() {
      coordinator->stop();
      rig.advance(1);
    }
  } stop{rig, coordinator};

  rig.pressHotKey();
  // The hot key must set isCapturing at once; the capture itself waits kCaptureDelaySeconds of rig
  // time, advanced next.
  if (!coordinator->isCapturing.get()) {
    std::cerr << "vorn-shot-render: the hot key started no capture\n";
    printOutcome(rig);
    return 1;
  }
  rig.advance(app::ScreenshotCoordinator::kCaptureDelaySeconds);
  const auto session = coordinator->session();
  if (!session) {
    std::cerr << "vorn-shot-render: the capture opened no overlay\n";
    printOutcome(rig);
    return 1;
  }
  const app::test::SessionDriver driver(session);
  const auto& overlay = driver.overlay(0);
  std::cout << "session: " << driver.displayCount() << " overlay, capture " << overlay.canvas()->captured()->image.width()
            << "x" << overlay.canvas()->captured()->image.height() << " at scale " << overlay.canvas()->captured()->scale
            << ", primary " << app::rawValue(overlay.primaryAction()) << "\n";
  const auto state = overlay.state();

  // What the user last saw of the open overlay, and where its toolbar sat.
  std::optional<Image> seen;
  std::optional<Rect> toolbarFrame;
  // Runs before each command and once after the script, and does nothing once the session has
  // finished. So `seen` and `toolbarFrame` keep the last state of the open overlay rather than
  // what follows its close. The overlay is drawn only when --overlay was asked for.
  const auto look = [&] {
    if (session->hasFinished()) return;
    const auto& o0 = driver.overlay(0);
    const auto view = o0.toolbarView();
    toolbarFrame = view && !view->isHidden() ? std::optional<Rect>(view->frame()) : std::nullopt;
    if (!o.overlayPath.empty()) seen = renderOverlay(*o0.canvas(), view.get(), o0.contentSize(), o.scale);
  };
  vorn::shot_render::ScriptTarget target;
  target.canvas = [&]() -> std::shared_ptr<app::ScreenshotCanvasView> {
    // Null once the session has finished, so commands after the end do not reach a closed overlay.
    return session->hasFinished() ? nullptr : driver.overlay(0).canvas();
  };
  target.overlay = p.overlayUi.get();
  target.clickToolbar = [&](const std::string& id) { return driver.clickToolbar(0, id); };
  target.beforeCommand = [&](const vorn::shot_render::Command&) { look(); };
  std::string error;
  const bool scripted = vorn::shot_render::runScript(commands, target, error);
  look();
  // The final look() has already run, and `stop` still stops the coordinator on this return.
  if (!scripted) {
    std::cerr << "vorn-shot-render: " << error << "\n";
    return 2;
  }
  if (!session->hasFinished()) printSelection(*driver.overlay(0).canvas());
  if (toolbarFrame) {
    std::cout << "toolbar placed at " << toolbarFrame->minX() << "," << toolbarFrame->minY() << " "
              << toolbarFrame->width() << "x" << toolbarFrame->height() << " (y upwards)\n";
  }
  // Lets anything due now on the rig's clock run before the panels and the pasteboard are read.
  rig.advance(0);

  bool ok = true;
  if (!o.overlayPath.empty()) ok = writePngOf(seen, o.overlayPath, "overlay") && ok;
  if (!o.toolbarPath.empty()) ok = writeToolbarAlone(state, o) && ok;

  const auto board = rig.pasteboard();
  // Outcomes are tried in order: an open save panel first, then a pasteboard holding any type,
  // else neither.
  if (p.panels->openCount() > 0) {
    // The save panel: completed with -o, or cancelled without it.
    std::cout << "save panel \"" << p.panels->savePanels().back().nameFieldStringValue << "\"\n";
    std::optional<std::filesystem::path> file;
    // Resolved against the current directory; with no -o the path stays empty.
    if (!o.exportPath.empty()) file = std::filesystem::absolute(o.exportPath);
    p.panels->completeSavePanel(file);
    rig.advance(0);
    if (!file) {
      std::cout << "save panel cancelled\n";
    } else {
      std::string bytes;
      // The saved file counts only when its bytes read back with a PNG size, printed as width x
      // height.
      const auto size = readFile(file->string(), bytes)
                            ? app::test::pngSize(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
                            : std::nullopt;
      if (size) {
        std::cout << "saved " << size->first << "x" << size->second << " -> " << o.exportPath << "\n";
      } else {
        std::cerr << "vorn-shot-render: the session wrote no PNG to " << o.exportPath << "\n";
        ok = false;
      }
    }
  } else if (!board->types().empty()) {
    std::cout << "pasteboard";
    for (const auto& type : board->types()) std::cout << " " << type;
    std::cout << "\n";
    // Every pasteboard type is printed, but only the PNG data can go to -o.
    const auto png = board->data(platform::pasteboardTypePNG);
    if (!o.exportPath.empty()) {
      const auto size = png ? app::test::pngSize(*png) : std::nullopt;
      if (size && writeFile(o.exportPath, *png)) {
        std::cout << "copied " << size->first << "x" << size->second << " -> " << o.exportPath << "\n";
      } else {
        std::cerr << "vorn-shot-render: no PNG on the pasteboard for " << o.exportPath << "\n";
        ok = false;
      }
    }
  } else {
    // A finished session and one still open are told apart, for example a script that selected a
    // region but never copied it.
    std::cout << (session->hasFinished() ? "session ended with nothing copied or saved\n" : "session still open\n");
    if (!o.exportPath.empty()) {
      std::cerr << "vorn-shot-render: the session copied and saved nothing for " << o.exportPath << "\n";
      ok = false;
    }
  }
  printOutcome(rig);
  return ok ? 0 : 1;
}

int run(const Options& o, const std::filesystem::path& root) {
  // The pixels are needed in both modes to work out the size in points: a 2880x1800 PNG at scale 2
  // gives 1440x900 points.
  std::optional<Image> pixels = o.capture.empty() ? pattern({o.patternWidth, o.patternHeight}, o.scale)
                                                  : loadPng(o.capture);
  if (!pixels) {
    std::cerr << "vorn-shot-render: cannot read the capture\n";
    return 1;
  }
  const platform::Size points{pixels->width() / o.scale, pixels->height() / o.scale};
  std::vector<vorn::shot_render::Command> commands;
  std::string error;
  // The script is parsed once, before either mode runs; a parse error exits with status 2.
  if (!vorn::shot_render::parseScript(o.script, commands, error)) {
    std::cerr << "vorn-shot-render: " << error << "\n";
    return 2;
  }
  return o.session ? runSession(o, *pixels, points, commands) : runCanvas(o, *pixels, points, commands, root);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Bad arguments exit with status 2, before any temporary folder exists.
  if (!parseArgs(argc, argv, o)) {
    std::cerr << kUsage;
    return 2;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-shot-render.XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, hence the writable string. Only runCanvas uses
  // the folder, as its platform root.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "vorn-shot-render: cannot make a temporary folder\n";
    return 1;
  }
  // Stays 1 when run throws. The folder is removed in every case, and a failure to remove it is
  // ignored through `ec`.
  int status = 1;
  try {
    status = run(o, pattern);
  } catch (const std::exception& e) {
    std::cerr << "vorn-shot-render: " << e.what() << "\n";
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return status;
}
