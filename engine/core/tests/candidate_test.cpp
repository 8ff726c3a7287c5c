// Tests of the candidate kinds: their fixed values, comments and which are literal texts.
#include <gtest/gtest.h>

#include "core/candidate.h"

namespace vorn {
namespace {

// Pins each kind to its integer value by casting, so renumbering or reordering the enumerators
// fails here, and the static_assert below makes a wider underlying type fail at compile time
// rather than at run time.
TEST(Candidate, KindValuesAreFixed) {
  const std::pair<CandidateKind, int> kinds[] = {
      {CandidateKind::Sentence, 0}, {CandidateKind::UserWord, 1},     {CandidateKind::CustomPhrase, 2},
      {CandidateKind::SystemWord, 3}, {CandidateKind::SystemChar, 4}, {CandidateKind::Abbreviation, 5},
      {CandidateKind::VMode, 6},    {CandidateKind::Macro, 7},        {CandidateKind::English, 8},
  };
  for (const auto& [kind, value] : kinds) EXPECT_EQ(static_cast<int>(kind), value);
  static_assert(sizeof(CandidateKind) == 1);
}

TEST(Candidate, CommentsByKind) {
  struct Case {
    CandidateKind kind;
    const char* plain;
    const char* typo;
  };
  // Only the four kinds Sentence, UserWord, SystemWord and SystemChar change their comment with
  // the typo flag, gaining "纠错". CustomPhrase and English keep their own label either way, and
  // Abbreviation, VMode and Macro have none.
  const Case cases[] = {
      {CandidateKind::Sentence, "", "纠错"},      {CandidateKind::UserWord, "", "纠错"},
      {CandidateKind::SystemWord, "", "纠错"},    {CandidateKind::SystemChar, "", "纠错"},
      {CandidateKind::CustomPhrase, "短语", "短语"}, {CandidateKind::English, "英文", "英文"},
      {CandidateKind::Abbreviation, "", ""},      {CandidateKind::VMode, "", ""},
      {CandidateKind::Macro, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(candidate::comment_for(c.kind, false), c.plain) << static_cast<int>(c.kind);
    EXPECT_EQ(candidate::comment_for(c.kind, true), c.typo) << static_cast<int>(c.kind);
  }
}

TEST(Candidate, LiteralKindsAreVModeMacroAndEnglish) {
  // Walks the integers 0 to 8 and relies on the values pinned above. A kind is literal exactly
  // when its value is 6 or more, which covers VMode, Macro and English.
  for (int k = 0; k <= 8; ++k) {
    const auto kind = static_cast<CandidateKind>(k);
    EXPECT_EQ(candidate::is_literal_kind(kind), k >= 6) << k;
  }
}

}  // namespace
}  // namespace vorn
