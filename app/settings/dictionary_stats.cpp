// The engine's counters as the front end keeps them.
#include "settings/dictionary_stats.h"

#include "settings/json_coding.h"

namespace vorn::app {

namespace {

// Templated on the stats type, so one key list serves both const reading in toJSON and writing in
// fromJSON. The && chain stops at the first callback that returns false, and the order fixes the
// key order of the output.
template <class Stats, class F>
bool forEachCounter(Stats& s, F&& f) {
  return f("systemEntries", s.systemEntries) && f("systemBigrams", s.systemBigrams) &&
         f("userWords", s.userWords) && f("userCommits", s.userCommits) && f("userBigrams", s.userBigrams) &&
         f("suppressedWords", s.suppressedWords) && f("customPhrases", s.customPhrases);
}

}  // namespace

std::optional<DictionaryStats> DictionaryStats::fromJSON(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  DictionaryStats s;
  // A missing key or a badly typed value aborts the chain. The partly filled result is then
  // discarded.
  const bool ok = forEachCounter(s, [&](const char* key, std::int64_t& counter) {
    const auto it = j.find(key);
    return it != j.end() && json_coding::decode(*it, counter);
  });
  if (!ok) return std::nullopt;
  return s;
}

std::optional<DictionaryStats> DictionaryStats::decode(std::string_view text) {
  auto j = json_coding::parse(text);
  if (!j) return std::nullopt;
  return fromJSON(*j);
}

nlohmann::ordered_json DictionaryStats::toJSON() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // The callback always returns true, so all seven counters are written, in the order of the list.
  forEachCounter(*this, [&](const char* key, std::int64_t counter) {
    j[key] = counter;
    return true;
  });
  return j;
}

std::string DictionaryStats::encode() const { return json_coding::dumpCompact(toJSON()); }

}  // namespace vorn::app
