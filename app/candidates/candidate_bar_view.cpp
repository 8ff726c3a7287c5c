// The candidate bar.
#include "candidates/candidate_bar_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "candidates/theme_palette.h"

namespace vorn::app {
namespace {

using ui::EdgeInsets;
using ui::Font;
using ui::FontDesign;
using ui::FontWeight;
using ui::View;

// The defaults drawingFontSize falls back to and clamps at.
constexpr double kDefaultFontSize = 15;
constexpr double kMaxFontSize = 200;

// A small label on a tinted rounded rectangle: the hint and the script badge.
View tag(std::string label, FontWeight weight, const ThemePalette& p) {
  // Tags always use a 10-point font, whatever the bar's font size.
  return ui::text(std::move(label), Font{10, weight}, p.secondaryText)
      .padding(EdgeInsets::symmetric(4, 1))
      .background(ui::RoundedRect{4}, ui::Fill::solid(p.badgeBackground));
}

// The preedit is set in monospace two points under the base size but never under 11; a base size
// of 12 gives max(10, 11) = 11. The spacer pushes the hint and the script badge to the trailing
// edge.
View compositionRow(const CandidateBarView& bar, double fontSize, const ThemePalette& p) {
  const IMEngineResponse& r = bar.response;
  std::vector<View> items;
  items.push_back(ui::text(r.preeditText, Font{std::max(fontSize - 2, 11.0), FontWeight::medium, FontDesign::monospaced},
                           p.secondaryText)
                      .id(std::string(bar_part::compositionText)));
  items.push_back(ui::spacer());
  if (CandidateBarView::showsEnglishHint(r.preeditText)) {
    items.push_back(tag("Enter 英文", FontWeight::medium, p).id(std::string(bar_part::englishHint)));
  }
  items.push_back(tag(r.isTraditional ? "繁" : "简", FontWeight::semibold, p).id(std::string(bar_part::scriptBadge)));
  return ui::hstack(ui::VAlign::center, 8, std::move(items)).id(std::string(bar_part::compositionRow));
}

// A cell is highlighted when its id equals highlightedIndex. The index is drawn one-based, so id 0
// shows "1". Its font is three points under the base size, never under 11, and the comment's is
// four under, never under 10.
View candidateCell(const CandidateBarView& bar, const CandidateItem& item, double fontSize, const ThemePalette& p) {
  const bool highlighted = item.id == bar.response.highlightedIndex;
  std::vector<View> label;
  label.push_back(ui::text(std::to_string(item.id + 1), Font{std::max(fontSize - 3, 11.0), FontWeight::semibold, FontDesign::rounded},
                           highlighted ? p.highlightText : p.indexText, highlighted ? 0.9 : 1)
                      .id(std::string(bar_part::index)));
  label.push_back(ui::text(item.text, Font{fontSize, highlighted ? FontWeight::semibold : FontWeight::regular},
                           highlighted ? p.highlightText : p.primaryText)
                      .id(std::string(bar_part::candidateText)));
  // Empty comments, including those that were null in the engine result, add no text at all.
  if (!item.comment.empty()) {
    label.push_back(ui::text(item.comment, Font{std::max(fontSize - 4, 10.0)},
                             highlighted ? p.highlightText : p.secondaryText, highlighted ? 0.8 : 1)
                        .id(std::string(bar_part::comment)));
  }
  View cell = ui::hstack(ui::VAlign::center, 4, std::move(label)).padding(EdgeInsets::symmetric(7, 3));
  // In a column each cell is stretched across the full width and leading-aligned, so the highlight
  // fill spans the whole row.
  if (bar.orientation == CandidateOrientationOption::vertical) {
    cell = cell.frame(0, ui::infinity, ui::HAlign::leading);
  }
  cell = cell.background(ui::RoundedRect{6},
                         ui::Fill::solid(highlighted ? p.highlightFill : platform::Color::clear()));
  // The callback and id are copied into the closure because the bar may not outlive this call. In
  // update the bar is a local that is gone once body returns. An empty callback makes a click do
  // nothing.
  auto onSelect = bar.onSelectCandidate;
  const std::int64_t id = item.id;
  return ui::button(cell, [onSelect, id] {
           if (onSelect) onSelect(id);
         })
      .id(std::string(bar_part::cell));
}

View pageButton(const CandidateBarView& bar, bool forward, const ThemePalette& p) {
  // A disabled arrow is drawn in the secondary colour at 40% opacity and also passed to the button
  // as disabled.
  const bool enabled = forward ? bar.response.hasNextPage : bar.response.hasPrevPage;
  auto onStep = bar.onStepPage;
  return ui::button(ui::symbol(forward ? ui::Symbol::chevronRight : ui::Symbol::chevronLeft,
                               Font{11, FontWeight::semibold}, enabled ? p.primaryText : p.secondaryText,
                               enabled ? 1 : 0.4),
                    [onStep, forward] {
                      if (onStep) onStep(forward);
                    },
                    !enabled)
      .id(std::string(forward ? bar_part::nextPage : bar_part::previousPage));
}

// The two arrows far enough apart to read as two, the first of them (the
// fainter one while disabled) clear of the last candidate.
View pageControls(const CandidateBarView& bar, const ThemePalette& p) {
  return ui::hstack(ui::VAlign::center, 6, {pageButton(bar, false, p), pageButton(bar, true, p)})
      .id(std::string(bar_part::pageControls))
      .padding(EdgeInsets{0, 6, 0, 0});
}

View candidateList(const CandidateBarView& bar, double fontSize, const ThemePalette& p) {
  const IMEngineResponse& r = bar.response;
  // The arrows appear only when there are at least two pages; a single page shows none.
  const bool paged = r.totalPages >= 2;
  std::vector<View> cells;
  for (const CandidateItem& item : r.candidates) cells.push_back(candidateCell(bar, item, fontSize, p));
  if (bar.orientation == CandidateOrientationOption::vertical) {
    // In a column the arrows get their own row, pushed to the trailing edge under the last cell.
    // The column is framed at 180 points, leading-aligned.
    if (paged) cells.push_back(ui::hstack(ui::VAlign::center, 0, {ui::spacer(), pageControls(bar, p)}));
    return ui::vstack(ui::HAlign::leading, 3, std::move(cells)).frame(180, 0, ui::HAlign::leading);
  }
  // In a row the arrows follow the last cell in the same row.
  if (paged) cells.push_back(pageControls(bar, p));
  return ui::hstack(ui::VAlign::center, 6, std::move(cells));
}

}  // namespace

double CandidateBarView::drawingFontSize(double stored) {
  // NaN, both infinities, 0 and negative sizes give 15. Because isfinite is checked first,
  // +infinity gives 15, not 200. 250 gives 200 and 18 stays 18.
  if (!std::isfinite(stored) || stored <= 0) return kDefaultFontSize;
  return std::min(stored, kMaxFontSize);
}

bool CandidateBarView::showsEnglishHint(std::string_view preedit) {
  // The test is done byte by byte, so any UTF-8 multibyte character fails it. all_of is true for
  // an empty preedit, but body builds the composition row only when the preedit is not empty.
  return std::all_of(preedit.begin(), preedit.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
  });
}

View CandidateBarView::body(const platform::Appearance& appearance) const {
  // The palette is resolved once per layout from the theme and the appearance, and passed down to
  // every part.
  const ThemePalette p = ThemePalette::forTheme(theme, appearance);
  const double size = drawingFontSize(fontSize);
  std::vector<View> rows;
  // The candidate list is always added, even when it is empty; the composition row only when there
  // is preedit text.
  if (!response.preeditText.empty()) rows.push_back(compositionRow(*this, size, p));
  rows.push_back(candidateList(*this, size, p));
  // The vibrancy theme draws the appearance's blurred popover material instead of the palette's
  // solid background. The 1-point border is drawn in every theme.
  const ui::Fill fill = theme == CandidateThemeOption::systemVibrancy
                            ? ui::Fill::blurMaterial(appearance.popoverMaterial())
                            : ui::Fill::solid(p.background);
  return ui::vstack(ui::HAlign::leading, 4, std::move(rows))
      .padding(EdgeInsets::symmetric(10, 8))
      .background(ui::RoundedRect{10}, fill)
      .overlay(ui::RoundedRect{10}, p.border, 1);
}

}  // namespace vorn::app
