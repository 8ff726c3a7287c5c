#include "dict/user_lexicon_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/checked.h"
#include "base/file.h"
#include "base/hash.h"
#include "base/text.h"
#include "dict/user_lexicon.h"

namespace vorn {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

DictError io_error(const std::error_code& ec) { return DictError::io(ec.message()); }
DictError io_error_errno() { return io_error(std::error_code(errno, std::generic_category())); }

// Builds a document from SAX events, refusing a key repeated within one
// object and nesting deeper than any stored record needs.
class StrictDomBuilder {
 public:
  static constexpr std::size_t kMaxDepth = 64;

  bool null() { return put(json(nullptr)); }
  bool boolean(bool v) { return put(json(v)); }
  bool number_integer(json::number_integer_t v) { return put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
  bool number_float(json::number_float_t v, const std::string&) { return put(json(v)); }
  bool string(std::string& v) { return put(json(std::move(v))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(std::string& k) {
    if (stack_.back()->contains(k)) return false;
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  json root;

 private:
  json* place(json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    return &(parent[key_] = std::move(v));
  }
  bool put(json v) {
    place(std::move(v));
    return true;
  }
  bool open(json v) {
    if (stack_.size() >= kMaxDepth) return false;
    stack_.push_back(place(std::move(v)));
    return true;
  }

  std::vector<json*> stack_;
  std::string key_;
};

std::optional<json> parse_strict(std::string_view text) {
  StrictDomBuilder builder;
  try {
    if (!json::sax_parse(text.data(), text.data() + text.size(), &builder)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::move(builder.root);
}

const json* member(const json& obj, const char* name) {
  auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

bool get_u64(const json& obj, const char* name, std::uint64_t& out) {
  const json* v = member(obj, name);
  if (!v || !v->is_number_unsigned()) return false;
  out = v->get<std::uint64_t>();
  return true;
}

bool get_string(const json& obj, const char* name, std::string& out) {
  const json* v = member(obj, name);
  if (!v || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

std::optional<WalOp> parse_op(const json& op) {
  if (!op.is_object() || op.size() != 1) return std::nullopt;
  const std::string& name = op.begin().key();
  const json& f = op.begin().value();
  if (!f.is_object()) return std::nullopt;
  if (name == "CommitWord") {
    wal_op::CommitWord v;
    if (!get_string(f, "word", v.word) || !get_string(f, "syllable_key", v.syllable_key) ||
        !get_u64(f, "ts_ms", v.ts_ms))
      return std::nullopt;
    return v;
  }
  if (name == "CommitBigram") {
    wal_op::CommitBigram v;
    if (!get_string(f, "prev", v.prev) || !get_string(f, "curr", v.curr) || !get_u64(f, "ts_ms", v.ts_ms))
      return std::nullopt;
    return v;
  }
  if (name == "CommitEnglish") {
    wal_op::CommitEnglish v;
    if (!get_string(f, "word", v.word) || !get_u64(f, "ts_ms", v.ts_ms)) return std::nullopt;
    return v;
  }
  if (name == "SuppressWord") {
    wal_op::SuppressWord v;
    if (!get_string(f, "word", v.word)) return std::nullopt;
    return v;
  }
  if (name == "ClearSuppress") {
    wal_op::ClearSuppress v;
    if (!get_string(f, "word", v.word)) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

struct OpJson {
  ordered_json operator()(const wal_op::CommitWord& v) const {
    ordered_json f;
    f["word"] = v.word;
    f["syllable_key"] = v.syllable_key;
    f["ts_ms"] = v.ts_ms;
    return ordered_json{{"CommitWord", std::move(f)}};
  }
  ordered_json operator()(const wal_op::CommitBigram& v) const {
    ordered_json f;
    f["prev"] = v.prev;
    f["curr"] = v.curr;
    f["ts_ms"] = v.ts_ms;
    return ordered_json{{"CommitBigram", std::move(f)}};
  }
  ordered_json operator()(const wal_op::CommitEnglish& v) const {
    ordered_json f;
    f["word"] = v.word;
    f["ts_ms"] = v.ts_ms;
    return ordered_json{{"CommitEnglish", std::move(f)}};
  }
  ordered_json operator()(const wal_op::SuppressWord& v) const {
    ordered_json f;
    f["word"] = v.word;
    return ordered_json{{"SuppressWord", std::move(f)}};
  }
  ordered_json operator()(const wal_op::ClearSuppress& v) const {
    ordered_json f;
    f["word"] = v.word;
    return ordered_json{{"ClearSuppress", std::move(f)}};
  }
};

// Reads a snapshot payload straight from the parser's events into a
// UserSnapshot, without building a document: the snapshot can hold a
// hundred thousand words and is read at every start.
class SnapshotReader {
 public:
  // `words_only`: the text is just an array of word objects (one part of a
  // "words" array read in parallel).
  explicit SnapshotReader(bool words_only = false)
      : ctx_(words_only ? Ctx::WordsOnly : Ctx::Start), words_only_(words_only) {}

  bool null() { return scalar(Kind::Other); }
  bool boolean(bool) { return scalar(Kind::Other); }
  bool number_integer(json::number_integer_t) { return scalar(Kind::Other); }
  bool number_unsigned(json::number_unsigned_t v) {
    number_ = v;
    return scalar(Kind::Unsigned);
  }
  bool number_float(json::number_float_t, const std::string&) { return scalar(Kind::Other); }
  bool string(std::string& v) {
    string_ = &v;
    return scalar(Kind::String);
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Kind::Object); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k);
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  bool complete() const { return ctx_ == Ctx::Done; }
  UserSnapshot snapshot;

 private:
  enum class Kind : std::uint8_t { Other, Unsigned, String, Object, Array };
  enum class Ctx : std::uint8_t { Start, WordsOnly, Root, Words, Word, Bigrams, BigramRow, Suppressed, English, EnglishWord, Done };
  // Keys, one bit each: the root's, then a word's, then an English word's.
  enum Field : unsigned {
    kWords = 1u << 0, kBigrams = 1u << 1, kSuppressed = 1u << 2, kEnglish = 1u << 3, kLastOpSeq = 1u << 4,
    kWord = 1u << 5, kSyllableKey = 1u << 6, kCount = 1u << 7, kLastTs = 1u << 8,
  };
  static constexpr unsigned kRootFields = kWords | kBigrams | kSuppressed | kEnglish | kLastOpSeq;
  static constexpr unsigned kWordFields = kWord | kSyllableKey | kCount | kLastTs;
  static constexpr unsigned kEnglishFields = kWord | kCount | kLastTs;

  bool scalar(Kind k) {
    if (skip_depth_ > 0) return true;
    if (skip_next_) {
      skip_next_ = false;
      return true;
    }
    return value(k);
  }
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
  unsigned root_seen_ = 0;
  unsigned seen_ = 0;   // keys seen in the current word object
  unsigned field_ = 0;  // the key whose value comes next
  unsigned row_index_ = 0;
  int skip_depth_ = 0;     // open containers inside a value being skipped
  bool skip_next_ = false; // the next value belongs to an unknown key
  std::uint64_t number_ = 0;
  std::string* string_ = nullptr;
  UserWordEntry word_;
  EnglishWordEntry english_;
  SnapshotBigram bigram_;
};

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
        case kWords: ctx_ = Ctx::Words; return k == Kind::Array;
        case kBigrams: ctx_ = Ctx::Bigrams; return k == Kind::Array;
        case kSuppressed: ctx_ = Ctx::Suppressed; return k == Kind::Array;
        case kEnglish: ctx_ = Ctx::English; return k == Kind::Array;
        case kLastOpSeq: return take_u64(k, snapshot.last_op_seq);
        default: return false;
      }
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

std::optional<UserSnapshot> run_reader(std::string_view text, SnapshotReader reader) {
  try {
    if (!json::sax_parse(text.data(), text.data() + text.size(), &reader)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!reader.complete()) return std::nullopt;
  return std::move(reader.snapshot);
}

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the root object's "words" array lies: its brackets and the commas
// between its elements. A quick scan that only follows strings and nesting;
// nullopt when the text is not shaped so (the whole reader then decides).
struct WordsArray {
  std::size_t open = 0;
  std::size_t close = 0;
  std::vector<std::size_t> commas;
};

std::optional<WordsArray> find_words_array(std::string_view p) {
  enum class State { None, AfterKey, AfterColon, Inside } state = State::None;
  WordsArray w;
  int depth = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '"') {  // a string: skip it, escapes included
      const std::size_t start = i + 1;
      for (++i; i < p.size() && p[i] != '"'; ++i)
        if (p[i] == '\\') ++i;
      if (i >= p.size()) return std::nullopt;
      if (state != State::Inside)
        state = depth == 1 && p.substr(start, i - start) == "words" ? State::AfterKey : State::None;
      continue;
    }
    if (json_space(c)) continue;
    switch (state) {
      case State::AfterKey:
        state = c == ':' ? State::AfterColon : State::None;
        continue;
      case State::AfterColon:
        if (c != '[') {
          state = State::None;
          break;
        }
        state = State::Inside;
        w.open = i;
        ++depth;
        continue;
      case State::Inside:
        if (depth == 2 && c == ',') w.commas.push_back(i);
        if (depth == 2 && c == ']') {
          w.close = i;
          return w;
        }
        break;
      case State::None:
        break;
    }
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && --depth < 0) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

namespace user_lexicon {


std::optional<std::string> wal_record_json(const WalRecord& record) {
  try {
    ordered_json j;
    j["seq"] = record.seq;
    j["op"] = std::visit(OpJson{}, record.op);
    return j.dump();
  } catch (const std::exception&) {  // invalid UTF-8 in a text, or no memory
    return std::nullopt;
  }
}

std::optional<WalRecord> parse_wal_record_json(std::string_view payload) {
  auto doc = parse_strict(payload);
  if (!doc || !doc->is_object()) return std::nullopt;
  WalRecord record;
  if (!get_u64(*doc, "seq", record.seq)) return std::nullopt;
  const json* op = member(*doc, "op");
  if (!op) return std::nullopt;
  auto parsed = parse_op(*op);
  if (!parsed) return std::nullopt;
  record.op = std::move(*parsed);
  return record;
}

std::optional<std::string> encode_wal_record(const WalRecord& record) {
  const auto payload = wal_record_json(record);
  if (!payload) return std::nullopt;
  const auto length = checked_cast<std::uint32_t>(payload->size());
  if (!length) return std::nullopt;
  std::string out;
  out.reserve(kWalHeaderSize + payload->size());
  out.append(kWalMagic);
  put_u32(out, *length);
  put_u32(out, hash::crc32(*payload));
  out += *payload;
  return out;
}

WalScan scan_wal(std::string_view bytes) {
  WalScan scan;
  std::uint64_t pos = 0;
  const std::uint64_t size = bytes.size();
  while (size - pos >= kWalHeaderSize) {
    const auto at = static_cast<std::size_t>(pos);
    if (bytes.substr(at, 4) != kWalMagic) break;
    const std::uint64_t length = get_u32(bytes, at + 4);
    const std::uint32_t crc = get_u32(bytes, at + 8);
    const std::uint64_t end = pos + kWalHeaderSize + length;
    if (end > size) break;  // torn last record
    const std::string_view payload = bytes.substr(at + kWalHeaderSize, static_cast<std::size_t>(length));
    if (hash::crc32(payload) != crc) break;
    scan.records.push_back(parse_wal_record_json(payload));
    pos = end;
    scan.valid_bytes = end;
  }
  return scan;
}

Result<std::string, DictError> snapshot_json(const UserSnapshot& s) {
  try {
    std::string out;
    out.reserve(64 + s.words.size() * 100 + s.bigrams.size() * 60 + s.english.size() * 60);
    out += "{\"words\":[";
    for (std::size_t i = 0; i < s.words.size(); ++i) {
      const UserWordEntry& w = s.words[i];
      ordered_json e;
      e["word"] = w.word;
      e["syllable_key"] = w.syllable_key;
      e["count"] = w.count;
      e["last_ts_ms"] = w.last_ts_ms;
      if (i > 0) out += ',';
      out += e.dump();
    }
    out += "],\"bigrams\":[";
    for (std::size_t i = 0; i < s.bigrams.size(); ++i) {
      const SnapshotBigram& b = s.bigrams[i];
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
    return make_err(DictError::invalid_magic());
  }
}

std::optional<UserSnapshot> parse_snapshot_json_sequential(std::string_view payload) {
  return run_reader(payload, SnapshotReader());
}

std::optional<UserSnapshot> parse_snapshot_json_split(std::string_view payload, std::size_t parts) {
  const auto found = find_words_array(payload);
  if (!found || parts < 2) return parse_snapshot_json_sequential(payload);
  const std::size_t elements = found->commas.size() + 1;
  parts = std::min(parts, elements / 2);  // every part holds two elements or more
  if (parts < 2) return parse_snapshot_json_sequential(payload);

  // Part j holds elements [first(j), first(j + 1)); its text runs from the
  // start of its first element to the end of its last.
  auto first = [&](std::size_t j) { return elements * j / parts; };
  auto begin_of = [&](std::size_t e) { return e == 0 ? found->open + 1 : found->commas[e - 1] + 1; };
  auto end_of = [&](std::size_t e) { return e + 1 == elements ? found->close : found->commas[e]; };
  auto part_text = [&](std::size_t j) {
    const std::size_t b = begin_of(first(j));
    return "[" + std::string(payload.substr(b, end_of(first(j + 1) - 1) - b)) + "]";
  };
  auto read_part = [&](std::size_t j) -> std::optional<UserSnapshot> {
    try {
      return run_reader(part_text(j), SnapshotReader(/*words_only=*/true));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };

  std::vector<std::optional<UserSnapshot>> results(parts);
  std::vector<std::thread> threads;
  try {
    for (std::size_t j = 1; j < parts; ++j) threads.emplace_back([&, j] { results[j] = read_part(j); });
  } catch (const std::exception&) {  // no thread: read the rest here
  }
  for (std::size_t j = threads.size() + 1; j < parts; ++j) results[j] = read_part(j);
  results[0] = read_part(0);
  // Everything but the words, with an empty "words" array in their place.
  std::optional<UserSnapshot> rest;
  try {
    rest = run_reader(std::string(payload.substr(0, found->open + 1)) + std::string(payload.substr(found->close)),
                      SnapshotReader());
  } catch (const std::exception&) {
  }
  for (auto& t : threads) t.join();

  if (!rest) return std::nullopt;
  std::size_t total = 0;
  for (const auto& r : results) {
    if (!r) return std::nullopt;
    total += r->words.size();
  }
  rest->words.reserve(total);
  for (auto& r : results) std::move(r->words.begin(), r->words.end(), std::back_inserter(rest->words));
  return rest;
}

std::optional<UserSnapshot> parse_snapshot_json(std::string_view payload) {
  constexpr std::size_t kParallelBytes = 1 << 20;
  if (payload.size() < kParallelBytes) return parse_snapshot_json_sequential(payload);
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  return parse_snapshot_json_split(payload, threads);
}

Result<std::string, DictError> encode_snapshot(const UserSnapshot& snapshot) {
  auto payload = snapshot_json(snapshot);
  if (!payload) return make_err(payload.error());
  std::string out;
  out.reserve(kSnapshotHeaderSize + payload->size());
  out.append(kSnapshotMagic);
  put_u32(out, kSnapshotVersion);
  put_u32(out, hash::crc32(*payload));
  out += *payload;
  return out;
}

Result<UserSnapshot, DictError> decode_snapshot(std::string_view bytes) {
  if (bytes.size() < kSnapshotHeaderSize || bytes.substr(0, kSnapshotMagic.size()) != kSnapshotMagic)
    return make_err(DictError::invalid_magic());
  const std::string_view payload = bytes.substr(kSnapshotHeaderSize);
  if (hash::crc32(payload) != get_u32(bytes, 12)) return make_err(DictError::checksum_mismatch());
  auto snapshot = parse_snapshot_json(payload);
  if (!snapshot) return make_err(DictError::invalid_magic());
  return std::move(*snapshot);
}

Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot) {
  auto bytes = encode_snapshot(snapshot);
  if (!bytes) return make_err(bytes.error());
  if (auto ec = file::write_atomic(dir / kSnapshotFile, dir / kSnapshotTmpFile, *bytes, /*durable=*/true))
    return make_err(io_error(ec));
  return Ok{};
}

}  // namespace user_lexicon

// ---- The lexicon's own files ----

std::optional<std::filesystem::path> UserLexicon::file_path(std::string_view name) const {
  if (!base_dir_) return std::nullopt;
  return *base_dir_ / name;
}

void UserLexicon::note_unlogged_op() {
  pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  memory_ahead_of_disk_ = true;
}

Status<DictError> UserLexicon::open_wal() {
  const std::filesystem::path path = *file_path(user_lexicon::kWalFile);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return make_err(io_error_errno());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    DictError e = io_error_errno();
    ::close(fd);
    return make_err(std::move(e));
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  // Cut a damaged tail (never extend: a shorter file has no such tail).
  if (wal_cut_to_ && *wal_cut_to_ < size) {
    const auto cut = checked_cast<off_t>(*wal_cut_to_);
    if (!cut || ::ftruncate(fd, *cut) != 0) {
      DictError e = cut ? io_error_errno() : DictError::io("log offset out of range");
      ::close(fd);
      return make_err(std::move(e));
    }
    size = *wal_cut_to_;
  }
  wal_cut_to_.reset();
  wal_fd_ = fd;
  wal_end_ = size;
  return Ok{};
}

void UserLexicon::close_wal(bool sync) {
  if (wal_fd_ >= 0) {
    if (sync && unsynced_records_ > 0) (void)::fsync(wal_fd_);
    ::close(wal_fd_);
    wal_fd_ = -1;
  }
  unsynced_records_ = 0;
}

Status<DictError> UserLexicon::append_wal(const WalOp& op) {
  if (!base_dir_) return Ok{};
  last_seq_ = saturating_add<std::uint64_t>(last_seq_, 1);
  const auto encoded = user_lexicon::encode_wal_record(WalRecord{last_seq_, op});
  if (!encoded) {
    note_unlogged_op();
    return make_err(DictError::invalid_utf8());
  }
  const std::string& record = *encoded;
  if (wal_fd_ < 0) {
    if (auto st = open_wal(); !st) {
      note_unlogged_op();
      return st;
    }
  }
  if (auto ec = file::write_all(wal_fd_, record)) {
    // Take back whatever part of the record reached the file; if even that
    // fails, cut it when the log is next opened.
    const auto end = checked_cast<off_t>(wal_end_);
    if (!end || ::ftruncate(wal_fd_, *end) != 0) {
      wal_cut_to_ = wal_end_;
      close_wal(false);
    }
    note_unlogged_op();
    return make_err(io_error(ec));
  }
  wal_end_ += record.size();
  pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  wal_bytes_ = saturating_add<std::uint64_t>(wal_bytes_, record.size());
  unsynced_records_ = saturating_add<std::uint64_t>(unsynced_records_, 1);
  return Ok{};
}

WalReplay UserLexicon::replay_wal_bytes(std::string_view bytes, std::uint64_t after_seq) {
  WalReplay out;
  out.file_bytes = bytes.size();
  user_lexicon::WalScan scan = user_lexicon::scan_wal(bytes);
  out.valid_bytes = scan.valid_bytes;
  for (auto& record : scan.records) {
    if (!record || (record->seq >= 1 && record->seq <= after_seq)) {
      ++out.skipped;
      continue;
    }
    last_seq_ = std::max(last_seq_, record->seq);
    std::visit(
        [this](auto& op) {
          using T = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<T, wal_op::CommitWord>) {
            apply_commit_word(op.word, op.syllable_key, op.ts_ms);
          } else if constexpr (std::is_same_v<T, wal_op::CommitBigram>) {
            apply_commit_bigram(op.prev, op.curr, op.ts_ms);
          } else if constexpr (std::is_same_v<T, wal_op::CommitEnglish>) {
            apply_commit_english(op.word, text::ascii_lower(op.word), op.ts_ms);
          } else if constexpr (std::is_same_v<T, wal_op::SuppressWord>) {
            apply_suppress(op.word);
          } else {
            apply_clear_suppress(op.word);
          }
        },
        record->op);
    pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
    ++out.applied;
  }
  return out;
}

Result<WalReplay, DictError> UserLexicon::replay_wal(const std::filesystem::path& path, std::uint64_t after_seq) {
  auto bytes = file::read_file(path);
  if (!bytes) return make_err(io_error(bytes.error()));
  WalReplay r = replay_wal_bytes(*bytes, after_seq);
  // Appending to the live log must not land behind damage that stops replay.
  if (auto live = file_path(user_lexicon::kWalFile)) {
    std::error_code ec;
    if (std::filesystem::equivalent(path, *live, ec) && !ec) {
      if (r.valid_bytes < r.file_bytes)
        wal_cut_to_ = r.valid_bytes;
      else
        wal_cut_to_.reset();
    }
  }
  return r;
}

UserSnapshot UserLexicon::to_snapshot(std::uint64_t last_op_seq) const {
  UserSnapshot s;
  s.last_op_seq = last_op_seq;
  s.words.reserve(words_count_);
  for (const auto& [key, list] : words_)
    for (const LearnedWord* n = list.head; n; n = n->next)
      s.words.push_back({n->word, key, n->count, n->last_ts_ms, n->last_clock});
  s.bigrams.reserve(bigrams_.size());
  for (const auto& [k, b] : bigrams_) s.bigrams.push_back({k.prev, k.curr, b.count, b.last_ts_ms});
  s.suppressed.assign(suppressed_.begin(), suppressed_.end());
  s.english.reserve(english_.size());
  for (const auto& [k, e] : english_) s.english.push_back(e);
  // Oldest first, in order of use: the order a load files them in, so that
  // reading is sequential and equal times keep their order of use.
  auto by_use = [](const auto& a, const auto& b) {
    return std::tie(a.last_ts_ms, a.last_clock) < std::tie(b.last_ts_ms, b.last_clock);
  };
  std::sort(s.words.begin(), s.words.end(), by_use);
  std::sort(s.english.begin(), s.english.end(), by_use);
  return s;
}

Status<DictError> UserLexicon::load_snapshot(const std::filesystem::path& path) {
  auto bytes = file::read_file(path);
  if (!bytes) return make_err(io_error(bytes.error()));
  return load_snapshot_bytes(*bytes);
}

Status<DictError> UserLexicon::load_snapshot_bytes(std::string_view bytes) {
  auto decoded = user_lexicon::decode_snapshot(bytes);
  if (!decoded) return make_err(decoded.error());
  UserSnapshot& s = *decoded;
  last_seq_ = std::max(last_seq_, s.last_op_seq);
  snapshot_seq_ = s.last_op_seq;

  // Oldest first (ties in file order), so that the newest gets the highest clock.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order;  // (time, file position)
  order.reserve(s.words.size());
  for (std::size_t i = 0; i < s.words.size(); ++i)
    order.emplace_back(s.words[i].last_ts_ms, static_cast<std::uint32_t>(i));
  std::sort(order.begin(), order.end());
  words_.reserve(words_.size() + s.words.size());
  for (const auto& [ts, i] : order) {
    UserWordEntry& w = s.words[i];
    total_commits_ = saturating_add<std::uint64_t>(total_commits_, w.count);
    commit_clock_ = saturating_add<std::uint64_t>(commit_clock_, 1);
    auto list = words_.try_emplace(std::move(w.syllable_key)).first;
    LearnedWord* first = find_in(list->second, w.word);
    LearnedWord* node = add_learned(list, std::move(w.word));
    node->count = w.count;
    node->last_ts_ms = w.last_ts_ms;
    node->last_clock = commit_clock_;
    index_initials(first ? *first : *node, w.count, w.last_ts_ms, commit_clock_);
  }

  bigrams_.reserve(bigrams_.size() + s.bigrams.size());
  for (SnapshotBigram& b : s.bigrams)
    bigrams_.insert_or_assign(BigramKey{std::move(b.prev), std::move(b.curr)}, UserBigramEntry{b.count, b.last_ts_ms});
  for (std::string& t : s.suppressed) suppressed_.insert(std::move(t));

  std::stable_sort(s.english.begin(), s.english.end(),
                   [](const EnglishWordEntry& a, const EnglishWordEntry& b) { return a.last_ts_ms < b.last_ts_ms; });
  for (EnglishWordEntry& e : s.english) {
    total_commits_ = saturating_add<std::uint64_t>(total_commits_, e.count);
    commit_clock_ = saturating_add<std::uint64_t>(commit_clock_, 1);
    e.last_clock = commit_clock_;
    std::string key = text::ascii_lower(e.word);
    english_.insert_or_assign(std::move(key), std::move(e));
  }
  return Ok{};
}

}  // namespace vorn
