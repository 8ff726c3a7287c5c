// What the fuzz targets that drive input sessions share: a check that
// aborts with its line, a reader of the fuzz input, and the small
// dictionary they type into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "dict/builder.h"
#include "pinyin/syllable.h"

namespace vorn::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what, int line) {
  std::fprintf(stderr, "%s: check failed at line %d: %s\n", target, line, what);
  std::abort();
}

// The fuzz input, read front to back; zeros once it is used up.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
    return v;
  }
  std::uint64_t u64() { return (static_cast<std::uint64_t>(u32()) << 32) | u32(); }
  // A text of up to `max` bytes, any bytes but NUL (invalid UTF-8 included).
  std::string text(std::size_t max) {
    const std::size_t n = u8() % (max + 1);
    std::string out;
    for (std::size_t i = 0; i < n && !empty(); ++i) {
      const char c = static_cast<char>(u8());
      if (c != '\0') out.push_back(c);
    }
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Twenty words, one word pair and a few conversions; aborts if it cannot
// be built.
inline std::vector<std::uint8_t> small_dictionary_bytes() {
  DictBuilder b;
  auto add = [&](std::string_view text, std::string_view reading, double freq) {
    std::vector<SyllableId> ids;
    for (std::string_view t : text::split_white_space(reading)) {
      if (auto id = syllable::lookup_syllable(t)) ids.push_back(*id);
    }
    b.entries.push_back(RawWordEntry{std::string(text), ids, freq});
  };
  add("你好", "ni hao", 9000);
  add("你", "ni", 8000);
  add("尼", "ni", 3000);
  add("好", "hao", 7000);
  add("号", "hao", 2500);
  add("吗", "ma", 4000);
  add("妈", "ma", 6000);
  add("西安", "xi an", 5000);
  add("先", "xian", 6000);
  add("中国", "zhong guo", 9000);
  add("中", "zhong", 7000);
  add("国", "guo", 6000);
  add("我们", "wo men", 8500);
  add("我", "wo", 8000);
  add("们", "men", 3000);
  add("是", "shi", 9000);
  add("时", "shi", 8000);
  add("事", "shi", 7000);
  add("时间", "shi jian", 7000);
  add("问题", "wen ti", 7000);
  b.bigrams.push_back(BigramRow{"你好", "吗", 400});
  b.s2t_chars = {{U'们', U'們'}, {U'国', U'國'}, {U'妈', U'媽'}, {U'吗', U'嗎'}, {U'时', U'時'}};
  auto bytes = std::move(b).build_bytes();
  if (!bytes) std::abort();
  return std::move(bytes).value();
}

}  // namespace vorn::fuzz
