// Tests of the candidate bar.
#include "candidates/candidate_bar_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "candidates/status_hud_view.h"
#include "candidates/theme_palette.h"
#include "surface_pixels.h"
#include "ui/draw.h"
#include "ui/layout.h"
#include "ui/pango_text.h"

namespace vorn::app {
namespace {

using platform::Appearance;
using platform::Color;

// Builds a consumed response with `count` candidates whose ids equal their positions and whose
// texts are "词" plus that index. Only the candidate at index 1 carries a comment, so with two or
// more candidates exactly one comment box exists. totalPages is 1, so page arrows stay hidden
// unless a test raises it.
IMEngineResponse sampleResponse(std::string preedit, int count, int highlighted = 0) {
  IMEngineResponse r;
  r.consumed = true;
  r.preeditText = std::move(preedit);
  for (int i = 0; i < count; ++i) {
    r.candidates.push_back(CandidateItem{i, "词" + std::to_string(i), i == 1 ? "cí" : ""});
  }
  r.highlightedIndex = highlighted;
  r.totalPages = 1;
  return r;
}

// `fixed` must come before `scope` because members are built in declaration order and `scope` is
// handed `fixed`. The scope keeps the fixed measurer installed for the whole test, so every width
// below is a fixed number rather than a font's.
class CandidateBarTest : public ::testing::Test {
 protected:
  ui::FixedTextMeasurer fixed;
  ui::ScopedTextMeasurer scope{fixed};

