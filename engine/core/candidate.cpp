// Candidates: the comment each kind of candidate shows.
#include "core/candidate.h"

namespace vorn::candidate {

// Abbreviation, V mode and macro candidates leave the switch and get the empty comment below; only
// English and custom phrases get a fixed comment.
std::string_view comment_for(CandidateKind kind, bool typo_corrected) {
  switch (kind) {
    case CandidateKind::Sentence:
    case CandidateKind::UserWord:
    case CandidateKind::SystemWord:
    case CandidateKind::SystemChar:
      // The four reading kinds share one rule: a typo-corrected candidate shows the typo comment,
      // any other shows none.
      return typo_corrected ? kTypoComment : std::string_view{};
    case CandidateKind::CustomPhrase:
      return kCustomPhraseComment;
    case CandidateKind::English:
      return kEnglishComment;
    case CandidateKind::Abbreviation:
    case CandidateKind::VMode:
    case CandidateKind::Macro:
      break;
  }
  return {};
}

}  // namespace vorn::candidate
