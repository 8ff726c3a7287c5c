// The stored forms: log records, snapshots, strict JSON, replay and load,
// and damage at every byte of both files.
#include "dict/user_lexicon_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "base/hash.h"
#include "dict/log_format.h"
#include "dict/snapshot_codec.h"
#include "dict/snapshot_format.h"
#include "dict/user_lexicon.h"
#include "user_lexicon_test_util.h"

namespace vorn {
namespace {

using testing::canonical;
using testing::state_of;
using testing::syl;
using testing::TempDir;

// Base time in milliseconds; records here stamp their times at small offsets from it (commit_word
// uses kT0 + seq), so ordering by time follows those offsets.
constexpr std::uint64_t kT0 = 1700000000000;

// Writes v as four bytes, least significant first; for example 1 becomes the bytes 01 00 00 00.
// Both header helpers below use it for their length, version and checksum fields.
std::string le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return s;
}

// A framed record around any payload, with a correct checksum.
std::string frame(std::string_view payload) {
  // Header of 12 bytes: magic at 0–3, payload length at 4–7, CRC32 of the payload at 8–11, then
  // the payload itself. Building frames by hand lets the tests make records whose JSON the encoder
  // would never write.
  return std::string("VWAL") + le32(static_cast<std::uint32_t>(payload.size())) + le32(hash::crc32(payload)) +
         std::string(payload);
}

// The encoder's result is dereferenced without a check, so callers pass only text the encoder
// accepts; a lone 0xFF byte, for one, makes it return nothing.
std::string record(std::uint64_t seq, WalOp op) { return *user_lexicon::encode_wal_record(WalRecord{seq, std::move(op)}); }

std::string commit_word(std::uint64_t seq, std::string word) {
  // Every record gets syllable key "ni" and the time kT0 + seq, so two records made from different
  // sequence numbers never share a time.
  return record(seq, wal_op::CommitWord{std::move(word), "ni", kT0 + seq});
}

// A snapshot file around any payload, with a correct checksum.
std::string snapshot_file(std::string_view payload, std::uint32_t version = 1) {
  // Header of 16 bytes: 8-byte magic, version at 8–11, CRC32 of the payload alone at 12–15. The
  // checksum is always right, so only the JSON parser decides whether a payload is accepted.
  return std::string("VNUSER01") + le32(version) + le32(hash::crc32(payload)) + std::string(payload);
}

// ---- Log records ----

TEST(UserLexiconWal, RecordJsonHasFixedKeyOrder) {
  struct Case {
    WalRecord record;
    std::string json;
  } cases[] = {
      {{7, wal_op::CommitWord{"你好", "ni hao", 123}},
       R"({"seq":7,"op":{"CommitWord":{"word":"你好","syllable_key":"ni hao","ts_ms":123}}})"},
      {{8, wal_op::CommitBigram{"你好", "世界", 18446744073709551615ull}},
       R"({"seq":8,"op":{"CommitBigram":{"prev":"你好","curr":"世界","ts_ms":18446744073709551615}}})"},
      {{9, wal_op::CommitEnglish{"Hello", 5}}, R"({"seq":9,"op":{"CommitEnglish":{"word":"Hello","ts_ms":5}}})"},
      {{10, wal_op::SuppressWord{"a\"b\\c\n\x01"}},
       R"({"seq":10,"op":{"SuppressWord":{"word":"a\"b\\c\n\u0001"}}})"},
      {{11, wal_op::ClearSuppress{"x"}}, R"({"seq":11,"op":{"ClearSuppress":{"word":"x"}}})"},
  };
  // Each case is checked three ways: the exact JSON text, a parse back to an equal record, and the
  // framed bytes equal to frame() of that same JSON.
  for (const auto& c : cases) {
    EXPECT_EQ(user_lexicon::wal_record_json(c.record), c.json);
    EXPECT_EQ(user_lexicon::parse_wal_record_json(c.json), c.record) << c.json;
    EXPECT_EQ(user_lexicon::encode_wal_record(c.record), frame(c.json));
  }
  // 0xFF alone is not valid UTF-8; the encoder returns nothing rather than write a record the
  // strict parser would refuse.
  EXPECT_FALSE(user_lexicon::encode_wal_record({1, wal_op::SuppressWord{"\xFF"}}));
}

