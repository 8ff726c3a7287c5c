// The C header seen from C++: the same layouts, C linkage, the exact
// prototypes, and the engine's own key numbers agreeing with the header's.
#include "vorn_engine.h"

#include "core/keymap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Platform and phase are single bytes at 0 and 1, so key_code at 4 sits after two bytes of
// padding; timestamp_ms is the 8-byte field at 16, and utc_offset_minutes at 24 is followed by
// tail padding that brings the total to the asserted 32.
static_assert(sizeof(VornKeyEvent) == 32);
static_assert(offsetof(VornKeyEvent, platform) == 0);
static_assert(offsetof(VornKeyEvent, phase) == 1);
static_assert(offsetof(VornKeyEvent, key_code) == 4);
static_assert(offsetof(VornKeyEvent, character) == 8);
static_assert(offsetof(VornKeyEvent, modifiers) == 12);
static_assert(offsetof(VornKeyEvent, timestamp_ms) == 16);
static_assert(offsetof(VornKeyEvent, utc_offset_minutes) == 24);
// The pair is two text pointers, text at 0 and comment at 8, so a size of 16 holds only where
// pointers are 8 bytes; a build with smaller pointers stops here at compile time.
static_assert(sizeof(VornCandidatePair) == 16);
static_assert(offsetof(VornCandidatePair, comment) == 8);
// Two flag bytes at 0 and 1 are padded up to the first pointer at 8; the caret at 24 is followed
// by padding up to the candidates pointer at 32; five flag bytes at 56–60 are followed by padding
// up to hud_badge at 64, for a total of 72.
static_assert(sizeof(VornKeyResult) == 72);
static_assert(offsetof(VornKeyResult, consumed) == 0);
static_assert(offsetof(VornKeyResult, has_commit) == 1);
static_assert(offsetof(VornKeyResult, commit_text) == 8);
static_assert(offsetof(VornKeyResult, preedit_text) == 16);
static_assert(offsetof(VornKeyResult, preedit_caret_utf16) == 24);
static_assert(offsetof(VornKeyResult, candidates) == 32);
static_assert(offsetof(VornKeyResult, candidate_count) == 40);
static_assert(offsetof(VornKeyResult, highlighted_index) == 44);
static_assert(offsetof(VornKeyResult, page_index) == 48);
static_assert(offsetof(VornKeyResult, total_pages) == 52);
static_assert(offsetof(VornKeyResult, has_prev_page) == 56);
static_assert(offsetof(VornKeyResult, has_next_page) == 57);
static_assert(offsetof(VornKeyResult, ascii_mode) == 58);
static_assert(offsetof(VornKeyResult, english_punct) == 59);
static_assert(offsetof(VornKeyResult, traditional) == 60);
static_assert(offsetof(VornKeyResult, hud_badge) == 64);
// Standard layout makes offsetof well-defined on these types, and triviality means no constructor
// or destructor runs, so the raw byte copies done by read_at below read the real field contents.
static_assert(std::is_standard_layout_v<VornKeyEvent> && std::is_trivial_v<VornKeyEvent>);
static_assert(std::is_standard_layout_v<VornKeyResult> && std::is_trivial_v<VornKeyResult>);

// Field types: one-byte flags, fixed-width numbers, const text pointers.
static_assert(std::is_same_v<decltype(VornKeyEvent::platform), std::uint8_t>);
static_assert(std::is_same_v<decltype(VornKeyEvent::phase), std::uint8_t>);
static_assert(std::is_same_v<decltype(VornKeyEvent::key_code), std::uint32_t>);
static_assert(std::is_same_v<decltype(VornKeyEvent::character), std::uint32_t>);
static_assert(std::is_same_v<decltype(VornKeyEvent::modifiers), std::uint32_t>);
static_assert(std::is_same_v<decltype(VornKeyEvent::timestamp_ms), std::uint64_t>);
// The UTC offset is the only signed field; the test below stores -150 in it to check that the sign
// survives.
static_assert(std::is_same_v<decltype(VornKeyEvent::utc_offset_minutes), std::int16_t>);
static_assert(std::is_same_v<decltype(VornKeyResult::consumed), std::uint8_t>);
// Text in the result is const char*, so a front end can read it but cannot write through it; the
// char* returned by several functions below is non-const, unlike these.
static_assert(std::is_same_v<decltype(VornKeyResult::commit_text), const char*>);
static_assert(std::is_same_v<decltype(VornKeyResult::preedit_text), const char*>);
static_assert(std::is_same_v<decltype(VornKeyResult::candidates), const VornCandidatePair*>);
static_assert(std::is_same_v<decltype(VornKeyResult::hud_badge), const char*>);
// The index is a fixed-width unsigned 32-bit number, matching the std::uint32_t index parameters
// of the select and suppress functions.
static_assert(std::is_same_v<decltype(VornKeyResult::highlighted_index), std::uint32_t>);

