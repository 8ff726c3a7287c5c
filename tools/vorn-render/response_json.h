// A candidate-bar response read from JSON, keyed by the response's field
// names: {"preeditText": "nihao", "candidates": [{"text": "你好",
// "comment": ""}], "highlightedIndex": 0, "pageIndex": 0, "totalPages": 2,
// "hasPrevPage": false, "hasNextPage": true, "isTraditional": false}.
// Every key is optional; candidates take their position as id.
#pragma once

#include <optional>
#include <string>

#include "bridge/response.h"

namespace vorn::render {

// The response, or nothing with `error` set when the text is not such an
// object (bad JSON, a wrong type).
std::optional<app::IMEngineResponse> responseFromJson(const std::string& text, std::string& error);

}  // namespace vorn::render