TEST(UserLexiconWal, StrictRecordParsing) {
  // A complete CommitWord body, so each case below changes exactly one thing against a known-good
  // record.
  const std::string ok_fields = R"("word":"w","syllable_key":"ni","ts_ms":1)";
  struct Case {
    std::string json;
    bool valid;
  } cases[] = {
      {R"({"op":{"CommitWord":{)" + ok_fields + R"(}},"seq":1})", true},  // any key order
      {R"({"seq":1,"extra":[1,{"a":null}],"op":{"CommitWord":{"more":2.5,)" + ok_fields + "}}}", true},
      {R"({"seq":0,"op":{"SuppressWord":{"word":""}}})", true},
      {R"({"seq":18446744073709551615,"op":{"SuppressWord":{"word":"x"}}})", true},
      {R"({"seq":1,"seq":2,"op":{"SuppressWord":{"word":"x"}}})", false},          // repeated key
      {R"({"seq":1,"op":{"SuppressWord":{"word":"x","word":"y"}}})", false},      // repeated inner key
      {R"({"op":{"SuppressWord":{"word":"x"}}})", false},                         // missing seq
      {R"({"seq":1})", false},                                                    // missing op
      {R"({"seq":1,"op":{"CommitWord":{"word":"w","syllable_key":"ni"}}})", false},  // missing ts_ms
      {R"({"seq":1.0,"op":{"SuppressWord":{"word":"x"}}})", false},               // float
      {R"({"seq":1e2,"op":{"SuppressWord":{"word":"x"}}})", false},
      {R"({"seq":-1,"op":{"SuppressWord":{"word":"x"}}})", false},                // negative
      {R"({"seq":-0,"op":{"SuppressWord":{"word":"x"}}})", false},
      {R"({"seq":18446744073709551616,"op":{"SuppressWord":{"word":"x"}}})", false},  // beyond u64
      {R"({"seq":"1","op":{"SuppressWord":{"word":"x"}}})", false},
      {R"({"seq":1,"op":{"SuppressWord":{"word":1}}})", false},
      {R"({"seq":1,"op":{"CommitEnglish":{"word":"x","ts_ms":true}}})", false},
      {R"({"seq":1,"op":{"Unknown":{"word":"x"}}})", false},
      {R"({"seq":1,"op":{"SuppressWord":{"word":"x"},"ClearSuppress":{"word":"x"}}})", false},
      {R"({"seq":1,"op":{}})", false},
      {R"({"seq":1,"op":"SuppressWord"})", false},
      {R"({"seq":1,"op":{"SuppressWord":["x"]}})", false},
      {R"({"seq":1,"op":{"SuppressWord":{"word":"x"}}} )", true},  // trailing white space is JSON
      {R"({"seq":1,"op":{"SuppressWord":{"word":"x"}}}x)", false},
      {R"({"seq":1,"op":{"SuppressWord":{"word":"x"}}})" + std::string("\0x", 2), false},  // NUL then text
      {R"([1,2])", false},
      {"", false},
      {"{\"seq\":1,\"op\":{\"SuppressWord\":{\"word\":\"\xC3\"}}}", false},  // invalid UTF-8
      {R"({"seq":1,"op":{"SuppressWord":{"word":"\uD800"}}})", false},     // lone surrogate
      {std::string(100000, '[') + std::string(100000, ']'), false},          // deep nesting
  };
  // Only acceptance is compared. The message is cut to 120 characters because the nesting case
  // alone is 200000 bytes long.
  for (const auto& c : cases)
    EXPECT_EQ(user_lexicon::parse_wal_record_json(c.json).has_value(), c.valid) << c.json.substr(0, 120);
}

// A damaged record is passed over to the next intact one (a record whose
// magic alone is damaged is kept: its checksum holds); damage that runs to
// the end is a tail, and the scan ends there.
TEST(UserLexiconWal, ScanReadsPastDamageAndSkipsBadJson) {
  const std::string a = commit_word(1, "甲");
  const std::string b = commit_word(2, "乙");
  const std::string c = commit_word(3, "丙");
  std::string bad_crc = b;
  // Byte 8 is the lowest byte of the CRC field, so the frame still parses but its checksum no
  // longer matches its payload.
  bad_crc[8] ^= 1;
  std::string bad_payload = b;
  // Three bytes from the end falls on the first of the three closing braces; XOR 0x20 turns '}'
  // into ']', which the checksum catches.
  bad_payload[b.size() - 3] ^= 0x20;
  // A well-formed frame with a correct checksum whose op name is not known: the case below shows
  // it skipped without counting as damage.
  const std::string unknown = frame(R"({"seq":4,"op":{"Rename":{"word":"x"}}})");
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> applied;
    // Offset where the scan stopped. It includes damage read past but not a damaged tail: "bytes
    // between records" counts all 7 stray bytes, while "torn last record" stops at the end of b.
    std::uint64_t valid_bytes;
    std::uint64_t damaged_spans;
    // Bytes thrown away. A record whose magic alone is damaged is still applied, so it adds a span
    // but zero bytes; "xyz" plus a lone "VWAL" give 2 spans and 3 + 4 = 7 bytes.
    std::uint64_t damaged_bytes;
  } cases[] = {
      {"clean", a + b + c, {"甲", "乙", "丙"}, (a + b + c).size(), 0, 0},
      {"torn last record", a + b + c.substr(0, c.size() - 1), {"甲", "乙"}, (a + b).size(), 0, 0},
      {"short header", a + "VWA", {"甲"}, a.size(), 0, 0},
      {"bad checksum", a + bad_crc + c, {"甲", "丙"}, (a + b + c).size(), 1, b.size()},
      {"bad payload", a + bad_payload + c, {"甲", "丙"}, (a + b + c).size(), 1, b.size()},
      {"bad magic", a + "XWAL" + b.substr(4) + c, {"甲", "乙", "丙"}, (a + b + c).size(), 1, 0},
      {"bytes between records", a + "xyz" + b + "VWAL" + c, {"甲", "乙", "丙"}, (a + b + c).size() + 7, 2, 7},
      {"damaged first and last", bad_crc + a + c.substr(1), {"甲"}, (b + a).size(), 1, b.size()},
      {"unknown variant skipped", a + unknown + c, {"甲", "丙"}, (a + unknown + c).size(), 0, 0},
      {"length past end", a + "VWAL" + le32(0xFFFFFFFFu) + le32(0) + "{}", {"甲"}, a.size(), 0, 0},
      {"empty", "", {}, 0, 0, 0},
  };
  for (const auto& cs : cases) {
    UserLexicon lex;
    // Every case replays from sequence 0 into a fresh lexicon, so the words in its snapshot are
    // exactly the records that were applied.
    WalReplay r = lex.replay_wal_bytes(cs.log, 0);
    std::vector<std::string> applied;
    for (const auto& w : lex.to_snapshot(0).words) applied.push_back(w.word);
    // Both sides are sorted: this test checks which records were applied, not the order in which
    // they were.
    std::sort(applied.begin(), applied.end());
    std::vector<std::string> expected = cs.applied;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(applied, expected) << cs.name;
    EXPECT_EQ(r.valid_bytes, cs.valid_bytes) << cs.name;
    EXPECT_EQ(r.applied, cs.applied.size()) << cs.name;
    // The test requires one pending operation per applied record, and none for skipped, unknown or
    // damaged records.
    EXPECT_EQ(lex.pending_ops(), cs.applied.size()) << cs.name;
    EXPECT_EQ(r.damaged_spans, cs.damaged_spans) << cs.name;
    EXPECT_EQ(r.damaged_bytes, cs.damaged_bytes) << cs.name;
  }
}

