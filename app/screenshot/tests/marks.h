// Marks made in one line for the screenshot tool's tests.
#pragma once

#include <utility>
#include <vector>

#include "screenshot/annotation.h"

namespace vorn::app::test {

// A mark of `tool` through `points` in the default ink (red) at `lineWidth`.
inline ScreenshotAnnotation mark(ScreenshotTool tool, std::vector<platform::Point> points, double lineWidth = 4) {
  ScreenshotAnnotation a;
  a.tool = tool;
  a.points = std::move(points);
  a.lineWidth = lineWidth;
  return a;
}

}  // namespace vorn::app::test
