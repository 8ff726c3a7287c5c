// What the typing benchmarks share: the sentences to type (as letters, or
// as syllables for any layout), the system dictionary to type over, a large
// learned vocabulary, and per-call samples with their percentiles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/shuangpin.h"
#include "pinyin/syllable.h"

namespace vorn::bench {

// Longer everyday sentences, as typed in full pinyin without separators.
constexpr std::string_view kLongSentences[] = {
    "woshizhongguoren",                              // 我是中国人
    "jintiantianqizhenhao",                          // 今天天气真好
    "womenyiqiquchifanba",                           // 我们一起去吃饭吧
    "zhegewentixuyaozixiyanjiu",                     // 这个问题需要仔细研究
    "tashiyigefeichangyouxiudelaoshi",               // 他是一个非常优秀的老师
    "qingbazhefenwenjianfasonggeiwo",                // 请把这份文件发送给我
    "womenmingtianshangwujiudianzaibangongshijianmian",  // 我们明天上午九点在办公室见面
    "zhegeshurufadesuduhenkuai",                     // 这个输入法的速度很快
    "beijingshizhongguodeshoudu",                    // 北京是中国的首都
    "xuexizhongwenxuyaohenduoshijian",               // 学习中文需要很多时间
    "nikeyibangwokanyixiazhegechengxuma",            // 你可以帮我看一下这个程序吗
    "woxihuanzaizhoumoqugongyuansanbu",              // 我喜欢在周末去公园散步
};

inline std::string dict_path() {
  if (const char* p = std::getenv("VORN_SYSTEM_DICT"); p && *p) return p;
  return std::string(VORN_BINARY_DIR) + "/system.vdict";
}

// The pinyin column of a development-set file (data/devset/NAME.tsv): each
// row's syllables, separated by spaces.
inline std::vector<std::string> devset_syllables(std::string_view name) {
  std::vector<std::string> out;
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/data/devset/" + std::string(name) + ".tsv");
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && tab + 1 < line.size()) out.push_back(line.substr(tab + 1));
  }
  return out;
}

// The development set's clauses, as letters to type.
inline std::vector<std::string> devset_sentences() {
  std::vector<std::string> out;
  for (const std::string& syllables : devset_syllables("clauses")) {
    std::string letters;
    for (char c : syllables) {
      if (c >= 'a' && c <= 'z') letters.push_back(c);
    }
    if (!letters.empty()) out.push_back(std::move(letters));
  }
  return out;
}

// The key pair of each syllable in a double-pinyin layout.
inline std::map<SyllableId, std::string> double_pinyin_keys(PinyinSchema schema) {
  std::map<SyllableId, std::string> keys;
  const std::string key_set = "abcdefghijklmnopqrstuvwxyz;";
  for (char k1 : key_set) {
    for (char k2 : key_set) {
      for (SyllableId id : shuangpin::decode_shuangpin_pair(schema, k1, k2)) keys.emplace(id, std::string{k1, k2});
    }
  }
  return keys;
}

// Space-separated syllables as typed: their letters run together in full
// pinyin, each syllable's key pair in the Xiaohe layout (a syllable the
// layout lacks is left out).
inline std::string keys_of(std::string_view syllables, bool xiaohe) {
  static const auto pairs = double_pinyin_keys(PinyinSchema::Xiaohe);
  std::string out;
  for (std::string_view syl : text::split_white_space(syllables)) {
    if (!xiaohe) {
      out += syl;
      continue;
    }
    const auto id = syllable::lookup_syllable(syl);
    const auto it = id ? pairs.find(*id) : pairs.end();
    if (it != pairs.end()) out += it->second;
  }
  return out;
}

// `count` learned words over `dict`: the dictionary's own words, then its
// two-syllable words read backwards, each committed once from `first_ms`
// on, a millisecond apart.
inline void learn_words(UserLexicon& lexicon, const SystemDict& dict, std::size_t count, std::uint64_t first_ms) {
  std::size_t added = 0;
  std::uint64_t ts = first_ms;
  for (std::uint32_t id = 0; id < dict.entry_count() && added < count; ++id) {
    const auto e = dict.get_entry(id);
    if (!e) continue;
    lexicon.apply_commit_word(e->text, user_lexicon::syllables_to_key(e->syllables()), ts++);
    ++added;
  }
  for (std::uint32_t id = 0; id < dict.entry_count() && added < count; ++id) {
    const auto e = dict.get_entry(id);
    if (!e || e->syllable_count != 2) continue;
    std::vector<SyllableId> s = e->syllables();
    std::reverse(s.begin(), s.end());
    lexicon.apply_commit_word(std::string(e->text) + "々", user_lexicon::syllables_to_key(s), ts++);
    ++added;
  }
}

struct Samples {
  std::vector<double> ns;
  double percentile(double p) const {
    if (ns.empty()) return 0;
    std::vector<double> s = ns;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(s.size() - 1));
    std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k), s.end());
    return s[k];
  }
  double max() const { return ns.empty() ? 0 : *std::max_element(ns.begin(), ns.end()); }
};

}  // namespace vorn::bench
