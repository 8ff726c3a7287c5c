// Tests of the annotation toolbar.
#include "screenshot/toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appearance.h"
#include "surface_pixels.h"
#include "ui/draw.h"
#include "ui/symbols.h"

namespace vorn::app {
namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using ui::Kind;
using ui::LayoutBox;

class ToolbarTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScreenshotEditorState> state = std::make_shared<ScreenshotEditorState>();
  std::vector<std::string> calls;
  std::unique_ptr<ScreenshotToolbarView> toolbar = std::make_unique<ScreenshotToolbarView>(state, actions());

  ScreenshotToolbarActions actions() {
    auto log = [this](std::string what) { return [this, what] { calls.push_back(what); }; };
    return ScreenshotToolbarActions{
        [this](ScreenshotTool t) { calls.push_back("tool " + std::string(rawValue(t))); },
        [this](int i) { calls.push_back("color " + std::to_string(i)); },
        [this](int i) { calls.push_back("width " + std::to_string(i)); },
        log("undo"), log("save"), log("copy"), log("cancel"), log("primary")};
  }

  // The button box named `id` in the current layout.
  const LayoutBox& element(const std::string& id) const {
    const auto found = toolbar->layout().find(id);
    EXPECT_EQ(found.size(), 1u) << id;
    return *found.front();
  }
  // The first box of `kind` inside `box` (depth first), the box itself included.
  static const LayoutBox* first(const LayoutBox& box, Kind kind) {
    if (box.node->kind == kind) return &box;
    for (const LayoutBox& c : box.children) {
      if (const LayoutBox* f = first(c, kind)) return f;
    }
    return nullptr;
  }
  Point centre(const std::string& id) const {
    const Rect f = element(id).frame;
    return Point{f.midX(), f.midY()};
  }
  // Ids of the elements whose highlight is on.
  std::vector<std::string> highlighted() const {
    std::vector<std::string> out;
    for (const LayoutBox* row : {first(toolbar->layout().root(), Kind::hstack)}) {
      for (const LayoutBox& e : row->children) {
        const LayoutBox* bg = first(e, Kind::background);
        if (e.node->kind == Kind::button && bg != nullptr && bg->node->fill.color.alpha > 0 &&
            e.node->identifier != "done")
          out.push_back(e.node->identifier);
      }
    }
    return out;
  }
};

