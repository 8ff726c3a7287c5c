// Input session: state, re-decoding, the outcome with its preedit and pages,
// paging, choosing and deleting candidates, and the numeric-keypad filter.
#include "core/session.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/checked.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/decoder.h"
#include "core/engine_core.h"
#include "core/session_internal.h"
#include "core/v_mode.h"
#include "pinyin/lattice.h"

namespace vorn {

namespace session {

std::uint64_t page_size_of(std::uint64_t configured) { return config::page_size_in_force(configured); }

PreeditPart format_raw_part(std::string_view raw, std::span<const ByteSpan> spans, std::size_t caret, bool separate) {
  caret = utf8::floor_char_boundary(raw, caret);
  // Spans are only used when they lie in order on character boundaries;
  // anything else shows the letters as typed, so that an apostrophe never
  // splits a character.
  bool usable = separate && !spans.empty();
  std::size_t prev_end = 0;
  for (const ByteSpan& s : spans) {
    if (!usable) break;
    if (s.start < prev_end || s.end < s.start || s.end > raw.size() || !utf8::is_char_boundary(raw, s.start) ||
        !utf8::is_char_boundary(raw, s.end)) {
      usable = false;
    }
    prev_end = s.end;
  }
  if (usable) return lattice::format_preedit(raw, spans, caret);
  return PreeditPart{std::string(raw), utf8::utf16_length(raw.substr(0, caret))};
}

}  // namespace session

InputSession::InputSession(std::shared_ptr<VornEngineCore> core)
    : core_(std::move(core)), decoder_(LatticeDecoder::take()) {}

InputSession::~InputSession() {
  // The last list goes back with the decoder, which may keep its storage
  // for the next session's keys.
  if (decoder_) decoder_->recycle(DecodeResult{std::move(pager_.list()), std::move(composition_.spans)});
  LatticeDecoder::give_back(std::move(decoder_));
}

// ---- Small helpers.

std::shared_ptr<const EngineConfig> InputSession::settings() const { return core_->settings(); }

bool InputSession::v_mode_active_with(const EngineConfig& cfg) const {
  return v_mode::applies(cfg, composition_.raw, !composition_.locked.empty());
}

bool InputSession::is_v_mode_active() const { return v_mode_active_with(*settings()); }

void InputSession::set_after_digit_from(std::string_view committed) { punct_.observe_committed(committed); }

// ---- Composition primitives.

bool InputSession::insert_raw_char(char32_t c) { return composition_.insert(c, session::kMaxCompositionBytes); }

void InputSession::reset_composition() {
  composition_.clear();
  decoder_->recycle(DecodeResult{std::move(pager_.list()), {}});
  pager_.clear();
  keypad_filter_.reset();
}

std::optional<std::string> InputSession::flush_composition_raw() {
  if (!is_composing()) return std::nullopt;
  std::string text = composition_.pending_text();
  set_after_digit_from(text);
  reset_composition();
  return text;
}

void InputSession::remember_committed_english(std::string_view text) {
  if (!composition_.locked.empty() || text != composition_.raw || text.size() < 2) return;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return text::is_ascii_alpha(c); })) return;
  const std::string lowered = text::ascii_lower(text);
  const bool offered = std::any_of(pager_.all().begin(), pager_.all().end(), [&](const Candidate& c) {
    return c.kind == CandidateKind::English && text::ascii_lower(c.text) == lowered;
  });
  if (!offered) return;
  core_->with_lexicon_write([&](UserLexicon& lex) { lex.record_english_commit(text, last_event_ms_); });
}

void InputSession::note_rejected_composition() {
  if (composition_.raw.empty() || pager_.empty() || pager_.at(0).kind == CandidateKind::English) return;
  core_->note_rejected_candidate(text::ascii_lower(composition_.raw), pager_.at(0).text, last_event_ms_);
}

void InputSession::set_keypad_mode(bool on) {
  keypad_mode_ = on;
  reset_composition();
}

// ---- Re-decoding.

void InputSession::redecode() { redecode(*settings()); }

