// Tests of turning platform events into the engine's key events and results into responses.
#include "bridge/key_event_filling.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::app {
namespace {

namespace flag = platform::modifier_flag;
using platform::Event;
using platform::EventType;

// Builds a key-down event with key code 0, so the cases in the table differ only in their modifier
// flags and their two strings. Either string can be left absent with nullopt.
Event key(std::uint64_t flags, std::optional<std::string> chars, std::optional<std::string> ignoring) {
  Event e;
  e.type = EventType::keyDown;
  e.keyCode = 0;
  e.modifierFlags = flags;
  e.characters = std::move(chars);
  e.charactersIgnoringModifiers = std::move(ignoring);
  return e;
}

// The table fixes which of the two strings gives the character. Shift or caps lock on its own
// takes the modified characters, unless those are empty. Command, control or option keeps the
// unmodified ones. An empty or absent unmodified string gives 0. Only the first Unicode scalar is
// kept, so "你好" gives 0x4F60.
TEST(FillKeyEvent, CharacterTable) {
  struct Case {
    const char* name;
    Event event;
    std::uint32_t character;
  };
  const Case cases[] = {
      {"plain", key(0, "a", "a"), 'a'},
      {"shift takes characters", key(flag::shift, "A", "a"), 'A'},
      {"caps lock takes characters", key(flag::capsLock, "A", "a"), 'A'},
      {"shift+command takes ignoring", key(flag::shift | flag::command, "A", "a"), 'a'},
      {"shift+control takes ignoring", key(flag::shift | flag::control, "\x01", "a"), 'a'},
      {"option alone keeps ignoring", key(flag::option, "å", "a"), 'a'},
      {"empty ignoring gives 0", key(flag::shift, "A", ""), 0},
      {"missing ignoring gives 0", key(0, "a", std::nullopt), 0},
      {"shift with empty characters keeps ignoring", key(flag::shift, "", "a"), 'a'},
      {"first scalar of several", key(0, "你好", "你好"), 0x4F60},
  };
  for (const auto& c : cases) {
    // The clock 1000 and offset 0 play no part in these cases. The case name is streamed into
    // every failure message so the failing row can be found.
    const VornKeyEvent k = fillKeyEvent(c.event, 1000, 0);
    EXPECT_EQ(k.character, c.character) << c.name;
    EXPECT_EQ(k.phase, VORN_PHASE_KEY_DOWN) << c.name;
  }
}

// A modifier change on the shift key gives the flags-changed phase and passes key code 56 through.
// The character is 0 even though both strings are set. Shift held sets modifier bit 0x1.
TEST(FillKeyEvent, LeftShiftFlagsChangedPressAndRelease) {
  Event down;
  down.type = EventType::flagsChanged;
  down.keyCode = platform::key_code::shift;
  down.modifierFlags = flag::shift;
  down.characters = "x";  // never read for a modifier change
  down.charactersIgnoringModifiers = "x";
  VornKeyEvent k = fillKeyEvent(down, 1000, 0);
  EXPECT_EQ(k.phase, VORN_PHASE_FLAGS_CHANGED);
  EXPECT_EQ(k.key_code, 56u);
  EXPECT_EQ(k.character, 0u);
  EXPECT_EQ(k.modifiers, 0x1u);

  // The release is the same event with its flags cleared, and its modifiers must fall back to 0.
  Event up = down;
  up.modifierFlags = 0;
  k = fillKeyEvent(up, 1000, 0);
  EXPECT_EQ(k.modifiers, 0u);
}

TEST(FillKeyEvent, ModifiersPhaseClockAndOffset) {
  // All six flags together give only the five bits 0x1F.
  Event e = key(flag::shift | flag::control | flag::option | flag::command | flag::capsLock | flag::function, "a", "a");
  e.type = EventType::keyUp;
  e.keyCode = 0x7E;
  // The offset is passed in seconds: -(3 * 3600 + 30 * 60) = -12600 seconds, which comes out as
  // -210 minutes. The millisecond clock passes through unchanged.
  const VornKeyEvent k = fillKeyEvent(e, 1'700'000'000'123, -(3 * 3600 + 30 * 60));
  EXPECT_EQ(k.phase, VORN_PHASE_KEY_UP);
  EXPECT_EQ(k.key_code, 0x7Eu);
  EXPECT_EQ(k.modifiers, 0x1Fu);
  EXPECT_EQ(k.timestamp_ms, 1'700'000'000'123u);
  EXPECT_EQ(k.utc_offset_minutes, -210);
  EXPECT_EQ(k.platform, VORN_PLATFORM_MACOS);

  // Offsets truncate toward zero; a clock before 1970 is sent as 0.
  EXPECT_EQ(fillKeyEvent(e, -5, -90).utc_offset_minutes, -1);
  // -90 seconds is -1.5 minutes, so the line above expects -1 rather than -2. A negative clock of
  // -5 ms is sent as 0.
  EXPECT_EQ(fillKeyEvent(e, -5, 0).timestamp_ms, 0u);
}

// This test pins how the engine's C result becomes a response. Integer flags become booleans.
// Candidate ids are the candidates' positions, 0 to 2. Null strings become empty strings. Invalid
// UTF-8 is replaced. Commit text is dropped when has_commit is 0.
TEST(ConvertKeyResult, CopiesFieldsAsTheEngineMeansThem) {
  // The second pair has a null comment and the third a null text; both must come out as empty
  // strings.
  VornCandidatePair pairs[3] = {{"你好", "ni hao"}, {"拟好", nullptr}, {nullptr, ""}};
  VornKeyResult r{};
  r.consumed = 1;
  r.has_commit = 0;
  r.commit_text = "ignored";
  // The trailing 0xff byte is not valid UTF-8, so it is expected back as U+FFFD (EF BF BD).
  r.preedit_text = "ni hao\xff";
  r.preedit_caret_utf16 = 6;
  r.candidates = pairs;
  r.candidate_count = 3;
  r.highlighted_index = 1;
  r.page_index = 2;
  r.total_pages = 4;
  r.has_prev_page = 1;
  // ascii_mode and english_punct set to 1 are expected to turn isChineseMode and isChinesePunct
  // off, since the response flags are their opposites.
  r.ascii_mode = 1;
  r.english_punct = 1;
  r.traditional = 2;
  const IMEngineResponse resp = convertKeyResult(r);
  EXPECT_TRUE(resp.consumed);
  EXPECT_FALSE(resp.commitText.has_value());
  EXPECT_EQ(resp.preeditText, "ni hao\xEF\xBF\xBD");
  EXPECT_EQ(resp.preeditCaretUTF16, 6);
  ASSERT_EQ(resp.candidates.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(resp.candidates[i].id, i);
  EXPECT_EQ(resp.candidates[0].comment, "ni hao");
  EXPECT_EQ(resp.candidates[1].comment, "");
  EXPECT_EQ(resp.candidates[2].text, "");
  EXPECT_EQ(resp.highlightedIndex, 1);
  EXPECT_EQ(resp.pageIndex, 2);
  EXPECT_EQ(resp.totalPages, 4);
  EXPECT_TRUE(resp.hasPrevPage);
  // has_next_page was left 0 by the value-initialisation above.
  EXPECT_FALSE(resp.hasNextPage);
  EXPECT_FALSE(resp.isChineseMode);
  EXPECT_FALSE(resp.isChinesePunct);
  EXPECT_FALSE(resp.isTraditional);  // only 1 counts
  EXPECT_FALSE(resp.hudBadge.has_value());

  // A value-initialised result with only a commit set. Its null preedit gives "", zero candidates
  // give an empty list, and ascii_mode 0 gives Chinese mode.
  VornKeyResult c{};
  c.has_commit = 1;
  c.commit_text = "";
  c.hud_badge = "英";
  c.traditional = 1;
  const IMEngineResponse committed = convertKeyResult(c);
  // has_commit 1 with an empty text gives a present empty commit, which is not the same as no
  // commit.
  EXPECT_EQ(committed.commitText, std::optional<std::string>(""));
  EXPECT_EQ(committed.preeditText, "");
  EXPECT_EQ(committed.hudBadge, std::optional<std::string>("英"));
  EXPECT_TRUE(committed.isTraditional);
  EXPECT_TRUE(committed.isChineseMode);
  EXPECT_TRUE(committed.candidates.empty());
}

}  // namespace
}  // namespace vorn::app