TEST_F(ToolbarTest, ElementsInOrderWithTheirFramesAndTooltips) {
  EXPECT_EQ(toolbar->fittingSize(), (Size{648, 36}));
  EXPECT_EQ(ui::fittingSize(toolbar->body()), (Size{648, 36}));

  struct Expected {
    std::string id;
    double width;
    std::string help;
    std::string symbol;  // empty: not an icon
  };
  std::vector<Expected> expected;
  for (ScreenshotTool t : kAllScreenshotTools) {
    expected.push_back(
        {"tool." + std::string(rawValue(t)), 26, std::string(displayName(t)), std::string(symbolName(t))});
  }
  expected.push_back({"separator", 7, "", ""});
  for (int i = 0; i < 8; ++i) expected.push_back({"color." + std::to_string(i), 20, "标注颜色", ""});
  expected.push_back({"separator", 7, "", ""});
  for (int i = 0; i < 3; ++i) expected.push_back({"width." + std::to_string(i), 20, "线条粗细", ""});
  expected.push_back({"separator", 7, "", ""});
  expected.push_back({"undo", 26, "撤销 (Ctrl+Z)", "arrow.uturn.backward"});
  expected.push_back({"save", 26, "保存为 PNG (Ctrl+S)", "square.and.arrow.down"});
  expected.push_back({"copy", 26, "复制到剪贴板 (Ctrl+C)", "doc.on.doc"});
  expected.push_back({"cancel", 26, "取消 (Esc)", "xmark"});
  expected.push_back({"done", 30, "完成 (Enter)", "checkmark"});

  const LayoutBox* row = first(toolbar->layout().root(), Kind::hstack);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->frame, Rect(8, 6, 632, 24));
  ASSERT_EQ(row->children.size(), expected.size());
  double x = 8;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const LayoutBox& e = row->children[i];
    const Expected& want = expected[i];
    EXPECT_EQ(e.node->identifier, want.id) << i;
    EXPECT_EQ(e.node->help, want.help) << want.id;
    EXPECT_EQ(e.frame.minX(), x) << want.id;
    EXPECT_EQ(e.frame.width(), want.width) << want.id;
    EXPECT_EQ(e.node->kind == Kind::button, want.id != "separator") << want.id;
    const LayoutBox* sym = first(e, Kind::symbol);
    EXPECT_EQ(sym != nullptr, !want.symbol.empty()) << want.id;
    if (sym != nullptr) {
      EXPECT_EQ(ui::symbolName(sym->node->symbol), want.symbol) << want.id;
    }
    x += want.width + 3;
  }
  // Separators: a 1 x 18 bar of white at 0.16.
  const LayoutBox* bar = first(*first(*row, Kind::padding), Kind::background);
  EXPECT_EQ(bar->frame.size, (Size{1, 18}));
  EXPECT_EQ(bar->node->fill.color, Color::white(0.16));

  // The container: radius 9, grey 0.1 at 0.94 with its shadow, a 1-point inner border.
  const LayoutBox& root = toolbar->layout().root();
  EXPECT_EQ(root.node->kind, Kind::overlay);
  EXPECT_EQ(root.node->color, Color::white(0.14));
  EXPECT_EQ(root.node->lineWidth, 1);
  const LayoutBox* background = first(root, Kind::background);
  EXPECT_EQ(background->node->shape.cornerRadius, 9);
  EXPECT_EQ(background->node->fill.color, Color::rgb(0.1, 0.1, 0.1, 0.94));
  ASSERT_TRUE(background->node->shadow.has_value());
  EXPECT_EQ(*background->node->shadow, (ui::Shadow{Color::black(0.35), 12, Point{0, 4}}));
}

TEST_F(ToolbarTest, ExactlyOneToolSwatchAndWidthFollowTheState) {
  EXPECT_EQ(highlighted(), (std::vector<std::string>{"tool.select", "color.0", "width.1"}));
  int rebuilds = 0;
  toolbar->onRebuild = [&] { ++rebuilds; };
  state->tool.set(ScreenshotTool::mosaic);
  state->colorIndex.set(6);
  state->lineWidthIndex.set(2);
  EXPECT_EQ(highlighted(), (std::vector<std::string>{"tool.mosaic", "color.6", "width.2"}));
  EXPECT_EQ(rebuilds, 3);
  // Fields the bar does not show, and writes of equal values, rebuild nothing.
  state->hasSelection.set(true);
  state->isEditingText.set(true);
  state->tool.set(ScreenshotTool::mosaic);
  EXPECT_EQ(rebuilds, 3);

  // The selected tool is filled with the accent colour and its icon is opaque.
  const LayoutBox& tool = element("tool.mosaic");
  EXPECT_EQ(first(tool, Kind::background)->node->fill.color, platform::Appearance::darkMode().accent);
  EXPECT_EQ(first(tool, Kind::symbol)->node->opacity, 1);
  EXPECT_EQ(first(element("tool.pen"), Kind::symbol)->node->opacity, 0.82);
  // The selected swatch has the 2-point white ring.
  const auto ringWidth = [this](const std::string& id) {
    const LayoutBox* overlay = first(element(id), Kind::overlay);
    return overlay->children.front().node->kind == Kind::overlay ? overlay->children.front().node->lineWidth : -1;
  };
  EXPECT_EQ(ringWidth("color.6"), 2);
  EXPECT_EQ(ringWidth("color.5"), 0);
}

