// Tests of the small observable model of one display's screenshot editor.
#include "screenshot/editor_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::app {
namespace {

// A fresh state uses the select tool, red and width 4.
TEST(ScreenshotEditorState, FreshStateAndSafeReads) {
  ScreenshotEditorState state;
  EXPECT_EQ(state.tool.get(), ScreenshotTool::select);
  EXPECT_EQ(state.color(), screenshot_palette::red);
  EXPECT_EQ(state.lineWidth(), 4);
  EXPECT_FALSE(state.canUndo.get() || state.hasSelection.get() || state.isEditingText.get());

  struct Case {
    int index;
    ScreenshotColor color;
  } colors[] = {{8, screenshot_palette::red}, {-1, screenshot_palette::red}, {7, screenshot_palette::white},
                {5, screenshot_palette::purple}};
  for (const Case& c : colors) {
    state.colorIndex.set(c.index);
    EXPECT_EQ(state.color(), c.color) << c.index;
  }
  // The widths are 2, 4 and 7 for indices 0 to 2; indices outside that, 3 and -1, read as 4.
  const std::pair<int, double> widths[] = {{3, 4}, {-1, 4}, {0, 2}, {2, 7}};
  for (const auto& [index, width] : widths) {
    state.lineWidthIndex.set(index);
    EXPECT_EQ(state.lineWidth(), width) << index;
  }
}

TEST(ScreenshotEditorState, ApplyPicksPaletteEntryAndNearestWidth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* hex;
    double width;
    int colorIndex, lineWidthIndex;
  } cases[] = {
      {"BF5AF2", 7, 5, 2},  {"#0a84ff", 3, 4, 0},  // a tie keeps the lower index
      {"123456", 5.5, 0, 1}, {"not a colour", 100, 0, 2}, {"80BF5AF2", 4, 0, 1},  // translucent purple
      {"FFFFFF", 0, 7, 0},  {"FFFFFF", -3, 7, 0},   {"FFFFFF", nan, 7, 0},
      {"1C1C1E", 5.9, 6, 2},
  };
  for (const Case& c : cases) {
    ScreenshotEditorState state;
    state.apply(c.hex, c.width);
    EXPECT_EQ(state.colorIndex.get(), c.colorIndex) << c.hex << ' ' << c.width;
    EXPECT_EQ(state.lineWidthIndex.get(), c.lineWidthIndex) << c.hex << ' ' << c.width;
  }
}

TEST(ScreenshotEditorState, OnlyChangesNotify) {
  ScreenshotEditorState state;
  int colorChanges = 0, widthChanges = 0, toolChanges = 0;
  auto a = state.colorIndex.subscribe([&] { ++colorChanges; });
  auto b = state.lineWidthIndex.subscribe([&] { ++widthChanges; });
  auto c = state.tool.subscribe([&] { ++toolChanges; });

  // FF3B30 with width 4 matches the fresh state, so no property notifies.
  state.apply("FF3B30", 4);  // the ink it already has
  EXPECT_EQ(colorChanges + widthChanges, 0);
  // 4.2 is still nearest 4, so only the colour index changes.
  state.apply("34C759", 4.2);
  EXPECT_EQ(colorChanges, 1);
  EXPECT_EQ(widthChanges, 0);
  state.apply("34C759", 7);
  EXPECT_EQ(colorChanges, 1);
  EXPECT_EQ(widthChanges, 1);
  // Setting the tool to its current value does not notify.
  state.tool.set(ScreenshotTool::select);
  EXPECT_EQ(toolChanges, 0);
  state.tool.set(ScreenshotTool::pen);
  EXPECT_EQ(toolChanges, 1);
}

}  // namespace
}  // namespace vorn::app
