// Typing letters into the real engine over its C interface and taking the
// answer as a candidate-bar response.
#pragma once

#include <optional>
#include <string>

#include "bridge/response.h"

namespace vorn::render {

struct TypingRequest {
  std::string dictionaryPath;
  std::string letters;     // typed one by one as character keys
  int nextPages = 0;       // pages turned forward afterwards
  bool traditional = false;  // switch the charset before typing
};

// The engine's answer after the last key, or nothing with `error` set.
std::optional<app::IMEngineResponse> typeIntoEngine(const TypingRequest& request, std::string& error);

}  // namespace vorn::render
