// The snapshot's JSON payload: written in a fixed layout, read strictly from the parser's events, a large one in parts.
#include "dict/snapshot_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

namespace vorn {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Reads a snapshot payload straight from the parser's events into a
// UserSnapshot, without building a document: the snapshot can hold a
// hundred thousand words and is read at every start.
class SnapshotReader {
 public:
  // `words_only`: the text is just an array of word objects (one part of a
  // "words" array read in parallel).
  explicit SnapshotReader(bool words_only = false)
      : ctx_(words_only ? Ctx::WordsOnly : Ctx::Start), words_only_(words_only) {}

  // Signed integers, floats, booleans and nulls all arrive as Kind::Other, which value() rejects
  // in every context, so a field such as "count":-1 fails the parse unless that value is being
  // skipped.
  bool null() { return scalar(Kind::Other); }
  bool boolean(bool) { return scalar(Kind::Other); }
  bool number_integer(json::number_integer_t) { return scalar(Kind::Other); }
  // The number is stashed before dispatch so that take_u32 or take_u64 can read it during this
  // same call.
  bool number_unsigned(json::number_unsigned_t v) {
    number_ = v;
    return scalar(Kind::Unsigned);
  }
  bool number_float(json::number_float_t, const std::string&) { return scalar(Kind::Other); }
  // The pointer to the parser's string is only used inside this call, because value() and
  // take_string run before it returns.
  bool string(std::string& v) {
    string_ = &v;
    return scalar(Kind::String);
  }
  // Returning false stops sax_parse, and run_reader then gives nullopt.
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Kind::Object); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k);
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  // Only true once the root object has closed with all its keys, or, in words-only mode, once the
  // outer array has closed.
  bool complete() const { return ctx_ == Ctx::Done; }
  UserSnapshot snapshot;

 private:
  enum class Kind : std::uint8_t { Other, Unsigned, String, Object, Array };
  // The reader's position in the document: Start and WordsOnly expect the outermost value, and
  // Done means nothing more is accepted.
  enum class Ctx : std::uint8_t { Start, WordsOnly, Root, Words, Word, Bigrams, BigramRow, Suppressed, English, EnglishWord, Done };
  // Keys, one bit each: the root's, then a word's, then an English word's.
  enum Field : unsigned {
    kWords = 1u << 0, kBigrams = 1u << 1, kSuppressed = 1u << 2, kEnglish = 1u << 3, kLastOpSeq = 1u << 4,
    kWord = 1u << 5, kSyllableKey = 1u << 6, kCount = 1u << 7, kLastTs = 1u << 8,
  };
  // close() compares the seen bits to these sets for equality; since key() rejects repeats, this
  // means each required key occurred exactly once.
  static constexpr unsigned kRootFields = kWords | kBigrams | kSuppressed | kEnglish | kLastOpSeq;
  static constexpr unsigned kWordFields = kWord | kSyllableKey | kCount | kLastTs;
  static constexpr unsigned kEnglishFields = kWord | kCount | kLastTs;

  // A scalar either lies inside a skipped container, or is the whole value of an unknown key and
  // clears skip_next_, or is dispatched to value().
  bool scalar(Kind k) {
    if (skip_depth_ > 0) return true;
    if (skip_next_) {
      skip_next_ = false;
      return true;
    }
    return value(k);
  }
  // Containers under an unknown key are skipped by depth: for "x":{"a":[1]} the brace sets depth
  // 1, the bracket 2, and the two closes bring it back to 0.
  bool open(Kind k) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (skip_next_) {
      skip_next_ = false;
      skip_depth_ = 1;
      return true;
    }
    return value(k);
  }
  bool close();
  bool value(Kind k);
  // Larger counts, such as 4294967296, fail the parse instead of being truncated.
  bool take_u32(Kind k, std::uint32_t& out) const {
    if (k != Kind::Unsigned || number_ > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(number_);
    return true;
  }
  bool take_u64(Kind k, std::uint64_t& out) const {
    if (k != Kind::Unsigned) return false;
    out = number_;
    return true;
  }
  bool take_string(Kind k, std::string& out) const {
    if (k != Kind::String) return false;
    out = std::move(*string_);
    return true;
  }

  Ctx ctx_;
  bool words_only_;
  // Kept apart from seen_ because the root object stays open while every word object inside it
  // resets seen_.
  unsigned root_seen_ = 0;
  unsigned seen_ = 0;   // keys seen in the current word object
  unsigned field_ = 0;  // the key whose value comes next
  // The next element's position within the current bigram row.
  unsigned row_index_ = 0;
  int skip_depth_ = 0;     // open containers inside a value being skipped
  bool skip_next_ = false; // the next value belongs to an unknown key
  std::uint64_t number_ = 0;
  std::string* string_ = nullptr;
  UserWordEntry word_;
  EnglishWordEntry english_;
  SnapshotBigram bigram_;
};