// On the dark bar every swatch, the black one too, has a light edge.
TEST_F(ToolbarTest, EverySwatchHasAnEdgeThatShowsOnTheBar) {
  const Color bar = Color::rgb(0.1, 0.1, 0.1);
  for (int i = 0; i < 8; ++i) {
    const LayoutBox* edge = first(element("color." + std::to_string(i)), Kind::overlay);
    ASSERT_NE(edge, nullptr) << i;
    EXPECT_GE(edge->node->lineWidth, 1) << i;
    // The edge over the bar's grey differs from it by a good part of the range.
    const double shown = edge->node->color.alpha * edge->node->color.red + (1 - edge->node->color.alpha) * bar.red;
    EXPECT_GT(shown - bar.red, 0.4) << i;
  }
}

// The hover help of each element, with the element's frame as the area
// where it stays; gaps and separators have none.
TEST_F(ToolbarTest, HoverHelpNamesTheElementUnderThePointer) {
  const std::pair<std::string, std::string> cases[] = {
      {"save", "保存为 PNG (Ctrl+S)"}, {"copy", "复制到剪贴板 (Ctrl+C)"},  {"undo", "撤销 (Ctrl+Z)"},
      {"cancel", "取消 (Esc)"},         {"done", "完成 (Enter)"},           {"tool.rectangle", "矩形 (R)"},
      {"tool.arrow", "箭头 (A)"},           {"color.6", "标注颜色"},             {"width.2", "线条粗细"},
  };
  for (const auto& [id, text] : cases) {
    const auto help = toolbar->helpAt(centre(id));
    ASSERT_TRUE(help) << id;
    EXPECT_EQ(help->text, text) << id;
    EXPECT_EQ(help->area, element(id).frame) << id;
  }
  const Rect separator = first(toolbar->layout().root(), Kind::hstack)->children[7].frame;
  EXPECT_FALSE(toolbar->helpAt(Point{separator.midX(), separator.midY()}));
  EXPECT_FALSE(toolbar->helpAt(Point{4, 18}));
  // A disabled button still explains itself.
  ASSERT_FALSE(state->canUndo.get());
  EXPECT_TRUE(toolbar->helpAt(centre("undo")));
}

TEST_F(ToolbarTest, WidthBarsAreAsThickAsTheirWidths) {
  const double heights[] = {2, 4, 7};
  for (int i = 0; i < 3; ++i) {
    const LayoutBox& e = element("width." + std::to_string(i));
    const LayoutBox* capsule = first(*first(e, Kind::frame), Kind::background);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->frame.size, (Size{14, heights[i]})) << i;
    EXPECT_EQ(capsule->frame.midY(), e.frame.midY()) << i;
    EXPECT_EQ(capsule->node->fill.color, Color::white(0.9));
  }
}

TEST_F(ToolbarTest, ClicksReachTheirCallbacks) {
  struct Case {
    std::string id;
    std::string call;
  } cases[] = {
      {"tool.arrow", "tool arrow"}, {"tool.select", "tool select"},  // the selected tool calls again
      {"color.0", "color 0"},       {"color.0", "color 0"},         {"color.7", "color 7"},
      {"width.1", "width 1"},       {"width.1", "width 1"},         {"save", "save"},
      {"copy", "copy"},             {"cancel", "cancel"},           {"done", "primary"},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_TRUE(toolbar->click(centre(c.id))) << c.id;
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.id;
  }
  // The corner of a button's frame still hits it (hit shape is the frame);
  // gaps, separators and the padding do not.
  const Rect save = element("save").frame;
  calls.clear();
  EXPECT_TRUE(toolbar->click(Point{save.minX(), save.minY()}));
  EXPECT_FALSE(toolbar->click(Point{save.minX() - 1.5, save.midY()}));
  const Rect separator = first(toolbar->layout().root(), Kind::hstack)->children[7].frame;
  EXPECT_EQ(separator.width(), 7);
  EXPECT_FALSE(toolbar->click(Point{separator.midX(), separator.midY()}));
  EXPECT_FALSE(toolbar->click(Point{4, 18}));
  EXPECT_EQ(calls, std::vector<std::string>{"save"});
}