void InputSession::redecode(const EngineConfig& cfg) {
  if (composition_.raw.empty()) {
    decoder_->recycle(DecodeResult{std::move(pager_.list()), {}});
    pager_.clear();
    composition_.spans.clear();
    return;
  }
  std::optional<std::string_view> context;
  if (!composition_.locked.empty()) {
    context = composition_.locked.back().source_text;
  } else if (previous_commit_) {
    context = *previous_commit_;
  }
  // What the user has just turned down for this very input goes below the
  // best candidate still welcome. The lexicon is locked only for the decode
  // itself: no two of the core's locks are ever held together.
  const std::vector<std::string> rejected = core_->rejected_texts(text::ascii_lower(composition_.raw), last_event_ms_);
  const SystemDict& dict = core_->system_dict();
  DecodeResult decoded = core_->with_lexicon_read([&](const UserLexicon& lex) {
    return decoder_->decode(DecodeRequest{.composition = composition_.raw,
                                          .context = context,
                                          .dict = dict,
                                          .lexicon = lex,
                                          .config = cfg,
                                          .now_ms = last_event_ms_,
                                          .keypad = keypad_mode_,
                                          .utc_offset_minutes = last_utc_offset_,
                                          .rejected = rejected,
                                          .after_locked_segment = !composition_.locked.empty()});
  });
  // The lists replaced go back to the decoder, whose next decode fills
  // their storage.
  DecodeResult replaced{std::move(pager_.list()), std::move(composition_.spans)};
  pager_.set(std::move(decoded.candidates));
  composition_.spans = std::move(decoded.spans);
  decoder_->recycle(std::move(replaced));

  if (keypad_mode_ && keypad_filter_) {
    std::stable_partition(pager_.list().begin(), pager_.list().end(), [&](const Candidate& c) {
      return !c.syllables.empty() && syllable::text_of(c.syllables.front()) == *keypad_filter_;
    });
  }
}

// ---- The outcome.

KeyOutcome InputSession::build_outcome(bool consumed, std::optional<std::string> commit,
                                       std::optional<std::string> badge) {
  return build_outcome(*settings(), consumed, std::move(commit), std::move(badge));
}

KeyOutcome InputSession::consumed_outcome(const EngineConfig& cfg) {
  return build_outcome(cfg, true, std::nullopt, std::nullopt);
}

KeyOutcome InputSession::unconsumed_outcome(const EngineConfig& cfg) {
  return build_outcome(cfg, false, std::nullopt, std::nullopt);
}

KeyOutcome InputSession::commit_outcome(const EngineConfig& cfg, std::string commit) {
  return build_outcome(cfg, true, std::move(commit), std::nullopt);
}

KeyOutcome InputSession::build_outcome(const EngineConfig& cfg, bool consumed, std::optional<std::string> commit,
                                       std::optional<std::string> badge) {
  KeyOutcome out;
  if (!pager_.empty()) {
    const CandidatePager::Page page = pager_.page(session::page_size_of(cfg.page_size));
    out.total_pages = page.total;
    out.page_index = page.index;
    out.highlighted_in_page = page.highlighted;
    out.candidates.reserve(static_cast<std::size_t>(page.end - page.first));
    for (std::uint64_t i = page.first; i < page.end; ++i) {
      const Candidate& c = pager_.at(static_cast<std::size_t>(i));
      out.candidates.push_back(CandidateView{c.text, c.comment, i - page.first});
    }
    out.has_prev_page = out.page_index > 0;
    out.has_next_page = out.page_index + 1 < out.total_pages;
  }

  const std::string prefix = composition_.locked_text();
  const std::size_t prefix_utf16 = utf8::utf16_length(prefix);
  std::size_t caret = prefix_utf16;
  out.preedit = prefix;
  if (!composition_.raw.empty()) {
    const bool separate = !v_mode_active_with(cfg) && cfg.pinyin_schema == PinyinSchema::FullPinyin && !composition_.spans.empty();
    session::PreeditPart part =
        session::format_raw_part(composition_.raw, composition_.spans, composition_.caret, separate);
    if (!prefix.empty()) {
      out.preedit.push_back(' ');
      caret += 1;
    }
    out.preedit += part.text;
    caret += part.caret_utf16;
  }
  out.caret = saturating_cast<std::uint32_t>(caret);
  out.consumed = consumed;
  out.commit = std::move(commit);
  out.badge = std::move(badge);
  out.english_mode = english_mode_;
  out.punctuation_mode = static_cast<std::uint8_t>(cfg.punctuation_mode);
  out.charset = static_cast<std::uint8_t>(cfg.charset);
  return out;
}

