// The candidate bar's cost per key press: building its view, laying it out
// with Pango measuring the text, and drawing it into an image surface.
// Nine candidates at font size 15; the goal is under 1 ms.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>

#include "candidates/candidate_bar_view.h"
#include "ui/draw.h"
#include "ui/layout.h"

namespace {

using namespace vorn::app;
using platform::Size;

// Nine candidates with the first highlighted; only the first item carries a non-empty third value.
// Three pages with a next page means the bar's paging state is drawn as well.
IMEngineResponse nineCandidates() {
  IMEngineResponse r;
  r.consumed = true;
  r.preeditText = "shu'ru'fa";
  const char* words[] = {"输入法", "输入", "书", "树", "数", "舒", "熟", "属", "鼠"};
  for (int i = 0; i < 9; ++i) r.candidates.push_back(CandidateItem{i, words[i], i == 0 ? "shū rù fǎ" : ""});
  r.highlightedIndex = 0;
  r.totalPages = 3;
  r.hasNextPage = true;
  return r;
}

void layoutAndDraw(benchmark::State& state, CandidateOrientationOption orientation) {
  const CandidateBarView bar{nineCandidates(), orientation, CandidateThemeOption::sogouBlue, 15, {}, {}};
  // The surface size is taken from one layout outside the loop, which assumes every rebuild gives
  // the same size.
  const Size size = ui::Layout::compute(bar.body(platform::Appearance::light())).size();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width)),
                                                        static_cast<int>(std::ceil(size.height)));
  // Each iteration rebuilds the view, lays it out and draws it, so all of this is timed. Only the
  // surface is reused.
  for (auto _ : state) {
    const ui::Layout layout = ui::Layout::compute(bar.body(platform::Appearance::light()));
    cairo_t* cr = cairo_create(surface);
    // The reused surface is cleared first, so the previous frame's pixels are not blended under
    // the new one. The operator is then set back to OVER for drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    ui::draw(layout, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Flushing and passing the pixel data to DoNotOptimize keeps the drawing from being optimised
    // away.
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  // The surface is destroyed only after the loop, once timing is over.
  cairo_surface_destroy(surface);
}

void BM_CandidateBarHorizontal(benchmark::State& state) { layoutAndDraw(state, CandidateOrientationOption::horizontal); }
void BM_CandidateBarVertical(benchmark::State& state) { layoutAndDraw(state, CandidateOrientationOption::vertical); }

BENCHMARK(BM_CandidateBarHorizontal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CandidateBarVertical)->Unit(benchmark::kMicrosecond);

}  // namespace
