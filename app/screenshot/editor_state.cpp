// The small observable model of one display's screenshot editor.
#include "screenshot/editor_state.h"

#include <cmath>

namespace vorn::app {

ScreenshotColor ScreenshotEditorState::color() const {
  const auto& palette = ScreenshotColor::palette();
  const int i = colorIndex.get();
  // Both bounds are checked as int before indexing, so a stored index of -1 or 99 reads the first
  // palette entry.
  return i >= 0 && i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : palette.front();
}

double ScreenshotEditorState::lineWidth() const {
  const int i = lineWidthIndex.get();
  return i >= 0 && i < static_cast<int>(lineWidths.size()) ? lineWidths[static_cast<std::size_t>(i)] : lineWidths[1];
}

int ScreenshotEditorState::nearestLineWidthIndex(double width) {
  int best = 0;
  double bestDistance = std::fabs(lineWidths[0] - width);
  for (std::size_t i = 1; i < lineWidths.size(); ++i) {
    const double distance = std::fabs(lineWidths[i] - width);
    // The strict comparison keeps the earlier index on ties. For 5.5 the distances are 3.5, 1.5
    // and 1.5, so index 1 (4 points) wins; a NaN width never compares less and stays at 0.
    if (distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

void ScreenshotEditorState::apply(std::string_view colorHex, double width) {
  colorIndex.set(ScreenshotColor::paletteIndex(ScreenshotColor(colorHex)));
  // These are two separate sets, so subscribers can see the new colour before the new width.
  lineWidthIndex.set(nearestLineWidthIndex(width));
}

}  // namespace vorn::app