// Keys are accepted only in Root, Word and EnglishWord; an unknown key has its value skipped, and
// "syllable_key" inside an English word counts as unknown.
bool SnapshotReader::key(std::string& k) {
  if (skip_depth_ > 0) return true;
  unsigned f = 0;
  unsigned* seen = &seen_;
  switch (ctx_) {
    case Ctx::Root:
      seen = &root_seen_;
      if (k == "words") f = kWords;
      else if (k == "bigrams") f = kBigrams;
      else if (k == "suppressed") f = kSuppressed;
      else if (k == "english") f = kEnglish;
      else if (k == "last_op_seq") f = kLastOpSeq;
      break;
    case Ctx::Word:
    case Ctx::EnglishWord:
      if (k == "word") f = kWord;
      else if (k == "count") f = kCount;
      else if (k == "last_ts_ms") f = kLastTs;
      else if (k == "syllable_key" && ctx_ == Ctx::Word) f = kSyllableKey;
      break;
    default:
      return false;
  }
  if (f == 0) {
    skip_next_ = true;
    return true;
  }
  if (*seen & f) return false;  // a repeated key
  *seen |= f;
  field_ = f;
  return true;
}

// Each value is checked against the kind the current context expects, and opening a container
// moves into its context.
bool SnapshotReader::value(Kind k) {
  switch (ctx_) {
    case Ctx::Start:
      if (k != Kind::Object) return false;
      ctx_ = Ctx::Root;
      return true;
    case Ctx::WordsOnly:
      if (k != Kind::Array) return false;
      ctx_ = Ctx::Words;
      return true;
    case Ctx::Root:
      switch (field_) {
        // ctx_ changes before the kind check, but a false return ends the parse, so the state left
        // behind is never used.
        case kWords: ctx_ = Ctx::Words; return k == Kind::Array;
        case kBigrams: ctx_ = Ctx::Bigrams; return k == Kind::Array;
        case kSuppressed: ctx_ = Ctx::Suppressed; return k == Kind::Array;
        case kEnglish: ctx_ = Ctx::English; return k == Kind::Array;
        case kLastOpSeq: return take_u64(k, snapshot.last_op_seq);
        default: return false;
      }
    // Each element of "words" must be an object, and it starts from an empty entry and no keys
    // seen.
    case Ctx::Words:
      if (k != Kind::Object) return false;
      ctx_ = Ctx::Word;
      seen_ = 0;
      word_ = {};
      return true;
    case Ctx::Word:
      switch (field_) {
        case kWord: return take_string(k, word_.word);
        case kSyllableKey: return take_string(k, word_.syllable_key);
        case kCount: return take_u32(k, word_.count);
        case kLastTs: return take_u64(k, word_.last_ts_ms);
        default: return false;
      }
    case Ctx::Bigrams:
      if (k != Kind::Array) return false;
      ctx_ = Ctx::BigramRow;
      row_index_ = 0;
      bigram_ = {};
      return true;
    case Ctx::BigramRow:
      // The post-increment makes elements 0 to 3 prev, curr, count and time; a fifth element fails
      // here, and close() rejects a row with fewer than four.
      switch (row_index_++) {
        case 0: return take_string(k, bigram_.prev);
        case 1: return take_string(k, bigram_.curr);
        case 2: return take_u32(k, bigram_.count);
        case 3: return take_u64(k, bigram_.last_ts_ms);
        default: return false;
      }
    case Ctx::Suppressed:
      if (k != Kind::String) return false;
      snapshot.suppressed.push_back(std::move(*string_));
      return true;
    case Ctx::English:
      if (k != Kind::Object) return false;
      ctx_ = Ctx::EnglishWord;
      seen_ = 0;
      english_ = {};
      return true;
    case Ctx::EnglishWord:
      switch (field_) {
        case kWord: return take_string(k, english_.word);
        case kCount: return take_u32(k, english_.count);
        case kLastTs: return take_u64(k, english_.last_ts_ms);
        default: return false;
      }
    case Ctx::Done:
      return false;
  }
  return false;
}

