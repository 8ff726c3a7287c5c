// The screenshot editor's vocabulary and marks.
#include "screenshot/annotation.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/unicode_text.h"
#include "screenshot/support.h"

namespace vorn::app {

using platform::Point;
using platform::Rect;
using platform::Size;

// ---------------------------------------------------------------------------
// Tools

namespace {

// raw is the tool's identity and its JSON form, symbol is its icon name, and display is its
// tooltip text.
struct ToolInfo {
  std::string_view raw;
  std::string_view symbol;
  std::string_view display;
};

// Indexed by the enumeration's value.
constexpr std::array<ToolInfo, 7> kToolInfo = {{
    {"select", "cursorarrow", "选择 / 移动 (V)"},
    {"rectangle", "rectangle", "矩形 (R)"},
    {"ellipse", "circle", "椭圆 (O)"},
    {"arrow", "arrow.up.right", "箭头 (A)"},
    {"pen", "pencil.tip", "画笔 (P)"},
    {"mosaic", "square.grid.3x3", "马赛克 (M)"},
    {"text", "textformat", "文字 (T)"},
}};

// The table is indexed by the enumeration's value, so its rows must stay in the enumeration's
// declaration order.
const ToolInfo& info(ScreenshotTool tool) { return kToolInfo[static_cast<std::size_t>(tool)]; }

}  // namespace

std::string_view rawValue(ScreenshotTool tool) { return info(tool).raw; }
std::string_view symbolName(ScreenshotTool tool) { return info(tool).symbol; }
std::string_view displayName(ScreenshotTool tool) { return info(tool).display; }
bool isAnnotation(ScreenshotTool tool) { return tool != ScreenshotTool::select; }

// A linear search over the seven tools with an exact byte comparison, so "Select" or " select"
// gives none.
std::optional<ScreenshotTool> screenshotToolFromRawValue(std::string_view raw) {
  for (ScreenshotTool tool : kAllScreenshotTools) {
    if (rawValue(tool) == raw) return tool;
  }
  return std::nullopt;
}

void to_json(nlohmann::json& j, ScreenshotTool tool) { j = std::string(rawValue(tool)); }

// get_ref throws nlohmann's type_error when j is not a string; a string naming no tool throws
// other_error 501.
void from_json(const nlohmann::json& j, ScreenshotTool& tool) {
  const auto parsed = screenshotToolFromRawValue(j.get_ref<const std::string&>());
  if (!parsed) throw nlohmann::json::other_error::create(501, "unknown screenshot tool", &j);
  tool = *parsed;
}

// ---------------------------------------------------------------------------
// Colour

namespace {

// Gives the value of one hex digit in either case, and −1 for any other byte.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole, non-empty run of hex digits whose value fits in 32 bits.
std::optional<std::uint32_t> parseHex32(std::string_view s) {
  // Empty text is refused here rather than read as 0.
  if (s.empty()) return std::nullopt;
  // A 64-bit accumulator is checked after each digit. For example, nine digits "100000000" pass
  // 0xFFFFFFFF on the last digit and give none. Leading zeros are allowed, so "000000001" reads as
  // 1.
  std::uint64_t value = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Number of code points in UTF-8 text (bytes that are not continuations).
std::size_t codePointCount(std::string_view s) {
  // Counts every byte whose top two bits are not 10, which is one byte per code point.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Byte offset of the code point after the first `n` code points.
std::size_t codePointOffset(std::string_view s, std::size_t n) {
  // For example, with "AABBCCDD" and n = 2 the result is 2. When the text has n code points or
  // fewer, the result is s.size().
  std::size_t i = 0;
  for (std::size_t seen = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == n) break;
      ++seen;
    }
  }
  return i;
}

}  // namespace

ScreenshotColor::ScreenshotColor(std::string_view hex) {
  std::string_view s = platform::text::trimWhitespaceAndLineBreaks(hex);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  double a = 1;
  // Code points are counted rather than bytes, and the cut falls on a character boundary, so a
  // non-ASCII character makes the parse fail instead of splitting a character. For example,
  // "80FF0000" gives alpha 0x80 / 255 ≈ 0.502 and leaves "FF0000". When the alpha part does not
  // parse, alpha stays 1 and the rest is still read.
  if (codePointCount(s) == 8) {
    const std::size_t cut = codePointOffset(s, 2);
    const auto alphaByte = parseHex32(s.substr(0, cut));
    if (alphaByte) a = static_cast<double>(*alphaByte) / 255.0;
    s.remove_prefix(cut);
  }
  *this = rgb(parseHex32(s).value_or(0xFF3B30));
  // Alpha is set last, because rgb always makes the colour opaque.
  alpha = a;
}

std::string ScreenshotColor::hex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(6);
  for (double component : {red, green, blue}) {
    // The clamp keeps byte within 0..255, so both digit lookups stay inside kDigits. For example,
    // 1.2 gives 306 and is written as "FF"; −0.1 is clamped to 0 and written as "00".
    const auto byte = std::clamp<long long>(roundedToInteger(component * 255.0), 0, 255);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

const std::array<ScreenshotColor, 8>& ScreenshotColor::palette() {
  namespace p = screenshot_palette;
  // Built from the named constants, so the palette and screenshot_palette cannot drift apart.
  static constexpr std::array<ScreenshotColor, 8> kPalette = {p::red,  p::orange, p::yellow, p::green,
                                                              p::blue, p::purple, p::black,  p::white};
  return kPalette;
}

int ScreenshotColor::paletteIndex(const ScreenshotColor& color) {
  const auto& entries = palette();
  // The match compares all four components exactly, so palette red with alpha 0.5 is not found and
  // maps to index 0.
  const auto it = std::find(entries.begin(), entries.end(), color);
  return it == entries.end() ? 0 : static_cast<int>(it - entries.begin());
}

void to_json(nlohmann::json& j, const ScreenshotColor& color) {
  j = nlohmann::json{{"red", color.red}, {"green", color.green}, {"blue", color.blue}, {"alpha", color.alpha}};
}

void from_json(const nlohmann::json& j, ScreenshotColor& color) {
  // at throws out_of_range for a missing key, and a value that is not a number throws type_error
  // 302. Integers count as numbers, and no component is clamped.
  const auto number = [&j](const char* key) {
    const auto& v = j.at(key);
    if (!v.is_number()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a number", &v);
    return v.get<double>();
  };
  color = ScreenshotColor(number("red"), number("green"), number("blue"), number("alpha"));
}

// ---------------------------------------------------------------------------
// Marks

Rect ScreenshotAnnotation::rect(Point from, Point to) {
  return rectSpanning(from, to);
}

namespace {

// The smallest rectangle holding every point; call with at least one.
Rect enclosing(const std::vector<Point>& points) {
  // front() needs a point, and the only caller, boundingRect, returns early when points is empty.
  double x0 = points.front().x, x1 = x0, y0 = points.front().y, y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// A negative inset widens each side by `by`; for example, growing by 8 adds 16 to both the width
// and the height.
Rect grown(const Rect& r, double by) { return r.insetBy(-by, -by); }

}  // namespace

bool ScreenshotAnnotation::isRenderable() const {
  switch (tool) {
    case ScreenshotTool::select:
      return false;
    case ScreenshotTool::rectangle:
    case ScreenshotTool::ellipse:
    case ScreenshotTool::arrow:
      // The two ends must differ by more than 1 on some axis. A drag from (10,10) to (11,10.5) is
      // dropped, while one from (10,10) to (12,10) is kept.
      return points.size() >= 2 &&
             (std::fabs(points[0].x - points[1].x) > 1 || std::fabs(points[0].y - points[1].y) > 1);
    case ScreenshotTool::pen:
    case ScreenshotTool::mosaic:
      return points.size() >= 2;
    case ScreenshotTool::text:
      // Missing text counts as empty, so text that is only white space or line breaks is not kept.
      return !platform::text::trimWhitespaceAndLineBreaks(text.value_or(std::string())).empty();
  }
  // Only a value outside the enumeration gets past the switch.
  return false;
}

ScreenshotTextAttributes ScreenshotAnnotation::textAttributes(const ScreenshotColor& color, double fontSize) {
  return {ui::Font{fontSize, ui::FontWeight::semibold}, color.platformColor()};
}

Rect ScreenshotAnnotation::boundingRect(ui::TextMeasurer* measurer) const {
  // Empty points give a zero rectangle for every tool, which also protects the calls to front()
  // below.
  if (points.empty()) return Rect::zero();
  switch (tool) {
    case ScreenshotTool::select:
      return Rect::zero();
    case ScreenshotTool::rectangle:
    case ScreenshotTool::ellipse:
    case ScreenshotTool::arrow:
      // Shapes use the first and last points, grown by twice the stroke width; with lineWidth 4,
      // each side grows by 8.
      return grown(rect(points.front(), points.back()), 2 * lineWidth);
    case ScreenshotTool::pen:
      return grown(enclosing(points), 2 * lineWidth);
    case ScreenshotTool::mosaic:
      // For lineWidth 4 the band is max(24, 18) = 24, and each side grows by that amount.
      return grown(enclosing(points), annotation_geometry::mosaicBandWidth(lineWidth));
    case ScreenshotTool::text: {
      if (!text) return Rect::zero();
      ui::TextMeasurer& measure = measurer != nullptr ? *measurer : ui::defaultTextMeasurer();
      const Size size = measure.measure(*text, textAttributes(color, fontSize).font);
      // The text box is grown by a fixed 4 points, whatever the line width.
      return grown(Rect(points.front(), size), 4);
    }
  }
  return Rect::zero();
}

namespace annotation_geometry {

// For example, width 2 gives max(8, 12) = 12 and width 5 gives 20.
double arrowHeadLength(double lineWidth) { return std::fmax(4 * lineWidth, 12); }

std::array<Point, 3> arrowHead(Point start, Point end, double lineWidth) {
  // Worked example: from (0,0) to (100,0) with width 2, theta is 0 and length is 12, so the
  // corners are about (89.19, −5.21) and (89.19, 5.21).
  const double theta = std::atan2(end.y - start.y, end.x - start.x);
  const double length = arrowHeadLength(lineWidth);
  const auto corner = [&](double angle) {
    return Point{end.x - length * std::cos(angle), end.y - length * std::sin(angle)};
  };
  return {end, corner(theta - kArrowHeadSpread), corner(theta + kArrowHeadSpread)};
}

// For lineWidth 4, the inset is 2 / sin(π/7) ≈ 4.61.
double arrowShaftInset(double lineWidth) { return lineWidth / 2 / std::sin(kArrowHeadSpread); }

double mosaicBandWidth(double lineWidth) { return std::fmax(6 * lineWidth, 18); }

}  // namespace annotation_geometry

// ---------------------------------------------------------------------------
// Document

void ScreenshotDocument::add(ScreenshotAnnotation annotation) {
  // A mark that is not renderable is dropped without calling onChange.
  if (!annotation.isRenderable()) return;
  annotations_.push_back(std::move(annotation));
  notify();
}

bool ScreenshotDocument::undo() {
  // An empty list returns false without calling onChange.
  if (annotations_.empty()) return false;
  annotations_.pop_back();
  notify();
  return true;
}

void ScreenshotDocument::removeAll() {
  // An empty list returns early, so onChange is called only when something was removed.
  if (annotations_.empty()) return;
  annotations_.clear();
  notify();
}

void ScreenshotDocument::notify() {
  // A copy, so that a callback that replaces onChange (or ends the
  // document's owner) does not destroy the function while it runs.
  const auto callback = onChange;
  if (callback) callback();
}

}  // namespace vorn::app
