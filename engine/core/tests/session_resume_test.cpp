// A session's decoder takes up its last decode's work from key to key. Over
// random key sequences (letters, apostrophes, deletions at the end and at the
// caret, caret moves, candidates chosen by number, which lock segments or
// commit and learn, commits with Space, Escape, changes of settings), a
// session's answers are compared with those of a twin session on a twin
// engine whose decoder is made to start afresh before every key: it decodes
// once under other settings first.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "session_test_util.h"

namespace vorn::session_test {
namespace {

using K = KeyEventKind;

// One kind of key and how often it comes.
struct KeyKind {
  const char* name;
  int weight;
  KeyEvent (*make)(Keys&, std::mt19937&);
};

// The letters typed: words of the test dictionary, one after another, from
// a place the generator picks now and then; at times a stray letter.
std::size_t below(std::mt19937& rng, std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

char32_t letter(std::mt19937& rng) {
  static constexpr std::string_view kText = "nihaomawomenzhongguorenxiananxianshishinihaowozhongguoxianren";
  static std::size_t at = 0;
  if (below(rng, 20) == 0) at = below(rng, kText.size());
  if (below(rng, 30) == 0) return static_cast<char32_t>(U'a' + below(rng, 26));
  return static_cast<char32_t>(kText[at++ % kText.size()]);
}

const KeyKind kKeys[] = {
    {"letter", 50, [](Keys& k, std::mt19937& rng) { return k.ch(letter(rng)); }},
    {"apostrophe", 3, [](Keys& k, std::mt19937&) { return k.ch(U'\''); }},
    {"backspace", 8, [](Keys& k, std::mt19937&) { return k.down(K::Backspace); }},
    {"delete", 3, [](Keys& k, std::mt19937&) { return k.down(K::Delete); }},
    {"left", 5, [](Keys& k, std::mt19937&) { return k.down(K::Left); }},
    {"right", 3, [](Keys& k, std::mt19937&) { return k.down(K::Right); }},
    {"syllable left", 2, [](Keys& k, std::mt19937&) { return k.down(K::Left, Modifiers::CONTROL); }},
    {"home", 1, [](Keys& k, std::mt19937&) { return k.down(K::Home); }},
    {"end", 2, [](Keys& k, std::mt19937&) { return k.down(K::End); }},
    {"choose", 4,
     [](Keys& k, std::mt19937& rng) {
       return k.ch(static_cast<char32_t>(U'1' + std::uniform_int_distribution<int>(0, 4)(rng)));
     }},
    {"space", 3, [](Keys& k, std::mt19937&) { return k.down(K::Space); }},
    {"escape", 1, [](Keys& k, std::mt19937&) { return k.down(K::Escape); }},
    // Settings the decoder's kept work does not read: the character set
    // (which decodes again at once) and the punctuation.
    {"charset", 2, [](Keys& k, std::mt19937&) { return k.ch(U'F', Modifiers::CONTROL | Modifiers::SHIFT); }},
    {"punctuation", 1, [](Keys& k, std::mt19937&) { return k.ch(U'.', Modifiers::CONTROL); }},
};

// Makes the core's session decode once under other settings, so that its
// next decode has nothing to take up.
void forget_last_decode(VornEngineCore& core, InputSession& session) {
  core.update_config([](EngineConfig& c) { c.beam_width += 1; });
  session.redecode();
  core.update_config([](EngineConfig& c) { c.beam_width -= 1; });
}

TEST(SessionResume, RandomKeysAnswerAsAFreshDecoder) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    EngineConfig cfg;
    cfg.arrow_keys_mode = ArrowKeysMode::PreeditCaret;  // the highlight stays on the first candidate
    const auto core = fixture_core(cfg);
    const auto twin_core = fixture_core(cfg);
    InputSession session(core);
    InputSession twin(twin_core);
    Keys keys;
    std::mt19937 rng(seed);
    std::vector<int> weights;
    for (const KeyKind& kind : kKeys) weights.push_back(kind.weight);
    std::discrete_distribution<std::size_t> choose(weights.begin(), weights.end());
    std::string log;
    for (int i = 0; i < 500; ++i) {
      if (i % 97 == 96) {
        for (VornEngineCore* c : {core.get(), twin_core.get()}) {
          c->update_config([](EngineConfig& e) { e.fuzzy_flags ^= 4095u; });
        }
      }
      const KeyKind& kind = kKeys[choose(rng)];
      const KeyEvent event = kind.make(keys, rng);
      const KeyOutcome got = session.process_key(event);
      forget_last_decode(*twin_core, twin);
      const KeyOutcome want = twin.process_key(event);
      log += std::string(kind.name) + " ";
      ASSERT_EQ(got.preedit, want.preedit) << "seed " << seed << ", key " << i << ": " << log;
      ASSERT_EQ(got.commit, want.commit) << "seed " << seed << ", key " << i << ": " << log;
      ASSERT_EQ(got.caret, want.caret) << "seed " << seed << ", key " << i << ": " << log;
      ASSERT_EQ(session.candidates().size(), twin.candidates().size()) << "seed " << seed << ", key " << i;
      for (std::size_t c = 0; c < session.candidates().size(); ++c) {
        ASSERT_EQ(session.candidates()[c], twin.candidates()[c]) << "seed " << seed << ", key " << i << ": " << log;
      }
    }
  }
}

}  // namespace
}  // namespace vorn::session_test
