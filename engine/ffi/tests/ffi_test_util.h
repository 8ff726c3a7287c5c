// Shared by the C interface's tests: a temporary directory, a small system
// dictionary written to a file, and key events built the way a front end
// fills them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir.h"
#include "base/file.h"
#include "base/text.h"
#include "dict/builder.h"
#include "pinyin/syllable.h"
#include "vorn_engine.h"

namespace vorn::ffi_test {

namespace fs = std::filesystem;
using file::TempDir;


inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

inline std::vector<SyllableId> syls(std::string_view spaced) {
  std::vector<SyllableId> out;
  for (std::string_view t : text::split_white_space(spaced)) {
    auto id = syllable::lookup_syllable(t);
    EXPECT_TRUE(id.has_value()) << t;
    if (id) out.push_back(*id);
  }
  return out;
}

// 12 one-syllable characters read "shi", most frequent first: two pages.
inline constexpr std::string_view kShiChars[] = {"是", "时", "事", "市", "使", "十",
                                                 "世", "式", "试", "室", "实", "师"};

// A small dictionary file: greetings, a country, twelve "shi" characters and
// a few conversions to traditional characters.
inline void write_fixture_dict(const fs::path& path) {
  DictBuilder b;
  auto add = [&](std::string_view text, std::string_view reading, double freq) {
    b.entries.push_back(RawWordEntry{std::string(text), syls(reading), freq});
  };
  add("你好", "ni hao", 9000);
  add("你", "ni", 8000);
  add("尼", "ni", 3000);
  add("好", "hao", 7000);
  add("号", "hao", 2500);
  add("吗", "ma", 4000);
  add("妈", "ma", 6000);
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
  b.s2t_chars = {{U'们', U'們'}, {U'国', U'國'}, {U'妈', U'媽'}, {U'吗', U'嗎'}};
  auto bytes = std::move(b).build_bytes();
  ASSERT_TRUE(bytes.ok());
  const auto& v = bytes.value();
  write_file(path, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

// The fixture dictionary's path, written once per test program.
inline const std::string& fixture_dict_path() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.str("system.vdict");
    write_fixture_dict(p);
    return p;
  }();
  return path;
}

// Key events as a macOS front end fills them, with a clock that advances
// 10 ms per event.
class Keys {
 public:
  std::uint64_t now = 1'700'000'000'000;

  VornKeyEvent make(std::uint32_t key_code, std::uint32_t character, std::uint8_t phase = VORN_PHASE_KEY_DOWN,
                    std::uint32_t modifiers = 0, std::uint8_t platform = VORN_PLATFORM_MACOS) {
    now += 10;
    VornKeyEvent e;
    std::memset(&e, 0, sizeof e);
    e.platform = platform;
    e.phase = phase;
    e.key_code = key_code;
    e.character = character;
    e.modifiers = modifiers;
    e.timestamp_ms = now;
    e.utc_offset_minutes = 480;
    return e;
  }
  // A printable ASCII character on a key the engine does not name (macOS
  // code 0 is the A key; the character decides).
  VornKeyEvent ch(char c) { return make(0, static_cast<unsigned char>(c)); }
  VornKeyEvent space() { return make(0x31, ' '); }
  VornKeyEvent enter() { return make(0x24, '\r'); }
  VornKeyEvent escape() { return make(0x35, 0x1B); }
  VornKeyEvent backspace() { return make(0x33, 0x08); }
  VornKeyEvent shift_flags(bool down) {
    return make(0x38, 0, VORN_PHASE_FLAGS_CHANGED, down ? static_cast<std::uint32_t>(VORN_MOD_SHIFT) : 0u);
  }
};

// Copies of a result's texts, for comparison after further calls.
struct ResultCopy {
  bool consumed = false;
  bool has_commit = false;
  std::string commit;
  std::string preedit;
  std::vector<std::string> candidates;
  std::vector<std::string> comments;
  std::string badge;
  bool has_badge = false;
};

inline ResultCopy copy_result(const VornKeyResult& r) {
  ResultCopy c;
  c.consumed = r.consumed != 0;
  c.has_commit = r.has_commit != 0;
  if (r.commit_text) c.commit = r.commit_text;
  if (r.preedit_text) c.preedit = r.preedit_text;
  for (std::uint32_t i = 0; i < r.candidate_count && r.candidates; ++i) {
    c.candidates.emplace_back(r.candidates[i].text);
    c.comments.emplace_back(r.candidates[i].comment);
  }
  c.has_badge = r.hud_badge != nullptr;
  if (r.hud_badge) c.badge = r.hud_badge;
  return c;
}

// An owned string's text, freed; "<null>" for NULL.
inline std::string take(char* s) {
  if (s == nullptr) return "<null>";
  std::string out(s);
  vorn_string_free(s);
  return out;
}

}  // namespace vorn::ffi_test