// A close inside a skipped value only lowers the depth, and every other close checks that the
// finished object or row is complete before storing it.
bool SnapshotReader::close() {
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  switch (ctx_) {
    case Ctx::Root:
      if (root_seen_ != kRootFields) return false;
      ctx_ = Ctx::Done;
      return true;
    case Ctx::Words:
      // In words-only mode the outer array is the whole document.
      ctx_ = words_only_ ? Ctx::Done : Ctx::Root;
      return true;
    case Ctx::Bigrams:
    case Ctx::Suppressed:
    case Ctx::English:
      ctx_ = Ctx::Root;
      return true;
    case Ctx::Word:
      if (seen_ != kWordFields) return false;
      snapshot.words.push_back(std::move(word_));
      ctx_ = Ctx::Words;
      return true;
    case Ctx::BigramRow:
      if (row_index_ != 4) return false;
      snapshot.bigrams.push_back(std::move(bigram_));
      ctx_ = Ctx::Bigrams;
      return true;
    case Ctx::EnglishWord:
      if (seen_ != kEnglishFields) return false;
      snapshot.english.push_back(std::move(english_));
      ctx_ = Ctx::English;
      return true;
    default:
      return false;
  }
}

// The reader is taken by value, so each task parses into its own state; exceptions from the parser
// count as failure, like a false return.
std::optional<UserSnapshot> run_reader(std::string_view text, SnapshotReader reader) {
  try {
    if (!json::sax_parse(text.data(), text.data() + text.size(), &reader)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!reader.complete()) return std::nullopt;
  return std::move(reader.snapshot);
}

// When no thread can be started, the deferred task runs on the thread that later calls get().
template <typename F>
std::future<std::optional<UserSnapshot>> launch(F task) {
  try {
    return std::async(std::launch::async, task);
  } catch (const std::system_error&) {  // no thread: run it when asked for
    return std::async(std::launch::deferred, task);
  }
}

// The split patterns match only the layout snapshot_json writes: "word" is each element's first
// key and "bigrams" follows the array.
constexpr std::string_view kWordsHead = R"({"words":[)";
constexpr std::string_view kWordsBoundary = R"(},{"word":")";
constexpr std::string_view kWordsEnd = R"(],"bigrams":)";

}  // namespace

