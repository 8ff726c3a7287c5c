#include "response_json.h"

#include <nlohmann/json.hpp>

namespace vorn::render {
namespace {

using nlohmann::json;

bool readBool(const json& o, const char* key, bool& out, std::string& error) {
  if (!o.contains(key)) return true;
  if (!o[key].is_boolean()) {
    error = std::string("\"") + key + "\" is not a boolean";
    return false;
  }
  out = o[key].get<bool>();
  return true;
}

bool readInt(const json& o, const char* key, std::int64_t& out, std::string& error) {
  if (!o.contains(key)) return true;
  if (!o[key].is_number_integer()) {
    error = std::string("\"") + key + "\" is not an integer";
    return false;
  }
  out = o[key].get<std::int64_t>();
  return true;
}

bool readString(const json& o, const char* key, std::string& out, std::string& error) {
  if (!o.contains(key)) return true;
  if (!o[key].is_string()) {
    error = std::string("\"") + key + "\" is not a string";
    return false;
  }
  out = o[key].get<std::string>();
  return true;
}

}  // namespace

std::optional<app::IMEngineResponse> responseFromJson(const std::string& text, std::string& error) {
  const json o = json::parse(text, nullptr, false);
  if (o.is_discarded() || !o.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  app::IMEngineResponse r;
  r.consumed = true;
  r.totalPages = 1;
  if (!readString(o, "preeditText", r.preeditText, error) ||
      !readInt(o, "highlightedIndex", r.highlightedIndex, error) || !readInt(o, "pageIndex", r.pageIndex, error) ||
      !readInt(o, "totalPages", r.totalPages, error) || !readBool(o, "hasPrevPage", r.hasPrevPage, error) ||
      !readBool(o, "hasNextPage", r.hasNextPage, error) || !readBool(o, "isTraditional", r.isTraditional, error)) {
    return std::nullopt;
  }
  if (o.contains("candidates")) {
    if (!o["candidates"].is_array()) {
      error = "\"candidates\" is not an array";
      return std::nullopt;
    }
    for (const json& c : o["candidates"]) {
      app::CandidateItem item;
      item.id = static_cast<std::int64_t>(r.candidates.size());
      if (c.is_string()) {
        item.text = c.get<std::string>();
      } else if (!c.is_object() || !readString(c, "text", item.text, error) ||
                 !readString(c, "comment", item.comment, error)) {
        if (error.empty()) error = "a candidate is neither a string nor an object";
        return std::nullopt;
      }
      r.candidates.push_back(std::move(item));
    }
  }
  return r;
}

}  // namespace vorn::render