// ---- Paging and highlight.

KeyOutcome InputSession::step_page(bool forward) { return step_page(forward, *settings()); }

KeyOutcome InputSession::step_page(bool forward, const EngineConfig& cfg) {
  if (pager_.empty()) return unconsumed_outcome(cfg);
  pager_.step_page(forward, session::page_size_of(cfg.page_size));
  return consumed_outcome(cfg);
}

// ---- Choosing.

KeyOutcome InputSession::select_candidate_in_page(std::uint64_t index) {
  return select_candidate_in_page(index, *settings());
}

KeyOutcome InputSession::select_candidate_in_page(std::uint64_t index, const EngineConfig& cfg) {
  // Only a candidate the user can see on this page can be chosen by its
  // place on the page.
  const std::optional<std::uint64_t> global = pager_.on_page(index, session::page_size_of(cfg.page_size));
  if (!global) return consumed_outcome(cfg);
  return commit_candidate_at(*global, cfg);
}

KeyOutcome InputSession::select_candidate_global(std::uint64_t index) { return commit_candidate_at(index); }

KeyOutcome InputSession::commit_candidate_at(std::uint64_t index) { return commit_candidate_at(index, *settings()); }

KeyOutcome InputSession::commit_candidate_at(std::uint64_t index, const EngineConfig& cfg) {
  if (index >= pager_.size()) return consumed_outcome(cfg);
  const Candidate chosen = pager_.at(static_cast<std::size_t>(index));
  core_->clear_rejected_candidate(text::ascii_lower(composition_.raw), chosen.text);

  // A candidate claiming to cover nothing is taken as covering everything,
  // so that choosing it always ends or shortens the composition.
  std::size_t n = std::min(chosen.consumed, composition_.raw.size());
  if (n == 0) n = composition_.raw.size();
  // Never split a character of the raw text (it may hold any character once
  // a V-mode composition lost its "v").
  while (!utf8::is_char_boundary(composition_.raw, n)) ++n;
  std::string_view rest = std::string_view(composition_.raw).substr(n);
  while (!rest.empty() && rest.front() == '\'') rest.remove_prefix(1);
  if (!rest.empty()) return lock_segment(chosen, n, std::string(rest), cfg);
  return commit_and_learn(chosen, cfg);
}

KeyOutcome InputSession::lock_segment(const Candidate& chosen, std::size_t covered, std::string rest,
                                      const EngineConfig& cfg) {
  composition_.locked.push_back(LockedSegment{chosen.text, composition_.raw.substr(0, covered), chosen.syllables,
                                              std::string(chosen.unconverted_text())});
  composition_.raw = std::move(rest);
  composition_.caret = composition_.raw.size();
  keypad_filter_.reset();
  redecode(cfg);
  return consumed_outcome(cfg);
}

namespace {

// What one commit teaches the user lexicon, in the order it is recorded:
// worked out before the lexicon is locked, so that the lock is held only
// for the recording.
struct LearningPlan {
  struct Word {
    std::string text;
    std::vector<SyllableId> syllables;
    std::string previous;
  };
  std::vector<Word> words;
  std::optional<std::string> english;  // a chosen English word, after the words
};

// Learning works on the unconverted texts, so that what is learned serves
// both charsets. Each locked segment that has a reading and the chosen
// candidate are learned after what preceded them; the whole phrase is filed
// under its reading only when every part has one: an English word, a custom
// phrase or an abbreviation in it would put the phrase under the wrong
// syllables.
LearningPlan plan_learning(const std::vector<LockedSegment>& locked, const Candidate& chosen,
                           const std::string& before) {
  LearningPlan plan;
  const std::string chosen_source(chosen.unconverted_text());
  std::string context = before;
  for (const LockedSegment& seg : locked) {
    if (seg.syllables.empty()) continue;
    plan.words.push_back({seg.source_text, seg.syllables, context});
    context = seg.source_text;
  }
  if (!chosen.syllables.empty()) {
    plan.words.push_back({chosen_source, chosen.syllables, context});
  } else if (chosen.kind == CandidateKind::English) {
    plan.english = chosen.text;
  }

  std::string combined_source;
  for (const LockedSegment& seg : locked) combined_source += seg.source_text;
  combined_source += chosen_source;
  std::vector<SyllableId> combined;
  bool every_part_read = !chosen.syllables.empty();
  for (const LockedSegment& seg : locked) {
    combined.insert(combined.end(), seg.syllables.begin(), seg.syllables.end());
    if (seg.syllables.empty()) every_part_read = false;
  }
  combined.insert(combined.end(), chosen.syllables.begin(), chosen.syllables.end());
  if (!locked.empty() && every_part_read && !combined.empty() && combined.size() <= 8) {
    plan.words.push_back({std::move(combined_source), std::move(combined), before});
  }
  return plan;
}

}  // namespace

