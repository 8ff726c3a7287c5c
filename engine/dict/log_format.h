// The user lexicon's log record format (user_lexicon.wal): the operations a
// record carries, their JSON payload, the frame around it (magic, length,
// CRC-32), and scanning a log image past damage to the records after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn {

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

inline constexpr std::string_view kWalMagic = "VWAL";
inline constexpr std::size_t kWalHeaderSize = 12;  // magic, u32 length, u32 CRC-32 of the payload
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

}  // namespace user_lexicon
}  // namespace vorn