TEST_F(ToolbarTest, UndoWaitsForTheFirstMark) {
  const auto undoOpacity = [this] { return first(element("undo"), Kind::symbol)->node->opacity; };
  EXPECT_EQ(undoOpacity(), 0.3);
  EXPECT_FALSE(toolbar->click(centre("undo")));
  EXPECT_TRUE(calls.empty());
  state->canUndo.set(true);
  EXPECT_EQ(undoOpacity(), 0.85);
  EXPECT_TRUE(toolbar->click(centre("undo")));
  EXPECT_EQ(calls, std::vector<std::string>{"undo"});
  state->canUndo.set(false);
  EXPECT_FALSE(toolbar->click(centre("undo")));
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ToolbarTest, ACallbackMayChangeTheStateOrEndTheToolbar) {
  // The overlay's usual wiring: a click writes the state, which rebuilds
  // the tree being clicked.
  auto wired = std::make_unique<ScreenshotToolbarView>(
      state, ScreenshotToolbarActions{[this](ScreenshotTool t) { state->tool.set(t); },
                                      [this](int i) { state->colorIndex.set(i); }, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr});
  const Point pen = centre("tool.pen");
  EXPECT_TRUE(wired->click(pen));
  EXPECT_EQ(state->tool.get(), ScreenshotTool::pen);
  EXPECT_EQ(first(*wired->layout().find("tool.pen").front(), Kind::background)->node->fill.color,
            platform::Appearance::darkMode().accent);
  // Empty callbacks do nothing.
  EXPECT_TRUE(wired->click(centre("width.2")));
  EXPECT_EQ(state->lineWidthIndex.get(), 1);

  // Cancel closes the overlay, which destroys the toolbar from inside its click.
  ScreenshotToolbarActions closing = actions();
  closing.cancel = [this] { toolbar.reset(); };
  toolbar = std::make_unique<ScreenshotToolbarView>(state, closing);
  const Point cancel = centre("cancel");
  EXPECT_TRUE(toolbar->click(cancel));
  EXPECT_EQ(toolbar, nullptr);
  state->tool.set(ScreenshotTool::text);  // no subscription is left behind
  EXPECT_EQ(state->tool.subscriberCount(), 1u);
}

TEST_F(ToolbarTest, DrawsTheBar) {
  state->tool.set(ScreenshotTool::arrow);
  state->colorIndex.set(4);
  state->lineWidthIndex.set(2);
  state->canUndo.set(true);
  const int margin = 24;
  testing::TestSurface surface(648 + 2 * margin, 36 + 2 * margin);
  cairo_set_source_rgb(surface.cr(), 0.75, 0.8, 0.85);
  cairo_paint(surface.cr());
  cairo_translate(surface.cr(), margin, margin);
  ui::draw(toolbar->layout(), surface.cr());
  cairo_surface_write_to_png(surface.surface(), VORN_BINARY_DIR "/screenshot_toolbar.png");

  const auto at = [&](Point p) {
    return surface.pixel(margin + static_cast<int>(p.x), margin + static_cast<int>(p.y));
  };
  const auto near = [](Color a, Color b) { return testing::TestSurface::near(a, b, 0.02); };
  // The bar's grey over the light backdrop, in the padding.
  const Color bar = at(Point{4, 18});
  EXPECT_TRUE(near(bar, Color::rgb(0.1 * 0.94 + 0.75 * 0.06, 0.1 * 0.94 + 0.8 * 0.06, 0.1 * 0.94 + 0.85 * 0.06)));
  // The selected tool's accent; the blue swatch's ink at its centre.
  const Rect arrow = element("tool.arrow").frame;
  EXPECT_TRUE(near(at(Point{arrow.minX() + 2, arrow.midY()}), platform::Appearance::darkMode().accent));
  EXPECT_TRUE(near(at(centre("color.4")), screenshot_palette::blue.platformColor()));
  // The shadow darkens the backdrop below the bar, more near it than further away.
  const Color below = surface.pixel(margin + 300, margin + 36 + 2);
  EXPECT_LT(below.red, 0.75 - 0.05);
  EXPECT_LT(below.red, surface.pixel(margin + 300, margin + 36 + 10).red);
}

}  // namespace
}  // namespace vorn::app
