// vorn-render: a candidate-bar response read from JSON.
#include "response_json.h"

#include <nlohmann/json.hpp>

#include <type_traits>

namespace vorn::render {
namespace {

using nlohmann::json;

// Reads `key` into `out` when present; a value of another type is an error.
template <class T>
bool read(const json& o, const char* key, T& out, std::string& error) {
  // An absent key leaves the default in `out` and counts as success.
  if (!o.contains(key)) return true;
  const json& v = o[key];
  bool ok = false;
  const char* what = "";
  // The branch is chosen at compile time. Every T other than bool and std::string is treated as an
  // integer, so 1.5 is refused for an int field.
  if constexpr (std::is_same_v<T, bool>) {
    ok = v.is_boolean();
    what = "a boolean";
  } else if constexpr (std::is_same_v<T, std::string>) {
    ok = v.is_string();
    what = "a string";
  } else {
    ok = v.is_number_integer();
    what = "an integer";
  }
  if (!ok) {
    error = std::string("\"") + key + "\" is not " + what;
    return false;
  }
  out = v.get<T>();
  return true;
}

}  // namespace

std::optional<app::IMEngineResponse> responseFromJson(const std::string& text, std::string& error) {
  // The false argument turns off exceptions: bad JSON comes back as a discarded value instead of
  // throwing.
  const json o = json::parse(text, nullptr, false);
  if (o.is_discarded() || !o.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  app::IMEngineResponse r;
  // Set before reading, so an empty object {} gives a consumed response with no candidates and a
  // total of one page.
  r.consumed = true;
  r.totalPages = 1;
  // Short-circuits on the first key of the wrong type and keeps that key's message in `error`.
  if (!read(o, "preeditText", r.preeditText, error) ||
      !read(o, "highlightedIndex", r.highlightedIndex, error) || !read(o, "pageIndex", r.pageIndex, error) ||
      !read(o, "totalPages", r.totalPages, error) || !read(o, "hasPrevPage", r.hasPrevPage, error) ||
      !read(o, "hasNextPage", r.hasNextPage, error) || !read(o, "isTraditional", r.isTraditional, error)) {
    return std::nullopt;
  }
  if (o.contains("candidates")) {
    if (!o["candidates"].is_array()) {
      error = "\"candidates\" is not an array";
      return std::nullopt;
    }
    for (const json& c : o["candidates"]) {
      app::CandidateItem item;
      // The id is the position in the array: the third entry gets id 2, whether it was a string or
      // an object.
      item.id = static_cast<std::int64_t>(r.candidates.size());
      if (c.is_string()) {
        item.text = c.get<std::string>();
      } else if (!c.is_object() || !read(c, "text", item.text, error) ||
                 !read(c, "comment", item.comment, error)) {
        // read sets its own message when text or comment has the wrong type. Only a value that is
        // neither a string nor an object needs this generic one.
        if (error.empty()) error = "a candidate is neither a string nor an object";
        return std::nullopt;
      }
      r.candidates.push_back(std::move(item));
    }
  }
  return r;
}

}  // namespace vorn::render
