// The engine's settings record, its defaults and its JSON form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "pinyin/shuangpin.h"

namespace vorn {

enum class CharsetMode : std::uint8_t { Simplified = 0, Traditional = 1 };
enum class PunctuationMode : std::uint8_t { Chinese = 0, English = 1 };
enum class ShiftToggleAction : std::uint8_t { CommitRawAscii = 0, CommitCandidate = 1, DiscardPreedit = 2 };
enum class ArrowKeysMode : std::uint8_t { CandidateHighlight = 0, PreeditCaret = 1 };

// Why a settings text was rejected. The wording is for logs and tests only.
struct ConfigError {
  std::string message;
};

// The client applications in which a session starts in English mode, unless
// the settings give a list of their own.
std::vector<std::string> default_ascii_default_apps();

// A list of client identifiers that copies share: copying it copies no
// strings, and every list equal to the defaults is the one default list.
// A change makes a new list for the changed copy alone (the others keep
// theirs), so a list once shared is never written to and threads may read
// copies of it freely.
class AppList {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  // The default list.
  AppList() = default;
  AppList(std::vector<std::string> apps);  // NOLINT(google-explicit-constructor): a list is its entries
  AppList(std::initializer_list<std::string> apps) : AppList(std::vector<std::string>(apps)) {}

  const std::vector<std::string>& entries() const;
  bool is_default() const { return !list_; }

  std::size_t size() const { return entries().size(); }
  bool empty() const { return entries().empty(); }
  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  const std::string& operator[](std::size_t i) const { return entries()[i]; }
  const std::string& front() const { return entries().front(); }
  const std::string& back() const { return entries().back(); }

  void clear() { *this = AppList(std::vector<std::string>{}); }
  void push_back(std::string app);

  bool operator==(const AppList& other) const { return list_ == other.list_ || entries() == other.entries(); }
  bool operator==(const std::vector<std::string>& other) const { return entries() == other; }

 private:
  std::shared_ptr<const std::vector<std::string>> list_;  // none: the default list
};

// The settings record shared by every session of an engine. A
// default-constructed record holds the defaults. Copies are independent
// values; the client list is shared between them until one changes it.
struct EngineConfig {
  // The 15 settings, in the order of their JSON keys.

  // Input scheme: full pinyin or one of the double-pinyin layouts.
  PinyinSchema pinyin_schema = PinyinSchema::FullPinyin;
  // FuzzyFlags bits; always within FuzzyFlags::kAll.
  std::uint32_t fuzzy_flags = 0;
  CharsetMode charset = CharsetMode::Simplified;
  PunctuationMode punctuation_mode = PunctuationMode::Chinese;
  bool smart_numeric_punct = true;
  // Candidates per page as stored; the session clamps it to 5..9.
  std::uint64_t page_size = 7;
  ShiftToggleAction shift_toggle_action = ShiftToggleAction::CommitRawAscii;
  ArrowKeysMode arrow_keys_mode = ArrowKeysMode::CandidateHighlight;
  bool auto_english_camelcase = true;
  bool enable_english_candidates = true;
  bool enable_v_mode = true;
  bool enable_macros = true;
  bool enable_abbrev_pinyin = true;
  bool enable_typo_correction = true;
  AppList ascii_default_apps;

  // Decoder tuning. Not part of the JSON form: always these values.
  std::uint64_t beam_width = 8;
  std::uint64_t beam_branching = 2;
  std::uint64_t max_final_paths = 24;
  std::int32_t word_penalty = 880;
  std::int32_t syllable_bonus = 140;
  std::int32_t path_score_per_unit = 2200;
  std::int32_t path_score_base = 9000;
  std::int32_t bigram_bonus_cap = 1750;
  std::int32_t skip_bigram_cap = 420;
  std::int32_t tail_bigram_cap = 360;
  std::array<std::int32_t, 3> sentence_rank_bonus = {300, -120, -260};

  bool operator==(const EngineConfig&) const = default;

  // Reads a record from JSON text: one object (or an array of the 15 values
  // in key order) and nothing after it but white space. Missing keys keep
  // their defaults, unknown keys are skipped with their values, and any
  // fault (syntax, invalid UTF-8, a duplicate key, a wrong type or spelling,
  // a number out of range) rejects the whole text.
  static Result<EngineConfig, ConfigError> deserialize(std::string_view json);

  // One compact JSON object of the 15 keys in their order. Strings that are
  // not valid UTF-8 are written with U+FFFD in place of the bad bytes.
  std::string serialize() const;

  // True when an entry of ascii_default_apps matches `client`
  // (config::client_matches).
  bool is_ascii_default_app(std::string_view client) const;
};

namespace config {

// Candidates per page in force for a stored page size: limited to 5..9.
inline constexpr std::uint64_t kMinPageSize = 5;
inline constexpr std::uint64_t kMaxPageSize = 9;
constexpr std::uint64_t page_size_in_force(std::uint64_t stored) {
  return stored < kMinPageSize ? kMinPageSize : stored > kMaxPageSize ? kMaxPageSize : stored;
}

// An entry of the English-mode list matches a client identifier when it
// equals the identifier byte for byte, or equals, ignoring ASCII case, the
// identifier's last component after its final "/" or "\" (the whole
// identifier when it has neither).
bool client_matches(std::string_view entry, std::string_view client);

}  // namespace config

}  // namespace vorn
