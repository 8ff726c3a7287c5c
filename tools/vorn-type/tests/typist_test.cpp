// The typist as the client application: what the engine leaves alone lands
// in the client's text as well-formed UTF-8.
#include "typist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_support/temp_dir.h"
#include "test_support/tiny_dict.h"
#include "vorn_engine.h"

namespace {

using vorn_type::Typist;

class TypistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = vorn_engine_new(vorn::testing::tiny_dict_path().c_str(), dir_.str().c_str());
    ASSERT_NE(engine_, nullptr);
    session_ = vorn_session_new(engine_);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    vorn_session_free(session_);
    vorn_engine_free(engine_);
  }

  vorn::testing::TempDir dir_;
  VornEngine* engine_ = nullptr;
  VornSession* session_ = nullptr;
};

// A key's character outside any composition goes to the client encoded; a
// lone surrogate, which is no scalar value, becomes U+FFFD.
TEST_F(TypistTest, UnconsumedCharactersReachTheClientAsUtf8) {
  struct Case {
    char32_t character;
    const char* text;
  };
  const Case cases[] = {
      {U'\u00E9', "\xC3\xA9"},
      {U'\u20AC', "\xE2\x82\xAC"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDBFF, "\xEF\xBF\xBD"},
      {0xDC00, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Typist typist(engine_, session_);
    ASSERT_TRUE(typist.key_down(vorn_type::mac::kAnsiA, c.character, 0)) << std::hex << static_cast<std::uint32_t>(c.character);
    EXPECT_FALSE(typist.last().consumed) << std::hex << static_cast<std::uint32_t>(c.character);
    EXPECT_EQ(typist.text(), c.text) << std::hex << static_cast<std::uint32_t>(c.character);
  }
}

// A script's bytes that spell a surrogate (not UTF-8, but read as one key)
// still leave well-formed text behind.
TEST_F(TypistTest, ScriptedSurrogateLeavesReplacementCharacter) {
  const auto parsed = vorn_type::parse_script("\xED\xA0\x80");
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  ASSERT_EQ(parsed.actions.size(), 1u);
  Typist typist(engine_, session_);
  ASSERT_TRUE(typist.run(parsed.actions[0]));
  EXPECT_EQ(typist.text(), "\xEF\xBF\xBD");
}

}  // namespace
