// The annotation toolbar.
#include "screenshot/toolbar.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/appearance.h"
#include "ui/hosting_view.h"
#include "ui/symbols.h"

namespace vorn::app {

using platform::Color;
using platform::Size;
using ui::Fill;
using ui::Font;
using ui::FontWeight;
using ui::RoundedRect;
using ui::View;

namespace {

// The bar is always drawn in the dark scheme.
const Color kAccent = platform::Appearance::darkMode().accent;
// Shared by the tool and action icons; the done button uses its own 12-point bold font.
const Font kIconFont{13, FontWeight::semibold};
// The frame of each tool and action icon, and so the area a click on it must land in.
constexpr Size kButtonSize{26, 24};
// The swatches and width choices are drawn smaller than this; the frame gives them a 20 x 20
// square to click.
constexpr Size kDotFrame{20, 20};
const Color kSwatchEdge = Color::white(0.55);

Fill solid(Color c) { return Fill::solid(c); }

// A fixed-size box with nothing in it, to carry a filled shape.
View box(Size size) { return ui::spacer().frame(size); }

// Calls `f(args...)` when it is set; captures the callback by value, so it
// lives through a call that destroys the toolbar.
template <class F, class... Args>
std::function<void()> call(const F& f, Args... args) {
  return [f, args...] {
    if (f) f(args...);
  };
}

// The selected background of a swatch or width choice, also its hit shape.
View dotBackground(View v, bool selected) {
  // Unselected items still get a background, drawn clear, so the whole 20 x 20 square stays
  // clickable and not just the small shape.
  return v.frame(kDotFrame).background(RoundedRect{4}, solid(selected ? Color::white(0.16) : Color::clear()));
}

// A symbol name the platform does not know shows as xmark, so a button never goes without an icon.
ui::Symbol icon(std::string_view name) { return ui::symbolNamed(name).value_or(ui::Symbol::xmark); }

}  // namespace

// The view can be neither copied nor moved, so the `this` captured by the subscriptions always
// refers to the object that made them. The layout is computed here as well, so layout() and
// click() work before any state changes.
ScreenshotToolbarView::ScreenshotToolbarView(std::shared_ptr<ScreenshotEditorState> state,
                                             ScreenshotToolbarActions actions)
    : state_(std::move(state)), actions_(std::move(actions)) {
  const auto rebuildOnChange = [this] { rebuild(); };
  subscriptions_[0] = state_->tool.subscribe(rebuildOnChange);
  subscriptions_[1] = state_->colorIndex.subscribe(rebuildOnChange);
  subscriptions_[2] = state_->lineWidthIndex.subscribe(rebuildOnChange);
  subscriptions_[3] = state_->canUndo.subscribe(rebuildOnChange);
  layout_ = std::make_shared<const ui::Layout>(ui::Layout::compute(body()));
}

// The whole tree is rebuilt from body(); the old layout lives on only while click() still holds
// it.
void ScreenshotToolbarView::rebuild() {
  layout_ = std::make_shared<const ui::Layout>(ui::Layout::compute(body()));
  // Copied first, so the function survives even if the callback reassigns onRebuild or destroys
  // the toolbar.
  const auto callback = onRebuild;
  if (callback) callback();
}

bool ScreenshotToolbarView::click(platform::Point point) const {
  // The callback may change the state (which replaces the layout and its
  // tree) or destroy this toolbar: the tree being clicked stays alive here.
  const std::shared_ptr<const ui::Layout> keep = layout_;
  return keep->click(point);
}

std::optional<platform::HoverHelp> ScreenshotToolbarView::helpAt(platform::Point point) const {
  // Runs no callback, so there is no need to hold on to the layout as click() does.
  return ui::hoverHelpAt(*layout_, point);
}

View ScreenshotToolbarView::toolButton(ScreenshotTool tool) const {
  // The selected tool gets the accent background at full opacity; the others get a clear one at
  // 0.82.
  const bool selected = state_->tool.get() == tool;
  const View label = ui::symbol(icon(symbolName(tool)), kIconFont, Color::white(), selected ? 1 : 0.82)
                         .frame(kButtonSize)
                         .background(RoundedRect{5}, solid(selected ? kAccent : Color::clear()));
  // The click only reports the tool through selectTool; the state change, and the rebuild it
  // triggers, come from whoever handles it.
  return ui::button(label, call(actions_.selectTool, tool))
      .help(std::string(displayName(tool)))
      .id("tool." + std::string(rawValue(tool)));
}

View ScreenshotToolbarView::separator() {
  // A 1 x 18 line at 16% white, padded on two sides.
  return box(Size{1, 18}).background(RoundedRect{0}, solid(Color::white(0.16))).padding({0, 3, 0, 3}).id("separator");
}

View ScreenshotToolbarView::colorDot(int index) const {
  const bool selected = state_->colorIndex.get() == index;
  // body() passes only indices from 0 to the palette size less one, so this lookup stays in range.
  const Color ink = ScreenshotColor::palette()[static_cast<std::size_t>(index)].platformColor();
  // The edge is light: a dark one vanishes on the dark bar, and with it
  // the black swatch.
  const View circle = box(Size{12, 12})
                          .background(RoundedRect{6}, solid(ink))
                          .overlay(RoundedRect{6}, Color::white(), selected ? 2 : 0)
                          .overlay(RoundedRect{6}, kSwatchEdge, 1);
  // The selected swatch gets a 2-point white ring inside the light edge.
  return ui::button(dotBackground(circle, selected), call(actions_.selectColor, index))
      .help("标注颜色")
      .id("color." + std::to_string(index));
}

View ScreenshotToolbarView::widthDot(int index) const {
  const bool selected = state_->lineWidthIndex.get() == index;
  // At least 2 points high, so the thinnest width is still visible: a width of 1 is drawn 2 high.
  const double height = std::max(ScreenshotEditorState::lineWidths[static_cast<std::size_t>(index)], 2.0);
  // A radius of half the height rounds the ends fully.
  const View bar = box(Size{14, height}).background(RoundedRect{height / 2}, solid(Color::white(0.9)));
  return ui::button(dotBackground(bar, selected), call(actions_.selectLineWidth, index))
      .help("线条粗细")
      .id("width." + std::to_string(index));
}

View ScreenshotToolbarView::actionButton(ui::Symbol symbol, std::string help, bool enabled,
                                         std::function<void()> action) {
  // A clear rounded rectangle: the hit shape, nothing drawn.
  const View label = ui::symbol(symbol, kIconFont, Color::white(), enabled ? 0.85 : 0.3)
                         .frame(kButtonSize)
                         .background(RoundedRect{5}, solid(Color::clear()));
  // A disabled button is passed as such to ui::button and drawn at 0.3 opacity, against 0.85 when
  // enabled.
  return ui::button(label, std::move(action), !enabled).help(std::move(help));
}

View ScreenshotToolbarView::primaryButton() const {
  const View label = ui::symbol(icon("checkmark"), Font{12, FontWeight::bold}, Color::white())
                         .frame(Size{30, 24})
                         .background(RoundedRect{5}, solid(kAccent));
  return ui::button(label, call(actions_.primary)).help("完成 (Enter)").id("done");
}

// From left to right: the tools, the colours and the widths, each group followed by a separator,
// then undo (enabled only while canUndo), save, copy, cancel and done.
View ScreenshotToolbarView::body() const {
  std::vector<View> row;
  for (ScreenshotTool tool : kAllScreenshotTools) row.push_back(toolButton(tool));
  row.push_back(separator());
  for (int i = 0; i < static_cast<int>(ScreenshotColor::palette().size()); ++i) row.push_back(colorDot(i));
  row.push_back(separator());
  for (int i = 0; i < static_cast<int>(ScreenshotEditorState::lineWidths.size()); ++i) row.push_back(widthDot(i));
  row.push_back(separator());
  row.push_back(actionButton(icon("arrow.uturn.backward"), "撤销 (Ctrl+Z)", state_->canUndo.get(), call(actions_.undo))
                    .id("undo"));
  row.push_back(actionButton(icon("square.and.arrow.down"), "保存为 PNG (Ctrl+S)", true, call(actions_.save)).id("save"));
  row.push_back(actionButton(icon("doc.on.doc"), "复制到剪贴板 (Ctrl+C)", true, call(actions_.copy)).id("copy"));
  row.push_back(actionButton(icon("xmark"), "取消 (Esc)", true, call(actions_.cancel)).id("cancel"));
  row.push_back(primaryButton());

  // Items sit 3 points apart on a nearly opaque dark rounded bar with a soft shadow and a faint
  // white edge.
  return ui::hstack(ui::VAlign::center, 3, std::move(row))
      .padding(ui::EdgeInsets::symmetric(8, 6))
      .background(RoundedRect{9}, solid(Color::rgb(0.1, 0.1, 0.1, 0.94)),
                  ui::Shadow{Color::black(0.35), 12, platform::Point{0, 4}})
      .overlay(RoundedRect{9}, Color::white(0.14), 1)
      .id("toolbar");
}

}  // namespace vorn::app
