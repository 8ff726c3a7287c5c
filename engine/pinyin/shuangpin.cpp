// Double pinyin: the layouts and the decoding of key pairs into syllables.
#include "pinyin/shuangpin.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "base/text.h"

namespace vorn::shuangpin {

namespace {

constexpr int kKeyCount = 27;  // a..z, then ';'

// Final keys, one text per key a..z then ';': the finals in the order they are
// tried, separated by spaces ("" = the key names no final).
using FinalRow = std::array<const char*, kKeyCount>;
// Initial keys a..z: the initial each names, or nullptr.
using InitialRow = std::array<const char*, 26>;

constexpr InitialRow kInitialsCommon = {
    nullptr, "b", "c", "d", nullptr, "f", "g", "h", "ch", "j", "k", "l", "m",
    "n", nullptr, "p", "q", "r", "s", "t", "sh", "zh", "w", "x", "y", "z"};
constexpr InitialRow kInitialsAbc = {
    "zh", "b", "c", "d", "ch", "f", "g", "h", nullptr, "j", "k", "l", "m",
    "n", nullptr, "p", "q", "r", "s", "t", nullptr, "sh", "w", "x", "y", "z"};

// Zero-initial pairs: "key1 key2 syllable" triples separated by spaces.
constexpr const char* kZeroPairsA =
    "aa a ah ang ai ai an an ao ao ee e eg eng ei ei en en er er oo o ou ou";
constexpr const char* kZeroPairsAO =
    "aa a ah ang ai ai an an ao ao ee e eg eng ei ei en en er er "
    "oa a ob ou oe e of en og eng oh ang oi ai oj an ok ao oo o or er ou ou oz ei";
constexpr const char* kZeroPairsO = "oa a ob ou oe e of en og eng oh ang oj an ok ao ol ai oo o oq ei or er";

// One double-pinyin layout, all of it data: the scheme value it serves, its
// configuration name, what its keys name as second and as first keys, and
// its zero-initial pairs. ";" is a key of the layout when it names finals.
struct LayoutRecord {
  PinyinSchema schema;
  std::string_view name;
  FinalRow finals;
  const InitialRow* initials;
  const char* zero_pairs;
};

// In scheme order, from Xiaohe on: a new layout is one more row (and its
// PinyinSchema value).
constexpr std::array kLayoutRecords = {
    LayoutRecord{PinyinSchema::Xiaohe, "xiaohe",
                 {"a", "in", "ao", "ai", "e", "en", "eng", "ang", "i", "an", "ing uai", "iang uang", "ian",
                  "iao", "o uo", "ie", "iu", "uan van", "iong ong", "ve ue", "u", "v ui", "ei", "ia ua", "un vn",
                  "ou", ""},
                 &kInitialsCommon, kZeroPairsA},
    LayoutRecord{PinyinSchema::Ziranma, "ziranma",
                 {"a", "ou", "iao", "iang uang", "e", "en", "eng", "ang", "i", "an", "ao", "ai", "ian", "in",
                  "o uo", "un vn", "iu", "uan van", "iong ong", "ve ue", "u", "v ui", "ia ua", "ie", "ing uai",
                  "ei", ""},
                 &kInitialsCommon, kZeroPairsAO},
    LayoutRecord{PinyinSchema::Sogou, "sogou",
                 {"a", "ou", "iao", "iang uang", "e", "en", "eng", "ang", "i", "an", "ao", "ai", "ian", "in",
                  "o uo", "un vn", "iu", "uan van", "iong ong", "ve ue", "u", "v ui", "ia ua", "ie", "uai v",
                  "ei", "ing"},
                 &kInitialsCommon, kZeroPairsAO},
    LayoutRecord{PinyinSchema::Microsoft, "microsoft",
                 {"a", "ou", "iao", "iang uang", "e", "en", "eng", "ang", "i", "an", "ao", "ai", "ian", "in",
                  "o uo", "un vn", "iu", "uan van", "iong ong", "ue ve", "u", "ui ue ve", "ia ua", "ie", "v uai",
                  "ei", "ing"},
                 &kInitialsCommon, kZeroPairsAO},
    LayoutRecord{PinyinSchema::ZhinengAbc, "zhineng_abc",
                 {"a", "ou", "in uai", "ia ua", "e", "en", "eng", "ang", "i", "an", "ao", "ai", "ui ue ve",
                  "un vn", "o uo", "uan van", "ei", "iu er", "iong ong", "iang uang", "u", "v ve ue", "ian",
                  "ie", "ing", "iao", ""},
                 &kInitialsAbc, kZeroPairsO},
};
constexpr int kLayoutCount = static_cast<int>(kLayoutRecords.size());

constexpr bool records_in_scheme_order() {
  for (int l = 0; l < kLayoutCount; ++l) {
    if (static_cast<int>(kLayoutRecords[l].schema) != l + 1) return false;
  }
  return true;
}
static_assert(records_in_scheme_order(), "layout rows follow the PinyinSchema values from 1");

constexpr std::string_view kFullPinyinName = "full_pinyin";

constexpr auto kSchemeNames = [] {
  std::array<std::string_view, kLayoutRecords.size() + 1> names{kFullPinyinName};
  for (std::size_t l = 0; l < kLayoutRecords.size(); ++l) names[l + 1] = kLayoutRecords[l].name;
  return names;
}();

struct Layout {
  // finals[key]: the finals of a second key, in order.
  std::array<std::vector<std::string_view>, kKeyCount> finals;
  // zero[key1][key2]: the zero-initial syllable of the pair, or 0.
  std::array<std::array<SyllableId, kKeyCount>, kKeyCount> zero{};
};

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::string_view w : text::split(s, ' '))
    if (!w.empty()) out.push_back(w);
  return out;
}