KeyOutcome InputSession::commit_and_learn(const Candidate& chosen, const EngineConfig& cfg) {
  std::string commit = composition_.locked_text() + chosen.text;
  const LearningPlan plan = plan_learning(composition_.locked, chosen, previous_commit_.value_or(std::string()));
  core_->with_lexicon_write([&](UserLexicon& lex) {
    for (const LearningPlan::Word& w : plan.words) lex.record_commit(w.text, w.syllables, w.previous, last_event_ms_);
    if (plan.english) lex.record_english_commit(*plan.english, last_event_ms_);
  });

  previous_commit_ = std::string(chosen.unconverted_text());
  set_after_digit_from(commit);
  reset_composition();
  return commit_outcome(cfg, std::move(commit));
}

KeyOutcome InputSession::suppress_candidate_global(std::uint64_t index) {
  return suppress_candidate_global(index, *settings());
}

KeyOutcome InputSession::suppress_candidate_global(std::uint64_t index, const EngineConfig& cfg) {
  if (index >= pager_.size()) return unconsumed_outcome(cfg);
  const Candidate& c = pager_.at(static_cast<std::size_t>(index));
  // A V-mode result is a computation of the typed text (often the text
  // itself): deleting it would hide that text from every later input.
  if (c.kind == CandidateKind::VMode) return unconsumed_outcome(cfg);
  const std::string text = c.text;
  const std::string source(c.unconverted_text());
  core_->with_lexicon_write([&](UserLexicon& lex) { lex.suppress_word(source); });
  redecode(cfg);
  return build_outcome(cfg, true, std::nullopt, std::string(session::kBadgeDeletedPrefix) + text);
}

std::span<const Candidate> InputSession::candidates_range(std::uint64_t start, std::uint64_t count) const {
  const std::uint64_t total = pager_.size();
  if (count == 0 || start >= total) return {};
  const std::uint64_t end = std::min(total, saturating_add(start, count));
  return pager_.all().subspan(static_cast<std::size_t>(start),
                                                         static_cast<std::size_t>(end - start));
}

// ---- Numeric keypad.

std::vector<std::string> InputSession::keypad_syllables() const {
  std::vector<std::string> out;
  if (!keypad_mode_ || composition_.raw.empty()) return out;
  auto add = [&](SyllableId id) {
    const std::string_view t = syllable::text_of(id);
    if (t.empty()) return;
    if (std::find(out.begin(), out.end(), t) == out.end()) out.emplace_back(t);
  };
  for (const Candidate& c : pager_.all()) {
    if (!c.syllables.empty()) add(c.syllables.front());
  }
  const SyllableLattice lattice =
      lattice::keypad_digits_to_lattice(text::ascii_lower(composition_.raw), FuzzyFlags(settings()->fuzzy_flags));
  for (const SyllableEdge& e : lattice.edges) {
    if (e.start == 0) add(e.syllable);
  }
  return out;
}

KeyOutcome InputSession::filter_keypad_syllable(std::optional<std::string_view> syllable) {
  const std::shared_ptr<const EngineConfig> snapshot = settings();
  const EngineConfig& cfg = *snapshot;
  if (!keypad_mode_ || composition_.raw.empty()) {
    keypad_filter_.reset();
    return unconsumed_outcome(cfg);
  }
  std::string wanted = syllable ? text::ascii_lower(text::trim(*syllable)) : std::string();
  if (wanted.empty() || (keypad_filter_ && *keypad_filter_ == wanted)) {
    keypad_filter_.reset();
  } else {
    keypad_filter_ = std::move(wanted);
  }
  redecode(cfg);
  return consumed_outcome(cfg);
}

}  // namespace vorn