TEST(UserLexiconWal, ReplayAppliesEveryOperation) {
  // One record of each of the five op kinds; the last one undoes the suppression set by record 5.
  std::string log = record(1, wal_op::CommitWord{"你好", "ni hao", kT0}) +
                    record(2, wal_op::CommitBigram{"^", "你好", kT0}) +
                    record(3, wal_op::CommitEnglish{"Hello", kT0}) +
                    record(4, wal_op::SuppressWord{"坏"}) + record(5, wal_op::SuppressWord{"也坏"}) +
                    record(6, wal_op::ClearSuppress{"也坏"});
  UserLexicon lex;
  lex.replay_wal_bytes(log, 0);
  EXPECT_EQ(lex.word_entry("你好", "ni hao")->count, 1u);
  EXPECT_EQ(lex.bigram_entry("^", "你好")->count, 1u);
  // Looked up as "hello", yet the entry keeps "Hello" as written: the test expects English lookup
  // to ignore case while storing the committed form.
  EXPECT_EQ(lex.english_entry("hello")->word, "Hello");
  EXPECT_TRUE(lex.is_suppressed("坏"));
  EXPECT_FALSE(lex.is_suppressed("也坏"));
  EXPECT_EQ(lex.last_seq(), 6u);
  // Only CommitWord and CommitEnglish count here, giving 2; the bigram and suppression records
  // move neither the commit total nor the clock.
  EXPECT_EQ(lex.total_commits(), 2u);
  EXPECT_EQ(lex.commit_clock(), 2u);
  EXPECT_EQ(lex.wal_bytes(), 0u);  // replay does not count log bytes
}

TEST(UserLexiconWal, SequenceFilter) {
  const std::string log = commit_word(3, "三") + commit_word(4, "四") + commit_word(0, "零");
  struct Case {
    std::uint64_t after;
    std::vector<std::string> applied;
  } cases[] = {{0, {"三", "四", "零"}}, {3, {"四", "零"}}, {4, {"零"}}, {99, {"零"}}};
  for (const auto& c : cases) {
    UserLexicon lex;
    // Records whose seq is above `after` are applied, and seq 0 is applied whatever the filter:
    // after 99, only 零 remains.
    lex.replay_wal_bytes(log, c.after);
    std::vector<std::string> got;
    for (const auto& w : lex.to_snapshot(0).words) got.push_back(w.word);
    EXPECT_THAT(got, ::testing::UnorderedElementsAreArray(c.applied)) << c.after;
    EXPECT_EQ(lex.pending_ops(), c.applied.size());
    // last_seq follows only the records actually applied: after 4, only the seq-0 record 零 is
    // applied, so last_seq stays 0 and not 4.
    EXPECT_EQ(lex.last_seq(), c.after == 0 ? 4u : (c.after == 3 ? 4u : 0u));
  }
}

// ---- Snapshots ----

UserSnapshot sample_snapshot() {
  UserSnapshot s;
  // Edge values: 4294967295 is the largest 32-bit count and 行 has time 0. The fifth field of every
  // entry is left 0.
  s.words = {{"你好", "ni hao", 3, kT0, 0}, {"世界", "shi jie", 1, kT0 + 1, 0}, {"行", "hang", 4294967295u, 0, 0}};
  s.bigrams = {{"你好", "世界", 2, kT0 + 1}};
  s.suppressed = {"坏"};
  s.english = {{"Hello", 2, kT0 + 2, 0}};
  s.last_op_seq = 42;
  return s;
}

TEST(UserLexiconSnapshot, JsonHasFixedKeyOrderAndRoundTrips) {
  UserSnapshot s;
  s.words = {{"你好", "ni hao", 3, 5, 0}};
  s.bigrams = {{"你好", "世界", 2, 6}};
  s.suppressed = {"坏"};
  s.english = {{"Hello", 2, 7, 0}};
  s.last_op_seq = 42;
  // Words are written as objects with four keys in a fixed order; bigrams are written as arrays of
  // previous, current, count and time. The fifth field does not appear in the output.
  EXPECT_EQ(*user_lexicon::snapshot_json(s),
            R"({"words":[{"word":"你好","syllable_key":"ni hao","count":3,"last_ts_ms":5}],)"
            R"("bigrams":[["你好","世界",2,6]],"suppressed":["坏"],)"
            R"("english":[{"word":"Hello","count":2,"last_ts_ms":7}],"last_op_seq":42})");
  // An empty snapshot still writes all five keys, with empty lists and a sequence of 0.
  EXPECT_EQ(*user_lexicon::snapshot_json(UserSnapshot{}),
            R"({"words":[],"bigrams":[],"suppressed":[],"english":[],"last_op_seq":0})");

  const std::string file = *user_lexicon::encode_snapshot(sample_snapshot());
  EXPECT_EQ(file.substr(0, 8), "VNUSER01");
  EXPECT_EQ(file.substr(8, 4), le32(1));
  // The stored CRC covers only the payload from offset 16 on, not the magic or the version.
  EXPECT_EQ(file.substr(12, 4), le32(hash::crc32(std::string_view(file).substr(16))));
  EXPECT_EQ(*user_lexicon::decode_snapshot(file), sample_snapshot());
}