// Every exported function, with its exact parameter and result types.
template <typename Expected, typename Actual>
constexpr bool same_fn = std::is_same_v<Expected, Actual>;
// The whole function type must match, meaning the return type and every parameter type; changing
// any prototype in the header, even int for std::uint32_t, stops the build at the matching line.
static_assert(same_fn<VornEngine* (*)(const char*, const char*), decltype(&vorn_engine_new)>);
static_assert(same_fn<char* (*)(), decltype(&vorn_engine_creation_error)>);
static_assert(same_fn<char* (*)(VornEngine*), decltype(&vorn_engine_get_load_warnings)>);
static_assert(same_fn<void (*)(VornEngine*), decltype(&vorn_engine_free)>);
static_assert(same_fn<char* (*)(VornEngine*), decltype(&vorn_engine_get_config_json)>);
static_assert(same_fn<bool (*)(VornEngine*, const char*), decltype(&vorn_engine_set_config_json)>);
static_assert(same_fn<char* (*)(VornEngine*), decltype(&vorn_engine_get_stats_json)>);
// The import takes a std::uint64_t as its third argument, and the type check pins that width
// exactly.
static_assert(same_fn<char* (*)(VornEngine*, const char*, std::uint64_t),
                      decltype(&vorn_engine_import_file)>);
static_assert(same_fn<char* (*)(VornEngine*), decltype(&vorn_engine_export_user_tsv)>);
static_assert(same_fn<bool (*)(VornEngine*), decltype(&vorn_engine_flush_user_dict)>);
static_assert(same_fn<bool (*)(VornEngine*), decltype(&vorn_engine_reset_user_dict)>);
static_assert(same_fn<bool (*)(VornEngine*, const char*),
                      decltype(&vorn_engine_reload_custom_phrases)>);
static_assert(same_fn<VornSession* (*)(VornEngine*), decltype(&vorn_session_new)>);
static_assert(same_fn<void (*)(VornSession*), decltype(&vorn_session_free)>);
static_assert(same_fn<bool (*)(VornSession*, const char*, VornKeyResult*),
                      decltype(&vorn_session_activate)>);
static_assert(same_fn<char* (*)(VornSession*), decltype(&vorn_session_deactivate)>);
static_assert(same_fn<void (*)(VornSession*), decltype(&vorn_session_reset)>);
static_assert(same_fn<bool (*)(VornSession*, const VornKeyEvent*, VornKeyResult*),
                      decltype(&vorn_session_process_key)>);
static_assert(same_fn<bool (*)(VornSession*, std::uint32_t, VornKeyResult*),
                      decltype(&vorn_session_select_candidate)>);
static_assert(same_fn<bool (*)(VornSession*, std::uint32_t, VornKeyResult*),
                      decltype(&vorn_session_select_candidate_at)>);
static_assert(same_fn<bool (*)(VornSession*, std::uint32_t, VornKeyResult*),
                      decltype(&vorn_session_suppress_candidate_at)>);
static_assert(same_fn<bool (*)(VornSession*, bool, VornKeyResult*), decltype(&vorn_session_step_page)>);
// The caret move takes a signed std::int32_t; it is the only signed number among the session
// parameters.
static_assert(same_fn<bool (*)(VornSession*, std::int32_t, bool, VornKeyResult*),
                      decltype(&vorn_session_move_caret)>);
static_assert(same_fn<bool (*)(VornSession*, VornKeyResult*), decltype(&vorn_session_toggle_input_mode)>);
static_assert(same_fn<bool (*)(VornSession*, VornKeyResult*), decltype(&vorn_session_toggle_charset)>);
static_assert(same_fn<bool (*)(VornSession*, VornKeyResult*), decltype(&vorn_session_toggle_punctuation)>);
static_assert(same_fn<void (*)(VornSession*, bool), decltype(&vorn_session_set_t9)>);
static_assert(same_fn<char* (*)(VornSession*), decltype(&vorn_session_get_t9_syllables_json)>);
static_assert(same_fn<bool (*)(VornSession*, const char*, VornKeyResult*),
                      decltype(&vorn_session_filter_t9_syllable)>);
// Peeking returns a const pair pointer and takes two std::uint32_t values followed by a
// std::uint32_t* as its last parameter.
static_assert(same_fn<const VornCandidatePair* (*)(VornSession*, std::uint32_t, std::uint32_t,
                                                   std::uint32_t*),
                      decltype(&vorn_session_peek_candidates)>);
