// The appearance options of the candidate window.
#pragma once

namespace vorn::app {

enum class CandidateOrientationOption { horizontal, vertical };
enum class CandidateThemeOption { systemVibrancy, sogouBlue, inkDark, warmPaper };

}  // namespace vorn::app
