// The screenshot editor's vocabulary and marks: the editing tools, the ink
// colour with its palette and hex text form, one annotation mark with its
// geometry, and the document of committed marks with single-step undo.
//
// Geometry is in points in the canvas's flipped space (origin top left, y
// downwards). Everything here runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

#include <nlohmann/json_fwd.hpp>

#include "platform/color.h"
#include "platform/geometry.h"
#include "ui/text_measurer.h"

namespace vorn::app {

struct ScreenshotSizedImage;  // screenshot/composer.h

// ---------------------------------------------------------------------------
// Tools

enum class ScreenshotTool { select, rectangle, ellipse, arrow, pen, mosaic, text };

// Every tool in declaration order (the toolbar's order).
inline constexpr std::array<ScreenshotTool, 7> kAllScreenshotTools = {
    ScreenshotTool::select, ScreenshotTool::rectangle, ScreenshotTool::ellipse, ScreenshotTool::arrow,
    ScreenshotTool::pen,    ScreenshotTool::mosaic,    ScreenshotTool::text};

// The raw value, equal to the case name ("select", "rectangle", ...); it is
// also the tool's identity and its encoded form.
std::string_view rawValue(ScreenshotTool tool);
// The tool whose raw value is `raw` exactly; none for any other text.
std::optional<ScreenshotTool> screenshotToolFromRawValue(std::string_view raw);
// The icon's symbol name ("cursorarrow", "rectangle", ...).
std::string_view symbolName(ScreenshotTool tool);
// The name shown in tooltips, with the tool's key ("矩形 (R)").
std::string_view displayName(ScreenshotTool tool);
// True for every tool that makes marks, that is all but `select`.
bool isAnnotation(ScreenshotTool tool);

void to_json(nlohmann::json& j, ScreenshotTool tool);
void from_json(const nlohmann::json& j, ScreenshotTool& tool);

// ---------------------------------------------------------------------------
// Colour

// An sRGB colour with alpha, each component nominally 0..1. Equality compares
// the four numbers exactly.
struct ScreenshotColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  constexpr ScreenshotColor() = default;
  constexpr ScreenshotColor(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}

  // Reads "RRGGBB" or "AARRGGBB" text, with or without a leading "#" and
  // surrounding white space; text that does not read gives the palette's
  // red. Never fails.
  explicit ScreenshotColor(std::string_view hex);

  // Opaque colour from the low 24 bits of 0xRRGGBB.
  static constexpr ScreenshotColor rgb(std::uint32_t value) {
    return ScreenshotColor(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                           1.0);
  }

  // Six upper-case hex digits RRGGBB (no "#", no alpha). Each component is
  // rounded half away from zero and kept within 0..255 (NaN reads as 0), so
  // the text always reads back.
  std::string hex() const;

  // The eight ink colours offered by the toolbar, in order.
  static const std::array<ScreenshotColor, 8>& palette();
  // The index of the first palette entry equal to `color`; 0 when none is.
  static int paletteIndex(const ScreenshotColor& color);

  // The same colour for drawing.
  constexpr platform::Color platformColor() const { return platform::Color{red, green, blue, alpha}; }

  friend bool operator==(const ScreenshotColor&, const ScreenshotColor&) = default;
};

// The palette's named entries (the same values as ScreenshotColor::palette()).
namespace screenshot_palette {
inline constexpr ScreenshotColor red = ScreenshotColor::rgb(0xFF3B30);
inline constexpr ScreenshotColor orange = ScreenshotColor::rgb(0xFF9500);
inline constexpr ScreenshotColor yellow = ScreenshotColor::rgb(0xFFCC00);
inline constexpr ScreenshotColor green = ScreenshotColor::rgb(0x34C759);
inline constexpr ScreenshotColor blue = ScreenshotColor::rgb(0x0A84FF);
inline constexpr ScreenshotColor purple = ScreenshotColor::rgb(0xBF5AF2);
inline constexpr ScreenshotColor black = ScreenshotColor::rgb(0x1C1C1E);
inline constexpr ScreenshotColor white = ScreenshotColor::rgb(0xFFFFFF);
}  // namespace screenshot_palette

