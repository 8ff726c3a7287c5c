// Drives one input session with arbitrary key events (every kind, phase and
// modifier) mixed with paging, selection, deletion, caret moves, toggles,
// keypad calls and settings changes, over a small dictionary built here.
// Nothing may crash; after every step the preedit is valid UTF-8 with the
// caret inside it, the page is well formed and the composition stays within
// its length limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "core/engine_core.h"
#include "core/session.h"
#include "dict/system_dict.h"
#include "dict/tsv.h"
#include "dict/user_lexicon.h"
#include "pinyin/syllable.h"
#include "session_support.h"

namespace {

using namespace vorn;

// A failing check prints its condition text and line through fuzz::fail, which then aborts.
#define check(cond) ((cond) ? (void)0 : fuzz::fail("session_fuzz", #cond, __LINE__))
using fuzz::Input;

// Built once per process from small_dictionary_bytes; if it fails to load, the check aborts before
// any input runs.
std::shared_ptr<const SystemDict> make_dict() {
  auto dict = SystemDict::from_bytes(fuzz::small_dictionary_bytes());
  check(dict.ok());
  return std::make_shared<const SystemDict>(std::move(dict).value());
}

// 48 entries: pinyin letters, capitals, apostrophe, digits, punctuation, a space, and non-ASCII
// characters, one of them outside the BMP so that it takes two UTF-16 units.
constexpr char32_t kChars[] = {U'n', U'i', U'h', U'a', U'o', U'm', U'x', U's', U'z', U'g', U'u', U'w',
                               U'e', U'v', U'V', U'N', U'H', U'\'', U';', U'1', U'2', U'3', U'4', U'6',
                               U'9', U'0', U'.', U',', U'-', U'=', U'[', U']', U'"', U'+', U'*', U'/',
                               U' ', U'中', U'é', U'😀', U'f', U'F', U'r', U'q', U'j', U'd', U'y', U'l'};

char32_t pick_char(Input& in) {
  const std::uint8_t sel = in.u8();
  // 240 is 5 times 48, so each pool entry is equally likely; for example, sel 50 gives 50 % 48 =
  // 2, which is 'h'.
  if (sel < 240) return kChars[sel % std::size(kChars)];
  // Otherwise four more bytes give any value below 0x110000.
  return static_cast<char32_t>(in.u32() % 0x110000);  // anything, surrogates included
}

void check_outcome(const InputSession& s, const KeyOutcome& o) {
  check(utf8::is_valid(o.preedit));
  // The caret is counted in UTF-16 units of the preedit, not in bytes.
  check(o.caret <= utf8::utf16_length(o.preedit));
  if (o.commit) check(utf8::is_valid(*o.commit));
  if (o.badge) check(utf8::is_valid(*o.badge));
  // A page holds at most 9 candidates, and each one's index_in_page must equal its position.
  check(o.candidates.size() <= 9);
  for (std::size_t i = 0; i < o.candidates.size(); ++i) check(o.candidates[i].index_in_page == i);
  if (o.total_pages == 0) {
    check(o.candidates.empty() && o.page_index == 0);
  } else {
    check(o.page_index < o.total_pages && o.highlighted_in_page < o.candidates.size());
  }
  check(o.has_prev_page == (o.page_index > 0));
  check(o.has_next_page == (o.page_index + 1 < o.total_pages));
  check(o.english_mode == s.english_mode());
  // The length limit covers the raw composition plus the raw bytes of every locked segment.
  std::size_t composed = s.raw_composition().size();
  for (const LockedSegment& seg : s.locked_segments()) composed += seg.raw.size();
  check(composed <= session::kMaxCompositionBytes);
  check(s.caret() <= s.raw_composition().size());
  check(s.candidate_count() == 0 || s.highlight() < s.candidate_count());
  // The preedit is empty exactly when the session is not composing.
  check(o.preedit.empty() == !s.is_composing());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the dictionary is shared by every run in the process.
  static const std::shared_ptr<const SystemDict> dict = make_dict();
  if (size > 4096) return 0;
  Input in(data, size);

  EngineConfig cfg;
  const std::uint8_t setup = in.u8();
  // For example, setup 0x4B (75) gives schema 75 % 6 = 3, bit 6 set for PreeditCaret, and shift
  // action (75 >> 3) % 3 = 0.
  cfg.pinyin_schema = static_cast<PinyinSchema>(setup % 6);
  cfg.page_size = in.u8() % 12;
  // Only the low 12 bits of the fuzzy flags are kept.
  cfg.fuzzy_flags = in.u32() & 0xfff;
  cfg.arrow_keys_mode = (setup & 0x40) ? ArrowKeysMode::PreeditCaret : ArrowKeysMode::CandidateHighlight;
  cfg.shift_toggle_action = static_cast<ShiftToggleAction>((setup >> 3) % 3);
  // Two custom phrases, read once (their reading is another target's).
  static const std::vector<CustomPhrase> phrases = tsv::parse_custom_phrases("qm\t[签名]\t1\nnh\t你好呀\t2\n");
  // A fresh in-memory lexicon and core are made for each input, so nothing learned in one run
  // reaches the next.
  UserLexicon lexicon = UserLexicon::in_memory();
  lexicon.set_custom_phrases(phrases);
  auto core = VornEngineCore::from_parts(dict, std::move(lexicon), cfg);
  InputSession s{core};

  std::uint64_t now = 1'700'000'000'000;
  // At most 600 steps, and the loop ends once the input is used up, since Input returns zeros
  // after that.
  for (int step = 0; step < 600 && !in.empty(); ++step) {
    const std::uint8_t op = in.u8();
    std::optional<KeyOutcome> out;
    // Ops 0 to 159 are key events; the rest are dispatched by op % 20.
    if (op < 160) {
      KeyEvent e;
      const std::uint8_t kind = in.u8();
      // Kind bytes below 128 give kind 0, and the others give kind % 22.
      e.kind = static_cast<KeyEventKind>(kind < 128 ? 0 : kind % 22);
      const std::uint8_t ph = in.u8();
      e.phase = ph < 200 ? KeyPhase::Down : static_cast<KeyPhase>(ph % 3);
      // The second byte is read only when the first is 180 or more, and only its low 5 bits are
      // used.
      e.modifiers = static_cast<Modifiers>(in.u8() < 180 ? 0 : in.u8() & 0x1f);
      const std::uint8_t dt = in.u8();
      // A dt of 255 moves time back by up to 255 ms; otherwise time moves forward by dt * 3, at
      // most 762 ms.
      now = dt == 255 ? now - in.u8() : now + dt * 3;  // occasionally backwards
      e.timestamp_ms = now;
      // This covers offsets from -1024 to 1016 minutes (255 * 8 - 1024).
      e.utc_offset_minutes = static_cast<std::int16_t>(in.u8() * 8 - 1024);
      if (e.kind == KeyEventKind::Char) {
        const char32_t c = pick_char(in);
        e.payload = static_cast<std::uint32_t>(c);
        e.character = c;
      } else {
        e.payload = in.u8();
      }
      out = s.process_key(e);
    } else {
      switch (op % 20) {
        case 0: out = s.step_page(in.u8() & 1); break;
        // Indices are mostly small, and sometimes a full 64-bit value that lies far past the
        // candidates.
        case 1: out = s.select_candidate_in_page(in.u8() < 200 ? in.u8() % 12 : in.u64()); break;
        case 2: out = s.select_candidate_global(in.u8() < 200 ? in.u8() % 70 : in.u64()); break;
        case 3: out = s.commit_candidate_at(in.u8() % 70); break;
        case 4: out = s.suppress_candidate_global(in.u8() < 200 ? in.u8() % 70 : in.u64()); break;
        case 5: out = s.move_caret(static_cast<std::int32_t>(in.u32()), in.u8() & 1); break;
        case 6: out = s.move_caret(static_cast<std::int8_t>(in.u8()), in.u8() & 1); break;
        case 7: out = s.toggle_input_mode(); break;
        case 8: out = s.toggle_charset(); break;
        case 9: out = s.toggle_punctuation_mode(); break;
        case 10: {
          const std::uint8_t which = in.u8() % 4;
          const char* clients[] = {"", "cmd.exe", "C:\\x\\PWSH.EXE", "com.example.editor"};
          out = s.on_activate(clients[which]);
          break;
        }
        case 11: {
          // Deactivation must end the composition, and any text it hands back must be valid UTF-8.
          std::optional<std::string> pending = s.on_deactivate();
          if (pending) check(utf8::is_valid(*pending));
          check(!s.is_composing());
          break;
        }
        case 12: s.set_keypad_mode(in.u8() & 1); break;
        case 13: {
          std::vector<std::string> syl = s.keypad_syllables();
          const std::uint8_t pick = in.u8();
          // Below 40 the filter is cleared; from 40 to 199 an offered syllable is chosen when
          // there is one; otherwise a one-byte string of any byte is passed.
          if (pick < 40) {
            out = s.filter_keypad_syllable(std::nullopt);
          } else if (!syl.empty() && pick < 200) {
            out = s.filter_keypad_syllable(syl[pick % syl.size()]);
          } else {
            out = s.filter_keypad_syllable(std::string(1, static_cast<char>(in.u8())));
          }
          break;
        }
        case 14: {
          const std::uint64_t start = in.u8() < 200 ? in.u8() % 70 : in.u64();
          const std::uint64_t count = in.u8() < 200 ? in.u8() % 20 : in.u64();
          auto range = s.candidates_range(start, count);
          // The range never exceeds the requested count, and it is empty when start is at or past
          // the candidate count.
          check(range.size() <= count && (range.empty() || start < s.candidate_count()));
          break;
        }
        case 15: {
          const std::uint8_t v = in.u8();
          // The settings change while the session is live; for example, v = 53 gives page size 5,
          // schema 3, and v mode on because bit 7 is clear.
          core->update_config([&](EngineConfig& c) {
            c.page_size = v % 12;
            c.pinyin_schema = static_cast<PinyinSchema>((v >> 4) % 6);
            c.enable_v_mode = (v & 0x80) == 0;
            return 0;
          });
          break;
        }
        case 16: s.insert_raw_char(pick_char(in)); break;
        case 17: {
          std::optional<std::string> flushed = s.flush_composition_raw();
          if (flushed) check(utf8::is_valid(*flushed));
          break;
        }
        case 18: s.redecode(); break;
        default: out = s.build_outcome(false, std::nullopt, std::nullopt); break;
      }
    }
    // Ops that return no outcome get one built here, so that every step is checked.
    if (!out) out = s.build_outcome(false, std::nullopt, std::nullopt);
    check_outcome(s, *out);
  }
  return 0;
}