std::array<Layout, kLayoutCount> build_layouts() {
  std::array<Layout, kLayoutCount> layouts;
  for (int l = 0; l < kLayoutCount; ++l) {
    for (int k = 0; k < kKeyCount; ++k) layouts[l].finals[k] = split_words(kLayoutRecords[l].finals[k]);
    const auto words = split_words(kLayoutRecords[l].zero_pairs);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
      const std::string_view pair = words[i];
      const auto id = syllable::lookup_syllable(words[i + 1]);
      if (pair.size() == 2 && id) layouts[l].zero[pair[0] - 'a'][pair[1] - 'a'] = *id;
    }
  }
  return layouts;
}

const std::array<Layout, kLayoutCount>& layouts() {
  static const std::array<Layout, kLayoutCount> t = build_layouts();
  return t;
}

// 0-based layout index of a double-pinyin schema; values above the last
// layout read as the last.
int layout_index(PinyinSchema schema) {
  const int v = static_cast<int>(schema);
  return std::min(v, kLayoutCount) - 1;
}

// Key index 0..26 of a byte in `schema`, or -1.
int key_index(PinyinSchema schema, char key) {
  const char c = text::ascii_lower(key);
  if (text::is_ascii_lower(c)) return c - 'a';
  if (c == ';' && semicolon_is_key(schema)) return 26;
  return -1;
}

// The final as written after initials j, q, x, y: u for ü.
std::string_view final_after_jqxy(std::string_view f) {
  if (f == "v") return "u";
  if (f == "ve") return "ue";
  if (f == "vn") return "un";
  if (f == "van") return "uan";
  return f;
}

}  // namespace

std::span<const std::string_view> scheme_names() { return kSchemeNames; }

std::string_view schema_name(PinyinSchema schema) {
  const auto v = static_cast<std::size_t>(schema);
  return v < kSchemeNames.size() ? kSchemeNames[v] : std::string_view{};
}

std::optional<PinyinSchema> parse_schema(std::string_view name) {
  for (std::size_t v = 0; v < kSchemeNames.size(); ++v) {
    if (kSchemeNames[v] == name) return static_cast<PinyinSchema>(v);
  }
  return std::nullopt;
}

bool semicolon_is_key(PinyinSchema schema) {
  if (schema == PinyinSchema::FullPinyin) return false;
  return *kLayoutRecords[layout_index(schema)].finals[kKeyCount - 1] != '\0';
}

std::vector<SyllableId> decode_shuangpin_pair(PinyinSchema schema, char key1, char key2) {
  std::vector<SyllableId> out;
  decode_shuangpin_pair_into(schema, key1, key2, out);
  return out;
}

void decode_shuangpin_pair_into(PinyinSchema schema, char key1, char key2, std::vector<SyllableId>& out) {
  out.clear();
  if (schema == PinyinSchema::FullPinyin) return;
  const int k1 = key_index(schema, key1);
  const int k2 = key_index(schema, key2);
  if (k1 < 0 || k2 < 0) return;
  const Layout& layout = layouts()[layout_index(schema)];

  if (const SyllableId zero = layout.zero[k1][k2]; zero != 0) out.push_back(zero);

  const auto initial = map_initial_key(schema, key1);
  if (!initial) return;
  const bool u_for_v = *initial == "j" || *initial == "q" || *initial == "x" || *initial == "y";
  std::string spelling;
  for (std::string_view f : layout.finals[k2]) {
    spelling.assign(*initial);
    spelling.append(u_for_v ? final_after_jqxy(f) : f);
    const auto id = syllable::lookup_syllable(spelling);
    if (id && std::find(out.begin(), out.end(), *id) == out.end()) out.push_back(*id);
  }
}

std::optional<std::string_view> map_initial_key(PinyinSchema schema, char key) {
  if (schema == PinyinSchema::FullPinyin) return std::nullopt;
  const char c = text::ascii_lower(key);
  if (!text::is_ascii_lower(c)) return std::nullopt;
  const InitialRow& table = *kLayoutRecords[layout_index(schema)].initials;
  const char* s = table[c - 'a'];
  if (s == nullptr) return std::nullopt;
  return std::string_view(s);
}

std::optional<char> shuangpin_initial_letter(PinyinSchema schema, char key) {
  const auto initial = map_initial_key(schema, key);
  if (!initial) return std::nullopt;
  return initial->front();
}

}  // namespace vorn::shuangpin
