// Shared by the C interface's tests: key events built the way a front end
// fills them and copies of results (the tiny dictionary and scratch
// directories come from test_support).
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

#include "base/file.h"
#include "base/text.h"
#include "test_support/temp_dir.h"
#include "test_support/tiny_dict.h"
#include "vorn_engine.h"

namespace vorn::ffi_test {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::ids;
using testing::kShiChars;
using testing::tiny_dict_path;


inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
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