static_assert(same_fn<std::uint32_t (*)(VornSession*), decltype(&vorn_session_total_candidates)>);
// vorn_string_free takes a non-const char*, the same type that the string-returning functions
// above return.
static_assert(same_fn<void (*)(char*), decltype(&vorn_string_free)>);

// The header's numbers and the engine's enums must agree: front ends on the
// normalised platform pass these numbers straight through.
using vorn::KeyEventKind;
// The enum's underlying integer is compared with the header constant, so reordering KeyEventKind
// without renumbering the header, or the reverse, fails to compile at the first entry that no
// longer matches.
constexpr bool kind_is(KeyEventKind k, int c_value) { return static_cast<int>(k) == c_value; }
static_assert(kind_is(KeyEventKind::Char, VORN_KEY_CHAR));
static_assert(kind_is(KeyEventKind::Backspace, VORN_KEY_BACKSPACE));
static_assert(kind_is(KeyEventKind::Delete, VORN_KEY_DELETE));
static_assert(kind_is(KeyEventKind::Enter, VORN_KEY_ENTER));
static_assert(kind_is(KeyEventKind::Escape, VORN_KEY_ESCAPE));
static_assert(kind_is(KeyEventKind::Tab, VORN_KEY_TAB));
static_assert(kind_is(KeyEventKind::Space, VORN_KEY_SPACE));
static_assert(kind_is(KeyEventKind::Left, VORN_KEY_LEFT));
static_assert(kind_is(KeyEventKind::Right, VORN_KEY_RIGHT));
static_assert(kind_is(KeyEventKind::Up, VORN_KEY_UP));
static_assert(kind_is(KeyEventKind::Down, VORN_KEY_DOWN));
static_assert(kind_is(KeyEventKind::Home, VORN_KEY_HOME));
static_assert(kind_is(KeyEventKind::End, VORN_KEY_END));
static_assert(kind_is(KeyEventKind::PageUp, VORN_KEY_PAGE_UP));
static_assert(kind_is(KeyEventKind::PageDown, VORN_KEY_PAGE_DOWN));
static_assert(kind_is(KeyEventKind::Shift, VORN_KEY_SHIFT));
static_assert(kind_is(KeyEventKind::RightShift, VORN_KEY_RIGHT_SHIFT));
static_assert(kind_is(KeyEventKind::Control, VORN_KEY_CONTROL));
static_assert(kind_is(KeyEventKind::Alt, VORN_KEY_ALT));
static_assert(kind_is(KeyEventKind::Meta, VORN_KEY_META));
static_assert(kind_is(KeyEventKind::CapsLock, VORN_KEY_CAPS_LOCK));
static_assert(kind_is(KeyEventKind::Other, VORN_KEY_OTHER));

using vorn::Modifiers;
// Each engine modifier is cast to unsigned and compared with the header bit; the C test checks
// separately that the header mask is the OR of all five bits.
constexpr bool mod_is(Modifiers m, unsigned c_value) { return static_cast<unsigned>(m) == c_value; }
static_assert(mod_is(Modifiers::SHIFT, VORN_MOD_SHIFT));
static_assert(mod_is(Modifiers::CONTROL, VORN_MOD_CONTROL));
static_assert(mod_is(Modifiers::ALT, VORN_MOD_ALT));
static_assert(mod_is(Modifiers::META, VORN_MOD_META));
static_assert(mod_is(Modifiers::CAPS_LOCK, VORN_MOD_CAPS_LOCK));
// The engine's combined mask must equal the header's mask, so a bit added on one side alone is
// caught here.
static_assert(vorn::kModifierMask == VORN_MODIFIER_MASK);

// The layout tests rely on these numbers: Windows is written and read back as byte 1, and the C
// test reads OpenHarmony back as byte 2.
static_assert(static_cast<int>(vorn::KeyPlatform::MacOS) == VORN_PLATFORM_MACOS);
static_assert(static_cast<int>(vorn::KeyPlatform::Windows) == VORN_PLATFORM_WINDOWS);
static_assert(static_cast<int>(vorn::KeyPlatform::OpenHarmony) == VORN_PLATFORM_OPENHARMONY);
static_assert(static_cast<int>(vorn::KeyPlatform::Normalized) == VORN_PLATFORM_NORMALIZED);
// The C++ test reads Up back as 1, and the C test reads FlagsChanged back as 2.
static_assert(static_cast<int>(vorn::KeyPhase::Down) == VORN_PHASE_KEY_DOWN);
static_assert(static_cast<int>(vorn::KeyPhase::Up) == VORN_PHASE_KEY_UP);
static_assert(static_cast<int>(vorn::KeyPhase::FlagsChanged) == VORN_PHASE_FLAGS_CHANGED);

// Writes through the fields land at the fixed little-endian byte offsets.
template <typename T>
T read_at(const void* base, std::size_t offset) {
  // memcpy copies raw bytes into a local value, so the read is never a misaligned or type-punned
  // access through a cast pointer; every byte of v is overwritten.
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
  return v;
}