TEST(UserLexiconSnapshot, StrictPayloadParsing) {
  // The four other keys, all valid, so with_words varies only the words list.
  const std::string rest = R"("bigrams":[],"suppressed":[],"english":[],"last_op_seq":1)";
  auto with_words = [&](const std::string& words) { return "{\"words\":[" + words + "]," + rest + "}"; };
  const std::string w = R"("word":"a","syllable_key":"ni","count":1,"last_ts_ms":2)";
  struct Case {
    std::string json;
    bool valid;
  } cases[] = {
      {with_words("{" + w + "}"), true},
      {with_words(R"({"last_ts_ms":2,"count":1,"syllable_key":"ni","word":"a"})"), true},
      {with_words("{" + w + R"(,"extra":{"k":[1,{"x":[]}]}})"), true},  // unknown key skipped
      {R"({"x":{"words":5},"words":[],)" + rest + "}", true},             // unknown root key
      {with_words(R"({"word":"a","syllable_key":"ni","count":4294967295,"last_ts_ms":2})"), true},
      {with_words(R"({"word":"a","syllable_key":"ni","count":4294967296,"last_ts_ms":2})"), false},
      {with_words(R"({"word":"a","syllable_key":"ni","count":1.0,"last_ts_ms":2})"), false},
      {with_words(R"({"word":"a","syllable_key":"ni","count":-1,"last_ts_ms":2})"), false},
      {with_words(R"({"word":"a","syllable_key":"ni","count":1})"), false},                   // missing key
      {with_words("{" + w + R"(,"word":"b"})"), false},                                        // repeated key
      {with_words(R"({"word":"a","syllable_key":7,"count":1,"last_ts_ms":2})"), false},
      {with_words("[]"), false},
      {with_words("null"), false},
      {R"({"words":[],"words":[],)" + rest + "}", false},
      {R"({"words":[],"bigrams":[],"suppressed":[],"english":[]})", false},  // missing last_op_seq
      {R"({"words":[],"bigrams":[],"suppressed":[],"english":[],"last_op_seq":-5})", false},
      {R"({"words":[],"bigrams":[["a","b",1,2]],"suppressed":["x"],"english":[],"last_op_seq":0})", true},
      {R"({"words":[],"bigrams":[["a","b",1]],"suppressed":[],"english":[],"last_op_seq":0})", false},
      {R"({"words":[],"bigrams":[["a","b",1,2,3]],"suppressed":[],"english":[],"last_op_seq":0})", false},
      {R"({"words":[],"bigrams":[["a","b",4294967296,2]],"suppressed":[],"english":[],"last_op_seq":0})", false},
      {R"({"words":[],"bigrams":[[1,"b",1,2]],"suppressed":[],"english":[],"last_op_seq":0})", false},
      {R"({"words":[],"bigrams":[],"suppressed":[1],"english":[],"last_op_seq":0})", false},
      {R"({"words":[],"bigrams":[],"suppressed":[],"english":[{"word":"a","count":1,"last_ts_ms":2}],"last_op_seq":0})",
       true},
      {R"({"words":[],"bigrams":[],"suppressed":[],"english":[{"word":"a","count":1}],"last_op_seq":0})", false},
      {R"({"words":[],"bigrams":[],"suppressed":[],"english":[{"word":"a","syllable_key":"x","count":1,"last_ts_ms":2}],"last_op_seq":0})",
       true},  // not an English field: ignored
      {R"({"words":{},"bigrams":[],"suppressed":[],"english":[],"last_op_seq":0})", false},
      {R"([])", false},
      {R"({"words":[],"bigrams":[],"suppressed":[],"english":[],"last_op_seq":0} {})", false},
      {"", false},
  };
  // Each payload is checked twice: by the parser alone, and loaded as a whole file with a correct
  // checksum, where any refused payload must come back as invalid_magic.
  for (const auto& c : cases) {
    EXPECT_EQ(user_lexicon::parse_snapshot_json(c.json).has_value(), c.valid) << c.json;
    // Through the whole file and a lexicon: an invalid payload is "bad magic or version".
    UserLexicon lex;
    auto st = lex.load_snapshot_bytes(snapshot_file(c.json));
    EXPECT_EQ(st.ok(), c.valid) << c.json;
    if (!c.valid) {
      EXPECT_EQ(st.error(), DictError::invalid_magic());
    }
  }
}

TEST(UserLexiconSnapshot, HeaderErrors) {
  const std::string good = *user_lexicon::encode_snapshot(sample_snapshot());
  std::string wrong_magic = good;
  // Byte 7 is the last character of the 8-byte magic; changing it makes the file no longer match
  // that magic.
  wrong_magic[7] = '2';
  std::string flipped_payload = good;
  // Offset 30 lies inside the payload, which starts at 16, so the header stays intact and only the
  // checksum fails.
  flipped_payload[30] ^= 0x20;
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<DictError> error;
  } cases[] = {
      {"good", good, std::nullopt},
      {"version 7", good.substr(0, 8) + le32(7) + good.substr(12), std::nullopt},
      {"short", good.substr(0, 15), DictError::invalid_magic()},
      {"empty", "", DictError::invalid_magic()},
      {"wrong magic", wrong_magic, DictError::invalid_magic()},
      {"payload byte changed", flipped_payload, DictError::checksum_mismatch()},
  };
  // "version 7" loads: the CRC does not cover the version field, and this test expects any version
  // to be read. "short" is 15 bytes, one less than the header.
  for (const auto& c : cases) {
    UserLexicon lex;
    auto st = lex.load_snapshot_bytes(c.bytes);
    if (c.error) {
      ASSERT_FALSE(st.ok()) << c.name;
      EXPECT_EQ(st.error(), *c.error) << c.name;
      // A refused file leaves the lexicon empty: default stats and no sequence number.
      EXPECT_EQ(lex.stats(), UserLexiconStats{}) << c.name;
      EXPECT_EQ(lex.last_seq(), 0u);
    } else {
      EXPECT_TRUE(st.ok()) << c.name;
      EXPECT_EQ(state_of(lex), canonical(sample_snapshot())) << c.name;
    }
  }
  // The error messages are fixed strings; callers may show them to users.
  EXPECT_EQ(DictError::checksum_mismatch().message(), "Dictionary CRC32 checksum mismatch");
  EXPECT_EQ(DictError::invalid_magic().message(), "Invalid dictionary magic or version");
}

