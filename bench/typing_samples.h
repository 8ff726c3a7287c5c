// What the typing benchmarks share: the sentences to type, the system
// dictionary to type over, and per-call samples with their percentiles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

// The development set's clauses, as letters to type.
inline std::vector<std::string> devset_sentences() {
  std::vector<std::string> out;
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/data/devset/clauses.tsv");
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string letters;
    for (char c : std::string_view(line).substr(tab + 1)) {
      if (c >= 'a' && c <= 'z') letters.push_back(c);
    }
    if (!letters.empty()) out.push_back(std::move(letters));
  }
  return out;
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
