// A small system dictionary built in memory and helpers that drive an input
// session with key events, shared by the session tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/engine_core.h"
#include "core/session.h"
#include "dict/builder.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/syllable.h"

namespace vorn::session_test {

inline std::vector<SyllableId> syls(std::string_view spaced) {
  std::vector<SyllableId> out;
  for (std::string_view t : text::split_white_space(spaced)) {
    auto id = syllable::lookup_syllable(t);
    EXPECT_TRUE(id.has_value()) << t;
    if (id) out.push_back(*id);
  }
  return out;
}

// 23 one-syllable characters read "shi", most frequent first.
inline constexpr std::string_view kShiChars[] = {"是", "时", "事", "市", "使", "十", "世", "式",
                                                 "试", "室", "实", "师", "食", "石", "史", "视",
                                                 "识", "士", "示", "失", "势", "诗", "施"};

inline std::shared_ptr<const SystemDict> fixture_dict() {
  DictBuilder b;
  auto add = [&](std::string_view text, std::string_view reading, double freq) {
    b.entries.push_back(RawWordEntry{std::string(text), syls(reading), freq});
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
  auto bytes = std::move(b).build_bytes();
  EXPECT_TRUE(bytes.ok());
  auto dict = SystemDict::from_bytes(std::move(bytes).value());
  EXPECT_TRUE(dict.ok());
  return std::make_shared<const SystemDict>(std::move(dict).value());
}

inline std::shared_ptr<VornEngineCore> fixture_core(EngineConfig cfg = EngineConfig()) {
  static const std::shared_ptr<const SystemDict> dict = fixture_dict();
  return VornEngineCore::from_parts(dict, UserLexicon::in_memory(), std::move(cfg));
}

// Builds key events with a clock that advances 10 ms per event.
class Keys {
 public:
  std::uint64_t now = 1'700'000'000'000;

  KeyEvent make(KeyEventKind kind, KeyPhase phase, Modifiers mods = Modifiers::NONE, char32_t ch = 0) {
    now += 10;
    KeyEvent e;
    e.kind = kind;
    e.phase = phase;
    e.modifiers = mods;
    e.timestamp_ms = now;
    if (kind == KeyEventKind::Char) {
      e.payload = static_cast<std::uint32_t>(ch);
      e.character = ch;
    }
    return e;
  }
  KeyEvent down(KeyEventKind kind, Modifiers mods = Modifiers::NONE) { return make(kind, KeyPhase::Down, mods); }
  KeyEvent ch(char32_t c, Modifiers mods = Modifiers::NONE) {
    return make(KeyEventKind::Char, KeyPhase::Down, mods, c);
  }
  KeyEvent flags(KeyEventKind kind, Modifiers mods) { return make(kind, KeyPhase::FlagsChanged, mods); }
  KeyEvent up(KeyEventKind kind, Modifiers mods = Modifiers::NONE) { return make(kind, KeyPhase::Up, mods); }
};

// Types ASCII text key by key; returns the last outcome.
inline KeyOutcome type(InputSession& s, Keys& k, std::string_view text) {
  KeyOutcome last;
  for (char c : text) last = s.process_key(k.ch(static_cast<char32_t>(static_cast<unsigned char>(c))));
  return last;
}

inline std::vector<std::string> texts(const InputSession& s) {
  std::vector<std::string> out;
  for (const Candidate& c : s.candidates()) out.push_back(c.text);
  return out;
}

inline std::ptrdiff_t index_of(const InputSession& s, std::string_view text) {
  auto c = s.candidates();
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i].text == text) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace vorn::session_test