TEST(UserLexiconSnapshot, LoadRebuildsCountersAndClockOrder) {
  UserSnapshot s;
  // Equal times keep file order in clock order; the later time gets a later clock.
  s.words = {{"乙", "yi", 2, 100, 0}, {"甲", "yi", 3, 50, 0}, {"丙", "yi", 1, 100, 0}};
  s.english = {{"Zoo", 4, 10, 0}};
  s.bigrams = {{"甲", "乙", 7, 9}};
  s.suppressed = {"丁"};
  s.last_op_seq = 77;
  UserLexicon lex;
  ASSERT_TRUE(lex.load_snapshot_bytes(*user_lexicon::encode_snapshot(s)).ok());
  EXPECT_EQ(lex.word_entry("甲", "yi")->last_clock, 1u);
  EXPECT_EQ(lex.word_entry("乙", "yi")->last_clock, 2u);
  EXPECT_EQ(lex.word_entry("丙", "yi")->last_clock, 3u);
  EXPECT_EQ(lex.english_entry("zoo")->last_clock, 4u);  // English words above all words
  // Four entries received clocks, so the clock ends at 4.
  EXPECT_EQ(lex.commit_clock(), 4u);
  // 2 + 3 + 1 word counts plus 4 English commits give 10; the bigram's count of 7 is not included.
  EXPECT_EQ(lex.total_commits(), 10u);
  EXPECT_EQ(lex.last_seq(), 77u);
  // A load sets both the last sequence and the snapshot sequence from last_op_seq.
  EXPECT_EQ(lex.snapshot_seq(), 77u);
  EXPECT_EQ(lex.stats(), (UserLexiconStats{3, 10, 1, 1, 0, 0}));
  // The list follows time order, so the initials lookup sees it too.
  std::vector<std::string> got;
  for (const auto& w : lex.lookup_initials("y", 1000000000, 9)) got.push_back(w.word);
  // The expected order is clock order (甲, 乙, 丙), which here is neither file order nor count order.
  EXPECT_THAT(got, ::testing::ElementsAre("甲", "乙", "丙"));
}

TEST(UserLexiconSnapshot, LexiconRoundTrip) {
  UserLexicon lex;
  // "^" as the previous word is stored as a bigram like any other text.
  lex.record_commit("你好", syl("ni hao"), "^", kT0);
  lex.record_commit("世界", syl("shi jie"), "你好", kT0 + 1);
  lex.record_commit("行", syl("hang"), "", kT0 + 2);
  // 行 under two readings gives two separate entries, and the recency check below tells them apart.
  lex.record_commit("行", syl("xing"), "", kT0 + 3);
  lex.record_english_commit("Hello", kT0 + 4);
  lex.suppress_word("坏");
  UserLexicon copy;
  // The copy is built only from the encoded snapshot, so any state left out of that snapshot would
  // show up as a difference below.
  ASSERT_TRUE(copy.load_snapshot_bytes(*user_lexicon::encode_snapshot(lex.to_snapshot(9))).ok());
  EXPECT_EQ(state_of(copy), state_of(lex));
  EXPECT_EQ(copy.export_tsv(), lex.export_tsv());
  // The last-used order survives: the same recency ranking after the load.
  EXPECT_EQ(copy.lookup_exact(syl("hang"), kT0 + 10), lex.lookup_exact(syl("hang"), kT0 + 10));
  EXPECT_EQ(copy.lookup_english_exact("hello", kT0 + 10), lex.lookup_english_exact("hello", kT0 + 10));
}

TEST(UserLexiconSnapshot, AtomicWrite) {
  TempDir dir;
  ASSERT_TRUE(user_lexicon::write_snapshot_atomic(dir.path(), sample_snapshot()).ok());
  // After a success no temporary file is left behind.
  EXPECT_FALSE(testing::file_exists(dir / "user_lexicon.vusr.tmp"));
  const std::string first = testing::read_bytes(dir / "user_lexicon.vusr");
  EXPECT_EQ(*user_lexicon::decode_snapshot(first), sample_snapshot());

  // A temporary path that cannot be written: an I/O error, the old snapshot intact.
  std::filesystem::create_directories(dir / "user_lexicon.vusr.tmp" / "blocker");
  // A non-empty directory at the temporary path makes that path impossible to write. The write
  // fails with an Io error, and the file already in place keeps its bytes.
  auto st = user_lexicon::write_snapshot_atomic(dir.path(), UserSnapshot{});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().kind(), DictError::Kind::Io);
  EXPECT_EQ(testing::read_bytes(dir / "user_lexicon.vusr"), first);
}

