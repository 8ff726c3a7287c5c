// The user lexicon's stored forms: the framed log records of
// user_lexicon.wal, the checksummed snapshot user_lexicon.vusr, their JSON
// payloads, and the atomic snapshot write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "dict/dict_error.h"

namespace vorn {

// A learned word as stored in a snapshot. `last_clock` is never stored.
struct UserWordEntry {
  std::string word;
  std::string syllable_key;
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  std::uint64_t last_clock = 0;
  bool operator==(const UserWordEntry&) const = default;
};

// A learned English word; `word` keeps the casing of the latest commit.
struct EnglishWordEntry {
  std::string word;
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  std::uint64_t last_clock = 0;
  bool operator==(const EnglishWordEntry&) const = default;
};

// A learned pair of consecutive commits.
struct UserBigramEntry {
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  bool operator==(const UserBigramEntry&) const = default;
};

// One row of the snapshot's "bigrams" array: [prev, curr, count, last_ts_ms].
struct SnapshotBigram {
  std::string prev;
  std::string curr;
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  bool operator==(const SnapshotBigram&) const = default;
};

// The whole learned state, as written to user_lexicon.vusr.
struct UserSnapshot {
  std::vector<UserWordEntry> words;
  std::vector<SnapshotBigram> bigrams;
  std::vector<std::string> suppressed;
  std::vector<EnglishWordEntry> english;
  std::uint64_t last_op_seq = 0;
  bool operator==(const UserSnapshot&) const = default;
};

// The operations a log record carries (JSON variant names in comments).
namespace wal_op {
struct CommitWord {  // "CommitWord"
  std::string word;
  std::string syllable_key;
  std::uint64_t ts_ms = 0;
  bool operator==(const CommitWord&) const = default;
};
struct CommitBigram {  // "CommitBigram"
  std::string prev;
  std::string curr;
  std::uint64_t ts_ms = 0;
  bool operator==(const CommitBigram&) const = default;
};
struct CommitEnglish {  // "CommitEnglish"; the word as typed
  std::string word;
  std::uint64_t ts_ms = 0;
  bool operator==(const CommitEnglish&) const = default;
};
struct SuppressWord {  // "SuppressWord"
  std::string word;
  bool operator==(const SuppressWord&) const = default;
};
struct ClearSuppress {  // "ClearSuppress"; read and applied, never written
  std::string word;
  bool operator==(const ClearSuppress&) const = default;
};
}  // namespace wal_op

using WalOp = std::variant<wal_op::CommitWord, wal_op::CommitBigram, wal_op::CommitEnglish, wal_op::SuppressWord,
                           wal_op::ClearSuppress>;

struct WalRecord {
  std::uint64_t seq = 0;
  WalOp op;
  bool operator==(const WalRecord&) const = default;
};

namespace user_lexicon {

inline constexpr std::string_view kSnapshotFile = "user_lexicon.vusr";
inline constexpr std::string_view kSnapshotTmpFile = "user_lexicon.vusr.tmp";
inline constexpr std::string_view kWalFile = "user_lexicon.wal";
inline constexpr std::string_view kWalCompactFile = "user_lexicon.wal.compact";

// The largest files read back. A log falls due for compaction at
// kCompactBytes (user_lexicon.h), 1 MiB, and the snapshot's JSON takes about
// a hundred bytes a word: a log far past its bound, or a snapshot of more
// than two million words, is no file this program wrote, and is refused as
// damage (left in place) rather than read into memory.
inline constexpr std::uint64_t kMaxLogBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxSnapshotBytes = std::uint64_t{256} << 20;

// Reads a file of the user directory: a regular file, no symbolic link, at
// most `max_bytes` long; an error names the file.
Result<std::string, DictError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes);

inline constexpr std::string_view kWalMagic = "VWAL";
inline constexpr std::size_t kWalHeaderSize = 12;  // magic, u32 length, u32 CRC-32 of the payload
inline constexpr std::string_view kSnapshotMagic = "VNUSER01";
inline constexpr std::size_t kSnapshotHeaderSize = 16;  // magic, u32 version, u32 CRC-32 of the rest
inline constexpr std::uint32_t kSnapshotVersion = 1;

// The compact JSON payload of a record, keys in their fixed order; nullopt
// when a text is not valid UTF-8.
std::optional<std::string> wal_record_json(const WalRecord& record);

// Parses a record payload strictly: a missing or repeated key, a value of the
// wrong type, a float or negative number where an unsigned integer belongs,
// an unknown variant or trailing text all give nullopt. Unknown keys are ignored.
std::optional<WalRecord> parse_wal_record_json(std::string_view payload);

// One framed record: "VWAL", payload length, CRC-32, payload; nullopt when
// the payload cannot be written.
std::optional<std::string> encode_wal_record(const WalRecord& record);

// The outcome of scanning a log image.
struct WalScan {
  // Every framed record whose checksum holds, in file order; nullopt for one
  // whose payload did not parse (it is skipped, the scan goes on).
  std::vector<std::optional<WalRecord>> records;
  // End of the last record whose frame and checksum hold. Everything after it
  // (a torn or damaged tail) is ignored.
  std::uint64_t valid_bytes = 0;
  // Damage the scan read past: the places where a record was damaged and an
  // intact one was found after it, and the bytes passed over there.
  std::uint64_t damaged_spans = 0;
  std::uint64_t skipped_bytes = 0;
};

// Where reading can go on after damage at `from` (a record there whose
// magic, length or checksum does not hold): at `from` itself when only the
// magic is damaged (the length fits and the checksum holds), else at the
// first "VWAL" after it whose length fits and whose checksum holds. nullopt
// when there is no such record: the damage is the log's tail.
std::optional<std::uint64_t> find_next_record(std::string_view bytes, std::uint64_t from);

// Reads records from the start until fewer than 12 bytes remain. Where a
// record's magic, length or checksum does not hold, reading goes on at the
// next intact record (find_next_record); when there is none, the rest is a
// torn or damaged tail and the scan ends.
WalScan scan_wal(std::string_view bytes);

// The snapshot's compact JSON payload.
Result<std::string, DictError> snapshot_json(const UserSnapshot& snapshot);

// Parses a snapshot payload strictly (the rules of parse_wal_record_json; all
// five top-level keys required; bigram rows have exactly four elements).
// A large payload's "words" array is read on up to four threads.
std::optional<UserSnapshot> parse_snapshot_json(std::string_view payload);

// The same on one thread, and split into at most `parts` parts whatever the
// size; both give exactly the result of parse_snapshot_json.
std::optional<UserSnapshot> parse_snapshot_json_sequential(std::string_view payload);
std::optional<UserSnapshot> parse_snapshot_json_split(std::string_view payload, std::size_t parts);

// The whole snapshot file: magic, version 1, CRC-32, payload. A text that
// cannot be serialised reports InvalidMagic.
Result<std::string, DictError> encode_snapshot(const UserSnapshot& snapshot);

// Checks a snapshot file image's magic and checksum and returns its payload
// (errors as for decode_snapshot).
Result<std::string_view, DictError> snapshot_payload(std::string_view bytes);

// Checks and parses a whole snapshot file image: InvalidMagic for a short
// file, a wrong magic or a payload that does not parse; ChecksumMismatch when
// the CRC-32 differs. The version field is not checked.
Result<UserSnapshot, DictError> decode_snapshot(std::string_view bytes);

// Writes user_lexicon.vusr in `dir` through user_lexicon.vusr.tmp: the file
// is synchronised before the rename and the directory after it. A failure
// leaves the previous snapshot as it was.
Status<DictError> write_snapshot_atomic(const std::filesystem::path& dir, const UserSnapshot& snapshot);

namespace detail {

// A snapshot payload read in parts, each on a thread of its own: groups of
// the "words" array's elements, and last the rest of the document from the
// last group on, read as a whole snapshot (`rest`). The split points are
// found by patterns of the layout this program writes, which cannot occur
// inside a JSON string: the payload opens with the "words" key, elements are
// separated by "},{" before their "word" key, and the "bigrams" key follows
// the array. Every part is read strictly and the parts put back together are
// exactly the original array, so a split is right whenever all parts read;
// if one does not, the caller reads the payload whole instead. Each result
// is nullopt when its text does not read; a future's destructor waits for
// its thread.
struct SplitRead {
  std::vector<std::future<std::optional<UserSnapshot>>> words;
  std::future<std::optional<UserSnapshot>> rest;
};

// Starts reading `payload` in up to `parts` parts; nullopt when no split
// point is found.
std::optional<SplitRead> start_split_read(std::string_view payload, std::size_t parts);

// Threads worth using for one large snapshot, and the size from which it is read in parts.
std::size_t reader_threads();
inline constexpr std::size_t kParallelBytes = 1 << 20;

}  // namespace detail
}  // namespace user_lexicon
}  // namespace vorn