namespace user_lexicon {

namespace detail {

// Gives nullopt for fewer than two parts, for a payload not in this layout, or when no boundary is
// found inside the words array.
std::optional<SplitRead> start_split_read(std::string_view payload, std::size_t parts) {
  if (parts < 2 || !payload.starts_with(kWordsHead)) return std::nullopt;
  const std::size_t first = kWordsHead.size();
  const std::size_t end = payload.find(kWordsEnd, first);
  if (end == std::string_view::npos) return std::nullopt;
  // The commas between groups. Each part is half again as large as the one
  // before, so that filing the first can begin while the later ones are read.
  std::vector<double> shares(parts);
  double whole = 0;
  // With three parts the shares are 1, 1.5 and 2.25 out of 4.75, so the cuts are aimed at about
  // 21% and 53% of the bytes after the head.
  for (std::size_t j = 0; j < parts; ++j) whole += shares[j] = std::pow(1.5, static_cast<double>(j));
  std::vector<std::size_t> cuts;
  double cumulative = 0;
  for (std::size_t j = 1; j < parts; ++j) {
    cumulative += shares[j - 1] / whole;
    std::size_t from = first + static_cast<std::size_t>(static_cast<double>(payload.size() - first) * cumulative);
    // Each search starts past the previous cut, so no two cuts land on the same boundary.
    if (!cuts.empty()) from = std::max(from, cuts.back() + 1);
    const std::size_t at = payload.find(kWordsBoundary, from);
    // A boundary past the end of the array ends the search, so there may be fewer parts than asked
    // for.
    if (at == std::string_view::npos || at >= end) break;
    // The cut is the comma: the group before it ends with the closing brace, and the next one
    // begins with the opening brace.
    cuts.push_back(at + 1);
  }
  if (cuts.empty()) return std::nullopt;

  SplitRead read;
  for (std::size_t j = 0; j < cuts.size(); ++j) {
    const std::size_t begin = j == 0 ? first : cuts[j - 1] + 1;
    const std::string_view group = payload.substr(begin, cuts[j] - begin);
    // The group and tail are views into the payload, so the payload must stay alive until every
    // future has been waited on.
    read.words.push_back(launch([group]() -> std::optional<UserSnapshot> {
      try {
        std::string array;
        array.reserve(group.size() + 2);
        array.append(1, '[').append(group).append(1, ']');
        return run_reader(array, SnapshotReader(/*words_only=*/true));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }));
  }
  const std::string_view tail = payload.substr(cuts.back() + 1);
  read.rest = launch([tail]() -> std::optional<UserSnapshot> {
    try {
      // The tail starts at an element's opening brace, and the head makes it a whole snapshot
      // carrying the last group of words and every other key.
      return run_reader(std::string(kWordsHead) + std::string(tail), SnapshotReader());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  });
  return read;
}

// hardware_concurrency may report 0; the clamp still gives 1, and start_split_read then declines
// because it needs at least two parts.
std::size_t reader_threads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4); }

}  // namespace detail

namespace {

// One element of the "words" array (throws on text that is not UTF-8).
std::string word_json(const UserWordEntry& w) {
  // ordered_json keeps insertion order, which makes "word" the first key, as kWordsBoundary
  // requires.
  ordered_json e;
  e["word"] = w.word;
  e["syllable_key"] = w.syllable_key;
  e["count"] = w.count;
  e["last_ts_ms"] = w.last_ts_ms;
  return e.dump();
}

}  // namespace

std::size_t word_json_bound(std::string_view word, std::string_view syllable_key) {
  // The largest values have the most digits, 10 for the count and 20 for the time, and the added 1
  // is the comma.
  UserWordEntry longest{std::string(word), std::string(syllable_key), UINT32_MAX, UINT64_MAX, 0};
  return word_json(longest).size() + 1;
}

// The keys are written in the fixed order that start_split_read and the reader's required-key
// checks depend on; the reserve is only an estimate.
Result<std::string, DictError> snapshot_json(const UserSnapshot& s) {
  try {
    std::string out;
    out.reserve(64 + s.words.size() * 100 + s.bigrams.size() * 60 + s.english.size() * 60);
    out += "{\"words\":[";
    for (std::size_t i = 0; i < s.words.size(); ++i) {
      if (i > 0) out += ',';
      out += word_json(s.words[i]);
    }
    out += "],\"bigrams\":[";
    for (std::size_t i = 0; i < s.bigrams.size(); ++i) {
      const SnapshotBigram& b = s.bigrams[i];
      // Each bigram is written as a four-element array, the row shape BigramRow reads back.
      ordered_json row = ordered_json::array({b.prev, b.curr, b.count, b.last_ts_ms});
      if (i > 0) out += ',';
      out += row.dump();
    }
    out += "],\"suppressed\":";
    out += ordered_json(s.suppressed).dump();
    out += ",\"english\":[";
    for (std::size_t i = 0; i < s.english.size(); ++i) {
      const EnglishWordEntry& w = s.english[i];
      ordered_json e;
      e["word"] = w.word;
      e["count"] = w.count;
      e["last_ts_ms"] = w.last_ts_ms;
      if (i > 0) out += ',';
      out += e.dump();
    }
    out += "],\"last_op_seq\":";
    out += std::to_string(s.last_op_seq);
    out += '}';
    return out;
  } catch (const std::exception&) {
    // Any exception while serialising, such as text that is not UTF-8, is reported as
    // InvalidMagic.
    return make_err(DictError::invalid_magic());
  }
}

std::optional<UserSnapshot> parse_snapshot_json_sequential(std::string_view payload) {
  return run_reader(payload, SnapshotReader());
}

std::optional<UserSnapshot> parse_snapshot_json_split(std::string_view payload, std::size_t parts) {
  auto read = detail::start_split_read(payload, parts);
  if (!read) return parse_snapshot_json_sequential(payload);
  std::vector<std::optional<UserSnapshot>> groups;
  // Every future is waited on, even after a failure, so no task outlives this call.
  for (auto& f : read->words) groups.push_back(f.get());
  std::optional<UserSnapshot> rest = read->rest.get();
  bool all = rest.has_value();
  std::size_t total = rest ? rest->words.size() : 0;
  for (const auto& g : groups) {
    all = all && g.has_value();
    if (g) total += g->words.size();
  }
  // The sequential reader decides between nullopt and a snapshot.
  if (!all) return parse_snapshot_json_sequential(payload);  // the single reader decides
  std::vector<UserWordEntry> words;
  words.reserve(total);
  // The groups in order, then the tail's words, rebuild the original array order.
  for (auto& g : groups) std::move(g->words.begin(), g->words.end(), std::back_inserter(words));
  std::move(rest->words.begin(), rest->words.end(), std::back_inserter(words));
  rest->words = std::move(words);
  return rest;
}

std::optional<UserSnapshot> parse_snapshot_json(std::string_view payload) {
  // Below 1 MiB the payload is read on one thread.
  if (payload.size() < detail::kParallelBytes) return parse_snapshot_json_sequential(payload);
  return parse_snapshot_json_split(payload, detail::reader_threads());
}

}  // namespace user_lexicon

}  // namespace vorn