// A large payload's words are read in parts on several threads; the result
// must be exactly the single reader's, valid or not.
TEST(UserLexiconSnapshot, SplitReadingAgreesWithSingleReader) {
  auto words = [](int n) {
    // Builds n word objects with counts i + 1 and times 100 + i. Every third separator is " ,\n ",
    // so split points can land in white space around a comma.
    std::string out;
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += i % 3 == 0 ? " ,\n " : ",";
      out += R"({"word":"词)" + std::to_string(i) + R"(","syllable_key":"ci","count":)" + std::to_string(i + 1) +
             R"(,"last_ts_ms":)" + std::to_string(100 + i) + "}";
    }
    return out;
  };
  const std::string tail = R"("bigrams":[["a","b",1,2]],"suppressed":["x"],"english":[],"last_op_seq":3)";
  const std::string good = R"({"words":[)" + words(12) + "]," + tail + "}";
  const std::vector<std::string> payloads = {
      good,
      R"({"words":[)" + words(12) + ",]," + tail + "}",                     // trailing comma
      R"({"words":[,)" + words(12) + "]," + tail + "}",                     // leading comma
      R"({"words":[)" + words(6) + ",," + words(6) + "]," + tail + "}",     // empty element
      R"({"words":[)" + words(6) + words(6) + "]," + tail + "}",            // missing comma
      R"({"words":[)" + words(12) + "],\"words\":[]," + tail + "}",        // repeated key
      R"({"wor\u0064s":[)" + words(12) + "]," + tail + "}",                 // escaped key
      R"({"x":{"words":[1,2,3]},"words":[)" + words(12) + "]," + tail + "}",  // nested look-alike
      R"({)" + tail + R"(,"words":[)" + words(12) + "]}",                   // words last
      R"({"words":[{"word":"a\"],[{\\","syllable_key":"ci","count":1,"last_ts_ms":1},)" + words(11) + "]," + tail +
          "}",                                                               // brackets inside a string
      R"({"words":[)" + words(6) + ",{\"word\":\"a\",\"word\":\"b\",\"syllable_key\":\"c\",\"count\":1,"
          "\"last_ts_ms\":1}," + words(5) + "]," + tail + "}",              // repeated key in one word
      R"({"words":[)" + words(12) + "}]," + tail + "}",                     // stray brace
      R"({"words":[)" + words(12) + "]," + tail,                           // unterminated
      R"(["words",[)" + words(12) + "]]",
  };
  auto same = [](const std::optional<UserSnapshot>& a, const std::optional<UserSnapshot>& b) {
    // Equal means both absent, or both present and equal.
    return a.has_value() == b.has_value() && (!a || *a == *b);
  };
  for (std::size_t c = 0; c < payloads.size(); ++c) {
    const auto single = user_lexicon::parse_snapshot_json_sequential(payloads[c]);
    // Only payloads 0, 6, 7, 8 and 9 are valid for the single reader; every other payload is
    // refused.
    EXPECT_EQ(single.has_value(), c == 0 || c == 6 || c == 7 || c == 8 || c == 9) << c;
    // Each payload is also cut into 2 to 8 parts, and every split must give the single reader's
    // answer exactly.
    for (std::size_t parts = 2; parts <= 8; ++parts)
      EXPECT_TRUE(same(user_lexicon::parse_snapshot_json_split(payloads[c], parts), single)) << c << " " << parts;
  }
  // Every byte of a smaller payload deleted, or replaced by a structural character.
  const std::string small = R"({"words":[)" + words(6) + "]," + tail + "}";
  for (std::size_t i = 0; i < small.size(); ++i) {
    // Four variants per byte: the byte deleted, or replaced by a comma, a closing bracket or a
    // quote.
    std::vector<std::string> variants = {small.substr(0, i) + small.substr(i + 1)};
    for (char ch : {',', ']', '"'}) {
      std::string v = small;
      v[i] = ch;
      variants.push_back(v);
    }
    for (const auto& v : variants)
      ASSERT_TRUE(same(user_lexicon::parse_snapshot_json_split(v, 3), user_lexicon::parse_snapshot_json_sequential(v)))
          << i << " " << v;
  }
}

// A snapshot over 1 MiB is read in parts, its words filed while later parts
// are still being read. The result must be the same as reading it whole.
UserSnapshot large_snapshot(std::size_t words) {
  UserSnapshot s;
  // Fixed seed, so the counts from 1 to 40 are the same on every run.
  std::mt19937 rng(5);
  for (std::size_t i = 0; i < words; ++i) {
    std::string w;
    for (std::size_t k = 0; k < 2 + i % 3; ++k) w += "词";
    w += std::to_string(i);
    const char* keys[] = {"ci yu", "zi ju", "ci", "yu yan xue", "ni hao"};
    // The times kT0 + i·7 rise with i, so file order is also time order.
    s.words.push_back({w, keys[i % 5], 1 + static_cast<std::uint32_t>(rng() % 40), kT0 + i * 7, 0});
  }
  s.words.push_back(s.words[10]);  // a repeated entry: two words, one merged initials record
  // The copy gets the latest time of all, which keeps the list in time order.
  s.words.back().last_ts_ms = kT0 + words * 7;
  // Bigrams from every third word to the word after it, each with count 2 and time kT0.
  for (std::size_t i = 0; i + 1 < words; i += 3) s.bigrams.push_back({s.words[i].word, s.words[i + 1].word, 2, kT0});
  for (std::size_t i = 0; i < 5000; ++i) s.suppressed.push_back("x" + std::to_string(i));
  // 300 English words, each "word" followed by a letter from a to z and its index, all with count
  // 3.
  for (std::size_t i = 0; i < 300; ++i) s.english.push_back({"word" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i), 3, kT0 + i, 0});
  s.last_op_seq = 99;
  return s;
}

TEST(UserLexiconSnapshot, LargeSnapshotReadInPartsEqualsWholeRead) {
  const UserSnapshot s = large_snapshot(20000);
  const std::string in_order = *user_lexicon::encode_snapshot(s);  // time order: the parallel path
  // The file must be larger than 1 MiB, or the parts path is not taken at all.
  ASSERT_GT(in_order.size(), 1u << 20);
  UserSnapshot shuffled = s;
  std::shuffle(shuffled.words.begin(), shuffled.words.end(), std::mt19937(3));
  const std::string out_of_order = *user_lexicon::encode_snapshot(shuffled);  // read whole, then sorted

  UserLexicon fast, whole;
  ASSERT_TRUE(fast.load_snapshot_bytes(in_order).ok());
  ASSERT_TRUE(whole.load_snapshot_bytes(out_of_order).ok());
  EXPECT_EQ(state_of(fast), state_of(whole));
  // Both loads must also equal the canonical form of the original, not merely agree with each
  // other.
  EXPECT_EQ(state_of(fast), canonical(s));
  EXPECT_EQ(fast.stats(), whole.stats());
  EXPECT_EQ(fast.commit_clock(), whole.commit_clock());
  EXPECT_EQ(fast.snapshot_seq(), 99u);
  // Samples every 997th word rather than all 20001.
  for (std::size_t i = 0; i < s.words.size(); i += 997)
    EXPECT_EQ(fast.word_entry(s.words[i].word, s.words[i].syllable_key),
              whole.word_entry(s.words[i].word, s.words[i].syllable_key));
  // 1,000,000 ms after kT0, which is 1000 s after the bigrams' time.
  const std::uint64_t now = kT0 + 1000000;
  for (const char* initials : {"cy", "zj", "c", "yyx", "nh"})
    EXPECT_EQ(fast.lookup_initials(initials, now, 50), whole.lookup_initials(initials, now, 50)) << initials;
  EXPECT_EQ(fast.lookup_english_prefix("wo", now, 20), whole.lookup_english_prefix("wo", now, 20));
  EXPECT_EQ(fast.bigram_bonus(s.words[0].word, s.words[1].word, now), 1392);  // count 2, 1000 s old: raw 1391.6
  EXPECT_TRUE(fast.has_bigrams_from(s.words[0].word));

  // Another key order is read whole.
  std::string payload = *user_lexicon::snapshot_json(s);
  const std::size_t bigrams_at = payload.find(",\"bigrams\":");
  // Moves everything from the "bigrams" key up to the final '}' in front of the words, which gives
  // {"bigrams":…,"last_op_seq":99,"words":[…]}.
  const std::string reordered = "{" + payload.substr(bigrams_at + 1, payload.size() - bigrams_at - 2) + "," +
                                payload.substr(1, bigrams_at - 1) + "}";
  UserLexicon other;
  ASSERT_TRUE(other.load_snapshot_bytes(snapshot_file(reordered)).ok());
  EXPECT_EQ(state_of(other), state_of(fast));
}