  // Lays out the bar in the light appearance, the one the palette checks in these tests compare
  // against.
  ui::Layout layout(const CandidateBarView& bar) { return ui::Layout::compute(bar.body(Appearance::light())); }
  // Returns -1 when fewer than i + 1 boxes carry the part. A missing part then fails its equality
  // check instead of indexing past the end.
  static double fontOf(const ui::Layout& l, std::string_view part, std::size_t i = 0) {
    const auto found = l.find(part);
    return i < found.size() ? found[i]->node->font.size : -1;
  }
};

// At base 15 and 22 the composition, index and comment sizes sit 2, 3 and 4 below the base (22
// gives 20, 19, 18). At base 12 they stop at 11, 11 and 10 instead of 10, 9 and 8. Candidate text
// always equals the base.
TEST_F(CandidateBarTest, FontSizesKeepTheirFloors) {
  struct Case {
    double base, composition, index, comment, text;
  } cases[] = {{12, 11, 11, 10, 12}, {22, 20, 19, 18, 22}, {15, 13, 12, 11, 15}};
  for (const Case& c : cases) {
    const ui::Layout l = layout(CandidateBarView{sampleResponse("ci", 3), {}, {}, c.base, {}, {}});
    EXPECT_EQ(fontOf(l, bar_part::compositionText), c.composition) << c.base;
    EXPECT_EQ(fontOf(l, bar_part::index), c.index) << c.base;
    EXPECT_EQ(fontOf(l, bar_part::comment), c.comment) << c.base;
    EXPECT_EQ(fontOf(l, bar_part::candidateText), c.text) << c.base;
  }
}

// Zero, negative, NaN and both infinities draw at 15, and 1e300 is capped at 200. Values from 8 up
// to 200, fractional ones included, pass through unchanged.
TEST_F(CandidateBarTest, UnsafeStoredFontSizesAreDrawnAtSafeSizes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double stored, drawn;
  } cases[] = {{0, 15}, {-4, 15}, {nan, 15}, {inf, 15}, {-inf, 15}, {1e300, 200},
               {200, 200}, {12.5, 12.5}, {30, 30}, {8, 8}, {44, 44}};
  for (const Case& c : cases) {
    EXPECT_EQ(CandidateBarView::drawingFontSize(c.stored), c.drawn) << c.stored;
    const CandidateBarView bar{sampleResponse("", 2), {}, {}, c.stored, {}, {}};
    EXPECT_EQ(fontOf(layout(bar), bar_part::candidateText), c.drawn) << c.stored;
    // The view keeps the stored size exactly as handed in; only drawing uses the corrected one.
    // NaN never equals itself, so that case checks isnan instead.
    EXPECT_TRUE(std::isnan(c.stored) ? std::isnan(bar.fontSize) : bar.fontSize == c.stored);
  }
  // The real renderer survives them too.
  ui::PangoTextMeasurer pango;
  // The real Pango measurer is passed to compute explicitly. Nine candidates at a NaN, negative or
  // huge stored size must still give a finite width under 20000.
  for (const double stored : {nan, -1.0, 1e300}) {
    const ui::Layout l = ui::Layout::compute(CandidateBarView{sampleResponse("a", 9), {}, {}, stored, {}, {}}
                                                 .body(Appearance::light()),
                                             std::nullopt, &pango);
    EXPECT_TRUE(std::isfinite(l.size().width) && l.size().width < 20000) << stored;
  }
}

// A hint appears for "ni'hao" and "NiHao" but not when the preedit holds a Chinese character, a
// digit or a space. An empty preedit drops the whole row and the script badge with it. Both
// candidate cells are laid out in every case.
TEST_F(CandidateBarTest, CompositionRowShowsHintAndScriptBadgeAsTheTextAsks) {
  struct Case {
    const char* preedit;
    bool row, hint;
  } cases[] = {{"ni'hao", true, true}, {"NiHao", true, true},  {"你hao", true, false},
               {"ni3", true, false},   {"ni hao", true, false}, {"", false, false}};
  for (const Case& c : cases) {
    const ui::Layout l = layout(CandidateBarView{sampleResponse(c.preedit, 2), {}, {}, 15, {}, {}});
    EXPECT_EQ(l.find(bar_part::compositionRow).size(), c.row ? 1u : 0u) << c.preedit;
    EXPECT_EQ(l.find(bar_part::englishHint).size(), c.hint ? 1u : 0u) << c.preedit;
    EXPECT_EQ(l.find(bar_part::scriptBadge).size(), c.row ? 1u : 0u) << c.preedit;
    EXPECT_EQ(l.find(bar_part::cell).size(), 2u) << c.preedit;
  }
  IMEngineResponse r = sampleResponse("ni", 1);
  // The one badge reads 简 or 繁 depending only on isTraditional.
  for (const bool traditional : {false, true}) {
    r.isTraditional = traditional;
    const ui::Layout l = layout(CandidateBarView{r, {}, {}, 15, {}, {}});
    const auto badge = l.find(bar_part::scriptBadge);
    ASSERT_EQ(badge.size(), 1u);
    // badge -> padding -> text
    EXPECT_EQ(badge[0]->children[0].children[0].node->text, traditional ? "繁" : "简");
  }
}

TEST_F(CandidateBarTest, SpacingPaddingAndTheRowAcrossTheBar) {
  // Fixed measurer at 15: index "1" 6 wide (size 12), text "词0" 22.5 wide.
  const ui::Layout l = layout(CandidateBarView{sampleResponse("ni'hao", 3), {}, {}, 15, {}, {}});
  const auto cells = l.find(bar_part::cell);
  ASSERT_EQ(cells.size(), 3u);
  // The first cell's width is 46.5: 7 of padding on each side, the 6-wide index label, a gap of 4
  // and the 22.5-wide text. Neighbouring cells are 6 apart.
  EXPECT_EQ(cells[0]->frame.minX(), 10);  // bar padding
  EXPECT_EQ(cells[1]->frame.minX() - cells[0]->frame.maxX(), 6);
  EXPECT_EQ(cells[0]->frame.width(), 7 + 6 + 4 + 22.5 + 7);
  const platform::Rect row = l.find(bar_part::compositionRow)[0]->frame;
  // The composition row starts 8 from the top, and the cells begin at least 4 below its bottom
  // edge.
  EXPECT_EQ(row.minY(), 8);
  EXPECT_EQ(cells[0]->frame.minY() >= row.maxY() + 4, true);
  // The badge sits at the right end of the row, the row spans the bar.
  EXPECT_EQ(l.find(bar_part::scriptBadge)[0]->frame.maxX(), l.size().width - 10);
  // The hint ends exactly 8 before the badge starts.
  EXPECT_EQ(l.find(bar_part::englishHint)[0]->frame.maxX() + 8, l.find(bar_part::scriptBadge)[0]->frame.minX());
}

// Arrows appear only when totalPages is at least 2; 0 and 1 both hide them. Each arrow is disabled
// by its own hasPrevPage or hasNextPage flag, so {2, false, true} disables only the previous
// arrow.
TEST_F(CandidateBarTest, PageArrowsOnlyWithTwoPagesEachDisabledOnItsOwnFlag) {
  struct Case {
    int pages;
    bool prev, next;
  } cases[] = {{1, false, false}, {2, false, true}, {2, true, false}, {5, true, true}, {0, true, true}};
  const ThemePalette p = ThemePalette::forTheme(CandidateThemeOption::sogouBlue, Appearance::light());
  for (const auto orientation : {CandidateOrientationOption::horizontal, CandidateOrientationOption::vertical}) {
    for (const Case& c : cases) {
      IMEngineResponse r = sampleResponse("ni", 2);
      r.totalPages = c.pages;
      r.hasPrevPage = c.prev;
      r.hasNextPage = c.next;
      std::vector<bool> steps;
      const ui::Layout l = layout(CandidateBarView{r, orientation, CandidateThemeOption::sogouBlue, 15, {},
                                                   [&](bool forward) { steps.push_back(forward); }});
      const auto prev = l.find(bar_part::previousPage);
      const auto next = l.find(bar_part::nextPage);
      if (c.pages < 2) {
        EXPECT_TRUE(prev.empty() && next.empty());
        continue;
      }
      ASSERT_EQ(prev.size(), 1u);
      ASSERT_EQ(next.size(), 1u);
      EXPECT_EQ(prev[0]->node->disabled, !c.prev);
      EXPECT_EQ(next[0]->node->disabled, !c.next);
      const ui::Node& chevron = *next[0]->children[0].node;
      EXPECT_EQ(chevron.font.size, 11);
      // A usable chevron uses primary text at full opacity. A disabled one uses secondary text at
      // 0.4.
      EXPECT_EQ(chevron.color, c.next ? p.primaryText : p.secondaryText);
      EXPECT_EQ(chevron.opacity, c.next ? 1 : 0.4);
      // Both arrows are clicked, but only enabled ones report: previous as false, next as true, in
      // click order.
      l.click(prev[0]->frame.origin);
      l.click(next[0]->frame.origin);
      std::vector<bool> expected;
      if (c.prev) expected.push_back(false);
      if (c.next) expected.push_back(true);
      EXPECT_EQ(steps, expected);
      if (orientation == CandidateOrientationOption::vertical) {
        // The arrows sit at the right end of the column.
        EXPECT_EQ(next[0]->frame.maxX(), l.size().width - 10);
      }
    }
  }
}

// pageIndex 3 of 5 still labels the cells 1 to 4. A click reports the candidate's id, so clicking
// the third then the first cell gives {2, 0}.
TEST_F(CandidateBarTest, LabelsRestartEveryPageAndClicksPassThePageIndex) {
  IMEngineResponse r = sampleResponse("", 4, 2);
  r.pageIndex = 3;
  r.totalPages = 5;
  std::vector<std::int64_t> picked;
  const ui::Layout l =
      layout(CandidateBarView{r, {}, {}, 15, [&](std::int64_t id) { picked.push_back(id); }, {}});
  const auto labels = l.find(bar_part::index);
  ASSERT_EQ(labels.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(labels[i]->node->text, std::to_string(i + 1));
  const auto cells = l.find(bar_part::cell);
  l.click(cells[2]->frame.origin);
  l.click(cells[0]->frame.origin);
  EXPECT_EQ(picked, (std::vector<std::int64_t>{2, 0}));
  // Only the highlighted cell is filled and set in semibold.
  const ThemePalette p = ThemePalette::forTheme(CandidateThemeOption::systemVibrancy, Appearance::light());
  for (std::size_t i = 0; i < 4; ++i) {
    const ui::Node& background = *cells[i]->children[0].node;
    EXPECT_EQ(background.fill.color, i == 2 ? p.highlightFill : Color::clear());
    EXPECT_EQ(l.find(bar_part::candidateText)[i]->node->font.weight,
              i == 2 ? ui::FontWeight::semibold : ui::FontWeight::regular);
  }
}

// The column is 180 wide plus the bar's padding of 10 on each side. Every cell is stretched to x =
// 10 and width 180, with 3 between cells.
TEST_F(CandidateBarTest, VerticalColumnIsAtLeast180AndCellsSpanIt) {
  const ui::Layout l = layout(CandidateBarView{sampleResponse("", 3), CandidateOrientationOption::vertical, {}, 15, {}, {}});
  EXPECT_EQ(l.size().width, 180 + 20);
  const auto cells = l.find(bar_part::cell);
  ASSERT_EQ(cells.size(), 3u);
  for (const ui::LayoutBox* c : cells) EXPECT_EQ(c->frame, platform::Rect(10, c->frame.minY(), 180, c->frame.height()));
  EXPECT_EQ(cells[1]->frame.minY() - cells[0]->frame.maxY(), 3);
  // Content stays leading inside the stretched cell.
  EXPECT_EQ(l.find(bar_part::index)[1]->frame.minX(), 10 + 7);
  // A long candidate widens the column past 180.
  IMEngineResponse wide = sampleResponse("", 1);
  wide.candidates[0].text = std::string(40, 'w');
  // Forty 'w' measure 300 at size 15, so the column grows to 10 + 7 + 6 + 4 + 300 + 7 + 10 = 344.
  EXPECT_EQ(layout(CandidateBarView{wide, CandidateOrientationOption::vertical, {}, 15, {}, {}}).size().width,
            10 + 7 + 6 + 4 + 300 + 7 + 10);
}

TEST(ThemePalette, FixedThemesAndTheSystemOne) {
  const ThemePalette blue = ThemePalette::forTheme(CandidateThemeOption::sogouBlue, Appearance::light());
  EXPECT_EQ(blue.background, Color::rgb(0.98, 0.99, 1.00));
  EXPECT_EQ(blue.border, Color::rgb(0.16, 0.50, 0.95, 0.35));
  EXPECT_EQ(blue.badgeBackground, Color::rgb(0.16, 0.50, 0.95, 0.12));
  const ThemePalette ink = ThemePalette::forTheme(CandidateThemeOption::inkDark, Appearance::light());
  EXPECT_EQ(ink.indexText, Color::rgb(0.45, 0.72, 1.00));
  EXPECT_EQ(ink.border, Color::white(0.14));
  const ThemePalette paper = ThemePalette::forTheme(CandidateThemeOption::warmPaper, Appearance::light());
  EXPECT_EQ(paper.highlightFill, Color::rgb(0.76, 0.41, 0.18));
  EXPECT_EQ(paper.border, Color::rgb(0.62, 0.53, 0.40, 0.28));
  // The three fixed themes ignore the appearance and always use white highlight text.
  for (const auto t : {CandidateThemeOption::sogouBlue, CandidateThemeOption::inkDark, CandidateThemeOption::warmPaper}) {
    EXPECT_EQ(ThemePalette::forTheme(t, Appearance::light()), ThemePalette::forTheme(t, Appearance::darkMode()));
    EXPECT_EQ(ThemePalette::forTheme(t, Appearance::light()).highlightText, Color::white());
  }
  // systemVibrancy takes its colours from the appearance: a clear background, the label colours
  // and the accent as highlight. Its border and badge background are the label at 0.14 and 0.08
  // opacity.
  const Appearance dark = Appearance::darkMode();
  const ThemePalette system = ThemePalette::forTheme(CandidateThemeOption::systemVibrancy, dark);
  EXPECT_EQ(system.background, Color::clear());
  EXPECT_EQ(system.primaryText, dark.label);
  EXPECT_EQ(system.indexText, dark.secondaryLabel);
  EXPECT_EQ(system.highlightFill, dark.accent);
  EXPECT_EQ(system.border, dark.label.withOpacity(0.14));
  EXPECT_EQ(system.badgeBackground, dark.label.withOpacity(0.08));
}

// Real drawing with Pango: the highlighted cell carries the theme's fill,
// and Chinese candidates draw glyphs.
TEST(CandidateBarPixels, HighlightFillAndChineseGlyphs) {
  // Each theme is drawn for real with candidate 1 highlighted and candidate 0 changed to "中文".
  for (const auto theme : {CandidateThemeOption::systemVibrancy, CandidateThemeOption::sogouBlue,
                           CandidateThemeOption::inkDark, CandidateThemeOption::warmPaper}) {
    IMEngineResponse r = sampleResponse("zhong", 3, 1);
    r.candidates[0].text = "中文";
    const CandidateBarView bar{r, {}, theme, 15, {}, {}};
    const ui::Layout l = ui::Layout::compute(bar.body(Appearance::light()));
    // Sizes are rounded up, so the surface holds the whole fractional layout.
    testing::TestSurface s(static_cast<int>(std::ceil(l.size().width)), static_cast<int>(std::ceil(l.size().height)));
    ui::draw(l, s.cr());
    const ThemePalette p = ThemePalette::forTheme(theme, Appearance::light());
    // The sample point is 3 pixels inside the highlighted cell's left edge at its vertical middle,
    // with a tolerance of 0.02 per channel.
    const platform::Rect cell = l.find(bar_part::cell)[1]->frame;
    // The cell's padding, left of its index label, is pure highlight fill.
    EXPECT_TRUE(testing::TestSurface::near(s.pixel(static_cast<int>(cell.minX()) + 3, static_cast<int>(cell.midY())),
                                           p.highlightFill, 0.02))
        << static_cast<int>(theme);
    // The pixel 2 left of the first text's frame counts as background. More than 30 pixels inside
    // the frame must differ from it, showing glyphs were painted.
    const platform::Rect t = l.find(bar_part::candidateText)[0]->frame;
    const Color behind = s.pixel(static_cast<int>(t.minX()) - 2, static_cast<int>(t.minY()));
    EXPECT_GT(s.pixelsUnlike(behind, static_cast<int>(t.minX()), static_cast<int>(t.minY()),
                             static_cast<int>(t.maxX()), static_cast<int>(t.maxY())),
              30);
    // Zero unknown glyphs means the text font covers both Chinese characters.
    const ui::PangoLayoutPtr glyphs = ui::makeTextLayout("中文", l.find(bar_part::candidateText)[0]->node->font);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(glyphs.get()), 0);
  }
}

// With the fixed measurer, "中" at 14 measures 14 by 17.5. Padding of 10 across and 5 down on each
// side gives 34 by 27.5.
TEST(StatusHUDView, WhiteBoldTextOnTheAccent) {
  ui::FixedTextMeasurer fixed;
  ui::ScopedTextMeasurer scope(fixed);
  const Appearance a = Appearance::light();
  const ui::Layout l = ui::Layout::compute(StatusHUDView{"中"}.body(a));
  EXPECT_EQ(l.size(), (platform::Size{14 + 20, 17.5 + 10}));
  // The root box is the rounded background; the text sits under its padding child.
  const ui::Node& background = *l.root().node;
  EXPECT_EQ(background.fill.color, a.accent.withOpacity(0.92));
  EXPECT_EQ(background.shape.cornerRadius, 8);
  const ui::Node& text = *l.root().children[0].children[0].node;
  EXPECT_EQ(text.font, (ui::Font{14, ui::FontWeight::bold}));
  EXPECT_EQ(text.color, Color::white());
}

}  // namespace
}  // namespace vorn::app
