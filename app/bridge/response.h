// The front end's copy of one key result of the engine, and one candidate
// of its page. Plain values: built member-wise by the bridge (or by a
// preview), read everywhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::app {

struct CandidateItem {
  std::int64_t id = 0;  // index within the current page; shown as id + 1
  std::string text;
  std::string comment;
};

struct IMEngineResponse {
  bool consumed = false;
  std::optional<std::string> commitText;
  std::string preeditText;
  std::int64_t preeditCaretUTF16 = 0;
  std::vector<CandidateItem> candidates;
  std::int64_t highlightedIndex = 0;  // within the page
  std::int64_t pageIndex = 0;         // 0-based
  std::int64_t totalPages = 0;
  bool hasPrevPage = false;
  bool hasNextPage = false;
  bool isChineseMode = true;
  bool isChinesePunct = true;
  bool isTraditional = false;
  std::optional<std::string> hudBadge;
};

}  // namespace vorn::app
