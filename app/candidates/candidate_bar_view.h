// The candidate bar: the composition row and the current page of
// candidates, as a tree of the layout kit. The candidate window hosts it,
// and so can any other window (the preferences' live preview).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "bridge/response.h"
#include "platform/appearance.h"
#include "settings/option_enums.h"
#include "ui/view.h"

namespace vorn::app {

struct CandidateBarView {
  IMEngineResponse response;
  CandidateOrientationOption orientation = CandidateOrientationOption::horizontal;
  CandidateThemeOption theme = CandidateThemeOption::systemVibrancy;
  double fontSize = 15;
  std::function<void(std::int64_t)> onSelectCandidate;  // a candidate's index within the page
  std::function<void(bool)> onStepPage;                 // true: next page, false: previous

  // The bar laid out under `appearance`.
  ui::View body(const platform::Appearance& appearance) const;

  // The base size the bar draws with: a stored size that is not finite or
  // not positive gives the default 15, one above 200 is drawn at 200; every
  // other size is drawn as it is. The stored setting is left alone.
  static double drawingFontSize(double stored);

  // Whether the composition is still letters as typed: only ASCII letters
  // and apostrophes (Enter then commits them as English).
  static bool showsEnglishHint(std::string_view preedit);
};

// Names of the bar's parts in the tree, for tests and tools.
namespace bar_part {
inline constexpr std::string_view compositionRow = "compositionRow";
inline constexpr std::string_view compositionText = "compositionText";
inline constexpr std::string_view englishHint = "englishHint";
inline constexpr std::string_view scriptBadge = "scriptBadge";
inline constexpr std::string_view cell = "cell";
inline constexpr std::string_view index = "index";
inline constexpr std::string_view candidateText = "candidateText";
inline constexpr std::string_view comment = "comment";
inline constexpr std::string_view pageControls = "pageControls";
inline constexpr std::string_view previousPage = "previousPage";
inline constexpr std::string_view nextPage = "nextPage";
}  // namespace bar_part

}  // namespace vorn::app