// Every field gets a distinctive value and is then read back from its fixed offset, so a field
// that moved or changed width reads back wrong.
TEST(FfiAbiTest, KeyEventFieldsAtTheirOffsets) {
  // The empty braces value-initialise the struct, so every field is zero before the writes.
  VornKeyEvent ev{};
  ev.platform = VORN_PLATFORM_WINDOWS;
  ev.phase = VORN_PHASE_KEY_UP;
  ev.key_code = 0xCAFEBABE;
  ev.character = 0x1F600;
  // The two flags together must read back as 0xC from offset 12.
  ev.modifiers = VORN_MOD_META | VORN_MOD_ALT;
  // Each of the eight bytes differs, so a slip in byte order or offset changes the value read
  // back.
  ev.timestamp_ms = 0x8877665544332211ull;
  ev.utc_offset_minutes = -150;
  // Windows and key-up both read back as the byte 1.
  EXPECT_EQ(read_at<std::uint8_t>(&ev, 0), 1);
  EXPECT_EQ(read_at<std::uint8_t>(&ev, 1), 1);
  EXPECT_EQ(read_at<std::uint32_t>(&ev, 4), 0xCAFEBABEu);
  EXPECT_EQ(read_at<std::uint32_t>(&ev, 8), 0x1F600u);
  EXPECT_EQ(read_at<std::uint32_t>(&ev, 12), 0xCu);
  EXPECT_EQ(read_at<std::uint64_t>(&ev, 16), 0x8877665544332211ull);
  EXPECT_EQ(read_at<std::int16_t>(&ev, 24), -150);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&ev);
  // The lowest-order byte 0x11 must come first in memory, which confirms the little-endian order
  // that every fixed offset here assumes.
  EXPECT_EQ(bytes[16], 0x11) << "little-endian";
}

TEST(FfiAbiTest, KeyResultFieldsAtTheirOffsets) {
  // The static arrays give fixed addresses, so each pointer field can be compared exactly.
  static const char commit[] = "c", preedit[] = "p", badge[] = "b";
  // The second pair has a non-empty comment, so the read through the comment slot below proves
  // that it lands on real text.
  VornCandidatePair pairs[2] = {{"x", ""}, {"y", "z"}};
  VornKeyResult r{};
  r.consumed = 1;
  r.has_commit = 1;
  r.commit_text = commit;
  r.preedit_text = preedit;
  r.preedit_caret_utf16 = 7;
  r.candidates = pairs;
  r.candidate_count = 2;
  r.highlighted_index = 1;
  r.page_index = 3;
  r.total_pages = 4;
  r.has_prev_page = 1;
  r.has_next_page = 1;
  r.ascii_mode = 1;
  r.english_punct = 1;
  r.traditional = 1;
  r.hud_badge = badge;
  // consumed and has_commit are adjacent bytes, so reading both as one std::uint16_t gives 0x0101
  // when each holds 1 on a little-endian host.
  EXPECT_EQ(read_at<std::uint16_t>(&r, 0), 0x0101);
  EXPECT_EQ(read_at<const char*>(&r, 8), commit);
  EXPECT_EQ(read_at<const char*>(&r, 16), preedit);
  EXPECT_EQ(read_at<std::uint32_t>(&r, 24), 7u);
  // Both sides are compared as const void*, because candidates has the type const
  // VornCandidatePair*.
  EXPECT_EQ(read_at<const void*>(&r, 32), static_cast<const void*>(pairs));
  EXPECT_EQ(read_at<std::uint32_t>(&r, 40), 2u);
  EXPECT_EQ(read_at<std::uint32_t>(&r, 44), 1u);
  EXPECT_EQ(read_at<std::uint32_t>(&r, 48), 3u);
  EXPECT_EQ(read_at<std::uint32_t>(&r, 52), 4u);
  // The five flag bytes from has_prev_page through traditional occupy 56 to 60, and each must read
  // back as 1.
  for (std::size_t off = 56; off <= 60; ++off) EXPECT_EQ(read_at<std::uint8_t>(&r, off), 1) << off;
  EXPECT_EQ(read_at<const char*>(&r, 64), badge);
  // The pair array as a front end reads it: text at 0, comment at 8, stride 16.
  const auto* base = static_cast<const unsigned char*>(read_at<const void*>(&r, 32));
  // The second pair starts 16 bytes into the array, so its text is at 16 and its comment at 16 + 8
  // = 24.
  EXPECT_STREQ(read_at<const char*>(base, 16 + 0), "y");
  EXPECT_STREQ(read_at<const char*>(base, 16 + 8), "z");
}

}  // namespace