// JSON object {"red", "green", "blue", "alpha"}; decoding needs all four as
// numbers and throws nlohmann::json::exception otherwise.
void to_json(nlohmann::json& j, const ScreenshotColor& color);
void from_json(const nlohmann::json& j, ScreenshotColor& color);

// ---------------------------------------------------------------------------
// Marks

// How a text mark is measured and drawn: the semibold system font of
// `fontSize` points in `color`.
struct ScreenshotTextAttributes {
  ui::Font font;
  platform::Color color;
};

struct ScreenshotAnnotation {
  ScreenshotTool tool = ScreenshotTool::select;
  // Rectangle, ellipse, arrow: the drag's start and end. Pen, mosaic: the
  // stroke in order. Text: the top-left origin of the text.
  std::vector<platform::Point> points;
  ScreenshotColor color = screenshot_palette::red;
  double lineWidth = 4;
  std::optional<std::string> text;
  double fontSize = 16;

  // Whether the mark is worth keeping in the document.
  bool isRenderable() const;
  // The area the mark can paint; text is measured by `measurer`, else by
  // the ui kit's default measurer.
  platform::Rect boundingRect(ui::TextMeasurer* measurer = nullptr) const;

  // Paints the mark onto `cr`, whose user space is the canvas's points.
  // `rect` is the area the whole pixelated capture covers (the display's
  // rectangle, so that mosaic cells line up with the screen); `pixelated`
  // serves mosaic marks only, which paint nothing without it. Leaves the
  // context's state as it found it.
  void draw(cairo_t* cr, platform::Rect rect, const ScreenshotSizedImage* pixelated) const;

  static ScreenshotTextAttributes textAttributes(const ScreenshotColor& color, double fontSize);

  // The rectangle spanned by two points (origin at the smaller coordinates).
  static platform::Rect rect(platform::Point from, platform::Point to);

  friend bool operator==(const ScreenshotAnnotation&, const ScreenshotAnnotation&) = default;
};

// Geometry shared by the painting of marks.
namespace annotation_geometry {

// Half the opening angle of an arrow head, π/7.
inline constexpr double kArrowHeadSpread = 0.4487989505128276;

// The length of an arrow's head for a stroke of `lineWidth`: max(4w, 12).
double arrowHeadLength(double lineWidth);
// The filled head of an arrow from `start` to `end`: the tip (`end`) and
// the two back corners, each arrowHeadLength away from the tip at ±π/7 from
// the shaft.
std::array<platform::Point, 3> arrowHead(platform::Point start, platform::Point end, double lineWidth);
// How far before the tip an arrow's shaft of `lineWidth` ends: where its
// round end of radius w/2 fits inside the head's ±π/7 sides,
// (w/2) / sin(π/7), about 1.15w.
double arrowShaftInset(double lineWidth);
// The width of the pixelated band a mosaic stroke reveals: max(6w, 18).
double mosaicBandWidth(double lineWidth);

}  // namespace annotation_geometry

// ---------------------------------------------------------------------------
// Document

// The committed marks of one canvas, oldest first. `onChange` is called
// synchronously after every change of the list, and only then.
class ScreenshotDocument {
 public:
  const std::vector<ScreenshotAnnotation>& annotations() const { return annotations_; }
  bool canUndo() const { return !annotations_.empty(); }

  // Appends a renderable mark; drops any other without a word.
  void add(ScreenshotAnnotation annotation);
  // Removes the last mark; false when there is none.
  bool undo();
  // Empties the list.
  void removeAll();

  std::function<void()> onChange;

 private:
  void notify();

  std::vector<ScreenshotAnnotation> annotations_;
};

}  // namespace vorn::app