TEST(UserLexiconSnapshot, LargeSnapshotWithADefectInOnePartFails) {
  const std::string payload = *user_lexicon::snapshot_json(large_snapshot(20000));
  struct Case {
    const char* name;
    std::string payload;
  } cases[] = {
      {"repeated key", [&] {
         std::string p = payload;
         // The second "count" goes into a word three fifths of the way through, so the defect sits
         // in a later part.
         const std::size_t at = p.find("\"count\"", p.size() * 3 / 5);
         return p.insert(at, "\"count\":1,");
       }()},
      {"float", [&] {
         std::string p = payload;
         // The +8 skips the 8 characters of "count": so the text becomes "count":0.5,"x":N; the
         // count is now a float and the old number belongs to an unknown key.
         const std::size_t at = p.find("\"count\":", p.size() / 3) + 8;
         return p.insert(at, "0.5,\"x\":");
       }()},
      {"missing last_op_seq", [&] {
         std::string p = payload;
         // 13 is the length of "last_op_seq" with its quotes; the renamed key is unknown, so the
         // required key is missing.
         return p.replace(p.rfind("\"last_op_seq\""), 13, "\"last_op_sex\"");
       }()},
      {"trailing comma in the words", [&] {
         std::string p = payload;
         // Replaces the ']' that closes the words list with ",]", which leaves a trailing comma.
         return p.replace(p.find("],\"bigrams\":"), 1, ",]");
       }()},
  };
  for (const auto& c : cases) {
    UserLexicon lex;
    auto st = lex.load_snapshot_bytes(snapshot_file(c.payload));
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_EQ(st.error(), DictError::invalid_magic()) << c.name;
    // A refused large load leaves nothing behind: stats, clock and snapshot sequence are all zero,
    // even for words filed from parts read before the defect.
    EXPECT_EQ(lex.stats(), UserLexiconStats{}) << c.name;
    EXPECT_EQ(lex.commit_clock(), 0u) << c.name;
    EXPECT_EQ(lex.snapshot_seq(), 0u) << c.name;
    EXPECT_FALSE(user_lexicon::parse_snapshot_json(c.payload)) << c.name;
  }
}

// ---- Damage at every byte ----

// Records of every kind; `states[k]` is the state after the first k records.
struct LogFixture {
  // Six framed records, sequence numbers 1 to 6, one after another.
  std::string bytes;
  std::vector<std::size_t> ends;  // end offset of each record
  // states[0] is the empty state and states[k] the state after k records, so there are seven
  // entries.
  std::vector<UserSnapshot> states;

  LogFixture() {
    // All five op kinds appear; the ClearSuppress at the end undoes the SuppressWord.
    const std::vector<WalOp> ops = {
        wal_op::CommitWord{"你好", "ni hao", kT0},   wal_op::CommitBigram{"^", "你好", kT0},
        wal_op::CommitEnglish{"Hello", kT0 + 1},     wal_op::SuppressWord{"坏"},
        wal_op::CommitWord{"世界", "shi jie", kT0 + 2}, wal_op::ClearSuppress{"坏"},
    };
    UserLexicon lex;
    states.push_back(state_of(lex));
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const std::string r = record(i + 1, ops[i]);
      bytes += r;
      ends.push_back(bytes.size());
      // Each record is replayed on its own into the same lexicon, so every state builds on the one
      // before it.
      lex.replay_wal_bytes(r, 0);
      states.push_back(state_of(lex));
    }
  }
  // The state after every record but the `j`th (a record lost to damage).
  UserSnapshot state_without(std::size_t j) const {
    UserLexicon lex;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      // A record starts where the one before it ends, and the first one starts at 0.
      const std::size_t start = i == 0 ? 0 : ends[i - 1];
      if (i != j) lex.replay_wal_bytes(std::string_view(bytes).substr(start, ends[i] - start), 0);
    }
    return state_of(lex);
  }
  // What a replay keeps when byte `offset` is damaged: every record, when the
  // byte is in a magic (the checksum still holds), else all but its record.
  UserSnapshot state_with_damage_at(std::size_t offset) const {
    return in_magic(offset) ? states.back() : state_without(before(offset));
  }
  bool in_magic(std::size_t offset) const {
    // j is the index of the record that holds the offset. Trace: offset 2 gives j = 0 and start 0,
    // and 2 < 4, so it lies in the magic.
    const std::size_t j = before(offset);
    return offset < (j == 0 ? 0 : ends[j - 1]) + 4;
  }
  // Records wholly inside the first `n` bytes.
  std::size_t intact_within(std::size_t n) const {
    // Counts the records whose end is at or before n; n equal to ends[0] gives 1.
    return static_cast<std::size_t>(std::count_if(ends.begin(), ends.end(), [&](std::size_t e) { return e <= n; }));
  }
  // Records before the one holding byte `offset`.
  std::size_t before(std::size_t offset) const { return intact_within(offset); }
};

