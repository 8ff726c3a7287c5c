// Text pools, owned strings, text arguments and the JSON answers of the C
// interface.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/checked.h"
#include "base/utf8.h"
#include "ffi_internal.h"

namespace vorn::ffi {

namespace {

// Average bytes reserved per lent text (most are one to four characters).
constexpr std::size_t kBytesPerText = 24;


}  // namespace

std::size_t TextPool::add(std::string_view text) {
  const std::size_t offset = bytes_.size();
  if (text.find('\0') == std::string_view::npos) {
    bytes_.append(text);
  } else {
    for (char c : text) {
      if (c != '\0') bytes_.push_back(c);
    }
  }
  bytes_.push_back('\0');
  ++count_;
  return offset;
}

void LentTexts::reserve(std::size_t texts_hint, std::size_t pairs_hint) {
  texts.reserve(texts_hint * kBytesPerText);
  pairs.reserve(pairs_hint);
  pair_offsets.reserve(pairs_hint);
}

void LentTexts::resolve_pairs() {
  pairs.clear();
  for (const auto& [t, k] : pair_offsets) pairs.push_back(VornCandidatePair{texts.at(t), texts.at(k)});
}

LentTextsSwap::LentTextsSwap(std::size_t texts_hint, std::size_t pairs_hint)
    : texts_hint_(texts_hint), pairs_hint_(pairs_hint) {}

LentTexts& LentTextsSwap::begin_next() {
  LentTexts& next = sets_[1 - active_];
  next.release();
  next.reserve(texts_hint_, pairs_hint_);
  return next;
}

void LentTextsSwap::commit() noexcept {
  active_ = 1 - active_;
  // The texts lent before are invalid from here on, and freed.
  sets_[1 - active_].release();
}

std::optional<std::string_view> text_arg(const char* s) {
  if (s == nullptr) return std::nullopt;
  std::string_view text(s);
  if (!utf8::is_valid(text)) return std::nullopt;
  return text;
}

char* into_c_string(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

RawKeyEvent raw_key_event(const VornKeyEvent& event) {
  RawKeyEvent raw;
  raw.platform = event.platform;
  raw.phase = event.phase;
  raw.key_code = event.key_code;
  raw.character = event.character;
  raw.modifiers = event.modifiers;
  raw.timestamp_ms = event.timestamp_ms;
  raw.utc_offset_minutes = event.utc_offset_minutes;
  return raw;
}

// The JSON answers are written here rather than through the JSON library,
// whose values allocate even while being destroyed: these functions then
// stay within the exception-safe part of the code when memory runs out.

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto c = utf8::decode(text, pos);
    if (!c) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8 (never expected)
      pos = start + 1;
      continue;
    }
    switch (*c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\b': out += "\\b"; break;
      case U'\f': out += "\\f"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (*c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[*c >> 4]);
          out.push_back(kHex[*c & 0xF]);
        } else {
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out.push_back('"');
}

std::string stats_json(const EngineStats& stats) {
  std::string out = "{\"customPhrases\":" + std::to_string(stats.custom_phrases);
  out += ",\"suppressedWords\":" + std::to_string(stats.suppressed_words);
  out += ",\"systemBigrams\":" + std::to_string(stats.system_bigrams);
  out += ",\"systemEntries\":" + std::to_string(stats.system_entries);
  out += ",\"userBigrams\":" + std::to_string(stats.user_bigrams);
  out += ",\"userCommits\":" + std::to_string(stats.user_commits);
  out += ",\"userWords\":" + std::to_string(stats.user_words);
  out += '}';
  return out;
}

std::string string_array_json(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    append_json_string(out, items[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace vorn::ffi
