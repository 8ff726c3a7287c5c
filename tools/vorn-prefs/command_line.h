// Words of one command line typed at vorn-prefs: split at white space
// outside quotes; "..." and '...' group words; outside '...' a backslash
// takes the next character as it is, except that \t is a tab and \n a line
// feed. Nothing when a quote is left open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::tools {

std::optional<std::vector<std::string>> splitCommandLine(std::string_view line);

}  // namespace vorn::tools