TEST(UserLexiconDamage, LogTruncatedOrFlippedAtEveryOffset) {
  const LogFixture f;
  // Every prefix length, including 0 and the whole log.
  for (std::size_t n = 0; n <= f.bytes.size(); ++n) {
    UserLexicon lex;
    WalReplay r = lex.replay_wal_bytes(std::string_view(f.bytes).substr(0, n), 0);
    const std::size_t k = f.intact_within(n);
    // Exactly the whole records are applied; a partial last record is a torn tail and adds
    // nothing.
    ASSERT_EQ(r.applied, k) << "truncated to " << n;
    ASSERT_EQ(state_of(lex), f.states[k]) << "truncated to " << n;
  }
  for (std::size_t i = 0; i < f.bytes.size(); ++i) {
    // Three masks per byte: the lowest bit, the highest bit, and all eight bits.
    for (unsigned char mask : {0x01, 0x80, 0xFF}) {
      std::string damaged = f.bytes;
      damaged[i] = static_cast<char>(damaged[i] ^ mask);
      UserLexicon lex;
      WalReplay r = lex.replay_wal_bytes(damaged, 0);
      // Damage in the last record but for its magic is a tail, not a span read past.
      const bool tail = f.before(i) + 1 == f.ends.size() && !f.in_magic(i);
      // Damage read past counts as one span; damage that runs to the end is a tail and counts as
      // none.
      ASSERT_EQ(r.damaged_spans, tail ? 0u : 1u) << "byte " << i << " ^ " << int(mask);
      ASSERT_EQ(state_of(lex), f.state_with_damage_at(i)) << "byte " << i << " ^ " << int(mask);
    }
  }
}

// After any damage, learning continues and is found again: a damaged tail
// is cut before the next append, and a log read past damage goes into a
// snapshot at start, so nothing is appended behind damage.
TEST(UserLexiconDamage, AppendAfterDamagedLogIsReplayed) {
  const LogFixture f;
  auto check = [&](const std::string& log, const UserSnapshot& kept, const std::string& what) {
    TempDir dir(/*in_memory=*/true);
    // Only a log is written, with no snapshot, so everything the lexicon holds comes from
    // replaying it.
    testing::write_bytes(dir / "user_lexicon.wal", log);
    {
      // The inner scope closes the lexicon before it is opened again.
      auto lex = testing::open_ok(dir.path());
      ASSERT_EQ(state_of(lex), kept) << what;
      lex.record_commit("新", syl("xin"), "", kT0 + 9);
    }
    auto again = testing::open_ok(dir.path());
    ASSERT_TRUE(again.word_entry("新", "xin")) << what;
    UserLexicon expected;
    ASSERT_TRUE(expected.load_snapshot_bytes(*user_lexicon::encode_snapshot(kept)).ok());
    // The expectation is the kept state plus exactly one more commit, so the new word must appear
    // once, on top of what survived.
    expected.apply_commit_word("新", "xin", kT0 + 9);
    ASSERT_EQ(state_of(again), state_of(expected)) << what;
  };
  // Every strict prefix of the log; the whole log is covered by the flip cases below.
  for (std::size_t n = 0; n < f.bytes.size(); ++n)
    check(f.bytes.substr(0, n), f.states[f.intact_within(n)], "cut " + std::to_string(n));
  for (std::size_t i = 0; i < f.bytes.size(); ++i) {
    std::string damaged = f.bytes;
    // A single mask, 0x55, per byte; this test checks the append afterwards, not each kind of bit
    // damage.
    damaged[i] = static_cast<char>(damaged[i] ^ 0x55);
    check(damaged, f.state_with_damage_at(i), "flip " + std::to_string(i));
  }
}

TEST(UserLexiconDamage, SnapshotTruncatedOrFlippedAtEveryOffset) {
  const std::string good = *user_lexicon::encode_snapshot(sample_snapshot());
  const UserSnapshot expected = canonical(sample_snapshot());
  auto check = [&](const std::string& bytes, const std::string& what) {
    UserLexicon lex;
    auto st = lex.load_snapshot_bytes(bytes);
    // A load that succeeds must give the original state exactly.
    if (st.ok()) {
      EXPECT_EQ(state_of(lex), expected) << what;
      return true;
    }
    const auto kind = st.error().kind();
    // A refused file may fail on either the header or the checksum, but it must leave the lexicon
    // empty.
    EXPECT_TRUE(kind == DictError::Kind::InvalidMagic || kind == DictError::Kind::ChecksumMismatch) << what;
    EXPECT_EQ(lex.stats(), UserLexiconStats{}) << what;
    return false;
  };
  for (std::size_t n = 0; n < good.size(); ++n) {
    UserLexicon lex;
    auto st = lex.load_snapshot_bytes(std::string_view(good).substr(0, n));
    ASSERT_FALSE(st.ok()) << n;
    // Under 16 bytes the header itself is incomplete; from 16 on, a short payload fails its
    // checksum.
    EXPECT_EQ(st.error(), n < 16 ? DictError::invalid_magic() : DictError::checksum_mismatch()) << n;
    EXPECT_EQ(lex.stats(), UserLexiconStats{});
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string damaged = good;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x41);
    const bool loaded = check(damaged, "flip " + std::to_string(i));
    // Bytes 0–7 are the magic and 12–15 the CRC, and from 16 on each byte is checked by the CRC,
    // so only bytes 8–11, the version outside the checksum, can change and still load.
    EXPECT_EQ(loaded, i >= 8 && i < 12) << "only the version field may change, byte " << i;
  }
}

}  // namespace
}  // namespace vorn
