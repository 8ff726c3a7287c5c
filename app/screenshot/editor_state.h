// The small observable model of one display's screenshot editor: the tool,
// the ink and three flags that tell the toolbar what it may offer. The
// overlay creates it and shares it with its canvas and toolbar; each field
// notifies its subscribers only when it takes a different value.
#pragma once

#include <array>
#include <string_view>

#include "platform/observable.h"
#include "screenshot/annotation.h"

namespace vorn::app {

class ScreenshotEditorState {
 public:
  // The stroke widths offered, in points.
  static constexpr std::array<double, 3> lineWidths = {2, 4, 7};

  ScreenshotEditorState() = default;
  ScreenshotEditorState(const ScreenshotEditorState&) = delete;
  ScreenshotEditorState& operator=(const ScreenshotEditorState&) = delete;

  platform::Observable<ScreenshotTool> tool{ScreenshotTool::select};
  // Into ScreenshotColor::palette(); 0 is red.
  platform::Observable<int> colorIndex{0};
  // Into lineWidths; 1 is 4 points.
  platform::Observable<int> lineWidthIndex{1};
  // The canvas's document holds at least one mark.
  platform::Observable<bool> canUndo{false};
  platform::Observable<bool> hasSelection{false};
  // A text mark is being typed.
  platform::Observable<bool> isEditingText{false};

  // The palette entry at colorIndex, or the first (red) when out of range.
  ScreenshotColor color() const;
  // The width at lineWidthIndex, or 4 points when out of range.
  double lineWidth() const;

  // Sets the ink from stored settings: the palette entry equal to the
  // colour `colorHex` reads as (else red), and the nearest offered width
  // (ties and NaN keep the lower index).
  void apply(std::string_view colorHex, double lineWidth);

  // The index of the offered width nearest to `width`.
  static int nearestLineWidthIndex(double width);
};

}  // namespace vorn::app
