// The tiny system dictionary of the engine's tests: a few greetings, a
// country, word pairs and twenty-three characters read "shi", built once per
// test program, in memory or as a file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "dict/builder.h"
#include "dict/system_dict.h"
#include "test_support/syllables.h"
#include "test_support/temp_dir.h"

namespace vorn::testing {

// The characters read "shi", most frequent first.
inline constexpr std::string_view kShiChars[] = {"是", "时", "事", "市", "使", "十", "世", "式",
                                                 "试", "室", "实", "师", "食", "石", "史", "视",
                                                 "识", "士", "示", "失", "势", "诗", "施"};

inline DictBuilder tiny_dict_builder() {
  DictBuilder b;
  auto add = [&](std::string_view text, std::string_view reading, double freq) {
    b.entries.push_back(RawWordEntry{std::string(text), ids(reading), freq});
  };
  add("你好", "ni hao", 9000);
  add("你", "ni", 8000);
  add("尼", "ni", 3000);
  add("泥", "ni", 2000);
  add("好", "hao", 7000);
  add("号", "hao", 2500);
  add("吗", "ma", 4000);
  add("妈", "ma", 6000);
  add("马", "ma", 5000);
  add("西安", "xi an", 5000);
  add("先", "xian", 6000);
  add("西", "xi", 4000);
  add("安", "an", 4000);
  add("中国", "zhong guo", 9000);
  add("中", "zhong", 7000);
  add("国", "guo", 6000);
  add("人", "ren", 8000);
  add("我们", "wo men", 8500);
  add("我", "wo", 8000);
  add("们", "men", 3000);
  double f = 10000;
  for (std::string_view c : kShiChars) {
    add(c, "shi", f);
    f -= 300;
  }
  b.bigrams.push_back(BigramRow{"你好", "吗", 400});
  b.s2t_chars = {{U'们', U'們'}, {U'国', U'國'}, {U'马', U'馬'}, {U'妈', U'媽'}, {U'吗', U'嗎'}};
  return b;
}

// The dictionary's file image, built on first use.
inline const std::vector<std::uint8_t>& tiny_dict_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    auto built = tiny_dict_builder().build_bytes();
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(built).value();
  }();
  return bytes;
}

inline std::shared_ptr<const SystemDict> tiny_dict() {
  static const std::shared_ptr<const SystemDict> dict = [] {
    auto loaded = SystemDict::from_bytes(tiny_dict_bytes());
    if (!loaded) throw std::runtime_error(loaded.error().message());
    return std::make_shared<const SystemDict>(std::move(loaded).value());
  }();
  return dict;
}

// Writes the dictionary's file image to `path`.
inline void write_tiny_dict(const std::filesystem::path& path) {
  const auto& v = tiny_dict_bytes();
  if (!file::write_atomic(path, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()), false))
    throw std::runtime_error("cannot write " + path.string());
}

// The path of a copy on disk, written once per test program.
inline const std::string& tiny_dict_path() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.str("system.vdict");
    write_tiny_dict(p);
    return p;
  }();
  return path;
}

}  // namespace vorn::testing
