// The engine's one strict JSON reader, for every small JSON text it reads
// (the settings, the user lexicon's log records). A text is read only when
// it is valid UTF-8 without a NUL byte, holds exactly one value with
// nothing but white space after it, and has no comments; one leading
// byte-order mark is let through (an editor may write one). Nothing thrown
// by the parser escapes.
//
// Two ways to read: events, streamed into a handler of nlohmann's SAX
// interface (for a reader that checks its schema as it goes), or a
// document that also refuses a key repeated within one object and nesting
// deeper than a limit.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vorn::json_reader {

struct ReadError {
  std::string message;
};

// Why the text cannot be read at all ("invalid UTF-8", "NUL byte in the
// text"), or nothing.
std::optional<std::string> check_text(std::string_view text);

// Streams the text's events into `handler`. On failure the message is the
// handler's error() when it has one and it is not empty, the parser's
// exception text when it threw, else "invalid JSON".
template <typename Handler>
Status<ReadError> read_events(std::string_view text, Handler& handler) {
  if (auto bad = check_text(text)) return make_err(ReadError{std::move(*bad)});
  try {
    // The parser takes a NUL byte for the end of its input; check_text has
    // refused those, so the end is the text's end.
    if (nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &handler,
                                  nlohmann::json::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false))
      return Ok{};
    if constexpr (requires { handler.error(); }) {
      if (!handler.error().empty()) return make_err(ReadError{std::string(handler.error())});
    }
    return make_err(ReadError{"invalid JSON"});
  } catch (const std::exception& e) {
    return make_err(ReadError{e.what()});
  }
}

inline constexpr std::size_t kMaxDocumentDepth = 64;

// The whole text as a document; refuses a key repeated within one object
// and nesting deeper than `max_depth` arrays and objects.
Result<nlohmann::json, ReadError> read_document(std::string_view text, std::size_t max_depth = kMaxDocumentDepth);

}  // namespace vorn::json_reader
