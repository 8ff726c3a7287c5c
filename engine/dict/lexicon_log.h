// The user lexicon's log, split the way a write-ahead log is: a writer that
// appends framed records to the live log file (log_format.h frames
// them) and owns its descriptor, and a reader that replays a log image with a
// sequence filter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/file.h"
#include "base/result.h"
#include "dict/dict_error.h"
#include "dict/log_format.h"

namespace vorn {

// What a replay did; the file's own tail beyond `valid_bytes` is damage.
struct WalReplay {
  std::uint64_t applied = 0;        // records applied
  std::uint64_t skipped = 0;        // records filtered by sequence or unparsable
  std::uint64_t valid_bytes = 0;    // end of the last intact record
  std::uint64_t file_bytes = 0;     // size of the image read
  std::uint64_t damaged_spans = 0;  // damaged places read past to intact records after them
  std::uint64_t damaged_bytes = 0;  // bytes passed over there
};

namespace user_lexicon {

// Appends records to one log file, opened on the first append. A damaged
// tail (left by an earlier run, or by an append that failed halfway) is cut
// off before the next byte is written.
class LogWriter {
 public:
  LogWriter() = default;
  explicit LogWriter(std::filesystem::path path) : path_(std::move(path)) {}

  // The file, which a writer made without one must be told before its
  // first append; what else it holds (a pending cut) stays.
  bool has_path() const { return !path_.empty(); }
  void set_path(std::filesystem::path path) { path_ = std::move(path); }

  // The longest the file may grow: a record that would take it past this is
  // not written (the reader refuses a longer log).
  void set_max_bytes(std::uint64_t max_bytes) { max_bytes_ = max_bytes; }

  // Appends one framed record; on failure, takes back whatever part of it
  // reached the file (or, if even that fails, cuts it at the next open).
  Status<DictError> append(std::string_view record);
  // Syncs (when asked and records are unsynced) and closes the file.
  void close(bool sync);
  // Where the next open cuts the file (nullopt: nowhere).
  void cut_at_next_open(std::optional<std::uint64_t> length) { cut_to_ = length; }
  std::uint64_t unsynced_records() const { return unsynced_; }

 private:
  Status<DictError> open();

  std::filesystem::path path_;
  file::FileDescriptor fd_;
  std::uint64_t end_ = 0;  // length of the intact part (where the next record goes)
  std::optional<std::uint64_t> cut_to_;
  std::uint64_t unsynced_ = 0;
  std::uint64_t max_bytes_ = UINT64_MAX;
};

// Replays a log image: `apply(record)` for each intact record with a
// sequence number above `after_seq` (or 0), in file order. Reads past a
// damaged record to the next intact one (counting what it passed over);
// stops quietly at a torn or damaged tail.
template <typename Apply>
WalReplay read_log(std::string_view bytes, std::uint64_t after_seq, Apply apply) {
  WalReplay out;
  out.file_bytes = bytes.size();
  WalScan scan = scan_wal(bytes);
  out.valid_bytes = scan.valid_bytes;
  out.damaged_spans = scan.damaged_spans;
  out.damaged_bytes = scan.skipped_bytes;
  for (auto& record : scan.records) {
    if (!record || (record->seq >= 1 && record->seq <= after_seq)) {
      ++out.skipped;
      continue;
    }
    apply(*record);
    ++out.applied;
  }
  return out;
}

}  // namespace user_lexicon
}  // namespace vorn
